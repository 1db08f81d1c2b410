// Reading an archive: its directory (also of incomplete and multi-part archives), extraction and
// test. The entry data is streamed through fixed buffers; nothing is held whole in memory.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/WindowsNames.h"
#include "zip/ArchiveInput.h"
#include "zip/DeflateWorkers.h"
#include "zip/EntryData.h"
#include "zip/InflateAhead.h"
#include "zip/Mask.h"
#include "zip/Paths.h"
#include "zip/PkCrypt.h"
#include "zip/ZipFormat.h"

namespace brx::zip {

namespace {

// A directory larger than this cannot belong to an archive of 65,535 entries.
constexpr std::uint64_t kMaxDirectorySize = 65535ull * (format::kCentralHeaderSize + 3 * 65535ull);

struct ScopeExit {
    std::function<void()> action;
    ~ScopeExit() {
        if (action) action();
    }
};

}  // namespace

// --- the directory ----------------------------------------------------------------------------

class ZipReadJob : public ArchiveInput {
  public:
    using ArchiveInput::ArchiveInput;

    void run() {
        if (m_engine.OnBusy) m_engine.OnBusy(true);
        ScopeExit busyOff{[this] {
            if (m_engine.OnBusy) m_engine.OnBusy(false);
        }};
        const std::string requested = m_engine.m_zipName;
        try {
            search();
            m_engine.m_directoryLoaded = true;
            m_engine.m_directoryFile = requested;
            const auto info = files().stat(requested);
            m_engine.m_directoryTime = info ? info->modified : 0;
        } catch (...) {
            m_file.close();
            m_engine.ForgetDirectory();
            m_engine.m_zipName.clear();
            throw;
        }
    }

  private:
    // A retry is the user's word that another disk is in the drive. When the file is still the
    // one that had no end, asking again would go round for ever; that ends the reading instead.
    struct Seen {
        std::uint64_t size = 0;
        platform::FileTime modified = 0;
        bool operator==(const Seen&) const = default;
    };

    Seen seenNow() {
        const auto info = files().stat(m_engine.m_zipName);
        return Seen{m_file.size(), info ? info->modified : 0};
    }

    void search() {
        std::optional<Seen> retried;
        for (;;) {
            m_engine.ForgetDirectory();
            m_multi = false;
            openAsPart(0);
            const std::uint64_t size = m_file.size();
            // An empty file is an archive without entries, except on a removable disk: there it
            // is the first part of an archive whose first header did not fit on that disk, and
            // the entries are on the next disks.
            if (size == 0 && !onRemovableDisk()) return;
            const std::size_t tailSize = static_cast<std::size_t>(
                std::min<std::uint64_t>(size, format::kEndRecordSearchSize));
            std::string tail(tailSize, '\0');
            seek(size - tailSize);
            if (!readExact(tail.data(), tailSize)) Fail(ErrorKind::EBadZipFile, kMsgNotAZip);
            if (const auto pos = format::findEndRecord(tail)) {
                const auto* record = reinterpret_cast<const unsigned char*>(tail.data()) + *pos;
                loadFromEndRecord(format::parseEndRecord(record, tailSize - *pos),
                                  size - tailSize + *pos);
                return;
            }
            const std::string zfc = ChangeExtension(m_engine.m_zipName, "zfc");
            if (files().exists(zfc) && loadFromZfc(zfc)) return;
            if (retried && *retried == seenNow()) Fail(ErrorKind::ENotAZipFile, kMsgNotAZip);
            TIncompleteZipMode mode = m_engine.IncompleteZipMode;
            if (m_engine.OnInCompleteZip) m_engine.OnInCompleteZip(m_engine, mode);
            m_engine.IncompleteZipMode = mode;
            if (mode == izAssumeNotAZip) Fail(ErrorKind::ENotAZipFile, kMsgNotAZip);
            if (m_engine.Tag == 1) {
                // The user may have put in another disk: look again from the start.
                m_engine.Tag = 0;
                retried = seenNow();
                m_file.close();
                continue;
            }
            if (mode == izAssumeBad) rebuildFromLocalHeaders(size);
            return;
        }
    }

