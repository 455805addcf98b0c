#include "charts/ChartForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "charts/ChartCore.h"
#include "charts/ChartHeader.h"
#include "charts/CompanyPanel.h"
#include "charts/RecentStocks.h"
#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/FlagHold.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListForm.h"
#include "listscreens/SPDetailVST.h"
#include "uikit/ChartForms.h"
#include "uikit/FormRegistry.h"
#include "uikit/MainDM.h"
#include "uikit/NativeWindow.h"
#include "uikit/ScreenMessages.h"
#include "webview/ChartPagePush.h"
#include "webview/ChartPayloads.h"
#include "webview/PageHosts.h"

namespace varnok {

TChartForm::TChartForm(QWidget* AOwner, int AChartId, TChartCore* ACore)
    : QWidget(AOwner, Qt::Window), FChartId(AChartId), FCore(ACore) {
    setObjectName("ChartForm");
    setWindowTitle(QString::fromUtf8(kCaption));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1413, 881);
    BuildLayout();
    TFormSizePos::LoadFormSizePos(this, kGeometryKey, &MySettings().FormsJO(), false, false);
    // Registered as every window is: the saved window set sees it, and the main bar's end frees it
    // while the program still has its display and its browser engine.
    RegisterForm(this);

    FWebChartURL = WebChartURL(DefaultChartBaseURL(), Now(), QCoreApplication::arguments());
    LoadRecentStocks();
    try {
        FHost = MakePageHost(FChartMainPanel);
    } catch (const std::exception& e) {
        LogException("TChartForm.CreateBrowser", e.what());
        FHost.reset();
    }
    FWebView2Enabled = FHost != nullptr;
    TStockChartFeed::THooks hooks;
    hooks.StockCode = [this] { return FStockCode; };
    hooks.StockItem = [this] { return FStockItem; };
    hooks.Showing = [this] { return isVisible(); };
    hooks.InSight = [this] { return FSight && FSight->InSight(); };
    hooks.DayCandles = [this](const std::string& ACode, const std::string& AName, const TJson& AJA) {
        UpdateChartJA(ACode, AName, AJA);
    };
    // A settings file that cannot be read as the page's array is left out (and logged): the chart of
    // the new stock still goes to the page.
    hooks.UiSettings = [] { return chartui::Load(ChartSettingsFileName()); };
    // A trade refreshes the header, which takes the page's quote along.
    hooks.Traded = [this] { RefreshStockItemUISoon(); };
    hooks.CanReload = [this] { return !FStockCode.empty() && StockItems().Find(FStockCode) != nullptr; };
    hooks.ReloadDelayMs = [this] { return ReloadDelayMs ? ReloadDelayMs() : 0; };
    hooks.Reload = [this] { ChangeStockCode(FStockCode, true); };
    hooks.StockItemChanged = [this](TItemChangeType AChangeType) {
        if (AChangeType == icUpdate) FHeader->UpdateScores(FStockItem, false);
        if (AChangeType == icRemove) ChangeStockCode("", false);
    };
    FFeed = std::make_unique<TStockChartFeed>(FHost.get(), std::move(hooks));
    // Covered or minimised, the window takes no trades in; back in sight, the header and the page show
    // the latest quote at once.
    FSight = std::make_unique<TWindowSight>(this, [this] {
        if (FFeed->TakeHeldTrade()) RefreshStockItemUI();
    });
    if (FHost) {
        FChartMainPanel->layout()->addWidget(FHost->Widget());
        FHost->OnWebMessage = [this](const std::string& AJson, bool AAsString) {
            WebMessageReceived(AJson, AAsString);
        };
    }

