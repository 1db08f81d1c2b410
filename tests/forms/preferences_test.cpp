// The preferences dialog's model without a window: when edits reach brxset.ini, the armed
// configuration switch, the enabled rules and notices, automation and the start-up shortcut,
// the default directories and the configuration report.
#include "forms/Preferences.h"

#include <gtest/gtest.h>

#include "core/Shortcuts.h"
#include "files/Packages.h"
#include "support/ProgramOnMachine.h"

namespace brx::forms {
namespace {

using test::ProgramOnMachine;

// Members are initialised in declaration order: m before program, which comes from m.Start(),
// before prefs, which is built on program. Reordering them would use an unstarted program.
struct PreferencesTest : ::testing::Test {
    void SetUp() override {
        // As at every start: the shown configuration is stored in its own sections.
        program.SwitchConfiguration(1);
        // Activate reloads the form from the settings; tests that write the settings file directly
        // call it again to see their entries.
        prefs.Activate();
    }

    std::string Stored(const std::string& section, const std::string& key) {
        return program.Settings().File().ReadString(section, key, "<none>");
    }
    // Counts messages, not occurrences: a message containing text twice adds one.
    int Count(const std::string& text) {
        int count = 0;
        for (const std::string& line : m.ui().Messages())
            count += line.find(text) != std::string::npos;
        return count;
    }
    // Sets are numbered from 1 in "Backup Directories", each with a registry.daz in its folder.
    // After Activate, five of them make setCount 5.
    void AddSets(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string dir = "C:\\BACKUPS\\SET" + std::to_string(i) + "\\";
            m.machine.writeFile(dir + "registry.daz", "x");
            program.Settings().File().WriteString("Backup Directories", std::to_string(i), dir);
        }
    }
    // The quoted FileType0 entry ">C:\Name\*.*" is the kind DescribeSelectionEntry reports as an
    // include with subdirectories.
    void AddPackages(const std::vector<std::string>& names) {
        core::SettingsFile& file = program.Settings().File();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string section = "MultiFiles" + std::to_string(i);
            file.WriteString(section, "FileName", names[i]);
            file.WriteString(section, "FileType0", "\">C:\\" + names[i] + "\\*.*\"");
            file.WriteString(section, "Path", "C:\\" + names[i] + "\\");
        }
    }
    std::string Startup() { return program.settings.startUp + program.edition.startupShortcut; }

    ProgramOnMachine m;
    core::Program& program = m.Start();
    Preferences prefs{program};
};

// A compression change alone leaves Apply disabled yet is still discarded by Cancel, and Compress
// stays "1" until Apply. Ticking Close After Backup is what enables Apply. The password check then
// scans every key of every section after Ok.
TEST_F(PreferencesTest, OrdinaryEditsReachTheFileOnlyWithOkOrApply) {
    ASSERT_EQ(Stored("BackupPreferences1", "Compress"), "1");
    prefs.SetCompress(4);
    prefs.SetVerifyBackup(true);
    EXPECT_FALSE(prefs.applyEnabled) << "a compression change does not enable Apply";
    prefs.Cancel();
    EXPECT_EQ(program.settings.config.compress, 1);
    EXPECT_FALSE(program.settings.config.verifyBackup);
    EXPECT_EQ(Stored("BackupPreferences1", "Compress"), "1");

    prefs.SetCompress(4);
    prefs.ClickCloseAfterBackup(true);
    EXPECT_TRUE(prefs.applyEnabled);
    prefs.Apply();
    EXPECT_FALSE(prefs.applyEnabled);
    EXPECT_EQ(Stored("BackupPreferences1", "Compress"), "4");
    EXPECT_EQ(Stored("BackupPreferences1", "CloseAfterBackup"), "1");

    // The password is never written, not even by a save.
    prefs.SetPassword("secret");
    prefs.Ok();
    for (const std::string& section : program.Settings().File().Sections())
        for (const std::string& key : program.Settings().File().Keys(section))
            EXPECT_NE(Stored(section, key), "secret") << section << "/" << key;
}

