/*
 * Tests attaching a Windows system partition found as a host folder. discoverMachine inspects the
 * folder and reports the edition, the Windows folder, the user chosen and notes on what is
 * missing; it throws runtime_error with a message when the partition cannot be described.
 * attachMachine also writes a machine description into a rescue folder, which openMachine then
 * loads as a machine. Tests build TestMachines, close their hives, change the partition on the
 * host, then attach. A Picture of every file taken before and after shows that attaching only
 * reads.
 */
#include "platform/hosted/Attach.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/hosted/HostedRegistry.h"
#include "support/TestMachine.h"
#include "support/Watchdog.h"

namespace brx::platform::hosted {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestMachine;

// The key under HKEY_LOCAL_MACHINE that lists user profiles by SID. Appending a SID names that
// user's key.
constexpr const char* kProfileList =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";

// Options with only the user name set.
AttachOptions ForUser(const std::string& user) {
    AttachOptions options;
    options.user = user;
    return options;
}

// Returns the runtime_error's message, or "(attached)" when nothing was thrown, so a test can
// search the text with find. Other exception types are not caught here.
std::string attachError(const std::string& root, const AttachOptions& options = {}) {
    try {
        discoverMachine(root, options);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(attached)";
}

// Every file below `root` with its size, modification time and content: a partition that was
// only read gives the same picture afterwards.
std::map<std::string, std::string> Picture(const std::string& root) {
    std::map<std::string, std::string> picture;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // lstat records a link as itself rather than its target. Mode and nanosecond modification
        // time catch even a file that was only touched. Content is added for regular files only.
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        std::string line = std::to_string(status.st_mode) + " " +
                           std::to_string(status.st_mtim.tv_sec) + "." +
                           std::to_string(status.st_mtim.tv_nsec);
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            line += " " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        picture[entry.path().string()] = line;
    }
    return picture;
}

// dynamic_cast on a reference throws std::bad_cast if the registry is not a HostedRegistry. The
// tests call this before copying, renaming or overwriting hive files on the host.
void CloseHives(TestMachine& machine) {
    dynamic_cast<HostedRegistry&>(machine.platform().registry()).closeAllHives();
}

// A machine whose machine.ini is thrown away: attach must find from the partition alone what
// the builder wrote into it, and never write to the partition.
TEST(Attach, FindsWhatTheMachineDescriptionSaidFromThePartitionAlone) {
    // Both editions are checked, since each keeps its hives and profiles in its own places.
    for (const WindowsEdition edition : {WindowsEdition::Windows2000, WindowsEdition::WindowsNT}) {
        SCOPED_TRACE(edition == WindowsEdition::WindowsNT ? "nt" : "2000");
        TestMachine machine(test::testMachineOptions(edition));
        const MachineConfig original = machine.hosted().machine();
        const std::string root = original.drives.at('C').hostDir;
        const auto before = Picture(root);

        TempDir rescue;
        // The attached description goes into a separate rescue folder, so the partition itself
        // stays unwritten, as the Picture comparison checks.
        const AttachedMachine found = attachMachine(root, rescue.path());
        EXPECT_EQ(Picture(root), before);
        EXPECT_EQ(found.edition, edition);
        // Googletest builds the streamed message only when the check fails, which is when
        // `missing` has a first line to show.
        EXPECT_TRUE(found.missing.empty()) << found.missing.front();

        auto attached = openMachine(rescue.path());
        const MachineConfig& config = attached->machine();
        EXPECT_EQ(config.windowsDirectory, original.windowsDirectory);
        // The system folder is compared without case, as the partition's spelling of it may differ
        // from the layout's.
        EXPECT_EQ(upperCase(config.systemDirectory), upperCase(machine.layout().systemDirectory));
        EXPECT_EQ(config.userName, original.userName);
        EXPECT_EQ(config.userSid, original.userSid);
        EXPECT_EQ(config.computerName, original.computerName);
        EXPECT_EQ(config.programPath, original.programPath);
        EXPECT_EQ(config.drives.at('C').hostDir, root);
        EXPECT_EQ(config.hives, original.hives);
        std::map<std::string, std::string> environment(config.environment.begin(),
                                                       config.environment.end());
        // PATH is left out, and the other variables are compared without case.
        for (const auto& [name, value] : original.environment)
            if (name != "PATH") {
                // Windows gives the system's variables as its hive spells them.
                EXPECT_EQ(upperCase(environment[name]), upperCase(value)) << name;
            }

        // The program sees the same registry through the attached description.
        std::string sidKey = std::string(kProfileList) + original.userSid;
        // Opening the user's ProfileList key through the attached machine's registry shows that
        // the hives are mapped.
        HKey key = 0;
        EXPECT_EQ(attached->registry().openKey(kHKeyLocalMachine, sidKey, kKeyRead, &key),
                  kErrorSuccess);
        attached->registry().closeKey(key);
    }
}

// With no user asked for, attach takes the user whose NTUSER.DAT was written last. A name is
// matched regardless of case and returned as the partition spells it. An unknown name gives a
// message that lists the users found.
TEST(Attach, TakesTheUserAskedForElseTheOneWhoseHiveChangedLast) {
    TestMachine machine;
    const std::string root = machine.hosted().machine().drives.at('C').hostDir;
    // A second user, whose hive was written after the Administrator's.
    const std::string sid = "S-1-5-21-1004336348-1177238915-682003330-1001";
    HKey key = 0;
    Registry& registry = machine.platform().registry();
    ASSERT_EQ(
        registry.createKey(kHKeyLocalMachine, kProfileList + sid, kKeyAllAccess, &key, nullptr),
        kErrorSuccess);
    ASSERT_EQ(registry.setValue(key, RegValue::string("ProfileImagePath",
                                                      "%SystemDrive%\\Documents and Settings\\jane",
                                                      kRegExpandSz)),
              kErrorSuccess);
    registry.closeKey(key);
    // Hives are closed before the copy, so the NTUSER.DAT copied for jane is complete on the host.
    CloseHives(machine);
    const std::string janeHive = machine.host("C:\\Documents and Settings\\jane\\NTUSER.DAT");
    fs::create_directories(fs::path(janeHive).parent_path());
    fs::copy_file(machine.host(machine.layout().profileDirectory + "\\NTUSER.DAT"), janeHive);
    // The copy's time is set an hour ahead, so jane's hive is the one changed last.
    fs::last_write_time(janeHive, fs::file_time_type::clock::now() + std::chrono::hours(1));

    EXPECT_EQ(discoverMachine(root).user.sid, sid);
    EXPECT_EQ(discoverMachine(root, ForUser("TESTER")).user.name, "Tester");
    EXPECT_NE(attachError(root, ForUser("bob"))
                  .find("no user \"bob\" on this partition; its "
                        "users are: jane, Tester"),
              std::string::npos)
        << attachError(root, ForUser("bob"));
}

// What a rescue meets: the wrong folder, a partition nobody logged on to, a SOFTWARE hive that
// a crash destroyed. Each is a message that says so; a hive with a repair copy still serves.
TEST(Attach, SaysWhatIsMissingOnAPartitionItCannotDescribe) {
    // A folder without Windows, and a path to a file instead of a folder, each get their own
    // message.
    TempDir notWindows;
    std::ofstream(notWindows.path() + "/readme.txt") << "photos\n";
    EXPECT_NE(attachError(notWindows.path()).find("not a Windows system partition"),
              std::string::npos);
    EXPECT_NE(attachError(notWindows.path() + "/readme.txt").find("not a folder"),
              std::string::npos);

    {
        TestMachine machine;
        const std::string root = machine.hosted().machine().drives.at('C').hostDir;
        // With the only user's ProfileList entry deleted, no user profile can be found.
        ASSERT_EQ(machine.platform().registry().deleteKey(
                      kHKeyLocalMachine, kProfileList + machine.hosted().machine().userSid),
                  kErrorSuccess);
        CloseHives(machine);
        EXPECT_NE(attachError(root).find("no user profiles found"), std::string::npos)
            << attachError(root);
    }

    for (const WindowsEdition edition : {WindowsEdition::Windows2000, WindowsEdition::WindowsNT}) {
        TestMachine machine(test::testMachineOptions(edition));
        const std::string root = machine.hosted().machine().drives.at('C').hostDir;
        CloseHives(machine);
        // The SOFTWARE hive is overwritten with 8192 bytes of filler. Attach still succeeds from
        // the repair copy, with a note that the hive cannot be read.
        std::ofstream(machine.host(machine.layout().systemDirectory + "\\config\\SOFTWARE"),
                      std::ios::binary | std::ios::trunc)
            << std::string(8192, 'x');
        // The repair copy (packed on NT) still knows the users.
        const AttachedMachine found = discoverMachine(root);
        EXPECT_EQ(found.user.sid, machine.hosted().machine().userSid);
        ASSERT_FALSE(found.missing.empty());
        EXPECT_NE(found.missing.front().find("The SOFTWARE hive cannot be read"),
                  std::string::npos);

        // Every file in the repair folder whose name starts with SOFTWARE, in any case, is
        // removed, so no repair copy is left and attach must fail.
        for (const auto& entry : fs::directory_iterator(machine.host("C:\\WINNT\\repair")))
            if (upperCase(entry.path().filename().string()).rfind("SOFTWARE", 0) == 0)
                fs::remove(entry.path());
        const std::string error = attachError(root);
        EXPECT_NE(error.find("the SOFTWARE hive is damaged and has no readable repair copy"),
                  std::string::npos)
            << error;
    }
}

// A SOFTWARE hive lost with its repair copy leaves no list of users: the user is named by SID
// and profile folder, found where each edition keeps profiles, and the partition can still be
// attached. A SID that is not one, or a folder that is not there, is refused.
TEST(Attach, ASoftwareHiveLostWithItsRepairCopyIsAttachedByTheUsersSid) {
    // Each edition keeps its profiles in its own folder, and the found profile must be that
    // folder.
    for (const WindowsEdition edition : {WindowsEdition::Windows2000, WindowsEdition::WindowsNT}) {
        SCOPED_TRACE(edition == WindowsEdition::WindowsNT ? "nt" : "2000");
        TestMachine machine(test::testMachineOptions(edition));
        const MachineConfig original = machine.hosted().machine();
        const std::string root = original.drives.at('C').hostDir;
        const std::string otherSid = "S-1-5-21-1-2-3-1001";

        // While SOFTWARE is intact, a SID the user does not have is refused with a message naming
        // it.
        AttachOptions options = ForUser(upperCase(original.userName));
        options.sid = otherSid;
        EXPECT_NE(attachError(root, options).find("with SID " + otherSid), std::string::npos)
            << attachError(root, options);

        CloseHives(machine);
        std::ofstream(machine.host(machine.layout().systemDirectory + "\\config\\SOFTWARE"),
                      std::ios::binary | std::ios::trunc)
            << std::string(8192, 'x');
        for (const auto& entry : fs::directory_iterator(machine.host("C:\\WINNT\\repair")))
            if (upperCase(entry.path().filename().string()).rfind("SOFTWARE", 0) == 0)
                fs::remove(entry.path());
        // Without SOFTWARE or its repair copy, attach asks for --sid.
        EXPECT_NE(attachError(root).find("--sid"), std::string::npos) << attachError(root);

        const auto before = Picture(root);
        TempDir rescue;
        const AttachedMachine found = attachMachine(root, rescue.path(), options);
        EXPECT_EQ(Picture(root), before);
        EXPECT_EQ(found.user.sid, otherSid);
        EXPECT_TRUE(found.user.hasHive);
        auto attached = openMachine(rescue.path());
        EXPECT_EQ(attached->machine().userName, original.userName);
        EXPECT_EQ(attached->machine().userSid, otherSid);
        EXPECT_EQ(found.user.profile, machine.layout().profileDirectory);
        const auto& hives = attached->machine().hives;
        const auto userHive = std::find_if(hives.begin(), hives.end(), [&](const auto& hive) {
            return hive.first == "\\REGISTRY\\USER\\" + otherSid;
        });
        ASSERT_NE(userHive, hives.end());
        EXPECT_EQ(attached->hostedFiles().hostPathOfDevicePath(userHive->second),
                  machine.host(machine.layout().profileDirectory + "\\NTUSER.DAT"));

        struct Refused {
            const char* user;
            const char* sid;
            const char* says;
        };
        // Refused in turn: a malformed SID, a SID containing a path step, a SID without a user,
        // and a user with no profile folder.
        for (const Refused& r : {Refused{"Tester", "S-1-5-21-x", "is not a SID"},
                                 Refused{"Tester", "S-1-5-21-1\\..\\2", "is not a SID"},
                                 Refused{"", "S-1-5-21-1-2", "--sid needs --user"},
                                 Refused{"bob", "S-1-5-21-1-2", "no profile folder \"bob\""}}) {
            SCOPED_TRACE(r.says);
            AttachOptions refused = ForUser(r.user);
            refused.sid = r.sid;
            EXPECT_NE(attachError(root, refused).find(r.says), std::string::npos)
                << attachError(root, refused);
        }
    }
}

// --- partitions as they come -------------------------------------------------------------------

// A change made to a test machine's partition before it is attached: registry edits through the
// machine, then files on the host once its hives are closed.
struct Partition {
    // The test machine whose registry and partition are being changed.
    TestMachine& machine;
    // The host folder that holds drive C:.
    std::string root;

