// The watch-list window's commands, its two dialogs and the stock picker box, against a recording
// session face: what each command sends, and what it must not send.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "broker/HogaHelper.h"
#include "datastore/StockItems.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/widgets/ChartRowRecorder.h"
#include "kit/widgets/GridTestKit.h"
#include "sessions/ConnectionStatus.h"
#include "trading/StockSelectForm.h"
#include "trading/WatchStocksDialogs.h"
#include "trading/WatchStocksForm.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormHolders.h"

using namespace varnok;

namespace {

// The memo is the stock's name looked up by its code, so the stocks must be loaded before a row is
// built. The name comes back in the records the commands send.
TJson Row(int AIdx, const std::string& ACode, int AAvg = 0, bool AHighlighted = false,
          const std::string& ABlank = "") {
    const bool blank = ACode.empty();
    const std::string memo = blank ? "" : StockItems().StockName(ACode);
    return TWatchStockData::Create(AIdx, ACode, blank ? ntBlank : ntStock, AAvg, memo, AHighlighted, ABlank)
        .ToJA();
}

// Runs AAct on the modal dialog once it shows (from inside its own loop).
void WhenModal(std::function<void(QWidget*)> AAct) {
    // Call this before the command that opens the dialog, since that command blocks until the
    // dialog closes. A timer looks for a modal widget every 5 ms and runs inside the dialog's
    // loop. What AAct captures by reference must live until then.
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(AAct)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before act runs, because act may run an event loop of its own, where the
            // timer would fire again. It is deleted later because this code is running inside its
            // own signal.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// The window is opened and filled once per test, and the tests then compare Session.Requests with
// the exact list of messages expected. The session only records, so Group and the rows keep their
// state until a test feeds an answer itself.
class WatchStocksFormTest : public testing::Test {
  protected:
    void SetUp() override {
        Session.User = "demo";
        // 삼성전자 has the price 20000, which the buy price dialog is expected to start from.
        testkit::LoadStocks({{"005930", "삼성전자", 1, 20000, 20000},
                             {"000660", "SK하이닉스", 1, 19990, 19990},
                             {"035720", "카카오", 2, 40000, 41000}});
        Group = WatchStockItemsCore().Items(5100);
        Form = GetWatchStocksForm();
        Form->show();
        QApplication::processEvents();
        // Opening asked for the group; the server's answer fills it.
        Group->FromJA(
            TJson::array({Row(0, "005930"), Row(1, "000660", 0, true), Row(2, "", 0, false, "구분")}));
        // Drops the request made by opening, so that a test sees only what its own commands send.
        Session.Requests.clear();
    }
    // The window is freed by its type and not through Form, because some tests have already freed
    // it and set Form to null. The deferred deletes are run here so that no widget of this test
    // lives on into the next.
    void TearDown() override {
        FreeStockSelectForm();
        FreeOneForm<TWatchStocksForm>();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A negative row clears the focus.
    void Focus(int ARow) { Form->VST()->SetFocusedNode(ARow < 0 ? nullptr : Form->VST()->Nodes()[ARow]); }
    // Typing is enough to choose: the picker takes a complete known code at once, without Enter.
    void Type(const QString& AText) { StockSelectForm()->StockComboBox()->setEditText(AText); }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock;
    // Message boxes are recorded in Boxes instead of being shown, so a command that reports
    // something does not block the test.
    testkit::FakeDialogs Dialogs;
    testkit::ChartRowRecorder Charts;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    TWatchStockItems* Group = nullptr;
    TWatchStocksForm* Form = nullptr;
};

TEST_F(WatchStocksFormTest, OpeningClearsTheGroupAndAsksForIt) {
    EXPECT_EQ(Form->windowTitle(), "관심종목");
    EXPECT_EQ(Form->VST()->NodeCount(), 3);
    // SetUp has already opened the window, so it is hidden first to make ShowForm a new opening.
    Form->hide();
    Form->ShowForm();
    EXPECT_EQ(Session.Requests, (std::vector<std::string>{"WatchGroup|5100"}));
    // The recording session sends no answer, so the group stays empty after it was cleared.
    EXPECT_EQ(Group->GetCount(), 0);
    EXPECT_EQ(Form->VST()->NodeCount(), 0);
    // Ctrl+R asks again.
    Form->Action("acReqWatchStockItems")->trigger();
    // The list was not cleared in between: one request is from the opening and one from the
    // action.
    EXPECT_EQ(Session.Requests.size(), 2u);
}

TEST_F(WatchStocksFormTest, TheCatalogueRowOpensTheOneWindowAndTheKeysAreTheDesigned) {
    TFormCatalogue& catalogue = FormCatalogue();
    AddWatchListRows(catalogue);
    const TFormRow* row = catalogue.Row("acShowWatchStocksForm");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Caption, "관심종목");
    // Ctrl+F2 is used twice: here it opens the window, and inside the window it belongs to
    // acToggleVSTHeader.
    EXPECT_EQ(row->Shortcut, QKeySequence(Qt::CTRL | Qt::Key_F2));
    EXPECT_EQ(OpenCatalogueForm("acShowWatchStocksForm"), Form) << "the window already open";
    // Pointers are compared, so the window must be tied to the very row the catalogue returned and
    // not to a copy.
    EXPECT_EQ(catalogue.SavedRowOf(Form), row);
    EXPECT_EQ(Form->objectName(), "WatchStocksForm");
    struct Case {
        const char* Action;
        QKeySequence Key;
    };
    for (const Case& c : {Case{"acMoveUp", QKeySequence(Qt::CTRL | Qt::Key_Up)},
                          Case{"acMoveDown", QKeySequence(Qt::CTRL | Qt::Key_Down)},
                          Case{"acReqWatchStockItems", QKeySequence(Qt::CTRL | Qt::Key_R)},
                          Case{"acInsertStock", QKeySequence(Qt::Key_Insert)},
                          Case{"acRemoveStock", QKeySequence(Qt::Key_Delete)},
                          Case{"acToggleVSTHeader", QKeySequence(Qt::CTRL | Qt::Key_F2)},
                          Case{"acToggleFilteredNodes", QKeySequence(Qt::CTRL | Qt::Key_F10)}})
        EXPECT_EQ(Form->Action(c.Action)->shortcut(), c.Key) << c.Action;
    // The context menu in its designed order.
    QStringList texts;
    for (QAction* a : Form->PopupMenu()->actions()) texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, (QStringList{"종목삽입", "종목삭제", "종목/빈줄 변경", "빈줄삽입", "-", "강조표시", "-",
                                  "매수가 입력", "-", "이동", "이동"}));
    // Ctrl+F2 in the window: the extra columns and no width limit.
    EXPECT_FALSE(Form->Tree()->ColumnVisible(9));
    Form->Action("acToggleVSTHeader")->trigger();
    EXPECT_TRUE(Form->Tree()->ColumnVisible(9));
    // QWIDGETSIZE_MAX is Qt's value for a widget without a maximum size.
    EXPECT_EQ(Form->maximumWidth(), QWIDGETSIZE_MAX);
}

// The chart went to another stock from the bar: a click on the highlighted row brings its chart back,
// every time, without a detour through another row.
TEST_F(WatchStocksFormTest, AClickOnTheChosenRowShowsItsChartAgain) {
    // SetUp feeds the group without running the event loop afterwards, so waiting row changes are
    // applied before a row's position is read.
    Form->VST()->FlushRowChanges();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    QWidget* viewport = Form->Tree()->viewport();
    const QPoint row1 = Form->Tree()->visualRect(Form->Tree()->model()->index(1, 0)).center();
    // A row outside the visible area would make the clicks miss, and the test would then fail for
    // the wrong reason.
    ASSERT_TRUE(viewport->rect().contains(row1));
    for (int round = 1; round <= 3; ++round) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, row1);
        // Expects as many entries as there were clicks: each click shows the chart exactly once,
        // although the grid reports a click twice.
        EXPECT_EQ(Charts.Shown, std::vector<std::string>(static_cast<size_t>(round), "000660")) << round;
    }
}

