/*
 * Tests the main window's extractor dialog against a three-file archive that SetUp writes and
 * whose source files it then deletes. Each test gets a fresh fixture and dialog. Scripted answers
 * queued with AnswerNext are taken by the next dialog or prompt the code raises, so they are
 * queued before the click or combo change that raises it. The tests cover browsing and the tree
 * layout, each destination and the recurse rule, what survives Exit, and archives with an absent
 * drive, an entry that climbs out of the target, or a missing directory. The last test drives the
 * real file and folder choosers.
 */
#include "ui/Extractor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "WindowFixture.h"
#include "zip/ZipEngine.h"

namespace brx::ui {
namespace {

using test::WindowFixture;

// An archive holding C:\A\x.txt, C:\A\B\y.txt and C:\z.txt, whose sources are then removed.
class ExtractorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& [path, text] : kFiles) f.machine.writeFile(path, text);
        f.machine.platform().files().createDirectory("C:\\Backups");
        zip::ZipEngine& engine = *f.program.Zip();
        // MultiMode is set to mmNone before the archive name is given and the files are written.
        engine.MultiZipInfo.MultiMode = zip::mmNone;
        engine.SetZipName(kArchive);
        for (const auto& [path, text] : kFiles) engine.FilesList.push_back(path);
        // WriteArchive reports how many entries it wrote; unless all 3 are written, SetUp stops
        // here.
        ASSERT_EQ(engine.WriteArchive(), 3);
        engine.CloseArchive();
        // With the sources gone, any file found later on disk can only have come from the archive.
        for (const auto& [path, text] : kFiles) f.machine.platform().files().deleteFile(path);
        extractor = &f.window->ExtractorDialog();
        extractor->show();
    }

    void Open() {
        // The queued path is taken by the file chooser that the Browse button opens.
        f.ui.AnswerNext(kArchive);
        QTest::mouseClick(extractor->BrowseButton(), Qt::LeftButton);
    }

    static constexpr const char* kArchive = "C:\\Backups\\files.zip";
    const std::vector<std::pair<std::string, std::string>> kFiles = {
        {"C:\\A\\x.txt", "x"}, {"C:\\A\\B\\y.txt", "y"}, {"C:\\z.txt", "z"}};
    WindowFixture f;
    Extractor* extractor = nullptr;
};

// Extract stays disabled until an archive has been read.
TEST_F(ExtractorTest, ShowsTheArchiveUnderItsDriveFoldersFirst) {
    EXPECT_FALSE(extractor->ExtractButton()->isEnabled());
    Open();
    EXPECT_EQ(extractor->StatusLabel()->text(), "3 of 3 Files in Backup File");
    EXPECT_TRUE(extractor->ExtractButton()->isEnabled());
    EXPECT_TRUE(extractor->CheckAllButton()->isEnabled());
    TickTree* tree = extractor->Tree();
    QTreeWidgetItem* drive = nullptr;
    // The top level lists every drive of the machine, so the C: drive is found by its label rather
    // than by its position.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0).contains("(C:)")) drive = tree->topLevelItem(i);
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->isExpanded());
    // Folders come before files at each level: under C: the folder A precedes z.txt, and inside A
    // the folder B precedes x.txt.
    ASSERT_EQ(drive->childCount(), 2);
    EXPECT_EQ(drive->child(0)->text(0), "A");
    EXPECT_EQ(drive->child(0)->child(0)->text(0), "B");
    EXPECT_EQ(drive->child(0)->child(0)->child(0)->text(0), "y.txt");
    EXPECT_EQ(drive->child(0)->child(1)->text(0), "x.txt");
    EXPECT_EQ(drive->child(1)->text(0), "z.txt");
}

TEST_F(ExtractorTest, NotAZipLeavesOnlyTheDrivesAndSaysWhy) {
    f.machine.writeFile("C:\\Backups\\broken.zip", "not an archive at all");
    f.ui.AnswerNext("C:\\Backups\\broken.zip");
    // A file that is not a zip leads to a prompt for a last disk; answering Cancel makes the
    // reader work with what is there.
    f.ui.AnswerNext("Cancel");  // no last disk to insert: read what is there
    f.ui.ClearShown();
    QTest::mouseClick(extractor->BrowseButton(), Qt::LeftButton);
    // The status stays at the reading message instead of giving a file count, and the drives are
    // left with no children.
    EXPECT_EQ(extractor->StatusLabel()->text(), "Reading Zip File");
    EXPECT_FALSE(extractor->ExtractButton()->isEnabled());
    for (int i = 0; i < extractor->Tree()->topLevelItemCount(); ++i)
        EXPECT_EQ(extractor->Tree()->topLevelItem(i)->childCount(), 0);
    EXPECT_EQ(f.CountShown(zip::kMsgNotAZip), 1);
}

