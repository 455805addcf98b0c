// The chat window on the real browser engine and the real chat page of the local content server: the
// reload, a live message and a deletion as the page shows them, a Korean text through Base64, and a
// table of hostile bodies and previews that must run no script in the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>

#include "foundation/MessageManager.h"
#include "foundation/MySettings.h"
#include "kit/FakeServices.h"
#include "kit/PageProbe.h"
#include "messenger/MessengerClient.h"
#include "messenger/MessengerHtml.h"
#include "msgforms/MsgFormKit.h"
#include "msgforms/MsgPage.h"
#include "uikit/Toast.h"

namespace varnok {
namespace {

using testkit::CachedMsg;

class WebEngineMsgForm : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << Content.Output();
        Server = "127.0.0.1:" + std::to_string(Content.Port());
        MySettings().JO()["Servers"]["ContentServer"] = Server;
        SetShellOpener(Opener);
    }
    void TearDown() override {
        delete Form;
        SetShellOpener(nullptr);
        GetMessengerMsgItemsCore().Clear();
    }

    void OpenLoaded() {
        Form = new TMsgForm(nullptr, "|exp01|");
        Form->SetLink(Link.Link());
        Form->resize(520, 760);
        ASSERT_NE(Form->PageHost(), nullptr) << "no browser engine here";
        IPageHost* host = Form->PageHost();
        Probe.Attach(host);
        auto formLoaded = host->OnLoaded;
        host->OnLoaded = [this, formLoaded](bool AOk) {
            if (AOk) ++Loads;
            if (formLoaded) formLoaded(AOk);
        };
        Form->ShowForm(false, TMessengerMsgType::mtExpert,
                       TCPExpertData::Create("", "exp01", "나파트", "", ""));
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebPageLoaded(); }, 60000));
    }

    // The value of a page expression, read back through the page's own post.
    TJson Ask(const std::string& AExpression) { return Probe.Ask(AExpression); }
    TJson ShownIds() { return Ask("window.__shownIds()"); }
    void Reload() {
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgListReceived("", "exp01"));
    }

    testkit::TempBaseDir Base;
    testkit::FakeDialogs Dialogs;
    testkit::LocalServer Content;
    testkit::RecordingLink Link;
    std::shared_ptr<testkit::RecordingOpener> Opener = std::make_shared<testkit::RecordingOpener>();
    std::string Server;
    TMsgForm* Form = nullptr;
    testkit::PageProbe Probe;
    int Loads = 0;
};

TEST_F(WebEngineMsgForm, TheRealPageShowsTheReloadALiveMessageAndADeletion) {
    TMessengerMsg korean = CachedMsg("", "exp01", 3, "삼성전자 실적 발표 &lt;BR/&gt;둘째 줄: 영업이익 🚀");
    korean.ImageData.ImageUrl = "http://" + Server + "/Varnok/msg/icons/pic.png";
    for (const auto& msg : {CachedMsg("", "exp01", 1, "첫 글"), CachedMsg("", "exp01", 2, "둘째 글"), korean})
        GetMessengerMsgItemsCore().AddOrUpdate(msg);
    OpenLoaded();
    Reload();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ShownIds() == TJson({1, 2, 3}); }, 30000));
    const TJson calls = Ask("window.__calls.filter(function (c) { return c.call; })");
    std::vector<std::string> names;
    std::vector<int> added;
    for (const auto& c : calls) {
        names.push_back(c["call"]);
        if (c["call"] == "addMsg") added.push_back(c["msgId"]);
    }
    EXPECT_EQ(added, (std::vector<int>{3, 2, 1})) << "handed newest first";
    EXPECT_EQ(names.front(), "clear");
    EXPECT_EQ(names.back(), "scrollDown");
    // The Korean text as the user reads it, the line break made by the page.
    EXPECT_EQ(Ask("document.querySelector('[data-msg-id=\"3\"] .body').innerText"),
              "삼성전자 실적 발표 \n둘째 줄: 영업이익 🚀");
    EXPECT_EQ(Ask("document.querySelectorAll('[data-msg-id=\"3\"] .body br').length"), 1);

    // A live message goes below; the server's deletion takes one away.
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgMessengerMsgAdded("exp01", CachedMsg("", "exp01", 4, "새 글")));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ShownIds() == TJson({1, 2, 3, 4}); }, 15000));
    TMessengerMsgDeleteResp del;
    del.ChId = "exp01";
    del.MsgId = 2;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgDelete(del));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ShownIds() == TJson({1, 3, 4}); }, 15000));

    // The picture's click reaches the window: a viewer opens on the real viewer page.
    const size_t before = QApplication::topLevelWidgets().size();
    EXPECT_EQ(Ask("window.__clickImg(3)"), true);
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("이미지 뷰어-")))
                    return true;
            return false;
        },
        15000));
    EXPECT_GT(QApplication::topLevelWidgets().size(), before);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle().startsWith(QStringLiteral("이미지 뷰어-"))) delete w;

    // A picture of the window for a person to look at, when asked for.
    const QByteArray png = qgetenv("VARNOK_MSG_FORM_PNG");
    if (!png.isEmpty()) {
        TMessengerMsg og =
            CachedMsg("", "exp01", 5,
                      "오늘의 시황: &lt;a href=&quot;http://" + Server +
                          "/Varnok/msg/og.html&quot;&gt;http://" + Server + "/Varnok/msg/og.html&lt;/a&gt;");
        og.OGTagData.URL = "http://" + Server + "/Varnok/msg/og.html";
        og.OGTagData.Title = "코스피, 외국인 매수에 2,700선 회복";
        og.OGTagData.Description = "반도체 대형주 강세가 지수를 끌어올렸다.";
        og.OGTagData.Image = "http://" + Server + "/Varnok/DataFiles/ads/AD001.png";
        og.OGTagData.ArticleAuthor = "바르녹 뉴스";
        TMessengerMsg pdf = CachedMsg("", "exp01", 6, "");
        pdf.PDFData.URL = "http://" + Server + "/Varnok/msg/report.pdf";
        pdf.PDFData.Title = "바르녹 주간 리포트";
        pdf.PDFData.FileName = "report.pdf";
        pdf.PDFData.IsIntLink = true;
        pdf.PDFData.ImgURL = "http://" + Server + "/Varnok/DataFiles/ads/AD002.png";
        for (const auto& m : {og, pdf})
            TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgAdded("exp01", m));
        testkit::RunEventsFor(2500);
        EXPECT_TRUE(Form->grab().save(QString::fromLocal8Bit(png), "PNG"));
    }
}

