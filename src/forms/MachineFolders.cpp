/*
 * Reads the machine's drives and folders for the folder tree and the file-open dialog, and picks
 * the folder the tree opens. MachineDrives asks each logical drive for its type, readiness and
 * label. SubFolders and FolderSteps pass every path they build through ChosenFolder, so paths come
 * back upper case with a trailing backslash. FolderToShow tries a list of candidate folders in a
 * fixed order and returns the first that exists. Its last candidates are the ready drives from
 * MachineDrives, and the private FolderExists check tests each candidate.
 */
#include "forms/MachineFolders.h"

#include <algorithm>

#include "forms/FolderChoice.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::forms {

namespace {

// The name shown for a drive that has no label. A removable drive at A or B counts as a floppy, so
// a removable A gives "3½ Floppy" and a removable E gives "Removable Disk". Fixed drives and any
// type not listed here fall to "Local Disk".
std::string DriveKindName(platform::DriveType type, char letter) {
    switch (type) {
        case platform::DriveType::Removable:
            return letter <= 'B' ? "3\u00bd Floppy" : "Removable Disk";
        case platform::DriveType::CdRom:
            return "CD Drive";
        case platform::DriveType::Remote:
            return "Network Drive";
        case platform::DriveType::RamDisk:
            return "RAM Disk";
        default:
            return "Local Disk";
    }
}

bool FolderExists(platform::Files& files, const std::string& folder) {
    // A three-character path with a colon second, such as "C:\", is taken as a drive root. Any
    // other path loses its trailing backslash before the directory test.
    if (folder.size() == 3 && folder[1] == ':') {
        // A drive's root has no entry of its own to look at; its drive has to be there and
        // readable.
        const auto type = files.driveType(folder);
        return type != platform::DriveType::NoRootDir && type != platform::DriveType::Unknown &&
               files.driveReady(folder);
    }
    return files.isDirectory(platform::withoutBackslash(folder));
}

}  // namespace

std::vector<MachineDrive> MachineDrives(platform::Files& files) {
    std::vector<MachineDrive> drives;
    for (char letter : files.logicalDrives()) {
        MachineDrive drive;
        drive.letter = letter;
        drive.root = std::string(1, letter) + ":\\";
        drive.type = files.driveType(drive.root);
        // Drives that report NoRootDir or Unknown are left out of the list, so it holds only
        // letters that lead somewhere.
        if (drive.type == platform::DriveType::NoRootDir ||
            drive.type == platform::DriveType::Unknown)
            continue;
        // A drive without media has no label to ask for.
        drive.ready = drive.type != platform::DriveType::Removable || files.driveReady(drive.root);
        if (drive.ready) drive.label = files.volumeLabel(drive.root);
        // A fixed C drive labelled "WIN2000" gives "WIN2000 (C:)"; an unlabelled CD drive at D
        // gives "CD Drive (D:)".
        drive.displayName =
            (drive.label.empty() ? DriveKindName(drive.type, letter) : drive.label) + " (" +
            std::string(1, letter) + ":)";
        drives.push_back(std::move(drive));
    }
    return drives;
}

std::vector<SubFolder> SubFolders(platform::Files& files, const std::string& folder) {
    std::vector<SubFolder> folders;
    const std::string parent = platform::withBackslash(folder);
    for (const platform::FileInfo& info : files.find(parent + "*")) {
        if (!info.isDirectory()) continue;
        folders.push_back({info.name, ChosenFolder(parent + info.name)});
    }
    // The names are compared in upper case, so "apps" sorts before "Data".
    std::sort(folders.begin(), folders.end(), [](const SubFolder& a, const SubFolder& b) {
        return platform::upperCase(a.name) < platform::upperCase(b.name);
    });
    return folders;
}

std::vector<std::string> FolderSteps(const std::string& folder) {
    // The path is normalised first, so it ends in a backslash and the loop also finds the last
    // folder. Each step adds one segment to the prefix built so far: "c:\winnt" becomes
    // "C:\WINNT\" and gives "C:\", then "C:\WINNT\".
    const std::string path = ChosenFolder(folder);
    std::vector<std::string> steps;
    std::string step;
    std::size_t start = 0;
    for (std::size_t end = path.find('\\'); end != std::string::npos;
         start = end + 1, end = path.find('\\', start)) {
        // "C:\\DATA" typed with a doubled backslash has no empty folder in it.
        if (end == start) continue;
        step += path.substr(start, end - start) + "\\";
        steps.push_back(step);
    }
    return steps;
}

std::optional<std::string> FolderToShow(platform::Files& files, const std::string& requested,
                                        const std::string& current) {
    // The empty-name check comes before the "?" check, so an empty request throws rather than
    // meaning "no change".
    if (requested.empty()) throw Error(ErrorKind::General, kMsgInvalidDirectoryName);
    if (requested == kNoFolder) return std::nullopt;
    const std::string folder = ChosenFolder(requested);
    // Candidates in order: the requested folder, its drive's root, the root of the current
    // folder's drive (unless nothing is shown), then every ready drive's root in letter order.
    std::vector<std::string> candidates = {folder, platform::driveRoot(folder)};
    if (current != kNoFolder) candidates.push_back(platform::driveRoot(ChosenFolder(current)));
    for (const MachineDrive& drive : MachineDrives(files))
        if (drive.ready) candidates.push_back(drive.root);
    for (const std::string& candidate : candidates) {
        if (candidate.empty() || !FolderExists(files, candidate)) continue;
        // A folder typed by its short name ("PROGRA~1") is shown where the tree lists it.
        const auto stored = files.longPathName(platform::withoutBackslash(candidate));
        // When no long name comes back, the candidate is returned in the form already built.
        return stored ? ChosenFolder(*stored) : candidate;
    }
    return std::nullopt;
}

}  // namespace brx::forms
