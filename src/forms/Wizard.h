// The Backup and Restore wizard: one question a page, walking through setting up and running a
// backup, or choosing and running a restore.
//
// The wizard keeps no settings of its own. Entering a page loads its controls from the settings
// model and the main window's state; leaving it by Back or Next stores the answers there again;
// every completed page move, Cancel and Finish write all settings to brxset.ini and refresh the
// backup-set list. Finish presses the main window's own Backup, Restore or Extractor button.
//
// The window (ui::Wizard) draws these values and forwards the user's clicks; everything the
// wizard decides happens here. Errors from the settings file (Error UnableToWrite) and from the
// runs Finish starts leave this object as they come, for the window's error display.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/Program.h"
#include "restore/ProgramRuns.h"

namespace brx::forms {

// Pages, numbered as the page control holds them.
enum WizardPage : int {
    kBackup1 = 0,
    kBackup2,
    kBackup3,
    kBackup4,
    kBackup5,
    kBackup6,
    kBackup7,
    kBackup8,
    kBackup9,
    kBackup10,
    kBackup11,
    kBackup12,
    kBackup13,
    kBackup14,
    kBackup15,
    kBackup16,
    kRestore1,
    kRestore2,
    kRestore4,
    kRestore5,
    kBackup0,
    kRestore0,
    kRestore3,
    kBackup14a,
    kBackup14b,
};
inline constexpr int kWizardPages = 25;

struct WizardPageText {
    const char* name;   // "Backup3"
    const char* title;  // the bold line at the top
    std::vector<const char*> paragraphs;
};
// Title and texts of every page, by page number; "   Press Next to continue." included.
const WizardPageText& PageText(int page);
// The page called `name` ("Backup14a"), or -1.
int PageByName(const std::string& name);

inline constexpr const char* kBackupWizardCaption = "Backup Wizard";
inline constexpr const char* kRestoreWizardCaption = "Restore Wizard";

// What the wizard's lists hold.

// The answer on "What to back up".
enum WhatToBackUp : int { kDefaultList = 0, kSelectFiles = 1, kAlreadySelected = 2 };

struct WizardBox {
    std::string caption;
    bool enabled = true;
    bool checked = false;
};

struct WizardButtons {
    bool back = false;
    bool next = false;
    bool finish = false;
};

class Wizard {
  public:
    Wizard(core::Program& program, restore::ProgramRuns& runs);

    // --- what the window wires in -------------------------------------------------------------
    // Finish on the backup path: the main window's Backup button. The default backs up every
    // ticked configuration and refreshes the set list.
    std::function<void()> backup;
    // Finish on the restore path with Dazur Edozi: the main window's Restore button. The default
    // is the restore page's own button.
    std::function<void()> restore;
    // Finish on the restore path with the Extractor: opens the Extractor dialog.
    std::function<void()> extractor;
    // Add and Edit on "What else to back up": the Files to Backup dialog for the package `name`
    // at `index` (the number of packages for a new one). It writes the package itself.
    std::function<void(const std::string& name, int index)> editPackage;
    // After every page move, Cancel and Finish: the main window shows the program's state again.
    std::function<void()> changed;

    // --- the dialog -----------------------------------------------------------------------------
    // Shows the wizard on "Backup0" or "Restore0" (any other page opens the restore path).
    void Open(int page);
    int Page() const { return m_page; }
    const std::string& Caption() const { return m_caption; }
    bool IsBackupWizard() const { return m_caption == kBackupWizardCaption; }
    WizardButtons Buttons() const;
    bool NotAvailable() const { return m_notAvailable; }

    // Page moves; false when the page stayed (a check failed, or the button is disabled).
    bool Next();
    bool Back();
    // Both save all settings and refresh the set list; the window then closes.
    void Cancel();
    void Finish();

    // --- the pages' controls --------------------------------------------------------------------
    // "Backup1"
    int whatToBackUp = kDefaultList;
    // "Backup2": start and wait, configurations 1 to 4
    std::array<int, core::kAutomationSelectors> automation{5, 5, 5, 5, 5};
    void ChangeAutomation(int row, int frequency);
    // "Backup3"
    std::array<WizardBox, core::kConfigurations> configBoxes;
    // "Backup4"
    int backupType = core::kBackupFull;
    // "Backup5"
    int maxBackups = 10;
    int keep = 0;
    void ChangeMaxBackups(int value);
    void ChangeKeep(int value);
    // "Backup6"
    std::string target;
    WizardBox treatAsFixed;
    void ChangeTarget(const std::string& text);
    void BrowseTarget();
    // "Backup7", "Backup8", "Backup9"
    bool backupRegistry = false;
    std::array<bool, 10> winConfig{};
    std::array<bool, 10> userProfile{};
    // "Backup10"
    std::array<std::string, core::kConfigurations> configNames;
    int configSelected = 0;
    void DropDownConfigurations() { m_switchArmed = true; }
    void PickConfiguration(int index);
    // Renames the selected configuration in the wizard and in the settings model.
    void RenameConfiguration(const std::string& text);
    // "Backup11"
    bool anotherConfig = true;
    // "Backup12"
    int compression = 1;
    // "Backup13"
    std::vector<WizardBox> packages;
    int packageSelected = -1;
    void AddPackage();
    void EditPackage();
    void DeletePackage();
    // "Backup14", "Backup16", "Backup14a", "Backup14b"
    bool closeAfterBackup = false;
    bool deleteFiles = false;
    bool minimizeDuringBackup = false;
    bool verifyBackup = false;
    // "Restore1"
    bool restoreBrellix = true;
    // "Restore2"
    std::vector<std::string> restoreList;
    int restoreSelected = -1;
    // "Restore4": registry, WinConfig, user profile
    std::array<WizardBox, 3> extents;
    // "Restore3"
    bool useDazurEdozi = true;

  private:
    // Stores the page's answers and returns the page to move to, or -1 when the page stays.
    int LeaveNext();
    int LeaveBack();
    void Store(int page);
    void Load(int page);
    void Arrive(int page);
    void SaveAndRefresh();
    void Inform(const std::string& text);

    bool TargetOnRemovableDrive(const std::string& path) const;
    bool DisketteOptionEnabled() const;
    int NumberOfSets() const;
    void KeepMaxAboveSets(int& maximum);
    void LoadPackages();
    bool ChooseRestoreSource();

    core::Program& m_program;
    restore::ProgramRuns& m_runs;
    int m_page = kBackup0;
    std::string m_caption = kBackupWizardCaption;
    bool m_notAvailable = false;
    bool m_switchArmed = false;
};

}  // namespace brx::forms
