/*
 * Keeps the numbered list of backup set directories in the settings file and picks the directory
 * each run writes into. ChooseSetDirectory names and creates a new set, or reuses the Replace
 * target. It then marks the set unfinished, rotates out the oldest set when the list would pass
 * its maximum, and records the set at the end. Record calls FillList, which re-reads the list,
 * drops entries whose directories are gone, renumbers the rest and hands the result to the views.
 * Each writer of key "n" also writes "Short"n. RemoveLeftovers relies on the unfinished marker at
 * start to list stray sets and clean their temporary archives.
 */
#include "backup/BackupSets.h"

#include <algorithm>
#include <cstdio>

#include "backup/Deleting.h"
#include "backup/Paths.h"
#include "backup/SetNames.h"
#include "files/Packages.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::backup {
namespace {

// Prefix of the key holding the 8.3 form of set n, e.g. "Short3" beside key "3".
constexpr const char* kShortPrefix = "Short";

}  // namespace

BackupSets::BackupSets(platform::Platform& platform, core::Ui& ui, std::string settingsFile)
    : m_platform(platform), m_ui(ui), m_file(std::move(settingsFile)) {}

std::optional<std::string> BackupSets::Read(const std::string& key) {
    auto value = m_platform.profile().read(m_file, kBackupDirectoriesSection, key);
    // The list ends at the first missing key; "@" is what readers see for that end.
    if (!value || *value == "@") return std::nullopt;
    return value;
}

// A failed write throws UnableToWrite naming the settings file, so no further keys are written
// after it.
void BackupSets::Write(const std::string& key, const std::string& value) {
    if (!m_platform.profile().write(m_file, kBackupDirectoriesSection, key, value))
        throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + m_file);
}

std::vector<std::string> BackupSets::Entries() {
    std::vector<std::string> entries;
    // Walks keys 1, 2, 3 ... and stops at the first gap, so an entry after a gap is not returned.
    for (int n = 1;; ++n) {
        auto value = Read(std::to_string(n));
        if (!value) break;
        entries.push_back(*value);
    }
    return entries;
}

std::string BackupSets::BuildName(const SetRequest& request, int S,
                                  const std::vector<std::string>& entries) {
    // With addConfig and configName "Daily" every built name ends in " Daily"; otherwise the
    // suffix is empty.
    const std::string suffix = request.addConfig ? " " + request.configName : "";
    // The entries below slot S, clamped to the list's size; with S = 4 and three entries all three
    // are passed to NameByDate.
    const std::vector<std::string> earlier(
        entries.begin(), entries.begin() + std::min<std::size_t>(S - 1, entries.size()));
    if (request.useDate) {
        const std::string date = FormatDate(request.dateFormat, m_platform.system().now(), "-");
        return NameByDate(date, suffix, earlier);
    }
    std::optional<std::string> newest;
    // The set just below slot S is the newest: with S = 4 and three entries it is entries[2]. For
    // S = 1 there is none, and NameByNumber gets nullopt.
    if (S >= 2 && static_cast<std::size_t>(S - 1) <= entries.size()) newest = entries[S - 2];
    return NameByNumber(newest, suffix);
}

std::optional<std::string> BackupSets::AskName(const std::string& built) {
    std::string initial = built;
    for (;;) {
        // A rejected name comes back as the starting text, so the user corrects it rather than
        // retyping it; cancel ends the loop with nullopt.
        auto typed = m_ui.InputBox(kNameCaption, kNamePrompt, initial);
        if (!typed) return std::nullopt;
        if (IsValidSetName(*typed)) return typed;
        m_ui.Inform(kNameCaption, kBadNameText);
        initial = *typed;
    }
}

