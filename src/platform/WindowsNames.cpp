#include "platform/WindowsNames.h"

#include <array>

namespace brx::platform {

namespace {

// One letter pair of Windows-1252 beyond ASCII, as UTF-8: lead byte and last byte of the upper
// and of the lower case form. All are two bytes long, so folding never moves text.
struct LetterPair {
    unsigned char upperLead, upper, lowerLead, lower;
};

constexpr std::array<LetterPair, 4> kOtherPairs = {{
    {0xC5, 0xA0, 0xC5, 0xA1},  // Š š
    {0xC5, 0x92, 0xC5, 0x93},  // Œ œ
    {0xC5, 0xBD, 0xC5, 0xBE},  // Ž ž
    {0xC5, 0xB8, 0xC3, 0xBF},  // Ÿ ÿ
}};

enum class Case { Upper, Lower };

// The two bytes of a Latin-1 letter U+00C0..U+00FE in the case asked for; false when
// `lead`,`next` is no such letter. "×" and "÷" are no letters, and "ß" has no upper case.
bool FoldLatin1(unsigned char lead, unsigned char& next, Case to) {
    if (lead != 0xC3 || next < 0x80 || next > 0xBE) return false;
    if (next == 0x97 || next == 0xB7 || next == 0x9F) return false;
    if (to == Case::Upper && next >= 0xA0) next = static_cast<unsigned char>(next - 0x20);
    if (to == Case::Lower && next < 0xA0) next = static_cast<unsigned char>(next + 0x20);
    return true;
}

bool FoldOther(unsigned char& lead, unsigned char& next, Case to) {
    for (const LetterPair& pair : kOtherPairs) {
        const bool isUpper = lead == pair.upperLead && next == pair.upper;
        const bool isLower = lead == pair.lowerLead && next == pair.lower;
        if (!isUpper && !isLower) continue;
        lead = to == Case::Upper ? pair.upperLead : pair.lowerLead;
        next = to == Case::Upper ? pair.upper : pair.lower;
        return true;
    }
    return false;
}

std::string Fold(std::string_view text, Case to) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (to == Case::Upper && c >= 'a' && c <= 'z')
                out[i] = static_cast<char>(c - 'a' + 'A');
            if (to == Case::Lower && c >= 'A' && c <= 'Z')
                out[i] = static_cast<char>(c - 'A' + 'a');
            continue;
        }
        if (i + 1 >= out.size()) break;
        auto lead = c;
        auto next = static_cast<unsigned char>(out[i + 1]);
        if (FoldLatin1(lead, next, to) || FoldOther(lead, next, to)) {
            out[i] = static_cast<char>(lead);
            out[i + 1] = static_cast<char>(next);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string upperCase(std::string_view text) {
    return Fold(text, Case::Upper);
}

std::string lowerCase(std::string_view text) {
    return Fold(text, Case::Lower);
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && upperCase(a) == upperCase(b);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equalNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool isPathSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

namespace {

std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("\\/:");
}

}  // namespace

std::string fileNamePart(std::string_view path) {
    const std::size_t slash = LastSeparator(path);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folderPart(std::string_view path) {
    const std::size_t slash = LastSeparator(path);
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string driveRoot(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2)) + "\\";
    return {};
}

std::string withBackslash(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != '\\') out += '\\';
    return out;
}

std::string withoutBackslash(std::string_view path) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return std::string(path);
}

std::string joinPath(std::string_view folder, std::string_view name) {
    while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
    return folder.empty() ? std::string(name) : withBackslash(folder) + std::string(name);
}

std::string shortComponent(std::string_view name) {
    std::string text;
    bool altered = false;
    const std::size_t lastDot = name.rfind('.');
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == ' ') {
            altered = true;
            continue;
        }
        if (c == '.' && i != lastDot) {
            altered = true;
            continue;
        }
        if (std::string_view("+,;=[]").find(c) != std::string_view::npos) {
            c = '_';
            altered = true;
        }
        text += c;
    }
    const std::size_t dot = text.rfind('.');
    if (lastDot == std::string_view::npos || dot == std::string::npos) return text;
    std::string base = text.substr(0, dot);
    const std::string extension = text.substr(dot + 1);
    if (base.size() > 8 || altered || extension.size() > 3) base = base.substr(0, 6) + "~1";
    return base + "." + extension.substr(0, 3);
}

namespace {

std::string ShortOfExisting(Files& files, const std::string& path, const std::string& name) {
    for (const auto& entry : files.find(path)) {
        if (!entry.shortName.empty()) return entry.shortName;
        return entry.name;
    }
    return name;
}

std::string ShortWithoutTrailing(Files& files, const std::string& path) {
    if (auto fromSystem = files.shortPathName(path)) return *fromSystem;
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return shortComponent(path);
    const std::string directory = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    const std::string shortName =
        files.exists(path) ? ShortOfExisting(files, path, name) : shortComponent(name);
    if (directory.size() < 4) return directory + shortName;
    return ShortWithoutTrailing(files, withoutBackslash(directory)) + "\\" + shortName;
}

}  // namespace

std::string shortPath(Files& files, std::string_view path) {
    const bool trailing = !path.empty() && path.back() == '\\';
    if (trailing && path.size() <= 3)
        return std::string(path);  // a drive root is its own short form
    const std::string result = ShortWithoutTrailing(files, withoutBackslash(path));
    return trailing ? withBackslash(result) : result;
}

bool createDirectories(Files& files, std::string_view path) {
    const std::string folder = withoutBackslash(path);
    if (folder.empty()) return false;
    if ((folder.size() == 2 && folder[1] == ':') || files.isDirectory(folder)) return true;
    const std::string parent = withoutBackslash(folderPart(folder));
    if (!parent.empty() && parent != folder && !createDirectories(files, parent)) return false;
    return files.createDirectory(folder) == kErrorSuccess || files.isDirectory(folder);
}

}  // namespace brx::platform
