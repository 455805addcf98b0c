/*
 * Shows a market's index and sector charts in one window: a web page draws the candles, and native
 * panels hold the treemap, the daily grids and the header figures. Choosing a sector records it as
 * requested, follows its candle list and asks the server for data; when the candles arrive it
 * becomes the answered sector and the whole chart is pushed to the page. Live changes pass only
 * while the requested and the answered sector agree, which keeps one sector's candles from
 * appearing under another's name. While the window is out of sight, live candles and treemap
 * refreshes are held back and made up on its return. The window deletes itself on close, so feeds
 * and timers are stopped before the objects they call into.
 */
#include "charts/CompIndexChartForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "charts/IndexGrids.h"
#include "charts/IndexMChartForm.h"
#include "charts/IndexPayloads.h"
#include "charts/RecentStocks.h"
#include "charts/TreeMapChart.h"
#include "charts/UpjongCodeBox.h"
#include "datastore/StockItems.h"
#include "foundation/BrowserMessages.h"
#include "foundation/CustomItems.h"
#include "foundation/FlagHold.h"
#include "foundation/LoginTypes.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/PubSub.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/NotSentWords.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/MarketFactLists.h"
#include "sessions/ScreenSession.h"
#include "uikit/DisplayHelpers.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"
#include "uikit/NativeWindow.h"
#include "webview/ChartPagePush.h"
#include "webview/ChartPayloads.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {

// These are in blue, green, red order: 0x00FF860D has red 0D, green 86 and blue FF.
constexpr TColor kTabOnColor = 0x00FF860D;
constexpr TColor kTabOffFontColor = 0x00666666;
constexpr TColor kTabOffFrameColor = 0x00F4F4F4;

// Gives a TColor as style sheet text, so 0x00FF860D becomes "#0d86ff". Writing the number into a
// style sheet directly would swap red and blue.
QString Css(TColor AColor) {
    return ToQColor(AColor).name();
}

// The search button's glass: a ring and a handle.
QIcon MagnifierIcon() {
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x44, 0x44, 0x44), 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(5, 5, 16, 16));
    painter.drawLine(QPointF(19, 19), QPointF(27, 27));
    return QIcon(pixmap);
}

}  // namespace

// Builds the window without a market; ShowForm gives it one, and the first show loads the page and
// the treemap. The layout comes first because the host, the grids and the treemap are put into its
// panels, and Subscribe comes last because its reactions write to all of these.
TCompIndexChartForm2::TCompIndexChartForm2() : QWidget(nullptr, Qt::Window) {
    setObjectName("CompIndexChartForm2");
    setWindowTitle(QStringLiteral("지수 차트"));
    // Closing frees the window, so a pointer kept by a caller ends with it.
    setAttribute(Qt::WA_DeleteOnClose, true);
    resize(1379, 881);
    std::error_code ec;
    // The error code form does not throw, so a folder that cannot be made does not stop the
    // window. Page settings and sector history are written there.
    std::filesystem::create_directories(BaseDir() + "data", ec);
    BuildLayout();
    RegisterForm(this);

    // Without a page host the window still opens with its grids, treemap and header; the code
    // below tests FHost before using it.
    try {
        FHost = MakePageHost(FBrowserPanel);
    } catch (const std::exception& e) {
        LogException("TCompIndexChartForm2.CreateBrowser", e.what());
        FHost.reset();
    }
    FWebView2Enabled = FHost != nullptr;
    // Two thirds of what a trader waits for when this window opens again is the chart page's load: the
    // closed window's page stays loaded a while for the next one.
    if (FHost) FHost->KeepLoadedWhenFreed();
    // Made even with no host, as SelectUpjong and LoadChartJA call it without a test.
    FPush = std::make_unique<TChartPagePush>(FHost.get());
    // The chart stays blank until its page has loaded: how long that took goes to the log, and a failed
    // load is tried again a little later (longer each time), as the kept chart waits for the page.
    FPush->OnPageLoaded = [this](bool AOk) {
        // TDateTime counts days, and a day has 86,400,000 ms: a difference of 0.00002 is 1728 ms.
        const auto ms = static_cast<int64_t>((Now() - FPageNavigatedAt) * 86400000.0);
        MyLogEx().Info("CompIndexChartForm2|page " + std::string(AOk ? "loaded|" : "load failed|") +
                           std::to_string(ms) + " ms|" + FHost->Url(),
                       "");
        // A good load puts the delay back to its first value, so a later failure starts with the
        // short wait again.
        if (AOk) {
            FPageReloadMs = kPageReloadMs;
            // A retry may still be pending from an earlier failure; it would load the page a
            // second time.
            FPageReloadTimer.stop();
        } else if (!FPageReloadTimer.isActive()) {
            // The wait doubles for the next failure up to kMaxPageReloadMs. A failure reported
            // while a retry is pending neither restarts the timer nor doubles the wait.
            FPageReloadTimer.start(FPageReloadMs);
            FPageReloadMs = std::min(FPageReloadMs * 2, kMaxPageReloadMs);
        }
    };
    FPageReloadTimer.setSingleShot(true);
    connect(&FPageReloadTimer, &QTimer::timeout, this, [this] {
        // The page may have loaded between the failure and this tick; loading again would throw
        // away what it shows.
        if (!FPush->PageLoaded()) LoadPage();
    });
    // Every full push carries the sector's extra series built afresh after the chart.
    FPush->Companions.push_back({chartpage::kCmdExtChart, [this] {
                                     // Without a requested sector the code is empty and so is the
                                     // series text.
                                     const std::string code =
                                         FReqUpjongItem ? FReqUpjongItem->Data().Code : "";
                                     auto* self = const_cast<TCompIndexChartForm2*>(this);
                                     self->FExtChartJsonText = ExtChartText(code);
                                     return FExtChartJsonText;
                                 }});
    if (FHost) {
        FBrowserPanel->layout()->addWidget(FHost->Widget());
        FHost->OnWebMessage = [this](const std::string& AJson, bool AAsString) {
            WebMessageReceived(AJson, AAsString);
        };
    }

    // A starting state for the panel; ShowForm replaces it with the market's saved one.
    SetStockInfoVisible(true);
    FNameLabel->setVisible(false);
    FDailyJisuSPVST = std::make_unique<TDailyJisuSPVST>(FDailyTree);
    FDailyJisuSPVST->OnClick = [](const TJisuSPData&, int) {};
    FDailyJisuSPVST->LoadData();
    // The market is not known yet; ShowForm sets it and then loads the rows.
    FStockIndexDataVST = std::make_unique<TStockIndexDataVST>(FIndexDataTree, TMarketType::mtNone);
    // The panel is its parent and frees it, hence the null tests wherever it is used later.
    FChartForm = new TTreeMapChartForm(FChartFormPanel);
    // Makes it a plain child that the panel's layout can hold, not a window of its own.
    FChartForm->setWindowFlags(Qt::Widget);
    FChartFormPanel->layout()->addWidget(FChartForm);
    // Shown by its own ShowForm once the market is known, which loads its page.
    FChartForm->hide();
    FAutoChartDataLoadTimer.setInterval(2000);
    connect(&FAutoChartDataLoadTimer, &QTimer::timeout, this, [this] {
        // Out of sight the treemap waits only with a change: its first tiles (the companies' list may come
        // after its page's load) go whether or not the window is seen.
        if (!FSight->InSight() && FChartForm && FChartForm->ShowsData()) {
            // One flag stands for however many ticks pass out of sight; the return makes a single
            // refresh.
            FTreeMapHeld = true;
            return;
        }
        // An exception must not leave a slot into Qt's event loop; the next tick tries again.
        try {
            if (FChartForm) FChartForm->LoadChartData();
        } catch (const std::exception& e) {
            LogException("TCompIndexChartForm2.AutoChartDataLoadTimer", e.what());
        }
    });
    // Runs when the window comes back into sight and makes up for what was held: the last candle
    // first, then the treemap.
    FSight = std::make_unique<TWindowSight>(this, [this] {
        // The held candle is taken out as it is read, so it goes to the page once.
        if (std::optional<TJson> candle = std::exchange(FHeldCandle, std::nullopt))
            SendRealtimeCandle(*candle);
        if (std::exchange(FTreeMapHeld, false) && FChartForm) FChartForm->LoadChartData();
    });
    // Sets the tabs' styles and the page together, as the labels have none before this.
    SelectMenuTab(0);
    Subscribe();
}

