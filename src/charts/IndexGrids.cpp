/*
 * Feeds two grids that hold one row per day, one with a sector's daily investor amounts, the other
 * with a market's daily indicators. List messages reach the reactions set on FFeed, which add,
 * replace or remove rows through FDic, the index from day to tree node; the cell methods then read
 * the record stored in the node. LoadData stamps the rows it meets in the current list and sweeps
 * out the rest, then sorts. The sector or market has to be set before LoadData, since it decides
 * which list is read. Focus moves and clicks leave through OnClick with a copy of the focused
 * record.
 */
#include "charts/IndexGrids.h"

#include <QDate>
#include <QHeaderView>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/Core.h"
#include "foundation/CustomItems.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/ColorHeader.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

namespace {

// The record and its two stamps live together in the node, so ReloadStampedRows can reach the
// stamps through member pointers whatever record type the grid shows.
template <class T>
struct TDayRow {
    TDateTime HighlightTimeStamp = 0;
    // Time of the last AddOrUpdate for this row. LoadData's sweep tells by it which rows the list
    // still holds.
    TDateTime TimeStamp = 0;
    T Data;
};
using TJisuRow = TDayRow<TJisuSPData>;
using TIndexRow = TDayRow<TStockIndexData>;

// Drops the time of day, so records of one day share a row: 45000.25 and 45000.75 both give 45000.
int64_t DayKey(TDateTime ADate) {
    return static_cast<int64_t>(std::floor(ADate));
}

// "MM.DD." for a day of the current year, else "YYYY.MM.DD.".
std::string ShortDateText(TDateTime ADate) {
    const TDateTimeParts d = DecodeDateTime(ADate);
    // Today is read anew on each call, so the same record changes from the short to the long form
    // once the year turns.
    const TDateTimeParts today = DecodeDateTime(Today());
    char text[24];
    if (d.Year == today.Year)
        std::snprintf(text, sizeof text, "%02d.%02d.", d.Month, d.Day);
    else
        std::snprintf(text, sizeof text, "%04d.%02d.%02d.", d.Year, d.Month, d.Day);
    return text;
}

// Shared look of both trees. The columns must exist already, as the sort column is set here.
void StyleIndexTree(TVirtualStringTree* ATree) {
    ATree->SetDefaultNodeHeight(35);
    ATree->SetHeaderHeight(35);
    ATree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ATree->SetSortColumn(0);
    // Ascending, yet the newest day comes first: both VSTCompareNodes methods compare in reverse.
    // Turning this to descending would put the oldest day on top.
    ATree->SetSortDirection(sdAscending);
    ATree->SetShowSortGlyphs(false);
    QFont font(QStringLiteral("굴림"));
    ATree->setFont(font);
    ATree->setStyleSheet(QStringLiteral("QTreeView { gridline-color: #DDDDDD; }"));
    UseColorHeader(ATree, kIndexGridHeaderColor, clWhite, true);
}

// The columns were made for the panel's whole width: once the rows need the vertical scroll bar, the last
// column ends where the rows' room ends (its text whole or ended in an ellipsis), not under the bar. Done
// once the grid has put its columns on the tree, which sets every column's own sizing.
void FitLastColumnToRows(TVirtualStringTree* ATree) {
    if (!ATree) return;
    QHeaderView* header = ATree->header();
    // Walks from the right edge by visual place, because columns can be moved. In the indicator
    // grid the rightmost one is column 4, not column 6.
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical)) continue;
        header->setSectionResizeMode(logical, QHeaderView::Stretch);
        return;
    }
}

}  // namespace

std::string KorUnitAmountText(double AMillions) {
    // Millions become whole won, cut toward zero: 1,234,500 gives 1,234,500,000,000 won, written
    // as 1조2,345억.
    const auto won = static_cast<int64_t>(std::trunc(AMillions * 1000000.0));
    return FormatKorUnitNumber(won, 2, "");
}

