#pragma once
// The two grids of the index chart window's left panel: the chosen sector's daily supply/demand by
// investor type (TDailyJisuSPVST, list 120, the newest 400 days) and the market's daily indicators
// (TStockIndexDataVST, list 202 for KOSPI, 204 for KOSDAQ). Both keep a row per day, reload by mark and
// sweep and follow the lists' changes from the message hub; both show the newest day first. An amount
// wider than its column ends in an ellipsis inside it (the kit's default), never clipped to a tail that
// reads as another number.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/DailySPItems.h"
#include "datastore/DataItems.h"
#include "foundation/DataTypes.h"
#include "foundation/DataTypesSP.h"
#include "foundation/MessageManager.h"
#include "gridkit/ListFeed.h"
#include "gridkit/VSTBase.h"

namespace varnok {

inline constexpr int kDailyJisuSPDataId = 120;
inline constexpr int kStockIndexDataKospiId = 202;
inline constexpr int kStockIndexDataKosdaqId = 204;

// The header colour both grids paint, with white captions.
inline constexpr TColor kIndexGridHeaderColor = 0x00281EE2;
inline constexpr TColor kIndexGridDateColor = 0x00F2F2F2;

// The designed trees of the two grids.
TVirtualStringTree* NewDailyJisuSPTree(QWidget* AParent = nullptr);
TVirtualStringTree* NewStockIndexDataTree(QWidget* AParent = nullptr);

// An amount in millions of won as the grid writes it: groups of 억 and up, "1조2,345억".
std::string KorUnitAmountText(double AMillions);

using TDailyJisuSPVSTClick = std::function<void(const TJisuSPData& AData, int AFlag)>;

class TDailyJisuSPVST : public TVSTBase {
  public:
    static constexpr int kMaxDays = 400;

    explicit TDailyJisuSPVST(TVirtualStringTree* AVST);
    ~TDailyJisuSPVST() override;

    // A day that is not valid gets no row. A known day takes the record; a new one gets a row
    // (highlighted when AIsBatch); a single addition re-sorts.
    void AddOrUpdate(const TJisuSPData& AJisuSPData, bool AIsBatch, bool AIsAddMode);
    // The newest kMaxDays days of the series.
    void AddOrUpdate(const std::shared_ptr<TCustomItem<TDailyJisuSPData>>& AItem, bool AIsBatch);
    void Remove(TDate ADate);
    void Remove(const TJisuSPData& AJisuSPData) { Remove(AJisuSPData.T); }
    // The rows of the sector's series as list 120 holds it now; rows of days gone are dropped.
    void LoadData();
    // Another sector: the grid empties at once and fills on the next load or change of list 120.
    void SetUpjongCode(const std::string& AUpjongCode);
    const std::string& UpjongCode() const { return FUpjongCode; }
    void ClearEx();
    bool Exists(TDate ADate) const;
    TJisuSPData GetFocusedItem() const;
    // The record of a row; null for none.
    static const TJisuSPData* RowData(PVirtualNode ANode);
    std::vector<TDate> Days() const;

    TDailyJisuSPVSTClick OnClick;

    void VSTFreeNode(PVirtualNode ANode) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
    void VSTFocusChanged(PVirtualNode ANode, int AColumn) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    void VSTKeyPress(char16_t& AKey) override;
    bool SortsWithoutColumn() const override { return true; }

  private:
    void ClearRows();

    std::string FUpjongCode;
    std::shared_ptr<TCustomItem<TUpjongData>> FUpjongItem;
    std::map<int64_t, PVirtualNode> FDic;
    std::vector<TMessageSubscription> FSubscriptions;
    TListFeed FFeed;
};

using TStockIndexDataVSTClick = std::function<void(const TStockIndexData& AData, int AFlag)>;

class TStockIndexDataVST : public TVSTBase {
  public:
    TStockIndexDataVST(TVirtualStringTree* AVST, TMarketType AMarketType);
    ~TStockIndexDataVST() override;

    TMarketType MarketType() const { return FMarketType; }
    // The window sets the market before the first load.
    void SetMarketType(TMarketType AMarketType);
    // 202 for KOSPI, 204 for KOSDAQ, 0 otherwise.
    int DataId() const;

    void AddOrUpdate(const TStockIndexData& AData, bool AIsBatch, bool AIsAddMode);
    void AddOrUpdate(const std::shared_ptr<TCustomItem<TStockIndexData>>& AItem, bool AIsBatch);
    void Remove(const std::string& AKey);
    void Remove(const TStockIndexData& AData) { Remove(AData.Key()); }
    void LoadData();
    void ClearEx();
    bool Exists(const std::string& AKey) const { return FDic.count(AKey) > 0; }
    TStockIndexData GetFocusedItem() const;
    static const TStockIndexData* RowData(PVirtualNode ANode);
    std::vector<std::string> Keys() const;
    // The date cell: "MM.DD." in the current year, "YYYY.MM.DD." before, the text itself when it is no
    // date.
    static std::string DateCellText(const std::string& ADateText);

    TStockIndexDataVSTClick OnClick;

    void VSTFreeNode(PVirtualNode ANode) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
    void VSTFocusChanged(PVirtualNode ANode, int AColumn) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    void VSTKeyPress(char16_t& AKey) override;
    bool SortsWithoutColumn() const override { return true; }

  private:
    void ClearRows();
    // Follows the list of the grid's market (none without one).
    void FollowMarket();

    TMarketType FMarketType;
    std::unordered_map<std::string, PVirtualNode> FDic;
    std::vector<TMessageSubscription> FSubscriptions;
    TListFeed FFeed;
};

}  // namespace varnok
