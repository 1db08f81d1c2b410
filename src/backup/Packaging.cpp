/*
 * Backs up and restores files by driving the zip engine and the file system: single files are
 * packed into archives or copied, folders and profile folders go into one archive or are copied as
 * a tree, and archives are unpacked again. Packaging holds the engine, the UI, the shared run
 * state and its options. InstallEngineHandlers must run before an archive is written so that the
 * engine's progress, next-disk and incomplete-archive events come back here. Results are recorded
 * in the run state as a file count, an error flag and warning lines. An error of kind RunEnded
 * stops the whole run, and callers pass it on unchanged.
 */
#include "backup/Packaging.h"

#include <algorithm>
#include <cctype>

#include "backup/Deleting.h"
#include "backup/Paths.h"
#include "core/Program.h"
#include "files/Mask.h"
#include "zip/Paths.h"

namespace brx::backup {

using brx::files::MatchesMask;
using platform::equalNoCase;
using platform::folderPart;
using platform::upperCase;

namespace {

// Size of each read when copying a file: 256 KiB are read, written and followed by a UI pump
// before the next read.
constexpr std::size_t kCopyBuffer = 256 * 1024;
// Per-user shell folders, read under HKEY_CURRENT_USER by ProfileSources.
constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Shell folders shared by all users, read under HKEY_LOCAL_MACHINE, where the values carry a
// "Common " prefix.
constexpr const char* kCommonShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders";
// Title prefix removed before progress is shown in the application title; it is 18 characters
// long, which is why TotalPercentDone cuts 18.
constexpr const char* kBackupInProcess = "Backup in Process ";
// Prompt shared by the archive-disk question and the free-space wait on removable targets.
constexpr const char* kNextDiskText = "Please insert the next disk.";
// Caption of the prompt shown when a removable target has too little room.
constexpr const char* kNextDiskCaption = "Next Disk - Brellix ME";

// Shell-folder values that Windows itself names otherwise than we do. A machine that has the
// value under our name keeps it; the others are asked under Windows' name.
constexpr std::pair<const char*, const char*> kWindowsValueNames[] = {
    {"Application Data", "AppData"},
};

// A registry key opened for reading, closed on every way out.
class OpenKey {
  public:
    // Opens read-only; when the open fails the handle stays 0, so the object tests false and the
    // destructor closes nothing.
    OpenKey(platform::Registry& registry, platform::HKey root, const std::string& path)
        : m_registry(registry) {
        if (m_registry.openKey(root, path, platform::kKeyRead, &m_key) != platform::kErrorSuccess)
            m_key = 0;
    }
    ~OpenKey() {
        if (m_key) m_registry.closeKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    // Callers test this before reading, because a failed open leaves no key to query.
    explicit operator bool() const { return m_key != 0; }
    // Returns the value's text, or an empty string when the query fails, so a missing value and an
    // empty one look the same to callers.
    std::string Text(const std::string& name) {
        platform::RegValue value;
        if (m_registry.queryValue(m_key, name, &value) != platform::kErrorSuccess) return {};
        return value.text();
    }

  private:
    platform::Registry& m_registry;
    platform::HKey m_key = 0;
};

}  // namespace

// Maps the user's compression setting to the engine's pack level. 0 means no compression, and
// ProduceArchive then copies files instead of zipping them. Settings 1 to 4 become levels 2 to 5,
// and any other value, negatives included, becomes 6.
int PackLevelFor(int compress) {
    switch (compress) {
        case 0:
            return 0;
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 4;
        case 4:
            return 5;
        default:
            return 6;
    }
}

// Builds the name of a compressed copy by keeping the stem and replacing the third extension
// character with 'z'. Examples: "report.doc" gives "report.doz"; "page.html" keeps only "htm" and
// gives "page.htz"; "a.c" is padded to "c--" and gives "a.c-z"; a name with no dot gives
// "name.--z".
std::string PackedName(const std::string& fileName) {
    // The last dot is used, so "a.b.txt" keeps "a.b" as its stem.
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : fileName.substr(dot + 1, 3);
    extension.resize(3, '-');
    return stem + "." + extension.substr(0, 2) + "z";
}

// Restore-side prompt for a source file that is missing. It returns true when the user chose
// Retry, and AttrCopy then looks for the file again.
bool AskForAnotherDisk(core::Ui& ui, const std::string& title, const std::string& source) {
    return ui.AskForDisk("Please Insert Another Disk - " + title,
                         platform::fileNamePart(source) + " not found.  " +
                             "If it is on another disk, please insert it and press Retry.",
                         core::MessageButtons::RetryCancel, core::MessageIcon::Error);
}

// Prompt for an archive that is missing on a removable drive. True means Retry, and ZipDir then
// searches again.
bool AskForArchiveDisk(core::Ui& ui, const std::string& title, const std::string& archive) {
    return ui.AskForDisk(platform::fileNamePart(archive) + " not Found - " + title, kNextDiskText,
                         core::MessageButtons::RetryCancel);
}

// Takes references to the platform, UI, run state and engine, so all of them must outlive this
// object. The paths are moved in.
Packaging::Packaging(platform::Platform& platform, core::Ui& ui, core::RunState& run,
                     zip::ZipEngine& engine, PackagingPaths paths)
    : m_platform(platform), m_ui(ui), m_run(run), m_engine(engine), m_paths(std::move(paths)) {
    // "\\" stands for no set directory: GetNextDisk neither clears nor creates a folder while the
    // set directory is "\\" or empty.
    m_options.setDirectory = "\\";
}

// Points the engine's events at this object. The lambdas capture this, so the Packaging must stay
// alive for as long as the engine can raise them. A second call replaces the handlers, and
// m_handlers is built only once.
void Packaging::InstallEngineHandlers() {
    if (!m_handlers) m_handlers.emplace(m_engine);
    m_engine.OnTotalPercentDone = [this](zip::ZipEngine&, int percent) {
        TotalPercentDone(percent);
    };
    m_engine.OnGetNextDisk = [this](zip::ZipEngine&, int disk, std::string& name) {
        GetNextDisk(disk, name);
    };
    m_engine.OnInCompleteZip = [this](zip::ZipEngine&, zip::TIncompleteZipMode& mode) {
        InCompleteZip(mode);
    };
    // Lets the UI process messages during long engine work, so cancel and repaint still get
    // through.
    m_engine.OnPump = [this] { m_ui.Pump(); };
}

// --- progress ---------------------------------------------------------------------------------

void Packaging::SetRunGauge(int percent) {
    // The clamped value is kept because TotalPercentDone shows it in the title next to the archive
    // percentage.
    m_runGauge = std::clamp(percent, 0, 100);
    m_ui.SetRunGauge(m_runGauge);
}

// Parts below 1 become 1, so the division in TotalPercentDone can never be by zero.
void Packaging::SetProgressParts(int parts, int base) {
    m_parts = std::max(parts, 1);
    m_run.progressBase = base;
}

// Maps the engine's percentage for the current write onto the archive bar. The write covers
// m_sharesOfWrite of the m_parts parts, and the result is offset by progressBase. Example: 3
// shares of 5 parts at 50% gives 50*3/5 = 30, plus the base, clamped to 0..100.
void Packaging::TotalPercentDone(int percent) {
    const int archiveGauge =
        std::clamp(percent * m_sharesOfWrite / m_parts + m_run.progressBase, 0, 100);
    m_ui.SetArchiveGauge(archiveGauge);
    // The title only changes while the progress display is visible.
    if (!m_ui.ProgressVisible()) return;
    std::string caption = m_caption;
    if (caption.find(kBackupInProcess) != std::string::npos) caption = caption.substr(18);
    m_ui.SetApplicationTitle(caption + " - " + std::to_string(m_runGauge) + "% - " +
                             std::to_string(archiveGauge) + "%");
}

// Returns " (name)" taken from the folder just below "\PROFILES\", found without regard to case.
// For example, "C:\WINDOWS\Profiles\User1\Desktop\a.txt" gives " (User1)". It returns empty when
// the path has no such folder.
std::string Packaging::ProfileSuffix(const std::string& path) {
    // Files below a profiles folder say whose profile they come from.
    const std::size_t at = upperCase(path).find("\\PROFILES\\");
    if (at == std::string::npos) return {};
    // 10 is the length of "\PROFILES\", so begin lands on the profile name.
    const std::size_t begin = at + 10;
    const std::size_t end = path.find('\\', begin);
    // With no backslash after the name, end is npos, and the rest of the path is taken as the
    // name.
    return " (" + path.substr(begin, end == std::string::npos ? end : end - begin) + ")";
}

// --- archives ---------------------------------------------------------------------------------

void Packaging::PrepareMultiPart(const std::string& archive) {
    // Chooses how the archive is split: a removable target spans disks, a positive block size with
    // blocks turned on writes numbered blocks, and anything else writes one file.
    auto& info = m_engine.MultiZipInfo;
    if (m_options.removableTarget)
        info.MultiMode = zip::mmSpan;
    else if (m_options.blocks && m_options.blockSize > 0)
        info.MultiMode = zip::mmBlocks;
    else
        info.MultiMode = zip::mmNone;
    // The name is set before the block sizes so that this archive's parts are numbered from it.
    m_engine.SetZipName(archive);
    if (info.MultiMode != zip::mmBlocks) return;
    // The first block of this archive takes what the previous archive left of its last block.
    // A count that reaches a whole block starts a fresh one instead of asking for a block of
    // no bytes.
    const std::uint64_t size = m_options.blockSize;
    // Example: with a 1,000,000-byte block and 2,500,000 bytes used, the count drops to 500,000,
    // so the first block gets 500,000 bytes. With exactly 1,000,000 used, the count drops to 0 and
    // the first block is a full block.
    if (m_run.blockBytesUsed >= size) m_run.blockBytesUsed %= size;
    info.FirstBlockSize = static_cast<std::uint32_t>(size - m_run.blockBytesUsed);
    info.BlockSize = static_cast<std::uint32_t>(size);
}

// Writes one archive from the file list, with the options applied to the engine. Level 0 copies
// instead of zipping. Otherwise it counts the added files, records skipped ones as warnings,
// tracks block usage, drops an empty archive and optionally verifies the result. The engine
// archive is closed on every normal exit.
void Packaging::ProduceArchive(const std::string& archive, const std::vector<std::string>& list,
                               bool recurse, const std::vector<std::string>& excludes) {
    // Must come before WriteArchive, because it sets the zip name and the split mode the write
    // uses.
    PrepareMultiPart(archive);
    m_engine.TempPath = m_paths.temp;
    m_engine.Recurse = recurse;
    m_engine.FilesList = list;
    m_engine.ExcludeList = excludes;
    m_engine.Password = m_options.password;
    m_engine.PackLevel = m_options.level;
    m_engine.ResetArchiveBitOnZip = m_options.resetArchiveBit;
    m_engine.SkipIfArchiveBitNotSet = m_options.skipByArchiveBit;

    // Level 0 means no compression: the listed files are copied as a tree into the archive's
    // folder, and the engine writes nothing.
    if (m_options.level == 0) {
        m_engine.FilesList.clear();
        CopyDir(archive, list, excludes);
        m_engine.CloseArchive();
        return;
    }

    // WriteArchive returns how many entries were added. Files the engine could not take are listed
    // by Skipped and mark the run as failed without stopping it.
    const int added = m_engine.WriteArchive();
    m_run.fileCount += added;
    for (const auto& line : m_engine.Skipped()) {
        m_run.error = true;
        m_run.AddWarning(line);
    }
    // Tracks how much of the current block is filled, for the next archive's PrepareMultiPart.
    if (m_engine.MultiZipInfo.MultiMode == zip::mmBlocks) {
        const std::uint64_t size = m_engine.ArchiveFileSize();
        m_run.blockBytesUsed += size;
        const std::string name = m_engine.ZipName();
        const bool firstBlock =
            name.size() >= 4 && equalNoCase(name.substr(name.size() - 4), ".001");
        // Ending on neither the archive's own name nor its ".001" block means the write has moved
        // on to a later block, so only that last block's size counts as used.
        if (!equalNoCase(name, archive) && !firstBlock) m_run.blockBytesUsed = size;
    }
    // True when the archive's end record is on disk 0, meaning the archive did not spread to
    // another disk.
    m_lastArchiveWhole = m_engine.EndCentral().ThisDiskNumber == 0;
    auto& files = m_platform.files();
    if (m_engine.EntryCount() == 0 && !m_engine.ZipName().empty() &&
        files.exists(m_engine.ZipName())) {
        // Nothing to back up (an incremental run without changes): leave no empty archive.
        (void)files.setAttributes(m_engine.ZipName(), platform::kAttrNormal);
        platform::discardFile(files, m_engine.ZipName());
    }
    // Verification runs only on single-file archives that exist, since spanned and block archives
    // are not tested here.
    if (m_options.verify && m_engine.MultiZipInfo.MultiMode == zip::mmNone &&
        files.exists(archive)) {
        m_ui.SetProgressStatus("Verifying " + platform::fileNamePart(archive));
        bool good = false;
        try {
            good = m_engine.TestArchive();
        } catch (const Error& error) {
            // Only engine errors count as a failed test; any other error leaves the method
            // unchanged.
            if (!zip::IsEngineError(error)) throw;
            good = false;
        }
        if (!good) {
            m_run.error = true;
            m_run.AddWarning(archive + " could not be verified");
        }
    }
    m_engine.CloseArchive();
}

// Records the item as failed and ends the run. Callers that catch errors pass RunEnded on, so this
// error reaches the top without being recorded again.
void Packaging::Fail(const std::string& listed, const std::string& message) {
    m_run.error = true;
    m_run.AddWarning(listed);
    throw Error(ErrorKind::RunEnded, message);
}

// Runs one item in the given mode. The flag means recurse for Pack and recreate folders for
// Extract, and is unused for copies. Any error except RunEnded is turned into a warning for the
// source and a RunEnded error through Fail.
void Packaging::ProcessFile(const std::string& source, const std::string& destination, bool flag,
                            FileMode mode, int step) {
    try {
        switch (mode) {
            case FileMode::Pack:
                m_ui.SetProgressStatus("Producing " + platform::fileNamePart(destination) +
                                       ProfileSuffix(source));
                ProduceArchive(destination, {source}, flag);
                break;
            case FileMode::Copy:
            case FileMode::CopyAndStep:
            case FileMode::CopyQuiet:
                CopyOne(source, destination, mode);
                break;
            case FileMode::Extract:
                ExtractOne(source, destination, flag);
                break;
        }
    } catch (const std::exception& error) {
        // Already recorded by an inner Fail or raised to stop the run, so it is passed on as it
        // is.
        if (hasKind(error, ErrorKind::RunEnded)) throw;
        Fail(source, error.what());
    }
    // Plain Copy is used inside tree copies, which advance the run themselves; every other mode
    // advances by step.
    if (mode != FileMode::Copy) AdvanceRun(step);
    m_ui.Pump();
}

// Packs several sources into one archive without recursion. The status line shows the profile of
// the first source only.
void Packaging::PackFiles(const std::vector<std::string>& sources, const std::string& archive,
                          int step) {
    try {
        m_ui.SetProgressStatus("Producing " + platform::fileNamePart(archive) +
                               (sources.empty() ? std::string() : ProfileSuffix(sources.front())));
        ProduceArchive(archive, sources, false);
    } catch (const std::exception& error) {
        if (hasKind(error, ErrorKind::RunEnded)) throw;
        Fail(archive, error.what());
    }
    AdvanceRun(step);
    m_ui.Pump();
}

// Deletes an archive and everything that belongs to it: the file itself, its numbered blocks from
// 1 up to the first missing number, and its ".zfc" copy. A file that cannot be deleted is recorded
// as a warning, and the rest are still removed.
void Packaging::RemoveArchive(const std::string& archive) {
    auto& files = m_platform.files();
    // A block of the old archive that stays would be taken for part of the new one.
    auto remove = [&](const std::string& name) {
        (void)files.setAttributes(name, platform::kAttrNormal);
        if (files.deleteFile(name) == platform::kErrorSuccess) return;
        m_run.error = true;
        m_run.AddWarning(name);
    };
    if (files.exists(archive)) remove(archive);
    // Numbering stops at the first gap, so a block left after a missing one stays.
    for (int number = 1; files.exists(zip::BlockName(archive, number)); ++number)
        remove(zip::BlockName(archive, number));
    const std::string directoryCopy = zip::ChangeExtension(archive, "zfc");
    if (files.exists(directoryCopy)) remove(directoryCopy);
}

// Writes the sources as one plain archive, with no blocks, no spanning and no verification, into a
// temporary name, then replaces the archive with it. The run's options and block count are
// restored on every way out, and the whole archive counts as one file.
void Packaging::PackWhole(const std::vector<std::string>& sources, const std::string& archive) {
    auto& files = m_platform.files();
    // Copies are kept because the guard restores from them after the options below are changed for
    // this write.
    const PackagingOptions options = m_options;
    const std::uint64_t used = m_run.blockBytesUsed;
    const long count = m_run.fileCount;
    // Its destructor also runs when Fail throws, so a failed write still leaves the caller's
    // options and block count in place.
    struct Restore {
        Packaging& packaging;
        const PackagingOptions& options;
        std::uint64_t used;
        ~Restore() {
            packaging.m_options = options;
            packaging.m_run.blockBytesUsed = used;
        }
    } restore{*this, options, used};
    m_options.blocks = false;
    m_options.removableTarget = false;
    m_options.verify = false;
    // Built beside the archive and renamed over it when whole: an old archive there keeps its
    // place until then and gives no entries to the new one.
    const std::string temporary = archive + zip::kTemporarySuffix;
    // A temporary left over from an earlier run is removed, so the new archive cannot take its
    // entries.
    platform::discardFile(files, temporary);
    m_ui.SetProgressStatus("Producing " + platform::fileNamePart(archive));
    try {
        ProduceArchive(temporary, sources, false);
    } catch (const std::exception& error) {
        platform::discardFile(files, temporary);
        Fail(archive, error.what());
    }
    // A write that produced no file is treated like a failed rename.
    if (!files.exists(temporary) ||
        files.replaceFile(temporary, archive) != platform::kErrorSuccess) {
        platform::discardFile(files, temporary);
        Fail(archive, "Cannot copy " + temporary + " to " + archive);
    }
    // The entries ProduceArchive counted are replaced by one for the whole archive.
    m_run.fileCount = count + 1;
}

// Copies one file through a temporary beside the destination, and counts it only when the copy is
// complete and in place. Failures are recorded as a warning for the source and never thrown. The
// mode is not used.
void Packaging::CopyOne(const std::string& source, const std::string& destination, FileMode) {
    m_ui.SetProgressStatus("Copying " + platform::fileNamePart(destination) +
                           ProfileSuffix(source));
    auto& files = m_platform.files();
    auto failed = [&] {
        m_run.error = true;
        m_run.AddWarning(source);
    };
    auto in = files.open(source, platform::OpenMode::Read);
    if (!in.file) return failed();
    // The source's size is taken now, and the copy is accepted only if it ends up exactly this
    // size.
    const std::uint64_t size = in.file.size();
    // The copy is made beside its destination and takes its place only when whole: a copy cut
    // short would be restored as if it were the file, and an older copy there stays until then.
    const std::string temporary = destination + zip::kTemporarySuffix;
    bool ok = true;
    {
        auto out = files.open(temporary, platform::OpenMode::Write);
        if (!out.file) return failed();
        std::vector<char> buffer(kCopyBuffer);
        for (;;) {
            const std::size_t got = in.file.read(buffer.data(), buffer.size());
            // A read of zero bytes ends the loop, so a short read count from the source is treated
            // as its end.
            if (got == 0) break;
            if (!out.file.write(buffer.data(), got)) {
                ok = false;
                break;
            }
            m_ui.Pump();
        }
        // The temporary is measured while it is still open, after the flush, so buffered data
        // counts.
        ok = ok && out.file.flush() && out.file.size() == size;
    }
    // replaceFile puts the temporary in place of the destination in one step; if it fails, the old
    // destination stays.
    if (ok) ok = files.replaceFile(temporary, destination) == platform::kErrorSuccess;
    if (!ok) {
        platform::discardFile(files, temporary);
        return failed();
    }
    // The copy is whole; should its time not take, it only looks newer than its source.
    if (auto info = files.stat(source)) (void)files.setFileTime(destination, info->modified);
    // CopyTreeFile compares this count before and after, to decide whether to clear the archive
    // bit.
    ++m_run.fileCount;
}

// Unpacks every entry of one archive into the destination's folder and adds the number extracted
// to the file count. Entries the engine skipped become warnings.
void Packaging::ExtractOne(const std::string& source, const std::string& destination,
                           bool recreate) {
    m_ui.SetProgressStatus("Unzipping " + platform::fileNamePart(source));
    m_engine.SetZipName(source);
    m_engine.DoAll = true;
    m_engine.TempPath = m_paths.temp;
    m_engine.Password = m_options.password;
    m_engine.RecreateDirs = recreate;
    m_engine.SetDestDir(folderPart(destination));
    // Its destructor also runs if extraction throws, so DoAll is switched off and the archive is
    // closed in every case.
    struct Reset {
        zip::ZipEngine& engine;
        ~Reset() {
            engine.DoAll = false;
            engine.CloseArchive();
        }
    } reset{m_engine};
    m_run.fileCount += m_engine.ExtractEntries();
    for (const auto& line : m_engine.Skipped()) {
        m_run.error = true;
        m_run.AddWarning(line);
    }
}

// Finds the source, asking for another disk when restoring from removable media, clears attributes
// that could block reading and writing, and runs the item through ProcessFile. It then gives the
// source its attributes back and gives a file destination the same attributes.
void Packaging::AttrCopy(const std::string& source, const std::string& destination, bool flag,
                         FileMode mode, int step) {
    auto& files = m_platform.files();
    // Repeats only while the user chooses Retry for a missing source on a removable or CD drive
    // during a restore; in every other case a missing source is recorded and skipped.
    for (;;) {
        if (files.exists(source)) break;
        // Drive type comes from the first three characters, such as "A:\". Shorter paths count as
        // not removable.
        const bool removableSource = [&] {
            if (source.size() < 3) return false;
            auto type = files.driveType(source.substr(0, 3));
            return type == platform::DriveType::Removable || type == platform::DriveType::CdRom;
        }();
        if (!m_run.backupDirection && removableSource &&
            AskForAnotherDisk(m_ui, m_paths.title, source))
            continue;
        m_run.error = true;
        m_run.AddWarning(source);
        return;
    }

    // Kept so that the guard below can put the source back as it was.
    const std::uint32_t remembered = files.getAttributes(source);
    const bool hadArchive = (remembered & platform::kAttrArchive) != 0;
    // Attributes only stand in the way of reading and writing, and those report their failures.
    (void)files.setAttributes(source, hadArchive ? platform::kAttrArchive : platform::kAttrNormal);
    // A destination that is a directory is left alone.
    if (files.exists(destination) && !files.isDirectory(destination)) {
        (void)files.setAttributes(destination, platform::kAttrNormal);
        // A copy replaces its destination only once it is whole; an archive starts afresh, and
        // an old one that stays would lend the new one its entries.
        if (m_run.backupDirection && !flag && mode == FileMode::Pack &&
            files.deleteFile(destination) != platform::kErrorSuccess) {
            m_run.error = true;
            m_run.AddWarning(destination);
        }
    }
    // The source gets its attributes back on every way out, failures included.
    struct RestoreAttributes {
        // The references point to the caller's strings, which outlive the guard because it is
        // destroyed at the end of this method.
        platform::Files& files;
        const std::string& source;
        const std::string& destination;
        std::uint32_t remembered;
        ~RestoreAttributes() {
            // If the archive bit was cleared meanwhile, for example by the engine's reset option,
            // it stays cleared instead of being restored.
            std::uint32_t restored = remembered;
            const std::uint32_t now = files.getAttributes(source);
            if (now != platform::kInvalidAttributes && !(now & platform::kAttrArchive))
                restored &= ~static_cast<std::uint32_t>(platform::kAttrArchive);
            // On the way out, failures included: a file whose attributes stay as they are
            // keeps its data, and there is nobody left to tell.
            (void)files.setAttributes(source, restored == 0 ? platform::kAttrNormal : restored);
            // The destination takes the source's original attributes, including its archive bit.
            if (files.exists(destination) && !files.isDirectory(destination))
                (void)files.setAttributes(destination,
                                          remembered == 0 ? platform::kAttrNormal : remembered);
        }
    } restore{files, source, destination, remembered};
    // Runs after the guard is built, so the attributes are restored even when this throws.
    ProcessFile(source, destination, flag, mode, step);
}

// Backs up one file into the set directory, under its packed name when compressed or its own name
// otherwise. Both ways advance the run by step.
void Packaging::BackupFile(const std::string& source, const std::string& setDirectory,
                           bool compress, int step) {
    const std::string name = platform::fileNamePart(source);
    if (compress)
        AttrCopy(source, setDirectory + PackedName(name), false, FileMode::Pack, step);
    else
        AttrCopy(source, setDirectory + name, false, FileMode::CopyAndStep, step);
}

// --- profile folders --------------------------------------------------------------------------

std::string Packaging::ShellFolder(platform::HKey root, const std::string& key,
                                   const std::string& value) {
    // Returns empty when the key cannot be opened or the value is missing.
    OpenKey open(m_platform.registry(), root, key);
    return open ? open.Text(value) : std::string();
}

namespace {

// The value `valueName` (after `prefix`) of an open Shell Folders key, also under the name
// Windows gives it; empty when the key has it under neither.
std::string ShellFolderValue(OpenKey& key, const std::string& prefix,
                             const std::string& valueName) {
    // The value under our name wins; the Windows name is tried only when ours gives no text.
    std::string text = key.Text(prefix + valueName);
    if (!text.empty()) return text;
    // The name is compared without regard to case, and only the first matching table row is asked.
    for (const auto& [ours, windows] : kWindowsValueNames)
        if (equalNoCase(valueName, ours)) return key.Text(prefix + windows);
    return {};
}

}  // namespace

// Collects the folders to back up for one shell folder: the folder under the Windows directory,
// under the user directory, the per-user registry path and the common registry path. It keeps
// those that exist, each physical folder once. named holds the path the registry gives for the
// folder, or empty when the registry has none.
Packaging::Sources Packaging::ProfileSources(const std::string& folder,
                                             const std::string& valueName) {
    auto& files = m_platform.files();
    Sources result;
    std::string personal;
    {
        OpenKey key(m_platform.registry(), platform::kHKeyCurrentUser, kShellFoldersKey);
        // Without the per-user key, the program directory plus folder is used, and named stays
        // unset because the registry said nothing.
        personal = key ? ShellFolderValue(key, "", valueName) : m_paths.programDirectory + folder;
        if (key) result.named = personal;
    }
    std::string common;
    {
        OpenKey key(m_platform.registry(), platform::kHKeyLocalMachine, kCommonShellFoldersKey);
        if (key) {
            // The common programs folder is taken as the parent of "Common Startup".
            if (equalNoCase(valueName, "Programs"))
                common = folderPart(RemoveBackSl(key.Text("Common Startup")));
            else
                common = ShellFolderValue(key, "Common ", valueName);
            // The common path is used only when the per-user one gave no name.
            if (result.named.empty()) result.named = common;
        }
    }
    // Order matters: the first candidate that reaches a folder is the one kept.
    std::vector<std::string> candidates = {m_paths.windowsDirectory + folder,
                                           m_paths.userDirectory + folder, personal, common};
    std::vector<std::string> seen;
    for (const auto& candidate : candidates) {
        // The trailing backslash is removed only for the existence test; the kept path comes from
        // CheckPath.
        if (candidate.empty() || !files.isDirectory(RemoveBackSl(candidate))) continue;
        // Upper-cased short names make two spellings of one folder, such as a long and a short
        // name, compare equal.
        const std::string key = upperCase(ShortFileName(files, CheckPath(candidate)));
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        result.folders.push_back(CheckPath(candidate));
    }
    return result;
}

// With pack false, unpacks the archive into the paths stored in it. With pack true, writes all
// profile sources for the folder into the archive in one write, sharing the second progress bar
// among them. Failures become warnings or end the run through Fail, and progress parts are reset
// to 1 before leaving.
void Packaging::ZipDir(const std::string& archive, int step, bool pack, const std::string& folder,
                       const std::string& valueName) {
    auto& files = m_platform.files();
    // In restore, a missing archive on a fixed drive is passed over with no warning; only a
    // removable drive asks for the disk and records a failure when the user gives up.
    if (!pack) {
        std::string found;
        for (;;) {
            // ArchiveOnDisk returns the name the archive was found under, or empty when it is not
            // there.
            found = zip::ArchiveOnDisk(files, archive);
            if (!found.empty()) break;
            // Paths shorter than three characters have no drive root to ask about, so they count
            // as Unknown and are never prompted for.
            auto type = archive.size() >= 3 ? files.driveType(archive.substr(0, 3))
                                            : platform::DriveType::Unknown;
            if (type == platform::DriveType::Removable &&
                AskForArchiveDisk(m_ui, m_paths.title, archive))
                continue;
            if (type == platform::DriveType::Removable) {
                m_run.error = true;
                m_run.AddWarning(archive);
            }
            return;
        }
        // An empty destination together with recreated folders puts each entry back at the path it
        // was stored with.
        try {
            m_ui.SetProgressStatus("Unzipping " + platform::fileNamePart(archive));
            m_engine.SetZipName(found);
            m_engine.SetDestDir("");
            m_engine.RecreateDirs = true;
            m_engine.DoAll = true;
            m_engine.Password = m_options.password;
            m_run.fileCount += m_engine.ExtractEntries();
            m_engine.RecreateDirs = false;
            m_engine.DoAll = false;
        } catch (const std::exception& error) {
            // Both flags are reset before Fail throws, so later engine use starts clean.
            m_engine.RecreateDirs = false;
            m_engine.DoAll = false;
            Fail(archive, error.what());
        }
        return;
    }

    // On NT editions, each folder under Profiles adds one part to the count below, so this
    // archive's sources share the bar with those later writes.
    const Sources found = ProfileSources(folder, valueName);
    const std::vector<std::string>& sources = found.folders;
    if (sources.empty() && !found.named.empty()) {
        // The machine says the user has this folder, yet it is not there: an empty archive
        // would pass for a backup of it.
        m_run.error = true;
        m_run.AddWarning(found.named);
    }
    // Example: 2 sources and 3 profile folders give 5 parts, and this write covers 2 of them.
    int parts = static_cast<int>(sources.size());
    if (m_paths.ntEdition) {
        for (const auto& entry : files.find(m_paths.windowsDirectory + "Profiles\\*"))
            if (entry.isDirectory()) ++parts;
    }
    SetProgressParts(parts);
    // Every source goes into the archive in one write: a second write would have to copy the
    // whole archive again, and spanned disks cannot be reopened at all. The sources share the
    // second bar as they would one after another.
    std::vector<std::string> list;
    for (const auto& source : sources) list.push_back(source + "*.*");
    // The shares are set before ProduceArchive, because the engine's progress events read them
    // during the write.
    m_sharesOfWrite = static_cast<int>(sources.size());
    try {
        if (!sources.empty()) {
            m_ui.SetProgressStatus("Producing " + platform::fileNamePart(archive) +
                                   ProfileSuffix(sources.front()));
            ProduceArchive(archive, list, true);
        }
    } catch (const std::exception& error) {
        // Shares and parts go back to 1 before Fail throws, so the next write uses the whole bar.
        m_sharesOfWrite = 1;
        SetProgressParts(1);
        Fail(archive, error.what());
    }
    m_sharesOfWrite = 1;
    SetProgressParts(1);
    AdvanceRun(step);
    m_ui.Pump();
}

// --- plain copy tree --------------------------------------------------------------------------

std::string Packaging::TargetRoot() const {
    // Returns the drive root of the set directory, such as "D:\", or an empty string when the path
    // is shorter than three characters.
    return m_options.setDirectory.size() >= 3 ? m_options.setDirectory.substr(0, 3) : "";
}

// Builds where a source is copied below the base directory. With replace on, the drive is dropped;
// otherwise its colon is removed, so "C:\WINNT\win.ini" under "E:\SET\" becomes
// "E:\SET\C\WINNT\win.ini" and files from different drives stay apart.
std::string Packaging::CopyPathFor(const std::string& baseDirectory,
                                   const std::string& source) const {
    std::string folder = folderPart(source);
    if (m_options.replace) {
        // "C:\WINNT\" becomes "WINNT\": a replaced set keeps one tree however often it is written.
        if (folder.size() >= 2 && folder[1] == ':') folder.erase(0, 2);
        if (!folder.empty() && folder[0] == '\\') folder.erase(0, 1);
    } else {
        // Every colon in the folder is removed, not only the drive's.
        folder.erase(std::remove(folder.begin(), folder.end(), ':'), folder.end());
    }
    return baseDirectory + folder + platform::fileNamePart(source);
}

// Tests a full path against the exclude masks, without regard to case. A leading '>' is dropped,
// and the mask then applies in any folder. A leading '\' or '|' limits the mask to paths in its
// own folder. An empty entry is ignored.
bool Packaging::Excluded(const std::string& folder, const std::string& fullPath,
                         const std::vector<std::string>& excludes) const {
    const std::string upperPath = upperCase(fullPath);
    for (const auto& entry : excludes) {
        if (entry.empty()) continue;
        std::string mask = entry;
        bool ownFolderOnly = false;
        if (mask[0] == '>') {
            mask.erase(0, 1);
        } else if (mask[0] == '\\' || mask[0] == '|') {
            mask.erase(0, 1);
            ownFolderOnly = true;
        }
        // Example: "|C:\TEMP\*.TMP" applies only while copying C:\TEMP\, and not its subfolders.
        if (ownFolderOnly && !equalNoCase(folderPart(mask), folder)) continue;
        if (MatchesMask(upperCase(mask), upperPath)) return true;
    }
    return false;
}

// Copies each listed entry as a tree into the archive's folder. Entries use the same prefixes as
// excludes: '>' or no prefix copies subfolders too, and '\' or '|' copies only the named folder.
// The loop stops as soon as the run is cancelled.
void Packaging::CopyDir(const std::string& archive, const std::vector<std::string>& list,
                        const std::vector<std::string>& excludes) {
    const std::string base = folderPart(archive);
    for (std::string entry : list) {
        if (m_run.cancel) return;
        bool recursive = true;
        if (!entry.empty() && entry[0] == '>') {
            entry.erase(0, 1);
        } else if (!entry.empty() && (entry[0] == '\\' || entry[0] == '|')) {
            entry.erase(0, 1);
            recursive = false;
        }
        std::string mask = platform::fileNamePart(entry);
        // An entry that names only a folder copies every file in it.
        if (mask.empty()) mask = "*";
        CopyTree(base, folderPart(entry), mask, recursive, excludes);
    }
}

// Copies the files in one folder that match the mask and are not excluded, then, when recursive,
// does the same in each subfolder with the same mask. The walk ends at once when the run is
// cancelled.
void Packaging::CopyTree(const std::string& baseDirectory, const std::string& folder,
                         const std::string& mask, bool recursive,
                         const std::vector<std::string>& excludes) {
    auto& files = m_platform.files();
    for (const auto& entry : files.find(folder + mask)) {
        m_ui.Pump();
        if (m_run.cancel) return;
        if (entry.isDirectory()) continue;
        const std::string source = folder + entry.name;
        if (Excluded(folder, source, excludes)) continue;
        // With skipByArchiveBit on, only files marked as changed since the last backup are copied.
        if (m_options.skipByArchiveBit && !(entry.attributes & platform::kAttrArchive)) continue;
        CopyTreeFile(baseDirectory, source, entry.size);
    }
    if (!recursive) return;
    // Subfolders are listed with "*" rather than the mask, so a mask such as "*.ini" still reaches
    // folders whose names do not match it.
    for (const auto& entry : files.find(folder + "*")) {
        if (m_run.cancel) return;
        if (entry.isDirectory())
            CopyTree(baseDirectory, folder + entry.name + "\\", mask, true, excludes);
    }
}

// Records a file that could not be opened so that it is renamed into place at the next start. The
// entry pairs the short names of the source and its copy in the Rename section.
void Packaging::NoteInUse(const std::string& source, const std::string& copy) {
    auto& files = m_platform.files();
    // The short names are taken from the file system, so both files must have short names.
    const std::string wininit = m_paths.windowsBootDirectory + "wininit.ini";
    // Without its line in wininit.ini the file is never taken: it is listed as not backed up.
    if (!m_platform.profile().write(wininit, "Rename", ShortFileName(files, source),
                                    ShortFileName(files, copy))) {
        m_run.error = true;
        m_run.AddWarning(source);
    }
}

// Waits until the drive of the destination has at least size free bytes, asking for another disk
// each time there is too little. It returns false when the user cancels. A free-space query that
// fails counts as too little room.
bool Packaging::WaitForRoom(const std::string& destination, std::uint64_t size) {
    auto& files = m_platform.files();
    for (;;) {
        auto space = files.diskFreeSpace(destination.substr(0, 3));
        if (space && space->freeBytes >= size) return true;
        // The window is brought up for the prompt and minimized again afterwards, if it was
        // minimized before.
        const bool wasMinimized = m_ui.ApplicationMinimized();
        m_ui.RestoreApplication();
        if (!m_ui.AskForDisk(kNextDiskCaption, kNextDiskText, core::MessageButtons::OkCancel))
            return false;
        if (wasMinimized) m_ui.MinimizeApplication();
        // A new disk may be cleared first, and the destination folder is created again, because
        // the new disk may not have it.
        if (m_options.deleteFiles) ClearDisk(destination.substr(0, 3));
        platform::createDirectories(files, folderPart(destination));
    }
}

// Copies one file of a tree to its place below the base directory. A file that cannot be opened is
// scheduled for the next start; a target without room ends the run as cancelled. Names the target
// cannot create are skipped without a warning, and the archive bit is cleared only after a counted
// copy.
void Packaging::CopyTreeFile(const std::string& baseDirectory, const std::string& source,
                             std::uint64_t size) {
    auto& files = m_platform.files();
    const std::string copy = CopyPathFor(baseDirectory, source);
    {
        // The probe is closed at the end of this block, before the copy opens the file again.
        auto probe = files.open(source, platform::OpenMode::Read);
        if (!probe.file) {
            // A file Windows keeps open (a loaded hive, a log) is taken at the next start.
            platform::createDirectories(files, folderPart(copy));
            NoteInUse(source, copy);
            return;
        }
    }
    // Only removable targets are checked for room, and cancelling the prompt cancels the whole
    // run.
    if (m_options.removableTarget && !WaitForRoom(copy, size)) {
        m_run.cancel = true;
        return;
    }
    // A folder that cannot be created skips the file without a warning.
    if (!platform::createDirectories(files, folderPart(copy))) return;
    {
        // A name the target cannot take is skipped before anything is copied.
        const std::string probe = copy + zip::kTemporarySuffix;
        auto created = files.open(probe, platform::OpenMode::Write);
        if (!created.file) return;
        created.file.close();
        platform::discardFile(files, probe);
    }
    // Copy mode never advances the run, so step 0 is passed.
    const long before = m_run.fileCount;
    AttrCopy(source, copy, false, FileMode::Copy, 0);
    // The archive bit is cleared only once the copy exists, so a file that failed to copy is
    // taken again by the next incremental backup.
    if (m_options.resetArchiveBit && m_run.fileCount > before) {
        const std::uint32_t attributes = files.getAttributes(source);
        if (attributes != platform::kInvalidAttributes) {
            const std::uint32_t cleared =
                attributes & ~static_cast<std::uint32_t>(platform::kAttrArchive);
            // A source that keeps its archive bit is only copied again next time.
            (void)files.setAttributes(source, cleared == 0 ? platform::kAttrNormal : cleared);
        }
    }
}

// --- removable media --------------------------------------------------------------------------

bool Packaging::DisketteReady(char letter) {
    // Accepts a drive letter in either case. Anything else ends the run, because no drive root can
    // be built from it.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (upper < 'A' || upper > 'Z') throw Error(ErrorKind::RunEnded, "Not a valid drive ID");
    const std::string root = std::string(1, upper) + ":\\";
    auto& files = m_platform.files();
    // A drive counts as ready only when it reports ready and its free space can be read, which
    // needs a readable disk.
    return files.driveReady(root) && files.diskFreeSpace(root).has_value();
}

// Deletes the folders below either the set directory, when the target is treated as fixed, or the
// drive root. The UI keeps pumping and the deletion stops when the run is cancelled.
void Packaging::ClearDisk(const std::string& root) {
    auto& files = m_platform.files();
    DeleteHooks hooks{[this] { m_ui.Pump(); }, [this] { return m_run.cancel; }};
    // Treating the target as fixed limits the deletion to the set directory, so the rest of the
    // drive stays untouched.
    if (m_options.treatAsFixed) {
        m_ui.SetProgressStatus("Deleting Files in " + m_options.setDirectory);
        DeleteSubDirs(files, m_options.setDirectory, hooks);
    } else {
        m_ui.SetProgressStatus("Deleting Files on " + root.substr(0, 2));
        DeleteSubDirs(files, root.substr(0, 3), hooks);
    }
}

// Answers the engine's request for another disk. When backing up, it asks for a blank disk and
// prepares the set directory on it; when restoring, it works out the name of the next part and
// asks for its disk when needed. A cleared fileName hands a cancel back to the engine.
void Packaging::GetNextDisk(int nextDisk, std::string& fileName) {
    auto& files = m_platform.files();
    // The prompt text depends on the disk number: 0 means the last disk, 1 the first, and 2
    // without blocks warns that the current disk will be asked for again later.
    if (m_run.backupDirection) {
        const std::string name = platform::fileNamePart(fileName);
        std::string text;
        if (nextDisk == 0)
            text = "Please insert the last disk";
        else if (nextDisk == 1)
            text = "Please insert first disk with " + name + " on it";
        else if (nextDisk == 2 && !m_options.blocks)
            text = "Please note that this is the first disk with " + name +
                   " on it.  Later you will be asked to insert it.\n\nPlease insert another disk";
        else
            text = "Please insert another disk";
        if (!m_ui.AskForDisk(m_paths.title, text, core::MessageButtons::OkCancel)) {
            fileName.clear();
            return;
        }
        const std::string& set = m_options.setDirectory;
        // Disks from the second on may be cleared, but only when a set directory other than the
        // root marker is set.
        if (nextDisk >= 2 && m_options.deleteFiles && !set.empty() && set != "\\")
            ClearDisk(set.substr(0, 3));
        if (!set.empty() && set != "\\") platform::createDirectories(files, set);
        return;
    }

    // Blocks carry their number in their extension; the part of a spanned archive has the
    // archive's own name on every disk, whatever that name is ("registry.daz", "win.inz").
    std::string name = fileName;
    // The extension is taken only when the file-name part has a dot, so a dot in a folder name is
    // not used.
    const std::string extension = platform::fileNamePart(name).find('.') == std::string::npos
                                      ? std::string()
                                      : name.substr(name.rfind('.') + 1);
    // Example: "backup.003" has an all-digit extension of three characters and is renamed to the
    // requested block; "registry.daz" is not.
    const bool blockNamed =
        extension.size() >= 3 && std::all_of(extension.begin(), extension.end(),
                                             [](unsigned char c) { return std::isdigit(c) != 0; });
    if (blockNamed) name = zip::BlockName(name, nextDisk);
    // Example: disk 4 is shown as "4th".
    std::string ordinal = nextDisk == 1   ? "1st"
                          : nextDisk == 2 ? "2nd"
                          : nextDisk == 3 ? "3rd"
                                          : std::to_string(nextDisk) + "th";
    const auto type =
        name.size() >= 3 ? files.driveType(name.substr(0, 3)) : platform::DriveType::Unknown;
    const bool removable =
        type == platform::DriveType::Removable || type == platform::DriveType::CdRom;
    // Files on removable or CD drives are always asked for, because the file present may belong to
    // the disk that is still inserted.
    if (!files.exists(name) || removable) {
        if (!m_ui.AskForDisk(m_paths.title,
                             "Please insert the " + ordinal + " with " + name + " on it.",
                             core::MessageButtons::OkCancel)) {
            fileName.clear();
            return;
        }
    }
    // The name of the next part goes back to the engine.
    fileName = name;
}

// Decides what the engine does when an archive's end is missing. When backing up, the archive is
// always treated as bad. When restoring, the user may insert the last disk to read it as a spanned
// archive, or cancel to read only this disk. Tag records the choice, 1 for retry and 0 for cancel.
void Packaging::InCompleteZip(zip::TIncompleteZipMode& mode) {
    if (m_run.backupDirection) {
        mode = zip::izAssumeBad;
        return;
    }
    const bool retry = m_ui.AskForDisk(
        "End of Zip File not Found - " + m_paths.title,
        "Please Insert the Last Disk with " + platform::fileNamePart(m_engine.ZipName()) +
            " on it.\n\n" + "Click Cancel to read only the files on this disk or to quit.",
        core::MessageButtons::RetryCancel, core::MessageIcon::Error);
    if (retry) {
        mode = zip::izAssumeMulti;
        m_engine.Tag = 1;
    } else {
        mode = zip::izAssumeBad;
        m_engine.Tag = 0;
    }
}

// Copies the program's paths and edition details that packaging needs. The user directory is the
// user's profile path.
PackagingPaths PackagingPathsOf(const core::Program& program) {
    PackagingPaths paths;
    paths.windowsDirectory = program.paths.windowsDirectory;
    paths.systemDirectory = program.paths.systemDirectory;
    paths.userDirectory = program.paths.userProfile;
    paths.programDirectory = program.paths.programDirectory;
    paths.windowsBootDirectory = program.paths.windowsBootDirectory;
    paths.temp = program.paths.tempDirectory;
    paths.title = program.edition.title;
    paths.ntEdition = program.edition.IsNT();
    return paths;
}

// Builds a Packaging for the program's engine, with its event handlers installed. It returns null
// when the program has no engine. The removableSource argument becomes the removableTarget option.
std::unique_ptr<Packaging> EngineEventsFor(core::Program& program, bool removableSource) {
    zip::ZipEngine* engine = program.Zip();
    if (engine == nullptr) return nullptr;
    auto packaging = std::make_unique<Packaging>(program.platform, program.ui, program.run, *engine,
                                                 PackagingPathsOf(program));
    packaging->Options().removableTarget = removableSource;
    // Runs after the options are set, so handlers raised from now on see the final options.
    packaging->InstallEngineHandlers();
    return packaging;
}

}  // namespace brx::backup