    bool onRemovableDisk() {
        const std::string root = platform::driveRoot(m_engine.m_zipName);
        return !root.empty() && files().driveType(root) == platform::DriveType::Removable;
    }

    void decideSpanned() {
        const std::string root = platform::driveRoot(m_engine.m_zipName);
        m_engine.m_spanned =
            !root.empty() && files().driveType(root) == platform::DriveType::Removable;
    }

    void loadFromEndRecord(const TEndCentral& end, std::uint64_t endOffset) {
        m_multi = end.ThisDiskNumber != 0;
        if (!m_multi) {
            const std::uint64_t start = end.CentralDirectoryOffset;
            if (start + end.CentralDirectorySize > endOffset || !readDirectoryAt(end, 0, start)) {
                // The end record is there but the directory is not: read what the entries say.
                rebuildFromLocalHeaders(m_file.size());
                return;
            }
        } else {
            decideSpanned();
            m_part = end.ThisDiskNumber;
            m_engine.m_openPart = m_part;
            if (!readDirectoryAt(end, end.CentralDirectoryDisk, end.CentralDirectoryOffset))
                Fail(ErrorKind::EBadZipFile, kMsgNotAZip);
        }
        m_engine.m_endCentral = end;
    }

    bool readDirectoryAt(const TEndCentral& end, int part, std::uint64_t offset) {
        openPart(part);
        seek(offset);
        std::string directory;
        std::vector<char> buffer(64 * 1024);
        while (directory.size() < end.CentralDirectorySize) {
            const std::size_t want =
                std::min<std::size_t>(buffer.size(), end.CentralDirectorySize - directory.size());
            const std::size_t got = read(buffer.data(), want);
            if (got == 0) return false;
            directory.append(buffer.data(), got);
        }
        return parseDirectory(directory);
    }

    bool parseDirectory(std::string_view directory) {
        std::vector<TZipHeaderInfo> entries;
        const auto* bytes = reinterpret_cast<const unsigned char*>(directory.data());
        std::size_t pos = 0;
        while (pos < directory.size()) {
            TZipHeaderInfo entry;
            const std::size_t used =
                format::parseCentralHeader(bytes + pos, directory.size() - pos, entry);
            if (used == 0) return false;
            DecodeStoredName(entry);
            entries.push_back(std::move(entry));
            pos += used;
        }
        m_engine.m_entries = std::move(entries);
        return true;
    }

    // The directory copy beside the first part: all central headers, then the end record.
    bool loadFromZfc(const std::string& zfcName) {
        auto opened = files().open(zfcName, platform::OpenMode::Read);
        if (!opened.file) return false;
        const std::uint64_t size = opened.file.size();
        if (size < format::kEndRecordSize ||
            size > kMaxDirectorySize + format::kEndRecordSearchSize)
            return false;
        std::string content(static_cast<std::size_t>(size), '\0');
        std::size_t have = 0;
        while (have < content.size()) {
            const std::size_t got = opened.file.read(content.data() + have, content.size() - have);
            if (got == 0) return false;
            have += got;
        }
        const auto pos = format::findEndRecord(content);
        if (!pos) return false;
        const auto* record = reinterpret_cast<const unsigned char*>(content.data()) + *pos;
        const TEndCentral end = format::parseEndRecord(record, content.size() - *pos);
        if (!parseDirectory(std::string_view(content).substr(0, *pos))) return false;
        m_multi = end.ThisDiskNumber != 0;
        decideSpanned();
        m_engine.m_endCentral = end;
        m_engine.m_openPart = 0;
        return true;
    }

