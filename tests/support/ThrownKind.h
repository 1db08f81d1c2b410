// The kind of the Error a call throws, for tests that expect one kind of failure.
#pragma once

#include <optional>

#include "platform/Error.h"

namespace brx::test {

// Empty when the call returns; anything other than an Error passes through.
template <typename Call>
std::optional<ErrorKind> ThrownKind(Call call) {
    try {
        call();
    } catch (const Error& error) {
        return error.kind();
    }
    return std::nullopt;
}

}  // namespace brx::test
