// Files, directories and drives of a machine, over the host directories of its drives.
//
// A Windows path finds its host file component by component: the exact spelling first, then a
// name that differs only in case (not on a case-sensitive drive), then an 8.3 alias. What does not
// exist yet keeps the spelling given, so new files take the case the program chose. Other programs
// may change the machine at any time, and the next call sees it: the only thing kept between calls
// is the names of folders, checked against the folder's times on every use (FolderListings).
#pragma once

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Files.h"
#include "platform/hosted/FolderListings.h"
#include "platform/hosted/HostFile.h"
#include "platform/hosted/MachineConfig.h"
#include "platform/hosted/WindowsPath.h"

namespace brx::platform::hosted {

class HostedFiles final : public Files {
  public:
    explicit HostedFiles(MachineConfig& machine) : m_machine(machine) {}

    OpenResult open(const std::string& path, OpenMode mode) override;
    std::optional<FileInfo> stat(const std::string& path) override;
    std::vector<FileInfo> find(const std::string& pattern) override;
    ErrorCode folderReadable(const std::string& folder) override;
    ErrorCode createDirectory(const std::string& path) override;
    ErrorCode removeDirectory(const std::string& path) override;
    ErrorCode deleteFile(const std::string& path) override;
    ErrorCode moveFile(const std::string& from, const std::string& to) override;
    ErrorCode replaceFile(const std::string& from, const std::string& to) override;
    ErrorCode copyFile(const std::string& from, const std::string& to, bool failIfExists) override;
    // Where the host file system can (O_TMPFILE, with /proc to name the file later), the new
    // file has no name at all until it is placed: no temporary to create, rename or clean up,
    // and nothing left after a crash.
    NewFileResult createNew(const std::string& folder) override;
    NewFile createNewOnAnyThread(const std::string& folder) override;
    ErrorCode setFileTime(const std::string& path, FileTime modified) override;
    std::uint32_t getAttributes(const std::string& path) override;
    ErrorCode setAttributes(const std::string& path, std::uint32_t attributes) override;
    std::optional<std::string> shortPathName(const std::string& path) override;
    std::optional<std::string> longPathName(const std::string& path) override;
    DriveType driveType(const std::string& root) override;
    bool driveReady(const std::string& root) override;
    std::optional<DiskSpace> diskFreeSpace(const std::string& root) override;
    std::string volumeLabel(const std::string& root) override;
    std::string logicalDrives() override;
    ErrorCode formatDrive(const std::string& root) override;
    // Where the path lives on the host; nullopt when the drive has no host directory. New
    // components keep the case given.
    std::optional<std::string> hostPath(const std::string& path);

    // Writes the whole file through a temporary file beside it that takes its place only when
    // complete and on disk, so that an interrupted write leaves the old file whole. A read-only
    // file refuses; hidden and system stay as they were.
    ErrorCode writeFileAtomically(const std::string& path, const std::string& bytes);

    // The host path of a device path such as "\Device\HarddiskVolume1\WINNT\System32\config\SAM"
    // (through [Devices]) or of a plain Windows path; nullopt when no drive holds it.
    std::optional<std::string> hostPathOfDevicePath(const std::string& devicePath);
    // Whether the host file is the file of a loaded hive, which Windows keeps open.
    bool isFileInUse(const std::string& hostPath);

    // How many times a folder's names were read to find a name in it.
    std::size_t folderReads() const { return m_listings.reads(); }

    // Where a path leads on the host.
    struct Resolved {
        const DriveConfig* drive = nullptr;
        std::string host;
        bool mediaPresent = false;
        bool exists = false;
        bool parentExists = false;
        struct stat status {};                 // of the host file, when it exists
        std::vector<std::string> storedNames;  // spelling on disk of every existing component
    };
    // nullopt for a malformed path or an unknown drive.
    std::optional<Resolved> resolve(const std::string& path);

