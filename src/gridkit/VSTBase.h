#pragma once
// The controller behind every list grid. A screen designs a TVirtualStringTree; a controller derived
// from TVSTBase attaches to it with its own model and one painting delegate, and from then on owns the
// grid's behaviour: the rows and their records, the tree's events routed to virtual handlers, sorting
// (its own, stable), filtering (hidden rows), the refresh timer that re-sorts and repaints so that
// time-based highlights fade, and the painting kit and number texts of VSTPaint.h.
//
// Rows are nodes in display order: root rows, and (for the two-level grids) child rows under a root
// row. Each holds a record of the concrete list's own type (NodeData<T>), made when the row is added
// and handed to VSTFreeNode when the row goes (a row's children before the row itself). The base owns
// the rows' whole life: when the controller ends, it leaves the tree first and then drops the rows
// without a handler (their records free themselves), so a descendant writes no destructor for its rows
// and no callback can run on a half-destroyed grid. Sorting orders
// the siblings of each level; walks (GetFirst/GetNext, IterateBase) go through the tree depth first.
//
// Rows that enter, leave or move change the controller (and the model, which reads it) at once; the
// view learns of them together, as one layout change per batch: on the kit's paint timer (at most
// kMaxPaintsPerSecond a second), before the view paints or handles input, and before the controller
// asks the view about a row. Only the rows in view that changed are repainted; rows that entered or
// left out of view cost no paint.

#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Core.h"
#include "foundation/InstalledHook.h"
#include "foundation/JsonRW.h"
#include "gridkit/Canvas.h"
#include "gridkit/VirtualStringTree.h"

class QAbstractItemModel;
class QMimeData;
class QModelIndex;
class QStyleOptionViewItem;

namespace varnok {

enum class TCheckState { csUncheckedNormal, csCheckedNormal };
enum class TVSTRefreshType { vrtInvalidate, vrtRefresh };
inline constexpr TVSTRefreshType vrtInvalidate = TVSTRefreshType::vrtInvalidate;
inline constexpr TVSTRefreshType vrtRefresh = TVSTRefreshType::vrtRefresh;
enum class TVSTTextType { ttNormal, ttStatic };
// Where a dragged row is over the target row: its upper quarter, its middle, its lower quarter, or no row.
enum class TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
inline constexpr TDropMode dmNowhere = TDropMode::dmNowhere;
inline constexpr TDropMode dmAbove = TDropMode::dmAbove;
inline constexpr TDropMode dmOnNode = TDropMode::dmOnNode;
inline constexpr TDropMode dmBelow = TDropMode::dmBelow;

struct TVirtualNode;
using PVirtualNode = TVirtualNode*;

struct TVirtualNode {
    int Index = 0;  // position among its siblings, in display order
    bool Filtered = false;
    TCheckState CheckState = TCheckState::csUncheckedNormal;
    std::shared_ptr<void> Data;
    PVirtualNode Parent = nullptr;  // null for a root row
    std::vector<std::unique_ptr<TVirtualNode>> Children;
};

// One saved column of a grid's layout.
struct TVSTColumnInfo {
    int32_t ColIdx = 0;
    int32_t Width = 0;
    int32_t ColPos = 0;
};

class TVSTModel;
class TVSTDelegate;
class TVSTEventFilter;
class TWindowSight;

// Without a checker a new model goes unchecked.
struct TNoModelCheck {
    static constexpr char kHookName[] = "grid model checker";
    void operator()(QAbstractItemModel*) const {}
};
using TModelCreatedHook = THook<std::function<void(QAbstractItemModel*)>, TNoModelCheck>;

class TVSTBase {
  public:
    using TVSTBaseKeyAction =
        std::function<void(int& ACharCode, Qt::KeyboardModifiers& AShift, bool& ADoDefault)>;
    using TVSTBaseKeyPress = std::function<void(char16_t& AKey)>;
    using TVSTBaseFocusChanged = std::function<void(PVirtualNode ANode, int AColumn)>;
    using TNotifyEvent = std::function<void(TVirtualStringTree* ASender)>;
    using TVSTBaseIterate = std::function<void(PVirtualNode ANode, bool& AAbort)>;

