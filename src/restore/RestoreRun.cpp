/*
 * Carries out one restore. RunRestore records the source folder, kind and extents, splits the run
 * gauge into shares and runs Execute inside a guard that always calls CleanUp. Execute checks for
 * attrib.exe, restores the registry (from registry.daz or through RestoreRepair), then the
 * WinConfig files and profile archives, and Finish reports the result and offers or forces a
 * restart. Every file goes through RestoreFile and SourceFile; on a diskette set SourceFile keeps
 * asking for disks unless SetLacks shows, from the fixed order in which a backup writes files,
 * that the set never had the file. Failures set run.error and add the path to run.warnings, which
 * Finish shows.
 */
#include "restore/RestoreRun.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string_view>
#include <vector>

#include "backup/Packaging.h"
#include "registry/ProgramHive.h"
#include "registry/Restart.h"
#include "registry/WinPath.h"
#include "restore/RepairRestore.h"
#include "restore/Transfer.h"
#include "zip/Paths.h"
#include "zip/ZipEngine.h"

namespace brx::restore {

using namespace brx::platform;

namespace {

constexpr const char* kNothingSelected =
    "Nothing is selected to restore.  Please select something under 2. Select Extent to Restore.";
constexpr const char* kRestoreFailed =
    "An error has occurred.  Restore may not have been successful.";

// The WinConfig files in backup-list order, with where each one lives.
enum class Home { System32, CommandInterpreter, BootRoot };
struct WinConfigFile {
    const char* name;
    Home home;
};
// Order matters twice here: RestoreFiles takes entry position-1 for positions 1 to 10, and
// SetLacks lists these names, as ArchivedName gives them, in the order a backup writes them.
constexpr std::array<WinConfigFile, 10> kWinConfigFiles = {{
    {"autoexec.nt", Home::System32},
    {"config.nt", Home::System32},
    {"cmd.exe", Home::CommandInterpreter},
    {"command.com", Home::System32},
    {"ntldr", Home::BootRoot},
    {"ntdetect.com", Home::BootRoot},
    {"boot.ini", Home::BootRoot},
    {"bootfont.bin", Home::BootRoot},
    {"ntbootdd.sys", Home::BootRoot},
    {"bootsect.dos", Home::BootRoot},
}};

// RestoreFiles reads this as entry position-11 for positions 11 to 20. SetLacks relies on the same
// order, with desktop1.zip after desktop.zip.
constexpr std::array<const char*, 10> kProfileArchives = {
    "printhood.zip", "appdata.zip", "desktop.zip", "favorites.zip", "nethood.zip",
    "recent.zip",    "start.zip",   "sendto.zip",  "iecache.zip",   "ctrlpanl.zip"};
// Position 13 is entry 2, desktop.zip; after it, a desktop1.zip already on the disk is restored
// too.
constexpr int kDesktopPosition = 13;

// These kinds bring back hive files only. RunRestore gives them three shares whatever the extents,
// ModeOf treats them as Plain, and WantsRestart always restarts for them.
bool RestoresRegistryOnly(RestoreSourceKind kind) {
    return kind == RestoreSourceKind::RepairCopies || kind == RestoreSourceKind::PlainBackupSet ||
           kind == RestoreSourceKind::SpareRegistry;
}

// Worked cases: "appdata.001" is Archive through the digit test; "win.inz" ends in z, so Archive;
// "ntuser.dat" ends in t, so Plain; "win.ini" or an empty path gives None, which RestoreFile
// answers by copying attributes only.
TransferMode ModeOf(const std::string& filePath, RestoreSourceKind kind) {
    if (RestoresRegistryOnly(kind)) return TransferMode::Plain;
    // A block ("appdata.001") is part of an archive: the set is one of archives.
    const std::string name = fileNamePart(filePath);
    const auto dot = name.rfind('.');
    // name.size() - dot > 3 needs at least three characters after the dot, so a short extension
    // such as ".01" falls through to the last-character test.
    if (dot != std::string::npos && name.size() - dot > 3 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; }))
        return TransferMode::Archive;
    const char last = filePath.empty() ? '\0' : filePath.back();
    if (last == 'p' || last == 'z') return TransferMode::Archive;
    if (last == 't') return TransferMode::Plain;
    return TransferMode::None;
}

}  // namespace

