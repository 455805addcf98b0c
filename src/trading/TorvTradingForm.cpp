#include "trading/TorvTradingForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "broker/JangoItems.h"
#include "broker/OpenApiCore.h"
#include "datastore/StockItems.h"
#include "foundation/Format.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/NotSentWords.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListForm.h"
#include "gridkit/StockListVST.h"
#include "itemlists/WatchStockLists.h"
#include "listscreens/PerfLogicVST.h"
#include "listscreens/SPLogicVST.h"
#include "listscreens/StockScoreVST.h"
#include "listscreens/VPLogicVST.h"
#include "sessions/ScreenSession.h"
#include "trading/BrokerConnectForm.h"
#include "trading/CheVST.h"
#include "trading/HogaVST.h"
#include "trading/JangoVST.h"
#include "trading/MicheVST.h"
#include "trading/SimpleChartForm.h"
#include "trading/TodayTradeVST.h"
#include "trading/TorvInfoPage.h"
#include "trading/TorvOrderEntry.h"
#include "trading/TorvQuoteView.h"
#include "trading/TradingCore.h"
#include "trading/WatchStockVST.h"
#include "uikit/Colors.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"
#include "uikit/MainDM.h"
#include "uikit/ScreenMessages.h"

namespace varnok {

namespace {

int Ordinal(TTorvTradingFormType AType) {
    return AType == TTorvTradingFormType::stSimple ? 1 : 0;
}

QString ColorName(uint32_t AColor) {
    return ToQColor(AColor).name();
}

void SetTabPanelActive(QLabel* APanel, bool AActive, uint32_t AActiveColor) {
    if (!APanel) return;
    const uint32_t frame = AActive ? AActiveColor : TTorvTradingForm::kTabInactiveColor;
    const uint32_t font = AActive ? AActiveColor : TTorvTradingForm::kTabInactiveFontColor;
    const QString background =
        AActive ? QStringLiteral("#ffffff") : ColorName(TTorvTradingForm::kTabInactiveColor);
    APanel->setStyleSheet(QStringLiteral("QLabel { background: %1; border: %2px solid %3; color: %4; "
                                         "font-weight: bold; }")
                              .arg(background)
                              .arg(AActive ? 2 : 1)
                              .arg(ColorName(frame))
                              .arg(ColorName(font)));
    APanel->setProperty("TabActive", AActive);
    APanel->update();
}

// Whether the variant's screen shows on the trade-info tab.
bool ShowsTab(TTorvTradingFormType AType, TTradeInfoTabType ATab) {
    TTorvTradingForm* form = TorvTradingFormIfAny(AType);
    return form && form->isVisible() && form->TradeInfoTabType() == ATab;
}

// Tells the session which account queries the open screens need.
void UpdateAccountQueries() {
    const auto core = CurrentCore();
    if (!core) return;
    using T = TTorvTradingFormType;
    core->SetIsTrMicheEnabled(ShowsTab(T::stComplex, TTradeInfoTabType::tiMiche) ||
                              ShowsTab(T::stSimple, TTradeInfoTabType::tiMiche));
    core->SetIsTrTradeHistoryEnabled(ShowsTab(T::stComplex, TTradeInfoTabType::tiTodayTrade) ||
                                     ShowsTab(T::stSimple, TTradeInfoTabType::tiTodayTrade));
}

// The screen whose password entry waits for the broker's answer: it alone reports a wrong password,
// so that two open screens do not show the same box twice.
QPointer<TTorvTradingForm>& PwdAsker() {
    struct TAsker {
        QPointer<TTorvTradingForm> Form;
    };
    return ContextOwned<TAsker>().Form;
}

std::vector<TTradingCore::TOrderScreenState> OrderScreenStates() {
    std::vector<TTradingCore::TOrderScreenState> states;
    const auto core = CurrentCore();
    for (const TTorvTradingFormType type :
         {TTorvTradingFormType::stComplex, TTorvTradingFormType::stSimple}) {
        TTorvTradingForm* form = TorvTradingFormIfAny(type);
        if (!form) continue;
        TTradingCore::TOrderScreenState state;
        state.IsShowing = form->isVisible();
        state.AcctNo = form->SelectedAcctNo();
        state.IsAcctPwdVerified =
            core && !state.AcctNo.empty() && core->Accounts().IsAcctPwdVerified(state.AcctNo);
        states.push_back(state);
    }
    return states;
}

std::string GeometryKey(TTorvTradingFormType AType) {
    return AType == TTorvTradingFormType::stSimple ? "TorvTradingForm_Simple" : "TorvTradingForm";
}

}  // namespace

// ---- the instances ----

// Both screens live in one keyed holder, under the ordinal of their type.
TTorvTradingForm* TorvTradingFormIfAny(TTorvTradingFormType AFormType) {
    auto* holder = ContextExisting<TKeyedFormHolder<TTorvTradingForm>>();
    return holder ? holder->FormIfAny(std::to_string(Ordinal(AFormType))) : nullptr;
}

TTorvTradingForm* GetTorvTradingForm(TTorvTradingFormType AFormType) {
    // Made before its holder, so that what the screen made for itself in the context outlives it.
    return KeyedForm<TTorvTradingForm>(std::to_string(Ordinal(AFormType)),
                                       [AFormType] { return new TTorvTradingForm(AFormType); });
}

TTorvTradingForm* GetTorvTradingForm() {
    return GetTorvTradingForm(TTorvTradingFormType::stComplex);
}

TTorvTradingForm* GetTorvTradingFormSimple() {
    return GetTorvTradingForm(TTorvTradingFormType::stSimple);
}

bool IsTorvTradingFormShowing() {
    TTorvTradingForm* form = TorvTradingFormIfAny(TTorvTradingFormType::stComplex);
    return form && form->isVisible();
}

bool IsTorvTradingFormSimpleShowing() {
    TTorvTradingForm* form = TorvTradingFormIfAny(TTorvTradingFormType::stSimple);
    return form && form->isVisible();
}

void AddTorvTradingRows(TFormCatalogue& ACatalogue) {
    const auto row = [](const char* AAction, const char* ACaption, TTorvTradingFormType AType) {
        return KeyFormRow<TTorvTradingForm>(
            TFormRow{.Action = AAction,
                     .Caption = ACaption,
                     .SavedName = "TorvTradingForm_" + std::to_string(Ordinal(AType))},
            std::to_string(Ordinal(AType)), [AType] { return GetTorvTradingForm(AType); },
            [](TTorvTradingForm* AForm) { AForm->ShowForm(); });
    };
    ACatalogue.Add(row(kShowTorvFormAction, "토르브종합주문", TTorvTradingFormType::stComplex));
    ACatalogue.Add(row(kShowSimplorOrderAction, "토르브간편주문", TTorvTradingFormType::stSimple));
}

// ---- creation ----

std::string TTorvTradingForm::FormCaption(TTorvTradingFormType AFormType) {
    return AFormType == TTorvTradingFormType::stSimple ? "토르브간편주문" : "토르브종합주문";
}

TTorvTradingForm::TTorvTradingForm(TTorvTradingFormType AFormType)
    : QWidget(nullptr), FTorvTradingFormType(AFormType) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The saved window set writes the window by this name: the variant's ordinal after "_".
    setObjectName(QStringLiteral("TorvTradingForm_%1").arg(Ordinal(AFormType)));
    setProperty("ScreenType", Ordinal(AFormType));
    setWindowTitle(QString::fromStdString(FormCaption(AFormType)));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    FUpdateStockItemUITimer = new QTimer(this);
    FUpdateStockItemUITimer->setSingleShot(true);
    FUpdateStockItemUITimer->setInterval(250);
    connect(FUpdateStockItemUITimer, &QTimer::timeout, this, [this] {
        RunLogged("TTorvTradingForm.UpdateStockItemUITimer", [this] { UpdateStockItemUI(); });
    });