// List index 1 is the second configuration, so its name goes to BackupPreferences2 and to the "2nd
// Setup" label. EditConfigName with -1 renames the shown one and returns its index. "Nightly-Long"
// is cut to ten characters, "Nightly-Lo", and Cancel restores "Weekly".
TEST_F(PreferencesTest, ANameReachesTheFileAndTheLabelsWithOkAndIsCutAtTenCharacters) {
    prefs.ArmSwitch();
    ASSERT_TRUE(prefs.ChooseConfiguration(1));
    EXPECT_EQ(prefs.EditConfigName(-1, "Weekly"), 1);
    EXPECT_EQ(prefs.AutomationRowLabel(2), "Back up &2nd Setup (Config 2).")
        << "the labels follow only a save";
    prefs.Ok();
    EXPECT_EQ(Stored("BackupPreferences2", "ConfigName"), "Weekly");
    EXPECT_EQ(prefs.AutomationRowLabel(2), "Back up &2nd Setup (Weekly).");
    EXPECT_EQ(prefs.shownNames[1], "Weekly");

    prefs.EditConfigName(1, "Nightly-Long");
    EXPECT_EQ(program.settings.configNames[1], "Nightly-Lo");
    prefs.Cancel();
    EXPECT_EQ(program.settings.configNames[1], "Weekly");
}

// ChooseConfiguration takes a zero-based list index while curConfig and section numbers count from
// 1: index 2 stores curconfig "3". Without ArmSwitch it returns false and nothing changes, and one
// switch disarms it and leaves Apply disabled.
TEST_F(PreferencesTest, OnlyAChoiceFromTheDroppedListSwitchesAndItSavesTheShownConfigurationFirst) {
    prefs.SetTarget("D:\\SAFE\\");
    prefs.SetCompress(3);
    prefs.SetVerifyBackup(true);
    EXPECT_FALSE(prefs.ChooseConfiguration(2)) << "a selection without dropping the list down";
    EXPECT_EQ(program.settings.curConfig, 1);

    prefs.ArmSwitch();
    ASSERT_TRUE(prefs.ChooseConfiguration(2));
    EXPECT_FALSE(prefs.switchArmed);
    EXPECT_FALSE(prefs.applyEnabled);
    EXPECT_EQ(Stored("BackupPreferences1", "Target"), "D:\\SAFE\\");
    EXPECT_EQ(Stored("BackupPreferences1", "Compress"), "3");
    EXPECT_EQ(Stored("BackupPreferences", "curconfig"), "3");

    // A configuration never saved starts from the one shown before, with the switching ticks.
    const core::Configuration& third = program.settings.config;
    // Target and compression carry over to the unsaved configuration, but verifyBackup does not.
    EXPECT_EQ(third.target, "D:\\SAFE\\");
    EXPECT_EQ(third.compress, 3);
    EXPECT_FALSE(third.verifyBackup);
    EXPECT_TRUE(third.checks[8]) << "bootfont.bin";
    EXPECT_FALSE(third.checks[9]) << "ntbootdd.sys";
    for (int i = 11; i < core::kCheckItems; ++i) EXPECT_FALSE(third.checks[i]) << i;
}

// A fixed disk enables the block check and disables the diskette options. A diskette, a UNC share
// and an unknown drive letter all do the opposite. The block number is enabled once the block
// check is ticked.
TEST_F(PreferencesTest, TheTargetsDriveTypeDecidesTheDisketteAndBlockOptions) {
    struct Case {
        const char* target;
        bool fixed;
    };
    for (const Case& c : {Case{"C:\\BACKUPS\\", true}, Case{"A:\\", false},
                          Case{"\\\\SERVER\\SHARE\\", false}, Case{"Q:\\", false}}) {
        prefs.SetTarget(c.target);
        EXPECT_EQ(prefs.DeleteFilesEnabled(), !c.fixed) << c.target;
        EXPECT_EQ(prefs.TreatAsHardDriveEnabled(), !c.fixed) << c.target;
        EXPECT_EQ(prefs.BlockCheckEnabled(), c.fixed) << c.target;
    }
    prefs.SetBlockCheck(true);
    EXPECT_TRUE(prefs.BlockNumberEnabled());
}

