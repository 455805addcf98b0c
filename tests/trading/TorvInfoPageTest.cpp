// The order screen's information page: the profile and picture it shows for what the content server
// answers, one load per burst of stock changes, the portal links through the shell opener only, the
// chart link, the company lists' clicks, and a picture of the page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTextBrowser>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartCore.h"
#include "charts/ChartForm.h"
#include "charts/CompanyProfile.h"
#include "datastore/StockItems.h"
#include "foundation/AnsiText.h"
#include "kit/ChartTestKit.h"
#include "kit/FakePageHost.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/TinyHttpServer.h"
#include "listscreens/CorpPerfVST.h"
#include "listscreens/ExecutivesVST.h"
#include "sessions/DataDispatch.h"
#include "trading/TorvInfoPage.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

// Serve puts this prefix in front of each name, and the addresses in Server.Asked carry it too.
// Base() spells the same path out by hand, so a change here has to be made there as well.
constexpr const char* kFolder = "/TORV/DataFiles/StockInfo/";

// Stands in for the opener that would start a browser: each address is stored in call order, so a
// test can compare the whole list and see extra calls as well as missing ones.
class RecordingOpener : public IShellOpener {
  public:
    void Open(const std::string& AUrl) override { Urls.push_back(AUrl); }
    std::vector<std::string> Urls;
};

using charttest::AddStock;

// A wide picture well above a kilobyte.
QByteArray WidePng() {
    QImage image(240, 120, QImage::Format_RGB32);
    // The channels vary from pixel to pixel so that PNG compression can't shrink the file much. A
    // picture of one flat colour could fall below the kilobyte limit and then be treated as no
    // picture.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, 40 + (y * 11) % 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the page against a local HTTP server, with the shell opener and the web view replaced by
// fakes. Host is declared before Page, so the page goes first even if TearDown is not reached.
class TorvInfoPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These five codes are the stocks the master knows. 999999 is left out on purpose, because
        // the tests below use it as the unknown code.
        AddStock("005930", "한빛전자");
        AddStock("000660", "대성반도체");
        AddStock("035420", "누리검색");
        AddStock("247540", "미래바이오");
        AddStock("091990", "우리화학");
        SetShellOpener(Opener);
        // The factory has to be in place before the page is constructed, so that a web view the
        // page asks for is the fake one.
        SetPageHostFactory([](QWidget* AParent) -> std::unique_ptr<IPageHost> {
            return std::make_unique<test::TFakePageHost>(AParent);
        });
        Host.resize(1200, 420);
        Page = std::make_unique<TTorvInfoPage>(&Host);
        Page->Loader().Config.DataFileServer = Server.Url();
        Page->Loader().Config.PortalAddress = "https://portal.example";
        // The portal address was changed after the page had been built, so the links' enabled
        // state must be worked out again. The test with bad portal addresses makes the same call
        // after each change.
        Page->UpdatePortalActions();
    }
    void TearDown() override {
        // The page is destroyed while its opener is still installed, and the opener is taken out
        // after that.
        Page.reset();
        SetShellOpener(nullptr);
    }
    // Registers a body under its full server path. A name that was not served has no body, which
    // is how the case of a stock without a page is made.
    void Serve(const std::string& AName, const QByteArray& ABody) { Server.Bodies[kFolder + AName] = ABody; }
    // Both conditions are needed: after a stock change the load first waits out a delay, during
    // which the loader is not busy yet. Testing Busy() alone would end the wait before the request
    // was sent. False means ten seconds passed, so callers assert on it.
    bool Settled() {
        return testkit::ProcessEventsUntil([&] { return !Page->LoadPending() && !Page->Loader().Busy(); },
                                           10000);
    }
    // The tag expected in front of each loaded profile, so that relative addresses in its text
    // resolve against the server's folder. It is built at run time from the address the test
    // server reports.
    std::string Base() const { return "<base href=\"" + Server.Url() + "/TORV/DataFiles/StockInfo/\"/>"; }
    // Each check looks at both labels, so two visible or two hidden pictures satisfy neither.
    // isHidden() reads the label's own flag. isVisible() would be false for both here, as most
    // tests never show Host.
    bool PictureShown() const { return !Page->StockImage()->isHidden() && Page->FixedImage()->isHidden(); }
    bool FixedShown() const { return Page->StockImage()->isHidden() && !Page->FixedImage()->isHidden(); }

    testkit::TempBaseDir BaseDir;
    testkit::FakeDialogs Dialogs;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    std::shared_ptr<RecordingOpener> Opener = std::make_shared<RecordingOpener>();
    testkit::TinyHttpServer Server;
    QWidget Host;
    std::unique_ptr<TTorvInfoPage> Page;
};

