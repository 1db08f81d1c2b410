/*
 * Compresses a file into the SZDD format with an LZSS coder. The output is a 14-byte header, then
 * groups of up to eight items, each group led by a flag byte. Each item is a literal byte or a
 * 3-to-18-byte back-reference into a 4096-byte window. As szddCompress advances, it indexes each
 * coded position in MatchFinder's hash chains, so find only sees earlier bytes, and ItemWriter
 * appends to the vector that already holds the header. szddName and szddMissingCharacter derive
 * the compressed file's name and the header byte that keeps the character that name loses.
 */
#include "platform/hosted/SzddWriter.h"

#include <array>
#include <cerrno>

#include "platform/hosted/regf/HiveFile.h"
#include "platform/hosted/regf/RegfFormat.h"

namespace brx::platform::hosted {

namespace {

constexpr std::size_t kWindowSize = 4096;
constexpr std::size_t kWindowStart = kWindowSize - 16;  // where the expander starts writing
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;
// Matches reach back less than a whole window, so the bytes they name are never overwritten
// by the expander before it copies them.
constexpr std::size_t kMaxDistance = kWindowSize - kMaxMatch;
// Chains are keyed on the first three bytes over 8192 heads, and kMaxChainSteps caps the
// candidates tried at each position.
constexpr std::size_t kHashSize = 1 << 13;
constexpr int kMaxChainSteps = 64;
constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// Reads three bytes, so callers first check at + kMinMatch <= data.size().
std::size_t hashAt(std::span<const std::uint8_t> data, std::size_t at) {
    return ((data[at] << 8) ^ (data[at + 1] << 4) ^ data[at + 2]) & (kHashSize - 1);
}

// The longest earlier repetition of the bytes at `at`, through chains of positions that share
// a three-byte hash.
class MatchFinder {
  public:
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : m_data(data), m_previous(data.size(), kNoPosition) {
        m_head.fill(kNoPosition);
    }

    void insert(std::size_t at) {
        if (at + kMinMatch > m_data.size()) return;
        const std::size_t hash = hashAt(m_data, at);
        // Each position links to the previous one with the same hash, so a chain runs from the
        // newest position backwards.
        m_previous[at] = m_head[hash];
        m_head[hash] = at;
    }

    // Length and position of the best match; length 0 when none is worth it.
    std::pair<std::size_t, std::size_t> find(std::size_t at) const {
        std::size_t bestLength = 0;
        std::size_t bestPosition = 0;
        if (at + kMinMatch > m_data.size()) return {0, 0};
        const std::size_t limit = std::min(kMaxMatch, m_data.size() - at);
        std::size_t candidate = m_head[hashAt(m_data, at)];
        // Candidates come newest first, so once one is farther back than kMaxDistance every later
        // one is too, and the walk stops.
        for (int steps = 0; candidate != kNoPosition && steps < kMaxChainSteps; ++steps) {
            if (at - candidate > kMaxDistance) break;
            // A match may run into the bytes being coded: in a run "aaaa..." the candidate one
            // byte back matches up to the limit.
            std::size_t length = 0;
            while (length < limit && m_data[candidate + length] == m_data[at + length]) ++length;
            if (length > bestLength) {
                bestLength = length;
                bestPosition = candidate;
                if (length == limit) break;
            }
            candidate = m_previous[candidate];
        }
        return bestLength >= kMinMatch ? std::make_pair(bestLength, bestPosition)
                                       : std::make_pair(std::size_t{0}, std::size_t{0});
    }

  private:
    std::span<const std::uint8_t> m_data;
    std::array<std::size_t, kHashSize> m_head{};
    std::vector<std::size_t> m_previous;
};

// Collects up to eight items behind their flag byte.
class ItemWriter {
  public:
    explicit ItemWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    ~ItemWriter() = default;

    void literal(std::uint8_t byte) {
        startItem(true);
        m_out.push_back(byte);
    }
    void match(std::size_t windowPosition, std::size_t length) {
        startItem(false);
        // Position 0x9F3 with length 5 becomes 0xF3 then 0x92: the low eight bits, then the top
        // four bits of the position above length minus three.
        m_out.push_back(static_cast<std::uint8_t>(windowPosition & 0xFF));
        m_out.push_back(
            static_cast<std::uint8_t>(((windowPosition >> 4) & 0xF0) | (length - kMinMatch)));
    }

  private:
    void startItem(bool literal) {
        // Every eighth item opens a new flag byte; bit k is set when item k of the group is a
        // literal.
        if (m_items % 8 == 0) {
            m_flagAt = m_out.size();
            m_out.push_back(0);
        }
        if (literal) m_out[m_flagAt] |= static_cast<std::uint8_t>(1u << (m_items % 8));
        ++m_items;
    }

    std::vector<std::uint8_t>& m_out;
    std::size_t m_flagAt = 0;
    std::size_t m_items = 0;
};

}  // namespace

std::vector<std::uint8_t> szddCompress(std::span<const std::uint8_t> data, char missingCharacter) {
    std::vector<std::uint8_t> out{
        'S',  'Z',  'D',  'D', 0x88,
        0xF0, 0x27, 0x33, 'A', static_cast<std::uint8_t>(missingCharacter),
        0,    0,    0,    0};
    // The uncompressed size fills the last four header bytes.
    regf::writeU32(out.data() + 10, static_cast<std::uint32_t>(data.size()));
    MatchFinder finder(data);
    ItemWriter items(out);
    std::size_t at = 0;
    while (at < data.size()) {
        const auto [length, position] = finder.find(at);
        if (length == 0) {
            items.literal(data[at]);
            // Literals and every byte of a match are indexed, so later searches can reach all of
            // them.
            finder.insert(at);
            ++at;
            continue;
        }
        // Input byte p sits at window slot (4080 + p) mod 4096, so p = 20 names slot 4.
        items.match((kWindowStart + position) % kWindowSize, length);
        for (std::size_t i = 0; i < length; ++i) finder.insert(at + i);
        at += length;
    }
    return out;
}

std::string szddName(const std::string& name) {
    // "readme" gives "readme._", "a.c" gives "a.c_", "setup.exe" gives "setup.ex_"; only an
    // extension of three or more characters loses its last one.
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return name + "._";
    if (dot + 1 == name.size()) return name + "_";
    if (name.size() - dot - 1 < 3) return name + "_";
    return name.substr(0, name.size() - 1) + "_";
}

char szddMissingCharacter(const std::string& name) {
    const auto dot = name.find_last_of('.');
    // Returns the character szddName drops ('e' for "setup.exe"), or 0 when it drops none.
    if (dot == std::string::npos || name.size() - dot - 1 < 3) return 0;
    return name.back();
}

int writeSzddFile(const std::string& source, const std::string& target) {
    try {
        regf::MappedFile file(source);
        const auto slash = source.find_last_of('/');
        // The name is cut at the last '/', so source is a host path, and the missing character
        // comes from its file name.
        const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
        const auto compressed = szddCompress(file.bytes(), szddMissingCharacter(name));
        return regf::writeFileAtomically(target, compressed, regf::ExistingTarget::Replace);
    } catch (const Error&) {
        // An Error from mapping, compressing or writing becomes EIO; other exceptions pass
        // through.
        return EIO;
    }
}

}  // namespace brx::platform::hosted
