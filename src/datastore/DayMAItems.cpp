/*
 * Keeps for each stock its days, closes and moving-average series, converts them to and from
 * nested JSON arrays, and finds the latest crossing of the 5 and 20 series. TDayMAItems holds the
 * items in a list for order and a map for lookup, changed together under its lock, while every
 * item guards its own arrays with a lock of its own. Methods call each other with these locks
 * held, so both must stay recursive. The store announces additions, removals and the updates it
 * reads through the default message manager.
 */
#include "datastore/DayMAItems.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "datastore/StockItems.h"
#include "datastore/StoreFiles.h"
#include "foundation/MessageManager.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

// An element read as an array: anything else, null included, raises.
const TJson& AsArray(const TJson& AValue) {
    if (!AValue.is_array())
        throw EJsonConversion(std::string("JSON: cannot read ") + AValue.type_name() + " as an array");
    return AValue;
}

// Copies the last ACount values in their order, or all when there are fewer: {1, 2, 3} with 2
// gives {2, 3}, with 5 all three.
template <class T>
std::vector<T> LastOf(const std::vector<T>& AValues, size_t ACount) {
    const size_t k = std::min(ACount, AValues.size());
    return std::vector<T>(AValues.end() - static_cast<std::ptrdiff_t>(k), AValues.end());
}

}  // namespace

// ---------------------------------------------------------------------------------------------- TMAItem

TMAItem::TMAItem(int APeriod) : FPeriod(APeriod), FTimeStamp(Now()) {}

// Reads [period, [values]] and keeps the last kMaxValues of them. The old series is dropped first,
// so an array that is too short leaves the item empty. FIsChanged is not touched here; SetRA is
// what compares old and new.
void TMAItem::FromJA(const TJson& AJA) {
    FRA.clear();
    if (!AJA.is_array() || AJA.size() < 2) return;
    FPeriod = JsonToInt(AJA[0]);
    const TJson& v = AsArray(AJA[1]);
    const size_t k = std::min(v.size(), kMaxValues);
    // Collected apart from FRA, so that a value that raises leaves an empty series and not half of
    // one.
    std::vector<double> values;
    values.reserve(k);
    for (size_t i = v.size() - k; i < v.size(); ++i) values.push_back(JsonToFloat(v[i]));
    FRA = std::move(values);
}

// Appends one [period, [values]] entry; a limit of zero or less writes the whole series.
void TMAItem::ToJA(TJson& AJA, int ALimitCount) const {
    TJson values = TJson::array();
    const auto written = ALimitCount > 0 ? LastOf(FRA, static_cast<size_t>(ALimitCount)) : FRA;
    for (double d : written) values.push_back(d);
    AJA.push_back(TJson::array({FPeriod, std::move(values)}));
}

// The entry is wrapped in a new array, giving [[period, [values]]], one level deeper than what
// FromJA reads.
TJson TMAItem::ToJA(int ALimitCount) const {
    TJson ja = TJson::array();
    ToJA(ja, ALimitCount);
    return ja;
}

// An index outside the series gives 0.0, which a caller cannot tell from a stored zero.
double TMAItem::Value(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) return 0.0;
    return FRA[static_cast<size_t>(AIndex)];
}

// Change is judged by length and last value alone: after {10, 11}, the series {10, 12} raises the
// flag and {9, 11} does not. A flag already raised stays raised.
void TMAItem::SetRA(std::vector<double> ARA) {
    if (ARA.size() > kMaxValues) ARA = LastOf(ARA, kMaxValues);
    if (!FIsChanged) {
        if (ARA.size() != FRA.size())
            FIsChanged = true;
        else if (!ARA.empty() && ARA.back() != FRA.back())
            FIsChanged = true;
    }
    FRA = std::move(ARA);
}

// ------------------------------------------------------------------------------------------- TDayMAItem

TDayMAItem::TDayMAItem(std::string AStockCode, TDayMAItems* AOwner)
    : FOwner(AOwner), FStockCode(std::move(AStockCode)) {}

std::string TDayMAItem::FileName() const {
    // No separator is inserted, so BaseDir() has to end with one.
    return BaseDir() + "_dayma/" + FStockCode + ".json";
}

