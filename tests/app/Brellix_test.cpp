/*
 * Runs the brellix2k and brellixnt executables as child processes against a temporary test machine
 * and checks their exit status, standard output, standard error and the files they leave behind.
 * Start builds one shell command, with every argument single-quoted and standard error sent to a
 * file in the machine directory. It reads standard output through a pipe and returns all three
 * results in a ProgramRun. Windows-side paths are built with ProgramFile, and values are read back
 * from brxset.ini text with SettingValue, so the tests check the program's own settings file.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "support/TestMachine.h"

namespace brx {
namespace {

// Result of one run; status stays -1 when popen fails or the child did not exit normally, and out
// and err then stay empty or partial.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Makes text one POSIX shell word: it is wrapped in single quotes, and each embedded quote becomes
// '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Whole file as a string; a file that cannot be opened or is empty gives "".
std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets a fresh TestMachine, whose directory is passed to every started program with
// --machine.
class BrellixProgram : public ::testing::Test {
protected:
    test::TestMachine machine;

    // Command shape: BRX_APP_DIR/program --machine 'dir' 'arg'... 2>'dir/stderr.txt'. Standard
    // error goes to a file, so only the stdout pipe has to be drained while the child runs.
    ProgramRun Start(const std::string& program, const std::vector<std::string>& arguments)
    {
        std::string command = std::string(BRX_APP_DIR) + "/" + program + " --machine "
                              + Quoted(machine.dir());
        for (const std::string& argument : arguments) command += " " + Quoted(argument);
        // The 2> redirection truncates this file each time, so err holds only the latest run's
        // output.
        const std::string errFile = machine.dir() + "/stderr.txt";
        command += " 2>" + Quoted(errFile);

        ProgramRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        std::array<char, 4096> buffer;
        // Reads in 4096-byte chunks until fread returns 0 at end of stream.
        for (std::size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            run.out.append(buffer.data(), got);
        // pclose waits for the child and returns a wait status, not the exit code itself.
        const int status = pclose(pipe);
        // A child ended by a signal is reported as -1, like a failed popen.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read only after pclose, when the child can no longer write to the file.
        run.err = Slurp(errFile);
        return run;
    }

    // A Windows path inside the machine, joined with a backslash, for use with the machine's file
    // calls and in expected messages.
    std::string ProgramFile(const std::string& name)
    {
        return machine.layout().programDirectory + "\\" + name;
    }
};

TEST_F(BrellixProgram, ScheduleWithAnUnknownItemEndsAtOnceWithoutOutput)
{
    for (const char* program : {"brellix2k", "brellixnt"}) {
        SCOPED_TRACE(program);
        const ProgramRun run = Start(program, {"--batch", "schedule", "x"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        // An unknown item must not even create brx2kdir.ini in the program directory.
        EXPECT_FALSE(machine.exists(ProgramFile("brx2kdir.ini")));
    }
}

TEST_F(BrellixProgram, CleanDeleteRemovesTheFileAndTheCleanupShortcut)
{
    const std::string startup = machine.layout().profileDirectory + "\\Start Menu\\Programs\\Startup\\";
    // brxset.ini names the Startup folder, which tells the clean run where to look for
    // cleanup.lnk.
    machine.writeFile(ProgramFile("brxset.ini"), "[DefaultDirectories]\r\nStartUp=" + startup + "\r\n");
    machine.writeFile("C:\\leftover.bat", "@echo off\r\n");
    machine.writeFile(startup + "cleanup.lnk", "link");
    machine.writeFile(startup + "other.lnk", "link");

    const ProgramRun run = Start("brellix2k", {"--batch", "clean", "delete", "C:\\leftover.bat"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_FALSE(machine.exists("C:\\leftover.bat"));
    EXPECT_FALSE(machine.exists(startup + "cleanup.lnk"));
    // Only cleanup.lnk is removed; a neighbouring shortcut stays.
    EXPECT_TRUE(machine.exists(startup + "other.lnk"));
}

TEST_F(BrellixProgram, BatchPrintsMessagesAndReportsAFailedRunInItsStatus)
{
    // brxset.ini cannot be written: a directory stands in its way.
    std::filesystem::create_directories(machine.host(ProgramFile("brxset.ini")));

    const ProgramRun run = Start("brellixnt", {"--batch", "schedule", "s"});

    EXPECT_NE(run.status, 0);
    const std::string expected = "Brellix NT: Unable to write to " + ProgramFile("brxset.ini");
    // Appending "\n" requires the message to end a line on standard output, not only to appear in
    // it.
    EXPECT_NE(run.out.find(expected + "\n"), std::string::npos) << run.out;
}

// The value of `key` in brxset.ini, looked up as text ("" when missing).
std::string SettingValue(const std::string& ini, const std::string& key)
{
    // Sections are not considered: the first line in any section that starts with key= wins.
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);) {
        // brxset.ini uses CRLF line ends; the trailing CR left by getline is dropped before
        // comparing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // rfind with position 0 is a prefix test. Because "=" is part of the prefix, key JustDone
        // matches "JustDone=1" and yields "1", but does not match "JustDoneX=1".
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// An unattended DorAdur restarts the machine; the next batch start completes it exactly as the
// window's first showing does, and prints the status text.
TEST_F(BrellixProgram, BatchCompletesTheDorAdurOfTheLastStartAndPrintsTheStatusText)
{
    const ProgramRun dorAdur = Start("brellix2k", {"--batch", "schedule", "r"});
    EXPECT_EQ(dorAdur.status, 0) << dorAdur.out;
    // After the DorAdur run, JustDone=1 marks it as waiting for the next start.
    EXPECT_EQ(SettingValue(machine.readFile(ProgramFile("brxset.ini")), "JustDone"), "1");

    const ProgramRun next = Start("brellix2k", {"--batch", "schedule", "s"});
    EXPECT_EQ(next.status, 0) << next.out;
    const std::string ini = machine.readFile(ProgramFile("brxset.ini"));
    // The next start completes it and sets JustDone back to 0 and stores LastReduction.
    EXPECT_EQ(SettingValue(ini, "JustDone"), "0");
    const std::string reduction = SettingValue(ini, "LastReduction");
    ASSERT_FALSE(reduction.empty());
    EXPECT_GT(std::stol(reduction), 0);
    EXPECT_NE(next.out.find("Status: Welcome to Brellix."), std::string::npos) << next.out;
    // The printed reduction must be the same number that was stored in brxset.ini.
    EXPECT_NE(next.out.find(" and reduced the registry by " + reduction + "kb."), std::string::npos)
        << next.out;
}

// A hive that DorAdur cannot save is named, and the batch run says it failed.
TEST_F(BrellixProgram, BatchDorAdurThatCannotHandleAHiveListsItAndFails)
{
    const std::string software =
        machine.host(machine.layout().systemDirectory + "\\config\\SOFTWARE");
    // Shrinks the SOFTWARE hive file on the host to 0x1800 bytes, so DorAdur cannot save that
    // hive.
    std::filesystem::resize_file(software, 0x1800);

    const ProgramRun run = Start("brellix2k", {"--batch", "schedule", "r"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("\n  SOFTWARE key\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("DorAdur NOT Successful."), std::string::npos) << run.out;
    // "" here means the failed run never wrote JustDone at all.
    EXPECT_EQ(SettingValue(machine.readFile(ProgramFile("brxset.ini")), "JustDone"), "");
}

TEST_F(BrellixProgram, ACommandLineThatAsksForNothingEndsWithoutAWindow)
{
    // No display is needed: the window's start ends before it would open one.
    const ProgramRun run = Start("brellix2k", {"BOOTUP"});
    EXPECT_EQ(run.status, 0);
    // Standard error must not mention a platform plugin, which is taken here as the sign that no
    // window was attempted.
    EXPECT_EQ(run.err.find("platform plugin"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace brx
