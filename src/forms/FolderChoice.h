#pragma once

#include <string>
#include <string_view>

namespace brx::forms {

// A folder the user chose or typed, the way the program stores and shows it: upper case and
// ending in a backslash ("c:\data" becomes "C:\DATA\"). An empty text stays empty.
std::string ChosenFolder(std::string_view typed);

}  // namespace brx::forms
