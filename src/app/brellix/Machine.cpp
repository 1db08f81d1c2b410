/*
 * Finds or makes the hosted machine the program works on, and installs its archive engine.
 * OpenMachine takes the given directory, else $BRELLIX_MACHINE, else a per-edition demo folder
 * under the user's data directory. That demo is created the first time its machine.ini is absent.
 * Any exception from creating or opening becomes a null platform with the message in error.
 */
#include "app/brellix/Machine.h"

#include <cstdlib>
#include <exception>
#include <filesystem>

#include "core/ZipSetup.h"
#include "platform/hosted/Machine.h"
#include "platform/hosted/MachineBuilder.h"

namespace brx::app {

namespace {

namespace fs = std::filesystem;

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The demo machine lives with the user's data, one per edition.
std::string DemoMachineDirectory(const editions::Edition& edition) {
    // XDG_DATA_HOME wins. Without it the base is HOME/.local/share, and without HOME it is the
    // system temp directory plus /.local/share.
    std::string data = EnvironmentValue("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = EnvironmentValue("HOME");
        data = (home.empty() ? fs::temp_directory_path().string() : home) + "/.local/share";
    }
    return data + "/brellix/" + (edition.IsNT() ? "demo-nt" : "demo-2000");
}

void CreateDemoMachine(const std::string& directory, const editions::Edition& edition) {
    platform::hosted::MachineOptions options;
    options.edition = edition.IsNT() ? platform::hosted::WindowsEdition::WindowsNT
                                     : platform::hosted::WindowsEdition::Windows2000;
    platform::hosted::createMachine(directory, options);
}

}  // namespace

std::unique_ptr<platform::Platform> OpenMachine(const std::string& directory,
                                                const editions::Edition& edition,
                                                std::string& error) {
    // A directory given by the caller wins even when BRELLIX_MACHINE is set.
    std::string chosen = directory.empty() ? EnvironmentValue("BRELLIX_MACHINE") : directory;
    try {
        if (chosen.empty()) {
            chosen = DemoMachineDirectory(edition);
            // A demo is only made when machine.ini is missing, so an existing demo keeps its state
            // across runs; a given or environment directory is never created here.
            if (!fs::exists(fs::path(chosen) / "machine.ini")) CreateDemoMachine(chosen, edition);
        }
        return platform::hosted::openMachine(chosen);
    } catch (const std::exception& failure) {
        error = failure.what();
        return nullptr;
    }
}

void InstallEngine(core::Program& program) {
    core::InstallZipEngine(program);
}

}  // namespace brx::app
