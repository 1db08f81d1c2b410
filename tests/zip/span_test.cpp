// Spanning over diskettes in drive A: of a small machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/TestMachine.h"
#include "zip/ZipEngine.h"

namespace brx::zip {
namespace {

namespace fs = std::filesystem;

// Fills `size` bytes from a Mersenne Twister seeded with `seed`, keeping the low 8 bits of each
// draw. The same seed gives the same bytes, so a test can build the expected content again instead
// of storing it.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Each test starts with three source files on C:, 1200000 + 1200000 + 800000 bytes, which is more
// than two diskettes of 1457664 bytes hold. It also starts with one blank diskette in A: and a
// disk-request handler that records every request and changes the media.
class ZipSpan : public ::testing::Test {
  protected:
    ZipSpan() {
        m_machine.writeFile("C:\\data\\one.bin", RandomBytes(1200000, 1));
        m_machine.writeFile("C:\\data\\two.bin", RandomBytes(1200000, 2));
        m_machine.writeFile("C:\\data\\three.bin", RandomBytes(800000, 3));
        m_engine.UseProgramSettings();
        m_disks.push_back(m_machine.insertDiskette("disk1"));
        // The handler acts for a user who swaps diskettes. Disk 0 means the last disk handed out,
        // so number = m_disks.size(). A number past the known disks inserts a fresh diskette named
        // "disk<n>", and any other number puts the kept diskette back in A:. With disk1 and disk2
        // known, request 3 creates disk3, request 1 remounts disk1, and request 0 then remounts
        // disk3. `name` is left as it is.
        m_engine.OnGetNextDisk = [this](ZipEngine&, int disk, std::string& name) {
            m_requests.push_back(disk);
            const int number = disk == 0 ? static_cast<int>(m_disks.size()) : disk;
            if (number > static_cast<int>(m_disks.size()))
                m_disks.push_back(m_machine.insertDiskette("disk" + std::to_string(number)));
            else
                m_machine.hosted().setDriveMedia('A', m_disks[number - 1]);
            (void)name;
        };
    }

    // Writes the three source files to the diskette archive with the current settings and returns
    // WriteArchive's result, which the tests compare with 3.
    int writeBackup() {
        m_engine.SetZipName("A:\\backup.zip");
        m_engine.FilesList = {"C:\\data\\one.bin", "C:\\data\\two.bin", "C:\\data\\three.bin"};
        return m_engine.WriteArchive();
    }

