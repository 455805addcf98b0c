// The market-data session core against the local data server and a real broker: the login answers,
// the time request, the request sequence, MainMQ's topics, the keyword-filter request, and the terms on
// which the program ends, observed through stand-ins of the dialog and exit services.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWebSocket>
#include <algorithm>
#include <string>
#include <vector>

#include "datastore/DataItems.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "foundation/Events.h"
#include "foundation/ExtraData.h"
#include "foundation/MqttMessages.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Schedulers.h"
#include "foundation/SettingsCipher.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/KWFilterLists.h"
#include "itemlists/MarketFactLists.h"
#include "kit/DataServerControl.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/MainMQTopics.h"
#include "kit/Mosquitto.h"
#include "sessions/ClientCore.h"
#include "sessions/JOProtocols.h"
#include "sessions/MQTTClient.h"
#include "sessions/ProtoClient.h"

using namespace varnok;
using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

namespace {

constexpr int kTerminateMs = 1000;

TClientCoreTimings FastTimings() {
    TClientCoreTimings t;
    t.TerminateMs = kTerminateMs;
    t.LoadPcAdFirstMs = 3600000;
    t.WebSocket.ConnectTimeoutMs = 2000;
    t.WebSocket.ReconnectIntervalMs = 100;
    t.MQTTWatchDogMs = 200;
    return t;
}

struct Received {
    std::string Text;
    double Time;
};

// The requests for the user's information that go on the hub while it lives, by user id.
struct UserInfoRequests {
    std::vector<std::string> Ids;
    UserInfoRequests() {
        EventBusEx().RegisterSubscriber<TEventBusEx<TSelectUserInfoReq>>(
            this,
            [this](const TEventBusEx<TSelectUserInfoReq>& AEvent) { Ids.push_back(AEvent.Data().UserId); });
    }
    ~UserInfoRequests() { EventBusEx().Unregister(this); }
    UserInfoRequests(const UserInfoRequests&) = delete;
    UserInfoRequests& operator=(const UserInfoRequests&) = delete;
};

class ClientCoreTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Data.StartPython("dataserver.py", {"--port", "0"})) << Data.Output();
        ASSERT_TRUE(Control.Open(Data.Port()));
        MySettings().JO()["Servers"]["DataServer"] = "127.0.0.1:" + std::to_string(Data.Port());
        // No broker unless a test starts one.
        MySettings().JO()["Servers"]["MessageBroker"] = "127.0.0.1:" + std::to_string(testkit::FreeTcpPort());
        ExtraDataCore().UserInfoData().Clear();
    }
    void TearDown() override {
        Core.reset();
        ExtraDataCore().UserInfoData().Clear();
        ExpertExItems().SetIsLoaded(false);
        KWFilterItems().SetIsLoaded(false);
    }

    void MakeCore(const TClientCoreTimings& ATimings = FastTimings()) {
        Core = std::make_unique<TClientCore>(ATimings);
    }
    bool Connect() {
        Core->SetActive(true);
        return ProcessEventsUntil([] { return ProtoClient().IsLinkConnected(); });
    }
    int LoginAnswers() const { return Log.Count("LoginResp|ExtraJson="); }
    bool Login(const std::string& AId = "demo", const std::string& APwd = "demo") {
        const int answers = LoginAnswers();
        Core->SendLoginReq(AId, APwd, false);
        return ProcessEventsUntil([&] { return LoginAnswers() > answers; }) && Core->WasLoggedIn();
    }

    std::vector<Received> ReceivedFrames() {
        std::vector<Received> frames;
        const TJson state = Control.State();
        if (state.is_object() && state.contains("received"))
            for (const auto& r : state["received"]) frames.push_back({JO::S(r, "text"), JO::D(r, "time")});
        return frames;
    }
    int CountReceived(const std::string& AText) {
        const auto frames = ReceivedFrames();
        return static_cast<int>(
            std::count_if(frames.begin(), frames.end(), [&](const Received& R) { return R.Text == AText; }));
    }
    int CountReceivedPrefix(const std::string& APrefix) {
        const auto frames = ReceivedFrames();
        return static_cast<int>(std::count_if(
            frames.begin(), frames.end(), [&](const Received& R) { return R.Text.rfind(APrefix, 0) == 0; }));
    }
    bool WaitReceived(const std::string& AText, int ACount = 1, int AMaxMs = 5000) {
        return ProcessEventsUntil([&] { return CountReceived(AText) >= ACount; }, AMaxMs);
    }

    // A keyword search of the user's that found a stock, as the account session announces it; gives the
    // frame that carries it to the data server.
    static std::string Searched(const std::string& AKeyword) {
        TSearchKeywordHistoryData search;
        search.TimeStamp = EncodeDateTime(2024, 3, 5, 10, 0, 0);
        search.Keyword = AKeyword;
        search.ResultCount = 1;
        search.UserId = "demo";
        search.ResultArrays = {"005930"};
        TMessageManager::DefaultManager().SendMessage(nullptr,
                                                      TMsgLocalSearchKeywordHistoryDataReceived(search));
        return JsonToText(TJson{196, {136, "", 0, SearchKeywordHistoryItems().ItemToJA(search)}});
    }

    // A second device of the same user: its own connection to the data server.
    std::unique_ptr<QWebSocket> OtherDevice(bool AForceLogin) {
        auto socket = std::make_unique<QWebSocket>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived, [answered](const QString& AText) {
            if (AText.startsWith("[292,")) *answered = true;
        });
        socket->open(QUrl(QString("ws://127.0.0.1:%1/$Varnok$").arg(Data.Port())));
        EXPECT_TRUE(ProcessEventsUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        const TJson login = {290, {"demo", "demo", AForceLogin, "{OTHER}", "1.14.6.0", 1}};
        socket->sendTextMessage(QString::fromStdString(JsonToText(login)));
        EXPECT_TRUE(ProcessEventsUntil([answered] { return *answered; }));
        return socket;
    }

    // The core ends the program at midnight and reloads the stock list at 08:30 by its own schedules: a
    // case that runs across either would meet them. Cases that are about those hours set their own clock.
    testkit::FakeClock Daytime{EncodeDateTime(2024, 3, 5, 12, 0, 0)};
    testkit::TempBaseDir Base;
    testkit::FakeDialogs Dialogs;
    testkit::FakeAppExit Exit;
    testkit::LogCapture Log;
    testkit::LocalServer Data;
    testkit::DataServerControl Control;
    std::unique_ptr<TClientCore> Core;
};

