/*
 * Rewrites every "lh" subkey list reachable from a hive's root key as an "lf" list, working on the
 * file's bytes held in memory. ListConverter walks the keys depth-first: visitKey follows a key's
 * subkey list, and visitList follows each entry back into visitKey, so each list under the root is
 * met as its keys are reached. New hints and the signature byte go straight into the byte buffer,
 * and convertSubkeyListsToLf writes the file back only when at least one list changed.
 */
#include "platform/hosted/regf/SubkeyLists.h"

#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/hosted/regf/HiveFile.h"
#include "platform/hosted/regf/HiveImage.h"

namespace brx::platform::hosted::regf {

namespace {

// Keys nested deeper than this are treated as a loop, as the recursion would otherwise follow them
// on.
constexpr int kMaxKeyDepth = 512;

class ListConverter {
  public:
    ListConverter(std::vector<std::uint8_t>& bytes) : m_bytes(bytes), m_image(bytes) {}

    std::size_t run() {
        visitKey(m_image.rootCell(), 0);
        return m_converted;
    }

  private:
    // Cell offsets count from the first hive bin, after the 4 KiB base block, and the 4 skips the
    // size field: cell 0x20 gives byte 0x1024.
    std::uint8_t* writable(std::uint32_t cell) {
        return m_bytes.data() + kBaseBlockSize + cell + 4;
    }

    void visitKey(std::uint32_t cell, int depth) {
        // A key already visited is a loop too, so two lists naming one key fail.
        if (depth > kMaxKeyDepth || !m_seen.insert(cell).second)
            throw Error(ErrorKind::BadHive, "keys form a loop");
        const auto nk = m_image.keyNode(cell);
        if (readU32(nk.data() + kNkSubkeyCount) == 0) return;
        visitList(readU32(nk.data() + kNkSubkeyList), depth, 0);
    }

    void visitList(std::uint32_t cell, int depth, int level) {
        const auto list = m_image.cell(cell, kListEntries, "subkey list");
        const std::uint16_t count = readU16(list.data() + kListCount);
        const bool index = list[0] == 'r' && list[1] == 'i';
        const bool plain = list[0] == 'l' && list[1] == 'i';
        // "ri" and "li" entries are bare offsets, while "lf" and "lh" pair each offset with 4 hint
        // bytes; a 3-entry "lh" list needs 4 + 3 * 8 = 28 bytes.
        const std::size_t stride = index || plain ? 4 : 8;
        if (kListEntries + count * stride > list.size())
            throw Error(ErrorKind::BadHive, "subkey list runs past its cell");
        const bool hashed = list[0] == 'l' && list[1] == 'h';
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t entry = readU32(list.data() + kListEntries + i * stride);
            if (index) {
                // An index may point only at leaf lists, so a second "ri" level is refused.
                if (level > 0) throw Error(ErrorKind::BadHive, "nested subkey index");
                visitList(entry, depth, level + 1);
                continue;
            }
            if (hashed) {
                const auto child = m_image.keyNode(entry);
                const bool compressed =
                    (readU16(child.data() + kNkFlags) & kNkFlagCompressedName) != 0;
                const std::uint32_t hint = lfHint(
                    child.data() + kNkName, readU16(child.data() + kNkNameLength), compressed);
                // The hint is the second half of each 8-byte pair; the offset half stays as it is.
                writeU32(writable(cell) + kListEntries + i * 8 + 4, hint);
            }
            visitKey(entry, depth + 1);
        }
        if (hashed) {
            // The second byte turns "lh" into "lf" once every entry has its new hint.
            writable(cell)[1] = 'f';
            ++m_converted;
        }
    }

    std::vector<std::uint8_t>& m_bytes;
    HiveImage m_image;
    std::unordered_set<std::uint32_t> m_seen;
    std::size_t m_converted = 0;
};

}  // namespace

std::size_t convertSubkeyListsToLf(const std::string& path) {
    std::vector<std::uint8_t> bytes = readWholeFile(path);
    const std::size_t converted = ListConverter(bytes).run();
    // An unchanged hive is not written back.
    if (converted == 0) return 0;
    if (const int error = writeFileAtomically(path, bytes, ExistingTarget::Replace); error != 0)
        throw Error(ErrorKind::BadHive, "cannot write " + path + ": " + std::strerror(error));
    return converted;
}

}  // namespace brx::platform::hosted::regf
