/*
 * Shows live index data in two ways: a six-row summary grid that reads the shared item lists
 * whenever a cell is painted, and three web pages that receive whole series as loadItems scripts.
 * List changes reach the form through its feed, which sorts the list and sends it to the matching
 * page. Run drops scripts for a page that has not loaded, and PageLoaded makes up for that by
 * sending everything once it has. A market number, 0 for KOSPI and 1 for KOSDAQ, selects list and
 * page throughout. Showing the window asks the server for the lists that are not loaded yet.
 */
#include "charts/IndexMChartForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datastore/DailySPItems.h"
#include "datastore/DataItems.h"
#include "foundation/CustomItems.h"
#include "foundation/MqttMessages.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/NotSentWords.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/IndexChartLists.h"
#include "sessions/ScreenSession.h"
#include "uikit/DisplayHelpers.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {

// These ids serve both the feed in Subscribe and the requests in RequestMinuteLists, so the list
// asked for is also the one followed.
constexpr int kMinuteKospi = 510, kMinuteKosdaq = 512, kInvestorKospi = 232, kInvestorKosdaq = 234;
// Requested in RequestAll but not followed by the form's feed; the grid picks up their values at
// its next repaint.
constexpr int kDailyJisuSP = 120, kSummary = 236;
// Six rows of 24 and a header of 24 make 168, which fits the summary panel's fixed height of 176.
// A seventh row would need 192, and the scroll bars are off.
constexpr int kRowHeight = 24;

// Identifies what a row shows and holds no values. MarketType stays mtNone for rows without a
// KOSPI or KOSDAQ market.
struct TSummaryRow {
    uint8_t RowKind = 1;
    TMarketType MarketType = TMarketType::mtNone;
    TIndexSPSimpleType DataType = issNone;
    TDateTime HighlightTimeStamp = 0;
    TDateTime TimeStamp = 0;
};

// Pads both parts to two digits, so 9:05 becomes "0905".
std::string HHNN(TDateTime ANow) {
    const TDateTimeParts p = DecodeDateTime(ANow);
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", p.Hour, p.Minute);
    return text;
}

// May return null, either for issNone or when the list has no such item, so callers test it first.
// Holding the returned pointer keeps the item alive while its data is read.
std::shared_ptr<TCustomItem<TIndexSPSimpleData>> SummaryItem(TIndexSPSimpleType AType) {
    return AType == issNone ? nullptr : IndexSPSimpleItems().Item(TIndexSPSimpleItems::GetKey(AType));
}

// Today's daily supply/demand of the row's market: the day of the market's quote.
TJisuSPData TodaysJisuSP(TIndexSPSimpleType AType) {
    // Comes back default-constructed when the type has no market, or when the quote or the daily
    // list is missing; callers check IsValid() before they use the numbers.
    TJisuSPData data;
    TMarketType market = TMarketType::mtNone;
    if (AType == issKospi) market = TMarketType::mtKOSPI;
    if (AType == issKosdaq) market = TMarketType::mtKOSDAQ;
    if (market == TMarketType::mtNone) return data;
    const auto quote = CompositeIndexItems().GetItemByMarketType(market);
    const auto daily = DailyJisuSPItems().GetItemByMarketType(market);
    if (quote && daily) data = daily->Data().GetData(quote->Data().T);
    return data;
}

// Any number other than 0 selects KOSDAQ here, but FMinutesChanged has just two slots, so callers
// must keep to 0 and 1.
TMChartDataItems& MinuteItems(int AMarket) {
    return AMarket == 0 ? MChartDataItemsKospi() : MChartDataItemsKosdaq();
}

TIndexSPMChartItems& InvestorItems(int AMarket) {
    return AMarket == 0 ? IndexSPMChartItemsKospi() : IndexSPMChartItemsKosdaq();
}

}  // namespace

