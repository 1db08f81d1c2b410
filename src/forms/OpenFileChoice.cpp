/*
 * Turns a file-open filter string into description and pattern lines, lists the files of a folder
 * that those patterns match, and resolves a typed name against the folder shown. Filter parsing
 * never returns an empty list, so the dialog always has a line to show.
 */
#include "forms/OpenFileChoice.h"

#include <algorithm>
#include <sstream>

#include "platform/WindowsNames.h"

namespace brx::forms {

namespace {

// Splits on ";", trims spaces at both ends and drops blank pieces: " *.zip ; *.001;" gives "*.zip"
// and "*.001".
std::vector<std::string> SplitPatterns(const std::string& text) {
    std::vector<std::string> patterns;
    std::istringstream in(text);
    for (std::string pattern; std::getline(in, pattern, ';');) {
        const auto first = pattern.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        pattern = pattern.substr(first, pattern.find_last_not_of(' ') - first + 1);
        patterns.push_back(pattern);
    }
    return patterns;
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(const std::string& filter) {
    std::vector<FileFilter> lines;
    std::vector<std::string> parts;
    std::istringstream in(filter);
    for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
    // The parts are taken in pairs of description and patterns. A trailing description with no
    // partner gets "*": "A|*.x|B" gives A with "*.x" and B with "*".
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        FileFilter line{parts[i], i + 1 < parts.size() ? SplitPatterns(parts[i + 1])
                                                       : std::vector<std::string>{}};
        if (line.patterns.empty()) line.patterns.push_back("*");
        lines.push_back(std::move(line));
    }
    // An empty filter still yields one line, "All Files" with "*".
    if (lines.empty()) lines.push_back({"All Files", {"*"}});
    return lines;
}

std::vector<platform::FileInfo> MatchingFiles(platform::Files& files, const std::string& folder,
                                              const std::vector<std::string>& patterns) {
    std::vector<platform::FileInfo> found;
    const std::string parent = platform::withBackslash(folder);
    for (const std::string& pattern : patterns) {
        for (platform::FileInfo& info : files.find(parent + pattern)) {
            if (info.isDirectory()) continue;
            // Each pattern is searched on its own, so a file that two patterns match is kept only
            // the first time; names are compared without regard to case.
            const bool listed = std::any_of(found.begin(), found.end(), [&](const auto& other) {
                return platform::equalNoCase(other.name, info.name);
            });
            if (!listed) found.push_back(std::move(info));
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return platform::upperCase(a.name) < platform::upperCase(b.name);
    });
    return found;
}

std::string TypedFilePath(const std::string& folder, const std::string& typed) {
    // A name counts as a full path when it has a drive letter and colon or starts with two
    // backslashes. A single leading backslash is taken from the root of the shown folder's drive:
    // "\x.zip" shown in "D:\DATA\" resolves under D's root.
    const bool full = (typed.size() >= 2 && typed[1] == ':') || typed.rfind("\\\\", 0) == 0;
    if (full) return typed;
    if (!typed.empty() && typed[0] == '\\') return platform::driveRoot(folder) + typed.substr(1);
    return platform::joinPath(folder, typed);
}

}  // namespace brx::forms