std::optional<std::string> BackupSets::ChooseSetDirectory(const SetRequest& request) {
    auto& files = m_platform.files();
    const std::string target = CheckPath(request.target);
    // Throws kUnableToCreate with the path before anything is listed, so a set that cannot be made
    // never gets an entry.
    auto create = [&](const std::string& directory) {
        if (!platform::createDirectories(files, directory))
            throw Error(ErrorKind::General, kUnableToCreate + directory);
    };

    if (request.kind != TargetKind::Fixed && !request.treatAsHardDrive) {
        // The disk may not be in the drive yet; the run asks for it before writing.
        platform::createDirectories(files, target);
        // Returned unlisted and unmarked, so neither rotation nor FillList ever touches it.
        return target;
    }

    const auto entries = Entries();
    if (request.type != BackupType::Replace) {
        // A new set takes slot count + 1: three listed sets give S = 4 before rotation.
        int S = static_cast<int>(entries.size()) + 1;
        std::string name = BuildName(request, S, entries);
        if (!request.unattended) {
            auto typed = AskName(name);
            if (!typed) return std::nullopt;
            name = *typed;
        }
        const std::string directory = target + name + "\\";
        create(directory);
        // Marked before rotation, so a run killed while the oldest set is being deleted leaves a
        // marked set that the next start lists.
        MarkUnfinished(directory);
        // Rotation may move entries down; Rotate returns the slot the new set is written to.
        S = Rotate(S, request.maxNum, request.keep, directory);
        Record(S, directory);
        return directory;
    }

    // Replace writes straight into the target, which is created and marked before the list is
    // searched, whether or not it is already listed.
    create(target);
    MarkUnfinished(target);
    int found = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Compared in upper case, so "d:\Backup\" and "D:\BACKUP\" are one set; found is 1-based,
        // and 0 means not listed.
        if (platform::upperCase(entries[i]) == platform::upperCase(target)) {
            found = static_cast<int>(i) + 1;
            break;
        }
    }
    if (found) {
        // An already listed target keeps a single entry, moved to the newest slot instead of being
        // added twice.
        MoveToEnd(entries, found, request.maxNum, request.keep, target);
        return target;
    }
    // An unlisted target is handled like a new set: slot count + 1, with rotation when needed.
    const int S =
        Rotate(static_cast<int>(entries.size()) + 1, request.maxNum, request.keep, target);
    Record(S, target);
    return target;
}

void BackupSets::MoveToEnd(const std::vector<std::string>& entries, int found, int maxNum, int keep,
                           const std::string& target) {
    // Each entry travels with its stored short name.
    const int count = static_cast<int>(entries.size());
    std::vector<std::pair<std::string, std::string>> list;
    for (int k = 1; k <= count; ++k) {
        auto stored = Read(kShortPrefix + std::to_string(k));
        // A missing Short key is rebuilt from the directory, so every pair written back below has
        // both halves.
        list.emplace_back(entries[k - 1],
                          stored ? *stored : ShortFileName(m_platform.files(), entries[k - 1]));
    }
    // The list does not grow, so rotation only runs when it is already longer than allowed. Its
    // oldest entry may be this very set, which then only moves to the end; another oldest set
    // goes with its entry.
    int at = found - 1;
    if (maxNum < count && keep < count) {
        // list[keep] is the set at key keep + 1, the same one Rotate would delete.
        RemoveOldest(CheckPath(list[keep].first), target);
        if (keep != at) {
            list.erase(list.begin() + keep);
            if (keep < at) --at;
        }
    }
    // at now indexes the target in the shortened list; taking it out here and recording it last
    // makes it the newest.
    list.erase(list.begin() + at);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Write(std::to_string(i + 1), list[i].first);
        Write(kShortPrefix + std::to_string(i + 1), list[i].second);
    }
    // Example: count 4, maxNum 3, keep 1, found 3. list[1] is removed and at drops to 1, then the
    // target goes. Keys 1 and 2 are rewritten, key 4 is deleted, and Record puts the target at 3.
    const int S = static_cast<int>(list.size()) + 1;
    // A list that lost its oldest set ends one entry earlier.
    if (S < count) {
        (void)m_platform.profile().deleteKey(m_file, kBackupDirectoriesSection,
                                             std::to_string(count));
        (void)m_platform.profile().deleteKey(m_file, kBackupDirectoriesSection,
                                             kShortPrefix + std::to_string(count));
    }
    Record(S, target);
}

