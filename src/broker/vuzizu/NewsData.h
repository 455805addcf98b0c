#pragma once
// The stock news the broker pushes with its market notices: per stock code a list of news objects,
// newest first, capped (1000 for the market-wide code "000000", 20 for a stock).

#include <cstdint>
#include <string>

#include "foundation/JsonRW.h"

namespace varnok::vuzizu {

class TNewsData {
  public:
    // Stores a news object and gives it; the store keeps it until it falls out or is cleared.
    const TJson& Add(bool AAddFirst, const std::string& ADateText, const std::string& ATimeText,
                     const std::string& AStockCode, const std::string& AStockName, const std::string& ATitle,
                     const std::string& APressName, uint16_t AShKind);
    void Clear(const std::string& AStockCode);
    void Clear();
    // A copy of the code's list under the code.
    void GetNewsJO(const std::string& AStockCode, TJson* AResultJO) const;
    std::string GetNewsJson(const std::string& AStockCode) const;

    static size_t CapOf(const std::string& AStockCode) { return AStockCode == "000000" ? 1000 : 20; }

  private:
    TJson FJO = TJson::object();
};

// The process-wide store.
TNewsData& NewsData();

}  // namespace varnok::vuzizu
