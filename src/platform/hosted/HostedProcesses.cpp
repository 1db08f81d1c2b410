/*
 * Runs the machine's Windows command lines as host processes. `run` and `winExec` split the line
 * into words and hand them to `execute`. `execute` either maps the program to a host command from
 * `m_machine.programs`, turning path arguments into host paths, or handles cmd, expand and notepad
 * itself; any other program is not started. Children that are not waited for are kept in
 * `m_detached` and reaped without blocking at the start of each `run` or `winExec` and at
 * destruction. A waited-for child is polled every 5 ms, with `pump` called between polls.
 */
#include "platform/hosted/HostedProcesses.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/hosted/Expand.h"
#include "platform/hosted/IniText.h"

// Passed to `posix_spawnp` so that each child gets this program's own environment.
extern char** environ;

namespace brx::platform::hosted {

namespace {

// WinExec's answers: above 31 means started.
constexpr std::uint32_t kWinExecStarted = 33;
// Returned by `winExec` for every command that was not started, whatever the cause.
constexpr std::uint32_t kWinExecFileNotFound = 2;

// Lower-cases the file name and strips one of four extensions, but only when something is left
// before it: "C:\Tools\CMD.EXE" gives "cmd", while ".exe" alone stays ".exe".
std::string programStem(const std::string& program) {
    std::string name = lowerCase(windowsFileName(program));
    for (const char* extension : {".exe", ".com", ".bat", ".cmd"}) {
        const std::size_t length = std::strlen(extension);
        if (name.size() > length && name.compare(name.size() - length, length, extension) == 0)
            return name.substr(0, name.size() - length);
    }
    return name;
}

// Any dot in the file name counts, so "a.b" is taken as named in full and `locate` then tries only
// that name.
bool hasExtension(const std::string& program) {
    return windowsFileName(program).find('.') != std::string::npos;
}

// Splits a host command at blanks; double quotes group.
std::vector<std::string> splitHostCommand(const std::string& command) {
    return splitCommandLine(command);
}

}  // namespace

// Quotes toggle grouping and are dropped, and they make a word even when it is empty: `a "" b`
// gives "a", "", "b", and `"a b"c` gives "a bc". There is no escape for a quote.
std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

HostedProcesses::~HostedProcesses() {
    reapFinished();
}

void HostedProcesses::reapFinished() {
    // A nonzero answer means the child has ended and is now reaped, or `waitpid` failed (-1);
    // either way the pid is dropped. An answer of 0 means the child still runs, so it is kept.
    std::erase_if(m_detached, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

// Where Windows looks for a program named without a directory: the program's own directory,
// the current directory, the System directory and the Windows directory.
std::optional<std::string> HostedProcesses::locate(const std::string& program,
                                                   const std::string& workingDirectory) {
    std::vector<std::string> names{program};
    // Without an extension, the names are tried as .exe, then .com, then bare, in that order.
    if (!hasExtension(program)) names = {program + ".exe", program + ".com", program};
    // A backslash, slash or colon means a directory is given. The single empty directory then
    // makes the loop test the name exactly as given, without searching.
    const bool hasDirectory = program.find_first_of("\\/:") != std::string::npos;
    std::vector<std::string> directories;
    if (hasDirectory) {
        directories.emplace_back();
    } else {
        directories = {windowsParent(m_machine.programPath), workingDirectory,
                       m_machine.systemDirectory, m_machine.windowsDirectory};
    }
    for (const auto& directory : directories) {
        // Skips a search directory that is empty, such as an empty working directory.
        if (!hasDirectory && directory.empty()) continue;
        for (const auto& name : names) {
            const std::string candidate =
                hasDirectory ? name : directory + (directory.back() == '\\' ? "" : "\\") + name;
            auto info = m_files.stat(candidate);
            // A directory of that name is passed over, and the search goes on.
            if (info && !info->isDirectory()) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> HostedProcesses::mappedCommand(const std::string& program) {
    for (const auto& [key, command] : m_machine.programs) {
        // Matches by whole name without regard to case or by stem, so the key "setup.exe" also
        // matches "SETUP", "Setup.com" and "D:\setup.exe".
        if (equalNoCase(key, program) || programStem(key) == programStem(program)) return command;
    }
    return std::nullopt;
}

HostedProcesses::Started HostedProcesses::execute(const std::vector<std::string>& words,
                                                  const std::string& workingDirectory, bool wait,
                                                  const std::function<void()>& pump) {
    if (words.empty()) return {};
    const std::string& program = words.front();
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    const std::string hostDirectory =
        m_files.hostPath(workingDirectory).value_or(m_machine.machineDir);

    if (auto command = mappedCommand(program)) {
        std::vector<std::string> argv = splitHostCommand(*command);
        if (argv.empty()) return {};
        for (const auto& argument : arguments) {
            auto parsed = parseWindowsPath(argument);
            // Only arguments that parse as Windows paths on a drive with a host directory are
            // translated; all others pass unchanged.
            auto host = parsed ? m_files.hostPath(argument) : std::nullopt;
            argv.push_back(host ? *host : argument);
        }
        return spawn(argv, hostDirectory, wait, pump);
    }

    const std::string stem = programStem(program);
    // Without a mapping only these three are known, and each must still be found on the machine by
    // `locate`.
    if (stem != "cmd" && stem != "expand" && stem != "notepad") return {};
    if (!locate(program, workingDirectory)) return {};
    if (stem == "cmd") return runInterpreter(arguments, workingDirectory, wait, pump);
    if (stem == "expand") return runExpand(arguments);
    if (arguments.empty()) return {};
    // Notepad takes the rest of its command line as one file name, blanks and all.
    std::string name;
    // Joins words with single blanks, so runs of blanks or tabs in the original line become one.
    for (const auto& argument : arguments) name += (name.empty() ? "" : " ") + argument;
    auto file = m_files.hostPath(name);
    if (!file) return {};
    std::vector<std::string> argv = splitHostCommand(m_machine.viewer);
    if (argv.empty()) return {};
    argv.push_back(*file);
    return spawn(argv, hostDirectory, wait, pump);
}

HostedProcesses::Started HostedProcesses::runInterpreter(const std::vector<std::string>& words,
                                                         const std::string& workingDirectory,
                                                         bool wait,
                                                         const std::function<void()>& pump) {
    // "/c COMMAND" and "/k COMMAND" run the command; the interpreter alone has nothing to do.
    std::size_t first = 0;
    // Skips leading two-character switches. /c or /k ends the scan, and any other switch is passed
    // over: `/q /c dir` leaves the command "dir".
    while (first < words.size() && words[first].size() == 2 && words[first][0] == '/') {
        const char option =
            static_cast<char>(std::tolower(static_cast<unsigned char>(words[first][1])));
        ++first;
        if (option == 'c' || option == 'k') break;
    }
    // The interpreter with no command counts as started and ends with 0.
    if (first >= words.size()) return {true, 0};
    const std::vector<std::string> command(words.begin() + static_cast<std::ptrdiff_t>(first),
                                           words.end());
    // Under the interpreter, expand runs directly, without a mapping lookup or `locate`.
    if (programStem(command.front()) == "expand")
        return runExpand({command.begin() + 1, command.end()});
    // Any other command goes back through `execute`, so it may be mapped or be another
    // interpreter.
    Started inner = execute(command, workingDirectory, wait, pump);
    // The interpreter itself started; a command it cannot find ends it with code 1.
    return inner.started ? inner : Started{true, 1};
}

HostedProcesses::Started HostedProcesses::runExpand(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    // Words starting with - or / are switches and are ignored; exactly two paths must remain, the
    // source and the target.
    for (const auto& argument : arguments)
        if (!argument.empty() && argument[0] != '-' && argument[0] != '/')
            paths.push_back(argument);
    if (paths.size() != 2) return {true, 1};
    auto source = m_files.hostPath(paths[0]);
    auto target = m_files.hostPath(paths[1]);
    if (!source || !target) return {true, 1};
    // Expand writes like any program: not onto a CD, not onto a drive without media.
    if (m_files.driveType(paths[1]) == DriveType::CdRom || !m_files.driveReady(paths[1]))
        return {true, 1};
    return {true, expandFile(*source, *target) ? 0u : 1u};
}

HostedProcesses::Started HostedProcesses::spawn(const std::vector<std::string>& argv,
                                                const std::string& hostDirectory, bool wait,
                                                const std::function<void()>& pump) {
    std::vector<char*> raw;
    // `posix_spawnp` takes `char*` entries; the strings in `argv` outlive the call.
    for (const auto& word : argv) raw.push_back(const_cast<char*>(word.c_str()));
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, hostDirectory.c_str());
    pid_t pid = 0;
    // `posix_spawnp` searches PATH for `raw[0]` when it contains no slash.
    const int failed = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return {};
    if (!wait) {
        // A child not waited for is kept for later reaping and reported as ended with 0.
        m_detached.push_back(pid);
        return {true, 0};
    }
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // If `waitpid` fails, the program still counts as started and ends with 1.
        if (done < 0) return {true, 1};
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A program that cannot be executed ends at once with 127 from the spawn's own shell rules.
    if (WIFEXITED(status)) return {true, static_cast<std::uint32_t>(WEXITSTATUS(status))};
    // A child ended by a signal is reported as exit code 1.
    return {true, 1};
}

std::optional<std::uint32_t> HostedProcesses::run(const std::string& commandLine,
                                                  const std::string& workingDirectory, ShowWindow,
                                                  const std::function<void()>& pump) {
    reapFinished();
    const std::string directory =
        workingDirectory.empty() ? windowsParent(m_machine.programPath) : workingDirectory;
    Started started = execute(splitCommandLine(commandLine), directory, true, pump);
    // nullopt only when nothing was started; an interpreter that cannot find its command still
    // returns 1.
    if (!started.started) return std::nullopt;
    return started.exitCode;
}

std::uint32_t HostedProcesses::winExec(const std::string& commandLine, ShowWindow) {
    reapFinished();
    Started started = execute(splitCommandLine(commandLine), windowsParent(m_machine.programPath),
                              false, nullptr);
    return started.started ? kWinExecStarted : kWinExecFileNotFound;
}

}  // namespace brx::platform::hosted