// Scales the day's range to the height of the inset cell. With a cell of 0,0,42,24 the drawing
// area is 10,2,32,22, so 20 high. Open 100, high 110, low 90 and close 105 give a range of 2000
// hundredths and a scale of 0.01. The body then runs from 2 + 5 = 7 to 22 - 10 = 12, the upper
// wick from 2 to 7 and the lower one from 12 to 22, both at x 21.
std::optional<TSummaryCandle> SummaryCandle(const TRect& ACellRect, double AStart, double AHigh, double ALow,
                                            double AClose) {
    // Whole hundredths make the comparisons below exact integer ones. Further decimals are cut:
    // 2650.129 becomes 265012.
    const auto cents = [](double V) { return static_cast<int64_t>(std::trunc(V * 100)); };
    const int64_t open = cents(AStart), high = cents(AHigh), low = cents(ALow), close = cents(AClose);
    // Also keeps the scale from dividing by zero. A range lost in the cut counts as none: 2650.129
    // and 2650.121 are both 265012.
    if (high - low <= 0) return std::nullopt;
    const TRect r{ACellRect.Left + 10, ACellRect.Top + 2, ACellRect.Right - 10, ACellRect.Bottom - 2};
    const double scale = static_cast<double>(r.Height()) / static_cast<double>(high - low);
    TSummaryCandle c;
    int bodyTop = 0, bodyBottom = 0;
    // The higher of open and close sets the top of the body: the open on a fall, the close
    // otherwise. An unchanged day shares the second branch and differs from a rise in colour
    // alone.
    if (close < open) {
        c.Color = 0x00FF0000;
        bodyTop = r.Top + static_cast<int>(std::trunc(static_cast<double>(high - open) * scale));
        bodyBottom = r.Bottom - static_cast<int>(std::trunc(static_cast<double>(close - low) * scale));
    } else {
        c.Color = open < close ? 0x000000FF : 0x00000000;
        bodyTop = r.Top + static_cast<int>(std::trunc(static_cast<double>(high - close) * scale));
        // Top and bottom are each measured from their own edge and truncated, so with prices
        // inside the range rounding widens the body and never shrinks it. At height 20 and range
        // 3000, an unchanged price 1000 below the high gives 2 + 6 = 8 and 22 - 13 = 9, a line one
        // pixel high.
        bodyBottom = r.Bottom - static_cast<int>(std::trunc(static_cast<double>(open - low) * scale));
    }
    c.Body = {r.Left, bodyTop, r.Right, bodyBottom};
    const int x = r.Left + r.Width() / 2;
    // The wicks end where the body begins, so a price at the high or the low leaves that wick
    // empty.
    c.UpperWick = {x, r.Top, x + 1, bodyTop};
    c.LowerWick = {x, bodyBottom, x + 1, r.Bottom};
    return c;
}

// --- TIndexSummaryVST

TVirtualStringTree* NewIndexSummaryTree(QWidget* AParent) {
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // A column's position here is the AColumn tested in VSTGetCellText, VSTPaintText and
    // VSTAfterCellPaint, so inserting or moving one means changing those cases too. Column 4 has
    // no text; its candle is drawn after the cell is painted.
    std::vector<TVSTColumn> cols = {
        {QStringLiteral("시장"), 110, Qt::AlignLeft | Qt::AlignVCenter, true},
        {QStringLiteral("현재가"), 70, right, true},
        {QStringLiteral("등락"), 62, right, true},
        {QStringLiteral("등락률"), 62, right, true},
        {QStringLiteral("일봉"), 42, Qt::AlignCenter, true},
        {QStringLiteral("외국인"), 72, right, true},
        {QStringLiteral("기관"), 72, right, true},
        {QStringLiteral("개인"), 70, right, false},
    };
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->setObjectName("VST");
    tree->SetDefaultNodeHeight(kRowHeight);
    tree->SetHeaderHeight(24);
    // The column widths add up to 560, inside the 574 of the left panel, so no sideways scrolling
    // is needed.
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->SetShowSortGlyphs(false);
    tree->setStyleSheet(QStringLiteral("QHeaderView::section { background: #F3F3F3; }"));
    return tree;
}

TIndexSummaryVST::TIndexSummaryVST(TVirtualStringTree* AVST) : TVSTBase(AVST) {
    // The grid keeps no values: every paint reads the lists, and the refresh repaints.
    SetAutoRefreshSortInterval(10000);
    SetAutoSortEnabled(true);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    // Just the first two rows carry a market; a click on one of the others reports mtNone.
    AddRow(TMarketType::mtKOSPI, issKospi);
    AddRow(TMarketType::mtKOSDAQ, issKosdaq);
    AddRow(TMarketType::mtNone, issKospiFuture);
    AddRow(TMarketType::mtNone, issEminiNasdaq);
    AddRow(TMarketType::mtNone, issSSEC);
    AddRow(TMarketType::mtNone, issUSD_KRW);
}

