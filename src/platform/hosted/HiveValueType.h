// hivex reports a value's type through its enumeration `hive_type`, yet the type field of a
// registry value holds any 32-bit number: the SAM keeps each account's relative id there (500
// for the administrator). Such a number lies outside the enumeration's range, and reading it as
// one, or making one of it, is undefined; these handle it as the plain number it is.
#pragma once

#include <hivex.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace brx::platform::hosted {

using RawHiveType = std::underlying_type_t<hive_type>;

// hivex_value_type; false when hivex fails.
inline bool hiveValueType(hive_h* hive, hive_value_h value, std::uint32_t& type,
                          std::size_t& length) {
    RawHiveType raw{};
    // hivex is C: there an enumeration is compatible with its underlying integer type.
    if (hivex_value_type(hive, value, reinterpret_cast<hive_type*>(&raw), &length) != 0)
        return false;
    type = static_cast<std::uint32_t>(raw);
    return true;
}

// hivex_value_value: the data (to free()), or null.
inline char* hiveValueData(hive_h* hive, hive_value_h value, std::uint32_t& type,
                           std::size_t& length) {
    RawHiveType raw{};
    char* data = hivex_value_value(hive, value, reinterpret_cast<hive_type*>(&raw), &length);
    type = static_cast<std::uint32_t>(raw);
    return data;
}

// A value for hivex_node_set_value(s) of `type`, whatever number that is.
inline hive_set_value hiveSetValue(char* name, std::uint32_t type, std::size_t length, char* data) {
    hive_set_value entry{name, hive_t_none, length, data};
    const RawHiveType raw = type;
    std::memcpy(&entry.t, &raw, sizeof raw);
    return entry;
}

}  // namespace brx::platform::hosted
