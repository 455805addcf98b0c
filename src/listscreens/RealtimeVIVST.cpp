/*
 * Shows the day's volatility interruptions as a live grid, one row per item key. The constructor
 * hooks the grid to the feed, whose load, change, remove and clear events end in LoadData,
 * AddOrUpdate, Remove and ClearRows. A row holds shared pointers to the list's item and to its
 * stock, and the cell methods read both at the moment they run, so the rate follows the stock's
 * current base price. Columns below vicol::VIType go to the base class; the rest are compared,
 * written and coloured here.
 */
#include "listscreens/RealtimeVIVST.h"

#include "datastore/StockItems.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

namespace {

constexpr int kRealtimeVIDataId = 156;

// Needs nothing but operator<, so one template serves numbers and strings: Cmp(3, 5) gives -1,
// Cmp(5, 3) gives 1, and equal values give 0.
template <class T>
int Cmp(const T& A, const T& B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

// Positive red, negative blue, zero as it is.
void PaintSign(TCanvas& ACanvas, double AValue) {
    if (AValue > 0)
        ACanvas.FontColor = kUpColor;
    else if (AValue < 0)
        ACanvas.FontColor = kDownColor;
}

}  // namespace

TVirtualStringTree* NewRealtimeVITree(QWidget* AParent) {
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlStandard);
    // Cuts the standard set after the volume column, index 8, so that the first column added below
    // gets index 9, vicol::VIType. The six additions must stay in the order of the vicol
    // constants, because the cell methods find their column by that number.
    cols.resize(stdcol::Volume + 1);
    cols[stdcol::FK].Text = "외국인+기관";
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    cols.push_back({"구분", 40, Qt::AlignCenter, true});
    cols.push_back({"VI신호가", 66, right, true});
    cols.push_back({"VI등락률", 62, right, true});
    cols.push_back({"VI괴리율", 62, right, true});
    cols.push_back({"발동시간", 64, Qt::AlignCenter, true});
    cols.push_back({"해제시간", 64, Qt::AlignCenter, false});
    // These columns are hidden rather than erased: taking one out would shift the indexes behind
    // it, and both stdcol and vicol would point at the wrong columns.
    for (int c : {stdcol::ChangeRate, stdcol::DayCandle, stdcol::Close})
        cols[static_cast<size_t>(c)].Visible = false;
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    return tree;
}

TRealtimeVIVST::TRealtimeVIVST(TVirtualStringTree* AVST)
    : TStockRecordVST(AVST, TStockRowLayout::srlStandard) {
    // The base hides the standard layout's diagnostic columns, which here are the VI columns.
    if (VST())
        for (int c = vicol::VIType; c < vicol::TimeOut; ++c) ChangeColumnVisible(c, true);
    // The handlers capture this and must all be set before FollowDataId, which takes the whole set
    // by move.
    TFeedReactions<std::shared_ptr<TRealtimeVIItem>> reactions;
    reactions.Loaded = [this] { LoadData(); };
    reactions.Changed = [this](const std::shared_ptr<TRealtimeVIItem>& AItem) {
        // True marks a live change and restarts the highlight, whereas LoadData passes false. The
        // filter runs afterwards, when the row already holds the new item.
        AddOrUpdate(AItem, true);
        Filter();
    };
    reactions.Removed = [this](const std::shared_ptr<TRealtimeVIItem>& AItem) { Remove(AItem); };
    reactions.BeginUpdate = [this] {
        if (VST()) BeginUpdate();
    };
    reactions.EndUpdate = [this] {
        if (VST()) EndUpdate();
    };
    reactions.Cleared = [this] { ClearRows(); };
    FFeed.FollowDataId<TRealtimeVIData>(kRealtimeVIDataId, "TRealtimeVIVST", std::move(reactions));
    FSubscriptions.push_back(
        Subscribe<TMsgDayMAItemsLoaded>([this](const void*, const TMsgDayMAItemsLoaded&) {
            RunLogged("TRealtimeVIVST.DayMAItemsLoaded", [this] { Filter(); });
        }));
    StartRefreshing();
    if (VST()) {
        // The grid starts sorted by trigger time, the earliest first.
        VST()->SetSortColumn(vicol::TimeIn);
        VST()->SetSortDirection(sdAscending);
    }
}

// Finds the row by item key and refreshes it, or adds one. The key holds the kind as well as the
// code, so a stock with a static and a dynamic interruption has two rows.
void TRealtimeVIVST::AddOrUpdate(const std::shared_ptr<TRealtimeVIItem>& AItem,
                                 bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
    const std::string key = TRealtimeVIItems::ItemKeyEx(AItem);
    std::shared_ptr<TStockItem> stock = StockItems().StockItem(AItem->Data().StockCode);
    // An item whose stock is unknown gets no row, and an existing row is left as it was.
    if (!stock) return;
    TStockRow* row = Row(NodeOfCode(key));
    if (row) {
        // Both pointers are replaced, not just the figures, so the row shows the item handed in
        // now even when it is another object than the one the row was made with.
        row->Item = AItem;
        row->StockItem = stock;
        FilterDelayed();
    } else {
        row = Row(AddRow(key, stock, AItem, false));
        if (!row) return;
    }
    // Every call sets the highlight: an update (a release) restarts the fade, a reload clears it.
    row->TimeStamp = Now();
    row->HighlightTimeStamp = AUpdateHighlightTimeStamp ? Now() : 0;
}

