/*
 * Tests FilesToBackup, the package editor. File-type buttons and file groups add or remove include
 * and exclude entries for the folder shown, the file list ticks what those entries select, and Ok
 * checks the package and saves it through files::Packages. The fixture writes five files under
 * C:\DATA before starting the program, and Open builds the form for a package slot showing
 * C:\DATA. Free functions for refused name characters, number formats and group masks are tested
 * on their own. A timing test runs the size estimate over 20,000 files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "forms/FilesToBackup.h"
#include "support/ProgramOnMachine.h"

namespace brx::forms {
namespace {

using Strings = std::vector<std::string>;

// Finds the button for a mask. An unknown mask records a failure and falls back to button 0 so the
// test keeps running.
std::size_t Button(const std::string& mask) {
    for (std::size_t b = 0; b < kFileTypeButtons.size(); ++b)
        if (kFileTypeButtons[b].mask == mask) return b;
    ADD_FAILURE() << "no button for " << mask;
    return 0;
}

class FilesToBackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"C:\\DATA\\a.exe", "C:\\DATA\\b.txt", "C:\\DATA\\c.tmp",
                                 "C:\\DATA\\SUB\\d.exe", "C:\\DATA\\SUB\\e.txt"})
            pm.machine.writeFile(name, name);
        pm.Start();
    }
    // The editor for package `index` (a new one by default), showing C:\DATA.
    FilesToBackup& Open(int index = 0, const std::string& name = "Backup1") {
        form = std::make_unique<FilesToBackup>(pm.program(), index, name, "C:\\DATA\\");
        // The folder is also changed explicitly so the list and the buttons reflect C:\DATA.
        form->ChangeFolder("C:\\DATA\\");
        return *form;
    }
    std::string Title() { return pm.program().edition.title + ": "; }

    test::ProgramOnMachine pm;
    std::unique_ptr<FilesToBackup> form;
};

TEST_F(FilesToBackupTest, FileTypeButtonsAddAndRemoveEntriesForTheShownFolder) {
    struct Case {
        const char* name;
        Strings includes;
        Strings excludes;
        bool subdirectories;
        const char* mask;
        bool down;
        Strings expectedIncludes;
        Strings expectedExcludes;
        bool accepted = true;
    };
    // A down press adds ">C:\DATA\mask" unless a parent's ">" include already covers it, or lifts
    // this folder's own exclusion instead. An up press removes the include and adds an exclusion.
    // A parent's exclusion refuses the press with a message. Without subfolders a "|" entry is
    // added even under a covering parent.
    const Case cases[] = {
        {"down adds a recursive include", {}, {}, true, "*.exe", true, {">C:\\DATA\\*.exe"}, {}},
        {"up removes it and excludes the type",
         {">C:\\DATA\\*.exe"},
         {},
         true,
         "*.exe",
         false,
         {},
         {">C:\\DATA\\*.exe"}},
        {"a parent's include already takes the type",
         {">C:\\*.exe"},
         {},
         true,
         "*.exe",
         true,
         {">C:\\*.exe"},
         {}},
        {"up below a parent's include excludes here",
         {">C:\\*.exe"},
         {},
         true,
         "*.exe",
         false,
         {">C:\\*.exe"},
         {">C:\\DATA\\*.exe"}},
        {"a parent's exclusion refuses",
         {">C:\\*"},
         {">C:\\*.tmp"},
         true,
         "*.tmp",
         true,
         {">C:\\*"},
         {">C:\\*.tmp"},
         false},
        {"down lifts this folder's own exclusion",
         {},
         {">C:\\DATA\\*.tmp"},
         true,
         "*.tmp",
         true,
         {">C:\\DATA\\*.tmp"},
         {}},
        {"without subfolders an own-folder entry is always added",
         {">C:\\*.exe"},
         {},
         false,
         "*.exe",
         true,
         {">C:\\*.exe", "|C:\\DATA\\*.exe"},
         {}},
        {"All takes every file", {}, {}, true, "*", true, {">C:\\DATA\\*"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pm.ui().ClearEvents();
        FilesToBackup& f = Open();
        // The entries are set directly on the package, so each row starts from its own state.
        f.Package().includes = c.includes;
        f.Package().excludes = c.excludes;
        f.includeSubdirectories = c.subdirectories;
        const std::size_t button = Button(c.mask);
        EXPECT_EQ(f.PressFileType(button, c.down), c.accepted);
        EXPECT_EQ(f.Package().includes, c.expectedIncludes);
        EXPECT_EQ(f.Package().excludes, c.expectedExcludes);
        // The button stays down only after an accepted down press.
        EXPECT_EQ(f.FileTypesDown()[button], c.down && c.accepted);
        EXPECT_EQ(pm.ui().Messages(),
                  c.accepted ? Strings{} : Strings{Title() + kFileTypeParentExcludedText});
    }
}

TEST_F(FilesToBackupTest, ButtonsFollowTheEntriesAndTheListFollowsTheButtons) {
    FilesToBackup& f = Open();
    // Two down presses tick a.exe and b.txt, while c.tmp and the SUB folder stay unticked.
    f.PressFileType(Button("*.exe"), true);
    f.PressFileType(Button("*.txt"), true);
    auto ticked = [&] {
        Strings names;
        for (const auto& item : f.List().Items())
            if (item.ticked) names.push_back(item.caption);
        return names;
    };
    EXPECT_EQ(ticked(), (Strings{"a.exe", "b.txt"}));

    f.Package().includes = {"|C:\\DATA\\*.txt", ">C:\\*.exe"};
    f.Package().excludes = {">C:\\DATA\\SUB\\*.exe"};
    // With the entries replaced by hand, SetFileTypeButtons derives the buttons from them: the
    // own-folder *.txt and the parent's recursive *.exe both count as down.
    f.SetFileTypeButtons();
    EXPECT_TRUE(f.FileTypesDown()[Button("*.txt")]);
    EXPECT_TRUE(f.FileTypesDown()[Button("*.exe")]);
    EXPECT_FALSE(f.FileTypesDown()[kAllButton]);
    EXPECT_FALSE(f.includeSubdirectories);  // this folder holds an own-folder entry

    // In SUB the own-folder txt entry no longer applies, and SUB's own exclusion cuts the parent's
    // *.exe. Both buttons go up, nothing is ticked, and the subfolder box is ticked again.
    f.ChangeFolder("C:\\DATA\\SUB");
    EXPECT_FALSE(f.FileTypesDown()[Button("*.txt")]);
    EXPECT_FALSE(f.FileTypesDown()[Button("*.exe")]);
    EXPECT_TRUE(f.includeSubdirectories);
    EXPECT_EQ(ticked(), Strings{});
}

TEST_F(FilesToBackupTest, FileGroupsAddTheirMaskForTheShownFolder) {
    FilesToBackup& f = Open();
    // Include stays disabled while the group box shows its prompt.
    EXPECT_FALSE(f.IncludeEnabled());
    f.IncludeGroup();  // "Choose or Type in Entry" adds nothing
    f.groupText = "Program Files (*.exe)";
    EXPECT_TRUE(f.IncludeEnabled());
    // The mask is taken from the parentheses, and afterwards the box returns to the prompt.
    f.IncludeGroup();
    EXPECT_EQ(f.groupText, kChooseOrTypeText);
    f.groupText = "*.log";
    f.groupSubdirectories = false;
    // With the group's subfolder box off, the exclusion gets the "|" own-folder form.
    f.ExcludeGroup();
    EXPECT_EQ(f.Package().includes, (Strings{">C:\\DATA\\*.exe"}));
    EXPECT_EQ(f.Package().excludes, (Strings{"|C:\\DATA\\*.log"}));
    // Folders are listed before files, so item 1 is a.exe.
    EXPECT_TRUE(f.List().Items().at(1).ticked);  // a.exe, after the folder "sub"

    f.DeleteInclude(0);
    // An index past the end of the exclude list deletes nothing.
    f.DeleteExclude(5);  // nothing selected there
    EXPECT_TRUE(f.Package().includes.empty());
    EXPECT_EQ(f.Package().excludes.size(), 1u);
    // Removing the only include unticks a.exe again.
    EXPECT_FALSE(f.List().Items().at(1).ticked);
}

TEST(FilesToBackupRules, NameBoxRefusesCharactersThatNoFileNameTakes) {
    // Each refused character gets one message that names it.
    for (char32_t c : {U'"', U'/', U':', U'<', U'>', U'?', U'\\', U'|'})
        EXPECT_EQ(RefusedNameCharacter(c),
                  std::string(1, static_cast<char>(c)) + " is not a valid character.");
    // The asterisk passes here and is refused by OK; control keys and letters beyond ASCII pass.
    for (char32_t c : {U'*', U'a', U' ', U'~', U'\b', U'\u00e9'})
        EXPECT_EQ(RefusedNameCharacter(c), std::nullopt);
}

TEST(FilesToBackupRules, CountsAndSizesAreShownAsPeopleReadThem) {
    struct Case {
        std::uint64_t value;
        const char* count;
        const char* size;
    };
    // Sizes are divided by 1024 and rounded to two places, with trailing zeros dropped. So 1,000
    // bytes give 0.98 KB and 1,536 give 1.5 KB. 1,048,575 bytes are 1023.999 KB, which rounds to
    // 1024 KB because they are still below 1 MB.
    for (const Case& c :
         {Case{0, "0", "0 bytes"}, Case{999, "999", "999 bytes"}, Case{1000, "1,000", "0.98 KB"},
          Case{1536, "1,536", "1.5 KB"}, Case{40000, "40,000", "39.06 KB"},
          Case{1048575, "1,048,575", "1024 KB"}, Case{1048576, "1,048,576", "1 MB"},
          Case{1073741824, "1,073,741,824", "1 GB"}, Case{5368709120, "5,368,709,120", "5 GB"}}) {
        EXPECT_EQ(FormatFileCount(c.value), c.count);
        EXPECT_EQ(FormatBackupSize(c.value), c.size);
    }
    // The mask is taken from inside the parentheses, or the whole text when there are none.
    EXPECT_EQ(GroupMask("Web Pages (*.html)"), "*.html");
    EXPECT_EQ(GroupMask("*.log"), "*.log");
}

TEST_F(FilesToBackupTest, OkChecksTheNameAndTheSelectionThenSavesWithTheHandTicks) {
    // The three Ok calls fail in turn on the colon, on the empty name and on the empty selection,
    // each with its own message.
    FilesToBackup& f = Open(0, "My:Pack");
    EXPECT_FALSE(f.Ok());
    f.name = "";
    EXPECT_FALSE(f.Ok());
    f.name = "Docs";
    EXPECT_FALSE(f.Ok());
    EXPECT_EQ(pm.ui().Messages(),
              (Strings{Title() + files::kInvalidFileNameText, Title() + files::kNoFileNameText,
                       Title() + files::kNothingSelectedText}));
    // Clicking item 2, b.txt, ticks it by hand, and it is saved as a "+" file entry.
    f.List().Click(2);  // b.txt, ticked by hand
    // The hand tick survives the change of folder, and the package is saved with the folder shown
    // at Ok.
    f.ChangeFolder("C:\\DATA\\SUB\\");
    f.PressFileType(Button("*.exe"), true);
    ASSERT_TRUE(f.Ok());

    files::Packages packages(pm.program().platform.profile(), pm.program().paths.settingsFile);
    const auto saved = packages.LoadPackage(0, "C:\\");
    EXPECT_EQ(saved.name, "Docs");
    EXPECT_EQ(saved.folder, "C:\\DATA\\SUB\\");
    EXPECT_EQ(saved.includes, (Strings{">C:\\DATA\\SUB\\*.exe"}));
    EXPECT_EQ(saved.fileEntries, (Strings{"+C:\\DATA\\b.txt"}));

    // Editing opens where the package was saved; Cancel (no Ok) leaves it as stored.
    FilesToBackup edit(pm.program(), 0, "Docs", "C:\\");
    EXPECT_EQ(edit.StartFolder(), "C:\\DATA\\SUB\\");
    edit.Package().includes.clear();
    // Changes made in the editor stay in memory until Ok, so the stored includes are unchanged.
    EXPECT_EQ(packages.LoadPackage(0, "C:\\").includes, saved.includes);
}

TEST_F(FilesToBackupTest, EstimateOfTwentyThousandFilesTakesUnderFiveSeconds) {
    const std::filesystem::path folder = pm.machine.host("C:\\MANY");
    // 20 folders of 1,000 two-byte files make 40,000 bytes, shown as 39.06 KB.
    for (int d = 0; d < 20; ++d) {
        const auto sub = folder / ("dir" + std::to_string(d));
        std::filesystem::create_directories(sub);
        for (int i = 0; i < 1000; ++i)
            std::ofstream(sub / ("f" + std::to_string(i) + ".txt")) << "12";
    }
    FilesToBackup& f = Open();
    f.ChangeFolder("C:\\MANY\\");
    f.PressFileType(kAllButton, true);
    std::vector<FilesToBackup::SizeTexts> pages;
    const auto start = std::chrono::steady_clock::now();
    // The callback gets two pages in all: the first, before counting, shows the wait text with
    // count 0.
    const auto texts = f.FindSize([&](const auto& t) { pages.push_back(t); });
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].status, kSizeWaitText);
    EXPECT_EQ(pages[0].count, "0");
    EXPECT_EQ(texts.status, kSizeDoneText);
    EXPECT_EQ(texts.count, "20,000");
    EXPECT_EQ(texts.size, "39.06 KB");
    EXPECT_TRUE(pm.ui().Messages().empty());  // no warning below 32,768 files
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 5000);
}

}  // namespace
}  // namespace brx::forms
