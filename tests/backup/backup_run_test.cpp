/*
 * Runs BackupRun end to end on the bench machine. Each test ticks configuration items and writes
 * package sections into brxset.ini, then starts the program and presses the backup button through
 * Run. It then inspects the set directories, the archives (with Info-ZIP or the program's own
 * ZipEngine), the messages and events the scripted user recorded, and the dates written back to
 * the settings. Settings written with Set, Tick, Configure or AddPackage only count if written
 * before Start, because the program reads them there; after Start a test changes the configuration
 * through Model(). RegistryBackupTest and NtBackupTest only choose a different machine, and they
 * do it in constructors because SetUp builds the machine from those flags.
 */
#include <algorithm>
#include <random>
#include <set>

#include "BackupBench.h"
#include "backup/BackupRun.h"
#include "platform/Error.h"
#include "support/RegistryValues.h"
#include "support/ThrownKind.h"

namespace brx::backup::test {
namespace {

using Names = std::vector<std::string>;

class BackupRunTest : public BackupBench {
  protected:
    // The bench's SetUp must come first: it creates and opens the machine whose profile Configure
    // and Set write into. A test body runs afterwards, so it can still replace the target set
    // here, as several tests do.
    void SetUp() override {
        BackupBench::SetUp();
        // With this date format and the bench's fixed day, 9 December 2026, dated sets land in
        // C:\BACKUPS\12-09-2026\, as later tests expect.
        Configure("Target", "C:\\BACKUPS");
        Set("BackupName", "DateFormat", "mm/dd/yyyy");
    }
    // Places a file under the host directory that backs C:\, creating missing folders. For
    // example, "DATA/a.txt" becomes C:\DATA\a.txt on the machine. Returns the host path.
    std::string HostFile(const std::string& relative, const std::string& content) {
        const fs::path host = fs::path(Host("C:\\")) / relative;
        fs::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << content;
        return host.string();
    }
    // Seeded, so the same bytes and sizes come back on every run. Pseudo-random bytes barely
    // compress, which keeps archive sizes near file sizes for the block and disk-spanning tests.
    static std::string Random(std::size_t size, unsigned seed) {
        std::mt19937 generator(seed);
        std::string data(size, '\0');
        for (auto& c : data) c = static_cast<char>(generator());
        return data;
    }
    void AddPackage(int index, const std::string& name, const std::vector<std::string>& types,
                    const std::vector<std::string>& files) {
        const std::string section = "MultiFiles" + std::to_string(index);
        Set(section, "FileName", name);
        for (std::size_t k = 0; k < types.size(); ++k)
            Set(section, "FileType" + std::to_string(k), "\"" + types[k] + "\"");
        for (std::size_t k = 0; k < files.size(); ++k)
            Set(section, "Files" + std::to_string(k), "\"" + files[k] + "\"");
        Set(section, "Path", "C:\\DATA\\");
        Set(section, "Check1", "1");
    }
    bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Walks the recorded events from the newest, so after several runs it returns the list the
    // latest run showed. Returns an empty list when no warning list was shown.
    std::vector<std::string> LastWarningList() {
        for (auto it = ui.Events().rbegin(); it != ui.Events().rend(); ++it)
            if (it->kind == core::UiEvent::Kind::WarningList) return it->lines;
        return {};
    }
    // unzip's error output goes into the same pipe, so a failed listing shows up as unexpected
    // names rather than as an empty list. Sorting makes the comparison independent of entry order.
    Names ArchiveNames(const std::string& hostArchive) {
        std::istringstream in(UnzipList(hostArchive));
        Names names;
        for (std::string line; std::getline(in, line);) names.push_back(line);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// With neither an item nor a package ticked, the run stops at the nothing-selected message before
// the target directory is made.
TEST_F(BackupRunTest, NothingTickedCreatesNothing) {
    Tick({});
    Start();
    Run();
    EXPECT_TRUE(Contains(ui.Messages(), std::string("Brellix 2000: ") + kNothingSelectedText));
    EXPECT_FALSE(fs::exists(fs::path(Host("C:\\")) / "BACKUPS"));
}

// The first run uses the configuration's default type, which the comment below calls Full. Every
// run that is not a replace adds one set entry, which gives three entries after three runs and
// five after five.
TEST_F(BackupRunTest, DifferentialLeavesArchiveBitsAndIncrementalClearsThem) {
    Tick({1, 2});
    Start();
    Run();  // Full clears the bits
    const std::string autoexec = layout.windowsDirectory + "\\system32\\autoexec.nt";
    EXPECT_EQ(machine->files().getAttributes(autoexec) & platform::kAttrArchive, 0u);
    // Appending through the host file changes the file. The ASSERT makes sure the machine reports
    // the archive bit again before the differential runs rely on it.
    std::ofstream(Host(autoexec), std::ios::app) << "rem changed\r\n";
    ASSERT_NE(machine->files().getAttributes(autoexec) & platform::kAttrArchive, 0u);

    // Neither differential run clears the bit, so both sets hold the changed file and the bit is
    // still set afterwards.
    Model().backupType = core::kBackupDifferential;
    Run();
    Run();
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(SetContents(entries[1]), Names{"autoexec.ntz"});
    EXPECT_EQ(SetContents(entries[2]), Names{"autoexec.ntz"});
    EXPECT_NE(machine->files().getAttributes(autoexec) & platform::kAttrArchive, 0u);

    // The first incremental run takes the file and clears its bit. The second finds nothing
    // changed, yet still leaves an empty set with its own entry.
    Model().backupType = core::kBackupIncremental;
    Run();
    Run();
    ASSERT_EQ(Entries().size(), 5u);
    EXPECT_EQ(SetContents(Entries()[3]), Names{"autoexec.ntz"});
    EXPECT_TRUE(SetContents(Entries()[4]).empty());
    for (const auto& set : Entries()) ExpectArchivesPass(set);
}

// Two runs into one fixed target keep a single entry and the same two archive names, with no
// numbered copies. The run also writes the Last Backup year and LastDay of configuration 1 from
// the bench's date.
TEST_F(BackupRunTest, ReplaceTwiceRewritesTheSameArchivesUnderOneEntry) {
    Tick({1, 7});
    Configure("BackupType", "3");
    Configure("Target", "C:\\BACKUPS\\SAME");
    Start();
    Run();
    Run();
    EXPECT_EQ(Entries(), Names{"C:\\BACKUPS\\SAME\\"});
    EXPECT_EQ(SetContents("C:\\BACKUPS\\SAME"), (Names{"autoexec.ntz", "boot.inz"}));
    ExpectArchivesPass("C:\\BACKUPS\\SAME");
    EXPECT_EQ(Get("Last Backup", "Year"), "2026");
    EXPECT_EQ(Get("BackupPreferences1", "LastDay"), "9");
}

// Without compression, files are copied as they are. In a dated set the package tree sits under a
// folder named for the drive, "C". In the plain replace target below it starts at WINNT. In both
// cases autoexec.nt lies at the top of the set.
TEST_F(BackupRunTest, UncompressedSetsCopyTreesWithAndWithoutTheDrive) {
    Tick({1});
    Configure("Compress", "0");
    AddPackage(0, "Ini", {}, {"+C:\\WINNT\\win.ini"});
    Start();
    Run();
    const std::string set = Entries().at(0);
    EXPECT_EQ(SetContents(set), (Names{"C", "autoexec.nt"}));
    EXPECT_TRUE(fs::is_regular_file(Host(set) + "/C/WINNT/win.ini"));

    Model().backupType = core::kBackupReplace;
    Model().target = "C:\\PLAIN";
    Run();
    EXPECT_EQ(SetContents("C:\\PLAIN"), (Names{"WINNT", "autoexec.nt"}));
    EXPECT_TRUE(fs::is_regular_file(Host("C:\\PLAIN") + "/WINNT/win.ini"));
}

// The expected list shows how the patterns combine. *.TXT is taken in subfolders too. *.TMP files
// are left out even though a.tmp is also ticked by hand. b.txt is dropped by its own minus entry.
// other.doc comes in by hand although no pattern matches it. Entry names keep the drive as "C:/".
TEST_F(BackupRunTest, PackageArchivesFollowIncludesExcludesAndHandTicks) {
    for (const char* name : {"DATA/a.txt", "DATA/b.txt", "DATA/c.tmp", "DATA/sub/d.txt",
                             "DATA/sub/e.tmp", "DATA/other.doc", "DATA/a.tmp"})
        HostFile(name, name);
    Tick({});
    AddPackage(0, "Docs", {">C:\\DATA\\*.TXT", "->C:\\DATA\\*.TMP"},
               {"+C:\\DATA\\a.tmp", "+C:\\DATA\\other.doc", "-C:\\DATA\\b.txt"});
    Start();
    Run();
    const std::string archive = Host(Entries().at(0)) + "/Docs.zip";
    EXPECT_EQ(UnzipTest(archive), 0);
    EXPECT_EQ(ArchiveNames(archive),
              (Names{"C:/DATA/a.txt", "C:/DATA/other.doc", "C:/DATA/sub/d.txt"}));
}

// The missing file goes into the warning list, between the heading and the count line. The run
// still packs the remaining boot archive and records the backup date.
TEST_F(BackupRunTest, MissingBootFileIsListedAndTheRunGoesOn) {
    Tick({7, 8});
    fs::remove(fs::path(Host("C:\\")) / "bootfont.bin");
    Start();
    Run();
    const auto warnings = LastWarningList();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), kWarningHeading);
    EXPECT_TRUE(Contains(warnings, "C:\\bootfont.bin"));
    EXPECT_EQ(warnings.back(), "1 files backed up.");
    EXPECT_EQ(SetContents(Entries().at(0)), Names{"boot.inz"});
    EXPECT_EQ(Get("Last Backup", "Day"), "9");
}

// Each archive in the set gets one "Verifying" status, with the name the archive has in the set.
TEST_F(BackupRunTest, VerifyTestsEveryPlainArchive) {
    Tick({1, 2});
    Configure("VerifyBackup", "1");
    Start();
    Run();
    Names verified;
    for (const auto& event : ui.Events())
        if (event.kind == core::UiEvent::Kind::ProgressStatus &&
            event.text.rfind("Verifying ", 0) == 0)
            verified.push_back(event.text);
    EXPECT_EQ(verified, (Names{"Verifying autoexec.ntz", "Verifying config.ntz"}));
    // The task bar follows the run: "(Config 1) - <run>% - <archive>%", then the title again.
    Names titles;
    for (const auto& event : ui.Events())
        if (event.kind == core::UiEvent::Kind::ApplicationTitle) titles.push_back(event.text);
    // The bench's scripted user keeps the task-bar titles it was given; after the run the plain
    // product title is shown again.
    EXPECT_TRUE(Contains(titles, "(Config 1) - 33% - 100%")) << ::testing::PrintToString(titles);
    EXPECT_EQ(ui.ApplicationTitle(), "Brellix 2000");
    EXPECT_TRUE(Contains(ui.Messages(), "Brellix 2000: Backup Finished\n\n2 files backed up."));
}

// Blocks are 1000 bytes here. The 700-byte package fits in one block. The 1500-byte package must
// spread over several parts, and its first part may only use the room the first archive left.
TEST_F(BackupRunTest, BlocksContinueWhereThePreviousArchiveStopped) {
    HostFile("DATA/one.bin", Random(700, 1));
    HostFile("DATA/two.bin", Random(1500, 2));
    Tick({});
    AddPackage(0, "One", {"|C:\\DATA\\one.bin"}, {});
    AddPackage(1, "Two", {"|C:\\DATA\\two.bin"}, {});
    Set("MultiFiles1", "Check1", "1");
    Configure("BlockCheck", "1");
    Configure("BlockNumber", "1000");
    Start();
    Run();
    const std::string set = Host(Entries().at(0));
    Names parts = SetContents(Entries().at(0));
    // The first archive stays within one block; the second starts in what is left of it.
    std::uint64_t firstSize = 0;
    // Takes the first "Two" part in sorted order, unless a part whose name contains "001" comes
    // along. For example, if One's archive is 800 bytes, Two's first part may be at most 200
    // bytes.
    std::uint64_t twoFirstPart = 0;
    for (const auto& name : parts) {
        const auto size = fs::file_size(set + "/" + name);
        EXPECT_LE(size, 1000u) << name;
        if (name.rfind("One", 0) == 0) firstSize += size;
        if (name.rfind("Two", 0) == 0 &&
            (twoFirstPart == 0 || name.find("001") != std::string::npos))
            twoFirstPart = size;
    }
    ASSERT_GT(firstSize, 0u);
    EXPECT_LE(twoFirstPart, 1000u - firstSize);
    EXPECT_GT(std::count_if(parts.begin(), parts.end(),
                            [](const std::string& n) { return n.rfind("Two", 0) == 0; }),
              1);
}

// 2.4 MB of incompressible data cannot fit on one diskette, so the run asks for another disk. The
// scripted user then makes a fresh directory and mounts it as A:.
TEST_F(BackupRunTest, SpannedBackupAsksForDisksAndFillsThem) {
    HostFile("DATA/big1.bin", Random(1'200'000, 3));
    HostFile("DATA/big2.bin", Random(1'200'000, 4));
    Tick({});
    AddPackage(0, "Big", {"|C:\\DATA\\*.bin"}, {});
    Configure("Target", "A:\\");
    ui.swapDisks = true;
    Start();
    Run();
    // One fresh disk besides the one the bench starts with. The run then asks for the first disk
    // again, and the scripted user puts the first directory back.
    EXPECT_EQ(ui.disksUsed, 1);
    EXPECT_TRUE(
        Contains(ui.Messages(), "Brellix 2000: Please insert first disk with Big.zip on it"));
    // No entry is recorded for a diskette target.
    EXPECT_TRUE(Entries().empty());
    // Joined in disk order, the parts are one archive that Info-ZIP tests clean.
    ASSERT_TRUE(fs::exists(ui.disks[0] + "/Big.zip"));
    ASSERT_TRUE(fs::exists(ui.disks[1] + "/Big.zip"));
    // zip -s 0 expects the earlier parts as .z01 and so on, with the last part as .zip. That is
    // why the first disk's file is renamed and the second disk's file is not.
    fs::copy_file(ui.disks[0] + "/Big.zip", root + "/Big.z01");
    fs::copy_file(ui.disks[1] + "/Big.zip", root + "/Big.zip");
    ASSERT_EQ(std::system(("cd '" + root + "' && zip -qs 0 Big.zip --out joined.zip").c_str()), 0);
    EXPECT_EQ(UnzipTest(root + "/joined.zip"), 0);
    EXPECT_EQ(ArchiveNames(root + "/joined.zip"), (Names{"C:/DATA/big1.bin", "C:/DATA/big2.bin"}));
    EXPECT_FALSE(program->run.error) << ::testing::PrintToString(program->run.warnings);
}

TEST_F(BackupRunTest, DisketteTargetAsksForADiskAndCancelEndsWithoutDates) {
    Tick({1});
    Configure("Target", "A:\\");
    // The media directory is never created, so drive A: has no disk in it.
    machine->setDriveMedia('A', root + "/no-disk");
    // The queued answer is given to the insert-disk question. Because the run is cancelled, no
    // date is written.
    ui.PushAnswer("Cancel");
    Start();
    Run();
    EXPECT_TRUE(Contains(ui.Messages(), "Insert Disk - Brellix 2000: Please insert a disk."));
    const auto warnings = LastWarningList();
    EXPECT_TRUE(Contains(warnings, kBackupCanceled));
    EXPECT_EQ(Get("Last Backup", "Year"), "");
}

// With DeleteFiles set and a disk already in the drive, the old contents are removed and only the
// new archive remains. The deleting insert-disk warning is not shown.
TEST_F(BackupRunTest, DisketteInTheDriveIsWipedWithoutAQuestion) {
    Tick({1});
    Configure("Target", "A:\\");
    Configure("DeleteFiles", "1");
    fs::create_directories(root + "/machine/A/old");
    std::ofstream(root + "/machine/A/old/letter.txt") << "old";
    Start();
    Run();
    EXPECT_EQ(SetContents("A:\\"), Names{"autoexec.ntz"});
    EXPECT_FALSE(Contains(ui.Messages(),
                          "Insert Disk - Brellix 2000: Please insert a disk.  Warning - "
                          "all data will be deleted from the disk."));
    EXPECT_EQ(UnzipTest(root + "/machine/A/autoexec.ntz"), 0);
}

// Configuration 1 goes to C:\BACKUPS and the flagged configuration 3 to C:\THIRD. Only one
// Finished message appears, with the total of both: 1 file plus 2 files makes 3.
TEST_F(BackupRunTest, OnlyTheLastConfigurationOfAButtonPressReportsTheTotal) {
    Tick({1}, 1);
    Tick({2, 7}, 3);
    Set("BackupPreferences3", "Target", "C:\\THIRD");
    Set("BackupPreferences", "Config3", "1");
    Start();
    EXPECT_FALSE(backup->BackupTickedConfigurations());
    Names finished;
    for (const auto& message : ui.Messages())
        if (message.find("Backup Finished") != std::string::npos) finished.push_back(message);
    EXPECT_EQ(finished, Names{"Brellix 2000: Backup Finished\n\n3 files backed up."});
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Entries()[1].rfind("C:\\THIRD\\", 0), 0u);
}

TEST_F(BackupRunTest, SafeModeWarnsAndBacksUpAllTheSame) {
    // EditMachine rewrites machine.ini and reopens the machine, so the program started next sees
    // safe mode.
    EditMachine("SafeMode=0", "SafeMode=1");
    Tick({7});
    Start();
    Run();
    const auto messages = ui.Messages();
    // Exactly two messages are shown: the safe-mode warning first, then the usual Finished report.
    // The backup itself is not skipped.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::string("Brellix 2000: ") + kSafeModeText);
    EXPECT_EQ(messages[1], "Brellix 2000: Backup Finished\n\n1 files backed up.");
    EXPECT_EQ(SetContents(Entries().at(0)), Names{"boot.inz"});
}

TEST_F(BackupRunTest, CancelInTheProgressWindowEndsTheRunWithOneReport) {
    HostFile("DATA/big.bin", Random(3'000'000, 5));
    struct Case {
        const char* name;
        std::vector<int> ticks;
        // Counted from the pump count taken just before Run. Pump 8 falls after autoexec.nt was
        // stored, while big.bin is still being packed. Pump 1 falls before anything was stored.
        int pump;       // Cancel is pressed at this call of Pump() after the start
        bool setStays;  // something was stored before the Cancel
    };
    const Case cases[] = {
        {"after autoexec.nt", {1}, 8, true},
        {"before anything was stored", {}, 1, false},
    };
    AddPackage(0, "Big", {"|C:\\DATA\\big.bin"}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tick(c.ticks);
        // The backup is dropped before the program, in the same order TearDown uses, because
        // BackupRun was made from that program.
        backup.reset();
        program.reset();  // the Cancel button belongs to the program started next
        Start();
        // Clearing the events means the message and warning checks below see only this case.
        ui.ClearEvents();
        ui.CancelAtPump(ui.PumpCount() + c.pump);
        // Cancelled: nothing after it runs, and the error display has nothing to add.
        EXPECT_EQ(brx::test::ThrownKind([&] { Run(); }), ErrorKind::Cancelled);
        EXPECT_TRUE(Contains(LastWarningList(), "User Cancelled"));
        EXPECT_TRUE(ui.Messages().empty()) << ::testing::PrintToString(ui.Messages());
        EXPECT_EQ(Get("Last Backup", "Year"), "");
        EXPECT_FALSE(ui.ProgressVisible());
        EXPECT_EQ(Entries().size(), c.setStays ? 1u : 0u);
        EXPECT_EQ(fs::exists(fs::path(Host("C:\\BACKUPS")) / "12-09-2026"), c.setStays);
        if (c.setStays) {
            EXPECT_EQ(SetContents(Entries().front()), Names{"autoexec.ntz"});
        }
        // Removing the sets and the recorded directory list lets the next case start with no
        // entries.
        fs::remove_all(Host("C:\\BACKUPS"));
        machine->profile().deleteSection(SettingsFile(), kBackupDirectoriesSection);
    }
}

// The bench machine cannot create a directory on D:. Creating the set throws RunEnded, which
// carries the directory in its text. Neither a room check nor a Finished report follows.
TEST_F(BackupRunTest, ASetThatCannotBeMadeEndsTheRunWithItsOwnMessage) {
    Tick({1});
    Configure("Target", "D:\\BK");  // the installation CD
    Start();
    try {
        Run();
        ADD_FAILURE() << "the run went on";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::RunEnded);
        EXPECT_EQ(std::string(error.what()), "Unable to create D:\\BK\\");
    }
    EXPECT_TRUE(program->run.error);
    for (const auto& message : ui.Messages()) {
        EXPECT_EQ(message.find("Not enough room"), std::string::npos) << message;
        EXPECT_EQ(message.find("Backup Finished"), std::string::npos) << message;
    }
}

