/*
 * Wraps a Files implementation so that writes below one path prefix draw on a shared byte budget
 * and fail once it runs out. open wraps each writable file below the prefix in a FaultyFile, whose
 * writes call Spend on the owner; copies to covered targets are charged the same way. Free space
 * below the prefix is capped at the remaining budget. Deletes below a second prefix can be
 * refused, and both prefixes are matched case-blind.
 */
#include "support/FaultyPlatform.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace brx::test {

using namespace brx::platform;

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

// A file below the failing place: its writes draw on the shared budget.
class FaultyFile : public File::Impl {
  public:
    FaultyFile(FaultyFiles& owner, File inner) : m_owner(owner), m_inner(std::move(inner)) {}

    std::size_t read(void* buffer, std::size_t bytes) override {
        return m_inner.read(buffer, bytes);
    }
    // A refused write passes nothing to the inner file and marks this file failed. After that,
    // flush fails and lastError reports the owner's error instead of the inner file's.
    bool write(const void* data, std::size_t bytes) override {
        if (!m_owner.Spend(bytes)) {
            m_failed = true;
            return false;
        }
        return m_inner.write(data, bytes);
    }
    std::optional<std::uint64_t> seek(std::int64_t offset, SeekFrom from) override {
        return m_inner.seek(offset, from);
    }
    std::uint64_t size() override { return m_inner.size(); }
    bool truncate(std::uint64_t size) override { return m_inner.truncate(size); }
    bool flush() override { return !m_failed && m_inner.flush(); }
    ErrorCode lastError() const override {
        return m_failed ? m_owner.m_error : m_inner.lastError();
    }

  private:
    FaultyFiles& m_owner;
    File m_inner;
    bool m_failed = false;
};

void FaultyFiles::FailWritesAfter(std::string prefix, std::uint64_t bytes, ErrorCode error) {
    m_prefix = Upper(std::move(prefix));
    m_budget = bytes;
    m_error = error;
    m_tripped = false;
}

bool FaultyFiles::Covers(const std::string& path) const {
    // The match starts at position 0 and ignores case: with prefix Z:\, both z:\out.dat and
    // Z:\OUT.DAT are covered.
    return !m_prefix.empty() && Upper(path).rfind(m_prefix, 0) == 0;
}

bool FaultyFiles::Spend(std::uint64_t bytes) {
    if (m_prefix.empty()) return true;
    // A write larger than what is left fails whole and takes nothing. With 100 bytes left, writes
    // of 60 and 40 pass and a following 1-byte write trips.
    if (bytes > m_budget) {
        m_tripped = true;
        return false;
    }
    m_budget -= bytes;
    return true;
}

OpenResult FaultyFiles::open(const std::string& path, OpenMode mode) {
    OpenResult opened = m_inner.open(path, mode);
    // Read opens and files outside the prefix come back unwrapped. The wrapper keeps a reference
    // to this object, which must outlive the file.
    if (!opened.file || mode == OpenMode::Read || !Covers(path)) return opened;
    return {File(std::make_unique<FaultyFile>(*this, std::move(opened.file))), opened.error};
}

ErrorCode FaultyFiles::copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    if (!Covers(to)) return m_inner.copyFile(from, to, failIfExists);
    const auto source = m_inner.stat(from);
    // The whole source size is charged up front, so a copy that does not fit never reaches the
    // inner copy. A source that stat cannot see is copied without charge.
    if (source && !Spend(source->size)) return m_error;
    return m_inner.copyFile(from, to, failIfExists);
}

std::optional<DiskSpace> FaultyFiles::diskFreeSpace(const std::string& root) {
    auto space = m_inner.diskFreeSpace(root);
    if (space && Covers(root) && m_budget < space->freeBytes) space->freeBytes = m_budget;
    return space;
}

platform::NewFile FaultyFiles::createNewOnAnyThread(const std::string& folder) {
    // The file is made by the inner platform, but its naming callback always returns
    // kErrorNotSameDevice.
    if (!m_aheadElsewhere) return {};
    platform::NewFile made = m_inner.createNewOnAnyThread(folder);
    if (!made) return made;
    return platform::NewFile(
        std::move(made.file()),
        [](platform::File&, const std::string&) { return platform::kErrorNotSameDevice; }, nullptr);
}

void FaultyFiles::RefuseDeletes(std::string prefix) {
    m_undeletable = Upper(std::move(prefix));
}

platform::ErrorCode FaultyFiles::deleteFile(const std::string& path) {
    if (!m_undeletable.empty() && Upper(path).rfind(m_undeletable, 0) == 0 && m_inner.exists(path))
        return platform::kErrorAccessDenied;
    return m_inner.deleteFile(path);
}

}  // namespace brx::test
