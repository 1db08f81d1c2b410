/*
 * Parses the executables' own options into Options and leaves every other argument as the
 * program's words. Each argument starting with -- is looked up in a table that says whether it
 * takes the next argument as its value. Apply then stores the option, and the four rescue actions
 * go through SetAction so only one can be chosen. After the loop, the rules that span several
 * options are checked: --extent needs --restore, --to needs --extract, and any rescue action
 * forces batch mode.
 */
#include "app/brellix/Options.h"

#include <map>

namespace brx::app {

// Printed right after the program name, so it starts with a space; continuation lines are indented
// to sit under the first option.
const char* const kUsageText =
    " [--machine DIR] [--batch] [--answers FILE] [--disk-command CMD] [--password P]\n"
    "          [--list-sets | --restore SOURCE [--extent registry|windows|all] |\n"
    "           --undo-doradur | --extract ARCHIVE [--to original|temp|FOLDER] [MASK...]]\n"
    "          [WORDS...]\n"
    "\n"
    "  --machine DIR       the machine to work on (default $BRELLIX_MACHINE, else the demo)\n"
    "  --batch             no window: messages on standard output, progress on standard error\n"
    "  --answers FILE      one answer a line for the questions of a batch run\n"
    "  --disk-command CMD  run for every disk request nobody answered, with BRX_DISK_PROMPT,\n"
    "                      BRX_DISK_CAPTION, BRX_DISK_DRIVE and BRX_DISK_MEDIA (the drive's\n"
    "                      host folder) in its environment; exit status 0 means the disk is in\n"
    "  --password P        the password of an encrypted backup\n"
    "  --list-sets         the backup sets: number, name, folder, date, whether it is there\n"
    "  --restore SOURCE    restore from `latest`, a set's number or name, `spare`, `repair` or\n"
    "                      a Windows folder (a diskette or a plain set), then restart\n"
    "  --extent            registry (default), windows (also the boot and command files) or\n"
    "                      all (also the user's profile folders)\n"
    "  --undo-doradur      put back the registry as it was before the last DorAdur\n"
    "  --extract ARCHIVE   extract the entries matching MASK (all without one) to the original\n"
    "                      place, the Temp folder or FOLDER\n"
    "  --help              this text\n"
    "\n"
    "The rescue options imply --batch. WORDS are the program's own command line: bootup,\n"
    "schedule 1 r s, clean ..., temporary.\n";

namespace {

enum class Takes { Nothing, Value };

// Built once on first call. The keys are the exact spellings accepted, so an abbreviation or an
// --option=value form is reported as an unknown option.
const std::map<std::string, Takes>& KnownOptions() {
    static const std::map<std::string, Takes> known = {
        {"--batch", Takes::Nothing},     {"--help", Takes::Nothing},
        {"--list-sets", Takes::Nothing}, {"--undo-doradur", Takes::Nothing},
        {"--machine", Takes::Value},     {"--answers", Takes::Value},
        {"--restore", Takes::Value},     {"--extent", Takes::Value},
        {"--extract", Takes::Value},     {"--to", Takes::Value},
        {"--password", Takes::Value},    {"--disk-command", Takes::Value},
    };
    return known;
}

// A second rescue action fails even when it is the same one, e.g. --list-sets given twice.
bool SetAction(Options& options, RescueAction action, const std::string& option,
               std::string& error) {
    if (options.action != RescueAction::None) {
        error = option +
                " cannot be combined with another of --list-sets, --restore, "
                "--undo-doradur and --extract";
        return false;
    }
    options.action = action;
    return true;
}

// Each test is independent and the names are distinct, so at most one branch applies. The value is
// empty for options that take none, and a repeated value option such as --machine overwrites the
// earlier value.
bool Apply(Options& options, const std::string& option, const std::string& value,
           std::string& error) {
    if (option == "--batch") options.batch = true;
    if (option == "--help") options.help = true;
    if (option == "--machine") options.machine = value;
    if (option == "--answers") options.answers = value;
    if (option == "--password") options.password = value;
    if (option == "--disk-command") options.diskCommand = value;
    if (option == "--to") options.extractTo = value;
    if (option == "--extent") {
        // The check is case-sensitive; a rejected value leaves extent at what it was, and parsing
        // stops.
        if (value != "registry" && value != "windows" && value != "all") {
            error = "--extent takes registry, windows or all, not \"" + value + "\"";
            return false;
        }
        options.extent = value;
    }
    if (option == "--list-sets") return SetAction(options, RescueAction::ListSets, option, error);
    if (option == "--undo-doradur")
        return SetAction(options, RescueAction::UndoDorAdur, option, error);
    if (option == "--restore") {
        // The value is stored before SetAction runs, so a rejected second action has still written
        // its value, but the whole parse fails anyway.
        options.restoreSource = value;
        return SetAction(options, RescueAction::Restore, option, error);
    }
    if (option == "--extract") {
        options.archive = value;
        return SetAction(options, RescueAction::Extract, option, error);
    }
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    bool wordsOnly = false;
    bool extentGiven = false;
    bool toGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Anything not starting with --, including a lone -, is a word; after -- every argument is
        // a word, even one that starts with --.
        if (wordsOnly || argument.rfind("--", 0) != 0) {
            options.words.push_back(argument);
            continue;
        }
        if (argument == "--") {
            wordsOnly = true;
            continue;
        }
        const auto known = KnownOptions().find(argument);
        if (known == KnownOptions().end()) {
            error = "unknown option " + argument;
            return std::nullopt;
        }
        std::string value;
        // The value is always the next argument, even if that argument starts with --, e.g.
        // --machine --batch sets machine to "--batch".
        if (known->second == Takes::Value) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return std::nullopt;
            }
            value = arguments[++i];
        }
        // Recorded here because Apply leaves no trace of whether extent or extractTo still holds
        // its default.
        extentGiven |= argument == "--extent";
        toGiven |= argument == "--to";
        if (!Apply(options, argument, value, error)) return std::nullopt;
    }
    // Checked after the loop, so the order does not matter: --extent windows --restore latest is
    // accepted.
    if (extentGiven && options.action != RescueAction::Restore) {
        error = "--extent belongs to --restore";
        return std::nullopt;
    }
    if (toGiven && options.action != RescueAction::Extract) {
        error = "--to belongs to --extract";
        return std::nullopt;
    }
    if (options.action != RescueAction::None) {
        // Extract is the only action that takes words, as its masks; the others report the first
        // stray word.
        if (options.action != RescueAction::Extract && !options.words.empty()) {
            error = "the rescue options take no words: " + options.words.front();
            return std::nullopt;
        }
        // Rescue actions run without a window, so they imply batch even when --batch is absent.
        options.batch = true;
    }
    return options;
}

}  // namespace brx::app
