/*
 * Tests the dialog that builds a backup package, opened on a folder that SetUp fills with a.exe,
 * b.txt, c.tmp and SUB\d.exe. Each test opens a new dialog as a child of the fixture's main window
 * and reads the package back through Form(). The tests cover ticking in the list and opening
 * folders, the file-type buttons with their include, exclude and refuse outcomes, name checks and
 * saving to the settings file, file groups, the size estimate, EditPackage's save and cancel
 * paths, and listing speed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "WindowFixture.h"
#include "ui/FilesToBackup.h"

namespace brx::ui {
namespace {

using test::WindowFixture;
using Strings = std::vector<std::string>;

class FilesToBackupDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {"C:\\DATA\\a.exe", "C:\\DATA\\b.txt", "C:\\DATA\\c.tmp", "C:\\DATA\\SUB\\d.exe"})
            f.machine.writeFile(name, name);
    }
    FilesToBackupDialog& Open(const std::string& folder = "C:\\DATA\\") {
        // A second Open replaces the earlier dialog, which the unique pointer then destroys.
        dialog = std::make_unique<FilesToBackupDialog>(f.program, 0, "Backup1", folder, nullptr,
                                                       f.window.get());
        dialog->show();
        return *dialog;
    }
    QToolButton* Button(const char* mask) {
        // Finds the button's index by comparing masks in the button table; if no mask matches, the
        // result is nullptr.
        for (std::size_t b = 0; b < forms::kFileTypeButtons.size(); ++b)
            if (std::string(forms::kFileTypeButtons[b].mask) == mask)
                return dialog->FileTypeButton(b);
        return nullptr;
    }
    // The prefix that the dialog's messages are shown with.
    std::string Title() { return f.program.edition.title + ": "; }

    WindowFixture f;
    std::unique_ptr<FilesToBackupDialog> dialog;
};

TEST_F(FilesToBackupDialogTest, ListTicksOnlyOnTheTickAndOpensFoldersOnDoubleClick) {
    FilesToBackupDialog& d = Open();
    EXPECT_EQ(d.Tree()->Folder(), "C:\\DATA\\");
    EXPECT_EQ(d.Pages()->currentIndex(), 0);
    TickFileListView* list = d.FileList();
    ASSERT_EQ(list->count(), 4);
    // The folder comes first and is listed as "sub", so the items are sub, a.exe, b.txt and c.tmp,
    // and index 2 is b.txt.
    EXPECT_EQ(list->item(0)->text(), "sub");
    EXPECT_EQ(list->TickArea(1).width(), forms::TickAreaWidth(list->logicalDpiX()));

    const QRect row = list->visualItemRect(list->item(2));  // b.txt
    // A click 30 pixels right of the row's centre is outside the tick area, so the item stays
    // unticked.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center() + QPoint(30, 0));
    EXPECT_FALSE(d.Form().List().Items()[2].ticked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->TickArea(2).center());
    EXPECT_TRUE(d.Form().List().Items()[2].ticked);

    // A double click on the folder opens it, and the tick on b.txt outlives the change of folder
    // as a "+" file entry.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(d.Tree()->Folder(), "C:\\DATA\\SUB\\");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "d.exe");
    EXPECT_EQ(d.Form().Package().fileEntries, (Strings{"+C:\\DATA\\b.txt"}));
}

TEST_F(FilesToBackupDialogTest, FileTypeButtonsIncludeExcludeAndRefuse) {
    FilesToBackupDialog& d = Open();
    // The first press adds an include of the mask under the current folder, prefixed with ">". A
    // second press moves it to the excludes.
    QTest::mouseClick(Button("*.exe"), Qt::LeftButton);
    EXPECT_TRUE(Button("*.exe")->isChecked());
    EXPECT_EQ(d.Form().Package().includes, (Strings{">C:\\DATA\\*.exe"}));
    QTest::mouseClick(Button("*.exe"), Qt::LeftButton);
    EXPECT_FALSE(Button("*.exe")->isChecked());
    EXPECT_TRUE(d.Form().Package().includes.empty());
    EXPECT_EQ(d.Form().Package().excludes, (Strings{">C:\\DATA\\*.exe"}));

    // A parent folder's exclude of *.tmp makes the button refuse: it stays up, adds no include,
    // and the refusal is shown once.
    d.Form().Package().excludes = {">C:\\*.tmp"};
    QTest::mouseClick(Button("*.tmp"), Qt::LeftButton);
    EXPECT_FALSE(Button("*.tmp")->isChecked());
    EXPECT_EQ(d.Form().Package().includes, Strings{});
    EXPECT_EQ(f.CountShown(Title() + forms::kFileTypeParentExcludedText), 1);
}

TEST_F(FilesToBackupDialogTest, NameBoxRefusesAColonAndOkRefusesAnAsterisk) {
    FilesToBackupDialog& d = Open();
    d.NameEdit()->clear();
    // The colon is dropped as it is typed and a message is shown; the asterisk is let through
    // here.
    QTest::keyClicks(d.NameEdit(), "ab:c*");
    EXPECT_EQ(d.NameEdit()->text(), "abc*");
    EXPECT_EQ(f.CountShown(Title() + ": is not a valid character."), 1);
    QTest::mouseClick(Button("*.txt"), Qt::LeftButton);
    // OK then refuses the asterisk in the name, and the dialog stays open.
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_EQ(f.CountShown(files::kInvalidFileNameText), 1);
    EXPECT_TRUE(d.isVisible());

    d.NameEdit()->setText("Docs");
    // A settings file that cannot be written is said, and the dialog keeps the package.
    const std::filesystem::path settings = f.machine.host(f.program.paths.settingsFile);
    const std::filesystem::path kept = settings.string() + ".kept";
    std::filesystem::rename(settings, kept);
    std::filesystem::create_directory(settings);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_EQ(f.CountShown("Unable to write to " + f.program.paths.settingsFile), 1);
    EXPECT_TRUE(d.isVisible());
    std::filesystem::remove(settings);
    std::filesystem::rename(kept, settings);

    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // A fresh Packages reads the settings file from disk, so the check sees what OK actually
    // saved.
    files::Packages packages(f.program.platform.profile(), f.program.paths.settingsFile);
    EXPECT_EQ(packages.ListPackages(), (Strings{"Docs"}));
}

TEST_F(FilesToBackupDialogTest, FileGroupsAreIncludedByTheirMaskOrAsTyped) {
    FilesToBackupDialog& d = Open();
    // More turns to page 1, where Include stays disabled until a group is chosen or typed.
    QTest::mouseClick(d.MoreButton(), Qt::LeftButton);
    EXPECT_EQ(d.Pages()->currentIndex(), 1);
    EXPECT_FALSE(d.IncludeButton()->isEnabled());
    d.GroupCombo()->setCurrentText("Program Files (*.exe)");
    EXPECT_TRUE(d.IncludeButton()->isEnabled());
    QTest::mouseClick(d.IncludeButton(), Qt::LeftButton);
    // A typed mask is placed under the current folder in the same way as a listed group's mask.
    d.GroupCombo()->setEditText("*.log");
    QTest::mouseClick(d.ExcludeButton(), Qt::LeftButton);
    ASSERT_EQ(d.IncludeList()->count(), 1);
    EXPECT_EQ(d.IncludeList()->item(0)->text(), ">C:\\DATA\\*.exe");
    ASSERT_EQ(d.ExcludeList()->count(), 1);
    EXPECT_EQ(d.ExcludeList()->item(0)->text(), ">C:\\DATA\\*.log");
    // After a group is added, the combo goes back to its prompt text.
    EXPECT_EQ(d.GroupCombo()->currentText(), forms::kChooseOrTypeText);
}

TEST_F(FilesToBackupDialogTest, AnEstimateOfFortyThousandFilesWarns) {
    const std::filesystem::path folder = f.machine.host("C:\\HUGE");
    // 40 folders of 1,000 empty files each make 40,000 files on the host disk, created directly to
    // save time.
    for (int d = 0; d < 40; ++d) {
        const auto sub = folder / ("dir" + std::to_string(d));
        std::filesystem::create_directories(sub);
        for (int i = 0; i < 1000; ++i) std::ofstream(sub / ("f" + std::to_string(i)));
    }
    FilesToBackupDialog& d = Open("C:\\HUGE\\");
    QTest::mouseClick(d.FileTypeButton(forms::kAllButton), Qt::LeftButton);
    QTest::mouseClick(d.FindSizeButton(), Qt::LeftButton);
    EXPECT_EQ(d.Pages()->currentIndex(), 2);
    EXPECT_EQ(d.SizeStatusLabel()->text(), forms::kSizeDoneText);
    EXPECT_EQ(d.FileCountLabel()->text(), "40,000");
    // The files are empty, so the estimate counts 40,000 files but 0 bytes, and the count is shown
    // with a thousands separator.
    EXPECT_EQ(d.SizeLabel()->text(), "0 bytes");
    EXPECT_EQ(f.CountShown(files::kTooManyFilesText), 1);
}

TEST_F(FilesToBackupDialogTest, EditPackageSavesANewPackageAndReopensItForEditing) {
    f.machine.writeFile("C:\\PROGRAM FILES\\BRELLIX\\notes.txt", "x");
    // Each call queues one answer for the next modal dialog. A zero-delay timer runs it inside
    // EditPackage's modal loop. A package that opens with includes already set, as a saved one
    // does, is rejected without any change.
    auto answer = [](const char* name, bool save) {
        QTimer::singleShot(0, [name, save] {
            auto* open = qobject_cast<FilesToBackupDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(open, nullptr);
            open->NameEdit()->setText(name);
            if (!open->Form().Package().includes.empty()) {
                open->reject();
                return;
            }
            open->PressFileType(2, true);  // *.txt
            if (save)
                open->OkButton()->click();
            else
                open->reject();
        });
    };
    std::string name = "Backup1";
    answer("Notes", false);
    // A cancelled edit returns false and leaves the name as it was.
    EXPECT_FALSE(EditPackage(f.program, 0, name, f.window.get()));
    EXPECT_EQ(name, "Backup1");
    answer("Notes", true);
    // A saved edit returns true and writes the new name back through the reference.
    ASSERT_TRUE(EditPackage(f.program, 0, name, f.window.get()));
    EXPECT_EQ(name, "Notes");

    files::Packages packages(f.program.platform.profile(), f.program.paths.settingsFile);
    const auto saved = packages.LoadPackage(0, "");
    // The saved include is made relative to the folder stored with the package.
    EXPECT_EQ(saved.includes, (Strings{">" + saved.folder + "*.txt"}));
    // The reopened package already has its *.txt include, so the answer rejects it after typing
    // "Renamed", and that name must not be saved.
    answer("Renamed", false);  // an edit that is cancelled leaves the package as it was
    EXPECT_FALSE(EditPackage(f.program, 0, name, f.window.get()));
    EXPECT_EQ(packages.ListPackages(), (Strings{"Notes"}));
}

TEST_F(FilesToBackupDialogTest, AFolderOfFiveThousandFilesShowsInUnderASecond) {
    const std::filesystem::path folder = f.machine.host("C:\\BIG");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 5000; ++i) std::ofstream(folder / ("file" + std::to_string(i) + ".txt"));
    FilesToBackupDialog& d = Open();
    const auto start = std::chrono::steady_clock::now();
    d.Tree()->SetFolder("C:\\BIG\\");
    // The timing includes the queued events, so work that the tree defers is counted too.
    QApplication::processEvents();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(d.FileList()->count(), 5000);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
}

}  // namespace
}  // namespace brx::ui
