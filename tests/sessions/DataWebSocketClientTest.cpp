#include <gtest/gtest.h>

#include <QTcpServer>
#include <algorithm>
#include <functional>
#include <memory>

#include "LinearTime.h"
#include "LinkServers.h"
#include "foundation/LoginTypes.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "kit/DataServerControl.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "sessions/ProtoClient.h"
#include "sessions/Protocols.h"

using namespace varnok;
using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

namespace {

using TStrings = std::vector<std::string>;

// What a client reported, in order.
struct ClientEvents {
    TStrings List;
    int Connects = 0;
    int Disconnects = 0;
    TStrings Errors;
    TJson LastLoginResp;

    void Attach(TDataWebSocketClient& AClient) {
        AClient.OnConnect = [this] {
            ++Connects;
            List.push_back("connect");
        };
        AClient.OnDisconnect = [this](int) {
            ++Disconnects;
            List.push_back("disconnect");
        };
        AClient.OnError = [this](const std::string& AError) { Errors.push_back(AError); };
        AClient.OnCmd = [this](const std::string&, const TJson&, int32_t ACmd, const TJson& ADataJA) {
            if (ACmd == ProtoCmd::LoginResp) LastLoginResp = ADataJA;
            List.push_back("cmd " + std::to_string(ACmd) + " " + JsonToText(ADataJA));
        };
        AClient.OnCmdChannel = [this](const std::string&, const TJson&, int32_t AChannelCmd,
                                      const std::string& AId, int32_t ADataCmd, const TJson&) {
            List.push_back("channel " + std::to_string(AChannelCmd) + " " + AId + " " +
                           std::to_string(ADataCmd));
        };
        AClient.OnCmdChannelPublish = [this](const std::string&, const TJson&, const std::string& AId,
                                             int32_t ADataCmd, const TJson& ADataJA) {
            List.push_back("publish " + AId + " " + std::to_string(ADataCmd) + " " + JsonToText(ADataJA));
        };
    }
};

// Log lines written while it lives, as "tag>line".
struct LogCapture {
    TStrings Lines;
    LogCapture() {
        MyDebug().OnLog = [this](const void*, int, const std::string& AMessage, const std::string& ATag) {
            Lines.push_back(ATag + ">" + AMessage);
        };
    }
    ~LogCapture() { MyDebug().OnLog = nullptr; }
    int CountStarting(const std::string& APrefix) const {
        int n = 0;
        for (const auto& l : Lines)
            if (l.rfind(APrefix, 0) == 0) ++n;
        return n;
    }
};

// Short intervals so that time-outs and reconnects happen within a test's patience.
TWebSocketTimings FastTimings() {
    TWebSocketTimings t;
    t.ConnectTimeoutMs = 2000;
    t.HeartBeatIntervalMs = 60000;
    t.HeartBeatTimeoutMs = 15000;
    t.ReconnectIntervalMs = 100;
    return t;
}

class DataServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FServer.StartPython("dataserver.py",
                                        {"--user", "kim:pw", "--user", "lee:pw2", "--min-version", "1.0"}))
            << FServer.Output();
        ASSERT_TRUE(FControl.Open(FServer.Port()));
    }

    void Configure(TDataWebSocketClient& AClient) {
        AClient.SetServerAddress("127.0.0.1:" + std::to_string(FServer.Port()));
        AClient.FURLParameterText = "$Varnok$";
        AClient.Timings = FastTimings();
    }

    std::unique_ptr<TWSClient> Connected(ClientEvents& AEvents) {
        auto client = std::make_unique<TWSClient>();
        Configure(*client);
        AEvents.Attach(*client);
        client->SetActive(true);
        EXPECT_TRUE(ProcessEventsUntil([&] { return client->IsConnnected(); }));
        return client;
    }

    bool WaitReceived(size_t ACount) {
        return ProcessEventsUntil([&] { return FControl.Received().size() >= ACount; });
    }

    testkit::LocalServer FServer;
    testkit::DataServerControl FControl;
};

TLoginRespWS Login(TWSClient& AClient, ClientEvents& AEvents, const TLoginReqWS& AReq) {
    AEvents.LastLoginResp = nullptr;
    AClient.SendLoginReq(AReq);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !AEvents.LastLoginResp.is_null(); }));
    TLoginRespWS resp;
    resp.FromJA(AEvents.LastLoginResp);
    return resp;
}

}  // namespace

