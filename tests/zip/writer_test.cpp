/*
 * Tests archive writing through the ZipFixture helpers, covering wildcard masks and exclusions,
 * folder entries, oversized files, archive bits, updates, cancelling, progress, encryption and
 * block splitting. Most results are read back both with the engine and with outside unzip, 7z and
 * zip commands run through sh(). z() gives the engine's drive path of a test file and host() its
 * host path, so files are put and checked on the host while the engine reaches them by drive.
 * ZipWriterUpdates adds listings of temporary leftovers and block files for update tests. The last
 * test uses a bare TestMachine to show that two spellings of one file are stored once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ZipFixture.h"
#include "support/TestMachine.h"
#include "zip/ZipFormat.h"
#include "zip/ZipJob.h"
#include "zip/Zlib.h"

namespace brx::zip::test {
namespace {

class ZipWriter : public ZipFixture {};

// Joins path and file name of each entry; a set makes the check independent of entry order and
// collapses duplicates.
std::set<std::string> StoredNames(ZipEngine& engine) {
    std::set<std::string> names;
    for (int i = 0; i < engine.EntryCount(); ++i)
        names.insert(engine.EntryPathName(i) + engine.EntryFileName(i));
    return names;
}

TEST_F(ZipWriter, RoundTripsAtEveryLevelWithDriveInStoredNames) {
    putSample();
    for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE(level);
        const std::string archive = "level" + std::to_string(level) + ".zip";
        engine().PackLevel = level;
        // The ">" prefix makes the mask search subfolders, which is how notes.ini two folders down
        // is found.
        EXPECT_EQ(writeArchive(archive, {">" + z("src") + "\\*.*"}), 4);
        engine().SetZipName(z(archive));
        engine().ReadDirectory();
        ASSERT_EQ(engine().EntryCount(), 4);
        EXPECT_TRUE(StoredNames(engine()).count(z("src\\sub\\deeper\\notes.ini")));
        const TZipHeaderInfo& first = engine().Entry(0);
        // Stored names keep the drive, written with forward slashes.
        EXPECT_EQ(first.StoredName.substr(0, 3), "Z:/");
        EXPECT_EQ(first.CompressionMethod, level == 0 ? 0 : 8);
        EXPECT_TRUE(engine().TestArchive());

        engine().SetDestDir(z("out" + std::to_string(level)) + "\\");
        engine().RecreateDirs = true;
        engine().DoAll = true;
        EXPECT_EQ(engine().ExtractEntries(), 4);
        // The stored drive is dropped below the target folder; the rest of the path stays.
        expectSampleIn("out" + std::to_string(level) + root().string() + "/src");
    }
}

// The size of one raw deflate stream over all of `data`, as a single thread would write it.
std::size_t OneStreamSize(const std::string& data, int level) {
    // The Deflater only supplies a set-up z_stream. The output is sized by deflateBound, so one
    // Z_FINISH call ends the stream, and the size used is the capacity minus what is left in
    // avail_out.
    Deflater deflater(level);
    z_stream& z = deflater.stream();
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    return out.size() - z.avail_out;
}

// A file of many buffers is deflated in pieces on worker threads: the pieces make one stream
// that other readers take, hardly larger than one stream, with the progress and the Pump()
// calls of one buffer after the other, encrypted or in blocks alike.
TEST_F(ZipWriter, FilesOfManyBuffersAreDeflatedInPiecesThatReadAsOneStream) {
    // 700000 bytes of text, 300000 random and 500000 of text: 1500000 bytes in all, with a random
    // middle that compresses poorly.
    const std::string data = textOf(700000) + randomBytes(300000, 9) + textOf(500000);
    put("big.txt", data);
    // Ceiling division: the number of buffers needed to read all of `data`.
    const std::size_t buffers = (data.size() + kStreamBufferSize - 1) / kStreamBufferSize;
    struct Case {
        int level;
        const char* password;
        TMultiMode mode;
    } cases[] = {{1, "", mmNone}, {6, "", mmNone}, {9, "pw", mmNone}, {6, "pw", mmBlocks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + c.password + std::to_string(c.mode));
        engine().PackLevel = c.level;
        engine().Password = c.password;
        engine().MultiZipInfo.MultiMode = c.mode;
        // The 300000-byte block sizes matter only to the mmBlocks case.
        engine().MultiZipInfo.FirstBlockSize = engine().MultiZipInfo.BlockSize = 300000;
        int pumps = 0;
        std::vector<int> percents;
        engine().OnPump = [&] { ++pumps; };
        engine().OnTotalPercentDone = [&](ZipEngine&, int percent) { percents.push_back(percent); };
        // &c - cases is the case's index, giving pieces0.zip to pieces3.zip.
        const std::string archive = "pieces" + std::to_string(&c - cases) + ".zip";
        ASSERT_EQ(writeArchive(archive, {z("big.txt")}), 1);
        // Cleared because both callbacks capture locals of this iteration.
        engine().OnPump = nullptr;
        engine().OnTotalPercentDone = nullptr;

        const bool blocks = c.mode == mmBlocks;
        // Every buffer read is counted once, in order; blocks count the copy of the temporary
        // file into the archive as well.
        if (blocks)
            EXPECT_GT(pumps, static_cast<int>(buffers));
        else
            EXPECT_EQ(pumps, static_cast<int>(buffers));
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 100);

        // Header and outside-tool checks run only on single-file archives; the block case is
        // tested by the engine alone.
        if (!blocks) {
            const TZipHeaderInfo& entry = engine().Entry(0);
            EXPECT_EQ(entry.InternalAttributes, 1);  // the text of the first piece says text
            // An encrypted entry's CompressedSize includes the encryption header, which is taken
            // off before comparing with a bare stream.
            const std::size_t header = *c.password ? format::kEncryptionHeaderSize : 0;
            // The pieces may cost at most 1% over one stream: if one stream takes 500000 bytes,
            // the entry may hold 505000.
            EXPECT_LE(entry.CompressedSize - header, OneStreamSize(data, c.level) * 101 / 100);
            std::string output;
            EXPECT_EQ(sh(std::string("unzip -tq -P '") + c.password + "' " + archive, &output), 0)
                << output;
            // Uses 7zz where the shell finds it, otherwise 7z.
            const std::string sevenZip = sh("command -v 7zz >/dev/null") == 0 ? "7zz" : "7z";
            EXPECT_EQ(sh(sevenZip + " t -p'" + c.password + "' " + archive, &output), 0) << output;
            sh(std::string("unzip -p -P '") + c.password + "' " + archive, &output);
            // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 1.5 MB
            // strings.
            EXPECT_TRUE(output == data);
        }
        EXPECT_TRUE(engine().TestArchive());
    }
    engine().Password.clear();
    engine().MultiZipInfo.MultiMode = mmNone;
}

TEST_F(ZipWriter, EmptyListWritesOnlyTheEndRecord) {
    EXPECT_EQ(writeArchive("empty.zip", {}), 0);
    // 22 bytes is the size of a ZIP end-of-central-directory record without a comment.
    EXPECT_EQ(fs::file_size(host("empty.zip")), 22u);
    EXPECT_EQ(engine().EntryCount(), 0);
    EXPECT_EQ(sh("7zz t empty.zip"), 0);
    // A name of blanks writes nothing at all.
    engine().SetZipName("  ");
    engine().FilesList = {z("x")};
    // The blank name makes WriteArchive return 0 without writing.
    EXPECT_EQ(engine().WriteArchive(), 0);
    // The file list is emptied even though nothing was written.
    EXPECT_TRUE(engine().FilesList.empty());
}

TEST_F(ZipWriter, ExpandsMasksWithoutTheArchiveDuplicatesOrExclusions) {
    putSample();
    put("src/NOEXT", "no extension");
    put("src/skip.tmp", "excluded");
    engine().ExcludeList = {"*.tmp"};
    // The archive lies inside the searched folder; the random file is named twice.
    const int added = writeArchive(
        "src/self.zip", {"|" + z("src") + "\\*.*", z("src\\random.bin"), z("src\\gone.txt")});
    const auto names = StoredNames(engine());
    // Four entries: readme.txt, random.bin once though named twice, empty.dat, and NOEXT, which
    // *.* matches without an extension. self.zip, the excluded skip.tmp, the missing gone.txt and
    // notes.ini below the subfolder are not stored, since "|" does not descend.
    EXPECT_EQ(added, 4);
    EXPECT_EQ(names, (std::set<std::string>{z("src\\readme.txt"), z("src\\random.bin"),
                                            z("src\\empty.dat"), z("src\\NOEXT")}));
    // Writing takes the names out of FilesList.
    EXPECT_EQ(engine().FilesList.size(), 0u);

    engine().ExcludeList.clear();
    engine().Recurse = true;
    // With Recurse, a plain mask reaches notes.ini in a subfolder; without it, only the ">" prefix
    // does.
    EXPECT_EQ(writeArchive("deep.zip", {z("src") + "\\*.ini"}), 1);
    engine().Recurse = false;
    EXPECT_EQ(writeArchive("flat.zip", {z("src") + "\\*.ini"}), 0);
    EXPECT_EQ(writeArchive("forced.zip", {">" + z("src") + "\\*.ini"}), 1);
    // A mask over a missing folder adds nothing rather than throwing.
    EXPECT_EQ(writeArchive("missing.zip", {z("nowhere") + "\\*.*"}), 0);
}

TEST_F(ZipWriter, StoresFolderEntries) {
    putSample();
    // A trailing backslash names the folder itself, which is stored as an entry of its own.
    EXPECT_EQ(writeArchive("folders.zip", {z("src\\sub") + "\\", z("src\\readme.txt")}), 2);
    const TZipHeaderInfo& folder = engine().Entry(0);
    // A folder entry has an empty file name, its path ends in a backslash, and it holds no data.
    EXPECT_EQ(folder.FileName, "");
    EXPECT_EQ(folder.PathName, z("src\\sub") + "\\");
    EXPECT_EQ(folder.CompressionMethod, 0);
    EXPECT_EQ(folder.UncompressedSize, 0u);
    EXPECT_EQ(sh("unzip -tq folders.zip"), 0);
}

TEST_F(ZipWriter, SkipsAndListsFilesTooLargeForTheFormat) {
    put("small.txt", "small");
    put("huge.bin", "");
    // 5 GiB is beyond the 32-bit size fields of a classic ZIP entry.
    fs::resize_file(host("huge.bin"), 5ull << 30);  // sparse: nothing is really written
    EXPECT_EQ(writeArchive("big.zip", {z("huge.bin"), z("small.txt")}), 1);
    EXPECT_EQ(engine().EntryCount(), 1);
    ASSERT_EQ(engine().Skipped().size(), 1u);
    // rfind(..., 0) == 0 checks that the listed skip begins with the file's name.
    EXPECT_EQ(engine().Skipped()[0].rfind(z("huge.bin"), 0), 0u);
}

TEST_F(ZipWriter, HonoursAndClearsTheArchiveBit) {
    put("a.txt", "a");
    put("b.txt", "b");
    auto& files = machine().files();
    // Only a.txt has its archive bit set.
    files.setAttributes(z("a.txt"), platform::kAttrArchive);
    files.setAttributes(z("b.txt"), 0);
    engine().SkipIfArchiveBitNotSet = true;
    engine().ResetArchiveBitOnZip = true;
    EXPECT_EQ(writeArchive("bits.zip", {z("a.txt"), z("b.txt")}), 1);
    EXPECT_EQ(engine().EntryFileName(0), "a.txt");
    // Storing a.txt cleared its bit, as ResetArchiveBitOnZip asks.
    EXPECT_EQ(files.getAttributes(z("a.txt")) & platform::kAttrArchive, 0u);
    // Nothing changed since: the next incremental run adds nothing.
    EXPECT_EQ(writeArchive("bits2.zip", {z("a.txt"), z("b.txt")}), 0);
}

TEST_F(ZipWriter, UpdateKeepsCurrentEntriesReplacesOlderOnesAndCopiesTheRest) {
    put("keep.txt", "keep");
    put("old.txt", "old");
    put("other.txt", textOf(100000));
    auto& files = machine().files();
    // Both files get the same old time; old.txt is later moved forward so its entry is out of
    // date.
    files.setFileTime(z("keep.txt"), 1000000000);
    files.setFileTime(z("old.txt"), 1000000000);
    ASSERT_EQ(writeArchive("set.zip", {z("keep.txt"), z("old.txt"), z("other.txt")}), 3);
    // other.txt leaves the disk but stays in the archive, so the update must copy its entry
    // across.
    fs::remove(host("other.txt"));
    put("old.txt", "newer content");
    files.setFileTime(z("old.txt"), 1100000000);
    put("new.txt", "new");

    // Two are added: old.txt replaces its older entry and new.txt is new. keep.txt is unchanged,
    // so it is not counted.
    EXPECT_EQ(writeArchive("set.zip", {z("keep.txt"), z("old.txt"), z("new.txt")}), 2);
    ASSERT_EQ(engine().EntryCount(), 4);
    EXPECT_EQ(engine().EntryFileName(0), "keep.txt");
    EXPECT_EQ(engine().EntryFileName(1), "old.txt");
    // 13 is the length of "newer content", so the replacement holds the new file.
    EXPECT_EQ(engine().EntryUncompressedSize(1), 13u);
    EXPECT_EQ(engine().EntryFileName(2), "other.txt");
    EXPECT_EQ(engine().EntryFileName(3), "new.txt");
    EXPECT_TRUE(engine().TestArchive());
    EXPECT_EQ(sh("unzip -tq set.zip"), 0);
    std::string listing;
    // Its 100000 bytes came through the copy unchanged, although the source file is gone.
    sh("unzip -p set.zip '*other.txt'", &listing);
    EXPECT_EQ(listing, textOf(100000));
}

TEST_F(ZipWriter, FailedUpdateLeavesTheOldArchiveWhole) {
    put("a.txt", textOf(600000));
    ASSERT_EQ(writeArchive("set.zip", {z("a.txt")}), 1);
    // A byte copy of the archive before the update, for comparing after the failure.
    const std::string before = get("set.zip");
    put("b.txt", randomBytes(600000, 3));
    // The cancel comes at the first pump, while the update is under way.
    engine().OnPump = [this] { engine().CancelOperation(); };
    ExpectZipError([&] { writeArchive("set.zip", {z("b.txt")}); }, ErrorKind::EUserCanceled,
                   "User Aborted Operation");
    EXPECT_EQ(get("set.zip"), before);
    EXPECT_TRUE(engine().FilesList.empty());
}

TEST_F(ZipWriter, CancelStopsAWriteAndDeletesTheNewArchive) {
    put("big.bin", randomBytes(2 * 1024 * 1024, 1));
    int pumps = 0;
    // Cancels at the second pump, partway into the 2 MB file.
    engine().OnPump = [&] {
        if (++pumps == 2) engine().CancelOperation();
    };
    ExpectZipError([&] { writeArchive("new.zip", {z("big.bin")}); }, ErrorKind::EUserCanceled,
                   "User Aborted Operation");
    EXPECT_FALSE(fs::exists(host("new.zip")));

    // A request made while nothing runs is not carried into the next operation.
    engine().OnPump = nullptr;
    // A cancel made while idle; the write after it must still succeed.
    engine().CancelOperation();
    EXPECT_EQ(writeArchive("new.zip", {z("big.bin")}), 1);
}

TEST_F(ZipWriter, ReportsProgressUpToOneHundred) {
    put("a.bin", randomBytes(1024 * 1024, 2));
    put("b.bin", randomBytes(512 * 1024, 3));
    std::vector<int> percents;
    engine().OnTotalPercentDone = [&](ZipEngine&, int percent) { percents.push_back(percent); };
    writeArchive("p.zip", {z("a.bin"), z("b.bin")});
    ASSERT_FALSE(percents.empty());
    // Percentages never go down.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(ZipWriter, EncryptsSoThatOnlyThePasswordOpensIt) {
    putSample();
    engine().Password = "Geheim!";
    ASSERT_EQ(writeArchive("secret.zip", {">" + z("src") + "\\*.*"}), 4);
    EXPECT_TRUE(engine().Entry(0).encrypted());
    EXPECT_TRUE(engine().TestArchive());

    engine().Password = "wrong";
    // With the wrong password the test fails and nothing is extracted.
    EXPECT_FALSE(engine().TestArchive());
    engine().SetDestDir(z("out"));
    engine().DoAll = true;
    EXPECT_EQ(engine().ExtractEntries(), 0);
    EXPECT_FALSE(fs::exists(host("out/random.bin")));
}

TEST_F(ZipWriter, EncryptedFileThatChangesWhileStoredIsReadAgainOrLeftOut) {
    for (TMultiMode mode : {mmNone, mmBlocks}) {
        SCOPED_TRACE(mode);
        const std::string archive = mode == mmNone ? "one.zip" : "blocks.zip";
        engine().MultiZipInfo.MultiMode = mode;
        // Blocks of 10000000 bytes hold the whole archive, so the mmBlocks run also writes one
        // file under the given name.
        engine().MultiZipInfo.FirstBlockSize = engine().MultiZipInfo.BlockSize = 10000000;
        engine().Password = "pw";
        put("log.txt", textOf(600000));
        put("other.txt", "steady");
        // Another program rewrites the log once, while its first buffer is being compressed.
        int pumps = 0;
        // The log is rewritten with new content once, at the first pump only.
        engine().OnPump = [&] {
            if (++pumps == 1) put("log.txt", randomBytes(600000, 5));
        };
        ASSERT_EQ(writeArchive(archive, {z("log.txt"), z("other.txt")}), 2);
        EXPECT_TRUE(engine().Skipped().empty());
        EXPECT_TRUE(engine().TestArchive());
        std::string content;
        sh("unzip -p -P pw " + archive + " '*log.txt'", &content);
        // The entry holds the rewritten content, so the file was read again after it changed.
        EXPECT_EQ(content, randomBytes(600000, 5));

        // A file that never holds still is left out and listed; the rest of the archive is sound.
        engine().OnPump = [&] { put("log.txt", randomBytes(600000, ++pumps)); };
        ASSERT_EQ(writeArchive("restless-" + archive, {z("log.txt"), z("other.txt")}), 1);
        ASSERT_EQ(engine().Skipped().size(), 1u);
        EXPECT_NE(engine().Skipped()[0].find("log.txt"), std::string::npos);
        EXPECT_EQ(engine().EntryFileName(0), "other.txt");
        std::string output;
        EXPECT_EQ(sh("unzip -tq -P pw restless-" + archive, &output), 0) << output;
        engine().OnPump = nullptr;
    }
}

// The first block's size limit, the limit of each later block, and how many block files are
// expected.
struct BlockCase {
    const char* name;
    std::uint32_t firstBlock, block;
    int blocks;
};

TEST_F(ZipWriter, SplitsIntoBlocksThatNeverCutARecord) {
    put("a.bin", randomBytes(70000, 11));
    put("b.txt", textOf(30000));
    put("c.bin", randomBytes(50000, 12));
    // The input is 150000 bytes. With 60000-byte blocks it needs three; with a 30000-byte first
    // block and 100000 after it, two.
    const BlockCase cases[] = {
        {"fits into the first block", 1000000, 1000000, 1},
        {"three blocks", 60000, 60000, 3},
        {"small first block", 30000, 100000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is named after the first block size, which differs in each case.
        const std::string dir = std::string("blocks-") + std::to_string(c.firstBlock);
        fs::create_directories(host(dir));
        engine().MultiZipInfo.MultiMode = mmBlocks;
        engine().MultiZipInfo.FirstBlockSize = c.firstBlock;
        engine().MultiZipInfo.BlockSize = c.block;
        std::vector<int> percents;
        engine().OnTotalPercentDone = [&](ZipEngine&, int percent) { percents.push_back(percent); };
        ASSERT_EQ(writeArchive(dir + "/set.zip", {z("a.bin"), z("b.txt"), z("c.bin")}), 3);
        EXPECT_EQ(percents.back(), 100);
        // An archive that fits in one block keeps the given name and makes no .001 file.
        if (c.blocks == 1) {
            EXPECT_EQ(engine().ZipName(), z(dir + "/set.zip"));
            EXPECT_FALSE(fs::exists(host(dir + "/set.001")));
            EXPECT_EQ(sh("unzip -tq " + dir + "/set.zip"), 0);
            continue;
        }
        // The "set.00" + digit naming holds while there are fewer than ten blocks.
        const std::string last = dir + "/set.00" + std::to_string(c.blocks);
        EXPECT_EQ(engine().ZipName(), z(last));
        // The engine is left on the last block, and the reported size is that block's.
        EXPECT_EQ(engine().ArchiveFileSize(), fs::file_size(host(last)));
        EXPECT_FALSE(fs::exists(host(dir + "/set.00" + std::to_string(c.blocks + 1))));
        EXPECT_LE(fs::file_size(host(dir + "/set.001")), c.firstBlock);
        for (int i = 2; i <= c.blocks; ++i)
            EXPECT_LE(fs::file_size(host(dir + "/set.00" + std::to_string(i))), c.block);
        // Each local header sits whole inside the block its entry names.
        for (int i = 0; i < engine().EntryCount(); ++i) {
            // DiskNumberStart counts from 0, while block files are numbered from 1. A local header
            // is 30 fixed bytes, then the name, starting with PK\3\4.
            const TZipHeaderInfo& entry = engine().Entry(i);
            const std::string block =
                get(dir + "/set.00" + std::to_string(entry.DiskNumberStart + 1));
            ASSERT_LE(entry.RelativeOffset + 30u + entry.StoredName.size(), block.size());
            EXPECT_EQ(block.substr(entry.RelativeOffset, 4), "PK\x03\x04");
            EXPECT_EQ(block.substr(entry.RelativeOffset + 30, entry.StoredName.size()),
                      entry.StoredName);
        }

        // Read again from the last block: the earlier ones are found by number.
        engine().CloseArchive();
        // Plain mode for reading; opening the last block is enough.
        engine().MultiZipInfo.MultiMode = mmNone;
        engine().SetZipName(z(last));
        EXPECT_TRUE(engine().TestArchive());
        engine().SetDestDir(z(dir + "/out"));
        engine().RecreateDirs = false;
        engine().DoAll = true;
        EXPECT_EQ(engine().ExtractEntries(), 3);
        EXPECT_EQ(get(dir + "/out/a.bin"), randomBytes(70000, 11));
        EXPECT_EQ(get(dir + "/out/c.bin"), randomBytes(50000, 12));
    }
}

TEST_F(ZipWriter, BlockArchiveKeepsItsDirectoryBesideTheFirstBlock) {
    put("a.bin", randomBytes(70000, 11));
    put("b.bin", randomBytes(70000, 12));
    engine().MultiZipInfo.MultiMode = mmBlocks;
    engine().MultiZipInfo.FirstBlockSize = 60000;
    engine().MultiZipInfo.BlockSize = 60000;
    engine().MultiZipInfo.SaveZipInfoOnFirstDisk = true;
    ASSERT_EQ(writeArchive("set.zip", {z("a.bin"), z("b.bin")}), 2);
    EXPECT_EQ(engine().ZipName(), z("set.003"));
    // set.zfc is the directory copy beside set.001.
    ASSERT_TRUE(fs::exists(host("set.zfc")));
    // The reserve is kept for the rest of the run.
    EXPECT_EQ(engine().MultiZipInfo.SaveOnFirstDisk, 22u + 2048u + 2u * 83u);

    // Opened by its first block, the archive reads its directory from the copy, asking nobody.
    engine().CloseArchive();
    int incomplete = 0;
    // Counts calls; zero means the engine never reported the archive as incomplete.
    engine().OnInCompleteZip = [&](ZipEngine&, TIncompleteZipMode&) { ++incomplete; };
    std::vector<int> requested;
    engine().OnGetNextDisk = [&](ZipEngine&, int disk, std::string& name) {
        requested.push_back(disk);
        // Answers each request with the block file of that number.
        name = z("set.00" + std::to_string(disk));
    };
    engine().SetZipName(z("set.001"));
    engine().ReadDirectory();
    EXPECT_EQ(incomplete, 0);
    EXPECT_EQ(engine().EntryCount(), 2);
    EXPECT_TRUE(engine().TestArchive());
    // Only the later blocks are asked for, while testing; the directory needed none.
    EXPECT_EQ(requested, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace brx::zip::test

namespace brx::zip::test {
namespace {

class ZipWriterUpdates : public ZipFixture {
  protected:
    // Every file left in the test folder whose name ends in "~brx".
    std::vector<std::string> Leftovers() {
        // Walks the whole test folder, subfolders included, matching kTemporarySuffix anywhere in
        // a file name.
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root()))
            if (entry.path().filename().string().find(kTemporarySuffix) != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    }
    std::set<std::string> BlockFiles(const std::string& dir) {
        std::set<std::string> names;
        // Names only, so the set compares directly with the expected block names.
        for (const auto& entry : fs::directory_iterator(host(dir)))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// A block write onto an existing block archive takes its entries over, whether the old or the
// new archive is one file or several blocks; blocks the new archive no longer needs go.
TEST_F(ZipWriterUpdates, BlockWriteOntoAnExistingArchiveKeepsItsEntries) {
    struct Case {
        const char* name;
        std::vector<std::string> first, second;  // files of the two writes
        std::set<std::string> blocksAfter;
    };
    // The same list twice, in the last case, marks an update of a changed file rather than an
    // added one.
    const Case cases[] = {
        {"one block stays one block", {"one.txt"}, {"two.txt"}, {"u.zip"}},
        {"one block grows into three", {"one.txt"}, {"big.bin"}, {"u.001", "u.002", "u.003"}},
        {"three blocks grow into four",
         {"big.bin"},
         {"more.bin"},
         {"u.001", "u.002", "u.003", "u.004"}},
        {"three blocks shrink into one file", {"big.bin"}, {"big.bin"}, {"u.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so blocks of one case never meet another.
        const std::string dir = std::string("case-") + std::to_string(&c - cases);
        put(dir + "/one.txt", "one\n");
        put(dir + "/two.txt", "two\n");
        put(dir + "/big.bin", randomBytes(120000, 1));
        put(dir + "/more.bin", randomBytes(40000, 2));
        engine().MultiZipInfo.MultiMode = mmBlocks;
        // 50000-byte blocks: big.bin's 120000 random bytes need three, and with more.bin added,
        // four.
        engine().MultiZipInfo.FirstBlockSize = engine().MultiZipInfo.BlockSize = 50000;
        engine().CloseArchive();
        std::vector<std::string> list;
        for (const auto& name : c.first) list.push_back(z(dir + "/" + name));
        writeArchive(dir + "/u.zip", list);
        if (c.first == c.second) {
            // The file changed since: its new, smaller content takes the entry's place.
            put(dir + "/big.bin", "small now\n");
            // Set an hour ahead, so the file is newer than its entry and replaces it.
            fs::last_write_time(host(dir + "/big.bin"),
                                fs::file_time_type::clock::now() + std::chrono::hours(1));
        }
        list.clear();
        for (const auto& name : c.second) list.push_back(z(dir + "/" + name));
        engine().CloseArchive();
        writeArchive(dir + "/u.zip", list);

        std::set<std::string> expected;
        // The stored names must be the union of both writes.
        for (const auto& name : c.first) expected.insert(z(dir + "\\" + name));
        for (const auto& name : c.second) expected.insert(z(dir + "\\" + name));
        EXPECT_EQ(StoredNames(engine()), expected);
        std::set<std::string> files = BlockFiles(dir);
        // Removing the source files leaves only the archive's own files.
        for (const char* source : {"one.txt", "two.txt", "big.bin", "more.bin"})
            files.erase(source);
        EXPECT_EQ(files, c.blocksAfter);
        EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());

        // Read back from its last part by a fresh engine, and by Info-ZIP on the joined blocks.
        ZipEngine reader(machine());
        // The set's last name in sorted order is u.zip or the highest-numbered block.
        reader.SetZipName(z(dir + "/" + *c.blocksAfter.rbegin()));
        EXPECT_TRUE(reader.TestArchive());
        reader.ReadDirectory();
        EXPECT_EQ(StoredNames(reader), expected);
        // Info-ZIP reads a split archive as j.z01, j.z02 and so on, ending in j.zip; "zip -s 0
        // --out" joins these into one file.
        std::string join = "cd " + dir + " && ";
        if (c.blocksAfter.size() == 1) {
            join += "cp u.zip joined.zip";
        } else {
            for (std::size_t part = 1; part < c.blocksAfter.size(); ++part)
                join += "cp u.00" + std::to_string(part) + " j.z0" + std::to_string(part) + " && ";
            join += "cp u.00" + std::to_string(c.blocksAfter.size()) +
                    " j.zip && zip -qs 0 j.zip --out joined.zip";
        }
        ASSERT_EQ(sh(join), 0);
        EXPECT_EQ(sh("unzip -tq " + dir + "/joined.zip"), 0);
    }
}

// On a drive that keeps case, xt_mark.h and xt_MARK.h are two files: both are stored, and an
// update keeps both. On a machine's drive one file named twice, in two spellings, is still
// stored once.
TEST_F(ZipWriterUpdates, NamesThatDifferOnlyInCaseAreTwoFiles) {
    put("cases/xt_mark.h", "lower\n");
    put("cases/xt_MARK.h", "upper\n");
    put("cases/other.h", "other\n");
    // 3: the two case spellings are separate files, and other.h, named twice, is stored once.
    EXPECT_EQ(writeArchive("cases.zip", {z("cases") + "\\*.*", z("cases\\other.h")}), 3);
    EXPECT_EQ(
        StoredNames(engine()),
        (std::set<std::string>{z("cases\\xt_mark.h"), z("cases\\xt_MARK.h"), z("cases\\other.h")}));
    engine().CloseArchive();
    // Nothing changed, so the update adds nothing and keeps all three.
    EXPECT_EQ(writeArchive("cases.zip", {z("cases") + "\\*.*"}), 0);
    EXPECT_EQ(engine().EntryCount(), 3);

    // Another unzip program gives each back with its own content.
    std::string lower, upper;
    EXPECT_EQ(sh("unzip -p cases.zip '*/xt_mark.h'", &lower), 0);
    EXPECT_EQ(sh("unzip -p cases.zip '*/xt_MARK.h'", &upper), 0);
    EXPECT_EQ(lower, "lower\n");
    EXPECT_EQ(upper, "upper\n");
}

TEST(ZipWriterOnAMachine, OneFileInTwoSpellingsIsStoredOnce) {
    brx::test::TestMachine windows;
    // Only the lower-case spelling exists; the upper-case name in the list reaches the same file
    // on this machine's C:.
    windows.writeFile("C:\\cases\\other.h", "other\n");
    ZipEngine engine(windows.platform());
    engine.UseProgramSettings();
    engine.MultiZipInfo.MultiMode = mmNone;
    engine.SetZipName("C:\\cases.zip");
    engine.FilesList = {"C:\\cases\\*.*", "C:\\CASES\\OTHER.H"};
    // The mask and the second spelling find one file, which is stored once.
    EXPECT_EQ(engine.WriteArchive(), 1);
    EXPECT_EQ(engine.EntryCount(), 1);
}

}  // namespace
}  // namespace brx::zip::test
