/*
 * Keeps six lists of stock codes, laid out in one constant table of period, type, data id and
 * name. The core walks that table when it is built, creates a list per row and registers it in a
 * vector and two maps, one by period and type, one by data id. Lookups hand out shared pointers
 * under the core's recursive lock; queries, pushed changes, loading and saving then go through
 * those pointers to the lists. The lists get their storage from the base class, fed with key, JSON
 * and comparison functions.
 */
#include "datastore/HPriceItems.h"

#include "datastore/DataSetKit.h"
#include "datastore/DaySeries.h"
#include "foundation/EnumOrdinal.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

// A period and type pair may stand in one row only, since FindEntry stops at the first match.
struct THPriceListEntry {
    THPricePeriodType Period;
    THPriceType Type;
    int DataId;
    const char* DataName;
};

// Creation and iteration order.
const THPriceListEntry kLists[] = {
    {THPricePeriodType::hpW26, THPriceType::htHighest, 110, "26주 신고가"},
    {THPricePeriodType::hpW26, THPriceType::htHighestNear, 111, "26주 신고가 임박"},
    {THPricePeriodType::hpW52, THPriceType::htHighest, 114, "52주 신고가"},
    {THPricePeriodType::hpW52, THPriceType::htHighestNear, 115, "52주 신고가 임박"},
    {THPricePeriodType::hpW260, THPriceType::htHighest, 116, "260주 신고가"},
    {THPricePeriodType::hpW260, THPriceType::htHighestNear, 117, "260주 신고가 임박"},
};

// Gives a pointer into the constant table, so it stays valid after the call; on null the callers
// answer -1 or an empty name.
const THPriceListEntry* FindEntry(THPricePeriodType APeriod, THPriceType AType) {
    for (const auto& entry : kLists)
        if (entry.Period == APeriod && entry.Type == AType) return &entry;
    return nullptr;
}

}  // namespace

std::string HPriceTypeText(THPriceType AType) {
    static const char* const kTexts[] = {"신고가", "임박"};
    return EnumText(AType, kTexts);
}

THPriceItems::THPriceItems(int ADataId, const std::string& ADataName, THPricePeriodType AHPricePeriodType,
                           THPriceType AHPriceType)
    : TCustomItemsWithMsg<THPriceData>(
          ADataId, ADataName, [](const THPriceData& AData) { return AData.StockCode; },
          [](const THPriceData& AData, TJson& AJA) {
              // A null target becomes an array first; any other non-array stays untouched and the
              // code is not written.
              if (AJA.is_null()) AJA = TJson::array();
              if (AJA.is_array()) AJA.push_back(AData.StockCode);
          },
          [](const TJson& AJA) {
              THPriceData data;
              // Without a first entry the record keeps an empty code.
              if (JA::Count(AJA) >= 1) data.StockCode = JA::S(AJA, 0);
              return data;
          },
          [](TItemChangeType, const TItemPtr&) {},
          [](const THPriceData& A, const THPriceData& B) {
              // The code is the record's sole field, so two records with the same code have no
              // difference to report.
              return series::SameTextAscii(A.StockCode, B.StockCode);
          },
          dataset::kNoLimit),
      FHPricePeriodType(AHPricePeriodType),
      FHPriceType(AHPriceType) {}

THPriceItemsCore::THPriceItemsCore() {
    for (const auto& entry : kLists) {
        TGuard g(FLock);
        // A repeated row would be passed over here, leaving the first list registered.
        if (FDic.count(Key(entry.Period, entry.Type))) continue;
        Added(std::make_shared<THPriceItems>(GetDataId(entry.Period, entry.Type),
                                             GetDataName(entry.Period, entry.Type), entry.Period,
                                             entry.Type));
    }
}

THPriceItemsCore::~THPriceItemsCore() {
    TGuard g(FLock);
    FDic.clear();
    FDataIdDic.clear();
    FList.clear();
}

// Joins the two enum ordinals: hpW52 with htHighestNear gives "1-1", hpW260 with htHighest gives
// "2-0".
std::string THPriceItemsCore::Key(THPricePeriodType AHPricePeriodType, THPriceType AHPriceType) {
    return std::to_string(Ord(AHPricePeriodType)) + "-" + std::to_string(Ord(AHPriceType));
}

