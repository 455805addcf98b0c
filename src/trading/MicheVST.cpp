/*
 * Shows the unfilled orders as grid rows and turns clicks on them into events. LoadData hands an
 * order list to the base class, ItemAdded gives an item the trade record of its stock, and the
 * cell methods read both when a cell needs text, colour or background. Column indexes tie these
 * methods together: the texts, colours, sort rules and display order all use the numbers set by
 * the sequence in Columns. A click leaves through OnCancelClick or OnItemClick; no order is sent
 * or changed here.
 */
#include "trading/MicheVST.h"

#include "broker/TradeItems.h"

namespace varnok {

namespace {
using openapi::TOrderType;

// Gives the time of day as eight characters, such as 09:05:03. A time of 0 or less counts as not
// set and gives an empty text, so the cell stays blank and does not read 00:00:00.
std::string TimeText(TDateTime ATime) {
    if (ATime <= 0) return {};
    const TDateTimeParts p = DecodeDateTime(ATime);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", p.Hour, p.Minute, p.Second);
    return buf;
}
}  // namespace

// The place of an entry in this list is its column index, counted from 0. Inserting or moving an
// entry shifts the indexes after it, and with them the case labels below, kColContractType,
// kColCancel and the order table. To change only where a column appears, change
// ApplyColumnPositions.
std::vector<TVSTColumn> TCustomMicheVST::Columns() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter, left = Qt::AlignLeft | Qt::AlignVCenter,
                        centre = Qt::AlignCenter;
    return {{"주문번호", 60, right, true, false}, {"종목명", 100, left, true, false},
            {"구분", 40, centre, true, true},     {"주문가", 60, right, true, true},
            {"주문량", 60, right, true, true},    {"미체결", 60, right, true, true},
            {"현재가", 80, right, false, true},   {"상태", 50, right, true, true},
            {"주문종류", 60, left, true, true},   {"원주문", 60, right, true, true},
            {"주문시간", 70, right, false, true}, {"미체결총액", 94, right, true, true},
            {"현재가", 39, right, false, false},  {"등락률", 10, right, false, false},
            {"괴리율", 60, right, false, false},  {"신용", 38, left, false, true},
            {"경과시간", 68, right, false, true}, {"취소", 38, centre, true, false}};
}

void TCustomMicheVST::ApplyColumnPositions(TVirtualStringTree* AVST) {
    if (!AVST) return;
    // Column indexes in display order.
    const int order[] = {17, 0, 1, 2, 3, 14, 12, 13, 4, 5, 6, 11, 7, 8, 9, 15, 10, 16};
    // The table must name each index from 0 to 17 once, and the loop bound must match its length.
    // Position 0 gets column 17, the cancel cell, and position 5 gets column 14.
    for (int pos = 0; pos < 18; ++pos) AVST->SetColumnPosition(order[pos], pos);
}

TCustomMicheVST::TCustomMicheVST(TVirtualStringTree* AVST) : TAccountVST<TMicheItem>(AVST, 1) {
    FitContractTypeColumn(AVST, kColContractType);
    // Inside this constructor the virtual calls reach the overrides of this class, not those of a
    // class derived from it.
    Subscribe<TMicheItems>();
    LoadData();
}

TCustomMicheVST::~TCustomMicheVST() = default;

// Without a trading core the grid is emptied by loading an empty list, so no rows of an ended
// session remain. With one, the followed account decides the orders, or the session's default
// account when none is followed.
void TCustomMicheVST::LoadData() {
    const auto core = CurrentTradingCore();
    if (!core)
        LoadData(std::vector<TItemPtr>{});
    else
        LoadData(FollowsAccount() ? core->AccountMiche(FollowedAcctNo())
                                  : core->MicheItems(core->Accounts().DefaultAcctNo()).List());
}

void TCustomMicheVST::ItemAdded(const TItemPtr& AItem) {
    const auto core = CurrentTradingCore();
    // Columns 12, 13 and 14 take the current price from CheItem. Without a core or its trade list
    // the item keeps the CheItem it came with.
    if (core && core->TradeItems()) AItem->CheItem = core->TradeItems()->GetCheItem(AItem->ItemCode);
}

void TCustomMicheVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    const TItemPtr item = ItemOf(ANode);
    if (!item) return;
    const TMicheItem& o = *item;
    const int64_t curr = o.CheItem.CurrPrice;
    switch (AColumn) {
        case 0:
            ACellText = std::to_string(o.OrderNo);
            break;
        case 1:
            ACellText = o.ItemName;
            break;
        case 2:
            ACellText = TOrderTypeHelper::ToString(o.OrderType);
            break;
        case 3:
            ACellText = GetCommaValueText(static_cast<double>(o.OrderPrice), 0, true);
            break;
        case 4:
            ACellText = GetCommaValueText(static_cast<double>(o.OrderQty), 0, false);
            break;
        case 5:
            ACellText = GetCommaValueText(static_cast<double>(o.MicheQty), 0, false);
            break;
        case 8:
            ACellText = TOrderContractTypeHelper::ToString(o.OrderContractType);
            break;
        case 9:
            ACellText = o.OrgOrderNo;
            break;
        case 10:
            ACellText = TimeText(o.OrderTime);
            break;
        case 11:
            // The amount still open, not the whole order: 30 unfilled at a price of 71,500 give
            // 2,145,000. CompareItems sorts this column by the same product.
            ACellText = GetCommaValueText(static_cast<double>(o.MicheQty * o.OrderPrice), 0, false);
            break;
        case 12:
            // A price of 0 or less counts as unknown and leaves the cell blank.
            ACellText = curr > 0 ? GetCommaValueText(static_cast<double>(curr), 0, false) : "";
            break;
        case 13:
            ACellText = GetCommaValueText(curr > 0 ? o.CheItem.ChangeRate : 0.0, 2, false, "%");
            break;
        case 14:
            ACellText = GetCommaValueText(
                GetChangeRate(static_cast<int>(curr), static_cast<int>(o.OrderPrice)), 2, false, "%");
            break;
        case 15:
            ACellText = TMoneyTypeHelper::ToString(o.MoneyType);
            break;
        case 16:
            ACellText = o.ElasedTimeText();
            break;
        // Columns without a case, such as the cancel cell, leave ACellText as the caller passed
        // it.
        default:
            break;
    }
}