TEST_F(DataServerTest, ConnectsToTheConfiguredResource) {
    TWSClient client;
    EXPECT_EQ(client.URL(), "ws://127.0.0.1:19011/$Varnok$");
    client.SetServerAddress("example.org:8000");
    EXPECT_EQ(client.URL(), "ws://example.org:8000/$Varnok$");
    client.SetServerAddress("data.example.org");  // no port: the data server's default address
    EXPECT_EQ(client.URL(), "ws://127.0.0.1:19011/$Varnok$");

    // a resource the server does not know is refused: the client keeps trying, never connected
    ClientEvents events;
    Configure(client);
    client.FURLParameterText = "/WS";
    events.Attach(client);
    client.SetActive(true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return events.Errors.size() >= 2; }));
    EXPECT_EQ(events.Connects, 0);
    client.SetActive(false);

    client.FURLParameterText = "$Varnok$";
    client.SetActive(true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }));
    EXPECT_EQ(FControl.ClientCount(), 1);
}

TEST_F(DataServerTest, LoginRoundTrip) {
    using F = TLoginResultWSFailType;
    ClientEvents ev1, ev2;
    auto c1 = Connected(ev1);
    struct Case {
        const char* Pwd;
        const char* Version;
        bool Success;
        F Fail;
    };
    for (const Case& c :
         {Case{"bad", "1.0.0", false, F::lfInvaild}, Case{"pw", "0.9.9", false, F::lfVersionInvalid},
          Case{"pw", "1.0.0", true, F::lfNone}}) {
        const auto resp = Login(*c1, ev1, TLoginReqWS::Create("kim", c.Pwd, false, "{G-1}", c.Version, 0));
        EXPECT_EQ(resp.IsLoginSuccess(), c.Success) << c.Pwd << " " << c.Version;
        EXPECT_EQ(resp.LoginResultFailType, c.Fail) << c.Pwd << " " << c.Version;
        EXPECT_EQ(resp.LoginId, "kim");
        EXPECT_EQ(resp.LoginPwd, c.Pwd);
    }
    // the request went out with ForceLogin as a JSON Boolean
    const TStrings received = FControl.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), R"([290,["kim","pw",false,"{G-1}","1.0.0",0]])");

    // the same user on a second connection: refused, then accepted when forced; the first is told
    auto c2 = Connected(ev2);
    auto resp = Login(*c2, ev2, TLoginReqWS::Create("kim", "pw", false, "{G-2}", "1.0.0", 0));
    EXPECT_FALSE(resp.IsLoginSuccess());
    EXPECT_EQ(resp.LoginResultFailType, F::lfAlreadExists);
    resp = Login(*c2, ev2, TLoginReqWS::Create("kim", "pw", true, "{G-2}", "1.0.0", 0));
    EXPECT_TRUE(resp.IsLoginSuccess());
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return std::find(ev1.List.begin(), ev1.List.end(), "cmd 294 []") != ev1.List.end(); }));
}

TEST_F(DataServerTest, ClassifiesPlainAndChannelFrames) {
    ClientEvents ev;
    auto client = Connected(ev);
    ev.List.clear();
    // ignored: too short, no command, a channel command without data, a blank before "["
    for (const char* text : {"[5]", "[0,[]]", "[-1,[]]", R"([3,"CS",24])", "[2,[]]", " [24,[]]", "[1,2"})
        FControl.PushText(text);
    FControl.Push(ParseJson(R"([24,[1,"005930",[]],"u1"])"));
    FControl.Push(ParseJson(R"([3,"SYS",260,["bye"]])"));
    FControl.Push(ParseJson(R"([1,"X",0,[]])"));
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.List.size() >= 4; }));
    EXPECT_EQ(ev.List, (TStrings{R"(cmd 24 [1,"005930",[]])", R"(publish SYS 260 ["bye"])",
                                 "channel 3 SYS 260", "channel 1 X 0"}));
    // a subscribe from the server registers the channel, an unsubscribe takes it out
    EXPECT_TRUE(client->ClientChannel().Exists("X"));
    FControl.Push(ParseJson(R"([2,"X",0,[]])"));
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.List.size() >= 5; }));
    EXPECT_FALSE(client->ClientChannel().Exists("X"));
}

