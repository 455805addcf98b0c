/*
 * Runs a grid of stocks with rows keyed by code, and turns each stock's figures into the text,
 * order, colours and fills of its cells. Rows are found through a map from code to node, which
 * adding, removing, clearing and freeing keep in step with the tree. The columns' places depend on
 * the list's layout, so the handlers translate an index with StdColumn before they choose what to
 * show. Changes to rows ask for a filter pass through a one-shot timer. The constructor neither
 * refreshes nor subscribes: StartRefreshing and SubscribeStockMessages do, and BeginDestroy cuts
 * the timer, the feed and the subscriptions off.
 */
#include "gridkit/StockListVST.h"

#include <QString>
#include <cmath>

#include "datastore/LogicItems.h"
#include "datastore/StockItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

namespace {

// Indexed by the column less stdcol::MA5, so the order has to match the average columns: the third
// of them, two past MA5, gives 20.
constexpr int kMAPeriods[] = {5, 10, 20, 40, 60, 100};

int Sign(double AValue) {
    // Used on figures and their differences, where only the direction counts: 120 - 300 = -180
    // gives -1. Zero gives 0, and so does a NaN, which fails both tests.
    return AValue < 0 ? -1 : (AValue > 0 ? 1 : 0);
}
template <class T>
int Cmp(const T& A, const T& B) {
    // Compares without subtracting, so unsigned values such as the dates cannot wrap round: 3 and
    // 5 give -1, where 3 - 5 in uint32_t would be a large positive number.
    return A < B ? -1 : (B < A ? 1 : 0);
}
// CompareText: ASCII letters compared without case.
int CompareText(const std::string& A, const std::string& B) {
    return Cmp(UpperAscii(A), UpperAscii(B));
}

std::string UnixDateText(uint32_t AUnix) {
    // Zero stands for no date and gives an empty cell instead of the first day of 1970.
    if (AUnix == 0) return {};
    // Seconds become days, counted on from the serial of the Unix epoch: 172800 / 86400.0 = 2 days
    // past it. Dividing by a double keeps the part of a day.
    return DateToText(AUnix / 86400.0 + kUnixEpochSerial, true);
}

double SPFigure(const TSPData& AData, int AStdColumn) {
    switch (AStdColumn) {
        case stdcol::FK:
            return AData.F + AData.K;
        case stdcol::M:
            return AData.M;
        case stdcol::F:
            return AData.F;
        case stdcol::K:
            return AData.K;
        default:
            return 0;
    }
}

double ScoreFigure(const TStockScoreData& AData, int AStdColumn) {
    switch (AStdColumn) {
        case stdcol::TotalScore:
            return AData.TotalScore();
        case stdcol::ChartScore:
            return AData.ChartScore;
        default:
            return AData.SPScore;
    }
}

// Gives both the cell text and the sort key of these four columns, so they sort by their words and
// not by the sets' values.
std::string SetText(const TLogicResult& AResult, int AStdColumn) {
    switch (AStdColumn) {
        case stdcol::FilterTypes:
            return FilterTypesToText(AResult.FFilterTypes);
        case stdcol::ExcludeTypes:
            return ExcludeTypesToText(AResult.FExcludeTypes);
        case stdcol::WhiteListTypes:
            return WhiteListTypesToText(AResult.FWhiteListTypes);
        case stdcol::CondExitTypes:
            return CondExitTypesToText(AResult.FCondExitTypes);
        default:
            return {};
    }
}

}  // namespace

