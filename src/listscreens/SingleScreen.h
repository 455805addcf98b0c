#pragma once
// The one window of a list screen in the current context: made on first use, freed when it is closed,
// and never handed out while it closes (the next call makes a new one). T supplies a static
// PrepareContext() that makes what the window uses to its end (settings, lists), so that those are
// made before the window's holder and freed after it.

#include <QPointer>
#include <vector>

#include "foundation/ProcessContext.h"

namespace varnok {

template <class T>
T* SingleScreen(bool ACreate) {
    struct THolder {
        THolder() { T::PrepareContext(); }
        ~THolder() {
            for (const QPointer<T>& form : Forms) delete form.data();
        }
        THolder(const THolder&) = delete;
        THolder& operator=(const THolder&) = delete;
        std::vector<QPointer<T>> Forms;  // every window made, the current one last
    };
    auto& forms = ContextOwned<THolder>().Forms;
    std::erase_if(forms, [](const QPointer<T>& P) { return P.isNull(); });
    T* form = forms.empty() ? nullptr : forms.back().data();
    if (form && form->IsClosing()) form = nullptr;
    if (!form && ACreate) {
        form = new T();
        forms.emplace_back(form);
    }
    return form;
}

}  // namespace varnok
