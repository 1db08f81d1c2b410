/*
 * Carries out HiveArchiver's extract, add and copy steps on the shared ZIP engine. Each failing
 * path goes through Report, which sets the run's error flag and lists that path. Each engine step
 * sets the engine's options, runs it, and closes the archive on both the normal and the exception
 * path, so the next call finds no archive open. A missing source ends the step after the report,
 * while an engine or copy failure is reported and then rethrown.
 */
#include "registry/EngineHiveArchiver.h"

#include "registry/NTRegistry.h"
#include "registry/WinPath.h"
#include "zip/Paths.h"

namespace brx::registry {

using namespace brx::platform;

void EngineHiveArchiver::Report(const std::string& path) {
    m_run.SetError();
    m_run.AddWarning(path);
}

void EngineHiveArchiver::ExtractAll(const std::string& archive, const std::string& directory, int) {
    const std::string found = zip::ArchiveOnDisk(m_platform.files(), archive);
    // An empty result is taken as no archive to open; it is reported and the step ends without
    // throwing.
    if (found.empty()) {
        Report(archive);
        return;
    }
    m_run.SetStatus("Unzipping " + fileNamePart(archive));
    try {
        m_engine.SetZipName(found);
        m_engine.DoAll = true;
        m_engine.RecreateDirs = false;
        m_engine.OverwriteMode = zip::TOverwriteMode::Always;
        m_engine.SetDestDir(directory);
        const int extracted = m_engine.ExtractEntries();
        // Each extracted entry adds one to the run's file count.
        for (int i = 0; i < extracted; ++i) m_run.CountFile();
        // Entries left out, and an archive found cut off, must not pass unnoticed.
        if (m_engine.DirectoryRebuilt())
            Report(archive + ": " + zip::RecoveredEntriesText(m_engine.EntryCount()));
        // Each skipped entry becomes its own warning line and sets the error flag.
        for (const std::string& line : m_engine.Skipped()) Report(line);
    } catch (...) {
        // DoAll is cleared before the rethrow, as on the normal path, so a later engine call does
        // not inherit it.
        m_engine.DoAll = false;
        m_engine.CloseArchive();
        Report(archive);
        throw;
    }
    m_engine.DoAll = false;
    m_engine.CloseArchive();
}

void EngineHiveArchiver::AddFile(const std::string& archive, const std::string& file) {
    if (!m_platform.files().exists(file)) {
        Report(file);
        return;
    }
    try {
        m_engine.SetZipName(archive);
        // Hives are collected on a fixed disk: each one is added to the archive in place.
        m_engine.MultiZipInfo.MultiMode = zip::mmNone;
        m_engine.FilesList = {file};
        m_engine.Recurse = false;
        m_engine.WriteArchive();
    } catch (...) {
        m_engine.CloseArchive();
        Report(file);
        throw;
    }
    m_engine.CloseArchive();
}

void EngineHiveArchiver::CopyFile(const std::string& from, const std::string& to, int) {
    Files& files = m_platform.files();
    if (!files.exists(from)) {
        Report(from);
        return;
    }
    m_run.SetStatus("Copying " + fileNamePart(to));
    // The copy right after reports a destination it cannot replace.
    (void)files.setAttributes(to, kAttrNormal);
    if (files.copyFile(from, to, false) != kErrorSuccess) {
        Report(from);
        // Unlike a missing source, a failed copy is both listed and raised.
        throw Error(ErrorKind::General, "Cannot copy " + from + " to " + to);
    }
    m_run.CountFile();
}

}  // namespace brx::registry