    // Walks the local headers from the start of the file, as far as they lead.
    void rebuildFromLocalHeaders(std::uint64_t fileSize) {
        std::vector<TZipHeaderInfo> entries;
        std::uint64_t offset = 0;
        unsigned char fixed[format::kLocalHeaderSize];
        while (offset + format::kLocalHeaderSize <= fileSize && offset <= 0xFFFFFFFFull) {
            seek(offset);
            if (m_file.read(fixed, sizeof fixed) != sizeof fixed) break;
            const auto local = format::parseLocalHeader(fixed);
            if (!local) break;
            // Without sizes in the header (a data descriptor follows the data) the next header
            // cannot be found.
            if ((local->Flags & format::kFlagDataDescriptor) && local->CompressedSize == 0) break;
            const std::uint64_t dataStart =
                offset + format::kLocalHeaderSize + local->FileNameLength + local->ExtraFieldLength;
            if (dataStart + local->CompressedSize > fileSize) break;
            TZipHeaderInfo entry;
            entry.VersionNeeded = local->VersionNeeded;
            entry.Flags = local->Flags;
            entry.CompressionMethod = local->CompressionMethod;
            entry.DateTime = local->DateTime;
            entry.CRC32 = local->CRC32;
            entry.CompressedSize = local->CompressedSize;
            entry.UncompressedSize = local->UncompressedSize;
            entry.FileNameLength = local->FileNameLength;
            entry.LocalExtraFieldLength = local->ExtraFieldLength;
            entry.RelativeOffset = static_cast<std::uint32_t>(offset);
            entry.StoredName.resize(local->FileNameLength);
            if (m_file.read(entry.StoredName.data(), entry.StoredName.size()) !=
                entry.StoredName.size())
                break;
            DecodeStoredName(entry);
            entries.push_back(std::move(entry));
            offset = dataStart + local->CompressedSize;
            if (local->Flags & format::kFlagDataDescriptor)
                offset += descriptorLength(offset, fileSize);
        }
        if (entries.empty()) Fail(ErrorKind::EBadZipFile, kMsgNotAZip);
        m_engine.m_entries = std::move(entries);
        m_engine.m_directoryRebuilt = true;
        m_engine.m_endCentral = TEndCentral{};
        m_engine.m_endCentral.TotalEntries = static_cast<std::uint16_t>(m_engine.m_entries.size());
    }

    std::uint64_t descriptorLength(std::uint64_t offset, std::uint64_t fileSize) {
        unsigned char signature[4];
        seek(offset);
        if (offset + 4 <= fileSize && m_file.read(signature, 4) == 4 &&
            format::get32(signature) == 0x08074b50)
            return 16;
        return 12;
    }
};

void ZipEngine::ReadDirectory() {
    m_cancelRequested = false;
    ZipReadJob(*this).run();
}

// --- extraction and test ----------------------------------------------------------------------

enum class EntryOutcome { Good, Bad };

// Where the entry's data goes: a file being extracted, or nowhere when testing.
class EntryOutput {
  public:
    virtual ~EntryOutput() = default;
    virtual bool write(const unsigned char* data, std::size_t size) = 0;
};

class DiscardOutput : public EntryOutput {
  public:
    bool write(const unsigned char*, std::size_t) override { return true; }
};

class FileOutput : public EntryOutput {
  public:
    explicit FileOutput(platform::File& file) : m_file(file) {}
    bool write(const unsigned char* data, std::size_t size) override {
        return m_file.write(data, size);
    }

  private:
    platform::File& m_file;
};

class ZipExtractJob : public ArchiveInput {
  public:
    ZipExtractJob(ZipEngine& engine, bool testOnly)
        : ArchiveInput(engine),
          m_testOnly(testOnly),
          m_places(engine.m_destDir, engine.RecreateDirs) {}

