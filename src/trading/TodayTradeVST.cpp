/*
 * Shows the orders of one account as grid rows: it defines the columns, loads the orders from the
 * trading core and gives each row its text, side colour and sort order. The constructor sets the
 * sorting, subscribes to the order list and fills the grid once; LoadData chooses the account on
 * each load. A column is known by its position in Columns(), and the cell text, the painting, the
 * comparison and the kCol constants rely on the same numbers, so moving or inserting a column
 * means changing them all.
 */
#include "trading/TodayTradeVST.h"

namespace varnok {

namespace {
using openapi::TOrderType;

// The side that colours a row: its own, or for a modification or cancellation the original order's.
TOrderType ColourSide(const TTodayOrderItem& AItem) {
    // A cancelled sell order has the type otCancel and the original type otSell, so it yields
    // otSell. Its own type would match neither the buy nor the sell test in VSTPaintText.
    if (AItem.OrderType == TOrderType::otModify || AItem.OrderType == TOrderType::otCancel)
        return AItem.OrgOrderType;
    return AItem.OrderType;
}
}  // namespace

std::vector<TVSTColumn> TCustomTodayTradeVST::Columns() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter, left = Qt::AlignLeft | Qt::AlignVCenter;
    // Positions count from 0 in reading order, two entries to a line: "구분" is 2, "체결량합" is 7
    // (kColSumContract) and "주문종류" is 10 (kColContractType).
    return {{"주문번호", 60, right, true, false}, {"종목명", 90, left, true, false},
            {"구분", 64, left, true, false},      {"주문단가", 70, right, true, true},
            {"주문량", 56, right, true, true},    {"체결단가", 60, right, true, true},
            {"체결량", 60, right, true, true},    {"체결량합", 60, right, true, true},
            {"미체결", 56, right, true, true},    {"상태", 64, left, false, true},
            {"주문종류", 60, left, true, true},   {"원주문", 60, right, true, true}};
}

TCustomTodayTradeVST::TCustomTodayTradeVST(TVirtualStringTree* AVST) : TAccountVST<TTodayOrderItem>(AVST, 1) {
    FitContractTypeColumn(AVST, kColContractType);
    // The grid may be null; the sort settings are then skipped.
    if (VST()) {
        VST()->SetSortColumn(0);
        VST()->SetSortDirection(sdDescending);
    }
    Subscribe<TTodayOrderItems>();
    // Inside a constructor a virtual call stays in this class, so this runs the LoadData below
    // even when a derived class overrides it.
    LoadData();
    SortVST(true);
}

TCustomTodayTradeVST::~TCustomTodayTradeVST() = default;

void TCustomTodayTradeVST::ApplyiColumns(TOpenApiType AOpenApiType) {
    // Set both ways: a screen stays open when the user switches from Kiwoom to another broker.
    if (VST()) VST()->SetColumnVisible(kColSumContract, AOpenApiType != TOpenApiType::oatKiwoom);
}

std::string TCustomTodayTradeVST::SideText(const TTodayOrderItem& AItem) {
    // The same test as in ColourSide, so the side named first in the text is also the one that
    // gives the colour.
    if (AItem.OrderType == TOrderType::otModify || AItem.OrderType == TOrderType::otCancel)
        return TOrderTypeHelper::ToString(AItem.OrgOrderType) + TOrderTypeHelper::ToString(AItem.OrderType);
    return TOrderTypeHelper::ToString(AItem.OrderType);
}

void TCustomTodayTradeVST::LoadData() {
    // Without a trading core the grid is given an empty list, so no rows of an earlier session
    // stay behind. With one, a grid that follows an account reads that account's orders, and any
    // other grid reads those of the default account.
    const auto core = CurrentTradingCore();
    if (!core)
        LoadData(std::vector<TItemPtr>{});
    else
        LoadData(FollowsAccount() ? core->AccountTodayOrders(FollowedAcctNo())
                                  : core->TodayOrderItems(core->Accounts().DefaultAcctNo()).List());
}

void TCustomTodayTradeVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                          std::string&) {
    const TItemPtr item = ItemOf(ANode);
    // A node without an order leaves the cell text as the caller passed it.
    if (!item) return;
    const TTodayOrderItem& t = *item;
    // Formats with no decimals. The value passes through a double, which is exact for whole
    // numbers up to 2^53.
    auto comma = [](int64_t AValue, bool AHideZero = false) {
        return GetCommaValueText(static_cast<double>(AValue), 0, AHideZero);
    };
    switch (AColumn) {
        case 0:
            ACellText = std::to_string(t.order_no);
            break;
        case 1:
            ACellText = t.ItemName;
            break;
        case 2:
            ACellText = SideText(t);
            break;
        case 3:
            // The order price is the one number that asks for zero to be hidden; the counts and
            // the fill price keep their zero, so an order without fills still shows its figures.
            ACellText = comma(t.order_price, true);
            break;
        case 4:
            ACellText = comma(t.order_cnt);
            break;
        case 5:
            ACellText = comma(t.contract_price);
            break;
        case 6:
            ACellText = comma(t.contract_cnt);
            break;
        case 7:
            ACellText = comma(t.sum_contract_cnt);
            break;
        case 8:
            ACellText = comma(t.non_contract_cnt);
            break;
        case 9:
            ACellText = t.order_proc_gubun;
            break;
        case 10:
            ACellText = TOrderContractTypeHelper::ToString(t.OrderContractType);
            break;
        case 11:
            ACellText = t.OrgOrderNoText();
            break;
        default:
            break;
    }
}

void TCustomTodayTradeVST::VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn,
                                        TVSTTextType ATextType) {
    const TItemPtr item = ItemOf(ANode);
    // Only the normal text of the side column is coloured here; other cells and static text are
    // left alone.
    if (!item || ATextType != TVSTTextType::ttNormal || AColumn != 2) return;
    const TOrderType side = ColourSide(*item);
    // Both flags are false when the side is neither buy nor sell, so no side is claimed for such a
    // row.
    MyPaintText(ACanvas, side == TOrderType::otBuy, side == TOrderType::otSell);
}

int TCustomTodayTradeVST::CompareItems(const TTodayOrderItem& A, const TTodayOrderItem& B,
                                       int AColumn) const {
    // Numbers are compared as stored, not as shown: as text "10,000" would come before "9,000", as
    // values 9000 comes first. The sort direction plays no part here.
    switch (AColumn) {
        case 0:
            return CompareValues(A.order_no, B.order_no);
        case 1:
            return CompareTextNoCase(A.ItemName, B.ItemName);
        case 2:
            // Compares the order's own type, not the original side: a modified buy and a modified
            // sell count as equal here although their texts differ.
            return CompareValues(A.OrderType, B.OrderType);
        case 3:
            return CompareValues(A.order_price, B.order_price);
        case 4:
            return CompareValues(A.order_cnt, B.order_cnt);
        case 5:
            return CompareValues(A.contract_price, B.contract_price);
        case 6:
            return CompareValues(A.contract_cnt, B.contract_cnt);
        case 7:
            return CompareValues(A.sum_contract_cnt, B.sum_contract_cnt);
        case 8:
            return CompareValues(A.non_contract_cnt, B.non_contract_cnt);
        // The state column shows the processing state; it sorts by what it shows.
        case 9:
            return CompareTextNoCase(A.order_proc_gubun, B.order_proc_gubun);
        case 10:
            // Sorts by the enum value, so the order need not be the alphabetical order of the
            // words shown.
            return CompareValues(A.OrderContractType, B.OrderContractType);
        case 11:
            // Uses the stored number, while the cell shows what OrgOrderNoText() makes of it.
            return CompareValues(A.org_order_no, B.org_order_no);
        default:
            // An unknown column makes all rows equal.
            return 0;
    }
}

}  // namespace varnok
