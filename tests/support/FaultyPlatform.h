// A platform whose files fail on purpose, for showing what a failed write leaves behind.
//
// It wraps another platform and passes everything through, except that writes to files below
// one Windows path (a folder, or a drive root such as "Z:\") stop once a budget of bytes is
// used up there: the write that would pass the budget writes nothing and fails with the given
// error, as on a disk that fills up. With a budget of 0 the drive also reports no free space.
// Renames and deletes are refused only when asked for: a failing disk still lets a program
// clean up, but a file held open elsewhere does not go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace brx::test {

class FaultyFiles : public platform::Files {
  public:
    explicit FaultyFiles(platform::Files& inner) : m_inner(inner) {}

    // From now on, writes below `prefix` fail after `bytes` more bytes.
    void FailWritesAfter(std::string prefix, std::uint64_t bytes,
                         platform::ErrorCode error = platform::kErrorDiskFull);
    void Heal() { m_prefix.clear(); }
    // From now on, deletes below `prefix` fail with access denied, as for a file in use.
    void RefuseDeletes(std::string prefix);
    // From now on, files made ahead on helper threads come from the wrapped platform, as if
    // on another file system than any target: naming them fails, as a link across file
    // systems does. Without this, none is made ahead, so that every write counts.
    void MakeFilesAheadElsewhere() { m_aheadElsewhere = true; }
    // A write was refused since the last FailWritesAfter.
    bool Tripped() const { return m_tripped; }

    platform::OpenResult open(const std::string& path, platform::OpenMode mode) override;
    std::optional<platform::FileInfo> stat(const std::string& path) override {
        return m_inner.stat(path);
    }
    std::vector<platform::FileInfo> find(const std::string& pattern) override {
        return m_inner.find(pattern);
    }
    platform::ErrorCode createDirectory(const std::string& path) override {
        return m_inner.createDirectory(path);
    }
    platform::ErrorCode removeDirectory(const std::string& path) override {
        return m_inner.removeDirectory(path);
    }
    platform::ErrorCode deleteFile(const std::string& path) override;
    platform::ErrorCode moveFile(const std::string& from, const std::string& to) override {
        return m_inner.moveFile(from, to);
    }
    platform::ErrorCode replaceFile(const std::string& from, const std::string& to) override {
        return m_inner.replaceFile(from, to);
    }
    // A copy onto the failing place writes its bytes there too: one that does not fit fails
    // and, like the platform's own copy, leaves nothing under the target's name.
    platform::ErrorCode copyFile(const std::string& from, const std::string& to,
                                 bool failIfExists) override;
    platform::NewFile createNewOnAnyThread(const std::string& folder) override;
    platform::ErrorCode setFileTime(const std::string& path, platform::FileTime modified) override {
        return m_inner.setFileTime(path, modified);
    }
    std::uint32_t getAttributes(const std::string& path) override {
        return m_inner.getAttributes(path);
    }
    platform::ErrorCode setAttributes(const std::string& path, std::uint32_t attributes) override {
        return m_inner.setAttributes(path, attributes);
    }
    std::optional<std::string> shortPathName(const std::string& path) override {
        return m_inner.shortPathName(path);
    }
    std::optional<std::string> longPathName(const std::string& path) override {
        return m_inner.longPathName(path);
    }
    platform::DriveType driveType(const std::string& root) override {
        return m_inner.driveType(root);
    }
    bool driveReady(const std::string& root) override { return m_inner.driveReady(root); }
    std::optional<platform::DiskSpace> diskFreeSpace(const std::string& root) override;
    std::string volumeLabel(const std::string& root) override { return m_inner.volumeLabel(root); }
    std::string logicalDrives() override { return m_inner.logicalDrives(); }
    platform::ErrorCode formatDrive(const std::string& root) override {
        return m_inner.formatDrive(root);
    }

  private:
    friend class FaultyFile;
    bool Covers(const std::string& path) const;
    // Takes `bytes` from the budget; false (and nothing taken) when they do not fit.
    bool Spend(std::uint64_t bytes);

    platform::Files& m_inner;
    std::string m_prefix;       // upper case; empty when nothing fails
    std::string m_undeletable;  // upper case; empty when every delete goes through
    std::uint64_t m_budget = 0;
    platform::ErrorCode m_error = platform::kErrorDiskFull;
    bool m_tripped = false;
    bool m_aheadElsewhere = false;
};

class FaultyPlatform : public platform::Platform {
  public:
    explicit FaultyPlatform(platform::Platform& inner) : m_inner(inner), m_files(inner.files()) {}

    FaultyFiles& faultyFiles() { return m_files; }

    platform::Files& files() override { return m_files; }
    platform::System& system() override { return m_inner.system(); }
    platform::Profile& profile() override { return m_inner.profile(); }
    platform::Processes& processes() override { return m_inner.processes(); }
    platform::Shell& shell() override { return m_inner.shell(); }
    platform::Registry& registry() override { return m_inner.registry(); }
    platform::Security& security() override { return m_inner.security(); }

  private:
    platform::Platform& m_inner;
    FaultyFiles m_files;
};

}  // namespace brx::test
