/*
 * Captures a hosted machine's registry hives and chosen files, and lists how a later capture
 * differs from an earlier one. ReadHiveKeys walks a hive file with hivex into a map from key path
 * to sorted value lines. SnapshotHives does this for each hive that has a device path, recording
 * an error instead when it cannot. SnapshotFiles reads single files or whole folders, skipping
 * host files that back loaded hives. Differences returns one readable line per difference, and an
 * empty list when the two captures agree within the scope.
 */
#include "support/MachineSnapshot.h"

#include <hivex.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "platform/hosted/HiveValueType.h"
#include "platform/hosted/HostedFiles.h"

namespace brx::test {

namespace fs = std::filesystem;

namespace {

// Hive handles, and the arrays and strings hivex hands back, are released by these owners on every
// early return.
struct HiveCloser {
    void operator()(hive_h* hive) const { hivex_close(hive); }
};
using Hive = std::unique_ptr<hive_h, HiveCloser>;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// Lower-case, two digits per byte, high half first: the bytes 0x0A and 0xFF give 0aff.
std::string Hex(const char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Each value becomes one line of quoted name, type number and hex data, walking the
// null-terminated array. The lines are sorted so that Differences can compare them with
// set_difference.
bool ReadValues(hive_h* hive, hive_node_h node, std::vector<std::string>& out, std::string& error) {
    Owned<hive_value_h> values(hivex_node_values(hive, node));
    if (!values) return error = "cannot list values", false;
    for (hive_value_h* v = values.get(); *v; ++v) {
        Owned<char> name(hivex_value_key(hive, *v));
        std::uint32_t type = 0;
        std::size_t size = 0;
        Owned<char> data(platform::hosted::hiveValueData(hive, *v, type, size));
        if (!name || !data) return error = "cannot read a value", false;
        out.push_back("\"" + std::string(name.get()) + "\" type " + std::to_string(type) + " = " +
                      Hex(data.get(), size));
    }
    std::sort(out.begin(), out.end());
    return true;
}

bool ReadKey(hive_h* hive, hive_node_h node, const std::string& path, HiveKeys& keys,
             std::string& error) {
    // The root key is stored under a single backslash, and every other key under its backslash
    // path from the root. Errors are prefixed with that path.
    if (!ReadValues(hive, node, keys[path.empty() ? "\\" : path], error)) {
        error = path + ": " + error;
        return false;
    }
    Owned<hive_node_h> children(hivex_node_children(hive, node));
    if (!children) return error = path + ": cannot list subkeys", false;
    for (hive_node_h* child = children.get(); *child; ++child) {
        Owned<char> name(hivex_node_name(hive, *child));
        if (!name) return error = path + ": cannot read a subkey name", false;
        // The first failure at any depth stops the whole walk, and its message travels back up
        // unchanged.
        if (!ReadKey(hive, *child, path + "\\" + name.get(), keys, error)) return false;
    }
    return true;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string ReadWhole(const std::string& hostFile, bool& ok) {
    std::ifstream in(hostFile, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return content.str();
}

}  // namespace

HiveKeys ReadHiveKeys(const std::string& hostFile, std::string& error) {
    Hive hive(hivex_open(hostFile.c_str(), 0));
    if (!hive) {
        error = "hivex cannot open it";
        return {};
    }
    HiveKeys keys;
    // On error the partly filled map is dropped, so callers get either every key or an empty map
    // with error set.
    if (!ReadKey(hive.get(), hivex_root(hive.get()), "", keys, error)) return {};
    return keys;
}

void SnapshotHives(platform::hosted::HostedPlatform& machine, MachineSnapshot& snapshot) {
    for (const auto& [hive, device] : machine.machine().hives) {
        // Hives without a device path are skipped, and every other hive ends up in exactly one of
        // hives or hiveErrors.
        if (device.empty()) continue;
        const auto host = machine.hostedFiles().hostPathOfDevicePath(device);
        if (!host) {
            snapshot.hiveErrors[hive] = "no host file for " + device;
            continue;
        }
        std::string error;
        HiveKeys keys = ReadHiveKeys(*host, error);
        if (!error.empty())
            snapshot.hiveErrors[hive] = error;
        else
            snapshot.hives[hive] = std::move(keys);
    }
}

void SnapshotFiles(platform::hosted::HostedPlatform& machine, const std::vector<std::string>& paths,
                   MachineSnapshot& snapshot) {
    // Loaded hives are the registry's business, not files to compare byte by byte.
    std::set<fs::path> hiveFiles;
    // Both sides go through weakly_canonical, so a hive file reached by another spelling of the
    // same host path is still skipped.
    for (const auto& [hive, device] : machine.machine().hives)
        if (const auto host =
                device.empty() ? std::nullopt : machine.hostedFiles().hostPathOfDevicePath(device))
            hiveFiles.insert(fs::weakly_canonical(*host));
    for (const std::string& path : paths) {
        const auto host = machine.hostedFiles().hostPath(path);
        bool ok = false;
        if (!host) continue;
        // A path ending in a backslash takes every regular file below that folder. Any other path
        // takes one regular file. Paths with no host path, or that do not exist, add no entry.
        if (path.back() != '\\') {
            if (fs::is_regular_file(*host)) snapshot.files[path] = ReadWhole(*host, ok);
            continue;
        }
        if (!fs::is_directory(*host)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(*host)) {
            if (!entry.is_regular_file() || hiveFiles.count(fs::weakly_canonical(entry.path())))
                continue;
            std::string relative = fs::relative(entry.path(), *host).string();
            std::replace(relative.begin(), relative.end(), '/', '\\');
            snapshot.files[path + relative] = ReadWhole(entry.path().string(), ok);
        }
    }
}

std::vector<std::string> Differences(const MachineSnapshot& expected, const MachineSnapshot& actual,
                                     const SnapshotScope& scope) {
    std::vector<std::string> lines;
    // An empty hive list in the scope means every hive in the expected snapshot.
    std::vector<std::string> hives = scope.hives;
    if (hives.empty())
        for (const auto& [hive, keys] : expected.hives) hives.push_back(hive);
    // Hives that were unreadable in the expected snapshot are reported whatever the scope says.
    for (const auto& [hive, error] : expected.hiveErrors)
        lines.push_back(hive + ": not readable after the backup: " + error);

    for (const std::string& hive : hives) {
        const auto want = expected.hives.find(hive);
        if (want == expected.hives.end()) {
            lines.push_back(hive + ": no snapshot after the backup");
            continue;
        }
        const auto got = actual.hives.find(hive);
        if (got == actual.hives.end()) {
            const auto error = actual.hiveErrors.find(hive);
            lines.push_back(hive + ": " +
                            (error != actual.hiveErrors.end() ? error->second : "missing"));
            continue;
        }
        std::set<std::string> paths;
        for (const auto& [path, values] : want->second) paths.insert(path);
        for (const auto& [path, values] : got->second) paths.insert(path);
        // The union of key paths from both sides finds keys lost and keys added. For a key on both
        // sides, the sorted value lines yield values that were backed up but are gone and values
        // that are new, each cut to 80 characters.
        for (const std::string& path : paths) {
            const auto a = want->second.find(path);
            const auto b = got->second.find(path);
            if (b == got->second.end())
                lines.push_back(hive + path + ": key missing");
            else if (a == want->second.end())
                lines.push_back(hive + path + ": key that was not backed up");
            else if (a->second != b->second) {
                std::vector<std::string> lost, extra;
                std::set_difference(a->second.begin(), a->second.end(), b->second.begin(),
                                    b->second.end(), std::back_inserter(lost));
                std::set_difference(b->second.begin(), b->second.end(), a->second.begin(),
                                    a->second.end(), std::back_inserter(extra));
                std::string line = hive + path + ":";
                for (const auto& value : lost) line += " backed up " + value.substr(0, 80) + ";";
                for (const auto& value : extra) line += " now " + value.substr(0, 80) + ";";
                lines.push_back(line);
            }
        }
    }

    // Only expected files below a scope prefix, matched case-blind, are checked, so files found
    // only in actual are never reported. An empty prefix list checks no files.
    for (const auto& [path, content] : expected.files) {
        const bool inScope =
            std::any_of(scope.filePrefixes.begin(), scope.filePrefixes.end(),
                        [&](const std::string& p) { return Upper(path).rfind(Upper(p), 0) == 0; });
        if (!inScope) continue;
        const auto got = actual.files.find(path);
        if (got == actual.files.end())
            lines.push_back(path + ": file missing");
        else if (got->second != content)
            lines.push_back(path + ": " + std::to_string(got->second.size()) +
                            " bytes differ from the " + std::to_string(content.size()) +
                            " backed up");
    }
    return lines;
}

}  // namespace brx::test
