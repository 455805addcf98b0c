// The MQTT client base against a real Mosquitto broker on a loopback port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LinkServers.h"
#include "foundation/MqttMessages.h"
#include "foundation/MyDebug.h"
#include "kit/Kit.h"
#include "kit/Mosquitto.h"
#include "sessions/MQTTClientBase.h"

using namespace varnok;
using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

namespace {

constexpr int kWatchDogMs = 200;

// Collects the log lines ("tag>message") written while it lives.
class LogCapture {
  public:
    LogCapture() {
        MyDebug().OnLog = [this](const void*, int, const std::string& AMessage, const std::string& ATag) {
            FLines.push_back(ATag + ">" + AMessage);
        };
    }
    ~LogCapture() { MyDebug().OnLog = nullptr; }
    int Count(const std::string& APart) const {
        return static_cast<int>(std::count_if(FLines.begin(), FLines.end(), [&](const std::string& l) {
            return l.find(APart) != std::string::npos;
        }));
    }
    const std::vector<std::string>& Lines() const { return FLines; }

  private:
    std::vector<std::string> FLines;
};

struct Received {
    std::string Topic;
    std::string Text;
};

// A client of the broker under test that records what it is told.
struct Client {
    std::unique_ptr<TMQTTClientBase> Mq;
    std::vector<Received> Texts;   // every publish, as text
    std::vector<Received> Arrays;  // the publishes that reached the owner as arrays (compact text)
    int Connects = 0;
    int Disconnects = 0;

    explicit Client(const std::string& AServer) : Mq(std::make_unique<TMQTTClientBase>(AServer)) {
        Mq->SetName("TestMQ");
        Mq->SetWatchDogInterval(kWatchDogMs);
        Mq->SetConnectTimeout(1000);
        Mq->SetSendPubSubMessages(true);
        Mq->OnConnect = [this](TMQTTClientBase&) { ++Connects; };
        Mq->OnDisconnect = [this](TMQTTClientBase&) { ++Disconnects; };
        Mq->OnPublish = [this](const std::string& t, const std::string& s) { Texts.push_back({t, s}); };
        Mq->OnPublishJA = [this](const std::string& t, const TJson& ja) {
            Arrays.push_back({t, JsonToText(ja)});
        };
    }

    bool WaitConnected(int AMs = 5000) {
        return ProcessEventsUntil([this] { return Mq->IsConnected(); }, AMs);
    }
    bool Got(const std::string& ATopic, const std::string& AText) const {
        return std::any_of(Texts.begin(), Texts.end(),
                           [&](const Received& r) { return r.Topic == ATopic && r.Text == AText; });
    }
    // Publishes through this very connection: the broker handles our SUBSCRIBE/UNSUBSCRIBE and
    // PUBLISH packets in order, so what comes back tells the subscriptions exactly.
    bool Echoes(const std::string& ATopic, const std::string& AText, int AMs = 3000) {
        Mq->Publish(ATopic, AText);
        return ProcessEventsUntil([&] { return Got(ATopic, AText); }, AMs);
    }
    // ATopic is not subscribed: its publish does not come back, while one on AControl (subscribed)
    // sent after it does.
    bool Silent(const std::string& ATopic, const std::string& AControl) {
        static int seq = 0;
        const std::string mark = "[\"silence check " + std::to_string(++seq) + "\"]";
        Mq->Publish(ATopic, mark);
        if (!Echoes(AControl, mark)) return false;
        return !Got(ATopic, mark);
    }
};

class MQTTClientBaseTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Broker.Start()) << Broker.Output();
        Recorder
            .Watch<TMsgPubSubClientConnected>([](const TMsgPubSubClientConnected&) { return "connected"; })
            .Watch<TMsgPubSubClientDisconnected>(
                [](const TMsgPubSubClientDisconnected&) { return "disconnected"; });
    }
    // Both connected, ASub subscribed to ATopic: its own "[0]" has come back, so the broker holds the
    // subscription before anything APub sends.
    static void ConnectBoth(Client& ASub, Client& APub, const std::string& ATopic) {
        ASub.Mq->Start();
        APub.Mq->Start();
        ASSERT_TRUE(ASub.WaitConnected());
        ASSERT_TRUE(APub.WaitConnected());
        ASub.Mq->Subscribe(ATopic);
        ASSERT_TRUE(ASub.Echoes(ATopic, "[0]"));
    }
    // AClient connected and subscribed to ATopic, its own "[0]" come back.
    static void StartSubscribed(Client& AClient, const std::string& ATopic) {
        AClient.Mq->Start();
        ASSERT_TRUE(AClient.WaitConnected());
        AClient.Mq->Subscribe(ATopic);
        ASSERT_TRUE(AClient.Echoes(ATopic, "[0]"));
    }
    int Messages(const std::string& AText) const {
        return static_cast<int>(std::count(Recorder.Texts().begin(), Recorder.Texts().end(), AText));
    }

    testkit::Mosquitto Broker;
    testkit::MessageRecorder Recorder;
};

}  // namespace

