// The list of backup sets ("Backup Directories" in the settings file) and the choice of the
// directory a backup run writes into.
//
// The list is shared by the four configurations: key n holds the n-th set (oldest first) with a
// trailing backslash and "Short"n its 8.3 form for the DOS restore program. Sets on removable
// disks that are not treated as fixed never enter it. A crash between the deletion of the oldest
// set and the new entry leaves an entry whose directory is gone; the next refresh drops it.
//
// A listed set holds the marker file "unfinished.brx" from the moment it is made until its run
// ends. A set that still holds it after its run is gone was cut off (the program was killed, the
// machine went down): its archives may be incomplete. It stays listed, shown as unfinished, is
// never taken for "Most Recent Backup", and the next start removes the temporary archive files
// ("*~brx") that the killed run left in it. A run killed between making its set and listing it
// leaves a marked set that the next start lists.
//
// Rotation deletes the oldest set as the Backup Manager's Delete does: never with another
// listed set, the set being written, Windows or the program below it, and a set that is a drive
// root, the Windows directory or the program's directory only loses its entry.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/Deleting.h"
#include "core/Settings.h"
#include "core/Ui.h"
#include "platform/Platform.h"
#include "zip/ZipEngine.h"

namespace brx::backup {

inline constexpr const char* kBackupDirectoriesSection = core::section::kBackupDirectories;
// The first item of the list of sets to restore from.
inline constexpr const char* kMostRecentBackup = "Most Recent Backup";
inline constexpr const char* kNoBackups = "No Backups";
// A set chosen for a restore is shown as this and its caption.
inline constexpr const char* kBrellixBackupPrefix = "Brellix Backup - ";
inline constexpr const char* kUnfinishedMarker = "unfinished.brx";
// A set directory (or its marker) that cannot be made ends the run with this and the path.
// The same text as the engine's for an archive it cannot create.
inline constexpr const char* kUnableToCreate = zip::kMsgUnableToCreate;
// Added to the name of an unfinished set wherever a set is offered for a restore.
inline constexpr const char* kUnfinishedSuffix = " (unfinished)";
// The engine writes every archive under its name plus this until the archive is complete.
inline constexpr const char* kTemporaryArchiveSuffix = zip::kTemporarySuffix;

enum class BackupType { Full = 0, Incremental = 1, Differential = 2, Replace = 3 };
enum class TargetKind { Fixed, Removable, CdRom };

// Everything the choice of a set directory depends on.
struct SetRequest {
    std::string target;  // the configuration's "Target"
    BackupType type = BackupType::Full;
    TargetKind kind = TargetKind::Fixed;
    bool treatAsHardDrive = false;
    bool unattended = false;
    std::string configName;
    bool useDate = true;
    bool addConfig = false;
    std::string dateFormat = "mm/dd/yyyy";
    int maxNum = 10;
    int keep = 1;
};

// One row of the Backup Manager list.
struct SetRow {
    std::string name;      // last path component
    std::string parent;    // everything before it, with its backslash
    std::string modified;  // the directory's last write, short date and long time
    bool unfinished = false;

    // The set as the restore offers it.
    std::string Caption() const { return unfinished ? name + kUnfinishedSuffix : name; }
};

// What a refresh of the list shows; the windows get it through SetViews.
struct SetListing {
    int columnWidths[3] = {100, 197, 100};
    std::vector<SetRow> rows;
    bool backupsExist = false;
    std::string firstMenuCaption;  // "Most Recent Backup" or "No Backups"
    int backupToRestore = 0;
    std::string restoreSourceText;  // "Brellix Backup - " + caption of the chosen item
    std::vector<std::string> packages;
};

struct SetViews {
    std::function<void(const SetListing&)> show;
};

class BackupSets {
  public:
    BackupSets(platform::Platform& platform, core::Ui& ui, std::string settingsFile);

    // Entries "1", "2", ... up to the first missing one.
    std::vector<std::string> Entries();

    // Decides, creates and records the set directory. nullopt when the user cancelled the name
    // prompt: then nothing was created or written. Throws when the directory cannot be made.
    std::optional<std::string> ChooseSetDirectory(const SetRequest& request);

    // Re-reads the list, drops sets whose directories are gone and renumbers the rest.
    SetListing FillList();

    // Whether the run that wrote the set (directory with trailing backslash) never ended.
    bool IsUnfinished(const std::string& directory);
    // The run that wrote the set has ended, well or not: the set is what it is.
    void MarkFinished(const std::string& directory);
    // The set (new, with nothing in it) goes again: its directory and its entry.
    void Discard(const std::string& directory);
    // What killed runs left behind, put right at the start of the program, when no run of this
    // process is writing: a set made but not yet listed is listed (below the configurations'
    // targets, found by its marker), and the temporary archive files in unfinished sets go.
    void RemoveLeftovers();
    void SetViewsCallback(SetViews views) { m_views = std::move(views); }
    // A set directory's time as the list shows it: the user's short date and the time.
    std::string FormatModified(platform::FileTime time);

  private:
    std::optional<std::string> Read(const std::string& key);
    void Write(const std::string& key, const std::string& value);
    std::optional<std::string> AskName(const std::string& built);
    std::string BuildName(const SetRequest& request, int S,
                          const std::vector<std::string>& entries);
    // `writing` is the set this run writes into; rotation never takes it.
    int Rotate(int S, int maxNum, int keep, const std::string& writing);
    // A "Replace" set already listed (at `found`, 1-based) moves to the end of `entries`.
    void MoveToEnd(const std::vector<std::string>& entries, int found, int maxNum, int keep,
                   const std::string& target);
    void RemoveOldest(const std::string& directory, const std::string& writing);
    SystemPlaces System();
    int Shift(int from, int maxNum);
    void Record(int S, const std::string& directory);
    void MarkUnfinished(const std::string& directory);
    void ListUnlistedSets();

    platform::Platform& m_platform;
    core::Ui& m_ui;
    std::string m_file;
    SetViews m_views;
};

}  // namespace brx::backup
