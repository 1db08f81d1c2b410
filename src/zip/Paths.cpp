#include "zip/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/Files.h"
#include "platform/WindowsNames.h"
#include "zip/ZipEngine.h"

namespace brx::zip {

std::string ChangeExtension(std::string_view path, std::string_view extension) {
    const std::size_t slash = path.find_last_of("\\:");
    const std::size_t dot = path.rfind('.');
    std::string base(path);
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        base.resize(dot);
    return base + "." + std::string(extension);
}

std::string BlockName(std::string_view zipName, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return ChangeExtension(zipName, digits);
}

std::string ArchiveOnDisk(platform::Files& files, std::string_view zipName) {
    if (files.exists(std::string(zipName))) return std::string(zipName);
    // Blocks are searched by their extension rather than counted up from .001, so that an
    // archive whose first block went missing is still found and then reported as damaged.
    const std::string anyExtension = ChangeExtension(zipName, "*");
    int last = 0;
    for (const auto& entry : files.find(anyExtension)) {
        if (entry.isDirectory()) continue;
        const std::size_t dot = entry.name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string_view extension = std::string_view(entry.name).substr(dot + 1);
        if (extension.size() < 3 || extension.size() > 9 ||
            !std::all_of(extension.begin(), extension.end(),
                         [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        // "desktop.*" also matches "desktop.zip.001" and the like only through its short name;
        // the long name must be this archive's own block.
        if (!platform::equalNoCase(entry.name, platform::fileNamePart(BlockName(
                                                   zipName, std::stoi(std::string(extension))))))
            continue;
        last = std::max(last, std::stoi(std::string(extension)));
    }
    return last == 0 ? std::string() : BlockName(zipName, last);
}

std::string TemporaryName(std::string_view path) {
    return std::string(path) + kTemporarySuffix;
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool IsParentReference(std::string_view component) {
    // Windows drops the trailing dots and blanks of a name, so "...", ".. " and the like lead
    // upwards just as ".." does; no real file is called so.
    if (component.find_first_not_of(". ") != std::string_view::npos) return false;
    return std::count(component.begin(), component.end(), '.') >= 2;
}

bool HasParentComponent(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('\\', start);
        const std::string_view part =
            path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (IsParentReference(part)) return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

namespace {

// Only "C:" followed by a backslash names a drive; "a:b" is a name with a colon in it.
bool StartsWithDrive(std::string_view path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && path[2] == '\\';
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The part of a stored name that comes from the archive must name folders and a file below
// where it is put: no parent references and no drive or stream syntax.
bool IsPlainStoredPart(std::string_view part) {
    for (const std::string_view component : SplitComponents(part)) {
        if (IsParentReference(component) || component.find(':') != std::string_view::npos)
            return false;
    }
    return true;
}

// A path as Windows resolves it: trailing dots and blanks dropped from every name, "." and ".."
// folded, names compared without regard to case. Leading separators (a UNC path) are kept as
// empty components.
std::vector<std::string> Folded(std::string_view path) {
    std::vector<std::string> folded;
    bool leading = true;
    for (std::string_view component : SplitComponents(path)) {
        if (leading && component.empty()) {
            folded.emplace_back();
            continue;
        }
        leading = false;
        while (!component.empty() && (component.back() == '.' || component.back() == ' ') &&
               component != "." && component != "..")
            component.remove_suffix(1);
        if (component == "..") {
            if (!folded.empty() && !folded.back().empty()) folded.pop_back();
        } else if (!component.empty() && component != ".") {
            folded.push_back(platform::lowerCase(component));
        }
    }
    return folded;
}

// True when `path`, folded, lies inside `folder` folded, or is that folder when allowed.
bool LiesWithin(std::string_view path, std::string_view folder, bool mayBeFolderItself) {
    const std::vector<std::string> inner = Folded(path);
    const std::vector<std::string> outer = Folded(folder);
    if (inner.size() < outer.size() || (inner.size() == outer.size() && !mayBeFolderItself))
        return false;
    return std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace

std::optional<ExtractPlace> ExtractTarget(std::string_view destDir, std::string_view pathName,
                                          std::string_view fileName, bool recreateDirs) {
    const std::string dest(destDir);
    std::string folder;
    std::string_view stored;  // what the archive contributes to the folder
    if (!recreateDirs || pathName.empty()) {
        folder = dest + "\\";
    } else if (pathName[0] == '\\') {
        folder = dest.empty() ? std::string(pathName) : dest + std::string(pathName);
        stored = pathName;
    } else if (StartsWithDrive(pathName)) {
        folder = dest.empty() ? std::string(pathName) : dest + std::string(pathName.substr(2));
        stored = pathName.substr(dest.empty() ? 3 : 2);
    } else {
        folder = dest + "\\" + std::string(pathName);
        stored = pathName;
    }
    if (!IsPlainStoredPart(stored)) return std::nullopt;
    if (!fileName.empty() && (!IsPlainStoredPart(fileName) || Folded(fileName).empty()))
        return std::nullopt;

    // A stored folder joined to the target may double a separator; keep a leading "\\" (UNC).
    std::string clean;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (i > 1 && folder[i] == '\\' && clean.back() == '\\') continue;
        clean.push_back(folder[i]);
    }
    ExtractPlace place{clean, std::string(fileName)};
    // The last word: wherever the names led, the place must be inside the target.
    if (!dest.empty() && !LiesWithin(place.folder + place.file, dest, place.file.empty()))
        return std::nullopt;
    return place;
}

std::optional<ExtractPlace> ExtractTargets::operator()(std::string_view pathName,
                                                       std::string_view fileName) {
    // A name with separators of its own leads elsewhere: it gets the whole check.
    if (fileName.find_first_of("\\/") != std::string_view::npos)
        return ExtractTarget(m_destDir, pathName, fileName, m_recreateDirs);
    if (!m_pathName || *m_pathName != pathName) {
        m_folder = ExtractTarget(m_destDir, pathName, "", m_recreateDirs);
        m_pathName = std::string(pathName);
    }
    if (!m_folder) return std::nullopt;
    if (fileName.empty()) return m_folder;
    if (!IsPlainStoredPart(fileName) || Folded(fileName).empty()) return std::nullopt;
    return ExtractPlace{m_folder->folder, std::string(fileName)};
}

}  // namespace brx::zip
