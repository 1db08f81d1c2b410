/*
 * Writes an archive into one or more part files, each with a byte budget in Part::room. Small
 * writes collect in m_pending and reach the disk in buffer-sized batches. m_flushed counts the
 * bytes already on disk and m_used all bytes of the part, so m_used equals m_flushed plus the
 * pending size. When a part is full, nextPart closes it, reports it through partDone and opens the
 * part that nextPart supplies.
 */
#include "zip/ArchiveOutput.h"

#include <algorithm>
#include <cstring>

#include "zip/ZipJob.h"

namespace brx::zip {

ArchiveOutput::ArchiveOutput(platform::Files& files, NextPart nextPart, PartDone partDone)
    : m_files(files), m_nextPart(std::move(nextPart)), m_partDone(std::move(partDone)) {
    // Pending never grows past kStreamBufferSize, so this reserve keeps it from reallocating.
    m_pending.reserve(kStreamBufferSize);
}

ArchiveOutput::~ArchiveOutput() = default;

void ArchiveOutput::open(const Part& part) {
    auto opened = m_files.open(part.name, platform::OpenMode::Write);
    if (!opened.file) failToCreate(part.name, opened.error);
    m_file = std::move(opened.file);
    m_part = part;
    m_used = 0;
    m_flushed = 0;
}

// Only a full disk is a matter of room. A part that cannot be made at all (its folder is
// missing, the drive is read-only or a CD, the name is refused) says so, or the user would
// go looking for free space that would not help.
void ArchiveOutput::failToCreate(const std::string& name, platform::ErrorCode error) {
    if (error == platform::kErrorDiskFull || error == platform::kErrorHandleDiskFull)
        Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
    std::string shown = name;
    const std::string suffix = kTemporarySuffix;
    // The message shows the part's name without the temporary suffix.
    if (shown.size() > suffix.size() && shown.ends_with(suffix))
        shown.resize(shown.size() - suffix.size());
    Fail(ErrorKind::ECantCreate, kMsgUnableToCreate + shown);
}

void ArchiveOutput::fitRecord(std::size_t size, bool localHeader) {
    const std::uint64_t left = m_part.room - m_used;
    // A local header needs at least one byte left after it, while other records may fill the part
    // exactly. With room 100, used 90 and size 10, a local header moves to the next part and any
    // other record stays.
    if (left > size || (!localHeader && left == size)) return;
    nextPart();
    // Fails when even an empty new part has no more room than the record needs.
    if (m_part.room <= size) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
}

void ArchiveOutput::writeRecord(const std::string& bytes) {
    append(bytes.data(), bytes.size());
}

void ArchiveOutput::writeData(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (m_used == m_part.room) nextPart();
        // Data is split at part boundaries: with room 100, used 95 and 12 bytes, 5 go here and 7
        // go to the next part.
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, m_part.room - m_used));
        append(bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
}

void ArchiveOutput::append(const void* data, std::size_t size) {
    // Offsets in the format are 32-bit: a part cannot grow beyond 4 GB.
    if (m_used + size > 0xFFFFFFFFull) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Flushing first keeps the bytes in file order before a large block is written straight
    // through.
    if (m_pending.size() + size > kStreamBufferSize) flush();
    if (size >= kStreamBufferSize) {
        if (!m_file.write(bytes, size)) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
        m_flushed += size;
    } else {
        m_pending.insert(m_pending.end(), bytes, bytes + size);
    }
    m_used += size;
}

void ArchiveOutput::flush() {
    if (m_pending.empty()) return;
    if (!m_file.write(m_pending.data(), m_pending.size()))
        Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
    m_flushed += m_pending.size();
    m_pending.clear();
}

void ArchiveOutput::patch(std::uint64_t offset, const std::string& bytes) {
    if (offset >= m_flushed) {
        // The patched bytes must lie wholly inside the pending buffer.
        std::memcpy(m_pending.data() + (offset - m_flushed), bytes.data(), bytes.size());
        return;
    }
    // Pending bytes go to disk before the seek, so a patch reaching into them is not overwritten
    // later. The file is then put back at its end for further appends.
    flush();
    if (!m_file.seek(static_cast<std::int64_t>(offset)) ||
        !m_file.write(bytes.data(), bytes.size()) || !m_file.seek(0, platform::SeekFrom::End))
        Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
}

void ArchiveOutput::rewindTo(std::uint64_t offset) {
    if (offset >= m_flushed) {
        m_pending.resize(static_cast<std::size_t>(offset - m_flushed));
    } else {
        m_pending.clear();
        if (!m_file.truncate(offset) || !m_file.seek(static_cast<std::int64_t>(offset)))
            Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
        m_flushed = offset;
    }
    m_used = offset;
}

void ArchiveOutput::nextPart() {
    close();
    if (m_partDone) m_partDone(m_part, m_partIndex);
    ++m_partIndex;
    open(m_nextPart(m_partIndex + 1));
}

void ArchiveOutput::close() {
    if (!m_file) return;
    flush();
    if (!m_file.flush()) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
    m_file.close();
}

// Drops unwritten bytes instead of flushing them, unlike close.
void ArchiveOutput::abandon() {
    m_pending.clear();
    m_file.close();
}

}  // namespace brx::zip