TEST_F(TorvInfoPageTest, ProfileAndPictureFollowWhatTheServerAnswers) {
    // The expected text for this stock is just the paragraph: a tag whose src names a file is cut
    // out, and its picture is shown in the label in front instead.
    Serve("247540.html", "<img src=\"big.png\"><p>big</p>");
    Serve("big.png", WidePng());
    // Served in the ANSI code page while the expected text is UTF-8, so this case also covers the
    // conversion of the answer.
    Serve("005930.html", QByteArray::fromStdString(Utf8ToAnsi("<p>한빛전자 개요</p>")));
    Serve("000660.html", "<p><img alt=\"x\"></p><p>no src</p>");
    Serve("035420.html", "<p>small</p><img src=\"small.png\">");
    // One byte short of 1,024, the largest size that still counts as no picture. The tag is cut
    // from the text all the same, as the expected profile shows.
    Serve("small.png", QByteArray(1023, '\x7F'));
    struct TCase {
        const char* Name;
        const char* Code;
        std::string Html;  // empty: the blank page
        bool Picture;
    };
    // In this order: each case starts from what the one before left on the page.
    const std::vector<TCase> cases = {
        {"a picture above a kilobyte shows in front", "247540", "<p>big</p>", true},
        {"no picture tag: fixed picture and the whole text", "005930", "<p>한빛전자 개요</p>", false},
        {"a tag without src stays in the text", "000660", "<p><img alt=\"x\"></p><p>no src</p>", false},
        {"a picture under a kilobyte is none", "035420", "<p>small</p>", false},
        {"no page: the page stays blank", "091990", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Page->SetStockCode(c.Code);
        ASSERT_TRUE(Settled());
        // A stock without a page must give an entirely empty profile. The base tag alone would
        // already be a mismatch.
        EXPECT_EQ(Page->ProfileHtml(), c.Html.empty() ? "" : Base() + c.Html);
        EXPECT_EQ(PictureShown(), c.Picture);
        EXPECT_EQ(FixedShown(), !c.Picture);
    }
    // The last case left the profile text empty, and the view that renders it must be empty too,
    // without leftovers from the stock before.
    EXPECT_EQ(Page->ProfileView()->toPlainText().trimmed(), "");
}

TEST_F(TorvInfoPageTest, QuickStockChangesLoadOnlyTheLastStocksPage) {
    Serve("005930.html", "<p>first</p>");
    Serve("000660.html", "<p>second</p>");
    // One load for the stock shown when the wait ends, not one per change: a load for a stock the page
    // no longer shows would only be dropped.
    Page->SetStockCode("005930");
    // No events are processed between the two calls, so the first stock's delay can't run out
    // before the second code replaces it.
    Page->SetStockCode("000660");
    EXPECT_TRUE(Page->LoadPending());
    ASSERT_TRUE(Settled());
    // Comparing the whole list proves two things: the last stock's page was asked for once, and
    // the first stock's page was not asked for at all.
    EXPECT_EQ(Server.Asked, (std::vector<std::string>{std::string(kFolder) + "000660.html"}));
    EXPECT_EQ(Page->ProfileView()->toPlainText().trimmed(), "second");

    // A switch blanks the page at once; an unknown or empty code loads nothing.
    for (const char* code : {"999999", ""}) {
        SCOPED_TRACE(code);
        Server.Asked.clear();
        Page->SetStockCode(code);
        EXPECT_EQ(Page->ProfileHtml(), "");
        EXPECT_FALSE(Page->LoadPending());
        // Twice the load delay, so a load that had been scheduled by mistake would have reached
        // the server before the list is checked.
        testkit::RunEventsFor(2 * TTorvInfoPage::kLoadDelayMs);
        EXPECT_TRUE(Server.Asked.empty());
        EXPECT_TRUE(FixedShown());
    }
}

TEST_F(TorvInfoPageTest, AnAnswerForTheStockShownBeforeIsDropped) {
    // The server holds back the answer for this path, which keeps the first request open while the
    // stock is switched.
    Server.Hanging = {std::string(kFolder) + "005930.html"};
    Serve("000660.html", "<p>second</p>");
    Page->SetStockCode("005930");
    // Called directly to skip the delay. The wait below then makes sure the request has reached
    // the server, so the switch happens with a load under way and not merely pending.
    Page->LoadStockInfoPage();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !Server.Asked.empty(); }, 10000));
    Page->SetStockCode("000660");
    // The body is registered before the hold is lifted, so the path is at no moment released
    // without its text.
    Serve("005930.html", "<p>first</p>");
    Server.Hanging.clear();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Page->ProfileView()->toPlainText().trimmed(), "second");
}

