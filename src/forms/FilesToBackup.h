// What the "Files to Backup" editor does with one other-files package: the folder shown, the
// file-type buttons, the masks of the second page, the size estimate, the name box and OK.
//
// The editor holds the package's three lists while it is open; nothing reaches the settings
// file before OK, so Cancel leaves the stored package as it was.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Program.h"
#include "files/Packages.h"
#include "forms/TickFileList.h"

namespace brx::forms {

inline constexpr const char* kFileTypeParentExcludedText =
    "This File Type can't be included in this directory because a Parent Directory has already "
    "excluded it.";
inline constexpr const char* kInvalidCharacterSuffix = " is not a valid character.";
inline constexpr const char* kChooseOrTypeText = "Choose or Type in Entry";
inline constexpr const char* kSizeWaitText =
    "Please Wait - Brellix is figuring the size of the Backup.";
inline constexpr const char* kSizeDoneText = "Finished - Please see results below.";
inline constexpr int kNameLength = 8;

struct FileTypeButton {
    const char* hint;
    const char* mask;
};

// The row of toggle buttons, "All" first.
inline constexpr std::array<FileTypeButton, 12> kFileTypeButtons = {{
    {"All Files (*)", "*"},
    {"Program Files (*.exe)", "*.exe"},
    {"Text Files (*.txt)", "*.txt"},
    {"Help Files (*.hlp)", "*.hlp"},
    {"Help Content Files (*.cnt)", "*.cnt"},
    {"Initiation Files (*.ini)", "*.ini"},
    {"Backup Files (*.bak)", "*.bak"},
    {"Driver Files (*.dll)", "*.dll"},
    {"Bitmap Files (*.bmp)", "*.bmp"},
    {"Data Files (*.dat)", "*.dat"},
    {"Help Temporary Files (*.gid)", "*.gid"},
    {"Temporary Files (*.tmp)", "*.tmp"},
}};
inline constexpr std::size_t kAllButton = 0;

// The file groups offered on the masks page.
inline constexpr std::array<const char*, 20> kFileGroups = {
    "All Files (*.*)",         "Program Files (*.exe)",    "Text Files (*.txt)",
    "Drivers (*.dll)",         "Help Files (*.hlp)",       "Help Contents (*.cnt)",
    "True Type Fonts (*.ttf)", "Initiation Files (*.ini)", "Log Files (*.log)",
    "Data Files (*.dat)",      "Backup Files (*.bak)",     "Picture Files (*.bmp)",
    "Picture Files (*.tif)",   "Picture Files (*.gif)",    "Picture Files (*.jpg)",
    "Web Pages (*.htm)",       "Web Pages (*.html)",       "Web Pages (*.shtml)",
    "Sound Files (*.wav)",     "Sound Files (*.mid)"};

// The message that refuses a character typed into the name box, or nullopt when it may go in.
std::optional<std::string> RefusedNameCharacter(char32_t typed);
// The mask a file group names: the text between "(" and ")", else the whole text.
std::string GroupMask(const std::string& text);
// "40,000"; zero shows as "0".
std::string FormatFileCount(std::uint64_t count);
// "999 bytes", "1.5 KB", "2 MB", "1.25 GB".
std::string FormatBackupSize(std::uint64_t bytes);

class FilesToBackup {
  public:
    // `workingFolder` is the folder the program works in; a package without a stored folder
    // opens there.
    FilesToBackup(core::Program& program, int packageIndex, std::string name,
                  const std::string& workingFolder);

    // The package's lists, as edited so far.
    files::PackageDefinition& Package() { return m_package; }
    TTickFileList& List() { return m_list; }
    // The folder the editor shows, upper case with a trailing backslash ("C:\DATA\").
    const std::string& Folder() const { return m_folder; }
    // The folder the tree should show first.
    const std::string& StartFolder() const { return m_package.folder; }

    // The folder tree's selection changed.
    void ChangeFolder(const std::string& folder);
    // Moving into a subfolder from the list; the window moves its tree, which comes back
    // through ChangeFolder. Without a tree the editor moves itself.
    std::function<void(const std::string& folder)> MoveTree;

    // --- page 1 -------------------------------------------------------------------------------
    // The buttons, in the order of kFileTypeButtons; true when down.
    const std::array<bool, 12>& FileTypesDown() const { return m_down; }
    bool includeSubdirectories = true;
    // A file-type button went down or up. False when the press was refused (it is then up).
    bool PressFileType(std::size_t button, bool down);
    // Sets the buttons and the subfolders box from the entries, for the folder shown.
    void SetFileTypeButtons();

    // --- page 2 -------------------------------------------------------------------------------
    std::string groupText = kChooseOrTypeText;
    bool groupSubdirectories = true;
    bool IncludeEnabled() const;
    void IncludeGroup() { AddGroup(false); }
    void ExcludeGroup() { AddGroup(true); }
    void DeleteInclude(std::size_t index) { DeleteEntry(m_package.includes, index); }
    void DeleteExclude(std::size_t index) { DeleteEntry(m_package.excludes, index); }
    // "O K": back to the first page.
    void MasksDone();

    // --- page 3 -------------------------------------------------------------------------------
    struct SizeTexts {
        std::string status = kSizeWaitText;
        std::string count = "0";
        std::string size = "0";
    };
    // Estimates the package; `shown` is told the texts of the page as they change (before and
    // after counting), so the window can show the page while it counts.
    SizeTexts FindSize(const std::function<void(const SizeTexts&)>& shown = {});
    // "O K" on the size page.
    void SizeDone();

    // --- the dialog's buttons -----------------------------------------------------------------
    std::string name;
    // Checks and saves the package; false (with the message shown) keeps the editor open.
    bool Ok();
    // Refresh List: the folder read again.
    void Refresh();

  private:
    void AddGroup(bool exclude);
    void DeleteEntry(std::vector<std::string>& list, std::size_t index);
    const std::string& Caption() const;

    core::Program& m_program;
    int m_index;
    files::PackageDefinition m_package;
    TTickFileList m_list;
    std::string m_folder;
    std::array<bool, 12> m_down{};
};

}  // namespace brx::forms
