// The preferences dialog on the offscreen platform: the main window's buttons open it, its
// buttons write when they should, and only a choice from the dropped-down list switches.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "WindowFixture.h"
#include "restore/RestoreSources.h"
#include "ui/FilesToBackup.h"
#include "ui/PreferencesDialog.h"

namespace brx::ui {
namespace {

using test::WindowFixture;

template <typename T>
T* Child(QWidget& parent, const char* name) {
    // A missing child is recorded as a non-fatal failure naming it, and nullptr is still returned.
    auto* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

std::string Stored(WindowFixture& f, const std::string& section, const std::string& key) {
    return f.program.Settings().File().ReadString(section, key, "<none>");
}

// A click that reaches a button on a page or tab not shown as well.
void Click(QWidget& parent, const char* name) {
    // click() emits the button's signals without a mouse event, so whether the button is visible
    // does not matter.
    Child<QAbstractButton>(parent, name)->click();
}

TEST(PreferencesDialog, TheMainWindowsButtonsOpenItOnTheirPages) {
    WindowFixture f;
    PreferencesDialog& dialog = f.window->Preferences();
    int page = -1;
    int tab = -1;
    const auto openAndLook = [&](const char* button) {
        // The opening click returns only after the dialog closes, so this zero-delay timer is
        // queued first. It runs inside the dialog, records the page and tab, switches to
        // Automation and cancels.
        QTimer::singleShot(0, &dialog, [&] {
            page = dialog.CurrentPage();
            tab = dialog.CurrentTab();
            dialog.ShowPage(forms::kAutomationPage);
            Click(dialog, "CancelButton");
        });
        Click(*f.window, button);
    };
    openAndLook("ChangePropertiesButton");
    // Change Properties opens Backup Properties on its Introduction tab.
    EXPECT_EQ(page, forms::kBackupPropertiesPage);
    EXPECT_EQ(tab, forms::kIntroductionTab);
    // The other button opens the page shown last.
    openAndLook("PreferencesButton");
    EXPECT_EQ(page, forms::kAutomationPage);
    // Cancel from inside the timer closed the dialog.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Brellix 2000 Preferences");
}

// The Backup Manager page inside the dialog: a deleted set is gone from the Dazur Edozi's list at
// once, while Maximum Backups waits for O K like the dialog's other edits.
TEST(PreferencesDialog, TheBackupManagerPageRefreshesTheSetListsAndItsNumbersWaitForOk) {
    WindowFixture f;
    for (int i = 1; i <= 3; ++i) {
        const std::string set = "C:\\BACKUPS\\Set" + std::to_string(i) + "\\";
        f.machine.writeFile(set + "registry.daz", "hives");
        f.program.Settings().File().WriteString("Backup Directories", std::to_string(i), set);
    }
    // The restore page belongs to the fixture's actions, not to the dialog; its backupList shows
    // the dialog's effect outside itself.
    restore::RestorePage& restore = *f.actions->RestorePage();
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    dialog.ShowPage(forms::kBackupManagerPage);
    BackupManagerPage& page = *dialog.ManagerPage();
    ASSERT_EQ(page.List()->topLevelItemCount(), 3);
    ASSERT_EQ(restore.backupList.size(), 4u);  // the newest set first, then every set

    // Row 1 is Set2, selected here without a click.
    page.List()->setCurrentItem(page.List()->topLevelItem(1));
    QTest::mouseClick(page.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(page.List()->topLevelItemCount(), 2);
    EXPECT_EQ(restore.backupList.size(), 3u);
    // With key 2's set deleted, the later set moves down, so key 2 now holds Set3's path.
    EXPECT_EQ(Stored(f, "Backup Directories", "2"), "C:\\BACKUPS\\Set3\\");

    auto* apply = Child<QPushButton>(dialog, "ApplyButton");
    EXPECT_FALSE(apply->isEnabled());
    // The stored and in-memory values are captured to check Cancel against. 7 must differ from the
    // start value, or these checks would prove nothing.
    const std::string stored = Stored(f, "BackupPreferences", "MaxNum");
    const int maximum = f.program.settings.maxNum;
    ASSERT_NE(maximum, 7);
    page.MaximumBox()->setValue(7);
    EXPECT_TRUE(apply->isEnabled());
    Click(dialog, "CancelButton");
    EXPECT_EQ(Stored(f, "BackupPreferences", "MaxNum"), stored);
    dialog.show();
    // On reopening, the box shows the value from before the cancelled edit.
    EXPECT_EQ(page.MaximumBox()->value(), maximum);
    page.MaximumBox()->setValue(7);
    Click(dialog, "OkButton");
    EXPECT_EQ(Stored(f, "BackupPreferences", "MaxNum"), "7");
}

// Add and Edit of the Other Files tab open Files to Backup; the list shows the saved package, and
// an edit keeps its tick here and in the other configurations.
TEST(PreferencesDialog, OtherFilesAddAndEditShowTheSavedPackageWithItsTicks) {
    WindowFixture f;
    f.machine.writeFile("C:\\DATA\\letter.txt", "x");
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    dialog.ShowPage(forms::kBackupPropertiesPage, forms::kOtherFilesTab);
    auto* list = Child<QListWidget>(dialog, "PackageList");
    ASSERT_EQ(list->count(), 0);
    // Queues a zero-delay handler for the Files to Backup dialog that the next click opens
    // modally. It checks the proposed name, types the final one, picks a file type if the package
    // has no includes yet, and presses OK.
    const auto answer = [](const char* proposed, const char* name) {
        QTimer::singleShot(0, [proposed, name] {
            auto* open = qobject_cast<FilesToBackupDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open->NameEdit()->text().toStdString(), proposed);
            open->NameEdit()->setText(name);
            if (open->Form().Package().includes.empty()) open->PressFileType(2, true);  // *.txt
            open->OkButton()->click();
        });
    };
    answer("Backup1", "Backup1");
    Click(dialog, "AddPackageButton");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Backup1");
    // A newly added package starts unticked.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);

    // Ticking it in the list and writing Check3 straight into MultiFiles0 set up both ticks that
    // the edit must keep.
    list->item(0)->setCheckState(Qt::Checked);
    f.program.Settings().File().WriteString("MultiFiles0", "Check3", "1");
    // A real click selects the row, which enables Edit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(Child<QPushButton>(dialog, "EditPackageButton")->isEnabled());
    answer("Backup1", "Letters");
    Click(dialog, "EditPackageButton");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Letters");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);

    Click(dialog, "OkButton");
    // After OK the entry holds the new name, Check1 from the list's tick for the current config,
    // and Check3 as written directly.
    EXPECT_EQ(Stored(f, "MultiFiles0", "FileName"), "Letters");
    EXPECT_EQ(Stored(f, "MultiFiles0", "Check1"), "1");
    EXPECT_EQ(Stored(f, "MultiFiles0", "Check3"), "1");
}

TEST(PreferencesDialog, CancelKeepsTheStoredCompressionAndApplyWritesIt) {
    WindowFixture f;
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    auto* compress = Child<QComboBox>(dialog, "CompressionCombo");
    ASSERT_EQ(compress->currentIndex(), 1);
    compress->setCurrentIndex(5);
    // Changing compression alone does not enable Apply.
    EXPECT_FALSE(Child<QPushButton>(dialog, "ApplyButton")->isEnabled());
    Click(dialog, "CancelButton");
    // Cancel leaves the stored value at 1, and reopening resets the combo to it.
    EXPECT_EQ(Stored(f, "BackupPreferences1", "Compress"), "1");
    dialog.show();
    EXPECT_EQ(compress->currentIndex(), 1);

    compress->setCurrentIndex(5);
    // Toggling CloseAfterCheck does enable Apply. Apply then writes the pending compression too
    // and keeps the dialog open.
    Click(dialog, "CloseAfterCheck");
    auto* apply = Child<QPushButton>(dialog, "ApplyButton");
    ASSERT_TRUE(apply->isEnabled());
    Click(dialog, "ApplyButton");
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(Stored(f, "BackupPreferences1", "Compress"), "5");
    EXPECT_TRUE(dialog.isVisible());
    Click(dialog, "CancelButton");
}

TEST(PreferencesDialog, OkThatCannotSaveSaysSoAndKeepsTheDialogOpen) {
    WindowFixture f;
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    Child<QComboBox>(dialog, "CompressionCombo")->setCurrentIndex(4);
    // Nothing can replace a folder that stands where the settings file goes.
    const std::filesystem::path settings = f.machine.host(f.program.paths.settingsFile);
    const std::filesystem::path kept = settings.string() + ".kept";
    std::filesystem::rename(settings, kept);
    std::filesystem::create_directory(settings);
    f.ui.ClearShown();
    Click(dialog, "OkButton");
    // The failed OK shows one message naming the settings path, leaves the dialog open and keeps
    // the edited value.
    EXPECT_EQ(f.CountShown("Unable to write to " + f.program.paths.settingsFile), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Child<QComboBox>(dialog, "CompressionCombo")->currentIndex(), 4);

    // The directory is still empty, so remove deletes it. With the file back in place, a second OK
    // saves and closes.
    std::filesystem::remove(settings);
    std::filesystem::rename(kept, settings);
    Click(dialog, "OkButton");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Stored(f, "BackupPreferences1", "Compress"), "4");
}

TEST(PreferencesDialog, ATypedNameReachesTheFileTheMainWindowAndTheAutomationLabelWithOk) {
    WindowFixture f;
    // Config 2 gets a target and is made current, so the dialog opens on it.
    f.program.Settings().File().WriteString("BackupPreferences2", "Target", "C:\\TWO\\");
    f.program.Settings().File().WriteInteger("BackupPreferences", "curconfig", 2);
    PreferencesDialog& dialog = f.window->Preferences();
    // PreferencesButton opens the dialog modally, so the typing is queued on a timer that runs
    // once the dialog is up.
    QTimer::singleShot(0, &dialog, [&] {
        QLineEdit* name = dialog.ConfigSelector()->lineEdit();
        name->selectAll();
        QTest::keyClicks(name, "WeeklyBackupX");
        // "WeeklyBackupX" has 13 characters and the field keeps the first ten, "WeeklyBack"; four
        // backspaces then leave "Weekly".
        EXPECT_EQ(name->text(), "WeeklyBack") << "ten characters at most";
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClick(name, Qt::Key_Backspace);
        // Item 1 is config 2, because selector items are zero-based.
        EXPECT_EQ(dialog.ConfigSelector()->itemText(1), "Weekly");
        Click(dialog, "OkButton");
    });
    Click(*f.window, "PreferencesButton");

    EXPECT_EQ(Stored(f, "BackupPreferences2", "ConfigName"), "Weekly");
    EXPECT_EQ(Child<QCheckBox>(*f.window, "ConfigBox2")->text(), "Weekly");
    EXPECT_EQ(Child<QLabel>(dialog, "FrequencyLabel2")->text(), "Back up &2nd Setup (Weekly).");
}

TEST(PreferencesDialog, OnlyAChoiceFromTheDroppedListSwitchesConfigurations) {
    WindowFixture f;
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    auto* target = Child<QLineEdit>(dialog, "TargetEdit");
    target->setText("D:\\SAFE\\");
    Child<QComboBox>(dialog, "CompressionCombo")->setCurrentIndex(3);
    ConfigCombo* selector = dialog.ConfigSelector();

    // The popup has not been shown yet, so this activation is ignored and curConfig stays 1.
    selector->setCurrentIndex(2);
    emit selector->activated(2);
    EXPECT_EQ(f.program.settings.curConfig, 1) << "not dropped down";

    // Showing and hiding the popup once lets the next activation count as a choice from the list.
    selector->showPopup();
    selector->hidePopup();
    selector->setCurrentIndex(2);
    emit selector->activated(2);
    // Index 2 is config 3, since curConfig is one-based. Switching stores config 1's pending
    // target; the target and compression fields are expected to keep what was typed.
    EXPECT_EQ(f.program.settings.curConfig, 3);
    EXPECT_EQ(Stored(f, "BackupPreferences1", "Target"), "D:\\SAFE\\");
    EXPECT_EQ(target->text(), "D:\\SAFE\\");
    EXPECT_EQ(Child<QComboBox>(dialog, "CompressionCombo")->currentIndex(), 3);
    auto* winFiles = Child<QListWidget>(dialog, "WinFilesList");
    EXPECT_EQ(winFiles->item(8)->checkState(), Qt::Checked) << "bootfont.bin";
    EXPECT_EQ(winFiles->item(9)->checkState(), Qt::Unchecked) << "ntbootdd.sys";
    // The switch stored the edits, so nothing is pending and Apply is disabled.
    EXPECT_FALSE(Child<QPushButton>(dialog, "ApplyButton")->isEnabled());
    Click(dialog, "CancelButton");
}

TEST(PreferencesDialog, TheTargetsDriveDecidesWhichDiskOptionsCanBeChosen) {
    WindowFixture f;
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    auto* target = Child<QLineEdit>(dialog, "TargetEdit");
    struct Case {
        const char* typed;
        bool fixed;
    };
    // A network share and a diskette enable the delete and treat-as-fixed options, while a path on
    // a fixed drive enables only the block option.
    for (const Case& c :
         {Case{"\\\\SERVER\\SHARE\\", false}, Case{"A:\\", false}, Case{"C:\\SETS\\", true}}) {
        // selectAll makes each typed path replace the previous one.
        target->selectAll();
        QTest::keyClicks(target, c.typed);
        EXPECT_EQ(Child<QCheckBox>(dialog, "DeleteFilesCheck")->isEnabled(), !c.fixed) << c.typed;
        EXPECT_EQ(Child<QCheckBox>(dialog, "TreatAsFixedCheck")->isEnabled(), !c.fixed) << c.typed;
        EXPECT_EQ(Child<QCheckBox>(dialog, "BlockCheck")->isEnabled(), c.fixed) << c.typed;
    }
    auto* blocks = Child<QLineEdit>(dialog, "BlockNumberEdit");
    Click(dialog, "BlockCheck");
    // The block number field keeps digits only, so "14a5x7" becomes "1457".
    QTest::keyClicks(blocks, "14a5x7");
    EXPECT_EQ(blocks->text(), "1457");
    Click(dialog, "CancelButton");
}

TEST(PreferencesDialog, AFrequencyIsWrittenAtOnceEvenWhenTheDialogIsCancelled) {
    WindowFixture f;
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    Child<QComboBox>(dialog, "Frequency1")->setCurrentIndex(core::kFreqWeekly);
    // Apply lights up, but the frequency and its startup shortcut are already written, so the
    // Cancel below does not undo them.
    EXPECT_TRUE(Child<QPushButton>(dialog, "ApplyButton")->isEnabled());
    Click(dialog, "CancelButton");
    EXPECT_EQ(Stored(f, "AutoBackup", "Freq"), "1");
    EXPECT_TRUE(f.machine.exists(f.program.settings.startUp + f.program.edition.startupShortcut));
}

TEST(PreferencesDialog, HelpJumpsByPageAndF1ByContext) {
    WindowFixture f;
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    struct Case {
        int page;
        const char* topic;  // empty: the page has no topic
    };
    for (const Case& c :
         {Case{forms::kBackupManagerPage, "topic7.html"},
          Case{forms::kBackupPropertiesPage, "topic8.html"},
          Case{forms::kAutomationPage, "topic37.html"}, Case{forms::kAdvancedPage, "topic9.html"},
          Case{forms::kDesktopIconsPage, "topic10.html"}, Case{forms::kBackupNamesPage, ""}}) {
        // The help window is reset to index.html before each click, so a page with no topic leaves
        // index.html showing. On the first pass no help window may be open yet.
        if (f.help.MainWindow()) f.help.MainWindow()->ShowPage("index.html");
        dialog.ShowPage(c.page);
        Click(dialog, "HelpButton");
        // An empty string stands for no help window having been opened.
        const QString shown = f.help.MainWindow() ? f.help.MainWindow()->CurrentPage() : "";
        EXPECT_EQ(shown.toStdString(), *c.topic ? c.topic : "index.html") << c.page;
    }
    // F1 goes by context rather than by page. On the Advanced page F1 gives topic8.html, the
    // Backup Properties topic, while its Help button gives topic9.html.
    dialog.ShowPage(forms::kBackupManagerPage);
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(f.help.MainWindow()->CurrentPage().toStdString(), "topic7.html");
    dialog.ShowPage(forms::kAdvancedPage);
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(f.help.MainWindow()->CurrentPage().toStdString(), "topic8.html");
    Click(dialog, "CancelButton");
}

// Driven through the windows: configuration 2 backs up onto the diskette with a password and the
// highest compression, Info-ZIP opens the archives only with that password, and the WinConfig
// files come back from the diskette.
TEST(PreferencesDialog, AnEncryptedDisketteBackupSetUpInTheDialogIsReadableAndRestores) {
    WindowFixture f;
    int restarts = 0;
    // Restarts are counted instead of ending the test.
    f.machine.hosted().setTerminate([&](int) { ++restarts; });
    PreferencesDialog& dialog = f.window->Preferences();
    dialog.show();
    ConfigCombo* selector = dialog.ConfigSelector();
    // The popup is shown and hidden first, so the activation at index 1 switches to config 2.
    selector->showPopup();
    selector->hidePopup();
    selector->setCurrentIndex(1);
    emit selector->activated(1);
    Child<QLineEdit>(dialog, "TargetEdit")->setText("A:\\");
    Child<QComboBox>(dialog, "CompressionCombo")->setCurrentIndex(5);
    const std::string password = "Sesame 7";
    Child<QLineEdit>(dialog, "PasswordEdit")->setText(QString::fromStdString(password));
    Click(dialog, "OkButton");
    // The main window picks up config 2's new target before box 2 is checked and ticked.
    f.window->LoadFromProgram();
    Child<QCheckBox>(*f.window, "ConfigBox1")->setChecked(false);
    auto* second = Child<QCheckBox>(*f.window, "ConfigBox2");
    ASSERT_TRUE(second->isEnabled());
    second->setChecked(true);
    f.ui.ClearShown();
    Click(*f.window, "BackupButton");
    ASSERT_EQ(f.CountShown("Backup Finished"), 1) << f.ui.Shown().size();

    // Real host paths of the two archives written on the simulated diskette.
    const std::string registry = f.machine.host("A:\\registry.daz");
    const std::string bootIni = f.machine.host("A:\\boot.inz");
    // unzip -tqq tests an archive quietly with the given password, and exit status 0 means it
    // opened. The right password must pass and a wrong one must fail. Paths and password are
    // wrapped in single quotes for the shell.
    const auto unzipTest = [](const std::string& archive, const std::string& with) {
        return std::system(
            ("unzip -tqq -P '" + with + "' '" + archive + "' >/dev/null 2>&1").c_str());
    };
    for (const std::string& archive : {registry, bootIni}) {
        EXPECT_EQ(unzipTest(archive, password), 0) << archive;
        EXPECT_NE(unzipTest(archive, "not it"), 0) << archive;
    }

    // The original is kept so the restored file can be compared with it after boot.ini is damaged.
    const std::string original = f.machine.readFile("C:\\boot.ini");
    f.machine.writeFile("C:\\boot.ini", "damaged");
    f.window->ShowPage(MainWindow::kDazurEdoziPage);
    auto* source = Child<QComboBox>(*f.window, "RestoreSource");
    // setCurrentIndex does not emit activated, so the diskette source is activated by hand.
    source->setCurrentIndex(restore::kDisketteSource);
    emit source->activated(restore::kDisketteSource);
    auto* winCrash = Child<QCheckBox>(*f.window, "WinCrash");
    // WinCrash is cleared and WinUsers set, whatever state the source change left them in.
    if (winCrash->isChecked()) winCrash->click();
    auto* winUsers = Child<QCheckBox>(*f.window, "WinUsers");
    if (!winUsers->isChecked()) winUsers->click();
    // Answers are used in order: the drive letter for the diskette prompt, then Yes to four
    // confirmations.
    f.ui.AnswerNext("A:\\");
    for (int i = 0; i < 4; ++i) f.ui.AnswerNext("Yes");
    Click(*f.window, "RestoreButton");
    // The damaged boot.ini must be back to its original content from the diskette.
    EXPECT_EQ(f.machine.readFile("C:\\boot.ini"), original);
    for (const std::string& line : f.ui.Shown())
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
}

}  // namespace
}  // namespace brx::ui
