/*
 * Builds the boot diskette when the Boot Disk button is pressed. MakeBootDisk refuses in safe
 * mode, asks for a drive letter, checks the program directory and offers to format the drive. It
 * then copies the list from BootDiskFiles through BootDiskWork while the progress display is
 * shown; the non-NT edition also offers a registry save. A cancelled drive question marks the run
 * cancelled. An exception from the copies or the registry save closes the progress display and
 * reports failure instead of completion.
 */
#include "disks/BootDisk.h"

#include <cctype>
#include <exception>

#include "core/UnansweredQuestions.h"
#include "platform/WindowsNames.h"

namespace brx::disks {

namespace {

// The NT edition is asked for a disk drive and the other edition for a diskette drive; both
// questions go through the same InputBox.
core::DriveQuestion DriveQuestionFor(const editions::Edition& edition) {
    return edition.IsNT() ? core::kDiskDriveQuestion : core::kDisketteDriveQuestion;
}

// The program's directory needs the command interpreter beside cmd.pif for the DOS tools it
// starts from the diskette's machine.
bool PrepareProgramDirectory(core::Program& program, BootDiskWork& work) {
    auto& files = program.platform.files();
    const std::string& directory = program.paths.programDirectory;
    // Without cmd.pif the user is told to reinstall, and MakeBootDisk stops on false before any
    // format or copy.
    if (!files.exists(directory + "cmd.pif")) {
        program.ui.Inform(program.edition.title, kMsgCmdNotSetUp);
        return false;
    }
    // cmd.exe is copied only when it is missing and the command interpreter exists; when neither
    // is there the directory still counts as prepared.
    if (!files.exists(directory + "cmd.exe") && files.exists(program.paths.commandInterpreter))
        work.CopyFile(program.paths.commandInterpreter, directory + "cmd.exe", 1);
    return true;
}

void CopyBootFiles(core::Program& program, BootDiskWork& work, char drive) {
    auto& files = program.platform.files();
    // Drive 'A' gives the root "A:\", and every name in the list goes directly into that root.
    const std::string root = std::string(1, drive) + ":\\";
    for (const BootDiskFile& file : BootDiskFiles(program)) {
        // ntbootdd.sys is the only entry marked onlyIfPresent; a missing required file is left to
        // CopyFile, which lists it.
        if (file.onlyIfPresent && !files.exists(file.source)) continue;
        work.CopyFile(file.source, root + file.name, file.step);
    }
}

void OfferRegBack(core::Program& program, BootDiskWork& work) {
    if (!program.ui.AskYesNo(kCaptionRegBack, kMsgRegBackQuestion)) return;
    const std::string regBack = program.paths.windowsDirectory + "Repair\\RegBack\\";
    // The RegBack folder is created first so that SaveRegistry is given an existing directory
    // ending in a backslash.
    platform::createDirectories(program.platform.files(), regBack);
    work.SaveRegistry(regBack, 10);
    work.SetProgressParts(1, 0);
}

void EndWithProgressClosed(core::Program& program, BootDiskWork& work) {
    core::Ui& ui = program.ui;
    ui.HideProgress();
    ui.SetBusyCursor(false);
    ui.SetArchiveGauge(0);
    work.SetRunGauge(0);
    ui.SetCopyAnimation(false);
}

}  // namespace

std::vector<BootDiskFile> BootDiskFiles(const core::Program& program) {
    const bool nt = program.edition.IsNT();
    const std::string& boot = program.paths.bootRoot;
    const std::string& windows = program.paths.windowsDirectory;
    // The five loader files share one gauge step that depends on the edition; ntbootdd.sys and the
    // repair files use 10.
    const int step = nt ? 15 : 10;
    std::vector<BootDiskFile> list = {
        {boot + "ntldr", "ntldr", false, step},
        {boot + "ntdetect.com", "ntdetect.com", false, step},
        {boot + "bootsect.dos", "bootsect.dos", false, step},
        {boot + "boot.ini", "boot.ini", false, step},
        {boot + "bootfont.bin", "bootfont.bin", false, step},
        {boot + "ntbootdd.sys", "ntbootdd.sys", true, 10},
    };
    if (!nt) {
        list.push_back({windows + "repair\\autoexec.nt", "autoexec.nt", false, 10});
        list.push_back({windows + "repair\\config.nt", "config.nt", false, 10});
        list.push_back({windows + "repair\\setup.log", "setup.log", false, 10});
    }
    return list;
}

// Only the first character counts, so "b:" and "B" both give 'B'. The cast to unsigned char keeps
// toupper defined for characters above 127.
std::optional<char> DriveLetterOf(const std::string& answer) {
    if (answer.empty()) return std::nullopt;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(answer.front())));
}

void MakeBootDisk(core::Program& program, WindowServices& window, BootDiskWork& work) {
    core::Ui& ui = program.ui;
    if (program.paths.safeMode) {
        ui.Warn(program.edition.title, kMsgSafeMode);
        return;
    }
    const core::DriveQuestion question = DriveQuestionFor(program.edition);
    const auto answer = ui.InputBox(question.caption, question.prompt, "A");
    // The format dialog and the copies need a letter; an empty answer ends here as Cancel does.
    const auto drive = answer ? DriveLetterOf(*answer) : std::nullopt;
    if (!drive) {
        // Cancelled, also when nobody was there to name a drive: the run says so.
        program.run.BeginOperation();
        program.run.Cancel();
        return;
    }
    if (!PrepareProgramDirectory(program, work)) return;
    if (ui.AskYesNo(kCaptionFormat, kMsgFormatQuestion, core::MessageIcon::Question,
                    core::Answer::Yes))
        window.FormatDrive(*drive - 'A');
    window.RepaintMainWindow();

    // Everything inside the try is covered. A CopyFile that cannot write its destination throws,
    // and the catch closes the progress display instead of reporting completion.
    program.run.BeginOperation();
    try {
        ui.SetProgressCaption(kCaptionCopying);
        ui.SetBusyCursor(true);
        work.SetRunGauge(8);
        ui.SetArchiveGauge(0);
        ui.SetCopyAnimation(true);
        ui.ShowProgress();
        CopyBootFiles(program, work, *drive);
        if (!program.edition.IsNT()) {
            ui.SetProgressStatus("Backing up Registry");
            work.SetProgressParts(7, 0);
        }
        // The window is restored and the progress display hidden before the questions and messages
        // that follow.
        if (ui.ApplicationMinimized()) ui.RestoreApplication();
        ui.HideProgress();
        ui.SetApplicationTitle(program.edition.title);
        ui.SetBusyCursor(false);
        if (!program.edition.IsNT()) OfferRegBack(program, work);
        window.WarningBeep();
        ui.Inform(program.edition.title, kMsgDisketteCompleted);
    } catch (const std::exception&) {
        EndWithProgressClosed(program, work);
        ui.Inform(program.edition.title, kMsgBootDiskFailed);
    }
}

}  // namespace brx::disks