// The flag and the emptied handlers come before Clear(), so a focus change during teardown calls
// no outside code. FDic holds bare node pointers and is emptied along with the rows.
TIndexSummaryVST::~TIndexSummaryVST() {
    FIsDestroying = true;
    OnClick = nullptr;
    OnDblClick = nullptr;
    FSubscriptions.clear();
    Clear();
    FDic.clear();
}

// The bars keep number pairs apart: 1 and 12 give "1|12|", while 11 and 2 give "11|2|".
std::string TIndexSummaryVST::RowKey(TMarketType AMarketType, TIndexSPSimpleType AType) {
    return std::to_string(static_cast<int>(AMarketType)) + "|" + std::to_string(static_cast<int>(AType)) +
           "|";
}

// A second call with the same pair is ignored, so a key stands for one row and FindNode has a
// single answer.
void TIndexSummaryVST::AddRow(TMarketType AMarketType, TIndexSPSimpleType AType) {
    const std::string key = RowKey(AMarketType, AType);
    if (FDic.count(key)) return;
    auto row = std::make_shared<TSummaryRow>();
    row->MarketType = AMarketType;
    row->DataType = AType;
    row->TimeStamp = Now();
    FDic[key] = AddChild(std::move(row));
}

// Without row data the result leads SummaryItem to null, which leaves the value cells empty.
TIndexSPSimpleType TIndexSummaryVST::RowType(PVirtualNode ANode) {
    const auto* row = NodeData<TSummaryRow>(ANode);
    return row ? row->DataType : issNone;
}

TMarketType TIndexSummaryVST::RowMarket(PVirtualNode ANode) {
    const auto* row = NodeData<TSummaryRow>(ANode);
    return row ? row->MarketType : TMarketType::mtNone;
}

PVirtualNode TIndexSummaryVST::FindNode(const std::string& AKey) const {
    const auto it = FDic.find(AKey);
    return it == FDic.end() ? nullptr : it->second;
}

void TIndexSummaryVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    const TIndexSPSimpleType type = RowType(ANode);
    ACellText.clear();
    if (AColumn == 0) {
        ACellText = IndexSPSimpleTypeText(type);
        return;
    }
    // Handled before the item lookup because this figure comes from the daily list, so it can show
    // even while the summary item is missing.
    if (AColumn == 7) {
        if (type != issKospi && type != issKosdaq) return;
        const TJisuSPData d = TodaysJisuSP(type);
        // The suffix means hundred millions, so the raw amounts are in millions: 12345 goes to the
        // formatter as 123.45. Dividing by 100.0 keeps the fraction for it.
        if (d.IsValid()) ACellText = GetCommaValueText(d.R / 100.0, 0, false, "억", true);
        return;
    }
    const auto item = SummaryItem(type);
    if (!item) return;
    const TIndexSPSimpleData& d = item->Data();
    switch (AColumn) {
        case 1:
            ACellText = GetCommaValueText(d.jisu, 2);
            break;
        case 2:
            // The arrow carries the direction, so the number is given without its sign.
            ACellText = GetUpDownArrow(d.debi) + GetCommaValueText(std::fabs(d.debi), 2);
            break;
        case 3:
            ACellText = GetCommaValueText(d.rate, 2, false, "%", true);
            break;
        case 5:
            // Rows of foreign indices and rates leave the two investor columns blank instead of
            // showing a zero.
            if (IsDomesticIndexSPSimpleType(type))
                ACellText = GetCommaValueText(d.fore / 100.0, 0, false, "억", true);
            break;
        case 6:
            if (IsDomesticIndexSPSimpleType(type))
                ACellText = GetCommaValueText(d.gigwan / 100.0, 0, false, "억", true);
            break;
        default:
            break;
    }
}

void TIndexSummaryVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, TVSTTextType) {
    const TIndexSPSimpleType type = RowType(ANode);
    if (AColumn == 7) {
        const TJisuSPData d = TodaysJisuSP(type);
        if (d.IsValid()) MyPaintText(ATargetCanvas, d.R);
        return;
    }
    const auto item = SummaryItem(type);
    if (!item) return;
    const TIndexSPSimpleData& d = item->Data();
    // Both cells are styled by the change, so the rate always matches the difference beside it.
    if (AColumn == 2 || AColumn == 3) MyPaintText(ATargetCanvas, d.debi);
    if (AColumn == 5) MyPaintText(ATargetCanvas, static_cast<double>(d.fore));
    if (AColumn == 6) MyPaintText(ATargetCanvas, static_cast<double>(d.gigwan));
}

