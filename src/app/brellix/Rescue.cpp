/*
 * Carries out the terminal rescue actions of a batch run: listing backup sets, restoring, undoing
 * the last DorAdur and extracting from an archive. Except for a plain listing, RunRescue first
 * refuses a machine whose registry names the other edition's Windows, then dispatches to the
 * action. Each action checks its inputs before startup.MainWindowStart and returns 2 when it
 * cannot start. After that it drives the same pages the window uses, returning 1 when the run
 * failed or showed warnings, else 0. RunDiskCommand is the shell hook the batch interface calls
 * for disk requests.
 */
#include "app/brellix/Rescue.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "backup/BackupSets.h"
#include "platform/WindowsNames.h"
#include "registry/DorAdur.h"
#include "restore/ExtractorPage.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreSources.h"
#include "zip/Mask.h"
#include "zip/Paths.h"

namespace brx::app {

namespace {

constexpr const char* kNoSuchSet = "no backup set ";
constexpr const char* kSetFolderMissing = "the folder of backup set ";
constexpr const char* kNoSets = "there is no backup set to restore";
constexpr const char* kUnknownSource =
    "unknown source for --restore: give latest, a set's number or name (see --list-sets), "
    "spare, repair or a Windows folder";
constexpr const char* kNoSpare = "there is no spare registry (registry.daz in the Windows folder)";
constexpr const char* kNoRepair =
    "there are no repair copies (repair\\system in the Windows folder)";
constexpr const char* kNoFolder = "there is no folder ";
constexpr const char* kNoDrive = "there is no drive ";
constexpr const char* kRegistryOnly =
    " needs a backup set or a Windows folder: spare and repair restore only the registry";
constexpr const char* kOtherEdition = "this machine runs Windows ";
constexpr const char* kNotRestored = "nothing was restored";
constexpr const char* kNoDorAdur = "there is no DorAdur to undo (no ";
constexpr const char* kNoArchive = "there is no archive ";

using platform::Files;

// Keeps the backslash of a drive root: "C:\" has length 3 and stays, while "C:\X\" becomes "C:\X".
std::string WithoutBackslash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

// An empty path becomes a lone backslash.
std::string WithBackslash(std::string path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

// Any failed run or any warning list shown during the process gives 1.
int BatchStatus(const core::Program& program, const core::ScriptedUi& ui) {
    return program.run.AnyFailed() || ui.WarningListsShown() > 0 ? 1 : 0;
}

backup::BackupSets SetsOf(core::Program& program) {
    return backup::BackupSets(program.platform, program.ui, program.paths.settingsFile);
}

// Read only: a set whose folder is gone is shown as such, never dropped from the list.
int ListSets(core::Program& program, std::ostream& out) {
    backup::BackupSets sets = SetsOf(program);
    const std::vector<std::string> entries = sets.Entries();
    if (entries.empty()) out << "No backup sets.\n";
    Files& files = program.platform.files();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string folder = WithoutBackslash(entries[i]);
        // stat runs only for an existing directory, so a missing folder prints - as its date and
        // missing as its state.
        const auto info = files.isDirectory(folder) ? files.stat(folder) : std::nullopt;
        // Numbers count from 1 in the list's order, the same numbers --restore accepts.
        out << i + 1 << "  " << platform::fileNamePart(folder) << "  " << entries[i] << "  "
            << (info ? sets.FormatModified(info->modified) : std::string("-")) << "  "
            << (!info                                      ? "missing"
                : sets.IsUnfinished(WithBackslash(folder)) ? "unfinished"
                                                           : "present")
            << "\n";
    }
    return 0;
}

// Where a restore comes from, decided before the start-up touches anything.
struct Source {
    // One of the restore page's source choices; kNoSource until a source is resolved.
    int page = restore::kNoSource;
    std::string directory;  // a set's or a folder's, with its backslash; empty for the newest
    // True for a folder on a removable drive; it selects the diskette source and skips the folder
    // check.
    bool removable = false;
};

// Empty text is not a number, so an empty source is looked up as a name.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<Source> ResolveSource(core::Program& program, const std::string& source,
                                    const std::string& extent, std::string& error) {
    Files& files = program.platform.files();
    const std::vector<std::string> entries = SetsOf(program).Entries();
    // latest needs just one listed set whose folder still exists; the directory stays empty so the
    // restore picks the newest backup itself.
    if (source == "latest") {
        for (const std::string& entry : entries)
            if (files.isDirectory(WithoutBackslash(entry)))
                return Source{restore::kBrellixBackupsSource, "", false};
        error = kNoSets;
        return std::nullopt;
    }
    if (source == "spare" || source == "repair") {
        // Fills program.facts so the spare and repair flags describe this machine before they are
        // checked.
        core::ComputeStartupFacts(program);
        const bool spare = source == "spare";
        if (spare ? !program.facts.spareRegistry : !program.facts.repairCopy) {
            error = spare ? kNoSpare : kNoRepair;
            return std::nullopt;
        }
        // Spare and repair copies hold only the registry, so a wider extent is refused rather than
        // narrowed.
        if (extent != "registry") {
            error = "--extent " + extent + kRegistryOnly;
            return std::nullopt;
        }
        return Source{spare ? restore::kSpareRegistrySource : restore::kRepairRegistrySource, "",
                      false};
    }
    if (source.find(':') != std::string::npos || source.find('\\') != std::string::npos) {
        const std::string folder = WithoutBackslash(source);
        const auto type = files.driveType(folder.substr(0, 3));
        // Types up to NoRootDir mean the drive is unusable.
        if (type <= platform::DriveType::NoRootDir) {
            error = kNoDrive + folder.substr(0, 2);
            return std::nullopt;
        }
        const bool removable = type == platform::DriveType::Removable;
        // A diskette may still be the wrong one: the restore asks for the right disk itself.
        if (!removable && !files.isDirectory(folder)) {
            error = kNoFolder + source;
            return std::nullopt;
        }
        return Source{removable ? restore::kDisketteSource : restore::kBrellixBackupsSource,
                      WithBackslash(folder), removable};
    }
    // A number or a name from the list; of two sets with the same name the later one, as the
    // window's list takes it.
    std::optional<std::size_t> index;
    // The loop never stops early, so the last match wins. Names compare case-insensitively on the
    // folder's last part, e.g. "weekly" matches C:\Sets\WEEKLY\.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (AllDigits(source)
                ? std::to_string(i + 1) == source
                : platform::upperCase(platform::fileNamePart(WithoutBackslash(entries[i]))) ==
                      platform::upperCase(source))
            index = i;
    if (!index) {
        // A number outside the list is reported as a missing set; an unmatched name gets the list
        // of accepted sources.
        error = AllDigits(source) ? kNoSuchSet + source
                                  : std::string(kUnknownSource) + " (\"" + source + "\")";
        return std::nullopt;
    }
    // Unlike ListSets, which only marks such a set, a restore refuses a listed set whose folder is
    // gone.
    if (!files.isDirectory(WithoutBackslash(entries[*index]))) {
        error = kSetFolderMissing + source + " is not there: " + entries[*index];
        return std::nullopt;
    }
    return Source{restore::kBrellixBackupsSource, WithBackslash(entries[*index]), false};
}

