#pragma once
// Two company grids: a stock's operating and net profit by quarter and by year (data ids 40 and 39),
// and its daily net buying by investor group (data id 16).

#include <QWidget>
#include <string>

#include "datastore/CorpPerfItems.h"
#include "datastore/DailySPItems.h"
#include "listscreens/CompanyVST.h"

namespace varnok {

struct TCorpPerfRow {
    TFinanceDataDetail Data;
    TFinanceDataPeriodType DataType = TFinanceDataPeriodType::fdQurter;
};

// The shown value of a growth rate that means a turn to profit, and one that means a turn to loss.
inline constexpr double kTurnedToProfit = 999999;
inline constexpr double kTurnedToLoss = 999998;

class TCorpPerfSPVST : public TCompanyKeyedVST<std::string, TCorpPerfRow> {
  public:
    explicit TCorpPerfSPVST(TVirtualStringTree* AVST);

    // Nothing for a detail that is not valid; otherwise the row of the period adds or updates.
    void AddOrUpdate(TFinanceDataPeriodType ADataType, const TFinanceDataDetail& AData, bool AIsBatch);
    // The 5 newest quarters or the 4 newest years.
    void AddOrUpdate(const TCorpPerfData& AData, bool AIsBatch);
    void Remove(TFinanceDataPeriodType ADataType, const std::string& ADateText);
    // The years, then the quarters of the grid's stock.
    void LoadData() override;
    static std::string KeyOf(TFinanceDataPeriodType ADataType, const std::string& ADateText);

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
};

class TStockDailySPVST : public TCompanyKeyedVST<TDate, TSPSimple> {
  public:
    explicit TStockDailySPVST(TVirtualStringTree* AVST);

    // Nothing for a record without a date; otherwise the row of its calendar day adds or updates.
    void AddOrUpdate(const TSPSimple& ASPSimple, bool AIsBatch);
    // Every day of the stock's series; nothing for no item.
    void AddOrUpdate(const TDailySPItems::TItemPtr& AItem, bool AIsBatch);
    void Remove(TDate ADate);
    void Remove(const TSPSimple& ASPSimple) { Remove(ASPSimple.T); }
    void LoadData() override;

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
};

// The designed trees: the performance grid with the captions of the chart window or of the order
// screen, and the daily grid; sorted by column 0 ascending.
TVirtualStringTree* NewCorpPerfTree(bool AForOrderScreen, QWidget* AParent = nullptr);
TVirtualStringTree* NewStockDailySPTree(QWidget* AParent = nullptr);

}  // namespace varnok
