// One entry's data as it comes out of the archive: stored or deflated, decrypted when a cipher is
// given, streamed through two fixed buffers. Whoever reads an entry (the extraction, the test,
// the workers testing ahead) goes through this one loop; what differs between them is where the
// bytes come from and where the pieces go.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "zip/PkCrypt.h"
#include "zip/ZipJob.h"
#include "zip/Zlib.h"

namespace brx::zip {

class EntryData {
  public:
    EntryData() : m_input(kStreamBufferSize), m_output(kStreamBufferSize) {}

    enum class End {
        Whole,    // the data ended where the entry does
        Damaged,  // the deflate stream is broken, or needs more than the entry holds
        Stopped,  // `read` or `emit` said no
    };

    // Streams `compressed` bytes of entry data. `read(buffer, size)` fills exactly `size` bytes
    // or returns false; `emit(data, size)` takes each piece of plain data in order, and returns
    // false to stop.
    template <typename Read, typename Emit>
    End stream(bool deflated, std::uint64_t compressed, PkCrypt* crypt, Read&& read, Emit&& emit) {
        return deflated ? inflateData(compressed, crypt, read, emit)
                        : copyStored(compressed, crypt, read, emit);
    }

    // A buffer for bytes that come before the data (headers, names), as large as a piece.
    std::vector<unsigned char>& scratch() { return m_input; }

  private:
    template <typename Read>
    bool fill(std::uint64_t& remaining, PkCrypt* crypt, Read& read, std::size_t& chunk) {
        chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, m_input.size()));
        if (!read(m_input.data(), chunk)) return false;
        remaining -= chunk;
        if (crypt) crypt->decrypt(m_input.data(), chunk);
        return true;
    }

    template <typename Read, typename Emit>
    End copyStored(std::uint64_t remaining, PkCrypt* crypt, Read& read, Emit& emit) {
        while (remaining > 0) {
            std::size_t chunk = 0;
            if (!fill(remaining, crypt, read, chunk)) return End::Stopped;
            if (!emit(m_input.data(), chunk)) return End::Stopped;
        }
        return End::Whole;
    }

    template <typename Read, typename Emit>
    End inflateData(std::uint64_t remaining, PkCrypt* crypt, Read& read, Emit& emit) {
        if (!m_inflater)
            m_inflater.emplace();
        else
            m_inflater->reset();
        z_stream& z = m_inflater->stream();
        // Input left over from an entry that failed half-way belongs to that entry; fed to this
        // one, it would make every later entry look damaged too.
        z.next_in = nullptr;
        z.avail_in = 0;
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (remaining == 0) return End::Damaged;  // needs more than the entry holds
                std::size_t chunk = 0;
                if (!fill(remaining, crypt, read, chunk)) return End::Stopped;
                z.next_in = m_input.data();
                z.avail_in = static_cast<uInt>(chunk);
            }
            z.next_out = m_output.data();
            z.avail_out = static_cast<uInt>(m_output.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return End::Damaged;
            const std::size_t produced = m_output.size() - z.avail_out;
            if (produced > 0 && !emit(m_output.data(), produced)) return End::Stopped;
        }
        z.avail_in = 0;
        return End::Whole;
    }

    std::vector<unsigned char> m_input;
    std::vector<unsigned char> m_output;
    std::optional<Inflater> m_inflater;
};

}  // namespace brx::zip
