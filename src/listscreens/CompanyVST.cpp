/*
 * Keeps the one stock a company grid shows and empties the grid when that stock changes or is
 * removed. SetStockCode only switches the stock; rows come later, from the callbacks a derived
 * grid registers. The change and removal callbacks compare each key with FStockCode, so other
 * stocks leave the grid alone.
 */
#include "listscreens/CompanyVST.h"

#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/StockListVST.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

TCompanyVST::TCompanyVST(TVirtualStringTree* AVST) : TVSTBase(AVST) {
    SetAutoRefreshInterval(500);
    SetAutoRefreshSortInterval(10000);
    SetAutoSortEnabled(true);
    SetAutoRefreshEnabled(true);
}

TCompanyVST::~TCompanyVST() {
    BeginDestroy();
}

void TCompanyVST::BeginDestroy() {
    FIsDestroying = true;
    FFeed.Stop();
    FSubscriptions.clear();
    FreeAutoRefreshTimer();
}

void TCompanyVST::SubscribeFrameMessages(const std::string& AName) {
    TFeedReactions<std::shared_ptr<TStockItem>> stocks;
    // Clearing all data drops the rows but keeps FStockCode, so a later load can refill the same
    // stock; a removal forgets the stock as well.
    stocks.Cleared = [this] { ClearRows(); };
    stocks.Removed = [this](const std::shared_ptr<TStockItem>& AStock) {
        if (!FStockCode.empty() && AStock->StockCode() == FStockCode) ClearEx();
    };
    FFeed.FollowStocks(AName, std::move(stocks));
}

void TCompanyVST::SubscribeStockItemChange(int ADataId, const std::string& AName,
                                           std::function<void()> AAddOrUpdate,
                                           std::function<void()> ALoaded) {
    // The list holds an element per stock; only the shown stock's matters.
    TFeedReactions<std::string> reactions;
    reactions.Changed = [this, AAddOrUpdate = std::move(AAddOrUpdate)](const std::string& AStockCode) {
        if (!FStockCode.empty() && AStockCode == FStockCode) AAddOrUpdate();
    };
    reactions.Removed = [this](const std::string& AStockCode) {
        if (!FStockCode.empty() && AStockCode == FStockCode) ClearEx();
    };
    reactions.Loaded = std::move(ALoaded);
    FFeed.FollowDataIdKeys(ADataId, AName, std::move(reactions));
}

bool TCompanyVST::PaintStaticText(TCanvas& ATargetCanvas, TVSTTextType ATextType) {
    if (ATextType != TVSTTextType::ttStatic) return false;
    MyPaintFontColor(ATargetCanvas, kStaticTextColor);
    return true;
}

void TCompanyVST::ClearRows() {
    // Keys go first, so FDic holds no pointer to a row that Clear frees.
    const TVSTUpdateScope update(*this);
    ClearKeys();
    Clear();
}

void TCompanyVST::ClearEx() {
    ClearRows();
    FStockCode.clear();
    FStockItem.reset();
}

void TCompanyVST::SetStockCode(const std::string& AValue) {
    if (AValue == FStockCode) return;
    // The old stock goes before the new code is checked. An unknown code therefore leaves
    // FStockCode empty, and asking for it again queries the master anew.
    ClearEx();
    if (!StockItems().Exists(AValue)) return;
    FStockCode = AValue;
    FStockItem = StockItems().Find(AValue);
}

void TCompanyVST::SetFilterText(const std::string& AValue) {
    FFilterText = UpperAscii(AValue);
}

}  // namespace varnok
