/*
 * Keeps one process-wide set of stock codes, each mapped to the time its list arrived. FromJA
 * replaces the contents, and the queries read them under the same lock. The loaded flag is
 * separate from the contents and can also be set directly.
 */
#include "datastore/WhiteCL.h"

#include "foundation/MyDebug.h"

namespace varnok {

void TWhiteCL::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return;
    if (!AJA.is_array()) {
        // A payload of the wrong kind keeps the list that was there.
        LogException("TWhiteCL.FromJA", "not an array: " + JsonExcerpt(AJA));
        return;
    }
    // Held until the new list is complete, so no reader sees it cleared or half filled.
    std::lock_guard<std::recursive_mutex> g(FLock);
    FDic.clear();
    const TDateTime t = Now();
    for (const auto& e : AJA) {
        if (e.is_structured()) {
            LogException("TWhiteCL.FromJA", "not a stock code: " + JsonExcerpt(e));
            continue;
        }
        // A code sent twice keeps its first entry.
        FDic.emplace(JsonToString(e), t);
    }
    // An empty array also gets here: the list is then empty but loaded.
    FIsLoaded = true;
}

bool TWhiteCL::Contains(const std::string& AStockCode) const {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return FDic.count(AStockCode) > 0;
}

TDateTime TWhiteCL::TimeOf(const std::string& AStockCode) const {
    std::lock_guard<std::recursive_mutex> g(FLock);
    const auto it = FDic.find(AStockCode);
    return it == FDic.end() ? 0.0 : it->second;
}

size_t TWhiteCL::Count() const {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return FDic.size();
}

bool TWhiteCL::IsLoaded() const {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return FIsLoaded;
}

void TWhiteCL::SetIsLoaded(bool AValue) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    FIsLoaded = AValue;
}

TWhiteCL& WhiteCL() {
    static TWhiteCL list;
    return list;
}

}  // namespace varnok