std::string UpperAscii(const std::string& AText) {
    std::string s = AText;
    // The range test is on single bytes, so the parts of a multi-byte UTF-8 letter pass unchanged;
    // 'b' becomes 98 - 97 + 65 = 66, which is 'B'.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The place of a column in this list is the index the tree hands to the handlers. A column put in
// or moved here needs the stdcol numbers, StdColumn and LastDebugColumn changed to match.
std::vector<TVSTColumn> StandardStockColumns(TStockRowLayout ALayout) {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment center = Qt::AlignCenter;
    std::vector<TVSTColumn> cols = {{"종목명", 96, Qt::AlignLeft | Qt::AlignVCenter},
                                    {"외+기", 62, right},
                                    {"외국계", 62, right},
                                    {"외국인", 62, right},
                                    {"기관", 62, right},
                                    {"등락률", 58, right},
                                    {"일봉", 50, center},
                                    {"현재가", 66, right},
                                    {"거래량", 76, right},
                                    {"기준가", 64, right}};
    for (const char* ma : {"5", "10", "20", "40", "60", "100"}) cols.push_back({ma, 70, right});
    for (const char* p : {"시가", "고가", "저가", "종가"}) cols.push_back({p, 64, right});
    cols.push_back({"종가시간", 130, center});
    cols.push_back({"꼬리%", 60, right});
    cols.push_back({"26주신고가", 76, right});
    cols.push_back({"52주신고가", 76, right});
    cols.push_back({"26주신고일", 80, center});
    cols.push_back({"52주신고일", 80, center});
    for (const char* f : {"검출 필터", "제외 필터", "무시 필터", "이탈 필터"})
        cols.push_back({f, 120, Qt::AlignLeft | Qt::AlignVCenter});
    cols.push_back({"52주 범위", 90, center});
    // These three take places 31 to 33 and push the two finance columns to 34 and 35; in the other
    // layouts those stand at 31 and 32.
    if (ALayout == TStockRowLayout::srlSignal) {
        cols.push_back({"GC종가", 64, right});
        cols.push_back({"GC날짜", 80, center});
        cols.push_back({"80", 70, right});
    }
    cols.push_back({"유보율", 70, right});
    cols.push_back({"부채율", 70, right});
    if (ALayout == TStockRowLayout::srlRanking)
        for (const char* score : {"종목점수", "차트점수", "수급점수"}) cols.push_back({score, 70, right});
    // The name and places 2 to 8, up to the volume, start visible; place 1 and those from 9 on
    // start hidden.
    for (size_t c = 0; c < cols.size(); ++c) cols[c].Visible = c == 0 || (c >= 2 && c <= 8);
    return cols;
}

// The controller for this tree has to be built with the same ALayout, or StdColumn translates the
// places wrongly.
TVirtualStringTree* NewStockRowTree(TStockRowLayout ALayout, QWidget* AParent) {
    auto* tree = new TVirtualStringTree(StandardStockColumns(ALayout), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    tree->SetSortColumn(stdcol::ChangeRate);
    tree->SetSortDirection(sdDescending);
    return tree;
}

// ---- TStockListVST

TStockListVST::TStockListVST(TVirtualStringTree* AVST, TStockRowLayout ALayout)
    : TVSTBase(AVST), FLayout(ALayout) {
    FFilterTimer.setSingleShot(true);
    FFilterTimer.setInterval(1000);
    // The timer is also the context object, so the connection and the lambda that holds this end
    // with it.
    QObject::connect(&FFilterTimer, &QTimer::timeout, &FFilterTimer, [this] {
        RunLogged("TStockListVST.FilterTimerTimer", [this] {
            FFilterTimer.stop();
            Filter();
        });
    });
    for (int c = stdcol::FirstDebug; c <= LastDebugColumn(); ++c) ChangeColumnVisible(c, false);
}

// The rows go with the base without their free-node handlers: by now a descendant's handler is gone, and
// the rows' records free themselves.
TStockListVST::~TStockListVST() {
    BeginDestroy();
    FDic.clear();
}

void TStockListVST::BeginDestroy() {
    // Set before anything stops, so the row methods and click handlers that test it turn back from
    // here on. The timer, the feed and the subscriptions follow, since their callbacks hold this.
    FIsDestroying = true;
    FFilterTimer.stop();
    FFeed.Stop();
    FSubscriptions.clear();
}

void TStockListVST::StartRefreshing() {
    SetAutoRefreshSortInterval(30000);
    SetAutoSortEnabled(true);
    // Puts the rows in order now instead of waiting for the first automatic sort. With 30000
    // against 500 there are 60 refreshes to a sort.
    SortVST(false);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
}

void TStockListVST::SubscribeStockMessages(bool AFollowNewStockObjects) {
    TFeedReactions<std::shared_ptr<TStockItem>> stocks;
    stocks.Removed = [this](const std::shared_ptr<TStockItem>& AStock) {
        const std::string code = AStock->StockCode();
        if (Exists(code)) RemoveStockRow(code);
    };
    if (AFollowNewStockObjects)
        stocks.Changed = [this](const std::shared_ptr<TStockItem>& AStock) {
            TStockRow* row = Row(NodeOfCode(AStock->StockCode()));
            // An unlisted code gives no row. The same object means its figures changed, and the
            // cells read those from the stock anyway; a different object has to replace the row's,
            // or the row would go on showing the old one.
            if (!row || row->StockItem == AStock) return;
            row->StockItem = AStock;
            FilterDelayed();
        };
    stocks.Cleared = [this] { ClearRows(); };
    FFeed.FollowStocks("TStockListVST", std::move(stocks));
    FSubscriptions.push_back(
        Subscribe<TMsgDayMAItemsLoaded>([this](const void*, const TMsgDayMAItemsLoaded&) {
            RunLogged("TStockListVST.DayMAItemsLoaded", [this] { Filter(); });
        }));
}

int TStockListVST::LastDebugColumn() const {
    // The last place in StandardStockColumns: the standard layout has 33 columns, the signal and
    // ranking layouts 36, counted from 0.
    return FLayout == TStockRowLayout::srlStandard ? 32 : 35;
}

int TStockListVST::StdColumn(int AColumn) const {
    // All layouts agree up to the 52-week range, and stdcol numbers the places after it as the
    // signal layout has them, so nothing needs translating.
    if (AColumn <= stdcol::W52Range || FLayout == TStockRowLayout::srlSignal) return AColumn;
    static constexpr int kAfterRange[] = {stdcol::Reserve, stdcol::Debt, stdcol::TotalScore,
                                          stdcol::ChartScore, stdcol::SPScore};
    const int last = FLayout == TStockRowLayout::srlRanking ? 35 : 32;
    // The range stands at 30, so place 31 takes entry 0, Reserve, and 35 in the ranking layout
    // takes entry 4, SPScore. Past the layout's last place the answer is -1, for which the
    // handlers' switches have no case.
    return AColumn <= last ? kAfterRange[AColumn - stdcol::W52Range - 1] : -1;
}

void TStockListVST::SetFilterText(const std::string& AValue) {
    if (AValue != FFilterText) Filter(AValue);
}

int TStockListVST::SortColumn() const {
    return VST() ? VST()->SortColumn() : -1;
}

void TStockListVST::SetSortColumn(int AValue) {
    if (!VST()) return;
    VST()->SetSortColumn(AValue);
    SortVST(false);
}

PVirtualNode TStockListVST::NodeOfCode(const std::string& AStockCode) const {
    const auto it = FDic.find(AStockCode);
    return it == FDic.end() ? nullptr : it->second;
}

PVirtualNode TStockListVST::AddRow(const std::string& AStockCode, std::shared_ptr<TStockItem> AStockItem,
                                   std::shared_ptr<void> AItem, bool AHighlight) {
    // A code that already has a row is not looked for here: a second row would take over the map
    // entry and leave the first one out of reach by code. AddOrUpdateRow makes that check.
    auto row = std::make_shared<TStockRow>();
    row->StockCode = AStockCode;
    row->StockItem = std::move(AStockItem);
    row->Item = std::move(AItem);
    row->HighlightTimeStamp = AHighlight ? Now() : 0;
    row->TimeStamp = Now();
    PVirtualNode node = AddChild(row);
    if (!node) return nullptr;
    FDic[AStockCode] = node;
    FilterDelayed();
    SortVST(false);
    return node;
}

void TStockListVST::AddOrUpdateRow(const std::string& AStockCode, std::shared_ptr<TStockItem> AStockItem,
                                   std::shared_ptr<void> AItem, bool AHighlight) {
    if (PVirtualNode node = NodeOfCode(AStockCode)) {
        TStockRow* row = Row(node);
        // A null item means none was handed in, and the row keeps its own. The stock is replaced
        // in any case, and AHighlight is not used for a row that exists.
        if (AItem) row->Item = std::move(AItem);
        row->StockItem = std::move(AStockItem);
        row->TimeStamp = Now();
        MarkRowChanged(node);
        FilterDelayed();
        return;
    }
    AddRow(AStockCode, std::move(AStockItem), std::move(AItem), AHighlight);
}

void TStockListVST::AddOrUpdateKnownStockRow(const std::string& AStockCode, std::shared_ptr<void> AItem,
                                             bool AHighlight) {
    if (FIsDestroying) return;
    if (std::shared_ptr<TStockItem> stock = StockItems().StockItem(AStockCode))
        AddOrUpdateRow(AStockCode, std::move(stock), std::move(AItem), AHighlight);
}

void TStockListVST::AddOrUpdateStockRow(const std::shared_ptr<TStockItem>& AStockItem, bool AHighlight) {
    if (FIsDestroying || !AStockItem) return;
    // The null item lets an existing row keep the item it has.
    AddOrUpdateRow(AStockItem->StockCode(), AStockItem, nullptr, AHighlight);
}

void TStockListVST::Remove(const std::string& AStockCode) {
    if (FIsDestroying) return;
    const auto it = FDic.find(AStockCode);
    if (it == FDic.end()) return;
    PVirtualNode node = it->second;
    // The node was copied out first, as erasing ends the iterator; with the entry gone,
    // VSTFreeNode has nothing left to erase.
    FDic.erase(it);
    DeleteNode(node);
}

void TStockListVST::RemoveStockRow(const std::string& AStockCode) {
    if (!Exists(AStockCode)) return;
    Remove(AStockCode);
    // The pass brings FFilteredCount and FNormalVisibleCount up to date, which Remove by itself
    // does not.
    FilterDelayed();
}

void TStockListVST::ReloadRows(const std::function<void()>& ARefill) {
    const TVSTUpdateScope update(*this);
    ReloadStampedRows(&TStockRow::TimeStamp, ARefill, &TStockRow::HighlightTimeStamp);
    Filter();
    SortVST(true);
    RefreshTreeview();
}

void TStockListVST::ClearRows() {
    const TVSTUpdateScope update(*this);
    FDic.clear();
    Clear();
}

// ---- filter

bool TStockListVST::RowMatches(const TStockRow& ARow) const {
    // The code is tried first, which spares the conversion of the name on a match. The filter text
    // is upper-cased, so the name is raised as well before the search: "ab" typed finds a name
    // holding "Ab".
    if (ARow.StockCode.find(FFilterText) != std::string::npos) return true;
    const QString name = QString::fromStdString(ARow.StockItem ? ARow.StockItem->StockName() : std::string());
    return name.toUpper().toStdString().find(FFilterText) != std::string::npos;
}

void TStockListVST::Filter(const std::string& AFilterText) {
    FFilterText = UpperAscii(AFilterText);
    Filter();
}

void TStockListVST::Filter() {
    if (!VST()) return;
    const TVSTUpdateScope update(*this);
    int hidden = 0, shown = 0;
    const bool showAll = ShowFilteredShowsAll() && FShowFilteredNodes;
    for (PVirtualNode node : Nodes()) {
        const TStockRow* row = Row(node);
        bool hide = false;
        if (!showAll && row && row->StockItem && !FFilterText.empty()) hide = !RowMatches(*row);
        SetFiltered(node, hide);
        (hide ? hidden : shown)++;
    }
    // Each node went into one of the two counts, so they add up to the number of nodes: 50 nodes
    // with 12 in view give 38 and 12.
    FFilteredCount = hidden;
    FNormalVisibleCount = shown;
}

void TStockListVST::FilterDelayed() {
    // A running timer is left to run out: restarting it would put the pass off for as long as
    // changes kept coming. Changes at 0, 300 and 900 ms share the pass at 1000.
    if (!FFilterTimer.isActive()) FFilterTimer.start();
}

void TStockListVST::ToggleDebugHeaderVisible() {
    FDebugHeaderVisible = !FDebugHeaderVisible;
    for (int c = stdcol::FirstDebug; c <= LastDebugColumn(); ++c) ChangeColumnVisible(c, FDebugHeaderVisible);
}

void TStockListVST::ToggleShowFilteredNodes() {
    FShowFilteredNodes = !FShowFilteredNodes;
    // This column lies before the 52-week range, where the stdcol number is also the tree's place
    // in every layout.
    ChangeColumnVisible(stdcol::ExcludeTypes, FShowFilteredNodes);
    Filter();
}

void TStockListVST::DebugLogs(const std::string& ATag) {
    int number = 0;
    for (PVirtualNode node : Nodes()) {
        const TStockRow* row = Row(node);
        const int n = number++;
        if (!row) continue;
        const std::string name = row->StockItem ? row->StockItem->StockName() : std::string();
        MyDebug().DebugOutput("%.3d|Filtered=%d|%s|%s|%s",
                              {n, IsFiltered(node) ? 1 : 0, name, row->StockCode, RowItemJson(*row)}, false,
                              true, ATag);
    }
}

// ---- what lists supply

TSPData TStockListVST::RowOrderSPData(const TStockRow& ARow) const {
    return ARow.StockItem ? ARow.StockItem->SPData() : TSPData{};
}

const TLogicResult* TStockListVST::RowLogicResult(const TStockRow&) const {
    // With no result the four filter-type columns show no text and compare as equal.
    return nullptr;
}

bool TStockListVST::HasNameMark(const TStockRow&) const {
    return false;
}

std::string TStockListVST::RowItemJson(const TStockRow&) const {
    return {};
}

TColor TStockListVST::NameFontColor(const TStockItem& AStockItem) const {
    // The first test that holds decides: a suspended stock on KOSDAQ gets 0x00A05000, whatever its
    // state or market.
    if (AStockItem.IsManaged() || AStockItem.IsSuspended()) return 0x00A05000;
    if (GreyWarnedNames() && AStockItem.StockState() != TStockState::ssNone) return 0x00999999;
    return AStockItem.StockData().MT == TMarketType::mtKOSDAQ ? 0x00800080 : 0x00323232;
}

// ---- handlers

void TStockListVST::VSTFreeNode(PVirtualNode ANode) {
    TStockRow* row = Row(ANode);
    if (!row) return;
    const auto it = FDic.find(row->StockCode);
    // The entry is erased only if it still leads to this node; after a second AddRow for the code
    // it belongs to the newer one.
    if (it != FDic.end() && it->second == ANode) FDic.erase(it);
    *row = TStockRow();
}

void TStockListVST::VSTHeaderClick(int AColumn, Qt::MouseButton) {
    // The sort column is kept as the tree's own place, untranslated; VSTCompareNodes translates it
    // when it compares.
    CycleSortColumn(*this, AColumn);
}

void TStockListVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    AResult = 0;
    const TStockRow* r1 = Row(ANode1);
    const TStockRow* r2 = Row(ANode2);
    if (!r1 || !r2 || !r1->StockItem || !r2->StockItem) return;
    const TStockItem& s1 = *r1->StockItem;
    const TStockItem& s2 = *r2->StockItem;
    const int col = StdColumn(AColumn);
    switch (col) {
        case stdcol::Name:
            AResult = CompareText(s1.StockName(), s2.StockName());
            break;
        case stdcol::FK:
        case stdcol::M:
        case stdcol::F:
        case stdcol::K:
            AResult = Sign(SPFigure(RowOrderSPData(*r1), col) - SPFigure(RowOrderSPData(*r2), col));
            break;
        case stdcol::ChangeRate:
            AResult = Cmp(s1.StockData().ChangeRate(), s2.StockData().ChangeRate());
            break;
        case stdcol::Close:
        case stdcol::Close2:
            AResult = Cmp(s1.Candle().C, s2.Candle().C);
            break;
        case stdcol::Volume:
            AResult = Cmp(s1.Candle().V, s2.Candle().V);
            break;
        case stdcol::StdPrice:
            AResult = Cmp(s1.StockData().SP, s2.StockData().SP);
            break;
        case stdcol::Open:
            AResult = Cmp(s1.Candle().O, s2.Candle().O);
            break;
        case stdcol::High:
            AResult = Cmp(s1.Candle().H, s2.Candle().H);
            break;
        case stdcol::Low:
            AResult = Cmp(s1.Candle().L, s2.Candle().L);
            break;
        case stdcol::CandleTime:
            AResult = Cmp(s1.Candle().T, s2.Candle().T);
            break;
        case stdcol::TopTail:
            AResult = Cmp(s1.CandleTopTailPercent(), s2.CandleTopTailPercent());
            break;
        case stdcol::W26:
            AResult = Cmp(s1.NewHighPriceData().W26, s2.NewHighPriceData().W26);
            break;
        case stdcol::W52:
            AResult = Cmp(s1.NewHighPriceData().W52, s2.NewHighPriceData().W52);
            break;
        case stdcol::W26Date:
            AResult = Cmp(s1.NewHighPriceData().W26DateU, s2.NewHighPriceData().W26DateU);
            break;
        case stdcol::W52Date:
            AResult = Cmp(s1.NewHighPriceData().W52DateU, s2.NewHighPriceData().W52DateU);
            break;
        case stdcol::FilterTypes:
        case stdcol::ExcludeTypes:
        case stdcol::WhiteListTypes:
        case stdcol::CondExitTypes: {
            const TLogicResult* l1 = RowLogicResult(*r1);
            const TLogicResult* l2 = RowLogicResult(*r2);
            if (l1 && l2) AResult = CompareText(SetText(*l1, col), SetText(*l2, col));
            break;
        }
        case stdcol::W52Range:
            AResult = Cmp(s1.GetW52Ratio(), s2.GetW52Ratio());
            break;
        case stdcol::Reserve:
            AResult = Cmp(s1.StockFinanceData().SPLS, s2.StockFinanceData().SPLS);
            break;
        case stdcol::Debt:
            AResult = Cmp(s1.StockFinanceData().DEBT, s2.StockFinanceData().DEBT);
            break;
        case stdcol::TotalScore:
        case stdcol::ChartScore:
        case stdcol::SPScore:
            AResult = Cmp(ScoreFigure(s1.StockScoreData(), col), ScoreFigure(s2.StockScoreData(), col));
            break;
        default:
            if (col >= stdcol::MA5 && col <= stdcol::MA100)
                AResult =
                    Cmp(s1.GetMA(kMAPeriods[col - stdcol::MA5]), s2.GetMA(kMAPeriods[col - stdcol::MA5]));
            break;  // the candle, the cross and the 80-day average leave the pair equal
    }
}

void TStockListVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                   std::string& AStaticText) {
    const TStockRow* row = Row(ANode);
    if (!row || !row->StockItem) return;
    const TStockItem& s = *row->StockItem;
    const int col = StdColumn(AColumn);
    const TCandle candle = s.Candle();
    const auto maText = [&](int APeriod) {
        const double ma = s.GetMA(APeriod);
        ACellText = GetCommaValueText(ma, 2, true);
        AStaticText = CandleValueTypeToSymbol(s.CompareMA(APeriod));
    };
    switch (col) {
        case stdcol::Name:
            ACellText = s.StockName();
            break;
        case stdcol::FK:
        case stdcol::M:
        case stdcol::F:
        case stdcol::K:
            ACellText = GetCommaValueText(SPFigure(s.SPData(), col), 0, true);
            break;
        case stdcol::ChangeRate:
            ACellText = GetCommaValueText(s.StockData().ChangeRate(), 2, false, "", true);
            break;
        case stdcol::Close:
        case stdcol::Close2:
            ACellText = GetCommaValueText(candle.C, 0);
            break;
        case stdcol::Volume:
            ACellText = GetCommaValueText(static_cast<double>(candle.V), 0);
            break;
        case stdcol::StdPrice:
            ACellText = GetCommaValueText(s.StockData().SP, 0);
            break;
        case stdcol::Open:
            ACellText = GetCommaValueText(candle.O, 0);
            break;
        case stdcol::High:
            ACellText = GetCommaValueText(candle.H, 0);
            break;
        case stdcol::Low:
            ACellText = GetCommaValueText(candle.L, 0);
            break;
        case stdcol::CandleTime:
            ACellText = candle.T > 0 ? DateTimeToText(candle.T, false) : std::string();
            break;
        case stdcol::TopTail:
            ACellText = GetCommaValueText(s.CandleTopTailPercent(), 2, false, "%");
            break;
        case stdcol::W26:
            ACellText = GetCommaValueText(s.NewHighPriceData().W26, 0);
            AStaticText = CandleValueTypeToSymbol(s.GetW26Type());
            break;
        case stdcol::W52:
            ACellText = GetCommaValueText(s.NewHighPriceData().W52, 0);
            AStaticText = CandleValueTypeToSymbol(s.GetW52Type());
            break;
        case stdcol::W26Date:
            ACellText = UnixDateText(s.NewHighPriceData().W26DateU);
            break;
        case stdcol::W52Date:
            ACellText = UnixDateText(s.NewHighPriceData().W52DateU);
            break;
        case stdcol::FilterTypes:
        case stdcol::ExcludeTypes:
        case stdcol::WhiteListTypes:
        case stdcol::CondExitTypes:
            if (const TLogicResult* lr = RowLogicResult(*row)) ACellText = SetText(*lr, col);
            break;
        case stdcol::GCClose:
            ACellText = GetCommaValueText(s.GoldenCrossData().MA5x20C, 0);
            break;
        case stdcol::GCDate:
            ACellText = UnixDateText(s.GoldenCrossData().MA5x20DateU);
            break;
        // Not in kMAPeriods, as its column stands outside the run from MA5 to MA100 and is found
        // in the signal layout alone.
        case stdcol::MA80:
            maText(80);
            break;
        case stdcol::Reserve:
            ACellText = GetCommaValueText(s.StockFinanceData().SPLS, 2);
            break;
        case stdcol::Debt:
            ACellText = GetCommaValueText(s.StockFinanceData().DEBT, 2);
            break;
        case stdcol::TotalScore:
        case stdcol::ChartScore:
        case stdcol::SPScore:
            ACellText = GetCommaValueText(ScoreFigure(s.StockScoreData(), col), 0);
            break;
        default:
            if (col >= stdcol::MA5 && col <= stdcol::MA100) maText(kMAPeriods[col - stdcol::MA5]);
            break;
    }
}

