/*
 * Stores daily index candles and turns them into chart rows. A chart list keys its candles by
 * date, drops invalid and future ones after a full read, and sorts itself by day before it writes
 * rows or trims to its limit. The sector core holds one such list per sector code, found by code
 * or by a data id computed from code and market; both registers are guarded by its recursive lock.
 * Pushed changes reach existing lists by data id, while loading creates the lists from the sector
 * store. The two market-wide index lists stand outside the core, each with its own accessor.
 */
#include "datastore/IndexChartItems.h"

#include <charconv>
#include <limits>

#include "datastore/DataItems.h"
#include "datastore/DaySeries.h"
#include "foundation/Format.h"
#include "foundation/JsonUtil.h"
#include "foundation/LogDetail.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

// The item id is the date text, so candles are told apart by date and not by their prices.
std::string DayKey(const TCompositeIndexChartData& AData) {
    return DateToText(AData.Candle.T, true);
}

}  // namespace

// ---- TCompositeIndexChartItems -------------------------------------------------------------------

TCompositeIndexChartItems::TCompositeIndexChartItems(int ADataId, const std::string& ADataName,
                                                     int AMaxItemCount, const std::string& AUpCode,
                                                     const std::string& AUpName, TMarketType AMarketType)
    : Base(
          ADataId, ADataName, DayKey,
          [](const TCompositeIndexChartData& AData, TJson& AJA) {
              if (AJA.is_null()) AJA = TJson::array();
              if (AJA.is_array()) AJA.push_back(AData.Candle.ToJA());
          },
          [](const TJson& AJA) {
              TCompositeIndexChartData data;
              // The candle is itself an array nested in the record, mirroring the writer above;
              // with no entry the default candle remains.
              if (JA::Count(AJA) >= 1) data.Candle.FromJA(JA::Arr(AJA, 0));
              return data;
          },
          [](TItemChangeType, const TItemPtr&) {},
          [](const TCompositeIndexChartData& A, const TCompositeIndexChartData& B) {
              // Equality rests on the candle's own change test, so what IsChanged ignores does not
              // count as an update.
              return !A.Candle.IsChanged(B.Candle);
          },
          AMaxItemCount),
      FUpCode(AUpCode),
      FMarketType(AMarketType),
      FUpName(AUpName) {}

// Filtering follows the base read, so the whole set is in the list before unfit candles are taken
// out.
void TCompositeIndexChartItems::FromJA(const TJson& AJA) {
    Base::FromJA(AJA);
    RefineData();
}

void TCompositeIndexChartItems::RefineData() {
    // Remove runs inside the walk, so this relies on Iterate coping with a list that shrinks under
    // it.
    Iterate([this](const TItemPtr& AItem, bool&) {
        const TCandle& candle = AItem->Data().Candle;
        if (!candle.IsValid() || !IsOnOrBeforeToday(candle.T)) Remove(AItem);
    });
}

void TCompositeIndexChartItems::Sort() {
    // Oldest day first. Only whole days are compared, so candles that differ just in time of day
    // rank as equal.
    SortList([](const TItemPtr& A, const TItemPtr& B) {
        return series::CompareCalendarDays(A->Data().Candle.T, B->Data().Candle.T);
    });
}

TJson TCompositeIndexChartItems::ToChartJA() {
    TJson ja = TJson::array();
    ToChartJA(ja);
    return ja;
}

void TCompositeIndexChartItems::ToChartJA(TJson& AJA) {
    if (AJA.is_null()) AJA = TJson::array();
    // This exit comes before Lock, so it needs no matching Unlock.
    if (!AJA.is_array()) return;
    Lock();
    try {
        // Sorting and taking the snapshot share one lock, so no other thread can add a candle
        // between them and break the day order of the rows.
        Sort();
        const TDateTime today = Today();
        for (const TItemPtr& item : Snapshot()) {
            const TCandle& candle = item->Data().Candle;
            // A line for every candle of every chart the window builds (hundreds at each sector pick):
            // the detailed level only.
            if (VerboseLog())
                MyDebug().DebugOutput("%s|%d", {DateToText(candle.T, true), candle.C}, false, true,
                                      "지수차트_데이터");
            if (candle.T <= today) ToItemChartItemJA(item->Data(), AJA);
        }
    } catch (...) {
        // Lock is taken by hand, so an exception must release it here before going on to the
        // caller; otherwise the list would stay locked.
        Unlock();
        throw;
    }
    Unlock();
}