TEST_F(WatchStocksFormTest, CommandsCarryTheRecords) {
    // Sent is the complete list of requests expected after Run, so an empty one means that the
    // command must send nothing.
    struct Case {
        const char* Name;
        int Focus;
        std::function<void()> Run;
        std::vector<std::string> Sent;
    };
    // A record is sent as index, code, buy price, memo, highlighted, blank flag and blank text.
    // Row 1 is fed highlighted, so toggling it sends 0, while row 0 sends 1. The moves at either
    // end have no neighbour to go to and send nothing.
    const std::vector<Case> cases = {
        {"remove",
         1,
         [&] { Form->RemoveStock(); },
         {"WatchGroupRemove|5100|[1,\"000660\",0,\"SK하이닉스\",1,0,\"\"]"}},
        {"highlight off", 1, [&] { Form->ToggleHighlighted(); }, {"WatchGroupHighlighted|5100|1|0|000660"}},
        {"highlight on", 0, [&] { Form->ToggleHighlighted(); }, {"WatchGroupHighlighted|5100|0|1|005930"}},
        {"up", 2, [&] { Form->MoveUpStock(); }, {"WatchGroupMove|5100|2|1"}},
        {"down", 0, [&] { Form->MoveDownStock(); }, {"WatchGroupMove|5100|0|1"}},
        {"up from the first", 0, [&] { Form->MoveUpStock(); }, {}},
        {"down from the last", 2, [&] { Form->MoveDownStock(); }, {}},
        {"no focus",
         -1,
         [&] {
             // Replacing is missing from this case because without a focus it opens a message box,
             // which is checked after the loop.
             Form->RemoveStock();
             Form->MoveUpStock();
             Form->ToggleHighlighted();
             Form->InputAvgPrice();
         },
         {}},
        {"insert a stock after the focus",
         0,
         [&] {
             // The new index is the focused one plus one: the focus on 0 gives 1.
             Form->InsertStock();
             Type("035720");
         },
         {"WatchGroupInsert|5100|[1,\"035720\",0,\"카카오\",0,0,\"\"]"}},
        {"insert a stock at the end",
         -1,
         [&] {
             // Without a focus the stock goes behind the three rows, at index 3.
             Form->InsertStock();
             Type("035720");
         },
         {"WatchGroupInsert|5100|[3,\"035720\",0,\"카카오\",0,0,\"\"]"}},
        {"replace by itself",
         0,
         [&] {
             // Choosing the code the row already has sends nothing, but the picker still has to
             // close.
             Form->ReplaceStock();
             Type("005930");
         },
         {}},
        {"replace",
         0,
         [&] {
             Form->ReplaceStock();
             Type("035720");
         },
         {"WatchGroupReplace|5100|[0,\"035720\",0,\"카카오\",0,0,\"\"]"}},
    };
    // The cases do not affect each other, since a request changes nothing in the group without an
    // answer. The row removed in the first case is still there for the later ones.
    for (const Case& c : cases) {
        Session.Requests.clear();
        Focus(c.Focus);
        c.Run();
        QApplication::processEvents();
        EXPECT_EQ(Session.Requests, c.Sent) << c.Name;
        EXPECT_FALSE(StockSelectFormIsShowing()) << c.Name;
    }
    // Replacing with nothing focused says so.
    Focus(-1);
    Form->ReplaceStock();
    // The boxes were never cleared in this test, so a count of one also proves that no case in the
    // loop opened a box.
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Msg, "변경할 종목/빈줄을 선택하십시오.");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "알림");
}

