/*
 * Keeps the state of the restore page: the chosen source, the three extent boxes, the backup-set
 * list and which sources are available. Load takes these from the settings, and RefreshPage brings
 * the boxes in line after each change. RestoreClick turns the chosen source into a directory. It
 * sends backup sets through GetBackupFile, and both backup sets and diskettes through
 * GetCompressType, which finds a first file with FindFirst and settles the member kind along the
 * way. Start hands that file, the kind and the effective extents to the start callback, which by
 * default runs a RestoreRun. KeepChoice writes the source back to the settings model, and some
 * choices go straight to the settings file.
 */
#include "restore/RestoreSources.h"

#include <algorithm>

#include "registry/WinPath.h"
#include "zip/Paths.h"

namespace brx::restore {

using namespace brx::platform;

namespace {

// These six compressed hive names are what FindFirst looks for. A first listed file named like one
// of them makes the kind RepairCopies. The comparison with found names is case-sensitive.
constexpr std::array<const char*, 6> kCompressedRepairNames = {
    "sam._", "security._", "system._", "software._", "default._", "ntuser.da_"};

// Greedy match that backtracks to the last '*'. Example: mask "*.*" against ".": the '*' records
// star=0 and mark=0, '.' matches '.', then the trailing '*' is skipped, so it matches. Mask
// "win.in?" against "." fails at once on 'W'.
bool MatchesMask(const std::string& name, const std::string& mask) {
    // '*' and '?' as Windows matches them, without regard to case.
    std::size_t n = 0, m = 0, star = std::string::npos, mark = 0;
    const std::string upperName = upperCase(name), upperMask = upperCase(mask);
    while (n < upperName.size()) {
        if (m < upperMask.size() && (upperMask[m] == '?' || upperMask[m] == upperName[n])) {
            ++n, ++m;
        } else if (m < upperMask.size() && upperMask[m] == '*') {
            star = m++, mark = n;
        } else if (star != std::string::npos) {
            // After a mismatch, the last '*' takes one more character of the name and the rest of
            // the mask is tried again from there.
            m = star + 1, n = ++mark;
        } else {
            return false;
        }
    }
    while (m < upperMask.size() && upperMask[m] == '*') ++m;
    return m == upperMask.size();
}

}  // namespace

RestorePage::RestorePage(core::Program& program, StartRestore start)
    : m_program(program), m_start(std::move(start)) {
    // The default start runs a fresh RestoreRun through this page's program; a callback passed in
    // replaces it.
    if (!m_start)
        m_start = [this](const std::string& filePath, RestoreSourceKind sourceKind,
                         const RestoreExtents& extents) {
            RestoreRun(m_program).RunRestore(filePath, sourceKind, extents);
        };
}

void RestorePage::Inform(const std::string& text) {
    m_program.ui.Inform(m_program.edition.title, text);
}

void RestorePage::Load() {
    const core::SettingsModel& settings = m_program.settings;
    // A stored value outside the list is pulled into range, with lower values becoming kNoSource.
    source = std::clamp(settings.restoreType, static_cast<int>(kNoSource),
                        static_cast<int>(kRepairRegistrySource));
    winCrash.checked = settings.winCrash;
    winUsers.checked = settings.winUsers;
    userFiles.checked = settings.userFiles;
    spareAvailable = m_program.facts.spareRegistry;
    repairAvailable = m_program.facts.repairCopy;
    // The list is filled before RefreshPage, which sets winCrash.checked anew for every source.
    FillBackupList();
    RefreshPage();
}

// Windows Crash is forced on for the spare and repair sources. For backup sets and diskettes it
// comes from the preference that ClickWinCrash writes, with true as the default, and with no
// source it is off. The other two boxes only take effect for backup sets and diskettes.
void RestorePage::RefreshPage() {
    const bool backupSource = source == kBrellixBackupsSource || source == kDisketteSource;
    winCrash.enabled = source != kNoSource;
    if (source == kSpareRegistrySource || source == kRepairRegistrySource)
        winCrash.checked = true;
    else if (backupSource)
        winCrash.checked = m_program.Settings().File().ReadBool(core::section::kRestorePreferences,
                                                                core::key::kWinCrash, true);
    else
        winCrash.checked = false;
    winUsers.enabled = backupSource;
    userFiles.enabled = backupSource;
    restartLabelVisible = winCrash.checked || winUsers.checked;
}

SourceChange RestorePage::ChangeSource(ChangeSender sender) {
    SourceChange change;
    // Recomputed on every change, since sets may have been made or removed after the list was
    // filled.
    backupsAvailable =
        !backup::BackupSets(m_program.platform, m_program.ui, m_program.paths.settingsFile)
             .Entries()
             .empty();
    RefreshPage();

    const bool missing = (source == kSpareRegistrySource && !spareAvailable) ||
                         (source == kBrellixBackupsSource && !backupsAvailable) ||
                         (source == kRepairRegistrySource && !repairAvailable);
    if (missing) {
        const std::string name =
            source == kBrellixBackupsSource ? kBrellixBackups : sourceItems[source];
        Inform(name + " Not Available");
        // Move on to the next source that may serve, each step once.
        if (source == kRepairRegistrySource) source = kSpareRegistrySource;
        if (source == kSpareRegistrySource && !spareAvailable) source = kBrellixBackupsSource;
        if (source == kBrellixBackupsSource && !backupsAvailable) source = kDisketteSource;
        // Only the wizard is told that the chosen source was not available.
        change.notAvailable = sender == ChangeSender::Wizard;
        RefreshPage();
    } else if (source == kBrellixBackupsSource && sender == ChangeSender::Page) {
        // When an available backup source is picked on the page, the set list opens.
        change.showBackupList = true;
    }
    KeepChoice();
    return change;
}

void RestorePage::ClickWinCrash(bool checked) {
    winCrash.checked = checked;
    m_program.settings.winCrash = checked;
    // Written to the settings file at once, because RefreshPage reads the Windows Crash preference
    // from there for backup sources.
    m_program.Settings().File().WriteBool(core::section::kRestorePreferences, core::key::kWinCrash,
                                          checked);
    restartLabelVisible = winCrash.checked || winUsers.checked;
}

void RestorePage::ClickWinUsers(bool checked) {
    winUsers.checked = checked;
    m_program.settings.winUsers = checked;
    restartLabelVisible = winCrash.checked || winUsers.checked;
}

void RestorePage::ClickUserFiles(bool checked) {
    userFiles.checked = checked;
    m_program.settings.userFiles = checked;
}

void RestorePage::FillBackupList() {
    const backup::SetListing listing =
        backup::BackupSets(m_program.platform, m_program.ui, m_program.paths.settingsFile)
            .FillList();
    backupsAvailable = listing.backupsExist;
    // Index 0 holds the menu's first caption, so set row i sits at index i+1, the number under
    // which GetBackupFile reads the directory key.
    backupList.assign(1, listing.firstMenuCaption);
    for (const backup::SetRow& row : listing.rows) backupList.push_back(row.Caption());
    sourceItems[kBrellixBackupsSource] = listing.restoreSourceText;
}

void RestorePage::ChooseBackup(int index) {
    if (index < 0 || index >= static_cast<int>(backupList.size())) return;
    // The no-backups caption is not a set and changes nothing.
    if (backupList[static_cast<std::size_t>(index)] == kNoBackups) return;
    sourceItems[kBrellixBackupsSource] =
        kBrellixBackupPrefix + backupList[static_cast<std::size_t>(index)];
    source = kBrellixBackupsSource;
    KeepChoice();
    m_program.Settings().File().WriteInteger(core::section::kRestorePreferences,
                                             core::key::kBackupToRestore, index);
}

// The model holds the choice, so that closing the program saves it with the other preferences.
void RestorePage::KeepChoice() {
    m_program.settings.restoreType = source;
}

void RestorePage::RestoreClick() {
    // Refreshed first so that availability and captions match the sets present now.
    FillBackupList();
    m_program.Settings().File().WriteInteger(core::section::kBootup, core::key::kAction, 0);
    kind = RestoreSourceKind::BackupSet;
    const std::string& windows = m_program.paths.windowsDirectory;
    switch (source) {
        case kSpareRegistrySource:
            if (!spareAvailable) return;
            kind = RestoreSourceKind::SpareRegistry;
            Start(windows);
            return;
        case kBrellixBackupsSource: {
            const std::string& text = sourceItems[kBrellixBackupsSource];
            // The bare caption means no set has been chosen yet.
            if (!backupsAvailable || text == kBrellixBackups) return;
            const std::string prefix = kBrellixBackupPrefix;
            // Strips the prefix that ChooseBackup added, so that the caption matches an entry of
            // backupList.
            GetBackupFile(text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text);
            return;
        }
        case kDisketteSource: {
            kind = RestoreSourceKind::Diskette;
            const auto chosen = m_program.ui.ChooseDirectory("Specify the Disk", "A:\\");
            if (!chosen) return;
            std::string directory = upperCase(*chosen);
            // A trailing backslash is ensured so that substr(0, 3) gives a drive root such as
            // "A:\" and file names can be appended.
            if (directory.empty() || directory.back() != '\\') directory += '\\';
            const DriveType type = m_program.platform.files().driveType(directory.substr(0, 3));
            // A path on no drive of this computer (typed into the chooser) names no disk at all.
            if (type == DriveType::Fixed || type == DriveType::RamDisk ||
                type == DriveType::NoRootDir || type == DriveType::Unknown) {
                Inform("The Directory specified is incorrect.");
                return;
            }
            GetCompressType(directory);
            return;
        }
        case kRepairRegistrySource:
            if (!repairAvailable) return;
            if (!m_program.ui.AskYesNo(
                    m_program.edition.title,
                    "Are you sure you want to Restore to the Repair Registry?\r\rContinue?",
                    core::MessageIcon::Warning))
                return;
            kind = RestoreSourceKind::RepairCopies;
            Start(windows + "repair\\");
            return;
        default:
            Inform("Please select a Backup to restore.");
    }
}

void RestorePage::GetBackupFile(const std::string& caption) {
    kind = RestoreSourceKind::BackupSet;
    // The last matching caption wins. With no match, index stays 0, the menu's first caption,
    // which selects the most recent set.
    std::size_t index = 0;
    for (std::size_t i = 0; i < backupList.size(); ++i)
        if (backupList[i] == caption) index = i;

    backup::BackupSets sets(m_program.platform, m_program.ui, m_program.paths.settingsFile);
    if (index == 0) {
        // The most recent backup is the set whose directory was written last; on equal times
        // the earlier set in the list wins. A set whose run never ended is no candidate: its
        // archives may stop half-way.
        const std::vector<std::string> entries = sets.Entries();
        std::optional<FileTime> newest;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::string path = entries[i];
            // The trailing backslash is dropped for stat, except on a three-character drive root
            // such as "C:\".
            if (path.size() > 3 && path.back() == '\\') path.pop_back();
            const auto info = m_program.platform.files().stat(path);
            if (!info || sets.IsUnfinished(entries[i])) continue;
            // Only a strictly newer time replaces the current pick. Index is i+1 so that it
            // matches the list layout.
            if (!newest || info->modified > *newest) {
                newest = info->modified;
                index = i + 1;
            }
        }
    }
    // If no set qualified, index is still 0 and key "0" is read. The "@" default marks a key that
    // is absent.
    const std::string directory = m_program.Settings().File().ReadString(
        backup::kBackupDirectoriesSection, std::to_string(index), "@");
    if (directory == "@") {
        Inform("Error - Backup Set Unknown");
        return;
    }
    GetCompressType(directory);
}

