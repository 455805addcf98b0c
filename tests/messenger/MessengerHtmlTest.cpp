// What the chat window makes of a typed text and its links: links, escaping, Base64, the Open Graph
// preview of a page the content server serves, PDF documents (probed, downloaded, drawn, titled).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/TinyHttpServer.h"
#include "messenger/MessengerHtml.h"

using namespace varnok;
using namespace varnok::testkit;

namespace {

// Both arguments are put in as they are, so a caller passes them already escaped, with "&" written
// as "&amp;".
std::string Anchor(const std::string& AHref, const std::string& AText) {
    return "<a href=\"" + AHref +
           "\" target=\"_blank\" class=\"text-blue-600 dark:text-blue-500 underline\">" + AText + "</a>";
}

}  // namespace

TEST(MessengerLinkify, Table) {
    // As an empty Expected stands for "unchanged", the table cannot describe a text that becomes
    // empty.
    struct Case {
        std::string Text;
        std::string Expected;  // empty: the text unchanged
        std::string FirstLink;
    };
    // In the markup "&" is escaped in the href and in the shown text alike, while the first link
    // is reported raw, as the address that is later fetched: "x=1&amp;y=2" against "x=1&y=2".
    const Case cases[] = {
        // A Korean sentence with one address in its middle: only the address changes.
        {"오늘 시황은 https://varnok.co.kr/a?x=1&y=2 에서 확인하세요.",
         "오늘 시황은 " + Anchor("https://varnok.co.kr/a?x=1&amp;y=2", "https://varnok.co.kr/a?x=1&amp;y=2") +
             " 에서 확인하세요.",
         "https://varnok.co.kr/a?x=1&y=2"},
        // No address: untouched, a typed anchor included.
        {"주소가 없는 글 <a href=\"x\">링크</a>", "", ""},
        // With an address a typed anchor is broken up, whatever its case.
        {"<A href=\"javascript:x\">클릭</a> 또는 varnok.co.kr",
         "< a href=\"javascript:x\">클릭</a> 또는 " + Anchor("http://varnok.co.kr", "varnok.co.kr"),
         "http://varnok.co.kr"},
        // Without a scheme the link gets "http://", never an address relative to the chat page.
        {"www.varnok.co.kr/news 참고",
         Anchor("http://www.varnok.co.kr/news", "www.varnok.co.kr/news") + " 참고",
         "http://www.varnok.co.kr/news"},
        // Other schemes and hidden hosts are no links.
        {"javascript:alert.co", "", ""},
        {"눌러 보세요 javascript:document.cookie=1", "", ""},
        {"mailto:me@varnok.co", "", ""},
        {"http://user@varnok.co.kr/x", "", ""},
        // Two addresses: both linked, the first is the first link.
        {"http://ab.com 와 cd.net",
         Anchor("http://ab.com", "http://ab.com") + " 와 " + Anchor("http://cd.net", "cd.net"),
         "http://ab.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The stale value shows that a text without a link clears the output parameter; otherwise
        // the link of an earlier message would stay in it.
        std::string first = "stale";
        const std::string result = LinkifyText(c.Text, first);
        EXPECT_EQ(result, c.Expected.empty() ? c.Text : c.Expected);
        EXPECT_EQ(first, c.FirstLink);
    }
}

TEST(MessengerHtmlEscape, Table) {
    // Line ends become a break first and are escaped with the rest, so the break itself arrives as
    // "&lt;BR/&gt;". "\r\n" counts as one line end, "\n\r" as two. Entities already typed are
    // escaped once more. A zero byte ends the text: the length 7 is three bytes, the zero and
    // three more, and it is given because a plain literal would stop at the zero.
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb", "a&lt;BR/&gt;b"},
        {"a\rb\nc\n\rd", "a&lt;BR/&gt;b&lt;BR/&gt;c&lt;BR/&gt;&lt;BR/&gt;d"},
        {"<BR/>", "&lt;BR/&gt;"},
        {"it's \"&\"\t<a>", "it&apos;s &quot;&amp;&quot;&#09;&lt;a&gt;"},
        {"&amp;", "&amp;amp;"},
        {std::string("앞\0뒤", 7), "앞"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(HtmlEscapeText(text), expected) << text;

    // The body as the chat window makes it: the link markup reaches the page entity-encoded.
    std::string first;
    // The order matters: linking comes first, then escaping, so the anchor's own brackets and
    // quotes are encoded too. Escaping first would leave LinkifyText with entities in place of the
    // typed characters.
    EXPECT_EQ(HtmlEscapeText(LinkifyText("보기 ab.com", first)),
              "보기 &lt;a href=&quot;http://ab.com&quot; target=&quot;_blank&quot; class=&quot;text-blue-600 "
              "dark:text-blue-500 underline&quot;&gt;ab.com&lt;/a&gt;");
}

TEST(MessengerBase64, RoundTripAndSkippedCharacters) {
    EXPECT_EQ(Base64EncodeText("바르녹"), "67CU66W064W5");
    // The line break and the "*" are no Base64 characters and are skipped, even inside a group:
    // "66W0*64W5" reads as the groups "66W0" and "64W5".
    EXPECT_EQ(Base64DecodeText("67CU\r\n66W0*64W5"), "바르녹");
    // 200 bytes make 268 characters, well past the 76 at which MIME encoders break a line, so an
    // inserted line break would show here.
    const std::string long_text(200, 'x');
    EXPECT_EQ(Base64EncodeText(long_text).find('\n'), std::string::npos);
    EXPECT_EQ(Base64DecodeText(Base64EncodeText(long_text)), long_text);
    EXPECT_EQ(Base64DecodeText(""), "");
}

TEST(MessengerRegEx, FirstGroup) {
    struct Case {
        std::string Pattern, Text, Expected;
    };
    // The first match counts, so "a34" is not looked at. A missing group, an empty match and a
    // pattern that does not compile all give the empty string, so a caller cannot tell them apart.
    const Case cases[] = {
        {"a(\\d+)", "xa12 a34", "12"},
        {"a\\d+", "a12", ""},    // no group
        {"(x*)y", "xxy", "xx"},  //
        {"(x*)", "abc", ""},     // only empty matches
        {"(", "abc", ""},        // does not compile
        {"(b)", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RegExFirstGroup(c.Pattern, c.Text), c.Expected) << c.Pattern;
    // Single quotes and a self-closing tag are accepted, but the property has to carry the "og:"
    // prefix; a plain name="title" is not taken for it.
    EXPECT_EQ(GetOGTagContent("title", "<meta property='og:title' content='제목' />"), "제목");
    EXPECT_EQ(GetOGTagContent("title", "<meta name=\"title\" content=\"제목\">"), "");
}

TEST(MessengerOGTags, OnlyTheHeadIsRead) {
    // The head tags are written in mixed case on purpose. The title has the same syllable twice,
    // as hexadecimal AC00 and as decimal 44032, next to an unknown entity, which stays as typed,
    // and the number 0, which becomes the replacement character U+FFFD.
    std::string page =
        "<html><HEAD><meta property=\"og:url\" content=\"https://ab.com/x\">"
        "<meta property=\"og:title\" content=\"A &amp; B &#xAC00;&#44032; &bogus; &#0;\"></Head>";
    // A large page on one line, as minified pages are, with tags of its own in the body.
    for (int i = 0; i < 20000; ++i) page += "<meta property=\"og:image\" content=\"https://ab.com/i.png\" a>";
    // By now the page has over a million characters on one line. The empty Image below shows that
    // the tags of the body were not taken.
    const TMessengerMsgOGTagData tag = ReadOGTags(page);
    EXPECT_EQ(tag.URL, "https://ab.com/x");
    EXPECT_EQ(tag.Title, "A & B 가가 &bogus; \xEF\xBF\xBD");
    EXPECT_EQ(tag.Image, "");
}

TEST(MessengerUpload, UrlOfTheUploadServer) {
    EXPECT_EQ(GetUploadUrl(), "http://127.0.0.1:19015/Varnok/_imgs_/_upload_/");
}

// --- PDF documents made here ---

class MessengerPdfFileTest : public testing::Test {
  protected:
    // The name is fixed, so a second call in one test would overwrite the first document. The
    // folder goes with the fixture.
    std::string MakePdf(const QString& ATitle) {
        const QString name = Dir.filePath("made.pdf");
        QPdfWriter writer(name);
        writer.setTitle(ATitle);
        writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
        // Without margins the painter's origin is the corner of the page, which the pixel checks
        // count on.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // A quarter of the width and half of the height make a square of 50 by 50 points in the
        // top left corner of the 200 by 100 page. Pixel (10, 10) therefore lies in the blue and
        // (190, 90) on the bare page.
        painter.fillRect(QRect(0, 0, writer.width() / 4, writer.height() / 2), Qt::blue);
        // Ending the painter completes the document; until then the file could not be read back.
        painter.end();
        return name.toStdString();
    }

    QTemporaryDir Dir;
};

TEST_F(MessengerPdfFileTest, RendersThePageAndReadsTheTitle) {
    // The spaces around the title are there to be trimmed: the expected title below has none.
    const std::string file = MakePdf("  바르녹 주간 리포트 ");
    QImage png;
    ASSERT_TRUE(RenderPdfFirstPage(file, &png));
    // 72 dots per inch: one pixel per point.
    EXPECT_EQ(png.size(), QSize(200, 100));
    EXPECT_EQ(QColor(png.pixel(10, 10)), QColor(Qt::blue));
    EXPECT_EQ(QColor(png.pixel(190, 90)), QColor(Qt::white));
    // An image to draw into is required here and null is refused, whereas GetPdfThumbnailAndTitle
    // takes null as a request for the title alone.
    EXPECT_FALSE(RenderPdfFirstPage(file, nullptr));

    std::string title = "stale";
    QImage thumb;
    EXPECT_TRUE(GetPdfThumbnailAndTitle(file, &thumb, title));
    EXPECT_EQ(title, "바르녹 주간 리포트");
    EXPECT_EQ(thumb.size(), QSize(200, 100));
    EXPECT_TRUE(GetPdfThumbnailAndTitle(file, nullptr, title));  // the title alone
    EXPECT_EQ(title, "바르녹 주간 리포트");
}

TEST_F(MessengerPdfFileTest, AFileThatIsNoDocumentIsReported) {
    const QString broken = Dir.filePath("broken.pdf");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first line is a proper PDF header, so the file passes for a document until it is really
    // loaded.
    f.write("%PDF-1.4\nnot a document\n");
    f.close();

    LogCapture log;
    QImage png;
    std::string title = "stale";
    EXPECT_FALSE(RenderPdfFirstPage(broken.toStdString(), &png));
    EXPECT_FALSE(GetPdfThumbnailAndTitle(broken.toStdString(), &png, title));
    EXPECT_TRUE(png.isNull());
    // The failure clears the title it was given, so no stale title can be shown with a document
    // that did not load.
    EXPECT_EQ(title, "");
    // One line for each of the two calls above. The count is taken before the missing file is
    // tried.
    EXPECT_EQ(log.Count("load failed"), 2) << testing::PrintToString(log.Lines());

    const std::string missing = Dir.filePath("missing.pdf").toStdString();
    EXPECT_FALSE(RenderPdfFirstPage(missing, &png));
    EXPECT_FALSE(GetPdfThumbnailAndTitle(missing, &png, title));
}

// --- against the content server ---

class MessengerHtmlServerTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The downloads go to a cache of this run's own: the user's (or the test mode's shared one) is
        // also written and emptied by other test programs running beside this one.
        Cache = new QTemporaryDir();
        // Kept for TearDownTestSuite, as the environment belongs to the whole process and later
        // suites would otherwise use a folder that is already deleted.
        FormerCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", Cache->path().toUtf8());
        Server = new LocalServer();
        ASSERT_TRUE(Server->StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << Server->Output();
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
        delete Cache;
        Cache = nullptr;
        // qgetenv gives an empty value both for an unset variable and for an empty one, so both
        // end up unset.
        if (FormerCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", FormerCache);
    }

    static std::string Url(const std::string& APath) {
        return "http://127.0.0.1:" + std::to_string(Server->Port()) + APath;
    }

    static TMessengerMsgOGTagData Fetch(const std::string& AURL) {
        // The optional tells "no answer yet" from an empty preview, which is a proper answer. The
        // callback writes into this local variable, so the function waits for it before returning.
        std::optional<TMessengerMsgOGTagData> result;
        FetchOGTags(AURL, kOGTagTimeoutMs, nullptr,
                    [&](const TMessengerMsgOGTagData& ATag) { result = ATag; });
        EXPECT_TRUE(ProcessEventsUntil([&] { return result.has_value(); }, 10000)) << AURL;
        return result.value_or(TMessengerMsgOGTagData());
    }

    // Names only, sorted by QDir, so that two calls can be compared as lists to see whether a file
    // was left behind.
    static QStringList PdfFolderFiles() {
        return QDir(QString::fromStdString(MessengerPdfFolder())).entryList(QDir::Files);
    }

    static LocalServer* Server;
    static QTemporaryDir* Cache;
    static QByteArray FormerCache;
};

LocalServer* MessengerHtmlServerTest::Server = nullptr;
QTemporaryDir* MessengerHtmlServerTest::Cache = nullptr;
QByteArray MessengerHtmlServerTest::FormerCache;

TEST_F(MessengerHtmlServerTest, OpenGraphPreviewOfAPage) {
    const TMessengerMsgOGTagData tag = Fetch(Url("/Varnok/msg/og.html"));
    EXPECT_EQ(tag.Title, "반도체 업종 & 2차전지 점검");
    EXPECT_EQ(tag.Description, "오늘의 시황 \"요약\" 바르녹");
    EXPECT_EQ(tag.URL, "https://varnok.example/news/1?a=1&b=2");
    EXPECT_EQ(tag.Image, "http://varnok.example/news/1.png");
    EXPECT_EQ(tag.ImageWidth, 640);
    EXPECT_EQ(tag.ImageHeight, 480);
    EXPECT_EQ(tag.ArticleAuthor, "바르녹투자연구소");
    EXPECT_EQ(tag.RegDateText, "2024-03-05");
}

TEST_F(MessengerHtmlServerTest, OnlyWebAddressesLeaveAPreview) {
    // The empty URL is what marks "no preview"; the image and its width are dropped as well, while
    // the title is kept as plain text.
    const TMessengerMsgOGTagData unsafe = Fetch(Url("/Varnok/msg/og-unsafe.html"));
    EXPECT_EQ(unsafe.URL, "");  // no preview
    EXPECT_EQ(unsafe.Image, "");
    EXPECT_EQ(unsafe.ImageWidth, 0);
    EXPECT_EQ(unsafe.Title, "<script>alert(1)</script>");  // a text: the page escapes it

    // Fetch expects the callback to come, so the empty values below are answers and not timeouts.
    for (const std::string path : {"/Varnok/msg/plain.html", "/Varnok/msg/none.html"}) {
        const TMessengerMsgOGTagData none = Fetch(Url(path));
        EXPECT_EQ(none.URL, "") << path;
        EXPECT_EQ(none.Title, "") << path;
    }
    // Nobody listening: an empty preview, no error.
    EXPECT_EQ(Fetch("http://127.0.0.1:1/og.html").URL, "");
}

TEST_F(MessengerHtmlServerTest, AnswerIsDroppedWhenItsWindowIsGone) {
    auto context = std::make_unique<QObject>();
    bool called = false;
    FetchOGTags(Url("/Varnok/msg/og.html"), kOGTagTimeoutMs, context.get(),
                [&](const TMessengerMsgOGTagData&) { called = true; });
    // The context is destroyed before events are processed again, so the first answer cannot have
    // been delivered yet.
    context.reset();
    bool later = false;
    // A second request for the same page, without a context, serves as the clock: once it is
    // answered the first has had its time too, and the 50 ms after it catch a straggler.
    FetchOGTags(Url("/Varnok/msg/og.html"), kOGTagTimeoutMs, nullptr,
                [&](const TMessengerMsgOGTagData&) { later = true; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return later; }, 10000));
    RunEventsFor(50);
    EXPECT_FALSE(called);
}

// A linked page or a PDF larger than its bound is read no further: no preview, no file, a log line;
// one within its bound is read as before.
TEST(MessengerHtmlBounds, AnAnswerOverItsBoundIsReadNoFurther) {
    testkit::TinyHttpServer server;
    // The head is complete and comes before the filler, so both pages carry the same readable tags
    // and differ only in size.
    const QByteArray head =
        R"(<html><head><meta property="og:title" content="큰 페이지"><meta property="og:url" )"
        R"(content="https://varnok.example/big"></head><body>)";
    server.Bodies["/small.html"] = head + "</body></html>";
    // The filler alone is one byte over the bound, whatever the length of the head.
    server.Bodies["/big.html"] =
        head + QByteArray(static_cast<int>(kMaxPreviewPageBytes) + 1, 'x') + "</body></html>";
    const auto fetch = [&](const std::string& APath) {
        std::optional<TMessengerMsgOGTagData> result;
        FetchOGTags(server.Url() + APath, kOGTagTimeoutMs, nullptr,
                    [&](const TMessengerMsgOGTagData& ATag) { result = ATag; });
        EXPECT_TRUE(ProcessEventsUntil([&] { return result.has_value(); }, 10000)) << APath;
        return result.value_or(TMessengerMsgOGTagData());
    };
    // The small page goes first to prove that these tags can be read; the empty title of the big
    // page is then due to its size.
    EXPECT_EQ(fetch("/small.html").Title, "큰 페이지");
    // Started after the small page, so a matching line can only come from the big one.
    testkit::LogCapture log;
    EXPECT_EQ(fetch("/big.html").Title, "") << "no preview of a page over the bound";
    EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const std::string& ALine) {
        return ALine.find("MessengerHtml|answer over") != std::string::npos;
    })) << "a log line says why";
}

