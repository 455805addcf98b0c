#pragma once
// The six new-high lists: for 26, 52 and 260 weeks, the stocks at a new high and those close to one.
// Each list holds stock codes only; THPriceItemsCore creates the six once and finds them by period and
// type or by data id (110, 111, 114, 115, 116, 117; 112 and 113 have no list).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/CustomItems.h"

namespace varnok {

enum class THPricePeriodType : uint8_t { hpW26, hpW52, hpW260 };
enum class THPriceType : uint8_t { htHighest, htHighestNear };

// "신고가" for htHighest, "임박" for htHighestNear: the caption of a type on the list screen.
std::string HPriceTypeText(THPriceType AType);

struct THPriceData {
    std::string StockCode;
};

class THPriceItems : public TCustomItemsWithMsg<THPriceData> {
  public:
    THPriceItems(int ADataId, const std::string& ADataName, THPricePeriodType AHPricePeriodType,
                 THPriceType AHPriceType);
    ~THPriceItems() override { this->ClearOnDestroy(); }
    std::string ClassName() const override { return "THPriceItems"; }

    THPricePeriodType HPricePeriodType() const { return FHPricePeriodType; }
    void SetHPricePeriodType(THPricePeriodType AValue) { FHPricePeriodType = AValue; }
    THPriceType HPriceType() const { return FHPriceType; }

  private:
    THPricePeriodType FHPricePeriodType;
    THPriceType FHPriceType;
};

class THPriceItemsCore {
  public:
    using TItemsPtr = std::shared_ptr<THPriceItems>;
    using TIterator = std::function<void(const TItemsPtr& AItems)>;

    // Creates the six lists, period outer, type inner.
    THPriceItemsCore();
    ~THPriceItemsCore();
    THPriceItemsCore(const THPriceItemsCore&) = delete;
    THPriceItemsCore& operator=(const THPriceItemsCore&) = delete;

    // The data id and name of a period and type; -1 and "" for a value outside the table.
    static int GetDataId(THPricePeriodType AHPricePeriodType, THPriceType AHPriceType);
    static std::string GetDataName(THPricePeriodType AHPricePeriodType, THPriceType AHPriceType);

    // The list, or null.
    TItemsPtr Items(THPricePeriodType AHPricePeriodType, THPriceType AHPriceType) const;
    TItemsPtr Items(int ADataId) const;

    // The stock (exact code) is in the lists of AHPriceType of all three periods.
    bool AllExists(const std::string& AStockCode, THPriceType AHPriceType) const;
    // The stock is in the 260-week list of AHPriceType; without a type, in either 260-week list.
    bool ExistsW260(const std::string& AStockCode, THPriceType AHPriceType) const;
    bool ExistsW260(const std::string& AStockCode) const;

    // The lists in creation order (110, 111, 114, 115, 116, 117), called outside the lock; the
    // callback's exceptions reach the caller.
    void Iterate(const TIterator& AIter) const;
    // Empties every list, reporting each removal.
    void Clear();
    // The pushed change of the list of ADataId; nothing for an id without list.
    void ProcessItemChange(int ADataId, TItemChangeType AChangeType, const TJson& AJA,
                           const std::string& AItemId);

    void Load();
    void Save();
    void CheckSave(bool AForce);

  private:
    static std::string Key(THPricePeriodType AHPricePeriodType, THPriceType AHPriceType);
    void Added(const TItemsPtr& AItems);

    std::unordered_map<std::string, TItemsPtr> FDic;
    std::unordered_map<int, TItemsPtr> FDataIdDic;
    std::vector<TItemsPtr> FList;
    mutable std::recursive_mutex FLock;
};

THPriceItemsCore& HPriceItemsCore();

}  // namespace varnok
