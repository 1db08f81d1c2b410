/*
 * Parses INI text into a vector of lines and answers every lookup by scanning those lines again.
 * findSection finds the first header of a name and the span up to the next header, and findKey
 * searches that span. value, setValue, removeKey, removeSection and entries are built on that
 * pair. An edit only rewrites, inserts or erases the lines it concerns, so serialize gives back
 * every other line as it was read, with CR LF endings.
 */
#include "platform/hosted/IniText.h"

namespace brx::platform::hosted {

namespace {

// Blanks include CR and LF as well as space and tab, so a stray CR left at a line end is also
// trimmed.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "[name]" → name; nullopt for any other line.
std::optional<std::string> sectionName(std::string_view line) {
    const std::string trimmed = trimBlanks(line);
    // The header may be indented. The name is whatever lies between '[' and the first ']',
    // trimmed, so "[ Boot ] ; note" gives "Boot" and "[]" gives an empty name. A '[' line with no
    // ']' is not a header.
    if (trimmed.size() < 2 || trimmed.front() != '[') return std::nullopt;
    const auto close = trimmed.find(']');
    if (close == std::string::npos) return std::nullopt;
    return trimBlanks(std::string_view(trimmed).substr(1, close - 1));
}

struct KeyLine {
    std::string key;
    std::string value;
};

// "key = value" → both trimmed; comments and lines without '=' are not keys.
std::optional<KeyLine> keyLine(std::string_view line) {
    // Only the first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string key = trimBlanks(line.substr(0, equals));
    // A key starting with ';' is a commented-out line, even when it holds an '='.
    if (key.empty() || key.front() == ';') return std::nullopt;
    return KeyLine{std::move(key), trimBlanks(line.substr(equals + 1))};
}

}  // namespace

std::string trimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string unquote(std::string_view text) {
    // Needs at least two characters, so a lone '"' is returned unchanged; quotes inside the text
    // are left alone.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

IniText IniText::parse(std::string_view text) {
    IniText ini;
    std::size_t start = 0;
    // A final LF yields no empty last line: "a\nb\n" gives two lines, "a\n\n" gives "a" and "",
    // and empty text gives no lines.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ini.m_lines.emplace_back(line);
        start = end + 1;
    }
    return ini;
}

std::string IniText::serialize() const {
    std::string out;
    for (const auto& line : m_lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::optional<IniText::Range> IniText::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        auto name = sectionName(m_lines[i]);
        // A later section with the same name is never reached.
        if (!name || !equalNoCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < m_lines.size() && !sectionName(m_lines[end])) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniText::findKey(const Range& range, std::string_view key) const {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        auto entry = keyLine(m_lines[i]);
        if (entry && equalNoCase(entry->key, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
    auto range = findSection(section);
    if (!range) return std::nullopt;
    auto line = findKey(*range, key);
    if (!line) return std::nullopt;
    // findKey only returns lines that keyLine accepts, so dereferencing the result is sound.
    return keyLine(m_lines[*line])->value;
}

void IniText::setValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + std::string(value);
    auto range = findSection(section);
    if (!range) {
        // A missing section is appended at the end. One blank separator line goes first, unless
        // the file is empty or already ends in a blank line.
        if (!m_lines.empty() && !trimBlanks(m_lines.back()).empty()) m_lines.emplace_back();
        m_lines.push_back("[" + std::string(section) + "]");
        m_lines.push_back(std::move(line));
        return;
    }
    // Blanks around '=' in the old line are lost: "Key = 1" set to 2 becomes "Key=2".
    if (auto existing = findKey(*range, key)) {
        // The stored spelling of the key stays; only its value changes.
        m_lines[*existing] = keyLine(m_lines[*existing])->key + "=" + std::string(value);
        return;
    }
    // A new key goes after the section's last non-blank line, before the blank line that
    // usually separates it from the next section.
    std::size_t insertAt = range->end;
    while (insertAt > range->header + 1 && trimBlanks(m_lines[insertAt - 1]).empty()) --insertAt;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

bool IniText::removeKey(std::string_view section, std::string_view key) {
    auto range = findSection(section);
    if (!range) return false;
    auto line = findKey(*range, key);
    if (!line) return false;
    // Only the first line with that key is erased; a duplicate further down becomes the one
    // value() finds next.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

bool IniText::removeSection(std::string_view section) {
    auto range = findSection(section);
    if (!range) return false;
    // Erases the header and its whole span, including trailing blank lines and comments.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
}

std::vector<std::string> IniText::sections() const {
    std::vector<std::string> names;
    for (const auto& line : m_lines)
        if (auto name = sectionName(line)) names.push_back(*name);
    return names;
}

std::vector<std::string> IniText::keys(std::string_view section) const {
    std::vector<std::string> names;
    // Built from entries, so a key written twice is listed twice.
    for (auto& entry : entries(section)) names.push_back(std::move(entry.first));
    return names;
}

std::vector<std::pair<std::string, std::string>> IniText::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> result;
    auto range = findSection(section);
    if (!range) return result;
    for (std::size_t i = range->header + 1; i < range->end; ++i)
        if (auto entry = keyLine(m_lines[i])) result.emplace_back(entry->key, entry->value);
    return result;
}

}  // namespace brx::platform::hosted
