/*
 * Reads and edits the other-files packages kept in the settings file, and estimates their size.
 * Writes go through Write and Written, so any failed write throws. Reads of absent keys come back
 * empty, and an empty read ends a numbered list. Saving rewrites a section from scratch but keeps
 * its configuration ticks, and deleting shifts the later sections down one at a time.
 * ExpandPackage turns a section into the lists a backup uses, and EstimatePackage walks the disk
 * with the same markers to count files and bytes.
 */
#include "files/Packages.h"

#include "files/Mask.h"
#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::files {

using platform::folderPart;
using platform::upperCase;

namespace {

constexpr const char* kFileNameKey = "FileName";
constexpr const char* kFileTypeKey = "FileType";
constexpr const char* kFilesKey = "Files";
constexpr const char* kPathKey = "Path";
constexpr const char* kSubDirectoriesKey = "SubDirectories";
constexpr const char* kIncludeSubDirectoriesKey = "IncludeSubDirectories";
constexpr const char* kCheckKey = "Check";
// These are the characters a package name may not contain, the same ones listed in
// kInvalidFileNameText.
constexpr std::string_view kIllegalNameCharacters = "\\/:*?\"<>|";

std::string Quoted(const std::string& value) {
    return "\"" + value + "\"";
}

}  // namespace

bool HasFolderPart(const std::string& entry) {
    return entry.find('\\') != std::string::npos;
}

Packages::Packages(platform::Profile& profile, std::string settingsFile)
    : m_profile(profile), m_file(std::move(settingsFile)) {}

std::string Packages::SectionName(int index) {
    return kPackageSectionPrefix + std::to_string(index);
}

std::string Packages::Read(const std::string& section, const std::string& key) {
    return m_profile.readString(m_file, section, key, "");
}

void Packages::Write(const std::string& section, const std::string& key, const std::string& value) {
    Written(m_profile.write(m_file, section, key, value));
}

void Packages::Written(bool done) const {
    if (!done) throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + m_file);
}

std::vector<std::string> Packages::ListPackages() {
    std::vector<std::string> names;
    // The list stops at the first section with no FileName, so a gap hides every later package:
    // with sections 0 and 2 but no 1, only package 0 is listed.
    for (int i = 0;; ++i) {
        std::string name = Read(SectionName(i), kFileNameKey);
        if (name.empty()) break;
        names.push_back(name);
    }
    return names;
}

std::string Packages::ProposePackageName(const std::vector<std::string>& listed) {
    // Tries Backup1, Backup2 and so on, and returns the first name not listed; with Backup1 and
    // Backup3 taken it gives Backup2.
    for (int n = 1;; ++n) {
        std::string candidate = "Backup" + std::to_string(n);
        bool used = false;
        for (const auto& name : listed) used = used || name == candidate;
        if (!used) return candidate;
    }
}

PackageDefinition Packages::LoadPackage(int index, const std::string& currentFolder) {
    const std::string section = SectionName(index);
    PackageDefinition package;
    package.name = Read(section, kFileNameKey);
    auto path = m_profile.read(m_file, section, kPathKey);
    package.folder = folderPart(path ? *path : currentFolder);

    for (int k = 0;; ++k) {
        std::string value = Read(section, kFileTypeKey + std::to_string(k));
        if (value.empty()) break;
        // A leading '-' marks an exclude and is removed before the entry is stored.
        bool exclude = value[0] == '-';
        if (exclude) value.erase(0, 1);
        // An entry of the older layout is a bare mask relative to the package's folder.
        if (!HasFolderPart(value)) value = package.folder + value;
        (exclude ? package.excludes : package.includes).push_back(value);
    }
    for (int k = 0;; ++k) {
        std::string value = Read(section, kFilesKey + std::to_string(k));
        if (value.empty()) break;
        package.fileEntries.push_back(value);
    }
    return package;
}

std::optional<std::string> CheckPackageName(const std::string& name) {
    if (name.empty()) return std::string(kNoFileNameText);
    if (name.find_first_of(kIllegalNameCharacters) != std::string::npos)
        return std::string(kInvalidFileNameText);
    return std::nullopt;
}

