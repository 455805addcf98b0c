// Execution notices: which executions make a notice, what it says and in which colour, how the stack
// keeps its windows (room, order, the close-all bar) and how a notice goes away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "broker/CurrentCore.h"
#include "broker/TradeItems.h"
#include "foundation/OpenApiEvents.h"
#include "kit/Kit.h"
#include "trading/NotificationWindows.h"
#include "trading/TradingCore.h"
#include "uikit/DisplayHelpers.h"

namespace varnok {
namespace {

using TScreen = TTradingCore::TOrderScreenState;

// The defaults describe an execution that makes a notice as soon as a showing, verified order
// screen has the account; tests change just the field they are about.
TRTOrderData Execution(const std::string& AAcctNo,
                       openapi::TOrderType AOrderType = openapi::TOrderType::otSell, int64_t APrice = 70000,
                       int64_t AQty = 10) {
    TRTOrderData data;
    data.AcctNo = AAcctNo;
    data.ItemCode = "005930";
    data.ItemName = "삼성전자";
    data.OrderStatus = TRTOrderStatus::rosChekeyol;
    data.OrderType = AOrderType;
    data.ChePrice = APrice;
    data.CheQty = AQty;
    return data;
}

// The close-all bar stands in the same list as the notices and is left out here: with two notices
// Windows() holds three entries and this gives 2.
size_t MessageCount() {
    size_t n = 0;
    for (auto* window : NotificationStack().Windows())
        if (!window->IsCloseAllMode()) ++n;
    return n;
}

// Lets the released windows go.
void Flush() {
    // Qt deletes such objects when control returns to an event loop, which most of these tests do
    // not run. A null receiver delivers the pending deletions of all objects at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Notifications : public ::testing::Test {
  protected:
    // A fixed work area makes the expected positions and the room for notices independent of the
    // machine's screen.
    void SetUp() override { NotificationStack().SetWorkArea(QRect(0, 0, 1600, 1000)); }
    void TearDown() override {
        // Closing comes first, as it is what releases the windows; Flush() then deletes them, so
        // none reaches the next test.
        NotificationStack().CloseAll(false);
        Flush();
    }
};

TEST_F(Notifications, OnlyAnExecutionOnAVerifiedAccountOfAShowingOrderScreenMakesANotice) {
    struct TCase {
        const char* Name;
        // Each entry reads: screen showing, its account, password verified. All three must fit on
        // the same screen.
        std::vector<TScreen> Screens;
        std::string AcctNo;
        TRTOrderStatus Status;
        size_t Notices;
    };
    // The first five cases each miss one condition. The last three show that account numbers match
    // whatever the case of their letters, and that one fitting screen among several is enough.
    const std::vector<TCase> cases = {
        {"no order screen", {}, "5001-01", TRTOrderStatus::rosChekeyol, 0},
        {"screen hidden", {{false, "5001-01", true}}, "5001-01", TRTOrderStatus::rosChekeyol, 0},
        {"other account", {{true, "5001-01", true}}, "5001-02", TRTOrderStatus::rosChekeyol, 0},
        {"password not verified", {{true, "5001-01", false}}, "5001-01", TRTOrderStatus::rosChekeyol, 0},
        {"only an acceptance", {{true, "5001-01", true}}, "5001-01", TRTOrderStatus::rosConfirm, 0},
        {"its account", {{true, "5001-01", true}}, "5001-01", TRTOrderStatus::rosChekeyol, 1},
        {"case of the letters", {{true, "ab-01", true}}, "AB-01", TRTOrderStatus::rosChekeyol, 1},
        {"the simple screen's account",
         {{true, "5001-01", true}, {true, "5001-02", true}},
         "5001-02",
         TRTOrderStatus::rosChekeyol,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& core = TradingCore();
        // The probe keeps its own copy of the screens, so it does not depend on the table after
        // the test has ended.
        core.SetOrderScreensProbe([screens = c.Screens] { return screens; });
        // The core is activated again in every case without being switched off; a count of 1 in
        // the later cases shows that this does not make it listen twice.
        core.SetActive(true);
        auto data = Execution(c.AcctNo);
        data.OrderStatus = c.Status;
        OpenApiEvents().Post(this, TOpenApiEventType::etNone, data);
        // The count is read straight after Post() with no event loop in between, so the notice has
        // to be made within that call.
        EXPECT_EQ(MessageCount(), c.Notices);
        NotificationStack().CloseAll(false);
        Flush();
    }
}

TEST_F(Notifications, AnInactiveCoreDoesNotListen) {
    auto& core = TradingCore();
    // This probe would let the execution through, so the count of 0 below is due to the inactive
    // core alone.
    core.SetOrderScreensProbe([] { return std::vector<TScreen>{{true, "5001-01", true}}; });
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, Execution("5001-01"));
    EXPECT_FALSE(core.Active());
    EXPECT_EQ(MessageCount(), 0u);
    core.SetActive(true);
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, Execution("5001-01"));
    EXPECT_EQ(MessageCount(), 1u);
    core.SetActive(false);
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, Execution("5001-01"));
    // Still 1: switching the core off stops new notices but leaves the one already shown.
    EXPECT_EQ(MessageCount(), 1u);
}

