// The login window offscreen with recorded services and boxes: its creation, the answer table, the
// forced login, the 5-second defer, the saved login, broker display lines, the end with OK and the
// one-hour time-out, and a picture of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "broker/OpenApiCoreTypes.h"
#include "foundation/Events.h"
#include "foundation/JsonRW.h"
#include "foundation/MySettings.h"
#include "kit/AccountServerControl.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOProtocols.h"
#include "shell/LoginFormEx.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

class LoginFormTest : public testing::Test {
  protected:
    void SetUp() override {
        FRequests = EventBusEx().Subscribe<TEventBusEx<TLoginReq>, LoginFormTest>(
            this, [this](const TEventBusEx<TLoginReq>& AEvent) { Requests.push_back(AEvent.Data()); });
    }

    TLoginFormServices Services() {
        TLoginFormServices services;
        services.ActivateAccountServer = [this] { Steps.push_back("account on"); };
        services.ActivateDataServer = [this] { Steps.push_back("data on"); };
        services.SendDataServerLogin = [this](const std::string& AId, const std::string& APwd) {
            Steps.push_back("data login " + AId + " " + APwd);
        };
        services.OpenUrl = [this](const std::string& AUrl) { Steps.push_back("open " + AUrl); };
        return services;
    }

    // A window made as the program makes it, shown and active.
    TLoginFormEx* Show() {
        Form = new TLoginFormEx(Services());
        Form->show();
        QApplication::setActiveWindow(Form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
        return Form;
    }

    static void SaveLogin(const std::string& AId, const std::string& APwd, bool AAutoSave) {
        MySettings().SetVuzizuUserId(AId);
        MySettings().SetVuzizuUserPwd(APwd);
        MySettings().SetAutoSaveUserInfo(AAutoSave);
    }

    static TLoginResp Answer(TLoginResult AResult, int AExt = 0) {
        TLoginResp resp;
        resp.LoginRequest = TLoginReq::Create("demo", "pw1234", false, TOpenApiType::oatNone);
        resp.LoginResult = AResult;
        resp.LoginResultExt = AExt;
        resp.UserId = "demo";
        return resp;
    }

    void TearDown() override { delete Form.data(); }

    testkit::TempBaseDir Base;
    testkit::FakeDialogs Dialogs;
    QPointer<TLoginFormEx> Form;
    std::vector<std::string> Steps;
    std::vector<TLoginReq> Requests;
    TEventSubscription FRequests;
};

TEST_F(LoginFormTest, CreationShowsTheSavedLoginAndSwitchesOnTheSessionsInOrder) {
    SaveLogin("demo", "pw1234", true);
    TLoginFormEx* form = Show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Varnok  로그인"));
    EXPECT_EQ(form->size(), QSize(830, 550));
    EXPECT_EQ(form->BrowserPanel()->width(), 450);
    EXPECT_TRUE(form->SaveBox()->isChecked());
    EXPECT_EQ(form->IdBox()->text(), QStringLiteral("demo"));
    EXPECT_EQ(form->PwdBox()->text(), QStringLiteral("pw1234"));
    EXPECT_EQ(form->PwdBox()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->IdBox()->placeholderText(), QStringLiteral("아이디"));
    EXPECT_EQ(form->PwdBox()->placeholderText(), QStringLiteral("비밀번호"));
    EXPECT_EQ(Steps, (std::vector<std::string>{"account on", "data on"}));
    EXPECT_TRUE(form->TerminateTimer().isActive());
    EXPECT_EQ(form->TerminateTimer().interval(), 3600000);
    EXPECT_FALSE(form->DeferTimer().isActive());
    // No browser is installed in tests: the panel shows the partner page's address once the window
    // has painted.
    QLabel* placeholder = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return (placeholder = form->BrowserPanel()->findChild<QLabel*>("BrowserPlaceholder")) != nullptr;
    }));
    EXPECT_TRUE(placeholder->text().contains("/site/partners.html"));
}

