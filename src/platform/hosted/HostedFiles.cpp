/*
 * Maps Windows paths onto host directories configured per drive letter and carries out the Windows
 * file operations on them with POSIX calls, returning Windows error codes. resolve finds each path
 * component by an exact stat first, then by a case-folded or 8.3-alias lookup in a cached folder
 * listing. It also records in Resolved whether the media, the parent and the name exist. Three
 * caches speed this up: listings in m_listings, folder memos checked against the stamps of the
 * folders they were looked up in, and m_missingIn, the folder of the last exactly spelt name found
 * missing. Each change stamps the parent before its host call and reports itself through
 * afterChange, and that call forgets the listing when no stamp was taken.
 */
#include "platform/hosted/HostedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/hosted/DosAttributes.h"
#include "platform/hosted/HostFile.h"
#include "platform/hosted/IniText.h"
#include "platform/hosted/ShortNames.h"

namespace brx::platform::hosted {

namespace {

// Diskettes are allocated in clusters of one sector.
constexpr std::uint64_t kClusterSize = 512;

// Rounds up to whole clusters: 0 → 0, 1 → 1, 512 → 1, 513 → 2.
std::uint64_t clusters(std::uint64_t bytes) {
    return (bytes + kClusterSize - 1) / kClusterSize;
}

bool hostStat(const std::string& hostPath, struct stat& status) {
    return ::stat(hostPath.c_str(), &status) == 0;
}

bool isHostDirectory(const std::string& hostPath) {
    struct stat status {};
    return hostStat(hostPath, status) && S_ISDIR(status.st_mode);
}

// The key (birth time in nanoseconds, inode) is what aliasesOf uses to order names when it gives
// them short names. An empty key is returned when statx fails.
CreationKey creationKey(const std::string& hostPath) {
    struct statx status {};
    if (statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BTIME | STATX_INO, &status) != 0) return {};
    // Without a birth time, the inode number alone still orders names by creation on most
    // file systems.
    if (!(status.stx_mask & STATX_BTIME)) return {0, status.stx_ino};
    return {status.stx_btime.tv_sec * 1'000'000'000LL + status.stx_btime.tv_nsec, status.stx_ino};
}

// Directories report size 0. Only whole seconds of the modification time are kept.
FileInfo infoFor(const std::string& hostPath, const std::string& name, const std::string& alias,
                 const struct stat& status, bool ntfs) {
    FileInfo info;
    info.name = name;
    info.shortName = alias;
    info.attributes = readDosAttributes(hostPath, status, ntfs);
    info.size = S_ISDIR(status.st_mode) ? 0 : static_cast<std::uint64_t>(status.st_size);
    info.modified = status.st_mtim.tv_sec;
    return info;
}

// `dir` must not be empty. A root of "/" gives "/name".
std::string joinHost(const std::string& dir, const std::string& name) {
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The host path of `components` below `root` spelt as given, built in one piece.
std::string directHostPath(const std::string& root, const std::vector<std::string>& components) {
    // The length is counted first so the path is allocated once, with one separator per component.
    // Example: root "/srv/c" with {"a","b"} gives "/srv/c/a/b".
    std::size_t length = root.size();
    for (const auto& component : components) length += component.size() + 1;
    std::string path;
    path.reserve(length);
    path = root;
    for (const auto& component : components) {
        if (path.empty() || path.back() != '/') path += '/';
        path += component;
    }
    return path;
}

// Same device and inode means the same file, even when reached through another name. Always false
// when `other` was not found.
bool sameHostFile(const struct stat& status, const HostedFiles::Resolved& other) {
    return other.exists && status.st_dev == other.status.st_dev &&
           status.st_ino == other.status.st_ino;
}

// Windows lists a directory in the order of its names without regard to case.
void sortByFoldedName(std::vector<std::string>& names) {
    // Pairs of (folded name, original name) sort by the folded name first. Names that differ only
    // in case are then ordered by their original spelling, so their order is stable.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& name : names) keyed.emplace_back(upperCase(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].second);
}

struct SplitPattern {
    std::string directory;
    std::string mask;
};

// "C:\dir\*.txt" → "C:\dir" and "*.txt". Masks cannot go through the path parser, which
// would drop the trailing dot of "*.".
std::optional<SplitPattern> splitPattern(const std::string& pattern) {
    // The directory keeps its trailing separator, so "C:\dir\*.txt" splits into "C:\dir\" and
    // "*.txt". A pattern ending in a separator gets the mask "*", and a pattern with no separator
    // gives nullopt.
    const auto slash = pattern.find_last_of("\\/");
    if (slash == std::string::npos) return std::nullopt;
    SplitPattern split{pattern.substr(0, slash + 1), pattern.substr(slash + 1)};
    if (split.mask.empty()) split.mask = "*";
    return split;
}

}  // namespace

// The letter is upper-cased before the lookup, so "c" and "C" find the same drive.
const DriveConfig* HostedFiles::drive(char letter) const {
    auto it =
        m_machine.drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return it == m_machine.drives.end() ? nullptr : &it->second;
}

// Anything not starting with a letter and ':' has no drive.
const DriveConfig* HostedFiles::driveOf(const std::string& path) const {
    if (path.size() < 2 || path[1] != ':') return nullptr;
    return drive(path[0]);
}

bool HostedFiles::mediaPresent(const DriveConfig& drive) const {
    return isHostDirectory(drive.hostDir);
}

std::uint32_t HostedFiles::attributesOf(const Resolved& target) const {
    return readDosAttributes(target.host, target.status, onNtfsVolume(*target.drive));
}

// The answer is cached per host directory. The mutex matters because unnamedFile, which
// createNewOnAnyThread reaches from other threads, calls this.
bool HostedFiles::onNtfsVolume(const DriveConfig& drive) const {
    std::lock_guard lock(m_ntfsMutex);
    auto known = m_ntfsVolumes.find(drive.hostDir);
    if (known != m_ntfsVolumes.end()) return known->second;
    const bool ntfs = isNtfsVolume(drive.hostDir);
    // A drive without media says nothing yet about the media that comes.
    if (mediaPresent(drive)) m_ntfsVolumes[drive.hostDir] = ntfs;
    return ntfs;
}

std::vector<std::string> HostedFiles::aliasesOf(const std::string& hostDir,
                                                const std::vector<std::string>& names) const {
    // Each name's creation key comes through the callback, in the order of `names`. Callers treat
    // an empty alias as no alias.
    return assignShortNames(
        names, [&](std::size_t i) { return creationKey(joinHost(hostDir, names[i])); });
}

const std::vector<std::string>& HostedFiles::aliasesOf(const std::string& hostDir,
                                                       FolderListings::Listing& listing) const {
    // Aliases are worked out only when first needed and then stored in the listing, so later
    // lookups in that folder reuse them for as long as the listing is kept.
    if (!listing.aliases()) listing.setAliases(aliasesOf(hostDir, listing.names()));
    return *listing.aliases();
}

// A drive that is not case-sensitive matches the folded name in the listing. A case-sensitive
// drive reaches a differently spelt name only through its alias. A name without '~', or one that
// is no valid short name, cannot be an alias, so aliases are never computed for it. Aliases are
// compared with the upper-cased name.
std::optional<std::string> HostedFiles::findComponent(const DriveConfig& drive,
                                                      const std::string& hostDir,
                                                      const struct stat& status,
                                                      const std::string& name) {
    FolderListings::Listing& listing = m_listings.listing(hostDir, status);
    const std::string folded = upperCase(name);
    if (!drive.caseSensitive) {
        if (const std::string* candidate = listing.findFolded(folded)) return *candidate;
    }
    if (name.find('~') == std::string::npos || !isValidShortName(name)) return std::nullopt;
    const std::vector<std::string>& aliases = aliasesOf(hostDir, listing);
    const std::vector<std::string>& names = listing.names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!aliases[i].empty() && aliases[i] == folded) return names[i];
    return std::nullopt;
}

namespace {

// "/a/b/c" → "/a/b" and "c"; host paths here are always absolute and never end in "/".
std::pair<std::string, std::string> splitHost(const std::string& hostPath) {
    // "/a" splits into "/" and "a". A path with no slash gives ".".
    const std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return {".", hostPath};
    return {slash == 0 ? "/" : hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

}  // namespace

// A rename within one folder updates that folder's listing in place, or forgets it when no stamp
// was taken beforehand. A move between folders counts as a removal from the source folder and an
// addition to the target folder.
void HostedFiles::renamed(const std::string& from,
                          const std::optional<FolderListings::Stamp>& sourceBefore,
                          const std::string& to,
                          const std::optional<FolderListings::Stamp>& targetBefore, bool folder) {
    const auto [sourceFolder, sourceName] = splitHost(from);
    const auto [targetFolder, targetName] = splitHost(to);
    if (sourceFolder == targetFolder) {
        if (sourceBefore)
            m_listings.renamed(sourceFolder, sourceName, targetName, *sourceBefore);
        else
            m_listings.forget(sourceFolder);
    } else {
        afterChange(from, sourceBefore, false);
        afterChange(to, targetBefore, true);
    }
    // A renamed folder takes the listings below it along to a new path.
    if (folder) m_listings.forgetTree(from);
}

// Otherwise the parent is stamped now.
std::optional<FolderListings::Stamp> HostedFiles::parentStamp(const Resolved& target) const {
    // Resolving a missing name stats its folder last: that stat is taken before any change.
    if (!target.exists && target.parentExists && S_ISDIR(target.status.st_mode))
        return FolderListings::stampOf(target.status);
    return beforeChange(target.host);
}

std::optional<FolderListings::Stamp> HostedFiles::beforeChange(const std::string& hostPath) const {
    return FolderListings::stampNow(splitHost(hostPath).first);
}

// Without a stamp from before the change, the folder's listing cannot be updated safely, so it is
// dropped and read again on next use.
void HostedFiles::afterChange(const std::string& hostPath,
                              const std::optional<FolderListings::Stamp>& before, bool added) {
    const auto [folder, name] = splitHost(hostPath);
    if (!before) {
        m_listings.forget(folder);
        return;
    }
    if (added)
        m_listings.added(folder, name, *before);
    else
        m_listings.removed(folder, name, *before);
}

// The key is the drive letter and the first `count` components as given. Example: 'C' with
// {"Dir","Sub","f"} and count 2 gives "C\Dir\Sub". Different spellings of the same folder get
// separate memos.
std::string HostedFiles::folderKey(const WindowsPath& path, std::size_t count) {
    std::string key(1, path.drive);
    for (std::size_t i = 0; i < count; ++i) key += "\\" + path.components[i];
    return key;
}

// A full table is emptied whole rather than trimmed one entry at a time, which bounds its size.
// The key is copied out before the memo is moved.
void HostedFiles::remember(FolderMemo memo) {
    if (m_folderMemos.size() >= kMaxFolderMemos) m_folderMemos.clear();
    std::string key = memo.key;
    m_folderMemos.insert_or_assign(std::move(key), std::move(memo));
}

// A memo holds only while its host path is still a directory and every folder listing consulted to
// find it still has the same stamp. On success `folder` holds the folder's stat for the caller.
bool HostedFiles::memoStillHolds(const FolderMemo& memo, struct stat& folder) const {
    if (!hostStat(memo.host, folder) || !S_ISDIR(folder.st_mode)) return false;
    for (const auto& [dir, stamp] : memo.looked) {
        const auto now = FolderListings::stampNow(dir);
        if (!now || !(*now == stamp)) return false;
    }
    return true;
}

// Returns nullopt only for an unparsable path or an unknown drive. Otherwise `host` is the file's
// host path, or for a missing name the path it would have. `storedNames` holds the host spellings
// of the components found, and `status` the stat of the deepest one found.
std::optional<HostedFiles::Resolved> HostedFiles::resolve(const std::string& path) {
    auto parsed = parseWindowsPath(path);
    if (!parsed) return std::nullopt;
    const DriveConfig* root = drive(parsed->drive);
    if (!root) return std::nullopt;

    Resolved result;
    result.drive = root;
    result.host = root->hostDir;

    std::string direct = directHostPath(root->hostDir, parsed->components);
    // A new name in the folder where the last exactly spelt name was missing is settled without
    // any stat of the name.
    if (auto missing = missingInLastFolder(*root, direct, *parsed)) return missing;
    // Most paths come from directory listings in their stored spelling: one stat settles them.
    struct stat status {};
    // A path with no components (a drive root) skips this fast path.
    if (!parsed->components.empty() && hostStat(direct, status)) {
        result.host = std::move(direct);
        result.storedNames = std::move(parsed->components);
        result.mediaPresent = result.exists = result.parentExists = true;
        result.status = status;
        return result;
    }
    // A new file in a folder spelt as stored (every file an extraction writes): one more stat
    // settles the folder (and that the drive has its media), and only the last name is looked
    // for, its exact spelling being known to be missing.
    std::size_t start = 0;
    bool lastExactMissing = false;
    std::vector<std::pair<std::string, FolderListings::Stamp>> looked;
    struct stat folder {};
    // The exact host path of the folder, that is, `direct` without its last name.
    std::string directFolder =
        parsed->components.size() > 1 ? direct.substr(0, direct.rfind('/')) : std::string();
    // Cleared here and set again at the end only if the last name is still missing after the exact
    // folder matched.
    m_missingIn.clear();
    if (parsed->components.size() > 1 && hostStat(directFolder, folder) &&
        S_ISDIR(folder.st_mode)) {
        // Only the last component is left to look up, and its exact stat is skipped because it
        // just failed.
        start = parsed->components.size() - 1;
        lastExactMissing = true;
        result.host = std::move(directFolder);
        result.storedNames.assign(std::make_move_iterator(parsed->components.begin()),
                                  std::make_move_iterator(parsed->components.end() - 1));
        result.status = folder;
    } else if (parsed->components.size() > 1) {
        // The deepest folder of the path found before through a listing: the rest is most
        // likely spelt as stored.
        for (std::size_t count = parsed->components.size() - 1; count > 0 && start == 0; --count) {
            const auto memo = m_folderMemos.find(folderKey(*parsed, count));
            if (memo == m_folderMemos.end() || !memoStillHolds(memo->second, folder)) continue;
            start = count;
            result.host = memo->second.host;
            result.storedNames = memo->second.storedNames;
            result.status = folder;
            // The folders behind the memo carry over, so any memo made deeper down also depends on
            // them.
            looked = memo->second.looked;
        }
    }
    if (start == 0) {
        // No media at the root: the result has no flags set, and failureFor turns that into not
        // ready.
        if (!hostStat(root->hostDir, status) || !S_ISDIR(status.st_mode)) return result;
        result.status = status;
    }
    result.mediaPresent = true;
    // Only a drive root can have its parent settled before the loop. For other paths each
    // component decides it.
    result.parentExists = parsed->components.empty();
    result.exists = true;

    for (std::size_t i = start; i < parsed->components.size(); ++i) {
        const std::string& component = parsed->components[i];
        const bool last = i + 1 == parsed->components.size();
        if (result.exists) {
            std::string exact =
                last && lastExactMissing ? std::string() : joinHost(result.host, component);
            // The exact spelling is tried first; the listing is read only when it fails.
            if (!exact.empty() && hostStat(exact, status)) {
                result.host = std::move(exact);
                result.storedNames.push_back(component);
                result.status = status;
            } else if (auto stored = findComponent(*root, result.host, result.status, component)) {
                // The folder searched is recorded with its stamp, so a memo built on this lookup
                // stops holding once that folder changes.
                looked.emplace_back(result.host, FolderListings::stampOf(result.status));
                result.host = joinHost(result.host, *stored);
                result.storedNames.push_back(*stored);
                // Whether this stat fails is not checked.
                hostStat(result.host, result.status);
            } else {
                result.exists = false;
                // A missing name has an existing parent only when it is the last component.
                result.parentExists = last;
                // The spelling given was looked for first; when it led here it is the path.
                result.host =
                    last && lastExactMissing ? std::move(direct) : joinHost(result.host, component);
            }
            if (result.exists && last) result.parentExists = true;
            // Memos are made only for folders reached through at least one listing lookup. Paths
            // spelt as stored already resolve with plain stats.
            if (result.exists && !last && !looked.empty() && S_ISDIR(result.status.st_mode))
                remember(
                    FolderMemo{folderKey(*parsed, i + 1), result.host, result.storedNames, looked});
        } else {
            // Below a missing component the rest of the path is joined as given.
            result.host = joinHost(result.host, component);
        }
    }
    if (parsed->components.empty()) result.parentExists = true;
    if (lastExactMissing && !result.exists)
        m_missingIn = result.host.substr(0, result.host.rfind('/'));
    return result;
}

// Applies only when the path's folder, spelt exactly, is m_missingIn. Example: with m_missingIn
// "/srv/c/out", "/srv/c/out/new.txt" qualifies, but "/srv/c/outer/x" does not, because of the
// slash-position check.
std::optional<HostedFiles::Resolved> HostedFiles::missingInLastFolder(const DriveConfig& root,
                                                                      const std::string& direct,
                                                                      WindowsPath& parsed) {
    if (m_missingIn.empty() || parsed.components.size() < 2) return std::nullopt;
    const std::size_t slash = direct.rfind('/');
    if (direct.compare(0, slash, m_missingIn) != 0 || slash != m_missingIn.size())
        return std::nullopt;
    struct stat folder {};
    if (!hostStat(m_missingIn, folder) || !S_ISDIR(folder.st_mode)) return std::nullopt;
    const std::string& name = parsed.components.back();
    // Both the exact spelling and the folded or alias forms are checked against the folder's
    // listing.
    if (m_listings.listing(m_missingIn, folder).contains(name) ||
        findComponent(root, m_missingIn, folder, name)) {
        // The name is there: from now on names are looked for first by their spelling.
        m_missingIn.clear();
        return std::nullopt;
    }
    Resolved result;
    result.drive = &root;
    result.host = direct;
    result.mediaPresent = result.parentExists = true;
    result.status = folder;
    result.storedNames.assign(std::make_move_iterator(parsed.components.begin()),
                              std::make_move_iterator(parsed.components.end() - 1));
    return result;
}

std::optional<std::string> HostedFiles::hostPath(const std::string& path) {
    // A path starting with a backslash is treated as a device path.
    if (!path.empty() && path[0] == '\\') return hostPathOfDevicePath(path);
    auto resolved = resolve(path);
    if (!resolved) return std::nullopt;
    return resolved->host;
}

std::optional<std::string> HostedFiles::hostPathOfDevicePath(const std::string& devicePath) {
    if (devicePath.size() >= 2 && devicePath[1] == ':') return hostPath(devicePath);
    std::string path = devicePath;
    if (path.rfind("\\??\\", 0) == 0) return hostPath(path.substr(4));
    for (const auto& [device, letter] : m_machine.devices) {
        if (path.size() < device.size() || !equalNoCase(path.substr(0, device.size()), device))
            continue;
        const std::string rest = path.substr(device.size());
        if (!rest.empty() && rest[0] != '\\') continue;
        return hostPath(std::string{letter, ':'} + (rest.empty() ? "\\" : rest));
    }
    return std::nullopt;
}

// A file is in use when its device and inode equal those of one of the machine's hive files. Hives
// with an empty device entry are ignored.
bool HostedFiles::isFileInUse(const std::string& hostFile) {
    // Only a file named like a hive file can be one; the rest is decided without resolving the
    // hive list, which keeps this cheap enough for every open of a backup.
    const std::string name = upperCase(std::filesystem::path(hostFile).filename().string());
    bool candidate = false;
    for (const auto& [key, device] : m_machine.hives) {
        if (!device.empty() && upperCase(windowsFileName(device)) == name) candidate = true;
    }
    if (!candidate) return false;
    struct stat target {};
    if (!hostStat(hostFile, target)) return false;
    for (const auto& [key, device] : m_machine.hives) {
        if (device.empty() || upperCase(windowsFileName(device)) != name) continue;
        auto hive = hostPathOfDevicePath(device);
        struct stat status {};
        if (hive && hostStat(*hive, status) && status.st_dev == target.st_dev &&
            status.st_ino == target.st_ino)
            return true;
    }
    return false;
}

// The checks run in order: an unresolvable path is path not found, missing media is not ready, a
// missing name in an existing folder is file not found, and a missing folder is path not found.
ErrorCode HostedFiles::failureFor(const std::optional<Resolved>& target) const {
    if (!target) return kErrorPathNotFound;
    if (!target->mediaPresent) return kErrorNotReady;
    if (!target->exists) return target->parentExists ? kErrorFileNotFound : kErrorPathNotFound;
    return kErrorSuccess;
}

// Only CD-ROM drives are read-only here.
ErrorCode HostedFiles::checkWritable(const Resolved& target) const {
    if (target.drive->type == DriveType::CdRom) return kErrorAccessDenied;
    return kErrorSuccess;
}

// Walks the whole drive tree. Each directory counts one cluster, and each file its size rounded up
// to clusters. Example: a folder holding files of 1 and 600 bytes counts 512 + 512 + 1024 = 2048.
// A walk error stops the count with what was added so far, and a file whose size cannot be read is
// skipped.
std::uint64_t HostedFiles::usedBytes(const DriveConfig& drive) const {
    std::uint64_t used = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(drive.hostDir, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code sizeError;
        if (it->is_directory(sizeError)) {
            used += kClusterSize;
        } else {
            const auto size = it->file_size(sizeError);
            if (!sizeError) used += clusters(size) * kClusterSize;
        }
    }
    return used;
}

// Drives without a capacity get no check, so their writes are never refused for space. The lambda
// keeps `this`, so this object must outlive every File given the check. Growth within the same
// cluster count always passes (100 → 500 bytes). Example: with 512 bytes free, growing from 0 to
// 513 bytes needs 1024 and is refused.
SpaceCheck HostedFiles::spaceCheckFor(const DriveConfig& drive) const {
    if (!drive.capacity) return nullptr;
    const DriveConfig copy = drive;
    return [this, copy](std::uint64_t currentSize, std::uint64_t newSize) {
        if (clusters(newSize) <= clusters(currentSize)) return true;
        const std::uint64_t used = usedBytes(copy);
        const std::uint64_t free = used >= *copy.capacity ? 0 : *copy.capacity - used;
        return (clusters(newSize) - clusters(currentSize)) * kClusterSize <= free;
    };
}

namespace {

// Write creates or empties the file, CreateNew fails on an existing file, and ReadWrite never
// creates one.
int openFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::Read:
            return O_CLOEXEC | O_RDONLY;
        case OpenMode::Write:
            return O_CLOEXEC | O_WRONLY | O_CREAT | O_TRUNC;
        case OpenMode::CreateNew:
            return O_CLOEXEC | O_WRONLY | O_CREAT | O_EXCL;
        case OpenMode::ReadWrite:
            return O_CLOEXEC | O_RDWR;
    }
    return O_CLOEXEC | O_RDONLY;
}

bool createsFile(OpenMode mode) {
    return mode == OpenMode::Write || mode == OpenMode::CreateNew;
}

}  // namespace

// Why Windows would refuse to open the file in this mode; kErrorSuccess when it would not.
ErrorCode HostedFiles::refusalToOpen(const std::optional<Resolved>& target, OpenMode mode) {
    if (!target || !target->mediaPresent) return failureFor(target);
    if (!target->exists)
        return createsFile(mode) && target->parentExists ? checkWritable(*target)
                                                         : failureFor(target);
    if (S_ISDIR(target->status.st_mode)) return kErrorAccessDenied;
    if (mode == OpenMode::CreateNew) return kErrorFileExists;
    if (isFileInUse(target->host)) return kErrorSharingViolation;
    if (mode == OpenMode::Read) return kErrorSuccess;
    if (attributesOf(*target) & kAttrReadOnly) return kErrorAccessDenied;
    return checkWritable(*target);
}

OpenResult HostedFiles::open(const std::string& path, OpenMode mode) {
    const auto target = resolve(path);
    OpenResult result;
    result.error = refusalToOpen(target, mode);
    if (result.error != kErrorSuccess) return result;
    // A new file needs a directory entry on a full diskette too.
    if (!target->exists && target->drive->capacity && !spaceCheckFor(*target->drive)(0, 1)) {
        result.error = kErrorDiskFull;
        return result;
    }
    // Stamped before open creates the file, so the listing can take the new name afterwards.
    const auto before = target->exists ? std::nullopt : parentStamp(*target);
    int flags = openFlags(mode);
    // Truncating a file that is empty already changes nothing, yet makes ext4 write the file out
    // when it is closed (its guard for files replaced by truncation): a temporary file that was
    // just made empty would cost a flush each.
    if (target->exists && S_ISREG(target->status.st_mode) && target->status.st_size == 0)
        flags &= ~O_TRUNC;
    const int fd = ::open(target->host.c_str(), flags, 0644);
    if (fd < 0) {
        result.error = errorFromErrno(errno);
        return result;
    }
    // Only a newly created file changes its folder's listing.
    if (!target->exists) afterChange(target->host, before, true);
    result.file =
        File(makeHostFile(fd, mode == OpenMode::Read ? nullptr : spaceCheckFor(*target->drive),
                          onNtfsVolume(*target->drive)));
    return result;
}

std::optional<FileInfo> HostedFiles::stat(const std::string& path) {
    auto target = resolve(path);
    if (!target || !target->exists) return std::nullopt;
    // The alias would cost a look at the whole directory on every call; stat is called for each
    // file of a backup, so aliases come from find and shortPathName only.
    const std::string name =
        target->storedNames.empty() ? std::string() : target->storedNames.back();
    FileInfo info =
        infoFor(target->host, name, std::string(), target->status, onNtfsVolume(*target->drive));
    return info;
}

// Each call reads the folder afresh rather than using the cached listing. A name matches when
// either its long name or its alias fits the mask, and an entry that vanishes before its stat is
// left out.
std::vector<FileInfo> HostedFiles::find(const std::string& pattern) {
    std::vector<FileInfo> found;
    auto split = splitPattern(pattern);
    if (!split) return found;
    auto directory = resolve(split->directory);
    if (!directory || !directory->exists || !isHostDirectory(directory->host)) return found;

    std::vector<std::string> names = listHostDirectory(directory->host);
    // Names Windows cannot show (a backslash inside) stay invisible.
    std::erase_if(names,
                  [](const std::string& name) { return name.find('\\') != std::string::npos; });
    sortByFoldedName(names);
    const std::vector<std::string> aliases = aliasesOf(directory->host, names);
    const bool ntfs = onNtfsVolume(*directory->drive);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!matchesMask(names[i], split->mask) &&
            (aliases[i].empty() || !matchesMask(aliases[i], split->mask)))
            continue;
        const std::string host = joinHost(directory->host, names[i]);
        struct stat status {};
        if (!hostStat(host, status)) continue;
        found.push_back(infoFor(host, names[i], aliases[i], status, ntfs));
    }
    return found;
}