// Stops everything that could call back first (timers, sight, subscriptions, feeds), then saves
// the layout while the widgets still have their sizes, and frees the page and the grids last.
TCompIndexChartForm2::~TCompIndexChartForm2() {
    FAutoChartDataLoadTimer.stop();
    FPageReloadTimer.stop();
    FSight.reset();
    FSubscriptions.clear();
    FFeed.Stop();
    FUpjongChartFeed.Stop();
    FreeUpjongListForm();
    // A window that never went through ShowForm has no market, so there is no key to save its
    // geometry under.
    if (FMarketType != TMarketType::mtNone) {
        // The key matches the one ShowForm loads from, so each market keeps its own geometry; the
        // treemap height below has one key for both markets.
        TFormSizePos::SaveFormSizePos(this, MarketTypeToEngName(FMarketType) + "_ChartForm",
                                      &MySettings().FormsJO());
        TFormSizePos::SaveControlHeight(this, FChartFormPanel, &MySettings().ControlsJO(),
                                        "CompIndexChartForm2_ChartFormPanel");
        MySettings().SaveToFile();
    }
    // Gives back the reference SelectUpjong took on the sector's quote topic.
    if (!FLastJisuUpCode.empty()) ScreenSession().RemoveTopicRef(FLastJisuUpCode);
    // The handler holds this window, and the page may stay loaded after the window has gone, so
    // the link is cut before the host is freed.
    if (FHost) FHost->OnWebMessage = nullptr;
    // Goes before the host, to which it was given a plain pointer.
    FPush.reset();
    FHost.reset();
    // The grids work on trees that are child widgets; they go here, while those children still
    // exist.
    FDailyJisuSPVST.reset();
    FStockIndexDataVST.reset();
}