// The first browser of a run starts the browser engine, which holds the main thread for seconds on a
// busy machine: the window paints and takes the press first. A Return pressed as the window maps logs in
// at once; the partner page is made after the first paint, once no login waits for its answer (a login
// that succeeds closes the window without it).
TEST_F(LoginFormTest, TheWindowPaintsAndTakesAPressBeforeItsBrowserIsMade) {
    SaveLogin("demo", "pw1234", true);
    std::vector<std::string> order;
    class TFirstPaint final : public QObject {
      public:
        explicit TFirstPaint(std::vector<std::string>& AOrder) : FOrder(AOrder) {}
        bool eventFilter(QObject*, QEvent* AEvent) override {
            if (AEvent->type() == QEvent::Paint && !FSeen) {
                FSeen = true;
                FOrder.push_back("painted");
            }
            return false;
        }

      private:
        std::vector<std::string>& FOrder;
        bool FSeen = false;
    };
    SetLoginBrowserMaker([&](QWidget* AParent, const QString&) -> QWidget* {
        order.push_back("browser made");
        return new QWidget(AParent);
    });
    struct TUninstall {
        ~TUninstall() { SetLoginBrowserMaker(nullptr); }
    } uninstall;
    struct TPressWatch {
    } pressWatch;
    const TEventSubscription pressed = EventBusEx().Subscribe<TEventBusEx<TLoginReq>, TPressWatch>(
        &pressWatch, [&](const TEventBusEx<TLoginReq>&) { order.push_back("login sent"); });

    for (const bool press : {true, false}) {
        SCOPED_TRACE(press ? "Return pressed as the window maps" : "no press");
        order.clear();
        delete Form.data();
        Form = new TLoginFormEx(Services());
        TFirstPaint paint(order);
        Form->installEventFilter(&paint);
        Form->show();
        // The key comes as the window maps, before the loop has taken anything else.
        if (press)
            QCoreApplication::postEvent(Form,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        if (press) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return Requests.size() == 1; }));
            // While the login waits for its answer the thread stays free for it.
            testkit::RunEventsFor(testkit::ScaledMs(500));
            std::vector<std::string> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<std::string>{"login sent", "painted"}));
            Form->OnLoginResp(Answer(TLoginResult::lrInvalidUserPw));
        }
        ASSERT_TRUE(ProcessEventsUntil([&] { return !order.empty() && order.back() == "browser made"; }));
        EXPECT_EQ(order.size(), press ? 3u : 2u) << testing::PrintToString(order);
        EXPECT_EQ(std::count(order.begin(), order.end(), "painted"), 1) << testing::PrintToString(order);
        Form->removeEventFilter(&paint);
        Requests.clear();
    }
}

const std::string kAwaitingAnswerText = "로그인 중입니다.\r\n서버의 응답을 기다리고 있습니다.";

struct AnswerCase {
    const char* Name;
    TLoginResult Result;
    int Ext;
    std::string Message;  // the message line; empty: unchanged
    std::string Box;      // the information box; empty: none
    int Focus;            // 0 none checked, 1 the id box, 2 the password box
    bool DataLogin;
};