int BackupSets::Rotate(int S, int maxNum, int keep, const std::string& writing) {
    // No rotation while the new slot fits: with maxNum 10, any S up to 10 comes back unchanged.
    if (maxNum >= S) return S;
    // Slots 1 to keep are never rotated out; the set at keep + 1 is the oldest that may go. With
    // that key missing nothing is deleted, but the shift still runs.
    if (auto oldest = Read(std::to_string(keep + 1))) RemoveOldest(CheckPath(*oldest), writing);
    // Example: maxNum 3, keep 1, S = 4. Set 2 is removed, set 3 moves to key 2, and the new set
    // gets slot 3.
    return Shift(keep + 1, maxNum);
}

SystemPlaces BackupSets::System() {
    // The settings file lives in the program's directory.
    return {CheckPath(m_platform.system().windowsDirectory()), platform::folderPart(m_file)};
}

void BackupSets::RemoveOldest(const std::string& directory, const std::string& writing) {
    auto& files = m_platform.files();
    // The oldest set only loses its entry when its files are the system's or the program's, or
    // when it is the set this run writes into.
    if (HoldsTheSystem(directory, System()) ||
        platform::upperCase(directory) == platform::upperCase(CheckPath(writing)))
        return;
    // Only the files directly in the set go without asking; subdirectories may hold other
    // things the user put there.
    for (const auto& entry : files.find(directory + "*")) {
        if (entry.isDirectory()) continue;
        // A file that stays keeps the folder, and removing the folder below says so.
        (void)files.setAttributes(directory + entry.name, platform::kAttrNormal);
        (void)files.deleteFile(directory + entry.name);
    }
    // A directory that is already gone needs nothing more.
    if (!files.exists(RemoveBackSl(directory))) return;
    // Only a directory that still cannot be removed after its files went leads to the question.
    if (files.removeDirectory(RemoveBackSl(directory)) == platform::kErrorSuccess) return;
    // No is the default: an unattended run must not wipe folders nobody has looked at.
    if (m_ui.AskYesNo(SubdirectoryQuestionCaption(directory), SubdirectoryQuestionText(directory),
                      core::MessageIcon::Question, core::Answer::No)) {
        // Other sets (the new one among them), Windows and the program may lie below the
        // oldest set; they stay.
        auto kept = KeptDirectories(directory, Entries(), System());
        // KeptDirectories leaves out the oldest set itself; the set being written is added because
        // a new set is not listed until Record runs.
        kept.push_back(platform::upperCase(CheckPath(writing)));
        // The UI is pumped for every entry; no cancel hook is given, so the walk runs to its end.
        DeleteSetSubDirs(files, directory, kept, {[this] { m_ui.Pump(); }, {}});
    }
}

// Copies each entry at i + 1 down to i, from `from` up to maxNum - 1, stopping early at the first
// missing key. The returned slot is left for Record to overwrite.
int BackupSets::Shift(int from, int maxNum) {
    int i = from;
    for (; i < maxNum; ++i) {
        auto next = Read(std::to_string(i + 1));
        if (!next) break;
        auto nextShort = Read(kShortPrefix + std::to_string(i + 1));
        Write(std::to_string(i), *next);
        Write(kShortPrefix + std::to_string(i),
              nextShort ? *nextShort : ShortFileName(m_platform.files(), *next));
    }
    return i;
}

void BackupSets::Record(int S, const std::string& directory) {
    // Writing the pair and then refreshing also drops any entry whose directory has vanished
    // meanwhile.
    Write(std::to_string(S), directory);
    Write(kShortPrefix + std::to_string(S), ShortFileName(m_platform.files(), directory));
    FillList();
}

