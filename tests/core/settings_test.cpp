/*
 * Tests how the settings model reads, migrates, switches and writes the numbered configurations in
 * the settings file. The CoreMachine fixture seeds the file through Ini, the program reads it into
 * SettingsModel, and IniValue and IniKeys inspect what was written back. Legacy unnumbered
 * sections become configuration 1 at start-up. Switching to a configuration saves the one shown
 * before, and a configuration never saved takes defaults, some carried over from the one shown
 * before. Each test builds a fresh fixture, so file contents never leak between tests, but cases
 * inside one test must clear what they write.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include "platform/Error.h"
#include "support/CoreMachine.h"

namespace brx::core {
namespace {

using test::CoreMachine;

// A fresh Win2000 machine per test, with references into its one program and that program's
// settings.
class SettingsTest : public ::testing::Test {
  protected:
    CoreMachine machine{editions::Edition::Win2000()};
    Program& program = machine.program;
    SettingsModel& model = machine.program.settings;
};

// Start-up copies the legacy BackupPreferences, Checks and MultiFiles keys into configuration 1.
// The old BackupType 2 is rewritten as 3 with NewBackupType 1, and every check item gets a key, so
// the absent 9 is written as 0.
TEST_F(SettingsTest, LegacyFileBecomesConfigurationOneAtStartUp) {
    machine.Ini("BackupPreferences", "BackupType", "2");
    machine.Ini("BackupPreferences", "Target", "C:\\SAFE\\");
    machine.Ini("BackupPreferences", "Compress", "3");
    machine.Ini("Checks", "8", "1");
    machine.Ini("Checks", "0", "0");
    machine.Ini("MultiFiles0", "FileName", "mail.zip");
    machine.Ini("MultiFiles0", "Check", "1");

    ASSERT_EQ(machine.startup.Enter({}), StartupOutcome::ShowWindow);
    machine.startup.MainWindowStart();

    EXPECT_EQ(model.curConfig, 1);
    EXPECT_EQ(model.config.backupType, kBackupReplace);
    EXPECT_EQ(machine.IniValue("BackupPreferences1", "BackupType"), "3");
    EXPECT_EQ(machine.IniValue("BackupPreferences1", "NewBackupType"), "1");
    EXPECT_EQ(machine.IniValue("BackupPreferences1", "Target"), "C:\\SAFE\\");
    EXPECT_EQ(machine.IniValue("BackupPreferences1", "Compress"), "3");
    // The legacy file's own default: diskettes are emptied before a backup.
    EXPECT_EQ(machine.IniValue("BackupPreferences1", "DeleteFiles"), "1");
    EXPECT_EQ(machine.IniValue("BackupPreferences", "curconfig"), "1");
    EXPECT_EQ(machine.IniValue("Checks1", "0"), "0");
    EXPECT_EQ(machine.IniValue("Checks1", "8"), "1");
    EXPECT_EQ(machine.IniValue("Checks1", "9"), "0");
    EXPECT_EQ(machine.IniValue("MultiFiles0", "Check1"), "1");
}

TEST_F(SettingsTest, BackupTypeTwoIsReplaceOnlyInTheOldNumbering) {
    struct Case {
        const char* newBackupType;  // nullptr: key absent
        const char* stored;
        int expected;
    };
    // Without a NewBackupType of 1 the old numbering holds, where 2 means Replace. With it, 2
    // means Differential and 3 means Replace, and 1 reads as Incremental.
    const Case cases[] = {
        {nullptr, "2", kBackupReplace},  {"0", "2", kBackupReplace},
        {"1", "2", kBackupDifferential}, {nullptr, "1", kBackupIncremental},
        {"1", "3", kBackupReplace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("NewBackupType ") +
                     (c.newBackupType ? c.newBackupType : "absent") + ", BackupType " + c.stored);
        machine.Ini("BackupPreferences", "curconfig", "2");
        machine.Ini("BackupPreferences2", "BackupType", c.stored);
        if (c.newBackupType) machine.Ini("BackupPreferences2", "NewBackupType", c.newBackupType);
        program.ReadSettings();
        EXPECT_EQ(model.config.backupType, c.expected);
        // Erasing the section keeps one case's NewBackupType from deciding the next case.
        program.Settings().File().EraseSection("BackupPreferences2");
    }
}

TEST_F(SettingsTest, NeverSavedConfigurationGetsTheSwitchingDefaults) {
    machine.Ini("BackupPreferences", "curconfig", "1");
    machine.Ini("BackupPreferences1", "Target", "D:\\BACKUPS\\");
    machine.Ini("BackupPreferences1", "Compress", "4");
    machine.Ini("BackupPreferences1", "CloseAfterBackup", "1");
    machine.Ini("BackupPreferences1", "TreatAsHardDrive", "1");
    machine.Ini("BackupPreferences1", "BlockCheck", "1");
    machine.Ini("BackupPreferences1", "VerifyBackup", "1");
    machine.Ini("BackupPreferences1", "BackupType", "1");
    machine.Ini("BackupPreferences1", "NewBackupType", "1");
    // Read at start-up, item 8 stays unticked, unlike the switch below.
    program.ReadSettings();
    EXPECT_FALSE(model.config.checks[8]) << "bootfont.bin unticked when read at start-up";

    // Configuration 3 was never saved, so it takes defaults. Target, Compress, CloseAfterBackup
    // and TreatAsHardDrive come from configuration 1, while BlockCheck, VerifyBackup and the
    // backup type reset, the type to Full. Configuration 1 is written out before the switch.
    program.SwitchConfiguration(3);

    const Configuration& c = model.config;
    EXPECT_EQ(model.curConfig, 3);
    EXPECT_EQ(model.ConfigName(), "Config 3");
    EXPECT_TRUE(c.checks[8]) << "bootfont.bin ticked for a configuration first shown by switching";
    EXPECT_FALSE(c.checks[9]);
    // Carried over from the configuration shown before.
    EXPECT_EQ(c.target, "D:\\BACKUPS\\");
    EXPECT_EQ(c.compress, 4);
    EXPECT_TRUE(c.closeAfterBackup);
    EXPECT_TRUE(c.treatAsHardDrive);
    // Not carried over.
    EXPECT_FALSE(c.blockCheck);
    EXPECT_FALSE(c.verifyBackup);
    EXPECT_EQ(c.backupType, kBackupFull);
    EXPECT_EQ(machine.IniValue("BackupPreferences", "curconfig"), "3");
    // The configuration shown before was saved first.
    EXPECT_EQ(machine.IniValue("BackupPreferences1", "VerifyBackup"), "1");
    EXPECT_EQ(machine.IniValue("Checks1", "8"), "0");
}

TEST_F(SettingsTest, WriteSettingsLeavesChecksEqualToTheShownConfiguration) {
    machine.Ini("BackupPreferences", "curconfig", "2");
    machine.Ini("BackupPreferences2", "Target", "C:\\B\\");
    // Checks holds a stale key 25; after the write it must hold the same kCheckItems keys and
    // values as Checks2.
    machine.Ini("Checks", "25", "1");  // a stale key that must not survive
    machine.Ini("Checks2", "13", "1");
    machine.Ini("MultiFiles0", "FileName", "a.zip");
    machine.Ini("MultiFiles1", "FileName", "b.zip");
    program.ReadSettings();
    model.config.checks[0] = false;
    model.config.checks[19] = true;
    // Package ticks are written per package as MultiFilesN/Check2, one for each MultiFiles
    // section.
    model.config.packages = {false, true};

    program.WriteSettings();

    const auto shown = machine.IniKeys("Checks2");
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kCheckItems));
    EXPECT_EQ(machine.IniKeys("Checks"), shown);
    for (const std::string& key : shown)
        EXPECT_EQ(machine.IniValue("Checks", key), machine.IniValue("Checks2", key)) << key;
    EXPECT_EQ(machine.IniValue("Checks2", "0"), "0");
    EXPECT_EQ(machine.IniValue("Checks2", "13"), "1");
    EXPECT_EQ(machine.IniValue("Checks2", "19"), "1");
    EXPECT_EQ(machine.IniValue("MultiFiles0", "Check2"), "0");
    EXPECT_EQ(machine.IniValue("MultiFiles1", "Check2"), "1");
    EXPECT_EQ(machine.IniValue("BackupPreferences2", "NewBackupType"), "1");
    EXPECT_EQ(machine.IniValue("BackupPreferences", "curconfig"), "2");
}

// A hex number such as 0x14 reads as 20, and a word such as "two" leaves Keep at 1. Any nonzero
// MarqueeScroll, here 7, reads as true. Target loses the blanks and quotes around it, and an empty
// BlockNumber stays empty. A stored DateFormat is taken and sets useDate.
TEST_F(SettingsTest, ReadingRules) {
    machine.Ini("BackupPreferences", "MaxNum", "0x14");
    machine.Ini("BackupPreferences", "Keep", "two");
    machine.Ini("BackupPreferences", "curconfig", "1");
    machine.Ini("BackupPreferences", "MarqueeScroll", "7");
    machine.Ini("BackupPreferences1", "Target", "  \"C:\\My Backups\\\"  ");
    machine.Ini("BackupPreferences1", "BlockNumber", "");
    machine.Ini("BackupName", "DateFormat", "yyyy-MM-dd");
    program.ReadSettings();

    EXPECT_EQ(model.maxNum, 20);
    EXPECT_EQ(model.keep, 1);
    EXPECT_TRUE(model.marqueeScroll);
    EXPECT_EQ(model.config.target, "C:\\My Backups\\");
    EXPECT_EQ(model.config.blockNumber, "");
    EXPECT_EQ(model.dateFormat, "yyyy-MM-dd");
    EXPECT_TRUE(model.useDate);

    // A configuration number out of range shows the first configuration, not the legacy keys.
    machine.Ini("BackupPreferences", "curconfig", "9");
    machine.Ini("BackupPreferences", "Target", "C:\\LEGACY\\");
    program.ReadSettings();
    EXPECT_EQ(model.curConfig, 1);
    EXPECT_EQ(model.config.target, "C:\\My Backups\\");
}

// Configuration 1 counts as defined, 2 is defined by its Target, while 3, whose Target is empty,
// and 4, which has no section, are not. The five selectors come from AutoStart, then AutoBackup to
// AutoBackup4. AutoStart's 9 reads as 5, and the selectors of the undefined configurations 3 and 4
// read as 5 whatever is stored.
TEST_F(SettingsTest, SelectorsOfUndefinedConfigurationsShowDoNotPerform) {
    machine.Ini("BackupPreferences", "curconfig", "1");
    machine.Ini("BackupPreferences2", "Target", "C:\\TWO\\");
    machine.Ini("BackupPreferences3", "Target", "");
    machine.Ini("AutoStart", "Freq", "9");
    machine.Ini("AutoBackup", "Freq", "1");
    machine.Ini("AutoBackup2", "Freq", "0");
    machine.Ini("AutoBackup3", "Freq", "0");
    machine.Ini("AutoBackup4", "Freq", "4");
    program.ReadSettings();

    EXPECT_EQ(model.configDefined, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(model.automation, (std::array<int, 5>{5, 1, 0, 5, 5}));
}

// A section with Year, Month and Day is left as it is. One holding only a Year gets all three
// replaced by today's date.
TEST_F(SettingsTest, WriteDateKeepsACompleteDateAndCompletesAPartialOne) {
    machine.Ini("AutoBackup", "Year", "2020");
    machine.Ini("AutoBackup", "Month", "5");
    machine.Ini("AutoBackup", "Day", "17");
    machine.Ini("AutoBackup2", "Year", "2020");
    program.Settings().WriteDate("AutoBackup");
    program.Settings().WriteDate("AutoBackup2");

    EXPECT_EQ(machine.IniValue("AutoBackup", "Day"), "17");
    const platform::LocalTime today = machine.DaysAgo(0);
    EXPECT_EQ(machine.IniValue("AutoBackup2", "Year"), std::to_string(today.year));
    EXPECT_EQ(machine.IniValue("AutoBackup2", "Month"), std::to_string(today.month));
    EXPECT_EQ(machine.IniValue("AutoBackup2", "Day"), std::to_string(today.day));
}

TEST(DefaultDateFormat, WidensDayMonthAndYear) {
    // A single d or M is doubled and yy becomes yyyy, while already wide pictures pass unchanged.
    // An empty locale picture falls back to the lower-case mm/dd/yyyy.
    const std::pair<const char*, const char*> cases[] = {
        {"M/d/yy", "MM/dd/yyyy"},   {"", "mm/dd/yyyy"},           {"dd.MM.yyyy", "dd.MM.yyyy"},
        {"d.M.yyyy", "dd.MM.yyyy"}, {"yyyy-MM-dd", "yyyy-MM-dd"}, {"d/M/yy", "dd/MM/yyyy"},
    };
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(DefaultDateFormat(locale), expected) << locale;
}

// Replacing the settings file with a directory of the same name makes any write fail.
// WriteSettings must then throw UnableToWrite with the file's full path in the message.
TEST_F(SettingsTest, AFailedWriteNamesTheFile) {
    program.ReadSettings();
    // A directory where the file should be: nothing can be written there.
    ASSERT_EQ(machine.Platform().files().deleteFile(program.paths.settingsFile),
              platform::kErrorSuccess);
    ASSERT_EQ(machine.Platform().files().createDirectory(program.paths.settingsFile),
              platform::kErrorSuccess);
    try {
        program.WriteSettings();
        FAIL() << "the write succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::UnableToWrite);
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + program.paths.settingsFile);
    }
}

}  // namespace
}  // namespace brx::core
