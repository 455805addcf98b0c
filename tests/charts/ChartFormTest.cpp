// The stock chart window on fake page hosts: how it switches stock, what reaches its page and when, the
// recent-stock file and the page settings file, and which windows follow the program's stock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "charts/ChartHeader.h"
#include "charts/RecentStocks.h"
#include "foundation/Core.h"
#include "foundation/FileReplace.h"
#include "foundation/Utils.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/NotSentWords.h"
#include "kit/ChartTestKit.h"
#include "kit/Kit.h"
#include "kit/ToastKit.h"
#include "uikit/ScreenMessages.h"
#include "uikit/Toast.h"
#include "uikit/WindowSight.h"

namespace varnok {
namespace {

using namespace charttest;

class ChartFormTest : public ChartFixture {
  protected:
    // A new window showing the stock's chart on its loaded page, with no refresh pending.
    TChartForm* ShowLoaded(const std::string& ACode) {
        TChartForm* form = MakeForm();
        form->ShowForm(ACode, true);
        SendCandles(ACode);
        Hosts.back()->Load(true);
        EXPECT_TRUE(testkit::ProcessEventsUntil(
            [&] { return !form->ApplyStockInfoPending() && !form->StockItemUIPending(); }));
        return form;
    }
};

TEST_F(ChartFormTest, StockSwitchRules) {
    TChartForm* form = MakeForm();
    testkit::MessageRecorder told;
    told.Watch<TMsgStockCodeChanged>([](const TMsgStockCodeChanged& M) { return M.Value(); });

    // A hidden window takes the stock and asks for its data, and stays hidden until the candles come.
    form->ShowForm("005930", false);
    EXPECT_EQ(form->StockCode(), "005930");
    EXPECT_EQ(Flush(), StockRequests("005930"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(told.Texts(), (std::vector<std::string>{"005930"}));
    EXPECT_EQ(MySettings().LastStockCode(), "005930");
    SendCandles("000660");
    EXPECT_FALSE(form->isVisible()) << "another stock's candles";
    SendCandles("005930");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->ChartJsonText().empty());

    // The same code in a showing window: nothing unless forced.
    form->ShowForm("005930", false);
    EXPECT_TRUE(Flush().empty());
    form->ChangeStockCode("005930", true);
    EXPECT_EQ(Flush(), StockRequests("005930"));

    // An unknown code (or name) changes nothing.
    told.Clear();
    form->ShowForm("999999", false);
    form->ChangeStockCode("999999", true);
    form->ShowForm("없는종목", false);
    EXPECT_EQ(form->StockCode(), "005930");
    EXPECT_TRUE(Flush().empty());
    EXPECT_TRUE(told.Texts().empty());

    // Told quietly: no broadcast.
    form->ShowForm("000660", true);
    EXPECT_EQ(form->StockCode(), "000660");
    EXPECT_TRUE(told.Texts().empty());
    Flush();

    // Closing hides and forgets the stock: the same stock again is a full switch.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->StockCode(), "");
    EXPECT_EQ(form->StockItem(), nullptr);
    form->ShowForm("000660", false);
    EXPECT_EQ(Flush(), StockRequests("000660"));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ChartFormTest, ThePageGetsTheChartAfterEveryLoadInOrder) {
    TChartForm* form = MakeForm();
    test::TFakePageHost& host = HostOf(0);
    form->ShowForm("005930", false);
    SendCandles("005930");
    EXPECT_TRUE(form->DeferLoadJATimerActive()) << "waits for the page";
    ASSERT_EQ(host.Navigations.size(), 1u);
    EXPECT_EQ(host.Navigations[0], form->WebChartURL());
    EXPECT_NE(form->WebChartURL().find("/Varnok/Chart/real_index_Chart.html?ver=20240305100000"),
              std::string::npos);
    EXPECT_TRUE(host.Scripts.empty());
    host.Load(true);
    EXPECT_EQ(Cmds(host), (std::vector<int>{232, 228, 260}));
    const TJson chart = LastPayload(host, 232);
    EXPECT_EQ(chart["#"], "005930");
    EXPECT_EQ(chart["@"], "삼성전자");
    ASSERT_EQ(chart["+"].size(), 1u) << "the candle after today is left out";
    EXPECT_EQ(chart["+"][0][0], Day(4) * 1000);
    EXPECT_FALSE(chart.contains("UI")) << "no settings kept yet";

    // Every show loads the page again and gets the whole push again.
    form->hide();
    form->show();
    EXPECT_EQ(host.Navigations.size(), 2u);
    host.Scripts.clear();
    host.Load(true);
    EXPECT_EQ(Cmds(host), (std::vector<int>{232, 228, 260}));
}

TEST_F(ChartFormTest, PageSettingsAreKeptAsAnArrayAndABadFileNeverFreezesTheChart) {
    TChartForm* form = MakeForm();
    test::TFakePageHost& host = HostOf(0);
    const std::string file = TChartForm::ChartSettingsFileName();
    EXPECT_EQ(file, Base.File("data/ChartUiSettings.json"));
    form->ShowForm("005930", false);
    SendCandles("005930");
    host.Load(true);

    host.Post(R"({"UI":["MA5",{"k":"두"}]})");
    EXPECT_EQ(testkit::ReadFile(file), R"(["MA5",{"k":"두"}])");
    // Not an array, a string post, no object: the file stays.
    host.Post(R"({"UI":{"MA5":true}})");
    host.Post(R"({"UI":["x"]})", true);
    host.Post("not json");
    EXPECT_EQ(testkit::ReadFile(file), R"(["MA5",{"k":"두"}])");
    SendCandles("005930");
    EXPECT_EQ(LastPayload(host, 232)["UI"], testkit::J(R"(["MA5",{"k":"두"}])"));

    // A damaged file: the next stock's chart still goes out, without "UI", and the log says why.
    // (Each switch empties the page that showed the last stock: the fake page answers its navigation.)
    testkit::LogCapture log;
    for (const std::string bad : {"{\"UI\":1}", "[1,2", "", "\xEF\xBB\xBF{}"}) {
        testkit::WriteFile(file, bad);
        form->ShowForm("000660", false);
        host.Load(true);
        SendCandles("000660", "SK하이닉스");
        const TJson chart = LastPayload(host, 232);
        EXPECT_EQ(chart["#"], "000660") << bad;
        EXPECT_FALSE(chart.contains("UI")) << bad;
        form->ShowForm("005930", false);
        host.Load(true);
        SendCandles("005930");
        EXPECT_EQ(LastPayload(host, 232)["#"], "005930") << bad;
    }
    EXPECT_GE(log.Count("ChartUiSettings|not an array"), 4);
}

// A save of the recent stocks or of the page settings that is stopped before its new text is in place
// (a kill) leaves the file as it was, whole.
TEST(ChartFiles, AStoppedSaveLeavesTheFileAsItWas) {
    testkit::TempBaseDir base;
    const std::string recent = base.File("data/recent.txt");
    const std::string ui = base.File("data/ui.json");
    ASSERT_TRUE(recentstocks::Save(recent, {"005930", "000660"}));
    ASSERT_TRUE(chartui::Save(ui, TJson::array({1, 2})));
    {
        TInstallScope<TFileReplaceStepHook> stop(
            [](const std::string&, const std::string&) { throw std::runtime_error("stopped"); });
        testkit::LogCapture log;
        EXPECT_FALSE(recentstocks::Save(recent, {"035720"}));
        EXPECT_FALSE(chartui::Save(ui, TJson::array({3})));
    }
    EXPECT_EQ(recentstocks::Load(recent), (std::vector<std::string>{"005930", "000660"}));
    EXPECT_EQ(chartui::Load(ui), TJson::array({1, 2}));
}

TEST_F(ChartFormTest, RecentStocksKeepTwentyMostRecentFirstAndReloadInOrder) {
    // The list itself.
    std::vector<std::string> codes;
    for (int i = 0; i < 25; ++i) recentstocks::Add(codes, std::to_string(100000 + i));
    ASSERT_EQ(codes.size(), recentstocks::kMaxCount);
    EXPECT_EQ(codes.front(), "100024");
    EXPECT_EQ(codes.back(), "100005");
    EXPECT_FALSE(recentstocks::Add(codes, "100024")) << "already first";
    EXPECT_TRUE(recentstocks::Add(codes, "100020"));  // the fifth moves up, nothing grows
    EXPECT_EQ(codes.size(), recentstocks::kMaxCount);
    EXPECT_EQ(codes[0], "100020");
    EXPECT_EQ(codes[1], "100024");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "100020"), 1);
    // The file's text: trimmed lines, blanks skipped, file order, at most twenty.
    EXPECT_EQ(recentstocks::FromText(" 005930\r\n\n000660 \n"),
              (std::vector<std::string>{"005930", "000660"}));
    std::string many;
    for (int i = 0; i < 30; ++i) many += std::to_string(200000 + i) + "\n";
    EXPECT_EQ(recentstocks::FromText(many).size(), recentstocks::kMaxCount);
    EXPECT_EQ(recentstocks::FromText(recentstocks::ToText(codes)), codes);

