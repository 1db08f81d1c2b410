/*
 * Keeps the settings model in step with brxset.ini. SettingsFile wraps the platform's profile
 * calls for one path: reads fall back to defaults, and any failed write, delete or commit throws
 * an Error. WriteGroup brackets the writes of WriteSettings and SwitchConfiguration between
 * holdWrites and commitWrites, and drops them if Commit is never reached. SettingsStore maps the
 * model onto sections: shared preferences, a numbered preferences section and a numbered checks
 * section for each configuration, numbered package sections and the automation selectors.
 * ReadSettings loads the current configuration, SwitchConfiguration saves it and loads another,
 * and WriteSettings saves everything.
 */
#include "core/Settings.h"

#include <algorithm>
#include <cctype>

#include "platform/Error.h"
#include "platform/WindowsNames.h"

namespace brx::core {

// Index i names check item i; the checks sections store each tick under the key written as the
// number i.
const std::array<const char*, kCheckItems> kCheckItemNames = {
    "Registry",
    "autoexec.nt (WinConfig)",
    "config.nt (WinConfig)",
    "cmd.exe (WinConfig)",
    "command.com (WinConfig)",
    "ntldr (WinConfig)",
    "ntdetect.com (WinConfig)",
    "boot.ini (WinConfig)",
    "bootfont.bin (WinConfig)",
    "ntbootdd.sys (WinConfig)",
    "bootsect.dos (WinConfig)",
    "Print Hood (User Profile)",
    "Application Data (User Profile)",
    "Desktop (User Profile)",
    "Favorites (User Profile)",
    "Net Hood (User Profile)",
    "Recent (User Profile)",
    "Start Menu (User Profile)",
    "Send To (User Profile)",
    "IE Cache (User Profile)",
    "Control Panel (User Profile)",
};

namespace {

// Ticks a configuration gets when nothing is stored: the one shown at start-up leaves
// bootfont.bin out, a configuration first shown by switching takes it in.
constexpr std::array<bool, kCheckItems> kStartupTicks = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1,
                                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// In both tables the profile items from index 11 on start unticked, and ntbootdd.sys at index 9 is
// never ticked by default.
constexpr std::array<bool, kCheckItems> kSwitchingTicks = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1,
                                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

std::string Numbered(const char* name, int number) {
    return std::string(name) + std::to_string(number);
}

// Inserts `insert` before the first occurrence of `letter` (either case).
void InsertBefore(std::string& format, char letter, const std::string& insert) {
    // The search runs on an upper-cased copy, which keeps the same positions as the original; for
    // example "d/m/yy" with 'M' finds index 2 and becomes "d/Mm/yy".
    const std::string upper = platform::upperCase(format);
    const auto at = upper.find(letter);
    if (at != std::string::npos) format.insert(at, insert);
}

// The "new" numbering has four types; files from before it knew three and stored "Replace" as 2.
int MigrateBackupType(int stored, bool newNumbering) {
    // For example a stored 2 without NewBackupType becomes kBackupReplace, while with
    // NewBackupType set, 2 is kept; every other value passes unchanged.
    if (!newNumbering && stored == 2) return kBackupReplace;
    return stored;
}

bool ValidFrequency(int value) {
    // The range test assumes the frequency constants are consecutive, from kFreqDaily up to
    // kFreqDoNotPerform.
    return value >= kFreqDaily && value <= kFreqDoNotPerform;
}

}  // namespace

// --- SettingsFile ----------------------------------------------------------------------------

SettingsFile::SettingsFile(platform::Profile& profile, std::string path)
    : m_profile(profile), m_path(std::move(path)) {}

std::optional<std::string> SettingsFile::Read(const std::string& section,
                                              const std::string& key) const {
    return m_profile.read(m_path, section, key);
}

std::string SettingsFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
    return Read(section, key).value_or(fallback);
}

int SettingsFile::ReadInteger(const std::string& section, const std::string& key,
                              int fallback) const {
    const auto value = Read(section, key);
    // A missing key gives the fallback without parsing; a present value goes to parseProfileInt,
    // which is also handed the fallback.
    return value ? platform::parseProfileInt(*value, fallback) : fallback;
}

bool SettingsFile::ReadBool(const std::string& section, const std::string& key,
                            bool fallback) const {
    // Any non-zero integer reads as true; a bool fallback passes through as 1 or 0.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool SettingsFile::HasKey(const std::string& section, const std::string& key) const {
    return Read(section, key).has_value();
}

void SettingsFile::FailWrite() const {
    throw Error(ErrorKind::UnableToWrite, kMsgUnableToWrite + m_path);
}

