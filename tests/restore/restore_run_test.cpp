/*
 * Drives RestoreRun and the restore page from start to finish on a hosted test machine. Each test
 * makes a backup with BackUp, damages the machine or the backup, restores, and checks the
 * messages, restarts, pending hive replacements and file contents. Hives are staged as pending
 * replacements that take effect only after the machine is reopened and the program started again,
 * so tests holding a Program* take it again from each Start. Damaged archives are made by editing
 * bytes at offsets read from the archive's own directory, and answers to questions are queued with
 * PushAnswer before the call, in the order the questions come.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "backup/BackupRun.h"
#include "core/Startup.h"
#include "core/ZipSetup.h"
#include "platform/hosted/PendingReplacements.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreSources.h"
#include "support/DisketteUser.h"
#include "support/ProgramOnMachine.h"
#include "support/RegistryValues.h"
#include "zip/ZipEngine.h"

namespace brx::restore {
namespace {

using namespace brx::platform;
using test::ProgramOnMachine;

constexpr const char* kTestKey = "SOFTWARE\\Brellix Test";

// Puts a newline after every line, used to show warnings in failure output.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Backs up configuration 1 of the program with the given ticks into C:\BACKUPS; returns the set.
std::string BackUp(ProgramOnMachine& m, core::Program& program, std::initializer_list<int> ticks) {
    // Replaces every tick with the given ones and fixes the date format before backing up
    // configuration 0.
    program.settings.config.target = "C:\\BACKUPS";
    program.settings.config.checks.fill(false);
    // Each tick is an index into the checks array; the static_cast only changes the index type.
    for (int tick : ticks) program.settings.config.checks[static_cast<std::size_t>(tick)] = true;
    program.settings.dateFormat = "mm/dd/yyyy";
    backup::BackupRun(program).BackupClick(0);
    EXPECT_FALSE(program.run.error) << Joined(program.run.warnings);
    const auto entries =
        backup::BackupSets(program.platform, program.ui, program.paths.settingsFile).Entries();
    // Exactly one backup set is expected; an empty list makes BackUp return an empty string.
    EXPECT_EQ(entries.size(), 1u);
    // The backup's own events are cleared so that each test sees only the restore's messages.
    m.ui().ClearEvents();
    return entries.empty() ? std::string() : entries.front();
}

TEST(RestoreRun, ABackedUpRegistryAndBootFileComeBackAfterTheRestart) {
    ProgramOnMachine m;
    core::Program* program = &m.Start();
    ASSERT_TRUE(test::SetRegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey,
                                      "Colour", "blue"));
    const std::string bootIni = m.machine.readFile("C:\\boot.ini");
    const std::string set = BackUp(m, *program, {0, 7});  // the registry and boot.ini
    // The registry is archived as registry.daz and boot.ini as boot.inz.
    ASSERT_TRUE(m.machine.exists(set + "registry.daz"));
    ASSERT_TRUE(m.machine.exists(set + "boot.inz"));

    // The damage.
    ASSERT_TRUE(test::SetRegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey,
                                      "Colour", "red"));
    ASSERT_EQ(program->platform.files().deleteFile("C:\\boot.ini"), kErrorSuccess);

    RestorePage page(*program);
    page.Load();
    page.source = kBrellixBackupsSource;  // the user picks "Brellix Backups", the list pops up
    ASSERT_TRUE(page.ChangeSource(ChangeSender::Page).showBackupList);
    page.FillBackupList();
    // Choosing Windows Crash and the users' extent restores the hives, and the set's files are
    // restored with them.
    page.ChooseBackup(1);
    page.ClickWinCrash(true);
    page.ClickWinUsers(true);
    page.RestoreClick();

    EXPECT_FALSE(program->run.error) << Joined(program->run.warnings);
    // Seven hives scheduled, win.ini, system.ini and boot.ini written.
    EXPECT_EQ(m.ui().Messages(),
              std::vector<std::string>{"Brellix 2000: 10 files restored.\r\rPlease quit all "
                                       "applications.  Windows Will Now Restart"});
    EXPECT_EQ(m.restarts(), 1);
    // The progress display is hidden again once the restore ends.
    EXPECT_FALSE(m.ui().ProgressVisible());
    // boot.ini is written at once, before any reopen, unlike the hives.
    EXPECT_EQ(m.machine.readFile("C:\\boot.ini"), bootIni);

    m.machine.reopen();
    program = &m.Start();
    EXPECT_EQ(
        test::RegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey, "Colour"),
        "blue");
    // The hives that were replaced are kept in the Undo folder, so SOFTWARE there still holds the
    // damaged value "red".
    const std::string undo = m.Windows() + "System32\\config\\Undo\\";
    EXPECT_EQ(
        ProgramOnMachine::HiveValue(m.machine.host(undo + "SOFTWARE"), "\\Brellix Test", "Colour"),
        "red");
    for (const char* hive : {"SAM", "SECURITY", "SYSTEM", "DEFAULT", "user0", "user1"})
        EXPECT_TRUE(m.machine.exists(undo + hive)) << hive;
}

TEST(RestoreRun, TheSpareRegistryRestoresTheRegistryAloneAndRestarts) {
    ProgramOnMachine m;
    core::Program* program = &m.Start();
    ASSERT_TRUE(test::SetRegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey,
                                      "Colour", "blue"));
    BackUp(m, *program, {0});
    ASSERT_TRUE(test::SetRegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey,
                                      "Colour", "red"));
    m.machine.writeFile(m.Windows() + "win.ini", "[windows]\r\nchanged=1\r\n");

    // Startup facts are computed here, before the page is loaded and the spare registry is chosen.
    core::ComputeStartupFacts(*program);
    RestorePage page(*program);
    page.Load();
    page.source = kSpareRegistrySource;
    // The result of ChangeSource is not checked for this source.
    page.ChangeSource(ChangeSender::Page);
    page.RestoreClick();
    EXPECT_EQ(page.kind, RestoreSourceKind::SpareRegistry);
    // Seven files here are the hives alone; win.ini keeps the change made after the backup.
    EXPECT_EQ(m.ui().Messages(),
              std::vector<std::string>{"Brellix 2000: 7 files restored.\r\rPlease quit all "
                                       "applications.  Windows Will Now Restart"});
    EXPECT_EQ(m.machine.readFile(m.Windows() + "win.ini"),
              "[windows]\r\nchanged=1\r\n");  // files are not its business
    m.machine.reopen();
    program = &m.Start();
    EXPECT_EQ(
        test::RegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey, "Colour"),
        "blue");
}

TEST(RestoreRun, AHiveThatCannotBeReplacedEndsWithTheRestartQuestion) {
    ProgramOnMachine m;
    core::Program* program = &m.Start();
    const std::string set = BackUp(m, *program, {0});
    // The Restore privilege is turned off and takes effect when the program is started again.
    m.SetMachineKey("Privileges", "Restore", "0");
    program = &m.Start();
    m.ui().PushAnswer("No");  // do not restart

    // The set is named through its win.inz; of the three extent flags only the first is set.
    RestoreRun(*program).RunRestore(set + "win.inz", RestoreSourceKind::BackupSet,
                                    {true, false, false});
    const auto& events = m.ui().Events();
    const auto list = std::find_if(events.begin(), events.end(), [](const core::UiEvent& e) {
        return e.kind == core::UiEvent::Kind::WarningList;
    });
    ASSERT_NE(list, events.end());
    const std::vector<std::string>& lines = list->lines;
    // At least seven lines are needed: the heading, at least one key line, and the five tail
    // lines.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "The following file(s) could not be copied:");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SOFTWARE key"), lines.end());
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "If any keys were successfully restored, ",
                                              "   they will be implemented when Windows restarts.",
                                              "", "Do you want to Restart Windows?"}));
    EXPECT_EQ(m.restarts(), 0);
    // Nothing is staged when the hive cannot be replaced.
    EXPECT_TRUE(hosted::readPendingReplacements(m.machine.dir()).empty());
}

// The entries of a set's registry.daz in archive order, with where each one's data starts.
struct ArchivedHive {
    std::string name;
    std::uint32_t headerAt = 0;
    std::uint32_t dataAt = 0;
};
// Reads the archive's directory and records each entry's name and offsets in archive order, then
// closes the archive so the restore can open it.
std::vector<ArchivedHive> ArchivedHives(core::Program& program, const std::string& archive) {
    zip::ZipEngine& engine = *program.Zip();
    engine.SetZipName(archive);
    engine.ReadDirectory();
    std::vector<ArchivedHive> hives;
    for (int i = 0; i < engine.EntryCount(); ++i) {
        const zip::TZipHeaderInfo& entry = engine.Entry(i);
        hives.push_back(
            {entry.FileName, entry.RelativeOffset,
             entry.RelativeOffset + 30u + entry.FileNameLength + entry.LocalExtraFieldLength});
    }
    engine.CloseArchive();
    return hives;
}

// Returns the lines of the first warning list; the static empty vector gives a reference that
// stays valid when no list was shown.
const std::vector<std::string>& WarningListOf(ProgramOnMachine& m) {
    static const std::vector<std::string> none;
    const auto& events = m.ui().Events();
    const auto list = std::find_if(events.begin(), events.end(), [](const core::UiEvent& e) {
        return e.kind == core::UiEvent::Kind::WarningList;
    });
    return list == events.end() ? none : list->lines;
}

// Matches whole lines only, not parts of them.
bool Lists(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(RestoreRun, ADamagedHiveIsNamedAndEveryOtherHiveIsStillRestored) {
    ProgramOnMachine m;
    core::Program* program = &m.Start();
    const std::string set = BackUp(m, *program, {0});
    const auto hives = ArchivedHives(*program, set + "registry.daz");
    const auto system = std::find_if(hives.begin(), hives.end(),
                                     [](const ArchivedHive& h) { return h.name == "SYSTEM"; });
    ASSERT_NE(system, hives.end());
    // SYSTEM must not be the last entry, or the test could not show that the hives after it still
    // restore.
    ASSERT_NE(system + 1, hives.end()) << "SYSTEM should not be the last entry";
    std::string archive = m.machine.readFile(set + "registry.daz");
    // 40 bytes at the start of SYSTEM's stored data are overwritten in place, so the archive keeps
    // its size and every other entry is intact.
    archive.replace(system->dataAt, 40, std::string(40, '\xff'));
    m.machine.writeFile(set + "registry.daz", archive);
    m.ui().PushAnswer("No");  // no restart

    RestoreRun(*program).RunRestore(set + "win.inz", RestoreSourceKind::BackupSet,
                                    {true, false, false});
    const auto& lines = WarningListOf(m);
    EXPECT_TRUE(Lists(lines, "SYSTEM key")) << Joined(lines);
    // Only SYSTEM: the hives after it in the archive are whole and scheduled.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with(" key"); }),
              1)
        << Joined(lines);
    // Six of the seven hives are staged, and no "files restored" message is shown.
    EXPECT_EQ(hosted::readPendingReplacements(m.machine.dir()).size(), 6u);
    for (const auto& message : m.ui().Messages())
        EXPECT_EQ(message.find("files restored."), std::string::npos) << message;
}

TEST(RestoreRun, ACutOffRegistryArchiveNamesEveryHiveItDidNotRestore) {
    ProgramOnMachine m;
    core::Program* program = &m.Start();
    const std::string set = BackUp(m, *program, {0});
    const std::string daz = set + "registry.daz";
    const auto hives = ArchivedHives(*program, daz);
    ASSERT_EQ(hives.size(), 8u);  // seven hives and user.ini
    constexpr std::size_t kKept = 3;
    const std::string whole = m.machine.readFile(daz);
    // The file is cut 100 bytes past the header of entry 3, so entries 0 to 2 stay whole and the
    // rest are lost.
    m.machine.writeFile(daz, whole.substr(0, hives[kKept].headerAt + 100));

    // "Cancel" reads what this disk holds; then no restart.
    m.ui().PushAnswer("Cancel");
    m.ui().PushAnswer("No");
    RestoreRun(*program).RunRestore(set + "win.inz", RestoreSourceKind::BackupSet,
                                    {true, false, false});
    const auto& lines = WarningListOf(m);
    // The reader reports the three entries it recovered before the cut.
    EXPECT_TRUE(Lists(lines, daz + ": End of archive not found: 3 entries recovered"))
        << Joined(lines);
    // Every hive after the cut is named, the users' hives (whose user.ini was lost) included.
    const auto named = std::count_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.ends_with(" key"); });
    const auto pending = hosted::readPendingReplacements(m.machine.dir()).size();
    EXPECT_EQ(pending, kKept);
    // Every one of the seven hives is either staged or named, e.g. 3 staged plus 4 named.
    EXPECT_EQ(static_cast<std::size_t>(named) + pending, 7u) << Joined(lines);
    // Entries whose name starts with "user" are not looked up by name, because their key lines
    // cannot come from the lost user.ini; the count above covers them.
    for (std::size_t i = kKept; i < hives.size(); ++i)
        if (!hives[i].name.starts_with("user")) {
            EXPECT_TRUE(Lists(lines, hives[i].name + " key")) << hives[i].name;
        }
    for (const auto& message : m.ui().Messages())
        EXPECT_EQ(message.find("files restored."), std::string::npos) << message;

    // Retry with nothing changed: one question, then the restore fails.
    program = &m.Start();
    // "Retry" with the archive still cut leads to one more question, and then RunRestore throws.
    m.ui().PushAnswer("Retry");
    EXPECT_ANY_THROW(RestoreRun(*program).RunRestore(set + "win.inz", RestoreSourceKind::BackupSet,
                                                     {true, false, false}));
    const auto& events = m.ui().Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const core::UiEvent& e) {
                                return e.caption.starts_with("End of Zip File not Found");
                            }),
              1);
    // The last message reports that the restore may not have succeeded.
    EXPECT_EQ(m.ui().Messages().back(),
              "Brellix 2000: An error has occurred.  Restore may not have been successful.");
}

// Without Windows Crash the set is found through any file in it, which in a set kept in blocks
// may be a block: its files are archives all the same.
TEST(RestoreRun, ASetFoundThroughABlockRestoresItsArchivedFiles) {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    const std::string bootIni = m.machine.readFile("C:\\boot.ini");
    const std::string set = BackUp(m, program, {7});
    m.machine.writeFile("C:\\boot.ini", "damaged");
    // A block file, appdata.001, names the set here, and only the second extent flag is set.
    RestoreRun(program).RunRestore(set + "appdata.001", RestoreSourceKind::BackupSet,
                                   {false, true, false});
    EXPECT_FALSE(program.run.error) << Joined(program.run.warnings);
    EXPECT_EQ(m.machine.readFile("C:\\boot.ini"), bootIni);
}

TEST(RestoreRun, WithoutTheShutdownPrivilegeTheUserIsToldToRestart) {
    ProgramOnMachine m;
    core::Program* program = &m.Start();
    const std::string set = BackUp(m, *program, {0});
    // The Shutdown privilege is turned off, which takes effect at the next Start.
    m.SetMachineKey("Privileges", "Shutdown", "0");
    program = &m.Start();

    RestoreRun(*program).RunRestore(set + "win.inz", RestoreSourceKind::BackupSet,
                                    {true, false, false});
    const auto messages = m.ui().Messages();
    // The second of the two messages tells the user to restart, and the seven hives stay pending
    // for the next start.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(
        messages[1],
        "Brellix 2000: I cannot restart Windows because you do not have Shutdown Privileges.  "
        "Please restart Windows.");
    EXPECT_EQ(m.restarts(), 0);
    EXPECT_EQ(hosted::readPendingReplacements(m.machine.dir()).size(),
              7u);  // they wait for the next start
}

TEST(RestoreRun, ADisketteWithoutOneProfileArchiveAsksForTheNextDisk) {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    zip::ZipEngine& engine = *program.Zip();
    const std::string profile = program.paths.userProfile;
    int restored = 0;
    // Nine profile archives are written to A:, each holding one file under Restored, and each
    // source is deleted; favorites.zip is left out on purpose.
    for (const char* archive :
         {"printhood.zip", "appdata.zip", "desktop.zip", "nethood.zip", "recent.zip", "start.zip",
          "sendto.zip", "iecache.zip", "ctrlpanl.zip"}) {
        const std::string file = profile + "Restored\\" + archive + ".txt";
        m.machine.writeFile(file, archive);
        engine.SetZipName(std::string("A:\\") + archive);
        engine.MultiZipInfo.MultiMode = zip::mmNone;
        engine.FilesList = {file};
        engine.WriteArchive();
        engine.CloseArchive();
        program.platform.files().deleteFile(file);
        ++restored;
    }
    m.ui().PushAnswer("Cancel");  // favorites.zip is not on this disk
    m.ui().PushAnswer("No");      // no restart

    // The diskette restore starts from appdata.zip with only the third extent flag set.
    RestoreRun(program).RunRestore("A:\\appdata.zip", RestoreSourceKind::Diskette,
                                   {false, false, true});
    const auto& events = m.ui().Events();
    const auto prompt = std::find_if(events.begin(), events.end(), [](const core::UiEvent& e) {
        return e.kind == core::UiEvent::Kind::Message &&
               e.buttons == core::MessageButtons::RetryCancel;
    });
    ASSERT_NE(prompt, events.end());
    EXPECT_EQ(prompt->caption, "favorites.zip not Found - Brellix 2000");
    EXPECT_EQ(prompt->text, "Please insert the next disk.");
    // The missing archive sets run.error and is listed, while every archive that was there is
    // still restored, 9 in all.
    EXPECT_TRUE(program.run.error);
    EXPECT_NE(
        std::find(program.run.warnings.begin(), program.run.warnings.end(), "A:\\favorites.zip"),
        program.run.warnings.end());
    EXPECT_EQ(program.run.fileCount, restored);
    EXPECT_EQ(m.machine.readFile(profile + "Restored\\start.zip.txt"), "start.zip");
    EXPECT_EQ(m.restarts(), 0);
}

// A set spread over two diskettes, written in the backup's order: the first disk holds
// win.inz to autoexec.ntz, the second config.ntz to bootsect.doz; the machine has no cmd.exe,
// command.com, ntldr, ntdetect.com, bootfont.bin or ntbootdd.sys to back up. The second disk
// is in the drive.
TEST(RestoreRun, AWinConfigFileOnAnotherDisketteIsAskedForAndOneNobodyGivesIsListed) {
    for (const bool userHasTheFirstDisk : {true, false}) {
        SCOPED_TRACE(userHasTheFirstDisk ? "the user has the first disk"
                                         : "the first disk is lost");
        // The program is built by hand around a DisketteUser, whose disks list decides which
        // diskettes it can put in the drive when asked; the path, settings and zip steps run in
        // this order before any restore.
        test::TestMachine machine(test::testMachineOptions());
        const std::string first = machine.insertDiskette("disk1");
        const std::string second = machine.insertDiskette("disk2");
        test::DisketteUser user(machine.dir() + "/../media", first);
        if (userHasTheFirstDisk)
            user.disks.push_back(second);
        else
            user.disks = {second};
        user.machine = &machine.hosted();
        // A terminate request is ignored, so the test process keeps running.
        machine.hosted().setTerminate([](int) {});
        core::Program program(machine.platform(), editions::Edition::Win2000(), user);
        program.SetProgramPath(machine.platform().system().programPath());
        core::ComputeFirstPaths(program);
        core::ComputeRemainingPaths(program);
        program.ReadSettings();
        core::InstallZipEngine(program);

        const std::string system32 = program.paths.windowsDirectory + "system32\\";
        // Each file is paired with the diskette its archive is written to.
        const std::vector<std::pair<std::string, std::string>> disks = {
            {first, system32 + "autoexec.nt"},
            {second, system32 + "config.nt"},
            {second, program.paths.bootRoot + "boot.ini"},
            {second, program.paths.bootRoot + "bootsect.dos"}};
        zip::ZipEngine& engine = *program.Zip();
        std::map<std::string, std::string> backedUp;
        for (const auto& [disk, file] : disks) {
            // The drive's media is switched before each archive is written, so each lands on its
            // own disk.
            machine.hosted().setDriveMedia('A', disk);
            backedUp[file] = machine.readFile(file);
            // The archive takes the backup name of the bare file name, e.g. autoexec.nt becomes
            // autoexec.ntz.
            engine.SetZipName("A:\\" + ArchivedName(file.substr(file.rfind('\\') + 1)));
            engine.MultiZipInfo.MultiMode = zip::mmNone;
            engine.FilesList = {file};
            engine.WriteArchive();
            engine.CloseArchive();
            machine.writeFile(file, "damaged");
        }
        // The second disk is in the drive when the restore begins.
        machine.hosted().setDriveMedia('A', second);

        RestoreRun(program).RunRestore("A:\\boot.inz", RestoreSourceKind::Diskette,
                                       {false, true, false});

        std::vector<std::string> asked;
        for (const auto& event : user.Events())
            if (event.kind == core::UiEvent::Kind::Message &&
                event.buttons == core::MessageButtons::RetryCancel)
                asked.push_back(event.text);
        // Back to the second disk for config.ntz; nobody asks for what lies between two files of
        // the disk in the drive.
        std::vector<std::string> expected;
        for (const char* name : {"autoexec.ntz", "config.ntz"})
            expected.push_back(
                std::string(name) +
                " not found.  If it is on another disk, please insert it and press Retry.");
        // With the first disk lost, no disk swap happens, so the second disk is never asked for
        // again and config.ntz drops out of the expected prompts.
        if (!userHasTheFirstDisk) expected.pop_back();
        EXPECT_EQ(asked, expected);
        for (const auto& [disk, file] : disks) {
            // Files whose archive was on the lost disk keep the damaged content.
            const bool lost = !userHasTheFirstDisk && disk == first;
            EXPECT_EQ(machine.readFile(file), lost ? "damaged" : backedUp[file]) << file;
        }
        const bool listed = std::find(program.run.warnings.begin(), program.run.warnings.end(),
                                      "A:\\autoexec.ntz") != program.run.warnings.end();
        // The missing archive is listed, and run.error set, only when the first disk was lost.
        EXPECT_EQ(listed, !userHasTheFirstDisk) << Joined(program.run.warnings);
        EXPECT_EQ(program.run.error, !userHasTheFirstDisk);
    }
}

TEST(RestoreRun, RefusesToStartWithNothingSelected) {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    // An empty set of flags is refused with a message, and no progress is shown.
    RestoreRun(program).RunRestore("C:\\BACKUPS\\x\\win.inz", RestoreSourceKind::BackupSet, {});
    EXPECT_EQ(m.ui().Messages(), std::vector<std::string>{
                                     "Brellix 2000: Nothing is selected to restore.  "
                                     "Please select something under 2. Select Extent to Restore."});
    EXPECT_FALSE(m.ui().ProgressVisible());
}

TEST(ArchivedName, FollowsTheBackupNamingRule) {
    // The last character of the extension becomes z, and a name without an extension gets ".--z";
    // a dot in the folder, as in "S.1", is not taken as the file's extension.
    EXPECT_EQ(ArchivedName("C:\\S\\win.ini"), "C:\\S\\win.inz");
    EXPECT_EQ(ArchivedName("C:\\S.1\\autoexec.nt"), "C:\\S.1\\autoexec.ntz");
    EXPECT_EQ(ArchivedName("C:\\S\\cmd.exe"), "C:\\S\\cmd.exz");
    EXPECT_EQ(ArchivedName("C:\\S.1\\ntldr"), "C:\\S.1\\ntldr.--z");
}

}  // namespace
}  // namespace brx::restore