    FApplyStockInfoTimer.setSingleShot(true);
    FApplyStockInfoTimer.setInterval(kApplyStockInfoMs);
    connect(&FApplyStockInfoTimer, &QTimer::timeout, this, [this] { ApplyStockInfo(); });
    FApplyStockInfoTimer.start();
    FUpdateStockItemUITimer.setSingleShot(true);
    FUpdateStockItemUITimer.setInterval(kUpdateStockItemUIMs);
    connect(&FUpdateStockItemUITimer, &QTimer::timeout, this, [this] { RefreshStockItemUI(); });
    // The company panel is as saved before the window first shows: opened later, it would push the
    // chart aside under the user's eyes.
    ApplyShowStockInfo();
    Subscribe();
}

TChartForm::~TChartForm() {
    // QWidget's destructor closes a window still shown, after this one has freed the members: the focus
    // leaves the search box, which ends its edit by picking the recent row its text names. Neither that
    // pick nor the box's hooks may reach this window any more.
    FStockComboBox->Detach();
    FStockComboBox->disconnect(this);
    FSubscriptions.clear();
    // The four windows share one saved place: a hidden one saved its own as it closed (or never showed)
    // and would write over the place of the window the user closed last.
    if (isVisible()) TFormSizePos::SaveFormSizePos(this, kGeometryKey, &MySettings().FormsJO());
    MySettings().SaveToFile();
    FreeStockListForm();
    if (FCore && !FCore->IsDestroying()) {
        FCore->RemoveForm(this);
        FCore->CheckRequests("");
    }
    FStockCode.clear();
    FStockItem.reset();
    if (FHost) FHost->OnWebMessage = nullptr;
    FSight.reset();
    FFeed.reset();
    FHost.reset();
}

