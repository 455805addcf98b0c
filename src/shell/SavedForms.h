#pragma once
// The saved window set: the windows showing at exit, by saved string, and what each saved string
// reopens at the next start, as the window catalogue's rows say: a window a saved row holds is saved
// as its object name ("VPLogicForm", "TorvTradingForm_0", "CompIndexChartForm2_1") or, held per key,
// as the row's prefix and its key ("StockThemeForm_<id>", a partner's "PartnerStockCompForm_<partner
// id>"; a chat as its channel type, a partner's followed by "_" and the partner).

#include <QWidget>
#include <string>

#include "foundation/JsonRW.h"

namespace varnok {

// The window's saved string; empty for a class that is not saved.
std::string SavedFormString(const QWidget* AForm);
// The strings of the registered windows that show, first made first.
TJson OpenedFormsJA();

// What a saved string reopens.
struct TSavedFormStep {
    enum TKind {
        skNone,         // nothing (unknown, not reopened, or a bad number)
        skAction,       // run the bar's action Action
        skKeyed,        // open the catalogue's keyed row Action for Key
        skPartnerChat,  // open the chat window of the partner Key, as Action does for the user's own
    };
    TKind Kind = skNone;
    std::string Action;
    std::string Key;
    int DelayMs = 0;  // run this much later (index windows)

    bool operator==(const TSavedFormStep&) const = default;
};

// By the first catalogue row whose saved name matches: whole names without regard to case, prefixes
// ending in "_" with regard to case.
TSavedFormStep SavedFormStep(const std::string& ASaved);

}  // namespace varnok
