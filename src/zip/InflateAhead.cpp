#include "zip/InflateAhead.h"

#include <zlib.h>

#include <algorithm>
#include <optional>

#include "zip/ZipEngine.h"
#include "zip/ZipFormat.h"
#include "zip/ZipJob.h"
#include "zip/Zlib.h"

namespace brx::zip {

// Tests one entry at a time through one handle, step for step as the calling thread tests it,
// but keeping the sizes of the pieces instead of reporting them.
class InflateAhead::Checker {
  public:
    Checker(platform::File file, const std::atomic<bool>& stopping)
        : m_file(std::move(file)),
          m_stopping(stopping),
          m_input(kStreamBufferSize),
          m_output(kStreamBufferSize) {}

    void check(const InflateAhead::Entry& entry, InflateAhead::Result& result) {
        if (entry.folderWithoutData) return;
        // The cipher asks for the password on the calling thread's terms: left there.
        if (entry.encrypted) {
            result.outcome = InflateAhead::Outcome::OnCaller;
            return;
        }
        if (!positionAtData(entry)) return noted(result, kMsgNotAZip);
        if (entry.method != format::kMethodStored && entry.method != format::kMethodDeflated)
            return noted(result, kMsgUnknownMethod);
        m_produced = 0;
        m_crc = 0;
        const bool whole = entry.method == format::kMethodStored ? copyStored(entry, result)
                                                                 : inflateData(entry, result);
        if (result.outcome != InflateAhead::Outcome::Good) return;
        if (!whole) return noted(result, kMsgDamagedData);
        if (m_produced != entry.uncompressedSize || m_crc != entry.crc) noted(result, kMsgCrcError);
    }

  private:
    static void noted(InflateAhead::Result& result, const char* text) {
        result.outcome = InflateAhead::Outcome::Noted;
        result.text = text;
    }

    bool readExact(unsigned char* buffer, std::size_t size) {
        while (size > 0) {
            const std::size_t got = m_file.read(buffer, size);
            if (got == 0) return false;
            buffer += got;
            size -= got;
        }
        return true;
    }

    bool positionAtData(const InflateAhead::Entry& entry) {
        m_file.seek(static_cast<std::int64_t>(entry.offset));
        unsigned char fixed[format::kLocalHeaderSize];
        if (!readExact(fixed, sizeof fixed)) return false;
        const auto local = format::parseLocalHeader(fixed);
        if (!local) return false;
        // Read, not skipped by seeking: a name cut off by the end of the file is a bad header.
        std::size_t names =
            static_cast<std::size_t>(local->FileNameLength) + local->ExtraFieldLength;
        while (names > 0) {
            const std::size_t chunk = std::min(names, m_input.size());
            if (!readExact(m_input.data(), chunk)) return false;
            names -= chunk;
        }
        return true;
    }

    // Reads the next piece of entry data; false when the archive ends first, which is fatal,
    // or when the calling thread no longer wants the result.
    bool readData(std::size_t size, InflateAhead::Result& result) {
        if (m_stopping.load(std::memory_order_relaxed)) {
            result.outcome = InflateAhead::Outcome::OnCaller;
            return false;
        }
        if (readExact(m_input.data(), size)) return true;
        result.outcome = InflateAhead::Outcome::Fatal;
        result.kind = ErrorKind::EFatalUnzipError;
        result.text = kMsgPrematureEnd;
        return false;
    }

    bool emit(const InflateAhead::Entry& entry, const unsigned char* data, std::size_t size,
              InflateAhead::Result& result) {
        if (size == 0) return true;
        if (m_produced + size > entry.uncompressedSize) {
            noted(result, kMsgBiggerThanUncompressed);
            return false;
        }
        m_crc = static_cast<std::uint32_t>(crc32(m_crc, data, static_cast<uInt>(size)));
        m_produced += size;
        result.pieces.push_back(static_cast<std::uint32_t>(size));
        return true;
    }

    bool copyStored(const InflateAhead::Entry& entry, InflateAhead::Result& result) {
        std::uint64_t remaining = entry.compressedSize;
        while (remaining > 0) {
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining, m_input.size()));
            if (!readData(chunk, result)) return false;
            remaining -= chunk;
            if (!emit(entry, m_input.data(), chunk, result)) return false;
        }
        return true;
    }

    // False with the outcome still good: the stream is damaged or needs more than the entry.
    bool inflateData(const InflateAhead::Entry& entry, InflateAhead::Result& result) {
        if (!m_inflater)
            m_inflater.emplace();
        else
            m_inflater->reset();
        z_stream& z = m_inflater->stream();
        z.next_in = nullptr;
        z.avail_in = 0;
        std::uint64_t remaining = entry.compressedSize;
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (remaining == 0) return false;
                const std::size_t chunk =
                    static_cast<std::size_t>(std::min<std::uint64_t>(remaining, m_input.size()));
                if (!readData(chunk, result)) return false;
                remaining -= chunk;
                z.next_in = m_input.data();
                z.avail_in = static_cast<uInt>(chunk);
            }
            z.next_out = m_output.data();
            z.avail_out = static_cast<uInt>(m_output.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
            if (!emit(entry, m_output.data(), m_output.size() - z.avail_out, result)) return false;
        }
        z.avail_in = 0;
        return true;
    }

    platform::File m_file;
    const std::atomic<bool>& m_stopping;
    std::vector<unsigned char> m_input;
    std::vector<unsigned char> m_output;
    std::optional<Inflater> m_inflater;
    std::uint64_t m_produced = 0;
    std::uint32_t m_crc = 0;
};

InflateAhead::InflateAhead(std::vector<Entry> entries, std::vector<platform::File> handles)
    : m_entries(std::move(entries)), m_slots(kWindow) {
    auto handle = handles.begin();
    m_own = std::make_unique<Checker>(std::move(*handle++), m_stopping);
    for (; handle != handles.end(); ++handle)
        m_threads.emplace_back([this, checker = std::make_shared<Checker>(
                                          std::move(*handle), m_stopping)] { work(*checker); });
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
    const bool wake = m_workersWaiting > 0;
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
            ++m_workersWaiting;
            m_room.wait(lock, [&] {
                return m_stopping || m_claimed >= m_entries.size() || m_claimed < m_taken + kWindow;
            });
            --m_workersWaiting;
            index = claim();
            if (!index) return;
        }
        store(*index, checkOne(checker, *index));
    }
}

}  // namespace brx::zip
