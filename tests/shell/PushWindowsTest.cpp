// The push notice window and the push list window, offscreen, with the real account-server session fed
// by frames and the real market-data session's login answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Events.h"
#include "foundation/LoginTypes.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/widgets/GridTestKit.h"
#include "sessions/ClientCore.h"
#include "sessions/JOClientCore.h"
#include "shell/PushListForm.h"
#include "shell/PushNoticeForm.h"

using namespace varnok;

namespace {

// Feeds the real sessions with answers as they would arrive and records what comes out at the
// other end: the user id of each list request and each address handed to the shell.
class PushWindowsTest : public testing::Test {
  protected:
    void SetUp() override {
        SetShellOpenHandler([this](const std::string& AText) { Opened.push_back(AText); });
        JOClientCore();  // the account session listens for the list requests
        FRequests = EventBusEx().Subscribe<TEventBusEx<TRecvPushListReq>, PushWindowsTest>(
            this, [this](const TEventBusEx<TRecvPushListReq>& AEvent) {
                Requests.push_back(AEvent.Data().UserId);
            });
    }
    // The handler holds a pointer to this fixture, so one left in place would write into a
    // destroyed object when a later case opens an address.
    void TearDown() override { SetShellOpenHandler(nullptr); }
    // The data server's answer to the login: user AUserId logged in.
    static void LogIn(const std::string& AUserId) {
        // Goes through the message's own JSON form, so the session reads it as it would read one
        // from the server.
        TLoginRespWS resp;
        resp.LoginId = AUserId;
        resp.LoginResultType = TLoginResultWSType::lrSuccess;
        ClientCore().ProcessLoginResp(resp.ToJA());
    }
    // The account server's answer to a push list request.
    static void AnswerList(const TJson& AEntries) {
        // The "t" member is JSON text inside a string, not a nested object, while the entries are
        // plain JSON under "+" in "d".
        TJson frame = {{"c", 159}, {"t", R"({"RecvPushListResult":"rplSuccess"})"}, {"d", {{"+", AEntries}}}};
        JOClientCore().WebSocketClient().ProcessFrameText(frame.dump());
    }
    static QString Cell(TPushListForm* AForm, int ARow, int AColumn) {
        // Reads the model and not the screen, so the hidden text column 2 can be checked too.
        return AForm->Tree()->model()->index(ARow, AColumn).data().toString();
    }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock;
    std::vector<std::string> Opened;
    std::vector<std::string> Requests;
    // Declared last, so the subscription ends before the vector its handler fills.
    TEventSubscription FRequests;
};

TEST_F(PushWindowsTest, TheListIsAskedForWithTheLoggedInUserAndRebuiltFromEachAnswer) {
    // A saved id that differs from the login, so a request made with the wrong one is noticed.
    MySettings().SetVuzizuUserId("saved-other");
    LogIn("kim01");
    TPushListForm* form = PushListForm();
    form->ShowForm();
    ASSERT_EQ(Requests, (std::vector<std::string>{"kim01"})) << "the logged-in user, not the saved id";
    EXPECT_EQ(JOClientCore().RecvPushListReq().UserId, "kim01");

    // Five elements of which three are objects. The number and the string leave no empty rows
    // behind, so "공지" is row 1 and "마감" row 2.
    AnswerList(TJson::array({{{"pti", "삼성 급등"}, {"pt", "2024-03-05 09:10"}, {"ptx", "내용 1"}},
                             5,
                             "text",
                             {{"pti", "공지"}, {"pt", ""}},
                             {{"pti", "마감"}, {"pt", "2024-03-05 15:30"}, {"ptx", "내용 3"}}}));
    ASSERT_EQ(form->Grid().NodeCount(), 3) << "elements that are no objects are skipped";
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("삼성 급등"));
    EXPECT_EQ(Cell(form, 1, 1), QString());
    EXPECT_EQ(Cell(form, 1, 2), QString()) << "an absent text is empty";
    EXPECT_EQ(Cell(form, 2, 2), QStringLiteral("내용 3"));

    // A push while the list is open asks for the list again; the next answer replaces every row.
    TMsgPush::SendMsg("새 알림", "본문");
    // The push itself triggers the request; the rows stay as they were until an answer comes.
    EXPECT_EQ(Requests.size(), 2u);
    AnswerList(TJson::array({{{"pti", "하나"}, {"pt", "t"}, {"ptx", "x"}}}));
    // One row and not four: the answer replaces the list and is not appended to it.
    EXPECT_EQ(form->Grid().NodeCount(), 1);
    // Server order, never sorted.
    form->Grid().VSTHeaderClick(0, Qt::LeftButton);
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("하나"));
    form->close();
}

