// The "Desktop Icons" page of the preferences: a title, the program's existing icons and the six
// items an icon can run. What it does is forms::DesktopIcons'; this page shows it.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "core/Program.h"
#include "forms/DesktopIcons.h"

namespace brx::ui {

class DesktopIconsPage : public QWidget {
    Q_OBJECT
  public:
    DesktopIconsPage(core::Program& program, QWidget* parent = nullptr);

    // Finds the Desktop and lists the program's icons on it again.
    void Refresh();
    forms::DesktopIcons& Icons() { return m_icons; }

    QLineEdit* TitleEdit() const { return m_title; }
    QListWidget* IconList() const { return m_list; }
    QCheckBox* ItemBox(int item) const { return m_boxes[item]; }
    QPushButton* CreateButton() const { return m_create; }

    void CreateIcon();
    void SelectIcon();

  private:
    void BuildControls();
    void ShowIcons();
    void ShowSelection();
    void Guarded(const std::function<void()>& action);

    core::Program& m_program;
    forms::DesktopIcons m_icons;
    QLineEdit* m_title = nullptr;
    QListWidget* m_list = nullptr;
    std::array<QCheckBox*, forms::kIconItems> m_boxes{};
    QPushButton* m_create = nullptr;
};

}  // namespace brx::ui
