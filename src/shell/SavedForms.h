#pragma once
// The saved window set: the windows showing at exit, by saved string, and what each saved string
// reopens at the next start. The window catalogue's rows say it for the windows this build has: a
// window a saved row holds is saved as its object name ("VPLogicForm") or, held per key, as the row's
// prefix and its key ("StockThemeForm_<id>", a partner's "PartnerStockCompForm_<partner id>"). The
// windows of layers still to come keep their entries here, by class (the C++ class name, without
// namespace), the classes kept per kind as a prefix and the kind, which the window carries as a Qt
// property (a chat window's "MsgType", 0 market conditions and 1 partner, a partner's followed by "_"
// and the id its "PartnerId" gives; an order screen's "ScreenType", 0 complex and 1 simple; an index
// chart's "MarketType", 1 KOSPI and 2 KOSDAQ; a market board's "TreeMapChartsTypeSuffix", "A" or
// "B"). A layer that builds one of them adds its catalogue row and drops its entries here.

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

// The catalogue's row, else the first row of the table that matches: whole names without regard to
// case, prefixes ending in "_" with regard to case.
TSavedFormStep SavedFormStep(const std::string& ASaved);

// The delay of the index windows after the others.
inline constexpr int kIndexFormsDelayMs = 10000;

}  // namespace varnok
