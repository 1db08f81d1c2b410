/*
 * Connects the main window's actions and the disk code's window services to the program and its
 * runs. The runs' callbacks and the registry actions reach the screen only through m_window, so
 * until SetWindow is called they update program state but refresh nothing. DorAdur, its undo and
 * the boot disk each end in AfterRegistryChange, which recomputes the start-up facts and copies
 * the spare-registry and repair-copy flags onto the restore page before the window reloads.
 */
#include "ui/ProgramActions.h"

#include <QApplication>

#include "core/Marquee.h"
#include "core/Startup.h"
#include "disks/BootDisk.h"
#include "disks/Emergency.h"
#include "disks/ProgramDiskWork.h"
#include "registry/DorAdur.h"
#include "ui/HelpWindow.h"
#include "ui/QtUi.h"

namespace brx::ui {

// Drive numbers count from A, so drive 0 gives "A:\" and drive 2 gives "C:\"; the user may decline
// the confirmation, and any result of formatDrive other than kErrorSuccess is reported as a failed
// format.
bool RunFormatDialog(core::Program& program, QtUi& ui, int drive) {
    const std::string root = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    const std::string caption = "Format " + std::string(1, static_cast<char>('A' + drive)) + ":";
    const std::string text = "Formatting will erase ALL data on the disk in drive " + root + ".";
    if (!ui.ConfirmFormat(caption, text)) return false;
    if (program.platform.files().formatDrive(root) != platform::kErrorSuccess) {
        ui.Warn(caption, "Windows was unable to complete the format.");
        return false;
    }
    ui.Inform(caption, "Format Complete.");
    return true;
}

ProgramActions::ProgramActions(core::Program& program, QtUi& ui, HelpSystem& help)
    : m_program(program), m_ui(ui), m_help(help), m_runs(program) {
    m_runs.backupEnded = [this] {
        if (m_window) m_window->RefreshMarquee();
    };
    m_runs.listFilled = [this] {
        if (m_window) m_window->RefreshRestorePage();
    };
}

ProgramActions::~ProgramActions() = default;

bool ProgramActions::BackupTicked() {
    // The list is refilled whether or not the backups asked to close, and what
    // BackupTickedConfigurations returned is passed on unchanged.
    const bool close = m_runs.Backups().BackupTickedConfigurations();
    m_runs.FillList();
    return close;
}

void ProgramActions::AfterRegistryChange() {
    // A DorAdur or a boot disk's registry save leaves a new spare registry behind.
    core::ComputeStartupFacts(m_program);
    // The restore page keeps its own copies of these two flags, so without this step it would go
    // on offering the spare or repair copy as it did before the change.
    m_runs.Page().spareAvailable = m_program.facts.spareRegistry;
    m_runs.Page().repairAvailable = m_program.facts.repairCopy;
    if (m_window) m_window->LoadFromProgram();
}

void ProgramActions::DorAdur() {
    registry::DorAdur(m_program).Run();
    AfterRegistryChange();
}

void ProgramActions::UndoDorAdur() {
    registry::DorAdur(m_program).Undo();
    AfterRegistryChange();
}

void ProgramActions::MakeBootDisk() {
    // The boot disk work reads through the same archives object that the backups use.
    disks::ProgramBootDiskWork work(m_program, m_runs.Backups().Archives());
    disks::MakeBootDisk(m_program, *this, work);
    AfterRegistryChange();
}

void ProgramActions::OpenTroubleshooter(int item) {
    disks::OpenTroubleshooter(m_program, *this, item);
}

std::string ProgramActions::MarqueeText() {
    // The site is rebuilt on every call, so a changed date format or settings file is picked up
    // the next time the marquee text is asked for; Zip() is dereferenced, so it must not return
    // null here.
    core::MarqueeSite site{m_program.platform,
                           *m_program.Zip(),
                           m_program.paths.windowsDirectory,
                           m_program.paths.programDirectory,
                           m_program.paths.settingsFile,
                           m_program.settings.dateFormat,
                           m_program.edition.IsNT()};
    return core::GetMarqueeText(site);
}

void ProgramActions::PrepareReading(bool removable) {
    // Only the removable-target option of the backups' archives is set; nothing is read here.
    m_runs.Backups().Archives().Options().removableTarget = removable;
}

void ProgramActions::FormatDrive(int drive) {
    RunFormatDialog(m_program, m_ui, drive);
}

void ProgramActions::RepaintMainWindow() {
    if (m_window) m_window->repaint();
}

void ProgramActions::WarningBeep() {
    QApplication::beep();
}

bool ProgramActions::ShowCompiledHelpPage(const std::string& chmPath, const std::string& page) {
    // A missing viewer path and a page the help system fails to show both end in the same message
    // and a false result.
    const auto viewable = m_program.platform.shell().viewerPath(chmPath);
    if (viewable && m_help.ShowCompiledPage(*viewable, page)) return true;
    m_ui.Inform(m_program.edition.title,
                "The page " + page + " of " + chmPath + " could not be read.");
    return false;
}

bool ProgramActions::JumpToHelpTopic(const std::string& helpFile, const std::string& topic) {
    if (m_help.ShowTopic(helpFile, topic)) return true;
    // Help files of the old Windows help format can only be read by Windows itself.
    m_ui.Inform(m_program.edition.title,
                "This troubleshooter is the topic " + topic + " of " + helpFile +
                    ", a Windows help file that can only be shown on Windows itself.");
    return false;
}

}  // namespace brx::ui
