// The stock picker under a host's box, as the main bar uses it: typing narrows the list, Enter picks
// the best match, the host's box keeps the keyboard, a press outside closes the popup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "foundation/Core.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/StockListForm.h"
#include "kit/Kit.h"
#include "kit/widgets/StockKinds.h"

using namespace varnok;
using TPickerVST = stockpicker::TStockPickerVST;

namespace {

// A host window with a stock box that drives the popup the way the main bar does.
class PickerHost : public QWidget {
  public:
    PickerHost() {
        Box = new QLineEdit(this);
        Box->setGeometry(10, 10, 120, 22);
        resize(300, 60);
    }
    TStockListForm* Popup() {
        if (!FPopup) {
            FPopup = new TStockListForm();
            FPopup->OnStockSelect = [this](const std::shared_ptr<TStockItem>& AStock) {
                Picked.push_back(AStock ? AStock->StockCode() : std::string("<none>"));
            };
            FPopup->OnMyFormDestroy = [this] { ++Destroyed; };
        }
        return FPopup;
    }
    void Type(const QString& AText) {
        Box->setText(AText);
        if (Popup()->IsShowing()) {
            Popup()->Filter(AText.toStdString());
        } else {
            Popup()->resize(280, 320);
            Popup()->ShowForm(AText.toStdString(), Box->mapToGlobal(QPoint(0, Box->height() + 4)), false);
        }
    }
    ~PickerHost() override { delete FPopup; }

    QLineEdit* Box;
    QPointer<TStockListForm> FPopup;
    std::vector<std::string> Picked;
    int Destroyed = 0;
};

// The stock master holds the grid stocks and a stock of every kind the picker leaves out.
class StockPickerTest : public testing::Test {
  protected:
    void SetUp() override {
        testkit::LoadStocks(testkit::GridStocks());
        testkit::LoadKindStocks();
    }
    static std::vector<std::string> Visible(const TPickerVST& AGrid) {
        std::vector<std::string> codes;
        for (PVirtualNode node : AGrid.Nodes())
            if (!node->Filtered) codes.push_back(TPickerVST::Row(node)->StockCode);
        return codes;
    }
    static std::string FocusedCode(const TPickerVST& AGrid) {
        const auto stock = AGrid.FocusedStock();
        return stock ? stock->StockCode() : std::string();
    }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
};

// Only normal stocks with a name and a base price are listed.
TEST_F(StockPickerTest, ExcludedKinds) {
    std::unique_ptr<TVirtualStringTree> tree(stockpicker::NewStockPickerTree());
    TPickerVST grid(tree.get());
    struct Case {
        const char* Code;
        bool Listed;
        const char* Why;
    };
    const Case cases[] = {
        {"005930", true, "a common stock"},
        {"111110", true, "warned"},
        {"111120", true, "managed"},
        {"111170", true, "suspended"},
        {"111125", false, "a preferred share"},
        {"111130", false, "an ETF"},
        {"111140", false, "an ETP"},
        {"111150", false, "the IC flag"},
        {"111160", false, "no base price"},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.NodeOfCode(c.Code) != nullptr, c.Listed) << c.Why;
    EXPECT_EQ(grid.NodeCount(), 6 + 3);
    // Sorted by name at the start.
    EXPECT_EQ(tree->SortColumn(), 0);
    EXPECT_EQ(TPickerVST::Row(grid.GetFirst())->StockCode, "035720") << "Latin letters sort first";
}

// Typing narrows the list by code or upper-cased name and focuses the first match; Enter picks it.
TEST_F(StockPickerTest, TypingNarrowsAndEnterPicksTheFocusedMatch) {
    PickerHost host;
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    host.Box->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), host.Box);

    host.Type("varnok");
    TStockListForm* popup = host.Popup();
    ASSERT_TRUE(popup->IsShowing());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->size(), QSize(280, 320));
    EXPECT_EQ(popup->pos(), host.Box->mapToGlobal(QPoint(0, host.Box->height() + 4)));
    EXPECT_FALSE(popup->FilterPanel()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), host.Box) << "the box keeps the keyboard";
    const TPickerVST& grid = *popup->StockListVST();
    EXPECT_EQ(Visible(grid), std::vector<std::string>{"035720"}) << "a lower-case Latin name";

    host.Type("전자");
    EXPECT_EQ(grid.FilterText(), "전자");
    EXPECT_EQ(Visible(grid), (std::vector<std::string>{"111110", "111120", "111170", "005930"}));
    EXPECT_EQ(FocusedCode(grid), "111110") << "the first shown row is focused";
    host.Type("0059");
    EXPECT_EQ(Visible(grid), std::vector<std::string>{"005930"});
    EXPECT_EQ(FocusedCode(grid), "005930");
    // ShowForm while showing changes nothing.
    popup->ShowForm("없음", QPoint(0, 0), true);
    EXPECT_EQ(Visible(grid), std::vector<std::string>{"005930"});
    EXPECT_FALSE(popup->FilterPanel()->isVisible());

    popup->SelectAndClose();
    EXPECT_EQ(host.Picked, std::vector<std::string>{"005930"});
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.Destroyed, 1);
    EXPECT_TRUE(host.FPopup.isNull()) << "closing frees the popup";
    EXPECT_EQ(QApplication::focusWidget(), host.Box);
}

