/*
 * Drives the boot-disk, emergency and troubleshooter code against a simulated machine and a
 * scripted user interface. Each DiskTest runs a full start first, so the paths are known, then
 * clears the UI events. Tests queue answers with PushAnswer in the order the dialogs ask for them,
 * run the operation, then inspect the diskette's host directory, the messages shown and what the
 * recording window was asked to do.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "backup/BackupRun.h"
#include "core/Program.h"
#include "core/ScriptedUi.h"
#include "core/Startup.h"
#include "core/ZipSetup.h"
#include "disks/BootDisk.h"
#include "disks/Emergency.h"
#include "disks/ProgramDiskWork.h"
#include "support/TestMachine.h"

namespace brx::disks {
namespace {

namespace fs = std::filesystem;

// Records what the window was asked to do.
class RecordingWindow : public WindowServices {
  public:
    // Keeps each drive number passed in, so tests can check whether a format was asked for and for
    // which drive.
    void FormatDrive(int drive) override { formatted.push_back(drive); }
    void RepaintMainWindow() override {}
    void WarningBeep() override { ++beeps; }
    bool ShowCompiledHelpPage(const std::string& chm, const std::string& page) override {
        shown.push_back(chm + "::/" + page);
        return true;
    }
    bool JumpToHelpTopic(const std::string& helpFile, const std::string& topic) override {
        shown.push_back(helpFile + "#" + topic);
        return true;
    }
    std::vector<int> formatted;
    std::vector<std::string> shown;
    int beeps = 0;
};

// Run items that do nothing, so the start in the fixture has no side effects from runs.
class NoRuns : public core::RunItems {
  public:
    void RunBackup(int) override {}
    void RunDorAdur() override {}
    void FillList() override {}
};

class DiskTest : public ::testing::Test {
  protected:
    // The simulated Windows edition follows whether the program edition is NT. ui is declared
    // before program, so it exists when program binds to it.
    explicit DiskTest(const editions::Edition& edition = editions::Edition::Win2000())
        : machine(test::testMachineOptions(edition.IsNT()
                                               ? platform::hosted::WindowsEdition::WindowsNT
                                               : platform::hosted::WindowsEdition::Windows2000)),
          program(machine.platform(), edition, ui) {
        core::InstallZipEngine(program);
        core::Startup startup(program, runs);
        // A full start computes the paths and settings the disk code reads. ClearEvents then drops
        // its messages so tests see only their own.
        startup.Enter({});
        startup.MainWindowStart();
        ui.ClearEvents();
    }

    void MakeBootDisk() {
        backup::BackupRun backups(program);
        // The boot-disk work gets the archives of a backup run built on the same program.
        ProgramBootDiskWork work(program, backups.Archives());
        disks::MakeBootDisk(program, window, work);
    }

    // File names on the diskette, sorted so the comparison does not depend on directory order.
    std::vector<std::string> Diskette(const std::string& media) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(media))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Matches any message that contains the text.
    bool Shown(const std::string& message) {
        const auto messages = ui.Messages();
        return std::any_of(messages.begin(), messages.end(), [&](const std::string& line) {
            return line.find(message) != std::string::npos;
        });
    }

    test::TestMachine machine;
    core::ScriptedUi ui;
    core::Program program;
    NoRuns runs;
    RecordingWindow window;
};

using Names = std::vector<std::string>;

TEST_F(DiskTest, BootDiskCopiesTheBootAndRepairFilesWithoutAnAbsentNtbootdd) {
    const std::string media = machine.insertDiskette("boot");
    ASSERT_FALSE(machine.exists("C:\\ntbootdd.sys"));
    // The answers go in order to the drive question, the format question and the RegBack question.
    for (const char* answer : {"a:", "No", "No"})  // drive, format, RegBack
        ui.PushAnswer(answer);
    MakeBootDisk();
    EXPECT_EQ(Diskette(media), (Names{"autoexec.nt", "boot.ini", "bootfont.bin", "bootsect.dos",
                                      "config.nt", "ntdetect.com", "ntldr", "setup.log"}));
    EXPECT_EQ(machine.readFile("A:\\boot.ini"), machine.readFile("C:\\boot.ini"));
    EXPECT_TRUE(window.formatted.empty());
    EXPECT_TRUE(Shown("Diskette Completed.  Please Remove"));
    EXPECT_EQ(window.beeps, 1);
    EXPECT_FALSE(program.run.error);
    EXPECT_FALSE(machine.exists("C:\\WINNT\\Repair\\RegBack"));
}

TEST_F(DiskTest, BootDiskTakesNtbootddWhenThereIsOneAndFormatsOnYes) {
    const std::string media = machine.insertDiskette("boot");
    machine.writeFile("C:\\ntbootdd.sys", "scsi driver");
    machine.writeFile("A:\\old.txt", "left from before");
    // "Yes" to the format question leads to a further answer, "Start", before the RegBack
    // question. Drive A is passed to FormatDrive as 0.
    for (const char* answer : {"A", "Yes", "Start", "No"}) ui.PushAnswer(answer);
    MakeBootDisk();
    EXPECT_EQ(window.formatted, std::vector<int>{0});
    const Names files = Diskette(media);
    EXPECT_NE(std::find(files.begin(), files.end(), "ntbootdd.sys"), files.end());
    EXPECT_EQ(machine.readFile("A:\\ntbootdd.sys"), "scsi driver");
    EXPECT_TRUE(Shown("Diskette Completed.  Please Remove"));
}

TEST_F(DiskTest, BootDiskWithoutADisketteFails) {
    machine.ejectDiskette();
    for (const char* answer : {"A", "No"}) ui.PushAnswer(answer);
    MakeBootDisk();
    EXPECT_TRUE(Shown("Boot Disk Failed."));
    EXPECT_FALSE(Shown("Diskette Completed.  Please Remove"));
    EXPECT_FALSE(ui.ProgressVisible());
}

// Three early stops in one test: safe mode refuses with a message, Cancel on the drive question
// shows nothing, and a missing cmd.pif reports a setup fault before any format.
TEST_F(DiskTest, BootDiskStopsEarlyInSafeModeOnCancelAndWithoutCmdPif) {
    program.paths.safeMode = true;
    MakeBootDisk();
    EXPECT_TRUE(Shown("Boot Disk may not be Created in Safe Mode."));
    program.paths.safeMode = false;

    ui.ClearEvents();
    ui.PushAnswer("Cancel");
    MakeBootDisk();
    EXPECT_TRUE(ui.Messages().empty());

    machine.platform().files().deleteFile(program.paths.programDirectory + "cmd.pif");
    ui.PushAnswer("A");
    MakeBootDisk();
    EXPECT_TRUE(Shown("Cmd.exe is not properly setup."));
    EXPECT_TRUE(window.formatted.empty());
}

TEST_F(DiskTest, NobodyToNameTheDriveCancelsTheBootDiskInsteadOfGuessing) {
    const std::string media = machine.insertDiskette("boot");
    machine.writeFile("A:\\old.txt", "left from before");
    // The format question would take its default, Yes, and wipe the diskette in the drive.
    MakeBootDisk();
    EXPECT_TRUE(window.formatted.empty());
    EXPECT_EQ(Diskette(media), Names{"old.txt"});
    EXPECT_FALSE(Shown("Diskette Completed.  Please Remove"));
    EXPECT_TRUE(program.run.cancel);
    EXPECT_TRUE(program.run.AnyFailed());
    EXPECT_EQ(program.run.warnings, std::vector<std::string>{core::kUserCancelled});

    // A drive named by the user is taken, and the next boot disk starts clean.
    for (const char* answer : {"A", "No", "No"}) ui.PushAnswer(answer);
    MakeBootDisk();
    EXPECT_TRUE(Shown("Diskette Completed.  Please Remove"));
    EXPECT_FALSE(program.run.cancel);
}

TEST_F(DiskTest, BootDiskSavesTheRegistryIntoRegBackOnYes) {
    machine.insertDiskette("boot");
    for (const char* answer : {"A", "No", "Yes"}) ui.PushAnswer(answer);
    MakeBootDisk();
    // "Yes" to the third question saves the registry, including SYSTEM and user.ini, under
    // Repair\RegBack.
    EXPECT_TRUE(machine.exists("C:\\WINNT\\Repair\\RegBack\\SYSTEM"));
    EXPECT_TRUE(machine.exists("C:\\WINNT\\Repair\\RegBack\\user.ini"));
    EXPECT_TRUE(Shown("Diskette Completed.  Please Remove"));
}

TEST(BootDiskDrive, FirstCharacterUpperCase) {
    EXPECT_EQ(DriveLetterOf("b:"), 'B');
    EXPECT_EQ(DriveLetterOf("B"), 'B');
    // An empty string yields no drive letter.
    EXPECT_FALSE(DriveLetterOf(""));
}

TEST_F(DiskTest, TroubleshootersOfThe2000EditionNeedTshootChm) {
    OpenTroubleshooter(program, window, 1);
    // Without tshoot.chm, a message is shown and no help page is opened. With it, the compiled
    // help opens on its page and the 2000 list holds 13 entries.
    EXPECT_TRUE(Shown("The Windows Troubleshooters that come with Win98 are not set up properly."));
    EXPECT_TRUE(window.shown.empty());
    machine.writeFile("C:\\WINNT\\Help\\tshoot.chm", "ITSF");
    OpenTroubleshooter(program, window, 1);
    EXPECT_EQ(window.shown, Names{"C:\\WINNT\\Help\\tshoot.chm::/Tsdisp.htm"});
    EXPECT_EQ(Troubleshooters(program.edition).size(), 13u);
}

class NtDiskTest : public DiskTest {
  protected:
    NtDiskTest() : DiskTest(editions::Edition::WinNT()) {}
};

TEST_F(NtDiskTest, MissingNetworkHelpOnlyAffectsItsItem) {
    // Only the modem item's help file exists. The network item reports that its troubleshooter is
    // missing and adds nothing to shown.
    machine.writeFile("C:\\WINNT\\System32\\windows.hlp", "help");
    OpenTroubleshooter(program, window, 1);  // Modem
    EXPECT_EQ(window.shown, Names{"C:\\WINNT\\System32\\windows.hlp#IDH_DIAL_WHAT_WRONG"});
    OpenTroubleshooter(program, window, 2);  // Network
    EXPECT_TRUE(Shown("The Windows Troubleshooter could not be found."));
    EXPECT_EQ(window.shown.size(), 1u);
}

TEST_F(NtDiskTest, BootDiskAsksForTheDiskDriveAndCopiesNoRepairFiles) {
    const std::string media = machine.insertDiskette("boot");
    for (const char* answer : {"A", "No"}) ui.PushAnswer(answer);
    MakeBootDisk();
    // NT asks first for the disk drive and needs only two answers. No repair files are copied to
    // the diskette.
    ASSERT_FALSE(ui.Events().empty());
    EXPECT_EQ(ui.Events().front().caption, "Disk Drive");
    EXPECT_EQ(Diskette(media),
              (Names{"boot.ini", "bootfont.bin", "bootsect.dos", "ntdetect.com", "ntldr"}));
    EXPECT_TRUE(Shown("Diskette Completed.  Please Remove"));
}

}  // namespace
}  // namespace brx::disks
