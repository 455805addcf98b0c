// Frames as wide as the frame size bound lets them be, on each of the three links the servers feed: the
// data server's WebSocket, the market broker's MainMQ and the account server's WebSocket, each against
// its real stand-in. A frame of the smallest members up to the size bound is refused for its number of
// values in a bounded time and memory, with a line that names the link, and the frame after it is read;
// a frame at the bound of values is read whole.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HeapPeak.h"
#include "LinearTime.h"
#include "kit/AccountServerControl.h"
#include "kit/DataServerControl.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "sessions/DataWebSocketClient.h"
#include "sessions/JOWebSocketClient.h"
#include "sessions/MQTTClient.h"

using namespace varnok;
using namespace varnok::jo;
using testkit::ProcessEventsUntil;

namespace {

// One link against its stand-in: what its handler was given, as "<first data element>" or "<n> members".
class Link {
  public:
    virtual ~Link() = default;
    virtual bool Start() = 0;
    // Sends a frame whose data is AData (a JSON text) to the link.
    virtual bool Send(const std::string& AData) = 0;
    // Sends the frame in the file at APath, which the server reads: this process holds none of it before
    // the link reads it.
    virtual bool SendFile(const std::string& APath) = 0;
    // The frame around AData, as this link's server sends it.
    virtual std::string Frame(const std::string& AData) const = 0;
    // How the link's refusal of a frame begins in the log ("tag>line").
    virtual std::string RefusalLine() const = 0;
    std::vector<std::string> Read;

  protected:
    // What a handler writes down of a frame's data.
    void Note(const TJson& AData) {
        const TJson& first = AData.is_array() && !AData.empty() ? AData[0] : AData;
        Read.push_back(first.is_object() ? std::to_string(first.size()) + " members" : JsonToText(first));
    }
};

class DataServerLink : public Link {
  public:
    bool Start() override {
        if (!FServer.StartPython("dataserver.py", {}) || !FControl.Open(FServer.Port())) return false;
        FClient.SetServerAddress("127.0.0.1:" + std::to_string(FServer.Port()));
        FClient.FURLParameterText = "$Varnok$";
        FClient.Timings.HeartBeatIntervalMs = 600000;
        FClient.Timings.HeartBeatTimeoutMs = 600000;
        FClient.OnCmd = [this](const std::string&, const TJson&, int32_t, const TJson& AData) {
            Note(AData);
        };
        FClient.SetActive(true);
        return ProcessEventsUntil([this] { return FClient.IsConnnected(); });
    }
    bool Send(const std::string& AData) override { return FControl.PushText(Frame(AData)) == 1; }
    bool SendFile(const std::string& APath) override { return FControl.PushFile(APath) == 1; }
    std::string Frame(const std::string& AData) const override { return "[24,[" + AData + "]]"; }
    std::string RefusalLine() const override {
        return "Exception>TMyWebSocketClient.ProcessRecvText|DataServer|127.0.0.1:" +
               std::to_string(FServer.Port()) + "|JSON: more than 500000 values at byte ";
    }
    ~DataServerLink() override { FClient.SetActive(false); }

  private:
    testkit::LocalServer FServer;
    testkit::DataServerControl FControl;
    TDataWebSocketClient FClient;
};

class MainMQLink : public Link {
  public:
    bool Start() override {
        if (!FBroker.Start()) return false;
        FClient = std::make_unique<TMQTTClient>(FBroker.HostPort());
        FClient->OnProcessChannelPublish = [this](const std::string&, const TJson&, const std::string&,
                                                  int32_t, const TJson& AData) { Note(AData); };
        FClient->Start();
        if (!ProcessEventsUntil([this] { return FClient->IsConnected(); })) return false;
        // The broker holds the subscription once a publish on it comes back.
        const bool subscribed = ProcessEventsUntil(
            [this] { return Send("\"ready\"") && ProcessEventsUntil([this] { return !Read.empty(); }, 200); },
            10000);
        Read.clear();
        return subscribed;
    }
    bool Send(const std::string& AData) override { return FBroker.Publish("CD", Frame(AData)); }
    bool SendFile(const std::string& APath) override { return FBroker.PublishFile("CD", APath); }
    std::string Frame(const std::string& AData) const override { return "[3,\"CD\",196,[" + AData + "]]"; }
    std::string RefusalLine() const override {
        return "Exception>TMQTTClient.ProcessPublish|Cmd|MainMQ|Topic=CD|JSON: more than 500000 values at "
               "byte ";
    }
    ~MainMQLink() override {
        if (FClient) FClient->SetActive(false);
    }

