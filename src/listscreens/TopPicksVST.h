#pragma once
// One partner's top picks (list 222 holds every partner's) as live stock rows with the stop-loss price.
// Rows keep the number they arrived with ("순번"); without a sort column they stay in that order. A
// pick that arrives as a push is highlighted only when its stock was not listed yet.

#include <memory>
#include <string>

#include "itemlists/PickRecords.h"
#include "listscreens/PickListVST.h"

namespace varnok {

namespace pickcol {
inline constexpr int Total = 33, Chart = 34, SP = 35, Score = 36, Rise = 37, StopLoss = 38, No = 39;
}

struct TTopPicksRow : TPickRow {
    int No = 0;  // the root row count right after the row was added; never renumbered
    TTopPicksExData Data;
};

using TTopPicksVSTClick = TPickVSTClick;

// The pick-list columns as designed for the top picks: the standard 33 (column 1 headed "외국인+기관"),
// 33 to 35 the three scores, 36 "점수", 37 "상승", 38 "손절가" and 39 "순번".
std::vector<TVSTColumn> TopPicksColumns();
// The designed grid: 40 columns (the standard 33, the scores, "손절가" and "순번"), no sort column.
TVirtualStringTree* NewTopPicksTree(QWidget* AParent = nullptr);

class TTopPicksVST : public TPickListVST {
  public:
    explicit TTopPicksVST(TVirtualStringTree* AVST);

    void AddOrUpate(const TTopPicksExData& AData, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TStockItem>& AItem);
    void LoadData(const std::string& AExpId);
    void LoadData();
    void UpdateColumnSettings() {}
    void DebugLogs(const std::string&) override {}

    const std::string& ExpId() const { return FExpId; }
    static TTopPicksRow* PicksRow(PVirtualNode ANode) { return static_cast<TTopPicksRow*>(Row(ANode)); }
    PVirtualNode NodeOf(const std::string& AStockCode) const { return NodeOfCode(AStockCode); }

    TTopPicksVSTClick OnClick;

    bool SortsWithoutColumn() const override { return true; }

  protected:
    bool OwnCellText(const TPickRow& ARow, int AColumn, std::string& ACellText,
                     std::string& AStaticText) const override;
    bool OwnCompare(const TPickRow& ARow1, const TPickRow& ARow2, int AColumn, int& AResult) const override;
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;

  private:
    std::string FExpId;
};

}  // namespace varnok
