// The file-open dialog over the machine: its folder tree, the files of the shown folder that the
// chosen filter line lets through, a name box and the filter lines. It returns a Windows path of
// the machine; the host behind it never shows.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>

#include "forms/OpenFileChoice.h"
#include "platform/Files.h"
#include "ui/FolderTree.h"

namespace brx::ui {

// Shown when the name typed names no file.
inline constexpr const char* kMsgFileNotFound =
    "File not found.\nPlease verify the correct file name was given.";

class OpenFileDialog : public QDialog {
    Q_OBJECT
  public:
    explicit OpenFileDialog(platform::Files& files, QWidget* parent = nullptr);

    // Sets the dialog up: `filter` in the "Description|pattern;pattern|..." form, the folder it
    // opens in (a drive's root, or the first drive that can be read, when it is missing) and the
    // name in the name box.
    void Prepare(const std::string& title, const std::string& filter,
                 const std::string& initialDirectory, const std::string& fileName);
    // Prepare, then wait; the chosen file's path, or nullopt when the user cancelled.
    std::optional<std::string> Choose(const std::string& title, const std::string& filter,
                                      const std::string& initialDirectory,
                                      const std::string& fileName);
    // The file the dialog was closed with.
    const std::string& Chosen() const { return m_chosen; }

    FolderTree* Tree() const { return m_tree; }
    QListWidget* FileList() const { return m_list; }
    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* TypeCombo() const { return m_types; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Open: a file closes the dialog, a folder is opened, a mask lists what it matches.
    void accept() override;

  private:
    void ListFiles();

    platform::Files& m_files;
    std::vector<forms::FileFilter> m_filters;
    // A mask typed into the name box, listed until another filter line is chosen.
    std::vector<std::string> m_typedMask;
    std::string m_chosen;
    FolderTree* m_tree = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_types = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace brx::ui
