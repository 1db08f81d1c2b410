// Windows path helpers the engine needs: extensions of archive parts, folders and drives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brx::platform {
class Files;
}

namespace brx::zip {

// "D:\set\desktop.zip" with "001" gives "D:\set\desktop.001"; a name without extension gets one.
std::string ChangeExtension(std::string_view path, std::string_view extension);
// The 1-based block file name: .001, .002 ... .999, .1000.
std::string BlockName(std::string_view zipName, int number);
// The file to open to read the archive `zipName`: the name itself when that file exists, else
// its last block ("desktop.003" for desktop.001 to desktop.003), where the directory is; empty
// when neither exists. The earlier blocks are asked for by number while reading.
std::string ArchiveOnDisk(platform::Files& files, std::string_view zipName);
// The name a file is written under until it is complete: the final name with "~brx" appended.
std::string TemporaryName(std::string_view path);
std::string Trimmed(std::string_view text);
// True for a name that Windows reads as the parent folder: "..", and also "...", ".. " and
// the like, since Windows drops the trailing dots and blanks of a name.
bool IsParentReference(std::string_view component);
// True when any "\"-separated component is a parent reference.
bool HasParentComponent(std::string_view path);

// Where an entry goes when extracted: the folder (ending in "\") and the file in it.
struct ExtractPlace {
    std::string folder;
    std::string file;  // empty for a folder entry
};

// The place of the entry stored as `pathName` + `fileName` (folder with "\" separators, empty
// or ending in "\"), extracted below `destDir` (without trailing "\"; empty: the stored
// folders themselves). nullopt when the place would not lie inside the target: a parent
// reference, a ":" anywhere but after the drive of "C:\", or a name that is no name. With a
// `destDir`, the place is checked once more after every folding Windows does, against
// `destDir` folded the same way.
std::optional<ExtractPlace> ExtractTarget(std::string_view destDir, std::string_view pathName,
                                          std::string_view fileName, bool recreateDirs);

// ExtractTarget for the entries of one extraction. Entries come folder by folder: a folder is
// checked once, and each file of it only for being a plain name, which keeps it inside the
// folder. The places found are the ones ExtractTarget gives.
class ExtractTargets {
  public:
    ExtractTargets(std::string destDir, bool recreateDirs)
        : m_destDir(std::move(destDir)), m_recreateDirs(recreateDirs) {}
    std::optional<ExtractPlace> operator()(std::string_view pathName, std::string_view fileName);

  private:
    std::string m_destDir;
    bool m_recreateDirs;
    std::optional<std::string> m_pathName;  // of the folder last checked
    std::optional<ExtractPlace> m_folder;   // its place, nullopt when it has none
};

}  // namespace brx::zip
