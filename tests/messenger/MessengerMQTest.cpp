// The messenger's broker connection (MessengerMQ) against a real Mosquitto broker: its topics, the
// chat publishes reaching the message cache and the chat messages, the seven-element item changes
// of the partner lists, and bad frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MySettings.h"
#include "itemlists/PickLists.h"
#include "kit/Kit.h"
#include "kit/Mosquitto.h"
#include "messenger/MessengerBrokerSink.h"
#include "messenger/MessengerTypes.h"
#include "sessions/MessengerMQTTClient.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// The text is one compact line holding the whole message array, so a test can paste it unquoted as
// the data element of a frame. The time is the same for every message, so only the ids tell their
// order.
std::string MsgText(int64_t AMsgId, const std::string& ACpId, const std::string& AChId,
                    const std::string& ATitle) {
    TMessengerMsg m;
    m.InfoData.MsgId = AMsgId;
    m.InfoData.TimeStamp = EncodeDateTime(2024, 3, 5, 9, 0, 0);
    m.InfoData.CpId = ACpId;
    m.InfoData.ChId = AChId;
    m.InfoData.MsgType = TMessengerMsgType::mtExpert;
    m.MsgData.Title = ATitle;
    return m.ToJson();
}

// Broker, recorder and connection are new for each test, but the message cache, the sink and the
// three lists are process-wide. SetUp therefore empties the cache and the lists before use and
// TearDown empties them again, which lets tests compare absolute counts.
class MessengerMQTest : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, possibly with Mq
        // still null; resetting an empty pointer does nothing.
        ASSERT_TRUE(Broker.Start()) << Broker.Output();
        // The sink has to be in place before the connection goes active, because chat publishes
        // that find no sink are dropped.
        InstallMessengerMsgSink();
        GetMessengerMsgItemsCore().Clear();
        ClearLists();
        // Each watched message becomes one line of text, so a test can check kind, content and
        // order by comparing a single vector. The text "clear" is reserved for the marker that
        // Settle waits for.
        Recorder
            .Watch<TMsgMessengerMsgAdded>([this](const TMsgMessengerMsgAdded& m) {
                const auto& info = m.Value<1>().InfoData;
                return "added|" + m.Value<0>() + "|" + info.ChId + "|" + std::to_string(info.MsgId) + "|" +
                       m.Value<1>().MsgData.Title;
            })
            .Watch<TMsgMessengerMsgDelete>([](const TMsgMessengerMsgDelete& m) {
                return "deleted|" + m.Value().CpId + "|" + m.Value().ChId + "|" +
                       std::to_string(m.Value().MsgId);
            })
            .Watch<TMsgMessengerClearCache>([](const TMsgMessengerClearCache&) { return "clear"; });
        Mq = std::make_unique<TMessengerMQTTClient>(Broker.HostPort());
        // The tests publish through the link itself, in order with its subscriptions, on the rooms' topics
        // too: it logs in with the servers' account, which may write them.
        Mq->Client().SetUserName(testkit::Mosquitto::kFeedUserName);
        Mq->Client().SetPassword(testkit::Mosquitto::kFeedPassword);
        Mq->Client().SetWatchDogInterval(200);
        // Set before SetActive, so that a disconnection during the very first connect is counted
        // too.
        Mq->Client().OnDisconnect = [this](TMQTTClientBase&) { ++Disconnects; };
        Mq->SetActive(true);
        ASSERT_TRUE(ProcessEventsUntil([this] { return Mq->IsConnected(); }));
    }
    void TearDown() override {
        // The connection goes first: a publish arriving late could otherwise refill the cache and
        // the lists emptied below, and its callback writes to Disconnects, which has to be alive
        // as long as the connection is.
        Mq.reset();
        GetMessengerMsgItemsCore().Clear();
        ClearLists();
    }
    static void ClearLists() {
        StockCompExItems().Clear(true);
        TopPicksExItems().Clear(true);
        PushExItems().Clear(true);
    }
    // Publishes through the connection itself; it is subscribed to what it sends.
    void Send(const std::string& ATopic, const std::string& AText) { Mq->Client().Publish(ATopic, AText); }
    // Everything sent before has been handled once a clear-cache order sent after it is back.
    bool Settle() {
        // The count is needed because the last text may already be "clear" from an earlier call.
        // With four texts recorded, the wait ends only when a fifth has come and the last one is
        // the marker.
        const size_t before = Recorder.Count();
        // Command 2114 with an empty data array is announced as a clear-cache order. It leaves the
        // message cache itself as it is, so tests can still count cached messages after settling.
        Send("/psx/", R"([3,"/psx/",2114,[]])");
        return ProcessEventsUntil(
            [&] { return Recorder.Count() > before && Recorder.Texts().back() == "clear"; });
    }
    // The recorded messages apart from the settle markers.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        std::copy_if(Recorder.Texts().begin(), Recorder.Texts().end(), std::back_inserter(texts),
                     [](const std::string& t) { return t != "clear"; });
        return texts;
    }

    testkit::Mosquitto Broker;
    testkit::MessageRecorder Recorder;
    // Built in SetUp rather than with the fixture, since the address is taken from the broker
    // after it has been started.
    std::unique_ptr<TMessengerMQTTClient> Mq;
    // Disconnections since SetUp. IsConnected alone would not reveal a connection that was dropped
    // and quickly restored.
    int Disconnects = 0;
};

}  // namespace

