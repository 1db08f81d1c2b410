// A Windows machine seen through a host directory: opening one, and the hosted platform that
// the program runs on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "platform/hosted/HostedFiles.h"
#include "platform/hosted/HostedProcesses.h"
#include "platform/hosted/HostedProfile.h"
#include "platform/hosted/HostedSecurity.h"
#include "platform/hosted/HostedShell.h"
#include "platform/hosted/HostedSystem.h"
#include "platform/hosted/MachineConfig.h"

namespace brx::platform::hosted {

class HostedPlatform final : public Platform {
  public:
    explicit HostedPlatform(MachineConfig machine);
    ~HostedPlatform() override;

    Files& files() override { return m_files; }
    System& system() override { return m_system; }
    Profile& profile() override { return m_profile; }
    Processes& processes() override { return m_processes; }
    Shell& shell() override { return m_shell; }
    Registry& registry() override { return *m_registry; }
    Security& security() override { return m_security; }

    const std::string& machineDir() const { return m_machine.machineDir; }
    const MachineConfig& machine() const { return m_machine; }
    HostedFiles& hostedFiles() { return m_files; }
    HostedSecurity& hostedSecurity() { return m_security; }

    // Puts other media into a drive (a diskette swap): the drive's root is now `hostDir`. A
    // directory that does not exist is a drive without media.
    void setDriveMedia(char letter, const std::string& hostDir);
    // Fixes the date the clock shows (nullopt: the real clock again).
    void setToday(std::optional<LocalTime> today) { m_machine.today = today; }
    // The machine's registry: the hives of [Hives]; a machine without hives has a registry
    // whose every key fails to open.
    void setRegistry(std::unique_ptr<Registry> registry);
    // What a reboot does before the program ends, after the hives were closed; by default the
    // pending replacements are applied.
    void setRestartHook(HostedSecurity::RestartHook hook) {
        m_security.setRestartHook(std::move(hook));
    }
    void setTerminate(HostedSecurity::Terminate terminate) {
        m_security.setTerminate(std::move(terminate));
    }

  private:
    void serveHives();

    MachineConfig m_machine;
    HostedFiles m_files;
    HostedSystem m_system;
    HostedProfile m_profile;
    HostedProcesses m_processes;
    HostedShell m_shell;
    HostedSecurity m_security;
    std::unique_ptr<Registry> m_registry;
};

// Opens the machine in DIR (its machine.ini). Throws Error(BadMachine) with a message naming
// the file and the fault when the description is missing or unusable.
std::unique_ptr<HostedPlatform> openMachine(const std::string& machineDir);

// The host itself as a machine whose only drive Z: is "/", for tools that work on host files.
std::unique_ptr<HostedPlatform> openHostRoot();

}  // namespace brx::platform::hosted