TEST_F(Notifications, TextsAndColourFollowTheOrderType) {
    struct TCase {
        openapi::TOrderType Type;
        int64_t Price, Qty;
        const char *Title, *Detail2, *Detail3;
        TColor Colour;
    };
    // Price and quantity are grouped in thousands, so 1234567 becomes 1,234,567 while 500 stays as
    // it is. The order type decides the wording and one colour for all four labels.
    const std::vector<TCase> cases = {
        {openapi::TOrderType::otSell, 70000, 10, "[매도체결]", "70,000원 10주", "매도체결 되었습니다.",
         kLabelDownColor},
        {openapi::TOrderType::otBuy, 1234567, 1500, "[매수체결]", "1,234,567원 1,500주",
         "매수체결 되었습니다.", kLabelUpColor},
        {openapi::TOrderType::otModify, 500, 1, "[정정체결]", "500원 1주", "정정체결 되었습니다.", clBlack},
    };
    TradingCore().SetOrderScreensProbe([] { return std::vector<TScreen>{{true, "5001-01", true}}; });
    TradingCore().SetActive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        OpenApiEvents().Post(this, TOpenApiEventType::etNone, Execution("5001-01", c.Type, c.Price, c.Qty));
        // Notices of earlier cases stay in the stack; the newest is at the back.
        auto* window = NotificationStack().Windows().back();
        // Stops the test if the last entry were the bar, before the notice's labels are read.
        ASSERT_FALSE(window->IsCloseAllMode());
        EXPECT_EQ(window->TitleLabel()->text().toStdString(), c.Title);
        EXPECT_EQ(window->Detail1Label()->text().toStdString(), "삼성전자");
        EXPECT_EQ(window->Detail2Label()->text().toStdString(), c.Detail2);
        EXPECT_EQ(window->Detail3Label()->text().toStdString(), c.Detail3);
        for (auto* label :
             {window->TitleLabel(), window->Detail1Label(), window->Detail2Label(), window->Detail3Label()})
            EXPECT_EQ(LabelFontColor(label), c.Colour);
        EXPECT_EQ(window->NotiData().StockCode, "005930");
        // The stack's arithmetic in the tests below builds on this height: 72 plus a gap of 4
        // makes 76 pixels a notice.
        EXPECT_EQ(window->size(), QSize(238, 72));
        // A notice must not take the keyboard from the window the user is typing in, yet has to
        // stay visible above it.
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    }
}