TEST_F(DataServerTest, MalformedFramesAreLoggedAndDropped) {
    ClientEvents ev;
    auto client = Connected(ev);
    auto plain = client->OnCmd;
    client->OnCmd = [plain](const std::string& t, const TJson& p, int32_t c, const TJson& d) {
        if (c == 99) throw std::runtime_error("handler failed");
        plain(t, p, c, d);
    };
    LogCapture log;
    ev.List.clear();
    FControl.PushText("[24,[1,]");           // not JSON
    FControl.PushText(R"({"c":24})");        // not a JSON array: the first character tells
    FControl.PushText("안녕 [24,[]]");       // nor this
    FControl.PushText(R"([24,"x"])");        // data of the wrong kind
    FControl.PushText(R"([3,"CS",24,{}])");  // channel data of the wrong kind
    FControl.Push(ParseJson("[99,[]]"));     // the handler raises
    FControl.Push(ParseJson(R"([24,["ok"]])"));
    EXPECT_TRUE(ProcessEventsUntil([&] { return !ev.List.empty(); }));
    EXPECT_EQ(ev.List, (TStrings{R"(cmd 24 ["ok"])"}));
    EXPECT_TRUE(client->IsConnnected());
    // Every frame dropped is told once, with the link it came on.
    const std::string link =
        "TMyWebSocketClient.ProcessRecvText|DataServer|127.0.0.1:" + std::to_string(FServer.Port());
    EXPECT_EQ(log.CountStarting("Exception>TMyWebSocketClient.ProcessRecvText|"), 3);
    EXPECT_EQ(log.CountStarting(">TMyWebSocketClient.ProcessRecvText|"), 3);
    EXPECT_EQ(log.CountStarting("Exception>" + link + "|[json.exception.parse_error."), 1);
    EXPECT_EQ(log.CountStarting("Exception>" + link + R"(|Frame is not a JSON array|{"c":24})"), 1);
    EXPECT_EQ(log.CountStarting("Exception>" + link + "|Frame is not a JSON array|안녕 [24,[]]"), 1);
    EXPECT_EQ(log.CountStarting("Exception>TMyWebSocketClient.ProcessProtocol|"), 3);
    EXPECT_EQ(log.CountStarting("Exception>TMyWebSocketClient.ProcessProtocol|DataServer|127.0.0.1:" +
                                std::to_string(FServer.Port()) + "|handler failed"),
              1);
}