TEST_F(WatchStocksFormTest, DialogsSendOnOkOnly) {
    struct Case {
        const char* Name;
        int Focus;
        bool Ok;
        // Run opens the dialog and returns only when it has closed. Fill is called while it shows,
        // and then Ok decides between accept and reject.
        std::function<void()> Run;
        std::function<void(QWidget*)> Fill;
        std::vector<std::string> Sent;
    };
    // The text is captured by value because the returned function runs long after blankText has
    // returned.
    const auto blankText = [](const QString& AText) {
        return [AText](QWidget* AModal) {
            auto* dlg = qobject_cast<TWatchStocksBlankSettingsForm*>(AModal);
            ASSERT_NE(dlg, nullptr);
            dlg->BlankEdit()->setText(AText);
        };
    };
    const auto price = [](int AValue) {
        return [AValue](QWidget* AModal) {
            auto* dlg = qobject_cast<TWatchStockBuyAvgPriceForm*>(AModal);
            ASSERT_NE(dlg, nullptr);
            // Row 0 was fed with the buy price 0, so the field starts from the stock's price of
            // 20000 and not from 0.
            EXPECT_EQ(dlg->PriceEdit()->value(), 20000) << "no buy price yet: the current price";
            EXPECT_EQ(dlg->StockNameLabel()->text(), "삼성전자");
            dlg->PriceEdit()->setValue(AValue);
        };
    };
    // The spaces around the blank text are cut before sending. Replacing a focused blank row opens
    // the text dialog and not the picker. The price request names the row by its index and its
    // code.
    const std::vector<Case> cases = {
        {"blank",
         0,
         true,
         [&] { Form->InsertBlank(); },
         blankText("  새 구분  "),
         {"WatchGroupInsert|5100|[1,\"\",0,\"\",0,1,\"새 구분\"]"}},
        {"blank cancelled", 0, false, [&] { Form->InsertBlank(); }, blankText("x"), {}},
        {"blank text",
         2,
         true,
         [&] { Form->ReplaceStock(); },
         blankText("바뀐 구분"),
         {"WatchGroupReplace|5100|[2,\"\",0,\"\",0,1,\"바뀐 구분\"]"}},
        {"blank text cancelled", 2, false, [&] { Form->ReplaceStock(); }, blankText("y"), {}},
        {"price",
         0,
         true,
         [&] { Form->InputAvgPrice(); },
         price(20500),
         {"WatchGroupAvgPrice|5100|0|20500|005930"}},
        {"price cancelled", 0, false, [&] { Form->InputAvgPrice(); }, price(1), {}},
    };
    for (const Case& c : cases) {
        Session.Requests.clear();
        Focus(c.Focus);
        // Capturing the case by reference is fine here, because Run does not return before the
        // dialog is closed.
        WhenModal([&c](QWidget* AModal) {
            c.Fill(AModal);
            auto* dialog = qobject_cast<QDialog*>(AModal);
            if (c.Ok)
                dialog->accept();
            else
                dialog->reject();
        });
        c.Run();
        EXPECT_EQ(Session.Requests, c.Sent) << c.Name;
    }
    // A blank row has no buy price.
    Focus(2);
    // Works out the actions' states at once for the row just focused. A blank row can be removed,
    // but it has no price to enter.
    Form->UpdateActionStates();
    EXPECT_FALSE(Form->Action("acInputAVGPrice")->isEnabled());
    EXPECT_TRUE(Form->Action("acRemoveStock")->isEnabled());
}

