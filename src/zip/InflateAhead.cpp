#include "zip/InflateAhead.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "zip/EntryData.h"
#include "zip/ZipEngine.h"
#include "zip/ZipFormat.h"
#include "zip/ZipJob.h"

namespace brx::zip {

// Reads one entry at a time through one handle, step for step as the calling thread reads it,
// but keeping the sizes of the pieces (and, for an extraction, their bytes) instead of reporting
// them.
class InflateAhead::Checker {
  public:
    Checker(platform::File file, const std::atomic<bool>& stopping, platform::Files* files)
        : m_file(std::move(file)), m_stopping(stopping), m_files(files) {}

    void check(const InflateAhead::Entry& entry, InflateAhead::Result& result) {
        if (entry.folderWithoutData) return;
        // The cipher asks for the password on the calling thread's terms, and data too large to
        // hold goes to its file as it comes: both are left there.
        if (entry.encrypted || (entry.keepData && entry.uncompressedSize > kMaxKept)) {
            result.outcome = InflateAhead::Outcome::OnCaller;
            return;
        }
        if (!positionAtData(entry)) return noted(result, kMsgNotAZip);
        if (entry.method != format::kMethodStored && entry.method != format::kMethodDeflated) {
            // An extraction tells the user about it as it comes to it.
            if (entry.keepData) {
                result.outcome = InflateAhead::Outcome::OnCaller;
                return;
            }
            return noted(result, kMsgUnknownMethod);
        }
        if (entry.method == format::kMethodDeflated && inflateWhole(entry, result)) {
            if (result.outcome == InflateAhead::Outcome::Good) writeAhead(entry, result);
            return;
        }
        if (entry.keepData) result.data.reserve(static_cast<std::size_t>(entry.uncompressedSize));
        std::uint64_t produced = 0;
        std::uint32_t crc = 0;
        const auto read = [&](unsigned char* buffer, std::size_t size) {
            return readData(buffer, size, result);
        };
        const auto emit = [&](const unsigned char* data, std::size_t size) {
            if (produced + size > entry.uncompressedSize) {
                noted(result, kMsgBiggerThanUncompressed);
                return false;
            }
            crc = static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
            produced += size;
            result.pieces.push_back(static_cast<std::uint32_t>(size));
            if (entry.keepData) result.data.insert(result.data.end(), data, data + size);
            return true;
        };
        const auto end = m_data.stream(entry.method == format::kMethodDeflated,
                                       entry.compressedSize, nullptr, read, emit);
        if (result.outcome != InflateAhead::Outcome::Good) return;
        if (end != EntryData::End::Whole) return noted(result, kMsgDamagedData);
        if (produced != entry.uncompressedSize || crc != entry.crc)
            return noted(result, kMsgCrcError);
        writeAhead(entry, result);
    }

  private:
    // A small deflated entry, inflated in one call by libdeflate, which takes half the time of
    // streaming it through zlib. Small means one buffer of input and less than one of output:
    // streamed, it gives its data in one piece, and that one piece is what is reported. Anything
    // that does not come out whole and of its stated size is streamed after all (false), so that
    // a damaged entry reports the very pieces and outcome it always did.
    bool inflateWhole(const InflateAhead::Entry& entry, InflateAhead::Result& result) {
        if (entry.uncompressedSize >= kStreamBufferSize ||
            entry.compressedSize > kStreamBufferSize || m_stopping.load(std::memory_order_relaxed))
            return false;
        const std::uint64_t dataStart = m_position;
        m_packed.resize(static_cast<std::size_t>(entry.compressedSize));
        std::vector<unsigned char>& plain = entry.keepData ? result.data : m_plain;
        plain.resize(static_cast<std::size_t>(entry.uncompressedSize));
        std::size_t produced = 0;
        if (!readExact(m_packed.data(), m_packed.size()) ||
            libdeflate_deflate_decompress(m_decompressor.get(), m_packed.data(), m_packed.size(),
                                          plain.data(), plain.size(),
                                          &produced) != LIBDEFLATE_SUCCESS ||
            produced != plain.size()) {
            plain.clear();
            m_position = dataStart;
            return false;
        }
        if (produced > 0) result.pieces.push_back(static_cast<std::uint32_t>(produced));
        const auto crc = crc32(0, plain.data(), static_cast<uInt>(produced));
        if (crc != entry.crc) noted(result, kMsgCrcError);
        return true;
    }