void TIndexSummaryVST::VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                         const TRect& ACellRect) {
    // The base class paints first, so the candle lies on top of what it draws.
    TVSTBase::VSTAfterCellPaint(ATargetCanvas, ANode, AColumn, ACellRect);
    if (AColumn != 4) return;
    try {
        const auto item = SummaryItem(RowType(ANode));
        if (!item) return;
        const TIndexSPSimpleData& d = item->Data();
        // The current value serves as the close, so the candle moves with the index during the
        // day.
        const auto candle = SummaryCandle(ACellRect, d.start, d.high, d.low, d.jisu);
        if (!candle) return;
        ATargetCanvas.PenColor = candle->Color;
        ATargetCanvas.BrushColor = candle->Color;
        ATargetCanvas.FillRect(candle->Body);
        ATargetCanvas.FillRect(candle->UpperWick);
        ATargetCanvas.FillRect(candle->LowerWick);
    } catch (const std::exception& e) {
        LogException("TIndexSummaryVST.DrawCandle", e.what());
    }
}

void TIndexSummaryVST::VSTFocusChanged(PVirtualNode ANode, int AColumn) {
    TVSTBase::VSTFocusChanged(ANode, AColumn);
    // Focus changes and node clicks pass 0 while VSTClick passes 1, so a handler can tell them
    // apart. The market comes from the focused node, not from ANode.
    if (!FIsDestroying && FocusedNode() && OnClick) OnClick(RowMarket(FocusedNode()), 0);
}

void TIndexSummaryVST::VSTNodeClick(PVirtualNode ANode, int AColumn) {
    TVSTBase::VSTNodeClick(ANode, AColumn);
    if (!FIsDestroying && FocusedNode() && OnClick) OnClick(RowMarket(FocusedNode()), 0);
}

void TIndexSummaryVST::VSTClick() {
    TVSTBase::VSTClick();
    if (!FIsDestroying && FocusedNode() && OnClick) OnClick(RowMarket(FocusedNode()), 1);
}

void TIndexSummaryVST::VSTShortenString(PVirtualNode, int, const std::string& AText, std::string& AResult,
                                        bool& ADone) {
    // Hands back the full text and marks it as done, so the grid does not shorten numbers in
    // narrow cells.
    AResult = AText;
    ADone = true;
}

// --- TIndexMChartForm

