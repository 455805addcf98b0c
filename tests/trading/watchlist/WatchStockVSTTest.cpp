// The watch grid over a real watch group fed as the account server's replies feed it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <memory>

#include "itemlists/WatchStockLists.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "trading/WatchStockVST.h"

using namespace varnok;

namespace {

// Builds a row in the JSON form that FromJA reads. The code alone decides the type: an empty code
// gives ntBlank, any other ntStock. ABlank is the text a blank row carries.
TJson Row(int AIdx, const std::string& ACode, int AAvg = 0, bool AHighlighted = false,
          const std::string& ABlank = "") {
    const bool blank = ACode.empty();
    return TWatchStockData::Create(AIdx, ACode, blank ? ntBlank : ntStock, AAvg, "", AHighlighted, ABlank)
        .ToJA();
}

// Each test feeds rows into the group and reads them back through the grid: cell texts by Column,
// the filter's effect by Hidden, choices by Clicks and outgoing edits by Session.Requests. Nothing
// answers a request by itself, so a test that needs the answer plays it on Group.
class WatchStockVSTTest : public testing::Test {
  protected:
    void SetUp() override {
        Session.User = "demo";
        // The last number is the current price, which the return is measured from. 999999 is left
        // out on purpose: a test uses it as an unknown code.
        testkit::LoadStocks({{"005930", "삼성전자", 1, 70000, 70000},
                             {"000660", "SK하이닉스", 1, 100000, 112349},
                             {"035420", "NAVER", 1, 200000, 190000},
                             {"035720", "카카오", 2, 40000, 52000},
                             {"068270", "셀트리온", 1, 150000, 150000},
                             {"005380", "현대차", 1, 200000, 200000}});
        // The group and the grid are tied only by the number 5100. With different numbers the fed
        // rows would not reach this grid.
        Group = WatchStockItemsCore().Items(5100);
        Tree.reset(NewWatchStockTree());
        Tree->resize(900, 400);
        Grid = std::make_unique<TWatchStockVST>(Tree.get(), 5100);
        // Each call becomes "code|Idx|manual", with "-" for a null stock or item. A blank row with
        // Idx 1 gives "-|1|0": it has an item but no stock.
        Grid->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, const TWatchStockItemPtr& AItem,
                               bool AManual) {
            Clicks.push_back((AStock ? AStock->StockCode() : std::string("-")) + "|" +
                             (AItem ? std::to_string(AItem->Data().Idx) : std::string("-")) + "|" +
                             (AManual ? "1" : "0"));
        };
    }
    // The group as the server sends it (a whole-group reply), rows given out of order.
    void Feed(const TJson& ARows) { Group->FromJA(ARows); }
    // Asks the grid's own text handler for one column, in node order, so the texts can be checked
    // without painting.
    std::vector<std::string> Column(int AColumn) {
        std::vector<std::string> texts;
        for (PVirtualNode n : Grid->Nodes()) {
            std::string text, st;
            Grid->VSTGetCellText(n, AColumn, text, st);
            texts.push_back(text);
        }
        return texts;
    }
    // One flag per node, true when the filter hides it. Hidden nodes stay in Nodes(), so a flag's
    // position is the row's position whatever the filter.
    std::vector<bool> Hidden() {
        std::vector<bool> v;
        for (PVirtualNode n : Grid->Nodes()) v.push_back(Grid->IsFiltered(n));
        return v;
    }
    // The point is in viewport coordinates, so events made with it must go to the viewport and not
    // to the tree.
    QPoint RowPoint(int ARow) const { return Tree->visualRect(Tree->model()->index(ARow, 0)).center(); }
    // A left press on a row that becomes a drag of it, dropped over another row.
    void PressAndDrop(int AFrom, int ATo) {
        // The drag is played by events sent straight to the viewport. No release follows the
        // press; a test that needs one sends it itself.
        QWidget* viewport = Tree->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowPoint(AFrom));
        // The events hold only a plain pointer to the mime data, so it has to live until the drop
        // has been handled.
        std::unique_ptr<QMimeData> mime(Tree->model()->mimeData({Tree->model()->index(AFrom, 0)}));
        QDragEnterEvent enter(RowPoint(ATo), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(RowPoint(ATo), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
    }

    testkit::FakeClock Clock;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    TWatchStockItems* Group = nullptr;
    std::unique_ptr<TVirtualStringTree> Tree;
    // Declared after Tree so that it is destroyed first: it was given a plain pointer to the tree.
    std::unique_ptr<TWatchStockVST> Grid;
    std::vector<std::string> Clicks;
};

TEST_F(WatchStockVSTTest, RowsFollowTheGroupOrderAndTheFilterKeepsBlankRows) {
    // The Idx values come as 3, 0, 2, 1, 5, 4, 6, so a grid that kept the order of arrival would
    // fail the first check.
    Feed(TJson::array({Row(3, "035420"), Row(0, "005930"), Row(2, "", 0, false, "반도체"), Row(1, "000660"),
                       Row(5, "068270"), Row(4, "035720"), Row(6, "999999")}));
    EXPECT_EQ(Column(0),
              (std::vector<std::string>{"삼성전자", "SK하이닉스", "", "NAVER", "카카오", "셀트리온", ""}))
        << "Idx order; a blank row and an unknown code show no text";
    EXPECT_EQ(Column(7)[0], "70,000");
    EXPECT_EQ(Column(33)[0], " ") << "an empty cell of a stock row is one space";
    // The header does not change the order.
    Grid->VSTHeaderClick(0, Qt::LeftButton);
    EXPECT_EQ(Column(0)[0], "삼성전자");

    struct Case {
        std::string Text;
        std::vector<bool> Hidden;
    };
    // The flags follow the Idx order. "0059" is found in the code 005930, "sk" in the name SK하이닉스
    // whatever its case, and "카카오" in a name. The blank row at 2 and the unknown code at 6 stay in
    // every case, and an empty text shows all rows again.
    for (const Case& c : {Case{"0059", {false, true, false, true, true, true, false}},
                          Case{"sk", {true, false, false, true, true, true, false}},
                          Case{"카카오", {true, true, false, true, false, true, false}},
                          Case{"", {false, false, false, false, false, false, false}}}) {
        Grid->Filter(c.Text);
        EXPECT_EQ(Hidden(), c.Hidden) << c.Text;
    }
    Grid->Filter("없는종목");
    EXPECT_FALSE(Grid->IsFiltered(Grid->Nodes()[2])) << "blank rows are never hidden";
    // No stock matches, so the five known stocks are hidden. The blank row and the unknown code
    // make up the two that remain.
    EXPECT_EQ(Grid->FilteredCount(), 5);
    EXPECT_EQ(Grid->NormalVisibleCount(), 2);
}

TEST_F(WatchStockVSTTest, ReturnIsCutToTwoDecimals) {
    struct Case {
        std::string Code;
        int Avg;
        std::string Text;
    };
    // (112349 - 100000) / 100000 is 12.349 %, which rounding would show as 12.35. A gain has a
    // plus sign and zero has none. An average of 0 means no buy price, so there is no return to
    // show.
    const std::vector<Case> cases = {{"000660", 100000, "+12.34%"},  // 12.349 % cut, not rounded
                                     {"035420", 200000, "-5.00%"},
                                     {"005930", 0, " "},
                                     {"005380", 200000, "0.00%"}};
    TJson rows = TJson::array();
    for (size_t i = 0; i < cases.size(); ++i)
        rows.push_back(Row(static_cast<int>(i), cases[i].Code, cases[i].Avg));
    Feed(rows);
    const auto returns = Column(watchcol::Return);
    const auto avgs = Column(watchcol::AvgPrice);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(returns[i], cases[i].Text) << cases[i].Code;
    EXPECT_EQ(avgs[0], "100,000");
    EXPECT_EQ(avgs[2], " ") << "no buy price shows nothing";
}

TEST_F(WatchStockVSTTest, PaintsSeparatorsHighlightsAndBlankRowsAcrossShownColumns) {
    TJson rows = TJson::array();
    // Row 1 is the highlighted stock. Row 7 starts as a plain blank row and is then replaced by a
    // highlighted one with a text.
    for (int i = 0; i < 11; ++i) rows.push_back(Row(i, i == 7 ? "" : "005930", 0, i == 1));
    rows[7] = Row(7, "", 0, true, "구분");
    Feed(rows);
    Tree->show();
    const QImage image = testkit::Grab(Tree.get());
    testkit::SavePicture(image, "watch-grid");
    // visualRect answers in viewport coordinates while the picture is of the whole tree, so each
    // rectangle is moved by the viewport's position first.
    const QPoint origin = Tree->viewport()->pos();
    // Samples the bottom pixel line of a row, in the middle of column 7, where the separator is
    // drawn.
    const auto lineAt = [&](int ARow) {
        const QRect r = Tree->visualRect(Tree->model()->index(ARow, 7)).translated(origin);
        return image.pixelColor(r.center().x(), r.bottom());
    };
    const QColor grey(0xA2, 0xA2, 0xA2);
    // Rows count from 0 here, so 4 and 9 are the fifth and the tenth. Rows 3, 5 and 8 beside them
    // catch a separator that is off by one.
    for (int row : {4, 9}) EXPECT_EQ(lineAt(row), grey) << "the fifth row from 1: " << row + 1;
    for (int row : {0, 3, 5, 8}) EXPECT_NE(lineAt(row), grey) << row;
    // The highlighted stock row is green in every shown cell.
    const QRect hl = Tree->visualRect(Tree->model()->index(1, 8)).translated(origin);
    // The pixels of the colour are counted because a single sample could fall on the cell's text.
    EXPECT_GT(testkit::CountInCell(image, hl, QColor(0xB9, 0xDC, 0xA4)), 20);
    // The highlighted blank row is yellow from the first to the last shown column, nothing beyond.
    const QColor yellow(0xFF, 0xF3, 0x23);
    for (int column : {0, 7, watchcol::Score}) {
        const QRect cell = Tree->visualRect(Tree->model()->index(7, column)).translated(origin);
        EXPECT_GT(testkit::CountInCell(image, cell, yellow), 10) << column;
    }
    const int right = Tree->LastVisibleColumnRight() + origin.x();
    const QRect row7 = Tree->visualRect(Tree->model()->index(7, 0)).translated(origin);
    // The area beyond the last column is checked only if the tree is wide enough to have one, with
    // some pixels kept clear of its edge.
    if (right + 10 < Tree->width() - 4) {
        EXPECT_NE(image.pixelColor(right + 6, row7.center().y()), yellow);
    }
}

TEST_F(WatchStockVSTTest, DropSendsAMoveAndRowsMoveOnlyWithTheAnswer) {
    Tree->SetDragMode(dmAutomatic);
    Feed(TJson::array({Row(0, "005930"), Row(1, "000660"), Row(2, "035420"), Row(3, "035720")}));
    Tree->show();
    QApplication::processEvents();
    Grid->SetFocusedNode(Grid->Nodes()[2]);
    // Setting the focus from code also reports to OnClick, so the record is emptied before the
    // part under test.
    Clicks.clear();
    std::unique_ptr<QMimeData> mime(Tree->model()->mimeData({Tree->model()->index(2, 0)}));
    // Each call drops the same row 2. A negative ARow means a point just above the viewport's
    // bottom edge, under the four rows.
    const auto drop = [&](int ARow) {
        const QPoint pt = ARow >= 0 ? RowPoint(ARow) : QPoint(10, Tree->viewport()->height() - 2);
        QDragEnterEvent enter(pt, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &enter);
        QDropEvent e(pt, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &e);
    };
    drop(2);   // onto itself
    drop(-1);  // below the rows
    EXPECT_TRUE(Session.Requests.empty());
    drop(0);
    // The request holds the group, the row's old index and its new one: row 2 goes to 0.
    EXPECT_EQ(Session.Requests, (std::vector<std::string>{"WatchGroupMove|5100|2|0"}));
    EXPECT_EQ(Column(0)[0], "삼성전자") << "nothing moves before the answer";
    // The server's answer: the group moves the row on the next turn of the loop.
    Group->MoveEx(2, 0);
    QApplication::processEvents();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"NAVER", "삼성전자", "SK하이닉스", "카카오"}));
    ASSERT_NE(Grid->FocusedNode(), nullptr);
    // The focus was on row 2 before the move, so it has followed the stock to its new index.
    EXPECT_EQ(Grid->FocusedNode()->Index, 0) << "the moved row is focused";
    EXPECT_TRUE(Clicks.empty()) << "focusing the moved row is no click";
}