// A room opened while the messenger is down: its list is asked for and waits. The page says so beside
// the "disconnected" toast, and never that the room has no messages, however long the wait; once the
// list comes it shows the messages, and a list that comes empty is said to be empty.
TEST_F(WebEngineMsgForm, ARoomOpenedWhileTheMessengerIsDownSaysItWaitsNeverThatItHasNoMessages) {
    for (int64_t id : {1, 2}) GetMessengerMsgItemsCore().AddOrUpdate(CachedMsg("", "exp01", id, "글"));
    Link.Connected = false;
    OpenLoaded();
    ASSERT_NE(Form->Toast(), nullptr);
    EXPECT_EQ(Form->Toast()->Msg(), "서버와 연결이 끊어졌습니다.");
    EXPECT_EQ(Link.ListRequests.size(), 1u);
    const std::string kShownText = "document.body.innerText";
    testkit::RunEventsFor(testkit::ScaledMs(500));
    for (int look = 0; look < 3; ++look) {
        const std::string text = Ask(kShownText).get<std::string>();
        EXPECT_EQ(text.find("메시지가 없습니다"), std::string::npos) << text;
        EXPECT_NE(text.find("메시지를 기다리는 중입니다."), std::string::npos) << text;
        testkit::RunEventsFor(testkit::ScaledMs(200));
    }

    // The messenger is back and the list comes.
    Link.Connected = true;
    Reload();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ShownIds() == TJson({1, 2}); }, 30000));
    EXPECT_EQ(Ask("document.getElementById('empty').hidden"), true);

    // Another room whose list comes empty says so.
    delete Form;
    Form = nullptr;
    GetMessengerMsgItemsCore().Clear();
    OpenLoaded();
    Reload();
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return Ask(kShownText).get<std::string>().find("메시지가 없습니다.") != std::string::npos; },
        30000))
        << Ask(kShownText).dump();
}

TEST_F(WebEngineMsgForm, TheCacheOrderLeavesTheMessagesShown) {
    for (int64_t id : {1, 2}) GetMessengerMsgItemsCore().AddOrUpdate(CachedMsg("", "exp01", id, "글"));
    OpenLoaded();
    Reload();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ShownIds() == TJson({1, 2}); }, 30000));
    Form->Action("acClearBrowserCache")->trigger();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Loads == 2; }, 30000));
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            return ShownIds() == TJson({1, 2});
        },
        30000))
        << ShownIds().dump();
    EXPECT_EQ(Ask("document.getElementById('empty').hidden"), true);
}

// A channel left open all day: the page's record of what it was asked keeps the newest entries only.
TEST_F(WebEngineMsgForm, ThePagesRecordOfCallsStaysBoundedThroughALongDay) {
    GetMessengerMsgItemsCore().AddOrUpdate(CachedMsg("", "exp01", 1, "글"));
    OpenLoaded();
    Reload();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ShownIds() == TJson({1}); }, 30000));
    EXPECT_EQ(Ask("(function () { for (var i = 0; i < 20000; i++) torvMsg.scrollDown();"
                  " var c = window.__calls; return c.length <= 5000 && c[c.length - 1].call; })()"),
              "scrollDown");
}

