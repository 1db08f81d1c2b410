/*
 * Delete helpers that clear a file's attributes first, so read-only files can be removed too.
 */
#include "registry/WinPath.h"

namespace brx::registry {

using namespace brx::platform;

bool DeleteAnyFile(Files& files, const std::string& path) {
    // A file that is already missing counts as deleted.
    if (!files.exists(path)) return true;
    (void)files.setAttributes(path, kAttrNormal);  // the delete reports a file that stays
    return files.deleteFile(path) == kErrorSuccess;
}

void DeleteFilesIn(Files& files, const std::string& directory) {
    for (const FileInfo& entry : files.find(directory + "*.*")) {
        // No recursion, and a single failed delete is ignored.
        if (entry.isDirectory()) continue;
        DeleteAnyFile(files, directory + entry.name);
    }
}

}  // namespace brx::registry