ErrorCode HostedFiles::folderReadable(const std::string& folder) {
    auto target = resolve(folder);
    if (!target || !target->exists) return failureFor(target);
    if (!isHostDirectory(target->host)) return kErrorDirectoryInvalid;
    // Opening and closing the folder tests whether it can be read.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(target->host.c_str()), ::closedir);
    return dir ? kErrorSuccess : errorFromErrno(errno);
}

ErrorCode HostedFiles::createDirectory(const std::string& path) {
    auto target = resolve(path);
    if (!target || !target->mediaPresent) return failureFor(target);
    if (target->exists) return kErrorAlreadyExists;
    if (!target->parentExists) return kErrorPathNotFound;
    if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
    // A new folder needs room for one cluster on a drive with a fixed capacity.
    if (target->drive->capacity && !spaceCheckFor(*target->drive)(0, 1)) return kErrorDiskFull;
    const auto before = parentStamp(*target);
    if (::mkdir(target->host.c_str(), 0755) != 0) return errorFromErrno(errno);
    afterChange(target->host, before, true);
    // The new folder is empty: a name looked for in it next need not read it from the disk.
    m_listings.madeEmpty(target->host);
    return kErrorSuccess;
}

// The drive root is refused before anything else is checked. After removal the folder's own
// listing is forgotten as well.
ErrorCode HostedFiles::removeDirectory(const std::string& path) {
    auto target = resolve(path);
    if (!target || !target->exists) return failureFor(target);
    if (target->storedNames.empty()) return kErrorAccessDenied;  // a drive's root stays
    if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
    if (!isHostDirectory(target->host)) return kErrorDirectoryInvalid;
    const auto before = beforeChange(target->host);
    if (::rmdir(target->host.c_str()) != 0)
        return errno == EEXIST ? kErrorDirNotEmpty : errorFromErrno(errno);
    afterChange(target->host, before, false);
    m_listings.forget(target->host);
    return kErrorSuccess;
}

