// The chart window's header: figure labels, scores, the watch star, and the panels around the chart
// (company panel tabs and portal links, the detail panel's refresh).

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>

#include "charts/ChartHeader.h"
#include "charts/CompanyPanel.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/VSTPaint.h"
#include "gridkit/VirtualStringTree.h"
#include "itemlists/WatchStockLists.h"
#include "kit/ChartTestKit.h"
#include "listscreens/CorpPerfVST.h"
#include "listscreens/ExecutivesVST.h"
#include "listscreens/SPDetailVST.h"
#include "uikit/DisplayHelpers.h"

namespace varnok::charttest {

namespace {

// One stock's figures in the order the tests' brace lists give them, so moving a field silently
// changes what those lists mean. SP is the standard price that the change is measured from, C the
// last price and V the volume. Fields left out of a list stay zero, and MT stays KOSPI.
struct TStockSetup {
    int32_t SP = 0, C = 0;
    uint64_t V = 0;
    double M = 0, F = 0, K = 0;
    int64_t CS = 0, CP = 0;
    double SPLS = 0, DEBT = 0, PBR = 0, PER = 0, ROE = 0, PSP = 0;
    TMarketType MT = TMarketType::mtKOSPI;
};

// Puts the stock into the shared StockItems() store, creating it when needed, so a window can
// later find it by its code alone. All five data blocks are set on each call, so reusing a code
// leaves no figure of an earlier case behind.
std::shared_ptr<TStockItem> MakeStock(const std::string& ACode, const TStockSetup& A) {
    auto item = StockItems().StockItem(ACode, true);
    TStockData data;
    data.S = ACode;
    data.N = "종목" + ACode;
    data.MT = A.MT;
    data.SP = A.SP;
    item->SetStockData(data);
    // Open, high, low and close all take C, since the header tests vary only the last price and
    // the volume. The trade value stays 0.
    TCandle candle = TCandle::Create(EncodeDateTime(2024, 3, 5), A.C, A.C, A.C, A.C, A.V, 0);
    item->SetCandle(candle);
    TSPData sp;
    sp.S = ACode;
    sp.M = A.M;
    sp.F = A.F;
    sp.K = A.K;
    item->SetSPData(sp);
    TStockExtra extra;
    extra.CS = A.CS;
    extra.CP = A.CP;
    extra.PSP = A.PSP;
    item->SetStockExtra(extra);
    TStockFinanceData finance;
    finance.SPLS = A.SPLS;
    finance.DEBT = A.DEBT;
    finance.PBR = A.PBR;
    finance.PER = A.PER;
    finance.ROE = A.ROE;
    item->SetStockFinanceData(finance);
    return item;
}

std::string Text(const QLabel* ALabel) {
    return ALabel->text().toStdString();
}

// Keeps each address in the order of the calls and starts nothing, so a test can compare the whole
// list, including that it is empty.
class RecordingOpener : public IShellOpener {
  public:
    void Open(const std::string& AUrl) override { Urls.push_back(AUrl); }
    std::vector<std::string> Urls;
};

}  // namespace

using ChartHeader = ChartFixture;

// Runs one header through every case in turn. As the header is reused, a zero figure must actively
// clear the text the case before it left. Zero is blank for the volume, the net buying, the ratios
// and the capital, but the valuation labels print it as 0.00 and an unchanged price as 0(0.00%).
TEST_F(ChartHeader, FigureLabelsFollowTheFormatsAndBlankZeros) {
    QWidget top, valuation;
    TChartHeader header(&top, &valuation);
    struct TCase {
        const char* Name;
        TStockSetup Setup;
        int Label;  // 1..14 figure labels, 20+ valuation labels (20 PBR, 21 PER, 22 ROE, 23 short selling)
        std::string Text;
        TColor Color;
    };
    // The change is 52264 - 51064 = 1200, and 1200 / 51064 gives 2.35%. M, F and K fill labels 4,
    // 5 and 6: -1500 takes the down colour, 0 is blank and 2500 takes the up colour.
    TStockSetup rising{51064, 52264, 0, -1500, 0, 2500, 0, 0, 0, 123.456, 0, 12.5, 0, 0};
    // The market cap expected from this setup is 246912 x 1000 x 50000 = 12,345,600,000,000, shown
    // as 12조3,456억. So CS counts thousands of shares, while CP is already in units of 억.
    TStockSetup capped{50000, 50000, 777, 0, 0, 0, 246912, 1234, 45.5, 0, 0.75, 0, -3.25, 1.5};
    // The list above ends at PSP, so the market is set apart from it. The other setup keeps the
    // default and covers the KOSPI text.
    capped.MT = TMarketType::mtKOSDAQ;
    const TCase cases[] = {
        {"price", rising, 1, "52,264", kLabelUpColor},
        {"change with rate", rising, 2, "+1,200(2.35%)", kLabelUpColor},
        {"zero volume", rising, 3, "", clBlack},
        {"foreign firms sell", rising, 4, "-1,500", kLabelDownColor},
        {"zero foreigners", rising, 5, "", clBlack},
        {"institutions buy", rising, 6, "2,500", kLabelUpColor},
        {"zero reserve ratio", rising, 8, "", clBlack},
        {"debt ratio", rising, 9, "123.46%", clBlack},
        {"zero capital", rising, 10, "", clBlack},
        {"market", rising, 11, "코스피", clBlack},
        {"zero PBR shows", rising, 20, "0.00", clBlack},
        {"PER", rising, 21, "12.50", clBlack},
        {"zero short selling shows", rising, 23, "0.00", clBlack},
        {"unchanged price", capped, 2, "0(0.00%)", clBlack},
        {"volume", capped, 3, "777", clBlack},
        {"market cap", capped, 7, "12조3,456억", clBlack},
        {"reserve ratio", capped, 8, "45.50%", clBlack},
        {"capital", capped, 10, "1,234억", clBlack},
        {"other market", capped, 11, "코스닥", clBlack},
        {"PBR", capped, 20, "0.75", clBlack},
        {"negative ROE", capped, 22, "-3.25", clBlack},
        {"short selling", capped, 23, "1.50", clBlack},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        header.UpdateFigures(MakeStock("111111", c.Setup));
        // Numbers below 20 go straight to ValueLabel. The valuation labels have accessors of their
        // own, so the table gives them numbers from 20 up, which mean nothing outside this test.
        QLabel* label = c.Label < 20    ? header.ValueLabel(c.Label)
                        : c.Label == 20 ? header.PBRLabel()
                        : c.Label == 21 ? header.PERLabel()
                        : c.Label == 22 ? header.ROELabel()
                                        : header.ShortSellingLabel();
        EXPECT_EQ(Text(label), c.Text);
        if (c.Label != 7) {
            EXPECT_EQ(LabelFontColor(label), c.Color);
        }
    }
}

// At the chart window's least width every figure reads whole: a label is never narrower than its text,
// which it shows right-aligned and would otherwise lose from its left end.
TEST_F(ChartHeader, AtTheWindowsLeastWidthEveryFigureReadsWhole) {
    // Long values in nearly every field, to make the texts wide. The change is 612000 - 605000 =
    // 7000, or 1.16% of 605000.
    TStockSetup dear{605000, 612000,   123456789, -1234567, -987654, 2345678, 26609,
                     1234,   12345.67, 123.45,    12.34,    1234.56, -12.34,  12.34};
    dear.MT = TMarketType::mtKOSDAQ;
    // The returned item is not needed: the form finds the stock in the shared store by its code,
    // so this must come before ChangeStockCode.
    MakeStock("086520", dear);
    TChartForm* form = MakeForm();
    form->ChangeStockCode("086520", false);
    form->ApplyStockInfo();
    TChartHeader* header = form->Header();
    // Checks that the figures really arrived. Empty labels would pass the width check below
    // without proving anything.
    ASSERT_EQ(Text(header->ValueLabel(1)), "612,000");
    ASSERT_EQ(Text(header->ValueLabel(2)), "+7,000(1.16%)");
    form->show();
    // Qt raises a width of 1 to the window's minimum width, so the test needs no number of its
    // own. The events must run before measuring, or the labels could still have the widths of the
    // earlier layout.
    form->resize(1, form->height());
    QCoreApplication::processEvents();
    ASSERT_EQ(form->width(), form->minimumWidth());
    std::vector<QLabel*> labels = {header->PBRLabel(), header->PERLabel(), header->ROELabel(),
                                   header->ShortSellingLabel()};
    for (int i = 1; i <= TChartHeader::kFigureCount; ++i) labels.push_back(header->ValueLabel(i));
    for (QLabel* label : labels) {
        SCOPED_TRACE(label->objectName().toStdString() + " " + Text(label));
        // Compares the room inside the label's frame and margins, not its outer width, with the
        // width of the text in the label's own font.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
}

// A standard price of 0 and a null stock must both clear the texts, even when the stock has a last
// price and other figures. UpdateFigures leaves the score labels' background alone; that look
// belongs to UpdateScores.
TEST_F(ChartHeader, AStockWithoutStandardPriceBlanksEveryLabelButKeepsScoreColours) {
    QWidget top, valuation;
    TChartHeader header(&top, &valuation);
    auto stock = MakeStock("111111", {51064, 52264, 10, 5, 5, 5, 1000, 10, 1, 1, 1, 1, 1, 1});
    TStockScoreData score;
    score.ChartScore = 70;
    score.SPScore = 75;
    stock->SetStockScoreData(score);
    header.UpdateFigures(stock);
    header.UpdateScores(stock, false);
    ASSERT_FALSE(Text(header.ValueLabel(1)).empty());
    const QColor scoreBack = header.ValueLabel(12)->palette().color(QPalette::Window);

    for (auto blank : {MakeStock("222222", {0, 52264, 10, 5, 5, 5, 1000, 10, 1, 1, 1, 1, 1, 1}),
                       std::shared_ptr<TStockItem>()}) {
        // Fills the labels again before each blank case. Otherwise the null stock would meet
        // labels the case before had already emptied.
        header.UpdateFigures(stock);
        header.UpdateFigures(blank);
        for (int i = 1; i <= TChartHeader::kFigureCount; ++i) EXPECT_EQ(Text(header.ValueLabel(i)), "") << i;
        for (QLabel* l :
             {header.PBRLabel(), header.PERLabel(), header.ROELabel(), header.ShortSellingLabel()})
            EXPECT_EQ(Text(l), "");
        EXPECT_EQ(header.ValueLabel(12)->palette().color(QPalette::Window), scoreBack);
    }
}

// Labels 12, 13 and 14 show the total, the SP score and the chart score, each with one decimal.
// The total here is the mean of the two: (81.26 + 45) / 2 = 63.13, shown as 63.1.
TEST_F(ChartHeader, ScoresShowTheScoreLookOrTheEmptyLook) {
    QWidget top, valuation;
    TChartHeader header(&top, &valuation);
    auto stock = MakeStock("111111", {50000, 50000});
    TStockScoreData score;
    score.ChartScore = 81.26;
    score.SPScore = 45;
    stock->SetStockScoreData(score);
    header.UpdateScores(stock, false);
    struct TCase {
        int Label;
        std::string Text;
        double Score;
    } cases[] = {{12, "63.1", score.TotalScore()}, {13, "45.0", 45}, {14, "81.3", 81.26}};
    for (const auto& c : cases) {
        QLabel* label = header.ValueLabel(c.Label);
        EXPECT_EQ(Text(label), c.Text) << c.Label;
        // The background comes from the unrounded score, so 81.26 is what goes into the colour
        // even though the label reads 81.3.
        EXPECT_EQ(label->palette().color(QPalette::Window), ToQColor(GetScoreColor(80, c.Score))) << c.Label;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), ToQColor(clWhite));
        EXPECT_TRUE(label->font().bold());
    }
    // Two ways to the empty look: a reset wins even though the stock has scores, and a null stock
    // gives it without a reset.
    for (const bool reset : {true, false}) {
        header.UpdateScores(reset ? stock : nullptr, reset);
        for (int i = 12; i <= 14; ++i) {
            EXPECT_EQ(Text(header.ValueLabel(i)), "");
            EXPECT_EQ(header.ValueLabel(i)->palette().color(QPalette::Window), ToQColor(kEmptyScoreColor));
        }
    }
}

