#pragma once
// What the account grids of the order screen share (unfilled orders, holdings, today's orders): one
// row per item key, each row sharing ownership of the session's live item, so that the row shows the
// item's values at the moment of painting and an item the session lets go of stays valid until its
// row goes. A reload marks the rows it finds and sweeps the others; the additions and removals of the
// current session's list, followed through its feed, add and remove single rows; the whole tree repaints
// every 250 ms and re-sorts at most once a second.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "broker/OpenApiCore.h"
#include "foundation/Core.h"
#include "foundation/OpenApiEvents.h"
#include "gridkit/ListFeed.h"
#include "gridkit/VSTBase.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

// The session the trading grids follow; nullptr while none is current or it is not a broker session.
std::shared_ptr<TOpenApiCore> CurrentTradingCore();

// How long a new row stays highlighted, and its colour.
inline constexpr int kNewRowHighlightMs = 1000;
inline constexpr TColor kNewRowHighlightColor = 0x0023F3FF;

// Widens a contract-type column to the widest contract-type text in the tree's font: the account grids
// draw their texts unshortened, and a clipped "장후시간외" reads as another word.
void FitContractTypeColumn(TVirtualStringTree* AVST, int AColumn);

// Three-way comparison for the sort handlers.
template <class T>
int CompareValues(const T& A, const T& B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}
int CompareTextNoCase(const std::string& A, const std::string& B);
// A row's check box, with its tick when checked.
void PaintCheckBox(TCanvas& ACanvas, bool AChecked, const TRect& ABox);

template <class TItem>
class TAccountVST : public TVSTBase {
  public:
    using TItemPtr = std::shared_ptr<TItem>;
    using TItemEvent = std::function<void(const TItemPtr& AItem)>;
    using TItemIter = std::function<void(const TItemPtr& AItem, PVirtualNode ANode, bool& AAbort)>;

    struct TRow {
        std::string Key;
        TItemPtr Item;
        double Mark = 0;              // 1 while the last reload found the item
        TDateTime HighlightTime = 0;  // when the row was made; 0 once the highlight has faded
    };

    TItemEvent OnItemClick;
    TItemEvent OnItemDblClick;

    TAccountVST(TVirtualStringTree* AVST, int AHighlightColumn)
        : TVSTBase(AVST), FHighlightColumn(AHighlightColumn) {
        SetAutoSortEnabled(true);
        SetAutoRefreshInterval(250);
        SetAutoRefreshEnabled(true);
    }
    ~TAccountVST() override {
        FFeed.Stop();
        FIsDestroying = true;
        Clear();
        FDic.clear();
    }

    static TRow* Row(PVirtualNode ANode) { return NodeData<TRow>(ANode); }
    static TItemPtr ItemOf(PVirtualNode ANode) {
        const TRow* row = Row(ANode);
        return row ? row->Item : nullptr;
    }
    bool IsFirstTime() const { return FIsFirstTime; }

    // The grid of an order screen shows the account the screen names (AAcctNo gives it), never the
    // figures of another account. The screen reloads it (LoadData) when that account's figures change,
    // together with its cash and sellable quantity: a reload of the account's set is then the screen's
    // to make (AReload), so that the grid and the screen's figures change in one step.
    void FollowAccount(std::function<std::string()> AAcctNo, std::function<void()> AReload = nullptr) {
        FAcctNo = std::move(AAcctNo);
        FReload = std::move(AReload);
    }
    bool FollowsAccount() const { return static_cast<bool>(FAcctNo); }
    std::string FollowedAcctNo() const { return FAcctNo ? FAcctNo() : std::string(); }

    PVirtualNode FindNode(const std::string& AKey) const {
        const auto it = FDic.find(AKey);
        return it == FDic.end() ? nullptr : it->second;
    }

    // The row of the item's key, made (at the top or the bottom) when there is none; marked present.
    PVirtualNode AddOrUpdate(const TItemPtr& AItem, bool AAddFirst) {
        if (!AItem) return nullptr;
        const std::string key = KeyOf(*AItem);
        PVirtualNode node = FindNode(key);
        if (!node) {
            auto row = std::make_shared<TRow>();
            row->Key = key;
            // Rows of the first load are not news to the user.
            row->HighlightTime = FIsFirstTime ? 0 : Now();
            node = AAddFirst ? InsertChild(nullptr, 0, row) : AddChild(row);
            if (!node) return nullptr;
            FDic[key] = node;
        }
        TRow* row = Row(node);
        row->Item = AItem;
        row->Mark = 1.0;
        ItemAdded(AItem);
        MarkRowChanged(node);
        return node;
    }