TEST_F(MessengerMQTest, SubscribesItsFourTopics) {
    EXPECT_EQ(Mq->Client().Name(), "MessengerMQ");
    // In "/msg/root/#" the MQTT wildcard covers all levels below, so one subscription serves every
    // room, for example "/msg/root/cp1/exp1".
    const auto topics = Mq->Client().RegisteredTopics();
    EXPECT_EQ(std::vector<std::string>(topics.begin(), topics.end()),
              (std::vector<std::string>{"/msg/root/#", "/psx/", "/scx/", "/tpx/"}));

    // After a reconnection the same four, still working.
    const int port = Broker.Port();
    Broker.Stop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Mq->IsConnected(); }));
    ASSERT_TRUE(Broker.Start(port)) << Broker.Output();
    // Nothing here activates the client again, so it must come back by itself. That works because
    // the broker was restarted on the port it had before.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Mq->IsConnected(); }));
    EXPECT_EQ(Mq->Client().RegisteredTopics().size(), 4u);
    // The marker travels on "/psx/", so its return proves that the subscriptions sent before it on
    // this connection are in force again. Only then can a publish from another client be expected
    // to arrive.
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Broker.Publish("/msg/root/cp1/exp1",
                               "[3,\"/msg/root/cp1/exp1\",2101," + MsgText(5, "cp1", "exp1", "t") + "]"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return GetMessengerMsgItemsCore().Count("cp1", "exp1") == 1; }));
}

TEST_F(MessengerMQTest, ChatPublishesUpdateTheCacheAndAreAnnounced) {
    // From another client, as the server publishes; once our SUBSCRIBEs are surely through.
    ASSERT_TRUE(Settle());
    // Drops the marker left by Settle, so that the single entry expected below is the chat
    // message.
    Recorder.Clear();
    const std::string topic = "/msg/root/cp1/exp1";
    ASSERT_TRUE(
        Broker.Publish(topic, "[3,\"" + topic + "\",2101," + MsgText(7, "cp1", "exp1", "first") + "]"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Messages().empty(); }));
    ASSERT_EQ(Recorder.Entries().size(), 1u);
    // The announcement names the messenger connection object as its sender, not the MQTT client
    // inside it.
    EXPECT_EQ(Recorder.Entries()[0].Sender, Mq.get());

    Send(topic,
         "[3,\"" + topic + "\",2101," + MsgText(7, "cp1", "exp1", "again") + "]");  // same id: replaces
    Send(topic, "[3,\"" + topic + "\",2101," + MsgText(8, "cp1", "exp1", "second") + "]");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GetMessengerMsgItemsCore().Count("cp1", "exp1"), 2u);
    std::string title7;
    // The ascending walk goes by id, so stopping at the first message picks id 7 ahead of id 8.
    GetMessengerMsgItemsCore().Iterate(
        "cp1", "exp1", true, [&](const std::string&, const std::string&, const TMessengerMsg& m, bool& stop) {
            title7 = m.MsgData.Title;
            stop = true;
        });
    EXPECT_EQ(title7, "again");

    Send(topic, R"([3,"/msg/root/cp1/exp1",2112,["cp1","exp1",7]])");
    Send(topic, R"([3,"/msg/root/cp1/exp1",2112,["cp1","exp1",99]])");  // not cached: announced all the same
    ASSERT_TRUE(Settle());
    const auto left = GetMessengerMsgItemsCore().GetMsgArray("cp1", "exp1", true);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].InfoData.MsgId, 8);

    // A replacement is announced as another "added" with the new title, and the order of the
    // announcements is the order of sending.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "added|" + topic + "|exp1|7|first", "added|" + topic + "|exp1|7|again",
                  "added|" + topic + "|exp1|8|second", "deleted|cp1|exp1|7", "deleted|cp1|exp1|99"}));
}

