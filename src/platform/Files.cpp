#include "platform/Files.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace brx::platform {

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        drop();
        m_file = std::move(other.m_file);
        m_place = std::move(other.m_place);
        m_discard = std::move(other.m_discard);
        other.m_place = nullptr;
        other.m_discard = nullptr;
    }
    return *this;
}

ErrorCode NewFile::place(const std::string& target) {
    if (!m_file || !m_place) return kErrorInvalidHandle;
    const ErrorCode placed = m_place(m_file, target);
    m_file.close();
    // Placed, the file is the target's now and nothing is left to remove; not placed, the
    // destructor removes what is left.
    if (placed == kErrorSuccess) m_discard = nullptr;
    m_place = nullptr;
    return placed;
}

void NewFile::drop() {
    m_file.close();
    if (m_discard) m_discard();
    m_discard = nullptr;
    m_place = nullptr;
}

std::string Files::temporaryName(const std::string& folder) {
    // Where the names start: another run writing into the same folder picks others.
    static std::atomic<unsigned> next{std::random_device{}()};
    constexpr unsigned kNames = 0xFFFF;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", next++ % kNames + 1);
    return folder + "brx" + hex + ".TMP";
}

NewFileResult Files::createNew(const std::string& folder) {
    const std::string prefix = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
    NewFileResult result;
    for (unsigned attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string temporary = temporaryName(prefix);
        auto opened = open(temporary, OpenMode::CreateNew);
        if (opened.file) {
            result.file = NewFile(
                std::move(opened.file),
                [this, temporary](File& file, const std::string& target) {
                    // The temporary's handle is closed before the name changes, as Windows
                    // wants it.
                    file.close();
                    return replaceFile(temporary, target);
                },
                [this, temporary] { discardFile(*this, temporary); });
            return result;
        }
        if (opened.error != kErrorFileExists) {
            result.error = opened.error;
            return result;
        }
    }
    result.error = kErrorFileExists;
    return result;
}

}  // namespace brx::platform