// Writes are held from construction; unless Commit runs, the destructor drops them, for example
// when a write throws part-way through.
SettingsFile::WriteGroup::WriteGroup(SettingsFile& file) : m_file(file) {
    m_file.m_profile.holdWrites(m_file.m_path);
}

SettingsFile::WriteGroup::~WriteGroup() {
    if (m_open) m_file.m_profile.dropWrites(m_file.m_path);
}

void SettingsFile::WriteGroup::Commit() {
    // The flag is cleared before committing, so a commit that fails and throws does not also make
    // the destructor drop the writes.
    m_open = false;
    if (!m_file.m_profile.commitWrites(m_file.m_path)) m_file.FailWrite();
}

void SettingsFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
    if (!m_profile.write(m_path, section, key, value)) FailWrite();
}

void SettingsFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void SettingsFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void SettingsFile::DeleteKey(const std::string& section, const std::string& key) {
    // A missing key is no error: nothing is deleted and nothing is thrown.
    if (!HasKey(section, key)) return;
    if (!m_profile.deleteKey(m_path, section, key)) FailWrite();
}

void SettingsFile::EraseSection(const std::string& section) {
    const auto sections = Sections();
    // Section names are compared without regard to case, so a section stored in other capitals
    // counts as present; a missing section is left alone rather than reported.
    const bool present = std::any_of(sections.begin(), sections.end(), [&](const std::string& s) {
        return platform::upperCase(s) == platform::upperCase(section);
    });
    if (!present) return;
    if (!m_profile.deleteSection(m_path, section)) FailWrite();
}

std::vector<std::string> SettingsFile::Sections() const {
    return m_profile.sections(m_path);
}

std::vector<std::string> SettingsFile::Keys(const std::string& section) const {
    return m_profile.keys(m_path, section);
}

// --- SettingsStore ---------------------------------------------------------------------------

SettingsStore::SettingsStore(platform::Platform& platform, std::string programDirectory)
    : m_platform(platform),
      m_programDirectory(std::move(programDirectory)),
      m_file(platform.profile(), m_programDirectory + kSettingsFileName) {}

int SettingsStore::PackageCount() const {
    int count = 0;
    // Package sections are numbered from 0 and counted up to the first one without a FileName, so
    // a gap ends the list: sections 0, 1 and 3 give a count of 2.
    while (!m_file.ReadString(Numbered(section::kMultiFiles, count), "FileName", "").empty())
        ++count;
    return count;
}

void SettingsStore::ReadConfiguration(SettingsModel& model, const std::string& prefs,
                                      const std::string& checks, const std::string& checkKey,
                                      bool switching) {
    Configuration& config = model.config;
    // A copy of the configuration shown before reading, so that a switch can carry some of its
    // values into a configuration that stores none.
    const Configuration shown = config;
    // The unnumbered preferences section is the layout from before configurations: it stores no
    // name, and it deletes files by default.
    const bool legacy = prefs == section::kBackupPreferences;

    if (!legacy)
        model.ConfigName() =
            m_file.ReadString(prefs, key::kConfigName, Numbered("Config ", model.curConfig));
    // At start-up a missing target defaults to the program's directory; on a switch it keeps the
    // previous configuration's target.
    config.target =
        m_file.ReadString(prefs, key::kTarget, switching ? shown.target : m_programDirectory);
    config.compress = m_file.ReadInteger(prefs, "Compress", switching ? shown.compress : 1);
    const bool newNumbering = m_file.ReadBool(prefs, "NewBackupType", false);
    config.backupType =
        MigrateBackupType(m_file.ReadInteger(prefs, "BackupType", kBackupFull), newNumbering);
    config.deleteFiles =
        m_file.ReadBool(prefs, "DeleteFiles", switching ? shown.deleteFiles : legacy);
    // These two default to false at start-up and follow the shown configuration on a switch; the
    // block, verify and minimize options always default to off.
    config.treatAsHardDrive =
        m_file.ReadBool(prefs, "TreatAsHardDrive", switching && shown.treatAsHardDrive);
    config.blockCheck = m_file.ReadBool(prefs, "BlockCheck", false);
    config.blockNumber = m_file.ReadString(prefs, "BlockNumber", "");
    config.verifyBackup = m_file.ReadBool(prefs, "VerifyBackup", false);
    config.closeAfterBackup =
        m_file.ReadBool(prefs, "CloseAfterBackup", switching && shown.closeAfterBackup);
    config.minimizeDuringBackup = m_file.ReadBool(prefs, "MinimizeDuringBackup", false);
    config.lastYear = m_file.ReadInteger(prefs, key::kLastYear, 0);
    config.lastMonth = m_file.ReadInteger(prefs, key::kLastMonth, 0);
    config.lastDay = m_file.ReadInteger(prefs, key::kLastDay, 0);

    // The default ticks depend on how the configuration came to be shown.
    const auto& defaults = switching ? kSwitchingTicks : kStartupTicks;
    for (int i = 0; i < kCheckItems; ++i)
        config.checks[i] = m_file.ReadBool(checks, std::to_string(i), defaults[i]);

    // The package list is resized to the package sections that exist now, and each package reads
    // its flag under this configuration's key, for example Check2 for configuration 2.
    const int packages = PackageCount();
    config.packages.assign(packages, false);
    for (int i = 0; i < packages; ++i)
        config.packages[i] = m_file.ReadBool(Numbered(section::kMultiFiles, i), checkKey, false);
}