std::optional<std::string> Packages::SavePackage(int index, const PackageDefinition& package) {
    if (auto refusal = CheckPackageName(package.name)) return refusal;
    if (package.includes.empty() && package.fileEntries.empty())
        return std::string(kNothingSelectedText);
    const auto listed = ListPackages();
    // Only a new package is checked against the listed names, so an edit at an existing index may
    // keep its own name.
    if (index >= static_cast<int>(listed.size())) {
        for (const auto& name : listed)
            if (name == package.name) return package.name + kNameUsedSuffix;
    }

    const std::string section = SectionName(index);
    // The section is written afresh, but which configurations back the package up is not part
    // of what the editor changes: an edit must not drop it from the other configurations.
    std::vector<std::pair<std::string, std::string>> ticks;
    const bool edited = index < static_cast<int>(listed.size());
    // "Check" and "Check0" to "Check4" are read only for an existing section; a new one has no
    // ticks to keep.
    for (int c = -1; edited && c <= 4; ++c) {
        const std::string key = c < 0 ? std::string(kCheckKey) : kCheckKey + std::to_string(c);
        if (auto value = m_profile.read(m_file, section, key)) ticks.emplace_back(key, *value);
    }
    // The whole section is removed first, so keys of a longer earlier list do not survive; for
    // example, FileType5 is gone after a package is cut down to three masks.
    Written(m_profile.deleteSection(m_file, section));
    Write(section, kFileNameKey, package.name);
    // Includes and excludes share one FileType numbering: two includes and one exclude give
    // FileType0, FileType1 and FileType2, the last with a leading "-".
    int k = 0;
    for (const auto& entry : package.includes)
        Write(section, kFileTypeKey + std::to_string(k++), Quoted(entry));
    for (const auto& entry : package.excludes)
        Write(section, kFileTypeKey + std::to_string(k++), Quoted("-" + entry));
    k = 0;
    for (const auto& entry : package.fileEntries)
        Write(section, kFilesKey + std::to_string(k++), Quoted(entry));
    Write(section, kSubDirectoriesKey, "1");
    Write(section, kPathKey, package.folder);
    // The kept ticks are written back last, after the new definition.
    for (const auto& [key, value] : ticks) Write(section, key, value);
    return std::nullopt;
}

void Packages::CopyNumbered(const std::string& from, const std::string& to,
                            const std::string& key) {
    int k = 0;
    // Each copied value is quoted again on the way in, as SavePackage writes them.
    for (;; ++k) {
        std::string value = Read(from, key + std::to_string(k));
        if (value.empty()) break;
        Write(to, key + std::to_string(k), Quoted(value));
    }
    // The receiving list must end where the copied one ends.
    for (;; ++k) {
        const std::string name = key + std::to_string(k);
        // Deletion stops at the first key missing from the receiving section: copying FileType0 to
        // FileType1 over FileType0 to FileType3 removes FileType2 and FileType3.
        if (!m_profile.read(m_file, to, name)) break;
        Written(m_profile.deleteKey(m_file, to, name));
    }
}

void Packages::CopySection(const std::string& from, const std::string& to) {
    std::vector<std::string> plainKeys = {kFileNameKey, kIncludeSubDirectoriesKey, kPathKey,
                                          kFileTypeKey};
    // Check0 to Check4 are copied as well. A key absent from the source is deleted in the target,
    // so no old value of the overwritten section remains.
    for (int c = 0; c <= 4; ++c) plainKeys.push_back(kCheckKey + std::to_string(c));
    for (const auto& key : plainKeys) {
        auto value = m_profile.read(m_file, from, key);
        if (value)
            Write(to, key, *value);
        else
            Written(m_profile.deleteKey(m_file, to, key));
    }
    CopyNumbered(from, to, kFileTypeKey);
    CopyNumbered(from, to, kFilesKey);
}

void Packages::DeletePackage(int index) {
    // Each later section is copied one place down: deleting 1 of packages 0 to 3 copies 2 onto 1
    // and 3 onto 2, then removes section 3.
    int n = index;
    while (!Read(SectionName(n + 1), kFileNameKey).empty()) {
        CopySection(SectionName(n + 1), SectionName(n));
        ++n;
    }
    Written(m_profile.deleteSection(m_file, SectionName(n)));
}

ExpandedPackage Packages::ExpandPackage(int index) {
    const std::string section = SectionName(index);
    ExpandedPackage expanded;
    expanded.name = Read(section, kFileNameKey);
    const std::string folder = folderPart(Read(section, kPathKey));
    auto withFolder = [&](const std::string& entry) {
        return HasFolderPart(entry) ? entry : folder + entry;
    };

    // A single unnumbered FileType key of the older layout, when present, comes first in the files
    // list.
    std::string oldMask = Read(section, kFileTypeKey);
    if (!oldMask.empty()) expanded.filesList.push_back(withFolder(oldMask));
    for (int k = 0;; ++k) {
        std::string value = Read(section, kFileTypeKey + std::to_string(k));
        if (value.empty()) break;
        if (value[0] == '-')
            expanded.excludeList.push_back(withFolder(value.substr(1)));
        else
            expanded.filesList.push_back(withFolder(value));
    }
    for (int k = 0;; ++k) {
        std::string value = Read(section, kFilesKey + std::to_string(k));
        if (value.empty()) break;
        (value[0] == '-' ? expanded.excludeList : expanded.filesList).push_back(value.substr(1));
    }
    return expanded;
}

bool Packages::IsTicked(int index, int config) {
    // Any nonzero value counts as ticked, and parseProfileInt is given 0 as its default.
    return platform::parseProfileInt(Read(SectionName(index), kCheckKey + std::to_string(config)),
                                     0) != 0;
}

