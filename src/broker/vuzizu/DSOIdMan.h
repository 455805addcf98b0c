#pragma once
// The short Korean descriptions of the broker's DSO ids, for log lines.

#include <string>
#include <unordered_map>

namespace varnok::vuzizu {

class TDSOIdMan {
  public:
    TDSOIdMan();
    // The description, or the empty text for an id not in the table.
    std::string Desc(const std::string& ADSOId) const;
    std::string Desc(int ADSOId) const { return Desc(std::to_string(ADSOId)); }

  private:
    std::unordered_map<std::string, std::string> FDic;
};

TDSOIdMan& DSOIdMan();

}  // namespace varnok::vuzizu