    explicit TVSTBase(TVirtualStringTree* AVST);
    virtual ~TVSTBase();
    TVSTBase(const TVSTBase&) = delete;
    TVSTBase& operator=(const TVSTBase&) = delete;

    // --- attachment
    TVirtualStringTree* VST() const { return FVST.data(); }
    // Attaches a tree (nullptr detaches: the tree gets no model, no delegate and no events from here on).
    void SetVST(TVirtualStringTree* AValue);

    // --- properties
    int LastPopupColumnIndex() const { return FLastPopupColumnIndex; }
    int LastHotColumnIndex() const { return FLastHotColumnIndex; }
    int LastSortColumnIndex() const { return FLastSortColumnIndex; }
    TSortDirection LastSortDirection() const { return FLastSortDirection; }
    TVSTRefreshType RefreshType() const { return FRefreshType; }
    void SetRefreshType(TVSTRefreshType AValue);
    bool AutoSortEnabled() const { return FAutoSortEnabled; }
    void SetAutoSortEnabled(bool AValue);
    bool DisableEvents() const { return FDisableEvents; }
    void SetDisableEvents(bool AValue) { FDisableEvents = AValue; }
    bool AutoRefreshEnabled() const { return FAutoRefreshEnabled; }
    void SetAutoRefreshEnabled(bool AValue);
    int AutoRefreshInterval() const { return FAutoRefreshInterval; }
    void SetAutoRefreshInterval(int AValue);
    int AutoRefreshSortInterval() const { return FAutoRefreshSortInterval; }
    void SetAutoRefreshSortInterval(int AValue) { FAutoRefreshSortInterval = AValue; }
    bool AutoRefreshNodes() const { return FAutoRefreshNodes; }
    void SetAutoRefreshNodes(bool AValue);
    bool IsCheckingAll() const { return FIsCheckingAll; }
    PVirtualNode FocusedNode() const;
    // Root rows.
    int NodeCount() const { return FVST ? static_cast<int>(FNodes.size()) : 0; }
    // Rows of every level.
    int TotalCount() const;
    bool IsLeftMouseDowned() const { return FIsLeftMouseDowned; }
    // The refresh timer, when it exists (made on first need).
    QTimer* AutoRefreshTimer() const { return FAutoRefreshTimer.get(); }
    TDateTime LastAutoSortTime() const { return FLastAutoSortTime; }

    TVSTBaseKeyAction OnVSTKeyAction;
    TVSTBaseKeyPress OnVSTKeyPress;
    TNotifyEvent OnHeaderChanged;
    TVSTBaseFocusChanged OnFocusChanged;
    // Called after each row's cells are painted (the first column's cell); for measurements.
    std::function<void(PVirtualNode ANode)> OnNodePainted;

    // Every model a controller makes is handed here first (tests attach a model checker).
    static void SetModelCreatedHook(std::function<void(QAbstractItemModel*)> AHook);

