// The stock-code box as the windows use it: the six-character rule, the picker under the box and its
// keys, the recent list, and a picker that ends on its own or outlives nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datastore/StockItem.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListForm.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "uikit/Toast.h"

using namespace varnok;

namespace {

class StockCodeBoxTest : public testing::Test {
  protected:
    void SetUp() override {
        testkit::LoadStocks({{"005930", "삼성전자"}, {"000660", "SK하이닉스"}, {"035720", "카카오"}});
        Window = std::make_unique<QWidget>();
        Window->resize(300, 80);
        Box = new TStockCodeBox(Window.get(), 200);
        Box->setGeometry(10, 10, 90, 24);
        Box->OnCodeTyped = [this](const std::string& ACode) { Events.push_back("typed:" + ACode); };
        Box->OnStockPicked = [this](const std::shared_ptr<TStockItem>& AStock) {
            Events.push_back("picked:" + AStock->StockCode());
        };
        Box->OnEnter = [this](const std::string& AText) { Events.push_back("enter:" + AText); };
        Box->OnEscape = [this] { Events.push_back("escape"); };
        // The picker is told gone from its destructor: the box has let go of it by then.
        Box->OnPickerGone = [this] { Events.push_back(Box->Picker() ? "gone, still held" : "gone"); };
        Window->show();
    }
    void TearDown() override {
        Window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The picker's grid moves on a posted key: the events run after each key.
    void Key(int AKey) {
        QTest::keyClick(Box->lineEdit(), static_cast<Qt::Key>(AKey));
        QCoreApplication::processEvents();
    }
    std::string FilterText() const { return Box->Picker()->StockListVST()->FilterText(); }
    // The window is the active one again (a picker the platform activated may have taken that along).
    bool Activated() {
        if (Window->isActiveWindow()) return true;
        Window->activateWindow();
        return QTest::qWaitForWindowActive(Window.get());
    }

    std::unique_ptr<QWidget> Window;
    TStockCodeBox* Box = nullptr;
    std::vector<std::string> Events;
};

TEST_F(StockCodeBoxTest, SixCharactersOfAKnownStockAreTakenAnythingElseFiltersThePicker) {
    struct {
        const char* Typed;
        const char* Taken;  // the code told to the host, or "" when the picker shows instead
    } cases[] = {{"00593", ""},          {"005930", "005930"}, {"999999", ""},
                 {" 000660 ", "000660"}, {"카카", ""},         {"0059301", ""}};
    for (const auto& c : cases) {
        Events.clear();
        Box->setEditText(QString::fromUtf8(c.Typed));
        if (*c.Taken) {
            EXPECT_EQ(Events, std::vector<std::string>{std::string("typed:") + c.Taken}) << c.Typed;
            EXPECT_FALSE(Box->PickerShowing()) << c.Typed;
        } else {
            EXPECT_TRUE(Events.empty()) << c.Typed;
            ASSERT_TRUE(Box->PickerShowing()) << c.Typed;
            EXPECT_EQ(FilterText(), stockpicker::TStockPickerVST::UpperText(
                                        QString::fromUtf8(c.Typed).trimmed().toStdString()));
        }
    }
    // A host that fills the box itself holds it quiet.
    bool held = true;
    Box->IsHeld = [&] { return held; };
    Events.clear();
    Box->setEditText("000660");
    EXPECT_TRUE(Events.empty());
    held = false;
    // Cleared text shows every stock, unless the host keeps the picker for typed text.
    Box->setEditText("");
    EXPECT_TRUE(Box->PickerShowing());
    Box->ClosePicker();
    Box->PickerOnEmptyText = false;
    Box->setEditText("0");
    Box->ClosePicker();
    Box->setEditText("");
    EXPECT_FALSE(Box->PickerShowing());
}

TEST_F(StockCodeBoxTest, TheKeysWalkAndPickWithThePickerAndGoToTheHostWithout) {
    Box->setEditText("0");
    ASSERT_TRUE(Box->PickerShowing());
    const auto first = Box->Picker()->StockListVST()->FocusedStock();
    ASSERT_NE(first, nullptr);
    Key(Qt::Key_Down);
    const auto second = Box->Picker()->StockListVST()->FocusedStock();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    Key(Qt::Key_Up);
    EXPECT_EQ(Box->Picker()->StockListVST()->FocusedStock(), first);
    // A pick ends the picker by itself: the host hears of both.
    Key(Qt::Key_Return);
    EXPECT_FALSE(Box->PickerShowing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Events, (std::vector<std::string>{"picked:" + first->StockCode(), "gone"}));

    // Escape closes the picker as the box's act: the host hears of no picker ending.
    Events.clear();
    Box->setEditText("카");
    ASSERT_TRUE(Box->PickerShowing());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Box->PickerShowing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Box->Picker(), nullptr);
    EXPECT_TRUE(Events.empty());

