// The stock chart window on the real browser engine and the content server's real chart page: the day
// candles handed to the window reach the page and are drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartCore.h"
#include "charts/ChartForm.h"
#include "datastore/StockItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "kit/ChartPageKit.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"

namespace varnok {
namespace {

class WebEngineChartForm : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(testkit::StartChartPages(Content)); }
    void TearDown() override { Form.reset(); }

    TJson Ask(const std::string& AExpression) { return Probe.Ask(AExpression); }
    // Whether the last full chart the page took has ACount candles (waits for it).
    bool FullChartDrawn(int ACount) {
        return testkit::ProcessEventsUntil(
            [&] {
                const TJson calls = Ask("window.__calls.filter(function (c) { return c.cmd === 232; })");
                return !calls.empty() && calls.back()["n"] == ACount;
            },
            30000);
    }
    // A chart window of the pool with the probe on its page; false without a browser engine.
    bool OpenForm() {
        Form = std::make_unique<TChartForm>(nullptr, 0, &Core);
        Core.AddForm(Form.get());
        Form->resize(900, 560);
        if (!Form->PageHost()) return false;
        Probe.Attach(Form->PageHost());
        return true;
    }

    testkit::TempBaseDir Base;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    testkit::LocalServer Content;
    TChartCore Core{false};
    std::unique_ptr<TChartForm> Form;
    testkit::PageProbe Probe;
};

TEST_F(WebEngineChartForm, TheStocksCandlesAreDrawnByTheRealPage) {
    ASSERT_TRUE(OpenForm()) << "no browser engine here";

    Form->ShowForm("005930", false);
    EXPECT_FALSE(Form->isVisible());
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgDayCandles("005930", "삼성전자", testkit::ChartDayCandles(120)));
    EXPECT_TRUE(Form->isVisible());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    EXPECT_EQ(Ask("location.href").get<std::string>(), Form->WebChartURL());
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            const TJson calls = Ask("window.__calls.filter(function (c) { return c.cmd === 232; })");
            return calls.size() == 1 && calls[0]["n"] == 120;
        },
        30000));
    EXPECT_FALSE(Form->DeferLoadJATimerActive());

    // A picture of the window for a person to look at, when asked for.
    const QByteArray png = qgetenv("VARNOK_CHART_FORM_PNG");
    if (!png.isEmpty()) {
        testkit::RunEventsFor(1500);
        EXPECT_TRUE(Form->grab().save(QString::fromLocal8Bit(png), "PNG"));
    }
}

