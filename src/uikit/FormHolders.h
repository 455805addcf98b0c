#pragma once
// The ways a window is held in the current context: one window of its class (OneForm<T>), one
// window per key (KeyedForms<T>(): a screen type, a market, a board's letter are keys), or a few
// numbered windows opened one more at a time (NumberedForms<T>()). All hold guarded pointers: a freed
// window is never handed out, nor one that has begun to close and waits to be freed (the next request
// makes a new one). Windows still alive when the context ends are freed with their holder. A window's
// popup or dialog is held by the window itself in a TFormSlot.
//
// "The open one or null" is spelled IfAny throughout: OneFormIfAny<T>(), a holder's FormIfAny().
//
// A holder is made right after the first window it holds, so that whatever that window made for
// itself in the context (settings, lists, the message hub) is older than the holder and ends after
// the windows. A class may also supply a static PrepareContext() that makes those first.

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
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
    T* FormIfAny() const {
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
    auto* holder = ContextExisting<TOneFormHolder<T>>();
    if (T* form = holder ? holder->FormIfAny() : nullptr) return form;
    if (!holder) formholders::Prepare<T>();
    T* form = new T();
    ContextOwned<TOneFormHolder<T>>().Adopt(form);
    return form;
}

// The window of type T when one is open and not closing; never makes one.
template <class T>
T* OneFormIfAny() {
    auto* holder = ContextExisting<TOneFormHolder<T>>();
    return holder ? holder->FormIfAny() : nullptr;
}

// Frees the windows of type T now (closing ones too).
template <class T>
void FreeOneForm() {
    if (auto* holder = ContextExisting<TOneFormHolder<T>>()) holder->FreeAll();
}

// The windows of type T by the key they were opened for. A window stays under the key it was made
// for, whatever it shows later, and leaves when it is freed. A class made for a key is built as
// T(nullptr, key) when it has that constructor, else as T(), unless the caller gives the maker; its
// ShowForKey(key, ...) shows it.
template <class T>
class TKeyedFormHolder {
  public:
    TKeyedFormHolder() { formholders::Prepare<T>(); }
    ~TKeyedFormHolder() { FreeAll(); }
    TKeyedFormHolder(const TKeyedFormHolder&) = delete;
    TKeyedFormHolder& operator=(const TKeyedFormHolder&) = delete;

    // The window made for the key, open and not closing; null when none.
    T* FormIfAny(const std::string& AKey) const {
        Purge();
        const auto it = FDic.find(AKey);
        if (it == FDic.end() || !it->second || FormIsClosing(it->second.data())) return nullptr;
        return it->second.data();
    }
    // The key's window, made when none is open.
    T* Get(const std::string& AKey) {
        return Get(AKey, [&AKey] {
            if constexpr (std::is_constructible_v<T, QWidget*, const std::string&>)
                return new T(nullptr, AKey);
            else
                return new T();
        });
    }
    // The key's window, made by AMake when none is open.
    template <class F>
    T* Get(const std::string& AKey, F&& AMake) {
        if (T* form = FormIfAny(AKey)) return form;
        T* form = AMake();
        Adopt(AKey, form);
        return form;
    }
    // Takes a window made for the key.
    void Adopt(const std::string& AKey, T* AForm) {
        FAll.emplace_back(AKey, AForm);
        FDic[AKey] = AForm;
    }
    // The key's window (made when none is open), shown with the arguments.
    template <class... A>
    T* ShowForm(const std::string& AKey, A&&... AArgs) {
        T* form = Get(AKey);
        form->ShowForKey(AKey, std::forward<A>(AArgs)...);
        return form;
    }
    bool IsShowingForm(const std::string& AKey) const {
        const T* form = FormIfAny(AKey);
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
    bool Holds(const QWidget* AForm) const { return AForm && MadeFor(AForm) != nullptr; }
    // Whether the window was made here for the key (closing ones too).
    bool HoldsFor(const QWidget* AForm, const std::string& AKey) const {
        const std::string* key = AForm ? MadeFor(AForm) : nullptr;
        return key && *key == AKey;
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
        const std::vector<std::pair<std::string, QPointer<T>>> forms = std::move(FAll);
        FAll.clear();
        FDic.clear();
        for (const auto& entry : forms) delete entry.second.data();
    }

  private:
    const std::string* MadeFor(const QWidget* AForm) const {
        for (const auto& [key, form] : FAll)
            if (form.data() == AForm) return &key;
        return nullptr;
    }
    void Purge() const {
        std::erase_if(FDic, [](const auto& E) { return E.second.isNull(); });
        std::erase_if(FAll, [](const auto& E) { return E.second.isNull(); });
    }
    mutable std::map<std::string, QPointer<T>> FDic;
    // Every window made, closing ones too, with the key it was made for.
    mutable std::vector<std::pair<std::string, QPointer<T>>> FAll;
};

// The current context's windows of type T by key.
template <class T>
TKeyedFormHolder<T>& KeyedForms() {
    return ContextOwned<TKeyedFormHolder<T>>();
}

// The key's window of type T, made by AMake when none is open. The holder is made after the first
// window (and what PrepareContext() makes before it), as OneForm's is.
template <class T, class F>
T* KeyedForm(const std::string& AKey, F&& AMake) {
    if (auto* holder = ContextExisting<TKeyedFormHolder<T>>())
        return holder->Get(AKey, std::forward<F>(AMake));
    formholders::Prepare<T>();
    T* form = AMake();
    ContextOwned<TKeyedFormHolder<T>>().Adopt(AKey, form);
    return form;
}

// Windows of type T opened one more at a time, up to a limit, each under a name of its own: the base
// name, then the base name with "_1", "_2" ... (the first name no window has). A window keeps its
// name until it is freed; one that closes counts until then.
template <class T>
class TNumberedFormHolder {
  public:
    TNumberedFormHolder() { formholders::Prepare<T>(); }
    ~TNumberedFormHolder() { FreeAll(); }
    TNumberedFormHolder(const TNumberedFormHolder&) = delete;
    TNumberedFormHolder& operator=(const TNumberedFormHolder&) = delete;

