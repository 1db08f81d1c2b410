/*
 * Tests the DorAdur run and its undo on a simulated machine. Each test starts a program on a
 * ProgramOnMachine, sets run flags or queues dialog answers, calls Run or Undo, then checks the
 * settings file, the archives in the Windows directory, the pending hive replacements and the
 * restart count. Two archiver wrappers pass the work to EngineHiveArchiver and then force a
 * failure after extraction: one spoils an extracted hive, the other turns the settings file into a
 * folder. Several tests reopen the machine and start the program again, as after a restart, to see
 * what the next start finds. Tests that compare hives with external tools skip when those tools
 * are missing.
 */
#include "registry/DorAdur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/Marquee.h"
#include "platform/hosted/PendingReplacements.h"
#include "registry/EngineHiveArchiver.h"
#include "registry/ProgramHive.h"
#include "registry/Restart.h"
#include "support/ProgramOnMachine.h"
#include "support/hive_testing.h"
#include "zip/ZipEngine.h"

namespace brx::registry {
namespace {

using namespace brx::platform;
using test::ProgramOnMachine;

// The exact restart question the tests expect when the run is not flagged to run unattended. The
// \r separators are compared literally, so any change in wording or layout fails the tests that
// use it.
constexpr const char* kRestartQuestion =
    "Brellix 2000: DorAdur must restart Windows to proceed.\rPlease quit all "
    "applications.\r\rContinue?";

std::string Setting(core::Program& program, const std::string& section, const std::string& key) {
    return program.platform.profile().readString(program.paths.settingsFile, section, key,
                                                 "<none>");
}

// Counts the hive replacements the hosted platform has queued in the machine directory for the
// next restart; zero means nothing is scheduled.
std::size_t PendingCount(ProgramOnMachine& m) {
    return hosted::readPendingReplacements(m.machine.dir()).size();
}

// Size in bytes as the platform's file layer reports it, used to compare a hive before and after
// compaction.
std::uint64_t HostSize(ProgramOnMachine& m, const std::string& path) {
    return m.machine.platform().files().stat(path)->size;
}

// Lets the archive work happen, then spoils one extracted hive (when named) so that Windows
// refuses it.
class SpoilingArchiver : public HiveArchiver {
  public:
    // m_run is declared before m_inner, so it is built first and can be handed to m_inner here;
    // swapping the two field declarations would pass an unbuilt object.
    SpoilingArchiver(core::Program& program, std::string victim)
        : m_run(program),
          m_inner(program.platform, *program.Zip(), m_run),
          m_files(program.platform.files()),
          m_victim(std::move(victim)) {}
    // The real extraction runs first, so every other extracted hive is genuine. With a non-empty
    // victim, the file's attributes are reset before it is opened for writing, and ten bytes of
    // text go over its start so that Windows refuses it. ASSERT_TRUE in a void function only ends
    // this call when the open fails.
    void ExtractAll(const std::string& archive, const std::string& directory, int step) override {
        m_inner.ExtractAll(archive, directory, step);
        if (m_victim.empty()) return;
        m_files.setAttributes(directory + m_victim, kAttrNormal);
        auto file = m_files.open(directory + m_victim, OpenMode::Write).file;
        ASSERT_TRUE(file);
        file.write("not a hive", 10);
    }
    // Only ExtractAll differs from the real archiver; adding and copying are passed straight
    // through.
    void AddFile(const std::string& archive, const std::string& file) override {
        m_inner.AddFile(archive, file);
    }
    void CopyFile(const std::string& from, const std::string& to, int step) override {
        m_inner.CopyFile(from, to, step);
    }

