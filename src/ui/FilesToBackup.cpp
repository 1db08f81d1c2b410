/*
 * Edits one package of files to back up. EditPackage runs FilesToBackupDialog modally, starting it
 * in the folder remembered from the last run. The dialog keeps all state in m_form
 * (forms::FilesToBackup). Each handler changes the form first and then redraws from it through
 * ShowFolder, ShowLists or the list's Sync. Its three stacked pages are the file view (index 0),
 * the masks (1) and the size estimate (2). TickFileListView draws the form's list model and passes
 * tick clicks and double clicks back to it. The folder tree's folderChanged moves the form to a
 * new folder, and the form's MoveTree callback moves the tree, so each side can steer the other.
 */
#include "ui/FilesToBackup.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "forms/MachineFolders.h"
#include "platform/WindowsNames.h"
#include "ui/Extractor.h"
#include "ui/Guarded.h"
#include "ui/HelpWindow.h"

namespace brx::ui {

namespace {

// Side of the tick pictures in pixels; it also sets the list's icon size and goes into the grid
// cell size in Sync.
constexpr int kIconSize = 16;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The tick box of a file: a white box, with a check mark when ticked.
QIcon TickPicture(bool ticked) {
    // The transparent fill leaves only the box visible. The half-pixel coordinates centre the
    // 1-pixel antialiased lines on whole pixels, so the box stays sharp.
    QPixmap picture(kIconSize, kIconSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(64, 64, 64), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (ticked) {
        painter.setPen(QPen(QColor(0, 0, 0), 2));
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 5)}));
    }
    return QIcon(picture);
}

// A page with its folded corner and the file type written on it ("EXE", "TXT").
QIcon FileTypePicture(const QString& type) {
    // 24 by 24 matches the icon size given to the file-type buttons. EXE pages get a blue fill and
    // every other type a white one.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 70), 1));
    painter.setBrush(type == "EXE" ? QColor(210, 225, 255) : QColor(255, 255, 255));
    painter.drawPolygon(QPolygonF({QPointF(4.5, 1.5), QPointF(15.5, 1.5), QPointF(20.5, 6.5),
                                   QPointF(20.5, 22.5), QPointF(4.5, 22.5)}));
    painter.drawPolyline(QPolygonF({QPointF(15.5, 1.5), QPointF(15.5, 6.5), QPointF(20.5, 6.5)}));
    QFont font = painter.font();
    font.setPixelSize(7);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRect(2, 9, 21, 10), Qt::AlignCenter, type);
    return QIcon(picture);
}

// Whatever the user typed, the folder that the program works in afterwards is the last one
// the list showed.
std::string& WorkingFolder() {
    // A function-local static, so there is one value for the whole run, shared by every call of
    // EditPackage; it starts empty.
    static std::string folder;
    return folder;
}

}  // namespace

bool EditPackage(core::Program& program, int packageIndex, std::string& name, QWidget* parent,
                 HelpSystem* help) {
    // The first run, before any folder has been remembered, starts in the program directory.
    if (WorkingFolder().empty()) WorkingFolder() = program.paths.programDirectory;
    FilesToBackupDialog dialog(program, packageIndex, name, WorkingFolder(), help, parent);
    const bool saved = dialog.exec() == QDialog::Accepted;
    // Remembered whether the user pressed OK or Cancel, but only when the list showed a folder; an
    // empty directory keeps the previous value.
    if (!dialog.Form().List().Directory().empty())
        WorkingFolder() = platform::withBackslash(dialog.Form().List().Directory());
    // The caller's name changes only on a save; after Cancel it keeps what was passed in.
    if (saved) name = dialog.Form().name;
    return saved;
}

// --- the tick file list ---------------------------------------------------------------------

