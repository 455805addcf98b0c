// The account-server WebSocket client: frames, registry, and the link against the local account server.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "LinearTime.h"
#include "LinkServers.h"
#include "foundation/MyDebug.h"
#include "kit/AccountServerControl.h"
#include "kit/Kit.h"
#include "sessions/JOProtocols.h"
#include "sessions/JOWebSocketClient.h"

namespace varnok::jo {
namespace {

using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

const std::string kPingText = R"({"c":3,"s":0,"w":0,"l":0,"t":"","u":"","g":""})";

// ---- frames and helpers ----

TEST(JOFrameTest, BuildersWriteTheKeysInTheirFixedOrder) {
    EXPECT_EQ(JsonToText(TMyProtocols::NewCmdJO(1001, 0, nullptr)), R"({"c":1001,"s":0,"w":0,"l":0,"t":""})");
    const TJson data = {{"x", "한글"}};
    EXPECT_EQ(JsonToText(TMyProtocols::NewCmdJO(7, 1, 2, 3, "text", &data)),
              R"({"c":7,"s":1,"w":2,"l":3,"t":"text","d":{"x":"한글"}})");
    EXPECT_EQ(JsonToText(TMyProtocols::NewCmdChannelJO("CH", 4, 5, 6, nullptr)),
              R"({"c":16,"s":4,"w":5,"l":6,"t":"CH"})");

    TMyWebSocketProtocol protocol{.MainCmd = 9,
                                  .CmdParamText = "t",
                                  .DataJO = std::make_shared<const TJson>(data),
                                  .SenderUserId = "u"};
    TJson jo;
    protocol.ToJO(jo);
    EXPECT_EQ(JsonToText(jo), R"({"c":9,"s":0,"w":0,"l":0,"t":"t","d":{"x":"한글"},"u":"u","g":""})");
    EXPECT_EQ(protocol.DataJsonText(), R"({"x":"한글"})");
    protocol.Clear();
    EXPECT_EQ(protocol.DataJsonText(), "");
}

TEST(JOFrameTest, ReadingAFrameAddsAMissingDataObjectAndSharesTheFramesData) {
    auto frame = std::make_shared<TJson>(ParseJson(R"({"g":"G","u":"U","t":"T","c":"12","s":1})"));
    TMyWebSocketProtocol protocol;
    EXPECT_TRUE(protocol.Data().is_null());
    protocol.FromJO(frame);
    EXPECT_EQ(protocol.MainCmd, 12);
    EXPECT_EQ(protocol.SubCmd, 1);
    EXPECT_EQ(protocol.CmdParamText, "T");
    EXPECT_EQ(protocol.SenderUserId, "U");
    EXPECT_EQ(protocol.SenderGuid, "G");
    EXPECT_EQ(protocol.Data(), TJson::object());
    EXPECT_EQ((*frame)["d"], TJson::object());
    // The record reads the frame's own "d" and keeps it after the frame's last owner let it go.
    EXPECT_EQ(protocol.DataJO.get(), &(*frame)["d"]);
    (*frame)["d"]["x"] = 1;
    frame.reset();
    EXPECT_EQ(JsonToText(protocol.Data()), R"({"x":1})");

    EXPECT_THROW(protocol.FromJO(std::make_shared<TJson>(ParseJson(R"({"c":1,"d":5})"))), EJsonConversion);
    EXPECT_THROW(protocol.FromJO(std::make_shared<TJson>(ParseJson("[1]"))), EJsonConversion);
    EXPECT_EQ(protocol.MainCmd, 12);  // a failed read keeps the record
}

TEST(JOFrameTest, JsonUtil) {
    struct Case {
        const char* Text;
        bool Json;
    };
    for (const Case& c : std::vector<Case>{{"{}", true},
                                           {" [1] ", true},
                                           {"{]", true},
                                           {"", false},
                                           {"  ", false},
                                           {"x{}", false},
                                           {"{x", false},
                                           {"12", false}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TJsonUtil::IsJson(c.Text), c.Json);
    }
    TJson root = ParseJson(R"({"a":{"b":{"c":1}},"n":null,"s":"x"})");
    EXPECT_EQ(TJsonUtil::GetJsonObject(&root, "a.b"), &root["a"]["b"]);
    EXPECT_EQ(TJsonUtil::GetJsonObject(&root, ""), &root);
    EXPECT_EQ(TJsonUtil::GetJsonObject(&root, "a.x.c"), nullptr);
    EXPECT_EQ(TJsonUtil::GetJsonObject(&root, "s"), nullptr);
    EXPECT_EQ(TJsonUtil::GetJA(nullptr, "x"), nullptr);
    EXPECT_EQ(*TJsonUtil::GetJA(&root, "n"), TJson::array());
    EXPECT_EQ(*TJsonUtil::GetJO(&root, "new"), TJson::object());
    EXPECT_THROW(TJsonUtil::GetJA(&root, "s"), EJsonConversion);
    TJsonUtil::SetJO(&root, "a", ParseJson(R"({"z":2})"));
    EXPECT_EQ(JsonToText(root["a"]), R"({"b":{"c":1},"z":2})");
}

TEST(JOFrameTest, ServerAddressAndUrl) {
    TJOWebSocketClient client;
    client.SetServerAddress("account.local:8080");
    EXPECT_EQ(client.Url(), "ws://account.local:8080/test");
    client.SetServerAddress("127.0.0.1:80");
    EXPECT_EQ(client.Url(), "ws://127.0.0.1:80/test");
    client.SetURLParameterText(kAccountServerURLParameterText);
    EXPECT_EQ(client.Url(), "ws://127.0.0.1:80/_VarnokAdmin_");
    EXPECT_FALSE(client.Active());
    EXPECT_FALSE(client.IsConnnected());
}

TEST(JOClientChannelTest, AddsAndRemovesOnceAndWalksNewestFirst) {
    TClientChannel registry;
    std::vector<std::string> changes;
    registry.OnChange = [&](const std::string& id, TClientChannelChangeAction a) {
        changes.push_back((a == TClientChannelChangeAction::caAdd ? "+" : "-") + id);
    };
    registry.Add("A");
    registry.Add("B");
    registry.Add("A");
    registry.Add("C");
    registry.Remove("X");
    registry.Remove("B");
    EXPECT_EQ(changes, (std::vector<std::string>{"+A", "+B", "+C", "-B"}));
    EXPECT_TRUE(registry.Exists("A"));
    EXPECT_FALSE(registry.Exists("B"));

    std::vector<std::string> walked;
    registry.Iterate([&](const std::string& id, bool&) { walked.push_back(id); });
    EXPECT_EQ(walked, (std::vector<std::string>{"C", "A"}));
    walked.clear();
    registry.Iterate([&](const std::string& id, bool& stop) {
        walked.push_back(id);
        stop = true;
    });
    EXPECT_EQ(walked, (std::vector<std::string>{"C"}));
    // An exception of the iterator ends the walk and reaches the caller.
    walked.clear();
    EXPECT_THROW(registry.Iterate([&](const std::string& id, bool&) {
        walked.push_back(id);
        throw std::runtime_error("x");
    }),
                 std::runtime_error);
    EXPECT_EQ(walked.size(), 1u);

    changes.clear();
    registry.Clear();
    EXPECT_EQ(changes, (std::vector<std::string>{"-C", "-A"}));
    EXPECT_EQ(registry.Count(), 0u);
}

// ---- the link against the local account server ----

class JOLinkTest : public testkit::AccountServerSuite {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        MyDebug().OnLog = [this](const void*, int, const std::string& AMessage, const std::string& ATag) {
            if (ATag == "Exception") FExceptionLines.push_back(AMessage);
            if (ATag.empty()) FLogLines.push_back(AMessage);
        };
    }
    void TearDown() override {
        MyDebug().OnLog = nullptr;
        FClient.reset();
    }

