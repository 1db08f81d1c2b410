// The Backup and Restore wizard's dialog: a red side panel, one page of questions at a time and
// Cancel, Back, Next and Finish along the bottom. It draws forms::Wizard and hands every click
// to it; after each action the controls are shown again from the model.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "core/Program.h"
#include "forms/Wizard.h"

namespace brx::ui {

class Wizard : public QDialog {
    Q_OBJECT
  public:
    Wizard(core::Program& program, forms::Wizard& model, QWidget* parent = nullptr);

    forms::Wizard& Model() { return m_model; }

    // Puts the wizard on "Backup0" or "Restore0"; exec() or show() then shows it.
    void Open(int page);
    // The controls shown again from the model.
    void Refresh();

    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    // The page control's page for a wizard page number.
    QWidget* PageWidget(int page) const { return m_pages->widget(page); }

    // The actions behind the buttons (tests call them, the buttons click them).
    void Next();
    void Back();
    void Cancel();
    void Finish();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* BuildSidePanel();
    QWidget* BuildPage(int page);
    void BuildControls(int page, QWidget* widget, QVBoxLayout* layout);
    void Guarded(const std::function<void()>& action);
    // Something to do in Refresh: show one control's value from the model.
    void OnRefresh(std::function<void()> show) { m_shows.push_back(std::move(show)); }

    core::Program& m_program;
    forms::Wizard& m_model;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    std::vector<std::function<void()>> m_shows;
};

}  // namespace brx::ui
