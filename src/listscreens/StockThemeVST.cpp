/*
 * Shows one theme group as title rows with stock rows beneath them, and follows the store through
 * its clear, loaded and calculated messages. LoadData rebuilds the tree by passing the group's
 * items to AddOrUpdate, then filters, expands, sorts and focuses once for the whole load.
 * FThemeDic and FDic lead from ids to nodes, and VSTFreeNode takes an entry out when its node
 * goes, so the maps and the tree must change together. The paint, text and compare handlers branch
 * on NodeType: title rows are handled here, stock rows by the base grid.
 */
#include "listscreens/StockThemeVST.h"

#include <QString>
#include <cmath>

#include "datastore/StockItems.h"
#include "foundation/FlagHold.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "listscreens/PickListVST.h"

namespace varnok {

namespace {

// Compares the uppercased ids, so "ai" and "AI" give 0.
int CompareIds(const std::string& A, const std::string& B) {
    const std::string a = UpperAscii(A), b = UpperAscii(B);
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

TVirtualStringTree* NewStockThemeTree(QWidget* AParent) {
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlStandard);
    // The standard columns are adjusted before the vector is moved into the tree; cols must not be
    // read after that.
    cols[stdcol::FK].Text = "외국인+기관";
    cols[stdcol::FK].Visible = false;
    cols[stdcol::Name].Width = 130;
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    tree->SetSortColumn(stdcol::ChangeRate);
    tree->SetSortDirection(sdDescending);
    tree->setRootIsDecorated(true);
    tree->setItemsExpandable(true);
    tree->setIndentation(14);
    return tree;
}

TStockThemeVST::TStockThemeVST(TVirtualStringTree* AVST, const std::string& AStockThemesId)
    : TStockListVST(AVST, TStockRowLayout::srlStandard), FStockThemesId(AStockThemesId) {
    if (TVirtualStringTree* vst = VST()) {
        // The place in this array is the place on screen: Name goes to 0, ChangeRate to 1. The
        // loop bound 8 has to follow the length of the array.
        const int order[] = {stdcol::Name,   stdcol::ChangeRate, stdcol::DayCandle, stdcol::Close,
                             stdcol::Volume, stdcol::M,          stdcol::F,         stdcol::K};
        for (int i = 0; i < 8; ++i) vst->SetColumnPosition(order[i], i);
    }
    FSubscriptions.push_back(
        Subscribe<TMsgStockThemesClear>([this](const void*, const TMsgStockThemesClear&) {
            RunLogged("TStockThemeVST.StockThemesClear", [this] { ClearAll(); });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgStockThemesLoaded>([this](const void*, const TMsgStockThemesLoaded&) {
            RunLogged("TStockThemeVST.StockThemesLoaded", [this] { LoadData(); });
        }));
    // Sorting is enough here: title rows hold the theme object itself and read its rank and
    // figures when they are compared or painted, so no row has to be rebuilt.
    FSubscriptions.push_back(
        Subscribe<TMsgStockThemesCalculated>([this](const void*, const TMsgStockThemesCalculated&) {
            RunLogged("TStockThemeVST.StockThemesCalculated", [this] { SortVST(true); });
        }));
    TFeedReactions<std::shared_ptr<TStockItem>> stocks;
    stocks.Removed = [this](const std::shared_ptr<TStockItem>& AStock) { Remove(AStock); };
    FFeed.FollowStocks("TStockThemeVST", std::move(stocks));
    SetAutoRefreshSortInterval(10000);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    SetAutoSortEnabled(true);
}

TStockThemesType TStockThemeVST::StockThemesType() const {
    return FStockThemes ? FStockThemes->ThemesType() : TStockThemesType::stNone;
}

// Uses find rather than the index operator, which would leave a null entry behind for an unknown
// id.
PVirtualNode TStockThemeVST::ThemeNode(const std::string& AThemeId) const {
    const auto it = FThemeDic.find(AThemeId);
    return it == FThemeDic.end() ? nullptr : it->second;
}

PVirtualNode TStockThemeVST::ItemNode(const std::string& AThemeItemId) const {
    const auto it = FDic.find(AThemeItemId);
    return it == FDic.end() ? nullptr : it->second;
}

// A focused title row gives null, since only stock rows count as items.
std::shared_ptr<TStockItem> TStockThemeVST::FocusedItem() const {
    const TStockThemeRow* row = ThemeRow(FocusedNode());
    return row && row->NodeType == TNodeType::ntStock ? row->StockItem : nullptr;
}

// ---- rows

void TStockThemeVST::ClearAll() {
    const TVSTUpdateScope update(*this);
    Clear();
    // Both maps hold plain node pointers. An entry that outlived its node would make AddOrUpdate
    // write into a deleted row.
    FDic.clear();
    FThemeDic.clear();
}

void TStockThemeVST::LoadData() {
    if (FIsDestroying) return;
    const TVSTUpdateScope update(*this);
    {
        // While this flag is set, AddOrUpdate skips its own Filter and FullExpand. Filter walks
        // all nodes, so a load of 500 items would otherwise walk the growing tree 500 times.
        const TFlagHold loading(FLoading);
        ClearAll();
        // The group is fetched again at each load, and an unknown id gives null, which leaves the
        // tree empty.
        FStockThemes = StockThemesCore().Item(FStockThemesId);
        // The view learns of the whole tree at once; one filter pass and one expansion for the load.
        const TVSTBulkAddScope bulk(*this);
        if (FStockThemes) {
            FStockThemes->Iterate([this](const TStockThemes::TThemePtr& ATheme) {
                ATheme->Iterate([this](const TStockTheme::TItemPtr& AItem) { AddOrUpdate(AItem, false); });
            });
        }
    }
    // Has to wait until the bulk scope above has closed: spanning addresses a row of the view, and
    // the view does not know the new rows before that.
    for (PVirtualNode title : Nodes()) SpanTitle(title);
    Filter();
    FullExpand();
    SortVST(true);
    // Follows the sort because the theme is scrolled to the top, and a later reordering would move
    // it away.
    FocusTheme();
    RefreshTreeview();
}

// Adds the item's row, or refreshes it in place when its id is already in FDic, and creates the
// theme's title row on first need. Items whose theme, group or store is gone are ignored. Outside
// a load it also filters and expands, so a single call leaves the tree ready to show.
void TStockThemeVST::AddOrUpdate(const std::shared_ptr<TStockThemeItem>& AItem,
                                 bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
    const std::shared_ptr<TStockTheme> theme = AItem->Theme();
    const std::shared_ptr<TStockThemes> themes = theme ? theme->Themes() : nullptr;
    if (!themes || !themes->ThemesCore()) return;
    const TDateTime now = Now();

    PVirtualNode title = ThemeNode(theme->Id());
    if (!title) {
        auto row = std::make_shared<TStockThemeRow>();
        row->NodeType = TNodeType::ntTitle;
        // Key must equal the id used in the map, because VSTFreeNode finds the entry through it.
        row->Key = theme->Id();
        row->HighlightTimeStamp = now;
        title = AddChild(std::shared_ptr<TStockRow>(row));
        if (!title) return;
        FThemeDic[theme->Id()] = title;
        // During a load LoadData spans all titles together at the end.
        if (!FLoading) SpanTitle(title);
    }
    TStockThemeRow* titleRow = ThemeRow(title);
    titleRow->Theme = theme;
    titleRow->TimeStamp = now;

    const std::shared_ptr<TStockItem> stock = StockItems().StockItem(AItem->StockCode());
    if (!stock) return;  // a theme may stand without stock rows

    const std::string id = AItem->Id();
    PVirtualNode node = ItemNode(id);
    const bool isNew = !node;
    if (isNew) {
        auto row = std::make_shared<TStockThemeRow>();
        row->Key = id;
        node = AddChild(title, std::shared_ptr<TStockRow>(row));
        if (!node) return;
        FDic[id] = node;
    }
    TStockThemeRow* row = ThemeRow(node);
    row->NodeType = TNodeType::ntStock;
    row->Theme = theme;
    row->ThemeItem = AItem;
    row->Item = AItem;
    row->StockItem = stock;
    row->StockCode = stock->StockCode();
    row->TimeStamp = now;
    // Only a row that is new and was asked to be highlighted gets the time. A load passes false
    // and gives 0, and updating an existing row also sets 0, which ends an earlier highlight.
    row->HighlightTimeStamp = isNew && AUpdateHighlightTimeStamp ? now : 0;
    if (FLoading) return;
    Filter();
    // Expands just this theme's branch and leaves the other themes as the user set them.
    FullExpand(title);
}

void TStockThemeVST::SpanTitle(PVirtualNode ANode) {
    // The title's text runs across the empty cells of the row.
    if (VST() && IsNode(ANode)) VST()->setFirstColumnSpanned(ANode->Index, QModelIndex(), true);
}

// Matches by stock code, so a stock listed under three themes loses three rows. The title rows
// stay, even when no stock is left under them.
void TStockThemeVST::Remove(const std::shared_ptr<TStockItem>& AStockItem) {
    if (FIsDestroying || !AStockItem) return;
    const std::string code = AStockItem->StockCode();
    // The nodes are collected first because DeleteNode leads to an erase in FDic, which would
    // invalidate the iterator of a loop still running over it.
    std::vector<PVirtualNode> gone;
    for (const auto& [id, node] : FDic)
        if (const TStockThemeRow* row = ThemeRow(node); row && row->StockCode == code) gone.push_back(node);
    if (gone.empty()) return;
    const TVSTUpdateScope update(*this);
    for (PVirtualNode node : gone) DeleteNode(node);  // the free-node handler drops the entries
}

void TStockThemeVST::RemoveThemeItem(const std::string& AThemeId) {
    // The row goes with its entry, so that a later add of the item makes one row, not a second.
    if (PVirtualNode node = ItemNode(AThemeId)) DeleteNode(node);
}

void TStockThemeVST::SetFocusThemeName(const std::string& AValue) {
    FFocusThemeName = AValue;
    FocusTheme();
}

void TStockThemeVST::FocusTheme() {
    if (!GetFirst()) return;  // kept for the load that fills the tree
    // The focus name is looked up as a theme id, the key of FThemeDic.
    if (PVirtualNode node = ThemeNode(FFocusThemeName)) {
        try {
            SetFocusedNode(node);
            MakeTopNode(node);
        } catch (const std::exception& e) {
            LogException("TStockThemeVST.FocusTheme", e.what());
        }
    }
    // Cleared once the tree has rows, whether or not the theme was found, so a later reload does
    // not pull the view back to it.
    FFocusThemeName.clear();
}

// Title rows are skipped and so stay visible even if all their stocks are hidden. With 10 stock
// rows of which 3 match, the counts are 7 hidden and 3 shown; with ShowFilteredNodes on they are 0
// and 10. A stock under two themes counts twice.
void TStockThemeVST::Filter() {
    if (!VST()) return;
    const TVSTUpdateScope update(*this);
    int hidden = 0, shown = 0;
    for (PVirtualNode node : AllNodes()) {
        const TStockThemeRow* row = ThemeRow(node);
        if (!row || row->NodeType == TNodeType::ntTitle || !row->StockItem) continue;
        const bool fails = !FFilterText.empty() && !RowMatches(*row);
        const bool hide = fails && !ShowFilteredNodes();
        SetFiltered(node, hide);
        (hide ? hidden : shown)++;
    }
    FFilteredCount = hidden;
    FNormalVisibleCount = shown;
}

// ---- handlers

void TStockThemeVST::VSTFreeNode(PVirtualNode ANode) {
    TStockThemeRow* row = ThemeRow(ANode);
    if (!row) return;
    // The two kinds of row are recorded in separate maps, so a theme id and an item id that happen
    // to be equal do not collide.
    auto& dic = row->NodeType == TNodeType::ntTitle ? FThemeDic : FDic;
    const auto it = dic.find(row->Key);
    // The entry is erased only if it still points to this node; one that already leads to a newer
    // row with the same id is kept.
    if (it != dic.end() && it->second == ANode) dic.erase(it);
    *row = TStockThemeRow();
}

void TStockThemeVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    const TStockThemeRow* row = ThemeRow(ANode);
    if (!OnClick || !row) return;
    // A click on a title row also calls the handler, with a null stock, so handlers have to test
    // for it.
    OnClick(row->NodeType == TNodeType::ntStock ? row->StockItem : nullptr, AIsManual);
}

void TStockThemeVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    AResult = 0;
    const TStockThemeRow* r1 = ThemeRow(ANode1);
    const TStockThemeRow* r2 = ThemeRow(ANode2);
    // Rows of different kinds compare as equal; titles stand at the top level and stocks below
    // them, so the two are not siblings.
    if (!r1 || !r2 || r1->NodeType != r2->NodeType) return;
    if (r1->NodeType == TNodeType::ntStock) {
        TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
        return;
    }
    if (!r1->Theme || !r2->Theme) return;
    // Themes keep their rank order in either direction: the tree inverts a descending comparison, so
    // the rank comparison is inverted first. Equal ranks follow the direction by id.
    const int rank1 = r1->Theme->Rank(), rank2 = r2->Theme->Rank();
    if (rank1 != rank2) {
        AResult = rank1 < rank2 ? -1 : 1;
        // Ranks 1 and 2 give -1, turned into 1 here when descending; the tree turns it back to -1,
        // and rank 1 stays on top.
        if (VST() && VST()->SortDirection() == sdDescending) AResult = -AResult;
        return;
    }
    AResult = CompareIds(r1->Theme->Id(), r2->Theme->Id());
}

void TStockThemeVST::TitleText(const TStockThemeRow& ARow, std::string& ACellText,
                               std::string& AStaticText) const {
    const TStockTheme& theme = *ARow.Theme;
    // Falls back to the grid's own group when the theme no longer has one.
    const std::shared_ptr<TStockThemes> group = theme.Themes() ? theme.Themes() : FStockThemes;
    const TStockThemesType type = group ? group->ThemesType() : TStockThemesType::stNone;
    const std::string caption = StockThemesTypeText(type);
    if (type == TStockThemesType::stBC) {
        const uint64_t market = StockItems().MarketCaps();
        // The cast keeps the division from being done in integers: a theme of 50 trillion in a
        // market of 2,000 trillion gives 2.5. An empty market gives 0 instead of a division by
        // zero.
        const double share = market > 0 ? static_cast<double>(theme.MarketCaps()) / market * 100 : 0;
        ACellText = Format("%d등 %s - %s (시총 대비: %.2n%%)", {theme.Rank(), caption, theme.Id(), share});
        return;
    }
    if (FShowPercent)
        ACellText =
            Format("%d등 %s - %s (%.2f%%)", {theme.Rank(), caption, theme.Id(), theme.ChangeRatePercnt()});
    else
        ACellText = Format("%d등 %s - %s", {theme.Rank(), caption, theme.Id()});
    // One 조 is 1e12, so 12,345,600,000,000 becomes "12.3조".
    const std::string caps = Format("%.1n조", {static_cast<double>(theme.MarketCapsForVST()) / 1e12});
    AStaticText = " 시가총액: " + caps;
}

void TStockThemeVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                    std::string& AStaticText) {
    const TStockThemeRow* row = ThemeRow(ANode);
    if (!row) return;
    if (row->NodeType == TNodeType::ntTitle) {
        if (AColumn == stdcol::Name && row->Theme) TitleText(*row, ACellText, AStaticText);
        return;
    }
    TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
    if (ACellText.empty()) ACellText = " ";
}

// The rate is tested unrounded: 0.004 is printed as 0.00% but gets the fill for a rise. NaN fails
// both tests and so reaches the last line.
TColor TStockThemeVST::TitleColor(double AChangeRatePercnt) {
    if (AChangeRatePercnt < 0) return 0x00FFE4D0;
    if (AChangeRatePercnt == 0) return kTitleRowColor;
    return 0x00DADAFF;  // above 0, or not a number
}

void TStockThemeVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                  TVSTTextType ATextType) {
    const TStockThemeRow* row = ThemeRow(ANode);
    if (!row) return;
    if (row->NodeType == TNodeType::ntTitle) {
        // Bold, for the title and its capitalisation alike, in the grid's font colour.
        if (AColumn == stdcol::Name) MyPaintFontBold(&ATargetCanvas);
        ATargetCanvas.FontColor = clBlack;
        return;
    }
    TStockListVST::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
}

void TStockThemeVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                        const TRect& ACellRect, TRect& AContentRect) {
    const TStockThemeRow* row = ThemeRow(ANode);
    if (!row) return;
    if (row->NodeType == TNodeType::ntStock) {
        TStockListVST::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
        return;
    }
    if (!row->Theme) return;
    // Called for each cell of the title row, so the fill runs across the full width. The colour is
    // taken from the theme at paint time and follows a recalculated rate without a reload.
    PaintTitleRowCell(ATargetCanvas, TitleColor(row->Theme->ChangeRatePercnt()), ACellRect);
}

}  // namespace varnok