// A frame holding an object of 250,000 members (some 3 MB, as a server may send by fault) is read in time
// linear in its size: the process's CPU time for it, the server's sending aside, against that for a frame an
// eighth as wide read in the same run (JsonReadBench holds the reading itself to half a second); and the
// frame after it follows at once. One of 100,000 members with a key written with a \u escape, which leaves
// the text to the general parser, is read in time linear in its size too.
TEST_F(DataServerTest, AWideFrameIsReadInTimeLinearInItsSizeAndTheNextOneFollows) {
    ClientEvents ev;
    auto client = Connected(ev);
    TStrings cmds;
    client->OnCmd = [&](const std::string&, const TJson&, int32_t ACmd, const TJson& AData) {
        const bool wide = JA::Count(AData) == 1 && AData[0].is_object();
        cmds.push_back(std::to_string(ACmd) + " " +
                       (wide ? std::to_string(AData[0].size()) + " members, first " + AData[0].begin().key()
                             : JsonToText(AData)));
    };
    // The CPU time of a frame and the one after it, from the push to the handler's second call; what the
    // handler was given in ARead. Negative when they did not come.
    const auto cpuOf = [&](const std::string& AFrame, TStrings& ARead) {
        cmds.clear();
        const double start = testkit::ProcessCpuMs();
        if (FControl.PushText(AFrame) != 1 || FControl.PushText(R"([24,["ok"]])") != 1) return -1.0;
        // Only against a hang: the time is judged by the ratio below.
        if (!ProcessEventsUntil([&] { return cmds.size() >= 2; }, 30000)) return -1.0;
        ARead = cmds;
        return testkit::ProcessCpuMs() - start;
    };
    struct Case {
        const char* Name;
        std::function<std::string(size_t)> Frame;  // the frame with an object of so many members
        size_t Members;
        std::string Read;  // what the handler is given of the widest
    };
    const Case cases[] = {
        {"250,000 members",
         [](size_t AMembers) { return "[24,[" + testkit::WideDigitsObjectText(AMembers) + "]]"; }, 250000,
         "24 250000 members, first m0"},
        {"100,000 members, one key escaped",
         [](size_t AMembers) {
             return R"([24,[{"\u0041":0,)" + testkit::WideObjectText(AMembers).substr(1) + "]]";
         },
         100000, "24 100001 members, first A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string narrow = c.Frame(c.Members / 8);
        const std::string wide = c.Frame(c.Members);
        ASSERT_LT(wide.size(), kMaxFrameSize);
        TStrings read;
        const double before = cpuOf(narrow, read);
        const double wideMs = cpuOf(wide, read);
        ASSERT_GE(wideMs, 0);
        EXPECT_EQ(read, (TStrings{c.Read, R"(24 ["ok"])"}));
        const double after = cpuOf(narrow, read);
        ASSERT_GE(std::min(before, after), 0);
        EXPECT_TRUE(testkit::GrowsLinearly(
            before, wideMs, after, static_cast<double>(wide.size()) / static_cast<double>(narrow.size())));
    }
    EXPECT_TRUE(client->IsConnnected());
    EXPECT_EQ(ev.Disconnects, 0);
}

TEST_F(DataServerTest, ReconnectsAndSubscribesItsChannelsAgain) {
    ClientEvents ev;
    auto client = Connected(ev);
    client->SendChannelSubscribe("A");
    client->SendChannelSubscribe("B");
    EXPECT_TRUE(ProcessEventsUntil([&] { return FControl.NewestClientChannels() == TStrings{"A", "B"}; }));

    // the owner's connect handler runs before the channels are subscribed again
    client->OnConnect = [&] {
        ++ev.Connects;
        client->SendReqStockItems();
    };
    EXPECT_EQ(FControl.Drop(500), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.Disconnects == 1; }));
    FControl.Clear();
    // while down nothing goes out; the registry still changes
    EXPECT_FALSE(client->IsConnnected());
    client->SendReqSPItems();
    client->SendCmd(ProtoCmd::ReqStockItemsSimple, nullptr);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgSendCmd(ProtoCmd::ReqWhiteCL, TJson::array()));
    client->SendChannelSubscribe("C");
    client->SendChannelUnsubscribe("A");
    EXPECT_EQ(client->ClientChannel().List(), (TStrings{"B", "C"}));

    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.Connects == 2; }));
    EXPECT_TRUE(WaitReceived(3));
    // newest registration first
    EXPECT_EQ(FControl.Received(), (TStrings{"[20,[]]", R"([1,"C",0,[]])", R"([1,"B",0,[]])"}));
    EXPECT_EQ(FControl.NewestClientChannels(), (TStrings{"C", "B"}));
    EXPECT_EQ(FControl.ClientCount(), 1);
}

TEST_F(DataServerTest, AbortedConnectionIsAlsoReconnected) {
    ClientEvents ev;
    auto client = Connected(ev);
    client->SendChannelSubscribe("RS|005930");
    EXPECT_EQ(FControl.Drop(0, true), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.Connects == 2 && client->IsConnnected(); }));
    EXPECT_EQ(ev.Disconnects, 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return FControl.NewestClientChannels() == TStrings{"RS|005930"}; }));
}

// The link's lines about its connection name the link and its server as the other links' do, one line
// an event: the connection, its loss (with the close code and the error that caused it), each attempt
// that failed (with its cause).
TEST_F(DataServerTest, ItsConnectionLinesNameTheLinkAndTheServerOneLineAnEvent) {
    testkit::LogCapture log;
    const std::string place = "DataServer|127.0.0.1:" + std::to_string(FServer.Port());
    ClientEvents ev;
    auto client = Connected(ev);
    EXPECT_EQ(log.CountPrefix(">=======> 소켓 연결|" + place), 1) << testing::PrintToString(log.Lines());
    EXPECT_EQ(FControl.Drop(0, true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return ev.Connects == 2 && client->IsConnnected(); }));
    EXPECT_EQ(log.CountPrefix(">=======> 소켓 연결 해제|" + place + "|Code="), 1)
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(log.CountPrefix(">=======> 소켓 연결|" + place), 2);
    EXPECT_EQ(log.Count("소켓 에러"), 0) << "the loss's error is told in its one line";
    client->SetActive(false);
    log.Clear();

    // A port where nobody listens: one line for each attempt, with the socket's own cause.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const std::string closed = "127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();
    ClientEvents refused;
    TWSClient retried;
    retried.SetServerAddress(closed);
    retried.Timings.ReconnectIntervalMs = 50;
    refused.Attach(retried);
    retried.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return refused.Errors.size() >= 3; }, 3000));
    retried.SetActive(false);
    EXPECT_EQ(log.CountPrefix(">=======> 소켓 에러|DataServer|" + closed + "|Error="),
              static_cast<int>(refused.Errors.size()))
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(log.Count("time-out"), 0) << testing::PrintToString(log.Lines());
}