std::shared_ptr<TMAItem> TDayMAItem::Find(int APeriod) const {
    TGuard g(FLock);
    const auto it = FDic.find(APeriod);
    return it == FDic.end() ? nullptr : it->second;
}

// The first series of a period wins; a second one is ignored. The map serves lookup, and the list
// fixes the order in which ToJA writes the series.
void TDayMAItem::Add(std::shared_ptr<TMAItem> AMAItem) {
    if (!AMAItem) return;
    TGuard g(FLock);
    if (FDic.count(AMAItem->Period())) return;
    FDic[AMAItem->Period()] = AMAItem;
    FList.push_back(std::move(AMAItem));
}

void TDayMAItem::Update(std::vector<uint32_t> ATA, std::vector<double> ACA) {
    // Arrays of different length are refused and the old pair stays, because FTA[i] and FCA[i]
    // must belong to the same day.
    if (ATA.size() != ACA.size()) return;
    TGuard g(FLock);
    FTA = std::move(ATA);
    FCA = std::move(ACA);
}

// The lock spans search and insertion, so two threads cannot both create the period. Only a series
// that was already there can raise the item's flag here; a new one leaves it as it is.
void TDayMAItem::AddOrUpdate(int APeriod, std::vector<double> ARA) {
    TGuard g(FLock);
    if (auto ma = Find(APeriod)) {
        ma->SetRA(std::move(ARA));
        if (ma->IsChanged()) FIsChanged = true;
        return;
    }
    auto ma = std::make_shared<TMAItem>(APeriod);
    ma->SetRA(std::move(ARA));
    Add(std::move(ma));
}

// AJA is the full [period, [values]] entry and APeriod should equal its first element: FromJA
// takes the period from the array, while an existing series stays in the map under APeriod.
void TDayMAItem::AddOrUpdate(int APeriod, const TJson& AJA) {
    TGuard g(FLock);
    if (auto ma = Find(APeriod)) {
        ma->FromJA(AJA);
        if (ma->IsChanged()) FIsChanged = true;
        return;
    }
    auto ma = std::make_shared<TMAItem>(APeriod);
    ma->FromJA(AJA);
    Add(std::move(ma));
}

double TDayMAItem::GetLastMA(int APeriod) const {
    TGuard g(FLock);
    const auto ma = Find(APeriod);
    return ma ? ma->LastValue() : 0.0;
}

double TDayMAItem::GetPrevMA(int APeriod) const {
    TGuard g(FLock);
    const auto ma = Find(APeriod);
    return ma ? ma->PrevValue() : 0.0;
}

double TDayMAItem::GetPrePrevMA(int APeriod) const {
    TGuard g(FLock);
    const auto ma = Find(APeriod);
    return ma ? ma->PrePrevValue() : 0.0;
}

// ALastIndex counts back from the newest day: with five days, 0 is position 4 and 1 is position 3.
// A series whose length differs from the days gives an empty result, since a position would no
// longer name the same day in both.
TMAValue TDayMAItem::GetLastMA(int APeriod, int ALastIndex) const {
    TGuard g(FLock);
    const int n = static_cast<int>(FTA.size());
    const auto ma = Find(APeriod);
    if (ALastIndex < 0 || ALastIndex >= n || !ma || ma->Count() != n) return {};
    const int pos = n - 1 - ALastIndex;
    return TMAValue{FTA[static_cast<size_t>(pos)], ma->Value(pos)};
}

// Appends [code, [days, closes, series]]. Days and closes are cut to kMaxDays, the series by
// ALimitCount, so with a small limit the series come out shorter than the days.
void TDayMAItem::ToJA(TJson& AJA, int ALimitCount) const {
    TGuard g(FLock);
    TJson dates = TJson::array();
    TJson closes = TJson::array();
    for (uint32_t t : LastOf(FTA, kMaxDays)) dates.push_back(static_cast<int64_t>(t));
    for (double c : LastOf(FCA, kMaxDays)) closes.push_back(c);
    TJson series = TJson::array();
    for (const auto& ma : FList) ma->ToJA(series, ALimitCount);
    AJA.push_back(
        TJson::array({FStockCode, TJson::array({std::move(dates), std::move(closes), std::move(series)})}));
}