    void RemoveNode(const std::string& AKey) {
        PVirtualNode node = FindNode(AKey);
        if (!node) return;
        DeleteNode(node);
        RefreshTreeview();
    }
    void RepaintNode(const std::string& AKey) { RefreshNode(FindNode(AKey)); }

    void Iterate(const TItemIter& AIter, bool AIsDescending = false) {
        if (!AIter) return;
        IterateBase(AIsDescending, true,
                    [&](PVirtualNode ANode, bool& AAbort) { AIter(ItemOf(ANode), ANode, AAbort); });
    }
    void IterateChecked(const TItemIter& AIter) {
        if (!AIter) return;
        IterateCheckedBase(true,
                           [&](PVirtualNode ANode, bool& AAbort) { AIter(ItemOf(ANode), ANode, AAbort); });
    }

    // A full reload: rows of items no longer in the set go, the others stay where they are, and the
    // rows it brings take their places in the header's order at once (a set's order is not the
    // grid's, and the sort timer's next pass may be a second away); without one, where their additions'
    // events would have put them (a refresh that shows in one step announces no addition).
    void LoadData(const std::vector<TItemPtr>& AItems) {
        ++FLoads;
        const bool newFirst = !FIsFirstTime && AddsNewRowsFirst();
        ReloadStampedRows(&TRow::Mark, [&] {
            for (const TItemPtr& item : AItems) AddOrUpdate(item, newFirst);
        });
        if (AutoSortEnabled()) SortVST(false);
        FIsFirstTime = false;
    }
    // The current session's set.
    virtual void LoadData() = 0;
    // How many full reloads the grid made.
    int LoadCount() const { return FLoads; }

