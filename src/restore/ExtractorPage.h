// "Extract Files from Backup" as a model: the backup file opened, the status line, where the
// ticked files go and whether their folders come along. The window shows it and keeps the tree;
// this reads the archive, extracts, and keeps the choices between showings.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Program.h"

namespace brx::restore {

inline constexpr const char* kNoFilesInBackup = "No Files in Backup File";
inline constexpr const char* kNotAValidBackup =
    "This is not a valid Brellix backup or the destination drive could not be found.";

// An extraction that wrote nothing says why, beside its count.
inline constexpr const char* kNothingExtracted = "0 Files Extracted.";
inline constexpr const char* kNoFileChecked =
    "No file is checked.  Check the files that you want to extract.";
inline constexpr const char* kNoFolderChosen =
    "No folder was chosen to extract to.  Choose one with Specify Location...";
inline constexpr const char* kFolderOnNoDrive = "There is no drive for the folder to extract to: ";

// The places to extract to, in the order the window lists them; the chosen folder joins the
// list once one was chosen.
enum ExtractDestination : int {
    kOriginalLocation = 0,
    kTemporaryDirectory = 1,
    kSpecifyLocation = 2,
    kChosenFolder = 3,
};
inline constexpr int kFixedDestinations = kChosenFolder;
inline constexpr const char* kDestinationTexts[kFixedDestinations] = {
    "Original Location", "Temporary Directory", "Specify Location..."};

class ExtractorPage {
  public:
    // Places a stored path ("C:\A\x.txt") in the window's tree; false when no drive of the
    // machine can hold it.
    using AddEntry = std::function<bool(const std::string& storedPath)>;

    explicit ExtractorPage(core::Program& program);

    // --- what the page shows ------------------------------------------------------------------
    std::string archive;  // the backup file, empty until one was chosen
    std::string status = kNoFilesInBackup;
    bool filesEnabled = false;  // Check All, Uncheck All and Extract
    int destination = kOriginalLocation;
    std::string chosenFolder;  // ends with a backslash; empty until a folder was chosen
    bool recurse = true;
    bool recurseEnabled = false;

    // Told on every change of the status line: a long archive shows its count as it is read.
    std::function<void()> statusChanged;
    // Reading a medium: whether the disk prompts should treat it as removable.
    std::function<void(bool removable)> readingMedium;

    // A new showing: no archive, and the choices kept at the last Exit.
    void Load();
    // Exit: keeps the destination, the chosen folder and the recursion for the next showing.
    void Leave();
    // A pick in the destination list; "Specify Location..." asks for a folder first.
    void ChooseDestination(int index);
    // Asks for a backup file; nullopt when none was chosen.
    std::optional<std::string> AskForArchive();
    // Reads the archive's directory and hands each entry to `add`; false when it cannot be read
    // (the error was shown).
    bool OpenArchive(const std::string& path, const AddEntry& add);
    // An archive read only in part was shown: the user is told that it is not the whole backup.
    void TellIfIncomplete();
    // Extracts the ticked stored paths to the destination; the number extracted. When nothing
    // can be extracted the count comes with the reason.
    int Extract(const std::vector<std::string>& ticked);
    // Why extracting `ticked` to the destination cannot write anything; nullopt when it can.
    std::optional<std::string> WhyNothingCanBeExtracted(const std::vector<std::string>& ticked);
    // The folder the destination names, made when it is the Temp folder; empty for the original
    // location.
    std::string DestinationDirectory();

  private:
    void SetStatus(std::string text);
    void UpdateRecurse();
    void SetReadingMedium(const std::string& path);
    void ShowError(const std::string& text);
    void TellExtracted(int count);

    core::Program& m_program;
    std::string m_lastFolder;  // the folder chooser starts where it was left
};

}  // namespace brx::restore