TEST_F(MQTTClientBaseTest, ConnectsWithTheBrokerAccountAndAnnouncesItAfterTheConnack) {
    LogCapture log;
    Client c(Broker.HostPort());  // user name and password left at the broker account
    EXPECT_EQ(c.Mq->ServerPort(), Broker.Port());
    c.Mq->SetActive(true);
    EXPECT_FALSE(c.Mq->IsConnected());  // only the CONNACK makes it connected
    EXPECT_EQ(Messages("connected"), 0);
    ASSERT_TRUE(c.WaitConnected()) << Broker.Output();

    EXPECT_EQ(c.Connects, 1);
    ASSERT_EQ(Messages("connected"), 1);
    EXPECT_EQ(Recorder.Entries().front().Sender, c.Mq.get());
    EXPECT_EQ(c.Mq->ClientId().size(), 23u);
    EXPECT_EQ(
        log.Count("MQ_EX>[TMQTTClientBase][TestMQ] ======>Connect|Success|ServerHost=127.0.0.1|ServerPort=" +
                  std::to_string(Broker.Port()) + "|ReasonCode=0|ReasonName=Success"),
        1);

    c.Mq->SetActive(true);  // same value: nothing
    RunEventsFor(3 * kWatchDogMs);
    EXPECT_EQ(c.Connects, 1);

    // Stop: disconnected at once, announced once, and no watchdog brings it back.
    c.Mq->SetActive(false);
    EXPECT_FALSE(c.Mq->IsConnected());
    ASSERT_TRUE(ProcessEventsUntil([&] { return Messages("disconnected") == 1; }));
    EXPECT_EQ(c.Disconnects, 1);
    RunEventsFor(4 * kWatchDogMs);
    EXPECT_FALSE(c.Mq->IsConnected());
    EXPECT_EQ(c.Connects, 1);
    EXPECT_EQ(Messages("connected"), 1);
    EXPECT_EQ(Messages("disconnected"), 1);
    EXPECT_EQ(log.Count("WatchDogTimer"), 0);
}

TEST_F(MQTTClientBaseTest, RefusedLoginIsNeverAnnouncedAndTheWatchdogKeepsTrying) {
    struct Case {
        const char* What;
        const char* User;
        const char* Password;
    };
    const Case cases[] = {
        {"wrong password", testkit::Mosquitto::kUserName, "wrong"},
        {"unknown user", "nobody", testkit::Mosquitto::kPassword},
        {"anonymous", "", ""},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.What);
        LogCapture log;
        Recorder.Clear();
        Client c(Broker.HostPort());
        c.Mq->SetUserName(cs.User);
        c.Mq->SetPassword(cs.Password);
        c.Mq->Start();
        // several watchdog rounds: every attempt refused, none announced as connected
        ASSERT_TRUE(ProcessEventsUntil([&] { return log.Count("======>Connect|Refused") >= 3; }, 5000));
        EXPECT_FALSE(c.Mq->IsConnected());
        EXPECT_EQ(c.Connects, 0);
        EXPECT_EQ(c.Disconnects, 0) << "a refusal is no disconnection";
        EXPECT_EQ(Messages("connected"), 0);
        EXPECT_EQ(Messages("disconnected"), 0);
        EXPECT_EQ(log.Count("Connect|Success"), 0);
        // One line a refusal, naming the connection, with the broker's reason.
        EXPECT_EQ(log.Count("[TestMQ]"), log.Count("MQ_EX>[TMQTTClientBase][TestMQ] ======>Connect|Refused|"))
            << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Count("Disconnect"), 0) << testing::PrintToString(log.Lines());

        // The next attempt takes the credentials as they are now.
        c.Mq->SetUserName(testkit::Mosquitto::kUserName);
        c.Mq->SetPassword(testkit::Mosquitto::kPassword);
        ASSERT_TRUE(c.WaitConnected());
        EXPECT_EQ(Messages("connected"), 1);
        c.Mq.reset();
    }
}

