/*
 * Writes and reads shell-link files through HostedFiles, and converts between Windows paths and
 * the host paths the host's viewers use. writeShortcut gathers the target's volume facts (for a
 * drive-letter target) and its stat facts, encodes them with the link, and writes the result
 * atomically. readShortcut reads at most 1 MiB and decodes it. Both path conversions rest on
 * HostedFiles::hostPath.
 */
#include "platform/hosted/HostedShell.h"

#include "platform/hosted/ShellLinkFormat.h"

namespace brx::platform::hosted {

namespace {

// Shortcuts are small; anything larger is not one.
constexpr std::size_t kLargestLink = 1 << 20;

std::string unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

ErrorCode HostedShell::writeShortcut(const std::string& linkPath, const ShellLink& link) {
    const std::string target = unquoted(link.target);
    LinkVolume volume;
    // Only a "X:..." target gets volume facts: "C:\WINNT\x.exe" gives the root "C:\"; a relative
    // or UNC target keeps the default volume.
    if (target.size() >= 2 && target[1] == ':') {
        const std::string root = target.substr(0, 2) + "\\";
        volume.type = m_files.driveType(root);
        volume.label = m_files.volumeLabel(root);
        if (auto resolved = m_files.resolve(root); resolved && resolved->drive)
            volume.serial = resolved->drive->serial;
    }
    LinkTargetFacts facts;
    if (auto info = m_files.stat(target)) {
        // A target that cannot be stat'ed keeps the default facts; otherwise the normal attribute
        // bit is cleared and the size is cut to 32 bits.
        facts.attributes = info->attributes & ~kAttrNormal;
        facts.size = static_cast<std::uint32_t>(info->size);
        facts.modified = info->modified;
    }
    // The start-up shortcut is rewritten at every start; a half-written one would end the
    // unattended runs without a word.
    return m_files.writeFileAtomically(linkPath, encodeShellLink(link, volume, facts));
}

std::optional<ShellLink> HostedShell::readShortcut(const std::string& linkPath) {
    OpenResult opened = m_files.open(linkPath, OpenMode::Read);
    if (!opened.file || opened.file.size() > kLargestLink) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(opened.file.size()), '\0');
    // The buffer shrinks to what was actually read, so a short read leaves no trailing zero bytes
    // for the decoder.
    bytes.resize(opened.file.read(bytes.data(), bytes.size()));
    return decodeShellLink(bytes);
}

std::optional<std::string> HostedShell::viewerPath(const std::string& path) {
    return m_files.hostPath(path);
}

std::string HostedShell::pathFromViewer(const std::string& viewerPath) {
    // The longest drive root that holds the host path names its drive.
    std::string best;
    std::size_t bestLength = 0;
    for (char letter : m_files.logicalDrives()) {
        const std::string root = std::string(1, letter) + ":\\";
        auto hostRoot = m_files.hostPath(root);
        if (!hostRoot) continue;
        std::string prefix = *hostRoot;
        while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
        // The character after the prefix must be '/', so "/m/cd" does not count as inside "/m/c".
        const bool inside =
            viewerPath == prefix ||
            (viewerPath.size() > prefix.size() &&
             viewerPath.compare(0, prefix.size(), prefix) == 0 && viewerPath[prefix.size()] == '/');
        // With host roots C: = "/m/c" and D: = "/m/c/d", "/m/c/d/x" matches both and the longer
        // prefix gives "D:\x"; an equal length replaces the earlier drive, and no match leaves the
        // empty string.
        if (!inside || prefix.size() < bestLength) continue;
        std::string rest = viewerPath.substr(prefix.size());
        if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
        for (char& c : rest)
            if (c == '/') c = '\\';
        best = root + rest;
        bestLength = prefix.size();
    }
    return best;
}

}  // namespace brx::platform::hosted