// ---- login ----

struct LoginCase {
    const char* Name;
    std::string Password;  // a login with this password ...
    TJson PushedAnswer;    // ... or this 292 data pushed by the server
    bool OtherDevice;      // the user is logged in elsewhere already
    int Answer;            // of the confirmation box
    std::string Box;       // the box shown ("" for none)
    int ForcedLogins;      // 290 frames with ForceLogin sent afterwards
    bool LoggedIn;
};

class ClientCoreLoginTest : public ClientCoreTest, public testing::WithParamInterface<LoginCase> {};

TEST_P(ClientCoreLoginTest, AnswersOfTheDataServer) {
    const LoginCase& c = GetParam();
    UserInfoRequests userInfoRequests;
    std::unique_ptr<QWebSocket> other;
    if (c.OtherDevice) other = OtherDevice(false);
    Dialogs.Answer = c.Answer;
    MakeCore();
    ASSERT_TRUE(Connect());
    Control.Clear();

    const int answersExpected = c.ForcedLogins > 0 ? 2 : 1;
    if (c.PushedAnswer.is_null())
        Core->SendLoginReq("demo", c.Password, false);
    else
        Control.Push(TJson{292, c.PushedAnswer});
    ASSERT_TRUE(ProcessEventsUntil([&] { return LoginAnswers() >= answersExpected; }));
    RunEventsFor(100);  // nothing more follows

    if (c.Box.empty()) {
        EXPECT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes[0].Msg;
    } else {
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        const auto& box = Dialogs.Boxes[0];
        EXPECT_EQ(box.Msg, c.Box);
        EXPECT_TRUE(box.Modal);
        if (c.OtherDevice) {
            EXPECT_EQ(box.DlgType, TMsgDlgType::mtConfirmation);
            EXPECT_EQ(box.Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
            EXPECT_EQ(box.DefaultButton, TMsgDlgBtn::mbYes);
        } else {
            EXPECT_EQ(box.DlgType, TMsgDlgType::mtInformation);
            EXPECT_EQ(box.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        }
    }
    std::vector<TJson> forced;
    for (const auto& frame : ReceivedFrames()) {
        const TJson ja = TryParseJson(frame.Text);
        if (ja.is_array() && ja[0] == 290 && ja[1][2] == true) forced.push_back(ja[1]);
    }
    ASSERT_EQ(static_cast<int>(forced.size()), c.ForcedLogins);
    if (!forced.empty()) {
        EXPECT_EQ(forced[0], (TJson{"demo", "demo", true, Core->ClientGuid(), "1.14.6.0", 1}));
    }
    EXPECT_EQ(Core->WasLoggedIn(), c.LoggedIn);
    EXPECT_EQ(Core->UserId(), c.LoggedIn ? "demo" : "");
    EXPECT_EQ(userInfoRequests.Ids,
              c.LoggedIn ? std::vector<std::string>{"demo"} : std::vector<std::string>{});
    // Whatever the answer, the request for a forced login is ready.
    EXPECT_EQ(Core->LoginReq().LoginId, JA::Count(c.PushedAnswer) == 3 ? "" : "demo");
    EXPECT_TRUE(Core->LoginReq().ForceLogin);
    EXPECT_EQ(Core->LoginReq().ClientGuid, Core->ClientGuid());
}

INSTANTIATE_TEST_SUITE_P(
    ClientCore, ClientCoreLoginTest,
    testing::Values(
        LoginCase{"Success", "demo", nullptr, false, mrOk, "", 0, true},
        LoginCase{"TooShort", "", TJson{"demo", "demo", 0}, false, mrOk,
                  "로그인 과정에 문제가 발생하였습니다.", 0, false},
        LoginCase{"WrongPassword", "nope", nullptr, false, mrOk, "로그인 계정에 문제가 있습니다.", 0, false},
        LoginCase{"AlreadyLoggedInYes", "demo", nullptr, true, mrYes,
                  "이미 접속중입니다. 기존 접속을 끊고 다시 접속하시겠습니까?", 1, true},
        LoginCase{"AlreadyLoggedInNo", "demo", nullptr, true, mrNo,
                  "이미 접속중입니다. 기존 접속을 끊고 다시 접속하시겠습니까?", 0, false},
        LoginCase{"WrongVersion", "", TJson{"demo", "demo", 0, 3, ""}, false, mrOk, "버전이 맞지 않습니다.",
                  0, false},
        // Neither failure nor success: nothing but the request for a forced login and the log line.
        LoginCase{"UnknownResultType", "", TJson{"demo", "demo", 5, 0, ""}, false, mrOk, "", 0, false},
        LoginCase{"UnknownFailType", "", TJson{"demo", "demo", 0, 9, ""}, false, mrOk, "", 0, false}),
    [](const testing::TestParamInfo<LoginCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ClientCoreTest, SessionStartsOnlyAfterASuccessfulLogin) {
    MakeCore();
    ASSERT_TRUE(Connect());
    Control.Push(TJson{292, {"demo", "demo", 0, 1, ""}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return LoginAnswers() == 1; }));
    Control.Clear();
    Core->StartSession();
    RunEventsFor(300);
    EXPECT_EQ(CountReceived("[26,[]]"), 0);
    EXPECT_FALSE(MQTTClient().Active());

    ASSERT_TRUE(Login());
    Core->StartSession();
    EXPECT_TRUE(WaitReceived("[26,[]]"));
    EXPECT_TRUE(MQTTClient().Active());
}

// ---- the data-server link ----

TEST_F(ClientCoreTest, ActivatingTwiceOpensOneConnection) {
    MakeCore();
    Core->SetActive(false);  // inactive already: nothing
    ASSERT_TRUE(Connect());
    Core->SetActive(true);
    RunEventsFor(200);
    EXPECT_EQ(Control.ClientCount(), 1);
    Core->SetActive(false);
    EXPECT_FALSE(ProtoClient().Active());
}

TEST_F(ClientCoreTest, TimeRequestOnlyOnTheFirstConnect) {
    MakeCore();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(ProcessEventsUntil([&] { return CountReceivedPrefix("[330,") == 1; }));
    EXPECT_TRUE(Core->WasConnected());
    const TJson request = TryParseJson(ReceivedFrames().front().Text);
    ASSERT_TRUE(request[1][0].is_string());
    EXPECT_EQ(request[1][0].get<std::string>().back(), 'Z');  // ISO 8601 in UTC

    ASSERT_EQ(Control.Drop(0), 1);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return Control.ClientCount() == 1 && ProtoClient().IsLinkConnected(); }));
    RunEventsFor(300);
    EXPECT_EQ(CountReceivedPrefix("[330,"), 1);
}

