/*
 * Deletes set directories and their trees through the platform file layer while sparing places
 * that must survive. DeleteSetSubDirs compares each subdirectory with the kept list, kept in upper
 * case with trailing backslashes. It then empties the subdirectory through DeleteSubDirs, descends
 * into it when a kept place lies below, or leaves it alone. EmptyTree does the recursive deletion
 * and runs the pump and cancel hooks for every entry. Drive roots are never removed themselves,
 * and outside DeleteFiles a failed delete of a file or folder is ignored so the rest still goes.
 */
#include "backup/Deleting.h"

#include "backup/Paths.h"
#include "platform/WindowsNames.h"

namespace brx::backup {
namespace {

// "C:\" and "C:" both reduce to "C:" and count as a root; "C:\Data\" does not.
bool IsDriveRoot(const std::string& directory) {
    const std::string bare = RemoveBackSl(directory);
    return bare.size() == 2 && bare[1] == ':';
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Returns false when the walk was cancelled.
bool EmptyTree(platform::Files& files, const std::string& directory, const DeleteHooks& hooks) {
    // Depth first: a subdirectory is emptied before its removal is tried, and a cancel anywhere
    // below stops every level above it too.
    for (const auto& entry : files.find(directory + "*")) {
        if (hooks.pump) hooks.pump();
        if (hooks.cancelled && hooks.cancelled()) return false;
        const std::string path = directory + entry.name;
        if (entry.isDirectory()) {
            if (!EmptyTree(files, path + "\\", hooks)) return false;
            // What cannot be removed stays in sight of the user; the rest still goes.
            (void)files.removeDirectory(path);
        } else {
            (void)files.setAttributes(path, platform::kAttrNormal);
            (void)files.deleteFile(path);
        }
    }
    return true;
}

}  // namespace

std::string SubdirectoryQuestionCaption(const std::string& directory) {
    return "Delete " + directory + "?";
}

std::string SubdirectoryQuestionText(const std::string& directory) {
    return "The " + directory + " directory could not be removed.\n\n" +
           "This is probably because files exist in subdirectories.\n\n" +
           "Do you want me to delete all of the subdirectories?";
}

bool DeleteFiles(platform::Files& files, const std::string& directory, const std::string& pattern) {
    // An empty or bare "\" directory deletes nothing and still reports success.
    if (directory.empty() || directory == "\\") return true;
    const std::string folder = CheckPath(directory);
    for (const auto& entry : files.find(folder + pattern)) {
        if (entry.isDirectory()) continue;
        const std::string path = folder + entry.name;
        // The delete right after reports a file that stays read-only.
        (void)files.setAttributes(path, platform::kAttrNormal);
        // Stops at the first failure, so later matches stay.
        if (files.deleteFile(path) != platform::kErrorSuccess) return false;
    }
    return true;
}

void DeleteSubDirs(platform::Files& files, const std::string& directory, const DeleteHooks& hooks) {
    if (directory.empty() || directory == "\\" || directory == "@") return;
    const std::string folder = CheckPath(directory);
    // A cancelled walk leaves the directory itself in place.
    if (!EmptyTree(files, folder, hooks)) return;
    // A folder that cannot go (something in it stayed) is left as it is, in sight of the user.
    if (!IsDriveRoot(folder)) (void)files.removeDirectory(RemoveBackSl(folder));
}

bool HoldsTheSystem(const std::string& directory, const SystemPlaces& system) {
    const std::string upper = platform::upperCase(CheckPath(directory));
    // Trailing backslashes make the prefix test whole-component: "D:\OS\" is above
    // "D:\OS\WINDOWS\", but "C:\WIN\" is not above "C:\WINDOWS\".
    return IsDriveRoot(upper) || upper == platform::upperCase(CheckPath(system.programDirectory)) ||
           StartsWith(platform::upperCase(CheckPath(system.windowsDirectory)), upper);
}

std::vector<std::string> KeptDirectories(const std::string& directory,
                                         const std::vector<std::string>& entries,
                                         const SystemPlaces& system) {
    const std::string self = platform::upperCase(CheckPath(directory));
    std::vector<std::string> kept;
    for (const std::string& entry : entries) {
        const std::string upper = platform::upperCase(CheckPath(entry));
        // The set itself is left out, so its own entry does not protect it.
        if (upper != self) kept.push_back(upper);
    }
    kept.push_back(platform::upperCase(CheckPath(system.programDirectory)));
    kept.push_back(platform::upperCase(CheckPath(system.windowsDirectory)));
    return kept;
}

void DeleteSetSubDirs(platform::Files& files, const std::string& directory,
                      const std::vector<std::string>& kept, const DeleteHooks& hooks) {
    const std::string folder = CheckPath(directory);
    for (const auto& entry : files.find(folder + "*")) {
        if (!entry.isDirectory() || entry.name == "." || entry.name == "..") continue;
        const std::string sub = folder + entry.name + "\\";
        const std::string upper = platform::upperCase(sub);
        bool isKept = false;
        bool holdsKept = false;
        // isKept means sub is itself kept; holdsKept means sub is kept or lies above a kept place,
        // e.g. sub "C:\B\X\" with kept "C:\B\X\Y\".
        for (const std::string& place : kept) {
            isKept = isKept || place == upper;
            holdsKept = holdsKept || StartsWith(place, upper);
        }
        // A subdirectory with no kept place at or below it goes entirely; a kept one is skipped
        // whole.
        if (!holdsKept) {
            DeleteSubDirs(files, sub, hooks);
        } else if (!isKept) {
            // A folder on the way to a kept directory: everything in it goes but that directory.
            (void)DeleteFiles(files, sub, "*");
            // In the example, X loses its files and the recursion leaves Y. X's own removal then
            // fails because Y remains.
            DeleteSetSubDirs(files, sub, kept, hooks);
        }
        // Checked after each subdirectory, so a walk cancelled inside one does not start the next.
        if (hooks.cancelled && hooks.cancelled()) return;
    }
    // Still there when it holds a kept directory; that one keeps its place.
    if (!IsDriveRoot(folder)) (void)files.removeDirectory(RemoveBackSl(folder));
}

}  // namespace brx::backup
