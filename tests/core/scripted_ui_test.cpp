#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/RunState.h"
#include "core/ScriptedUi.h"

namespace brx::core {
namespace {

TEST(ScriptedUi, AnswersFromTheQueueAndFallsBackToTheDefaultButton) {
    ScriptedUi ui;
    ui.PushAnswer("No");
    ui.PushAnswer("Retry");  // names no button of an OK/Cancel box: the default is taken
    ui.PushAnswer("cancel");

    EXPECT_FALSE(ui.AskYesNo("Question", "Go on?"));
    EXPECT_TRUE(ui.AskOkCancel("Next Disk", "Please insert the next disk."));
    EXPECT_FALSE(ui.AskRetryCancel("Disk", "Try again?"));
    // Queue empty: the default button.
    EXPECT_TRUE(ui.AskYesNo("Question", "Restart?"));
    EXPECT_FALSE(ui.AskYesNo("Question", "Delete?", MessageIcon::Warning, Answer::No));

    const std::vector<std::string> expected = {
        "Question: Go on?", "Next Disk: Please insert the next disk.", "Disk: Try again?",
        "Question: Restart?", "Question: Delete?"};
    EXPECT_EQ(ui.Messages(), expected);
}

TEST(ScriptedUi, NobodyChangesADiskAndAQuestionThatComesStraightBackIsItsWayOut) {
    ScriptedUi ui;
    // Unanswered, a disk request is never taken as done, not even the first time.
    EXPECT_FALSE(
        ui.AskForDisk("Brellix 2000", "Please insert another disk", MessageButtons::OkCancel));
    EXPECT_FALSE(
        ui.AskForDisk("Disk", "Insert the disk and press Retry.", MessageButtons::RetryCancel));
    ui.PushAnswer("Ok");
    EXPECT_TRUE(
        ui.AskForDisk("Brellix 2000", "Please insert another disk", MessageButtons::OkCancel));

    // Any other question takes its default once; straight back, it takes its way out.
    EXPECT_TRUE(ui.AskRetryCancel("Disk", "Try again?"));
    EXPECT_FALSE(ui.AskRetryCancel("Disk", "Try again?"));
    EXPECT_TRUE(ui.AskYesNo("Question", "Go on?"));
    EXPECT_FALSE(ui.AskYesNo("Question", "Go on?"));
    EXPECT_EQ(ui.InputBox("Name of Backup", "Type Name of this Backup:", "a/b"), "a/b");
    EXPECT_EQ(ui.InputBox("Name of Backup", "Type Name of this Backup:", "a/b"), std::nullopt);
    // Plain notices are no questions.
    for (int i = 0; i < 3; ++i) ui.Inform("Brellix 2000", "Done");

    // Work in between (a disk was written) makes the same question a new one.
    ui.Pump();
    EXPECT_TRUE(ui.AskRetryCancel("Disk", "Try again?"));
    // A prepared answer is always taken, however often the question comes.
    for (int i = 0; i < 3; ++i) ui.PushAnswer("Retry");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ui.AskRetryCancel("Disk", "Try again?")) << i;
}

TEST(ScriptedUi, ADiskChangerAnswersTheDiskRequestsNobodyElseAnswers) {
    ScriptedUi ui;
    std::vector<std::string> asked;
    bool diskIn = true;
    ui.SetDiskChanger([&](const Message& request) {
        asked.push_back(request.text);
        return diskIn;
    });
    EXPECT_TRUE(
        ui.AskForDisk("Brellix 2000", "Please insert another disk", MessageButtons::OkCancel));
    EXPECT_TRUE(
        ui.AskForDisk("Disk", "Insert the disk and press Retry.", MessageButtons::RetryCancel));
    // A prepared answer comes first; other questions never reach the changer.
    ui.PushAnswer("Cancel");
    EXPECT_FALSE(
        ui.AskForDisk("Brellix 2000", "Please insert another disk", MessageButtons::OkCancel));
    EXPECT_TRUE(ui.AskYesNo("Question", "Go on?"));
    EXPECT_EQ(asked.size(), 2u);
    // The changer's failure is the box's Cancel.
    diskIn = false;
    EXPECT_FALSE(ui.AskForDisk("Brellix 2000", "Please insert a disk.", MessageButtons::OkCancel));

    // A changer that says the disk is in while the same request keeps coming back, with no work
    // in between, is given up on instead of being asked for ever.
    diskIn = true;
    ui.Pump();
    int tries = 0;
    while (ui.AskForDisk("Brellix 2000", "Please insert the last disk", MessageButtons::OkCancel))
        ASSERT_LT(++tries, 100);
    EXPECT_EQ(tries, 10);
    // Work in between: the request is a new one.
    ui.Pump();
    EXPECT_TRUE(
        ui.AskForDisk("Brellix 2000", "Please insert the last disk", MessageButtons::OkCancel));
}

TEST(ScriptedUi, TextDialogsTakeTheLineOrTheirDefault) {
    ScriptedUi ui;
    ui.PushAnswer("B");
    ui.PushAnswer("Cancel");
    EXPECT_EQ(ui.InputBox("Diskette Drive", "Enter the letter", "A"), "B");
    EXPECT_EQ(ui.ChooseDirectory("Specify the Disk", "A:\\"), std::nullopt);
    EXPECT_EQ(ui.InputBox("Diskette Drive", "Enter the letter", "A"), "A");
    EXPECT_EQ(ui.ChooseDirectory("", "C:\\TEMP\\"), "C:\\TEMP\\");
    EXPECT_EQ(ui.ChooseOpenFile("Select", "All Files|*.*", "C:\\", ""), std::nullopt);
    EXPECT_EQ(ui.Events()[3].caption, "Select a Directory");
}

TEST(ScriptedUi, PrintsMessagesAsCaptionAndText) {
    std::ostringstream messages;
    std::ostringstream progress;
    ScriptedUi ui(&messages, &progress);
    ui.Inform("Brellix 2000", "Backup Finished");
    // A box's line breaks are lines of the terminal.
    ui.Inform("Brellix 2000", "3 files restored.\r\rWindows Will Now Restart");
    ui.ShowWarningList({"The following file(s) could not be copied:", "", "C:\\boot.ini"},
                       WarningListMode::Notice);
    ui.SetProgressCaption("Backup in Process (Config 1)");
    EXPECT_EQ(messages.str(),
              "Brellix 2000: Backup Finished\n"
              "Brellix 2000: 3 files restored.\n  \n  Windows Will Now Restart\n"
              "WARNING:\n  The following file(s) could not be copied:\n  \n  C:\\boot.ini\n");
    EXPECT_EQ(progress.str(), "Backup in Process (Config 1)\n");
}

TEST(ScriptedUi, WarningListQuestionDefaultsToYes) {
    ScriptedUi ui;
    EXPECT_EQ(ui.ShowWarningList({"x"}, WarningListMode::Question), Answer::Yes);
    ui.PushAnswer("no");
    EXPECT_EQ(ui.ShowWarningList({"x"}, WarningListMode::Question), Answer::No);
    EXPECT_EQ(ui.ShowWarningList({"x"}, WarningListMode::Notice), Answer::Ok);
}

TEST(RunState, CancelCountsOnceAndANewOperationStartsClean) {
    ScriptedUi ui;
    int engineStops = 0;
    RunState run;
    ui.SetCancelHandler([&] {
        if (run.Cancel()) ++engineStops;
    });
    ui.CancelAtPump(2);
    for (int i = 0; i < 3; ++i) ui.Pump();
    EXPECT_TRUE(run.cancel);
    EXPECT_TRUE(run.error);
    EXPECT_FALSE(run.Cancel());  // a second press changes nothing
    EXPECT_EQ(run.warnings, std::vector<std::string>{"User Cancelled"});
    EXPECT_EQ(engineStops, 1);

    run.BeginOperation();
    EXPECT_FALSE(run.cancel);
    EXPECT_FALSE(run.error);
    EXPECT_TRUE(run.warnings.empty());
    // The process still knows that an operation failed.
    EXPECT_TRUE(run.AnyFailed());
}

}  // namespace
}  // namespace brx::core