    CreateControls();
    RunLogged("TTorvTradingForm.FormCreate", [this] {
        if (IsSimple()) {
            setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
            FMainRightBasePanel->hide();
            FChartMainPanel->hide();
            FTopMiddleButton->hide();
            FTopRightButton->hide();
            FInfoTabPanel->hide();
            FSiseTabPanel->hide();
            FShowChartButton->show();
            // Only the quote's two rows show above the trading part: the information page, which cannot
            // be chosen here, must not claim its height and push the trading part's bottom (the message
            // line) out of the fixed window.
            FMainPageControl->setFixedHeight(kSiseTitleHeight + kSiseSubHeight);
            const QSize size(kLeftWidth,
                             kTradeMainHeight + kHeaderHeight + kSiseTitleHeight + kSiseSubHeight + 8);
            setFixedSize(size);
        } else {
            resize(kLeftWidth + kRightWidth,
                   kHeaderHeight + kSiseTitleHeight + kSiseSubHeight + kChartHeight + kTradeMainHeight);
        }
        TFormSizePos::LoadFormSizePos(this, GeometryKey(FTorvTradingFormType), &MySettings().FormsJO(),
                                      IsSimple(), false);
        if (!IsSimple()) {
            FSimpleChartForm = new TSimpleChartForm(FChartMainPanel, TSimpleChartForm::DefaultChartBaseURL(),
                                                    [](TSimpleChartForm*) {});
            FChartMainPanel->layout()->addWidget(FSimpleChartForm);
            FSimpleChartForm->ShowForm();
        }
        CreateGrids();
        UpdateStockItemUI();
        ChangeRightTopTabs(0);
        LoadMRU();
        FQuoteView->DongsiHogaPanel()->hide();
        FollowCurrentCore();
        UpdateTradeUI();
        FOrderEntry->ResetBuyPanel(true);
        FOrderEntry->ResetSellPanel(true);
        ApplySelectedAccount();
        ChangeMainTopTabs(TMainTopTabType::mtSise);
        ChangeTradeInfoTabs(TTradeInfoTabType::tiJango);
        if (!IsSimple()) {
            // The restored geometry already has the size of the stored states.
            ApplyTopMiddleState(false);
            ApplyTopRightState(false);
        }
        FAccountLine->ApplyPasswordControls();
        SubscribeMessages();
        SubscribeHub();
    });
    RegisterForm(this);
}

TTorvTradingForm::~TTorvTradingForm() {
    // Never handed out while it ends: the account queries below ask for the open screens.
    FClosing = true;
    RunLogged("TTorvTradingForm.FormDestroy", [this] {
        FMessages.clear();
        FHubEvents.clear();
        TFormSizePos::SaveFormSizePos(this, GeometryKey(FTorvTradingFormType), &MySettings().FormsJO());
        SaveMRU();
        MySettings().SaveToFile();
    });
    for (TStockCodeBox* box : {FStockComboBox, FTradeStockComboBox}) box->FreePicker();
    // The controllers go before the trees they drive; the parts before the widgets they made.
    FHogaVST.reset();
    FCheVST.reset();
    FMicheVST.reset();
    FJangoVST.reset();
    FTodayTradeVST.reset();
    FWatchStockVST.reset();
    FSPVST.reset();
    FVPVST.reset();
    FPerfGoldVST.reset();
    FStockScoreVST.reset();
    FInfoPage.reset();
    FOrderEntry.reset();
    FQuoteView.reset();
    RunLogged("TTorvTradingForm.UpdateAccountQueries", [] { UpdateAccountQueries(); });
}