ErrorCode HostedFiles::deleteFile(const std::string& path) {
    auto target = resolve(path);
    if (!target || !target->exists) return failureFor(target);
    if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
    if (S_ISDIR(target->status.st_mode)) return kErrorAccessDenied;
    // Read-only files are refused before the in-use check.
    if (attributesOf(*target) & kAttrReadOnly) return kErrorAccessDenied;
    if (isFileInUse(target->host)) return kErrorSharingViolation;
    const auto before = beforeChange(target->host);
    if (::unlink(target->host.c_str()) != 0) return errorFromErrno(errno);
    afterChange(target->host, before, false);
    return kErrorSuccess;
}

ErrorCode HostedFiles::copyContent(const std::string& from, const std::string& to,
                                   bool failIfExists) {
    OpenResult source = open(from, OpenMode::Read);
    if (!source.file) return source.error;
    // The check is made before the temporary file is opened.
    if (failIfExists && exists(to)) return kErrorFileExists;
    // The copy is written beside its target and takes the target's name only when whole, so
    // neither a full disk nor a crash leaves a half file under that name, and a file already
    // there stays as it was until then.
    const std::string temporary = to + "~brx";
    OpenResult target = open(temporary, OpenMode::Write);
    if (!target.file) return target.error;
    // The copy is closed before its temporary file is deleted, and the given error is passed on.
    auto abandon = [&](ErrorCode error) {
        target.file.close();
        deleteFile(temporary);
        return error;
    };
    // Copies in chunks of 1 MiB. A short or zero read ends the loop, and lastError tells end of
    // file from a read failure.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t got = source.file.read(buffer.data(), buffer.size());
        if (got == 0) break;
        if (!target.file.write(buffer.data(), got)) return abandon(target.file.lastError());
    }
    if (source.file.lastError() != kErrorSuccess) return abandon(kErrorReadFault);
    if (!target.file.flush()) return abandon(target.file.lastError());
    target.file.close();
    // With failIfExists the copy takes the name through moveFile, which fails if a file has since
    // appeared there. Otherwise replaceFile overwrites it.
    const ErrorCode placed = failIfExists ? moveFile(temporary, to) : replaceFile(temporary, to);
    if (placed != kErrorSuccess) deleteFile(temporary);
    return placed;
}