// The caller holds FLock. All three registers must be filled together, and the key is read once:
// changing a list's period afterwards does not move it in FDic.
void THPriceItemsCore::Added(const TItemsPtr& AItems) {
    FList.push_back(AItems);
    FDic[Key(AItems->HPricePeriodType(), AItems->HPriceType())] = AItems;
    FDataIdDic[AItems->DataId()] = AItems;
}

int THPriceItemsCore::GetDataId(THPricePeriodType AHPricePeriodType, THPriceType AHPriceType) {
    const THPriceListEntry* entry = FindEntry(AHPricePeriodType, AHPriceType);
    return entry ? entry->DataId : -1;
}

std::string THPriceItemsCore::GetDataName(THPricePeriodType AHPricePeriodType, THPriceType AHPriceType) {
    const THPriceListEntry* entry = FindEntry(AHPricePeriodType, AHPriceType);
    return entry ? entry->DataName : std::string();
}

THPriceItemsCore::TItemsPtr THPriceItemsCore::Items(THPricePeriodType AHPricePeriodType,
                                                    THPriceType AHPriceType) const {
    TGuard g(FLock);
    const auto it = FDic.find(Key(AHPricePeriodType, AHPriceType));
    return it == FDic.end() ? nullptr : it->second;
}

THPriceItemsCore::TItemsPtr THPriceItemsCore::Items(int ADataId) const {
    TGuard g(FLock);
    const auto it = FDataIdDic.find(ADataId);
    return it == FDataIdDic.end() ? nullptr : it->second;
}

// The lock stays held over the three lookups and Items takes it again, which works because it is
// recursive. A missing list counts as a no.
bool THPriceItemsCore::AllExists(const std::string& AStockCode, THPriceType AHPriceType) const {
    TGuard g(FLock);
    for (THPricePeriodType period :
         {THPricePeriodType::hpW26, THPricePeriodType::hpW52, THPricePeriodType::hpW260}) {
        const TItemsPtr items = Items(period, AHPriceType);
        if (!items || !items->Exists(AStockCode)) return false;
    }
    return true;
}

bool THPriceItemsCore::ExistsW260(const std::string& AStockCode, THPriceType AHPriceType) const {
    TGuard g(FLock);
    const TItemsPtr items = Items(THPricePeriodType::hpW260, AHPriceType);
    return items && items->Exists(AStockCode);
}

bool THPriceItemsCore::ExistsW260(const std::string& AStockCode) const {
    return ExistsW260(AStockCode, THPriceType::htHighest) ||
           ExistsW260(AStockCode, THPriceType::htHighestNear);
}

void THPriceItemsCore::Iterate(const TIterator& AIter) const {
    std::vector<TItemsPtr> copy;
    {
        // Only the copy is made under the lock, so a callback may call back into the core or run
        // long without blocking others.
        TGuard g(FLock);
        copy = FList;
    }
    if (!AIter) return;
    for (const auto& items : copy) AIter(items);
}

void THPriceItemsCore::Clear() {
    TGuard g(FLock);
    // The lists lose their contents but stay registered, so pointers handed out earlier remain
    // usable.
    for (const auto& items : FList) items->Clear(false);
}

void THPriceItemsCore::ProcessItemChange(int ADataId, TItemChangeType AChangeType, const TJson& AJA,
                                         const std::string& AItemId) {
    // The lock is released once Items returns; the shared pointer keeps the list alive while it
    // applies the change.
    if (const TItemsPtr items = Items(ADataId)) items->ProcessItemChange(AChangeType, AJA, AItemId);
}

void THPriceItemsCore::Load() {
    Iterate([](const TItemsPtr& AItems) { AItems->Load(); });
}

void THPriceItemsCore::Save() {
    Iterate([](const TItemsPtr& AItems) { AItems->Save(true); });
}

void THPriceItemsCore::CheckSave(bool AForce) {
    Iterate([AForce](const TItemsPtr& AItems) { AItems->CheckSave(AForce); });
}

THPriceItemsCore& HPriceItemsCore() {
    return ContextOwned<THPriceItemsCore>();
}

}  // namespace varnok
