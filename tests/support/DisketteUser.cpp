#include "support/DisketteUser.h"

#include <algorithm>
#include <filesystem>

namespace brx::test {

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "A:\registry.daz" → "registry.daz".
std::string NamePart(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text between `before` and `after`, or empty.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
    const auto start = text.find(before);
    if (start == std::string::npos) return {};
    const auto from = start + before.size();
    const auto end = text.find(after, from);
    return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

}  // namespace

DisketteUser::DisketteUser(std::string mediaRoot, std::string firstDisk)
    : disks{std::move(firstDisk)}, m_mediaRoot(std::move(mediaRoot)) {}

void DisketteUser::Insert(const std::string& disk) {
    if (machine) machine->setDriveMedia('A', disk);
}

std::vector<std::string> DisketteUser::DisksHolding(const std::string& name) const {
    std::vector<std::string> holding;
    for (const std::string& disk : disks) {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(disk, error))
            if (entry.is_regular_file() && Lower(entry.path().filename().string()) == Lower(name)) {
                holding.push_back(disk);
                break;
            }
    }
    return holding;
}

std::string DisketteUser::DiskFor(const core::Message& message) {
    const std::string& text = message.text;
    auto holding = [&](const std::string& name, int which) -> std::string {
        const auto found = DisksHolding(NamePart(name));
        if (found.empty()) return {};
        if (which < 0) return found.back();
        return static_cast<std::size_t>(which) < found.size()
                   ? found[static_cast<std::size_t>(which)]
                   : std::string();
    };
    // Writing: a new disk, or the first or last one of the archive being written.
    if (Has(text, "insert first disk")) return disks.front();
    if (Has(text, "Please insert the last disk") && !Has(text, "user.daz")) return disks.back();
    if (Has(text, "insert another disk") || Has(text, "Please insert a disk") ||
        (Has(text, "Please insert the next disk") && Has(message.caption, "Next Disk"))) {
        const std::string disk = m_mediaRoot + "/disk" + std::to_string(disks.size() + 1);
        fs::create_directories(disk);
        disks.push_back(disk);
        return disk;
    }
    // Reading: the disk that holds what is asked for.
    // Asked for the disk that starts a set, they try the last disk first, then the others.
    if (Has(text, "user.daz or user.da-")) {
        const std::size_t tries = m_asked[text] - 1;
        return tries < disks.size() ? disks[disks.size() - 1 - tries] : std::string();
    }
    if (Has(text, "Please Insert the Last Disk with "))
        return holding(Between(text, "Last Disk with ", " on it"), -1);
    if (Has(message.caption, " not Found - "))
        return holding(Between(message.caption, "", " not Found - "), 0);
    if (Has(text, " not found.  If it is on another disk"))
        return holding(Between(text, "", " not found."), 0);
    if (Has(text, "Please insert the ") && Has(text, " with ")) {
        const std::string ordinal = Between(text, "Please insert the ", " with ");
        const int number = std::atoi(ordinal.c_str());
        if (number > 0) return holding(Between(text, " with ", " on it."), number - 1);
    }
    return {};
}

core::Answer DisketteUser::ShowMessage(const core::Message& message) {
    // A prompt that keeps coming back although the disk it asked for is in: the user gives up
    // and leaves the answer to the box's own rule.
    if (machine && ++m_asked[message.text] <= static_cast<int>(disks.size()) + 2) {
        const std::string disk = DiskFor(message);
        if (!disk.empty()) {
            Insert(disk);
            PushAnswer(message.buttons == core::MessageButtons::RetryCancel ? "Retry" : "Ok");
        }
    }
    return core::ScriptedUi::ShowMessage(message);
}

}  // namespace brx::test
