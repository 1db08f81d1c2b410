// File operations on Windows paths that the registry and restore code share.
#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/WindowsNames.h"

namespace brx::registry {

// Deletes a file whatever its attributes; true when it is gone.
bool DeleteAnyFile(platform::Files& files, const std::string& path);
// Deletes every file directly in `directory` (with trailing backslash), clearing attributes
// first; subdirectories stay.
void DeleteFilesIn(platform::Files& files, const std::string& directory);

}  // namespace brx::registry
