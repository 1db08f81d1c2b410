// The compact hive copy, the empty hive and the hive check, proven with reglookup, regfexport
// and hivexsh rather than with our own reader.
#include <gtest/gtest.h>
#include <hivex.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosted/regf/CompactCopy.h"
#include "platform/hosted/regf/EmptyHive.h"
#include "platform/hosted/regf/HiveBuilder.h"
#include "platform/hosted/regf/SubkeyLists.h"
#include "support/ThrownKind.h"
#include "support/hive_testing.h"
#include "support/raw_hive.h"

namespace regf = brx::platform::hosted::regf;
using namespace brx::test::hives;

namespace {

// Runs once per format version and compares the copy with the source through reglookup and
// regfexport dumps, so any key, value, class name or security descriptor the copy drops or changes
// shows up as a dump difference.
TEST(HiveCompactCopy, KeepsEverythingAndWritesOnlyLfLists) {
    struct Case {
        const char* name;
        std::uint32_t minor;
    };
    // The minor number is passed to richHive and picks the hive format version: 3 for 1.3, 5 for
    // 1.5.
    for (const Case& c : {Case{"version 1.3", 3}, Case{"version 1.5 with big data", 5}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string source = dir.file("source");
        const std::string copy = dir.file("copy");
        RawHive hive = richHive(c.minor);
        // The extra 64 KiB makes the source larger, so the EXPECT_LT below holds only if the copy
        // leaves it out.
        hive.addGarbage(64 * 1024);
        writeBytes(source, hive.build());
        // saveCompactHive reports success as 0 and failures as errno-style codes, as the EEXIST
        // case further down shows.
        ASSERT_EQ(regf::saveCompactHive(source, copy), 0);

        const std::string before = reglookupDump(source);
        // These two checks make sure the dump really covers the root's class name and a security
        // descriptor's SID, so the equality below cannot pass by comparing two dumps that both
        // lack them.
        ASSERT_NE(before.find("RootClass"), std::string::npos) << before;
        ASSERT_NE(before.find("S-1-5-32-545"), std::string::npos) << before;
        EXPECT_EQ(reglookupDump(copy), before);
        EXPECT_EQ(regfexportDump(copy), regfexportDump(source));
        EXPECT_LT(fileSize(copy), fileSize(source));
        // The copy must write every subkey list it keeps as "lf", whatever kinds the source used.
        for (const std::string& kind : subkeyListKinds(copy)) EXPECT_EQ(kind, "lf");
        // Standard input from /dev/null makes the interactive shell end at once, so the exit code
        // only tells whether hivex could open the copy.
        EXPECT_EQ(runTool("hivexsh -d " + quoted(copy) + " </dev/null").exitCode, 0);
    }
}

TEST(HiveCompactCopy, CopyOfOneKeyBecomesTheRootOfTheNewHive) {
    ScratchDir dir;
    const std::string source = dir.file("source");
    writeBytes(source, richHive(3).build());
    // Find Child1 through hivex, which names node handles by their file offset.
    std::unique_ptr<hive_h, int (*)(hive_h*)> h(hivex_open(source.c_str(), 0), hivex_close);
    ASSERT_TRUE(h);
    const hive_node_h child = hivex_node_get_child(h.get(), hivex_root(h.get()), "Child1");
    ASSERT_NE(child, 0u);
    // Cell offsets inside a hive count from the first bin, which follows the 0x1000-byte base
    // block, so the file offset hivex returns is turned into a cell offset by subtracting 0x1000.
    // For example, a handle of 0x1020 becomes cell 0x20.
    ASSERT_EQ(
        regf::saveCompactHive(source, dir.file("copy"), static_cast<std::uint32_t>(child - 0x1000)),
        0);

    const ToolRun run = runTool("printf 'ls\\nlsval\\n' | hivexsh " + quoted(dir.file("copy")));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The new root must list Child1's three subkeys and its one value, Index with the value 1.
    EXPECT_EQ(run.output, "Grand0\nGrand1\nGrand2\n\"Index\"=dword:00000001\n");
}

// hivex never reuses freed cells: a hive that lost most of its keys keeps its size until a
// compact copy is made, and the copy can still be edited by hivex.
TEST(HiveCompactCopy, ShrinksAHiveThatLostMostOfItsKeys) {
    ScratchDir dir;
    const std::string source = dir.file("fragmented");
    ASSERT_EQ(regf::writeEmptyHive(source, "ROOT"), 0);
    {
        std::unique_ptr<hive_h, int (*)(hive_h*)> h(hivex_open(source.c_str(), HIVEX_OPEN_WRITE),
                                                    hivex_close);
        ASSERT_TRUE(h);
        const hive_node_h root = hivex_root(h.get());
        std::vector<hive_node_h> keys;
        // Adds 600 keys named Key1000 to Key1599 under the root. Each call must return a nonzero
        // handle.
        for (int i = 0; i < 600; ++i) {
            const std::string name = "Key" + std::to_string(1000 + i);
            keys.push_back(hivex_node_add_child(h.get(), root, name.c_str()));
            ASSERT_NE(keys.back(), 0u);
        }
        // Every tenth key, 60 in all, gets a three-byte binary value, so the keys that survive
        // still carry data.
        for (int i = 0; i < 600; i += 10) {
            char value[] = "v\0\0";
            hive_set_value set{const_cast<char*>("Value"), hive_t_REG_BINARY, 3, value};
            ASSERT_EQ(hivex_node_set_value(h.get(), keys[i], &set, 0), 0);
        }
        // Deletes the other 540 keys. hivex leaves their cells in the file, so the file keeps its
        // size.
        for (int i = 0; i < 600; ++i) {
            if (i % 10 == 0) continue;
            ASSERT_EQ(hivex_node_delete_child(h.get(), keys[i]), 0);
        }
        // A null file name makes hivex write back to the file it opened.
        ASSERT_EQ(hivex_commit(h.get(), nullptr, 0), 0);
    }
    ASSERT_EQ(regf::saveCompactHive(source, dir.file("compact")), 0);

    // The copy must be at least ten times smaller than the fragmented source, while its reglookup
    // dump stays identical.
    EXPECT_LT(fileSize(dir.file("compact")) * 10, fileSize(source));
    EXPECT_EQ(reglookupDump(dir.file("compact")), reglookupDump(source));
    // Adds one key to the copy and then lists the root. Its 60 surviving keys plus New give the 61
    // lines counted by wc.
    const ToolRun edit =
        runTool("printf 'add New\\ncommit\\n' | hivexsh -w " + quoted(dir.file("compact")) +
                " && printf 'ls\\n' | hivexsh " + quoted(dir.file("compact")) + " | wc -l");
    EXPECT_EQ(edit.output, "61\n");
}

// A target that already exists must be refused with EEXIST, and its four bytes must be left
// untouched.
TEST(HiveCompactCopy, RefusesAnExistingTargetAndLeavesItAlone) {
    ScratchDir dir;
    ASSERT_EQ(regf::writeEmptyHive(dir.file("source"), "ROOT"), 0);
    writeBytes(dir.file("target"), bytesOf({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(regf::saveCompactHive(dir.file("source"), dir.file("target")), EEXIST);
    EXPECT_EQ(fileBytes(dir.file("target")), bytesOf({'k', 'e', 'e', 'p'}));
}

TEST(EmptyHive, IsAcceptedByEveryReader) {
    ScratchDir dir;
    const std::string hive = dir.file("empty");
    ASSERT_EQ(regf::writeEmptyHive(hive, "CMI-CreateHive"), 0);
    // 8192 bytes is the 0x1000-byte base block plus one 0x1000-byte bin.
    EXPECT_EQ(fileSize(hive), 8192u);
    EXPECT_TRUE(regf::isValidHiveFile(hive));
    for (const std::string tool : {"reglookup -s", "regfinfo", "regfexport", "hivexsh -d"}) {
        SCOPED_TRACE(tool);
        const ToolRun run = runTool(tool + " " + quoted(hive) + " </dev/null");
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
    // hivex can add keys under its root: the security cell is valid.
    EXPECT_EQ(
        runTool("printf 'add A\\ncd A\\nadd B\\ncommit\\n' | hivexsh -w " + quoted(hive)).exitCode,
        0);
    // The path /A/B shows that B was stored under A, so both keys written through hivex read back.
    EXPECT_NE(reglookupDump(hive).find("/A/B,KEY"), std::string::npos);
}

// Hives come from disks that may be damaged; each fault must be reported, never followed.
TEST(HiveCheck, RejectsDamagedHivesWithoutReadingOutsideThem) {
    ScratchDir dir;
    const std::string good = dir.file("good");
    writeBytes(good, richHive(3).build());
    ASSERT_TRUE(regf::isValidHiveFile(good));
    const Bytes original = fileBytes(good);
    // Reads the root cell offset from the base block. Adding 0x1000 skips the base block, and
    // adding 4 skips the cell's size field to reach the nk record. For example, a root at 0x20
    // puts the record at 0x1024.
    const std::uint32_t root = regf::readU32(original.data() + regf::kBaseRootCell);
    const std::size_t rootNk = 0x1000 + root + 4;

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // Each case damages one field of a good copy. Every damaged file must fail the check with a
    // reason and be refused by the copy.
    const std::vector<Case> cases = {
        {"truncated to the base block", [](Bytes& b) { b.resize(0x1000); }},
        {"bins truncated", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"wrong checksum", [](Bytes& b) { b[regf::kBaseChecksum] ^= 1; }},
        {"not a hive", [](Bytes& b) { std::memcpy(b.data(), "MZ\x90\0", 4); }},
        {"root cell outside the file",
         [](Bytes& b) {
             // Puts the root far past the end of the file. The checksum is then recomputed so that
             // the check gets as far as the root offset instead of stopping at the checksum. The
             // other cases change only bins, so they leave the checksum alone.
             regf::writeU32(b.data() + regf::kBaseRootCell, 0x7FFFFFF0);
             regf::writeU32(b.data() + regf::kBaseChecksum, regf::baseBlockChecksum(b.data()));
         }},
        {"value list outside the file",
         [&](Bytes& b) { regf::writeU32(b.data() + rootNk + regf::kNkValueList, 0x7FFFFF00); }},
        {"subkey list pointing at its own key",
         [&](Bytes& b) {
             const std::uint32_t list = regf::readU32(b.data() + rootNk + regf::kNkSubkeyList);
             // The root's "ri" list gets one entry: a list made of the root itself.
             regf::writeU32(b.data() + 0x1000 + list + 4 + regf::kListEntries, root);
         }},
        {"class name longer than its cell",
         [&](Bytes& b) { regf::writeU16(b.data() + rootNk + regf::kNkClassLength, 0xFFF0); }},
        {"cell size beyond the bins",
         [&](Bytes& b) {
             // A negative size marks the cell as in use. This one claims about 2 GiB, far more
             // than the bins hold.
             regf::writeU32(b.data() + 0x1000 + root, static_cast<std::uint32_t>(-0x7FFFFF00));
         }},
        {"free cell used as a key",
         [&](Bytes& b) { regf::writeU32(b.data() + 0x1000 + root, 0x60); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = original;
        c.damage(damaged);
        const std::string file = dir.file("damaged");
        writeBytes(file, damaged);
        std::string why;
        // The check must fail and give a reason, since an empty why would leave the fault
        // unexplained.
        EXPECT_FALSE(regf::isValidHiveFile(file, &why));
        EXPECT_FALSE(why.empty());
        // The copy must throw an Error of kind BadHive and must not leave a target file behind.
        EXPECT_EQ(brx::test::ThrownKind([&] { regf::saveCompactHive(file, dir.file("never")); }),
                  brx::ErrorKind::BadHive);
        EXPECT_FALSE(std::filesystem::exists(dir.file("never")));
    }
}

TEST(SubkeyLists, HivexListsBecomeLfWithTheSameContent) {
    ScratchDir dir;
    const std::string hive = dir.file("hive");
    ASSERT_EQ(regf::writeEmptyHive(hive, "ROOT"), 0);
    ASSERT_EQ(
        runTool("printf 'add Beta\\nadd alpha\\ncd Beta\\nadd Gamma\\ncommit\\n' | hivexsh -w " +
                quoted(hive))
            .exitCode,
        0);
    // hivex writes subkey lists that are not both "lf", so this precondition makes the conversion
    // below observable.
    ASSERT_NE(subkeyListKinds(hive), std::vector<std::string>({"lf", "lf"}));
    const std::string before = reglookupDump(hive);

    // The return value counts the lists that were rewritten: the root's list and Beta's list.
    EXPECT_EQ(regf::convertSubkeyListsToLf(hive), 2u);
    EXPECT_EQ(subkeyListKinds(hive), std::vector<std::string>({"lf", "lf"}));
    EXPECT_EQ(reglookupDump(hive), before);
    // After the conversion, hivex must still find Gamma under Beta.
    EXPECT_EQ(runTool("printf 'cd Beta\\nls\\n' | hivexsh " + quoted(hive)).output, "Gamma\n");
}

// Hives edited offline by other tools carry large values in their own form: reged writes a
// "db" big-data record even into an NT/2000 hive, hivex one cell whose data may well begin with
// the letters "db". Either is read as hivex reads it and copied as one cell.
class OfflineEditedHive : public ::testing::TestWithParam<OfflineEditor> {};

TEST_P(OfflineEditedHive, CompactCopyKeepsItsLargeValueInOneCell) {
    const char* program = editorProgram(GetParam());
    // Skips the test, rather than failing it, when the editor program is missing.
    if (!toolInstalled(program))
        GTEST_SKIP() << program << " is not installed (tools/install-deps installs it)";
    ScratchDir dir;
    const std::string hive = dir.file("software");
    ASSERT_EQ(regf::writeEmptyHive(hive, "SOFTWARE"), 0);
    const auto data = largeValueData();
    writeBinaryRegFile(dir.file("big.reg"), "SOFTWARE", "Big", "Blob", data);
    const ToolRun edit = importRegFile(GetParam(), hive, "SOFTWARE", dir.file("big.reg"));
    ASSERT_EQ(hivexValueBytes(hive, "\\Big", "Blob"), data) << edit.output;
    // Minor version 3 confirms that the editor left this an NT/2000 hive even though the value is
    // large.
    ASSERT_EQ(regf::readU32(fileBytes(hive).data() + regf::kBaseMinor), 3u) << "an NT/2000 hive";

    std::string why;
    EXPECT_TRUE(regf::isValidHiveFile(hive, &why)) << why;
    ASSERT_EQ(regf::saveCompactHive(hive, dir.file("compact")), 0);
    EXPECT_EQ(hivexValueBytes(dir.file("compact"), "\\Big", "Blob"), data);
    // fileHoldsInOnePiece checks that the copy stores the value's bytes in one contiguous piece
    // instead of a "db" record.
    EXPECT_TRUE(fileHoldsInOnePiece(dir.file("compact"), data));
    // Readers that know only the NT/2000 form read the joined value whole.
    const std::string strict = regfexportDump(dir.file("compact"));
    EXPECT_EQ(strict.find("Is corrupted"), std::string::npos);
    // regfexport must not mark the value as corrupted and must report a data size of 20000.
    EXPECT_NE(strict.find("Data size: 20000"), std::string::npos);
}

// Names each instance after its editor program, so failures read as reged or hivexregedit.
INSTANTIATE_TEST_SUITE_P(Editors, OfflineEditedHive,
                         ::testing::Values(OfflineEditor::Reged, OfflineEditor::Hivexregedit),
                         [](const auto& info) { return std::string(editorProgram(info.param)); });

}  // namespace