TVirtualStringTree* NewDailyJisuSPTree(QWidget* AParent) {
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // The order here fixes the column numbers that the cell methods switch on. The columns flagged
    // true are 86 wide each, 430 together, the same sum as in the indicator tree.
    std::vector<TVSTColumn> cols = {
        {QStringLiteral("날짜"), 86, Qt::AlignCenter, true}, {QStringLiteral("외국계"), 86, right, false},
        {QStringLiteral("외국인"), 86, right, true},         {QStringLiteral("기관"), 86, right, true},
        {QStringLiteral("개인"), 86, right, true},           {QStringLiteral("거래대금"), 86, right, true},
    };
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->setObjectName("DailyJisuSPVST");
    StyleIndexTree(tree);
    return tree;
}

TVirtualStringTree* NewStockIndexDataTree(QWidget* AParent) {
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    std::vector<TVSTColumn> cols = {
        {QStringLiteral("날짜"), 80, Qt::AlignCenter, true},
        {QStringLiteral("고객\r\n예탁금"), 66, right, true},
        {QStringLiteral("미수금"), 66, right, true},
        {QStringLiteral("신용잔고"), 66, right, true},
        {QStringLiteral("선물\r\n예수금"), 81, right, true},
        {QStringLiteral("지수"), 71, right, true},
        {QStringLiteral("등락률"), 56, right, false},
    };
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->setObjectName("StockIndexDataVST");
    // Indexed by column, the value is the place on screen. From left to right the columns end up
    // as 0, 5, 6, 1, 2, 3, 4, so the index stands beside the date while the cell methods keep
    // using the original numbers.
    const int positions[] = {0, 3, 4, 5, 6, 1, 2};
    for (int c = 0; c < 7; ++c) tree->SetColumnPosition(c, positions[c]);
    StyleIndexTree(tree);
    return tree;
}

// --- TDailyJisuSPVST

TDailyJisuSPVST::TDailyJisuSPVST(TVirtualStringTree* AVST) : TVSTBase(AVST) {
    FitLastColumnToRows(VST());
    // The list holds an element per sector; only the shown sector's matters, and its removal leaves the
    // rows shown.
    TFeedReactions<std::string> days;
    // Changes of other sectors are passed over. For the shown one the whole series is merged in,
    // row by row, without a sweep; days that have gone from it leave at the next LoadData.
    days.Changed = [this](const std::string& AUpjongCode) {
        if (!FUpjongCode.empty() && AUpjongCode == FUpjongCode)
            AddOrUpdate(DailyJisuSPItems().Item(AUpjongCode), false);
    };
    days.Loaded = [this] { LoadData(); };
    days.Cleared = [this] {
        const TVSTUpdateScope update(*this);
        ClearRows();
    };
    FFeed.FollowDataIdKeys(kDailyJisuSPDataId, "TDailyJisuSPVST", std::move(days));
    // A sector that leaves the sector list takes the grid's rows with it.
    TFeedReactions<std::string> sectors;
    sectors.Removed = [this](const std::string&) { ClearEx(); };
    FFeed.FollowDataIdKeys(UpjongItems().DataId(), "TDailyJisuSPVST.Upjong", std::move(sectors));
    SetAutoRefreshSortInterval(10000);
    SetAutoRefreshInterval(500);
    SetRepaintChangedOnly(true);
    SetAutoRefreshEnabled(true);
    SetAutoSortEnabled(true);
}

// The flag and the empty OnClick come first, so focus changes caused by removing rows reach no
// handler. The feed stops before the rows go, so no message can add one again. The rows are
// cleared here because this class's overrides and FDic no longer exist once the base destructor
// runs.
TDailyJisuSPVST::~TDailyJisuSPVST() {
    FIsDestroying = true;
    OnClick = nullptr;
    FSubscriptions.clear();
    FFeed.Stop();
    ClearRows();
}

// Tree and index are emptied together, since FDic holds node handles that must not outlive their
// rows.
void TDailyJisuSPVST::ClearRows() {
    Clear();
    FDic.clear();
}

