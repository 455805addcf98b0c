// The company profile reader: how a page's text is prepared in both layouts, how its bytes are decoded,
// and the loads against a small loopback server (picture sizes, failures, a host that hangs).

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QLabel>
#include <QTcpSocket>
#include <QTextBrowser>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "charts/CompanyPanel.h"
#include "charts/CompanyProfile.h"
#include "foundation/AnsiText.h"
#include "kit/ChartTestKit.h"
#include "kit/TinyHttpServer.h"

namespace varnok::charttest {

namespace {

using companyprofile::ProcessProfile;
// Has no slash at its end, while the base address in kBase has one: ProcessProfile adds it, so a
// relative link in the page resolves inside the folder and not beside it.
constexpr const char* kFolder = "http://files.example/TORV/DataFiles/StockInfo";
const std::string kBase = "<base href=\"http://files.example/TORV/DataFiles/StockInfo/\"/>";

using testkit::TinyHttpServer;

// Filler that is no image at all. It serves the tests where only the number of bytes counts, since
// the loader hands a picture on as raw bytes.
QByteArray Picture(int ABytes) {
    QByteArray bytes(ABytes, '\x7F');
    return bytes;
}

// A real image, for the panel test, where the bytes have to decode before a picture can be shown.
QByteArray PngPicture() {
    return testkit::NoisePng();
}

// A page's text, and the page and picture the layout makes of it.
struct TProfileCase {
    const char* Name;
    std::string Text;
    std::string Html;
    // The bare file name, without folder or surrounding blanks; empty when the layout takes no
    // picture out.
    std::string Picture;
};

// Uses EXPECT and not ASSERT, so a failing case does not hide the ones after it; the trace names
// the case.
void ExpectPages(const std::vector<TProfileCase>& ACases, TProfileVariant AVariant) {
    for (const auto& c : ACases) {
        SCOPED_TRACE(c.Name);
        const TProfilePage page = ProcessProfile(c.Text, kFolder, AVariant);
        EXPECT_EQ(page.Html, c.Html);
        EXPECT_EQ(page.PictureName, c.Picture);
    }
}

}  // namespace

// A picture counts here only with something before its tag on the same line. The tag alone is cut:
// the two blanks before logo.png and both line ends stay, which leaves a line of two blanks. The
// name is trimmed, so " two.png " gives two.png. The run that becomes a rule may mix upper and
// lower case and have blanks or line ends between its parts: the sample has two, a blank, two, a
// line end and one, five in all, and becomes a single rule.
TEST(CompanyProfileText, ChartPanelLayoutTakesPictureLinesOut) {
    ExpectPages(
        {
            {"no picture", "<p>회사</p>", kBase + "<p>회사</p>", ""},
            {"picture line", "<p>a</p>\n  <img src=\"logo.png\">\n<p>b</p>", kBase + "<p>a</p>\n  \n<p>b</p>",
             "logo.png"},
            {"tag at a line's start is no picture", "<p>a</p>\n<img src=\"x.png\">\n<p>b</p>",
             kBase + "<p>a</p>\n<img src=\"x.png\">\n<p>b</p>", ""},
            {"the first line is the page's own, the base goes in front after",
             " <img src=\"x.png\">\n<p>b</p>", kBase + " \n<p>b</p>", "x.png"},
            {"the last picture line wins, every one goes",
             "<p>a</p>\n <img src=\"one.png\">\n<p>b</p>\n <img src=\" two.png \">\n",
             kBase + "<p>a</p>\n \n<p>b</p>\n \n", "two.png"},
            {"five nbsp become a rule everywhere",
             "<p>x&nbsp;&nbsp; &NBSP;&nbsp;\n&nbsp;y</p><p>&nbsp;&nbsp; &NBSP;&nbsp;\n&nbsp;</p>",
             kBase + "<p>x<hr/>y</p><p><hr/></p>", ""},
            {"four nbsp stay", "<p>&nbsp;&nbsp;&nbsp;&nbsp;</p>", kBase + "<p>&nbsp;&nbsp;&nbsp;&nbsp;</p>",
             ""},
        },
        TProfileVariant::ChartPanel);
}

// Unlike the chart panel's layout, the place of the tag in its line does not matter, and the first
// tag wins instead of the last. Later tags stay in the text, and a tag without a src is left where
// it is and names no picture.
TEST(CompanyProfileText, OrderScreenLayoutTakesTheFirstPictureTagOut) {
    ExpectPages(
        {
            {"no picture", "<p>회사</p>", kBase + "<p>회사</p>", ""},
            {"tag at the start counts", "<img src=\"x.png\"><p>b</p>", kBase + "<p>b</p>", "x.png"},
            {"only the first", "<p><img alt=\"\" src=\" a.png \"></p><img src=\"b.png\">",
             kBase + "<p></p><img src=\"b.png\">", "a.png"},
            {"no src keeps the tag", "<p><img alt=\"x\"></p>", kBase + "<p><img alt=\"x\"></p>", ""},
            {"nbsp run", "<p>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</p>", kBase + "<p><hr/></p>", ""},
        },
        TProfileVariant::OrderScreen);
}

// The same text is given in both encodings, so each expectation differs only in the bytes and the
// configured code page.
TEST(CompanyProfileText, DecodingPrefersTheConfiguredCodePageThenUtf8) {
    const std::string korean = "<p>삼성전자 기업개요</p>";
    const QByteArray cp949 = QByteArray::fromStdString(Utf8ToAnsi(korean));
    const QByteArray utf8 = QByteArray::fromStdString(korean);
    EXPECT_EQ(companyprofile::DecodeProfile(cp949, "CP949"), korean);
    EXPECT_EQ(companyprofile::DecodeProfile(utf8, "CP949"), korean) << "UTF-8 when the bytes are not CP949";
    // The byte order mark is dropped, otherwise it would stand as an invisible character in front
    // of the text.
    EXPECT_EQ(companyprofile::DecodeProfile("\xEF\xBB\xBF" + utf8, "CP949"), korean);
    EXPECT_EQ(companyprofile::DecodeProfile(utf8, "UTF-8"), korean);
    // These bytes are valid in neither encoding; the result is empty text rather than replacement
    // characters.
    EXPECT_EQ(companyprofile::DecodeProfile(QByteArray("\xFF\xFF\x80", 3), "CP949"), "");
    EXPECT_EQ(companyprofile::DecodeProfile(QByteArray(), "CP949"), "");
}

TEST(CompanyProfileText, Addresses) {
    // The last argument becomes the bare query after the question mark.
    EXPECT_EQ(companyprofile::ProfileAddress("http://h:1", "005930", 42),
              "http://h:1/TORV/DataFiles/StockInfo/005930.html?42");
    // The ampersand has to be escaped, or the code would end at A and B would start another
    // parameter.
    EXPECT_EQ(
        companyprofile::PortalPageAddress("https://p.example", companyprofile::TPortalPage::Board, "A&B"),
        "https://p.example/item/board.naver?code=A%26B");
    // Without a code there is no page to open, so the address is empty instead of one with a blank
    // parameter.
    EXPECT_EQ(companyprofile::PortalPageAddress("https://p.example", companyprofile::TPortalPage::Board, ""),
              "");
}

// The loopback server of the loads below keeps no request past its connection: a socket of a later
// connection may have the address of a closed one's, and must not be answered with the old request.
TEST(TinyHttpServerKit, KeepsNoRequestPastItsAnswerOrItsConnection) {
    TinyHttpServer server;
    server.Bodies["/a"] = "A";
    server.Hanging = {"/h"};
    // The caller owns the socket, and the connection lasts only as long as the returned pointer,
    // so each result is kept in a variable to the end of the test.
    const auto send = [&](const QByteArray& ARequest) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.Port());
        EXPECT_TRUE(
            testkit::ProcessEventsUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        socket->write(ARequest);
        return socket;
    };
    const size_t asked = server.Asked.size();
    auto answered = send("GET /a HTTP/1.1\r\n\r\n");
    // Either sign will do: the bytes have arrived, or the connection has already been closed
    // again.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] {
        return answered->state() == QAbstractSocket::UnconnectedState || answered->bytesAvailable();
    }));
    auto hanging = send("GET /h HTTP/1.1\r\n\r\n");
    // Stops in the middle of the request line, so the server has to keep it and wait for the rest.
    auto partial = send("GET /a HT");
    // Only the two complete requests count as asked, /a and /h; the partial one does not.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return server.Asked.size() == asked + 2; }));
    // The hanging request is not kept either: once it is read in full it leaves the store, even
    // though no answer follows.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return server.HeldRequests() == 1; }))
        << server.HeldRequests() << " requests kept, the partial one only expected";
    // abort drops the connection at once, without the orderly close that would first write out
    // pending data.
    partial->abort();
    hanging->abort();
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return server.HeldRequests() == 0; }))
        << server.HeldRequests() << " requests kept after their connections closed";
}