TEST_F(MessengerMQTest, FramesThatCarryNothingDoNothing) {
    // All of these parse as JSON. A chat frame needs exactly four elements, namely 3, the topic,
    // the command and a data array; anything else is ignored without an announcement.
    const char* frames[] = {
        R"([3,"/msg/root/a",2101])",       // three elements
        R"([3,"/msg/root/a",2101,null])",  // no data array
        R"([3,"/msg/root/a",2114,null])",  // not even a cache clear
        R"([3,"/msg/root/a",2199,[1]])",   // unknown data command
        R"([2101,[[1,"2024-03-05T00:00:00.0Z","cp","ch",1],["t","2024-03-05T00:00:00.0Z","",""],[],[]]])",  // plain
        R"([3,"/msg/root/a",2101,[1],5])",    // five elements
        R"([3,"/msg/root/a",2101,[1],5,6])",  // six elements
    };
    for (const char* f : frames) Send("/msg/root/a", f);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(GetMessengerMsgItemsCore().Count("cp", "ch"), 0u);
}

TEST_F(MessengerMQTest, MalformedPublishesAreLoggedAndDroppedTheConnectionStays) {
    testkit::LogCapture log;
    Send("/msg/root/a", "[not json]");
    Send("/msg/root/a", R"([3,"/msg/root/a",2101,"text"])");       // data of the wrong kind
    Send("/msg/root/a", R"([3,"/msg/root/a",2101,[[1,2]]])");      // a message too short to name itself
    Send("/msg/root/a", R"([3,"/msg/root/a",2112,["cp","ch"]])");  // a deletion without its id
    Send("/msg/root/a", R"([3,"/msg/root/a",2101,[[1,"someday","cp","ch",1],[],[],[]]])");  // bad date
    Send("/msg/root/a", R"([3,"/msg/root/a",2101,)" + MsgText(3, "cp", "ch", "ok") + "]");
    ASSERT_TRUE(Settle());

    EXPECT_EQ(Messages(), (std::vector<std::string>{"added|/msg/root/a|ch|3|ok"}));
    EXPECT_EQ(GetMessengerMsgItemsCore().Count("cp", "ch"), 1u);
    // The message cut to [1,2] carries no channel. Had it been stored, or an incomplete deletion
    // carried out, a channel with empty ids would now exist.
    EXPECT_FALSE(GetMessengerMsgItemsCore().HasChannel("", ""));
    EXPECT_EQ(log.Count("Exception>TMQTTCmdClient.ProcessPublish|Cmd|"), 1);
    // One line for each frame that parsed but had unusable data: the text, the short message, the
    // deletion without an id and the bad date. The unparsable frame is logged under ProcessPublish
    // instead.
    EXPECT_EQ(log.Count("Exception>TMQTTCmdClient.ProcessProtocolJA|"), 4);
    EXPECT_TRUE(Mq->IsConnected());
    EXPECT_EQ(Disconnects, 0);
}