    // --- rows
    // The root rows in display order.
    std::vector<PVirtualNode> Nodes() const;
    // The children of a row in display order (the root rows for nullptr).
    std::vector<PVirtualNode> ChildNodes(PVirtualNode AParent) const;
    // Every row, depth first in display order (a row, then its children).
    std::vector<PVirtualNode> AllNodes() const;
    // Depth first: the first row, the row after ANode, the last row, the row before ANode.
    PVirtualNode GetFirst() const;
    PVirtualNode GetNext(PVirtualNode ANode) const;
    PVirtualNode GetLast() const;
    PVirtualNode GetPrevious(PVirtualNode ANode) const;
    // The next row after ANode that the user sees: neither it nor a parent hidden, every parent
    // expanded (the first such row for nullptr).
    PVirtualNode GetNextVisible(PVirtualNode ANode) const;
    bool IsVisibleNode(PVirtualNode ANode) const;
    template <class T>
    static T* NodeData(PVirtualNode ANode) {
        return ANode ? static_cast<T*>(ANode->Data.get()) : nullptr;
    }
    // Appends a root row with its record.
    PVirtualNode AddChild(std::shared_ptr<void> AData);
    // Appends a row under AParent (a root row for nullptr).
    PVirtualNode AddChild(PVirtualNode AParent, std::shared_ptr<void> AData);
    // Puts a row with its record at APosition among AParent's children (clamped: 0 is the top).
    PVirtualNode InsertChild(PVirtualNode AParent, int APosition, std::shared_ptr<void> AData);
    // Removes a row with its children; VSTFreeNode sees the children, then the row, first.
    void DeleteNode(PVirtualNode ANode);
    // Removes the children of a row.
    void DeleteChildren(PVirtualNode ANode);
    // Many rows at once: the view learns of the rows added or removed in between as one reset at the
    // end (no per-row notices; the view's row states - hidden, expanded, spanned - start afresh).
    void BeginBulkAdd();
    void EndBulkAdd();
    // Whether rows entered, left or moved since the view last learnt of the rows.
    bool RowChangesPending() const { return FBatchOpen; }
    // The view takes the pending row changes now, as one layout change (nothing when there are none).
    // Taken for a paint pass of the view (ABeforePaint), the lines it moved outside that pass are
    // repainted with the kit's next paint, not by a paint request of their own: a paint that row changes
    // keep arriving before (a busy machine) would otherwise take each of them at once in a chain of
    // paints and layout changes.
    void FlushRowChanges(bool ABeforePaint = false);
    // Runs AFilterPass, a pass that only hides and shows rows (the filter of a row that just entered),
    // as part of the pending row changes: the flags it changes reach the view with them, and its update
    // bracket asks for no paint of its own. Without pending changes the flags reach the view at once.
    void FilterWithRowChanges(const std::function<void()>& AFilterPass);
    // Expanding and collapsing: one row, or a row with all its descendants (every row for nullptr).
    void SetExpanded(PVirtualNode ANode, bool AExpanded);
    bool IsExpanded(PVirtualNode ANode) const;
    void FullExpand(PVirtualNode ANode = nullptr);
    void FullCollapse(PVirtualNode ANode = nullptr);
    // Scrolls so that the row is the top row of the view.
    void MakeTopNode(PVirtualNode ANode);
    // The row at the top of the view; null for an empty view.
    PVirtualNode TopNode() const;
    // Makes the row the focused and selected one (the focus handlers run); nullptr leaves no focused row.
    void SetFocusedNode(PVirtualNode ANode);
    // Whether the row is still one of this grid's.
    bool IsNode(PVirtualNode ANode) const;
    // The row's cell rectangle in the viewport (empty for a hidden or unknown row).
    QRect CellRect(PVirtualNode ANode, int AColumn) const;
    // The row under a dragged row while a drag is over the grid or dropped on it; null otherwise.
    PVirtualNode DropTargetNode() const { return IsNode(FDropTarget) ? FDropTarget : nullptr; }

    // --- operations
    virtual void SetAllNodesChecked(bool AIsChecked);
    virtual void DoVSTKeyPress(char16_t& AKey);
    virtual void AutoRefreshTimerTimer();
    virtual void LoadColumns(const TJson& AJO, bool AIgnoreColWidth);
    virtual void SaveColumns(TJson& AJO) const;
    virtual void CheckAllNodes(bool AIsAllChecked);