// ---- the request sequence ----

const std::vector<std::vector<std::string>> kSequenceSteps = {
    {"[150,[]]", "[160,[]]"},
    {"[200,[]]", "[210,[]]", "[215,[]]"},
    {"[190,[90,0]]", "[190,[80,400]]", "[190,[82,400]]"},
    {"[190,[22,0]]", "[190,[24,0]]", "[190,[26,0]]", "[190,[28,0]]", "[190,[60,0]]", "[190,[106,0]]",
     "[190,[108,0]]", "[190,[136,0]]", "[190,[140,0]]", "[190,[150,0]]", "[190,[152,0]]", "[190,[154,0]]",
     "[190,[156,0]]", "[190,[160,0]]", "[190,[162,0]]", "[190,[164,0]]", "[190,[200,0]]", "[190,[202,0]]",
     "[190,[204,0]]"},
    {"[190,[30,0]]", "[190,[32,0]]", "[190,[34,0]]", "[190,[226,0]]", "[190,[228,0]]", "[190,[230,0]]",
     "[190,[232,0]]", "[190,[234,0]]", "[190,[240,0]]"}};

// The session start asks for the stock list; the server's answer starts the five steps 250 ms apart.
TEST_F(ClientCoreTest, RequestSequenceAfterTheStockList) {
    MakeCore();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Login());
    Control.Clear();
    Core->StartSession();
    ASSERT_TRUE(WaitReceived("[190,[240,0]]"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Core->ReqSequenceRunning(); }, 1000));
    EXPECT_EQ(Core->ReqSequence(), 0);

    const std::vector<Received> frames = ReceivedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].Text, "[26,[]]");
    std::vector<std::string> texts;
    for (size_t i = 1; i < frames.size(); ++i) texts.push_back(frames[i].Text);
    std::vector<std::string> expected;
    for (const auto& step : kSequenceSteps) expected.insert(expected.end(), step.begin(), step.end());
    EXPECT_EQ(texts, expected);

    // Each step waits for its own tick of the timer, started by the answer to the stock list request:
    // step k goes out no earlier than k + 1 intervals after that request arrived. Only this sum is
    // bounded: a late tick on a loaded machine makes the next gap short, and nothing bounds a gap from
    // above. A coarse timer may fire up to 5% early; 10% leaves room for the clocks' granularity.
    const double interval = FastTimings().ReqSequenceMs / 1000.0;
    const double asked = frames[0].Time;
    size_t at = 1;
    for (size_t step = 0; step < kSequenceSteps.size() && at < frames.size(); ++step) {
        EXPECT_GE(frames[at].Time - asked, 0.9 * interval * static_cast<double>(step + 1)) << "step " << step;
        at += kSequenceSteps[step].size();
    }
}

TEST_F(ClientCoreTest, SecondStockListRestartsTheSequence) {
    MakeCore();
    ASSERT_TRUE(Connect());
    Control.Clear();
    Control.Push(TJson{27, TJson::array()});
    ASSERT_TRUE(WaitReceived("[200,[]]"));
    Control.Push(TJson{272, TJson::array()});
    ASSERT_TRUE(WaitReceived("[190,[240,0]]"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Core->ReqSequenceRunning(); }, 1000));

    EXPECT_EQ(CountReceived("[150,[]]"), 2);
    EXPECT_EQ(CountReceived("[190,[240,0]]"), 1);
    const auto frames = ReceivedFrames();
    const auto firstThemes =
        std::find_if(frames.begin(), frames.end(), [](const Received& R) { return R.Text == "[200,[]]"; });
    const auto secondStart =
        std::find_if(firstThemes, frames.end(), [](const Received& R) { return R.Text == "[150,[]]"; });
    EXPECT_NE(secondStart, frames.end());
}

