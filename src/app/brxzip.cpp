/*
 * A zip tool run inside a machine: parse turns the words into Options, and a Command drives one
 * zip engine through adding, listing, testing or extracting. In host mode, host paths are turned
 * into paths on drive Z: before they reach the engine, and Z: paths in messages are turned back
 * into host paths. Command-line mistakes end with 2 and the usage, engine errors with 1, and a
 * finished run with 0, or 1 when files were missing, skipped or recovered from a damaged archive.
 */
#include "app/brxzip.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "zip/Mask.h"
#include "zip/ZipEngine.h"

namespace brx::app {

namespace {

const char* const kUsage =
    "usage: brxzip [--machine DIR] a [-0..-9] [-r] [-P PASSWORD] [-b BLOCKBYTES] [-x MASK]... "
    "ARCHIVE PATH...\n"
    "       brxzip [--machine DIR] l ARCHIVE\n"
    "       brxzip [--machine DIR] t [-P PASSWORD] ARCHIVE\n"
    "       brxzip [--machine DIR] x [-P PASSWORD] [-j] [-d DIR] ARCHIVE [MASK...]\n";

// `level` 6 is the default compression level; a `blockBytes` of 0 means one unsplit archive.
struct Options {
    std::string command;
    int level = 6;
    bool recurse = false;
    bool junkPaths = false;
    std::string password;
    std::uint64_t blockBytes = 0;
    std::vector<std::string> excludes;
    std::string destination;
    std::vector<std::string> operands;
};

// Thrown for any mistake in the words; RunBrxzip reports it with the usage and exit status 2.
struct UsageError {
    std::string text;
};

// A message about host files in the host's own terms: "Unable to create Z:\home\a b\x.zip" reads
// "Unable to create /home/a b/x.zip". A path runs to the end of the line or to the ": " after which
// the message says what became of it. Other machines keep their Windows paths.
std::string hostMessage(bool hostMode, const std::string& text) {
    // For "Unable to create Z:\home\a b\x.zip", the drive is found at index 16. The end is the end
    // of the text, because there is neither a newline nor ": " after it. Everything after "Z:" is
    // copied with "\" turned into "/", giving "/home/a b/x.zip". The ": " search starts after the
    // drive's own colon, so "Z:\a\b: gone" stops at "/a/b".
    if (!hostMode) return text;
    std::string shown;
    std::size_t at = 0;
    // Handles every Z: path in the text, not just the first one.
    for (std::size_t drive; (drive = text.find("Z:\\", at)) != std::string::npos;) {
        shown.append(text, at, drive - at);
        std::size_t end = text.find_first_of("\n", drive);
        if (end == std::string::npos) end = text.size();
        end = std::min(end, text.find(": ", drive + 2));
        for (std::size_t i = drive + 2; i < end; ++i) shown += text[i] == '\\' ? '/' : text[i];
        at = end;
    }
    return shown.append(text, at, std::string::npos);
}

// One engine per run, set up for single-file archives and to treat an archive cut off before its
// end as bad.
class Command {
  public:
    Command(platform::Platform& platform, bool hostMode, std::ostream& out, std::ostream& err)
        : m_platform(platform), m_engine(platform), m_hostMode(hostMode), m_out(out), m_err(err) {
        m_engine.UseProgramSettings();
        m_engine.MultiZipInfo.MultiMode = zip::mmNone;
        m_engine.IncompleteZipMode = zip::izAssumeBad;
    }

    // Any word other than a, l or t means x; parse has already turned down all other words.
    int run(const Options& options) {
        if (options.command == "a") return add(options);
        if (options.command == "l") return list(options);
        if (options.command == "t") return test(options);
        return extract(options);
    }

  private:
    // A host path as the machine of the host root sees it: "/home/a b" is "Z:\home\a b".
    std::string windowsPath(const std::string& path) const {
        // A relative path is made absolute against the current folder and normalised, then a
        // trailing "/" is dropped, except for the root itself. For example, "/home/a b/" becomes
        // "Z:\home\a b", and "/" becomes "Z:\".
        if (!m_hostMode) return path;
        std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
        if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
        for (char& c : absolute)
            if (c == '/') c = '\\';
        return "Z:" + absolute;
    }