    test::TestMachine m_machine;
    // Built from m_machine, so m_machine must stay declared above it, since members are
    // initialised in declaration order.
    ZipEngine m_engine{m_machine.platform()};
    // Host folders of the inserted diskettes, in insertion order: index n - 1 holds disk n.
    std::vector<std::string> m_disks;
    // Disk numbers passed to OnGetNextDisk, in the order they were asked for.
    std::vector<int> m_requests;
};

TEST_F(ZipSpan, FillsDiskettesAndReadsThemBack) {
    // With this set, the first disk also receives backup.zfc, a copy of the directory, and the
    // first disk's part is kept small enough to leave room for it.
    m_engine.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
    std::vector<int> percents;
    m_engine.OnTotalPercentDone = [&](ZipEngine&, int percent) { percents.push_back(percent); };
    ASSERT_EQ(writeBackup(), 3);
    EXPECT_EQ(percents.back(), 100);
    // Two further disks while writing, then disk 1 for the directory copy and the last one again.
    EXPECT_EQ(m_requests, (std::vector<int>{2, 3, 1, 0}));
    ASSERT_EQ(m_disks.size(), 3u);
    // No part may be larger than the byte limit each diskette is given here.
    for (const auto& disk : m_disks) EXPECT_LE(fs::file_size(disk + "/backup.zip"), 1457664u);
    EXPECT_TRUE(fs::exists(m_disks[0] + "/backup.zfc"));
    // The first disk keeps room for the directory copy.
    EXPECT_LE(fs::file_size(m_disks[0] + "/backup.zip") + fs::file_size(m_disks[0] + "/backup.zfc"),
              1457664u);

    // Read back from the last disk, which holds the directory; the others are asked for.
    m_engine.CloseArchive();
    // Cleared so that only the requests of the read phase are checked.
    m_requests.clear();
    m_engine.SetZipName("A:\\backup.zip");
    // The last diskette is still in A: after the write, since request 0 remounted it, so the
    // directory is read from there.
    m_engine.ReadDirectory();
    EXPECT_EQ(m_engine.EntryCount(), 3);
    m_engine.SetDestDir("C:\\restored");
    m_engine.DoAll = true;
    m_engine.RecreateDirs = false;
    EXPECT_EQ(m_engine.ExtractEntries(), 3);
    EXPECT_EQ(m_machine.readFile("C:\\restored\\two.bin"), RandomBytes(1200000, 2));
    // Extraction first asks for disk 1, where the data of the first entry starts.
    EXPECT_EQ(m_requests.front(), 1);

    // From the first disk, the directory copy beside it is enough to start.
    m_engine.CloseArchive();
    // Puts the first diskette back; reading starts from it and the .zfc beside it, so only disks 2
    // and 3 are asked for.
    m_machine.hosted().setDriveMedia('A', m_disks[0]);
    m_engine.SetZipName("A:\\backup.zip");
    m_requests.clear();
    EXPECT_TRUE(m_engine.TestArchive());
    EXPECT_EQ(m_requests, (std::vector<int>{2, 3}));
}

TEST_F(ZipSpan, FullDisketteFailsAndLeavesNoPartialArchive) {
    // One archive file without spanning, so the roughly 3.2 MB of input cannot fit on one
    // diskette.
    m_engine.MultiZipInfo.MultiMode = mmNone;
    try {
        writeBackup();
        // Reached only if WriteArchive returns instead of throwing.
        FAIL() << "3 MB fitted on a diskette";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::ENotEnoughRoom);
        EXPECT_EQ(std::string(error.what()), "Not enough room to write archive");
    }
    // The failed write removed what it had begun on the diskette.
    EXPECT_FALSE(fs::exists(m_disks[0] + "/backup.zip"));
}

// Only a full disk is "Not enough room": an archive that cannot be created at all says so with
// its name, whichever way it is written.
TEST_F(ZipSpan, ArchiveThatCannotBeCreatedIsNoMatterOfRoom) {
    // One small file, so room is short only where a case fills the diskette first.
    m_machine.writeFile("C:\\small\\a.txt", "a small file");
    struct Case {
        const char* name;
        TMultiMode mode;
        const char* archive;
        ErrorKind kind;
        const char* text;
    };
    const Case cases[] = {
        {"one file, missing folder", mmNone, "C:\\nowhere\\a.zip", ErrorKind::ECantCreate,
         "Unable to create C:\\nowhere\\a.zip"},
        {"blocks, missing folder", mmBlocks, "C:\\nowhere\\a.zip", ErrorKind::ECantCreate,
         "Unable to create C:\\nowhere\\a.001"},
        {"span, missing folder", mmSpan, "A:\\nowhere\\a.zip", ErrorKind::ECantCreate,
         "Unable to create A:\\nowhere\\a.zip"},
        {"one file, CD", mmNone, "D:\\a.zip", ErrorKind::ECantCreate, "Unable to create D:\\a.zip"},
        {"span, CD", mmSpan, "D:\\a.zip", ErrorKind::ECantCreate, "Unable to create D:\\a.zip"},
        {"one file, full diskette", mmNone, "A:\\a.zip", ErrorKind::ENotEnoughRoom,
         "Not enough room to write archive"},
        {"span, full diskette", mmSpan, "A:\\a.zip", ErrorKind::ENotEnoughRoom,
         "Not enough room to write archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh diskette per case, named after it, so no case sees what an earlier one left.
        m_machine.insertDiskette(c.name);
        // The filler takes the whole byte limit of the diskette, leaving no room for even the
        // small archive.
        if (c.kind == ErrorKind::ENotEnoughRoom)
            m_machine.writeFile("A:\\filler.bin", std::string(1457664, 'f'));
        m_engine.MultiZipInfo.MultiMode = c.mode;
        m_engine.SetZipName(c.archive);
        m_engine.FilesList = {"C:\\small\\a.txt"};
        try {
            m_engine.WriteArchive();
            ADD_FAILURE() << "written";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(std::string(error.what()), c.text);
        }
        // None of these failures reaches a disk request, so the handler never ran.
        EXPECT_TRUE(m_requests.empty());
    }
}

TEST_F(ZipSpan, RefusingADiskCancels) {
    // Clearing `name` refuses the disk; the write must stop with a cancel error rather than go on.
    m_engine.OnGetNextDisk = [](ZipEngine&, int, std::string& name) { name.clear(); };
    try {
        writeBackup();
        FAIL() << "the write went on without a disk";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "User canceled Zip operation");
    }
}

TEST_F(ZipSpan, RefusingADiskWhileReadingCancels) {
    // A complete spanned backup is written first, so there is a multi-disk archive to read.
    ASSERT_EQ(writeBackup(), 3);
    m_engine.CloseArchive();
    // The refusing handler is set only after the write, so only requests made while testing are
    // refused.
    m_engine.OnGetNextDisk = [](ZipEngine&, int, std::string& name) { name.clear(); };
    m_engine.SetZipName("A:\\backup.zip");
    try {
        m_engine.TestArchive();
        FAIL() << "the test went on without a disk";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::EUserCanceled);
        EXPECT_EQ(std::string(error.what()), "User canceled loading new disk.");
    }
}

}  // namespace
}  // namespace brx::zip

namespace brx::zip {
namespace {

// Each disk's part gets its real name before the next disk is asked for, since the disk leaves
// the drive then; a write cancelled at a disk request leaves no temporary part anywhere.
TEST_F(ZipSpan, EachDiskIsNamedWhenFull) {
    // Kept so that requests other than disk 3 are still served by the fixture's handler.
    auto onDisk = m_engine.OnGetNextDisk;
    std::vector<std::vector<std::string>> seen;  // files of the disk being taken out
    // Before each request it lists the files of the newest diskette, which is the one about to
    // leave the drive.
    m_engine.OnGetNextDisk = [&](ZipEngine& engine, int disk, std::string& name) {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(m_disks.back()))
            files.push_back(entry.path().filename().string());
        seen.push_back(files);
        // Refusing disk 3 cancels the write while disk 2 is in the drive.
        if (disk == 3) {
            name.clear();
            return;
        }
        onDisk(engine, disk, name);
    };
    EXPECT_THROW(writeBackup(), Error);
    // Two requests came: disk 2 and disk 3.
    ASSERT_EQ(seen.size(), 2u);
    // Each diskette held only backup.zip when it was to be removed, so its part already had its
    // final name.
    EXPECT_EQ(seen[0], std::vector<std::string>{"backup.zip"});
    EXPECT_EQ(seen[1], std::vector<std::string>{"backup.zip"});
    // After the cancel no temporary part remains on any diskette.
    for (const auto& disk : m_disks)
        for (const auto& entry : fs::directory_iterator(disk))
            EXPECT_EQ(entry.path().filename(), "backup.zip");
}

}  // namespace
}  // namespace brx::zip
