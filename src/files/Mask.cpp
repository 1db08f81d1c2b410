#include "files/Mask.h"

#include "platform/WindowsNames.h"

namespace brx::files {
namespace {

// Matches one "[...]" set at the start of `mask` against `c`; returns the length of the set
// text, or 0 when the set is not closed (then "[" is an ordinary character).
std::size_t MatchSet(std::string_view mask, char c, bool* matched) {
    std::size_t i = 1;
    bool negate = false;
    if (i < mask.size() && (mask[i] == '!' || mask[i] == '^')) {
        negate = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    for (; i < mask.size(); ++i) {
        if (mask[i] == ']' && !first) {
            *matched = found != negate;
            return i + 1;
        }
        first = false;
        char low = mask[i];
        char high = low;
        if (i + 2 < mask.size() && mask[i + 1] == '-' && mask[i + 2] != ']') {
            high = mask[i + 2];
            i += 2;
        }
        if (c >= low && c <= high) found = true;
    }
    return 0;
}

// Mask and text come folded to upper case.
bool MatchFolded(std::string_view mask, std::string_view text) {
    // Iterative matcher with one backtrack point for the last "*": linear in practice and
    // without recursion on long paths.
    std::size_t m = 0, t = 0;
    std::size_t starMask = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starText = t;
            continue;
        }
        if (m < mask.size()) {
            if (mask[m] == '?') {
                ++m;
                ++t;
                continue;
            }
            if (mask[m] == '[') {
                bool matched = false;
                std::size_t length = MatchSet(mask.substr(m), text[t], &matched);
                if (length > 0) {
                    if (matched) {
                        m += length;
                        ++t;
                        continue;
                    }
                } else if (text[t] == '[') {
                    ++m;
                    ++t;
                    continue;
                }
            } else if (mask[m] == text[t]) {
                ++m;
                ++t;
                continue;
            }
        }
        if (starMask == std::string_view::npos) return false;
        m = starMask + 1;
        t = ++starText;
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

bool MatchesMask(std::string_view mask, std::string_view text) {
    return MatchFolded(platform::upperCase(mask), platform::upperCase(text));
}

}  // namespace brx::files
