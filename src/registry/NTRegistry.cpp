/*
 * Wraps a platform registry with one root key and at most one open current key, and resolves every
 * path against them. Opens try the widest access first and fall back to narrower rights, so a user
 * with fewer rights still gets a usable handle. OpenPath replaces the current key only after the
 * new key has opened, so a failed open leaves the old key and path in place. ClosePath either
 * closes or only flushes the current key, depending on the close mode. Saves and replacements work
 * on handles of their own and leave the current key untouched.
 */
#include "registry/NTRegistry.h"

#include <initializer_list>

namespace brx::registry {

using namespace brx::platform;

namespace {

// Second try after full access is refused: reading plus setting values and creating subkeys.
constexpr std::uint32_t kReadWriteCreate = kKeyRead | kKeySetValue | kKeyCreateSubKey;

}  // namespace

TNTRegistry::TNTRegistry(Registry& registry) : m_registry(registry) {}

TNTRegistry::~TNTRegistry() {
    ClosePath();
}

void TNTRegistry::UseRoot(HKey root) {
    // The current key was opened under the old root and relative paths resolve against it, so it
    // is released when the root changes; the same root keeps it.
    if (root == m_root) return;
    ClosePath();
    m_root = root;
}

TNTRegistry::Target TNTRegistry::Resolve(const std::string& path) const {
    // Example with root HKCU and a current key open: "\Software\X" gives {root, "Software\X"}, "Y"
    // gives {current, "Y"}; with no current key "Y" gives {root, "Y"}.
    if (!path.empty() && path.front() == '\\') return {m_root, path.substr(1)};
    return {m_current != 0 ? m_current : m_root, path};
}

bool TNTRegistry::OpenPath(const std::string& path, bool mayCreate) {
    const Target target = Resolve(path);
    HKey key = 0;
    bool opened = false;
    // An empty path is never created, only opened; creation has no read-only fall-back.
    if (mayCreate && !path.empty()) {
        bool created = false;
        for (std::uint32_t access : {kKeyAllAccess, kReadWriteCreate}) {
            if (m_registry.createKey(target.base, target.subKey, access, &key, &created) ==
                kErrorSuccess) {
                opened = true;
                break;
            }
        }
    } else {
        // Plain opens narrow step by step down to read-only access.
        for (std::uint32_t access : {kKeyAllAccess, kReadWriteCreate, kKeyRead}) {
            if (m_registry.openKey(target.base, target.subKey, access, &key) == kErrorSuccess) {
                opened = true;
                break;
            }
        }
    }
    // On failure the current key and its path stay as they were.
    if (!opened) return false;

    const bool relative = path.empty() || path.front() != '\\';
    // A relative path is appended to the current path only while a key is open, e.g. "Software"
    // plus "App" gives "Software\App"; otherwise the path is kept as given, an absolute one with
    // its leading backslash.
    std::string newPath = relative && m_current != 0 ? m_currentPath + "\\" + path : path;
    // The new key was opened relative to the old handle and the new path built from the old one,
    // so the old key is released only now.
    ClosePath();
    m_current = key;
    m_currentPath = std::move(newPath);
    return true;
}

void TNTRegistry::ClosePath() {
    // The root key is never closed here.
    if (m_current == 0) return;
    if (m_closeMode)
        m_registry.closeKey(m_current);
    else
        // The values are written already; a flush only hurries them to the disk.
        (void)m_registry.flushKey(m_current);
    m_current = 0;
    m_currentPath.clear();
}

std::string TNTRegistry::ReadText(const std::string& name) {
    // Reads from the current key, falling back to the root key. A missing value gives "", other
    // query failures throw, and empty data gives "" before the type is checked, so an empty value
    // of any type reads as "".
    const HKey key = m_current != 0 ? m_current : m_root;
    RegValue value;
    const ErrorCode result = m_registry.queryValue(key, name, &value);
    if (result == kErrorFileNotFound) return {};
    if (result != kErrorSuccess)
        throw Error(ErrorKind::BadRegistryData, "Failed to get data for '" + name + "'");
    if (value.data.empty()) return {};
    if (value.type != kRegSz && value.type != kRegExpandSz)
        throw Error(ErrorKind::BadRegistryData, "Invalid data type for '" + name + "'");
    return value.text();
}

std::vector<std::string> TNTRegistry::ListValueNames() {
    std::vector<std::string> names;
    const HKey key = m_current != 0 ? m_current : m_root;
    RegKeyInfo info;
    // When the key's information cannot be queried, the list is empty.
    if (m_registry.queryInfoKey(key, &info) != kErrorSuccess) return names;
    for (std::uint32_t index = 0; index < info.values; ++index) {
        RegValue value;
        // Stops at the first index that fails, so a value removed meanwhile only shortens the
        // list.
        if (m_registry.enumValue(key, index, &value) != kErrorSuccess) break;
        names.push_back(value.name);
    }
    return names;
}

// The returned handle belongs to the caller; SaveToFile closes it.
HKey TNTRegistry::OpenForSave(const std::string& path) {
    const Target target = Resolve(path);
    HKey key = 0;
    for (std::uint32_t access : {kKeyAllAccess, kReadWriteCreate, kKeyRead})
        if (m_registry.openKey(target.base, target.subKey, access, &key) == kErrorSuccess)
            return key;
    // Last resort: a backup-restore open, which Windows grants to a holder of the backup
    // privilege even when the key's own security refuses every other access.
    bool created = false;
    for (std::uint32_t access : {kKeyQueryValue, kKeyWrite})
        if (m_registry.createKey(target.base, target.subKey, access, &key, &created) ==
            kErrorSuccess)
            return key;
    // 0 means no access worked; SaveToFile then reports failure.
    return 0;
}

bool TNTRegistry::SaveToFile(const std::string& path, const std::string& file) {
    const HKey key = OpenForSave(path);
    if (key == 0) return false;
    // The handle is closed whatever saveKey returned.
    const ErrorCode result = m_registry.saveKey(key, file);
    m_registry.closeKey(key);
    return result == kErrorSuccess;
}

bool TNTRegistry::ReplaceWithFile(const std::string& path, const std::string& newFile,
                                  const std::string& oldFile) {
    // A relative path resolves against the current key when one is open; nothing is opened or
    // closed here.
    const Target target = Resolve(path);
    return m_registry.replaceKey(target.base, target.subKey, newFile, oldFile) == kErrorSuccess;
}

}  // namespace brx::registry
