/*
 * Tests for BackupSets, which keeps the numbered "Backup Directories" entries of the settings file
 * and picks the directory each backup run writes to. The tests cover date and number names, the
 * name prompt, rotation of old sets, Replace sets, removable targets, refreshing the list,
 * unfinished markers with leftover cleanup, and discarding a cancelled set. Each test gets a fresh
 * BackupSets built over the bench's machine, scripted UI and settings file. The bench sets the
 * scene through Set and Host, and the test then reads results back through Entries, Get and the
 * UI's recorded messages.
 */
#include "BackupBench.h"
#include "backup/BackupSets.h"
#include "backup/Paths.h"
#include "backup/SetNames.h"

namespace brx::backup::test {
namespace {

class BackupSetsTest : public BackupBench {
  protected:
    void SetUp() override {
        BackupBench::SetUp();
        // Built only after BackupBench::SetUp, because it takes the bench's machine, UI and
        // settings file.
        sets = std::make_unique<BackupSets>(*machine, ui, SettingsFile());
    }
    void TearDown() override {
        // Destroyed before the bench tears down the machine and UI it was built over.
        sets.reset();
        BackupBench::TearDown();
    }
    // Unattended by default, so no name prompt is shown unless a test turns it off. configName
    // only shows up in a name when addConfig is set.
    SetRequest Request(BackupType type = BackupType::Full) {
        SetRequest request;
        request.target = "C:\\BACKUPS";
        request.type = type;
        request.unattended = true;
        request.configName = "Config 1";
        return request;
    }
    // A set directory with a file in it, listed as entry n.
    void MakeListedSet(int n, const std::string& name) {
        // Entries are stored in guest form with a trailing backslash, and Host maps such a path
        // into the test's host directory.
        const std::string path = "C:\\BACKUPS\\" + name + "\\";
        fs::create_directories(fs::path(Host("C:\\")) / "BACKUPS" / name);
        std::ofstream(Host(path) + "/registry.daz") << "x";
        // The entry's key is its 1-based place in the list, as text.
        Set("Backup Directories", std::to_string(n), path);
    }
    std::vector<std::string> Entries() { return sets->Entries(); }
    std::unique_ptr<BackupSets> sets;
};

// Every set made on the same day gets the bench clock's date as its name, and later ones get the
// next free "(n)" suffix.
TEST_F(BackupSetsTest, DateNamesOfOneDayCountUp) {
    EXPECT_EQ(sets->ChooseSetDirectory(Request()), "C:\\BACKUPS\\12-09-2026\\");
    EXPECT_EQ(sets->ChooseSetDirectory(Request()), "C:\\BACKUPS\\12-09-2026(1)\\");
    EXPECT_EQ(sets->ChooseSetDirectory(Request()), "C:\\BACKUPS\\12-09-2026(2)\\");
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"C:\\BACKUPS\\12-09-2026\\", "C:\\BACKUPS\\12-09-2026(1)\\",
                                        "C:\\BACKUPS\\12-09-2026(2)\\"}));
    EXPECT_TRUE(fs::is_directory(Host("C:\\BACKUPS\\12-09-2026(2)")));
    // The Short keys follow the 1-based entry numbers, so Short2 is the short path of the second
    // entry, "12-09-2026(1)", with a backslash added.
    EXPECT_EQ(Get("Backup Directories", "Short2"),
              *machine->files().shortPathName("C:\\BACKUPS\\12-09-2026(1)") + "\\");
}

// Without dates, the new name is one more than the number that names the last entry: 1, then 2,
// then 3.
TEST_F(BackupSetsTest, NumberNamesFollowTheLastEntry) {
    auto request = Request();
    request.useDate = false;
    EXPECT_EQ(sets->ChooseSetDirectory(request), "C:\\BACKUPS\\1\\");
    EXPECT_EQ(sets->ChooseSetDirectory(request), "C:\\BACKUPS\\2\\");
    request.addConfig = true;
    EXPECT_EQ(sets->ChooseSetDirectory(request), "C:\\BACKUPS\\3 Config 1\\");
    // A name carrying the configuration is no number: counting starts again.
    EXPECT_EQ(sets->ChooseSetDirectory(request), "C:\\BACKUPS\\1 Config 1\\");
}

// Turns off unattended mode so the name prompt is asked. The first answer cancels it.
TEST_F(BackupSetsTest, NamePromptCancelCreatesNothingAndBadNamesAreAskedAgain) {
    auto request = Request();
    request.unattended = false;
    ui.PushAnswer("Cancel");
    // A cancelled prompt yields no directory, creates no target directory and adds no entry.
    EXPECT_EQ(sets->ChooseSetDirectory(request), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::path(Host("C:\\")) / "BACKUPS"));
    EXPECT_TRUE(Entries().empty());

    // Two answers are queued: the bad name is refused with one message and the prompt repeats,
    // taking "Monday".
    ui.PushAnswer("bad:name");
    ui.PushAnswer("Monday");
    EXPECT_EQ(sets->ChooseSetDirectory(request), "C:\\BACKUPS\\Monday\\");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], std::string(kNameCaption) + ": " + kBadNameText);
    const auto& events = ui.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].caption, kNameCaption);
    EXPECT_EQ(events[0].text, kNamePrompt);
}