// Creates the widgets and wires the input handlers, but reads no data. The left side has a fixed
// width that SetStockInfoVisible changes; the right side takes the rest.
void TCompIndexChartForm2::BuildLayout() {
    setStyleSheet(QStringLiteral("TCompIndexChartForm2 { background: white; }"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Left: the treemap slot above the two tabbed grids.
    FSplitView = new QWidget(this);
    FSplitView->setObjectName("StockInfoSplitView");
    auto* left = new QVBoxLayout(FSplitView);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    FLeftSplitter = new QSplitter(Qt::Vertical, FSplitView);
    FLeftSplitter->setObjectName("ChartSplitter");
    FLeftSplitter->setHandleWidth(3);
    // Dragging the handle to an end cannot make the treemap or the grids vanish.
    FLeftSplitter->setChildrenCollapsible(false);
    FChartFormPanel = new QWidget(FLeftSplitter);
    FChartFormPanel->setObjectName("ChartFormPanel");
    // ShowForm also uses this as the lower bound for the saved height.
    FChartFormPanel->setMinimumHeight(120);
    FChartFormPanel->setStyleSheet(
        QStringLiteral("QWidget#ChartFormPanel { background: %1; }").arg(Css(0x00342D28)));
    auto* chartPanelLay = new QVBoxLayout(FChartFormPanel);
    chartPanelLay->setContentsMargins(0, 0, 0, 0);
    FLeftSplitter->addWidget(FChartFormPanel);

    auto* lower = new QWidget(FLeftSplitter);
    auto* lowerLay = new QVBoxLayout(lower);
    lowerLay->setContentsMargins(0, 0, 0, 0);
    lowerLay->setSpacing(0);
    auto* menu = new QWidget(lower);
    menu->setObjectName("MenuPanel");
    auto* menuRow = new QHBoxLayout(menu);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuRow->setSpacing(0);
    // A plain label has no click signal, so each tab carries its index as a property and sends its
    // mouse events through eventFilter.
    const auto tab = [&](const QString& AName, const QString& AText, int AIndex) {
        auto* label = new QLabel(AText, menu);
        label->setObjectName(AName);
        label->setFixedSize(125, 30);
        label->setAlignment(Qt::AlignCenter);
        label->setCursor(Qt::PointingHandCursor);
        label->setProperty("tabIndex", AIndex);
        label->installEventFilter(this);
        menuRow->addWidget(label);
        return label;
    };
    FMenuLabel1 = tab(QStringLiteral("MenuLabel1"), QStringLiteral("매매동향"), 0);
    FMenuLabel2 = tab(QStringLiteral("MenuLabel2"), QStringLiteral("증시내용"), 1);
    menuRow->addStretch(1);
    lowerLay->addWidget(menu);
    FPages = new QStackedWidget(lower);
    FPages->setObjectName("StockInfoPageControl");
    FDailyTree = NewDailyJisuSPTree(FPages);
    FIndexDataTree = NewStockIndexDataTree(FPages);
    FPages->addWidget(FDailyTree);
    FPages->addWidget(FIndexDataTree);
    lowerLay->addWidget(FPages, 1);
    FLeftSplitter->addWidget(lower);
    // The two add up to 881, the window's starting height; the first show replaces them with the
    // saved split.
    FLeftSplitter->setSizes({333, 548});
    left->addWidget(FLeftSplitter);
    root->addWidget(FSplitView);

    // Right: the sector bar, the index header and the page.
    auto* main = new QWidget(this);
    main->setObjectName("MainPanel");
    auto* mainLay = new QVBoxLayout(main);
    mainLay->setContentsMargins(0, 0, 0, 0);
    mainLay->setSpacing(0);
    auto* top = new QWidget(main);
    top->setObjectName("TopSearchPanel");
    top->setFixedHeight(26);
    top->setStyleSheet(QStringLiteral("QWidget#TopSearchPanel { background: %1; }").arg(Css(0x00FAFAF9)));
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(3);
    FStockInfoButton = new QPushButton(top);
    FStockInfoButton->setObjectName("StockInfoButton");
    FStockInfoButton->setFixedSize(24, 24);
    connect(FStockInfoButton, &QPushButton::clicked, this, [this] { StockInfoButtonClick(); });
    row->addWidget(FStockInfoButton);
    FUpjongComboBox = new TUpjongCodeBox(top, this);
    FUpjongComboBox->setObjectName("UpjongComboBox");
    FUpjongComboBox->setFixedWidth(80);
    static_cast<QTreeView*>(FUpjongComboBox->view())
        ->header()
        ->setSectionResizeMode(QHeaderView::ResizeToContents);
    FUpjongComboBox->LogTag = "TCompIndexChartForm2.UpjongComboBox";
    FUpjongComboBox->Market = [this] { return FMarketType; };
    // The flag is held while the window fills the box itself, which lets the box tell such changes
    // from the user's.
    FUpjongComboBox->IsHeld = [this] { return FDisableEvent; };
    // A typed code and the Enter key both go through SelectTypedCode, which reads the text back
    // from the box.
    FUpjongComboBox->OnCodeTyped = [this](const std::string&) { SelectTypedCode(); };
    FUpjongComboBox->OnEnter = [this](const std::string&) { SelectTypedCode(); };
    FUpjongComboBox->OnUpjongPicked = [this](const TUpjongItemPtr& AItem) { SelectUpjong(AItem); };
    row->addWidget(FUpjongComboBox);
    FSearchButton = new QPushButton(top);
    FSearchButton->setIcon(MagnifierIcon());
    FSearchButton->setObjectName("rkGlassButton1");
    FSearchButton->setFixedSize(24, 24);
    FSearchButton->setToolTip(QStringLiteral("업종검색"));
    connect(FSearchButton, &QPushButton::clicked, this, [this] { ShowSearchUpjongForm(); });
    row->addWidget(FSearchButton);
    FUpjongNameLabel = new QLabel(top);
    FUpjongNameLabel->setObjectName("UpjongNameLabel");
    FUpjongNameLabel->setMinimumWidth(90);
    FUpjongNameLabel->setStyleSheet(
        QStringLiteral("background: %1; padding: 0 4px; font-weight: bold;").arg(Css(0x00C0FFFF)));
    row->addWidget(FUpjongNameLabel);

    auto* header = new QWidget(top);
    header->setObjectName("HeaderPanel");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(6, 0, 0, 0);
    headerRow->setSpacing(8);
    FNameLabel = new QLabel(QStringLiteral("지수"), header);
    FNameLabel->setObjectName("CompositeIndexNameLabel");
    headerRow->addWidget(FNameLabel);
    FValueLabel = new QLabel(QStringLiteral("0"), header);
    FValueLabel->setObjectName("CompositeIndexValueLabel");
    QFont big = FValueLabel->font();
    big.setBold(true);
    FValueLabel->setFont(big);
    headerRow->addWidget(FValueLabel);
    FChangeLabel = new QLabel(QStringLiteral("+0"), header);
    FChangeLabel->setObjectName("CompositeIndexChangeLabel");
    headerRow->addWidget(FChangeLabel);
    FCRLabel = new QLabel(QStringLiteral("0"), header);
    FCRLabel->setObjectName("CompositeIndexCRLabel");
    headerRow->addWidget(FCRLabel);
    auto* separator = new QWidget(header);
    separator->setFixedSize(1, 16);
    separator->setStyleSheet(QStringLiteral("background: #CCCCCC;"));
    headerRow->addWidget(separator);
    FUpDownPanel = new QWidget(header);
    FUpDownPanel->setObjectName("UpDownStockBasePanel");
    auto* upDownRow = new QHBoxLayout(FUpDownPanel);
    upDownRow->setContentsMargins(0, 0, 0, 0);
    upDownRow->setSpacing(8);
    FUpLabel = new QLabel(QStringLiteral("상승"), FUpDownPanel);
    FUpLabel->setObjectName("UpStocksLabel");
    FUpLabel->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kUpColor)));
    upDownRow->addWidget(FUpLabel);
    FDownLabel = new QLabel(QStringLiteral("하락"), FUpDownPanel);
    FDownLabel->setObjectName("DownStocksLabel");
    FDownLabel->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kDownColor)));
    upDownRow->addWidget(FDownLabel);
    // Stays hidden until UpdateUpDownStocks finds valid counts, so the bare captions are not seen.
    FUpDownPanel->setVisible(false);
    headerRow->addWidget(FUpDownPanel);
    row->addWidget(header);
    row->addStretch(1);
    mainLay->addWidget(top);

    FBrowserPanel = new QWidget(main);
    FBrowserPanel->setObjectName("EdgeBrowser");
    auto* browserLay = new QVBoxLayout(FBrowserPanel);
    browserLay->setContentsMargins(0, 0, 0, 0);
    mainLay->addWidget(FBrowserPanel, 1);
    root->addWidget(main, 1);
}