    int run() {
        ScopeExit emptyList{[this] { m_engine.FilesList.clear(); }};
        m_engine.m_skipped.clear();
        ensureDirectory();
        m_multi = m_engine.m_endCentral.ThisDiskNumber != 0;
        m_part = m_engine.m_openPart < 0 ? 0 : m_engine.m_openPart;
        setProgressTotal(selectEntries());
        ScopeExit stopAhead{[this] { m_ahead.reset(); }};
        startAhead();
        int passed = 0;
        for (auto& entry : m_engine.m_entries) {
            if (!entry.Selected) continue;
            m_current.reset();
            const bool ok = processEntry(entry);
            // An entry passed over (a folder, a file that stays) still had its turn ahead.
            if (m_ahead && !m_current) (void)m_ahead->next();
            entry.TestState = ok ? TTestState::Good : TTestState::Bad;
            if (ok) ++passed;
        }
        m_file.close();
        return passed;
    }

  private:
    // A single-file archive is read ahead on workers; a multi-part one may have to ask for
    // disks in between, which only this thread may do.
    void startAhead() {
        if (m_multi || !m_engine.ReadAhead) return;
        std::vector<InflateAhead::Entry> work;
        bool anyData = false;
        ExtractTargets places(m_engine.m_destDir, m_engine.RecreateDirs);
        for (const auto& entry : m_engine.m_entries) {
            if (!entry.Selected) continue;
            InflateAhead::Entry item;
            item.offset = entry.RelativeOffset;
            item.compressedSize = entry.CompressedSize;
            item.uncompressedSize = entry.UncompressedSize;
            item.crc = entry.CRC32;
            item.method = entry.CompressionMethod;
            item.encrypted = entry.encrypted();
            item.folderWithoutData = entry.FileName.empty() && entry.UncompressedSize == 0;
            item.keepData = !m_testOnly;
            if (item.keepData && !entry.FileName.empty()) aheadFolders(entry, places, item);
            anyData = anyData || (!item.encrypted && !item.folderWithoutData);
            work.push_back(std::move(item));
        }
        if (!anyData) return;
        std::vector<platform::File> handles;
        // One handle for this thread and one per worker: a worker for every core but this one.
        const unsigned count = std::max(2u, DeflateWorkers::defaultThreads());
        for (unsigned i = 0; i < count; ++i) {
            auto opened = files().open(m_engine.m_zipName, platform::OpenMode::Read);
            // Without a handle of its own, the job reads the archive here as it always has.
            if (!opened.file) return;
            handles.push_back(std::move(opened.file));
        }
        m_ahead.emplace(std::move(work), std::move(handles), &files());
    }

    // Where a worker may make the file of an entry ahead: its own folder, which is most often
    // there already, else the target folder (the file is named into its folder later).
    void aheadFolders(const TZipHeaderInfo& entry, ExtractTargets& places,
                      InflateAhead::Entry& item) {
        const auto place = places(entry.PathName, entry.FileName);
        if (!place) return;
        item.folders.push_back(place->folder);
        if (!m_engine.m_destDir.empty() && place->folder != m_engine.m_destDir + "\\")
            item.folders.push_back(m_engine.m_destDir);
        item.modified = fileTimeOfDos(entry.DateTime);
    }

    // The current entry's result from the workers, taken once; null without workers.
    InflateAhead::Result* takeAhead() {
        if (!m_ahead) return nullptr;
        if (!m_current) m_current = m_ahead->next();
        return &*m_current;
    }

    // Takes an entry a worker read, as reading it here would have: every piece of data written
    // (when extracting), progress, Pump() and the cancel check after each, then the outcome.
    bool reportAhead(const TZipHeaderInfo& entry, const InflateAhead::Result& result,
                     EntryOutput* output) {
        std::size_t at = 0;
        for (const std::uint32_t piece : result.pieces) {
            if (output && !output->write(result.data.data() + at, piece)) {
                note(entry, kMsgCantWriteUCF);
                return false;
            }
            at += piece;
            advance(piece);
        }
        switch (result.outcome) {
            case InflateAhead::Outcome::Good:
            case InflateAhead::Outcome::OnCaller:
                return true;
            case InflateAhead::Outcome::Noted:
                note(entry, result.text);
                return false;
            case InflateAhead::Outcome::Fatal:
                Fail(result.kind, result.text);
            case InflateAhead::Outcome::Failed:
                std::rethrow_exception(result.exception);
        }
        return false;
    }

