/*
 * Reads and changes INI files through HostedFiles, putting bare names in the Windows directory and
 * keeping each file's encoding (ANSI, or UTF-8 or UTF-16 behind a byte-order mark) when it is
 * rewritten. Each call normally reads the file afresh through load, and each change writes the
 * whole file through store. After holdWrites, the parsed text sits in m_held instead: load serves
 * it, and storeChange updates it in memory. The file is then written once by commitWrites, or the
 * changes are discarded by dropWrites.
 */
#include "platform/hosted/HostedProfile.h"

#include "platform/CodePage.h"
#include "platform/Utf.h"
#include "platform/WindowsNames.h"

namespace brx::platform::hosted {

namespace {

// The number of bytes a UTF-8 sequence takes, judged from its lead byte. Continuation or invalid
// lead bytes count as 1, so a caller walking the text always moves forward.
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Profile files written by Unicode programs start with a byte-order mark; they are written back
// in the form they came in, so that no character is lost to the ANSI code page.
std::string decodeProfileText(const std::string& bytes, ProfileEncoding* encoding) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        *encoding = ProfileEncoding::Utf16;
        std::u16string wide;
        // Reads little-endian 16-bit units after the two-byte mark. A trailing odd byte has no
        // partner and is dropped by the loop bound.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return utf16ToUtf8(wide);
    }
    // rfind at position 0 tests for a prefix only: the UTF-8 byte-order mark at the very start.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        *encoding = ProfileEncoding::Utf8;
        return bytes.substr(3);
    }
    *encoding = ProfileEncoding::Ansi;
    return ansiToUtf8(bytes);
}

// Reverses decodeProfileText. UTF-16 text is written little-endian behind its mark, UTF-8 gets its
// mark back, and ANSI goes through the lossy conversion.
std::string encodeProfileText(const std::string& text, ProfileEncoding encoding) {
    switch (encoding) {
        case ProfileEncoding::Utf16: {
            std::string bytes = "\xFF\xFE";
            for (char16_t c : utf8ToUtf16(text)) {
                bytes += static_cast<char>(c & 0xFF);
                bytes += static_cast<char>(c >> 8);
            }
            return bytes;
        }
        case ProfileEncoding::Utf8:
            return "\xEF\xBB\xBF" + text;
        case ProfileEncoding::Ansi:
            break;
    }
    return utf8ToAnsiLossy(text);
}

}  // namespace

std::string utf8ToAnsiLossy(const std::string& text) {
    // Converts the whole text in one go when every character has an ANSI form. Only when that
    // fails does the slower per-character path run, so one unmappable character turns into a
    // single '?' and does not lose the rest.
    if (auto whole = utf8ToAnsi(text)) return *whole;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // The length is clamped to the bytes left, so a sequence cut off at the end is still
        // converted, and possibly replaced, as one piece.
        const std::size_t length =
            std::min(utf8SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        auto one = utf8ToAnsi(text.substr(i, length));
        out += one ? *one : "?";
        i += length;
    }
    return out;
}

std::string HostedProfile::fullPath(const std::string& file) {
    // A name with no separator or drive colon is bare. For example, "win.ini" becomes
    // windowsDirectory() + "\win.ini", while "C:x.ini" or "sub\x.ini" is used as given.
    if (file.find_first_of("\\/:") == std::string::npos)
        return m_system.windowsDirectory() + "\\" + file;
    return file;
}

std::optional<IniText> HostedProfile::load(const std::string& path, bool* exists,
                                           ProfileEncoding* encoding) {
    // A held file is served from memory, so reads and further changes see the writes not yet
    // committed. Keys are upper-cased because Windows paths ignore case.
    if (auto held = m_held.find(upperCase(path)); held != m_held.end()) {
        *exists = true;
        *encoding = held->second.encoding;
        return held->second.ini;
    }
    *exists = false;
    *encoding = ProfileEncoding::Ansi;
    OpenResult opened = m_files.open(path, OpenMode::Read);
    if (!opened.file) {
        // A missing file reads as empty text, so a write to it creates the file. Any other open
        // failure makes the load fail.
        if (opened.error == kErrorFileNotFound) return IniText();
        return std::nullopt;
    }
    *exists = true;
    std::string bytes;
    char buffer[65536];
    while (const std::size_t got = opened.file.read(buffer, sizeof buffer))
        bytes.append(buffer, got);
    // A read error part-way leaves bytes incomplete, so nothing is parsed from them.
    if (opened.file.lastError() != kErrorSuccess) return std::nullopt;
    return IniText::parse(decodeProfileText(bytes, encoding));
}

