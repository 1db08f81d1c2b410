/*
 * A fixed-size dialog sized to its lines of text. SizeWarningList works out the list height, the
 * window height and the top of the buttons, and FitToLines applies them with absolute geometry and
 * no layout. FitToLines runs after each change of mode or lines, and also on show, on gaining
 * activation and on resize. The m_fitting flag is needed because setFixedSize itself causes a
 * resizeEvent, which calls FitToLines again.
 */
#include "ui/WarningList.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScreen>

namespace brx::ui {

namespace {
// The window is 440 pixels wide, and 90 pixels of it go to the frame and the buttons. The buttons'
// top sits 57 pixels above the window's bottom, and a list that is too tall is cut to 10 lines.
constexpr int kWidth = 440;
constexpr int kFrameAndButtons = 90;
constexpr int kButtonFromBottom = 57;
constexpr int kCutLines = 10;
}  // namespace

WarningListSize SizeWarningList(int lineCount, int screenHeight) {
    // Example: 20 lines on a screen 768 pixels high give 260 ≤ 678, so the list is 260, the window
    // 350 and the buttons' top 293. Example: 60 lines on a screen 600 pixels high give 780 > 510,
    // so the list is 130, the window 220 and the buttons' top 163. With no lines, the list is 0,
    // the window 90 and the buttons' top 33.
    int listHeight = lineCount * WarningList::kLineHeight;
    if (listHeight > screenHeight - kFrameAndButtons)
        listHeight = kCutLines * WarningList::kLineHeight;
    const int windowHeight = listHeight + kFrameAndButtons;
    return {listHeight, windowHeight, windowHeight - kButtonFromBottom};
}

WarningList::WarningList(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_list(new QListWidget(this)),
      m_no(new QPushButton("&No", this)),
      m_yes(new QPushButton("&Yes", this)) {
    setWindowTitle("WARNING");
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(true);
    QPalette palette = m_list->palette();
    // The list takes the button colour as its background, so it blends into the dialog.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_list->setPalette(palette);
    // Lines are 13 pixels high: a font that fits them.
    QFont font = m_list->font();
    font.setPixelSize(11);
    m_list->setFont(font);
    // The style sheet fixes each item at kLineHeight pixels, so the heights worked out by
    // SizeWarningList hold whole lines.
    m_list->setStyleSheet("QListWidget::item { height: 13px; padding: 0px; margin: 0px; }");
    // Scrolling moves by whole items, so a cut list always shows whole lines.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_yes->setDefault(true);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    // Notice mode hides Yes and captions No as "&OK".
    SetMode(Mode::Notice);
    FitToLines();
}

void WarningList::SetMode(Mode mode) {
    m_mode = mode;
    const bool question = mode == Mode::Question;
    m_no->setText(question ? "&No" : "&OK");
    m_no->setDefault(!question);
    m_yes->setDefault(question);
    m_yes->setVisible(question);
    FitToLines();
}

void WarningList::SetLines(const QStringList& lines) {
    m_list->clear();
    m_list->addItems(lines);
    FitToLines();
}

int WarningList::ScreenHeight() const {
    if (m_screenHeight > 0) return m_screenHeight;
    const QScreen* shown = screen();
    // When the window has no screen yet, a height of 600 is assumed.
    return shown ? shown->geometry().height() : 600;
}

void WarningList::FitToLines() {
    // This guard stops the nested call that setFixedSize causes through resizeEvent.
    if (m_fitting) return;
    m_fitting = true;
    const WarningListSize size = SizeWarningList(m_list->count(), ScreenHeight());
    setFixedSize(kWidth, size.windowHeight);
    m_list->setGeometry(12, 16, kWidth - 24, size.listHeight);
    const bool question = m_mode == Mode::Question;
    // In a notice, OK is centred at (440 − 100) / 2 = 170. In a question, No sits at 70 and Yes at
    // 270.
    m_no->setGeometry(question ? 70 : (kWidth - 100) / 2, size.buttonTop, 100, 28);
    m_yes->setGeometry(270, size.buttonTop, 100, 28);
    m_fitting = false;
}

void WarningList::showEvent(QShowEvent* event) {
    FitToLines();
    QDialog::showEvent(event);
}

void WarningList::changeEvent(QEvent* event) {
    // Only gaining activation refits the window; losing it does not.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FitToLines();
    QDialog::changeEvent(event);
}

void WarningList::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitToLines();
}

}  // namespace brx::ui
