/*
 * Builds the scrolling status text from the settings file and the registry files: the last backup
 * date, the last date of each of the four configurations, the tip for the day of the month, and
 * the state of DorAdur's archive of registry hives. MarqueeBuilder reads everything through the
 * platform's profile and file access. When the settings flag that a DorAdur has just finished, it
 * first completes that archive from the Redo directory and records how much smaller the hives
 * became, so the figure is written once and read back on later starts. The Program overload
 * detaches engine events left by earlier runs before building.
 */
#include "core/Marquee.h"

#include <array>
#include <cstdint>
#include <vector>

#include "core/Program.h"
#include "core/SystemPaths.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::core {

using namespace brx::platform;

namespace {

// Kept in the Windows directory; its modification time is shown as the date of the last DorAdur.
constexpr const char* kDorAdurArchive = "registry.zzz";
// The machine hive files whose sizes are compared, both in System32\config and as entries of the
// archive.
constexpr std::array<const char*, 5> kMachineHives = {"system", "software", "sam", "security",
                                                      "default"};

// A tip's text, with an alternative for the NT edition.
struct TipText {
    const char* common;
    const char* nt;  // null when both editions say the same
};

// The tips, one per day of the month.
constexpr std::array<TipText, 31> kTips = {{
    {"The registry of Win2000 cannot be backed up or restored within Win2000 without a program "
     "like Brellix 2000.",
     "The registry of WinNT cannot be backed up or restored within WinNT without a program like "
     "Brellix NT."},
    {"See Windows TroubleShooters on the Help tab for help with Windows problems", nullptr},
    {"To restore all files in a Backup, use the Dazur Edozi.", nullptr},
    {"To back up to different drives, different files, or at different intervals make a new "
     "config.  Four different configs may be used.",
     nullptr},
    {"To back up automatically at start up, see the Automation page of Brellix Preferences.",
     nullptr},
    {"Brellix comes with a DOS version, brxdosnt.exe, that will restore Windows if you cannot get "
     "into Safe Mode.  It is located in C:\\ and in the Brellix directory.",
     nullptr},
    {"In order for Win2000 to boot up properly, certain files must be in the boot drive.  If these "
     "files are accidently deleted, the Boot Disk made by Brellix can be used to start Win2000.  "
     "To restore these files Restore the WinConfig files.",
     "In order for WinNT to boot up properly, certain files must be in the boot drive.  If these "
     "files are accidently deleted, the Boot Disk made by Brellix can be used to start WinNT.  To "
     "restore these files Restore the WinConfig files."},
    {"A NTFS partition cannot be accessed from another system, like, Win95 or DOS.", nullptr},
    {"Brellix is one of the oldest and best Windows Recovery Utilites.", nullptr},
    {"It is a good idea to keep the four Win2000 Setup diskettes, and a Boot Disk.",
     "It is a good idea to keep the three WinNT Setup diskettes, and a Boot Disk."},
    {"Ntbootdd.sys and bootfont.bin (for nonEnglish languages) do not always exist with Windows, "
     "so if you get a File not found error, please uncheck them from the list.",
     nullptr},
    {"Our website contains the latest available version.  When installing a newer version, it is "
     "best not to uninstall the previous version.  Just install the newer version to the same "
     "directory as the previous version.",
     nullptr},
    {"To restore a few files or files in the OtherFiles section, use the Extractor.", nullptr},
    {"The Backup and Restore Wizards provide step-by-step instructions for completing Backup or "
     "Dazur Edozi.",
     nullptr},
    {"Our website lists the other utilities we make for keeping Windows healthy.  Have a look the "
     "next time you are online.",
     nullptr},
    {"If installing a program messes up Windows, use Brellix to restore Windows to the way it was "
     "before you installed that program.",
     nullptr},
    {"You must have Administrator privileges to Backup and Restore the registry.", nullptr},
    {"Help has instructions on how to restore Windows manually.  It is a good idea to print those "
     "instructions and keep them for an emergency.",
     nullptr},
    {"Brellix was written by someone who lost a working Windows once too often.  Every feature in "
     "it comes from a real rescue.",
     nullptr},
    {"AT or MsTask can be used to run Brellix automatically at a certain time (see Help).",
     nullptr},
    {"We do not recommend reformatting the hard drive.  It can take days to get things back the "
     "way that they were and the benefits are minimal.",
     nullptr},
    {"Back up any or all files on a harddrive by using the Other Files tab of Backup Properties.",
     nullptr},
    {"If you have a problem with Brellix, please send an email to me explaining the problem, so "
     "that I can fix it.",
     nullptr},
    {"Brellix Backups are standard zip files that can be unzipped by Brellix or any other zip "
     "extractor.",
     nullptr},
    {"Brellix 2000 does not backup multiple users.  To backup the registry of other users that are "
     "not using the computer, backup the ntuser.dat file in their Documents and Settings "
     "directory.",
     "Brellix NT does not backup multiple users.  To backup the registry of other users that are "
     "not using the computer, backup the ntuser.dat file in their Documents and Settings\\ "
     "directory."},
    {"Brellix is updated frequently.  Please check our website for the latest version.", nullptr},
    {"DorAdur of Brellix 2000 works a little different than DorAdur of Brellix 95 and Brellix 98.  "
     "It is much faster.",
     "If you use Registry Cleaners, like RegClean, it is a good idea to run DorAdur after "
     "cleaning."},
    {"Press the F8 button while the computer is starting to start in DOS or Safe Mode.", nullptr},
    {"There is a Brellix for every version of Windows.  Our website tells you which one fits each "
     "of your computers.",
     nullptr},
    {"When Windows crashes, first try to start Windows in Safe Mode and run the regular version of "
     "Brellix.  If Safe Mode does not work, restore from another system, like, Win95 or DOS, or "
     "use the Win2000 Setup diskettes and the Boot Disk.",
     "When Windows crashes, first try to start Windows in Safe Mode and run the regular version of "
     "Brellix.  If Safe Mode does not work, restore from another system, like, Win95 or DOS, or "
     "use the WinNT Setup diskettes and the Boot Disk."},
    {"If nothing else helps and Windows must be reinstalled, our website has a page that takes you "
     "through it step by step.",
     nullptr},
}};

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DayNumber(int year, int month, int day) {
    // Counts the year from March, so February's leap day ends it. Trace for 1970-01-01: year
    // becomes 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080
    // - 719468 = 0.
    year -= month <= 2;
    // Subtracting 399 makes the division round down for negative years, so each era is a whole
    // 400-year cycle of 146097 days.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - static_cast<int>(era * 400);
    // Maps March to 0 through February to 11, and (153 * m + 2) / 5 gives the days before that
    // month in a March-based year: January (m = 10) gives 306.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Pads with leading zeros up to the width but never cuts: Pad(7, 2) is "07", Pad(2007, 2) stays
// "2007".
std::string Pad(int value, std::size_t width) {
    std::string text = std::to_string(value);
    while (text.size() < width) text.insert(text.begin(), '0');
    return text;
}

// Reads settings and files for one marquee; today's date is taken once at construction, so every
// age in one text counts from the same day.
class MarqueeBuilder {
  public:
    explicit MarqueeBuilder(MarqueeSite& site)
        : m_site(site),
          m_files(site.platform.files()),
          m_profile(site.platform.profile()),
          m_today(site.platform.system().now()),
          m_archive(site.windowsDirectory + kDorAdurArchive) {}

    // CompleteDorAdur must run before ArchivedHiveTotal so that the totals see the finished
    // archive.
    std::string Build() {
        const bool justDone = ReadFlag(section::kDorAdur, key::kJustDone);
        if (justDone) CompleteDorAdur();
        const std::uint64_t archived = ArchivedHiveTotal();
        const std::uint64_t live = HiveTotal(m_site.windowsDirectory + "System32\\config\\");
        if (justDone) {
            // Settings that do not take only show the same figures again at the next start.
            (void)m_profile.write(m_site.settingsFile, section::kDorAdur, key::kJustDone, "0");
            (void)m_profile.write(m_site.settingsFile, section::kDorAdur, key::kLastReduction,
                                  std::to_string(ReductionKb(live)));
        }
        // Read back from the settings each time, so a reduction recorded on an earlier start keeps
        // showing; if the write above failed, the previous value is read.
        const long long reduction = ReadInt(section::kDorAdur, key::kLastReduction);

        // The segments follow in a fixed order: last backup, configurations, tip, DorAdur, closing
        // line.
        return BackupSegment() + ConfigSegment() + "   " +
               MarqueeTip(m_today.day, m_site.ntEdition) + "   " +
               DorAdurSegment(archived, live, reduction) +
               "   Please tell your friends about Brellix.   ";
    }

  private:
    // Every setting comes from the site's one settings file; the fallback stands in for a missing
    // key.
    std::string Read(const std::string& section, const std::string& key,
                     const std::string& fallback) {
        return m_profile.readString(m_site.settingsFile, section, key, fallback);
    }
    // A missing key reads as "0", so absent dates and flags count as zero.
    long long ReadInt(const std::string& section, const std::string& key) {
        return parseProfileInt(Read(section, key, "0"), 0);
    }
    bool ReadFlag(const std::string& section, const std::string& key) {
        return ReadInt(section, key) != 0;
    }

    // The restart has installed the compact hives; what the Redo directory still holds (the
    // index and anything not yet taken) joins the archive, which is then dated by its content.
    void CompleteDorAdur() {
        zip::ZipEngine& engine = m_site.engine;
        const std::string leftover = m_site.programDirectory + "Redo";
        // A Redo directory left in the program directory takes precedence over the one derived
        // from the Windows directory.
        const std::string redo =
            m_files.isDirectory(leftover) ? leftover : RedoDirectory(m_site.windowsDirectory);
        // The exclusion list is copied so that the added "*.log" can be taken back on success and
        // on failure alike.
        const std::vector<std::string> exclusions = engine.ExcludeList;
        // The Windows directory is on a fixed disk: the archive is updated in place, never
        // spanned.
        const zip::TMultiMode mode = engine.MultiZipInfo.MultiMode;
        if (mode == zip::mmSpan) engine.MultiZipInfo.MultiMode = zip::mmNone;
        // Gives back the previous multi-zip mode on every way out of this method, thrown or not.
        struct RestoreMode {
            zip::ZipEngine& engine;
            zip::TMultiMode mode;
            ~RestoreMode() { engine.MultiZipInfo.MultiMode = mode; }
        } restoreMode{engine, mode};
        try {
            engine.ExcludeList.push_back("*.log");
            engine.SetZipName(m_archive);
            // Only the top level of the Redo directory is added, without subfolders and without
            // log files.
            engine.FilesList = {redo + "\\*"};
            engine.Recurse = false;
            engine.WriteArchive();
            engine.ExcludeList = exclusions;
            engine.CloseArchive();
            // Opened again to read the first entry's time, which is local time and is converted
            // before it becomes the archive's modification time.
            engine.SetZipName(m_archive);
            engine.ReadDirectory();
            if (engine.EntryCount() > 0)
                // The time is only shown; the archive is whole either way.
                (void)m_files.setFileTime(
                    m_archive, m_site.platform.system().fromLocal(engine.EntryDateTime(0)));
            engine.CloseArchive();
        } catch (const std::exception&) {
            // The step is tried once: the marquee still reports what there is.
            engine.ExcludeList = exclusions;
            engine.CloseArchive();
        }
    }

    // Missing hive files add nothing, so the total covers only the hives present.
    std::uint64_t HiveTotal(const std::string& directory) {
        std::uint64_t total = 0;
        for (const char* hive : kMachineHives)
            if (auto info = m_files.stat(directory + hive)) total += info->size;
        return total;
    }

    // No archive counts as zero. Entries match hive names ignoring case. A read failure returns
    // what was summed before it, and the archive is closed either way.
    std::uint64_t ArchivedHiveTotal() {
        if (!m_files.exists(m_archive)) return 0;
        zip::ZipEngine& engine = m_site.engine;
        std::uint64_t total = 0;
        try {
            engine.SetZipName(m_archive);
            engine.ReadDirectory();
            for (int i = 0; i < engine.EntryCount(); ++i)
                for (const char* hive : kMachineHives)
                    if (platform::equalNoCase(engine.EntryFileName(i), hive))
                        total += engine.EntryUncompressedSize(i);
            engine.CloseArchive();
        } catch (const std::exception&) {
            engine.CloseArchive();
        }
        return total;
    }

    // The hives the restart replaced sit in Undo; the live ones are the compact copies.
    long long ReductionKb(std::uint64_t live) {
        // Zero when either total is zero, so no reduction is reported then. Example: 20971520
        // bytes before and 18874368 after give 2048 kb.
        const std::uint64_t before = HiveTotal(UndoDirectory(m_site.windowsDirectory) + "\\");
        if (before == 0 || live == 0) return 0;
        return (static_cast<long long>(before) - static_cast<long long>(live)) / 1024;
    }

    // With the format "dd.MM.yyyy", 5 March 2007 seen on 8 March gives "05.03.2007 (3 days ago)".
    std::string DateText(int year, int month, int day) {
        return FormatShortDate(m_site.dateFormat, year, month, day) + " (" +
               DateAge(m_today, year, month, day) + ")";
    }

    std::string BackupSegment() {
        // A year of 0, the value of a missing key, means no backup has been recorded.
        const int year = static_cast<int>(ReadInt(section::kLastBackup, key::kYear));
        if (year == 0) return "Welcome to Brellix";
        return "Last Backup made on " +
               DateText(year, static_cast<int>(ReadInt(section::kLastBackup, key::kMonth)),
                        static_cast<int>(ReadInt(section::kLastBackup, key::kDay)));
    }

    // Configurations 1 to 4 in order; those with no recorded year are skipped, and a missing name
    // falls back to "Config" and the number. The text always ends with ".", even when none has
    // run.
    std::string ConfigSegment() {
        std::string text;
        for (int n = 1; n <= 4; ++n) {
            const std::string section = section::kBackupPreferences + std::to_string(n);
            const int year = static_cast<int>(ReadInt(section, key::kLastYear));
            if (year == 0) continue;
            text += " - " + Read(section, key::kConfigName, "Config" + std::to_string(n)) + ": " +
                    DateText(year, static_cast<int>(ReadInt(section, key::kLastMonth)),
                             static_cast<int>(ReadInt(section, key::kLastDay)));
        }
        return text + ".";
    }

    std::string DorAdurSegment(std::uint64_t archived, std::uint64_t live, long long reduction) {
        // Without the archive no DorAdur has been recorded here, so the advice text is shown
        // instead.
        const auto archive = m_files.stat(m_archive);
        if (!archive)
            return "DorAdur will rearrange the registry making it smaller and faster.  If you "
                   "install "
                   "and uninstall many programs, we suggest that you perform DorAdur once a month, "
                   "otherwise you should DorAdur at least once a year.";
        // The archive's modification time, which CompleteDorAdur sets from its first entry.
        const LocalTime date = m_site.platform.system().toLocal(archive->modified);
        std::string text =
            "The last DorAdur was done on " + DateText(date.year, date.month, date.day);
        // A stored reduction of 0, also the default, leaves the sentence without a figure.
        text += reduction != 0 ? " and reduced the registry by " + std::to_string(reduction) + "kb."
                               : ".";
        // Needs both totals; growth is live minus archived in whole kb, and only an increase is
        // shown: 10485760 bytes archived and 11534336 live give 1024kb.
        if (archived != 0 && live != 0) {
            const long long grown =
                (static_cast<long long>(live) - static_cast<long long>(archived)) / 1024;
            if (grown > 0)
                text += "  Since then the registry has grown " + std::to_string(grown) + "kb.";
        }
        return text;
    }

    MarqueeSite& m_site;
    Files& m_files;
    Profile& m_profile;
    const LocalTime m_today;
    const std::string m_archive;
};

}  // namespace

std::string MarqueeTip(int day, bool ntEdition) {
    // Days outside 1 to 31 give an empty tip; the NT text is used only on the NT edition and only
    // when the tip has one.
    if (day < 1 || day > 31) return {};
    const TipText& tip = kTips[static_cast<std::size_t>(day - 1)];
    return ntEdition && tip.nt ? tip.nt : tip.common;
}

std::string DateAge(const LocalTime& today, int year, int month, int day) {
    // Subtracting day numbers handles month, year and leap-day boundaries: 1 March 2008 is 2 days
    // after 28 February 2008.
    const std::int64_t days =
        DayNumber(today.year, today.month, today.day) - DayNumber(year, month, day);
    if (days == 0) return "Today";
    if (days == 1) return "1 day ago";
    return std::to_string(days) + " days ago";
}

// Case-sensitive: only 'd', 'M' and 'y' are fields, and every other run, separators included, is
// copied as it stands. Example: "d/M/yy" on 5 March 2007 gives "5/3/07"; "dd.MM.yyyy" gives
// "05.03.2007".
std::string FormatShortDate(const std::string& format, int year, int month, int day) {
    std::string text;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == 'd')
            text += run >= 2 ? Pad(day, 2) : std::to_string(day);
        else if (c == 'M')
            text += run >= 2 ? Pad(month, 2) : std::to_string(month);
        else if (c == 'y')
            text += run >= 3 ? Pad(year, 4) : Pad(year % 100, 2);
        else
            text.append(run, c);
        i += run;
    }
    return text;
}

