#pragma once
// The small windows of the main bar (menu window, user page): a window of its own that frees itself
// when closed, shows or comes to the front through ShowForm, and closes on Escape.

#include <QKeyEvent>
#include <QWidget>

namespace varnok {

class TShellForm : public QWidget {
    Q_OBJECT
  public:
    explicit TShellForm(QWidget* AParent = nullptr);

    // Shows the window, or brings it to the front when it shows.
    void ShowForm();

  protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
};

}  // namespace varnok
