#include "app/brellix/Main.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/brellix/Machine.h"
#include "app/brellix/Options.h"
#include "app/brellix/Rescue.h"
#include "app/brellix/Window.h"
#include "core/Program.h"
#include "core/ScriptedUi.h"
#include "core/Startup.h"
#include "platform/hosted/Machine.h"
#include "restore/ProgramRuns.h"

namespace brx::app {

namespace {

bool LoadAnswers(const std::string& path, core::ScriptedUi& ui) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ui.PushAnswer(line);
    }
    return true;
}

// The first removable drive of the machine and the host folder of its media: where a disk
// command changes the disk.
std::pair<char, std::string> RemovableDrive(platform::Platform& platform) {
    auto* hosted = dynamic_cast<platform::hosted::HostedPlatform*>(&platform);
    if (!hosted) return {0, {}};
    for (const auto& [letter, drive] : hosted->machine().drives)
        if (drive.type == platform::DriveType::Removable) return {letter, drive.hostDir};
    return {0, {}};
}

void PlugDiskCommand(platform::Platform& platform, const std::string& command,
                     core::ScriptedUi& ui) {
    if (command.empty()) return;
    ui.SetDiskChanger([&platform, command](const core::Message& request) {
        std::cout.flush();
        const auto [letter, media] = RemovableDrive(platform);
        return RunDiskCommand(command, request, letter, media);
    });
}

// 0 when every run of the process went well; 1 when any of them set its error flag or showed
// the warning list, even if a later one went well.
int BatchStatus(const core::Program& program, const core::ScriptedUi& ui) {
    return program.run.AnyFailed() || ui.WarningListsShown() > 0 ? 1 : 0;
}

// Without a window the program does what the window's first showing would do, then closes the
// way the window closes, saving the settings. A restart of the machine ends the process the
// same way. The exit status tells whether every run ended without its error flag.
int RunBatch(platform::Platform& platform, const editions::Edition& edition,
             const Options& options) {
    core::ScriptedUi ui(&std::cout, &std::cerr);
    if (!options.answers.empty() && !LoadAnswers(options.answers, ui)) {
        std::cerr << "cannot read " << options.answers << std::endl;
        return 2;
    }
    PlugDiskCommand(platform, options.diskCommand, ui);
    core::Program program(platform, edition, ui);
    InstallEngine(program);
    restore::ProgramRuns runs(program);
    core::Startup startup(program, runs);
    platform.security().setTerminate([&](int code) {
        startup.Close();
        std::exit(code != 0 ? code : BatchStatus(program, ui));
    });
    startup.showMarquee = [](const std::string& text) {
        std::cout << "Status: " << text << std::endl;
    };
    if (options.action != RescueAction::None) {
        startup.Enter({});
        const int status = RunRescue(program, startup, ui, options, std::cout, std::cerr);
        // Listing the sets and an action that could not start leave the settings as they were.
        if (options.action != RescueAction::ListSets && status != 2) startup.Close();
        return status;
    }
    if (options.password) program.settings.password = *options.password;
    if (startup.Enter(options.words) == core::StartupOutcome::EndWithoutWindow) return 0;
    startup.MainWindowStart();
    startup.Close();
    return BatchStatus(program, ui);
}

}  // namespace

int Main(const editions::Edition& edition, int argc, char** argv) {
    std::string error;
    const auto options = ParseOptions({argv + 1, argv + argc}, error);
    if (!options) {
        std::cerr << argv[0] << ": " << error << "\n"
                  << "usage: " << argv[0] << kUsageText << std::flush;
        return 2;
    }
    if (options->help) {
        std::cout << "usage: " << argv[0] << kUsageText << std::flush;
        return 0;
    }

    auto platform = OpenMachine(options->machine, edition, error);
    if (!platform) {
        std::cerr << argv[0] << ": " << error << std::endl;
        return 2;
    }

    if (options->batch) return RunBatch(*platform, edition, *options);
    return RunWindow(*platform, edition, options->words, argc, argv);
}

}  // namespace brx::app
