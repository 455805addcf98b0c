#pragma once
// The black list: stocks that the data server flags, each with a reason and a time. The server sends
// it whole; each list replaces the previous one.

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/DataTypes.h"
#include "foundation/JsonRW.h"

namespace varnok {

class TBlackList {
  public:
    TBlackList() = default;
    TBlackList(const TBlackList&) = delete;
    TBlackList& operator=(const TBlackList&) = delete;

    // Replaces the list with a JSON array of entry arrays; null changes nothing. A later entry of a
    // code replaces an earlier one; an entry that cannot be read is logged and left out.
    void FromJA(const TJson& AJA);
    // Exact, case-sensitive look-up.
    bool IsBlackListed(const std::string& AStockCode) const;
    void Add(const TBlackListData& AData);
    void Clear();

    bool Find(const std::string& AStockCode, TBlackListData& AData) const;
    size_t Count() const;
    bool IsLoaded() const;
    void SetIsLoaded(bool AValue);

  private:
    mutable std::recursive_mutex FLock;
    std::unordered_map<std::string, TBlackListData> FDic;
    bool FIsLoaded = false;
};

TBlackList& BlackList();

}  // namespace varnok
