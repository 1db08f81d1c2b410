// The preferences dialog as a model: what each control does to the program's settings model, the
// enabled rules, the notices, the moments edits reach brxset.ini, and the configuration report.
//
// The settings model of the Program is the only store: the window shows it and calls the
// operations below on every user action. Most edits stay in memory until O K, Apply, a
// configuration switch or the closing of the main window write them; the automation
// frequencies, the switch itself and the deletion of a package go to the file at once. The
// password never does.
//
// Errors: a settings write that fails throws Error(UnableToWrite, "Unable to write to <file>");
// a shortcut that cannot be written throws the shortcut writer's error. The window shows both as
// the default error display.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Program.h"

namespace brx::forms {

inline constexpr int kMaxConfigNameLength = 10;

// Pages of the dialog, in page order (the help button goes by it).
enum PreferencesPage : int {
    kBackupManagerPage = 0,
    kBackupPropertiesPage = 1,
    kAutomationPage = 2,
    kAdvancedPage = 3,
    kDesktopIconsPage = 4,
    kBackupNamesPage = 5,
};
inline constexpr int kPreferencesPages = 6;

// Tabs of the Backup Properties page.
enum PropertiesTab : int {
    kIntroductionTab = 0,
    kSettingsTab = 1,
    kWinFilesTab = 2,
    kOtherFilesTab = 3,
    kMiscTab = 4,
};

// The directories of the Advanced page, in the order of its buttons.
enum class DefaultDirectory { Root, Startup, Temp, User };

inline constexpr const char* kBackupTypeNames[4] = {"Full", "Incremental", "Differential",
                                                    "Replace"};
inline constexpr const char* kCompressionNames[6] = {
    "Do Not Compress",       "Low/Fast Compression",      "Medium Compression",
    "High/Slow Compression", "Higher/Slower Compression", "Highest/Slowest Compression"};
inline constexpr const char* kFrequencyNames[6] = {"Daily",   "Weekly",        "Bi-Weekly",
                                                   "Monthly", "Use Scheduler", "Do Not Perform"};

// The Other Files list and its buttons, on the preferences' tab and on the wizard's page.
inline constexpr const char* kPackageListHint =
    "Any extra files that you want to backup will be put into zip files.  The zip files are "
    "listed here.";
inline constexpr const char* kAddPackageHint =
    "Add a zip file to this list and specify the files that should be put in it.";
inline constexpr const char* kEditPackageHint =
    "Change the files that will be put in the selected backup zip file.";
inline constexpr const char* kDeletePackageHint = "Deletes a zip file from this list.";
inline constexpr const char* kSelectItemText = "Please select an item from the List";
inline constexpr const char* kOnlyTargetFilesText =
    "This option will cause only files in the Target directory to be deleted.";
inline constexpr const char* kWholeDiskText =
    "This option will cause all files on the Target disk whether in or out of the directory to "
    "be deleted.";
inline constexpr const char* kReplaceTargetText =
    "If the Backup Type is Replace, the Target should be a subdirectory of the Brellix directory "
    "and not the Brellix directory itself.  Please change the Target.";
inline constexpr const char* kTargetChooserCaption = "Select Target Directory for Backups";
inline constexpr const char* kRootFilter = "Look for ntldr |ntldr";
inline constexpr const char* kDateExamplePrefix = "Example of Today's Date in the above format: ";
inline constexpr const char* kConfigInfoFile = "ConfigInfo.txt";

// "You have too many Backups. ..." for a Maximum Backups text.
std::string TooManyBackupsText(const std::string& maxNum);
// How the configuration report describes one selection entry of a package.
std::string DescribeSelectionEntry(const std::string& entry);
// The Automation page's label of a row (0 start and wait, 1 to 4 the configurations).
std::string AutomationLabel(bool nt, int row, const std::string& configName);

class Preferences {
  public:
    explicit Preferences(core::Program& program);

    // --- hooks the application wires in ------------------------------------------------------
    // Told after the backup-set list was read again, so that other windows show the new list.
    std::function<void()> listFilled;
    // Add and Edit of the Other Files tab: edits package `index` (the package count for a new
    // one) starting from `name`; true when the package was saved.
    std::function<bool(int index, std::string& name)> editPackage;

    // --- what the dialog shows beyond the settings model ------------------------------------
    bool applyEnabled = false;
    bool switchArmed = false;
    std::string desktopDirectory;  // ends with a backslash
    // Names as the main window's check boxes and the Automation labels show them; they follow
    // the model at a save and at Cancel.
    std::array<std::string, core::kConfigurations> shownNames;
    int setCount = 0;                   // sets in the backup-set list
    std::vector<std::string> packages;  // the Other Files list
    int selectedPackage = -1;
    bool rootHoldsNtldr = false;
    // Where the directory chooser of the target's Browse starts next time.
    std::string chooserPath;

