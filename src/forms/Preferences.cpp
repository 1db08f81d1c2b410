/*
 * Holds the Preferences dialog's logic over the program's settings model. Activate and Cancel read
 * the stored settings, configuration names and backup-set listing again; Apply and Ok write the
 * model out and reload the display. The tab handlers change Settings().config in place, then call
 * PreferenceChange, which enables Apply and keeps the maximum number of backups at least as high
 * as the backups that exist. The package names come from the backup-set listing, and the package
 * tick vector is kept the same length and order as that list. The configuration report is written
 * as a text file and opened in Notepad.
 */
#include "forms/Preferences.h"

#include <algorithm>

#include "backup/BackupSets.h"
#include "backup/SetNames.h"
#include "core/Shortcuts.h"
#include "core/Startup.h"
#include "files/Packages.h"
#include "forms/DesktopIcons.h"
#include "forms/FolderChoice.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::forms {

namespace {

// One help topic per page. A page whose entry is nullptr has no topic, and HelpTopic returns
// nullopt for it.
constexpr const char* kHelpTopics[kPreferencesPages] = {"Topic7", "Topic8",  "Topic37",
                                                        "Topic9", "Topic10", nullptr};
// Indexed by automation row minus one, so row 2 reads "2nd".
constexpr const char* kOrdinals[core::kConfigurations] = {"1st", "2nd", "3rd", "4th"};

std::string Numbered(const char* name, int number) {
    // Numbered("Config ", 2) gives "Config 2"; settings file sections get their suffix the same
    // way, with no space.
    return std::string(name) + std::to_string(number);
}

// Both sides upper case with one trailing backslash.
bool SameDirectory(const std::string& a, const std::string& b) {
    // So "c:\brx" and "C:\BRX\" compare equal.
    return platform::upperCase(platform::withBackslash(a)) ==
           platform::upperCase(platform::withBackslash(b));
}

}  // namespace

std::string TooManyBackupsText(const std::string& maxNum) {
    // The "\r\r" pair breaks the message into two paragraphs.
    return "You have too many Backups.\r\rPlease delete all but " + maxNum +
           " in the Backup Manager or Change the Maximum Backups.";
}

std::string DescribeSelectionEntry(const std::string& entry) {
    const auto include = [](const std::string& rest) { return "include " + rest; };
    const auto recursive = [](const std::string& text) {
        return text + " (include subdirectories)";
    };
    // An empty entry reads "include " with nothing after it.
    if (entry.empty()) return "include " + entry;
    const char first = entry[0];
    const char second = entry.size() > 1 ? entry[1] : '\0';
    // A "+" or "-" sign picks include or exclude. A following ">", or no marker at all, means
    // subfolders too, and "|" means this folder only. So "+|C:\*.txt" gives "include C:\*.txt",
    // and "-C:\TEMP\*" gives "exclude C:\TEMP\* (include subdirectories)".
    if (first == '+' || first == '-') {
        const std::string verb = first == '+' ? "include " : "exclude ";
        if (second == '>') return recursive(verb + entry.substr(2));
        if (second == '|') return verb + entry.substr(2);
        return recursive(verb + entry.substr(1));
    }
    // Entries without a sign are includes, and the same markers apply: ">*.ini" and "*.ini" both
    // describe "include *.ini (include subdirectories)".
    if (first == '>') return recursive(include(entry.substr(1)));
    if (first == '|') return include(entry.substr(1));
    return recursive(include(entry));
}

std::string AutomationLabel(bool nt, int row, const std::string& configName) {
    // Row 0 is start-and-wait; rows 1 to 4 are the configurations. Row 2 named "Office" gives
    // "Back up &2nd Setup (Office).", where "&" marks the keyboard letter in the label.
    if (row == 0) return nt ? "S&tart Brellix NT and Wait." : "S&tart Brellix 2000 and Wait.";
    return std::string("Back up &") + kOrdinals[row - 1] + " Setup (" + configName + ").";
}

Preferences::Preferences(core::Program& program) : m_program(program) {
    // The check-box captions start from the stored configuration names.
    shownNames = program.settings.configNames;
}

void Preferences::Inform(const std::string& text) {
    m_program.ui.Inform(m_program.edition.title, text);
}

// --- the dialog -------------------------------------------------------------------------------

