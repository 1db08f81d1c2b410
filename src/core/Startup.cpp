/*
 * Prepares a program start. Enter reads the command-line words ("clean", "schedule", "bootup",
 * "temporary") and decides whether a window is shown. MainWindowStart then loads settings,
 * finishes the paths, keeps the logon shortcut in step, runs the flagged backups and DorAdur, and
 * clears the start-and-wait switch. Run items are flags in program.runFlags, set from the words,
 * from each automation section's "Freq" or "switch", or by the due test against each section's
 * reference date. Each phase runs inside RunGuarded, which shows an error and records it in
 * program.run.error, so the later phases still run.
 */
#include "core/Startup.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>

#include "core/Marquee.h"
#include "core/Shortcuts.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::core {

namespace {

// Per-user shell folder locations; only its "Startup" value is read.
constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Directory values always end with one backslash.
std::string CheckPath(std::string path) {
    // "C:\\Temp" becomes "C:\\Temp\\", "C:\\" stays as it is, and an empty path becomes "\\".
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

// An environment variable that is set to something; an empty one counts as unset.
std::optional<std::string> Environment(platform::System& system, const std::string& name) {
    auto value = system.environment(name);
    // Callers then take their fallback: an empty TEMP, for example, gives root + "Temp\\".
    if (value && value->empty()) return std::nullopt;
    return value;
}

// Opens a key for reading and closes it when destroyed. A failed open leaves the handle at 0,
// which IsOpen reports and the destructor skips.
class RegistryKey {
  public:
    RegistryKey(platform::Registry& registry, platform::HKey parent, const std::string& path)
        : m_registry(registry) {
        if (m_registry.openKey(parent, path, platform::kKeyRead, &m_key) != platform::kErrorSuccess)
            m_key = 0;
    }
    ~RegistryKey() {
        if (m_key) m_registry.closeKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool IsOpen() const { return m_key != 0; }
    // Any failed query, a missing value included, gives nullopt.
    std::optional<std::string> Text(const std::string& name) const {
        platform::RegValue value;
        if (m_registry.queryValue(m_key, name, &value) != platform::kErrorSuccess)
            return std::nullopt;
        return value.text();
    }

  private:
    platform::Registry& m_registry;
    platform::HKey m_key = 0;
};

// Prefers the registry's per-user Startup folder. When the key or value is missing or empty, it
// uses a fixed path under the Windows directory: "C:\\WINDOWS\\" gives
// "C:\\WINDOWS\\Startm~1\\Programs\\StartUp\\".
std::string StartupFolder(Program& program) {
    RegistryKey key(program.platform.registry(), platform::kHKeyCurrentUser, kShellFoldersKey);
    if (key.IsOpen()) {
        const auto folder = key.Text("Startup");
        if (folder && !folder->empty()) return CheckPath(*folder);
    }
    return program.paths.windowsDirectory + "Startm~1\\Programs\\StartUp\\";
}

// The profile folder is used only when its ntuser.dat exists. With windowsDrive "C:" it checks
// "C:\\Documents and Settings\\<user>\\ntuser.dat"; otherwise the Windows directory serves as the
// user folder.
std::string UserProfile(Program& program) {
    const std::string profile = program.paths.windowsDrive + "\\Documents and Settings\\" +
                                program.platform.system().userName() + "\\";
    if (program.platform.files().exists(profile + "ntuser.dat")) return profile;
    return program.paths.windowsDirectory;
}

// Tries the drives C: to I: in order and returns the first root that holds ntldr; when none does,
// it still answers "C:\\".
std::string BootRoot(platform::Files& files) {
    for (char drive = 'C'; drive <= 'I'; ++drive) {
        const std::string root = std::string(1, drive) + ":\\";
        if (files.exists(root + "ntldr")) return root;
    }
    return "C:\\";
}

// The item index goes straight into section::kAutomation, so run-item order must match that array
// and item must be one of its six entries.
const char* AutomationSection(int item) {
    return section::kAutomation[item];
}

// Each further word names one item by its first character.
void SetFlagsFromItemWords(RunFlags& flags, const std::vector<std::string>& words) {
    // Word 0 is the command itself, so matching starts at word 1. Empty and unknown words are
    // ignored: "schedule 2 r" flags backup 2 and DorAdur.
    flags.items.fill(false);
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].empty()) continue;
        switch (words[i][0]) {
            case 'S':
            case 's':
                flags.items[kRunStartAndWait] = true;
                break;
            case '1':
                flags.items[kRunBackup1] = true;
                break;
            case '2':
                flags.items[kRunBackup2] = true;
                break;
            case '3':
                flags.items[kRunBackup3] = true;
                break;
            case '4':
                flags.items[kRunBackup4] = true;
                break;
            case 'R':
            case 'r':
                flags.items[kRunDorAdur] = true;
                break;
            default:
                break;
        }
    }
}

