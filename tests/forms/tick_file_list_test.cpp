/*
 * Tests how the include and exclude masks of a package definition decide whether the backup takes
 * a path, and how the tick list shows one folder with ticks taken from those masks and from
 * hand-set file entries. MaskStateOf is checked against a table of single paths. The fixture
 * builds a TTickFileList over a test machine's files and message UI. The tests rely on the list
 * seeing later changes to the fixture's `lists`: they edit masks and then call ApplyStates, and
 * they read `fileEntries` back after SetDirectory or Commit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "forms/TickFileList.h"
#include "support/ProgramOnMachine.h"

namespace brx::forms {
namespace {

using Strings = std::vector<std::string>;

// An entry marked '>' reaches every subfolder and one marked '|' only its own folder. An entry
// with no mark behaves as '>'. Matching ignores case, and the name mask applies to file names
// only. An exclusion outranks an include. An exclusion alone gives NotIncluded, not Excluded.
TEST(MaskState, FollowsTheEntriesAsTheBackupChoosesFiles) {
    // One row of the table: the two mask lists, a path, and the state the backup must give that
    // path.
    struct Case {
        const char* name;
        Strings includes;
        Strings excludes;
        const char* path;
        MaskState expected;
    };
    const Case cases[] = {
        {"recursive include reaches a subfolder",
         {">C:\\DATA\\*.TXT"},
         {},
         "C:\\DATA\\SUB\\d.txt",
         MaskState::Included},
        {"own-folder include stops at its folder",
         {"|C:\\DATA\\*.TXT"},
         {},
         "C:\\DATA\\SUB\\d.txt",
         MaskState::NotIncluded},
        {"own-folder include takes its folder",
         {"|C:\\DATA\\*.TXT"},
         {},
         "C:\\DATA\\a.txt",
         MaskState::Included},
        {"an unmarked entry counts as recursive",
         {"C:\\DATA\\*.txt"},
         {},
         "C:\\DATA\\SUB\\d.TXT",
         MaskState::Included},
        {"case is ignored", {">c:\\data\\*.txt"}, {}, "C:\\DATA\\A.TXT", MaskState::Included},
        {"another type is not included",
         {">C:\\DATA\\*.TXT"},
         {},
         "C:\\DATA\\c.tmp",
         MaskState::NotIncluded},
        {"the name mask matches names only",
         {">C:\\DATA\\a*.txt"},
         {},
         "C:\\DATA\\ABC\\x.txt",
         MaskState::NotIncluded},
        {"*.* takes names without a dot",
         {">C:\\DATA\\*.*"},
         {},
         "C:\\DATA\\readme",
         MaskState::Included},
        {"an exclusion wins",
         {">C:\\*"},
         {">C:\\DATA\\*.tmp"},
         "C:\\DATA\\SUB\\c.tmp",
         MaskState::Excluded},
        {"an exclusion without include is not included",
         {},
         {">C:\\DATA\\*"},
         "C:\\DATA\\a.txt",
         MaskState::NotIncluded},
        {"own-folder exclusion of a whole folder",
         {">C:\\*"},
         {"|C:\\DATA\\*"},
         "C:\\DATA\\a.txt",
         MaskState::Excluded},
        {"... does not reach its subfolders",
         {">C:\\*"},
         {"|C:\\DATA\\*"},
         "C:\\DATA\\SUB\\d.txt",
         MaskState::Included},
        {"a folder outside the include",
         {">C:\\DATA\\*"},
         {},
         "C:\\DATABASE\\x.txt",
         MaskState::NotIncluded},
    };
    // Each row gets a fresh PackageDefinition, so no row's masks can leak into the next.
    // SCOPED_TRACE puts the row's name on any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files::PackageDefinition lists;
        lists.includes = c.includes;
        lists.excludes = c.excludes;
        EXPECT_EQ(MaskStateOf(lists, c.path), c.expected);
    }
}

// A folder C:\DATA with files, a subfolder in capitals (SUB) and a mixed-case subfolder (Zeta).
// The list is built only when a test first needs it.
class TickFileListTest : public ::testing::Test {
  protected:
    // The files are written before Start, so the program starts on a machine that already holds
    // them. The mixed capital and small-letter names show how the list spells captions.
    void SetUp() override {
        for (const char* name :
             {"C:\\DATA\\A.txt", "C:\\DATA\\b.txt", "C:\\DATA\\c.tmp", "C:\\DATA\\README",
              "C:\\DATA\\SUB\\d.txt", "C:\\DATA\\Zeta\\x.txt"})
            pm.machine.writeFile(name, name);
        pm.Start();
    }
    // The list is built on first use, so a test can fill `lists` before the list exists. "Brellix"
    // is the prefix the list puts on its messages, as the message checks below show.
    TTickFileList& List() {
        if (!list)
            list = std::make_unique<TTickFileList>(pm.machine.platform().files(), pm.ui(),
                                                   "Brellix", lists);
        return *list;
    }
    // Looks up an item by its shown caption with a linear search. On a miss it records a failure
    // and returns 0, so the test goes on against the first item instead of stopping.
    std::size_t Index(const std::string& caption) {
        const auto& items = List().Items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].caption == caption) return i;
        ADD_FAILURE() << caption << " is not listed";
        return 0;
    }
    bool Ticked(const std::string& caption) { return List().Items().at(Index(caption)).ticked; }
    // Turns the listing into one comparable vector. Folders are shown in brackets, and files are
    // shown with " x" when ticked and " -" when not.
    Strings Shown() {
        Strings shown;
        for (const auto& item : List().Items())
            shown.push_back(item.folder ? "[" + item.caption + "]"
                                        : item.caption + (item.ticked ? " x" : " -"));
        return shown;
    }

    test::ProgramOnMachine pm;
    files::PackageDefinition lists;
    std::unique_ptr<TTickFileList> list;
};

// SetDirectory drops the trailing backslash. Folders come before files. Names written all in
// capitals (SUB, README) are shown in small letters, while Zeta keeps its spelling. FullPath is
// built from the shown caption.
TEST_F(TickFileListTest, ListsFoldersFirstWithCapitalNamesInSmallLettersAndTicksFromTheMasks) {
    lists.includes = {">C:\\DATA\\*.TXT"};
    List().SetDirectory("C:\\DATA\\");
    EXPECT_EQ(List().Directory(), "C:\\DATA");
    EXPECT_EQ(Shown(), (Strings{"[sub]", "[Zeta]", "A.txt x", "b.txt x", "c.tmp -", "readme -"}));
    EXPECT_EQ(List().FullPath(Index("readme")), "C:\\DATA\\readme");

    // A recursive include ticks d.txt in SUB. After the entry becomes own-folder, ApplyStates
    // unticks it at once without the folder being read again.
    List().SetDirectory("C:\\DATA\\SUB");
    EXPECT_EQ(Shown(), (Strings{"d.txt x"}));
    lists.includes = {"|C:\\DATA\\*.TXT"};
    List().ApplyStates();
    EXPECT_EQ(Shown(), (Strings{"d.txt -"}));
}

// Each click flips a tick against what the masks say. The entries appear in `fileEntries` once the
// folder is left: '+' marks a hand tick and '-' a hand untick, each with the full path.
TEST_F(TickFileListTest, HandTicksBecomeFileEntriesAndComeBack) {
    lists.includes = {">C:\\DATA\\*.txt"};
    List().SetDirectory("C:\\DATA");
    List().Click(Index("A.txt"));  // unticks an included file
    List().Click(Index("c.tmp"));  // ticks a file no include covers
    List().SetDirectory("C:\\DATA\\SUB");
    EXPECT_EQ(lists.fileEntries, (Strings{"+C:\\DATA\\c.tmp", "-C:\\DATA\\A.txt"}));

    // Coming back reads the entries again. A.txt stays unticked, c.tmp stays ticked, and b.txt
    // follows its include.
    List().SetDirectory("C:\\DATA");
    EXPECT_FALSE(Ticked("A.txt"));
    EXPECT_TRUE(Ticked("c.tmp"));
    EXPECT_TRUE(Ticked("b.txt"));

    // Once an include covers the hand-ticked file, its entry is needless and goes.
    lists.includes.push_back(">C:\\DATA\\*.tmp");
    // ApplyStates checks each entry against the masks and drops any entry that now agrees with
    // them.
    List().ApplyStates();
    EXPECT_TRUE(Ticked("c.tmp"));
    EXPECT_EQ(lists.fileEntries, (Strings{"-C:\\DATA\\A.txt"}));

    // Ticking A.txt again makes its entry needless too.
    List().Click(Index("A.txt"));
    // Commit records the pending click without leaving the folder. The next ApplyStates then finds
    // that the A.txt entry matches its include and removes it.
    List().Commit();
    List().ApplyStates();
    EXPECT_TRUE(lists.fileEntries.empty());
}

// On listing C:\DATA, the entry for gone.txt is dropped because no such file is listed. The entry
// for SUB\d.txt belongs to another folder and is kept. The '+' entry for the excluded c.tmp stays,
// but c.tmp is shown unticked.
TEST_F(TickFileListTest, EntriesOfVanishedFilesGoAndExcludedFilesCannotBeTicked) {
    lists.includes = {">C:\\DATA\\*"};
    lists.excludes = {">C:\\DATA\\*.tmp", "|C:\\DATA\\SUB\\*"};
    lists.fileEntries = {"+C:\\DATA\\c.tmp", "+C:\\DATA\\gone.txt", "-C:\\DATA\\SUB\\d.txt"};
    List().SetDirectory("C:\\DATA");
    // The hand tick of an excluded file stays, but the file shows what the backup does.
    EXPECT_FALSE(Ticked("c.tmp"));
    EXPECT_EQ(lists.fileEntries, (Strings{"+C:\\DATA\\c.tmp", "-C:\\DATA\\SUB\\d.txt"}));

    // Clicking an excluded file does not tick it. Instead it shows kExcludedFileText once, with
    // the "Brellix: " prefix.
    List().Click(Index("c.tmp"));
    EXPECT_FALSE(Ticked("c.tmp"));
    EXPECT_EQ(pm.ui().Messages(), (Strings{std::string("Brellix: ") + kExcludedFileText}));

    // An exclusion of another folder does not stand in the way.
    List().Click(Index("A.txt"));
    List().Click(Index("A.txt"));
    EXPECT_TRUE(Ticked("A.txt"));
    EXPECT_EQ(pm.ui().Messages().size(), 1u);
}

// Both a missing diskette and a folder that vanished set Unreadable and leave the list empty. Each
// gives its own message naming the folder, and neither touches the entries.
TEST_F(TickFileListTest, AFolderThatCannotBeReadSaysSoAndKeepsItsEntries) {
    lists.fileEntries = {"+A:\\NOTES.TXT", "+C:\\DATA\\OLD\\x.txt"};
    pm.machine.ejectDiskette();
    List().SetDirectory("A:\\");
    EXPECT_TRUE(List().Unreadable());
    EXPECT_TRUE(List().Items().empty());
    List().SetDirectory("C:\\DATA\\OLD");  // vanished since the tree was read
    EXPECT_TRUE(List().Unreadable());
    EXPECT_EQ(pm.ui().Messages(), (Strings{"Brellix: The folder A:\\ cannot be read.",
                                           "Brellix: The folder C:\\DATA\\OLD cannot be read."}));
    EXPECT_EQ(lists.fileEntries, (Strings{"+A:\\NOTES.TXT", "+C:\\DATA\\OLD\\x.txt"}));

    // Reading a readable folder clears the flag again.
    List().SetDirectory("C:\\DATA");
    EXPECT_FALSE(List().Unreadable());
}

// Double-clicking a file does nothing. With no OnDownOneLevel handler, double-clicking a folder
// makes the list enter it, using the shown caption ("sub"). With a handler, the handler gets the
// folder's path ending in a backslash, and the list stays where it was.
TEST_F(TickFileListTest, DoubleClickOpensAFolder) {
    std::string opened;
    List().SetDirectory("C:\\DATA");
    List().DoubleClick(Index("A.txt"));  // no handler: nothing happens
    EXPECT_EQ(List().Directory(), "C:\\DATA");

    List().DoubleClick(Index("sub"));
    EXPECT_EQ(List().Directory(), "C:\\DATA\\sub");

    List().OnDownOneLevel = [&](const std::string& folder) { opened = folder; };
    List().SetDirectory("C:\\DATA");
    List().DoubleClick(Index("Zeta"));
    EXPECT_EQ(opened, "C:\\DATA\\Zeta\\");
    EXPECT_EQ(List().Directory(), "C:\\DATA");
}

// 5000 files, half .txt and half .dat, exercise every rule in one folder. file3.txt is included by
// *.txt but unticked by its '-' entry. file5.txt is ticked by the include. file11.txt matches the
// file1* exclusion. C:\DATA is opened first, so the timed call measures only the switch to C:\BIG.
TEST_F(TickFileListTest, AFolderOfFiveThousandFilesOpensInUnderASecond) {
    const std::filesystem::path folder = pm.machine.host("C:\\BIG");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 5000; ++i)
        std::ofstream(folder / ("file" + std::to_string(i) + (i % 2 ? ".txt" : ".dat"))) << i;
    lists.includes = {">C:\\BIG\\*.txt", ">C:\\*.dat"};
    lists.excludes = {">C:\\BIG\\file1*"};
    lists.fileEntries = {"+C:\\BIG\\file10.dat", "-C:\\BIG\\file3.txt"};
    List().SetDirectory("C:\\DATA");

    const auto start = std::chrono::steady_clock::now();
    List().SetDirectory("C:\\BIG");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(List().Items().size(), 5000u);
    EXPECT_FALSE(Ticked("file3.txt"));
    EXPECT_TRUE(Ticked("file5.txt"));
    EXPECT_FALSE(Ticked("file11.txt"));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
}

}  // namespace
}  // namespace brx::forms