// Ten listed sets, each holding a file. This run removes set2, while set1 stays first in the list.
TEST_F(BackupSetsTest, RotationReplacesTheOldestUnprotectedSet) {
    for (int n = 1; n <= 10; ++n) MakeListedSet(n, "set" + std::to_string(n));
    fs::create_directories(fs::path(Host("C:\\BACKUPS\\set2")) / "sub");
    // Answers the question about set2's subdirectory, which was added just above.
    ui.PushAnswer("Yes");  // delete the subdirectories of set2 as well
    const auto chosen = sets->ChooseSetDirectory(Request());

    EXPECT_FALSE(fs::exists(Host("C:\\BACKUPS") + "/set2"));
    std::vector<std::string> expected = {"C:\\BACKUPS\\set1\\"};
    for (int n = 3; n <= 10; ++n) expected.push_back("C:\\BACKUPS\\set" + std::to_string(n) + "\\");
    expected.push_back(*chosen);
    EXPECT_EQ(Entries(), expected);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // rfind with position 0 only matches at the start, so this checks the message's prefix.
    EXPECT_EQ(
        ui.Messages()[0].rfind("Delete C:\\BACKUPS\\set2\\?: The C:\\BACKUPS\\set2\\ directory "
                               "could not be removed.",
                               0),
        0u);
}

// With maxNum 3 and keep 0, the third entry pushes out the oldest.
TEST_F(BackupSetsTest, RotationNeverTakesAnotherSetWindowsOrTheProgramWithTheOldest) {
    auto request = Request();
    request.maxNum = 3;
    request.keep = 0;
    // The oldest is a "Replace" set, its target itself: other sets lie below it, and so does the
    // set this run is about to write.
    Set("Backup Directories", "1", "C:\\BACKUPS\\");
    fs::create_directories(fs::path(Host("C:\\")) / "BACKUPS" / "old" / "kept");
    std::ofstream(Host("C:\\BACKUPS\\old\\kept\\registry.daz")) << "x";
    Set("Backup Directories", "2", "C:\\BACKUPS\\old\\kept\\");
    Set("Backup Directories", "3", "C:\\ELSEWHERE\\");
    fs::create_directories(Host("C:\\ELSEWHERE"));
    std::ofstream(Host("C:\\BACKUPS\\registry.daz")) << "x";
    std::ofstream(Host("C:\\BACKUPS\\old\\stray.txt")) << "x";
    fs::create_directories(fs::path(Host("C:\\BACKUPS")) / "junk" / "deep");
    ui.PushAnswer("Yes");
    // Deleting the oldest set, the target itself, removes its loose files and folders. It spares
    // the listed set below it and the new set's directory.
    const auto chosen = sets->ChooseSetDirectory(request);
    ASSERT_EQ(chosen, "C:\\BACKUPS\\12-09-2026\\");
    EXPECT_FALSE(fs::exists(Host("C:\\BACKUPS\\registry.daz")));
    EXPECT_FALSE(fs::exists(Host("C:\\BACKUPS\\junk")));
    EXPECT_FALSE(fs::exists(Host("C:\\BACKUPS\\old\\stray.txt")));
    EXPECT_TRUE(fs::exists(Host("C:\\BACKUPS\\old\\kept\\registry.daz")));
    // A freshly chosen set carries the unfinished marker until its run is marked finished.
    EXPECT_TRUE(fs::exists(Host(*chosen + kUnfinishedMarker)));
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"C:\\BACKUPS\\old\\kept\\", "C:\\ELSEWHERE\\", *chosen}));

    // The oldest set is the program's directory, a drive root or the Windows directory: its
    // files are the program's or the system's, and only its entry goes, without a question.
    const std::string windows = machine->system().windowsDirectory();
    std::ofstream(Host("C:\\boot.ini")) << "[boot loader]";
    // Each protected oldest entry is dropped from the list with no message, and none of its files
    // are touched.
    for (const std::string& oldest :
         {layout.programDirectory + "\\", std::string("C:\\"), windows + "\\"}) {
        SCOPED_TRACE(oldest);
        Set("Backup Directories", "1", oldest);
        ui.ClearEvents();
        // Sends the new set elsewhere, so it never lands inside the protected directory.
        request.target = "C:\\ELSEWHERE";
        const auto next = sets->ChooseSetDirectory(request);
        ASSERT_TRUE(next);
        EXPECT_TRUE(ui.Messages().empty());
        EXPECT_TRUE(fs::exists(Host(SettingsFile())));
        EXPECT_TRUE(fs::exists(Host(layout.programPath)));
        EXPECT_TRUE(fs::exists(Host("C:\\boot.ini")));
        EXPECT_TRUE(fs::exists(Host(windows + "\\win.ini")));
        EXPECT_TRUE(fs::is_directory(Host(*next)));
        EXPECT_EQ(Entries().size(), 3u);
        EXPECT_EQ(Entries().back(), *next);
        EXPECT_NE(Entries().front(), oldest);
    }
}

