/*
 * Builds JSON arrays for stocks and signal entries, loads the stocks into the shared stock master,
 * and turns painted widgets into images to measure or keep. StockFullJA supplies each element of
 * the list LoadStocks hands over. Fields are found by position, so their order matters. Grab's
 * image can go to CountInCell or SavePicture.
 */
#include "kit/widgets/GridTestKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>

#include "datastore/StockItems.h"
#include "foundation/Core.h"

namespace varnok::testkit {

TJson StockFullJA(const TestStock& S) {
    const double t = Now();
    const int open = S.Open ? S.Open : S.StdPrice;
    // High and low span only open and close: with Open 0, StdPrice 10000 and Close 10500, they are
    // 10500 and 10000.
    const int hi = std::max(open, S.Close), lo = std::min(open, S.Close);
    // Integer arithmetic drops fractions: 10005 gives an upper limit of 13006.
    const int up = S.StdPrice * 13 / 10, dp = S.StdPrice * 7 / 10;
    TJson candle = {t, open, hi, lo, S.Close, S.Volume, S.Volume * static_cast<uint64_t>(S.Close)};
    TJson highs = TJson::array();
    for (int i = 0; i < 18; ++i) highs.push_back(0);
    highs[0] = S.StdPrice * 12 / 10;  // 26-week high
    highs[2] = S.StdPrice * 14 / 10;  // 52-week high
    highs[6] = S.StdPrice * 6 / 10;   // 52-week low
    return TJson{S.Code,
                 S.Name,
                 candle,
                 S.Market,
                 S.StdPrice,
                 S.StdPrice,
                 up,
                 dp,
                 0,
                 0,
                 0,
                 0,
                 0,
                 highs,
                 TJson{10000, 500, "", 100, 0.0, 0.0, 0.0, 0, 0},
                 TJson::array(),
                 TJson{S.Code, std::floor(t), S.F + S.K, S.F, S.K, S.M, 0.0},
                 TJson{0, 0},
                 TJson{10.0, 20.0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                 TJson{0, 0},
                 TJson{0, 0, 0, 0, 0, 0}};
}

void LoadStocks(const std::vector<TestStock>& AStocks) {
    TJson list = TJson::array();
    for (const auto& s : AStocks) list.push_back(StockFullJA(s));
    // One call takes the whole list, so a case passes all its stocks together.
    StockItems().FromJA(list);
}

TJson SPLogicJA(const std::string& ACode, double AF, double AK, double AM, int AFilterMask) {
    // The total is AF + AK, so 3 and 4 give 7; floor keeps only the whole part of Now().
    return TJson{ACode, TJson{ACode, std::floor(Now()), AF + AK, AF, AK, AM, 0.0},
                 TJson{AFilterMask, 0, 0, 0, 1}};
}

TJson VPLogicJA(const std::string& ACode, int AFilterMask) {
    return TJson{ACode, TJson{AFilterMask, 0, 0, 0, 1}};
}

QImage Grab(QWidget* AWidget) {
    // Runs pending events first, so that queued changes reach the picture.
    QCoreApplication::processEvents();
    return AWidget->grab().toImage();
}

int CountInCell(const QImage& AImage, const QRect& ACell, const QColor& AColor, int ATolerance) {
    int n = 0;
    // QRect's bottom() is top + height - 1, so a 20-pixel-high cell at 0 is read from 2 to 17. The
    // cell is in image pixels, which match widget coordinates only at a device pixel ratio of 1.
    for (int y = ACell.top() + 2; y < ACell.bottom() - 1; ++y)
        for (int x = ACell.left() + 2; x < ACell.right() - 1; ++x) {
            const QColor c = AImage.pixelColor(x, y);
            n += std::abs(c.red() - AColor.red()) <= ATolerance &&
                 std::abs(c.green() - AColor.green()) <= ATolerance &&
                 std::abs(c.blue() - AColor.blue()) <= ATolerance;
        }
    return n;
}

std::string SavePicture(const QImage& AImage, const std::string& AName) {
    const std::string dir = std::filesystem::current_path().string() + "/pictures";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + AName + ".png";
    AImage.save(QString::fromStdString(path));
    return path;
}

}  // namespace varnok::testkit