TickFileListView::TickFileListView(QWidget* parent)
    : QListWidget(parent), m_ticked(TickPicture(true)), m_unticked(TickPicture(false)) {
    // Fixed object name, so the widget can be found by name.
    setObjectName("TickFileList1");
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    // Items fill a column from top to bottom and then wrap into the next column, giving a
    // multi-column list that reflows on resize.
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Lets the view skip measuring each item; the grid size set in Sync governs the layout anyway.
    setUniformItemSizes(true);
    setIconSize(QSize(kIconSize, kIconSize));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_folder = style()->standardIcon(QStyle::SP_DirIcon);
}

void TickFileListView::Sync() {
    // Without a model there is nothing to show, and the old rows stay.
    if (!m_list) return;
    // Repainting is held off while every row is rebuilt and turned back on once the grid size is
    // set.
    setUpdatesEnabled(false);
    clear();
    // Every column is as wide as the longest name, so no name is cut short; one width for all
    // also keeps a folder of thousands of files quick to lay out.
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const auto& item : m_list->Items()) {
        // A folder always shows the folder icon, whatever its tick flag says.
        const QIcon& icon = item.folder ? m_folder : item.ticked ? m_ticked : m_unticked;
        const QString caption = Q(item.caption);
        widest = std::max(widest, metrics.horizontalAdvance(caption));
        addItem(new QListWidgetItem(icon, caption));
    }
    // Width is the widest caption plus the icon plus 16 pixels of padding, e.g. a 100-pixel name
    // gives 132. Height is the larger of the font height and the icon plus 4, e.g. a 13-pixel font
    // gives 20.
    setGridSize(QSize(widest + kIconSize + 16, std::max(metrics.height(), kIconSize) + 4));
    setUpdatesEnabled(true);
}

// Takes the row's full rectangle and keeps only its left part, as wide as forms::TickAreaWidth
// gives for the screen's horizontal DPI. The row must exist.
QRect TickFileListView::TickArea(int row) const {
    QRect area = visualItemRect(item(row));
    area.setWidth(forms::TickAreaWidth(logicalDpiX()));
    return area;
}

void TickFileListView::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so selection and focus behave as in any list before the tick is
    // considered.
    QListWidget::mousePressEvent(event);
    QListWidgetItem* pressed = itemAt(event->position().toPoint());
    // Only a left press on an actual row, with a model attached, can change a tick.
    if (!m_list || !pressed || event->button() != Qt::LeftButton) return;
    const int index = row(pressed);
    // Folders have no tick, so pressing them only selects.
    if (m_list->Items().at(index).folder) return;
    // A press on the caption, outside the tick area, only selects the row.
    if (!TickArea(index).contains(event->position().toPoint())) return;
    // The model decides the new tick state. Only this row's icon is then redrawn from it, not the
    // whole list.
    m_list->Click(static_cast<std::size_t>(index));
    pressed->setIcon(m_list->Items().at(index).ticked ? m_ticked : m_unticked);
}

void TickFileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidgetItem* clicked = itemAt(event->position().toPoint());
    // The base double-click handler is never called, so the list's default double-click handling
    // does not run.
    if (!m_list || !clicked) return;
    // Opening a folder lists it again: nothing of the old rows may be touched afterwards.
    m_list->DoubleClick(static_cast<std::size_t>(row(clicked)));
}

// --- the dialog -----------------------------------------------------------------------------