TEST_F(LoginFormTest, EachAnswerOfTheAccountServerHasItsTextColourFocusAndBox) {
    const AnswerCase cases[] = {
        {"success", TLoginResult::lrSuccess, 0, "", "", 0, true},
        {"success with ext", TLoginResult::lrSuccess, 2, "", "", 0, false},
        {"unknown id", TLoginResult::lrInvalidUserid, 0,
         "로그인 실패하였습니다.\r\n가입되지 않은 아이디입니다.", "", 1, false},
        {"wrong password", TLoginResult::lrInvalidUserPw, 0,
         "로그인 실패하였습니다.\r\n비밀번호가 맞지 않습니다.", "", 2, false},
        {"not approved", TLoginResult::lrNotApprove, 0, "로그인 실패하였습니다.\r\n가입 승인 진행 중입니다.",
         "", 0, false},
        {"server problem", TLoginResult::lrFail, 1, "로그인 실패하였습니다.",
         "서버 문제로 로그인이 되지 않았습니다.\r\n잠시 후 로그인해주시기 바랍니다.", 0, false},
        {"dormant", TLoginResult::lrFail, 3, "로그인 실패하였습니다.",
         "휴면계정입니다.\r\n1588-0000으로 문의 바랍니다.", 0, false},
        {"other failure", TLoginResult::lrNone, 7, "로그인 실패하였습니다.", "", 0, false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        delete Form.data();
        Steps.clear();
        Dialogs.Boxes.clear();
        TLoginFormEx* form = Show();
        // The focus starts elsewhere so that a move to a box shows.
        form->SaveBox()->setFocus();
        EventBusEx().Post(this, Answer(c.Result, c.Ext));
        EXPECT_EQ(form->MessageText(), c.Message);
        if (!c.Message.empty()) {
            EXPECT_TRUE(form->MessageIsError());
            EXPECT_EQ(form->MessageLine()->palette().color(QPalette::WindowText), QColor(Qt::red));
            EXPECT_FALSE(form->MessageLine()->text().contains('\r'));
        }
        if (c.Focus == 1) {
            EXPECT_TRUE(form->IdBox()->hasFocus());
        }
        if (c.Focus == 2) {
            EXPECT_TRUE(form->PwdBox()->hasFocus());
        }
        if (c.Box.empty()) {
            EXPECT_TRUE(Dialogs.Boxes.empty());
        } else {
            ASSERT_EQ(Dialogs.Boxes.size(), 1u);
            EXPECT_EQ(Dialogs.Boxes[0].Msg, c.Box);
            EXPECT_EQ(Dialogs.Boxes[0].DlgType, TMsgDlgType::mtInformation);
        }
        const bool dataLogin = std::find(Steps.begin(), Steps.end(), "data login demo pw1234") != Steps.end();
        EXPECT_EQ(dataLogin, c.DataLogin);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(Requests.empty());
    }
}

TEST_F(LoginFormTest, AlreadyLoggedInElsewhereYesLogsInAgainWithForceAndNoSendsNothing) {
    TLoginFormEx* form = Show();
    Dialogs.Answer = mrNo;
    EventBusEx().Post(this, Answer(TLoginResult::lrAlreadyExists));
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Msg, "이미 접속중입니다. 기존 접속을 해제하시겠습니까?");
    EXPECT_EQ(Dialogs.Boxes[0].DlgType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(Dialogs.Boxes[0].DefaultButton, TMsgDlgBtn::mbYes);
    EXPECT_EQ(form->MessageText(), "이미 로그인 중입니다.");
    EXPECT_TRUE(form->MessageIsError());
    EXPECT_TRUE(Requests.empty());

    Dialogs.Answer = mrYes;
    EventBusEx().Post(this, Answer(TLoginResult::lrAlreadyExists));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].UserId, "demo");
    EXPECT_EQ(Requests[0].UserPwd, "pw1234");
    EXPECT_TRUE(Requests[0].ForceLogin);
    EXPECT_EQ(form->MessageText(), "");
}

TEST_F(LoginFormTest, EmptyFieldsAreRefusedAndTwoPressesWithinFiveSecondsSendOneRequest) {
    SaveLogin("", "", false);
    TLoginFormEx* form = Show();
    form->LoginButton()->click();
    form->IdBox()->setText("demo");
    form->LoginButton()->click();
    EXPECT_EQ(Dialogs.Texts(),
              (std::vector<std::string>{"아이디를 입력하십시오.", "비밀번호를 입력하십시오."}));
    EXPECT_TRUE(Requests.empty());

    form->PwdBox()->setText("pw1234");
    EXPECT_EQ(form->DeferTimer().interval(), 5000);
    form->DeferTimer().setInterval(testkit::ScaledMs(100));
    form->LoginButton()->click();
    form->LoginAction()->trigger();
    QTest::keyClick(form, Qt::Key_Return);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].UserId, "demo");
    EXPECT_EQ(Requests[0].UserPwd, "pw1234");
    EXPECT_FALSE(Requests[0].ForceLogin);
    EXPECT_EQ(Requests[0].OpenApiType, TOpenApiType::oatNone);
    EXPECT_FALSE(form->LoginButton()->isEnabled());
    // After the defer the button takes presses again; while the login awaits its answer a press sends
    // nothing and says so.
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->LoginAction()->isEnabled(); }));
    form->LoginButton()->click();
    EXPECT_EQ(Requests.size(), 1u);
    EXPECT_EQ(form->MessageText(), kAwaitingAnswerText);
    EXPECT_FALSE(form->MessageIsError());
    // Once answered, the next press logs in again.
    EventBusEx().Post(this, Answer(TLoginResult::lrInvalidUserPw));
    form->LoginButton()->click();
    EXPECT_EQ(Requests.size(), 2u);
}