TIndexMChartForm::TIndexMChartForm() : QWidget(nullptr, Qt::Window) {
    setObjectName("IndexMChartForm");
    setWindowTitle(QStringLiteral("지수분차트"));
    // Closing destroys the form, and the destructor then saves its position and ends its
    // subscriptions.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setStyleSheet(QStringLiteral("TIndexMChartForm { background: white; }"));
    resize(1479, 480);
    RegisterForm(this);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);
    auto* left = new QWidget(this);
    left->setObjectName("IndexMChartBasePanel");
    left->setFixedWidth(574);
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->setSpacing(0);
    auto* summary = new QWidget(left);
    summary->setObjectName("IndexSummaryPanel");
    summary->setFixedHeight(176);
    auto* summaryLay = new QVBoxLayout(summary);
    summaryLay->setContentsMargins(0, 0, 0, 0);
    FTree = NewIndexSummaryTree(summary);
    summaryLay->addWidget(FTree);
    leftLay->addWidget(summary);
    auto* mchartPanel = new QWidget(left);
    auto* mchartLay = new QVBoxLayout(mchartPanel);
    mchartLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(mchartPanel, 1);
    root->addWidget(left);

    auto* right = new QWidget(this);
    right->setObjectName("RzGridPanel1");
    auto* rightLay = new QHBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->setSpacing(2);
    auto* kospiPanel = new QWidget(right);
    kospiPanel->setObjectName("RzPanel1");
    auto* kospiLay = new QVBoxLayout(kospiPanel);
    kospiLay->setContentsMargins(0, 0, 0, 0);
    auto* kosdaqPanel = new QWidget(right);
    kosdaqPanel->setObjectName("RzPanel2");
    auto* kosdaqLay = new QVBoxLayout(kosdaqPanel);
    kosdaqLay->setContentsMargins(0, 0, 0, 0);
    rightLay->addWidget(kospiPanel, 1);
    rightLay->addWidget(kosdaqPanel, 1);
    root->addWidget(right, 1);

    // A host that cannot be made leaves its panel empty and the window still works, so each later
    // use of a host allows for null. The panel must already have its layout when this runs.
    const auto makeHost = [](QWidget* AParent) -> std::unique_ptr<IPageHost> {
        try {
            auto host = MakePageHost(AParent);
            if (host) AParent->layout()->addWidget(host->Widget());
            return host;
        } catch (const std::exception& e) {
            LogException("TIndexMChartForm.CreateBrowser", e.what());
            return nullptr;
        }
    };
    FMChartHost = makeHost(mchartPanel);
    FKospiSPHost = makeHost(kospiPanel);
    FKosdaqSPHost = makeHost(kosdaqPanel);
    // Set before the first navigation, so no load result is missed. The raw pointer is valid as
    // long as the member owns the host, and the destructor clears the callback before releasing
    // it.
    for (IPageHost* host : {FMChartHost.get(), FKospiSPHost.get(), FKosdaqSPHost.get()})
        if (host) host->OnLoaded = [this, host](bool AOk) { PageLoaded(host, AOk); };

    // The destructor saves under the same key; changing one without the other loses the stored
    // position.
    TFormSizePos::LoadFormSizePos(this, "IndexMChartForm4", &MySettings().FormsJO(), false, false);
    std::weak_ptr<int> alive = FAlive;
    // Waits for the event loop, when the constructor has finished and the subscriptions exist.
    // FAlive expires at the very start of the destructor, earlier than Qt drops the timer with its
    // context object.
    QTimer::singleShot(0, this, [this, alive] {
        if (!alive.expired()) NavigatePages();
    });
    FVST = std::make_unique<TIndexSummaryVST>(FTree);
    Subscribe();
}

// The order matters: subscriptions and feed stop first because their callbacks use the hosts, and
// OnLoaded is cleared so that a host on its way out cannot call PageLoaded. FVST goes while FTree
// still exists, since Qt deletes child widgets later, in the base destructor.
TIndexMChartForm::~TIndexMChartForm() {
    FAlive.reset();
    FSubscriptions.clear();
    FFeed.Stop();
    TFormSizePos::SaveFormSizePos(this, "IndexMChartForm4", &MySettings().FormsJO());
    for (IPageHost* host : {FMChartHost.get(), FKospiSPHost.get(), FKosdaqSPHost.get()})
        if (host) host->OnLoaded = nullptr;
    FVST.reset();
    FMChartHost.reset();
    FKospiSPHost.reset();
    FKosdaqSPHost.reset();
}

std::string TIndexMChartForm::MChartURL(TDateTime ANow) {
    return "http://" + MySettings().ContentServer().Text() + kMChartPagePath + "?" + HHNN(ANow);
}

// For KOSDAQ at 9:05 the query reads mt=1 and ts=0905.
std::string TIndexMChartForm::SPMChartURL(int AMarket, TDateTime ANow) {
    return "http://" + MySettings().ContentServer().Text() + kSPMChartPagePath +
           "?mt=" + std::to_string(AMarket) + "&ts=" + HHNN(ANow);
}

void TIndexMChartForm::NavigatePages() {
    // Marks the pages as not ready before they navigate, so changes arriving meanwhile are not
    // scripted into a page about to be replaced.
    FReadyHosts.clear();
    const TDateTime now = Now();
    if (FMChartHost) FMChartHost->Navigate(MChartURL(now));
    if (FKospiSPHost) FKospiSPHost->Navigate(SPMChartURL(0, now));
    if (FKosdaqSPHost) FKosdaqSPHost->Navigate(SPMChartURL(1, now));
}

bool TIndexMChartForm::PageReady(const IPageHost* AHost) const {
    return AHost && std::find(FReadyHosts.begin(), FReadyHosts.end(), AHost) != FReadyHosts.end();
}

