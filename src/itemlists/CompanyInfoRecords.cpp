/*
 * Turns company reports into positional JSON arrays and back, and into texts by which reports are
 * compared. TCompanyReportData handles the stock, the report month and the loop over the rows, and
 * leaves each row to its detail type's FromJA, ToJA and CompareText. The elements carry no names,
 * so FromJA and ToJA of a type must keep the same order.
 */
#include "itemlists/CompanyInfoRecords.h"

#include "foundation/Format.h"
#include "itemlists/ItemArrays.h"

namespace varnok {

using namespace itemarrays;

bool TExecutivesDetail::FromJA(const TJson& AJA) {
    // Clearing first means a too short array leaves an empty row, not the values of an earlier
    // read.
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    title_nm = JA::S(AJA, 0);
    nm = JA::S(AJA, 1);
    stk_cnt = JA::I64(AJA, 2);
    carr = JA::S(AJA, 3);
    return true;
}

void TExecutivesDetail::ToJA(TJson& AJA) const {
    AJA.push_back(title_nm);
    AJA.push_back(nm);
    AJA.push_back(stk_cnt);
    AJA.push_back(carr);
}

std::string TExecutivesDetail::CompareText() const {
    // Only the tail of a career counts: its first 63 characters are not compared.
    return title_nm + "|" + nm + "|" + std::to_string(stk_cnt) + "|" + TrimBlanks(Utf8CopyFrom(carr, 63));
}

bool TMajorStockHolderDetail::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    kor_nm = JA::S(AJA, 0);
    rel = JA::S(AJA, 1);
    stkhldr_tp = JA::S(AJA, 2);
    noml_stk_cnt = JA::I64(AJA, 3);
    noml_stk_rt = JA::D(AJA, 4);
    prio_stk_cnt = JA::I64(AJA, 5);
    prio_stk_rt = JA::D(AJA, 6);
    return true;
}

void TMajorStockHolderDetail::ToJA(TJson& AJA) const {
    AJA.push_back(kor_nm);
    AJA.push_back(rel);
    AJA.push_back(stkhldr_tp);
    AJA.push_back(noml_stk_cnt);
    AJA.push_back(noml_stk_rt);
    AJA.push_back(prio_stk_cnt);
    AJA.push_back(prio_stk_rt);
}

std::string TMajorStockHolderDetail::CompareText() const {
    // Ratios are compared as printed, so 12.341 and 12.344 both give 12.34 and count as equal.
    return Format("%s|%s|%s|%d%.2f%d%.2f",
                  {kor_nm, rel, stkhldr_tp, noml_stk_cnt, noml_stk_rt, prio_stk_cnt, prio_stk_rt});
}

template <class TDetail>
bool TCompanyReportData<TDetail>::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    acc_ym = JA::S(AJA, 1);
    for (const TJson& row : JA::Arr(AJA, 2)) {
        // A null row passes and is handed to the detail. Any other non-array throws, and the
        // record then keeps the stock, the month and the rows read so far.
        if (!row.is_array() && !row.is_null()) throw EJsonConversion("JSON: a detail row is not an array");
        TDetail d;
        d.FromJA(row);  // a short row stays an empty row at its place
        details.push_back(std::move(d));
    }
    return true;
}

template <class TDetail>
void TCompanyReportData<TDetail>::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(acc_ym);
    TJson rows = TJson::array();
    for (const auto& d : details) {
        TJson row = TJson::array();
        d.ToJA(row);
        rows.push_back(std::move(row));
    }
    AJA.push_back(std::move(rows));
}

template <class TDetail>
TJson TCompanyReportData<TDetail>::ToJA() const {
    return NewItemArray(*this);
}

template <class TDetail>
std::string TCompanyReportData<TDetail>::CompareDetailsText(const std::vector<TDetail>& ADetails) {
    std::string text;
    // Empty rows count too: one cleared executives row gives "||0|", while no rows give an empty
    // text.
    for (size_t i = 0; i < ADetails.size(); ++i) {
        if (i > 0) text += "|";
        text += ADetails[i].CompareText();
    }
    return text;
}

// The member templates above are defined in this source file, so a new detail type needs its own
// instantiation here or its callers fail to link.
template struct TCompanyReportData<TExecutivesDetail>;
template struct TCompanyReportData<TMajorStockHolderDetail>;

}  // namespace varnok