// The only-target-files notice appears when deleting is turned on, and the whole-disk notice when
// treating as a hard drive is turned off while deleting is on. The replace notice ignores case:
// the lower-cased program directory triggers it once the type is Replace. A subfolder of the
// program directory adds no second notice, yet it is still taken as the target.
TEST_F(PreferencesTest, NoticesForTheDiskOptionsAndForReplacingIntoTheProgramDirectory) {
    prefs.ClickDeleteFiles(false);
    prefs.ClickTreatAsHardDrive(true);
    EXPECT_EQ(m.ui().Messages().size(), 0u) << "no notice while deleting is off";
    prefs.ClickDeleteFiles(true);
    EXPECT_EQ(Count(kOnlyTargetFilesText), 1);
    prefs.ClickTreatAsHardDrive(false);
    EXPECT_EQ(Count(kWholeDiskText), 1);

    prefs.SetTarget(platform::lowerCase(program.paths.programDirectory));
    EXPECT_EQ(Count(kReplaceTargetText), 0);
    prefs.SetBackupType(core::kBackupReplace);
    EXPECT_EQ(Count(kReplaceTargetText), 1);
    prefs.SetTarget(program.paths.programDirectory + "SETS\\");
    EXPECT_EQ(Count(kReplaceTargetText), 1);
    EXPECT_EQ(program.settings.config.target, program.paths.programDirectory + "SETS\\");
}

// With five sets listed, a maximum of 3 shows the notice for "3", is raised to 5 and enables
// Apply.
TEST_F(PreferencesTest, MaximumBackupsCannotFallBelowTheSetsListed) {
    AddSets(5);
    prefs.Activate();
    ASSERT_EQ(prefs.setCount, 5);
    program.settings.maxNum = 3;
    prefs.PreferenceChange();
    EXPECT_EQ(Count(TooManyBackupsText("3")), 1);
    EXPECT_EQ(program.settings.maxNum, 5);
    EXPECT_TRUE(prefs.applyEnabled);
}

// Delete and Edit with nothing selected each show the select notice. Deleting Games at index 1
// moves Work into MultiFiles1 and Music into MultiFiles2 and removes MultiFiles3. The tick on Work
// moves from index 2 to 1, and the buttons are disabled as no row stays selected.
TEST_F(PreferencesTest, DeletingAPackageRenumbersTheSectionsAtOnce) {
    AddPackages({"Mail", "Games", "Work", "Music"});
    prefs.Activate();
    ASSERT_EQ(prefs.packages.size(), 4u);
    prefs.SetPackageTicked(2, true);

    prefs.DeletePackage();
    EXPECT_EQ(Count(kSelectItemText), 1) << "nothing selected";
    prefs.EditPackage();
    EXPECT_EQ(Count(kSelectItemText), 2);

    prefs.SelectPackage(1);
    prefs.DeletePackage();
    EXPECT_EQ(prefs.packages, (std::vector<std::string>{"Mail", "Work", "Music"}));
    EXPECT_EQ(Stored("MultiFiles1", "FileName"), "Work");
    EXPECT_EQ(Stored("MultiFiles2", "FileName"), "Music");
    EXPECT_EQ(Stored("MultiFiles3", "FileName"), "<none>");
    EXPECT_TRUE(prefs.PackageTicked(1)) << "the tick moves with its package";
    EXPECT_FALSE(prefs.PackageButtonsEnabled());
}

// With Backup1 and Backup3 present, Add offers the first free number, Backup2, at the new index 2.
// Edit passes the selected index and name. The callback returns false, and nothing after it
// depends on that.
TEST_F(PreferencesTest, AddProposesTheFirstFreeNameAndEditHandsOverTheSelectedPackage) {
    AddPackages({"Backup1", "Backup3"});
    prefs.Activate();
    std::vector<std::pair<int, std::string>> asked;
    prefs.editPackage = [&](int index, std::string& name) {
        asked.emplace_back(index, name);
        return false;
    };
    prefs.AddPackage();
    prefs.SelectPackage(1);
    prefs.EditPackage();
    EXPECT_EQ(asked, (std::vector<std::pair<int, std::string>>{{2, "Backup2"}, {1, "Backup3"}}));
}