    // Without the picker Enter and Escape go to the host, the arrows do nothing.
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Down);
    EXPECT_EQ(Events, (std::vector<std::string>{"enter:카", "escape"}));
    EXPECT_EQ(Box->currentText(), QStringLiteral("카"));
}

TEST_F(StockCodeBoxTest, ArrowsWalkTheRecentListWhereTheHostAsks) {
    Box->ArrowsWalkRecent = true;
    Box->Fill({{"005930", "삼성전자"}, {"000660", "SK하이닉스"}});
    Box->setCurrentIndex(0);
    Events.clear();
    Key(Qt::Key_Down);
    EXPECT_EQ(Box->currentIndex(), 1);
    EXPECT_EQ(Events, std::vector<std::string>{"typed:000660"});
}

TEST_F(StockCodeBoxTest, TheRecentListKeepsTheLatestFirstWithNamesBeside) {
    bool held = true;  // as the hosts fill it
    Box->IsHeld = [&] { return held; };
    EXPECT_TRUE(Box->PutFirst("005930", "삼성전자", 2));
    EXPECT_TRUE(Box->PutFirst("000660", "SK하이닉스", 2));
    EXPECT_FALSE(Box->PutFirst("005930", "삼성전자", 2)) << "a listed code moves up";
    EXPECT_EQ(Box->Codes(), (std::vector<std::string>{"005930", "000660"}));
    EXPECT_TRUE(Box->PutFirst("035720", "카카오", 2));
    EXPECT_EQ(Box->Codes(), (std::vector<std::string>{"035720", "005930"})) << "the oldest drops out";
    EXPECT_EQ(Box->model()->index(1, 1).data().toString(), QStringLiteral("삼성전자"));
    Box->Fill({{"000660", "SK하이닉스"}});
    EXPECT_EQ(Box->Codes(), std::vector<std::string>{"000660"});
    EXPECT_FALSE(Box->PickerShowing());
}

TEST_F(StockCodeBoxTest, ThePickerShowsWhereTheHostPlacesIt) {
    struct {
        const char* Typed;
        TStockCodeBox::TPickerPlace Place;
        int Height;  // the picker's height after showing
    } cases[] = {{"삼", {QPoint(0, 0), 0, false}, 343},
                 {"삼성", {QPoint(0, 4), 320, true}, 320},
                 {"삼성전", {QPoint(-4, 8), 320, false}, 320}};
    for (const auto& c : cases) {
        Box->PickerPlace = c.Place;
        Box->setEditText(QString::fromUtf8(c.Typed));
        ASSERT_TRUE(Box->PickerShowing());
        TStockListForm* picker = Box->Picker();
        EXPECT_EQ(picker->pos(),
                  Box->mapToGlobal(QPoint(c.Place.Offset.x(), Box->height() + c.Place.Offset.y())));
        EXPECT_EQ(picker->height(), c.Height);
        EXPECT_EQ(picker->parentWidget(), c.Place.OwnWindow ? nullptr : Window.get());
        EXPECT_FALSE(picker->FilterPanel()->isVisible());
        Box->FreePicker();
    }
}