    struct FreeDecompressor {
        void operator()(libdeflate_decompressor* decompressor) const {
            libdeflate_free_decompressor(decompressor);
        }
    };

    // The good entry's file, made where nobody sees it and written whole. Whatever fails here
    // is left to the calling thread, which meets the same failure in its turn and reports it.
    void writeAhead(const InflateAhead::Entry& entry, InflateAhead::Result& result) {
        if (!m_files || !entry.keepData) return;
        platform::NewFile created;
        for (const auto& folder : entry.folders) {
            created = m_files->createNewOnAnyThread(folder);
            if (created) break;
        }
        if (!created) return;
        if (!result.data.empty() && !created.file().write(result.data.data(), result.data.size()))
            return;
        if (!created.file().setModified(entry.modified)) return;
        result.file = std::move(created);
    }

    static void noted(InflateAhead::Result& result, const char* text) {
        result.outcome = InflateAhead::Outcome::Noted;
        result.text = text;
    }

    // Reads through a window of the archive: small entries lie side by side, and one read
    // brings the headers and data of dozens of them instead of three calls for each.
    bool readExact(unsigned char* buffer, std::size_t size) {
        while (size > 0) {
            if (m_position < m_windowStart || m_position >= m_windowStart + m_window.size()) {
                if (size >= kWindowSize) return readDirect(buffer, size);
                if (!fillWindow()) return false;
            }
            const std::size_t at = static_cast<std::size_t>(m_position - m_windowStart);
            const std::size_t chunk = std::min(size, m_window.size() - at);
            std::memcpy(buffer, m_window.data() + at, chunk);
            buffer += chunk;
            size -= chunk;
            m_position += chunk;
        }
        return true;
    }

    bool fillWindow() {
        m_window.resize(kWindowSize);
        m_file.seek(static_cast<std::int64_t>(m_position));
        std::size_t have = 0;
        while (have < m_window.size()) {
            const std::size_t got = m_file.read(m_window.data() + have, m_window.size() - have);
            if (got == 0) break;
            have += got;
        }
        m_window.resize(have);
        m_windowStart = m_position;
        return have > 0;
    }

    bool readDirect(unsigned char* buffer, std::size_t size) {
        m_file.seek(static_cast<std::int64_t>(m_position));
        while (size > 0) {
            const std::size_t got = m_file.read(buffer, size);
            if (got == 0) return false;
            buffer += got;
            size -= got;
            m_position += got;
        }
        return true;
    }

    bool positionAtData(const InflateAhead::Entry& entry) {
        m_position = entry.offset;
        unsigned char fixed[format::kLocalHeaderSize];
        if (!readExact(fixed, sizeof fixed)) return false;
        const auto local = format::parseLocalHeader(fixed);
        if (!local) return false;
        // Read, not skipped by seeking: a name cut off by the end of the file is a bad header.
        std::size_t names =
            static_cast<std::size_t>(local->FileNameLength) + local->ExtraFieldLength;
        auto& scratch = m_data.scratch();
        while (names > 0) {
            const std::size_t chunk = std::min(names, scratch.size());
            if (!readExact(scratch.data(), chunk)) return false;
            names -= chunk;
        }
        return true;
    }