    // Through a window: a shown stock goes on top of its box and into the file.
    TChartForm* form = MakeForm();
    for (const std::string code : {"005930", "000660", "035420", "005930"}) {
        form->ShowForm(code, true);
        form->ApplyStockInfo();
    }
    form->ShowForm("999999", true);  // unknown: not added
    form->ApplyStockInfo();
    const std::vector<std::string> expected = {"005930", "035420", "000660"};
    EXPECT_EQ(form->RecentStocks(), expected);
    EXPECT_EQ(testkit::ReadFile(TChartForm::StockCodeMRUFileName()), "005930\n035420\n000660\n");
    EXPECT_EQ(form->StockComboBox()->count(), 3);
    EXPECT_EQ(form->StockComboBox()->itemText(1), "035420");
    EXPECT_EQ(form->StockComboBox()->model()->index(1, 1).data().toString().toStdString(), "NAVER");
    EXPECT_EQ(form->StockNameLabel()->text().toStdString(), "삼성전자");
    EXPECT_EQ(form->windowTitle().toStdString(), "삼성전자(005930)");
    // Another window reads the file in the same order.
    TChartForm* other = MakeForm();
    EXPECT_EQ(other->RecentStocks(), expected);
}

TEST_F(ChartFormTest, TheSearchBoxSwitchesOnASixCharacterCodeAndEnterForces) {
    TChartForm* form = MakeForm();
    form->ShowForm("005930", true);
    SendCandles("005930");
    Flush();
    QLineEdit* edit = form->StockComboBox()->lineEdit();
    edit->setText("000660");
    EXPECT_EQ(form->StockCode(), "000660");
    EXPECT_EQ(Flush(), StockRequests("000660"));
    edit->setText("999999");
    EXPECT_EQ(form->StockCode(), "000660");
    // Enter on the shown code asks again.
    edit->setText("000660");
    Flush();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Flush(), StockRequests("000660"));
    // The same where a user's Enter arrives: at the box, which has the focus.
    QTest::keyClick(form->StockComboBox(), Qt::Key_Return);
    EXPECT_EQ(Flush(), StockRequests("000660"));
    form->SearchButton()->click();
    EXPECT_EQ(Flush(), StockRequests("000660"));
    // A code of no stock typed and entered, the picker closed: words under the box, and no request.
    edit->selectAll();
    QTest::keyClicks(edit, "999999");
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_FALSE(form->StockComboBox()->PickerShowing());
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_NE(form->StockComboBox()->NoStockWords(), nullptr);
    EXPECT_EQ(form->StockComboBox()->NoStockWords()->Msg(), "'999999'에 해당하는 종목이 없습니다.");
    EXPECT_TRUE(Flush().empty());
    EXPECT_EQ(form->StockCode(), "000660");
}

