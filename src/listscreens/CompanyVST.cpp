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
    FSubscriptions.clear();
    FreeAutoRefreshTimer();
}

void TCompanyVST::SubscribeFrameMessages(const std::string& AName) {
    FSubscriptions.push_back(Subscribe<TMsgClearData>([this, AName](const void*, const TMsgClearData&) {
        RunLogged(AName + ".ClearData", [this] { ClearRows(); });
    }));
    FSubscriptions.push_back(
        Subscribe<TMsgStockItemChange>([this, AName](const void*, const TMsgStockItemChange& AMsg) {
            if (AMsg.ChangeType != icRemove || !AMsg.StockItem || FStockCode.empty()) return;
            if (AMsg.StockItem->StockCode() != FStockCode) return;
            RunLogged(AName + ".StockRemoved", [this] { ClearEx(); });
        }));
}

void TCompanyVST::SubscribeStockItemChange(int ADataId, const std::string& AName,
                                           std::function<void()> AAddOrUpdate) {
    FSubscriptions.push_back(SubscribeItemChange(
        ADataId,
        [this, AName, AAddOrUpdate = std::move(AAddOrUpdate)](const void*, const TMsgCustomItemChange& AMsg) {
            if (FStockCode.empty() || AMsg.ItemId != FStockCode) return;
            RunLogged(AName + ".ItemChange", [&] {
                if (AMsg.ChangeType == icRemove)
                    ClearEx();
                else
                    AAddOrUpdate();
            });
        }));
}

bool TCompanyVST::PaintStaticText(TCanvas& ATargetCanvas, TVSTTextType ATextType) {
    if (ATextType != TVSTTextType::ttStatic) return false;
    MyPaintFontColor(ATargetCanvas, kStaticTextColor);
    return true;
}

void TCompanyVST::ClearRows() {
    BeginUpdate();
    ClearKeys();
    Clear();
    EndUpdate();
}

void TCompanyVST::ClearEx() {
    ClearRows();
    FStockCode.clear();
    FStockItem.reset();
}

void TCompanyVST::SetStockCode(const std::string& AValue) {
    if (AValue == FStockCode) return;
    ClearEx();
    if (!StockItems().Exists(AValue)) return;
    FStockCode = AValue;
    FStockItem = StockItems().Find(AValue);
}

void TCompanyVST::SetFilterText(const std::string& AValue) {
    FFilterText = UpperAscii(AValue);
}

}  // namespace varnok
