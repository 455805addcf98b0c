/*
 * Shows one of four score lists as a stock grid, with the score type choosing the list, the extra
 * columns and the figure in the score column. The list supplies only stock codes: rows hold the
 * stock, and its current scores are read from there each time a cell is compared, written or
 * painted. WithScoreList is the one place that maps a type to its list, and GridScore the one that
 * maps it to its figure. Columns before scorecol::Total are left to the base grid throughout.
 */
#include "listscreens/StockScoreVST.h"

#include "datastore/DataItems.h"
#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

namespace {

template <class T>
int Cmp(const T& A, const T& B) {
    // Needs only operator<. For 70 and 82 it gives -1, for 82 and 70 it gives 1, and it gives 0
    // when neither is less than the other.
    return A < B ? -1 : (B < A ? 1 : 0);
}

// Calls AProc with the list of the score type.
template <class F>
void WithScoreList(TStockScoreType AType, const F& AProc) {
    // The list is passed to a callable instead of being returned, so the lists need not share a
    // type; the callable must compile for all four. A value outside the enumerators calls nothing,
    // which is why callers that fetch a number start it at 0.
    switch (AType) {
        case TStockScoreType::ssChart:
            AProc(StockScoreChartItems());
            break;
        case TStockScoreType::ssSP:
            AProc(StockScoreSPItems());
            break;
        case TStockScoreType::ssTotal:
            AProc(StockScoreTotalItems());
            break;
        case TStockScoreType::ssTotalChange:
            AProc(StockScoreChangeItems());
            break;
    }
}

}  // namespace

int StockScoreTypeToDataId(TStockScoreType AType) {
    int id = 0;
    WithScoreList(AType, [&id](const auto& AList) { id = AList.DataId(); });
    return id;
}

TVirtualStringTree* NewStockScoreTree(TStockScoreType AType, QWidget* AParent) {
    // The score columns are appended behind the standard ones, and their places must agree with
    // the scorecol constants. The change column comes last and only for ssTotalChange, so the
    // other indexes are the same in all four trees.
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlStandard);
    cols[stdcol::FK].Text = "외국인+기관";
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    cols.push_back({"종합점수", 60, right, false});
    cols.push_back({"차트점수", 60, right, false});
    cols.push_back({"수급점수", 60, right, false});
    cols.push_back({"점수", 52, Qt::AlignCenter, true});
    const bool change = AType == TStockScoreType::ssTotalChange;
    if (change) cols.push_back({"상승", 52, right, true});
    cols[stdcol::M].Visible = false;
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    // The change grid opens with the largest rise on top, the others with the highest score.
    tree->SetSortColumn(change ? scorecol::Change : scorecol::Score);
    tree->SetSortDirection(sdDescending);
    return tree;
}

TStockScoreVST::TStockScoreVST(TVirtualStringTree* AVST, TStockScoreType AStockScoreType)
    : TStockRecordVST(AVST, TStockRowLayout::srlStandard), FStockScoreType(AStockScoreType) {
    if (TVirtualStringTree* vst = VST()) {
        std::vector<int> order = {stdcol::Name,       scorecol::Score,   stdcol::F,     stdcol::K,
                                  stdcol::ChangeRate, stdcol::DayCandle, stdcol::Close, stdcol::Volume};
        // The change column goes right after the name, pushing the score from position 1 to 2. The
        // test asks the tree, not the score type, so a column that does not exist is never moved.
        if (vst->IsValidColumn(scorecol::Change)) order.insert(order.begin() + 1, scorecol::Change);
        for (size_t i = 0; i < order.size(); ++i) vst->SetColumnPosition(order[i], static_cast<int>(i));
    }
    TFeedReactions<std::string> reactions;
    reactions.Loaded = [this] { LoadData(); };
    // The feed delivers only the stock code. The new score need not be passed along, because it is
    // read from the stock item when the row is drawn.
    reactions.Changed = [this](const std::string& AStockCode) {
        AddOrUpdate(AStockCode, true);  // a new row is highlighted, an existing one refreshed
    };
    reactions.Removed = [this](const std::string& AStockCode) { Remove(AStockCode); };
    FFeed.FollowDataIdKeys(DataId(), "TStockScoreVST", std::move(reactions));
    SubscribeStockMessages(false);
    SetAutoRefreshSortInterval(5000);
    SetAutoSortEnabled(true);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
}

