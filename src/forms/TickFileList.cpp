/*
 * Computes, for one listed folder at a time, which files a package will archive, and keeps the
 * user's departures from that as signed file entries in the package's own lists. The free
 * functions decide coverage: MaskStateOf tests the include entries first and looks at exclusions
 * only for files an include covers. TTickFileList lists a folder (List), derives ticks and tidies
 * stale entries (ApplyStates), and turns ticks back into entries (Commit). SetDirectory commits
 * the old folder before listing the new one, because Commit builds paths from m_directory and
 * m_items. The fileEntries list is kept sorted without regard to case so that AddFileEntry can
 * binary-search it.
 */
#include "forms/TickFileList.h"

#include <algorithm>
#include <unordered_map>

#include "platform/WindowsNames.h"
#include "zip/Mask.h"

namespace brx::forms {

using platform::equalNoCase;
using platform::fileNamePart;
using platform::folderPart;
using platform::upperCase;

namespace {

// The way a folder is reported once the program works in it: no trailing backslash, except that
// a drive's root keeps its own ("C:\").
std::string ReportedFolder(const std::string& folder) {
    std::string reported = platform::withoutBackslash(folder);
    // "C:\" becomes "C:" once the trailing backslash goes, so a drive root gets it back;
    // "C:\DATA\" stays "C:\DATA".
    if (reported.size() == 2 && reported[1] == ':') reported += '\\';
    return reported;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return upperCase(a) < upperCase(b);
}

}  // namespace

bool IncludeCovers(const std::string& entry, const std::string& path) {
    if (entry.empty()) return false;
    std::string_view body = entry;
    bool recursive = true;
    // Only a leading ">" or "|" is a marker and is stripped; with neither, the whole entry is the
    // path and recursion stays on.
    if (body[0] == '>' || body[0] == '|') {
        recursive = body[0] == '>';
        body.remove_prefix(1);
    }
    const std::string entryFolder = upperCase(folderPart(body));
    const std::string fileFolder = upperCase(folderPart(path));
    // An entry whose path has no folder part covers nothing.
    if (entryFolder.empty()) return false;
    const bool inFolder =
        recursive ? fileFolder.starts_with(entryFolder) : fileFolder == entryFolder;
    if (!inFolder) return false;
    std::string name = fileNamePart(path);
    if (name.find('.') == std::string::npos) name += '.';
    return zip::MatchWildcard(fileNamePart(body), name);
}

bool ExclusionCovers(const std::string& entry, const std::string& path) {
    // Empty exclude entries are never passed to the mask matcher.
    return !entry.empty() && zip::MatchListMask(entry, path);
}

MaskState MaskStateOf(const files::PackageDefinition& lists, const std::string& path) {
    const bool included = std::any_of(lists.includes.begin(), lists.includes.end(),
                                      [&](const auto& e) { return IncludeCovers(e, path); });
    if (!included) return MaskState::NotIncluded;
    const bool excluded = std::any_of(lists.excludes.begin(), lists.excludes.end(),
                                      [&](const auto& e) { return ExclusionCovers(e, path); });
    return excluded ? MaskState::Excluded : MaskState::Included;
}

std::string ShownName(const std::string& name) {
    return upperCase(name) == name ? platform::lowerCase(name) : name;
}

void AddFileEntry(std::vector<std::string>& sorted, const std::string& entry) {
    // Precondition: `sorted` is already ordered by LessNoCase, and inserting at the lower bound
    // keeps it so. Example: "+c:\a.txt" is dropped when "+C:\A.TXT" is already there.
    auto at = std::lower_bound(sorted.begin(), sorted.end(), entry, LessNoCase);
    if (at != sorted.end() && equalNoCase(*at, entry)) return;
    sorted.insert(at, entry);
}

TTickFileList::TTickFileList(platform::Files& files, core::Ui& ui, std::string caption,
                             files::PackageDefinition& lists)
    : m_files(files), m_ui(ui), m_caption(std::move(caption)), m_lists(lists) {}

std::string TTickFileList::WithBackslash() const {
    return platform::withBackslash(m_directory);
}

std::string TTickFileList::FullPath(std::size_t index) const {
    return WithBackslash() + m_items.at(index).caption;
}

MaskState TTickFileList::StateOf(std::size_t index) const {
    return MaskStateOf(m_lists, FullPath(index));
}

void TTickFileList::SetDirectory(const std::string& folder) {
    if (folder.empty()) {
        m_directory.clear();
        return;
    }
    const std::string reported = ReportedFolder(folder);
    // Both sides are in normalized form and compared without regard to case, so "c:\data\" over a
    // shown "C:\DATA" neither commits nor relists.
    if (equalNoCase(reported, m_directory)) return;
    // Commit must run while m_directory and m_items still describe the old folder, because it
    // builds every path from them.
    Commit();
    m_directory = reported;
    Relist();
    if (OnDirChange) OnDirChange();
}

void TTickFileList::List() {
    m_items.clear();
    m_unreadable = false;
    // With no folder the list stays empty and m_unreadable stays false.
    if (m_directory.empty()) return;
    if (m_files.folderReadable(m_directory) != platform::kErrorSuccess) {
        m_unreadable = true;
        return;
    }
    std::unordered_map<std::string, bool> seen;
    std::size_t start = 0;
    // The `<=` lets the piece after the last ";" be read, and empty pieces, such as one after a
    // trailing ";", are skipped. Example: "*.TXT;*.DOC" searches "*.TXT", then "*.DOC".
    while (start <= Mask.size()) {
        std::size_t end = Mask.find(';', start);
        if (end == std::string::npos) end = Mask.size();
        const std::string mask = Mask.substr(start, end - start);
        start = end + 1;
        if (mask.empty()) continue;
        for (const auto& info : m_files.find(WithBackslash() + mask)) {
            // A name found by two masks is listed only once; names are compared in upper case.
            if (!seen.emplace(upperCase(info.name), true).second) continue;
            m_items.push_back(
                {ShownName(info.name), info.isDirectory(), false, info.attributes, info.size});
        }
    }
    // Folders come before files, and within each group names sort by upper case; FileNamed's
    // binary search relies on this order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const TickItem& a, const TickItem& b) {
        if (a.folder != b.folder) return a.folder;
        return upperCase(a.caption) < upperCase(b.caption);
    });
}

