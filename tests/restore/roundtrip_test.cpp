// Every kind of backup set must give the machine back: a machine is backed up unattended (as
// "schedule 1" runs it), damaged, restored from the newest set, restarted, and then every key
// of every hive and every backed-up file must be exactly what it was right after the backup.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "backup/BackupRun.h"
#include "core/Program.h"
#include "core/Startup.h"
#include "core/ZipSetup.h"
#include "editions/Edition.h"
#include "platform/hosted/PendingReplacements.h"
#include "restore/RestoreSources.h"
#include "support/Commands.h"
#include "support/DisketteUser.h"
#include "support/MachineSnapshot.h"
#include "support/RegistryValues.h"
#include "support/TestMachine.h"
#include "support/Watchdog.h"

namespace brx::restore {
namespace {

namespace fs = std::filesystem;
using namespace brx::platform;
using hosted::WindowsEdition;

// Where and how the set is written, as Configure maps it into brxset.ini: Diskettes go to A:,
// every other target to C:\BACKUPS; Plain is uncompressed and the rest use compression 2; Blocks
// also turns on block splitting; Encrypted differs from Fixed only by the password.
enum class Target { Fixed, Blocks, Diskettes, Plain, Encrypted };
// Hive file damage added on top of the key and file damage that Damage always does.
enum class HiveDamage { None, CorruptSystem, DeletedHive };
// Whether "schedule 1" runs through the program's start-up in this process or through the built
// executable in a child process.
enum class Runner { InProcess, Executable };

struct RoundTrip {
    const char* name;
    WindowsEdition edition;
    Target target;
    HiveDamage hiveDamage = HiveDamage::None;
    Runner runner = Runner::InProcess;
    // Capacity of drive A in bytes, read only by Configure for the Diskettes target.
    std::uint64_t disketteBytes = 100 * 1024;
};

// Each name is also the test's name through the instantiation below, so names must be unique and
// may contain only letters, digits and underscores.
const RoundTrip kRoundTrips[] = {
    {"Fixed2000", WindowsEdition::Windows2000, Target::Fixed},
    {"Fixed2000CorruptSystemHive", WindowsEdition::Windows2000, Target::Fixed,
     HiveDamage::CorruptSystem},
    {"Fixed2000DeletedHive", WindowsEdition::Windows2000, Target::Fixed, HiveDamage::DeletedHive},
    {"Blocks2000", WindowsEdition::Windows2000, Target::Blocks},
    {"Diskettes2000", WindowsEdition::Windows2000, Target::Diskettes},
    // Disks so small that the registry archive ends on the second one, where the set is found,
    // and most archives begin with an empty part on the disk before the one holding their data.
    {"Diskettes2000SmallDisks", WindowsEdition::Windows2000, Target::Diskettes, HiveDamage::None,
     Runner::InProcess, 26 * 1024},
    {"Plain2000", WindowsEdition::Windows2000, Target::Plain},
    {"Encrypted2000", WindowsEdition::Windows2000, Target::Encrypted},
    {"FixedNT", WindowsEdition::WindowsNT, Target::Fixed},
    {"FixedNTCorruptSystemHive", WindowsEdition::WindowsNT, Target::Fixed,
     HiveDamage::CorruptSystem},
    {"FixedNTDeletedHive", WindowsEdition::WindowsNT, Target::Fixed, HiveDamage::DeletedHive},
    {"BlocksNT", WindowsEdition::WindowsNT, Target::Blocks},
    {"DiskettesNT", WindowsEdition::WindowsNT, Target::Diskettes},
    {"PlainNT", WindowsEdition::WindowsNT, Target::Plain},
    {"EncryptedNT", WindowsEdition::WindowsNT, Target::Encrypted},
    {"Fixed2000ThroughBrellix2k", WindowsEdition::Windows2000, Target::Fixed, HiveDamage::None,
     Runner::Executable},
    {"Blocks2000ThroughBrellix2k", WindowsEdition::Windows2000, Target::Blocks, HiveDamage::None,
     Runner::Executable},
    {"BlocksNTThroughBrellixNt", WindowsEdition::WindowsNT, Target::Blocks, HiveDamage::None,
     Runner::Executable},
};

// Set in program.settings before both the backup and the restore of encrypted sets, and used again
// with unzip to check the archive.
constexpr const char* kPassword = "Tr1cky pass";
// Machine key that Furnish fills and Damage changes; its Doomed subkey is deleted by the damage
// and must come back.
constexpr const char* kOurKey = "SOFTWARE\\Brellix RoundTrip";
// Everything but ntbootdd.sys, which these machines do not have.
constexpr std::array kTicks{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
// Per-user key whose values give the profile folder paths; Furnish and Damage both look folders up
// here.
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Small enough that the registry and profile archives need several blocks, and the desktop
// several diskettes.
constexpr const char* kBlockBytes = "10000";

// Indents each line and ends it with a newline, for readable failure messages.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "  " + line + "\n";
    return text;
}

// Deterministic contents: the same seed always gives the same bytes, and each char keeps the low
// byte of one 32-bit draw.
std::string Random(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (auto& c : data) c = static_cast<char>(generator());
    return data;
}

// What a program that the start-up hands its runs to does with them, as the batch executable's.
class BackupRuns : public core::RunItems {
  public:
    explicit BackupRuns(core::Program& program) : m_program(program) {}
    // The run is created on the first backup and kept, so a later FillList works on that same run.
    void RunBackup(int config) override {
        if (!m_backup) m_backup = std::make_unique<backup::BackupRun>(m_program);
        m_backup->BackupClick(config);
    }
    void RunDorAdur() override {}
    // Before any backup has run there is no run, and there is nothing to fill.
    void FillList() override {
        if (m_backup) m_backup->Sets().FillList();
    }