// The pointer leads into the row itself: it shows later updates and is good only while the node
// lives. Callers pass a missing focused node too and get null back.
const TJisuSPData* TDailyJisuSPVST::RowData(PVirtualNode ANode) {
    const auto* row = NodeData<TJisuRow>(ANode);
    return row ? &row->Data : nullptr;
}

std::vector<TDate> TDailyJisuSPVST::Days() const {
    std::vector<TDate> days;
    for (PVirtualNode node : Nodes())
        if (const TJisuSPData* d = RowData(node)) days.push_back(d->T);
    return days;
}

// Finds the day's row through FDic and overwrites its record, or adds a row. Batch callers must
// sort afterwards themselves, as LoadData does.
void TDailyJisuSPVST::AddOrUpdate(const TJisuSPData& AJisuSPData, bool AIsBatch, bool /*AIsAddMode*/) {
    if (FIsDestroying || !AJisuSPData.IsValid()) return;
    const int64_t key = DayKey(AJisuSPData.T);
    const auto it = FDic.find(key);
    TJisuRow* row = nullptr;
    if (it != FDic.end()) {
        // The refresh tick repaints the row when what it shows moved.
        row = NodeData<TJisuRow>(it->second);
        row->Data = AJisuSPData;
    } else {
        // The rows are kept in date order by the sort: where a new one goes first does not matter.
        auto data = std::make_shared<TJisuRow>();
        data->Data = AJisuSPData;
        data->HighlightTimeStamp = AIsBatch ? Now() : 0;
        // Taken before the move below, which leaves the shared pointer empty; the stamp at the end
        // still needs the row.
        row = data.get();
        FDic[key] = AddChild(std::move(data));
        // Sorting once per row would be wasted work in a load, so a batch leaves it to the one
        // SortVST in LoadData.
        if (!AIsBatch) SortVST(false);
    }
    // Set for known and new rows alike. Without it the sweep in ReloadStampedRows would take a day
    // just delivered for one that has gone.
    row->TimeStamp = Now();
}

void TDailyJisuSPVST::AddOrUpdate(const std::shared_ptr<TCustomItem<TDailyJisuSPData>>& AItem,
                                  bool AIsBatch) {
    if (!AItem) return;
    // Works on a copy, so sorting and cutting leave the stored series as it is.
    std::vector<TJisuSPData> days = AItem->Data().FDataArray;
    // Newest first, so that the cut below drops the oldest: of 450 records the 50 oldest go. Being
    // stable, it keeps records with an equal T in series order, and the later one, applied last,
    // stays in the row.
    std::stable_sort(days.begin(), days.end(),
                     [](const TJisuSPData& A, const TJisuSPData& B) { return A.T > B.T; });
    // Limits the records taken, not the rows shown. When a change brings a new day to a full grid,
    // the oldest row stays until LoadData sweeps it.
    if (days.size() > static_cast<size_t>(kMaxDays)) days.resize(kMaxDays);
    for (const TJisuSPData& d : days) AddOrUpdate(d, AIsBatch, true);
}

void TDailyJisuSPVST::Remove(TDate ADate) {
    if (FIsDestroying) return;
    const auto it = FDic.find(DayKey(ADate));
    if (it == FDic.end()) return;
    PVirtualNode node = it->second;
    // Erased before the node is deleted: VSTFreeNode also looks the day up in FDic and could
    // otherwise erase the entry this iterator points to.
    FDic.erase(it);
    DeleteNode(node);
}

void TDailyJisuSPVST::LoadData() {
    {
        // The inner block ends this scope before RefreshTreeview runs, so the refresh comes after
        // the reload and the sort are complete.
        const TVSTUpdateScope update(*this);
        ReloadStampedRows(
            &TJisuRow::TimeStamp,
            [this] {
                // With no sector chosen nothing is stamped, and the sweep empties the grid.
                if (!FUpjongCode.empty()) AddOrUpdate(DailyJisuSPItems().Item(FUpjongCode), true);
            },
            &TJisuRow::HighlightTimeStamp);
        SortVST(true);
    }
    RefreshTreeview();
}