void HandleSchedule(Program& program, const std::vector<std::string>& words) {
    RunFlags& flags = program.runFlags;
    // With no item words, each item whose section says "use scheduler" is flagged; a missing Freq
    // counts as do-not-perform.
    if (words.size() < 2) {
        SettingsFile& file = program.Settings().File();
        for (int item = 0; item < kRunItems; ++item)
            flags.items[item] = file.ReadInteger(AutomationSection(item), "Freq",
                                                 kFreqDoNotPerform) == kFreqUseScheduler;
    } else {
        SetFlagsFromItemWords(flags, words);
    }
    // A scheduled start with nothing to run ends without opening a window.
    if (!flags.Any()) flags.endWithoutWindow = true;
}

// DorAdur leaves this behind before it restarts Windows, so that the NT edition comes back on
// its DorAdur page.
void HandleBootupAction(Program& program) {
    SettingsFile& file = program.Settings().File();
    // Only actions 1 and 2 do anything. The action is reset to 0 after compact.reg is discarded,
    // so the next start does not act on it again.
    const int action = file.ReadInteger(section::kBootup, key::kAction, 0);
    if (action != 1 && action != 2) return;
    platform::discardFile(program.platform.files(), program.paths.programDirectory + "compact.reg");
    file.WriteInteger(section::kBootup, key::kAction, 0);
    // DorAdur is not run again; the window opens on its page instead, and action 1 also flags
    // start-and-wait.
    program.runFlags.items[kRunDorAdur] = false;
    program.runFlags.openOnDorAdur = true;
    if (action == 1) program.runFlags.items[kRunStartAndWait] = true;
}

void HandleBootup(Program& program) {
    SettingsFile& file = program.Settings().File();
    RunFlags& flags = program.runFlags;
    // Items are taken from the "switch" keys; a fresh due test replaces them only when none is
    // set.
    for (int item = 0; item < kRunItems; ++item)
        flags.items[item] = file.ReadBool(AutomationSection(item), key::kSwitch, false);
    if (flags.Any()) return;  // items left pending by an earlier start run without a due test

    // The due test moves the reference dates of the items it flags. Writing every switch
    // afterwards stores its result, so a later bootup start reads these items instead of testing
    // again.
    RunDueTest(program);
    for (int item = 0; item < kRunItems; ++item)
        file.WriteBool(AutomationSection(item), key::kSwitch, flags.items[item]);
}

