#pragma once
// The grid of one watch group (5100-5102): one row per position of the group, in the group's order. A
// row is a stock, shown with the standard stock columns and the user's buy price, return, score and
// memo, or a blank separator row drawn across the shown columns with its text. The grid never edits the
// group: a dragged row only asks the account server to move it, and the group's change messages (the
// server's answer) move the rows.

#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gridkit/StockRecordVST.h"
#include "itemlists/WatchStockLists.h"

namespace varnok {

namespace watchcol {
inline constexpr int AvgPrice = 33, Return = 34, Score = 35, Memo = 36;
inline constexpr int Count = 37;
}  // namespace watchcol

using TWatchStockItem = TCustomItem<TWatchStockData>;
using TWatchStockItemPtr = std::shared_ptr<TWatchStockItem>;

// The designed tree of the watch grid: the 37 columns in their designed order and widths, 20-pixel
// rows, no sort column.
TVirtualStringTree* NewWatchStockTree(QWidget* AParent = nullptr);

class TWatchStockVST : public TStockRecordVST<TStockListVST, TWatchStockItem> {
  public:
    // OnClick gets the row's stock (null for a blank row or an unknown code), the row's entry, and true
    // for a click (or Enter, Space) or false for a choice of the row: a focus change (nulls when no row
    // is focused) or a click that ends on the focused row; never while the grid's events are off.
    TWatchStockVST(TVirtualStringTree* AVST, int ADataId);
    ~TWatchStockVST() override;

    int DataId() const { return FDataId; }
    TWatchStockItems* WatchStockItems() const { return FWatchStockItems; }

    // Every entry of the group again, in the group's order.
    void LoadData();
    // The row of the entry's position takes the entry (a new row is added at the end and sorted in).
    void AddOrUpdate(const TWatchStockItemPtr& AItem, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void RemoveKey(const std::string& AKey);
    void Remove(const TWatchStockData& AData) { RemoveKey(TWatchStockItems::Key(AData)); }
    void Remove(const TWatchStockItemPtr& AItem);
    // The row of a position (by key); null for none.
    PVirtualNode NodeOfKey(const std::string& AKey) const;
    PVirtualNode NodeOfIdx(int32_t AIdx) const { return NodeOfKey(TWatchStockItems::Key(AIdx)); }
    static const TWatchStockData* RowData(const TStockRow* ARow);
    static bool IsBlankRow(const TStockRow* ARow);
    // The top-left corner of the focused row; false without one.
    bool GetPt(QPoint& APt) const;

    // --- handlers
    void VSTFreeNode(PVirtualNode ANode) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTAfterItemPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, const TRect& AItemRect) override;
    void VSTDragAllowed(PVirtualNode ANode, int AColumn, bool& AAllowed) override;
    void VSTDragOver(PVirtualNode ASource, const QPoint& APt, TDropMode AMode, Qt::DropAction& AEffect,
                     bool& AAccept) override;
    void VSTDragDrop(PVirtualNode ASource, const QPoint& APt, TDropMode AMode,
                     Qt::DropAction& AEffect) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    void VSTMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint& APos) override;
    void VSTClick() override;
    void VSTFocusChanged(PVirtualNode ANode, int AColumn) override;
    void VSTKeyPress(char16_t& AKey) override;
    bool SortsWithoutColumn() const override { return true; }

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;
    std::string RowItemJson(const TStockRow& ARow) const override;
    bool HasFifthRowLine() const override { return false; }  // drawn here, for blank rows too

  private:
    void SubscribeMessages();
    // Runs AProc with the grid's events off (no click callback).
    void WithoutEvents(const std::function<void()>& AProc);

    // A left press chooses its row only at the release, whether it focused the row or found it focused:
    // a press that becomes a drag must not raise the chart over the rows it is moving among.
    bool FLeftPressHeld = false;
    bool FRowChoiceHeld = false;

    int FDataId;
    TWatchStockItems* FWatchStockItems;  // the group (the holder keeps it)
    std::unordered_map<std::string, PVirtualNode> FKeyDic;
};

}  // namespace varnok