void Preferences::FindDesktopDirectory() {
    desktopDirectory = DesktopDirectory(m_program);
}

void Preferences::ReadConfigNames() {
    core::SettingsFile& file = m_program.Settings().File();
    // A configuration whose section has no name shows as "Config n", n counting from 1.
    for (int n = 1; n <= core::kConfigurations; ++n)
        Settings().configNames[n - 1] =
            file.ReadString(Numbered(core::section::kBackupPreferences, n), core::key::kConfigName,
                            Numbered("Config ", n));
}

void Preferences::Activate() {
    // RefreshLists runs after ReadSettings, so the tick vector it resizes belongs to the settings
    // just read. The switch is disarmed, the selection cleared and Apply disabled, so a fresh
    // visit starts with nothing pending.
    FindDesktopDirectory();
    ReadConfigNames();
    m_program.ReadSettings();
    RefreshLists();
    RefreshCheckBoxes();
    switchArmed = false;
    selectedPackage = -1;
    applyEnabled = false;
    rootHoldsNtldr = CheckRootNtldr();
    m_program.Settings().RedoShortDate(Settings());
}

void Preferences::RefreshLists() {
    const backup::SetListing listing =
        backup::BackupSets(m_program.platform, m_program.ui, m_program.paths.settingsFile)
            .FillList();
    // setCount is the number of listed backups, which PreferenceChange uses as the lower bound for
    // maxNum.
    setCount = static_cast<int>(listing.rows.size());
    packages = listing.packages;
    // The tick vector is padded with false or cut to match the number of packages, so index i
    // always refers to packages[i].
    Settings().config.packages.resize(packages.size(), false);
    // A selection past the end of a shorter list is cleared instead of left pointing nowhere.
    if (selectedPackage >= static_cast<int>(packages.size())) selectedPackage = -1;
    if (listFilled) listFilled();
}

void Preferences::RefreshCheckBoxes() {
    shownNames = Settings().configNames;
}

void Preferences::Apply() {
    // Writing comes first, so the reload that follows shows what was saved.
    m_program.WriteSettings();
    RefreshCheckBoxes();
    RefreshLists();
    applyEnabled = false;
}

void Preferences::Ok() {
    Apply();
}

void Preferences::Cancel() {
    // Rereads names, settings and lists, which drops every edit made since the last Apply.
    ReadConfigNames();
    m_program.ReadSettings();
    RefreshLists();
    RefreshCheckBoxes();
    applyEnabled = false;
}

std::optional<std::string> Preferences::HelpTopic(int page) {
    // Negative pages, pages past the end and pages without a topic all give nullopt.
    if (page < 0 || page >= kPreferencesPages || kHelpTopics[page] == nullptr) return std::nullopt;
    return std::string(kHelpTopics[page]);
}

// --- the configuration selector ---------------------------------------------------------------

bool Preferences::ChooseConfiguration(int index) {
    // Switches only once armed and for an index from 0 to kConfigurations-1; configurations are
    // numbered from 1, hence index + 1. Disarming afterwards means the next selection does not
    // switch until it is armed again.
    if (!switchArmed || index < 0 || index >= core::kConfigurations) return false;
    m_program.SwitchConfiguration(index + 1);
    switchArmed = false;
    return true;
}

int Preferences::EditConfigName(int selected, const std::string& text) {
    const int index =
        selected >= 0 && selected < core::kConfigurations ? selected : Settings().curConfig - 1;
    // Longer names are cut to kMaxConfigNameLength characters.
    Settings().configNames[index] = text.substr(0, kMaxConfigNameLength);
    return index;
}

// --- Settings tab -----------------------------------------------------------------------------

void Preferences::CheckReplaceTarget() {
    const core::Configuration& config = Settings().config;
    // Only a Replace backup aimed at the program directory draws the notice; the setting is kept
    // either way.
    if (config.backupType == core::kBackupReplace &&
        SameDirectory(config.target, m_program.paths.programDirectory))
        Inform(kReplaceTargetText);
}

void Preferences::SetBackupType(int type) {
    Settings().config.backupType = type;
    CheckReplaceTarget();
}

void Preferences::SetTarget(const std::string& target) {
    Settings().config.target = target;
    CheckReplaceTarget();
}

