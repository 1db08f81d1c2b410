// A hive written cell by cell, for tests that need what hivex cannot write (class names,
// several security descriptors, "li", "lh" and "ri" lists, big data, unused cells).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/hosted/regf/HiveBuilder.h"
#include "platform/hosted/regf/HiveImage.h"

namespace brx::test::hives {

namespace regf = brx::platform::hosted::regf;

using Bytes = std::vector<std::uint8_t>;

// Widens each byte to UTF-16LE without a terminator; an empty string gives no bytes, which
// writeKey takes as "no class name".
inline Bytes utf16(const std::string& ascii) {
    Bytes out;
    for (char c : ascii) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// REG_SZ data: UTF-16LE with its NUL; several strings make REG_MULTI_SZ data.
inline Bytes strings(std::initializer_list<std::string> texts) {
    // Each text gets its own two-byte NUL and no extra final one is added, so strings({"hi"}) is
    // 68 00 69 00 00 00. In {"one","two",""}, the empty string's NUL closes the list.
    Bytes out;
    for (const std::string& text : texts) {
        const Bytes one = utf16(text);
        out.insert(out.end(), one.begin(), one.end());
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// Security descriptors with distinct owners, so a copy that mixes them up shows.
inline Bytes descriptorOwnedBy(std::uint32_t rid) {
    // The SID follows the 20-byte header directly, and the rid is appended little-endian as its
    // last four bytes, so two descriptors differ only there.
    Bytes sd{1, 0, 0x04, 0x80, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // owner only
    Bytes sid{1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0};
    for (int i = 0; i < 4; ++i) sid.push_back(static_cast<std::uint8_t>(rid >> (8 * i)));
    sd.insert(sd.end(), sid.begin(), sid.end());
    return sd;
}

// A hive written cell by cell, so that it can hold what hivex cannot write: class names,
// several security descriptors, "li", "lh" and "ri" lists, big data, and cells no key uses.
class RawHive {
  public:
    // type is the REG_ code written into the vk cell as given; data is stored inline, in one cell,
    // or as big data, depending on its size and the hive's minor version.
    struct Value {
        std::string name;
        std::uint32_t type;
        Bytes data;
    };
    // security indexes the hive's descriptors, and children indexes the hive's keys. listKind
    // picks the subkey list format: "ri" splits the children over an "li" and an "lh" list, "li"
    // stores offsets only, "lh" uses lhHash hints and any other kind uses lfHint hints.
    struct Key {
        std::string name;
        std::string className;
        int security = 0;
        std::uint64_t time = 0;
        std::string listKind = "lf";
        std::vector<int> children;
        std::vector<Value> values;
    };
    static Key makeKey(std::string name, std::string className, int security, std::uint64_t time) {
        Key key;
        key.name = std::move(name);
        key.className = std::move(className);
        key.security = security;
        key.time = time;
        return key;
    }

    // Key 0 is the root and descriptor 0 is owned by rid 544; every key uses descriptor 0 unless
    // it is given another index. The minor version decides whether large values are written as big
    // data.
    explicit RawHive(std::uint32_t minorVersion = 3) : m_minor(minorVersion) {
        m_keys.push_back(makeKey("ROOT", "RootClass", 0, 130000000000000000ull));
        m_security.push_back(descriptorOwnedBy(544));
    }
    // The returned index is the value to put in Key::security.
    int addSecurity(Bytes descriptor) {
        m_security.push_back(std::move(descriptor));
        return static_cast<int>(m_security.size() - 1);
    }
    // parent must be an index already returned, or 0 for the root; children are written in the
    // order they were added.
    int addKey(int parent, Key key) {
        m_keys.push_back(std::move(key));
        const int index = static_cast<int>(m_keys.size() - 1);
        m_keys[parent].children.push_back(index);
        return index;
    }
    // The reference stays valid only until the next addKey, which may reallocate the key vector.
    Key& key(int index) { return m_keys[index]; }
    // Garbage is allocated in 1024-byte steps, so addGarbage(2500) leads to three unused cells.
    void addGarbage(std::size_t bytes) { m_garbage += bytes; }

    Bytes build() {
        regf::HiveBuilder out;
        m_out = &out;
        // Descriptor cells are allocated first, so writeKey can store their offsets in each nk.
        for (const Bytes& sd : m_security) {
            const std::uint32_t cell = out.allocate(regf::kSkDescriptor + sd.size());
            std::uint8_t* sk = out.data(cell);
            sk[0] = 's';
            sk[1] = 'k';
            regf::writeU32(sk + regf::kSkDescriptorSize, static_cast<std::uint32_t>(sd.size()));
            std::memcpy(sk + regf::kSkDescriptor, sd.data(), sd.size());
            m_securityCells.push_back(cell);
        }
        // Writing the key tree counts the keys per descriptor, which the loop below needs.
        const std::uint32_t root = writeKey(0, 0);
        for (std::size_t i = 0; i < m_securityCells.size(); ++i) {
            std::uint8_t* sk = out.data(m_securityCells[i]);
            const std::size_t n = m_securityCells.size();
            // The descriptors form a circular doubly linked list: with three, cell 0 has next 1
            // and previous 2. A single descriptor links to itself both ways.
            regf::writeU32(sk + regf::kSkNext, m_securityCells[(i + 1) % n]);
            regf::writeU32(sk + regf::kSkPrevious, m_securityCells[(i + n - 1) % n]);
            // A descriptor that no key uses gets 0 from the map's default.
            regf::writeU32(sk + regf::kSkReferences, m_references[i]);
        }
        // These cells are allocated after the tree and referenced by nothing.
        for (std::size_t done = 0; done < m_garbage; done += 1024) out.allocate(1020);
        Bytes hive = out.finish(root, {130000000000000000ull, {}});
        // The minor version is patched after finish, so the checksum is recomputed over the
        // changed base block.
        regf::writeU32(hive.data() + regf::kBaseMinor, m_minor);
        regf::writeU32(hive.data() + regf::kBaseChecksum, regf::baseBlockChecksum(hive.data()));
        return hive;
    }

  private:
    std::uint32_t writeBytes(const Bytes& bytes) {
        const std::uint32_t cell = m_out->allocate(bytes.size());
        std::memcpy(m_out->data(cell), bytes.data(), bytes.size());
        return cell;
    }

    std::uint32_t writeData(const Bytes& data) {
        // A single cell is used below minor version 4 or up to the threshold; otherwise the data
        // is split into threshold-sized segments, the last one shorter, listed in a separate cell.
        if (m_minor < 4 || data.size() <= regf::kBigDataThreshold) return writeBytes(data);
        std::vector<std::uint32_t> segments;
        for (std::size_t at = 0; at < data.size(); at += regf::kBigDataThreshold) {
            const std::size_t n = std::min<std::size_t>(regf::kBigDataThreshold, data.size() - at);
            segments.push_back(writeBytes(Bytes(data.begin() + at, data.begin() + at + n)));
        }
        Bytes list;
        for (std::uint32_t s : segments)
            for (int i = 0; i < 4; ++i) list.push_back(static_cast<std::uint8_t>(s >> (8 * i)));
        const std::uint32_t listCell = writeBytes(list);
        // The header is the signature, then the 16-bit segment count little-endian, with the
        // segment list's offset stored at kDbSegmentList.
        Bytes db{'d',
                 'b',
                 static_cast<std::uint8_t>(segments.size()),
                 static_cast<std::uint8_t>(segments.size() >> 8),
                 0,
                 0,
                 0,
                 0};
        regf::writeU32(db.data() + regf::kDbSegmentList, listCell);
        return writeBytes(db);
    }

    std::uint32_t writeValue(const Value& value) {
        // The cell holds the fixed fields followed by the value name as one byte per character.
        Bytes vk(regf::kVkName + value.name.size(), 0);
        vk[0] = 'v';
        vk[1] = 'k';
        regf::writeU16(vk.data() + regf::kVkNameLength,
                       static_cast<std::uint16_t>(value.name.size()));
        regf::writeU32(vk.data() + regf::kVkType, value.type);
        regf::writeU16(vk.data() + regf::kVkFlags, 1);
        std::memcpy(vk.data() + regf::kVkName, value.name.data(), value.name.size());
        // Data of up to 4 bytes, including empty data, sits in the offset field with kVkDataInline
        // set in the size; "Number" and "Empty" are stored this way. Larger data is written first
        // so its offset is known when the vk cell is written last.
        if (value.data.size() <= 4) {
            regf::writeU32(vk.data() + regf::kVkDataSize,
                           static_cast<std::uint32_t>(value.data.size()) | regf::kVkDataInline);
            std::copy(value.data.begin(), value.data.end(), vk.begin() + regf::kVkDataOffset);
        } else {
            regf::writeU32(vk.data() + regf::kVkDataSize,
                           static_cast<std::uint32_t>(value.data.size()));
            regf::writeU32(vk.data() + regf::kVkDataOffset, writeData(value.data));
        }
        return writeBytes(vk);
    }

    std::uint32_t writeList(const std::string& kind, const std::vector<std::uint32_t>& cells,
                            const std::vector<const Key*>& keys) {
        // With six children, the first three go into an "li" list and the last three into an "lh"
        // list. With an odd count the second half is larger, and with a single child the "li" half
        // is empty.
        if (kind == "ri") {
            // Two "li" halves under one index.
            const std::size_t half = cells.size() / 2;
            std::vector<std::uint32_t> a(cells.begin(), cells.begin() + half),
                b(cells.begin() + half, cells.end());
            std::vector<const Key*> ka(keys.begin(), keys.begin() + half),
                kb(keys.begin() + half, keys.end());
            return writeOffsets("ri", {writeList("li", a, ka), writeList("lh", b, kb)});
        }
        if (kind == "li") return writeOffsets("li", cells);
        // The list is the signature, the 16-bit count at offset 2, then an offset and hint pair
        // per child, each value stored little-endian.
        Bytes list{static_cast<std::uint8_t>(kind[0]), static_cast<std::uint8_t>(kind[1]), 0, 0};
        regf::writeU16(list.data() + 2, static_cast<std::uint16_t>(cells.size()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto* name = reinterpret_cast<const std::uint8_t*>(keys[i]->name.data());
            const std::uint32_t hint = kind == "lh"
                                           ? regf::lhHash(name, keys[i]->name.size(), true)
                                           : regf::lfHint(name, keys[i]->name.size(), true);
            for (std::uint32_t v : {cells[i], hint})
                for (int b = 0; b < 4; ++b) list.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
        }
        return writeBytes(list);
    }

    // Writes the signature, the 16-bit count at offset 2, then each offset as 4 little-endian
    // bytes.
    std::uint32_t writeOffsets(const char* kind, const std::vector<std::uint32_t>& cells) {
        Bytes list{static_cast<std::uint8_t>(kind[0]), static_cast<std::uint8_t>(kind[1]), 0, 0};
        regf::writeU16(list.data() + 2, static_cast<std::uint16_t>(cells.size()));
        for (std::uint32_t c : cells)
            for (int b = 0; b < 4; ++b) list.push_back(static_cast<std::uint8_t>(c >> (8 * b)));
        return writeBytes(list);
    }

    std::uint32_t writeKey(int index, std::uint32_t parent) {
        const Key& key = m_keys[index];
        // The nk cell is allocated before its children so its offset can be passed to them as
        // their parent; its fields are filled last, once every offset is known.
        const std::uint32_t node = m_out->allocate(regf::kNkName + key.name.size());
        std::vector<std::uint32_t> children;
        std::vector<const Key*> childKeys;
        for (int child : key.children) {
            children.push_back(writeKey(child, node));
            childKeys.push_back(&m_keys[child]);
        }
        std::vector<std::uint32_t> values;
        for (const Value& value : key.values) values.push_back(writeValue(value));
        const std::uint32_t list =
            children.empty() ? regf::kNoCell : writeList(key.listKind, children, childKeys);
        Bytes valueList;
        for (std::uint32_t v : values)
            for (int b = 0; b < 4; ++b)
                valueList.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
        const std::uint32_t valueCell = values.empty() ? regf::kNoCell : writeBytes(valueList);
        const Bytes className = utf16(key.className);
        const std::uint32_t classCell = className.empty() ? regf::kNoCell : writeBytes(className);
        // Counts each key against its descriptor for the reference fields that build() writes.
        ++m_references[key.security];

        std::uint8_t* nk = m_out->data(node);
        nk[0] = 'n';
        nk[1] = 'k';
        // Only key 0 gets the extra 0x0C bits alongside the compressed-name flag.
        regf::writeU16(nk + regf::kNkFlags, regf::kNkFlagCompressedName | (index == 0 ? 0x0C : 0));
        regf::writeU64(nk + regf::kNkTimestamp, key.time);
        regf::writeU32(nk + regf::kNkParent, parent);
        regf::writeU32(nk + regf::kNkSubkeyCount, static_cast<std::uint32_t>(children.size()));
        regf::writeU32(nk + regf::kNkSubkeyList, list);
        regf::writeU32(nk + regf::kNkVolatileSubkeyList, regf::kNoCell);
        regf::writeU32(nk + regf::kNkValueCount, static_cast<std::uint32_t>(values.size()));
        regf::writeU32(nk + regf::kNkValueList, valueCell);
        // key.security must be below the number of descriptors added, or this indexes past
        // m_securityCells.
        regf::writeU32(nk + regf::kNkSecurity, m_securityCells[key.security]);
        regf::writeU32(nk + regf::kNkClass, classCell);
        regf::writeU16(nk + regf::kNkNameLength, static_cast<std::uint16_t>(key.name.size()));
        // The class length is in bytes of UTF-16, twice the number of characters.
        regf::writeU16(nk + regf::kNkClassLength, static_cast<std::uint16_t>(className.size()));
        std::memcpy(nk + regf::kNkName, key.name.data(), key.name.size());
        return node;
    }

    std::uint32_t m_minor;
    std::vector<Key> m_keys;
    std::vector<Bytes> m_security;
    std::vector<std::uint32_t> m_securityCells;
    std::map<int, std::uint32_t> m_references;
    std::size_t m_garbage = 0;
    regf::HiveBuilder* m_out = nullptr;
};

inline Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    // Each int is cut to its low 8 bits.
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// A hive with one of everything the copy must keep.
inline RawHive richHive(std::uint32_t minorVersion) {
    RawHive hive(minorVersion);
    const int owner = hive.addSecurity(descriptorOwnedBy(545));
    // The root's values mix types, inline data (Small, Number, Empty), cell data, and a 40000-byte
    // value that becomes big data from minor version 4 on.
    hive.key(0).values = {
        {"", 1, strings({"default value"})},
        {"Text", 1, strings({"hello"})},
        {"Path", 2, strings({"%SystemRoot%\\x"})},
        {"Blob", 3, bytesOf({1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"Small", 3, bytesOf({0xAB, 0xCD})},
        {"Number", 4, bytesOf({0x78, 0x56, 0x34, 0x12})},
        {"Big endian", 5, bytesOf({0x12, 0x34, 0x56, 0x78})},
        {"List", 7, strings({"one", "two", ""})},
        {"Quad", 11, bytesOf({1, 0, 0, 0, 0, 0, 0, 0x80})},
        {"Empty", 3, {}},
        {"Huge", 3, Bytes(40000, 0x5A)},
    };
    // The root's six children are split by "ri" into an "li" list of Child0 to Child2 and an "lh"
    // list of Child3 to Child5.
    hive.key(0).listKind = "ri";
    for (int i = 0; i < 6; ++i) {
        RawHive::Key key = RawHive::makeKey(
            "Child" + std::to_string(i), i % 2 ? "Class" + std::to_string(i) : "",
            i % 3 == 0 ? owner : 0, 131000000000000000ull + i * 10000000ull * 3600);
        // Each child's three Grand keys are listed as "lh" for even i and "li" for odd i.
        key.listKind = i % 2 ? "li" : "lh";
        // Index holds i as a 4-byte value, so it is stored inline.
        key.values = {{"Index", 4, bytesOf({i, 0, 0, 0})}};
        const int child = hive.addKey(0, key);
        for (int j = 0; j < 3; ++j)
            hive.addKey(
                child, RawHive::makeKey("Grand" + std::to_string(j), "", 0, 132000000000000000ull));
    }
    return hive;
}

}  // namespace brx::test::hives
