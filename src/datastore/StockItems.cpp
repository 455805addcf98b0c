/*
 * Keeps one shared item per stock code in a list, indexed by code and by upper-cased name and
 * ranked by market cap, under one recursive lock. An item without a name stays hidden from Find
 * and from the callback walks, yet Held still returns it, so that a tick can arrive before the
 * stock's master data. Items enter through Add and leave through Remove, which keep the indexes,
 * the owner pointer and the change notices in step. A list load zeroes the stamps of the named
 * items, stamps those the list carries, removes the rest and then ranks again.
 */
#include "datastore/StockItems.h"

#include <algorithm>
#include <filesystem>

#include "datastore/BlackList.h"
#include "datastore/StoreFiles.h"
#include "foundation/CustomItems.h"
#include "foundation/JAForm.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/RecordUtil.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;
constexpr const char* kClassName = "TStockItems";

// Changes ASCII letters alone; the bytes of multi-byte UTF-8 characters lie at 0x80 and above and
// pass through, so "abc한" becomes "ABC한".
std::string UpperCase(std::string AText) {
    for (char& ch : AText)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return AText;
}

// Stock codes are six characters long.
bool IsStockCode(const std::string& ACode) {
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped. "한" takes three bytes but adds one.
    size_t chars = 0;
    for (unsigned char ch : ACode)
        if ((ch & 0xC0) != 0x80) ++chars;
    return chars == 6;
}

// A list element as an array; null gives nullptr, another kind raises.
const TJson* ListElement(const TJson& AElement) {
    if (AElement.is_null()) return nullptr;
    if (!AElement.is_array())
        throw EJsonConversion(std::string("JSON: cannot read ") + AElement.type_name() + " as an array");
    return &AElement;
}

const TJson& ListArray(const TJson& AJA) {
    if (!AJA.is_array())
        throw EJsonConversion(std::string("JSON: cannot read ") + AJA.type_name() + " as a list");
    return AJA;
}

// A reading of the named stock of a code; zero when it is absent or nameless.
template <class R, class F>
R ReadNamed(const TStockItems& AMaster, const std::string& AStockCode, F AReader) {
    // The shared pointer keeps the item alive after Find has let go of the lock, so the reader
    // needs no hold on the master.
    const auto item = AMaster.Find(AStockCode);
    return item ? static_cast<R>(AReader(*item)) : R{};
}

}  // namespace