// A code of no stock typed and entered is said under the box; the user clicks into the box, where the
// text still is, and types the next code: it replaces the text, and the chart shows its stock.
TEST_F(ChartFormTest, ACodeTypedAfterTheNoStockWordsShowsItsChart) {
    TChartForm* form = MakeForm();
    form->ShowForm("005930", true);
    SendCandles("005930");
    ASSERT_TRUE(form->isVisible());
    QApplication::setActiveWindow(form);
    QLineEdit* edit = form->StockComboBox()->lineEdit();
    edit->setFocus();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return edit->hasFocus(); }));
    Flush();
    edit->selectAll();
    QTest::keyClicks(edit, "999999");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_NE(form->StockComboBox()->NoStockWords(), nullptr);
    ASSERT_EQ(form->StockComboBox()->currentText(), QStringLiteral("999999"));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 3, edit->height() / 2));
    QTest::keyClicks(edit, "000660");
    EXPECT_EQ(form->StockComboBox()->currentText(), QStringLiteral("000660"));
    EXPECT_EQ(form->StockCode(), "000660");
    EXPECT_EQ(Flush(), StockRequests("000660"));
    SendCandles("000660", "SK하이닉스");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
    EXPECT_EQ(form->StockNameLabel()->text(), QStringLiteral("SK하이닉스"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("SK하이닉스(000660)"));
}