// ---- keyword filters ----

TEST_F(ClientCoreTest, KeywordFilterRequestOnceBothListsAreLoaded) {
    ExtraDataCore().UserInfoData().ExpId = "e1,e2";
    MakeCore();
    ASSERT_TRUE(Connect());
    Control.Clear();
    ExpertExItems().FromJA(TJson::array());
    RunEventsFor(200);
    EXPECT_EQ(CountReceivedPrefix("[190,[242,"), 0);

    KWFilterItems().FromJA(TJson::array());
    EXPECT_TRUE(WaitReceived(R"([190,[242,0,["e1","e2"]]])"));
    KWFilterItems().FromJA(TJson::array());
    ExpertExItems().FromJA(TJson::array());
    RunEventsFor(200);
    EXPECT_EQ(CountReceivedPrefix("[190,[242,"), 1);
}

// A search the user made goes into the search-keyword history on the data server; one made while the link
// is down waits for it like the user's other requests and goes once it is back.
TEST_F(ClientCoreTest, LocalKeywordSearchGoesToTheServerAlsoWhenMadeWhileTheLinkIsDown) {
    MakeCore();
    ASSERT_TRUE(Connect());
    Control.Clear();
    const std::string expected = Searched("반도체");
    EXPECT_TRUE(WaitReceived(expected)) << expected;

    ASSERT_EQ(Control.Drop(testkit::ScaledMs(300)), 1);
    ASSERT_TRUE(ProcessEventsUntil([] { return !ProtoClient().IsLinkConnected(); }));
    const std::string whileDown = Searched("2차전지");
    EXPECT_EQ(ProtoClient().WaitingCount(), 1u);
    ASSERT_TRUE(ProcessEventsUntil([] { return ProtoClient().IsLinkConnected(); }, 10000));
    EXPECT_TRUE(WaitReceived(whileDown)) << whileDown;
    RunEventsFor(200);
    EXPECT_EQ(CountReceived(whileDown), 1);
    EXPECT_EQ(CountReceived(expected), 1);
}

// The data server knows a connection's user by its login: a new connection logs in again before what
// waited for the link goes, and so gets what the server sends its logged-in users (the keyword searches
// of "실시간 검색 키워드"). That login asks for nothing the first login asked for.
TEST_F(ClientCoreTest, AReconnectedLinkLogsInAgainBeforeItsWaitingRequests) {
    UserInfoRequests userInfoRequests;
    auto& searches = SearchKeywordHistoryItems();
    searches.Clear(true);
    MakeCore();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Login());
    ASSERT_EQ(userInfoRequests.Ids.size(), 1u);

    ASSERT_EQ(Control.Drop(testkit::ScaledMs(300)), 1);
    ASSERT_TRUE(ProcessEventsUntil([] { return !ProtoClient().IsLinkConnected(); }));
    Control.Clear();
    const std::string whileDown = Searched("반도체");
    ASSERT_EQ(ProtoClient().WaitingCount(), 1u);
    ASSERT_TRUE(ProcessEventsUntil([] { return ProtoClient().IsLinkConnected(); }, 10000));
    ASSERT_TRUE(WaitReceived(whileDown));
    // The server pushes the search to its logged-in connections, the sender's too.
    EXPECT_TRUE(ProcessEventsUntil([&] { return searches.Count() == 1; })) << "the search never came back";
    RunEventsFor(200);

    std::vector<std::string> frames = Control.Received();
    const auto login = std::find_if(frames.begin(), frames.end(),
                                    [](const std::string& F) { return F.rfind("[290,", 0) == 0; });
    ASSERT_NE(login, frames.end()) << "no login on the new connection";
    EXPECT_LT(login - frames.begin(), std::find(frames.begin(), frames.end(), whileDown) - frames.begin());
    EXPECT_EQ(CountReceivedPrefix("[290,"), 1);
    EXPECT_EQ(TryParseJson(*login)[1], (TJson{"demo", "demo", false, Core->ClientGuid(), "1.14.6.0", 1}));
    const TJson clients = Control.State()["clients"];
    ASSERT_EQ(JA::Count(clients), 1u);
    EXPECT_EQ(JO::S(clients[0], "user"), "demo");
    EXPECT_EQ(LoginAnswers(), 2);
    EXPECT_EQ(userInfoRequests.Ids.size(), 1u) << "the login again asks for nothing more";
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(Core->UserId(), "demo");
    searches.Clear(true);
}

// The data link's connection, its loss and each failed attempt are one line each, naming the link and
// its server, with the cause: the failed attempts are also kept under "Error", each as its own line.
TEST_F(ClientCoreTest, TheDataLinksEventsAreOneLineEachNamingTheLinkAndItsCause) {
    const std::string place = "DataServer|127.0.0.1:" + std::to_string(Data.Port());
    MakeCore();
    ASSERT_TRUE(Connect());
    ASSERT_EQ(Control.Drop(testkit::ScaledMs(600)), 1);
    ASSERT_TRUE(ProcessEventsUntil([] { return !ProtoClient().IsLinkConnected(); }));
    ASSERT_TRUE(ProcessEventsUntil([] { return ProtoClient().IsLinkConnected(); }, 10000));
    RunEventsFor(100);

    const std::string lines = testing::PrintToString(Log.Lines());
    EXPECT_EQ(Log.CountPrefix(">=======> 소켓 연결|" + place), 2) << lines;
    EXPECT_EQ(Log.CountPrefix(">=======> 소켓 연결 해제|" + place + "|Code="), 1) << lines;
    const int failed = Log.CountPrefix(">=======> 소켓 에러|" + place + "|Error=");
    EXPECT_GE(failed, 1) << "the server refused while it was down: " << lines;
    EXPECT_EQ(Log.CountPrefix("Error>=======> 소켓 에러|" + place + "|Error="), failed) << lines;
    // A loss that an error caused is an error too.
    const int lostByError = Log.CountPrefix("Error>=======> 소켓 연결 해제|" + place + "|Code=");
    EXPECT_EQ(Log.CountPrefix("Error>"), failed + lostByError) << lines;
    EXPECT_EQ(Log.Count("소켓"), 2 + 1 + lostByError + 2 * failed) << "no line beside them: " << lines;
}