TEST_F(DataServerTest, KeepAliveDropsAHangingLink) {
    ClientEvents ev;
    auto client = std::make_unique<TWSClient>();
    Configure(*client);
    client->Timings.HeartBeatIntervalMs = 100;
    client->Timings.HeartBeatTimeoutMs = 300;
    ev.Attach(*client);
    client->SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client->IsConnnected(); }));
    // pings are answered while the server reads
    testkit::RunEventsFor(500);
    EXPECT_EQ(ev.Disconnects, 0);

    FControl.Freeze(true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.Disconnects == 1; }, 3000));
    EXPECT_FALSE(client->IsConnnected());
    EXPECT_FALSE(ev.Errors.empty());
    FControl.Freeze(false);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.Connects >= 2 && client->IsConnnected(); }, 5000));
}

TEST_F(DataServerTest, StartStopAndFramesQueuedBeforeAStop) {
    struct Exposed : TWSClient {
        using TDataWebSocketClient::DoMessage;
    };
    ClientEvents ev;
    Exposed client;
    Configure(client);
    ev.Attach(client);
    client.SetActive(false);  // inactive already: nothing
    client.SetActive(true);
    client.SetActive(true);  // once
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }));
    testkit::RunEventsFor(200);
    EXPECT_EQ(FControl.ClientCount(), 1);
    EXPECT_EQ(ev.Connects, 1);

    // handled in a later turn of the loop, not inside the socket event
    ev.List.clear();
    client.DoMessage("[24,[]]");
    EXPECT_TRUE(ev.List.empty());
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.List.size() == 1; }));

    // a frame waiting for its turn when the link stops is dropped
    client.DoMessage("[24,[1]]");
    client.SetActive(false);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.Disconnects == 1; }));
    EXPECT_EQ(ev.List, (TStrings{"cmd 24 []", "disconnect"}));
    // stopped: no reconnect
    testkit::RunEventsFor(300);
    EXPECT_EQ(ev.Connects, 1);
    EXPECT_EQ(FControl.ClientCount(), 0);
}

TEST_F(DataServerTest, ChannelCommandsSentDirectlyOrByMessageAreNotRegistered) {
    ClientEvents ev;
    TWSClient offline;
    // not connected: nothing is sent and nothing registered
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgSendCmdChannelSubscribe("M", 0, nullptr));
    EXPECT_EQ(offline.ClientChannel().Count(), 0u);
    // registered while disconnected, taken out again
    offline.SendChannelSubscribe("P");
    EXPECT_TRUE(offline.ClientChannel().Exists("P"));
    offline.SendChannelUnsubscribe("P");
    EXPECT_FALSE(offline.ClientChannel().Exists("P"));

    auto client = Connected(ev);
    client->SendChannelCmd(ProtoCmd::ChannelSubscribe, "Y", 0, nullptr);
    EXPECT_FALSE(client->ClientChannel().Exists("Y"));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgSendCmdChannelUnsubscribe("Z", 0, nullptr));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgSendCmdChannel(3, "Q", 40, TJson::array({1})));
    EXPECT_EQ(client->ClientChannel().Count(), 0u);
    EXPECT_TRUE(WaitReceived(3));
    EXPECT_EQ(FControl.Received(), (TStrings{R"([1,"Y",0,[]])", R"([2,"Z",0,[]])", R"([3,"Q",40,[1]])"}));
}