// The id comes from the settings file or the box, of any size: the login's log line shows an excerpt of
// it that is still UTF-8.
TEST_F(LoginFormTest, TheLoginsLogLineShowsAnExcerptOfAHugeId) {
    SaveLogin("", "", false);
    TLoginFormEx* form = Show();
    testkit::LogCapture log;
    form->IdBox()->setText(QString(40000, QChar(0xAC00)));
    form->PwdBox()->setText("pw1234");
    form->LoginButton()->click();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_GT(Requests[0].UserId.size(), 30000u);
    EXPECT_GE(log.Count("TLoginFormEx|login|가가가"), 1);
    for (const std::string& line : log.Lines()) {
        EXPECT_LT(line.size(), 2000u) << line.substr(0, 200);
        EXPECT_EQ(QString::fromUtf8(line).toUtf8().toStdString(), line);
    }
}

TEST_F(LoginFormTest, AnUntickedBoxKeepsTheSavedLoginButShowsItNoMore) {
    SaveLogin("demo", "pw1234", true);
    TLoginFormEx* form = Show();
    form->SaveBox()->setChecked(false);
    form->IdBox()->setText("other");
    form->PwdBox()->setText("secret");
    form->LoginButton()->click();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].UserId, "other");

    const TJson saved = ParseJson(ReadWholeFile(MySettings().FileName()));
    EXPECT_EQ(saved.value("AutoSaveUserInfo", true), false);
    EXPECT_EQ(saved.value("VuzizuUserId", ""), "demo");
    EXPECT_EQ(MySettings().VuzizuUserPwd(), "pw1234");

    delete Form.data();
    TLoginFormEx* next = Show();
    EXPECT_FALSE(next->SaveBox()->isChecked());
    EXPECT_TRUE(next->IdBox()->text().isEmpty());
    EXPECT_TRUE(next->PwdBox()->text().isEmpty());
}