// Resolves the source before MainWindowStart, so a bad source returns 2 without the start-up
// running. The restore page is then driven as the window would drive it: load, set the source,
// refresh, tick the extent boxes, and start the restore by the path the source needs. The page's
// callback records that a restore began, then runs it.
int Restore(core::Program& program, core::Startup& startup, const core::ScriptedUi& ui,
            const Options& options, std::ostream& errors, const char* name) {
    std::string error;
    const auto source = ResolveSource(program, options.restoreSource, options.extent, error);
    if (!source) {
        errors << name << ": " << error << std::endl;
        return 2;
    }
    startup.MainWindowStart();
    if (options.password) program.settings.password = *options.password;

    bool started = false;
    restore::RestorePage page(program,
                              [&](const std::string& filePath, restore::RestoreSourceKind kind,
                                  const restore::RestoreExtents& extents) {
                                  started = true;
                                  restore::RestoreRun(program).RunRestore(filePath, kind, extents);
                              });
    page.Load();
    page.source = source->page;
    page.RefreshPage();
    // The boxes as the extent asks, without keeping them as the user's preferences.
    const bool spareOrRepair = source->page == restore::kSpareRegistrySource ||
                               source->page == restore::kRepairRegistrySource;
    // The registry box is always ticked. windows adds the Windows box and all also adds the user
    // files; spare and repair tick only the registry.
    page.winCrash.checked = true;
    page.winUsers.checked = !spareOrRepair && options.extent != "registry";
    page.userFiles.checked = !spareOrRepair && options.extent == "all";

    // Spare and repair need no file chosen, so the restore button starts them; latest asks for the
    // most recent backup; a folder goes through GetCompressType.
    if (spareOrRepair) {
        page.RestoreClick();
    } else if (source->directory.empty()) {
        page.GetBackupFile(backup::kMostRecentBackup);
    } else {
        page.kind = source->removable ? restore::RestoreSourceKind::Diskette
                                      : restore::RestoreSourceKind::BackupSet;
        // Diskette paths are upper-cased; set folders pass as they were resolved.
        page.GetCompressType(source->removable ? platform::upperCase(source->directory)
                                               : source->directory);
    }
    // The restore itself declined (a diskette nobody put in, a set without its registry): the
    // program ran and said why, so this is a run that failed, not one that could not start.
    if (!started) {
        errors << name << ": " << kNotRestored << std::endl;
        return 1;
    }
    return BatchStatus(program, ui);
}

