/*
 * Builds names for backup sets: FormatDate expands a date picture into text, NameByDate makes that
 * text unique among existing entries, and NameByNumber counts on from the newest numbered entry.
 * IsValidSetName checks a typed name. The functions share no state.
 */
#include "backup/SetNames.h"

#include <cctype>
#include <cstdio>

#include "backup/Paths.h"

namespace brx::backup {
namespace {

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

// Keeps only the last two digits, zero-padded: 2007 gives "07", 5 gives "05".
std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

// The length of a run of one code letter picks the form: for 'd', one letter gives 5, two give 05,
// three the short day name, more the full name; 'm' works alike, with (month + 11) % 12 putting
// month 1 at slot 0. For 'y', up to two letters give two digits and more give the whole year.
std::string Field(char code, std::size_t count, const platform::LocalTime& date) {
    switch (code) {
        case 'd':
            if (count == 1) return std::to_string(date.day);
            if (count == 2) return TwoDigits(date.day);
            if (count == 3) return std::string(kDayNames[date.dayOfWeek % 7]).substr(0, 3);
            return kDayNames[date.dayOfWeek % 7];
        case 'm':
            if (count == 1) return std::to_string(date.month);
            if (count == 2) return TwoDigits(date.month);
            if (count == 3) return std::string(kMonthNames[(date.month + 11) % 12]).substr(0, 3);
            return kMonthNames[(date.month + 11) % 12];
        default:  // 'y'
            if (count <= 2) return TwoDigits(date.year);
            return std::to_string(date.year);
    }
}

}  // namespace

std::string FormatDate(const std::string& format, const platform::LocalTime& date,
                       const std::string& separator) {
    std::string result;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
        // format.
        if (c == '"' || c == '\'') {
            std::size_t end = format.find(c, i + 1);
            if (end == std::string::npos) end = format.size();
            result += format.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '/') {
            result += separator;
            ++i;
        } else if (lower == 'd' || lower == 'm' || lower == 'y') {
            std::size_t count = 0;
            while (i + count < format.size() &&
                   std::tolower(static_cast<unsigned char>(format[i + count])) == lower)
                ++count;
            result += Field(lower, count, date);
            i += count;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

std::string NameByDate(const std::string& formattedDate, const std::string& suffix,
                       const std::vector<std::string>& entries) {
    std::string candidate = formattedDate;
    // A name is taken when any entry contains it followed by a backslash. If "05.03.2007\" is
    // present, the next tries are "05.03.2007(1)", "05.03.2007(2)", each with the suffix added.
    for (int j = 1;; ++j) {
        const std::string needle = candidate + suffix + "\\";
        bool taken = false;
        for (const auto& entry : entries) taken = taken || entry.find(needle) != std::string::npos;
        if (!taken) return candidate + suffix;
        candidate = formattedDate + "(" + std::to_string(j) + ")";
    }
}

std::string NameByNumber(const std::optional<std::string>& newestEntry, const std::string& suffix) {
    long long number = 0;
    if (newestEntry) {
        const std::string path = RemoveBackSl(*newestEntry);
        const std::string last = platform::fileNamePart(path);
        // Only an all-digit last component shorter than 18 characters is read, so stoll cannot
        // overflow; anything else restarts at 1. Example: "D:\Sets\41\" gives "42" plus the
        // suffix.
        bool digits = !last.empty() && last.size() < 18;
        for (char c : last) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) number = std::stoll(last);
    }
    return std::to_string(number + 1) + suffix;
}

bool IsValidSetName(const std::string& name) {
    // Rejects empty names and the characters Windows forbids in file names.
    return !name.empty() && name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

}  // namespace brx::backup