    // --- handlers
    void VSTFreeNode(PVirtualNode ANode) override {
        if (TRow* row = Row(ANode)) {
            if (const auto it = FDic.find(row->Key); it != FDic.end() && it->second == ANode) FDic.erase(it);
            row->Item.reset();
        }
    }
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override {
        const TItemPtr a = ItemOf(ANode1), b = ItemOf(ANode2);
        AResult = a && b ? CompareItems(*a, *b, AColumn) : 0;
    }
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override {
        TVSTBase::VSTHeaderClick(AColumn, AButton);
        // A new column sorts high to low, the same column then low to high, then the sort mark goes.
        CycleSortColumn(*this, AColumn, sdDescending);
    }
    void VSTShortenString(PVirtualNode, int, const std::string& AText, std::string& AResult,
                          bool& ADone) override {
        AResult = AText;
        ADone = true;
    }
    void VSTBeforeCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override {
        TVSTBase::VSTBeforeCellPaint(ACanvas, ANode, AColumn, ACellRect, AContentRect);
        if (AColumn == FHighlightColumn) PaintNewRowHighlight(ACanvas, ANode, ACellRect);
        // The first column's text goes right of the row's check box.
        if (AColumn == 0) AContentRect.Left = CheckBoxRect(ACellRect).Right + 2;
    }
    void VSTAfterCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn,
                           const TRect& ACellRect) override {
        if (AColumn == 0) PaintCheckBox(ACanvas, IsNodeChecked(ANode), CheckBoxRect(ACellRect));
    }
    // The check box and the new row's highlight step, for a grid that repaints only what changed.
    void VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) override {
        if (AColumn == 0) ALook += IsNodeChecked(ANode) ? "x " : "o ";
        const TRow* row = Row(ANode);
        if (AColumn != FHighlightColumn || FIsFirstTime || !row || row->HighlightTime <= 0) return;
        const int elapsed = static_cast<int>((Now() - row->HighlightTime) * kMsPerDay);
        if (elapsed < kNewRowHighlightMs)
            ALook += std::to_string(GetFadeAlpha(elapsed, kNewRowHighlightMs, 100)) + ' ';
    }
    void VSTMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint& APos) override {
        TVSTBase::VSTMouseDown(AButton, AShift, APos);
        FLastMouseDownPos = APos;
    }
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override {
        if (CheckBoxClicked(ANode, AColumn)) return;
        if (OnItemClick)
            if (const TItemPtr item = ItemOf(ANode)) OnItemClick(item);
    }

    // The row's check box in a cell of the first column.
    static TRect CheckBoxRect(const TRect& ACellRect) {
        constexpr int kSize = 13;
        const int top = ACellRect.Top + (ACellRect.Height() - kSize) / 2;
        return {ACellRect.Left + 4, top, ACellRect.Left + 4 + kSize, top + kSize};
    }
    void VSTDblClick() override {
        if (OnItemDblClick)
            if (const TItemPtr item = ItemOf(FocusedNode())) OnItemDblClick(item);
    }

  protected:
    virtual std::string KeyOf(const TItem& AItem) const = 0;
    virtual int CompareItems(const TItem& A, const TItem& B, int AColumn) const = 0;
    // Rows that an add event makes go to the top.
    virtual bool AddsNewRowsFirst() const { return false; }
    // After a row took (or kept) its item.
    virtual void ItemAdded(const TItemPtr&) {}
    // The account's list in the session, whose events this grid follows.
    virtual const void* SessionList(TOpenApiCore& ACore, const std::string& AAcctNo) const = 0;

    // Follows the current session's list: its additions and removals row by row (an update changes no
    // row: the rows show the live items), and its reloads, posted as a pointer to the set.
    template <class TSet>
    void Subscribe() {
        TFeedReactions<TItemPtr> reactions;
        reactions.Added = [this](const TItemPtr& AItem) { AddOrUpdate(AItem, AddsNewRowsFirst()); };
        reactions.Removed = [this](const TItemPtr& AItem) { RemoveNode(KeyOf(*AItem)); };
        reactions.BeginUpdate = [this] { BeginUpdate(); };
        reactions.EndUpdate = [this] { EndUpdate(); };
        FFeed.template FollowCurrent<TSet>(
            [this] {
                const auto core = CurrentTradingCore();
                if (!core) return typename TBrokerListFeed<TItem>::TCurrent{};
                return typename TBrokerListFeed<TItem>::TCurrent{
                    core.get(), SessionList(*core, FollowsAccount() ? FollowedAcctNo()
                                                                    : core->Accounts().DefaultAcctNo())};
            },
            "TAccountVST", std::move(reactions),
            [this](const TSet* ASet) {
                if (FReload)
                    FReload();
                else if (FollowsAccount())
                    LoadData();
                else
                    LoadData(ASet ? ASet->List() : std::vector<TItemPtr>{});
            });
    }

    // A click that hit the row's check box toggles it and is no click on the item.
    bool CheckBoxClicked(PVirtualNode ANode, int AColumn) {
        if (AColumn != 0 || !IsNode(ANode)) return false;
        const TRect box = CheckBoxRect(TRect::FromQRect(CellRect(ANode, 0)));
        const QPoint p = FLastMouseDownPos;
        if (p.x() < box.Left || p.x() >= box.Right || p.y() < box.Top || p.y() >= box.Bottom) return false;
        SetNodeChecked(ANode, !IsNodeChecked(ANode));
        MarkRowChanged(ANode);
        return true;
    }

    void PaintNewRowHighlight(TCanvas& ACanvas, PVirtualNode ANode, const TRect& ACellRect) {
        TRow* row = Row(ANode);
        if (FIsFirstTime || !row || row->HighlightTime <= 0) return;
        const int elapsed = static_cast<int>((Now() - row->HighlightTime) * kMsPerDay);
        if (elapsed >= kNewRowHighlightMs) {
            row->HighlightTime = 0;
            return;
        }
        PaintCellHighlight(ACanvas, ACellRect, GetFadeAlpha(elapsed, kNewRowHighlightMs, 100),
                           kNewRowHighlightColor);
    }

    bool FIsFirstTime = true;

  private:
    int FHighlightColumn;
    QPoint FLastMouseDownPos{-1, -1};
    std::unordered_map<std::string, PVirtualNode> FDic;
    std::function<std::string()> FAcctNo;
    std::function<void()> FReload;
    int FLoads = 0;
    TBrokerListFeed<TItem> FFeed;
};

}  // namespace varnok