TJson TDayMAItem::ToJA(int ALimitCount) const {
    TJson ja = TJson::array();
    ToJA(ja, ALimitCount);
    return ja;
}

std::string TDayMAItem::ToJson(bool ACompact) const {
    const TJson ja = ToJA(0);
    return ACompact ? JsonToText(ja) : JsonToPrettyText(ja);
}

// Takes the inner [days, closes, series] without the stock code. A value with fewer than three
// parts changes nothing, whereas empty or unequal days and closes leave both arrays empty, so that
// IsValid answers false. Series of periods that the array does not mention stay as they are.
void TDayMAItem::FromJA(const TJson& AJA) {
    TGuard g(FLock);
    if (!AJA.is_array() || AJA.size() < 3) return;
    FTA.clear();
    FCA.clear();
    const TJson& d = AsArray(AJA[0]);
    const TJson& c = AsArray(AJA[1]);
    const TJson& m = AsArray(AJA[2]);
    const size_t n = d.size();
    if (n == 0 || c.size() != n) return;
    const size_t k = std::min(n, kMaxDays);
    std::vector<uint32_t> ta;
    std::vector<double> ca;
    // Starts at the last k days: of five days with k = 3, positions 2, 3 and 4 are read.
    for (size_t i = n - k; i < n; ++i) {
        ta.push_back(JsonToUInt(d[i]));
        ca.push_back(static_cast<double>(JsonToInt64(c[i])));
    }
    FTA = std::move(ta);
    FCA = std::move(ca);
    for (const auto& e : m) {
        if (e.is_null()) continue;
        // Null and short entries are skipped, but an entry that is no array raises and ends the
        // reading, with days and closes already replaced.
        if (AsArray(e).size() < 2) continue;
        const int period = JsonToInt(e[0]);
        if (auto ma = Find(period)) {
            ma->FromJA(e);
        } else {
            ma = std::make_shared<TMAItem>(period);
            ma->FromJA(e);
            Add(std::move(ma));
        }
    }
}

void TDayMAItem::Save() {
    const std::string fileName = FileName();
    if (!EnsureFolderOf(fileName)) return;
    // Five values per series are enough for the latest values, but not for CalcCross or the
    // indexed GetLastMA when there are more days than that; those need full series again after
    // reading this back.
    WriteTextFile(fileName, JsonToText(ToJA(5)));
}

void TDayMAItem::CheckItemUpdateEvent() {
    TDayMAItemUpdate handler;
    {
        // The flag is cleared and the handler copied under the lock, then called outside this
        // guard. A change that arrives while the handler runs raises the flag anew and is not
        // lost.
        TGuard g(FLock);
        if (!FIsChanged) return;
        FIsChanged = false;
        handler = FOnItemUpdate;
    }
    if (handler) handler(*this);
}

void TDayMAItem::CalcGoldenCrossData() {
    CalcCross(true);
}

void TDayMAItem::CalcDeadCrossData() {
    CalcCross(false);
}