void TTickFileList::Relist() {
    // The busy cursor lasts through the listing and the state computation, and goes when this
    // scope ends.
    core::BusyCursor busy(m_ui);
    List();
    if (m_unreadable)
        m_ui.Warn(m_caption, kFolderUnreadablePrefix + m_directory + kFolderUnreadableSuffix);
    ApplyStates();
}

std::optional<std::size_t> TTickFileList::FileNamed(const std::string& upperName) const {
    // The list is sorted folders first, then files by their upper-case names.
    auto first =
        std::find_if(m_items.begin(), m_items.end(), [](const auto& i) { return !i.folder; });
    // Searching only the file range keeps a folder of the same name from matching; `upperName`
    // must already be upper-cased.
    auto at = std::lower_bound(first, m_items.end(), upperName,
                               [](const TickItem& item, const std::string& name) {
                                   return upperCase(item.caption) < name;
                               });
    if (at == m_items.end() || upperCase(at->caption) != upperName) return std::nullopt;
    return static_cast<std::size_t>(at - m_items.begin());
}

void TTickFileList::ApplyStates() {
    if (m_directory.empty()) return;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i].folder) m_items[i].ticked = StateOf(i) == MaskState::Included;
    // A folder that could not be read says nothing about its files: its entries stay for the
    // day it can be read again.
    if (m_unreadable) return;

    const std::string folder = upperCase(WithBackslash());
    auto& entries = m_lists.fileEntries;
    for (auto entry = entries.begin(); entry != entries.end();) {
        const char sign = entry->empty() ? '\0' : (*entry)[0];
        const std::string path = entry->substr(sign == '+' || sign == '-' ? 1 : 0);
        const std::string name = fileNamePart(path);
        // Unsigned entries, entries for other folders and "*" entries are left as they are.
        if ((sign != '+' && sign != '-') || upperCase(folderPart(path)) != folder || name == "*") {
            ++entry;
            continue;
        }
        const auto index = FileNamed(upperCase(name));
        // An entry whose file is no longer in the folder is removed.
        bool needless = !index;  // the file is gone
        if (index) {
            TickItem& item = m_items[*index];
            if (sign == '-') {
                // A "-" entry on a file that is already unticked adds nothing and goes; otherwise
                // it unticks the file and stays.
                needless = !item.ticked;
                item.ticked = false;
            } else {
                // A "+" entry on a file already ticked by the masks is redundant and goes; one on
                // an Excluded file stays while the file stays unticked.
                needless = item.ticked;
                // A file an exclusion covers stays unticked: the backup leaves it out whatever
                // the entry says.
                if (!item.ticked && StateOf(*index) == MaskState::NotIncluded) item.ticked = true;
            }
        }
        // erase returns the following entry, so the loop advances in both cases without using an
        // invalidated iterator.
        entry = needless ? entries.erase(entry) : entry + 1;
    }
}

