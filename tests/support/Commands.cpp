/*
 * Runs shell command lines from tests, taking standard output through a pipe and error output
 * through a file in a temporary directory, and quotes text as one shell word.
 */
#include "support/Commands.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/TestMachine.h"

namespace brx::test {

CommandRun runCommand(const std::string& commandLine) {
    TempDir temp;
    const std::string errFile = temp.path() + "/stderr.txt";
    CommandRun run;
    // The parentheses make the error redirection cover the whole command line, even one joined
    // with ; or &&.
    FILE* pipe = popen(("(" + commandLine + ") 2>" + shellQuoted(errFile)).c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    for (std::size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.out.append(buffer.data(), got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    std::ostringstream text;
    text << in.rdbuf();
    run.err = text.str();
    return run;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // Each quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace brx::test
