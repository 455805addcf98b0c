#pragma once
// What the tests of the chart windows on the real browser engine share: the content server with its
// real chart pages, the stock they chart, day candles up to today, and the page probe
// (kit/PageProbe.h).

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "datastore/StockItems.h"
#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/PageProbe.h"

namespace varnok::testkit {

// ACount day candles of weekdays up to today, a gentle walk around 70,000 won; AWideTails lengthens the
// tails by a few hundred won more.
inline TJson ChartDayCandles(int ACount, bool AWideTails = false) {
    TJson candles = TJson::array();
    std::vector<TDateTime> days;
    for (TDateTime day = Today(); static_cast<int>(days.size()) < ACount; day -= 1) {
        const int dow = static_cast<int>(day) % 7;  // 0 Saturday, 1 Sunday
        if (dow != 0 && dow != 1) days.insert(days.begin(), day);
    }
    int close = 70000;
    for (size_t i = 0; i < days.size(); ++i) {
        const int open = close + static_cast<int>((i * 37) % 900) - 450;
        close = open + static_cast<int>((i * 53) % 1500) - 700;
        const int high = std::max(open, close) + 300 + (AWideTails ? static_cast<int>((i * 11) % 400) : 0);
        const int low = std::min(open, close) - 300 - (AWideTails ? static_cast<int>((i * 17) % 400) : 0);
        const uint64_t volume = 1000000 + (i * 7919) % 800000;
        candles.push_back(
            TJson::array({DateToUnix(days[i]), open, high, low, close, volume, volume * close}));
    }
    return candles;
}

// Puts a KOSPI stock in the stock master at APrice; gives its entry.
inline std::shared_ptr<TStockItem> PutKospiStock(const std::string& ACode, const std::string& AName,
                                                 int APrice) {
    auto item = StockItems().StockItem(ACode, true);
    TStockData data;
    data.S = ACode;
    data.N = AName;
    data.MT = TMarketType::mtKOSPI;
    data.SP = APrice;
    item->SetStockData(data);
    return item;
}

// Starts the content server and points the settings at it; puts 005930 삼성전자 in the stock master.
// Gives the master entry (null when the server did not start; the failure is reported).
inline std::shared_ptr<TStockItem> StartChartPages(LocalServer& AContent) {
    EXPECT_TRUE(AContent.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
        << AContent.Output();
    if (!AContent.Running()) return nullptr;
    MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(AContent.Port());
    return PutKospiStock("005930", "삼성전자", 70000);
}

// How many pixels of a picture of a chart page have the colour of a rising or a falling candle (the
// page draws nothing else in them while it has no chart).
inline int CandlePixels(const QImage& APicture) {
    const QImage image = APicture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            count +=
                pixel == (qRgb(0xe2, 0x29, 0x26) & 0xFFFFFF) || pixel == (qRgb(0x12, 0x61, 0xc4) & 0xFFFFFF);
        }
    return count;
}

// Pictures of a chart page taken by APicture at every turn of the main loop from now (the first before
// any event) until ASettled holds (30 s at most), then ten more a tenth of a second apart: whether it
// settled, how many pictures, and how many of them had candles.
struct TCandleLook {
    bool Settled = false;
    int Pictures = 0;
    int WithCandles = 0;
};
inline TCandleLook LookForCandles(const std::function<QImage()>& APicture,
                                  const std::function<bool()>& ASettled) {
    TCandleLook look;
    const auto take = [&] {
        ++look.Pictures;
        if (CandlePixels(APicture()) > 0) ++look.WithCandles;
    };
    take();
    look.Settled = ProcessEventsUntil(
        [&] {
            take();
            return ASettled();
        },
        30000);
    for (int i = 0; look.Settled && i < 10; ++i) {
        RunEventsFor(100);
        take();
    }
    return look;
}

// A chart page's expression of what it says over its chart: its notice's words while they show, else "".
inline const char* const kChartNotice =
    "(function () { var n = document.getElementById('notice');"
    " return n && !n.classList.contains('hidden') ? n.textContent : ''; })()";
// The waiting words of the chart pages, while the chart they are to draw has not come.
inline const char* const kChartWaitingWords = "차트 데이터를 기다리는 중입니다";

// What a chart page shows while its chart has not come: its waiting words, and nothing of AOld (codes,
// names) in its header, its legend or its title.
inline void ExpectWaitingWithNothingOf(PageProbe& AProbe, const std::vector<std::string>& AOld) {
    EXPECT_EQ(AProbe.Ask(kChartNotice), kChartWaitingWords);
    const std::string shown =
        AProbe
            .Ask(
                "[document.getElementById('top').textContent, document.getElementById('legend').textContent,"
                " document.title]")
            .dump();
    for (const std::string& old : AOld) EXPECT_EQ(shown.find(old), std::string::npos) << shown;
}

// Whether the sheet the page host puts over a view it has emptied shows on AView.
inline bool PageSheetShown(const QWidget* AView) {
    const QWidget* sheet = AView->findChild<QWidget*>("PageCover");
    return sheet && sheet->isVisible();
}

}  // namespace varnok::testkit
