#pragma once
// Records of the company information lists: executives (142) and major stockholders (144), each a
// stock with the report's year and month and its detail rows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"

namespace varnok {

struct TExecutivesDetail {
    static constexpr size_t MinCount = 4;
    std::string title_nm;
    std::string nm;
    int64_t stk_cnt = 0;
    std::string carr;

    void Clear() { *this = TExecutivesDetail(); }
    // [title_nm, nm, stk_cnt, carr]; false (row cleared) when shorter.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    // "title|name|count|career from its 64th character, trimmed"
    std::string CompareText() const;
    bool IsSame(const TExecutivesDetail& AOther) const { return CompareText() == AOther.CompareText(); }
    bool IsChanged(const TExecutivesDetail& AOther) const { return !IsSame(AOther); }
    // "title|name|"
    std::string Key() const { return title_nm + "|" + nm + "|"; }
};

struct TMajorStockHolderDetail {
    static constexpr size_t MinCount = 7;
    std::string kor_nm;
    std::string rel;
    std::string stkhldr_tp;
    int64_t noml_stk_cnt = 0;
    double noml_stk_rt = 0;
    int64_t prio_stk_cnt = 0;
    double prio_stk_rt = 0;

    void Clear() { *this = TMajorStockHolderDetail(); }
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    // "name|relation|kind|" then the counts and the ratios (two decimals) without separators.
    std::string CompareText() const;
};

// A stock's report with its detail rows; the shape both lists share.
template <class TDetail>
struct TCompanyReportData {
    static constexpr size_t MinCount = 3;
    std::string StockCode;
    std::string acc_ym;
    std::vector<TDetail> details;

    void Clear() { *this = TCompanyReportData(); }
    // [StockCode, acc_ym, [[row]...]]: a row shorter than its detail needs is an empty row in place.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string Key() const { return StockCode; }
    // The rows' comparison texts joined with "|" in row order.
    static std::string CompareDetailsText(const std::vector<TDetail>& ADetails);
    std::string CompareDetailsText() const { return CompareDetailsText(details); }
    bool IsSameDetails(const std::vector<TDetail>& ADetails) const {
        return CompareDetailsText() == CompareDetailsText(ADetails);
    }
    // Same stock, same report month and the same comparison text of the rows.
    bool IsSame(const TCompanyReportData& AOther) const {
        return StockCode == AOther.StockCode && acc_ym == AOther.acc_ym && IsSameDetails(AOther.details);
    }
};

// List 142.
struct TExecutivesData : TCompanyReportData<TExecutivesDetail> {};
// List 144.
struct TMajorStockHolderData : TCompanyReportData<TMajorStockHolderDetail> {};

}  // namespace varnok
