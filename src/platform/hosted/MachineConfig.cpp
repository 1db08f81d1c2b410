/*
 * Reads machine.ini from a machine directory into a MachineConfig. The file is read whole and
 * parsed as INI text. [Machine] keys then overwrite the struct's defaults, and the [Drives],
 * [Devices], [Environment], [Hives], [Privileges] and [Programs] sections fill its maps and lists
 * in file order. Each [Drives] entry goes through parseDrive, which checks the letter and type,
 * makes the host directory absolute against the machine directory and derives a serial. Every
 * fault goes through fail, which throws Error(BadMachine) with the file path in front.
 */
#include "platform/hosted/MachineConfig.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/Profile.h"
#include "platform/hosted/IniText.h"

namespace brx::platform::hosted {

namespace {

namespace fs = std::filesystem;

// getline yields an empty middle field for "a,,b" but no empty last field for "a,". For example
// "removable, A ,1457664" gives {"removable", "A", "1457664"}.
std::vector<std::string> splitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ',')) fields.push_back(trimBlanks(field));
    return fields;
}

// The match ignores case, so "CDROM" and "cdrom" are the same type; an unknown word gives nullopt
// so that parseDrive can name it in its error.
std::optional<DriveType> parseDriveType(const std::string& word) {
    static const std::pair<const char*, DriveType> kTypes[] = {
        {"fixed", DriveType::Fixed},     {"removable", DriveType::Removable},
        {"cdrom", DriveType::CdRom},     {"remote", DriveType::Remote},
        {"ramdisk", DriveType::RamDisk},
    };
    for (const auto& [name, type] : kTypes)
        if (equalNoCase(word, name)) return type;
    return std::nullopt;
}

// An empty string counts as no number, so an empty extra field in a drive entry becomes a label
// rather than a capacity.
bool isDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Works only on the path text and never touches the file system, so symlinks are kept. For
// example, machineDir "/m" and dir "C/" give "/m/C". A root "/" keeps its slash.
std::string absoluteHostDir(const std::string& machineDir, const std::string& dir) {
    fs::path path(dir);
    if (path.is_relative()) path = fs::path(machineDir) / path;
    std::string result = path.lexically_normal().string();
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

[[noreturn]] void fail(const std::string& file, const std::string& what) {
    throw Error(ErrorKind::BadMachine, file + ": " + what);
}

// "C=fixed,C,WIN2000" / "A=removable,A,1457664[,LABEL]" / "D=cdrom,D,LABEL"
DriveConfig parseDrive(const std::string& file, const std::string& machineDir,
                       const std::string& key, const std::string& value) {
    // A lower-case letter is accepted here and upper-cased below.
    if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])))
        fail(file, "[Drives] key \"" + key + "\" is not a drive letter");
    auto fields = splitFields(value);
    if (fields.size() < 2) fail(file, "drive " + key + " needs a type and a host directory");
    auto type = parseDriveType(fields[0]);
    if (!type) fail(file, "drive " + key + " has an unknown type \"" + fields[0] + "\"");

    DriveConfig drive;
    drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    drive.type = *type;
    drive.hostDir = absoluteHostDir(machineDir, fields[1]);
    // The first all-digit field becomes the capacity; every other extra field becomes the label,
    // and a later one overwrites an earlier one. "removable,A,1457664,DISK1" gives capacity
    // 1457664 and label DISK1, while "cdrom,D,WIN2000" gives only a label.
    for (std::size_t i = 2; i < fields.size(); ++i) {
        if (isDigits(fields[i]) && !drive.capacity)
            drive.capacity = std::stoull(fields[i]);
        else
            drive.label = fields[i];
    }
    // A stable serial number per machine and letter, as a formatted volume would have.
    drive.serial = static_cast<std::uint32_t>(std::hash<std::string>{}(drive.hostDir)) ^
                   (static_cast<std::uint32_t>(drive.letter) << 24);
    return drive;
}

}  // namespace

