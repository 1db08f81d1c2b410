// Files, directories, drives and file attributes, addressed by Windows paths ("C:\WINNT\win.ini").
//
// Paths are UTF-8 strings holding Windows paths: a drive letter, a colon and backslash-separated
// components. Components match without regard to case and 8.3 aliases resolve, as on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace brx::platform {

// DOS file attributes (FILE_ATTRIBUTE_*).
enum FileAttribute : std::uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrNormal = 0x80,
};
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// GetDriveTypeA's answers.
enum class DriveType : std::uint32_t {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

// Seconds since 1970-01-01 00:00:00 UTC; local-time conversion is the System's business.
using FileTime = std::int64_t;

// One directory entry, as FindFirstFile/FindNextFile return it.
struct FileInfo {
    std::string name;       // long name as stored
    std::string shortName;  // 8.3 alias; empty when the long name is already a valid 8.3 name
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    FileTime modified = 0;

    bool isDirectory() const { return (attributes & kAttrDirectory) != 0; }
};

struct DiskSpace {
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
};

enum class OpenMode {
    Read,       // existing file, read only
    Write,      // create or truncate, write only
    CreateNew,  // create, fail with kErrorFileExists when present
    ReadWrite,  // existing file, read and write
};

enum class SeekFrom { Begin, Current, End };

// An open file. Move-only; closing happens in the destructor. Reads and writes are unbuffered
// calls on the underlying file: callers stream through buffers of their own size.
class File {
  public:
    class Impl {
      public:
        virtual ~Impl() = default;
        virtual std::size_t read(void* buffer, std::size_t bytes) = 0;  // 0 at end of file
        [[nodiscard]] virtual bool write(const void* data, std::size_t bytes) = 0;  // all or fail
        virtual std::optional<std::uint64_t> seek(std::int64_t offset, SeekFrom from) = 0;
        virtual std::uint64_t size() = 0;
        [[nodiscard]] virtual bool truncate(std::uint64_t size) = 0;
        [[nodiscard]] virtual bool flush() = 0;
        virtual ErrorCode lastError() const = 0;
        // The modification time and the DOS attributes of the open file, without finding it
        // again by name. False where the handle cannot take them: set them by path instead.
        [[nodiscard]] virtual bool setModified(FileTime) { return false; }
        [[nodiscard]] virtual bool setAttributes(std::uint32_t) { return false; }
    };

    File() = default;
    explicit File(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    File(File&&) noexcept = default;
    File& operator=(File&&) noexcept = default;

    explicit operator bool() const { return m_impl != nullptr; }
    std::size_t read(void* buffer, std::size_t bytes) { return m_impl->read(buffer, bytes); }
    bool write(const void* data, std::size_t bytes) { return m_impl->write(data, bytes); }
    std::optional<std::uint64_t> seek(std::int64_t offset, SeekFrom from = SeekFrom::Begin) {
        return m_impl->seek(offset, from);
    }
    std::uint64_t size() { return m_impl->size(); }
    bool truncate(std::uint64_t size) { return m_impl->truncate(size); }
    bool flush() { return m_impl->flush(); }
    ErrorCode lastError() const { return m_impl->lastError(); }
    bool setModified(FileTime modified) { return m_impl->setModified(modified); }
    bool setAttributes(std::uint32_t attributes) { return m_impl->setAttributes(attributes); }
    void close() { m_impl.reset(); }

  private:
    std::unique_ptr<Impl> m_impl;
};

// Result of an operation that can fail with a Windows error.
struct OpenResult {
    File file;
    ErrorCode error = kErrorSuccess;
};

// A file being written that takes its name only once it is whole (Files::createNew). Until
// place() names it, no program sees a half-written file under any wanted name; dropped unplaced,
// it leaves nothing behind. Where the platform can, it has no name at all meanwhile, so that not
// even a crash leaves it; elsewhere a temporary "brxNNNN.TMP" beside the target stands in.
class NewFile {
  public:
    // Gives the file the name `target` (in the folder it was made in), replacing a file of that
    // name as Files::replaceFile does; the file is closed afterwards either way.
    using Place = std::function<ErrorCode(File& file, const std::string& target)>;
    // Removes what an unplaced file left; called with the file closed.
    using Discard = std::function<void()>;

    NewFile() = default;
    NewFile(File file, Place place, Discard discard)
        : m_file(std::move(file)), m_place(std::move(place)), m_discard(std::move(discard)) {}
    NewFile(NewFile&& other) noexcept { *this = std::move(other); }
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() { drop(); }

    explicit operator bool() const { return static_cast<bool>(m_file); }
    File& file() { return m_file; }
    [[nodiscard]] ErrorCode place(const std::string& target);

  private:
    void drop();

    File m_file;
    Place m_place;
    Discard m_discard;
};

struct NewFileResult {
    NewFile file;
    ErrorCode error = kErrorSuccess;
};

class Files {
  public:
    virtual ~Files() = default;