// Reads `path` and writes it again without the first line that begins with `prefix`, through a
// temporary file beside it so that a failure never leaves half a file.
void RemoveFirstLineWithPrefix(platform::Platform& platform, const std::string& path,
                               const std::string& prefix) {
    platform::Files& files = platform.files();
    const std::string directory = platform::withoutBackslash(platform::folderPart(path));
    // The temporary is named in the same directory, so the final move stays on the same drive. An
    // empty name means none could be had, and the file is left untouched.
    const std::string temporary = platform.system().tempFileName(directory, "BRX");
    if (temporary.empty()) return;

    // Cleared by the first failed write of a kept line; after that the short-circuit skips any
    // further writes.
    bool written = true;
    {
        platform::OpenResult out = files.open(temporary, platform::OpenMode::Write);
        platform::OpenResult in = files.open(path, platform::OpenMode::Read);
        // A file that exists but cannot be read is left alone rather than replaced by nothing.
        if (!out.file || (!in.file && in.error != platform::kErrorFileNotFound &&
                          in.error != platform::kErrorPathNotFound)) {
            out.file.close();
            platform::discardFile(files, temporary);
            return;
        }
        if (in.file) {
            bool removed = false;
            std::string line;
            char buffer[16384];
            // Handles one line together with its newline; the final call deals with an
            // unterminated last line and ignores an empty remainder. Only the first matching line
            // goes: with prefix "x=" and lines "x=1\n" and "x=2\n", only "x=2\n" is written.
            auto flushLine = [&](bool final) {
                if (line.empty() && final) return;
                const bool matches = !removed && line.compare(0, prefix.size(), prefix) == 0;
                if (matches)
                    removed = true;
                else
                    written = written && out.file.write(line.data(), line.size());
                line.clear();
            };
            // Lines are built byte by byte across 16384-byte reads, so a line split between two
            // reads is still compared whole.
            for (std::size_t got; (got = in.file.read(buffer, sizeof buffer)) > 0;) {
                for (std::size_t i = 0; i < got; ++i) {
                    line += buffer[i];
                    if (buffer[i] == '\n') flushLine(false);
                }
            }
            flushLine(true);
        }
    }
    // After any failed write the temporary is dropped and the original stays as it was.
    if (!written) {
        platform::discardFile(files, temporary);
        return;
    }
    // The original must be deleted before the move can take its name. A file that is already gone
    // is accepted; any other failure keeps the original and drops the temporary.
    const platform::ErrorCode removed = files.deleteFile(path);
    if (removed != platform::kErrorSuccess && removed != platform::kErrorFileNotFound) {
        platform::discardFile(files, temporary);
        return;
    }
    // Should the move fail, the temporary keeps the text: better than no file at all.
    (void)files.moveFile(temporary, path);
}

void HandleClean(Program& program, const std::vector<std::string>& words) {
    platform::Files& files = program.platform.files();
    if (words.size() >= 3) {
        if (words[1] == "delete")
            platform::discardFile(files, words[2]);
        else
            RemoveFirstLineWithPrefix(program.platform, words[2], words[1]);
    }
    platform::discardFile(files, program.settings.startUp + kCleanupShortcut);
}

// Converting to a day count lets adding days cross month and year ends.
std::chrono::sys_days Days(const platform::LocalTime& time) {
    return std::chrono::year_month_day{std::chrono::year{time.year},
                                       std::chrono::month{static_cast<unsigned>(time.month)},
                                       std::chrono::day{static_cast<unsigned>(time.day)}};
}

// Monthly is a fixed 30 days, not a calendar month. Use-scheduler, do-not-perform and unknown
// values give 0, meaning the item is never due by date.
int PeriodDays(int frequency) {
    switch (frequency) {
        case kFreqDaily:
            return 1;
        case kFreqWeekly:
            return 7;
        case kFreqBiWeekly:
            return 14;
        case kFreqMonthly:
            return 30;
        default:
            return 0;
    }
}

bool IsDue(SettingsFile& file, const char* section, const platform::LocalTime& today) {
    // Here a missing Freq defaults to use-scheduler, which is never due. Missing date parts
    // default to today's, so the item is not due before a full period from today. For a weekly
    // item with its reference on day D, it is due from D+7 on: the 28th of a 31-day month is due
    // on the 4th of the next.
    const int days = PeriodDays(file.ReadInteger(section, "Freq", kFreqUseScheduler));
    if (days == 0) return false;
    const int year = file.ReadInteger(section, key::kYear, today.year);
    const int month = file.ReadInteger(section, key::kMonth, today.month);
    const int day = file.ReadInteger(section, key::kDay, today.day);
    const std::chrono::year_month_day reference{std::chrono::year{year},
                                                std::chrono::month{static_cast<unsigned>(month)},
                                                std::chrono::day{static_cast<unsigned>(day)}};
    // A date that is no calendar date cannot have been written by the program; the item is run
    // so that its reference date becomes a real one again.
    if (!reference.ok()) return true;
    return Days(today) >= std::chrono::sys_days{reference} + std::chrono::days{days};
}

// Returns false when the action ended with an error, which has then been shown.
bool RunGuarded(Program& program, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const Error& error) {
        program.run.error = true;
        // A cancelled run has shown its own report.
        if (error.kind() != ErrorKind::Cancelled)
            program.ui.ShowError(program.edition.title, error.what());
    } catch (const std::exception& error) {
        program.run.error = true;
        program.ui.ShowError(program.edition.title, error.what());
    }
    return false;
}

}  // namespace

