#pragma once
// The sector-code box of the index windows: the stock-code box with the sectors of one market, a code
// of two characters (KOSPI) or three (KOSDAQ), and the sector list under it in place of the picker.

#include <functional>
#include <string>

#include "charts/UpjongList.h"
#include "gridkit/StockCodeBox.h"

namespace varnok {

class TUpjongCodeBox : public TStockCodeBox {
    Q_OBJECT
  public:
    // AListOwner: the window the list shows in (its client coordinates).
    TUpjongCodeBox(QWidget* AParent, QWidget* AListOwner);
    ~TUpjongCodeBox() override;

    std::function<TMarketType()> Market;
    std::function<void(const TUpjongItemPtr& AItem)> OnUpjongPicked;

    // The typed sector of the market; null when the text is no whole code of it.
    TUpjongItemPtr TypedUpjong() const;
    TUpjongListForm* List() const { return FList.IfAny(); }
    void FreeList();

    bool PickerShowing() const override;
    void ShowPicker(const std::string& AText) override;
    void MovePicker(bool AUp) override;
    void PickAndClose() override;
    void ClosePicker() override;

  protected:
    bool IsWholeCode(const std::string& AText) const override;

  private:
    TMarketType MarketType() const { return Market ? Market() : TMarketType::mtNone; }

    QWidget* FListOwner = nullptr;
    TFormSlot<TUpjongListForm> FList;
};

}  // namespace varnok
