// The program's session end to end against the real local servers over loopback: the login on the
// account server and the data server, the stock list, the request sequence, and one item change
// travelling each of the three roads (data-server plain command, data-server channel publish, the
// broker's channel publish) into the same store and out as TMsgCustomItemChange.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/StartupBrokerSessions.h"
#include "datastore/DataItems.h"
#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/ExtraData.h"
#include "foundation/MySettings.h"
#include "kit/DataServerControl.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "messenger/MessengerBrokerSink.h"
#include "sessions/ClientCore.h"
#include "sessions/HeadlessSession.h"
#include "sessions/JOClientCore.h"
#include "sessions/MQTTClient.h"
#include "sessions/MessengerMQTTClient.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// The suite logs in once and checks the one session case by case.
const bool kSharedContext = testkit::ShareContextInSuite("EndToEndTest");

constexpr int kScoreDataId = 22;  // StockScoreTotalItems, fed by 192 and 196
constexpr int kIndexDataId = 90;  // CompositeIndexItems: an update that changes a price is announced

struct Change {
    int DataId;
    std::string ItemId;
    TItemChangeType ChangeType;
    TJson ItemJA;
};

// One session for the whole suite, as in the program: it works with the process-wide sessions.
class EndToEndTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The program's clock stands at the moment the suite began: a run that crosses midnight would
        // otherwise see the date change and end the session.
        Clock = std::make_unique<testkit::FakeClock>(Now());
        Base = std::make_unique<testkit::TempBaseDir>();
        Data = std::make_unique<testkit::LocalServer>();
        Account = std::make_unique<testkit::LocalServer>();
        Broker = std::make_unique<testkit::Mosquitto>();
        Control = std::make_unique<testkit::DataServerControl>();
        Broker->SetLogSubscriptions(true);
        if (!Data->StartPython("dataserver.py", {"--port", "0", "--user", "demo:demo1234"}) ||
            !Account->StartPython("accountserver.py", {"--port", "0"}) || !Broker->Start() ||
            !Control->Open(Data->Port())) {
            Problem = "servers did not start: " + Data->Output() + Account->Output() + Broker->Output();
            return;
        }
        TMySettings& settings = MySettings();
        TJson& servers = settings.JO()["Servers"];
        servers["DataServer"] = "127.0.0.1:" + std::to_string(Data->Port());
        servers["AccountServer"] = "127.0.0.1:" + std::to_string(Account->Port());
        servers["MessageBroker"] = Broker->HostPort();
        // No content server: the advertisement fetch fails and is logged.
        servers["ContentServer"] = "127.0.0.1:" + std::to_string(testkit::FreeTcpPort());
        settings.SetVuzizuUserId("demo");
        settings.SetVuzizuUserPwd("demo1234");
        settings.SetAutoSaveUserInfo(true);

        THeadlessOptions options;
        options.SummaryIntervalMs = 300;
        options.LoginTimeoutMs = 8000;
        options.InstallMessengerSink = InstallMessengerMsgSink;
        options.FreeOtherBrokerSessions = testkit::MakeBrokerSessionsForStartup();
        options.Out = &Out;
        options.Err = &Err;
        Session = std::make_unique<THeadlessSession>(options);
        Session->Start();
        // Logged in, the stock list in, both broker connections up, the request sequence through and
        // its score list answered.
        const bool ready = ProcessEventsUntil(
            [] {
                return Session->State() == THeadlessState::hsRunning && Session->StockCount() > 0 &&
                       MQTTClient().IsConnected() && MessengerMQTTClient().IsConnected() &&
                       !ClientCore().ReqSequenceRunning() && StockScoreTotalItems().IsLoaded();
            },
            9000);
        if (!ready) Problem = "the session did not get going:\n" + Err.str();
    }

    static void TearDownTestSuite() {
        if (Session) {
            Session->End(kExitCodeOk, "end of the tests");
            ProcessEventsUntil([] { return Session->State() == THeadlessState::hsEnded; }, 3000);
        }
        Session.reset();
        Control.reset();
        Broker.reset();
        Account.reset();
        Data.reset();
        Base.reset();
        Clock.reset();
    }

    void SetUp() override { ASSERT_TRUE(Problem.empty()) << Problem; }

    // The frames the data server received so far, each parsed.
    static std::vector<TJson> ReceivedFrames() {
        std::vector<TJson> frames;
        for (const auto& text : Control->Received()) frames.push_back(TryParseJson(text));
        return frames;
    }
    // The position of the first received frame that AMatch accepts; -1 when none.
    static int FirstReceived(const std::vector<TJson>& AFrames,
                             const std::function<bool(const TJson&)>& AMatch) {
        for (size_t i = 0; i < AFrames.size(); ++i)
            if (AFrames[i].is_array() && AMatch(AFrames[i])) return static_cast<int>(i);
        return -1;
    }
    static std::function<bool(const TJson&)> Cmd(int ACmd) {
        return [ACmd](const TJson& F) { return F[0] == ACmd; };
    }
    static std::function<bool(const TJson&)> DataItemsReq(int ADataId) {
        return [ADataId](const TJson& F) {
            return F[0] == 190 && F.size() > 1 && F[1].is_array() && !F[1].empty() && F[1][0] == ADataId;
        };
    }

    // Records the item changes while the test runs.
    void WatchChanges() {
        FChangeSub = Subscribe<TMsgCustomItemChange>([this](const void*, const TMsgCustomItemChange& AMsg) {
            Changes.push_back({AMsg.DataId, AMsg.ItemId, AMsg.ChangeType, AMsg.ItemJA()});
        });
    }
    bool WaitChange(int ADataId, const std::string& AItemId, TItemChangeType AType) {
        return ProcessEventsUntil(
            [&] {
                return std::any_of(Changes.begin(), Changes.end(), [&](const Change& C) {
                    return C.DataId == ADataId && C.ItemId == AItemId && C.ChangeType == AType;
                });
            },
            5000);
    }
    static std::string ScoreChange(const std::string& ACode, int AChangeType, int AIdx) {
        return JsonToText(TJson{kScoreDataId, ACode, AChangeType, TJson{ACode, AIdx}});
    }

    static inline std::unique_ptr<testkit::FakeClock> Clock;
    static inline std::unique_ptr<testkit::TempBaseDir> Base;
    static inline std::unique_ptr<testkit::LocalServer> Data;
    static inline std::unique_ptr<testkit::LocalServer> Account;
    static inline std::unique_ptr<testkit::Mosquitto> Broker;
    static inline std::unique_ptr<testkit::DataServerControl> Control;
    static inline std::unique_ptr<THeadlessSession> Session;
    static inline std::ostringstream Out;
    static inline std::ostringstream Err;
    static inline std::string Problem;

    std::vector<Change> Changes;
    TMessageSubscription FChangeSub;
};

