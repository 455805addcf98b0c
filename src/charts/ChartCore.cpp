/*
 * Keeps a pool of chart windows and decides which one takes a stock. ShowForm or ShowNewForm picks
 * the window, which switches its stock and calls back CheckRequests; the codes gather there until
 * a single-shot timer has InternalCheckRequests send them to the session. A hidden window appears
 * when its candles arrive or its requests are not all sent. FList holds the windows to choose
 * from, FOwned those deleted here.
 */
#include "charts/ChartCore.h"

#include <algorithm>

#include "charts/ChartForm.h"
#include "charts/CompIndexChartForm.h"
#include "charts/IndexMChartForm.h"
#include "charts/TreeMapCharts.h"
#include "datastore/StockItems.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MessageManager.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "gridkit/NotSentWords.h"
#include "sessions/ScreenSession.h"
#include "uikit/ChartForms.h"
#include "uikit/FormCatalogue.h"

namespace varnok {

TChartCore::TChartCore(bool AMakeForms) {
    // What the windows use lives longer than they do: made first in the context, ended after.
    TMessageManager::DefaultManager();
    StockItems();
    MySettings();
    ScreenSession();
    FReqTimer.setSingleShot(true);
    FReqTimer.setInterval(kReqIntervalMs);
    QObject::connect(&FReqTimer, &QTimer::timeout, &FGuard, [this] { InternalCheckRequests(); });
    // FGuard is the context object because the lambda captures this: it dies with the manager, and
    // Qt then drops a MakeForms call still waiting for the main loop.
    if (AMakeForms) QTimer::singleShot(0, &FGuard, [this] { MakeForms(); });
}

TChartCore::~TChartCore() {
    // Set before any window is deleted: a window's destructor reads it and skips RemoveForm and
    // CheckRequests, which would start the timer again during teardown.
    FIsDestroying = true;
    FReqTimer.stop();
    const auto owned = std::move(FOwned);
    FList.clear();
    // A window already destroyed elsewhere reads as null, and deleting null does nothing. Windows
    // that came through AddForm are not deleted here.
    for (const QPointer<TChartForm>& form : owned) delete form.data();
}

void TChartCore::EnsureForms() {
    MakeForms();
}

void TChartCore::MakeForms() {
    if (FFormsMade || FIsDestroying) return;
    FFormsMade = true;
    for (int id = 0; id < kMaxChartFormCount; ++id) {
        auto* form = new TChartForm(nullptr, id, this);
        FOwned.emplace_back(form);
        FList.emplace_back(form);
    }
}

std::vector<TChartForm*> TChartCore::Forms() const {
    std::vector<TChartForm*> forms;
    for (const QPointer<TChartForm>& form : FList)
        if (form) forms.push_back(form.data());
    return forms;
}

void TChartCore::AddForm(TChartForm* AForm) {
    if (AForm) FList.emplace_back(AForm);
}

void TChartCore::RemoveForm(TChartForm* AForm) {
    if (!AForm || FIsDestroying) return;
    std::erase_if(FList, [AForm](const QPointer<TChartForm>& P) { return P.isNull() || P.data() == AForm; });
}

int TChartCore::Count() const {
    return static_cast<int>(Forms().size());
}

TChartForm* TChartCore::GetLastActivatedChartForm() const {
    std::vector<TChartForm*> forms = Forms();
    // Newest first, ties in FList order. With times 5, 9 and 7, and the window of 9 hidden, the
    // loop below returns the window of 7.
    std::stable_sort(forms.begin(), forms.end(), [](const TChartForm* A, const TChartForm* B) {
        return A->LastActivateTime() > B->LastActivateTime();
    });
    for (TChartForm* form : forms)
        if (form->isVisible()) return form;
    return nullptr;
}

void TChartCore::ShowForm(const std::string& AStockCode) {
    TChartForm* target = GetLastActivatedChartForm();
    if (!target) {
        for (TChartForm* form : Forms())
            if (!form->isVisible()) {
                target = form;
                break;
            }
    }
    // With false the window also announces a changed stock through TMsgStockCodeChanged. A hidden
    // window only takes the stock here and stays hidden.
    if (target) target->ShowForm(AStockCode, false);
}

bool TChartCore::IsNewChartFormAvailable() const {
    const auto forms = Forms();
    return std::count_if(forms.begin(), forms.end(), [](const TChartForm* F) { return F->isVisible(); }) <
           kMaxChartFormCount;
}

void TChartCore::ShowNewForm(const std::string& AStockCode) {
    TChartForm* target = nullptr;
    if (IsNewChartFormAvailable()) {
        for (TChartForm* form : Forms())
            if (!form->isVisible()) {
                target = form;
                break;
            }
    }
    if (target) {
        target->ShowForm(AStockCode, false);
        return;
    }
    if (IMessageDialogs* dialogs = MyMessageDlg())
        dialogs->MessageDlg("더 이상 차트를 열 수 없습니다.", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK},
                            0, TMsgDlgBtn::mbOK);
}

