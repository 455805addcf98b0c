/*
 * Shows the holdings of an account as a sortable grid, one row per TJangoItem. LoadData picks the
 * followed account or the session's default one and hands its list to the base class, which keeps
 * the rows. Text, text colour, look and sort order are then each worked out from the row's item by
 * a switch over the same logical column numbers, so those switches and Columns() have to change
 * together.
 */
#include "trading/JangoVST.h"

namespace varnok {

// The place in this list is the logical column number used as the case label in the methods below.
// Number 14 has no heading and gets no text.
std::vector<TVSTColumn> TCustomJangoVST::Columns() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter, left = Qt::AlignLeft | Qt::AlignVCenter;
    return {{"종목명", 100, left, true, false},   {"평가손익", 90, right, true, true},
            {"수익률", 75, right, true, true},    {"매입가", 70, right, true, true},
            {"보유량", 70, right, true, true},    {"매도가능", 70, right, true, true},
            {"현재가", 70, right, false, true},   {"매입금액", 100, right, true, true},
            {"평가금액", 100, right, true, true}, {"수수료", 70, right, false, true},
            {"세금", 70, right, false, true},     {"자산비중", 65, right, false, true},
            {"제비용", 70, right, false, true},   {"등락률", 60, right, false, true},
            {"", 50, left, false, true},          {"신용", 38, left, false, true},
            {"대출일자", 70, left, false, true}};
}

void TCustomJangoVST::ApplyColumnPositions(TVirtualStringTree* AVST) {
    if (!AVST) return;
    // The index is the screen position and the value the logical column: order[7] is 13, so the
    // change rate stands eighth, right after the current price, and the untitled column 14 comes
    // last.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 13, 7, 8, 12, 9, 10, 15, 16, 11, 14};
    for (int pos = 0; pos < 17; ++pos) AVST->SetColumnPosition(order[pos], pos);
}

TCustomJangoVST::TCustomJangoVST(TVirtualStringTree* AVST) : TAccountVST<TJangoItem>(AVST, 0) {
    Subscribe<TJangoItems>();
    LoadData();
    // The holdings show live prices: a tick repaints the rows whose figures moved, not the whole grid.
    SetRepaintChangedOnly(true);
}

TCustomJangoVST::~TCustomJangoVST() = default;

// Replaces the rows with the current holdings of the account the grid follows or, when it follows
// none, of the session's default account.
void TCustomJangoVST::LoadData() {
    const auto core = CurrentTradingCore();
    if (!core)
        LoadData(std::vector<TItemPtr>{});
    else
        LoadData(FollowsAccount() ? core->AccountJango(FollowedAcctNo())
                                  : core->JangoItems(core->Accounts().DefaultAcctNo()).List());
}

void TCustomJangoVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    const TItemPtr item = ItemOf(ANode);
    if (!item) return;
    const TJangoItem& j = *item;
    // Whole numbers with thousands separators. Fees, taxes and their sum ask for zero to be
    // hidden; profit, prices and quantities write it out. The cast to double is exact up to 2 to
    // the 53rd.
    auto comma = [](int64_t AValue, bool AHideZero = false) {
        return GetCommaValueText(static_cast<double>(AValue), 0, AHideZero);
    };
    switch (AColumn) {
        case 0:
            ACellText = j.ItemNameForDisp();
            break;
        case 1:
            ACellText = comma(j.PLChange);
            break;
        case 2:
            ACellText = GetCommaValueText(j.PLRate, 2, false, "%");
            break;
        case 3:
            ACellText = comma(j.MesuPrice);
            break;
        case 4:
            ACellText = comma(j.TotalQty());
            break;
        case 5:
            ACellText = comma(j.MedoQty());
            break;
        case 6:
            ACellText = comma(j.CurrPrice);
            break;
        case 7:
            ACellText = comma(j.MesuAmt);
            break;
        case 8:
            ACellText = comma(j.EvalAmt);
            break;
        case 9:
            ACellText = comma(j.FeeAmt, true);
            break;
        case 10:
            ACellText = comma(j.TaxAmt, true);
            break;
        case 11:
            // One decimal and blank at zero, unlike the two rates with two decimals, which also
            // show 0.00%.
            ACellText = GetCommaValueText(j.WTRate, 1, true, "%");
            break;
        case 12:
            ACellText = comma(j.TaxAndFeeAmtCalc(), true);
            break;
        case 13:
            ACellText = GetCommaValueText(j.ChangeRate, 2, false, "%");
            break;
        case 15:
            ACellText = TMoneyTypeHelper::ToString(j.MoneyType);
            break;
        case 16:
            // A holding without a loan date keeps the cell empty. Otherwise month and day are
            // padded to two digits, so month 3 is written 03.
            if (j.LoanDate > 0) {
                const TDateTimeParts p = DecodeDateTime(j.LoanDate);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", p.Year, p.Month, p.Day);
                ACellText = buf;
            }
            break;
        default:
            break;
    }
}

