/*
 * Shows the new highs of one period as a two-level tree, with a title row per kind and the stocks
 * below it. List events and the full load both go through AddOrUpdate, which finds or creates the
 * title and then the stock row under keys made by Key. FTitleDic and FDic map those keys to nodes,
 * so a repeated stock updates its row. Filtering, title order, cell text and sorting are supplied
 * as overrides for the pick list base, and they read the current values from the row's stock item.
 */
#include "listscreens/HPriceVST.h"

#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/Format.h"
#include "foundation/JsonUtil.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"
#include "listscreens/TopPicksVST.h"

namespace varnok {

namespace {

// Needs only operator< and yields -1, 0 or 1. Floating-point values that cannot be ordered, such
// as NaN, come out as equal.
template <class T>
int Cmp(const T& A, const T& B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

// The new-high lists of every period and kind: the grid reloads with any of them.
const std::vector<int> kNewHighIds = {110, 111, 114, 115, 116, 117};

// How far the price stands from a high, in percent (0 without a high).
double FromHigh(double AClose, double AHigh) {
    // A close of 9,500 against a high of 10,000 gives -5. The test on the high also keeps the
    // division from running with zero.
    return AHigh > 0 ? (AClose - AHigh) / AHigh * 100 : 0;
}

std::string HighStaticText(TCandleValueType AType, double AClose, double AHigh) {
    return Format("%s (%.1n%%)", {CandleValueTypeToSymbol(AType), FromHigh(AClose, AHigh)});
}

// The last range takes in columns 33 to 37, the ones NewHPriceTree appends, so the score and
// five-year columns appear with the debug header.
bool IsDebugColumn(int AColumn) {
    return AColumn == 9 || (AColumn >= 16 && AColumn <= 25) || (AColumn >= 30 && AColumn <= 37);
}

}  // namespace

TVirtualStringTree* NewHPriceTree(QWidget* AParent) {
    std::vector<TVSTColumn> cols = TopPicksColumns();
    // Cutting the shared columns to 33 keeps indexes 0 to 32 and makes the five appended ones land
    // on 33 to 37. A different size would shift them away from the numbers used elsewhere.
    cols.resize(33);
    for (TVSTColumn& col : cols) col.Visible = false;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    cols.push_back({"종목점수", 60, right, false});
    cols.push_back({"차트점수", 60, right, false});
    cols.push_back({"수급점수", 10, right, false});
    cols.push_back({"260주신고가", 130, right, false});
    cols.push_back({"260주신고일", 100, Qt::AlignCenter, false});
    // Everything was hidden above, so these eight are the only columns visible at first; their
    // order here has no effect on the display order.
    for (int c : {0, 5, 6, 7, 8, 2, 3, 4}) cols[static_cast<size_t>(c)].Visible = true;
    cols[0].Width = 90;
    cols[6].Width = 54;
    cols[8].Width = 76;
    cols[2].Width = 74;
    // Both columns start hidden, and the width applies once the debug header shows them.
    cols[22].Width = cols[23].Width = 130;
    return NewGroupedTree(std::move(cols), AParent);
}

// The kind is part of the key because one stock may stand under both titles. An empty code gives
// the title's key: for a kind numbered 1, the stock 000001 has "1|000001" and the title has "1|".
std::string THPriceVST::Key(THPriceType AHPriceType, const std::string& AStockCode) {
    return Format("%d|%s", {static_cast<int>(AHPriceType), AStockCode});
}

THPriceVST::THPriceVST(TVirtualStringTree* AVST, THPricePeriodType AHPricePeriodType)
    : TPickListVST(AVST), FHPricePeriodType(AHPricePeriodType) {
    if (VST()) {
        // Sets the display order only. The columns keep their numbers, which the text and compare
        // methods switch on.
        SetColumnOrder({stdcol::Name, stdcol::ChangeRate, stdcol::DayCandle, stdcol::Close, stdcol::Volume,
                        stdcol::M, stdcol::F, stdcol::K});
        for (int c = hpricecol::Total; c <= hpricecol::W260Date; ++c) ChangeColumnVisible(c, false);
    }
    TFeedReactions<std::string> bracket;
    bracket.Loaded = [this] { LoadData(); };
    bracket.BeginUpdate = [this] { BeginUpdate(); };
    bracket.EndUpdate = [this] { EndUpdate(); };
    bracket.Cleared = [this] { ClearAll(); };
    // Follows the lists of the other periods too, because the duplicate filter and the background
    // colour depend on what those lists contain.
    FFeed.FollowDataIdKeys(kNewHighIds, "THPriceVST", std::move(bracket));
    // Single changes are followed only for this grid's own period, once per kind. The kind is
    // captured by value since the feed gives just the stock code, and both are needed for the key.
    for (THPriceType type : {THPriceType::htHighest, THPriceType::htHighestNear}) {
        TFeedReactions<std::string> reactions;
        reactions.Changed = [this, type](const std::string& AStockCode) {
            AddOrUpdate(type, AStockCode, true);
        };
        reactions.Removed = [this, type](const std::string& AStockCode) { RemoveKey(Key(type, AStockCode)); };
        FFeed.FollowDataIdKeys(THPriceItemsCore::GetDataId(FHPricePeriodType, type), "THPriceVST",
                               std::move(reactions));
    }
    TFeedReactions<std::shared_ptr<TStockItem>> stocks;
    // A stock leaving the store takes its rows along, separately from removals in the new-high
    // lists.
    stocks.Removed = [this](const std::shared_ptr<TStockItem>& AStock) { Remove(AStock); };
    FFeed.FollowStocks("THPriceVST", std::move(stocks));
    SetAutoRefreshSortInterval(10000);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    SetAutoSortEnabled(true);
}

void THPriceVST::SetFilterDup(bool AValue) {
    // An unchanged value skips the filter pass, so the form can set all its grids without checking
    // them first.
    if (AValue == FFilterDup) return;
    FFilterDup = AValue;
    Filter();
}

void THPriceVST::AddOrUpdate(THPriceType AHPriceType, const std::string& AStockCode,
                             bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || AStockCode.empty()) return;
    const std::shared_ptr<TStockItem> stock = StockItems().StockItem(AStockCode);
    // Left before the title is touched, so a code the stock store does not know cannot create a
    // title with nothing under it.
    if (!stock) return;
    const TDateTime now = Now();
    const std::string titleName = HPriceTypeText(AHPriceType);

