/*
 * Builds shell shortcut records and writes them through the platform shell, and reads back an
 * existing shortcut's target or arguments. A missing link file reads as "", a link that exists but
 * cannot be read throws the read error, and a failed write throws the write error.
 */
#include "core/Shortcuts.h"

#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::core {

namespace {

// Both readers share this, so an unreadable link always becomes the same Error.
platform::ShellLink ReadLink(platform::Platform& platform, const std::string& linkPath) {
    auto link = platform.shell().readShortcut(linkPath);
    if (!link) throw Error(ErrorKind::General, kShortcutReadError);
    return *link;
}

}  // namespace

void MakeShortcut(platform::Platform& platform, const std::string& programPath,
                  const std::string& target, const std::string& arguments,
                  const std::string& linkPath, const std::string& description) {
    platform::ShellLink link;
    link.target = target;
    link.arguments = arguments;
    // The working directory is the program's own folder, not the target's, so a shortcut to
    // another file still starts there.
    link.workingDirectory = platform::folderPart(programPath);
    link.description = description;
    link.show = platform::ShowWindow::Normal;
    link.hotKey = 0;
    if (platform.shell().writeShortcut(linkPath, link) != platform::kErrorSuccess)
        throw Error(ErrorKind::General, kShortcutWriteError);
}

std::string CheckTarget(platform::Platform& platform, const std::string& linkPath) {
    if (!platform.files().exists(linkPath)) return {};
    return ReadLink(platform, linkPath).target;
}

std::string CheckParameters(platform::Platform& platform, const std::string& linkPath) {
    if (!platform.files().exists(linkPath)) return {};
    return ReadLink(platform, linkPath).arguments;
}

}  // namespace brx::core