// The price dialog shows once: asked again while it shows, it only comes to the front. The watch
// window freed under it takes it along, and nothing is sent.
TEST_F(WatchStocksFormTest, ThePriceDialogShowsOnceAndGoesWithTheWindowUnderIt) {
    Focus(0);
    QWidget* modal = nullptr;
    QWidget* showing = nullptr;
    QWidget* afterAgain = nullptr;
    // Everything below happens inside the loop of the first dialog, while the InputAvgPrice call
    // further down is still waiting.
    WhenModal([&](QWidget* AModal) {
        modal = AModal;
        showing = TWatchStockBuyAvgPriceForm::Showing();
        // Returns at once (a second dialog would wait in a loop of its own).
        if (showing == AModal) Form->InputAvgPrice();
        afterAgain = QApplication::activeModalWidget();
        // The window goes while one of its own commands is still running. That command must return
        // without touching the window or sending a price.
        FreeOneForm<TWatchStocksForm>();
    });
    Form->InputAvgPrice();
    // The window no longer exists, so the pointer is cleared before anything can use it.
    Form = nullptr;
    ASSERT_NE(modal, nullptr);
    // Only the addresses are compared from here on; the dialog itself is gone.
    EXPECT_EQ(showing, modal);
    EXPECT_EQ(afterAgain, modal) << "no second dialog";
    EXPECT_EQ(TWatchStockBuyAvgPriceForm::Showing(), nullptr);
    EXPECT_TRUE(Session.Requests.empty());
}

