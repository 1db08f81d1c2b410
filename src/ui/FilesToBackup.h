// "Files to Backup": the editor of one other-files package. Page 1 shows the folder tree, the
// tick file list and the file-type buttons; page 2 the masks; page 3 the size estimate. What
// the controls do is forms::FilesToBackup's; this window only shows it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <array>
#include <memory>

#include "core/Program.h"
#include "forms/FilesToBackup.h"
#include "ui/FolderTree.h"

namespace brx::ui {

class HelpSystem;

inline constexpr const char* kFilesToBackupTitle = "Files to Backup";

// Opens the editor for package `packageIndex` (the number of packages adds a new one) with
// `name` in the name box. True when OK saved the package; `name` then holds the saved name.
bool EditPackage(core::Program& program, int packageIndex, std::string& name, QWidget* parent,
                 HelpSystem* help = nullptr);

// The list of one folder's folders and files with a tick at every file.
class TickFileListView : public QListWidget {
    Q_OBJECT
  public:
    explicit TickFileListView(QWidget* parent = nullptr);
    void SetModel(forms::TTickFileList* list) { m_list = list; }
    // Shows the model's items and ticks again.
    void Sync();
    // The part of a file's row that toggles the tick.
    QRect TickArea(int row) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    forms::TTickFileList* m_list = nullptr;
    QIcon m_ticked;
    QIcon m_unticked;
    QIcon m_folder;
};

class FilesToBackupDialog : public QDialog {
    Q_OBJECT
  public:
    FilesToBackupDialog(core::Program& program, int packageIndex, const std::string& name,
                        const std::string& workingFolder, HelpSystem* help,
                        QWidget* parent = nullptr);

    forms::FilesToBackup& Form() { return m_form; }

    // The controls, by what they are.
    QStackedWidget* Pages() const { return m_pages; }
    FolderTree* Tree() const { return m_tree; }
    TickFileListView* FileList() const { return m_files; }
    QToolButton* FileTypeButton(std::size_t index) const { return m_typeButtons.at(index); }
    QCheckBox* SubdirectoriesCheck() const { return m_subdirectories; }
    QLineEdit* NameEdit() const { return m_name; }
    QPushButton* MoreButton() const { return m_more; }
    QPushButton* FindSizeButton() const { return m_findSize; }
    QPushButton* RefreshButton() const { return m_refresh; }
    QPushButton* OkButton() const { return m_ok; }
    QComboBox* GroupCombo() const { return m_group; }
    QPushButton* IncludeButton() const { return m_include; }
    QPushButton* ExcludeButton() const { return m_exclude; }
    QListWidget* IncludeList() const { return m_includes; }
    QListWidget* ExcludeList() const { return m_excludes; }
    QLabel* SizeStatusLabel() const { return m_sizeStatus; }
    QLabel* FileCountLabel() const { return m_fileCount; }
    QLabel* SizeLabel() const { return m_size; }

    // The actions behind the buttons.
    void PressFileType(std::size_t index, bool down);
    void FindSize();
    void Refresh();

  protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildFilesPage();
    QWidget* BuildMasksPage();
    QWidget* BuildSizePage();
    void ShowButtons();
    void ShowLists();
    void ShowFolder();
    void UpdateMaskButtons();

    core::Program& m_program;
    forms::FilesToBackup m_form;
    HelpSystem* m_help;
    QStackedWidget* m_pages;
    FolderTree* m_tree;
    TickFileListView* m_files;
    std::array<QToolButton*, forms::kFileTypeButtons.size()> m_typeButtons{};
    QCheckBox* m_subdirectories;
    QPushButton* m_more;
    QPushButton* m_findSize;
    QPushButton* m_refresh;
    QLineEdit* m_name;
    QPushButton* m_ok;
    QComboBox* m_group;
    QPushButton* m_include;
    QPushButton* m_exclude;
    QListWidget* m_includes;
    QListWidget* m_excludes;
    QPushButton* m_deleteInclude;
    QPushButton* m_deleteExclude;
    QLabel* m_folderLabel;
    QCheckBox* m_groupSubdirectories;
    QLabel* m_sizeStatus;
    QLabel* m_fileCount;
    QLabel* m_size;
};

}  // namespace brx::ui