// A daily first row writes Freq "0" and a reference Year at once. It creates a start-up shortcut
// with "bootup" pointing at the program, and deletes the old Brellix95.lnk and the .job file. The
// scheduler choice keeps Year 1999 and removes the shortcut. A weekly second row, stored as "1",
// brings the shortcut back.
TEST_F(PreferencesTest, AFrequencyIsWrittenAtOnceAndTheStartupShortcutFollowsTheFiveLists) {
    auto& files = program.platform.files();
    m.machine.writeFile(program.settings.startUp + "Brellix95.lnk", "old");
    const std::string job = program.paths.windowsDirectory + "Tasks\\Brellix 2K.job";
    m.machine.writeFile(job, "job");

    prefs.ChangeFrequency(0, core::kFreqDaily);
    EXPECT_EQ(Stored("AutoStart", "Freq"), "0");
    EXPECT_NE(Stored("AutoStart", "Year"), "<none>");
    EXPECT_EQ(core::CheckParameters(program.platform, Startup()), "bootup");
    EXPECT_TRUE(platform::equalNoCase(core::CheckTarget(program.platform, Startup()),
                                      program.paths.programPath));
    EXPECT_FALSE(files.exists(program.settings.startUp + "Brellix95.lnk"));
    EXPECT_FALSE(files.exists(job)) << "nothing uses the task scheduler";
    EXPECT_TRUE(prefs.applyEnabled);

    // The reference date, once there, stays.
    program.Settings().File().WriteInteger("AutoStart", "Year", 1999);
    prefs.ChangeFrequency(0, core::kFreqUseScheduler);
    EXPECT_EQ(Stored("AutoStart", "Year"), "1999");
    EXPECT_FALSE(files.exists(Startup())) << "nothing runs at log-on any more";

    prefs.ChangeFrequency(0, core::kFreqDoNotPerform);
    prefs.ChangeFrequency(1, core::kFreqWeekly);
    EXPECT_EQ(core::CheckParameters(program.platform, Startup()), "bootup");
    EXPECT_EQ(Stored("AutoBackup", "Freq"), "1");
}

// Rows 0 and 1 are enabled and row 3 is disabled until BackupPreferences3 has a Target and
// Activate rereads it. Row 0 has its own label.
TEST_F(PreferencesTest, AutomationRowsOfConfigurationsWithoutATargetAreDisabled) {
    EXPECT_TRUE(prefs.AutomationRowEnabled(0));
    EXPECT_TRUE(prefs.AutomationRowEnabled(1));
    EXPECT_FALSE(prefs.AutomationRowEnabled(3));
    program.Settings().File().WriteString("BackupPreferences3", "Target", "C:\\THREE\\");
    prefs.Activate();
    EXPECT_TRUE(prefs.AutomationRowEnabled(3));
    EXPECT_EQ(prefs.AutomationRowLabel(0), "S&tart Brellix 2000 and Wait.");
}

TEST_F(PreferencesTest, DefaultDirectoriesAreBrowsedKeptInUpperCaseAndPutBack) {
    m.machine.writeFile("C:\\Boot\\Files\\ntldr", "loader");
    m.ui().PushAnswer("C:\\Boot\\Files\\ntldr");
    prefs.BrowseDirectory(DefaultDirectory::Root);
    EXPECT_EQ(program.settings.root, "C:\\BOOT\\FILES\\");
    EXPECT_TRUE(prefs.rootHoldsNtldr);
    EXPECT_TRUE(prefs.DefaultDirectoryEnabled(DefaultDirectory::Root));
    EXPECT_TRUE(prefs.applyEnabled);

    m.ui().PushAnswer("c:\\temp\\work");
    prefs.BrowseDirectory(DefaultDirectory::Temp);
    EXPECT_EQ(program.settings.temp, "C:\\TEMP\\WORK\\");
    EXPECT_EQ(m.ui().Events().back().caption, "Choose a Temp Directory");
    EXPECT_EQ(Stored("DefaultDirectories", "Temp"), "<none>") << "written by the next save only";

    for (DefaultDirectory which : {DefaultDirectory::Root, DefaultDirectory::Temp}) {
        prefs.RestoreDefaultDirectory(which);
        EXPECT_EQ(prefs.Directory(which), prefs.DirectoryDefault(which));
        EXPECT_FALSE(prefs.DefaultDirectoryEnabled(which));
    }
}

