/*
 * Tests how the restore page turns a chosen source into a restore start, with the restore run
 * replaced by a callback that records each start's path, source kind and extents in started. The
 * fixture registers backup set directories by creating them both through the program's platform
 * and on the host, and lists each one under the next numbered key of the settings file's Backup
 * Directories section. SetTime moves directory times so that tests can decide which set is the
 * newest. Each test loads the page, picks a source or a set, and then presses Restore or examines
 * a directory directly. It then checks what was started and which messages reached the user
 * interface, where answers to prompts are queued beforehand with PushAnswer.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "restore/RestoreSources.h"
#include "support/ProgramOnMachine.h"

namespace brx::restore {
namespace {

using test::ProgramOnMachine;

// One recorded restore start: where the page would restore from, the kind of source it settled on,
// and the extents ticked at that moment.
struct Started {
    std::string path;
    RestoreSourceKind kind = RestoreSourceKind::BackupSet;
    RestoreExtents extents;
};

// The page with the restore run replaced by a recorder: these tests are about what the page
// resolves, not about restoring.
struct Sources : ::testing::Test {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    std::vector<Started> started;
    // Declared after program and started, so both are already initialised when the page is built
    // on them; the lambda reads started only when a restore is started.
    RestorePage page{program, [this](const std::string& path, RestoreSourceKind kind,
                                     const RestoreExtents& extents) {
                         started.push_back({path, kind, extents});
                     }};

    // A backup set directory holding the named files, listed as the next backup set.
    void AddSet(const std::string& directory, const std::vector<std::string>& files) {
        // The directory is made known through the platform's file interface with its trailing
        // backslash cut off, and it is also created on the host so that writeFile can place the
        // files in it.
        program.platform.files().createDirectory(directory.substr(0, directory.size() - 1));
        std::filesystem::create_directories(m.machine.host(directory));
        for (const auto& file : files) m.machine.writeFile(directory + file, "content of " + file);
        // Keys count up from 1 in the order of the AddSet calls: with two sets already listed, the
        // new one goes under key 3.
        const int key = static_cast<int>(program.platform.profile()
                                             .keys(program.paths.settingsFile, "Backup Directories")
                                             .size()) +
                        1;
        program.platform.profile().write(program.paths.settingsFile, "Backup Directories",
                                         std::to_string(key), directory);
    }
    // Stamps the host directory with a fixed base time plus the given seconds, so a larger value
    // makes the set newer; the trailing separator is dropped so the time lands on the directory
    // itself.
    void SetTime(const std::string& directory, int secondsAfter) {
        std::string path = m.machine.host(directory);
        if (path.back() == '/') path.pop_back();
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type(std::chrono::seconds(1700000000 + secondsAfter)));
    }
    std::vector<std::string> Messages() { return m.ui().Messages(); }
    // Loads the page and refills the list every time, so sets added since the last choice are
    // included; index 0 is the "Most Recent Backup" entry and the sets follow from index 1.
    void ChooseSet(int index) {
        page.Load();
        page.FillBackupList();
        page.ChooseBackup(index);
    }
};

// Both sets are named Monday. Choosing index 1 shows the plain name, and the restore starts from
// the second directory's win.inz with Windows Crash ticked, although no tick was clicked.
TEST_F(Sources, TwoSetsWithTheSameNameRestoreTheLaterOne) {
    AddSet("C:\\Backups\\First\\Monday\\", {"win.inz"});
    AddSet("C:\\Backups\\Second\\Monday\\", {"win.inz"});
    ChooseSet(1);
    EXPECT_EQ(page.sourceItems[kBrellixBackupsSource], "Brellix Backup - Monday");
    page.RestoreClick();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].path, "C:\\Backups\\Second\\Monday\\win.inz");
    EXPECT_EQ(started[0].kind, RestoreSourceKind::BackupSet);
    EXPECT_TRUE(started[0].extents.winCrash);
}

// On equal times the earlier-listed A is the most recent. Making B 60 seconds newer changes the
// result of the next click without a reload, so the newest set is looked up when Restore is
// pressed.
TEST_F(Sources, MostRecentBackupIsTheNewestDirectoryAndTheEarlierOnEqualTimes) {
    AddSet("C:\\Backups\\A\\", {"win.inz"});
    AddSet("C:\\Backups\\B\\", {"win.inz"});
    SetTime("C:\\Backups\\A\\", 0);
    SetTime("C:\\Backups\\B\\", 0);
    ChooseSet(0);
    page.RestoreClick();
    SetTime("C:\\Backups\\B\\", 60);
    page.RestoreClick();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].path, "C:\\Backups\\A\\win.inz");
    EXPECT_EQ(started[1].path, "C:\\Backups\\B\\win.inz");
}

// Cut is 60 seconds newer than Good but holds unfinished.brx, so it is listed with "(unfinished)"
// and Most Recent still resolves to Good.
TEST_F(Sources, ASetWhoseRunNeverEndedIsShownUnfinishedAndNeverTheMostRecent) {
    AddSet("C:\\Backups\\Good\\", {"win.inz"});
    AddSet("C:\\Backups\\Cut\\", {"win.inz", "unfinished.brx"});
    SetTime("C:\\Backups\\Good\\", 0);
    SetTime("C:\\Backups\\Cut\\", 60);
    ChooseSet(0);
    EXPECT_EQ(page.backupList,
              (std::vector<std::string>{"Most Recent Backup", "Good", "Cut (unfinished)"}));
    page.RestoreClick();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].path, "C:\\Backups\\Good\\win.inz");

    // Chosen by name, the cut-off set is restored from all the same, and says what it is.
    ChooseSet(2);
    // The unfinished label also appears in the source line once the set is chosen by name.
    EXPECT_EQ(page.sourceItems[kBrellixBackupsSource], "Brellix Backup - Cut (unfinished)");
    page.RestoreClick();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].path, "C:\\Backups\\Cut\\win.inz");

    // The marker itself is never what a set is restored from.
    AddSet("C:\\Backups\\Empty\\", {"unfinished.brx"});
    // With Windows Crash off, a directory whose only file is the marker counts as having no set:
    // nothing starts and the empty-set message appears.
    page.ClickWinCrash(false);
    page.GetCompressType("C:\\Backups\\Empty\\");
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(Messages().back(),
              "Brellix 2000: No Backup Set Found.\r\rPlease make a backup first.");
}

// No answer is queued, so the prompt for the last disk goes unanswered and the search ends after
// this single message.
TEST_F(Sources, NobodyInsertingTheLastDiskEndsTheSearchForIt) {
    page.Load();
    page.source = kDisketteSource;
    page.RestoreClick();  // A: holds an empty diskette, and nobody is there to change it
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Insert Disk - Brellix 2000: Please insert the "
                                                   "last disk with user.daz or user.da- on it."});
}

// After ChangeSource runs from the page and the settings are written, the diskette source is
// stored as RestoreType "2".
TEST_F(Sources, TheChosenSourceIsSavedWithTheSettings) {
    page.Load();
    page.source = kDisketteSource;
    page.ChangeSource(ChangeSender::Page);
    program.WriteSettings();
    EXPECT_EQ(program.platform.profile().readString(program.paths.settingsFile,
                                                    "RestorePreferences", "RestoreType", ""),
              "2");
}

TEST_F(Sources, ASetIsExaminedForWhatItHolds) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool winCrash;
        const char* startedFile;  // null: nothing started
        RestoreSourceKind kind;
        const char* message;
    };
    // Trace of the cases: win.inz is the start file even when it is split into win.001 and
    // win.002; user.ini without a registry fails only because Windows Crash is ticked; user0
    // starts a plain set; sam._ starts repair copies; an empty directory has no set.
    const Case cases[] = {
        {"archived set",
         {"registry.daz", "win.inz", "boot.inz"},
         true,
         "win.inz",
         RestoreSourceKind::BackupSet,
         nullptr},
        {"set in blocks, win.inz over two",
         {"registry.001", "registry.002", "win.001", "win.002"},
         true,
         "win.inz",
         RestoreSourceKind::BackupSet,
         nullptr},
        {"user.ini but no registry",
         {"user.ini", "appdata.zip"},
         true,
         nullptr,
         RestoreSourceKind::BackupSet,
         "Brellix 2000: No Registry found in Backup Set.\r\rPlease choose another Backup Set or "
         "uncheck Windows Crash."},
        {"plain set",
         {"user.ini", "user0", "SYSTEM", "win.ini"},
         true,
         "user0",
         RestoreSourceKind::PlainBackupSet,
         nullptr},
        {"compressed repair copies",
         {"sam._", "system._"},
         false,
         "sam._",
         RestoreSourceKind::RepairCopies,
         nullptr},
        {"empty set",
         {},
         false,
         nullptr,
         RestoreSourceKind::BackupSet,
         "Brellix 2000: No Backup Set Found.\r\rPlease make a backup first."},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        m.ui().ClearEvents();
        // Set1, Set2 and so on, one new directory per case. Earlier sets stay listed but are never
        // examined again, and started and the UI events are cleared for each case.
        const std::string directory = "C:\\Sets\\Set" + std::to_string(++number) + "\\";
        AddSet(directory, c.files);
        page.Load();
        page.ClickWinCrash(c.winCrash);
        page.GetCompressType(directory);
        if (c.startedFile) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].path, directory + c.startedFile);
            EXPECT_EQ(started[0].kind, c.kind);
        } else {
            EXPECT_TRUE(started.empty());
        }
        EXPECT_EQ(Messages(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST_F(Sources, UnavailableSourcesAreAnnouncedAndTheChoiceMovesOn) {
    page.Load();
    page.spareAvailable = false;
    page.repairAvailable = false;
    page.source = kRepairRegistrySource;
    // With neither the spare nor the repair registry available and no backups listed, the wizard's
    // request for the repair source is announced and falls through to the diskette source.
    const SourceChange change = page.ChangeSource(ChangeSender::Wizard);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Brellix 2000: Repair Registry Not Available"});
    EXPECT_EQ(page.source, kDisketteSource);  // no spare registry and no backups either
    EXPECT_TRUE(change.notAvailable);
    EXPECT_TRUE(page.winUsers.enabled);

    // Once a set exists, the backup list is shown only for a change made on the page itself, not
    // for one made from the wizard.
    AddSet("C:\\Backups\\A\\", {"win.inz"});
    page.source = kBrellixBackupsSource;
    EXPECT_TRUE(page.ChangeSource(ChangeSender::Page).showBackupList);
    EXPECT_FALSE(page.ChangeSource(ChangeSender::Wizard).showBackupList);
}

// Each refused press leaves one message: no source, a directory that is not a diskette, a drive
// letter the machine lacks, and a path with no drive at all.
TEST_F(Sources, TheRestoreButtonRefusesWhatItCannotUse) {
    page.Load();
    page.source = kNoSource;
    page.RestoreClick();
    page.source = kDisketteSource;
    m.ui().PushAnswer("C:\\Temp");
    page.RestoreClick();
    // A path typed into the chooser that names no drive of this computer is no diskette either.
    m.ui().PushAnswer("Q:\\");
    page.RestoreClick();
    m.ui().PushAnswer("/home/someone");
    page.RestoreClick();
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Brellix 2000: Please select a Backup to restore.",
                                        "Brellix 2000: The Directory specified is incorrect.",
                                        "Brellix 2000: The Directory specified is incorrect.",
                                        "Brellix 2000: The Directory specified is incorrect."}));
    page.source = kRepairRegistrySource;
    page.repairAvailable = false;
    page.RestoreClick();
    EXPECT_TRUE(started.empty());
    // None of the refused presses, including the one on the unavailable repair source, leaves the
    // Bootup Action setting other than "0".
    EXPECT_EQ(
        program.platform.profile().readString(program.paths.settingsFile, "Bootup", "Action", ""),
        "0");
}

TEST_F(Sources, ARepairRestoreIsConfirmedAndStartsFromTheRepairDirectory) {
    page.Load();
    page.source = kRepairRegistrySource;
    page.repairAvailable = true;
    // "Yes" answers the confirmation question, and the start is then made from the Windows
    // directory's repair subdirectory as repair copies.
    m.ui().PushAnswer("Yes");
    page.RestoreClick();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].path, m.Windows() + "repair\\");
    EXPECT_EQ(started[0].kind, RestoreSourceKind::RepairCopies);
    EXPECT_EQ(
        Messages(),
        std::vector<std::string>{
            "Brellix 2000: Are you sure you want to Restore to the Repair Registry?\r\rContinue?"});
}

// user1's recorded hive lies in this machine's own profile directory, so its name is the mask;
// once the MultiUsers section is gone, the mask falls back to user0.
TEST_F(Sources, UserHiveMaskFollowsTheRecordedProfileDirectory) {
    const std::string directory = "C:\\Sets\\Users\\";
    AddSet(directory, {});
    const std::string index = directory + "user.ini";
    program.platform.profile().write(index, "MultiUsers", "user0",
                                     "C:\\Documents and Settings\\Guest\\NTUSER.DAT");
    program.platform.profile().write(index, "MultiUsers", "user1",
                                     program.paths.userProfile + "NTUSER.DAT");
    EXPECT_EQ(page.UserHiveMask(directory), "user1");
    program.platform.profile().deleteSection(index, "MultiUsers");
    EXPECT_EQ(page.UserHiveMask(directory), "user0");
}

}  // namespace
}  // namespace brx::restore