TEST_F(MQTTClientBaseTest, ReceivesWhatAnotherClientPublishesOnASubscribedTopic) {
    Client c(Broker.HostPort());
    c.Mq->Start();
    c.Mq->Subscribe("early");  // before the CONNACK: neither sent nor remembered
    EXPECT_FALSE(c.Mq->IsRegistered("early"));
    ASSERT_TRUE(c.WaitConnected());
    EXPECT_FALSE(c.Mq->IsRegistered("early"));

    c.Mq->Subscribe("smpl/sise");
    c.Mq->Subscribe("ruri/E1/#");
    EXPECT_TRUE(c.Mq->IsRegistered("smpl/sise"));
    EXPECT_EQ(c.Mq->RegisteredTopics(), (std::vector<std::string>{"ruri/E1/#", "smpl/sise"}));

    // mosquitto_pub is another connection: repeat until our SUBSCRIBE has surely been handled
    const std::string frame = R"([3,"TSP",196,[["005930",71000]]])";
    bool got = false;
    for (int i = 0; i < 10 && !got; ++i) {
        ASSERT_TRUE(Broker.Publish("smpl/sise", frame));
        got = ProcessEventsUntil([&] { return c.Got("smpl/sise", frame); }, 500);
    }
    ASSERT_TRUE(got);
    ASSERT_TRUE(Broker.Publish("ruri/E1/kw/7", "[22,[]]"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.Got("ruri/E1/kw/7", "[22,[]]"); }));
    ASSERT_TRUE(Broker.Publish("early", "[1,[]]"));
    ASSERT_TRUE(c.Echoes("smpl/sise", "[2,[]]"));
    EXPECT_FALSE(c.Got("early", "[1,[]]"));

    // the owner gets the parsed array with its topic
    ASSERT_GE(c.Arrays.size(), 1u);
    EXPECT_EQ(c.Arrays.front().Topic, "smpl/sise");
    EXPECT_EQ(c.Arrays.front().Text, frame);

    c.Mq->UnSubscribe("smpl/sise");
    EXPECT_FALSE(c.Mq->IsRegistered("smpl/sise"));
    c.Mq->Subscribe("control");
    EXPECT_TRUE(c.Silent("smpl/sise", "control"));
}

// The library of this version takes publishes of any size: the client drops one over the limit
// before copying it, logs it once and keeps the connection.
TEST_F(MQTTClientBaseTest, APublishOverTheSizeLimitIsDroppedWithOneLineAndTheConnectionStays) {
    LogCapture log;
    Client c(Broker.HostPort());
    c.Mq->Start();
    ASSERT_TRUE(c.WaitConnected());
    c.Mq->Subscribe("big");
    const auto padded = [](size_t ASize) { return "[\"" + std::string(ASize - 4, 'x') + "\"]"; };
    ASSERT_TRUE(c.Echoes("big", padded(kMaxFrameSize), 20000));
    EXPECT_EQ(c.Arrays.size(), 1u);
    c.Mq->Publish("big", padded(kMaxFrameSize + 1));
    ASSERT_TRUE(c.Echoes("big", "[\"after\"]", 20000));
    EXPECT_EQ(c.Texts.size(), 2u);
    EXPECT_EQ(c.Arrays.size(), 2u);
    EXPECT_EQ(log.Count("Publish of " + std::to_string(kMaxFrameSize + 1) + " bytes over the limit"), 1);
    EXPECT_EQ(c.Disconnects, 0);
    EXPECT_TRUE(c.Mq->IsConnected());
}

TEST_F(MQTTClientBaseTest, RegistryAndSharedTopicCountsSurviveAReconnect) {
    Client c(Broker.HostPort());
    c.Mq->Start();
    ASSERT_TRUE(c.WaitConnected());

    c.Mq->Subscribe("control");
    c.Mq->Subscribe("plain");
    c.Mq->AddChannelRefCount("TPI/0001");
    c.Mq->AddChannelRefCount("TPI/0001");
    c.Mq->AddChannelRefCount("0001");
    EXPECT_EQ(c.Mq->ChannelRefCount("TPI/0001"), 2);
    // A removal of a topic nobody counted leaves its plain subscription alone.
    c.Mq->RemoveChannelRefCount("plain");
    EXPECT_EQ(c.Mq->ChannelRefCount("plain"), 0);
    EXPECT_TRUE(c.Mq->IsRegistered("plain"));
    ASSERT_TRUE(c.Echoes("plain", "[1]"));
    ASSERT_TRUE(c.Echoes("TPI/0001", "[1]"));
    ASSERT_TRUE(c.Echoes("0001", "[1]"));

    // The broker goes away and comes back on the same port.
    const int port = Broker.Port();
    Broker.Stop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !c.Mq->IsConnected(); }));
    EXPECT_EQ(Messages("disconnected"), 1);

    // While disconnected: a new user is counted, the last user of "0001" leaves, and a plain
    // unsubscribe is not sent (the topic stays registered).
    c.Mq->AddChannelRefCount("TPI/1001");
    c.Mq->RemoveChannelRefCount("0001");
    c.Mq->UnSubscribe("plain");
    EXPECT_EQ(c.Mq->ChannelRefCount("TPI/1001"), 1);
    EXPECT_EQ(c.Mq->ChannelRefCount("0001"), 0);
    EXPECT_FALSE(c.Mq->IsRegistered("0001"));
    EXPECT_TRUE(c.Mq->IsRegistered("plain"));
    RunEventsFor(2 * kWatchDogMs);  // a few failed watchdog rounds

    ASSERT_TRUE(Broker.Start(port)) << Broker.Output();
    ASSERT_TRUE(c.WaitConnected());
    EXPECT_EQ(c.Connects, 2);
    EXPECT_EQ(Messages("connected"), 2);

    EXPECT_EQ(c.Mq->ChannelRefCount("TPI/0001"), 2);
    EXPECT_EQ(c.Mq->ChannelRefCount("TPI/1001"), 1);
    for (const char* topic : {"control", "plain", "TPI/0001", "TPI/1001"})
        EXPECT_TRUE(c.Echoes(topic, "[2]")) << topic;
    EXPECT_TRUE(c.Silent("0001", "control"));

    // Two users of TPI/0001 counted before the reconnect: the first removal keeps it.
    c.Mq->RemoveChannelRefCount("TPI/0001");
    EXPECT_TRUE(c.Echoes("TPI/0001", "[3]"));
    c.Mq->RemoveChannelRefCount("TPI/0001");
    EXPECT_FALSE(c.Mq->IsRegistered("TPI/0001"));
    EXPECT_TRUE(c.Silent("TPI/0001", "control"));
    c.Mq->RemoveChannelRefCount("TPI/0001");  // below zero: nothing
    EXPECT_EQ(c.Mq->ChannelRefCount("TPI/0001"), 0);
}

