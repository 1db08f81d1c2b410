/*
 * Builds the Backup Manager widget and mirrors forms::BackupManager in it. User actions call the
 * manager through Guarded and then redisplay. The buttons, spin boxes, rename edits and column
 * resizes all work this way. The page then reads the manager's rows, or the program settings for
 * the numbers and column widths. The m_showing flag marks updates the page makes itself. While it
 * is set, column resizes, spin-box changes and item edits are not passed to the manager, so
 * redisplaying does not echo back as a user change. The manager's preferenceChanged callback is
 * re-emitted as this widget's signal.
 */
#include "ui/BackupManagerPage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Error.h"
#include "ui/Guarded.h"

namespace brx::ui {

BackupManagerPage::BackupManagerPage(core::Program& program, QWidget* parent)
    : QWidget(parent), m_program(program), m_manager(program) {
    setObjectName("backupManagerPage");
    // The manager reports through this callback, and the page turns it into its Qt signal for the
    // dialog.
    m_manager.preferenceChanged = [this] { emit preferenceChanged(); };
    BuildControls();
    // Shows the captions at once, before any Refresh has filled the list.
    ShowColumnCaptions();
}

void BackupManagerPage::BuildControls() {
    m_title = new QLabel(forms::kManagerTitle, this);
    m_title->setObjectName("backupManagerTitle");
    m_title->setStyleSheet("color: blue; font-weight: bold;");

    m_list = new QTreeWidget(this);
    m_list->setObjectName("backupSetList");
    m_list->setColumnCount(3);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter watches presses on the viewport so that a click on empty space can clear the
    // selection.
    m_list->viewport()->installEventFilter(this);
    m_title->setBuddy(m_list);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &BackupManagerPage::UpdateButtons);
    connect(m_list, &QTreeWidget::itemChanged, this, &BackupManagerPage::ItemEdited);
    // ShowRows also resizes sections when it applies the saved widths; the m_showing check lets
    // only user drags reach the manager.
    connect(m_list->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (!m_showing) m_manager.ColumnResized(column, width);
            });

    m_rename = new QPushButton("&Rename", this);
    m_rename->setObjectName("renameSetButton");
    m_rename->setToolTip(forms::kRenameHint);
    m_add = new QPushButton("&Add", this);
    m_add->setObjectName("addSetButton");
    m_add->setToolTip(forms::kAddHint);
    m_delete = new QPushButton("&Delete", this);
    m_delete->setObjectName("deleteSetButton");
    m_delete->setToolTip(forms::kDeleteHint);
    connect(m_rename, &QPushButton::clicked, this, &BackupManagerPage::StartRename);
    connect(m_add, &QPushButton::clicked, this, &BackupManagerPage::AddSet);
    connect(m_delete, &QPushButton::clicked, this, &BackupManagerPage::DeleteSelected);

    auto* maximumLabel = new QLabel("Maximum Backups:", this);
    m_maximum = new QSpinBox(this);
    m_maximum->setObjectName("maximumBackupsBox");
    m_maximum->setRange(0, forms::kMaximumLimit);
    m_maximum->setToolTip(forms::kMaximumHint);
    // A number counts once it is entered, not at every digit typed on the way to it.
    m_maximum->setKeyboardTracking(false);
    maximumLabel->setBuddy(m_maximum);
    auto* keepLabel = new QLabel("Keep:", this);
    m_keep = new QSpinBox(this);
    m_keep->setObjectName("keepBox");
    m_keep->setRange(0, forms::kKeepLimit);
    m_keep->setToolTip(forms::kKeepHint);
    m_keep->setKeyboardTracking(false);
    keepLabel->setBuddy(m_keep);
    // After the manager has handled the value, ShowNumbers rewrites both boxes from
    // settings.maxNum and settings.keep, so they show whatever the manager left there, also after
    // a failure caught by Guarded.
    connect(m_maximum, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_showing) return;
        Guarded([&] { m_manager.MaximumChanged(value); });
        ShowNumbers();
    });
    connect(m_keep, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_showing) return;
        Guarded([&] { m_manager.KeepChanged(value); });
        ShowNumbers();
    });

    // The buttons go below the list, so that the list has the page's whole width and its three
    // columns show at their usual widths without scrolling.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_rename);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(maximumLabel);
    numbers->addWidget(m_maximum);
    numbers->addSpacing(16);
    numbers->addWidget(keepLabel);
    numbers->addWidget(m_keep);
    numbers->addStretch();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_title);
    page->addWidget(m_list, 1);
    page->addLayout(buttons);
    page->addLayout(numbers);
    UpdateButtons();
}

