#pragma once
// The order screen's quote displays: the quote title and company line above the chart, the order
// book's header line and the quote grid beside it, the call-auction panel, the execution-strength bar
// and the two connection labels. The screen feeds them from the stock master and the broker session;
// the view only draws what it is given.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "broker/CheItems.h"
#include "broker/OpenApiEnums.h"
#include "foundation/DataTypes.h"

class QLabel;
class QWidget;

namespace varnok {

class TTradeItem;
class THogaLines;
class TStockItem;

class TTorvQuoteView : public QObject {
  public:
    // The widgets are made with AParent as parent; the screen lays them out.
    explicit TTorvQuoteView(QWidget* AParent);
    ~TTorvQuoteView() override;
    TTorvQuoteView(const TTorvQuoteView&) = delete;
    TTorvQuoteView& operator=(const TTorvQuoteView&) = delete;

    QWidget* SiseTitlePanel() const;  // 56 high
    QWidget* SiseSubPanel() const;    // 28 high
    // The order book's header line: price, change, rate, volume, stock name, connection label.
    QWidget* HogaHeaderPanel() const;
    QWidget* QuoteGridPanel() const;
    QWidget* DongsiHogaPanel() const;
    QWidget* CheProgressBar() const;
    // The account line's connection label (the header's copy is inside HogaHeaderPanel).
    QLabel* ConnStatusLabel() const;
    // The stock name in the order book's header line; the screen writes it with the other names.
    QLabel* HogaStockNameLabel() const;

    // A click on one of the price labels: the label's text, for the order panels.
    std::function<void(const QString& AText)> OnPriceLabelClick;
    // When the window was last activated: the strength bar moves only on a day it was.
    std::function<TDateTime()> LastActivateTime;
    // The clock (tests inject one).
    std::function<TDateTime()> Now;

    void UpdateTradeItemUI(const TTradeItem* ATradeItem, const TStockItem* AStockItem, const TCheItem& ATick);
    void ClearTradeItemUI();
    // The stock-master columns and the company line; with a trade item only the company line.
    void UpdateStockItemUI(const TStockItem* AStockItem, bool AHasTradeItem);
    void UpdateCheSpectrum(int64_t AVolume, TCheType AKind);
    // The shown stock's order book: the call-auction panel.
    void UpdateDongsiHoga(const THogaLines& AHogaLines, const TTradeItem* ATradeItem);
    void UpdateConnStatus(TConnOpenApiStatus AStatus);
    // No connection to speak of (no broker logged in yet): both connection labels go.
    void ClearConnStatus();

    // The market capitalisation (in units of 100,000,000 won) in Korean units: "418조 4,817억".
    static std::string MarketCapText(int64_t AEok);
    // The strength bar's position for a tick; -1 when the bar stays.
    static int CheSpectrumPosition(int64_t AVolume, TCheType AKind);
    // The colour ($00BBGGRR) the strength bar is painted in at a position with the kind of the last tick
    // as tag (1 sell, 2 buy); none where the bar keeps its own colour.
    static std::optional<uint32_t> CheSpectrumColor(int APosition, int ATag);
    // What the strength bar shows: its position (beyond 150 when the tick was that large; drawn full) and
    // its tag.
    int CheSpectrumBarPosition() const;
    int CheSpectrumBarTag() const;

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace varnok
