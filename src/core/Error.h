// Failures that end an action carry the program's own message text; code branches on kind().
#pragma once

#include <stdexcept>
#include <string>

namespace brx::core {

enum class ErrorKind {
    General,
    UnableToWrite,  // a settings file could not be written
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    ErrorKind kind() const { return m_kind; }

private:
    ErrorKind m_kind;
};

// The user cancelled a run, which has already shown its report (the warning list with "User
// Cancelled"). It ends the action like any failure, so that nothing after it runs, but the error
// display has nothing to add.
class Cancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace brx::core
