// One "host:port" text gives one endpoint for the settings and for every link; a text that names
// none gives one line under "Error" and the server's default.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/HostPort.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "sessions/DataWebSocketClient.h"
#include "sessions/JOWebSocketClient.h"
#include "sessions/MQTTClient.h"
#include "sessions/MQTTCmdClient.h"

using namespace varnok;

namespace {

// Runs a table of address texts through ReadHostPort and through each reader that takes such a
// text, and compares every answer with the row's endpoint or the server's default. Links() wraps
// each reader as a function from text to TServerEndpoint, so one loop drives the WebSocket
// clients, the MQTT clients and the settings alike. A second test covers IPv6 hosts, whose
// brackets are dropped on reading and put back in texts and URLs.
struct AddressCase {
    const char* Text;
    const char* Host;  // nullptr: the text names no endpoint
    // Compared only where Host is set; the other rows carry 0 as a filler.
    uint16_t Port;
};

// Port 0 is refused although it fits the type, and 65536 is one past what uint16_t holds.
const std::vector<AddressCase> kAddressCases = {
    {"h:1", "h", 1},       {"[::1]:19013", "::1", 19013}, {"h", nullptr, 0},       {"h:", nullptr, 0},
    {"h:80x", nullptr, 0}, {"h:0", nullptr, 0},           {"h:65536", nullptr, 0}, {"", nullptr, 0},
};

// A link: the server it stands for in "Servers", and what it makes of a text.
struct Link {
    const char* Server;
    // Builds a new reader on each call, so no address carries over from an earlier text.
    std::function<TServerEndpoint(const std::string&)> Take;
};

const std::vector<Link>& Links() {
    static const std::vector<Link> links = {
        {"DataServer",
         [](const std::string& AText) {
             TDataWebSocketClient ws;
             ws.SetServerAddress(AText);
             return TServerEndpoint{ws.FServerHost, ws.FServerPort};
         }},
        {"AccountServer",
         [](const std::string& AText) {
             jo::TJOWebSocketClient ws;
             ws.SetServerAddress(AText);
             return TServerEndpoint{ws.ServerHost(), ws.ServerPort()};
         }},
        {"MessageBroker",
         [](const std::string& AText) {
             TMQTTClient mq("127.0.0.1:1");
             mq.SetServer(AText);
             return TServerEndpoint{mq.ServerHost(), mq.ServerPort()};
         }},
        {"MessageBroker",
         [](const std::string& AText) {
             TMQTTCmdClient mq("127.0.0.1:1");
             mq.SetServer(AText);
             return TServerEndpoint{mq.ServerHost(), mq.ServerPort()};
         }},
        {"DataServer",
         [](const std::string& AText) {
             // The file has to be written before the settings are asked, and a new TMySettings
             // object does the asking.
             testkit::WriteFile(TMySettings().FileName(),
                                JsonToText(TJson{{"Servers", {{"DataServer", AText}}}}));
             return TMySettings().DataServer();
         }},
    };
    return links;
}

}  // namespace

TEST(ServerAddressTest, EveryReaderGivesOneAnswerPerText) {
    testkit::TempBaseDir base;
    for (const auto& c : kAddressCases) {
        SCOPED_TRACE(std::string("text \"") + c.Text + "\"");
        const auto read = ReadHostPort(c.Text);
        // Stops the test on a mismatch, so the endpoint below is never built from a null Host.
        ASSERT_EQ(read.has_value(), c.Host != nullptr);
        if (read) {
            EXPECT_EQ(*read, (TServerEndpoint{c.Host, c.Port}));
        }
        for (const auto& link : Links()) {
            SCOPED_TRACE(link.Server);
            // Made anew for each link and before Take, so the count below covers this one reading.
            testkit::LogCapture log;
            const TServerEndpoint taken = link.Take(c.Text);
            const TServerEndpoint expected =
                c.Host ? TServerEndpoint{c.Host, c.Port} : DefaultServerEndpoint(link.Server);
            EXPECT_EQ(taken, expected) << taken.Text();
            EXPECT_EQ(log.CountPrefix("Error>"), c.Host ? 0 : 1);
        }
    }
}

TEST(ServerAddressTest, TextAndUrlsBracketAnIPv6Host) {
    const TServerEndpoint v6{"::1", 19013};
    EXPECT_EQ(v6.Text(), "[::1]:19013");
    EXPECT_EQ(ReadHostPort(v6.Text()), v6);
    EXPECT_FALSE(ReadHostPort("::1:19013"));  // a bare IPv6 address cannot say where its port starts
    EXPECT_FALSE(ReadHostPort("[::1]"));
    EXPECT_FALSE(ReadHostPort(":19013"));

    TDataWebSocketClient data;
    data.SetServerAddress("[::1]:19011");
    // rfind with position 0 tests only how the URL begins.
    EXPECT_EQ(data.URL().rfind("ws://[::1]:19011/", 0), 0u) << data.URL();
    jo::TJOWebSocketClient account;
    account.SetServerAddress("[::1]:80");
    // Port 80 is written out although it is the default for ws.
    EXPECT_EQ(account.Url().rfind("ws://[::1]:80/", 0), 0u) << account.Url();
}
