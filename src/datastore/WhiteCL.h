#pragma once
// The white list of the consecutive-loss check: stock codes exempt from it, as the data server last
// sent them, each with the local time at which that list arrived.

#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"

namespace varnok {

class TWhiteCL {
  public:
    TWhiteCL() = default;
    TWhiteCL(const TWhiteCL&) = delete;
    TWhiteCL& operator=(const TWhiteCL&) = delete;

    // Replaces the list with a JSON array of stock codes; null changes nothing, another kind is logged
    // and keeps the list. An element that is an array or object is logged and left out.
    void FromJA(const TJson& AJA);

    bool Contains(const std::string& AStockCode) const;
    // The arrival time of the list that holds the code; 0 when it is not on the list.
    TDateTime TimeOf(const std::string& AStockCode) const;
    size_t Count() const;

    bool IsLoaded() const;
    void SetIsLoaded(bool AValue);

  private:
    mutable std::recursive_mutex FLock;
    std::unordered_map<std::string, TDateTime> FDic;
    bool FIsLoaded = false;
};

TWhiteCL& WhiteCL();

}  // namespace varnok