// Searches for the newest crossing, stores it and announces it only if it differs from the stored
// one. Without a crossing the zero result replaces the old one, and that counts as a change too.
void TDayMAItem::CalcCross(bool AGolden) {
    TGoldenCrossData result{};
    bool changed = false;
    try {
        {
            TGuard g(FLock);
            const auto s5 = Find(5);
            const auto s20 = Find(20);
            const size_t n = FTA.size();
            // All four arrays must have the same length, so that index i means the same day in
            // each.
            if (s5 && s20 && n > 0 && FCA.size() == n && static_cast<size_t>(s5->Count()) == n &&
                static_cast<size_t>(s20->Count()) == n) {
                const auto& a = s5->RA();
                const auto& b = s20->RA();
                // Runs from the newest day back and stops at 1, since i is unsigned and each step
                // reads i - 1; a single day never enters the loop.
                for (size_t i = n - 1; i >= 1; --i) {
                    // With a = {9, 11} and b = {10, 10}, i = 1 is golden: 10 > 9 the day before,
                    // 10 < 11 on the day. Both comparisons are strict, so a pair of days with
                    // equal values on either one is no crossing.
                    const bool golden = b[i - 1] > a[i - 1] && b[i] < a[i];
                    const bool dead = b[i - 1] < a[i - 1] && b[i] > a[i];
                    if (AGolden ? golden : dead) {
                        result.MA5x20DateU = FTA[i];
                        result.MA5x20C = static_cast<int32_t>(FCA[i]);
                        break;
                    }
                }
            }
            if (AGolden) {
                changed = FGoldenCrossData.MA5x20DateU != result.MA5x20DateU ||
                          FGoldenCrossData.MA5x20C != result.MA5x20C;
                FGoldenCrossData = result;
            } else {
                changed = FDeadCrossData.MA5x20DateU != result.MA5x20DateU ||
                          FDeadCrossData.MA5x20C != result.MA5x20C;
                FDeadCrossData.MA5x20DateU = result.MA5x20DateU;
                FDeadCrossData.MA5x20C = result.MA5x20C;
            }
        }
        // Reached after the guard has closed, so this method does not hold the item's lock while
        // receivers run.
        if (!changed) return;
        if (AGolden) {
            TMessageManager::DefaultManager().SendMessage(this,
                                                          TMsgGoldenCrossDataUpdate(FStockCode, result));
        } else {
            TDeadCrossData dead{};
            dead.MA5x20DateU = result.MA5x20DateU;
            dead.MA5x20C = result.MA5x20C;
            TMessageManager::DefaultManager().SendMessage(this, TMsgDeadCrossDataUpdate(FStockCode, dead));
        }
    } catch (const std::exception& e) {
        // Logged and not passed on, so that a failed golden calculation does not keep
        // CalcCrossData from the dead one.
        MyDebug().DebugOutput("[TDayMAItem.%s] Exception|StockCode=%s|StockName=%s|Exception=%s",
                              {AGolden ? "CalcGoldenCrossData" : "CalcDeadCrossData", FStockCode,
                               StockItems().StockName(FStockCode), e.what()},
                              true, true, {"Exception_Data_DayMA", "Exception"});
    }
}

TGoldenCrossData TDayMAItem::GoldenCrossData() const {
    TGuard g(FLock);
    return FGoldenCrossData;
}

TDeadCrossData TDayMAItem::DeadCrossData() const {
    TGuard g(FLock);
    return FDeadCrossData;
}

void TDayMAItem::SetOnItemUpdate(TDayMAItemUpdate AValue) {
    TGuard g(FLock);
    FOnItemUpdate = std::move(AValue);
}

bool TDayMAItem::IsValid() const {
    TGuard g(FLock);
    return !FTA.empty() && !FCA.empty() && FTA.size() == FCA.size();
}

int TDayMAItem::TALen() const {
    TGuard g(FLock);
    return static_cast<int>(FTA.size());
}

int TDayMAItem::CALen() const {
    TGuard g(FLock);
    return static_cast<int>(FCA.size());
}

// Returns a copy, which the caller can read without the lock while the item goes on changing.
std::vector<uint32_t> TDayMAItem::TA() const {
    TGuard g(FLock);
    return FTA;
}

std::vector<double> TDayMAItem::CA() const {
    TGuard g(FLock);
    return FCA;
}

bool TDayMAItem::IsChanged() const {
    TGuard g(FLock);
    return FIsChanged;
}

bool TDayMAItem::IsDetached() const {
    TGuard g(FLock);
    return FOwner == nullptr;
}

// The handler goes with the owner because the one set in TDayMAItems::Item captures the store's
// pointer.
void TDayMAItem::Detach() {
    TGuard g(FLock);
    FOwner = nullptr;
    FOnItemUpdate = nullptr;
}

// ------------------------------------------------------------------------------------------ TDayMAItems

TDayMAItems::TDayMAItems() : FFileName(BaseDir() + "data/dayma.json") {}

TDayMAItems::~TDayMAItems() {
    // Items may outlive the store in a receiver's hands: they must not call back into it.
    TGuard g(FLock);
    for (const auto& item : FList) item->Detach();
}

std::shared_ptr<TDayMAItem> TDayMAItems::Find(const std::string& AStockCode) const {
    TGuard g(FLock);
    const auto it = FDic.find(AStockCode);
    return it == FDic.end() ? nullptr : it->second;
}