// The blank-row text dialog goes with the watch window freed under it, with either of its openers,
// and nothing is sent.
TEST_F(WatchStocksFormTest, TheBlankTextDialogGoesWithTheWindowUnderIt) {
    // Insert works from the stock row 0, while replace needs the blank row 2 to open the same text
    // dialog.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "insert");
        // The first round freed the window, so the second one opens and fills it again as SetUp
        // did.
        if (!Form) {
            Form = GetWatchStocksForm();
            Form->show();
            QApplication::processEvents();
            Group = WatchStockItemsCore().Items(5100);
            Group->FromJA(
                TJson::array({Row(0, "005930"), Row(1, "000660", 0, true), Row(2, "", 0, false, "구분")}));
        }
        Session.Requests.clear();
        Focus(replace ? 2 : 0);
        bool blankDialog = false;
        WhenModal([&](QWidget* AModal) {
            if (auto* dlg = qobject_cast<TWatchStocksBlankSettingsForm*>(AModal)) {
                blankDialog = true;
                // A text is filled in so that there would be something to send if closing by force
                // were taken for OK.
                dlg->BlankEdit()->setText("새 구분");
            }
            FreeOneForm<TWatchStocksForm>();
        });
        if (replace)
            Form->ReplaceStock();
        else
            Form->InsertBlank();
        Form = nullptr;
        // Without this check the round would also pass if another dialog, or none, had opened.
        EXPECT_TRUE(blankDialog);
        EXPECT_TRUE(Session.Requests.empty());
    }
}

// ---- the account server's link down ----

const std::string kNotMade = "서버와 연결이 끊어져 관심종목을 변경하지 못했습니다.";

// Every edit made while the account server's link is down says in words that it was not made, sends
// nothing and opens no picker or dialog to type into.
TEST_F(WatchStocksFormTest, EveryEditWhileTheAccountServerIsDownSaysItWasNotMade) {
    struct Case {
        const char* Name;
        int Focus;
        std::function<void()> Run;
    };
    // Replacing is tried on a stock and on a blank row because the two open different windows. The
    // moves start from the middle row, which could go either way, so only the link can be the
    // reason for the refusal.
    const std::vector<Case> cases = {
        {"insert stock", 0, [&] { Form->InsertStock(); }},
        {"insert blank", 0, [&] { Form->InsertBlank(); }},
        {"replace stock", 0, [&] { Form->ReplaceStock(); }},
        {"replace blank", 2, [&] { Form->ReplaceStock(); }},
        {"remove", 1, [&] { Form->RemoveStock(); }},
        {"move up", 1, [&] { Form->MoveUpStock(); }},
        {"move down", 1, [&] { Form->MoveDownStock(); }},
        {"highlight", 1, [&] { Form->ToggleHighlighted(); }},
        {"buy price", 0, [&] { Form->InputAvgPrice(); }},
    };
    // Only the session's state is changed and no message is sent, so the commands have to ask the
    // session at the moment they run.
    Session.AccountServerConnected = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Boxes.clear();
        Focus(c.Focus);
        c.Run();
        EXPECT_TRUE(Session.Requests.empty());
        EXPECT_FALSE(StockSelectFormIsShowing());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The boxes are cleared for each case, so every refused edit must report exactly once.
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Msg, kNotMade);
        EXPECT_EQ(Dialogs.Boxes[0].Caption, "알림");
    }
    EXPECT_EQ(Group->GetCount(), 3) << "the list as it was";
}

