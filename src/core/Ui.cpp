/*
 * Lists each button set's answers in display order, and derives from that list whether an answer
 * is offered and which one Escape gives; also reads a typed answer word without regard to case.
 */
#include "core/Ui.h"

#include <algorithm>
#include <cctype>

#include "platform/WindowsNames.h"

namespace brx::core {

std::vector<Answer> AnswersOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return {Answer::Ok};
        case MessageButtons::YesNo:
            return {Answer::Yes, Answer::No};
        case MessageButtons::OkCancel:
            return {Answer::Ok, Answer::Cancel};
        case MessageButtons::RetryCancel:
            return {Answer::Retry, Answer::Cancel};
    }
    // Reached only for a value outside the enum; it falls back to a single OK.
    return {Answer::Ok};
}

bool Offers(MessageButtons buttons, Answer answer) {
    const std::vector<Answer> answers = AnswersOf(buttons);
    return std::find(answers.begin(), answers.end(), answer) != answers.end();
}

Answer EscapeAnswer(MessageButtons buttons) {
    // The last button is the way out, so YesNo gives No and RetryCancel gives Cancel.
    return AnswersOf(buttons).back();
}

std::optional<Answer> ParseAnswer(const std::string& word) {
    const std::string lower = platform::lowerCase(word);
    if (lower == "yes" || lower == "y") return Answer::Yes;
    if (lower == "no" || lower == "n") return Answer::No;
    if (lower == "ok") return Answer::Ok;
    if (lower == "cancel") return Answer::Cancel;
    if (lower == "retry") return Answer::Retry;
    return std::nullopt;
}

}  // namespace brx::core
