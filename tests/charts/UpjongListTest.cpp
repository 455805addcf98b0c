// The sector grid, its drop-down and the sector search windows: which sectors are listed, how typing
// filters them, which row is focused, and who is told a choice.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "charts/IndexTestKit.h"
#include "charts/UpjongCodeBox.h"
#include "charts/UpjongList.h"

namespace varnok {
namespace {

using namespace indextest;

std::vector<std::string> VisibleCodes(TUpjongListVST& AGrid) {
    std::vector<std::string> codes;
    for (PVirtualNode node : AGrid.Nodes())
        if (!AGrid.IsFiltered(node)) codes.push_back(TUpjongListVST::NodeItem(node)->Data().Code);
    return codes;
}

class UpjongListTest : public IndexFixture {};

TEST_F(UpjongListTest, ListsOnlyTheMarketsNamedSectorsAndFilters) {
    std::unique_ptr<TVirtualStringTree> tree(NewUpjongListTree(false));
    TUpjongListVST grid(tree.get());

    grid.LoadData(TMarketType::mtKOSPI);
    EXPECT_EQ(VisibleCodes(grid), (std::vector<std::string>{"01", "05", "15", "21", "27"}))
        << "no empty name, no KOSDAQ, no market-less sector";
    grid.LoadData(TMarketType::mtKOSDAQ);
    EXPECT_EQ(VisibleCodes(grid), (std::vector<std::string>{"001", "005"}));
    grid.LoadData(TMarketType::mtNone);
    EXPECT_TRUE(grid.Nodes().empty());

    grid.LoadData(TMarketType::mtKOSPI);
    struct Case {
        std::string Filter;
        std::vector<std::string> Codes;
    };
    const Case cases[] = {
        {"5", {"05", "15", "21"}},  // code 05, code 15, name "tech5"
        {"TECH", {"21"}},           // the name upper-cased
        {"tech", {"21"}},           // the filter too
        {"화학", {"15"}},          {"", {"01", "05", "15", "21", "27"}}, {"없다", {}},
    };
    for (const Case& c : cases) {
        grid.Filter(c.Filter);
        EXPECT_EQ(VisibleCodes(grid), c.Codes) << c.Filter;
        const TUpjongItemPtr focused = grid.GetFocusedUpjong();
        if (c.Codes.empty())
            EXPECT_EQ(focused, nullptr) << c.Filter;
        else
            EXPECT_TRUE(focused && focused->Data().Code == c.Codes.front())
                << "first row left focused: " << c.Filter;
    }
    // The same text again filters nothing anew: the focus the user moved stays.
    grid.Filter("5");
    grid.SetFocusedNode(grid.FindNode("15"));
    grid.SetFilterText("5");
    EXPECT_EQ(grid.GetFocusedUpjong()->Data().Code, "15");
}

TEST_F(UpjongListTest, HeaderClickCyclesDescendingAscendingNone) {
    std::unique_ptr<TVirtualStringTree> tree(NewUpjongListTree(false));
    TUpjongListVST grid(tree.get());
    grid.LoadData(TMarketType::mtKOSPI);
    grid.VSTHeaderClick(upjongcol::Code, Qt::LeftButton);
    EXPECT_EQ(VisibleCodes(grid), (std::vector<std::string>{"27", "21", "15", "05", "01"}));
    grid.VSTHeaderClick(upjongcol::Code, Qt::LeftButton);
    EXPECT_EQ(VisibleCodes(grid), (std::vector<std::string>{"01", "05", "15", "21", "27"}));
    grid.VSTHeaderClick(upjongcol::Code, Qt::LeftButton);
    EXPECT_EQ(tree->SortColumn(), -1);
}

TEST_F(UpjongListTest, DropDownPicksByClickOrEnterAndTellsItsEnd) {
    QWidget owner;
    auto* form = new TUpjongListForm(&owner);
    bool gone = false;
    std::vector<std::string> chosen;
    form->OnMyFormDestroy = [&] { gone = true; };
    form->OnUpjongSelect = [&](const TUpjongItemPtr& AItem) {
        chosen.push_back(AItem ? AItem->Data().Code : "-");
    };

    form->ShowForm(TMarketType::mtKOSPI, "5", QPoint(10, 20), false);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->FilterPanel()->isVisible());
    EXPECT_EQ(VisibleCodes(*form->ListVST()), (std::vector<std::string>{"05", "15", "21"}));
    // A second ShowForm while showing changes nothing; Filter does.
    form->ShowForm(TMarketType::mtKOSDAQ, "", QPoint(0, 0), true);
    EXPECT_EQ(VisibleCodes(*form->ListVST()), (std::vector<std::string>{"05", "15", "21"}));
    form->Filter("화");
    EXPECT_EQ(VisibleCodes(*form->ListVST()), (std::vector<std::string>{"15"}));

    QPointer<TUpjongListForm> guard(form);
    form->SelectAndClose();
    EXPECT_EQ(chosen, (std::vector<std::string>{"15"}));
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return guard.isNull(); })) << "closing frees it";
    EXPECT_TRUE(gone);
}