// With MaxNum 1 and keep 0, each new set replaces the previous one, including its files.
TEST_F(BackupSetsTest, MaxNumOneKeepZeroKeepsOnlyTheNewestSet) {
    Set("BackupPreferences", "MaxNum", "1");
    auto request = Request();
    request.maxNum = 1;
    request.keep = 0;
    const auto first = sets->ChooseSetDirectory(request);
    std::ofstream(Host(*first) + "/win.inz") << "x";
    const auto second = sets->ChooseSetDirectory(request);
    EXPECT_EQ(Entries(), std::vector<std::string>{*second});
    EXPECT_FALSE(fs::exists(Host("C:\\BACKUPS") + "/12-09-2026"));

    // Unanswered, the question about subdirectories keeps them; the list moves on all the same.
    fs::create_directories(fs::path(Host(*second)) / "kept");
    // No answer is queued, so the subdirectory question goes unanswered.
    const auto third = sets->ChooseSetDirectory(request);
    EXPECT_EQ(Entries(), std::vector<std::string>{*third});
    EXPECT_TRUE(fs::is_directory(fs::path(Host(*second)) / "kept"));
}

// A Replace request returns the target itself. Its existing entry moves to the end rather than
// being added again, so two runs leave five entries.
TEST_F(BackupSetsTest, ReplaceMovesItsEntryToTheEnd) {
    MakeListedSet(1, "a");
    MakeListedSet(2, "b");
    Set("Backup Directories", "3", "C:\\BACKUPS\\");
    MakeListedSet(4, "d");
    MakeListedSet(5, "e");
    EXPECT_EQ(sets->ChooseSetDirectory(Request(BackupType::Replace)), "C:\\BACKUPS\\");
    EXPECT_EQ(sets->ChooseSetDirectory(Request(BackupType::Replace)), "C:\\BACKUPS\\");
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"C:\\BACKUPS\\a\\", "C:\\BACKUPS\\b\\", "C:\\BACKUPS\\d\\",
                                        "C:\\BACKUPS\\e\\", "C:\\BACKUPS\\"}));
}