void TIndexMChartForm::PageLoaded(IPageHost* AHost, bool AOk) {
    // Removing the host first keeps it from being listed twice after a reload, and leaves it not
    // ready when the load failed.
    std::erase(FReadyHosts, AHost);
    if (!AOk) return;
    // Must come before the sends, since Run refuses hosts that are not in this list.
    FReadyHosts.push_back(AHost);
    if (AHost == FMChartHost.get()) {
        SendMinuteChart(0);
        SendMinuteChart(1);
    } else {
        SendInvestorCharts(AHost == FKospiSPHost.get() ? 0 : 1);
    }
}

void TIndexMChartForm::MinutesChanged(int AMarket) {
    // One pending call covers all changes until it runs: a hundred points in one dispatch lead to
    // one sort and one send.
    if (FMinutesChanged[AMarket]) return;
    FMinutesChanged[AMarket] = true;
    QTimer::singleShot(0, this, [this, AMarket] {
        // Cleared before the work starts, so a change reported during the sort or the send queues
        // another round.
        FMinutesChanged[AMarket] = false;
        MinuteItems(AMarket).SortEx();
        SendMinuteChart(AMarket);
    });
}

void TIndexMChartForm::Subscribe() {
    // A change of a list (removals too) redraws its market's charts; a load starts them afresh.
    const auto follow = [this](int ADataId, const std::string& AName, std::function<void()> AChanged,
                               std::function<void()> ALoaded) {
        TFeedReactions<std::string> reactions;
        // The key is dropped because pages take whole lists, whichever entry changed.
        reactions.Changed = [AChanged](const std::string&) { AChanged(); };
        reactions.Removed = reactions.Changed;
        reactions.Loaded = std::move(ALoaded);
        FFeed.FollowDataIdKeys(ADataId, AName, std::move(reactions));
    };
    for (const int market : {0, 1}) {
        // Investor changes are sorted and sent at once, while minute changes go through the
        // delayed MinutesChanged.
        const auto sendInvestors = [this, market] {
            InvestorItems(market).SortEx();
            SendInvestorCharts(market);
        };
        follow(market == 0 ? kInvestorKospi : kInvestorKosdaq, "TIndexMChartForm.Investors", sendInvestors,
               [this, market, sendInvestors] {
                   ClearInvestorCharts(market);
                   sendInvestors();
               });
        follow(
            market == 0 ? kMinuteKospi : kMinuteKosdaq, "TIndexMChartForm.Minutes",
            [this, market] { MinutesChanged(market); },
            [this, market] {
                ClearMinuteChart(market);
                MinuteItems(market).SortEx();
                SendMinuteChart(market);
            });
    }
    auto& subs = FSubscriptions;
    // The namespace is spelled out because the member function Subscribe hides the free one here.
    subs.push_back(varnok::Subscribe<TMsgClearData>([this](const void*, const TMsgClearData&) {
        ClearMinuteChart(0);
        ClearMinuteChart(1);
        RequestMinuteLists();
    }));
    // Makes up for requests that could not go out before the connection; lists already loaded are
    // skipped.
    subs.push_back(varnok::Subscribe<TMsgPubSubClientConnected>(
        [this](const void*, const TMsgPubSubClientConnected&) { RequestMinuteLists(); }));
}

void TIndexMChartForm::ShowForm() {
    // A window already on screen is only brought to the front, with no new requests.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
    RequestAll();
}

void TIndexMChartForm::RequestMinuteLists() {
    // Collects the worst result of the four requests, so the user is told once and not per list.
    TServerRequestState state = TServerRequestState::srSent;
    const auto request = [&state](bool ALoaded, int ADataId) {
        if (!ALoaded) state = Worse(state, ScreenSession().RequestDataItems(ADataId, 0));
    };
    request(MChartDataItemsKospi().IsLoaded(), kMinuteKospi);
    request(MChartDataItemsKosdaq().IsLoaded(), kMinuteKosdaq);
    request(IndexSPMChartItemsKospi().IsLoaded(), kInvestorKospi);
    request(IndexSPMChartItemsKosdaq().IsLoaded(), kInvestorKosdaq);
    SayWhenNotSent(this, state);
}

