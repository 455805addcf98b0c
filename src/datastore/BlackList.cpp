/*
 * Keeps blacklist entries in a map by stock code, filled from a JSON array. Each accessor takes
 * the lock itself, and Find copies the entry out, so callers hold no reference into the map.
 */
#include "datastore/BlackList.h"

#include "foundation/MyDebug.h"

namespace varnok {

using TGuard = std::lock_guard<std::recursive_mutex>;

// Null changes nothing, not even the loaded flag, while an empty array empties the list and marks
// it loaded.
void TBlackList::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return;
    if (!AJA.is_array()) {
        // A payload of the wrong kind keeps the list that was there.
        LogException("TBlackList.FromJA", "not an array: " + JsonExcerpt(AJA));
        return;
    }
    Clear();
    for (const auto& e : AJA) {
        // Each entry starts empty: a short entry must not repeat the one before it.
        TBlackListData data;
        // A bad entry costs only itself: if the second of three is a number, it is logged and the
        // other two are still read.
        try {
            if (!e.is_array()) throw EJsonConversion("not an entry array: " + JsonExcerpt(e));
            data.FromJA(e);
        } catch (const std::exception& ex) {
            LogException("TBlackList.FromJA", ex.what());
            continue;
        }
        if (data.StockCode.empty()) continue;
        Add(data);
    }
    SetIsLoaded(true);
}

bool TBlackList::IsBlackListed(const std::string& AStockCode) const {
    TGuard g(FLock);
    return FDic.count(AStockCode) > 0;
}

void TBlackList::Add(const TBlackListData& AData) {
    TGuard g(FLock);
    // A repeated code overwrites the earlier entry.
    FDic[AData.StockCode] = AData;
}

void TBlackList::Clear() {
    TGuard g(FLock);
    FDic.clear();
}

// AData is left untouched when the code is not found.
bool TBlackList::Find(const std::string& AStockCode, TBlackListData& AData) const {
    TGuard g(FLock);
    const auto it = FDic.find(AStockCode);
    if (it == FDic.end()) return false;
    AData = it->second;
    return true;
}

size_t TBlackList::Count() const {
    TGuard g(FLock);
    return FDic.size();
}

bool TBlackList::IsLoaded() const {
    TGuard g(FLock);
    return FIsLoaded;
}

void TBlackList::SetIsLoaded(bool AValue) {
    TGuard g(FLock);
    FIsLoaded = AValue;
}

TBlackList& BlackList() {
    static TBlackList list;
    return list;
}

}  // namespace varnok
