/*
 * Edits one file package, loaded from the settings file by index and saved back by Ok: its include
 * and exclude entries, its folder and its name. An entry is a marker, a folder and a mask; the
 * marker is '>' when subdirectories are included and '|' when they are not. m_list shows the same
 * package and may hold edits of its own, so nearly every action calls Commit before it reads or
 * changes the entry lists, and Relist or ApplyStates after. SetFileTypeButtons derives the buttons
 * and includeSubdirectories from the lists for the current folder, and PressFileType changes the
 * lists from a button.
 */
#include "forms/FilesToBackup.h"

#include <cstdio>

#include "forms/FolderChoice.h"
#include "platform/WindowsNames.h"

namespace brx::forms {

using platform::upperCase;

namespace {

// Only printable ASCII is looked up against this set.
constexpr std::string_view kRefusedNameCharacters = "\"/:<>?\\|";

// The number with at most two decimals, trailing zeros dropped: "1.5", "2", "0.98".
std::string TwoDecimals(double value) {
    char text[64];
    // 1.5 prints "1.50" and ends as "1.5". 2.0 prints "2.00", loses both zeros and then the dot,
    // and ends as "2". The fixed format always has a dot, so the zero loop stops there at the
    // latest.
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown;
}

std::string WithoutMarker(const std::string& entry) {
    // Drops one leading '>' or '|'; an entry without a marker comes back unchanged.
    return !entry.empty() && (entry[0] == '>' || entry[0] == '|') ? entry.substr(1) : entry;
}

// Whether an entry marked "|" stands for the folder `folder` (upper case, trailing backslash).
bool OwnFolderEntry(const std::string& entry, const std::string& folder) {
    // Only '|' entries count, and they are compared by their folder part in upper case.
    return entry.starts_with('|') && upperCase(platform::folderPart(entry.substr(1))) == folder;
}

}  // namespace

std::optional<std::string> RefusedNameCharacter(char32_t typed) {
    // Control characters and anything above 0x7f are never refused here.
    if (typed < U' ' || typed > U'\x7f') return std::nullopt;
    const char c = static_cast<char>(typed);
    if (kRefusedNameCharacters.find(c) == std::string_view::npos) return std::nullopt;
    return std::string(1, c) + kInvalidCharacterSuffix;
}

std::string GroupMask(const std::string& text) {
    const auto open = text.find('(');
    // The ')' is searched for only after the '('. Example: "Documents (*.doc)" gives "*.doc"; text
    // without both brackets comes back whole.
    const auto close = text.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return text;
    return text.substr(open + 1, close - open - 1);
}

std::string FormatFileCount(std::uint64_t count) {
    std::string digits = std::to_string(count);
    // Commas go in from the right, so earlier positions stay valid. For 1234567, one goes in at 4
    // ("1234,567") and then one at 1 ("1,234,567").
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

std::string FormatBackupSize(std::uint64_t bytes) {
    // From 1000 bytes the size shows in KB: 1000 / 1024 gives "0.98 KB", 1536 gives "1.5 KB" and
    // 1048576 gives "1 MB".
    if (bytes <= 999) return std::to_string(bytes) + " bytes";
    if (bytes <= 1048575) return TwoDecimals(bytes / 1024.0) + " KB";
    if (bytes <= 1073741823) return TwoDecimals(bytes / 1048576.0) + " MB";
    return TwoDecimals(bytes / 1073741824.0) + " GB";
}

FilesToBackup::FilesToBackup(core::Program& program, int packageIndex, std::string name,
                             const std::string& workingFolder)
    : name(std::move(name)),
      m_program(program),
      m_index(packageIndex),
      m_package(files::Packages(program.platform.profile(), program.paths.settingsFile)
                    .LoadPackage(packageIndex, workingFolder)),
      m_list(program.platform.files(), program.ui, program.edition.title, m_package) {
    // Going down a level in the list is handed to MoveTree when the dialog has set it; otherwise
    // the folder changes here.
    m_list.OnDownOneLevel = [this](const std::string& folder) {
        if (MoveTree)
            MoveTree(folder);
        else
            ChangeFolder(folder);
    };
}

const std::string& FilesToBackup::Caption() const {
    return m_program.edition.title;
}

void FilesToBackup::ChangeFolder(const std::string& folder) {
    // Committed before m_folder changes, so pending edits stay with the folder they were made in.
    m_list.Commit();
    m_folder = ChosenFolder(folder);
    m_list.SetDirectory(m_folder);
    SetFileTypeButtons();
}

void FilesToBackup::SetFileTypeButtons() {
    // Starts with subdirectories included and every button up, then lets the entries press or
    // raise the buttons.
    includeSubdirectories = true;
    m_down.fill(false);
    const std::string& folder = m_folder;
    bool ownFolderSeen = false;
    // ownFolderSeen is shared by both passes: once a '|' entry for this folder is seen, each later
    // button that is set also turns includeSubdirectories off.
    auto read = [&](const std::vector<std::string>& entries, bool down, auto covers) {
        for (const auto& entry : entries) {
            if (OwnFolderEntry(entry, folder)) ownFolderSeen = true;
            auto set = [&](std::size_t button) {
                m_down[button] = down;
                if (ownFolderSeen) includeSubdirectories = false;
            };
            // kAllButton is matched by "*" or "*.*"; the buttons from 1 on are matched by their
            // own masks.
            if (covers(entry, folder + "*") || covers(entry, folder + "*.*")) set(kAllButton);
            for (std::size_t b = 1; b < kFileTypeButtons.size(); ++b)
                if (covers(entry, upperCase(folder + kFileTypeButtons[b].mask))) set(b);
        }
    };
    // Excludes are read after includes, so an exclude covering a mask leaves that button up.
    read(m_package.includes, true, IncludeCovers);
    read(m_package.excludes, false, ExclusionCovers);
}

bool FilesToBackup::PressFileType(std::size_t button, bool down) {
    m_list.Commit();
    const std::string mask = kFileTypeButtons.at(button).mask;
    const std::string own = upperCase(m_folder + mask);

    // Decided first and applied after, so that a refused press leaves the lists untouched.
    bool newEntry = true;
    bool refused = false;
    std::vector<std::size_t> dropIncludes;
    std::vector<std::size_t> dropExcludes;
    // For an include covering the mask: on a press, the exact entry is kept and a parent entry
    // already covers the files. On a release, the exact entry is dropped; under a parent include,
    // newEntry stays true and an exclude is added.
    for (std::size_t i = 0; i < m_package.includes.size(); ++i) {
        const std::string& entry = m_package.includes[i];
        if (!IncludeCovers(entry, own)) continue;
        if (upperCase(WithoutMarker(entry)) == own) {
            if (down)
                newEntry = false;
            else
                dropIncludes.push_back(i);
        } else if (down) {
            newEntry = false;  // a parent folder's entry already takes these files
        }
    }
    // For an exclude covering the mask: the exact entry is dropped on a press and already covers a
    // release. A parent exclude refuses a press and already covers a release.
    for (std::size_t i = 0; i < m_package.excludes.size(); ++i) {
        const std::string& entry = m_package.excludes[i];
        if (!ExclusionCovers(entry, own)) continue;
        if (upperCase(WithoutMarker(entry)) == own) {
            if (down)
                dropExcludes.push_back(i);
            else
                newEntry = false;
        } else if (down) {
            refused = true;
        } else {
            newEntry = false;
        }
    }
    // With subdirectories off, a new '|' entry is added whatever the loops decided.
    if (!includeSubdirectories) newEntry = true;

    if (refused) {
        m_program.ui.Inform(Caption(), kFileTypeParentExcludedText);
        m_down[button] = false;
        return false;
    }
    // Erased from the highest index down, so the lower indexes stay valid.
    for (auto i = dropIncludes.rbegin(); i != dropIncludes.rend(); ++i)
        m_package.includes.erase(m_package.includes.begin() + static_cast<std::ptrdiff_t>(*i));
    for (auto i = dropExcludes.rbegin(); i != dropExcludes.rend(); ++i)
        m_package.excludes.erase(m_package.excludes.begin() + static_cast<std::ptrdiff_t>(*i));
    if (newEntry) {
        // Example: folder "C:\Docs\" and a button whose mask is "*.txt", pressed with no covering
        // entry and subdirectories on, add ">C:\Docs\*.txt" to the includes.
        const std::string entry = (includeSubdirectories ? ">" : "|") + m_folder + mask;
        (down ? m_package.includes : m_package.excludes).push_back(entry);
    }
    m_down[button] = down;
    // The All button can change what the other buttons show, so every button is read again from
    // the lists.
    if (button == kAllButton) SetFileTypeButtons();
    m_list.ApplyStates();
    return true;
}

bool FilesToBackup::IncludeEnabled() const {
    return !groupText.empty() && groupText != kChooseOrTypeText;
}

void FilesToBackup::AddGroup(bool exclude) {
    m_list.Commit();
    if (IncludeEnabled()) {
        // Built from the list's current directory rather than m_folder, with the mask taken from
        // inside the brackets of groupText.
        const std::string entry = (groupSubdirectories ? ">" : "|") +
                                  platform::withBackslash(m_list.Directory()) +
                                  GroupMask(groupText);
        (exclude ? m_package.excludes : m_package.includes).push_back(entry);
    }
    // The placeholder comes back even when nothing was added.
    groupText = kChooseOrTypeText;
    m_list.Relist();
}

void FilesToBackup::DeleteEntry(std::vector<std::string>& list, std::size_t index) {
    m_list.Commit();
    // An index past the end changes nothing, but the list is still relisted.
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    m_list.Relist();
}

void FilesToBackup::MasksDone() {
    m_list.Commit();
    SetFileTypeButtons();
    m_list.Relist();
}

FilesToBackup::SizeTexts FilesToBackup::FindSize(
    const std::function<void(const SizeTexts&)>& shown) {
    SizeTexts texts;
    // Called first with empty texts, so the old figures are cleared while the estimate runs.
    if (shown) shown(texts);
    files::PackageEstimate estimate;
    {
        // The busy cursor ends with this block, before the results are shown or the user is told
        // about too many files.
        core::BusyCursor busy(m_program.ui);
        m_list.Commit();
        // The callback pumps the UI while the estimate runs.
        estimate = files::EstimatePackage(m_program.platform.files(), m_package,
                                          includeSubdirectories, [this] { m_program.ui.Pump(); });
    }
    texts.status = kSizeDoneText;
    texts.count = FormatFileCount(estimate.files);
    texts.size = FormatBackupSize(estimate.bytes);
    if (shown) shown(texts);
    if (estimate.tooManyFiles()) m_program.ui.Inform(Caption(), files::kTooManyFilesText);
    return texts;
}

void FilesToBackup::SizeDone() {
    SetFileTypeButtons();
    m_list.Relist();
}

bool FilesToBackup::Ok() {
    // The name's own checks come first: the box is where to put them right.
    if (auto refusal = files::CheckPackageName(name)) {
        m_program.ui.Inform(Caption(), *refusal);
        return false;
    }
    // A refused name returns before Commit, so the list's pending edits stay in the list.
    m_list.Commit();
    m_package.name = name;
    // Without a chosen folder, the package keeps the folder it was loaded with.
    m_package.folder = m_folder.empty() ? m_package.folder : m_folder;
    files::Packages packages(m_program.platform.profile(), m_program.paths.settingsFile);
    // A refusal from SavePackage is shown to the user and Ok returns false.
    if (auto refusal = packages.SavePackage(m_index, m_package)) {
        m_program.ui.Inform(Caption(), *refusal);
        return false;
    }
    return true;
}

void FilesToBackup::Refresh() {
    m_list.Commit();
    m_list.Relist();
    // The buttons are read after the Commit, so they follow the committed lists.
    SetFileTypeButtons();
}

}  // namespace brx::forms