    // Only a mask holding "/" is a host path; a bare mask such as "*.tmp" is passed on unchanged.
    std::string maskPath(const std::string& mask) const {
        return mask.find('/') != std::string::npos ? windowsPath(mask) : mask;
    }

    int add(const Options& options) {
        if (options.operands.size() < 2)
            throw UsageError{"a needs an archive and at least one path"};
        m_engine.SetZipName(windowsPath(options.operands[0]));
        m_engine.PackLevel = options.level;
        m_engine.Password = options.password;
        // A block size splits the archive into blocks of that size, the first one included.
        if (options.blockBytes > 0) {
            m_engine.MultiZipInfo.MultiMode = zip::mmBlocks;
            m_engine.MultiZipInfo.BlockSize = static_cast<std::uint32_t>(options.blockBytes);
            m_engine.MultiZipInfo.FirstBlockSize = static_cast<std::uint32_t>(options.blockBytes);
        }
        for (const auto& mask : options.excludes) m_engine.ExcludeList.push_back(maskPath(mask));
        // A path that names nothing is said, not silently passed over.
        bool missing = false;
        // A path that is not there is reported but still handed to the engine; it makes the exit
        // status 1 even when other files were added.
        for (auto it = options.operands.begin() + 1; it != options.operands.end(); ++it) {
            const std::string path = windowsPath(*it);
            if (!zip::IsMask(path) && !m_platform.files().exists(path)) {
                m_err << *it << ": not found\n";
                missing = true;
            }
            // A folder is added as all its files, with ">" chosen for -r and "|" without it.
            if (m_platform.files().isDirectory(path))
                m_engine.FilesList.push_back((options.recurse ? ">" : "|") + path + "\\*.*");
            else
                m_engine.FilesList.push_back(path);
        }
        const int added = m_engine.WriteArchive();
        const bool skipped = !m_engine.Skipped().empty();
        reportSkipped();
        m_out << added << " files added to " << shownText(m_engine.ZipName()) << "\n";
        return missing || skipped ? 1 : 0;
    }

    // The entry's stored folder and name, shown with "/" as on the host.
    std::string storedName(int index) const {
        std::string name = m_engine.EntryPathName(index) + m_engine.EntryFileName(index);
        for (char& c : name)
            if (c == '\\') c = '/';
        return name;
    }

    int list(const Options& options) {
        if (options.operands.size() != 1) throw UsageError{"l needs one archive"};
        m_engine.SetZipName(windowsPath(options.operands[0]));
        m_engine.ReadDirectory();
        const bool whole = reportRecovered();
        char line[64];
        // Each line holds the size right-aligned in ten places and the date and time to the
        // minute, then the stored name.
        for (int i = 0; i < m_engine.EntryCount(); ++i) {
            const auto t = m_engine.EntryDateTime(i);
            std::snprintf(line, sizeof line, "%10llu  %04d-%02d-%02d %02d:%02d  ",
                          static_cast<unsigned long long>(m_engine.EntryUncompressedSize(i)),
                          t.year, t.month, t.day, t.hour, t.minute);
            m_out << line << storedName(i) << "\n";
        }
        // A listing read from a rebuilt directory exits with 1.
        return whole ? 0 : 1;
    }

    int test(const Options& options) {
        if (options.operands.size() != 1) throw UsageError{"t needs one archive"};
        m_engine.SetZipName(windowsPath(options.operands[0]));
        m_engine.Password = options.password;
        const bool good = m_engine.TestArchive();
        reportSkipped();
        reportRecovered();
        if (good) {
            m_out << "No errors detected in " << m_engine.EntryCount() << " entries\n";
            return 0;
        }
        m_err << "Errors detected in the archive\n";
        return 1;
    }

