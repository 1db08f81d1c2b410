/*
 * Holds what every engine job shares: progress in percent, the pump-and-cancel checkpoint, the
 * loop asking the caller for further parts, DOS time conversion through the platform's local time,
 * and the mapping between Windows names and stored ZIP names. setProgressTotal must come before
 * advance. Every advance ends in checkpoint, which is where a pending cancel request becomes an
 * exception.
 */
#include "zip/ZipJob.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "zip/Paths.h"
#include "zip/ZipFormat.h"

namespace brx::zip {

void Fail(ErrorKind kind, const std::string& message) {
    throw Error(kind, message);
}

ZipJob::ZipJob(ZipEngine& engine) : m_engine(engine) {}

// Rounds to the nearest percent: 1 of 3 bytes gives (100 + 1) / 3 = 33. A zero total reports 0,
// and overshoot is capped at 100.
void ZipJob::advance(std::uint64_t bytes) {
    m_done += bytes;
    int percent = 0;
    if (m_total > 0)
        percent =
            static_cast<int>(std::min<std::uint64_t>((m_done * 100 + m_total / 2) / m_total, 100));
    raisePercent(percent);
    checkpoint();
}

void ZipJob::raisePercent(int percent) {
    if (m_engine.OnTotalPercentDone) m_engine.OnTotalPercentDone(m_engine, percent);
    m_lastPercent = percent;
}

void ZipJob::checkpoint() {
    if (m_engine.OnPump) m_engine.OnPump();
    // The flag is cleared before throwing, so the next operation does not cancel at once.
    if (m_engine.m_cancelRequested) {
        m_engine.m_cancelRequested = false;
        Fail(ErrorKind::EUserCanceled, kMsgUserAborted);
    }
}

std::string ZipJob::requestPart(int nextDisk, bool mustExist, const char* cancelText) {
    // Loops again only when reading and the named file is absent. Without an OnGetNextDisk handler
    // the name is cleared, so the job cancels.
    for (;;) {
        std::string name = m_engine.m_zipName;
        if (m_engine.OnGetNextDisk)
            m_engine.OnGetNextDisk(m_engine, nextDisk, name);
        else
            name.clear();
        if (Trimmed(name).empty()) Fail(ErrorKind::EUserCanceled, cancelText);
        if (!mustExist || files().exists(name)) return name;
    }
}

std::uint32_t ZipJob::dosTimeOf(platform::FileTime time) {
    return format::toDosDateTime(system().toLocal(time));
}

platform::FileTime ZipJob::fileTimeOfDos(std::uint32_t dosDateTime) {
    return system().fromLocal(format::fromDosDateTime(dosDateTime));
}

// Uses UTF-8 with the flag set only when OEM conversion fails, and clears the flag otherwise. It
// then decodes the result so that FileName and PathName match what is stored.
void EncodeStoredName(TZipHeaderInfo& entry, const std::string& windowsName) {
    std::string slashed = windowsName;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (auto oem = platform::utf8ToOem(slashed)) {
        entry.StoredName = std::move(*oem);
        entry.Flags &= static_cast<std::uint16_t>(~format::kFlagUtf8);
    } else {
        entry.StoredName = std::move(slashed);
        entry.Flags |= format::kFlagUtf8;
    }
    entry.FileNameLength = static_cast<std::uint16_t>(entry.StoredName.size());
    DecodeStoredName(entry);
}

void DecodeStoredName(TZipHeaderInfo& entry) {
    std::string name = (entry.Flags & format::kFlagUtf8) ? entry.StoredName
                                                         : platform::oemToUtf8(entry.StoredName);
    std::replace(name.begin(), name.end(), '/', '\\');
    // Example: "docs/a.txt" gives PathName "docs\" and FileName "a.txt". A name ending in a slash
    // leaves FileName empty, which the reader treats as a folder.
    const std::size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        entry.PathName.clear();
        entry.FileName = std::move(name);
    } else {
        entry.PathName = name.substr(0, slash + 1);
        entry.FileName = name.substr(slash + 1);
    }
}

}  // namespace brx::zip
