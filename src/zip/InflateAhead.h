// Reading entries ahead on worker threads, for a test or an extraction. Each worker reads the
// archive through a handle of its own, inflates an entry and computes its CRC, and keeps what the
// calling thread needs: the size of every piece of data the entry gave, in order, how the entry
// ended, and for an extraction the plain bytes themselves. The calling thread takes the results
// in archive order and handles them exactly as it would have when reading the entry itself:
// writing, progress, Pump() and the cancel check after each piece. Every file is made, written
// and put in place by the calling thread, in archive order, as before.
//
// While the calling thread would wait for a worker, it reads the next free entry itself.
// Workers never run further ahead than a small window of entries; each holds one input and one
// output buffer, and kept bytes are at most kMaxKept per entry: memory does not grow with the
// archive. A larger entry is left to the calling thread, which streams it. A worker that is told
// to stop (the calling thread cancelled or failed) leaves its entry at the next buffer; nothing
// it computed is reported.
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
        bool keepData = false;  // an extraction: the bytes are wanted, not just checked
        // Where the file of a kept entry may be made and written ahead, in that order of
        // preference (see Files::createNewOnAnyThread), and the time it gets. None: the calling
        // thread makes it.
        std::vector<std::string> folders;
        platform::FileTime modified = 0;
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
        std::vector<unsigned char> data;    // the pieces' bytes, when kept
        // A good entry's file, written whole and with its time, but not placed yet; empty when
        // the calling thread has to make it from `data`.
        platform::NewFile file;
        Outcome outcome = Outcome::Good;
        ErrorKind kind = ErrorKind::EFatalUnzipError;
        std::string text;
        std::exception_ptr exception;
        bool done = false;
    };

    // The first handle is the calling thread's, for the entries it checks itself while waiting;
    // one worker per further handle. Every handle reads the same single-file archive. `files`
    // makes the files of entries that name folders; it may be null when none does.
    InflateAhead(std::vector<Entry> entries, std::vector<platform::File> handles,
                 platform::Files* files = nullptr);
    ~InflateAhead();
    InflateAhead(const InflateAhead&) = delete;
    InflateAhead& operator=(const InflateAhead&) = delete;

    // The result of the next entry in order; waits for a worker to finish it.
    Result next();

    // How many entries a worker may be ahead of the calling thread.
    static constexpr std::size_t kWindow = 32;
    // The most plain bytes kept of one entry: a window full of them stays a few MiB.
    static constexpr std::uint64_t kMaxKept = 256 * 1024;

  private:
    class Checker;
    // The next entry no thread has taken yet, if the window allows; called under the lock.
    std::optional<std::size_t> claim();
    // At least half of the window is free for the workers; called under the lock.
    bool halfFree() const { return m_claimed - m_taken <= kWindow / 2; }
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