// No match: Enter reports no stock and nothing breaks; up and down move the focus.
TEST_F(StockPickerTest, NoMatchPicksNothingAndArrowsMove) {
    PickerHost host;
    host.show();
    host.Type("전자");
    TStockListForm* popup = host.Popup();
    const TPickerVST& grid = *popup->StockListVST();
    popup->MoveDown();
    QCoreApplication::processEvents();
    EXPECT_EQ(FocusedCode(grid), "111120");
    popup->MoveUp();
    QCoreApplication::processEvents();
    EXPECT_EQ(FocusedCode(grid), "111110");
    host.Type("없는종목");
    EXPECT_TRUE(Visible(grid).empty());
    EXPECT_EQ(grid.FocusedStock(), nullptr);
    popup->SelectAndClose();
    EXPECT_EQ(host.Picked, std::vector<std::string>{"<none>"});
}

// Header clicks: a new column descending, then ascending, then unsorted.
TEST_F(StockPickerTest, ReversedSortCycle) {
    std::unique_ptr<TVirtualStringTree> tree(stockpicker::NewStockPickerTree());
    TPickerVST grid(tree.get());
    grid.VSTHeaderClick(2, Qt::LeftButton);
    EXPECT_EQ(tree->SortColumn(), 2);
    EXPECT_EQ(tree->SortDirection(), sdDescending);
    EXPECT_EQ(TPickerVST::Row(grid.GetFirst())->StockCode, "035720") << "+30 %";
    grid.VSTHeaderClick(2, Qt::LeftButton);
    EXPECT_EQ(tree->SortDirection(), sdAscending);
    EXPECT_EQ(TPickerVST::Row(grid.GetFirst())->StockCode, "111120") << "-2 %";
    grid.VSTHeaderClick(2, Qt::LeftButton);
    EXPECT_EQ(tree->SortColumn(), -1);
    grid.VSTHeaderClick(1, Qt::LeftButton);
    EXPECT_EQ(TPickerVST::Row(grid.GetFirst())->StockCode, "247540") << "the highest code first";
}

// A stock that stops being normal, or leaves the master, leaves the open popup; an update of a normal
// stock keeps it.
TEST_F(StockPickerTest, StocksThatStopBeingNormalLeave) {
    PickerHost host;
    host.show();
    host.Type("0");
    TStockListForm* popup = host.Popup();
    const TPickerVST& grid = *popup->StockListVST();
    auto stock = StockItems().Find("000660");
    StockItems().Updated(stock);
    EXPECT_NE(grid.NodeOfCode("000660"), nullptr);
    TStockData data = stock->StockData();
    data.IP = true;
    stock->SetStockData(data);
    StockItems().Updated(stock);
    EXPECT_EQ(grid.NodeOfCode("000660"), nullptr);
    StockItems().Remove("005930");
    EXPECT_EQ(grid.NodeOfCode("005930"), nullptr);
    EXPECT_TRUE(popup->IsShowing());
}

// A press outside the popup closes it, a press inside does not; the close message closes it too.
TEST_F(StockPickerTest, PressOutsideAndTheCloseMessageClose) {
    PickerHost host;
    host.show();
    host.Type("전자");
    TStockListForm* popup = host.Popup();
    QCursor::setPos(popup->mapToGlobal(QPoint(10, 10)));
    popup->CheckFormClose();
    EXPECT_TRUE(popup->IsShowing());
    QCursor::setPos(popup->mapToGlobal(QPoint(-5, 10)));
    popup->CheckFormClose();
    EXPECT_FALSE(popup->IsShowing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.FPopup.isNull());

    host.Type("전자");
    ASSERT_TRUE(host.Popup()->IsShowing());
    QCoreApplication::postEvent(host.Popup(), new QEvent(kStockListFormCloseEvent));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.FPopup.isNull());
    EXPECT_EQ(host.Destroyed, 2);
}

// A click on a row picks that row's stock and closes.
TEST_F(StockPickerTest, ARowClickPicksItsStock) {
    PickerHost host;
    host.show();
    host.Type("전자");
    TStockListForm* popup = host.Popup();
    QCoreApplication::processEvents();
    TPickerVST& grid = *popup->StockListVST();
    const QRect rect = grid.CellRect(grid.NodeOfCode("111170"), 0);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(popup->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(host.Picked, std::vector<std::string>{"111170"});
    EXPECT_FALSE(host.FPopup && host.FPopup->IsShowing());
}

}  // namespace
