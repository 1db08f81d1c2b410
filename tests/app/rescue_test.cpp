// The rescue of a machine that no longer starts, from a terminal, with the executables
// themselves: attach the partition, list the sets, restore, change diskettes by command.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/hosted/HostedRegistry.h"
#include "platform/hosted/Machine.h"
#include "support/Commands.h"
#include "support/MachineSnapshot.h"
#include "support/TestMachine.h"

namespace brx {
namespace {

namespace fs = std::filesystem;
using platform::hosted::HostedPlatform;
using test::TempDir;
using Outcome = test::CommandRun;
using test::runCommand;
using test::shellQuoted;

// Runs an executable from BRX_APP_DIR with every argument shell-quoted; unlike the Brellix tests,
// no --machine is added, so each caller passes it when needed.
Outcome Program(const std::string& program, const std::vector<std::string>& arguments) {
    std::string command = std::string(BRX_APP_DIR) + "/" + program;
    for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
    return runCommand(command);
}

// Formats a run's status and both streams for failure messages.
std::string Describe(const Outcome& run) {
    return "status " + std::to_string(run.status) + "\nout:\n" + run.out + "\nerr:\n" + run.err;
}

// A real NTFS file system in an image, mounted with ntfs-3g, as a rescue system mounts the
// Windows partition; unmounted whatever the test did. Where FUSE or the tools are missing the
// partition is a plain folder, and the test says so.
class Partition {
  public:
    // Without root, /dev/fuse, mkntfs or ntfs-3g, the constructor returns early. root() is then a
    // plain empty folder, m_mounted stays false and why() holds the reason.
    Partition() {
        m_root = m_temp.path() + "/mnt";
        fs::create_directories(m_root);
        const std::string image = m_temp.path() + "/ntfs.img";
        if (geteuid() != 0 || !fs::exists("/dev/fuse") || !fs::exists("/usr/sbin/mkntfs") ||
            !fs::exists("/usr/bin/ntfs-3g")) {
            m_why = "needs root, /dev/fuse, mkntfs and ntfs-3g";
            return;
        }
        // Builds a 96M image file, formats it quick and quiet with mkntfs (-F lets it format a
        // plain file) and mounts it at m_root. The steps are joined by &&, so the first failure
        // stops the chain and gives a nonzero status.
        const Outcome made = runCommand(
            "truncate -s 96M " + shellQuoted(image) + " && /usr/sbin/mkntfs -F -Q -q " +
            shellQuoted(image) + " && ntfs-3g " + shellQuoted(image) + " " + shellQuoted(m_root));
        if (made.status != 0) {
            // The commands' standard error is kept as the reason shown by the test.
            m_why = "ntfs-3g could not mount the image: " + made.err;
            return;
        }
        // Set only once the mount succeeded, so the destructor unmounts only what this object
        // mounted.
        m_mounted = true;
    }
    // The destructor body runs before m_temp is destroyed, so the image is unmounted before its
    // temporary folder is removed.
    ~Partition() {
        if (m_mounted && runCommand("umount " + shellQuoted(m_root)).status != 0)
            (void)runCommand("umount -l " + shellQuoted(m_root));  // busy: detach it at least
    }
    // Not copyable, so no two objects can unmount the same mount point.
    Partition(const Partition&) = delete;
    Partition& operator=(const Partition&) = delete;

    const std::string& root() const { return m_root; }
    bool ntfs() const { return m_mounted; }
    const std::string& why() const { return m_why; }