void TTorvTradingForm::SubscribeMessages() {
    FMessages.push_back(Subscribe<TMsgCheDataRemote>([this](const void*, const TMsgCheDataRemote& AMsg) {
        if (isVisible() && !FStockCode.empty() && AMsg.Value().SC == FStockCode &&
            !FUpdateStockItemUITimer->isActive())
            FUpdateStockItemUITimer->start();
    }));
    FMessages.push_back(Subscribe<TMsgStockItemsReceived>([this](const void*, const TMsgStockItemsReceived&) {
        RunLogged("TTorvTradingForm.StockItemsReceived", [this] { LoadMRU(); });
    }));
    FMessages.push_back(
        Subscribe<TMsgCustomItemChange>(kWatchStockDataId, [this](const void*, const TMsgCustomItemChange&) {
            RunLogged("TTorvTradingForm.WatchStockItemChange", [this] { UpdateWatchStockUI(); });
        }));
    FMessages.push_back(Subscribe<TMsgDayCandles>([this](const void*, const TMsgDayCandles& AMsg) {
        if (IsSimple() || !FSimpleChartForm || !FStockItem || AMsg.StockCode != FStockCode) return;
        RunLogged("TTorvTradingForm.DayCandles", [&] {
            FSimpleChartForm->UpdateChartJA(AMsg.StockCode, AMsg.StockName, AMsg.DayCandlesJA);
        });
    }));
    FMessages.push_back(
        Subscribe<TMsgAcctNoPwdChanged>([this](const void*, const TMsgAcctNoPwdChanged& AMsg) {
            if (AMsg.Value().data() == this) return;
            RunLogged("TTorvTradingForm.AcctNoPwdChanged", [this] { ShowSelectedAccountState(); });
        }));
    if (IsSimple())
        FMessages.push_back(
            Subscribe<TMsgStockCodeChanged>([this](const void*, const TMsgStockCodeChanged& AMsg) {
                if (FDisableEvent || AMsg.Value().empty()) return;
                RunLogged("TTorvTradingForm.StockCodeChanged", [&] {
                    const bool previous = FDisableStockCodeMsg;
                    FDisableStockCodeMsg = true;
                    ChangeStockCode(AMsg.Value(), false);
                    FDisableStockCodeMsg = previous;
                });
            }));
}

void TTorvTradingForm::SubscribeHub() {
    TOpenApiEvents& hub = OpenApiEvents();
    using TTradeItemEvent = TOpenApiEvent<std::shared_ptr<TTradeItem>>;
    FHubEvents.push_back(
        hub.Subscribe<TTradeItemEvent, TTorvTradingForm>(this, [this](const TTradeItemEvent& AEvent) {
            const auto type = AEvent.EventType();
            const std::shared_ptr<TTradeItem>& item = AEvent.Data();
            if ((type != TOpenApiEventType::etAdd && type != TOpenApiEventType::etUpdate) || !item ||
                FStockCode.empty() || item->Code != FStockCode)
                return;
            RunLogged("TTorvTradingForm.OnTradeItemEvent", [&] {
                // A stock the session learns of after it was chosen becomes the screen's from then on.
                if (!FTradeItem) {
                    FTradeItem = item;
                    ScheduleAccountFigures();
                }
                FQuoteView->UpdateTradeItemUI(FTradeItem.get(), FStockItem.get(), item->CheItem());
                if (FTradeItem) FOrderEntry->FillEmptyPrices(FTradeItem->CurrPrice);
            });
        }));
    using TCheEvent = TOpenApiEvent<TCheItem>;
    FHubEvents.push_back(hub.Subscribe<TCheEvent, TTorvTradingForm>(this, [this](const TCheEvent& AEvent) {
        if (FStockCode.empty() || AEvent.Data().ItemCode != FStockCode) return;
        RunLogged("TTorvTradingForm.OnCheItem",
                  [&] { FQuoteView->UpdateTradeItemUI(FTradeItem.get(), FStockItem.get(), AEvent.Data()); });
    }));
    using THogaEvent = TOpenApiEvent<std::shared_ptr<THogaLines>>;
    FHubEvents.push_back(hub.Subscribe<THogaEvent, TTorvTradingForm>(this, [this](const THogaEvent& AEvent) {
        const std::shared_ptr<THogaLines>& lines = AEvent.Data();
        if (!lines || FStockCode.empty() || lines->ItemCode() != FStockCode) return;
        RunLogged("TTorvTradingForm.OnHogaLinesEvent",
                  [&] { FQuoteView->UpdateDongsiHoga(*lines, FTradeItem.get()); });
    }));
    // Every event that may change the account's figures reaches the one step that shows them: the
    // step, not the event, knows whose figures the screen shows. Only the events of the screen's own
    // account reach it: another account's change would show this account's figures in the middle of a
    // refresh. Its cash comes with its figures' event, its lists' reloads through the grids (which
    // leave them to the step). The sellable quantity follows the holdings as they load and change, not
    // only the stock's quote: a holding that arrives after the stock was chosen would otherwise read 0
    // until the next tick.
    using TJangoEvent = TOpenApiEvent<std::shared_ptr<TJangoItem>>;
    FHubEvents.push_back(
        hub.Subscribe<TJangoEvent, TTorvTradingForm>(this, [this](const TJangoEvent& AEvent) {
            if (AEvent.Data() && !FStockCode.empty() && AEvent.Data()->ItemCode == FStockCode &&
                AEvent.Data()->AcctNo == SelectedAcctNo())
                ScheduleAccountFigures();
        }));
    using TFiguresEvent = TOpenApiEvent<TAccountFiguresChanged>;
    FHubEvents.push_back(
        hub.Subscribe<TFiguresEvent, TTorvTradingForm>(this, [this](const TFiguresEvent& AEvent) {
            if (AEvent.Data().AcctNo == SelectedAcctNo()) ShowAccountFiguresNow();
        }));
    using TConnEvent = TOpenApiEvent<TConnOpenApiStatus>;
    FHubEvents.push_back(hub.Subscribe<TConnEvent, TTorvTradingForm>(this, [this](const TConnEvent& AEvent) {
        RunLogged("TTorvTradingForm.OnConnOpenApiStatusEvent", [&] { ShowConnStatus(AEvent.Data()); });
    }));
    using TAccountEvent = TOpenApiEvent<std::shared_ptr<TAccount>>;
    FHubEvents.push_back(
        hub.Subscribe<TAccountEvent, TTorvTradingForm>(this, [this](const TAccountEvent& AEvent) {
            const auto type = AEvent.EventType();
            if (!isVisible() || (type != TOpenApiEventType::etAdd && type != TOpenApiEventType::etUpdate &&
                                 type != TOpenApiEventType::etDelete))
                return;
            RunLogged("TTorvTradingForm.OnAccountItemEvent", [this] { UpdateTradeUI(); });
        }));
    using TPwdEvent = TOpenApiEvent<TAcctPwdOutParams>;
    FHubEvents.push_back(hub.Subscribe<TPwdEvent, TTorvTradingForm>(this, [this](const TPwdEvent& AEvent) {
        RunLogged("TTorvTradingForm.OnAcctPwdOutParamsEvent", [&] { OnAcctPwdOutParams(AEvent.Data()); });
    }));
    // A login (of the broker just chosen, or a refused one) may come from a session that became current
    // after the screen was made: the screen follows it.
    using TLoginEvent = TOpenApiEvent<openapi::TLoginResult>;
    FHubEvents.push_back(
        hub.Subscribe<TLoginEvent, TTorvTradingForm>(this, [this](const TLoginEvent& AEvent) {
            RunLogged("TTorvTradingForm.OnLoginResult", [&] {
                UpdateTradeUI();
                const auto core = CurrentCore();
                if (AEvent.Data().IsSuccess && core && AEvent.Sender() == core.get()) RenewStockFeeds();
            });
        }));
}

