/*
 * Answers the Ui's questions from a queue of prepared lines and appends everything shown to an
 * event record, echoing messages and progress to two optional streams. Each question takes at most
 * one line from the front of the queue. For message boxes, input boxes and the directory chooser,
 * an empty queue leaves the answer to UnansweredQuestions, and Pump reports work done to it.
 * Record is the one path into m_events, which the test accessors read back. Gauges are echoed only
 * while the progress window is marked visible.
 */
#include "core/ScriptedUi.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "platform/WindowsNames.h"

namespace brx::core {

namespace {

// A box breaks its lines with carriage returns, which a terminal would print over each other:
// each becomes a line of its own, indented as the warning list's lines are.
std::string TerminalLines(const std::string& text) {
    std::string lines;
    // For example "Disk full\rRetry" prints as "Disk full", then "  Retry" on a line of its own.
    for (char c : text) lines += c == '\r' ? std::string("\n  ") : std::string(1, c);
    return lines;
}

const char* AnswerName(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return "Ok";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Yes:
            return "Yes";
        case Answer::No:
            return "No";
        case Answer::Retry:
            return "Retry";
    }
    // Reached only for a value outside the five enumerators; the recorded answer is then empty.
    return "";
}

}  // namespace

ScriptedUi::ScriptedUi(std::ostream* messages, std::ostream* progress)
    : m_messages(messages), m_progress(progress) {}

std::vector<std::string> ScriptedUi::Messages() const {
    std::vector<std::string> texts;
    // Only message boxes count here; warning lists and input boxes are in Events() but not in this
    // list.
    for (const UiEvent& event : m_events)
        if (event.kind == UiEvent::Kind::Message)
            texts.push_back(event.caption + ": " + event.text);
    return texts;
}

std::optional<std::string> ScriptedUi::NextAnswer() {
    // Lines are used in the order they were pushed; an empty queue returns nothing, so each caller
    // applies its own fallback.
    if (m_answers.empty()) return std::nullopt;
    std::string line = std::move(m_answers.front());
    m_answers.pop_front();
    return line;
}

std::optional<std::string> ScriptedUi::AnswerText(const std::string& caption,
                                                  const std::string& prompt,
                                                  const std::string& initial) {
    const auto line = NextAnswer();
    // With no line left, UnansweredQuestions supplies the text or the cancel; a line that was used
    // is reported to it as answered.
    if (!line) return m_unanswered.TextFor(caption, prompt, initial);
    m_unanswered.Answered();
    // The comparison ignores case, so any spelling of "cancel" cancels and that word cannot be
    // entered as text.
    if (platform::lowerCase(*line) == "cancel") return std::nullopt;
    return line;
}

UiEvent& ScriptedUi::Record(UiEvent::Kind kind, const std::string& caption,
                            const std::string& text) {
    UiEvent& event = m_events.emplace_back();
    event.kind = kind;
    event.caption = caption;
    event.text = text;
    return event;
}

void ScriptedUi::ReportProgress(const std::string& what) {
    if (m_progress) *m_progress << what << '\n';
}

Answer ScriptedUi::ShowMessage(const Message& message) {
    Answer answer = Answer::Ok;
    // A box with only Ok is never asked: it takes no line from the queue and answers Ok.
    if (message.buttons != MessageButtons::Ok) {
        if (const auto line = NextAnswer()) {
            const auto parsed = ParseAnswer(*line);
            // A line that parses as no answer, or names a button this box lacks, gives the box's
            // default; for example "Retry" on a Yes/No box yields defaultAnswer.
            answer = parsed && Offers(message.buttons, *parsed) ? *parsed : message.defaultAnswer;
            m_unanswered.Answered();
        } else {
            answer = m_unanswered.AnswerFor(message);
        }
    }
    // The record keeps the text with its carriage returns; only the terminal copy is split into
    // lines.
    if (m_messages)
        *m_messages << message.caption << ": " << TerminalLines(message.text) << std::endl;
    UiEvent& event = Record(UiEvent::Kind::Message, message.caption, message.text);
    event.buttons = message.buttons;
    event.icon = message.icon;
    event.answer = AnswerName(answer);
    return answer;
}

std::optional<std::string> ScriptedUi::InputBox(const std::string& caption,
                                                const std::string& prompt,
                                                const std::string& initial) {
    auto answer = AnswerText(caption, prompt, initial);
    if (m_messages) *m_messages << caption << ": " << prompt << std::endl;
    // A cancelled input is recorded as "Cancel", the same as a typed "Cancel".
    Record(UiEvent::Kind::Input, caption, prompt).answer = answer.value_or("Cancel");
    return answer;
}

