// The tick file list of the "Files to Backup" editor: one folder's folders and files, with a tick
// at every file showing whether the package being edited will archive it.
//
// Ticks are not stored per file. They follow from the package's include and exclude entries, and
// only where the user's tick differs from that is a file entry kept: "+C:\DATA\A.TXT" for a file
// ticked by hand, "-C:\DATA\B.TXT" for one unticked by hand. The three lists belong to the
// editor and outlive folder changes, so ticks made in several folders all stay.
//
// A file's tick is computed the way the backup chooses its files, so that what the list shows is
// what the archive will hold.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Ui.h"
#include "files/Packages.h"
#include "platform/Files.h"

namespace brx::forms {

inline constexpr const char* kExcludedFileText =
    "This File is in the Exclude List.  It cannot be checked.";
// Followed by the folder and kFolderUnreadableSuffix.
inline constexpr const char* kFolderUnreadablePrefix = "The folder ";
inline constexpr const char* kFolderUnreadableSuffix = " cannot be read.";

enum class MaskState {
    Included,     // an include covers the file and no exclusion does
    Excluded,     // an include and an exclusion both cover it
    NotIncluded,  // no include covers it
};

// Whether an include entry (">C:\DATA\*.TXT", "|C:\DATA\*.TXT", or an unmarked entry, which
// counts as recursive) covers `path`, as the backup searches: the file's folder is the entry's
// folder, or below it for a recursive entry, and its name matches the entry's name mask (a name
// without a dot matching as if it ended in one, so "*.*" takes every file).
bool IncludeCovers(const std::string& entry, const std::string& path);
// Whether an exclude entry or a "-" file entry's path (without its sign) covers `path`, exactly
// as the backup leaves files out.
bool ExclusionCovers(const std::string& entry, const std::string& path);
MaskState MaskStateOf(const files::PackageDefinition& lists, const std::string& path);

// A name written entirely in capitals is shown in small letters ("README" as "readme").
std::string ShownName(const std::string& name);
// Adds a file entry to the sorted list (order without regard to case); an equal entry is kept once.
void AddFileEntry(std::vector<std::string>& sorted, const std::string& entry);

// The part of an item that toggles its tick: 16 pixels at 96 pixels per inch.
inline int TickAreaWidth(int pixelsPerInch) {
    return pixelsPerInch > 0 ? 1536 / pixelsPerInch : 16;
}

struct TickItem {
    std::string caption;  // as shown
    bool folder = false;  // folders carry no tick
    bool ticked = false;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
};

class TTickFileList {
  public:
    // `caption` titles the list's messages; `lists` is the package being edited.
    TTickFileList(platform::Files& files, core::Ui& ui, std::string caption,
                  files::PackageDefinition& lists);

    // The folder shown: no trailing backslash except at a drive root; empty when none.
    const std::string& Directory() const { return m_directory; }
    // Records the ticks of the folder shown so far, then lists `folder`. An empty value only
    // forgets the folder; the folder already shown (in any case) changes nothing.
    void SetDirectory(const std::string& folder);

    // Which names to list; several masks separated by ";".
    std::string Mask = "*";

    // Lists the shown folder again, then ApplyStates.
    void Relist();
    // Recomputes the ticks from the entries and tidies the shown folder's file entries.
    void ApplyStates();
    // Turns the user's ticks of the shown folder into file entries.
    void Commit();

    // A press on an item's tick: a file toggles, unless it would be ticked against an
    // exclusion (then a message says so). Folders do not react.
    void Click(std::size_t index);
    // A folder opens (OnDownOneLevel, or the list moves there itself); a file goes to OnExecute.
    void DoubleClick(std::size_t index);

    const std::vector<TickItem>& Items() const { return m_items; }
    std::string FullPath(std::size_t index) const;
    MaskState StateOf(std::size_t index) const;
    // The last listing failed: the folder could not be read, and the empty list says nothing.
    bool Unreadable() const { return m_unreadable; }

    std::function<void(const std::string& newDirectory)> OnDownOneLevel;
    std::function<void(const std::string& name)> OnExecute;
    std::function<void()> OnDirChange;

  private:
    std::string WithBackslash() const;
    std::optional<std::size_t> FileNamed(const std::string& upperName) const;
    void List();

    platform::Files& m_files;
    core::Ui& m_ui;
    std::string m_caption;
    files::PackageDefinition& m_lists;
    std::string m_directory;
    std::vector<TickItem> m_items;
    bool m_unreadable = false;
};

}  // namespace brx::forms
