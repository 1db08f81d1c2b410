// The "Backup Manager" page of the preferences: the list of all backup sets with Rename, Add and
// Delete, and the Maximum Backups and Keep boxes. What the buttons and boxes do is
// forms::BackupManager's; this page shows it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWidget>

#include "core/Program.h"
#include "forms/BackupManager.h"

namespace brx::ui {

class BackupManagerPage : public QWidget {
    Q_OBJECT
  public:
    BackupManagerPage(core::Program& program, QWidget* parent = nullptr);

    // Reads the set list again and shows it with the model's numbers and column widths.
    void Refresh();
    forms::BackupManager& Manager() { return m_manager; }

    QTreeWidget* List() const { return m_list; }
    QPushButton* RenameButton() const { return m_rename; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QSpinBox* MaximumBox() const { return m_maximum; }
    QSpinBox* KeepBox() const { return m_keep; }

    void DeleteSelected();
    void StartRename();
    void AddSet();

  signals:
    // Maximum Backups changed: the dialog enables Apply.
    void preferenceChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void ShowColumnCaptions();
    void ShowRows();
    void ShowNumbers();
    void UpdateButtons();
    int SelectedRow() const;
    void ItemEdited(QTreeWidgetItem* item, int column);
    void Guarded(const std::function<void()>& action);

    core::Program& m_program;
    forms::BackupManager m_manager;
    QLabel* m_title = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QSpinBox* m_maximum = nullptr;
    QSpinBox* m_keep = nullptr;
    bool m_showing = false;
};

}  // namespace brx::ui