TEST_F(DataServerTest, ProtoClientSenders) {
    TProtoClient pc;
    Configure(pc.WSClient());
    bool fast = false;
    auto& stores = pc.Stores();
    stores.StockCodes = [] { return TStrings{"005930", "000660", "035720"}; };
    stores.StockInfo = [](const std::string& ACode) -> std::optional<TStockRequestInfo> {
        if (ACode == "005930") return TStockRequestInfo{0, 45356.25};
        if (ACode == "000660") return TStockRequestInfo{71000, 45356.5};
        return std::nullopt;
    };
    stores.DailySPItemsJA = [] { return ParseJson(R"([["005930",[]]])"); };
    stores.SPLogicItemsJA = [] { return ParseJson("[[1]]"); };
    stores.FastChannel = [&] { return fast; };

    // not active: nothing
    pc.SendReqStockItems();
    pc.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return pc.IsConnected(); }));
    EXPECT_TRUE(pc.Active());

    const TDateTime t = EncodeDateTime(2024, 3, 5, 9, 0, 0, 5);
    pc.SendReqDailySPItemAll();
    pc.SendReqStockItemSimple("005930");
    pc.SendReqStockItemSimple("000660");
    pc.SendReqStockItemSimple("999999");  // unknown: nothing
    pc.WSClient().SendDataItems(16);
    pc.WSClient().SendDataItems(60);  // nothing
    pc.SendCmdKWFilterStockItemsReq(TStrings{});
    pc.SendCmdKWFilterStockItemsReq(TStrings{"e1", "e2"});
    pc.SendReqTime(t);
    pc.SendLoginReq(TLoginReqWS::Create("kim", "pw", true, "g", "1.0", 0));
    pc.SendSPLogicItems();
    pc.SendVPLogicItems();  // no store hook: nothing
    pc.SendStockItems(nullptr);
    pc.SendStockItemChange(TItemChangeType::icUpdate, "005930", nullptr);  // nothing
    pc.SendReqMarketTimeTypeUpdate(4, ParseJson("[1,2,3]"));
    pc.SendLogout("kim");
    pc.SendCmd(ProtoCmd::ReqMarketStatusData, nullptr);
    pc.SendProtocol("[230,[\"x\",1]]");
    pc.WSClient().SendChannelSubscribeCheData("005930");
    fast = true;
    pc.WSClient().SendChannelSubscribeCheData("005930");
    const TStrings expected{
        R"([194,[16,"005930",0]])",
        R"([194,[16,"000660",0]])",
        R"([194,[16,"035720",1]])",
        R"([29,["005930"]])",
        R"([29,["000660",45356.5]])",
        R"([192,[16,[["005930",[]]]]])",
        "[190,[242,0,[]]]",
        R"([190,[242,0,["e1","e2"]]])",
        R"([330,["2024-03-05T00:00:00.005Z"]])",
        R"([290,["kim","pw",true,"g","1.0",0]])",
        "[152,[[1]]]",
        "[22,[]]",
        "[342,[4,[1,2,3]]]",
        R"([354,["kim"]])",
        "[170,[]]",
        R"([230,["x",1]])",
        R"([1,"SC|005930",0,[]])",
        R"([1,"FC|005930",0,[]])",
    };
    EXPECT_TRUE(WaitReceived(expected.size()));
    testkit::RunEventsFor(100);
    EXPECT_EQ(FControl.Received(), expected);
    EXPECT_EQ(pc.WSClient().ClientChannel().List(), (TStrings{"SC|005930", "FC|005930"}));

    // stopped: whether or not the socket has finished closing, nothing more goes out
    FControl.Clear();
    pc.SetActive(false);
    EXPECT_FALSE(pc.Active());
    pc.SendReqStockItems();
    EXPECT_TRUE(ProcessEventsUntil([&] { return !pc.IsConnected(); }));
    EXPECT_TRUE(FControl.Received().empty());
}