void TCompositeIndexChartItems::ToItemChartItemJA(const TItemPtr& AItem, TJson& AJA) const {
    if (AItem) ToItemChartItemJA(AItem->Data(), AJA);
}

void TCompositeIndexChartItems::ToItemChartItemJA(const TCompositeIndexChartData& AItemData,
                                                  TJson& AJA) const {
    if (AJA.is_null()) AJA = TJson::array();
    if (!AJA.is_array()) return;
    const TCandle& c = AItemData.Candle;
    // A candle without a date or an opening price gives no row, so the output can be shorter than
    // the list.
    if (c.T <= 0 || c.O <= 0) return;
    // Row order is time, open, high, low, close, volume. Prices are stored as whole hundredths: a
    // close of 27155 is written as 271.55. The divisor is a double, which keeps the fraction;
    // volume is not scaled.
    AJA.push_back(TJson::array(
        {DateToUnix(c.T), c.O / 100.0, c.H / 100.0, c.L / 100.0, c.C / 100.0, static_cast<uint64_t>(c.V)}));
}

// Sorting is tied to going over the limit: with a limit of 400, the first 400 candles enter
// without a sort here and the 401st triggers one. It must come before the base call, which does
// the dropping.
void TCompositeIndexChartItems::ListNotify(const TItemPtr& AItem, TListNotification AAction) {
    // The store drops the head of its list beyond the limit: with the list in day order, that is the
    // oldest day, whatever order the candles came in.
    if (AAction == TListNotification::Added && MaxItemCount() > 0 && Count() > MaxItemCount()) Sort();
    Base::ListNotify(AItem, AAction);
}

// ---- TUpjongChartCore ----------------------------------------------------------------------------

TUpjongChartCore::~TUpjongChartCore() {
    TGuard g(FLock);
    FList.clear();
    FDic.clear();
    FDataIdDic.clear();
}

int TUpjongChartCore::GetDataId(const std::string& AUpCode, TMarketType AMarketType) {
    int n = -1;
    const char* first = AUpCode.data();
    const char* last = first + AUpCode.size();
    // from_chars accepts no leading plus, so one is skipped by hand; a lone "+" leaves nothing to
    // parse and ends as -1.
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, n);
    // The whole text must be a number: "12a" stops early and is refused, as are an empty code and
    // one too large for an int.
    if (first == last || ec != std::errc() || end != last) n = -1;
    // The upper bound keeps 11000 + n from overflowing. Example: "013" parses to 13 and becomes
    // 10013 for KOSPI or 11013 for KOSDAQ.
    if (n <= 0 || n > std::numeric_limits<int>::max() - 11000) return -1;
    switch (AMarketType) {
        case TMarketType::mtKOSPI:
            return 10000 + n;
        case TMarketType::mtKOSDAQ:
            return 11000 + n;
        default:
            return -1;
    }
}

TMarketType TUpjongChartCore::GetUpMarketType(int ADataId) {
    // The KOSPI range ends at 10999, so KOSPI codes from 1 to 999 map back to their market.
    if (ADataId >= 10000 && ADataId <= 10999) return TMarketType::mtKOSPI;
    if (ADataId >= 11000 && ADataId <= 19999) return TMarketType::mtKOSDAQ;
    return TMarketType::mtNone;
}

std::string TUpjongChartCore::GetUpCode(int ADataId) {
    // Reverses GetDataId with the padding of each market: 10005 gives "05", 11005 gives "005". The
    // id 20000 passes this test but belongs to no market, so it still ends as an empty code.
    if (ADataId < 10000 || ADataId > 20000) return std::string();
    switch (GetUpMarketType(ADataId)) {
        case TMarketType::mtKOSPI:
            return Format("%.2d", {ADataId - 10000});
        case TMarketType::mtKOSDAQ:
            return Format("%.3d", {ADataId - 11000});
        default:
            return std::string();
    }
}

TUpjongChartCore::TItemsPtr TUpjongChartCore::ChartItems(int ADataId) const {
    TGuard g(FLock);
    const auto it = FDataIdDic.find(ADataId);
    return it == FDataIdDic.end() ? nullptr : it->second;
}