// A press on a row chooses it (the chart follows) only when the press ends as a click; a press that
// starts a drag moves the row and chooses nothing. Keys choose at once.
TEST_F(WatchStockVSTTest, ARowIsChosenByTheClickNotByThePressThatMayStartADrag) {
    Tree->SetDragMode(dmAutomatic);
    Feed(TJson::array({Row(0, "005930"), Row(1, "000660"), Row(2, "035420"), Row(3, "035720")}));
    Tree->show();
    QApplication::processEvents();
    QWidget* viewport = Tree->viewport();

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowPoint(1));
    EXPECT_TRUE(Clicks.empty()) << "the press alone chooses nothing";
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowPoint(1));
    ASSERT_FALSE(Clicks.empty());
    // Only the first entry is checked, because a click also reports a second one with the manual
    // flag set.
    EXPECT_EQ(Clicks.front(), "000660|1|0") << "the click chooses the row";

    // A press that starts a drag: the row is moved where it is dropped, nothing is chosen.
    Clicks.clear();
    PressAndDrop(2, 0);
    EXPECT_EQ(Session.Requests, (std::vector<std::string>{"WatchGroupMove|5100|2|0"}));
    EXPECT_TRUE(Clicks.empty()) << "a drag chooses nothing";

    // A key moves the focus and chooses at once, the drag's press long gone.
    QTest::keyClick(Tree.get(), Qt::Key_Down);
    ASSERT_FALSE(Clicks.empty());
    EXPECT_EQ(Clicks.front(), "035720|3|0");
}

