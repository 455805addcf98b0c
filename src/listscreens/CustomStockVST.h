#pragma once
// A ranking-layout grid over any list whose item keys are stock codes: the screen gives the data id,
// the start sort and the procedure that fills the grid. Its rows are stocks and nothing else; the
// list's records only decide which stocks are in it.

#include <functional>
#include <memory>
#include <string>

#include "gridkit/StockRecordVST.h"
#include "listscreens/RankingVST.h"

namespace varnok {

class TCustomStockVST : public TStockRecordVST<TRankingVST> {
  public:
    // Fills the grid during LoadData (AddOrUpdate once per stock, normally without highlight).
    using TLoadProc = std::function<void(TCustomStockVST* ACustomVST)>;
    using TCustomStockVSTClick = TStockRecordVST<TRankingVST>::TClick;

    TCustomStockVST(TVirtualStringTree* AVST, int ADataId, int ASortColumnIdx, TSortDirection ASortDirection,
                    TLoadProc ALoadProc);

    // A stock the master does not know adds no row. A new row is highlighted on request; an existing
    // one only takes the master's entry again (its highlight stays).
    void AddOrUpdate(const std::shared_ptr<TStockItem>& AItem, bool AUpdateHighlightTimeStamp);
    void AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TStockItem>& AItem);
    // Mark, the load procedure, sweep: without a procedure the grid ends empty.
    void LoadData() override;
    void DebugLogs(const std::string&) override {}

    int DataId() const { return FDataId; }
    const TLoadProc& LoadProc() const { return FLoadProc; }

  protected:
    bool KeepsItems() const override { return false; }

  private:
    int FDataId;
    TLoadProc FLoadProc;
};

}  // namespace varnok
