/*
 * Carries out the restore's file moves through the program's archive engine and file system: an
 * archive extracted into a directory or back to the paths stored in it, one file added to an
 * archive, and a file copied with its attributes. Each method that fails on a path sets the run's
 * error flag and adds the path to the warning list. Fail also throws, which ends the operation. A
 * missing archive or an unreadable copy source only returns. The extraction methods set the
 * engine's shared properties before each use and reset DoAll and RecreateDirs and close the
 * archive on both the success and the failure path.
 */
#include "restore/Transfer.h"

#include <algorithm>

#include "platform/Error.h"
#include "registry/WinPath.h"
#include "zip/Paths.h"
#include "zip/ZipEngine.h"

namespace brx::restore {

using namespace brx::platform;

// Every engine-using method comes through here, so a program without an archive engine fails
// before any engine property is touched.
zip::ZipEngine& Transfer::Engine() {
    if (m_program.Zip() == nullptr) throw Error(ErrorKind::General, kMsgNoArchiveEngine);
    return *m_program.Zip();
}

// Records the failure before throwing; being noreturn, nothing after a call to it runs.
void Transfer::Fail(const std::string& path, const std::string& message) {
    m_program.run.error = true;
    m_program.run.AddWarning(path);
    throw Error(ErrorKind::General, message);
}

// A zero step skips the gauge update and the event pump entirely. The base is capped at 100: a
// base of 95 plus a step of 10 gives 100.
void Transfer::Advance(int step) {
    if (step == 0) return;
    m_program.run.progressBase = std::min(100, m_program.run.progressBase + step);
    m_program.ui.SetRunGauge(m_program.run.progressBase);
    m_program.ui.Pump();
}

// Neither loss throws, so extraction carries on. A rebuilt directory gives one warning naming the
// archive and the recovered entry count, and each skipped line becomes its own warning.
void Transfer::ReportLosses(const std::string& archive) {
    zip::ZipEngine& engine = Engine();
    core::RunState& run = m_program.run;
    if (engine.DirectoryRebuilt()) {
        run.error = true;
        run.AddWarning(archive + ": " + zip::RecoveredEntriesText(engine.EntryCount()));
    }
    for (const std::string& line : engine.Skipped()) {
        run.error = true;
        run.AddWarning(line);
    }
}

// The archive's file (or its last block) in the set; an archive that is not there is listed.
std::string Transfer::FindArchive(const std::string& archive) {
    const std::string found = zip::ArchiveOnDisk(m_program.platform.files(), archive);
    if (found.empty()) {
        m_program.run.error = true;
        m_program.run.AddWarning(archive);
    }
    return found;
}

void Transfer::ExtractAll(const std::string& archive, const std::string& directory, int step) {
    const std::string found = FindArchive(archive);
    // The missing archive is already listed; no exception is raised and progress does not advance.
    if (found.empty()) return;
    m_program.ui.SetProgressStatus("Unzipping " + fileNamePart(archive));
    zip::ZipEngine& engine = Engine();
    try {
        engine.SetZipName(found);
        // Password and temp path are set on every call because the engine is shared and keeps
        // whatever the last user left.
        engine.Password = m_program.settings.password;
        engine.TempPath = m_program.paths.tempDirectory;
        engine.DoAll = true;
        // RecreateDirs is left off here, unlike ExtractToStoredPaths, so entries go to the given
        // directory.
        engine.RecreateDirs = false;
        engine.OverwriteMode = zip::TOverwriteMode::Always;
        engine.SetDestDir(directory);
        // The run's file count grows by the number ExtractEntries returns.
        m_program.run.fileCount += engine.ExtractEntries();
        ReportLosses(archive);
    } catch (const std::exception& error) {
        engine.DoAll = false;
        engine.CloseArchive();
        Fail(archive, error.what());
    }
    engine.DoAll = false;
    engine.CloseArchive();
    Advance(step);
}

void Transfer::AddFile(const std::string& archive, const std::string& file) {
    zip::ZipEngine& engine = Engine();
    try {
        engine.SetZipName(archive);
        engine.Password = m_program.settings.password;
        engine.TempPath = m_program.paths.tempDirectory;
        // Hives are collected on a fixed disk: each one is added to the archive in place.
        engine.MultiZipInfo.MultiMode = zip::mmNone;
        // Exactly one file, not recursed, is written on each call.
        engine.FilesList = {file};
        engine.Recurse = false;
        engine.WriteArchive();
    } catch (const std::exception& error) {
        engine.CloseArchive();
        Fail(file, error.what());
    }
    engine.CloseArchive();
}

void Transfer::CopyFile(const std::string& from, const std::string& to, int step) {
    Files& files = m_program.platform.files();
    // The attributes are read first; invalid attributes mean the source cannot be used, so it is
    // listed and the copy is skipped without throwing.
    const std::uint32_t attributes = files.getAttributes(from);
    if (attributes == kInvalidAttributes) {
        m_program.run.error = true;
        m_program.run.AddWarning(from);
        return;
    }
    m_program.ui.SetProgressStatus("Copying " + fileNamePart(to));
    // The copy right after reports a destination it cannot replace.
    if (files.exists(to)) (void)files.setAttributes(to, kAttrNormal);
    if (files.copyFile(from, to, false) != kErrorSuccess)
        Fail(from, "Cannot copy " + from + " to " + to);
    // The data is in place; only its attributes would differ from the archived ones.
    (void)files.setAttributes(to, attributes & ~kAttrDirectory);
    // Counted only once the copy succeeded.
    ++m_program.run.fileCount;
    Advance(step);
}

void Transfer::CopyAttributes(const std::string& from, const std::string& to) {
    Files& files = m_program.platform.files();
    // A source whose attributes cannot be read, or a destination that does not exist, is silently
    // left alone.
    const std::uint32_t attributes = files.getAttributes(from);
    // Only the attributes are at stake here; the file itself is already in place.
    if (attributes != kInvalidAttributes && files.exists(to))
        (void)files.setAttributes(to, attributes);
}

// There is no step here, so this extraction never moves the progress gauge.
void Transfer::ExtractToStoredPaths(const std::string& archive) {
    const std::string found = FindArchive(archive);
    if (found.empty()) return;
    m_program.ui.SetProgressStatus("Unzipping " + fileNamePart(archive));
    zip::ZipEngine& engine = Engine();
    try {
        engine.SetZipName(found);
        engine.Password = m_program.settings.password;
        engine.TempPath = m_program.paths.tempDirectory;
        // An empty destination together with RecreateDirs makes each entry go back to the full
        // path stored with it.
        engine.SetDestDir("");
        engine.RecreateDirs = true;
        engine.DoAll = true;
        engine.OverwriteMode = zip::TOverwriteMode::Always;
        m_program.run.fileCount += engine.ExtractEntries();
        ReportLosses(archive);
    } catch (const std::exception& error) {
        // RecreateDirs is switched back off before the close as well, since AddFile does not set
        // it.
        engine.RecreateDirs = false;
        engine.DoAll = false;
        engine.CloseArchive();
        Fail(archive, error.what());
    }
    engine.RecreateDirs = false;
    engine.DoAll = false;
    engine.CloseArchive();
}

}  // namespace brx::restore