    // A client on the local server, with the events recorded.
    TJOWebSocketClient& NewClient(TJOWebSocketClientTimings ATimings = {.ConnectTimeoutMs = 2000,
                                                                        .PingIntervalMs = 30000,
                                                                        .ReconnectIntervalMs = 150}) {
        FClient = std::make_unique<TJOWebSocketClient>(ATimings);
        FClient->SetServerAddress(FServer->Address());
        FClient->SetURLParameterText(kAccountServerURLParameterText);
        FClient->OnConnect = [this] { FEvents.push_back("connect"); };
        FClient->OnDisconnect = [this](int) { FEvents.push_back("disconnect"); };
        FClient->OnCmd = [this](TJson& AJO, const TMyWebSocketProtocol& AProtocol) {
            FCmds.push_back(AProtocol);
            FFrames.push_back(AJO);
        };
        FClient->OnCmdChannel = [this](TJson&, const TMyWebSocketProtocol& AProtocol,
                                       const std::string& AChannelId) {
            FChannelEvents.push_back(std::to_string(AProtocol.MainCmd) + ":" + AChannelId);
        };
        return *FClient;
    }

    TJOWebSocketClient& Connected(TJOWebSocketClientTimings ATimings = {.ConnectTimeoutMs = 2000,
                                                                        .PingIntervalMs = 30000,
                                                                        .ReconnectIntervalMs = 150}) {
        TJOWebSocketClient& client = NewClient(ATimings);
        client.SetActive(true);
        EXPECT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }));
        return client;
    }

    bool WaitCmd(int ACmd, int AMaxMs = 3000) {
        return ProcessEventsUntil(
            [&] {
                for (const auto& p : FCmds)
                    if (p.MainCmd == ACmd) return true;
                return false;
            },
            AMaxMs);
    }

    static size_t CountTexts(const std::string& AText) {
        size_t n = 0;
        for (const std::string& t : FServer->ReceivedTexts()) n += t == AText ? 1 : 0;
        return n;
    }

    // Runs the loop for a while so that anything still in flight arrives.
    static void Settle(int AMs = 200) { RunEventsFor(AMs); }

    std::unique_ptr<TJOWebSocketClient> FClient;
    std::vector<std::string> FEvents;
    std::vector<TMyWebSocketProtocol> FCmds;
    std::vector<TJson> FFrames;
    std::vector<std::string> FChannelEvents;
    std::vector<std::string> FExceptionLines;
    std::vector<std::string> FLogLines;  // the general log's
    testkit::TempBaseDir FBase;

    size_t LogLines(const std::string& APrefix) const {
        return static_cast<size_t>(
            std::count_if(FLogLines.begin(), FLogLines.end(),
                          [&](const std::string& L) { return L.rfind(APrefix, 0) == 0; }));
    }
};