// A login the connection took along when it was lost goes again on the next one: one answer, one request
// for the user's information.
TEST_F(ClientCoreTest, ALoginLostWithItsConnectionGoesAgainOnTheNext) {
    UserInfoRequests userInfoRequests;
    MakeCore();
    ASSERT_TRUE(Connect());
    Control.Freeze(true);
    Core->SendLoginReq("demo", "demo", false);
    EXPECT_TRUE(Core->LoginAnswerAwaited());
    RunEventsFor(100);
    // Cut without a closing handshake: the frozen server reads nothing more of this connection.
    ASSERT_EQ(Control.Drop(testkit::ScaledMs(300), true), 1);
    Control.Freeze(false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return LoginAnswers() == 1; }, 10000));
    RunEventsFor(200);
    EXPECT_TRUE(Core->WasLoggedIn());
    EXPECT_FALSE(Core->LoginAnswerAwaited());
    EXPECT_EQ(CountReceivedPrefix("[290,"), 1) << "the server read the login of the new connection only";
    EXPECT_EQ(userInfoRequests.Ids, std::vector<std::string>{"demo"});
}

// The average change rate of the ten best-rising stocks each search found, among those the stock
// master knows.
TEST_F(ClientCoreTest, KeywordSearchAveragesOfTheTopTen) {
    StockItems().Clear();
    std::vector<std::string> codes;
    for (int i = 1; i <= 15; ++i) {
        const std::string code = "9" + std::to_string(10000 + i);
        auto item = std::make_shared<TStockItem>(code, &StockItems());
        TStockData data = item->StockData();
        data.S = code;
        data.N = "종목" + std::to_string(i);
        data.SP = 1000;
        item->SetStockData(data);
        TCandle candle;
        candle.T = EncodeDateTime(2024, 3, 5, 10, 0, 0);
        candle.O = candle.H = candle.L = candle.C = 1000 + 10 * i;  // i %
        item->SetCandle(candle);
        StockItems().Add(item);
        codes.push_back(code);
    }
    TSearchKeywordHistoryData known;
    known.Keyword = "열다섯";
    known.UserId = "a";
    known.ResultArrays = codes;
    known.ResultArrays.push_back("000000");  // not in the master
    TSearchKeywordHistoryData unknown;
    unknown.Keyword = "없음";
    unknown.UserId = "b";
    unknown.ResultArrays = {"000000", "000001"};
    auto& searches = SearchKeywordHistoryItems();
    searches.Clear(true);
    searches.AddOrUpdate(known);
    searches.AddOrUpdate(unknown);

    MakeCore();
    Core->DoCalcSearchKeywordHistoryItemsScheduledEvent();
    EXPECT_DOUBLE_EQ(searches.Item(known.Key())->Data().FTopAvg, 10.5);  // 6 % .. 15 %
    EXPECT_DOUBLE_EQ(searches.Item(unknown.Key())->Data().FTopAvg, 0.0);
    searches.Clear(true);
    StockItems().Clear();
}

// ---- MainMQ ----

class ClientCoreBrokerTest : public ClientCoreTest {
  protected:
    void SetUp() override {
        ClientCoreTest::SetUp();
        Broker.SetLogSubscriptions(true);
        ASSERT_TRUE(Broker.Start()) << Broker.Output();
        MySettings().JO()["Servers"]["MessageBroker"] = Broker.HostPort();
        FOldVuzizuUserId = MySettings().VuzizuUserId();
    }
    void TearDown() override {
        ClientCoreTest::TearDown();
        MySettings().SetVuzizuUserId(FOldVuzizuUserId);
    }
    testkit::Mosquitto Broker;
    std::string FOldVuzizuUserId;
};

