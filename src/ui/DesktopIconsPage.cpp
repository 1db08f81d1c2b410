/*
 * Builds the Desktop Icons widget around forms::DesktopIcons. The icon list is rebuilt from the
 * model's icon titles. Choosing a row has the model select that icon, then copies the model's
 * title and item flags into the edit and check boxes. Create copies the edit and boxes into the
 * model and asks it to create the icon. Every model call goes through RunGuarded.
 */
#include "ui/DesktopIconsPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/Guarded.h"

namespace brx::ui {

DesktopIconsPage::DesktopIconsPage(core::Program& program, QWidget* parent)
    : QWidget(parent), m_program(program), m_icons(program) {
    setObjectName("desktopIconsPage");
    BuildControls();
}

void DesktopIconsPage::BuildControls() {
    auto* text = new QLabel(forms::kDesktopIconsText, this);
    text->setWordWrap(true);
    auto* titleLabel = new QLabel(forms::kIconTitleLabel, this);
    m_title = new QLineEdit(this);
    m_title->setObjectName("iconTitleEdit");
    titleLabel->setBuddy(m_title);
    auto* listLabel = new QLabel(forms::kExistingIconsLabel, this);
    listLabel->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName("desktopIconList");
    listLabel->setBuddy(m_list);
    connect(m_list, &QListWidget::itemClicked, this, &DesktopIconsPage::SelectIcon);
    // Both a click and a change of current row select; the click covers choosing the row that is
    // already current. Row -1, as after clearing, is ignored.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) SelectIcon();
    });

    auto* boxes = new QGridLayout;
    for (int item = 0; item < forms::kIconItems; ++item) {
        m_boxes[item] = new QCheckBox(forms::kIconItemCaptions[item], this);
        m_boxes[item]->setObjectName(QString("iconItem%1").arg(item));
        // A box keeps its whole caption; the icon list takes what room is left.
        m_boxes[item]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // The boxes fill three rows per column: item 4 lands in row 1, column 1.
        boxes->addWidget(m_boxes[item], item % 3, item / 3);
    }
    m_create = new QPushButton(forms::kCreateIconButton, this);
    m_create->setObjectName("createIconButton");
    connect(m_create, &QPushButton::clicked, this, &DesktopIconsPage::CreateIcon);

    auto* left = new QVBoxLayout;
    left->addWidget(titleLabel);
    left->addWidget(m_title);
    left->addLayout(boxes);
    left->addWidget(m_create, 0, Qt::AlignLeft);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(listLabel);
    right->addWidget(m_list, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 0);
    columns->addLayout(right, 1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(text);
    page->addLayout(columns, 1);
}

void DesktopIconsPage::Guarded(const std::function<void()>& action) {
    RunGuarded(m_program, action);
}

void DesktopIconsPage::Refresh() {
    Guarded([this] { m_icons.Open(); });
    ShowIcons();
}

void DesktopIconsPage::ShowIcons() {
    // Blocking the list's signals keeps clear and addItem from firing currentRowChanged and
    // selecting an icon mid-rebuild.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const std::string& title : m_icons.icons) m_list->addItem(QString::fromStdString(title));
}

void DesktopIconsPage::ShowSelection() {
    m_title->setText(QString::fromStdString(m_icons.title));
    for (int item = 0; item < forms::kIconItems; ++item)
        m_boxes[item]->setChecked(m_icons.items[item]);
}

void DesktopIconsPage::SelectIcon() {
    const int row = m_list->currentRow();
    // With no current row the model is not asked and the fields keep their contents.
    if (row < 0) return;
    Guarded([&] { m_icons.Select(row); });
    ShowSelection();
}

void DesktopIconsPage::CreateIcon() {
    // The model takes the edit and boxes just before creating, so it sees exactly what is on
    // screen.
    m_icons.title = m_title->text().toStdString();
    for (int item = 0; item < forms::kIconItems; ++item)
        m_icons.items[item] = m_boxes[item]->isChecked();
    // The list is rebuilt afterwards so a newly created icon appears in it.
    Guarded([this] { m_icons.CreateIcon(); });
    // The page keeps what the user typed and ticked, whatever came of it.
    ShowIcons();
}

}  // namespace brx::ui