// ---- showing ----

void TTorvTradingForm::ShowForm() {
    if (isVisible()) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        return;
    }
    show();
}

void TTorvTradingForm::ShowForm(const std::string& AStockCodeOrName) {
    RunLogged("TTorvTradingForm.ShowForm", [&] {
        std::string code = AStockCodeOrName;
        if (!StockItems().Exists(code)) code = StockItems().StockCode(AStockCodeOrName);
        if (code.empty()) return;
        const bool previous = FDisableStockCodeMsg;
        FDisableStockCodeMsg = true;
        ChangeStockCode(code, false);
        FDisableStockCodeMsg = previous;
        if (isVisible()) {
            raise();
            activateWindow();
        }
    });
}

void TTorvTradingForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    PlaceHogaOverlays();
    if (AEvent->spontaneous()) return;
    KeepBrokerChoiceInFront(this);
    RunLogged("TTorvTradingForm.FormShow", [this] { FormShowSteps(); });
}

void TTorvTradingForm::FormShowSteps() {
    FollowCurrentCore();
    const auto core = CurrentCore();
    ShowConnStatus(core ? core->ConnStatus() : TConnOpenApiStatus::oasDisconnected);
    std::string code = MySettings().LastTorvTradingStockCode();
    if (IsSimple() && !MySettings().LastStockCode().empty()) code = MySettings().LastStockCode();
    ChangeStockCode(code, false);
    ScreenSession().RequestWatchGroup(kWatchStockDataId);
    if (core && core->OpenApiType() == TOpenApiType::oatKiwoom) {
        AsyncCallEx(0, this, [this] {
            RunLogged("TTorvTradingForm.KiwoomAccountWindow", [this] {
                const auto kiwoom = CurrentCore();
                if (!kiwoom || kiwoom->Accounts().Count() == 0 ||
                    kiwoom->Accounts().IsDefaultAcctPwdVerified())
                    return;
                kiwoom->KiwoomShowAccountWindow();
                VerifyAcctPwdFromUI();
            });
        });
    }
    UpdateTradeUI();
    UpdateAccountQueries();
    TradingCore().SetOrderScreensProbe(&OrderScreenStates);
    TradingCore().SetActive(true);
}

void TTorvTradingForm::closeEvent(QCloseEvent* AEvent) {
    FClosing = true;
    QWidget::closeEvent(AEvent);
    if (!AEvent->isAccepted()) FClosing = false;
}

void TTorvTradingForm::changeEvent(QEvent* AEvent) {
    QWidget::changeEvent(AEvent);
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow()) {
        FLastActivateTime = Now();
        RunLogged("TTorvTradingForm.Activate", [this] {
            const TOpenApiCore* seen = FAccountLine->CoreSeen();
            FollowCurrentCore();
            if (seen != FAccountLine->CoreSeen()) UpdateTradeUI();
            // The account of the screen in use is the session's default (the user values'); each screen
            // shows its own, and the session asks nothing of an account whose figures it keeps.
            const auto core = CurrentCore();
            const std::string acctNo = SelectedAcctNo();
            if (core && !acctNo.empty() && acctNo != core->Accounts().DefaultAcctNo() &&
                core->Accounts().IsAcctPwdVerified(acctNo))
                ApplySelectedAccount();
        });
    }
}

bool TTorvTradingForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FHogaTree && (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Show))
        PlaceHogaOverlays();
    return QWidget::eventFilter(AWatched, AEvent);
}

// ---- the shown stock ----