TEST_F(TorvInfoPageTest, PortalLinksGoOnlyThroughTheShellOpener) {
    struct TCase {
        QAction* Action;
        const char* Caption;
        const char* Url;
    };
    const std::vector<TCase> cases = {
        {Page->OpenDisclosureAction(), "전자공시", "https://portal.example/item/dart.naver?code=005930"},
        {Page->OpenDebateAction(), "종목토론", "https://portal.example/item/board.naver?code=005930"},
        {Page->OpenNewsAction(), "종목뉴스", "https://portal.example/item/news.naver?code=005930"},
    };
    // Without a stock, or with one the master does not know, nothing opens.
    for (const char* code : {"", "999999"}) {
        // The portal address is valid at this point, so the stock code is the one thing that can
        // keep the links from opening.
        Page->SetStockCode(code);
        for (const auto& c : cases) c.Action->trigger();
    }
    EXPECT_TRUE(Opener->Urls.empty());

    Page->SetStockCode("005930");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(c.Action->text().toStdString(), c.Caption);
        // Emptied before each trigger, so the comparison shows that one trigger opens exactly one
        // address, the one of that link.
        Opener->Urls.clear();
        c.Action->trigger();
        EXPECT_EQ(Opener->Urls, (std::vector<std::string>{c.Url}));
    }

    // Only an http or https portal: another address disables the links and opens nothing.
    for (const char* portal : {"javascript:alert(1)", "file:///etc/passwd", "ftp://portal.example", ""}) {
        SCOPED_TRACE(portal);
        // The stock 005930 is still set from above, so a disabled link here is due to the address
        // alone.
        Page->Loader().Config.PortalAddress = portal;
        Page->UpdatePortalActions();
        Opener->Urls.clear();
        for (const auto& c : cases) {
            EXPECT_FALSE(c.Action->isEnabled());
            c.Action->trigger();
        }
        EXPECT_TRUE(Opener->Urls.empty());
    }
}

TEST_F(TorvInfoPageTest, ShowChartShowsTheStockInAChartWindow) {
    // Collects the codes of the chart forms that have a stock. Forms with an empty code are
    // skipped because the core also holds forms that show nothing, as the count at the end of the
    // test confirms.
    const auto shown = [] {
        std::vector<std::string> codes;
        ChartCore().Iterate([&](TChartForm* AForm) {
            if (!AForm->StockCode().empty()) codes.push_back(AForm->StockCode());
        });
        return codes;
    };
    TTorvInfoPage::ShowChart("");
    EXPECT_TRUE(shown().empty());
    TTorvInfoPage::ShowChart("000660");
    EXPECT_EQ(shown(), (std::vector<std::string>{"000660"}));
    // The core holds its full number of forms although a single one shows a stock.
    EXPECT_EQ(ChartCore().Count(), TChartCore::kMaxChartFormCount);
}