FilesToBackupDialog::FilesToBackupDialog(core::Program& program, int packageIndex,
                                         const std::string& name, const std::string& workingFolder,
                                         HelpSystem* help, QWidget* parent)
    : QDialog(parent),
      m_program(program),
      m_form(program, packageIndex, name, workingFolder),
      m_help(help) {
    // Pages are added in this order, so the files, masks and size pages get indices 0, 1 and 2.
    // The setCurrentIndex calls elsewhere rely on these numbers.
    setWindowTitle(kFilesToBackupTitle);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(BuildFilesPage());
    m_pages->addWidget(BuildMasksPage());
    m_pages->addWidget(BuildSizePage());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    resize(640, 440);

    // The model has to be attached before the first ShowFolder, because Sync does nothing without
    // it.
    m_files->SetModel(&m_form.List());
    m_form.MoveTree = [this](const std::string& folder) { m_tree->SetFolder(folder); };
    // Every user move in the tree becomes the form's current folder, and the file list and buttons
    // are then redrawn for it.
    connect(m_tree, &FolderTree::folderChanged, this, [this] {
        m_form.ChangeFolder(m_tree->Folder());
        ShowFolder();
    });
    // With no start folder, the tree opens at the root of the Windows drive.
    m_tree->SetFolder(m_form.StartFolder().empty() ? m_program.paths.windowsDrive + "\\"
                                                   : m_form.StartFolder());
    // The tree may already have stood on that folder, and then tells nobody.
    if (m_form.Folder().empty() && m_tree->Folder() != forms::kNoFolder)
        m_form.ChangeFolder(m_tree->Folder());
    // Settles the list's tick states before anything is first shown.
    m_form.List().ApplyStates();
    ShowFolder();
    ShowLists();
}

QWidget* FilesToBackupDialog::BuildFilesPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("Folders"), 0, 0);
    grid->addWidget(new QLabel("Files"), 0, 1);
    m_tree = new FolderTree(m_program.platform.files());
    m_tree->setObjectName("DirTree1");
    m_files = new TickFileListView;
    grid->addWidget(m_tree, 1, 0);
    grid->addWidget(m_files, 1, 1);
    // The tree and the file list share the width in a 2 to 3 ratio.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);

    auto* select = new QHBoxLayout;
    select->addWidget(new QLabel("Select"));
    // One checkable button per entry of forms::kFileTypeButtons. Its index b is what PressFileType
    // and m_typeButtons use.
    for (std::size_t b = 0; b < forms::kFileTypeButtons.size(); ++b) {
        auto* button = new QToolButton;
        const QString mask = forms::kFileTypeButtons[b].mask;
        // Other buttons are named from their mask without its first two characters, in upper case.
        // For example, a mask "*.exe" gives "FileTypeEXE", and the same "EXE" is drawn on the
        // icon.
        button->setObjectName(b == forms::kAllButton ? "SpeedButton1"
                                                     : "FileType" + mask.mid(2).toUpper());
        // The checked look is rewritten from the form by ShowButtons after every press, so the
        // form has the last word on which buttons stay down.
        button->setCheckable(true);
        button->setToolTip(forms::kFileTypeButtons[b].hint);
        if (b == forms::kAllButton) {
            button->setText("All");
        } else {
            button->setIcon(FileTypePicture(mask.mid(2).toUpper()));
            button->setIconSize(QSize(24, 24));
        }
        connect(button, &QToolButton::clicked, this,
                [this, b](bool down) { PressFileType(b, down); });
        m_typeButtons[b] = button;
        select->addWidget(button);
    }
    m_more = new QPushButton("&More");
    m_more->setToolTip("Add Wildcards to be included or excluded from this directory.");
    select->addWidget(m_more);
    select->addStretch();
    grid->addLayout(select, 2, 0, 1, 2);

    auto* options = new QHBoxLayout;
    m_subdirectories = new QCheckBox("Include &subdirectories");
    // This starting state is overwritten by ShowButtons with the form's includeSubdirectories
    // value.
    m_subdirectories->setChecked(true);
    m_findSize = new QPushButton("&Find Size of Backup");
    m_refresh = new QPushButton("&Refresh List");
    options->addWidget(m_subdirectories);
    options->addStretch();
    options->addWidget(m_findSize);
    options->addWidget(m_refresh);
    grid->addLayout(options, 3, 0, 1, 2);

    auto* bottom = new QHBoxLayout;
    const QString nameHint =
        "What you want to name the backup file that these file will be put into.";
    auto* nameLabel = new QLabel("Name of this Zip Package:");
    nameLabel->setToolTip(nameHint);
    m_name = new QLineEdit(Q(m_form.name));
    m_name->setToolTip(nameHint);
    // The box refuses text beyond forms::kNameLength; single typed characters are also filtered in
    // eventFilter.
    m_name->setMaxLength(forms::kNameLength);
    m_name->installEventFilter(this);
    m_ok = new QPushButton("OK");
    // Makes Enter in the dialog press OK.
    m_ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    auto* helpButton = new QPushButton("&Help");
    bottom->addWidget(nameLabel);
    bottom->addWidget(m_name);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    bottom->addWidget(helpButton);
    grid->addLayout(bottom, 4, 0, 1, 2);

    // A user toggle writes straight into the form. ShowButtons blocks this signal when it sets the
    // box, so redrawing never writes back.
    connect(m_subdirectories, &QCheckBox::toggled, this,
            [this](bool on) { m_form.includeSubdirectories = on; });
    connect(m_more, &QPushButton::clicked, this, [this] {
        // The lists are refilled from the package before page 1 is shown.
        ShowLists();
        m_pages->setCurrentIndex(1);
    });
    connect(m_findSize, &QPushButton::clicked, this, &FilesToBackupDialog::FindSize);
    connect(m_refresh, &QPushButton::clicked, this, &FilesToBackupDialog::Refresh);
    // Keeps the form's name current on every edit; accept copies the box once more before saving.
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_form.name = text.toStdString(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, [this] {
        // Help is optional. Without a HelpSystem the button does nothing.
        if (m_help) m_help->ShowTopic(m_program.paths.helpFile, "Topic12");
    });
    return page;
}

