/*
 * Keeps a bounded list of ticks for one item code, newest arrival on top, fed by two event
 * subscriptions. Single ticks are inserted at the top and whole lists replace the content; both
 * are dropped unless they carry the set code. Each row owns a copy of its tick, from which text,
 * colours and clicks are served.
 */
#include "trading/CheVST.h"

#include <QHeaderView>

#include "foundation/MyDebug.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

std::vector<TVSTColumn> TCheVST::Columns() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {{"체결가", 105, right, true, true},
            {"체결량", 52, right, true, true},
            {"", 14, right, true, true},
            {"등락률", 52, right, false, true}};
}

void TCheVST::ApplyColumnPositions(TVirtualStringTree* AVST) {
    if (!AVST) return;
    // The narrow untitled column sits between price and volume.
    AVST->SetColumnPosition(0, 0);
    AVST->SetColumnPosition(2, 1);
    AVST->SetColumnPosition(1, 2);
    // The header is hidden, so the titles given in Columns() do not show.
    AVST->header()->setVisible(false);
}

TCheVST::TCheVST(TVirtualStringTree* AVST, unsigned AMaxCount) : TVSTBase(AVST), FMaxCount(AMaxCount) {
    // Row order is arrival order: new ticks go in at index 0 and the oldest leave at the end,
    // which sorting would upset.
    SetAutoSortEnabled(false);
    FTickEvents = OpenApiEvents().Subscribe<TOpenApiEvent<TCheItem>>(
        this, [this](const TOpenApiEvent<TCheItem>& AEvent) {
            RunLogged("TCheVST.OnCheItemEvent", [&] {
                if (!FItemCode.empty() && AEvent.Data().ItemCode == FItemCode) AddItem(AEvent.Data());
            });
        });
    FListEvents = OpenApiEvents().Subscribe<TOpenApiEvent<TCheItemsData>>(
        this, [this](const TOpenApiEvent<TCheItemsData>& AEvent) {
            RunLogged("TCheVST.OnCheItemsDataEvent", [&] { LoadItems(AEvent.Data()); });
        });
}

TCheVST::~TCheVST() {
    // Ended while the members and the base are still whole, since both handlers call into this
    // object.
    FTickEvents.Reset();
    FListEvents.Reset();
}

void TCheVST::SetItemCode(const std::string& AValue) {
    // Setting the same code again keeps the rows; a different one empties them, so ticks of two
    // items never mix. With an empty code, incoming ticks and lists are ignored.
    if (AValue == FItemCode) return;
    Clear();
    FItemCode = AValue;
}

void TCheVST::AddItem(const TCheItem& ACheItem) {
    // Without this exit a limit of 0 would keep the loop below running on an empty list, where
    // there is no last node to take. With a limit of 3 and three rows, the last is deleted and the
    // new one becomes the first.
    if (FMaxCount == 0) return;
    const TVSTUpdateScope update(*this);
    while (static_cast<unsigned>(NodeCount()) >= FMaxCount) DeleteNode(Nodes().back());
    InsertChild(nullptr, 0, std::make_shared<TNodeData>(TNodeData{ACheItem}));
}

void TCheVST::LoadItems(const TCheItemsData& AData) {
    if (FItemCode.empty() || AData.StockCode != FItemCode) return;
    {
        const TVSTUpdateScope update(*this);
        Clear();
        // Walked backwards because AddItem() puts each tick on top: A, B, C go in as C, B, A and
        // read A, B, C. With a limit of 2, C is pushed out again, so the front of the array is
        // what remains.
        for (auto it = AData.Arrays.rbegin(); it != AData.Arrays.rend(); ++it) AddItem(*it);
    }
    // Placed after the inner block so that the update scope has closed before the view is
    // refreshed.
    RefreshTreeview();
}

void TCheVST::IterSelectedNodes(const TIter& AIter) {
    if (!AIter || !VST() || !VST()->selectionModel()) return;
    FlushRowChanges();  // the selection is kept by index: the view has to know where the rows are
    for (PVirtualNode n : Nodes()) {
        if (!VST()->selectionModel()->isRowSelected(n->Index, {})) continue;
        // Reset for each row; the callback sets it to true to stop the walk after the current one.
        bool abort = false;
        AIter(n, NodeData<TNodeData>(n)->CheItem, abort);
        if (abort) break;
    }
}

const TCheItem* TCheVST::CheItemOf(PVirtualNode ANode) {
    const TNodeData* data = NodeData<TNodeData>(ANode);
    return data ? &data->CheItem : nullptr;
}

void TCheVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    const TCheItem* tick = CheItemOf(ANode);
    if (!tick) return;
    switch (AColumn) {
        case 0:
            ACellText = GetCommaValueText(static_cast<double>(tick->CurrPrice), 0, false);
            break;
        case 1:
            ACellText = GetCommaValueText(static_cast<double>(tick->CVolume), 0, false);
            break;
        case 2:
            ACellText = tick->CheTimeText();
            break;
        case 3:
            ACellText = GetCommaValueText(tick->ChangeRate, 1, false, "%");
            break;
        default:
            break;
    }
}

void TCheVST::VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, TVSTTextType ATextType) {
    const TCheItem* tick = CheItemOf(ANode);
    if (!tick || ATextType != TVSTTextType::ttNormal) return;
    switch (AColumn) {
        case 0:
            // Coloured by the distance from StdPrice: 10100 against 10000 passes +100, and 9900
            // passes -100.
            MyPaintText(ACanvas, static_cast<double>(tick->CurrPrice - tick->StdPrice));
            break;
        case 1:
            // A tick with no side skips the call and keeps the canvas as it was handed in.
            if (tick->CheType != TCheType::ctNone)
                MyPaintText(ACanvas, tick->CheType == TCheType::ctBuy, tick->CheType == TCheType::ctSell);
            break;
        case 3:
            MyPaintText(ACanvas, tick->ChangeRate);
            break;
        default:
            break;
    }
}

void TCheVST::VSTNodeClick(PVirtualNode ANode, int) {
    if (OnCheItemClick)
        if (const TCheItem* tick = CheItemOf(ANode)) OnCheItemClick(*tick);
}

}  // namespace varnok