void TCustomMicheVST::VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn,
                                   TVSTTextType ATextType) {
    const TItemPtr item = ItemOf(ANode);
    // Only the normal cell text is coloured; other text types keep the canvas as it is.
    if (!item || ATextType != TVSTTextType::ttNormal) return;
    const TMicheItem& o = *item;
    const int64_t curr = o.CheItem.CurrPrice;
    switch (AColumn) {
        case 2:
            MyPaintText(ACanvas, o.OrderType == TOrderType::otBuy, o.OrderType == TOrderType::otSell);
            break;
        case 12:
            // The sign and size come from the distance to StdPrice: 71,500 against 70,000 passes
            // 1,500. An unknown price is skipped, since 0 minus StdPrice would look like a heavy
            // fall.
            if (curr > 0) MyPaintTextAlpha(ACanvas, static_cast<double>(curr - o.CheItem.StdPrice), 30);
            break;
        case 13:
            if (curr > 0) MyPaintTextAlpha(ACanvas, o.CheItem.ChangeRate, 30);
            break;
        case 14:
            MyPaintTextAlpha(ACanvas, GetChangeRate(static_cast<int>(curr), static_cast<int>(o.OrderPrice)),
                             30);
            break;
        default:
            break;
    }
}

void TCustomMicheVST::VSTBeforeCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn,
                                         const TRect& ACellRect, TRect& AContentRect) {
    const TItemPtr item = ItemOf(ANode);
    // The cancelling mark replaces the base background. Returning here keeps the base class from
    // painting over it.
    if (item && item->IsCanceling) {
        MyPaintBG(ACanvas, kCancelingBG, ACellRect);
        return;
    }
    TAccountVST<TMicheItem>::VSTBeforeCellPaint(ACanvas, ANode, AColumn, ACellRect, AContentRect);
}

void TCustomMicheVST::VSTAfterCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn,
                                        const TRect& ACellRect) {
    // The base class paints first, so the picture lies on top of whatever it draws.
    TAccountVST<TMicheItem>::VSTAfterCellPaint(ACanvas, ANode, AColumn, ACellRect);
    if (AColumn != kColCancel || FCancelPngImage.isNull()) return;
    // Centres the picture in the cell: one 16 pixels wide in a cell of 38 starts 11 pixels from
    // the left edge.
    const int left = ACellRect.Left + (ACellRect.Width() - FCancelPngImage.width()) / 2;
    const int top = ACellRect.Top + (ACellRect.Height() - FCancelPngImage.height()) / 2;
    ACanvas.Painter()->drawPixmap(left, top, FCancelPngImage);
}

void TCustomMicheVST::VSTNodeClick(PVirtualNode ANode, int AColumn) {
    const TItemPtr item = ItemOf(ANode);
    // A click that CheckBoxClicked takes for itself goes no further, so ticking a row neither
    // cancels nor selects its order.
    if (!item || CheckBoxClicked(ANode, AColumn)) return;
    if (AColumn == kColCancel) {
        // A cancel click without a handler ends here and is not passed to OnItemClick as an
        // ordinary row click.
        if (OnCancelClick) OnCancelClick(item);
    } else if (OnItemClick) {
        OnItemClick(item);
    }
}

int TCustomMicheVST::CompareItems(const TMicheItem& A, const TMicheItem& B, int AColumn) const {
    switch (AColumn) {
        case 0:
            return CompareValues(A.OrderNo, B.OrderNo);
        case 1:
            return CompareTextNoCase(A.ItemName, B.ItemName);
        case 2:
            return CompareValues(A.OrderType, B.OrderType);
        case 3:
            return CompareValues(A.OrderPrice, B.OrderPrice);
        case 4:
            return CompareValues(A.OrderQty, B.OrderQty);
        case 5:
            return CompareValues(A.MicheQty, B.MicheQty);
        // The amount shown, not the quantity behind it.
        case 11:
            return CompareValues(A.MicheQty * A.OrderPrice, B.MicheQty * B.OrderPrice);
        case 8:
            return CompareValues(A.OrderContractType, B.OrderContractType);
        case 9:
            return CompareTextNoCase(A.OrgOrderNo, B.OrgOrderNo);
        case 10:
            return CompareValues(A.OrderTime, B.OrderTime);
        case 12:
            if (A.CheItem.CurrPrice > 0 && B.CheItem.CurrPrice > 0)
                return CompareValues(A.CheItem.CurrPrice, B.CheItem.CurrPrice);
            return 0;
        case 15:
            return CompareValues(A.MoneyType, B.MoneyType);
        case 16:
            // Compares the elapsed seconds as numbers, not the text shown in the cell.
            return CompareValues(A.ElasedSec(), B.ElasedSec());
        default:
            return 0;
    }
}

}  // namespace varnok
