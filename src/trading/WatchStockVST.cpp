/*
 * Shows one watch group as a tree of stock rows and blank rows, in the group's own order unless a
 * sort column is set. Feed events go through AddOrUpdate and Remove, which keep FKeyDic, the map
 * from an item's key to its node, in step with the tree. The text and paint handlers read each
 * row's item through RowData. A drop only asks the server for a move. A left press on a row is
 * held in two flags until the click ends, so that a drag does not also choose the row.
 */
#include "trading/WatchStockVST.h"

#include <QHeaderView>
#include <algorithm>

#include "datastore/StockItems.h"
#include "foundation/Format.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "sessions/ScreenSession.h"

namespace varnok {

namespace {

constexpr TColor kHighlightedRowColor = 0x00A4DCB9;
constexpr TColor kBlankHighlightColor = 0x0023F3FF;
constexpr TColor kSeparatorColor = 0x00A2A2A2;

// Column is the index the handlers receive, Position the place in the header. The entry {5,
// nullptr, 1, 64, true} puts column 5 second from the left, 64 wide, under its standard caption.
struct TWatchColumnDesign {
    int Column;
    const char* Text;  // null: the standard column's caption
    int Position;
    int Width;
    bool Visible;
};

// Caption (where it differs), position, width and visibility of every column.
constexpr TWatchColumnDesign kDesign[] = {
    {0, nullptr, 0, 90, true},     {1, "외국인+기관", 18, 64, false}, {2, nullptr, 12, 74, true},
    {3, nullptr, 14, 64, true},    {4, nullptr, 16, 64, true},        {5, nullptr, 1, 64, true},
    {6, nullptr, 2, 54, true},     {7, nullptr, 3, 60, true},         {8, nullptr, 17, 76, true},
    {9, nullptr, 11, 80, false},   {10, nullptr, 21, 100, false},     {11, nullptr, 22, 100, false},
    {12, nullptr, 23, 100, false}, {13, nullptr, 24, 100, false},     {14, nullptr, 25, 100, false},
    {15, nullptr, 26, 100, false}, {16, nullptr, 27, 80, false},      {17, nullptr, 28, 80, false},
    {18, nullptr, 29, 80, false},  {19, nullptr, 30, 80, false},      {20, nullptr, 31, 140, false},
    {21, nullptr, 32, 70, false},  {22, nullptr, 13, 80, false},      {23, nullptr, 19, 80, false},
    {24, nullptr, 15, 100, false}, {25, nullptr, 20, 100, false},     {26, nullptr, 6, 180, false},
    {27, nullptr, 9, 180, false},  {28, nullptr, 8, 120, false},      {29, nullptr, 7, 120, false},
    {30, nullptr, 10, 120, false}, {31, nullptr, 33, 58, false},      {32, nullptr, 34, 10, false},
    {33, "매수가", 4, 60, true},   {34, "수익률", 5, 78, true},       {35, "점수", 35, 46, true},
    {36, "메모", 36, 150, false},
};

// Compares instead of subtracting, because the difference of two int32_t values can overflow.
int Cmp(int32_t A, int32_t B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

}  // namespace

TVirtualStringTree* NewWatchStockTree(QWidget* AParent) {
    std::vector<TVSTColumn> columns = StandardStockColumns(TStockRowLayout::srlStandard);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // kDesign addresses these four columns as 33 to 36, so the standard layout has to supply
    // exactly 33 columns before them. The loop below indexes the vector unchecked: a change in the
    // number of standard columns needs a change in kDesign.
    columns.push_back({"매수가", 60, right});
    columns.push_back({"수익률", 78, right});
    columns.push_back({"점수", 46, right});
    columns.push_back({"메모", 150, Qt::AlignLeft | Qt::AlignVCenter});
    for (const TWatchColumnDesign& d : kDesign) {
        TVSTColumn& c = columns[static_cast<size_t>(d.Column)];
        if (d.Text) c.Text = QString::fromUtf8(d.Text);
        c.Width = d.Width;
        c.Visible = d.Visible;
    }
    columns[0].Resizable = false;
    auto* tree = new TVirtualStringTree(std::move(columns), AParent);
    tree->SetDefaultNodeHeight(20);
    tree->SetHeaderHeight(22);
    // Column -1 stands for the group's order: VSTCompareNodes then compares Idx.
    tree->SetSortColumn(-1);
    tree->SetSortDirection(sdAscending);
    QFont font(QStringLiteral("굴림"));
    font.setPointSize(9);
    tree->setFont(font);
    return tree;
}

TWatchStockVST::TWatchStockVST(TVirtualStringTree* AVST, int ADataId)
    : TStockRecordVST(AVST, TStockRowLayout::srlStandard),
      FDataId(ADataId),
      FWatchStockItems(WatchStockItemsCore().Items(ADataId)) {
    if (VST()) {
        // The designed order: the model is attached now, so the header can take the positions.
        std::vector<std::pair<int, int>> order;
        for (const TWatchColumnDesign& d : kDesign) order.push_back({d.Position, d.Column});
        // Sorted by position, the pairs start (0, 0), (1, 5), (2, 6). Filling the header from the
        // left means that placing a column does not push aside those already placed.
        std::sort(order.begin(), order.end());
        for (const auto& [pos, column] : order) VST()->SetColumnPosition(column, pos);
        VST()->SetSortColumn(-1);
        VST()->SetSortDirection(sdAscending);
    }
    SubscribeMessages();
    StartRefreshing();
}

TWatchStockVST::~TWatchStockVST() {
    // Cleared first, so that a focus change during teardown can no longer reach the owner.
    OnClick = nullptr;
    BeginDestroy();
    FKeyDic.clear();
}

void TWatchStockVST::SubscribeMessages() {
    TFeedReactions<TWatchStockItemPtr> reactions;
    reactions.Loaded = [this] { LoadData(); };
    reactions.Changed = [this](const TWatchStockItemPtr& AItem) {
        // Looked up before AddOrUpdate, which would make a node for a new item; only a row that
        // was there before needs the explicit refresh.
        PVirtualNode existing = NodeOfKey(TWatchStockItems::Key(AItem->Data()));
        AddOrUpdate(AItem, false);
        Filter();
        if (existing) RefreshNode(existing);
    };
    reactions.Removed = [this](const TWatchStockItemPtr& AItem) { Remove(AItem); };
    reactions.BeginUpdate = [this] { BeginUpdate(); };
    reactions.EndUpdate = [this] { EndUpdate(); };
    FFeed.FollowDataId<TWatchStockData>(FDataId, "TWatchStockVST", std::move(reactions));
    FSubscriptions.push_back(
        varnok::Subscribe<TMsgDayMAItemsLoaded>([this](const void*, const TMsgDayMAItemsLoaded&) {
            // The rows keep their items here; only the choice of which ones show is made again.
            RunLogged("TWatchStockVST.DayMAItemsLoaded", [this] { Filter(); });
        }));
    FSubscriptions.push_back(
        varnok::Subscribe<TMsgWatchStockAfterMove>([this](const void*, const TMsgWatchStockAfterMove& AMsg) {
            // The message names its group by DataId, and a move in another group must not shift
            // the focus in this list.
            if (AMsg.DataId != FDataId || FIsDestroying) return;
            RunLogged("TWatchStockVST.AfterMove", [&] {
                PVirtualNode node = NodeOfIdx(AMsg.Idx);
                // With events on, VSTFocusChanged would treat this focus change as the user's
                // choice and pass it to the owner.
                if (node) WithoutEvents([&] { SetFocusedNode(node); });
            });
        }));
    FSubscriptions.push_back(varnok::Subscribe<TMsgWatchStockAfterInsert>(
        [this](const void*, const TMsgWatchStockAfterInsert& AMsg) {
            if (AMsg.DataId != FDataId || FIsDestroying || !VST()) return;
            RunLogged("TWatchStockVST.AfterInsert", [&] {
                PVirtualNode node = NodeOfIdx(AMsg.Idx);
                if (!node) return;
                WithoutEvents([&] {
                    FlushRowChanges();  // the view has to know where the row is
                    const QModelIndex index = VST()->model()->index(node->Index, 0);
                    // EnsureVisible scrolls no further than needed, so the list stays put when the
                    // row is already in view.
                    VST()->scrollTo(index, QAbstractItemView::EnsureVisible);
                });
            });
        }));
}

void TWatchStockVST::WithoutEvents(const std::function<void()>& AProc) {
    // The earlier value is put back, not false: a call made while events are already off leaves
    // them off for the outer caller. An exception restores it too before it travels on.
    const bool was = DisableEvents();
    SetDisableEvents(true);
    try {
        AProc();
    } catch (...) {
        SetDisableEvents(was);
        throw;
    }
    SetDisableEvents(was);
}

// The pointer leads into the item, not a copy, and the local reference ends here. It is valid only
// while something else, such as the row's Item, holds the item, so use it at once and don't store
// it. Null means that the row has no watch item.
const TWatchStockData* TWatchStockVST::RowData(const TStockRow* ARow) {
    const TWatchStockItemPtr item = ItemOf(ARow);
    return item ? &item->Data() : nullptr;
}

bool TWatchStockVST::IsBlankRow(const TStockRow* ARow) {
    const TWatchStockData* data = RowData(ARow);
    // A row without data does not count as blank.
    return data && data->NodeType == ntBlank;
}

PVirtualNode TWatchStockVST::NodeOfKey(const std::string& AKey) const {
    const auto it = FKeyDic.find(AKey);
    return it == FKeyDic.end() ? nullptr : it->second;
}

void TWatchStockVST::LoadData() {
    if (FIsDestroying) return;
    const TVSTUpdateScope update(*this);
    // Emptied together with the tree, so that AddOrUpdate finds no old nodes and makes a row for
    // each key. Two items with the same key would share one row, which shows the later one.
    FKeyDic.clear();
    Clear();
    if (FWatchStockItems)
        FWatchStockItems->Iterate(
            [this](const TWatchStockItemPtr& AItem, bool&) { AddOrUpdate(AItem, false); });
    Filter();
    SortVST(true);
    RefreshTreeview();
}

void TWatchStockVST::AddOrUpdate(const TWatchStockItemPtr& AItem, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
    const TWatchStockData& data = AItem->Data();
    // Blank rows and rows without a code get no stock item; the text handlers take that as nothing
    // to print.
    std::shared_ptr<TStockItem> stock = data.NodeType == ntStock && !data.StockCode.empty()
                                            ? StockItems().StockItem(data.StockCode)
                                            : nullptr;
    const std::string key = TWatchStockItems::Key(data);
    PVirtualNode node = NodeOfKey(key);
    if (node) {
        TStockRow* row = Row(node);
        // A known key keeps its node and only the contents are swapped, so pointers to the node
        // held elsewhere stay good.
        row->Item = AItem;
        row->StockItem = std::move(stock);
        row->StockCode = data.StockCode;
        MarkRowChanged(node);
    } else {
        auto row = std::make_shared<TStockRow>();
        row->StockCode = data.StockCode;
        row->StockItem = std::move(stock);
        row->Item = AItem;
        node = AddChild(row);
        // Without a node nothing may enter FKeyDic, or later lookups would return a null node for
        // a known key.
        if (!node) return;
        FKeyDic[key] = node;
        SortVST(false);
    }
    FilterDelayed();
    TStockRow* row = Row(node);
    row->TimeStamp = Now();
    // Passing false also clears a highlight time that the row already had.
    row->HighlightTimeStamp = AUpdateHighlightTimeStamp ? Now() : 0;
}

void TWatchStockVST::RemoveKey(const std::string& AKey) {
    if (FIsDestroying) return;
    const auto it = FKeyDic.find(AKey);
    if (it == FKeyDic.end()) return;
    PVirtualNode node = it->second;
    // Erased before DeleteNode, so that the map never points to a deleted node and VSTFreeNode
    // finds no entry left to drop.
    FKeyDic.erase(it);
    DeleteNode(node);
}

void TWatchStockVST::Remove(const TWatchStockItemPtr& AItem) {
    if (AItem) RemoveKey(TWatchStockItems::Key(AItem->Data()));
}

bool TWatchStockVST::GetPt(QPoint& APt) const {
    PVirtualNode node = FocusedNode();
    if (!node || !VST()) return false;
    const QRect r = CellRect(node, 0);
    // The point is at the left edge, level with the top of the focused row. On false APt is left
    // untouched.
    APt = QPoint(0, r.top());
    return true;
}

std::string TWatchStockVST::RowItemJson(const TStockRow& ARow) const {
    const TWatchStockData* data = RowData(&ARow);
    return data && FWatchStockItems ? FWatchStockItems->ItemToJson(*data) : std::string();
}

// ---- handlers

void TWatchStockVST::VSTFreeNode(PVirtualNode ANode) {
    if (const TWatchStockData* data = RowData(Row(ANode))) {
        const auto it = FKeyDic.find(TWatchStockItems::Key(*data));
        // The key may meanwhile belong to another node, whose entry must survive. The lookup comes
        // before the base handler, while the row's item is still at hand.
        if (it != FKeyDic.end() && it->second == ANode) FKeyDic.erase(it);
    }
    TStockListVST::VSTFreeNode(ANode);
}

// The order is the group's unless the owner sets a sort column; the header does not change it.
void TWatchStockVST::VSTHeaderClick(int AColumn, Qt::MouseButton AButton) {
    // Calls TVSTBase directly, passing over the handler of TStockListVST.
    TVSTBase::VSTHeaderClick(AColumn, AButton);
}

void TWatchStockVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    // Each early return below that sets no other result leaves the two rows equal.
    AResult = 0;
    const TWatchStockData* d1 = RowData(Row(ANode1));
    const TWatchStockData* d2 = RowData(Row(ANode2));
    if (!d1 || !d2) return;
    if (AColumn < 0) {
        AResult = Cmp(d1->Idx, d2->Idx);
        return;
    }
    if (d1->NodeType == ntBlank || d2->NodeType == ntBlank) return;
    // The base class compares only the standard columns; those added for this list count as equal.
    if (AColumn >= watchcol::AvgPrice) return;
    TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
}

void TWatchStockVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                    std::string& AStaticText) {
    const TStockRow* row = Row(ANode);
    const TWatchStockData* data = RowData(row);
    // A blank row gets no cell text here: VSTAfterItemPaint draws its text across the whole row.
    if (!data || data->NodeType == ntBlank || !row->StockItem) return;
    const TStockItem& stock = *row->StockItem;
    switch (AColumn) {
        case watchcol::AvgPrice:
            ACellText = GetCommaValueText(data->AvgPrice, 0, true);
            break;
        case watchcol::Return: {
            const int32_t close = stock.Candle().C;
            // Without a purchase price or a current price there is no return to show, and the cell
            // falls through to the single space below.
            if (data->AvgPrice > 0 && close > 0)
                ACellText = GetCommaValueText(TruncToDigits(data->GetPercnt(close), 2), 2, false, "%", true);
            break;
        }
        case watchcol::Score:
            ACellText = GetCommaValueText(stock.StockScoreData().TotalScore(), 0);
            break;
        case watchcol::Memo:
            ACellText = data->Memo;
            break;
        default:
            TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
            break;
    }
    // Past the early return above, a cell's text is never empty.
    if (ACellText.empty()) ACellText = " ";
}

void TWatchStockVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                  TVSTTextType ATextType) {
    const TStockRow* row = Row(ANode);
    const TWatchStockData* data = RowData(row);
    if (!data || data->NodeType == ntBlank || !row->StockItem) return;
    if (AColumn == watchcol::Return && ATextType == TVSTTextType::ttNormal) {
        // Uses the same percentage as the cell's text, but before it is cut to two digits.
        MyPaintText(ATargetCanvas, data->GetPercnt(row->StockItem->Candle().C));
        MyPaintFontBold(&ATargetCanvas);
        return;
    }
    if (AColumn < watchcol::AvgPrice) TStockListVST::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
}

void TWatchStockVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                        const TRect& ACellRect, TRect& AContentRect) {
    const TStockRow* row = Row(ANode);
    const TWatchStockData* data = RowData(row);
    if (!data) return;
    // Painted before the base handler, so that whatever the base draws in the cell lies over the
    // highlight.
    if (data->IsHighlighted) MyPaintBG(ATargetCanvas, kHighlightedRowColor, ACellRect);
    if (data->NodeType == ntStock && AColumn < watchcol::AvgPrice)
        TStockListVST::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
    // A line under every fifth row, blank rows included.
    if (ANode->Index % 5 == 4) {
        ATargetCanvas.PenColor = kSeparatorColor;
        ATargetCanvas.PenWidth = 1;
        ATargetCanvas.PenStyle = Qt::SolidLine;
        ATargetCanvas.MoveTo(ACellRect.Left, ACellRect.Bottom - 1);
        ATargetCanvas.LineTo(ACellRect.Right, ACellRect.Bottom - 1);
    }
}