bool HostedProfile::store(const std::string& path, const IniText& ini, ProfileEncoding encoding) {
    return m_files.writeFileAtomically(path, encodeProfileText(ini.serialize(), encoding)) ==
           kErrorSuccess;
}

std::optional<IniText> HostedProfile::loadForChange(const std::string& path,
                                                    ProfileEncoding* encoding) {
    bool exists = false;
    return load(path, &exists, encoding);
}

bool HostedProfile::storeChange(const std::string& path, const IniText& ini,
                                ProfileEncoding encoding) {
    // While the file is held, the change only replaces the held text and marks it changed. The
    // file itself is written later by commitWrites.
    if (auto held = m_held.find(upperCase(path)); held != m_held.end()) {
        held->second.ini = ini;
        held->second.changed = true;
        return true;
    }
    return store(path, ini, encoding);
}

void HostedProfile::holdWrites(const std::string& file) {
    const std::string path = fullPath(file);
    // Holding an already held file keeps the text held first, with its changes.
    if (m_held.count(upperCase(path))) return;
    bool exists = false;
    Held held;
    auto ini = load(path, &exists, &held.encoding);
    // A file that cannot be read is not held: each write then fails on its own, as it would.
    if (!ini) return;
    held.ini = std::move(*ini);
    m_held.emplace(upperCase(path), std::move(held));
}

bool HostedProfile::commitWrites(const std::string& file) {
    const std::string path = fullPath(file);
    auto held = m_held.find(upperCase(path));
    if (held == m_held.end()) return true;
    // The entry is moved out and erased before storing, so a failed store still ends the hold.
    // Unchanged files are not rewritten, and a file that is not held commits trivially.
    const Held pending = std::move(held->second);
    m_held.erase(held);
    return !pending.changed || store(path, pending.ini, pending.encoding);
}

void HostedProfile::dropWrites(const std::string& file) {
    m_held.erase(upperCase(fullPath(file)));
}

std::optional<std::string> HostedProfile::read(const std::string& file, const std::string& section,
                                               const std::string& key) {
    bool exists = false;
    ProfileEncoding encoding = ProfileEncoding::Ansi;
    auto ini = load(fullPath(file), &exists, &encoding);
    if (!ini) return std::nullopt;
    auto value = ini->value(section, key);
    if (!value) return std::nullopt;
    // Quotes around the stored value are removed before it is returned.
    return unquote(*value);
}

bool HostedProfile::write(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value) {
    const std::string path = fullPath(file);
    ProfileEncoding encoding = ProfileEncoding::Ansi;
    auto ini = loadForChange(path, &encoding);
    if (!ini) return false;
    ini->setValue(section, key, value);
    return storeChange(path, *ini, encoding);
}

bool HostedProfile::deleteKey(const std::string& file, const std::string& section,
                              const std::string& key) {
    const std::string path = fullPath(file);
    ProfileEncoding encoding = ProfileEncoding::Ansi;
    auto ini = loadForChange(path, &encoding);
    if (!ini) return false;
    // Removing a key that is not there counts as success and writes nothing.
    if (!ini->removeKey(section, key)) return true;
    return storeChange(path, *ini, encoding);
}

bool HostedProfile::deleteSection(const std::string& file, const std::string& section) {
    const std::string path = fullPath(file);
    ProfileEncoding encoding = ProfileEncoding::Ansi;
    auto ini = loadForChange(path, &encoding);
    if (!ini) return false;
    // As with deleteKey, a missing section is success with no write.
    if (!ini->removeSection(section)) return true;
    return storeChange(path, *ini, encoding);
}

std::vector<std::string> HostedProfile::sections(const std::string& file) {
    bool exists = false;
    ProfileEncoding encoding = ProfileEncoding::Ansi;
    auto ini = load(fullPath(file), &exists, &encoding);
    return ini ? ini->sections() : std::vector<std::string>();
}

std::vector<std::string> HostedProfile::keys(const std::string& file, const std::string& section) {
    bool exists = false;
    ProfileEncoding encoding = ProfileEncoding::Ansi;
    auto ini = load(fullPath(file), &exists, &encoding);
    return ini ? ini->keys(section) : std::vector<std::string>();
}

}  // namespace brx::platform::hosted