TEST_F(EndToEndTest, LogsInOnBothServersAndRunsTheRequestSequence) {
    EXPECT_EQ(ClientCore().UserId(), "demo");
    EXPECT_EQ(JOClientCore().UserId(), "demo");
    EXPECT_EQ(ExtraDataCore().UserInfoData().UserId, "demo");
    EXPECT_EQ(JOClientCore().LoginInfoSave().UserId, "demo");  // the login information of this PC went out
    EXPECT_EQ(Session->StockCount(), 300);
    EXPECT_NE(Err.str().find("정상적으로 로그인하였습니다."), std::string::npos) << Err.str();
    // After the login only the current broker session is left.
    EXPECT_EQ(testkit::BrokerSessionsLeft(), "none");
    EXPECT_EQ(testkit::CurrentBrokerSession(), "none");

    // The data server saw the login with the account server's user and the saved password, then the
    // stock list request, then the five steps in their order.
    const auto frames = ReceivedFrames();
    const int login = FirstReceived(frames, [](const TJson& F) {
        return F[0] == 290 && F[1][0] == "demo" && F[1][1] == "demo1234" && F[1][2] == false;
    });
    const std::vector<int> order = {
        login,
        FirstReceived(frames, Cmd(26)),
        FirstReceived(frames, Cmd(150)),           // step 0
        FirstReceived(frames, Cmd(200)),           // step 1
        FirstReceived(frames, DataItemsReq(90)),   // step 2
        FirstReceived(frames, DataItemsReq(22)),   // step 3
        FirstReceived(frames, DataItemsReq(240)),  // step 4
    };
    for (size_t i = 0; i < order.size(); ++i) EXPECT_GE(order[i], 0) << "request " << i << " missing";
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    // MainMQ subscribed the user's channel, the item-change channel and the aggregated ticks;
    // MessengerMQ its chat topics.
    const auto mainTopics = Broker->Subscriptions(MQTTClient().ClientId());
    for (const char* topic : {"UID|demo_PC", "CD", "smpl/sise"})
        EXPECT_NE(std::find(mainTopics.begin(), mainTopics.end(), topic), mainTopics.end()) << topic;
    const auto messengerTopics = Broker->Subscriptions(MessengerMQTTClient().Client().ClientId());
    EXPECT_NE(std::find(messengerTopics.begin(), messengerTopics.end(), "/msg/root/#"),
              messengerTopics.end());

    // The summary line reports the stocks and the links.
    ASSERT_TRUE(ProcessEventsUntil([] { return Out.str().find("stocks=300") != std::string::npos; }, 2000));
    EXPECT_NE(Out.str().find("data=on account=on MainMQ=on MessengerMQ=on"), std::string::npos) << Out.str();
}