  private:
    core::Program& m_program;
    std::unique_ptr<backup::BackupRun> m_backup;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {
  protected:
    // The media directory sits beside the machine directory, and the first diskette is its disk1
    // subdirectory.
    RoundTripTest()
        : machine(test::testMachineOptions(GetParam().edition)),
          user(machine.dir() + "/../media", machine.dir() + "/../media/disk1") {}

    const editions::Edition& Edition() const {
        return GetParam().edition == WindowsEdition::WindowsNT ? editions::Edition::WinNT()
                                                               : editions::Edition::Win2000();
    }
    bool Nt() const { return GetParam().edition == WindowsEdition::WindowsNT; }
    const std::string& Profile() const { return machine.layout().profileDirectory; }
    const std::string& AllUsers() const { return machine.layout().allUsersDirectory; }
    // Windows and System end in a backslash, so file names can be appended directly.
    std::string Windows() const { return machine.layout().windowsDirectory + "\\"; }
    std::string System() const { return machine.layout().systemDirectory + "\\"; }

    // The machine as it is now, as a new start of it sees it.
    void Reopen() {
        // Each reopen gives a new hosted machine, so the user's machine pointer and the terminate
        // hook have to be set again every time; the hook only counts restarts.
        machine.reopen();
        user.machine = &machine.hosted();
        machine.hosted().setTerminate([this](int) { ++restarts; });
    }

    // Values and files of our own beside what the machine was made with, so that the damage
    // and the comparison have something of every kind to work on.
    void Furnish() {
        auto& registry = machine.platform().registry();
        ASSERT_TRUE(test::SetRegistryText(registry, kHKeyLocalMachine, kOurKey, "Colour", "blue"));
        ASSERT_TRUE(test::SetRegistryText(registry, kHKeyLocalMachine,
                                          std::string(kOurKey) + "\\Doomed", "Name", "kept"));
        ASSERT_TRUE(test::SetRegistryText(registry, kHKeyCurrentUser, "Software\\Brellix RoundTrip",
                                          "Mood", "calm"));
        // A file in every profile folder, found where the user's shell folders say.
        unsigned seed = 1;
        // Each of the eight folders gets its own seed, 2 through 9, so no two files hold the same
        // bytes.
        for (const char* folder : {"PrintHood", "AppData", "Favorites", "NetHood", "Recent",
                                   "Programs", "SendTo", "Cache"}) {
            const std::string path =
                test::RegistryText(registry, kHKeyCurrentUser, kShellFolders, folder);
            // A folder whose shell-folder value cannot be read fails the test, and the folder is
            // named in the message.
            ASSERT_NE(path, "<missing>") << folder;
            machine.writeFile(path + "\\" + folder + ".dat", Random(2'000, ++seed));
        }
        machine.writeFile(Profile() + "\\Desktop\\notes.txt", "a note on the desktop\r\n");
        machine.writeFile(Profile() + "\\Desktop\\Sub Folder\\deep.bin", Random(150'000, 7));
        machine.writeFile(Profile() + "\\Application Data\\Vendor\\settings.dat", Random(3'000, 8));
        machine.writeFile(AllUsers() + "\\Desktop\\shared.txt", "for everybody\r\n");
    }

    // brxset.ini as the preferences leave it for this kind of set.
    void Configure() {
        auto set = [this](const std::string& section, const std::string& key,
                          const std::string& value) {
            machine.platform().profile().write(machine.layout().programDirectory + "\\brxset.ini",
                                               section, key, value);
        };
        set("BackupPreferences", "curconfig", "1");
        set("BackupName", "DateFormat", "mm/dd/yyyy");
        // All 21 items are cleared first and only those in kTicks are set, so item 9 stays "0".
        for (int i = 0; i < 21; ++i) set("Checks1", std::to_string(i), "0");
        for (int tick : kTicks) set("Checks1", std::to_string(tick), "1");
        const Target target = GetParam().target;
        set("BackupPreferences1", "Target", target == Target::Diskettes ? "A:\\" : "C:\\BACKUPS");
        set("BackupPreferences1", "Compress", target == Target::Plain ? "0" : "2");
        if (target == Target::Blocks) {
            set("BackupPreferences1", "BlockCheck", "1");
            set("BackupPreferences1", "BlockNumber", kBlockBytes);
        }
        // Drive A is declared removable, backed by the first disk's directory with the case's
        // capacity, and the machine is reopened so that the new drive is seen.
        if (target == Target::Diskettes) {
            const std::string disk = user.disks.front();
            fs::create_directories(disk);
            machine.setMachineValue(
                "Drives", "A",
                "removable," + disk + "," + std::to_string(GetParam().disketteBytes));
            Reopen();
        }
    }

    // "schedule 1", unattended, in this process with the program's own start-up.
    void BackUpInProcess() {
        core::Program program(machine.platform(), Edition(), user);
        core::InstallZipEngine(program);
        BackupRuns runs(program);
        core::Startup startup(program, runs);
        // Entering with "schedule 1" still asks for the main window. The backup is judged after
        // Close, by the run's error flag and by a "Backup Finished" message.
        ASSERT_EQ(startup.Enter({"schedule", "1"}), core::StartupOutcome::ShowWindow);
        // The password is typed into the preferences; it never reaches the settings file.
        if (GetParam().target == Target::Encrypted) program.settings.password = kPassword;
        startup.MainWindowStart();
        startup.Close();
        EXPECT_FALSE(program.run.error) << Joined(program.run.warnings);
        const auto messages = user.Messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
            return m.find("Backup Finished") != std::string::npos;
        })) << Joined(messages);
    }

    // "schedule 1" through the real executable, with its exit status.
    void BackUpThroughExecutable() {
        const std::string program = Nt() ? "brellixnt" : "brellix2k";
        // timeout stops a run that takes longer than 60 seconds, so the status check fails instead
        // of the test hanging; stderr joins stdout so both checks see all the output.
        const std::string command = "timeout 60 " + std::string(BRX_APP_DIR) + "/" + program +
                                    " --machine " + test::shellQuoted(machine.dir()) +
                                    " --batch schedule 1 2>&1";
        const test::CommandRun run = test::runCommand(command);
        const std::string& output = run.out;
        EXPECT_EQ(run.status, 0) << output;
        EXPECT_NE(output.find("Backup Finished"), std::string::npos) << output;
        // The child process changed the machine's files, so this process opens the machine again
        // to see them.
        Reopen();
    }

    // The files the ticked items back up.
    std::vector<std::string> BackedUpFiles() {
        std::vector<std::string> files;
        for (const char* boot :
             {"ntldr", "ntdetect.com", "boot.ini", "bootfont.bin", "bootsect.dos"})
            files.push_back(std::string("C:\\") + boot);
        files.push_back(Windows() + "win.ini");
        files.push_back(Windows() + "system.ini");
        for (const char* command : {"autoexec.nt", "config.nt", "cmd.exe", "command.com"})
            files.push_back(System() + command);
        files.push_back(Windows() + "control.ini");
        files.push_back(System() + "control.exe");
        // Control panel applets are whatever .cpl files the system directory holds when this runs,
        // so the list follows the machine.
        for (const auto& applet :
             fs::directory_iterator(machine.host(machine.layout().systemDirectory)))
            if (applet.path().extension() == ".cpl")
                files.push_back(System() + applet.path().filename().string());
        files.push_back(Profile() + "\\");
        files.push_back(AllUsers() + "\\");
        return files;
    }

    // Info-ZIP opens the set's registry archive with the password and with no other.
    void ExpectOnlyThePasswordOpens() {
        const fs::path backups = machine.host("C:\\BACKUPS");
        std::string archive;
        // Searches every set below C:\BACKUPS; if there are several registry.daz files, the last
        // one found is tested.
        for (const auto& entry : fs::recursive_directory_iterator(backups))
            if (entry.path().filename() == "registry.daz") archive = entry.path().string();
        ASSERT_FALSE(archive.empty());
        // unzip -t tests the archive without extracting and -qq silences it; std::system returns
        // the shell's status, and zero means the password opened it.
        auto unzipTest = [&](const std::string& password) {
            return std::system(("unzip -tqq -P " + test::shellQuoted(password) + " " +
                                test::shellQuoted(archive) + " >/dev/null 2>&1")
                                   .c_str());
        };
        EXPECT_EQ(unzipTest(kPassword), 0);
        EXPECT_NE(unzipTest("not the password"), 0);
    }

    test::MachineSnapshot Snapshot() {
        test::MachineSnapshot snapshot;
        // Both the hives and the listed files are recorded, so the comparison covers the registry
        // and the disk alike.
        test::SnapshotHives(machine.hosted(), snapshot);
        test::SnapshotFiles(machine.hosted(), BackedUpFiles(), snapshot);
        return snapshot;
    }

    std::string HiveFile(const std::string& name) {
        return machine.host(System() + "config\\" + name);
    }

    void Damage() {
        auto& registry = machine.platform().registry();
        ASSERT_TRUE(test::SetRegistryText(registry, kHKeyLocalMachine, kOurKey, "Colour", "red"));
        ASSERT_TRUE(
            test::SetRegistryText(registry, kHKeyLocalMachine, "SYSTEM\\Intruder", "Payload", "x"));
        ASSERT_TRUE(test::SetRegistryText(registry, kHKeyCurrentUser, "Software\\Brellix RoundTrip",
                                          "Mood", "angry"));
        // The key is opened, its only value is deleted and the key is closed before it is deleted,
        // so the restore must bring back both the key and its value.
        HKey doomed = 0;
        ASSERT_EQ(registry.openKey(kHKeyLocalMachine, std::string(kOurKey) + "\\Doomed",
                                   kKeyAllAccess, &doomed),
                  kErrorSuccess);
        ASSERT_EQ(registry.deleteValue(doomed, "Name"), kErrorSuccess);
        registry.closeKey(doomed);
        ASSERT_EQ(registry.deleteKey(kHKeyLocalMachine, std::string(kOurKey) + "\\Doomed"),
                  kErrorSuccess);
        Reopen();  // the registry's changes reach the hive files before the files themselves are
                   // hit

        machine.writeFile("C:\\boot.ini", "[boot loader]\r\ntimeout=0\r\n");
        fs::remove(machine.host("C:\\ntldr"));
        fs::remove(machine.host(Windows() + "win.ini"));
        machine.writeFile(System() + "autoexec.nt", "rem broken\r\n");
        machine.writeFile(Profile() + "\\Desktop\\notes.txt", "scribbled over");
        fs::remove(machine.host(Profile() + "\\Desktop\\Sub Folder\\deep.bin"));
        machine.writeFile(AllUsers() + "\\Desktop\\shared.txt", "");
        fs::remove(machine.host(Profile() + "\\Application Data\\Vendor\\settings.dat"));
        // The Programs folder path is read again after the reopen, from the registry as the damage
        // left it.
        const std::string programs = test::RegistryText(
            machine.platform().registry(), kHKeyCurrentUser, kShellFolders, "Programs");
        fs::remove(machine.host(programs + "\\Programs.dat"));

        switch (GetParam().hiveDamage) {
            case HiveDamage::None:
                break;
            case HiveDamage::CorruptSystem: {
                // Its base block and first bin overwritten: no reader can open it.
                std::fstream hive(HiveFile("SYSTEM"),
                                  std::ios::binary | std::ios::in | std::ios::out);
                // 8192 bytes of 0xA5 are written from offset 0 of the SYSTEM hive file.
                const std::string junk(8192, '\xA5');
                hive.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                ASSERT_TRUE(hive.good());
                break;
            }
            case HiveDamage::DeletedHive:
                // NT loses SOFTWARE and 2000 loses SAM; remove returns true only if the file was
                // there.
                ASSERT_TRUE(fs::remove(HiveFile(Nt() ? "SOFTWARE" : "SAM")));
                break;
        }
        // Reopening makes the damaged hive files what the restoring program starts with.
        Reopen();
    }

    // The user opens the program, picks the newest set (or the diskettes), ticks all three
    // extents and presses Restore.
    void Restore() {
        user.ClearEvents();
        if (GetParam().target == Target::Diskettes)
            user.Insert(user.disks.back());  // the last disk first
        core::Program program(machine.platform(), Edition(), user);
        core::InstallZipEngine(program);
        BackupRuns runs(program);
        core::Startup startup(program, runs);
        // Without arguments, start-up only asks for the window; the restore is then driven through
        // the page.
        ASSERT_EQ(startup.Enter({}), core::StartupOutcome::ShowWindow);
        startup.MainWindowStart();
        // The password is set only after start-up, in the same way as for the backup.
        if (GetParam().target == Target::Encrypted) program.settings.password = kPassword;

        RestorePage page(program);
        page.Load();
        if (GetParam().target == Target::Diskettes) {
            page.source = kDisketteSource;
            page.ChangeSource(ChangeSender::Page);
        } else {
            page.source = kBrellixBackupsSource;
            // Index 0 is the Most Recent entry, so the newest set is the one restored.
            ASSERT_TRUE(page.ChangeSource(ChangeSender::Page).showBackupList);
            page.FillBackupList();
            ASSERT_FALSE(page.backupList.empty());
            EXPECT_EQ(page.backupList.front(), "Most Recent Backup");
            page.ChooseBackup(0);
        }
        page.ClickWinCrash(true);
        page.ClickWinUsers(true);
        page.ClickUserFiles(true);
        page.RestoreClick();

        EXPECT_FALSE(program.run.error) << Joined(program.run.warnings);
        const auto messages = user.Messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
            // Success is judged by a message containing " files restored.", as well as by the
            // run's error flag.
            return m.find(" files restored.") != std::string::npos;
        })) << Joined(messages);
    }

    // What this kind of set brings back. A set of plain copies restores the machine hives
    // through the repair-copy path (not the user hives, not the profile folders), and in the
    // NT edition nothing but the hives.
    test::SnapshotScope Scope(const test::MachineSnapshot& expected) const {
        test::SnapshotScope scope;
        // For all targets except Plain, the default scope is returned and everything is compared.
        if (GetParam().target != Target::Plain) return scope;
        for (const auto& [hive, keys] : expected.hives)
            if (hive.rfind("\\REGISTRY\\USER\\S-", 0) != 0) scope.hives.push_back(hive);
        scope.filePrefixes.clear();
        // On NT the list of file prefixes stays empty, so no files are compared at all.
        if (!Nt())
            scope.filePrefixes = {
                "C:\\ntldr",        "C:\\ntdetect.com", "C:\\boot.ini", "C:\\bootfont.bin",
                "C:\\bootsect.dos", Windows(),          System()};
        return scope;
    }

    test::TestMachine machine;
    test::DisketteUser user;
    // Incremented by the terminate hook that Reopen installs.
    int restarts = 0;
};

TEST_P(RoundTripTest, TheRestoredMachineIsTheOneBackedUp) {
    // A run that takes longer than 90 seconds is reported under the case's name.
    const test::Watchdog watchdog(std::chrono::seconds(90), GetParam().name);

    // Installs the terminate hook and the user's machine before anything else runs.
    Reopen();
    ASSERT_NO_FATAL_FAILURE(Furnish());
    ASSERT_NO_FATAL_FAILURE(Configure());
    if (GetParam().runner == Runner::Executable) {
        ASSERT_NO_FATAL_FAILURE(BackUpThroughExecutable());
    } else
        ASSERT_NO_FATAL_FAILURE(BackUpInProcess());
    if (GetParam().target == Target::Encrypted) {
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyThePasswordOpens());
    }
    const test::MachineSnapshot backedUp = Snapshot();
    // The failure message reads the first error only when the map is not empty, because gtest
    // streams the message only on failure.
    ASSERT_TRUE(backedUp.hiveErrors.empty()) << backedUp.hiveErrors.begin()->second;
    // A snapshot with fewer than six hives would make the comparison too thin to mean anything.
    ASSERT_GE(backedUp.hives.size(), 6u);

