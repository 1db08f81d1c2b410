/*
 * These tests check the Windows name helpers. Case folding must follow the ANSI code page and
 * leave letters without a partner alone. Paths must split into folder and name and join back
 * without doubled separators. Short 8.3 forms must be found for paths on a test machine, whether
 * the last parts exist yet or not. Folder creation must build every missing level, and fail when a
 * file is in the way or the path is empty.
 */
#include <gtest/gtest.h>

#include "platform/WindowsNames.h"
#include "support/TestMachine.h"

namespace brx::platform {
namespace {

using test::TestMachine;

TEST(WindowsNames, LettersFoldAsInTheAnsiCodePage) {
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"Win.ini", "WIN.INI", "win.ini"},
        {"café Ökonomie", "CAFÉ ÖKONOMIE", "café ökonomie"},
        {"àþ ÀÞ", "ÀÞ ÀÞ", "àþ àþ"},
        {"šœž ŠŒŽ", "ŠŒŽ ŠŒŽ", "šœž šœž"},
        {"ÿ Ÿ", "Ÿ Ÿ", "ÿ ÿ"},
        // Not letters, or letters without a partner in the code page: left as they are.
        {"÷× ß µ € Ā 1_~", "÷× ß µ € Ā 1_~", "÷× ß µ € Ā 1_~"},
    };
    // Each case must fold both ways, and its upper and lower forms must compare equal without
    // regard to case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(upperCase(c.text), c.upper);
        EXPECT_EQ(lowerCase(c.text), c.lower);
        EXPECT_TRUE(equalNoCase(c.upper, c.lower));
    }
    // Folding does not drop accents, and a prefix is not equal to the longer string.
    EXPECT_FALSE(equalNoCase("é", "e"));
    EXPECT_FALSE(equalNoCase("a", "ab"));
    EXPECT_TRUE(startsWithNoCase("C:\\Ärzte\\x", "c:\\äRZTE"));
    EXPECT_TRUE(endsWithNoCase("SET.001", ".001"));
    // A lead byte at the very end is no letter and must not be read past.
    EXPECT_EQ(upperCase("a\xC3"), "A\xC3");
}

TEST(WindowsNames, PathsComeApartAndTogether) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\WINNT\\win.ini", "C:\\WINNT\\", "win.ini"},
        {"C:\\WINNT\\", "C:\\WINNT\\", ""},
        {"win.ini", "", "win.ini"},
        {"A:win.ini", "A:", "win.ini"},
        {"C:/temp/x.txt", "C:/temp/", "x.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The folder part keeps its trailing separator, accepts "/" as well as "\", and treats a
        // bare drive such as "A:" as a folder.
        EXPECT_EQ(folderPart(c.path), c.folder);
        EXPECT_EQ(fileNamePart(c.path), c.name);
    }
    EXPECT_EQ(driveRoot("d:\\set\\a.zip"), "d:\\");
    // A path without a drive letter has no drive root.
    EXPECT_EQ(driveRoot("\\set\\a.zip"), "");
    EXPECT_EQ(joinPath("C:\\A", "b.txt"), "C:\\A\\b.txt");
    // Joining keeps a single backslash between the parts, even when both sides bring one.
    EXPECT_EQ(joinPath("C:\\A\\", "\\b.txt"), "C:\\A\\b.txt");
    EXPECT_EQ(withBackslash("C:"), "C:\\");
    // Only one trailing backslash is removed: "C:\A\\" becomes "C:\A\".
    EXPECT_EQ(withoutBackslash("C:\\A\\\\"), "C:\\A\\");
}

TEST(WindowsNames, ShortFormOfPathsThatExistAndOfPathsThatDoNotYet) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // Writing the file creates its folders, so the first two cases name paths that exist.
    machine.writeFile("C:\\Program Files\\Brellix\\brxset.ini", "[x]\r\n");

    struct Case {
        const char* path;
        const char* shortPath;
    } cases[] = {
        {"C:\\Program Files\\Brellix\\brxset.ini", "C:\\PROGRA~1\\Brellix\\brxset.ini"},
        {"C:\\Program Files\\Brellix\\", "C:\\PROGRA~1\\Brellix\\"},
        // Below an existing folder, a missing name is shortened as Windows will name it.
        {"C:\\Program Files\\My Backup.zip", "C:\\PROGRA~1\\MyBack~1.zip"},
        {"C:\\Program Files\\New Sets\\Monday.html", "C:\\PROGRA~1\\NewSets\\Monday~1.htm"},
        {"C:\\", "C:\\"},
    };
    // For missing names, spaces are dropped and a long name gets "~1". "My Backup.zip" becomes
    // "MyBack~1.zip". "Monday.html" becomes "Monday~1.htm", because its four-letter extension is
    // cut to three. "New Sets" becomes "NewSets", which fits in eight characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(shortPath(files, c.path), c.shortPath);
    }
}

TEST(WindowsNames, CreatesEveryMissingFolderOrSaysItCouldNot) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // A trailing backslash is accepted, and all three missing levels are created in one call.
    EXPECT_TRUE(createDirectories(files, "C:\\New\\Deeper\\Deepest\\"));
    EXPECT_TRUE(files.isDirectory("C:\\New\\Deeper\\Deepest"));
    // A folder that already exists counts as success even when its case differs.
    EXPECT_TRUE(createDirectories(files, "c:\\NEW\\deeper"));  // already there
    EXPECT_TRUE(createDirectories(files, "C:\\"));

    machine.writeFile("C:\\New\\plain.txt", "x");
    // A plain file in the middle of the path makes the call fail, and nothing is created below it.
    EXPECT_FALSE(createDirectories(files, "C:\\New\\plain.txt\\Below"));
    EXPECT_FALSE(files.exists("C:\\New\\plain.txt\\Below"));
    EXPECT_FALSE(createDirectories(files, ""));
}

}  // namespace
}  // namespace brx::platform