TEST_F(LoginFormTest, BrokerDisplayLinesShowEachPairOfLineFeedsAsOneLineBreak) {
    TLoginFormEx* form = Show();
    TDisplayLog::Post("첫째\n\n둘째", true);
    EXPECT_EQ(form->MessageText(), "첫째\r\n둘째");
    EXPECT_EQ(form->MessageLine()->text(), QStringLiteral("첫째\n둘째"));
    EXPECT_EQ(form->MessageLine()->palette().color(QPalette::WindowText), QColor(Qt::red));
    TDisplayLog::Post("접속 중", false);
    EXPECT_EQ(form->MessageLine()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// The user's information ends the run with OK; the window stays on the screen, saying that the program
// starts and taking no second press, until the start-up finishes it. An error keeps it open as it was.
TEST_F(LoginFormTest, TheUsersInformationEndsTheRunWithOkAndTheWindowSaysSoUntilFinished) {
    QPointer<TLoginFormEx> form = new TLoginFormEx(Services());
    QTimer::singleShot(testkit::ScaledMs(50), [&] {
        TSelectUserInfoResp error;
        error.SelectUserInfoResult = TSelectUserInfoResult::suiError;
        EventBusEx().Post(this, error);
        EXPECT_TRUE(form && form->isVisible() && !form->LoggedIn());
        TSelectUserInfoResp ok;
        ok.SelectUserInfoResult = TSelectUserInfoResult::suiSuccess;
        EventBusEx().Post(this, ok);
    });
    EXPECT_EQ(form->Run(), mrOk);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->MessageText(), "정상적으로 로그인하였습니다.\r\n프로그램을 시작하는 중입니다.");
    EXPECT_FALSE(form->MessageIsError());
    EXPECT_FALSE(form->LoginButton()->isEnabled());
    EXPECT_FALSE(form->TerminateTimer().isActive()) << "the hour's time-out would end a started program";
    form->LoginButton()->click();
    EXPECT_TRUE(Requests.empty());
    form->Finish();
    EXPECT_FALSE(form && form->isVisible());
    // It frees itself on closing.
    EXPECT_TRUE(ProcessEventsUntil([&] { return form.isNull(); }));
}

// ---- a login made while its server's link is down ----

const std::string kConnectingText = "서버에 연결하는 중입니다.\r\n연결되면 로그인합니다.";
const std::string kUnreachableText = "서버에 연결할 수 없습니다.\r\n연결되는 대로 로그인합니다.";

// The program's services over the live account-server session on a port where no server listens yet;
// the data server's login stands in as the market-data session's answer would: it asks for the user's
// information.
class LoginFormLinkTest : public LoginFormTest {
  protected:
    void SetUp() override {
        LoginFormTest::SetUp();
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        Port = probe.serverPort();
        probe.close();
        MySettings().JO()["Servers"]["AccountServer"] = "127.0.0.1:" + std::to_string(Port);
        SaveLogin("demo", "demo1234", true);
    }
    void TearDown() override {
        LoginFormTest::TearDown();
        JOClientCore().SetActive(false);
    }
    TLoginFormEx* ShowLive() {
        TLoginFormServices services = DefaultLoginFormServices();
        services.ActivateDataServer = [] {};
        services.IsDataServerConnected = [] { return true; };
        services.SendDataServerLogin = [this](const std::string& AUserId, const std::string&) {
            Steps.push_back("data login " + AUserId);
            JOClientCore().RequestUserInfoData(AUserId);
        };
        // The data server's login is answered at once here: what the window waits for then is the
        // user's information.
        services.IsLoginUnanswered = [] {
            return JOClientCore().IsAnswerAwaited(TJOClientCore::kCmdLogin) ||
                   JOClientCore().IsAnswerAwaited(TJOClientCore::kCmdSelectUserInfo);
        };
        services.OpenUrl = nullptr;
        Form = new TLoginFormEx(services);
        Form->show();
        return Form;
    }
    bool StartServer() { return Server.Start({"--port", QString::number(Port)}); }
    size_t LoginsReceived() {
        size_t n = 0;
        for (const std::string& text : Server.ReceivedTexts())
            n += JO::I(TryParseJson(text), "c") == 101 ? 1 : 0;
        return n;
    }

    uint16_t Port = 0;
    testkit::AccountServerControl Server;
};

TEST_F(LoginFormLinkTest, APressBeforeTheLinkIsUpSaysItConnectsAndLogsInOnceTheLinkConnects) {
    TLoginFormEx* form = ShowLive();
    ASSERT_FALSE(JOClientCore().IsConnected());
    form->LoginButton()->click();
    EXPECT_EQ(form->MessageText(), kConnectingText);
    EXPECT_FALSE(form->MessageIsError());
    EXPECT_TRUE(form->ConnectWaitTimer().isActive());

    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form && Form->LoggedIn(); }, 15000))
        << (Form ? Form->MessageText() : "");
    EXPECT_EQ(LoginsReceived(), 1u);
    EXPECT_EQ(JOClientCore().UserId(), "demo");
}

TEST_F(LoginFormLinkTest, ALinkThatDoesNotComeUpInTimeIsSaidInWordsAndThePressStillLogsInLater) {
    TLoginFormEx* form = ShowLive();
    form->LoginButton()->click();
    EXPECT_EQ(form->ConnectWaitTimer().interval(), 5000) << "the time the button stays greyed";
    form->ConnectWaitTimer().start(testkit::ScaledMs(200));
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->MessageText() == kUnreachableText; }));
    EXPECT_TRUE(form->MessageIsError());
    EXPECT_EQ(form->MessageLine()->palette().color(QPalette::WindowText), QColor(Qt::red));

    // The press was not dropped: once the server is up, that one login goes and the window ends.
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form && Form->LoggedIn(); }, 15000))
        << (Form ? Form->MessageText() : "");
    EXPECT_EQ(LoginsReceived(), 1u);
}