TEST_F(JOLinkTest, ConnectsOnTheParameterPathAndWritesFramesInKeyOrder) {
    TJOWebSocketClient& client = Connected();
    EXPECT_EQ(FEvents, (std::vector<std::string>{"connect"}));

    client.SendCmd(1001, 0, nullptr);
    const TJson data = {{"uid", "demo"}, {"did", 5101}, {"gid", -1}, {"sc_idx", 3}, {"tg_idx", 0}};
    client.SendCmd(2005, 0, &data);
    TJson own = TMyProtocols::NewCmdJO(2150, 0, nullptr);
    client.SendCmd(own);
    EXPECT_EQ(JsonToText(own), R"({"c":2150,"s":0,"w":0,"l":0,"t":"","u":"","g":""})");

    ASSERT_TRUE(
        FServer->WaitReceived([](const auto& r) { return r.Text.find("2150") != std::string::npos; }));
    const auto frames = FServer->ReceivedFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].Path, "/_VarnokAdmin_");
    EXPECT_EQ(frames[0].Text, R"({"c":1001,"s":0,"w":0,"l":0,"t":"","u":"","g":""})");
    EXPECT_EQ(
        frames[1].Text,
        R"({"c":2005,"s":0,"w":0,"l":0,"t":"","d":{"uid":"demo","did":5101,"gid":-1,"sc_idx":3,"tg_idx":0},"u":"","g":""})");
    EXPECT_EQ(frames[2].Text, JsonToText(own));
}