TEST_F(WebEngineMsgForm, ALinkPreviewGoesThroughTheSanitiser) {
    OpenLoaded();
    // Every markup the sanitiser is given, in order.
    EXPECT_EQ(Ask("(function () { var s = DOMPurify.sanitize; window.__sanitised = []; DOMPurify.sanitize = "
                  "function (h, c) { window.__sanitised.push(String(h)); return s.call(DOMPurify, h, c); }; "
                  "return true; })()"),
              true);
    const std::string url = "http://" + Server + "/Varnok/msg/og.html?a=1&b=2";
    TMessengerMsg msg = CachedMsg("", "exp01", 7, "본문");
    msg.OGTagData.URL = url;
    msg.OGTagData.Title = "AT&T <b>실적</b>";
    msg.OGTagData.Description = "첫 줄\n둘째 줄";
    msg.OGTagData.ArticleAuthor = "바르녹 뉴스";
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgAdded("exp01", msg));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ShownIds() == TJson({7}); }, 15000));

    const TJson given = Ask("window.__sanitised");
    for (const std::string& markup : {"<a href=\"http://" + Server + "/Varnok/msg/og.html?a=1&amp;b=2\"></a>",
                                      std::string("AT&amp;T &lt;b&gt;실적&lt;/b&gt;"),
                                      std::string("첫 줄<br>둘째 줄"), std::string("바르녹 뉴스")})
        EXPECT_TRUE(std::find(given.begin(), given.end(), markup) != given.end())
            << markup << " in " << given.dump();
    // What the user sees: a link to the page, the texts as they are, the description's two lines.
    EXPECT_EQ(Ask("document.querySelector('.og').tagName"), "A");
    EXPECT_EQ(Ask("document.querySelector('.og').getAttribute('href')"), url);
    EXPECT_EQ(Ask("document.querySelector('.og-title').textContent"), "AT&T <b>실적</b>");
    EXPECT_EQ(Ask("document.querySelectorAll('.og-title b, .og-desc br').length"), 1);
    EXPECT_EQ(Ask("document.querySelector('.og-site').textContent"), "바르녹 뉴스");
}

TEST_F(WebEngineMsgForm, HostileBodiesAndPreviewsRunNoScriptInThePage) {
    OpenLoaded();
    const std::string flag = "window.__pwned=1";
    struct Hostile {
        const char* Name;
        std::string Body;
        std::string OGTitle;
        std::string Picture;
    };
    const std::vector<Hostile> cases = {
        {"script tag", "<script>" + flag + "</script>", "", ""},
        {"escaped script tag", "&lt;script&gt;" + flag + "&lt;/script&gt;", "", ""},
        {"event handler", "<img src=x onerror=\"" + flag + "\">", "", ""},
        {"escaped event handler", "&lt;img src=x onerror=&quot;" + flag + "&quot;&gt;", "", ""},
        {"javascript link", "<a href=\"javascript:" + flag + "\" id=\"jl\">클릭</a>", "", ""},
        {"entity-hidden javascript link",
         "&lt;a href=&quot;jav&#x09;ascript:" + flag + "&quot;&gt;x&lt;/a&gt;", "", ""},
        {"svg with script", "<svg><script>" + flag + "</script></svg>", "", ""},
        {"svg onload", "<svg onload=\"" + flag + "\"></svg>", "", ""},
        {"iframe srcdoc", "<iframe srcdoc=\"<script>parent." + flag + "</script>\"></iframe>", "", ""},
        {"broken-out OG title", "본문", "\"><img src=x onerror=" + flag + ">", ""},
        {"picture address", "본문", "", "javascript:" + flag},
        {"picture address with quote", "본문", "", "http://h/x.png\" onerror=\"" + flag},
    };
    int id = 100;
    for (const Hostile& h : cases) {
        TMessengerMsg msg = CachedMsg("", "exp01", ++id, h.Body);
        if (!h.OGTitle.empty()) {
            msg.OGTagData.URL = "http://" + Server + "/Varnok/msg/og.html";
            msg.OGTagData.Title = h.OGTitle;
            msg.OGTagData.Image = "x\" onerror=\"" + flag;
        }
        msg.ImageData.ImageUrl = h.Picture;
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgAdded("exp01", msg));
    }
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ShownIds().size() == cases.size(); }, 30000));
    // Clicking what links there are, then letting pictures fail and handlers fire.
    Ask("(function () { var a = document.querySelectorAll('#list a'); for (var i = 0; i < a.length; i++) "
        "a[i].click(); return a.length; })()");
    testkit::RunEventsFor(1500);
    EXPECT_EQ(Ask("typeof window.__pwned"), "undefined");
    EXPECT_EQ(Ask("document.querySelectorAll('#list script, #list iframe, #list svg, #list object').length"),
              0);
    EXPECT_EQ(Ask("(function () { var n = 0, all = document.querySelectorAll('#list *'); for (var i = 0; i < "
                  "all.length; i++) for (var j = 0; j < all[i].attributes.length; j++) { var a = "
                  "all[i].attributes[j]; if (/^on/i.test(a.name) || "
                  "/^\\s*(javascript|data|vbscript):/i.test(a.value)) "
                  "n++; } return n; })()"),
              0);
    // The title is shown as the text it is.
    EXPECT_EQ(Ask("document.querySelector('.og-title').textContent"), "\"><img src=x onerror=" + flag + ">");
    for (const std::string& url : Opener->Opened) EXPECT_TRUE(IsWebUrl(url)) << url;
}

}  // namespace
}  // namespace varnok