// A sector box at the bottom of the screen's free area opens its list above itself, whole on the
// screen and clear of the box, as the stock picker does; high on the screen the list shows below.
TEST_F(UpjongListTest, TheSectorListOpensAboveABoxAtTheBottomOfTheScreen) {
    QWidget owner;
    owner.resize(300, 40);
    auto* box = new TUpjongCodeBox(&owner, &owner);
    box->setGeometry(10, 8, 90, 24);
    box->Market = [] { return TMarketType::mtKOSPI; };
    owner.show();
    const QRect area = owner.screen()->availableGeometry();
    for (const bool bottom : {true, false}) {
        SCOPED_TRACE(bottom ? "at the bottom" : "high on the screen");
        owner.move(area.left() + 100, bottom ? area.bottom() + 1 - owner.height() : area.top() + 20);
        QCoreApplication::processEvents();
        box->SetTextQuietly("");
        box->setEditText("1");
        ASSERT_TRUE(box->PickerShowing());
        const QRect list = box->List()->frameGeometry();
        const QRect at(box->mapToGlobal(QPoint(0, 0)), box->size());
        EXPECT_TRUE(area.contains(list)) << list.x() << "," << list.y() << " " << list.height();
        EXPECT_FALSE(list.intersects(at));
        if (bottom)
            EXPECT_EQ(list.bottom() + 1, at.top());
        else
            EXPECT_EQ(list.top(), at.bottom() + 1);
        box->ClosePicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An owner that frees the sector box in its answer to a pick (by Enter or by a click on a row): the
// drop-down's pick runs to its end, and the drop-down goes with the box once it returns.
TEST_F(UpjongListTest, ABoxFreedInItsOwnersAnswerLetsTheDropDownsPickEndFirst) {
    for (bool click : {false, true}) {
        QWidget owner;
        owner.resize(300, 80);
        auto* box = new TUpjongCodeBox(&owner, &owner);
        box->setGeometry(10, 10, 90, 24);
        box->Market = [] { return TMarketType::mtKOSPI; };
        std::vector<std::string> chosen;
        box->OnUpjongPicked = [&chosen, box](const TUpjongItemPtr& AItem) {
            chosen.push_back(AItem->Data().Code);
            delete box;
        };
        owner.show();
        box->setEditText("화");
        QPointer<TUpjongListForm> list = box->List();
        ASSERT_TRUE(list && list->isVisible()) << click;
        if (click) {
            QCoreApplication::processEvents();
            const QRect rect = list->ListVST()->CellRect(list->ListVST()->FindNode("15"), upjongcol::Name);
            ASSERT_FALSE(rect.isEmpty());
            QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            box->PickAndClose();
        }
        EXPECT_EQ(chosen, std::vector<std::string>{"15"}) << click;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(list.isNull()) << click;
    }
}

TEST_F(UpjongListTest, SearchWindowsPerMarketKeepFormAndTarget) {
    auto target = std::make_unique<QWidget>();
    std::vector<std::string> chosen;
    TSearchUpjongForm* kospi = OpenSearchUpjongForm(
        TMarketType::mtKOSPI, [&](const TUpjongItemPtr& AItem) { chosen.push_back(AItem->Data().Code); },
        target.get());
    TSearchUpjongForm* kosdaq = OpenSearchUpjongForm(TMarketType::mtKOSDAQ, nullptr, target.get());
    ASSERT_NE(kospi, kosdaq);
    EXPECT_EQ(kospi->windowTitle().toStdString(), "코스피 업종검색");
    EXPECT_EQ(kosdaq->windowTitle().toStdString(), "코스닥 업종검색");
    EXPECT_EQ(VisibleCodes(*kosdaq->ListVST()), (std::vector<std::string>{"001", "005"}));

    // "화면유지": the choice is told and the window stays.
    kospi->KeepFormCheckBox()->setChecked(true);
    kospi->ListVST()->SetFocusedNode(kospi->ListVST()->FindNode("05"));
    kospi->Apply();
    EXPECT_EQ(chosen, (std::vector<std::string>{"05"}));
    EXPECT_TRUE(kospi->isVisible());
    // Without it the window hides (and is kept: the next ShowForm shows the same one, state kept).
    kospi->KeepFormCheckBox()->setChecked(false);
    kospi->ChooseUpjong(UpjongItems().Item("15"));
    EXPECT_EQ(chosen, (std::vector<std::string>{"05", "15"}));
    EXPECT_FALSE(kospi->isVisible());
    EXPECT_TRUE(kospi->ModalOk());
    kospi->KeepFormCheckBox()->setChecked(true);
    EXPECT_EQ(
        OpenSearchUpjongForm(
            TMarketType::mtKOSPI, [&](const TUpjongItemPtr&) { chosen.push_back("new"); }, target.get()),
        kospi);
    EXPECT_TRUE(kospi->KeepFormCheckBox()->isChecked());

    // The target is replaced on every ShowForm: the new closure is told.
    kospi->ChooseUpjong(UpjongItems().Item("01"));
    EXPECT_EQ(chosen.back(), "new");
}

TEST_F(UpjongListTest, ChoosingAfterTheAskingWindowWentTouchesNothing) {
    struct Asker {
        std::string Chosen;
    };
    auto asker = std::make_unique<Asker>();
    auto window = std::make_unique<QWidget>();
    Asker* raw = asker.get();
    TSearchUpjongForm* form = OpenSearchUpjongForm(
        TMarketType::mtKOSPI, [raw](const TUpjongItemPtr& AItem) { raw->Chosen = AItem->Data().Code; },
        window.get());
    form->KeepFormCheckBox()->setChecked(true);
    form->ChooseUpjong(UpjongItems().Item("05"));
    EXPECT_EQ(raw->Chosen, "05");

    // The asking window goes with what its closure points at; a choice after that reaches nobody
    // (under the address sanitizer a call into the freed object would fail the run).
    window.reset();
    asker.reset();
    EXPECT_FALSE(form->HasTarget());
    form->ChooseUpjong(UpjongItems().Item("15"));
    form->ListVST()->SetFocusedNode(form->ListVST()->FindNode("27"));
    form->Apply();
    EXPECT_TRUE(form->isVisible());

    // Cancel hides without telling anyone.
    form->Cancel();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->ModalOk());
}

}  // namespace
}  // namespace varnok