// A broker that leaves the stock's name out of its execution data: the session's stock master names it.
TEST_F(Notifications, AnExecutionWithoutTheStocksNameTakesItFromTheSessionsStockMaster) {
    struct TSession : ICurrentOpenApiCore {
        TSession() {
            auto item = std::make_shared<TTradeItem>();
            item->Code = "005930";
            item->Name = "삼성전자";
            Items->Add(item);
        }
        TOpenApiType OpenApiType() const override { return TOpenApiType::oatKiwoom; }
        TTradeItems* TradeItems() const override { return Items.get(); }
        // The initialiser runs before the constructor's body, so the list is there when the item
        // is added, although it is declared further down.
        std::shared_ptr<TTradeItems> Items = std::make_shared<TTradeItems>(false);
    };
    // The current-core cell does not own the session.
    const auto session = std::make_shared<TSession>();
    SetCurrentOpenApiCore(session);
    TradingCore().SetOrderScreensProbe([] { return std::vector<TScreen>{{true, "5001-01", true}}; });
    TradingCore().SetActive(true);
    auto data = Execution("5001-01");
    // With the name empty, the code 005930 is the link to the item in the session's list.
    data.ItemName.clear();
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, data);
    // Taken back before the checks, because a failing ASSERT leaves the function at once and the
    // cell would then still refer to a session that is gone.
    SetCurrentOpenApiCore(nullptr);
    ASSERT_EQ(MessageCount(), 1u);
    EXPECT_EQ(NotificationStack().Windows().back()->Detail1Label()->text().toStdString(), "삼성전자");
}

TEST_F(Notifications, ANewNoticeMakesRoomByRemovingTheOldestOnlyPastSeventyPercent) {
    // Every listed window counts 72 + 4 pixels of a 1,000-pixel work area.
    struct TCase {
        int Listed;  // the bar included
        bool OldestGoes;
    };
    // The new window counts as well: 8 listed and 1 new make 9 * 76 = 684 pixels, within the 700
    // allowed; 9 and 1 make 760, so the oldest goes.
    for (const TCase c : {TCase{8, false}, TCase{9, true}}) {
        SCOPED_TRACE(c.Listed);
        auto& stack = NotificationStack();
        std::vector<TNotificationWindow*> notices;
        // One fewer than Listed, because the bar joins the stack along with the first notice.
        for (int i = 0; i < c.Listed - 1; ++i)
            notices.push_back(stack.New(TNotiData::Create(std::to_string(i), "", {}, "", "", "", "")));
        ASSERT_EQ(stack.Windows().size(), static_cast<size_t>(c.Listed));
        ASSERT_TRUE(stack.Windows().front()->IsCloseAllMode());
        stack.New(TNotiData::Create("new", "", {}, "", "", "", ""));
        // Both cases end with 9 windows: 8 plus the new one, or 9 with one removed and one added.
        EXPECT_EQ(stack.Windows().size(), static_cast<size_t>(c.OldestGoes ? c.Listed : c.Listed + 1));
        // Index 0 is the bar, so index 1 is the oldest notice. Code "1" there shows that just
        // notice "0" was removed and the bar was spared.
        EXPECT_EQ(stack.Windows()[1]->NotiData().StockCode, c.OldestGoes ? "1" : "0");
        EXPECT_EQ(stack.Windows().back()->NotiData().StockCode, "new");
        stack.CloseAll(false);
        Flush();
    }
}

TEST_F(Notifications, TheNewestSitsLowestAndTheBarOnTop) {
    auto& stack = NotificationStack();
    auto* first = stack.New(TNotiData::Create("A", "", {}, "", "", "", ""));
    auto* second = stack.New(TNotiData::Create("B", "", {}, "", "", "", ""));
    ASSERT_EQ(stack.Windows().size(), 3u);
    auto* bar = stack.Windows().front();
    ASSERT_TRUE(bar->IsCloseAllMode());
    EXPECT_EQ(bar->size(), QSize(238, 30));
    EXPECT_EQ(bar->CloseAllButton()->text().toStdString(), "모두 닫기");
    // Right edge on the work area's right edge, 4 pixels between windows, from the bottom up.
    EXPECT_EQ(second->TargetPos(), QPoint(1600 - 238, 1000 - 76));
    EXPECT_EQ(first->TargetPos(), QPoint(1600 - 238, 1000 - 2 * 76));
    EXPECT_EQ(bar->TargetPos(), QPoint(1600 - 238, 1000 - 2 * 76 - 34));
    // Targets are set at once and the timer moves the windows there step by step, so TargetPos()
    // can be checked without waiting but pos() cannot.
    EXPECT_TRUE(stack.IsProgressTimerActive());
    // Once the slide is over, the windows stand where they were sent.
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return second->pos() == second->TargetPos(); }));
}