void TChartCore::Iterate(const TIter& AIter) const {
    if (!AIter) return;
    for (TChartForm* form : Forms()) AIter(form);
}

void TChartCore::CheckCloseStockListForm() {
    for (TChartForm* form : Forms())
        if (form->isVisible()) form->CheckCloseStockListForm();
}

void TChartCore::CloseForms() {
    // The windows' closeEvent refuses the close and hides them, so the pool stays whole for the
    // next request.
    for (TChartForm* form : Forms()) form->close();
}

void TChartCore::CheckRequests(const std::string& AReqStockCode) {
    if (!AReqStockCode.empty()) FReqDic[AReqStockCode] = Now();
    // Starting a running timer begins its interval anew: codes recorded at 0 and 6 ms leave
    // together at about 16 ms. An empty code records nothing but still restarts it.
    FReqTimer.start();
}

void TChartCore::InternalCheckRequests() {
    const auto codes = std::move(FReqDic);
    // A moved-from map has no guaranteed content, so it is emptied; codes recorded during the
    // sending wait for the next batch.
    FReqDic.clear();
    IScreenSession& session = ScreenSession();
    for (const auto& entry : codes) {
        TServerRequestState state = session.RequestDayCandles(entry.first);
        // Worse folds each result into state, so one value stands for the stock's eight requests,
        // day candles included.
        for (const auto& request : kDataItemRequests)
            state = Worse(state, session.RequestDataItem(request[0], entry.first, request[1]));
        if (state == TServerRequestState::srSent) continue;
        for (TChartForm* form : Forms()) {
            if (form->StockCode() != entry.first) continue;
            // A hidden window shows with its candles; those cannot come now, and the user who opened
            // the stock would see nothing for as long as the server is away. Shown, its page says it
            // waits, and a refused request is said over it.
            if (!form->isVisible()) form->show();
            SayWhenNotSent(form, state);
        }
    }
}

TChartCore& ChartCore() {
    return ContextOwned<TChartCore>();
}

TChartForm* TChartCore::OpenFor(const std::string& AStockCode) {
    EnsureForms();
    ShowForm(AStockCode);
    TChartForm* shown = nullptr;
    Iterate([&](TChartForm* AForm) {
        // The window is returned even while it is hidden and waiting for candles. An empty code is
        // excluded because it would match a window without a stock.
        if (!shown && !AStockCode.empty() && AForm->StockCode() == AStockCode) shown = AForm;
    });
    return shown;
}

TChartForm* TChartCore::ShowingFormIfAny(const std::string& AStockCode) const {
    TChartForm* found = nullptr;
    Iterate([&](TChartForm* AForm) {
        if (!found && !AStockCode.empty() && AForm->isVisible() && AForm->StockCode() == AStockCode)
            found = AForm;
    });
    return found;
}

bool TChartCore::Holds(const QWidget* AForm) const {
    // Null is refused first, since an entry whose window is gone also reads as null and would
    // match.
    return AForm && std::any_of(FList.begin(), FList.end(),
                                [AForm](const QPointer<TChartForm>& P) { return P.data() == AForm; });
}

void AddChartRows(TFormCatalogue& ACatalogue) {
    // The pool's four windows show stocks, not keys: the row opens a stock in the pool, and the saved
    // window set writes a showing chart by its name but never reopens one.
    TFormRow row{.Action = kShowChartFormAction, .Keyed = true, .SavedName = "ChartForm", .Reopen = false};
    row.Open = [](const std::string& AKey, const TJson&) -> QWidget* { return ChartCore().OpenFor(AKey); };
    row.FormIfAny = [](const std::string& AKey) -> QWidget* {
        // Open goes through ChartCore(), which makes the manager on first use; this lookup and the
        // one in Holds accept that none exists yet.
        auto* core = ContextExisting<TChartCore>();
        return core ? core->ShowingFormIfAny(AKey) : nullptr;
    };
    row.Holds = [](const QWidget* AForm) {
        auto* core = ContextExisting<TChartCore>();
        return core && core->Holds(AForm);
    };
    ACatalogue.Add(std::move(row));
    AddIndexChartRows(ACatalogue);
    AddIndexMChartRows(ACatalogue);
    AddTreeMapChartsRows(ACatalogue);
}

}  // namespace varnok