  private:
    testkit::Mosquitto FBroker;
    std::unique_ptr<TMQTTClient> FClient;
};

class AccountServerLink : public Link {
  public:
    AccountServerLink()
        : FClient({.ConnectTimeoutMs = 2000, .PingIntervalMs = 600000, .ReconnectIntervalMs = 150}) {}
    bool Start() override {
        if (!FServer.Start()) return false;
        FClient.SetServerAddress(FServer.Address());
        FClient.SetURLParameterText(kAccountServerURLParameterText);
        FClient.OnCmd = [this](TJson&, const TMyWebSocketProtocol& AProtocol) {
            Note(AProtocol.CmdParamText == "wide" ? TJson::array({AProtocol.Data()})
                                                  : TJson::array({AProtocol.CmdParamText}));
        };
        FClient.SetActive(true);
        return ProcessEventsUntil([this] { return FClient.IsConnnected(); });
    }
    bool Send(const std::string& AData) override { return FServer.PushText(Frame(AData)) == 1; }
    bool SendFile(const std::string& APath) override { return FServer.PushFile(APath) == 1; }
    std::string Frame(const std::string& AData) const override {
        // An object of data as such; a value that is not one goes as the frame's text.
        return AData.front() == '{' ? R"({"c":77,"t":"wide","d":)" + AData + "}"
                                    : R"({"c":77,"t":)" + AData + "}";
    }
    std::string RefusalLine() const override {
        return "Exception>TMyWebSocketClient.DoMessage|AccountServer|" + FServer.Address() +
               "|Exception=JSON: more than 500000 values at byte ";
    }
    ~AccountServerLink() override { FClient.SetActive(false); }

  private:
    testkit::AccountServerControl FServer;
    TJOWebSocketClient FClient;
};

// An object of ACount members "":0.
std::string SmallestMembers(size_t ACount) {
    std::string text = "{";
    text.reserve(5 * ACount + 2);
    for (size_t i = 0; i < ACount; ++i) text += i ? R"(,"":0)" : R"("":0)";
    return text + "}";
}

// The values of a document: its elements and members at every depth.
size_t ValuesOf(const TJson& AValue) {
    size_t n = 0;
    if (AValue.is_array() || AValue.is_object())
        for (const TJson& element : AValue) n += 1 + ValuesOf(element);
    return n;
}

}  // namespace

TEST(WideFrames, AFrameOfTheSmallestMembersIsRefusedInTimeOnEveryLinkAndTheNextOneIsRead) {
    struct Row {
        const char* Name;
        std::function<std::unique_ptr<Link>()> Make;
    };
    const Row rows[] = {
        {"data server", [] { return std::make_unique<DataServerLink>(); }},
        {"MainMQ", [] { return std::make_unique<MainMQLink>(); }},
        {"account server", [] { return std::make_unique<AccountServerLink>(); }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        std::unique_ptr<Link> link = row.Make();
        ASSERT_TRUE(link->Start());
        testkit::LogCapture log;

        // Up to the size bound: refused for its width, with the link named, in a bounded time and memory.
        const size_t around = link->Frame("{}").size() - 2;
        const std::string file = dir.filePath(row.Name).toStdString();
        {
            const std::string frame = link->Frame(SmallestMembers((kMaxFrameSize - around - 1) / 5));
            ASSERT_LE(frame.size(), kMaxFrameSize);
            ASSERT_GT(frame.size(), kMaxFrameSize - 8);
            testkit::WriteFile(file, frame);
        }
        {
            testkit::HeapPeakMeter heap;
            // The process's CPU time, not the wall clock, which on a loaded machine also counts the time
            // the process waited for a core (under the sanitizers 0.5-1.9 s at a load of 31, the reader that
            // built the members 5.7-8.4 s). The wait only guards against a hang.
            const double start = testkit::ProcessCpuMs();
            ASSERT_TRUE(link->SendFile(file));
            ASSERT_TRUE(link->Send("\"after\""));
            ASSERT_TRUE(ProcessEventsUntil([&] { return !link->Read.empty(); }, 30000));
            const double cpuMs = testkit::ProcessCpuMs() - start;
            EXPECT_LT(cpuMs, testkit::ScaledMs(1000));
            // The socket's copies of the text (its bytes, a UTF-16 text of them and the text read), and no
            // room for any of its members.
            if (heap.Counted()) {
                EXPECT_LT(heap.PeakBytes(), 6 * kMaxFrameSize);
            }
        }
        EXPECT_EQ(link->Read, (std::vector<std::string>{"\"after\""}));
        EXPECT_EQ(log.CountPrefix(link->RefusalLine()), 1) << (log.Lines().empty() ? "" : log.Lines().back());

        // At the bound of values: read whole.
        link->Read.clear();
        const std::string atBound =
            SmallestMembers(kMaxJsonValues - ValuesOf(TJson::parse(link->Frame("{}"))));
        ASSERT_TRUE(link->Send(atBound));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !link->Read.empty(); }, 30000));
        EXPECT_EQ(link->Read, (std::vector<std::string>{"1 members"}));
    }
}