std::string RestorePage::UserHiveMask(const std::string& directory) {
    const std::string index = directory + "user.ini";
    const std::string user = upperCase(m_program.paths.userProfile);
    std::string mask = "user0";
    // Reads user0, user1 and so on until a value is empty. The mask is the last name whose folder
    // equals the current user profile, compared in upper case; with no such entry it stays user0.
    for (int n = 0;; ++n) {
        const std::string name = "user" + std::to_string(n);
        const std::string value =
            m_program.platform.profile().readString(index, "MultiUsers", name, "");
        if (value.empty()) break;
        if (upperCase(folderPart(value)) == user) mask = name;
    }
    return mask;
}

// A directory search on Windows lists "." and ".." first whenever the mask matches them, except
// in the root of a drive.
bool RestorePage::SearchesDots(const std::string& directory, const std::string& mask) const {
    // A root such as "A:\" has three characters and gives false here. Elsewhere MatchesMask
    // decides: true for "*.*", false for "win.in?" or "user0".
    return directory.size() > 3 && MatchesMask(".", mask);
}

std::optional<std::string> RestorePage::FindFirst(const std::string& directory,
                                                  const std::string& mask) {
    std::vector<FileInfo> found = m_program.platform.files().find(directory + mask);
    // The marker of an unfinished set is the program's own, never something to restore.
    std::erase_if(found, [](const FileInfo& entry) {
        return upperCase(entry.name) == upperCase(backup::kUnfinishedMarker);
    });
    if (found.empty()) return std::nullopt;
    const std::string& name = found.front().name;
    // A compressed hive name found first makes the kind RepairCopies only when the search would
    // list dots, which happens for a "*.*" search away from a drive root.
    if (SearchesDots(directory, mask) &&
        std::find(kCompressedRepairNames.begin(), kCompressedRepairNames.end(), name) !=
            kCompressedRepairNames.end())
        kind = RestoreSourceKind::RepairCopies;
    return name;
}

