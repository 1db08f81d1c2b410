/*
 * Drives the main window through a WindowFixture with simulated clicks, then checks the program's
 * settings, the simulated machine and the list of messages shown to the user. Each test builds its
 * own fixture. Values written through Settings().File() reach the window only after ReadSettings
 * and then LoadFromProgram are called, in that order. f.ui records every message shown, and
 * ClearShown empties it before the action under test so that CountShown and Shown see only what
 * that action produced. The anonymous namespace is reopened twice, which reaches the same
 * namespace, so Button stays usable in the later blocks.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "WindowFixture.h"

namespace brx::ui {
namespace {

using test::WindowFixture;

// Finds a push button anywhere below window by object name. A missing one is recorded as a
// non-fatal failure naming it, and nullptr is still returned to the caller.
QPushButton* Button(QWidget& window, const char* name) {
    auto* button = window.findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
}

// Config 3 gets a target and a name, and both Checks1 and Checks3 tick items 1 and 2 only. Ticking
// box 3 beside box 1 must end with a single finished message that carries the combined count.
TEST(MainWindow, BackupOfConfigs1And3EndsWithOneMessageWithTheTotal) {
    WindowFixture f;
    f.program.Settings().File().WriteString("BackupPreferences3", "Target", "C:\\Backups3\\");
    f.program.Settings().File().WriteString("BackupPreferences3", "ConfigName", "Weekly");
    // Both back up the command interpreter's start files.
    for (const char* checks : {"Checks1", "Checks3"})
        for (int item = 0; item < core::kCheckItems; ++item)
            f.program.Settings().File().WriteString(checks, std::to_string(item),
                                                    item == 1 || item == 2 ? "1" : "0");
    // ReadSettings loads what was written above, ReadConfigNames fills the names into
    // f.program.settings, and only then can LoadFromProgram give box 3 its name and enabled state.
    f.program.ReadSettings();
    f.program.Settings().ReadConfigNames(f.program.settings);
    f.window->LoadFromProgram();
    auto* box3 = f.window->findChild<QCheckBox*>("ConfigBox3");
    ASSERT_TRUE(box3->isEnabled());
    EXPECT_EQ(box3->text(), "Weekly");
    EXPECT_FALSE(f.window->findChild<QCheckBox*>("ConfigBox2")->isEnabled());
    box3->setChecked(true);
    // configTicks is zero-based, so box 3 maps to index 2. Checking the box updates the settings
    // with no further call.
    EXPECT_TRUE(f.program.settings.configTicks[2]);
    f.ui.ClearShown();

    QTest::mouseClick(Button(*f.window, "BackupButton"), Qt::LeftButton);

    // Together these counts show exactly one message holding the title, and that message carries
    // the total of 4 for both configs.
    EXPECT_EQ(f.CountShown("Backup Finished"), 1);
    EXPECT_EQ(f.CountShown("Backup Finished\n\n4 files backed up."), 1);
    EXPECT_EQ(f.CountShown("WARNING"), 0);
    EXPECT_TRUE(f.machine.exists("C:\\Backups3"));
}

// Box 1 is unticked here, so no config is chosen. The click must show exactly one message, the
// notice, and count no files.
TEST(MainWindow, BackupWithNoConfigTickedOnlySaysSo) {
    WindowFixture f;
    f.window->findChild<QCheckBox*>("ConfigBox1")->setChecked(false);
    f.ui.ClearShown();
    QTest::mouseClick(Button(*f.window, "BackupButton"), Qt::LeftButton);
    // Asserted first so that indexing Shown()[0] is guarded.
    ASSERT_EQ(f.ui.Shown().size(), 1u);
    EXPECT_NE(f.ui.Shown()[0].find("At least one of the Configs must be checked."),
              std::string::npos);
    EXPECT_EQ(f.program.run.fileCount, 0);
}

// A diskette is in the drive, but no answer is queued for the drive-letter prompt. The run is
// expected to cancel right after that prompt, before the format question.
TEST(MainWindow, ABootDiskWithNobodyToNameTheDriveIsCancelledBeforeTheDiskIsTouched) {
    WindowFixture f;
    f.machine.insertDiskette("boot");
    f.machine.writeFile("A:\\old.txt", "left from before");
    f.ui.ClearShown();
    QTest::mouseClick(Button(*f.window, "BootDiskButton"), Qt::LeftButton);
    EXPECT_EQ(f.CountShown("Please insert a diskette and Enter the letter"), 1);
    EXPECT_EQ(f.CountShown("Do you want to format the diskette?"), 0);
    EXPECT_EQ(f.CountShown("Diskette Completed."), 0);
    // The old file surviving and no ntldr appearing show that the diskette was neither formatted
    // nor written.
    EXPECT_TRUE(f.machine.exists("A:\\old.txt"));
    EXPECT_FALSE(f.machine.exists("A:\\ntldr"));
    EXPECT_TRUE(f.program.run.cancel);
}

TEST(MainWindow, StartsOnTheIntroductionAndATabLeavesItForGood) {
    WindowFixture f;
    EXPECT_EQ(f.window->CurrentPage(), MainWindow::kIntroductionPage);
    // Size and title of the default edition; the NT test below expects a different width.
    EXPECT_EQ(f.window->size(), QSize(483, 244));
    EXPECT_EQ(f.window->windowTitle(), "Brellix 2000");
    f.window->show();
    QTabBar* tabs = f.window->Tabs();
    ASSERT_EQ(tabs->count(), 7);
    // The first tab is the bar's current one, yet a click on it leaves the introduction.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    // Clicking tab 0 leaves the introduction page, and clicking tab 4 then shows the boot disk
    // page with its own help context.
    EXPECT_EQ(f.window->CurrentPage(), MainWindow::kBackupPage);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    EXPECT_EQ(f.window->CurrentPage(), MainWindow::kBootDiskPage);
    EXPECT_EQ(f.window->HelpContext(), 14);
}

TEST(MainWindow, MarqueeClicksReachTheSettings) {
    WindowFixture f;
    EXPECT_FALSE(Button(*f.window, "UndoDorAdurButton")->isEnabled());  // no registry.zzz yet

    f.window->show();
    StatusBar* status = f.window->Status();
    // 100 ms here, against 1000 ms in the NT edition.
    EXPECT_EQ(status->TickMilliseconds(), 100);
    // Each click toggles marqueeScroll. It starts on, so the first click turns it off and the
    // second turns it back on.
    QTest::mouseClick(status->Area(), Qt::LeftButton);
    EXPECT_FALSE(f.program.settings.marqueeScroll);
    QTest::mouseClick(status->Area(), Qt::LeftButton);
    EXPECT_TRUE(f.program.settings.marqueeScroll);
}

TEST(MainWindow, NtEditionDiffersInSizeTimerAndRepairPage) {
    // Building the fixture with the WinNT edition changes the window width, the status tick, tab
    // 5's caption and the DorAdur page's help context, and adds the repair-disk button.
    WindowFixture f(editions::Edition::WinNT());
    EXPECT_EQ(f.window->size(), QSize(491, 244));
    EXPECT_EQ(f.window->Status()->TickMilliseconds(), 1000);
    EXPECT_EQ(f.window->Tabs()->tabText(5), "NT Repair");
    EXPECT_NE(f.window->findChild<QPushButton*>("RepairDiskButton"), nullptr);
    f.window->ShowPage(MainWindow::kDorAdurPage);
    EXPECT_EQ(f.window->HelpContext(), 2);
}

TEST(ProgressWindow, CancelTwiceAddsUserCancelledOnce) {
    WindowFixture f;
    // A run is begun before the progress window is shown, so the cancel clicks have a run to mark.
    f.program.run.BeginOperation();
    f.ui.ShowProgress();
    QPushButton* cancel = f.ui.Progress().CancelButton();
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(f.program.run.cancel);
    EXPECT_TRUE(f.program.run.error);
    // Both flags are set by the first press, and the second press must not append kUserCancelled
    // again.
    EXPECT_EQ(std::count(f.program.run.warnings.begin(), f.program.run.warnings.end(),
                         std::string(core::kUserCancelled)),
              1);
}

}  // namespace
}  // namespace brx::ui

namespace brx::ui {
namespace {

TEST(MainWindow, DorAdurThenARestoreFromTheSpareRegistryBothRestartWindows) {
    WindowFixture f;
    int restarts = 0;
    // The hosted terminate hook is replaced with a counter, so each restart request increments
    // restarts instead of ending the test.
    f.machine.hosted().setTerminate([&](int) { ++restarts; });
    f.window->show();
    f.window->ShowPage(MainWindow::kDorAdurPage);
    QTest::mouseClick(Button(*f.window, "DorAdurButton"), Qt::LeftButton);
    EXPECT_EQ(restarts, 1);
    // DorAdur leaves registry.zzz, which enables the undo button that the marquee test found
    // disabled. It also leaves registry.daz, which the restore below reads.
    EXPECT_TRUE(f.machine.exists("C:\\WINNT\\registry.zzz"));
    EXPECT_TRUE(Button(*f.window, "UndoDorAdurButton")->isEnabled());
    ASSERT_TRUE(f.machine.exists("C:\\WINNT\\registry.daz"));

    f.window->ShowPage(MainWindow::kDazurEdoziPage);
    auto* source = f.window->findChild<QComboBox*>("RestoreSource");
    source->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, so the test emits it to run the page's
    // handler, which ticks WinCrash for this source.
    emit source->activated(0);
    EXPECT_TRUE(f.window->findChild<QCheckBox*>("WinCrash")->isChecked());
    f.ui.ClearShown();
    QTest::mouseClick(Button(*f.window, "RestoreButton"), Qt::LeftButton);
    EXPECT_EQ(restarts, 2);
    // No message from the restore may contain WARNING.
    for (const std::string& line : f.ui.Shown())
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
}

}  // namespace
}  // namespace brx::ui

namespace brx::ui {
namespace {

TEST(MainWindow, ClosingSavesTheSettingsWithAStoppedMarqueeAndResetsTheSwitch) {
    WindowFixture f;
    f.program.Settings().File().WriteBool("AutoStart", "switch", true);
    f.window->show();
    // Clicking the status area stops the marquee before the exit button closes the window.
    QTest::mouseClick(f.window->Status()->Area(), Qt::LeftButton);
    QTest::mouseClick(f.window->findChild<QToolButton*>("ExitButton"), Qt::LeftButton);
    EXPECT_FALSE(f.window->isVisible());
    // The default of true passed to ReadBool means a missing key would fail these checks, so they
    // prove that false was written.
    EXPECT_FALSE(f.program.Settings().File().ReadBool("BackupPreferences", "MarqueeScroll", true));
    EXPECT_FALSE(f.program.Settings().File().ReadBool("AutoStart", "switch", true));
}

TEST(MainWindow, ScriptedModeNeverTakesADiskRequestAsDoneAndReportsOnce) {
    WindowFixture f;
    // No diskette is present and config 1 targets A:\, so the backup asks for a disk. With no
    // answer queued, the request is not taken as done.
    f.machine.ejectDiskette();
    f.program.Settings().File().WriteString("BackupPreferences1", "Target", "A:\\");
    f.program.ReadSettings();
    f.window->LoadFromProgram();
    f.ui.ClearShown();
    QTest::mouseClick(Button(*f.window, "BackupButton"), Qt::LeftButton);
    EXPECT_EQ(f.CountShown("Please insert a disk."), 1);
    EXPECT_EQ(f.CountShown("Backup Canceled"), 1);
    EXPECT_EQ(f.CountShown("Backup Finished"), 0);
    // On failure, all the shown messages are printed.
    EXPECT_EQ(f.ui.Shown().size(), 2u) << ::testing::PrintToString(f.ui.Shown());
}

}  // namespace
}  // namespace brx::ui
