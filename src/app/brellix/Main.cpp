#include "app/brellix/Main.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/brellix/Machine.h"
#include "app/brellix/Options.h"
#include "app/brellix/Window.h"
#include "core/Program.h"
#include "core/ScriptedUi.h"
#include "core/Startup.h"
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
    core::Program program(platform, edition, ui);
    InstallEngine(program);
    restore::ProgramRuns runs(program);
    core::Startup startup(program, runs);
    platform.security().setTerminate([&](int code) {
        startup.Close();
        std::exit(code != 0 ? code : BatchStatus(program, ui));
    });
    if (startup.Enter(options.words) == core::StartupOutcome::EndWithoutWindow) return 0;
    startup.showMarquee = [](const std::string& text) {
        std::cout << "Status: " << text << std::endl;
    };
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
                  << "usage: " << argv[0]
                  << " [--machine DIR] [--batch] [--answers FILE] [WORDS...]" << std::endl;
        return 2;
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