void TTickFileList::Commit() {
    if (m_directory.empty()) return;
    auto& entries = m_lists.fileEntries;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TickItem& item = m_items[i];
        if (item.folder) continue;
        const MaskState state = StateOf(i);
        const std::string path = FullPath(i);
        // Removes every entry for exactly this path, compared without regard to case, whose sign
        // is one of `signs`.
        auto drop = [&](std::string_view signs) {
            std::erase_if(entries, [&](const std::string& e) {
                return !e.empty() && signs.find(e[0]) != std::string_view::npos &&
                       equalNoCase(std::string_view(e).substr(1), path);
            });
        };
        // Tick agrees with the masks. An Included file left ticked loses any "-path"; a
        // NotIncluded file left unticked loses "+path"; an Excluded file left unticked keeps its
        // "+path".
        if (item.ticked == (state == MaskState::Included)) {
            // A file ticked again after it was unticked by hand (or the reverse) must lose
            // the entry that would turn it back at the next showing. A hand tick under an
            // exclusion stays: it counts again once the exclusion goes.
            if (item.ticked)
                drop("-");
            else if (state == MaskState::NotIncluded)
                drop("+");
            continue;
        }
        // Tick differs from the masks: the old entries for the path go and one new entry records
        // the difference. An unticked Included "C:\DATA\A.TXT" gets "-C:\DATA\A.TXT", a ticked
        // NotIncluded file gets "+" and its path, and an Excluded file gets no entry.
        drop("+-");
        if (state == MaskState::Included)
            AddFileEntry(entries, "-" + path);
        else if (state == MaskState::NotIncluded)
            AddFileEntry(entries, "+" + path);
    }
}

void TTickFileList::Click(std::size_t index) {
    if (index >= m_items.size()) return;
    TickItem& item = m_items[index];
    if (item.folder) return;
    // Unticking is always allowed; only ticking checks the exclusions.
    if (item.ticked) {
        item.ticked = false;
        return;
    }
    const std::string path = FullPath(index);
    // Only the exclude list is checked here, so a NotIncluded file can be ticked by hand unless an
    // exclusion covers it.
    const bool excluded = std::any_of(m_lists.excludes.begin(), m_lists.excludes.end(),
                                      [&](const auto& e) { return ExclusionCovers(e, path); });
    if (excluded) {
        m_ui.Inform(m_caption, kExcludedFileText);
        return;
    }
    item.ticked = true;
}

void TTickFileList::DoubleClick(std::size_t index) {
    if (index >= m_items.size()) return;
    const TickItem& item = m_items[index];
    if (!item.folder) {
        // OnExecute receives the shown caption, not the full path.
        if (OnExecute) OnExecute(item.caption);
        return;
    }
    // The new path ends with a backslash; SetDirectory strips it when it normalizes the folder.
    const std::string newDirectory = WithBackslash() + item.caption + "\\";
    if (OnDownOneLevel)
        OnDownOneLevel(newDirectory);
    else
        SetDirectory(newDirectory);
}

}  // namespace brx::forms
