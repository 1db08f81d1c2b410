// What the file-open dialog over the machine shows and returns: the filter's lines, the files of
// a folder that a line lets through, and the file a typed name means. Windows paths only.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"

namespace brx::forms {

struct FileFilter {
    std::string description;            // "Brellix Backup Files"
    std::vector<std::string> patterns;  // "*.zip", "*.001"
};

// "Brellix Backup Files|*.zip;*.001|All Files|*.*" gives two lines. A description without its
// patterns stands for every file.
std::vector<FileFilter> ParseFileFilter(const std::string& filter);

// The files (not folders) of `folder` that one of `patterns` matches, as Windows matches masks,
// each once, sorted by name without regard to case.
std::vector<platform::FileInfo> MatchingFiles(platform::Files& files, const std::string& folder,
                                              const std::vector<std::string>& patterns);

// The path a name typed into the dialog means: a full path ("D:\x.zip") as it is, a plain name
// inside the shown folder.
std::string TypedFilePath(const std::string& folder, const std::string& typed);

}  // namespace brx::forms
