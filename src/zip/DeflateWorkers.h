// Deflate on worker threads. An entry's data is cut into the pieces the writer reads anyway;
// each piece is deflated on its own, primed with the 32 KiB before it, and ends on a byte
// boundary (a sync flush), the last one with the end of the stream. Joined in order, the pieces
// are one ordinary deflate stream that every reader takes, within a few bytes of what one
// stream over the whole data gives.
//
// Only deflate and the CRC run on the workers. Reading the files, writing the archive, the
// cipher, progress, Pump() and the cancel check stay on the calling thread in their order: the
// workers see nothing but bytes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brx::zip {

class DeflateWorkers {
  public:
    struct Piece {
        std::vector<unsigned char> input;
        std::vector<unsigned char> dictionary;  // the end of the data before this piece
        bool first = false;
        bool last = false;
        // Filled in by a worker.
        std::vector<unsigned char> output;
        std::uint32_t crc = 0;
        int dataType = 0;  // zlib's guess, text or binary, of the first piece
        bool failed = false;
        bool done = false;
    };

    // `threads` workers deflating at `level`.
    DeflateWorkers(int level, unsigned threads);
    ~DeflateWorkers();
    DeflateWorkers(const DeflateWorkers&) = delete;
    DeflateWorkers& operator=(const DeflateWorkers&) = delete;

    unsigned threads() const { return static_cast<unsigned>(m_threads.size()); }
    void submit(std::shared_ptr<Piece> piece);
    // Waits until a worker has done the piece.
    void wait(Piece& piece);

    // How many workers a machine with this many cores gets: one per core.
    static unsigned defaultThreads();

  private:
    void work(int level);

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Piece>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

class Deflater;
// Deflates one piece on the calling thread, exactly as a worker would.
void DeflatePiece(Deflater& deflater, DeflateWorkers::Piece& piece);

}  // namespace brx::zip