// The test framework builds a new fixture for each test, so bodies and hanging paths set in one
// test do not reach the next.
class CompanyProfileLoad : public ChartFixture {
  protected:
    // Turns the loader's callback into a return value by running events until it comes. The result
    // is empty if the wait gives up, so callers assert on it before reading it.
    std::optional<TProfileResult> Run(TCompanyProfileLoader& ALoader, const std::string& ACode) {
        std::optional<TProfileResult> result;
        ALoader.Load(ACode, [&](const TProfileResult& R) { result = R; });
        EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return result.has_value(); }, 10000));
        return result;
    }
    TinyHttpServer Server;
};

TEST_F(CompanyProfileLoad, PageAndPictureArriveTogether) {
    const std::string page = "<p>반도체</p>\n <img src=\"005930.png\">\n";
    Server.Bodies["/TORV/DataFiles/StockInfo/005930.html"] = QByteArray::fromStdString(Utf8ToAnsi(page));
    Server.Bodies["/TORV/DataFiles/StockInfo/005930.png"] = Picture(1024);
    // The same page in UTF-8, naming the same picture as 005930, so both codes must give equal
    // results whatever the encoding.
    Server.Bodies["/TORV/DataFiles/StockInfo/000660.html"] = QByteArray::fromStdString(page);
    Server.Bodies["/TORV/DataFiles/StockInfo/035420.html"] = "<p>small</p>\n <img src=\"small.png\">";
    // One byte under the limit: 1024 bytes are taken as a picture, 1023 are dropped, and the page
    // still counts as loaded.
    Server.Bodies["/TORV/DataFiles/StockInfo/small.png"] = Picture(1023);
    // No body is set for gone.png. A missing picture leaves the load Ok, while a missing page, as
    // for 999999, fails it.
    Server.Bodies["/TORV/DataFiles/StockInfo/111111.html"] = "<p>gone</p>\n <img src=\"gone.png\">";
    TCompanyProfileLoader loader(TProfileVariant::ChartPanel);
    loader.Config.DataFileServer = Server.Url();
    const std::string base = "<base href=\"" + Server.Url() + "/TORV/DataFiles/StockInfo/\"/>";

    struct TCase {
        const char* Code;
        bool Ok;
        std::string Html;
        int PictureBytes;
    } cases[] = {{"005930", true, base + "<p>반도체</p>\n \n", 1024},
                 {"000660", true, base + "<p>반도체</p>\n \n", 1024},
                 {"035420", true, base + "<p>small</p>\n ", 0},
                 {"111111", true, base + "<p>gone</p>\n ", 0},
                 {"999999", false, "", 0}};
    // One loader serves all cases in turn, which also shows that nothing carries over: 035420 has
    // no picture although the load before it had one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        const auto result = Run(loader, c.Code);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->StockCode, c.Code);
        EXPECT_EQ(result->Ok, c.Ok);
        EXPECT_EQ(result->Html, c.Html);
        EXPECT_EQ(result->Picture.size(), c.PictureBytes);
    }
}