void SettingsStore::ReadAutomationSelectors(SettingsModel& model) {
    for (int i = 0; i < kAutomationSelectors; ++i)
        model.automation[i] =
            m_file.ReadInteger(section::kAutomation[i], "Freq", kFreqDoNotPerform);
}

void SettingsStore::UpdateDefinedConfigurations(SettingsModel& model) {
    // The first configuration counts as defined even without a target; the others count only when
    // their numbered section holds a non-empty target.
    model.configDefined[0] = true;
    for (int n = 2; n <= kConfigurations; ++n)
        model.configDefined[n - 1] =
            !m_file.ReadString(Numbered(section::kBackupPreferences, n), key::kTarget, "").empty();
}

void SettingsStore::ReadSettings(SettingsModel& model) {
    const std::string prefs = section::kBackupPreferences;
    model.maxNum = m_file.ReadInteger(prefs, "MaxNum", 10);
    model.keep = m_file.ReadInteger(prefs, "Keep", 1);
    // The Backup Manager's columns keep the widths the user gave them the last time.
    constexpr std::array<int, 3> kColumnWidths{100, 197, 100};
    for (int i = 0; i < 3; ++i)
        model.columnWidths[i] = m_file.ReadInteger(
            section::kBackupManager, Numbered("Column", i + 1) + "Width", kColumnWidths[i]);

    // A missing curconfig also reads as 0, so it is treated like a file from before
    // configurations.
    const int current = m_file.ReadInteger(prefs, "curconfig", 0);
    if (current == 0) {
        // A file from before configurations existed: its single configuration becomes the first.
        model.curConfig = 1;
        ReadConfiguration(model, prefs, section::kChecks, "Check", false);
    } else {
        // A number that names no configuration shows the first one, which always exists.
        model.curConfig = current >= 1 && current <= kConfigurations ? current : 1;
        ReadConfiguration(model, Numbered(section::kBackupPreferences, model.curConfig),
                          Numbered(section::kChecks, model.curConfig),
                          Numbered("Check", model.curConfig), false);
    }

    ReadAutomationSelectors(model);
    model.marqueeScroll = m_file.ReadBool(prefs, "MarqueeScroll", true);

    UpdateDefinedConfigurations(model);
    for (int i = 0; i < kAutomationSelectors; ++i) {
        // Selector 0 starts the program and waits; selectors 1 to 4 follow the configurations.
        const bool enabled = i == 0 || model.configDefined[i - 1];
        // For example, selector 3 is reset to kFreqDoNotPerform when configuration 3 is not
        // defined, and so is any selector whose stored frequency is out of range.
        if (!enabled || !ValidFrequency(model.automation[i]))
            model.automation[i] = kFreqDoNotPerform;
    }

    model.useDate = m_file.ReadBool(section::kBackupName, "UseDate", true);
    model.addConfig = m_file.ReadBool(section::kBackupName, "AddConfig", false);
    model.dateFormat = m_file.ReadString(section::kBackupName, "DateFormat", "");
    // Only an empty DateFormat is replaced, by one built from the system's short date format.
    RedoShortDate(model);
}

void SettingsStore::WriteChecks(const std::string& section, const Configuration& config) {
    for (int i = 0; i < kCheckItems; ++i)
        m_file.WriteBool(section, std::to_string(i), config.checks[i]);
}

