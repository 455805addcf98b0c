#pragma once
// The two small dialogs of the watch-list window: the text of a blank row ("빈줄 설정") and the buy
// price of a stock, whose arrows step by the exchange's tick of the price shown.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <memory>
#include <string>

#include "itemlists/WatchStockRecords.h"

namespace varnok {

class TStockItem;

// Centres ADialog over AControl (the control's screen origin plus half the difference of the widths,
// and of the heights).
void CentreOver(QWidget* ADialog, const QWidget* AControl);

class TWatchStocksBlankSettingsForm : public QDialog {
    Q_OBJECT
  public:
    // The trimmed text and the result: 1 for "확인", 2 otherwise.
    using TCallback = std::function<void(const std::string& AText, int AModalResult)>;
    static constexpr int mrOk = 1, mrCancel = 2;

    explicit TWatchStocksBlankSettingsForm(QWidget* AParent = nullptr);

    // Centred over the control, the trimmed text in the edit, shown modally; then the callback.
    static void ShowForm(QWidget* ABaseWinControl, const std::string& ABlankText, const TCallback& ACallback);

    QLineEdit* BlankEdit() const { return FEdit; }
    QPushButton* OKButton() const { return FOK; }
    QPushButton* CancelButton() const { return FCancel; }

  private:
    QLineEdit* FEdit = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
};

// The price box: each arrow click first takes the tick of the value shown as its step.
class TTickSpinBox : public QSpinBox {
    Q_OBJECT
  public:
    using QSpinBox::QSpinBox;
    void stepBy(int ASteps) override;
};

class TWatchStockBuyAvgPriceForm : public QDialog {
    Q_OBJECT
  public:
    using TCallback = std::function<void(int32_t APrice)>;

    explicit TWatchStockBuyAvgPriceForm(QWidget* AParent = nullptr);
    ~TWatchStockBuyAvgPriceForm() override;

    // The record copied, the dialog centred over the control, the stock's name and, as the start value,
    // the buy price or (none set) the stock's current price; on "확인" the callback gets the value.
    // Answers QDialog::Rejected at once when the dialog is already showing (it comes to the front).
    static int ShowForm(QWidget* ABaseWinControl, const TWatchStockData& AData, const TCallback& ACallback);
    // The dialog while it shows; null otherwise.
    static TWatchStockBuyAvgPriceForm* Showing();

    TTickSpinBox* PriceEdit() const { return FPrice; }
    QLabel* StockNameLabel() const { return FName; }
    QPushButton* OKButton() const { return FOK; }
    QPushButton* CancelButton() const { return FCancel; }
    const TWatchStockData& Data() const { return FData; }

  protected:
    // Losing the activation closes it as cancelled.
    void changeEvent(QEvent* AEvent) override;

  private:
    TWatchStockData FData;
    std::shared_ptr<TStockItem> FStockItem;
    TTickSpinBox* FPrice = nullptr;
    QLabel* FName = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
    bool FWasActive = false;
};

}  // namespace varnok