// Collects what the paint handlers make of this cell beyond its text. A colour, fill or drawing
// that comes to depend on another value needs that value added here, or a change in it leaves the
// look equal.
void TStockListVST::VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) {
    const TStockRow* row = Row(ANode);
    if (!row) return;
    // Compared, never shown: the figures' bytes as they are.
    const auto add = [&ALook](double AValue) {
        // Each value takes the same number of bytes, so neighbours cannot run together and two
        // looks match only when each value does.
        ALook.append(reinterpret_cast<const char*>(&AValue), sizeof AValue);
    };
    add(RowPaintable(*row) ? 1 : 0);
    // Index 4, 9, 14 and so on, the last row of each five. A sort can move a row onto or off such
    // a place, so the line is part of the look.
    add(HasFifthRowLine() && ANode->Index % 5 == 4 ? 1 : 0);
    if (!row->StockItem) return;
    const TStockItem& s = *row->StockItem;
    const int col = StdColumn(AColumn);
    // The stock's figures are copied under its lock: only for the columns that paint from them.
    const bool quote = col == stdcol::ChangeRate || col == stdcol::Close || col == stdcol::Volume ||
                       col == stdcol::DayCandle || col == stdcol::W52Range;
    const TStockData data = quote ? s.StockData() : TStockData();
    const TCandle& candle = data.Candle();
    switch (col) {
        case stdcol::Name: {
            add(NameFontColor(s));
            add(HasNameMark(*row) ? 1 : 0);
            // The new-row highlight's step.
            const double elapsed =
                row->HighlightTimeStamp > 0 ? (Now() - row->HighlightTimeStamp) * kMsPerDay : -1;
            // A row without a highlight has -1 and fails the test, as does one older than the
            // period, so its look stops changing with time. Within the period the step differs as
            // time passes, which carries the fade along.
            if (elapsed >= 0 && elapsed <= kHighlightPeriodMs) {
                add(GetFadeAlpha(static_cast<int>(elapsed), kHighlightPeriodMs, 100));
                add(GetHighlightFontColor(static_cast<int>(elapsed), kHighlightPeriodMs, NameFontColor(s),
                                          clWhite));
            }
            break;
        }
        case stdcol::FK:
        case stdcol::M:
        case stdcol::F:
        case stdcol::K:
            // Just the sign goes in: a move from 1200 to 1300 keeps the look, one from 1200 to -50
            // changes it.
            add(Sign(SPFigure(RowOrderSPData(*row), col)));
            break;
        case stdcol::ChangeRate:
            add(data.IsULPrice() ? 1 : 0);
            add(Sign(data.ChangeRate()));
            // Turns to 1 when the flash starts and back to 0 when it runs out, so the look changes
            // at both ends and the fill can be taken away again. The arguments have to stay those
            // of VSTBeforeCellPaint.
            add(data.IsCloseChanged(kQuoteFlashMs - 1, 1) ? 1 : 0);
            break;
        case stdcol::Close:
            add(data.IsCloseChanged(kQuoteFlashMs - 1, 1) ? 1 : 0);
            break;
        case stdcol::Volume:
            add(data.IsVolChanged(kQuoteFlashMs - 1, 1) ? 1 : 0);
            break;
        case stdcol::DayCandle:
            // This column has no text, so the prices behind the drawing go in themselves.
            for (double v :
                 {static_cast<double>(candle.O), static_cast<double>(candle.H), static_cast<double>(candle.L),
                  static_cast<double>(candle.C), static_cast<double>(data.DP), static_cast<double>(data.UP)})
                add(v);
            break;
        case stdcol::W52Range: {
            const TNewHighPriceData highs = s.NewHighPriceData();
            for (double v : {static_cast<double>(candle.O), static_cast<double>(candle.H),
                             static_cast<double>(candle.L), static_cast<double>(candle.C),
                             static_cast<double>(highs.W52), static_cast<double>(highs.W52Low)})
                add(v);
            break;
        }
        default:
            break;
    }
}

void TStockListVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                 TVSTTextType ATextType) {
    const TStockRow* row = Row(ANode);
    // The stock is used below without another test, so RowPaintable has to be false for a row that
    // has none.
    if (!row || !RowPaintable(*row)) return;
    if (ATextType == TVSTTextType::ttStatic) {
        ATargetCanvas.FontColor = StaticTextColor();
        return;
    }
    const TStockItem& s = *row->StockItem;
    const int col = StdColumn(AColumn);
    switch (col) {
        case stdcol::Name: {
            ATargetCanvas.FontColor = NameFontColor(s);
            MyPaintFontBold(&ATargetCanvas);
            if (row->HighlightTimeStamp > 0) {
                // Stamps count in days, so the difference is turned into milliseconds: one second
                // is 1/86400 of a day, or 1000 ms.
                const double elapsed = (Now() - row->HighlightTimeStamp) * kMsPerDay;
                if (elapsed >= 0 && elapsed <= kHighlightPeriodMs)
                    ATargetCanvas.FontColor = GetHighlightFontColor(
                        static_cast<int>(elapsed), kHighlightPeriodMs, ATargetCanvas.FontColor, clWhite);
            }
            break;
        }
        case stdcol::FK:
        case stdcol::M:
        case stdcol::F:
        case stdcol::K:
            MyPaintText(ATargetCanvas, SPFigure(RowOrderSPData(*row), col), kUpColor, clBlack);
            if (IsBoldSPColumn(col)) MyPaintFontBold(&ATargetCanvas);
            break;
        case stdcol::ChangeRate: {
            MyPaintFontBold(&ATargetCanvas);
            const TStockData data = s.StockData();
            // White goes with the kUpColor fill that VSTBeforeCellPaint lays down under the same
            // condition; the two have to change together.
            if (data.IsULPrice())
                ATargetCanvas.FontColor = clWhite;
            else
                MyPaintText(ATargetCanvas, data.ChangeRate());
            break;
        }
        case stdcol::Close:
            MyPaintFontBold(&ATargetCanvas);
            break;
        default:
            break;
    }
}

void TStockListVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                       const TRect& ACellRect, TRect&) {
    const TStockRow* row = Row(ANode);
    if (!row || !RowPaintable(*row)) return;
    const TStockItem& s = *row->StockItem;
    const int col = StdColumn(AColumn);
    const TStockData data = s.StockData();
    // 1. quote flash, 1 to 1000 ms after the change
    if ((col == stdcol::ChangeRate || col == stdcol::Close) && data.IsCloseChanged(kQuoteFlashMs - 1, 1))
        PaintCellHighlight(ATargetCanvas, ACellRect, 100, 0x00E3FAFF);
    if (col == stdcol::Volume && data.IsVolChanged(kQuoteFlashMs - 1, 1))
        PaintCellHighlight(ATargetCanvas, ACellRect, 100, 0x00E3FAFF);
    if (col == stdcol::Name) {
        // 2. new-row highlight, fading from red to white over a minute; 3. otherwise the mark
        bool painted = false;
        if (row->HighlightTimeStamp > 0) {
            const double elapsed = (Now() - row->HighlightTimeStamp) * kMsPerDay;
            if (elapsed >= 0 && elapsed <= kHighlightPeriodMs) {
                const uint8_t alpha = GetFadeAlpha(static_cast<int>(elapsed), kHighlightPeriodMs, 100);
                PaintCellHighlight(ATargetCanvas, GetInflatedRect(ACellRect, 2, 2), 100,
                                   Blend(kUpColor, clWhite, alpha));
                painted = true;
            }
        }
        if (!painted && HasNameMark(*row)) MyPaintBG(ATargetCanvas, 0x00DCF3D8, ACellRect);
    }
    // 4. upper-limit fill
    if (col == stdcol::ChangeRate && data.IsULPrice()) MyPaintBG(ATargetCanvas, kUpColor, ACellRect);
    // 5. a line under every fifth row
    if (HasFifthRowLine() && ANode->Index % 5 == 4) {
        ATargetCanvas.PenColor = 0x00A2A2A2;
        ATargetCanvas.PenWidth = 1;
        ATargetCanvas.PenStyle = Qt::SolidLine;
        // The last pixel row inside the cell. Each cell draws its own stretch, and the stretches
        // join into a line across the row; coming after the fills, it is not painted over by them.
        ATargetCanvas.MoveTo(ACellRect.Left, ACellRect.Bottom - 1);
        ATargetCanvas.LineTo(ACellRect.Right, ACellRect.Bottom - 1);
    }
}

