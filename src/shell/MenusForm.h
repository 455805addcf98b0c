#pragma once
// "종합메뉴": the main bar's screens as buttons in labelled groups. The window has no actions of its
// own: each button shows the caption, visibility and enabled state of a main bar action and runs it.

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <vector>

#include "shell/ShellForm.h"

namespace varnok {

class TMenusForm : public TShellForm {
    Q_OBJECT
  public:
    static constexpr const char* kFormName = "MenusForm";

    explicit TMenusForm(QWidget* AParent = nullptr);
    ~TMenusForm() override;

    // The button bound to that action of the main bar; null when none.
    QToolButton* ActionButton(const QString& AActionName) const;
    // The box of a group, by its heading.
    QWidget* Group(const QString& AHeading) const;

  protected:
    void showEvent(QShowEvent* AEvent) override;

  private:
    QWidget* AddGroup(const QString& AHeading, const std::vector<const char*>& AActions);
    QToolButton* AddActionButton(QWidget* AParent, const char* AActionName);

    std::vector<QWidget*> FGroups;
};

// The one menu window, created on first use (without owner); freed when closed.
TMenusForm* MenusForm();
// The window when it exists.
TMenusForm* MenusFormIfAny();

}  // namespace varnok