TEST_F(MQTTClientBaseTest, MalformedPublishIsDroppedAndTheConnectionStays) {
    LogCapture log;
    Client c(Broker.HostPort());
    // The owner reads [command, data array]; the wrong kinds raise inside it.
    c.Mq->OnPublishJA = [&](const std::string& t, const TJson& ja) {
        const int cmd = JA::I(ja, 0);
        const TJson& data = JA::Arr(ja, 1);
        c.Arrays.push_back({t, std::to_string(cmd) + ":" + JsonToText(data)});
    };
    c.Mq->Start();
    ASSERT_TRUE(c.WaitConnected());
    c.Mq->Subscribe("f");

    struct Case {
        const char* Text;
        const char* Log;  // the line under "Exception", or "" for none
    };
    const Case cases[] = {
        {"[1,]", "Exception>TMQTTClientBase.ProcessPublish|Cmd|"},          // array-shaped, not JSON
        {"[22,\"text\"]", "Exception>TMQTTClientBase.ProcessProtocolJA|"},  // data is no array
        {"[\"x\",[]]", "Exception>TMQTTClientBase.ProcessProtocolJA|"},     // command is no number
        {"{\"a\":1}", ""},                                                  // an object: not a frame
        {" [22,[]]", ""},                                                   // a blank before "["
        {"hello", ""},
        {"", ""},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.Text);
        const int before = log.Count("Exception>");
        const int beforeLine = *cs.Log ? log.Count(cs.Log) : 0;
        ASSERT_TRUE(c.Echoes("f", cs.Text));
        if (*cs.Log) {
            EXPECT_EQ(log.Count(cs.Log), beforeLine + 1);
        }
        EXPECT_EQ(log.Count("Exception>"), before + (*cs.Log ? 1 : 0));
        EXPECT_TRUE(c.Mq->IsConnected());
    }
    EXPECT_TRUE(c.Arrays.empty());
    ASSERT_TRUE(c.Echoes("f", "[22,[1,2]]"));
    ASSERT_EQ(c.Arrays.size(), 1u);
    EXPECT_EQ(c.Arrays[0].Text, "22:[1,2]");
    EXPECT_EQ(c.Disconnects, 0);
    EXPECT_EQ(c.Connects, 1);
}

TEST_F(MQTTClientBaseTest, WatchdogConnectsOnceTheBrokerComesUp) {
    const int port = testkit::FreeTcpPort();
    LogCapture log;
    Client c("127.0.0.1:" + std::to_string(port));
    c.Mq->Start();
    const std::string failed =
        "MQ_EX>[TMQTTClientBase][TestMQ]======>Error|ServerHost=127.0.0.1|ServerPort=" + std::to_string(port);
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.Count(failed) >= 3; }, 5000));
    EXPECT_FALSE(c.Mq->IsConnected());

    testkit::Mosquitto late;
    ASSERT_TRUE(late.Start(port)) << late.Output();
    ASSERT_TRUE(c.WaitConnected());
    EXPECT_EQ(Messages("connected"), 1);
    // connected: the watchdog has switched itself off
    const std::string firstClient = c.Mq->ClientId();
    RunEventsFor(3 * kWatchDogMs);
    EXPECT_EQ(c.Mq->ClientId(), firstClient);
    EXPECT_TRUE(c.Mq->IsConnected());
}

