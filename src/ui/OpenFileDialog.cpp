/*
 * Lets the user pick an existing file of the machine through a folder tree, a file list, a name
 * box and a filter box. Prepare fills the filter box from the parsed filter string, opens the
 * start folder and lists it. After that, both the tree's folderChanged and a change of filter line
 * rebuild the list through ListFiles. Clicking the list feeds the name box, and accept decides
 * what the typed text means: a wildcard mask relists the folder, a folder opens in the tree, and
 * an existing file is stored in m_chosen and closes the dialog. A typed mask, kept in m_typedMask,
 * wins over the filter line until the filter box changes or Prepare runs again.
 */
#include "ui/OpenFileDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

#include "forms/MachineFolders.h"
#include "platform/WindowsNames.h"

namespace brx::ui {

OpenFileDialog::OpenFileDialog(platform::Files& files, QWidget* parent)
    : QDialog(parent), m_files(files) {
    setObjectName("OpenFileDialog");
    resize(560, 400);
    m_tree = new FolderTree(files, this);
    m_list = new QListWidget(this);
    m_list->setObjectName("FileList");
    m_name = new QLineEdit(this);
    m_name->setObjectName("FileName");
    m_types = new QComboBox(this);
    m_open = new QPushButton("&Open", this);
    m_open->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    auto* nameLabel = new QLabel("File &name:", this);
    nameLabel->setBuddy(m_name);
    auto* typeLabel = new QLabel("Files of &type:", this);
    typeLabel->setBuddy(m_types);

    auto* panes = new QHBoxLayout;
    panes->addWidget(m_tree, 1);
    panes->addWidget(m_list, 1);
    auto* layout = new QGridLayout(this);
    layout->addLayout(panes, 0, 0, 1, 3);
    layout->addWidget(nameLabel, 1, 0);
    layout->addWidget(m_name, 1, 1);
    layout->addWidget(m_open, 1, 2);
    layout->addWidget(typeLabel, 2, 0);
    layout->addWidget(m_types, 2, 1);
    layout->addWidget(m_cancel, 2, 2);
    layout->setRowStretch(0, 1);

    // Each folder the tree reports rebuilds the list, using the typed mask or the current filter
    // line.
    connect(m_tree, &FolderTree::folderChanged, this, &OpenFileDialog::ListFiles);
    // Picking another filter line drops any typed mask first, since ListFiles prefers a non-empty
    // m_typedMask over the combo's patterns.
    connect(m_types, &QComboBox::currentIndexChanged, this, [this] {
        m_typedMask.clear();
        ListFiles();
    });
    // Selecting an entry copies its name into the name box; the empty text sent when the list is
    // cleared leaves the box as it is.
    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (!name.isEmpty()) m_name->setText(name);
    });
    // A double click goes through the same accept as Open, so the name is still checked against
    // the files before the dialog closes.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        m_name->setText(item->text());
        accept();
    });
    connect(m_open, &QPushButton::clicked, this, &OpenFileDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &OpenFileDialog::reject);
}

void OpenFileDialog::Prepare(const std::string& title, const std::string& filter,
                             const std::string& initialDirectory, const std::string& fileName) {
    setWindowTitle(QString::fromStdString(title));
    m_filters = forms::ParseFileFilter(filter);
    m_typedMask.clear();
    m_chosen.clear();
    {
        // With signals blocked, clearing and refilling the combo fires no currentIndexChanged, so
        // the list is not rebuilt for a folder that is not yet set; ListFiles runs once below.
        const QSignalBlocker quiet(m_types);
        m_types->clear();
        for (const forms::FileFilter& line : m_filters)
            m_types->addItem(QString::fromStdString(line.description));
        // With no filter lines the combo stays at index -1, and ListFiles then falls back to "*".
        m_types->setCurrentIndex(0);
    }
    m_tree->Reload();
    // An empty start folder opens at "C:\\".
    m_tree->SetFolder(initialDirectory.empty() ? std::string("C:\\") : initialDirectory);
    ListFiles();
    // The caller's name is put in the box after listing, so it is what the user sees first.
    m_name->setText(QString::fromStdString(fileName));
    m_name->setFocus();
}

std::optional<std::string> OpenFileDialog::Choose(const std::string& title,
                                                  const std::string& filter,
                                                  const std::string& initialDirectory,
                                                  const std::string& fileName) {
    Prepare(title, filter, initialDirectory, fileName);
    // Cancel, Escape or closing the window give nullopt; on acceptance, m_chosen holds the path
    // that accept stored.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return m_chosen;
}

void OpenFileDialog::ListFiles() {
    m_list->clear();
    const std::string folder = m_tree->Folder();
    // While the tree shows no folder (kNoFolder), the list stays empty.
    if (folder == forms::kNoFolder) return;
    const int line = m_types->currentIndex();
    // Mask order: a typed mask first, then the patterns of the current filter line, and "*" when
    // the index is out of range, e.g. -1 for an empty combo.
    const std::vector<std::string>& patterns =
        !m_typedMask.empty()                                     ? m_typedMask
        : line >= 0 && line < static_cast<int>(m_filters.size()) ? m_filters[line].patterns
                                                                 : std::vector<std::string>{"*"};
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // List signals are blocked while filling, so the added items do not push names into the name
    // box.
    const QSignalBlocker quiet(m_list);
    for (const platform::FileInfo& file : forms::MatchingFiles(m_files, folder, patterns))
        m_list->addItem(new QListWidgetItem(icon, QString::fromStdString(file.name)));
}

void OpenFileDialog::accept() {
    // Surrounding spaces are dropped, and an empty name leaves the dialog open and unchanged.
    const std::string typed = m_name->text().trimmed().toStdString();
    if (typed.empty()) return;
    std::string folder = m_tree->Folder();
    if (folder == forms::kNoFolder) folder.clear();
    // Any '*' or '?' makes the text a mask. For example, "*.txt" relists the shown folder with
    // only matching names, and the dialog stays open.
    if (typed.find_first_of("*?") != std::string::npos) {
        m_typedMask = {typed};
        ListFiles();
        return;
    }
    const std::string path = forms::TypedFilePath(folder, typed);
    const auto info = m_files.stat(path);
    // A name that resolves to a folder opens that folder in the tree and empties the name box
    // instead of closing the dialog.
    if (info && info->isDirectory()) {
        m_tree->SetFolder(path);
        m_name->clear();
        return;
    }
    // A path that stat cannot find shows a warning with the path and kMsgFileNotFound, and the
    // dialog stays open.
    if (!info) {
        QMessageBox::warning(this, windowTitle(),
                             QString::fromStdString(path) + "\n" + kMsgFileNotFound);
        return;
    }
    // The long form of the path is returned when longPathName gives one; otherwise the path as
    // built is returned.
    m_chosen = m_files.longPathName(path).value_or(path);
    QDialog::accept();
}

}  // namespace brx::ui