// The link dropped while a dialog showed: the edit is not made, the box says so, and the dialog comes
// back with what was typed.
TEST_F(WatchStocksFormTest, AnEditNotSentBringsBackItsDialogWithWhatWasTyped) {
    // Type fills the dialog the first time and Check looks at the one that comes back. Both get
    // the modal widget of their own turn.
    struct Case {
        const char* Name;
        int Focus;
        std::function<void()> Run;
        std::function<void(QWidget*)> Type;
        std::function<void(QWidget*)> Check;
    };
    const auto blank = [](QWidget* AModal) { return qobject_cast<TWatchStocksBlankSettingsForm*>(AModal); };
    const auto price = [](QWidget* AModal) { return qobject_cast<TWatchStockBuyAvgPriceForm*>(AModal); };
    const std::vector<Case> cases = {
        {"insert blank", 0, [&] { Form->InsertBlank(); },
         [&](QWidget* M) { blank(M)->BlankEdit()->setText("새 구분"); },
         [&](QWidget* M) { EXPECT_EQ(blank(M)->BlankEdit()->text(), "새 구분"); }},
        {"blank text", 2, [&] { Form->ReplaceStock(); },
         [&](QWidget* M) { blank(M)->BlankEdit()->setText("바뀐 구분"); },
         [&](QWidget* M) { EXPECT_EQ(blank(M)->BlankEdit()->text(), "바뀐 구분"); }},
        {"buy price", 0, [&] { Form->InputAvgPrice(); },
         [&](QWidget* M) { price(M)->PriceEdit()->setValue(20550); },
         [&](QWidget* M) { EXPECT_EQ(price(M)->PriceEdit()->value(), 20550); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case before left the link down. With it still down the command would be refused
        // before its dialog opened, and there would be nothing to type into.
        Session.AccountServerConnected = true;
        Dialogs.Boxes.clear();
        Focus(c.Focus);
        bool checked = false;
        WhenModal([&](QWidget* AModal) {
            ASSERT_NE(AModal, nullptr);
            c.Type(AModal);
            Session.AccountServerConnected = false;  // the link drops while the dialog shows
            qobject_cast<QDialog*>(AModal)->accept();
            // Set up only after accept has closed the first dialog, so the widget it finds is the
            // one brought back. Rejecting that one ends the case without another attempt to send.
            WhenModal([&](QWidget* AAgain) {
                c.Check(AAgain);
                checked = true;
                qobject_cast<QDialog*>(AAgain)->reject();
            });
        });
        c.Run();
        // The test waits for the second dialog instead of assuming that it has been dealt with by
        // the time Run returns.
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return checked; }));
        EXPECT_TRUE(Session.Requests.empty());
        // One box for the failed OK; cancelling the dialog that came back adds none.
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Msg, kNotMade);
    }
}

// The status bar names the account server's link, where the list lives, not the data server's; its
// prices are live, so the market link's loss is said beside it.
TEST_F(WatchStocksFormTest, TheStatusLineFollowsTheAccountServer) {
    auto& manager = TMessageManager::DefaultManager();
    EXPECT_EQ(Form->StatusText(), "서버 접속 정상");
    Session.DataServerConnected = false;
    // The same message type is sent for the data server's link here and for the market link below,
    // with different results. The text therefore depends on the session's flags, which have to be
    // set before the message goes out.
    manager.SendMessage(nullptr, TMsgWebSocketConnected(false));
    EXPECT_EQ(Form->StatusText(), "서버 접속 정상") << "the data server's link does not change it";
    Session.AccountServerConnected = false;
    manager.SendMessage(nullptr, TMsgAccountServerConnected(false));
    EXPECT_EQ(Form->StatusText(), "서버 접속 끊김");
    Session.DataServerConnected = true;
    // The data server coming back must not hide that the account server is still away.
    manager.SendMessage(nullptr, TMsgWebSocketConnected(true));
    EXPECT_EQ(Form->StatusText(), "서버 접속 끊김");
    Session.AccountServerConnected = true;
    manager.SendMessage(nullptr, TMsgAccountServerConnected(true));
    EXPECT_EQ(Form->StatusText(), "서버 접속 정상");
    Session.MarketLinkConnected = false;
    manager.SendMessage(nullptr, TMsgWebSocketConnected(false));
    // The loss of the market link is added behind the account server's state and does not replace
    // it.
    EXPECT_EQ(Form->StatusText(), "서버 접속 정상 · 실시간 시세 끊김");
    Session.MarketLinkConnected = true;
    manager.SendMessage(nullptr, TMsgWebSocketConnected(true));
    EXPECT_EQ(Form->StatusText(), "서버 접속 정상");
}

