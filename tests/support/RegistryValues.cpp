/*
 * Writes and reads REG_SZ text through the platform Registry interface, and each call opens and
 * closes its own key handle.
 */
#include "RegistryValues.h"

namespace brx::test {

using namespace brx::platform;

bool SetRegistryText(Registry& registry, HKey root, const std::string& key, const std::string& name,
                     const std::string& text) {
    HKey handle = 0;
    bool created = false;
    // createKey opens the key or creates it along with any missing parents; whether it was created
    // is not used.
    if (registry.createKey(root, key, kKeyAllAccess, &handle, &created) != kErrorSuccess)
        return false;
    RegValue value;
    value.name = name;
    value.type = kRegSz;
    // Each byte is widened to UTF-16LE and a two-byte NUL ends the text, so "ab" becomes 61 00 62
    // 00 00 00.
    for (char c : text) {  // test texts are ASCII
        value.data.push_back(static_cast<std::uint8_t>(c));
        value.data.push_back(0);
    }
    value.data.push_back(0);
    value.data.push_back(0);
    const bool written = registry.setValue(handle, value) == kErrorSuccess;
    // The key is flushed and closed even when setValue failed.
    registry.flushKey(handle);
    registry.closeKey(handle);
    return written;
}

std::string RegistryText(Registry& registry, HKey root, const std::string& key,
                         const std::string& name) {
    HKey handle = 0;
    // An absent key and an absent value both give "<missing>", so a test can compare one string.
    if (registry.openKey(root, key, kKeyRead, &handle) != kErrorSuccess) return "<missing>";
    RegValue value;
    const ErrorCode result = registry.queryValue(handle, name, &value);
    registry.closeKey(handle);
    return result == kErrorSuccess ? value.text() : "<missing>";
}

}  // namespace brx::test
