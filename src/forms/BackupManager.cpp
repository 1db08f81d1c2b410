/*
 * Keeps the list of backup sets held in the settings file's backup-directories section, and the
 * two rotation numbers in the settings model. m_sets reads that section into m_listing, and every
 * method takes its rows as indexes. Delete, Rename and Add change the disk and the section at
 * once, then call Refresh so that the rows and the setsChanged listeners follow. KeepChanged and
 * MaximumChanged only change the settings model and report through preferenceChanged, leaving the
 * writing to the code that saves the settings.
 */
#include "forms/BackupManager.h"

#include <algorithm>

#include "backup/Deleting.h"
#include "backup/Paths.h"
#include "backup/SetNames.h"
#include "forms/Preferences.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::forms {
namespace {

// Key prefix of the short-name entry that Add writes beside each numbered entry, for example
// "Short3" next to "3".
constexpr const char* kShortPrefix = "Short";

// Compares bytes exactly, so it is case-sensitive; Rename upper-cases both sides before calling
// it.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string SetCountCaption(std::size_t rows) {
    // Only exactly one takes the singular: 0 gives "0 Backups", 1 gives "1 Backup" and 12 gives
    // "12 Backups".
    return rows == 1 ? "1 Backup" : std::to_string(rows) + " Backups";
}

std::string TooManyBackupsText(int maximum) {
    // Turns the number into text and hands it to the overload that takes text.
    return TooManyBackupsText(std::to_string(maximum));
}

BackupManager::BackupManager(core::Program& program)
    : m_program(program), m_sets(program.platform, program.ui, program.paths.settingsFile) {}

void BackupManager::Refresh() {
    // Replacing the listing can renumber the rows, so a row index kept from before a Refresh may
    // no longer name the same set.
    m_listing = m_sets.FillList();
    if (setsChanged) setsChanged();
}

void BackupManager::Inform(const std::string& text) {
    m_program.ui.Inform(m_program.edition.title, text);
}

std::string BackupManager::SetDirectory(int row) const {
    // The trailing backslash lets Delete append "*" to get a pattern for the set's contents.
    return Rows()[row].parent + Rows()[row].name + "\\";
}

backup::SystemPlaces BackupManager::System() const {
    return {m_program.paths.windowsDirectory, m_program.paths.programDirectory};
}

void BackupManager::WriteEntries(const std::vector<std::string>& entries) {
    auto& profile = m_program.platform.profile();
    const std::string& file = m_program.paths.settingsFile;
    // The whole section goes first, so no key from before survives: neither the keys of a longer
    // list nor any other key in the section. Only the numbered keys are written back.
    if (!profile.deleteSection(file, backup::kBackupDirectoriesSection))
        throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + file);
    // Keys are renumbered from 1 with no gaps: entries[0] becomes key "1" and entries[1] becomes
    // key "2".
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!profile.write(file, backup::kBackupDirectoriesSection, std::to_string(i + 1),
                           entries[i]))
            throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + file);
}

void BackupManager::Delete(int row) {
    // A row out of range does nothing and shows no message.
    if (row < 0 || row >= static_cast<int>(Rows().size())) return;
    auto& files = m_program.platform.files();
    const std::string directory = SetDirectory(row);
    // The same directory without its trailing backslash, which is the form exists and
    // removeDirectory are given.
    const std::string bare = backup::RemoveBackSl(directory);
    if (backup::HoldsTheSystem(directory, System())) {
        // Deleting the files there would take the program, its settings or what Windows needs
        // to start with the set.
        Inform(directory + kSystemFilesKept);
    } else {
        // A file that stays keeps the folder, and the question below says so.
        (void)backup::DeleteFiles(files, directory, "*");
        // The question is asked only when the directory still exists after its files were deleted
        // and removeDirectory fails. No is the default answer. Only Yes deletes the
        // subdirectories, except those KeptDirectories returns.
        if (files.exists(bare) && files.removeDirectory(bare) != platform::kErrorSuccess &&
            m_program.ui.AskYesNo(backup::SubdirectoryQuestionCaption(directory),
                                  backup::SubdirectoryQuestionText(directory),
                                  core::MessageIcon::Question, core::Answer::No))
            backup::DeleteSetSubDirs(files, directory,
                                     backup::KeptDirectories(directory, m_sets.Entries(), System()),
                                     {[this] { m_program.ui.Pump(); }, {}});
        const auto left = files.find(directory + "*");
        // Only files count here: subdirectories left standing, such as other sets kept above, do
        // not keep this set listed.
        if (std::any_of(left.begin(), left.end(),
                        [](const platform::FileInfo& entry) { return !entry.isDirectory(); })) {
            // The set is still there with some of its files; listed, it can be deleted again.
            Inform(directory + kFilesKept);
            Refresh();
            return;
        }
    }
    // The new list is built from the rows on show, leaving out the deleted row, and is then
    // written in full.
    std::vector<std::string> entries;
    for (int i = 0; i < static_cast<int>(Rows().size()); ++i)
        if (i != row) entries.push_back(SetDirectory(i));
    WriteEntries(entries);
    Refresh();
}

