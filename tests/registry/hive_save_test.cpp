/*
 * Tests NT registry reading and the saving and restoring of hives on a simulated machine.
 * TNTRegistry is checked for reading the hive list and refusing values that are not text. The
 * SaveNTRegistry tests wrap a started program in a ProgramHiveSite and save either to a directory
 * or to registry.zzz. They then inspect the saved files, the user.ini index, the archive listing
 * or the replacements a restore queues. A restore is completed by RestartWinNT, then reopening the
 * machine and starting again, after which values or whole-hive exports are compared with what was
 * saved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "platform/hosted/HostedRegistry.h"
#include "platform/hosted/PendingReplacements.h"
#include "registry/HiveSave.h"
#include "registry/NTRegistry.h"
#include "registry/ProgramHive.h"
#include "registry/Restart.h"
#include "registry/WinPath.h"
#include "support/ProgramOnMachine.h"
#include "support/RegistryValues.h"
#include "support/hive_testing.h"

namespace brx::registry {
namespace {

using namespace brx::platform;
using test::ProgramOnMachine;

// A machine key the tests write known values under; the current-user tests use a matching path
// below Software.
constexpr const char* kTestKey = "SOFTWARE\\Brellix Test";

// One warning per line, for failure messages.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Registry paths of the queued replacements, sorted so comparisons do not depend on queue order.
std::vector<std::string> PendingHives(ProgramOnMachine& m) {
    std::vector<std::string> hives;
    for (const auto& replacement : hosted::readPendingReplacements(m.machine.dir()))
        hives.push_back(replacement.hive);
    std::sort(hives.begin(), hives.end());
    return hives;
}

// The machine user's SID, which names that user's hives under \REGISTRY\USER.
std::string Sid(ProgramOnMachine& m) {
    return m.machine.layout().userSid;
}

// Every hive of the machine that has a file, as an independent reader lists its keys and values.
std::map<std::string, std::string> HiveContents(ProgramOnMachine& m) {
    std::map<std::string, std::string> contents;
    for (const auto& [key, device] : m.machine.hosted().machine().hives)
        if (!device.empty()) contents[key] = test::hives::regfexportDump(m.machine.host(device));
    return contents;
}

// Host file behind a registry path, or an empty string when no hive has that path.
std::string HiveHostFile(ProgramOnMachine& m, const std::string& registryPath) {
    for (const auto& [key, device] : m.machine.hosted().machine().hives)
        if (key == registryPath) return m.machine.host(device);
    return {};
}

TEST(TNTRegistry, ReadsTheHiveListAndRefusesValuesThatAreNotText) {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    TNTRegistry registry(program.platform.registry());
    registry.UseRoot(kHKeyLocalMachine);
    ASSERT_TRUE(registry.OpenPath(kHiveListPath, false));
    const auto names = registry.ListValueNames();
    ASSERT_NE(std::find(names.begin(), names.end(), "\\REGISTRY\\MACHINE\\HARDWARE"), names.end());
    EXPECT_EQ(registry.ReadText("\\REGISTRY\\MACHINE\\HARDWARE"), "");
    EXPECT_NE(registry.ReadText("\\REGISTRY\\MACHINE\\SAM").find("\\Device\\"), std::string::npos);
    EXPECT_EQ(registry.ReadText("no such value"), "");

    // Relative paths continue from the current key; absolute ones start at the root.
    ASSERT_TRUE(registry.OpenPath("\\SYSTEM", false));
    ASSERT_TRUE(registry.OpenPath("Select", false));
    EXPECT_EQ(registry.CurrentPath(), "\\SYSTEM\\Select");
    // Select's Current value is not text, so ReadText throws BadRegistryData, and the message
    // names the value.
    EXPECT_THROW(registry.ReadText("Current"), Error);
    // The call is repeated so the caught Error's kind and message can be checked.
    try {
        registry.ReadText("Current");
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::BadRegistryData);
        EXPECT_STREQ(error.what(), "Invalid data type for 'Current'");
    }
}

TEST(SaveNTRegistry, SavesEveryHiveWithAFileUnderItsNameAndIndexesIt) {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    const std::string directory = m.Windows() + "Repair\\RegBack\\";
    // The directory is created without its trailing backslash.
    program.platform.files().createDirectory(directory.substr(0, directory.size() - 1));
    ASSERT_TRUE(test::SetRegistryText(program.platform.registry(), kHKeyLocalMachine, kTestKey,
                                      "Colour", "blue"));

    // program.run is reset on each pass, so the second pass's counts and warnings are its own.
    for (int run = 0; run < 2; ++run) {  // the second run overwrites the first
        SCOPED_TRACE(run);
        program.run = {};
        ProgramHiveSite site(program);
        SaveNTRegistry(site.Site(), directory + "registry.daz", 0, true, false);
        EXPECT_FALSE(program.run.error) << Joined(program.run.warnings);
        // Seven hives have files to save; HARDWARE has none.
        EXPECT_EQ(program.run.fileCount, 7);
    }
    Files& files = program.platform.files();
    for (const char* name :
         {"SAM", "SECURITY", "SOFTWARE", "SYSTEM", "DEFAULT", "user0", "user1", "user.ini"})
        EXPECT_TRUE(files.exists(directory + name)) << name;
    // HARDWARE is never saved, and only two user hive files, user0 and user1, exist.
    EXPECT_FALSE(files.exists(directory + "HARDWARE"));
    EXPECT_FALSE(files.exists(directory + "user2"));

    // user.ini indexes each saved file. Key holds its path below \REGISTRY without the MACHINE or
    // USER part, Location its full Windows path, and ShortLocation the short-name form. HARDWARE
    // has no entry.
    const std::string index = directory + "user.ini";
    Profile& profile = program.platform.profile();
    EXPECT_EQ(profile.readString(index, "Key", "SAM", ""), "\\SAM");
    EXPECT_EQ(profile.readString(index, "Key", "DEFAULT", ""), "\\.DEFAULT");
    EXPECT_EQ(profile.readString(index, "Key", "user0", ""), "\\" + Sid(m));
    EXPECT_EQ(profile.readString(index, "Key", "user1", ""), "\\" + Sid(m) + "_Classes");
    EXPECT_EQ(profile.readString(index, "Location", "SOFTWARE", ""),
              "\\WINNT\\System32\\config\\SOFTWARE");
    EXPECT_EQ(profile.readString(index, "ShortLocation", "user0", "").find("\\DOCUME~1\\"), 0u);
    EXPECT_FALSE(profile.read(index, "Key", "HARDWARE").has_value());

    // The saved hive is a real hive that an independent reader agrees with.
    EXPECT_EQ(ProgramOnMachine::HiveValue(m.machine.host(directory + "SOFTWARE"), "\\Brellix Test",
                                          "Colour"),
              "blue");
}

TEST(SaveNTRegistry, ArchivedSaveUsesAFreeWorkDirectoryAndRefreshesTheSpareRegistry) {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    Files& files = program.platform.files();
    const std::string windows = m.Windows();
    // A directory r27 made by someone else is already there, so the save must choose another work
    // directory; here that is r28, which it deletes when done.
    ASSERT_EQ(files.createDirectory(windows + "r27"), kErrorSuccess);

    ProgramHiveSite site(program);
    SaveNTRegistry(site.Site(), windows + "registry.zzz", 0, true, true);
    EXPECT_FALSE(program.run.error) << Joined(program.run.warnings);

    EXPECT_TRUE(files.isDirectory(windows + "r27"));  // somebody else's, left alone
    EXPECT_FALSE(files.exists(windows + "r28"));      // ours, removed again
    const std::string archive = m.machine.host(windows + "registry.zzz");
    // unzip must list every hive and the index under r28/, and its test mode must exit with 0.
    const auto listing = test::hives::runTool("unzip -l " + test::hives::quoted(archive));
    for (const char* name :
         {"r28/SAM", "r28/SOFTWARE", "r28/DEFAULT", "r28/user0", "r28/user1", "r28/user.ini"})
        EXPECT_NE(listing.output.find(name), std::string::npos) << name << "\n" << listing.output;
    EXPECT_EQ(test::hives::runTool("unzip -tq " + test::hives::quoted(archive)).exitCode, 0);
    // registry.daz must be a byte copy of the new registry.zzz.
    EXPECT_EQ(test::hives::fileBytes(archive),
              test::hives::fileBytes(m.machine.host(windows + "registry.daz")));
}

// privilege is the machine key switched off, save chooses a save or a restore, and message is the
// text expected for each hive.
struct PrivilegeCase {
    const char* name;
    const char* privilege;
    bool save;
    const char* message;
};

TEST(SaveNTRegistry, WithoutThePrivilegeEveryHiveIsReportedAndNothingHappens) {
    const PrivilegeCase cases[] = {
        {"backup", "Backup", true,
         "You do not have Backup Privileges.  Backup is not possible for this user."},
        {"restore", "Restore", false,
         "You do not have Restore Privileges.  Restore is not possible for this user."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnMachine m;
        core::Program* program = &m.Start();
        // A first save, made while the privilege is held, leaves hives that the restore case can
        // read.
        const std::string directory = m.Windows() + "Repair\\";
        {
            ProgramHiveSite site(*program);  // hives to restore from
            SaveNTRegistry(site.Site(), directory, 0, true, false);
        }
        // The privilege is taken away, and the program is started again so it sees the change.
        m.SetMachineKey("Privileges", c.privilege, "0");
        program = &m.Start();
        ProgramHiveSite site(*program);
        SaveNTRegistry(site.Site(), directory, 0, c.save, false);

        EXPECT_TRUE(program->run.error);
        EXPECT_EQ(program->run.fileCount, 0);
        const auto messages = m.ui().Messages();
        // The refusal is shown once for each of the seven hives, and each hive is also listed as
        // "<name> key" among the warnings.
        EXPECT_EQ(
            std::count(messages.begin(), messages.end(), "Brellix 2000: " + std::string(c.message)),
            7);
        for (const char* line : {"SAM key", "SOFTWARE key", "DEFAULT key"})
            EXPECT_NE(std::find(program->run.warnings.begin(), program->run.warnings.end(), line),
                      program->run.warnings.end())
                << line;
        // Nothing may be queued for the restart.
        EXPECT_TRUE(PendingHives(m).empty());
    }
}

TEST(SaveNTRegistry, RestoreSchedulesTheArchivedHivesAndTheRestartPutsThemBack) {
    ProgramOnMachine m;
    core::Program* program = &m.Start();
    Registry* registry = &program->platform.registry();
    ASSERT_TRUE(test::SetRegistryText(*registry, kHKeyLocalMachine, kTestKey, "Colour", "blue"));
    ASSERT_TRUE(
        test::SetRegistryText(*registry, kHKeyCurrentUser, "Software\\Brellix Test", "Pet", "cat"));
    const std::string windows = m.Windows();
    const std::string archive = windows + "registry.zzz";
    {
        ProgramHiveSite site(*program);
        SaveNTRegistry(site.Site(), archive, 0, true, true);
    }
    ASSERT_TRUE(test::SetRegistryText(*registry, kHKeyLocalMachine, kTestKey, "Colour", "red"));
    ASSERT_TRUE(
        test::SetRegistryText(*registry, kHKeyCurrentUser, "Software\\Brellix Test", "Pet", "dog"));
    // Leftovers that must not survive into the replacement.
    m.machine.writeFile(windows + "System32\\config\\Undo\\SOFTWARE", "stale");
    // Files placed in Undo and Redo that the restore must clear before it queues anything.
    m.machine.writeFile(program->paths.programDirectory + "Redo\\old", "stale");

    program->run = {};
    {
        ProgramHiveSite site(*program);
        SaveNTRegistry(site.Site(), archive, 0, false, true);
    }
    EXPECT_FALSE(program->run.error) << Joined(program->run.warnings);
    EXPECT_EQ(program->run.fileCount, 7);  // only the scheduled hives count
    // Both leftovers are gone: the Redo directory entirely, and the stale SOFTWARE in Undo.
    EXPECT_FALSE(m.machine.exists(program->paths.programDirectory + "Redo"));
    EXPECT_FALSE(m.machine.exists(windows + "System32\\config\\Undo\\SOFTWARE"));
    const std::vector<std::string> expected = {
        "\\REGISTRY\\MACHINE\\SAM",      "\\REGISTRY\\MACHINE\\SECURITY",
        "\\REGISTRY\\MACHINE\\SOFTWARE", "\\REGISTRY\\MACHINE\\SYSTEM",
        "\\REGISTRY\\USER\\" + Sid(m),   "\\REGISTRY\\USER\\" + Sid(m) + "_Classes",
        "\\REGISTRY\\USER\\.DEFAULT"};
    auto sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    // All seven hives with files are queued, both user hives under the SID among them.
    EXPECT_EQ(PendingHives(m), sortedExpected);
    // Nothing changes before the restart.
    EXPECT_EQ(test::RegistryText(*registry, kHKeyLocalMachine, kTestKey, "Colour"), "red");

    // RestartWinNT counts one restart. Reopening and starting again reads the replaced hives, so
    // the saved blue and cat come back.
    EXPECT_TRUE(RestartWinNT(*program));
    EXPECT_EQ(m.restarts(), 1);
    m.machine.reopen();
    program = &m.Start();
    registry = &program->platform.registry();
    EXPECT_EQ(test::RegistryText(*registry, kHKeyLocalMachine, kTestKey, "Colour"), "blue");
    EXPECT_EQ(test::RegistryText(*registry, kHKeyCurrentUser, "Software\\Brellix Test", "Pet"),
              "cat");
    // The hive that was replaced, holding "red", is kept in Undo.
    EXPECT_EQ(
        ProgramOnMachine::HiveValue(m.machine.host(windows + "System32\\config\\Undo\\SOFTWARE"),
                                    "\\Brellix Test", "Colour"),
        "red");
}

// The machines that most need a restore: one whose SYSTEM hive is damaged (it no longer starts),
// one whose user hive file is gone. Every hive comes back, key by key.
TEST(SaveNTRegistry, AMachineWithADamagedOrMissingHiveFileIsRestoredWhole) {
    struct Case {
        const char* name;
        // A function, since the user hive's path needs the machine's SID.
        std::function<std::string(ProgramOnMachine&)> hive;  // registry path of the victim
        bool remove;                                         // deleted, else overwritten
    };
    const Case cases[] = {
        {"damaged SYSTEM",
         [](ProgramOnMachine&) { return std::string("\\REGISTRY\\MACHINE\\SYSTEM"); }, false},
        {"deleted user hive", [](ProgramOnMachine& m) { return "\\REGISTRY\\USER\\" + Sid(m); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnMachine m;
        core::Program* program = &m.Start();
        ASSERT_TRUE(test::SetRegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey,
                                          "Colour", "blue"));
        const std::string archive = m.Windows() + "registry.zzz";
        {
            ProgramHiveSite site(*program);
            SaveNTRegistry(site.Site(), archive, 0, true, true);
            ASSERT_FALSE(program->run.error) << Joined(program->run.warnings);
        }
        // Every hive's full export as saved, for the comparison after the restore.
        const auto saved = HiveContents(m);
        ASSERT_TRUE(test::SetRegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey,
                                          "Colour", "red"));

        const std::string victim = HiveHostFile(m, c.hive(m));
        ASSERT_FALSE(victim.empty());
        // Nothing of the running registry may be written over the damage.
        dynamic_cast<hosted::HostedRegistry&>(program->platform.registry()).closeAllHives();
        if (c.remove) {
            ASSERT_EQ(std::remove(victim.c_str()), 0);
        } else
            test::hives::writeBytes(victim, std::vector<std::uint8_t>(0x3000, 0xEE));
        m.machine.reopen();
        program = &m.Start();

        ProgramHiveSite site(*program);
        SaveNTRegistry(site.Site(), archive, 0, false, true);
        EXPECT_FALSE(program->run.error) << Joined(program->run.warnings);
        EXPECT_EQ(program->run.fileCount, 7);
        const auto pending = PendingHives(m);
        // The damaged or missing hive must be among those queued, even though its live file is
        // gone or unreadable.
        EXPECT_NE(std::find(pending.begin(), pending.end(), c.hive(m)), pending.end());

        EXPECT_TRUE(RestartWinNT(*program));
        m.machine.reopen();
        program = &m.Start();
        // Compares every hive's full export with the saved one, not just the test value.
        EXPECT_TRUE(HiveContents(m) == saved) << "a hive differs from the one saved";
        EXPECT_EQ(
            test::RegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey, "Colour"),
            "blue");
        // The new files went into place; no copy was left behind waiting.
        for (const char* name : {"SYSTEM", "user0"})
            EXPECT_FALSE(
                m.machine.exists(RedoDirectory(program->paths.windowsDirectory) + "\\" + name))
                << name;
        EXPECT_TRUE(PendingHives(m).empty());
    }
}

TEST(SaveNTRegistry, UserHivesGoBackOnlyUnderTheirRecordedKeysAndWithoutGaps) {
    struct Case {
        const char* name;
        std::vector<const char*> files;  // user hive files in the source
        bool withKeys;
        std::size_t scheduled;
    };
    // With a gap at user1, only user0 is restored, and user2 after the gap is not. Without the Key
    // section no user hive is restored at all.
    const Case cases[] = {
        {"user0 and user2 without user1", {"user0", "user2"}, true, 1},
        {"no Key entry", {"user0"}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnMachine m;
        core::Program& program = m.Start();
        const std::string source = m.Windows() + "Saved\\";
        program.platform.files().createDirectory(source.substr(0, source.size() - 1));
        {
            ProgramHiveSite site(program);
            SaveNTRegistry(site.Site(), source, 0, true, false);
        }
        Files& files = program.platform.files();
        // Leaves only user hive files in the source, so the count below concerns them alone.
        for (const char* name : {"SAM", "SECURITY", "SOFTWARE", "SYSTEM", "DEFAULT", "user1"})
            files.deleteFile(source + name);
        if (std::find(c.files.begin(), c.files.end(), std::string("user2")) != c.files.end())
            files.copyFile(source + "user0", source + "user2", false);
        if (!c.withKeys) program.platform.profile().deleteSection(source + "user.ini", "Key");

        // Callers of a plain restore provide the Undo directory.
        createDirectories(files, UndoDirectory(program.paths.windowsDirectory));
        program.run = {};
        ProgramHiveSite site(program);
        // A plain restore from a directory: neither a save nor an archive.
        SaveNTRegistry(site.Site(), source, 0, false, false);
        EXPECT_FALSE(program.run.error) << Joined(program.run.warnings);
        const auto pending = PendingHives(m);
        EXPECT_EQ(pending.size(), c.scheduled);
        // The one scheduled hive is the user's own hive, under the SID.
        if (c.scheduled == 1) {
            EXPECT_EQ(pending.front(), "\\REGISTRY\\USER\\" + Sid(m));
        }
    }
}

}  // namespace
}  // namespace brx::registry
