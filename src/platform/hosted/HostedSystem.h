// The machine's system state: its directories, user, environment, clock and boot mode, as
// machine.ini describes them.
#pragma once

#include <ctime>
#include <optional>
#include <unordered_map>

#include "platform/System.h"
#include "platform/hosted/HostedFiles.h"
#include "platform/hosted/MachineConfig.h"

namespace brx::platform::hosted {

class HostedSystem final : public System {
  public:
    HostedSystem(MachineConfig& machine, HostedFiles& files) : m_machine(machine), m_files(files) {}

    std::string programPath() override { return m_machine.programPath; }
    std::string windowsDirectory() override { return m_machine.windowsDirectory; }
    std::string systemDirectory() override { return m_machine.systemDirectory; }
    std::string userName() override { return m_machine.userName; }
    std::string computerName() override { return m_machine.computerName; }
    std::optional<std::string> environment(const std::string& name) override;
    std::string expandEnvironmentStrings(const std::string& text) override;
    std::string tempPath() override;
    std::string tempFileName(const std::string& directory, const std::string& prefix) override;
    int cleanBoot() override { return m_machine.safeMode; }
    LocalTime now() override;
    LocalTime toLocal(FileTime time) override;
    FileTime fromLocal(const LocalTime& time) override;
    std::string shortDateFormat() override { return m_machine.shortDateFormat; }

  private:
    // How far the local clock is from UTC during the local hour starting at `hourStart` (a
    // local time read as if it were UTC); nullopt when the offset changes within that hour.
    std::optional<std::time_t> offsetDuring(std::time_t hourStart);

    MachineConfig& m_machine;
    HostedFiles& m_files;
    // Every file an extraction writes asks for its time: the C library would look at the zone
    // file again on every call. Offsets are kept by local hour instead; a few thousand at most.
    std::unordered_map<std::time_t, std::optional<std::time_t>> m_offsets;
};

}  // namespace brx::platform::hosted