void Preferences::BrowseTarget() {
    std::string start = chooserPath;
    // The chooser reopens at its last choice. With none yet and an edition that is not NT, it
    // opens at the program directory.
    if (start.empty() && !m_program.edition.IsNT()) start = m_program.paths.programDirectory;
    const auto chosen = m_program.ui.ChooseDirectory(kTargetChooserCaption, start);
    if (!chosen) return;
    chooserPath = *chosen;
    std::string target = platform::withBackslash(*chosen);
    // A target that is just "\" is replaced by the program directory.
    if (target == "\\") target = m_program.paths.programDirectory;
    SetTarget(target);
}

bool Preferences::TargetIsFixed() const {
    const std::string& target = Settings().config.target;
    // The first three characters are taken as the drive root, as in "C:\".
    return m_program.platform.files().driveType(target.substr(0, 3)) == platform::DriveType::Fixed;
}

// --- Other Files tab --------------------------------------------------------------------------

void Preferences::SetPackageTicked(int index, bool on) {
    auto& ticks = Settings().config.packages;
    // Negative indices are ignored. An index past the end grows the vector with false, so ticks
    // for packages added since the last refresh can still be set.
    if (index < 0) return;
    if (index >= static_cast<int>(ticks.size())) ticks.resize(index + 1, false);
    ticks[index] = on;
}

bool Preferences::PackageTicked(int index) const {
    const auto& ticks = Settings().config.packages;
    return index >= 0 && index < static_cast<int>(ticks.size()) && ticks[index];
}

void Preferences::AddPackage() {
    int n = 1;
    // Picks the lowest "BackupN" not in use: with Backup1 and Backup3 listed, the new package is
    // Backup2. The comparison is case sensitive.
    while (std::find(packages.begin(), packages.end(), "Backup" + std::to_string(n)) !=
           packages.end())
        ++n;
    std::string name = "Backup" + std::to_string(n);
    // The new package's index is the current count, so it goes at the end. The lists reload only
    // when the editor reports that it saved.
    if (editPackage && editPackage(static_cast<int>(packages.size()), name)) RefreshLists();
}

void Preferences::EditPackage() {
    if (selectedPackage < 0 || selectedPackage >= static_cast<int>(packages.size())) {
        Inform(kSelectItemText);
        return;
    }
    std::string name = packages[selectedPackage];
    if (editPackage && editPackage(selectedPackage, name)) RefreshLists();
}

void Preferences::DeletePackage() {
    if (selectedPackage < 0 || selectedPackage >= static_cast<int>(packages.size())) {
        Inform(kSelectItemText);
        return;
    }
    // The stored package goes first, then the local list and its tick, so the ticks after it move
    // down one and stay aligned with the names.
    files::Packages(m_program.platform.profile(), m_program.paths.settingsFile)
        .DeletePackage(selectedPackage);
    packages.erase(packages.begin() + selectedPackage);
    auto& ticks = Settings().config.packages;
    if (selectedPackage < static_cast<int>(ticks.size()))
        ticks.erase(ticks.begin() + selectedPackage);
    selectedPackage = -1;
}

// --- Misc. tab --------------------------------------------------------------------------------

void Preferences::ClickCloseAfterBackup(bool on) {
    Settings().config.closeAfterBackup = on;
    PreferenceChange();
}

void Preferences::DiskOptionNotice() {
    const core::Configuration& config = Settings().config;
    // The notice shows only while deleting files is on, and its text depends on whether the drive
    // is treated as a hard drive.
    if (!config.deleteFiles) return;
    Inform(config.treatAsHardDrive ? kOnlyTargetFilesText : kWholeDiskText);
}

void Preferences::ClickDeleteFiles(bool on) {
    Settings().config.deleteFiles = on;
    DiskOptionNotice();
    PreferenceChange();
}

void Preferences::ClickTreatAsHardDrive(bool on) {
    Settings().config.treatAsHardDrive = on;
    DiskOptionNotice();
    PreferenceChange();
}

void Preferences::PreferenceChange() {
    core::SettingsModel& settings = Settings();
    // A maximum below the backups already listed is refused. With 5 backups and a maximum of 3,
    // the message asks to delete all but 3 and the maximum becomes 5.
    if (settings.maxNum < setCount) {
        Inform(TooManyBackupsText(std::to_string(settings.maxNum)));
        settings.maxNum = setCount;
    }
    applyEnabled = true;
}

// --- Automation page --------------------------------------------------------------------------

