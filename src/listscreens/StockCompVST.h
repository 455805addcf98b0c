#pragma once
// One partner's stock compression (list 220 holds every partner's) as a two-level grid: a title row per
// registration date, newest first whatever the sort, with the stocks of that date under it. A stock
// named on two dates has a row under each. Every add or update push marks its row new again; a clear
// of all data empties the grid and refills it from the list a second later.

#include <QTimer>
#include <memory>
#include <string>

#include "itemlists/PickRecords.h"
#include "listscreens/PickListVST.h"

namespace varnok {

struct TStockCompRow : TPickRow {
    TStockCompExData Data;
    // Key is the stock key (StockId) of a stock row, the title key (TitleId) of a title row.
};

using TStockCompVSTClick = TPickVSTClick;

// The designed grid: the pick-list columns 0 to 38, shown 0, 5, 6, 7, 2, 3, 4, 8, 31, 32; no expand
// buttons, no indentation; sorted by column 5 descending.
TVirtualStringTree* NewStockCompTree(QWidget* AParent = nullptr);

class TStockCompVST : public TPickListVST {
  public:
    explicit TStockCompVST(TVirtualStringTree* AVST);

    void AddOrUpdate(const std::string& ATitleID, const std::string& AStockId, const TStockCompExData& AData,
                     const std::shared_ptr<TStockItem>& AItem, bool AUpdateHighlightTimeStamp);
    void AddOrUpdate(const std::string& ATitleID, const std::string& AStockId, const TStockCompExData& AData,
                     const std::string& AStockCode, bool AUpdateHighlightTimeStamp);
    void AddOrUpdate(const std::string& ATitleID, const std::string& AStockId, const TStockCompExData& AData,
                     bool AUpdateHighlightTimeStamp);
    void AddOrUpdate(const TStockCompExData& AData, bool AUpdateHighlightTimeStamp);
    // The stock row of the item (its date's title row stays).
    void Remove(const TStockCompExData& AData);
    // Every stock row of the stock.
    void Remove(const std::shared_ptr<TStockItem>& AItem) { RemoveStockRows(AItem); }
    void LoadData(const std::string& AExpId);
    void LoadData();
    void UpdateColumnSettings() {}
    void DebugLogs(const std::string&) override {}

    const std::string& ExpId() const { return FExpId; }
    QTimer& ReLoadTimer() { return FReLoadTimer; }
    static TStockCompRow* CompRow(PVirtualNode ANode) { return static_cast<TStockCompRow*>(Row(ANode)); }

    TStockCompVSTClick OnClick;

    bool SortsWithoutColumn() const override { return true; }

  protected:
    std::string TitleText(const TPickRow& ARow) const override;
    int CompareTitles(const TPickRow& ARow1, const TPickRow& ARow2) const override;
    bool OwnCellText(const TPickRow& ARow, int AColumn, std::string& ACellText,
                     std::string& AStaticText) const override;
    bool OwnCompare(const TPickRow& ARow1, const TPickRow& ARow2, int AColumn, int& AResult) const override;
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;

  private:
    std::string FExpId;
    QTimer FReLoadTimer;
};

}  // namespace varnok
