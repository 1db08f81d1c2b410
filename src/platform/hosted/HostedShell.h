// Shell links of the machine, in the shell-link binary format.
#pragma once

#include "platform/Shell.h"
#include "platform/hosted/HostedFiles.h"

namespace brx::platform::hosted {

class HostedShell final : public Shell {
  public:
    explicit HostedShell(HostedFiles& files) : m_files(files) {}
    ErrorCode writeShortcut(const std::string& linkPath, const ShellLink& link) override;
    std::optional<ShellLink> readShortcut(const std::string& linkPath) override;
    // The host's own dialogs and viewers open host paths.
    std::optional<std::string> viewerPath(const std::string& path) override;
    std::string pathFromViewer(const std::string& viewerPath) override;

  private:
    HostedFiles& m_files;
};

}  // namespace brx::platform::hosted