// Needs the DorAdur archive in the Windows folder; without it nothing starts and the result is 2.
int UndoDorAdur(core::Program& program, core::Startup& startup, const core::ScriptedUi& ui,
                std::ostream& errors, const char* name) {
    const std::string archive = program.paths.windowsDirectory + registry::kDorAdurArchiveName;
    if (!program.platform.files().exists(archive)) {
        errors << name << ": " << kNoDorAdur << archive << ")" << std::endl;
        return 2;
    }
    startup.MainWindowStart();
    registry::DorAdur(program).Undo();
    return BatchStatus(program, ui);
}

// No masks means every entry matches.
bool Matches(const std::vector<std::string>& masks, const std::string& stored) {
    if (masks.empty()) return true;
    for (const std::string& mask : masks)
        if (zip::MatchListMask(mask, stored)) return true;
    return false;
}

int Extract(core::Program& program, core::Startup& startup, const core::ScriptedUi& ui,
            const Options& options, std::ostream& errors, const char* name) {
    Files& files = program.platform.files();
    // Accepted when the archive exists as named or when zip::ArchiveOnDisk returns a non-empty
    // result for it.
    if (!files.exists(options.archive) && zip::ArchiveOnDisk(files, options.archive).empty()) {
        errors << name << ": " << kNoArchive << options.archive << std::endl;
        return 2;
    }
    startup.MainWindowStart();
    if (options.password) program.settings.password = *options.password;

    restore::ExtractorPage page(program);
    page.Load();
    // original and temp are keywords; any other value is taken as a folder and given a trailing
    // backslash.
    if (options.extractTo == "original") {
        page.ChooseDestination(restore::kOriginalLocation);
    } else if (options.extractTo == "temp") {
        page.ChooseDestination(restore::kTemporaryDirectory);
    } else {
        page.chosenFolder = WithBackslash(options.extractTo);
        page.ChooseDestination(restore::kChosenFolder);
    }
    std::vector<std::string> ticked;
    // Called for each stored name: it ticks names the masks match, and answers whether the name's
    // drive exists, judged by its first three characters, e.g. "C:\" for "C:\DATA\A.TXT".
    const bool read = page.OpenArchive(options.archive, [&](const std::string& stored) {
        if (Matches(options.words, stored)) ticked.push_back(stored);
        return files.driveType(stored.substr(0, 3)) > platform::DriveType::NoRootDir;
    });
    if (!read) return 1;
    page.TellIfIncomplete();
    const int extracted = page.Extract(ticked);
    // Masks that matched nothing extracted nothing the user asked for: not a success.
    const bool all = !ticked.empty() && extracted == static_cast<int>(ticked.size());
    return all && BatchStatus(program, ui) == 0 ? 0 : 1;
}

