// Compressed repair copies: our SZDD files must expand byte for byte with msexpand and with
// libmspack, which the program's own expansion uses.
#include <gtest/gtest.h>
#include <mspack.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/hosted/SzddWriter.h"
#include "platform/hosted/regf/HiveAuthor.h"
#include "support/hive_testing.h"

using namespace brx::platform::hosted;
using namespace brx::test::hives;

namespace {

// Any failure while creating the decompressor, opening the header or extracting gives false. The
// unique_ptr destroys the decompressor on every return path.
bool expandWithLibmspack(const std::string& from, const std::string& to) {
    std::unique_ptr<msszdd_decompressor, void (*)(msszdd_decompressor*)> expander(
        mspack_create_szdd_decompressor(nullptr), mspack_destroy_szdd_decompressor);
    if (!expander) return false;
    // Passing nullptr uses libmspack's default file system.
    msszddd_header* header = expander->open(expander.get(), from.c_str());
    if (!header) return false;
    const int error = expander->extract(expander.get(), header, to.c_str());
    // The header is closed before the result is checked, so it is released even when extraction
    // failed.
    expander->close(expander.get(), header);
    return error == MSPACK_ERR_OK;
}

// The fixed seed 42 gives the same bytes on every run.
std::vector<std::uint8_t> sample(const std::string& kind, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 random(42);
    for (std::size_t i = 0; i < size; ++i) {
        // The "runs" kind changes its value every 300 bytes, so bytes 0 to 299 are 0 and bytes 300
        // to 599 are 1. The default kind repeats a 22-character string and flips the low two bits
        // of every seventh byte.
        if (kind == "random")
            bytes[i] = static_cast<std::uint8_t>(random());
        else if (kind == "runs")
            bytes[i] = static_cast<std::uint8_t>(i / 300);
        else
            bytes[i] = static_cast<std::uint8_t>("regf hbin nk vk sk lf "[i % 22] ^
                                                 (i % 7 == 0 ? random() & 3 : 0));
    }
    return bytes;
}

TEST(SzddWriter, ExpandsByteForByteWithMsexpandAndLibmspack) {
    ScratchDir dir;
    regf::HiveAuthor hive("SAM");
    for (int i = 0; i < 50; ++i)
        hive.text("SAM\\Domains\\Account\\Users\\Names\\User" + std::to_string(i), "", "x");
    hive.save(dir.file("hive"));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {'A'}},
        {"text with repeats", sample("text", 20000)},
        {"long runs", sample("runs", 70000)},
        {"incompressible", sample("random", 9000)},
        {"a hive", fileBytes(dir.file("hive"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 't' is the character stored in the header as the one the compressed name dropped. Both
        // expanders must give back the exact input, including the empty and one-byte cases.
        writeBytes(dir.file("packed"), szddCompress(c.data, 't'));
        ASSERT_TRUE(expandWithLibmspack(dir.file("packed"), dir.file("by-libmspack")));
        EXPECT_EQ(fileBytes(dir.file("by-libmspack")), c.data);
        // msexpand reads standard input and writes standard output.
        const ToolRun run = runTool("msexpand < " + quoted(dir.file("packed")) + " > " +
                                    quoted(dir.file("by-msexpand")));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(fileBytes(dir.file("by-msexpand")), c.data);
    }
    // Text with repeats must compress to less than half of its 20000 bytes.
    writeBytes(dir.file("packed"), szddCompress(sample("text", 20000), 't'));
    EXPECT_LT(fileSize(dir.file("packed")), 20000u / 2);
}

// A name with no extension, such as "sam", gains "._". A one-letter extension, as in "a.b", gains
// "_". A longer extension has its last letter replaced by "_" and reported as the missing
// character, so "ntuser.dat" becomes "ntuser.da_" with 't' missing.
TEST(SzddWriter, NamesCompressedFilesAsTheRepairDirectoryDoes) {
    struct Case {
        std::string name, packed;
        char missing;
    };
    for (const Case& c : {Case{"sam", "sam._", 0}, Case{"ntuser.dat", "ntuser.da_", 't'},
                          Case{"usrclass.dat", "usrclass.da_", 't'}, Case{"a.b", "a.b_", 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(szddName(c.name), c.packed);
        EXPECT_EQ(szddMissingCharacter(c.name), c.missing);
    }
}

}  // namespace