// The box shows text that is not being edited (a code that switched the chart, what Escape left of a
// typed part): a click into it selects that text, so the code typed next replaces it and switches the
// chart, wherever the click lands; the click after that places the caret for an edit.
TEST_F(ChartFormTest, AClickIntoTheBoxAfterASwitchOrEscapeTakesTheNextCodeWhole) {
    enum class TBefore { Switched, PartEscaped };
    const struct {
        const char* Name;
        TBefore Before;
        bool ClickAtEnd;  // else inside the text
    } cases[] = {{"a code that switched the chart, a click after it", TBefore::Switched, true},
                 {"a code that switched the chart, a click inside it", TBefore::Switched, false},
                 {"a part of a code, Escape, a click after it", TBefore::PartEscaped, true},
                 {"a part of a code, Escape, a click inside it", TBefore::PartEscaped, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TChartForm* form = OnlyFormWithCandles();
        ASSERT_TRUE(form->isVisible());
        QApplication::setActiveWindow(form);
        TStockCodeBox* box = form->StockComboBox();
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return edit->hasFocus(); }));
        // The click that gave the focus is over: the user edits the code.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
        edit->selectAll();
        if (c.Before == TBefore::Switched) {
            // Typed at once (pasted): no picker shows on the way.
            edit->insert(QStringLiteral("000660"));
            ASSERT_EQ(form->StockCode(), "000660");
            SendCandles("000660", "SK하이닉스");
        } else {
            QTest::keyClicks(edit, "0354");
            ASSERT_TRUE(box->PickerShowing());
            // Where the platform activates the picker all the same, the activation comes back first.
            testkit::RunEventsFor(100);
            ASSERT_TRUE(
                testkit::ProcessEventsUntil([&] { return form->isActiveWindow() && edit->hasFocus(); }));
            QTest::keyClick(edit, Qt::Key_Escape);
            ASSERT_FALSE(box->PickerShowing());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The stock's facts and the recent list follow the switch before the user comes back.
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
        Flush();
        ASSERT_TRUE(edit->hasFocus());
        const QString before = box->currentText();
        const QPoint at(c.ClickAtEnd ? edit->width() - 2 : 12, edit->height() / 2);
        QTest::mouseClick(edit, Qt::LeftButton, {}, at);
        EXPECT_EQ(edit->selectedText(), before);
        edit->insert(QStringLiteral("035420"));
        EXPECT_EQ(box->currentText(), QStringLiteral("035420"));
        EXPECT_EQ(form->StockCode(), "035420");
        EXPECT_EQ(Flush(), StockRequests("035420"));
        SendCandles("035420", "NAVER");
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
        EXPECT_EQ(form->StockNameLabel()->text(), QStringLiteral("NAVER"));

        // The same with the code typed; the click after it places the caret, for an edit.
        QTest::mouseClick(edit, Qt::LeftButton, {}, at);
        EXPECT_EQ(edit->selectedText(), QStringLiteral("035420"));
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
        EXPECT_FALSE(edit->hasSelectedText());
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(box->currentText(), QStringLiteral("03542"));
        box->ClosePicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A stock whose data cannot be asked for (the data server's link was stopped, or too many requests
// wait for it) is said over the chart window that shows it, not dropped without a word.
TEST_F(ChartFormTest, AStockWhoseDataCannotBeAskedForIsSaidOverItsWindow) {
    const auto saying = [] { return testkit::ToastsSaying(kRequestNotSentMessage); };
    Session.DataServerConnected = false;
    TChartForm* form = ShowLoaded("005930");
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(Flush(), StockRequests("005930")) << "waiting for the link";
    EXPECT_EQ(saying(), 0);
    Session.DataRequestsRefused = true;
    form->ShowForm("000660", true);
    EXPECT_TRUE(Flush().empty());
    EXPECT_EQ(form->StockCode(), "000660");
    EXPECT_EQ(saying(), 1);
    testkit::CloseToasts();
}

// The bar switches the chart on a code's sixth digit and activates its window, so the Enter that follows
// at once may land in the chart's own box, before the stock's facts (name, recent list) have come.
TEST_F(ChartFormTest, ACodeSwitchedFromTheBarIsInTheBoxAtOnceAndAnEnterKeepsIt) {
    enum class TWhere { Box, Edit };
    for (const TWhere where : {TWhere::Box, TWhere::Edit}) {
        SCOPED_TRACE(where == TWhere::Box ? "Enter at the box" : "Enter at its line");
        TChartForm* form = OnlyFormWithCandles();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
        Flush();
        ASSERT_EQ(form->StockComboBox()->currentText(), QStringLiteral("005930"));

        Core.ShowForm("000660");
        ASSERT_TRUE(form->ApplyStockInfoPending()) << "the Enter comes before the stock's facts";
        EXPECT_EQ(form->StockComboBox()->currentText(), QStringLiteral("000660"));
        QWidget* target = where == TWhere::Box ? static_cast<QWidget*>(form->StockComboBox())
                                               : form->StockComboBox()->lineEdit();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(form->StockCode(), "000660");
        for (const std::string& request : Flush())
            EXPECT_EQ(request.find("005930"), std::string::npos) << request;
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
        EXPECT_EQ(form->StockCode(), "000660");
        EXPECT_EQ(form->StockComboBox()->currentText(), QStringLiteral("000660"));
    }
}

// A window freed while it is active with the focus in its box, and the box showing a recent stock that is
// not its current row (a switch whose facts have not come yet): the window's close in the freeing takes
// the focus away, and the box ends its edit by picking that row. The freed window must not hear it.
TEST_F(ChartFormTest, AWindowFreedWithTheFocusInItsBoxTakesNoPickFromIt) {
    TChartForm* form = MakeForm();
    for (const std::string code : {"000660", "005930"}) {
        form->ShowForm(code, true);
        form->ApplyStockInfo();
    }
    SendCandles("005930");
    ASSERT_TRUE(form->isVisible());
    Core.ShowForm("000660");
    ASSERT_TRUE(form->ApplyStockInfoPending());
    TStockCodeBox* box = form->StockComboBox();
    ASSERT_EQ(box->currentText(), QStringLiteral("000660"));
    ASSERT_EQ(box->itemText(box->currentIndex()), QStringLiteral("005930"));
    ASSERT_NE(box->findText(QStringLiteral("000660")), -1);
    QApplication::setActiveWindow(form);
    box->lineEdit()->setFocus();
    ASSERT_TRUE(box->lineEdit()->hasFocus());
    Flush();

    testkit::MessageRecorder told;
    told.Watch<TMsgStockCodeChanged>([](const TMsgStockCodeChanged& M) { return M.Value(); });
    Forms.clear();
    EXPECT_TRUE(told.Texts().empty()) << "a window being freed switched the program's stock";
    EXPECT_TRUE(Flush().empty()) << "a window being freed asked for a stock";
}

// The close of the last candle the page holds for the stock, as its chart commands leave it: a full
// chart sets the candles, a live candle replaces the last day or follows it.
int PageLastClose(const test::TFakePageHost& AHost, const std::string& ACode) {
    TJson candles = TJson::array();
    for (const std::string& script : AHost.Scripts) {
        const size_t comma = script.find(", ");
        if (comma == std::string::npos) continue;
        const int cmd = std::stoi(script.substr(15));
        const TJson payload = testkit::J(script.substr(comma + 2, script.size() - comma - 3));
        if (!payload.is_object() || payload.value("#", "") != ACode) continue;
        if (cmd == 232) candles = payload["+"];
        if (cmd != 234) continue;
        const TJson& candle = payload["+"];
        if (!candles.empty() && candles.back()[0] == candle[0])
            candles.back() = candle;
        else if (candles.empty() || candles.back()[0].get<int64_t>() < candle[0].get<int64_t>())
            candles.push_back(candle);
    }
    return candles.empty() ? 0 : candles.back()[4].get<int>();
}

int LabelNumber(const QLabel* ALabel) {
    QString digits = ALabel->text();
    digits.remove(QRegularExpression("[^0-9]"));
    return digits.toInt();
}

// A trade of the stock at APrice as the data session passes it on: into the stock master, then told.
void Trade(const std::string& ACode, int APrice) {
    const TNetCheData tick = TNetCheData::Create(ACode, Now(), 70000, 71000, 69000, APrice, 20, 2);
    StockItems().UpdateCheData(tick);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCheDataRemote(tick));
}

// The header's price and the chart's last candle are one price, whichever comes first: the day candles'
// answer (older than the quote), a trade, the page's load or a quote that moves without a trade.
TEST_F(ChartFormTest, TheChartsLastCandleClosesAtTheHeadersPrice) {
    enum class TStep { Trade, LoadPage, Reload, QuoteMoves };
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
    } cases[] = {
        {"a trade before the page loads", {TStep::Trade, TStep::LoadPage}},
        {"a trade on the loaded page", {TStep::LoadPage, TStep::Trade}},
        {"the page loads again after a trade", {TStep::LoadPage, TStep::Trade, TStep::Reload}},
        {"the quote moves without a trade", {TStep::LoadPage, TStep::QuoteMoves}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Forms.clear();
        AddStock("005930", "삼성전자");
        TChartForm* form = MakeForm();
        test::TFakePageHost& host = *Hosts.back();
        form->ShowForm("005930", true);
        // The answer's today closes at 70,500; the trades since say otherwise.
        TMessageManager::DefaultManager().SendMessage(
            nullptr,
            TMsgDayCandles("005930", "삼성전자",
                           TJson::array({TJson::array({Day(4), 69000, 70000, 68000, 69500, 10, 1}),
                                         TJson::array({Day(5), 70000, 71000, 69000, 70500, 10, 1})})));
        ASSERT_TRUE(form->isVisible());
        int price = 70500;
        for (const TStep step : c.Steps) {
            switch (step) {
                case TStep::Trade:
                    price -= 300;
                    Trade("005930", price);
                    break;
                case TStep::LoadPage:
                    host.Load(true);
                    break;
                case TStep::Reload:
                    form->hide();
                    form->show();
                    host.Load(true);
                    break;
                case TStep::QuoteMoves:
                    price -= 200;
                    StockItems().Find("005930")->SetCandle(
                        TCandle::Create(Now(), 70000, 71000, 69000, price, 30, 3));
                    break;
            }
        }
        form->ApplyStockInfo();
        EXPECT_EQ(LabelNumber(form->Header()->ValueLabel(1)), price);
        EXPECT_EQ(PageLastClose(host, "005930"), price);
    }
}

// What a user types in the window's own box stays while the shown stock lives on (a trade, a
// supply/demand change, the stock's facts that follow a switch, a reload of the recent list): only a
// switch of the window's stock writes the box, so the typed code ends on its own stock.
TEST_F(ChartFormTest, WhatTheUserTypesInTheBoxOutlivesTheShownStocksRefreshes) {
    enum class TRefresh { Trade, SupplyDemand, FactsAfterSwitch, RecentListReload };
    const struct {
        const char* Name;
        TRefresh Refresh;
    } cases[] = {
        {"a trade of the shown stock", TRefresh::Trade},
        {"a supply/demand change of the shown stock", TRefresh::SupplyDemand},
        {"the shown stock's facts after its switch", TRefresh::FactsAfterSwitch},
        {"the recent list reloaded", TRefresh::RecentListReload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TChartForm* form = OnlyFormWithCandles();
        if (c.Refresh != TRefresh::FactsAfterSwitch) {
            ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
        }
        ASSERT_TRUE(form->isVisible());
        // The facts apply on a timer that runs from the show: until the user has typed, the loop must
        // not run, or a slow machine lets the timer fire first and the case tests nothing.
        if (c.Refresh != TRefresh::FactsAfterSwitch) Flush();
        TStockCodeBox* box = form->StockComboBox();
        QLineEdit* edit = box->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, "00");
        ASSERT_EQ(box->currentText().toStdString(), "00");

        switch (c.Refresh) {
            case TRefresh::Trade:
                Trade("005930", 70100);
                ASSERT_TRUE(form->StockItemUIPending());
                break;
            case TRefresh::SupplyDemand:
                TMessageManager::DefaultManager().SendMessage(nullptr,
                                                              TMsgStockSPItemChanged(form->StockItem()));
                ASSERT_TRUE(form->StockItemUIPending());
                break;
            case TRefresh::FactsAfterSwitch:
                ASSERT_TRUE(form->ApplyStockInfoPending());
                break;
            case TRefresh::RecentListReload:
                TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemsReceived());
                break;
        }
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] { return !form->StockItemUIPending() && !form->ApplyStockInfoPending(); }));
        if (c.Refresh == TRefresh::FactsAfterSwitch) Flush();
        EXPECT_EQ(box->currentText().toStdString(), "00");
        EXPECT_EQ(form->StockCode(), "005930");
        if (c.Refresh == TRefresh::Trade) {
            EXPECT_EQ(LabelNumber(form->Header()->ValueLabel(1)), 70100);
        }

        QTest::keyClicks(edit, "0660");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(form->StockCode(), "000660");
        EXPECT_EQ(Flush(), StockRequests("000660")) << "nothing asks for the stock shown before";
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
        EXPECT_EQ(box->currentText().toStdString(), "000660");
        EXPECT_EQ(form->RecentStocks().front(), "000660");
    }
}