bool Preferences::AutomationRowEnabled(int row) const {
    // Start-and-wait and the first configuration are always there; the others once they have a
    // target.
    return row <= 1 || Settings().configDefined[row - 1];
}

std::string Preferences::AutomationRowLabel(int row) const {
    // Row 0 has no configuration name; other rows use the names as currently edited, not as
    // stored.
    return AutomationLabel(m_program.edition.IsNT(), row, row == 0 ? "" : shownNames[row - 1]);
}

void Preferences::ChangeFrequency(int row, int frequency) {
    forms::ChangeFrequency(m_program, row, frequency,
                           m_program.edition.preferencesShortcutDescription);
    PreferenceChange();
}

// --- Advanced page ----------------------------------------------------------------------------

std::string& Preferences::Directory(DefaultDirectory which) {
    core::SettingsModel& settings = Settings();
    // User and any other value fall through to settings.user.
    switch (which) {
        case DefaultDirectory::Root:
            return settings.root;
        case DefaultDirectory::Startup:
            return settings.startUp;
        case DefaultDirectory::Temp:
            return settings.temp;
        case DefaultDirectory::User:
            break;
    }
    return settings.user;
}

std::string Preferences::DirectoryDefault(DefaultDirectory which) const {
    const core::SystemPaths& paths = m_program.paths;
    switch (which) {
        case DefaultDirectory::Root:
            return paths.bootRoot;
        case DefaultDirectory::Startup:
            return paths.startupFolder;
        case DefaultDirectory::Temp:
            return paths.tempDirectory;
        case DefaultDirectory::User:
            break;
    }
    return paths.userProfile;
}

bool Preferences::DefaultDirectoryEnabled(DefaultDirectory which) {
    // The default button is offered only while the directory differs from its default, compared
    // without regard to case.
    return !platform::equalNoCase(Directory(which), DirectoryDefault(which));
}

bool Preferences::CheckRootNtldr() {
    // Relies on root ending in a backslash, which browsing and Activate's caller-side settings
    // give it.
    return m_program.platform.files().exists(Settings().root + "ntldr");
}

void Preferences::BrowseDirectory(DefaultDirectory which) {
    std::string& directory = Directory(which);
    if (which == DefaultDirectory::Root) {
        // The root is chosen by picking a file inside it; the file's folder, in upper case,
        // becomes the root. A cancelled dialog keeps the old root but still gets a trailing
        // backslash.
        const auto file = m_program.ui.ChooseOpenFile("Open", kRootFilter, directory, "");
        if (file) directory = platform::upperCase(platform::folderPart(*file));
        directory = platform::withBackslash(directory);
        rootHoldsNtldr = CheckRootNtldr();
    } else {
        // Picked by the numeric value of `which`; this branch never reads the empty first entry.
        static constexpr const char* kCaptions[] = {"", "Find the Startup Directory",
                                                    "Choose a Temp Directory",
                                                    "Choose the Windows User Directory"};
        const auto chosen =
            m_program.ui.ChooseDirectory(kCaptions[static_cast<int>(which)], directory);
        // An empty choice would leave the program without the directory.
        if (chosen && !chosen->empty()) directory = ChosenFolder(*chosen);
    }
    // Every browse marks a change, including one that was cancelled.
    PreferenceChange();
}

void Preferences::RestoreDefaultDirectory(DefaultDirectory which) {
    Directory(which) = DirectoryDefault(which);
    if (which == DefaultDirectory::Root) rootHoldsNtldr = CheckRootNtldr();
    PreferenceChange();
}

// --- naming page ------------------------------------------------------------------------------

std::string Preferences::DateExample() const {
    // Shows today's date in the chosen format with "-" as the separator.
    return kDateExamplePrefix +
           backup::FormatDate(Settings().dateFormat, m_program.platform.system().now(), "-");
}

// --- the configuration report -----------------------------------------------------------------