TEST_F(CompanyProfileLoad, AHangingHostEndsInTheTimeOutAndANewerLoadWins) {
    // One hangs as a page, the other as a picture, because the time-out ends the two differently:
    // the first fails the load, the second only leaves the picture empty.
    Server.Hanging = {"/TORV/DataFiles/StockInfo/005930.html", "/TORV/DataFiles/StockInfo/slow.png"};
    Server.Bodies["/TORV/DataFiles/StockInfo/000660.html"] = "<p>b</p>\n <img src=\"slow.png\">";
    TCompanyProfileLoader loader(TProfileVariant::ChartPanel);
    loader.Config.DataFileServer = Server.Url();
    loader.Config.TimeoutMs = testkit::ScaledMs(300);

    const auto hung = Run(loader, "005930");
    ASSERT_TRUE(hung);
    EXPECT_FALSE(hung->Ok) << "the page never came";
    const auto slowPicture = Run(loader, "000660");
    ASSERT_TRUE(slowPicture);
    EXPECT_TRUE(slowPicture->Ok) << "the text shows with the fixed picture";
    EXPECT_TRUE(slowPicture->Picture.isEmpty());

    // Long enough that the time-out does not end the loads below before the server can answer.
    loader.Config.TimeoutMs = testkit::ScaledMs(5000);
    int calls = 0;
    // Started and left unfinished on purpose: the next Load on the same loader takes its place,
    // and this callback must not run, not even to report a failure.
    loader.Load("005930", [&](const TProfileResult&) { ++calls; });
    std::optional<TProfileResult> last;
    loader.Load("000660", [&](const TProfileResult& R) { last = R; });
    // Neither path is held back from here on, so the newer load can finish with its picture.
    Server.Hanging.clear();
    Server.Bodies["/TORV/DataFiles/StockInfo/slow.png"] = Picture(2000);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return last.has_value(); }, 10000));
    EXPECT_EQ(last->StockCode, "000660");
    EXPECT_EQ(calls, 0) << "the older load's answer is dropped";
}

