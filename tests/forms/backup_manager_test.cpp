/*
 * Drives the BackupManager form on a simulated machine. Deleting, renaming and adding backup sets
 * must change both the disk and the numbered "Backup Directories" list in the settings file, and
 * the keep and maximum preferences must stay consistent. A set is a directory holding
 * registry.daz, listed by MakeSet, and Entries reads the list back through BackupSets. Refresh
 * runs after the list changes, so the rows match before Delete or Rename takes a row index. Dialog
 * answers are queued on the scripted UI beforehand, and its recorded messages are compared
 * afterwards.
 */
#include <gtest/gtest.h>

#include "backup/Deleting.h"
#include "backup/SetNames.h"
#include "core/ScriptedUi.h"
#include "forms/BackupManager.h"
#include "support/FaultyPlatform.h"
#include "support/ProgramOnMachine.h"

namespace brx::forms {
namespace {

class BackupManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    // A fresh machine, for each case of a table.
    void Reset() {
        // The old manager is dropped before the program it refers to is replaced.
        manager.reset();
        p = std::make_unique<test::ProgramOnMachine>();
        // Start returns the program held inside p, so `program` stays valid until the next Reset.
        program = &p->Start();
        manager = std::make_unique<BackupManager>(*program);
    }

    // A set directory holding registry.daz, listed as the next entry.
    void MakeSet(const std::string& directory) {
        p->machine.writeFile(directory + "registry.daz", "hives");
        List(directory);
    }
    void List(const std::string& directory) {
        // Entries are keyed from 1, so the next key is one past the current count.
        const int next = static_cast<int>(Entries().size()) + 1;
        ASSERT_TRUE(program->platform.profile().write(
            program->paths.settingsFile, "Backup Directories", std::to_string(next), directory));
    }
    std::vector<std::string> Entries() {
        return backup::BackupSets(program->platform, program->ui, program->paths.settingsFile)
            .Entries();
    }
    std::string Title() const { return program->edition.title; }
    std::vector<std::string> Messages() { return p->ui().Messages(); }