TEST_F(ClientCoreBrokerTest, TopicsOnConnectAndTheStockListOnEveryReconnect) {
    MySettings().SetVuzizuUserId(" vz1 ");
    ExtraDataCore().UserInfoData().UserId = "demo";
    ExtraDataCore().UserInfoData().ExpId = "e1,e2";
    ExpertExItems().SetIsLoaded(true);
    KWFilterItems().SetIsLoaded(true);
    std::vector<bool> states;
    auto subscription = Subscribe<TMsgWebSocketConnected>(
        [&](const void*, const TMsgWebSocketConnected& AMsg) { states.push_back(AMsg.Value()); });
    // MainMQ lives as long as the process: once it has been connected, its next connection first
    // subscribes again whatever it holds, in its own order.
    const bool firstConnection = MQTTClient().RegisteredTopics().empty();
    MakeCore();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Login());
    Control.Clear();
    Core->StartSession();
    TMQTTClient& mq = MQTTClient();
    ASSERT_TRUE(ProcessEventsUntil([&] { return mq.IsConnected(); }));
    const std::string firstClient = mq.ClientId();
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const auto topics = Broker.Subscriptions(firstClient);
        return std::find(topics.begin(), topics.end(), "ruri/e2/#") != topics.end();
    })) << Broker.Output();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !states.empty() && states.back(); }));

    std::vector<std::string> expected = testkit::ExpectedMainMQTopics("UID|demo_PC", "vz1");
    expected.insert(expected.end(), {"ruri/e1/#", "ruri/e2/#"});
    std::vector<std::string> topics = Broker.Subscriptions(firstClient);
    if (firstConnection) {
        EXPECT_EQ(topics, expected);
    } else {
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        std::sort(topics.begin(), topics.end());
        EXPECT_TRUE(std::includes(topics.begin(), topics.end(), sorted.begin(), sorted.end()));
    }
    // The first connect asks for no stock list of its own (the session start did).
    EXPECT_EQ(CountReceived("[26,[]]"), 1);

    // Every later connect asks again, and subscribes the keyword filters again.
    std::vector<int> disconnects;
    auto down = Subscribe<TMsgPubSubClientDisconnected>(
        [&](const void* ASender, const TMsgPubSubClientDisconnected&) {
            disconnects.push_back(ASender == Core.get());
        });
    Broker.Stop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !mq.IsConnected(); }));
    EXPECT_FALSE(states.back());
    EXPECT_NE(std::find(disconnects.begin(), disconnects.end(), 1), disconnects.end());
    ASSERT_TRUE(Broker.Start());
    ASSERT_TRUE(ProcessEventsUntil([&] { return mq.IsConnected() && mq.ClientId() != firstClient; }, 8000));
    EXPECT_TRUE(WaitReceived("[26,[]]", 2));
    const std::string secondClient = mq.ClientId();
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const auto topics = Broker.Subscriptions(secondClient);
        return std::count(topics.begin(), topics.end(), "ruri/e2/#") == 1;
    }));
    RunEventsFor(300);
    EXPECT_EQ(CountReceived("[26,[]]"), 2);
}

TEST_F(ClientCoreBrokerTest, AfterStopMainMQCallsNothingOfTheCore) {
    MakeCore();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Login());
    Core->StartSession();
    ASSERT_TRUE(ProcessEventsUntil([] { return MQTTClient().IsConnected(); }));
    Core->SetActive(false);
    EXPECT_FALSE(MQTTClient().Active());
    EXPECT_FALSE(static_cast<bool>(MQTTClient().OnConnect));
    EXPECT_FALSE(static_cast<bool>(MQTTClient().OnDisconnect));
    EXPECT_FALSE(ProtoClient().Active());
}

// A publish nested far deeper than any frame of the servers, on either link (one publish on a shared
// topic reaches every program): one line under "Exception", the stores as they were, both links up.
TEST_F(ClientCoreBrokerTest, DeeplyNestedFramesAreDroppedWithOneLineOnEitherLink) {
    MakeCore();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Login());
    Core->StartSession();
    TMQTTClient& mq = MQTTClient();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Core->IsStockItemsReceived() && mq.IsConnected(); }));
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const auto topics = Broker.Subscriptions(mq.ClientId());
        return std::find(topics.begin(), topics.end(), "smpl/sise") != topics.end();
    })) << Broker.Output();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Core->ReqSequenceRunning(); }, 10000));
    const std::string stocks = JsonToText(StockItems().ToJA());
    ASSERT_GT(StockItems().Count(), 0);

    // Deep enough to overflow the stack of a reader that recursed, short enough for one command-line
    // argument of the broker's publishing tool.
    const std::string nested = R"([3,"CH",40,)" + std::string(30000, '[') + std::string(30000, ']') + "]";
    const auto tooDeep = [this] { return Log.Count("nested deeper than 64 levels"); };
    ASSERT_EQ(Control.PushText(nested), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return tooDeep() >= 1; }));
    ASSERT_TRUE(Broker.Publish("smpl/sise", nested));
    ASSERT_TRUE(ProcessEventsUntil([&] { return tooDeep() >= 2; }));
    ProcessEventsUntil([] { return false; }, 300);

    // Each named with the link it came on.
    EXPECT_EQ(std::count_if(Log.Lines().begin(), Log.Lines().end(),
                            [](const std::string& ALine) {
                                return ALine.rfind("Exception>TMyWebSocketClient.ProcessRecvText|DataServer|",
                                                   0) == 0 &&
                                       ALine.find("|JSON: nested deeper") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(Log.CountPrefix(
                  "Exception>TMQTTClient.ProcessPublish|Cmd|MainMQ|Topic=smpl/sise|JSON: nested deeper"),
              1);
    EXPECT_EQ(JsonToText(StockItems().ToJA()), stocks);
    EXPECT_TRUE(ProtoClient().IsLinkConnected());
    EXPECT_TRUE(mq.IsConnected());
}

// ---- the end of the program ----

// The broker passwords are out of the saved file before the box; then the main bar is told to close.
TEST_F(ClientCoreTest, KickoutSavesTheSettingsBeforeTheBoxThenEndsTheProgram) {
    TMySettings& settings = MySettings();
    settings.SetVuzizuUserPwd("secret");
    settings.SetVuzizuCertPwd("cert");
    settings.SetAutoSaveUserInfo(false);
    settings.SaveToFile();
    std::vector<std::string> events;
    Dialogs.OnShow = [&](const testkit::FakeDialogs::Box& ABox) {
        const TJson saved = TryParseJson(testkit::ReadFile(MySettings().FileName()));
        events.push_back("box:" + ABox.Msg + "|pwd=" + DecipherSettingText(JO::S(saved, "VuzizuUserPwd")) +
                         "|cert=" + DecipherSettingText(JO::S(saved, "VuzizuCertPwd")) +
                         "|auto=" + (JO::B(saved, "AutoSaveUserInfo") ? "1" : "0"));
    };
    auto subscription = Subscribe<TMsgTerminateApp>([&](const void* ASender, const TMsgTerminateApp&) {
        events.push_back(ASender == Core.get() ? "terminate" : "terminate from elsewhere");
    });
    MakeCore();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Login());

    auto other = OtherDevice(true);  // logs in over the core's session: the server kicks the core out
    ASSERT_TRUE(ProcessEventsUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"box:다른 디바이스에서 로그인하였습니다.|pwd=|cert=|auto=1",
                                                "terminate"}));
    EXPECT_TRUE(Dialogs.Boxes[0].Modal);
    EXPECT_FALSE(Core->Active());
    EXPECT_FALSE(ProtoClient().Active());
    EXPECT_EQ(Exit.Count, 0);  // the main bar closes the program on the message
}

