/*
 * Fills the window catalogue and opens windows from it by action name. AddWindowRows gathers the
 * rows of the separate window layers, the shell's own among them, and OpenMainFormWindow later
 * looks a name up in FormCatalogue() and passes it on to OpenCatalogueForm. A name whose row has
 * not been added by then opens nothing and leaves only a log line.
 */
#include "shell/MainFormOpeners.h"

#include "charts/ChartCore.h"
#include "foundation/MyDebug.h"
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

void AddWindowRows(TFormCatalogue& ACatalogue) {
    AddListScreenRows(ACatalogue);
    AddShellRows(ACatalogue);
    AddChartRows(ACatalogue);
    AddBrokerConnectRow(ACatalogue);
    AddWatchListRows(ACatalogue);
    AddMsgFormRows(ACatalogue);
    AddSearchStockRows(ACatalogue);
    AddTorvTradingRows(ACatalogue);
}

void OpenMainFormWindow(const std::string& AActionName) {
    RunLogged("MainForm." + AActionName, [&] {
        const TFormRow* row = FormCatalogue().Row(AActionName);
        // Three cases end here: no row of that name, a row without an Open function, and a row
        // that is not a bar action. The null test has to come first, as the other two read the
        // row.
        if (!row || !row->Open || !row->IsBarAction()) {
            MyDebug().DebugOutput("MainForm|%s|no window", {AActionName}, true);
            return;
        }
        OpenCatalogueForm(AActionName);
    });
}

}  // namespace varnok
