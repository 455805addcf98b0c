/*
 * Fills the grid of one company's daily net buying by investor group, with close, rate and volume
 * beside it. The table kColumns drives the tree's captions, the display order and the field a
 * column reads. Records arrive through LoadData or the stock's change events, pass through
 * AddOrUpdate, which makes sure they have a time, and become rows keyed by that time. Text and
 * colour both come from ColumnValue, so they agree on the live figures of today's row.
 * ExecSpringColumnsFull spreads the columns over the window's width.
 */
#include "listscreens/SPDetailVST.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <cmath>
#include <cstdlib>

#include "datastore/StockItems.h"
#include "foundation/Core.h"
#include "foundation/CustomItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

namespace {

// One line of the column table. The line's index is the column's logical number, used by the cell
// methods; Position is the place where it is displayed.
struct TDetailColumn {
    const char* Caption;
    bool Visible;
    int Position;
    double TSPDetail::*Field;  // null: the date, the close, the rate, the volume
};

// The lines must keep their order: kCloseColumn, kRateColumn and kVolumeColumn are the indexes 17,
// 18 and 19 of the last three. The positions must use each number from 0 to 19 once, since the
// constructor turns them into a list by position.
const TDetailColumn kColumns[TSPDetailVST::kColumnCount] = {
    {"날짜", true, 0, nullptr},
    {"외국계", false, 4, &TSPDetail::M},
    {"외국인", true, 5, &TSPDetail::F},
    {"기관", true, 7, &TSPDetail::K},
    {"개인", true, 6, &TSPDetail::R},
    {"금융투자", true, 8, &TSPDetail::FI},
    {"보험", true, 9, &TSPDetail::IR},
    {"투신", true, 10, &TSPDetail::IT},
    {"사모펀드", true, 11, &TSPDetail::PF},
    {"은행", true, 12, &TSPDetail::BK},
    {"기타금융", true, 13, &TSPDetail::EF},
    {"연기금", true, 14, &TSPDetail::FD},
    {"기타", true, 15, &TSPDetail::ET},
    {"프로그램", true, 17, &TSPDetail::PR},
    {"", false, 18, &TSPDetail::GV},
    {"", false, 19, &TSPDetail::FR},
    {"내외국인", false, 16, &TSPDetail::FN},
    {"종가", true, 1, nullptr},
    {"등락률(%)", true, 2, nullptr},
    {"거래량", true, 3, nullptr},
};

constexpr int kDesignMinWidth = 50;
constexpr TColor kEvenRowBack = 0x00F2F2F2;

}  // namespace

TVirtualStringTree* NewSPDetailTree(QWidget* AParent) {
    std::vector<TVSTColumn> columns;
    for (const TDetailColumn& c : kColumns)
        columns.push_back({QString::fromUtf8(c.Caption), 70, Qt::AlignRight | Qt::AlignVCenter, c.Visible});
    columns[0].Width = 80;
    columns[0].Alignment = Qt::AlignCenter;
    auto* tree = new TVirtualStringTree(std::move(columns), AParent);
    tree->SetSortColumn(0);
    // Ascending puts the newest day on top, because VSTCompareNodes ranks the later day as the
    // smaller one.
    tree->SetSortDirection(sdAscending);
    return tree;
}

TSPDetailVST::TSPDetailVST(TVirtualStringTree* AVST)
    : TCompanyKeyedVST(AVST), FMinWidths(kColumnCount, kDesignMinWidth) {
    if (TVirtualStringTree* vst = VST()) {
        // The designed display order, placed from the first position on.
        std::vector<int> byPosition(kColumnCount);
        // Turns the table round, from column to position into position to column: the close is
        // column 17 with position 1, so byPosition[1] becomes 17. Placing from left to right then
        // leaves the positions already filled undisturbed.
        for (int c = 0; c < kColumnCount; ++c) byPosition[static_cast<size_t>(kColumns[c].Position)] = c;
        for (int pos = 0; pos < kColumnCount && pos < vst->ColumnCount(); ++pos)
            vst->SetColumnPosition(byPosition[static_cast<size_t>(pos)], pos);
    }
    SubscribeFrameMessages("TSPDetailVST");
    FSubscriptions.push_back(
        Subscribe<TMsgSPDetailReceived>([this](const void*, const TMsgSPDetailReceived& AMsg) {
            // The message can concern any stock; those for another one, or arriving while no stock
            // is chosen, are dropped.
            if (FStockCode.empty() || AMsg.Value().StockCode != FStockCode) return;
            RunLogged("TSPDetailVST.Received", [this] { LoadData(); });
        }));
    // A change of the item updates or adds its days without a reload, unlike the message above,
    // which rebuilds the rows. The item may be null here; AddOrUpdate checks for that.
    SubscribeStockItemChange(SPDetailItems().DataId(), "TSPDetailVST",
                             [this] { AddOrUpdate(SPDetailItems().Item(FStockCode), false); });
}

