#include "restore/ProgramRuns.h"

#include "core/Startup.h"
#include "registry/DorAdur.h"

namespace brx::restore {

ProgramRuns::ProgramRuns(core::Program& program) : m_program(program), m_page(program) {}

ProgramRuns::~ProgramRuns() = default;

backup::BackupRun& ProgramRuns::Backups() {
    if (!m_backup) {
        m_backup = std::make_unique<backup::BackupRun>(m_program);
        m_backup->RefreshMarquee = [this] {
            if (backupEnded) backupEnded();
        };
    }
    return *m_backup;
}

void ProgramRuns::RunBackup(int config) {
    Backups().BackupClick(config);
}

void ProgramRuns::RunDorAdur() {
    registry::DorAdur(m_program).Run();
}

void ProgramRuns::FillList() {
    // A run may have made or removed the spare registry as well as a set.
    core::ComputeStartupFacts(m_program);
    m_page.spareAvailable = m_program.facts.spareRegistry;
    m_page.FillBackupList();
    m_page.RefreshPage();
    if (listFilled) listFilled();
}

void ProgramRuns::RemoveLeftovers() {
    // Without an archive engine no run of this program can have left anything.
    if (m_program.Zip()) Backups().Sets().RemoveLeftovers();
}

}  // namespace brx::restore
