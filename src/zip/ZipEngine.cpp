/*
 * Keeps the engine's settings and the state of the loaded directory. Setting a different ZipName
 * or closing the archive resets every directory field through ForgetDirectory. The entry accessors
 * read that directory by index and throw EListIndex outside it.
 */
#include "zip/ZipEngine.h"

#include "platform/WindowsNames.h"
#include "zip/Paths.h"
#include "zip/ZipFormat.h"

namespace brx::zip {

ZipEngine::ZipEngine(platform::Platform& platform) : m_platform(platform) {}

ZipEngine::~ZipEngine() = default;

void ZipEngine::UseProgramSettings() {
    OverwriteMode = TOverwriteMode::Always;
    RetainAttributes = false;
    StorePaths = true;
    StoreVolumes = true;
    MultiZipInfo.MultiMode = mmSpan;
    MultiZipInfo.CheckDiskLabels = false;
}

void ZipEngine::SetZipName(const std::string& name) {
    // The name is compared without regard to case, so "d:\set.zip" after "D:\Set.zip" keeps the
    // loaded directory.
    if (!platform::equalNoCase(name, m_zipName)) ForgetDirectory();
    m_zipName = name;
}

void ZipEngine::SetDestDir(const std::string& folder) {
    m_destDir = folder;
    // Only one trailing "\" goes: "C:\out\" becomes "C:\out", and "C:\" becomes "C:".
    if (!m_destDir.empty() && m_destDir.back() == '\\') m_destDir.pop_back();
}

void ZipEngine::ForgetDirectory() {
    // m_openPart returns to -1, meaning no part opened; m_zipName is left alone.
    m_entries.clear();
    m_endCentral = TEndCentral{};
    m_directoryLoaded = false;
    m_directoryFile.clear();
    m_directoryTime = 0;
    m_spanned = false;
    m_directoryRebuilt = false;
    m_openPart = -1;
}

std::string RecoveredEntriesText(int count) {
    return "End of archive not found: " + std::to_string(count) +
           (count == 1 ? " entry" : " entries") + " recovered";
}

std::string SameFileText(const std::string& earlier) {
    return "not extracted: it would overwrite " + earlier + ", extracted from the same archive";
}

void ZipEngine::CloseArchive() {
    ForgetDirectory();
    // With ZipName empty, ArchiveFileSize returns 0 afterwards.
    m_zipName.clear();
}

void ZipEngine::CancelOperation() {
    m_cancelRequested = true;
}

std::uint64_t ZipEngine::ArchiveFileSize() {
    if (m_zipName.empty()) return 0;
    const auto info = m_platform.files().stat(m_zipName);
    // A file that is missing gives 0, as no name does.
    return info ? info->size : 0;
}

int ZipEngine::EntryCount() const {
    return static_cast<int>(m_entries.size());
}

const TZipHeaderInfo& ZipEngine::Entry(int index) const {
    // Both bounds are checked before the size_t cast, so a negative index throws rather than
    // wrapping.
    if (index < 0 || index >= EntryCount())
        throw Error(ErrorKind::EListIndex, "Index " + std::to_string(index) + " is out of range");
    return m_entries[static_cast<std::size_t>(index)];
}

std::string ZipEngine::EntryFileName(int index) const {
    return Entry(index).FileName;
}

std::string ZipEngine::EntryPathName(int index) const {
    return Entry(index).PathName;
}

platform::LocalTime ZipEngine::EntryDateTime(int index) const {
    return format::fromDosDateTime(Entry(index).DateTime);
}

std::uint64_t ZipEngine::EntryUncompressedSize(int index) const {
    return Entry(index).UncompressedSize;
}

}  // namespace brx::zip
