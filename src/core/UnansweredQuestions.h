// How a question is answered when nobody is at the screen: batch mode and the window's scripted
// mode both ask this one object, so that an unattended run ends where a user would have had to
// act instead of waiting, looping or pretending that something was done.
//
//  - A box with a single button is simply acknowledged.
//  - A request to put in or change a disk counts as its Cancel: nobody can change the media, and
//    taking OK for them would write the next part over the disk that is still in the drive.
//  - Any other question takes its default button, except that the same question coming back
//    with no work in between counts as its way out (Cancel, or No): the default already led
//    back to it, and would do so for ever.
//  - A text dialog (input box, folder chooser) takes its initial text, with the same rule for a
//    dialog that comes back unchanged. The dialog that asks for a disk and the letter of its
//    drive counts as cancelled, as a disk request does: nobody put a disk in, and the drive it
//    offers is only a guess.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/Ui.h"

namespace brx::core {

// The input box that asks for a disk to be put in and for the letter of the drive holding it.
struct DriveQuestion {
    const char* caption;
    const char* prompt;
};
inline constexpr DriveQuestion kDiskDriveQuestion = {
    "Disk Drive", "Please insert a disk and Enter the letter of the Disk Drive."};
inline constexpr DriveQuestion kDisketteDriveQuestion = {
    "Diskette Drive", "Please insert a diskette and Enter the letter of the Diskette Drive."};

class UnansweredQuestions {
  public:
    // The answer to a box for which no prepared answer was given.
    Answer AnswerFor(const Message& message);
    // The text a dialog takes when nobody answers it; nullopt when it counts as cancelled.
    std::optional<std::string> TextFor(const std::string& caption, const std::string& prompt,
                                       const std::string& initial);
    // A prepared answer was taken, or work went on since the last question: the next question,
    // even the same one, is a new one.
    void Answered() { m_last.reset(); }
    void WorkDone() { m_last.reset(); }

    // Someone who can change media without being at the screen (a command run for each disk
    // request): true when the disk is in. Without one, a disk request counts as cancelled.
    using DiskChanger = std::function<bool(const Message& request)>;
    void SetDiskChanger(DiskChanger changer) { m_diskChanger = std::move(changer); }

  private:
    // True when `question` is the one left unanswered last, with nothing done since.
    bool Repeats(const std::string& question);

    std::optional<std::string> m_last;
    DiskChanger m_diskChanger;
    int m_repeats = 0;
};

}  // namespace brx::core
