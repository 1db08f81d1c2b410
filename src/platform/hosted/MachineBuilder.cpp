/*
 * Creates a demo machine of the NT or the Windows 2000 edition in a host directory, and computes
 * the layout it uses. createMachine writes the drive trees through Writer, which maps each Windows
 * path onto DIR/<drive letter>/.... It then writes machine.ini, opens the machine from it and
 * marks the boot files through the machine's Files service. When hives are wanted and a hive
 * writer is set, that writer fills the registry, and the hive files are then copied into the
 * repair directory. machine.ini must exist before openMachine reads it, and the repair copies need
 * the hive files the writer produced.
 */
#include "platform/hosted/MachineBuilder.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/hosted/DemoHives.h"
#include "platform/hosted/HostFile.h"
#include "platform/hosted/Machine.h"
#include "platform/hosted/SzddWriter.h"
#include "platform/hosted/WindowsPath.h"

namespace brx::platform::hosted {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCannotCreate = "Cannot create ";
constexpr const char* kCannotWrite = "Cannot write ";
constexpr const char* kUserSidBase = "S-1-5-21-1004336348-1177238915-682003330-";

HiveWriter& hiveWriter() {
    // A function-local static, so the default is set on first use and setHiveWriter changes it for
    // every later createMachine in the process.
    static HiveWriter writer = writeDemoHives;
    return writer;
}

bool isNt(const MachineOptions& options) {
    // Any edition other than WindowsNT is laid out as Windows 2000.
    return options.edition == WindowsEdition::WindowsNT;
}

// "C:\WINNT\win.ini" → DIR/C/WINNT/win.ini
fs::path hostOf(const std::string& machineDir, const std::string& windowsPath) {
    // The first character names the drive directory and the "C:\" prefix is dropped. Empty pieces
    // from doubled backslashes are skipped. "C:\" or "C:" alone maps to DIR/C.
    fs::path path = fs::path(machineDir) / std::string(1, windowsPath[0]);
    std::string rest = windowsPath.size() > 3 ? windowsPath.substr(3) : std::string();
    std::size_t start = 0;
    while (start < rest.size()) {
        auto end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) path /= rest.substr(start, end - start);
        start = end + 1;
    }
    return path;
}

class Writer {
  public:
    explicit Writer(std::string machineDir) : m_machineDir(std::move(machineDir)) {}

    void directory(const std::string& windowsPath) {
        std::error_code error;
        fs::create_directories(hostOf(m_machineDir, windowsPath), error);
        // A failure becomes a BadMachine error naming the host path, as with every write in this
        // builder.
        if (error)
            throw Error(ErrorKind::BadMachine, kCannotCreate +
                                                   hostOf(m_machineDir, windowsPath).string() +
                                                   ": " + error.message());
    }

    void file(const std::string& windowsPath, const std::string& content) {
        const fs::path host = hostOf(m_machineDir, windowsPath);
        // The parent is created first: "C:\WINNT\win.ini" gives "C:\WINNT", and "C:\ntldr" gives
        // "C:", which maps to DIR/C.
        directory(windowsPath.substr(0, windowsPath.find_last_of('\\')));
        // Binary and truncating, so the content replaces any earlier file byte for byte.
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // A failed open and a failed write both leave the stream failed, so this one check reports
        // either.
        if (!out) throw Error(ErrorKind::BadMachine, kCannotWrite + host.string());
    }