void TCustomJangoVST::VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn,
                                   TVSTTextType ATextType) {
    const TItemPtr item = ItemOf(ANode);
    // Only the normal text of a cell is coloured; the columns without a case keep the default
    // colour.
    if (!item || ATextType != TVSTTextType::ttNormal) return;
    const TJangoItem& j = *item;
    switch (AColumn) {
        case 1:
            MyPaintText(ACanvas, static_cast<double>(j.PLChange));
            break;
        case 2:
            MyPaintText(ACanvas, j.PLRate);
            break;
        case 6:
            // Before a price is known CurrPrice is 0, and the difference would be the whole base
            // price below zero, colouring the cell as a heavy fall. The change rate in column 13
            // has the same guard.
            if (j.CurrPrice > 0) MyPaintTextAlpha(ACanvas, static_cast<double>(j.CurrPrice - j.StdPrice), 30);
            break;
        case 13:
            if (j.CurrPrice > 0) MyPaintTextAlpha(ACanvas, j.ChangeRate, 30);
            break;
        default:
            break;
    }
}

void TCustomJangoVST::VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) {
    // The base class adds its own part first; the signs are appended to it, not put in its place.
    TAccountVST<TJangoItem>::VSTCellLook(ANode, AColumn, ALook);
    const TItemPtr item = ItemOf(ANode);
    if (!item) return;
    // The signs the text colours follow.
    const auto sign = [](double AValue) { return AValue > 0 ? "+" : (AValue < 0 ? "-" : "0"); };
    // Colour can change while the text stays the same. A current price of 10,000 is "+" against a
    // base of 9,900 and "-" against 10,100, and without the sign that row would not be repainted.
    const TJangoItem& j = *item;
    switch (AColumn) {
        case 1:
            ALook += sign(static_cast<double>(j.PLChange));
            break;
        case 2:
            ALook += sign(j.PLRate);
            break;
        case 6:
            // Mirrors the guard in VSTPaintText: no price gives an empty mark, distinct from the
            // "0" of an unchanged price.
            ALook += j.CurrPrice > 0 ? sign(static_cast<double>(j.CurrPrice - j.StdPrice)) : "";
            break;
        case 13:
            ALook += j.CurrPrice > 0 ? sign(j.ChangeRate) : "";
            break;
        default:
            break;
    }
}

// Compares the raw values instead of the displayed text, in which 10 would sort before 9. Only the
// name is compared as text, ignoring case.
int TCustomJangoVST::CompareItems(const TJangoItem& A, const TJangoItem& B, int AColumn) const {
    switch (AColumn) {
        case 0:
            return CompareTextNoCase(A.ItemNameForDisp(), B.ItemNameForDisp());
        case 1:
            return CompareValues(A.PLChange, B.PLChange);
        case 2:
            return CompareValues(A.PLRate, B.PLRate);
        case 3:
            return CompareValues(A.MesuPrice, B.MesuPrice);
        case 4:
            return CompareValues(A.TotalQty(), B.TotalQty());
        case 5:
            return CompareValues(A.MedoQty(), B.MedoQty());
        case 6:
            return CompareValues(A.CurrPrice, B.CurrPrice);
        case 7:
            return CompareValues(A.MesuAmt, B.MesuAmt);
        case 8:
            return CompareValues(A.EvalAmt, B.EvalAmt);
        case 9:
            return CompareValues(A.FeeAmt, B.FeeAmt);
        case 10:
            return CompareValues(A.TaxAmt, B.TaxAmt);
        case 11:
            return CompareValues(A.WTRate, B.WTRate);
        case 12:
            return CompareValues(A.TaxAndFeeAmtCalc(), B.TaxAndFeeAmtCalc());
        case 15:
            // Sorts by the enum's numeric order, not by the wording shown in the cell.
            return CompareValues(A.MoneyType, B.MoneyType);
        case 16:
            return CompareValues(A.LoanDate, B.LoanDate);
        default:
            // A column without a case, such as the untitled 14, makes all rows equal.
            return 0;
    }
}

}  // namespace varnok
