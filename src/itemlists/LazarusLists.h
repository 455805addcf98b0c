#pragma once
// The "나사로" signal lists: 228 and 230.

#include <string>

#include "itemlists/ItemListKit.h"
#include "itemlists/LazarusRecords.h"

namespace varnok {

class TLazarusItems : public TRecordItems<TLazarusData> {
  public:
    TLazarusItems();
    // The percentage of a close price against the stock's signal price; 0 without a signal.
    double GetSignalCR(const std::string& AStockCode, int32_t AClosePrice) const;
};

class TLazarusHistoryItems : public TRecordItems<TLazarusHistroyData> {
  public:
    TLazarusHistoryItems();
};

TLazarusItems& LazarusItems();
TLazarusHistoryItems& LazarusHistoryItems();

}  // namespace varnok
