// Testing entries ahead on worker threads. Each worker reads the archive through a handle of
// its own, inflates an entry and computes its CRC, and keeps only what the calling thread must
// report: the size of every piece of data the entry gave, in order, and how the entry ended.
// The calling thread takes the results in archive order and reports them exactly as it would
// have when testing the entry itself: progress, Pump() and the cancel check after each piece.
//
// While the calling thread would wait for a worker, it checks the next free entry itself.
// Workers never run further ahead than a small window of entries, and each holds one input and
// one output buffer: memory does not grow with the archive. A worker that is told to stop (the
// calling thread cancelled or failed) leaves its entry at the next buffer; nothing it computed
// is reported.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/Files.h"

namespace brx::zip {

class InflateAhead {
  public:
    // What a worker needs of an entry; copied, so that the calling thread may change its own
    // records meanwhile.
    struct Entry {
        std::uint64_t offset = 0;  // of the local header
        std::uint64_t compressedSize = 0;
        std::uint64_t uncompressedSize = 0;
        std::uint32_t crc = 0;
        std::uint16_t method = 0;
        bool encrypted = false;
        bool folderWithoutData = false;
    };

    enum class Outcome {
        Good,
        Noted,     // the entry is bad; `text` says why
        Fatal,     // the archive cannot be read on: `kind` and `text`
        Failed,    // something unforeseen: `exception`
        OnCaller,  // the worker left the entry to the calling thread
    };

    struct Result {
        std::vector<std::uint32_t> pieces;  // sizes of the data pieces, in order
        Outcome outcome = Outcome::Good;
        ErrorKind kind = ErrorKind::EFatalUnzipError;
        std::string text;
        std::exception_ptr exception;
        bool done = false;
    };

    // The first handle is the calling thread's, for the entries it checks itself while waiting;
    // one worker per further handle. Every handle reads the same single-file archive.
    InflateAhead(std::vector<Entry> entries, std::vector<platform::File> handles);
    ~InflateAhead();
    InflateAhead(const InflateAhead&) = delete;
    InflateAhead& operator=(const InflateAhead&) = delete;

    // The result of the next entry in order; waits for a worker to finish it.
    Result next();

    // How many entries a worker may be ahead of the calling thread.
    static constexpr std::size_t kWindow = 32;

  private:
    class Checker;
    // The next entry no thread has taken yet, if the window allows; called under the lock.
    std::optional<std::size_t> claim();
    Result checkOne(Checker& checker, std::size_t index);
    void store(std::size_t index, Result result);
    void work(Checker& checker);

    const std::vector<Entry> m_entries;
    std::vector<Result> m_slots;  // ring of kWindow results
    std::size_t m_claimed = 0;    // the next entry a worker takes
    std::size_t m_taken = 0;      // the next entry the calling thread takes
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    bool m_callerWaiting = false;
    int m_workersWaiting = 0;
    std::unique_ptr<Checker> m_own;   // the calling thread's
    std::condition_variable m_room;   // a slot became free, or stop
    std::condition_variable m_ready;  // a result is done
    std::vector<std::thread> m_threads;
};

}  // namespace brx::zip
