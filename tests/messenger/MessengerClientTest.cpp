// The messenger client on its own connection to the local account server, with the messenger's broker
// connection on a real Mosquitto broker: connection messages, the login and the lists it loads, the
// duplicate login, message lists, the time a list asks from, and messages sent and deleted coming
// back through the broker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/CustomItems.h"
#include "foundation/MySettings.h"
#include "itemlists/ExpertLists.h"
#include "kit/AccountServerControl.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "messenger/MessengerBrokerSink.h"
#include "messenger/MessengerClient.h"
#include "sessions/JOWebSocketClient.h"
#include "sessions/MessengerMQTTClient.h"

namespace varnok {
namespace {

using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

// The default password is the one the account server accepts for demo; the refused login test
// passes "wrong" instead.
TLoginReq DemoLogin(const std::string& APassword = "demo1234") {
    return TLoginReq::Create("demo", APassword, false, TOpenApiType::oatNone);
}

// One broker and one account server serve the whole suite, while each test gets its own client and
// its own recorder. The server's list of received frames is shared, so SetUp has to empty it
// before a test may compare what was sent.
class MessengerClientTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The broker goes first because the account server is given its address on the command
        // line.
        FBroker = new testkit::Mosquitto();
        ASSERT_TRUE(FBroker->Start()) << FBroker->Output();
        FServer = new testkit::AccountServerControl();
        // The messenger's own listener, apart from the program's session.
        FMessengerPort = testkit::FreeTcpPort();
        // A failed assertion here leaves the suite without a running server; SetUp checks for
        // that, so each test fails at its start and not somewhere in its body.
        ASSERT_TRUE(FServer->Start({"--broker", QString::fromStdString(FBroker->HostPort()),
                                    "--messenger-port", QString::number(FMessengerPort)}));
    }
    static void TearDownTestSuite() {
        // Taken down in the reverse order of the start, so the server never outlives the broker it
        // was pointed at. If the broker did not start, FServer is still null and deleting it does
        // nothing.
        delete FServer;
        FServer = nullptr;
        delete FBroker;
        FBroker = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(FServer && FServer->Running() && FBroker && FBroker->Running());
        // Connections left from the previous test are cut and waited out before the received
        // frames are cleared. In the other order a late frame of the old client could land in this
        // test's list and upset the exact comparisons of SentCommands.
        FServer->Drop();
        ProcessEventsUntil([] { return FServer->Clients().empty(); }, 2000);
        FServer->ClearReceived();
        // Each message becomes one line of text, kept in order of arrival, which the tests wait
        // for and compare as a whole. The watches are set before the client exists, so its first
        // connection message is recorded too.
        Recorder
            .Watch<TMsgMessengerConnected>([](const TMsgMessengerConnected& m) {
                return std::string("connected|") + (m.Value() ? "again" : "first");
            })
            .Watch<TMsgMessengerDisconnected>([](const TMsgMessengerDisconnected&) { return "disconnected"; })
            .Watch<TMsgLogin>([](const TMsgLogin& m) {
                return "login|" + m.Value<0>().UserId + "|" +
                       (m.Value<1>().IsLoginSuccess() ? "ok" : "refused");
            })
            .Watch<TMsgMessengerMsgListReceived>([](const TMsgMessengerMsgListReceived& m) {
                return "list|" + m.Value<0>() + "|" + m.Value<1>();
            })
            .Watch<TMsgCustomItemsLoaded>(
                [](const TMsgCustomItemsLoaded& m) { return "loaded|" + std::to_string(m.Value()); });
        Client = std::make_unique<TMessengerClientBase>(TMessengerClientTimings{2000, 30000, 200});
        Client->SetServerHost("127.0.0.1");
        // The client is only prepared here. It stays switched off so that a test can first attach
        // the login wiring or a callback and then activate it.
        Client->SetServerPort(static_cast<uint16_t>(FMessengerPort));
        Client->SetServerWebSocketParameter(jo::kAccountServerURLParameterText);
    }
    void TearDown() override { Client.reset(); }

