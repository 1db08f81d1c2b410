// The backup's own names for the path operations it uses everywhere.
#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/WindowsNames.h"

namespace brx::backup {

// Appends a backslash unless the text already ends with one.
inline std::string CheckPath(const std::string& path) {
    return platform::withBackslash(path);
}
// Removes one trailing backslash, if present.
inline std::string RemoveBackSl(const std::string& path) {
    return platform::withoutBackslash(path);
}

// The 8.3 form of a path, also of one that does not exist yet (see `platform::shortPath`).
inline std::string ShortFileName(platform::Files& files, const std::string& path) {
    return platform::shortPath(files, path);
}
// The 8.3 form of one component that does not exist on disk.
inline std::string SynthesizeShortComponent(const std::string& component) {
    return platform::shortComponent(component);
}

}  // namespace brx::backup