// --- estimate ---------------------------------------------------------------------------------

namespace {

// Holds one exclude ready for matching. Both strings are upper case because Excluded compares them
// with upper-cased folders and paths.
struct Exclusion {
    std::string mask;       // upper case, without its marker
    std::string ownFolder;  // upper case; set when the exclusion holds for its own folder only
};

class Estimator {
  public:
    Estimator(platform::Files& files, std::vector<Exclusion> exclusions,
              const std::function<void()>& pump)
        : m_files(files), m_exclusions(std::move(exclusions)), m_pump(pump) {}

    // Counts every match of the path's mask that is not a directory and not excluded. With
    // recursion it then repeats the same mask in each subfolder that folder + "*" finds.
    void Count(const std::string& path, bool recursive) {
        const std::string folder = folderPart(path);
        const std::string mask = platform::fileNamePart(path);
        const std::string upperFolder = upperCase(folder);
        for (const auto& entry : m_files.find(path)) {
            // The pump runs for every entry, directories included, before anything is skipped.
            if (m_pump) m_pump();
            if (entry.isDirectory()) continue;
            if (Excluded(upperFolder, upperCase(entry.name))) continue;
            ++m_estimate.files;
            m_estimate.bytes += entry.size;
        }
        if (!recursive) return;
        for (const auto& entry : m_files.find(folder + "*")) {
            if (entry.isDirectory()) Count(folder + entry.name + "\\" + mask, true);
        }
    }

    PackageEstimate Result() const { return m_estimate; }

  private:
    bool Excluded(const std::string& upperFolder, const std::string& upperName) const {
        const std::string full = upperFolder + upperName;
        for (const auto& exclusion : m_exclusions) {
            // An own-folder exclusion applies only when the file's folder is exactly that folder.
            // Otherwise the mask is tried on the full path, where "*" also crosses backslashes.
            if (!exclusion.ownFolder.empty() && exclusion.ownFolder != upperFolder) continue;
            if (MatchesMask(exclusion.mask, full)) return true;
        }
        return false;
    }

    platform::Files& m_files;
    std::vector<Exclusion> m_exclusions;
    // Only a reference is kept, so an Estimator must not outlive the pump it was given; here it
    // lives only inside EstimatePackage.
    const std::function<void()>& m_pump;
    PackageEstimate m_estimate;
};

Exclusion MakeExclusion(const std::string& entry) {
    // '>' gives an exclusion for every folder, while '\' or '|' ties it to the folder part of its
    // own mask; "|C:\DATA\*.TMP" keeps the mask C:\DATA\*.TMP and that mask's folder part.
    if (!entry.empty() && entry[0] == '>') return {upperCase(entry.substr(1)), {}};
    if (!entry.empty() && (entry[0] == '\\' || entry[0] == '|')) {
        std::string mask = upperCase(entry.substr(1));
        return {mask, folderPart(mask)};
    }
    return {upperCase(entry), {}};
}

}  // namespace

PackageEstimate EstimatePackage(platform::Files& files, const PackageDefinition& package,
                                bool includeSubdirectories, const std::function<void()>& pump) {
    std::vector<std::string> includes = package.includes;
    std::vector<Exclusion> exclusions;
    for (const auto& entry : package.excludes) exclusions.push_back(MakeExclusion(entry));
    for (const auto& entry : package.fileEntries) {
        if (entry.empty()) continue;
        // Checked file entries are sorted by their marker, and an entry with no marker counts as
        // an include.
        if (entry[0] == '+')
            includes.push_back(entry.substr(1));
        else if (entry[0] == '-')
            exclusions.push_back(MakeExclusion(entry.substr(1)));
        else
            includes.push_back(entry);
    }

    Estimator estimator(files, std::move(exclusions), pump);
    for (const auto& include : includes) {
        if (include.empty()) continue;
        // '>' always recurses, '\' or '|' never does, and an unmarked include follows
        // includeSubdirectories.
        if (include[0] == '>')
            estimator.Count(include.substr(1), true);
        else if (include[0] == '\\' || include[0] == '|')
            estimator.Count(include.substr(1), false);
        else
            estimator.Count(include, includeSubdirectories);
    }
    return estimator.Result();
}

PackageEstimate EstimatePackage(platform::Files& files, const PackageDefinition& package,
                                bool includeSubdirectories, core::Ui& ui,
                                const std::string& caption) {
    const auto estimate =
        EstimatePackage(files, package, includeSubdirectories, [&ui] { ui.Pump(); });
    // The warning starts at 32,768 files, one more than kMaxRestorableFiles, and the estimate is
    // returned either way.
    if (estimate.tooManyFiles()) ui.Inform(caption, kTooManyFilesText);
    return estimate;
}

}  // namespace brx::files