void TTorvTradingForm::ChangeStockCode(const std::string& AStockCode, bool AForce) {
    if (FDisableEvent) return;
    if (AStockCode == FStockCode && !AForce) return;
    RunLogged("TTorvTradingForm.ChangeStockCode", [&] {
        const std::string code = AStockCode;
        FStockCode = code;
        FStockItem = StockItems().StockItem(code);
        if (FSimpleChartForm) FSimpleChartForm->ChangeStockCode(code, false);
        if (!FUpdateStockItemUITimer->isActive()) FUpdateStockItemUITimer->start();
        if (FStockItem) {
            AddStockCodeToMRU(FStockComboBox, code);
            AddStockCodeToMRU(FTradeStockComboBox, code);
        }
        FInfoPage->SetStockCode(code);
        FHogaVST->SetItemCode(code);
        FCheVST->SetItemCode(code);
        if (FStockItem) {
            IScreenSession& session = ScreenSession();
            TServerRequestState state = session.RequestDataItem(39, code, 4);
            state = Worse(state, session.RequestDataItem(40, code, 5));
            state = Worse(state, session.RequestDataItem(142, code, 0));
            state = Worse(state, session.RequestDataItem(144, code, 0));
            SayWhenNotSent(this, state);
            RegisterStockRealtime();
            UpdateWatchStockUI();
            MySettings().SetLastTorvTradingStockCode(code);
            SaveMRU();  // with the last stock
        }
        ClearOrShowTradeItem();
        FOrderEntry->ResetBuyPanel(true);
        FOrderEntry->ResetSellPanel(true);
        if (IsSimple() && !FDisableStockCodeMsg) {
            FDisableEvent = true;
            RunLogged("TTorvTradingForm.SendStockCodeChanged", [&] {
                TMessageManager::DefaultManager().SendMessage(this, TMsgStockCodeChanged(code));
            });
            FDisableEvent = false;
        }
    });
}

void TTorvTradingForm::RegisterStockRealtime() {
    const auto core = CurrentCore();
    if (!core || FStockCode.empty()) return;
    core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, FStockCode, false);
    core->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, FStockCode, false);
}

void TTorvTradingForm::RenewStockFeeds() {
    const auto core = CurrentCore();
    if (!core || FStockCode.empty() || !FStockItem) return;
    // A screen opened before the login registered its stock with a session that could not pass the
    // registration on to the broker yet: the registration is made again now that it can.
    core->UnregisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, FStockCode);
    core->UnregisterRealTimeItem(TRealTimeItemDataType::rtiHoga, FStockCode);
    RegisterStockRealtime();
    FHogaVST->SetItemCode(FStockCode);
    ClearOrShowTradeItem();
}

void TTorvTradingForm::ClearOrShowTradeItem() {
    const auto core = CurrentCore();
    TTradeItems* items = core ? core->TradeItems() : nullptr;
    FTradeItem = items && !FStockCode.empty() ? items->Find(FStockCode) : nullptr;
    if (FTradeItem)
        FQuoteView->UpdateTradeItemUI(FTradeItem.get(), FStockItem.get(), FTradeItem->CheItem());
    else
        FQuoteView->ClearTradeItemUI();
}

void TTorvTradingForm::SetCaptionText(const QString& ACaption) {
    if (windowTitle() != ACaption) setWindowTitle(ACaption);
}

void TTorvTradingForm::UpdateStockItemUI() {
    FUpdateStockItemUITimer->stop();
    FQuoteView->UpdateStockItemUI(FStockItem.get(), FTradeItem != nullptr);
    const QString caption = QString::fromStdString(FormCaption(FTorvTradingFormType));
    if (!FStockItem) {
        for (QLabel* label : {FStockNameLabel, FTradeStockNameLabel, FStockStateLabel, FTradeStockStateLabel})
            label->clear();
        FStockStateLabel->hide();
        FTradeStockStateLabel->hide();
        SetCaptionText(caption);
        return;
    }
    const QString name = QString::fromStdString(FStockItem->StockName());
    const QString state = QString::fromStdString(FStockItem->StockStateText());
    FStockNameLabel->setText(name);
    FTradeStockNameLabel->setText(name);
    for (QLabel* badge : {FStockStateLabel, FTradeStockStateLabel}) {
        badge->setText(state);
        badge->setVisible(!state.isEmpty());
    }
    SetCaptionText(QStringLiteral("%1-%2(%3)").arg(caption, name, QString::fromStdString(FStockCode)));
}

// ---- the stock combos ----

std::vector<std::string> TTorvTradingForm::MRUCodes(const TStockCodeBox* ACombo) const {
    return ACombo ? ACombo->Codes() : std::vector<std::string>();
}

void TTorvTradingForm::AddStockCodeToMRU(TStockCodeBox* ACombo, const std::string& AStockCode) {
    if (!ACombo) return;
    const std::string name = StockItems().StockName(AStockCode);
    if (AStockCode.empty() || name.empty()) return;
    const bool previous = FDisableEvent;
    FDisableEvent = true;
    RunLogged("TTorvTradingForm.AddStockCodeToMRU", [&] {
        ACombo->PutFirst(AStockCode, name, kMaxMRUCount);
        ACombo->setToolTip(QString::fromStdString(name));
    });
    FDisableEvent = previous;
    // The stored list is the first combo's; a load stores it once at its end.
    if (ACombo == FStockComboBox && !FLoadingMRU) SaveMRU();
}

void TTorvTradingForm::SaveMRU() {
    if (!FStockComboBox) return;
    std::string text;
    for (const std::string& code : MRUCodes(FStockComboBox)) text += code + "\n";
    MySettings().SetTorvTradingMRUText(text);
    MySettings().SaveToFile();
}

void TTorvTradingForm::LoadMRU() {
    const QStringList lines = QString::fromStdString(MySettings().TorvTradingMRUText()).split('\n');
    FLoadingMRU = true;
    // From the last line to the first, so that the first line ends on top.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string code = it->trimmed().toStdString();
        if (code.empty()) continue;
        AddStockCodeToMRU(FStockComboBox, code);
        AddStockCodeToMRU(FTradeStockComboBox, code);
    }
    FLoadingMRU = false;
    SaveMRU();
    // The shown stock stays the combos' text.
    if (!FStockCode.empty()) {
        const bool previous = FDisableEvent;
        FDisableEvent = true;
        for (QComboBox* combo : {FStockComboBox, FTradeStockComboBox}) {
            const int at = combo->findText(QString::fromStdString(FStockCode), Qt::MatchExactly);
            if (at >= 0) combo->setCurrentIndex(at);
        }
        FDisableEvent = previous;
    }
}

