/*
 * Reads and writes the fixed little-endian records of a ZIP archive, and converts between packed
 * DOS date-time words and the platform's local time. Every parser reads its fields through get16
 * and get32. Every serializer appends its fixed fields in order with put16 and put32, then adds
 * its variable name, extra and comment bytes. parseLocalHeader and parseEndRecord read their fixed
 * fields without checking a length, so the caller must supply those bytes; parseCentralHeader
 * checks the available length itself. findEndRecord finds the position whose fields parseEndRecord
 * then reads.
 */
#include "zip/ZipFormat.h"

#include <algorithm>

namespace brx::zip::format {

// The low byte comes first: the bytes 0x34, 0x12 give 0x1234.
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to 32 bits before shifting, so a top byte of 0x80 or more shifted by 24
// stays within the unsigned type rather than the promoted int.
std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// The lower half goes first, so 0x12345678 is appended as the bytes 78 56 34 12.
void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

// Reads the 30-byte fixed part at fixed offsets, and p must point to at least that many readable
// bytes. Only the signature is checked; the two length fields tell the caller how far to skip to
// the data.
std::optional<LocalHeader> parseLocalHeader(const unsigned char* p) {
    if (get32(p) != kLocalHeaderSignature) return std::nullopt;
    LocalHeader h;
    h.VersionNeeded = get16(p + 4);
    h.Flags = get16(p + 6);
    h.CompressionMethod = get16(p + 8);
    h.DateTime = get32(p + 10);
    h.CRC32 = get32(p + 14);
    h.CompressedSize = get32(p + 18);
    h.UncompressedSize = get32(p + 22);
    h.FileNameLength = get16(p + 26);
    h.ExtraFieldLength = get16(p + 28);
    return h;
}

// The two length fields are written from the sizes of the strings appended after them, not from
// the entry's FileNameLength, so each field describes the bytes that follow it.
std::string localHeaderBytes(const TZipHeaderInfo& entry, std::string_view localExtra) {
    std::string out;
    out.reserve(kLocalHeaderSize + entry.StoredName.size() + localExtra.size());
    put32(out, kLocalHeaderSignature);
    put16(out, entry.VersionNeeded);
    put16(out, entry.Flags);
    put16(out, entry.CompressionMethod);
    put32(out, entry.DateTime);
    put32(out, entry.CRC32);
    put32(out, entry.CompressedSize);
    put32(out, entry.UncompressedSize);
    put16(out, static_cast<std::uint16_t>(entry.StoredName.size()));
    put16(out, static_cast<std::uint16_t>(localExtra.size()));
    out += entry.StoredName;
    out += localExtra;
    return out;
}

// Same scheme as the local header, but this one carries the entry's own extra field and comment,
// while the local header takes its extra field as a separate argument.
std::string centralHeaderBytes(const TZipHeaderInfo& entry) {
    std::string out;
    out.reserve(kCentralHeaderSize + entry.StoredName.size() + entry.ExtraField.size() +
                entry.FileComment.size());
    put32(out, kCentralHeaderSignature);
    put16(out, entry.VersionMadeBy);
    put16(out, entry.VersionNeeded);
    put16(out, entry.Flags);
    put16(out, entry.CompressionMethod);
    put32(out, entry.DateTime);
    put32(out, entry.CRC32);
    put32(out, entry.CompressedSize);
    put32(out, entry.UncompressedSize);
    put16(out, static_cast<std::uint16_t>(entry.StoredName.size()));
    put16(out, static_cast<std::uint16_t>(entry.ExtraField.size()));
    put16(out, static_cast<std::uint16_t>(entry.FileComment.size()));
    put16(out, entry.DiskNumberStart);
    put16(out, entry.InternalAttributes);
    put32(out, entry.ExternalAttributes);
    put32(out, entry.RelativeOffset);
    out += entry.StoredName;
    out += entry.ExtraField;
    out += entry.FileComment;
    return out;
}

// The comment length field is taken from the comment that is appended, so the record's declared
// size matches its bytes.
std::string endRecordBytes(const TEndCentral& end) {
    std::string out;
    put32(out, kEndRecordSignature);
    put16(out, end.ThisDiskNumber);
    put16(out, end.CentralDirectoryDisk);
    put16(out, end.EntriesOnThisDisk);
    put16(out, end.TotalEntries);
    put32(out, end.CentralDirectorySize);
    put32(out, end.CentralDirectoryOffset);
    put16(out, static_cast<std::uint16_t>(end.Comment.size()));
    out += end.Comment;
    return out;
}

// Fixed fields are read only after the 46-byte check, and the variable parts are copied only after
// their total is checked. A cut-off directory therefore returns 0 instead of reading past
// `available`. The returned count lets the caller step to the next header.
std::size_t parseCentralHeader(const unsigned char* p, std::size_t available, TZipHeaderInfo& e) {
    if (available < kCentralHeaderSize || get32(p) != kCentralHeaderSignature) return 0;
    e.VersionMadeBy = get16(p + 4);
    e.VersionNeeded = get16(p + 6);
    e.Flags = get16(p + 8);
    e.CompressionMethod = get16(p + 10);
    e.DateTime = get32(p + 12);
    e.CRC32 = get32(p + 16);
    e.CompressedSize = get32(p + 20);
    e.UncompressedSize = get32(p + 24);
    e.FileNameLength = get16(p + 28);
    e.ExtraFieldLength = get16(p + 30);
    e.FileCommentLength = get16(p + 32);
    e.DiskNumberStart = get16(p + 34);
    e.InternalAttributes = get16(p + 36);
    e.ExternalAttributes = get32(p + 38);
    e.RelativeOffset = get32(p + 42);
    // Example: a name of 10, an extra field of 4 and no comment use 46 + 14 = 60 bytes.
    const std::size_t total =
        kCentralHeaderSize + e.FileNameLength + e.ExtraFieldLength + e.FileCommentLength;
    if (total > available) return 0;
    const char* text = reinterpret_cast<const char*>(p + kCentralHeaderSize);
    e.StoredName.assign(text, e.FileNameLength);
    e.ExtraField.assign(text + e.FileNameLength, e.ExtraFieldLength);
    e.FileComment.assign(text + e.FileNameLength + e.ExtraFieldLength, e.FileCommentLength);
    return total;
}

std::optional<std::size_t> findEndRecord(std::string_view tail) {
    if (tail.size() < kEndRecordSize) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
    std::optional<std::size_t> loose;
    // Scans from the last position where a whole 22-byte record fits down to 0. For a 100-byte
    // tail it tries 78 first. The pos-- > 0 test ends after position 0 without wrapping the
    // unsigned counter.
    for (std::size_t pos = tail.size() - kEndRecordSize + 1; pos-- > 0;) {
        if (get32(bytes + pos) != kEndRecordSignature) continue;
        // Prefer a record whose comment ends exactly at the end of the file; a signature inside
        // a comment or in stray data after the archive is only taken when nothing better exists.
        const std::size_t commentLength = get16(bytes + pos + 20);
        if (pos + kEndRecordSize + commentLength == tail.size()) return pos;
        // Only the first fitting candidate met, which is the one nearest the end, is kept as the
        // fallback. A candidate whose declared comment runs past the tail is skipped.
        if (!loose && pos + kEndRecordSize + commentLength <= tail.size()) loose = pos;
    }
    return loose;
}

// `available` counts the bytes from the record to the end of the tail, and the comment is cut to
// what is there. Example: with 30 available and a length field of 20, only 8 comment bytes are
// taken.
TEndCentral parseEndRecord(const unsigned char* p, std::size_t available) {
    TEndCentral end;
    end.ThisDiskNumber = get16(p + 4);
    end.CentralDirectoryDisk = get16(p + 6);
    end.EntriesOnThisDisk = get16(p + 8);
    end.TotalEntries = get16(p + 10);
    end.CentralDirectorySize = get32(p + 12);
    end.CentralDirectoryOffset = get32(p + 16);
    const std::size_t commentLength =
        std::min<std::size_t>(get16(p + 20), available - kEndRecordSize);
    end.Comment.assign(reinterpret_cast<const char*>(p + kEndRecordSize), commentLength);
    return end;
}

std::uint32_t toDosDateTime(const platform::LocalTime& t) {
    // DOS dates start in 1980; anything earlier is stored as its first day.
    if (t.year < 1980) return (1u << 5 | 1u) << 16;
    // The year offset has 7 bits, so 1980 + 127 = 2107 is the last year that fits.
    const int year = std::min(t.year, 2107);
    const std::uint32_t date =
        static_cast<std::uint32_t>(((year - 1980) << 9) | (t.month << 5) | t.day);
    // Seconds are halved for the two-second field, so 59 s is stored as 29 and reads back as 58.
    const std::uint32_t time =
        static_cast<std::uint32_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
    // The date goes in the high word and the time in the low word, which is the split
    // fromDosDateTime undoes.
    return (date << 16) | time;
}

platform::LocalTime fromDosDateTime(std::uint32_t dos) {
    const std::uint32_t date = dos >> 16;
    const std::uint32_t time = dos & 0xFFFF;
    platform::LocalTime t;
    t.year = std::min(1980 + static_cast<int>(date >> 9), 2099);
    t.month = std::clamp(static_cast<int>((date >> 5) & 0x0F), 1, 12);
    t.day = std::max(static_cast<int>(date & 0x1F), 1);
    t.hour = std::min(static_cast<int>(time >> 11), 23);
    t.minute = std::min(static_cast<int>((time >> 5) & 0x3F), 59);
    t.second = std::min(static_cast<int>(time & 0x1F) * 2, 58);
    // Day of the week by Sakamoto's rule, so the record is a complete SYSTEMTIME.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the previous year, as the offsets table expects, and
    // a result of 0 is Sunday. Example: 2024-03-01 gives (2024 + 506 - 20 + 5 + 2 + 1) % 7 = 5, a
    // Friday.
    int y = t.year - (t.month < 3 ? 1 : 0);
    t.dayOfWeek = (y + y / 4 - y / 100 + y / 400 + offsets[t.month - 1] + t.day) % 7;
    return t;
}

}  // namespace brx::zip::format
