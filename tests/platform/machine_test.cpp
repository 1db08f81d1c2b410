/*
 * Checks how a hosted machine is opened and described: errors in its machine.ini, the installation
 * each edition lays out, system values and local time conversion, privileges and the end of a
 * session, the shell's path mapping, hives written at logoff, code page conversion, and the host
 * root seen as drive Z. Most tests build a TestMachine and reach it through its platform. A few
 * open a directory through hosted::openMachine or hosted::openHostRoot. The last test walks the
 * registry's shell-folder values and checks that each names a folder on the machine's disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/CodePage.h"
#include "support/TestMachine.h"

namespace brx::platform {
namespace {

using test::TempDir;
using test::TestMachine;

// Returns the message of the runtime_error that openMachine throws, or (opened) if it opens, so
// each case compares one string.
std::string openError(const std::string& dir) {
    try {
        hosted::openMachine(dir);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(opened)";
}

TEST(Machine, OpeningABadDescriptionSaysWhatIsWrong) {
    TempDir temp;
    const std::string ini = temp.path() + "/machine.ini";
    // An empty directory has no machine.ini; this message, like every one below, starts with the
    // ini's path.
    EXPECT_EQ(openError(temp.path()), ini + ": cannot be read (is this a machine directory?)");

    // Each text overwrites machine.ini, and the message names the section or key at fault. The
    // faults are: no drive listed, an unknown drive type, a drive without its host directory, a
    // key longer than one letter, text after a date, and a day the year does not have.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Machine]\nUserName=x\n", "[Drives] lists no drive"},
        {"[Drives]\nC=floppy,C\n", "drive C has an unknown type \"floppy\""},
        {"[Drives]\nC=fixed\n", "drive C needs a type and a host directory"},
        {"[Drives]\nCD=fixed,C\n", "[Drives] key \"CD\" is not a drive letter"},
        {"[Machine]\nToday=2026-12-09x\n[Drives]\nC=fixed,C\n",
         "[Machine] Today \"2026-12-09x\" is not a date"},
        {"[Machine]\nToday=2026-02-29\n[Drives]\nC=fixed,C\n",
         "[Machine] Today \"2026-02-29\" is not a date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(ini, std::ios::trunc) << c.text;
        EXPECT_EQ(openError(temp.path()), ini + ": " + c.message);
    }
    // The last case left a machine.ini in place, so creating a machine in that directory throws.
    EXPECT_THROW(hosted::createMachine(temp.path()),
                 std::runtime_error);  // already a machine there
}

TEST(Machine, EditionsLayOutTheirOwnInstallation) {
    TestMachine w2000;
    // nt is built with the NT edition's options; w2000 uses the default options.
    TestMachine nt(test::testMachineOptions(hosted::WindowsEdition::WindowsNT));
    Files& files2000 = w2000.platform().files();
    Files& filesNt = nt.platform().files();

    // Both editions must have the same boot, ini and program files, and neither has ntbootdd.sys.
    for (Files* files : {&files2000, &filesNt}) {
        for (const char* path :
             {"C:\\ntldr", "C:\\ntdetect.com", "C:\\boot.ini", "C:\\bootfont.bin",
              "C:\\bootsect.dos", "C:\\WINNT\\win.ini", "C:\\WINNT\\system.ini",
              "C:\\WINNT\\control.ini", "C:\\WINNT\\system32\\autoexec.nt",
              "C:\\WINNT\\system32\\config.nt", "C:\\WINNT\\system32\\cmd.exe",
              "C:\\WINNT\\system32\\command.com", "C:\\WINNT\\system32\\attrib.exe",
              "C:\\WINNT\\system32\\main.cpl", "C:\\Program Files\\Brellix\\cmd.pif",
              "C:\\Program Files\\Brellix\\brxdosnt.exe",
              "C:\\Program Files\\Brellix\\unzip.exe"}) {
            EXPECT_TRUE(files->exists(path)) << path;
        }
        EXPECT_FALSE(files->exists("C:\\ntbootdd.sys"));
    }
    EXPECT_EQ(w2000.platform().system().programPath(), "C:\\Program Files\\Brellix\\Brellix2K.exe");
    EXPECT_EQ(nt.platform().system().programPath(), "C:\\Program Files\\Brellix\\BrellixNT.exe");
    // The system directory differs only in case between the editions.
    EXPECT_EQ(w2000.platform().system().systemDirectory(), "C:\\WINNT\\System32");
    EXPECT_EQ(nt.platform().system().systemDirectory(), "C:\\WINNT\\system32");
    EXPECT_TRUE(
        files2000.isDirectory("C:\\Documents and Settings\\Tester\\Start Menu\\Programs\\Startup"));
    EXPECT_TRUE(files2000.isDirectory("C:\\Documents and Settings\\All Users\\Desktop"));
    // NT keeps user profiles under the Windows folder, the other edition under Documents and
    // Settings.
    EXPECT_TRUE(filesNt.isDirectory("C:\\WINNT\\Profiles\\Tester\\Start Menu\\Programs\\Startup"));
    EXPECT_TRUE(filesNt.isDirectory("C:\\WINNT\\Profiles\\Default User\\Desktop"));
    EXPECT_TRUE(
        files2000.isDirectory("C:\\Documents and Settings\\Default User\\Application Data"));
    // Environment names are looked up without regard to case.
    EXPECT_EQ(nt.platform().system().environment("userprofile"), "C:\\WINNT\\Profiles\\Tester");
    EXPECT_EQ(filesNt.driveType("A:\\"), DriveType::Removable);
    EXPECT_TRUE(filesNt.isDirectory(nt.platform().system().tempPath()));
    EXPECT_TRUE(files2000.isDirectory(w2000.platform().system().tempPath()));
}

TEST(Machine, SystemValuesComeFromTheMachine) {
    TestMachine machine;
    System& system = machine.platform().system();
    EXPECT_EQ(system.windowsDirectory(), "C:\\WINNT");
    EXPECT_EQ(system.userName(), "Tester");
    EXPECT_EQ(system.computerName(), "TESTBOX");
    EXPECT_EQ(system.cleanBoot(), 0);
    EXPECT_EQ(system.environment("COMSPEC"), "C:\\WINNT\\System32\\cmd.exe");
    EXPECT_EQ(system.environment("windir"), "C:\\WINNT");
    // An unset variable gives no value rather than an empty string.
    EXPECT_FALSE(system.environment("winbootdir"));
    // Unknown names such as %nothing% and a lone % stay as written, while known names expand
    // whatever their case.
    EXPECT_EQ(system.expandEnvironmentStrings("%SystemRoot%\\system32;%nothing%;100%;%windir%"),
              "C:\\WINNT\\system32;%nothing%;100%;C:\\WINNT");
    EXPECT_EQ(system.tempPath(), "C:\\Documents and Settings\\Tester\\Local Settings\\Temp\\");

    // The name uses the first three characters of the prefix, ends in .TMP, and the file is
    // created, so a second call gets another name.
    const std::string temp = system.tempFileName(system.tempPath(), "brxzip");
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.substr(temp.find_last_of('\\') + 1, 3), "brx");
    EXPECT_EQ(temp.substr(temp.size() - 4), ".TMP");
    EXPECT_TRUE(machine.platform().files().exists(temp));
    EXPECT_NE(system.tempFileName(system.tempPath(), "brx"), temp);
    // A missing folder gives an empty string.
    EXPECT_EQ(system.tempFileName("C:\\Nowhere", "brx"), "");

    // Machine values changed after start are seen by the next call: SafeMode sets cleanBoot, and
    // Today fixes the date now() reports, weekday included.
    machine.setMachineValue("Machine", "SafeMode", "1");
    machine.setMachineValue("Machine", "Today", "2026-12-09");
    EXPECT_EQ(machine.platform().system().cleanBoot(), 1);
    const LocalTime today = machine.platform().system().now();
    EXPECT_EQ(std::tie(today.year, today.month, today.day, today.dayOfWeek),
              std::make_tuple(2026, 12, 9, 3));
    // setToday fixes the clock; the seventh field, the weekday, is compared as well.
    machine.hosted().setToday(LocalTime{2027, 1, 31, 8, 30, 0});
    EXPECT_EQ(machine.platform().system().now(), (LocalTime{2027, 1, 31, 8, 30, 0, 0}));
    // fromLocal and toLocal round-trip a local time, and toLocal adds the weekday.
    const FileTime stamp =
        machine.platform().system().fromLocal(LocalTime{2026, 12, 9, 13, 45, 10});
    EXPECT_EQ(machine.platform().system().toLocal(stamp), (LocalTime{2026, 12, 9, 13, 45, 10, 3}));
}

// Local times are turned into file times through offsets kept per hour: every local time of
// the year, every quarter hour (the hours the clock changes in included), in zones that move
// by an hour, by half an hour, or not at all, comes out as the C library says.
TEST(Machine, LocalTimesAgreeWithTheLibraryAcrossClockChanges) {
    // TZ is saved and restored at the end so later tests keep the zone they started with.
    const char* const saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    for (const char* zone :
         {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", "UTC"}) {
        // A zone is the program's for as long as it runs: a machine per zone.
        ::setenv("TZ", zone, 1);
        ::tzset();
        // tzset has already made the C library read the new TZ when this machine is built.
        TestMachine machine;
        System& system = machine.platform().system();
        // 366 days cover a leap year and 96 quarters cover each day, at 7, 22, 37 and 52 minutes
        // past the hour; for example, quarter 5 is 1:22.
        for (int day = 0; day < 366; ++day) {
            for (int quarter = 0; quarter < 96; ++quarter) {
                std::tm tm{};
                tm.tm_year = 2024 - 1900;
                tm.tm_mon = 0;
                tm.tm_mday = 1 + day;
                tm.tm_hour = quarter / 4;
                tm.tm_min = quarter % 4 * 15 + 7;
                tm.tm_sec = 30;
                // tm_isdst of -1 lets mktime decide whether daylight time applies.
                tm.tm_isdst = -1;
                std::tm normal = tm;
                // timegm works in UTC, so it only folds the day count into month and day without
                // shifting the hour; day 59, for instance, gives tm_mon 1 and tm_mday 29.
                timegm(&normal);  // the calendar date of that day
                const LocalTime local{normal.tm_year + 1900,
                                      normal.tm_mon + 1,
                                      normal.tm_mday,
                                      tm.tm_hour,
                                      tm.tm_min,
                                      tm.tm_sec};
                // The library copy keeps the original hour and minute with the folded date, and
                // mktime's result is the value the machine must match.
                std::tm library = tm;
                library.tm_mday = normal.tm_mday;
                library.tm_mon = normal.tm_mon;
                ASSERT_EQ(system.fromLocal(local), static_cast<FileTime>(std::mktime(&library)))
                    << zone << " " << local.year << "-" << local.month << "-" << local.day << " "
                    << local.hour << ":" << local.minute;
            }
        }
    }
    // Puts TZ back as it was, or removes it if it was unset.
    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(Machine, PrivilegesAreGrantedOnlyWhenHeld) {
    TestMachine machine;
    // With Restore set to 0, the token does not hold the restore privilege.
    machine.setMachineValue("Privileges", "Restore", "0");
    Security& security = machine.platform().security();
    const TokenHandle token = security.openProcessToken();
    ASSERT_NE(token, 0u);
    // Privilege names resolve to values; an unknown name gives none.
    const auto backup = security.lookupPrivilegeValue("SeBackupPrivilege");
    const auto restore = security.lookupPrivilegeValue(kSeRestoreName);
    ASSERT_TRUE(backup && restore);
    EXPECT_FALSE(security.lookupPrivilegeValue("SeNoSuchPrivilege"));

    EXPECT_FALSE(security.privilegeEnabled(kSeBackupName));
    EXPECT_EQ(security.adjustTokenPrivilege(token, *backup, true), kErrorSuccess);
    EXPECT_TRUE(security.privilegeEnabled(kSeBackupName));
    // Enabling a privilege that is not held gives kErrorNotAllAssigned and leaves it disabled.
    EXPECT_EQ(security.adjustTokenPrivilege(token, *restore, true), kErrorNotAllAssigned);
    EXPECT_FALSE(security.privilegeEnabled(kSeRestoreName));
    // An unknown handle, or one already closed, gives kErrorInvalidHandle.
    EXPECT_EQ(security.adjustTokenPrivilege(token + 99, *backup, true), kErrorInvalidHandle);
    security.closeToken(token);
    EXPECT_EQ(security.adjustTokenPrivilege(token, *backup, false), kErrorInvalidHandle);
}

TEST(Machine, RebootNeedsTheShutdownPrivilegeThenEndsTheProgram) {
    TestMachine machine;
    int restarts = 0;
    std::optional<int> ended;
    // The hooks record the restart and the exit code instead of acting on the host.
    machine.hosted().setRestartHook([&] { ++restarts; });
    machine.hosted().setTerminate([&](int code) { ended = code; });
    Security& security = machine.platform().security();

    // Without the shutdown privilege the reboot fails and neither hook runs.
    EXPECT_FALSE(security.exitWindows(kEwxReboot));
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(ended);

    const TokenHandle token = security.openProcessToken();
    ASSERT_EQ(
        security.adjustTokenPrivilege(token, *security.lookupPrivilegeValue(kSeShutdownName), true),
        kErrorSuccess);
    // With the privilege the restart hook runs once and the program ends with code 0.
    EXPECT_TRUE(security.exitWindows(kEwxReboot | kEwxForce));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(ended, 0);
}

// The file dialogs and the help viewer reach the machine's files through the shell, and a
// folder a dialog chose comes back as the path of its drive, or as nothing off every drive.
TEST(Machine, DialogsAndViewersReachTheMachineThroughTheShell) {
    TestMachine machine;
    Shell& shell = machine.platform().shell();
    machine.writeFile("C:\\Data\\file.txt", "x");
    // viewerPath gives a host path that a viewer can open.
    const auto viewed = shell.viewerPath("C:\\Data\\file.txt");
    ASSERT_TRUE(viewed);
    EXPECT_TRUE(std::filesystem::exists(*viewed));

    // Trailing slashes are trimmed, keeping at least one character, so root + "/" and root +
    // "x/..." build the cases below.
    std::string root = machine.host("C:\\");
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const struct {
        std::string chosen;
        std::string expected;
    } cases[] = {
        {*viewed, "C:\\Data\\file.txt"}, {root, "C:\\"}, {root + "/", "C:\\"},
        {root + "x/file.txt", ""},  // a sibling whose name only starts like the drive's
        {"/nowhere/at/all", ""},
    };
    // Host paths inside a drive map back to drive paths; anything else gives an empty string.
    for (const auto& c : cases) EXPECT_EQ(shell.pathFromViewer(c.chosen), c.expected) << c.chosen;
}

TEST(Machine, EndingTheSessionWritesTheHives) {
    TestMachine machine;
    std::optional<int> ended;
    machine.hosted().setTerminate([&](int code) { ended = code; });
    Registry& registry = machine.platform().registry();
    HKey key = 0;
    ASSERT_EQ(
        registry.createKey(kHKeyCurrentUser, "Software\\Brellix", kKeyAllAccess, &key, nullptr),
        kErrorSuccess);
    ASSERT_EQ(registry.setValue(key, RegValue::string("Written", "before logoff")), kErrorSuccess);

    // A log-off needs no privilege; the key is still open when the session ends.
    EXPECT_TRUE(machine.platform().security().exitWindows(kEwxLogoff));
    EXPECT_EQ(ended, 0);
    // The process ends without tidying up: what is not in the file by now is lost. Another
    // look at the machine, while this one still runs, reads the file.
    auto afterwards = hosted::openMachine(machine.dir());
    HKey reopened = 0;
    ASSERT_EQ(
        afterwards->registry().openKey(kHKeyCurrentUser, "Software\\Brellix", kKeyRead, &reopened),
        kErrorSuccess);
    RegValue value;
    // The value written before logoff is read back through the second machine.
    ASSERT_EQ(afterwards->registry().queryValue(reopened, "Written", &value), kErrorSuccess);
    EXPECT_EQ(value.text(), "before logoff");
}

TEST(CodePages, AnsiIs1252AndOemIs437) {
    // Characters the target code page lacks give no value, and the empty string converts to
    // itself.
    EXPECT_EQ(utf8ToAnsi("Zoë €"), "Zo\xEB \x80");
    EXPECT_EQ(utf8ToOem("Zoë ÄÖÜ"), "Zo\x89 \x8E\x99\x9A");
    EXPECT_EQ(ansiToUtf8("Zo\xEB \x80\x81"), "Zoë €\xC2\x81");
    EXPECT_EQ(oemToUtf8("\x89\xE1\xB0"), "ë\xC3\x9F░");
    EXPECT_FALSE(utf8ToOem("€"));   // 437 has no euro
    EXPECT_FALSE(utf8ToAnsi("Ω"));  // nor 1252 an omega
    EXPECT_EQ(utf8ToAnsi(""), "");
}

TEST(Machine, HostRootSeesTheHostAsDriveZ) {
    TempDir temp;
    std::ofstream(temp.path() + "/Data File.txt") << "host";
    auto host = hosted::openHostRoot();
    std::string windowsPath = "Z:";
    // The host path becomes a drive path by putting Z: in front and turning each '/' into '\'.
    for (char c : temp.path()) windowsPath += c == '/' ? '\\' : c;
    EXPECT_EQ(host->files().logicalDrives(), "Z");
    auto opened = host->files().open(windowsPath + "\\Data File.txt", OpenMode::Read);
    ASSERT_TRUE(opened.file);
    char buffer[8] = {};
    // The read returns 4, the length of the host file's text.
    EXPECT_EQ(opened.file.read(buffer, sizeof buffer), 4u);
    // The host keeps names that differ only in case apart, so a new one is a file of its own.
    EXPECT_FALSE(host->files().exists(windowsPath + "\\DATA FILE.TXT"));
    // Writing under another case makes a new file, and the original keeps its content.
    ASSERT_TRUE(host->files().open(windowsPath + "\\DATA FILE.TXT", OpenMode::Write).file);
    std::ifstream kept(temp.path() + "/Data File.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "host");
    // hostPath maps back by dropping Z: and turning backslashes into slashes.
    EXPECT_EQ(host->hostedFiles().hostPath(windowsPath + "\\new.zip"), temp.path() + "/new.zip");
    EXPECT_EQ(host->system().tempPath().substr(0, 3), "Z:\\");
}

}  // namespace
}  // namespace brx::platform

namespace brx::platform {
namespace {

// Every folder the registry names for the users exists on the machine the builder made.
std::vector<std::string> missingShellFolders(Platform& platform, HKey root) {
    std::vector<std::string> missing;
    HKey key = 0;
    const std::string path =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // A missing Shell Folders key gives one marker entry, so the failure shows in the comparison.
    if (platform.registry().openKey(root, path, kKeyRead, &key) != kErrorSuccess)
        return {"(no " + path + ")"};
    RegValue value;
    std::uint32_t count = 0;
    // enumValue is called by index until it fails, so count ends as the number of values.
    for (; platform.registry().enumValue(key, count, &value) == kErrorSuccess; ++count) {
        if (!platform.files().isDirectory(value.text()))
            missing.push_back(value.name + "=" + value.text());
    }
    platform.registry().closeKey(key);
    // Fewer than three values is reported too, so an almost empty key cannot pass.
    if (count < 3) missing.push_back("(only " + std::to_string(count) + " folders named)");
    return missing;
}

TEST(Machine, ShellFoldersOfTheRegistryExistOnDisk) {
    // For both editions, neither the current user nor the local machine may list a missing folder.
    for (auto edition : {hosted::WindowsEdition::Windows2000, hosted::WindowsEdition::WindowsNT}) {
        TestMachine machine(test::testMachineOptions(edition));
        SCOPED_TRACE(machine.layout().windowsDirectory +
                     (edition == hosted::WindowsEdition::WindowsNT ? " NT" : " 2000"));
        EXPECT_EQ(missingShellFolders(machine.platform(), kHKeyCurrentUser),
                  std::vector<std::string>());
        EXPECT_EQ(missingShellFolders(machine.platform(), kHKeyLocalMachine),
                  std::vector<std::string>());
    }
}

}  // namespace
}  // namespace brx::platform
