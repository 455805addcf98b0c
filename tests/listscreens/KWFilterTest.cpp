// The keyword-filter windows: one partner formula's hits with the alarm sound, the administrator's
// window of every hit, the registry of one window per partner and the grid's own columns.
#include <QCheckBox>
#include <QHeaderView>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "GridTestFixture.h"
#include "foundation/MySettings.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/KWFilterLists.h"
#include "listscreens/KWFilterStockForm.h"

using namespace varnok;

namespace {

const char* const kExp = "exp01";

class KWFilterTest : public testkit::GridTestBase {
  protected:
    void SetUp() override {
        GridTestBase::SetUp();
        std::vector<testkit::TestStock> stocks = testkit::GridStocks();
        stocks.push_back({"950010", "작은바이오", 2, 5000, 5300, 100});
        testkit::LoadStocks(stocks);
        KWFilterStockItems().Clear(true);
        KWFilterItems().Clear(true);
        ExpertExItems().Clear(true);
        ExpertExItems().AddOrUpdate(TExpertExData::Create(kExp, "가람파트너", "", "", ""));
        ExpertExItems().AddOrUpdate(TExpertExData::Create("exp02", "나래파트너", "", "", ""));
        for (const auto& [exp, id, name] : {std::tuple{kExp, 1, "돌파식"}, std::tuple{kExp, 2, "눌림식"},
                                            std::tuple{"exp02", 1, "급등식"}}) {
            TKWFilterData f;
            f.ExpId = exp;
            f.FilterId = id;
            f.FilterName = name;
            KWFilterItems().AddOrUpdate(f);
        }
        std::filesystem::create_directories(Base.File("res"));
        std::ofstream(Base.File("res/ruri.wav")) << "RIFF";
        SetPlaySoundHook([this](const std::string& APath) { Played.push_back(APath); });
    }
    void TearDown() override { SetPlaySoundHook(nullptr); }
    static TKWFilterStockData Hit(const std::string& AExpId, int AFilterId, const std::string& ACode,
                                  TDateTime ATime, int APrice) {
        TKWFilterStockData d;
        d.ExpId = AExpId;
        d.FilterId = AFilterId;
        d.StockCode = ACode;
        d.SignalTime = ATime;
        d.SignalPrice = APrice;
        return d;
    }
    static void Push(const TKWFilterStockData& AData) { KWFilterStockItems().AddOrUpdate(AData); }
    static std::string Cell(TKWFilterStockVST& AGrid, const std::string& AKey, int AColumn) {
        std::string text, staticText;
        AGrid.VSTGetCellText(AGrid.NodeOfCode(AKey), AColumn, text, staticText);
        return text;
    }
    static std::vector<std::string> Keys(const TKWFilterStockVST& AGrid) {
        std::vector<std::string> keys;
        for (PVirtualNode node : AGrid.Nodes()) keys.push_back(TStockListVST::Row(node)->StockCode);
        return keys;
    }

    std::vector<std::string> Played;
    testkit::ChartRowRecorder Charts;
};

TEST_F(KWFilterTest, AWindowShowsAndSoundsOnlyItsOwnFormulasNewHits) {
    TKWFilterStockForm* form = KWFilterStockFormCore().ShowForm(kExp, 1, "돌파식");
    EXPECT_EQ(form->windowTitle(), "돌파식");
    EXPECT_EQ(form->objectName(), "KWFilterStockForm_exp01_1");
    EXPECT_TRUE(form->SoundAlarmCheck()->isChecked()) << "a formula never set is on";
    TKWFilterStockVST* grid = form->VST();

    Push(Hit(kExp, 1, "005930", Now(), 70000));
    EXPECT_EQ(grid->RowCount(), 1);
    ASSERT_EQ(Played.size(), 1u);
    EXPECT_EQ(Played[0], Base.File("res/ruri.wav"));
    EXPECT_GT(RowOf(*grid, "exp01|1|005930|")->HighlightTimeStamp, 0);

    // Another formula of the same partner, another partner: neither shown nor sounded.
    Push(Hit(kExp, 2, "000660", Now(), 100));
    Push(Hit("exp02", 1, "000660", Now(), 100));
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(Played.size(), 1u);

    // An update: the row takes it, without a sound and without a new highlight.
    RowOf(*grid, "exp01|1|005930|")->HighlightTimeStamp = 0;
    Push(Hit(kExp, 1, "005930", Now(), 69000));
    EXPECT_EQ(Played.size(), 1u);
    EXPECT_EQ(RowOf(*grid, "exp01|1|005930|")->HighlightTimeStamp, 0);
    EXPECT_EQ(TKWFilterStockVST::RowNode(RowOf(*grid, "exp01|1|005930|"))->Data.SignalPrice, 69000);

    // A hit of a stock the master does not know sounds but has no row.
    Push(Hit(kExp, 1, "999990", Now(), 1000));
    EXPECT_EQ(Played.size(), 2u);
    EXPECT_EQ(grid->RowCount(), 1);
    // A removal takes the row.
    KWFilterStockItems().Remove("exp01|1|005930|");
    EXPECT_EQ(grid->RowCount(), 0);
    // Ctrl+Shift+F3 plays the alarm.
    EXPECT_EQ(form->Action("acAlarmTest")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F3));
    form->Action("acAlarmTest")->trigger();
    EXPECT_EQ(Played.size(), 3u);
    form->close();
}