void BackupSets::MarkUnfinished(const std::string& directory) {
    // The marker is made by opening it for writing; failing ends the run just like a set directory
    // that cannot be made.
    auto opened = m_platform.files().open(directory + kUnfinishedMarker, platform::OpenMode::Write);
    if (!opened.file)
        throw Error(ErrorKind::General, kUnableToCreate + directory + kUnfinishedMarker);
}

bool BackupSets::IsUnfinished(const std::string& directory) {
    return m_platform.files().exists(CheckPath(directory) + kUnfinishedMarker);
}

void BackupSets::MarkFinished(const std::string& directory) {
    const std::string marker = CheckPath(directory) + kUnfinishedMarker;
    // A marker that cannot be removed leaves the set shown as unfinished; nothing is lost.
    if (m_platform.files().exists(marker)) (void)m_platform.files().deleteFile(marker);
}

void BackupSets::Discard(const std::string& directory) {
    auto& files = m_platform.files();
    MarkFinished(directory);
    // The marker goes first so the directory can be removed. Only a removed directory triggers a
    // refresh, and that refresh drops its entry because the directory is gone.
    if (files.removeDirectory(RemoveBackSl(directory)) == platform::kErrorSuccess) FillList();
}

void BackupSets::ListUnlistedSets() {
    auto& files = m_platform.files();
    std::vector<std::string> listed;
    for (const std::string& entry : Entries()) listed.push_back(platform::upperCase(entry));
    // Numbering continues after the last entry, e.g. 5 when four sets are listed; new entries are
    // written without a refresh.
    int next = static_cast<int>(listed.size()) + 1;
    const auto list = [&](const std::string& directory) {
        const std::string upper = platform::upperCase(directory);
        // Only marked directories that are not yet listed, compared in upper case, are appended.
        if (!IsUnfinished(directory) ||
            std::find(listed.begin(), listed.end(), upper) != listed.end())
            return;
        listed.push_back(upper);
        Write(std::to_string(next), directory);
        Write(kShortPrefix + std::to_string(next), ShortFileName(files, directory));
        ++next;
    };
    // Configuration 1 backs up into the program's directory until it is given a target.
    const std::string programDirectory = platform::folderPart(m_file);
    // Each configuration has its own preferences section, numbered 1 to 4.
    for (int config = 1; config <= 4; ++config) {
        const std::string target = m_platform.profile().readString(
            m_file, core::section::kBackupPreferences + std::to_string(config), core::key::kTarget,
            config == 1 ? programDirectory : "");
        // A configuration with no target has nothing to scan.
        if (target.empty()) continue;
        const std::string root = CheckPath(target);
        list(root);
        // The target itself and its immediate subdirectories are checked, which is where
        // ChooseSetDirectory makes sets.
        for (const auto& entry : files.find(root + "*"))
            if (entry.isDirectory() && entry.name != "." && entry.name != "..")
                list(root + entry.name + "\\");
    }
}