ErrorCode HostedFiles::copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    auto source = stat(from);
    if (!source) return failureFor(resolve(from));
    if (source->isDirectory()) return kErrorAccessDenied;
    // A copy onto itself would empty the file before reading it; Windows finds it in use.
    if (auto target = resolve(to);
        target && target->exists && !failIfExists && sameHostFile(target->status, *resolve(from)))
        return kErrorSharingViolation;
    if (ErrorCode error = copyContent(from, to, failIfExists); error != kErrorSuccess) return error;
    // The time is set before the attributes, so setFileTime does not interfere with the archive
    // bit. Failures of these two calls are ignored.
    setFileTime(to, source->modified);
    // The copy carries the source's attributes; a copy is a new file for the next backup.
    setAttributes(to, (source->attributes & ~kAttrDirectory & ~kAttrNormal) | kAttrArchive);
    return kErrorSuccess;
}

ErrorCode HostedFiles::moveFile(const std::string& from, const std::string& to) {
    auto source = resolve(from);
    if (!source || !source->exists) return failureFor(source);
    auto target = resolve(to);
    if (!target || !target->mediaPresent) return failureFor(target);
    // A change of case only is a rename of the same file.
    const bool sameFile = target->exists && target->host == source->host;
    if (target->exists && !sameFile) return kErrorAlreadyExists;
    if (!target->parentExists && !sameFile) return kErrorPathNotFound;
    if (ErrorCode error = checkWritable(*source); error != kErrorSuccess) return error;
    if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
    if (isFileInUse(source->host)) return kErrorSharingViolation;

    std::string destination = target->host;
    if (sameFile) {
        destination =
            std::filesystem::path(source->host).parent_path().string() + "/" + windowsFileName(to);
    }
    const bool sameDrive = source->drive == target->drive;
    // A rename into another drive that has a capacity would bypass its space count, so that case
    // skips the rename and copies, and every write of the copy goes through the target's space
    // check.
    if (sameDrive || !target->drive->capacity) {
        const auto sourceBefore = beforeChange(source->host);
        const auto targetBefore = beforeChange(destination);
        if (::rename(source->host.c_str(), destination.c_str()) == 0) {
            renamed(source->host, sourceBefore, destination, targetBefore,
                    S_ISDIR(source->status.st_mode));
            return kErrorSuccess;
        }
    }
    // Reached after a failed rename only when the drives match, so errno is still the rename's.
    if (sameDrive && errno != EXDEV) return errorFromErrno(errno);
    if (isHostDirectory(source->host)) return kErrorNotSameDevice;
    // The copy refuses an existing target. If the delete then fails, both files remain.
    if (ErrorCode error = copyFile(from, to, true); error != kErrorSuccess) return error;
    return deleteFile(from);
}