// The chart moved to another stock meanwhile: a click on the row already chosen chooses it again, as a
// click on any other row would; a drag that starts on it still chooses nothing.
TEST_F(WatchStockVSTTest, AClickOnTheChosenRowChoosesItAgain) {
    Tree->SetDragMode(dmAutomatic);
    Feed(TJson::array({Row(0, "005930"), Row(1, "000660"), Row(2, "035420")}));
    Tree->show();
    QApplication::processEvents();
    QWidget* viewport = Tree->viewport();
    for (int round = 1; round <= 3; ++round) {
        Clicks.clear();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, RowPoint(1));
        // A click reports twice: the choice with the manual flag 0, then the click itself with 1.
        // In rounds 2 and 3 the row is already focused, so the first entry cannot come from a
        // change of focus.
        EXPECT_EQ(Clicks, (std::vector<std::string>{"000660|1|0", "000660|1|1"})) << "click " << round;
    }
    Clicks.clear();
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, RowPoint(1));
    // Counts only the entry that stands for a choice; other reports of a right click are allowed.
    EXPECT_EQ(std::count(Clicks.begin(), Clicks.end(), "000660|1|0"), 0) << "a right click chooses nothing";

    Clicks.clear();
    PressAndDrop(1, 2);
    // A release over the pressed row after the drop must not be taken for the end of a click.
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowPoint(1));
    EXPECT_EQ(std::count(Clicks.begin(), Clicks.end(), "000660|1|0"), 0) << "a drag chooses nothing";
}

TEST_F(WatchStockVSTTest, ClicksAndKeys) {
    Feed(TJson::array({Row(0, "005930"), Row(1, "", 0, false, "x")}));
    Grid->SetFocusedNode(Grid->Nodes()[0]);
    Grid->SetFocusedNode(Grid->Nodes()[1]);
    char16_t enter = u'\r';
    // The key goes in by reference, and the handler sets it to 0 to mark it as used up.
    Grid->VSTKeyPress(enter);
    EXPECT_EQ(enter, 0) << "Enter is swallowed";
    char16_t escape = 27;
    Grid->VSTKeyPress(escape);
    EXPECT_EQ(escape, 0);
    EXPECT_EQ(Grid->FocusedNode(), nullptr);
    // The two focus changes report with the manual flag 0, Enter reports the focused blank row
    // with 1, and Escape drops the focus, which reports neither stock nor item.
    EXPECT_EQ(Clicks, (std::vector<std::string>{"005930|0|0", "-|1|0", "-|1|1", "-|-|0"}));
}

}  // namespace
