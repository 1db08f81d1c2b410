// brxmachine: creates a machine (a Windows installation in a host directory) and shows its
// state.
//
//   brxmachine create DIR [--edition 2000|nt] [--user NAME] [--no-demo-files] [--no-diskette]
//   brxmachine status DIR
//   brxmachine boot DIR      starts the machine: applies the pending hive replacements
//   brxmachine attach ROOT DIR [--user NAME] [--sid SID] [--program WINPATH]
//                              [--edition 2000|nt] [--diskette HOSTDIR]
//                            describes the Windows partition mounted at ROOT in DIR/machine.ini
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hosted/Attach.h"
#include "platform/hosted/Machine.h"
#include "platform/hosted/MachineBuilder.h"
#include "platform/hosted/PendingReplacements.h"

namespace {

using namespace brx::platform;
using namespace brx::platform::hosted;

// Appended to every usage error, so a wrong command line always shows the forms it could take.
constexpr const char* kUsage =
    "usage: brxmachine create DIR [--edition 2000|nt] [--user NAME] [--no-demo-files] "
    "[--no-diskette]\n"
    "       brxmachine status DIR\n"
    "       brxmachine boot DIR\n"
    "       brxmachine attach ROOT DIR [--user NAME] [--sid SID] [--program WINPATH] "
    "[--edition 2000|nt] [--diskette HOSTDIR]\n";

// Printed only after the usage, for --help or -h.
constexpr const char* kHelp =
    "\n"
    "  create  writes a freshly installed Windows 2000 or NT 4 machine into DIR\n"
    "  status  shows the drives, the loaded hives and the hive replacements waiting for the\n"
    "          next start\n"
    "  boot    starts the machine: applies the waiting hive replacements\n"
    "  attach  describes the Windows system partition mounted at host folder ROOT in\n"
    "          DIR/machine.ini, from what the partition holds (it is only read): the Windows\n"
    "          directory, edition, computer name, users, hives, environment and program.\n"
    "          --user picks a profile (default: the one whose NTUSER.DAT changed last),\n"
    "          --sid picks the user by SID; with --user it names the user of a partition\n"
    "          whose SOFTWARE hive and its repair copy are both unreadable (the profile\n"
    "          folder is looked for under Documents and Settings and Profiles),\n"
    "          --program gives the program's Windows path when it is not found under Program\n"
    "          Files, --diskette gives the host folder of a diskette drive A:\n";

// Only the exact lowercase words are accepted; "NT" or "2k" throw, which main reports with exit
// status 2.
WindowsEdition parseEdition(const std::string& edition) {
    if (edition == "2000") return WindowsEdition::Windows2000;
    if (edition == "nt") return WindowsEdition::WindowsNT;
    throw std::invalid_argument("unknown edition \"" + edition + "\" (2000 or nt)");
}

// Moves `i` onto the value, so the caller's loop continues after it. For example, with {DIR,
// --user} and i at 1, the check 2 >= 2 throws, because the option is last.
const std::string& valueOf(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value\n" + kUsage);
    return args[++i];
}

const char* driveTypeName(DriveType type) {
    switch (type) {
        case DriveType::Fixed:
            return "fixed";
        case DriveType::Removable:
            return "removable";
        case DriveType::CdRom:
            return "cdrom";
        case DriveType::Remote:
            return "remote";
        case DriveType::RamDisk:
            return "ramdisk";
        default:
            return "unknown";
    }
}

// `args[0]` is DIR and options start at index 1; an option that is not known stops the run before
// anything is created.
int create(const std::vector<std::string>& args) {
    if (args.empty()) throw std::invalid_argument(kUsage);
    MachineOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--edition") {
            options.edition = parseEdition(valueOf(args, i));
        } else if (option == "--user") {
            options.userName = valueOf(args, i);
        } else if (option == "--no-demo-files") {
            options.withDemoFiles = false;
        } else if (option == "--no-diskette") {
            options.disketteInserted = false;
        } else {
            throw std::invalid_argument("unknown option \"" + option + "\"\n" + kUsage);
        }
    }
    const MachineLayout layout = createMachine(args[0], options);
    std::cout << "Created "
              << (options.edition == WindowsEdition::WindowsNT ? "Windows NT" : "Windows 2000")
              << " machine in " << layout.machineDir << "\n"
              << "  Windows directory " << layout.windowsDirectory << "\n"
              << "  user profile      " << layout.profileDirectory << "\n"
              << "  program           " << layout.programPath << "\n";
    return 0;
}

// One line per drive: letter, type padded to nine characters, and host folder. A drive that is not
// ready ends its line with "(not ready)" and gets no space or label. Free space is printed only
// when it can be read, and the label only when it is not empty.
void printDrives(HostedPlatform& machine) {
    Files& files = machine.files();
    std::cout << "Drives\n";
    for (const auto& [letter, drive] : machine.machine().drives) {
        // Builds a drive root such as "C:\" from the letter.
        const std::string root{letter, ':', '\\'};
        std::printf("  %c: %-9s %s", letter, driveTypeName(drive.type), drive.hostDir.c_str());
        if (!files.driveReady(root)) {
            std::printf("  (not ready)\n");
            continue;
        }
        if (auto space = files.diskFreeSpace(root))
            std::printf("  %llu of %llu bytes free",
                        static_cast<unsigned long long>(space->freeBytes),
                        static_cast<unsigned long long>(space->totalBytes));
        if (!drive.label.empty()) std::printf("  [%s]", drive.label.c_str());
        std::printf("\n");
    }
}

