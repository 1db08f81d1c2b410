/*
 * Keeps DOS attribute bits for host files in one of three places. An NTFS attribute is used when
 * the volume exposes one, then a text extended attribute, and otherwise the owner's write
 * permission. Reading tries these in that order and falls back to a guess from stat. Writing runs
 * one template over two targets that offer the same stat, get, set and mode calls, one by path and
 * one by open descriptor. A cleared archive bit is saved together with the file's modification
 * time at that moment. A later read sets the bit again if that time no longer matches.
 */
#include "platform/hosted/DosAttributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/Files.h"

namespace brx::platform::hosted {

namespace {

constexpr const char* kUserAttribute = "user.DOSATTRIB";
constexpr const char* kNtfsAttribute = "system.ntfs_attrib";
// Only these four bits are stored. Directory and normal are worked out from stat on every read, so
// both stores mask them out.
constexpr std::uint32_t kStoredBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

struct Stored {
    std::uint32_t bits = 0;
    bool hasClearedTime = false;
    std::int64_t clearedSeconds = 0;
    std::int64_t clearedNanoseconds = 0;
};

// Fails only when the text has no hex prefix. A malformed cleared part leaves hasClearedTime
// false, and a read then treats the file as changed. Example: "0x00 cleared=12.000000500" gives
// seconds 12 and nanoseconds 500.
std::optional<Stored> parseStored(const char* text) {
    Stored stored;
    unsigned int bits = 0;
    if (std::sscanf(text, "0x%x", &bits) != 1) return std::nullopt;
    stored.bits = bits & kStoredBits;
    if (const char* cleared = std::strstr(text, " cleared=")) {
        stored.hasClearedTime =
            std::sscanf(cleared, " cleared=%" SCNd64 ".%" SCNd64, &stored.clearedSeconds,
                        &stored.clearedNanoseconds) == 2;
    }
    return stored;
}

std::uint32_t withDirectory(std::uint32_t bits, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) bits |= kAttrDirectory;
    // An empty set becomes kAttrNormal, so readers never get zero.
    if (bits == 0) bits = kAttrNormal;
    return bits;
}

std::uint32_t attributesWithoutStore(const struct stat& status) {
    std::uint32_t bits =
        (status.st_mode & S_IWUSR) ? 0u : static_cast<std::uint32_t>(kAttrReadOnly);
    // A file we know nothing about is one nobody has backed up yet.
    if (!S_ISDIR(status.st_mode)) bits |= kAttrArchive;
    return withDirectory(bits, status);
}

std::optional<std::uint32_t> readNtfsAttributes(const std::string& hostPath) {
    std::uint32_t raw = 0;
    // A value of any other length counts as absent.
    if (getxattr(hostPath.c_str(), kNtfsAttribute, &raw, sizeof raw) != sizeof raw)
        return std::nullopt;
    return raw;
}

bool modifiedSince(const struct stat& status, const Stored& stored) {
    return status.st_mtim.tv_sec != stored.clearedSeconds ||
           status.st_mtim.tv_nsec != stored.clearedNanoseconds;
}

}  // namespace

// Probes the directory itself: only an ntfs-3g mount answers with a value of the expected size.
bool isNtfsVolume(const std::string& hostDir) {
    return readNtfsAttributes(hostDir).has_value();
}

std::uint32_t readDosAttributes(const std::string& hostPath, const struct stat& status,
                                bool ntfsVolume) {
    if (ntfsVolume) {
        // If the file lacks the NTFS value, the user attribute is tried next.
        if (auto ntfs = readNtfsAttributes(hostPath))
            return withDirectory(*ntfs & kStoredBits, status);
    }
    char text[96];
    // One byte is kept back for the terminator. A longer value makes getxattr fail, and the file
    // is then treated as having no store.
    const ssize_t length = getxattr(hostPath.c_str(), kUserAttribute, text, sizeof text - 1);
    if (length < 0) return attributesWithoutStore(status);
    text[length] = '\0';
    auto stored = parseStored(text);
    if (!stored) return attributesWithoutStore(status);
    std::uint32_t bits = stored->bits;
    // Directories never get archive back here. A file does when no clearing time was saved or its
    // modification time has moved since.
    if (!(bits & kAttrArchive) && !S_ISDIR(status.st_mode) &&
        (!stored->hasClearedTime || modifiedSince(status, *stored)))
        bits |= kAttrArchive;
    return withDirectory(bits, status);
}