// The scripted user here does not swap disks, because swapDisks stays false. A disk request that
// is merely answered must not count as a disk put in. So each question is asked exactly once, and
// the run ends with an error, a warning list and no date.
TEST_F(BackupRunTest, DiskRequestsThatNobodyAnswersAreNeverTakenAsDone) {
    HostFile("DATA/big1.bin", Random(1'000'000, 6));
    HostFile("DATA/big2.bin", Random(1'000'000, 7));
    struct Case {
        const char* name;
        const char* compress;
        const char* question;
    };
    const Case cases[] = {
        {"spanned archive", "1",
         "Brellix 2000: Please note that this is the first disk with Big.zip on it.  Later you "
         "will "
         "be asked to insert it.\n\nPlease insert another disk"},
        {"plain copies", "0", "Next Disk - Brellix ME: Please insert the next disk."},
    };
    Configure("Target", "A:\\");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tick({});
        AddPackage(0, "Big", {"|C:\\DATA\\*.bin"}, {});
        Configure("Compress", c.compress);
        backup.reset();
        program.reset();
        Start();
        ui.ClearEvents();
        // Whether the run throws or returns, only what it showed is checked.
        try {
            Run();
        } catch (const std::exception&) {
            // Either way the run ends; what matters is what it said.
        }
        const Names messages = ui.Messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), c.question), 1)
            << ::testing::PrintToString(messages);
        EXPECT_TRUE(program->run.error);
        EXPECT_FALSE(LastWarningList().empty());
        for (const auto& message : messages)
            EXPECT_EQ(message.find("Backup Finished"), std::string::npos) << message;
        EXPECT_EQ(Get("Last Backup", "Year"), "");
        // Emptying A: gives the next case a blank diskette.
        fs::remove_all(root + "/machine/A");
        fs::create_directories(root + "/machine/A");
    }
}

}  // namespace
}  // namespace brx::backup::test

