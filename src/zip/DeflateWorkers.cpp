/*
 * Deflates independent pieces of data on a pool of worker threads, each with a zlib stream of its
 * own. Callers hand shared pieces to submit, which queues them under one mutex and wakes one
 * worker; a worker takes the oldest piece, deflates it outside the lock and marks it done under
 * the lock, so wait can sleep on the finished condition until that piece's flag is set. The
 * destructor stops every worker and joins it, and pieces still queued then are dropped without
 * being deflated.
 */
#include "zip/DeflateWorkers.h"

#include <zlib.h>

#include <algorithm>

#include "zip/Zlib.h"

namespace brx::zip {

void DeflatePiece(Deflater& deflater, DeflateWorkers::Piece& piece) {
    z_stream& z = deflater.stream();
    // Resets the stream so no state from the piece this deflater did before carries into this one.
    deflater.reset();
    // Priming with the data before the piece lets matches reach back across the piece boundary.
    if (!piece.dictionary.empty() &&
        deflateSetDictionary(&z, piece.dictionary.data(),
                             static_cast<uInt>(piece.dictionary.size())) != Z_OK) {
        piece.failed = true;
        return;
    }
    piece.crc = static_cast<std::uint32_t>(
        crc32(0, piece.input.data(), static_cast<uInt>(piece.input.size())));
    // The bound of a whole stream, and room for the empty block of a sync flush.
    piece.output.resize(deflateBound(&z, static_cast<uLong>(piece.input.size())) + 16);
    z.next_in = piece.input.data();
    z.avail_in = static_cast<uInt>(piece.input.size());
    z.next_out = piece.output.data();
    z.avail_out = static_cast<uInt>(piece.output.size());
    // Only the last piece finishes the stream; the others end on a byte boundary with a sync
    // flush.
    const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR) {
            piece.failed = true;
            return;
        }
        // A sync flush is complete once deflate stops with output room left; otherwise the buffer
        // was too small.
        const bool complete = piece.last ? status == Z_STREAM_END : z.avail_out > 0;
        if (complete) break;
        // Doubling keeps the bytes already produced and points the stream just past them.
        const std::size_t used = piece.output.size() - z.avail_out;
        piece.output.resize(piece.output.size() * 2);
        z.next_out = piece.output.data() + used;
        z.avail_out = static_cast<uInt>(piece.output.size() - used);
    }
    piece.output.resize(piece.output.size() - z.avail_out);
    piece.dataType = z.data_type;
}

unsigned DeflateWorkers::defaultThreads() {
    // Clamped to 1 through 8; a zero from hardware_concurrency, meaning unknown, gives 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

DeflateWorkers::DeflateWorkers(int level, unsigned threads) {
    // At least one worker is started even when zero threads are asked for.
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        m_threads.emplace_back([this, level] { work(level); });
}

DeflateWorkers::~DeflateWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_queued.notify_all();
    for (auto& thread : m_threads) thread.join();
}

void DeflateWorkers::submit(std::shared_ptr<Piece> piece) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(piece));
    }
    m_queued.notify_one();
}

void DeflateWorkers::wait(Piece& piece) {
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return piece.done; });
}

void DeflateWorkers::work(int level) {
    Deflater deflater(level);
    for (;;) {
        std::shared_ptr<Piece> piece;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            // Stopping takes priority over queued work, so a worker exits even while pieces
            // remain.
            if (m_stopping) return;
            piece = std::move(m_queue.front());
            m_queue.pop_front();
        }
        DeflatePiece(deflater, *piece);
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so a waiter checking the flag cannot miss the notification.
            piece->done = true;
        }
        m_finished.notify_all();
    }
}

}  // namespace brx::zip