// Toggling only sends requests, and the group's own rows stay as they are until an answer comes.
// Group 5100 is the one the star works on.
TEST_F(ChartHeader, WatchStarRemovesEveryRowOfTheStockOrInsertsOneAtTheEnd) {
    TWatchStockItems* group = WatchStockItemsCore().Items(TChartHeader::kWatchStockDataId);
    ASSERT_NE(group, nullptr);
    group->InsertEx(TWatchStockData::Create(0, "005930", ntStock, 0, "", false, ""));
    // This blank row carries the code only in its last field, not as its own stock code, so the
    // toggle must not remove it.
    group->InsertEx(TWatchStockData::Create(1, "", ntBlank, 0, "", false, "005930"));
    group->InsertEx(TWatchStockData::Create(2, "000660", ntStock, 0, "", false, ""));
    group->InsertEx(TWatchStockData::Create(3, "005930", ntStock, 7, "memo", true, ""));
    ASSERT_EQ(group->Count(), 4);

    // Rows 0 and 3 hold the stock. Row 3 is asked for first, as removing row 0 first would shift
    // the later row to another index. Each request carries the whole row, memo included.
    TChartHeader::ToggleWatchStock("005930");
    ASSERT_EQ(Session.Requests.size(), 2u) << "a stock held twice: two removals, last row first";
    EXPECT_EQ(Session.Requests[0],
              "WatchGroupRemove|5100|" +
                  TWatchStockData::Create(3, "005930", ntStock, 7, "memo", true, "").ToJA().dump());
    EXPECT_EQ(Session.Requests[1],
              "WatchGroupRemove|5100|" +
                  TWatchStockData::Create(0, "005930", ntStock, 0, "", false, "").ToJA().dump());
    EXPECT_EQ(group->Count(), 4) << "the group follows the server's answer, not the click";

    Session.Requests.clear();
    // The group still has its four rows, 0 to 3, so the new row is asked for at index 4, just past
    // the end.
    TChartHeader::ToggleWatchStock("035420");
    ASSERT_EQ(Session.Requests.size(), 1u);
    EXPECT_EQ(Session.Requests[0],
              "WatchGroupInsert|5100|" +
                  TWatchStockData::Create(4, "035420", ntStock, 0, "", false, "").ToJA().dump());

    Session.Requests.clear();
    TChartHeader::ToggleWatchStock("");
    EXPECT_TRUE(Session.Requests.empty());
}

