#pragma once
// The saved window set: the windows showing at exit, by saved string, and what each saved string
// reopens at the next start. Both tables live here, one row per window class.
//
// A window is saved by its class (the C++ class name, without namespace): most classes as their
// object name ("VPLogicForm"; a theme window is named "StockThemeForm_<id>"), the classes kept per
// kind as a prefix and the kind, which the window carries as a Qt property (a chat window's
// "MsgType", 0 market conditions and 1 partner; an order screen's "ScreenType", 0 complex and 1
// simple; an index chart's "MarketType", 1 KOSPI and 2 KOSDAQ; a market board's
// "TreeMapChartsTypeSuffix", "A" or "B").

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
        skNone,    // nothing (unknown, not reopened, or a bad number)
        skAction,  // run the bar's action Action
        skTheme,   // the theme window of ThemesId
    };
    TKind Kind = skNone;
    std::string Action;
    std::string ThemesId;
    int DelayMs = 0;  // run this much later (index windows)

    bool operator==(const TSavedFormStep&) const = default;
};

// The first row of the table that matches: whole names without regard to case, prefixes ending in
// "_" with regard to case.
TSavedFormStep SavedFormStep(const std::string& ASaved);

// The delay of the index windows after the others.
inline constexpr int kIndexFormsDelayMs = 10000;

}  // namespace varnok