ErrorCode HostedFiles::replaceFile(const std::string& from, const std::string& to) {
    auto source = resolve(from);
    if (!source || !source->exists) return failureFor(source);
    auto target = resolve(to);
    if (target && target->mediaPresent && !target->exists && target->parentExists &&
        target->drive == source->drive) {
        // Nothing is replaced: a plain rename, without resolving both names once more.
        if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
        if (isFileInUse(source->host)) return kErrorSharingViolation;
        const auto targetBefore = parentStamp(*target);
        // Within one folder a single stamp serves both sides of the rename.
        const auto sourceBefore = splitHost(source->host).first == splitHost(target->host).first
                                      ? targetBefore
                                      : beforeChange(source->host);
        if (::rename(source->host.c_str(), target->host.c_str()) == 0) {
            renamed(source->host, sourceBefore, target->host, targetBefore,
                    S_ISDIR(source->status.st_mode));
            return kErrorSuccess;
        }
        if (errno != EXDEV) return errorFromErrno(errno);
    }
    if (!target || !target->exists || target->drive != source->drive)
        return Files::replaceFile(from, to);
    if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
    if (S_ISDIR(target->status.st_mode)) return kErrorAccessDenied;
    if (attributesOf(*target) & kAttrReadOnly) return kErrorAccessDenied;
    if (isFileInUse(target->host) || isFileInUse(source->host)) return kErrorSharingViolation;
    const auto sourceBefore = beforeChange(source->host);
    const auto targetBefore = beforeChange(target->host);
    if (::rename(source->host.c_str(), target->host.c_str()) != 0) return errorFromErrno(errno);
    renamed(source->host, sourceBefore, target->host, targetBefore,
            S_ISDIR(source->status.st_mode));
    return kErrorSuccess;
}