    // --- files and directories ------------------------------------------------------------
    virtual OpenResult open(const std::string& path, OpenMode mode) = 0;
    // One file's entry. Its shortName stays empty: aliases come from find and shortPathName.
    virtual std::optional<FileInfo> stat(const std::string& path) = 0;
    bool exists(const std::string& path) { return stat(path).has_value(); }
    bool isDirectory(const std::string& path) {
        auto info = stat(path);
        return info && info->isDirectory();
    }
    // FindFirstFile/FindNextFile over "DIR\MASK" ('*' and '?', matched against the long and the
    // short name as Windows does). "." and ".." are not returned.
    virtual std::vector<FileInfo> find(const std::string& pattern) = 0;
    // Whether a folder's entries can be listed: what FindFirstFile on "DIR\*" fails with, or
    // kErrorSuccess, also for an empty folder. An empty find alone cannot tell the two apart.
    virtual ErrorCode folderReadable(const std::string& folder) {
        return isDirectory(folder) ? kErrorSuccess : kErrorPathNotFound;
    }
    [[nodiscard]] virtual ErrorCode createDirectory(const std::string& path) = 0;
    [[nodiscard]] virtual ErrorCode removeDirectory(const std::string& path) = 0;  // must be empty
    [[nodiscard]] virtual ErrorCode deleteFile(
        const std::string& path) = 0;  // read-only files refuse
    [[nodiscard]] virtual ErrorCode moveFile(const std::string& from,
                                             const std::string& to) = 0;  // MoveFileA
    // MoveFileExA with MOVEFILE_REPLACE_EXISTING: `from` takes the place of `to` (a file), at
    // once where the platform can, so that `to` is never missing or half written.
    [[nodiscard]] virtual ErrorCode replaceFile(const std::string& from, const std::string& to) {
        if (exists(to)) {
            if (ErrorCode error = deleteFile(to); error != kErrorSuccess) return error;
        }
        return moveFile(from, to);
    }
    [[nodiscard]] virtual ErrorCode copyFile(const std::string& from, const std::string& to,
                                             bool failIfExists) = 0;  // keeps time and attributes
    // A new, empty file in `folder` (an existing directory), open for writing, that is named
    // only by NewFile::place. This one makes a temporary file "brxNNNN.TMP" through open()
    // and renames it into place through replaceFile().
    virtual NewFileResult createNew(const std::string& folder);
    // createNew for a helper thread: safe to call from any thread while the program goes on
    // with any other call. It makes a file only where the platform can do so without a name and
    // without looking anything up (`folder` spelt as stored, and there), so that nobody can
    // tell it was made early; an empty NewFile says it cannot, and the file is made later with
    // createNew. The file may be placed anywhere on the same drive.
    virtual NewFile createNewOnAnyThread(const std::string& folder) {
        (void)folder;
        return {};
    }

  protected:
    // A name "brxNNNN.TMP" in `folder` (ending in a backslash) for a temporary file, a new one
    // at every call; it may exist already.
    static std::string temporaryName(const std::string& folder);
    // How many names createNew tries before it gives up: as many as there are.
    static constexpr unsigned kTemporaryAttempts = 0xFFFF;

  public:
    [[nodiscard]] virtual ErrorCode setFileTime(const std::string& path, FileTime modified) = 0;

    // --- attributes -------------------------------------------------------------------------
    // The archive bit is set again when the file was changed after it was last cleared, also
    // when the change came from outside the program.
    virtual std::uint32_t getAttributes(const std::string& path) = 0;  // kInvalidAttributes
    [[nodiscard]] virtual ErrorCode setAttributes(const std::string& path,
                                                  std::uint32_t attributes) = 0;

    // --- names --------------------------------------------------------------------------------
    // GetShortPathNameA: the 8.3 form of an existing path; nullopt when it does not exist.
    virtual std::optional<std::string> shortPathName(const std::string& path) = 0;
    // The existing path with every component in its stored spelling; nullopt when absent.
    virtual std::optional<std::string> longPathName(const std::string& path) = 0;

    // --- drives -------------------------------------------------------------------------------
    // Root like "C:\" (or any path on the drive).
    virtual DriveType driveType(const std::string& root) = 0;
    // Removable media present (or any other kind of drive that exists).
    virtual bool driveReady(const std::string& root) = 0;
    virtual std::optional<DiskSpace> diskFreeSpace(const std::string& root) = 0;
    virtual std::string volumeLabel(const std::string& root) = 0;
    // Letters of every drive, in order ("ACD").
    virtual std::string logicalDrives() = 0;
    // SHFormatDrive's effect on the media: empties the drive. The dialog is the window's.
    [[nodiscard]] virtual ErrorCode formatDrive(const std::string& root) = 0;
};

// Removes a file nobody wants any more: a temporary, or what a failed write had begun. Should
// that fail too there is nothing better to do; the file is no more than a crash would leave.
inline void discardFile(Files& files, const std::string& path) {
    (void)files.deleteFile(path);
}

}  // namespace brx::platform