TEST_F(PushWindowsTest, ARowWithATimeOpensTheNoticeAndOneWithoutDoesNot) {
    TPushListForm* form = PushListForm();
    form->show();
    // The first time is two spaces, which counts as no time. The second entry has spaces around
    // its title and text to show that the notice trims both.
    AnswerList(TJson::array({{{"pti", " 공지 "}, {"pt", "  "}, {"ptx", "없음"}},
                             {{"pti", "  체결 알림 "}, {"pt", "09:10"}, {"ptx", "  본문입니다  "}}}));
    form->Grid().VSTNodeClick(form->Grid().Nodes()[0], 0);
    EXPECT_EQ(PushNoticeFormIfAny(), nullptr);
    form->Grid().VSTNodeClick(form->Grid().Nodes()[1], 0);
    // Unlike PushNoticeForm(), this call does not create the window, so it can tell whether the
    // click did.
    TPushNoticeForm* notice = PushNoticeFormIfAny();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->TitleText(), QStringLiteral("체결 알림"));
    EXPECT_EQ(notice->Body()->toPlainText(), QStringLiteral("본문입니다"));
    notice->close();
    form->close();
}

// The text follows the data-server link as every list window's does: a message that only the broker
// went leaves it as it is.
TEST_F(PushWindowsTest, TheStatusShowsTheDataConnection) {
    testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
    // Set before the form is made, because the first check reads the status before any message has
    // been sent.
    session.DataServerConnected = true;
    TPushListForm* form = PushListForm();
    EXPECT_EQ(form->StatusText(), QStringLiteral("서버 접속 정상"));
    // The message says false while the session is still connected. The text stays, so it follows
    // the session's state and the message is only the occasion to read it again.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgWebSocketConnected(false));
    EXPECT_EQ(form->StatusText(), QStringLiteral("서버 접속 정상"));
    session.DataServerConnected = false;
    // The same message as before; only the session's state has changed.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgWebSocketConnected(false));
    EXPECT_EQ(form->StatusText(), QStringLiteral("서버 접속 끊김"));
    form->close();
}

TEST_F(PushWindowsTest, TheLocalAccountServersNoticesLandInTheTitleAndTimeColumns) {
    // The stand-in and the program are written apart; a swap of the two members shows here.
    testkit::LocalServer account;
    // Port 0 lets the system choose a free port, so runs side by side do not collide; the chosen
    // one is read back below.
    ASSERT_TRUE(account.StartPython("accountserver.py", {"--port", "0"})) << account.Output();
    // The address has to be set before the session is switched on, or it would not connect to this
    // server.
    JOClientCore().WebSocketClient().SetServerAddress("127.0.0.1:" + std::to_string(account.Port()));
    JOClientCore().SetActive(true);
    ASSERT_TRUE(testkit::ProcessEventsUntil([] { return JOClientCore().IsConnected(); })) << account.Output();
    // Only the account server runs here, so the data server's login answer is still fed by hand.
    // It must come before ShowForm, which asks for the list with this user.
    LogIn("demo");
    TPushListForm* form = PushListForm();
    form->ShowForm();
    // The answer comes from another process, so the rows appear only after events have been
    // processed.
    ASSERT_TRUE(testkit::ProcessEventsUntil([form] { return form->Grid().NodeCount() > 0; }))
        << account.Output();
    // Anchored at both ends, so the whole cell must be a time such as "2024-03-05 08:50".
    const QRegularExpression time(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));
    for (int row = 0; row < form->Grid().NodeCount(); ++row) {
        SCOPED_TRACE(row);
        // Both directions are checked: no title may look like a time and every time must, so
        // swapped columns fail in each row.
        EXPECT_FALSE(time.match(Cell(form, row, 0)).hasMatch()) << Cell(form, row, 0).toStdString();
        EXPECT_FALSE(Cell(form, row, 0).isEmpty());
        EXPECT_TRUE(time.match(Cell(form, row, 1)).hasMatch()) << Cell(form, row, 1).toStdString();
    }
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("장 시작 전 점검"));
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("2024-03-05 08:50"));
    // The notice opened from the row is captioned with its title.
    form->Grid().VSTNodeClick(form->Grid().Nodes()[0], 0);
    TPushNoticeForm* notice = PushNoticeFormIfAny();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->TitleText(), QStringLiteral("장 시작 전 점검"));
    notice->close();
    form->close();
    // Disconnects while the server is still alive; it goes with the local variable at the end of
    // the case.
    JOClientCore().SetActive(false);
}