TEST_F(JOLinkTest, PingGoesOutOnItsIntervalWhileConnected) {
    Connected({.ConnectTimeoutMs = 2000, .PingIntervalMs = 100, .ReconnectIntervalMs = 150});
    ASSERT_TRUE(FServer->WaitReceived([&](const auto&) { return CountTexts(kPingText) >= 3; }, 3000));
    // The server's answer to a ping arrives like any other command.
    EXPECT_TRUE(WaitCmd(kCmdPing));
}

TEST_F(JOLinkTest, AReplyReachesTheCommandHandlerWithItsRecordAndData) {
    TJOWebSocketClient& client = Connected();
    client.SendCmd(125, 0, 0, 0, JORecordToJson(TSelectUserInfoReq{.UserId = "demo"}), nullptr);
    ASSERT_TRUE(WaitCmd(125));
    const TMyWebSocketProtocol& reply = FCmds.back();
    const auto resp = JORecordFromJson<TSelectUserInfoResp>(reply.CmdParamText);
    EXPECT_TRUE(resp.IsSelectUserInfoSuccess());
    EXPECT_EQ(resp.SelectUserInfoRequest.UserId, "demo");
    EXPECT_EQ(JO::S(reply.Data()["+"][0], "um"), "김데모");
    EXPECT_EQ(JO::S(FFrames.back()["d"]["+"][0], "ui"), "demo");
}

TEST_F(JOLinkTest, HandlersByCommandComeBeforeTheCommandEvent) {
    TJOWebSocketClient& client = Connected();
    std::vector<std::string> calls;
    client.AddCmdProc(500, [&](TJson&, const TMyWebSocketProtocol&) { calls.push_back("proc500"); });
    client.AddCmdJAProc(500,
                        [&](TJson&, TJson&, int, const TMyWebSocketProtocol&) { calls.push_back("ja500"); });
    TJson lastFrame;
    client.AddCmdJAProc(501, [&](TJson& AJO, TJson& AJA, int ACmd, const TMyWebSocketProtocol&) {
        calls.push_back("ja" + std::to_string(ACmd) + ":" + JsonToText(AJA));
        lastFrame = AJO;
    });
    std::vector<TJson> rows;
    client.AddCmdJAProc(2141,
                        [&](TJson&, TJson& AJA, int, const TMyWebSocketProtocol&) { rows.push_back(AJA); });

    FServer->Push({{"c", 500}});
    FServer->Push({{"c", 501}});
    FServer->Push({{"c", 501}, {"d", {{"+", {1, 2}}}}});
    FServer->Push({{"c", 502}});
    client.SendCmd(2140, 0, 0, 0, "exp01", nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !rows.empty() && WaitCmd(502, 0); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"proc500", "ja501:[]", "ja501:[1,2]"}));
    EXPECT_EQ(JsonToText(lastFrame["d"]), R"({"+":[1,2]})");
    ASSERT_EQ(FCmds.size(), 1u);
    EXPECT_EQ(FCmds[0].MainCmd, 502);
    ASSERT_TRUE(rows[0].is_array());
    EXPECT_EQ(rows[0].size(), 2u);  // the two entries of exp01
    EXPECT_EQ(rows[0][0][3], "삼성전자");
}