TEST_F(BackupSetsTest, ReplaceInAListLongerThanAllowedLosesNoOtherEntry) {
    // MaxNum was lowered below the length of the list. The replaced set moves to the end; the
    // oldest other set goes only when the replaced one is not itself the oldest.
    const std::string target = "C:\\BACKUPS\\";
    // Builds the guest path of a listed set, with its trailing backslash.
    const auto set = [](const char* name) { return "C:\\BACKUPS\\" + std::string(name) + "\\"; };
    struct Case {
        const char* name;
        int targetAt;  // 1-based place of the target among a, b, c
        std::vector<std::string> expected;
        bool aDeleted;
    } cases[] = {
        {"the target is the oldest", 1, {set("a"), set("b"), set("c"), target}, false},
        {"the target follows the oldest", 2, {set("b"), set("c"), target}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's directories. The Set calls below overwrite entries 1 to 4.
        fs::remove_all(Host(target));
        int n = 1;
        for (const char* name : {"a", "b", "c"}) {
            // For targetAt 2: a is entry 1, the target 2, b 3 and c 4. That makes four entries
            // against maxNum 3, so a goes. For targetAt 1, the target is the entry that moves, and
            // a stays.
            if (n == c.targetAt) Set("Backup Directories", std::to_string(n++), target);
            MakeListedSet(n++, name);
        }
        auto request = Request(BackupType::Replace);
        request.maxNum = 3;
        request.keep = 0;
        EXPECT_EQ(sets->ChooseSetDirectory(request), target);
        EXPECT_EQ(Entries(), c.expected);
        EXPECT_EQ(fs::exists(Host(set("a"))), !c.aDeleted);
        EXPECT_TRUE(fs::exists(Host(set("b"))));
    }
}

// A removable target is used as given and is never entered in the list.
TEST_F(BackupSetsTest, DisketteTargetsStayOutOfTheList) {
    auto request = Request();
    request.target = "A:\\";
    request.kind = TargetKind::Removable;
    EXPECT_EQ(sets->ChooseSetDirectory(request), "A:\\");
    EXPECT_TRUE(Entries().empty());
}

// Entry 2 has no directory. Refreshing drops it, renumbers c as entry 2 and rewrites Short2 to
// match.
TEST_F(BackupSetsTest, RefreshDropsLostSetsAndRenumbers) {
    MakeListedSet(1, "a");
    Set("Backup Directories", "2", "C:\\BACKUPS\\gone\\");
    MakeListedSet(3, "c");
    // A restore choice beyond the list is reset to 0, which shows as "Most Recent Backup".
    Set("RestorePreferences", "Backup to Restore", "5");
    SetListing shown;
    sets->SetViewsCallback({[&](const SetListing& listing) { shown = listing; }});
    sets->FillList();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\BACKUPS\\a\\", "C:\\BACKUPS\\c\\"}));
    EXPECT_EQ(Get("Backup Directories", "Short2"), "C:\\BACKUPS\\c\\");
    ASSERT_EQ(shown.rows.size(), 2u);
    EXPECT_EQ(shown.rows[1].name, "c");
    EXPECT_EQ(shown.rows[1].parent, "C:\\BACKUPS\\");
    EXPECT_EQ(shown.firstMenuCaption, "Most Recent Backup");
    EXPECT_EQ(shown.backupToRestore, 0);
    EXPECT_EQ(Get("RestorePreferences", "Backup to Restore"), "0");
    EXPECT_EQ(shown.restoreSourceText, "Brellix Backup - Most Recent Backup");
}

// Both sets start unfinished. Only the second is marked finished, which removes its marker file.
TEST_F(BackupSetsTest, ASetIsUnfinishedUntilItsRunEndsAndItsLeftoversGoAtTheNextStart) {
    const std::string cut = *sets->ChooseSetDirectory(Request());
    const std::string done = *sets->ChooseSetDirectory(Request());
    EXPECT_TRUE(sets->IsUnfinished(cut));
    sets->MarkFinished(done);
    EXPECT_FALSE(sets->IsUnfinished(done));
    EXPECT_FALSE(fs::exists(Host(done + kUnfinishedMarker)));

    // Choice 1 selects the first row, so the restore text names that row's caption, including its
    // "(unfinished)" tag.
    Set("RestorePreferences", "Backup to Restore", "1");
    const SetListing listing = sets->FillList();
    ASSERT_EQ(listing.rows.size(), 2u);
    EXPECT_EQ(listing.rows[0].Caption(), "12-09-2026 (unfinished)");
    EXPECT_EQ(listing.rows[1].Caption(), "12-09-2026(1)");
    EXPECT_EQ(listing.restoreSourceText, "Brellix Backup - 12-09-2026 (unfinished)");

    // What a killed run leaves is removed; the finished set is nobody's leftover.
    for (const auto& [set, name] : std::vector<std::pair<std::string, std::string>>{
             {cut, "registry.daz~brx"}, {cut, "win.inz"}, {done, "boot.inz~brx"}})
        std::ofstream(Host(set + name)) << "part";
    // A run killed between making its set and listing it: the set is listed now, to be seen.
    fs::create_directories(Host("C:\\BACKUPS\\lost"));
    // An empty marker file is enough for the set to be found and listed. "other" has no marker, so
    // it stays unlisted.
    std::ofstream(Host("C:\\BACKUPS\\lost\\unfinished.brx"));
    fs::create_directories(Host("C:\\BACKUPS\\other"));
    // Points the leftover scan at the target, where "lost" sits unlisted.
    Set("BackupPreferences1", "Target", "C:\\BACKUPS");
    sets->RemoveLeftovers();
    // Only partial "~brx" files go, and only from unfinished sets. Whole files and the marker
    // stay, and the finished set keeps even its "~brx" file.
    EXPECT_EQ(SetContents(cut), (std::vector<std::string>{"unfinished.brx", "win.inz"}));
    EXPECT_EQ(SetContents(done), std::vector<std::string>{"boot.inz~brx"});
    EXPECT_EQ(Entries(), (std::vector<std::string>{cut, done, "C:\\BACKUPS\\lost\\"}));
}

// Discarding an empty set removes its directory and its entry. A set with content stays listed but
// is no longer marked unfinished.
TEST_F(BackupSetsTest, ASetCancelledEmptyIsDiscardedAndOneWithContentStays) {
    const std::string empty = *sets->ChooseSetDirectory(Request());
    const std::string filled = *sets->ChooseSetDirectory(Request());
    std::ofstream(Host(filled + "win.inz")) << "zip";
    sets->Discard(empty);
    sets->Discard(filled);
    EXPECT_EQ(Entries(), std::vector<std::string>{filled});
    // RemoveBackSl gives the directory's own path without the trailing backslash.
    EXPECT_FALSE(fs::exists(Host(RemoveBackSl(empty))));
    EXPECT_FALSE(sets->IsUnfinished(filled));
}

}  // namespace
}  // namespace brx::backup::test