// Keeps the folder, cuts the extension to three characters, pads a shorter one with '-' and
// replaces its third character with 'z': "system.ini" gives "system.inz" and "cmd.exe" gives
// "cmd.exz".
std::string ArchivedName(const std::string& path) {
    const std::string name = fileNamePart(path);
    const auto dot = name.find_last_of('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1, 3);
    extension.resize(3, '-');
    return folderPart(path) + base + "." + extension.substr(0, 2) + "z";
}

// Loops until the file is found, the set is judged not to have it, or the user declines a disk.
// Only the decline marks the run as failed and lists the path. Archive and None modes look with
// ArchiveOnDisk, Plain mode with a plain existence check.
std::string RestoreRun::SourceFile(const std::string& wanted, TransferMode mode) {
    Files& files = m_program.platform.files();
    for (;;) {
        if (mode == TransferMode::Plain) {
            if (files.exists(wanted)) return wanted;
        } else if (std::string found = zip::ArchiveOnDisk(files, wanted); !found.empty()) {
            return found;
        }
        // A set on a fixed disk lacks what it does not have; one spread over diskettes may
        // have it on a disk that is not in the drive.
        if (m_kind != RestoreSourceKind::Diskette || SetLacks(fileNamePart(wanted))) return {};
        if (!backup::AskForAnotherDisk(m_program.ui, m_program.edition.title, wanted)) {
            m_program.run.error = true;
            m_program.run.AddWarning(wanted);
            return {};
        }
    }
}

// A backup writes the files of a set always in this order, and fills diskettes one after the
// other. So when the disk in the drive holds files written both before and after a file, that
// file would be on this disk too: the set does not have it, and no other disk needs asking for.
bool RestoreRun::SetLacks(const std::string& name) {
    // Builds 24 entries: registry.daz, win.inz, system.inz, the ten WinConfig archives, then the
    // profile archives with desktop1.zip after desktop.zip.
    std::vector<std::string> order = {"registry.daz", ArchivedName("win.ini"),
                                      ArchivedName("system.ini")};
    for (const WinConfigFile& file : kWinConfigFiles) order.push_back(ArchivedName(file.name));
    for (const char* archive : kProfileArchives) {
        order.push_back(archive);
        if (std::string_view(archive) == "desktop.zip") order.push_back("desktop1.zip");
    }
    const auto at = std::find_if(order.begin(), order.end(), [&](const std::string& entry) {
        return equalNoCase(entry, name);
    });
    // An unknown name falls back to asking for disks.
    if (at == order.end()) return false;
    Files& files = m_program.platform.files();
    auto anyHere = [&](auto from, auto to) {
        return std::any_of(
            from, to, [&](const std::string& entry) { return files.exists(m_source + entry); });
    };
    // Both sides must hold a file that exists here, so registry.daz (first) and ctrlpanl.zip
    // (last) can never be judged lacking. The check uses files.exists on the exact names.
    return anyHere(order.begin(), at) && anyHere(std::next(at), order.end());
}

void RestoreRun::RestoreFile(const std::string& source, const std::string& dest,
                             TransferMode mode) {
    m_program.ui.SetArchiveGauge(0);
    const std::string found =
        SourceFile(mode == TransferMode::Plain ? source : ArchivedName(source), mode);
    // When nothing is found, SourceFile has already set the error and listed the path if a disk
    // was declined; otherwise the file is skipped without a word.
    if (found.empty()) return;
    Transfer transfer(m_program);
    switch (mode) {
        case TransferMode::Plain:
            transfer.CopyFile(found, dest, 0);
            break;
        case TransferMode::Archive: {
            // ntldr and ntdetect.com are read-only, hidden and system: as they are, the
            // extraction could not replace them and a damaged loader would stay damaged. The
            // archive carries the attributes the file had when it was backed up.
            Files& files = m_program.platform.files();
            // These attributes are read from the found archive before extraction.
            // kInvalidAttributes means none could be read, and the destination then keeps whatever
            // the extraction leaves.
            const std::uint32_t archived = files.getAttributes(found);
            if (files.exists(dest) && !files.isDirectory(dest) &&
                files.setAttributes(dest, kAttrNormal) != kErrorSuccess) {
                // The extraction would pass over it without a word.
                m_program.run.error = true;
                m_program.run.AddWarning(dest);
                return;
            }
            // Only the folder of dest is passed, so the entry names stored in the archive decide
            // which files are written.
            transfer.ExtractAll(found, folderPart(dest), 0);
            // The directory bit is dropped so that the restored file is not marked as a folder.
            if (archived != kInvalidAttributes && files.exists(dest))
                (void)files.setAttributes(dest, archived & ~kAttrDirectory);  // the content is back
            break;
        }
        case TransferMode::None:
            // In None mode only the attributes move, from the found file onto dest.
            transfer.CopyAttributes(found, dest);
            break;
    }
}

void RestoreRun::RunRestore(const std::string& filePath, RestoreSourceKind kind,
                            const RestoreExtents& extents) {
    core::RunState& run = m_program.run;
    // Kept for the whole run: SourceFile, SetLacks, RestoreRegistry and RestoreFiles build every
    // path on m_source.
    m_source = folderPart(filePath);
    m_kind = kind;
    m_extents = extents;
    run.fileCount = 0;
    run.backupDirection = false;
    if (zip::ZipEngine* engine = m_program.Zip())
        engine->IncompleteZipMode =
            kind == RestoreSourceKind::Diskette ? zip::izAssumeMulti : zip::izAssumeBad;

    // Worked numbers: all three extents give 1+3+9+6 = 19 shares and a step of 100/19 = 5; Windows
    // Crash alone gives 4 shares and a step of 25; the registry-only kinds give 3 shares and a
    // step of 33.
    const int shares = RestoresRegistryOnly(kind)
                           ? 3
                           : 1 + (extents.winCrash ? 3 : 0) + (extents.winUsers ? 9 : 0) +
                                 (extents.userFiles ? 6 : 0);
    // One share means no extent was chosen. This returns before BeginOperation and before the
    // guard exists, so CleanUp does not run.
    if (shares == 1) {
        m_program.ui.Inform(m_program.edition.title, kNothingSelected);
        return;
    }
    m_step = 100 / shares;
    run.progressStep = m_step;
    // The chosen file's name sets one mode for all WinConfig files of the run; Plain mode also
    // skips the profile archives.
    m_mode = ModeOf(filePath, kind);

    run.BeginOperation();
    // These two lines head the list Finish shows when run.error is set.
    run.AddWarning("The following file(s) could not be copied:");
    run.AddWarning("");

    // The disk prompts of a spanned or damaged archive are those of the backup's packaging, in
    // the restore direction. The engine gets its earlier events back when the packaging goes,
    // after the clean-up below.
    std::unique_ptr<backup::Packaging> diskPrompts = EngineEvents();
    // diskPrompts is declared before this guard, so it is destroyed after CleanUp has run, on a
    // normal return and on an exception alike.
    struct CleanUpGuard {
        RestoreRun& restore;
        ~CleanUpGuard() { restore.CleanUp(); }
    } cleanUp{*this};
    // The failure message is shown and the exception goes on; the guard still cleans up during
    // unwinding.
    try {
        Execute();
    } catch (...) {
        m_program.ui.Inform(m_program.edition.title, kRestoreFailed);
        throw;
    }
}

std::unique_ptr<backup::Packaging> RestoreRun::EngineEvents() {
    return backup::EngineEventsFor(m_program, m_kind == RestoreSourceKind::Diskette);
}

void RestoreRun::Execute() {
    core::Ui& ui = m_program.ui;
    ui.SetArchiveGauge(0);
    ui.SetRunGauge(0);
    m_program.run.progressBase = 0;
    ui.SetCopyAnimation(true);
    ui.SetProgressStatus("");
    ui.SetProgressCaption("Rescue in Process");
    ui.ShowProgress();
    ui.SetBusyCursor(true);

    // If the user declines to look for attrib.exe, the run ends before anything is restored:
    // Finish is skipped and only CleanUp runs.
    if (!FindAttrib()) return;
    // The registry comes first, both for Windows Crash and for every registry-only kind.
    // RestoreFiles decides on its own which of the rest apply.
    if (m_extents.winCrash || RestoresRegistryOnly(m_kind)) RestoreRegistry();
    RestoreFiles();
    Finish();
}

// The restored files get their attributes back with attrib.exe, so it must be at hand.
bool RestoreRun::FindAttrib() {
    if (m_program.platform.files().exists(m_program.paths.windowsDirectory +
                                          "System32\\attrib.exe"))
        return true;
    // Only whether the user picked a file counts; the chosen path is not kept.
    return m_program.ui
        .ChooseOpenFile("Find the Attrib.exe file", "Attrib.exe|attrib.exe",
                        m_program.paths.systemDirectory, "")
        .has_value();
}

void RestoreRun::RestoreRegistry() {
    if (m_kind == RestoreSourceKind::RepairCopies || m_kind == RestoreSourceKind::PlainBackupSet) {
        // Repair copies and plain sets hold the hive files unpacked, so RestoreRepair stages them
        // straight from m_source.
        RestoreRepair(m_program, m_source, m_kind);
        return;
    }
    const std::string archive = m_source + "registry.daz";
    // The disk in the drive is the one the set was found on; the registry archive is written
    // first and may be on an earlier one. Without it the hive restore lists every hive.
    Files& files = m_program.platform.files();
    // Loops while the archive is missing and the user accepts another disk. If the user declines,
    // the hive restore still goes ahead.
    while (m_kind == RestoreSourceKind::Diskette && zip::ArchiveOnDisk(files, archive).empty() &&
           backup::AskForArchiveDisk(m_program.ui, m_program.edition.title, archive)) {
    }
    Transfer transfer(m_program);
    registry::ProgramHiveSite site(m_program, &transfer);
    // m_step is passed along so that the hive restore can move the run gauge within its share.
    registry::SaveNTRegistry(site.Site(), archive, m_step, false, true);
}

void RestoreRun::AdvanceGauge() {
    core::RunState& run = m_program.run;
    // Clamped so that extra advances leave the gauge at 100 and never beyond.
    run.progressBase = std::min(100, run.progressBase + m_step);
    m_program.ui.SetRunGauge(run.progressBase);
}

void RestoreRun::RestoreFiles() {
    // Repair copies, the spare registry and, on NT, a plain set hold only registry files, so
    // nothing more is restored. A plain set on other editions goes on.
    if (m_kind == RestoreSourceKind::RepairCopies || m_kind == RestoreSourceKind::SpareRegistry)
        return;
    if (m_kind == RestoreSourceKind::PlainBackupSet && m_program.edition.IsNT()) return;
    const std::string& windows = m_program.paths.windowsDirectory;
    if (m_extents.winCrash) {
        RestoreFile(m_source + "win.ini", windows + "win.ini", m_mode);
        RestoreFile(m_source + "system.ini", windows + "system.ini", m_mode);
    }
    // With User Files, NT advances the gauge on positions 10 to 20 (11 times) and other editions
    // on 9 to 20 (12 times). WinConfig files advance it on positions 1 to 9.
    const int profileGaugeFrom = m_program.edition.IsNT() ? 9 : 8;
    // Positions 1 to 10 are WinConfig files and 11 to 20 are profile archives. One loop keeps both
    // in backup order, which is the order in which disks are asked for on diskette sets.
    for (int position = 1; position <= 20; ++position) {
        if (position <= 10 && m_extents.winUsers) {
            const WinConfigFile& file = kWinConfigFiles[static_cast<std::size_t>(position - 1)];
            std::string dest;
            switch (file.home) {
                case Home::System32:
                    dest = windows + "system32\\" + file.name;
                    break;
                case Home::CommandInterpreter:
                    dest = m_program.paths.commandInterpreter;
                    break;
                case Home::BootRoot:
                    dest = m_program.paths.bootRoot + file.name;
                    break;
            }
            RestoreFile(m_source + file.name, dest, m_mode);
        }
        // Profile folders come only from archives, so a Plain run skips them.
        if (position > 10 && m_extents.userFiles && m_mode != TransferMode::Plain) {
            RestoreProfileArchive(m_source +
                                  kProfileArchives[static_cast<std::size_t>(position - 11)]);
            // desktop1.zip is restored only when it is already on the disk; the user is never
            // asked for it.
            if (position == kDesktopPosition &&
                !zip::ArchiveOnDisk(m_program.platform.files(), m_source + "desktop1.zip").empty())
                RestoreProfileArchive(m_source + "desktop1.zip");
        }
        if (m_extents.userFiles && position > profileGaugeFrom) AdvanceGauge();
        if (m_extents.winUsers && position < 10) AdvanceGauge();
    }
}

void RestoreRun::RestoreProfileArchive(const std::string& archive) {
    Files& files = m_program.platform.files();
    // On a set that is not on diskettes, a missing archive is skipped with no warning. On
    // diskettes the user is asked until the archive appears or the user declines.
    while (zip::ArchiveOnDisk(files, archive).empty()) {
        if (m_kind != RestoreSourceKind::Diskette) return;
        if (!backup::AskForArchiveDisk(m_program.ui, m_program.edition.title, archive)) {
            m_program.run.error = true;
            m_program.run.AddWarning(archive);
            return;
        }
    }
    // Entries go back to the paths stored in the archive, not under a chosen folder.
    Transfer(m_program).ExtractToStoredPaths(archive);
}

void RestoreRun::Finish() {
    core::Ui& ui = m_program.ui;
    ui.Pump();
    ui.SetRunGauge(100);
    ui.SetCopyAnimation(false);
    ui.SetApplicationTitle(m_program.edition.title);

    core::RunState& run = m_program.run;
    // With errors the restart is only offered through the warning list. Declining it ends the run
    // without the files-restored message.
    if (run.error) {
        if (m_extents.winCrash) {
            run.AddWarning("");
            run.AddWarning("If any keys were successfully restored, ");
            run.AddWarning("   they will be implemented when Windows restarts.");
        }
        run.AddWarning("");
        run.AddWarning("Do you want to Restart Windows?");
        if (ui.ShowWarningList(run.warnings, core::WarningListMode::Question) == core::Answer::Yes)
            Restart();
        return;
    }
    // Without errors, a restart is forced whenever WantsRestart holds; otherwise only the file
    // count is shown.
    if (WantsRestart())
        Restart();
    else
        ui.Inform(m_program.edition.title, std::to_string(run.fileCount) + " files restored.");
}

bool RestoreRun::WantsRestart() {
    if (m_extents.winCrash) return true;
    // The presence in the source of any of these four names, plain or archived, counts as a reason
    // to restart.
    if (m_extents.winUsers) {
        for (const char* name : {"autoexec.bat", "autoexec.baz", "config.sys", "config.syz"})
            if (m_program.platform.files().exists(m_source + name)) return true;
    }
    return RestoresRegistryOnly(m_kind);
}

void RestoreRun::Restart() {
    const std::string count = std::to_string(m_program.run.fileCount) + " files restored.\r\r";
    // Diskette runs also ask for the disk to be taken out before the restart.
    const std::string advice = m_kind == RestoreSourceKind::Diskette
                                   ? "Please remove disk from disk drive and quit all "
                                     "applications.\r\rWindows Will Now Restart."
                                   : "Please quit all applications.  Windows Will Now Restart";
    m_program.ui.Inform(m_program.edition.title, count + advice);
    m_program.ui.SetProgressCaption("Windows is Restarting");
    registry::RestartWinNT(m_program);
}

// Runs from the guard on every exit of RunRestore after the extent check, so the window comes back
// and the gauges reset even when a restore throws or is stopped early.
void RestoreRun::CleanUp() {
    core::Ui& ui = m_program.ui;
    ui.SetCopyAnimation(false);
    if (ui.ApplicationMinimized()) ui.RestoreApplication();
    ui.HideProgress();
    ui.SetArchiveGauge(0);
    ui.SetRunGauge(0);
    ui.SetApplicationTitle(m_program.edition.title);
    ui.Pump();
    ui.SetBusyCursor(false);
}

}  // namespace brx::restore