// The star follows both the window's stock and changes to the group, without the window being
// asked to refresh. A stock held only in another group leaves it off.
TEST_F(ChartHeader, WatchStarShowsWhetherTheWindowsStockIsWatched) {
    TChartForm* form = MakeForm();
    TChartHeader* header = form->Header();
    form->ChangeStockCode("005930", false);
    EXPECT_FALSE(header->WatchStarOn());
    WatchStockItemsCore().Items(5100)->InsertEx(
        TWatchStockData::Create(0, "005930", ntStock, 0, "", false, ""));
    EXPECT_TRUE(header->WatchStarOn()) << "a change of the group refreshes the star";
    form->ChangeStockCode("000660", false);
    EXPECT_FALSE(header->WatchStarOn());
    WatchStockItemsCore().Items(5102)->InsertEx(
        TWatchStockData::Create(0, "000660", ntStock, 0, "", false, ""));
    EXPECT_FALSE(header->WatchStarOn()) << "only the first group counts";

    Session.Requests.clear();
    header->WatchStar()->click();
    ASSERT_EQ(Session.Requests.size(), 1u);
    // Group 5100 holds one row by now, so the insert is at index 1. The rfind from position 0
    // tests that the request starts with this text and leaves the rest of the row open.
    EXPECT_EQ(Session.Requests[0].rfind("WatchGroupInsert|5100|[1,\"000660\"", 0), 0u) << Session.Requests[0];
}