    core::SettingsModel& Settings() { return m_program.settings; }
    const core::SettingsModel& Settings() const { return m_program.settings; }

    // --- the dialog ---------------------------------------------------------------------------
    // The dialog opens: Desktop folder, settings from the file, lists, Apply off.
    void Activate();
    void Ok();
    void Apply();
    void Cancel();
    // The help topic of a page; nullopt where there is none.
    static std::optional<std::string> HelpTopic(int page);

    // --- the configuration selector -----------------------------------------------------------
    void ArmSwitch() { switchArmed = true; }
    // A choice in the list (index 0 to 3); switches only while armed. True when it switched.
    bool ChooseConfiguration(int index);
    // The selector's text was edited; `selected` is the list's selected item or -1. Returns the
    // index of the item whose name changed.
    int EditConfigName(int selected, const std::string& text);

    // --- Settings tab ---------------------------------------------------------------------------
    void SetBackupType(int type);
    void SetTarget(const std::string& target);
    void BrowseTarget();
    void SetCompress(int level) { Settings().config.compress = level; }
    void SetVerifyBackup(bool on) { Settings().config.verifyBackup = on; }

    // --- WinFiles and Other Files tabs ----------------------------------------------------------
    void SetCheck(int item, bool on) { Settings().config.checks[item] = on; }
    void SetPackageTicked(int index, bool on);
    bool PackageTicked(int index) const;
    void SelectPackage(int index) { selectedPackage = index; }
    bool PackageButtonsEnabled() const { return selectedPackage >= 0; }
    void AddPackage();
    void EditPackage();
    void DeletePackage();

    // --- Misc. tab -----------------------------------------------------------------------------
    void ClickCloseAfterBackup(bool on);
    void SetMinimize(bool on) { Settings().config.minimizeDuringBackup = on; }
    void ClickDeleteFiles(bool on);
    void ClickTreatAsHardDrive(bool on);
    void SetPassword(const std::string& password) { Settings().password = password; }
    void SetBlockCheck(bool on) { Settings().config.blockCheck = on; }
    void SetBlockNumber(const std::string& digits) { Settings().config.blockNumber = digits; }
    // Enabled states that follow the target's drive type.
    bool TargetIsFixed() const;
    bool DeleteFilesEnabled() const { return !TargetIsFixed(); }
    bool TreatAsHardDriveEnabled() const { return !TargetIsFixed(); }
    bool BlockCheckEnabled() const { return TargetIsFixed(); }
    bool BlockNumberEnabled() const { return Settings().config.blockCheck; }

    // --- Backup Manager's shared rule -----------------------------------------------------------
    // A preference that may have broken the limits changed: Maximum Backups cannot fall below
    // the sets listed; Apply becomes available.
    void PreferenceChange();
    // Reads the backup-set list and the package list again.
    void RefreshLists();

    // --- Automation page ------------------------------------------------------------------------
    bool AutomationRowEnabled(int row) const;
    std::string AutomationRowLabel(int row) const;
    void ChangeFrequency(int row, int frequency);

    // --- Advanced page --------------------------------------------------------------------------
    std::string& Directory(DefaultDirectory which);
    std::string DirectoryDefault(DefaultDirectory which) const;
    bool DefaultDirectoryEnabled(DefaultDirectory which);
    void BrowseDirectory(DefaultDirectory which);
    void RestoreDefaultDirectory(DefaultDirectory which);

    // --- naming page ----------------------------------------------------------------------------
    void SetUseDate(bool on) { Settings().useDate = on; }
    void SetAddConfig(bool on) { Settings().addConfig = on; }
    void SetDateFormat(const std::string& format) { Settings().dateFormat = format; }
    bool DateFormatEnabled() const { return Settings().useDate; }
    std::string DateExample() const;

    // --- the configuration report ---------------------------------------------------------------
    std::vector<std::string> ConfigInfoLines();
    // Writes ConfigInfo.txt beside the program and opens it in Notepad.
    void DisplayConfigSettings();

  private:
    void Inform(const std::string& text);
    void CheckReplaceTarget();
    void DiskOptionNotice();
    void RefreshCheckBoxes();
    void ReadConfigNames();
    void FindDesktopDirectory();
    bool CheckRootNtldr();

    core::Program& m_program;
};

}  // namespace brx::forms