// The first browse opens at the program directory, and the answer C:\SETS is stored as C:\SETS\.
// The next browse opens at the last answer as typed. An empty answer leaves the target as the
// program directory.
TEST_F(PreferencesTest, BrowsingForTheTargetStartsInTheProgramDirectoryOnceAndKeepsTheChoice) {
    m.ui().PushAnswer("C:\\SETS");
    prefs.BrowseTarget();
    EXPECT_EQ(m.ui().Events().back().text, program.paths.programDirectory);
    EXPECT_EQ(program.settings.config.target, "C:\\SETS\\");
    m.ui().PushAnswer("");
    prefs.BrowseTarget();
    EXPECT_EQ(m.ui().Events().back().text, "C:\\SETS");
    EXPECT_EQ(program.settings.config.target, program.paths.programDirectory);
}

// A slash format is shown with dashes, so today's date prints as yyyy-mm-dd after the prefix.
TEST_F(PreferencesTest, TheDateExampleUsesDashes) {
    prefs.SetDateFormat("yyyy/mm/dd");
    const platform::LocalTime today = program.platform.system().now();
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", today.year, today.month, today.day);
    EXPECT_EQ(prefs.DateExample(), std::string(kDateExamplePrefix) + expected);
}

// A leading "+" or nothing means include and "-" means exclude. A following "|" limits the entry
// to its folder, while ">" or any other character is described with subdirectories. "+" alone
// yields an empty path between two spaces.
TEST(SelectionEntry, IsDescribedByItsFirstCharacters) {
    struct Case {
        const char* entry;
        const char* described;
    };
    for (const Case& c : {
             Case{"+>C:\\A\\*.*", "include C:\\A\\*.* (include subdirectories)"},
             Case{"+|C:\\A\\*.txt", "include C:\\A\\*.txt"},
             Case{"+C:\\A\\b.txt", "include C:\\A\\b.txt (include subdirectories)"},
             Case{"->C:\\A\\*.tmp", "exclude C:\\A\\*.tmp (include subdirectories)"},
             Case{"-|C:\\A\\*.bak", "exclude C:\\A\\*.bak"},
             Case{"-C:\\A\\c.txt", "exclude C:\\A\\c.txt (include subdirectories)"},
             Case{">C:\\B\\*.doc", "include C:\\B\\*.doc (include subdirectories)"},
             Case{"|C:\\B\\*.doc", "include C:\\B\\*.doc"},
             Case{"C:\\WORK\\*.doc", "include C:\\WORK\\*.doc (include subdirectories)"},
             Case{"+", "include  (include subdirectories)"},
         }) {
        EXPECT_EQ(DescribeSelectionEntry(c.entry), c.described) << c.entry;
    }
}

// The excluded junk.txt is listed under its ticked package. The password shows only as a notice
// that the backup is encrypted, and the block number appears as the split size.
TEST_F(PreferencesTest, TheConfigurationReportListsTheSettingsButNeverThePassword) {
    AddPackages({"Mail"});
    program.Settings().File().WriteString("MultiFiles0", "Files0", "\"-C:\\Mail\\junk.txt\"");
    prefs.Activate();
    prefs.SetPackageTicked(0, true);
    prefs.SetPassword("hunter2");
    prefs.SetBlockCheck(true);
    prefs.SetBlockNumber("1457664");
    prefs.DisplayConfigSettings();

    const std::string report = m.machine.readFile(program.paths.programDirectory + kConfigInfoFile);
    EXPECT_EQ(report.find("hunter2"), std::string::npos);
    for (const char* line : {
             "\r\nInformation for Config 1 - Config 1\r\n\r\n",
             "\r\n   Backup Type - Full\r\n",
             "\r\n   Compression Level - Low/Fast Compression\r\n",
             "\r\n     - bootfont.bin (WinConfig)\r\n",
             "\r\n   X - Registry\r\n",
             "\r\n   X - Mail\r\n          include C:\\Mail\\*.* (include subdirectories)\r\n"
             "          exclude C:\\Mail\\junk.txt (include subdirectories)\r\n",
             "\r\n   The Backup will be encrypted with a Password\r\n",
             "\r\n   Large Files will be split into Files of 1457664 bytes.\r\n",
         })
        EXPECT_NE(report.find(line), std::string::npos) << line;
    // The target is on a fixed disk: the diskette options are not reported.
    EXPECT_EQ(report.find("diskette before Backup"), std::string::npos);
}

}  // namespace
}  // namespace brx::forms