// The old rows and sector go before the new code is looked up, so a code the sector list does not
// know leaves an empty grid with no sector. As FUpjongCode is then empty, setting the same code
// again repeats the lookup.
void TDailyJisuSPVST::SetUpjongCode(const std::string& AUpjongCode) {
    if (AUpjongCode == FUpjongCode) return;
    ClearRows();
    FUpjongCode.clear();
    FUpjongItem.reset();
    if (auto item = UpjongItems().Item(AUpjongCode)) {
        FUpjongCode = AUpjongCode;
        FUpjongItem = item;
    }
}

void TDailyJisuSPVST::ClearEx() {
    ClearRows();
    FUpjongCode.clear();
    FUpjongItem.reset();
}

bool TDailyJisuSPVST::Exists(TDate ADate) const {
    return FDic.count(DayKey(ADate)) > 0;
}

TJisuSPData TDailyJisuSPVST::GetFocusedItem() const {
    const TJisuSPData* d = RowData(FocusedNode());
    return d ? *d : TJisuSPData();
}

// Takes the row out of the index when its node goes. The record is cleared last, as its date is
// needed for the lookup.
void TDailyJisuSPVST::VSTFreeNode(PVirtualNode ANode) {
    auto* row = NodeData<TJisuRow>(ANode);
    if (!row) return;
    if (row->Data.IsValid()) {
        const auto it = FDic.find(DayKey(row->Data.T));
        // The entry goes only if it still points to this node; a newer row for the same day keeps
        // its own.
        if (it != FDic.end() && it->second == ANode) FDic.erase(it);
    }
    row->Data.Clear();
}

// Column 1 has no case of its own and falls to the default, which leaves it blank.
void TDailyJisuSPVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    const TJisuSPData* d = RowData(ANode);
    if (!d) return;
    switch (AColumn) {
        case 0:
            ACellText = ShortDateText(d->T);
            break;
        case 2:
            ACellText = KorUnitAmountText(d->F);
            break;
        case 3:
            ACellText = KorUnitAmountText(d->K);
            break;
        case 4:
            ACellText = KorUnitAmountText(d->R);
            break;
        case 5:
            // The amount is in millions, and a million millions make 1조: 12,345,678 becomes
            // 12.345678, shown with one decimal.
            ACellText = GetCommaValueText(d->money / 1000000.0, 1, false, "조");
            break;
        default:
            ACellText.clear();
            break;
    }
}

void TDailyJisuSPVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, TVSTTextType) {
    const TJisuSPData* d = RowData(ANode);
    if (!d) return;
    switch (AColumn) {
        case 2:
            MyPaintText(ATargetCanvas, d->F, kUpColor, kDownColor);
            break;
        case 3:
            MyPaintText(ATargetCanvas, d->K, kUpColor, kDownColor);
            break;
        case 4:
            MyPaintText(ATargetCanvas, d->R, kUpColor, kDownColor);
            break;
        default:
            break;
    }
}

// Appends a sign mark for the three investor columns, such as "-" for -1250, and keeps what ALook
// already holds.
void TDailyJisuSPVST::VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) {
    const TJisuSPData* d = RowData(ANode);
    if (!d || AColumn < 2 || AColumn > 4) return;
    // The sign the text colour follows.
    const double value = AColumn == 2 ? d->F : (AColumn == 3 ? d->K : d->R);
    ALook += value > 0 ? "+" : (value < 0 ? "-" : "0");
}

void TDailyJisuSPVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                         const TRect& ACellRect, TRect& AContentRect) {
    // Painted before the base call, so whatever the base draws in the cell lies over the date
    // shade.
    if (AColumn == 0) MyPaintBG(ATargetCanvas, kIndexGridDateColor, ACellRect);
    TVSTBase::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
}

void TDailyJisuSPVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int, int& AResult) {
    const TJisuSPData* a = RowData(ANode1);
    const TJisuSPData* b = RowData(ANode2);
    AResult = 0;
    if (!a || !b) return;
    // Reversed: the ascending order shows the newest day first.
    const int64_t da = DayKey(a->T), db = DayKey(b->T);
    // With day 45001 in the first node and 45000 in the second the result is -1, so the newer day
    // goes first.
    AResult = db < da ? -1 : (da < db ? 1 : 0);
}

void TDailyJisuSPVST::VSTHeaderClick(int AColumn, Qt::MouseButton AButton) {
    TVSTBase::VSTHeaderClick(AColumn, AButton);
    // VSTCompareNodes ignores the column, so whichever one is picked here the rows stay ordered by
    // day.
    CycleSortColumn(*this, AColumn);
}

// Reports the focused row rather than ANode, and nothing when no row has the focus. VSTNodeClick
// reports in the same way, so a handler must bear getting the same record twice.
void TDailyJisuSPVST::VSTFocusChanged(PVirtualNode ANode, int AColumn) {
    TVSTBase::VSTFocusChanged(ANode, AColumn);
    if (FIsDestroying || !FocusedNode() || !OnClick) return;
    OnClick(GetFocusedItem(), 0);
}

void TDailyJisuSPVST::VSTNodeClick(PVirtualNode ANode, int AColumn) {
    TVSTBase::VSTNodeClick(ANode, AColumn);
    if (FIsDestroying || !FocusedNode() || !OnClick) return;
    OnClick(GetFocusedItem(), 0);
}

void TDailyJisuSPVST::VSTKeyPress(char16_t& AKey) {
    TVSTBase::VSTKeyPress(AKey);
    // The base sees the key first; Enter and space are then zeroed so that they count as handled.
    if (AKey == u'\r' || AKey == u' ') AKey = 0;
}

// --- TStockIndexDataVST

TStockIndexDataVST::TStockIndexDataVST(TVirtualStringTree* AVST, TMarketType AMarketType)
    : TVSTBase(AVST), FMarketType(AMarketType) {
    FitLastColumnToRows(VST());
    // Needs FMarketType, which the initializer list has already set.
    FollowMarket();
    SetAutoRefreshSortInterval(10000);
    SetAutoRefreshInterval(500);
    // Neither timer runs in this grid, unlike the sector grid. AddOrUpdate therefore marks changed
    // rows itself, and sorting happens when a row is added or the list is loaded.
    SetAutoRefreshEnabled(false);
    SetAutoSortEnabled(false);
}

TStockIndexDataVST::~TStockIndexDataVST() {
    FIsDestroying = true;
    OnClick = nullptr;
    FSubscriptions.clear();
    FFeed.Stop();
    ClearRows();
}

// Switches the feed only. Rows of the former market stay until LoadData sweeps them out.
void TStockIndexDataVST::SetMarketType(TMarketType AMarketType) {
    if (AMarketType == FMarketType) return;
    FMarketType = AMarketType;
    FollowMarket();
}

void TStockIndexDataVST::FollowMarket() {
    // Stopped before anything else, so the former market's list no longer reaches the grid, even
    // when the new market has no list and the method returns early.
    FFeed.Stop();
    if (DataId() == 0) return;
    TFeedReactions<std::shared_ptr<TCustomItem<TStockIndexData>>> days;
    days.Changed = [this](const std::shared_ptr<TCustomItem<TStockIndexData>>& AItem) {
        AddOrUpdate(AItem->Data(), false, false);
    };
    // The item itself is handed over, so its key can still be read here for a record that is
    // leaving the list.
    days.Removed = [this](const std::shared_ptr<TCustomItem<TStockIndexData>>& AItem) {
        Remove(AItem->Data().Key());
    };
    days.Loaded = [this] { LoadData(); };
    days.Cleared = [this] {
        const TVSTUpdateScope update(*this);
        ClearRows();
    };
    FFeed.FollowDataId<TStockIndexData>(DataId(), "TStockIndexDataVST", std::move(days));
}