// The first link of the document.
QString FirstLink(QTextDocument* ADocument) {
    // A block is a paragraph and its fragments are runs of equal formatting, so a link shows up as
    // a fragment with an anchor format. Without one the result is an empty string.
    for (QTextBlock b = ADocument->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) return it.fragment().charFormat().anchorHref();
    return {};
}

TEST_F(PushWindowsTest, AWebAddressInANoticeIsALinkThatOpensTheBrowser) {
    TPushNoticeForm* notice = PushNoticeForm();
    notice->ShowForm("이벤트", "  자세히 보기: https://varnok.example/event?id=1&x=2 감사합니다  ");
    EXPECT_EQ(notice->Body()->toPlainText(),
              QStringLiteral("자세히 보기: https://varnok.example/event?id=1&x=2 감사합니다"));
    const QString link = FirstLink(notice->Body()->document());
    // The address ends at the space before the next word, and its "&" comes back unescaped
    // although the body is built as HTML.
    EXPECT_EQ(link, QStringLiteral("https://varnok.example/event?id=1&x=2"));
    // Emitted by hand in place of a mouse click, which would need the link's position on the
    // screen.
    emit notice->Body()->anchorClicked(QUrl(link));
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://varnok.example/event?id=1&x=2"}));
    // Text is never taken for markup; bare www addresses link too.
    const QString html = LinkifiedText(QStringLiteral("<b>굵게</b> www.varnok.kr"));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://www.varnok.kr\""))) << html.toStdString();
    // Escape closes the window, which frees itself.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(notice, &escape);
    // The window is freed by a deferred delete, which processing ordinary posted events does not
    // run; it has to be asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PushNoticeFormIfAny(), nullptr);
}

TEST_F(PushWindowsTest, TheNoticeWindowIsBorderlessAndKeepsItsBounds) {
    TPushNoticeForm* notice = PushNoticeForm();
    EXPECT_TRUE(notice->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(notice->size(), QSize(500, 500));
    notice->ShowForm("a", "b");
    // Place and size both differ from the initial ones, so a window that kept only one of them
    // would fail below.
    notice->setGeometry(40, 30, 420, 380);
    // Read back from the window, so the comparison holds even if the platform adjusted what was
    // set.
    const QRect bounds = notice->geometry();
    notice->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old window must really be gone. Otherwise the next call could hand back the same object,
    // whose bounds would match without ever having been kept.
    ASSERT_EQ(PushNoticeFormIfAny(), nullptr);
    TPushNoticeForm* again = PushNoticeForm();
    EXPECT_EQ(again->geometry(), bounds);
    again->close();
}

// Counts exact matches, inclusive of the last row and column: QRect's bottom() is top + height -
// 1. The rectangle must lie inside the image.
int CountColor(const QImage& AImage, const QRect& ARect, const QColor& AColor) {
    int n = 0;
    for (int y = ARect.top(); y <= ARect.bottom(); ++y)
        for (int x = ARect.left(); x <= ARect.right(); ++x) n += AImage.pixelColor(x, y) == AColor;
    return n;
}

TEST_F(PushWindowsTest, PictureOfTheListsDarkHeader) {
    TPushListForm* form = PushListForm();
    form->resize(600, 300);
    form->show();
    AnswerList(TJson::array({{{"pti", "삼성 급등"}, {"pt", "2024-03-05 09:10"}, {"ptx", "내용"}}}));
    EXPECT_EQ(form->Tree()->DefaultNodeHeight(), 35);
    EXPECT_EQ(form->Tree()->ColumnWidth(0), 400);
    EXPECT_EQ(form->Tree()->ColumnWidth(1), 150);
    // The text has a column of its own that is not shown; the notice opened from the row displays
    // it.
    EXPECT_FALSE(form->Tree()->ColumnVisible(2));
    const QImage image = testkit::Grab(form);
    testkit::SavePicture(image, "PushWindowsTest_PushList");
    QHeaderView* header = form->Tree()->header();
    // The header counts from its own corner but the picture is of the whole form, so the rectangle
    // is moved into the form's coordinates first.
    const QRect title(header->mapTo(form, QPoint(header->sectionPosition(0), 0)),
                      QSize(header->sectionSize(0), header->height()));
    // More than half and not all, since the caption and its blended edges cover part of the
    // background.
    EXPECT_GT(CountColor(image, title, QColor(59, 56, 56)), title.width() * title.height() / 2);
    // A low bound, because anti-aliasing leaves few pixels of a thin letter purely white.
    EXPECT_GT(CountColor(image, title, Qt::white), 5) << "white caption";
    form->close();
}

}  // namespace