    // Joins a partition-relative path with '/', for use on the host.
    std::string host(const std::string& relative) const { return root + "/" + relative; }
    void write(const std::string& relative, const std::string& content) const {
        std::ofstream(host(relative), std::ios::binary | std::ios::trunc) << content;
    }
    // Creates or opens the SID's ProfileList key and sets ProfileImagePath as an expandable
    // string. The asserts sit in a void function, so a failure ends only this call, and the case
    // loop checks HasFatalFailure afterwards.
    void setProfilePath(const std::string& sid, const std::string& path) {
        HKey key = 0;
        Registry& registry = machine.platform().registry();
        ASSERT_EQ(
            registry.createKey(kHKeyLocalMachine, kProfileList + sid, kKeyAllAccess, &key, nullptr),
            kErrorSuccess);
        ASSERT_EQ(registry.setValue(key, RegValue::string("ProfileImagePath", path, kRegExpandSz)),
                  kErrorSuccess);
        registry.closeKey(key);
    }
    // A second user whose profile (a copy of the first user's) is on the partition.
    void addUser(const std::string& sid, const std::string& folder) {
        setProfilePath(sid, "%SystemDrive%\\Documents and Settings\\" + folder);
        CloseHives(machine);
        fs::copy(host("Documents and Settings/Tester"), host("Documents and Settings/" + folder),
                 fs::copy_options::recursive);
    }
};

// The boot.ini header shared by the cases that write their own boot.ini.
constexpr const char* kBootLoader = "[boot loader]\r\ntimeout=30\r\n";
// The test machine's own user's SID, and a second SID that cases add as another user.
const std::string kSid = "S-1-5-21-1004336348-1177238915-682003330-500";
const std::string kSecondSid = "S-1-5-21-1004336348-1177238915-682003330-1001";

// One partition change and what attach must report for it. Empty strings mean "not expected" for
// `missing` and `error`.
struct PartitionCase {
    const char* name;
    std::function<void(Partition&)> change;
    std::string user;  // --user
    std::string windowsDirectory;
    std::string userName;
    std::string profile;
    std::string missing;  // a note attach must give, or nothing when it must give none
    std::string error;    // when the partition cannot be attached: the message
};

// What real partitions hold that the demo does not. Each is attached, and the machine.ini
// written for it must open with every hive it names where the partition keeps it.
TEST(Attach, DescribesThePartitionsRescuesMeet) {
    const std::string tester = "C:\\Documents and Settings\\Tester";
    const std::vector<PartitionCase> cases = {
        {"Windows in WINDOWS, named by boot.ini",
         [](Partition& p) {
             CloseHives(p.machine);
             // The Windows folder moves to WINDOWS, and boot.ini's default names it.
             fs::rename(p.host("WINNT"), p.host("WINDOWS"));
             p.write("boot.ini", std::string(kBootLoader) +
                                     "default = multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS\r\n"
                                     "[operating systems]\r\n"
                                     "multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"XP\"\r\n");
         },
         "", "C:\\WINDOWS", "Tester", tester, "", ""},
        {"boot.ini missing",
         [](Partition& p) {
             CloseHives(p.machine);
             // Without boot.ini, the folder is still found with its on-disk spelling, and a note
             // says boot.ini is missing.
             fs::rename(p.host("WINNT"), p.host("windows"));
             fs::remove(p.host("boot.ini"));
         },
         "", "C:\\windows", "Tester", tester, "boot.ini is missing", ""},
        {"default at a second folder of this partition",
         [](Partition& p) {
             CloseHives(p.machine);
             // A second Windows folder with a copy of the hives. The default entry picks it over
             // WINNT.
             fs::create_directories(p.host("WINNT2/system32"));
             fs::copy(p.host("WINNT/System32/config"), p.host("WINNT2/system32/config"));
             p.write("boot.ini", std::string(kBootLoader) +
                                     "default=multi(0)disk(0)rdisk(0)partition(1)\\WINNT2\r\n"
                                     "[operating systems]\r\n"
                                     "multi(0)disk(0)rdisk(0)partition(1)\\WINNT=\"2000\"\r\n"
                                     "multi(0)disk(0)rdisk(0)partition(1)\\WINNT2=\"Other\"\r\n");
         },
         "", "C:\\WINNT2", "Tester", tester, "", ""},
        {"default at the second partition",
         [](Partition& p) {
             CloseHives(p.machine);
             // The default entry points at partition 2, so attach takes the partition 1 entry for
             // WINNT and notes that the default is not on this partition.
             p.write("boot.ini", std::string(kBootLoader) +
                                     "default=multi(0)disk(0)rdisk(0)partition(2)\\WINDOWS\r\n"
                                     "[operating systems]\r\n"
                                     "multi(0)disk(0)rdisk(0)partition(2)\\WINDOWS=\"XP\"\r\n"
                                     "multi(0)disk(0)rdisk(0)partition(1)\\WINNT=\"2000\"\r\n"
                                     "C:\\=\"MS-DOS\"\r\n");
         },
         "", "C:\\WINNT", "Tester", tester,
         "is not on this partition: its entry multi(0)disk(0)rdisk(0)partition(1)\\WINNT is taken",
         ""},
        {"profile path in lower case with %systemroot%",
         [](Partition& p) {
             // The profile path %systemroot%\profiles\TESTER resolves to C:\WINNT\Profiles\Tester,
             // with the case of the folders on disk.
             p.setProfilePath(kSid, "%systemroot%\\profiles\\TESTER");
             CloseHives(p.machine);
             fs::create_directories(p.host("WINNT/Profiles"));
             fs::rename(p.host("Documents and Settings/Tester"), p.host("WINNT/Profiles/Tester"));
         },
         "", "C:\\WINNT", "Tester", "C:\\WINNT\\Profiles\\Tester", "", ""},
        {"profile folder named after the machine",
         [](Partition& p) {
             // Asked for "administrator", attach finds the folder Administrator.BRELLIX and
             // reports the user as "Administrator".
             p.setProfilePath(kSid, "%SystemDrive%\\Documents and Settings\\Administrator.BRELLIX");
             CloseHives(p.machine);
             fs::rename(p.host("Documents and Settings/Tester"),
                        p.host("Documents and Settings/Administrator.BRELLIX"));
         },
         "administrator", "C:\\WINNT", "Administrator",
         "C:\\Documents and Settings\\Administrator.BRELLIX", "", ""},
        {"user name with accented letters, asked in another case",
         [](Partition& p) { p.addUser(kSecondSid, "J\u00fcrgen \u00c9lo\u00efse"); },
         "J\u00dcRGEN \u00e9LO\u00cfSE", "C:\\WINNT", "J\u00fcrgen \u00c9lo\u00efse",
         "C:\\Documents and Settings\\J\u00fcrgen \u00c9lo\u00efse", "", ""},
        {"hive files in lower case",
         [](Partition& p) {
             // Hive files renamed to small letters must still be found and named in machine.ini.
             CloseHives(p.machine);
             const std::string config = "WINNT/System32/config/";
             for (const char* name : {"SYSTEM", "SOFTWARE", "SAM", "DEFAULT"})
                 fs::rename(p.host(config + name), p.host(config + lowerCase(name)));
             fs::rename(p.host("Documents and Settings/Tester/NTUSER.DAT"),
                        p.host("Documents and Settings/Tester/ntuser.dat"));
         },
         "", "C:\\WINNT", "Tester", tester, "", ""},
        {"one user without NTUSER.DAT: the other is taken",
         [](Partition& p) {
             // With no user asked for, a user without NTUSER.DAT is passed over for one who has
             // it.
             p.addUser(kSecondSid, "jane");
             fs::remove(p.host("Documents and Settings/Tester/NTUSER.DAT"));
         },
         "", "C:\\WINNT", "jane", "C:\\Documents and Settings\\jane", "", ""},
        {"the user asked for has no NTUSER.DAT",
         [](Partition& p) {
             // A user who was asked for by name is taken even without a hive, and a note says so.
             p.addUser(kSecondSid, "jane");
             fs::remove(p.host("Documents and Settings/Tester/NTUSER.DAT"));
         },
         "tester", "C:\\WINNT", "Tester", tester, "NTUSER.DAT is missing", ""},
        // A pagefile that blocks whoever opens it, and a hibernation file of 8 GB: attach
        // finishes only if it never reads either.
        {"pagefile and hiberfil never read",
         [](Partition& p) {
             // A FIFO blocks whoever opens it, and an 8 GB sparse file would be slow to read. The
             // watchdog below ends the case if attach reads either one.
             CloseHives(p.machine);
             ASSERT_EQ(mkfifo(p.host("pagefile.sys").c_str(), 0600), 0);
             std::ofstream(p.host("hiberfil.sys")).close();
             fs::resize_file(p.host("hiberfil.sys"), std::uintmax_t(8) << 30);
         },
         "", "C:\\WINNT", "Tester", tester, "", ""},
        {"no Windows folder, boot.ini still there",
         [](Partition& p) {
             // boot.ini alone does not make a system partition.
             CloseHives(p.machine);
             fs::remove_all(p.host("WINNT"));
         },
         "", "", "", "", "", "not a Windows system partition"},
    };
    for (const PartitionCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The watchdog bounds each case at 60 seconds and names the case if it runs over.
        const test::Watchdog watchdog(std::chrono::seconds(60), test.name);
        TestMachine machine;
        Partition partition{machine, machine.hosted().machine().drives.at('C').hostDir};
        test.change(partition);
        // A failed assert inside `change` leaves the partition half-changed, so the case is
        // skipped.
        if (::testing::Test::HasFatalFailure()) continue;
        AttachOptions options = ForUser(test.user);
        if (!test.error.empty()) {
            EXPECT_NE(attachError(partition.root, options).find(test.error), std::string::npos)
                << attachError(partition.root, options);
            continue;
        }
        TempDir rescue;
        AttachedMachine found;
        // Any exception, not only runtime_error, fails just this case and lets the others run.
        try {
            found = attachMachine(partition.root, rescue.path(), options);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        EXPECT_EQ(found.windowsDirectory, test.windowsDirectory);
        EXPECT_EQ(found.user.name, test.userName);
        EXPECT_EQ(found.user.profile, test.profile);
        std::string notes;
        for (const std::string& line : found.missing) notes += line + "\n";
        // With no note expected there must be none. Otherwise the expected text must appear
        // somewhere in the joined notes.
        if (test.missing.empty())
            EXPECT_TRUE(found.missing.empty()) << notes;
        else
            EXPECT_NE(notes.find(test.missing), std::string::npos) << notes;

        auto attached = openMachine(rescue.path());
        const MachineConfig& config = attached->machine();
        EXPECT_EQ(config.userName, test.userName);
        // machine.ini names hive files by their device path on volume 1.
        const std::string device = "\\Device\\HarddiskVolume1\\";
        for (const auto& [key, file] : config.hives) {
            // The first user's hive is skipped when a case deletes that user's NTUSER.DAT.
            const bool deleted = test.missing.find("NTUSER") != std::string::npos &&
                                 key == "\\REGISTRY\\USER\\" + kSid;
            if (file.empty() || deleted) continue;
            ASSERT_EQ(file.rfind(device, 0), 0u) << file;
            std::string path = partition.root + "/";
            // The device path after the volume is turned into a host path below the root. For
            // example, \Device\HarddiskVolume1\WINNT\System32\config\SYSTEM becomes
            // root/WINNT/System32/config/SYSTEM.
            for (const char c : file.substr(device.size())) path += c == '\\' ? '/' : c;
            EXPECT_TRUE(fs::exists(path)) << key << " at " << path;
        }
    }
}

}  // namespace
}  // namespace brx::platform::hosted