std::optional<std::string> ScriptedUi::ChooseDirectory(const std::string& caption,
                                                       const std::string& start) {
    // The default caption is also what AnswerText and the record receive.
    const std::string shown = caption.empty() ? "Select a Directory" : caption;
    auto answer = AnswerText(shown, {}, start);
    if (m_messages) *m_messages << shown << ": " << start << std::endl;
    Record(UiEvent::Kind::Directory, shown, start).answer = answer.value_or("Cancel");
    return answer;
}

std::optional<std::string> ScriptedUi::ChooseOpenFile(const std::string& title,
                                                      const std::string& filter,
                                                      const std::string& initialDirectory,
                                                      const std::string& fileName) {
    (void)filter;
    (void)fileName;
    // Nobody can pick a file for the user: unanswered, the dialog is cancelled.
    std::optional<std::string> answer;
    // Unlike AnswerText, an empty queue does not consult UnansweredQuestions: the dialog is simply
    // cancelled.
    if (auto line = NextAnswer()) {
        m_unanswered.Answered();
        if (platform::lowerCase(*line) != "cancel") answer = std::move(line);
    }
    if (m_messages) *m_messages << title << ": " << initialDirectory << std::endl;
    Record(UiEvent::Kind::OpenFile, title, initialDirectory).answer = answer.value_or("Cancel");
    return answer;
}

void ScriptedUi::SetProgressCaption(const std::string& caption) {
    m_progressCaption = caption;
    Record(UiEvent::Kind::ProgressCaption, {}, caption);
    ReportProgress(caption);
}

void ScriptedUi::SetProgressStatus(const std::string& status) {
    Record(UiEvent::Kind::ProgressStatus, {}, status);
    // Every status is recorded, but an empty one is not echoed.
    if (!status.empty()) ReportProgress("  " + status);
}

void ScriptedUi::SetArchiveGauge(int percent) {
    m_archiveGauge = percent;
}

void ScriptedUi::SetRunGauge(int percent) {
    // Only changes are echoed, and only while the progress window is shown; the value is stored
    // either way, so with the window shown and the gauge at 0, the values 40, 40 and 55 print
    // "40%" and then "55%".
    if (percent != m_runGauge && m_progressVisible)
        ReportProgress("  " + std::to_string(percent) + "%");
    m_runGauge = percent;
}

void ScriptedUi::SetCopyAnimation(bool) {}

// The recorded caption is the last one set, even if it was set before the window appeared.
void ScriptedUi::ShowProgress() {
    m_progressVisible = true;
    Record(UiEvent::Kind::ProgressShown, {}, m_progressCaption);
}

void ScriptedUi::HideProgress() {
    m_progressVisible = false;
    Record(UiEvent::Kind::ProgressHidden, {}, m_progressCaption);
}

void ScriptedUi::SetApplicationTitle(const std::string& title) {
    m_title = title;
    Record(UiEvent::Kind::ApplicationTitle, {}, title);
}

void ScriptedUi::MinimizeApplication() {
    m_minimized = true;
    Record(UiEvent::Kind::Minimized, {}, {});
}

void ScriptedUi::RestoreApplication() {
    m_minimized = false;
    Record(UiEvent::Kind::Restored, {}, {});
}

Answer ScriptedUi::ShowWarningList(const std::vector<std::string>& lines, WarningListMode mode) {
    ++m_warningLists;
    Answer answer = Answer::Ok;
    if (mode == WarningListMode::Question) {
        // A question list defaults to Yes; only a line parsed as No changes that, and a line is
        // used up whatever it says.
        answer = Answer::Yes;
        if (const auto line = NextAnswer())
            if (ParseAnswer(*line) == Answer::No) answer = Answer::No;
    }
    if (m_messages) {
        *m_messages << "WARNING:";
        for (const std::string& line : lines) *m_messages << "\n  " << line;
        *m_messages << std::endl;
    }
    UiEvent& event = Record(UiEvent::Kind::WarningList, "WARNING", {});
    event.lines = lines;
    event.buttons = mode == WarningListMode::Question ? MessageButtons::YesNo : MessageButtons::Ok;
    event.answer = AnswerName(answer);
    return answer;
}

void ScriptedUi::SetBusyCursor(bool busy) {
    // Kept as a depth, so nested busy sections need matching calls; BusyCursorShown is true while
    // there have been more true calls than false ones.
    m_busy += busy ? 1 : -1;
}

void ScriptedUi::Pump() {
    ++m_pumps;
    // Each pump counts as work done for UnansweredQuestions; with CancelAtPump(3) the third Pump
    // calls PressCancel, and the default of 0 never matches because counting starts at 1.
    m_unanswered.WorkDone();
    if (m_pumps == m_cancelAtPump) PressCancel();
}

}  // namespace brx::core
