/*
 * Tests set-name helpers: date formats with a chosen separator, names numbered by date or by count
 * against existing backups, name validation, and the backslash and short-name path helpers. Each
 * helper is called directly with plain values, with no machine or settings behind it.
 */
#include <gtest/gtest.h>

#include "backup/Paths.h"
#include "backup/SetNames.h"

namespace brx::backup {
namespace {

const platform::LocalTime kDecember9{2026, 12, 9, 10, 30, 0, 3};

// Every slash in the picture becomes the given separator unless quoted, as in yyyy"/"mm. Month
// codes match in either case, and a single d prints 9 with no padding.
TEST(SetNames, FormatsDatesWithDashesInSetNames) {
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"mm/dd/yyyy", "12-09-2026"}, {"MM/dd/yyyy", "12-09-2026"},
        {"d/m/yy", "9-12-26"},        {"dddd, mmmm d", "Wednesday, December 9"},
        {"ddd mmm", "Wed Dec"},       {"yyyy\"/\"mm", "2026/12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDate(c.format, kDecember9, "-"), c.expected) << c.format;
}

// The counter rises while base, counter and suffix followed by a backslash occur as a substring of
// any listed path. That is why a lone 112-09-2026 entry still forces (1). A suffix such as "
// Config 2" goes after the counter and takes part in the match.
TEST(SetNames, DateNamesCountUpWhileTheTextAppearsAnywhereInTheList) {
    EXPECT_EQ(NameByDate("12-09-2026", "", {}), "12-09-2026");
    EXPECT_EQ(NameByDate("12-09-2026", "", {"D:\\B\\12-09-2026\\"}), "12-09-2026(1)");
    EXPECT_EQ(NameByDate("12-09-2026", "", {"D:\\B\\12-09-2026\\", "D:\\B\\12-09-2026(1)\\"}),
              "12-09-2026(2)");
    // "112-09-2026\" contains "12-09-2026\".
    EXPECT_EQ(NameByDate("12-09-2026", "", {"D:\\B\\112-09-2026\\"}), "12-09-2026(1)");
    EXPECT_EQ(NameByDate("12-09-2026", " Config 2", {"D:\\B\\12-09-2026 Config 2\\"}),
              "12-09-2026(1) Config 2");
    EXPECT_EQ(NameByDate("12-09-2026", " Config 2", {"D:\\B\\12-09-2026\\"}),
              "12-09-2026 Config 2");
}

// Only a newest last component that is wholly a number counts. 8 gives 9, while a date or "3
// Config 1" restarts at 1, with the suffix then appended.
TEST(SetNames, NumberNamesFollowTheNewestEntry) {
    EXPECT_EQ(NameByNumber(std::nullopt, ""), "1");
    EXPECT_EQ(NameByNumber(std::string("D:\\B\\8\\"), ""), "9");
    EXPECT_EQ(NameByNumber(std::string("D:\\B\\12-09-2026\\"), ""), "1");
    EXPECT_EQ(NameByNumber(std::string("D:\\B\\3 Config 1\\"), " Config 1"), "1 Config 1");
}

TEST(SetNames, RefusesEmptyNamesAndIllegalCharacters) {
    EXPECT_TRUE(IsValidSetName("Monday"));
    for (const char* bad : {"", "a\\b", "a/b", "c:", "x*", "q?", "\"q\"", "<", ">", "a|b"})
        EXPECT_FALSE(IsValidSetName(bad)) << bad;
}

// CheckPath adds exactly one trailing backslash and RemoveBackSl removes at most one.
TEST(Paths, BackslashHelpersAndSynthesisedShortNames) {
    EXPECT_EQ(CheckPath("C:\\A"), "C:\\A\\");
    EXPECT_EQ(CheckPath("C:\\A\\"), "C:\\A\\");
    EXPECT_EQ(RemoveBackSl("C:\\A\\"), "C:\\A");
    EXPECT_EQ(RemoveBackSl("C:\\A"), "C:\\A");

    struct Case {
        const char* component;
        const char* expected;
    } cases[] = {
        {"12-09-2026", "12-09-2026"},  // no dot: never cut
        {"win.ini", "win.ini"},
        {"Program Files", "ProgramFiles"},  // blanks dropped, no dot: not cut
        {"My Backup.zip", "MyBack~1.zip"},  // a dropped blank forces the alias
        {"longername.txt", "longer~1.txt"},
        {"a.b.c", "ab~1.c"},  // inner dots dropped
        {"data.html", "data~1.htm"},
        {"x+y.txt", "x_y~1.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SynthesizeShortComponent(c.component), c.expected) << c.component;
}

}  // namespace
}  // namespace brx::backup