    // Connects with the program's wiring and waits for the lists the login asks for.
    void ConnectAndLoad() {
        // The wiring comes before SetActive, so the login is in place by the time the connection
        // stands.
        WireMessengerLogin(*Client, [] { return DemoLogin(); });
        Client->SetActive(true);
        // Both lists are waited for, since they arrive in separate answers. A fatal assertion only
        // leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test
        // as well.
        ASSERT_TRUE(
            ProcessEventsUntil([] { return ExpertExItems().IsLoaded() && CompanyItems().Count() > 0; }));
    }

    // The commands the client sent, in order (pings left out).
    static std::vector<int> SentCommands() {
        std::vector<int> cmds;
        for (const std::string& text : FServer->ReceivedTexts()) {
            const TJson frame = TryParseJson(text);
            // A text that is no JSON object counts as -1 and stays in the result, so an exact
            // comparison fails on it. Pings are left out because their number depends on how long
            // a test takes.
            const int cmd = frame.is_object() ? JO::I(frame, "c") : -1;
            if (cmd != jo::kCmdPing) cmds.push_back(cmd);
        }
        return cmds;
    }
    // The data array "+" of the last frame of command ACmd the client sent.
    static TJson LastSentData(int ACmd) {
        // Later matches overwrite earlier ones, so the last frame wins. With no such frame, no "d"
        // or no "+" the result is a null value, which equals none of the arrays the tests expect.
        TJson found;
        for (const std::string& text : FServer->ReceivedTexts()) {
            const TJson frame = TryParseJson(text);
            if (frame.is_object() && JO::I(frame, "c") == ACmd) found = frame;
        }
        const TJson* data = found.is_object() ? JO::Find(found, "d") : nullptr;
        const TJson* items = data ? JO::Find(*data, "+") : nullptr;
        return items ? *items : TJson();
    }
    bool Recorded(const std::string& AText) const {
        // The whole line has to match, so "list|cp01|" is not found by a recorded
        // "list|cp01|exp01".
        for (const auto& text : Recorder.Texts())
            if (text == AText) return true;
        return false;
    }

    inline static int FMessengerPort = 0;
    inline static testkit::Mosquitto* FBroker = nullptr;
    inline static testkit::AccountServerControl* FServer = nullptr;
    testkit::MessageRecorder Recorder;
    std::unique_ptr<TMessengerClientBase> Client;
};

TEST_F(MessengerClientTest, FirstConnectIsAnnouncedAsNewAndEveryLaterOneAsAReconnection) {
    // No login is wired, so the recorder holds connection messages alone and the exact sequence
    // below can be compared.
    Client->SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Recorder.Count() >= 1; }));
    FServer->Drop();
    // Every drop adds two lines, "disconnected" and "connected|again", so the count to wait for
    // goes from 1 to 3 to 5.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Recorder.Count() >= 3; }));
    FServer->Drop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Recorder.Count() >= 5; }));
    const std::vector<std::string> expected = {"connected|first", "disconnected", "connected|again",
                                               "disconnected", "connected|again"};
    EXPECT_EQ(std::vector<std::string>(Recorder.Texts().begin(), Recorder.Texts().begin() + 5), expected);
    // The URL parameter of the account server's own session.
    const auto clients = FServer->Clients();
    // After two reconnections the server still sees a single client, so the dropped connections
    // have not piled up.
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(JO::S(clients[0], "path"), "/_VarnokAdmin_");
    EXPECT_EQ(JO::S(clients[0], "role"), "messenger");
}