// Connects the lists shared by both markets. The reactions test the changed key with ShowsUpjong,
// so a window passes over changes of sectors it does not show. The selected sector's own candle
// feed is separate, as it is replaced with each selection.
void TCompIndexChartForm2::Subscribe() {
    // Each market's composite candles: today's candle of the KOSPI composite "01", the KOSDAQ's "001".
    const auto followComposite = [this](TCompositeIndexChartItems& AItems, const std::string& AUpCode) {
        TFeedReactions<std::shared_ptr<TCustomItem<TCompositeIndexChartData>>> candles;
        // The list is captured by reference because it is a shared object that outlives the
        // window, and the code by value because it is an argument of this call.
        candles.Changed = [this, &AItems, AUpCode](const auto& AItem) {
            if (ShowsUpjong(AUpCode)) UpdateRealtimeCandle(AItems, AItem->Data());
        };
        FFeed.FollowDataId<TCompositeIndexChartData>(AItems.DataId(), "TCompIndexChartForm2.Composite",
                                                     std::move(candles));
    };
    followComposite(CompositeIndexChartItemsKospi(), "01");
    followComposite(CompositeIndexChartItemsKosdaq(), "001");
    // The index quotes and today's rising and falling counts are keyed by index code.
    TFeedReactions<std::string> quotes;
    quotes.Changed = [this](const std::string& AJisuCode) {
        // Quote rows carry index codes while the window works with sector codes, so the key is
        // translated before the test.
        if (ShowsUpjong(JisuCodeToUpjongCode(AJisuCode))) UpdateCompositeIndex();
    };
    FFeed.FollowDataIdKeys(CompositeIndexItems().DataId(), "TCompIndexChartForm2.Quotes", std::move(quotes));
    TFeedReactions<std::string> counts;
    counts.Changed = [this](const std::string& AJisuCode) {
        if (ShowsUpjong(JisuCodeToUpjongCode(AJisuCode))) UpdateUpDownStocks();
    };
    // A removed row takes the same path: the lookup then finds nothing and the counts are hidden.
    counts.Removed = counts.Changed;
    FFeed.FollowDataIdKeys(TodayCompIndexItems().DataId(), "TCompIndexChartForm2.UpDown", std::move(counts));
    // The sectors' daily supply/demand, keyed by sector code, feeds the page's second chart.
    TFeedReactions<std::string> days;
    days.Changed = [this](const std::string& AUpCode) {
        // Before the page has loaded there is nothing to update; the full push builds this series
        // itself.
        if (ShowsUpjong(AUpCode) && FWebView2Enabled && FPush->PageLoaded()) SendExtChartData(AUpCode);
    };
    FFeed.FollowDataIdKeys(kDailyJisuSPDataId, "TCompIndexChartForm2.DailySP", std::move(days));
    auto& subs = FSubscriptions;
    subs.push_back(varnok::Subscribe<TMsgWeb2App>(
        [this](const void*, const TMsgWeb2App& AMsg) {
            // Other commands, and a parameter that is not an object, are passed over before the
            // array is looked up.
            if (AMsg.Cmd != 60 || !AMsg.ParamJO.is_object()) return;
            if (auto ui = chartpage::WebMessageArray(AMsg.ParamJO, "UIJISU")) SaveUiSettings(*ui);
        },
        PubSubMsgManEx().Web2App()));
}

// The name holds no market, so the KOSPI and KOSDAQ windows share one set of page settings.
std::string TCompIndexChartForm2::ChartJisuSettingsFileName() {
    return BaseDir() + "data/ChartJusiUiSettings.json";
}

// Built anew for each load with the current time as the version, so a retry does not reuse an
// earlier address.
std::string TCompIndexChartForm2::PageURL() {
    return "http://" + MySettings().ContentServer().Text() + kPagePath + "?ver=" + ChartPageVersion(Now());
}

std::string TCompIndexChartForm2::MarketEngName() const {
    return MarketTypeToEngName(FMarketType);
}

// Names the sector whose candles have arrived, not the one requested; until then the market's name
// stands in.
std::string TCompIndexChartForm2::ShownName() const {
    return FRespUpjongItem ? FRespUpjongItem->Data().Name : MarketTypeToKorName(FMarketType);
}

// Replaces the array under the key and leaves the rest of the object as it is; a null base is
// ignored.
void TCompIndexChartForm2::UpdateJisuUiSettingsDataJO(TJson* ABaseJO, const TJson& AUiSettingsDataJa) {
    if (!ABaseJO) return;
    (*ABaseJO)["UIJISU"] = AUiSettingsDataJa;
}

// Gives the window its market and opens it. The market is set first, since the geometry key, the
// names, the page texts and the treemap all read it.
void TCompIndexChartForm2::ShowForm(TMarketType AMarketType) {
    // An open window is brought to the front and the argument is not used; it keeps the market and
    // the sector it shows.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    FMarketType = AMarketType;
    // The saved window set writes the window under its market.
    setProperty("MarketType", static_cast<int>(FMarketType));
    setObjectName(
        QString::fromStdString("CompIndexChartForm2_" + std::to_string(static_cast<int>(FMarketType))));
    TFormSizePos::LoadFormSizePos(this, MarketEngName() + "_ChartForm", &MySettings().FormsJO(), false,
                                  false);
    const bool kosdaq = FMarketType == TMarketType::mtKOSDAQ;
    // Starts with the market's composite, "001" for KOSDAQ and "01" otherwise, which also sends
    // the first data requests.
    SelectUpjong(UpjongItems().Item(kosdaq ? "001" : "01"));
    // Must be set before the history is loaded below; while it is empty, loading and saving do
    // nothing.
    FUpjongCodeMRUFileName =
        BaseDir() + (kosdaq ? "data/KosdaqUpjong_history.data" : "data/KospiUpjong_history.data");
    ScreenSession().SubscribeTopic(TPITopic(kosdaq ? "1001" : "0001"));
    // The treemap's height as saved (the splitter takes it when the window shows).
    const TJson& controls = MySettings().ControlsJO();
    const auto saved = controls.find("CompIndexChartForm2_ChartFormPanel");
    // A saved 50 becomes the panel's minimum of 120, and a saved 5000 becomes 2000. This has to
    // precede LoadUpjongChart, which can show the window, and the first show uses the height.
    if (saved != controls.end() && saved->is_number_integer())
        FChartFormPanelHeight = std::clamp(saved->get<int>(), FChartFormPanel->minimumHeight(), 2000);
    UpdateCaption();
    // With enough candles from an earlier answer the chart is there at once; otherwise it waits
    // for the answer to the request above.
    LoadUpjongChart();
    UpdateCompositeIndex();
    LoadUpjongCodeMRU();
    UpdateUpDownStocks();
    // Needed when LoadUpjongChart had no candle list to draw; otherwise the window is showing
    // already.
    show();
    SetStockInfoVisible(kosdaq ? MySettings().ShowKOSDAQStockInfo() : MySettings().ShowKOSPIStockInfo());
    // The grid was made without a market, so it gets one before it loads.
    FStockIndexDataVST->SetMarketType(FMarketType);
    FStockIndexDataVST->LoadData();
}

