// Writing an archive: expanding the list of files, compressing and encrypting each one, keeping
// the entries of an archive being updated, and the central directory with its end record, in one
// file, in block files or over spanned disks.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/WindowsNames.h"
#include "zip/ArchiveOutput.h"
#include "zip/DeflateWorkers.h"
#include "zip/Mask.h"
#include "zip/Paths.h"
#include "zip/PkCrypt.h"
#include "zip/ZipFormat.h"
#include "zip/ZipJob.h"
#include "zip/Zlib.h"

namespace brx::zip {

namespace {

struct SourceItem {
    std::string path;
    bool folder = false;
    // What the listing said about the file; asking again per file would cost a directory scan.
    std::optional<platform::FileInfo> info;
    // The file behind the path, spelt as the drive stores it: two paths that reach one file
    // give the same identity.
    std::string identity;
};

// Where compressed bytes go: straight into the archive, or into a temporary file first.
class DataSink {
  public:
    virtual ~DataSink() = default;
    virtual void write(const unsigned char* data, std::size_t size) = 0;
};

class ArchiveSink : public DataSink {
  public:
    explicit ArchiveSink(ArchiveOutput& output) : m_output(output) {}
    void write(const unsigned char* data, std::size_t size) override {
        m_output.writeData(data, size);
    }

  private:
    ArchiveOutput& m_output;
};

class FileSink : public DataSink {
  public:
    explicit FileSink(platform::File& file) : m_file(file) {}
    void write(const unsigned char* data, std::size_t size) override {
        if (!m_file.write(data, size)) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
    }

  private:
    platform::File& m_file;
};

// Deletes a file on every path out of a scope unless told to keep it.
class FileRemover {
  public:
    FileRemover(platform::Files& files, std::string path)
        : m_files(files), m_path(std::move(path)) {}
    ~FileRemover() {
        if (!m_path.empty()) platform::discardFile(m_files, m_path);
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;
    void keep() { m_path.clear(); }

  private:
    platform::Files& m_files;
    std::string m_path;
};

std::string CollapseSeparators(const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 1 && path[i] == '\\' && out.back() == '\\') continue;
        out.push_back(path[i]);
    }
    return out;
}

}  // namespace

class ZipWriteJob : public ZipJob {
  public:
    explicit ZipWriteJob(ZipEngine& engine)
        : ZipJob(engine), m_in(kStreamBufferSize), m_out(kStreamBufferSize), m_random(seedNow()) {}

    int run() {
        m_engine.m_skipped.clear();
        if (Trimmed(m_engine.m_zipName).empty()) return 0;
        std::uint64_t total = expandFilesList();
        m_mode = m_engine.MultiZipInfo.MultiMode;
        if (m_mode != mmNone)
            total *= 2;  // every byte passes through a temporary file and then into the archive
        setProgressTotal(total);
        const bool update = findExisting();
        if (update) loadExisting();
        computeReserve();

        ArchiveOutput output(
            files(), [this](int number) { return nextPart(number); },
            [this](const ArchiveOutput::Part& part, int index) { partDone(part, index); });
        try {
            output.open(firstPart());
            m_newEntries.reserve(m_items.size() + m_oldEntries.size());
            writeEntries(output, update);
            writeDirectory(output);
            output.close();
        } catch (...) {
            // Every part still under its temporary name goes; what already carries its real
            // name (an archive being updated, a finished diskette) stays as it was.
            const std::string current = output.partName();
            output.abandon();
            m_old.close();
            platform::discardFile(files(), current);
            for (const std::string& pending : m_pendingTemporary)
                platform::discardFile(files(), pending);
            throw;
        }
        m_pendingTemporary.push_back(output.partName());
        m_finalNames.push_back(m_currentFinalName);
        finish(output.partIndex() + 1);
        return m_added;
    }

