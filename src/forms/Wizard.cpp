/*
 * Drives the Backup and Restore wizards as a page state machine over the program's settings model.
 * Each Next or Back first stores the current page's fields into the model (Store) and picks the
 * following page in LeaveNext or LeaveBack. Arrive then loads that page's fields from the model
 * (Load), writes the settings file and refreshes the run list, so every step reaches the file. A
 * page whose check fails makes LeaveNext return -1 and keeps the user there. Restore pages work
 * through the restore page of ProgramRuns rather than the model, and packages are listed and
 * deleted in the settings file directly.
 */
#include "forms/Wizard.h"

#include <algorithm>

#include "backup/BackupSets.h"
#include "backup/Paths.h"
#include "core/Shortcuts.h"
#include "core/Startup.h"
#include "files/Packages.h"
#include "forms/BackupManager.h"
#include "forms/DesktopIcons.h"
#include "forms/Preferences.h"

namespace brx::forms {

namespace {

constexpr const char* kPressNext = "   Press Next to continue.";
constexpr const char* kSelectAtLeastOne = "Select at least one item.";
constexpr const char* kSelectFromList = "You must select an item from the list to continue.";
constexpr const char* kSelectOneItem = "Select one of the items.";
constexpr const char* kFreq = "Freq";
// RenameConfiguration cuts configuration names to this many characters.
constexpr std::size_t kConfigNameLength = 10;
// The WinFiles ticks the WinConfig and User Profile pages show.
constexpr int kFirstWinConfig = 1;
// Store and Load map winConfig[i] to checks[1 + i] and userProfile[i] to checks[11 + i]; checks[0]
// belongs to the registry page.
constexpr int kFirstUserProfile = 11;

// PageText indexes this table by page number and PageByName searches it by name; its order is not
// the order in which LeaveNext visits the pages.
const std::array<WizardPageText, kWizardPages> kPages = {{
    {"Backup1",
     "What to back up",
     {"   Brellix can back up the registry, Windows configuration files, folders, and any other "
      "files.  You may choose which files to back up or use the default selections.",
      kPressNext}},
    {"Backup2",
     "Would you like to back up automatically?",
     {"   Backup of each config and doradur can be run automatically daily, weekly, biweekly, and "
      "monthly, or Brellix can use Task Scheduler to run automatically at a certain time.  Use "
      "the drop down boxes below to set automation.",
      kPressNext}},
    {"Backup3",
     "Which Configs to back up",
     {"   You may have four different setups.  Check which ones you would like to backup.",
      kPressNext}},
    {"Backup4",
     "What kind of Backup",
     {"   The first three options backup to a new directory on each Backup.  The last option, "
      "Replace Backup files, always backs up to the same Backup files only replacing the files "
      "that have changed.  Choose one:",
      kPressNext}},
    {"Backup5",
     "Number of Backups",
     {"   You may set the maximum number of Backups below.  When this number is exceeded, the "
      "first backup will be deleted automatically.",
      "   The Keep number determines how many of the first backups are not deleted.",
      "   For example, if you have the Maximum Backups set to 10 and Keep to 0, when you perform "
      "the 11th Backup, the first Backup is deleted.  If Keep is 2, the first two Backups are not "
      "deleted, so the third Backup is deleted instead of the first one.",
      kPressNext}},
    {"Backup6",
     "Where to back up to",
     {"   Choose where the backups will be put (Target) below.  Full and Incremental Backups will "
      "be put in a sub directory of the Target.  Replace Backups will be put in the Target "
      "Directory.",
      kPressNext}},
    {"Backup7",
     "Do you want to back up the registry?",
     {"   A corrupt registry is the main cause of Windows crashes.  It is recommended that you "
      "backup the registry in case something happens to the registry.  Do you want to back up "
      "the registry?",
      kPressNext}},
    {"Backup8",
     "Which Default Files (WinConfig) do you want to back up?",
     {"   Below is a list of other files that may become ruined.  Check the ones that you want to "
      "back up.  These are called WinConfig files in Brellix.  It is recommended to check all of "
      "these files.",
      kPressNext}},
    {"Backup9",
     "Which Folders (User Profile) do you want to back up?",
     {"   Below is a list of folders that are a part of the user profile of Windows.  Check the "
      "ones that you want to back up.  These are called User Profile folders in Brellix.",
      kPressNext}},
    {"Backup10",
     "Which Config to set up",
     {"   Choose which Config you want to set up from the drop down box.  If you would like to "
      "rename a Config, type in the new name.",
      kPressNext}},
    {"Backup11", "Do you want to set up another Config?", {kPressNext}},
    {"Backup12",
     "Compression Level",
     {"   Select the compression level below.  Higher compression takes longer to perform.  "
      "High/Slow is recommended.",
      kPressNext}},
    {"Backup13",
     "What else to back up",
     {"   You can back up any files, folders, and drives that you want to.  Press the Add button "
      "to open up a dialog to select which files to back up.  Whatever you select will be put in "
      "a zip file.  The zip files will be listed below.",
      "   To change the files in a zip file, select it and press the Edit button.",
      "   Check the zip files that you want to back up.", kPressNext}},
    {"Backup14",
     "Close Brellix after Backup?",
     {"   Do you want Brellix to close after the Backup is successful?", kPressNext}},
    {"Backup15",
     "Back up Now?",
     {"   Do you want to save changes and run Backup now?",
      "   To save changes and run Backup, press the Finish button.",
      "   To save changes and quit, press the Cancel button."}},
    {"Backup16",
     "Delete Files Before Backup?",
     {"   Do you want the Target directory/diskette cleared of all files before copying new files "
      "to the Target directory/diskette?",
      kPressNext}},
    {"Restore1",
     "Which Type of Backup to Restore",
     {"   Do you want to restore a backup made by Brellix or one of Windows' backups?  Choose "
      "one.",
      kPressNext}},
    {"Restore2",
     "Which Backup to Restore",
     {"   Choose the Backup to restore from the list below.", kPressNext}},
    {"Restore4",
     "What to Restore",
     {"   If you want to restore from some type of crash, you should choose the first two.  If "
      "you want to restore the User Profile, choose the third option.  If you want to restore an "
      "individual file or files, choose the last option (Select Files).",
      kPressNext}},
    {"Restore5",
     "Restore?",
     {"   Brellix is ready to restore the files that you have selected.  Do you want to restore?",
      "   To save changes and run Restore, press the Finish button.",
      "   To save changes and quit, press the Cancel button."}},
    {"Backup0",
     "Welcome to Backup Wizard",
     {"   The Backup Wizard will take you step-by-step through the Backup process and its setup.",
      "   Backups should be run frequently.  The Backup process puts copies of selected files in "
      "the Target directory.  Then if there are problems, the Restore process uses the backup "
      "copies to recover.",
      kPressNext}},
    {"Restore0",
     "Welcome to Restore Wizard",
     {"   The Restore Wizard will take you step-by-step through the Restore process.",
      "   The Restore process puts selected files back the way they were when they were backed "
      "up.  If it has been a while since you made a backup, data may be lost.",
      kPressNext}},
    {"Restore3",
     "What to do",
     {"   If you want to restore Windows (Registry), WinConfig files, or User Profiles choose Use "
      "Dazur Edozi.  If you want to extract files from a backup zip file, choose Use Extractor.",
      kPressNext}},
    {"Backup14a",
     "Minimize Brellix during Backup?",
     {"   Do you want Brellix and the progress window to minimize during Backup?", kPressNext}},
    {"Backup14b",
     "Verify Backup?",
     {"   Do you want Brellix to check each Backup after it is created?  Backups should be "
      "error-free.  This just makes sure.  This will cause the Backup process to take a little "
      "bit longer.",
      kPressNext}},
}};

}  // namespace

const WizardPageText& PageText(int page) {
    // at() throws std::out_of_range for a page outside the table.
    return kPages.at(static_cast<std::size_t>(page));
}

int PageByName(const std::string& name) {
    // The match is exact and case-sensitive; the result is -1 when no page has the name.
    for (int page = 0; page < kWizardPages; ++page)
        if (name == kPages[static_cast<std::size_t>(page)].name) return page;
    return -1;
}

Wizard::Wizard(core::Program& program, restore::ProgramRuns& runs)
    : m_program(program), m_runs(runs) {
    // These are placeholder captions; arriving on Backup3 replaces them with the model's names.
    for (int i = 0; i < core::kConfigurations; ++i)
        configBoxes[static_cast<std::size_t>(i)].caption = "Config" + std::to_string(i + 1);
    configBoxes[0].checked = true;
    // Finish calls these hooks: the backup runs the ticked configurations and then rebuilds the
    // run list.
    backup = [this] {
        m_runs.Backups().BackupTickedConfigurations();
        m_runs.FillList();
    };
    restore = [this] { m_runs.Page().RestoreClick(); };
}

void Wizard::Open(int page) {
    // Any page other than kBackup0 opens the Restore wizard at its welcome page.
    m_page = page == kBackup0 ? kBackup0 : kRestore0;
    m_caption = m_page == kBackup0 ? kBackupWizardCaption : kRestoreWizardCaption;
    // A configuration switch has to be armed again in each session.
    m_switchArmed = false;
}

WizardButtons Wizard::Buttons() const {
    WizardButtons buttons;
    // Back is off on both welcome pages, and Next is off on both last pages, where Finish takes
    // its place.
    buttons.back = m_page != kBackup0 && m_page != kRestore0;
    buttons.next = m_page != kBackup15 && m_page != kRestore5;
    buttons.finish = !buttons.next;
    return buttons;
}

bool Wizard::Next() {
    if (!Buttons().next) return false;
    // A fresh move clears any earlier source failure.
    m_notAvailable = false;
    const int next = LeaveNext();
    // -1 means a page check failed; the page's fields were stored already, but the wizard stays on
    // it.
    if (next < 0) return false;
    Arrive(next);
    return true;
}

bool Wizard::Back() {
    if (!Buttons().back) return false;
    m_notAvailable = false;
    // LeaveBack always yields a page, so once the button check passes, Back cannot be refused.
    Arrive(LeaveBack());
    return true;
}

void Wizard::Arrive(int page) {
    m_page = page;
    // Load fills the fields from the model; the save then writes the model, which already holds
    // the previous page's stored fields.
    Load(page);
    SaveAndRefresh();
}

void Wizard::Cancel() {
    // Cancel keeps what the pages stored and writes it, as the last pages' text tells the user.
    SaveAndRefresh();
}

void Wizard::Finish() {
    // Finish stores nothing from the current page, and the two last pages have no case in Store.
    if (IsBackupWizard()) {
        if (backup) backup();
    } else if (useDazurEdozi) {
        if (restore) restore();
    } else if (extractor) {
        extractor();
    }
    SaveAndRefresh();
}

void Wizard::SaveAndRefresh() {
    // Writes the whole settings model, then rebuilds the run list and calls the `changed` hook.
    m_program.WriteSettings();
    m_runs.FillList();
    if (changed) changed();
}

void Wizard::Inform(const std::string& text) {
    m_program.ui.Inform(m_program.edition.title, text);
}

int Wizard::LeaveNext() {
    // Storing first puts the page's values into the model before the branches below and
    // DisketteOptionEnabled read them.
    Store(m_page);
    switch (m_page) {
        case kBackup0:
            return kBackup1;
        case kBackup1:
            // "Select Files" leads through the per-configuration pages starting at Backup10; the
            // default selections go straight to ticking configurations at Backup3.
            return whatToBackUp == kSelectFiles ? kBackup10 : kBackup3;
        case kBackup10:
            return kBackup4;
        case kBackup4:
            // For a Replace backup the Number of Backups page is skipped.
            return backupType == core::kBackupReplace ? kBackup6 : kBackup5;
        case kBackup5:
            return kBackup6;
        case kBackup6:
            return kBackup7;
        case kBackup7:
            return kBackup8;
        case kBackup8:
            return kBackup9;
        case kBackup9:
            return kBackup13;
        case kBackup13:
            return kBackup14;
        case kBackup14:
            return kBackup14b;
        case kBackup14b:
            return kBackup14a;
        case kBackup14a:
            return kBackup12;
        case kBackup12:
            // The delete-before-backup page appears only for a target off a fixed drive, read from
            // the model's target stored at Backup6.
            return DisketteOptionEnabled() ? kBackup16 : kBackup11;
        case kBackup16:
            return kBackup11;
        case kBackup11:
            // Answering yes loops back to choose another configuration; each pass stores into the
            // configuration then shown.
            return anotherConfig ? kBackup10 : kBackup2;
        case kBackup2:
            return kBackup3;
        case kBackup3: {
            const bool any = std::any_of(configBoxes.begin(), configBoxes.end(),
                                         [](const WizardBox& box) { return box.checked; });
            // At least one configuration must be ticked; Store has already put the ticks into the
            // model.
            if (!any) Inform(kSelectAtLeastOne);
            return any ? kBackup15 : -1;
        }
        case kRestore0:
            return kRestore3;
        case kRestore3:
            // Dazur Edozi goes on to choose a backup type and source; the extractor goes straight
            // to the last page.
            return useDazurEdozi ? kRestore1 : kRestore5;
        case kRestore1:
            return kRestore2;
        case kRestore2:
            // ChooseRestoreSource shows a message, or sets m_notAvailable, when the choice cannot
            // be used.
            return ChooseRestoreSource() ? kRestore4 : -1;
        case kRestore4: {
            const bool any = std::any_of(extents.begin(), extents.end(),
                                         [](const WizardBox& box) { return box.checked; });
            // Store has already passed these boxes to the restore page before this check.
            if (!any) Inform(kSelectOneItem);
            return any ? kRestore5 : -1;
        }
        default:
            return -1;
    }
}

int Wizard::LeaveBack() {
    // "Restore2" stores its choice only on the way forward.
    if (m_page != kRestore2) Store(m_page);
    switch (m_page) {
        case kBackup1:
            return kBackup0;
        case kBackup10:
            // Back from Backup10 always returns to Backup1, even when Backup10 was reached through
            // the Backup11 loop.
            return kBackup1;
        case kBackup4:
            return kBackup10;
        case kBackup5:
            return kBackup4;
        case kBackup6:
            return backupType == core::kBackupReplace ? kBackup4 : kBackup5;
        case kBackup7:
            return kBackup6;
        case kBackup8:
            return kBackup7;
        case kBackup9:
            return kBackup8;
        case kBackup13:
            return kBackup9;
        case kBackup14:
            return kBackup13;
        case kBackup14b:
            return kBackup14;
        case kBackup14a:
            return kBackup14b;
        case kBackup12:
            return kBackup14a;
        case kBackup16:
            return kBackup12;
        case kBackup11:
            // Mirrors the forward branch at Backup12 and uses the target stored at Backup6.
            return DisketteOptionEnabled() ? kBackup16 : kBackup12;
        case kBackup2:
            return kBackup11;
        case kBackup3:
            // Backup3 was reached through Backup2 only on the Select Files path.
            return whatToBackUp == kSelectFiles ? kBackup2 : kBackup1;
        case kBackup15:
            return kBackup3;
        case kRestore3:
            return kRestore0;
        case kRestore1:
            return kRestore3;
        case kRestore2:
            return kRestore1;
        case kRestore4:
            return kRestore2;
        case kRestore5:
            return useDazurEdozi ? kRestore4 : kRestore3;
        default:
            // A page with no predecessor here stays where it is.
            return m_page;
    }
}

void Wizard::Store(int page) {
    core::SettingsModel& settings = m_program.settings;
    core::Configuration& config = settings.config;
    switch (page) {
        case kBackup3:
            for (std::size_t i = 0; i < configBoxes.size(); ++i)
                settings.configTicks[i] = configBoxes[i].checked;
            break;
        case kBackup4:
            config.backupType = backupType;
            break;
        case kBackup5:
            settings.maxNum = maxBackups;
            settings.keep = keep;
            break;
        case kBackup6:
            config.target = target;
            config.treatAsHardDrive = treatAsFixed.checked;
            break;
        case kBackup7:
            config.checks[0] = backupRegistry;
            break;
        case kBackup8:
            for (std::size_t i = 0; i < winConfig.size(); ++i)
                config.checks[kFirstWinConfig + i] = winConfig[i];
            break;
        case kBackup9:
            for (std::size_t i = 0; i < userProfile.size(); ++i)
                config.checks[kFirstUserProfile + i] = userProfile[i];
            break;
        case kBackup10:
            settings.configNames = configNames;
            break;
        case kBackup12:
            config.compress = compression;
            break;
        case kBackup13:
            // The tick list grows to cover every listed package but is never shortened here; ticks
            // past the end of the list keep their values.
            if (config.packages.size() < packages.size()) config.packages.resize(packages.size());
            for (std::size_t i = 0; i < packages.size(); ++i)
                config.packages[i] = packages[i].checked;
            break;
        case kBackup14:
            config.closeAfterBackup = closeAfterBackup;
            break;
        case kBackup16:
            config.deleteFiles = deleteFiles;
            break;
        case kBackup14a:
            config.minimizeDuringBackup = minimizeDuringBackup;
            break;
        case kBackup14b:
            config.verifyBackup = verifyBackup;
            break;
        case kRestore4: {
            restore::RestorePage& restorePage = m_runs.Page();
            // Restore choices go to the restore page through its click handlers, not into the
            // settings model.
            restorePage.ClickWinCrash(extents[0].checked);
            restorePage.ClickWinUsers(extents[1].checked);
            restorePage.ClickUserFiles(extents[2].checked);
            break;
        }
        default:
            break;
    }
}

void Wizard::Load(int page) {
    const core::SettingsModel& settings = m_program.settings;
    const core::Configuration& config = settings.config;
    switch (page) {
        case kBackup2:
            automation = settings.automation;
            break;
        case kBackup3:
            for (std::size_t i = 0; i < configBoxes.size(); ++i) {
                configBoxes[i].caption = settings.configNames[i];
                // A configuration can run only once it has a target.
                configBoxes[i].enabled = i == 0 || settings.configDefined[i];
                configBoxes[i].checked = settings.configTicks[i];
            }
            break;
        case kBackup4:
            // Any stored type outside [kBackupFull, kBackupReplace) shows as Replace, so an
            // unknown value selects the last option.
            backupType =
                config.backupType >= core::kBackupFull && config.backupType < core::kBackupReplace
                    ? config.backupType
                    : core::kBackupReplace;
            break;
        case kBackup5:
            keep = settings.keep;
            maxBackups = settings.maxNum;
            break;
        case kBackup6:
            target = config.target;
            treatAsFixed.checked = config.treatAsHardDrive;
            // The treat-as-hard-drive box is enabled only when the target is not on a fixed drive.
            treatAsFixed.enabled = TargetOnRemovableDrive(target);
            break;
        case kBackup7:
            backupRegistry = config.checks[0];
            break;
        case kBackup8:
            for (std::size_t i = 0; i < winConfig.size(); ++i)
                winConfig[i] = config.checks[kFirstWinConfig + i];
            break;
        case kBackup9:
            for (std::size_t i = 0; i < userProfile.size(); ++i)
                userProfile[i] = config.checks[kFirstUserProfile + i];
            break;
        case kBackup10:
            configNames = settings.configNames;
            // curConfig counts from 1 and the list from 0, so configuration 2 is item 1.
            configSelected = settings.curConfig - 1;
            // Arriving on the page disarms any switch that was armed earlier.
            m_switchArmed = false;
            break;
        case kBackup12:
            compression = config.compress;
            break;
        case kBackup13:
            LoadPackages();
            break;
        case kBackup14:
            closeAfterBackup = config.closeAfterBackup;
            break;
        case kBackup16:
            deleteFiles = config.deleteFiles;
            break;
        case kBackup14a:
            minimizeDuringBackup = config.minimizeDuringBackup;
            break;
        case kBackup14b:
            verifyBackup = config.verifyBackup;
            break;
        case kRestore2:
            restoreList.clear();
            restoreSelected = -1;
            // For Brellix backups the list holds the backup sets followed by two fixed entries,
            // spare registry and then diskette; ChooseRestoreSource finds these two by their
            // positions at the end.
            if (restoreBrellix) {
                restoreList = m_runs.Page().backupList;
                restoreList.push_back(m_runs.Page().sourceItems[restore::kSpareRegistrySource]);
                restoreList.push_back(m_runs.Page().sourceItems[restore::kDisketteSource]);
            } else {
                // Windows backups offer only the repair registry source.
                restoreList.push_back(m_runs.Page().sourceItems[restore::kRepairRegistrySource]);
            }
            break;
        case kRestore4: {
            const restore::RestorePage& restorePage = m_runs.Page();
            const std::array<const restore::ExtentBox*, 3> boxes{
                &restorePage.winCrash, &restorePage.winUsers, &restorePage.userFiles};
            for (std::size_t i = 0; i < extents.size(); ++i) {
                // The boxes copy the restore page's enabled and checked states.
                extents[i].enabled = boxes[i]->enabled;
                extents[i].checked = boxes[i]->checked;
            }
            break;
        }
        default:
            break;
    }
}

bool Wizard::ChooseRestoreSource() {
    // A missing selection, or an index past the list, stops the page with a message.
    if (restoreSelected < 0 || restoreSelected >= static_cast<int>(restoreList.size())) {
        Inform(kSelectFromList);
        return false;
    }
    restore::RestorePage& restorePage = m_runs.Page();
    const int last = static_cast<int>(restoreList.size()) - 1;
    if (!restoreBrellix) {
        restorePage.source = restore::kRepairRegistrySource;
    } else if (restoreSelected == last) {
        restorePage.source = restore::kDisketteSource;
    } else if (restoreSelected == last - 1) {
        restorePage.source = restore::kSpareRegistrySource;
    } else {
        // "No Backups" chooses no set: the source change then finds the sets not available.
        restorePage.source = restore::kBrellixBackupsSource;
        restorePage.ChooseBackup(restoreSelected);
    }
    // A source that cannot be used sets m_notAvailable, and LeaveNext then keeps the user on
    // Restore2.
    const restore::SourceChange change = restorePage.ChangeSource(restore::ChangeSender::Wizard);
    m_notAvailable = change.notAvailable;
    return !m_notAvailable;
}

bool Wizard::TargetOnRemovableDrive(const std::string& path) const {
    // The first three characters name the drive root, such as "D:\" for "D:\BACKUP"; any drive
    // type other than Fixed counts as removable.
    return m_program.platform.files().driveType(path.substr(0, 3)) != platform::DriveType::Fixed;
}

bool Wizard::DisketteOptionEnabled() const {
    // Reads the model's target, not the wizard's field, so it reflects the last Store of Backup6.
    return TargetOnRemovableDrive(m_program.settings.config.target);
}

int Wizard::NumberOfSets() const {
    // The backup-set list is read from the settings file on every call.
    return static_cast<int>(
        backup::BackupSets(m_program.platform, m_program.ui, m_program.paths.settingsFile)
            .Entries()
            .size());
}

void Wizard::KeepMaxAboveSets(int& maximum) {
    const int sets = NumberOfSets();
    // Example: a maximum of 3 with 5 sets listed shows the message and raises the maximum to 5.
    if (maximum >= sets) return;
    Inform(TooManyBackupsText(maximum));
    maximum = sets;
}

void Wizard::ChangeAutomation(int row, int frequency) {
    if (row < 0 || row >= core::kAutomationSelectors) return;
    automation[static_cast<std::size_t>(row)] = frequency;
    // The frequency also goes through ChangeFrequency with the edition's startup shortcut
    // description. The model's Maximum Backups, not the page's field, is then held at or above the
    // set count.
    ChangeFrequency(m_program, row, frequency, m_program.edition.startupShortcutDescription);
    KeepMaxAboveSets(m_program.settings.maxNum);
}

void Wizard::ChangeKeep(int value) {
    keep = value;
    // Keep must stay below Maximum: a keep of 10 with a maximum of 10 raises the maximum to 11 and
    // shows the message.
    if (keep < maxBackups) return;
    maxBackups = keep + 1;
    Inform(kKeepBelowMaximum);
}

void Wizard::ChangeMaxBackups(int value) {
    maxBackups = value;
    // Applies the keep rule against the new maximum first, then the sets rule. Example: a maximum
    // of 2 with a keep of 4 becomes 5, and it can rise further to the number of sets.
    ChangeKeep(keep);
    KeepMaxAboveSets(maxBackups);
}

void Wizard::ChangeTarget(const std::string& text) {
    target = text;
    // The box's enabled state follows each edit of the target.
    treatAsFixed.enabled = TargetOnRemovableDrive(target);
}

void Wizard::BrowseTarget() {
    const auto chosen = m_program.ui.ChooseDirectory(kTargetChooserCaption, target);
    if (!chosen) return;
    std::string path = backup::CheckPath(*chosen);
    // A chosen path that CheckPath reduces to "\\" is replaced by the program directory.
    if (path == "\\") path = m_program.paths.programDirectory;
    ChangeTarget(path);
}

void Wizard::PickConfiguration(int index) {
    if (index < 0 || index >= core::kConfigurations) return;
    configSelected = index;
    // Without arming, a choice only moves the selection.
    if (!m_switchArmed) return;
    m_switchArmed = false;
    // The name typed for the shown configuration goes with it when it is saved.
    m_program.settings.configNames = configNames;
    // SwitchConfiguration takes the number counted from 1; afterwards the names are read back so
    // that the page shows the model's names.
    m_program.SwitchConfiguration(index + 1);
    configNames = m_program.settings.configNames;
}

void Wizard::RenameConfiguration(const std::string& text) {
    // With no item selected, the rename applies to the current configuration.
    const int item = configSelected >= 0 ? configSelected : m_program.settings.curConfig - 1;
    // At most 10 characters are kept, so "AccountingOld" becomes "Accounting".
    const std::string name = text.substr(0, kConfigNameLength);
    configNames[static_cast<std::size_t>(item)] = name;
    // The model gets the name at once, not only when Backup10 is stored.
    m_program.settings.configNames[static_cast<std::size_t>(item)] = name;
}

void Wizard::LoadPackages() {
    const std::vector<std::string> names =
        files::Packages(m_program.platform.profile(), m_program.paths.settingsFile).ListPackages();
    const std::vector<bool>& checks = m_program.settings.config.packages;
    packages.assign(names.size(), WizardBox{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        packages[i].caption = names[i];
        // A package that has no stored tick shows unticked.
        packages[i].checked = i < checks.size() && checks[i];
    }
    // A selection past the new end is cleared; one still in range is kept even if the list has
    // changed.
    if (packageSelected >= static_cast<int>(packages.size())) packageSelected = -1;
}

void Wizard::AddPackage() {
    // The list is read again afterwards: the ticks given on this page so far go along.
    Store(kBackup13);
    std::vector<std::string> names;
    for (const WizardBox& package : packages) names.push_back(package.caption);
    if (editPackage)
        editPackage(files::Packages::ProposePackageName(names), static_cast<int>(names.size()));
    LoadPackages();
}

void Wizard::EditPackage() {
    if (packageSelected < 0 || packageSelected >= static_cast<int>(packages.size())) {
        Inform(kSelectItemText);
        return;
    }
    Store(kBackup13);
    if (editPackage)
        editPackage(packages[static_cast<std::size_t>(packageSelected)].caption, packageSelected);
    LoadPackages();
}

void Wizard::DeletePackage() {
    if (packageSelected < 0 || packageSelected >= static_cast<int>(packages.size())) {
        Inform(kSelectItemText);
        return;
    }
    Store(kBackup13);
    // The package is removed from the settings file at once, before any save.
    files::Packages(m_program.platform.profile(), m_program.paths.settingsFile)
        .DeletePackage(packageSelected);
    std::vector<bool>& checks = m_program.settings.config.packages;
    // Removing the deleted package's tick keeps the later ticks lined up with the packages, which
    // shift down by one.
    if (packageSelected < static_cast<int>(checks.size()))
        checks.erase(checks.begin() + packageSelected);
    packageSelected = -1;
    LoadPackages();
}

}  // namespace brx::forms