QWidget* FilesToBackupDialog::BuildMasksPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* title = new QLabel("Select File Groups using Wildcards (such as, * and ?)");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 3);

    m_include = new QPushButton("&Include");
    m_group = new QComboBox;
    // The group can be chosen from the list or typed in freely.
    m_group->setEditable(true);
    for (const char* group : forms::kFileGroups) m_group->addItem(group);
    // Set before the editTextChanged connection below exists, so this first text does not reach
    // m_form.groupText.
    m_group->setEditText(forms::kChooseOrTypeText);
    m_exclude = new QPushButton("&Exclude");
    grid->addWidget(m_include, 1, 0);
    grid->addWidget(m_group, 1, 1);
    grid->addWidget(m_exclude, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    grid->addWidget(new QLabel("Files to Include"), 2, 0, 1, 2);
    grid->addWidget(new QLabel("Files to Exclude"), 2, 2);
    m_includes = new QListWidget;
    m_excludes = new QListWidget;
    grid->addWidget(m_includes, 3, 0, 1, 2);
    grid->addWidget(m_excludes, 3, 2);
    m_deleteInclude = new QPushButton("&Delete");
    m_deleteExclude = new QPushButton("De&lete");
    grid->addWidget(m_deleteInclude, 4, 0);
    grid->addWidget(m_deleteExclude, 4, 2);
    m_folderLabel = new QLabel;
    m_folderLabel->setObjectName("Label10");
    grid->addWidget(m_folderLabel, 5, 0, 1, 3);
    m_groupSubdirectories = new QCheckBox("Include &subdirectories");
    m_groupSubdirectories->setChecked(true);
    grid->addWidget(m_groupSubdirectories, 6, 0, 1, 3);
    auto* advice = new QLabel(
        "If you want to include or exclude a group of files, choose a File Group from the "
        "dropdown list above or type in your own.  Then press the Include or Exclude button.");
    advice->setWordWrap(true);
    grid->addWidget(advice, 7, 0, 1, 3);
    auto* done = new QPushButton("&O K");
    grid->addWidget(done, 8, 2);

    // Every edit goes into the form's groupText, and the form's IncludeEnabled then decides
    // whether Include and Exclude are usable.
    connect(m_group, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_form.groupText = text.toStdString();
        UpdateMaskButtons();
    });
    connect(m_groupSubdirectories, &QCheckBox::toggled, this,
            [this](bool on) { m_form.groupSubdirectories = on; });
    // Shared follow-up for Include and Exclude. Resetting the combo text also resets the form's
    // groupText through editTextChanged. The lists are then refilled and the file list is synced
    // with the model.
    auto added = [this] {
        m_group->setEditText(forms::kChooseOrTypeText);
        ShowLists();
        m_files->Sync();
    };
    connect(m_include, &QPushButton::clicked, this, [this, added] {
        m_form.IncludeGroup();
        added();
    });
    connect(m_exclude, &QPushButton::clicked, this, [this, added] {
        m_form.ExcludeGroup();
        added();
    });
    connect(m_deleteInclude, &QPushButton::clicked, this, [this] {
        // With no row selected there is nothing to delete.
        if (m_includes->currentRow() < 0) return;
        m_form.DeleteInclude(static_cast<std::size_t>(m_includes->currentRow()));
        ShowLists();
        m_files->Sync();
    });
    connect(m_deleteExclude, &QPushButton::clicked, this, [this] {
        if (m_excludes->currentRow() < 0) return;
        m_form.DeleteExclude(static_cast<std::size_t>(m_excludes->currentRow()));
        ShowLists();
        m_files->Sync();
    });
    connect(m_includes, &QListWidget::currentRowChanged, this, [this] { UpdateMaskButtons(); });
    connect(m_excludes, &QListWidget::currentRowChanged, this, [this] { UpdateMaskButtons(); });
    connect(done, &QPushButton::clicked, this, [this] {
        // The form is told first, then the files page is redrawn and brought back.
        m_form.MasksDone();
        ShowFolder();
        m_pages->setCurrentIndex(0);
    });
    return page;
}