    // INI-like text files are CR LF text on Windows.
    void text(const std::string& windowsPath, const std::string& lines) {
        std::string crlf;
        for (char c : lines) {
            // Each LF gets a CR before it: "a\nb\n" becomes "a\r\nb\r\n". Text without LF passes
            // through unchanged.
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        file(windowsPath, crlf);
    }

  private:
    std::string m_machineDir;
};

// A small DOS program that only says what it is; the machine's programs are not run by Brellix.
std::string dosProgram(const std::string& what) {
    // The two signature bytes are padded with zeros to 64 bytes, then the message follows, ending
    // in "\r\n$".
    std::string bytes = "MZ";
    bytes.append(62, '\0');
    bytes += "This program cannot be run in a demo machine: " + what + "\r\n$";
    return bytes;
}

std::string bootIni(const MachineOptions& options) {
    const std::string name = isNt(options) ? "Windows NT Workstation Version 4.00"
                                           : "Microsoft Windows 2000 Professional";
    std::string text =
        "[boot loader]\ntimeout=30\ndefault=multi(0)disk(0)rdisk(0)partition(1)\\WINNT\n"
        "[operating systems]\n"
        "multi(0)disk(0)rdisk(0)partition(1)\\WINNT=\"" +
        name + "\" /fastdetect\n";
    // Only NT gets a second entry with its own switches. Both editions keep the MS-DOS entry for
    // C:\.
    if (isNt(options))
        text += "multi(0)disk(0)rdisk(0)partition(1)\\WINNT=\"" + name +
                " [VGA mode]\" /basevideo /sos\n";
    text += "C:\\=\"MS-DOS\"\n";
    return text;
}

std::string winIni() {
    return "; for 16-bit app support\n[fonts]\n[extensions]\n[mci "
           "extensions]\n[files]\n[Mail]\nMAPI=1\n"
           "[windows]\nload=\nrun=\nNullPort=None\n[Desktop]\nWallpaper=(None)\nTileWallpaper=0\n";
}

std::string systemIni() {
    return "; for 16-bit app support\n[boot]\nshell=Explorer.exe\nsystem.drv=system.drv\n"
           "[drivers]\nwave=mmdrv.dll\ntimer=timer.drv\n[mci]\n[386Enh]\nwoafont=dosapp.FON\n"
           "EGA80WOA.FON=EGA80WOA.FON\nEGA40WOA.FON=EGA40WOA.FON\n";
}

std::string autoexecNt() {
    return "@echo off\nREM AUTOEXEC.BAT is not used to initialize the MS-DOS environment.\n"
           "REM AUTOEXEC.NT is used instead.\nREM Install CD ROM extensions\nlh "
           "%SystemRoot%\\system32\\mscdexnt.exe\n"
           "REM Install network redirector\nlh %SystemRoot%\\system32\\redir\nREM Install DPMI "
           "support\n"
           "lh %SystemRoot%\\system32\\dosx\n";
}

std::string configNt() {
    return "REM Windows MS-DOS Startup File\nREM CONFIG.SYS vs CONFIG.NT\ndos=high, umb\n"
           "device=%SystemRoot%\\system32\\himem.sys\nfiles=40\n";
}

std::string setupLog(const MachineLayout& layout) {
    // substr(3) drops "C:\", so a system directory of "C:\WINNT\System32" is listed as
    // "\WINNT\System32\cmd.exe".
    return "[Paths]\nTargetDirectory = \"\\WINNT\"\nTargetDevice = "
           "\"\\Device\\Harddisk0\\Partition1\"\n"
           "SystemPartitionDirectory = \"\\\"\n[Signature]\nVersion = "
           "\"WinNt5.0\"\n[Files.WinNt]\n\\" +
           layout.systemDirectory.substr(3) + "\\cmd.exe = \"cmd.exe\",\"3d4d0\"\n";
}

std::string internetShortcut(const std::string& url) {
    return "[InternetShortcut]\nURL=" + url + "\n";
}

void writeMachineIni(const std::string& dir, const MachineOptions& options,
                     const MachineLayout& layout) {
    const std::string device = "\\Device\\HarddiskVolume1";
    // Replaces the drive with the device, so "C:\WINNT\System32\config\SAM" becomes
    // "\Device\HarddiskVolume1\WINNT\System32\config\SAM". The [Devices] line below maps that
    // device back to drive C, which is how the hive paths reach host files.
    auto onDevice = [&](const std::string& windowsPath) { return device + windowsPath.substr(2); };
    const std::string configDir = layout.systemDirectory + "\\config\\";
    // NT keeps temp files in C:\TEMP, which writeWindows creates. Windows 2000 uses the profile's
    // Local Settings\Temp, which writeProfile creates.
    const std::string temp =
        isNt(options) ? "C:\\TEMP" : layout.profileDirectory + "\\Local Settings\\Temp";

    std::string ini;
    ini += "[Machine]\n";
    ini += "Edition=" + std::string(isNt(options) ? "nt" : "2000") + "\n";
    ini += "WindowsDirectory=" + layout.windowsDirectory + "\n";
    ini += "SystemDirectory=" + layout.systemDirectory + "\n";
    ini += "UserName=" + options.userName + "\n";
    ini += "UserSid=" + layout.userSid + "\n";
    ini += "ComputerName=" + options.computerName + "\n";
    ini += "SafeMode=0\n";
    ini += "ProgramPath=" + layout.programPath + "\n";
    ini += "ShortDateFormat=M/d/yyyy\n";
    ini += "Viewer=" + options.viewer + "\n";
    if (options.today) {
        char date[32];
        // Zero-padded as YYYY-MM-DD. The line is absent when no date is fixed.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", options.today->year,
                      options.today->month, options.today->day);
        ini += "Today=" + std::string(date) + "\n";
    }
    ini += "\n[Drives]\nC=fixed,C,SYSTEM\n";
    if (options.withDiskette) ini += "A=removable,A," + std::to_string(kDisketteCapacity) + "\n";
    if (options.withCdRom)
        ini += "D=cdrom,D," + std::string(isNt(options) ? "NTWKS_EN" : "W2PFPP_EN") + "\n";
    ini += "\n[Devices]\n" + device + "=C\n";
    ini += "\n[Environment]\n";
    ini += "ComSpec=" + layout.systemDirectory + "\\cmd.exe\n";
    ini += "TEMP=" + temp + "\nTMP=" + temp + "\n";
    ini += "USERPROFILE=" + layout.profileDirectory + "\n";
    if (!isNt(options)) ini += "ALLUSERSPROFILE=" + layout.allUsersDirectory + "\n";
    // HOMEPATH is the profile path without its drive letter and colon, e.g. "\Documents and
    // Settings\<user>" on Windows 2000.
    ini += "HOMEDRIVE=C:\nHOMEPATH=" + layout.profileDirectory.substr(2) + "\n";
    ini += "OS=Windows_NT\nPATH=" + layout.systemDirectory + ";" + layout.windowsDirectory + "\n";
    ini += "\n[Hives]\n";
    // This hive has no file: its empty device leaves the mount without a host file.
    ini += "\\REGISTRY\\MACHINE\\HARDWARE=\n";
    ini += "\\REGISTRY\\MACHINE\\SAM=" + onDevice(configDir + "SAM") + "\n";
    ini += "\\REGISTRY\\MACHINE\\SECURITY=" + onDevice(configDir + "SECURITY") + "\n";
    ini += "\\REGISTRY\\MACHINE\\SOFTWARE=" + onDevice(configDir + "SOFTWARE") + "\n";
    ini += "\\REGISTRY\\MACHINE\\SYSTEM=" + onDevice(configDir + "SYSTEM") + "\n";
    ini += "\\REGISTRY\\USER\\.DEFAULT=" + onDevice(configDir + "DEFAULT") + "\n";
    ini += "\\REGISTRY\\USER\\" + layout.userSid + "=" +
           onDevice(layout.profileDirectory + "\\NTUSER.DAT") + "\n";
    // Only Windows 2000 gets the per-user classes hive, whose folder writeProfile creates for
    // either edition.
    if (!isNt(options))
        ini += "\\REGISTRY\\USER\\" + layout.userSid + "_Classes=" +
               onDevice(layout.profileDirectory +
                        "\\Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat") +
               "\n";
    ini += "\n[Privileges]\nBackup=1\nRestore=1\nShutdown=1\n";
    ini += "\n[Programs]\n";
    // The text is built with LF, then every LF gets a CR, as in Writer::text.
    std::string crlf;
    for (char c : ini) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // Written in one call to replaceHostFileAtomically rather than through Writer; a false return
    // throws BadMachine.
    if (!replaceHostFileAtomically(dir + "/" + kMachineIniName, crlf))
        throw Error(ErrorKind::BadMachine, kCannotWrite + dir + "/" + kMachineIniName);
}