TEST_F(MessengerClientTest, SuccessfulLoginAsksForTheCompaniesThenThePartnersAndLoadsTheLists) {
    // The capture starts before the connection, as the login answer is logged while ConnectAndLoad
    // runs.
    testkit::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(ConnectAndLoad());
    // The login answer is logged without the password it repeats.
    EXPECT_GE(log.Count("TMessengerClientBase.ProcessLogin|"), 1);
    EXPECT_EQ(log.Count("demo1234"), 0) << testing::PrintToString(log.Lines());
    // 101 is the login, 216 asks for the companies and 212 for the partners. The exact list also
    // rules out a request sent twice.
    EXPECT_EQ(SentCommands(), (std::vector<int>{101, 216, 212}));
    EXPECT_EQ(Client->LoginReq().UserId, "demo");
    EXPECT_EQ(Client->MyCpId(), "cp01");
    EXPECT_EQ(Client->MyCpIdEx(), "cp01");

    EXPECT_EQ(CompanyItems().NameById("cp02"), "한빛증권리서치");
    EXPECT_EQ(ExpertExItems().ExpName("exp01"), "이전문");
    EXPECT_EQ(ExpertExItems().Item("exp02")->Data().CpName, "바르녹투자연구소");
    EXPECT_EQ(CPExpertItems().GetCPExpertData("cp01", "exp02").ExpName, "최분석");
    // Only the path is compared, because the host and port in front of it come from the settings.
    EXPECT_NE(ExpertExItems().Item("exp01")->Data().IconLink.find("/Varnok/msg/icons/xp-exp01.png"),
              std::string::npos);
    EXPECT_NE(CompanyItems().Item("cp01")->Data().IconLink.find("/Varnok/msg/icons/cp-cp01.png"),
              std::string::npos);
    // The partner list announces 166 twice (once per batch) and 172 once it is marked loaded.
    std::vector<std::string> loaded;
    for (const auto& text : Recorder.Texts())
        if (text.rfind("loaded|", 0) == 0) loaded.push_back(text);
    // The exact order shows the company list (168) announced before anything of the partner list.
    EXPECT_EQ(loaded, (std::vector<std::string>{"loaded|168", "loaded|166", "loaded|166", "loaded|172"}));

    // The channel records a chat window is opened with.
    const TCPExpertData market = Client->GetCPExperData("cp01", "", TMessengerMsgType::mtMarketConditions);
    EXPECT_EQ(market.CpName, "바르녹투자연구소");
    EXPECT_TRUE(market.ExpId.empty());
    // A partner's channel is keyed by the partner alone: "cp01" is passed in, yet the record comes
    // back with an empty CpId. The market conditions channel above is the opposite case, with a
    // company and no ExpId.
    const TCPExpertData partner = Client->GetCPExperData("cp01", "exp02", TMessengerMsgType::mtExpert);
    EXPECT_EQ(partner.ExpName, "최분석");
    EXPECT_TRUE(partner.CpId.empty());
    // An unknown partner or the type mtNone gives a record that is not valid, so a caller has to
    // ask IsValid before using it.
    EXPECT_FALSE(Client->GetCPExperData("cp01", "nobody", TMessengerMsgType::mtExpert).IsValid());
    EXPECT_FALSE(Client->GetCPExperData("cp01", "exp01", TMessengerMsgType::mtNone).IsValid());
}

TEST_F(MessengerClientTest, RefusedLoginAsksForNoList) {
    WireMessengerLogin(*Client, [] { return DemoLogin("wrong"); });
    Client->SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Recorded("login|demo|refused"); }));
    // The refusal has been announced, but a list request sent after it could still be on its way.
    // The extra 300 ms let it reach the server before the commands are compared.
    RunEventsFor(300);
    EXPECT_EQ(SentCommands(), (std::vector<int>{101}));
    EXPECT_FALSE(ExpertExItems().IsLoaded());
}