  private:
    const DriveConfig* drive(char letter) const;
    const DriveConfig* driveOf(const std::string& path) const;
    bool mediaPresent(const DriveConfig& drive) const;
    ErrorCode checkWritable(const Resolved& target) const;
    ErrorCode failureFor(const std::optional<Resolved>& target) const;
    ErrorCode refusalToOpen(const std::optional<Resolved>& target, OpenMode mode);
    std::uint32_t attributesOf(const Resolved& target) const;
    bool onNtfsVolume(const DriveConfig& drive) const;
    std::uint64_t usedBytes(const DriveConfig& drive) const;
    SpaceCheck spaceCheckFor(const DriveConfig& drive) const;
    std::vector<std::string> aliasesOf(const std::string& hostDir,
                                       const std::vector<std::string>& names) const;
    const std::vector<std::string>& aliasesOf(const std::string& hostDir,
                                              FolderListings::Listing& listing) const;
    // A name that differs only in case, unless the drive keeps such names apart, or the long
    // name of an 8.3 alias. `status` is the folder's stat, taken now.
    std::optional<std::string> findComponent(const DriveConfig& drive, const std::string& hostDir,
                                             const struct stat& status, const std::string& name);
    // The program's own changes of a folder's names reach its kept listing: `beforeChange` is
    // called just before creating, renaming or deleting `hostPath`, `afterChange` once it is done.
    std::optional<FolderListings::Stamp> beforeChange(const std::string& hostPath) const;
    // `beforeChange` of a name about to be made in `target`'s folder.
    std::optional<FolderListings::Stamp> parentStamp(const Resolved& target) const;
    void afterChange(const std::string& hostPath,
                     const std::optional<FolderListings::Stamp>& before, bool added);
    void renamed(const std::string& from, const std::optional<FolderListings::Stamp>& sourceBefore,
                 const std::string& to, const std::optional<FolderListings::Stamp>& targetBefore,
                 bool folder);
    ErrorCode copyContent(const std::string& from, const std::string& to, bool failIfExists);
    // The drive on which a file in the folder `parsed` may be made without a name; null where
    // it may not (no such drive, a CD, a drive that counts its space, no /proc to name it by).
    const DriveConfig* unnamedDrive(const std::optional<WindowsPath>& parsed) const;
    // A file without a name in `hostDir` on `root`; empty, with errno in `error`, when refused.
    NewFile unnamedFile(const DriveConfig& root, const std::string& hostDir, int& error);
    // Names the unnamed file open as `descriptor` `target`, replacing a file of that name.
    ErrorCode placeUnnamed(int descriptor, const std::string& target);
    // Links the unnamed file to `hostPath`, which must not exist yet.
    ErrorCode linkUnnamed(int descriptor, const Resolved& target);

    // A folder reached through a name looked up without regard to case or by its alias (a
    // profile reached as C:\DOCUME~1\ADMINI~1\...): the next path through the same folder starts
    // there. It holds while the folders whose names were looked up are unchanged.
    struct FolderMemo {
        std::string key;  // drive and the folder's components, as given
        std::string host;
        std::vector<std::string> storedNames;
        std::vector<std::pair<std::string, FolderListings::Stamp>> looked;
    };
    // The drive and the first `count` components of `path`.
    static std::string folderKey(const WindowsPath& path, std::size_t count);
    bool memoStillHolds(const FolderMemo& memo, struct stat& folder) const;
    void remember(FolderMemo memo);
    // Folders reached through a listing, by the spelling they were asked for: every folder
    // below a profile named by its short name starts there. A few hundred at most.
    static constexpr std::size_t kMaxFolderMemos = 256;

    // When the last name looked up in a folder was missing, the next one in that folder most
    // likely is too (an extraction writing new files): the folder is stat-ed first, and its kept
    // listing tells whether the name is there. That spares the stat of a name that is not; a
    // name that is there turns lookups back to its spelling first.
    std::optional<Resolved> missingInLastFolder(const DriveConfig& root, const std::string& direct,
                                                WindowsPath& parsed);
    std::string m_missingIn;  // the host folder of the last missing name, or empty

    MachineConfig& m_machine;
    std::unordered_map<std::string, FolderMemo> m_folderMemos;
    // Whether a drive's host directory is an NTFS volume (ntfs-3g), which keeps DOS attributes
    // itself. A mount does not change its kind while the program runs.
    mutable std::map<std::string, bool> m_ntfsVolumes;
    mutable std::mutex m_ntfsMutex;  // createNewOnAnyThread asks from other threads
    FolderListings m_listings;
};

}  // namespace brx::platform::hosted