// The server ends the program through the data command dispatch, with or without a message.
TEST_F(ClientCoreTest, ServerEndsTheProgram) {
    MakeCore();
    ASSERT_TRUE(Connect());
    Control.Push(TJson{3, "SYS", 260, {"서버 점검 중입니다."}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return Exit.Count == 1; }));
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Msg, "서버 점검 중입니다.");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "알림");
    EXPECT_EQ(Dialogs.Boxes[0].Milliseconds, 3000u);

    Control.Push(TJson{3, "SYS", 260, {""}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return Exit.Count == 2; }));
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);
}

// While the time runs the user reads that the data server cannot be reached and when the program ends
// (12:00:00 by the case's clock, and the one second of kTerminateMs); the words go when the server is back.
TEST_F(ClientCoreTest, ALastingLossOfTheDataServerIsSaidWithItsHourThenEndsTheProgram) {
    const std::string words =
        "데이터 서버에 연결할 수 없습니다.\r\n12:00:01까지 연결되지 않으면 프로그램을 종료합니다.";
    MakeCore();
    ASSERT_TRUE(Connect());
    // Back within the time: the program goes on.
    ASSERT_EQ(Control.Drop(200), 1);
    ASSERT_TRUE(ProcessEventsUntil([] { return !ProtoClient().IsLinkConnected(); }));
    EXPECT_TRUE(Core->TerminateTimerActive());
    EXPECT_EQ(Dialogs.OpenNotice("DataServerLost"), words);
    ASSERT_TRUE(ProcessEventsUntil([] { return ProtoClient().IsLinkConnected(); }));
    EXPECT_FALSE(Core->TerminateTimerActive());
    EXPECT_EQ(Dialogs.OpenNotice("DataServerLost"), "");
    RunEventsFor(kTerminateMs + 200);
    EXPECT_EQ(Exit.Count, 0);

    // Gone for good: a second disconnect does not give the server more time.
    ASSERT_EQ(Control.Drop(10000), 1);
    ASSERT_TRUE(ProcessEventsUntil([] { return !ProtoClient().IsLinkConnected(); }));
    QElapsedTimer clock;
    clock.start();
    RunEventsFor(kTerminateMs / 2);
    ProtoClient().WSClient().OnDisconnect(1006);
    int noticesAtTheEnd = 0;
    Exit.OnTerminate = [&] { noticesAtTheEnd = static_cast<int>(Dialogs.Notices.size()); };
    ASSERT_TRUE(ProcessEventsUntil([&] { return Exit.Count > 0; }, 3 * kTerminateMs));
    EXPECT_GE(clock.elapsed(), kTerminateMs - 100);
    EXPECT_LT(clock.elapsed(), kTerminateMs + kTerminateMs / 2 - 50);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(noticesAtTheEnd, 2) << "once each loss, and said before the end";
    EXPECT_EQ(Dialogs.OpenNotice("DataServerLost"), words);
    ASSERT_FALSE(Dialogs.Notices.empty());
    EXPECT_EQ(Dialogs.Notices.back().Caption, "알림");
    EXPECT_TRUE(Log.Has(">TerminateTimer|the data server has been unreachable for 1000 ms: the program ends"))
        << testing::PrintToString(Log.Lines());
    EXPECT_FALSE(Core->TerminateTimerActive());
    RunEventsFor(200);
    EXPECT_EQ(Exit.Count, 1);
}

// The notice names the second in which the program ends, whatever the fraction of the second the link
// was lost in and however long the time: the end comes as the named second begins (the terminate time
// run to the next whole second, never less), on a timer that keeps its moment to the millisecond (a
// coarse timer of five minutes fired a second off it).
struct TNamedSecondCase {
    const char* Name;
    int TerminateMs;
    int FractionMs;  // of the clock's second as the link is lost
    const char* Named;
    int EndInMs;  // from the loss to the named second's start
};

class ClientCoreNamedSecondTest : public ClientCoreTest,
                                  public testing::WithParamInterface<TNamedSecondCase> {};

TEST_P(ClientCoreNamedSecondTest, TheEndComesAsTheSecondTheNoticeNamesBegins) {
    const TNamedSecondCase& c = GetParam();
    Daytime.Set(EncodeDateTime(2024, 3, 5, 12, 0, 0, c.FractionMs));
    TClientCoreTimings timings = FastTimings();
    timings.TerminateMs = c.TerminateMs;
    MakeCore(timings);
    ASSERT_TRUE(Connect());
    ASSERT_EQ(Control.Drop(10000), 1);
    ASSERT_TRUE(ProcessEventsUntil([] { return !ProtoClient().IsLinkConnected(); }));
    EXPECT_EQ(Dialogs.OpenNotice("DataServerLost"), std::string("데이터 서버에 연결할 수 없습니다.\r\n") +
                                                        c.Named +
                                                        "까지 연결되지 않으면 프로그램을 종료합니다.");
    ASSERT_TRUE(Core->TerminateTimerActive());
    EXPECT_LE(Core->TerminateTimerRemainingMs(), c.EndInMs);
    EXPECT_GE(Core->TerminateTimerRemainingMs(), c.EndInMs - testkit::ScaledMs(100));
    EXPECT_TRUE(Log.Has(std::string(">TerminateTimer|the program ends at 2024-03-05 ") + c.Named +
                        " unless the data server is back"))
        << testing::PrintToString(Log.Lines());
}

