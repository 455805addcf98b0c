#pragma once
// The window catalogue: one row per window the program can open, filled by the layer that builds the
// window; the program adds every layer's rows as its context starts. The main bar makes its actions
// from the rows, the menus and the menu window reach them by action name, the saved window set writes
// and reopens them by their saved names, and a lower window opens a higher one by action (and key)
// without knowing its class. An action without a row opens nothing.

#include <QKeySequence>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/JsonRW.h"
#include "uikit/FormHolders.h"

namespace varnok {

struct TFormRow {
    // The action that opens the window ("acShowVPLogicForm").
    std::string Action;
    // The action's caption and shortcut in the bar; a row without caption makes no bar action.
    std::string Caption;
    QKeySequence Shortcut;
    // Rows held per key: Key is the key the action opens ("theme2"); empty for a row that needs the
    // caller's key (a partner's window), which the bar cannot open by itself.
    bool Keyed = false;
    std::string Key;
    // The saved window set: a window this row holds is written when SavedName is set, as its object
    // name, or, for a keyed row whose SavedName ends in "_", as that prefix followed by the window's
    // key. A saved string reopens the first row whose SavedName matches it: the whole name without
    // regard to case, or, for such a keyed row, the prefix followed by a key. Reopen false: written,
    // but never reopened.
    std::string SavedName;
    bool Reopen = true;
    int ReopenDelayMs = 0;
    // A keyed row whose windows are saved by something else than the key they are held under (a chat
    // window by its channel type): the text written after the prefix; empty: the window is not saved.
    std::function<std::string(const QWidget* AForm)> SavedKey;
    // A row whose saved windows come back through the bar's own actions (the chats): the action the
    // saved key reopens and what it passes on (a partner); an empty action reopens nothing.
    std::function<std::pair<std::string, std::string>(const std::string& ASavedKey)> ReopenAction;
    // Shows the window for the key (made when none is open) and gives it. AArgs carries what the
    // window shows besides its key (a theme to focus, a filter to run).
    std::function<QWidget*(const std::string& AKey, const TJson& AArgs)> Open;
    // The open window for the key that is not closing; null when none. Never makes one.
    std::function<QWidget*(const std::string& AKey)> FormIfAny;
    // Whether the window is one this row holds (closing ones too).
    std::function<bool(const QWidget* AForm)> Holds;
    // The key a keyed row holds the window under; empty when it holds none so.
    std::function<std::string(const QWidget* AForm)> KeyOf;

    // Whether the bar can open it on its own.
    bool IsBarAction() const { return !Caption.empty() && (!Keyed || !Key.empty()); }
};

// Fills Open, FormIfAny and Holds of a row for the one window of class T, shown by AShow.
template <class T>
TFormRow OneFormRow(TFormRow ARow, std::function<void(T*)> AShow) {
    ARow.Keyed = false;
    ARow.Open = [AShow](const std::string&, const TJson&) -> QWidget* {
        T* form = OneForm<T>();
        AShow(form);
        return form;
    };
    ARow.FormIfAny = [](const std::string&) -> QWidget* { return OneFormIfAny<T>(); };
    ARow.Holds = [](const QWidget* AForm) {
        auto* holder = ContextExisting<TOneFormHolder<T>>();
        return holder && holder->Holds(AForm);
    };
    return ARow;
}

// Fills Open, FormIfAny and Holds of a row for the window of class T held under one key of its keyed
// holder (an order screen's type, an index window's market, a board's letter), given by AGet (the
// layer's own getter, which makes it under that key when none is open) and shown by AShow. The row is
// the bar's: it opens its own key.
template <class T>
TFormRow KeyFormRow(TFormRow ARow, std::string AKey, std::function<T*()> AGet,
                    std::function<void(T*)> AShow) {
    ARow.Keyed = false;
    ARow.Open = [AGet, AShow](const std::string&, const TJson&) -> QWidget* {
        T* form = AGet();
        AShow(form);
        return form;
    };
    ARow.FormIfAny = [AKey](const std::string&) -> QWidget* {
        auto* holder = ContextExisting<TKeyedFormHolder<T>>();
        return holder ? holder->FormIfAny(AKey) : nullptr;
    };
    ARow.Holds = [AKey](const QWidget* AForm) {
        auto* holder = ContextExisting<TKeyedFormHolder<T>>();
        return holder && holder->HoldsFor(AForm, AKey);
    };
    return ARow;
}

// Fills Open, FormIfAny and Holds of a row for the windows of class T by key, shown by AShow.
template <class T>
TFormRow KeyedFormRow(TFormRow ARow, std::function<void(T*, const std::string&, const TJson&)> AShow) {
    ARow.Keyed = true;
    ARow.Open = [AShow](const std::string& AKey, const TJson& AArgs) -> QWidget* {
        T* form = KeyedForms<T>().Get(AKey);
        AShow(form, AKey, AArgs);
        return form;
    };
    ARow.FormIfAny = [](const std::string& AKey) -> QWidget* {
        auto* holder = ContextExisting<TKeyedFormHolder<T>>();
        return holder ? holder->FormIfAny(AKey) : nullptr;
    };
    ARow.Holds = [](const QWidget* AForm) {
        auto* holder = ContextExisting<TKeyedFormHolder<T>>();
        return holder && holder->Holds(AForm);
    };
    ARow.KeyOf = [](const QWidget* AForm) {
        auto* holder = ContextExisting<TKeyedFormHolder<T>>();
        return holder ? holder->KeyOf(AForm) : std::string();
    };
    return ARow;
}

class TFormCatalogue {
  public:
    // Adds the row, or replaces the row of the same action.
    void Add(TFormRow ARow);
    // The rows in the order added.
    const std::vector<TFormRow>& Rows() const { return FRows; }
    // The row of the action; null when none.
    const TFormRow* Row(const std::string& AAction) const;
    // The first saved row that holds the window; null when none.
    const TFormRow* SavedRowOf(const QWidget* AForm) const;
    // What the saved window set writes for the window (see TFormRow); empty when no saved row holds it.
    std::string SavedString(const QWidget* AForm) const;
    // The first row whose saved name matches the saved string (see TFormRow); AKey takes the key of a
    // keyed row. Null when none.
    const TFormRow* SavedRowFor(const std::string& ASaved, std::string* AKey = nullptr) const;

  private:
    std::vector<TFormRow> FRows;
};

// The current context's catalogue.
TFormCatalogue& FormCatalogue();

// Opens the action's window for the key (a keyed row without a key opens its own Key) and gives it;
// null, and nothing opened, when the catalogue has no such row.
QWidget* OpenCatalogueForm(const std::string& AAction, const std::string& AKey = {},
                           const TJson& AArgs = TJson());
// The open window of the action (for the key); null when none or when the catalogue has no row.
QWidget* CatalogueFormIfAny(const std::string& AAction, const std::string& AKey = {});

}  // namespace varnok