void TCompIndexChartForm2::UpdateCaption() {
    setWindowTitle(QString::fromStdString(MarketTypeToKorName(FMarketType) + " 차트"));
    // The name label follows the answered sector; without one it keeps what SelectUpjong wrote.
    if (FRespUpjongItem) FNameLabel->setText(QString::fromStdString(FRespUpjongItem->Data().Name));
}

// Draws candles that are already in memory, without a request.
void TCompIndexChartForm2::LoadUpjongChart() {
    if (!FReqUpjongItem) return;
    auto items = UpjongChartCore().ChartItems(FReqUpjongItem->Data().Code);
    if (!items) return;
    // The sector's candles of an earlier answer (a window opened again) are drawn at once as the
    // sector's, under its name: the answer to this window's request then brings the day's candles, not
    // another title or layout.
    FRespUpjongItem = FReqUpjongItem;
    LoadChartJA(items->ToChartJA());
}

// Makes a sector the requested one: clears what belonged to the previous sector, follows the new
// candle list and asks for its data. Choosing the sector already shown keeps its chart and asks
// again.
void TCompIndexChartForm2::SelectUpjong(const TUpjongItemPtr& AUpjongItem) {
    if (!AUpjongItem) return;
    FReqUpjongItem = AUpjongItem;
    const std::string code = AUpjongItem->Data().Code;
    if (!FRespUpjongItem || FRespUpjongItem->Data().Code != code) {
        // Nothing of the sector shown before stays under the new one's name: its chart goes (the page says
        // it waits for the new sector's candles, which may be long in coming), and the header names the
        // new sector with its own figures, or none while they have not come.
        FRespUpjongItem.reset();
        FHeldCandle.reset();
        FExtChartJsonText.clear();
        FPush->ChangeSubject();
        const QString name = QString::fromStdString(AUpjongItem->Data().Name).trimmed();
        FNameLabel->setText(name);
        FUpjongNameLabel->setText(name);
        UpdateCompositeIndex();
    }
    const int dataId = TUpjongChartCore::GetDataId(code, AUpjongItem->Data().MarketType);
    // The old feed ends before the id is tested, so a sector without a data id does not leave the
    // window on the previous sector's candles.
    FUpjongChartFeed.Stop();
    if (dataId <= 0) return;
    // Followed before the request goes out, so an answer cannot arrive ahead of its listener.
    FollowUpjongChart(dataId);
    // Two statements: the sector's candles go first whatever order a compiler gives a call's arguments.
    const TServerRequestState candlesSent = ScreenSession().RequestDataItems(dataId, 0);
    // The worse of the two results is reported, so two failed requests give one message.
    SayWhenNotSent(this, Worse(candlesSent, ScreenSession().RequestDataItems(kDailyJisuSPDataId, 400)));
    FDailyJisuSPVST->SetUpjongCode(code);
    UpdateUpDownStocks();
    // The old reference is dropped and the new one taken, which keeps one topic per window. For
    // the same sector the two calls cancel out.
    if (!FLastJisuUpCode.empty()) ScreenSession().RemoveTopicRef(FLastJisuUpCode);
    FLastJisuUpCode = UpjongCodeToJisuCode(code);
    ScreenSession().AddTopicRef(FLastJisuUpCode);
}

// Loaded means the whole list has come and redraws the chart; Changed carries one candle and
// updates the live one. The data id is captured so that each reaction can check which sector it
// belongs to.
void TCompIndexChartForm2::FollowUpjongChart(int ADataId) {
    TFeedReactions<std::shared_ptr<TCustomItem<TCompositeIndexChartData>>> candles;
    candles.Loaded = [this, ADataId] { UpjongChartLoaded(ADataId); };
    candles.Changed = [this, ADataId](const std::shared_ptr<TCustomItem<TCompositeIndexChartData>>& AItem) {
        if (!ShowsUpjong(TUpjongChartCore::GetUpCode(ADataId))) return;
        if (auto items = UpjongChartCore().ChartItems(ADataId)) UpdateRealtimeCandle(*items, AItem->Data());
    };
    FUpjongChartFeed.FollowDataId<TCompositeIndexChartData>(ADataId, "TCompIndexChartForm2.UpjongChart",
                                                            std::move(candles));
}

void TCompIndexChartForm2::UpjongChartLoaded(int ADataId) {
    // An answer for a sector the user has since left is dropped here.
    if (!FReqUpjongItem || TUpjongChartCore::GetUpCode(ADataId) != FReqUpjongItem->Data().Code) return;
    // Set before the chart is built, since ShownName puts this sector's name into the page text;
    // it also lets live changes through ShowsUpjong from now on.
    FRespUpjongItem = FReqUpjongItem;
    LoadChartByDataId(ADataId);
    UpdateCompositeIndex();
    FUpjongNameLabel->setText(QString::fromStdString(FReqUpjongItem->Data().Name).trimmed());
    // A sector enters the history when its candles arrive, not when it is chosen.
    AddUpjongCodeMRU(FReqUpjongItem->Data().Code);
}

// True when the requested sector, the answered one and AUpCode are the same. After a switch from
// "001" to another sector the answered one is empty, so changes of either are refused until the
// new candles load.
bool TCompIndexChartForm2::ShowsUpjong(const std::string& AUpCode) const {
    // Between a new sector's request and its candles the window shows neither sector's live changes.
    return !AUpCode.empty() && FReqUpjongItem && FRespUpjongItem &&
           FReqUpjongItem->Data().Code == FRespUpjongItem->Data().Code &&
           FReqUpjongItem->Data().Code == AUpCode;
}

void TCompIndexChartForm2::LoadChartByDataId(int ADataId) {
    auto items = UpjongChartCore().ChartItems(ADataId);
    if (!items) return;
    LoadChartJA(items->ToChartJA());
    // The list's own sector code decides the name; a code the sector list does not know leaves the
    // answered sector as it was.
    if (auto known = UpjongItems().Item(items->Upcode())) {
        FRespUpjongItem = known;
        UpdateCaption();
    }
}