    const std::string titleKey = Key(AHPriceType, "");
    PVirtualNode title = TitleNode(titleKey);
    // Titles are made on demand by the first stock of their kind, so a kind without stocks has no
    // title row.
    if (!title) {
        title = AddChild(std::shared_ptr<TStockRow>(std::make_shared<THPriceRow>()));
        if (!title) return;
    }
    THPriceRow* titleRow = PriceRow(title);
    titleRow->NodeType = TNodeType::ntTitle;
    titleRow->HPriceType = AHPriceType;
    titleRow->TitleName = titleName;
    titleRow->Key = titleKey;
    // A title row carries no stock, which is how a click on it reaches the form with an empty
    // pointer.
    titleRow->StockItem.reset();
    titleRow->TimeStamp = now;
    FTitleDic[titleKey] = title;

    const std::string key = Key(AHPriceType, AStockCode);
    PVirtualNode node = StockNode(key);
    // Remembered now because node is filled in just below, and the highlight rule needs to know
    // whether the row is new.
    const bool added = !node;
    if (added) {
        node = AddChild(title, std::shared_ptr<TStockRow>(std::make_shared<THPriceRow>()));
        if (!node) return;
    }
    THPriceRow* row = PriceRow(node);
    row->NodeType = TNodeType::ntStock;
    row->TitleName = titleName;
    row->HPriceType = AHPriceType;
    row->Key = key;
    // Assigned on updates as well, so an existing row picks up the store's current object for the
    // code.
    row->StockItem = stock;
    row->StockCode = stock->StockCode();
    row->TimeStamp = now;
    // A new row pushed in is marked new; an update push clears the mark.
    row->HighlightTimeStamp = added && AUpdateHighlightTimeStamp ? now : 0;
    FDic[key] = node;
    // During a load the rows are only collected, which avoids a filter pass per stock. A single
    // push filters at once, since the new row may be a duplicate, and then opens its title so the
    // row can be seen.
    if (FLoading) return;
    Filter();
    FullExpand(title);
}

void THPriceVST::RemoveKey(const std::string& AKey) {
    if (FIsDestroying) return;
    // One method serves both levels: stock keys always have a code after the bar and title keys
    // have none, so a key can match only one of the two maps.
    PVirtualNode node = StockNode(AKey);
    if (!node) node = TitleNode(AKey);
    if (node) DeleteNode(node);  // the free-node handler drops the entries
}

void THPriceVST::LoadData() {
    if (FIsDestroying) return;
    RebuildRows(
        [this] {
            // The highest kind goes first, so its title is created before the other one.
            for (THPriceType type : {THPriceType::htHighest, THPriceType::htHighestNear}) {
                const THPriceItemsCore::TItemsPtr items = HPriceItemsCore().Items(FHPricePeriodType, type);
                if (!items) continue;
                items->Iterate([this, type](const THPriceItems::TItemPtr& AItem, bool&) {
                    // Passing false leaves the highlight stamp at 0, so a full load does not mark
                    // the whole list as new.
                    AddOrUpdate(type, AItem->Data().StockCode, false);
                });
            }
        },
        [this] { FocusFirstTitle(); });
}

void THPriceVST::FocusFirstTitle() {
    try {
        // An empty tree, or one without stocks of the highest kind, has no such title and the
        // focus is left alone.
        if (GetFirst())
            if (PVirtualNode node = TitleNode(Key(THPriceType::htHighest, ""))) {
                SetFocusedNode(node);
                MakeTopNode(node);
            }
    } catch (const std::exception& e) {
        // Failing to place the focus is logged and goes no further, so the load that called it
        // still completes.
        MyDebug().DebugOutput("THPriceVST.FocusFirstTitle|%s", {std::string(e.what())}, false);
    }
    FFocusKey.clear();
}

void THPriceVST::ToggleDebugHeaderVisible() {
    FDebugHeaderVisible = !FDebugHeaderVisible;
    if (!VST()) return;
    for (int c = 0; c < VST()->ColumnCount(); ++c)
        if (IsDebugColumn(c)) ChangeColumnVisible(c, FDebugHeaderVisible);
}

bool THPriceVST::IsDuplicate(const TPickRow& ARow) const {
    // The five-year grid is exempt because each of its stocks would be found in the five-year
    // list, and the filter would hide them all.
    if (!FFilterDup || FHPricePeriodType == THPricePeriodType::hpW260) return false;
    const auto& row = static_cast<const THPriceRow&>(ARow);
    // The kind has to match too: a stock near its five-year high does not hide its row among the
    // stocks that reached a 52-week high.
    return HPriceItemsCore().ExistsW260(row.StockCode, row.HPriceType);
}

std::string THPriceVST::TitleText(const TPickRow& ARow) const {
    return static_cast<const THPriceRow&>(ARow).TitleName;
}

int THPriceVST::CompareTitles(const TPickRow& ARow1, const TPickRow& ARow2) const {
    // "신고가" above "임박" in either direction: a descending comparison is inverted before the tree
    // inverts it again.
    const std::string a = static_cast<const THPriceRow&>(ARow1).TitleName;
    const std::string b = static_cast<const THPriceRow&>(ARow2).TitleName;
    // "신고가" sorts before "임박", giving -1. Under a descending sort this returns 1, which the tree
    // turns back into -1, so the title stays on top.
    const int result = Cmp(a, b);
    return VST() && VST()->SortDirection() == sdDescending ? -result : result;
}

bool THPriceVST::OwnCellText(const TPickRow& ARow, int AColumn, std::string& ACellText,
                             std::string& AStaticText) const {
    // Dereferenced without a check, so the row must be a stock row. Returning true means the
    // column was handled here, and false leaves it to the caller.
    const TStockItem& s = *ARow.StockItem;
    const double close = s.Candle().C;
    switch (AColumn) {
        case stdcol::W26:
            ACellText = GetCommaValueText(s.NewHighPriceData().W26, 0);
            AStaticText = HighStaticText(s.GetW26Type(), close, s.NewHighPriceData().W26);
            return true;
        case stdcol::W52:
            ACellText = GetCommaValueText(s.NewHighPriceData().W52, 0);
            AStaticText = HighStaticText(s.GetW52Type(), close, s.NewHighPriceData().W52);
            return true;
        case hpricecol::Total:
            ACellText = GetCommaValueText(s.StockScoreData().TotalScore(), 1);
            return true;
        case hpricecol::Chart:
            ACellText = GetCommaValueText(s.StockScoreData().ChartScore, 1);
            return true;
        case hpricecol::SP:
            ACellText = GetCommaValueText(s.StockScoreData().SPScore, 1);
            return true;
        case hpricecol::W260:
            ACellText = GetCommaValueText(s.NewHighPriceData().W260, 0);
            AStaticText = HighStaticText(s.GetW260Type(), close, s.NewHighPriceData().W260);
            return true;
        case hpricecol::W260Date: {
            const uint32_t day = s.NewHighPriceData().W260DateU;
            // The value counts seconds from the Unix epoch, and dividing by 86400.0 turns it into
            // days for the date serial: 1,728,000 becomes 20 days after the epoch. Zero means no
            // date and gives an empty text.
            ACellText = day ? DateToText(day / 86400.0 + kUnixEpochSerial, true) : std::string();
            return true;
        }
        default:
            return false;
    }
}

// Compares the raw values and not the formatted texts, so 900 sorts below 1,000 and a missing date
// (0) sorts as the earliest. As in OwnCellText, both rows need a stock item.
bool THPriceVST::OwnCompare(const TPickRow& ARow1, const TPickRow& ARow2, int AColumn, int& AResult) const {
    const TStockItem& s1 = *ARow1.StockItem;
    const TStockItem& s2 = *ARow2.StockItem;
    switch (AColumn) {
        case hpricecol::Total:
            AResult = Cmp(s1.StockScoreData().TotalScore(), s2.StockScoreData().TotalScore());
            return true;
        case hpricecol::Chart:
            AResult = Cmp(s1.StockScoreData().ChartScore, s2.StockScoreData().ChartScore);
            return true;
        case hpricecol::SP:
            AResult = Cmp(s1.StockScoreData().SPScore, s2.StockScoreData().SPScore);
            return true;
        case hpricecol::W260:
            AResult = Cmp(s1.NewHighPriceData().W260, s2.NewHighPriceData().W260);
            return true;
        case hpricecol::W260Date:
            AResult = Cmp(s1.NewHighPriceData().W260DateU, s2.NewHighPriceData().W260DateU);
            return true;
        default:
            return false;
    }
}

void THPriceVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                std::string& AStaticText) {
    TPickListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
    const THPriceRow* row = PriceRow(ANode);
    // Applied after the base has had its say, so it catches empty texts from either class, such as
    // a missing five-year date. Title rows may stay empty.
    if (row && row->NodeType == TNodeType::ntStock && ACellText.empty()) ACellText = " ";
}

void THPriceVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                    const TRect& ACellRect, TRect& AContentRect) {
    TPickListVST::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
    const THPriceRow* row = PriceRow(ANode);
    if (!row || row->NodeType != TNodeType::ntStock || !row->StockItem || AColumn != stdcol::Name) return;
    // Times are in days, so the factor converts the difference to milliseconds: 0.00001 day is 864
    // ms. A stamp of 0 means no highlight, and a negative elapsed time, after the clock was set
    // back, does not count either.
    const double elapsed = (Now() - row->HighlightTimeStamp) * kMsPerDay;
    const bool highlighted = row->HighlightTimeStamp > 0 && elapsed >= 0 && elapsed <= kHighlightPeriodMs;
    // The colour marks a stock found in all periods, and only while duplicates are allowed. A
    // fresh highlight takes precedence, and the list lookup comes last so it runs only when the
    // cheaper tests pass.
    if (!highlighted && !FFilterDup && HPriceItemsCore().AllExists(row->StockCode, row->HPriceType))
        MyPaintBG(ATargetCanvas, kAllPeriodsColor, ACellRect);
}

void THPriceVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    const THPriceRow* row = PriceRow(ANode);
    // Title clicks are passed on as well, with RowStock giving no stock for them; the receiver has
    // to check the pointer.
    if (OnClick && row) OnClick(FHPricePeriodType, row->HPriceType, RowStock(ANode), AIsManual);
}

}  // namespace varnok
