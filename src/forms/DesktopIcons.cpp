/*
 * Reads and writes the program's Desktop shortcuts, whose arguments are "schedule" followed by one
 * character per ticked item. It also keeps the start-up shortcut and the scheduler jobs in step
 * with the automation frequencies. ScheduleArguments and ItemsOfArguments turn ticked items into
 * arguments and back again. Open must run before the other DesktopIcons methods, because LinkPath
 * and LoadDesktopIcons build every path from desktop. Select fills title and items from a listed
 * icon, the dialog edits them, and CreateIcon writes them and lists the icons again.
 */
#include "forms/DesktopIcons.h"

#include <algorithm>

#include "core/Shortcuts.h"
#include "core/Startup.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::forms {
namespace {

constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kSchedule = "schedule";
// Indexed by IconItem, so kItemWords[kIconBackup2] is '2'.
constexpr std::array<char, kIconItems> kItemWords = {'s', '1', '2', '3', '4', 'r'};
constexpr const char* kLinkExtension = ".lnk";

// A title that is not a file name of the Desktop itself: a separator would put the icon into
// another folder.
bool IsFileName(const std::string& title) {
    return title.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

}  // namespace

std::string ScheduleArguments(const IconItems& items) {
    // Example: Start and Wait, Backup 2 and DorAdur ticked give "schedule s 2 r"; nothing ticked
    // gives just "schedule".
    std::string arguments = kSchedule;
    for (int i = 0; i < kIconItems; ++i)
        if (items[i]) arguments += std::string(" ") + kItemWords[i];
    return arguments;
}

IconItems ItemsOfArguments(const std::string& arguments) {
    IconItems items{};
    // The first "schedule" anywhere in the arguments is the one used, and the match is
    // case-sensitive.
    const auto found = arguments.find(kSchedule);
    if (found == std::string::npos) return items;
    // The character right after the word is its separator.
    const std::size_t first = found + std::string(kSchedule).size() + 1;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        switch (arguments[i]) {
            case 's':
            case 'S':
                items[kIconStartAndWait] = true;
                break;
            case '1':
                items[kIconBackup1] = true;
                break;
            case '2':
                items[kIconBackup2] = true;
                break;
            case '3':
                items[kIconBackup3] = true;
                break;
            case '4':
                items[kIconBackup4] = true;
                break;
            case 'r':
            case 'R':
                items[kIconDorAdur] = true;
                break;
            default:
                break;
        }
    }
    return items;
}

std::string DesktopDirectory(core::Program& program) {
    platform::Registry& registry = program.platform.registry();
    platform::HKey key = 0;
    if (registry.openKey(platform::kHKeyCurrentUser, kShellFoldersKey, platform::kKeyRead, &key) ==
        platform::kErrorSuccess) {
        platform::RegValue value;
        // The key is closed before the value is used, whatever the query returned.
        const bool found = registry.queryValue(key, "Desktop", &value) == platform::kErrorSuccess;
        (void)registry.closeKey(key);
        // An empty value is treated the same as a missing one.
        if (found && !value.text().empty()) return platform::withBackslash(value.text());
    }
    return program.paths.windowsDirectory + "Desktop\\";
}

void AlignStartupShortcut(core::Program& program, const std::string& description) {
    // The oldest versions' shortcut is discarded on every call, before MaintainStartupShortcut
    // runs.
    platform::discardFile(program.platform.files(),
                          program.settings.startUp + core::kOldStartupShortcut);
    core::MaintainStartupShortcut(program, description);
}

void ChangeFrequency(core::Program& program, int row, int frequency,
                     const std::string& shortcutDescription) {
    // row indexes kAutomation and automation directly, with no check, so it must be a valid row.
    const std::string section = core::section::kAutomation[static_cast<std::size_t>(row)];
    // The model is updated before the shortcut is aligned and before the scheduler check below,
    // which reads it.
    program.settings.automation[static_cast<std::size_t>(row)] = frequency;
    core::SettingsStore& store = program.Settings();
    store.File().WriteInteger(section, "Freq", frequency);
    AlignStartupShortcut(program, shortcutDescription);
    // The rhythm counts from the day it was chosen.
    store.WriteDate(section);
    const auto& selectors = program.settings.automation;
    const bool scheduled = std::any_of(selectors.begin(), selectors.end(),
                                       [](int f) { return f == core::kFreqUseScheduler; });
    // While any row still uses the scheduler, the jobs are left in place.
    if (scheduled) return;
    // The program never makes these jobs, but an earlier installation may have.
    for (const std::string& job : program.edition.schedulerJobs)
        platform::discardFile(program.platform.files(), program.paths.windowsDirectory + job);
}

DesktopIcons::DesktopIcons(core::Program& program) : m_program(program) {}

std::string DesktopIcons::LinkPath(const std::string& iconTitle) const {
    // Needs desktop set by Open; the title "Daily" gives desktop + "Daily.lnk".
    return desktop + iconTitle + kLinkExtension;
}

void DesktopIcons::Open() {
    desktop = DesktopDirectory(m_program);
    LoadDesktopIcons();
}

void DesktopIcons::LoadDesktopIcons() {
    icons.clear();
    const std::string program = platform::upperCase(m_program.paths.programPath);
    for (const auto& entry : m_program.platform.files().find(desktop + "*" + kLinkExtension)) {
        // A name of four characters or fewer is at most ".lnk" and leaves no title; the four
        // characters cut off below are that extension.
        if (entry.isDirectory() || entry.name.size() <= 4) continue;
        std::string target;
        try {
            target = core::CheckTarget(m_program.platform, desktop + entry.name);
        } catch (const Error&) {
            // A damaged shortcut of some other program must not hide the program's own icons.
            continue;
        }
        // A shortcut counts as the program's own when its target contains the program's path,
        // compared in upper case.
        if (platform::upperCase(target).find(program) != std::string::npos)
            icons.push_back(entry.name.substr(0, entry.name.size() - 4));
    }
}

void DesktopIcons::Select(int index) {
    // An index outside the list does nothing.
    if (index < 0 || index >= static_cast<int>(icons.size())) return;
    // Items are cleared before reading, so if CheckParameters throws, the new title is left with
    // no items ticked.
    items = {};
    title = icons[index];
    items = ItemsOfArguments(core::CheckParameters(m_program.platform, LinkPath(title)));
}

bool DesktopIcons::CreateIcon() {
    // Checked in this order: a ticked item, then a title, then a title that can be a file name.
    // The first two failures only inform the user; the last one throws.
    const bool anyItem = std::find(items.begin(), items.end(), true) != items.end();
    bool created = false;
    if (!anyItem) {
        m_program.ui.Inform(m_program.edition.title, kCheckOneBox);
    } else if (title.empty()) {
        m_program.ui.Inform(m_program.edition.title, kTypeATitle);
    } else {
        if (!IsFileName(title)) throw Error(ErrorKind::General, core::kShortcutWriteError);
        const std::string& programPath = m_program.paths.programPath;
        core::MakeShortcut(m_program.platform, programPath, "\"" + programPath + "\"",
                           ScheduleArguments(items), LinkPath(title), title);
        created = true;
    }
    // Relisted whether or not an icon was made, so a new or replaced icon shows at once.
    LoadDesktopIcons();
    return created;
}

}  // namespace brx::forms
