// What the user sees: the supply/demand grid painted at t0, 500 ms and 60001 ms after a pushed signal,
// saved as PNG files in the test's output folder ("pictures/") and checked pixel by pixel.
#include <QImage>
#include <memory>

#include "GridTestFixture.h"
#include "gridkit/VSTPaint.h"
#include "listscreens/SPLogicVST.h"

using namespace varnok;
using testkit::CountInCell;
using testkit::SPLogicJA;
using testkit::VPLogicJA;

namespace {

class PictureTest : public testkit::GridTestBase {};

QColor Rgb(TColor AColor) {
    return ToQColor(AColor);
}

TEST_F(PictureTest, HighlightFlashUpperLimitCandleAndRowLine) {
    std::unique_ptr<TVirtualStringTree> tree(NewStockRowTree(TStockRowLayout::srlSignal));
    tree->resize(640, 200);
    tree->show();
    TSPLogicVST grid(tree.get());
    // Loaded rows carry no highlight; the pushed one does.
    SPLogicItems().FromJA(
        TJson::array({SPLogicJA("000660"), SPLogicJA("035720"), SPLogicJA("247540"), SPLogicJA("091990")}));
    PushSP(SPLogicJA("005930", 100));
    PushVP(VPLogicJA("005930"));  // also a chart-capture signal: the pale green mark once the red is gone
    // A tick for 000660 now: its close and volume cells flash from 1 ms to 1000 ms after it.
    auto stock = StockItems().Find("000660");
    TNetCheData tick;
    tick.SC = "000660";
    tick.Candle = stock->Candle();
    tick.Candle.C += 500;
    tick.Candle.H = std::max(tick.Candle.H, tick.Candle.C);
    tick.Candle.V += 10;
    StockItems().UpdateCheData(tick);
    grid.SortVST(true);

    const auto cell = [&](const char* ACode, int AColumn) {
        return grid.CellRect(grid.NodeOfCode(ACode), AColumn);
    };
    const QColor red = Rgb(kUpColor), flash = Rgb(0x00E3FAFF), mark = Rgb(0x00DCF3D8);
    const auto shot = [&](const char* AName) {
        const QImage image = testkit::Grab(tree->viewport());
        testkit::SavePicture(image, std::string("PictureTest_") + AName);
        return image;
    };

    const QImage t0 = shot("t0");
    const QRect name = cell("005930", stdcol::Name);
    EXPECT_GT(CountInCell(t0, name, red), name.width() * name.height() / 2)
        << "the new row's name cell is red";
    EXPECT_EQ(CountInCell(t0, cell("000660", stdcol::Close), flash), 0) << "no flash 0 ms after the tick";
    // 035720 trades at its upper limit: its change-rate cell is filled red, the text white.
    const QRect limit = cell("035720", stdcol::ChangeRate);
    EXPECT_GT(CountInCell(t0, limit, red), limit.width() * limit.height() / 2);
    EXPECT_GT(CountInCell(t0, limit, Qt::white), 0);
    // Rising candles of the day in red.
    EXPECT_GT(CountInCell(t0, cell("247540", stdcol::DayCandle), red), 0);

    Clock.AdvanceMs(500);
    const QImage t500 = shot("t500");
    const QRect close = cell("000660", stdcol::Close);
    EXPECT_GT(CountInCell(t500, close, flash), close.width() * close.height() / 3) << "flash at 500 ms";
    EXPECT_GT(CountInCell(t500, cell("000660", stdcol::Volume), flash), 0);
    EXPECT_GT(CountInCell(t500, name, red), name.width() * name.height() / 2) << "still red at 500 ms";

    Clock.AdvanceMs(501);
    const QImage t1001 = shot("t1001");
    EXPECT_EQ(CountInCell(t1001, close, flash), 0) << "no flash 1001 ms after the tick";

    Clock.AdvanceMs(60001 - 1001);
    const QImage t60001 = shot("t60001");
    EXPECT_EQ(CountInCell(t60001, name, red), 0) << "no red 60001 ms after the push";
    EXPECT_GT(CountInCell(t60001, name, mark), name.width() * name.height() / 2) << "the chart-capture mark";

    // The fifth row ends with a grey line across its cells.
    const QRect fifth = grid.CellRect(grid.Nodes()[4], stdcol::Close);
    EXPECT_EQ(t60001.pixelColor(fifth.center().x(), fifth.bottom()), Rgb(0x00A2A2A2));
}

}  // namespace