    void ensureDirectory() {
        bool stale = !m_engine.m_directoryLoaded;
        if (!stale) {
            const auto info = files().stat(m_engine.m_directoryFile);
            stale = !info || info->modified != m_engine.m_directoryTime;
        }
        if (stale) {
            if (m_engine.m_directoryLoaded) m_engine.m_zipName = m_engine.m_directoryFile;
            ZipReadJob(m_engine).run();
        }
    }

    std::uint64_t selectEntries() {
        std::vector<std::string> masks;
        for (const auto& mask : m_engine.FilesList) masks.push_back(platform::lowerCase(mask));
        std::uint64_t total = 0;
        for (auto& entry : m_engine.m_entries) {
            entry.TestState = TTestState::NotTested;
            const bool folder = entry.FileName.empty();
            if (m_testOnly)
                entry.Selected = true;
            else if (folder && !m_engine.RecreateDirs)
                entry.Selected = false;
            else if (m_engine.DoAll)
                entry.Selected = true;
            else
                entry.Selected =
                    matchesAny(masks, platform::lowerCase(entry.PathName + entry.FileName));
            if (entry.Selected) total += entry.UncompressedSize;
        }
        return total;
    }

    static bool matchesAny(const std::vector<std::string>& masks, const std::string& name) {
        return std::any_of(masks.begin(), masks.end(),
                           [&](const std::string& mask) { return MatchListMask(mask, name); });
    }

    void note(const TZipHeaderInfo& entry, const std::string& why) {
        m_engine.m_skipped.push_back(entry.PathName + entry.FileName + ": " + why);
    }

    void createFolders(const std::string& folder) {
        // Entries come folder by folder: the folder of the entry before is there already.
        if (folder == m_madeFolder) return;
        // The folders this one shares with that entry's are there as well: only the rest is
        // looked at (in a tree of many small folders, each would otherwise be asked for again
        // at every folder below it).
        for (std::size_t pos = folder.find('\\', sharedFolders(folder)); pos != std::string::npos;
             pos = folder.find('\\', pos + 1)) {
            const std::string prefix = folder.substr(0, pos);
            // A folder that is there already is left as it is; one that cannot be made fails
            // the file's own open, which is reported.
            if (prefix.size() > 2) (void)files().createDirectory(prefix);
        }
        m_madeFolder = folder;
    }

    // Where the first folder of `folder` that the last made one does not share ends.
    std::size_t sharedFolders(const std::string& folder) const {
        std::size_t shared = 3;
        const std::size_t common = std::min(folder.size(), m_madeFolder.size());
        for (std::size_t i = 0; i < common && folder[i] == m_madeFolder[i]; ++i)
            if (folder[i] == '\\' && i > shared) shared = i + 1;
        return shared;
    }

    bool processEntry(TZipHeaderInfo& entry) {
        if (m_testOnly) return checkEntry(entry, nullptr);
        const auto place = m_places(entry.PathName, entry.FileName);
        if (!place) {
            note(entry, kMsgLeavesTarget);
            return false;
        }
        const std::string& folder = place->folder;
        if (entry.FileName.empty()) {
            createFolders(folder);
            return files().isDirectory(folder.substr(0, folder.size() - 1)) || folder.size() <= 3;
        }
        // The file's folder first: where it is new, nothing is in it, and looking for the file
        // costs no walk through every folder above it.
        createFolders(folder);
        const std::string target = folder + place->file;
        const auto existing = files().stat(target);
        if (existing) {
            // Two stored names may be one file on this drive (xt_mark.h and xt_MARK.h where
            // case does not count): the second would silently replace the first, so it stays
            // in the archive and is named instead.
            if (const auto earlier = extractedBefore(target)) {
                // The same content under another stored name (an index kept twice, once per
                // folder, extracted without folders) is already in place: nothing is lost.
                if (earlier->crc == entry.CRC32 && earlier->size == entry.UncompressedSize)
                    return true;
                note(entry, SameFileText(earlier->stored));
                return false;
            }
            if (!mayReplace(entry, *existing)) return false;
        }
        if (!writeFile(entry, folder, target, existing.has_value())) return false;
        // A new file carries the spelling it was renamed to; a replaced one kept its own.
        m_extracted.emplace(
            storedFolder(folder) + (existing ? existing->name : place->file),
            Extracted{entry.PathName + entry.FileName, entry.CRC32, entry.UncompressedSize});
        return true;
    }