// Switching and filling are two steps: ChangeStockCode empties the scores at once, and
// ApplyStockInfo then writes figures and scores. An empty code followed by the same step blanks
// the figures.
TEST_F(ChartHeader, StockSwitchResetsScoresAndApplyingTheHeaderFillsTheFigures) {
    auto stock = MakeStock("111111", {51064, 52264});
    TStockScoreData score;
    score.ChartScore = 60;
    score.SPScore = 60;
    stock->SetStockScoreData(score);
    TChartForm* form = MakeForm();
    form->ChangeStockCode("111111", false);
    EXPECT_EQ(Text(form->Header()->ValueLabel(12)), "") << "empty look until the header applies";
    form->ApplyStockInfo();
    EXPECT_EQ(Text(form->Header()->ValueLabel(2)), "+1,200(2.35%)");
    EXPECT_EQ(Text(form->Header()->ValueLabel(12)), "60.0");
    form->ChangeStockCode("", false);
    form->ApplyStockInfo();
    EXPECT_EQ(Text(form->Header()->ValueLabel(1)), "");
}

TEST_F(ChartHeader, CompanyPanelTabsPagesAndTheGridsStock) {
    // Must be set before MakeForm, as the panel picks its page while it is created.
    MySettings().SetStockInfoTabIdx(2);
    TChartForm* form = MakeForm();
    TCompanyPanel* panel = form->CompanyPanel();
    EXPECT_EQ(panel->PageIndex(), TCompanyPanel::pgDailySP) << "a saved index of 2 opens the daily page";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(panel->MenuTab(i)->styleSheet().contains(ToQColor(TCompanyPanel::kTabSelectedFrame).name()),
                  i == 0)
            << "only the first tab looks selected at creation";

    // The saved number is a page value, not a tab position: a saved 2 opened the daily page above,
    // while the click on tab 2 opens the holders page and saves pgHolders.
    panel->MenuTab(2)->click();
    EXPECT_EQ(panel->PageIndex(), TCompanyPanel::pgHolders);
    EXPECT_EQ(MySettings().StockInfoTabIdx(), TCompanyPanel::pgHolders);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(panel->MenuTab(i)->styleSheet().contains(ToQColor(TCompanyPanel::kTabSelectedFrame).name()),
                  i == 2);

    // One switch of the window's stock reaches the panel's grids and the detail panel's grid
    // together. The page's own data is only scheduled here, so the profile text is still empty.
    form->ChangeStockCode("005930", false);
    EXPECT_EQ(panel->CorpPerfVST()->StockCode(), "005930");
    EXPECT_EQ(panel->ExecutivesVST()->StockCode(), "005930");
    EXPECT_EQ(panel->MajorStockHolderVST()->StockCode(), "005930");
    EXPECT_EQ(form->SPDetailPanel()->Grid()->StockCode(), "005930");
    EXPECT_TRUE(panel->LoadPending()) << "a known stock loads its page after the delay";
    EXPECT_EQ(panel->ProfileView()->toPlainText(), "");

    // Drops the requests made by the switch, so the comparison below sees just the one the refresh
    // action sends.
    Session.Requests.clear();
    form->SPDetailPanel()->RefreshAction()->trigger();
    EXPECT_EQ(Session.Requests, std::vector<std::string>({"DataItem|100|005930|0"}));
}