TStockItems::TStockItems() : FFileName(BaseDir() + "data/stocks.json") {
    ReadWhiteList();
    // The handlers capture this and go through IterateItem, so a message about an unknown or
    // nameless stock is dropped without creating an item.
    FSubscriptions.push_back(
        Subscribe<TMsgNewHighPriceData>([this](const void*, const TMsgNewHighPriceData& AMsg) {
            OnNewHighPriceData(AMsg.StockCode, AMsg.NewHighPriceData);
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgGoldenCrossDataUpdate>([this](const void*, const TMsgGoldenCrossDataUpdate& AMsg) {
            const TGoldenCrossData data = AMsg.GoldenCrossData;
            IterateItem(AMsg.StockCode,
                        [&data](const TStockItemPtr& AItem) { AItem->SetGoldenCrossData(data); });
        }));
    FSubscriptions.push_back(Subscribe<TMsgDeadCrossDataUpdate>([this](const void*,
                                                                       const TMsgDeadCrossDataUpdate& AMsg) {
        const TDeadCrossData data = AMsg.DeadCrossData;
        IterateItem(AMsg.StockCode, [&data](const TStockItemPtr& AItem) { AItem->SetDeadCrossData(data); });
    }));
}

TStockItems::~TStockItems() {
    // Subscriptions go first, because their handlers capture this and look items up in the
    // containers cleared below.
    FSubscriptions.clear();
    TGuard g(FLock);
    FDisableEvent = true;
    for (const auto& item : FList) {
        TGuard gi(item->FLock);
        // Others may still hold the item through a shared pointer, so its raw owner pointer must
        // not outlive the master.
        item->FOwner = nullptr;
    }
    FList.clear();
    FSortedList.clear();
    FDic.clear();
    FNameDic.clear();
}

void TStockItems::OnNewHighPriceData(const std::string& AStockCode, const TNewHighPriceData& AData) {
    IterateItem(AStockCode, [&AData](const TStockItemPtr& AItem) { AItem->SetNewHighPriceData(AData); });
}

void TStockItems::ReadWhiteList() {
    TGuard g(FLock);
    const std::string fileName = BaseDir() + "data/wcl.json";
    std::error_code ec;
    if (!fs::exists(fileName, ec)) return;
    try {
        const TJson ja = ParseJson(ReadWholeFile(fileName));
        // Codes inserted before an element that fails to read stay in the set.
        for (const auto& e : ListArray(ja)) FWhiteConsecutiveLossDic.insert(JsonToString(e));
    } catch (const std::exception& e) {
        // The master works without the exemptions that could not be read.
        LogException("TStockItems.ReadWhiteList", e.what());
    }
}

// ----------------------------------------------------------------------------------------- look-ups

bool TStockItems::IsNamed(const TStockItemPtr& AItem) {
    // The null test comes first, so the result of a look-up can be passed in directly. Having a
    // name is what makes an item visible to Find and the callback walks.
    return AItem && !AItem->StockName().empty();
}

// The raw look-up by code, nameless items included. Code about to create an item must ask here and
// not Find, or it would overlook a nameless item already holding the code.
TStockItems::TStockItemPtr TStockItems::Held(const std::string& AStockCode) const {
    TGuard g(FLock);
    const auto it = FDic.find(AStockCode);
    return it == FDic.end() ? nullptr : it->second;
}

// Both an absent and a nameless item give null; call Held or Exists to tell the two apart.
TStockItems::TStockItemPtr TStockItems::Find(const std::string& AStockCode) const {
    TGuard g(FLock);
    auto item = Held(AStockCode);
    return IsNamed(item) ? item : nullptr;
}

// Returns the named item, refreshed with the data if there is any. Otherwise AAutoCreate decides:
// when false the result is null even if a nameless item holds the code, when true that item is
// filled or a new one is added. The lock spans the look-up and the Add, so two threads asking for
// the same new code end up with one item.
TStockItems::TStockItemPtr TStockItems::StockItem(const std::string& AStockCode, bool AAutoCreate,
                                                  const TJson& ADataJO) {
    TGuard g(FLock);
    auto item = Held(AStockCode);
    if (IsNamed(item)) {
        if (!ADataJO.is_null()) item->FromJA(ADataJO);
        return item;
    }
    if (!AAutoCreate) return nullptr;
    if (item) {
        // The code is held by a nameless item: that item is the stock's one item and takes the data.
        if (!ADataJO.is_null()) item->FromJA(ADataJO);
        // The data may just have given the item its name; without this step it would be visible by
        // code but not found by name. It does nothing while the name is still empty.
        IndexName(item);
        return item;
    }
    item = std::make_shared<TStockItem>(AStockCode, this);
    // The data is read before Add, so that the name index and the icAdd notice see a filled item.
    if (!ADataJO.is_null()) item->FromJA(ADataJO);
    return Add(item);
}

// Also true for a nameless item, for which Find returns null.
bool TStockItems::Exists(const std::string& AStockCode) const {
    return Held(AStockCode) != nullptr;
}

std::string TStockItems::StockName(const std::string& AStockCode) const {
    return ReadNamed<std::string>(*this, AStockCode, [](const TStockItem& i) { return i.StockName(); });
}

std::string TStockItems::StockCode(const std::string& AStockName) const {
    TGuard g(FLock);
    const auto it = FNameDic.find(UpperCase(AStockName));
    // Returns the key the master holds the item under, not the code in its stock data, which can
    // be cleared while the key stays.
    return it == FNameDic.end() ? std::string() : it->second->FCodeKey;
}

// Positions follow the order of adding and shift down when an earlier item is removed. Nameless
// items are counted too, and an index out of range gives null.
TStockItems::TStockItemPtr TStockItems::GetItems(int AIndex) const {
    TGuard g(FLock);
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= FList.size()) return nullptr;
    return FList[static_cast<size_t>(AIndex)];
}

std::vector<TStockItems::TStockItemPtr> TStockItems::ToArray() const {
    return Snapshot();
}

int TStockItems::StockAmtTopRankIdx(const std::string& AStockCode) const {
    const auto item = Find(AStockCode);
    // The stored rank dates from the last sorting; a market cap that has changed since does not
    // move it. An unknown stock gives -1, as 0 is the top rank.
    return item ? item->MarketCapTopRankIdx() : -1;
}

bool TStockItems::IsStockAmtInTop(const std::string& AStockCode, int ATopCount) const {
    const int idx = StockAmtTopRankIdx(AStockCode);
    // Ranks start at 0, so an ATopCount of 10 accepts 0 to 9; the -1 of an unknown stock fails the
    // first test.
    return idx >= 0 && idx < ATopCount;
}

int TStockItems::StockPrice(const std::string& AStockCode) const {
    return ReadNamed<int>(*this, AStockCode, [](const TStockItem& i) { return i.Candle().C; });
}

int64_t TStockItems::GetC(const std::string& AStockCode) const {
    return StockPrice(AStockCode);
}

double TStockItems::GetCR(const std::string& AStockCode) const {
    return ReadNamed<double>(*this, AStockCode, [](const TStockItem& i) { return i.ChangeRatePercnt(); });
}

uint64_t TStockItems::GetVol(const std::string& AStockCode) const {
    return ReadNamed<uint64_t>(*this, AStockCode, [](const TStockItem& i) { return i.Candle().V; });
}

TDateTime TStockItems::GetLastTradeTime(const std::string& AStockCode) const {
    return ReadNamed<TDateTime>(*this, AStockCode, [](const TStockItem& i) { return i.SPData().T; });
}

int TStockItems::GetStockCodeValue(const std::string& AStockCode) const {
    return ReadNamed<int>(*this, AStockCode, [](const TStockItem& i) { return i.StockCodeValue(); });
}

uint64_t TStockItems::GetStockMarketCap(const std::string& AStockCode) const {
    return ReadNamed<uint64_t>(*this, AStockCode, [](const TStockItem& i) { return i.MarketCap(); });
}

double TStockItems::GetStockScoreChange(const std::string& AStockCode) const {
    return ReadNamed<double>(*this, AStockCode,
                             [](const TStockItem& i) { return i.StockScoreData().ScoreChange; });
}

double TStockItems::GetStockScoreTotal(const std::string& AStockCode) const {
    return ReadNamed<double>(*this, AStockCode,
                             [](const TStockItem& i) { return i.StockScoreData().TotalScore(); });
}

bool TStockItems::IsBlackListed(const std::string& AStockCode) const {
    return BlackList().IsBlackListed(AStockCode);
}

bool TStockItems::IsIgnoreConsecutiveLossStock(const std::string& AStockCode) const {
    const auto item = Find(AStockCode);
    if (item && item->IsIgnoreConsecutiveLossStock()) return true;
    TGuard g(FLock);
    // The white list is asked by code alone, so an exemption also holds for a stock the master
    // does not know.
    return FWhiteConsecutiveLossDic.count(AStockCode) > 0;
}

// ------------------------------------------------------------------------------------------ changes

void TStockItems::IndexName(const TStockItemPtr& AItem) {
    TGuard g(FLock);
    // An item is indexed by name once. The key it was entered under is kept, because ItemRemoved
    // needs that same key to find the entry again.
    if (!AItem->FNameKey.empty()) return;
    const std::string name = AItem->StockName();
    if (name.empty()) return;
    AItem->FNameKey = UpperCase(name);
    // When two items share an upper-cased name, the one indexed later takes the entry; for that
    // reason ItemRemoved checks whose entry it is before erasing.
    FNameDic[AItem->FNameKey] = AItem;
}

// Returns the item that ends up holding the code, which need not be the argument, so callers must
// go on with the result. Adding an item twice, or a second named item for a code, changes nothing
// and sends no notice.
TStockItems::TStockItemPtr TStockItems::Add(const TStockItemPtr& AStockItem) {
    if (!AStockItem) return nullptr;
    TGuard g(FLock);
    // The creation code wins as key because it cannot change; an item created without one is keyed
    // by the code of its stock data.
    const std::string code =
        AStockItem->FCreateCode.empty() ? AStockItem->StockCode() : AStockItem->FCreateCode;
    if (auto held = Held(code)) {
        if (held != AStockItem && !IsNamed(held) && IsNamed(AStockItem)) {
            // The item already in the list takes over the server fields and keeps its own candles
            // and identity, so pointers held elsewhere stay valid and ticks collected before the
            // name arrived are not lost.
            held->AssignServerData(*AStockItem);
            IndexName(held);
            ChangeNotice(icUpdate, held);
        }
        return held;
    }
    // The key must be set before ItemAdded, which enters the item in FDic under it.
    AStockItem->FCodeKey = code;
    AStockItem->FOwner = this;
    FList.push_back(AStockItem);
    ItemAdded(AStockItem);
    return AStockItem;
}

void TStockItems::ItemAdded(const TStockItemPtr& AItem) {
    FIsChanged = true;
    FDic[AItem->FCodeKey] = AItem;
    IndexName(AItem);
    // A new item waits at the end of the ranking until the next SortByStockAmtDesc; the search
    // keeps it from being listed twice.
    if (std::find(FSortedList.begin(), FSortedList.end(), AItem) == FSortedList.end())
        FSortedList.push_back(AItem);
    // Sent last, so that a handler can already find the item by code and name. Add still holds the
    // lock here; being recursive, it lets the handler call back into the master on the same
    // thread.
    ChangeNotice(icAdd, AItem);
}

void TStockItems::ItemRemoved(const TStockItemPtr& AItem) {
    FIsChanged = true;
    // Each index forgets the item under the key it was entered with, and only when that key still
    // leads to this item.
    const auto code = FDic.find(AItem->FCodeKey);
    if (code != FDic.end() && code->second == AItem) FDic.erase(code);
    if (!AItem->FNameKey.empty()) {
        const auto name = FNameDic.find(AItem->FNameKey);
        if (name != FNameDic.end() && name->second == AItem) FNameDic.erase(name);
    }
    FSortedList.erase(std::remove(FSortedList.begin(), FSortedList.end(), AItem), FSortedList.end());
    // Sent once the indexes have forgotten the item but before the owner is cleared, so a handler
    // can still ask the item for its master.
    ChangeNotice(icRemove, AItem);
    TGuard gi(AItem->FLock);
    AItem->FOwner = nullptr;
    // An empty key lets IndexName enter the item again if it is added later.
    AItem->FNameKey.clear();
}

void TStockItems::Remove(const std::string& AStockCode) {
    TGuard g(FLock);
    // Goes through Held, so a nameless item can be removed by its code as well.
    if (auto item = Held(AStockCode)) Remove(item);
}

void TStockItems::Remove(const TStockItemPtr& AStockItem) {
    if (!AStockItem) return;
    TGuard g(FLock);
    const auto it = std::find(FList.begin(), FList.end(), AStockItem);
    if (it == FList.end()) return;
    const TStockItemPtr keep = *it;  // alive while the removal is announced
    FList.erase(it);
    ItemRemoved(keep);
}

void TStockItems::Clear() {
    TGuard g(FLock);
    // Walks a copy, because Remove erases from FList while the loop runs. Removals are announced
    // item by item.
    for (const auto& item : Snapshot()) Remove(item);
}

void TStockItems::ChangeNotice(TItemChangeType AChangeType, const TStockItemPtr& AItem) {
    bool disabled;
    TStockItemChange handler;
    {
        TGuard g(FLock);
        // Set even while events are disabled, so that CheckSave still notices the change.
        FIsChanged = true;
        disabled = FDisableEvent;
        // Copied under the lock, so the call below works on its own copy even if the handler is
        // replaced meanwhile.
        handler = OnStockItemChange;
    }
    if (disabled) return;
    TMessageManager::DefaultManager().SendMessage(this, TMsgStockItemChange(AChangeType, AItem));
    if (handler) handler(AChangeType, AItem);
}

void TStockItems::Updated(const TStockItemPtr& AItem) {
    if (!AItem) return;
    AItem->SetTimeStamp(Now());
    ChangeNotice(icUpdate, AItem);
}

void TStockItems::UpdateCheData(const TNetCheData& ACheData) {
    if (ACheData.SC.empty()) return;
    if (auto item = Find(ACheData.SC)) {
        // Compared before the tick is applied; afterwards the item's candle would already contain
        // the tick and the difference could be missed.
        const bool changed = item->Candle().IsChanged(ACheData.Candle);
        item->UpdateCheData(ACheData);
        if (changed) TMessageManager::DefaultManager().SendMessage(this, TMsgRTCandleChanged(item));
    } else if (auto held = Held(ACheData.SC)) {
        // known only by its code so far: the tick goes to that item, which stays invisible
        held->UpdateCheData(ACheData);
    } else {
        auto created = std::make_shared<TStockItem>(ACheData.SC, this);
        // Applied before Add, so the icAdd notice carries an item that already has the tick.
        created->UpdateCheData(ACheData);
        Add(created);
    }
    SetLastCheTimeStamp(ACheData.Candle.T);
}

void TStockItems::CalcMarketCaps() {
    uint64_t sum = 0;
    // Exchange-traded products and SPACs are left out of the total, as are nameless items.
    for (const auto& item : Snapshot())
        if (IsNamed(item) && item->ETPType() == 0 && !item->IsSPAC()) sum += item->MarketCap();
    SetMarketCaps(sum);
}

void TStockItems::SortByStockAmtDesc() {
    TGuard g(FLock);
    std::vector<std::pair<uint64_t, TStockItemPtr>> keyed;
    keyed.reserve(FSortedList.size());
    // Market caps are read once up front. Ticks can change them during the sort, and a comparison
    // whose answers change midway would break what std::stable_sort requires.
    for (const auto& item : FSortedList) keyed.emplace_back(item->MarketCap(), item);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The position becomes the rank. With caps A 50, B 90, C 50 the result is B 0, A 1, C 2: the
    // stable sort leaves A before C as they stood.
    for (size_t i = 0; i < keyed.size(); ++i) {
        FSortedList[i] = keyed[i].second;
        FSortedList[i]->SetMarketCapTopRankIdx(static_cast<int>(i));
    }
}

// -------------------------------------------------------------------------------------------- walks

std::vector<TStockItems::TStockItemPtr> TStockItems::Snapshot() const {
    // The copied pointers keep the items alive, so walks run their callbacks without this lock and
    // a callback may add or remove items. An item removed during a walk is still visited.
    TGuard g(FLock);
    return FList;
}

void TStockItems::Iterate(const TIterStockItem& AIter) const {
    if (!AIter) return;
    for (const auto& item : Snapshot()) {
        if (!IsNamed(item)) continue;
        // A callback that throws loses its own item and the walk goes on. IterateItem, by
        // contrast, lets the exception through to its caller.
        try {
            AIter(item);
        } catch (...) {
        }
    }
}

void TStockItems::IterateItem(const std::string& AStockCode, const TIterStockItem& AIter) const {
    if (!AIter) return;
    if (const auto item = Find(AStockCode)) AIter(item);
}

namespace {

void WalkInOrder(const std::vector<TStockItems::TStockItemPtr>& AItems,
                 const TStockItems::TIterStockItemOrder& AIter) {
    // Index and count refer to the whole list, nameless items included. With three items, the
    // second nameless, the callback sees 0 of 3 and then 2 of 3, so it cannot rely on an unbroken
    // sequence or on seeing the last index.
    const int count = static_cast<int>(AItems.size());
    for (int i = 0; i < count; ++i) {
        const auto& item = AItems[static_cast<size_t>(i)];
        if (item->StockName().empty()) continue;
        bool stop = false;
        try {
            AIter(item, i, count, stop);
        } catch (...) {
            // A stop requested before the throw is ignored, since the test below is skipped.
            continue;
        }
        if (stop) break;
    }
}

std::vector<TStockItems::TStockItemPtr> SortedByName(std::vector<TStockItems::TStockItemPtr> AItems) {
    std::vector<std::pair<std::string, TStockItems::TStockItemPtr>> keyed;
    keyed.reserve(AItems.size());
    // std::move is a mere cast here; the pointer moves inside emplace_back, after the name has
    // been read through it. Keeping the names as keys also holds the order steady if an item is
    // renamed during the sort.
    for (auto& item : AItems) keyed.emplace_back(item->StockName(), std::move(item));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The pointers left here are empty after the move and must go before the list is refilled.
    AItems.clear();
    for (auto& [name, item] : keyed) AItems.push_back(std::move(item));
    return AItems;
}

}  // namespace

void TStockItems::IterateOrder(const TIterStockItemOrder& AIter) const {
    if (AIter) WalkInOrder(Snapshot(), AIter);
}

void TStockItems::IterateOrderByName(const TIterStockItem& AIter) const {
    if (!AIter) return;
    // The adapter never sets the stop flag, so this form visits the named items through to the
    // end.
    WalkInOrder(SortedByName(Snapshot()),
                [&AIter](const TStockItemPtr& AItem, int, int, bool&) { AIter(AItem); });
}

void TStockItems::IterateOrderByName(const TIterStockItemOrder& AIter) const {
    if (AIter) WalkInOrder(SortedByName(Snapshot()), AIter);
}

// ------------------------------------------------------------------------------------ list loads

void TStockItems::MarkNamed() {
    // Zero means "not seen in this load". Nameless items are left alone, matching the sweep, which
    // does not remove them either.
    for (const auto& item : Snapshot())
        if (IsNamed(item)) item->SetTimeStamp(0);
}

void TStockItems::SweepAndFinish(bool AAnnounceReceived) {
    // If A and B are named and the list carries A alone, A has a fresh stamp and B, still at zero,
    // is removed.
    for (const auto& item : Snapshot())
        if (IsNamed(item) && item->TimeStamp() == 0) Remove(item);
    // Ranking follows the sweep, so that removed stocks leave no gaps in the ranks.
    SortByStockAmtDesc();
    CalcMarketCaps();
    {
        TGuard g(FLock);
        FIsChanged = true;
        FIsLoaded = true;
    }
    // Announced after ranks, total and loaded flag are set, so receivers find them up to date.
    if (AAnnounceReceived) TMessageManager::DefaultManager().SendMessage(this, TMsgStockItemsReceived());
    MyDebug().DebugOutput("StockItems|Count=%d", {Count()}, false);
}

void TStockItems::LoadList(const TJson& AJA, const std::function<void(const TJson&)>& AApply,
                           bool AAnnounceReceived) {
    // Null leaves the master as it is, whereas an empty array passes on and, stamping nothing, has
    // the named items swept out.
    if (AJA.is_null()) return;
    // Checked before any stamp is zeroed, so a value of the wrong kind raises with the items
    // untouched.
    const TJson& list = ListArray(AJA);
    MarkNamed();
    for (const auto& element : list)
        if (const TJson* e = ListElement(element)) AApply(*e);
    SweepAndFinish(AAnnounceReceived);
}

void TStockItems::FromJA(const TJson& AJA) {
    LoadList(
        AJA,
        [this](const TJson& AElement) {
            if (AElement.size() < 2) return;
            const std::string code = JsonToString(AElement[0]);
            if (!IsStockCode(code)) return;
            // Stamped after the data has been read; without the stamp the sweep would remove the
            // item just loaded.
            if (auto item = StockItem(code, true, AElement)) item->SetTimeStamp(Now());
        },
        false);
}

void TStockItems::FromSimpleJA(const TJson& AJA) {
    LoadList(
        AJA,
        [this](const TJson& AElement) {
            // A scratch item reads the element first, to learn its code and check its price before
            // the stock's real item is touched.
            TStockItem scratch("", nullptr);
            scratch.FromSimpleJA(AElement);
            if (scratch.StockData().SP <= 0) {
                MyDebug().DebugOutput("종목이상|%s", {scratch.ToJson()}, false);
                // Returning here leaves the stock unstamped, so one already listed under a name is
                // removed by the sweep.
                return;
            }
            const std::string code = scratch.StockCode();
            if (!IsStockCode(code)) return;
            // Held from the look-up to the Add, so no other thread can enter the same code in
            // between.
            TGuard g(FLock);
            auto item = Held(code);
            const bool isNew = !item;
            if (isNew) item = std::make_shared<TStockItem>(code, this);
            item->FromSimpleJA(AElement);
            item->SetTimeStamp(Now());
            if (isNew)
                Add(item);
            else
                IndexName(item);
        },
        true);
}

void TStockItems::FromCompactA(const TJson& AJA) {
    LoadList(
        AJA,
        [this](const TJson& AElement) {
            TStockItem scratch("", nullptr);
            scratch.FromCompactJA(AElement);
            const std::string code = scratch.StockCode();
            if (!IsStockCode(code)) return;
            TGuard g(FLock);
            if (auto held = Held(code)) {
                held->SetTimeStamp(Now());  // the compact form carries nothing to refresh it with
                return;
            }
            auto item = std::make_shared<TStockItem>(code, this);
            item->FromCompactJA(AElement);
            // Stamped before Add, so the item is marked as seen by the time it is announced.
            item->SetTimeStamp(Now());
            Add(item);
        },
        true);
}

void TStockItems::ToJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    for (const auto& item : Snapshot())
        if (IsNamed(item)) AJA.push_back(item->ToJA());
}