TStockListForm* TTorvTradingForm::StockListForm() const {
    for (TStockCodeBox* box : {FStockComboBox, FTradeStockComboBox})
        if (box->PickerShowing()) return box->Picker();
    return FStockComboBox->Picker() ? FStockComboBox->Picker() : FTradeStockComboBox->Picker();
}

bool TTorvTradingForm::IsStockListShowing() const {
    return FStockComboBox->PickerShowing() || FTradeStockComboBox->PickerShowing();
}

void TTorvTradingForm::SearchStockCodeButtonClick(QComboBox*) {
    for (TStockCodeBox* box : {FStockComboBox, FTradeStockComboBox}) {
        if (!box->PickerShowing()) continue;
        box->PickAndClose();
        return;
    }
    ChangeStockCode(FStockCode, true);
}

// ---- the watch icons ----

void TTorvTradingForm::ProcessWatchStockItemImageClick() {
    if (FStockCode.empty()) return;
    TWatchStockItems* items = WatchStockItemsCore().Items(kWatchStockDataId);
    IScreenSession& session = ScreenSession();
    bool found = false;
    TServerRequestState state = TServerRequestState::srSent;
    if (items)
        items->IterateDesc([&](const TWatchStockItems::TItemPtr& AItem, int, bool& AStop) {
            const TWatchStockData& data = AItem->Data();
            if (data.NodeType != ntStock || data.StockCode != FStockCode) return;
            found = true;
            state = session.RequestWatchGroupRemove(kWatchStockDataId, data.ToJA());
            AStop = state != TServerRequestState::srSent;
        });
    if (!found) {
        const TWatchStockData data =
            TWatchStockData::Create(items ? items->Count() : 0, FStockCode, ntStock, 0, "", false, "");
        state = session.RequestWatchGroupInsert(kWatchStockDataId, data.ToJA());
    }
    // The icon shows the list as the server holds it: an edit not sent leaves it, and says so.
    if (state != TServerRequestState::srSent)
        if (IMessageDialogs* dialogs = MyMessageDlg())
            dialogs->MessageDlg(this, kWatchEditNotSentMessage, "알림", 2000);
}

void TTorvTradingForm::UpdateWatchStockUI() {
    if (MainDM().Count(TMainDMList::WatchStockPngImageList) <= 1) return;
    const TWatchStockItems* items = WatchStockItemsCore().Items(kWatchStockDataId);
    const int index = items && !FStockCode.empty() && items->ExistsStockCode(FStockCode) ? 1 : 0;
    const QIcon icon = MainDM().Icon(TMainDMList::WatchStockPngImageList, index);
    FWatchStockItemImage->setIcon(icon);
    FTradeWatchStockItemImage->setIcon(icon);
    FWatchPictureIndex = index;
}

// ---- tabs ----

bool TTorvTradingForm::IsTabPanelActive(const QWidget* APanel) {
    return APanel && APanel->property("TabActive").toBool();
}

void TTorvTradingForm::ChangeMainTopTabs(TMainTopTabType AType) {
    FMainTopTabType = AType;
    SetTabPanelActive(FSiseTabPanel, AType == TMainTopTabType::mtSise, kMainTabActiveColor);
    SetTabPanelActive(FInfoTabPanel, AType == TMainTopTabType::mtInfo, kMainTabActiveColor);
    const int page = static_cast<int>(AType);
    AsyncCallEx(0, this, [this, page] { FMainPageControl->setCurrentIndex(page); });
}

void TTorvTradingForm::ChangeTradeInfoTabs(TTradeInfoTabType AType) {
    for (size_t i = 0; i < FTradeInfoTabPanels.size(); ++i)
        SetTabPanelActive(FTradeInfoTabPanels[i], i == static_cast<size_t>(AType), kMainTabActiveColor);
    switch (AType) {
        case TTradeInfoTabType::tiJango:
            FTradeInfoPageControl->setCurrentIndex(1);
            break;
        case TTradeInfoTabType::tiMiche:
            FTradeInfoPageControl->setCurrentIndex(0);
            break;
        case TTradeInfoTabType::tiTodayTrade:
            FTradeInfoPageControl->setCurrentIndex(2);
            break;
    }
    FTradeInfoTabType = AType;
    UpdateAccountQueries();
}

void TTorvTradingForm::ChangeRightTopTabs(int AIndex) {
    if (AIndex < 0 || AIndex >= static_cast<int>(FTabPanels.size())) return;
    for (size_t i = 0; i < FTabPanels.size(); ++i)
        SetTabPanelActive(FTabPanels[i], static_cast<int>(i) == AIndex, kRightTabActiveColor);
    FRightPageControl->setCurrentIndex(AIndex);
    FRightTopTabIndex = AIndex;
}

void TTorvTradingForm::ApplyFilter() {
    const std::string text = FFilterStockEdit->text().trimmed().toStdString();
    if (FWatchStockVST) FWatchStockVST->Filter(text);
    if (FSPVST) FSPVST->Filter(text);
    if (FVPVST) FVPVST->Filter(text);
    if (FPerfGoldVST) FPerfGoldVST->Filter(text);
    if (FStockScoreVST) FStockScoreVST->Filter(text);
    FInfoPage->Filter(text);
}

// ---- panel states (complex screen) ----

void TTorvTradingForm::TopMiddleButtonClick() {
    if (IsSimple()) return;
    MySettings().SetTorvTradingTopMiddleHidden(!MySettings().TorvTradingTopMiddleHidden());
    MySettings().SaveToFile();
    ApplyTopMiddleState(true);
}

void TTorvTradingForm::TopRightButtonClick() {
    if (IsSimple()) return;
    MySettings().SetTorvTradingTopRightHidden(!MySettings().TorvTradingTopRightHidden());
    MySettings().SaveToFile();
    ApplyTopRightState(true);
}