void TIndexMChartForm::RequestAll() {
    RequestMinuteLists();
    // Starts afresh, because RequestMinuteLists has already reported on its own requests.
    TServerRequestState state = TServerRequestState::srSent;
    if (!DailyJisuSPItems().IsLoaded()) state = ScreenSession().RequestDataItems(kDailyJisuSP, 400);
    if (!IndexSPSimpleItems().IsLoaded())
        state = Worse(state, ScreenSession().RequestDataItems(kSummary, 400));
    SayWhenNotSent(this, state);
}

// The one gate for scripts to the pages. A null or unready host drops the script without a
// message, which loses nothing lasting because PageLoaded sends the full data later.
void TIndexMChartForm::Run(IPageHost* AHost, const std::string& AScript) {
    if (!PageReady(AHost)) return;
    try {
        AHost->RunScript(AScript);
    } catch (const std::exception& e) {
        LogException("TIndexMChartForm.ExecuteScript", e.what());
    }
}

// Sends the whole list each time, so repeating a call does no harm. The JSON is built before Run
// checks the page, so the cost arises even when the script is dropped.
void TIndexMChartForm::SendMinuteChart(int AMarket) {
    Run(FMChartHost.get(),
        "loadItems(" + std::to_string(AMarket) + ", " + JsonToText(MinuteItems(AMarket).ToChartJA()) + ")");
}

void TIndexMChartForm::ClearMinuteChart(int AMarket) {
    Run(FMChartHost.get(), "loadItems(" + std::to_string(AMarket) + ", [])");
}

void TIndexMChartForm::SendInvestorCharts(int AMarket) {
    IPageHost* host = SPHost(AMarket);
    // Saves building four series for a page that does not exist.
    if (!host) return;
    const TIndexSPMChartItems& items = InvestorItems(AMarket);
    // The position in this array is the series number the page receives: 0 foreigners, 1
    // institutions, 2 individuals.
    const TJson series[] = {items.ToChartJA(isFore), items.ToChartJA(isGigwan), items.ToChartJA(isAnt)};
    for (int i = 0; i < 3; ++i)
        Run(host, "loadItems(" + std::to_string(i) + ", " + JsonToText(series[i]) + ")");
    // Series 3, the index line, comes from the minute list but travels with the investor series;
    // SendMinuteChart does not update it.
    TJson line = TJson::array();
    MinuteItems(AMarket).ToChartJA(line);
    Run(host, "loadItems(3, " + JsonToText(line) + ")");
}

void TIndexMChartForm::ClearInvestorCharts(int AMarket) {
    IPageHost* host = SPHost(AMarket);
    // Covers the same four series numbers that SendInvestorCharts fills; a null host is caught in
    // Run.
    for (int i = 0; i < 4; ++i) Run(host, "loadItems(" + std::to_string(i) + ", [])");
}

void TIndexMChartForm::closeEvent(QCloseEvent* AEvent) {
    AEvent->accept();
}

// The results are dropped; what counts is that these objects exist before the window, since C++
// destroys statics in reverse order of construction. Another shared list used by the form needs
// its call here too.
void TIndexMChartForm::PrepareContext() {
    TMessageManager::DefaultManager();
    MySettings();
    MyDebug();
    ScreenSession();
    CompositeIndexItems();
    DailyJisuSPItems();
    MChartDataItemsKospi();
    MChartDataItemsKosdaq();
    IndexSPMChartItemsKospi();
    IndexSPMChartItemsKosdaq();
    IndexSPSimpleItems();
}

TIndexMChartForm* IndexMChartForm() {
    return OneForm<TIndexMChartForm>();
}

bool IsIndexMChartFormShowing() {
    // Looks the form up without making one, so asking never opens a window.
    TIndexMChartForm* form = OneFormIfAny<TIndexMChartForm>();
    return form && form->isVisible();
}

void AddIndexMChartRows(TFormCatalogue& ACatalogue) {
    // SavedName equals the object name set in the constructor, not the "IndexMChartForm4" key of
    // the window position. The action runs ShowForm, so it opens a hidden window and raises a
    // visible one.
    ACatalogue.Add(OneFormRow<TIndexMChartForm>(TFormRow{.Action = "acIndexMChart",
                                                         .Caption = "지수분차트",
                                                         .SavedName = "IndexMChartForm",
                                                         .ReopenDelayMs = kIndexFormsReopenDelayMs},
                                                [](TIndexMChartForm* AForm) { AForm->ShowForm(); }));
}

}  // namespace varnok
