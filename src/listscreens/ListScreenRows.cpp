#include "listscreens/ListScreenRows.h"

#include "listscreens/HPriceForm.h"
#include "listscreens/KWFilterStockForm.h"
#include "listscreens/PerfGoldLogicForm.h"
#include "listscreens/RankLogicForm.h"
#include "listscreens/RealtimeVIForm.h"
#include "listscreens/SPLogicForm.h"
#include "listscreens/StockCompForm.h"
#include "listscreens/StockScoreForm.h"
#include "listscreens/StockThemeForm.h"
#include "listscreens/TopMarketCapForm.h"
#include "listscreens/TopPicksForm.h"
#include "listscreens/TotalPickupsForm.h"
#include "listscreens/VPLogicForm.h"

namespace varnok {

namespace {

// A list screen shown by its frame's ShowForm.
template <class T>
TFormRow ListRow(const char* AAction, const char* ACaption, QKeySequence AShortcut, const char* ASavedName) {
    return OneFormRow<T>(
        TFormRow{.Action = AAction, .Caption = ACaption, .Shortcut = AShortcut, .SavedName = ASavedName},
        [](T* AForm) { AForm->ShowForm(); });
}

// A theme window of a group, focused on the theme named in the arguments' "ThemeName" (none when
// absent).
TFormRow ThemeRow(const char* AAction, const char* ACaption, QKeySequence AShortcut, const char* AKey,
                  const char* ASavedName) {
    return KeyedFormRow<TStockThemeForm>(
        TFormRow{.Action = AAction,
                 .Caption = ACaption,
                 .Shortcut = AShortcut,
                 .Key = AKey,
                 .SavedName = ASavedName},
        [](TStockThemeForm* AForm, const std::string&, const TJson& AArgs) {
            AForm->ShowForm(AArgs.is_object() ? AArgs.value("ThemeName", std::string()) : std::string());
        });
}

// A partner's window for the partner id of the key.
template <class T>
TFormRow PartnerRow(const char* AAction, const char* ACaption, const char* ASavedName, bool AReopen) {
    return KeyedFormRow<T>(
        TFormRow{.Action = AAction, .Caption = ACaption, .SavedName = ASavedName, .Reopen = AReopen},
        [](T* AForm, const std::string& AKey, const TJson&) { AForm->ShowForm(AKey); });
}

}  // namespace

void AddListScreenRows(TFormCatalogue& ACatalogue) {
    auto& c = ACatalogue;
    c.Add(ListRow<TSPLogicForm>("acShowSPLogicForm", "수급포착", QKeySequence(Qt::Key_F2), "SPLogicForm"));
    c.Add(ListRow<TVPLogicForm>("acShowVPLogicForm", "차트포착", QKeySequence(Qt::Key_F3), "VPLogicForm"));
    c.Add(ListRow<TPerfGoldLogicForm>("acShowPerfGoldLogicForm", "실적포착", QKeySequence(Qt::Key_F4),
                                      "PerfGoldLogicForm"));
    c.Add(
        ListRow<TStockScoreForm>("acShowStockScore", "종목점수", QKeySequence(Qt::Key_F5), "StockScoreForm"));
    // Any theme group's window; its saved name is "StockThemeForm_<group id>".
    c.Add(ThemeRow(kShowStockThemeAction, "", QKeySequence(), "", "StockThemeForm_"));
    c.Add(ThemeRow("acShowStockTheme1", "실적테마", QKeySequence(Qt::Key_F6), "theme1", ""));
    c.Add(ThemeRow("acShowStockTheme2", "장기테마", QKeySequence(Qt::Key_F7), "theme2", ""));
    c.Add(ThemeRow("acShowStockTheme3", "단기테마", QKeySequence(Qt::Key_F8), "theme3", ""));
    c.Add(ThemeRow("acShowStockTheme4", "업종상위", QKeySequence(Qt::Key_F9), "theme4", ""));
    c.Add(ListRow<TRankLogicForm>("acShowCRRank", "TOP 100", QKeySequence(Qt::Key_F10), "RankLogicForm"));
    c.Add(OneFormRow<TKWFilterStockForm>(TFormRow{.Action = "acShowKWFilterStockAdminForm",
                                                  .Caption = "파트너 조건 검색 모음",
                                                  .Shortcut = QKeySequence(Qt::SHIFT | Qt::Key_F8)},
                                         [](TKWFilterStockForm* AForm) { AForm->ShowFormAsAdminMode(); }));
    c.Add(ListRow<TTotalPickupsForm>("acShowTotalPickups", "종합포착", QKeySequence(), "TotalPickupsForm"));
    c.Add(ListRow<THPriceForm>("acShowHPriceForm", "신고가 리스트", QKeySequence(), "HPriceForm"));
    c.Add(ListRow<TRealtimeVIForm>("acShowRealtimeVI", "실시간 VI", QKeySequence(), "RealtimeVIForm"));
    c.Add(ListRow<TTopMarketCapForm>("acShowTopMarketCapForm", "시가총액 상위", QKeySequence(),
                                     "TopMarketCapForm"));
    // The user's own stock compression. A partner's window is saved with its partner and reopens for
    // that partner, whichever of several the user follows; a "StockCompForm" that an earlier version
    // wrote for a partner's window reopens as the user's own.
    c.Add(OneFormRow<TStockCompForm>(
        TFormRow{.Action = "acShowStockComp", .Caption = "종목압축", .SavedName = "StockCompForm"},
        [](TStockCompForm* AForm) { AForm->ShowForm(""); }));
    c.Add(PartnerRow<TStockCompForm>(kShowPartnerStockCompAction, "종목압축", "PartnerStockCompForm_", true));
    c.Add(PartnerRow<TTopPicksForm>(kShowTopPicksAction, "TOP공략주", "TopPicksForm", false));
    // A partner's condition window: the key is the partner id, the arguments the formula
    // ({"FilterId": 7, "FilterName": "..."}).
    c.Add(KeyedFormRow<TKWFilterStockForm>(
        TFormRow{.Action = kShowKWFilterStockAction, .Caption = "종목검색"},
        [](TKWFilterStockForm* AForm, const std::string& AKey, const TJson& AArgs) {
            const bool args = AArgs.is_object();
            AForm->ShowForKey(AKey, args ? AArgs.value("FilterId", 0) : 0,
                              args ? AArgs.value("FilterName", std::string()) : std::string());
        }));
}

}  // namespace varnok