int TStockScoreVST::ItemCount() const {
    int n = 0;
    // This counts list entries, including those whose stock is unknown and which therefore have no
    // row, so it can be higher than the number of rows.
    WithScoreList(FStockScoreType, [&n](const auto& AList) { n = AList.Count(); });
    return n;
}

void TStockScoreVST::AddOrUpdate(const std::shared_ptr<TStockItem>& AItem, bool AUpdateHighlightTimeStamp) {
    AddOrUpdateStockRow(AItem, AUpdateHighlightTimeStamp);
}

void TStockScoreVST::AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp) {
    // A code without a stock in the master is skipped without notice, since a row cannot show
    // anything without its stock.
    if (auto stock = StockItems().Find(AStockCode)) AddOrUpdate(stock, AUpdateHighlightTimeStamp);
}

void TStockScoreVST::Remove(const std::shared_ptr<TStockItem>& AItem) {
    if (AItem) Remove(AItem->StockCode());
}

void TStockScoreVST::LoadData() {
    if (FIsDestroying) return;
    ReloadRows([this] {
        WithScoreList(FStockScoreType, [this](const auto& AList) {
            // False marks these as loaded rows, unlike the true passed for a pushed change, so a
            // reload does not highlight the list.
            AList.Iterate([this](const auto& AItem, bool&) { AddOrUpdate(AItem->Data().StockCode, false); });
        });
    });
}

double TStockScoreVST::GridScore(const TStockItem& AStockItem) const {
    const TStockScoreData score = AStockItem.StockScoreData();
    switch (FStockScoreType) {
        case TStockScoreType::ssChart:
            return score.ChartScore;
        case TStockScoreType::ssSP:
            return score.SPScore;
        // Covers ssTotal and ssTotalChange: the change grid also shows the total in its score
        // column and keeps the rise in a column of its own.
        default:
            return score.TotalScore();
    }
}

void TStockScoreVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    // Set first so that each early return below, such as the one for a row without a stock, means
    // equal.
    AResult = 0;
    if (AColumn < scorecol::Total) {
        TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
        return;
    }
    const TStockRow* r1 = Row(ANode1);
    const TStockRow* r2 = Row(ANode2);
    if (!r1 || !r2 || !r1->StockItem || !r2->StockItem) return;
    const TStockItem& s1 = *r1->StockItem;
    const TStockItem& s2 = *r2->StockItem;
    const TStockScoreData d1 = s1.StockScoreData(), d2 = s2.StockScoreData();
    const double cr1 = s1.ChangeRatePercnt(), cr2 = s2.ChangeRatePercnt();
    switch (AColumn) {
        case scorecol::Total:
            AResult = Cmp(d1.TotalScore(), d2.TotalScore());
            break;
        case scorecol::Chart:
            AResult = Cmp(d1.ChartScore, d2.ChartScore);
            break;
        case scorecol::SP:
            AResult = Cmp(d1.SPScore, d2.SPScore);
            break;
        case scorecol::Score:
            AResult = Cmp(GridScore(s1), GridScore(s2));
            // Supply/demand scores that tie are separated by the FK figure first; the other grids
            // go straight to the change rate.
            if (AResult == 0 && FStockScoreType == TStockScoreType::ssSP) {
                AResult = Cmp(s1.SPData().FK(), s2.SPData().FK());
                if (AResult == 0) AResult = Cmp(cr2, cr1);  // reversed: the higher rate first
            }
            // This decides ties for the chart and total grids. For ssSP it changes nothing,
            // because a result still at 0 here means the two rates have already compared equal.
            if (AResult == 0) AResult = Cmp(cr1, cr2);
            break;
        case scorecol::Change:
            // Equal rises fall back to the total score and then to the change rate. With a rise of
            // 5 on both sides and totals of 70 and 82, the second line gives -1 and the rate is
            // not consulted.
            AResult = Cmp(d1.ScoreChange, d2.ScoreChange);
            if (AResult == 0) AResult = Cmp(d1.TotalScore(), d2.TotalScore());
            if (AResult == 0) AResult = Cmp(cr1, cr2);
            break;
        default:
            break;
    }
}

void TStockScoreVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                    std::string& AStaticText) {
    if (AColumn < scorecol::Total) {
        TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
        return;
    }
    const TStockRow* row = Row(ANode);
    // Without a stock the text stays as the caller passed it in.
    if (!row || !row->StockItem) return;
    const TStockScoreData score = row->StockItem->StockScoreData();
    switch (AColumn) {
        case scorecol::Total:
            ACellText = GetCommaValueText(score.TotalScore(), 1);
            break;
        case scorecol::Chart:
            ACellText = GetCommaValueText(score.ChartScore, 1);
            break;
        case scorecol::SP:
            ACellText = GetCommaValueText(score.SPScore, 1);
            break;
        case scorecol::Score:
            // Uses the same GridScore as the sort and the badge, so the number shown, its order
            // and its colour cannot disagree.
            ACellText = GetCommaValueText(GridScore(*row->StockItem), 1);
            break;
        case scorecol::Change:
            ACellText = GetCommaValueText(score.ScoreChange, 1, false, "", true);
            break;
        default:
            break;
    }
}

void TStockScoreVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                  TVSTTextType ATextType) {
    // Static text is left to the base grid even in the score columns, so the fonts set below apply
    // to the main text only.
    if (AColumn < scorecol::Total || ATextType == TVSTTextType::ttStatic) {
        TStockListVST::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
        return;
    }
    const TStockRow* row = Row(ANode);
    if (!row || !row->StockItem) return;
    // Bold marks the column whose figure the score column repeats. The conditions mirror the cases
    // of GridScore, so a change to one needs the same change to the other.
    const bool total =
        FStockScoreType == TStockScoreType::ssTotal || FStockScoreType == TStockScoreType::ssTotalChange;
    switch (AColumn) {
        case scorecol::Total:
            if (total) MyPaintFontBold(&ATargetCanvas);
            break;
        case scorecol::Chart:
            if (FStockScoreType == TStockScoreType::ssChart) MyPaintFontBold(&ATargetCanvas);
            break;
        case scorecol::SP:
            if (FStockScoreType == TStockScoreType::ssSP) MyPaintFontBold(&ATargetCanvas);
            break;
        case scorecol::Score:
            MyPaintFontBold(&ATargetCanvas);
            ATargetCanvas.FontColor = clWhite;
            break;
        case scorecol::Change:
            MyPaintFontBold(&ATargetCanvas);
            MyPaintText(ATargetCanvas, row->StockItem->StockScoreData().ScoreChange, kUpColor, kDownColor);
            break;
        default:
            break;
    }
}

void TStockScoreVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                        const TRect& ACellRect, TRect& AContentRect) {
    // The base grid paints first; called after the badge, it could paint its background over it.
    TStockListVST::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
    if (AColumn != scorecol::Score) return;
    const TStockRow* row = Row(ANode);
    if (!row || !row->StockItem) return;
    const double score = GridScore(*row->StockItem);
    if (score <= 0) return;  // no badge: the cell stays white
    // Inflating by -2 shrinks the rectangle by 2 on each side, so a cell of 52 by 24 gets a badge
    // of 48 by 20 and neighbouring badges do not touch.
    MyPaintBG(ATargetCanvas, GetScoreColor(100, score), GetInflatedRect(ACellRect, -2, -2), 80, true, clNone,
              1);
}

}  // namespace varnok
