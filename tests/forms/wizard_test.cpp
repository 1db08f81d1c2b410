/*
 * Tests the Backup and Restore Wizard: which pages follow each other for given answers, which
 * buttons each page offers, the messages that refuse a page, and how answers reach the program's
 * settings and its settings file. A final test backs up a demo machine and restores it. The
 * fixture starts the program on a test machine and loads the restore runs page before the wizard
 * is used. Tests set the wizard's public answer fields and then press Next, because a page stores
 * its answers when it is left, not while it shows.
 */
#include "forms/Wizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/Shortcuts.h"
#include "platform/hosted/PendingReplacements.h"
#include "support/ProgramOnMachine.h"

namespace brx::forms {
namespace {

using test::ProgramOnMachine;

// Page numbers are turned into PageText names, so a failed walk prints readable page names instead
// of numbers.
std::vector<std::string> Names(const std::vector<int>& pages) {
    std::vector<std::string> names;
    for (int page : pages) names.push_back(PageText(page).name);
    return names;
}

// Members are built in the order they are declared. The machine starts first, the program comes
// from it, and `runs`, `wizard` and `title` all use the program.
struct WizardTest : ::testing::Test {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    restore::ProgramRuns runs{program};
    Wizard wizard{program, runs};
    std::string title = program.edition.title + ": ";

    // The restore runs page is loaded before any test opens the wizard, because the restore pages
    // read their data from it.
    WizardTest() { runs.Page().Load(); }

