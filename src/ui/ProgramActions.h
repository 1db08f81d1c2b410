// The main window's buttons wired to the program's runs: backup, restore page, DorAdur, boot disk,
// troubleshooters and the marquee.
#pragma once

#include <memory>

#include "core/Program.h"
#include "disks/DiskServices.h"
#include "restore/ProgramRuns.h"
#include "ui/MainWindow.h"

namespace brx::ui {

class HelpSystem;
class QtUi;

// The shell's format dialog over a removable drive of the machine.
bool RunFormatDialog(core::Program& program, QtUi& ui, int drive);

class ProgramActions : public MainActions, public disks::WindowServices {
  public:
    ProgramActions(core::Program& program, QtUi& ui, HelpSystem& help);
    ~ProgramActions() override;

    void SetWindow(MainWindow* window) { m_window = window; }
    // The program's runs, which the start-up hands its work to as well.
    restore::ProgramRuns& Runs() override { return m_runs; }

    // MainActions
    bool BackupTicked() override;
    void DorAdur() override;
    void UndoDorAdur() override;
    void MakeBootDisk() override;
    void OpenTroubleshooter(int item) override;
    std::string MarqueeText() override;
    void PrepareReading(bool removable) override;
    restore::RestorePage* RestorePage() override { return &m_runs.Page(); }

    // WindowServices
    void FormatDrive(int drive) override;
    void RepaintMainWindow() override;
    void WarningBeep() override;
    bool ShowCompiledHelpPage(const std::string& chmPath, const std::string& page) override;
    bool JumpToHelpTopic(const std::string& helpFile, const std::string& topic) override;

  private:
    void AfterRegistryChange();

    core::Program& m_program;
    QtUi& m_ui;
    HelpSystem& m_help;
    MainWindow* m_window = nullptr;
    restore::ProgramRuns m_runs;
};

}  // namespace brx::ui