// --- steps ------------------------------------------------------------------------------------

void ComputeFirstPaths(Program& program) {
    platform::System& system = program.platform.system();
    SystemPaths& paths = program.paths;
    // The program path is set only when still empty, so one given earlier survives.
    if (paths.programPath.empty()) program.SetProgramPath(system.programPath());
    paths.windowsDirectory = CheckPath(platform::upperCase(system.windowsDirectory()));
    paths.systemDirectory = CheckPath(platform::upperCase(system.systemDirectory()));
    // The first two characters of the upper-cased Windows directory, e.g. "C:" from
    // "C:\\WINDOWS\\".
    paths.windowsDrive = paths.windowsDirectory.substr(0, 2);
    paths.startupFolder = StartupFolder(program);
    paths.userProfile = UserProfile(program);

    SettingsFile& file = program.Settings().File();
    // An empty stored User falls back to the profile folder. A set one only gets its trailing
    // backslash; it is not checked for existence.
    const std::string user =
        file.ReadString(section::kDefaultDirectories, "User", paths.userProfile);
    program.settings.user = user.empty() ? paths.userProfile : CheckPath(user);
    // The stored StartUp is upper-cased and kept only if it names an existing directory; otherwise
    // the computed startup folder is used.
    const std::string startUp = CheckPath(platform::upperCase(
        file.ReadString(section::kDefaultDirectories, "StartUp", paths.startupFolder)));
    program.settings.startUp =
        program.platform.files().isDirectory(startUp) ? startUp : paths.startupFolder;
}

void ComputeRemainingPaths(Program& program) {
    platform::System& system = program.platform.system();
    SystemPaths& paths = program.paths;
    SettingsModel& model = program.settings;
    SettingsFile& file = program.Settings().File();

    // Root is read from the file, with the boot root as fallback; an empty value counts as
    // missing.
    paths.bootRoot = BootRoot(program.platform.files());
    const std::string root = file.ReadString(section::kDefaultDirectories, "Root", paths.bootRoot);
    model.root = root.empty() ? paths.bootRoot : CheckPath(root);

    // The fallbacks are: winbootdir to the Windows directory, ComSpec to cmd.exe in the system
    // directory, and TEMP to "Temp\\" under the root. That last one is why the root is settled
    // first.
    const auto winBoot = Environment(system, "winbootdir");
    paths.windowsBootDirectory = winBoot ? CheckPath(*winBoot) : paths.windowsDirectory;
    const auto comSpec = Environment(system, "ComSpec");
    paths.commandInterpreter = comSpec ? *comSpec : paths.systemDirectory + "cmd.exe";
    const auto temp = Environment(system, "TEMP");
    paths.tempDirectory = temp ? CheckPath(*temp) : model.root + "Temp\\";

    const std::string chosenTemp =
        file.ReadString(section::kDefaultDirectories, "Temp", paths.tempDirectory);
    // The stored Temp is used only while it is an existing directory; otherwise the environment or
    // fallback temp directory is used.
    const bool usable = !chosenTemp.empty() && program.platform.files().isDirectory(chosenTemp);
    model.temp = usable ? CheckPath(chosenTemp) : paths.tempDirectory;
    // An unusable startUp falls back to the startup folder again at this later point.
    if (!program.platform.files().isDirectory(model.startUp)) model.startUp = paths.startupFolder;
}

void RunDueTest(Program& program) {
    SettingsFile& file = program.Settings().File();
    const platform::LocalTime today = program.platform.system().now();
    // Each due item is flagged and today becomes its new reference date, so its next due day is
    // one period later. Items that are not due keep whatever flag they had.
    for (int item = 0; item < kRunItems; ++item) {
        const char* section = AutomationSection(item);
        if (!IsDue(file, section, today)) continue;
        program.runFlags.items[item] = true;
        file.WriteInteger(section, key::kYear, today.year);
        file.WriteInteger(section, key::kMonth, today.month);
        file.WriteInteger(section, key::kDay, today.day);
    }
}

