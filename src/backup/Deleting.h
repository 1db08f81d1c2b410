// Emptying set directories and removable disks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace brx::backup {

struct DeleteHooks {
    std::function<void()> pump;       // runs for every entry
    std::function<bool()> cancelled;  // a set cancel flag stops the walk
};

// The question asked when a set's directory could not be removed after its files went: caption
// and text, for the directory with its trailing backslash.
std::string SubdirectoryQuestionCaption(const std::string& directory);
std::string SubdirectoryQuestionText(const std::string& directory);

// Deletes the plain files of `directory` that match `pattern`, read-only ones too. Stops at the
// first file that cannot be deleted; true when every match went. "\" and "" delete nothing.
bool DeleteFiles(platform::Files& files, const std::string& directory, const std::string& pattern);

// Deletes the tree below `directory` and then the directory itself, unless it is a drive root.
// "\", "" and "@" delete nothing.
void DeleteSubDirs(platform::Files& files, const std::string& directory, const DeleteHooks& hooks);

// The directories a deleted set must never take with it, each with a trailing backslash.
struct SystemPlaces {
    std::string windowsDirectory;
    std::string programDirectory;
};

// Whether the set `directory` is a drive root, the program's directory or the Windows directory
// or a folder above it: deleting its files would take the program, its settings or what Windows
// needs to start with the set, so such a set only loses its entry.
bool HoldsTheSystem(const std::string& directory, const SystemPlaces& system);

// What must survive the deletion of set `directory`: every other listed set (`entries`), the
// Windows directory and the program's directory, in upper case with a trailing backslash.
std::vector<std::string> KeptDirectories(const std::string& directory,
                                         const std::vector<std::string>& entries,
                                         const SystemPlaces& system);

// Deletes the subdirectories of set `directory` and then the directory itself, except the
// directories in `kept` (as KeptDirectories gives them): a folder on the way to one of them loses
// everything but that directory, and the directories that still hold one stay.
void DeleteSetSubDirs(platform::Files& files, const std::string& directory,
                      const std::vector<std::string>& kept, const DeleteHooks& hooks);

}  // namespace brx::backup
