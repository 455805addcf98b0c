#include "shell/MainFormOpeners.h"

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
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
#include "shell/MenusForm.h"
#include "shell/MyPageForm.h"
#include "shell/PushListForm.h"

namespace varnok {

void FillMainFormOpeners(TMainFormOpeners& AOpeners) {
    auto& w = AOpeners.Windows;
    // One line per window; {} where the window is not part of this build yet.
    w["acShowMenusForm"] = [] { MenusForm()->ShowForm(); };
    w["acShowSPLogicForm"] = [] { SPLogicForm()->ShowForm(); };
    w["acShowVPLogicForm"] = [] { VPLogicForm()->ShowForm(); };
    w["acShowPerfGoldLogicForm"] = [] { PerfGoldLogicForm()->ShowForm(); };
    w["acShowStockScore"] = [] { StockScoreForm()->ShowForm(); };
    w["acShowCRRank"] = [] { RankLogicForm()->ShowForm(); };
    w["acShowWatchStocksForm"] = {};  // GetWatchStocksForm
    w["acShowSearchStock"] = {};      // TSearchStockKeywordForm::ShowNewForm (at most 5 open)
    w["acShowKWFilterStockAdminForm"] = [] { KWFilterStockFormCore().ShowAdminForm(); };
    w["acShowTotalPickups"] = [] { TotalPickupsForm()->ShowForm(); };
    w["acShowHPriceForm"] = [] { HPriceForm()->ShowForm(); };
    w["acShowRealtimeVI"] = [] { RealtimeVIForm()->ShowForm(); };
    w["acShowTopMarketCapForm"] = [] { TopMarketCapForm()->ShowForm(); };
    w["acShowStockComp"] = [] { StockCompForm()->ShowForm(""); };
    w["acShowTreeMapChartA"] = {};  // TreeMapChartsFormA
    w["acShowTreeMapChartB"] = {};  // TreeMapChartsFormB
    w["acIndexChartKospi"] = {};    // CompIndexChartFormCore, mtKOSPI
    w["acIndexChartKosdaq"] = {};   // CompIndexChartFormCore, mtKOSDAQ
    w["acIndexMChart"] = {};        // IndexMChartForm
    w["acShowTorvForm"] = {};       // GetTorvTradingForm
    w["acShowSimplorOrder"] = {};   // GetTorvTradingFormSimple
    w["acMyPage"] = [] { MyPageForm()->ShowForm(); };
    w["acShowPushList"] = [] { PushListForm()->ShowForm(); };
    AOpeners.StockTheme = [](const std::string& AThemesId) { StockThemeFormCore().ShowForm(AThemesId, ""); };
    AOpeners.TopPicks = [](const std::string& AExpId) { TopPicksFormCore().ShowForm(AExpId); };
    AOpeners.StockComp = [](const std::string& AExpId) { StockCompFormCore().ShowForm(AExpId); };
    AOpeners.KWFilter = [](const std::string& AExpId, int32_t AFilterId, const std::string& AFilterName) {
        KWFilterStockFormCore().ShowForm(AExpId, AFilterId, AFilterName);
    };
}

namespace {
struct TFilledOpeners {
    TMainFormOpeners Openers;
    TFilledOpeners() { FillMainFormOpeners(Openers); }
};
}  // namespace

TMainFormOpeners& MainFormOpeners() {
    return ContextOwned<TFilledOpeners>().Openers;
}

void OpenMainFormWindow(const std::string& AActionName) {
    RunLogged("MainForm." + AActionName, [&] {
        const auto& windows = MainFormOpeners().Windows;
        const auto it = windows.find(AActionName);
        if (it == windows.end() || !it->second) {
            MyDebug().DebugOutput("MainForm|%s|no window", {AActionName}, true);
            return;
        }
        it->second();
    });
}

}  // namespace varnok
