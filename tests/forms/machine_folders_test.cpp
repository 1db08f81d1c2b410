/*
 * Tests how the folder browser reads a simulated machine: which drives exist and whether they are
 * ready, which subfolders a folder has, the chain of folders to open on the way to a path, and
 * which folder is shown when the requested one cannot be read. Each test gets a fresh TestMachine
 * with a network drive N holding a Reports folder and an empty diskette drive, so A: is never
 * ready.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/MachineFolders.h"
#include "platform/Error.h"
#include "support/TestMachine.h"

namespace brx::forms {
namespace {

// A machine with its diskette drive empty, a CD, and a network drive holding one share.
class MachineFoldersTest : public ::testing::Test {
  protected:
    // The host directory N/Reports is what gives drive N its one subfolder; the later tests expect
    // N to be listed as "PUBLIC (N:)" of type Remote.
    void SetUp() override {
        std::filesystem::create_directories(machine.dir() + "/N/Reports");
        machine.setMachineValue("Drives", "N", "remote,N,PUBLIC");
        // With no diskette, A: reports not ready, so it has no subfolders and FolderToShow moves
        // away from it.
        machine.ejectDiskette();
    }

    platform::Files& files() { return machine.platform().files(); }

    test::TestMachine machine;
};

// Each display name is a label or kind followed by the letter in parentheses. The expected order
// is A, C, D, N, and the indexes below rely on it.
TEST_F(MachineFoldersTest, ListsEveryDriveByLabelOrKind) {
    std::vector<std::string> names;
    for (const MachineDrive& drive : MachineDrives(files())) names.push_back(drive.displayName);
    const std::vector<std::string> expected = {"3\u00bd Floppy (A:)", "SYSTEM (C:)",
                                               "W2PFPP_EN (D:)", "PUBLIC (N:)"};
    EXPECT_EQ(names, expected);

    const auto drives = MachineDrives(files());
    EXPECT_FALSE(drives[0].ready);
    EXPECT_EQ(drives[3].type, platform::DriveType::Remote);
    EXPECT_EQ(drives[3].root, "N:\\");
}

// The notes.txt file is left out, while RECYCLER is listed even though it is hidden and system.
// Names keep their stored case, but paths are upper-cased and end in a backslash.
TEST_F(MachineFoldersTest, SubfoldersAreSortedUpperCasePathsWithHiddenOnesAndNoFiles) {
    machine.writeFile("C:\\Data\\notes.txt", "n");
    machine.writeFile("C:\\Data\\zeta\\a.txt", "a");
    machine.writeFile("C:\\Data\\Alpha\\b.txt", "b");
    machine.writeFile("C:\\Data\\RECYCLER\\S-1-5\\INFO2", "i");
    ASSERT_EQ(files().setAttributes("C:\\Data\\RECYCLER", platform::kAttrDirectory |
                                                              platform::kAttrHidden |
                                                              platform::kAttrSystem),
              platform::kErrorSuccess);

    std::vector<std::pair<std::string, std::string>> listed;
    for (const SubFolder& folder : SubFolders(files(), "c:\\data"))
        listed.emplace_back(folder.name, folder.path);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Alpha", "C:\\DATA\\ALPHA\\"},
        {"RECYCLER", "C:\\DATA\\RECYCLER\\"},
        {"zeta", "C:\\DATA\\ZETA\\"}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(SubFolders(files(), "N:\\").at(0).path, "N:\\REPORTS\\");
    EXPECT_TRUE(SubFolders(files(), "A:\\").empty());
}

// Each step is an upper-cased prefix ending in a backslash. A doubled or trailing backslash adds
// no empty step, and a root yields just itself.
TEST(FolderSteps, OpenTheTreeComponentByComponent) {
    const std::vector<std::string> expected = {"C:\\", "C:\\WINNT\\", "C:\\WINNT\\SYSTEM32\\"};
    EXPECT_EQ(FolderSteps("c:\\WINNT\\System32"), expected);
    EXPECT_EQ(FolderSteps("c:\\WINNT\\\\System32\\"), expected);
    EXPECT_EQ(FolderSteps("A:\\"), std::vector<std::string>{"A:\\"});
}

TEST_F(MachineFoldersTest, FolderToShowFallsBackToARootThatCanBeRead) {
    machine.writeFile("C:\\Data\\x.txt", "x");
    struct Case {
        const char* name;
        const char* requested;
        const char* current;
        std::optional<std::string> shown;
    } cases[] = {
        {"existing folder", "c:\\data", "?", "C:\\DATA\\"},
        {"short name", "c:\\progra~1", "?", "C:\\PROGRAM FILES\\"},
        {"missing folder on its drive", "n:\\gone\\deeper", "C:\\DATA\\", "N:\\"},
        {"drive without media: the current drive", "A:\\", "N:\\REPORTS\\", "N:\\"},
        {"no such drive, nothing shown: the first readable drive", "Q:\\x", "?", "C:\\"},
        {"nothing selected stays", "?", "C:\\DATA\\", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderToShow(files(), c.requested, c.current), c.shown);
    }
    // An empty request raises an Error carrying kMsgInvalidDirectoryName instead of falling back
    // like the other cases.
    try {
        FolderToShow(files(), "", "C:\\");
        ADD_FAILURE() << "an empty name was taken";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), kMsgInvalidDirectoryName);
    }
}

}  // namespace
}  // namespace brx::forms