    // The first name no window has.
    std::string FreeName(const std::string& ABase) const {
        Purge();
        if (!FForms.count(ABase)) return ABase;
        for (int i = 1;; ++i) {
            std::string name = ABase + "_" + std::to_string(i);
            if (!FForms.count(name)) return name;
        }
    }
    void Adopt(const std::string& AName, T* AForm) { FForms[AName] = {AForm, ++FMade}; }
    // The windows not freed yet.
    int Count() const {
        Purge();
        return static_cast<int>(FForms.size());
    }
    // Of the windows that show, the one made last; null when none shows.
    T* NewestIfAny() const {
        Purge();
        const TEntry* newest = nullptr;
        for (const auto& entry : FForms) {
            const T* form = entry.second.Form.data();
            if (form->isVisible() && !FormIsClosing(form) && (!newest || entry.second.Made > newest->Made))
                newest = &entry.second;
        }
        return newest ? newest->Form.data() : nullptr;
    }
    bool Holds(const QWidget* AForm) const {
        Purge();
        return AForm && std::any_of(FForms.begin(), FForms.end(),
                                    [AForm](const auto& E) { return E.second.Form.data() == AForm; });
    }
    void FreeAll() {
        const std::map<std::string, TEntry> forms = std::move(FForms);
        FForms.clear();
        for (const auto& entry : forms) delete entry.second.Form.data();
    }

  private:
    struct TEntry {
        QPointer<T> Form;
        int64_t Made = 0;  // the order the windows were made in
    };
    void Purge() const {
        std::erase_if(FForms, [](const auto& E) { return E.second.Form.isNull(); });
    }
    mutable std::map<std::string, TEntry> FForms;
    int64_t FMade = 0;
};

// The current context's numbered windows of type T.
template <class T>
TNumberedFormHolder<T>& NumberedForms() {
    return ContextOwned<TNumberedFormHolder<T>>();
}

// A window's own popup or dialog of type T: made on first use, given back while it lives, and freed
// with the slot unless something else freed it first (a window closed with Qt::WA_DeleteOnClose, or
// a child freed with its parent).
template <class T>
class TFormSlot {
  public:
    TFormSlot() = default;
    ~TFormSlot() { Free(); }
    TFormSlot(const TFormSlot&) = delete;
    TFormSlot& operator=(const TFormSlot&) = delete;

    // The popup while it lives; null when none.
    T* IfAny() const { return FForm.data(); }
    // The popup, made by AMake when none lives.
    template <class F>
    T* Get(F&& AMake) {
        if (!FForm) FForm = AMake();
        return FForm.data();
    }
    // Takes a window made elsewhere (one that puts itself in its slot as it is made) when the slot
    // holds none; gives the one it holds.
    T* Adopt(T* AForm) {
        if (!FForm) FForm = AForm;
        return FForm.data();
    }
    void Free() {
        T* form = FForm.data();
        FForm = nullptr;
        delete form;
    }
    // Hides the popup and frees it once the running event returns (the close may come from the
    // popup's own handler).
    void FreeLater() {
        if (T* form = FForm.data()) {
            FForm = nullptr;
            form->hide();
            form->deleteLater();
        }
    }
    // Lets go of the popup without freeing it and gives it back. For the popup's own destructor: it
    // tells the window before its guard clears, and the window must neither hand it out nor free it
    // again meanwhile.
    T* Release() {
        T* form = FForm.data();
        FForm = nullptr;
        return form;
    }
    explicit operator bool() const { return !FForm.isNull(); }
    T* operator->() const { return FForm.data(); }

  private:
    QPointer<T> FForm;
};

}  // namespace varnok