void MaintainStartupShortcut(Program& program, const std::string& description) {
    platform::Platform& platform = program.platform;
    const std::string link = program.settings.startUp + program.edition.startupShortcut;
    const auto& selectors = program.settings.automation;
    // The logon shortcut is wanted only while some selector is daily, weekly, bi-weekly or
    // monthly.
    const bool nothingAtLogOn = std::all_of(selectors.begin(), selectors.end(), [](int freq) {
        return freq == kFreqUseScheduler || freq == kFreqDoNotPerform;
    });
    if (nothingAtLogOn) {
        // Tried again at every start; until then the logon start finds nothing due.
        if (platform.files().exists(link)) (void)platform.files().deleteFile(link);
        return;
    }
    const std::string& programPath = program.paths.programPath;
    // A shortcut that cannot be read cannot start the program either: it is written anew.
    std::string target;
    try {
        target = CheckTarget(platform, link);
    } catch (const Error&) {
        target.clear();
    }
    // The comparison ignores case. A missing shortcut reads as "", so it is always written. The
    // shortcut starts the program itself with the word "bootup", which Enter passes to
    // HandleBootup.
    if (platform::upperCase(target) != platform::upperCase(programPath))
        MakeShortcut(platform, programPath, programPath, "bootup", link, description);
}

void WriteProgramLocation(Program& program) {
    platform::Platform& platform = program.platform;
    std::string directory = program.paths.programDirectory;
    // The trailing backslash is stripped before shortPathName, except for a three-character drive
    // root such as "C:\\". CheckPath adds it back.
    if (directory.size() > 3) directory.pop_back();
    const std::string shortDirectory =
        CheckPath(platform.files().shortPathName(directory).value_or(directory));
    const std::string& file = program.edition.locationFile;
    // Drive C: may be missing or read-only; the copy in the program's directory is what counts.
    (void)platform.profile().write("C:\\" + file, section::kLocation, program.edition.locationKey,
                                   shortDirectory);
    // The copy beside the program is written through SettingsFile, so its failure throws, while a
    // failed C: copy is ignored.
    SettingsFile local(platform.profile(), program.paths.programDirectory + file);
    local.WriteString(section::kLocation, program.edition.locationKey, shortDirectory);
}

void ComputeStartupFacts(Program& program) {
    platform::Files& files = program.platform.files();
    const std::string& windows = program.paths.windowsDirectory;
    StartupFacts& facts = program.facts;
    // Each fact is a plain existence test in the Windows directory. hasBackupSets means key "1" of
    // "Backup Directories" is non-empty.
    facts.spareRegistry = files.exists(windows + "registry.daz");
    facts.repairCopy =
        files.exists(windows + "repair\\system") || files.exists(windows + "repair\\system._");
    facts.hasBackupSets =
        !program.Settings().File().ReadString(section::kBackupDirectories, "1", "").empty();
    facts.undoDorAdur = files.exists(windows + "registry.zzz");
}

// --- Startup ----------------------------------------------------------------------------------

Startup::Startup(Program& program, RunItems& runItems) : m_program(program), m_runItems(runItems) {}

// "clean" ends the start at once; the other words add run flags. Any start with words but no
// flagged item ends without a window, while a start without words shows the window.
StartupOutcome Startup::Enter(const std::vector<std::string>& words) {
    Program& program = m_program;
    RunFlags& flags = program.runFlags;
    program.ui.SetApplicationTitle(program.edition.title);
    ComputeFirstPaths(program);

    const std::string first = words.empty() ? std::string() : words[0];
    if (first == "clean") {
        HandleClean(program, words);
        return StartupOutcome::EndWithoutWindow;
    }
    if (first == "schedule") HandleSchedule(program, words);
    // This comes after the schedule flags are set, so it can clear a scheduled DorAdur.
    if (program.edition.IsNT() && !words.empty()) HandleBootupAction(program);
    if (first == "bootup") HandleBootup(program);
    // Looks up the startup folder again and deletes the shortcut under its old name there.
    if (first == "temporary") {
        program.paths.startupFolder = StartupFolder(program);
        platform::discardFile(program.platform.files(),
                              program.paths.startupFolder + kOldStartupShortcut);
    }
    if (!words.empty() && !flags.Any()) flags.endWithoutWindow = true;
    return flags.endWithoutWindow ? StartupOutcome::EndWithoutWindow : StartupOutcome::ShowWindow;
}

