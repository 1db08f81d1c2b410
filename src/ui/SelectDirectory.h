// "Select a Directory": the program's folder chooser over the machine. The caller's caption, a
// "&Path" box that follows the tree and can be typed over, the folder tree, "&OK" and "&Cancel".
// It keeps the path it last returned and opens on it.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "platform/Files.h"
#include "ui/FolderTree.h"

namespace brx::ui {

inline constexpr const char* kSelectDirectoryTitle = "Select a Directory";

class SelectDirectory : public QDialog {
    Q_OBJECT
  public:
    explicit SelectDirectory(platform::Files& files, QWidget* parent = nullptr);

    // The path the dialog opens on, and what OK made of the path box.
    const std::string& Path() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }

    // Shows the dialog modally with `caption` ("Select a Directory" when empty); true when OK
    // closed it, and Path() is then the text of the path box as the user left it.
    bool Choose(const std::string& caption);
    // What Choose does before it waits: caption, tree and path box set from Path().
    void Prepare(const std::string& caption);

    QLineEdit* PathEdit() const { return m_pathEdit; }
    FolderTree* Tree() const { return m_tree; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    void accept() override;

  private:
    void ShowTreeFolder();

    std::string m_path;
    QLineEdit* m_pathEdit = nullptr;
    FolderTree* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace brx::ui
