// The Extractor's model without a window: reading a backup file into a tree, extracting the
// ticked files, and the choices kept from one showing to the next.
#include <gtest/gtest.h>

#include "restore/ExtractorPage.h"
#include "support/ProgramOnMachine.h"
#include "zip/ZipEngine.h"

namespace brx::restore {
namespace {

using test::ProgramOnMachine;

constexpr const char* kArchive = "C:\\Backups\\files.zip";

// An archive of C:\A\x.txt and C:\A\B\y.txt whose sources are then removed.
struct ExtractorPageTest : ::testing::Test {
    // Builds a two-entry archive and then deletes its sources, so any file found later can only
    // have come from the archive; the page is loaded last, after the archive exists.
    void SetUp() override {
        auto& files = program.platform.files();
        m.machine.writeFile("C:\\A\\x.txt", "x");
        m.machine.writeFile("C:\\A\\B\\y.txt", "y");
        files.createDirectory("C:\\Backups");
        zip::ZipEngine& engine = *program.Zip();
        // mmNone keeps the archive in one file rather than spread over disks.
        engine.MultiZipInfo.MultiMode = zip::mmNone;
        engine.SetZipName(kArchive);
        engine.FilesList = {"C:\\A\\x.txt", "C:\\A\\B\\y.txt"};
        // WriteArchive returns the number of entries written; a failed ASSERT here ends the test
        // before its body runs.
        ASSERT_EQ(engine.WriteArchive(), 2);
        engine.CloseArchive();
        files.deleteFile("C:\\A\\x.txt");
        files.deleteFile("C:\\A\\B\\y.txt");
        page.Load();
    }

    // Counts the messages that contain text anywhere in them, each message at most once however
    // often the text recurs in it.
    int Count(const std::string& text) {
        int count = 0;
        for (const std::string& line : m.ui().Messages())
            count += line.find(text) != std::string::npos;
        return count;
    }