    // The update bracket: nothing is painted inside it; its end asks for one paint of the whole view
    // (paced like any other change).
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // --- paint pacing. A change marks what it touched; the marks are painted together: on the refresh
    // timer's tick while that timer runs (the grid's own pace), else on the kit's paint timer, at most
    // kMaxPaintsPerSecond times a second. A value change never re-lays out the view.
    static constexpr int kMaxPaintsPerSecond = 30;
    static constexpr int kPaintIntervalMs = 1000 / kMaxPaintsPerSecond + 1;
    // Rows that enter, leave or move reach the view as at most kMaxLayoutsPerSecond layout changes a
    // second over any second of a stream, with a few more at once after a quiet spell
    // (kLayoutBurst): a batch that opens after a quiet spell waits kPaintIntervalMs, one in a stream
    // waits until its turn. Arrivals that spread out on a busy machine (a publisher's burst read in
    // pieces) then cost no more layout changes and paints than the same market on a quiet one.
    static constexpr int kMaxLayoutsPerSecond = 5;
    static constexpr double kLayoutBurst = 3;
    // How long the row changes pending now wait for the view from this moment on (ms).
    int RowBatchDelayMs() const;
    // What the row shows has changed.
    void MarkRowChanged(PVirtualNode ANode);
    // What the whole view shows may have changed.
    void MarkViewChanged();
    size_t ChangedRowCount() const { return FChangedRows.size(); }
    bool ViewChanged() const { return FViewChanged; }
    // Repainting only what changed: with it on, the refresh timer's tick repaints the rows in view of
    // which a cell would now show other figures than it was last painted with (its texts and
    // VSTCellLook), instead of the whole view; and while the grid is out of sight the tick compares
    // nothing (see HoldPaintOutOfSight).
    void SetRepaintChangedOnly(bool AValue);
    bool RepaintChangedOnly() const { return FRepaintChangedOnly; }
    // The tick's pass: marks the rows in view with a cell whose figures changed since it was painted.
    void MarkRowsWhoseFiguresChanged();
    // Whether the view is where the user can see it: shown, in a window that is neither minimised nor
    // unmapped.
    bool ViewOnScreen() const;
    // While the grid is out of sight (hidden, its window minimised or wholly covered: TWindowSight) a
    // paint it would ask for is held: it paints nothing for the changes that keep coming, and the whole
    // view is repainted with the current figures as it comes back into sight, in the window system's
    // first repaint of the window. Whether the paint is held.
    bool HoldPaintOutOfSight();
    bool PaintHeld() const { return FPaintHeld; }
    // Asks for the paint of the marks now: the view takes the pending row changes, the marked rows that
    // are in view (or the whole view) are invalidated for the next paint pass, and the marks are
    // forgotten.
    void PaintChanged();
    // The kit's paint timer; null until a mark needs it.
    QTimer* PaintTimer() const { return FPaintTimer.get(); }
    void Clear();
    void SortVST(bool AForce);
    void RefreshTreeview();
    void RefreshNode(PVirtualNode ANode);
    void AddToRefreshNodeList(PVirtualNode ANode);
    void ClearRefreshNodes() { FRefreshNodeDic.clear(); }
    size_t RefreshNodeCount() const { return FRefreshNodeDic.size(); }
    void IterateBase(bool AIsDescending, bool ABeginEndUpdate, const TVSTBaseIterate& AIter);
    void IterateCheckedBase(bool ABeginEndUpdate, const TVSTBaseIterate& AIter);
    // The reload that keeps the rows still wanted where they stand, in one update bracket: every row's
    // stamp (the member AStamp of its record, a TRow) goes to zero, ARefill adds or updates the rows
    // still wanted and stamps them again, and the rows left unstamped go, last to first (the free-node
    // handler drops what the grid keeps of them). With AHighlight, each row that stays puts out its
    // highlight: what a reload brings is no news. A row without a record is left alone.
    template <class TRow, class TStamp>
    void ReloadStampedRows(TStamp TRow::*AStamp, const std::function<void()>& ARefill,
                           TStamp TRow::*AHighlight = nullptr);
    int GetVisibleChildCount(PVirtualNode AParentNode) const;
    bool IsFiltered(PVirtualNode ANode) const { return ANode && ANode->Filtered; }
    // Hides or shows the row; the view is told only when the flag changes.
    void SetFiltered(PVirtualNode ANode, bool AFiltered);
    void SetNodeChecked(PVirtualNode ANode, bool AIsChecked);
    void ClearNodeChecked(PVirtualNode ANode) { SetNodeChecked(ANode, false); }
    bool IsNodeChecked(PVirtualNode ANode) const;
    int CompareNodeCheckState(PVirtualNode ANode1, PVirtualNode ANode2) const;
    void ChangeColumnVisible(int AColIdx, bool AVisible);
    void ChangeFont(const QString& AFontName, int AFontSize);
    int GetHitHeaderColumnIndex(const QPoint& AScreenPt) const;
    void UpdateLastPopupHeaderColumnIndexByMousePos();
    void MoveUp();
    void MoveDown();
    void MovePageUp();
    void MovePageDown();
    // Lets another control (a search box) steer the grid with the page and arrow keys.
    void ProcessKeyboardDown(int& AKey, Qt::KeyboardModifiers AShift);
    void ProcessKeyboardUp(int& AKey, Qt::KeyboardModifiers AShift);
    void DoVSTHeaderChanged();