    // Writes the entry's file and gives it the target's name, only once its data is whole and
    // checked: a failure leaves neither a half-written file nor the loss of the one it was to
    // replace. A worker may have written it already.
    bool writeFile(const TZipHeaderInfo& entry, const std::string& folder,
                   const std::string& target, bool existed) {
        InflateAhead::Result* const ahead = takeAhead();
        platform::NewFile created;
        if (ahead && ahead->file) created = std::move(ahead->file);
        const bool written = static_cast<bool>(created);
        if (!written && !(created = makeFile(entry, folder))) return false;
        FileOutput output(created.file());
        if (!checkEntry(entry, written ? nullptr : &output)) return false;
        if (existed) clearReadOnly(target);
        Stamped stamped = stamp(entry, created.file(), written);
        platform::ErrorCode placed = created.place(target);
        // A file made ahead where it cannot be named (the target on another file system) is
        // made again here, from the data the worker kept.
        if (placed != platform::kErrorSuccess && written) {
            if (!(created = makeFile(entry, folder))) return false;
            if (!ahead->data.empty() &&
                !created.file().write(ahead->data.data(), ahead->data.size())) {
                note(entry, kMsgCantWriteUCF);
                return false;
            }
            stamped = stamp(entry, created.file(), false);
            placed = created.place(target);
        }
        if (placed != platform::kErrorSuccess) {
            note(entry, kMsgCantWriteUCF);
            return false;
        }
        finishStamps(entry, target, stamped);
        return true;
    }

    // The entry this extraction already wrote to the file at `target`, as the drive resolves
    // it.
    struct Extracted {
        std::string stored;  // the entry's stored name
        std::uint32_t crc = 0;
        std::uint32_t size = 0;
    };

    // `folder` (ending in a backslash) in the spelling the drive keeps, asked once per folder:
    // entries come folder by folder.
    const std::string& storedFolder(const std::string& folder) {
        if (folder != m_storedFolderOf) {
            const auto stored = folder.size() <= 3
                                    ? std::nullopt
                                    : files().longPathName(folder.substr(0, folder.size() - 1));
            m_storedFolder = stored ? *stored + "\\" : folder;
            m_storedFolderOf = folder;
        }
        return m_storedFolder;
    }

    std::optional<Extracted> extractedBefore(const std::string& target) {
        const auto file = files().longPathName(target);
        const auto found = m_extracted.find(file.value_or(target));
        if (found == m_extracted.end()) return std::nullopt;
        return found->second;
    }

    bool mayReplace(const TZipHeaderInfo& entry, const platform::FileInfo& existing) {
        const std::uint32_t fileTime = dosTimeOf(existing.modified);
        bool replace = false;
        switch (m_engine.OverwriteMode) {
            case TOverwriteMode::Always:
                replace = true;
                break;
            case TOverwriteMode::Never:
                replace = false;
                break;
            case TOverwriteMode::ifNewer:
                replace = entry.DateTime > fileTime;
                break;
            case TOverwriteMode::ifOlder:
                replace = entry.DateTime < fileTime;
                break;
            case TOverwriteMode::Prompt:
                replace = m_engine.OnQuestion &&
                          m_engine.OnQuestion(
                              kCaptionFileExists,
                              "Replace existing file " + entry.PathName + entry.FileName + "?");
                break;
        }
        if (!replace) return false;
        // A read-only file is replaced only when the caller allows it; otherwise it stays, and
        // the entry is named so that nobody takes the extraction for complete.
        if ((existing.attributes & platform::kAttrReadOnly) && !m_engine.ReplaceReadOnly) {
            note(entry, kMsgReadOnlyTarget);
            return false;
        }
        return true;
    }

