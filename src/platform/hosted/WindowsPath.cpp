/*
 * Parses, prints and splits Windows drive paths. parseWindowsPath normalises a path into an
 * upper-case drive and a component list, and text() prints that back with backslashes.
 * windowsParent and windowsFileName cut the raw text without normalising it.
 */
#include "platform/hosted/WindowsPath.h"

#include <algorithm>
#include <cctype>

namespace brx::platform::hosted {

std::string WindowsPath::text() const {
    std::string out{drive, ':', '\\'};
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) out += '\\';
        out += components[i];
    }
    // A root keeps its single backslash: "C:\" never becomes "C:\\".
    if (trailingSeparator && !components.empty()) out += '\\';
    return out;
}

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Characters no Windows name may hold (the path parser sees no wildcards in a path).
bool hasForbidden(std::string_view name) {
    for (const char c : name) {
        switch (c) {
            case '<':
            case '>':
            case ':':
            case '"':
            case '|':
            case '*':
            case '?':
                return true;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

std::optional<WindowsPath> parseWindowsPath(std::string_view path) {
    // Only a letter and ':' followed by nothing or a separator is accepted; "C:foo" is rejected.
    if (path.size() < 2 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':')
        return std::nullopt;
    WindowsPath result;
    result.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    const std::string_view rest = path.substr(2);
    if (!rest.empty() && !isSeparator(rest.front())) return std::nullopt;
    // The size test stops the root "C:\" from counting as having a trailing separator.
    result.trailingSeparator = rest.size() > 1 && isSeparator(rest.back());
    // Every path resolved goes through here, several times per file written: one pass, and
    // the components' room taken at once.
    result.components.reserve(static_cast<std::size_t>(
        std::count_if(rest.begin(), rest.end(), [](char c) { return isSeparator(c); })));

    std::size_t start = 0;
    // The <= lets the text after the last separator be read; empty parts from doubled or trailing
    // separators are skipped below.
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        std::string_view component = rest.substr(start, end - start);
        // Windows ignores trailing dots and blanks of a name ("file." is "file").
        while (!component.empty() && (component.back() == '.' || component.back() == ' ') &&
               component != "." && component != "..")
            component.remove_suffix(1);
        if (component == "..") {
            // A ".." at the root is dropped, so "C:\..\a" is "C:\a".
            if (!result.components.empty()) result.components.pop_back();
        } else if (!component.empty() && component != ".") {
            // Checked only on components that are kept, after trailing dots and blanks are gone.
            if (hasForbidden(component)) return std::nullopt;
            result.components.emplace_back(component);
        }
        start = end + 1;
    }
    return result;
}

std::string windowsParent(std::string_view path) {
    std::string_view trimmed = path;
    // Only one trailing separator is trimmed, and never from the root, so "C:\" stays whole.
    if (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/'))
        trimmed.remove_suffix(1);
    const auto slash = trimmed.find_last_of("\\/");
    // Text with no separator at all is returned unchanged.
    if (slash == std::string_view::npos) return std::string(trimmed);
    // The parent of "C:\a" is the root "C:\", which keeps its backslash.
    if (slash == 2 && trimmed.size() > 1 && trimmed[1] == ':')
        return std::string(trimmed.substr(0, 3));
    return std::string(trimmed.substr(0, slash));
}

std::string windowsFileName(std::string_view path) {
    std::string_view trimmed = path;
    if (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/'))
        trimmed.remove_suffix(1);
    const auto slash = trimmed.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

}  // namespace brx::platform::hosted