TEST_F(JOLinkTest, MalformedFramesAreDroppedAndLoggedWhileTheLinkStaysUp) {
    TJOWebSocketClient& client = Connected();
    int thrown = 0;
    client.AddCmdProc(600, [&](TJson&, const TMyWebSocketProtocol&) {
        ++thrown;
        throw EJsonConversion("Error parsing JSON string");
    });
    // The last one nests its data far deeper than any frame of the server.
    const std::string nested =
        R"({"c":125,"d":{"+":)" + std::string(100000, '[') + std::string(100000, ']') + "}}";
    for (const std::string text : {"not json", "[1,2]", "{bad}", "", R"({"c":"x"})", R"({"c":7,"d":5})"})
        FServer->PushText(text);
    FServer->PushText(nested);
    FServer->Push({{"c", 600}});
    FServer->Push({{"c", 77}, {"t", "뒤"}});
    ASSERT_TRUE(WaitCmd(77));
    ASSERT_EQ(FCmds.size(), 1u);
    EXPECT_EQ(FCmds[0].CmdParamText, "뒤");
    EXPECT_EQ(thrown, 1);
    EXPECT_TRUE(client.IsConnnected());
    EXPECT_EQ(FEvents, (std::vector<std::string>{"connect"}));
    // Seven malformed frames, each told with its link, and the handler's exception.
    EXPECT_EQ(FExceptionLines.size(), 8u);
    EXPECT_EQ(std::count_if(FExceptionLines.begin(), FExceptionLines.end(),
                            [](const std::string& ALine) {
                                return ALine.rfind("TMyWebSocketClient.DoMessage|AccountServer|" +
                                                       FServer->Address() + "|Exception=",
                                                   0) == 0;
                            }),
              7);
    EXPECT_EQ(std::count_if(FExceptionLines.begin(), FExceptionLines.end(),
                            [](const std::string& ALine) {
                                return ALine.find("nested deeper than 64") != std::string::npos;
                            }),
              1);
    EXPECT_NE(std::find(FExceptionLines.begin(), FExceptionLines.end(), "Error parsing JSON string"),
              FExceptionLines.end());
}

// A frame whose data is an object of 250,000 members (some 3 MB, as a server may send by fault) is read in
// time linear in its size: the process's CPU time for it, the server's sending aside, against that for a
// frame an eighth as wide read in the same run (JsonReadBench holds this road to half a second); and the
// frame after it follows at once. Its last member repeats its first key, which keeps its first place and
// takes the last value. The handler gets the frame's own data, not a copy.
TEST_F(JOLinkTest, AWideFrameIsReadInTimeLinearInItsSizeAndTheNextOneFollows) {
    TJOWebSocketClient& client = Connected();
    std::vector<std::string> texts;
    std::shared_ptr<const TJson> data;
    bool dataIsTheFrames = false;
    client.OnCmd = [&](TJson& AJO, const TMyWebSocketProtocol& AProtocol) {
        texts.push_back(AProtocol.CmdParamText);
        if (AProtocol.CmdParamText != "wide") return;
        data = AProtocol.DataJO;
        dataIsTheFrames = data.get() == &AJO["d"];
    };
    // The frame with an object of AMembers members, the last repeating the first's key.
    const auto frameOf = [](size_t AMembers) {
        std::string wide = testkit::WideDigitsObjectText(AMembers);
        wide.insert(wide.size() - 1, R"(,"m0":"last")");
        return R"({"c":77,"t":"wide","d":)" + wide + "}";
    };
    // The CPU time of a frame and the one after it, from the push to the handler's second call; negative
    // when they did not come.
    const auto cpuOf = [&](const std::string& AFrame) {
        texts.clear();
        data.reset();
        const double start = testkit::ProcessCpuMs();
        if (FServer->PushText(AFrame) != 1 || FServer->Push({{"c", 77}, {"t", "뒤"}}) != 1) return -1.0;
        // Only against a hang: the time is judged by the ratio below.
        if (!ProcessEventsUntil([&] { return texts.size() >= 2; }, 30000)) return -1.0;
        return testkit::ProcessCpuMs() - start;
    };
    const std::string narrow = frameOf(250000 / 8);
    const std::string wide = frameOf(250000);
    ASSERT_GT(wide.size(), 2800000u);
    const double before = cpuOf(narrow);
    const double wideMs = cpuOf(wide);
    ASSERT_GE(wideMs, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"wide", "뒤"}));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(dataIsTheFrames);
    EXPECT_EQ(data->size(), 250000u);
    EXPECT_EQ(data->begin().key(), "m0");
    EXPECT_EQ(data->front(), "last");
    EXPECT_EQ(data->back(), 9);
    data.reset();
    const double after = cpuOf(narrow);
    ASSERT_GE(std::min(before, after), 0);
    EXPECT_TRUE(testkit::GrowsLinearly(
        before, wideMs, after, static_cast<double>(wide.size()) / static_cast<double>(narrow.size())));
    EXPECT_TRUE(client.IsConnnected());
    EXPECT_EQ(FEvents, (std::vector<std::string>{"connect"}));
}