namespace brx::backup::test {
namespace {

class RegistryBackupTest : public BackupRunTest {
  protected:
    // Set before SetUp runs, because SetUp passes withHives to createMachine.
    RegistryBackupTest() { withHives = true; }
};

// A full set of these six items gives eight archives. registry.daz gathers the hives, and a spare
// copy of it is left in the Windows directory.
TEST_F(RegistryBackupTest, FullSetThenIncrementalWithoutChangesHoldsOnlyTheRegistry) {
    Tick({0, 1, 2, 5, 7, 13});
    Start();
    Run();
    ASSERT_EQ(Entries().size(), 1u);
    const std::string full = Entries()[0];
    EXPECT_EQ(full, "C:\\BACKUPS\\12-09-2026\\");
    EXPECT_EQ(SetContents(full), (Names{"autoexec.ntz", "boot.inz", "config.ntz", "desktop.zip",
                                        "ntldr.--z", "registry.daz", "system.inz", "win.inz"}));
    const std::string registry =
        ::testing::PrintToString(ArchiveNames(Host(full) + "/registry.daz"));
    // PrintToString wraps each name in quotes. Searching for "/" + hive + quote therefore matches
    // only entry names that end in that hive, such as ".../SAM".
    for (const char* hive :
         {"SYSTEM", "SOFTWARE", "SAM", "SECURITY", "DEFAULT", "user0", "user.ini"})
        EXPECT_NE(registry.find(std::string("/") + hive + "\""), std::string::npos)
            << hive << registry;
    EXPECT_TRUE(fs::exists(Host(layout.windowsDirectory + "\\registry.daz")));
    ExpectArchivesPass(full);
    EXPECT_EQ(Get("Last Backup", "Month"), "12");
    EXPECT_FALSE(program->run.error) << ::testing::PrintToString(program->run.warnings);

    // With nothing changed since the full run, the incremental set still holds registry.daz,
    // system.inz and win.inz. Its entry gets "(1)" because the date matches the earlier set.
    Model().backupType = core::kBackupIncremental;
    Run();
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Entries()[1], "C:\\BACKUPS\\12-09-2026(1)\\");
    EXPECT_EQ(SetContents(Entries()[1]), (Names{"registry.daz", "system.inz", "win.inz"}));
    ExpectArchivesPass(Entries()[1]);
}

// Blocks (one file or several) and a diskette hold every hive in registry.daz, the spare copy
// holds them too, and a profile archive holds the files of both its folders.
TEST_F(RegistryBackupTest, BlocksAndDiskettesKeepEveryHiveAndEverySource) {
    struct Case {
        const char* name;
        const char* target;
        const char* blockNumber;  // nullptr: no blocks
        bool split;               // registry.daz lies in numbered blocks
    };
    const Case cases[] = {
        {"blocks larger than the registry", "C:\\BACKUPS", "100000", false},
        {"blocks smaller than the registry", "C:\\BACKUPS", "10000", true},
        {"diskette", "A:\\", nullptr, false},
    };
    HostFile("Documents and Settings/All Users/Desktop/common.txt", "for everybody\n");
    Tick({0, 13});
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().target = c.target;
        Model().blockCheck = c.blockNumber != nullptr;
        Model().blockNumber = c.blockNumber ? c.blockNumber : "";
        // Removing the spare copy first ensures the check below reads the copy this run wrote.
        fs::remove(Host(layout.windowsDirectory + "\\registry.daz"));
        Run();
        EXPECT_FALSE(program->run.error) << ::testing::PrintToString(program->run.warnings);
        // Diskette runs record no entry, so their set is the drive root itself.
        const std::string set = c.blockNumber ? Entries().back() : std::string(c.target);

        // The archive is read from its last part, as a restore reads it.
        std::string last = set + "registry.daz";
        // Finds the highest numbered part by probing registry.001, registry.002 and so on until
        // one is missing.
        for (int part = 1; machine->files().exists(set + "registry.00" + std::to_string(part));
             ++part)
            last = set + "registry.00" + std::to_string(part);
        EXPECT_EQ(last != set + "registry.daz", c.split) << last;
        for (const std::string& archive : {last, layout.windowsDirectory + "\\registry.daz"}) {
            SCOPED_TRACE(archive);
            // The program's own reader works on machine paths and opens a split archive from its
            // last part.
            zip::ZipEngine reader(*machine);
            reader.SetZipName(archive);
            ASSERT_TRUE(reader.TestArchive());
            reader.ReadDirectory();
            std::set<std::string> names;
            for (int i = 0; i < reader.EntryCount(); ++i) names.insert(reader.EntryFileName(i));
            EXPECT_EQ(names, (std::set<std::string>{"SYSTEM", "SOFTWARE", "SAM", "SECURITY",
                                                    "DEFAULT", "user0", "user1", "user.ini"}));
        }
        const std::string desktop =
            ::testing::PrintToString(ArchiveNames(Host(set + "desktop.zip")));
        EXPECT_NE(desktop.find("Shopping list.txt"), std::string::npos) << desktop;
        EXPECT_NE(desktop.find("All Users/Desktop/common.txt"), std::string::npos) << desktop;
        // No temporary "~brx" file may be left anywhere in the bench's directories after a run.
        for (const auto& entry : fs::recursive_directory_iterator(root))
            EXPECT_EQ(entry.path().string().find("~brx"), std::string::npos) << entry.path();
    }
}

