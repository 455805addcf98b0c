#pragma once
// The latest ticks of the order screen's stock, newest on top, at most MaxCount rows. Each row keeps
// its own copy of the tick.

#include <functional>
#include <string>
#include <vector>

#include "broker/CheItems.h"
#include "foundation/OpenApiEvents.h"
#include "gridkit/VSTBase.h"

namespace varnok {

class TCheVST : public TVSTBase {
  public:
    struct TNodeData {
        TCheItem CheItem;
    };
    using TCheVSTClick = std::function<void(const TCheItem& ACheItem)>;
    using TIter = std::function<void(PVirtualNode ANode, const TCheItem& ACheItem, bool& AAbort)>;

    // Price, volume and time as the order screen designs them (header hidden), and the change rate.
    static std::vector<TVSTColumn> Columns();
    static void ApplyColumnPositions(TVirtualStringTree* AVST);

    TCheVST(TVirtualStringTree* AVST, unsigned AMaxCount);
    ~TCheVST() override;

    const std::string& ItemCode() const { return FItemCode; }
    // A new code empties the grid.
    void SetItemCode(const std::string& AValue);
    unsigned MaxCount() const { return FMaxCount; }
    // Puts the tick on top, dropping the oldest row when the grid is full.
    void AddItem(const TCheItem& ACheItem);
    // A list of recent ticks of the shown stock, newest first, replaces the rows.
    void LoadItems(const TCheItemsData& AData);
    void IterSelectedNodes(const TIter& AIter);
    static const TCheItem* CheItemOf(PVirtualNode ANode);

    TCheVSTClick OnCheItemClick;

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, TVSTTextType ATextType) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;

  private:
    std::string FItemCode;
    unsigned FMaxCount;
    TEventSubscription FTickEvents, FListEvents;
};

}  // namespace varnok
