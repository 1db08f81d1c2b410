// The executables' own options, before the program's command-line words.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brx::app {

// What a rescue from a terminal asks for, beside the program's own words.
enum class RescueAction { None, ListSets, Restore, UndoDorAdur, Extract };

struct Options {
    std::string machine;             // --machine DIR (empty: $BRELLIX_MACHINE or the demo)
    bool batch = false;              // --batch: no window, messages on standard output
    bool help = false;               // --help: the usage, nothing else
    std::string answers;             // --answers FILE: one answer per line for questions
    std::vector<std::string> words;  // the program's own command line (masks for --extract)

    RescueAction action = RescueAction::None;
    std::string restoreSource;            // --restore SOURCE
    std::string extent = "registry";      // --extent registry|windows|all
    std::string archive;                  // --extract ARCHIVE
    std::string extractTo = "original";   // --to original|temp|FOLDER
    std::optional<std::string> password;  // --password P
    std::string diskCommand;              // --disk-command CMD
};

// What --help prints after the "usage:" line's program name.
extern const char* const kUsageText;

// nullopt with `error` set when the options are wrong.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

}  // namespace brx::app