// A window closed and shown again for another stock: its page empties itself as the window closes and,
// shown again, is the same document (no load) showing nothing of the last stock, then draws the next
// stock only. A page that cannot empty itself loads anew and shows the same nothing. The window's very
// first picture as it shows again holds nothing of the last stock either: a hidden page draws no frame,
// and its view would show the last one it drew.
TEST_F(WebEngineChartForm, AClosedWindowShownAgainTakesTheNextStockOnItsEmptiedPageWithoutALoad) {
    testkit::PutKospiStock("000660", "SK하이닉스", 120000);
    const std::string kShown =
        "{name: document.getElementById('name').textContent, code: "
        "document.getElementById('code').textContent,"
        " price: document.getElementById('price').textContent,"
        " legend: document.getElementById('legend').textContent, title: document.title,"
        " calls: window.__calls.length}";
    // The page's part of a picture of the window.
    const auto pagePart = [&](const QImage& AWindow) {
        const QWidget* view = Form->PageHost()->Widget();
        return AWindow.copy(QRect(view->mapTo(Form.get(), QPoint(0, 0)), view->size()))
            .convertToFormat(QImage::Format_RGB32);
    };
    // Once the page has drawn two frames since it was asked.
    const auto framesDrawn = [&] {
        const size_t seen = Probe.Seen.size();
        Form->PageHost()->RunScript(
            "requestAnimationFrame(function () { requestAnimationFrame(function () {"
            " window.chrome.webview.postMessage({framesDrawn: 1}); }); })");
        return testkit::ProcessEventsUntil(
            [&] {
                return std::any_of(Probe.Seen.begin() + static_cast<std::ptrdiff_t>(seen), Probe.Seen.end(),
                                   [](const std::string& AText) { return AText == R"({"framesDrawn":1})"; });
            },
            30000);
    };
    std::vector<std::string> shownAgain;
    ASSERT_TRUE(OpenForm()) << "no browser engine here";
    for (const bool resets : {true, false}) {
        SCOPED_TRACE(resets ? "the page resets" : "the page cannot reset");
        Form->ShowForm("005930", false);
        TMessageManager::DefaultManager().SendMessage(
            nullptr, TMsgDayCandles("005930", "삼성전자", testkit::ChartDayCandles(120)));
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
        ASSERT_TRUE(FullChartDrawn(120));
        Ask(resets ? "window.__sameDocument = 1"
                   : "(window.__sameDocument = 1, window.chrome.webview.setReset(null), 1)");

        ASSERT_TRUE(framesDrawn());
        const QImage last = pagePart(Form->grab().toImage());

        Form->close();
        Form->show();
        const QImage first = pagePart(Form->grab().toImage());
        EXPECT_EQ(Form->StockNameLabel()->text(), QString());
        EXPECT_EQ(Form->windowTitle().indexOf(QStringLiteral("005930")), -1);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
        // The sheet over the view goes once the page has drawn what came since it was emptied: a fixed
        // number of frames after the load may come before that on a busy machine.
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] {
                const QWidget* sheet = Form->PageHost()->Widget()->findChild<QWidget*>("PageCover");
                return !sheet || sheet->isHidden();
            },
            30000))
            << "the sheet over the emptied page never went";
        ASSERT_TRUE(framesDrawn());
        const QImage emptied = pagePart(Form->grab().toImage());
        // Of the last stock's picture, only what the emptied page shows too may be in the first one (or
        // a blank sheet); the emptied page does show something.
        ASSERT_EQ(first.size(), emptied.size());
        int kept = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                const QRgb pixel = first.pixel(x, y);
                if (pixel != emptied.pixel(x, y) && pixel != qRgb(255, 255, 255) && pixel == last.pixel(x, y))
                    ++kept;
            }
        EXPECT_EQ(kept, 0) << "pixels of the last stock's chart in the first picture shown again";
        QImage blank(emptied.size(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        EXPECT_NE(emptied, blank) << "the emptied page stays under a blank sheet";
        EXPECT_EQ(Ask("window.__sameDocument === 1").get<bool>(), resets);
        const TJson shown = Ask(kShown);
        EXPECT_EQ(shown["calls"], 0);
        // Pictures of the window shown again, before the next stock's candles, when asked for.
        const QByteArray png = qgetenv("VARNOK_CHART_FORM_PNG");
        if (!png.isEmpty()) {
            testkit::RunEventsFor(800);
            EXPECT_TRUE(Form->grab().save(
                QString::fromLocal8Bit(png) + (resets ? "-reset.png" : "-loaded.png"), "PNG"));
        }
        shownAgain.push_back(shown.dump());
        for (const char* old : {"005930", "삼성전자"})
            EXPECT_EQ(shownAgain.back().find(old), std::string::npos) << shownAgain.back();

        Form->ShowForm("000660", false);
        TMessageManager::DefaultManager().SendMessage(
            nullptr, TMsgDayCandles("000660", "SK하이닉스", testkit::ChartDayCandles(60)));
        ASSERT_TRUE(FullChartDrawn(60));
        EXPECT_EQ(Ask("window.__calls.filter(function (c) { return c.cmd === 232; }).length").get<int>(), 1);
        const TJson next = Ask(kShown);
        EXPECT_EQ(next["name"], "SK하이닉스");
        EXPECT_EQ(next.dump().find("삼성전자"), std::string::npos) << next.dump();
        EXPECT_EQ(Ask("window.__sameDocument === 1").get<bool>(), resets);
    }
    EXPECT_EQ(shownAgain.front(), shownAgain.back())
        << "the emptied page shows what a page loaded anew shows";
}

