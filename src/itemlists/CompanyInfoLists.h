#pragma once
// The company information lists: executives (142) and major stockholders (144).

#include "itemlists/CompanyInfoRecords.h"
#include "itemlists/ItemListKit.h"

namespace varnok {

class TExecutivesItems : public TRecordItems<TExecutivesData> {
  public:
    TExecutivesItems();
};

class TMajorStockHolderItems : public TRecordItems<TMajorStockHolderData> {
  public:
    TMajorStockHolderItems();
};

TExecutivesItems& ExecutivesItems();
TMajorStockHolderItems& MajorStockHolderItems();

}  // namespace varnok