TEST_F(CompanyProfileLoad, ThePanelShowsTextAndPictureOrKeepsTheBlankPage) {
    Server.Bodies["/TORV/DataFiles/StockInfo/005930.html"] =
        QByteArray::fromStdString(Utf8ToAnsi("<p>삼성전자 개요</p>\n <img src=\"p.png\">\n"));
    Server.Bodies["/TORV/DataFiles/StockInfo/p.png"] = PngPicture();
    // Guards the test's own data: a picture under 1024 bytes would be dropped by the loader, and
    // the checks below would fail for the wrong reason.
    ASSERT_GE(Server.Bodies["/TORV/DataFiles/StockInfo/p.png"].size(), 1024);
    TChartForm* form = MakeForm();
    TCompanyPanel* panel = form->CompanyPanel();
    panel->Loader().Config.DataFileServer = Server.Url();
    form->show();

    form->ChangeStockCode("005930", false);
    panel->LoadStockInfoWeb();
    // The panel uses the loader itself and gives the test no callback, so the end of the load is
    // seen by Busy turning false.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !panel->Loader().Busy(); }, 10000));
    EXPECT_EQ(panel->ProfileView()->toPlainText().trimmed(), QStringLiteral("삼성전자 개요"));
    // isHidden reads the widget's own flag, so the check does not depend on whether its parents
    // are on screen.
    EXPECT_FALSE(panel->WebPicture()->isHidden());
    EXPECT_TRUE(panel->DefaultPicture()->isHidden());

    form->ChangeStockCode("000660", false);
    // Checked before the next load starts, so the blank page is the work of the switch and not of
    // the failed fetch.
    EXPECT_EQ(panel->ProfileView()->toPlainText(), "") << "every switch blanks the page first";
    EXPECT_TRUE(panel->WebPicture()->isHidden()) << "and takes the last company's picture away";
    EXPECT_FALSE(panel->DefaultPicture()->isHidden());
    // The server has no page for 000660, so this load fails.
    panel->LoadStockInfoWeb();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !panel->Loader().Busy(); }, 10000));
    EXPECT_EQ(panel->ProfileView()->toPlainText(), "") << "a failed fetch keeps the blank page";
    EXPECT_TRUE(panel->WebPicture()->isHidden());
    EXPECT_FALSE(panel->DefaultPicture()->isHidden());
    form->hide();
}

}  // namespace varnok::charttest
