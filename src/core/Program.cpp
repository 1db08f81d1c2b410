/*
 * Builds the process-wide Program: it hooks the Ui's cancel button to the run state and the
 * archive engine, and creates the settings store lazily from the program's path.
 */
#include "core/Program.h"

#include "platform/WindowsNames.h"

namespace brx::core {

Program::Program(platform::Platform& m_platform, const editions::Edition& m_edition, Ui& m_ui)
    : platform(m_platform), edition(m_edition), ui(m_ui) {
    // The handler captures this, so the destructor clears it before the Program goes away.
    ui.SetCancelHandler([this] { CancelOperation(); });
}

Program::~Program() {
    ui.SetCancelHandler({});
}

SettingsStore& Program::Settings() {
    if (!m_settings) SetProgramPath(platform.system().programPath());
    return *m_settings;
}

void Program::SetProgramPath(const std::string& programPath) {
    paths.programPath = programPath;
    paths.programDirectory = platform::folderPart(programPath);
    paths.settingsFile = paths.programDirectory + kSettingsFileName;
    paths.helpFile = paths.programDirectory + edition.helpFile;
    m_settings = std::make_unique<SettingsStore>(platform, paths.programDirectory);
}

void Program::SetZipEngine(ZipEnginePtr engine, std::function<void()> cancel) {
    m_zip = std::move(engine);
    m_cancelZip = std::move(cancel);
}

void Program::CancelOperation() {
    // Only the first press reaches the engine, because run.Cancel returns false on repeated
    // presses.
    if (run.Cancel() && m_cancelZip) m_cancelZip();
}

}  // namespace brx::core