TEST_F(MessengerClientTest, DuplicateLoginShowsTheNoticeAndEndsTheProgram) {
    // The fakes take the place of the message box and the program's exit, so the test can count
    // both and carry on after them.
    testkit::FakeDialogs dialogs;
    testkit::FakeAppExit appExit;
    int terminated = 0;
    Client->OnAppTerminate = [&] { ++terminated; };
    ASSERT_NO_FATAL_FAILURE(ConnectAndLoad());
    // The login has to be complete first, since the server finds the session to kick by its user.
    // The answer 1 says that exactly one session was told.
    ASSERT_EQ(JO::I(FServer->Call({{"op", "kick"}, {"user", "demo"}}), "sent"), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return appExit.Count > 0; }));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Msg, "다른 장치에서 로그인하였습니다.");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "알림");
    EXPECT_EQ(dialogs.Boxes[0].Milliseconds, 5000u);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(appExit.Count, 1);
    // Switched off: it does not come back.
    EXPECT_FALSE(Client->Active());
    // A client that still tried to reconnect would show up in the server's list within this wait.
    RunEventsFor(600);
    EXPECT_TRUE(FServer->Clients().empty());
}

TEST_F(MessengerClientTest, ListAnswersFillTheCacheAndAreAnnouncedEvenWhenEmpty) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndLoad());
    TMessengerMsgItemsCore& cache = GetMessengerMsgItemsCore();
    // Emptied after the login, so that the two messages counted below can come only from this
    // request.
    cache.Clear();

    Client->SendReqMsgList("", "exp01");
    ASSERT_TRUE(ProcessEventsUntil([&] { return Recorded("list||exp01"); }));
    std::vector<int64_t> ids;
    // With false as the third argument the messages come with the higher id first, which the
    // comparison of ids[0] and ids[1] relies on.
    cache.Iterate("", "exp01", false, [&](const auto&, const auto&, const TMessengerMsg& AMsg, bool&) {
        ids.push_back(AMsg.InfoData.MsgId);
        EXPECT_EQ(AMsg.InfoData.ChName, "이전문");
    });
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_GT(ids[0], ids[1]);
    // 2147483648 is one more than a signed 32-bit integer holds, so an id cut to 32 bits on its
    // way would not pass.
    EXPECT_GT(ids[1], int64_t{1} << 31);

    struct Case {
        const char* Name;
        TJson Frame;
        const char* Announced;  // nullptr: nothing
        size_t Stored;          // messages of channel cpX|| afterwards
    };
    TMessengerMsg good;
    // 5000000000 does not fit into 32 bits either, signed or unsigned.
    good.InfoData.MsgId = 5000000000;
    good.InfoData.CpId = "cpX";
    // What decides about the announcement is the data object "d": with it, even without any "+",
    // the list is announced under its two ids; without it nothing happens. A row that is too short
    // costs only itself, and the good row after it is stored.
    const std::vector<Case> cases = {
        {"no messages",
         {{"c", 2104}, {"d", {{"cp_id", "cpX"}, {"ch_id", ""}, {"+", TJson::array()}}}},
         "list|cpX|",
         0},
        {"no rows at all", {{"c", 2104}, {"d", {{"cp_id", "cpX"}, {"ch_id", "y"}}}}, "list|cpX|y", 0},
        {"no data", {{"c", 2104}}, nullptr, 0},
        {"a short row is skipped",
         {{"c", 2104}, {"d", {{"cp_id", "cpX"}, {"ch_id", ""}, {"+", {TJson::array({1, 2}), good.ToJA()}}}}},
         "list|cpX|",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        cache.Clear();
        Recorder.Clear();
        // Push returns the number of clients reached, so 1 means that the frame went to the client
        // under test.
        ASSERT_EQ(FServer->Push(c.Frame), 1);
        // A later frame shows that this one has been handled.
        FServer->Push({{"c", 2104}, {"d", {{"cp_id", "mark"}, {"ch_id", ""}}}});
        // The "no data" case announces nothing that could be waited for, so the mark ends the wait
        // in all cases alike. Frames of one connection arrive in the order they were pushed.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Recorded("list|mark|"); }));
        // No recorded line reads "-", so a case without an announcement compares false with false;
        // the count in the next check then shows that nothing but the mark came in.
        EXPECT_EQ(Recorded(c.Announced ? c.Announced : "-"), c.Announced != nullptr);
        EXPECT_EQ(Recorder.Count(), c.Announced ? 2u : 1u);
        EXPECT_EQ(cache.Count("cpX", ""), c.Stored);
    }
}