// Builds the page's full chart text and hands it to the pusher. It shows a hidden window first,
// even if the candles then turn out to be too few to draw.
void TCompIndexChartForm2::LoadChartJA(const TJson& ACandlesJA) {
    if (!isVisible()) show();
    // With fewer than kMinIndexCandles the page keeps what it has, and no text is built.
    if (!ACandlesJA.is_array() || ACandlesJA.size() < chartpage::kMinIndexCandles) return;
    // A settings file that is not the page's array is left out (and logged): the chart still goes.
    const std::optional<TJson> ui = chartui::Load(ChartJisuSettingsFileName());
    // Read again for each chart, so settings saved by the other market's window since the last one
    // are picked up.
    auto jo = chartpage::IndexChartJO(MarketEngName(), ShownName(), ACandlesJA, ui ? &*ui : nullptr);
    if (!jo) return;
    const std::string text = JsonToText(*jo);
    // The full chart has today's candle in it.
    FHeldCandle.reset();
    // The pusher keeps the chart for a page that has not loaded yet, so this may run before the
    // load ends.
    FPush->SetChart(text);
    const std::string kor = MarketTypeToKorName(FMarketType);
    MyDebug().DebugOutput("%s|%s|%s", {kor, kor, text}, false, true, "차트");
}

// Turns one record into the page's candle form, then sends it or holds it.
void TCompIndexChartForm2::UpdateRealtimeCandle(const TCompositeIndexChartItems& AItems,
                                                const TCompositeIndexChartData& AData) {
    TJson ja = TJson::array();
    AItems.ToItemChartItemJA(AData, ja);
    // A record that yields no candle changes nothing, and one already held stays.
    if (ja.empty()) return;
    // Only today's candle goes to the page: the last one stands for those before it.
    if (!FSight->InSight()) {
        FHeldCandle = std::move(ja[0]);
        return;
    }
    SendRealtimeCandle(ja[0]);
}

// Sends one candle rather than the whole chart. It is reached straight from a live change or
// later, when the window returns to sight with a held candle.
void TCompIndexChartForm2::SendRealtimeCandle(const TJson& ACandleJA) {
    auto jo = indexpage::LiveCandleJO(MarketEngName(), ACandleJA);
    if (!jo) return;
    FPush->Send(chartpage::kCmdLiveCandle, JsonToText(*jo));
}

std::string TCompIndexChartForm2::ExtChartText(const std::string& AUpjongCode) const {
    if (AUpjongCode.empty()) return {};
    std::vector<TJisuSPData> days;
    // A sector without daily rows still gives a valid text with an empty series, which differs
    // from the empty string returned for no code.
    if (auto item = DailyJisuSPItems().Item(AUpjongCode)) days = item->Data().FDataArray;
    return JsonToText(indexpage::ExtChartJO(MarketEngName(), ShownName(), days));
}

void TCompIndexChartForm2::SendExtChartData(const std::string& AUpjongCode) {
    if (AUpjongCode.empty()) return;
    // Kept so that the member matches what was last built for the page.
    FExtChartJsonText = ExtChartText(AUpjongCode);
    FPush->Send(chartpage::kCmdExtChart, FExtChartJsonText);
}

// Goes by the requested sector, so the quote can appear before the candles do.
void TCompIndexChartForm2::UpdateCompositeIndex() {
    if (!FReqUpjongItem) return;
    auto item = CompositeIndexItems().Item(UpjongCodeToJisuCode(FReqUpjongItem->Data().Code));
    if (!item) {
        // The sector's quote has not come: no figures rather than another sector's.
        for (QLabel* label : {FValueLabel, FChangeLabel, FCRLabel}) label->clear();
        return;
    }
    const TCompositeIndexData& q = item->Data();
    // The change decides the direction for all three labels, so value, change and rate agree in
    // colour.
    const int type = GetUpDownType(q.CH);
    SetUpDownLabelValue(FValueLabel, type, 2, false, true, "", false, false, q.C);
    // The change goes in without its sign, as the type already carries the direction: -12.34 is
    // passed as a falling 12.34.
    SetUpDownLabelValue(FChangeLabel, type, 2, true, true, "", false, false, std::fabs(q.CH));
    SetUpDownLabelValue(FCRLabel, type, 2, false, true, "%", true, false, q.CR);
}

// The counts, like the quote, follow the requested sector. A row that is absent or not valid hides
// the panel, so old counts do not stay under a new sector.
void TCompIndexChartForm2::UpdateUpDownStocks() {
    if (!FReqUpjongItem) return;
    auto item = TodayCompIndexItems().Item(UpjongCodeToJisuCode(FReqUpjongItem->Data().Code));
    if (!item) {
        FUpDownPanel->setVisible(false);
        return;
    }
    const TTodayCompIndexData& d = item->Data();
    FUpDownPanel->setVisible(d.IsValid());
    if (!d.IsValid()) return;
    const auto n = [](int32_t AValue) { return GetCommaValueText(AValue, 0); };
    // With 512 rising stocks, 3 of them counted in cnthigh, the label reads "상승 512(↑ 3)".
    FUpLabel->setText(QString::fromStdString("상승 " + n(d.cntup) + "(↑ " + n(d.cnthigh) + ")"));
    FDownLabel->setText(QString::fromStdString("하락 " + n(d.cntdown) + "(↓ " + n(d.cntlow) + ")"));
}

// --- the sector box

std::vector<std::string> TCompIndexChartForm2::UpjongCodeMRU() const {
    return FMRU;
}

// Puts a sector at the front of the history, then refreshes the box and the file. With A, B, C in
// the list, adding C gives C, A, B.
void TCompIndexChartForm2::AddUpjongCodeMRU(const std::string& AUpjongCode) {
    TFlagHold hold(FDisableEvent);
    // A code the sector list cannot name would be a row without a caption, so it is not added.
    if (UpjongItems().UpjongName(AUpjongCode).empty()) return;
    const auto it = std::find(FMRU.begin(), FMRU.end(), AUpjongCode);
    if (it == FMRU.end()) {
        // A full list loses its last entry, the one used longest ago, before the new one goes in.
        if (FMRU.size() >= static_cast<size_t>(kMaxMRU)) FMRU.pop_back();
        FMRU.insert(FMRU.begin(), AUpjongCode);
    } else if (it != FMRU.begin()) {
        FMRU.erase(it);
        FMRU.insert(FMRU.begin(), AUpjongCode);
    }
    FillUpjongCombo();
    SaveUpjongCodeMRU();
}

void TCompIndexChartForm2::SaveUpjongCodeMRU() {
    // No file is chosen until ShowForm has set the market.
    if (FUpjongCodeMRUFileName.empty()) return;
    if (!recentstocks::Save(FUpjongCodeMRUFileName, FMRU))
        MyDebug().DebugOutput("CompIndexChartForm2|sector history not written|%s", {FUpjongCodeMRUFileName},
                              true);
}