    // Reads the next piece of entry data; false when the archive ends first, which is fatal,
    // or when the calling thread no longer wants the result.
    bool readData(unsigned char* buffer, std::size_t size, InflateAhead::Result& result) {
        if (m_stopping.load(std::memory_order_relaxed)) {
            result.outcome = InflateAhead::Outcome::OnCaller;
            return false;
        }
        if (readExact(buffer, size)) return true;
        result.outcome = InflateAhead::Outcome::Fatal;
        result.kind = ErrorKind::EFatalUnzipError;
        result.text = kMsgPrematureEnd;
        return false;
    }

    static constexpr std::size_t kWindowSize = 64 * 1024;
    platform::File m_file;
    std::vector<unsigned char> m_window;  // the archive's bytes from m_windowStart on
    std::uint64_t m_windowStart = 0;
    std::uint64_t m_position = 0;  // where the next read starts
    const std::atomic<bool>& m_stopping;
    platform::Files* m_files;
    EntryData m_data;
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> m_decompressor{
        libdeflate_alloc_decompressor()};
    std::vector<unsigned char> m_packed;  // a small entry's deflated data, whole
    std::vector<unsigned char> m_plain;   // and inflated, when only tested
};

InflateAhead::InflateAhead(std::vector<Entry> entries, std::vector<platform::File> handles,
                           platform::Files* files)
    : m_entries(std::move(entries)), m_slots(kWindow) {
    auto handle = handles.begin();
    m_own = std::make_unique<Checker>(std::move(*handle++), m_stopping, files);
    for (; handle != handles.end(); ++handle)
        m_threads.emplace_back(
            [this, checker = std::make_shared<Checker>(std::move(*handle), m_stopping, files)] {
                work(*checker);
            });
}

InflateAhead::~InflateAhead() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    for (auto& thread : m_threads) thread.join();
}

InflateAhead::Result InflateAhead::next() {
    std::unique_lock lock(m_mutex);
    Result& slot = m_slots[m_taken % kWindow];
    // Rather than wait for the workers, this thread checks the next free entry itself: it
    // keeps both cores busy and spares a wake-up per entry. Its result is reported in its turn
    // like any other.
    while (!slot.done) {
        if (const auto index = claim()) {
            lock.unlock();
            store(*index, checkOne(*m_own, *index));
            lock.lock();
            continue;
        }
        m_callerWaiting = true;
        m_ready.wait(lock, [&] { return slot.done; });
        m_callerWaiting = false;
    }
    Result result = std::move(slot);
    slot = Result{};
    ++m_taken;
    const bool wake = m_workersWaiting > 0 && halfFree();
    lock.unlock();
    if (wake) m_room.notify_all();
    return result;
}

std::optional<std::size_t> InflateAhead::claim() {
    if (m_stopping || m_claimed >= m_entries.size() || m_claimed >= m_taken + kWindow)
        return std::nullopt;
    return m_claimed++;
}

InflateAhead::Result InflateAhead::checkOne(Checker& checker, std::size_t index) {
    Result result;
    try {
        checker.check(m_entries[index], result);
    } catch (...) {
        result.outcome = Outcome::Failed;
        result.exception = std::current_exception();
    }
    return result;
}

void InflateAhead::store(std::size_t index, Result result) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        result.done = true;
        m_slots[index % kWindow] = std::move(result);
        wake = m_callerWaiting && index == m_taken;
    }
    if (wake) m_ready.notify_one();
}

void InflateAhead::work(Checker& checker) {
    for (;;) {
        std::optional<std::size_t> index;
        {
            std::unique_lock lock(m_mutex);
            index = claim();
            if (!index) {
                if (m_stopping || m_claimed >= m_entries.size()) return;
                // A full window: sleep until half of it is free, not until one slot is, so that
                // a worker wakes once per run of entries instead of once per entry.
                ++m_workersWaiting;
                m_room.wait(lock, [&] {
                    return m_stopping || m_claimed >= m_entries.size() || halfFree();
                });
                --m_workersWaiting;
                continue;
            }
        }
        store(*index, checkOne(checker, *index));
    }
}

}  // namespace brx::zip