// The panel is as saved when the window first shows, so the chart beside it never moves after that.
TEST_F(ChartHeader, CompanyPanelOpensAsSavedAndTheButtonSavesIt) {
    MySettings().SetShowStockInfo(false);
    // isHidden tells whether the widget itself was hidden. isVisible would be false in any case
    // here, as the window around it has not been shown.
    EXPECT_TRUE(MakeForm()->CompanyPanel()->isHidden());
    MySettings().SetShowStockInfo(true);
    TChartForm* form = MakeForm();
    EXPECT_FALSE(form->CompanyPanel()->isHidden()) << "open before the window first shows";
    form->ShowForm("005930", true);
    // The stock's day candles bring the window up, and an empty list is enough for that.
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgDayCandles("005930", "삼성전자", TJson::array()));
    ASSERT_TRUE(form->isVisible());
    // Taken while the stock info is still to be applied, then compared once that is done. A panel
    // opening late would push the chart aside between the two.
    const QPoint chartAt = form->PageHost()->Widget()->mapTo(form, QPoint());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->ApplyStockInfoPending(); }));
    EXPECT_EQ(form->PageHost()->Widget()->mapTo(form, QPoint()), chartAt)
        << "the chart stays where it showed";
    EXPECT_FALSE(form->CompanyPanel()->isHidden());
    EXPECT_EQ(form->StockInfoButton()->toolTip(), QStringLiteral("기업정보 닫기"));
    form->StockInfoButton()->click();
    EXPECT_TRUE(form->CompanyPanel()->isHidden());
    EXPECT_FALSE(MySettings().ShowStockInfo());
    EXPECT_EQ(form->StockInfoButton()->toolTip(), QStringLiteral("기업정보 펼치기"));
    // The default of true makes a missing key fail the check, so the false must really stand in
    // the file.
    EXPECT_FALSE(ParseJson(testkit::ReadFile(MySettings().FileName())).value("ShowStockInfo", true))
        << "saved to the file";
}