void writeWindows(Writer& out, const MachineOptions& options, const MachineLayout& layout) {
    const std::string& windows = layout.windowsDirectory;
    const std::string& system = layout.systemDirectory;
    out.text(windows + "\\win.ini", winIni());
    out.text(windows + "\\system.ini", systemIni());
    out.text(windows + "\\control.ini",
             "[current]\ncolor schemes=Windows Standard\n[MMCPL]\nNumApps=0\n");
    out.file(windows + "\\notepad.exe", dosProgram("notepad"));
    out.file(windows + "\\regedit.exe", dosProgram("regedit"));
    out.directory(windows + "\\Temp");
    // The C:\TEMP that machine.ini names as TEMP and TMP on NT.
    if (isNt(options)) out.directory("C:\\TEMP");
    out.directory(windows + "\\Help");
    for (const char* program :
         {"cmd.exe", "notepad.exe", "expand.exe", "attrib.exe", "regedt32.exe"})
        out.file(system + "\\" + program, dosProgram(program));
    out.file(system + "\\command.com", dosProgram("command.com"));
    // rdisk.exe exists only on the NT edition.
    if (isNt(options)) out.file(system + "\\rdisk.exe", dosProgram("rdisk"));
    for (const char* applet :
         {"main.cpl", "desk.cpl", "timedate.cpl", "sysdm.cpl", "appwiz.cpl", "intl.cpl"})
        out.file(system + "\\" + applet, dosProgram(applet));
    out.text(system + "\\autoexec.nt", autoexecNt());
    out.text(system + "\\config.nt", configNt());
    out.directory(system + "\\config");
    // The repair directory gets startup files and setup.log here. writeRepairCopies adds the hive
    // copies later, once the hives exist.
    out.directory(windows + "\\repair");
    out.text(windows + "\\repair\\autoexec.nt", autoexecNt());
    out.text(windows + "\\repair\\config.nt", configNt());
    out.text(windows + "\\repair\\setup.log", setupLog(layout));
}

