// Wildcard masks as the file selection uses them: "*" any run of characters (backslashes
// included), "?" any one character, "[...]" one character of a set ("[a-c]", "[!x]").
// Matching ignores case as Windows does in file names.
#pragma once

#include <string>
#include <string_view>

namespace brx::files {

bool MatchesMask(std::string_view mask, std::string_view text);

}  // namespace brx::files
