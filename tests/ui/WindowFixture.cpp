/*
 * Builds the whole program with its real main window on a test machine whose Windows edition
 * follows the given edition, wires actions, startup, window and help to one another in a fixed
 * order, and on destruction tears the window down before the other members.
 */
#include "WindowFixture.h"

#include "core/ZipSetup.h"

namespace brx::test {

namespace {
platform::hosted::MachineOptions OptionsFor(const editions::Edition& edition) {
    return testMachineOptions(edition.IsNT() ? platform::hosted::WindowsEdition::WindowsNT
                                             : platform::hosted::WindowsEdition::Windows2000);
}
}  // namespace

WindowFixture::WindowFixture(const editions::Edition& edition)
    : machine(OptionsFor(edition)),
      ui((App(), machine.platform().files())),
      program(machine.platform(), edition, ui),
      help(ui::HelpSystem::DefaultHelpDirectory()) {
    ui.SetScripted(true);
    core::InstallZipEngine(program);
    actions = std::make_unique<ui::ProgramActions>(program, ui, help);
    startup = std::make_unique<core::Startup>(program, actions->Runs());
    startup->Enter({});
    window = std::make_unique<ui::MainWindow>(program, *actions, help);
    actions->SetWindow(window.get());
    window->onClosing = [this] { startup->Close(); };
    ui.SetMainWindow(window.get());
    help.SetProgramWindow(window.get());
    startup->MainWindowStart();
    actions->RestorePage()->Load();
    window->LoadFromProgram();
}

WindowFixture::~WindowFixture() {
    // The window is destroyed before actions, so actions' pointer to it is cleared first and never
    // refers to a freed window.
    actions->SetWindow(nullptr);
    window.reset();
}

// Counts lines, not occurrences: a shown line that contains the text twice adds one.
int WindowFixture::CountShown(const std::string& text) const {
    int count = 0;
    for (const std::string& line : ui.Shown())
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

}  // namespace brx::test