void writeBootFiles(Writer& out, const MachineOptions& options) {
    out.file("C:\\ntldr", dosProgram("ntldr"));
    out.file("C:\\ntdetect.com", dosProgram("ntdetect.com"));
    out.text("C:\\boot.ini", bootIni(options));
    out.file("C:\\bootfont.bin", std::string(4096, '\x01'));
    // A 512-byte sector, zero except for fixed bytes at the start, an eight-character name from
    // offset 3 and two fixed bytes at the end.
    std::string bootSector(512, '\0');
    bootSector[0] = '\xEB';
    bootSector[1] = '\x3C';
    bootSector[2] = '\x90';
    bootSector.replace(3, 8, "MSDOS5.0");
    bootSector[510] = '\x55';
    bootSector[511] = '\xAA';
    out.file("C:\\bootsect.dos", bootSector);
    // Both files are present but empty.
    out.text("C:\\autoexec.bat", "");
    out.text("C:\\config.sys", "");
}

void writeProfile(Writer& out, const MachineOptions& options, const MachineLayout& layout) {
    const std::string& profile = layout.profileDirectory;
    // On NT the cache folder sits directly in the profile; on Windows 2000 it is under Local
    // Settings, matching the cache path further down.
    const std::vector<std::string> folders = {
        "Desktop",
        "Favorites",
        "Start Menu\\Programs\\Startup",
        "Start Menu\\Programs\\Accessories",
        "SendTo",
        "Recent",
        "NetHood",
        "PrintHood",
        "Application Data",
        "Templates",
        "My Documents",
        isNt(options) ? "Temporary Internet Files" : "Local Settings\\Temporary Internet Files",
        "Local Settings\\Temp",
        "Local Settings\\Application Data\\Microsoft\\Windows",
    };
    for (const auto& folder : folders) out.directory(profile + "\\" + folder);
    for (const auto& folder : {"Desktop", "Start Menu\\Programs\\Startup", "Documents", "Favorites",
                               "Application Data", "Templates"})
        out.directory(layout.allUsersDirectory + "\\" + folder);
    // New users start from a copy of the Default User profile.
    const std::string defaultUser = windowsParent(layout.allUsersDirectory) + "\\Default User";
    // Default User sits beside All Users: "C:\WINNT\Profiles\Default User" on NT, "C:\Documents
    // and Settings\Default User" on Windows 2000.
    for (const auto& folder : {"Desktop", "Start Menu\\Programs\\Startup", "Application Data",
                               "Favorites", "SendTo", "Templates", "My Documents"})
        out.directory(defaultUser + "\\" + folder);
    // The folder trees above are always made; the sample files only with withDemoFiles.
    if (!options.withDemoFiles) return;

    const std::string cache =
        profile + (isNt(options) ? "\\Temporary Internet Files"
                                 : "\\Local Settings\\Temporary Internet Files");
    out.text(profile + "\\Desktop\\Shopping list.txt", "Milk\nBread\nDiskettes (3.5\", 1.44 MB)\n");
    out.text(profile + "\\Favorites\\Debian.url", internetShortcut("https://www.debian.org/"));
    out.text(profile + "\\Favorites\\Kernel.url", internetShortcut("https://www.kernel.org/"));
    out.text(profile + "\\Start Menu\\Programs\\Accessories\\Notepad.url",
             internetShortcut("file:///C:/WINNT/notepad.exe"));
    out.text(profile + "\\SendTo\\Notepad.url", internetShortcut("file:///C:/WINNT/notepad.exe"));
    out.text(profile + "\\Recent\\Shopping list.url",
             internetShortcut("file:///C:/Shopping%20list.txt"));
    out.text(profile + "\\NetHood\\Office server.url", internetShortcut("file://server/share"));
    out.text(profile + "\\PrintHood\\Laser printer.url", internetShortcut("file://server/laser"));
    out.text(profile + "\\Application Data\\settings.ini", "[Window]\nLeft=10\nTop=10\n");
    out.text(profile + "\\My Documents\\Letter.txt",
             "Dear reader,\n\nthis machine is a demonstration.\n");
    // 2048 spaces; text() adds no CR because there is no LF.
    out.text(cache + "\\index.dat", std::string(2048, ' '));
    out.text(cache + "\\welcome.htm", "<html><body>Welcome</body></html>\n");
    out.text(layout.allUsersDirectory + "\\Documents\\Readme.txt", "Shared documents.\n");
}