bool BackupManager::Rename(int row, const std::string& name) {
    if (row < 0 || row >= static_cast<int>(Rows().size())) return false;
    const backup::SetRow set = Rows()[row];
    // The comparison is exact, so a change of case alone ("set1" to "Set1") still goes on to move
    // the directory.
    if (name == set.name) return false;
    // A name with a backslash or a colon would move the set somewhere else altogether.
    if (!backup::IsValidSetName(name)) {
        Inform(backup::kBadNameText);
        return false;
    }
    const std::string from = set.parent + set.name;
    const std::string to = set.parent + name;
    // Windows refuses to move the folders of a running system and program; so do we, also on a
    // machine whose files are not in use.
    if (backup::HoldsTheSystem(from + "\\", System()) ||
        m_program.platform.files().moveFile(from, to) != platform::kErrorSuccess) {
        Inform(kUnableToRename + from + " to " + to);
        return false;
    }
    m_program.ui.Pump();
    // Sets inside the renamed one moved with it; their entries follow.
    const std::string oldPrefix = platform::upperCase(from + "\\");
    const std::vector<std::string> entries = m_sets.Entries();
    auto& profile = m_program.platform.profile();
    const std::string& file = m_program.paths.settingsFile;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string entry = backup::CheckPath(entries[i]);
        // The entry whose index equals row is the renamed set itself and gets the new path whole;
        // any other entry is rewritten only when it lies inside the old directory.
        const bool renamed = static_cast<int>(i) == row;
        if (!renamed && !StartsWith(platform::upperCase(entry), oldPrefix)) continue;
        const std::string moved = renamed ? to + "\\" : to + "\\" + entry.substr(oldPrefix.size());
        if (!profile.write(file, backup::kBackupDirectoriesSection, std::to_string(i + 1), moved))
            throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + file);
    }
    Refresh();
    return true;
}

bool BackupManager::Add() {
    std::string start = chooserPath;
    // With no remembered path, the chooser starts in the program directory, but only on editions
    // that are not NT.
    if (start.empty() && !m_program.edition.IsNT()) start = m_program.paths.programDirectory;
    const auto chosen = m_program.ui.ChooseDirectory(kFindSetCaption, start);
    if (!chosen) return false;
    // Remembered before any check, so the next Browse starts here even when this directory is
    // refused.
    chooserPath = *chosen;
    const std::string path = backup::CheckPath(*chosen);
    const std::string upper = platform::upperCase(path);
    auto& profile = m_program.platform.profile();
    const std::string& file = m_program.paths.settingsFile;
    const int rows = static_cast<int>(Rows().size());
    // Reads keys "0" up to the row count and compares each without case; a match stops the add
    // with a message.
    for (int key = 0; key <= rows; ++key) {
        const auto listed =
            profile.read(file, backup::kBackupDirectoriesSection, std::to_string(key));
        if (listed && platform::upperCase(*listed) == upper) {
            Inform(path + kAlreadyListed);
            return false;
        }
    }
    // The new key is one past the row count: with 3 rows, the keys written are "4" and "Short4".
    const std::string number = std::to_string(rows + 1);
    if (!profile.write(file, backup::kBackupDirectoriesSection, number, path) ||
        !profile.write(file, backup::kBackupDirectoriesSection, kShortPrefix + number,
                       backup::ShortFileName(m_program.platform.files(), path)))
        throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + file);
    Refresh();
    return true;
}

void BackupManager::EnforceKeepBelowMaximum() {
    core::SettingsModel& settings = m_program.settings;
    // Nothing changes while Keep is already below the maximum.
    if (settings.keep < settings.maxNum) return;
    // Example: Keep 5 with Maximum 5 raises Maximum to 6. Keep is at most kKeepLimit, so the
    // result stays under kMaximumLimit.
    settings.maxNum = settings.keep + 1;
    Inform(kKeepBelowMaximum);
}

void BackupManager::KeepChanged(int keep) {
    core::SettingsModel& settings = m_program.settings;
    // A value out of range is pulled into 0 to kKeepLimit, so 150 becomes 100.
    settings.keep = std::clamp(keep, 0, kKeepLimit);
    // Remembered so the code can tell whether the check below raised Maximum Backups.
    const int maximum = settings.maxNum;
    EnforceKeepBelowMaximum();
    // A Keep that pushed Maximum Backups up has changed Maximum Backups: that is a change to apply.
    if (settings.maxNum != maximum && preferenceChanged) preferenceChanged();
}

void BackupManager::MaximumChanged(int maximum) {
    core::SettingsModel& settings = m_program.settings;
    // Clamped first, then raised above Keep, then raised to the number of sets. With 4 sets and 2
    // typed, the user sees the text for 2 and Maximum becomes 4.
    settings.maxNum = std::clamp(maximum, 0, kMaximumLimit);
    EnforceKeepBelowMaximum();
    const int sets = static_cast<int>(Rows().size());
    if (settings.maxNum < sets) {
        Inform(TooManyBackupsText(settings.maxNum));
        settings.maxNum = sets;
    }
    // Fired on every call, even when the value ends where it started.
    if (preferenceChanged) preferenceChanged();
}

void BackupManager::ColumnResized(int column, int width) {
    // Any other column number is ignored.
    if (column >= 0 && column < 3) m_program.settings.columnWidths[column] = width;
}

}  // namespace brx::forms
