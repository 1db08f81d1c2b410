/*
 * Exercises the start-up sequence against a simulated machine, once for each edition. Each test
 * writes settings through CoreMachine::Ini, calls Startup::Enter with the command words and, when
 * a window is to be shown, MainWindowStart, then inspects the recorded runs, the settings and the
 * files left behind. Several tests build a second CoreMachine on the same root, so it reads from
 * disk what the first one wrote. The run list leaves out FillList calls, so the expectations hold
 * only the backups and the DorAdur run.
 */
#include "core/Startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "platform/Error.h"
#include "support/CoreMachine.h"

namespace brx::core {
namespace {

using test::CoreMachine;

// Every automation section; the bootup test checks the switch value of each one.
const char* const kAutomation[] = {"AutoStart",   "AutoBackup",  "AutoBackup2",
                                   "AutoBackup3", "AutoBackup4", "AutoCompact"};

// Reads a host file as raw bytes. A file that fails to open yields an empty string, because
// streaming a null rdbuf just sets the failbit.
std::string Slurp(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Names an edition for the parameterised suite; the name becomes the test-name suffix.
struct EditionParam {
    const char* name;
    const editions::Edition& (*edition)();
};

class StartupTest : public ::testing::TestWithParam<EditionParam> {
  protected:
    // Each test gets a fresh simulated machine. The reference below binds to its program, so it
    // must stay declared after machine.
    CoreMachine machine{GetParam().edition()};
    Program& program = machine.program;

    // Stores a date as three separate keys in the given section, which is how the due test reads
    // the last run.
    void SetDate(const char* section, const platform::LocalTime& date) {
        machine.Ini(section, "Year", std::to_string(date.year));
        machine.Ini(section, "Month", std::to_string(date.month));
        machine.Ini(section, "Day", std::to_string(date.day));
    }

    // Starts the program as Windows would and returns the runs it made; empty when it ended
    // without a window.
    std::vector<std::string> Start(const std::vector<std::string>& words) {
        // The marker string lets an expected list tell an early end apart from a shown window that
        // ran nothing, which stays empty.
        if (machine.startup.Enter(words) == StartupOutcome::EndWithoutWindow)
            return {"(no window)"};
        machine.startup.MainWindowStart();
        std::vector<std::string> runs;
        for (const std::string& call : machine.runs.calls)
            if (call != "FillList") runs.push_back(call);
        return runs;
    }

    // The log-on shortcut sits in the StartUp directory from the settings, under the file name the
    // edition gives.
    std::string StartupShortcut() {
        return program.settings.startUp + program.edition.startupShortcut;
    }
};

TEST_P(StartupTest, CommandLines) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::pair<const char*, const char*>> freq;  // section, "Freq"
        std::vector<std::string> expected;
    };
    // Freq "4" selects an item for the schedule word, as the first case shows: AutoBackup3 is 4
    // and runs, AutoBackup 1 and AutoCompact 5 do not. Item words replace the Freq selection. Runs
    // come out in item order whatever the word order. "s" or "Sx" asks for start and wait. An
    // unknown word ends without a window. The first word compares with case, while "R" and "r"
    // both pick DorAdur.
    const std::vector<Case> cases = {
        {"no words shows the window", {}, {}, {}},
        {"schedule runs the Use Scheduler items",
         {"schedule"},
         {{"AutoBackup3", "4"}, {"AutoBackup", "1"}, {"AutoCompact", "5"}},
         {"backup 3"}},
        {"schedule with nothing on Use Scheduler",
         {"schedule"},
         {{"AutoBackup", "0"}},
         {"(no window)"}},
        {"schedule with item words",
         {"schedule", "1", "r"},
         {{"AutoBackup2", "4"}},
         {"backup 1", "DorAdur"}},
        {"item words by their first character",
         {"schedule", "4th", "2", "Sx", "R"},
         {},
         {"backup 2", "backup 4", "DorAdur"}},
        {"schedule with an unknown word",
         {"schedule", "x"},
         {{"AutoBackup", "4"}},
         {"(no window)"}},
        {"start and wait only", {"schedule", "s"}, {}, {}},
        {"an unknown first word", {"backup"}, {{"AutoBackup", "4"}}, {"(no window)"}},
        {"words compare with case", {"Schedule", "1"}, {}, {"(no window)"}},
        {"BOOTUP is not bootup", {"BOOTUP"}, {}, {"(no window)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so no settings or recorded runs carry over from the case
        // before.
        CoreMachine fresh(GetParam().edition());
        for (const auto& [section, freq] : c.freq) fresh.Ini(section, "Freq", freq);
        std::vector<std::string> runs;
        if (fresh.startup.Enter(c.words) == StartupOutcome::EndWithoutWindow) {
            runs = {"(no window)"};
        } else {
            fresh.startup.MainWindowStart();
            for (const std::string& call : fresh.runs.calls)
                if (call != "FillList") runs.push_back(call);
        }
        EXPECT_EQ(runs, c.expected);
    }
}

// Freq "1" is due after seven days (the next test shows six is not enough). Freq "3" at 29 days is
// not due, since a month counts as 30. Only the item that ran gets today's date. Every section
// gets a switch value: "1" for the one that ran, "0" for the rest.
TEST_P(StartupTest, BootupRunsWhatIsDueAndMarksIt) {
    machine.Ini("AutoBackup", "Freq", "1");
    SetDate("AutoBackup", machine.DaysAgo(7));
    machine.Ini("AutoBackup2", "Freq", "3");
    SetDate("AutoBackup2", machine.DaysAgo(29));  // a month is 30 days
    machine.Ini("AutoBackup3", "Freq", "0");      // no stored date: never due

    EXPECT_EQ(Start({"bootup"}), std::vector<std::string>{"backup 1"});

    const platform::LocalTime today = machine.DaysAgo(0);
    EXPECT_EQ(machine.IniValue("AutoBackup", "Year"), std::to_string(today.year));
    EXPECT_EQ(machine.IniValue("AutoBackup", "Month"), std::to_string(today.month));
    EXPECT_EQ(machine.IniValue("AutoBackup", "Day"), std::to_string(today.day));
    EXPECT_EQ(machine.IniValue("AutoBackup2", "Day"), std::to_string(machine.DaysAgo(29).day));
    EXPECT_FALSE(machine.IniValue("AutoBackup3", "Year").has_value());
    for (const char* section : kAutomation)
        EXPECT_EQ(machine.IniValue(section, "switch"),
                  std::string(section) == "AutoBackup" ? "1" : "0")
            << section;
}

// A switch already set to "1" runs its item straight away and skips the date test for every
// section. AutoBackup keeps its old date and gets no switch at all.
TEST_P(StartupTest, BootupWithPendingMarkersSkipsTheDueTest) {
    machine.Ini("AutoBackup2", "switch", "1");
    machine.Ini("AutoBackup2", "Freq", "5");
    machine.Ini("AutoBackup", "Freq", "0");
    SetDate("AutoBackup", machine.DaysAgo(3));

    EXPECT_EQ(Start({"bootup"}), std::vector<std::string>{"backup 2"});
    EXPECT_EQ(machine.IniValue("AutoBackup", "Day"), std::to_string(machine.DaysAgo(3).day));
    EXPECT_FALSE(machine.IniValue("AutoBackup", "switch").has_value());
}

// Six days is short of the seven that Freq "1" needs. The switch is still written as "0" before
// the early end.
TEST_P(StartupTest, BootupWithNothingDueEndsWithoutWindow) {
    machine.Ini("AutoBackup", "Freq", "1");
    SetDate("AutoBackup", machine.DaysAgo(6));
    EXPECT_EQ(machine.startup.Enter({"bootup"}), StartupOutcome::EndWithoutWindow);
    EXPECT_EQ(machine.IniValue("AutoBackup", "switch"), "0");
}

TEST_P(StartupTest, CleanDeleteRemovesTheFileAndTheCleanupShortcut) {
    // A first start with no words fills in settings.startUp, which the cleanup shortcut path
    // needs.
    ASSERT_EQ(machine.startup.Enter({}), StartupOutcome::ShowWindow);  // learn the paths
    const std::string cleanup = program.settings.startUp + "cleanup.lnk";
    machine.WriteFile("C:\\left.tmp", "x");
    machine.WriteFile(cleanup, "not really a link");

    // A second machine on the same root sees the files written above. The checks go through the
    // first machine because both share one file tree.
    CoreMachine again(GetParam().edition(), machine.Root());
    EXPECT_EQ(again.startup.Enter({"clean", "delete", "C:\\left.tmp"}),
              StartupOutcome::EndWithoutWindow);
    EXPECT_FALSE(machine.Exists("C:\\left.tmp"));
    EXPECT_FALSE(machine.Exists(cleanup));
}

// Only the first line starting with the prefix goes. The later "SET BRX=2" and the CRLF endings
// stay as they were.
TEST_P(StartupTest, CleanPrefixRemovesTheFirstMatchingLineOnly) {
    machine.WriteFile("C:\\autoexec.bat", "@echo off\r\nSET BRX=1\r\nPATH C:\\\r\nSET BRX=2\r\n");
    EXPECT_EQ(machine.startup.Enter({"clean", "SET BRX", "C:\\autoexec.bat"}),
              StartupOutcome::EndWithoutWindow);
    EXPECT_EQ(machine.ReadFile("C:\\autoexec.bat"), "@echo off\r\nPATH C:\\\r\nSET BRX=2\r\n");

    CoreMachine again(GetParam().edition(), machine.Root());
    // Cleaning a file that does not exist leaves an empty file behind.
    again.startup.Enter({"clean", "x", "C:\\new.txt"});
    EXPECT_TRUE(machine.Exists("C:\\new.txt"));
    EXPECT_EQ(machine.ReadFile("C:\\new.txt"), "");
}

TEST_P(StartupTest, CleanPrefixLeavesAFileItCannotReadAlone) {
    // A loaded hive is in use by the running Windows: it cannot be opened for reading.
    const std::string hive = "C:\\WINNT\\System32\\config\\SOFTWARE";
    // The hive path is turned into its host file. It is seeded only when absent, so an existing
    // hive is checked as it is.
    const std::string host = *machine.Hosted().hostedFiles().hostPath(hive);
    if (!machine.Exists(hive)) std::ofstream(host, std::ios::binary) << "regf and more";
    const std::string before = Slurp(host);
    // The test relies on the hive being unreadable through the platform; without that, the checks
    // below would prove nothing.
    ASSERT_FALSE(machine.Platform().files().open(hive, platform::OpenMode::Read).file);

    machine.startup.Enter({"clean", "regf", hive});

    EXPECT_EQ(Slurp(host), before);
    // The directory is searched for *.TMP files, to catch any copy left there by the cleaning
    // step.
    EXPECT_TRUE(machine.Platform().files().find("C:\\WINNT\\System32\\config\\*.TMP").empty())
        << "no temporary file is left behind";
}

TEST_P(StartupTest, TemporaryDeletesTheOldShortcut) {
    ASSERT_EQ(machine.startup.Enter({}), StartupOutcome::ShowWindow);
    // The temporary word removes this file from the startup folder and ends without a window.
    const std::string old = program.paths.startupFolder + "Brellix95.lnk";
    machine.WriteFile(old, "old");

    CoreMachine again(GetParam().edition(), machine.Root());
    EXPECT_EQ(again.startup.Enter({"temporary"}), StartupOutcome::EndWithoutWindow);
    EXPECT_FALSE(machine.Exists(old));
}

TEST_P(StartupTest, StartupShortcutFollowsTheSelectors) {
    // One selector at log-on: the shortcut is written.
    machine.Ini("AutoBackup", "Freq", "2");
    // Freq "2" on one selector is enough for the shortcut to be written.
    Start({});
    const auto link = machine.Platform().shell().readShortcut(StartupShortcut());
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->target, program.paths.programPath);
    EXPECT_EQ(link->arguments, "bootup");
    EXPECT_EQ(link->description, program.edition.startupShortcutDescription);

    // Pointing at another copy of the program: rewritten.
    platform::ShellLink elsewhere = *link;
    // Retargeting the link on disk makes the next start see a shortcut that points at another copy
    // of the program.
    elsewhere.target = "D:\\OLD\\BRELLIX.EXE";
    ASSERT_EQ(machine.Platform().shell().writeShortcut(StartupShortcut(), elsewhere),
              platform::kErrorSuccess);
    // Each later machine reads the shortcut and settings from the shared root; their names do not
    // follow their order.
    CoreMachine second(GetParam().edition(), machine.Root());
    second.startup.Enter({});
    second.startup.MainWindowStart();
    EXPECT_EQ(machine.Platform().shell().readShortcut(StartupShortcut())->target,
              program.paths.programPath);

    // A shortcut file that cannot be read: written anew.
    machine.WriteFile(StartupShortcut(), "not a shell link");
    CoreMachine fourth(GetParam().edition(), machine.Root());
    fourth.startup.Enter({});
    fourth.startup.MainWindowStart();
    ASSERT_TRUE(machine.Platform().shell().readShortcut(StartupShortcut()).has_value());
    EXPECT_EQ(machine.Platform().shell().readShortcut(StartupShortcut())->arguments, "bootup");

    // All five selectors on Use Scheduler or Do Not Perform: removed.
    for (const char* section : {"AutoStart", "AutoBackup", "AutoBackup2", "AutoBackup3"})
        machine.Ini(section, "Freq", "5");
    machine.Ini("AutoBackup4", "Freq", "4");
    machine.Ini("AutoCompact", "Freq", "0");  // DorAdur plays no part
    CoreMachine third(GetParam().edition(), machine.Root());
    third.startup.Enter({});
    third.startup.MainWindowStart();
    EXPECT_FALSE(machine.Exists(StartupShortcut()));
}

TEST_P(StartupTest, MainWindowStartWritesLocationFilesAndClearsStartAndWait) {
    machine.Ini("AutoStart", "switch", "1");
    Start({});
    // The same location value must appear in the program directory's file and in the copy at the
    // root of C:.
    const std::string key = program.edition.locationKey;
    const auto local = machine.Platform().profile().read(
        program.paths.programDirectory + program.edition.locationFile, "Location", key);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local, machine.Platform().profile().read("C:\\" + program.edition.locationFile,
                                                       "Location", key));
    // The stored path must be the short form, so it holds no space.
    EXPECT_EQ(local->find(' '), std::string::npos) << "short form: " << *local;
    EXPECT_EQ(machine.IniValue("AutoStart", "switch"), "0");
    EXPECT_EQ(machine.IniValue("DefaultDirectories", "Windows"), program.paths.windowsDirectory);
}

TEST_P(StartupTest, FirstRunCopiesTheDosProgramAndRemovesTheMarker) {
    // Files are placed after Enter, which fills in the program directory, and before
    // MainWindowStart, which does the copying.
    ASSERT_EQ(machine.startup.Enter({}), StartupOutcome::ShowWindow);
    const std::string dir = program.paths.programDirectory;
    machine.WriteFile(dir + "afterset.bat", "rem");
    machine.WriteFile(dir + "command.com", "old");
    machine.WriteFile(dir + "brxdosnt.exe", "dos");
    machine.WriteFile(dir + "unzip.exe", "unzip");
    machine.startup.MainWindowStart();
    // The DOS helper programs end up copied to the root of C:, and the two files in the program
    // directory are removed.
    EXPECT_EQ(machine.ReadFile("C:\\brxdosnt.exe"), "dos");
    EXPECT_EQ(machine.ReadFile("C:\\unzip.exe"), "unzip");
    EXPECT_FALSE(machine.Exists(dir + "afterset.bat"));
    EXPECT_FALSE(machine.Exists(dir + "command.com"));
}

// Runs every StartupTest once per edition, named by EditionParam::name.
INSTANTIATE_TEST_SUITE_P(Editions, StartupTest,
                         ::testing::Values(EditionParam{"Win2000", &editions::Edition::Win2000},
                                           EditionParam{"NT", &editions::Edition::WinNT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartupNt, DorAdurActionReopensOnTheDorAdurPage) {
    struct Case {
        const char* action;
        std::vector<std::string> words;
        bool window;
        bool startAndWait;
    };
    // Each case pairs a Bootup Action with command words and gives the expected window and
    // start-and-wait flags. Action "1" with "schedule r" shows the window in start-and-wait mode.
    // Action "2" ends with no window. With "bootup" the flags are worked out again.
    const Case cases[] = {
        {"1", {"schedule", "r"}, true, true},
        {"2", {"schedule", "r"}, false, false},  // DorAdur flag cleared: nothing left to do
        {"1", {"bootup"}, false, false},         // bootup decides the flags afresh
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Action ") + c.action + " with " + c.words[0]);
        CoreMachine machine(editions::Edition::WinNT());
        machine.Ini("Bootup", "Action", c.action);
        // The first start fills in the paths, so compact.reg can be placed in the program
        // directory.
        ASSERT_EQ(machine.startup.Enter({}), StartupOutcome::ShowWindow);
        machine.WriteFile(machine.program.paths.programDirectory + "compact.reg", "REGEDIT4");

        CoreMachine started(editions::Edition::WinNT(), machine.Root());
        const auto outcome = started.startup.Enter(c.words);
        EXPECT_EQ(outcome == StartupOutcome::ShowWindow, c.window);
        EXPECT_EQ(started.program.runFlags.items[kRunStartAndWait], c.startAndWait);
        // The DorAdur flag always ends cleared and openOnDorAdur set. The Action key is reset to
        // "0" and compact.reg is removed in every case.
        EXPECT_FALSE(started.program.runFlags.items[kRunDorAdur]);
        EXPECT_TRUE(started.program.runFlags.openOnDorAdur);
        EXPECT_EQ(machine.IniValue("Bootup", "Action"), "0");
        EXPECT_FALSE(machine.Exists(machine.program.paths.programDirectory + "compact.reg"));
    }
}

// Records the runs like RecordingRuns, and lets the backup of one configuration end in error.
class FailingRuns : public test::RecordingRuns {
  public:
    // failing picks the config whose backup throws; fail is the callable that throws.
    FailingRuns(Program& program, int failing, std::function<void()> fail)
        : RecordingRuns(program), m_failing(failing), m_fail(std::move(fail)) {}
    void RunBackup(int config) override {
        // The base records the call before the throw, so the failing run still shows in calls.
        RecordingRuns::RunBackup(config);
        if (config == m_failing) m_fail();
    }

  private:
    int m_failing;
    std::function<void()> m_fail;
};

TEST(StartupRuns, ARunThatEndsInErrorEndsTheStartAndACancelShowsNoSecondBox) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"failure",
         [] { throw std::runtime_error("Not a valid drive ID"); },
         {"Brellix 2000: Not a valid drive ID"}},
        {"cancel", [] { throw Error(ErrorKind::Cancelled, "User Cancelled"); }, {}},
    };
    // In both cases, recording stops after the run of config 1, so the start ends at the throwing
    // run. A plain failure shows one message with its text. A cancel shows none. AnyFailed holds
    // either way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreMachine machine(editions::Edition::Win2000());
        // Startup is built here over FailingRuns instead of the machine's own runs, so the
        // exception reaches the start sequence.
        FailingRuns runs(machine.program, 1, c.fail);
        Startup startup(machine.program, runs);
        ASSERT_EQ(startup.Enter({"schedule", "1", "2", "3", "r"}), StartupOutcome::ShowWindow);
        startup.MainWindowStart();
        std::vector<std::string> made;
        for (const std::string& call : runs.calls)
            if (call != "FillList") made.push_back(call);
        EXPECT_EQ(made, (std::vector<std::string>{"backup 1", "backup 2"}));
        EXPECT_EQ(machine.ui.Messages(), c.messages);
        EXPECT_TRUE(machine.program.run.AnyFailed());
    }
}

// The 2000 edition leaves the Action key at "1", and the DorAdur flag chosen by "r" stays set.
TEST(Startup2000, IgnoresTheDorAdurAction) {
    CoreMachine machine(editions::Edition::Win2000());
    machine.Ini("Bootup", "Action", "1");
    EXPECT_EQ(machine.startup.Enter({"schedule", "r"}), StartupOutcome::ShowWindow);
    EXPECT_TRUE(machine.program.runFlags.items[kRunDorAdur]);
    EXPECT_EQ(machine.IniValue("Bootup", "Action"), "1");
}

}  // namespace
}  // namespace brx::core