// Each failed attempt writes one line with its true cause: a broker that cannot be reached is said to
// refuse, and nothing more follows at the attempt's time-out; a broker that takes the connection and
// never answers it is said to leave the handshake unanswered, after the handshake's grace.
TEST_F(MQTTClientBaseTest, EachFailedAttemptWritesOneLineWithItsTrueCause) {
    testkit::LogCapture log;
    const int port = testkit::FreeTcpPort();
    const std::string place = "[TMQTTClientBase][TestMQ]======>Error|ServerHost=127.0.0.1|ServerPort=";
    {
        Client c("127.0.0.1:" + std::to_string(port));
        c.Mq->SetWatchDogInterval(testkit::ScaledMs(200));
        c.Mq->SetConnectTimeout(testkit::ScaledMs(50));
        c.Mq->Start();
        // Each attempt connects under a client id of its own.
        std::set<std::string> attempts;
        const std::string failed = place + std::to_string(port) + "|Error=Connect|";
        ASSERT_TRUE(ProcessEventsUntil(
            [&] {
                attempts.insert(c.Mq->ClientId());
                return log.Count(failed) >= 3;
            },
            5000));
        c.Mq.reset();
        EXPECT_EQ(log.Count(failed), static_cast<int>(attempts.size()))
            << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Count("[TestMQ]"), log.Count(failed)) << "one line an attempt";
        EXPECT_EQ(log.Count("time-out"), 0) << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Count("Disconnect"), 0) << "never connected: " << testing::PrintToString(log.Lines());
    }
    log.Clear();

    testkit::SilentServer silent;
    ASSERT_TRUE(silent.Listen());
    Client c(silent.Address());
    c.Mq->SetWatchDogInterval(testkit::ScaledMs(200));
    c.Mq->SetConnectTimeout(testkit::ScaledMs(50));
    c.Mq->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.Count("|Error=Connect|") >= 1; }, 5000));
    EXPECT_EQ(log.Count("|Error=Connect|handshake time-out"), 1) << testing::PrintToString(log.Lines());
}

TEST_F(MQTTClientBaseTest, ReconnectStartsAFreshConnectionAndReplaysTheRegistry) {
    Client c(Broker.HostPort());
    c.Mq->Start();
    ASSERT_TRUE(c.WaitConnected());
    c.Mq->Subscribe("LSP");
    const std::string firstId = c.Mq->ClientId();

    c.Mq->Reconnect(50);
    EXPECT_FALSE(c.Mq->IsConnected());
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.Connects == 2; }));
    EXPECT_EQ(c.Disconnects, 1);
    EXPECT_EQ(Messages("disconnected"), 1);
    EXPECT_EQ(Messages("connected"), 2);
    EXPECT_NE(c.Mq->ClientId(), firstId);
    EXPECT_TRUE(c.Echoes("LSP", "[5]"));
}

TEST_F(MQTTClientBaseTest, DestroyingAClientWithEventsStillQueuedIsSafe) {
    for (int round = 0; round < 3; ++round) {
        Client c(Broker.HostPort());
        c.Mq->Start();
        ASSERT_TRUE(c.WaitConnected());
        c.Mq->Subscribe("burst");
        for (int i = 0; i < 200; ++i) c.Mq->Publish("burst", "[1,[" + std::to_string(i) + "]]");
        // gone while the broker is still delivering: nothing of it may be touched later
        c.Mq.reset();
        RunEventsFor(100);
    }
    // a client stopped right after its start, before any CONNACK
    Client d(Broker.HostPort());
    d.Mq->Start();
    d.Mq->Stop();
    RunEventsFor(3 * kWatchDogMs);
    EXPECT_EQ(d.Connects, 0);
    EXPECT_FALSE(d.Mq->IsConnected());
}

TEST_F(MQTTClientBaseTest, ABurstOfPublishesArrivesWholeAndInOrder) {
    Client c(Broker.HostPort());
    StartSubscribed(c, "burst");
    if (HasFatalFailure()) return;
    // Sent without returning to the main loop, so that many arrive before the first is handled; fewer
    // than the broker queues for a client (1000), so that none may be dropped.
    constexpr int kCount = 500;
    for (int i = 1; i <= kCount; ++i) c.Mq->Publish("burst", "[" + std::to_string(i) + "]");
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.Arrays.size() >= kCount + 1; }, 10000)) << c.Arrays.size();
    ASSERT_EQ(c.Texts.size(), static_cast<size_t>(kCount + 1));
    for (int i = 0; i <= kCount; ++i) {
        ASSERT_EQ(c.Texts[i].Text, "[" + std::to_string(i) + "]");
        ASSERT_EQ(c.Arrays[i].Text, c.Texts[i].Text);
    }
    // and the connection goes on as before
    EXPECT_TRUE(c.Echoes("burst", "[\"after\"]"));
}

TEST_F(MQTTClientBaseTest, PublishesArrivingWhileTheMainThreadIsBusyAllComeInOrderAfterwards) {
    Client sub(Broker.HostPort()), pub(Broker.HostPort());
    ConnectBoth(sub, pub, "busy");
    if (HasFatalFailure()) return;  // the broker has both subscriptions
    sub.Texts.clear();
    sub.Arrays.clear();
    // Two bursts, each sent from another connection while this thread does not return to the main loop:
    // they wait in the subscriber's socket meanwhile, and the last of each must still be handed over
    // (nothing may wait for a publish that never comes).
    constexpr int kCount = 300;
    int sent = 0;
    for (int burst = 0; burst < 2; ++burst) {
        for (int i = 0; i < kCount; ++i, ++sent)
            pub.Mq->Publish("busy", "[" + std::to_string(sent + 1) + "]");
        QThread::msleep(500);
        EXPECT_TRUE(sub.Texts.size() == static_cast<size_t>(burst * kCount)) << "handled while busy";
        ASSERT_TRUE(ProcessEventsUntil([&] { return sub.Arrays.size() >= static_cast<size_t>(sent); }, 10000))
            << sub.Arrays.size() << " of " << sent;
    }
    ProcessEventsUntil([] { return false; }, 100);  // nothing more may follow
    ASSERT_EQ(sub.Texts.size(), static_cast<size_t>(sent));
    for (int i = 0; i < sent; ++i) {
        ASSERT_EQ(sub.Texts[i].Text, "[" + std::to_string(i + 1) + "]");
        ASSERT_EQ(sub.Arrays[i].Text, sub.Texts[i].Text);
    }
    EXPECT_TRUE(sub.Got("busy", "[" + std::to_string(sent) + "]"));
}

