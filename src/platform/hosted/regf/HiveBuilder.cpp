/*
 * Lays out a hive in memory. allocate() packs cells end to end into the open bin and opens a new
 * bin when a cell does not fit, closeBin() turns a bin's unused tail into one free cell, and
 * finish() puts the base block in front. Cell offsets count from the start of the bins, which is
 * where the base block's root cell and each bin's offset field are measured from.
 */
#include "platform/hosted/regf/HiveBuilder.h"

#include <algorithm>
#include <chrono>

namespace brx::platform::hosted::regf {

namespace {

std::size_t roundUp(std::size_t value, std::size_t unit) {
    // roundUp(17, 8) is 24.
    return (value + unit - 1) / unit * unit;
}

}  // namespace

std::uint64_t fileTimeNow() {
    using namespace std::chrono;
    constexpr std::uint64_t kEpochDifference = 116444736000000000ull;  // 1601 to 1970
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
    return kEpochDifference + static_cast<std::uint64_t>(since1970.count() / 100);
}

void HiveBuilder::closeBin() {
    // Any unused tail of the bin is marked as one free cell with a positive size, so the bin can
    // still be walked cell by cell.
    if (m_next == 0) return;
    const std::size_t binEnd = m_bins.size();
    if (m_next < binEnd)
        writeU32(m_bins.data() + m_next, static_cast<std::uint32_t>(binEnd - m_next));
    m_next = 0;
}

void HiveBuilder::openBin(std::size_t minimumCell) {
    closeBin();
    // The bin covers its header and the cell in whole alignment units; resize zero-fills it, which
    // is why new cells come back zeroed.
    const std::size_t size = roundUp(minimumCell + kHbinHeaderSize, kHbinAlignment);
    m_binStart = m_bins.size();
    m_bins.resize(m_binStart + size, 0);
    std::uint8_t* bin = m_bins.data() + m_binStart;
    std::memcpy(bin, "hbin", 4);
    writeU32(bin + kHbinOffset, static_cast<std::uint32_t>(m_binStart));
    writeU32(bin + kHbinSize, static_cast<std::uint32_t>(size));
    m_next = m_binStart + kHbinHeaderSize;
}

std::uint32_t HiveBuilder::allocate(std::size_t dataSize) {
    // Four bytes for the size field, rounded to 8: 13 data bytes give a 24-byte cell. The limit
    // keeps the negated size within int32.
    const std::size_t cellSize = roundUp(dataSize + 4, 8);
    if (cellSize > 0x7FFFFFF0u) throw Error(ErrorKind::BadHive, "cell too large");
    if (m_next == 0 || m_next + cellSize > m_bins.size()) openBin(cellSize);
    const auto offset = static_cast<std::uint32_t>(m_next);
    // A negative size marks the cell allocated.
    writeU32(m_bins.data() + offset,
             static_cast<std::uint32_t>(-static_cast<std::int32_t>(cellSize)));
    m_next += cellSize;
    return offset;
}

std::vector<std::uint8_t> HiveBuilder::finish(std::uint32_t rootCell, const Header& header) {
    // An empty builder still gets one bin, whose whole free area closeBin() then writes as a free
    // cell.
    if (m_bins.empty()) openBin(8);
    closeBin();
    std::vector<std::uint8_t> hive(kBaseBlockSize, 0);
    std::uint8_t* base = hive.data();
    std::memcpy(base, "regf", 4);
    // Equal sequence numbers mark the hive as fully written.
    writeU32(base + kBaseSequence1, 1);
    writeU32(base + kBaseSequence2, 1);
    writeU64(base + kBaseTimestamp, header.timestamp);
    writeU32(base + kBaseMajor, 1);
    writeU32(base + kBaseMinor, 3);
    writeU32(base + kBaseType, 0);
    writeU32(base + kBaseFormat, 1);
    writeU32(base + kBaseRootCell, rootCell);
    writeU32(base + kBaseDataSize, static_cast<std::uint32_t>(m_bins.size()));
    writeU32(base + kBaseClustering, 1);
    if (!header.fileName.empty())
        std::memcpy(base + kBaseFileName, header.fileName.data(),
                    std::min(header.fileName.size(), kBaseFileNameSize));
    // Written last, after every other base block field.
    writeU32(base + kBaseChecksum, baseBlockChecksum(base));
    // m_bins starts with the first bin, so this sets that bin's timestamp.
    writeU64(m_bins.data() + kHbinTimestamp, header.timestamp);
    hive.insert(hive.end(), m_bins.begin(), m_bins.end());
    return hive;
}

}  // namespace brx::platform::hosted::regf