void TWatchStockVST::VSTAfterItemPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, const TRect& AItemRect) {
    const TWatchStockData* data = RowData(Row(ANode));
    if (!data || data->NodeType != ntBlank || !VST()) return;
    TRect r = AItemRect;
    // The text is centred in the part of the row that can be seen. If the columns end at 640 and
    // the viewport is 500 wide, Right becomes 500, then 498 after the inset.
    r.Right = std::min(VST()->LastVisibleColumnRight(), VST()->viewport()->width());
    r.Left += 2;
    r.Right -= 2;
    r.Top += 1;
    // Stopping at Bottom - 2 keeps the highlight off the separator line at Bottom - 1.
    r.Bottom -= 2;
    // Tested after the insets, which can use up a very narrow row.
    if (r.IsEmpty()) return;
    if (data->IsHighlighted) {
        ATargetCanvas.BrushColor = kBlankHighlightColor;
        ATargetCanvas.FillRect(r);
    }
    if (!data->BlankText.empty()) {
        ATargetCanvas.Font = VST()->font();
        MyPaintFontBold(&ATargetCanvas);
        ATargetCanvas.FontColor = clBlack;
        ATargetCanvas.TextRect(r, QString::fromStdString(data->BlankText), Qt::AlignCenter);
    }
}

void TWatchStockVST::VSTDragAllowed(PVirtualNode, int, bool& AAllowed) {
    AAllowed = true;
    // The press became a drag: its row is moved, not chosen.
    FLeftPressHeld = FRowChoiceHeld = false;
}

