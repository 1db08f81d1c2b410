/*
 * Adapts the hive reporting to the program's run state and Ui, and builds a HiveSite whose
 * archiver is either the caller's or one over the ZIP engine that the site owns. BeginProgress and
 * EndProgress only store the share count, which Parts() hands out.
 */
#include "registry/ProgramHive.h"

#include "platform/Error.h"
#include "registry/EngineHiveArchiver.h"
#include "zip/ZipEngine.h"

namespace brx::registry {

void ProgramHiveRun::ShowMessage(const std::string& text) {
    m_program.ui.Inform(m_program.edition.title, text);
}

void ProgramHiveRun::SetStatus(const std::string& text) {
    m_program.ui.SetProgressStatus(text);
    // Pumping lets the status line be drawn during long hive work.
    m_program.ui.Pump();
}

void ProgramHiveRun::BeginProgress(int parts) {
    m_parts = parts;
    m_program.run.progressBase = 0;
}

void ProgramHiveRun::EndProgress() {
    m_parts = 1;
}

void TakeEngineEvents(core::Program& program) {
    zip::ZipEngine* engine = program.Zip();
    if (engine == nullptr) return;
    core::Ui& ui = program.ui;
    // The handlers hold the Ui by reference, so they stay valid only while the program lives.
    engine->OnTotalPercentDone = [&ui](zip::ZipEngine&, int percent) {
        ui.SetArchiveGauge(percent);
    };
    // Disk and incomplete-archive events are cleared, so no handler left by an earlier run can
    // prompt.
    engine->OnGetNextDisk = nullptr;
    engine->OnInCompleteZip = nullptr;
    engine->OnPump = [&ui] { ui.Pump(); };
}

ProgramHiveSite::ProgramHiveSite(core::Program& program, HiveArchiver* archiver) : m_run(program) {
    if (archiver == nullptr) {
        // Without an archiver from the caller the ZIP engine is required; its absence throws a
        // General error.
        if (program.Zip() == nullptr) throw Error(ErrorKind::General, kMsgNoArchiveEngine);
        TakeEngineEvents(program);
        m_ownArchiver =
            std::make_unique<EngineHiveArchiver>(program.platform, *program.Zip(), m_run);
        archiver = m_ownArchiver.get();
    }
    // The site refers to m_run and the archiver, so it must not outlive this object; repairCopies
    // stays false.
    m_site = std::make_unique<HiveSite>(HiveSite{program.platform, program.paths.windowsDirectory,
                                                 program.paths.programDirectory, m_run, *archiver});
}

ProgramHiveSite::~ProgramHiveSite() = default;

}  // namespace brx::registry