// Every call into the manager goes through this one wrapper around RunGuarded.
void BackupManagerPage::Guarded(const std::function<void()>& action) {
    RunGuarded(m_program, action);
}

void BackupManagerPage::ShowColumnCaptions() {
    // The first caption comes from the manager; columns 1 and 2 take forms::kManagerColumns, whose
    // entry 0 is not used here.
    QStringList captions{QString::fromStdString(m_manager.FirstColumnCaption())};
    for (int column = 1; column < 3; ++column) captions << forms::kManagerColumns[column];
    m_list->setHeaderLabels(captions);
}

void BackupManagerPage::Refresh() {
    Guarded([this] { m_manager.Refresh(); });
    ShowRows();
    ShowNumbers();
}

void BackupManagerPage::ShowRows() {
    // Set before clearing because setFlags on a new item emits itemChanged, which ItemEdited would
    // otherwise take as a rename.
    m_showing = true;
    m_list->clear();
    const auto& rows = m_manager.Rows();
    for (const backup::SetRow& row : rows) {
        auto* item = new QTreeWidgetItem(
            m_list, {QString::fromStdString(row.name), QString::fromStdString(row.parent),
                     QString::fromStdString(row.modified)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    ShowColumnCaptions();
    // The widths come from settings.columnWidths and are applied while m_showing is still set, so
    // they are not reported back as resizes.
    for (int column = 0; column < 3; ++column)
        m_list->setColumnWidth(column, m_program.settings.columnWidths[column]);
    m_showing = false;
    // Clearing dropped the selection, so Rename and Delete end up disabled until a row is picked
    // again.
    UpdateButtons();
}

void BackupManagerPage::ShowNumbers() {
    m_showing = true;
    m_maximum->setValue(m_program.settings.maxNum);
    m_keep->setValue(m_program.settings.keep);
    m_showing = false;
}

int BackupManagerPage::SelectedRow() const {
    const auto selected = m_list->selectedItems();
    // Answers -1 unless exactly one row is selected; otherwise it gives the row's index, which
    // matches the manager's row order because ShowRows adds rows in that order.
    if (selected.size() != 1) return -1;
    return m_list->indexOfTopLevelItem(selected.front());
}

void BackupManagerPage::UpdateButtons() {
    const bool one = SelectedRow() >= 0;
    m_rename->setEnabled(one);
    m_delete->setEnabled(one);
    // The first caption is refreshed on every selection change, not only when rows are rebuilt.
    if (m_list->headerItem())
        m_list->headerItem()->setText(0, QString::fromStdString(m_manager.FirstColumnCaption()));
}

void BackupManagerPage::DeleteSelected() {
    const int row = SelectedRow();
    if (row < 0) return;
    // The list is rebuilt even if the delete failed, so it always shows the manager's current
    // rows.
    Guarded([&] { m_manager.Delete(row); });
    ShowRows();
}

void BackupManagerPage::StartRename() {
    const int row = SelectedRow();
    if (row < 0) return;
    m_list->setFocus();
    // Only column 0 is opened for editing; ItemEdited receives the result.
    m_list->editItem(m_list->topLevelItem(row), 0);
}

void BackupManagerPage::ItemEdited(QTreeWidgetItem* item, int column) {
    // Edits made while showing and edits to other columns are ignored.
    if (m_showing || column != 0) return;
    const int row = m_list->indexOfTopLevelItem(item);
    const std::string name = item->text(0).toStdString();
    // The editor is still closing; the list is rebuilt once it has gone.
    QTimer::singleShot(0, this, [this, row, name] {
        // Row and name were copied into the lambda by value, since ShowRows destroys the item.
        Guarded([&] { m_manager.Rename(row, name); });
        ShowRows();
    });
}

void BackupManagerPage::AddSet() {
    Guarded([this] { m_manager.Add(); });
    ShowRows();
}

bool BackupManagerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A press below the last row leaves nothing selected.
        if (!m_list->itemAt(press->position().toPoint())) m_list->clearSelection();
    }
    // The press is still passed on, so normal selection handling follows the clear.
    return QWidget::eventFilter(watched, event);
}

}  // namespace brx::ui