    // Without masks every entry is extracted; with masks only those given. -j turns off recreating
    // folders. In host mode with no -d, files go to the current folder; other machines keep the
    // engine's own destination.
    int extract(const Options& options) {
        if (options.operands.empty()) throw UsageError{"x needs an archive"};
        m_engine.SetZipName(windowsPath(options.operands[0]));
        m_engine.Password = options.password;
        m_engine.RecreateDirs = !options.junkPaths;
        if (!options.destination.empty())
            m_engine.SetDestDir(windowsPath(options.destination));
        else if (m_hostMode)
            m_engine.SetDestDir(windowsPath("."));
        m_engine.DoAll = options.operands.size() == 1;
        for (auto it = options.operands.begin() + 1; it != options.operands.end(); ++it)
            m_engine.FilesList.push_back(maskPath(*it));
        // The directory must be read before extraction, and reportRecovered needs it to know
        // whether it was rebuilt.
        m_engine.ReadDirectory();
        const bool whole = reportRecovered();
        const int count = m_engine.ExtractEntries();
        reportSkipped();
        m_out << count << " files extracted\n";
        return whole && m_engine.Skipped().empty() ? 0 : 1;
    }

    // An archive cut off before its directory: say how much of it could still be read.
    bool reportRecovered() {
        // True when the directory was read as written. Otherwise it reports how many entries were
        // recovered and returns false, so the caller exits with 1.
        if (!m_engine.DirectoryRebuilt()) return true;
        m_err << zip::RecoveredEntriesText(m_engine.EntryCount()) << "\n";
        return false;
    }

    // Each skipped file's message, with host paths in host terms.
    void reportSkipped() {
        for (const auto& line : m_engine.Skipped()) m_err << shownText(line) << "\n";
    }

    std::string shownText(const std::string& text) const { return hostMessage(m_hostMode, text); }

    // m_platform comes before m_engine, which is built from the same platform.
    platform::Platform& m_platform;
    zip::ZipEngine m_engine;
    bool m_hostMode;
    std::ostream& m_out;
    std::ostream& m_err;
};

// Moves `i` onto the value; an option given last throws a UsageError.
std::string takeValue(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
    return args[++i];
}

// Options and operands can come in any order. Words not starting with "-", and a lone "-", are
// operands, and after "--" every word is one. Each option is known only for the commands whose
// forms list it, except -P, which any command accepts; anything else is a UsageError.
Options parse(const std::vector<std::string>& args) {
    Options options;
    if (args.empty()) throw UsageError{"no command"};
    options.command = args[0];
    if (options.command != "a" && options.command != "l" && options.command != "t" &&
        options.command != "x")
        throw UsageError{"unknown command " + options.command};
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.operands.push_back(arg);
            continue;
        }
        if (arg == "--")
            optionsEnded = true;
        else if (arg.size() == 2 && arg[1] >= '0' && arg[1] <= '9' && options.command == "a")
            options.level = arg[1] - '0';
        else if (arg == "-r" && options.command == "a")
            options.recurse = true;
        else if (arg == "-P")
            options.password = takeValue(args, i);
        else if (arg == "-b" && options.command == "a")
            options.blockBytes = std::stoull(takeValue(args, i));
        else if (arg == "-x" && options.command == "a")
            options.excludes.push_back(takeValue(args, i));
        else if (arg == "-j" && options.command == "x")
            options.junkPaths = true;
        else if (arg == "-d" && options.command == "x")
            options.destination = takeValue(args, i);
        else
            throw UsageError{"unknown option " + arg};
    }
    return options;
}

}  // namespace

// Help is recognised only as the first word. Parsing finishes before any engine is made, so a
// usage error leaves no archive touched.
int RunBrxzip(platform::Platform& platform, bool hostMode,
              const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    try {
        const Options options = parse(arguments);
        Command command(platform, hostMode, out, err);
        return command.run(options);
    } catch (const UsageError& error) {
        err << "brxzip: " << error.text << "\n" << kUsage;
        return 2;
    } catch (const Error& error) {
        err << hostMessage(hostMode, error.what()) << "\n";
        return 1;
    } catch (const std::invalid_argument&) {
        err << "brxzip: a number was expected\n" << kUsage;
        return 2;
    }
}

}  // namespace brx::app
