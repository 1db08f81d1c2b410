// The Backup Manager: every backup set the program knows, with Delete, Rename and Add, and the two
// numbers of the rotation rule (Maximum Backups and Keep).
//
// The list itself is "Backup Directories" of brxset.ini; Delete, Rename and Add change it at once
// (there is nothing for O K to save and nothing for Cancel to undo). Maximum Backups, Keep and the
// column widths live in the settings model and reach the file with all the other settings.
//
// Sets are deleted and renamed through the machine's platform. A set never takes another set
// with it, nor Windows or the program: the subdirectories of a deleted set that hold other listed
// sets, the Windows directory or the program's directory stay, a set that is a drive root, the
// Windows directory or the program's directory loses only its entry, and renaming a set whose
// directory holds other sets moves their entries along. A set whose own files could not all be
// deleted, or whose directory could not be renamed, stays listed as it is, and the user is told.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "backup/BackupSets.h"
#include "backup/Deleting.h"
#include "core/Program.h"

namespace brx::forms {

inline constexpr const char* kManagerTitle = "&List of All Backup Sets";
inline constexpr std::array<const char*, 3> kManagerColumns = {"Backup Set", "Full Path",
                                                               "Date/Time"};
inline constexpr const char* kRenameHint = "Renames the Backup set.";
inline constexpr const char* kAddHint = "Add lost Backup sets to this list.";
inline constexpr const char* kDeleteHint =
    "Deletes the Backup set from this list and all of its files on the hard drive.";
inline constexpr const char* kMaximumHint =
    "Total number of Backups to reach (including the Keep number) before old Backups are "
    "replaced.";
inline constexpr const char* kKeepHint = "Number of Backups to keep and not replace";
inline constexpr int kMaximumLimit = 10000;
inline constexpr int kKeepLimit = 100;

inline constexpr const char* kFindSetCaption = "Find the Directory of a Backup Set";
inline constexpr const char* kAlreadyListed = " is already in the Backup Manager";
inline constexpr const char* kKeepBelowMaximum =
    "The Keep value must be less than the Maximum Backups value.";
inline constexpr const char* kUnableToRename = "Unable to rename ";  // + from + " to " + to
inline constexpr const char* kFilesKept = " could not be deleted; the Backup set stays listed.";
inline constexpr const char* kSystemFilesKept =
    " holds Windows or Brellix itself: its files were kept and only the Backup set's entry was "
    "removed.";

// "1 Backup", or the count and " Backups".
std::string SetCountCaption(std::size_t rows);
// "You have too many Backups." ... with the Maximum Backups text.
std::string TooManyBackupsText(int maximum);

class BackupManager {
  public:
    explicit BackupManager(core::Program& program);

    // Reads the list again (sets whose directories are gone drop out), then tells setsChanged.
    void Refresh();
    const std::vector<backup::SetRow>& Rows() const { return m_listing.rows; }
    const backup::SetListing& Listing() const { return m_listing; }
    std::string FirstColumnCaption() const { return SetCountCaption(Rows().size()); }

    // Deletes the set of `row` (its files, its directory, its entry); no confirmation first.
    void Delete(int row);
    // Gives the directory of `row` the name `name`; false when nothing changed.
    bool Rename(int row, const std::string& name);
    // Lists a directory the user chooses; false when cancelled or already listed.
    bool Add();

    // The number boxes. Each keeps Keep below Maximum Backups; Maximum Backups also stays at or
    // above the number of sets and counts as a preference change.
    void KeepChanged(int keep);
    void MaximumChanged(int maximum);

    // The width the user gave a column (0 to 2), kept with the settings.
    void ColumnResized(int column, int width);

    // The other views of the set list (the restore page's set menu) read it again.
    std::function<void()> setsChanged;
    // A preference changed that O K or Apply must save (the dialog enables Apply).
    std::function<void()> preferenceChanged;
    // The directory chooser's path, shared with the dialog's other Browse buttons.
    std::string chooserPath;

  private:
    std::string SetDirectory(int row) const;
    backup::SystemPlaces System() const;
    void WriteEntries(const std::vector<std::string>& entries);
    void EnforceKeepBelowMaximum();
    void Inform(const std::string& text);

    core::Program& m_program;
    backup::BackupSets m_sets;
    backup::SetListing m_listing;
};

}  // namespace brx::forms