// A steady stream is read in turns some milliseconds apart, several publishes a turn: none may wait for
// a later one to be handed over, be lost or come out of order, also when the stream stops.
TEST_F(MQTTClientBaseTest, AStreamOfPublishesArrivesWholeAndInOrderAlsoAfterItStops) {
    Client sub(Broker.HostPort()), pub(Broker.HostPort());
    ConnectBoth(sub, pub, "stream");
    if (HasFatalFailure()) return;
    sub.Texts.clear();
    int sent = 0;
    for (const int count : {200, 1, 30}) {  // a stream, a single publish, a short one
        QTimer ticker;
        ticker.setInterval(1);
        const int last = sent + count;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (sent < last) pub.Mq->Publish("stream", "[" + std::to_string(++sent) + "]");
        });
        ticker.start();
        ASSERT_TRUE(ProcessEventsUntil([&] { return sub.Texts.size() >= static_cast<size_t>(last); }, 20000))
            << sub.Texts.size() << " of " << last;
    }
    ProcessEventsUntil([] { return false; }, 100);  // nothing more may follow
    ASSERT_EQ(sub.Texts.size(), static_cast<size_t>(sent));
    for (int i = 0; i < sent; ++i) ASSERT_EQ(sub.Texts[i].Text, "[" + std::to_string(i + 1) + "]");
}

// This process's one TCP connection to APort (-1: none, or more than one).
int ConnectionTo(int APort) {
    int found = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
            ntohs(peer.sin_port) != APort)
            continue;
        if (found >= 0) return -1;
        found = fd;
    }
    return found;
}

int QuickAck(int AFd) {
    int value = -1;
    socklen_t length = sizeof value;
    if (getsockopt(AFd, IPPROTO_TCP, TCP_QUICKACK, &value, &length) != 0) return -1;
    return value;
}

// The broker sends with Nagle's algorithm, so its next small publishes wait until the earlier ones are
// acknowledged: a link whose reads leave the acknowledgement to the kernel's delay (some 40 ms, once the
// kernel takes the connection for a dialogue) holds every publish behind it that long. Each read
// acknowledges at once, also after the kernel has gone back to delaying.
TEST_F(MQTTClientBaseTest, EachReadAcknowledgesWhatItTookAtOnce) {
    Client sub(Broker.HostPort()), pub(Broker.HostPort());
    sub.Mq->Start();
    ASSERT_TRUE(sub.WaitConnected());
    const int fd = ConnectionTo(Broker.Port());  // before the publisher connects: the link's own
    ASSERT_GE(fd, 0);
    pub.Mq->Start();
    ASSERT_TRUE(pub.WaitConnected());
    sub.Mq->Subscribe("ack");
    ASSERT_TRUE(sub.Echoes("ack", "[0]"));
    std::vector<int> atDelivery;
    sub.Mq->OnPublish = [&](const std::string&, const std::string&) { atDelivery.push_back(QuickAck(fd)); };
    constexpr int kFrames = 3;
    for (int i = 1; i <= kFrames; ++i) {
        // The kernel's delayed acknowledgement, as after the link has sent, with nothing left to
        // acknowledge (on sends what is due, and its timer, which would end the delaying, with it).
        for (const int value : {1, 0})
            ASSERT_EQ(setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &value, sizeof value), 0);
        ASSERT_EQ(QuickAck(fd), 0);
        pub.Mq->Publish("ack", "[" + std::to_string(i) + "]");
        ASSERT_TRUE(ProcessEventsUntil([&] { return atDelivery.size() == static_cast<size_t>(i); }));
    }
    EXPECT_EQ(atDelivery, std::vector<int>(kFrames, 1));
}

// A count of system calls so far from the kernel's io file AFile ("syscr:" reads, "syscw:" writes); -1
// where it keeps none.
long long CallCount(const char* AFile, const QByteArray& AKey) {
    QFile io(AFile);
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith(AKey)) return line.mid(AKey.size()).trimmed().toLongLong();
    return -1;
}

// The read(2) calls of this process so far.
long long ReadCalls() {
    return CallCount("/proc/self/io", "syscr:");
}

