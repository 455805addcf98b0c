#pragma once
// The generic ranking-layout grid over a list with records of type T: each row is a stock of the
// master with its own copy of the list's record. The grid paints the ranking columns itself and hands
// what it leaves open (the texts of the day-candle and 52-week range columns, every column after the
// ranking layout, the order of those and the font of most columns) to the screen's callbacks. It never
// looks inside T: the stock code comes beside the record.

#include <functional>
#include <memory>
#include <string>

#include "datastore/StockItems.h"
#include "gridkit/VSTPaint.h"
#include "listscreens/RankingVST.h"

namespace varnok {

// The tree's cell-text arguments, filled in place by a text callback.
struct TVSTGetCellTextEventArgs {
    PVirtualNode Node = nullptr;
    int Column = 0;
    std::string CellText;
    std::string StaticText;
    Qt::Alignment StaticTextAlignment = Qt::AlignRight | Qt::AlignVCenter;
};

enum class TVTCellPaintMode { cpmPaint, cpmGetContentMargin };

template <class T>
class TCustomVST : public TRankingVST {
  public:
    // A row: its stock, its own record (Item, a T), its highlight and time stamps.
    using TNodeData = TStockRow;
    using PNodeData = TStockRow*;

    using TLoadProc = std::function<void(TCustomVST* ACustomVST)>;
    // An added or changed element of the list, named by its key (the stock code).
    using TCustomItemChangeProc = std::function<void(TCustomVST* ACustomVST, const std::string& AStockCode)>;
    using TCustomVSTClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem,
                                               PNodeData ANodeData, bool AIsManual)>;
    using TGetCellTextEvent = std::function<void(TVirtualStringTree* AVST, TVSTGetCellTextEventArgs& E,
                                                 TCustomVST* ACustomVST, PNodeData ANodeData)>;
    using TCompareEvent =
        std::function<void(TVirtualStringTree* Sender, PVirtualNode Node1, PVirtualNode Node2, int Column,
                           int& Result, TCustomVST* ACustomVST, PNodeData ANodeData1, PNodeData ANodeData2)>;
    using TPaintText =
        std::function<void(TVirtualStringTree* Sender, TCanvas& TargetCanvas, PVirtualNode Node, int Column,
                           TVSTTextType TextType, TCustomVST* ACustomVST, PNodeData ANodeData)>;
    using TBeforeCellPaintEvent =
        std::function<void(TVirtualStringTree* Sender, TCanvas& TargetCanvas, PVirtualNode Node, int Column,
                           TVTCellPaintMode CellPaintMode, const TRect& CellRect, TRect& ContentRect,
                           TCustomVST* ACustomVST, PNodeData ANodeData)>;

    // The callbacks of the columns the grid leaves open; each Exec* calls its callback when assigned.
    struct TVSTEvents {
        TGetCellTextEvent GetCellTextEvent;
        TCompareEvent CompareEvent;
        TPaintText PaintText;
        TBeforeCellPaintEvent BeforeCellPaintEvent;

        void Clear() { *this = TVSTEvents(); }
        void ExecGetCellTextEvent(TVirtualStringTree* AVST, TVSTGetCellTextEventArgs& E,
                                  TCustomVST* ACustomVST, PNodeData ANodeData) const {
            if (GetCellTextEvent) GetCellTextEvent(AVST, E, ACustomVST, ANodeData);
        }
        void ExecCompareEvent(TVirtualStringTree* Sender, PVirtualNode Node1, PVirtualNode Node2, int Column,
                              int& Result, TCustomVST* ACustomVST, PNodeData ANodeData1,
                              PNodeData ANodeData2) const {
            if (CompareEvent)
                CompareEvent(Sender, Node1, Node2, Column, Result, ACustomVST, ANodeData1, ANodeData2);
        }
        void ExecPaintText(TVirtualStringTree* Sender, TCanvas& TargetCanvas, PVirtualNode Node, int Column,
                           TVSTTextType TextType, TCustomVST* ACustomVST, PNodeData ANodeData) const {
            if (PaintText) PaintText(Sender, TargetCanvas, Node, Column, TextType, ACustomVST, ANodeData);
        }
        void ExecBeforeCellPaintEvent(TVirtualStringTree* Sender, TCanvas& TargetCanvas, PVirtualNode Node,
                                      int Column, TVTCellPaintMode CellPaintMode, const TRect& CellRect,
                                      TRect& ContentRect, TCustomVST* ACustomVST, PNodeData ANodeData) const {
            if (BeforeCellPaintEvent)
                BeforeCellPaintEvent(Sender, TargetCanvas, Node, Column, CellPaintMode, CellRect, ContentRect,
                                     ACustomVST, ANodeData);
        }
    };