    std::unique_ptr<test::ProgramOnMachine> p = std::make_unique<test::ProgramOnMachine>();
    core::Program* program = nullptr;
    std::unique_ptr<BackupManager> manager;
};

TEST_F(BackupManagerTest, DeleteRemovesTheSetsFilesDirectoryAndEntryAndRenumbers) {
    for (const char* set : {"C:\\BACKUPS\\Mon\\", "C:\\BACKUPS\\Tue\\", "C:\\BACKUPS\\Wed\\"})
        MakeSet(set);
    // The Tue directory must still vanish entirely, this read-only file included.
    p->machine.writeFile("C:\\BACKUPS\\Tue\\win.inz", "ini");
    ASSERT_EQ(program->platform.files().setAttributes("C:\\BACKUPS\\Tue\\win.inz",
                                                      platform::kAttrReadOnly),
              platform::kErrorSuccess);
    int told = 0;
    // Every setsChanged call from here on is counted and then checked after the first deletion.
    manager->setsChanged = [&] { ++told; };
    manager->Refresh();
    ASSERT_EQ(manager->FirstColumnCaption(), "3 Backups");

    manager->Delete(1);
    EXPECT_FALSE(p->machine.exists("C:\\BACKUPS\\Tue"));
    EXPECT_TRUE(p->machine.exists("C:\\BACKUPS\\Wed\\registry.daz"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\BACKUPS\\Mon\\", "C:\\BACKUPS\\Wed\\"}));
    // Once only two sets remain, the third short-name key must be gone as well, not only the
    // numbered entry.
    EXPECT_FALSE(program->platform.profile()
                     .read(program->paths.settingsFile, "Backup Directories", "Short3")
                     .has_value());
    EXPECT_EQ(manager->FirstColumnCaption(), "2 Backups");
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(Messages().empty());

    manager->Delete(0);
    // One set gives the singular caption. With none left, the menu and the restore source show "No
    // Backups".
    EXPECT_EQ(manager->FirstColumnCaption(), "1 Backup");
    manager->Delete(0);
    EXPECT_EQ(manager->FirstColumnCaption(), "0 Backups");
    EXPECT_EQ(manager->Listing().firstMenuCaption, "No Backups");
    EXPECT_EQ(manager->Listing().restoreSourceText, "Brellix Backup - No Backups");
}

TEST_F(BackupManagerTest, SubdirectoriesGoOnlyWhenTheUserSaysYes) {
    // Both answers use the same machine. After "No" the leftover directory is listed again by
    // MakeSet, as the only entry, for the "Yes" round.
    for (const char* answer : {"No", "Yes"}) {
        SCOPED_TRACE(answer);
        MakeSet("C:\\SETS\\Mon\\");
        p->machine.writeFile("C:\\SETS\\Mon\\extra\\notes.txt", "mine");
        manager->Refresh();
        // Earlier events are cleared so only this deletion's question is counted.
        p->ui().ClearEvents();
        p->ui().PushAnswer(answer);
        manager->Delete(0);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], backup::SubdirectoryQuestionCaption("C:\\SETS\\Mon\\") + ": " +
                                     backup::SubdirectoryQuestionText("C:\\SETS\\Mon\\"));
        // Either way the set's own files are gone and so is its entry.
        EXPECT_FALSE(p->machine.exists("C:\\SETS\\Mon\\registry.daz"));
        EXPECT_TRUE(Entries().empty());
        EXPECT_EQ(p->machine.exists("C:\\SETS\\Mon\\extra\\notes.txt"),
                  answer == std::string("No"));
        EXPECT_EQ(p->machine.exists("C:\\SETS\\Mon"), answer == std::string("No"));
    }
}

TEST_F(BackupManagerTest, DeletingASetNeverTakesAnotherSetOrTheProgramWithIt) {
    // A "Replace" set is its target itself, and the dated sets of other configurations may lie
    // below it.
    MakeSet("C:\\BACKUPS\\");
    // This set lies inside the first one, so deleting the outer set must spare it.
    MakeSet("C:\\BACKUPS\\old\\12-09-2026\\");
    p->machine.writeFile("C:\\BACKUPS\\old\\stray.txt", "x");
    p->machine.writeFile("C:\\BACKUPS\\junk\\deep\\a.txt", "x");
    manager->Refresh();
    p->ui().PushAnswer("Yes");
    // With "Yes", loose folders such as junk and stray files go, while the nested set, which is
    // listed, keeps its files and its entry.
    manager->Delete(0);
    EXPECT_FALSE(p->machine.exists("C:\\BACKUPS\\registry.daz"));
    EXPECT_FALSE(p->machine.exists("C:\\BACKUPS\\junk"));
    EXPECT_FALSE(p->machine.exists("C:\\BACKUPS\\old\\stray.txt"));
    EXPECT_TRUE(p->machine.exists("C:\\BACKUPS\\old\\12-09-2026\\registry.daz"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\BACKUPS\\old\\12-09-2026\\"}));

    // Sets written into the program's own directory or onto a drive root: the program, its
    // settings and the files Windows starts from stay.
    p->machine.writeFile("C:\\boot.ini", "[boot loader]");
    // Each directory is listed behind the surviving nested set and deleted as row 1. Its entry
    // goes, its protected files stay, and one message names the directory.
    for (const std::string& directory : {program->paths.programDirectory, std::string("C:\\")}) {
        SCOPED_TRACE(directory);
        List(directory);
        manager->Refresh();
        // Clearing makes Messages hold only this round's notice.
        p->ui().ClearEvents();
        manager->Delete(1);
        EXPECT_TRUE(p->machine.exists(program->paths.settingsFile));
        EXPECT_TRUE(p->machine.exists(program->paths.programPath));
        EXPECT_TRUE(p->machine.exists("C:\\boot.ini"));
        EXPECT_EQ(Messages(),
                  (std::vector<std::string>{Title() + ": " + directory + kSystemFilesKept}));
        EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\BACKUPS\\old\\12-09-2026\\"}));
    }
    // Nor is the program's directory moved away under it.
    List(program->paths.programDirectory);
    manager->Refresh();
    // Renaming the program's own directory is refused with false, and the program file stays where
    // it was.
    EXPECT_FALSE(manager->Rename(1, "Elsewhere"));
    EXPECT_TRUE(p->machine.exists(program->paths.programPath));
}

TEST_F(BackupManagerTest, ASetWhoseFilesCannotAllGoStaysListedAndTheUserIsTold) {
    // FaultyPlatform wraps the same machine, so a file it refuses to delete can still be seen
    // through p->machine.
    test::FaultyPlatform faulty(p->machine.platform());
    core::ScriptedUi ui;
    // A second Program on the faulty platform shares the edition but reports to its own scripted
    // UI.
    core::Program onFaulty(faulty, program->edition, ui);
    onFaulty.SetProgramPath(program->paths.programPath);
    MakeSet("C:\\BACKUPS\\Mon\\");
    BackupManager faultyManager(onFaulty);
    faultyManager.Refresh();
    // The refusal is set after Refresh, so only Delete meets it.
    faulty.faultyFiles().RefuseDeletes("C:\\BACKUPS\\Mon\\registry.daz");
    ui.PushAnswer("Yes");
    faultyManager.Delete(0);
    EXPECT_TRUE(p->machine.exists("C:\\BACKUPS\\Mon\\registry.daz"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\BACKUPS\\Mon\\"}));
    // The notice that files were kept is the second of exactly two messages, and the entry stays
    // listed.
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1], onFaulty.edition.title + ": C:\\BACKUPS\\Mon\\" + kFilesKept);
}

TEST_F(BackupManagerTest, RenameMovesTheDirectoryOrChangesNothing) {
    struct Case {
        const char* name;
        const char* newName;
        bool renamed;
        std::string message;  // after the caption
    };
    const std::vector<Case> cases = {
        {"new name", "Before update", true, ""},
        {"same name", "Mon", false, ""},
        {"letter case only", "MON", true, ""},
        {"onto an existing sibling", "Tue", false,
         std::string(kUnableToRename) + "C:\\BACKUPS\\Mon to C:\\BACKUPS\\Tue"},
        {"out of its folder", "..\\Mon", false, backup::kBadNameText},
        {"empty", "", false, backup::kBadNameText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts on a fresh machine because a successful rename moves Mon.
        Reset();
        MakeSet("C:\\BACKUPS\\Mon\\");
        MakeSet("C:\\BACKUPS\\Tue\\");
        manager->Refresh();
        // Rename takes a bare name inside the set's parent C:\BACKUPS\. "..\Mon" and an empty name
        // are refused with the bad-name text, and a name held by a sibling fails with both paths,
        // without trailing backslashes.
        EXPECT_EQ(manager->Rename(0, c.newName), c.renamed);
        const std::string first =
            c.renamed ? "C:\\BACKUPS\\" + std::string(c.newName) + "\\" : "C:\\BACKUPS\\Mon\\";
        EXPECT_EQ(Entries(), (std::vector<std::string>{first, "C:\\BACKUPS\\Tue\\"}));
        EXPECT_TRUE(p->machine.exists(first + "registry.daz"));
        // Stored with the new spelling, also when only the letter case changed.
        EXPECT_EQ(program->platform.files().longPathName(first.substr(0, first.size() - 1)),
                  first.substr(0, first.size() - 1));
        EXPECT_TRUE(p->machine.exists("C:\\BACKUPS\\Tue\\registry.daz"));
        if (c.message.empty())
            EXPECT_TRUE(Messages().empty());
        else
            EXPECT_EQ(Messages(), (std::vector<std::string>{Title() + ": " + c.message}));
    }
}

TEST_F(BackupManagerTest, SetsInsideARenamedSetMoveWithIt) {
    MakeSet("C:\\BACKUPS\\");
    MakeSet("C:\\BACKUPS\\12-09-2026\\");
    MakeSet("C:\\OTHER\\");
    manager->Refresh();
    ASSERT_TRUE(manager->Rename(0, "SAVED"));
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"C:\\SAVED\\", "C:\\SAVED\\12-09-2026\\", "C:\\OTHER\\"}));
    EXPECT_EQ(manager->Rows().size(), 3u);
}

TEST_F(BackupManagerTest, AddListsAChosenDirectoryOnce) {
    MakeSet("C:\\BACKUPS\\Mon\\");
    p->machine.writeFile("C:\\Lost\\Found\\registry.daz", "hives");
    manager->Refresh();

    // Cancel at the directory chooser adds nothing.
    p->ui().PushAnswer("Cancel");
    EXPECT_FALSE(manager->Add());
    // The typed path matches the listed Mon set without regard to case or a trailing backslash.
    // The message repeats the typed spelling with the backslash added.
    p->ui().PushAnswer("c:\\backups\\MON");
    EXPECT_FALSE(manager->Add());
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{Title() + ": c:\\backups\\MON\\" + kAlreadyListed}));
    p->ui().PushAnswer("C:\\Lost\\Found");
    // A directory holding registry.daz is accepted even though it was never listed, and it is
    // appended as entry 2.
    EXPECT_TRUE(manager->Add());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\BACKUPS\\Mon\\", "C:\\Lost\\Found\\"}));
    EXPECT_EQ(manager->Rows().back().name, "Found");
    // Short2 stores the short form of the added path, with a trailing backslash, beside the long
    // entry.
    EXPECT_EQ(program->platform.profile().read(program->paths.settingsFile, "Backup Directories",
                                               "Short2"),
              *program->platform.files().shortPathName("C:\\Lost\\Found") + "\\");

    // The 2000 edition's chooser starts in the program's directory, then where it was left.
    const auto& events = p->ui().Events();
    std::vector<std::string> starts;
    // Only directory-chooser events are collected. The three Add calls give three start folders.
    for (const auto& event : events)
        if (event.kind == core::UiEvent::Kind::Directory) {
            EXPECT_EQ(event.caption, kFindSetCaption);
            starts.push_back(event.text);
        }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], program->paths.programDirectory);
    // The third chooser opens where the second was left, keeping the typed spelling.
    EXPECT_EQ(starts[2], "c:\\backups\\MON");
}

