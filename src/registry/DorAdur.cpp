#include "registry/DorAdur.h"

#include <algorithm>

#include "registry/ProgramHive.h"
#include "registry/Restart.h"

namespace brx::registry {

using core::kRunDorAdur;
using core::kRunStartAndWait;

namespace {

// Removes, from `from` on, every line that `listed` already holds.
void DropRepeatedLines(std::vector<std::string>& lines, std::size_t from,
                       const std::vector<std::string>& listed) {
    const auto repeated = [&listed](const std::string& line) {
        return !line.empty() && std::find(listed.begin(), listed.end(), line) != listed.end();
    };
    lines.erase(
        std::remove_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), repeated),
        lines.end());
}

std::string NotSuccessful(const std::string& operation) {
    return "WARNING - An Error has Occurred - " + operation + " NOT Successful.";
}

}  // namespace

std::string DorAdur::ArchivePath() const {
    return m_program.paths.windowsDirectory + kDorAdurArchiveName;
}

void DorAdur::WriteSetting(const char* section, const char* key, const std::string& value) {
    // A mark that cannot be written ends the step with "Unable to write to", like every setting.
    m_program.Settings().File().WriteString(section, key, value);
}

bool DorAdur::AskToRestart(const std::string& operation) {
    return m_program.ui.AskYesNo(m_program.edition.title,
                                 operation +
                                     " must restart Windows to proceed.\r"
                                     "Please quit all applications.\r\rContinue?",
                                 core::MessageIcon::Information);
}

void DorAdur::OfferRestartAfterError(const std::string& operation) {
    core::RunState& run = m_program.run;
    run.AddWarning("");
    run.AddWarning(NotSuccessful(operation));
    run.AddWarning("If any keys were successfully restored, ");
    run.AddWarning("   they will be implemented when Windows restarts.");
    run.AddWarning("");
    run.AddWarning("Do you want to Restart Windows?");
    if (m_program.ui.ShowWarningList(run.warnings, core::WarningListMode::Question) ==
        core::Answer::Yes)
        RestartWinNT(m_program);
}

void DorAdur::Run() {
    core::RunFlags& flags = m_program.runFlags;
    WriteSetting(core::section::kAutomation[kRunDorAdur], core::key::kSwitch, "0");
    if (m_program.paths.safeMode) {
        // The hives of a Safe Mode start are not the ones Windows normally runs with.
        flags.items[kRunDorAdur] = false;
        WriteSetting(core::section::kAutomation[kRunDorAdur], core::key::kSwitch, "0");
        return;
    }
    const SaveProblems saveProblems = SaveAllHives();

    const bool unattended = flags.items[kRunDorAdur];
    struct FinishRun {
        core::RunFlags& flags;
        bool unattended;
        ~FinishRun() {
            if (unattended && !flags.items[kRunStartAndWait]) flags.closeAfterBackup = true;
            flags.items[kRunDorAdur] = false;
        }
    } finish{flags, unattended};

    if (unattended) {
        WriteSetting(core::section::kBootup, core::key::kAction, "2");
    } else {
        if (!AskToRestart("DorAdur")) return;
        WriteSetting(core::section::kBootup, core::key::kAction, "1");
    }

    try {
        m_program.run.BeginOperation();
        m_program.run.AddWarning("The following file(s) could not be DorAdured:");
        m_program.run.AddWarning("");
        // A hive that could not be saved is not in the archive, so the restore below would pass
        // over it without a word: it is listed here, and the DorAdur is not done.
        for (const std::string& line : saveProblems.lines) m_program.run.AddWarning(line);
        if (saveProblems.failed) m_program.run.error = true;
        const std::size_t restoreLines = m_program.run.warnings.size();
        {
            ProgramHiveSite site(m_program, m_archiver);
            SaveNTRegistry(site.Site(), ArchivePath(), 0, false, true);
        }
        // The restore names every hive the archive did not give back, which includes each one
        // that could not be saved: it is listed once.
        DropRepeatedLines(m_program.run.warnings, restoreLines, saveProblems.lines);
        if (m_program.run.error) {
            OfferRestartAfterError("DorAdur");
        } else if (m_program.edition.IsNT()) {
            // The NT edition marks the DorAdur done only once Windows accepted the restart. The
            // restart may end the program before the call returns, so the mark goes first and
            // is taken back when the restart is refused.
            WriteSetting(core::section::kDorAdur, core::key::kJustDone, "1");
            if (!RestartWinNT(m_program))
                WriteSetting(core::section::kDorAdur, core::key::kJustDone, "0");
        } else {
            WriteSetting(core::section::kDorAdur, core::key::kJustDone, "1");
            RestartWinNT(m_program);
        }
    } catch (...) {
        m_program.run.error = true;
        m_program.ui.Warn(m_program.edition.title,
                          NotSuccessful("DorAdur") + "\r\r" + kMsgDorAdurCutShort);
        throw;
    }
}

DorAdur::SaveProblems DorAdur::SaveAllHives() {
    core::RunState& run = m_program.run;
    const std::size_t firstLine = run.warnings.size();
    const bool errorBefore = run.error;
    run.error = false;
    try {
        core::BusyCursor busy(m_program.ui);
        ProgramHiveSite site(m_program, m_archiver);
        SaveNTRegistry(site.Site(), ArchivePath(), 0, true, true);
    } catch (...) {
        run.error = true;
        throw;
    }
    SaveProblems problems;
    problems.failed = run.error;
    problems.lines.assign(run.warnings.begin() + static_cast<std::ptrdiff_t>(firstLine),
                          run.warnings.end());
    run.error = errorBefore || problems.failed;
    return problems;
}

void DorAdur::Undo() {
    if (!m_program.platform.files().exists(ArchivePath())) return;
    try {
        m_program.run.BeginOperation();
        m_program.run.AddWarning("The following file(s) could not be restored:");
        m_program.run.AddWarning("");
        if (!AskToRestart("Undo DorAdur")) return;
        {
            core::BusyCursor busy(m_program.ui);
            ProgramHiveSite site(m_program, m_archiver);
            SaveNTRegistry(site.Site(), ArchivePath(), 0, false, true);
        }
        if (m_program.run.error)
            OfferRestartAfterError("Undo DorAdur");
        else
            RestartWinNT(m_program);
    } catch (...) {
        m_program.run.error = true;
        m_program.ui.Warn(m_program.edition.title, NotSuccessful("Undo DorAdur"));
        throw;
    }
}

}  // namespace brx::registry