QWidget* FilesToBackupDialog::BuildSizePage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* title = new QLabel("Size of Backup");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 2);
    // Shows the waiting text until FindSize sends real figures.
    m_sizeStatus = new QLabel(forms::kSizeWaitText);
    grid->addWidget(m_sizeStatus, 1, 0, 1, 2);
    grid->addWidget(new QLabel("Number of Files:"), 2, 0);
    m_fileCount = new QLabel("0");
    grid->addWidget(m_fileCount, 2, 1);
    auto* limit = new QLabel(
        "Please note that the limit in the number of files that can be backed up is 32,767 "
        "files.  If the number of files is anywhere near that, please divide the Backup.");
    limit->setWordWrap(true);
    grid->addWidget(limit, 3, 0, 1, 2);
    grid->addWidget(new QLabel("Uncompressed Size:"), 4, 0);
    m_size = new QLabel("0");
    grid->addWidget(m_size, 4, 1);
    auto* compressed = new QLabel(
        "If you are compressing this Backup the resulting size is usually at least half the "
        "uncompressed size, depending on the Compression Level used and the type of files being "
        "backed up.");
    compressed->setWordWrap(true);
    grid->addWidget(compressed, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    auto* done = new QPushButton("O K");
    grid->addWidget(done, 7, 1, Qt::AlignRight);
    connect(done, &QPushButton::clicked, this, [this] {
        // Same return path as the masks page: tell the form, redraw, go back to page 0.
        m_form.SizeDone();
        ShowFolder();
        m_pages->setCurrentIndex(0);
    });
    return page;
}

void FilesToBackupDialog::ShowButtons() {
    // The down flags are indexed like m_typeButtons. setChecked emits no clicked signal, so
    // redrawing the buttons does not call PressFileType again.
    const auto& down = m_form.FileTypesDown();
    for (std::size_t b = 0; b < m_typeButtons.size(); ++b) m_typeButtons[b]->setChecked(down[b]);
    // Blocks toggled for this scope, so showing the form's value does not write it back into the
    // form.
    const QSignalBlocker quiet(m_subdirectories);
    m_subdirectories->setChecked(m_form.includeSubdirectories);
}

