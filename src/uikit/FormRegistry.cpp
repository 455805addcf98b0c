/*
 * Keeps a list of windows in the order they were added, each held through a QPointer so that a
 * window destroyed elsewhere becomes a null entry, not a dangling one. Such entries stay until the
 * next Add or Remove sweeps them out. Forms skips them, which is why FindByName and CloseAllForms
 * both start from its result.
 */
#include "uikit/FormRegistry.h"

#include <algorithm>

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok {

void TFormRegistry::Add(QWidget* AForm) {
    if (!AForm) return;
    std::erase_if(FForms, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (!Contains(AForm)) FForms.emplace_back(AForm);
}

void TFormRegistry::Remove(QWidget* AForm) {
    std::erase_if(FForms, [AForm](const QPointer<QWidget>& w) { return w.isNull() || w == AForm; });
}

std::vector<QWidget*> TFormRegistry::Forms() const {
    std::vector<QWidget*> forms;
    for (const QPointer<QWidget>& w : FForms)
        if (w) forms.push_back(w.data());
    return forms;
}

bool TFormRegistry::Contains(const QWidget* AForm) const {
    // AForm is tested first because the entry of a destroyed window also holds null and would
    // match it.
    return AForm && std::any_of(FForms.begin(), FForms.end(),
                                [AForm](const QPointer<QWidget>& w) { return w.data() == AForm; });
}

QWidget* TFormRegistry::FindByName(const QString& AObjectName) const {
    for (QWidget* w : Forms())
        if (w->objectName() == AObjectName) return w;
    return nullptr;
}

TFormRegistry& FormRegistry() {
    return ContextOwned<TFormRegistry>();
}

void RegisterForm(QWidget* AForm) {
    FormRegistry().Add(AForm);
}

void CloseAllForms(QWidget* AKeep) {
    const std::vector<QWidget*> forms = FormRegistry().Forms();
    // Closing one window can change the registry or free others, so the walk runs over its own
    // copy, whose pointers turn null by themselves.
    std::vector<QPointer<QWidget>> walk(forms.begin(), forms.end());
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
        QPointer<QWidget> form = *it;
        if (!form || form == AKeep) continue;
        try {
            form->close();
            // A window that frees itself on close has gone already; the others go here.
            if (form) delete form.data();
        } catch (const std::exception& e) {
            LogException("CloseAllForms", e.what());
        } catch (...) {
            LogException("CloseAllForms", "unknown error");
        }
    }
}

}  // namespace varnok
