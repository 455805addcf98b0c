#pragma once
// The order screen's buy and sell panels and its message line. The panels send orders for the shown
// stock to the current broker session and cancel unfilled orders; what the session answers reaches the
// message line. The screen places the three widgets and tells the panels the prices the user clicks.
//
// An order leaves a panel at most once per press: from the request until the session answers (or the
// answer time-out passes) the panel's send button is off and a further press or Enter does nothing.
// Every press ends in words on the message line: sent, refused and why, or not sent and why; a press
// that places no order keeps the typed price and quantity.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "broker/OpenApiEnums.h"
#include "trading/OrderAccount.h"

class QLabel;
class QWidget;

namespace varnok {

class TTradeItem;
class TMicheItem;

class TTorvOrderEntry : public QObject {
  public:
    // What the panels ask of the screen that holds them.
    struct THost {
        // The session's trade item of the shown stock; null when the session does not know it.
        std::function<std::shared_ptr<TTradeItem>()> TradeItem;
        // The shown stock's code.
        std::function<std::string()> StockCode;
        // Switches the screen to a stock (a cancelled order's stock).
        std::function<void(const std::string& AStockCode)> ChangeStockCode;
        // The screen's account line: the account its orders go out on and its password state. It
        // outlives the panels.
        IOrderAccount* Account = nullptr;
        // The sellable quantity of the shown stock on that account, as the screen shows it with the
        // account's other figures (none: 0).
        std::function<int64_t()> SellableQty;
    };

    // The widgets are made with AParent as parent; the screen lays them out.
    TTorvOrderEntry(QWidget* AParent, THost AHost);
    ~TTorvOrderEntry() override;
    TTorvOrderEntry(const TTorvOrderEntry&) = delete;
    TTorvOrderEntry& operator=(const TTorvOrderEntry&) = delete;

    QWidget* BuyPanel() const;
    QWidget* SellPanel() const;
    // The message line with its clear button.
    QWidget* MessageLine() const;

    void ResetBuyPanel(bool AWithPrice);
    void ResetSellPanel(bool AWithPrice);
    void SetBuyPrice(bool AForce, int64_t APrice);
    void SetSellPrice(bool AForce, int64_t APrice);
    void SetOrderPrices(bool AForce, int64_t APrice);
    // A click on a price label of the quote: its text without "," as a number (0 when it is none).
    void SetOrderPricesFromText(const QString& AText);
    // The buy side's available cash and the sell side's sellable quantity.
    void SetBuyAvailable(int64_t ACashAmt);
    void SetSellAvailable(int64_t AQty);
    // The shown stock's trade item was added or updated: price boxes that are enabled and hold 0 take
    // ACurrPrice.
    void FillEmptyPrices(int64_t ACurrPrice);
    // The cancel cell of the unfilled-order grid.
    void CancelOrder(const std::shared_ptr<TMicheItem>& AMicheItem);
    // Words on the message line, of the account the screen shows now.
    void ShowTradeMsg(const std::string& AText, bool AIsError);
    // The screen shows an account: words of another account it showed before leave the line.
    void AccountShown();

    // --- beyond what the screen needs: the panels' own actions and state ---

    // The send and reset buttons (the screen may bind keys to them).
    void BuyOrderExecute();
    void SellOrderExecute();
    void BuyInitExecute() { ResetBuyPanel(true); }
    void SellInitExecute() { ResetSellPanel(true); }
    // The checked contract type of a panel; ctLimit when none is checked.
    TOrderContractType GetBuyContractType() const;
    TOrderContractType GetSellContractType() const;
    // Checks the radio of ctLimit, ctMarket or ctAfterClosed1; other types are ignored.
    void SetBuyContractType(TOrderContractType AValue);
    void SetSellContractType(TOrderContractType AValue);
    // Whether a side's order waits for the session's answer (its send button is off meanwhile).
    bool IsBuyOrderPending() const;
    bool IsSellOrderPending() const;
    // How long a side waits for the session's answer before its send button comes back; 0 (the
    // default) takes twice the session's stale-request interval, by which the session has answered
    // every order it sent, if only with "outcome unknown".
    void SetOrderAnswerTimeoutMs(int AMs);
    QLabel* TradeMsgLabel() const;

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace varnok
