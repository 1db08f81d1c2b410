/*
 * Shows the machine's drives and folders as a tree whose folders are read only when needed. Drives
 * are listed at construction, and each item keeps its full path under kPathRole. A folder's
 * subfolders are read on its first expansion and marked under kReadRole. SetFolder walks a path
 * one step at a time, opening each ancestor, and selects the deepest item it reaches. Folder
 * reports the selected item's path, or kNoFolder when nothing is selected.
 */
#include "ui/FolderTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

#include "forms/MachineFolders.h"

namespace brx::ui {

namespace {

constexpr int kPathRole = Qt::UserRole;
// Set once a folder's subfolders have been read, so that opening it again costs nothing.
constexpr int kReadRole = Qt::UserRole + 1;

std::string PathOf(const QTreeWidgetItem* item) {
    return item->data(0, kPathRole).toString().toStdString();
}

}  // namespace

// Unknown or fixed drive types get the hard disk icon.
QIcon DriveIcon(platform::DriveType type) {
    const QStyle& style = *QApplication::style();
    switch (type) {
        case platform::DriveType::Removable:
            return style.standardIcon(QStyle::SP_DriveFDIcon);
        case platform::DriveType::CdRom:
            return style.standardIcon(QStyle::SP_DriveCDIcon);
        case platform::DriveType::Remote:
            return style.standardIcon(QStyle::SP_DriveNetIcon);
        default:
            return style.standardIcon(QStyle::SP_DriveHDIcon);
    }
}

FolderTree::FolderTree(platform::Files& files, QWidget* parent)
    : QTreeWidget(parent), m_files(files) {
    setObjectName("FolderTree");
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    // Expanding an item is what triggers reading its subfolders.
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { ReadSubfolders(item); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                if (now != before) emit folderChanged();
            });
    ListDrives();
}

std::string FolderTree::Folder() const {
    const QTreeWidgetItem* item = currentItem();
    // A current item that is not selected counts as no folder.
    return item && item->isSelected() ? PathOf(item) : std::string(forms::kNoFolder);
}

void FolderTree::SetFolder(const std::string& folder) {
    const auto shown = forms::FolderToShow(m_files, folder, Folder());
    // When FolderToShow gives nothing, the tree stays as it is.
    if (!shown) return;
    QTreeWidgetItem* deepest = nullptr;
    for (const std::string& step : forms::FolderSteps(*shown)) {
        QTreeWidgetItem* next = ChildWithPath(deepest, step);
        // Stops at the first step with no matching item, so the deepest existing ancestor is the
        // one selected.
        if (!next) break;
        deepest = next;
        // Ancestors are opened; the target folder itself is left closed.
        if (step != *shown) {
            ReadSubfolders(deepest);
            deepest->setExpanded(true);
        }
    }
    if (!deepest) return;
    setCurrentItem(deepest);
    deepest->setSelected(true);
    scrollToItem(deepest);
}

void FolderTree::Reload() {
    const std::string shown = Folder();
    {
        // Clearing and relisting send no folderChanged. The SetFolder call below runs after this
        // scope, outside the blocker.
        const QSignalBlocker quiet(this);
        clear();
        ListDrives();
    }
    if (shown != forms::kNoFolder) SetFolder(shown);
}

void FolderTree::ListDrives() {
    for (const forms::MachineDrive& drive : forms::MachineDrives(m_files)) {
        QTreeWidgetItem* item = AddFolderItem(nullptr, drive.displayName, drive.root);
        item->setIcon(0, DriveIcon(drive.type));
    }
}

QTreeWidgetItem* FolderTree::AddFolderItem(QTreeWidgetItem* parent, const std::string& name,
                                           const std::string& path) {
    auto* item = new QTreeWidgetItem({QString::fromStdString(name)});
    item->setData(0, kPathRole, QString::fromStdString(path));
    // Whether there is anything inside is known only once the folder is opened.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

void FolderTree::ReadSubfolders(QTreeWidgetItem* item) {
    // A folder already read is not read again, so its children are never duplicated.
    if (item->data(0, kReadRole).toBool()) return;
    item->setData(0, kReadRole, true);
    for (const forms::SubFolder& folder : forms::SubFolders(m_files, PathOf(item)))
        AddFolderItem(item, folder.name, folder.path);
    // Once the folder has been read, the expand arrow stays only if subfolders were found.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Searches only the direct children, or the top-level items when parent is null, by exact path
// text.
QTreeWidgetItem* FolderTree::ChildWithPath(QTreeWidgetItem* parent, const std::string& path) const {
    const QString wanted = QString::fromStdString(path);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : topLevelItem(i);
        if (child->data(0, kPathRole).toString() == wanted) return child;
    }
    return nullptr;
}

}  // namespace brx::ui
