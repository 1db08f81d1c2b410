/*
 * Carries out the start-up's run requests through one lazily made backup run and records each
 * backup and DorAdur request before it runs. Filling the list and removing leftovers do nothing
 * while the program has no archive engine.
 */
#include "app/brellix/PendingRuns.h"

#include <ostream>

#include "registry/DorAdur.h"

namespace brx::app {

PendingRuns::PendingRuns(core::Program& program, std::ostream& report)
    : m_program(program)
    , m_report(report)
{
}

backup::BackupRun& PendingRuns::Backup()
{
    if (!m_backup) m_backup = std::make_unique<backup::BackupRun>(m_program);
    return *m_backup;
}

void PendingRuns::RunBackup(int config)
{
    // config is zero-based and the record counts from one, so config 0 is logged as "backup 1".
    m_requests.push_back("backup " + std::to_string(config + 1));
    Backup().BackupClick(config);
}

void PendingRuns::RunDorAdur()
{
    m_requests.push_back("DorAdur");
    registry::DorAdur(m_program).Run();
}

void PendingRuns::FillList()
{
    if (m_program.Zip()) Backup().Sets().FillList();
}

void PendingRuns::RemoveLeftovers()
{
    if (m_program.Zip()) Backup().Sets().RemoveLeftovers();
}

}  // namespace brx::app