// The lists as the screen fills them (its data requests answered), a row click, and a look at the page
// with a profile like the content server's.
TEST_F(TorvInfoPageTest, ThePageWithItsListsAndPicture) {
    // Beyond the plain cases above, this profile has a head, a charset tag, line breaks around the
    // picture tag and a paragraph made of blanks.
    const std::string profile =
        "<html><head><meta charset=\"euc-kr\"><title>한빛전자</title></head><body>\r\n"
        "<h2>한빛전자 (005930)</h2>\r\n  <img src=\"005930.png\">\r\n<p>업종: 전기전자</p>\r\n"
        "<p>기준가: 70000원</p>\r\n<p>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</p>\r\n"
        "<p>한빛전자의 기업 개요입니다.</p>\r\n</body></html>";
    Serve("005930.html", QByteArray::fromStdString(Utf8ToAnsi(profile)));
    Serve("005930.png", WidePng());
    Host.show();
    // The page's widget is given its size by hand, here and after each resize of Host, so that the
    // test does not depend on a layout.
    Page->Page()->resize(Host.size());
    Page->SetStockCode("005930");
    TDataDispatch dispatch;
    // Wraps one answer the way the data arrives: command 198 with the request number, the stock
    // code, the item and one more number. The code stands in the envelope and again inside each
    // item.
    const auto answer = [&](int ADataId, const TJson& AItemJA, int AExtra) {
        dispatch.ProcessCmd("", TJson(), 198, TJson{ADataId, "005930", AItemJA, AExtra});
    };
    answer(39,
           TJson{"005930",
                 TJson{static_cast<int>(TFinanceDataPeriodType::ftYear),
                       TJson::array({TJson{0, "2023/12", 1000, 900, 50}, TJson{1, "2022/12", 1000, 800, 40},
                                     TJson{2, "2021/12", 1000, 700, 30}})}},
           4);
    answer(40,
           TJson{"005930",
                 TJson{static_cast<int>(TFinanceDataPeriodType::fdQurter),
                       TJson::array({TJson{0, "2024/06", 300, 250, 20}, TJson{1, "2024/03", 300, 240, 20}})}},
           5);
    answer(142,
           TJson{"005930", "202312",
                 TJson::array({TJson{"회장", "한가람", 1200000, "한빛전자 대표이사"},
                               TJson{"사장", "이나래", 500, "前 대성반도체 연구소장"}})},
           0);
    answer(144,
           TJson{"005930", "202312",
                 TJson::array({TJson{"한빛홀딩스", "본인", "최대주주", 12345678, 20.5, 0, 0},
                               TJson{"국민연금", "", "5%주주", 600000, 5.1, 0, 0}})},
           0);
    ASSERT_TRUE(Settled());
    // Both performance answers end up in one list: three years from request 39 and two quarters
    // from request 40 make five rows.
    EXPECT_EQ(Page->CorpPerfVST()->RowCount(), 5);
    EXPECT_EQ(Page->MajorStockHoldersVST()->RowCount(), 2);
    EXPECT_EQ(Page->ExecutivesVST()->RowCount(), 2);
    EXPECT_TRUE(PictureShown());
    EXPECT_TRUE(Page->ProfileView()->toPlainText().contains(QStringLiteral("한빛전자의 기업 개요입니다.")));

    std::vector<std::string> clicked;
    Page->OnStockClick = [&](const std::string& ACode) { clicked.push_back(ACode); };
    // The first row of either list is clicked through its handler, without mouse events. Both
    // report the code of the stock shown, whatever the row itself is about.
    Page->ExecutivesVST()->VSTNodeClick(Page->ExecutivesVST()->Nodes().front(), 0);
    Page->CorpPerfVST()->VSTNodeClick(Page->CorpPerfVST()->Nodes().front(), 0);
    EXPECT_EQ(clicked, (std::vector<std::string>{"005930", "005930"}));

    // The picture fits its box at every size of the page.
    for (const QSize size : {QSize(1200, 420), QSize(900, 300)}) {
        Host.resize(size);
        Page->Page()->resize(size);
        // Lets the resize reach the labels before they are measured. Without it the old picture
        // would be compared with the new box.
        QApplication::processEvents();
        const QLabel* image = Page->StockImage();
        EXPECT_LE(image->pixmap().width(), image->width()) << size.width();
        EXPECT_LE(image->pixmap().height(), image->height()) << size.width();
        // An empty pixmap would pass both upper limits with a width of 0, so the picture must also
        // be there.
        EXPECT_GT(image->pixmap().width(), 0);
    }
    Host.resize(1200, 420);
    Page->Page()->resize(Host.size());
    QApplication::processEvents();
    // The picture is written when this variable holds a file path. Unset or empty, the step is
    // skipped and the test still counts.
    const QByteArray png = qgetenv("VARNOK_INFO_PAGE_PNG");
    if (!png.isEmpty()) {
        EXPECT_TRUE(Page->Page()->grab().save(QString::fromLocal8Bit(png), "PNG"));
    }
    Host.hide();
}

}  // namespace
}  // namespace varnok