void TWatchStockVST::VSTDragOver(PVirtualNode, const QPoint&, TDropMode, Qt::DropAction&, bool& AAccept) {
    // Every position is accepted while dragging; VSTDragDrop decides whether the drop means
    // anything.
    AAccept = true;
}

void TWatchStockVST::VSTDragDrop(PVirtualNode, const QPoint&, TDropMode AMode, Qt::DropAction&) {
    FLeftPressHeld = FRowChoiceHeld = false;
    // The dragged row is taken to be the focused one. Blank rows can be moved and dropped on as
    // well, since both ends need only an item.
    PVirtualNode source = FocusedNode();
    PVirtualNode target = DropTargetNode();
    if (!source || !target || source == target) return;
    const TWatchStockItemPtr sourceItem = ItemOf(Row(source));
    const TWatchStockItemPtr targetItem = ItemOf(Row(target));
    if (!sourceItem || !targetItem || sourceItem == targetItem) return;
    const TStockRow* targetRow = Row(target);
    const std::string targetName = targetRow->StockItem ? targetRow->StockItem->StockName() : std::string();
    MyDebug().DebugOutput("========>Target|%d|%s|%s",
                          {static_cast<int>(AMode), targetName, targetItem->Data().ToJson(true)}, false);
    const int32_t count = FWatchStockItems ? FWatchStockItems->GetCount() : 0;
    const int32_t targetIdx = targetItem->Data().Idx;
    // With five items the valid targets are 0 to 4. Without a group the count is 0, so no request
    // is made.
    if (AMode == dmNowhere || targetIdx < 0 || targetIdx >= count) return;
    // Nothing is moved in the tree here, even when the request was sent. The drop mode does not
    // change the request either: above, on or below a row, the target's Idx is sent.
    if (ScreenSession().RequestWatchGroupMove(FDataId, sourceItem->Data().Idx, targetIdx) ==
        TServerRequestState::srSent)
        return;
    // The rows stay where the server holds them; the user hears that the move was not made.
    SayWatchEditNotMade(VST() ? VST()->window() : nullptr);
}