void TChartForm::BuildLayout() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    FCompanyPanel = new TCompanyPanel(this);
    FCompanyPanel->setVisible(false);
    outer->addWidget(FCompanyPanel);
    auto* mainPanel = new QWidget(this);
    mainPanel->setObjectName("MainPanel");
    outer->addWidget(mainPanel, 1);
    auto* root = new QVBoxLayout(mainPanel);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* top = new QWidget(mainPanel);
    top->setObjectName("TopSearchPanel");
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(6, 4, 6, 4);
    FStockComboBox = new TStockCodeBox(top);
    FStockComboBox->setObjectName("StockComboBox");
    FStockComboBox->setMinimumWidth(110);
    static_cast<QTreeView*>(FStockComboBox->view())
        ->header()
        ->setSectionResizeMode(QHeaderView::ResizeToContents);
    FStockComboBox->LogTag = "TChartForm.StockComboBox";
    FStockComboBox->PickerOnEmptyText = false;
    FStockComboBox->ArrowsWalkRecent = true;
    FStockComboBox->IsHeld = [this] { return FDisableEvent; };
    FStockComboBox->OnCodeTyped = [this](const std::string& ACode) { SetStockCode(ACode); };
    FStockComboBox->OnStockPicked = [this](const std::shared_ptr<TStockItem>& AStock) {
        SetStockCode(AStock->StockCode());
        PutStockCodeInSearchBox();
    };
    FStockComboBox->OnEnter = [this](const std::string& AText) {
        // Text the user has not typed since the window put it there names the shown stock: an Enter
        // that follows a switch from elsewhere (the bar activates this window) reloads that stock and
        // never takes the chart back to the one it just left.
        const std::string code = FStockComboBox->lineEdit()->isModified() ? AText : FStockCode;
        if (StockItems().Find(code))
            ChangeStockCode(code, true);
        else if (!code.empty() && StockItems().StockCode(code).empty())
            FStockComboBox->SayNoStock(code);
    };
    connect(FStockComboBox, &QComboBox::activated, this, [this](int AIndex) {
        if (FDisableEvent || AIndex < 0 || AIndex >= static_cast<int>(FRecentStocks.size())) return;
        SetStockCode(FRecentStocks[static_cast<size_t>(AIndex)]);
    });
    row->addWidget(FStockComboBox);
    FSearchButton = new QPushButton(QStringLiteral("검색"), top);
    FSearchButton->setObjectName("rkGlassButton1");
    connect(FSearchButton, &QPushButton::clicked, this, [this] { SearchButtonClick(); });
    row->addWidget(FSearchButton);
    FStockNameLabel = new QLabel(top);
    FStockNameLabel->setObjectName("StockNameLabel");
    QFont nameFont = FStockNameLabel->font();
    nameFont.setBold(true);
    nameFont.setPointSize(nameFont.pointSize() + 3);
    FStockNameLabel->setFont(nameFont);
    row->addWidget(FStockNameLabel);
    FStockStateLabel = new QLabel(top);
    FStockStateLabel->setObjectName("StockStateLabel");
    FStockStateLabel->setStyleSheet(QStringLiteral("color: #C00000;"));
    FStockStateLabel->setVisible(false);
    row->addWidget(FStockStateLabel);
    auto* figures = new QWidget(mainPanel);
    FHeader = new TChartHeader(figures, top);
    auto* figuresLayout = new QVBoxLayout(figures);
    figuresLayout->setContentsMargins(0, 0, 0, 0);
    figuresLayout->addWidget(FHeader->TopInfoPanel());
    connect(FHeader->WatchStar(), &QToolButton::clicked, this,
            [this] { TChartHeader::ToggleWatchStock(FStockCode); });
    row->addWidget(FHeader->ValuationPanel());
    row->addStretch(1);
    FStockInfoButton = new QToolButton(top);
    FStockInfoButton->setObjectName("StockInfoButton");
    FStockInfoButton->setAutoRaise(true);
    connect(FStockInfoButton, &QToolButton::clicked, this, [this] { ToggleStockInfo(); });
    row->insertWidget(0, FStockInfoButton);
    FNewChartFormButton = new QPushButton(QStringLiteral("새창"), top);
    FNewChartFormButton->setObjectName("NewChartFormButton");
    connect(FNewChartFormButton, &QPushButton::clicked, this, [this] {
        if (FCore) FCore->ShowNewForm(FStockCode);
    });
    row->addWidget(FNewChartFormButton);
    root->addWidget(top);
    root->addWidget(figures);

    FChartSplitter = new QSplitter(Qt::Vertical, mainPanel);
    FChartSplitter->setObjectName("ChartSplitter");
    FChartSplitter->setHandleWidth(1);
    FChartSplitter->setChildrenCollapsible(false);
    FChartMainPanel = new QWidget(FChartSplitter);
    FChartMainPanel->setObjectName("ChartMainPanel");
    auto* panel = new QVBoxLayout(FChartMainPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    FSPDetailPanel = new TSPDetailPanel(FChartSplitter);
    FChartSplitter->addWidget(FChartMainPanel);
    FChartSplitter->addWidget(FSPDetailPanel);
    FChartSplitter->setStretchFactor(0, 1);
    FChartSplitter->setStretchFactor(1, 0);
    root->addWidget(FChartSplitter, 1);
    FSPDetailPanel->OnWantHeight = [this](int AHeight) {
        const int total = FChartSplitter->height();
        FChartSplitter->setSizes({std::max(total - AHeight, 1), AHeight});
    };
    FSPDetailPanel->RestoreHeight();
    FSPDetailPanel->SetOpened(MySettings().SPDetailPanelOpened());
    FShowSPDetailUI = new QAction(QStringLiteral("일별 순매수 상세"), this);
    FShowSPDetailUI->setObjectName("acShowSPDetailUI");
    FShowSPDetailUI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
    FShowSPDetailUI->setShortcutContext(Qt::WindowShortcut);
    connect(FShowSPDetailUI, &QAction::triggered, this,
            [this] { FSPDetailPanel->setVisible(FSPDetailPanel->isHidden()); });
    addAction(FShowSPDetailUI);
    FStockInfoButton->setIcon(MainDM().Icon(TMainDMList::OpenCloseImageList, 1));
    FStockInfoButton->setToolTip(QStringLiteral("기업정보 펼치기"));
    setStyleSheet(QStringLiteral("TChartForm, QWidget#ChartMainPanel { background: white; }"));
}

