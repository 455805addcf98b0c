#pragma once
// The grid "실시간 검색 키워드": the keyword searches the servers report (list 136) that found stocks,
// the newest first, each with the average change of its first stocks and its number of stocks. A click
// hands the search to the window, which shows its stocks again without asking the server.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/CustomItems.h"
#include "gridkit/ListFeed.h"
#include "gridkit/VSTBase.h"
#include "itemlists/MarketFactRecords.h"

namespace varnok {

namespace histcol {
inline constexpr int Keyword = 0, TopAvg = 1, ResultCount = 2, Time = 3, UserId = 4;
}  // namespace histcol

// A search that arrives while the grid shows lights its keyword up and fades out; a change of the
// average flashes its cell.
inline constexpr int kHistoryHighlightMs = 10000;
inline constexpr TColor kHistoryHighlightColor = 0x00BDF2F0;
inline constexpr int kTopAvgFlashMs = 1000;
inline constexpr TColor kTopAvgFlashColor = 0x00E3FAFF;

TVirtualStringTree* NewSearchKeywordHistoryTree(QWidget* AParent = nullptr);

class TSearchKeywordHistoryVST : public TVSTBase {
  public:
    using TItemPtr = std::shared_ptr<TCustomItem<TSearchKeywordHistoryData>>;
    using TOnClick = std::function<void(const TSearchKeywordHistoryData& AData)>;

    struct TRow {
        TItemPtr Item;
        TDateTime AddedTime = 0;  // 0: listed at load, without highlight
        int64_t Seq = 0;          // higher is newer, shown higher
    };

    explicit TSearchKeywordHistoryVST(TVirtualStringTree* AVST);
    ~TSearchKeywordHistoryVST() override;

    // Every search of the list that found stocks, without highlight.
    void LoadData();
    // Shows or hides "사용자ID" (administrators only).
    void ToggleUserIdColumn();
    void SetOnClick(TOnClick AValue) { FOnClick = std::move(AValue); }

    bool Exists(const std::string& AKey) const { return FDic.count(AKey) > 0; }
    static const TRow* Row(PVirtualNode ANode) { return NodeData<TRow>(ANode); }

    // --- handlers
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    bool SortsWithoutColumn() const override { return true; }

  private:
    // How far into the highlight of a row added live the grid is (0 to 100, 0 when over).
    uint8_t HighlightAlpha(const TRow& ARow) const;
    void AddItem(const TItemPtr& AItem, bool AHighlight);
    void RemoveKey(const std::string& AKey);

    TOnClick FOnClick;
    std::unordered_map<std::string, PVirtualNode> FDic;
    int64_t FSeq = 0;
    TListFeed FFeed;
};

}  // namespace varnok