INSTANTIATE_TEST_SUITE_P(
    Times, ClientCoreNamedSecondTest,
    testing::Values(TNamedSecondCase{"FiveMinutesFromAFraction", 300000, 400, "12:05:01", 300600},
                    TNamedSecondCase{"FiveMinutesFromAWholeSecond", 300000, 0, "12:05:00", 300000},
                    TNamedSecondCase{"ASecondFromTheEndOfOne", 1000, 999, "12:00:02", 1001}),
    [](const testing::TestParamInfo<TNamedSecondCase>& AInfo) { return AInfo.param.Name; });

// A link the program stops itself (its end, a kick-out) is no loss to tell the user of.
TEST_F(ClientCoreTest, ALinkStoppedByTheProgramSaysNothing) {
    MakeCore();
    ASSERT_TRUE(Connect());
    ProtoClient().SetActive(false);
    ASSERT_TRUE(ProcessEventsUntil([] { return !ProtoClient().IsConnected(); }));
    RunEventsFor(100);
    EXPECT_TRUE(Dialogs.Notices.empty());
}

TEST_F(ClientCoreTest, MidnightAndTheChangeOfDate) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 23, 59, 55));
    MakeCore();
    Core->DoCheckDateScheduledEvent();  // the same day: nothing
    clock.Set(EncodeDateTime(2024, 3, 5, 23, 59, 59));
    Schedulers().Tick();
    RunEventsFor(100);
    EXPECT_EQ(Exit.Count, 0);

    // 00:00:00: the midnight end without a word, and the date check with its box.
    clock.Set(EncodeDateTime(2024, 3, 6, 0, 0, 1));
    Schedulers().Tick();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Exit.Count == 2; }));
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Msg, "날짜가 변경되어 종료합니다.\r\n잠시 후 프로그램을 다시 실행하십시오.");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "알림");
    EXPECT_EQ(Dialogs.Boxes[0].Milliseconds, 5000u);
    EXPECT_FALSE(Dialogs.Boxes[0].Modal);

    // Later in the new day the date check alone ends the program.
    clock.Set(EncodeDateTime(2024, 3, 6, 10, 0, 0));
    Core->DoCheckDateScheduledEvent();
    EXPECT_EQ(Exit.Count, 3);
}

// ---- timers and schedules ----

TEST_F(ClientCoreTest, MorningReloadOfTheStockList) {
    TClientCoreTimings timings = FastTimings();
    timings.LoadStockItemsMaxR = 0;  // R = 0: at 08:30:00 itself
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 8, 29, 58));
    MakeCore(timings);
    ASSERT_TRUE(Connect());
    Control.Clear();
    EXPECT_EQ(Core->LoadStockItemsDelayMs(), 0);
    clock.Set(EncodeDateTime(2024, 3, 5, 8, 30, 0));
    Schedulers().Tick();
    EXPECT_TRUE(WaitReceived("[26,[]]"));
    EXPECT_FALSE(Core->LoadStockItemsTimerActive());
}

TEST_F(ClientCoreTest, MorningReloadDelayIsDrawnInWholeSeconds) {
    MakeCore(TClientCoreTimings{});
    EXPECT_GE(Core->LoadStockItemsDelayMs(), 0);
    EXPECT_LE(Core->LoadStockItemsDelayMs(), 599000);
    EXPECT_EQ(Core->LoadStockItemsDelayMs() % 1000, 0);
}

TEST_F(ClientCoreTest, ThemeCalculationEveryTenSeconds) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 1));
    int calculations = 0;
    auto subscription = Subscribe<TMsgStockThemesCalculated>(
        [&](const void*, const TMsgStockThemesCalculated&) { ++calculations; });
    MakeCore();
    clock.Set(EncodeDateTime(2024, 3, 5, 10, 0, 10));
    ASSERT_TRUE(ProcessEventsUntil([&] { return calculations == 1; }, 3000));
    clock.Set(EncodeDateTime(2024, 3, 5, 10, 0, 20));
    ASSERT_TRUE(ProcessEventsUntil([&] { return calculations == 2; }, 3000));
}

TEST_F(ClientCoreTest, AdvertisementsLoadedSoonAfterCreationThenHourly) {
    testkit::LocalServer content;
    ASSERT_TRUE(content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
        << content.Output();
    MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(content.Port());
    PcAdItems().Clear(true);
    int loaded = 0;
    auto subscription = Subscribe<TMsgPcAdItemsLoaded>([&](const void* ASender, const TMsgPcAdItemsLoaded&) {
        if (ASender == Core.get()) ++loaded;
    });
    TClientCoreTimings timings = FastTimings();
    timings.LoadPcAdFirstMs = 50;
    MakeCore(timings);
    ASSERT_TRUE(ProcessEventsUntil([&] { return loaded == 1; }));
    EXPECT_EQ(PcAdItems().GetCount(), 3);
    EXPECT_EQ(Core->LoadPcAdInterval(), timings.LoadPcAdMs);
    PcAdItems().Clear(true);
}

}  // namespace