void TCompIndexChartForm2::LoadUpjongCodeMRU() {
    TFlagHold hold(FDisableEvent);
    std::error_code ec;
    // Without a file, as on a first run, the list and the box stay as they are.
    if (FUpjongCodeMRUFileName.empty() || !std::filesystem::exists(FUpjongCodeMRUFileName, ec)) return;
    const std::vector<std::string> codes = recentstocks::Load(FUpjongCodeMRUFileName);
    FMRU.clear();
    FillUpjongCombo();
    // From the oldest to the newest, so that the first line ends up first; unknown codes drop out.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        if (UpjongItems().UpjongName(*it).empty()) continue;
        // Repeats in the file collapse to their newest place: lines a, b, a are read from the end
        // and leave a, b.
        FMRU.erase(std::remove(FMRU.begin(), FMRU.end(), *it), FMRU.end());
        FMRU.insert(FMRU.begin(), *it);
        // The newest codes come last in this walk, so what falls off the end is the oldest.
        if (FMRU.size() > static_cast<size_t>(kMaxMRU)) FMRU.pop_back();
    }
    FillUpjongCombo();
}

// Rebuilds the rows from FMRU with the flag held, because filling the box and moving its index
// look like a user's choice.
void TCompIndexChartForm2::FillUpjongCombo() {
    TFlagHold hold(FDisableEvent);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string& code : FMRU) rows.emplace_back(code, UpjongItems().UpjongName(code));
    FUpjongComboBox->Fill(rows);
    // The newest sector becomes current, and an empty history selects nothing.
    FUpjongComboBox->setCurrentIndex(FMRU.empty() ? -1 : 0);
    // The edit field shows the bare code, not the row's name.
    if (!FMRU.empty()) FUpjongComboBox->setEditText(QString::fromStdString(FMRU.front()));
}

void TCompIndexChartForm2::SelectTypedCode() {
    // Text that matches no sector gives a null item, and the current sector stays.
    if (auto item = FUpjongComboBox->TypedUpjong()) SelectUpjong(item);
}

TUpjongListForm* TCompIndexChartForm2::UpjongListForm() const {
    return FUpjongComboBox->List();
}

void TCompIndexChartForm2::FreeUpjongListForm() {
    FUpjongComboBox->FreeList();
}

void TCompIndexChartForm2::ShowSearchUpjongForm() {
    OpenSearchUpjongForm(
        FMarketType, [this](const TUpjongItemPtr& AItem) { SelectUpjong(AItem); }, this);
}

// Serves the two tab labels, which BuildLayout registered here. The release is consumed; other
// events go on to the base class.
bool TCompIndexChartForm2::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::MouseButtonRelease &&
        (AWatched == FMenuLabel1 || AWatched == FMenuLabel2)) {
        SelectMenuTab(AWatched->property("tabIndex").toInt());
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// --- panels

void TCompIndexChartForm2::SetStockInfoVisible(bool AVisible) {
    FStockInfoButton->setText(AVisible ? QStringLiteral("◀") : QStringLiteral("▶"));
    FStockInfoButton->setToolTip(AVisible ? QStringLiteral("매매동향 닫기")
                                          : QStringLiteral("매매동향 펼치기"));
    // Closing narrows the panel to 100 pixels instead of hiding it, so its widgets stay laid out.
    FSplitView->setFixedWidth(AVisible ? 440 : 100);
    FSplitView->setProperty("opened", AVisible);
}

// Each market has its own switch. The new value is written to the settings file at once, so it
// does not depend on how the window closes.
void TCompIndexChartForm2::StockInfoButtonClick() {
    bool value = false;
    if (FMarketType == TMarketType::mtKOSDAQ) {
        value = !MySettings().ShowKOSDAQStockInfo();
        MySettings().SetShowKOSDAQStockInfo(value);
    } else {
        value = !MySettings().ShowKOSPIStockInfo();
        MySettings().SetShowKOSPIStockInfo(value);
    }
    MySettings().SaveToFile();
    SetStockInfoVisible(value);
}

// Index 0 is the first tab and any other value the second, for the label styles and the page
// alike.
void TCompIndexChartForm2::SelectMenuTab(int AIndex) {
    const auto style = [](QLabel* ALabel, bool AOn) {
        ALabel->setStyleSheet(
            QStringLiteral("color: %1; border: 1px solid %2; background: white;")
                .arg(Css(AOn ? kTabOnColor : kTabOffFontColor), Css(AOn ? kTabOnColor : kTabOffFrameColor)));
    };
    style(FMenuLabel1, AIndex == 0);
    style(FMenuLabel2, AIndex != 0);
    FPages->setCurrentIndex(AIndex == 0 ? 0 : 1);
}

// --- the page

void TCompIndexChartForm2::LoadPage() {
    if (!FHost) return;
    // Taken before the navigation starts, because the load handler measures from this moment. A
    // retry sets it again, so the logged time covers the last attempt.
    FPageNavigatedAt = Now();
    FPush->Navigate(PageURL());
}

TTreeMapChartForm* TCompIndexChartForm2::TreeMapChartForm() const {
    return FChartForm.data();
}

// Needs the market, which ShowForm sets before the window can show.
void TCompIndexChartForm2::LoadTreeMapChart() {
    if (!FChartForm || FMarketType == TMarketType::mtNone) return;
    const bool kosdaq = FMarketType == TMarketType::mtKOSDAQ;
    const std::string title = kosdaq ? "코스닥 시가총액 상위" : "코스피 시가총액 상위";
    // A local copy for the fill callback below, which therefore holds no pointer to this window.
    const TMarketType market = FMarketType;
    // The treemap draws the market's largest companies: their list is asked for when not here yet.
    TTopMarketCapItems& caps = kosdaq ? TopMarketCapItemsKosdaq() : TopMarketCapItemsKospi();
    if (!caps.IsLoaded()) SayWhenNotSent(this, ScreenSession().RequestDataItems(caps.DataId(), 0));
    FChartForm->ShowForm(
        TTreeMapChartType::ctStocks, title, title, TTreeMapChartGroupType::gtSingle, 14,
        [market](TTreeMapChartData& AData, int AMaxCount) { FillMarketCapData(market, AData, AMaxCount); },
        [title](const std::string&) { MyDebug().DebugOutput("트리맵차트|헤더클릭|ID=%s", {title}, false); },
        nullptr);
}

// Fills the treemap from the market's list in two passes: the first adds up the market caps, the
// second gives each stock its share. Both skip stocks the stock master does not know, so such a
// cap does not weigh on the other shares.
void TCompIndexChartForm2::FillMarketCapData(TMarketType AMarketType, TTreeMapChartData& AChartData,
                                             int AMaxCount) {
    TTopMarketCapItems& items =
        AMarketType == TMarketType::mtKOSDAQ ? TopMarketCapItemsKosdaq() : TopMarketCapItemsKospi();
    const std::string group =
        AMarketType == TMarketType::mtKOSDAQ ? "코스닥 시가총액 상위" : "코스피 시가총액 상위";
    auto list = items.ToArray();
    // Largest first; equal caps are ordered by stock code, so tiles of the same size do not change
    // places between refreshes.
    std::stable_sort(list.begin(), list.end(), [](const auto& A, const auto& B) {
        if (A->Data().MarketCap != B->Data().MarketCap) return A->Data().MarketCap > B->Data().MarketCap;
        return StockItems().GetStockCodeValue(A->Data().StockCode) <
               StockItems().GetStockCodeValue(B->Data().StockCode);
    });
    uint64_t total = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!StockItems().Find(list[i]->Data().StockCode)) continue;
        total += list[i]->Data().MarketCap;
        if (static_cast<int>(i) >= AMaxCount - 1) break;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        auto stock = StockItems().Find(list[i]->Data().StockCode);
        if (!stock) continue;
        // Sizes are parts of 10,000: caps of 300 and 100 give a total of 400 and sizes 7500 and
        // 2500. A zero total would divide by zero, so it gives size 0.
        const uint64_t size = total == 0
                                  ? 0
                                  : static_cast<uint64_t>(static_cast<double>(list[i]->Data().MarketCap) /
                                                          static_cast<double>(total) * 10000.0);
        AChartData.AddMarketCapData(group, stock, size);
        if (static_cast<int>(i) >= AMaxCount - 1) break;
    }
}

