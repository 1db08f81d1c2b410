// The names of host folders, kept between calls so that finding a name without regard to case
// (or through its 8.3 alias) does not read the whole folder again for every file of a folder.
//
// A listing is trusted only while its folder looks exactly as it did when the names were read:
// same inode, modification and change time (to the nanosecond) and size. Another program that
// adds, renames or deletes a name changes the folder's times, and the next lookup reads it
// afresh. The program's own changes are applied to the listing as they are made (the folder is
// checked before each change, so an outside change just before it is not taken over as ours).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brx::platform::hosted {

class FolderListings {
  public:
    // What identifies one state of a folder.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& other) const;
    };
    static Stamp stampOf(const struct stat& status);

    class Listing {
      public:
        // Every name, in no particular order; made afresh after a change.
        const std::vector<std::string>& names();
        // The first name that folds to `folded` (upper case), in listing order.
        const std::string* findFolded(const std::string& folded) const;
        bool contains(const std::string& name) const;
        // Aliases depend on every name of the folder: worked out once per state of it.
        std::vector<std::string>* aliases() { return m_aliases ? &*m_aliases : nullptr; }
        void setAliases(std::vector<std::string> aliases) { m_aliases = std::move(aliases); }

      private:
        friend class FolderListings;
        void assign(std::vector<std::string> names);
        void add(const std::string& name);
        void remove(const std::string& name);

        std::optional<std::vector<std::string>> m_names;
        // Folded name -> the spellings with that fold, in listing order. Changes cost the same
        // in a folder of any size: no list of all names is searched.
        std::unordered_map<std::string, std::vector<std::string>> m_byFold;
        std::optional<std::vector<std::string>> m_aliases;
    };

    // The names of `hostDir`, whose stat is `status` right now: the kept listing when the
    // folder is unchanged, otherwise read again.
    Listing& listing(const std::string& hostDir, const struct stat& status);

    // The program's own changes, told just after they succeeded; `before` is the stat of the
    // folder taken just before the change. A listing that no longer matched `before` is dropped.
    void added(const std::string& hostDir, const std::string& name, const Stamp& before);
    void removed(const std::string& hostDir, const std::string& name, const Stamp& before);
    void renamed(const std::string& hostDir, const std::string& from, const std::string& to,
                 const Stamp& before);
    // A folder the program just made, and so knows to be empty.
    void madeEmpty(const std::string& hostDir);
    void forget(const std::string& hostDir);
    // Drops every listing of the folder and of everything below it.
    void forgetTree(const std::string& hostDir);

    // The stat of a folder now, for `before`; nullopt when it is gone.
    static std::optional<Stamp> stampNow(const std::string& hostDir);

    // How often a folder was read from the disk, for the record.
    std::size_t reads() const { return m_reads; }

  private:
    struct Entry {
        Stamp stamp;
        Listing listing;
        std::list<std::string>::iterator age;
    };
    // Keeps memory bounded on huge trees: the least recently used folder goes first.
    static constexpr std::size_t kMaxFolders = 512;

    // Applies `change` to the listing when the folder was as kept just before the change.
    template <typename Change>
    void changed(const std::string& hostDir, const Stamp& before, Change change);
    // The entry of `hostDir`, made when there is none, with `stamp`; its listing is the
    // caller's to fill.
    Entry& keep(const std::string& hostDir, const Stamp& stamp);
    void touch(Entry& entry);
    void evict();

    std::unordered_map<std::string, Entry> m_entries;
    std::list<std::string> m_ages;  // most recently used first
    std::size_t m_reads = 0;
};

}  // namespace brx::platform::hosted