// Opened while the link is down: the request for the list waits for it and the rows shown stay.
TEST_F(WatchStocksFormTest, OpeningWhileTheLinkIsDownKeepsTheRowsAndTheRequestWaits) {
    Form->hide();
    Session.AccountServerConnected = false;
    Form->ShowForm();
    EXPECT_EQ(Session.Requests, (std::vector<std::string>{"WatchGroup|5100"}));
    // With the link up the same opening empties the group. Here no answer can come soon, so
    // emptying it would leave the user with no list.
    EXPECT_EQ(Group->GetCount(), 3);
    EXPECT_EQ(Form->VST()->NodeCount(), 3);
}

TEST_F(WatchStocksFormTest, AFullGroupRefusesInserts) {
    TJson rows = TJson::array();
    // One hundred rows are enough for the group to count as full. The same code is used for all of
    // them, since only the number matters here.
    for (int i = 0; i < 100; ++i) rows.push_back(Row(i, "005930"));
    Group->FromJA(rows);
    Session.Requests.clear();
    Form->InsertStock();
    // The refusal comes before the dialog is opened; otherwise this call would wait in the
    // dialog's loop.
    Form->InsertBlank();
    EXPECT_TRUE(Session.Requests.empty());
    EXPECT_FALSE(StockSelectFormIsShowing());
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    for (const auto& box : Dialogs.Boxes) {
        EXPECT_EQ(box.Msg, "최대 관심종목 갯수를 초과하였습니다. ");
        EXPECT_EQ(box.Caption, "알림");
        EXPECT_EQ(box.Milliseconds, 2000u);
    }
}

// A step is as large as the tick of the price shown before it. From 19990 one step adds 10 and
// gives 20000, and the next adds 50 and gives 20050. From 20000 a step down takes off 50 as well
// and gives 19950.
TEST(WatchStockBuyPrice, ArrowsStepByTheTickOfTheShownPrice) {
    struct Case {
        int Start, Steps, Expected;
    };
    for (const Case& c : {Case{20000, 1, 20050}, Case{19990, 1, 20000}, Case{20000, -1, 19950},
                          Case{19990, 2, 20050}, Case{1999, 1, 2000}, Case{500000, -1, 499000}}) {
        TTickSpinBox box;
        // A Qt spin box limits setValue to its range, so the range is set before the start price.
        box.setRange(0, 99999999);
        box.setValue(c.Start);
        // Steps are made one at a time so that each uses the tick of the price the last one
        // reached.
        for (int i = 0; i < std::abs(c.Steps); ++i) box.stepBy(c.Steps > 0 ? 1 : -1);
        EXPECT_EQ(box.value(), c.Expected) << c.Start << " " << c.Steps;
    }
    // The tick helper the dialog steps by.
    EXPECT_EQ(THogaHelper::GetPriceByHogaOffset(19990, true, 2), 20050);
    // At this price the tick is 50, so 20030 lies between two valid prices: it goes down to 20000
    // here and up to 20050 in the next check.
    EXPECT_EQ(THogaHelper::GetNormalizedPrice(20030), 20000);
    EXPECT_EQ(THogaHelper::GetNormalizedPriceUp(20030, true), 20050);
}

