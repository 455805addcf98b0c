#pragma once
// Helpers of the widget tests: stocks for the stock master in the server's full form, signal items,
// and pictures of widgets.

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"

namespace varnok::testkit {

struct TestStock {
    std::string Code;
    std::string Name;
    int Market = 1;  // 1 KOSPI, 2 KOSDAQ
    int StdPrice = 10000;
    int Close = 10000;
    uint64_t Volume = 1000;
    double F = 0, K = 0, M = 0;  // supply/demand figures
    int Open = 0;                // 0: the standard price
};

// The stock's full array as the data server sends it (upper and lower limits at +-30 %).
TJson StockFullJA(const TestStock& AStock);
// Loads the stocks into the process-wide stock master (a whole-list load).
void LoadStocks(const std::vector<TestStock>& AStocks);
// A supply/demand signal entry [code, [code, date, F+K, F, K, M, R], [filter, exclude, exit, white,
// visible]].
TJson SPLogicJA(const std::string& ACode, double AF = 0, double AK = 0, double AM = 0, int AFilterMask = 2);
// A chart-capture entry [code, verdict].
TJson VPLogicJA(const std::string& ACode, int AFilterMask = 2);

// The paint passes of a widget and the region they painted, from its making to its end.
class TPaintRegions final : public QObject {
  public:
    explicit TPaintRegions(QWidget* AWidget) : FWidget(AWidget) { AWidget->installEventFilter(this); }
    ~TPaintRegions() override {
        if (FWidget) FWidget->removeEventFilter(this);
    }
    TPaintRegions(const TPaintRegions&) = delete;
    TPaintRegions& operator=(const TPaintRegions&) = delete;
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Paint) {
            ++Passes;
            Painted += static_cast<QPaintEvent*>(AEvent)->region();
        }
        return false;
    }
    void Reset() {
        Passes = 0;
        Painted = QRegion();
    }
    int Passes = 0;
    QRegion Painted;

  private:
    QWidget* FWidget;
};

// The widget painted into an image (after the pending events ran).
QImage Grab(QWidget* AWidget);
// How many pixels of the cell (inside its 2 px margin) have the colour, each channel within ATolerance.
int CountInCell(const QImage& AImage, const QRect& ACell, const QColor& AColor, int ATolerance = 8);
// Saves the image as <test output folder>/<AName>.png and gives the path.
std::string SavePicture(const QImage& AImage, const std::string& AName);

}  // namespace varnok::testkit