TJson TStockItems::ToJA() const {
    return NewJA(*this, &TStockItems::ToJA);
}

void TStockItems::ToSimpleJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    for (const auto& item : Snapshot())
        if (IsNamed(item)) AJA.push_back(item->ToSimpleJA());
}

TJson TStockItems::ToSimpleJA() const {
    return NewJA(*this, &TStockItems::ToSimpleJA);
}

void TStockItems::ToCompactJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    for (const auto& item : Snapshot())
        if (IsNamed(item)) item->ToCompactJA(AJA);
}

TJson TStockItems::ToCompactA() const {
    return NewJA(*this, &TStockItems::ToCompactJA);
}

// -------------------------------------------------------------------------------------------- files

void TStockItems::Save() {
    Save(FFileName);
}

void TStockItems::Save(const std::string& AFileName) {
    // Held through the write, so the list cannot change between building the array and saving it,
    // and two saves cannot overlap. Exceptions are logged and not passed on.
    TGuard g(FLock);
    if (!EnsureFolderOf(AFileName)) return;
    try {
        custom_items::SaveArrayFile(AFileName, ToJA(), true, kClassName);
    } catch (const std::exception& e) {
        custom_items::LogSaveException(kClassName, e.what());
    }
}

void TStockItems::Load() {
    TGuard g(FLock);
    LoadJsonFile(FFileName, "TStockItems.Load", FDisableEvent, [this](const TJson& AJA) {
        // A value that is no array takes the normal path: null is ignored, another kind raises in
        // ListArray.
        if (!AJA.is_array()) return FromJA(AJA);
        // An element of the file that does not read costs only itself.
        TJson kept = TJson::array();
        for (const auto& element : AJA) {
            try {
                if (const TJson* e = ListElement(element)) {
                    TStockItem scratch("", nullptr);
                    // A trial read: a bad element raises here, where it is logged and left out,
                    // and not inside FromJA, where it would end the load for the elements after
                    // it.
                    scratch.FromJA(*e);
                }
                kept.push_back(element);
            } catch (const std::exception& e) {
                LogException("TStockItems.Load", e.what() + std::string("|") + JsonExcerpt(element));
            }
        }
        FromJA(kept);
    });
}

