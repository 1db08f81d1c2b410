/*
 * Tests the tick tree, which lists drives at the top level with folders and ticked files below
 * them. Outline flattens the tree to indented text so the whole order can be compared at once. The
 * tests cover sorting and case-insensitive duplicate paths. They also cover where paths go when
 * their drive is absent from the drive list or when they have no drive at all. Finally they check
 * which mouse clicks toggle a tick, and ticking or clearing every file at once.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "QtApp.h"
#include "ui/TickTree.h"

namespace brx::ui {
namespace {

// The tree as text: one line per node, indented by depth, files marked with their tick.
QStringList Outline(const TickTree& tree) {
    QStringList lines;
    // The lambda is held in a std::function so it can call itself. Each line is depth*2 spaces,
    // the label, and, for file nodes only, [x] or [ ].
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* node,
                                                                int depth) {
        QString line = QString(depth * 2, ' ') + node->text(0);
        if (TickTree::KindOf(node) == TickTree::Kind::File)
            line += TickTree::Ticked(node) ? " [x]" : " [ ]";
        lines << line;
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    // Top-level items are walked in order, so the outline also checks the order of the drives.
    for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(tree.topLevelItem(i), 0);
    return lines;
}

std::vector<TickTree::DriveNode> Drives() {
    // Two empty drives, A: then C:. Reset is expected to add the no-drive node after them.
    return {{"3\u00bd Floppy (A:)", {}}, {"System (C:)", {}}};
}

TEST(TickTree, FoldersComeFirstThenFilesInUpperCaseOrder) {
    test::App();
    TickTree tree;
    tree.Reset(Drives(), {});
    // The list holds a duplicate C:\A\x.txt, a path with no drive, and mixed-case names. The
    // duplicate must be listed once, and the driveless path must go under the no-drive node.
    for (const char* path : {"C:\\z.txt", "C:\\A\\x.txt", "C:\\A\\B\\y.txt", "C:\\a.TXT",
                             "C:\\A\\x.txt", "WINNT\\win.ini", "C:\\b\\q.txt"})
        tree.AddPath(path);
    // At each level folders come before files. Names sort by upper case but keep their own case: A
    // before b, and a.TXT before z.txt.
    const QStringList expected = {
        "3\u00bd Floppy (A:)",
        "System (C:)",
        "  A",
        "    B",
        "      y.txt [ ]",
        "    x.txt [ ]",
        "  b",
        "    q.txt [ ]",
        "  a.TXT [ ]",
        "  z.txt [ ]",
        TickTree::kNoDriveText,
        "  WINNT",
        "    win.ini [ ]",
    };
    EXPECT_EQ(Outline(tree), expected);
}

TEST(TickTree, AbsentDriveIsAddedAtTheEndAndPathsComeBack) {
    test::App();
    TickTree tree;
    tree.Reset(Drives(), {});
    // Q: is not among the given drives, so the first path on it creates a node for it.
    EXPECT_EQ(tree.AddPath("Q:\\Data\\report.doc"), TickTree::Added::Added);
    // The same path with a lower-case drive letter counts as the one already listed.
    EXPECT_EQ(tree.AddPath("q:\\Data\\report.doc"), TickTree::Added::AlreadyListed);
    EXPECT_EQ(tree.AddPath("WINNT\\x.txt"), TickTree::Added::Added);
    // Four top-level items: A:, C:, the no-drive node at index 2, and Q: appended at index 3.
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    QTreeWidgetItem* absent = tree.topLevelItem(3);
    EXPECT_EQ(absent->text(0), "Q:(Not Present)");
    EXPECT_EQ(TickTree::KindOf(absent), TickTree::Kind::AbsentDrive);
    // PathOf gives the bare drive for an absent-drive node, the full path for a file, and an empty
    // string for the no-drive node.
    EXPECT_EQ(TickTree::PathOf(absent), "Q:");
    EXPECT_EQ(TickTree::PathOf(absent->child(0)->child(0)), "Q:\\Data\\report.doc");
    EXPECT_EQ(TickTree::PathOf(tree.topLevelItem(2)->child(0)->child(0)), "WINNT\\x.txt");
    EXPECT_EQ(TickTree::PathOf(tree.topLevelItem(2)), "");

    TickTree bare;  // never reset: no "no drive" node to put a path without drive under
    EXPECT_EQ(bare.AddPath("WINNT\\x.txt"), TickTree::Added::NoDriveNode);
    EXPECT_EQ(bare.topLevelItemCount(), 0);
}

TEST(TickTree, ClicksTickOnlyOnTickIconOrTextAndCheckAllReachesEveryFile) {
    test::App();
    TickTree tree;
    // A fixed size and a shown widget give items real geometry, which ClickArea and the mouse
    // clicks need.
    tree.resize(320, 240);
    tree.Reset(Drives(), {});
    tree.AddPath("C:\\A\\x.txt");
    tree.AddPath("C:\\z.txt");
    // The drives are expanded, then everything below them, so the folder and both files are on
    // screen.
    tree.ExpandTopLevel();
    tree.expandAll();
    tree.show();
    QTreeWidgetItem* drive = tree.topLevelItem(1);
    QTreeWidgetItem* folder = drive->child(0);
    QTreeWidgetItem* file = drive->child(1);
    ASSERT_EQ(file->text(0), "z.txt");

    // ClickArea spans the tick icon and the text. Clicks 4 px inside its left edge and 2 px inside
    // its right edge each toggle the tick, while a click 30 px past it does nothing.
    const QRect area = tree.ClickArea(file);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      QPoint(area.left() + 4, area.center().y()));
    EXPECT_TRUE(TickTree::Ticked(file));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      QPoint(area.right() - 2, area.center().y()));
    EXPECT_FALSE(TickTree::Ticked(file));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      QPoint(area.right() + 30, area.center().y()));
    EXPECT_FALSE(TickTree::Ticked(file));
    const QRect folderArea = tree.ClickArea(folder);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      QPoint(folderArea.left() + 4, folderArea.center().y()));
    // A folder has no tick, so the same click on it leaves Ticked false.
    EXPECT_FALSE(TickTree::Ticked(folder));

    tree.SetAllTicked(true);
    // Only files are listed, in tree order: x.txt inside folder A comes before z.txt.
    EXPECT_EQ(tree.TickedPaths(), QStringList({"C:\\A\\x.txt", "C:\\z.txt"}));
    tree.SetAllTicked(false);
    EXPECT_TRUE(tree.TickedPaths().isEmpty());
}

}  // namespace
}  // namespace brx::ui