// Binary mode keeps the bytes unchanged. An empty file gives an empty string, not nullopt.
std::optional<std::string> readHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// %n records the length consumed after the date and again after the time. A date alone returns 3
// fields with consumed at the date's end. "2026-12-09 14:30" returns 5 fields and is rejected, and
// any trailing text makes consumed differ from the size.
std::optional<LocalTime> parseMachineDate(const std::string& text) {
    LocalTime time;
    int consumed = 0;
    const std::string trimmed = trimBlanks(text);
    int fields =
        std::sscanf(trimmed.c_str(), "%d-%d-%d%n %d:%d:%d%n", &time.year, &time.month, &time.day,
                    &consumed, &time.hour, &time.minute, &time.second, &consumed);
    if ((fields != 3 && fields != 6) || static_cast<std::size_t>(consumed) != trimmed.size())
        return std::nullopt;
    // February allows 29 here; the leap-year test below rejects 29 February in other years, so
    // 1900 is refused and 2000 accepted.
    static const int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > kDaysInMonth[time.month - 1] || time.hour < 0 || time.hour > 23 ||
        time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59 ||
        time.year < 1601 || time.year > 9999)
        return std::nullopt;
    const bool leap = (time.year % 4 == 0 && time.year % 100 != 0) || time.year % 400 == 0;
    if (time.month == 2 && time.day == 29 && !leap) return std::nullopt;
    return time;
}

// A relative machineDir is resolved against the process's current directory, so the stored
// machineDir is absolute.
MachineConfig loadMachineConfig(const std::string& machineDir) {
    MachineConfig config;
    config.machineDir = absoluteHostDir(fs::current_path().string(), machineDir);
    const std::string file = config.machineDir + "/" + kMachineIniName;
    auto text = readHostFile(file);
    if (!text) fail(file, "cannot be read (is this a machine directory?)");
    const IniText ini = IniText::parse(*text);

    // A key that is absent keeps the struct's default, because target is written only when a value
    // exists.
    auto machineValue = [&](const char* key, std::string& target) {
        if (auto value = ini.value("Machine", key)) target = unquote(*value);
    };
    machineValue("WindowsDirectory", config.windowsDirectory);
    machineValue("SystemDirectory", config.systemDirectory);
    machineValue("UserName", config.userName);
    machineValue("UserSid", config.userSid);
    machineValue("ComputerName", config.computerName);
    machineValue("ProgramPath", config.programPath);
    machineValue("ShortDateFormat", config.shortDateFormat);
    machineValue("Viewer", config.viewer);
    if (auto value = ini.value("Machine", "SafeMode")) config.safeMode = parseProfileInt(*value, 0);
    if (auto value = ini.value("Machine", "Today"); value && !value->empty()) {
        config.today = parseMachineDate(*value);
        if (!config.today) fail(file, "[Machine] Today \"" + *value + "\" is not a date");
    }
    // The default is derived after WindowsDirectory is read, so "C:\WINNT" yields
    // "C:\WINNT\System32".
    if (config.systemDirectory.empty())
        config.systemDirectory = config.windowsDirectory + "\\System32";

    // drives is keyed by the upper-case letter, so a later "c" entry replaces an earlier "C"
    // entry.
    for (const auto& [key, value] : ini.entries("Drives")) {
        DriveConfig drive = parseDrive(file, config.machineDir, key, unquote(value));
        config.drives[drive.letter] = drive;
    }
    if (config.drives.empty()) fail(file, "[Drives] lists no drive");
    // Only the first character of the value is kept, upper-cased, and an empty value adds no
    // device.
    for (const auto& [key, value] : ini.entries("Devices")) {
        const std::string letter = unquote(value);
        if (letter.empty()) continue;
        config.devices.emplace_back(
            key, static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0]))));
    }
    for (const auto& [key, value] : ini.entries("Environment"))
        config.environment.emplace_back(key, unquote(value));
    for (const auto& [key, value] : ini.entries("Hives"))
        config.hives.emplace_back(key, unquote(value));
    // Privilege names are lower-cased so that lookups ignore case; any non-zero integer means the
    // privilege is held, and a value that is not a number counts as 0.
    for (const auto& [key, value] : ini.entries("Privileges"))
        config.privileges[lowerCase(key)] = parseProfileInt(value, 0) != 0;
    for (const auto& [key, value] : ini.entries("Programs"))
        config.programs.emplace_back(key, unquote(value));
    return config;
}

}  // namespace brx::platform::hosted
