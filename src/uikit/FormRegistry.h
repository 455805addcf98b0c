#pragma once
// The program's windows in the order they were made: each window registers itself when it is created
// and leaves the list when it is destroyed. The saved window set walks it at exit, and the main bar's
// end closes every other window through CloseAllForms. A registered window may be freed by the
// registry: whoever keeps a reference to one keeps a QPointer.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace varnok {

class TFormRegistry {
  public:
    // Appends the window (once); destroyed windows leave the list by themselves.
    void Add(QWidget* AForm);
    void Remove(QWidget* AForm);
    // The live windows, the first made first.
    std::vector<QWidget*> Forms() const;
    int Count() const { return static_cast<int>(Forms().size()); }
    bool Contains(const QWidget* AForm) const;
    // The first window of that object name; null when none.
    QWidget* FindByName(const QString& AObjectName) const;

  private:
    std::vector<QPointer<QWidget>> FForms;
};

TFormRegistry& FormRegistry();
// FormRegistry().Add(AForm).
void RegisterForm(QWidget* AForm);
// Closes and frees every registered window except AKeep, from the last made to the first; a window
// that fails is logged and the walk goes on.
void CloseAllForms(QWidget* AKeep);

}  // namespace varnok