// A chart switched to another stock while that stock's candles cannot come (their server down: the
// window asks and nothing answers), as the main bar's box switches it: from the switch on, no picture
// of the window's page has a candle, the page names nothing of the stock before and says that it
// waits, and the window's own caption and header name the new stock. The new stock's candles, once
// they come, are drawn under its name.
TEST_F(WebEngineChartForm, ASwitchWhoseCandlesWaitShowsNoCandleOfTheLastStockAndSaysItWaits) {
    testkit::PutKospiStock("000660", "SK하이닉스", 120000);
    ASSERT_TRUE(OpenForm()) << "no browser engine here";
    const auto pagePicture = [&] {
        const QWidget* view = Form->PageHost()->Widget();
        return Form->grab().toImage().copy(QRect(view->mapTo(Form.get(), QPoint(0, 0)), view->size()));
    };
    Form->ShowForm("005930", false);
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgDayCandles("005930", "삼성전자", testkit::ChartDayCandles(120)));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    ASSERT_TRUE(FullChartDrawn(120));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return testkit::CandlePixels(pagePicture()) > 0; }, 30000))
        << "the first stock's candles are drawn";
    Session.Requests.clear();

    Core.ShowForm("000660");
    EXPECT_EQ(Form->StockCode(), "000660");
    EXPECT_EQ(Form->windowTitle().toStdString(), "SK하이닉스(000660)");
    EXPECT_EQ(Form->StockNameLabel()->text().toStdString(), "SK하이닉스");
    // From the switch on, until the page is ready for the new stock and drawn for it, and a while longer.
    const testkit::TCandleLook look = testkit::LookForCandles(pagePicture, [&] {
        return Form->WebView2PageLoaded() && !testkit::PageSheetShown(Form->PageHost()->Widget());
    });
    ASSERT_TRUE(look.Settled);
    EXPECT_EQ(look.WithCandles, 0) << "pictures with candles after the switch, of " << look.Pictures;
    EXPECT_NE(std::find(Session.Requests.begin(), Session.Requests.end(), "DayCandles|000660"),
              Session.Requests.end())
        << "asked for, and never answered";
    testkit::ExpectWaitingWithNothingOf(Probe, {"005930", "삼성전자"});
    EXPECT_FALSE(Form->IsRealtimeDataVisible("000660"));
    // A late answer for the stock before changes nothing.
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgDayCandles("005930", "삼성전자", testkit::ChartDayCandles(120)));
    testkit::RunEventsFor(300);
    EXPECT_EQ(Ask(testkit::kChartNotice), testkit::kChartWaitingWords);

    // The link is back and the new stock's candles come.
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgDayCandles("000660", "SK하이닉스", testkit::ChartDayCandles(60)));
    ASSERT_TRUE(FullChartDrawn(60));
    EXPECT_EQ(Ask("document.getElementById('name').textContent"), "SK하이닉스");
    EXPECT_EQ(Ask(testkit::kChartNotice), "");
}

// The page draws the older days and the live day in series of their own: the real library takes the
// window's live candles (the quote's candle with every trade, one that changes nothing, the next day)
// and its series, each pair taken as one, hold what a full chart of the same days gives them.
TEST_F(WebEngineChartForm, LiveCandlesLeaveTheRealChartAsAFullChartOfTheSameDays) {
    const auto item = StockItems().Find("005930");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(OpenForm()) << "no browser engine here";
    Form->ShowForm("005930", false);
    const TJson days = testkit::ChartDayCandles(150);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgDayCandles("005930", "삼성전자", days));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            return Ask("window.__calls.filter(function (c) { return c.cmd === 232; }).length").get<int>() ==
                   1;
        },
        30000));

    const TJson& last = days.back();
    const int open = last[1].get<int>();
    int high = last[2].get<int>();
    int low = last[3].get<int>();
    uint64_t volume = last[5].get<uint64_t>();
    for (const int close : {70100, 70100, 69500, 71900, 71900, 70000}) {
        high = std::max(high, close);
        low = std::min(low, close);
        volume += 1000;
        item->SetCandle(TCandle::Create(Now(), open, high, low, close, volume, volume * close));
        TMessageManager::DefaultManager().SendMessage(
            nullptr, TMsgCheDataRemote(TNetCheData::Create("005930", Now(), close, 1000, 1, 1, 1, 1)));
        testkit::RunEventsFor(40);
    }
    // The page takes the quote with the header's refresh.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !Form->StockItemUIPending(); }));
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return Ask("document.getElementById('price').textContent").get<std::string>() == "70,000"; },
        30000));
    // The day after: the live day moves to the older days.
    const int64_t next = (static_cast<int64_t>(DateToUnix(Today())) + 3 * 86400) * 1000;
    Form->PageHost()->RunScript(R"(processApp2Web(234, {"#":"005930","+":[)" + std::to_string(next) +
                                ",70000,70500,69900,70400,500,35200000]})");
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return Ask("document.getElementById('price').textContent").get<std::string>() == "70,400"; },
        30000));
    // One series at a time: a page's message has a size bound.
    for (const std::string series : {"candles", "volume", "MA5", "MA20", "MA60", "MA120"}) {
        SCOPED_TRACE(series);
        const TJson chart = Ask("window.__test.shown().chart." + series);
        EXPECT_EQ(chart, Ask("window.__test.shown().full." + series));
        ASSERT_GE(chart.size(), 151u - (series[0] == 'M' ? std::stoul(series.substr(2)) - 1 : 0));
        if (series == "candles") {
            EXPECT_EQ(chart[chart.size() - 2][4], 70000);  // [time, open, high, low, close]
            EXPECT_EQ(chart.back()[4], 70400);
        }
    }
}