std::string GetMarqueeText(MarqueeSite& site) {
    // A new builder for each call, so nothing carries over from one text to the next.
    return MarqueeBuilder(site).Build();
}

}  // namespace brx::core

namespace brx::core {

std::string GetMarqueeText(Program& program) {
    // Without an archive engine nothing can be read, so the action ends with a general error.
    if (program.Zip() == nullptr) throw Error(ErrorKind::General, kMsgNoArchiveEngine);
    // An earlier run may have left the engine's events pointing at objects that are gone.
    program.Zip()->OnTotalPercentDone = nullptr;
    program.Zip()->OnGetNextDisk = nullptr;
    program.Zip()->OnInCompleteZip = nullptr;
    // Lets the interface handle its messages while the engine works; it refers to the program,
    // which must outlive the engine's use of this handler.
    program.Zip()->OnPump = [&program] { program.ui.Pump(); };
    // The site gathers the engine, paths, settings file, date format and edition that the builder
    // reads.
    MarqueeSite site{program.platform,
                     *program.Zip(),
                     program.paths.windowsDirectory,
                     program.paths.programDirectory,
                     program.paths.settingsFile,
                     program.settings.dateFormat,
                     program.edition.IsNT()};
    return GetMarqueeText(site);
}

}  // namespace brx::core