namespace {

// Unnamed files are named later through their descriptor's entry in /proc.
bool canNameUnnamedFiles() {
    // Checked once per process.
    static const bool procPresent = ::access("/proc/self/fd", X_OK) == 0;
    return procPresent;
}

std::string descriptorPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

}  // namespace

const DriveConfig* HostedFiles::unnamedDrive(const std::optional<WindowsPath>& parsed) const {
    if (!canNameUnnamedFiles() || !parsed) return nullptr;
    const DriveConfig* root = drive(parsed->drive);
    // A drive of fixed capacity counts the space of the files it lists: a file without a name
    // would escape that count. A CD takes no file at all.
    if (!root || root->capacity || root->type == DriveType::CdRom) return nullptr;
    return root;
}

// O_TMPFILE creates a file with no name in hostDir, and the callback later names it through the
// same descriptor, so it must run while the File is still open. On failure `error` receives errno
// and an empty NewFile is returned.
NewFile HostedFiles::unnamedFile(const DriveConfig& root, const std::string& hostDir, int& error) {
    const int fd = ::open(hostDir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return {};
    }
    return NewFile(
        File(makeHostFile(fd, nullptr, onNtfsVolume(root))),
        [this, fd](File&, const std::string& name) { return placeUnnamed(fd, name); }, nullptr);
}

