/*
 * Runs one backup configuration into one set directory: BackupClick counts the ticked items to
 * size the progress step, asks BackupSets for the set directory, sets the Packaging options, and
 * then backs up the registry, the single files, the profile folders, the control panel files and
 * the packages in that order, ending in Finish. Two adapters connect the registry save to the
 * program's run state (error flag, warnings, file count) and to Packaging. Every phase reports
 * through the shared program.run and the single Packaging object, so PrepareArchives must run
 * before anything is packed. The archive-bit filter is switched on only after the registry phase.
 */
#include "backup/BackupRun.h"

#include <array>

#include "backup/Deleting.h"
#include "backup/Paths.h"
#include "files/Packages.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"
#include "registry/HiveSave.h"
#include "zip/ZipEngine.h"

namespace brx::backup {
namespace {

// Picks the directory that a single item's name is joined to in BackupItems; ComSpec ignores the
// name and uses the command interpreter's own path.
enum class Place { Windows, System32, ComSpec, Root };

struct SingleItem {
    int index;
    Place place;
    const char* name;
};

// Each index is a slot in Configuration::checks (0 is the registry, 11 to 19 the profile folders,
// 20 the control panel). The table order is the order the files are backed up.
constexpr std::array<SingleItem, 10> kSingleItems = {{
    {1, Place::System32, "autoexec.nt"},
    {2, Place::System32, "config.nt"},
    {3, Place::ComSpec, ""},
    {4, Place::System32, "command.com"},
    {5, Place::Root, "ntldr"},
    {6, Place::Root, "ntdetect.com"},
    {7, Place::Root, "boot.ini"},
    {8, Place::Root, "bootfont.bin"},
    {9, Place::Root, "ntbootdd.sys"},
    {10, Place::Root, "bootsect.dos"},
}};

struct ProfileItem {
    int index;
    const char* folder;
    const char* valueName;
    const char* archive;
};

// folder and valueName go to ZipDir unchanged; archive is the file name created inside the set
// directory.
constexpr std::array<ProfileItem, 9> kProfileItems = {{
    {11, "PrintHood", "PrintHood", "printhood.zip"},
    {12, "Application Data", "Application Data", "appdata.zip"},
    {13, "Desktop", "Desktop", "desktop.zip"},
    {14, "Favorites", "Favorites", "favorites.zip"},
    {15, "NetHood", "NetHood", "nethood.zip"},
    {16, "Recent", "Recent", "recent.zip"},
    {17, "Startm~1\\Programs", "Programs", "start.zip"},
    {18, "SendTo", "SendTo", "sendto.zip"},
    {19, "Tempor~1", "Cache", "iecache.zip"},
}};

constexpr int kRegistryItem = 0;
constexpr int kControlPanelItem = 20;

// The registry save reports into the run through these two.
class HiveRunAdapter : public registry::HiveRun {
  public:
    HiveRunAdapter(core::Program& program, Packaging& packaging)
        : m_program(program), m_packaging(packaging) {}
    void SetError() override { m_program.run.error = true; }
    void AddWarning(const std::string& line) override { m_program.run.AddWarning(line); }
    // Counts one file into program.run.fileCount, which Finish reports as the "files backed up"
    // total.
    void CountFile() override { ++m_program.run.fileCount; }
    void ResetFileCount() override { m_program.run.fileCount = 0; }
    void ShowMessage(const std::string& text) override {
        m_program.ui.Inform(m_program.edition.title, text);
    }
    // Pump follows the status text so the new text shows while the hive save keeps running.
    void SetStatus(const std::string& text) override {
        m_program.ui.SetProgressStatus(text);
        m_program.ui.Pump();
    }
    // The packaging gauge is split into `parts` parts for the hive save; EndProgress returns it to
    // one part.
    void BeginProgress(int parts) override { m_packaging.SetProgressParts(parts); }
    void EndProgress() override { m_packaging.SetProgressParts(1); }

