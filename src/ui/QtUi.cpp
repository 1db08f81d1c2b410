/*
 * Puts the program's dialogs and progress reporting on Qt widgets. Every question first passes
 * through TakeAnswer: queued answer lines stand in for the user, an empty queue in scripted mode
 * leaves the reply to m_unanswered, and only with neither is a real dialog shown. The progress
 * window, warning list and choosers are built on first use, after HaveApplication has had the
 * chance to create the QApplication, and SetMainWindow moves the first two under the main window.
 */
#include "ui/QtUi.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/WindowsNames.h"

namespace brx::ui {

using core::Answer;
using core::MessageButtons;
using core::MessageIcon;

namespace {

// Any value outside the listed answers falls back to Ok.
QMessageBox::StandardButton QtButton(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Retry:
            return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(const core::Message& message, QWidget* parent) {
    // Texts keep the carriage returns of the program's messages; Qt breaks lines on "\n".
    QString text = QString::fromStdString(message.text);
    // The pairs are replaced first: replacing lone '\r' first would turn "a\r\nb" into "a\n\nb",
    // one empty line too many.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    auto box =
        std::make_unique<QMessageBox>(QtIcon(message.icon), QString::fromStdString(message.caption),
                                      text, QMessageBox::NoButton, parent);
    // The box starts with no buttons and gets exactly the standard buttons of the message's
    // answers, in the order AnswersOf gives them.
    for (Answer answer : core::AnswersOf(message.buttons)) box->addButton(QtButton(answer));
    box->setDefaultButton(QtButton(message.defaultAnswer));
    return box;
}

std::unique_ptr<QInputDialog> BuildInputBox(const std::string& caption, const std::string& prompt,
                                            const std::string& initial, QWidget* parent) {
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(QString::fromStdString(caption));
    dialog->setLabelText(QString::fromStdString(prompt));
    dialog->setTextValue(QString::fromStdString(initial));
    return dialog;
}

QString QtFileFilter(const std::string& filter) {
    // Pairs of description and patterns become Qt's form: "Text|*.txt;*.log|All|*.*" gives "Text
    // (*.txt *.log);;All (*.*)", and an unpaired last part is dropped.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters.join(";;");
}

QtUi::QtUi(platform::Files& files, std::function<void()> ensureApplication)
    : m_files(files), m_ensureApplication(std::move(ensureApplication)) {}

bool QtUi::HaveApplication() {
    // The callback runs only when no application exists yet; the result says whether one exists
    // afterwards, since the callback may still leave none.
    if (!QApplication::instance() && m_ensureApplication) m_ensureApplication();
    return QApplication::instance() != nullptr;
}

ProgressWindow& QtUi::Progress() {
    // Built once and kept; its parent is m_main as it is at this moment, which may still be null
    // before SetMainWindow.
    if (!m_progress) {
        HaveApplication();
        m_progress = new ProgressWindow(m_main);
        // Cancel on the window, by button or by reject, is routed to PressCancel.
        m_progress->SetCancelHandler([this] { PressCancel(); });
    }
    return *m_progress;
}

SelectDirectory& QtUi::DirectoryChooser() {
    if (!m_directoryChooser) {
        HaveApplication();
        m_directoryChooser = new SelectDirectory(m_files, m_main);
    }
    return *m_directoryChooser;
}

OpenFileDialog& QtUi::FileChooser() {
    if (!m_fileChooser) {
        HaveApplication();
        m_fileChooser = new OpenFileDialog(m_files, m_main);
    }
    return *m_fileChooser;
}

WarningList& QtUi::Warnings() {
    if (!m_warnings) {
        HaveApplication();
        m_warnings = new WarningList(m_main);
    }
    return *m_warnings;
}

QtUi::~QtUi() {
    // Deleting a null pointer does nothing, so windows that were never built are skipped.
    delete m_progress.data();
    delete m_warnings.data();
}

void QtUi::SetMainWindow(QWidget* window) {
    m_main = window;
    // Both windows belong to the main window, so they sit over it and share its task-bar entry.
    Progress().setParent(window, Progress().windowFlags());
    Warnings().setParent(window, Warnings().windowFlags());
}

QtUi::AnswerSource QtUi::TakeAnswer(const std::string& caption, const std::string& text,
                                    std::string& line) {
    // With no queued lines and scripting off, a real dialog is shown; otherwise the question is
    // logged to m_shown and either answered by m_unanswered when the queue is empty, or by the
    // first queued line, which is removed.
    if (m_answers.empty() && !m_scripted) return AnswerSource::Dialog;
    m_shown.push_back(caption + ": " + text);
    if (m_answers.empty()) return AnswerSource::Nobody;
    line = std::move(m_answers.front());
    m_answers.pop_front();
    m_unanswered.Answered();
    return AnswerSource::Queued;
}

Answer QtUi::ShowMessage(const core::Message& message) {
    std::string line;
    switch (TakeAnswer(message.caption, message.text, line)) {
        case AnswerSource::Queued: {
            // A queued line that names no answer, or names one the box does not offer such as
            // "Retry" on a Yes/No box, gives the message's default answer.
            const auto named = core::ParseAnswer(line);
            return named && core::Offers(message.buttons, *named) ? *named : message.defaultAnswer;
        }
        case AnswerSource::Nobody:
            return m_unanswered.AnswerFor(message);
        case AnswerSource::Dialog:
            break;
    }
    HaveApplication();
    const auto box = BuildMessageBox(message, m_main);
    const std::vector<Answer> answers = core::AnswersOf(message.buttons);
    // exec returns the pressed standard button, which is matched here against the offered answers
    // only.
    const int pressed = box->exec();
    for (Answer answer : answers)
        if (pressed == QtButton(answer)) return answer;
    // Closed by Escape or the title bar: the box's way out.
    return core::EscapeAnswer(message.buttons);
}

bool QtUi::ConfirmFormat(const std::string& caption, const std::string& text) {
    std::string line;
    switch (TakeAnswer(caption, text, line)) {
        case AnswerSource::Queued:
            // An empty line or exactly "Start" confirms the format; any other line declines it.
            return line.empty() || line == "Start";
        case AnswerSource::Nobody:
            // "Start" is the text offered as default, so the format is confirmed only when
            // m_unanswered hands that text back.
            return m_unanswered.TextFor(caption, text, "Start") ==
                   std::optional<std::string>("Start");
        case AnswerSource::Dialog:
            break;
    }
    HaveApplication();
    QDialog dialog(m_main);
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.setFixedSize(300, 110);
    auto* label = new QLabel(QString::fromStdString(text), &dialog);
    label->setWordWrap(true);
    label->setGeometry(12, 10, 276, 48);
    auto* startButton = new QPushButton("&Start", &dialog);
    startButton->setGeometry(104, 70, 88, 28);
    auto* closeButton = new QPushButton("&Close", &dialog);
    closeButton->setGeometry(200, 70, 88, 28);
    QObject::connect(startButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Only the Start button accepts; Close or any other way of rejecting the dialog declines.
    return dialog.exec() == QDialog::Accepted;
}

std::optional<std::string> QtUi::InputBox(const std::string& caption, const std::string& prompt,
                                          const std::string& initial) {
    std::string line;
    switch (TakeAnswer(caption, prompt, line)) {
        case AnswerSource::Queued:
            // "cancel" in any letter case cancels, an empty line keeps the initial text, and any
            // other line is returned as the text.
            if (platform::upperCase(line) == "CANCEL") return std::nullopt;
            return line.empty() ? initial : line;
        case AnswerSource::Nobody:
            return m_unanswered.TextFor(caption, prompt, initial);
        case AnswerSource::Dialog:
            break;
    }
    HaveApplication();
    const auto dialog = BuildInputBox(caption, prompt, initial, m_main);
    // Rejecting the dialog gives nullopt, while accepting an emptied field gives an empty string.
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const QString text = dialog->textValue();
    return text.toStdString();
}

std::optional<std::string> QtUi::ChooseDirectory(const std::string& caption,
                                                 const std::string& start) {
    const std::string shownCaption = caption.empty() ? kSelectDirectoryTitle : caption;
    // A caller that names no folder gets the one chosen last.
    const std::string opening = start.empty() ? m_lastDirectory : start;
    std::string line;
    std::optional<std::string> chosen;
    switch (TakeAnswer(shownCaption, opening, line)) {
        case AnswerSource::Queued:
            if (platform::upperCase(line) == "CANCEL") return std::nullopt;
            chosen = line.empty() ? opening : line;
            break;
        case AnswerSource::Nobody:
            // No prompt text is passed here, only the caption and the opening folder as the
            // default.
            chosen = m_unanswered.TextFor(shownCaption, {}, opening);
            break;
        case AnswerSource::Dialog: {
            SelectDirectory& dialog = DirectoryChooser();
            dialog.SetPath(opening);
            if (dialog.Choose(shownCaption)) chosen = dialog.Path();
            break;
        }
    }
    // The last folder is remembered whichever source chose it, and a cancelled choice leaves it as
    // it was.
    if (chosen) m_lastDirectory = *chosen;
    return chosen;
}

std::optional<std::string> QtUi::ChooseOpenFile(const std::string& title, const std::string& filter,
                                                const std::string& initialDirectory,
                                                const std::string& fileName) {
    std::string line;
    switch (TakeAnswer(title, initialDirectory, line)) {
        case AnswerSource::Queued:
            // Unlike InputBox, an empty queued line cancels here instead of taking a default.
            if (line.empty() || platform::upperCase(line) == "CANCEL") return std::nullopt;
            return line;
        case AnswerSource::Nobody:
            // Nobody can pick a file for the user.
            return std::nullopt;
        case AnswerSource::Dialog:
            break;
    }
    return FileChooser().Choose(title, filter, initialDirectory, fileName);
}

void QtUi::SetProgressCaption(const std::string& caption) {
    Progress().setWindowTitle(QString::fromStdString(caption));
}

void QtUi::SetProgressStatus(const std::string& status) {
    Progress().SetStatus(QString::fromStdString(status));
}

void QtUi::SetArchiveGauge(int percent) {
    Progress().ShowArchivePercent(percent);
}

void QtUi::SetRunGauge(int percent) {
    // Only the bar is set; the task-bar title catches up at the next ShowArchivePercent.
    Progress().RunBar()->setValue(percent);
}

void QtUi::SetCopyAnimation(bool running) {
    if (running)
        Progress().Animation()->Start();
    else
        Progress().Animation()->Stop();
}

void QtUi::ShowProgress() {
    Progress().show();
    Progress().raise();
}

void QtUi::HideProgress() {
    Progress().hide();
}

bool QtUi::ProgressVisible() const {
    // Unlike the other progress calls, this does not build the window, so it reports false before
    // any progress was shown.
    return m_progress && m_progress->isVisible();
}

void QtUi::SetApplicationTitle(const std::string& title) {
    if (m_main) m_main->setWindowTitle(QString::fromStdString(title));
}

void QtUi::MinimizeApplication() {
    ui::MinimizeApplication();
}

void QtUi::RestoreApplication() {
    if (m_main) m_main->showNormal();
}

bool QtUi::ApplicationMinimized() const {
    return m_main && m_main->isMinimized();
}

Answer QtUi::ShowWarningList(const std::vector<std::string>& lines, core::WarningListMode mode) {
    QStringList shown;
    for (const std::string& line : lines) shown << QString::fromStdString(line);
    const bool question = mode == core::WarningListMode::Question;
    // The list is filled even when a queued or scripted answer then skips showing it.
    Warnings().SetMode(question ? WarningList::Mode::Question : WarningList::Mode::Notice);
    Warnings().SetLines(shown);
    std::string line;
    if (TakeAnswer("WARNING", shown.join('\n').toStdString(), line) != AnswerSource::Dialog) {
        if (!question) return Answer::Ok;
        // In question mode only a line that ParseAnswer reads as No declines; when nobody answers,
        // the line stays empty.
        return core::ParseAnswer(line) == Answer::No ? Answer::No : Answer::Yes;
    }
    const int result = Warnings().exec();
    if (!question) return Answer::Ok;
    return result == QDialog::Accepted ? Answer::Yes : Answer::No;
}

void QtUi::SetBusyCursor(bool busy) {
    if (!QApplication::instance()) return;
    // Calls nest: true, true, false keeps the wait cursor and a second false restores it; a false
    // at zero is ignored, and without an application the count is left unchanged.
    if (busy) {
        if (m_busy++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busy > 0 && --m_busy == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void QtUi::Pump() {
    // m_unanswered is told of progress on every pump, even when no application exists to process
    // events.
    m_unanswered.WorkDone();
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace brx::ui