void TSPDetailVST::AddOrUpdate(const TSPDetail& ASPDetail, bool AIsBatch) {
    if (FIsDestroying) return;
    // Works on a copy, so a time filled in below does not alter the caller's record, which may be
    // the list's own.
    TSPDetail data = ASPDetail;
    if (data.T == 0) data.T = StockItems().GetLastTradeTime(FStockCode);
    // Without a time of its own or of the stock the record would show a day that never was.
    if (!(data.T > 0)) {
        MyDebug().DebugOutput("TSPDetailVST.AddOrUpdate|no time|%s", {FStockCode}, true);
        return;
    }
    AddOrUpdateRow(data.T, data, AIsBatch);
}

void TSPDetailVST::AddOrUpdate(const TSPDetailItems::TItemPtr& AItem, bool AIsBatch) {
    if (!AItem) return;
    for (const TSPDetail& day : AItem->Data().Arrays) AddOrUpdate(day, AIsBatch);
}

void TSPDetailVST::Remove(TDateTime ADate) {
    RemoveKey(ADate);
}

void TSPDetailVST::LoadData() {
    Reload([this] { AddOrUpdate(SPDetailItems().Item(FStockCode), true); });
}

bool TSPDetailVST::IsToday(const TSPDetail& AData) const {
    // The whole part of a date value is the day and the fraction the time of day, so 46000.4 and
    // 46000.9 both count as day 46000.
    return std::floor(AData.T) == std::floor(Today());
}

// Today's close and rate come from the stock master, and earlier days use the record. The volume
// is the record's own even for today. The date column and numbers outside the table give 0.
double TSPDetailVST::ColumnValue(const TSPDetail& AData, int AColumn) const {
    if (AColumn == kCloseColumn)
        return IsToday(AData) ? static_cast<double>(StockItems().GetC(FStockCode))
                              : static_cast<double>(AData.C);
    if (AColumn == kRateColumn) return IsToday(AData) ? StockItems().GetCR(FStockCode) : AData.CR;
    if (AColumn == kVolumeColumn) return static_cast<double>(AData.V);
    if (AColumn > 0 && AColumn < kColumnCount && kColumns[AColumn].Field)
        return AData.*kColumns[AColumn].Field;
    return 0;
}

void TSPDetailVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    ACellText.clear();
    const TNode* row = Row(ANode);
    if (!row || FStockCode.empty() || AColumn < 0 || AColumn >= kColumnCount) return;
    const TSPDetail& d = row->Data;
    if (AColumn == 0) {
        ACellText = DateToText(d.T, true);
        return;
    }
    // The same call decides the colour in VSTPaintText, so the sign shown and the colour cannot
    // come from different sources.
    const double value = ColumnValue(d, AColumn);
    if (AColumn == kCloseColumn || AColumn == kVolumeColumn)
        ACellText = GetCommaValueText(value, 0);
    else if (AColumn == kRateColumn)
        ACellText = GetCommaValueText(value, 2, false, "%", true);
    else
        ACellText = GetCommaValueText(value, 0, false, "", true);
}

// Ignores the column, so the rows stay in date order whichever column is sorted. Day 46002 against
// day 46001 gives -1, which puts the later day first; two times on the same day give 0.
void TSPDetailVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int, int& AResult) {
    AResult = 0;
    const TNode* r1 = Row(ANode1);
    const TNode* r2 = Row(ANode2);
    if (!r1 || !r2) return;
    const double d1 = std::floor(r1->Data.T), d2 = std::floor(r2->Data.T);
    AResult = d1 > d2 ? -1 : (d1 < d2 ? 1 : 0);
}

void TSPDetailVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                TVSTTextType ATextType) {
    if (PaintStaticText(ATargetCanvas, ATextType)) return;
    const TNode* row = Row(ANode);
    if (!row) return;
    // Signed figures take the up and down colours: the group columns 1 to 16 and the rate. Date,
    // close and volume keep the text colour they have.
    if ((AColumn >= 1 && AColumn <= 16) || AColumn == kRateColumn)
        MyPaintText(ATargetCanvas, ColumnValue(row->Data, AColumn), kUpColor, kDownColor);
}

void TSPDetailVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                      const TRect& ACellRect, TRect&) {
    if (!IsNode(ANode)) return;
    // The stripe comes first so that the column colours below are painted over it. The cases use
    // logical column numbers, not display positions: column 12 stands at position 15.
    if (ANode->Index % 2 == 0) MyPaintBG(ATargetCanvas, kEvenRowBack, ACellRect);
    switch (AColumn) {
        case 2:
            MyPaintBG(ATargetCanvas, 0x00C1FFFF, ACellRect);
            break;
        case 3:
        case 12:
            MyPaintBG(ATargetCanvas, 0x00FFF2DF, ACellRect);
            break;
        case 4:
            MyPaintBG(ATargetCanvas, 0x00FFF2FE, ACellRect);
            break;
        default:
            break;
    }
}

// Does nothing on a click, so the sort set by NewSPDetailTree is left alone.
void TSPDetailVST::VSTHeaderClick(int, Qt::MouseButton) {}

void TSPDetailVST::VSTShortenString(PVirtualNode ANode, int AColumn, const std::string&, std::string& AResult,
                                    bool& ADone) {
    const TNode* row = Row(ANode);
    if (AColumn != 0 || !row) return;
    // A cut date ("2026-1…") names no day; the rows are the latest days, so month and day suffice.
    const std::string date = DateToText(row->Data.T, true);
    if (date.size() <= 5) return;
    // Keeps the last five characters, the month and day: "2026-01-15" becomes "01-15". A text of
    // five or fewer has nothing to cut and leaves ADone untouched.
    AResult = date.substr(date.size() - 5);
    ADone = true;
}

int TSPDetailVST::ShortDateWidth() const {
    const TVirtualStringTree* vst = VST();
    if (!vst) return 0;
    // The cell paints its text 4 pixels in from either side; a pixel more each side for the grid lines.
    return QFontMetrics(vst->font()).horizontalAdvance(QStringLiteral("00-00")) + 2 * 4 + 2;
}

int TSPDetailVST::ColumnMinWidth(int AColumn) const {
    return AColumn >= 0 && AColumn < kColumnCount ? FMinWidths[static_cast<size_t>(AColumn)] : 0;
}

// Stores the width without touching the tree; it takes effect at the next ExecSpringColumnsFull.
// Negative widths become 0 and unknown columns are ignored.
void TSPDetailVST::SetColumnMinWidth(int AColumn, int AWidth) {
    if (AColumn >= 0 && AColumn < kColumnCount)
        FMinWidths[static_cast<size_t>(AColumn)] = std::max(AWidth, 0);
}

void TSPDetailVST::ExecSpringColumnsFull() {
    TVirtualStringTree* vst = VST();
    if (!vst || vst->ColumnCount() == 0) return;
    std::vector<int> visible;  // in display order
    int minSum = 0;
    // Walks the display positions rather than the column numbers, so that the last entry is the
    // rightmost visible column, the one that takes the remainder.
    for (int pos = 0; pos < vst->ColumnCount(); ++pos) {
        const int c = vst->header()->logicalIndex(pos);
        if (c < 0 || !vst->ColumnVisible(c)) continue;
        visible.push_back(c);
        minSum += ColumnMinWidth(c);
    }
    if (visible.empty()) return;
    const int count = static_cast<int>(visible.size());
    const int extra = vst->contentsRect().width() - minSum - kScrollBarRoom;
    const int last = visible.back();
    if (std::abs(extra) < count) {
        vst->SetColumnWidth(last, vst->ColumnWidth(last) + extra);
        return;
    }
    // With 16 visible columns at a minimum of 50 and a width of 922, extra is 922 - 800 - 22 =
    // 100: each column gets 50 + 6 and the last one 4 more, 900 in all. Division rounds towards
    // zero, so a shortfall works alike: an extra of -100 gives 44 each and 40 for the last.
    for (int c : visible) vst->SetColumnWidth(c, ColumnMinWidth(c) + extra / count);
    vst->SetColumnWidth(last, vst->ColumnWidth(last) + extra % count);
    // A narrow window shares a shortfall too: the date keeps room for its month and day, the grid
    // scrolls sideways for the rest.
    if (vst->ColumnVisible(0) && vst->ColumnWidth(0) < ShortDateWidth())
        vst->SetColumnWidth(0, ShortDateWidth());
}

}  // namespace varnok