void TTorvTradingForm::ApplyTopMiddleState(bool AResize) {
    if (IsSimple()) return;
    TMySettings& settings = MySettings();
    if (settings.TorvTradingTopMiddleHidden()) {
        FTopMiddleButton->setIcon(MainDM().Icon(TMainDMList::OpenCloseImageList, 3));
        int newHeight = height();
        // Only a shown page has a height worth keeping; at creation the restored size already fits.
        const int h = FMainPageControl->isVisibleTo(this) ? FMainPageControl->height() : 0;
        if (AResize && h > 0) {
            settings.SetTorvTradingTopMiddleHeight(h);
            settings.SaveToFile();
            newHeight -= h;
        }
        FMainPageControl->hide();
        // The window's limits follow the layout before the window takes its new size.
        layout()->activate();
        if (newHeight != height()) resize(width(), newHeight);
        setMaximumHeight(newHeight);
    } else {
        setMaximumHeight(QWIDGETSIZE_MAX);
        FTopMiddleButton->setIcon(MainDM().Icon(TMainDMList::OpenCloseImageList, 2));
        const bool wasHidden = !FMainPageControl->isVisibleTo(this);
        const QSize before = size();
        FMainPageControl->show();
        layout()->activate();
        if (AResize && wasHidden && settings.TorvTradingTopMiddleHeight() > 0)
            resize(width(), before.height() + settings.TorvTradingTopMiddleHeight());
    }
}

void TTorvTradingForm::ApplyTopRightState(bool AResize) {
    if (IsSimple()) return;
    TMySettings& settings = MySettings();
    auto* root = static_cast<QHBoxLayout*>(layout());
    if (settings.TorvTradingTopRightHidden()) {
        FTopRightButton->setIcon(MainDM().Icon(TMainDMList::OpenCloseImageList, 1));
        const int w = FMainRightBasePanel->isVisibleTo(this) ? FMainRightBasePanel->width() : 0;
        if (AResize && w > 0) {
            settings.SetTorvTradingTopRightWidth(w);
            settings.SaveToFile();
        }
        FMainRightBasePanel->hide();
        // The left side fills the window (never narrower than designed: its rows do not fit less).
        FMainLeftBasePanel->setMinimumWidth(kLeftWidth);
        FMainLeftBasePanel->setMaximumWidth(QWIDGETSIZE_MAX);
        root->setStretchFactor(FMainLeftBasePanel, 1);
        root->activate();
        if (AResize && w > 0) resize(width() - w, height());
    } else {
        FTopRightButton->setIcon(MainDM().Icon(TMainDMList::OpenCloseImageList, 0));
        FMainLeftBasePanel->setFixedWidth(kLeftWidth);
        root->setStretchFactor(FMainLeftBasePanel, 0);
        const bool wasHidden = !FMainRightBasePanel->isVisibleTo(this);
        const int w = settings.TorvTradingTopRightWidth();
        const QSize before = size();
        FMainRightBasePanel->show();
        root->activate();
        if (AResize && wasHidden && w > 0) resize(before.width() + w, height());
    }
}

// ---- the account line ----

std::string TTorvTradingForm::SelectedAcctNo() const {
    return FAccountLine->SelectedAcctNo();
}

void TTorvTradingForm::FollowCurrentCore() {
    const TAccountLine::TFollow follow = FAccountLine->FollowCurrentCore();
    if (follow == TAccountLine::TFollow::Same) return;
    const auto core = CurrentCore();
    if (FTodayTradeVST && core) FTodayTradeVST->ApplyiColumns(core->OpenApiType());
    if (follow == TAccountLine::TFollow::First) return;
    // Another broker: its lists, its stock master and its realtime feeds.
    if (FMicheVST) FMicheVST->LoadData();
    if (FJangoVST) FJangoVST->LoadData();
    if (FTodayTradeVST) FTodayTradeVST->LoadData();
    if (!FStockCode.empty()) {
        const bool previous = FDisableStockCodeMsg;
        FDisableStockCodeMsg = true;
        ChangeStockCode(FStockCode, true);
        FDisableStockCodeMsg = previous;
    }
    UpdateAccountQueries();
}

void TTorvTradingForm::UpdateTradeUI() {
    FollowCurrentCore();
    const auto core = CurrentCore();
    // The line's accounts, and through the account it names (OnAccountShown) the figures.
    FAccountLine->ShowSession();
    if (!core || core->AccountJango(SelectedAcctNo()).empty()) FOrderEntry->ResetSellPanel(true);
    ShowConnStatus(core ? core->ConnStatus() : TConnOpenApiStatus::oasDisconnected);
}

int64_t TTorvTradingForm::SellableQty() const {
    const auto core = CurrentCore();
    return core && !FStockCode.empty() ? core->AccountJangoAvailQty(SelectedAcctNo(), FStockCode) : 0;
}

void TTorvTradingForm::ScheduleAccountFigures() {
    if (FAccountFiguresDue || FClosing) return;
    FAccountFiguresDue = true;
    QTimer::singleShot(0, this, [this] {
        if (FAccountFiguresDue) ShowAccountFiguresNow();
    });
}

void TTorvTradingForm::ShowAccountFiguresNow() {
    FAccountFiguresDue = false;
    if (FClosing) return;
    RunLogged("TTorvTradingForm.ShowAccountFigures", [this] { ShowAccountFigures(); });
}

void TTorvTradingForm::ShowAccountFigures() {
    if (!FOrderEntry) return;
    const auto core = CurrentCore();
    FOrderEntry->SetBuyAvailable(core ? core->AccountDeposit(SelectedAcctNo()).CashAmt : 0);
    FOrderEntry->SetSellAvailable(SellableQty());
    // The grids take the lists of the account they follow, SelectedAcctNo, and are painted with the two
    // boxes: a grid left to its refresh timer would show the old orders beside the new cash.
    if (FMicheVST) FMicheVST->LoadData();
    if (FJangoVST) FJangoVST->LoadData();
    if (FTodayTradeVST) FTodayTradeVST->LoadData();
    for (TVSTBase* grid :
         std::initializer_list<TVSTBase*>{FMicheVST.get(), FJangoVST.get(), FTodayTradeVST.get()})
        if (grid) grid->PaintChanged();
}