// A 196 published on the broker reaches the change message with its data id, item id and change type,
// for each of the three change types.
TEST_F(EndToEndTest, BrokerItemChangeReachesTheChangeMessage) {
    WatchChanges();
    const std::string upcode = "7777";
    const int64_t before = Session->ChangeCount(kIndexDataId);
    struct Step {
        int Wire;
        TItemChangeType Type;
        double Close;
    };
    for (const Step& step : {Step{0, icAdd, 100.5}, Step{1, icUpdate, 101.25}, Step{2, icRemove, 101.25}}) {
        const TJson item = {upcode, 100.0, 102.0, 99.0, step.Close, 45000.5, 0.5, 0.5, "시험지수", 1000.0};
        const TJson frame = {3, "CD", 196, TJson{kIndexDataId, upcode, step.Wire, item}};
        ASSERT_TRUE(Broker->Publish("CD", JsonToText(frame)));
        ASSERT_TRUE(WaitChange(kIndexDataId, upcode, step.Type)) << JsonToText(frame);
        const Change& last = Changes.back();
        EXPECT_EQ(last.DataId, kIndexDataId);
        EXPECT_EQ(last.ItemId, upcode);
        EXPECT_EQ(last.ChangeType, step.Type);
        const auto stored = CompositeIndexItems().Item(upcode);
        EXPECT_EQ(static_cast<bool>(stored), step.Type != icRemove);
        if (stored) {
            EXPECT_EQ(last.ItemJA, item);
            EXPECT_EQ(stored->Data().C, step.Close);
        }
    }
    // Other lists' changes may come meanwhile (a loaded full run once recorded 786 of them, while this
    // list's count held): only this list's are counted.
    const auto ofThisList = std::count_if(Changes.begin(), Changes.end(), [&](const Change& C) {
        return C.DataId == kIndexDataId && C.ItemId == upcode;
    });
    EXPECT_EQ(ofThisList, 3);
    EXPECT_EQ(Session->ChangeCount(kIndexDataId), before + 3);
}

// One frame on each road (data-server plain command, data-server channel publish, broker channel
// publish) ends in the same store.
TEST_F(EndToEndTest, EachRoadReachesTheSameStore) {
    WatchChanges();
    struct Road {
        const char* Name;
        std::string Code;
        std::function<bool(const std::string& AChange)> Send;
    };
    const std::vector<Road> roads = {
        {"data server, plain", "900011",
         [](const std::string& AChange) { return Control->PushText("[196," + AChange + "]") == 1; }},
        {"data server, channel publish", "900012",
         [](const std::string& AChange) { return Control->PushText("[3,\"CD\",196," + AChange + "]") == 1; }},
        {"broker, channel publish", "900013",
         [](const std::string& AChange) { return Broker->Publish("CD", "[3,\"CD\",196," + AChange + "]"); }},
    };
    int idx = 40;
    for (const Road& road : roads) {
        ASSERT_TRUE(road.Send(ScoreChange(road.Code, 0, ++idx))) << road.Name;
        ASSERT_TRUE(WaitChange(kScoreDataId, road.Code, icAdd)) << road.Name;
    }
    idx = 40;
    for (const Road& road : roads) {
        const auto item = StockScoreTotalItems().Item(road.Code);
        ASSERT_TRUE(item) << road.Name;
        EXPECT_EQ(item->Data().Idx, ++idx) << road.Name;
    }
    // Clean for the other tests of the suite.
    for (const Road& road : roads) {
        ASSERT_TRUE(Broker->Publish("CD", "[3,\"CD\",196," + ScoreChange(road.Code, 2, 0) + "]"));
        ASSERT_TRUE(WaitChange(kScoreDataId, road.Code, icRemove)) << road.Name;
    }
}

}  // namespace