    // Reads the settings file directly, with "<missing>" as the default, so a test can tell a key
    // never written from an empty one.
    std::string Ini(const std::string& section, const std::string& key) {
        return program.Settings().File().ReadString(section, key, "<missing>");
    }
    // Presses Next (or Back) until the page stops changing or `last` is reached, and returns
    // the pages shown on the way, the first included.
    std::vector<std::string> Walk(bool forward, int last) {
        // The page shown at the start is part of the result.
        std::vector<int> pages{wizard.Page()};
        // Stops when Next or Back returns false (the page refused, or there is no further page),
        // or when `last` is shown.
        while (pages.back() != last && (forward ? wizard.Next() : wizard.Back()))
            pages.push_back(wizard.Page());
        return Names(pages);
    }
    // Stops after kWizardPages steps, so a loop in the page order cannot hang the test. The
    // asserts sit in a void helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop on
    // failure.
    void GoTo(int page) {
        for (int step = 0; wizard.Page() != page && step < kWizardPages; ++step)
            ASSERT_TRUE(wizard.Next()) << PageText(wizard.Page()).name;
        ASSERT_EQ(wizard.Page(), page);
    }
    // Creates `count` folders on the host and lists them under "Backup Directories" with the keys
    // 1 to `count`. The wizard then finds that many backup sets already made.
    void AddSetEntries(int count) {
        for (int n = 1; n <= count; ++n) {
            const std::string directory = "C:\\Sets\\S" + std::to_string(n);
            std::filesystem::create_directories(m.machine.host(directory));
            program.Settings().File().WriteString("Backup Directories", std::to_string(n),
                                                  directory + "\\");
        }
    }
};

// The first page offers only Next, and Back returns false there. The last restore page offers Back
// and Finish, and Next returns false there. Every page's name maps back to its number. Every page
// except the two last ones (kBackup15, kRestore5) ends its text with the Next paragraph.
TEST_F(WizardTest, ButtonsFollowThePage) {
    wizard.Open(kBackup0);
    EXPECT_EQ(wizard.Caption(), "Backup Wizard");
    WizardButtons buttons = wizard.Buttons();
    EXPECT_FALSE(buttons.back);
    EXPECT_TRUE(buttons.next);
    EXPECT_FALSE(buttons.finish);
    EXPECT_FALSE(wizard.Back());
    wizard.Open(kRestore0);
    EXPECT_EQ(wizard.Caption(), "Restore Wizard");
    // With this answer off, the restore path goes Restore0, Restore3, Restore5, as the extractor
    // test below shows.
    wizard.useDazurEdozi = false;
    Walk(true, kRestore5);
    buttons = wizard.Buttons();
    EXPECT_TRUE(buttons.back);
    EXPECT_FALSE(buttons.next);
    EXPECT_TRUE(buttons.finish);
    EXPECT_FALSE(wizard.Next());
    for (int page = 0; page < kWizardPages; ++page) {
        EXPECT_EQ(PageByName(PageText(page).name), page);
        const auto& paragraphs = PageText(page).paragraphs;
        const bool endsWithNext = paragraphs.back() == std::string("   Press Next to continue.");
        EXPECT_EQ(endsWithNext, page != kBackup15 && page != kRestore5) << PageText(page).name;
    }
}

// With the default answers, Next skips Backup2 and goes Backup0, Backup1, Backup3, and the first
// configuration is ticked.
TEST_F(WizardTest, DefaultAnswersGoStraightToTheConfigsAndOneConfigIsEnough) {
    wizard.Open(kBackup0);
    EXPECT_EQ(Walk(true, kBackup3), (std::vector<std::string>{"Backup0", "Backup1", "Backup3"}));
    EXPECT_EQ(wizard.configBoxes[0].caption, "Config 1");
    EXPECT_TRUE(wizard.configBoxes[0].checked);

    // With no box ticked, Next is refused with a message and the page stays. configTicks[0] is
    // already false, so the page stored its boxes before the check refused it.
    for (WizardBox& box : wizard.configBoxes) box.checked = false;
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(wizard.Page(), kBackup3);
    EXPECT_EQ(m.ui().Messages(), std::vector<std::string>{title + "Select at least one item."});
    // What the page stored before its check stays stored.
    EXPECT_FALSE(program.settings.configTicks[0]);

    // Ticking only the fourth box gives {false, false, false, true} and moves on to Backup15.
    // Nothing is written under "Checks4".
    wizard.configBoxes[3].checked = true;
    EXPECT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.Page(), kBackup15);
    EXPECT_EQ(program.settings.configTicks, (std::array<bool, 4>{false, false, false, true}));
    EXPECT_EQ(Ini("BackupPreferences", "Checks4"), "<missing>");
    EXPECT_EQ(Walk(false, kBackup0),
              (std::vector<std::string>{"Backup15", "Backup3", "Backup1", "Backup0"}));
}

// One parameter row: a backup type and a target, and the exact pages Next must visit from Backup0
// to Backup15.
struct SetupPath {
    const char* name;
    int type;
    const char* target;
    std::vector<std::string> pages;
};

// Compared with a full backup to a fixed drive, Replace leaves out Backup5 (the number of
// backups), and a diskette target adds Backup16 just before Backup11.
const SetupPath kSetupPaths[] = {
    {"FullToAFixedDrive",
     core::kBackupFull,
     "C:\\Backups\\",
     {"Backup0", "Backup1", "Backup10", "Backup4", "Backup5", "Backup6", "Backup7", "Backup8",
      "Backup9", "Backup13", "Backup14", "Backup14b", "Backup14a", "Backup12", "Backup11",
      "Backup2", "Backup3", "Backup15"}},
    {"ReplaceSkipsTheNumberOfBackups",
     core::kBackupReplace,
     "C:\\Backups\\",
     {"Backup0", "Backup1", "Backup10", "Backup4", "Backup6", "Backup7", "Backup8", "Backup9",
      "Backup13", "Backup14", "Backup14b", "Backup14a", "Backup12", "Backup11", "Backup2",
      "Backup3", "Backup15"}},
    {"ADisketteAsksAboutDeletingFirst",
     core::kBackupIncremental,
     "A:\\",
     {"Backup0", "Backup1", "Backup10", "Backup4", "Backup5", "Backup6", "Backup7", "Backup8",
      "Backup9", "Backup13", "Backup14", "Backup14b", "Backup14a", "Backup12", "Backup16",
      "Backup11", "Backup2", "Backup3", "Backup15"}},
};

// Googletest uses this to print a failing parameter. Only the row's name is printed, so failures
// read as the row name.
void PrintTo(const SetupPath& path, std::ostream* out) {
    *out << path.name;
}

// Joins the wizard fixture with googletest's value parameters, so each row runs on a fresh
// program.
struct SetupPathTest : WizardTest, ::testing::WithParamInterface<SetupPath> {};

// The whole setup path, forward with Next and back again with Back.
TEST_P(SetupPathTest, VisitsThePagesForTheTypeAndTheTarget) {
    // Type and target go into the configuration before Open, so the wizard starts from them.
    // whatToBackUp and anotherConfig fix the branches that the rows do not vary.
    const SetupPath& c = GetParam();
    program.settings.config.backupType = c.type;
    program.settings.config.target = c.target;
    wizard.Open(kBackup0);
    wizard.whatToBackUp = kSelectFiles;
    wizard.anotherConfig = false;
    EXPECT_EQ(Walk(true, kBackup15), c.pages);
    std::vector<std::string> back = c.pages;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(Walk(false, kBackup0), back);
}

// Each instance is named after its row, as in SetupPathTest/FullToAFixedDrive.
INSTANTIATE_TEST_SUITE_P(Wizard, SetupPathTest, ::testing::ValuesIn(kSetupPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// One answer is set on each page from Backup4 on, then checked in the configuration and the file.
// Since the target becomes a diskette, Backup16 appears after Backup12, and its delete answer is
// stored too. The answers land in the first configuration, so the file keys read are those of
// "BackupPreferences1".
TEST_F(WizardTest, AnswersReachTheShownConfigurationAndTheFile) {
    wizard.Open(kBackup0);
    wizard.whatToBackUp = kSelectFiles;
    ASSERT_NO_FATAL_FAILURE(GoTo(kBackup4));
    wizard.backupType = core::kBackupDifferential;
    wizard.Next();
    // Maximum 5 and keep 2 satisfy the rule that keep stays below the maximum, so no message
    // follows.
    wizard.ChangeMaxBackups(5);
    wizard.ChangeKeep(2);
    wizard.Next();
    EXPECT_EQ(wizard.target, program.settings.config.target);
    EXPECT_TRUE(m.ui().Messages().empty());
    // Picking a diskette enables the "treat as fixed drive" box.
    wizard.ChangeTarget("A:\\");
    EXPECT_TRUE(wizard.treatAsFixed.enabled);
    wizard.treatAsFixed.checked = true;
    wizard.Next();
    wizard.backupRegistry = false;
    wizard.Next();
    wizard.winConfig.fill(false);
    wizard.winConfig[9] = true;  // Bootsect.dos
    wizard.Next();
    wizard.userProfile.fill(true);
    ASSERT_NO_FATAL_FAILURE(GoTo(kBackup12));
    wizard.compression = 5;
    wizard.Next();
    EXPECT_EQ(wizard.Page(), kBackup16);
    wizard.deleteFiles = true;
    wizard.Next();

    const core::Configuration& config = program.settings.config;
    EXPECT_EQ(program.settings.maxNum, 5);
    EXPECT_EQ(program.settings.keep, 2);
    EXPECT_EQ(Ini("BackupPreferences", "MaxNum"), "5");
    EXPECT_EQ(Ini("BackupPreferences", "Keep"), "2");
    EXPECT_EQ(config.backupType, core::kBackupDifferential);
    EXPECT_EQ(config.target, "A:\\");
    EXPECT_TRUE(config.treatAsHardDrive);
    // Registry off leaves the first two checks clear, and winConfig[9] and the profile folders set
    // the checks asserted at 10 and 20.
    EXPECT_FALSE(config.checks[0]);
    EXPECT_FALSE(config.checks[1]);
    EXPECT_TRUE(config.checks[10]);
    EXPECT_TRUE(config.checks[20]);
    EXPECT_EQ(config.compress, 5);
    EXPECT_TRUE(config.deleteFiles);
    EXPECT_EQ(Ini("BackupPreferences1", "Target"), "A:\\");
    EXPECT_EQ(Ini("BackupPreferences1", "Compress"), "5");
}

// Keep 10 is above the default maximum, so the maximum is raised to 11 (keep plus one) with a
// message. With three sets already made, a maximum of 2 is raised to 3 with a message asking to
// delete down to 2.
TEST_F(WizardTest, NumberOfBackupsKeepsKeepBelowMaximumAndMaximumAtTheSets) {
    AddSetEntries(3);
    wizard.Open(kBackup0);
    wizard.whatToBackUp = kSelectFiles;
    ASSERT_NO_FATAL_FAILURE(GoTo(kBackup5));
    wizard.ChangeKeep(10);
    EXPECT_EQ(wizard.maxBackups, 11);
    wizard.ChangeKeep(0);
    wizard.ChangeMaxBackups(2);
    EXPECT_EQ(wizard.maxBackups, 3);
    EXPECT_EQ(m.ui().Messages(),
              (std::vector<std::string>{
                  title + "The Keep value must be less than the Maximum Backups value.",
                  title + "You have too many Backups.\r\rPlease delete all but 2 in the Backup "
                          "Manager or Change the Maximum Backups."}));
}

// The renamed configuration is stored as "Everything", as this test expects. Since anotherConfig
// defaults to true, Next on Backup11 returns to the configuration page Backup10.
TEST_F(WizardTest, AnotherConfigReturnsToTheListAndPickingOneSavesThePreviousFirst) {
    wizard.Open(kBackup0);
    wizard.whatToBackUp = kSelectFiles;
    ASSERT_NO_FATAL_FAILURE(GoTo(kBackup10));
    wizard.RenameConfiguration("Everything goes");
    EXPECT_EQ(program.settings.configNames[0], "Everything");
    wizard.Next();
    wizard.Next();
    wizard.Next();
    wizard.ChangeTarget("C:\\First\\");
    ASSERT_NO_FATAL_FAILURE(GoTo(kBackup11));
    EXPECT_TRUE(wizard.anotherConfig);
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.Page(), kBackup10);

    // Choosing without the list dropped down (typing arrows into it) switches nothing.
    wizard.PickConfiguration(2);
    EXPECT_EQ(program.settings.curConfig, 1);
    wizard.DropDownConfigurations();
    // Index 1 selects configuration 2. Before switching, configuration 1's target and name are
    // written to "BackupPreferences1".
    wizard.PickConfiguration(1);
    EXPECT_EQ(program.settings.curConfig, 2);
    EXPECT_EQ(Ini("BackupPreferences1", "Target"), "C:\\First\\");
    EXPECT_EQ(Ini("BackupPreferences1", "ConfigName"), "Everything");
    wizard.RenameConfiguration("Weekly");
    wizard.Next();
    EXPECT_EQ(program.settings.configNames[1], "Weekly");
    EXPECT_EQ(Ini("BackupPreferences2", "ConfigName"), "Weekly");
}

// Cancel writes what the pages already left have stored (CloseAfterBackup = 1). It does not store
// the answer on the page still showing, so VerifyBackup stays 0.
TEST_F(WizardTest, CancelSavesWhatThePagesStoredButNotThePageShowing) {
    wizard.Open(kBackup0);
    wizard.whatToBackUp = kSelectFiles;
    ASSERT_NO_FATAL_FAILURE(GoTo(kBackup14));
    wizard.closeAfterBackup = true;
    wizard.Next();
    wizard.verifyBackup = true;  // never left
    wizard.Cancel();
    EXPECT_EQ(Ini("BackupPreferences1", "CloseAfterBackup"), "1");
    EXPECT_EQ(Ini("BackupPreferences1", "VerifyBackup"), "0");
}

// Starts with a scheduler job and an older startup shortcut in place. Both must go when the wizard
// sets up its own startup shortcut.
TEST_F(WizardTest, AutomationChangesWriteAtOnceAndKeepTheStartupShortcutInLine) {
    wizard.Open(kBackup0);
    wizard.whatToBackUp = kSelectFiles;
    wizard.anotherConfig = false;
    ASSERT_NO_FATAL_FAILURE(GoTo(kBackup2));
    const std::string link = program.settings.startUp + program.edition.startupShortcut;
    const std::string job = program.paths.windowsDirectory + "Tasks\\Brellix 2K.job";
    m.machine.writeFile(job, "job");
    m.machine.writeFile(program.settings.startUp + "Brellix95.lnk", "old");

    // A weekly change is written at once as Freq 1 together with a Year key. It also creates the
    // edition's startup shortcut, which starts the program with "bootup".
    wizard.ChangeAutomation(2, core::kFreqWeekly);
    EXPECT_EQ(Ini("AutoBackup2", "Freq"), "1");
    EXPECT_NE(Ini("AutoBackup2", "Year"), "<missing>");
    EXPECT_EQ(program.settings.automation[2], core::kFreqWeekly);
    EXPECT_EQ(core::CheckParameters(program.platform, link), "bootup");
    EXPECT_EQ(core::CheckTarget(program.platform, link), program.paths.programPath);
    EXPECT_FALSE(m.machine.exists(program.settings.startUp + "Brellix95.lnk"));
    EXPECT_FALSE(m.machine.exists(job));

    // Handing automation to the scheduler removes the startup shortcut again.
    wizard.ChangeAutomation(2, core::kFreqUseScheduler);
    EXPECT_FALSE(program.platform.files().exists(link));
}

// Three packages, Backup1 to Backup3, with only the second checked in the configuration.
// `editPackage` records each call to it.
TEST_F(WizardTest, PackagesAreListedCheckedAndDeletedThroughTheWizard) {
    core::SettingsFile& file = program.Settings().File();
    for (int i = 0; i < 3; ++i)
        file.WriteString("MultiFiles" + std::to_string(i), "FileName",
                         "Backup" + std::to_string(i + 1));
    program.settings.config.packages = {false, true, false};
    std::vector<std::pair<std::string, int>> edited;
    wizard.editPackage = [&](const std::string& name, int index) {
        edited.emplace_back(name, index);
    };
    wizard.Open(kBackup0);
    wizard.whatToBackUp = kSelectFiles;
    ASSERT_NO_FATAL_FAILURE(GoTo(kBackup13));
    ASSERT_EQ(wizard.packages.size(), 3u);
    EXPECT_TRUE(wizard.packages[1].checked);

    // With nothing selected, both Edit and Delete give the same message.
    wizard.EditPackage();
    wizard.DeletePackage();
    EXPECT_EQ(m.ui().Messages(),
              (std::vector<std::string>(2, title + "Please select an item from the List")));
    wizard.packageSelected = 0;
    wizard.packages[2].checked = true;  // given on the page: it survives the list read again
    // Deleting Backup1 re-reads the list. Backup2 is still checked from the configuration, and
    // Backup3 keeps the tick given on the page.
    wizard.DeletePackage();
    ASSERT_EQ(wizard.packages.size(), 2u);
    EXPECT_EQ(wizard.packages[0].caption, "Backup2");
    EXPECT_TRUE(wizard.packages[0].checked);
    EXPECT_TRUE(wizard.packages[1].checked);
    // Adding calls `editPackage` with the name and index recorded first, {"Backup1", 2}. Editing
    // the selected second item gives {"Backup3", 1}.
    wizard.AddPackage();
    wizard.packageSelected = 1;
    wizard.EditPackage();
    EXPECT_EQ(edited, (std::vector<std::pair<std::string, int>>{{"Backup1", 2}, {"Backup3", 1}}));
    wizard.packages[1].checked = true;
    // Leaving the page stores the two checks as the configuration's packages.
    wizard.Next();
    EXPECT_EQ(program.settings.config.packages, (std::vector<bool>{true, true}));
}

// With useDazurEdozi off, the source pages are skipped. Finish then opens the extractor and does
// not restore.
TEST_F(WizardTest, RestoreWithTheExtractorSkipsTheSourceAndOpensTheExtractor) {
    int extractorOpened = 0, restored = 0;
    wizard.extractor = [&] { ++extractorOpened; };
    wizard.restore = [&] { ++restored; };
    wizard.Open(kRestore0);
    wizard.useDazurEdozi = false;
    EXPECT_EQ(Walk(true, kRestore5),
              (std::vector<std::string>{"Restore0", "Restore3", "Restore5"}));
    EXPECT_EQ(Walk(false, kRestore3), (std::vector<std::string>{"Restore5", "Restore3"}));
    wizard.Next();
    wizard.Finish();
    EXPECT_EQ(extractorOpened, 1);
    EXPECT_EQ(restored, 0);
}

// Three presses reach Restore1. There, leaving out "Brellix" leaves only the repair copy of the
// registry to offer on Restore2.
TEST_F(WizardTest, WindowsBackupsOfferOnlyTheRepairCopyAndStayWhenItIsMissing) {
    wizard.Open(kRestore0);
    wizard.Next();
    wizard.Next();
    wizard.restoreBrellix = false;
    wizard.Next();
    ASSERT_EQ(wizard.Page(), kRestore2);
    EXPECT_EQ(wizard.restoreList, std::vector<std::string>{"Repair Registry"});

    // Next is refused first because nothing is selected, then because the repair copy is not on
    // the test machine. The page stays, and NotAvailable is set.
    EXPECT_FALSE(wizard.Next());
    wizard.restoreSelected = 0;
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(wizard.Page(), kRestore2);
    EXPECT_TRUE(wizard.NotAvailable());
    EXPECT_EQ(m.ui().Messages(), (std::vector<std::string>{
                                     title + "You must select an item from the list to continue.",
                                     title + "Repair Registry Not Available"}));

    // With "Brellix": the set menu, then the spare registry and the diskette.
    wizard.Back();
    wizard.restoreBrellix = true;
    wizard.Next();
    EXPECT_FALSE(wizard.NotAvailable());
    EXPECT_EQ(wizard.restoreList,
              (std::vector<std::string>{"No Backups", "Spare Registry", "Diskette"}));
    // "No Backups" stands for no set made yet and is refused. The diskette is accepted and becomes
    // the runs page's source.
    wizard.restoreSelected = 0;
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(m.ui().Messages().back(), title + "Brellix Backups Not Available");
    wizard.restoreSelected = 2;
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(runs.Page().source, restore::kDisketteSource);

    // Restore4 needs at least one extent ticked.
    for (WizardBox& box : wizard.extents) box.checked = false;
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(m.ui().Messages().back(), title + "Select one of the items.");
    EXPECT_EQ(wizard.Page(), kRestore4);
}

// The whole way through both wizards on a machine: the Backup Wizard's answers make a real
// backup set, and the Restore Wizard brings the machine back from it.
TEST(WizardRun, BacksUpTheMachineAndRestoresIt) {
    // The demo machine, with its documents, but no window on the desktop.
    platform::hosted::MachineOptions demo = test::testMachineOptions();
    // The demo documents give the backup real files to take, and win.ini is one of them.
    demo.withDemoFiles = true;
    ProgramOnMachine m(demo);
    core::Program& program = m.Start();
    restore::ProgramRuns runs{program};
    runs.Page().Load();
    Wizard wizard{program, runs};

    // With default answers, five presses lead from Backup0 to the target page Backup6.
    wizard.Open(kBackup0);
    wizard.whatToBackUp = kSelectFiles;
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.Page(), kBackup6);
    wizard.ChangeTarget("C:\\Wizard Backups\\");
    ASSERT_TRUE(wizard.Next());
    wizard.backupRegistry = true;
    ASSERT_TRUE(wizard.Next());
    wizard.winConfig.fill(true);
    wizard.winConfig[8] = false;  // these machines have no ntbootdd.sys
    ASSERT_TRUE(wizard.Next());
    wizard.userProfile.fill(false);
    wizard.userProfile[2] = true;  // Desktop
    // Five presses with default answers reach the compression page Backup12.
    for (int step = 0; step < 5; ++step) ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.Page(), kBackup12);
    wizard.compression = 3;
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.Page(), kBackup11);
    wizard.anotherConfig = false;
    // With no other configuration wanted, three presses reach the last page. Finish there runs the
    // backup itself.
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.Page(), kBackup15);
    wizard.Finish();

    EXPECT_FALSE(program.run.error);
    // The first set's folder is recorded under "Backup Directories", key 1, and must lie inside
    // the chosen target.
    const auto sets = program.Settings().File().ReadString("Backup Directories", "1", "<no set>");
    ASSERT_EQ(sets.rfind("C:\\Wizard Backups\\", 0), 0u) << sets;
    const std::string registryArchive = m.machine.host(sets + "registry.daz");
    ASSERT_TRUE(std::filesystem::exists(registryArchive));
    // The archive's integrity is checked with the host's unzip only when unzip is installed.
    if (std::system("command -v unzip >/dev/null") == 0) {
        EXPECT_EQ(std::system(("unzip -tqq '" + registryArchive + "' >/dev/null").c_str()), 0);
    }

    // win.ini is overwritten so that the restore has something to bring back.
    const std::string winIni = m.Windows() + "win.ini";
    const std::string original = m.machine.readFile(winIni);
    m.machine.writeFile(winIni, "[damaged]\r\n");

    // Old messages are cleared, so the check below sees only what the restore said.
    m.ui().ClearEvents();
    wizard.Open(kRestore0);
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    // With a set now made, the first item offered is the most recent backup.
    ASSERT_EQ(wizard.restoreList.front(), "Most Recent Backup");
    wizard.restoreSelected = 0;
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.Page(), kRestore4);
    wizard.extents[0].checked = true;
    ASSERT_TRUE(wizard.Next());
    wizard.Finish();

    const auto messages = m.ui().Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& text) {
        return text.find(" files restored.") != std::string::npos;
    }));
    // The restore asks for exactly one restart, and win.ini holds its content from before the
    // backup again.
    EXPECT_EQ(m.restarts(), 1);
    EXPECT_EQ(m.machine.readFile(winIni), original);
}

}  // namespace
}  // namespace brx::forms
