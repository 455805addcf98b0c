/*
 * Keeps one row per search hit and supplies its texts, hints, order and colours. Hits arrive from
 * the feed or from LoadData, pass Shows, and go to AddOrUpate, which pairs a fresh node (a copy of
 * the hit plus its names) with the shared stock item. The handlers read both back through Row and
 * RowNode: signal values come from the node, scores and current prices from the stock item, and
 * the standard columns are left to TStockListVST. Partner, formula and mode must be set before
 * LoadData, since Shows decides by them.
 */
#include "listscreens/KWFilterStockVST.h"

#include <QHeaderView>

#include "datastore/DayMAItems.h"
#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/Format.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/ItemArrays.h"
#include "listscreens/PerfLogicVST.h"

namespace varnok {

namespace {

constexpr const char* kName = "TKWFilterStockVST";

// The designed display order of the shown columns (the two names first, shown to the administrator).
const std::map<int, int> kDesignedPositions = {
    {0, kwcol::ExpName},     {1, kwcol::FilterName}, {2, kwcol::SignalTime}, {3, stdcol::Name},
    {4, stdcol::ChangeRate}, {5, stdcol::DayCandle}, {6, stdcol::Close},     {7, kwcol::SignalPercnt},
    {8, stdcol::M},          {9, stdcol::F},         {10, stdcol::K},        {11, stdcol::Volume},
    {12, kwcol::TotalScore}, {13, kwcol::SPScore},   {14, kwcol::ChartScore}};

// Three-way comparison without subtracting: two signal times of one day differ by less than 1, so
// a difference cut to int would make them equal.
int Cmp(double A, double B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

// Any column other than the total and the chart score yields SPScore, so callers pass one of the
// three score columns and nothing else.
double ScoreOf(const TStockItem& AStock, int AColumn) {
    const TStockScoreData score = AStock.StockScoreData();
    switch (AColumn) {
        case kwcol::TotalScore:
            return score.TotalScore();
        case kwcol::ChartScore:
            return score.ChartScore;
        default:
            return score.SPScore;
    }
}

// The score badge: the score's band colour in a rounded box 2 pixels inside the cell.
void PaintScoreBadge(TCanvas& ACanvas, const TRect& ACellRect, double AScore) {
    MyPaintBG(ACanvas, GetScoreColor(100, AScore), GetInflatedRect(ACellRect, -2, -2), 80, true, 0x1FFFFFFF,
              1);
}

}  // namespace

// A signal of 9:05 today gives "09:05"; one of 7 March seen on a later day gives "3월 7일", without
// time or year. AToday may carry a time of day, as both sides are cut to their dates.
std::string KWSignalTimeText(TDateTime ASignalTime, TDateTime AToday) {
    const TDateTimeParts t = DecodeDateTime(ASignalTime);
    if (DateOf(ASignalTime) == DateOf(AToday)) return Format("%.2d:%.2d", {t.Hour, t.Minute});
    return Format("%d월 %d일", {t.Month, t.Day});
}

TVirtualStringTree* NewKWFilterStockTree(QWidget* AParent) {
    std::vector<TVSTColumn> columns = StandardStockColumns(TStockRowLayout::srlRanking);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    columns[kwcol::TotalScore] = {QStringLiteral("종합"), 46, Qt::AlignCenter};
    columns[kwcol::ChartScore] = {QStringLiteral("차트"), 46, Qt::AlignCenter};
    columns[kwcol::SPScore] = {QStringLiteral("수급"), 46, Qt::AlignCenter};
    // From here the order of the push_back calls fixes the column numbers. The standard set fills
    // 0 to 35, these three hidden columns take 36 to 38, and the next four land on SignalTime 39,
    // SignalPercnt 40, ExpName 41 and FilterName 42. An insertion in between would shift them away
    // from the kwcol constants.
    for (const char* caption : {"점수", "상승", "순번"}) columns.push_back({caption, 50, right, false});
    columns.push_back({QStringLiteral("시간"), 60, Qt::AlignCenter});
    columns.push_back({QStringLiteral("검출(%)"), 64, right});
    columns.push_back({QStringLiteral("파트너명"), 90, left, false});
    columns.push_back({QStringLiteral("검색식명"), 120, left, false});
    columns[stdcol::Name].Width = 90;
    auto* tree = new TVirtualStringTree(std::move(columns), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    tree->SetShowSortGlyphs(false);
    tree->SetSortColumn(kwcol::SignalTime);
    tree->SetSortDirection(sdDescending);
    return tree;
}

TKWFilterStockVST::TKWFilterStockVST(TVirtualStringTree* AVST)
    : TStockRecordVST(AVST, TStockRowLayout::srlRanking) {
    ApplyColumnPositions(VST(), kDesignedPositions);
    for (int c : {kwcol::TotalScore, kwcol::ChartScore, kwcol::SPScore}) ChangeColumnVisible(c, true);
    // The grid shows only the records of its own kind (Shows), however the list changes.
    TFeedReactions<std::shared_ptr<TCustomItem<TKWFilterStockData>>> reactions;
    reactions.Loaded = [this] { LoadData(); };
    // True asks for the highlight on a hit that arrives live; LoadData passes false, so a reload
    // does not light up the whole grid.
    reactions.Changed = [this](const std::shared_ptr<TCustomItem<TKWFilterStockData>>& AItem) {
        if (Shows(AItem->Data())) AddOrUpate(AItem->Data(), true);  // the filter timer filters
    };
    // The row is found by the hit's key, not the stock code, so another formula's hit on the same
    // stock keeps its row in administrator mode.
    reactions.Removed = [this](const std::shared_ptr<TCustomItem<TKWFilterStockData>>& AItem) {
        if (Shows(AItem->Data())) Remove(AItem->Data().Key());
    };
    FFeed.FollowDataId<TKWFilterStockData>(KWFilterStockItems().DataId(), kName, std::move(reactions));
    // This message is no change of a hit, so the feed's reactions do not cover it; the filter is
    // run again here.
    FSubscriptions.push_back(
        Subscribe<TMsgDayMAItemsLoaded>([this](const void*, const TMsgDayMAItemsLoaded&) {
            RunLogged(std::string(kName) + ".DayMAItemsLoaded", [this] { Filter(); });
        }));
    // Sorting runs at a tenth of the refresh rate, so a row whose value has just changed can stand
    // out of order for several refreshes.
    SetAutoRefreshSortInterval(5000);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    SetAutoSortEnabled(true);
    UpdateColumnSettings();
    // The flag is false already; the call is there to hide the two name columns that the designed
    // order puts in front.
    SetIsAdminMode(false);
}

// Changes the flag and the columns but not the rows; those follow at the next LoadData.
void TKWFilterStockVST::SetIsAdminMode(bool AValue) {
    FIsAdminMode = AValue;
    ChangeColumnVisible(kwcol::ExpName, AValue);
    ChangeColumnVisible(kwcol::FilterName, AValue);
}

void TKWFilterStockVST::UpdateColumnSettings() {
    if (!VST()) return;
    VST()->SetSortColumn(kwcol::SignalTime);
    VST()->SetSortDirection(sdDescending);
}

// Partner and formula must both match: a grid on partner "p1", formula 7 refuses "p1" with 8 as
// well as "p2" with 7.
bool TKWFilterStockVST::Shows(const TKWFilterStockData& AData) const {
    return FIsAdminMode || (AData.ExpId == FExpId && AData.FilterId == FKWFilterId);
}

void TKWFilterStockVST::AddOrUpate(const TKWFilterStockData& AData, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying) return;
    std::shared_ptr<TStockItem> stock = StockItems().StockItem(AData.StockCode);
    if (!stock) return;
    const std::string key = AData.Key();
    auto node = std::make_shared<TKWFilterStockNode>();
    node->Data = AData;
    node->ExpName = ExpertExItems().ExpName(AData.ExpId);
    node->KWFilterName = KWFilterItems().FilterName(AData.ExpId, AData.FilterId);
    // NodeOfCode gets the hit's key here, as that is what the rows are keyed by. The old node
    // belongs to the row until AddOrUpdateRow replaces it, so whatever is to be kept must be
    // copied before that call.
    if (const TKWFilterStockNode* old = RowNode(Row(NodeOfCode(key)))) {
        // A name the lists no longer give stays as the row had it.
        if (node->ExpName.empty()) node->ExpName = old->ExpName;
        if (node->KWFilterName.empty()) node->KWFilterName = old->KWFilterName;
        node->No = old->No;
    } else {
        // The row is not added yet, so with 4 rows standing the new one gets 5. Later updates keep
        // that number, even when other rows have gone.
        node->No = RowCount() + 1;
    }
    AddOrUpdateRow(key, std::move(stock), std::move(node), AUpdateHighlightTimeStamp);
}

void TKWFilterStockVST::LoadData() {
    // Rows that the callback does not add again are swept out, which also clears the previous
    // formula's hits when the window is shown for another one.
    ReloadRows([this] {
        KWFilterStockItems().Iterate([this](const TKWFilterStockItems::TItemPtr& AItem, bool&) {
            if (Shows(AItem->Data())) AddOrUpate(AItem->Data(), false);
        });
    });
}

bool TKWFilterStockVST::RowMatches(const TStockRow& ARow) const {
    // Works on a copy, so the real row keeps its key. With the key "p1|7|005930|" left in place, a
    // search for "p1" could match every hit of that partner instead of a stock.
    TStockRow byStock = ARow;
    byStock.StockCode = ARow.StockItem ? ARow.StockItem->StockCode() : std::string();
    return TStockListVST::RowMatches(byStock);
}

// Gives the hit held by the row, not the stock; a row without a node gives an empty text.
std::string TKWFilterStockVST::RowItemJson(const TStockRow& ARow) const {
    const TKWFilterStockNode* node = RowNode(&ARow);
    return node ? node->Data.ToJson(true) : std::string();
}

// ---- handlers

void TKWFilterStockVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                       std::string& AStaticText) {
    const TStockRow* row = Row(ANode);
    const TKWFilterStockNode* node = RowNode(row);
    if (!node || !row->StockItem) return;
    const TStockItem& s = *row->StockItem;
    switch (AColumn) {
        case kwcol::TotalScore:
        case kwcol::ChartScore:
        case kwcol::SPScore:
            ACellText = GetCommaValueText(ScoreOf(s, AColumn), 1);
            break;
        case kwcol::SignalTime:
            // Today is asked at every call, so after midnight yesterday's hits turn from a time
            // into a date without a reload.
            ACellText = KWSignalTimeText(node->Data.SignalTime, Today());
            break;
        case kwcol::SignalPercnt:
            ACellText = GetCommaValueText(node->Data.Percnt(s.Candle().C), 2, false, "%", true);
            break;
        case kwcol::ExpName:
            ACellText = node->ExpName;
            break;
        case kwcol::FilterName:
            ACellText = node->KWFilterName;
            break;
        default:
            // Columns below 33 are the standard ones. The hidden columns 36 to 38 get no text.
            if (AColumn < kwcol::TotalScore)
                TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
            break;
    }
}

void TKWFilterStockVST::VSTGetHint(PVirtualNode ANode, int AColumn, std::string& AHintText) {
    const TStockRow* row = Row(ANode);
    const TKWFilterStockNode* node = RowNode(row);
    if (!node || !row->StockItem) return;
    // The cell shows either the time or the date, so the hint gives the full signal time. Other
    // columns repeat their cell text, and the name adds the stock's state in brackets when there
    // is one.
    if (AColumn == kwcol::SignalTime) {
        AHintText = DateTimeToText(node->Data.SignalTime, false);
        return;
    }
    std::string staticText;
    VSTGetCellText(ANode, AColumn, AHintText, staticText);
    if (AColumn == stdcol::Name) {
        const std::string state = row->StockItem->StockStateText();
        if (!state.empty()) AHintText = Format("%s [%s]", {AHintText, state});
    }
}

void TKWFilterStockVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    // Set first, so that rows lacking a node or a stock compare as equal.
    AResult = 0;
    const TStockRow* r1 = Row(ANode1);
    const TStockRow* r2 = Row(ANode2);
    const TKWFilterStockNode* n1 = RowNode(r1);
    const TKWFilterStockNode* n2 = RowNode(r2);
    if (!n1 || !n2 || !r1->StockItem || !r2->StockItem) return;
    switch (AColumn) {
        // Without a sort column (-1) the grid still sorts, as SortsWithoutColumn returns true; the
        // signal time then decides.
        case -1:
        case kwcol::SignalTime:
            AResult = Cmp(n1->Data.SignalTime, n2->Data.SignalTime);
            break;
        case kwcol::SignalPercnt:
            AResult =
                Cmp(n1->Data.Percnt(r1->StockItem->Candle().C), n2->Data.Percnt(r2->StockItem->Candle().C));
            break;
        case kwcol::ExpName:
            AResult = itemarrays::CompareTextAscii(n1->ExpName, n2->ExpName);
            break;
        case kwcol::FilterName:
            AResult = itemarrays::CompareTextAscii(n1->KWFilterName, n2->KWFilterName);
            break;
        default:
            // The three scores are drawn by this class but compared by the base, hence the limit
            // at SPScore. Columns 36 to 38 keep the result 0.
            if (AColumn <= kwcol::SPScore) TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
            break;
    }
}

void TKWFilterStockVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                     TVSTTextType ATextType) {
    const TStockRow* row = Row(ANode);
    const TKWFilterStockNode* node = RowNode(row);
    if (!node || !row->StockItem) return;
    if (ATextType == TVSTTextType::ttNormal) {
        // This range test, like the one in VSTBeforeCellPaint, relies on the three score columns
        // being adjacent (33 to 35). Returning here keeps the base from changing the white bold
        // text that stands on the badge.
        if (AColumn >= kwcol::TotalScore && AColumn <= kwcol::SPScore) {
            ATargetCanvas.FontColor = clWhite;
            MyPaintFontBold(&ATargetCanvas);
            return;
        }
        if (AColumn == kwcol::SignalPercnt) {
            // The colour follows the sign of the whole-number change, not the percentage: a rise
            // of 1 on a price of 50,000 is just 0.002% but still takes kUpColor. No change leaves
            // the canvas colour as it was.
            const int64_t change = node->Data.Change(row->StockItem->Candle().C);
            if (change > 0)
                ATargetCanvas.FontColor = kUpColor;
            else if (change < 0)
                ATargetCanvas.FontColor = kDownColor;
            return;
        }
    }
    TStockListVST::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
}

void TKWFilterStockVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                           const TRect& ACellRect, TRect& AContentRect) {
    const TStockRow* row = Row(ANode);
    // The badge goes down before the base paints, so whatever the base draws in the cell lies
    // above it. The scores need the stock alone, so no node is checked.
    if (row && row->StockItem && AColumn >= kwcol::TotalScore && AColumn <= kwcol::SPScore)
        PaintScoreBadge(ATargetCanvas, ACellRect, ScoreOf(*row->StockItem, AColumn));
    TStockListVST::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
}

}  // namespace varnok
