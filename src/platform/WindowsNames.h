// Windows paths and names as the program handles them: taken apart, put together, compared and
// shortened by one set of rules. Text is UTF-8; letters fold as Windows folds them in the ANSI
// code page (Windows-1252), so "é" and "É" name the same file just as "e" and "E" do.
#pragma once

#include <string>
#include <string_view>

#include "platform/Files.h"

namespace brx::platform {

// --- case -------------------------------------------------------------------------------------

// Upper and lower case of the letters of Windows-1252 (ASCII, the Latin-1 letters and "š", "œ",
// "ž", "ÿ"); every other character is left as it is. Lengths in bytes do not change.
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);
bool equalNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool endsWithNoCase(std::string_view text, std::string_view suffix);

// --- taking paths apart -----------------------------------------------------------------------

// "\", "/" and the ":" after a drive letter all end a folder.
bool isPathSeparator(char c);
// "C:\WINNT\win.ini" gives "win.ini"; a path without a separator is its own name.
std::string fileNamePart(std::string_view path);
// "C:\WINNT\win.ini" gives "C:\WINNT\" (with the separator); "" when there is none.
std::string folderPart(std::string_view path);
// "C:\" for a path that starts with a drive letter; "" otherwise.
std::string driveRoot(std::string_view path);

// --- putting paths together -------------------------------------------------------------------

// Appends a backslash unless the text already ends with one.
std::string withBackslash(std::string_view path);
// Removes one trailing backslash, if present.
std::string withoutBackslash(std::string_view path);
// `folder` and `name` with exactly one backslash between them.
std::string joinPath(std::string_view folder, std::string_view name);

// --- short (8.3) names ------------------------------------------------------------------------

// The 8.3 form of a path. Existing paths take the form the file system gives; for a path that
// does not exist (yet) the form is built component by component, the way Windows will name it
// once it is created, so a DOS program can still be told where it will be. A trailing
// backslash of the input is kept.
std::string shortPath(Files& files, std::string_view path);
// The 8.3 form of one name that does not exist on disk.
std::string shortComponent(std::string_view name);

// --- folders on disk --------------------------------------------------------------------------

// Creates the folder and every missing parent; true when it exists afterwards.
bool createDirectories(Files& files, std::string_view path);

}  // namespace brx::platform
