/*
 * Tests the smaller widgets: the marquee step function and the status bar that scrolls, the
 * progress window's title, bars, cancel and animation, and the warning list's sizing and button
 * modes. The pure functions ScrollMarquee, TaskbarTitle and SizeWarningList are checked with
 * worked numbers. The widget tests then check that the widgets show the same results, such as the
 * WarningList height computed by SizeWarningList.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "QtApp.h"
#include "ui/Marquee.h"
#include "ui/ProgressWindow.h"
#include "ui/WarningList.h"

namespace brx::ui {
namespace {

TEST(Marquee, WrapsAndDrawsTheTailOfOnePassBeforeTheHeadOfTheNext) {
    // Each case gives the text width, the bar width and a position. The expected step is the
    // position after wrapping, whether the text is drawn twice, its x, and the next position.
    struct Case {
        const char* name;
        int textWidth, barWidth, position;
        MarqueeStep expected;
    } cases[] = {
        {"entering from the right", 300, 200, 50, {50, true, 200 - 300 - 50, 52}},
        {"text wider than bar, past the bar", 300, 200, 250, {250, false, 200 - 250, 252}},
        {"text moved out wraps to 1", 300, 200, 301, {1, true, 200 - 300 - 1, 3}},
        {"exactly its width does not wrap", 300, 200, 300, {300, false, -100, 302}},
        {"short text loops inside the bar", 80, 200, 81, {1, true, 200 - 80 - 1, 3}},
    };
    // Worked example: text 300, bar 200, position 301 is past the text width, so the position
    // wraps to 1. Then x = 200 - 300 - 1 = -101, the text is drawn twice, and the next position is
    // 1 + 2 = 3. At exactly 300 there is no wrap: x = 200 - 300 = -100 and the next position is
    // 302.
    for (const Case& c : cases) {
        // Labels any failure with the case name, since all cases share one loop.
        SCOPED_TRACE(c.name);
        const MarqueeStep step = ScrollMarquee(c.textWidth, c.barWidth, c.position);
        EXPECT_EQ(step.position, c.expected.position);
        EXPECT_EQ(step.drawTwice, c.expected.drawTwice);
        EXPECT_EQ(step.x, c.expected.x);
        EXPECT_EQ(step.nextPosition, c.expected.nextPosition);
    }
}

TEST(Marquee, ClickStopsAndStartsAtTheSamePosition) {
    test::App();
    // The tick interval given here is read back from TickMilliseconds at the end.
    StatusBar bar(100);
    bar.resize(400, 20);
    bar.show();
    // The text is far wider than the 400 px bar. After SetText the position starts at the area's
    // width, so the text enters from the right.
    bar.SetText(QString("Welcome to Brellix. ").repeated(20));
    EXPECT_EQ(bar.Position(), bar.Area()->width());
    bar.Tick();
    bar.Tick();
    const int position = bar.Position();
    // Each Tick advances the position by 2, so two ticks give the width plus 4.
    EXPECT_EQ(position, bar.Area()->width() + 4);
    QSignalSpy toggled(&bar, &StatusBar::ScrollingToggled);
    // The first click stops scrolling and the second restarts it without moving the position.
    // ScrollingToggled fires each time, carrying false first.
    QTest::mouseClick(bar.Area(), Qt::LeftButton);
    EXPECT_FALSE(bar.Scrolling());
    QTest::mouseClick(bar.Area(), Qt::LeftButton);
    EXPECT_TRUE(bar.Scrolling());
    EXPECT_EQ(bar.Position(), position);
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
    EXPECT_EQ(bar.TickMilliseconds(), 100);
}

TEST(ProgressWindow, TaskbarTitleDropsTheBackupPrefix) {
    // A title beginning "Backup in Process" loses that prefix and keeps the configuration name.
    // Other titles stay whole, and both percentages follow.
    EXPECT_EQ(TaskbarTitle("Backup in Process Config 1", 40, 75), "Config 1 - 40% - 75%");
    EXPECT_EQ(TaskbarTitle("Rescue in Process", 5, 100), "Rescue in Process - 5% - 100%");
}

TEST(ProgressWindow, ArchiveProgressSetsTheBarAndTheMainWindowTitle) {
    test::App();
    QWidget main;
    main.setWindowTitle("Brellix 2000");
    ProgressWindow progress(&main);
    progress.setWindowTitle("Backup in Process Daily");
    // The run bar's 30 and the archive percent 60 go into the main window's title, along with the
    // progress title minus its prefix.
    progress.RunBar()->setValue(30);
    progress.show();
    progress.ShowArchivePercent(60);
    EXPECT_EQ(progress.ArchiveBar()->value(), 60);
    EXPECT_EQ(main.windowTitle(), "Daily - 30% - 60%");
    EXPECT_EQ(progress.Status(), "Waiting");
    EXPECT_EQ(progress.size(), QSize(272, 159));
}

TEST(ProgressWindow, EscapePressesCancel) {
    test::App();
    ProgressWindow progress;
    int presses = 0;
    progress.SetCancelHandler([&] { ++presses; });
    progress.show();
    // Escape calls the cancel handler just as the button does, and the window is still visible
    // after both.
    QTest::keyClick(&progress, Qt::Key_Escape);
    QTest::mouseClick(progress.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(progress.isVisible());
}

TEST(ProgressWindow, AnimationLoopsOverItsFrames) {
    test::App();
    CopyAnimation animation;
    animation.Start();
    // Whatever frame is reached after the wait, it must not exceed kLastFrame. Stop then resets it
    // to 0.
    QTest::qWait(60 * (CopyAnimation::kLastFrame + 3));
    EXPECT_TRUE(animation.Running());
    EXPECT_LE(animation.Frame(), CopyAnimation::kLastFrame);
    animation.Stop();
    EXPECT_EQ(animation.Frame(), 0);
}

TEST(WarningList, SizesToWholeLinesAndCutsToTenOnAShortScreen) {
    // Each line is 13 px and the window adds 90 to the list height. The buttons sit 57 px above
    // the window's bottom: 3 lines give 39 + 90 = 129 and a button top of 72.
    EXPECT_EQ(SizeWarningList(3, 768).windowHeight, 3 * 13 + 90);
    EXPECT_EQ(SizeWarningList(3, 768).buttonTop, 3 * 13 + 90 - 57);
    // On a 600 px screen the list may use 600 - 90 = 510 px. Thirty-nine lines (507 px) fit, forty
    // (520 px) do not, and past that the list is cut to 10 lines.
    EXPECT_EQ(SizeWarningList(50, 600).listHeight, 10 * 13);
    EXPECT_EQ(SizeWarningList(39, 600).listHeight, 39 * 13);  // 507 fits in 600 - 90
    EXPECT_EQ(SizeWarningList(40, 600).listHeight, 10 * 13);

    test::App();
    WarningList list;
    // A fixed screen height keeps the sizing independent of the display the test runs on.
    list.SetScreenHeightForSizing(600);
    QStringList lines;
    for (int i = 0; i < 50; ++i) lines << QString("C:\\WINNT\\file%1.dll").arg(i);
    list.SetLines(lines);
    list.show();
    EXPECT_EQ(list.height(), 10 * 13 + 90);
    EXPECT_EQ(list.List()->height(), 10 * 13);
    // Fewer lines shrink the window again, and the No button moves up with it.
    list.SetLines({"a", "b", "c"});
    EXPECT_EQ(list.height(), 3 * 13 + 90);
    EXPECT_EQ(list.NoButton()->y(), 3 * 13 + 90 - 57);
}

TEST(WarningList, NoticeHasOneOkButtonAndQuestionAsksNoOrYes) {
    test::App();
    WarningList list;
    list.SetLines({"Registry Not Backed Up"});
    // Notice mode relabels the No button OK and hides Yes. Question mode restores No at x 70 and
    // shows a default Yes that accepts the dialog.
    list.SetMode(WarningList::Mode::Notice);
    list.show();
    EXPECT_EQ(list.NoButton()->text(), "&OK");
    EXPECT_FALSE(list.YesButton()->isVisible());
    list.SetMode(WarningList::Mode::Question);
    EXPECT_EQ(list.NoButton()->text(), "&No");
    EXPECT_EQ(list.NoButton()->x(), 70);
    EXPECT_TRUE(list.YesButton()->isVisible());
    EXPECT_TRUE(list.YesButton()->isDefault());
    QTest::mouseClick(list.YesButton(), Qt::LeftButton);
    EXPECT_EQ(list.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace brx::ui
