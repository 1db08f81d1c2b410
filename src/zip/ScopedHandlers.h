// The events a caller installs into the one archive engine for the length of its operation.
#pragma once

#include <utility>

#include "zip/ZipEngine.h"

namespace brx::zip {

// Takes note of the engine's progress, disk, incomplete-archive and pump events when made and
// puts exactly those back when it goes. Handlers installed while it lives may point at objects
// that die with it; once it is gone the next user of the engine finds what was there before,
// never a call into an object that no longer exists. Scopes end in the reverse order of their
// making, as the operations that own them do.
class ScopedHandlers {
  public:
    explicit ScopedHandlers(ZipEngine& engine)
        : m_engine(&engine),
          m_totalPercentDone(engine.OnTotalPercentDone),
          m_getNextDisk(engine.OnGetNextDisk),
          m_inCompleteZip(engine.OnInCompleteZip),
          m_pump(engine.OnPump) {}
    ~ScopedHandlers() { Restore(); }

    ScopedHandlers(const ScopedHandlers&) = delete;
    ScopedHandlers& operator=(const ScopedHandlers&) = delete;
    ScopedHandlers(ScopedHandlers&& other) noexcept
        : m_engine(other.m_engine),
          m_totalPercentDone(std::move(other.m_totalPercentDone)),
          m_getNextDisk(std::move(other.m_getNextDisk)),
          m_inCompleteZip(std::move(other.m_inCompleteZip)),
          m_pump(std::move(other.m_pump)) {
        other.m_engine = nullptr;
    }
    ScopedHandlers& operator=(ScopedHandlers&&) = delete;

  private:
    void Restore() noexcept {
        if (m_engine == nullptr) return;
        m_engine->OnTotalPercentDone = std::move(m_totalPercentDone);
        m_engine->OnGetNextDisk = std::move(m_getNextDisk);
        m_engine->OnInCompleteZip = std::move(m_inCompleteZip);
        m_engine->OnPump = std::move(m_pump);
        m_engine = nullptr;
    }

    ZipEngine* m_engine;
    decltype(ZipEngine::OnTotalPercentDone) m_totalPercentDone;
    decltype(ZipEngine::OnGetNextDisk) m_getNextDisk;
    decltype(ZipEngine::OnInCompleteZip) m_inCompleteZip;
    decltype(ZipEngine::OnPump) m_pump;
};

}  // namespace brx::zip