void TRealtimeVIVST::Remove(const std::shared_ptr<TRealtimeVIItem>& AItem) {
    if (AItem) Remove(TRealtimeVIItems::ItemKeyEx(AItem));
}

void TRealtimeVIVST::LoadData() {
    LoadData(RealtimeVIItems());
}

void TRealtimeVIVST::LoadData(const TRealtimeVIItems& AItems) {
    // The lambda holds AItems by reference, so it may run only while this call lasts.
    ReloadRows([&] {
        AItems.Iterate([this](const TRealtimeVIItems::TItemPtr& AItem, bool&) { AddOrUpdate(AItem, false); });
    });
}

// Computed on demand instead of stored, because the base price belongs to the stock and can change
// after the trigger. With a base of 10,000 and a VI price of 11,000 the result is 1,000 / 10,000 x
// 100 = 10. The check for a base of zero or less also prevents a division by zero.
double TRealtimeVIVST::VIChangeRate(const TStockRow& ARow) {
    const auto item = ItemOf(&ARow);
    if (!item || !ARow.StockItem) return 0;
    const double base = ARow.StockItem->StockData().SP;
    if (base <= 0) return 0;
    return (static_cast<double>(item->Data().VIPrice) - base) / base * 100;
}

std::string TRealtimeVIVST::RowItemJson(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? RealtimeVIItems().ItemToJson(item->Data()) : std::string();
}

void TRealtimeVIVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    if (AColumn < vicol::VIType) {
        TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
        return;
    }
    // Rows without an item compare as equal; the result is set before the early return so the
    // caller gets a defined value.
    AResult = 0;
    const TStockRow* r1 = Row(ANode1);
    const TStockRow* r2 = Row(ANode2);
    const auto i1 = ItemOf(r1);
    const auto i2 = ItemOf(r2);
    if (!i1 || !i2) return;
    const TRealtimeVIData& d1 = i1->Data();
    const TRealtimeVIData& d2 = i2->Data();
    switch (AColumn) {
        case vicol::VIType:
            AResult = Cmp(d1.VIType, d2.VIType);
            break;
        case vicol::VIPrice:
            AResult = Cmp(d1.VIPrice, d2.VIPrice);
            break;
        case vicol::VIChangeRate:
            // Both rates are worked out anew for each comparison, so the order matches the figures
            // VSTGetCellText writes.
            AResult = Cmp(VIChangeRate(*r1), VIChangeRate(*r2));
            break;
        case vicol::VIDispRate:
            AResult = Cmp(d1.VIDispRate, d2.VIDispRate);
            break;
        case vicol::TimeIn:
            // Times compare as text with ASCII case ignored, so an empty time sorts before any
            // other.
            AResult = Cmp(UpperAscii(d1.FTimeInText), UpperAscii(d2.FTimeInText));
            break;
        case vicol::TimeOut:
            AResult = Cmp(UpperAscii(d1.FTimeOutText), UpperAscii(d2.FTimeOutText));
            break;
        default:
            break;
    }
}

void TRealtimeVIVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                    std::string& AStaticText) {
    if (AColumn < vicol::VIType) {
        TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
        return;
    }
    const TStockRow* row = Row(ANode);
    const auto item = ItemOf(row);
    if (!item) return;
    const TRealtimeVIData& d = item->Data();
    switch (AColumn) {
        case vicol::VIType:
            ACellText = RealtimeVITypeText(d.VIType);
            break;
        case vicol::VIPrice:
            ACellText = GetCommaValueText(static_cast<double>(d.VIPrice), 0, true);
            break;
        case vicol::VIChangeRate:
            ACellText = GetCommaValueText(VIChangeRate(*row), 2, false, "", true);
            break;
        case vicol::VIDispRate:
            ACellText = GetCommaValueText(d.VIDispRate, 2);
            break;
        case vicol::TimeIn:
            ACellText = d.FTimeInText;
            break;
        case vicol::TimeOut:
            ACellText = d.FTimeOutText;
            break;
        default:
            break;
    }
}

void TRealtimeVIVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                  TVSTTextType ATextType) {
    if (AColumn < vicol::VIType) {
        TStockListVST::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
        return;
    }
    const TStockRow* row = Row(ANode);
    const auto item = ItemOf(row);
    if (!item || ATextType != TVSTTextType::ttNormal) return;
    // The kind takes its colour from the sign of the disparity, not from the kind itself: at -1.2
    // both cells are blue. The rate goes by its own sign, so one row can show both colours.
    if (AColumn == vicol::VIType || AColumn == vicol::VIDispRate)
        PaintSign(ATargetCanvas, item->Data().VIDispRate);
    else if (AColumn == vicol::VIChangeRate)
        PaintSign(ATargetCanvas, VIChangeRate(*row));
}

void TRealtimeVIVST::VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                       const TRect& ACellRect) {
    // The day candle only.
    if (AColumn < vicol::VIType) TStockListVST::VSTAfterCellPaint(ATargetCanvas, ANode, AColumn, ACellRect);
}

}  // namespace varnok
