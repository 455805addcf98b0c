/*
 * Runs the HTTP helpers against a Python server on the loopback address and checks both what
 * reaches the server and what the caller gets back. The path of a request chooses the answer: a
 * status, a delay, a body of a given size, or an echo of the request. Synchronous calls return or
 * throw inside the test, while asynchronous ones report through a callback, so their tests run the
 * event loop until a captured variable changes. The table of download names needs no server and
 * uses a fixed clock instead.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <thread>

#include "foundation/HttpHelpers.h"
#include "foundation/JsonRW.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"

using namespace varnok;

namespace {

class HttpHelpers : public testing::Test {
  protected:
    void SetUp() override {
        // GoogleTest builds a new fixture for each test, so each has its own server process. A
        // failed ASSERT here keeps the test body from running, so Url() is not used without a
        // started server. The -u option stops Python from holding its output back in a buffer.
        ASSERT_TRUE(FServer.Start(
            "/usr/bin/python3",
            {"-u", QString::fromStdString(testkit::SourceDir() + "/tests/foundation/http_test_server.py")}))
            << FServer.Output();
    }
    std::string Url(const std::string& APath) const {
        return "http://127.0.0.1:" + std::to_string(FServer.Port()) + APath;
    }

    testkit::LocalServer FServer;
};

// A loopback port nobody listens on.
int ClosedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. It must be read before close(), because a
    // QTcpServer that no longer listens reports port 0.
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

TEST_F(HttpHelpers, PostFileSendsRawBytesWithBasicAuthOnTheFirstRequest) {
    testkit::TempBaseDir base;
    const std::string raw("\x00\x01\xff\xfe{\"a\":1}\r\n", 12);
    testkit::WriteFile(base.File("up.bin"), raw);
    const std::string answer =
        HttpPostFile(Url("/upload"), {{"req_data", "[1,\"x\"]"}}, base.File("up.bin"), "varnok", "$qezdub$");
    // The server describes the request it received as JSON, so the checks below see what really
    // went over the wire. The body comes back as hex because bytes such as 0xff are not valid
    // UTF-8 and could not stand in JSON text.
    const TJson echo = ParseJson(answer);
    EXPECT_EQ(echo["count"], 1) << "no unauthenticated attempt before";
    EXPECT_EQ(echo["auth"], "Basic " + QByteArray("varnok:$qezdub$").toBase64().toStdString());
    EXPECT_EQ(echo["bodyHex"], QByteArray::fromStdString(raw).toHex().toStdString());
    EXPECT_TRUE(echo["contentType"].is_null()) << "no content type of our own";
    EXPECT_EQ(echo["reqData"], "[1,\"x\"]");
    EXPECT_EQ(echo["ok"], "완료");
}

TEST_F(HttpHelpers, PostFileFailures) {
    testkit::TempBaseDir base;
    testkit::WriteFile(base.File("up.bin"), "x");
    // An HTTP answer with one of these statuses gives an empty string, even 201, which is a
    // success code in HTTP. An exception is kept for the cases below, where the file cannot be
    // read or no connection is made.
    for (const char* path : {"/status/401", "/status/500", "/status/201"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(HttpPostFile(Url(path), {}, base.File("up.bin"), "u", "p"), "");
    }
    EXPECT_THROW(HttpPostFile(Url("/upload"), {}, base.File("missing.bin"), "u", "p"), EHttpError);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/upload";
    EXPECT_THROW(HttpPostFile(refused, {}, base.File("up.bin"), "u", "p"), EHttpError);
}

// An upload's answer is a few hundred bytes: a larger one is a failed upload, read no further than
// the bound, with or without a length given ahead.
TEST_F(HttpHelpers, PostFileAnswersHaveASizeBound) {
    testkit::TempBaseDir base;
    testkit::WriteFile(base.File("up.bin"), "x");
    struct Case {
        std::string Path;
        bool Taken;
    };
    // The bound is inclusive: a body of exactly kHttpMaxPostAnswer bytes is taken and one byte
    // more is refused. On the /nolength paths no header tells the size, so the excess has to be
    // noticed while the body is being read.
    const Case cases[] = {
        {"/big/" + std::to_string(kHttpMaxPostAnswer), true},
        {"/big/" + std::to_string(kHttpMaxPostAnswer + 1), false},
        {"/big/" + std::to_string(kHttpMaxPostAnswer + 1) + "/nolength", false},
        {"/big/8000000", false},
        {"/big/8000000/nolength", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        if (c.Taken) {
            EXPECT_EQ(HttpPostFile(Url(c.Path), {}, base.File("up.bin"), "u", "p").size(),
                      static_cast<size_t>(kHttpMaxPostAnswer));
        } else {
            try {
                HttpPostFile(Url(c.Path), {}, base.File("up.bin"), "u", "p");
                ADD_FAILURE() << "taken";
            } catch (const EHttpError& e) {
                // The limit is written out in this text while the cases use the constant, so a
                // change of kHttpMaxPostAnswer has to be checked against both.
                EXPECT_NE(std::string(e.what()).find("larger than 65536 bytes"), std::string::npos)
                    << e.what();
            }
        }
        // An empty error means success in the callback, so "unset" is needed to tell an answer
        // without an error from no answer yet.
        std::string result = "unset", error = "unset";
        HttpPostFileAsync(Url(c.Path), {}, base.File("up.bin"), "u", "p", nullptr,
                          [&](const std::string& r, const std::string& e) {
                              result = r;
                              error = e;
                          });
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return error != "unset"; }));
        EXPECT_EQ(error.empty(), c.Taken) << error;
        EXPECT_EQ(result.empty(), !c.Taken);
    }
}

TEST_F(HttpHelpers, HeadOk) {
    EXPECT_TRUE(HttpHeadOk(Url("/status/200")));
    EXPECT_FALSE(HttpHeadOk(Url("/status/404")));
    // An unwelcome status is a plain false, but a server that cannot be reached throws, so callers
    // have to handle both.
    EXPECT_THROW(HttpHeadOk("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"), EHttpError);
}

TEST_F(HttpHelpers, GetTextDecodesAndSendsItsHeaders) {
    struct Case {
        const char* Path;
        const char* Encoding;
        std::string Expected;
    };
    // The rows for /text/bad and the 404 expect an empty text and no exception, so a caller cannot
    // tell a failed request of this kind from an empty page.
    const Case cases[] = {
        {"/text/utf-8", kEncodingUtf8, "한글 텍스트 OK"},
        {"/text/cp949", kEncodingAnsi, "한글 텍스트 OK"},
        {"/text/cp949", kEncodingUtf8, "한글 텍스트 OK"},    // not UTF-8: read with the ANSI code page
        {"/text/cp949", "no-such-codec", "한글 텍스트 OK"},  // an unknown codec: the ANSI code page
        {"/text/bad", kEncodingUtf8, ""},
        {"/status/404", kEncodingUtf8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " " + c.Encoding);
        EXPECT_EQ(HttpGetText(Url(c.Path), c.Encoding, "", -1), c.Expected);
    }
    // The server sends back the headers it received as JSON, the given referer among them.
    const TJson headers = ParseJson(HttpGetText(Url("/headers"), kEncodingUtf8, "http://ref.example/", 5000));
    EXPECT_EQ(headers["Content-Type"], "text/html; charset=utf-8");
    EXPECT_EQ(headers["Referer"], "http://ref.example/");
    EXPECT_EQ(headers["Pragma"], "no-cache");
    EXPECT_EQ(headers["Expires"], "0");
}

TEST_F(HttpHelpers, GetTextTimeOut) {
    QElapsedTimer timer;
    timer.start();
    // The server answers long after the time-out, however slow the machine.
    try {
        // The server's delay grows with the machine's scale but the time-out stays at 300 ms, so
        // the time-out comes first. The elapsed check then shows that the call gave up early and
        // did not sit out the 5000 ms, scaled, of the server.
        HttpGetText(Url("/slow/" + std::to_string(testkit::ScaledMs(5000))), kEncodingUtf8, "", 300);
        ADD_FAILURE() << "no time-out";
    } catch (const EHttpError& e) {
        EXPECT_NE(std::string(e.what()).find("time-out"), std::string::npos) << e.what();
    }
    EXPECT_LT(timer.elapsed(), testkit::ScaledMs(3000));
    // -1 keeps the default time-out, which a short wait does not reach
    EXPECT_EQ(HttpGetText(Url("/slow/400"), kEncodingUtf8, "", -1), "late");
}

TEST_F(HttpHelpers, GetStreamFillsOrEmptiesTheStream) {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write("old content");
    HttpGetStream(Url("/file"), &stream, "");
    // The position is back at the start, so a caller can read the body at once. The length 11
    // counts the zero byte and the one after it, which a plain C string would lose.
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(stream.data(), QByteArray("file-body\x00\x01", 11));

    // Writing at position 0 replaces the first four of the 11 bytes, so the stream still holds 11
    // bytes when the 404 has to empty it.
    stream.write("more");
    HttpGetStream(Url("/status/404"), &stream, "");
    EXPECT_EQ(stream.size(), 0);

    HttpGetStream(Url("/file"), nullptr, "");  // no stream: nothing
}

TEST_F(HttpHelpers, GetFileTakesASafeNameFromContentDisposition) {
    testkit::TempBaseDir base;
    struct Case {
        std::string Disposition;  // empty: no header
        std::string Expected;
    };
    const Case cases[] = {
        {"attachment; filename=report.csv", "report.csv"},
        {"", ""},
        {"attachment; filename=\"../../etc/passwd\"", "passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Disposition);
        QFile file(QString::fromStdString(base.File("dl.bin")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        // The name starts with a wrong value so that the row without a header proves that the call
        // clears it.
        std::string name = "stale";
        const std::string query =
            c.Disposition.empty()
                ? ""
                : "?cd=" + QUrl::toPercentEncoding(QString::fromStdString(c.Disposition)).toStdString();
        HttpGetFile(Url("/file" + query), &file, name, "");
        EXPECT_EQ(name, c.Expected);
        EXPECT_EQ(file.pos(), 0);
        EXPECT_EQ(file.readAll(), QByteArray("file-body\x00\x01", 11));
    }
    QFile file(QString::fromStdString(base.File("dl.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    // Leaves four bytes in the file, so that a size of 0 afterwards shows that the failed download
    // removed them.
    file.write("junk");
    std::string name;
    HttpGetFile(Url("/status/500"), &file, name, "");
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(name, "");
}

TEST(SafeDownloadFileName, Table) {
    // The stopped clock makes the fallback name predictable: 14:07:09 and 45 ms on 5 March 2024
    // become 20240305_140709_045, with the milliseconds padded to three digits. That name is
    // expected when a marker is there but leaves no usable name, as with "..", "" or "dir/".
    // Without a marker, or with two, the result is empty. The text "filename*=" does not count as
    // a second marker.
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 14, 7, 9, 45));
    const std::pair<std::string, std::string> cases[] = {
        {"attachment; filename=a.txt", "a.txt"},
        {"attachment; filename=\"quoted name.pdf\"", "quoted name.pdf"},
        {"attachment; filename=\"semi;colon.txt\"; size=10", "semi;colon.txt"},
        {"attachment; filename=plain.txt; size=10", "plain.txt"},
        {"attachment; filename=\"a.txt\"; filename*=UTF-8''a.txt", "a.txt"},
        {"attachment; filename=..\\..\\win.ini", "win.ini"},
        {"attachment; filename=/abs/path/x.bin", "x.bin"},
        {"attachment; filename=\"bad\x01\x1f\x7fname\"", "badname"},
        {"attachment; filename=한글.xlsx", "한글.xlsx"},
        {"attachment; filename=..", "download_20240305_140709_045"},
        {"attachment; filename=\"\"", "download_20240305_140709_045"},
        {"attachment; filename=dir/", "download_20240305_140709_045"},
        {"attachment", ""},
        {"", ""},
        {"filename=a; filename=b", ""},  // not exactly one marker
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(SafeDownloadFileName(value), expected) << value;
}

TEST_F(HttpHelpers, AsyncFormsAnswerOnTheLoop) {
    std::string text, error = "unset";
    HttpGetTextAsync(Url("/text/utf-8"), kEncodingUtf8, "", -1, nullptr,
                     [&](const std::string& t, const std::string& e) {
                         text = t;
                         error = e;
                     });
    EXPECT_EQ(error, "unset") << "never answers inside the call";
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return error != "unset"; }));
    EXPECT_EQ(text, "한글 텍스트 OK");
    EXPECT_EQ(error, "");

    // a context destroyed before the answer: no call
    bool called = false;
    auto context = std::make_unique<QObject>();
    HttpGetStreamAsync(Url("/slow/200"), "", context.get(),
                       [&](bool, const QByteArray&, const std::string&) { called = true; });
    // The context goes while the first request is still waiting for its answer. The second
    // request, with its longer delay, serves as the clock: once it has answered, the first answer
    // has had time to arrive, and called must still be false.
    context.reset();
    bool other = false;
    HttpHeadOkAsync(Url("/slow/400"), nullptr, [&](bool ok, const std::string&) { other = ok; });
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return other; }));
    EXPECT_FALSE(called);

    // a transfer error arrives as text, and a throwing callback is contained
    std::string refused;
    HttpGetFileAsync("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", "", nullptr,
                     [&](bool ok, const QByteArray&, const std::string&, const std::string& e) {
                         EXPECT_FALSE(ok);
                         // Set before the throw, because the wait below ends on this value. An
                         // exception that got out of the callback would pass through the event
                         // loop and break the test.
                         refused = e;
                         throw std::runtime_error("callback failed");
                     });
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !refused.empty(); }));
}

TEST_F(HttpHelpers, SynchronousFormsWorkOnAWorkerThread) {
    std::string text;
    // The worker runs no event loop of its own, so the call has to do its own waiting. The join
    // comes before text is read, which keeps the two threads from touching it at the same time.
    std::thread worker([&] { text = HttpGetText(Url("/text/utf-8"), kEncodingUtf8, "", 5000); });
    worker.join();
    EXPECT_EQ(text, "한글 텍스트 OK");
}