NewFileResult HostedFiles::createNew(const std::string& folder) {
    const auto parsed = parseWindowsPath(folder);
    const DriveConfig* root = unnamedDrive(parsed);
    if (!root) {
        const DriveConfig* known = parsed ? drive(parsed->drive) : nullptr;
        if (!known) return {{}, kErrorPathNotFound};
        if (known->type == DriveType::CdRom) return {{}, kErrorAccessDenied};
        return Files::createNew(folder);
    }
    // The folder spelt as given is most likely the one a file was just looked for in: only
    // when that is no folder is the path resolved.
    int error = 0;
    NewFile made = unnamedFile(*root, directHostPath(root->hostDir, parsed->components), error);
    // Only path-not-found errors lead to a full resolve, since the folder may be stored under
    // another spelling.
    if (!made && (error == ENOENT || error == ENOTDIR)) {
        const auto target = resolve(folder);
        if (!target || !target->mediaPresent) return {{}, failureFor(target)};
        if (!target->exists || !S_ISDIR(target->status.st_mode)) return {{}, kErrorPathNotFound};
        made = unnamedFile(*root, target->host, error);
    }
    if (made) return {std::move(made), kErrorSuccess};
    // A file system without unnamed files (FUSE, older kernels) takes a temporary name.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) return Files::createNew(folder);
    return {{}, errorFromErrno(error)};
}

NewFile HostedFiles::createNewOnAnyThread(const std::string& folder) {
    // Nothing here may touch what the other calls keep (listings, memos): only the machine's
    // drives, which do not change while files are written, are read.
    const auto parsed = parseWindowsPath(folder);
    const DriveConfig* root = unnamedDrive(parsed);
    if (!root) return {};
    int error = 0;
    return unnamedFile(*root, directHostPath(root->hostDir, parsed->components), error);
}