// Handles messages sent as objects and drops those sent as strings. An object without the "UIJISU"
// array is ignored too.
void TCompIndexChartForm2::WebMessageReceived(const std::string& AJson, bool AAsString) {
    if (AAsString) return;
    auto jo = chartpage::WebMessageObject(AJson);
    if (!jo) return;
    if (auto ui = chartpage::WebMessageArray(*jo, "UIJISU")) SaveUiSettings(*ui);
}

// Both the page's own message and the hub's command end here. A failed write is logged and the
// window carries on.
void TCompIndexChartForm2::SaveUiSettings(const TJson& AUiJA) {
    if (!chartui::Save(ChartJisuSettingsFileName(), AUiJA))
        MyDebug().DebugOutput("CompIndexChartForm2|chart settings not written|%s",
                              {ChartJisuSettingsFileName()}, true);
}

void TCompIndexChartForm2::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // A window opened again is a new native window: white, not black, until its first paint.
    if (!AEvent->spontaneous()) FillNativeWindow(this, Qt::white);
    // Once per window: a later show, such as after being minimised, must not load the page and the
    // treemap again.
    if (!FPageRequested) {
        FPageRequested = true;
        // The treemap's saved height, once the splitter has its own.
        const int total = std::max(FLeftSplitter->height(), FChartFormPanelHeight + 120);
        // The lower part gets at least 120. A saved 300 in a splitter of 881 gives 300 and 581; in
        // one of 350 the total is raised to 420 and gives 300 and 120.
        FLeftSplitter->setSizes({FChartFormPanelHeight, total - FChartFormPanelHeight});
        LoadPage();
        LoadTreeMapChart();
        // Starts after the treemap has its market and fill callback, so each tick has something to
        // refresh.
        FAutoChartDataLoadTimer.start();
    }
}

// The sector list popup goes first; accepting the close then deletes the window.
void TCompIndexChartForm2::closeEvent(QCloseEvent* AEvent) {
    FreeUpjongListForm();
    AEvent->accept();
}

// --- the windows by market

void TCompIndexChartForm2::PrepareContext() {
    TMessageManager::DefaultManager();
    PubSubMsgManEx();
    MySettings();
    MyDebug();
    ScreenSession();
    UpjongItems();
    UpjongChartCore();
    CompositeIndexItems();
    CompositeIndexChartItemsKospi();
    CompositeIndexChartItemsKosdaq();
    TodayCompIndexItems();
    DailyJisuSPItems();
    StockIndexDataItemsKospi();
    StockIndexDataItemsKosdaq();
    SearchUpjongForms();
}

namespace {
// The market's window, made when none is open; the bar's rows and ShowCompIndexChartForm both get it here.
TCompIndexChartForm2* CompIndexChartForm(TMarketType AMarketType) {
    return KeyedForm<TCompIndexChartForm2>(std::to_string(static_cast<int>(AMarketType)),
                                           [] { return new TCompIndexChartForm2(); });
}
}  // namespace

// The returned pointer is good until the user closes the window, which deletes it.
TCompIndexChartForm2* ShowCompIndexChartForm(TMarketType AMarketType) {
    TCompIndexChartForm2* form = CompIndexChartForm(AMarketType);
    form->ShowForm(AMarketType);
    return form;
}

}  // namespace varnok

namespace varnok {

// Adds one catalogue row per market, so each can be opened from a menu action and reopened with a
// saved window set.
void AddIndexChartRows(TFormCatalogue& ACatalogue) {
    const auto row = [&](const char* AAction, const char* ACaption, TMarketType AMarket) {
        // Saved as the window's name with its market; reopened after the lists have had time to come.
        const std::string market = std::to_string(static_cast<int>(AMarket));
        // SavedName must equal the object name ShowForm sets, or a saved window would not find its
        // row. The lambdas take the market by value, since the catalogue runs them after this
        // function has returned.
        ACatalogue.Add(KeyFormRow<TCompIndexChartForm2>(
            TFormRow{.Action = AAction,
                     .Caption = ACaption,
                     .SavedName = "CompIndexChartForm2_" + market,
                     .ReopenDelayMs = kIndexFormsReopenDelayMs},
            market, [AMarket] { return CompIndexChartForm(AMarket); },
            [AMarket](TCompIndexChartForm2* AForm) { AForm->ShowForm(AMarket); }));
    };
    row("acIndexChartKospi", "코스피 지수 차트", TMarketType::mtKOSPI);
    row("acIndexChartKosdaq", "코스닥 지수 차트", TMarketType::mtKOSDAQ);
}

}  // namespace varnok
