#pragma once
// What the stock-row list grids share: one row per stock code, the standard stock-row columns (text,
// order, painting), the new-row highlight, the text filter with its one-second delayed pass, the
// three-step header sort cycle, the diagnostic columns and the row callbacks.
//
// A row keeps its stock code and shared ownership of its stock and (where the list keeps one) of its
// list item, so nothing a row refers to can be freed under it.

#include <QTimer>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/LogicTypes.h"
#include "datastore/StockItem.h"
#include "foundation/DataTypesSP.h"
#include "foundation/MessageManager.h"
#include "foundation/MyDebug.h"
#include "gridkit/ListFeed.h"
#include "gridkit/VSTBase.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

// The standard stock-row columns. Columns 0 to 30 are the same in every layout; the signal layout
// (36 columns) follows with the golden cross, the 80-day average and the two ratios, the standard
// layout (33 columns) with the ratios only, the ranking layout (36 columns) with the ratios and the
// three scores.
namespace stdcol {
inline constexpr int Name = 0, FK = 1, M = 2, F = 3, K = 4, ChangeRate = 5, DayCandle = 6, Close = 7,
                     Volume = 8, StdPrice = 9, MA5 = 10, MA100 = 15, Open = 16, High = 17, Low = 18,
                     Close2 = 19, CandleTime = 20, TopTail = 21, W26 = 22, W52 = 23, W26Date = 24,
                     W52Date = 25, FilterTypes = 26, ExcludeTypes = 27, WhiteListTypes = 28,
                     CondExitTypes = 29, W52Range = 30, GCClose = 31, GCDate = 32, MA80 = 33, Reserve = 34,
                     Debt = 35;
// The scores of the ranking layout, numbered after the signal layout's columns.
inline constexpr int TotalScore = 36, ChartScore = 37, SPScore = 38;
inline constexpr int FirstDebug = 9;
}  // namespace stdcol

enum class TStockRowLayout { srlSignal, srlStandard, srlRanking };

// The designed columns of a stock-row grid: captions, widths, alignment; columns 0 and 2 to 8 shown.
std::vector<TVSTColumn> StandardStockColumns(TStockRowLayout ALayout);
// A designed grid with those columns: rows and header 24 high, sorted by column 5 descending.
TVirtualStringTree* NewStockRowTree(TStockRowLayout ALayout, QWidget* AParent = nullptr);

struct TStockRow {
    std::string StockCode;
    std::shared_ptr<TStockItem> StockItem;
    std::shared_ptr<void> Item;  // the list's own element, typed by the list
    TDateTime TimeStamp = 0;     // last add or update; 0 marks the row for the sweep of a reload
    TDateTime HighlightTimeStamp = 0;
};

class TStockListVST : public TVSTBase {
  public:
    TStockListVST(TVirtualStringTree* AVST, TStockRowLayout ALayout);
    ~TStockListVST() override;

    // --- properties
    const std::string& FilterText() const { return FFilterText; }
    void SetFilterText(const std::string& AValue);
    int FilteredCount() const { return FFilteredCount; }
    int NormalVisibleCount() const { return FNormalVisibleCount; }
    int SortColumn() const;
    void SetSortColumn(int AValue);
    bool DebugHeaderVisible() const { return FDebugHeaderVisible; }
    bool ShowFilteredNodes() const { return FShowFilteredNodes; }
    QTimer& FilterTimer() { return FFilterTimer; }
    TStockRowLayout Layout() const { return FLayout; }

    // --- rows
    bool Exists(const std::string& AStockCode) const { return FDic.count(AStockCode) > 0; }
    PVirtualNode NodeOfCode(const std::string& AStockCode) const;
    static TStockRow* Row(PVirtualNode ANode) { return NodeData<TStockRow>(ANode); }
    void Remove(const std::string& AStockCode);
    int RowCount() const { return NodeCount(); }

    // --- filter and diagnostics
    void Filter(const std::string& AFilterText);
    virtual void Filter();
    void FilterDelayed();
    // Shows or hides the diagnostic columns (a grid without them keeps only the flag).
    virtual void ToggleDebugHeaderVisible();
    virtual void ToggleShowFilteredNodes();
    virtual void DebugLogs(const std::string& ATag);