// A box at the bottom of the screen's free area (the main bar moved to the screen's bottom edge) opens
// its picker above itself, whole on the screen and clear of the box, as far from the box as it would be
// below; at the right edge the picker keeps inside. A box high on the screen keeps the picker below.
TEST_F(StockCodeBoxTest, ThePickerOpensAboveABoxAtTheBottomOfTheScreen) {
    const QRect area = Window->screen()->availableGeometry();
    struct {
        const char* Name;
        QPoint Window;  // the top-left of the box's window
        TStockCodeBox::TPickerPlace Place;
        bool Above;
    } cases[] = {
        {"the bar's box at the bottom",
         QPoint(area.left() + 100, area.bottom() + 1 - 40),
         {QPoint(0, 4), 320, true},
         true},
        {"a dialog's box at the bottom",
         QPoint(area.left() + 100, area.bottom() + 1 - 60),
         {QPoint(-4, 8), 320, false},
         true},
        {"at the bottom right",
         QPoint(area.right() + 1 - 120, area.bottom() + 1 - 40),
         {QPoint(0, 4), 0, true},
         true},
        {"high on the screen", QPoint(area.left() + 100, area.top() + 20), {QPoint(0, 4), 320, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Window->move(c.Window);
        QCoreApplication::processEvents();
        Box->PickerPlace = c.Place;
        Box->SetTextQuietly("");
        Box->setEditText("삼");
        ASSERT_TRUE(Box->PickerShowing());
        TStockListForm* picker = Box->Picker();
        const QRect frame = picker->frameGeometry();
        const QRect box(Box->mapToGlobal(QPoint(0, 0)), Box->size());
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.height();
        EXPECT_FALSE(frame.intersects(box));
        if (c.Above)
            EXPECT_EQ(frame.bottom() + 1, box.top() - c.Place.Offset.y());
        else
            EXPECT_EQ(frame.top(), box.bottom() + 1 + c.Place.Offset.y());
        Box->FreePicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A picker that closes itself (a press outside it) tells the host once; a box freed while its picker
// shows takes the picker along, whichever window the picker has.
TEST_F(StockCodeBoxTest, APickerEndingOnItsOwnTellsTheHostAndOutlivesNoBox) {
    Box->setEditText("삼");
    ASSERT_TRUE(Box->PickerShowing());
    Box->Picker()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Events, std::vector<std::string>{"gone"});
    EXPECT_EQ(Box->Picker(), nullptr);

    for (bool ownWindow : {false, true}) {
        auto* box = new TStockCodeBox(Window.get());
        box->PickerPlace.OwnWindow = ownWindow;
        int calls = 0;
        box->OnPickerGone = [&] { ++calls; };
        box->setEditText("카");
        QPointer<TStockListForm> picker = box->Picker();
        ASSERT_TRUE(picker && picker->IsShowing());
        delete box;
        EXPECT_TRUE(picker.isNull()) << ownWindow;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(calls, 0) << ownWindow;
    }
}

// A host that frees the box, or the window holding it, in its answer to a pick (by Enter or by a
// click on a row): the picker's pick runs to its end, and the picker goes once it returns.
TEST_F(StockCodeBoxTest, AHostFreeingTheBoxInItsAnswerLetsThePickEndFirst) {
    // Not a click whose answer frees the window a picker belongs to: Qt frees the picker with that
    // window at once, under the click.
    struct {
        bool Click;        // a click on the row, else Enter
        bool FreesWindow;  // the host frees the box's window, else the box
        bool OwnWindow;
    } cases[] = {{false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
                 {true, false, false},  {true, false, true},  {true, true, true}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.Click ? "click" : "Enter") +
                                 (c.FreesWindow ? ", window" : ", box") + (c.OwnWindow ? ", own window" : "");
        QPointer<QWidget> window = new QWidget();
        window->resize(300, 80);
        auto* box = new TStockCodeBox(window.data());
        box->setGeometry(10, 10, 90, 24);
        box->PickerPlace.OwnWindow = c.OwnWindow;
        std::vector<std::string> events;
        box->OnPickerGone = [&events] { events.push_back("gone"); };
        box->OnStockPicked = [&events, &c, window, box](const std::shared_ptr<TStockItem>& AStock) {
            events.push_back("picked:" + AStock->StockCode());
            if (c.FreesWindow)
                delete window.data();
            else
                delete box;
        };
        window->show();
        box->setEditText("카카");
        QPointer<TStockListForm> picker = box->Picker();
        ASSERT_TRUE(picker && picker->IsShowing()) << name;
        if (c.Click) {
            QCoreApplication::processEvents();
            const auto& grid = *picker->StockListVST();
            const QRect rect = grid.CellRect(grid.NodeOfCode("035720"), 0);
            ASSERT_FALSE(rect.isEmpty()) << name;
            QTest::mouseClick(picker->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            box->PickAndClose();
        }
        EXPECT_EQ(events, std::vector<std::string>{"picked:035720"}) << name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(picker.isNull()) << name;
        EXPECT_EQ(window.isNull(), c.FreesWindow) << name;
        delete window.data();
    }
}

// The box shows a code (the last one taken): the click that gives it the focus selects that code, so
// that the code typed next replaces it instead of being added to it. So does the first click after a
// code the box took; the click after that places the caret; so does a click after typing a part of a
// code in a box that took the focus by Tab; a focusing press that drags keeps what it dragged over.
TEST_F(StockCodeBoxTest, TheClickThatGivesTheFocusSelectsTheShownCode) {
    auto* other = new QLineEdit(Window.get());
    other->setGeometry(150, 10, 100, 24);
    other->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QLineEdit* edit = Box->lineEdit();
    // Where a user clicks to type after the text, and a point inside it.
    const QPoint end(edit->width() - 2, edit->height() / 2);
    const QPoint inside(10, edit->height() / 2);
    const auto focusElsewhere = [&] {
        other->setFocus();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return other->hasFocus(); }));
    };
    Box->SetTextQuietly("005930");
    focusElsewhere();
    QTest::mouseClick(edit, Qt::LeftButton, {}, end);
    ASSERT_TRUE(Box->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("005930")) << "the focusing click";
    QTest::keyClicks(edit, "035720");
    EXPECT_EQ(Box->currentText(), QStringLiteral("035720"));
    EXPECT_EQ(Events, std::vector<std::string>{"typed:035720"});

    QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("035720")) << "a click after the code the box took";
    QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(edit->hasSelectedText()) << "the click after it";

    focusElsewhere();
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(Box->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("035720")) << "Tab";
    QTest::keyClicks(edit, "00");
    Box->ClosePicker();
    QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
    EXPECT_EQ(Box->currentText(), QStringLiteral("00"));
    EXPECT_FALSE(edit->hasSelectedText()) << "a click after typing";

    focusElsewhere();
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
    edit->setSelection(0, 1);  // as the drag would
    QTest::mouseRelease(edit, Qt::LeftButton, {}, inside);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("0")) << "a drag";
}