// Tests the picker without the watch window: it is opened with a callback that only records, so
// the mode and code passed on can be checked directly.
class StockPickerTest : public testing::Test {
  protected:
    void SetUp() override {
        // Two codes begin with 00593, so that part of a code leaves two rows, while "SK" leaves
        // only one.
        testkit::LoadStocks({{"005930", "삼성전자", 1, 20000, 20000},
                             {"005935", "삼성전자우", 1, 20000, 20000},
                             {"000660", "SK하이닉스", 1, 19990, 19990}});
    }
    void TearDown() override {
        FreeStockSelectForm();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the shared picker and records each choice as "mode|code". The callback keeps a pointer
    // to the fixture, so TearDown frees the picker before the fixture is gone.
    TStockSelectForm* Open(TStockSelectEditsMode AMode) {
        TStockSelectForm* box = StockSelectForm();
        box->ShowForm(
            AMode, QPoint(100, 100), "",
            [this](TStockSelectEditsMode AEditMode, const std::shared_ptr<TStockItem>& AStock) {
                Picked.push_back(std::to_string(static_cast<int>(AEditMode)) + "|" + AStock->StockCode());
            });
        QApplication::processEvents();
        return box;
    }
    // The key is sent straight to the combo box's line edit, so the test does not depend on which
    // widget has the keyboard focus. The loop is run afterwards to finish whatever the key set
    // off.
    void Key(TStockSelectForm* ABox, int AKey) {
        QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
        QApplication::sendEvent(ABox->StockComboBox()->lineEdit(), &press);
        QApplication::processEvents();
    }
    testkit::FakeClock Clock;
    std::vector<std::string> Picked;
};

TEST_F(StockPickerTest, AKnownCodePicksAtOnceAndPartOfOneFilters) {
    for (TStockSelectEditsMode mode : {smInsert, smUpdate}) {
        TStockSelectForm* box = Open(mode);
        EXPECT_TRUE(box->IsListShowing()) << "the list opens with the box";
        // The second round starts with the choice of the first already recorded, so the count is
        // compared with this and not with zero.
        const size_t before = Picked.size();
        box->StockComboBox()->setEditText("00593");
        EXPECT_EQ(Picked.size(), before) << "part of a code only filters";
        ASSERT_TRUE(box->IsListShowing());
        EXPECT_EQ(box->StockListForm()->StockListVST()->VisibleCount(), 2);
        // The last digit completes a known code, which picks the stock without Enter.
        box->StockComboBox()->setEditText("005930");
        QApplication::processEvents();
        EXPECT_FALSE(StockSelectFormIsShowing()) << "picking closes the box";
    }
    // The modes are recorded by their numbers: smInsert is 1 and smUpdate is 2.
    EXPECT_EQ(Picked, (std::vector<std::string>{"1|005930", "2|005930"}))
        << "the callback gets the given mode";
}

TEST_F(StockPickerTest, EscapeClosesTheListFirstAndEnterPicksTheFocusedStock) {
    TStockSelectForm* box = Open(smInsert);
    ASSERT_TRUE(box->IsListShowing());
    Key(box, Qt::Key_Escape);
    EXPECT_FALSE(box->IsListShowing());
    EXPECT_TRUE(StockSelectFormIsShowing()) << "the box stays for the second Escape";
    // The box is still open but its list is closed, so there is no focused stock for Enter to
    // take.
    Key(box, Qt::Key_Return);
    EXPECT_TRUE(Picked.empty()) << "Enter without a list does nothing";
    Key(box, Qt::Key_Escape);
    EXPECT_FALSE(StockSelectFormIsShowing());

    box = Open(smUpdate);
    box->StockComboBox()->setEditText("SK");
    ASSERT_TRUE(box->IsListShowing());
    // The text leaves only 000660 in the list, so Enter takes that stock although its code was
    // never typed.
    Key(box, Qt::Key_Return);
    EXPECT_EQ(Picked, (std::vector<std::string>{"2|000660"}));
    EXPECT_FALSE(StockSelectFormIsShowing());
}

}  // namespace
