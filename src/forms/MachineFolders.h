// The machine's drives and folders as the folder tree and the file-open dialog show them: every
// drive the machine has (network drives too), the subfolders of a folder, and where the tree
// opens for a folder that was asked for. Everything is a Windows path of the machine; the host
// behind it never shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace brx::forms {

inline constexpr const char* kMsgInvalidDirectoryName = "Invalid Directory Name";
// The tree's folder while nothing is selected.
inline constexpr const char* kNoFolder = "?";

struct MachineDrive {
    char letter = 'C';
    platform::DriveType type = platform::DriveType::Fixed;
    std::string root;         // "C:\"
    std::string label;        // the volume label; empty without one or without media
    std::string displayName;  // "WIN2000 (C:)", "3½ Floppy (A:)", "Network Drive (N:)"
    bool ready = true;        // media present (always for drives that are not removable)
};

// Every drive of the machine in letter order, with the name a user knows it by: its label, or
// else the kind of drive.
std::vector<MachineDrive> MachineDrives(platform::Files& files);

struct SubFolder {
    std::string name;  // as stored
    std::string path;  // upper case with a trailing backslash
};

// The folders directly inside `folder`, sorted by name without regard to case. Hidden and
// system folders are listed too: the user may need to reach the recycle bin or a profile's
// hidden folders to find what they lost.
std::vector<SubFolder> SubFolders(platform::Files& files, const std::string& folder);

// The folders from the drive's root down to `folder`, each upper case with a trailing
// backslash: "C:\WINNT\System32" gives "C:\", "C:\WINNT\", "C:\WINNT\SYSTEM32\".
std::vector<std::string> FolderSteps(const std::string& folder);

// The folder the tree opens when it is asked for `requested` while showing `current`:
// the requested folder, upper case with a trailing backslash, when it exists; otherwise the root
// of its drive, of the current folder's drive, or of the first drive that can be read, the
// first of these that exists. nullopt for "?" (nothing changes) and when no drive can be read.
// Throws Error (General, "Invalid Directory Name") for an empty name.
std::optional<std::string> FolderToShow(platform::Files& files, const std::string& requested,
                                        const std::string& current);

}  // namespace brx::forms