    // --- handlers of the tree's events (the tree calls them; descendants override)
    virtual void VSTInitNode(PVirtualNode ANode);
    virtual void VSTFreeNode(PVirtualNode ANode);
    virtual void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                std::string& AStaticText);
    // The cell's tooltip; the grids that show one override it (empty: none).
    virtual void VSTGetHint(PVirtualNode ANode, int AColumn, std::string& AHintText);
    // What a cell shows beyond its texts, for a grid that repaints only what changed: everything its
    // paint handlers read that the cell texts do not show (a colour's source, a bar's figures, a mark, a
    // highlight's step), written into ALook.
    virtual void VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook);
    virtual void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult);
    virtual void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                              TVSTTextType ATextType);
    virtual void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                    const TRect& ACellRect, TRect& AContentRect);
    virtual void VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                   const TRect& ACellRect);
    virtual void VSTHeaderClick(int AColumn, Qt::MouseButton AButton);
    virtual void VSTHeaderDblClick(int AColumn, Qt::MouseButton AButton);
    virtual void VSTHeaderDragged(int AColumn, int AOldPosition);
    virtual void VSTColumnResize(int AColumn);
    virtual void VSTClick();
    virtual void VSTDblClick();
    virtual void VSTNodeClick(PVirtualNode ANode, int AColumn);
    virtual void VSTNodeDblClick(PVirtualNode ANode, int AColumn);
    virtual void VSTKeyPress(char16_t& AKey);
    virtual void VSTKeyDown(int& AKey, Qt::KeyboardModifiers AShift);
    virtual void VSTKeyUp(int& AKey, Qt::KeyboardModifiers AShift);
    virtual void VSTKeyAction(int& ACharCode, Qt::KeyboardModifiers& AShift, bool& ADoDefault);
    virtual void VSTFocusChanging(PVirtualNode AOldNode, PVirtualNode ANewNode, bool& AAllowed);
    virtual void VSTFocusChanged(PVirtualNode ANode, int AColumn);
    virtual void VSTMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint& APos);
    virtual void VSTHotChange(PVirtualNode AOldNode, PVirtualNode ANewNode);
    virtual void VSTChange(PVirtualNode ANode);
    virtual void VSTStructureChange(PVirtualNode ANode);
    virtual void VSTResize();
    virtual void VSTShortenString(PVirtualNode ANode, int AColumn, const std::string& AText,
                                  std::string& AResult, bool& ADone);
    // Whole-row painting: before the row's cells and after them, with the row's rectangle in the viewport.
    virtual void VSTBeforeItemPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, const TRect& AItemRect);
    virtual void VSTAfterItemPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, const TRect& AItemRect);
    // Row dragging, with the tree's drag mode automatic and only within the grid: whether the row may be
    // dragged (no by default); whether a drop at the point would be taken (no by default); the drop
    // itself, the source being the focused row and the target DropTargetNode. Rows never move by a drop
    // unless the handler moves them.
    virtual void VSTDragAllowed(PVirtualNode ANode, int AColumn, bool& AAllowed);
    virtual void VSTDragOver(PVirtualNode ASource, const QPoint& APt, TDropMode AMode,
                             Qt::DropAction& AEffect, bool& AAccept);
    virtual void VSTDragDrop(PVirtualNode ASource, const QPoint& APt, TDropMode AMode,
                             Qt::DropAction& AEffect);
    // Whether a sort puts the rows in order also without a sort column (descendants with a fixed order).
    virtual bool SortsWithoutColumn() const { return false; }
    // Whether the column's order ignores the header's direction.
    virtual bool IsDirectionBlind(int /*AColumn*/) const { return false; }

  protected:
    bool FIsDestroying = false;
    const std::vector<std::unique_ptr<TVirtualNode>>& NodeList() const { return FNodes; }
    QString DefaultFontName() const { return FDefaultFontName; }
    int DefaultFontSize() const { return FDefaultFontSize; }
    int InitalWidth() const { return FInitalWidth; }
    QTimer* GetAutoRefreshTimer();
    void FreeAutoRefreshTimer();

  private:
    friend class TVSTModel;
    friend class TVSTDelegate;
    friend class TVSTEventFilter;

    void Detach();
    // Starts the kit's paint timer unless the bracket or the refresh timer will paint the marks (rows
    // waiting for the view wait for no refresh tick).
    void SchedulePaint();
    // Before the first row change of a batch: the model announces a layout change to its views.
    void OpenRowBatch();
    // A removed row, kept (without its record) until the view holds no index of it.
    void KeepUntilFlushed(std::unique_ptr<TVirtualNode> ANode);
    // A row in view: the row, its position among its siblings and its top in the viewport.
    struct TRowInView {
        const void* Node = nullptr;
        int Index = 0;
        int Top = 0;
        bool operator==(const TRowInView&) const = default;
    };
    // The rows in view from the top (none when the view is not shown).
    std::vector<TRowInView> RowsInView() const;
    // What the cell shows: its texts and look, as kept for the cells painted.
    std::string CellFigures(PVirtualNode ANode, int AColumn, const std::string& AText,
                            const std::string& AStaticText);
    // The view's hidden rows after a layout change, kept by index.
    void ApplyHiddenToView();
    void PaintCell(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex);
    // The cell text as drawn in AWidth pixels of AFont: whole when it fits, else as VSTShortenString
    // makes it or ended in an ellipsis.
    QString FitCellText(PVirtualNode ANode, int AColumn, const std::string& AText, const QFont& AFont,
                        int AWidth);
    using TNodeList = std::vector<std::unique_ptr<TVirtualNode>>;
    TNodeList& SiblingsOf(PVirtualNode AParent) { return AParent ? AParent->Children : FNodes; }
    const TNodeList& SiblingsOf(PVirtualNode AParent) const { return AParent ? AParent->Children : FNodes; }
    static void Renumber(TNodeList& AList, size_t AFrom);
    void RemoveNodeAt(PVirtualNode AParent, size_t AIndex);
    // The model's reset, after pending row changes ended.
    void BeginReset();
    // The free-node handler for the row's children (deepest first), then for the row.
    void FreeSubtree(PVirtualNode ANode);
    void SortSiblings(TNodeList& AList, int AColumn, bool ADescending);
    bool SiblingsInOrder(const TNodeList& AList, int AColumn, bool ADescending);
    std::function<bool(const std::unique_ptr<TVirtualNode>&, const std::unique_ptr<TVirtualNode>&)> NodeLess(
        int AColumn, bool ADescending);
    void ApplyHidden(const TNodeList& AList);
    void PostKey(int AKey);
    void InstallRowHooks();
    // The dragged row of a drag that this grid started (the focused row); null for any other drag.
    PVirtualNode DragSource(const QMimeData* AData) const;
    TDropMode DropModeAt(const QPoint& APt, PVirtualNode& ATarget) const;
    PVirtualNode NodeOf(const QModelIndex& AIndex) const;
    QModelIndex IndexOf(PVirtualNode ANode, int AColumn = 0) const;

    QPointer<TVirtualStringTree> FVST;
    // The cells' texts as laid out and measured in the last paint passes (outlives the painting parts).
    TTextLayoutCache FTextLayouts;
    std::unique_ptr<TVSTModel> FModel;
    std::unique_ptr<TVSTDelegate> FDelegate;
    std::unique_ptr<TVSTEventFilter> FEvents;
    std::vector<std::unique_ptr<TVirtualNode>> FNodes;
    int FLastPopupColumnIndex = 0;
    std::unordered_map<PVirtualNode, TDateTime> FRefreshNodeDic;
    bool FIsLeftMouseDowned = false;
    int FLastHotColumnIndex = -1;
    TVSTRefreshType FRefreshType = vrtInvalidate;
    bool FAutoSortEnabled = true;
    int FLastSortColumnIndex = -1;
    TSortDirection FLastSortDirection = sdAscending;
    bool FDisableEvents = false;
    bool FAutoRefreshEnabled = false;
    int FAutoRefreshInterval = 1000;
    int FAutoRefreshSortInterval = 1000;
    bool FAutoRefreshNodes = false;
    QString FDefaultFontName;
    int FDefaultFontSize = 0;
    int FDefaultNodeHeight = 0;
    std::vector<TVSTColumn> FDefaultColumns;
    int FInitalWidth = 0;
    bool FIsCheckingAll = false;
    Qt::MouseButton FLastMouseButton = Qt::LeftButton;
    TDateTime FLastAutoSortTime = 0;
    std::unique_ptr<QTimer> FAutoRefreshTimer;
    std::unordered_set<PVirtualNode> FChangedRows;
    bool FViewChanged = false;
    std::unique_ptr<QTimer> FPaintTimer;
    // The layout changes the view may still take at once, refilled at kMaxLayoutsPerSecond, and the
    // monotonic clock of their last refill (not the market clock: this is pacing, not time of day).
    double FLayoutAllowance = kLayoutBurst;
    QElapsedTimer FLayoutAllowanceAt;
    // The lines that a layout change taken before a paint moved, painted with the kit's next paint.
    QRegion FMovedLines;
    int FUpdateCount = 0;
    int FBulkCount = 0;
    bool FRemoving = false;
    // The paint timer's tick: the marks now, or, while row changes wait for their turn, at that turn.
    void PaintWhenDue();
    double LayoutAllowanceNow() const;
    // A layout change is announced and not yet ended: the rows changed since then wait for the view.
    bool FBatchOpen = false;
    // The rows in view when the batch opened (their repaint is decided against them).
    std::vector<TRowInView> FRowsInViewAtOpen;
    std::vector<std::unique_ptr<TVirtualNode>> FGoneNodes;
    // Whether the view may hold hidden rows (else there are no flags to put where rows went).
    bool FViewHasHidden = false;
    int FFilterWithRowChanges = 0;
    PVirtualNode FDropTarget = nullptr;
    bool FRepaintChangedOnly = false;
    // The figures each painted cell was last painted with, by row and column (empty: not painted).
    std::unordered_map<const TVirtualNode*, std::vector<std::string>> FPaintedFigures;
    std::unique_ptr<TWindowSight> FSight;
    // A paint was held while the grid was out of sight.
    bool FPaintHeld = false;
};

