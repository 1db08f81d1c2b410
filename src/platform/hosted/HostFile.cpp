/*
 * Implements a Windows-style File over a POSIX descriptor and the small host helpers around it.
 * Reads and writes loop until every byte has moved, retry on EINTR, and store each failure as a
 * Windows error code that lastError then reports. Any write or truncation first asks the optional
 * SpaceCheck, so a drive of fixed capacity can refuse with disk full before any byte is written.
 * The rest lists host directories, turns errno into error codes, owns descriptors through
 * UniqueFd, and replaces a file by writing, syncing and renaming a temporary file beside it.
 */
#include "platform/hosted/HostFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/hosted/DosAttributes.h"

namespace brx::platform::hosted {

namespace {

// Deleter that lets unique_ptr close the DIR stream on every return path of listHostDirectory.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

class HostFile final : public File::Impl {
  public:
    HostFile(int fd, SpaceCheck spaceCheck, bool ntfsVolume)
        : m_fd(fd), m_spaceCheck(std::move(spaceCheck)), m_ntfsVolume(ntfsVolume) {}

    // A count below `bytes` means either end of file or a failure that set m_error, and lastError
    // tells the two apart. For example, asking for 10 bytes with 4 left returns 4, and the next
    // call returns 0.
    std::size_t read(void* buffer, std::size_t bytes) override {
        auto* out = static_cast<char*>(buffer);
        std::size_t total = 0;
        while (total < bytes) {
            const ssize_t got = ::read(m_fd.get(), out + total, bytes - total);
            if (got < 0) {
                if (errno == EINTR) continue;
                m_error = kErrorReadFault;
                break;
            }
            if (got == 0) break;
            total += static_cast<std::size_t>(got);
        }
        return total;
    }

    // The room check runs before anything is written, so a refusal leaves the file untouched. A
    // host error part-way through can leave some bytes written.
    bool write(const void* data, std::size_t bytes) override {
        if (m_spaceCheck && !roomFor(bytes)) {
            m_error = kErrorDiskFull;
            return false;
        }
        const auto* in = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t put = ::write(m_fd.get(), in + done, bytes - done);
            if (put < 0) {
                if (errno == EINTR) continue;
                m_error = errorFromErrno(errno);
                return false;
            }
            done += static_cast<std::size_t>(put);
        }
        return true;
    }

    // Every lseek failure is reported as invalid parameter, whatever errno says.
    std::optional<std::uint64_t> seek(std::int64_t offset, SeekFrom from) override {
        const int whence = from == SeekFrom::Begin     ? SEEK_SET
                           : from == SeekFrom::Current ? SEEK_CUR
                                                       : SEEK_END;
        const off_t position = lseek(m_fd.get(), offset, whence);
        if (position < 0) {
            m_error = kErrorInvalidParameter;
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(position);
    }

    // Returns 0 when fstat fails, which a caller cannot tell apart from an empty file.
    std::uint64_t size() override {
        struct stat status {};
        return fstat(m_fd.get(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    }

    // The check gets the old and the requested size even when the file shrinks, so the SpaceCheck
    // itself has to allow a shrink.
    bool truncate(std::uint64_t size) override {
        if (m_spaceCheck && !m_spaceCheck(this->size(), size)) {
            m_error = kErrorDiskFull;
            return false;
        }
        if (ftruncate(m_fd.get(), static_cast<off_t>(size)) == 0) return true;
        m_error = errorFromErrno(errno);
        return false;
    }

    bool flush() override {
        if (fsync(m_fd.get()) == 0) return true;
        m_error = errorFromErrno(errno);
        return false;
    }

    ErrorCode lastError() const override { return m_error; }

    // UTIME_OMIT leaves the access time alone. The modification time becomes `modified` whole
    // seconds with zero nanoseconds.
    bool setModified(FileTime modified) override {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
        if (futimens(m_fd.get(), times) == 0) return true;
        m_error = errorFromErrno(errno);
        return false;
    }

    // Any failure to store the attributes is reported as access denied.
    bool setAttributes(std::uint32_t attributes) override {
        if (writeDosAttributes(m_fd.get(), attributes, m_ntfsVolume)) return true;
        m_error = kErrorAccessDenied;
        return false;
    }

  private:
    // Only the part of the write past the current end needs room. Example: with size 1000,
    // position 900 and 200 bytes to write, the end is 1100, so the check is asked about 1000
    // growing to 1100. If lseek fails, the position counts as 0.
    bool roomFor(std::size_t bytes) {
        const std::uint64_t current = size();
        const off_t position = lseek(m_fd.get(), 0, SEEK_CUR);
        const std::uint64_t end = static_cast<std::uint64_t>(position < 0 ? 0 : position) + bytes;
        return end <= current || m_spaceCheck(current, end);
    }

    UniqueFd m_fd;
    SpaceCheck m_spaceCheck;
    bool m_ntfsVolume = false;
    // A later successful call does not reset this, so lastError reports the most recent failure.
    ErrorCode m_error = kErrorSuccess;
};

}  // namespace

// Any errno not listed here becomes write fault, even when it came from a read.
ErrorCode errorFromErrno(int error) {
    switch (error) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kErrorAccessDenied;
        case EROFS:
            return kErrorWriteProtect;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case EEXIST:
            return kErrorFileExists;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case ENAMETOOLONG:
        case EINVAL:
            return kErrorInvalidName;
        case EBUSY:
        case ETXTBSY:
            return kErrorSharingViolation;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case ENXIO:
        case ENODEV:
            return kErrorNotReady;
        default:
            return kErrorWriteFault;
    }
}

// Names come in readdir order, unsorted. An unreadable directory and an empty one both give an
// empty list.
std::vector<std::string> listHostDirectory(const std::string& hostDir) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(opendir(hostDir.c_str()));
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    return names;
}

// The HostFile takes the descriptor into a UniqueFd, so it is closed when the File is destroyed.
std::unique_ptr<File::Impl> makeHostFile(int descriptor, SpaceCheck spaceCheck, bool ntfsVolume) {
    return std::make_unique<HostFile>(descriptor, std::move(spaceCheck), ntfsVolume);
}

// The self-check stops a self-move from closing the descriptor it is about to keep.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
}

// O_EXCL makes a clash with an existing file of the temporary name fail instead of writing into
// it. The copy has no space check. fsync runs before rename, so the new content is on disk before
// the name switches. Resetting the file closes the descriptor before the rename.
bool replaceHostFileAtomically(const std::string& hostPath, const std::string& content) {
    // One generator per thread, so threads never share its state.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string temporary = hostPath + ".brx" + std::to_string(random() % 1000000) + ".tmp";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) return false;
    auto file = makeHostFile(fd.release(), nullptr);
    const bool written = file->write(content.data(), content.size()) && file->flush();
    file.reset();
    if (!written || ::rename(temporary.c_str(), hostPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace brx::platform::hosted