void writeProgram(Writer& out, const MachineLayout& layout) {
    // The program file at layout.programPath, whose name depends on the edition, with its helper
    // files in the same directory.
    out.file(layout.programPath, dosProgram("the crash-recovery program"));
    out.file(layout.programDirectory + "\\cmd.pif", std::string(545, '\0'));
    out.file(layout.programDirectory + "\\brxdosnt.exe", dosProgram("the DOS restore program"));
    out.file(layout.programDirectory + "\\unzip.exe", dosProgram("unzip"));
}

void writeCdRom(Writer& out, const MachineOptions& options) {
    // The setup path depends on the edition. Writer::file creates D:\I386 or D:\BOOTDISK as
    // needed.
    const std::string setup =
        isNt(options) ? "D:\\I386\\WINNT32.EXE" : "D:\\BOOTDISK\\MAKEBOOT.EXE";
    out.file(setup, dosProgram("setup"));
    out.text("D:\\README.TXT", "Installation CD\n");
}

// Read-only, hidden and system, as Setup leaves the boot files.
void markBootFiles(HostedPlatform& machine) {
    Files& files = machine.files();
    // Set through the opened machine's Files service, so the attributes are kept however that
    // service keeps them, not in the host file modes.
    for (const char* file : {"C:\\ntldr", "C:\\ntdetect.com", "C:\\bootfont.bin"})
        files.setAttributes(file, kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
    // boot.ini and bootsect.dos stay writable: hidden, system and archive only.
    for (const char* file : {"C:\\boot.ini", "C:\\bootsect.dos"})
        files.setAttributes(file, kAttrHidden | kAttrSystem | kAttrArchive);
}

// The repair directory holds copies of the hives: plain on Windows 2000, SZDD-compressed on NT.
void writeRepairCopies(HostedPlatform& machine, const MachineOptions& options,
                       const MachineLayout& layout) {
    HostedFiles& files = machine.hostedFiles();
    const std::string repair = layout.windowsDirectory + "\\repair\\";
    const std::pair<std::string, std::string> hives[] = {
        {layout.systemDirectory + "\\config\\SYSTEM", "system"},
        {layout.systemDirectory + "\\config\\SOFTWARE", "software"},
        {layout.systemDirectory + "\\config\\SAM", "sam"},
        {layout.systemDirectory + "\\config\\SECURITY", "security"},
        {layout.systemDirectory + "\\config\\DEFAULT", "default"},
        {layout.profileDirectory + "\\NTUSER.DAT", "ntuser.dat"},
        {layout.profileDirectory +
             "\\Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat",
         "usrclass.dat"},
    };
    for (const auto& [source, name] : hives) {
        // A hive the machine cannot map or read, such as one the hive writer did not create, is
        // skipped without error.
        auto host = files.hostPath(source);
        if (!host) continue;
        auto content = readHostFile(*host);
        if (!content) continue;
        Writer out(machine.machineDir());
        if (isNt(options)) {
            // On NT the packed name marks compression with '_': "system" becomes "system._",
            // "ntuser.dat" becomes "ntuser.da_". The unpacked name is passed to szddCompress as
            // well.
            std::string packed = name.find('.') == std::string::npos
                                     ? name + "._"
                                     : name.substr(0, name.size() - 1) + "_";
            out.file(repair + packed, szddCompress(*content, name));
        } else {
            out.file(repair + name, *content);
        }
    }
}

}  // namespace

