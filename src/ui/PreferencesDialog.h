// The preferences dialog: a navigation tree beside the pages of everything brxset.ini holds.
// The widgets show forms::Preferences and forward every action to it; the Backup Manager and
// the Desktop Icons pages are hosts that the application fills with their own widgets.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <array>
#include <functional>

#include "core/Program.h"
#include "forms/Preferences.h"
#include "ui/BackupManagerPage.h"
#include "ui/DesktopIconsPage.h"

namespace brx::ui {

class HelpSystem;

// The configuration selector: dropping its list down arms the switch.
class ConfigCombo : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;
    std::function<void()> droppedDown;
    void showPopup() override;
};

class PreferencesDialog : public QDialog {
    Q_OBJECT
  public:
    PreferencesDialog(core::Program& program, HelpSystem* help, QWidget* parent = nullptr);

    forms::Preferences& Model() { return m_model; }

    // Runs when the dialog opens, after the settings were read: the hosted Backup Manager and
    // Desktop Icons pages refresh themselves here.
    std::function<void()> onActivated;
    // The hosts of the two pages built elsewhere; each has a QVBoxLayout.
    QWidget* BackupManagerHost() const { return m_managerHost; }
    QWidget* DesktopIconsHost() const { return m_iconsHost; }
    BackupManagerPage* ManagerPage() const { return m_managerPage; }
    DesktopIconsPage* IconsPage() const { return m_iconsPage; }

    // Shows page `page` (forms::PreferencesPage), on the Backup Properties page with tab `tab`.
    void ShowPage(int page, int tab = forms::kIntroductionTab);
    int CurrentPage() const { return m_pages->currentIndex(); }
    int CurrentTab() const { return m_tabs->currentIndex(); }
    // Opens the dialog modally: on the page shown last, or on `page`/`tab` when given.
    int Open(int page = -1, int tab = forms::kIntroductionTab);

    // The buttons' actions (tests call them, buttons click them).
    void Ok();
    void Cancel();
    void Apply();
    void Help();
    // The help context for F1: the page control's, or the Backup Manager's.
    int HelpContext() const;
    // The Advanced page's menu for a directory, built afresh with its current value.
    QMenu* DirectoryMenu(forms::DefaultDirectory which);
    // Reloads every control from the model.
    void LoadControls();

    QTreeWidget* Tree() const { return m_tree; }
    ConfigCombo* ConfigSelector() const { return m_configCombo; }

  protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildPropertiesPage();
    QWidget* BuildSettingsTab();
    QWidget* BuildWinFilesTab();
    QWidget* BuildOtherFilesTab();
    QWidget* BuildMiscTab();
    QWidget* BuildAutomationPage();
    QWidget* BuildAdvancedPage();
    QWidget* BuildNamesPage();
    QWidget* BuildHost(QWidget*& host, const char* name);
    // The Backup Manager and Desktop Icons pages in their hosts, and the package editor.
    void BuildHostedPages();
    void BuildTree();
    void Activate();
    void LoadPackages();
    void RefreshTargetStates();
    void RefreshAutomation();
    void RefreshNaming();
    void EditConfigName(const QString& text);
    // Runs a control's action; false when it ended with an error, which has been shown.
    bool Guarded(const std::function<void()>& action);

    core::Program& m_program;
    forms::Preferences m_model;
    HelpSystem* m_help;
    bool m_loading = false;

    QTreeWidget* m_tree = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_managerHost = nullptr;
    QWidget* m_iconsHost = nullptr;
    BackupManagerPage* m_managerPage = nullptr;
    DesktopIconsPage* m_iconsPage = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_apply = nullptr;

    ConfigCombo* m_configCombo = nullptr;
    QComboBox* m_backupType = nullptr;
    QLineEdit* m_target = nullptr;
    QComboBox* m_compress = nullptr;
    QCheckBox* m_verify = nullptr;
    QListWidget* m_winFiles = nullptr;
    QListWidget* m_packages = nullptr;
    QPushButton* m_editPackage = nullptr;
    QPushButton* m_deletePackage = nullptr;
    QCheckBox* m_closeAfter = nullptr;
    QCheckBox* m_minimize = nullptr;
    QCheckBox* m_deleteFiles = nullptr;
    QCheckBox* m_treatAsFixed = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_blockCheck = nullptr;
    QLineEdit* m_blockNumber = nullptr;
    QLabel* m_bytes = nullptr;
    std::array<QLabel*, core::kAutomationSelectors> m_automationLabels{};
    std::array<QComboBox*, core::kAutomationSelectors> m_automation{};
    QMenu* m_directoryMenu = nullptr;
    QRadioButton* m_useDate = nullptr;
    QRadioButton* m_useNumbers = nullptr;
    QLabel* m_formatLabel = nullptr;
    QLineEdit* m_dateFormat = nullptr;
    QCheckBox* m_addConfig = nullptr;
    QLabel* m_example = nullptr;
};

}  // namespace brx::ui