TEST_F(RegistryBackupTest, UncompressedSetHoldsPlainHivesAndNotesFilesInUse) {
    Tick({0});
    Configure("Compress", "0");
    // Ticks the live SOFTWARE hive by hand as a package file, next to the hives item.
    AddPackage(0, "Live", {}, {"+C:\\WINNT\\system32\\config\\SOFTWARE"});
    Start();
    Run();
    const std::string set = Entries().at(0);
    for (const char* name :
         {"SYSTEM", "SOFTWARE", "DEFAULT", "user0", "user.ini", "win.ini", "system.ini"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(Host(set)) / name)) << name;
    // The live hive cannot be read: it is taken at the next start instead of being copied.
    const std::string wininit = layout.windowsDirectory + "\\wininit.ini";
    const auto keys = machine->profile().keys(wininit, "Rename");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], *machine->files().shortPathName("C:\\WINNT\\system32\\config\\SOFTWARE"));
    EXPECT_EQ(machine->profile().readString(wininit, "Rename", keys[0], ""),
              *machine->files().shortPathName(set) + "C\\WINNT\\system32\\config\\SOFTWARE");
    EXPECT_FALSE(
        fs::exists(fs::path(Host(set)) / "C" / "WINNT" / "system32" / "config" / "SOFTWARE"));
}

