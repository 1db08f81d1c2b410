/*
 * Checks MatchesMask against a table of masks and texts with their expected verdicts. The rows
 * show that "*" also spans backslashes, that "?" needs exactly one character, that sets take
 * ranges and "!" negation, and that letters match without case, Latin-1 letters included.
 */
#include "files/Mask.h"

#include <gtest/gtest.h>

namespace brx::files {
namespace {

TEST(Mask, MatchesStarsQuestionMarksAndSetsWithoutCase) {
    struct Case {
        const char* mask;
        const char* text;
        bool matches;
    } cases[] = {
        {"C:\\DATA\\*.TMP", "C:\\DATA\\A.TMP", true},
        {"C:\\DATA\\*.TMP", "C:\\DATA\\SUB\\A.TMP", true},  // "*" crosses folders
        {"C:\\DATA\\*.TMP", "C:\\DATA\\A.TXT", false},
        {"c:\\data\\b.txt", "C:\\DATA\\B.TXT", true},
        {"C:\\DATEN\\*.ÄRZ", "c:\\daten\\brief.ärz", true},  // Latin-1 letters fold too
        {"*.T?T", "NOTE.TXT", true},
        {"*.T?T", "NOTE.TT", false},
        {"FILE[0-9].DAT", "FILE7.DAT", true},
        {"FILE[0-9].DAT", "FILEX.DAT", false},
        {"FILE[!0-9].DAT", "FILEX.DAT", true},
        {"[AB]*", "beta", true},
        {"*", "", true},
        {"A*B*C", "AXXBYYBC", true},
        {"A*B*C", "AXXBYYB", false},
    };
    // EXPECT_EQ lets every row run after a failure. The last two rows need the first star to give
    // back later B's: "AXXBYYBC" matches, but "AXXBYYB" has no C after its last B.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.mask, c.text), c.matches) << c.mask << " / " << c.text;
}

}  // namespace
}  // namespace brx::files