// In a box that has the focus, a click (not a drag) into text that is not being edited selects it, so
// that the code typed next is taken whole: a code the box took, a pick from the picker or the recent
// list, what Escape or Enter left. A click into a part the user is typing places the caret, and so does
// the click after one that selected.
TEST_F(StockCodeBoxTest, AClickIntoTextTheBoxTookOrTheUserLeftSelectsIt) {
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Box->Fill({{"035720", "카카오"}, {"005930", "삼성전자"}});
    QLineEdit* edit = Box->lineEdit();
    const QPoint inside(12, edit->height() / 2), end(edit->width() - 2, edit->height() / 2);
    enum class TLeft { Taken, PartEscaped, Picked, RecentChosen, PartEntered, PartTyped };
    const struct {
        const char* Name;
        TLeft Left;
        QPoint Click;
        const char* Text;  // what the box shows before the click
    } cases[] = {{"a code the box took, a click after it", TLeft::Taken, end, "000660"},
                 {"a code the box took, a click inside it", TLeft::Taken, inside, "000660"},
                 {"a part, Escape", TLeft::PartEscaped, inside, "0354"},
                 {"a pick from the picker", TLeft::Picked, end, "카카"},
                 {"a code from the recent list", TLeft::RecentChosen, end, "005930"},
                 {"a part, Enter", TLeft::PartEntered, inside, "0354"},
                 {"a part being typed", TLeft::PartTyped, end, "0354"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Activated());
        Box->setFocus();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return edit->hasFocus(); }));
        // A click into the box that has the focus: the focusing click is over.
        QTest::mouseClick(edit, Qt::LeftButton, {}, end);
        Box->SetTextQuietly("");
        switch (c.Left) {
            case TLeft::Taken:
                QTest::keyClicks(edit, "000660");
                break;
            case TLeft::PartEscaped:
                QTest::keyClicks(edit, "0354");
                // No events run between: where the platform activates the picker a while after it
                // shows, the activation would leave with it.
                QTest::keyClick(edit, Qt::Key_Escape);
                break;
            case TLeft::Picked:
                Box->setEditText(QStringLiteral("카카"));
                ASSERT_TRUE(Box->PickerShowing());
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case TLeft::RecentChosen:
                QTest::keyClicks(edit, "00");
                Box->ClosePicker();
                Box->setCurrentIndex(1);
                break;
            case TLeft::PartEntered:
                QTest::keyClicks(edit, "0354");
                Box->ClosePicker();
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case TLeft::PartTyped:
                QTest::keyClicks(edit, "0354");
                Box->ClosePicker();
                break;
        }
        ASSERT_FALSE(Box->PickerShowing());
        ASSERT_EQ(Box->currentText(), QString::fromUtf8(c.Text));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(edit->hasFocus());
        Events.clear();
        QTest::mouseClick(edit, Qt::LeftButton, {}, c.Click);
        if (c.Left == TLeft::PartTyped) {
            EXPECT_FALSE(edit->hasSelectedText());
            Box->ClosePicker();
            continue;
        }
        EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.Text));
        QTest::keyClicks(edit, "035720");
        EXPECT_EQ(Box->currentText(), QStringLiteral("035720"));
        EXPECT_EQ(Events, std::vector<std::string>{"typed:035720"});
        // The click after the one that selected places the caret.
        QTest::mouseClick(edit, Qt::LeftButton, {}, c.Click);
        QTest::mouseClick(edit, Qt::LeftButton, {}, end);
        EXPECT_FALSE(edit->hasSelectedText());
    }
}

