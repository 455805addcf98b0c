#pragma once
// The row template of the grids that show stock rows. Each row is a TStockRow: the stock, and where the
// list keeps one, the list's element (TItem). The template gives such a grid its row callback, the
// focused row's element (or stock), and the typed element of a row, so that a grid writes only what it
// shows. TBase is the grid family's base (TStockListVST or a descendant); TItem is void for the grids
// whose rows show the stock alone, and then the callback and the focused row hand on the stock.

#include <functional>
#include <memory>

#include "gridkit/StockListVST.h"

namespace varnok {

template <class TBase, class TItem = void>
class TStockRecordVST : public TBase {
  public:
    using TItemPtr = std::shared_ptr<TItem>;
    // The row's stock and element; manual for a click, Enter or Space.
    using TClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem, const TItemPtr& AItem,
                                      bool AIsManual)>;

    using TBase::TBase;

    TClick OnClick;

    // The row's element; null for no row.
    static TItemPtr ItemOf(const TStockRow* ARow) {
        return ARow ? std::static_pointer_cast<TItem>(ARow->Item) : nullptr;
    }
    TItemPtr FocusedItem() const { return ItemOf(TBase::Row(this->FocusedNode())); }

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override {
        const TStockRow* row = TBase::Row(ANode);
        if (OnClick && row && !this->FIsDestroying) OnClick(row->StockItem, ItemOf(row), AIsManual);
    }
};

// The rows show the stock alone.
template <class TBase>
class TStockRecordVST<TBase, void> : public TBase {
  public:
    // The row's stock; manual for a click, Enter or Space.
    using TClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual)>;

    using TBase::TBase;

    TClick OnClick;

    // The focused row's stock; null for none.
    std::shared_ptr<TStockItem> FocusedItem() const {
        const TStockRow* row = TBase::Row(this->FocusedNode());
        return row ? row->StockItem : nullptr;
    }

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override {
        const TStockRow* row = TBase::Row(ANode);
        if (OnClick && row && !this->FIsDestroying) OnClick(row->StockItem, AIsManual);
    }
};

}  // namespace varnok