// The header click of the sortable grids: a new column sorts in AFirst's direction, the same column
// flips to the other, then the sort mark goes; the rows are sorted at once.
void CycleSortColumn(TVSTBase& AGrid, int AColumn, TSortDirection AFirst = sdAscending);

// One of the grid's brackets, open from the scope's making to its end, however the block is left: a
// throw inside never leaves the grid without its painting or its view without the rows.
template <void (TVSTBase::*ABegin)(), void (TVSTBase::*AEnd)()>
class TVSTBracketScope {
  public:
    explicit TVSTBracketScope(TVSTBase& AGrid) : FGrid(AGrid) { (FGrid.*ABegin)(); }
    ~TVSTBracketScope() { (FGrid.*AEnd)(); }
    TVSTBracketScope(const TVSTBracketScope&) = delete;
    TVSTBracketScope& operator=(const TVSTBracketScope&) = delete;

  private:
    TVSTBase& FGrid;
};
// Holds the grid's painting: the bracket of a reload, a filter pass or a batch of row changes.
using TVSTUpdateScope = TVSTBracketScope<&TVSTBase::BeginUpdate, &TVSTBase::EndUpdate>;
// Many rows added at once, which the view learns of as one reset at the scope's end.
using TVSTBulkAddScope = TVSTBracketScope<&TVSTBase::BeginBulkAdd, &TVSTBase::EndBulkAdd>;

template <class TRow, class TStamp>
void TVSTBase::ReloadStampedRows(TStamp TRow::*AStamp, const std::function<void()>& ARefill,
                                 TStamp TRow::*AHighlight) {
    const TVSTUpdateScope update(*this);
    IterateBase(true, false, [AStamp](PVirtualNode ANode, bool&) {
        if (TRow* row = NodeData<TRow>(ANode)) row->*AStamp = TStamp{};
    });
    if (ARefill) ARefill();
    IterateBase(true, false, [this, AStamp, AHighlight](PVirtualNode ANode, bool&) {
        TRow* row = NodeData<TRow>(ANode);
        if (!row) return;
        if (row->*AStamp == TStamp{})
            DeleteNode(ANode);
        else if (AHighlight)
            row->*AHighlight = TStamp{};
    });
}

}  // namespace varnok