// Linking /proc/self/fd/N with AT_SYMLINK_FOLLOW gives the unnamed file a name. If the name is
// taken, errorFromErrno turns EEXIST into file exists.
ErrorCode HostedFiles::linkUnnamed(int descriptor, const Resolved& target) {
    const auto before = parentStamp(target);
    if (::linkat(AT_FDCWD, descriptorPath(descriptor).c_str(), AT_FDCWD, target.host.c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
        return errorFromErrno(errno);
    afterChange(target.host, before, true);
    return kErrorSuccess;
}

ErrorCode HostedFiles::placeUnnamed(int descriptor, const std::string& name) {
    const auto target = resolve(name);
    if (!target || !target->mediaPresent) return failureFor(target);
    if (!target->exists && !target->parentExists) return kErrorPathNotFound;
    if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
    if (!target->exists) {
        const ErrorCode linked = linkUnnamed(descriptor, *target);
        // A file of that name that came meanwhile is replaced below, as it would have been.
        if (linked != kErrorAlreadyExists && linked != kErrorFileExists) return linked;
    }
    // A file of that name is there: the new one takes a temporary name beside it, then the
    // target's place in one step, so that the target is never missing or half written.
    const std::string folder = name.substr(0, name.rfind('\\') + 1);
    for (unsigned attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string temporary = temporaryName(folder);
        const auto beside = resolve(temporary);
        if (!beside || !beside->parentExists) return failureFor(beside);
        // Names taken on the host are skipped and another is tried, kTemporaryAttempts times at
        // most.
        if (beside->exists) continue;
        const ErrorCode linked = linkUnnamed(descriptor, *beside);
        if (linked == kErrorAlreadyExists || linked == kErrorFileExists) continue;
        if (linked != kErrorSuccess) return linked;
        const ErrorCode replaced = replaceFile(temporary, name);
        // If replacing fails, the linked temporary file is removed again.
        if (replaced != kErrorSuccess) discardFile(*this, temporary);
        return replaced;
    }
    return kErrorFileExists;
}

// Temporary names go from ~brx0.tmp to ~brx99.tmp, opened with CreateNew so names already taken
// are passed over. The renamed temporary brings its own attributes, so the old file's hidden and
// system bits are put back, together with archive. Read-only and directories were refused before
// any writing.
ErrorCode HostedFiles::writeFileAtomically(const std::string& path, const std::string& bytes) {
    const std::uint32_t attributes = getAttributes(path);
    const bool existed = attributes != kInvalidAttributes;
    if (existed && (attributes & (kAttrReadOnly | kAttrDirectory))) return kErrorAccessDenied;

    const std::string directory = windowsParent(path);
    const std::string prefix = directory + (directory.back() == '\\' ? "" : "\\") + "~brx";
    std::string temporary;
    File file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = prefix + std::to_string(attempt) + ".tmp";
        OpenResult opened = open(temporary, OpenMode::CreateNew);
        if (opened.file)
            file = std::move(opened.file);
        else if (opened.error != kErrorFileExists)
            return opened.error;
    }
    if (!file) return kErrorFileExists;
    ErrorCode error = kErrorSuccess;
    if (!file.write(bytes.data(), bytes.size()) || !file.flush()) error = file.lastError();
    file.close();
    if (error == kErrorSuccess) error = replaceFile(temporary, path);
    if (error != kErrorSuccess) {
        deleteFile(temporary);
        return error;
    }
    if (existed && (attributes & (kAttrHidden | kAttrSystem)))
        setAttributes(path, (attributes & (kAttrHidden | kAttrSystem)) | kAttrArchive);
    return kErrorSuccess;
}

ErrorCode HostedFiles::setFileTime(const std::string& path, FileTime modified) {
    auto target = resolve(path);
    if (!target || !target->exists) return failureFor(target);
    if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
    const std::uint32_t before = attributesOf(*target);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
    if (utimensat(AT_FDCWD, target->host.c_str(), times, 0) != 0) return errorFromErrno(errno);
    // Setting a time is no change of content: a cleared archive bit stays cleared.
    if (!(before & kAttrArchive) && !(before & kAttrDirectory))
        writeDosAttributes(target->host, before, onNtfsVolume(*target->drive));
    return kErrorSuccess;
}

std::uint32_t HostedFiles::getAttributes(const std::string& path) {
    auto target = resolve(path);
    if (!target || !target->exists) return kInvalidAttributes;
    return attributesOf(*target);
}

ErrorCode HostedFiles::setAttributes(const std::string& path, std::uint32_t attributes) {
    auto target = resolve(path);
    if (!target || !target->exists) return failureFor(target);
    if (ErrorCode error = checkWritable(*target); error != kErrorSuccess) return error;
    if (!writeDosAttributes(target->host, attributes, onNtfsVolume(*target->drive)))
        return kErrorAccessDenied;
    return kErrorSuccess;
}

// Each stored name that is no valid short name is replaced by its alias from the folder's listing.
// Example: "C:\Long folder\a.txt" becomes "C:\" + that folder's alias + "\a.txt". The spelling of
// names that are already valid short names is kept.
std::optional<std::string> HostedFiles::shortPathName(const std::string& path) {
    auto parsed = parseWindowsPath(path);
    auto target = resolve(path);
    if (!parsed || !target || !target->exists) return std::nullopt;
    std::string shortPath{parsed->drive, ':', '\\'};
    std::string hostDir = target->drive->hostDir;
    for (std::size_t i = 0; i < target->storedNames.size(); ++i) {
        const std::string& name = target->storedNames[i];
        std::string component = name;
        struct stat folder {};
        if (!isValidShortName(name) && hostStat(hostDir, folder)) {
            FolderListings::Listing& listing = m_listings.listing(hostDir, folder);
            const auto& aliases = aliasesOf(hostDir, listing);
            const auto& names = listing.names();
            for (std::size_t j = 0; j < names.size(); ++j)
                if (names[j] == name) component = aliases[j];
        }
        if (i > 0) shortPath += '\\';
        shortPath += component;
        hostDir = joinHost(hostDir, name);
    }
    if (parsed->trailingSeparator && !target->storedNames.empty()) shortPath += '\\';
    return shortPath;
}

// The parsed path with the stored spelling of each component put in.
std::optional<std::string> HostedFiles::longPathName(const std::string& path) {
    auto parsed = parseWindowsPath(path);
    auto target = resolve(path);
    if (!parsed || !target || !target->exists) return std::nullopt;
    WindowsPath stored = *parsed;
    stored.components = target->storedNames;
    return stored.text();
}

DriveType HostedFiles::driveType(const std::string& root) {
    const DriveConfig* config = driveOf(root);
    return config ? config->type : DriveType::NoRootDir;
}

bool HostedFiles::driveReady(const std::string& root) {
    const DriveConfig* config = driveOf(root);
    return config && mediaPresent(*config);
}

std::optional<DiskSpace> HostedFiles::diskFreeSpace(const std::string& root) {
    const DriveConfig* config = driveOf(root);
    if (!config || !mediaPresent(*config)) return std::nullopt;
    // A drive with a fixed capacity reports the capacity minus the counted use, never below 0.
    // Other drives report what the host file system reports.
    if (config->capacity) {
        const std::uint64_t used = usedBytes(*config);
        return DiskSpace{used >= *config->capacity ? 0 : *config->capacity - used,
                         *config->capacity};
    }
    std::error_code error;
    const auto space = std::filesystem::space(config->hostDir, error);
    if (error) return std::nullopt;
    return DiskSpace{space.available, space.capacity};
}

std::string HostedFiles::volumeLabel(const std::string& root) {
    const DriveConfig* config = driveOf(root);
    return config && mediaPresent(*config) ? config->label : std::string();
}

std::string HostedFiles::logicalDrives() {
    std::string letters;
    // The letters come in the iteration order of m_machine.drives.
    for (const auto& [letter, config] : m_machine.drives) letters += letter;
    return letters;
}

// Only removable drives with media can be formatted. The cached listings are dropped first.
// Removal stops at the first error and leaves the remaining entries in place.
ErrorCode HostedFiles::formatDrive(const std::string& root) {
    const DriveConfig* config = driveOf(root);
    if (!config) return kErrorInvalidDrive;
    if (config->type != DriveType::Removable) return kErrorAccessDenied;
    if (!mediaPresent(*config)) return kErrorNotReady;
    m_listings.forgetTree(config->hostDir);
    for (const auto& name : listHostDirectory(config->hostDir)) {
        std::error_code error;
        std::filesystem::remove_all(joinHost(config->hostDir, name), error);
        if (error) return errorFromErrno(error.value());
    }
    return kErrorSuccess;
}

}  // namespace brx::platform::hosted