// Once the box said that its text names no stock, the code the user types next replaces that text,
// whether the user clicks into the box first (anywhere in the text) or types at once, and whichever way
// the box came to say it: Enter on the picker's empty list, or the host's answer to Enter without it.
TEST_F(StockCodeBoxTest, TheCodeTypedAfterTheNoStockWordsReplacesTheirText) {
    Box->OnEnter = [this](const std::string& AText) { Box->SayNoStock(AText); };
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QLineEdit* edit = Box->lineEdit();
    const QPoint inside(12, edit->height() / 2), end(edit->width() - 2, edit->height() / 2);
    struct {
        const char* Name;
        bool Picker;                  // Enter on the picker's empty list, else without the picker
        std::optional<QPoint> Click;  // the click between the words and the typing
    } cases[] = {{"picker, a click inside the text", true, inside},
                 {"picker, a click after the text", true, end},
                 {"picker, no click", true, std::nullopt},
                 {"no picker, a click inside the text", false, inside},
                 {"no picker, no click", false, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Activated());
        Box->setFocus();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return edit->hasFocus(); }));
        Box->SetTextQuietly("005930");
        edit->selectAll();
        if (c.Picker) {
            QTest::keyClicks(edit, "999999");
            ASSERT_TRUE(Box->PickerShowing());
        } else {
            Box->SetTextQuietly("999999");
            edit->setCursorPosition(6);
        }
        Key(Qt::Key_Return);
        ASSERT_FALSE(Box->PickerShowing());
        ASSERT_NE(Box->NoStockWords(), nullptr);
        ASSERT_EQ(Box->currentText(), QStringLiteral("999999"));
        if (c.Click) QTest::mouseClick(edit, Qt::LeftButton, {}, *c.Click);
        Events.clear();
        QTest::keyClicks(edit, "000660");
        EXPECT_EQ(Box->currentText(), QStringLiteral("000660"));
        EXPECT_EQ(Events, std::vector<std::string>{"typed:000660"});
        // Only the next code: later keys edit where the caret is (the click after the one that
        // selected the code taken).
        Box->SetTextQuietly("99");
        QTest::mouseClick(edit, Qt::LeftButton, {}, end);
        QTest::mouseClick(edit, Qt::LeftButton, {}, end);
        QTest::keyClicks(edit, "9");
        EXPECT_EQ(Box->currentText(), QStringLiteral("999"));
        delete Box->NoStockWords();
        Box->ClosePicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Enter on text that names no stock, with the picker showing no row, closes the picker and says under
// the box that the text names no stock; the box's words go with it.
TEST_F(StockCodeBoxTest, EnterOnTextOfNoStockIsSaidUnderTheBox) {
    Box->setEditText("005930035720");
    ASSERT_TRUE(Box->PickerShowing());
    EXPECT_EQ(Box->NoStockWords(), nullptr) << "typing is no Enter";
    Key(Qt::Key_Return);
    EXPECT_FALSE(Box->PickerShowing());
    EXPECT_EQ(Events, std::vector<std::string>{"gone"}) << "no pick";
    QPointer<TToastForm> words = Box->NoStockWords();
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->isVisible());
    EXPECT_EQ(words->Msg(), "'005930035720'에 해당하는 종목이 없습니다.");
    EXPECT_EQ(words->Label()->textFormat(), Qt::PlainText) << "typed text is no markup";
    EXPECT_EQ(words->pos(), Box->mapToGlobal(QPoint(0, Box->height() + 2)));
    // Said again, the words replace the last ones; a long text is cut.
    Box->setEditText("1234567890123456789012345");
    Key(Qt::Key_Return);
    EXPECT_TRUE(words.isNull());
    ASSERT_NE(Box->NoStockWords(), nullptr);
    EXPECT_EQ(Box->NoStockWords()->Msg(), "'12345678901234567890…'에 해당하는 종목이 없습니다.");
    // A pick says nothing; the words go with the box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Events.clear();
    Box->setEditText("카카");
    words = Box->NoStockWords();
    Key(Qt::Key_Return);
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.front(), "picked:035720");
    EXPECT_EQ(Box->NoStockWords(), words.data()) << "the last words stay their time";
    delete Box;
    Box = nullptr;
    EXPECT_TRUE(words.isNull());
}

}  // namespace