void SettingsStore::WritePackageFlags(const SettingsModel& model) {
    const std::string key = Numbered("Check", model.curConfig);
    const int packages = PackageCount();
    for (int i = 0; i < packages; ++i) {
        // A package added after this configuration was read has no flag in the model and is
        // written as 0.
        const bool member =
            i < static_cast<int>(model.config.packages.size()) && model.config.packages[i];
        m_file.WriteInteger(Numbered(section::kMultiFiles, i), key, member ? 1 : 0);
    }
}

void SettingsStore::WriteSettings(SettingsModel& model) {
    // Every write below is held and committed together at the end; a throw before Commit leaves
    // the group to drop them.
    SettingsFile::WriteGroup group(m_file);
    const std::string shared = section::kBackupPreferences;
    const std::string own = Numbered(section::kBackupPreferences, model.curConfig);
    const Configuration& config = model.config;

    m_file.WriteString(own, key::kConfigName, model.ConfigName());
    m_file.WriteInteger(own, "Compress", config.compress);
    m_file.WriteInteger(shared, "MaxNum", model.maxNum);
    m_file.WriteInteger(shared, "Keep", model.keep);
    m_file.WriteString(own, key::kTarget, config.target);
    for (int i = 0; i < kAutomationSelectors; ++i)
        m_file.WriteInteger(section::kAutomation[i], "Freq", model.automation[i]);
    m_file.WriteInteger(section::kRestorePreferences, "RestoreType", model.restoreType);
    m_file.WriteBool(shared, "MarqueeScroll", model.marqueeScroll);
    m_file.WriteBool(section::kRestorePreferences, key::kWinCrash, model.winCrash);
    m_file.WriteBool(section::kRestorePreferences, "WinUsers", model.winUsers);
    m_file.WriteBool(section::kRestorePreferences, "UserFiles", model.userFiles);
    m_file.WriteString(section::kDefaultDirectories, "Root", model.root);
    m_file.WriteString(section::kDefaultDirectories, "StartUp", model.startUp);
    m_file.WriteString(section::kDefaultDirectories, "Temp", model.temp);
    m_file.WriteString(section::kDefaultDirectories, "User", ShortDirectory(model.user));
    WriteConfigurationOptions(own, config);
    m_file.WriteBool(section::kBackupName, "UseDate", model.useDate);
    m_file.WriteBool(section::kBackupName, "AddConfig", model.addConfig);
    m_file.WriteString(section::kBackupName, "DateFormat", model.dateFormat);
    m_file.WriteInteger(shared, "curconfig", model.curConfig);
    for (int n = 1; n <= kConfigurations; ++n)
        m_file.WriteBool(shared, Numbered("Config", n), model.configTicks[n - 1]);
    for (int i = 0; i < 3; ++i)
        m_file.WriteInteger(section::kBackupManager, Numbered("Column", i + 1) + "Width",
                            model.columnWidths[i]);

    const std::string checks = Numbered(section::kChecks, model.curConfig);
    // Both the unnumbered and this configuration's checks sections are erased first, so keys that
    // are no longer written do not survive; the unnumbered copy is rewritten last from the same
    // ticks.
    m_file.EraseSection(section::kChecks);
    m_file.EraseSection(checks);
    WriteChecks(checks, config);
    WritePackageFlags(model);
    UpdateDefinedConfigurations(model);
    WriteChecks(section::kChecks, config);
    group.Commit();
}

// The options of a configuration after its name and target, in the order they are written.
void SettingsStore::WriteConfigurationOptions(const std::string& own, const Configuration& config) {
    m_file.WriteBool(own, "DeleteFiles", config.deleteFiles);
    m_file.WriteBool(own, "TreatAsHardDrive", config.treatAsHardDrive);
    m_file.WriteBool(own, "BlockCheck", config.blockCheck);
    m_file.WriteBool(own, "VerifyBackup", config.verifyBackup);
    m_file.WriteString(own, "BlockNumber", config.blockNumber);
    m_file.WriteBool(own, "CloseAfterBackup", config.closeAfterBackup);
    m_file.WriteBool(own, "MinimizeDuringBackup", config.minimizeDuringBackup);
    m_file.WriteInteger(own, "BackupType", config.backupType);
    // Always marks the new numbering, so the BackupType just written is not migrated when it is
    // read back.
    m_file.WriteBool(own, "NewBackupType", true);
}

void SettingsStore::WriteConfiguration(const SettingsModel& model) {
    const std::string own = Numbered(section::kBackupPreferences, model.curConfig);
    const Configuration& config = model.config;
    m_file.WriteInteger(own, "Compress", config.compress);
    m_file.WriteString(own, key::kConfigName, model.ConfigName());
    m_file.WriteString(own, key::kTarget, config.target);
    WriteConfigurationOptions(own, config);

    const std::string checks = Numbered(section::kChecks, model.curConfig);
    m_file.EraseSection(checks);
    WriteChecks(checks, config);
    WritePackageFlags(model);
}

