/*
 * A thread started with the object waits on a condition variable for up to the limit. The
 * destructor sets the flag under the mutex, notifies and joins. If the limit passes first, the
 * thread prints the label and ends the process with exit code 124.
 */
#include "support/Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace brx::test {

Watchdog::Watchdog(std::chrono::seconds limit, std::string what) {
    m_thread = std::thread([this, limit, what = std::move(what)] {
        std::unique_lock lock(m_mutex);
        // The predicate also covers a destructor that ran before the wait began, and spurious
        // wakeups.
        if (m_done.wait_for(lock, limit, [this] { return m_finished; })) return;
        std::fprintf(stderr, "%s: still running after %lld s, given up\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // _Exit runs no destructors or atexit handlers, so a hung main thread cannot hold up the
        // exit.
        std::_Exit(124);
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
}

}  // namespace brx::test