namespace {

// The file whose attributes are written, by name or by open descriptor.
struct ByPath {
    const char* path;
    int stat(struct stat* status) const { return ::stat(path, status); }
    ssize_t get(const char* name, void* value, std::size_t size) const {
        return getxattr(path, name, value, size);
    }
    int set(const char* name, const void* value, std::size_t size) const {
        return setxattr(path, name, value, size, 0);
    }
    int mode(mode_t mode) const { return chmod(path, mode); }
};

struct ByDescriptor {
    int fd;
    int stat(struct stat* status) const { return fstat(fd, status); }
    ssize_t get(const char* name, void* value, std::size_t size) const {
        return fgetxattr(fd, name, value, size);
    }
    int set(const char* name, const void* value, std::size_t size) const {
        return fsetxattr(fd, name, value, size, 0);
    }
    int mode(mode_t mode) const { return fchmod(fd, mode); }
};

template <typename Target>
bool writeAttributes(const Target& file, std::uint32_t attributes, bool ntfsVolume) {
    struct stat status {};
    // Stat comes first because the current modification time is written with a cleared archive
    // bit.
    if (file.stat(&status) != 0) return false;
    const std::uint32_t bits = attributes & kStoredBits;
    if (ntfsVolume) {
        std::uint32_t ntfs = 0;
        if (file.get(kNtfsAttribute, &ntfs, sizeof ntfs) == sizeof ntfs) {
            // Bits outside the stored four are kept from the volume's value. Normal is dropped and
            // comes back only when nothing else is left.
            std::uint32_t raw = (ntfs & ~(kStoredBits | kAttrNormal)) | bits;
            if (raw == 0) raw = kAttrNormal;
            return file.set(kNtfsAttribute, &raw, sizeof raw) == 0;
        }
    }
    char text[96];
    if (bits & kAttrArchive) {
        std::snprintf(text, sizeof text, "0x%02X", bits);
    } else {
        // Nanoseconds are padded to nine digits, so parsing returns the same number. Any later
        // write to the file changes this time.
        std::snprintf(text, sizeof text, "0x%02X cleared=%" PRId64 ".%09" PRId64, bits,
                      static_cast<std::int64_t>(status.st_mtim.tv_sec),
                      static_cast<std::int64_t>(status.st_mtim.tv_nsec));
    }
    if (file.set(kUserAttribute, text, std::strlen(text)) == 0) return true;
    // Only these errors mean the file system has no room for the attribute. Other failures report
    // false.
    if (errno != ENOTSUP && errno != EPERM) return false;
    // Without a place for the bits, read-only is all we can keep.
    const mode_t mode = (bits & kAttrReadOnly) ? (status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH))
                                               : (status.st_mode | S_IWUSR);
    // Clearing read-only restores only the owner's write bit. The 07777 mask passes chmod the
    // permission bits without the file type.
    return file.mode(mode & 07777) == 0;
}

}  // namespace

bool writeDosAttributes(const std::string& hostPath, std::uint32_t attributes, bool ntfsVolume) {
    return writeAttributes(ByPath{hostPath.c_str()}, attributes, ntfsVolume);
}

bool writeDosAttributes(int descriptor, std::uint32_t attributes, bool ntfsVolume) {
    return writeAttributes(ByDescriptor{descriptor}, attributes, ntfsVolume);
}

}  // namespace brx::platform::hosted
