/*
 * Tests the open-file dialog's helpers without a window. A filter string is split into description
 * and pattern lines, a folder's files are matched against those patterns, and a typed name is
 * turned into a full path relative to the shown folder.
 */
#include <gtest/gtest.h>

#include "forms/OpenFileChoice.h"
#include "support/TestMachine.h"

namespace brx::forms {
namespace {

// The filter alternates description and patterns, separated by "|", and patterns are split on ";"
// with surrounding blanks dropped, so " *.001" becomes "*.001". A description keeps its trailing
// blank. A trailing description with no patterns, such as "Bare", gets "*", and an empty filter
// still yields one line.
TEST(OpenFileChoice, FilterLinesKeepTheirPatternsAndAnEmptyOneTakesEveryFile) {
    const auto lines =
        ParseFileFilter("Brellix Backup Files|*.zip;*.??z; *.001|Look for ntldr |ntldr|Bare");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].description, "Brellix Backup Files");
    EXPECT_EQ(lines[0].patterns, (std::vector<std::string>{"*.zip", "*.??z", "*.001"}));
    EXPECT_EQ(lines[1].description, "Look for ntldr ");
    EXPECT_EQ(lines[1].patterns, std::vector<std::string>{"ntldr"});
    EXPECT_EQ(lines[2].patterns, std::vector<std::string>{"*"});
    EXPECT_EQ(ParseFileFilter("").size(), 1u);
}

TEST(OpenFileChoice, ListsEachMatchingFileOnceWithoutFolders) {
    test::TestMachine machine;
    for (const char* name : {"appdata.zip", "win.inz", "Reg.001", "notes.txt"})
        machine.writeFile(std::string("C:\\Set\\") + name, "x");
    machine.writeFile("C:\\Set\\inner.zip\\a.txt", "folder named like an archive");
    std::vector<std::string> names;
    for (const auto& file : MatchingFiles(machine.platform().files(), "C:\\SET\\",
                                          {"*.zip", "*.??z", "*.001", "*.ZIP"}))
        names.push_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"appdata.zip", "Reg.001", "win.inz"}));
}

// A relative name is appended to the shown folder, a name with a drive is kept as it is, and a
// leading backslash means the root of the shown folder's drive. The typed case is kept.
TEST(OpenFileChoice, TypedNamesAreFullPathsOrInsideTheShownFolder) {
    struct Case {
        const char* typed;
        const char* path;
    } cases[] = {{"files.zip", "C:\\SET\\files.zip"},
                 {"sub\\files.zip", "C:\\SET\\sub\\files.zip"},
                 {"D:\\x.zip", "D:\\x.zip"},
                 {"\\root.zip", "C:\\root.zip"}};
    for (const Case& c : cases) EXPECT_EQ(TypedFilePath("C:\\SET\\", c.typed), c.path) << c.typed;
}

}  // namespace
}  // namespace brx::forms