TEST_F(KWFilterTest, TheAlarmSwitchIsKeptPerFormulaAcrossARestart) {
    TKWFilterStockForm* form = KWFilterStockFormCore().ShowForm(kExp, 1, "돌파식");
    form->SoundAlarmCheck()->click();
    EXPECT_FALSE(form->SoundAlarmCheck()->isChecked());
    Push(Hit(kExp, 1, "005930", Now(), 70000));
    EXPECT_TRUE(Played.empty());
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The file says so, and the next window of the formula starts silent; another formula is on.
    TMySettings reloaded;
    EXPECT_FALSE(reloaded.GetKWFilterStockAlarmEnabled(kExp, 1));
    EXPECT_TRUE(reloaded.GetKWFilterStockAlarmEnabled(kExp, 2));
    form = KWFilterStockFormCore().ShowForm(kExp, 1, "돌파식");
    EXPECT_FALSE(form->SoundAlarmCheck()->isChecked());
    Push(Hit(kExp, 1, "000660", Now(), 100));
    EXPECT_TRUE(Played.empty());
    form->close();
}

TEST_F(KWFilterTest, APartnerHasOneWindowThatKeepsItsFirstFormulaWhileShowing) {
    TKWFilterStockForm* a = KWFilterStockFormCore().ShowForm(kExp, 1, "돌파식");
    TKWFilterStockForm* b = KWFilterStockFormCore().ShowForm(kExp, 2, "눌림식");
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->KWFilterId(), 1);
    EXPECT_EQ(b->windowTitle(), "돌파식");
    TKWFilterStockForm* other = KWFilterStockFormCore().ShowForm("exp02", 1, "급등식");
    EXPECT_NE(other, a);
    // A closed window is not handed out again; the partner's next request makes a new one.
    a->close();
    TKWFilterStockForm* c = KWFilterStockFormCore().ShowForm(kExp, 2, "눌림식");
    EXPECT_NE(c, a);
    EXPECT_EQ(c->KWFilterId(), 2);
    EXPECT_EQ(KWFilterStockFormCore().FormIfAny(kExp), c);
    c->close();
    other->close();
}

TEST_F(KWFilterTest, TheAdministratorSeesEveryHitWithTheNames) {
    Push(Hit(kExp, 1, "005930", Now(), 70000));
    Push(Hit("exp02", 1, "005930", Now(), 70000));
    TKWFilterStockForm* admin = ShowKWFilterStockAdminForm();
    TKWFilterStockForm* partner = KWFilterStockFormCore().ShowForm(kExp, 1, "돌파식");
    EXPECT_EQ(admin->windowTitle(), kKWFilterAdminCaption);
    EXPECT_EQ(admin->objectName(), "KWFilterStockForm__0");
    TKWFilterStockVST* grid = admin->VST();
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(partner->VST()->RowCount(), 1);
    for (int c : {kwcol::ExpName, kwcol::FilterName}) {
        EXPECT_TRUE(grid->VST()->ColumnVisible(c)) << c;
        EXPECT_FALSE(partner->VST()->VST()->ColumnVisible(c)) << c;
    }
    EXPECT_EQ(Cell(*grid, "exp02|1|005930|", kwcol::ExpName), "나래파트너");
    EXPECT_EQ(Cell(*grid, "exp02|1|005930|", kwcol::FilterName), "급등식");
    // Sorted by name (no case) on request.
    grid->SetSortColumn(kwcol::ExpName);
    grid->VST()->SetSortDirection(sdAscending);
    grid->SortVST(true);
    EXPECT_EQ(Keys(*grid), (std::vector<std::string>{"exp01|1|005930|", "exp02|1|005930|"}));

    // Ctrl+Shift+F4 twice: the test hit (005930, no partner, formula 0) comes, then goes; it sounds
    // in the administrator window only (its partner and formula are the window's).
    Played.clear();
    admin->AlarmTest2Execute();
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_TRUE(grid->Exists("|0|005930|"));
    EXPECT_EQ(TKWFilterStockVST::RowNode(RowOf(*grid, "|0|005930|"))->Data.SignalPrice, 70000);
    EXPECT_EQ(Played.size(), 1u);
    EXPECT_EQ(partner->VST()->RowCount(), 1);
    admin->AlarmTest2Execute();
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_FALSE(KWFilterStockItems().Exists("|0|005930|"));
    admin->close();
    partner->close();
}

