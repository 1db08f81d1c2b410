// The runs of one program, whoever starts them (the start-up, an unattended run, the main
// window's buttons): the backup run of a configuration, DorAdur, and the backup-set list the
// restore page shows.
#pragma once

#include <functional>
#include <memory>

#include "backup/BackupRun.h"
#include "core/Program.h"
#include "restore/RestoreSources.h"

namespace brx::restore {

class ProgramRuns : public core::RunItems {
  public:
    explicit ProgramRuns(core::Program& program);
    ~ProgramRuns() override;

    // Made at its first use: it takes the settings file's place, known once the start-up ran.
    backup::BackupRun& Backups();
    RestorePage& Page() { return m_page; }

    // Told after the backup-set list was read again, so that a window shows the new list.
    std::function<void()> listFilled;
    // Told at the end of every backup run, so that a window rebuilds its marquee.
    std::function<void()> backupEnded;

    void RunBackup(int config) override;
    void RunDorAdur() override;
    void FillList() override;
    void RemoveLeftovers() override;

  private:
    core::Program& m_program;
    RestorePage m_page;
    std::unique_ptr<backup::BackupRun> m_backup;
};

}  // namespace brx::restore