TEST_F(RegistryBackupTest, UserWithoutBackupPrivilegeGetsTheWarningListAndNoHives) {
    // Turns off the user's backup privilege in machine.ini. The reopened machine then refuses the
    // hives, and they are reported in the warning list as keys.
    EditMachine("Backup=1", "Backup=0");
    Tick({0});
    Start();
    Run();
    EXPECT_TRUE(Contains(ui.Messages(),
                         "Brellix 2000: You do not have Backup Privileges.  Backup is "
                         "not possible for this user."));
    const auto warnings = LastWarningList();
    EXPECT_TRUE(Contains(warnings, "SYSTEM key"));
    EXPECT_TRUE(Contains(warnings, "SOFTWARE key"));
    EXPECT_TRUE(program->run.error);
}

}  // namespace
}  // namespace brx::backup::test

namespace brx::backup::test {
namespace {

class NtBackupTest : public BackupRunTest {
  protected:
    // Both flags must be set before SetUp builds the machine.
    NtBackupTest() {
        withHives = true;
        ntEdition = true;
    }
};

TEST_F(NtBackupTest, RegistryAndProfileFoldersOfAnNtMachine) {
    Tick({0, 13});
    Start();
    Run();
    EXPECT_FALSE(program->run.error) << ::testing::PrintToString(program->run.warnings);
    const std::string set = Entries().at(0);
    // The NT set holds only these four archives, and the Finished report uses the NT product name
    // with the run's own file count.
    EXPECT_EQ(SetContents(set), (Names{"desktop.zip", "registry.daz", "system.inz", "win.inz"}));
    ExpectArchivesPass(set);
    EXPECT_TRUE(Contains(ui.Messages(), "Brellix NT: Backup Finished\n\n" +
                                            std::to_string(program->run.fileCount) +
                                            " files backed up."));
}

// The user's Application Data is named "AppData" among the shell folders, and on NT it lies
// in the profile, not below the Windows directory.
class NtApplicationDataTest : public NtBackupTest {
  protected:
    // The folder the shell folders name, made empty; `content` put in it unless null.
    std::string PrepareFolder(const char* content) {
        // The tick is written before Start. The registry value is read only after Start, through
        // the program's platform.
        Tick({12});
        Start();
        const std::string folder = brx::test::RegistryText(
            program->platform.registry(), platform::kHKeyCurrentUser,
            "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData");
        // "<missing>" is what the helper returns when the value is absent.
        EXPECT_NE(folder, "<missing>");
        // The folder is always emptied; it is recreated holding settings.dat only when content is
        // given.
        fs::remove_all(Host(folder));
        if (content) {
            fs::create_directories(Host(folder));
            std::ofstream(Host(folder + "\\settings.dat"), std::ios::binary) << content;
        }
        return folder;
    }
};

TEST_F(NtApplicationDataTest, TheFolderTheShellFoldersNameIsArchived) {
    PrepareFolder("remembered");
    Run();
    EXPECT_FALSE(program->run.error) << ::testing::PrintToString(program->run.warnings);
    const std::string set = Entries().at(0);
    ASSERT_EQ(SetContents(set), Names{"appdata.zip"});
    // The entry path keeps the profile folder name, "Application Data", not the shell-folder value
    // name.
    const Names names = ArchiveNames(Host(set + "appdata.zip"));
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.find("Application Data/settings.dat") != std::string::npos;
    })) << ::testing::PrintToString(names);
}

// Packing nothing would pass for a backup of it.
TEST_F(NtApplicationDataTest, AFolderTheShellFoldersNameButThatIsGoneIsReported) {
    // The registry still names the folder, but it no longer exists. The run must end with an
    // error, and the warning list must name the folder.
    const std::string folder = PrepareFolder(nullptr);
    Run();
    EXPECT_TRUE(program->run.error);
    EXPECT_TRUE(Contains(LastWarningList(), folder)) << ::testing::PrintToString(LastWarningList());
}

}  // namespace
}  // namespace brx::backup::test