TEST_F(MQTTClientBaseTest, PublishesWaitingInTheSocketTogetherAreReadInAFewCalls) {
    Client sub(Broker.HostPort()), pub(Broker.HostPort());
    ConnectBoth(sub, pub, "calls");
    if (HasFatalFailure()) return;
    sub.Texts.clear();
    constexpr int kCount = 400;
    for (int i = 1; i <= kCount; ++i) pub.Mq->Publish("calls", "[" + std::to_string(i) + "]");
    QThread::msleep(300);  // they wait in the subscriber's socket together
    const long long before = ReadCalls();
    if (before < 0) GTEST_SKIP() << "no read counts in /proc/self/io";
    ASSERT_TRUE(ProcessEventsUntil([&] { return sub.Texts.size() >= kCount; }, 10000)) << sub.Texts.size();
    // The library reads three times a publish of its own; the socket's pieces take a few calls in all
    // (each turn of the main loop reads a little of its own besides).
    EXPECT_LT(ReadCalls() - before, kCount / 2);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(sub.Texts[i].Text, "[" + std::to_string(i + 1) + "]");
}

// The write(2) calls of the calling thread so far.
long long ThreadWriteCalls() {
    return CallCount("/proc/thread-self/io", "syscw:");
}

// A subscriber that only reads sends nothing while a stream of publishes comes in; yet every switch of a
// socket notifier on or off makes the event dispatcher wake its own loop by a write (and a read and one
// more turn of the loop). A stream read in pauses keeps its notifier off from its first read to its end,
// rather than switching it twice a pause, some hundreds of times a second.
TEST_F(MQTTClientBaseTest, AStreamReadInPausesDoesNotWakeTheLoopAgainEachPause) {
    Client sub(Broker.HostPort());
    StartSubscribed(sub, "stream");
    if (HasFatalFailure()) return;
    const long long before = ThreadWriteCalls();
    if (before < 0) GTEST_SKIP() << "no write counts in /proc/thread-self/io";
    sub.Texts.clear();
    // A publisher of its own thread and library handle: the main thread does nothing but read.
    constexpr int kFrames = 400;
    const std::string host = Broker.HostPort().substr(0, Broker.HostPort().rfind(':'));
    std::atomic<bool> published{false};
    std::thread publisher([&] {
        mosquitto* m = mosquitto_new(nullptr, true, nullptr);
        mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_username_pw_set(m, testkit::Mosquitto::kUserName, testkit::Mosquitto::kPassword);
        if (mosquitto_connect(m, host.c_str(), Broker.Port(), 30) == MOSQ_ERR_SUCCESS &&
            mosquitto_loop_start(m) == MOSQ_ERR_SUCCESS) {
            for (int i = 1; i <= kFrames; ++i) {
                const std::string text = "[" + std::to_string(i) + "]";
                mosquitto_publish(m, nullptr, "stream", static_cast<int>(text.size()), text.data(), 0, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            mosquitto_disconnect(m);
            mosquitto_loop_stop(m, false);
        }
        mosquitto_destroy(m);
        published = true;
    });
    const bool all = ProcessEventsUntil([&] { return sub.Texts.size() >= kFrames; }, 20000);
    const long long writes = ThreadWriteCalls() - before;
    publisher.join();
    ASSERT_TRUE(all) << sub.Texts.size() << " of " << kFrames << (published ? "" : ", publisher not done");
    EXPECT_LT(writes, kFrames / 10) << "the main thread wrote while it only read the stream";
}

// The socket is read in large pieces: publishes that wait in it together, small ones and ones larger
// than a piece, end and begin inside pieces; each must come out whole, once and in order.
TEST_F(MQTTClientBaseTest, PublishesOfMixedSizesReadInPiecesComeWholeAndInOrder) {
    Client sub(Broker.HostPort()), pub(Broker.HostPort());
    ConnectBoth(sub, pub, "mixed");
    if (HasFatalFailure()) return;
    sub.Texts.clear();
    const size_t sizes[] = {3, 90, 130, 20000, 65535, 65536, 65537, 150000, 7};
    std::vector<std::string> sent;
    for (int i = 0; i < 180; ++i) {
        const size_t size = sizes[static_cast<size_t>(i) % std::size(sizes)];
        std::string text = "[" + std::to_string(i) + ",\"";
        text.append(size, static_cast<char>('a' + i % 26));
        sent.push_back(text + "\"]");
        pub.Mq->Publish("mixed", sent.back());
    }
    QThread::msleep(300);  // they wait in the socket together
    ASSERT_TRUE(ProcessEventsUntil([&] { return sub.Texts.size() >= sent.size(); }, 20000))
        << sub.Texts.size() << " of " << sent.size();
    ProcessEventsUntil([] { return false; }, 100);  // nothing more may follow
    ASSERT_EQ(sub.Texts.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) ASSERT_TRUE(sub.Texts[i].Text == sent[i]) << "publish " << i;
    EXPECT_TRUE(sub.Echoes("mixed", "[\"after\"]"));
}

TEST_F(MQTTClientBaseTest, AHandlerRunningAnEventLoopOfItsOwnDoesNotHoldUpLaterPublishes) {
    Client sub(Broker.HostPort()), pub(Broker.HostPort());
    ConnectBoth(sub, pub, "modal");
    if (HasFatalFailure()) return;
    // The handler of "[1]" stands for a modal box: it runs the main loop until "[3]" has come, and the
    // publishes after it are handled meanwhile, in order.
    bool inModal = false, modalSawThree = false;
    sub.Mq->OnPublish = [&](const std::string& ATopic, const std::string& AText) {
        sub.Texts.push_back({ATopic, AText});
        if (AText != "[1]" || inModal) return;
        inModal = true;
        pub.Mq->Publish("modal", "[2]");
        pub.Mq->Publish("modal", "[3]");
        modalSawThree = ProcessEventsUntil([&] { return sub.Got("modal", "[3]"); }, 5000);
        inModal = false;
    };
    pub.Mq->Publish("modal", "[1]");
    ASSERT_TRUE(ProcessEventsUntil([&] { return sub.Got("modal", "[3]") && !inModal; }, 10000));
    EXPECT_TRUE(modalSawThree);
    std::vector<std::string> texts;
    for (const auto& r : sub.Texts) texts.push_back(r.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"[0]", "[1]", "[2]", "[3]"}));
}

