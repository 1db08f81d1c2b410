#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "QtApp.h"
#include "platform/Error.h"
#include "support/TestMachine.h"
#include "ui/SelectDirectory.h"

namespace brx::ui {
namespace {

class SelectDirectoryTest : public ::testing::Test {
  protected:
    // Each test starts with the shared Qt application and a disk holding two folders, each with
    // one file.
    void SetUp() override {
        test::App();
        machine.writeFile("C:\\Data\\Old\\a.txt", "a");
        machine.writeFile("C:\\Data\\New\\b.txt", "b");
    }

    // The tree's item showing `text` under `parent` (the top level when null).
    static QTreeWidgetItem* Item(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text) {
        // Returns the first child whose column-0 text matches exactly, case included. nullptr
        // means no match, and callers assert on it before descending.
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
            if (item->text(0) == text) return item;
        }
        return nullptr;
    }

    // The disk that the tree and dialog read. Writing to it after construction is how the Reload
    // case adds a folder.
    test::TestMachine machine;
};

TEST_F(SelectDirectoryTest, TreeShowsTheMachineReadsOnExpansionAndOpensAlongAPath) {
    FolderTree tree(machine.platform().files());
    QSignalSpy changes(&tree, &FolderTree::folderChanged);
    // Until a folder is set, Folder reports "?", the same value SetFolder later ignores.
    EXPECT_EQ(tree.Folder(), "?");
    QTreeWidgetItem* drive = Item(&tree, nullptr, "SYSTEM (C:)");
    ASSERT_NE(drive, nullptr);
    // The drive node stays empty until it is expanded, because expansion is what reads its
    // folders.
    EXPECT_EQ(drive->childCount(), 0);
    drive->setExpanded(true);
    QTreeWidgetItem* data = Item(&tree, drive, "Data");
    ASSERT_NE(data, nullptr);
    // Data is read lazily too, so it stays empty until the SetFolder below expands it.
    EXPECT_EQ(data->childCount(), 0);

    tree.SetFolder("c:\\data\\new");
    EXPECT_EQ(tree.Folder(), "C:\\DATA\\NEW\\");
    EXPECT_TRUE(data->isExpanded());
    EXPECT_EQ(changes.count(), 1);
    // Top-level labels must be drive names such as SYSTEM (C:), never a host path with forward
    // slashes.
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        EXPECT_FALSE(tree.topLevelItem(i)->text(0).contains('/')) << "a host path shows";

    // "?" leaves the selection as it was. A missing folder under Data lands on C:\, not on Data.
    tree.SetFolder("?");
    EXPECT_EQ(tree.Folder(), "C:\\DATA\\NEW\\");
    tree.SetFolder("C:\\Data\\Gone");
    EXPECT_EQ(tree.Folder(), "C:\\");
    EXPECT_THROW(tree.SetFolder(""), brx::Error);

    // A folder made outside the tree appears once it is read again, the selection kept.
    tree.SetFolder("C:\\DATA\\NEW\\");
    machine.writeFile("C:\\Data\\Later\\c.txt", "c");
    // Reload rereads the disk but keeps the current selection.
    tree.Reload();
    EXPECT_EQ(tree.Folder(), "C:\\DATA\\NEW\\");
    EXPECT_NE(Item(&tree, Item(&tree, Item(&tree, nullptr, "SYSTEM (C:)"), "Data"), "Later"),
              nullptr);
}

TEST_F(SelectDirectoryTest, OkTakesTheTypedPathCancelKeepsTheOldAndItOpensOnTheLast) {
    SelectDirectory dialog(machine.platform().files());
    dialog.SetPath("C:\\Data\\Old");
    // Prepare sets the title and reopens on the current path, which the edit box shows normalized.
    dialog.Prepare("Find the Directory to Extract to.");
    EXPECT_EQ(dialog.windowTitle(), "Find the Directory to Extract to.");
    EXPECT_EQ(dialog.PathEdit()->text(), "C:\\DATA\\OLD\\");

    // Choosing in the tree fills the box; what is typed over it wins on OK.
    dialog.show();
    // Selecting in the tree copies the normalized folder into the edit box.
    dialog.Tree()->SetFolder("C:\\Data\\New");
    EXPECT_EQ(dialog.PathEdit()->text(), "C:\\DATA\\NEW\\");
    dialog.PathEdit()->clear();
    QTest::keyClicks(dialog.PathEdit(), "c:\\data\\typed");
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // On OK, Path returns the typed text exactly as entered, without normalizing it.
    EXPECT_EQ(dialog.Path(), "c:\\data\\typed");

    dialog.SetPath("C:\\Data\\Old");
    // An empty title falls back to kSelectDirectoryTitle.
    dialog.Prepare("");
    EXPECT_EQ(dialog.windowTitle(), kSelectDirectoryTitle);
    dialog.show();
    dialog.Tree()->SetFolder("C:\\Data\\New");
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel restores the path set before showing, in its original spelling.
    EXPECT_EQ(dialog.Path(), "C:\\Data\\Old");

    // The next showing starts where the last OK left it.
    dialog.Prepare("");
    dialog.show();
    // Return accepts like OK, taking the normalized text that Prepare put in the box.
    QTest::keyClick(dialog.PathEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.Path(), "C:\\DATA\\OLD\\");
    dialog.Prepare("");
    // After that accept, Prepare opens the tree on the accepted folder.
    EXPECT_EQ(dialog.Tree()->Folder(), "C:\\DATA\\OLD\\");
}

}  // namespace
}  // namespace brx::ui