  private:
    // Owns the image file and the mount point folder; it is declared first so it is destroyed
    // last.
    TempDir m_temp;
    std::string m_root;
    bool m_mounted = false;
    std::string m_why;
};

// The loader files compared in every snapshot besides the hives.
const std::vector<std::string> kBootFiles = {"C:\\ntldr", "C:\\ntdetect.com", "C:\\boot.ini",
                                             "C:\\bootfont.bin", "C:\\bootsect.dos"};

// Opens the machine directory afresh and records every hive and the boot files, for a later
// comparison with test::Differences.
test::MachineSnapshot Snapshot(const std::string& machineDir) {
    auto machine = platform::hosted::openMachine(machineDir);
    test::MachineSnapshot snapshot;
    test::SnapshotHives(*machine, snapshot);
    test::SnapshotFiles(*machine, kBootFiles, snapshot);
    return snapshot;
}

// What a crash leaves: keys gone from SOFTWARE and the user's hive, a SYSTEM hive with garbage
// in its middle, the loader deleted.
void Damage(const std::string& machineDir) {
    auto machine = platform::hosted::openMachine(machineDir);
    platform::Registry& registry = machine->registry();
    // Removes a key from HKEY_LOCAL_MACHINE SOFTWARE and one from the current user's hive; each
    // deletion must report success, so the restore has keys to bring back.
    EXPECT_EQ(
        registry.deleteKey(platform::kHKeyLocalMachine,
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brellix"),
        platform::kErrorSuccess);
    EXPECT_EQ(registry.deleteKey(platform::kHKeyCurrentUser, "Control Panel\\International"),
              platform::kErrorSuccess);
    // All hives are closed before the SYSTEM file is overwritten byte by byte below, so the
    // registry's own work on that hive ends before its bytes change.
    dynamic_cast<platform::hosted::HostedRegistry&>(registry).closeAllHives();
    const std::string system =
        *machine->hostedFiles().hostPath(machine->system().systemDirectory() + "\\config\\SYSTEM");
    std::fstream hive(system, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites 4096 bytes with 0xA5 from offset 4128 (4096 + 32), leaving the bytes before and
    // after that range as they were.
    hive.seekp(4096 + 32);
    hive << std::string(4096, '\xA5');
    hive.close();
    const std::string ntldr = *machine->hostedFiles().hostPath("C:\\ntldr");
    // fs::remove returns true only when a file was deleted, so this also checks that the loader
    // existed.
    EXPECT_TRUE(fs::remove(ntldr));
}

// For each edition: a machine is created on the partition, backed up, damaged and stripped of its
// description. It is then rebuilt by attach from the partition alone and restored, and must end
// equal to its pre-damage snapshot.
TEST(Rescue, AMachineOnNtfsIsAttachedFromThePartitionAndRestoredKeyByKey) {
    struct Edition {
        const char* name;
        const char* program;
    };
    for (const Edition edition : {Edition{"2000", "brellix2k"}, Edition{"nt", "brellixnt"}}) {
        SCOPED_TRACE(edition.name);
        Partition partition;
        if (!partition.ntfs())
            std::cout << "[ NOTE     ] no NTFS here (" << partition.why()
                      << "): the partition is a folder\n";
        TempDir work;
        const std::string machineDir = work.path() + "/machine";
        fs::create_directories(machineDir);
        // Drive C of the machine is a symbolic link to the partition root, so brxmachine create
        // writes the Windows files onto the NTFS volume, or into the fallback folder.
        fs::create_directory_symlink(partition.root(), machineDir + "/C");
        ASSERT_EQ(Program("brxmachine", {"create", machineDir, "--edition", edition.name}).status,
                  0);
        // On a real NTFS mount, getfattr succeeds only if the loader's DOS attributes were stored
        // in the system.ntfs_attrib_be attribute.
        if (partition.ntfs()) {  // the DOS attributes live in the volume's own attribute
            EXPECT_EQ(runCommand("getfattr -n system.ntfs_attrib_be " +
                                 shellQuoted(partition.root() + "/ntldr"))
                          .status,
                      0);
        }

        const Outcome backup =
            Program(edition.program, {"--machine", machineDir, "--batch", "schedule", "1"});
        ASSERT_EQ(backup.status, 0) << Describe(backup);
        // Taken after the backup and before the damage: this is the state the restore must reach.
        const test::MachineSnapshot before = Snapshot(machineDir);
        ASSERT_TRUE(before.files.count("C:\\ntldr"));

        Damage(machineDir);
        // Removing machine.ini leaves only the partition, so the rescue machine must come from
        // attach.
        fs::remove(machineDir + "/machine.ini");
        const std::string rescue = work.path() + "/rescue";
        const Outcome attach = Program("brxmachine", {"attach", partition.root(), rescue});
        ASSERT_EQ(attach.status, 0) << Describe(attach);
        // attach still succeeds, but reports the damaged SYSTEM hive as unreadable.
        EXPECT_NE(attach.out.find("Not found: The SYSTEM hive cannot be read"), std::string::npos)
            << attach.out;

        const Outcome sets = Program(edition.program, {"--machine", rescue, "--list-sets"});
        EXPECT_EQ(sets.status, 0) << Describe(sets);
        // The listing must show set 1 and report it as present.
        EXPECT_NE(sets.out.find("1  "), std::string::npos) << sets.out;
        EXPECT_NE(sets.out.find("  present"), std::string::npos) << sets.out;

        const Outcome restore = Program(
            edition.program, {"--machine", rescue, "--restore", "latest", "--extent", "all"});
        EXPECT_EQ(restore.status, 0) << Describe(restore);
        EXPECT_NE(restore.out.find("Windows Will Now Restart"), std::string::npos) << restore.out;

        // The rescue machine's hives and boot files must match the snapshot exactly, including the
        // deleted keys, the overwritten SYSTEM bytes and the removed ntldr.
        const std::vector<std::string> differences = test::Differences(before, Snapshot(rescue));
        EXPECT_TRUE(differences.empty()) << differences.size() << " differences, first "
                                         << (differences.empty() ? "" : differences.front());
    }
}

// A choice the machine cannot serve ends before anything is touched: the machine's files and
// hives are exactly as they were, and the status says the program could not start.
TEST(Rescue, AnUnknownSourceOrAMissingSetChangesNothing) {
    test::TestMachine machine;
    const Outcome backup =
        Program("brellix2k", {"--machine", machine.dir(), "--batch", "schedule", "1"});
    ASSERT_EQ(backup.status, 0) << Describe(backup);
    // The backup wrote its set as a subdirectory of the program directory; the last directory
    // found there is taken as the set folder.
    std::string setFolder;
    for (const auto& entry :
         fs::directory_iterator(machine.host(machine.layout().programDirectory)))
        if (entry.is_directory()) setFolder = entry.path().string();
    ASSERT_FALSE(setFolder.empty());

    struct Case {
        std::vector<std::string> arguments;
        const char* message;
        bool removeSet = false;
    };
    // Each case must be refused with status 2 and a message on standard error. The two removeSet
    // cases come last because deleting the set folder lasts for the rest of the loop, and every
    // earlier case still has the set.
    const Case cases[] = {
        {{"--restore", "bogus"}, "unknown source for --restore"},
        {{"--restore", "7"}, "no backup set 7"},
        {{"--restore", "C:\\No Such Folder"}, "there is no folder C:\\No Such Folder"},
        {{"--undo-doradur"}, "there is no DorAdur to undo"},
        {{"--extract", "C:\\nothing.zip"}, "there is no archive C:\\nothing.zip"},
        {{"--restore"}, "--restore needs a value"},
        {{"--extent", "all"}, "--extent belongs to --restore"},
        {{"--restore", "1", "--extent", "most"}, "--extent takes registry, windows or all"},
        {{"--restore", "latest"}, "there is no backup set to restore", true},
        {{"--restore", "1"}, "is not there", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.message);
        if (c.removeSet) fs::remove_all(setFolder);
        // The snapshot covers the hives, the boot files and every file under C:\, so any write by
        // the refused run shows up.
        test::MachineSnapshot before = Snapshot(machine.dir());
        test::SnapshotFiles(machine.hosted(), {"C:\\"}, before);
        std::vector<std::string> arguments{"--machine", machine.dir()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        const Outcome run = Program("brellix2k", arguments);

        // Status 2 is the status of a start that could not be made.
        EXPECT_EQ(run.status, 2) << Describe(run);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << Describe(run);
        test::MachineSnapshot after = Snapshot(machine.dir());
        test::SnapshotFiles(machine.hosted(), {"C:\\"}, after);
        EXPECT_TRUE(test::Differences(before, after).empty());
        // The number of files recorded before and after must also be equal.
        EXPECT_EQ(before.files.size(), after.files.size());
    }
}

// Swaps diskettes in drive A: for a batch run, as a person at the machine would: a backup gets
// a fresh disk each time and the full one is kept in order; a restore gets the disk after the
// one in the drive, as someone who does not know which disk holds what would try them.
constexpr const char* kDiskScript = R"sh(#!/bin/sh
d="$DISKS"
echo "$BRX_DISK_DRIVE $BRX_DISK_PROMPT" >> "$d/requests"
n=$(cat "$d/count" 2>/dev/null || echo 0)
if [ "$1" = backup ]; then
  if [ -d "$BRX_DISK_MEDIA" ] && [ -n "$(ls -A "$BRX_DISK_MEDIA")" ]; then
    n=$((n + 1)); mv "$BRX_DISK_MEDIA" "$d/disk$n"; echo $n > "$d/count"
  fi
  mkdir -p "$BRX_DISK_MEDIA"
  exit 0
fi
current=$(cat "$d/current" 2>/dev/null || echo 0)
want=$((current % n + 1))
[ "$current" -gt 0 ] && mv "$BRX_DISK_MEDIA" "$d/disk$current"
rm -rf "$BRX_DISK_MEDIA"
mv "$d/disk$want" "$BRX_DISK_MEDIA" && echo $want > "$d/current"
)sh";

// The backup spans several diskettes changed by the script, and the restore then finds them in
// rotation. The photo deleted between the two runs must come back, and all hives must match.
TEST(Rescue, ADiskCommandChangesTheDiskettesOfASpanBackupAndOfItsRestore) {
    // The demo files fill every profile folder, so that the set holds an archive of each.
    auto options = test::testMachineOptions();
    // Demo files fill every profile folder, so the set holds an archive for each.
    options.withDemoFiles = true;
    test::TestMachine machine(options);
    const std::string disks = machine.dir() + "/disks";
    fs::create_directories(disks);
    const std::string script = disks + "/change-disk.sh";
    std::ofstream(script) << kDiskScript;
    // The disk script finds its working folder through the DISKS variable.
    setenv("DISKS", disks.c_str(), 1);
    // More than one diskette holds: the registry and a desktop file that does not compress.
    std::string noise(2000 * 1024, '\0');
    std::uint32_t seed = 12345;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
    const std::string photo = machine.layout().profileDirectory + "\\Desktop\\photo.raw";
    machine.writeFile(photo, noise);
    std::string ticks;
    for (int i = 0; i < 21; ++i)
        ticks += std::to_string(i) + "=" + (i == 0 || i >= 11 ? "1" : "0") + "\r\n";
    machine.writeFile(
        machine.layout().programDirectory + "\\brxset.ini",
        "[BackupPreferences]\r\ncurconfig=1\r\n[BackupPreferences1]\r\nTarget=A:\\\r\n"
        "[Checks1]\r\n" +
            ticks);

    // With the backup argument, each disk request moves a non-empty A folder to disks/diskN and
    // bumps count, then leaves an empty A as the fresh disk.
    const Outcome backup =
        Program("brellix2k", {"--machine", machine.dir(), "--batch", "--disk-command",
                              "sh " + shellQuoted(script) + " backup", "schedule", "1"});
    ASSERT_EQ(backup.status, 0) << Describe(backup);
    // The disk still in the drive is the last one.
    const std::string media = machine.dir() + "/A";
    int count = 0;
    std::ifstream(disks + "/count") >> count;
    ASSERT_GE(count, 1) << backup.out;
    // The final disk becomes disk count+1 and count is raised to match, so disks 1 to count+1 hold
    // the set in order.
    fs::rename(media, disks + "/disk" + std::to_string(count + 1));
    std::ofstream(disks + "/count", std::ios::trunc) << count + 1;
    const test::MachineSnapshot before = [&] {
        test::MachineSnapshot snapshot = Snapshot(machine.dir());
        test::SnapshotFiles(machine.hosted(), {photo}, snapshot);
        return snapshot;
    }();
    // The photo is deleted so the restore must bring it back. The request log is cleared so only
    // the restore's prompts are read below.
    fs::remove(machine.host(photo));
    fs::remove(disks + "/requests");

    // With the restore argument, the script puts the disk after the current one into A: want =
    // current % n + 1, so the first request gives disk 1, and with n = 3 a request while disk 3 is
    // in gives disk 1 again.
    const Outcome restore = Program("brellix2k", {"--machine", machine.dir(), "--disk-command",
                                                  "sh " + shellQuoted(script) + " restore",
                                                  "--restore", "A:\\", "--extent", "all"});
    EXPECT_EQ(restore.status, 0) << Describe(restore);
    std::ifstream in(disks + "/requests");
    const std::string requests{std::istreambuf_iterator<char>(in), {}};
    // The restore asks for the last disk first.
    EXPECT_NE(requests.find("A: Please insert the last disk"), std::string::npos) << requests;

    test::MachineSnapshot after = Snapshot(machine.dir());
    test::SnapshotFiles(machine.hosted(), {photo}, after);
    const std::vector<std::string> differences = test::Differences(before, after);
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences, first "
                                     << (differences.empty() ? "" : differences.front());
}

// The Extractor from a terminal: the entries that match go to the folder asked for, an
// encrypted set needs its password, and a wrong one extracts nothing and says so.
TEST(Rescue, ExtractTakesTheMatchingEntriesOfAnEncryptedSetWithItsPassword) {
    test::TestMachine machine;
    // The set is written with a password, and the tests below extract from its win.inz archive.
    const Outcome backup = Program("brellix2k", {"--machine", machine.dir(), "--batch",
                                                 "--password", "s3cret", "schedule", "1"});
    ASSERT_EQ(backup.status, 0) << Describe(backup);
    // The set name is the name of a directory inside the program directory.
    std::string set;
    for (const auto& entry :
         fs::directory_iterator(machine.host(machine.layout().programDirectory)))
        if (entry.is_directory()) set = entry.path().filename().string();
    const std::string archive = machine.layout().programDirectory + "\\" + set + "\\win.inz";
    // The password must not be stored in brxset.ini.
    EXPECT_EQ(machine.readFile(machine.layout().programDirectory + "\\brxset.ini").find("s3cret"),
              std::string::npos);
    // The archive really is encrypted: Info-ZIP cannot test it without the password.
    EXPECT_NE(runCommand("unzip -t -P wrong " + shellQuoted(machine.host(archive))).status, 0);

    struct Case {
        std::vector<std::string> options;
        int status;
        bool extracted;
    };
    // The third case has the right password, but its pattern matches no entry, so nothing is
    // extracted and the status is 1.
    const Case cases[] = {
        {{"--password", "s3cret"}, 0, true},
        {{"--password", "wrong"}, 1, false},
        {{"--password", "s3cret", "*.none"}, 1, false},  // "No file is checked."
    };
    for (const Case& c : cases) {
        // options[1] is the password given in that case.
        SCOPED_TRACE(c.options[1]);
        // The output folder is cleared for each case, so its contents show only this run's result.
        fs::remove_all(machine.host("C:\\out"));
        std::vector<std::string> arguments{"--machine", machine.dir(), "--extract",
                                           archive,     "--to",        "C:\\out"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome run = Program("brellix2k", arguments);
        EXPECT_EQ(run.status, c.status) << Describe(run);
        // The entry keeps its WINNT\win.ini path below the folder given with --to.
        const std::string extracted = machine.host("C:\\out\\WINNT\\win.ini");
        EXPECT_EQ(fs::exists(extracted), c.extracted) << Describe(run);
        if (c.extracted) {
            // The extracted file must equal the machine's own win.ini.
            EXPECT_EQ(machine.readFile("C:\\out\\WINNT\\win.ini"),
                      machine.readFile(machine.layout().windowsDirectory + "\\win.ini"));
        }
    }
}

// Undo DorAdur from a terminal, after the start that completed the DorAdur: the hives of its
// archive are scheduled again and the restart puts them in place, every key as it was.
TEST(Rescue, UndoDorAdurPutsTheArchivedHivesBackAfterTheDorAdurWasCompleted) {
    test::TestMachine machine;
    // Taken before the DorAdur, so the undo must bring every hive back to this state.
    const test::MachineSnapshot before = Snapshot(machine.dir());
    const Outcome dorAdur =
        Program("brellix2k", {"--machine", machine.dir(), "--batch", "schedule", "r"});
    ASSERT_EQ(dorAdur.status, 0) << Describe(dorAdur);

    const Outcome undo = Program("brellix2k", {"--machine", machine.dir(), "--undo-doradur"});
    EXPECT_EQ(undo.status, 0) << Describe(undo);
    EXPECT_EQ(undo.out.find("NOT Successful"), std::string::npos) << undo.out;
    // boot.log gets one line per restart of the machine; the lines reporting that 7 hives were
    // replaced are counted.
    std::ifstream log(machine.dir() + "/boot.log");
    int starts = 0;
    for (std::string line; std::getline(log, line);)
        starts += line.find("7 hive(s) replaced") != std::string::npos;
    // Two such restarts are expected: the DorAdur's own and the one that follows the undo.
    EXPECT_EQ(starts, 2);
    const std::vector<std::string> differences = test::Differences(before, Snapshot(machine.dir()));
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences, first "
                                     << (differences.empty() ? "" : differences.front());
}

// The wrong folder given to attach is said so, with the status of a start that could not be
// made, and no description is written.
// Every way of naming a source reaches the restore and its restart.
TEST(Rescue, EveryKindOfSourceIsRestoredAndRestarts) {
    test::TestMachine machine;
    const Outcome backup =
        Program("brellix2k", {"--machine", machine.dir(), "--batch", "schedule", "1"});
    ASSERT_EQ(backup.status, 0) << Describe(backup);
    std::string set;
    for (const auto& entry :
         fs::directory_iterator(machine.host(machine.layout().programDirectory)))
        if (entry.is_directory()) set = entry.path().filename().string();
    // Counts the lines of boot.log, one line per restart of the machine.
    const auto starts = [&] {
        std::ifstream log(machine.dir() + "/boot.log");
        int count = 0;
        for (std::string line; std::getline(log, line);) ++count;
        return count;
    };
    // The set is named five ways: by its number, by its folder name, as spare, as repair, and by
    // the full Windows path of its folder.
    for (const std::string& source :
         {std::string("1"), set, std::string("spare"), std::string("repair"),
          machine.layout().programDirectory + "\\" + set}) {
        SCOPED_TRACE(source);
        const int before = starts();
        const Outcome run = Program("brellix2k", {"--machine", machine.dir(), "--restore", source});
        EXPECT_EQ(run.status, 0) << Describe(run);
        EXPECT_NE(run.out.find("Windows Will Now Restart"), std::string::npos) << run.out;
        // Each restore must add exactly one restart.
        EXPECT_EQ(starts(), before + 1);
    }
}

// On a machine described by attach, each source and extent does what it says and the status
// tells the truth: a refused choice changes nothing (2), a restore that left a hive out names it
// (1), and the extent decides whether the boot files come back, read-only as the loader is.
TEST(Rescue, OnAnAttachedPartitionEachSourceAndExtentSaysWhatItDid) {
    test::TestMachine machine;
    ASSERT_EQ(Program("brellix2k", {"--machine", machine.dir(), "--batch", "schedule", "1"}).status,
              0);
    // The host folder behind drive C is given to attach as the partition root.
    const std::string root = machine.hosted().machine().drives.at('C').hostDir;
    std::string set;
    for (const auto& entry :
         fs::directory_iterator(machine.host(machine.layout().programDirectory)))
        if (entry.is_directory()) set = entry.path().filename().string();
    ASSERT_FALSE(set.empty());
    // A copy of the set whose registry archive lost its SECURITY hive.
    const std::string setFolder = machine.layout().programDirectory + "\\" + set;
    fs::copy(machine.host(setFolder), machine.host(setFolder + "-broken"));
    const Outcome cut = runCommand("cd " + shellQuoted(machine.host(setFolder + "-broken")) +
                                   " && zip -q -d registry.daz '*/SECURITY'");
    ASSERT_EQ(cut.status, 0) << Describe(cut);

    TempDir work;
    const std::string rescue = work.path() + "/rescue";
    const std::string diskette = work.path() + "/diskette";
    fs::create_directories(diskette);
    // attach describes the partition as a new machine in rescue, with the given folder serving as
    // drive A.
    const Outcome attach = Program("brxmachine", {"attach", root, rescue, "--diskette", diskette});
    ASSERT_EQ(attach.status, 0) << Describe(attach);
    const std::string ntldr = root + "/ntldr";
    const std::string loader = machine.readFile("C:\\ntldr");
    // The loader is read-only on the machine, and a restore that brings it back must keep that
    // attribute.
    ASSERT_NE(machine.hosted().files().getAttributes("C:\\ntldr") & platform::kAttrReadOnly, 0u);

    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        int status;
        const char* says;  // on standard output or error
        bool ntldrBack;    // the damaged loader is whole afterwards
    };
    // Status 2 is a refused choice, 1 is a restore that restored nothing or left a hive out, and 0
    // is a restart. ntldrBack is true only for the set restored with extent windows and for the
    // broken set restored with extent all.
    const Case cases[] = {
        {"brellixnt",
         {"--restore", "latest"},
         2,
         "this machine runs Windows 2000: use brellix2k",
         false},
        {"brellix2k",
         {"--restore", "spare", "--extent", "all"},
         2,
         "--extent all needs a backup",
         false},
        {"brellix2k",
         {"--restore", "repair", "--extent", "windows"},
         2,
         "restore only the registry",
         false},
        {"brellix2k", {"--restore", "Q:\\"}, 2, "there is no drive Q:", false},
        {"brellix2k", {"--restore", "A:\\"}, 1, "nothing was restored", false},
        {"brellix2k", {"--restore", "latest"}, 0, "Windows Will Now Restart", false},
        {"brellix2k",
         {"--restore", set, "--extent", "windows"},
         0,
         "Windows Will Now Restart",
         true},
        {"brellix2k", {"--restore", "spare"}, 0, "Windows Will Now Restart", false},
        {"brellix2k",
         {"--restore", setFolder + "-broken", "--extent", "all"},
         1,
         "SECURITY key",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments[1] + " " + c.says);
        // Each case starts with a damaged loader, written before the snapshot, so ntldrBack shows
        // whether this run alone restored it.
        std::ofstream(ntldr, std::ios::binary | std::ios::trunc) << "damaged";
        test::MachineSnapshot before = Snapshot(rescue);
        test::SnapshotFiles(machine.hosted(), {"C:\\"}, before);
        std::vector<std::string> arguments{"--machine", rescue};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        const Outcome run = Program(c.program, arguments);

        EXPECT_EQ(run.status, c.status) << Describe(run);
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << Describe(run);
        // The loader must be whole after the run exactly when the case expects it.
        EXPECT_EQ(machine.readFile("C:\\ntldr") == loader, c.ntldrBack);
        // Refused runs must leave the hives and every file under C: exactly as they were.
        if (c.status == 2) {
            test::MachineSnapshot after = Snapshot(rescue);
            test::SnapshotFiles(machine.hosted(), {"C:\\"}, after);
            EXPECT_TRUE(test::Differences(before, after).empty());
        }
    }
}

TEST(Rescue, AttachingAFolderThatIsNotWindowsWritesNothing) {
    TempDir folder;
    std::ofstream(folder.path() + "/photo.jpg") << "not windows";
    const std::string rescue = folder.path() + "/rescue";
    const Outcome run = Program("brxmachine", {"attach", folder.path(), rescue});
    EXPECT_EQ(run.status, 2) << Describe(run);
    EXPECT_NE(run.err.find("not a Windows system partition"), std::string::npos) << Describe(run);
    // A refused attach must not write machine.ini into the target folder.
    EXPECT_FALSE(fs::exists(rescue + "/machine.ini"));
    // attach without a target folder is refused with the same status.
    const Outcome missing = Program("brxmachine", {"attach", folder.path()});
    EXPECT_EQ(missing.status, 2) << Describe(missing);
}

TEST(Rescue, BrxzipNamesHostFilesByTheirHostPathAndMachineFilesByTheirWindowsPath) {
    TempDir folder;
    std::ofstream(folder.path() + "/one.txt") << "one";
    const Outcome host =
        Program("brxzip", {"a", folder.path() + "/nowhere/new.zip", folder.path() + "/one.txt"});
    // The missing nowhere folder makes the archive impossible to create; without --machine the
    // error names the host path.
    EXPECT_EQ(host.status, 1) << Describe(host);
    EXPECT_EQ(host.err, "Unable to create " + folder.path() + "/nowhere/new.zip\n");

    const std::string machine = folder.path() + "/machine";
    ASSERT_EQ(Program("brxmachine", {"create", machine}).status, 0);
    const Outcome windows =
        Program("brxzip", {"--machine", machine, "a", "C:\\nowhere\\new.zip", "C:\\boot.ini"});
    EXPECT_EQ(windows.status, 1) << Describe(windows);
    // With --machine, the same error names the Windows path that was given.
    EXPECT_EQ(windows.err, "Unable to create C:\\nowhere\\new.zip\n");
}

TEST(Rescue, EveryExecutableExplainsItself) {
    struct Case {
        const char* program;
        const char* says;
    };
    // Each --help must exit 0 and include a usage fragment of its own program.
    for (const Case& c : {Case{"brellix2k", "--restore SOURCE"}, Case{"brellixnt", "--list-sets"},
                          Case{"brxmachine", "brxmachine attach ROOT DIR"},
                          Case{"brxzip", "brxzip [--machine DIR] x"}}) {
        SCOPED_TRACE(c.program);
        const Outcome run = Program(c.program, {"--help"});
        EXPECT_EQ(run.status, 0) << Describe(run);
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace brx
