#pragma once
// The two ways a window is held in the current context: one window of its class (OneForm<T>), or
// one window per key (KeyedForms<T>()). Both hold guarded pointers: a freed window is never handed
// out, nor one that has begun to close and waits to be freed (the next request makes a new one).
// Windows still alive when the context ends are freed with their holder.
//
// A holder is made right after the first window it holds, so that whatever that window made for
// itself in the context (settings, lists, the message hub) is older than the holder and ends after
// the windows. A class may also supply a static PrepareContext() that makes those first.

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/ProcessContext.h"

namespace varnok {

// Whether the window has begun to close; classes without IsClosing() never say so.
template <class T>
bool FormIsClosing(const T* AForm) {
    if constexpr (requires { AForm->IsClosing(); })
        return AForm->IsClosing();
    else
        return false;
}

namespace formholders {
template <class T>
void Prepare() {
    if constexpr (requires { T::PrepareContext(); }) T::PrepareContext();
}
}  // namespace formholders

template <class T>
class TOneFormHolder {
  public:
    TOneFormHolder() { formholders::Prepare<T>(); }
    ~TOneFormHolder() { FreeAll(); }
    TOneFormHolder(const TOneFormHolder&) = delete;
    TOneFormHolder& operator=(const TOneFormHolder&) = delete;

    // The window that is open and not closing; null when none.
    T* Form() const {
        std::erase_if(FForms, [](const QPointer<T>& P) { return P.isNull(); });
        T* form = FForms.empty() ? nullptr : FForms.back().data();
        return form && !FormIsClosing(form) ? form : nullptr;
    }
    void Adopt(T* AForm) { FForms.emplace_back(AForm); }
    bool Holds(const QWidget* AForm) const {
        return AForm && std::any_of(FForms.begin(), FForms.end(),
                                    [AForm](const QPointer<T>& P) { return P.data() == AForm; });
    }
    // Frees every window made, closing ones too.
    void FreeAll() {
        const std::vector<QPointer<T>> forms = std::move(FForms);
        FForms.clear();
        for (const QPointer<T>& form : forms) delete form.data();
    }

  private:
    mutable std::vector<QPointer<T>> FForms;  // every window made, the current one last
};

// The window of type T, made (without owner) when none is open.
template <class T>
T* OneForm() {
    if (auto* holder = ContextExisting<TOneFormHolder<T>>())
        if (T* form = holder->Form()) return form;
    T* form = new T();
    ContextOwned<TOneFormHolder<T>>().Adopt(form);
    return form;
}

// The window of type T when one is open and not closing; never makes one.
template <class T>
T* OneFormIfAny() {
    auto* holder = ContextExisting<TOneFormHolder<T>>();
    return holder ? holder->Form() : nullptr;
}

// Frees the windows of type T now (closing ones too).
template <class T>
void FreeOneForm() {
    if (auto* holder = ContextExisting<TOneFormHolder<T>>()) holder->FreeAll();
}

// The windows of type T by the key they were opened for. A window stays under the key it was made
// for, whatever it shows later, and leaves when it is freed. A class made for a key is built as
// T(nullptr, key) when it has that constructor, else as T(); its ShowForKey(key, ...) shows it.
template <class T>
class TKeyedFormHolder {
  public:
    TKeyedFormHolder() { formholders::Prepare<T>(); }
    ~TKeyedFormHolder() { FreeAll(); }
    TKeyedFormHolder(const TKeyedFormHolder&) = delete;
    TKeyedFormHolder& operator=(const TKeyedFormHolder&) = delete;

    // The window made for the key, open and not closing; null when none.
    T* Form(const std::string& AKey) const {
        Purge();
        const auto it = FDic.find(AKey);
        if (it == FDic.end() || !it->second || FormIsClosing(it->second.data())) return nullptr;
        return it->second.data();
    }
    // The key's window, made when none is open.
    T* Get(const std::string& AKey) {
        if (T* form = Form(AKey)) return form;
        T* form = nullptr;
        if constexpr (std::is_constructible_v<T, QWidget*, const std::string&>)
            form = new T(nullptr, AKey);
        else
            form = new T();
        FAll.emplace_back(form);
        FDic[AKey] = form;
        return form;
    }
    // The key's window (made when none is open), shown with the arguments.
    template <class... A>
    T* ShowForm(const std::string& AKey, A&&... AArgs) {
        T* form = Get(AKey);
        form->ShowForKey(AKey, std::forward<A>(AArgs)...);
        return form;
    }
    bool IsShowingForm(const std::string& AKey) const {
        const T* form = Form(AKey);
        return form && form->isVisible();
    }
    // The keys with a window that is not freed yet (closing ones too), in key order.
    std::vector<std::string> Keys() const {
        Purge();
        std::vector<std::string> keys;
        for (const auto& entry : FDic) keys.push_back(entry.first);
        return keys;
    }
    // The windows open and not closing.
    int Count() const {
        Purge();
        return static_cast<int>(std::count_if(FDic.begin(), FDic.end(),
                                              [](const auto& E) { return !FormIsClosing(E.second.data()); }));
    }
    bool Holds(const QWidget* AForm) const {
        return AForm && std::any_of(FAll.begin(), FAll.end(),
                                    [AForm](const QPointer<T>& P) { return P.data() == AForm; });
    }
    // The key the window was made for; empty once another window took the key, or for a window not
    // held here.
    std::string KeyOf(const QWidget* AForm) const {
        Purge();
        for (const auto& [key, form] : FDic)
            if (AForm && form.data() == AForm) return key;
        return {};
    }
    void FreeAll() {
        const std::vector<QPointer<T>> forms = std::move(FAll);
        FAll.clear();
        FDic.clear();
        for (const QPointer<T>& form : forms) delete form.data();
    }

  private:
    void Purge() const {
        std::erase_if(FDic, [](const auto& E) { return E.second.isNull(); });
        std::erase_if(FAll, [](const QPointer<T>& P) { return P.isNull(); });
    }
    mutable std::map<std::string, QPointer<T>> FDic;
    mutable std::vector<QPointer<T>> FAll;  // every window made, closing ones too
};

// The current context's windows of type T by key.
template <class T>
TKeyedFormHolder<T>& KeyedForms() {
    return ContextOwned<TKeyedFormHolder<T>>();
}

}  // namespace varnok
