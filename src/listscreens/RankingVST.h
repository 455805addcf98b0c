#pragma once
// What the grids of the "TOP 100" lists share: the ranking layout (the standard stock columns, the
// two ratios and the three scores), names greyed for a stock under a market warning, no chart-capture
// mark, a re-sort every 10 s, and the start sort of the designed tree.

#include <functional>
#include <string>

#include "foundation/CustomItems.h"
#include "gridkit/StockListVST.h"

namespace varnok {

class TRankingVST : public TStockListVST {
  public:
    // With a tree, its header takes the start sort.
    TRankingVST(TVirtualStringTree* AVST, int ASortColumnIdx, TSortDirection ASortDirection);

    virtual void LoadData() = 0;

  protected:
    bool GreyWarnedNames() const override { return true; }
    // Re-sorting every 10 s, repainting twice a second.
    void StartRankingRefresh();
    // The data-id messages of one list: a load reloads, a removal takes the row of the item id, an add
    // or update goes to AAddOrUpdate and the grid is filtered at once; the list's update bracket is
    // the grid's. Messages of other lists are ignored.
    void SubscribeDataIdMessages(int ADataId, const std::string& AName,
                                 std::function<void(const TMsgCustomItemChange&)> AAddOrUpdate);
};

// A designed grid with the ranking columns (and AExtra after them): rows and header 24 high.
TVirtualStringTree* NewRankingTree(const std::vector<TVSTColumn>& AExtra = {}, QWidget* AParent = nullptr);

}  // namespace varnok