// The cases share one fixture, so each one reopens the archive; the first case writes the files
// back to their deleted original places.
TEST_F(ExtractorTest, ExtractsTheTickedFilesToEachDestination) {
    struct Case {
        const char* name;
        int destination;
        bool recurse;
        std::vector<std::string> expected;
    } cases[] = {
        {"original location",
         Extractor::kOriginalLocation,
         true,
         {"C:\\A\\x.txt", "C:\\A\\B\\y.txt", "C:\\z.txt"}},
        {"temporary directory",
         Extractor::kTemporaryDirectory,
         true,
         {"C:\\Temp\\A\\x.txt", "C:\\Temp\\A\\B\\y.txt", "C:\\Temp\\z.txt"}},
        {"chosen folder, flat",
         Extractor::kSpecifyLocation,
         false,
         {"C:\\Out\\x.txt", "C:\\Out\\y.txt", "C:\\Out\\z.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (c.destination == Extractor::kSpecifyLocation) {
            // Choosing the specify-location entry opens the directory chooser at once, so the
            // folder must exist and the answer must be queued before the index changes.
            f.machine.platform().files().createDirectory("C:\\Out");
            f.ui.AnswerNext("C:\\Out");
        }
        extractor->DestinationCombo()->setCurrentIndex(c.destination);
        if (c.destination == Extractor::kSpecifyLocation) {
            // After a folder is chosen, the combo moves to the chosen-folder entry and shows the
            // path with a trailing backslash added.
            EXPECT_EQ(extractor->DestinationCombo()->currentIndex(), Extractor::kChosenFolder);
            EXPECT_EQ(extractor->DestinationCombo()->currentText(), "C:\\Out\\");
        }
        // Recurse can be changed only when the destination is not the original location.
        EXPECT_EQ(extractor->RecurseCheck()->isEnabled(),
                  c.destination != Extractor::kOriginalLocation);
        extractor->RecurseCheck()->setChecked(c.recurse);
        QTest::mouseClick(extractor->CheckAllButton(), Qt::LeftButton);
        // Clearing first means the count below sees only this extraction's message.
        f.ui.ClearShown();
        QTest::mouseClick(extractor->ExtractButton(), Qt::LeftButton);
        EXPECT_EQ(f.CountShown("3 Files Extracted."), 1);
        // For the flat case, recurse off drops the folders: C:\A\B\y.txt lands as C:\Out\y.txt.
        for (const std::string& path : c.expected) EXPECT_TRUE(f.machine.exists(path)) << path;
    }
    EXPECT_EQ(f.machine.readFile("C:\\Out\\y.txt"), "y");
}

TEST_F(ExtractorTest, NothingTickedExtractsNothingAndOriginalLocationForcesRecurse) {
    Open();
    extractor->DestinationCombo()->setCurrentIndex(Extractor::kTemporaryDirectory);
    extractor->RecurseCheck()->setChecked(false);
    // Switching to the original location ticks recurse again and disables it, even though it was
    // unticked just before.
    extractor->DestinationCombo()->setCurrentIndex(Extractor::kOriginalLocation);
    EXPECT_TRUE(extractor->RecurseCheck()->isChecked());
    EXPECT_FALSE(extractor->RecurseCheck()->isEnabled());
    QTest::mouseClick(extractor->CheckAllButton(), Qt::LeftButton);
    // Check All followed by Uncheck All leaves nothing ticked.
    QTest::mouseClick(extractor->UncheckAllButton(), Qt::LeftButton);
    f.ui.ClearShown();
    QTest::mouseClick(extractor->ExtractButton(), Qt::LeftButton);
    EXPECT_EQ(f.CountShown("0 Files Extracted."), 1);
    // The source of z.txt was deleted in SetUp, so its absence shows that nothing was written.
    EXPECT_FALSE(f.machine.exists("C:\\z.txt"));
}

TEST_F(ExtractorTest, ExitKeepsTheChosenFolderForTheNextShowing) {
    f.machine.platform().files().createDirectory("C:\\Out");
    f.ui.AnswerNext("C:\\Out");
    extractor->DestinationCombo()->setCurrentIndex(Extractor::kSpecifyLocation);
    // A second choice of the specify-location entry opens the chooser again, this time answered
    // with another folder.
    f.ui.AnswerNext("C:\\Backups");
    extractor->DestinationCombo()->setCurrentIndex(Extractor::kSpecifyLocation);
    // After two choices there are four entries, and the last one holds the newer folder.
    EXPECT_EQ(extractor->DestinationCombo()->count(), 4);
    EXPECT_EQ(extractor->DestinationCombo()->itemText(3), "C:\\Backups\\");
    extractor->RecurseCheck()->setChecked(false);
    QTest::mouseClick(extractor->ExitButton(), Qt::LeftButton);
    EXPECT_FALSE(extractor->isVisible());

    // Showing the dialog again keeps the destination and the unticked recurse, but the archive
    // path starts empty.
    extractor->show();
    EXPECT_EQ(extractor->DestinationCombo()->currentIndex(), Extractor::kChosenFolder);
    EXPECT_EQ(extractor->DestinationCombo()->currentText(), "C:\\Backups\\");
    EXPECT_FALSE(extractor->RecurseCheck()->isChecked());
    EXPECT_TRUE(extractor->ArchiveEdit()->text().isEmpty());
}

TEST_F(ExtractorTest, AnArchivePathOnAnAbsentDriveShowsItAsNotPresent) {
    zip::ZipEngine& engine = *f.program.Zip();
    f.machine.writeFile("C:\\q.txt", "q");
    engine.SetZipName("C:\\Backups\\q.zip");
    engine.FilesList = {"C:\\q.txt"};
    engine.WriteArchive();
    engine.CloseArchive();
    // The same archive as if its file had come from a Q: drive this machine does not have.
    std::string bytes = f.machine.readFile("C:\\Backups\\q.zip");
    // Names are stored with forward slashes. Each occurrence is changed in place, restarting the
    // search one byte further on. Only the drive letter changes, so lengths and offsets in the
    // archive stay the same.
    for (std::size_t at = bytes.find("C:/q.txt"); at != std::string::npos;
         at = bytes.find("C:/q.txt", at + 1))
        bytes[at] = 'Q';
    f.machine.writeFile("C:\\Backups\\q.zip", bytes);
    f.ui.AnswerNext("C:\\Backups\\q.zip");
    QTest::mouseClick(extractor->BrowseButton(), Qt::LeftButton);
    TickTree* tree = extractor->Tree();
    // The drive that is not present comes after the machine's own drives.
    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    EXPECT_EQ(last->text(0), "Q:(Not Present)");
    ASSERT_EQ(last->childCount(), 1);
    // PathOf rebuilds the Windows path from the tree item, backslashes included.
    EXPECT_EQ(TickTree::PathOf(last->child(0)), "Q:\\q.txt");
}

TEST_F(ExtractorTest, EntriesLeftOutAndACutOffArchiveAreReported) {
    // A stored name that climbs out of wherever it is put: "C:/zz/q.txt" becomes "C:/../q.txt".
    zip::ZipEngine& engine = *f.program.Zip();
    f.machine.writeFile("C:\\zz\\q.txt", "q");
    engine.SetZipName("C:\\Backups\\climb.zip");
    engine.FilesList = {"C:\\zz\\q.txt", "C:\\A\\x.txt"};
    f.machine.writeFile("C:\\A\\x.txt", "x");
    ASSERT_EQ(engine.WriteArchive(), 2);
    engine.CloseArchive();
    f.machine.platform().files().deleteFile("C:\\zz\\q.txt");
    std::string bytes = f.machine.readFile("C:\\Backups\\climb.zip");
    // Each "C:/zz/" has its two letters at offset 3 replaced, so "C:/zz/q.txt" becomes
    // "C:/../q.txt". This keeps the length and every stored offset unchanged.
    for (std::size_t at = bytes.find("C:/zz/"); at != std::string::npos;
         at = bytes.find("C:/zz/", at + 1))
        bytes.replace(at + 3, 2, "..");
    f.machine.writeFile("C:\\Backups\\climb.zip", bytes);
    f.ui.AnswerNext("C:\\Backups\\climb.zip");
    QTest::mouseClick(extractor->BrowseButton(), Qt::LeftButton);
    extractor->DestinationCombo()->setCurrentIndex(Extractor::kTemporaryDirectory);
    QTest::mouseClick(extractor->CheckAllButton(), Qt::LeftButton);
    f.ui.ClearShown();
    QTest::mouseClick(extractor->ExtractButton(), Qt::LeftButton);
    // Only x.txt is extracted. The climbing entry is reported once, named with backslashes and
    // followed by the leaves-target message.
    EXPECT_EQ(f.CountShown("1 Files Extracted."), 1);
    EXPECT_EQ(f.CountShown("C:\\..\\q.txt: " + std::string(zip::kMsgLeavesTarget)), 1);
    // Nothing is written above the temporary directory at the drive's root.
    EXPECT_FALSE(f.machine.exists("C:\\q.txt"));
    EXPECT_TRUE(f.machine.exists("C:\\Temp\\A\\x.txt"));

    // Cut off before its directory: the whole entries are shown, and the user is told.
    const std::string whole = f.machine.readFile(kArchive);
    // The archive is cut at the first central directory header signature of the ZIP format, so
    // only the local entries remain.
    f.machine.writeFile(kArchive, whole.substr(0, whole.find("PK\x01\x02")));
    f.ui.AnswerNext(kArchive);
    f.ui.AnswerNext("Cancel");  // no last disk to insert: read what is there
    f.ui.ClearShown();
    QTest::mouseClick(extractor->BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(extractor->StatusLabel()->text(), "3 of 3 Files in Backup File");
    // With the directory gone, all three entries are still recovered from their local headers, and
    // the user is told so once.
    EXPECT_EQ(f.CountShown("End of archive not found: 3 entries recovered"), 1);
}

// The real choosers, driven while they wait: only the machine's drives and Windows paths.
TEST_F(ExtractorTest, ChoosesTheArchiveAndTheFolderInTheMachinesOwnDialogs) {
    f.machine.platform().files().createDirectory("C:\\Out");
    f.machine.writeFile("C:\\Backups\\notes.txt", "not a backup");
    // With scripting off, the real chooser opens as a modal dialog. A zero-delay timer therefore
    // runs the lambda from inside that dialog's event loop while the click blocks.
    f.ui.SetScripted(false);
    QStringList listed;
    QTimer::singleShot(0, [&] {
        OpenFileDialog& dialog = f.ui.FileChooser();
        EXPECT_EQ(dialog.windowTitle(), "Select a Brellix Backup File");
        // A lower-case path is accepted. The listing shows files.zip only; notes.txt in the same
        // folder is filtered out.
        dialog.Tree()->SetFolder("c:\\backups");
        for (int i = 0; i < dialog.FileList()->count(); ++i)
            listed << dialog.FileList()->item(i)->text();
        dialog.FileList()->setCurrentRow(0);
        QTest::mouseClick(dialog.OpenButton(), Qt::LeftButton);
    });
    QTest::mouseClick(extractor->BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(listed, QStringList{"files.zip"});
    EXPECT_EQ(extractor->ArchiveEdit()->text(), "C:\\Backups\\files.zip");
    EXPECT_EQ(extractor->StatusLabel()->text(), "3 of 3 Files in Backup File");

    QStringList drives;
    QTimer::singleShot(0, [&] {
        SelectDirectory& dialog = f.ui.DirectoryChooser();
        EXPECT_EQ(dialog.windowTitle(), "Find the Directory to Extract to.");
        for (int i = 0; i < dialog.Tree()->topLevelItemCount(); ++i)
            drives << dialog.Tree()->topLevelItem(i)->text(0);
        dialog.Tree()->SetFolder("C:\\Out");
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    extractor->DestinationCombo()->setCurrentIndex(Extractor::kSpecifyLocation);
    // Scripting is turned back on only after the folder chooser has closed.
    f.ui.SetScripted(true);
    // The tree lists exactly the test machine's three drives, in drive-letter order.
    EXPECT_EQ(drives, (QStringList{QString::fromUtf8("3\u00bd Floppy (A:)"), "SYSTEM (C:)",
                                   "W2PFPP_EN (D:)"}));
    // A folder picked in the real chooser comes back in upper case with a trailing backslash.
    EXPECT_EQ(extractor->DestinationCombo()->currentText(), "C:\\OUT\\");

    extractor->RecurseCheck()->setChecked(false);
    QTest::mouseClick(extractor->CheckAllButton(), Qt::LeftButton);
    QTest::mouseClick(extractor->ExtractButton(), Qt::LeftButton);
    EXPECT_EQ(f.CountShown("3 Files Extracted."), 1);
    EXPECT_EQ(f.machine.readFile("C:\\Out\\y.txt"), "y");
}

}  // namespace
}  // namespace brx::ui
