// The one failure type of the program. Every layer throws it, from the hive reader of the hosted
// machine to the backup run, so it sits at the bottom of the tree and in the namespace they all
// share. what() is the message the user sees, exactly; code decides by kind(), never by the text,
// since two kinds may carry the same text ("Not a valid zip file!").
//
// The texts themselves are named constants beside the code that owns them, each defined once;
// texts that several layers show live in the lowest of them.
#pragma once

#include <stdexcept>
#include <string>

namespace brx {

enum class ErrorKind {
    General,        // ends the action; the default error display shows the text
    UnableToWrite,  // "Unable to write to <file>": a settings or list file could not be written
    // The user cancelled a run, which has already shown its report (the warning list with "User
    // Cancelled"). It ends the action like any failure, so that nothing after it runs, but the
    // error display has nothing to add.
    Cancelled,
    // Ends the current backup run after its finishing steps; the default error display shows
    // the text.
    RunEnded,
    BadHive,          // a hive file breaks the regf layout; readers never trust an offset
    BadRegistryData,  // a registry value could not be read as text
    BadMachine,       // a machine directory could not be made or read

    // The ZIP engine's kinds, kept together and last (zip::IsEngineError relies on it).
    ENotEnoughRoom,           // "Not enough room to write archive"
    EUserCanceled,            // "User canceled Zip operation", "User Aborted Operation",
                              // "User canceled loading new disk."
    ENotAZipFile,             // "Not a valid zip file!" (the incomplete-archive handler said so)
    EBadZipFile,              // "Not a valid zip file!" (directory unreadable, nothing rebuilt)
    EFatalUnzipError,         // "Premature end of file reached"
    EBiggerThanUncompressed,  // "File is larger than uncompressed size!"
    ECantWriteUCF,            // "Cant write uncompressed file"
    EListIndex,               // "Index %d is out of range"
    ECantCreate,              // "Unable to create NAME" (missing folder, read-only drive, bad name)
};

class Error : public std::runtime_error {
  public:
    Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    ErrorKind kind() const { return m_kind; }

  private:
    ErrorKind m_kind;
};

// Whether `error` is an Error of `kind`: for the catch that lets one kind through and handles
// every other failure.
inline bool hasKind(const std::exception& error, ErrorKind kind) {
    const auto* ours = dynamic_cast<const Error*>(&error);
    return ours != nullptr && ours->kind() == kind;
}

// Texts more than one layer shows.
inline constexpr const char* kMsgUnableToWrite = "Unable to write to ";  // + file
inline constexpr const char* kMsgNoArchiveEngine = "The archive engine is not available.";

}  // namespace brx