TEST_F(MessengerClientTest, AListAsksFromFiveDaysBeforeTodayAsUtcText) {
    // The clock is set before the client connects. The days are counted back from the date and not
    // from the moment: 10 May 09:30 gives 5 May 00:00, and the 09:30 is dropped.
    testkit::FakeClock clock(EncodeDateTime(2024, 5, 10, 9, 30, 0));
    ASSERT_NO_FATAL_FAILURE(ConnectAndLoad());
    Client->SendReqMsgList("cp01", "");
    // Once the answer is here the request must have reached the server, so LastSentData finds it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Recorded("list|cp01|"); }));
    // 5 May 00:00 in Seoul is 4 May 15:00 UTC.
    EXPECT_EQ(LastSentData(TMessengerClientBase::kCmdMsgList),
              TJson::array({"cp01", "", "2024-05-04T15:00:00.000Z"}));
}

TEST_F(MessengerClientTest, BadAnswersAreIgnoredAndARefusedPartnerListStillCountsAsLoaded) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndLoad());
    const size_t companies = CompanyItems().Count();
    const TLoginResp login = Client->LoginResp();
    // Loading has already recorded a "loaded|172". Without this the wait below would end at once,
    // before any of the bad answers was handled.
    Recorder.Clear();
    // In turn: a login answer that is no JSON, an empty one, a partner list cut short, a company
    // list that is an array where an object is expected, and one whose "result" is a text and not
    // a boolean. The last carries a usable row, cpZ, which must not get into the list.
    const std::vector<TJson> ignored = {
        {{"c", 101}, {"t", "not json"}},
        {{"c", 101}, {"t", ""}},
        {{"c", 213}, {"t", "[1,2"}},
        {{"c", 217}, {"t", "[1,2]"}},
        {{"c", 217}, {"t", R"({"result":"yes","+":[{"ID":"cpZ","NAME":"Z"}]})"}},
    };
    for (const TJson& frame : ignored) FServer->Push(frame);
    // The refused partner list is pushed last, and its announcement shows that the frames before
    // it have been handled as well.
    FServer->Push({{"c", 213}, {"t", R"({"result":false})"}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return Recorded("loaded|172"); }));
    EXPECT_EQ(CompanyItems().Count(), companies);
    EXPECT_FALSE(CompanyItems().Item("cpZ"));
    EXPECT_EQ(Client->LoginResp().UserId, login.UserId);
    // A refused answer keeps both partner lists and still announces them.
    EXPECT_EQ(ExpertExItems().ExpName("exp01"), "이전문");
    EXPECT_EQ(CPExpertItems().GetCPExpertData("cp01", "exp01").ExpName, "이전문");
    EXPECT_TRUE(ExpertExItems().IsLoaded());
    EXPECT_TRUE(Client->IsConnected());
}