    // What the checked temporary file already carries before it takes the target's place.
    struct Stamped {
        bool time = false;
        bool attributes = false;
    };

    std::uint32_t keptAttributes(const TZipHeaderInfo& entry) const {
        constexpr std::uint32_t kKept = platform::kAttrReadOnly | platform::kAttrHidden |
                                        platform::kAttrSystem | platform::kAttrArchive;
        return entry.ExternalAttributes & kKept;
    }

    // Time and attributes go onto the open new file: once it is named, each of them would have
    // to find the file again by its name. A read-only file waits until it is in
    // place, so that a failed replacement can still remove it.
    Stamped stamp(const TZipHeaderInfo& entry, platform::File& file, bool timeSet) {
        Stamped stamped;
        stamped.time = timeSet || file.setModified(fileTimeOfDos(entry.DateTime));
        if (m_engine.RetainAttributes && stamped.time &&
            !(keptAttributes(entry) & platform::kAttrReadOnly))
            stamped.attributes = file.setAttributes(keptAttributes(entry));
        return stamped;
    }

    // A new, unnamed file for an entry of `folder`; an empty one, with the entry named, when
    // the folder takes none.
    platform::NewFile makeFile(const TZipHeaderInfo& entry, const std::string& folder) {
        auto made = files().createNew(folder);
        if (!made.file) note(entry, kMsgCantWriteUCF);
        return std::move(made.file);
    }

    // A read-only file about to be replaced loses that attribute first; should it stay
    // read-only, replacing it fails and is reported.
    void clearReadOnly(const std::string& target) {
        const std::uint32_t attributes = files().getAttributes(target);
        if (attributes != platform::kInvalidAttributes && (attributes & platform::kAttrReadOnly))
            (void)files().setAttributes(target, attributes & ~platform::kAttrReadOnly);
    }

    // The data is whole, checked and in place; a time or attribute the drive refuses does not
    // undo it.
    void finishStamps(const TZipHeaderInfo& entry, const std::string& target, Stamped stamped) {
        if (!stamped.time) (void)files().setFileTime(target, fileTimeOfDos(entry.DateTime));
        if (m_engine.RetainAttributes && !stamped.attributes)
            (void)files().setAttributes(target, keptAttributes(entry));
    }

