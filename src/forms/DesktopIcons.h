// The program's icons on the Desktop, each starting it with "schedule" and the items to run, and
// the start-up shortcut kept in line with the automation.
//
// An icon is the shortcut file Desktop directory + title + ".lnk"; creating an icon with a title
// already there replaces that icon. Shell-link failures throw Error ("Write error.", "Read
// error.") and end the action; shortcuts the program cannot read are simply not its icons.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/Program.h"

namespace brx::forms {

inline constexpr const char* kDesktopIconsText =
    "This feature allows you to put an icon on the desktop and cause it to automatically perform "
    "something when it is clicked.  Existing Brellix icons on the desktop can also be changed "
    "here.";
inline constexpr const char* kIconTitleLabel = "&Type in Title:";
inline constexpr const char* kExistingIconsLabel = "Or Select an &Existing Icon from the List";
inline constexpr const char* kCreateIconButton = "&Create Desktop Icon";
inline constexpr const char* kCheckOneBox = "You must check one of the checkboxes";
inline constexpr const char* kTypeATitle = "You must type in a Title for the icon";

// The six items an icon can run, in the order of their boxes and of their words.
enum IconItem : int {
    kIconStartAndWait = 0,
    kIconBackup1 = 1,
    kIconBackup2 = 2,
    kIconBackup3 = 3,
    kIconBackup4 = 4,
    kIconDorAdur = 5,
};
inline constexpr int kIconItems = 6;
inline constexpr std::array<const char*, kIconItems> kIconItemCaptions = {
    "&Start and Wait",     "Back up &1st Config", "Back up &2nd Config",
    "Back up &3rd Config", "Back up &4th Config", "&DorAdur"};

using IconItems = std::array<bool, kIconItems>;

// "schedule" followed by " s", " 1" ... " 4", " r" for the ticked items, in that order.
std::string ScheduleArguments(const IconItems& items);
// The items an icon's arguments run: every character after "schedule" and the one after it.
IconItems ItemsOfArguments(const std::string& arguments);

// Where the user's Desktop is (with a trailing backslash): the shell's folder of the current
// user, or the Windows directory's "Desktop" when the registry does not say.
std::string DesktopDirectory(core::Program& program);

// After an automation frequency was written: no log-on item left removes the start-up shortcut,
// otherwise it is made to start this copy of the program with "bootup" (described as
// `description`). The shortcut of the program's oldest versions goes in both cases.
void AlignStartupShortcut(core::Program& program, const std::string& description);

// A new frequency for automation row `row` (0..3): written to brxset.ini at once with the date the
// rhythm counts from, the start-up shortcut brought in line, and the scheduler jobs of an earlier
// installation removed while no row uses the scheduler. The settings model follows.
void ChangeFrequency(core::Program& program, int row, int frequency,
                     const std::string& shortcutDescription);

class DesktopIcons {
  public:
    explicit DesktopIcons(core::Program& program);

    // Finds the Desktop again (the dialog does so whenever it opens) and lists the icons.
    void Open();
    // Lists the program's icons on the Desktop, whatever their titles.
    void LoadDesktopIcons();
    // Shows the title and items of listed icon `index`.
    void Select(int index);
    // Makes or replaces the icon `title` with the ticked items, then lists the icons again.
    // False when a box or the title is missing (the user is told).
    bool CreateIcon();

    std::string desktop;             // ends with a backslash
    std::vector<std::string> icons;  // titles of the program's icons
    std::string title;
    IconItems items{};

  private:
    std::string LinkPath(const std::string& iconTitle) const;

    core::Program& m_program;
};

}  // namespace brx::forms