// Returns the stock's item, creating and announcing an empty one when there is none.
std::shared_ptr<TDayMAItem> TDayMAItems::Item(const std::string& AStockCode) {
    TGuard g(FLock);
    if (auto item = Find(AStockCode)) return item;
    auto item = std::make_shared<TDayMAItem>(AStockCode, this);
    // The handler is stored in the item itself; a shared pointer captured there would make the
    // item keep itself alive forever.
    std::weak_ptr<TDayMAItem> weak = item;
    item->SetOnItemUpdate([this, weak](TDayMAItem&) {
        if (auto self = weak.lock()) SendItemChange(icUpdate, self);
    });
    Add(item);
    return item;
}

// Answers false for null and for a code already present, whose item stays in place.
bool TDayMAItems::Add(std::shared_ptr<TDayMAItem> ADayMAItem) {
    if (!ADayMAItem) return false;
    TGuard g(FLock);
    if (FDic.count(ADayMAItem->StockCode())) return false;
    {
        // The item's lock is taken inside the store's, the same order as in RemoveAt and the
        // destructor; the reverse order elsewhere could deadlock.
        TGuard gi(ADayMAItem->FLock);
        ADayMAItem->FOwner = this;
    }
    FList.push_back(ADayMAItem);
    FDic[ADayMAItem->StockCode()] = ADayMAItem;
    // Sent after list and map both hold the item, so a receiver that looks the code up finds it.
    SendItemChange(icAdd, ADayMAItem);
    return true;
}

// The caller holds the store's lock and passes an index inside the list.
void TDayMAItems::RemoveAt(size_t AIndex) {
    // The item stays alive until the announcement has been delivered.
    const auto item = FList[AIndex];
    FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(AIndex));
    const auto it = FDic.find(item->StockCode());
    if (it != FDic.end() && it->second == item) FDic.erase(it);
    SendItemChange(icRemove, item);
    // Detached only after the announcement, so receivers still see the item with its owner.
    item->Detach();
}

void TDayMAItems::Remove(const std::string& AStockCode) {
    TGuard g(FLock);
    const auto item = Find(AStockCode);
    if (item) Remove(item);
}

void TDayMAItems::Remove(const std::shared_ptr<TDayMAItem>& AItem) {
    if (!AItem) return;
    TGuard g(FLock);
    // Compares the pointer and not the code: another item object for the same stock is not
    // removed.
    const auto it = std::find(FList.begin(), FList.end(), AItem);
    if (it != FList.end()) RemoveAt(static_cast<size_t>(it - FList.begin()));
}

void TDayMAItems::SendItemChange(TItemChangeType AChangeType, const std::shared_ptr<TDayMAItem>& AItem) {
    TMessageManager::DefaultManager().SendMessage(this, TMsgDayMAItemChange(AChangeType, AItem));
}

// Runs over a copy of the list without holding the lock, so AIter may add or remove items; one
// removed meanwhile is still visited. An exception from AIter ends only that item's turn.
void TDayMAItems::Iterate(const TIter& AIter) const {
    if (!AIter) return;
    std::vector<std::shared_ptr<TDayMAItem>> copy;
    {
        TGuard g(FLock);
        copy = FList;
    }
    for (const auto& item : copy) {
        try {
            AIter(item);
        } catch (...) {
        }
    }
}

void TDayMAItems::IterateItem(const std::string& AStockCode, const TIter& AIter) const {
    if (!AIter) return;
    const auto item = Find(AStockCode);
    if (!item) return;
    try {
        AIter(item);
    } catch (...) {
    }
}

void TDayMAItems::ToJA(TJson& AJA, int ALimitCount) const {
    std::vector<std::shared_ptr<TDayMAItem>> copy;
    {
        TGuard g(FLock);
        copy = FList;
    }
    if (!AJA.is_array()) AJA = TJson::array();
    // Written from the back: items added as A, B, C come out as C, B, A, and a store filled from
    // that holds them in this order.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) (*it)->ToJA(AJA, ALimitCount);
}

TJson TDayMAItems::ToJA(int ALimitCount) const {
    TJson ja = TJson::array();
    ToJA(ja, ALimitCount);
    return ja;
}

