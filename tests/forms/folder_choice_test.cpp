/*
 * Checks that ChosenFolder upper-cases a typed folder and ends it with exactly one backslash,
 * while a bare root and an empty entry come back unchanged.
 */
#include <gtest/gtest.h>

#include "forms/FolderChoice.h"

namespace brx::forms {
namespace {

TEST(FolderChoice, IsUpperCaseWithOneTrailingBackslash) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {Case{"c:\\data", "C:\\DATA\\"}, Case{"A:\\", "A:\\"},
                          Case{"d:\\Backups\\", "D:\\BACKUPS\\"}, Case{"", ""}}) {
        EXPECT_EQ(ChosenFolder(c.typed), c.kept) << c.typed;
    }
}

}  // namespace
}  // namespace brx::forms
