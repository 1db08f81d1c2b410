#include "core/UnansweredQuestions.h"

namespace brx::core {

bool UnansweredQuestions::Repeats(const std::string& question) {
    const bool repeats = m_last && *m_last == question;
    m_repeats = repeats ? m_repeats + 1 : 0;
    m_last = question;
    return repeats;
}

namespace {

// A disk changer may need a few tries (the disk it put in was not the one asked for), but one
// that never gets there must not keep the run asking for ever.
constexpr int kDiskChangerTries = 10;

bool IsDriveQuestion(const std::string& caption, const std::string& prompt) {
    for (const DriveQuestion& question : {kDiskDriveQuestion, kDisketteDriveQuestion})
        if (caption == question.caption && prompt == question.prompt) return true;
    return false;
}

}  // namespace

Answer UnansweredQuestions::AnswerFor(const Message& message) {
    if (message.buttons == MessageButtons::Ok) return Answer::Ok;
    const std::string question = std::to_string(static_cast<int>(message.buttons)) + '\n' +
                                 message.caption + '\n' + message.text;
    const bool repeats = Repeats(question);
    if (message.diskRequest && m_diskChanger) {
        if (m_repeats >= kDiskChangerTries || !m_diskChanger(message))
            return EscapeAnswer(message.buttons);
        return AnswersOf(message.buttons).front();
    }
    if (message.diskRequest || repeats) return EscapeAnswer(message.buttons);
    return message.defaultAnswer;
}

std::optional<std::string> UnansweredQuestions::TextFor(const std::string& caption,
                                                        const std::string& prompt,
                                                        const std::string& initial) {
    const bool repeats = Repeats("text\n" + caption + '\n' + prompt + '\n' + initial);
    if (repeats || IsDriveQuestion(caption, prompt)) return std::nullopt;
    return initial;
}

}  // namespace brx::core