int TStockIndexDataVST::DataId() const {
    switch (FMarketType) {
        case TMarketType::mtKOSPI:
            return kStockIndexDataKospiId;
        case TMarketType::mtKOSDAQ:
            return kStockIndexDataKosdaqId;
        default:
            return 0;
    }
}

void TStockIndexDataVST::ClearRows() {
    Clear();
    FDic.clear();
}

const TStockIndexData* TStockIndexDataVST::RowData(PVirtualNode ANode) {
    const auto* row = NodeData<TIndexRow>(ANode);
    return row ? &row->Data : nullptr;
}

std::vector<std::string> TStockIndexDataVST::Keys() const {
    std::vector<std::string> keys;
    for (PVirtualNode node : Nodes())
        if (const TStockIndexData* d = RowData(node)) keys.push_back(d->Key());
    return keys;
}

// Slashes become dashes before parsing, so "2024/3/5" is read as 2024-3-5; "20240305" is caught by
// the second pattern. Text that fits neither, or a year before 1900, comes back untouched, blanks
// included.
std::string TStockIndexDataVST::DateCellText(const std::string& ADateText) {
    QString text = QString::fromStdString(ADateText).trimmed();
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    if (!date.isValid()) date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    if (!date.isValid() || date.year() < 1900) return ADateText;
    return ShortDateText(EncodeDateTime(date.year(), date.month(), date.day()));
}

void TStockIndexDataVST::AddOrUpdate(const TStockIndexData& AData, bool AIsBatch, bool /*AIsAddMode*/) {
    if (FIsDestroying || !AData.IsValid()) return;
    const std::string key = AData.Key();
    const auto it = FDic.find(key);
    TIndexRow* row = nullptr;
    if (it != FDic.end()) {
        row = NodeData<TIndexRow>(it->second);
        row->Data = AData;
        // Auto refresh is off here, so without this mark the new values would have no timer to
        // bring them to the screen.
        MarkRowChanged(it->second);
    } else {
        auto data = std::make_shared<TIndexRow>();
        data->Data = AData;
        data->HighlightTimeStamp = AIsBatch ? Now() : 0;
        row = data.get();
        FDic[key] = AddChild(std::move(data));
        if (!AIsBatch) SortVST(false);
    }
    // Tells the sweep in LoadData that the list still holds this row.
    row->TimeStamp = Now();
}

void TStockIndexDataVST::AddOrUpdate(const std::shared_ptr<TCustomItem<TStockIndexData>>& AItem,
                                     bool AIsBatch) {
    if (AItem) AddOrUpdate(AItem->Data(), AIsBatch, false);
}

void TStockIndexDataVST::Remove(const std::string& AKey) {
    if (FIsDestroying) return;
    const auto it = FDic.find(AKey);
    if (it == FDic.end()) return;
    PVirtualNode node = it->second;
    // The entry goes first, for VSTFreeNode searches FDic as well and must not erase it under this
    // iterator.
    FDic.erase(it);
    DeleteNode(node);
}

void TStockIndexDataVST::LoadData() {
    {
        const TVSTUpdateScope update(*this);
        ReloadStampedRows(
            &TIndexRow::TimeStamp,
            [this] {
                // Stays null for a market without a list; no row is stamped then and the sweep
                // leaves the grid empty.
                TStockIndexDataItems* items = nullptr;
                if (FMarketType == TMarketType::mtKOSPI) items = &StockIndexDataItemsKospi();
                if (FMarketType == TMarketType::mtKOSDAQ) items = &StockIndexDataItemsKosdaq();
                if (items)
                    for (const auto& item : items->ToArray()) AddOrUpdate(item, true);
            },
            &TIndexRow::HighlightTimeStamp);
        SortVST(true);
    }
    RefreshTreeview();
}