void TTorvTradingForm::ShowAccountState() {
    if (FOrderEntry) FOrderEntry->AccountShown();
    ShowAccountFigures();
    ShowPasswordAsk();
}

void TTorvTradingForm::ShowPasswordAsk() {
    const auto core = CurrentCore();
    const std::string acctNo = SelectedAcctNo();
    const bool loggedIn = core && core->OpenApiType() != TOpenApiType::oatNone && core->IsHTSLoginSuccess();
    if (loggedIn && !acctNo.empty() && !core->Accounts().IsAcctPwdVerified(acctNo))
        FOrderEntry->ShowTradeMsg(kEnterPwdText, false);
    else if (FOrderEntry->TradeMsgLabel()->text() == QString::fromUtf8(kEnterPwdText))
        // The ask is answered: it must not stay on the line of a verified account.
        FOrderEntry->TradeMsgLabel()->clear();
}

void TTorvTradingForm::ShowConnStatus(TConnOpenApiStatus AStatus) {
    const auto core = CurrentCore();
    // A link that was never up has not been lost: before the broker login the screen says that no broker
    // is connected, and only a session that logged in can lose its connection.
    const bool loggedIn = core && core->OpenApiType() != TOpenApiType::oatNone && core->IsHTSLoginSuccess();
    QLabel* line = FOrderEntry->TradeMsgLabel();
    if (!loggedIn) {
        FQuoteView->ClearConnStatus();
        FOrderEntry->ShowTradeMsg(kNoBrokerText, false);
        return;
    }
    if (line->text() == QString::fromUtf8(kNoBrokerText)) line->clear();
    FQuoteView->UpdateConnStatus(AStatus);
    // A session's word that its link is up (Vuzizu's comes after the accounts) is no answer for the
    // user: the line of a screen whose account waits for its password goes on asking for it.
    if (AStatus == TConnOpenApiStatus::oasConnected) ShowPasswordAsk();
}

void TTorvTradingForm::VerifyAcctPwdFromUI() {
    const auto core = CurrentCore();
    const std::string acctNo = SelectedAcctNo();
    const bool verified = core && !acctNo.empty() && core->Accounts().IsAcctPwdVerified(acctNo);
    const auto check = FAccountLine->PasswordCheck();
    if (!check) {
        // The entry's press always gets an answer: the password it holds is the one checked already.
        if (verified && FAccountLine->HasPasswordEntry())
            FOrderEntry->ShowTradeMsg(kPwdAlreadyVerifiedText, false);
        return;
    }
    // Another password typed for a verified account: its answer is said in words, whichever it is.
    FRecheckAcctNo = verified ? acctNo : std::string();
    PwdAsker() = this;
    core->VerifyAcctPwd(*check);
    TMessageManager::DefaultManager().SendMessage(this, TMsgAcctNoPwdChanged(QPointer<QWidget>(this)));
}

void TTorvTradingForm::OnAcctPwdOutParams(const TAcctPwdOutParams& AOut) {
    if (!isVisible() || AOut.InParams.AcctNo != SelectedAcctNo()) return;
    // A wrong password typed again for a verified account leaves it verified with the password the
    // session holds: the line shows the session's state, not the answer's.
    const auto core = CurrentCore();
    const bool verified = core && core->Accounts().IsAcctPwdVerified(AOut.InParams.AcctNo);
    FAccountLine->ShowCheckAnswer(verified);
    if (!FRecheckAcctNo.empty() && FRecheckAcctNo == AOut.InParams.AcctNo) {
        FRecheckAcctNo.clear();
        std::string said = AOut.IsVerified ? kPwdRecheckedText : kPwdRecheckRefusedText;
        // The broker counts the wrong passwords it is given towards its lock of the account: the user
        // reads how many, here as the box of an unverified account says it.
        if (!AOut.IsVerified && AOut.ErrCount > 0) said += Format(kPwdErrCountText, {AOut.ErrCount});
        FOrderEntry->ShowTradeMsg(said, !AOut.IsVerified);
    }
    // Taken, or refused for an account that stays verified with the password that passed: the line
    // has said it, and no box stops both screens over an answer that changes nothing.
    if (AOut.IsVerified || verified) {
        if (PwdAsker().data() == this) PwdAsker() = nullptr;
        return;
    }
    // One box for one answer: the screen that asked shows it; without one, the first screen that shows.
    TTorvTradingForm* asker = PwdAsker().data();
    if (asker && asker != this && asker->isVisible()) return;
    if (!asker) {
        TTorvTradingForm* complex = TorvTradingFormIfAny(TTorvTradingFormType::stComplex);
        if (complex && complex != this && complex->isVisible() &&
            complex->SelectedAcctNo() == SelectedAcctNo())
            return;
    }
    PwdAsker() = nullptr;
    if (AOut.ErrCount <= 0) {
        ShowInfoBox(kWrongPwdText);
    } else {
        char text[160];
        std::snprintf(text, sizeof text, kWrongPwdCountText, static_cast<int>(AOut.ErrCount));
        ShowInfoBox(text);
    }
}

bool TTorvTradingForm::CheckAcctPwdVerified(bool AShowMsg) {
    return FAccountLine->CheckAcctPwdVerified(AShowMsg);
}

void TTorvTradingForm::ShowInfoBox(const std::string& AText) {
    if (IMessageDialogs* dialogs = MyMessageDlg())
        dialogs->MessageDlg(AText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, TMsgDlgBtn::mbOK);
}

}  // namespace varnok