void setHiveWriter(HiveWriter writer) {
    // Replaces the process-wide writer. A writer that tests false turns hive writing, and with it
    // the repair copies, off in createMachine.
    hiveWriter() = std::move(writer);
}

std::string szddCompress(const std::string& content, const std::string& name) {
    // Views the string's bytes as unsigned and compresses them with szddMissingCharacter(name),
    // then copies the packed bytes back into a string.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    const auto packed = szddCompress(std::span<const std::uint8_t>(bytes, content.size()),
                                     szddMissingCharacter(name));
    return std::string(packed.begin(), packed.end());
}

MachineLayout machineLayout(const std::string& dir, const MachineOptions& options) {
    MachineLayout layout;
    // Made absolute and normalized, with trailing slashes removed, so "m/" run from "/work" gives
    // "/work/m".
    layout.machineDir = fs::absolute(dir).lexically_normal().string();
    while (layout.machineDir.size() > 1 && layout.machineDir.back() == '/')
        layout.machineDir.pop_back();
    layout.windowsDirectory = "C:\\WINNT";
    // NT spells the system directory "system32", Windows 2000 "System32"; every later path reuses
    // this spelling.
    layout.systemDirectory =
        layout.windowsDirectory + (isNt(options) ? "\\system32" : "\\System32");
    if (isNt(options)) {
        layout.profileDirectory = layout.windowsDirectory + "\\Profiles\\" + options.userName;
        layout.allUsersDirectory = layout.windowsDirectory + "\\Profiles\\All Users";
    } else {
        layout.profileDirectory = "C:\\Documents and Settings\\" + options.userName;
        layout.allUsersDirectory = "C:\\Documents and Settings\\All Users";
    }
    layout.programDirectory = "C:\\Program Files\\Brellix";
    layout.programPath =
        layout.programDirectory + (isNt(options) ? "\\BrellixNT.exe" : "\\Brellix2K.exe");
    // Every machine gets the same user SID: the fixed base with "500" appended.
    layout.userSid = std::string(kUserSidBase) + "500";
    return layout;
}

MachineLayout createMachine(const std::string& dir, const MachineOptions& options) {
    const MachineLayout layout = machineLayout(dir, options);
    // Refuses a directory that already holds machine.ini, so an existing machine is not written
    // over.
    if (fs::exists(fs::path(layout.machineDir) / kMachineIniName))
        throw Error(ErrorKind::BadMachine, layout.machineDir + " already holds a machine");
    std::error_code error;
    fs::create_directories(layout.machineDir, error);
    if (error)
        throw Error(ErrorKind::BadMachine,
                    kCannotCreate + layout.machineDir + ": " + error.message());

    Writer out(layout.machineDir);
    out.directory("C:\\");
    if (options.withDiskette && options.disketteInserted) out.directory("A:\\");
    if (options.withCdRom) out.directory("D:\\");
    writeBootFiles(out, options);
    writeWindows(out, options, layout);
    writeProfile(out, options, layout);
    writeProgram(out, layout);
    if (options.withCdRom) writeCdRom(out, options);
    // machine.ini is written after the file trees and must exist before openMachine below reads
    // it.
    writeMachineIni(layout.machineDir, options, layout);

    auto machine = openMachine(layout.machineDir);
    markBootFiles(*machine);
    // Hives are written through the opened machine, and the repair copies follow because they read
    // the hive files just written.
    if (options.withHives && hiveWriter()) {
        hiveWriter()(*machine, options);
        writeRepairCopies(*machine, options, layout);
    }
    // Only the layout is returned; the opened machine is destroyed when this call returns.
    return layout;
}

}  // namespace brx::platform::hosted