// Each frame is read into the memory of the one before it; one whose handler runs an event loop of its own
// is still whole when the loop returns, however many frames of whatever shapes were handled inside it.
TEST_F(MQTTClientBaseTest, AFrameStaysWholeWhileItsHandlerRunsAnEventLoopOfItsOwn) {
    Client sub(Broker.HostPort()), pub(Broker.HostPort());
    ConnectBoth(sub, pub, "frames");
    if (HasFatalFailure()) return;
    const std::string first = R"([1,"first frame",[11,12,13],[[14]]])";
    const std::vector<std::string> inside = {
        R"([2,"x",[21]])", R"([3,"second text",[31,32,33,34],[[35,36]]])", R"(["4",[41],"y"])"};
    std::string held;  // the first frame as its handler sees it once its own loop has returned
    sub.Mq->OnPublishJA = [&](const std::string& ATopic, const TJson& AJA) {
        sub.Arrays.push_back({ATopic, JsonToText(AJA)});
        if (JsonToText(AJA) != first) return;
        for (const auto& text : inside) pub.Mq->Publish("frames", text);
        ProcessEventsUntil([&] { return sub.Arrays.size() >= 2 + inside.size(); }, 5000);
        held = JsonToText(AJA);
    };
    pub.Mq->Publish("frames", first);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !held.empty(); }, 10000));
    EXPECT_EQ(held, first);
    std::vector<std::string> texts;
    for (const auto& r : sub.Arrays) texts.push_back(r.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"[0]", first, inside[0], inside[1], inside[2]}));
    // and the next frame after it reads whole too
    ASSERT_TRUE(sub.Echoes("frames", "[5]"));
    EXPECT_EQ(sub.Arrays.back().Text, "[5]");
}

namespace {

// The threads of this process.
int ThreadCount() {
    return static_cast<int>(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

// The connection lives on the main loop: connecting, subscribing, sending and receiving start no thread.
TEST_F(MQTTClientBaseTest, RunsOnTheMainLoopWithoutAThreadOfItsOwn) {
    Client sub(Broker.HostPort()), pub(Broker.HostPort());
    MyDebug().DebugOutput("threads before the connections", true);  // the log writer is up
    const int before = ThreadCount();
    ConnectBoth(sub, pub, "loop");
    if (HasFatalFailure()) return;
    for (int i = 1; i <= 100; ++i) pub.Mq->Publish("loop", "[" + std::to_string(i) + "]");
    ASSERT_TRUE(ProcessEventsUntil([&] { return sub.Got("loop", "[100]"); }));
    EXPECT_EQ(ThreadCount(), before);
    sub.Mq->Reconnect(0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return sub.Connects == 2; }));
    EXPECT_EQ(ThreadCount(), before);
}

// With nothing to send or receive the client itself keeps the connection alive: the broker drops a
// client that stays silent for one and a half keep-alive periods.
TEST_F(MQTTClientBaseTest, AQuietConnectionIsKeptAliveByItsPings) {
    Client c(Broker.HostPort());
    c.Mq->SetKeepAlive(5);
    c.Mq->Start();
    ASSERT_TRUE(c.WaitConnected());
    c.Mq->Subscribe("quiet");
    RunEventsFor(9000);
    EXPECT_EQ(c.Disconnects, 0);
    EXPECT_EQ(c.Connects, 1);
    EXPECT_TRUE(c.Echoes("quiet", "[\"still here\"]"));
}

// A broker named by its host name is looked up beside the main loop, then connected to as by address.
TEST_F(MQTTClientBaseTest, ConnectsToABrokerNamedByItsHostName) {
    Client c("localhost:" + std::to_string(Broker.Port()));
    c.Mq->Start();
    ASSERT_TRUE(c.WaitConnected()) << Broker.Output();
    c.Mq->Subscribe("named");
    EXPECT_TRUE(c.Echoes("named", "[1]"));
}