  private:
    ProgramHiveRun m_run;
    EngineHiveArchiver m_inner;
    Files& m_files;
    std::string m_victim;
};

// In safe mode the run resets AutoCompact's switch to "0" and clears its own run flag, but writes
// no archive, shows nothing and never restarts.
TEST(DorAdur, InSafeModeOnlyClearsItsMarker) {
    ProgramOnMachine m;
    m.SetMachineKey("Machine", "SafeMode", "1");
    core::Program& program = m.Start();
    program.platform.profile().write(program.paths.settingsFile, "AutoCompact", "switch", "1");
    // Set so the test can see the run clear it.
    program.runFlags.items[core::kRunDorAdur] = true;

    DorAdur(program).Run();
    EXPECT_EQ(Setting(program, "AutoCompact", "switch"), "0");
    EXPECT_FALSE(program.runFlags.items[core::kRunDorAdur]);
    EXPECT_FALSE(m.machine.exists(m.Windows() + "registry.zzz"));
    EXPECT_TRUE(m.ui().Messages().empty());
    EXPECT_EQ(m.restarts(), 0);
}

TEST(DorAdur, AnsweringNoKeepsTheNewArchiveAndSchedulesNothing) {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    // With no run flag, the run asks the restart question and consumes this queued answer.
    m.ui().PushAnswer("No");
    DorAdur(program).Run();
    EXPECT_EQ(m.ui().Messages(), std::vector<std::string>{kRestartQuestion});
    EXPECT_TRUE(m.machine.exists(m.Windows() + "registry.zzz"));
    // The spare registry.daz is written with the archive, and "No" leaves both in place without a
    // Bootup action or any pending replacement.
    EXPECT_TRUE(m.machine.exists(m.Windows() + "registry.daz"));
    EXPECT_EQ(PendingCount(m), 0u);
    EXPECT_EQ(Setting(program, "Bootup", "Action"), "<none>");
    EXPECT_EQ(m.restarts(), 0);
}

// The whole life of a DorAdur: unattended run, restart, the next start's status text, and the
// undo that schedules the archived hives again.
TEST(DorAdur, ShrinksTheFragmentedHiveAndTheNextStartReportsIt) {
    // Runs the whole cycle once for each edition; SCOPED_TRACE tags every failure with the
    // edition's title.
    for (const auto* edition : {&editions::Edition::Win2000(), &editions::Edition::WinNT()}) {
        SCOPED_TRACE(edition->title);
        ProgramOnMachine m;
        core::Program* program = &m.Start(*edition);
        const std::string live = m.Windows() + "System32\\config\\SOFTWARE";
        const std::uint64_t before = HostSize(m, live);
        // With the flag set the run is unattended: no question, Bootup Action "2", JustDone "1",
        // one restart, closeAfterBackup set and the flag cleared.
        program->runFlags.items[core::kRunDorAdur] = true;

        DorAdur(*program).Run();
        EXPECT_TRUE(m.ui().Messages().empty()) << m.ui().Messages().front();
        EXPECT_EQ(Setting(*program, "Bootup", "Action"), "2");
        EXPECT_EQ(Setting(*program, "DorAdur", "JustDone"), "1");
        EXPECT_EQ(m.restarts(), 1);
        EXPECT_TRUE(program->runFlags.closeAfterBackup);
        EXPECT_FALSE(program->runFlags.items[core::kRunDorAdur]);

        // Reopening the machine and starting again applies the queued replacements. The live
        // SOFTWARE is then smaller, and its old size is found in Undo.
        m.machine.reopen();
        program = &m.Start(*edition);
        EXPECT_LT(HostSize(m, live), before);
        EXPECT_EQ(HostSize(m, m.Windows() + "System32\\config\\Undo\\SOFTWARE"), before);
        // A fixed date format keeps the marquee text independent of the machine's own setting.
        program->settings.dateFormat = "MM/dd/yyyy";
        const std::string text = core::GetMarqueeText(*program);
        // LastReduction is stored in kb, and the marquee must quote exactly that number. After
        // this start JustDone reads "0", so the report is shown once.
        const long long reduction = std::stoll(Setting(*program, "DorAdur", "LastReduction"));
        EXPECT_GT(reduction, 0);
        EXPECT_NE(text.find(" and reduced the registry by " + std::to_string(reduction) + "kb."),
                  std::string::npos)
            << text;
        EXPECT_EQ(Setting(*program, "DorAdur", "JustDone"), "0");

        // The archive's modification time must equal its first entry's stored time. The entry time
        // is local, so it is converted with fromLocal before the comparison.
        zip::ZipEngine& engine = *program->Zip();
        engine.SetZipName(m.Windows() + "registry.zzz");
        engine.ReadDirectory();
        const FileTime first = program->platform.system().fromLocal(engine.EntryDateTime(0));
        engine.CloseArchive();
        EXPECT_EQ(program->platform.files().stat(m.Windows() + "registry.zzz")->modified, first);

        const std::uint64_t compact = HostSize(m, live);
        // "Yes" answers the undo question. The second restart applies the archived hives again,
        // which empties the pending list.
        m.ui().PushAnswer("Yes");
        DorAdur(*program).Undo();
        EXPECT_EQ(m.ui().Messages().back(),
                  program->edition.title +
                      ": Undo DorAdur must restart Windows to proceed.\rPlease quit all "
                      "applications.\r\rContinue?");
        // The restart put the archived hives in place again; the compact one it replaced is in
        // Undo.
        EXPECT_EQ(m.restarts(), 2);
        EXPECT_EQ(PendingCount(m), 0u);
        // Undo now holds the compact SOFTWARE that the archived one replaced.
        EXPECT_EQ(HostSize(m, m.Windows() + "System32\\config\\Undo\\SOFTWARE"), compact);
    }
}

// A hive DorAdur cannot handle, whether its save or its replacement fails, is named in the
// warning list, the run ends with its error flag and nothing is marked done.
TEST(DorAdur, AHiveThatCannotBeSavedOrReplacedIsListedAndNothingIsMarkedDone) {
    struct Case {
        const char* name;
        const char* hive;
        bool spoilLiveFile;  // else the extracted copy is spoiled before its replacement
    };
    // "cannot be replaced" spoils SAM's extracted copy after the save succeeded. "cannot be saved"
    // cuts the live SOFTWARE file to 0x1800 bytes before the program starts, so its save fails.
    const Case cases[] = {
        {"cannot be replaced", "SAM", false},
        {"cannot be saved", "SOFTWARE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnMachine m;
        if (c.spoilLiveFile) {
            const std::string live = m.machine.host(m.Windows() + "System32\\config\\" + c.hive);
            auto bytes = test::hives::fileBytes(live);
            bytes.resize(0x1800);
            test::hives::writeBytes(live, bytes);
            // Reopening makes the machine load the edited host file.
            m.machine.reopen();
        }
        core::Program& program = m.Start();
        // An empty victim makes the archiver a plain pass-through for the save case.
        SpoilingArchiver archiver(program, c.spoilLiveFile ? "" : c.hive);
        m.ui().PushAnswer("Yes");  // restart now
        m.ui().PushAnswer("No");   // but not after the error
        // No run flag is set, so the restart question is asked and takes the first queued answer.
        DorAdur(program, &archiver).Run();

        const auto& events = m.ui().Events();
        const auto list = std::find_if(events.begin(), events.end(), [](const core::UiEvent& e) {
            return e.kind == core::UiEvent::Kind::WarningList;
        });
        // The failed hive appears as "<hive> key" between the fixed header and the error text, and
        // the list ends with the restart question that takes the queued "No".
        ASSERT_NE(list, events.end());
        const std::vector<std::string> expected = {
            "The following file(s) could not be DorAdured:",
            "",
            std::string(c.hive) + " key",
            "",
            "WARNING - An Error has Occurred - DorAdur NOT Successful.",
            "If any keys were successfully restored, ",
            "   they will be implemented when Windows restarts.",
            "",
            "Do you want to Restart Windows?"};
        EXPECT_EQ(list->lines, expected);
        // Error flag set, JustDone never written, and no restart because of the "No".
        EXPECT_TRUE(program.run.error);
        EXPECT_EQ(Setting(program, "DorAdur", "JustDone"), "<none>");
        EXPECT_EQ(m.restarts(), 0);
        EXPECT_EQ(PendingCount(m), 6u);  // the others still wait for the next start
    }
}

// Lets the archive work happen; once the compacted hives are out of the archive, the settings
// file can no longer be written (it became a folder), so the DorAdur cannot mark itself done.
class SettingsLockingArchiver : public HiveArchiver {
  public:
    // Same field order rule as SpoilingArchiver: m_run must be declared before m_inner.
    SettingsLockingArchiver(core::Program& program, std::string settingsHost)
        : m_run(program),
          m_inner(program.platform, *program.Zip(), m_run),
          m_settings(std::move(settingsHost)) {}
    // After a real extraction, the settings file on the host is deleted and a directory is made at
    // its path, so any later profile write to it fails. This happens on every ExtractAll call.
    void ExtractAll(const std::string& archive, const std::string& directory, int step) override {
        m_inner.ExtractAll(archive, directory, step);
        std::filesystem::remove(m_settings);
        std::filesystem::create_directory(m_settings);
    }
    void AddFile(const std::string& archive, const std::string& file) override {
        m_inner.AddFile(archive, file);
    }
    // Unlike SpoilingArchiver, FinishArchive is passed through as well.
    void FinishArchive(const std::string& archive) override { m_inner.FinishArchive(archive); }
    void CopyFile(const std::string& from, const std::string& to, int step) override {
        m_inner.CopyFile(from, to, step);
    }

  private:
    ProgramHiveRun m_run;
    EngineHiveArchiver m_inner;
    std::string m_settings;
};

// Every hive file of the machine (host path, canonical) with its registry as reglookup sees it.
std::map<std::string, std::string> HiveDumps(ProgramOnMachine& m) {
    // Keys are canonical host paths, so they match the canonical paths built from pending
    // replacements in the test below.
    std::map<std::string, std::string> dumps;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m.machine.dir())) {
        // Skips anything under 0x1000 bytes. This also makes the four-byte read below stay within
        // the file.
        if (!entry.is_regular_file() || entry.file_size() < 0x1000) continue;
        const auto bytes = test::hives::fileBytes(entry.path().string());
        // Only files that start with the "regf" hive signature are dumped.
        if (std::string(bytes.begin(), bytes.begin() + 4) != "regf") continue;
        const std::string path = std::filesystem::canonical(entry.path()).string();
        dumps[path] = test::hives::reglookupDump(path);
    }
    return dumps;
}

// A DorAdur that cannot mark itself done ends "NOT Successful" and says what the user can do;
// every hive is still as it was, its compacted copy waits for the restart, and after the restart
// each hive holds what it held before.
TEST(DorAdur, ADorAdurThatCannotMarkItselfDoneLosesNoHive) {
    // Compares hives with reglookup, so the test skips when that tool is missing.
    if (!test::hives::toolInstalled("reglookup"))
        GTEST_SKIP() << "reglookup is not installed (tools/install-deps installs it)";
    ProgramOnMachine m;
    core::Program& program = m.Start();
    // Snapshots both each hive's reglookup listing and its raw bytes before the run.
    const auto before = HiveDumps(m);
    ASSERT_GE(before.size(), 5u);
    std::map<std::string, std::vector<std::uint8_t>> bytes;
    for (const auto& [path, dump] : before) bytes[path] = test::hives::fileBytes(path);

    // The wrapper works on the host path through std::filesystem, not through the platform's
    // files.
    SettingsLockingArchiver archiver(program, m.machine.host(program.paths.settingsFile));
    program.runFlags.items[core::kRunDorAdur] = true;
    // The failed settings write surfaces as a thrown Error, but the error flag and the NOT
    // Successful message are set before it.
    EXPECT_THROW(DorAdur(program, &archiver).Run(), Error);

    EXPECT_TRUE(program.run.error);
    EXPECT_EQ(m.ui().Messages().back(),
              program.edition.title +
                  ": WARNING - An Error has Occurred - DorAdur NOT Successful.\r\r" +
                  kMsgDorAdurCutShort);
    EXPECT_EQ(m.restarts(), 0);
    const auto pending = hosted::readPendingReplacements(m.machine.dir());
    ASSERT_GE(pending.size(), 6u);  // every hive waits for the restart
    // Each live hive must be byte-for-byte unchanged, while its queued replacement must list the
    // same keys and values as before.
    for (const auto& replacement : pending) {
        SCOPED_TRACE(replacement.liveFile);
        const std::string live = std::filesystem::canonical(replacement.liveFile).string();
        ASSERT_EQ(before.count(live), 1u);
        EXPECT_EQ(test::hives::fileBytes(live), bytes[live]);
        EXPECT_EQ(test::hives::reglookupDump(replacement.newFile), before.at(live));
    }

    // applyPendingReplacements performs what the restart would. Each hive must then read as before
    // and be no larger than its old file.
    const auto boot = hosted::applyPendingReplacements(m.machine.dir());
    EXPECT_TRUE(boot.problems.empty()) << boot.problems.front();
    for (const auto& replacement : pending) {
        SCOPED_TRACE(replacement.liveFile);
        const std::string live = std::filesystem::canonical(replacement.liveFile).string();
        EXPECT_EQ(test::hives::reglookupDump(live), before.at(live));
        EXPECT_LE(test::hives::fileSize(live), bytes[live].size());
    }
}

// A SOFTWARE hive edited offline, with a value larger than one cell, goes through a backup,
// a DorAdur and a restore of that backup, each followed by a restart, with the value intact.
class OfflineEditedSoftware : public ::testing::TestWithParam<test::hives::OfflineEditor> {};

TEST_P(OfflineEditedSoftware, IsSavedCompactedAndRestoredWithItsLargeValue) {
    using namespace test::hives;
    // The offline editor named by the parameter writes the large value; the test skips when it is
    // not installed.
    const char* editor = editorProgram(GetParam());
    if (!toolInstalled(editor))
        GTEST_SKIP() << editor << " is not installed (tools/install-deps installs it)";
    ProgramOnMachine m;
    const std::string live = m.machine.host(m.Windows() + "System32\\config\\SOFTWARE");
    ScratchDir scratch;
    const auto data = largeValueData();
    // Writes a .reg file holding a binary value Blob under Big in SOFTWARE, imports it into the
    // host hive file, and checks with hivex that the bytes arrived; the editor's output is shown
    // on failure.
    writeBinaryRegFile(scratch.file("big.reg"), "SOFTWARE", "Big", "Blob", data);
    const ToolRun edit = importRegFile(GetParam(), live, "SOFTWARE", scratch.file("big.reg"));
    ASSERT_EQ(hivexValueBytes(live, "\\Big", "Blob"), data) << edit.output;
    // Reopening makes the machine load the edited hive.
    m.machine.reopen();

    core::Program* program = &m.Start();
    const std::string backup = m.Windows() + "backup.daz";
    {
        // The site lives only inside these braces, so it is gone before the result is checked. The
        // fourth argument true makes this a save, the fifth writes an archive.
        ProgramHiveSite site(*program);
        SaveNTRegistry(site.Site(), backup, 0, true, true);
    }
    ASSERT_FALSE(program->run.error) << program->run.warnings.front();

    program->runFlags.items[core::kRunDorAdur] = true;
    DorAdur(*program).Run();
    EXPECT_FALSE(program->run.error);
    EXPECT_EQ(Setting(*program, "DorAdur", "JustDone"), "1");
    ASSERT_EQ(m.restarts(), 1);
    EXPECT_EQ(hivexValueBytes(live, "\\Big", "Blob"), data);
    // After compaction the value must sit in the file as one contiguous run.
    EXPECT_TRUE(fileHoldsInOnePiece(live, data)) << "joined into one cell, as NT and 2000 read it";

    m.machine.reopen();
    program = &m.Start();
    {
        ProgramHiveSite site(*program);
        // Restores the backup taken before the DorAdur: the fourth argument false makes it a
        // restore.
        SaveNTRegistry(site.Site(), backup, 0, false, true);
    }
    EXPECT_FALSE(program->run.error);
    // Seven hives are scheduled, and RestartWinNT applies them; the value must survive that too.
    EXPECT_EQ(program->run.fileCount, 7);
    EXPECT_TRUE(RestartWinNT(*program));
    EXPECT_EQ(hivexValueBytes(live, "\\Big", "Blob"), data);
}

// Names each instantiation after its editor program, so a failing test shows which tool made the
// edit.
INSTANTIATE_TEST_SUITE_P(Editors, OfflineEditedSoftware,
                         ::testing::Values(test::hives::OfflineEditor::Reged,
                                           test::hives::OfflineEditor::Hivexregedit),
                         [](const auto& info) {
                             return std::string(test::hives::editorProgram(info.param));
                         });

// With no registry.zzz to undo from, Undo shows nothing and queues nothing.
TEST(DorAdur, UndoWithoutAnArchiveDoesNothing) {
    ProgramOnMachine m;
    core::Program& program = m.Start();
    DorAdur(program).Undo();
    EXPECT_TRUE(m.ui().Events().empty());
    EXPECT_EQ(PendingCount(m), 0u);
}

}  // namespace
}  // namespace brx::registry