    // The events record is copied: later changes to the screen's record have no effect.
    TCustomVST(TVirtualStringTree* AVST, int ADataId, int ASortColumnIdx, TSortDirection ASortDirection,
               const TVSTEvents& AVSTEvents, TLoadProc ALoadProc, TCustomItemChangeProc ACustomItemChangeProc)
        : TRankingVST(AVST, ASortColumnIdx, ASortDirection),
          FDataId(ADataId),
          FLoadProc(std::move(ALoadProc)),
          FCustomItemChangeProc(std::move(ACustomItemChangeProc)),
          FVSTEvents(AVSTEvents) {
        FollowRankingKeys(FDataId, "TCustomVST", [this](const std::string& AStockCode) {
            if (FCustomItemChangeProc)
                FCustomItemChangeProc(this, AStockCode);
            else
                AddOrUpdate(AStockCode, T{}, true);
        });
        SubscribeStockMessages(false);
        StartRankingRefresh();
    }

    // The row of the stock takes AData (the row's own copy) and the master's entry; the highlight
    // restarts with AUpdateHighlightTimeStamp and is cleared without it.
    void AddOrUpdate(const std::shared_ptr<TStockItem>& AItem, const T& AData,
                     bool AUpdateHighlightTimeStamp) {
        if (FIsDestroying || !AItem) return;
        const std::string code = AItem->StockCode();
        std::shared_ptr<TStockItem> stock = StockItems().StockItem(code);
        if (!stock) return;
        TStockRow* row = Row(NodeOfCode(code));
        if (row) {
            row->Item = std::make_shared<T>(AData);
            row->StockItem = stock;
            FilterDelayed();
        } else {
            row = Row(AddRow(code, stock, std::make_shared<T>(AData), false));
            if (!row) return;
        }
        row->HighlightTimeStamp = AUpdateHighlightTimeStamp ? Now() : 0;
        row->TimeStamp = Now();
    }
    void AddOrUpdate(const std::string& AStockCode, const T& AData, bool AUpdateHighlightTimeStamp) {
        if (auto stock = StockItems().StockItem(AStockCode))
            AddOrUpdate(stock, AData, AUpdateHighlightTimeStamp);
    }
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TStockItem>& AItem) {
        if (AItem) Remove(AItem->StockCode());
    }
    void LoadData() override {
        ReloadRows([this] {
            if (FLoadProc) FLoadProc(this);
        });
    }
    void DebugLogs(const std::string&) override {}

    // The row's record; null for no row.
    static T* NodeRecord(PNodeData ANodeData) {
        return ANodeData ? static_cast<T*>(ANodeData->Item.get()) : nullptr;
    }
    static PNodeData NodeDataOf(PVirtualNode ANode) { return Row(ANode); }

    int DataId() const { return FDataId; }
    const TLoadProc& LoadProc() const { return FLoadProc; }
    const TCustomItemChangeProc& CustomItemChangeProc() const { return FCustomItemChangeProc; }
    const TVSTEvents& VSTEvents() const { return FVSTEvents; }
    std::shared_ptr<TStockItem> FocusedItem() const {
        const TStockRow* row = Row(FocusedNode());
        return row ? row->StockItem : nullptr;
    }

    TCustomVSTClick OnClick;

    // --- the split of the columns between the grid and the callbacks
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override {
        TStockRow* row = Row(ANode);
        if (!row || !row->StockItem) return;
        if (!IsCallbackTextColumn(AColumn)) {
            TRankingVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
            return;
        }
        TVSTGetCellTextEventArgs e;
        e.Node = ANode;
        e.Column = AColumn;
        e.CellText = ACellText;
        e.StaticText = AStaticText;
        FVSTEvents.ExecGetCellTextEvent(VST(), e, this, row);
        ACellText = e.CellText;
        AStaticText = e.StaticText;
    }
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override {
        AResult = 0;
        TStockRow* r1 = Row(ANode1);
        TStockRow* r2 = Row(ANode2);
        if (!r1 || !r2 || !r1->StockItem || !r2->StockItem) return;
        if (AColumn == stdcol::DayCandle || AColumn > kLastRankingColumn)
            FVSTEvents.ExecCompareEvent(VST(), ANode1, ANode2, AColumn, AResult, this, r1, r2);
        else
            TRankingVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
    }
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override {
        TStockRow* row = Row(ANode);
        if (!row || !row->StockItem) return;
        if (ATextType == TVSTTextType::ttStatic) {
            ATargetCanvas.FontColor = kStaticTextColor;
        } else if (AColumn <= stdcol::ChangeRate || AColumn == stdcol::Close) {
            TRankingVST::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
            return;
        } else if (AColumn == stdcol::Volume) {
            return;
        }
        FVSTEvents.ExecPaintText(VST(), ATargetCanvas, ANode, AColumn, ATextType, this, row);
    }

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override {
        TStockRow* row = Row(ANode);
        if (OnClick && row) OnClick(row->StockItem, row, AIsManual);
    }
    bool KeepsItems() const override { return false; }

  private:
    static constexpr int kLastRankingColumn = 35;
    static bool IsCallbackTextColumn(int AColumn) {
        return AColumn == stdcol::DayCandle || AColumn == stdcol::W52Range || AColumn > kLastRankingColumn;
    }

    int FDataId;
    TLoadProc FLoadProc;
    TCustomItemChangeProc FCustomItemChangeProc;
    TVSTEvents FVSTEvents;
};

}  // namespace varnok