TUpjongChartCore::TItemsPtr TUpjongChartCore::ChartItems(const std::string& AUpCode) const {
    TGuard g(FLock);
    // Codes match as exact text, padding included: "5" does not find a list stored under "05".
    const auto it = FDic.find(AUpCode);
    return it == FDic.end() ? nullptr : it->second;
}

// The caller holds FLock; code and data id are read once here to fill both maps.
void TUpjongChartCore::Added(const TItemsPtr& AItems) {
    FList.push_back(AItems);
    FDic[AItems->Upcode()] = AItems;
    FDataIdDic[AItems->DataId()] = AItems;
}

TUpjongChartCore::TItemsPtr TUpjongChartCore::AddOrUpdate(const std::string& AUpCode,
                                                          const std::string& AUpName,
                                                          const std::string& ADataName,
                                                          TMarketType AMarketType,
                                                          const TCompositeIndexChartData& AChartDta) {
    // Held over finding or creating the list and adding the candle; the nested calls lock again,
    // which the recursive mutex allows.
    TGuard g(FLock);
    const TItemsPtr items = AddOrUpdate(AUpCode, AUpName, ADataName, AMarketType);
    items->AddOrUpdate(AChartDta);
    return items;
}

TUpjongChartCore::TItemsPtr TUpjongChartCore::AddOrUpdate(const std::string& AUpCode,
                                                          const std::string& AUpName,
                                                          const std::string& ADataName,
                                                          TMarketType AMarketType) {
    TGuard g(FLock);
    // An existing list comes back as it is: the names and market passed in count only when the
    // list is created.
    if (TItemsPtr items = ChartItems(AUpCode)) return items;
    auto items = std::make_shared<TCompositeIndexChartItems>(GetDataId(AUpCode, AMarketType), ADataName,
                                                             kMaxCandles, AUpCode, AUpName, AMarketType);
    Added(items);
    return items;
}

TUpjongChartCore::TItemsPtr TUpjongChartCore::AddOrUpdate(const std::string& AUpCode,
                                                          TMarketType AMarketType) {
    return AddOrUpdate(AUpCode, std::string(), std::string(), AMarketType);
}

TUpjongChartCore::TItemsPtr TUpjongChartCore::AddOrUpdate(int ADataId) {
    const std::string code = GetUpCode(ADataId);
    const TMarketType market = GetUpMarketType(ADataId);
    // An id outside both market ranges creates nothing, so callers must expect null.
    if (code.empty() || market == TMarketType::mtNone) return nullptr;
    return AddOrUpdate(code, market);
}

void TUpjongChartCore::ProcessItemChange(int ADataId, TItemChangeType AChangeType, const TJson& AJA,
                                         const std::string& AItemId) {
    // A change for an id without a list is dropped; no list is created for it.
    if (const TItemsPtr items = ChartItems(ADataId)) items->ProcessItemChange(AChangeType, AJA, AItemId);
}

void TUpjongChartCore::Load() {
    TGuard g(FLock);
    // The sector store must be filled first, since an empty one gives no lists to create. Each
    // sector's name serves as both sector name and data name.
    UpjongItems().Iterate([this](const TUpjongItems::TItemPtr& AItem, bool&) {
        const TUpjongData& sector = AItem->Data();
        AddOrUpdate(sector.Code, sector.Name, sector.Name, sector.MarketType);
        for (const TItemsPtr& items : std::vector<TItemsPtr>(FList)) items->Load();
    });
}

void TUpjongChartCore::Save() {
    TGuard g(FLock);
    // The lock is held until the last list is saved, so FList cannot change during the walk.
    for (const auto& items : FList) items->Save(true);
}

TCompositeIndexChartItems& CompositeIndexChartItemsKospi() {
    // Both index accessors own an object of the same type, so the function's own address goes in
    // as a template argument to keep the two instances apart.
    return ContextOwned<TCompositeIndexChartItems, &CompositeIndexChartItemsKospi>(
        80, "KOSPI 지수 일봉", 400, "0001", "KOSPI", TMarketType::mtKOSPI);
}

TCompositeIndexChartItems& CompositeIndexChartItemsKosdaq() {
    return ContextOwned<TCompositeIndexChartItems, &CompositeIndexChartItemsKosdaq>(
        82, "KODAQ 지수 일봉", 400, "1001", "KOSDAQ", TMarketType::mtKOSDAQ);
}

TUpjongChartCore& UpjongChartCore() {
    return ContextOwned<TUpjongChartCore>();
}

}  // namespace varnok