TEST_F(Notifications, ClosingTheLastNoticeAlsoTakesTheBarAway) {
    auto& stack = NotificationStack();
    auto* first = stack.New(TNotiData::Create("A", "", {}, "", "", "", ""));
    auto* second = stack.New(TNotiData::Create("B", "", {}, "", "", "", ""));
    first->Close();
    // The closed notice leaves the list within Close(), before its object is deleted.
    ASSERT_EQ(stack.Windows().size(), 2u);
    // The rest moves down into the gap.
    EXPECT_EQ(second->TargetPos().y(), 1000 - 76);
    // The bar follows the remaining notice down, from 814 to 890.
    EXPECT_EQ(stack.Windows().front()->TargetPos().y(), 1000 - 76 - 34);
    second->Close();
    EXPECT_TRUE(stack.Windows().empty());
    // With no window left to move, the timer must not go on running.
    EXPECT_FALSE(stack.IsProgressTimerActive());
    Flush();
}

TEST_F(Notifications, ANoticeGoesByClickEscapeSystemCloseTimeOutOrTheBar) {
    auto& stack = NotificationStack();
    const std::vector<std::string> ways = {"click", "escape", "system close", "time-out"};
    for (const auto& way : ways) {
        SCOPED_TRACE(way);
        auto* window = stack.New(TNotiData::Create("A", "", {}, "", "", "", ""));
        EXPECT_EQ(window->CloseTimeout(), 10000);
        if (way == "click") {
            // The press alone closes the notice; no release is sent.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &press);
        } else if (way == "escape") {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(window, &key);
        } else if (way == "system close") {
            // This is Qt's own close(), not the window's Close(): a close from the system must
            // take the notice off the stack just the same.
            window->close();
        } else {
            // The time-out is shortened on a notice that is already showing, so the new value has
            // to take effect at once; the default would mean a wait of ten seconds.
            window->SetCloseTimeout(30);
            EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return stack.Windows().empty(); }));
        }
        EXPECT_TRUE(stack.Windows().empty());
        Flush();
    }
    stack.New(TNotiData::Create("A", "", {}, "", "", "", ""));
    stack.New(TNotiData::Create("B", "", {}, "", "", "", ""));
    auto* bar = stack.Windows().front();
    // The bar has no time-out of its own; it goes by its button or together with the last notice.
    EXPECT_EQ(bar->CloseTimeout(), 0);
    bar->CloseAllButton()->click();
    EXPECT_TRUE(stack.Windows().empty());
}

TEST_F(Notifications, ANoticeOnScreen) {
    TradingCore().SetOrderScreensProbe([] { return std::vector<TScreen>{{true, "5001-01", true}}; });
    TradingCore().SetActive(true);
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, Execution("5001-01"));
    // The buy is posted second so that it is the newest window, the one at the back whose red text
    // is looked for.
    OpenApiEvents().Post(this, TOpenApiEventType::etNone,
                         Execution("5001-01", openapi::TOrderType::otBuy, 1234500, 120));
    auto* window = NotificationStack().Windows().back();
    // grab() renders the widget itself, so the picture does not depend on what else covers the
    // screen.
    const QImage image = window->grab().toImage();
    // The pictures go into the test's own folder, never the machine's temporary one.
    const std::string dir = std::filesystem::current_path().string() + "/pictures";
    // Saving an image does not create folders; an existing folder is no error here.
    std::filesystem::create_directories(dir);
    image.save(QString::fromStdString(dir + "/notice.png"));
    // The detail texts are drawn in red on white for a buy.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strong red alone counts: a pale edge pixel of the smoothed text such as (255, 128,
            // 128) fails on green and blue, as does the white background.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
        }
    EXPECT_GT(red, 20);
    NotificationStack().Windows().front()->grab().save(QString::fromStdString(dir + "/notice-bar.png"));
}

}  // namespace
}  // namespace varnok
