// Shell links (.lnk files in the shell-link binary format).
#pragma once

#include <optional>
#include <string>

#include "platform/Errors.h"
#include "platform/Process.h"

namespace brx::platform {

struct ShellLink {
    std::string target;  // full Windows path of the target
    std::string arguments;
    std::string workingDirectory;
    std::string description;
    std::string iconLocation;
    int iconIndex = 0;
    ShowWindow show = ShowWindow::Normal;
    std::uint16_t hotKey = 0;

    friend bool operator==(const ShellLink&, const ShellLink&) = default;
};

class Shell {
  public:
    virtual ~Shell() = default;
    [[nodiscard]] virtual ErrorCode writeShortcut(const std::string& linkPath,
                                                  const ShellLink& link) = 0;
    virtual std::optional<ShellLink> readShortcut(const std::string& linkPath) = 0;

    // Where this computer's own file dialogs and viewers reach the file or folder at `path`;
    // nullopt when they cannot.
    virtual std::optional<std::string> viewerPath(const std::string& path) = 0;
    // The path of what a file dialog chose, given as viewerPath gives it; empty when it lies on
    // no drive.
    virtual std::string pathFromViewer(const std::string& viewerPath) = 0;
};

}  // namespace brx::platform