    // Member order matters: m is constructed before program binds to the result of m.Start(), and
    // page is built on program; reordering these fields would use m before it exists.
    ProgramOnMachine m;
    core::Program& program = m.Start();
    ExtractorPage page{program};
    // Collects each stored name handed to the OpenArchive callback, in the order the callback is
    // called.
    std::vector<std::string> tree;
};

TEST_F(ExtractorPageTest, ReadsTheEntriesAndExtractsTheTickedOnesFlatIntoANewTempFolder) {
    // The tree has no drive for the second entry: the user is told, and the rest is shown.
    ASSERT_TRUE(page.OpenArchive(kArchive, [this](const std::string& stored) {
        tree.push_back(stored);
        // Accepts only the first entry; the refusal of the second is what yields the single
        // not-a-valid-backup message while the open still succeeds.
        return tree.size() == 1;
    }));
    EXPECT_EQ(tree, (std::vector<std::string>{"C:\\A\\x.txt", "C:\\A\\B\\y.txt"}));
    // Both entries are counted in the status even though the tree refused one of them.
    EXPECT_EQ(page.status, "2 of 2 Files in Backup File");
    EXPECT_TRUE(page.filesEnabled);
    EXPECT_EQ(Count(kNotAValidBackup), 1);

    // The Temp folder does not exist yet, so the extraction has to create it.
    ASSERT_FALSE(m.machine.exists("C:\\Temp"));
    page.ChooseDestination(kTemporaryDirectory);
    // With recursion off, y.txt lands directly in C:\Temp instead of under C:\Temp\A\B.
    page.recurse = false;
    EXPECT_EQ(page.Extract({"C:\\A\\B\\y.txt"}), 1);
    EXPECT_EQ(page.status, "Extraction Finished");
    EXPECT_EQ(m.machine.readFile("C:\\Temp\\y.txt"), "y");
    EXPECT_FALSE(m.machine.exists("C:\\Temp\\x.txt"));
    // The original location is not recreated when the destination is the Temp folder.
    EXPECT_FALSE(m.machine.exists("C:\\A\\B\\y.txt"));
    EXPECT_EQ(Count("1 Files Extracted."), 1);
}

TEST_F(ExtractorPageTest, AnUnreadableFileListsNothingAndEnablesNothing) {
    m.machine.writeFile("C:\\Backups\\broken.zip", "not an archive at all");
    m.ui().PushAnswer("Cancel");  // no last disk to insert: read what is there
    // The callback is never reached for a file that is not an archive, which leaves tree empty.
    EXPECT_FALSE(page.OpenArchive("C:\\Backups\\broken.zip", [this](const std::string& stored) {
        tree.push_back(stored);
        return true;
    }));
    EXPECT_TRUE(tree.empty());
    EXPECT_FALSE(page.filesEnabled);
    // With no archive read and nothing ticked, Extract writes nothing and returns 0.
    EXPECT_EQ(page.Extract({}), 0);
}

TEST_F(ExtractorPageTest, TheChosenFolderAndTheRecursionLastUntilTheNextShowing) {
    program.platform.files().createDirectory("C:\\Out");
    // The answer stands in for the folder chooser; the page stores it with a trailing backslash.
    m.ui().PushAnswer("C:\\Out");
    page.ChooseDestination(kSpecifyLocation);
    EXPECT_EQ(page.destination, kChosenFolder);
    EXPECT_EQ(page.chosenFolder, "C:\\Out\\");
    EXPECT_EQ(page.DestinationDirectory(), "C:\\Out\\");
    EXPECT_TRUE(page.recurseEnabled);
    page.recurse = false;
    // Leave keeps the destination and the recursion, which the next page's Load reads back.
    page.Leave();

    ExtractorPage next(program);
    next.Load();
    EXPECT_EQ(next.destination, kChosenFolder);
    EXPECT_EQ(next.chosenFolder, "C:\\Out\\");
    EXPECT_FALSE(next.recurse);
    // The archive itself is not carried over to the next showing.
    EXPECT_TRUE(next.archive.empty());

    // Back to the original place always brings the folders along.
    next.ChooseDestination(kOriginalLocation);
    EXPECT_TRUE(next.recurse);
    EXPECT_FALSE(next.recurseEnabled);
    // An empty destination directory means each file goes back to the path stored in the archive.
    EXPECT_EQ(next.DestinationDirectory(), "");
}

TEST_F(ExtractorPageTest, AnExtractionThatCanWriteNothingSaysWhy) {
    // Each case sets up a destination, ticks some files, and gives the reason expected after the
    // nothing-extracted text.
    struct Case {
        const char* name;
        const char* chooserAnswer;  // nullptr: the Temp folder instead of Specify Location...
        std::vector<std::string> ticked;
        std::string reason;
    } cases[] = {
        {"nothing checked", nullptr, {}, kNoFileChecked},
        {"no folder chosen", "Cancel", {"C:\\A\\x.txt"}, kNoFolderChosen},
        {"folder typed on a drive the computer lacks",
         "q:\\out",
         {"C:\\A\\x.txt"},
         std::string(kFolderOnNoDrive) + "q:\\out\\"},
    };
    // The archive is opened once, and every case reuses it.
    ASSERT_TRUE(page.OpenArchive(kArchive, [](const std::string&) { return true; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Events are cleared per case so Count sees only this case's messages.
        m.ui().ClearEvents();
        if (c.chooserAnswer) {
            m.ui().PushAnswer(c.chooserAnswer);
            page.ChooseDestination(kSpecifyLocation);
        } else {
            page.ChooseDestination(kTemporaryDirectory);
        }
        EXPECT_EQ(page.Extract(c.ticked), 0);
        // The expected message is kNothingExtracted, a blank line, then the reason.
        EXPECT_EQ(Count(std::string(kNothingExtracted) + "\r\n\r\n" + c.reason), 1);
        EXPECT_FALSE(m.machine.exists("C:\\A\\x.txt"));
        // No file reached the engine's skipped list, since the page refused before extracting.
        EXPECT_TRUE(program.Zip()->Skipped().empty());
    }
}

TEST_F(ExtractorPageTest, AReadOnlyFileInTheWayIsLeftAndListed) {
    ASSERT_TRUE(page.OpenArchive(kArchive, [](const std::string&) { return true; }));
    page.ChooseDestination(kTemporaryDirectory);
    page.recurse = false;
    // A file already sits where x.txt would go and is made read-only, so extraction cannot replace
    // it.
    m.machine.writeFile("C:\\Temp\\x.txt", "mine");
    auto& files = program.platform.files();
    ASSERT_EQ(files.setAttributes("C:\\Temp\\x.txt", platform::kAttrReadOnly),
              platform::kErrorSuccess);
    // Events from the setup are cleared so only the extraction's warning list is counted.
    m.ui().ClearEvents();

    // Two files are ticked but only y.txt is written, so the count is 1.
    EXPECT_EQ(page.Extract({"C:\\A\\x.txt", "C:\\A\\B\\y.txt"}), 1);
    EXPECT_EQ(m.machine.readFile("C:\\Temp\\x.txt"), "mine");
    EXPECT_EQ(m.machine.readFile("C:\\Temp\\y.txt"), "y");
    EXPECT_EQ(Count("1 Files Extracted."), 1);
    int lists = 0;
    // Exactly one warning list is expected, holding one line that names x.txt and the read-only
    // reason.
    for (const auto& event : m.ui().Events()) {
        if (event.kind != core::UiEvent::Kind::WarningList) continue;
        ++lists;
        ASSERT_EQ(event.lines.size(), 1u);
        EXPECT_NE(event.lines[0].find("x.txt: not extracted: the existing file is read-only"),
                  std::string::npos);
    }
    EXPECT_EQ(lists, 1);
    (void)files.setAttributes("C:\\Temp\\x.txt", platform::kAttrNormal);
}

TEST_F(ExtractorPageTest, TheEngineGetsItsEarlierEventsBackAfterReadingAndExtracting) {
    // The Extractor's disk prompts live only while it reads or extracts; a later user of the
    // engine that installs nothing must reach the events that were there before, not the
    // Extractor's packaging, which is gone by then.
    zip::ZipEngine& engine = *program.Zip();
    // A percent counter is installed and both disk handlers are cleared, so after the page has run
    // they must be null again rather than left as the page's own handlers.
    int percents = 0;
    engine.OnTotalPercentDone = [&](zip::ZipEngine&, int) { ++percents; };
    engine.OnGetNextDisk = nullptr;
    engine.OnInCompleteZip = nullptr;

    ASSERT_TRUE(page.OpenArchive(kArchive, [](const std::string&) { return true; }));
    page.ChooseDestination(kTemporaryDirectory);
    page.recurse = false;
    ASSERT_EQ(page.Extract({"C:\\A\\x.txt"}), 1);
    EXPECT_FALSE(engine.OnGetNextDisk);
    EXPECT_FALSE(engine.OnInCompleteZip);

    // A later test of the archive must still reach the counter installed before the page ran.
    percents = 0;
    engine.SetZipName(kArchive);
    EXPECT_TRUE(engine.TestArchive());
    EXPECT_GT(percents, 0);
}

}  // namespace
}  // namespace brx::restore