// A stock trading faster than the header's refresh delay: the header follows it at that delay instead
// of waiting for a pause in the trades that may never come.
TEST_F(ChartFormTest, TheHeaderKeepsUpWithAStockTradingSeveralTimesASecond) {
    TChartForm* form = MakeForm();
    form->ShowForm("005930", true);
    SendCandles("005930");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
    // Twenty trades 100 ms apart, each dearer than the one before: a price shown names the trades it
    // has taken in. Each price is in the header before five more trades have gone (the refresh's delay
    // is two and a half trades). Counted in trades, not in milliseconds: whatever holds the event loop
    // back on a busy machine holds the next trade back as well, and the trades keep their spacing.
    constexpr int kTrades = 20, kEveryMs = 100, kLagTrades = 5;
    const auto price = [](int ATrade) { return 71000 + 100 * ATrade; };
    const auto shownPrice = [&] { return LabelNumber(form->Header()->ValueLabel(1)); };
    // For each trade, how many trades had gone when its price was first in the header.
    std::vector<int> goneWhenShown(kTrades, -1);
    int gone = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTradeAt = -kEveryMs;
    while (gone < kTrades) {
        if (clock.elapsed() - lastTradeAt >= kEveryMs) {
            Trade("005930", price(gone++));
            lastTradeAt = clock.elapsed();
        }
        const int shown = shownPrice();
        for (int i = 0; i < gone; ++i)
            if (goneWhenShown[i] < 0 && shown >= price(i)) goneWhenShown[i] = gone;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (int i = 0; i + 1 + kLagTrades <= kTrades; ++i) {
        SCOPED_TRACE("trade " + std::to_string(i));
        EXPECT_GE(goneWhenShown[i], 0) << "not shown while the stock kept trading";
        EXPECT_LE(goneWhenShown[i], i + 1 + kLagTrades);
    }
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return shownPrice() >= price(kTrades - 1); }, 1000))
        << "the last trade never shown";
}

