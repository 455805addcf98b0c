#include "shell/MainFormOpeners.h"

#include "charts/ChartCore.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "listscreens/ListScreenRows.h"
#include "msgforms/MsgForm.h"
#include "shell/MenusForm.h"
#include "shell/MyPageForm.h"
#include "shell/PushListForm.h"
#include "trading/BrokerConnectForm.h"
#include "trading/SearchStockKeywordForm.h"
#include "trading/TorvTradingForm.h"
#include "trading/WatchStocksForm.h"

namespace varnok {

void AddShellRows(TFormCatalogue& ACatalogue) {
    ACatalogue.Add(OneFormRow<TMenusForm>(
        TFormRow{.Action = "acShowMenusForm", .Caption = "종합메뉴", .Shortcut = QKeySequence(Qt::Key_F1)},
        [](TMenusForm* AForm) { AForm->ShowForm(); }));
    ACatalogue.Add(OneFormRow<TMyPageForm>(TFormRow{.Action = "acMyPage", .Caption = "마이메뉴"},
                                           [](TMyPageForm* AForm) { AForm->ShowForm(); }));
    ACatalogue.Add(OneFormRow<TPushListForm>(TFormRow{.Action = "acShowPushList", .Caption = "알림내역"},
                                             [](TPushListForm* AForm) { AForm->ShowForm(); }));
}

namespace {
struct TFilledCatalogue {
    TFilledCatalogue() {
        TFormCatalogue& catalogue = FormCatalogue();
        AddListScreenRows(catalogue);
        AddShellRows(catalogue);
        AddChartRows(catalogue);
        AddBrokerConnectRow(catalogue);
        AddWatchListRows(catalogue);
        AddMsgFormRows(catalogue);
        AddSearchStockRows(catalogue);
        AddTorvTradingRows(catalogue);
    }
};
}  // namespace

TFormCatalogue& WindowCatalogue() {
    ContextOwned<TFilledCatalogue>();
    return FormCatalogue();
}

void FillMainFormOpeners(TMainFormOpeners& AOpeners) {
    const TFormCatalogue& catalogue = WindowCatalogue();
    auto& w = AOpeners.Windows;
    for (const TFormRow& row : catalogue.Rows()) {
        if (!row.IsBarAction()) continue;
        w[row.Action] = [action = row.Action] { OpenCatalogueForm(action); };
    }
    AOpeners.StockTheme = [](const std::string& AThemesId) {
        OpenCatalogueForm(kShowStockThemeAction, AThemesId);
    };
    AOpeners.TopPicks = [](const std::string& AExpId) { OpenCatalogueForm(kShowTopPicksAction, AExpId); };
    AOpeners.StockComp = [](const std::string& AExpId) {
        OpenCatalogueForm(kShowPartnerStockCompAction, AExpId);
    };
    AOpeners.KWFilter = [](const std::string& AExpId, int32_t AFilterId, const std::string& AFilterName) {
        OpenCatalogueForm(kShowKWFilterStockAction, AExpId,
                          TJson{{"FilterId", AFilterId}, {"FilterName", AFilterName}});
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