    if (GetParam().target == Target::Diskettes) {
        EXPECT_GE(user.disks.size(), 2u) << "the set should span diskettes";
    }
    ASSERT_NO_FATAL_FAILURE(Damage());
    // The damage must show up within the same scope; otherwise an empty final difference would
    // prove nothing.
    ASSERT_FALSE(test::Differences(backedUp, Snapshot(), Scope(backedUp)).empty());

    ASSERT_NO_FATAL_FAILURE(Restore());
    // The restore restarts the machine exactly once and leaves no file replacements pending in the
    // machine directory.
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(hosted::readPendingReplacements(machine.dir()).empty());
    Reopen();  // the machine starts again with what the restore put back

    // Compares against the snapshot taken right after the backup, limited to what this kind of set
    // can bring back.
    const auto differences = test::Differences(backedUp, Snapshot(), Scope(backedUp));
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences from the backup:\n"
                                     << Joined(differences);
}

// gtest prints a parameter by its case name instead of dumping its bytes.
void PrintTo(const RoundTrip& roundTrip, std::ostream* out) {
    *out << roundTrip.name;
}

// Each instance is named after its case, for example
// EveryKindOfSet/RoundTripTest.TheRestoredMachineIsTheOneBackedUp/Fixed2000.
INSTANTIATE_TEST_SUITE_P(EveryKindOfSet, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace brx::restore