void TStockItems::CheckSave(bool AForce) {
    {
        TGuard g(FLock);
        if (!AForce && !FIsChanged) return;
        // Cleared before saving, so a change that arrives from here on sets it again for the next
        // check.
        FIsChanged = false;
    }
    Save();
}

// --------------------------------------------------------------------------------------- properties

bool TStockItems::DisableEvent() const {
    TGuard g(FLock);
    return FDisableEvent;
}

int TStockItems::Count() const {
    TGuard g(FLock);
    return static_cast<int>(FList.size());
}

bool TStockItems::IsLoaded() const {
    TGuard g(FLock);
    return FIsLoaded;
}

void TStockItems::SetIsLoaded(bool AValue) {
    TGuard g(FLock);
    FIsLoaded = AValue;
}

bool TStockItems::IsChanged() const {
    TGuard g(FLock);
    return FIsChanged;
}

uint64_t TStockItems::MarketCaps() const {
    TGuard g(FLock);
    return FMarketCaps;
}

void TStockItems::SetMarketCaps(uint64_t AValue) {
    TGuard g(FLock);
    FMarketCaps = AValue;
}

int TStockItems::DataVaildCount() const {
    int count = 0;
    for (const auto& item : Snapshot())
        if (IsNamed(item) && item->IsDataValid()) ++count;
    return count;
}

bool TStockItems::IsDataValid() const {
    const int count = Count();
    // Keeps the division below from running on zero; an empty master counts as not valid.
    if (count == 0) return false;
    // At least half of the items must be valid, measured against the full count, nameless items
    // included. With 7 items, 3 valid give 42.9 and fail, while 4 give 57.1 and pass.
    return static_cast<double>(DataVaildCount()) / count * 100.0 >= 50.0;
}

TDateTime TStockItems::LastCheTimeStamp() const {
    TGuard g(FLock);
    return FLastCheTimeStamp;
}

void TStockItems::SetLastCheTimeStamp(TDateTime AValue) {
    TGuard g(FLock);
    FLastCheTimeStamp = AValue;
}

TStockItems& StockItems() {
    return ContextOwned<TStockItems>();
}

}  // namespace varnok