  private:
    core::Program& m_program;
    Packaging& m_packaging;
};

// The hives of one archive are collected and packed in one write: a write per hive would copy
// the archive again for each one, and a spanned archive cannot be reopened at all.
class HiveArchiverAdapter : public registry::HiveArchiver {
  public:
    // spare is the full path of the whole-archive copy that CopyFile may later skip.
    HiveArchiverAdapter(Packaging& packaging, std::string spare)
        : m_packaging(packaging), m_spare(std::move(spare)) {}
    void ExtractAll(const std::string& archive, const std::string& directory, int step) override {
        m_packaging.AttrCopy(archive, directory, false, FileMode::Extract, step);
    }
    // Files are queued per archive. A file for a different archive first packs the queue of the
    // previous one, so files for "a", "a", "b" pack "a" with two files and then start a new queue
    // for "b".
    void AddFile(const std::string& archive, const std::string& file) override {
        if (!m_pending.empty() && m_archive != archive) FinishArchive(m_archive);
        m_archive = archive;
        m_pending.push_back(file);
    }
    // Only the archive now being collected is packed. A different name or an empty queue does
    // nothing, so a second call for the same archive packs nothing more.
    void FinishArchive(const std::string& archive) override {
        if (archive != m_archive || m_pending.empty()) return;
        std::vector<std::string> files;
        files.swap(m_pending);
        // The registry archive starts afresh, also when an earlier run left it in blocks.
        m_packaging.RemoveArchive(archive);
        m_packaging.PackFiles(files, archive, 0);
        // An archive in blocks or over several disks cannot serve as the spare: the spare is
        // packed whole from the same files while they are still there.
        m_spareWrittenFor.clear();
        if (!m_packaging.LastArchiveWhole()) {
            m_packaging.PackWhole(files, m_spare);
            m_spareWrittenFor = archive;
        }
    }
    // When FinishArchive already packed the spare from the original files, the copy from that
    // archive to the spare is skipped and only the gauge advances by `step`.
    void CopyFile(const std::string& from, const std::string& to, int step) override {
        if (!m_spareWrittenFor.empty() && from == m_spareWrittenFor && to == m_spare) {
            m_packaging.AdvanceRun(step);
            return;
        }
        m_packaging.AttrCopy(from, to, false, FileMode::CopyAndStep, step);
    }