// The Windows version the machine's SOFTWARE hive names ("4.0", "5.0"); empty when unreadable.
std::string WindowsVersion(core::Program& program) {
    platform::Registry& registry = program.platform.registry();
    platform::HKey key = 0;
    if (registry.openKey(platform::kHKeyLocalMachine,
                         "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", platform::kKeyRead,
                         &key) != platform::kErrorSuccess)
        return {};
    platform::RegValue value;
    const bool read = registry.queryValue(key, "CurrentVersion", &value) == platform::kErrorSuccess;
    // The key is closed whether or not the value could be read.
    registry.closeKey(key);
    return read ? value.text() : std::string();
}

// Each edition restores its own Windows: NT keeps its repair copies packed and has no class
// hive, so the other edition would restore an NT 4 machine wrongly or not at all.
bool OtherEdition(core::Program& program, std::ostream& errors, const char* name) {
    const std::string version = WindowsVersion(program);
    // Only the prefix decides: 4.x is NT 4.0 and 5.x is 2000; any other or empty version lets
    // either edition proceed.
    const bool nt4 = version.rfind("4.", 0) == 0;
    const bool w2000 = version.rfind("5.", 0) == 0;
    if (program.edition.IsNT() ? !w2000 : !nt4) return false;
    errors << name << ": " << kOtherEdition << (nt4 ? "NT 4.0" : "2000") << ": use "
           << (nt4 ? "brellixnt" : "brellix2k") << std::endl;
    return true;
}

}  // namespace

int RunRescue(core::Program& program, core::Startup& startup, const core::ScriptedUi& ui,
              const Options& options, std::ostream& out, std::ostream& errors) {
    // The executable's name for this edition prefixes every error line.
    const char* name = program.edition.IsNT() ? "brellixnt" : "brellix2k";
    // Listing only reads the settings, so it works from either edition.
    if (options.action != RescueAction::ListSets && OtherEdition(program, errors, name)) return 2;
    switch (options.action) {
        case RescueAction::ListSets:
            return ListSets(program, out);
        case RescueAction::Restore:
            return Restore(program, startup, ui, options, errors, name);
        case RescueAction::UndoDorAdur:
            return UndoDorAdur(program, startup, ui, errors, name);
        case RescueAction::Extract:
            return Extract(program, startup, ui, options, errors, name);
        case RescueAction::None:
            break;
    }
    return 0;
}

// Runs command through /bin/sh -c with the request's prompt and caption, the drive as "X:" (empty
// when drive is 0) and the media folder in BRX_DISK_ variables. Inherited BRX_DISK_ entries are
// dropped, so only these four reach the child. It waits for the child and returns true only for a
// normal exit with status 0; a failed fork or wait, or a failed exec, gives false.
bool RunDiskCommand(const std::string& command, const core::Message& request, char drive,
                    const std::string& media) {
    // The child's environment is made before the fork: after it, only exec is safe.
    std::vector<std::string> variables = {
        "BRX_DISK_PROMPT=" + request.text, "BRX_DISK_CAPTION=" + request.caption,
        "BRX_DISK_DRIVE=" + (drive ? std::string{drive, ':'} : std::string()),
        "BRX_DISK_MEDIA=" + media};
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("BRX_DISK_", 0) != 0) variables.emplace_back(*variable);
    std::vector<char*> environment;
    // environment points into the strings of variables, which are not changed again before execve.
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    const char* const arguments[] = {"sh", "-c", command.c_str(), nullptr};

    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        execve("/bin/sh", const_cast<char* const*>(arguments), environment.data());
        // _exit skips the parent's exit handlers and buffer flushes in the child; 127 is the
        // shell's status for a command that could not run.
        _exit(127);
    }
    int status = 0;
    // Retries when a signal interrupts the wait; any other error counts as failure.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace brx::app