// An address is used only when it starts as http or https and a stock is chosen. Any other address
// leaves the actions disabled, and triggering them then opens nothing.
TEST_F(ChartHeader, PortalLinksOpenOnlyConfiguredHttpAddressesThroughTheOpener) {
    auto opener = std::make_shared<RecordingOpener>();
    SetShellOpener(opener);
    TChartForm* form = MakeForm();
    TCompanyPanel* panel = form->CompanyPanel();
    struct TCase {
        const char* Portal;
        bool Enabled;
    } cases[] = {{"https://portal.example/", true}, {"http://127.0.0.1:8080", true}, {"", false},
                 {"ftp://portal.example", false},   {"javascript:alert(1)", false},  {"file:///etc", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Portal);
        panel->Loader().Config.PortalAddress = c.Portal;
        // The address is changed directly in the loader's settings, so the actions have to be told
        // to look at it again.
        panel->UpdatePortalActions();
        form->ChangeStockCode("", false);
        panel->OpenPortalDisclosure()->trigger();
        EXPECT_TRUE(opener->Urls.empty()) << "nothing without a stock";
        form->ChangeStockCode("005930", false);
        EXPECT_EQ(panel->OpenPortalNews()->isEnabled(), c.Enabled);
        panel->OpenPortalDisclosure()->trigger();
        panel->OpenPortalNews()->trigger();
        panel->OpenPortalBoard()->trigger();
        if (!c.Enabled) {
            EXPECT_TRUE(opener->Urls.empty());
            continue;
        }
        std::string base = c.Portal;
        // The first address ends in a slash and the second does not. Both must give exactly one
        // slash before the item path.
        if (base.back() == '/') base.pop_back();
        EXPECT_EQ(opener->Urls, std::vector<std::string>({base + "/item/dart.naver?code=005930",
                                                          base + "/item/news.naver?code=005930",
                                                          base + "/item/board.naver?code=005930"}));
        opener->Urls.clear();
    }
    // The opener is set for the whole process, so it is put back before other tests run.
    SetShellOpener(nullptr);
}

}  // namespace varnok::charttest

namespace varnok::charttest {

TEST_F(ChartHeader, TheFourWindowsShareOneSavedGeometry) {
    // The text holds left, top, right and bottom, not a size: 630 - 30 = 600 wide and 440 - 40 =
    // 400 high.
    MySettings().FormsJO()[TChartForm::kGeometryKey] = "30,40,630,440";
    TChartForm* form = MakeForm();
    EXPECT_EQ(form->size(), QSize(600, 400)) << "the saved bounds come back at creation";
    // A window freed while it shows saves its bounds (one closed saved them as it closed).
    form->setMinimumSize(200, 150);
    form->show();
    form->resize(620, 410);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->size() == QSize(620, 410); }));
    // Read before Forms.clear(), which frees the window. Its going away is what saves the bounds.
    const std::string bounds = TFormSizePos::GetFormSizePosText(form);
    Forms.clear();
    EXPECT_EQ(MySettings().FormsJO().value(TChartForm::kGeometryKey, std::string()), bounds);
    EXPECT_EQ(ParseJson(testkit::ReadFile(MySettings().FileName()))["Forms"][TChartForm::kGeometryKey],
              bounds)
        << "and are written with the settings file";
    EXPECT_EQ(MakeForm()->size(), QSize(620, 410));
}

// Two separate states: the title bar's button folds the grid away and saves that choice, while the
// action hides or shows the whole panel.
TEST_F(ChartHeader, DetailPanelOpensClosesAndHidesAsAsked) {
    MySettings().SetSPDetailPanelOpened(true);
    TChartForm* form = MakeForm();
    TSPDetailPanel* panel = form->SPDetailPanel();
    EXPECT_TRUE(panel->Opened());
    EXPECT_EQ(panel->OpenButton()->toolTip(), QStringLiteral("일별 순매수 상세 닫기"));
    panel->OpenButton()->click();
    EXPECT_FALSE(panel->Opened());
    EXPECT_FALSE(MySettings().SPDetailPanelOpened());
    EXPECT_TRUE(panel->Grid()->VST()->isHidden()) << "closed: only the title bar";
    EXPECT_EQ(panel->OpenButton()->toolTip(), QStringLiteral("일별 순매수 상세 펼치기"));
    panel->OpenButton()->click();
    EXPECT_TRUE(panel->Opened());
    EXPECT_FALSE(panel->Grid()->VST()->isHidden());

    EXPECT_EQ(form->ShowSPDetailUIAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F10));
    // The panel is open at this point, and the action still hides all of it, title bar included.
    form->ShowSPDetailUIAction()->trigger();
    EXPECT_TRUE(panel->isHidden());
    form->ShowSPDetailUIAction()->trigger();
    EXPECT_FALSE(panel->isHidden());
}

}  // namespace varnok::charttest
