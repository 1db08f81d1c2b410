/*
 * Writes the registry hives of a demo machine, for NT 4.0 or Windows 2000, as hive files on the
 * host. writeDemoHives walks the machine's hive list and maps each device path to a host file.
 * writeHive then picks a content writer from the hive's registry key (SYSTEM, SOFTWARE, SAM,
 * SECURITY, .DEFAULT, the user's SID or SID_Classes), builds the hive in a HiveAuthor and saves
 * it. A key that matches none of these still gets a file, with nothing added under its root. Every
 * writer reads one DemoContext, whose options and layout give names and paths and whose nt()
 * chooses between the two editions' values.
 */
#include "platform/hosted/DemoHives.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/WindowsNames.h"
#include "platform/hosted/Machine.h"
#include "platform/hosted/regf/HiveAuthor.h"
#include "platform/hosted/regf/RegfFormat.h"

namespace brx::platform::hosted {

namespace {

using regf::HiveAuthor;

// Paths relative to a user hive's root, shared by writeUser and writeDefaultUser; writeSoftware
// spells its own paths without the leading "Software".
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Holds a reference to the caller's options, so it must not outlive them; writeDemoHives builds it
// on the stack for exactly one pass.
struct DemoContext {
    const MachineOptions& options;
    MachineLayout layout;
    // True only for WindowsNT; every other edition gets the Windows 2000 values throughout.
    bool nt() const { return options.edition == WindowsEdition::WindowsNT; }
    std::string rootName() const {
        // Name given to the root key of every hive built here; it depends only on the edition.
        return nt() ? "$$$PROTO.HIV" : "CMI-CreateHive{2A7FB991-7BBE-4F9D-B91E-7CB51D4737F5}";
    }
};

// Makes a REG_EXPAND_SZ value, so %SystemRoot% and similar stay unexpanded in the stored text.
RegValue expandable(const std::string& name, const std::string& text) {
    return RegValue::string(name, text, kRegExpandSz);
}

// Builds REG_MULTI_SZ data from the bytes RegValue::string makes for each line, appended in the
// order given and closed by two extra zero bytes.
RegValue multiString(const std::string& name, std::initializer_list<std::string> lines) {
    RegValue value = RegValue::string(name, "", kRegMultiSz);
    // Drops whatever the empty string encoded to, so only the listed lines contribute bytes.
    value.data.clear();
    for (const std::string& line : lines) {
        const RegValue one = RegValue::string({}, line);
        value.data.insert(value.data.end(), one.data.begin(), one.data.end());
    }
    value.data.push_back(0);
    value.data.push_back(0);
    return value;
}

// Raw bytes under any value type; writeSam passes a RID as the type with empty data, so the type
// itself carries the number.
RegValue binary(const std::string& name, std::vector<std::uint8_t> bytes,
                std::uint32_t type = kRegBinary) {
    RegValue value;
    value.name = name;
    value.type = type;
    value.data = std::move(bytes);
    return value;
}

struct Service {
    const char* name;
    const char* displayName;
    std::uint32_t type;   // 1 kernel driver, 2 file system driver, 0x10/0x20 own/shared process
    std::uint32_t start;  // 0 boot, 1 system, 2 automatic, 3 manual, 4 disabled
    const char* group;
    const char* image;
};

// Each entry is written once under each control set by writeControlSet, so both sets list the same
// services.
constexpr Service kServices[] = {
    {"Atapi", "Standard IDE/ESDI Hard Disk Controller", 1, 0, "SCSI miniport",
     "System32\\DRIVERS\\atapi.sys"},
    {"Disk", "Disk Driver", 1, 0, "SCSI Class", "System32\\DRIVERS\\disk.sys"},
    {"Cdrom", "CD-ROM Driver", 1, 1, "SCSI CDROM Class", "System32\\DRIVERS\\cdrom.sys"},
    {"Ntfs", "Ntfs", 2, 3, "Boot file system", "System32\\DRIVERS\\ntfs.sys"},
    {"Fastfat", "Fastfat", 2, 4, "Boot file system", "System32\\DRIVERS\\fastfat.sys"},
    {"Cdfs", "Cdfs", 2, 4, "File system", "System32\\DRIVERS\\cdfs.sys"},
    {"Floppy", "Floppy Disk Driver", 1, 1, "Primary disk", "System32\\DRIVERS\\floppy.sys"},
    {"i8042prt", "i8042 Keyboard and PS/2 Mouse Port Driver", 1, 1, "Keyboard Port",
     "System32\\DRIVERS\\i8042prt.sys"},
    {"Kbdclass", "Keyboard Class Driver", 1, 1, "Keyboard Class",
     "System32\\DRIVERS\\kbdclass.sys"},
    {"Mouclass", "Mouse Class Driver", 1, 1, "Pointer Class", "System32\\DRIVERS\\mouclass.sys"},
    {"Beep", "Beep", 1, 1, "Base", "System32\\DRIVERS\\beep.sys"},
    {"Null", "Null", 1, 1, "Base", "System32\\DRIVERS\\null.sys"},
    {"Parport", "Parallel port driver", 1, 3, "Parallel arbitrator",
     "System32\\DRIVERS\\parport.sys"},
    {"Serial", "Serial port driver", 1, 1, "Extended base", "System32\\DRIVERS\\serial.sys"},
    {"Tcpip", "TCP/IP Protocol Driver", 1, 1, "PNP_TDI", "System32\\DRIVERS\\tcpip.sys"},
    {"Afd", "AFD Networking Support Environment", 1, 1, "TDI", "System32\\drivers\\afd.sys"},
    {"EventLog", "Event Log", 0x20, 2, "Event log", "%SystemRoot%\\system32\\services.exe"},
    {"PlugPlay", "Plug and Play", 0x20, 2, "PlugPlay", "%SystemRoot%\\system32\\services.exe"},
    {"RpcSs", "Remote Procedure Call (RPC)", 0x20, 2, "", "%SystemRoot%\\system32\\rpcss.exe"},
    {"LanmanServer", "Server", 0x20, 2, "", "%SystemRoot%\\System32\\services.exe"},
    {"LanmanWorkstation", "Workstation", 0x20, 2, "NetworkProvider",
     "%SystemRoot%\\System32\\services.exe"},
    {"Browser", "Computer Browser", 0x20, 2, "", "%SystemRoot%\\System32\\services.exe"},
    {"Messenger", "Messenger", 0x20, 2, "", "%SystemRoot%\\System32\\services.exe"},
    {"Alerter", "Alerter", 0x20, 3, "", "%SystemRoot%\\System32\\services.exe"},
    {"Netlogon", "Net Logon", 0x20, 3, "RemoteValidation", "%SystemRoot%\\System32\\lsass.exe"},
    {"Spooler", "Print Spooler", 0x10, 2, "SpoolerGroup", "%SystemRoot%\\system32\\spoolsv.exe"},
    {"Schedule", "Task Scheduler", 0x20, 2, "SchedulerGroup",
     "%SystemRoot%\\System32\\svchost.exe -k netsvcs"},
    {"Dhcp", "DHCP Client", 0x20, 2, "TDI", "%SystemRoot%\\System32\\services.exe"},
    {"ClipSrv", "ClipBook", 0x10, 3, "", "%SystemRoot%\\system32\\clipsrv.exe"},
    {"Replicator", "Directory Replicator", 0x10, 3, "", "%SystemRoot%\\System32\\lmrepl.exe"},
};

// Fills one control set, `set` being "ControlSet001" or "ControlSet002"; writeSystem calls it
// twice with the same demo, so both sets come out identical.
void writeControlSet(HiveAuthor& hive, const DemoContext& demo, const std::string& set) {
    const std::string control = set + "\\Control";
    hive.text(control, "CurrentUser", "USERNAME");
    hive.text(control, "SystemStartOptions", " FASTDETECT");
    hive.text(control, "WaitToKillServiceTimeout", "20000");
    hive.text(control + "\\ComputerName\\ComputerName", "ComputerName", demo.options.computerName);
    hive.value(control + "\\Session Manager", multiString("BootExecute", {"autocheck autochk *"}));
    const std::string environment = control + "\\Session Manager\\Environment";
    hive.value(environment, expandable("ComSpec", "%SystemRoot%\\system32\\cmd.exe"));
    hive.value(environment, expandable("Path", "%SystemRoot%\\system32;%SystemRoot%"));
    hive.value(environment, expandable("windir", "%SystemRoot%"));
    hive.text(environment, "OS", "Windows_NT");
    hive.text(environment, "PROCESSOR_ARCHITECTURE", "x86");
    hive.text(environment, "NUMBER_OF_PROCESSORS", "1");
    hive.value(control + "\\Session Manager\\Memory Management",
               multiString("PagingFiles", {"C:\\pagefile.sys 96 192"}));
    hive.text(control + "\\ProductOptions", "ProductType", "WinNT");
    hive.text(control + "\\Nls\\CodePage", "ACP", "1252");
    hive.text(control + "\\Nls\\CodePage", "OEMCP", "437");
    hive.dword(control + "\\TimeZoneInformation", "Bias", 0);
    hive.text(control + "\\TimeZoneInformation", "StandardName", "GMT Standard Time");
    hive.key(control + "\\Print\\Printers");
    hive.key(control + "\\SafeBoot\\Minimal");
    // Atapi (type 1, group "SCSI miniport") gets Group and an Enum\Root\LEGACY_Atapi\0000 key but
    // no ObjectName. RpcSs (type 0x20, group "") gets ObjectName LocalSystem but no Group and no
    // Enum key.
    for (const Service& service : kServices) {
        const std::string key = set + "\\Services\\" + service.name;
        hive.dword(key, "Type", service.type);
        hive.dword(key, "Start", service.start);
        hive.dword(key, "ErrorControl", 1);
        hive.value(key, expandable("ImagePath", service.image));
        hive.text(key, "DisplayName", service.displayName);
        // An empty group string means no Group value is written at all.
        if (*service.group) hive.text(key, "Group", service.group);
        // Only process services (0x10, 0x20) run under an account name; drivers (1, 2) get the
        // legacy Enum key instead.
        if (service.type >= 0x10) hive.text(key, "ObjectName", "LocalSystem");
        if (service.type <= 2) hive.key(set + "\\Enum\\Root\\LEGACY_" + service.name + "\\0000");
    }
}

// Current and Default of 1 select ControlSet001, and LastKnownGood of 2 selects ControlSet002,
// matching the two sets written below.
void writeSystem(HiveAuthor& hive, const DemoContext& demo) {
    hive.dword("Select", "Current", 1).dword("Select", "Default", 1);
    hive.dword("Select", "Failed", 0).dword("Select", "LastKnownGood", 2);
    writeControlSet(hive, demo, "ControlSet001");
    writeControlSet(hive, demo, "ControlSet002");
    // A fixed 12-byte binary value under the name \DosDevices\C:.
    hive.value("MountedDevices",
               binary("\\DosDevices\\C:", {0x3C, 0x8A, 0x1F, 0x5D, 0, 0x7E, 0, 0, 0, 0, 0, 0}));
    hive.dword("Setup", "SystemSetupInProgress", 0);
    hive.dword("Setup", "SetupType", 0);
    hive.dword("Setup", "OsLoaderPath", 0);
    hive.key("DISK");
}

struct FileClass {
    const char* extension;
    const char* progId;
    const char* description;
    const char* command;
};

// A null description or command leaves that part unwritten. .log and .html reuse the progIds
// txtfile and htmlfile, so they rely on the earlier entries for the description and the open
// command.
constexpr FileClass kClasses[] = {
    {".txt", "txtfile", "Text Document", "%SystemRoot%\\system32\\NOTEPAD.EXE %1"},
    {".ini", "inifile", "Configuration Settings", "%SystemRoot%\\system32\\NOTEPAD.EXE %1"},
    {".log", "txtfile", nullptr, nullptr},
    {".bat", "batfile", "MS-DOS Batch File", "\"%1\" %*"},
    {".cmd", "cmdfile", "Windows NT Command Script", "\"%1\" %*"},
    {".exe", "exefile", "Application", "\"%1\" %*"},
    {".com", "comfile", "MS-DOS Application", "\"%1\" %*"},
    {".pif", "piffile", "Shortcut to MS-DOS Program", nullptr},
    {".lnk", "lnkfile", "Shortcut", nullptr},
    {".url", "InternetShortcut", "Internet Shortcut", "rundll32.exe shdocvw.dll,OpenURL %l"},
    {".hlp", "hlpfile", "Help File", "%SystemRoot%\\winhlp32.exe %1"},
    {".chm", "chm.file", "Compiled HTML Help file", "\"%SystemRoot%\\hh.exe\" %1"},
    {".htm", "htmlfile", "HTML Document",
     "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome"},
    {".html", "htmlfile", nullptr, nullptr},
    {".reg", "regfile", "Registration Entries", "regedit.exe \"%1\""},
    {".zip", "zipfile", "ZIP Archive", nullptr},
    {".bmp", "Paint.Picture", "Bitmap Image", "mspaint.exe \"%1\""},
    {".wav", "SoundRec", "Wave Sound", "sndrec32.exe \"%1\""},
    {".doc", "WordPad.Document.1", "WordPad Document",
     "\"%ProgramFiles%\\Windows NT\\Accessories\\WORDPAD.EXE\" \"%1\""},
    {".wri", "wrifile", "Write Document",
     "\"%ProgramFiles%\\Windows NT\\Accessories\\WORDPAD.EXE\" \"%1\""},
    {".rtf", "rtffile", "Rich Text Format",
     "\"%ProgramFiles%\\Windows NT\\Accessories\\WORDPAD.EXE\" \"%1\""},
    {".cpl", "cplfile", "Control Panel extension",
     "rundll32.exe shell32.dll,Control_RunDLL \"%1\",%*"},
    {".dll", "dllfile", "Application Extension", nullptr},
    {".sys", "sysfile", "System file", nullptr},
    {".inf", "inffile", "Setup Information", "%SystemRoot%\\system32\\NOTEPAD.EXE %1"},
    {".ttf", "ttffile", "TrueType Font file", nullptr},
};

// Writes each folder twice: the literal path under `key`, and an expandable path under `userKey`.
// In the second, a leading `profile` is replaced by `profileVariable`. For example, profile
// "C:\Documents and Settings\jane" and path "C:\Documents and Settings\jane\Desktop" give
// "%USERPROFILE%\Desktop".
void writeShellFolders(HiveAuthor& hive, const std::string& key, const std::string& userKey,
                       const std::vector<std::pair<std::string, std::string>>& folders,
                       const std::string& profile, const std::string& profileVariable) {
    for (const auto& [name, path] : folders) {
        hive.text(key, name, path);
        // rfind(profile, 0) == 0 is a case-sensitive prefix test; a path that does not start with
        // `profile` is stored unchanged, and an empty `profile` matches every path.
        std::string relative =
            path.rfind(profile, 0) == 0 ? profileVariable + path.substr(profile.size()) : path;
        hive.value(userKey, expandable(name, relative));
    }
}

// Writes HKLM\SOFTWARE content. NT gets version 4.0, build 1381 and Service Pack 6; Windows 2000
// gets 5.0, build 2195, Service Pack 4 and a ProductName.
void writeSoftware(HiveAuthor& hive, const DemoContext& demo) {
    const std::string current = "Microsoft\\Windows NT\\CurrentVersion";
    hive.text(current, "CurrentVersion", demo.nt() ? "4.0" : "5.0");
    hive.text(current, "CurrentBuildNumber", demo.nt() ? "1381" : "2195");
    hive.text(current, "CurrentType", "Uniprocessor Free");
    hive.text(current, "CSDVersion", demo.nt() ? "Service Pack 6" : "Service Pack 4");
    if (!demo.nt()) hive.text(current, "ProductName", "Microsoft Windows 2000");
    hive.text(current, "RegisteredOwner", demo.options.userName);
    hive.text(current, "RegisteredOrganization", "");
    hive.text(current, "SystemRoot", demo.layout.windowsDirectory);
    hive.text(current, "PathName", demo.layout.windowsDirectory);
    hive.text(current, "SoftwareType", "SYSTEM");
    hive.dword(current, "InstallDate", 0x3A5F1C00);
    hive.text(current + "\\Winlogon", "Shell", "Explorer.exe");
    hive.text(current + "\\Winlogon", "Userinit", demo.layout.systemDirectory + "\\userinit.exe,");
    hive.text(current + "\\Winlogon", "DefaultUserName", demo.options.userName);
    hive.text(current + "\\Winlogon", "AutoRestartShell", "1");
    // The ProfileList entry is keyed by layout.userSid, which writeDemoHives sets from the
    // machine, so it names the same SID as the user hive written by writeUser.
    hive.value(
        current + "\\ProfileList\\" + demo.layout.userSid,
        expandable("ProfileImagePath",
                   demo.nt() ? "%SystemRoot%\\Profiles\\" + demo.options.userName
                             : "%SystemDrive%\\Documents and Settings\\" + demo.options.userName));

    const std::string windows = "Microsoft\\Windows\\CurrentVersion";
    hive.text(windows, "ProgramFilesDir", "C:\\Program Files");
    hive.text(windows, "CommonFilesDir", "C:\\Program Files\\Common Files");
    hive.text(windows, "ProductId", "51873-OEM-0017424-00123");
    hive.value(windows, expandable("DevicePath", "%SystemRoot%\\inf"));
    hive.key(windows + "\\Run");
    hive.key(windows + "\\RunOnce");
    // The empty value name writes the key's default value, here the layout's program path.
    hive.text(windows + "\\App Paths\\Brellix", "", demo.layout.programPath);
    hive.text(windows + "\\Uninstall\\Brellix", "DisplayName", "Brellix");
    hive.text(windows + "\\Uninstall\\Brellix", "UninstallString",
              demo.layout.programDirectory + "\\uninstal.exe");

    const std::string all = demo.layout.allUsersDirectory;
    // NT gets these four common folders; Windows 2000 gets four more below, eight in all.
    std::vector<std::pair<std::string, std::string>> common = {
        {"Common Desktop", all + "\\Desktop"},
        {"Common Start Menu", all + "\\Start Menu"},
        {"Common Programs", all + "\\Start Menu\\Programs"},
        {"Common Startup", all + "\\Start Menu\\Programs\\Startup"},
    };
    if (!demo.nt()) {
        common.push_back({"Common Favorites", all + "\\Favorites"});
        common.push_back({"Common Documents", all + "\\Documents"});
        common.push_back({"Common AppData", all + "\\Application Data"});
        common.push_back({"Common Templates", all + "\\Templates"});
    }
    // Every common path starts with `all`, so each expandable copy gets the edition's prefix, e.g.
    // "%ALLUSERSPROFILE%\Desktop" on Windows 2000.
    writeShellFolders(hive, "Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", common,
                      all, demo.nt() ? "%SystemRoot%\\Profiles\\All Users" : "%ALLUSERSPROFILE%");

    // Each extension's default value names its progId. The progId key gets a description and an
    // open command only where the table has them.
    for (const FileClass& c : kClasses) {
        hive.text(std::string("Classes\\") + c.extension, "", c.progId);
        if (c.description) hive.text(std::string("Classes\\") + c.progId, "", c.description);
        if (c.command)
            hive.value(std::string("Classes\\") + c.progId + "\\shell\\open\\command",
                       expandable("", c.command));
    }
    hive.text("Classes\\CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "", "My Computer");
    hive.text("Classes\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}", "", "Recycle Bin");
    hive.text("Microsoft\\Internet Explorer", "Version",
              demo.nt() ? "4.72.3110.8" : "5.00.3700.1000");
    hive.key("Policies\\Microsoft");
    hive.key("Program Groups");
}

// What an installer leaves behind when it has run: many keys written and removed again. hivex
// does not reuse the space they took, so the hive keeps its size until it is saved compactly.
void fragment(HiveAuthor& hive) {
    const std::string staging = "Microsoft\\Windows\\CurrentVersion\\Installer\\InProgress";
    // 40 groups of 40 components make 1600 keys, each with a Path and a Size. Size is group * 1000
    // + item, so group 3, item 7 gives 3007.
    for (int group = 0; group < 40; ++group) {
        for (int item = 0; item < 40; ++item) {
            const std::string key =
                staging + "\\Group" + std::to_string(group) + "\\Component" + std::to_string(item);
            hive.text(
                key, "Path",
                "C:\\Program Files\\Common Files\\Setup\\file" + std::to_string(item) + ".dll");
            hive.dword(key, "Size", static_cast<std::uint32_t>(group * 1000 + item));
        }
    }
    hive.remove(staging);
}

// Writes SAM with fixed-length values filled with constant bytes: the domain's F and V, plus F, V
// and a Names entry for each account.
void writeSam(HiveAuthor& hive, const DemoContext& demo) {
    const std::vector<std::uint8_t> fixed(80, 0x01);
    hive.value("SAM\\Domains\\Account", binary("F", fixed));
    hive.value("SAM\\Domains\\Account", binary("V", std::vector<std::uint8_t>(48, 0x02)));
    struct Account {
        std::string name;
        std::uint32_t rid;
    };
    // RIDs 0x1F4 (500) for Administrator and 0x1F5 (501) for Guest; the demo user gets 0x3E8
    // (1000) unless the user is Administrator, which would duplicate the Names key.
    std::vector<Account> accounts = {{"Administrator", 0x1F4}, {"Guest", 0x1F5}};
    if (demo.options.userName != "Administrator")
        accounts.push_back({demo.options.userName, 0x3E8});
    for (const Account& account : accounts) {
        char rid[16];
        // %08X gives the user key name, e.g. 0x3E8 becomes "000003E8".
        std::snprintf(rid, sizeof rid, "%08X", account.rid);
        hive.value(std::string("SAM\\Domains\\Account\\Users\\") + rid, binary("F", fixed));
        hive.value(std::string("SAM\\Domains\\Account\\Users\\") + rid,
                   binary("V", std::vector<std::uint8_t>(204, 0x03)));
        // The Names entry has no data; its value type holds the RID.
        hive.value("SAM\\Domains\\Account\\Users\\Names\\" + account.name,
                   binary("", {}, account.rid));
    }
    // Alias 0x220 (544) is Administrators, the same RID as the S-1-5-32-544 account that
    // writeSecurity creates.
    hive.value("SAM\\Domains\\Builtin\\Aliases\\00000220",
               binary("C", std::vector<std::uint8_t>(64, 0x04)));
    hive.value("SAM\\Domains\\Builtin\\Aliases\\Names\\Administrators", binary("", {}, 0x220));
    hive.value("SAM\\RXACT", binary("", std::vector<std::uint8_t>(12, 0)));
}

// Zero-filled policy values and empty keys; only Windows 2000 also gets Cache\NL$Control set to
// 10.
void writeSecurity(HiveAuthor& hive, const DemoContext& demo) {
    hive.value("Policy\\PolAdtEv", binary("", std::vector<std::uint8_t>(36, 0)));
    hive.value("Policy\\PolPrDmN", binary("", std::vector<std::uint8_t>(20, 0)));
    hive.value("Policy\\PolAcDmN", binary("", std::vector<std::uint8_t>(32, 0)));
    hive.key("Policy\\Secrets\\$MACHINE.ACC\\CurrVal");
    hive.key("Policy\\Accounts\\S-1-5-32-544\\Privilgs");
    hive.value("RXACT", binary("", std::vector<std::uint8_t>(12, 0)));
    if (!demo.nt()) hive.dword("Cache", "NL$Control", 10);
}

// Settings common to the user and .DEFAULT hives; only the TEMP and TMP text differs between
// callers.
void writeUserBasics(HiveAuthor& hive, const std::string& temp) {
    hive.text("Control Panel\\Desktop", "Wallpaper", "(None)");
    hive.text("Control Panel\\Desktop", "ScreenSaveActive", "1");
    hive.text("Control Panel\\Desktop", "ScreenSaveTimeOut", "900");
    hive.text("Control Panel\\International", "Locale", "00000409");
    hive.text("Control Panel\\International", "sShortDate", "M/d/yyyy");
    hive.text("Control Panel\\International", "sTimeFormat", "h:mm:ss tt");
    hive.text("Keyboard Layout\\Preload", "1", "00000409");
    hive.value("Environment", expandable("TEMP", temp));
    hive.value("Environment", expandable("TMP", temp));
    hive.dword("Console", "ScreenColors", 7);
    hive.key("Printers");
    hive.key("Network");
    hive.key("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

// The profile path comes from the layout, so the User Shell Folders copies come out as
// "%USERPROFILE%\..." for each folder listed.
void writeUser(HiveAuthor& hive, const DemoContext& demo) {
    const std::string& profile = demo.layout.profileDirectory;
    // NT uses a drive-wide TEMP; Windows 2000 keeps temp files under the profile's Local Settings.
    writeUserBasics(hive,
                    demo.nt() ? "%SystemDrive%\\TEMP" : "%USERPROFILE%\\Local Settings\\Temp");
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"Desktop", profile + "\\Desktop"},
        {"Favorites", profile + "\\Favorites"},
        {"Start Menu", profile + "\\Start Menu"},
        {"Programs", profile + "\\Start Menu\\Programs"},
        {"Startup", profile + "\\Start Menu\\Programs\\Startup"},
        {"SendTo", profile + "\\SendTo"},
        {"Recent", profile + "\\Recent"},
        {"NetHood", profile + "\\NetHood"},
        {"PrintHood", profile + "\\PrintHood"},
        {"AppData", profile + "\\Application Data"},
        {"Templates", profile + "\\Templates"},
        {"Personal", profile + "\\My Documents"},
        {"Cache", profile + (demo.nt() ? "\\Temporary Internet Files"
                                       : "\\Local Settings\\Temporary Internet Files")},
    };
    writeShellFolders(hive, kShellFolders, kUserShellFolders, folders, profile, "%USERPROFILE%");
    const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
    hive.text(explorer + "\\RunMRU", "a", "notepad\\1");
    hive.text(explorer + "\\RunMRU", "MRUList", "a");
    hive.text("Software\\Microsoft\\Internet Explorer\\Main", "Start Page", "about:blank");
    hive.dword("Software\\Microsoft\\Notepad", "fWrap", 1);
    hive.text("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device", "");
}

// The .DEFAULT hive gets only Desktop and AppData. Its NT profile sits under the Windows
// directory's Profiles, and its Windows 2000 profile is a fixed path on C:.
void writeDefaultUser(HiveAuthor& hive, const DemoContext& demo) {
    writeUserBasics(hive, "%SystemRoot%\\TEMP");
    const std::string profile = demo.nt()
                                    ? demo.layout.windowsDirectory + "\\Profiles\\Default User"
                                    : "C:\\Documents and Settings\\Default User";
    writeShellFolders(
        hive, kShellFolders, kUserShellFolders,
        {{"Desktop", profile + "\\Desktop"}, {"AppData", profile + "\\Application Data"}}, profile,
        "%USERPROFILE%");
}

// Fills the user's Classes hive, which sits at the hive root without a "Classes" key, with a
// .brxnote file type and a My Documents CLSID name.
void writeUserClasses(HiveAuthor& hive, const DemoContext&) {
    hive.text(".brxnote", "", "brxnotefile");
    hive.text("brxnotefile", "", "Note");
    hive.value("brxnotefile\\shell\\open\\command",
               expandable("", "%SystemRoot%\\system32\\NOTEPAD.EXE %1"));
    hive.text("CLSID\\{450D8FBA-AD25-11D0-98A8-0800361B1103}", "", "My Documents");
    hive.key("Local Settings\\Software\\Microsoft");
}

// The rest of `key` after `prefix` (compared without regard to case); empty when it does not
// start with it.
std::string afterPrefix(const std::string& key, const std::string& prefix) {
    // The key must be strictly longer than the prefix. "\REGISTRY\MACHINE\SYSTEM" gives "SYSTEM",
    // while "\REGISTRY\MACHINE\" alone or a USER key gives an empty string.
    if (key.size() <= prefix.size() || !equalNoCase(key.substr(0, prefix.size()), prefix))
        return {};
    return key.substr(prefix.size());
}

// Both suffixes are taken and the machine hives are tried first. A key whose suffix matches no
// branch still produces a saved hive.
void writeHive(const std::string& key, const std::string& file, const DemoContext& demo) {
    HiveAuthor hive(demo.rootName());
    const std::string machine = afterPrefix(key, "\\REGISTRY\\MACHINE\\");
    const std::string user = afterPrefix(key, "\\REGISTRY\\USER\\");
    const std::string& sid = demo.layout.userSid;
    if (equalNoCase(machine, "SYSTEM")) {
        writeSystem(hive, demo);
    } else if (equalNoCase(machine, "SOFTWARE")) {
        writeSoftware(hive, demo);
        fragment(hive);
    } else if (equalNoCase(machine, "SAM")) {
        writeSam(hive, demo);
    } else if (equalNoCase(machine, "SECURITY")) {
        writeSecurity(hive, demo);
    } else if (equalNoCase(user, ".DEFAULT")) {
        writeDefaultUser(hive, demo);
    } else if (equalNoCase(user, sid)) {
        writeUser(hive, demo);
    } else if (equalNoCase(user, sid + "_Classes")) {
        writeUserClasses(hive, demo);
    }
    // The error_code overload keeps create_directories from throwing, so an existing parent
    // directory is not an error.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    hive.save(file);
}

}  // namespace

// Writes one hive file for each entry of the machine's hive list, replacing the layout's SID with
// the machine's own so that writeHive's SID branches match those keys.
void writeDemoHives(HostedPlatform& machine, const MachineOptions& options) {
    DemoContext demo{options, machineLayout(machine.machineDir(), options)};
    demo.layout.userSid = machine.machine().userSid;
    for (const auto& [key, device] : machine.machine().hives) {
        // An entry with an empty device path has no file to write and is skipped.
        if (device.empty()) continue;
        const auto file = machine.hostedFiles().hostPathOfDevicePath(device);
        // A device path that no drive maps to the host stops the whole pass with BadMachine,
        // naming both the key and the device.
        if (!file)
            throw Error(ErrorKind::BadMachine,
                        "No drive holds the hive " + key + " (" + device + ")");
        // Only Error is rewrapped, prefixed with the hive's key; other exception types pass
        // through unchanged, and hives already saved stay on disk.
        try {
            writeHive(key, *file, demo);
        } catch (const Error& error) {
            throw Error(ErrorKind::BadMachine,
                        "Cannot write the hive " + key + ": " + error.what());
        }
    }
}

}  // namespace brx::platform::hosted