void TStockIndexDataVST::ClearEx() {
    ClearRows();
}

TStockIndexData TStockIndexDataVST::GetFocusedItem() const {
    const TStockIndexData* d = RowData(FocusedNode());
    return d ? *d : TStockIndexData();
}

// The key is computed from the record, so the record is reset only after the index entry has been
// dealt with.
void TStockIndexDataVST::VSTFreeNode(PVirtualNode ANode) {
    auto* row = NodeData<TIndexRow>(ANode);
    if (!row) return;
    if (row->Data.IsValid()) {
        const auto it = FDic.find(row->Data.Key());
        if (it != FDic.end() && it->second == ANode) FDic.erase(it);
    }
    row->Data = TStockIndexData();
}

void TStockIndexDataVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                        std::string&) {
    const TStockIndexData* d = RowData(ANode);
    if (!d) return;
    // The values count in units of 억, and 10,000 of them make 1조: 523,400 gives 52.34. The cast
    // comes before the division because whole-number division would lose the decimals.
    const auto trillions = [](uint32_t AValue) {
        return GetCommaValueText(static_cast<double>(AValue) / 10000.0, 1, true, "조");
    };
    switch (AColumn) {
        case 0:
            ACellText = DateCellText(d->DateText);
            break;
        case 1:
            ACellText = trillions(d->Inmoney1);
            break;
        case 2:
            ACellText = trillions(d->Inmoney2);
            break;
        case 3:
            ACellText = trillions(d->Inmoney3);
            break;
        case 4:
            ACellText = trillions(d->Inmoney4);
            break;
        case 5:
            ACellText = GetCommaValueText(d->Jisu, 2);
            break;
        default:
            ACellText.clear();
            break;
    }
}

void TStockIndexDataVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, TVSTTextType) {
    const TStockIndexData* d = RowData(ANode);
    // The index value is coloured by Debi, not by its own sign.
    if (d && AColumn == 5) MyPaintText(ATargetCanvas, d->Debi);
}

void TStockIndexDataVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                            const TRect& ACellRect, TRect& AContentRect) {
    if (AColumn == 0) MyPaintBG(ATargetCanvas, kIndexGridDateColor, ACellRect);
    TVSTBase::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
}

void TStockIndexDataVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int, int& AResult) {
    const TStockIndexData* a = RowData(ANode1);
    const TStockIndexData* b = RowData(ANode2);
    AResult = 0;
    if (!a || !b) return;
    // Compares the dates as text, second against first, so "20240305" comes before "20240304".
    // This equals date order as long as the texts share one zero-padded form.
    AResult = QString::compare(QString::fromStdString(b->DateText), QString::fromStdString(a->DateText),
                               Qt::CaseInsensitive);
}

void TStockIndexDataVST::VSTHeaderClick(int AColumn, Qt::MouseButton AButton) {
    // The order is by date only; a header click changes nothing.
    TVSTBase::VSTHeaderClick(AColumn, AButton);
}

// Sends a copy of the focused record, so the handler may keep it after the row is gone.
void TStockIndexDataVST::VSTFocusChanged(PVirtualNode ANode, int AColumn) {
    TVSTBase::VSTFocusChanged(ANode, AColumn);
    if (FIsDestroying || !FocusedNode() || !OnClick) return;
    OnClick(GetFocusedItem(), 0);
}

void TStockIndexDataVST::VSTNodeClick(PVirtualNode ANode, int AColumn) {
    TVSTBase::VSTNodeClick(ANode, AColumn);
    if (FIsDestroying || !FocusedNode() || !OnClick) return;
    OnClick(GetFocusedItem(), 0);
}

void TStockIndexDataVST::VSTKeyPress(char16_t& AKey) {
    TVSTBase::VSTKeyPress(AKey);
    // Cleared after the base has had the key, as in the sector grid.
    if (AKey == u'\r' || AKey == u' ') AKey = 0;
}

}  // namespace varnok