TEST_F(MessengerMQTest, ItemChangesOfThePartnerLists) {
    const std::string comp = R"(["exp1",45356,"005930","삼성전자",1])";  // 2024-03-05
    // The counts are what the lists for 220, 222 and 224 hold after the frame. Steps build on each
    // other, so a step moved or removed changes the counts expected of the later ones.
    struct Step {
        std::string Frame;
        size_t Count220, Count222, Count224;
    };
    // After the item come the list number, the change type and a text. Type 1 also adds an item
    // the list lacks, as the first 224 step shows. The type is the low byte: 258 is 256 + 2, hence
    // a removal. A removal needs just the identifying elements, so names and prices may be empty.
    const Step steps[] = {
        {R"([3,"/scx/",2142,)" + comp + R"(,220,0,"id"])", 1, 0, 0},                       // add
        {R"([3,"/scx/",2142,["exp1",45356,"005930","삼성",1],220,1,"x"])", 1, 0, 0},       // update
        {R"([3,"/scx/",2142,)" + comp + R"(,220,3,"id"])", 1, 0, 0},                       // change type 3
        {R"([3,"/scx/",2142,)" + comp + R"(,220,0])", 1, 0, 0},                            // six elements
        {R"([3,"/scx/",2142,)" + comp + R"(,220])", 1, 0, 0},                              // five elements
        {R"([3,"/tpx/",2147,["exp1","000660","하이닉스",150000,2],222,0,""])", 1, 1, 0},   // list 222
        {R"([3,"/psx/",2152,[45356.5,"g1","그룹","제목","본문",17],224,1,""])", 1, 1, 1},  // list 224
        {R"([3,"/psx/",2152,[45356.5,"g1"],224,0,""])", 1, 1, 1},                          // short: dropped
        {R"([3,"/scx/",2142,null,220,0,""])", 1, 1, 1},                                    // no item: dropped
        {R"([3,"/scx/",2142,["exp1",45356,"005930","",0],220,258,"x"])", 0, 1, 1},  // remove (low byte 2)
        {R"([3,"/tpx/",2147,["exp1","000660","",0,0],222,2,""])", 0, 0, 1},
        {R"([3,"/psx/",2152,[0,"","","","",17],224,2,""])", 0, 0, 0},
    };
    for (const auto& s : steps) {
        // Every frame goes out on "/scx/", even those naming "/tpx/" or "/psx/" inside. The right
        // list still changes, so the choice rests on the frame's content and not on the topic it
        // arrived on.
        Send("/scx/", s.Frame);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(StockCompExItems().GetCount(), static_cast<int>(s.Count220)) << s.Frame;
        EXPECT_EQ(TopPicksExItems().GetCount(), static_cast<int>(s.Count222)) << s.Frame;
        EXPECT_EQ(PushExItems().GetCount(), static_cast<int>(s.Count224)) << s.Frame;
        // The closing quote in the search text singles out the update step; "삼성전자" in the other
        // frames does not match. The new name proves that the update replaced the data and did not
        // merely keep the count.
        if (s.Frame.find("삼성\"") != std::string::npos) {
            EXPECT_EQ(StockCompExItems().Item("exp1|2024-03-05|005930")->Data().StockName, "삼성");
        }
    }
}

TEST_F(MessengerMQTest, WithoutTheSinkChatPublishesAreDropped) {
    SetMessengerMsgSink(nullptr);
    Send("/msg/root/a", R"([3,"/msg/root/a",2101,)" + MsgText(3, "cp", "ch", "ok") + "]");
    // Takes the place of the settle marker. Item changes need no sink, and this one is sent second
    // on the same connection, so once it is in the list the chat frame before it has been handled.
    Send("/scx/", R"([3,"/scx/",2142,["exp1",45356,"005930","n",1],220,0,""])");
    ASSERT_TRUE(ProcessEventsUntil([] { return StockCompExItems().GetCount() == 1; }));
    EXPECT_EQ(GetMessengerMsgItemsCore().Count("cp", "ch"), 0u);
    EXPECT_TRUE(Recorder.Texts().empty());
    // The sink is process-wide, so it is put back for whatever runs next.
    InstallMessengerMsgSink();
}

TEST(MessengerMQProcessWide, OneInstanceOnMainMQsBroker) {
    EXPECT_EQ(&MessengerMQTTClient(), &MessengerMQTTClient());
    EXPECT_EQ(MessengerMQTTClient().Client().Name(), "MessengerMQ");
    EXPECT_EQ(MessengerMQTTClient().Client().ServerPort(), MySettings().MessageBroker().Port);
    EXPECT_EQ(MessengerMQTTClient().Client().UserName(), "varnok");
    // Obtaining the shared instance must not connect it; that is why this test can do without a
    // broker.
    EXPECT_FALSE(MessengerMQTTClient().Active());
}
