#include "platform/hosted/Attach.h"

#include <hivex.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/Error.h"
#include "platform/WindowsNames.h"
#include "platform/hosted/Expand.h"
#include "platform/hosted/HiveValueType.h"
#include "platform/hosted/HostFile.h"
#include "platform/hosted/MachineConfig.h"
#include "platform/hosted/regf/CompactCopy.h"

namespace brx::platform::hosted {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDevice = "\\Device\\HarddiskVolume1";
constexpr const char* kProfileList = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr const char* kUserClassesFile =
    "Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat";

// Upper case of ASCII and of the Latin-1 letters as the host spells them in UTF-8 ("ü" is
// C3 BC, "Ü" C3 9C), so that a folder "Jürgen" is found as "JÜRGEN", as Windows finds it.
std::string upper(std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            text[i] = static_cast<char>(std::toupper(c));
        } else if (c == 0xC3 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[++i]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                text[i] = static_cast<char>(next - 0x20);
        }
    }
    return text;
}

bool sameName(const std::string& a, const std::string& b) {
    return upper(a) == upper(b);
}

std::vector<std::string> components(const std::string& windowsPath) {
    std::vector<std::string> parts;
    std::stringstream in(windowsPath);
    for (std::string part; std::getline(in, part, '\\');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// The entry of `dir` named `name` without regard to case, as Windows would find it.
std::optional<std::string> childNamed(const fs::path& dir, const std::string& name) {
    std::error_code error;
    if (fs::exists(dir / name, error)) return name;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (sameName(it->path().filename().string(), name)) return it->path().filename().string();
    return std::nullopt;
}

// A path below the partition ("WINNT\System32", no drive), in the partition's own case.
struct OnDisk {
    fs::path host;
    std::string windows;  // relative, with the names as the partition spells them
};

std::optional<OnDisk> findOnDisk(const fs::path& root, const std::string& relative) {
    OnDisk found{root, ""};
    for (const std::string& part : components(relative)) {
        const auto name = childNamed(found.host, part);
        if (!name) return std::nullopt;
        found.host /= *name;
        found.windows += (found.windows.empty() ? "" : "\\") + *name;
    }
    return found;
}

// As findOnDisk, but a part that is missing keeps the case it was asked in: the path of a hive
// file that a crash deleted is still the path Windows loads it from.
std::string spelledOnDisk(const fs::path& root, const std::string& relative) {
    fs::path host = root;
    std::string windows;
    bool exists = true;
    for (const std::string& part : components(relative)) {
        std::optional<std::string> name;
        if (exists) name = childNamed(host, part);
        exists = name.has_value();
        const std::string spelled = name.value_or(part);
        host /= spelled;
        windows += (windows.empty() ? "" : "\\") + spelled;
    }
    return windows;
}

// "S-1-" followed by numbers, each after a dash: what a registry key and machine.ini can carry.
bool isSid(const std::string& text) {
    if (upper(text).rfind("S-1-", 0) != 0 || text.size() < 5) return false;
    bool digitBefore = false;
    for (std::size_t i = 4; i < text.size(); ++i) {
        if (text[i] == '-' && digitBefore) {
            digitBefore = false;
        } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            digitBefore = true;
        } else {
            return false;
        }
    }
    return digitBefore;
}

std::string withoutDrive(const std::string& windowsPath) {
    if (windowsPath.size() >= 2 && windowsPath[1] == ':') return windowsPath.substr(2);
    return windowsPath;
}

// A read-only view of one hive file; nothing is ever written back.
class HiveReader {
  public:
    static std::unique_ptr<HiveReader> open(const fs::path& file, std::string& why) {
        if (!regf::isValidHiveFile(file.string(), &why)) return nullptr;
        hive_h* handle = hivex_open(file.c_str(), 0);
        if (!handle) {
            why = "hivex cannot open it";
            return nullptr;
        }
        return std::unique_ptr<HiveReader>(new HiveReader(handle));
    }
    ~HiveReader() { hivex_close(m_handle); }
    HiveReader(const HiveReader&) = delete;
    HiveReader& operator=(const HiveReader&) = delete;

    std::optional<std::string> text(const std::string& key, const std::string& name) const {
        const hive_node_h node = find(key);
        if (!node) return std::nullopt;
        const hive_value_h value = hivex_node_get_value(m_handle, node, name.c_str());
        if (!value) return std::nullopt;
        std::uint32_t type = 0;
        std::size_t length = 0;
        if (!hiveValueType(m_handle, value, type, length)) return std::nullopt;
        if (type == hive_t_dword) return std::to_string(hivex_value_dword(m_handle, value));
        if (type != hive_t_string && type != hive_t_expand_string) return std::nullopt;
        char* utf8 = hivex_value_string(m_handle, value);
        if (!utf8) return std::nullopt;
        std::string result(utf8);
        std::free(utf8);
        return result;
    }

    std::vector<std::string> subkeys(const std::string& key) const {
        std::vector<std::string> names;
        const hive_node_h node = find(key);
        if (!node) return names;
        hive_node_h* children = hivex_node_children(m_handle, node);
        if (!children) return names;
        for (hive_node_h* child = children; *child; ++child) names.push_back(nodeName(*child));
        std::free(children);
        return names;
    }

    std::vector<std::pair<std::string, std::string>> texts(const std::string& key) const {
        std::vector<std::pair<std::string, std::string>> result;
        const hive_node_h node = find(key);
        if (!node) return result;
        hive_value_h* values = hivex_node_values(m_handle, node);
        if (!values) return result;
        for (hive_value_h* value = values; *value; ++value) {
            char* name = hivex_value_key(m_handle, *value);
            if (!name) continue;
            const std::string key_name(name);
            std::free(name);
            if (auto content = text(key, key_name)) result.emplace_back(key_name, *content);
        }
        std::free(values);
        return result;
    }

    // The subkeys of `key` with the type of their default value: how the SAM keeps the
    // relative id of each account name.
    std::vector<std::pair<std::string, std::uint32_t>> subkeyTypes(const std::string& key) const {
        std::vector<std::pair<std::string, std::uint32_t>> result;
        const hive_node_h node = find(key);
        if (!node) return result;
        hive_node_h* children = hivex_node_children(m_handle, node);
        if (!children) return result;
        for (hive_node_h* child = children; *child; ++child) {
            const hive_value_h value = hivex_node_get_value(m_handle, *child, "");
            std::uint32_t type = 0;
            std::size_t length = 0;
            if (value && hiveValueType(m_handle, value, type, length))
                result.emplace_back(nodeName(*child), type);
        }
        std::free(children);
        return result;
    }

  private:
    explicit HiveReader(hive_h* handle) : m_handle(handle) {}

    std::string nodeName(hive_node_h node) const {
        char* name = hivex_node_name(m_handle, node);
        if (!name) return {};
        std::string result(name);
        std::free(name);
        return result;
    }

    hive_node_h find(const std::string& key) const {
        hive_node_h node = hivex_root(m_handle);
        for (const std::string& part : components(key)) {
            if (!node) return 0;
            node = hivex_node_get_child(m_handle, node, part.c_str());
        }
        return node;
    }

    hive_h* m_handle;
};

// A temporary host file that is removed with its owner: the expanded repair copy of a hive.
class ScratchFile {
  public:
    ScratchFile() {
        std::string pattern = (fs::temp_directory_path() / "brx-attach-XXXXXX").string();
        const int descriptor = mkstemp(pattern.data());
        if (descriptor >= 0) {
            ::close(descriptor);
            m_path = pattern;
        }
    }
    ~ScratchFile() {
        std::error_code ignored;  // a scratch file left in /tmp harms nobody
        if (!m_path.empty()) fs::remove(m_path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

class Discovery {
  public:
    Discovery(const std::string& root, const AttachOptions& options)
        : m_options(options), m_root(fs::absolute(root).lexically_normal()) {
        std::string text = m_root.string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        m_root = text;
        m_machine.root = text;
    }

    AttachedMachine run() {
        findWindows();
        readSystem();
        readSoftware();
        chooseUser();
        readEdition();
        listHives();
        makeEnvironment();
        findProgram();
        return std::move(m_machine);
    }

  private:
    void found(const std::string& what, const std::string& value) {
        m_machine.found.push_back(what + ": " + value);
    }
    void missing(const std::string& text) { m_machine.missing.push_back(text); }

    [[noreturn]] void fail(const std::string& text) {
        throw Error(ErrorKind::BadMachine, m_machine.root + ": " + text);
    }

    // boot.ini's entries, the default first: each names a Windows folder on some partition
    // ("multi(0)disk(0)rdisk(0)partition(2)\WINNT"). Only the folder can be checked here: the
    // partition this is cannot be told from the mount, so a folder that holds a system hive is
    // taken for the one meant.
    struct BootEntries {
        bool present = false;
        std::string defaultEntry;
        std::vector<std::string> entries;
    };

    static std::string trimmed(std::string text) {
        const auto first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos) return {};
        const auto last = text.find_last_not_of(" \t\r");
        return text.substr(first, last - first + 1);
    }

    // The folder an ARC path names: what follows its last ")". A DOS entry ("C:\") has none.
    static std::optional<std::string> arcFolder(const std::string& arcPath) {
        const auto close = arcPath.rfind(')');
        if (close == std::string::npos) return std::nullopt;
        std::string folder = trimmed(arcPath.substr(close + 1));
        if (folder.empty() || folder == "\\") return std::nullopt;
        return folder;
    }

    BootEntries readBootIni() {
        BootEntries boot;
        const auto bootIni = findOnDisk(m_root, "boot.ini");
        std::error_code error;
        if (!bootIni || !fs::is_regular_file(bootIni->host, error)) return boot;
        std::ifstream in(bootIni->host);
        boot.present = in.is_open();
        std::string section;
        for (std::string line; std::getline(in, line);) {
            line = trimmed(line);
            if (!line.empty() && line.front() == '[') {
                section = upper(line);
                continue;
            }
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = trimmed(line.substr(0, equals));
            if (section == "[BOOT LOADER]" && sameName(key, "default"))
                boot.defaultEntry = trimmed(line.substr(equals + 1));
            else if (section == "[OPERATING SYSTEMS]")
                boot.entries.push_back(key);
        }
        return boot;
    }

    bool holdsSystemHive(const std::string& windows) {
        return findOnDisk(m_root, windows + "\\System32\\config\\SYSTEM").has_value();
    }

    std::optional<fs::file_time_type> systemHiveTime(const std::string& windows) {
        const auto hive = findOnDisk(m_root, windows + "\\System32\\config\\SYSTEM");
        std::error_code error;
        if (!hive) return std::nullopt;
        const auto time = fs::last_write_time(hive->host, error);
        if (error) return std::nullopt;
        return time;
    }

    std::optional<std::string> windowsFromBootIni() {
        const BootEntries boot = readBootIni();
        if (!boot.present) {
            missing(
                "boot.ini is missing: the Windows folder is the one that holds the system hive");
            return std::nullopt;
        }
        const auto fromDefault = arcFolder(boot.defaultEntry);
        if (fromDefault && holdsSystemHive(*fromDefault)) return fromDefault;
        const std::string said =
            boot.defaultEntry.empty()
                ? "boot.ini has no default entry"
                : "boot.ini's default " + boot.defaultEntry + " is not on this partition";
        for (const std::string& entry : boot.entries)
            if (auto folder = arcFolder(entry); folder && holdsSystemHive(*folder)) {
                missing(said + ": its entry " + entry + " is taken");
                return folder;
            }
        missing(said + ", nor any of its entries: the folder that holds the system hive is taken");
        return std::nullopt;
    }

    // Without a usable boot.ini, the folder that holds a system hive; of several, the one whose
    // SYSTEM hive was written last, as the installation that ran last.
    std::optional<std::string> windowsBySearch() {
        std::vector<std::string> candidates;
        std::error_code error;
        for (fs::directory_iterator it(m_root, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code kindError;
            if (it->is_directory(kindError) && holdsSystemHive(name)) candidates.push_back(name);
        }
        if (candidates.empty()) return std::nullopt;
        std::sort(candidates.begin(), candidates.end());
        std::string chosen = candidates.front();
        auto newest = systemHiveTime(chosen);
        for (const std::string& candidate : candidates)
            if (auto time = systemHiveTime(candidate); time && (!newest || *time > *newest)) {
                newest = time;
                chosen = candidate;
            }
        if (candidates.size() > 1) {
            std::string others;
            for (const std::string& candidate : candidates)
                if (candidate != chosen) others += (others.empty() ? "" : ", ") + candidate;
            missing("Several Windows folders: " + chosen + " ran last and is taken (also " +
                    others + ")");
        }
        return chosen;
    }

    void findWindows() {
        std::error_code error;
        if (!fs::is_directory(m_root, error))
            fail("this is not a folder; give the folder where the partition is mounted");
        std::optional<std::string> windows = windowsFromBootIni();
        if (!windows) windows = windowsBySearch();
        if (!windows) {
            m_machine.missing.clear();  // the partition is not Windows: boot.ini is no matter
            fail(
                "not a Windows system partition: no folder holds System32\\config\\SYSTEM "
                "(is the right partition mounted?)");
        }
        m_windows = findOnDisk(m_root, *windows)->windows;
        m_system = findOnDisk(m_root, m_windows + "\\System32")->windows;
        m_config = findOnDisk(m_root, m_system + "\\config")->windows;
        m_machine.windowsDirectory = "C:\\" + m_windows;
        m_machine.systemDirectory = "C:\\" + m_system;
        found("Windows directory", m_machine.windowsDirectory);
    }

    // The live hive, or when it cannot be read the copy in the repair folder (expanded when
    // it is packed, as NT keeps it), so that a damaged hive still tells what it knew.
    std::unique_ptr<HiveReader> openHive(const std::string& name, ScratchFile& scratch) {
        std::string why = "the file is missing";
        if (auto live = findOnDisk(m_root, m_config + "\\" + name))
            if (auto hive = HiveReader::open(live->host, why)) return hive;
        std::string repairWhy;
        if (auto copy = findOnDisk(m_root, m_windows + "\\repair\\" + name))
            if (auto hive = HiveReader::open(copy->host, repairWhy)) {
                missing("The " + name + " hive cannot be read (" + why +
                        "); what it says is taken from its repair copy");
                return hive;
            }
        if (auto packed = findOnDisk(m_root, m_windows + "\\repair\\" + name + "._");
            packed && !scratch.path().empty() && expandFile(packed->host.string(), scratch.path()))
            if (auto hive = HiveReader::open(scratch.path(), repairWhy)) {
                missing("The " + name + " hive cannot be read (" + why +
                        "); what it says is taken from its repair copy");
                return hive;
            }
        missing("The " + name + " hive cannot be read (" + why + "), nor a repair copy of it");
        return nullptr;
    }

    void readSystem() {
        ScratchFile scratch;
        const auto hive = openHive("SYSTEM", scratch);
        m_machine.controlSet = "ControlSet001";
        if (!hive) {
            missing("Computer name not found: BRELLIX is used");
            m_machine.computerName = "BRELLIX";
            return;
        }
        if (auto current = hive->text("Select", "Current")) {
            char name[32];
            std::snprintf(name, sizeof name, "ControlSet%03d", std::atoi(current->c_str()));
            m_machine.controlSet = name;
        }
        found("Current control set", m_machine.controlSet);
        const std::string control = m_machine.controlSet + "\\Control";
        m_machine.computerName =
            hive->text(control + "\\ComputerName\\ComputerName", "ComputerName")
                .value_or("BRELLIX");
        found("Computer name", m_machine.computerName);
        m_systemEnvironment = hive->texts(control + "\\Session Manager\\Environment");
    }

    std::string expand(const std::string& text) const {
        std::string result;
        for (std::size_t i = 0; i < text.size();) {
            const auto close = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
            if (close == std::string::npos) {
                result += text[i++];
                continue;
            }
            const std::string name = text.substr(i + 1, close - i - 1);
            if (auto value = variable(name)) {
                result += *value;
                i = close + 1;
            } else {
                result += text[i++];
            }
        }
        return result;
    }

    std::optional<std::string> variable(const std::string& name) const {
        if (sameName(name, "SystemRoot") || sameName(name, "windir"))
            return m_machine.windowsDirectory;
        if (sameName(name, "SystemDrive")) return std::string("C:");
        for (const auto& [key, value] : m_machine.environment)
            if (sameName(key, name)) return value;
        return std::nullopt;
    }

    // The local accounts by relative id, from the SAM; empty when it cannot be read.
    void readAccounts() {
        ScratchFile scratch;
        const std::size_t noted = m_machine.missing.size();
        const auto hive = openHive("SAM", scratch);
        // Without the SAM the profile folders name the users: nothing a rescue lacks.
        m_machine.missing.resize(noted);
        if (!hive) return;
        for (const auto& [name, rid] : hive->subkeyTypes("SAM\\Domains\\Account\\Users\\Names"))
            m_accounts.emplace_back(rid, name);
    }

    // The account a profile belongs to. Windows names a second profile of the same name after
    // the machine or domain ("Administrator.BRELLIX"); the user is still "Administrator". A
    // folder that does not begin with the local account of that id is a domain user's, and
    // its name is the best there is.
    std::string accountName(const std::string& sid, const std::string& folder) const {
        const auto dash = sid.rfind('-');
        const auto rid =
            static_cast<std::uint32_t>(std::strtoul(sid.c_str() + dash + 1, nullptr, 10));
        for (const auto& [id, name] : m_accounts)
            if (id == rid && (sameName(folder, name) ||
                              (folder.size() > name.size() + 1 && folder[name.size()] == '.' &&
                               sameName(folder.substr(0, name.size()), name))))
                return name;
        return folder;
    }

    void readSoftware() {
        readAccounts();
        ScratchFile scratch;
        const auto hive = openHive("SOFTWARE", scratch);
        if (!hive) {
            if (!m_options.sid.empty()) return userNamedBySid();
            fail(
                "the users cannot be found: the SOFTWARE hive is damaged and has no readable "
                "repair copy. " +
                (m_machine.missing.empty() ? std::string() : m_machine.missing.back() + ". ") +
                "Name the user with --sid SID and --user PROFILEFOLDER.");
        }
        m_version =
            hive->text("Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion").value_or("");
        for (const std::string& sid : hive->subkeys(kProfileList)) {
            // Only accounts of people: the built-in system accounts have no desktop to rescue.
            if (upper(sid).rfind("S-1-5-21-", 0) != 0) continue;
            const auto image =
                hive->text(std::string(kProfileList) + "\\" + sid, "ProfileImagePath");
            if (!image) continue;
            AttachedUser user;
            user.sid = sid;
            const std::string path = expand(*image);
            if (path.size() < 2 || upper(path.substr(0, 2)) != "C:") {
                missing("The profile of " + sid + " is not on this partition: " + path);
                continue;
            }
            user.profile = "C:\\" + spelledOnDisk(m_root, withoutDrive(path));
            const auto parts = components(user.profile);
            user.folder = parts.empty() ? sid : parts.back();
            user.name = accountName(sid, user.folder);
            user.hasHive =
                findOnDisk(m_root, withoutDrive(user.profile) + "\\NTUSER.DAT").has_value();
            m_machine.users.push_back(user);
        }
        if (m_machine.users.empty())
            fail(
                "no user profiles found: the ProfileList of the SOFTWARE hive names no user "
                "whose profile is on this partition");
        std::string names;
        for (const AttachedUser& user : m_machine.users)
            names += (names.empty() ? "" : ", ") + user.name;
        found("Users", names);
    }

    // Without the ProfileList, the user is the one the options name: their SID, and their
    // profile folder where Windows 2000 or NT 4 puts it.
    void userNamedBySid() {
        const std::string& sid = m_options.sid;
        if (!isSid(sid)) fail("\"" + sid + "\" is not a SID (S-1-5-21-...)");
        if (m_options.user.empty())
            fail("--sid needs --user: the name of the user's profile folder");
        std::optional<OnDisk> folder;
        for (const std::string& parent :
             {std::string("Documents and Settings"), m_windows + "\\Profiles"})
            if (!folder) folder = findOnDisk(m_root, parent + "\\" + m_options.user);
        if (!folder || !fs::is_directory(folder->host))
            fail("no profile folder \"" + m_options.user + "\" under Documents and Settings or " +
                 m_machine.windowsDirectory + "\\Profiles");
        AttachedUser user;
        user.sid = sid;
        user.profile = "C:\\" + folder->windows;
        user.name = folder->host.filename().string();
        user.hasHive = findOnDisk(m_root, folder->windows + "\\NTUSER.DAT").has_value();
        m_machine.users.push_back(user);
        missing("The users are not read from the SOFTWARE hive: the user is " + user.name +
                ", as --sid and --user say");
        found("Users", user.name);
    }

    std::optional<fs::file_time_type> hiveTime(const AttachedUser& user) const {
        const auto hive = findOnDisk(m_root, withoutDrive(user.profile) + "\\NTUSER.DAT");
        std::error_code error;
        if (!hive) return std::nullopt;
        const auto time = fs::last_write_time(hive->host, error);
        if (error) return std::nullopt;
        return time;
    }

    void chooseUser() {
        const std::vector<AttachedUser>& users = m_machine.users;
        if (!m_options.user.empty() || !m_options.sid.empty()) {
            const auto matches = [&](const AttachedUser& user, bool byFolder) {
                const bool named = m_options.user.empty() ||
                                   sameName(byFolder ? user.folder : user.name, m_options.user);
                return named && (m_options.sid.empty() || sameName(user.sid, m_options.sid));
            };
            // The profile folder first: "Administrator" and "Administrator.BRELLIX" may both
            // belong to users named Administrator.
            auto chosen = std::find_if(users.begin(), users.end(), [&](const AttachedUser& user) {
                return matches(user, true);
            });
            if (chosen == users.end())
                chosen = std::find_if(users.begin(), users.end(), [&](const AttachedUser& user) {
                    return matches(user, false);
                });
            if (chosen == users.end()) {
                std::string asked = m_options.user.empty() ? "" : "\"" + m_options.user + "\"";
                if (!m_options.sid.empty())
                    asked += (asked.empty() ? "" : " ") + std::string("with SID ") + m_options.sid;
                fail("no user " + asked + " on this partition; its users are: " +
                     m_machine.found.back().substr(std::string("Users: ").size()));
            }
            m_machine.user = *chosen;
        } else {
            // The user who worked on the machine last is the one whose hive changed last.
            std::optional<fs::file_time_type> newest;
            m_machine.user = users.front();
            for (const AttachedUser& user : users)
                if (auto time = hiveTime(user); time && (!newest || *time > *newest)) {
                    newest = time;
                    m_machine.user = user;
                }
        }
        found("User", m_machine.user.name + " (" + m_machine.user.sid + ")");
        found("Profile", m_machine.user.profile);
        if (!m_machine.user.hasHive)
            missing("The user's NTUSER.DAT is missing: a restore puts it back");
    }

    void readEdition() {
        if (m_options.edition) {
            m_machine.edition = *m_options.edition;
        } else if (m_version.rfind("4.", 0) == 0) {
            m_machine.edition = WindowsEdition::WindowsNT;
        } else {
            m_machine.edition = WindowsEdition::Windows2000;
            if (m_version != "5.0")
                missing("Windows version " + (m_version.empty() ? "unknown" : m_version) +
                        " is neither NT 4.0 nor 2000 (5.0): taken as 2000 (--edition says "
                        "otherwise)");
        }
        const bool nt = m_machine.edition == WindowsEdition::WindowsNT;
        found("Edition", std::string(nt ? "nt" : "2000") +
                             (m_version.empty() ? "" : " (version " + m_version + ")"));
    }

    std::string onDevice(const std::string& relative) const {
        return std::string(kDevice) + "\\" + spelledOnDisk(m_root, relative);
    }

    void listHives() {
        auto& hives = m_machine.hives;
        hives.emplace_back("\\REGISTRY\\MACHINE\\HARDWARE", "");
        for (const char* name : {"SAM", "SECURITY", "SOFTWARE", "SYSTEM"})
            hives.emplace_back(std::string("\\REGISTRY\\MACHINE\\") + name,
                               onDevice(m_config + "\\" + name));
        hives.emplace_back("\\REGISTRY\\USER\\.DEFAULT", onDevice(m_config + "\\DEFAULT"));
        const std::string profile = withoutDrive(m_machine.user.profile);
        hives.emplace_back("\\REGISTRY\\USER\\" + m_machine.user.sid,
                           onDevice(profile + "\\NTUSER.DAT"));
        // Windows 2000 keeps the user's classes in a hive of their own; NT 4 has none.
        if (m_machine.edition == WindowsEdition::Windows2000)
            hives.emplace_back("\\REGISTRY\\USER\\" + m_machine.user.sid + "_Classes",
                               onDevice(profile + "\\" + kUserClassesFile));
        found("Hives", std::to_string(hives.size() - 1) + " hive files");
    }

    void setVariable(const std::string& name, const std::string& value) {
        for (auto& [key, existing] : m_machine.environment)
            if (sameName(key, name)) {
                existing = value;
                return;
            }
        m_machine.environment.emplace_back(name, value);
    }

    void readUserHive() {
        const auto file = findOnDisk(m_root, withoutDrive(m_machine.user.profile) + "\\NTUSER.DAT");
        std::string why = "the file is missing";
        std::unique_ptr<HiveReader> hive;
        if (file) hive = HiveReader::open(file->host, why);
        if (!hive) {
            missing("The user's hive cannot be read (" + why +
                    "): TEMP and the date format are Windows' defaults");
            return;
        }
        for (const auto& [name, value] : hive->texts("Environment"))
            setVariable(name, expand(value));
        m_machine.shortDateFormat =
            hive->text("Control Panel\\International", "sShortDate").value_or("");
    }

    // What Windows gives the user's session: the system's variables, the profile's, then the
    // user's own, each expanded against the ones before.
    void makeEnvironment() {
        const bool nt = m_machine.edition == WindowsEdition::WindowsNT;
        setVariable("ComSpec", m_machine.systemDirectory + "\\cmd.exe");
        setVariable("OS", "Windows_NT");
        setVariable("PATH", m_machine.systemDirectory + ";" + m_machine.windowsDirectory);
        for (const auto& [name, value] : m_systemEnvironment) setVariable(name, expand(value));
        const std::string& profile = m_machine.user.profile;
        setVariable("USERPROFILE", profile);
        if (!nt) {
            const auto slash = profile.rfind('\\');
            setVariable("ALLUSERSPROFILE", profile.substr(0, slash) + "\\All Users");
        }
        setVariable("HOMEDRIVE", "C:");
        setVariable("HOMEPATH", withoutDrive(profile));
        readUserHive();
        std::string temp;
        for (const auto& [key, value] : m_machine.environment)
            if (sameName(key, "TEMP")) temp = value;
        found("TEMP", temp.empty() ? "(not set)" : temp);
    }

    void findProgram() {
        const bool nt = m_machine.edition == WindowsEdition::WindowsNT;
        if (!m_options.programPath.empty()) {
            m_machine.programPath = m_options.programPath;
            found("Program", m_machine.programPath);
            return;
        }
        std::error_code error;
        if (const auto programFiles = findOnDisk(m_root, "Program Files"))
            for (fs::directory_iterator it(programFiles->host, error), end; !error && it != end;
                 it.increment(error)) {
                // The settings file marks the program's folder; a program not yet run has
                // none, but its executable is there.
                if (!it->is_directory(error) || (!childNamed(it->path(), "brxset.ini") &&
                                                 !childNamed(it->path(), "Brellix2K.exe") &&
                                                 !childNamed(it->path(), "BrellixNT.exe")))
                    continue;
                const std::string folder =
                    "C:\\" + programFiles->windows + "\\" + it->path().filename().string();
                std::string exe = nt ? "BrellixNT.exe" : "Brellix2K.exe";
                if (auto name = childNamed(it->path(), exe))
                    exe = *name;
                else if (auto other =
                             childNamed(it->path(), nt ? "Brellix2K.exe" : "BrellixNT.exe"))
                    exe = *other;
                m_machine.programPath = folder + "\\" + exe;
                found("Program", m_machine.programPath);
                return;
            }
        missing(
            "The program is not installed on this partition (no brxset.ini or program under "
            "Program Files): copy its folder there, or give --program");
    }

    AttachOptions m_options;
    fs::path m_root;
    AttachedMachine m_machine;
    std::string m_windows;  // relative to the root, as the partition spells them
    std::string m_system;
    std::string m_config;
    std::string m_version;
    std::vector<std::pair<std::string, std::string>> m_systemEnvironment;
    std::vector<std::pair<std::uint32_t, std::string>> m_accounts;  // relative id, name
};

}  // namespace

std::string AttachedMachine::machineIni(const AttachOptions& options) const {
    const bool nt = edition == WindowsEdition::WindowsNT;
    std::string ini = "; Written by brxmachine attach from the partition at " + root + "\n";
    ini += "[Machine]\n";
    ini += "Edition=" + std::string(nt ? "nt" : "2000") + "\n";
    ini += "WindowsDirectory=" + windowsDirectory + "\n";
    ini += "SystemDirectory=" + systemDirectory + "\n";
    ini += "UserName=" + user.name + "\n";
    ini += "UserSid=" + user.sid + "\n";
    ini += "ComputerName=" + computerName + "\n";
    ini += "SafeMode=0\n";
    if (!programPath.empty()) ini += "ProgramPath=" + programPath + "\n";
    if (!shortDateFormat.empty()) ini += "ShortDateFormat=" + shortDateFormat + "\n";
    ini += "\n[Drives]\nC=fixed," + root + "\n";
    if (!options.disketteDir.empty())
        ini += "A=removable," + fs::absolute(options.disketteDir).lexically_normal().string() +
               "," + std::to_string(kDisketteCapacity) + "\n";
    ini += "\n[Devices]\n" + std::string(kDevice) + "=C\n";
    ini += "\n[Environment]\n";
    for (const auto& [name, value] : environment) ini += name + "=" + value + "\n";
    ini += "\n[Hives]\n";
    for (const auto& [key, device] : hives) ini += key + "=" + device + "\n";
    ini += "\n[Privileges]\nBackup=1\nRestore=1\nShutdown=1\n\n[Programs]\n";
    return ini;
}

AttachedMachine discoverMachine(const std::string& root, const AttachOptions& options) {
    return Discovery(root, options).run();
}

AttachedMachine attachMachine(const std::string& root, const std::string& machineDir,
                              const AttachOptions& options) {
    AttachedMachine machine = discoverMachine(root, options);
    std::error_code error;
    fs::create_directories(machineDir, error);
    const std::string ini = (fs::path(machineDir) / kMachineIniName).string();
    if (error || !replaceHostFileAtomically(ini, machine.machineIni(options)))
        throw Error(ErrorKind::BadMachine, "Cannot write " + ini);
    return machine;
}

}  // namespace brx::platform::hosted