// Five years of days: the real library gets the recent days of a new stock, and the older ones once the
// view is dragged near the first of them, with the view left on the days it showed. The same days again
// (the stock's data asked for anew) leave the view where it is and hold the days from 240 before it.
TEST_F(WebEngineChartForm, TheOlderDaysJoinTheChartBeforeTheViewReachesThem) {
    MySettings().SetShowStockInfo(false);  // the company panel would narrow the chart while it runs
    ASSERT_TRUE(OpenForm()) << "no browser engine here";
    Form->ShowForm("005930", false);
    const TJson days = testkit::ChartDayCandles(1250);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgDayCandles("005930", "삼성전자", days));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return Ask("window.__calls.some(function (c) { return c.cmd === 232; })").get<bool>(); },
        30000));
    struct TStep {
        int Back;  // days the view is dragged back first
        int First, Last, Held;
        bool Again = false;  // the same days sent again first
    };
    // The view opens on the last 120 of the 480 days held; the older days join when it comes within 240
    // days of the first held day.
    for (const TStep& step :
         {TStep{0, 1130, 1249, 480}, TStep{100, 1030, 1152, 480}, TStep{50, 980, 1102, 1250},
          TStep{300, 680, 802, 1250}, TStep{0, 680, 802, 810, true}}) {
        SCOPED_TRACE(step.Back);
        SCOPED_TRACE(step.Again);
        if (step.Back) Ask("(window.__test.scrollBack(" + std::to_string(step.Back) + "), 0)");
        if (step.Again)
            TMessageManager::DefaultManager().SendMessage(nullptr,
                                                          TMsgDayCandles("005930", "삼성전자", days));
        // The window may still be laying itself out, which moves the view's first day.
        TJson view;
        testkit::ProcessEventsUntil(
            [&] {
                view = Ask("window.__test.view()");
                return view["first"] == step.First && view["held"] == step.Held;
            },
            10000);
        EXPECT_EQ(view["first"], step.First);
        EXPECT_EQ(view["last"], step.Last);
        EXPECT_EQ(view["held"], step.Held);
        // Pictures of the window at each step for a person to compare, when asked for.
        const QByteArray png = qgetenv("VARNOK_CHART_FORM_PNG");
        if (!png.isEmpty()) {
            testkit::RunEventsFor(800);
            EXPECT_TRUE(
                Form->grab().save(QString::fromLocal8Bit(png) + QString("-%1.png").arg(step.Back), "PNG"));
        }
        // What the series hold is what a full chart gives those days (compared in the page: five years
        // are more than a page's message holds).
        for (const std::string series : {"candles", "volume", "MA5", "MA120"}) {
            EXPECT_TRUE(Ask("(function (s) { return JSON.stringify(s.chart." + series +
                            ") === JSON.stringify(s.full." + series + "); })(window.__test.shown())")
                            .get<bool>())
                << series;
        }
    }
}

}  // namespace
}  // namespace varnok