// A window's requests and the login made while the data server's link is down wait for it and go once
// when it is back; a newer login takes the place of a waiting one, with a line; what the program sends of
// its own accord is not kept; past the cap the caller hears that its request was not kept; stopping the
// link ends what waits.
TEST_F(DataServerTest, RequestsMadeWhileTheLinkIsDownWaitAndGoOnceItIsBack) {
    using S = TServerRequestState;
    LogCapture log;
    TProtoClient pc;
    Configure(pc.WSClient());
    pc.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return pc.IsLinkConnected(); }));
    EXPECT_EQ(pc.SendOrWait([](TProtoRequests& R) { R.SendReqMarketTimeType(); }), S::srSent);
    ASSERT_TRUE(WaitReceived(1));
    ASSERT_EQ(FControl.Drop(testkit::ScaledMs(300)), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !pc.IsLinkConnected(); }));
    FControl.Clear();
    const auto login = [&](const char* APwd) {
        return pc.SendOrWait([&](TProtoRequests& R) {
            R.SendLoginReq(TLoginReqWS::Create("kim", APwd, false, "g", "1.0", 0));
        });
    };
    EXPECT_EQ(login("wrong"), S::srWaiting);
    EXPECT_EQ(pc.SendOrWait([](TProtoRequests& R) { R.SendReqDataItems(156, 0); }), S::srWaiting);
    EXPECT_EQ(login("pw"), S::srWaiting);
    EXPECT_EQ(pc.SendOrWait([](TProtoRequests& R) { R.SendReqDataItems(156, 0); }), S::srWaiting);
    EXPECT_EQ(pc.SendOrWait([](TProtoRequests& R) { R.SendReqDayCandles("005930"); }), S::srWaiting);
    pc.SendReqStockThemes();
    EXPECT_EQ(pc.WaitingCount(), 3u);
    EXPECT_EQ(log.CountStarting(">TProtoClient|not sent|290|a newer login"), 1);
    // Up to the cap: the one past it is not kept, and its caller hears so.
    for (int i = static_cast<int>(pc.WaitingCount()); i < static_cast<int>(TWaitingRequests::kMaxWaiting);
         ++i)
        EXPECT_EQ(
            pc.SendOrWait([i](TProtoRequests& R) { R.SendReqDataItem(16, std::to_string(100000 + i), 20); }),
            S::srWaiting);
    EXPECT_EQ(pc.SendOrWait([](TProtoRequests& R) { R.SendReqDataItem(16, "999999", 20); }), S::srNotSent);
    EXPECT_EQ(log.CountStarting(">TProtoClient|not sent|194|too many waiting"), 1);
    EXPECT_EQ(pc.WaitingCount(), TWaitingRequests::kMaxWaiting);

    ASSERT_TRUE(ProcessEventsUntil([&] { return pc.IsLinkConnected(); }, 10000));
    EXPECT_TRUE(WaitReceived(TWaitingRequests::kMaxWaiting));
    testkit::RunEventsFor(200);
    TStrings received = FControl.Received();
    ASSERT_EQ(received.size(), TWaitingRequests::kMaxWaiting);
    const TStrings expected{R"([290,["kim","pw",false,"g","1.0",0]])", "[190,[156,0]]", R"([54,["005930"]])"};
    EXPECT_EQ(TStrings(received.begin(), received.begin() + 3), expected);
    EXPECT_EQ(received.back(), R"([194,[16,"100255",20]])");
    EXPECT_EQ(pc.WaitingCount(), 0u);

    // Dropped again: none of them goes twice.
    ASSERT_EQ(FControl.Drop(testkit::ScaledMs(300)), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !pc.IsLinkConnected(); }));
    EXPECT_EQ(pc.SendOrWait([](TProtoRequests& R) { R.SendReqDataItems(80, 400); }), S::srWaiting);
    EXPECT_EQ(pc.WaitingCount(), 1u);
    pc.SetActive(false);
    EXPECT_EQ(pc.WaitingCount(), 0u);
    EXPECT_EQ(log.CountStarting(">TProtoClient|not sent|190|link stopped"), 1);
    EXPECT_EQ(pc.SendOrWait([](TProtoRequests& R) { R.SendReqDataItems(80, 400); }), S::srNotSent);
    pc.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return pc.IsLinkConnected(); }, 10000));
    testkit::RunEventsFor(300);
    EXPECT_EQ(FControl.Received(), received);
}

