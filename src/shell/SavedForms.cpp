#include "shell/SavedForms.h"

#include <QVariant>
#include <array>
#include <cstdlib>

#include "foundation/Format.h"
#include "shell/MainFormOpeners.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

struct TSavedFormKind {
    const char* ClassName;
    const char* Prefix;            // empty: the object name is the saved string
    const char* Property;          // the kind after the prefix
    const char* KeyProperty = "";  // a key after the kind and "_", when the window has one
};

// The classes saved at exit whose layers are still to come (the catalogue's rows come first).
constexpr std::array kSavedFormKinds{
    TSavedFormKind{"TChartForm", "", ""},
    TSavedFormKind{"TWatchStocksForm", "", ""},
    TSavedFormKind{"TIndexMChartForm", "", ""},
    TSavedFormKind{"TMsgForm", "MsgForm_", "MsgType", "PartnerId"},
    TSavedFormKind{"TTreeMapChartsForm", "TreeMapChartsForm_", "TreeMapChartsTypeSuffix"},
    TSavedFormKind{"TTorvTradingForm", "TorvTradingForm_", "ScreenType"},
    TSavedFormKind{"TCompIndexChartForm2", "CompIndexChartForm2_", "MarketType"},
};

std::string ShortClassName(const QWidget* AForm) {
    std::string name = AForm->metaObject()->className();
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

// The text after the first "_" as a whole number; -1 when it is none.
int NumberAfter(const std::string& AText, size_t AStart) {
    const std::string digits = AText.substr(AStart);
    if (digits.empty() || digits.size() > 9) return -1;
    for (const char c : digits)
        if (c < '0' || c > '9') return -1;
    return std::atoi(digits.c_str());
}

enum TMatch { mWhole, mPrefix };

struct TReopenRow {
    const char* Text;
    TMatch Match;
    TSavedFormStep::TKind Kind;
    // The action; for numbered prefixes the actions of the numbers 0, 1, 2 ("" for none).
    std::array<const char*, 3> Actions;
    int DelayMs;
};

constexpr auto A = TSavedFormStep::skAction;
constexpr auto N = TSavedFormStep::skNone;

// The saved strings of windows whose layers are still to come, after the catalogue's rows. In order:
// the first row that matches decides.
constexpr std::array kReopenRows{
    TReopenRow{"ChartForm", mWhole, N, {}, 0},
    TReopenRow{"TreeMapChartsForm_A", mWhole, A, {"acShowTreeMapChartA"}, 0},
    TReopenRow{"TreeMapChartsForm_B", mWhole, A, {"acShowTreeMapChartB"}, 0},
    TReopenRow{"WatchStocksForm", mWhole, A, {"acShowWatchStocksForm"}, 0},
    TReopenRow{"SearchStockKeywordForm", mWhole, A, {"acShowSearchStock"}, 0},
    TReopenRow{"TorvTradingForm_", mPrefix, A, {"acShowTorvForm", "acShowSimplorOrder", ""}, 0},
    TReopenRow{"MsgForm_", mPrefix, A, {"acMCBriefing", "acXPBriefing", ""}, 0},
    TReopenRow{"CompIndexChartForm2_",
               mPrefix,
               A,
               {"", "acIndexChartKospi", "acIndexChartKosdaq"},
               kIndexFormsDelayMs},
    TReopenRow{"IndexMChartForm", mWhole, A, {"acIndexMChart"}, kIndexFormsDelayMs},
};

bool Matches(const TReopenRow& ARow, const std::string& ASaved) {
    const std::string text = ARow.Text;
    if (ARow.Match == mWhole) return SameTextAscii(ASaved, text);
    return ASaved.compare(0, text.size(), text) == 0;
}

}  // namespace

std::string SavedFormString(const QWidget* AForm) {
    if (!AForm) return {};
    if (WindowCatalogue().SavedRowOf(AForm)) return WindowCatalogue().SavedString(AForm);
    const std::string className = ShortClassName(AForm);
    for (const TSavedFormKind& kind : kSavedFormKinds) {
        if (className != kind.ClassName) continue;
        if (!*kind.Prefix) return AForm->objectName().toStdString();
        std::string saved = kind.Prefix + AForm->property(kind.Property).toString().toStdString();
        const std::string key =
            *kind.KeyProperty ? AForm->property(kind.KeyProperty).toString().toStdString() : std::string();
        return key.empty() ? saved : saved + "_" + key;
    }
    return {};
}

TJson OpenedFormsJA() {
    TJson ja = TJson::array();
    for (QWidget* form : FormRegistry().Forms()) {
        if (!form->isVisible()) continue;
        const std::string saved = SavedFormString(form);
        if (!saved.empty()) ja.push_back(saved);
    }
    return ja;
}

TSavedFormStep SavedFormStep(const std::string& ASaved) {
    std::string key;
    if (const TFormRow* row = WindowCatalogue().SavedRowFor(ASaved, &key)) {
        if (!row->Reopen) return {};
        TSavedFormStep step;
        step.Kind = row->Keyed ? TSavedFormStep::skKeyed : TSavedFormStep::skAction;
        step.Action = row->Action;
        step.Key = row->Keyed ? key : std::string();
        step.DelayMs = row->ReopenDelayMs;
        return step;
    }
    // A partner's chat window names its partner; one without ("MsgForm_1") is the user's own partner's.
    const std::string partnerChat = "MsgForm_1_";
    if (ASaved.size() > partnerChat.size() && ASaved.compare(0, partnerChat.size(), partnerChat) == 0)
        return {TSavedFormStep::skPartnerChat, "acXPBriefing", ASaved.substr(partnerChat.size()), 0};
    for (const TReopenRow& row : kReopenRows) {
        if (!Matches(row, ASaved)) continue;
        TSavedFormStep step;
        step.DelayMs = row.DelayMs;
        if (row.Kind == TSavedFormStep::skNone) return {};
        const char* action = row.Actions[0];
        if (row.Match == mPrefix) {
            const int number = NumberAfter(ASaved, ASaved.find('_') + 1);
            action = number >= 0 && number < static_cast<int>(row.Actions.size()) ? row.Actions[number] : "";
        }
        if (!action || !*action) return {};
        step.Kind = TSavedFormStep::skAction;
        step.Action = action;
        return step;
    }
    return {};
}

}  // namespace varnok
