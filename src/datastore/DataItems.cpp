#include "datastore/DataItems.h"

namespace varnok {

using dataset::TStoreLock;

namespace {

std::string DataFile(const std::string& AName) {
    return BaseDir() + "data/" + AName;
}

}  // namespace

TCRRankLogicItems::TCRRankLogicItems() : TOwnMsgDataSet(14, "상승률 상위 100종목", "TCRRankLogicItems", false) {
    SetFileName(DataFile("CRRankLogic.json"));
}

TVolRankLogicItems::TVolRankLogicItems() : TDataSet(15, "거랭 상위 100종목", "TVolRankLogicItems") {
    SetFileName(DataFile("VOLRankLogic.json"));
}

TStockScoreTotalItems::TStockScoreTotalItems() : TStockScoreItems(22, "종합점수", "TStockScoreTotalItems") {
    SetFileName(DataFile("StockScoreTotal.json"));
}

TStockScoreChartItems::TStockScoreChartItems() : TStockScoreItems(24, "차트점수", "TStockScoreChartItems") {
    SetFileName(DataFile("StockScoreChart.json"));
}

TStockScoreSPItems::TStockScoreSPItems() : TStockScoreItems(26, "수급점수", "TStockScoreSPItems") {
    SetFileName(DataFile("StockScoreSP.json"));
}

TStockScoreChangeItems::TStockScoreChangeItems() : TStockScoreItems(28, "급상승", "TStockScoreChangeItems") {
    SetFileName(DataFile("StockScoreChange.json"));
}

TTopSPItems::TTopSPItems(int ADataId, const std::string& ADataName, int AMaxCount)
    : TDataSet(ADataId, ADataName, "TTopSPItems"), FMaxCount(AMaxCount) {}

// --- index quotes ---

TCompositeIndexItems::TCompositeIndexItems(int ADataId, const std::string& ADataName)
    : TDataSet(ADataId, ADataName, "TCompositeIndexItems") {}

TCompositeIndexItems::TItemPtr TCompositeIndexItems::GetItemByMarketType(TMarketType AMarketType) const {
    switch (AMarketType) {
        case TMarketType::mtKOSPI:
            return Item(std::string("0001"));
        case TMarketType::mtKOSDAQ:
            return Item(std::string("1001"));
        default:
            return nullptr;
    }
}

TDate TCompositeIndexItems::LastDate() const {
    TStoreLock lock(*this);
    const TItemPtr last = GetItems(Count() - 1);
    return last ? last->Data().T : 0;
}

// --- ads ---

TPcAdItems::TPcAdItems(int ADataId, const std::string& ADataName)
    : TDataSet(ADataId, ADataName, "TPcAdItems") {
    SetFileName(DataFile(DataName() + ".json"));
}

std::vector<TPcAdData> TPcAdItems::Records() const {
    TStoreLock lock(*this);
    std::vector<TPcAdData> records;
    records.reserve(static_cast<size_t>(Count()));
    for (const auto& item : ToArray()) records.push_back(item->Data());
    return records;
}

bool TPcAdItems::TryGetRecord(const std::string& AId, TPcAdData& AData) const {
    TStoreLock lock(*this);
    const TItemPtr item = Item(AId);
    if (!item) return false;
    AData = item->Data();
    return true;
}

void TPcAdItems::FromJA(const TJson& AJA) {
    TStoreLock lock(*this);
    Base::FromJA(AJA);
}

TPcAdItems::TItemPtr TPcAdItems::AddOrUpdate(const TPcAdData& AData, bool& AIsChanged) {
    TStoreLock lock(*this);
    return Base::AddOrUpdate(AData, AIsChanged);
}

TPcAdItems::TItemPtr TPcAdItems::AddOrUpdate(const TPcAdData& AData) {
    TStoreLock lock(*this);
    return Base::AddOrUpdate(AData);
}

void TPcAdItems::ProcessItemChange(TItemChangeType AChangeType, const TJson& AJA, const std::string& AItemId) {
    TStoreLock lock(*this);
    Base::ProcessItemChange(AChangeType, AJA, AItemId);
}

TPcAdItems::TItemPtr TPcAdItems::ProcessItem(const TJson& AJA, bool AForceUpdated) {
    TStoreLock lock(*this);
    return Base::ProcessItem(AJA, AForceUpdated);
}

// --- sectors ---

TUpjongItems::TUpjongItems(int ADataId, const std::string& ADataName)
    : TDataSet(ADataId, ADataName, "TUpjongItems") {
    SetFileName(DataFile(DataName() + ".json"));
}

std::string TUpjongItems::UpjongName(const std::string& ACode) const {
    TStoreLock lock(*this);
    const TItemPtr item = Item(ACode);
    return item ? item->Data().Name : std::string();
}

// --- market indicators ---

TStockIndexDataItems::TStockIndexDataItems(int ADataId, const std::string& ADataName)
    : TDataSet(ADataId, ADataName, "TStockIndexDataItems") {}

// --- accessors: each set is created on its first call and lives to the end of the program ---

TCRRankLogicItems& CRRankLogicItems() {
    static TCRRankLogicItems items;
    return items;
}

TVolRankLogicItems& VolRankLogicItems() {
    static TVolRankLogicItems items;
    return items;
}

TStockScoreTotalItems& StockScoreTotalItems() {
    static TStockScoreTotalItems items;
    return items;
}

TStockScoreChartItems& StockScoreChartItems() {
    static TStockScoreChartItems items;
    return items;
}

TStockScoreSPItems& StockScoreSPItems() {
    static TStockScoreSPItems items;
    return items;
}

TStockScoreChangeItems& StockScoreChangeItems() {
    static TStockScoreChangeItems items;
    return items;
}

TTopSPItems& TopSPItemsFK() {
    static TTopSPItems items(30, "양매수", 50);
    return items;
}

TTopSPItems& TopSPItemsF() {
    static TTopSPItems items(32, "외국인 매집", 50);
    return items;
}

TTopSPItems& TopSPItemsK() {
    static TTopSPItems items(34, "기관 매집", 50);
    return items;
}

TCompositeIndexItems& CompositeIndexItems() {
    static TCompositeIndexItems items(90, "업종지수");
    return items;
}

TPcAdItems& PcAdItems() {
    static TPcAdItems items(106, "광고");
    return items;
}

TUpjongItems& UpjongItems() {
    static TUpjongItems items(108, "업종");
    return items;
}

TStockIndexDataItems& StockIndexDataItemsKospi() {
    static TStockIndexDataItems items(202, "증시지표-KOSPI");
    return items;
}

TStockIndexDataItems& StockIndexDataItemsKosdaq() {
    static TStockIndexDataItems items(204, "증시지표-KOSDAQ");
    return items;
}

std::unordered_map<std::string, std::string>& ExpertsCodes() {
    static std::unordered_map<std::string, std::string> codes;
    return codes;
}

}  // namespace varnok