void BackupSets::RemoveLeftovers() {
    auto& files = m_platform.files();
    // Listing first lets the cleanup below reach sets that a killed run made but never recorded.
    ListUnlistedSets();
    const std::string suffix = platform::upperCase(kTemporaryArchiveSuffix);
    for (const std::string& entry : Entries()) {
        const std::string directory = CheckPath(entry);
        if (!IsUnfinished(directory)) continue;
        for (const auto& found : files.find(directory + "*" + kTemporaryArchiveSuffix)) {
            const std::string name = platform::upperCase(found.name);
            // The case-insensitive end check keeps only plain files whose names really end in the
            // suffix, whatever else the search returned.
            if (found.isDirectory() || name.size() < suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            (void)files.setAttributes(directory + found.name, platform::kAttrNormal);
            platform::discardFile(files, directory + found.name);
        }
    }
}

std::string BackupSets::FormatModified(platform::FileTime time) {
    const auto local = m_platform.system().toLocal(time);
    std::string format = m_platform.system().shortDateFormat();
    // Month/day/year is used when the system gives no short date format.
    if (format.empty()) format = "M/d/yyyy";
    char clock[32];
    // Hours unpadded, minutes and seconds two digits: 9:05:07 becomes " 9:05:07" after the date.
    std::snprintf(clock, sizeof clock, " %d:%02d:%02d", local.hour, local.minute, local.second);
    return FormatDate(format, local, "/") + clock;
}

SetListing BackupSets::FillList() {
    auto& profile = m_platform.profile();
    auto& files = m_platform.files();
    SetListing listing;
    // Each of the three widths keeps its default (100, 197, 100) unless its ColumnNWidth value
    // parses.
    for (int c = 0; c < 3; ++c) {
        const std::string key = "Column" + std::to_string(c + 1) + "Width";
        listing.columnWidths[c] = platform::parseProfileInt(
            profile.readString(m_file, core::section::kBackupManager, key, ""),
            listing.columnWidths[c]);
    }
    // Decided from key 1 before missing directories are dropped below.
    listing.backupsExist = Read("1").has_value();
    listing.firstMenuCaption = listing.backupsExist ? kMostRecentBackup : kNoBackups;

    bool missing = false;
    for (int n = 1;; ++n) {
        auto value = Read(std::to_string(n));
        if (!value) break;
        const std::string bare = RemoveBackSl(*value);
        // Stat takes the path without its backslash. An entry that is missing or not a directory
        // is skipped and flags the list for rewriting.
        auto info = files.stat(bare);
        if (!info || !info->isDirectory()) {
            missing = true;
            continue;
        }
        // The short name is refreshed from the directory as it is now.
        Write(kShortPrefix + std::to_string(n), ShortFileName(files, *value));
        SetRow row;
        row.name = platform::fileNamePart(bare);
        row.parent = platform::folderPart(bare);
        row.modified = FormatModified(info->modified);
        row.unfinished = IsUnfinished(*value);
        listing.rows.push_back(row);
    }
    if (missing) {
        // Deleting the whole section clears the old tail keys. Rewriting from the rows then
        // renumbers survivors from 1: entries 1 to 3 with 2 gone become 1 and 2.
        if (!profile.deleteSection(m_file, kBackupDirectoriesSection))
            throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + m_file);
        for (std::size_t i = 0; i < listing.rows.size(); ++i) {
            // parent keeps its trailing backslash, so this rebuilds the stored form with one too.
            const std::string path = listing.rows[i].parent + listing.rows[i].name + "\\";
            Write(std::to_string(i + 1), path);
            Write(kShortPrefix + std::to_string(i + 1), ShortFileName(files, path));
        }
    }

    int k = platform::parseProfileInt(profile.readString(m_file, core::section::kRestorePreferences,
                                                         core::key::kBackupToRestore, ""),
                                      0);
    // A negative choice counts as 0 without being stored; one beyond the rows is reset to 0 in the
    // settings as well.
    if (k < 0) k = 0;
    if (k > static_cast<int>(listing.rows.size())) {
        if (!profile.write(m_file, core::section::kRestorePreferences, core::key::kBackupToRestore,
                           "0"))
            throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + m_file);
        k = 0;
    }
    listing.backupToRestore = k;
    // 0 names the first menu item and k the k-th row; k = 2 shows the second row's caption, with "
    // (unfinished)" when it is marked.
    listing.restoreSourceText =
        kBrellixBackupPrefix + (k == 0 ? listing.firstMenuCaption : listing.rows[k - 1].Caption());
    listing.packages = brx::files::Packages(profile, m_file).ListPackages();
    // Views see the listing only when a callback was set; it is returned either way.
    if (m_views.show) m_views.show(listing);
    return listing;
}

}  // namespace brx::backup
