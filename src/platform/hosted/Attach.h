// Describing a Windows system partition that is mounted on the host, from what the partition
// itself holds: the machine.ini a user would otherwise write by hand. Only reads the partition;
// everything found or missed is reported one line each, so that a rescue knows what it works on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/hosted/MachineBuilder.h"

namespace brx::platform::hosted {

struct AttachOptions {
    std::string user;                       // a profile folder's name; empty: the newest NTUSER.DAT
    std::string programPath;                // Windows path of the program; empty: search for it
    std::optional<WindowsEdition> edition;  // empty: from the SOFTWARE hive's version
    std::string disketteDir;                // host directory of a diskette drive A:, if any
    // The user's SID ("S-1-5-21-..."). With `user`, it names the user of a partition whose
    // SOFTWARE hive and its repair copy are both unreadable: the profile folder `user` is then
    // looked for under "Documents and Settings" and the Windows directory's "Profiles".
    std::string sid;
};

struct AttachedUser {
    std::string name;     // the account, "Administrator"
    std::string folder;   // the profile folder's last component, "Administrator.BRELLIX"
    std::string sid;      // S-1-5-21-...
    std::string profile;  // Windows path, "C:\Documents and Settings\jane"
    bool hasHive = false;
};

struct AttachedMachine {
    std::string root;  // absolute host directory of drive C:
    WindowsEdition edition = WindowsEdition::Windows2000;
    std::string windowsDirectory;  // "C:\WINNT", in the partition's own case
    std::string systemDirectory;
    std::string computerName;
    std::string controlSet;  // "ControlSet001"
    std::string shortDateFormat;
    std::vector<AttachedUser> users;
    AttachedUser user;
    std::string programPath;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::pair<std::string, std::string>> hives;  // registry path → device path
    std::vector<std::string> found;    // "Windows directory: C:\WINNT", one fact a line
    std::vector<std::string> missing;  // what could not be found, and what was taken instead

    // The machine.ini that describes this partition.
    std::string machineIni(const AttachOptions& options) const;
};

// Reads the partition at host directory `root`. Throws Error(BadMachine) with a message that
// says what is missing when `root` holds no Windows installation, no user profile, or not the
// user asked for (by name, by SID or both).
AttachedMachine discoverMachine(const std::string& root, const AttachOptions& options = {});

// discoverMachine, then writes `machineDir`/machine.ini (the directory is made when missing;
// a machine.ini already there is replaced). Nothing is written below `root`.
AttachedMachine attachMachine(const std::string& root, const std::string& machineDir,
                              const AttachOptions& options = {});

}  // namespace brx::platform::hosted
