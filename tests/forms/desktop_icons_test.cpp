/*
 * Tests desktop icons. IconItems are six boxes mapped to words after "schedule" in a shortcut's
 * arguments, and the DesktopIcons form writes, lists and edits shortcuts to the program on the
 * user's Desktop. The fixture starts a program on the simulated machine and opens the form, which
 * gives it its desktop folder and its icon list. A last test checks that AlignStartupShortcut
 * removes, creates or retargets the log-on shortcut according to the automation settings.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "core/Shortcuts.h"
#include "forms/DesktopIcons.h"
#include "platform/Error.h"
#include "support/Commands.h"
#include "support/ProgramOnMachine.h"

namespace brx::forms {
namespace {

// What an independent reader of shell links makes of the file.
std::string Lnkinfo(const std::string& hostFile) {
    // Reads the host copy of the link with an outside shell-link tool, so the file format is
    // checked apart from the program's own readShortcut. Its error output is kept, so a failure
    // shows why.
    const test::CommandRun run = test::runCommand("lnkinfo " + test::shellQuoted(hostFile));
    return run.out + run.err;
}

TEST(IconArguments, WordsFollowTheBoxesInTheirOrderAndReadBack) {
    struct Case {
        IconItems items;
        const char* arguments;
    };
    // The boxes map in order to s, 1, 2, 3, 4 and r. Boxes two and six give "schedule 1 r", and no
    // box gives the bare word.
    const std::vector<Case> cases = {
        {{false, true, false, false, false, true}, "schedule 1 r"},
        {{true, false, true, false, false, false}, "schedule s 2"},
        {{true, true, true, true, true, true}, "schedule s 1 2 3 4 r"},
        {{}, "schedule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(ScheduleArguments(c.items), c.arguments);
        // Each argument string must parse back to the very boxes that produced it.
        EXPECT_EQ(ItemsOfArguments(c.arguments), c.items);
    }
    // Written by hand: any order, upper case letters, other characters ignored.
    EXPECT_EQ(ItemsOfArguments("schedule 2 S x9 R"),
              (IconItems{true, false, true, false, false, true}));
    // The character right after the word is skipped as its separator, whatever it is.
    EXPECT_EQ(ItemsOfArguments("schedule3 4"),
              (IconItems{false, false, false, false, true, false}));
    // A different leading word yields no boxes at all.
    EXPECT_EQ(ItemsOfArguments("bootup 1"), IconItems{});
}

class DesktopIconsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program = &p.Start();
        icons = std::make_unique<DesktopIcons>(*program);
        // Opened before each test so desktop and icons are filled as the form shows them.
        icons->Open();
    }
    // desktop ends with a backslash, so the link file is the title plus ".lnk" in that folder.
    std::string Link(const std::string& title) { return icons->desktop + title + ".lnk"; }
    std::string ProgramPath() { return program->paths.programPath; }

    test::ProgramOnMachine p;
    core::Program* program = nullptr;
    std::unique_ptr<DesktopIcons> icons;
};

TEST_F(DesktopIconsTest, TheDesktopIsTheUsersShellFolder) {
    EXPECT_EQ(icons->desktop, p.machine.layout().profileDirectory + "\\Desktop\\");
}

TEST_F(DesktopIconsTest, CreateWritesAnIconThatStartsTheProgramWithItsItems) {
    icons->title = "Nightly";
    icons->items = {false, true, false, false, false, true};
    ASSERT_TRUE(icons->CreateIcon());
    EXPECT_EQ(icons->icons, std::vector<std::string>{"Nightly"});
    const auto link = program->platform.shell().readShortcut(Link("Nightly"));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->arguments, "schedule 1 r");
    EXPECT_EQ(link->description, "Nightly");
    // The shortcut starts in the program's own directory.
    EXPECT_EQ(link->workingDirectory, program->paths.programDirectory);

    // The outside reader must agree on the target path, the arguments and the description.
    const std::string report = Lnkinfo(p.machine.host(Link("Nightly")));
    EXPECT_NE(report.find("Local path\t\t\t: " + ProgramPath() + "\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Command line arguments\t\t: schedule 1 r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Description\t\t\t: Nightly\n"), std::string::npos) << report;

    // Selecting it and changing its boxes edits the same icon.
    icons->title.clear();
    icons->items = {};
    // Select fills the title and the boxes from the stored arguments, so the next CreateIcon
    // rewrites the same file.
    icons->Select(0);
    EXPECT_EQ(icons->title, "Nightly");
    EXPECT_EQ(icons->items, (IconItems{false, true, false, false, false, true}));
    icons->items[kIconDorAdur] = false;
    icons->items[kIconBackup3] = true;
    ASSERT_TRUE(icons->CreateIcon());
    // With kIconDorAdur off and kIconBackup3 on, the arguments become "schedule 1 3", and the list
    // still holds one icon.
    EXPECT_EQ(core::CheckParameters(program->platform, Link("Nightly")), "schedule 1 3");
    EXPECT_EQ(icons->icons.size(), 1u);
    EXPECT_TRUE(p.ui().Messages().empty());
}

TEST_F(DesktopIconsTest, CreateNeedsABoxAndATitle) {
    const std::string title = program->edition.title;
    icons->title = "Nightly";
    // A title with no box is refused with kCheckOneBox. A box with no title is then refused with
    // kTypeATitle, and neither attempt writes a link.
    EXPECT_FALSE(icons->CreateIcon());
    icons->title.clear();
    icons->items[kIconBackup2] = true;
    EXPECT_FALSE(icons->CreateIcon());
    EXPECT_EQ(p.ui().Messages(),
              (std::vector<std::string>{title + ": " + kCheckOneBox, title + ": " + kTypeATitle}));
    EXPECT_TRUE(program->platform.files().find(icons->desktop + "*.lnk").empty());
    // A title that is no file name of the Desktop: the icon never lands in another folder.
    icons->title = "..\\Startup";
    // A title with a backslash reaches the write and fails there with the Error "Write error.",
    // and nothing lands in the parent folder.
    try {
        icons->CreateIcon();
        ADD_FAILURE() << "a title with a backslash was written";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Write error.");
    }
    EXPECT_FALSE(p.machine.exists(p.machine.layout().profileDirectory + "\\Startup.lnk"));
}

TEST_F(DesktopIconsTest, OnlyTheProgramsOwnIconsAreListedWhateverTheirTitles) {
    const std::string quoted = "\"" + ProgramPath() + "\"";
    // The Desktop gets a program shortcut with a quoted target spelling, a renamed copy of it, a
    // shortcut to another program, a .lnk that is no shortcut, and a plain text file.
    core::MakeShortcut(program->platform, ProgramPath(), quoted, "schedule 2 s", Link("Weekly"),
                       "Weekly");
    // The user copied the icon and gave the copy a title of their own.
    ASSERT_EQ(program->platform.files().copyFile(Link("Weekly"), Link("My backup"), false),
              platform::kErrorSuccess);
    core::MakeShortcut(program->platform, "C:\\WINNT\\notepad.exe", "C:\\WINNT\\notepad.exe", "",
                       Link("Notepad"), "Notepad");
    p.machine.writeFile(Link("Broken"), "not a shortcut");
    p.machine.writeFile(icons->desktop + "readme.txt", "x");

    // Only links that start the program are listed, by their titles. The foreign link, the broken
    // one and the text file are skipped without an error.
    icons->LoadDesktopIcons();
    std::vector<std::string> listed = icons->icons;
    // Sorted so the check does not depend on the order of the listing.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"My backup", "Weekly"}));

    const auto weekly = std::find(icons->icons.begin(), icons->icons.end(), "Weekly");
    icons->items = {true, true, true, true, true, true};
    // Select sets every box from "schedule 2 s" and clears the boxes ticked before.
    icons->Select(static_cast<int>(weekly - icons->icons.begin()));
    EXPECT_EQ(icons->title, "Weekly");
    EXPECT_EQ(icons->items, (IconItems{true, false, true, false, false, false}));
}

TEST_F(DesktopIconsTest, TheStartupShortcutFollowsTheAutomation) {
    const std::string startup = program->settings.startUp + program->edition.startupShortcut;
    const std::string oldest = program->settings.startUp + core::kOldStartupShortcut;
    p.machine.writeFile(oldest, "old");

    program->settings.automation = {5, 4, 5, 5, 5};  // nothing at log-on
    // A startup shortcut already exists, so with nothing at log-on alignment must delete it,
    // together with the oldest-named shortcut.
    core::MakeShortcut(program->platform, ProgramPath(), ProgramPath(), "bootup", startup, "x");
    AlignStartupShortcut(*program, program->edition.preferencesShortcutDescription);
    EXPECT_FALSE(p.machine.exists(startup));
    EXPECT_FALSE(p.machine.exists(oldest));

    program->settings.automation[2] = 0;  // configuration 2 daily
    // Once one configuration is scheduled, the shortcut is written again with "bootup" and the
    // description passed in.
    AlignStartupShortcut(*program, program->edition.preferencesShortcutDescription);
    auto link = program->platform.shell().readShortcut(startup);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->arguments, "bootup");
    EXPECT_EQ(link->description, program->edition.preferencesShortcutDescription);
    // The paths are compared in upper case, so a target that differs only in letter case still
    // passes.
    EXPECT_EQ(platform::upperCase(link->target), platform::upperCase(ProgramPath()));

    // A shortcut left by a copy of the program elsewhere is pointed at this one.
    core::MakeShortcut(program->platform, "C:\\OLD\\Brellix2K.exe", "C:\\OLD\\Brellix2K.exe",
                       "bootup", startup, "old");
    // A startup shortcut that points at another copy of the program is rewritten to point at this
    // one.
    AlignStartupShortcut(*program, "again");
    EXPECT_EQ(platform::upperCase(core::CheckTarget(program->platform, startup)),
              platform::upperCase(ProgramPath()));
}

}  // namespace
}  // namespace brx::forms