std::vector<std::string> Preferences::ConfigInfoLines() {
    const core::SettingsModel& settings = Settings();
    const core::Configuration& config = settings.config;
    const core::SettingsFile& file = m_program.Settings().File();
    std::vector<std::string> lines = {
        "********************************************************",
        "   " + m_program.edition.title + " - Configuration Settings",
        "   The settings of one backup configuration, as they stand now.",
        "********************************************************",
        "",
        "Information for Config " + std::to_string(settings.curConfig) + " - " +
            settings.ConfigName(),
        "",
        "   Backup Type - " + std::string(kBackupTypeNames[std::clamp(config.backupType, 0, 3)]),
        "   Target - " + config.target,
        "   Compression Level - " +
            std::string(kCompressionNames[std::clamp(config.compress, 0, 5)]),
        "",
        "Default Files to Back up - WinFiles (selected files have an X)",
        "",
    };
    // Both marks are the same width, so ticked and unticked names line up.
    const auto mark = [](bool on) { return on ? "   X - " : "     - "; };
    for (int i = 0; i < core::kCheckItems; ++i)
        lines.push_back(mark(config.checks[i]) + std::string(core::kCheckItemNames[i]));
    lines.push_back("");

    if (!packages.empty()) {
        lines.push_back("User Defined Files to Back up - Other Files (selected files have an X)");
        lines.push_back("");
    }
    const std::string tab(10, ' ');
    for (int i = 0; i < static_cast<int>(packages.size()); ++i) {
        lines.push_back(mark(PackageTicked(i)) + packages[i]);
        const std::string section = Numbered(core::section::kMultiFiles, i);
        // An older single mask under "FileType" is shown first. When it has no folder of its own,
        // the folder comes from the section's "Path" entry.
        const std::string oldMask = file.ReadString(section, "FileType", "");
        if (!oldMask.empty()) {
            const std::string folder =
                files::HasFolderPart(oldMask)
                    ? std::string()
                    : platform::folderPart(file.ReadString(section, "Path", ""));
            lines.push_back(tab + DescribeSelectionEntry(folder + oldMask));
        }
        for (const char* list : {"FileType", "Files"}) {
            // Numbered entries are read from 0 and stop at the first empty one, so a gap hides
            // everything after it.
            for (int j = 0;; ++j) {
                const std::string entry = file.ReadString(section, Numbered(list, j), "");
                if (entry.empty()) break;
                lines.push_back(tab + DescribeSelectionEntry(entry));
            }
        }
    }

    lines.insert(lines.end(), {"", "Miscellaneous Settings", ""});
    const auto either = [&](bool on, const std::string& yes, const std::string& no) {
        lines.push_back(on ? yes : no);
    };
    either(config.closeAfterBackup, "   Close Brellix after Backup",
           "   Do Not Close Brellix after Backup");
    either(config.minimizeDuringBackup, "   Minimize Brellix during Backup",
           "   Do Not Minimize Brellix during Backup");
    // The diskette lines appear only while those options are enabled for the target.
    if (DeleteFilesEnabled())
        either(config.deleteFiles, "   Delete All files on the diskette before Backup",
               "   Do Not delete All files on the diskette before Backup");
    if (TreatAsHardDriveEnabled())
        either(config.treatAsHardDrive, "   Treat Diskette, Zip Drive, or CD as HardDrive",
               "   Do Not treat Diskette, Zip Drive, or CD as HardDrive");
    either(config.verifyBackup, "   Verify Backup", "   Do Not Verify Backup");
    // The report stays on disk as plain text: it says that a password is set, never which.
    if (!settings.password.empty())
        lines.push_back("   The Backup will be encrypted with a Password");
    // The block size appears only when splitting is on.
    if (config.blockCheck)
        lines.push_back("   Large Files will be split into Files of " + config.blockNumber +
                        " bytes.");
    return lines;
}

void Preferences::DisplayConfigSettings() {
    const std::string path = m_program.paths.programDirectory + kConfigInfoFile;
    platform::Files& files = m_program.platform.files();
    {
        // The block ends before Notepad is started, so the file object is gone by then. A failed
        // open or write throws UnableToWrite naming the path; a write that fails partway leaves
        // the lines already written.
        platform::OpenResult opened = files.open(path, platform::OpenMode::Write);
        if (!opened.file) throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + path);
        for (const std::string& line : ConfigInfoLines()) {
            // Each line ends in CR LF.
            const std::string text = line + "\r\n";
            if (!opened.file.write(text.data(), text.size()))
                throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + path);
        }
    }
    // Notepad shows the report; the program does not wait for it.
    (void)m_program.platform.processes().winExec(
        m_program.paths.windowsDirectory + "notepad.exe \"" + path + "\"",
        platform::ShowWindow::Normal);
}

}  // namespace brx::forms
