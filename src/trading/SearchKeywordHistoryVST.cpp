/*
 * Lists searched keywords with the newest row on top and marks fresh rows and changed averages for
 * a short time. The feed reactions drive it: a load rebuilds the rows, a change refreshes or adds
 * one, and a removal deletes one. FDic maps an item's key to its node and must change together
 * with the rows, while the rising FSeq fixes their order. The paint methods work out the
 * highlights from time stamps at each painting, so no state has to be reset when they end.
 */
#include "trading/SearchKeywordHistoryVST.h"

#include "foundation/Format.h"
#include "foundation/MySettings.h"
#include "foundation/Utils.h"
#include "gridkit/Canvas.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/MarketFactLists.h"
#include "uikit/DisplayHelpers.h"

namespace varnok {

// The cell and paint methods address these columns through the histcol indexes, so the sequence
// here must agree with those.
TVirtualStringTree* NewSearchKeywordHistoryTree(QWidget* AParent) {
    std::vector<TVSTColumn> cols = {
        {"키워드", 120, Qt::AlignLeft | Qt::AlignVCenter, true, true},
        {"상위 평균", 64, Qt::AlignRight | Qt::AlignVCenter, true, true},
        {"종목수", 52, Qt::AlignRight | Qt::AlignVCenter, true, true},
        {"시간", 55, Qt::AlignCenter, false, true},
        {"사용자ID", 64, Qt::AlignLeft | Qt::AlignVCenter, false, true},
    };
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    // No column leads the sorting; VSTCompareNodes orders the rows by age whatever column it is
    // given.
    tree->SetSortColumn(-1);
    return tree;
}

TSearchKeywordHistoryVST::TSearchKeywordHistoryVST(TVirtualStringTree* AVST) : TVSTBase(AVST) {
    // The highlights fade with the clock and not with a data change, so the grid has to be
    // refreshed at intervals too.
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    auto& list = SearchKeywordHistoryItems();
    TFeedReactions<TItemPtr> reactions;
    reactions.Loaded = [this] { LoadData(); };
    reactions.Changed = [this](const TItemPtr& AItem) {
        // Keywords without results get no row. One that first reports 0 and later 12 results is
        // added, with its highlight, by that later change. A key that already has a row is only
        // refreshed and keeps its place.
        if (AItem->Data().ResultCount <= 0) return;
        const std::string key = SearchKeywordHistoryItems().ItemKey(AItem);
        if (auto it = FDic.find(key); it != FDic.end())
            RefreshNode(it->second);
        else
            AddItem(AItem, true);
    };
    reactions.Removed = [this](const TItemPtr& AItem) {
        RemoveKey(SearchKeywordHistoryItems().ItemKey(AItem));
    };
    FFeed.FollowDataId<TSearchKeywordHistoryData>(list.DataId(), "TSearchKeywordHistoryVST",
                                                  std::move(reactions));
    LoadData();
}

TSearchKeywordHistoryVST::~TSearchKeywordHistoryVST() {
    // The reactions hold this, so the feed must stop before the members they use are gone.
    FFeed.Stop();
}

// Does not check for an existing row: the change reaction looks the key up first, and LoadData
// clears FDic first. An AddedTime of 0 marks a row that gets no highlight.
void TSearchKeywordHistoryVST::AddItem(const TItemPtr& AItem, bool AHighlight) {
    auto row = std::make_shared<TRow>();
    row->Item = AItem;
    row->AddedTime = AHighlight ? Now() : 0;
    row->Seq = ++FSeq;
    FDic[SearchKeywordHistoryItems().ItemKey(AItem)] = AddChild(row);
    SortVST(true);
}

void TSearchKeywordHistoryVST::RemoveKey(const std::string& AKey) {
    auto it = FDic.find(AKey);
    // An unknown key is normal, since items without results have no row.
    if (it == FDic.end()) return;
    PVirtualNode node = it->second;
    // The node is copied out before the erase, which invalidates the iterator, and the entry goes
    // before the node, so FDic does not point to a deleted row.
    FDic.erase(it);
    DeleteNode(node);
}

void TSearchKeywordHistoryVST::LoadData() {
    const TVSTUpdateScope update(*this);
    Clear();
    // Clear removes the nodes FDic points to, so both are emptied together. Reloaded rows come
    // without highlight, even those that were still fading.
    FDic.clear();
    SearchKeywordHistoryItems().Iterate([this](const TItemPtr& AItem, bool&) {
        if (AItem->Data().ResultCount > 0) AddItem(AItem, false);
    });
}

void TSearchKeywordHistoryVST::ToggleUserIdColumn() {
    if (!VST() || !MySettings().IsAdmin()) return;
    // The current hidden state is the new visible state, which makes this a toggle. Users who are
    // not administrators cannot change the column.
    VST()->SetColumnVisible(histcol::UserId, VST()->isColumnHidden(histcol::UserId));
}

void TSearchKeywordHistoryVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                              std::string&) {
    const TRow* row = Row(ANode);
    if (!row || !row->Item) return;
    const auto& data = row->Item->Data();
    switch (AColumn) {
        case histcol::Keyword:
            ACellText = data.Keyword;
            break;
        case histcol::TopAvg:
            ACellText = GetSignedValueText(2, false, true, "", data.FTopAvg);
            break;
        case histcol::ResultCount:
            ACellText = FormatThousands(data.ResultCount);
            break;
        case histcol::Time:
            // Skips the first 11 characters and takes the next 8, the length of a time with
            // seconds. The text must have at least 11 characters, as substr throws beyond the end.
            ACellText = DateTimeToText(data.TimeStamp, false).substr(11, 8);
            break;
        case histcol::UserId:
            ACellText = data.UserId;
            break;
        default:
            break;
    }
}

void TSearchKeywordHistoryVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int, int& AResult) {
    const TRow* a = Row(ANode1);
    const TRow* b = Row(ANode2);
    const int64_t sa = a ? a->Seq : 0, sb = b ? b->Seq : 0;
    // A row with Seq 7 gets -1 against one with Seq 5 and so comes first in an ascending sort.
    // Comparing avoids squeezing a 64-bit difference into an int.
    AResult = sa > sb ? -1 : (sa < sb ? 1 : 0);
}

// A result of 0 means no highlight, and both paint methods then skip their blending. A negative
// age, possible when the clock is set back, counts as expired.
uint8_t TSearchKeywordHistoryVST::HighlightAlpha(const TRow& ARow) const {
    if (ARow.AddedTime <= 0) return 0;
    const double elapsed = (Now() - ARow.AddedTime) * kMsPerDay;
    if (elapsed < 0 || elapsed > kHistoryHighlightMs) return 0;
    return GetFadeAlpha(static_cast<int>(elapsed), kHistoryHighlightMs, 100);
}

void TSearchKeywordHistoryVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                                  const TRect& ACellRect, TRect&) {
    const TRow* row = Row(ANode);
    if (!row || !row->Item) return;
    if (AColumn == histcol::Keyword) {
        if (const uint8_t alpha = HighlightAlpha(*row))
            MyPaintBG(ATargetCanvas, Blend(kHistoryHighlightColor, clWhite, alpha), ACellRect);
    } else if (AColumn == histcol::TopAvg) {
        const TDateTime changed = row->Item->Data().FTopAvgTimeStamp;
        const double elapsed = (Now() - changed) * kMsPerDay;
        // A flat flash without fading. The test for changed > 0 leaves out averages that carry no
        // time stamp.
        if (changed > 0 && elapsed >= 0 && elapsed <= kTopAvgFlashMs)
            MyPaintBG(ATargetCanvas, kTopAvgFlashColor, ACellRect);
    }
}

void TSearchKeywordHistoryVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                            TVSTTextType ATextType) {
    // The base class goes first, because the blend below starts from the font colour it leaves and
    // the later settings must not be overwritten.
    TVSTBase::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
    const TRow* row = Row(ANode);
    if (!row || !row->Item) return;
    if (AColumn == histcol::Keyword) {
        // The keyword's text starts in the rising colour and fades into the grid's own with the cell.
        if (const uint8_t alpha = HighlightAlpha(*row))
            ATargetCanvas.FontColor = Blend(kUpColor, ATargetCanvas.FontColor, alpha);
        return;
    }
    if (AColumn != histcol::TopAvg) return;
    const double avg = row->Item->Data().FTopAvg;
    // An average of exactly 0 is bold too but keeps the grid's own colour.
    ATargetCanvas.Font.setBold(true);
    if (avg > 0)
        ATargetCanvas.FontColor = kLabelUpColor;
    else if (avg < 0)
        ATargetCanvas.FontColor = kLabelDownColor;
}

void TSearchKeywordHistoryVST::VSTNodeClick(PVirtualNode ANode, int) {
    const TRow* row = Row(ANode);
    // A click in any column reports the row's record.
    if (row && row->Item && FOnClick) FOnClick(row->Item->Data());
}

}  // namespace varnok
