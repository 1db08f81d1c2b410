/*
 * Puts a typed or chosen folder into its stored form, upper case with a trailing backslash, and
 * keeps empty text empty.
 */
#include "forms/FolderChoice.h"

#include "platform/WindowsNames.h"

namespace brx::forms {

std::string ChosenFolder(std::string_view typed) {
    if (typed.empty()) {
        return {};
    }
    return platform::withBackslash(platform::upperCase(std::string(typed)));
}

}  // namespace brx::forms
