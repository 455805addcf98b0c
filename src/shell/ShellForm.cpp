/*
 * Base of small windows whose closing destroys them, so a pointer to one must not be used after
 * Escape or another close.
 */
#include "shell/ShellForm.h"

namespace varnok {

TShellForm::TShellForm(QWidget* AParent) : QWidget(AParent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void TShellForm::ShowForm() {
    if (!isVisible()) show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void TShellForm::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

}  // namespace varnok
