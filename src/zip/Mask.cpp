/*
 * Matches case-folded wildcard masks against names: "*" takes any run, "?" any one character, and
 * "<...>" a set with optional "^" or "!" negation and "a-c" ranges. List masks may start with ">"
 * or "|", the latter keeping a final "*" inside one folder.
 */
#include "zip/Mask.h"

#include "platform/WindowsNames.h"

namespace brx::zip {

namespace {

// Matches one character against the set that starts after "<" at mask[pos]; sets `end` to the
// position after ">". A set without its closing ">" is taken literally as "<".
bool matchSet(std::string_view mask, std::size_t pos, char c, std::size_t& end, bool& valid) {
    const std::size_t close = mask.find('>', pos);
    if (close == std::string_view::npos) {
        valid = false;
        end = pos;
        return c == '<';
    }
    valid = true;
    end = close + 1;
    std::size_t i = pos;
    bool negate = false;
    if (i < close && (mask[i] == '^' || mask[i] == '!')) {
        negate = true;
        ++i;
    }
    bool found = false;
    for (; i < close; ++i) {
        // A range needs both ends before ">", so a "-" just before ">" counts as itself.
        if (i + 2 < close && mask[i + 1] == '-') {
            const char low = mask[i];
            const char high = mask[i + 2];
            if (c >= low && c <= high) found = true;
            i += 2;
        } else if (mask[i] == c) {
            found = true;
        }
    }
    // Example: "<^a-c>" against 'd' finds nothing, and negation turns that into a match.
    return found != negate;
}

// Mask and text come folded to lower case.
bool MatchFolded(std::string_view mask, std::string_view text, FinalStar finalStar) {
    // Iterative matcher with one backtracking point for the last "*" seen.
    std::size_t m = 0, t = 0;
    std::size_t starMask = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == '*') {
            // A trailing "*" here matches only when the rest of the text has no backslash.
            if (m + 1 == mask.size() && finalStar == FinalStar::StaysInFolder)
                return text.find('\\', t) == std::string_view::npos;
            starMask = m++;
            starText = t;
            continue;
        }
        if (m < mask.size()) {
            bool ok = false;
            std::size_t next = m + 1;
            if (mask[m] == '?') {
                ok = true;
            } else if (mask[m] == '<') {
                bool valid = false;
                ok = matchSet(mask, m + 1, text[t], next, valid);
                // An unclosed set matches "<" literally and goes on with the character after it.
                if (!valid) next = m + 1;
            } else {
                ok = mask[m] == text[t];
            }
            if (ok) {
                m = next;
                ++t;
                continue;
            }
        }
        // Example: "a*b" on "axxb" fails at each 'x', retries one character further each time,
        // then matches 'b'.
        if (starMask == std::string_view::npos) return false;
        m = starMask + 1;
        t = ++starText;
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

bool MatchWildcard(std::string_view mask, std::string_view text, FinalStar finalStar) {
    return MatchFolded(platform::lowerCase(mask), platform::lowerCase(text), finalStar);
}

bool MatchListMask(std::string_view listMask, std::string_view fullPath) {
    FinalStar finalStar = FinalStar::CrossesFolders;
    if (!listMask.empty() && (listMask[0] == '>' || listMask[0] == '|')) {
        if (listMask[0] == '|') finalStar = FinalStar::StaysInFolder;
        listMask.remove_prefix(1);
    }
    // A mask with a folder separator matches the full path; otherwise only the file name part.
    if (listMask.find('\\') != std::string_view::npos)
        return MatchWildcard(listMask, fullPath, finalStar);
    return MatchWildcard(listMask, platform::fileNamePart(fullPath), finalStar);
}

bool IsMask(std::string_view entry) {
    return entry.find_first_of("*?<>|") != std::string_view::npos;
}

}  // namespace brx::zip