void TStockListVST::VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                      const TRect& ACellRect) {
    const TStockRow* row = Row(ANode);
    if (!row || !row->StockItem) return;
    const int col = StdColumn(AColumn);
    if (col == stdcol::DayCandle) {
        DrawCandle(ATargetCanvas, ACellRect, row->StockItem);
    } else if (col == stdcol::W52Range) {
        const TStockData data = row->StockItem->StockData();
        const TNewHighPriceData highs = row->StockItem->NewHighPriceData();
        // The rising colour needs a close above zero and above the open: 1000 to 1050 takes
        // 0x009F8FFE, while an equal or lower close, or none yet, takes 0x00FFD2A2.
        DrawCellW52Range(&ATargetCanvas, ACellRect, data, highs.W52, highs.W52Low, 0x00D2D2D2,
                         data.Candle().C > 0 && data.Candle().O < data.Candle().C ? 0x009F8FFE : 0x00FFD2A2);
    }
}

void TStockListVST::VSTClick() {
    // DoRowClick gets true from here, which Enter and Space also reach, and false from a node
    // click or a change of focus.
    if (PVirtualNode node = FocusedNode()) DoRowClick(node, true);
}

void TStockListVST::VSTNodeClick(PVirtualNode ANode, int) {
    if (!FIsDestroying) DoRowClick(ANode, false);
}

void TStockListVST::VSTFocusChanged(PVirtualNode ANode, int) {
    // A null node means there is no focused row to report. A click that moves the focus can reach
    // DoRowClick through more than one handler, so it has to bear repeats.
    if (!FIsDestroying && ANode) DoRowClick(ANode, false);
}

void TStockListVST::VSTKeyPress(char16_t& AKey) {
    TVSTBase::VSTKeyPress(AKey);
    // 13 is Enter and 32 is Space, tested on what the base handler left in AKey. The caller's
    // variable is zeroed before the click is passed on, so it is not touched after DoRowClick.
    if (AKey == 13 || AKey == 32) {
        AKey = 0;
        VSTClick();
    }
}

void TStockListVST::VSTShortenString(PVirtualNode, int, const std::string& AText, std::string& AResult,
                                     bool& ADone) {
    // Hands the text back whole as the shortened form, so a narrow column gets no dots put in by
    // the tree.
    AResult = AText;
    ADone = true;
}

}  // namespace varnok