// A slow account server (its link up, its answer late): a press after the defer, once more and by the
// Return key, sends no second login; the window says that it waits for the answer. The one login
// brings one data-server login and one request for the user's information.
TEST_F(LoginFormLinkTest, TwoPressesWithTheFirstLoginUnansweredSendOneLogin) {
    ASSERT_TRUE(StartServer());
    TLoginFormEx* form = ShowLive();
    ASSERT_TRUE(ProcessEventsUntil([] { return JOClientCore().IsConnected(); }));
    Server.Call({{"op", "hold"}, {"cmd", 101}, {"on", true}});
    form->DeferTimer().setInterval(testkit::ScaledMs(100));
    form->LoginButton()->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return LoginsReceived() == 1; }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->LoginAction()->isEnabled(); }));
    form->LoginButton()->click();
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_EQ(form->MessageText(), kAwaitingAnswerText);
    EXPECT_FALSE(form->MessageIsError());
    EXPECT_EQ(Requests.size(), 1u);
    testkit::RunEventsFor(200);
    EXPECT_EQ(LoginsReceived(), 1u);

    Server.Call({{"op", "hold"}, {"cmd", 101}, {"on", false}});
    // The answer came: the words about waiting for it go.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Form || Form->MessageText() != kAwaitingAnswerText; }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form && Form->LoggedIn(); }, 15000))
        << (Form ? Form->MessageText() : "");
    testkit::RunEventsFor(200);
    EXPECT_EQ(LoginsReceived(), 1u);
    EXPECT_EQ(std::count(Steps.begin(), Steps.end(), "data login demo"), 1);
    size_t userInfos = 0;
    for (const std::string& text : Server.ReceivedTexts()) userInfos += JO::I(TryParseJson(text), "c") == 125;
    EXPECT_EQ(userInfos, 1u);
}

// The account server accepted the user while the data server's link is down: the window says so as well.
TEST_F(LoginFormTest, ADataServerLoginWaitingForItsLinkIsSaidInWords) {
    bool dataUp = false;
    TLoginFormServices services = Services();
    services.IsAccountServerConnected = [] { return true; };
    services.IsDataServerConnected = [&] { return dataUp; };
    Form = new TLoginFormEx(services);
    Form->show();
    Form->LoginButton()->click();
    EXPECT_EQ(Form->MessageText(), "") << "the account server's link is up";
    EventBusEx().Post(this, Answer(TLoginResult::lrSuccess));
    EXPECT_EQ(Form->MessageText(), kConnectingText);
    Form->ConnectWaitTimer().start(testkit::ScaledMs(100));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form->MessageText() == kUnreachableText; }));
    // The data server's link came up meanwhile: the window stays quiet when its time runs out.
    dataUp = true;
    EventBusEx().Post(this, Answer(TLoginResult::lrSuccess));
    EXPECT_EQ(Form->MessageText(), "");
    EXPECT_FALSE(Form->ConnectWaitTimer().isActive());
}

TEST_F(LoginFormTest, TheTerminateTimerClosesTheWindowWithCancel) {
    QPointer<TLoginFormEx> form = new TLoginFormEx(Services());
    form->TerminateTimer().start(testkit::ScaledMs(50));
    EXPECT_EQ(form->Run(), mrCancel);
    EXPECT_FALSE(form && form->isVisible());
    EXPECT_TRUE(ProcessEventsUntil([&] { return form.isNull(); }));
}

TEST_F(LoginFormTest, ThePictureShowsTheBrowserPanelAndTheLoginButton) {
    SaveLogin("demo", "pw1234", true);
    TLoginFormEx* form = Show();
    const QImage image = testkit::Grab(form);
    const std::string path = testkit::SavePicture(image, "LoginForm");
    SCOPED_TRACE(path);
    ASSERT_EQ(image.size(), QSize(830, 550) * image.devicePixelRatio());
    // The browser panel's background fills the left part.
    const QRect panel(10, 10, 430, 200);
    EXPECT_GT(testkit::CountInCell(image, panel, QColor(0xEE, 0xF2, 0xF8)),
              panel.width() * panel.height() / 2);
    // The login button is blue.
    const QRect button(form->LoginButton()->mapTo(form, QPoint(0, 0)), form->LoginButton()->size());
    EXPECT_GT(testkit::CountInCell(image, button, QColor(0x1d, 0x4e, 0xd8), 12),
              button.width() * button.height() / 2);
    // The right part keeps its margin beside the panel.
    EXPECT_GE(button.left(), 450 + 30);
    EXPECT_GE(form->IdBox()->mapTo(form, QPoint(0, 0)).x(), 450 + 30);
}

}  // namespace
