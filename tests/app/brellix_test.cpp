#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "backup/BackupSets.h"
#include "core/ZipSetup.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreSources.h"
#include "support/Commands.h"
#include "support/ProgramOnMachine.h"
#include "support/TestMachine.h"

namespace brx {
namespace {

using ProgramRun = test::CommandRun;

class BrellixProgram : public ::testing::Test {
  protected:
    test::TestMachine machine;

    ProgramRun Start(const std::string& program, const std::vector<std::string>& arguments) {
        std::string command = std::string(BRX_APP_DIR) + "/" + program + " --machine " +
                              test::shellQuoted(machine.dir());
        for (const std::string& argument : arguments) command += " " + test::shellQuoted(argument);
        return test::runCommand(command);
    }

    std::string ProgramFile(const std::string& name) {
        return machine.layout().programDirectory + "\\" + name;
    }

    // brxset.ini from sections of "key=value" lines; configurations have their own sections.
    void Settings(const std::map<std::string, std::vector<std::string>>& sections) {
        std::string text = "[BackupPreferences]\r\ncurconfig=1\r\n";
        for (const auto& [section, lines] : sections) {
            text += "[" + section + "]\r\n";
            for (const std::string& line : lines) text += line + "\r\n";
        }
        machine.writeFile(ProgramFile("brxset.ini"), text);
    }
    // The what-to-back-up list of a configuration with exactly these items ticked.
    static std::vector<std::string> Ticks(std::initializer_list<int> items) {
        std::vector<std::string> lines;
        for (int i = 0; i < 21; ++i)
            lines.push_back(std::to_string(i) + "=" +
                            (std::find(items.begin(), items.end(), i) != items.end() ? "1" : "0"));
        return lines;
    }
    static int Count(const std::string& text, const std::string& part) {
        int count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(BrellixProgram, ScheduleWithAnUnknownItemEndsAtOnceWithoutOutput) {
    for (const char* program : {"brellix2k", "brellixnt"}) {
        SCOPED_TRACE(program);
        const ProgramRun run = Start(program, {"--batch", "schedule", "x"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(machine.exists(ProgramFile("brx2kdir.ini")));
    }
}

TEST_F(BrellixProgram, CleanDeleteRemovesTheFileAndTheCleanupShortcut) {
    const std::string startup =
        machine.layout().profileDirectory + "\\Start Menu\\Programs\\Startup\\";
    machine.writeFile(ProgramFile("brxset.ini"),
                      "[DefaultDirectories]\r\nStartUp=" + startup + "\r\n");
    machine.writeFile("C:\\leftover.bat", "@echo off\r\n");
    machine.writeFile(startup + "cleanup.lnk", "link");
    machine.writeFile(startup + "other.lnk", "link");

    const ProgramRun run = Start("brellix2k", {"--batch", "clean", "delete", "C:\\leftover.bat"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_FALSE(machine.exists("C:\\leftover.bat"));
    EXPECT_FALSE(machine.exists(startup + "cleanup.lnk"));
    EXPECT_TRUE(machine.exists(startup + "other.lnk"));
}

TEST_F(BrellixProgram, BatchPrintsMessagesAndReportsAFailedRunInItsStatus) {
    // brxset.ini cannot be written: a directory stands in its way.
    std::filesystem::create_directories(machine.host(ProgramFile("brxset.ini")));

    const ProgramRun run = Start("brellixnt", {"--batch", "schedule", "s"});

    EXPECT_NE(run.status, 0);
    const std::string expected = "Brellix NT: Unable to write to " + ProgramFile("brxset.ini");
    EXPECT_NE(run.out.find(expected + "\n"), std::string::npos) << run.out;
}

// The value of `key` in brxset.ini, looked up as text ("" when missing).
std::string SettingValue(const std::string& ini, const std::string& key) {
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// An unattended DorAdur restarts the machine; the next batch start completes it exactly as the
// window's first showing does, and prints the status text.
TEST_F(BrellixProgram, BatchCompletesTheDorAdurOfTheLastStartAndPrintsTheStatusText) {
    const ProgramRun dorAdur = Start("brellix2k", {"--batch", "schedule", "r"});
    EXPECT_EQ(dorAdur.status, 0) << dorAdur.out;
    EXPECT_EQ(SettingValue(machine.readFile(ProgramFile("brxset.ini")), "JustDone"), "1");

    const ProgramRun next = Start("brellix2k", {"--batch", "schedule", "s"});
    EXPECT_EQ(next.status, 0) << next.out;
    const std::string ini = machine.readFile(ProgramFile("brxset.ini"));
    EXPECT_EQ(SettingValue(ini, "JustDone"), "0");
    const std::string reduction = SettingValue(ini, "LastReduction");
    ASSERT_FALSE(reduction.empty());
    EXPECT_GT(std::stol(reduction), 0);
    EXPECT_NE(next.out.find("Status: Welcome to Brellix."), std::string::npos) << next.out;
    EXPECT_NE(next.out.find(" and reduced the registry by " + reduction + "kb."), std::string::npos)
        << next.out;
}

// A hive that DorAdur cannot save is named, and the batch run says it failed.
TEST_F(BrellixProgram, BatchDorAdurThatCannotHandleAHiveListsItAndFails) {
    const std::string software =
        machine.host(machine.layout().systemDirectory + "\\config\\SOFTWARE");
    std::filesystem::resize_file(software, 0x1800);

    const ProgramRun run = Start("brellix2k", {"--batch", "schedule", "r"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("\n  SOFTWARE key\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("DorAdur NOT Successful."), std::string::npos) << run.out;
    EXPECT_EQ(SettingValue(machine.readFile(ProgramFile("brxset.ini")), "JustDone"), "");
}

TEST_F(BrellixProgram, TheStatusOfAScheduledStartCollectsEveryRun) {
    struct Case {
        const char* name;
        std::vector<std::string> first;  // BackupPreferences1
        std::vector<std::string> ticks;  // Checks1
        bool secondRuns;
        const char* printed;
    };
    // Configuration 1 either loses a file (the run goes on) or cannot write its set at all (the
    // run ends, and so does the start); configuration 2 always works.
    const Case cases[] = {
        {"a file is missing", {"Target=C:\\BK1"}, Ticks({7, 8}), true, "  C:\\bootfont.bin\n"},
        {"the run ends",
         {"Target=C:\\BK1", "BackupType=3", "NewBackupType=1"},
         Ticks({7}),
         false,
         "WARNING:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(machine.host("C:\\BK1"));
        std::filesystem::remove_all(machine.host("C:\\BK2"));
        std::filesystem::remove(machine.host("C:\\bootfont.bin"));
        // Where the set wants its packed boot.ini, a folder is in the way.
        if (!c.secondRuns) std::filesystem::create_directories(machine.host("C:\\BK1\\boot.inz"));
        Settings({{"BackupPreferences1", c.first},
                  {"Checks1", c.ticks},
                  {"BackupPreferences2", {"Target=C:\\BK2", "BackupType=3", "NewBackupType=1"}},
                  {"Checks2", Ticks({1})}});

        const ProgramRun run = Start("brellix2k", {"--batch", "schedule", "1", "2"});

        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
        EXPECT_EQ(machine.exists("C:\\BK2\\autoexec.ntz"), c.secondRuns) << run.out;
    }
}

TEST_F(BrellixProgram, DisketteRequestsThatNobodyAnswersEndTheRunAtOnce) {
    struct Case {
        const char* name;
        std::string answers;  // what the --answers file holds
        const char* printed;
    };
    const Case cases[] = {
        {"nobody there", "",
         "WARNING:\n  The following file(s) could not be copied:\n  \n  Backup Canceled\n"},
        // Someone said OK but put no disk in: nothing can be written, and the run says so.
        {"OK without a disk", "Ok\n", "Brellix 2000: Unable to create A:\\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(machine.dir() + "/A");  // no diskette in A:
        Settings({{"BackupPreferences1", {"Target=A:\\"}}, {"Checks1", Ticks({1})}});
        const std::string answers = machine.dir() + "/answers.txt";
        std::ofstream(answers, std::ios::trunc) << c.answers;

        const ProgramRun run =
            Start("brellix2k", {"--batch", "--answers", answers, "schedule", "1"});

        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(Count(run.out, "Insert Disk - Brellix 2000: Please insert a disk."), 1)
            << run.out;
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Not enough room"), std::string::npos) << run.out;
    }
}

TEST_F(BrellixProgram, ADorAdurThatRestartsTheMachineEndsWithItsTrueStatus) {
    // Without the restore right no hive can be replaced: the warning list asks to restart, and
    // the restart that follows must not turn the failure into success.
    for (const char* right : {"1", "0"}) {
        SCOPED_TRACE(std::string("Restore=") + right);
        machine.setMachineValue("Privileges", "Restore", right);
        const ProgramRun run = Start("brellix2k", {"--batch", "schedule", "r"});
        const bool failed = std::string(right) == "0";
        EXPECT_EQ(run.status, failed ? 1 : 0) << run.out;
        EXPECT_EQ(run.out.find("DorAdur NOT Successful") != std::string::npos, failed) << run.out;
    }
}

TEST_F(BrellixProgram, ACommandLineThatAsksForNothingEndsWithoutAWindow) {
    // No display is needed: the window's start ends before it would open one.
    const ProgramRun run = Start("brellix2k", {"BOOTUP"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find("platform plugin"), std::string::npos) << run.err;
}

// A backup killed at any moment (the machine loses power, the process is killed) never spoils
// the restore: "Most Recent Backup" is always a set whose run ended.
TEST(BrellixKilled, ABackupKilledAtAnyMomentLeavesTheMostRecentBackupRestorable) {
    test::ProgramOnMachine m;
    test::TestMachine& machine = m.machine;
    const std::string program = std::string(BRX_APP_DIR) + "/brellix2k";
    const std::string settings = machine.layout().programDirectory + "\\brxset.ini";
    // The registry and the boot files, then a package that keeps the run busy for a while.
    machine.writeFile(settings,
                      "[BackupPreferences]\r\ncurconfig=1\r\nMaxNum=100\r\n"
                      "[BackupPreferences1]\r\nTarget=C:\\BK\r\n"
                      "[MultiFiles0]\r\nFileName=Data\r\nFileType0=\"|C:\\DATA\\*.bin\"\r\n"
                      "Path=C:\\DATA\\\r\nCheck1=1\r\n");
    std::string data(6'000'000, '\0');
    std::uint32_t seed = 1;
    for (char& c : data) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    machine.writeFile("C:\\DATA\\data.bin", data);
    const std::string target = machine.host("C:\\BK");
    const auto setDirectories = [&] {
        std::vector<std::string> found;
        if (std::filesystem::exists(target))
            for (const auto& set : std::filesystem::directory_iterator(target))
                found.push_back(set.path().string());
        return found;
    };
    // Starts the program in batch mode with `item` after "schedule", and kills it as soon as
    // `due` says so, given the set directory the run made (empty until there is one).
    const auto start = [&](const char* item, const std::function<bool(const std::string&)>& due) {
        const std::vector<std::string> before = setDirectories();
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(program.c_str(), program.c_str(), "--machine", machine.dir().c_str(), "--batch",
                  "schedule", item, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            std::string made;
            for (const std::string& set : setDirectories())
                if (std::find(before.begin(), before.end(), set) == before.end()) made = set;
            if (due(made)) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return status;
    };
    const auto never = [](const std::string&) { return false; };
    const auto size = [](const std::string& file) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(file, error);
        return error ? std::uintmax_t{0} : bytes;
    };

    // The names in a set directory on the host, sorted.
    const auto contents = [](const std::string& hostDirectory) {
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(hostDirectory))
            names.push_back(file.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    ASSERT_EQ(start("1", never), 0);
    ASSERT_EQ(setDirectories().size(), 1u);
    const std::string first = setDirectories().front();
    const std::vector<std::string> complete = contents(first);
    const std::uintmax_t dataSize = size(first + "/Data.zip");
    ASSERT_GT(dataSize, 0u);

    // Killed at many points of a run: as soon as its set exists, while the registry is saved,
    // and all through its largest archive, the last time just before that archive is done.
    std::vector<std::function<bool(const std::string&)>> points = {
        [](const std::string& set) { return !set.empty(); },
        [&](const std::string& set) { return size(set + "/registry.daz") > 0; },
        [&](const std::string& set) { return std::filesystem::exists(set + "/win.inz"); },
    };
    // The archive grows under its temporary name until it is complete.
    for (int percent : {1, 20, 40, 60, 80, 95})
        points.push_back([&, percent](const std::string& set) {
            const std::string growing = set + "/Data.zip" + backup::kTemporaryArchiveSuffix;
            return size(growing) * 100 >= dataSize * percent;
        });
    for (const auto& due : points) start("1", due);

    // The next start (one that only opens the program) clears what the killed runs left behind.
    ASSERT_EQ(start("s", never), 0);
    core::Program& restoring = m.Start();
    backup::BackupSets sets(restoring.platform, restoring.ui, restoring.paths.settingsFile);
    int unfinished = 0;
    for (const std::string& set : sets.Entries()) {
        if (sets.IsUnfinished(set)) ++unfinished;
        for (const auto& file : std::filesystem::directory_iterator(machine.host(set)))
            EXPECT_EQ(file.path().string().find(backup::kTemporaryArchiveSuffix), std::string::npos)
                << file.path();
    }
    RecordProperty("UnfinishedSets", unfinished);
    EXPECT_GT(unfinished, 0) << "no kill cut a run off";

    std::string restoredFrom;
    restore::RestorePage page(restoring,
                              [&](const std::string& path, restore::RestoreSourceKind kind,
                                  const restore::RestoreExtents& extents) {
                                  restoredFrom = path.substr(0, path.rfind('\\') + 1);
                                  restore::RestoreRun(restoring).RunRestore(path, kind, extents);
                              });
    page.Load();
    page.source = restore::kBrellixBackupsSource;
    page.FillBackupList();
    page.ChooseBackup(0);
    page.ClickWinCrash(true);
    page.ClickWinUsers(true);
    page.RestoreClick();

    // The set restored from is whole: every archive the complete run wrote, each one intact.
    ASSERT_FALSE(restoredFrom.empty()) << ::testing::PrintToString(m.ui().Messages());
    EXPECT_EQ(contents(machine.host(restoredFrom)), complete) << restoredFrom;
    for (const std::string& name : complete)
        EXPECT_EQ(
            std::system(("unzip -tqq " + test::shellQuoted(machine.host(restoredFrom + name)) +
                         " >/dev/null 2>&1")
                            .c_str()),
            0)
            << name;
    EXPECT_FALSE(restoring.run.error) << ::testing::PrintToString(restoring.run.warnings);
    EXPECT_EQ(m.restarts(), 1);
    ASSERT_FALSE(m.ui().Messages().empty());
    EXPECT_NE(m.ui().Messages().back().find(" files restored."), std::string::npos)
        << ::testing::PrintToString(m.ui().Messages());
}

}  // namespace
}  // namespace brx
