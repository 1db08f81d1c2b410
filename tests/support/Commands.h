// Running other programs from a test: the program's own executables and the independent tools
// that check what it wrote.
#pragma once

#include <string>

namespace brx::test {

struct CommandRun {
    int status = -1;  // the exit status, -1 when the command did not end normally
    std::string out;
    std::string err;
};

// Runs a shell command line, with its output and its error output kept apart.
CommandRun runCommand(const std::string& commandLine);

// `text` as one word of a shell command line, whatever it holds.
std::string shellQuoted(const std::string& text);

}  // namespace brx::test
