/*
 * Caches the names of host folders per path and trusts a listing only while a stamp taken from
 * stat still matches. Entries live in a map whose values hold an iterator into a list of paths,
 * most recently used first, which drives eviction. Each listing groups names by upper-case fold
 * and keeps a flat name vector and an alias vector. A change clears the flat vector, which is
 * rebuilt lazily, and the alias vector, which callers supply again. The program's own edits must
 * be reported after they succeed, with a stamp the caller took just before. They are applied only
 * when the kept stamp still equals that earlier stamp.
 */
#include "platform/hosted/FolderListings.h"

#include <algorithm>

#include "platform/WindowsNames.h"
#include "platform/hosted/HostFile.h"

namespace brx::platform::hosted {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// Device and inode keep a folder replaced at the same path from matching, and size and both times
// catch edits made within it.
bool FolderListings::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

FolderListings::Stamp FolderListings::stampOf(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

std::optional<FolderListings::Stamp> FolderListings::stampNow(const std::string& hostDir) {
    struct stat status {};
    if (::stat(hostDir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return stampOf(status);
}

// The given order serves names() until the first change. Aliases are dropped because they depend
// on the whole name set.
void FolderListings::Listing::assign(std::vector<std::string> names) {
    m_byFold.clear();
    for (const auto& name : names) m_byFold[upperCase(name)].push_back(name);
    m_names = std::move(names);
    m_aliases.reset();
}

const std::vector<std::string>& FolderListings::Listing::names() {
    // After a change the vector is rebuilt from the fold map, so its order follows the map's
    // iteration, not the disk's.
    if (!m_names) {
        m_names.emplace();
        for (const auto& [fold, spellings] : m_byFold)
            m_names->insert(m_names->end(), spellings.begin(), spellings.end());
    }
    return *m_names;
}

void FolderListings::Listing::add(const std::string& name) {
    auto& spellings = m_byFold[upperCase(name)];
    // An exact duplicate is ignored. Another spelling with the same fold is kept alongside it.
    if (std::find(spellings.begin(), spellings.end(), name) != spellings.end()) return;
    spellings.push_back(name);
    m_names.reset();
    m_aliases.reset();
}

void FolderListings::Listing::remove(const std::string& name) {
    const auto fold = m_byFold.find(upperCase(name));
    if (fold == m_byFold.end()) return;
    auto& spellings = fold->second;
    const auto spelling = std::find(spellings.begin(), spellings.end(), name);
    if (spelling == spellings.end()) return;
    spellings.erase(spelling);
    // Empty groups are erased so findFolded's front() always has an element.
    if (spellings.empty()) m_byFold.erase(fold);
    m_names.reset();
    m_aliases.reset();
}

// `folded` must already be upper case. No folding happens here.
const std::string* FolderListings::Listing::findFolded(const std::string& folded) const {
    const auto fold = m_byFold.find(folded);
    return fold == m_byFold.end() ? nullptr : &fold->second.front();
}

bool FolderListings::Listing::contains(const std::string& name) const {
    const auto fold = m_byFold.find(upperCase(name));
    return fold != m_byFold.end() &&
           std::find(fold->second.begin(), fold->second.end(), name) != fold->second.end();
}

FolderListings::Listing& FolderListings::listing(const std::string& hostDir,
                                                 const struct stat& status) {
    const Stamp stamp = stampOf(status);
    auto found = m_entries.find(hostDir);
    if (found != m_entries.end() && found->second.stamp == stamp) {
        touch(found->second);
        return found->second.listing;
    }
    // The stamp is the one taken before reading: a change made while the names are read makes
    // the next lookup read them again.
    Entry& entry = keep(hostDir, stamp);
    entry.listing.assign(listHostDirectory(hostDir));
    ++m_reads;
    return entry.listing;
}

FolderListings::Entry& FolderListings::keep(const std::string& hostDir, const Stamp& stamp) {
    auto found = m_entries.find(hostDir);
    if (found == m_entries.end()) {
        // Eviction runs before insertion, so the map never holds more than kMaxFolders entries.
        evict();
        m_ages.push_front(hostDir);
        found = m_entries.emplace(hostDir, Entry{stamp, {}, m_ages.begin()}).first;
    } else {
        touch(found->second);
        found->second.stamp = stamp;
    }
    return found->second;
}

template <typename Change>
void FolderListings::changed(const std::string& hostDir, const Stamp& before, Change change) {
    const auto found = m_entries.find(hostDir);
    if (found == m_entries.end()) return;
    const auto now = stampNow(hostDir);
    if (!(found->second.stamp == before) || !now) {
        m_ages.erase(found->second.age);
        m_entries.erase(found);
        return;
    }
    change(found->second.listing);
    found->second.stamp = *now;
}

void FolderListings::added(const std::string& hostDir, const std::string& name,
                           const Stamp& before) {
    changed(hostDir, before, [&](Listing& listing) { listing.add(name); });
}

void FolderListings::removed(const std::string& hostDir, const std::string& name,
                             const Stamp& before) {
    changed(hostDir, before, [&](Listing& listing) { listing.remove(name); });
}

void FolderListings::renamed(const std::string& hostDir, const std::string& from,
                             const std::string& to, const Stamp& before) {
    changed(hostDir, before, [&](Listing& listing) {
        listing.remove(from);
        listing.add(to);
    });
}

void FolderListings::madeEmpty(const std::string& hostDir) {
    // Stamped after creation. If the folder has already vanished, nothing is kept.
    if (const auto stamp = stampNow(hostDir)) keep(hostDir, *stamp).listing.assign({});
}

void FolderListings::forget(const std::string& hostDir) {
    const auto found = m_entries.find(hostDir);
    if (found == m_entries.end()) return;
    m_ages.erase(found->second.age);
    m_entries.erase(found);
}

void FolderListings::forgetTree(const std::string& hostDir) {
    // The trailing slash keeps "/a/b" from dropping "/a/bc".
    const std::string prefix = hostDir.back() == '/' ? hostDir : hostDir + "/";
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->first == hostDir || it->first.rfind(prefix, 0) == 0) {
            m_ages.erase(it->second.age);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderListings::touch(Entry& entry) {
    // Splice moves the node without invalidating the iterators other entries hold.
    m_ages.splice(m_ages.begin(), m_ages, entry.age);
}

void FolderListings::evict() {
    // The loop stops one below the limit to leave room for the entry about to be added.
    while (m_entries.size() >= kMaxFolders) {
        m_entries.erase(m_ages.back());
        m_ages.pop_back();
    }
}

}  // namespace brx::platform::hosted
