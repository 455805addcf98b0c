// The chat window's words with its pages, without a window: the message object, the script texts,
// the reading of the page's posts, the address checks and the picture shrinking.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <string>

#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/TinyHttpServer.h"
#include "messenger/MessengerHtml.h"
#include "msgforms/MsgPage.h"

namespace varnok {
namespace {

std::string B64(const std::string& AText) {
    return "\"" + Base64EncodeText(AText) + "\"";  // a posted string arrives as a JSON string
}

TEST(MsgPage, ThePagesPostsAreReadIntoWhatTheyAskFor) {
    struct Case {
        std::string Json;
        TPageMsgAction::TKind Kind;
        std::string Url;
        bool IntLink;
        int64_t MsgId;
    };
    const Case cases[] = {
        {B64(R"({"info":{},"img":{"imgURL":"http://h/a.png"}})"), TPageMsgAction::Image, "http://h/a.png",
         false, 0},
        {B64(R"({"pdf":{"pdfURL":"http://h/r.pdf","pdfIsIntLink":true}})"), TPageMsgAction::Pdf,
         "http://h/r.pdf", true, 0},
        {B64(R"({"pdf":{"pdfURL":"http://h/r.pdf","pdfIsIntLink":"yes"}})"), TPageMsgAction::Pdf,
         "http://h/r.pdf", false, 0},
        {B64(R"({"cmd":2,"msgId":17})"), TPageMsgAction::Delete, "", false, 17},
        {"  " + B64(R"({"cmd":2,"msgId":5000000000})") + "\n", TPageMsgAction::Delete, "", false, 5000000000},
        {B64(R"({"cmd":2,"msgId":0})"), TPageMsgAction::None, "", false, 0},
        {B64(R"({"cmd":2,"msgId":-3})"), TPageMsgAction::None, "", false, 0},
        {B64(R"({"cmd":2,"msgId":"7"})"), TPageMsgAction::None, "", false, 0},
        {B64(R"({"cmd":3,"msgId":7})"), TPageMsgAction::None, "", false, 0},
        {B64(R"({"cmd":2,"img":{"imgURL":"http://h/a.png"}})"), TPageMsgAction::None, "", false, 0},
        {B64(R"({"img":{"imgURL":""}})"), TPageMsgAction::None, "", false, 0},
        {B64(R"({"img":{"imgURL":7}})"), TPageMsgAction::None, "", false, 0},
        {B64(R"({"img":"http://h/a.png"})"), TPageMsgAction::None, "", false, 0},
        {B64(R"([1,2,3])"), TPageMsgAction::None, "", false, 0},
        {B64("{not json"), TPageMsgAction::None, "", false, 0},
        {R"({"img":{"imgURL":"http://h/a.png"}})", TPageMsgAction::None, "", false, 0},
        {"", TPageMsgAction::None, "", false, 0},
    };
    for (const Case& c : cases) {
        const TPageMsgAction a = ReadPageMessage(c.Json);
        EXPECT_EQ(a.Kind, c.Kind) << c.Json;
        EXPECT_EQ(a.Url, c.Url) << c.Json;
        EXPECT_EQ(a.IsIntLink, c.IntLink) << c.Json;
        EXPECT_EQ(a.MsgId, c.MsgId) << c.Json;
    }
}

// Nested far deeper than any build's stack takes a walk of one level per call.
std::string Nested(const std::string& AOpen, const std::string& AInner, const std::string& AClose) {
    constexpr int kLevels = 200000;
    std::string text;
    text.reserve((AOpen.size() + AClose.size()) * kLevels + AInner.size());
    for (int i = 0; i < kLevels; ++i) text += AOpen;
    text += AInner;
    for (int i = 0; i < kLevels; ++i) text += AClose;
    return text;
}

TEST(MsgPage, ADeepPostIsReadAsNothing) {
    const std::string posts[] = {
        Nested("{\"a\":", "1", "}"),
        Nested("{\"img\":", R"({"imgURL":"http://h/a.png"})", "}"),
        R"({"cmd":2,"msgId":7,"x":)" + Nested("[", "", "]") + "}",
    };
    for (const std::string& post : posts) {
        const TPageMsgAction a = ReadPageMessage(B64(post));
        EXPECT_EQ(a.Kind, TPageMsgAction::None) << post.substr(0, 30);
    }
}

// The upload server's answer is read as the page's posts are: one nested beyond reason is no answer.
TEST(MsgPage, AnUploadAnsweredWithADeepValueFails) {
    testkit::TempBaseDir base;
    testkit::TinyHttpServer server;
    MySettings().JO()["Servers"]["UploadServer"] = server.Url().substr(std::string("http://").size());
    const std::string file = base.File("memo.txt");
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("memo");
    out.close();
    const std::string req = R"(["","exp01","2026-03-12T05:00:00.000Z","memo.txt"])";
    const std::pair<std::string, bool> answers[] = {
        {"[" + req + R"(,"1_memo.txt","http://h/1_memo.txt"])", true},
        {"[" + Nested("[", "", "]") + R"(,"1_memo.txt","http://h/1_memo.txt"])", false},
    };
    for (const auto& [answer, ok] : answers) {
        server.Bodies["/Varnok/_imgs_/_upload_/"] = QByteArray::fromStdString(answer);
        QObject context;
        bool done = false;
        std::string url, error;
        UploadMsgFile(file, "", "exp01", &context,
                      [&](const TMessengerMsgFileUploadResp& AResp, const std::string& AError) {
                          done = true;
                          url = AResp.URL;
                          error = AError;
                      });
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return done; }, 15000));
        EXPECT_EQ(url, ok ? "http://h/1_memo.txt" : "") << answer.substr(0, 30);
        EXPECT_EQ(error, ok ? "" : "파일을 올리지 못했습니다: memo.txt");
    }
}

TEST(MsgPage, TheViewerGetsTheAddressAsAStringLiteralAndOnlyAWebOne) {
    EXPECT_EQ(ShowImageScript("http://127.0.0.1:8/Varnok/_imgs_/1_a.png"),
              "imageViewer.showImage(\"http://127.0.0.1:8/Varnok/_imgs_/1_a.png\");");
    // A quote in the address stays inside the string.
    EXPECT_EQ(ShowImageScript("http://h/a.png?x=\");alert(1);//"),
              "imageViewer.showImage(\"http://h/a.png?x=\\\");alert(1);//\");");
    for (const char* bad : {"javascript:alert(1)", "data:image/png;base64,AAAA", "file:///etc/passwd", "",
                            "http://", "ftp://h/a.png", "vbscript:x"})
        EXPECT_EQ(ShowImageScript(bad), "") << bad;
}

TEST(MsgPage, InternalMeansTheContentServersHostAndPort) {
    testkit::TempBaseDir base;
    MySettings().JO()["Servers"]["ContentServer"] = "10.1.2.3:19015";
    const std::pair<const char*, bool> cases[] = {
        {"http://10.1.2.3:19015/Varnok/_imgs_/1_r.pdf", true},
        {"HTTP://10.1.2.3:19015/x.pdf", true},
        {"http://10.1.2.3:19016/x.pdf", false},
        {"http://10.1.2.30:19015/x.pdf", false},
        {"http://evil.example.com/?u=http://10.1.2.3:19015/x.pdf", false},
        {"http://10.1.2.3:19015@evil.example.com/x.pdf", false},
        {"https://10.1.2.3:19015/x.pdf", false},
        {"javascript:'10.1.2.3:19015'", false},
    };
    for (const auto& [url, internal] : cases) EXPECT_EQ(IsContentServerUrl(url), internal) << url;
}

TEST(MsgPage, TheMessageObjectCarriesOnlyThePartsTheMessageHas) {
    TMessengerMsg msg;
    msg.InfoData.MsgId = 42;
    msg.InfoData.CpId = "cp01";
    msg.InfoData.ChId = "exp01";
    msg.InfoData.MsgType = TMessengerMsgType::mtExpert;
    msg.MsgData.Title = "제목";
    msg.MsgData.Body = "본문";
    msg.MsgData.Date = EncodeDateTime(2026, 3, 12, 14, 5);
    TJson jo = MsgPageJson(msg, "http://h/i.png", EncodeDateTime(2026, 3, 13, 9, 0));
    EXPECT_EQ(jo["info"], TJson({{"cpId", "cp01"}, {"chId", "exp01"}, {"msgId", 42}, {"msgType", 1}}));
    EXPECT_EQ(jo["msg"]["msgIcon"], "http://h/i.png");
    EXPECT_EQ(jo["msg"]["msgDate"].get<std::string>().substr(0, 11), "2026-03-12 ");
    EXPECT_FALSE(jo.contains("og") || jo.contains("img") || jo.contains("pdf"));
    // Today's message shows the time alone.
    jo = MsgPageJson(msg, "", EncodeDateTime(2026, 3, 12, 23, 0));
    EXPECT_EQ(jo["msg"]["msgDate"].get<std::string>().find("2026"), std::string::npos);

    msg.PDFData.URL = "http://h/r.pdf";
    msg.ImageData.ImageUrl = "http://h/a.png";
    jo = MsgPageJson(msg, "", 0);
    EXPECT_EQ(jo["pdf"]["pdfDesc"], "http://h/r.pdf") << "no title: the address";
    EXPECT_EQ(jo["pdf"]["pdfIsIntLink"], false);
    EXPECT_EQ(jo["img"]["imgURL"], "http://h/a.png");
}

TEST(MsgPage, AKoreanMessageSurvivesTheBase64OfTheScript) {
    TMessengerMsg msg;
    msg.InfoData.MsgId = 1;
    msg.MsgData.Body = "삼성전자 실적 발표 &lt;BR/&gt;둘째 줄 🚀";
    const std::string script = AddMsgScript(MsgPageJson(msg, "", 0), true);
    ASSERT_EQ(script.rfind("torvMsg.addMsg('", 0), 0u);
    ASSERT_EQ(script.substr(script.size() - 5), "', 1)");
    const std::string b64 = script.substr(16, script.size() - 21);
    EXPECT_EQ(b64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(TJson::parse(Base64DecodeText(b64))["msg"]["msgBody"], msg.MsgData.Body);
    EXPECT_EQ(DelMsgScript("cp", "ch", 9),
              "torvMsg.delMsg(\"" + Base64EncodeText(R"({"cpId":"cp","chId":"ch","msgId":9})") + "\");");
}

TEST(MsgPage, PicturesAreShrunkToTheLimitOrCopied) {
    const std::pair<QSize, QSize> sizes[] = {
        {{6000, 3000}, {4096, 2048}}, {{3000, 6000}, {2048, 4096}}, {{5000, 5000}, {4096, 4096}},
        {{4096, 4096}, {4096, 4096}}, {{4097, 1}, {4096, 0}},       {{100, 50}, {100, 50}},
    };
    for (const auto& [from, to] : sizes)
        EXPECT_EQ(ResampleSize(from, 4096), to) << from.width() << "x" << from.height();

    testkit::TempBaseDir base;
    const std::pair<QSize, QSize> files[] = {
        {{6000, 3000}, {4096, 2048}}, {{5000, 5000}, {4096, 4096}}, {{4096, 4096}, {4096, 4096}}};
    for (const auto& [from, to] : files) {
        QImage image(from, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const std::string source = base.File("src.png");
        ASSERT_TRUE(image.save(QString::fromStdString(source), "PNG"));
        for (const char* ext : {"png", "jpg"}) {
            const std::string dest = base.File(std::string("out/dest.") + ext);
            std::string error;
            ASSERT_TRUE(ResizeImageFile(source, dest, 4096, &error)) << error;
            QImageReader reader(QString::fromStdString(dest));
            EXPECT_EQ(reader.size(), to);
            if (from == to) {
                // Copied as it is: the same bytes, whatever the extension says.
                QFile a(QString::fromStdString(source)), b(QString::fromStdString(dest));
                ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
                EXPECT_EQ(a.readAll(), b.readAll());
            } else {
                EXPECT_EQ(reader.format(), QByteArray(ext == std::string("png") ? "png" : "jpeg"));
            }
        }
    }
    std::string error;
    EXPECT_FALSE(ResizeImageFile(base.File("missing.png"), base.File("x.png"), 4096, &error));
    QFile junk(QString::fromStdString(base.File("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_FALSE(ResizeImageFile(base.File("junk.png"), base.File("y.png"), 4096, &error));
}

}  // namespace
}  // namespace varnok