TEST_F(JOLinkTest, TheServersSubscribeAndUnsubscribeAreEchoedOnce) {
    TJOWebSocketClient& client = Connected();
    FServer->Push({{"c", 12}, {"t", "A"}});
    FServer->Push({{"c", 12}, {"t", "B"}});
    FServer->Push({{"c", 14}, {"t", "B"}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return FChannelEvents.size() >= 3; }));
    Settle();  // the server's echoes come back and change nothing
    EXPECT_TRUE(client.ClientChannel().Exists("A"));
    EXPECT_FALSE(client.ClientChannel().Exists("B"));
    EXPECT_EQ(CountTexts(R"({"c":12,"s":0,"w":0,"l":0,"t":"A","u":"","g":""})"), 1u);
    EXPECT_EQ(CountTexts(R"({"c":12,"s":0,"w":0,"l":0,"t":"B","u":"","g":""})"), 1u);
    EXPECT_EQ(CountTexts(R"({"c":14,"s":0,"w":0,"l":0,"t":"B","u":"","g":""})"), 1u);
    EXPECT_EQ(FServer->Clients()[0]["channels"], TJson::array({"A"}));
    EXPECT_TRUE(FCmds.empty());  // channel frames never reach the command event
}

TEST_F(JOLinkTest, APublishGoesToTheChannelsSubscribers) {
    TJOWebSocketClient& client = Connected();
    FServer->Push({{"c", 12}, {"t", "room"}});
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return FServer->Clients()[0]["channels"] == TJson::array({"room"}); }));
    FChannelEvents.clear();
    const TJson data = {{"msg", "안녕"}};
    client.SendChannelPublish("room", 1, 2, 3, &data);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FChannelEvents.empty(); }));
    EXPECT_EQ(FChannelEvents, (std::vector<std::string>{"16:room"}));
    EXPECT_EQ(CountTexts(R"({"c":16,"s":1,"w":2,"l":3,"t":"room","d":{"msg":"안녕"},"u":"","g":""})"), 1u);
    EXPECT_EQ(client.ClientChannel().Count(), 1u);
}

TEST_F(JOLinkTest, AfterALostLinkItReconnectsAndSubscribesTheRegistryAgain) {
    // The link's watchdog starts a new attempt at every interval while the link is down, abandoning the
    // one still under way: on a busy machine a handshake of more than 150 ms would be abandoned, and
    // told as one more loss, before it was answered.
    TJOWebSocketClient& client = Connected(
        {.ConnectTimeoutMs = 2000, .PingIntervalMs = 30000, .ReconnectIntervalMs = testkit::ScaledMs(150)});
    // The owner's connect handler runs before the registry is subscribed again.
    client.OnConnect = [&] {
        FEvents.push_back("connect");
        client.SendCmd(1001, 0, nullptr);
    };
    FServer->Push({{"c", 12}, {"t", "A"}});
    FServer->Push({{"c", 12}, {"t", "C"}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.ClientChannel().Count() == 2; }));
    Settle();
    FServer->ClearReceived();

    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !client.IsConnnected(); }));
    EXPECT_TRUE(client.Reconnecting());
    client.SendPing();  // nothing is queued while down
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }, 3000));
    EXPECT_FALSE(client.Reconnecting());
    ASSERT_TRUE(
        FServer->WaitReceived([](const auto& r) { return r.Text.find(R"("t":"A")") != std::string::npos; }));
    Settle();
    EXPECT_EQ(FServer->ReceivedTexts(),
              (std::vector<std::string>{R"({"c":1001,"s":0,"w":0,"l":0,"t":"","u":"","g":""})",
                                        R"({"c":12,"s":0,"w":0,"l":0,"t":"C","u":"","g":""})",
                                        R"({"c":12,"s":0,"w":0,"l":0,"t":"A","u":"","g":""})"}));
    EXPECT_EQ(FEvents, (std::vector<std::string>{"connect", "disconnect", "connect"}));
}