  private:
    // The ten random bytes of each encryption header must differ between files and runs.
    static std::seed_seq::result_type seedNow() {
        std::random_device device;
        return device() ^ static_cast<std::uint32_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count());
    }

    // --- the list of files --------------------------------------------------------------------

    bool excluded(const std::string& path) const {
        return std::any_of(m_engine.ExcludeList.begin(), m_engine.ExcludeList.end(),
                           [&](const std::string& mask) { return MatchListMask(mask, path); });
    }

    bool archiveBitTestFails(std::uint32_t attributes) const {
        return m_engine.SkipIfArchiveBitNotSet && (attributes & platform::kAttrArchive) == 0;
    }

    std::uint64_t expandFilesList() {
        std::uint64_t total = 0;
        std::vector<std::string> masks;
        for (const std::string& entry : m_engine.FilesList) {
            if (!entry.empty() && entry.back() == '\\') {
                m_items.push_back({entry, true, std::nullopt, identityOf(entry)});
            } else if (IsMask(entry)) {
                masks.push_back(entry);
            } else {
                const auto info = files().stat(entry);
                if (!info || info->isDirectory() || excluded(entry) ||
                    archiveBitTestFails(info->attributes) ||
                    platform::equalNoCase(entry, m_engine.m_zipName))
                    continue;
                total += info->size;
                m_items.push_back({entry, false, std::move(info), identityOf(entry)});
            }
        }
        for (const std::string& mask : masks) {
            bool recurse = m_engine.Recurse;
            std::string_view body = mask;
            if (body[0] == '>' || body[0] == '|') {
                recurse = body[0] == '>';
                body.remove_prefix(1);
            }
            const std::string folder = platform::folderPart(body);
            const std::string nameMask = platform::fileNamePart(body);
            if (folder.empty() || !files().isDirectory(folder.substr(0, folder.size() - 1)))
                continue;
            total += searchFolder(folder, nameMask, recurse);
        }
        return total;
    }

    std::uint64_t searchFolder(const std::string& folder, const std::string& nameMask,
                               bool recurse) {
        std::uint64_t total = 0;
        const std::string storedFolder = identityOf(folder);
        for (const auto& info : files().find(folder + "*")) {
            const std::string path = folder + info.name;
            if (info.isDirectory()) {
                if (recurse) total += searchFolder(path + "\\", nameMask, recurse);
                continue;
            }
            // A name without extension matches as if it ended in ".", so "*.*" takes every file.
            const std::string name =
                info.name.find('.') == std::string::npos ? info.name + "." : info.name;
            if (!MatchWildcard(nameMask, name) || excluded(path) ||
                platform::equalNoCase(path, m_engine.m_zipName) ||
                platform::equalNoCase(path, TemporaryName(m_engine.m_zipName)) ||
                archiveBitTestFails(info.attributes))
                continue;
            m_items.push_back({path, false, info, storedFolder + info.name});
            total += info.size;
        }
        return total;
    }

    // --- names --------------------------------------------------------------------------------

    // The path as the drive spells it (a folder keeps its trailing "\\"); the path itself when
    // the drive cannot say.
    std::string identityOf(const std::string& path) {
        const bool folder = !path.empty() && path.back() == '\\';
        const std::string bare = folder ? path.substr(0, path.size() - 1) : path;
        const auto stored = files().longPathName(bare);
        std::string identity = stored ? *stored : bare;
        if (folder && (identity.empty() || identity.back() != '\\')) identity += '\\';
        return identity;
    }

    std::string storedWindowsName(const SourceItem& item) const {
        std::string name = CollapseSeparators(item.path);
        if (!m_engine.StorePaths) return item.folder ? std::string() : platform::fileNamePart(name);
        if (!m_engine.StoreVolumes) {
            if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
            name.erase(0, name.find_first_not_of('\\'));
        }
        return name;
    }

    static std::string key(const std::string& windowsName) {
        return platform::lowerCase(windowsName);
    }

    // --- an existing archive ------------------------------------------------------------------

    // The archive this write takes its entries over from: the file itself, or for a block
    // archive its numbered blocks side by side. A spanned archive lies on diskettes that are
    // gone by now; a spanned write always starts afresh.
    bool findExisting() {
        const std::string& zipName = m_engine.m_zipName;
        if (m_mode == mmSpan) return false;
        if (files().exists(zipName)) {
            m_oldParts = {zipName};
            return true;
        }
        if (m_mode != mmBlocks) return false;
        for (int number = 1; files().exists(BlockName(zipName, number)); ++number)
            m_oldParts.push_back(BlockName(zipName, number));
        return !m_oldParts.empty();
    }

    void loadExisting() {
        const std::string name = m_engine.m_zipName;
        // Blocks lie side by side: the reader finds them by number, nobody is asked for a disk.
        auto handler = std::move(m_engine.OnGetNextDisk);
        m_engine.OnGetNextDisk = nullptr;
        struct Restore {
            ZipEngine& engine;
            std::function<void(ZipEngine&, int, std::string&)>& handler;
            const std::string& name;
            ~Restore() {
                engine.OnGetNextDisk = std::move(handler);
                engine.m_zipName = name;
            }
        } restore{m_engine, handler, name};
        m_engine.m_zipName = m_oldParts.back();
        m_engine.ReadDirectory();
        const int lastDisk = m_engine.m_endCentral.ThisDiskNumber;
        if (lastDisk + 1 != static_cast<int>(m_oldParts.size())) {
            // Parts are missing, or the file is a part of an archive this write cannot reach:
            // taking over half of it would lose entries without a word.
            Fail(ErrorKind::EBadZipFile, kMsgNotAZip);
        }
        m_oldEntries = m_engine.m_entries;
        m_comment = m_engine.m_endCentral.Comment;
    }

    // --- parts --------------------------------------------------------------------------------

    void computeReserve() {
        if (!m_engine.MultiZipInfo.SaveZipInfoOnFirstDisk || m_mode == mmNone) return;
        const std::uint64_t perFile = m_engine.StorePaths ? 83 : 58;
        m_reserve = m_engine.MultiZipInfo.SaveOnFirstDisk + format::kEndRecordSize +
                    m_comment.size() + 2048 + m_items.size() * perFile;
        m_engine.MultiZipInfo.SaveOnFirstDisk = m_reserve;
    }

    std::uint64_t freeSpaceOf(const std::string& path) {
        const auto space = files().diskFreeSpace(platform::driveRoot(path));
        return space ? space->freeBytes : 0;
    }

    ArchiveOutput::Part firstPart() {
        const std::string& zipName = m_engine.m_zipName;
        switch (m_mode) {
            case mmBlocks:
                m_currentFinalName = BlockName(zipName, 1);
                return {TemporaryName(m_currentFinalName), m_engine.MultiZipInfo.FirstBlockSize};
            case mmSpan: {
                m_currentFinalName = zipName;
                // An old archive left on the disk makes the write below fail, which says so.
                (void)files().deleteFile(zipName);
                platform::discardFile(files(), TemporaryName(zipName));
                const std::uint64_t free = freeSpaceOf(zipName);
                return {TemporaryName(zipName), free > m_reserve ? free - m_reserve : 0};
            }
            case mmNone:
                break;
        }
        m_currentFinalName = zipName;
        return {TemporaryName(zipName)};
    }

    ArchiveOutput::Part nextPart(int number) {
        if (m_mode == mmBlocks) {
            m_currentFinalName = BlockName(m_engine.m_zipName, number);
            return {TemporaryName(m_currentFinalName), m_engine.MultiZipInfo.BlockSize};
        }
        const std::string name = requestPart(number, false, kMsgUserCanceledZip);
        m_currentFinalName = name;
        // An old archive left on the disk makes the write below fail, which says so.
        (void)files().deleteFile(name);
        platform::discardFile(files(), TemporaryName(name));
        return {TemporaryName(name), freeSpaceOf(name)};
    }

    // A finished diskette gets its real name before it is taken out. Blocks keep their
    // temporary names until the whole archive is written: an archive being updated is still
    // read from the old blocks of the same names.
    void partDone(const ArchiveOutput::Part& part, int) {
        if (m_mode == mmSpan) {
            giveFinalName(part.name, m_currentFinalName);
            return;
        }
        m_pendingTemporary.push_back(part.name);
        m_finalNames.push_back(m_currentFinalName);
    }

    void giveFinalName(const std::string& temporary, const std::string& finalName) {
        if (files().replaceFile(temporary, finalName) == platform::kErrorSuccess) return;
        if (m_engine.OnMessage)
            m_engine.OnMessage(kCaptionError,
                               "Could not copy from " + temporary + " -> " + finalName);
        Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
    }

    // --- entries ------------------------------------------------------------------------------

    void writeEntries(ArchiveOutput& output, bool update) {
        // Names are matched with case first: on a drive that keeps case, xt_mark.h and
        // xt_MARK.h are two files and both stay. A name that only matches without regard to
        // case is the same file when it is the one candidate.
        std::unordered_map<std::string, std::size_t> itemByName;
        std::unordered_map<std::string, std::vector<std::size_t>> itemsByKey;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const std::string name = storedWindowsName(m_items[i]);
            itemByName.emplace(name, i);
            itemsByKey[key(name)].push_back(i);
        }
        std::vector<bool> consumed(m_items.size(), false);
        auto matchOf = [&](const std::string& oldName) -> std::optional<std::size_t> {
            if (const auto exact = itemByName.find(oldName); exact != itemByName.end())
                return exact->second;
            const auto similar = itemsByKey.find(key(oldName));
            if (similar != itemsByKey.end() && similar->second.size() == 1 &&
                !m_oldNames.count(storedWindowsName(m_items[similar->second.front()])))
                return similar->second.front();
            return std::nullopt;
        };
        if (update) {
            for (const TZipHeaderInfo& old : m_oldEntries)
                m_oldNames.insert(old.PathName + old.FileName);
            for (const TZipHeaderInfo& old : m_oldEntries) {
                const std::string oldName = old.PathName + old.FileName;
                const auto match = matchOf(oldName);
                if (match && !consumed[*match]) {
                    consumed[*match] = true;
                    if (replaceWithNewer(output, old, m_items[*match])) continue;
                }
                if (m_seenNames.insert(oldName).second) copyOldEntry(output, old);
            }
            m_old.close();
        }
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (!consumed[i]) addItem(output, m_items[i]);
        }
    }

    // True when the file took the old entry's place; false keeps the old entry.
    bool replaceWithNewer(ArchiveOutput& output, const TZipHeaderInfo& old,
                          const SourceItem& item) {
        const auto info =
            item.info
                ? item.info
                : files().stat(item.folder ? item.path.substr(0, item.path.size() - 1) : item.path);
        if (!info || old.DateTime >= dosTimeOf(info->modified)) return false;
        return addItem(output, item);
    }

    // --- reading the old archive, across its blocks -------------------------------------------

    void openOldPart(int part) {
        if (m_old && part == m_oldPart) return;
        m_old.close();
        if (part < 0 || part >= static_cast<int>(m_oldParts.size()))
            Fail(ErrorKind::EBadZipFile, kMsgNotAZip);
        auto opened =
            files().open(m_oldParts[static_cast<std::size_t>(part)], platform::OpenMode::Read);
        if (!opened.file) Fail(ErrorKind::EBadZipFile, kMsgNotAZip);
        m_old = std::move(opened.file);
        m_oldPart = part;
    }

    // Reads exactly `size` bytes; entry data of a block archive goes on in the next block.
    void readOld(void* buffer, std::size_t size) {
        auto* out = static_cast<unsigned char*>(buffer);
        while (size > 0) {
            const std::size_t got = m_old.read(out, size);
            if (got == 0) {
                if (m_oldPart + 1 >= static_cast<int>(m_oldParts.size()))
                    Fail(ErrorKind::EFatalUnzipError, kMsgPrematureEnd);
                openOldPart(m_oldPart + 1);
                continue;
            }
            out += got;
            size -= got;
        }
    }

    void copyOldBytes(ArchiveOutput& output, std::uint64_t length) {
        while (length > 0) {
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, m_in.size()));
            readOld(m_in.data(), chunk);
            output.writeData(m_in.data(), chunk);
            length -= chunk;
            checkpoint();
        }
    }

    void copyOldEntry(ArchiveOutput& output, const TZipHeaderInfo& old) {
        unsigned char fixed[format::kLocalHeaderSize];
        openOldPart(old.DiskNumberStart);
        if (!m_old.seek(old.RelativeOffset)) Fail(ErrorKind::EFatalUnzipError, kMsgPrematureEnd);
        readOld(fixed, sizeof fixed);
        const auto local = format::parseLocalHeader(fixed);
        if (!local) Fail(ErrorKind::EBadZipFile, kMsgNotAZip);
        std::string header(reinterpret_cast<const char*>(fixed), sizeof fixed);
        std::string tail(static_cast<std::size_t>(local->FileNameLength) + local->ExtraFieldLength,
                         '\0');
        readOld(tail.data(), tail.size());
        header += tail;
        output.fitRecord(header.size(), true);
        TZipHeaderInfo entry = old;
        entry.DiskNumberStart = static_cast<std::uint16_t>(output.partIndex());
        entry.RelativeOffset = static_cast<std::uint32_t>(output.offset());
        entry.LocalExtraFieldLength = local->ExtraFieldLength;
        output.writeRecord(header);
        copyOldBytes(output, old.CompressedSize);
        if (old.Flags & format::kFlagDataDescriptor) {
            // The data descriptor: 12 bytes, or 16 with its optional signature.
            unsigned char first[4];
            readOld(first, sizeof first);
            output.writeData(first, sizeof first);
            copyOldBytes(output, format::get32(first) == 0x08074b50 ? 12 : 8);
        }
        m_newEntries.push_back(std::move(entry));
    }

    // A file reached twice (two list entries, or the same name spelt in another case on a
    // drive that ignores case) is stored once; two files whose names differ only in case are
    // two entries.
    bool addItem(ArchiveOutput& output, const SourceItem& item) {
        const std::string windowsName = storedWindowsName(item);
        if (windowsName.empty() || m_seenNames.count(windowsName) ||
            !m_seenFiles.insert(item.identity).second)
            return false;
        m_seenNames.insert(windowsName);
        TZipHeaderInfo entry;
        EncodeStoredName(entry, windowsName);
        const bool added =
            item.folder ? addFolder(output, item, entry) : addFile(output, item, entry);
        if (!added) {
            m_seenNames.erase(windowsName);
            m_seenFiles.erase(item.identity);
        }
        return added;
    }

    bool addFolder(ArchiveOutput& output, const SourceItem& item, TZipHeaderInfo& entry) {
        const auto info = files().stat(item.path.substr(0, item.path.size() - 1));
        entry.DateTime = info ? dosTimeOf(info->modified) : format::toDosDateTime(system().now());
        entry.ExternalAttributes = info ? info->attributes : platform::kAttrDirectory;
        entry.CompressionMethod = format::kMethodStored;
        output.fitRecord(format::kLocalHeaderSize + entry.StoredName.size(), true);
        entry.DiskNumberStart = static_cast<std::uint16_t>(output.partIndex());
        entry.RelativeOffset = static_cast<std::uint32_t>(output.offset());
        output.writeRecord(format::localHeaderBytes(entry));
        m_newEntries.push_back(std::move(entry));
        ++m_added;
        return true;
    }

    bool addFile(ArchiveOutput& output, const SourceItem& item, TZipHeaderInfo& entry) {
        const auto info = item.info ? item.info : files().stat(item.path);
        if (!info || info->isDirectory()) return false;
        if (info->size > 0xFFFFFFFFull) {
            m_engine.m_skipped.push_back(item.path +
                                         ": larger than 4 GB, cannot be stored in a ZIP archive");
            return false;
        }
        auto opened = files().open(item.path, platform::OpenMode::Read);
        if (!opened.file) return false;
        platform::File& source = opened.file;
        entry.DateTime = dosTimeOf(info->modified);
        entry.ExternalAttributes = info->attributes;
        entry.CompressionMethod =
            m_engine.PackLevel <= 0 ? format::kMethodStored : format::kMethodDeflated;
        std::uint32_t checkCrc = 0;
        if (!m_engine.Password.empty()) {
            entry.Flags |= format::kFlagEncrypted;
            if (!crcOf(source, checkCrc)) return false;
        }
        const bool stored = m_mode == mmNone
                                ? addDirectly(output, source, checkCrc, entry)
                                : addThroughTemporaryFile(output, source, checkCrc, entry);
        if (!stored) {
            m_engine.m_skipped.push_back(item.path +
                                         ": changed while it was being stored, left out");
            return false;
        }
        source.close();
        if (m_engine.ResetArchiveBitOnZip) {
            const std::uint32_t attributes = files().getAttributes(item.path);
            if (attributes != platform::kInvalidAttributes)
                // A bit that stays set only takes the file into the next run again.
                (void)files().setAttributes(item.path, attributes & ~platform::kAttrArchive);
        }
        m_newEntries.push_back(std::move(entry));
        ++m_added;
        return true;
    }

    // In one file the local header goes first and gets its final values once the data is written.
    bool addDirectly(ArchiveOutput& output, platform::File& source, std::uint32_t checkCrc,
                     TZipHeaderInfo& entry) {
        output.fitRecord(format::kLocalHeaderSize + entry.StoredName.size(), true);
        entry.DiskNumberStart = static_cast<std::uint16_t>(output.partIndex());
        entry.RelativeOffset = static_cast<std::uint32_t>(output.offset());
        output.writeRecord(format::localHeaderBytes(entry));
        const std::uint64_t dataStart = output.offset();
        ArchiveSink sink(output);
        if (!compressSteady(source, sink, checkCrc, entry, [&] { output.rewindTo(dataStart); })) {
            output.rewindTo(entry.RelativeOffset);
            return false;
        }
        output.patch(entry.RelativeOffset, format::localHeaderBytes(entry));
        return true;
    }

    // In a multi-part archive the local header must carry its final sizes before the data, and
    // the header cannot be rewritten once its part is closed: the data goes to a temporary file.
    bool addThroughTemporaryFile(ArchiveOutput& output, platform::File& source,
                                 std::uint32_t checkCrc, TZipHeaderInfo& entry) {
        std::string folder = m_engine.TempPath;
        if (folder.empty() ||
            !files().isDirectory(folder.back() == '\\' ? folder.substr(0, folder.size() - 1)
                                                       : folder))
            folder = system().tempPath();
        const std::string tempName = system().tempFileName(folder, "brx");
        if (tempName.empty()) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
        FileRemover removeTemp(files(), tempName);
        {
            auto temp = files().open(tempName, platform::OpenMode::Write);
            if (!temp.file) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
            FileSink sink(temp.file);
            const bool steady = compressSteady(source, sink, checkCrc, entry, [&] {
                if (!temp.file.seek(0) || !temp.file.truncate(0))
                    Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
            });
            if (!steady) return false;
            if (!temp.file.flush()) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
        }
        output.fitRecord(format::kLocalHeaderSize + entry.StoredName.size(), true);
        entry.DiskNumberStart = static_cast<std::uint16_t>(output.partIndex());
        entry.RelativeOffset = static_cast<std::uint32_t>(output.offset());
        output.writeRecord(format::localHeaderBytes(entry));
        auto temp = files().open(tempName, platform::OpenMode::Read);
        if (!temp.file) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
        for (;;) {
            const std::size_t got = temp.file.read(m_in.data(), m_in.size());
            if (got == 0) break;
            output.writeData(m_in.data(), got);
            advance(got);
        }
        return true;
    }

    // The password check byte in the encryption header comes from the CRC of a first pass over
    // the file. A file that changes before the second pass would get a check byte that fits no
    // data, and every reader would refuse the password: such a file is read again, and left out
    // when it never holds still.
    bool compressSteady(platform::File& source, DataSink& sink, std::uint32_t checkCrc,
                        TZipHeaderInfo& entry, const std::function<void()>& restart) {
        constexpr int kAttempts = 3;
        for (int attempt = 1;; ++attempt) {
            std::optional<PkCrypt> crypt;
            if (entry.encrypted()) crypt.emplace(m_engine.Password);
            compress(source, sink, crypt ? &*crypt : nullptr, checkCrc, entry);
            if (!entry.encrypted() || entry.CRC32 == checkCrc) return true;
            if (attempt == kAttempts || !source.seek(0)) return false;
            checkCrc = entry.CRC32;
            restart();
        }
    }

    bool crcOf(platform::File& source, std::uint32_t& crc) {
        crc = 0;
        for (;;) {
            const std::size_t got = source.read(m_in.data(), m_in.size());
            if (got == 0) break;
            crc = static_cast<std::uint32_t>(crc32(crc, m_in.data(), static_cast<uInt>(got)));
        }
        return source.seek(0).has_value();
    }

    // Streams the source through deflate (or as stored) and the cipher into the sink, and fills
    // in the entry's CRC, sizes and text flag.
    void compress(platform::File& source, DataSink& sink, PkCrypt* crypt, std::uint32_t checkCrc,
                  TZipHeaderInfo& entry) {
        std::uint64_t written = 0;
        auto put = [&](unsigned char* data, std::size_t size) {
            if (size == 0) return;
            if (crypt) crypt->encrypt(data, size);
            sink.write(data, size);
            written += size;
        };
        if (crypt) {
            unsigned char header[format::kEncryptionHeaderSize];
            for (std::size_t i = 0; i < 10; ++i)
                header[i] = static_cast<unsigned char>(m_random() & 0xFF);
            header[10] = static_cast<unsigned char>(checkCrc >> 16);
            header[11] = static_cast<unsigned char>(checkCrc >> 24);
            put(header, sizeof header);
        }
        if (entry.CompressionMethod == format::kMethodDeflated) {
            deflateInPieces(source, put, entry);
        } else {
            std::uint32_t crc = 0;
            std::uint64_t read = 0;
            for (;;) {
                const std::size_t got = source.read(m_in.data(), m_in.size());
                crc = static_cast<std::uint32_t>(crc32(crc, m_in.data(), static_cast<uInt>(got)));
                read += got;
                put(m_in.data(), got);
                if (got == 0) break;
                advance(got);
            }
            finishEntry(entry, crc, read, 0);
        }
        entry.CompressedSize = static_cast<std::uint32_t>(written);
    }

    void finishEntry(TZipHeaderInfo& entry, std::uint32_t crc, std::uint64_t read, int dataType) {
        if (read > 0xFFFFFFFFull) Fail(ErrorKind::ENotEnoughRoom, kMsgNotEnoughRoom);
        entry.CRC32 = crc;
        entry.UncompressedSize = static_cast<std::uint32_t>(read);
        entry.InternalAttributes = dataType == Z_TEXT ? 1 : 0;
    }

    // The file is read in the same buffers as ever, each one counted (progress, Pump, cancel)
    // right after it was read, as ever; each buffer is then deflated as a piece of its own on
    // the workers while the next ones are read, and comes back here in order to be encrypted
    // and written. Whether a piece ends the file is known once the next read came back. A file
    // that fits in one buffer is deflated here at once, as one stream: handing it over would
    // cost more than it saves.
    template <typename Put>
    void deflateInPieces(platform::File& source, Put& put, TZipHeaderInfo& entry) {
        using Piece = DeflateWorkers::Piece;
        constexpr std::size_t kWindow = 32 * 1024;
        const int level = std::clamp(m_engine.PackLevel, 1, 9);
        std::uint32_t crc = 0;
        std::uint64_t read = 0;
        int dataType = Z_UNKNOWN;
        std::deque<std::shared_ptr<Piece>> pending;

        auto writeFirst = [&] {
            Piece& piece = *pending.front();
            if (m_workers) m_workers->wait(piece);
            if (piece.failed) throw std::bad_alloc();
            if (piece.first) dataType = piece.dataType;
            crc = static_cast<std::uint32_t>(
                crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.input.size())));
            read += piece.input.size();
            put(piece.output.data(), piece.output.size());
            pending.pop_front();
        };
        auto dispatch = [&](const std::shared_ptr<Piece>& piece, const Piece* before) {
            if (before) {
                const std::size_t keep = std::min(before->input.size(), kWindow);
                piece->dictionary.assign(before->input.end() - static_cast<std::ptrdiff_t>(keep),
                                         before->input.end());
            }
            if (piece->first && piece->last) {
                if (!m_deflater) m_deflater.emplace(level);
                DeflatePiece(*m_deflater, *piece);
                piece->done = true;
            } else {
                if (!m_workers)
                    m_workers =
                        std::make_unique<DeflateWorkers>(level, DeflateWorkers::defaultThreads());
                m_workers->submit(piece);
            }
            pending.push_back(piece);
            const std::size_t inFlight = m_workers ? 2 * m_workers->threads() + 1 : 1;
            while (!pending.empty() && (piece->last || pending.size() > inFlight)) writeFirst();
        };

        std::shared_ptr<Piece> held;  // read and counted; whether it is the last one is open
        std::shared_ptr<Piece> previous;
        for (;;) {
            auto piece = std::make_shared<Piece>();
            const std::size_t got = source.read(m_in.data(), m_in.size());
            piece->input.assign(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(got));
            if (held) {
                held->last = got == 0;
                dispatch(held, previous.get());
                previous = std::move(held);
            }
            if (got == 0) {
                if (!previous) {
                    // An empty file is still one (empty) deflate stream.
                    piece->first = piece->last = true;
                    dispatch(piece, nullptr);
                }
                break;
            }
            piece->first = !previous;
            held = std::move(piece);
            advance(got);
        }
        finishEntry(entry, crc, read, dataType);
    }

    // --- directory ----------------------------------------------------------------------------

    void writeDirectory(ArchiveOutput& output) {
        TEndCentral end;
        end.Comment = m_comment;
        int entriesOnPart = 0;
        bool first = true;
        for (const TZipHeaderInfo& entry : m_newEntries) {
            const std::string bytes = format::centralHeaderBytes(entry);
            const int before = output.partIndex();
            output.fitRecord(bytes.size(), false);
            if (first) {
                end.CentralDirectoryDisk = static_cast<std::uint16_t>(output.partIndex());
                end.CentralDirectoryOffset = static_cast<std::uint32_t>(output.offset());
                first = false;
            }
            if (output.partIndex() != before) entriesOnPart = 0;
            output.writeRecord(bytes);
            m_directory += bytes;
            ++entriesOnPart;
        }
        const std::size_t endSize = format::kEndRecordSize + m_comment.size();
        const int before = output.partIndex();
        output.fitRecord(endSize, false);
        if (output.partIndex() != before) entriesOnPart = 0;
        if (first) {
            end.CentralDirectoryDisk = static_cast<std::uint16_t>(output.partIndex());
            end.CentralDirectoryOffset = static_cast<std::uint32_t>(output.offset());
        }
        end.ThisDiskNumber = static_cast<std::uint16_t>(output.partIndex());
        end.EntriesOnThisDisk = static_cast<std::uint16_t>(entriesOnPart);
        end.TotalEntries = static_cast<std::uint16_t>(m_newEntries.size());
        end.CentralDirectorySize = static_cast<std::uint32_t>(m_directory.size());
        const std::string record = format::endRecordBytes(end);
        output.writeRecord(record);
        m_directory += record;
        m_end = end;
    }

    // --- the end ------------------------------------------------------------------------------

    void finish(int parts) {
        const std::string requested = m_engine.m_zipName;
        // A block archive that ended in its first block is a plain archive under its own name.
        if (m_mode == mmBlocks && parts == 1) m_finalNames.back() = requested;
        if (m_mode == mmBlocks && m_oldParts.size() > 1)
            platform::discardFile(files(), ChangeExtension(m_oldParts.back(), "zfc"));
        commitParts();
        removeStaleParts();
        if (m_mode != mmNone) m_engine.m_zipName = m_finalNames.back();
        if (m_mode != mmNone && parts > 1 && m_engine.MultiZipInfo.SaveZipInfoOnFirstDisk)
            writeConfigurationFile();
        if (m_mode != mmNone) raisePercent(100);
        loadNewDirectory(parts);
    }

    // The new archive is complete under temporary names; only now does it take the place of
    // the old one, part by part, each by a rename.
    void commitParts() {
        for (std::size_t i = 0; i < m_pendingTemporary.size(); ++i) {
            try {
                giveFinalName(m_pendingTemporary[i], m_finalNames[i]);
            } catch (...) {
                for (std::size_t rest = i; rest < m_pendingTemporary.size(); ++rest)
                    platform::discardFile(files(), m_pendingTemporary[rest]);
                throw;
            }
        }
        m_pendingTemporary.clear();
    }

    // Blocks of the old archive that the new one no longer has (it got shorter, or now fits in
    // one file) would read as part of it.
    void removeStaleParts() {
        for (const std::string& old : m_oldParts) {
            const bool kept = std::any_of(
                m_finalNames.begin(), m_finalNames.end(),
                [&](const std::string& name) { return platform::equalNoCase(name, old); });
            if (!kept) platform::discardFile(files(), old);
        }
    }

    void writeConfigurationFile() {
        std::string name = m_engine.m_zipName;
        if (m_mode == mmSpan) {
            name = requestPart(1, false, kMsgUserCanceledZip);
        }
        const std::string zfc = ChangeExtension(name, "zfc");
        const std::string temporary = TemporaryName(zfc);
        {
            auto opened = files().open(temporary, platform::OpenMode::Write);
            if (!opened.file) {
                if (m_engine.OnMessage) m_engine.OnMessage(kCaptionError, kMsgCantCreateZfc);
            } else if (!opened.file.write(m_directory.data(), m_directory.size()) ||
                       !opened.file.flush()) {
                opened.file.close();
                platform::discardFile(files(), temporary);
                if (m_engine.OnMessage) m_engine.OnMessage(kCaptionError, kMsgCantSaveZfc);
            } else {
                opened.file.close();
                if (files().replaceFile(temporary, zfc) != platform::kErrorSuccess) {
                    platform::discardFile(files(), temporary);
                    if (m_engine.OnMessage) m_engine.OnMessage(kCaptionError, kMsgCantSaveZfc);
                }
            }
        }
        if (m_mode == mmSpan) requestPart(0, false, kMsgUserCanceledZip);
    }

    void loadNewDirectory(int parts) {
        m_engine.ForgetDirectory();
        m_engine.m_entries = std::move(m_newEntries);
        m_engine.m_endCentral = m_end;
        m_engine.m_directoryLoaded = true;
        m_engine.m_directoryFile = m_engine.m_zipName;
        const auto info = files().stat(m_engine.m_zipName);
        m_engine.m_directoryTime = info ? info->modified : 0;
        m_engine.m_spanned = m_mode == mmSpan && parts > 1;
        m_engine.m_openPart = parts - 1;
    }

    // A deque grows without copying: a list of many thousand files never exists twice.
    std::deque<SourceItem> m_items;
    std::vector<TZipHeaderInfo> m_oldEntries;
    std::vector<TZipHeaderInfo> m_newEntries;
    std::unordered_set<std::string> m_seenNames;  // stored names, with their case
    std::unordered_set<std::string> m_seenFiles;  // the files behind them
    std::unordered_set<std::string> m_oldNames;
    std::vector<std::string> m_oldParts;  // the archive being updated: one file or its blocks
    int m_oldPart = -1;
    std::vector<std::string> m_pendingTemporary;  // finished parts still under temporary names
    std::vector<std::string> m_finalNames;        // and the names they get at the end
    std::string m_currentFinalName;
    std::string m_comment;
    std::string m_directory;  // central headers and end record, for the configuration file
    TEndCentral m_end;
    TMultiMode m_mode = mmNone;
    std::uint64_t m_reserve = 0;
    int m_added = 0;
    platform::File m_old;
    std::vector<unsigned char> m_in;
    std::vector<unsigned char> m_out;
    std::optional<Deflater> m_deflater;
    std::unique_ptr<DeflateWorkers> m_workers;
    std::mt19937 m_random;
};

int ZipEngine::WriteArchive() {
    // A cancel request left from an earlier operation must not stop this one.
    m_cancelRequested = false;
    struct EmptyList {
        std::vector<std::string>& list;
        ~EmptyList() { list.clear(); }
    } emptyList{FilesList};
    return ZipWriteJob(*this).run();
}

}  // namespace brx::zip