TEST_F(MessengerHtmlServerTest, PdfProbe) {
    // The verdict goes by the answer and not by the name: a name in capitals passes, and a name
    // ending in .pdf does not help when the page is gone. An empty address and a port where nobody
    // listens are no PDF either.
    const std::pair<std::string, bool> cases[] = {
        {Url("/Varnok/msg/report.pdf"), true}, {Url("/Varnok/msg/REPORT.PDF"), true},  // APPLICATION/PDF
        {Url("/Varnok/msg/gone.pdf"), false},  // 404, whatever its type
        {Url("/Varnok/msg/og.html"), false},   {"", false},
        {"http://127.0.0.1:1/a.pdf", false},
    };
    for (const auto& [url, expected] : cases) {
        // An answer of false has to differ from no answer, or the wait could not tell when a link
        // that is no PDF has been dealt with.
        std::optional<bool> result;
        IsPdfLink(url, nullptr, [&](bool AIsPdf) { result = AIsPdf; });
        ASSERT_TRUE(ProcessEventsUntil([&] { return result.has_value(); }, 10000)) << url;
        EXPECT_EQ(*result, expected) << url;
    }
}

TEST_F(MessengerHtmlServerTest, DownloadsIntoFreshFilesOfTheUser) {
    // An empty file name is the sign of a failed download. A timeout would give the same value,
    // but the expectation on the wait reports it.
    auto download = [](const std::string& AURL) {
        std::optional<std::string> result;
        DownloadPdfToTempFile(AURL, nullptr, [&](const std::string& AFileName) { result = AFileName; });
        EXPECT_TRUE(ProcessEventsUntil([&] { return result.has_value(); }, 10000)) << AURL;
        return result.value_or("");
    };
    const std::string first = download(Url("/Varnok/msg/report.pdf"));
    // The same address a second time gives a file of its own, so two open windows do not write
    // over each other's copy.
    const std::string second = download(Url("/Varnok/msg/report.pdf"));
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    const QFileInfo info(QString::fromStdString(first));
    EXPECT_EQ(info.absolutePath(), QDir(QString::fromStdString(MessengerPdfFolder())).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith("tmp"));
    EXPECT_TRUE(info.fileName().endsWith(".pdf"));
    // Neither the group nor others may read the file; only these two bits are looked at.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    QFile file(info.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    file.close();
    std::string title;
    EXPECT_TRUE(GetPdfThumbnailAndTitle(first, nullptr, title));
    EXPECT_EQ(title, "바르녹 주간 리포트");

    // A failed download leaves no (empty) file behind.
    const QStringList before = PdfFolderFiles();
    // The two copies downloaded above are already in the list taken before, so it must come out
    // the same after both failures.
    EXPECT_EQ(download(Url("/Varnok/msg/gone.pdf")), "");
    EXPECT_EQ(download(""), "");
    EXPECT_EQ(PdfFolderFiles(), before);
}