TEST_F(BackupManagerTest, KeepStaysBelowMaximumAndMaximumCoversTheSets) {
    struct Case {
        const char* name;
        int sets;
        int maximum, keep;  // before
        bool keepChanges;   // else Maximum Backups changes
        int value;
        int maximumAfter;
        std::string message;
    };
    // Maximum Backups always ends at least one above Keep and at least at the number of sets. Keep
    // 10 under maximum 10 lifts the maximum to 11. Maximum 3 with five sets becomes 5, and maximum
    // 4 with keep 4 becomes 5. Each adjustment brings one message.
    const std::vector<Case> cases = {
        {"keep up to maximum", 0, 10, 1, true, 10, 11, kKeepBelowMaximum},
        {"keep 0 with maximum 0", 0, 0, 5, true, 0, 1, kKeepBelowMaximum},
        {"keep below maximum", 0, 10, 1, true, 4, 10, ""},
        {"maximum below the sets", 5, 10, 1, false, 3, 5, TooManyBackupsText(3)},
        {"maximum down to keep", 0, 10, 4, false, 4, 5, kKeepBelowMaximum},
        {"maximum above the sets", 2, 10, 1, false, 6, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        for (int i = 0; i < c.sets; ++i) MakeSet("C:\\B\\" + std::to_string(i) + "\\");
        manager->Refresh();
        // Both values are set in memory only. The stored MaxNum is read first so the test can
        // prove neither call writes it.
        program->settings.maxNum = c.maximum;
        program->settings.keep = c.keep;
        const auto stored = program->platform.profile().read(program->paths.settingsFile,
                                                             "BackupPreferences", "MaxNum");
        int changes = 0;
        manager->preferenceChanged = [&] { ++changes; };
        if (c.keepChanges)
            manager->KeepChanged(c.value);
        else
            manager->MaximumChanged(c.value);
        EXPECT_EQ(program->settings.maxNum, c.maximumAfter);
        EXPECT_EQ(program->settings.keep, c.keepChanges ? c.value : c.keep);
        // Apply follows every change of Maximum Backups, also one that Keep pushed up.
        EXPECT_EQ(changes, !c.keepChanges || c.maximumAfter != c.maximum ? 1 : 0);
        // The numbers reach the file with the other settings, not before.
        EXPECT_EQ(program->platform.profile().read(program->paths.settingsFile, "BackupPreferences",
                                                   "MaxNum"),
                  stored);
        if (c.message.empty())
            EXPECT_TRUE(Messages().empty());
        else
            EXPECT_EQ(Messages(), (std::vector<std::string>{Title() + ": " + c.message}));
    }
}

}  // namespace
}  // namespace brx::forms