  private:
    Packaging& m_packaging;
    std::string m_spare;
    std::string m_archive;
    std::vector<std::string> m_pending;
    std::string m_spareWrittenFor;
};

// Targets shorter than three characters count as fixed. Otherwise the drive type of the first
// three characters decides: "A:\\Backup\\" is looked up as "A:\\". Drive types other than
// removable and CD also count as fixed.
TargetKind KindOf(platform::Files& files, const std::string& target) {
    if (target.size() < 3) return TargetKind::Fixed;
    switch (files.driveType(target.substr(0, 3))) {
        case platform::DriveType::Removable:
            return TargetKind::Removable;
        case platform::DriveType::CdRom:
            return TargetKind::CdRom;
        default:
            return TargetKind::Fixed;
    }
}

// Reads unsigned decimal text. Any non-digit or a value above 0xFFFFFFFF gives 0, and so does
// empty text; PrepareArchives reads 0 as "no blocks". For example "1457664" gives 1457664, "1.4M"
// gives 0 and "4294967296" gives 0.
std::uint32_t BlockSizeOf(const std::string& text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// State of one configuration's run, built by BackupClick and passed to each phase and to Finish.
struct BackupRun::Run {
    int index = 0;
    std::string configName;
    TargetKind kind = TargetKind::Fixed;
    bool treatAsFixed = false;
    // Whether single files are packed rather than copied. It follows the compress setting, except
    // on removable targets not treated as fixed, where it is forced on.
    bool compressSingles = true;
    std::string setDirectory;
    // The set is listed (and marked unfinished until the run ends).
    bool listed = false;
    // The set directory was made for this run, not the target itself ("Replace").
    bool newSet = false;
    // Percent of the run gauge that each counted item advances, 100 / CountItems.
    int step = 0;
};

// Packaging gets only the title and edition here; PrepareArchives sets its options and full paths
// before every run.
BackupRun::BackupRun(core::Program& program)
    : m_program(program), m_sets(program.platform, program.ui, program.paths.settingsFile) {
    PackagingPaths paths;
    paths.title = program.edition.title;
    paths.ntEdition = program.edition.IsNT();
    m_packaging = std::make_unique<Packaging>(program.platform, program.ui, program.run,
                                              *program.Zip(), paths);
    m_packaging->InstallEngineHandlers();
}

BackupRun::~BackupRun() = default;

// An empty setting falls back to the program's path, and CheckPath is applied to either one.
std::string BackupRun::RootDirectory() const {
    const std::string& root = m_program.settings.root;
    return CheckPath(root.empty() ? m_program.paths.bootRoot : root);
}

std::string BackupRun::UserDirectory() const {
    const std::string& user = m_program.settings.user;
    return CheckPath(user.empty() ? m_program.paths.userProfile : user);
}

// Tried in order: the configured temp folder if it exists as a directory, then the program's temp
// directory (created if it is missing), and last the Windows directory's Temp folder, which is not
// checked.
std::string BackupRun::TempDirectory() const {
    auto& files = m_program.platform.files();
    const std::string& temp = m_program.settings.temp;
    if (!temp.empty() && files.isDirectory(RemoveBackSl(temp))) return CheckPath(temp);
    // Updating an archive needs room for its new copy. A TEMP folder that was never made is
    // made now; failing that, the Windows directory's own Temp folder serves.
    const std::string fallback = CheckPath(m_program.paths.tempDirectory);
    if (platform::createDirectories(files, fallback)) return fallback;
    return m_program.paths.windowsDirectory + "Temp\\";
}

// Decides whether Finish shows "Backup Finished". A configuration started by its run flag looks
// for later configurations with run flags; otherwise it looks for later ticks. With ticks
// [1,1,0,1], index 1 is not last because of index 3.
bool BackupRun::IsLastConfiguration(int index) const {
    const auto& flags = m_program.runFlags.items;
    const bool unattended = flags[core::kRunBackup1 + index];
    for (int later = index + 1; later < core::kConfigurations; ++later) {
        if (unattended ? flags[core::kRunBackup1 + later] : m_program.settings.configTicks[later])
            return false;
    }
    return true;
}

// The count starts at 1, so a result of 1 means nothing is ticked. The registry adds one, and on
// non-NT editions one more per directory under Windows\Profiles. On NT, the registry plus two
// single items plus one package gives 1+1+2+1 = 5, so the step is 20.
int BackupRun::CountItems(const core::Configuration& config) const {
    int count = 1;
    if (config.checks[kRegistryItem]) {
        ++count;
        if (!m_program.edition.IsNT()) {
            for (const auto& entry :
                 m_program.platform.files().find(m_program.paths.windowsDirectory + "Profiles\\*"))
                if (entry.isDirectory()) ++count;
        }
    }
    for (int item = 1; item < core::kCheckItems; ++item)
        if (config.checks[item]) ++count;
    for (bool ticked : config.packages)
        if (ticked) ++count;
    return count;
}

SetRequest BackupRun::MakeSetRequest(const Run& run, const std::string& target) const {
    const core::SettingsModel& settings = m_program.settings;
    SetRequest request;
    request.target = target;
    request.type = static_cast<BackupType>(settings.config.backupType);
    request.kind = run.kind;
    request.treatAsHardDrive = run.treatAsFixed;
    // The request counts as unattended when any configuration's run flag is set, not only this
    // one's.
    for (int c = 0; c < core::kConfigurations; ++c)
        request.unattended = request.unattended || m_program.runFlags.items[core::kRunBackup1 + c];
    request.configName = run.configName;
    request.useDate = settings.useDate;
    request.addConfig = settings.addConfig;
    request.dateFormat = settings.dateFormat.empty() ? "mm/dd/yyyy" : settings.dateFormat;
    request.maxNum = settings.maxNum;
    request.keep = settings.keep;
    return request;
}

// Replaces all options at once. Archive bits are reset by Full and Incremental runs only.
// skipByArchiveBit always starts false here and is set by BackupClick after the registry phase.
void BackupRun::PrepareArchives(const Run& run, int level, BackupType type) {
    const core::Configuration& config = m_program.settings.config;
    PackagingOptions options;
    options.level = level;
    options.password = m_program.settings.password;
    options.verify = config.verifyBackup;
    options.blockSize = BlockSizeOf(config.blockNumber);
    // Blocks need a fixed target, the block tick and a block size that BlockSizeOf parsed to more
    // than 0.
    options.blocks = config.blockCheck && run.kind == TargetKind::Fixed && options.blockSize > 0;
    options.removableTarget = run.kind != TargetKind::Fixed;
    options.treatAsFixed = run.treatAsFixed;
    options.deleteFiles = config.deleteFiles;
    options.replace = type == BackupType::Replace;
    options.resetArchiveBit = type == BackupType::Full || type == BackupType::Incremental;
    options.skipByArchiveBit = false;
    options.setDirectory = run.setDirectory;
    m_packaging->Options() = options;

    // The paths follow the settings of this run (Root, User and Temp may have changed).
    PackagingPaths paths = PackagingPathsOf(m_program);
    paths.userDirectory = UserDirectory();
    paths.temp = TempDirectory();
    m_packaging->SetPaths(paths);
    // Other operations (DorAdur, restores) take the engine's events for themselves.
    m_packaging->InstallEngineHandlers();
}

// Steps: clear this configuration's automation switch, load the configuration, size the step,
// begin the operation, choose the set, prepare the archives and the target, run the phases, then
// Finish. If nothing is ticked, it returns before the operation begins.
void BackupRun::BackupClick(int index) {
    core::Program& program = m_program;
    core::Ui& ui = program.ui;
    auto& file = program.Settings().File();
    file.WriteBool(core::section::kAutomation[core::kRunBackup1 + index], core::key::kSwitch,
                   false);
    program.SwitchConfiguration(index + 1);
    const core::Configuration& config = program.settings.config;
    const std::string& title = program.edition.title;

    Run run;
    run.index = index;
    run.configName = program.settings.ConfigName();

    const int count = CountItems(config);
    if (count == 1) {
        ui.Inform(title, kNothingSelectedText);
        return;
    }
    // Integer division: 3 items give 33 each, so the gauge can stop short of 100.
    run.step = 100 / count;
    if (program.paths.safeMode) ui.Warn(title, kSafeModeText);

    // compressSingles is false only when compress is 0; the level comes from the same setting.
    const int level = PackLevelFor(config.compress);
    run.compressSingles = config.compress != 0;

    program.run.BeginOperation();
    program.run.backupDirection = true;
    program.run.AddWarning(kWarningHeading);
    program.run.AddWarning("");

    const std::string target = CheckPath(config.target);
    run.kind = KindOf(program.platform.files(), target);
    run.treatAsFixed = config.treatAsHardDrive;
    // The engine's first-disk information is wanted for removable or CD targets and for archives
    // in blocks.
    program.Zip()->MultiZipInfo.SaveZipInfoOnFirstDisk =
        run.kind != TargetKind::Fixed || config.blockCheck;

    const SetRequest request = MakeSetRequest(run, target);
    std::optional<std::string> setDirectory;
    // A failure here happens before the progress window exists, so Finish is not run. The error is
    // flagged, this configuration's run flag is cleared, and the exception is passed on.
    try {
        setDirectory = m_sets.ChooseSetDirectory(request);
    } catch (...) {
        // No set to write into: the run ends before anything was written.
        program.run.error = true;
        program.runFlags.items[core::kRunBackup1 + index] = false;
        throw;
    }
    // An empty result ends the run quietly, before any options, progress or set listing.
    if (!setDirectory) return;
    run.setDirectory = *setDirectory;
    // Only fixed targets (or targets treated as fixed) are listed. A Replace run writes into the
    // target itself, so it is never a new set that EndSet could discard.
    run.listed = run.kind == TargetKind::Fixed || run.treatAsFixed;
    run.newSet = run.listed && request.type != BackupType::Replace;
    if (run.kind == TargetKind::Removable && !run.treatAsFixed) run.compressSingles = true;
    PrepareArchives(run, level, request.type);

    try {
        // The target check returns false only after its cancel path has set the error and the
        // "Backup Canceled" line. Finish then shows them, and because program.run.cancel is not
        // set, the next ticked configuration still runs.
        if (run.kind != TargetKind::Fixed && !PrepareRemovableTarget(run)) {
            Finish(run);
            return;
        }
        ShowProgressWindow(run);
        if (config.checks[kRegistryItem]) BackupRegistry(run);
        // The registry phase takes everything; the items after it follow the archive bits.
        m_packaging->Options().skipByArchiveBit =
            request.type == BackupType::Incremental || request.type == BackupType::Differential;
        BackupItems(run);
        BackupPackages(run);
        // Dates are written whenever the run was not cancelled, also when some items only added
        // warnings.
        if (program.run.cancel)
            NoteCancel();
        else
            WriteDates(index);
    } catch (const std::exception& error) {
        Finish(run);
        // A cancelled run has said so in its warning list; the error that stopped the engine
        // adds nothing to that.
        if (program.run.cancel) throw Error(ErrorKind::Cancelled, error.what());
        throw;
    } catch (...) {
        Finish(run);
        throw;
    }
    Finish(run);
    // Cancel stops the whole button press or start, not just this configuration.
    if (program.run.cancel) throw Error(ErrorKind::Cancelled, core::kUserCancelled);
}

// The drive letter comes from setDirectory[0], so the set directory must not be empty. The first
// createDirectories result is ignored; with deleteFiles the drive root (the first three
// characters) is wiped, after a disk request if the drive was not ready.
bool BackupRun::PrepareRemovableTarget(Run& run) {
    core::Program& program = m_program;
    auto& files = program.platform.files();
    const std::string caption = "Insert Disk - " + program.edition.title;
    const bool ready = m_packaging->DisketteReady(run.setDirectory[0]);
    platform::createDirectories(files, run.setDirectory);
    // Sets the error and the cancel line but not program.run.cancel, so only this configuration
    // stops.
    auto cancelled = [&] {
        program.run.error = true;
        program.run.AddWarning(kBackupCanceled);
        return false;
    };
    if (program.settings.config.deleteFiles) {
        if (!ready &&
            !program.ui.AskForDisk(caption, kInsertDiskWipeText, core::MessageButtons::OkCancel))
            return cancelled();
        m_packaging->ClearDisk(run.setDirectory.substr(0, 3));
    } else if (!ready) {
        if (!program.ui.AskForDisk(caption, kInsertDiskText, core::MessageButtons::OkCancel))
            return cancelled();
    }
    // A CD, a write-protected disk or a drive still without one: nothing could be written, and
    // the engine would only say that there is no room.
    const bool made = run.setDirectory.size() <= 3
                          ? files.driveReady(run.setDirectory.substr(0, 3))
                          : platform::createDirectories(files, run.setDirectory);
    if (!made) {
        program.run.error = true;
        // BackupClick's handler runs Finish for this throw.
        throw Error(ErrorKind::RunEnded, kUnableToCreate + run.setDirectory);
    }
    return true;
}

// The caption goes to both the window and Packaging, and both gauges restart at 0.
void BackupRun::ShowProgressWindow(Run& run) {
    core::Ui& ui = m_program.ui;
    const std::string caption = "Backup in Process (" + run.configName + ")";
    ui.SetProgressCaption(caption);
    m_packaging->SetRunCaption(caption);
    ui.SetBusyCursor(true);
    ui.SetArchiveGauge(0);
    m_packaging->SetRunGauge(0);
    ui.SetCopyAnimation(true);
    ui.SetProgressStatus("");
    ui.ShowProgress();
    if (m_program.settings.config.minimizeDuringBackup) ui.MinimizeApplication();
}

// The adapters live only for this call. win.ini and system.ini go with step 0, so they do not move
// the gauge. Any failure shows the warning, flags the error, adds "Registry Not Backed Up" and
// ends the run as RunEnded, so no later phase runs.
void BackupRun::BackupRegistry(Run& run) {
    core::Program& program = m_program;
    try {
        HiveRunAdapter hiveRun(program, *m_packaging);
        HiveArchiverAdapter archiver(*m_packaging,
                                     program.paths.windowsDirectory + registry::kSpareRegistryName);
        registry::HiveSite site{program.platform,
                                program.paths.windowsDirectory,
                                program.paths.programDirectory,
                                hiveRun,
                                archiver,
                                false};
        registry::SaveNTRegistry(site, run.setDirectory + registry::kSpareRegistryName, run.step,
                                 true, run.compressSingles);
        const std::string& windows = program.paths.windowsDirectory;
        m_packaging->BackupFile(windows + "win.ini", run.setDirectory, run.compressSingles, 0);
        m_packaging->BackupFile(windows + "system.ini", run.setDirectory, run.compressSingles, 0);
    } catch (const std::exception& error) {
        program.ui.Warn(program.edition.title, kBackupNotSuccessfulText);
        program.run.error = true;
        program.run.AddWarning(kRegistryNotBackedUp);
        throw Error(ErrorKind::RunEnded, error.what());
    }
}

// Cancel is checked before each item. Unticked items are skipped without moving the gauge, and
// each backed-up item advances it by run.step.
void BackupRun::BackupItems(Run& run) {
    core::Program& program = m_program;
    const auto& checks = program.settings.config.checks;
    const std::string& windows = program.paths.windowsDirectory;
    const std::string& system = program.paths.systemDirectory;
    const std::string root = RootDirectory();
    for (const auto& item : kSingleItems) {
        if (program.run.cancel) return;
        if (!checks[item.index]) continue;
        std::string source;
        switch (item.place) {
            case Place::Windows:
                source = windows + item.name;
                break;
            case Place::System32:
                source = windows + "system32\\" + item.name;
                break;
            case Place::ComSpec:
                source = program.paths.commandInterpreter;
                break;
            case Place::Root:
                source = root + item.name;
                break;
        }
        m_packaging->BackupFile(source, run.setDirectory, run.compressSingles, run.step);
    }
    for (const auto& item : kProfileItems) {
        if (program.run.cancel) return;
        if (!checks[item.index]) continue;
        m_packaging->ZipDir(run.setDirectory + item.archive, run.step, true, item.folder,
                            item.valueName);
    }
    // The control panel archive packs every *.cpl, control.ini and control.exe. Its failure ends
    // the run with the archive path as the warning line, and the gauge advances only after
    // success.
    if (checks[kControlPanelItem] && !program.run.cancel) {
        const std::string archive = run.setDirectory + "ctrlpanl.zip";
        program.ui.SetProgressStatus("Producing ctrlpanl.zip");
        try {
            m_packaging->ProduceArchive(
                archive, {system + "*.cpl", windows + "control.ini", system + "control.exe"},
                false);
        } catch (const std::exception& error) {
            program.run.error = true;
            program.run.AddWarning(archive);
            throw Error(ErrorKind::RunEnded, error.what());
        }
        m_packaging->AdvanceRun(run.step);
    }
}

// Packages are expanded by their tick position, and an expansion with an empty name is skipped
// without moving the gauge. An engine error adds the archive as a warning and the loop goes on,
// unless the user cancelled, which ends the run. Other errors pass through unchanged.
void BackupRun::BackupPackages(Run& run) {
    core::Program& program = m_program;
    brx::files::Packages packages(program.platform.profile(), program.paths.settingsFile);
    const auto& ticks = program.settings.config.packages;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (program.run.cancel) return;
        if (!ticks[i]) continue;
        auto expanded = packages.ExpandPackage(static_cast<int>(i));
        if (expanded.name.empty()) continue;
        const std::string archive = run.setDirectory + expanded.name + ".zip";
        program.ui.SetProgressStatus("Producing " + expanded.name + ".zip");
        try {
            m_packaging->ProduceArchive(archive, expanded.filesList, expanded.recurse,
                                        expanded.excludeList);
        } catch (const Error& error) {
            if (!zip::IsEngineError(error)) throw;
            program.run.error = true;
            program.run.AddWarning(archive);
            if (error.kind() == ErrorKind::EUserCanceled || program.run.cancel)
                throw Error(ErrorKind::RunEnded, error.what());
        }
        // Reached also after a recorded engine failure, so the gauge still moves for that package.
        m_packaging->AdvanceRun(run.step);
    }
}

// Writes the date into the shared last-backup section and into this configuration's section (index
// 1 writes section number 2), and copies it into the loaded configuration so the two agree.
void BackupRun::WriteDates(int index) {
    core::Program& program = m_program;
    auto& file = program.Settings().File();
    const auto today = program.platform.system().now();
    file.WriteInteger(core::section::kLastBackup, core::key::kYear, today.year);
    file.WriteInteger(core::section::kLastBackup, core::key::kMonth, today.month);
    file.WriteInteger(core::section::kLastBackup, core::key::kDay, today.day);
    const std::string section = core::section::kBackupPreferences + std::to_string(index + 1);
    file.WriteInteger(section, core::key::kLastYear, today.year);
    file.WriteInteger(section, core::key::kLastMonth, today.month);
    file.WriteInteger(section, core::key::kLastDay, today.day);
    program.settings.config.lastYear = today.year;
    program.settings.config.lastMonth = today.month;
    program.settings.config.lastDay = today.day;
}

// EndSet runs before the window is restored. An error shows the warning list with the file count;
// otherwise "Backup Finished" appears only for the last configuration and only when the program
// will not close. The configuration's run flag is cleared last.
void BackupRun::Finish(Run& run) {
    core::Program& program = m_program;
    core::Ui& ui = program.ui;
    if (run.listed) EndSet(run);
    ui.SetCopyAnimation(false);
    ui.RestoreApplication();
    ui.HideProgress();
    ui.SetApplicationTitle(program.edition.title);
    ui.Pump();
    const std::string counted = std::to_string(program.run.fileCount) + kFilesBackedUp;
    if (program.run.error) {
        program.run.AddWarning("");
        program.run.AddWarning(counted);
        ui.ShowWarningList(program.run.warnings, core::WarningListMode::Notice);
    } else if (IsLastConfiguration(run.index) && !program.settings.config.closeAfterBackup) {
        ui.Inform(program.edition.title, std::string(kBackupFinished) + "\n\n" + counted);
    }
    ui.SetArchiveGauge(0);
    m_packaging->SetRunGauge(0);
    ui.SetBusyCursor(false);
    // BackupTickedConfigurations returns this value, so the last configuration that finishes
    // decides whether the program closes.
    program.runFlags.closeAfterBackup = program.settings.config.closeAfterBackup;
    try {
        m_sets.FillList();
    } catch (const std::exception&) {
        // The list is refreshed again at the next change; a failed refresh loses nothing.
    }
    if (RefreshMarquee) RefreshMarquee();
    program.runFlags.items[core::kRunBackup1 + run.index] = false;
}

// A run stopped by a cancelled disk request has no line of its own yet; it must not end with
// "Backup Finished".
void BackupRun::NoteCancel() {
    if (m_program.run.error) return;
    m_program.run.error = true;
    m_program.run.AddWarning(kBackupCanceled);
}

void BackupRun::EndSet(const Run& run) {
    try {
        // A set cancelled before anything was stored in it is no backup: it leaves no trace.
        if (run.newSet && m_program.run.cancel)
            m_sets.Discard(run.setDirectory);
        else
            m_sets.MarkFinished(run.setDirectory);
    } catch (const std::exception&) {
        // A marker that cannot be removed leaves the set shown as unfinished; nothing is lost.
    }
}

// closeAfterBackup and the file count are reset once before the loop, not per configuration. A
// throw from BackupClick, Cancel included, leaves the loop, so later ticked configurations are not
// run.
bool BackupRun::BackupTickedConfigurations() {
    core::Program& program = m_program;
    program.runFlags.closeAfterBackup = false;
    program.run.fileCount = 0;
    bool any = false;
    for (int c = 0; c < core::kConfigurations; ++c) {
        if (!program.settings.configTicks[c]) continue;
        any = true;
        BackupClick(c);
    }
    if (!any) program.ui.Inform(program.edition.title, kNoConfigTicked);
    return program.runFlags.closeAfterBackup;
}

}  // namespace brx::backup
