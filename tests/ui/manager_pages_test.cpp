/*
 * Tests the backup manager page and the desktop icons page on their own, each built on a fixture's
 * program rather than inside the main window. The manager fixture first writes five backup sets:
 * each one is a folder holding registry.daz, with its path stored under Backup Directories keys 1
 * to 5. Only then does it construct the page, size it, show it and refresh it, so the list is
 * filled and its rows have real rectangles to click. The icons test creates a desktop shortcut
 * through the page and reads its parameters back from the link file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "WindowFixture.h"
#include "core/Shortcuts.h"
#include "ui/BackupManagerPage.h"
#include "ui/DesktopIconsPage.h"

namespace brx::ui {
namespace {

using test::WindowFixture;

class BackupManagerPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 1; i <= 5; ++i) {
            const std::string set = "C:\\BACKUPS\\Set" + std::to_string(i) + "\\";
            f.machine.writeFile(set + "registry.daz", "hives");
            // The path is written to the profile directly. An ASSERT failure here ends SetUp at
            // that set.
            ASSERT_TRUE(f.program.platform.profile().write(
                f.program.paths.settingsFile, "Backup Directories", std::to_string(i), set));
        }
        page = std::make_unique<BackupManagerPage>(f.program);
        // The fixed size and show() give rows visible geometry, which Select needs to click their
        // centres.
        page->resize(420, 250);
        page->show();
        page->Refresh();
    }
    QString FirstColumnCaption() { return page->List()->headerItem()->text(0); }
    // Clicks the centre of the row's rectangle in the viewport, as a user would, so the page's
    // selection handling runs.
    void Select(int row) {
        const QRect rect = page->List()->visualItemRect(page->List()->topLevelItem(row));
        QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    WindowFixture f;
    std::unique_ptr<BackupManagerPage> page;
};

TEST_F(BackupManagerPageTest, DeleteAndRenameWorkOnTheSelectedRow) {
    ASSERT_EQ(page->List()->topLevelItemCount(), 5);
    EXPECT_EQ(FirstColumnCaption(), "5 Backups");
    EXPECT_FALSE(page->DeleteButton()->isEnabled());
    // Column index 1 is stored as Column2Width; keys are one-based, as the 250 and 140 checks
    // below show.
    EXPECT_EQ(page->List()->columnWidth(1), 197);

    // The widths the user left are read with the settings and kept with them.
    ASSERT_TRUE(f.program.platform.profile().write(f.program.paths.settingsFile, "Backup Manager",
                                                   "Column2Width", "250"));
    f.program.ReadSettings();
    page->Refresh();
    EXPECT_EQ(page->List()->columnWidth(1), 250);
    // Dragging column index 2 to 140 ends up in key Column3Width once WriteSettings runs.
    page->List()->header()->resizeSection(2, 140);
    f.program.WriteSettings();
    EXPECT_EQ(f.program.platform.profile().read(f.program.paths.settingsFile, "Backup Manager",
                                                "Column3Width"),
              "140");

    // Row 1 is Set2. Deleting it removes the folder, drops the caption to 4 Backups and leaves no
    // row selected, so Rename is disabled.
    Select(1);
    EXPECT_TRUE(page->DeleteButton()->isEnabled());
    QTest::mouseClick(page->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(page->List()->topLevelItemCount(), 4);
    EXPECT_EQ(FirstColumnCaption(), "4 Backups");
    EXPECT_FALSE(f.machine.exists("C:\\BACKUPS\\Set2"));
    EXPECT_FALSE(page->RenameButton()->isEnabled());

    Select(0);
    // Rename opens an inline editor in the viewport; selectAll makes the typed name replace the
    // old one.
    QTest::mouseClick(page->RenameButton(), Qt::LeftButton);
    auto* editor = page->List()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Monday");
    QTest::keyClick(editor, Qt::Key_Return);
    // The wait lets the committed edit reach the page before the folder and the profile are
    // checked.
    QTest::qWait(50);
    // The folder is moved with its contents, and key 1 is rewritten with the new path and its
    // trailing backslash.
    EXPECT_TRUE(f.machine.exists("C:\\BACKUPS\\Monday\\registry.daz"));
    EXPECT_EQ(page->List()->topLevelItem(0)->text(0), "Monday");
    EXPECT_EQ(
        f.program.platform.profile().read(f.program.paths.settingsFile, "Backup Directories", "1"),
        "C:\\BACKUPS\\Monday\\");

    // A press below the last row leaves nothing selected.
    Select(0);
    QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, {},
                      QPoint(10, page->List()->viewport()->height() - 3));
    EXPECT_FALSE(page->DeleteButton()->isEnabled());
}

// Five sets exist, so lowering Maximum to 3 is refused. The box and maxNum go back to 5, one
// message is shown, and preferenceChanged fires once.
TEST_F(BackupManagerPageTest, MaximumBackupsBelowTheSetsComesBackWithAMessage) {
    int changes = 0;
    QObject::connect(page.get(), &BackupManagerPage::preferenceChanged, [&] { ++changes; });
    page->MaximumBox()->setValue(3);
    EXPECT_EQ(page->MaximumBox()->value(), 5);
    EXPECT_EQ(f.program.settings.maxNum, 5);
    EXPECT_EQ(f.CountShown("You have too many Backups."), 1);
    EXPECT_EQ(changes, 1);
    // Keep must stay below Maximum. Keep 5 against Maximum 5 raises Maximum to 6 and shows
    // kKeepBelowMaximum once.
    page->KeepBox()->setValue(5);
    EXPECT_EQ(page->MaximumBox()->value(), 6);
    EXPECT_EQ(f.CountShown(forms::kKeepBelowMaximum), 1);
}

TEST(DesktopIconsPageTest, CreateThenSelectAnIcon) {
    WindowFixture f;
    DesktopIconsPage page(f.program);
    page.show();
    page.Refresh();
    EXPECT_EQ(page.IconList()->count(), 0);

    QTest::keyClicks(page.TitleEdit(), "Nightly");
    // A title but no ticked item, so Create only shows kCheckOneBox.
    QTest::mouseClick(page.CreateButton(), Qt::LeftButton);
    EXPECT_EQ(f.CountShown(forms::kCheckOneBox), 1);
    page.ItemBox(forms::kIconBackup1)->click();
    page.ItemBox(forms::kIconDorAdur)->click();
    QTest::mouseClick(page.CreateButton(), Qt::LeftButton);
    ASSERT_EQ(page.IconList()->count(), 1);
    EXPECT_EQ(page.IconList()->item(0)->text(), "Nightly");
    const std::string link = page.Icons().desktop + "Nightly.lnk";
    // Backup 1 plus DorAdur give the link the parameters "schedule 1 r"; CheckParameters reads
    // them from the .lnk in the page's desktop folder.
    EXPECT_EQ(core::CheckParameters(f.program.platform, link), "schedule 1 r");

    // The form is altered (title cleared, backup 1 unticked, start-and-wait ticked), so clicking
    // the list row must restore every field from the link.
    page.TitleEdit()->clear();
    page.ItemBox(forms::kIconBackup1)->click();
    page.ItemBox(forms::kIconStartAndWait)->click();
    const QRect rect = page.IconList()->visualItemRect(page.IconList()->item(0));
    QTest::mouseClick(page.IconList()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(page.TitleEdit()->text(), "Nightly");
    EXPECT_TRUE(page.ItemBox(forms::kIconBackup1)->isChecked());
    EXPECT_TRUE(page.ItemBox(forms::kIconDorAdur)->isChecked());
    EXPECT_FALSE(page.ItemBox(forms::kIconStartAndWait)->isChecked());
}

}  // namespace
}  // namespace brx::ui