std::string TChartForm::WebChartURL(const std::string& AChartBaseURL, TDateTime ANow,
                                    const QStringList& AArguments) {
    return ChartPageURL(AChartBaseURL, ANow, AArguments);
}

std::string TChartForm::DefaultChartBaseURL() {
    return "http://" + MySettings().ContentServer().Text() + kChartPagePath;
}

std::string TChartForm::ChartSettingsFileName() {
    return BaseDir() + "data/ChartUiSettings.json";
}

std::string TChartForm::StockCodeMRUFileName() {
    return BaseDir() + "data/stock_history.data";
}

int TChartForm::RandomReloadDelayMs() {
    return ChartReloadDelayMs();
}

void TChartForm::Subscribe() {
    // Candles, trades, new highs, extra series, a data clear and the stock's removal reach the window
    // through its chart feed.
    auto& subs = FSubscriptions;
    subs.push_back(
        varnok::Subscribe<TMsgStockCodeChanged>([this](const void*, const TMsgStockCodeChanged& AMsg) {
            if (FDisableEvent || !isVisible() || !FCore || FCore->GetLastActivatedChartForm() != this) return;
            TFlagHold hold(FDisableStockCodeMsg);
            ChangeStockCode(AMsg.Value(), false);
        }));
    subs.push_back(
        varnok::Subscribe<TMsgStockSPItemChanged>([this](const void*, const TMsgStockSPItemChanged& AMsg) {
            if (FStockItem && AMsg.Value() == FStockItem) RefreshStockItemUISoon();
        }));
    subs.push_back(
        varnok::Subscribe<TMsgStockScoreChanged>([this](const void*, const TMsgStockScoreChanged& AMsg) {
            if (isVisible() && !FStockCode.empty() && AMsg.Value() == FStockCode)
                FHeader->UpdateScores(FStockItem, false);
        }));
    subs.push_back(varnok::Subscribe<TMsgStockFinanceDataChanged>(
        [this](const void*, const TMsgStockFinanceDataChanged& AMsg) {
            if (!FStockCode.empty() && AMsg.Value() == FStockCode) ShowQuote();
        }));
    subs.push_back(SubscribeItemChange(TChartHeader::kWatchStockDataId,
                                       [this](const void*, const TMsgCustomItemChange&) {
                                           // Rows of a watch group are renumbered on every change: any
                                           // change may concern the stock.
                                           FHeader->RefreshWatchStar(FStockCode);
                                       }));
    subs.push_back(varnok::Subscribe<TMsgStockItemsReceived>(
        [this](const void*, const TMsgStockItemsReceived&) { LoadRecentStocks(); }));
    subs.push_back(varnok::Subscribe<TMsgSPDetailReceived>([](const void*, const TMsgSPDetailReceived& AMsg) {
        const TSPDetails& details = AMsg.Value();
        const TJson ja = details.ToJA();
        MyDebug().DebugOutput("%s|%s|%s",
                              {details.StockCode, StockItems().StockName(details.StockCode),
                               JsonToText(ja.size() > 1 ? ja[1] : TJson::array())},
                              false, true, "상세수급");
    }));
    subs.push_back(
        varnok::Subscribe<TMsgApplicationActivated>([this](const void*, const TMsgApplicationActivated&) {
            FreeStockListForm();
            PutStockCodeInSearchBox();
        }));
    subs.push_back(
        varnok::Subscribe<TMsgApplicationDeactivated>([this](const void*, const TMsgApplicationDeactivated&) {
            FreeStockListForm();
            PutStockCodeInSearchBox();
            FStockComboBox->lineEdit()->end(false);
        }));
    subs.push_back(
        varnok::Subscribe<TMsgCloseStockListForms>([this](const void*, const TMsgCloseStockListForms&) {
            if (isVisible()) CheckCloseStockListForm();
        }));
}