// Both lists are rebuilt from the package, which drops any selection; UpdateMaskButtons then
// disables the Delete buttons to match.
void FilesToBackupDialog::ShowLists() {
    m_includes->clear();
    m_excludes->clear();
    for (const auto& entry : m_form.Package().includes) m_includes->addItem(Q(entry));
    for (const auto& entry : m_form.Package().excludes) m_excludes->addItem(Q(entry));
    UpdateMaskButtons();
}

void FilesToBackupDialog::ShowFolder() {
    // The list is synced first, then the masks page's folder label and the type buttons follow the
    // same folder.
    m_files->Sync();
    m_folderLabel->setText(Q(m_form.List().Directory()));
    ShowButtons();
}

void FilesToBackupDialog::UpdateMaskButtons() {
    // Include and Exclude share one rule, the form's IncludeEnabled; each Delete needs a selected
    // row in its own list.
    const bool enabled = m_form.IncludeEnabled();
    m_include->setEnabled(enabled);
    m_exclude->setEnabled(enabled);
    m_deleteInclude->setEnabled(m_includes->currentRow() >= 0);
    m_deleteExclude->setEnabled(m_excludes->currentRow() >= 0);
}

void FilesToBackupDialog::PressFileType(std::size_t index, bool down) {
    // The form applies the press. The buttons are then redrawn from the form, so they may end up
    // different from what was clicked, and the list shows the resulting ticks.
    m_form.PressFileType(index, down);
    ShowButtons();
    m_files->Sync();
}

void FilesToBackupDialog::FindSize() {
    // The size page is shown first, so the figures can be watched while they are counted.
    m_pages->setCurrentIndex(2);
    RunGuarded(m_program, [&] {
        // Each progress callback puts the form's texts into the three labels and pumps the UI, so
        // they repaint during a long count.
        m_form.FindSize([this](const forms::FilesToBackup::SizeTexts& texts) {
            m_sizeStatus->setText(Q(texts.status));
            m_fileCount->setText(Q(texts.count));
            m_size->setText(Q(texts.size));
            m_program.ui.Pump();
        });
    });
}

void FilesToBackupDialog::Refresh() {
    {
        // Blocks folderChanged while the tree rebuilds, so the form is not moved step by step; it
        // is told once, below.
        const QSignalBlocker quiet(m_tree);
        m_tree->Reload();
    }
    // Only a selected folder is passed on. With none selected, the form keeps its folder.
    if (m_tree->Folder() != forms::kNoFolder) m_form.ChangeFolder(m_tree->Folder());
    m_form.Refresh();
    ShowFolder();
}

void FilesToBackupDialog::showEvent(QShowEvent* event) {
    // Every showing starts on the files page, even if the dialog was last closed on another page.
    m_pages->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void FilesToBackupDialog::accept() {
    // The typed name is copied in right before saving, in case the textChanged copy missed
    // anything.
    m_form.name = m_name->text().toStdString();
    // A package that could not be written keeps the dialog open with everything still in it.
    bool saved = false;
    // The save runs inside RunGuarded; saved becomes true only when Ok returns true.
    RunGuarded(m_program, [&] { saved = m_form.Ok(); });
    if (saved) QDialog::accept();
}

bool FilesToBackupDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the name box are checked.
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only keys that produce exactly one character are checked. Keys with no text, such as
        // arrows, pass through.
        if (text.size() == 1) {
            // A character that forms::RefusedNameCharacter refuses produces a message under the
            // edition title. Returning true swallows the key, so it never reaches the box.
            if (auto refusal = forms::RefusedNameCharacter(text.at(0).unicode())) {
                m_program.ui.Inform(m_program.edition.title, *refusal);
                return true;
            }
        }
    }
    // Every other event takes the normal route.
    return QDialog::eventFilter(watched, event);
}

}  // namespace brx::ui
