/*
 * Model behind the extract page. Load restores the saved choices from the ExtractFiles settings
 * and Leave writes them back; ChooseDestination keeps the destination and the recursion
 * consistent. OpenArchive reads the archive's directory through the ZIP engine and hands each
 * stored path to the window's tree callback, while Extract checks that anything can be written and
 * then extracts the ticked entries. Every status change goes through SetStatus so the listener
 * sees it, and after reading, filesEnabled is derived from the status line.
 */
#include "restore/ExtractorPage.h"

#include "backup/Packaging.h"
#include "core/Settings.h"
#include "platform/WindowsNames.h"
#include "zip/ZipEngine.h"

namespace brx::restore {

namespace {

// Keys in the ExtractFiles settings section.
constexpr const char* kToIndex = "ToIndex";
constexpr const char* kToDir = "ToDir";
constexpr const char* kRecurseDir = "RecurseDir";

// Trims blanks at both ends; an all-blank text gives "". Example: "  ab " has first 2 and last 3,
// so the length is 3 - 2 + 1 = 2 and the result is "ab".
std::string TrimmedName(const std::string& text) {
    constexpr const char* kBlanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

ExtractorPage::ExtractorPage(core::Program& program) : m_program(program) {}

void ExtractorPage::SetStatus(std::string text) {
    status = std::move(text);
    if (statusChanged) statusChanged();
}

void ExtractorPage::Load() {
    archive.clear();
    filesEnabled = false;
    SetStatus(kNoFilesInBackup);
    core::SettingsFile& settings = m_program.Settings().File();
    const std::string folder = settings.ReadString(core::section::kExtractFiles, kToDir, "");
    if (!folder.empty()) chosenFolder = folder;
    // The chosen folder's index is valid only once a folder is known. Example: with no folder the
    // count is 3, so a stored index of 3 falls back to the original location.
    const int count = chosenFolder.empty() ? kFixedDestinations : kFixedDestinations + 1;
    const int index = settings.ReadInteger(core::section::kExtractFiles, kToIndex, 0);
    // Negative or too large indexes both fall back.
    destination = index >= 0 && index < count ? index : kOriginalLocation;
    recurse = settings.ReadBool(core::section::kExtractFiles, kRecurseDir, true);
    // Forces recursion for the original location even if false was stored.
    UpdateRecurse();
}

void ExtractorPage::Leave() {
    core::SettingsFile& settings = m_program.Settings().File();
    settings.WriteInteger(core::section::kExtractFiles, kToIndex, destination);
    // An empty folder is not written, so the folder saved earlier stays in the settings.
    if (!chosenFolder.empty())
        settings.WriteString(core::section::kExtractFiles, kToDir, chosenFolder);
    settings.WriteBool(core::section::kExtractFiles, kRecurseDir, recurse);
}

void ExtractorPage::UpdateRecurse() {
    // Back to the original place always means back into the original folders.
    const bool original = destination == kOriginalLocation;
    recurseEnabled = !original;
    // The previous recursion choice is lost; leaving the original location does not bring it back.
    if (original) recurse = true;
}

void ExtractorPage::ChooseDestination(int index) {
    destination = index;
    if (index == kSpecifyLocation) {
        // A cancelled chooser keeps the last folder, so the pick falls to the folder chosen
        // before.
        if (auto chosen =
                m_program.ui.ChooseDirectory("Find the Directory to Extract to.", m_lastFolder))
            m_lastFolder = *chosen;
        // With no folder ever chosen, the destination stays at Specify Location, which Extract
        // refuses.
        if (!m_lastFolder.empty()) {
            chosenFolder = m_lastFolder;
            // Example: "D:\Out" becomes "D:\Out\".
            if (chosenFolder.back() != '\\') chosenFolder += '\\';
            destination = kChosenFolder;
        }
    }
    UpdateRecurse();
}

void ExtractorPage::SetReadingMedium(const std::string& path) {
    // Marks the run as reading, not backing up.
    m_program.run.backupDirection = false;
    const bool removable =
        m_program.platform.files().driveType(path.substr(0, 3)) == platform::DriveType::Removable;
    if (readingMedium) readingMedium(removable);
}

void ExtractorPage::TellExtracted(int count) {
    m_program.ui.Inform(m_program.edition.title, std::to_string(count) + " Files Extracted.");
}

void ExtractorPage::ShowError(const std::string& text) {
    m_program.ui.ShowError(m_program.edition.title, text);
}

std::optional<std::string> ExtractorPage::AskForArchive() {
    return m_program.ui.ChooseOpenFile(
        "Select a Brellix Backup File",
        "Brellix Backup Files|*.zip;*.??z;*.001;*.002;*.003;*.004;*.005;*.006|All Files|*.*",
        m_program.settings.config.target, "");
}

bool ExtractorPage::OpenArchive(const std::string& path, const AddEntry& add) {
    archive = path;
    core::BusyCursor busy(m_program.ui);
    SetStatus("Reading Zip File");
    filesEnabled = false;
    SetReadingMedium(path);
    zip::ZipEngine& engine = *m_program.Zip();
    const auto events = backup::EngineEventsFor(m_program, false);
    try {
        engine.SetZipName(path);
        // The files list is cleared before the directory is read.
        engine.FilesList.clear();
        engine.ReadDirectory();
        // If the archive has no entries this status stays and the files remain disabled; each
        // entry overwrites it with its running count.
        SetStatus(kNoFilesInBackup);
        const int count = engine.EntryCount();
        for (int i = 0; i < count; ++i) {
            // The stored path is the trimmed folder part followed by the trimmed name.
            const std::string stored =
                TrimmedName(engine.EntryPathName(i)) + TrimmedName(engine.EntryFileName(i));
            // Each refused entry gets its own message, and the loop goes on.
            if (!add(stored)) m_program.ui.Inform(m_program.edition.title, kNotAValidBackup);
            SetStatus(std::to_string(i + 1) + " of " + std::to_string(count) +
                      " Files in Backup File");
        }
    } catch (const std::exception& error) {
        // `archive` keeps the path that failed.
        filesEnabled = false;
        ShowError(error.what());
        return false;
    }
    // Example: 5 entries leave "5 of 5 Files in Backup File", which enables the files.
    filesEnabled = status != kNoFilesInBackup;
    return true;
}

void ExtractorPage::TellIfIncomplete() {
    zip::ZipEngine& engine = *m_program.Zip();
    // Only an archive whose directory was rebuilt reports its recovered entries.
    if (engine.DirectoryRebuilt())
        m_program.ui.Inform(m_program.edition.title,
                            zip::RecoveredEntriesText(engine.EntryCount()));
}

std::string ExtractorPage::DestinationDirectory() {
    switch (destination) {
        case kOriginalLocation:
            return {};
        case kTemporaryDirectory: {
            // Example: a program path on "C:\" gives "C:\Temp", without a trailing backslash,
            // unlike the chosen folder.
            const std::string temp = m_program.paths.programPath.substr(0, 3) + "Temp";
            // A Temp folder that cannot be made fails the extraction with the engine's own message.
            static_cast<void>(platform::createDirectories(m_program.platform.files(), temp));
            return temp;
        }
        case kChosenFolder:
            return chosenFolder;
        // A pick of "Specify Location..." that found no folder names only itself.
        case kSpecifyLocation:
            return kDestinationTexts[kSpecifyLocation];
        // Any unknown index extracts to the original location.
        default:
            return {};
    }
}

std::optional<std::string> ExtractorPage::WhyNothingCanBeExtracted(
    const std::vector<std::string>& ticked) {
    // No ticked file is reported before any check of the destination.
    if (ticked.empty()) return kNoFileChecked;
    // "Specify Location..." with no folder chosen names no place at all: nothing is written,
    // rather than into a folder called after the list's own entry.
    if (destination == kSpecifyLocation) return kNoFolderChosen;
    if (destination == kChosenFolder) {
        // A typed folder may name a drive this computer does not have; each file would fail on
        // its own and the count alone would not say why.
        const std::string root = platform::driveRoot(chosenFolder);
        // A folder whose drive root cannot be derived counts as having no drive.
        const auto type = root.empty() ? platform::DriveType::NoRootDir
                                       : m_program.platform.files().driveType(root);
        if (type == platform::DriveType::NoRootDir || type == platform::DriveType::Unknown)
            return kFolderOnNoDrive + chosenFolder;
    }
    return std::nullopt;
}

int ExtractorPage::Extract(const std::vector<std::string>& ticked) {
    // With no archive opened, nothing is extracted and nothing is shown.
    if (archive.empty()) return 0;
    if (const auto reason = WhyNothingCanBeExtracted(ticked)) {
        m_program.ui.Inform(m_program.edition.title,
                            std::string(kNothingExtracted) + "\r\n\r\n" + *reason);
        return 0;
    }
    int extracted = 0;
    {
        // The inner scope ends the busy cursor before the messages are shown.
        core::BusyCursor busy(m_program.ui);
        SetReadingMedium(archive);
        SetStatus("Extracting - Please Wait");
        zip::ZipEngine& engine = *m_program.Zip();
        const auto events = backup::EngineEventsFor(m_program, false);
        try {
            // The list is cleared before the archive name is set, and the ticked entries are only
            // given after that.
            engine.FilesList.clear();
            engine.SetZipName(archive);
            engine.FilesList = ticked;
            engine.RecreateDirs = recurse;
            // With DoAll off, only the entries of FilesList are extracted.
            engine.DoAll = false;
            // An empty directory means the original location.
            engine.SetDestDir(DestinationDirectory());
            engine.Password = m_program.settings.password;
            extracted = engine.ExtractEntries();
            SetStatus("Extraction Finished");
        } catch (const std::exception& error) {
            // On an error the count is shown as 0 before the error text.
            TellExtracted(0);
            ShowError(error.what());
            return 0;
        }
    }
    TellExtracted(extracted);
    // Entries left out (damaged, wrong password, a name leading outside the target) are
    // listed, so that a short count never passes for the whole selection.
    const std::vector<std::string>& skipped = m_program.Zip()->Skipped();
    if (!skipped.empty()) m_program.ui.ShowWarningList(skipped, core::WarningListMode::Notice);
    return extracted;
}

}  // namespace brx::restore