void TChartForm::ShowForm(const std::string& AStockCode, bool ADisableEvent) {
    std::string code = AStockCode;
    if (!StockItems().Find(code)) code = StockItems().StockCode(AStockCode);
    if (code.empty()) return;
    {
        bool unused = false;
        TFlagHold hold(ADisableEvent ? FDisableStockCodeMsg : unused);
        SetStockCode(code);
    }
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void TChartForm::SetStockCode(const std::string& AStockCode) {
    if (AStockCode != FStockCode || !isVisible()) ChangeStockCode(AStockCode, false);
}

void TChartForm::ChangeStockCode(const std::string& AStockCode, bool AForce) {
    if (FDisableEvent) return;
    if (AStockCode == FStockCode && isVisible()) {
        if (FStockCode.empty() || !StockItems().Find(FStockCode) || !AForce) return;
    }
    std::shared_ptr<TStockItem> item = AStockCode.empty() ? nullptr : StockItems().Find(AStockCode);
    if (!AStockCode.empty() && !item) return;

    const bool another = AStockCode != FStockCode;
    FStockCode = AStockCode;
    FStockItem = item;
    // Nothing of the last stock stays drawn under the new one's name: its kept chart goes, and the page
    // says it waits until the new stock's candles come (they may be long in coming, their server down).
    if (another) FFeed->Push().ChangeSubject();
    // The box shows the new code at once; the recent list follows with the stock's facts.
    if (FStockComboBox->currentText().toStdString() != FStockCode) PutStockCodeInSearchBox();
    // The caption, the name and the figures are the new stock's at once, never the last one's under the
    // new name (a hidden window shows with its chart); the scores look empty until the header applies.
    RefreshStockItemUI();
    FHeader->UpdateScores(FStockItem, true);
    FApplyStockInfoTimer.start();
    FCompanyPanel->SetStockCode(FStockCode, FStockItem != nullptr);
    FSPDetailPanel->SetStockCode(FStockCode);
    FHeader->RefreshWatchStar(FStockCode);
    if (FCore) FCore->CheckRequests(FStockCode);
    MySettings().SetLastStockCode(FStockCode);
    MySettings().SaveToFile();
    if (!FDisableStockCodeMsg && !FStockCode.empty()) {
        TFlagHold hold(FDisableEvent);
        TMessageManager::DefaultManager().SendMessage(this, TMsgStockCodeChanged(FStockCode));
    }
}

void TChartForm::UpdateChartJA(const std::string& AStockCode, const std::string& AStockName,
                               const TJson& AJA) {
    // A window without a stock takes nobody's candles (an answer without code included).
    if (FStockCode.empty() || AStockCode != FStockCode) return;
    setWindowOpacity(1.0);
    if (!isVisible()) show();
    if (!AJA.is_array()) return;
    FFeed->SetChart(AStockCode, AStockName, AJA);
    MyDebug().DebugOutput("%s|%s|%s", {AStockCode, AStockName, std::string()}, false, true, "차트");
}

void TChartForm::CheckRealtimeChartJA(const std::string& AStockCode, const std::string&,
                                      const TJson& ADayCandleJA) {
    if (AStockCode.empty() || AStockCode != FStockCode) return;
    FFeed->SendLiveCandle(AStockCode, ADayCandleJA);
}

void TChartForm::SendNewHighPriceData(const std::string& AStockCode) {
    FFeed->SendNewHighPriceData(AStockCode);
}

void TChartForm::SendNewHighPriceData(const std::string& AStockCode,
                                      const TNewHighPriceData& ANewHighPriceData) {
    FFeed->SendNewHighPriceData(AStockCode, ANewHighPriceData);
}

void TChartForm::UpdateExtChart(const TExtChartValues& AData) {
    FFeed->UpdateExtChart(AData.StockCode, AData.Arrays);
}

void TChartForm::LoadChart() {
    FFeed->Push().Push();
}

bool TChartForm::IsRealtimeDataVisible(const std::string& AStockCode) const {
    return isVisible() && !AStockCode.empty() && AStockCode == FStockCode &&
           !FFeed->Push().ChartText().empty();
}

void TChartForm::WebMessageReceived(const std::string& AJson, bool AAsString) {
    // A posted string is a JSON string, never an object, even when its text reads as one.
    if (AAsString) return;
    auto jo = chartpage::WebMessageObject(AJson);
    if (!jo) return;
    auto ui = chartpage::WebMessageArray(*jo, "UI");
    if (!ui) return;
    chartui::Save(ChartSettingsFileName(), *ui);
}

void TChartForm::Activated() {
    FLastActivateTime = Now();
}

void TChartForm::ApplyStockInfo() {
    FApplyStockInfoTimer.stop();
    RefreshStockItemUI();
    if (FStockItem) AddRecentStock(FStockCode);
}

void TChartForm::RefreshStockItemUISoon() {
    // A refresh already pending takes this change along: restarting it would put it off for as long
    // as the stock keeps trading faster than the refresh's delay.
    if (!FUpdateStockItemUITimer.isActive()) FUpdateStockItemUITimer.start();
}

void TChartForm::RefreshStockItemUI() {
    FUpdateStockItemUITimer.stop();
    if (FStockItem) {
        FStockNameLabel->setText(QString::fromStdString(FStockItem->StockName()));
        FStockStateLabel->setText(QString::fromStdString(FStockItem->StockStateText()));
    } else {
        FStockNameLabel->clear();
        FStockStateLabel->clear();
    }
    UpdateCaption();
    FStockStateLabel->setVisible(!FStockStateLabel->text().isEmpty());
    RefreshFigures();
}

void TChartForm::UpdateCaption() {
    // Never empty: the window system would show the program's name over a window that shows no stock.
    const QString caption = FStockItem
                                ? QString::fromStdString(FStockItem->StockName() + "(" + FStockCode + ")")
                                : QString::fromUtf8(kCaption);
    if (windowTitle() != caption) setWindowTitle(caption);
}

void TChartForm::RefreshFigures() {
    ShowQuote();
    FHeader->UpdateScores(FStockItem, false);
}

void TChartForm::ShowQuote() {
    // The header and the page take the quote together: the chart's last candle (and its legend) closes
    // at the price the header shows, and the page's market value is the header's, trade for trade.
    FHeader->UpdateFigures(FStockItem);
    FFeed->SendQuote();
}

void TChartForm::ApplyShowStockInfo() {
    const bool open = MySettings().ShowStockInfo();
    FStockInfoButton->setIcon(MainDM().Icon(TMainDMList::OpenCloseImageList, open ? 0 : 1));
    FStockInfoButton->setToolTip(open ? QStringLiteral("기업정보 닫기") : QStringLiteral("기업정보 펼치기"));
    FCompanyPanel->setVisible(open);
}

void TChartForm::ToggleStockInfo() {
    MySettings().SetShowStockInfo(!MySettings().ShowStockInfo());
    MySettings().SaveToFile();
    ApplyShowStockInfo();
}

void TChartForm::LoadRecentStocks() {
    std::error_code ec;
    if (!std::filesystem::exists(StockCodeMRUFileName(), ec)) return;
    FRecentStocks = recentstocks::Load(StockCodeMRUFileName());
    FillSearchBox();
}

void TChartForm::AddRecentStock(const std::string& AStockCode) {
    if (StockItems().StockName(AStockCode).empty()) return;
    if (!recentstocks::Add(FRecentStocks, AStockCode)) {
        FillSearchBox();
        return;
    }
    FillSearchBox();
    SaveRecentStocks();
}

void TChartForm::SaveRecentStocks() {
    if (!recentstocks::Save(StockCodeMRUFileName(), FRecentStocks))
        MyDebug().DebugOutput("ChartForm|stock history not written|%s", {StockCodeMRUFileName()}, true);
}

void TChartForm::FillSearchBox() {
    TFlagHold hold(FDisableEvent);
    // What the user has typed since the window last wrote the box stays as typed: only a switch of the
    // stock writes it, never the refill of the list that follows the stock's facts or a reload.
    QLineEdit* edit = FStockComboBox->lineEdit();
    const bool typed = edit->isModified();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string& code : FRecentStocks) rows.emplace_back(code, StockItems().StockName(code));
    FStockComboBox->Fill(rows);
    const auto it = std::find(FRecentStocks.begin(), FRecentStocks.end(), FStockCode);
    FStockComboBox->setCurrentIndex(it == FRecentStocks.end() ? -1
                                                              : static_cast<int>(it - FRecentStocks.begin()));
    if (!typed) {
        FStockComboBox->setEditText(QString::fromStdString(FStockCode));
        return;
    }
    edit->setText(text);
    edit->setCursorPosition(cursor);
    edit->setModified(true);
}