void SettingsStore::SwitchConfiguration(SettingsModel& model, int configuration) {
    SettingsFile::WriteGroup group(m_file);
    const std::string shared = section::kBackupPreferences;
    m_file.WriteInteger(shared, "MaxNum", model.maxNum);
    m_file.WriteInteger(shared, "Keep", model.keep);
    // A curConfig out of range saves no configuration; the shared counts and the new number are
    // written regardless.
    if (model.curConfig >= 1 && model.curConfig <= kConfigurations) WriteConfiguration(model);

    m_file.WriteInteger(shared, "curconfig", configuration);
    group.Commit();
    // The model switches only after Commit, so a write that fails, and therefore throws, leaves
    // curConfig and the shown configuration unchanged.
    model.curConfig = configuration;
    // Read with switching set, so missing values come from the configuration shown until now.
    ReadConfiguration(model, Numbered(section::kBackupPreferences, configuration),
                      Numbered(section::kChecks, configuration), Numbered("Check", configuration),
                      true);
}

void SettingsStore::WriteDate(const std::string& section) {
    // Only a date missing any of its three parts is rewritten, with all three taken from today; a
    // complete date is kept.
    const bool complete = !m_file.ReadString(section, key::kYear, "").empty() &&
                          !m_file.ReadString(section, key::kMonth, "").empty() &&
                          !m_file.ReadString(section, key::kDay, "").empty();
    if (complete) return;
    const platform::LocalTime today = m_platform.system().now();
    m_file.WriteInteger(section, key::kYear, today.year);
    m_file.WriteInteger(section, key::kMonth, today.month);
    m_file.WriteInteger(section, key::kDay, today.day);
}

std::string DefaultDateFormat(const std::string& localeShortDate) {
    // For example "M/d/yy" becomes "MM/d/yy", then "MM/dd/yy", then "MM/dd/yyyy": each single
    // letter gets a second one put before it, and "yy" gets "yy" put before it.
    std::string format = localeShortDate.empty() ? "mm/dd/yyyy" : localeShortDate;
    if (platform::upperCase(format).find("MM") == std::string::npos) InsertBefore(format, 'M', "M");
    if (platform::upperCase(format).find("DD") == std::string::npos) InsertBefore(format, 'D', "d");
    if (platform::upperCase(format).find("YYYY") == std::string::npos) {
        const auto at = platform::upperCase(format).find("YY");
        if (at != std::string::npos) format.insert(at, "yy");
    }
    return format;
}

void SettingsStore::RedoShortDate(SettingsModel& model) {
    if (model.dateFormat.empty())
        model.dateFormat = DefaultDateFormat(m_platform.system().shortDateFormat());
}

void SettingsStore::ReadConfigNames(SettingsModel& model) {
    for (int n = 1; n <= kConfigurations; ++n) {
        // A missing name becomes "Config n", and only configuration 1 is ticked by default.
        model.configNames[n - 1] = m_file.ReadString(Numbered(section::kBackupPreferences, n),
                                                     "ConfigName", Numbered("Config ", n));
        model.configTicks[n - 1] =
            m_file.ReadBool(section::kBackupPreferences, Numbered("Config", n), n == 1);
    }
}

void SettingsStore::ReadRestorePreferences(SettingsModel& model) {
    const std::string prefs = section::kRestorePreferences;
    model.restoreType = m_file.ReadInteger(prefs, "RestoreType", 0);
    model.winCrash = m_file.ReadBool(prefs, key::kWinCrash, true);
    model.winUsers = m_file.ReadBool(prefs, "WinUsers", false);
    model.userFiles = m_file.ReadBool(prefs, "UserFiles", false);
}

std::string SettingsStore::ShortDirectory(const std::string& directory) const {
    // An empty directory is returned unchanged, and so is any input for which the platform gives
    // no short name.
    if (directory.empty()) return directory;
    std::string path = directory;
    const bool slash = path.back() == '\\';
    // The trailing backslash is dropped before asking for the short name but kept on a
    // three-character root such as "C:\"; it is added back afterwards if the result lacks it.
    if (slash && path.size() > 3) path.pop_back();
    const auto shortened = m_platform.files().shortPathName(path);
    if (!shortened) return directory;
    std::string result = *shortened;
    if (slash && (result.empty() || result.back() != '\\')) result += '\\';
    return result;
}

}  // namespace brx::core