// A busy stock: between its trades and the header's refresh, and after it, the header and the page
// show one trade (price and market value); the page never runs ahead of the header.
TEST_F(ChartFormTest, TheHeaderAndThePageShowTheSameTradeOfABusyStock) {
    TStockExtra extra;
    extra.CS = 5969783;  // thousands of shares: every 100 won moves the market value by some 5,970억
    StockItems().Find("005930")->SetStockExtra(extra);
    Trade("005930", 70000);
    TChartForm* form = ShowLoaded("005930");
    test::TFakePageHost& host = *Hosts.back();
    const auto same = [&](const char* AWhen) {
        SCOPED_TRACE(AWhen);
        EXPECT_EQ(PageLastClose(host, "005930"), LabelNumber(form->Header()->ValueLabel(1)));
        const TJson info = LastPayload(host, 260);
        ASSERT_TRUE(info.is_object());
        EXPECT_EQ(
            QString::fromStdString(FormatKorUnitNumber(info["SI"][6].get<uint64_t>() * 100000000u, 2, "")),
            form->Header()->ValueLabel(7)->text());
    };
    same("after the chart");
    for (const int price : {70100, 70300, 70200, 70600}) {
        SCOPED_TRACE(price);
        Trade("005930", price);
        same("as the trade comes");
        Trade("005930", price + 100);
        same("with a second trade before the refresh");
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->StockItemUIPending(); }));
        same("after the refresh");
        EXPECT_EQ(LabelNumber(form->Header()->ValueLabel(1)), price + 100);
    }
}