void TChartForm::PutStockCodeInSearchBox() {
    TFlagHold hold(FDisableEvent);
    FStockComboBox->setEditText(QString::fromStdString(FStockCode));
}

TStockListForm* TChartForm::StockListForm() const {
    return FStockComboBox->Picker();
}

void TChartForm::FreeStockListForm() {
    FStockComboBox->FreePicker();
}

void TChartForm::CheckCloseStockListForm() {
    FStockComboBox->CheckPickerClose();
}

void TChartForm::SearchButtonClick() {
    if (FStockComboBox->PickerShowing()) {
        FStockComboBox->PickAndClose();
        return;
    }
    ChangeStockCode(FStockCode, true);
}

void TChartForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    if (AEvent->spontaneous()) return;
    // Mapped before its first paint (a while on a busy machine), the window would show black there.
    FillNativeWindow(this, Qt::white);
    ReturnToClosedPlace();
    // A window shown comes to the front as the active one, also where the platform says nothing.
    Activated();
    LoadRecentStocks();
    // Every show navigates to the page (a page emptied as the window closed is ready without a load);
    // its load pushes the kept chart.
    FFeed->Push().Navigate(FWebChartURL);
    FSPDetailPanel->Grid()->ExecSpringColumnsFull();
}

void TChartForm::closeEvent(QCloseEvent* AEvent) {
    // The window is only hidden; it forgets its stock, so the next request switches in full, and what
    // it showed of it, so that it opens on an empty page and header and not on the last stock's. The
    // page empties itself and stays loaded when it can: shown again, it takes the next stock at once.
    // The close itself is refused and the window hides: a window that accepts its close loses its
    // native window, and the next show would map a new one, black until its first paint.
    AEvent->ignore();
    if (isVisible()) {
        FClosedBounds = geometry();
        TFormSizePos::SaveFormSizePos(this, kGeometryKey, &MySettings().FormsJO());
    }
    FreeStockListForm();
    FStockCode.clear();
    FStockItem.reset();
    ApplyStockInfo();
    FFeed->Push().ClearPage();
    hide();
}

void TChartForm::ReturnToClosedPlace() {
    if (!FClosedBounds) return;
    const QRect bounds = *std::exchange(FClosedBounds, std::nullopt);
    setGeometry(bounds);
    // The platform window is told as well, also when the widget's bounds have not changed: a window
    // whose place the program never set is mapped where the window manager puts a new window, not
    // where the user left it. (The show event comes before the window is mapped.)
    if (QWindow* window = windowHandle()) window->setGeometry(bounds);
}

void TChartForm::changeEvent(QEvent* AEvent) {
    QWidget::changeEvent(AEvent);
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow()) Activated();
}

}  // namespace varnok
