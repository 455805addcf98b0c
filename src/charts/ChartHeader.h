#pragma once
// The chart window's figures about its stock that are not the chart: the figure grid above the chart
// (price, change, volume, supply, market cap, reserve and debt ratios, capital, market, three scores),
// the four valuation labels beside the search box, and the watch-list star that adds the stock to the
// first watch group or takes it out.

#include <QLabel>
#include <QObject>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "datastore/StockItem.h"

class QToolButton;

namespace varnok {

// The background of the empty score look ($00BBGGRR).
inline constexpr uint32_t kEmptyScoreColor = 0x00444444;

class TChartHeader : public QObject {
  public:
    // The value labels of the figure grid, in caption order ("현재가" .. "차트점수").
    static constexpr int kFigureCount = 14;
    static constexpr int kScoreFirst = 11;  // V12Label .. V14Label are the scores
    // The watch group the star adds to.
    static constexpr int kWatchStockDataId = 5100;

    // Builds the figure grid in ATopInfoParent and the valuation labels and the star in AValuationParent.
    TChartHeader(QWidget* ATopInfoParent, QWidget* AValuationParent);

    QWidget* TopInfoPanel() const { return FTopInfoPanel; }
    QWidget* ValuationPanel() const { return FValuationPanel; }
    // V1Label .. V14Label by number (1-based).
    QLabel* ValueLabel(int ANumber) const { return FValues.at(static_cast<size_t>(ANumber - 1)); }
    QLabel* PBRLabel() const { return FValuation[0]; }
    QLabel* PERLabel() const { return FValuation[1]; }
    QLabel* ROELabel() const { return FValuation[2]; }
    QLabel* ShortSellingLabel() const { return FValuation[3]; }
    QToolButton* WatchStar() const { return FWatchStar; }

    // Fills the figure labels (scores aside) and the valuation labels from the stock, or blanks them
    // all (scores too, keeping their colours) without a stock or its standard price.
    void UpdateFigures(const std::shared_ptr<TStockItem>& AItem);
    // The three scores in the score look, or the empty look without a stock or with AReset.
    void UpdateScores(const std::shared_ptr<TStockItem>& AItem, bool AReset);
    // The star's picture for the stock: watched or not (nothing while the pictures are missing).
    void RefreshWatchStar(const std::string& AStockCode);
    bool WatchStarOn() const { return FWatchStarOn; }
    // The star's click: removal requests for every row of the stock in the watch group, from the last
    // row up, or one insert at the group's end when no row holds it. The star follows the server's
    // answer, not the click.
    static void ToggleWatchStock(const std::string& AStockCode);

  private:
    void SetScoreLook(QLabel* ALabel, bool AEmpty, double AScore);

    QWidget* FTopInfoPanel = nullptr;
    QWidget* FValuationPanel = nullptr;
    std::array<QLabel*, kFigureCount> FValues{};
    std::array<QLabel*, 4> FValuation{};
    QToolButton* FWatchStar = nullptr;
    bool FWatchStarOn = false;
};

}  // namespace varnok
