// What a restore must give back: every key and value of every hive file of a machine, read
// with hivex (not with the program's own hive code), and the bytes of chosen files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/hosted/Machine.h"

namespace brx::test {

// One hive: key path below the root ("\Software\Brellix") to its values, each rendered as
// name, type and data in hex, sorted by name. Time stamps, class names and security are left
// out: a restored hive is a compact copy, rebuilt key by key.
using HiveKeys = std::map<std::string, std::vector<std::string>>;

// Reads a hive file; `error` says why when it cannot be read (then the result is empty).
HiveKeys ReadHiveKeys(const std::string& hostFile, std::string& error);

struct MachineSnapshot {
    std::map<std::string, HiveKeys> hives;          // by registry path of [Hives]
    std::map<std::string, std::string> hiveErrors;  // hives that could not be read
    std::map<std::string, std::string> files;       // Windows path to content
};

// Every hive with a file in the machine's [Hives].
void SnapshotHives(platform::hosted::HostedPlatform& machine, MachineSnapshot& snapshot);
// The files, read on the host; a folder (ending in "\") adds every file below it but the files
// of loaded hives.
void SnapshotFiles(platform::hosted::HostedPlatform& machine, const std::vector<std::string>& paths,
                   MachineSnapshot& snapshot);

// Which hives to compare, and whether files are compared at all.
struct SnapshotScope {
    std::vector<std::string> hives;             // registry paths; empty: all hives of `expected`
    std::vector<std::string> filePrefixes{""};  // Windows path prefixes of the files compared
};

// One line per difference of `actual` from `expected` within the scope (the hive's registry
// path and the key path, or the file's path, and what differs); empty when they agree. Files
// that exist only in `actual` do not count: a restore leaves newer files alone.
std::vector<std::string> Differences(const MachineSnapshot& expected, const MachineSnapshot& actual,
                                     const SnapshotScope& scope = {});

}  // namespace brx::test
