/*
 * Drives the main window's wizard through its pages with simulated clicks and checks what reaches
 * the program settings, the settings file and the main window. WindowFixture supplies the window,
 * the program, the machine and a count of shown messages. Control finds a named widget on one
 * page, ShownOn opens the wizard on a given page, and Next and ToConfigurations step through the
 * Backup Wizard. A click that opens a modal dialog is preceded by a zero-delay timer. That timer
 * runs inside the dialog's own event loop, inspects the dialog and closes it.
 */
#include "ui/Wizard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "WindowFixture.h"
#include "ui/FilesToBackup.h"

namespace brx::ui {
namespace {

using test::WindowFixture;

template <typename T>
T* Control(Wizard& wizard, int page, const char* name) {
    // Looks the control up by object name on that page only. A miss is recorded as a non-fatal
    // failure naming the page and control, and nullptr is returned.
    auto* control = wizard.PageWidget(page)->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << forms::PageText(page).name << " " << name;
    return control;
}

// The main window's wizard, shown on `first`.
Wizard& ShownOn(WindowFixture& f, int first) {
    Wizard& wizard = f.window->WizardDialog();
    // Open sets the starting page before showing. show, unlike the picture buttons, returns at
    // once so the test can keep clicking.
    wizard.Open(first);
    wizard.show();
    return wizard;
}

void Next(Wizard& wizard) {
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
}

// From the Backup Wizard's welcome page to its configuration page, with the first choice.
void ToConfigurations(Wizard& wizard) {
    Next(wizard);
    // Choice1 must be picked on kBackup1 for the next Next to reach kBackup10, the configuration
    // page.
    Control<QRadioButton>(wizard, forms::kBackup1, "Choice1")->click();
    Next(wizard);
}

TEST(WizardWindow, PictureButtonsOpenTheWizardOnItsWelcomePages) {
    WindowFixture f;
    struct Case {
        const char* button;
        const char* caption;
        const char* page;
    };
    for (const Case& c : {Case{"BackupWizardButton", "Backup Wizard", "Backup0"},
                          Case{"RestoreWizardButton", "Restore Wizard", "Restore0"}}) {
        SCOPED_TRACE(c.button);
        auto* button = f.window->findChild<QToolButton*>(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(button->toolTip().isEmpty());
        bool seen = false;
        // The picture button opens the wizard modally, so the click below returns only after it
        // closes. This timer runs while the wizard is open, checks it, and presses Cancel.
        QTimer::singleShot(0, [&] {
            Wizard& wizard = f.window->WizardDialog();
            seen = wizard.isVisible() && wizard.isModal();
            EXPECT_EQ(wizard.windowTitle(), c.caption);
            EXPECT_EQ(wizard.size(), QSize(461, 276));
            EXPECT_EQ(
                wizard.findChild<QStackedWidget*>("WizardPages")->currentWidget()->objectName(),
                c.page);
            // On a welcome page only Next is enabled.
            EXPECT_FALSE(wizard.BackButton()->isEnabled());
            EXPECT_TRUE(wizard.NextButton()->isEnabled());
            EXPECT_FALSE(wizard.FinishButton()->isEnabled());
            QTest::mouseClick(wizard.CancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // seen shows that the timer ran while the wizard was visible and modal.
        EXPECT_TRUE(seen);
        EXPECT_FALSE(f.window->WizardDialog().isVisible());
    }
}

TEST(WizardWindow, ControlsReachTheSettingsAndEscapeSavesThem) {
    WindowFixture f;
    Wizard& wizard = ShownOn(f, forms::kBackup0);
    ToConfigurations(wizard);
    ASSERT_EQ(wizard.Model().Page(), forms::kBackup10);
    // Two more Nexts from the configuration page reach kBackup5.
    Next(wizard);
    Next(wizard);
    ASSERT_EQ(wizard.Model().Page(), forms::kBackup5);
    Control<QSpinBox>(wizard, forms::kBackup5, "MaximumBackups")->setValue(5);
    auto* keep = Control<QSpinBox>(wizard, forms::kBackup5, "Keep");
    keep->setValue(2);
    // Leaving the page copies both spin boxes into the settings and writes MaxNum and Keep to the
    // BackupPreferences section.
    Next(wizard);
    EXPECT_EQ(f.program.settings.maxNum, 5);
    EXPECT_EQ(f.program.settings.keep, 2);
    EXPECT_EQ(f.program.Settings().File().ReadString("BackupPreferences", "MaxNum", ""), "5");
    EXPECT_EQ(f.program.Settings().File().ReadString("BackupPreferences", "Keep", ""), "2");

    // Keep may not reach Maximum Backups: the box shows the corrected maximum at once.
    QTest::mouseClick(wizard.BackButton(), Qt::LeftButton);
    // A Keep of 5 equals the maximum, so the maximum is raised to 6 and the warning is shown once.
    keep->setValue(5);
    EXPECT_EQ(Control<QSpinBox>(wizard, forms::kBackup5, "MaximumBackups")->value(), 6);
    EXPECT_EQ(f.CountShown("The Keep value must be less than the Maximum Backups value."), 1);

    Next(wizard);
    ASSERT_EQ(wizard.Model().Page(), forms::kBackup6);
    // The demo target is on the fixed drive C:, where the removable-disk option means nothing.
    EXPECT_FALSE(Control<QCheckBox>(wizard, forms::kBackup6, "TreatAsFixed")->isEnabled());
    Next(wizard);
    // The page showing is not left by Escape: its answer stays in its own control.
    const bool registry = f.program.settings.config.checks[0];
    // Picks the opposite of the stored answer, so this page now holds an unsaved change. Escape
    // must close without it, yet the raised maximum of 6 has been saved.
    Control<QRadioButton>(wizard, forms::kBackup7, registry ? "No" : "Yes")->click();
    QTest::keyClick(&wizard, Qt::Key_Escape);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(f.program.settings.config.checks[0], registry);
    EXPECT_EQ(f.program.Settings().File().ReadString("BackupPreferences", "MaxNum", ""), "6");
}

TEST(WizardWindow, TypingRenamesTheConfigurationAndAPickFromTheListSwitches) {
    WindowFixture f;
    Wizard& wizard = ShownOn(f, forms::kBackup0);
    ToConfigurations(wizard);
    auto* list = Control<QComboBox>(wizard, forms::kBackup10, "Configurations");
    list->lineEdit()->selectAll();
    // The name box takes ten characters, so the eleventh is dropped. The typed name replaces
    // configuration 1's name in the settings and in the list.
    QTest::keyClicks(list->lineEdit(), "Daily disks");  // one character too many
    EXPECT_EQ(f.program.settings.configNames[0], "Daily disk");
    EXPECT_EQ(list->itemText(0), "Daily disk");

    // A pick puts the picked name into the edit box: that is no rename.
    list->showPopup();
    list->setCurrentIndex(1);
    // activated is emitted by hand, as a user's pick would emit it. Index 1 selects curConfig 2,
    // so curConfig counts from 1.
    emit list->activated(1);
    list->hidePopup();
    EXPECT_EQ(f.program.settings.curConfig, 2);
    EXPECT_EQ(f.program.settings.configNames[0], "Daily disk");
    EXPECT_EQ(f.program.settings.configNames[1], "Config 2");
    // The rename also reaches the file, in section BackupPreferences1 for the first configuration.
    EXPECT_EQ(f.program.Settings().File().ReadString("BackupPreferences1", "ConfigName", ""),
              "Daily disk");
    wizard.hide();
}

// Finish on the backup path is the main window's Backup: a real set is made, and the set lists
// of the main window show it.
TEST(WizardWindow, FinishOfTheBackupWizardMakesAListedSet) {
    WindowFixture f;
    // The count of sets listed before Finish, so the new set can be counted.
    const std::size_t listed = f.actions->RestorePage()->backupList.size();
    Wizard& wizard = ShownOn(f, forms::kBackup0);
    // With default choices, three Nexts from the welcome page reach the last page, kBackup15.
    for (int step = 0; step < 3; ++step) Next(wizard);
    ASSERT_EQ(wizard.Model().Page(), forms::kBackup15);
    // Clearing the shown messages lets the count below see only the message from Finish.
    f.ui.ClearShown();
    QTest::mouseClick(wizard.FinishButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(f.CountShown("Backup Finished"), 1);
    const std::string set =
        f.program.Settings().File().ReadString("Backup Directories", "1", "<no set>");
    ASSERT_TRUE(f.machine.exists(set)) << set;
    EXPECT_EQ(f.actions->RestorePage()->backupList.size(), listed + 1);
}

// "What else to back up" opens Files to Backup for Add, and the saved package joins the list.
TEST(WizardWindow, AddOnThePackagePageSavesAPackageThroughFilesToBackup) {
    WindowFixture f;
    Wizard& wizard = ShownOn(f, forms::kBackup0);
    ToConfigurations(wizard);
    // Steps forward until the package page, stopping if Next is disabled. The assert inside ends
    // the test if a Next does not change the page, which would otherwise loop forever.
    while (wizard.Model().Page() != forms::kBackup13 && wizard.NextButton()->isEnabled()) {
        const int page = wizard.Model().Page();
        Next(wizard);
        ASSERT_NE(wizard.Model().Page(), page);
    }
    auto* list = Control<QListWidget>(wizard, forms::kBackup13, "Packages");
    ASSERT_EQ(list->count(), 0);
    // Add opens Files to Backup modally. This timer finds it as the active modal widget, checks
    // the suggested name, presses a file type and confirms with OK.
    QTimer::singleShot(0, [] {
        auto* open = qobject_cast<FilesToBackupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->NameEdit()->text(), "Backup1");
        open->PressFileType(2, true);  // *.txt
        open->OkButton()->click();
    });
    QTest::mouseClick(wizard.findChild<QPushButton*>("AddPackage"), Qt::LeftButton);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Backup1");
    // The saved package's name is written to section MultiFiles0.
    EXPECT_EQ(f.program.Settings().File().ReadString("MultiFiles0", "FileName", ""), "Backup1");
    wizard.hide();
}

TEST(WizardWindow, RestoreWithTheExtractorFinishesByOpeningIt) {
    WindowFixture f;
    Wizard& wizard = f.window->WizardDialog();
    int opened = 0;
    // The extractor hook is replaced by a counter, so Finish can be observed without running the
    // program's extractor.
    wizard.Model().extractor = [&] { ++opened; };
    ShownOn(f, forms::kRestore0);
    Next(wizard);
    // With UseExtractor chosen, the next page, kRestore5, is the last one: Next is disabled and
    // Finish is enabled.
    Control<QRadioButton>(wizard, forms::kRestore3, "UseExtractor")->click();
    Next(wizard);
    EXPECT_EQ(wizard.Model().Page(), forms::kRestore5);
    EXPECT_FALSE(wizard.NextButton()->isEnabled());
    ASSERT_TRUE(wizard.FinishButton()->isEnabled());
    QTest::mouseClick(wizard.FinishButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(wizard.isVisible());
}

}  // namespace
}  // namespace brx::ui