// A window the user cannot see (wholly covered by other windows, or minimised) takes no trades in:
// neither its header nor its page hears of them. As it comes back into sight both show the latest trade
// at once, not at the header's next refresh.
TEST_F(ChartFormTest, AWindowOutOfSightTakesNoTradesInAndShowsTheLatestAsItComesBack) {
    for (const bool cover : {true, false}) {
        SCOPED_TRACE(cover ? "covered" : "minimised");
        TChartForm* form = ShowLoaded("005930");
        test::TFakePageHost& host = *Hosts.back();
        Trade("005930", 70100);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->StockItemUIPending(); }));
        ASSERT_EQ(PageLastClose(host, "005930"), 70100);
        QLabel* price = form->Header()->ValueLabel(1);
        ASSERT_EQ(LabelNumber(price), 70100);

        if (cover)
            TWindowSight::SetCovered(form, true);
        else
            form->showMinimized();
        testkit::RunEventsFor(20);
        const size_t sent = host.Scripts.size();
        for (const int p : {70200, 70300, 70400}) Trade("005930", p);
        EXPECT_FALSE(form->StockItemUIPending()) << "no refresh for a window out of sight";
        EXPECT_EQ(host.Scripts.size(), sent) << "nothing to the page";
        EXPECT_EQ(LabelNumber(price), 70100);

        if (cover)
            TWindowSight::SetCovered(form, false);
        else
            form->showNormal();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return PageLastClose(host, "005930") == 70400; }));
        EXPECT_EQ(LabelNumber(price), 70400) << "the header with the page";
        EXPECT_FALSE(form->StockItemUIPending());
        form->close();
    }
}