TEST_F(KWFilterTest, TimeAndChangeColumns) {
    const TDateTime today = Today();
    std::unique_ptr<TVirtualStringTree> tree(NewKWFilterStockTree());
    TKWFilterStockVST grid(tree.get());
    grid.SetExpId(kExp);
    grid.SetKWFilterId(1);
    Push(Hit(kExp, 1, "950010", today + (9 * 60 + 5) / 1440.0, 5000));
    Push(Hit(kExp, 1, "091990", EncodeDateTime(2024, 3, 4, 14, 30, 15), 10000));
    Push(Hit(kExp, 1, "000660", today + (9 * 60 + 30) / 1440.0, 128000));
    // Newest signal first, without the header's sort mark.
    EXPECT_EQ(Keys(grid),
              (std::vector<std::string>{"exp01|1|000660|", "exp01|1|950010|", "exp01|1|091990|"}));
    EXPECT_FALSE(tree->header()->isSortIndicatorShown());
    EXPECT_EQ(Cell(grid, "exp01|1|950010|", kwcol::SignalTime), "09:05");
    EXPECT_EQ(Cell(grid, "exp01|1|091990|", kwcol::SignalTime), "3월 4일");
    std::string hint;
    grid.VSTGetHint(grid.NodeOfCode("exp01|1|091990|"), kwcol::SignalTime, hint);
    EXPECT_EQ(hint, "2024-03-04 14:30:15");
    EXPECT_EQ(tree->model()->index(2, kwcol::SignalTime).data(Qt::ToolTipRole).toString(),
              "2024-03-04 14:30:15");

    // 5,300 against 5,000: +6.00 % in red; 9,900 against 10,000 in blue; unchanged in black.
    struct Case {
        const char* Key;
        const char* Text;
        TColor Color;
    };
    const Case cases[] = {{"exp01|1|950010|", "+6.00%", kUpColor},
                          {"exp01|1|091990|", "-1.00%", kDownColor},
                          {"exp01|1|000660|", "0.00%", clBlack}};
    QImage image(4, 4, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const Case& c : cases) {
        EXPECT_EQ(Cell(grid, c.Key, kwcol::SignalPercnt), c.Text) << c.Key;
        TCanvas canvas(&painter);
        canvas.FontColor = clBlack;
        grid.VSTPaintText(canvas, grid.NodeOfCode(c.Key), kwcol::SignalPercnt, TVSTTextType::ttNormal);
        EXPECT_EQ(canvas.FontColor, c.Color) << c.Key;
    }
    // Scores with one decimal, 0 shown; the filter looks at the stock, not the partner's ids.
    EXPECT_EQ(Cell(grid, "exp01|1|950010|", kwcol::TotalScore), "0.0");
    grid.Filter("EXP");
    EXPECT_EQ(grid.NormalVisibleCount(), 0);
    grid.Filter("9500");
    EXPECT_EQ(grid.NormalVisibleCount(), 1);
    grid.Filter("");
    // A focus change opens the chart of the row's stock.
    grid.OnClick = [this](const std::shared_ptr<TStockItem>& AStock, bool) {
        ShowChartForm(AStock->StockCode());
    };
    grid.SetFocusedNode(grid.NodeOfCode("exp01|1|950010|"));
    EXPECT_EQ(Charts.Shown.back(), "950010");
}

// Shown, the window hands the keyboard to its grid a moment later.
TEST_F(KWFilterTest, TheGridTakesTheKeyboardAfterShowing) {
    TKWFilterStockForm* form = KWFilterStockFormCore().ShowForm(kExp, 1, "돌파식");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return form->VST()->VST()->hasFocus(); }, 1000));
    form->close();
}

// The administrator window as a picture: the names first, the hit time, and the score badges filled.
TEST_F(KWFilterTest, PictureOfTheAdministratorWindow) {
    Push(Hit(kExp, 1, "950010", Now() - 0.01, 5000));
    Push(Hit("exp02", 1, "005930", Now(), 70000));
    TKWFilterStockForm* admin = ShowKWFilterStockAdminForm();
    admin->resize(1200, 348);  // every shown column in view
    const QImage image = testkit::Grab(admin);
    testkit::SavePicture(image, "KWFilterTest_Admin");
    TKWFilterStockVST* grid = admin->VST();
    TVirtualStringTree* tree = grid->VST();
    EXPECT_EQ(tree->header()->logicalIndex(0), kwcol::ExpName);
    EXPECT_EQ(tree->header()->logicalIndex(2), kwcol::SignalTime);
    const QPoint origin = tree->viewport()->mapTo(admin, QPoint(0, 0));
    const QRect badge = grid->CellRect(grid->Nodes()[0], kwcol::TotalScore).translated(origin);
    ASSERT_FALSE(badge.isEmpty());
    ASSERT_TRUE(image.rect().contains(badge)) << "the badge is in the picture";
    const int white = testkit::CountInCell(image, badge, Qt::white, 4);
    EXPECT_LT(white, badge.width() * badge.height() / 2) << "the badge fills the cell";
    admin->close();
}

}  // namespace