TEST(WebSocketClient, ConnectTimeOutAgainstAPortThatNeverAnswers) {
    testkit::SilentServer silent;  // accepts connections and never answers the handshake
    ASSERT_TRUE(silent.Listen());
    const auto& accepted = silent.Accepted;
    ClientEvents ev;
    TWSClient client;
    client.SetServerAddress(silent.Address());
    client.Timings.ConnectTimeoutMs = 300;
    client.Timings.ReconnectIntervalMs = 100;
    ev.Attach(client);
    client.SetActive(true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !ev.Errors.empty(); }, 3000));
    // the server took the connection: its handshake had its grace and ran out
    EXPECT_EQ(ev.Errors.front(), "handshake time-out");
    // and it tries again
    EXPECT_TRUE(ProcessEventsUntil([&] { return accepted.size() >= 2; }, 3000));
    EXPECT_EQ(ev.Connects, 0);
    EXPECT_EQ(ev.Disconnects, 0);
    EXPECT_FALSE(client.IsConnnected());
    client.SendReqStockItems();  // nothing to send it on; must not fail
    client.SetActive(false);
}

// A server that takes its time over the handshake, as on a busy machine: the connection it has
// accepted is not thrown away at the connect time-out (only to wait for the next attempt); the one
// attempt connects, without a line of error.
TEST(WebSocketClient, AHandshakeUnderWayIsNotAbandonedAtTheConnectTimeOut) {
    testkit::LogCapture log;
    testkit::SlowHandshakeServer slow;
    ASSERT_TRUE(slow.Listen(testkit::ScaledMs(150)));
    ClientEvents ev;
    TWSClient client;
    client.SetServerAddress(slow.Address());
    // The time-out is a third of the handshake's time; the next attempt would come much later.
    client.Timings.ConnectTimeoutMs = testkit::ScaledMs(50);
    client.Timings.ReconnectIntervalMs = testkit::ScaledMs(1000);
    ev.Attach(client);
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }, 5000))
        << testing::PrintToString(ev.Errors);
    EXPECT_EQ(slow.Accepted.size(), 1u);
    EXPECT_TRUE(ev.Errors.empty()) << testing::PrintToString(ev.Errors);
    EXPECT_EQ(log.Count("소켓 에러"), 0) << testing::PrintToString(log.Lines());
    client.SetActive(false);
}

TEST(WebSocketClient, ClosedPortIsRetried) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const auto port = probe.serverPort();
    probe.close();
    ClientEvents ev;
    TWSClient client;
    client.SetServerAddress("127.0.0.1:" + std::to_string(port));
    client.Timings.ReconnectIntervalMs = 50;
    ev.Attach(client);
    client.SetActive(true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ev.Errors.size() >= 3; }, 3000));
    EXPECT_EQ(ev.Connects, 0);
    // without the watchdog it gives up after the failure at hand
    client.SetWatchDogEnabled(false);
    const size_t errors = ev.Errors.size();
    testkit::RunEventsFor(300);
    EXPECT_LE(ev.Errors.size(), errors + 1);
}

TEST(ClientChannel, RegistryOrderNotificationsAndIteration) {
    TClientChannel reg;
    TStrings changes;
    reg.OnChange = [&](const std::string& AId, TClientChannelChangeAction AAction) {
        changes.push_back((AAction == TClientChannelChangeAction::caAdd ? "+" : "-") + AId);
    };
    for (const char* id : {"A", "B", "A", "C", "D"}) reg.Add(id);
    reg.Remove("X");
    reg.Remove("B");
    EXPECT_EQ(reg.List(), (TStrings{"A", "C", "D"}));
    EXPECT_EQ(changes, (TStrings{"+A", "+B", "+C", "+D", "-B"}));

    // newest first; an id whose iteration raises is dropped and the walk goes on
    TStrings seen;
    reg.Iterate([&](const std::string& AId, bool&) {
        seen.push_back(AId);
        if (AId == "C") throw std::runtime_error("bad channel");
    });
    EXPECT_EQ(seen, (TStrings{"D", "C", "A"}));
    EXPECT_EQ(reg.List(), (TStrings{"A", "D"}));
    EXPECT_FALSE(reg.Exists("C"));

    seen.clear();
    reg.Iterate([&](const std::string& AId, bool& AStop) {
        seen.push_back(AId);
        AStop = true;
    });
    EXPECT_EQ(seen, (TStrings{"D"}));

    changes.clear();
    reg.Clear();
    EXPECT_EQ(reg.Count(), 0u);
    EXPECT_EQ(changes, (TStrings{"-D", "-A"}));
}

TEST(ProtoClient, ProcessWideInstance) {
    EXPECT_EQ(&ProtoClient(), &ProtoClient());
    EXPECT_FALSE(ProtoClient().Active());
    EXPECT_FALSE(ProtoClient().IsConnected());
}