    // --- handlers
    void VSTFreeNode(PVirtualNode ANode) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    // What the standard columns' painting reads beyond the texts (for a list that repaints only what
    // changed; a list whose own paint handlers read more adds that before it turns it on).
    void VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                           const TRect& ACellRect) override;
    void VSTClick() override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    void VSTFocusChanged(PVirtualNode ANode, int AColumn) override;
    void VSTKeyPress(char16_t& AKey) override;
    void VSTShortenString(PVirtualNode ANode, int AColumn, const std::string& AText, std::string& AResult,
                          bool& ADone) override;

    // The standard column a grid column shows (the signal layout's numbering).
    int StdColumn(int AColumn) const;

  protected:
    // The messages every stock list follows: a removed stock (and, with AFollowNewStockObjects, a stock
    // the master replaced by a new object), the moving averages loaded, all data cleared.
    void SubscribeStockMessages(bool AFollowNewStockObjects);
    // A signal list with message classes of its own, followed through the grid's feed: a load reloads,
    // an add adds the row (highlighted) and filters at once, an update updates the row, a removal takes
    // the row, and the list's update bracket is the grid's.
    template <class TMsgLoaded, class TMsgChange, class TMsgBegin, class TMsgEnd, class TGrid>
    void FollowSignalList(TGrid* AGrid, const std::string& AName) {
        using TItemPtr = decltype(TMsgChange::Item);
        TFeedReactions<TItemPtr> reactions;
        reactions.Loaded = [AGrid] { AGrid->LoadData(); };
        reactions.Changed = [AGrid](const TItemPtr& AItem) {
            // A new value for a shown row repaints on the grid's pace, and the filter (code and name) has
            // nothing new to decide; a new row is filtered at once, its flag reaching the view with the
            // row itself.
            const bool shown = AGrid->Exists(AItem->Data().FStockCode);
            AGrid->AddOrUpdate(AItem, true);
            if (!shown) AGrid->FilterWithRowChanges([AGrid] { AGrid->Filter(); });
        };
        reactions.Removed = [AGrid](const TItemPtr& AItem) { AGrid->Remove(AItem->Data().FStockCode); };
        reactions.BeginUpdate = [AGrid] { AGrid->BeginUpdate(); };
        reactions.EndUpdate = [AGrid] { AGrid->EndUpdate(); };
        FFeed.FollowList<TMsgLoaded, TMsgChange, TMsgBegin, TMsgEnd>(AName, std::move(reactions));
    }
    // Re-sorting every 30 s, repainting twice a second.
    void StartRefreshing();
    // The first step of the end of a list: no message, timer or handler acts from here on.
    void BeginDestroy();

    std::vector<TMessageSubscription> FSubscriptions;
    // The list the grid shows, followed typed; it ends with the grid (BeginDestroy).
    TListFeed FFeed;

    // The row of the code takes the stock, the item (when given) and a new stamp, keeping its highlight,
    // and the filter timer starts; without a row one is added (highlighted when AHighlight).
    void AddOrUpdateRow(const std::string& AStockCode, std::shared_ptr<TStockItem> AStockItem,
                        std::shared_ptr<void> AItem, bool AHighlight);
    // A row for a stock the master knows (none for another code): AddOrUpdateRow with the master's entry.
    void AddOrUpdateKnownStockRow(const std::string& AStockCode, std::shared_ptr<void> AItem,
                                  bool AHighlight);
    // A row for the stock under its code: an existing row takes the stock and is stamped, a new one is
    // added (highlighted when AHighlight); either way the filter timer starts.
    void AddOrUpdateStockRow(const std::shared_ptr<TStockItem>& AStockItem, bool AHighlight);
    // Adds a row (highlighted when AHighlight), records it, starts the filter timer and sorts.
    PVirtualNode AddRow(const std::string& AStockCode, std::shared_ptr<TStockItem> AStockItem,
                        std::shared_ptr<void> AItem, bool AHighlight);
    // A whole reload in one update bracket: the rows' stamps go to zero, ARefill adds or updates the
    // rows of the list, the rows it did not reach go (every highlight too), then filter, sort, repaint.
    void ReloadRows(const std::function<void()>& ARefill);
    // Empties the dictionary and the grid inside one update bracket.
    void ClearRows();
    // The reaction of every stock list to a removed stock: its row goes, the filter timer starts.
    void RemoveStockRow(const std::string& AStockCode);
    // Whether the row stays shown under the filter text (its code or upper-cased name contains it).
    virtual bool RowMatches(const TStockRow& ARow) const;
    // The last of the diagnostic columns (the first is 9).
    virtual int LastDebugColumn() const;

    // --- what each list supplies
    // The figures that order and colour the supply/demand columns (the stock's own by default).
    virtual TSPData RowOrderSPData(const TStockRow& ARow) const;
    // The verdict of the row's signal item; null when the list has none (columns 26 to 29 stay empty).
    virtual const TLogicResult* RowLogicResult(const TStockRow& ARow) const;
    // Whether a supply/demand column (1 to 4) is bold.
    virtual bool IsBoldSPColumn(int AStdColumn) const { return AStdColumn == stdcol::M; }
    // The pale green name mark: the stock is also in the other signal list.
    virtual bool HasNameMark(const TStockRow& ARow) const;
    // The row callback: manual for a click, Enter or Space; not manual for a focus change or node click.
    virtual void DoRowClick(PVirtualNode ANode, bool AIsManual) = 0;
    // Whether a name is grey for a stock in a market-warning state (neither managed nor suspended).
    virtual bool GreyWarnedNames() const { return false; }
    // Whether the list keeps its items in the rows (a row without one is then not painted).
    virtual bool KeepsItems() const { return true; }
    bool RowPaintable(const TStockRow& ARow) const { return ARow.StockItem && (ARow.Item || !KeepsItems()); }
    // The row's item as JSON text, for the diagnostic dump.
    virtual std::string RowItemJson(const TStockRow& ARow) const;
    // Whether the text filter leaves every row shown while the "show filtered" switch is on.
    virtual bool ShowFilteredShowsAll() const { return false; }
    // Whether every fifth row ends with a grey line.
    virtual bool HasFifthRowLine() const { return true; }
    // The name's colour before the highlight: the market's, or the managed/suspended colour.
    virtual TColor NameFontColor(const TStockItem& AStockItem) const;
    // The colour of static texts (the moving-average and new-high symbols).
    virtual TColor StaticTextColor() const { return kStaticTextColor; }

    std::unordered_map<std::string, PVirtualNode> FDic;
    std::string FFilterText;

    // Counts of the last filter pass.
    int FFilteredCount = 0;
    int FNormalVisibleCount = 0;

  private:
    TStockRowLayout FLayout;
    bool FDebugHeaderVisible = false;
    bool FShowFilteredNodes = false;
    QTimer FFilterTimer;
};

// Upper-cases ASCII letters only (the filter text; Hangul and digits stay as they are).
std::string UpperAscii(const std::string& AText);

}  // namespace varnok