void RestorePage::GetCompressType(const std::string& directory) {
    Files& files = m_program.platform.files();
    // A user.ini in the directory selects the user's hive mask. Without it, Windows Crash looks
    // for win.in followed by any one character, as in win.inz, and with neither any file will do.
    const std::string mask = files.exists(directory + "user.ini") ? UserHiveMask(directory)
                             : winCrash.checked                   ? std::string("win.in?")
                                                                  : std::string("*.*");
    std::optional<std::string> found = FindFirst(directory, mask);
    // A win.inz that ended up in blocks exists only as win.001, win.002, ...: the set has it.
    if (!found && mask == "win.in?" && !zip::ArchiveOnDisk(files, directory + "win.inz").empty())
        found = "win.inz";
    // Other sources give up at once. A diskette source keeps asking for the disk until a match
    // turns up or the user cancels.
    if (kind != RestoreSourceKind::Diskette) {
        if (!found) {
            Inform(winCrash.checked ? "No Registry found in Backup Set.\r\rPlease choose another "
                                      "Backup Set or uncheck Windows Crash."
                                    : "No Backup Set Found.\r\rPlease make a backup first.");
            return;
        }
    } else {
        while (!found) {
            if (!m_program.ui.AskForDisk(
                    "Insert Disk - " + m_program.edition.title,
                    "Please insert the last disk with user.daz or user.da- on it.",
                    core::MessageButtons::OkCancel))
                return;
            found = FindFirst(directory, mask);
        }
    }
    // No registry.daz but a plain win.ini marks an uncompressed set, even on a diskette. That set
    // then takes the registry-only path in RestoreRun.
    if (kind != RestoreSourceKind::RepairCopies && !files.exists(directory + "registry.daz") &&
        files.exists(directory + "win.ini"))
        kind = RestoreSourceKind::PlainBackupSet;
    // The last character of this file name later picks the transfer mode in RestoreRun's ModeOf.
    Start(directory + *found);
}

void RestorePage::Start(const std::string& filePath) {
    RestoreExtents extents;
    extents.winCrash = winCrash.effective();
    extents.winUsers = winUsers.effective();
    extents.userFiles = userFiles.effective();
    m_start(filePath, kind, extents);
}

}  // namespace brx::restore