TEST_F(MessengerHtmlServerTest, ThumbnailOfAPdfLink) {
    struct Case {
        std::string Path;
        bool Drawn;
        std::string Title;
    };
    // Three ways through: drawn, downloaded but not readable as a document, and not downloaded at
    // all. The callback comes in each, with a null image and an empty title for the last two.
    const Case cases[] = {
        {"/Varnok/msg/report.pdf", true, "바르녹 주간 리포트"},
        {"/Varnok/msg/broken.pdf", false, ""},  // reported, the program carries on
        {"/Varnok/msg/gone.pdf", false, ""},
    };
    // Taken as a starting point because other tests of the suite may have left downloads in the
    // folder.
    const QStringList before = PdfFolderFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        std::optional<std::pair<QImage, std::string>> result;
        GetPdfLinkThumbnail(Url(c.Path), nullptr, [&](const QImage& APng, const std::string& ATitle) {
            result.emplace(APng, ATitle);
        });
        ASSERT_TRUE(ProcessEventsUntil([&] { return result.has_value(); }, 10000));
        EXPECT_EQ(!result->first.isNull(), c.Drawn);
        // A null image has no size to compare, so the size is checked just for the document that
        // is drawn.
        if (c.Drawn) {
            EXPECT_EQ(result->first.size(), QSize(200, 100));
        }
        EXPECT_EQ(result->second, c.Title);
    }
    EXPECT_EQ(PdfFolderFiles(), before) << "the downloaded copies are deleted";
}
