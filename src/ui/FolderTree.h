// The machine's folders as a tree: every drive of the machine at the top (network drives too),
// a folder's subfolders read when it is opened. The tree speaks Windows paths of the machine,
// upper case with a trailing backslash ("C:\WINNT\"); the host behind them never shows.
#pragma once

#include <QTreeWidget>
#include <string>

#include "platform/Files.h"

namespace brx::ui {

// The picture of a drive of this kind, as the folder trees and the Extractor show it.
QIcon DriveIcon(platform::DriveType type);

class FolderTree : public QTreeWidget {
    Q_OBJECT
  public:
    explicit FolderTree(platform::Files& files, QWidget* parent = nullptr);

    // The selected folder ("C:\WINNT\"); "?" while nothing is selected.
    std::string Folder() const;
    // Opens the tree along `folder` and selects the deepest folder of it that exists; a folder
    // that does not exist shows the root of its drive (or of another drive that can be read).
    // "?" changes nothing. Throws Error (General, "Invalid Directory Name") for an empty name.
    void SetFolder(const std::string& folder);
    // Reads the drives and folders again from the disk and shows the folder shown before, or
    // what is left of it.
    void Reload();

  signals:
    // The selection moved to another folder (Folder() tells which).
    void folderChanged();

  private:
    QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, const std::string& name,
                                   const std::string& path);
    void ListDrives();
    void ReadSubfolders(QTreeWidgetItem* item);
    QTreeWidgetItem* ChildWithPath(QTreeWidgetItem* parent, const std::string& path) const;

    platform::Files& m_files;
};

}  // namespace brx::ui