// A hive with no device path is kept in memory only; any other hive is shown with the host file
// its device path maps to, or a note when no drive holds that device.
void printHives(HostedPlatform& machine) {
    std::cout << "Hives\n";
    for (const auto& [key, device] : machine.machine().hives) {
        if (device.empty()) {
            std::printf("  %s  (in memory)\n", key.c_str());
            continue;
        }
        auto host = machine.hostedFiles().hostPathOfDevicePath(device);
        std::printf("  %s\n      %s\n", key.c_str(),
                    host ? host->c_str() : "(no drive for this device)");
    }
}

void printReplacement(const PendingReplacement& replacement) {
    std::printf("  %s\n      live %s\n      new  %s\n      old  %s\n", replacement.hive.c_str(),
                replacement.liveFile.c_str(), replacement.newFile.c_str(),
                replacement.oldFile.c_str());
}

// The replacements are read from the machine folder, so they show what the next boot will apply.
void printPending(HostedPlatform& machine) {
    const auto pending = readPendingReplacements(machine.machineDir());
    std::cout << "Pending until the next start" << (pending.empty() ? ": nothing" : "") << "\n";
    for (const auto& replacement : pending) printReplacement(replacement);
}

// Opens the machine, then applies every waiting replacement. It exits with 1 when any problem was
// reported, even if some replacements were applied; the problems go to the error stream.
int boot(const std::vector<std::string>& args) {
    if (args.size() != 1) throw std::invalid_argument(kUsage);
    auto machine = openMachine(args[0]);
    const BootReport report = applyPendingReplacements(machine->machineDir());
    std::cout << "Started " << machine->machineDir() << ": " << report.applied.size()
              << " hive replacement(s) applied\n";
    for (const auto& replacement : report.applied) printReplacement(replacement);
    for (const auto& problem : report.problems) std::cerr << "  " << problem << "\n";
    return report.problems.empty() ? 0 : 1;
}

// Prints the identity of the system, then its drives, hives and pending replacements, in that
// order.
int status(const std::vector<std::string>& args) {
    if (args.size() != 1) throw std::invalid_argument(kUsage);
    auto machine = openMachine(args[0]);
    std::cout << "Machine " << machine->machineDir() << "\n"
              << "  Windows directory " << machine->system().windowsDirectory() << "\n"
              << "  user              " << machine->system().userName() << "\n"
              << "  program           " << machine->system().programPath() << "\n";
    printDrives(*machine);
    printHives(*machine);
    printPending(*machine);
    return 0;
}

// Everything found is printed one line each, what was not found after it, so that the user
// sees what the rescue will work on before anything is changed.
int attach(const std::vector<std::string>& args) {
    // ROOT is args[0] and DIR is args[1]; options start at index 2.
    if (args.size() < 2) throw std::invalid_argument(kUsage);
    AttachOptions options;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--user")
            options.user = valueOf(args, i);
        else if (option == "--sid")
            options.sid = valueOf(args, i);
        else if (option == "--program")
            options.programPath = valueOf(args, i);
        else if (option == "--edition")
            options.edition = parseEdition(valueOf(args, i));
        else if (option == "--diskette")
            options.disketteDir = valueOf(args, i);
        else
            throw std::invalid_argument("unknown option \"" + option + "\"\n" + kUsage);
    }
    // The machine is described from the partition; each found and missing line is printed, then
    // the path of the written file.
    const AttachedMachine machine = attachMachine(args[0], args[1], options);
    for (const std::string& line : machine.found) std::cout << "  " << line << "\n";
    for (const std::string& line : machine.missing) std::cout << "  Not found: " << line << "\n";
    // A relative DIR is made absolute against the current folder for the message.
    std::cout << "Wrote " << (std::filesystem::absolute(args[1]) / kMachineIniName).string()
              << "\n";
    return 0;
}

}  // namespace

// The command word is removed before dispatch, so each command sees its own first operand at
// args[0]. Every exception, usage errors included, is printed after "brxmachine: " and exits with
// 2; the commands themselves return 0, or 1 when a boot had problems.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) throw std::invalid_argument(kUsage);
        if (args.front() == "--help" || args.front() == "-h") {
            std::cout << kUsage << kHelp;
            return 0;
        }
        const std::string command = args.front();
        args.erase(args.begin());
        if (command == "create") return create(args);
        if (command == "status") return status(args);
        if (command == "boot") return boot(args);
        if (command == "attach") return attach(args);
        throw std::invalid_argument(kUsage);
    } catch (const std::exception& error) {
        std::cerr << "brxmachine: " << error.what() << "\n";
        return 2;
    }
}
