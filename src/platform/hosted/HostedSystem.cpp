/*
 * Answers environment, temporary-file and clock questions from the machine configuration.
 * Environment lookups prefer the machine's listed variables and fall back to a few derived ones;
 * expansion and the temp path build on that lookup. now() can be pinned to a configured date.
 * Local times convert to file times with a UTC offset cached per hour, falling back to mktime for
 * hours in which the offset changes.
 */
#include "platform/hosted/HostedSystem.h"

#include <ctime>
#include <random>

#include "platform/WindowsNames.h"
#include "platform/hosted/IniText.h"

namespace brx::platform::hosted {

namespace {

int dayOfWeek(int year, int month, int day) {
    // Sakamoto's method; 0 = Sunday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year -= 1;
    // Worked: 2000-01-01 counts as year 1999, giving 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484
    // % 7 = 6, a Saturday.
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

LocalTime fromTm(const std::tm& tm) {
    LocalTime time;
    time.year = tm.tm_year + 1900;
    time.month = tm.tm_mon + 1;
    time.day = tm.tm_mday;
    time.hour = tm.tm_hour;
    time.minute = tm.tm_min;
    time.second = tm.tm_sec;
    time.dayOfWeek = tm.tm_wday;
    return time;
}

}  // namespace

std::optional<std::string> HostedSystem::environment(const std::string& name) {
    for (const auto& [key, value] : m_machine.environment)
        if (equalNoCase(key, name)) return value;
    // Variables every Windows session has, derived from the machine when not listed.
    const std::string windows = m_machine.windowsDirectory;
    if (equalNoCase(name, "SystemRoot") || equalNoCase(name, "windir")) return windows;
    // The first two characters of the Windows directory: "C:\WINNT" gives "C:".
    if (equalNoCase(name, "SystemDrive")) return windows.substr(0, 2);
    if (equalNoCase(name, "USERNAME")) return m_machine.userName;
    if (equalNoCase(name, "COMPUTERNAME")) return m_machine.computerName;
    return std::nullopt;
}

std::string HostedSystem::expandEnvironmentStrings(const std::string& text) {
    std::string out;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto open = text.find('%', position);
        if (open == std::string::npos) break;
        const auto close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        out += text.substr(position, open - position);
        const std::string name = text.substr(open + 1, close - open - 1);
        // "%%" gives an empty name and is copied as written, so "a%%b" stays "a%%b".
        if (auto value = name.empty() ? std::nullopt : environment(name)) {
            out += *value;
            position = close + 1;
        } else {
            // An unknown name stays as written; its closing '%' may open the next name.
            out += text.substr(open, close - open);
            position = close;
        }
    }
    // A '%' with no closing partner ends the loop, and everything from position on is copied
    // unchanged.
    out += text.substr(position);
    return out;
}

std::string HostedSystem::tempPath() {
    for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
        if (auto value = environment(name); value && !value->empty())
            return withBackslash(expandEnvironmentStrings(*value));
    }
    return withBackslash(m_machine.windowsDirectory);
}

std::string HostedSystem::tempFileName(const std::string& directory, const std::string& prefix) {
    static thread_local std::mt19937 random{std::random_device{}()};
    const std::string dir = withBackslash(directory);
    const std::string stem = prefix.substr(0, 3);
    // Candidates run through 1..0xFFFF from a random point and wrap: start 0xFFFE gives FFFF, then
    // 1, then 2, written in hex with no leading zeros.
    const unsigned start = random() % 0xFFFF;
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        const unsigned unique = (start + i) % 0xFFFF + 1;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", unique);
        const std::string candidate = dir + stem + hex + ".TMP";
        OpenResult created = m_files.open(candidate, OpenMode::CreateNew);
        // CreateNew makes the file, which reserves the name; any error other than an existing
        // file, or all 65535 names being taken, returns an empty string.
        if (created.file) return candidate;
        if (created.error != kErrorFileExists) return std::string();
    }
    return std::string();
}

LocalTime HostedSystem::now() {
    const LocalTime clock = toLocal(static_cast<FileTime>(std::time(nullptr)));
    if (!m_machine.today) return clock;
    LocalTime today = *m_machine.today;
    // A date alone keeps the clock's time of day.
    if (today.hour == 0 && today.minute == 0 && today.second == 0) {
        today.hour = clock.hour;
        today.minute = clock.minute;
        today.second = clock.second;
    }
    // The weekday is always recomputed from the date, whatever the configuration holds.
    today.dayOfWeek = dayOfWeek(today.year, today.month, today.day);
    return today;
}

LocalTime HostedSystem::toLocal(FileTime time) {
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return fromTm(tm);
}

namespace {

std::tm tmOf(const LocalTime& time) {
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    tm.tm_isdst = -1;
    return tm;
}

// The time `asUtc` (a local time read as UTC) really is, by the C library's reckoning.
std::time_t throughLibrary(std::time_t asUtc) {
    std::tm tm{};
    gmtime_r(&asUtc, &tm);
    tm.tm_isdst = -1;
    // mktime reads the UTC fields as local time, so in a zone one hour ahead of UTC without summer
    // time the result is asUtc - 3600, and the offset becomes 3600.
    return std::mktime(&tm);
}

}  // namespace

std::optional<std::time_t> HostedSystem::offsetDuring(std::time_t hourStart) {
    if (const auto known = m_offsets.find(hourStart); known != m_offsets.end())
        return known->second;
    // The cache is bounded by clearing it completely once it holds 4096 hours.
    if (m_offsets.size() >= 4096) m_offsets.clear();
    const std::time_t first = hourStart - throughLibrary(hourStart);
    const std::time_t last = hourStart + 3599 - throughLibrary(hourStart + 3599);
    // An hour in which the clock is put forward or back is left to the library, second by second.
    std::optional<std::time_t> offset;
    // The offsets at the first and last second of the hour must agree; a nullopt is cached too, so
    // that hour keeps going to mktime.
    if (first == last) offset = first;
    m_offsets.emplace(hourStart, offset);
    return offset;
}

FileTime HostedSystem::fromLocal(const LocalTime& time) {
    std::tm tm = tmOf(time);
    const std::time_t asUtc = timegm(&tm);
    // The hour start rounds down even for times before 1970: asUtc = -1 gives remainder 3599 and
    // an hour start of -3600.
    if (const auto offset = offsetDuring(asUtc - ((asUtc % 3600) + 3600) % 3600))
        return static_cast<FileTime>(asUtc - *offset);
    // timegm may have normalised tm, so tm is built again for mktime.
    tm = tmOf(time);
    return static_cast<FileTime>(std::mktime(&tm));
}

}  // namespace brx::platform::hosted