// The user moved a window and closed it: it opens again there, at its size, with the next stock it
// shows, and the place saved for the pool is that one, not the place of a window that never showed.
TEST_F(ChartFormTest, AClosedWindowOpensAgainWhereTheUserLeftIt) {
    TChartForm* form = MakeForm();
    MakeForm();
    form->ShowForm("005930", true);
    SendCandles("005930");
    ASSERT_TRUE(form->isVisible());
    // Smaller than its content asks, to fit the test's screen (800 x 600) with room to move.
    form->setMinimumSize(200, 150);
    const QRect left(300, 150, 450, 350);
    form->setGeometry(left);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->geometry() == left; }));
    form->close();
    ASSERT_FALSE(form->isVisible());

    form->ShowForm("000660", true);
    SendCandles("000660", "SK하이닉스");
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->geometry(), left);
    form->close();
    Forms.clear();
    EXPECT_EQ(TFormSizePos::ParseBounds(MySettings().FormsJO().value(TChartForm::kGeometryKey, std::string()),
                                        QRect()),
              left);
}

TEST_F(ChartFormTest, OnlyTheLastActivatedShowingWindowFollowsTheProgramsStock) {
    TChartForm* a = MakeForm();
    TChartForm* b = MakeForm();
    TChartForm* hidden = MakeForm();
    a->ShowForm("005930", true);
    SendCandles("005930");
    b->ShowForm("000660", true);
    SendCandles("000660", "SK하이닉스");
    Clock.AdvanceMs(1000);
    a->Activated();
    Flush();
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockCodeChanged(std::string("035420")));
    EXPECT_EQ(a->StockCode(), "035420");
    EXPECT_EQ(b->StockCode(), "000660");
    EXPECT_EQ(hidden->StockCode(), "");
    // It follows quietly: one message, no echo to the others.
    EXPECT_EQ(Flush(), StockRequests("035420"));
}

TEST_F(ChartFormTest, ADataClearAsksAgainAndARemovedStockLeavesTheWindow) {
    TChartForm* form = MakeForm();
    form->ShowForm("005930", true);
    SendCandles("005930");
    Flush();
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return !Session.Requests.empty(); }));
    EXPECT_EQ(Flush(), StockRequests("005930"));
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgStockItemChange(icRemove, StockItems().Find("005930")));
    EXPECT_EQ(form->StockCode(), "");

    // Received supply/demand details are logged, whatever the window shows.
    testkit::LogCapture log;
    TSPDetails details;
    details.StockCode = "000660";
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgSPDetailReceived(details));
    EXPECT_EQ(log.CountPrefix("상세수급>000660|SK하이닉스|[]"), 1) << testing::PrintToString(log.Lines());
}

}  // namespace
}  // namespace varnok