TEST_F(MessengerClientTest, SentAndDeletedMessagesComeBackThroughTheBroker) {
    // The sink and the broker connection stand before anything is sent, as a message published
    // earlier would not reach this test.
    InstallMessengerMsgSink();
    TMessengerMQTTClient mq(FBroker->HostPort());
    mq.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return mq.IsConnected(); }));
    ASSERT_NO_FATAL_FAILURE(ConnectAndLoad());
    RunEventsFor(200);  // the broker connection's subscriptions settle
    // These watches join the ones from SetUp and write into the same list of lines.
    Recorder
        .Watch<TMsgMessengerMsgAdded>([](const TMsgMessengerMsgAdded& m) {
            return "added|" + m.Value<1>().InfoData.ChId + "|" + m.Value<1>().MsgData.Title;
        })
        .Watch<TMsgMessengerMsgDelete>([](const TMsgMessengerMsgDelete& m) {
            return "deleted|" + m.Value().ChId + "|" + std::to_string(m.Value().MsgId);
        });

    // Neither an id nor a channel name is set here. The checks below find both on the stored copy,
    // so they were added on the way through the server.
    TMessengerMsg msg;
    msg.InfoData.ChId = "exp02";
    msg.InfoData.MsgType = TMessengerMsgType::mtExpert;
    msg.MsgData.Title = "오후장 전략";
    msg.MsgData.Body = "오후장 전략";
    Client->SendMsg(msg.ToJA());
    ASSERT_TRUE(ProcessEventsUntil([&] { return Recorded("added|exp02|오후장 전략"); }));
    // With true as the last argument the newest message comes last. The array is the test's own
    // copy, so "added" can still be read after the message has left the cache.
    const auto stored = GetMessengerMsgItemsCore().GetMsgArray("", "exp02", true);
    ASSERT_FALSE(stored.empty());
    const TMessengerMsg& added = stored.back();
    EXPECT_GT(added.InfoData.MsgId, int64_t{1} << 31);
    EXPECT_EQ(added.InfoData.ChName, "최분석");

    // The channel may hold other messages too, so the deletion is measured as a difference of one.
    const size_t before = GetMessengerMsgItemsCore().Count("", "exp02");
    Client->SendReqMsgDelete("", "exp02", added.InfoData.MsgId);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return Recorded("deleted|exp02|" + std::to_string(added.InfoData.MsgId)); }));
    EXPECT_EQ(GetMessengerMsgItemsCore().Count("", "exp02"), before - 1);
    EXPECT_EQ(LastSentData(TMessengerClientBase::kCmdMsgDelete),
              TJson::array({"", "exp02", added.InfoData.MsgId}));
}

// The icon links are checked once each with the content server; one it does not confirm gives the
// default icon for the rest of the run.
TEST(MessengerIconLinkTest, ConfirmedLinksStayAndUnconfirmedOnesBecomeTheDefaultIcon) {
    testkit::LocalServer content;
    // Port 0 lets the system choose a free port, which Port() tells once the server runs.
    ASSERT_TRUE(content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
        << content.Output();
    // A reference into the settings themselves: assigning to it moves the content server for the
    // links made afterwards, which the second half of the test uses.
    TJson& servers = MySettings().JO()["Servers"];
    servers["ContentServer"] = "127.0.0.1:" + std::to_string(content.Port());
    TMessengerClientBase up;
    const std::string base = "http://127.0.0.1:" + std::to_string(content.Port()) + "/Varnok/msg/icons/";
    // The first call returns the partner's own link at once, before the server has confirmed it.
    // Without an id there is nothing to look up, so the kind's default comes straight away.
    EXPECT_EQ(up.GetExpertIconLinkFinal("exp01"), base + "xp-exp01.png");
    EXPECT_EQ(up.GetCpIconLinkFinal(""), base + "cp.png");
    // Time for the check to come back; a link wrongly taken as unconfirmed would have turned into
    // xp.png by the next line.
    RunEventsFor(testkit::ScaledMs(300));
    EXPECT_EQ(up.GetExpertIconLinkFinal("cp01", "exp01"), base + "xp-exp01.png");

    // Nothing answers on that port: every link falls back to its kind's default.
    const int closed = testkit::FreeTcpPort();
    servers["ContentServer"] = "127.0.0.1:" + std::to_string(closed);
    const std::string gone = "http://127.0.0.1:" + std::to_string(closed) + "/Varnok/msg/icons/";
    TMessengerClientBase down;
    // Again the first answers are the unchecked links, although nothing listens on the port.
    EXPECT_EQ(down.GetCpIconLinkFinal("cp01"), gone + "cp-cp01.png");
    EXPECT_EQ(down.GetExpertIconLinkFinal("exp02"), gone + "xp-exp02.png");
    // The getters are asked again and again until the failed checks have come in. Each kind has a
    // default of its own: cp.png for a company, xp.png for a partner.
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return down.GetCpIconLinkFinal("cp01") == gone + "cp.png" &&
               down.GetExpertIconLinkFinal("exp02") == gone + "xp.png";
    }));
    EXPECT_EQ(TMessengerClientBase::GetMarketConditionsIconLink(), gone + "mc.png");
}

}  // namespace
}  // namespace varnok