// Reads a list of [code, [days, closes, series]]. Known stocks are updated in place; new ones are
// added only with usable days and closes. Null and short elements are skipped, but one that raises
// ends the whole reading: the items before it stay, and neither the loaded flag is set nor the
// loaded message sent.
void TDayMAItems::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return;
    try {
        for (const auto& element : AsArray(AJA)) {
            if (element.is_null()) continue;
            const TJson& e = AsArray(element);
            if (e.size() < 2) continue;
            const std::string code = JsonToString(e[0]);
            const TJson& data = AsArray(e[1]);
            if (auto item = Find(code)) {
                item->FromJA(data);
                SendItemChange(icUpdate, item);
                continue;
            }
            auto item = std::make_shared<TDayMAItem>(code, this);
            item->FromJA(data);
            // Checked before Add, because Add already announces the item.
            if (item->IsValid()) {
                Add(item);
            } else {
                MyDebug().DebugOutput("[%s] 이평데이터|이상|FromJA|Item=%s",
                                      {"TDayMAItems", item->ToJson(true)}, false, true,
                                      {"", "Warning", "TDayMAItems"});
            }
        }
        {
            TGuard g(FLock);
            // Set before the message goes out, so a receiver asking IsLoaded gets true.
            FIsLoaded = true;
        }
        TMessageManager::DefaultManager().SendMessage(this, TMsgDayMAItemsLoaded());
    } catch (const std::exception& e) {
        MyDebug().DebugOutput("TDayMAItems.FromJA|%s", {e.what()}, false, true, "Exception");
    }
}

// Takes one stock's inner array. Errors go to the caller here, and a new item is added without the
// IsValid test of the list version.
void TDayMAItems::FromJA(const std::string& AStockCode, const TJson& AJA) {
    if (auto item = Find(AStockCode)) {
        item->FromJA(AJA);
        SendItemChange(icUpdate, item);
        return;
    }
    auto item = std::make_shared<TDayMAItem>(AStockCode, this);
    item->FromJA(AJA);
    Add(std::move(item));
}

void TDayMAItems::Save(int ALimitCount, const std::string& AFileName) {
    TGuard g(FLock);
    const std::string target = AFileName.empty() ? FFileName : AFileName;
    if (!EnsureFolderOf(target)) return;
    MyDebug().DebugOutput("이평 저장 시작", true, true, "일봉_이평");
    // ToJA takes the store's lock again, which works because it is recursive; holding it
    // throughout keeps the list fixed during the write.
    WriteTextFile(target, JsonToText(ToJA(ALimitCount)));
    MyDebug().DebugOutput("이평 저장 완료", true, true, "일봉_이평");
}

void TDayMAItems::Load() {
    TGuard g(FLock);
    try {
        // A file that does not exist is no error, but the store then does not become loaded
        // through this call.
        if (fs::exists(FFileName)) FromJA(ParseJson(ReadWholeFile(FFileName)));
        // Writes what the store now holds next to the source: data/dayma.json gives
        // data/dayma.loaded.
        Save(5, fs::path(FFileName).replace_extension(".loaded").string());
    } catch (const std::exception& e) {
        MyDebug().DebugOutput("TDayMAItems.Load|%s", {e.what()}, false, true, "Exception");
    }
}

// Writes when the store is flagged as changed, or in any case with AForce; either way the flag is
// down afterwards.
void TDayMAItems::CheckSave(bool AForce) {
    TGuard g(FLock);
    if (!AForce && !FIsChanged) return;
    FIsChanged = false;
    Save(5, "");
}

void TDayMAItems::CalcCrossData() {
    // Each item may send up to two messages, one per direction, and only where its crossing has
    // moved.
    Iterate([](const std::shared_ptr<TDayMAItem>& AItem) {
        AItem->CalcGoldenCrossData();
        AItem->CalcDeadCrossData();
    });
}

int TDayMAItems::Count() const {
    TGuard g(FLock);
    return static_cast<int>(FList.size());
}

bool TDayMAItems::IsChanged() const {
    TGuard g(FLock);
    return FIsChanged;
}

void TDayMAItems::SetIsChanged(bool AValue) {
    TGuard g(FLock);
    FIsChanged = AValue;
}

bool TDayMAItems::IsLoaded() const {
    TGuard g(FLock);
    return FIsLoaded;
}

TDayMAItems& DayMAItems() {
    return ContextOwned<TDayMAItems>();
}

}  // namespace varnok