    // Reads, decrypts and decompresses one entry into `output` (or nowhere) and checks its CRC.
    bool checkEntry(const TZipHeaderInfo& entry, EntryOutput* output) {
        if (const auto ahead = takeAhead();
            ahead && ahead->outcome != InflateAhead::Outcome::OnCaller)
            return reportAhead(entry, *ahead, output);
        if (entry.FileName.empty() && entry.UncompressedSize == 0) return true;
        try {
            if (!positionAtData(entry)) {
                note(entry, kMsgNotAZip);
                return false;
            }
            std::uint64_t remaining = entry.CompressedSize;
            std::optional<PkCrypt> crypt;
            if (entry.encrypted()) {
                if (remaining < format::kEncryptionHeaderSize) {
                    note(entry, kMsgPrematureEnd);
                    return false;
                }
                crypt.emplace(m_engine.Password);
                unsigned char header[format::kEncryptionHeaderSize];
                readData(header, sizeof header);
                remaining -= sizeof header;
                crypt->decrypt(header, sizeof header);
                const unsigned char check = (entry.Flags & format::kFlagDataDescriptor)
                                                ? static_cast<unsigned char>(entry.DateTime >> 8)
                                                : static_cast<unsigned char>(entry.CRC32 >> 24);
                if (header[format::kEncryptionHeaderSize - 1] != check) {
                    note(entry, "wrong password");
                    return false;
                }
            }
            if (entry.CompressionMethod != format::kMethodStored &&
                entry.CompressionMethod != format::kMethodDeflated) {
                if (!m_testOnly && m_engine.OnMessage)
                    m_engine.OnMessage(kCaptionZipError, kMsgUnknownMethod);
                note(entry, kMsgUnknownMethod);
                return false;
            }
            Produced produced;
            const auto read = [this](unsigned char* buffer, std::size_t size) {
                readData(buffer, size);
                return true;
            };
            const auto emitted = [&](const unsigned char* data, std::size_t size) {
                emit(entry, produced, data, size, output);
                return true;
            };
            if (m_data.stream(entry.CompressionMethod == format::kMethodDeflated, remaining,
                              crypt ? &*crypt : nullptr, read, emitted) != EntryData::End::Whole) {
                note(entry, kMsgDamagedData);
                return false;
            }
            if (produced.size != entry.UncompressedSize || produced.crc != entry.CRC32) {
                note(entry, kMsgCrcError);
                return false;
            }
            return true;
        } catch (const Error& error) {
            if (error.kind() != ErrorKind::EBiggerThanUncompressed &&
                error.kind() != ErrorKind::ECantWriteUCF)
                throw;
            note(entry, error.what());
            return false;
        }
    }

    bool positionAtData(const TZipHeaderInfo& entry) {
        openPart(entry.DiskNumberStart);
        seek(entry.RelativeOffset);
        unsigned char fixed[format::kLocalHeaderSize];
        if (!readExact(fixed, sizeof fixed)) return false;
        const auto local = format::parseLocalHeader(fixed);
        if (!local) return false;
        return skip(static_cast<std::uint64_t>(local->FileNameLength) + local->ExtraFieldLength);
    }

    // Reads exactly `size` bytes of entry data; an archive that ends first is fatal.
    void readData(unsigned char* buffer, std::size_t size) {
        if (!readExact(buffer, size)) Fail(ErrorKind::EFatalUnzipError, kMsgPrematureEnd);
    }

    struct Produced {
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };

    void emit(const TZipHeaderInfo& entry, Produced& produced, const unsigned char* data,
              std::size_t size, EntryOutput* output) {
        if (size == 0) return;
        if (produced.size + size > entry.UncompressedSize)
            Fail(ErrorKind::EBiggerThanUncompressed, kMsgBiggerThanUncompressed);
        produced.crc =
            static_cast<std::uint32_t>(crc32(produced.crc, data, static_cast<uInt>(size)));
        produced.size += size;
        if (output && !output->write(data, size)) Fail(ErrorKind::ECantWriteUCF, kMsgCantWriteUCF);
        advance(size);
    }

    bool m_testOnly;
    // Every extraction, whoever asks for it, finds its places here and nowhere else.
    ExtractTargets m_places;
    EntryData m_data;
    std::optional<InflateAhead> m_ahead;
    std::optional<InflateAhead::Result> m_current;  // the current entry's result from m_ahead
    std::string m_madeFolder;                      // the folder last made or found by createFolders
    std::string m_storedFolderOf, m_storedFolder;  // the last folder asked of storedFolder
    // Every file written so far, by its name on disk, with the entry it came from.
    std::map<std::string, Extracted> m_extracted;
};

int ZipEngine::ExtractEntries() {
    m_cancelRequested = false;
    return ZipExtractJob(*this, false).run();
}

bool ZipEngine::TestArchive() {
    // A cancel request left from an earlier operation must not stop this one.
    m_cancelRequested = false;
    const int passed = ZipExtractJob(*this, true).run();
    // Whole entries of a cut-off archive test good, but the archive itself is not.
    return passed >= EntryCount() && !m_directoryRebuilt;
}

}  // namespace brx::zip
