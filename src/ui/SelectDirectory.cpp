/*
 * A folder chooser dialog with a path box above a FolderTree and OK and Cancel buttons below it.
 * Prepare reloads the tree, selects the remembered m_path in it and copies the tree's folder into
 * the path box, and Choose then runs the dialog modally. While the dialog is open, any change of
 * folder in the tree, or a click on a folder, rewrites the path box. Only accept stores the box's
 * text back into m_path, so a cancelled dialog leaves the remembered path as it was, and the next
 * Prepare opens on the last accepted path.
 */
#include "ui/SelectDirectory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "forms/MachineFolders.h"

namespace brx::ui {

SelectDirectory::SelectDirectory(platform::Files& files, QWidget* parent) : QDialog(parent) {
    setObjectName("SelectDirectory");
    setWindowTitle(kSelectDirectoryTitle);
    resize(340, 400);
    // The ampersand makes Alt+P a shortcut, and through setBuddy that shortcut moves the focus
    // into the path box.
    auto* label = new QLabel("&Path", this);
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName("PathEdit");
    label->setBuddy(m_pathEdit);
    m_tree = new FolderTree(files, this);
    m_ok = new QPushButton("&OK", this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton("&Cancel", this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pathEdit);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);

    // Each change of folder in the tree overwrites whatever has been typed into the path box.
    connect(m_tree, &FolderTree::folderChanged, this, &SelectDirectory::ShowTreeFolder);
    // A click on the folder already selected puts it back into a path box typed over.
    connect(m_tree, &QTreeWidget::itemClicked, this, &SelectDirectory::ShowTreeFolder);
    connect(m_ok, &QPushButton::clicked, this, &SelectDirectory::accept);
    connect(m_cancel, &QPushButton::clicked, this, &SelectDirectory::reject);
}

void SelectDirectory::Prepare(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption.empty() ? kSelectDirectoryTitle : caption));
    // The tree is reloaded before the remembered path is selected, so the selection is made among
    // the folders the reload has just listed. With m_path empty, this call selects no folder.
    m_tree->Reload();
    if (!m_path.empty()) m_tree->SetFolder(m_path);
    // The box is filled from the tree and not from m_path, so it shows whichever folder the tree
    // ended up selecting.
    ShowTreeFolder();
    m_pathEdit->setFocus();
}

bool SelectDirectory::Choose(const std::string& caption) {
    Prepare(caption);
    return exec() == QDialog::Accepted;
}

void SelectDirectory::accept() {
    // The text is stored exactly as typed, and it is not checked against the tree.
    m_path = m_pathEdit->text().toStdString();
    QDialog::accept();
}

void SelectDirectory::ShowTreeFolder() {
    const std::string folder = m_tree->Folder();
    // With nothing selected the box stays empty rather than offering "?" as a folder.
    m_pathEdit->setText(folder == forms::kNoFolder ? QString() : QString::fromStdString(folder));
}

}  // namespace brx::ui
