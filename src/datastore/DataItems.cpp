/*
 * Sets up the simple server-fed lists as thin classes over a shared keyed store: the constructors
 * supply data id, title and, for some, a cache file name, while storage and change handling stay
 * in the base classes. A few sets add look-ups by market, code or ad id. Reads that take several
 * steps hold TStoreLock throughout, and the ad set also takes it around its writers. The accessors
 * at the end create the sets through ContextOwned and pass in the ids and titles.
 */
#include "datastore/DataItems.h"

#include "foundation/ProcessContext.h"

namespace varnok {

using dataset::TStoreLock;

namespace {

std::string DataFile(const std::string& AName) {
    // The parts are joined without adding a separator, so BaseDir() has to end with one.
    return BaseDir() + "data/" + AName;
}

}  // namespace

TCRRankLogicItems::TCRRankLogicItems()
    : TOwnMsgDataSet(14, "상승률 상위 100종목", "TCRRankLogicItems", false) {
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

// No file name is set here, because one class serves three data ids; the files are named by id,
// such as data/30.json.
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
    // Held over both the count and the fetch, so that no removal in between can make the index
    // stale.
    TStoreLock lock(*this);
    // An empty list asks for position -1; the null test below then gives 0 as the date.
    const TItemPtr last = GetItems(Count() - 1);
    return last ? last->Data().T : 0;
}

// --- ads ---

TPcAdItems::TPcAdItems(int ADataId, const std::string& ADataName)
    : TDataSet(ADataId, ADataName, "TPcAdItems") {
    // The title doubles as the file name, so renaming the set in its accessor also moves its cache
    // file: "광고" gives data/광고.json.
    SetFileName(DataFile(DataName() + ".json"));
}

std::vector<TPcAdData> TPcAdItems::Records() const {
    // One lock covers counting and copying, so the result is a single state of the list. The
    // copies do not follow later changes.
    TStoreLock lock(*this);
    std::vector<TPcAdData> records;
    records.reserve(static_cast<size_t>(Count()));
    for (const auto& item : ToArray()) records.push_back(item->Data());
    return records;
}

bool TPcAdItems::TryGetRecord(const std::string& AId, TPcAdData& AData) const {
    TStoreLock lock(*this);
    const TItemPtr item = Item(AId);
    // AData is left untouched when the id is unknown, so callers must look at the result before
    // using it.
    if (!item) return false;
    AData = item->Data();
    return true;
}

void TPcAdItems::FromJA(const TJson& AJA) {
    // Held until the whole list is applied, so Records sees the list before or after the load, not
    // halfway through. Each writer below locks in the same way around its base call.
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

void TPcAdItems::ProcessItemChange(TItemChangeType AChangeType, const TJson& AJA,
                                   const std::string& AItemId) {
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
    // The name is copied while the lock is held. An unknown code and a sector with an empty name
    // give the same answer.
    return item ? item->Data().Name : std::string();
}

// --- market indicators ---

TStockIndexDataItems::TStockIndexDataItems(int ADataId, const std::string& ADataName)
    : TDataSet(ADataId, ADataName, "TStockIndexDataItems") {}

// --- accessors: each set is created on its first call and lives to the end of the program ---

TCRRankLogicItems& CRRankLogicItems() {
    // The class alone identifies this set, as no other accessor creates one of its type.
    return ContextOwned<TCRRankLogicItems>();
}

TVolRankLogicItems& VolRankLogicItems() {
    return ContextOwned<TVolRankLogicItems>();
}

TStockScoreTotalItems& StockScoreTotalItems() {
    return ContextOwned<TStockScoreTotalItems>();
}

TStockScoreChartItems& StockScoreChartItems() {
    return ContextOwned<TStockScoreChartItems>();
}

TStockScoreSPItems& StockScoreSPItems() {
    return ContextOwned<TStockScoreSPItems>();
}

TStockScoreChangeItems& StockScoreChangeItems() {
    return ContextOwned<TStockScoreChangeItems>();
}

TTopSPItems& TopSPItemsFK() {
    // Three accessors share TTopSPItems, so each passes its own address as a template argument to
    // keep its set separate. A further set of a shared class needs an accessor and address of its
    // own.
    return ContextOwned<TTopSPItems, &TopSPItemsFK>(30, "양매수", 50);
}

TTopSPItems& TopSPItemsF() {
    return ContextOwned<TTopSPItems, &TopSPItemsF>(32, "외국인 매집", 50);
}

TTopSPItems& TopSPItemsK() {
    return ContextOwned<TTopSPItems, &TopSPItemsK>(34, "기관 매집", 50);
}

TCompositeIndexItems& CompositeIndexItems() {
    return ContextOwned<TCompositeIndexItems, &CompositeIndexItems>(90, "업종지수");
}

TPcAdItems& PcAdItems() {
    return ContextOwned<TPcAdItems, &PcAdItems>(106, "광고");
}

TUpjongItems& UpjongItems() {
    return ContextOwned<TUpjongItems, &UpjongItems>(108, "업종");
}

TStockIndexDataItems& StockIndexDataItemsKospi() {
    // The two markets differ only in id and title; the accessor's address again separates them.
    return ContextOwned<TStockIndexDataItems, &StockIndexDataItemsKospi>(202, "증시지표-KOSPI");
}

TStockIndexDataItems& StockIndexDataItemsKosdaq() {
    return ContextOwned<TStockIndexDataItems, &StockIndexDataItemsKosdaq>(204, "증시지표-KOSDAQ");
}

std::unordered_map<std::string, std::string>& ExpertsCodes() {
    // A bare map with no store around it, so it has no lock and sends no change messages. Callers
    // receive the live map, and what they change is seen by all later callers.
    return ContextOwned<std::unordered_map<std::string, std::string>, &ExpertsCodes>();
}

}  // namespace varnok