void Startup::FirstRunAfterInstallation() {
    platform::Files& files = m_program.platform.files();
    const std::string& directory = m_program.paths.programDirectory;
    // afterset.bat marks the first start after installation. It is deleted at the end, so these
    // steps happen only once.
    if (!files.exists(directory + "afterset.bat")) return;
    if (files.isDirectory("C:\\")) {
        // Conveniences for a later DOS start; the machine runs without them.
        (void)files.copyFile(directory + "brxdosnt.exe", "c:\\brxdosnt.exe", false);
        (void)files.copyFile(directory + "unzip.exe", "c:\\unzip.exe", false);
    }
    if (files.exists(directory + "command.com"))
        platform::discardFile(files, directory + "command.com");
    platform::discardFile(files, directory + "afterset.bat");
}

void Startup::PrepareSettingsAndPaths() {
    Program& program = m_program;
    BusyCursor busy(program.ui);
    ComputeRemainingPaths(program);
    // Switching to the shown configuration saves it, which moves a file from before
    // configurations existed into configuration 1.
    program.SwitchConfiguration(program.settings.curConfig);
    MaintainStartupShortcut(program, program.edition.startupShortcutDescription);
    program.Settings().File().WriteString(section::kDefaultDirectories, "Windows",
                                          program.paths.windowsDirectory);
    ComputeStartupFacts(program);
    BuildMarquee();
}

// Building the status text is also what completes a DorAdur done before the last restart, so
// it happens here, before this start's own runs, whether or not a window shows it.
void Startup::BuildMarquee() {
    // Without a zip component there is no status text and the callback is not called; the callback
    // is also skipped while unset.
    if (m_program.Zip() == nullptr) return;
    m_marqueeText = GetMarqueeText(m_program);
    if (showMarquee) showMarquee(m_marqueeText);
}

// A run that ended with an error (or was cancelled) ends the start's work: the items after it
// are not run, as after a press of the Backup button. Their flags stay set for nobody.
void Startup::RunFlaggedItems() {
    Program& program = m_program;
    // fileCount is reset once for the whole batch of runs.
    program.run.fileCount = 0;
    // Backups run in configuration order 1 to 4. DorAdur runs last, and only if every flagged
    // backup before it succeeded.
    for (int config = 0; config < kConfigurations; ++config) {
        if (!program.runFlags.items[kRunBackup1 + config]) continue;
        if (!RunGuarded(program, [&] { m_runItems.RunBackup(config); })) return;
    }
    if (program.runFlags.items[kRunDorAdur]) RunGuarded(program, [&] { m_runItems.RunDorAdur(); });
}

AfterStart Startup::MainWindowStart() {
    Program& program = m_program;
    // Each phase has its own guard, so a failure while loading settings still lets the paths be
    // prepared and the flagged items run.
    RunGuarded(program, [&] {
        FirstRunAfterInstallation();
        // Cleared before the runs, so only a run during this start can ask for the window to
        // close.
        program.runFlags.closeAfterBackup = false;
        program.paths.safeMode = program.platform.system().cleanBoot() != 0;
        WriteProgramLocation(program);
        program.Settings().ReadConfigNames(program.settings);
        program.Settings().ReadRestorePreferences(program.settings);
        program.ReadSettings();
        m_runItems.RemoveLeftovers();
        m_runItems.FillList();
    });
    RunGuarded(program, [&] { PrepareSettingsAndPaths(); });
    RunFlaggedItems();
    // The switch is cleared after the runs whatever their result; only a start that never gets
    // here leaves start-and-wait pending.
    RunGuarded(program, [&] {
        program.Settings().File().WriteBool(section::kAutomation[kRunStartAndWait], key::kSwitch,
                                            false);
    });
    return program.runFlags.closeAfterBackup ? AfterStart::Close : AfterStart::StayOpen;
}

// Saves the whole model and clears the start-and-wait switch. An error is shown rather than passed
// on.
void Startup::Close() {
    RunGuarded(m_program, [&] {
        m_program.WriteSettings();
        m_program.Settings().File().WriteBool(section::kAutomation[kRunStartAndWait], key::kSwitch,
                                              false);
    });
}

}  // namespace brx::core