// The account link's own lines in the general log: its connect, and its drop with the cause, each once,
// named by the link and its server.
TEST_F(JOLinkTest, AConnectAndADropEachWriteOneLineNamingTheLink) {
    TJOWebSocketClient& client = Connected();
    const std::string server = "|AccountServer|" + FServer->Address();
    EXPECT_EQ(LogLines("=======> 소켓 연결" + server), 1u);
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !client.IsConnnected(); }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }, 3000));
    EXPECT_EQ(LogLines("=======> 소켓 연결 해제" + server + "|Code="), 1u)
        << testing::PrintToString(FLogLines);
    EXPECT_EQ(LogLines("=======> 소켓 연결" + server), 2u);
    EXPECT_EQ(LogLines("=======> 소켓 에러"), 0u) << testing::PrintToString(FLogLines);

    // The messenger's link names itself.
    client.SetActive(false);
    client.SetLinkName("MessengerServer");
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }));
    EXPECT_EQ(LogLines("=======> 소켓 연결|MessengerServer|" + FServer->Address()), 1u);
}

TEST_F(JOLinkTest, StopEndsTheLinkForGoodEvenWhileReconnecting) {
    TJOWebSocketClient& client = Connected();
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.Reconnecting(); }));
    client.SetActive(false);
    EXPECT_FALSE(client.Reconnecting());
    Settle(600);  // four reconnect intervals
    EXPECT_TRUE(FServer->Clients().empty());
    EXPECT_FALSE(client.IsConnnected());

    // Stopping a connected client starts no reconnection either.
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }));
    client.SetActive(false);
    EXPECT_FALSE(client.Reconnecting());
    Settle(400);
    EXPECT_TRUE(FServer->Clients().empty());
}

TEST_F(JOLinkTest, AHandlerMayStopTheClientWhileItsFrameIsHandled) {
    TJOWebSocketClient& client = Connected();
    client.AddCmdProc(102, [&](TJson&, const TMyWebSocketProtocol&) { client.SetActive(false); });
    FServer->Push({{"c", 102}});
    FServer->Push({{"c", 88}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return !client.Active(); }));
    Settle(400);
    EXPECT_FALSE(client.IsConnnected());
    EXPECT_FALSE(client.Reconnecting());
    EXPECT_TRUE(FCmds.empty());  // the frame after the kick-out is not handled
    client.SendCmd(1001, 0, nullptr);
    Settle(100);
    EXPECT_EQ(CountTexts(R"({"c":1001,"s":0,"w":0,"l":0,"t":"","u":"","g":""})"), 0u);
}

// ---- connecting to a server that does not answer ----

// A loopback port that was free a moment ago and where nothing listens.
uint16_t ClosedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) return 0;
    return probe.serverPort();
}

TEST(JOConnectTest, AHandshakeThatNeverCompletesTimesOutAndIsTriedAgain) {
    testkit::SilentServer silent;
    ASSERT_TRUE(silent.Listen());
    auto& accepted = silent.Accepted;
    TJOWebSocketClient client({.ConnectTimeoutMs = 150, .PingIntervalMs = 30000, .ReconnectIntervalMs = 100});
    client.SetServerAddress(silent.Address());
    int disconnects = 0;
    client.OnDisconnect = [&](int) { ++disconnects; };
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return accepted.size() >= 2; }, 3000));
    EXPECT_FALSE(client.IsConnnected());
    EXPECT_GE(disconnects, 1);
    // The first attempt was given up: its socket is closed from the client's side.
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return accepted[0]->state() == QAbstractSocket::UnconnectedState; }, 1000));
    client.SetActive(false);
}

