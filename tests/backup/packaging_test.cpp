/*
 * Checks that a packed name ends its extension with z, replacing the third letter or adding to a
 * shorter extension, with .--z when there is none, and how compression choices map to engine
 * levels.
 */
#include "backup/Packaging.h"

#include <gtest/gtest.h>

namespace brx::backup {
namespace {

TEST(Packaging, PackedNamesOfSingleFiles) {
    struct Case {
        const char* name;
        const char* packed;
    } cases[] = {
        {"win.ini", "win.inz"},           {"autoexec.nt", "autoexec.ntz"},
        {"command.com", "command.coz"},   {"ntldr", "ntldr.--z"},
        {"cmd.exe", "cmd.exz"},           {"bootfont.bin", "bootfont.biz"},
        {"ntdetect.com", "ntdetect.coz"},
    };
    for (const auto& c : cases) EXPECT_EQ(PackedName(c.name), c.packed) << c.name;
}

TEST(Packaging, CompressionChoicesMapToEngineLevels) {
    // The index is the compression choice: 0 stays 0, 1 to 5 each rise by one, and 6 shares level
    // 6 with 5.
    const int expected[] = {0, 2, 3, 4, 5, 6, 6};
    for (int compress = 0; compress <= 6; ++compress)
        EXPECT_EQ(PackLevelFor(compress), expected[compress]);
}

}  // namespace
}  // namespace brx::backup