// A click that ends on the focused row chooses it again: the user brings back its chart after it moved
// to another stock, without going through another row.
void TWatchStockVST::VSTNodeClick(PVirtualNode ANode, int) {
    // Needs a held left press, so a click with another button does not choose the row again.
    // VSTClick acts on the flag.
    if (FLeftPressHeld && ANode && ANode == FocusedNode()) FRowChoiceHeld = true;
}

void TWatchStockVST::VSTMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint& APos) {
    TStockListVST::VSTMouseDown(AButton, AShift, APos);
    // Each press starts afresh. Another button lowers the flag, so a focus change it causes is
    // passed on at once by VSTFocusChanged.
    FLeftPressHeld = AButton == Qt::LeftButton;
    FRowChoiceHeld = false;
}

void TWatchStockVST::VSTClick() {
    const bool chosen = FRowChoiceHeld;
    // Both flags are lowered before DoRowClick, because the owner's code runs inside it and a
    // focus change made there must not be taken for part of this press.
    FLeftPressHeld = FRowChoiceHeld = false;
    if (chosen && !FIsDestroying)
        if (PVirtualNode node = FocusedNode()) DoRowClick(node, false);
    TStockListVST::VSTClick();
}

void TWatchStockVST::VSTFocusChanged(PVirtualNode ANode, int) {
    if (FIsDestroying || DisableEvents()) return;
    // The press may still turn into a drag, so the choice waits for VSTClick. A focus change
    // without a held press, such as one by keyboard, goes straight to DoRowClick.
    if (ANode && FLeftPressHeld) {
        FRowChoiceHeld = true;
        return;
    }
    if (ANode)
        DoRowClick(ANode, false);
    else if (OnClick)
        OnClick(nullptr, nullptr, false);
}

void TWatchStockVST::VSTKeyPress(char16_t& AKey) {
    // 27 is Escape. Zeroing AKey marks the key as used, and dropping the focus leads through
    // VSTFocusChanged to the owner's OnClick with nulls.
    if (AKey == 27) {
        AKey = 0;
        if (VST()) VST()->clearSelection();
        SetFocusedNode(nullptr);
        return;
    }
    TStockListVST::VSTKeyPress(AKey);
}

void TWatchStockVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    // VSTClick does not test DisableEvents itself, so the check here covers that path too.
    if (DisableEvents()) return;
    TStockRecordVST::DoRowClick(ANode, AIsManual);
}

}  // namespace varnok