// Each failed attempt writes one line with its cause: a refused connection, a handshake never answered.
TEST(JOConnectTest, EachFailedAttemptWritesOneLineWithItsCause) {
    testkit::LogCapture log;
    const uint16_t closedPort = ClosedPort();
    ASSERT_NE(closedPort, 0);
    {
        TJOWebSocketClient client(
            {.ConnectTimeoutMs = 500, .PingIntervalMs = 30000, .ReconnectIntervalMs = 50});
        client.SetServerAddress("127.0.0.1:" + std::to_string(closedPort));
        int errors = 0;
        client.OnError = [&](const std::string&) { ++errors; };
        client.SetActive(true);
        ASSERT_TRUE(ProcessEventsUntil([&] { return errors >= 3; }, 3000));
        client.SetActive(false);
        EXPECT_EQ(log.CountPrefix(">=======> 소켓 에러|AccountServer|127.0.0.1:" +
                                  std::to_string(closedPort) + "|Error="),
                  errors)
            << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Count("소켓 연결"), 0);
    }
    log.Clear();

    testkit::SilentServer silent;
    ASSERT_TRUE(silent.Listen());
    auto& accepted = silent.Accepted;
    TJOWebSocketClient client({.ConnectTimeoutMs = 100, .PingIntervalMs = 30000, .ReconnectIntervalMs = 100});
    client.SetServerAddress(silent.Address());
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return accepted.size() >= 3; }, 5000));
    client.SetActive(false);
    // The attempts before the last ended by their time-out, one line each.
    const int timeouts = log.Count("|Error=handshake time-out");
    EXPECT_GE(timeouts, static_cast<int>(accepted.size()) - 1) << testing::PrintToString(log.Lines());
    EXPECT_LE(timeouts, static_cast<int>(accepted.size()));
    EXPECT_EQ(log.Count("소켓 에러"), timeouts) << testing::PrintToString(log.Lines());
}

// A server that takes its time over the handshake, as on a busy machine: the connection it has
// accepted is not thrown away at the connect time-out (only to wait for the next attempt); the one
// attempt connects.
TEST(JOConnectTest, AHandshakeUnderWayIsNotAbandonedAtTheConnectTimeOut) {
    testkit::LogCapture log;
    testkit::SlowHandshakeServer slow;
    ASSERT_TRUE(slow.Listen(testkit::ScaledMs(150)));
    // The time-out is a third of the handshake's time; the next attempt would come much later.
    TJOWebSocketClient client({.ConnectTimeoutMs = testkit::ScaledMs(50),
                               .PingIntervalMs = 30000,
                               .ReconnectIntervalMs = testkit::ScaledMs(1000)});
    client.SetServerAddress(slow.Address());
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }, 5000));
    EXPECT_EQ(slow.Accepted.size(), 1u);
    EXPECT_EQ(log.Count("소켓 에러"), 0) << testing::PrintToString(log.Lines());
    client.SetActive(false);
}

TEST(JOConnectTest, AServerThatIsDownAtTheStartIsConnectedOnceItComesUp) {
    testkit::TempBaseDir base;
    const uint16_t port = ClosedPort();
    ASSERT_NE(port, 0);

    TJOWebSocketClient client({.ConnectTimeoutMs = 500, .PingIntervalMs = 30000, .ReconnectIntervalMs = 100});
    client.SetServerAddress("127.0.0.1:" + std::to_string(port));
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.Reconnecting(); }, 2000));

    testkit::LocalServer server;
    ASSERT_TRUE(server.StartPython("accountserver.py", {"--port", QString::number(port)}));
    EXPECT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected(); }, 3000));
    client.SetActive(false);
}

}  // namespace
}  // namespace varnok::jo
