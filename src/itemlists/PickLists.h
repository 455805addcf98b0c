#pragma once
// The pick lists: combined pick-up (226), stock compression (66, 220), top picks (222) and push
// notices (224).

#include <string>

#include "itemlists/ExpertRecords.h"
#include "itemlists/ItemListKit.h"
#include "itemlists/PickRecords.h"

namespace varnok {

class TTotalPickUpItems : public TRecordItems<TTotalPickUpData> {
  public:
    TTotalPickUpItems();
};

class TStockCompItems : public TRecordItems<TStockCompData> {
  public:
    // AMaxCount is kept, not applied: the list has no limit.
    TStockCompItems(int ADataId, const std::string& ADataName, int AMaxCount);
    int MaxCount() const { return FMaxCount; }
    void PrepareDefaults() {}

  private:
    int FMaxCount;
};

class TStockCompExItems : public TRecordItems<TStockCompExData> {
  public:
    TStockCompExItems();
};

class TTopPicksExItems : public TRecordItems<TTopPicksExData> {
  public:
    TTopPicksExItems();
};

class TPushExItems : public TRecordItems<TPushExData> {
  public:
    TPushExItems();
    // Which id a push for a partner entry is addressed by: the company id when only it is set,
    // else the expert id. True when a type was chosen and the id is not empty.
    static bool GetPushInfo(const TCPExpertData& ACpExpertData, TPushIdType& APushIdType,
                            std::string& APushId);
};

TTotalPickUpItems& TotalPickUpItems();
TStockCompItems& StockCompItems();
TStockCompExItems& StockCompExItems();
TTopPicksExItems& TopPicksExItems();
TPushExItems& PushExItems();

}  // namespace varnok
