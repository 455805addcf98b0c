// The requests that wait for a link while it is down, by the same rules on both server links: each link's
// queue as the link builds it (its log name, its login command, its frames), over a link that a case
// takes down and up, and down again in the middle of the flush.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/MyDebug.h"
#include "sessions/JOClientCore.h"
#include "sessions/Protocols.h"
#include "sessions/WaitingRequests.h"

namespace varnok {
namespace {

using S = TServerRequestState;
using TStrings = std::vector<std::string>;

struct Link {
    const char* Name;
    const char* Tag;
    int32_t LoginCmd;
    int32_t RequestCmd;
    // The frame of a request of the link: its command and one word of its own.
    std::function<TJson(int32_t ACmd, const std::string& AWord)> Frame;
};

const Link kLinks[] = {
    {"the account server's link", "TJOClientCore", TJOClientCore::kCmdLogin,
     TJOClientCore::kCmdSelectStockDetails,
     [](int32_t ACmd, const std::string& AWord) {
         return TJson{{"c", ACmd}, {"s", 0}, {"w", 0}, {"l", 0}, {"t", AWord}};
     }},
    {"the data server's link", "TProtoClient", ProtoCmd::LoginReq, ProtoCmd::ReqDataItem,
     [](int32_t ACmd, const std::string& AWord) {
         return TJson::array({ACmd, TJson::array({AWord})});
     }},
};

// A link that takes frames while it is up, and goes down as it is about to take the frame FailAt.
struct FakeLink {
    bool Up = false;
    int FailAt = -1;
    std::vector<TJson> Sent;
    // Runs as a frame is taken, before the link says whether it went: the owner may make requests then.
    std::function<void()> DuringSend;

    bool Send(const TJson& AFrame) {
        if (DuringSend) DuringSend();
        if (Up && static_cast<int>(Sent.size()) == FailAt) Up = false;
        if (!Up) return false;
        Sent.push_back(AFrame);
        return true;
    }
};

class WaitingRequestsTest : public testing::Test {
  protected:
    void SetUp() override {
        MyDebug().OnLog = [this](const void*, int, const std::string& AMessage, const std::string&) {
            Lines.push_back(AMessage);
        };
    }
    void TearDown() override { MyDebug().OnLog = nullptr; }

    // The lines of the link's requests that ended without going.
    TStrings NotSent(const Link& ALink) const {
        TStrings found;
        for (const std::string& line : Lines)
            if (line.rfind(std::string(ALink.Tag) + "|not sent|", 0) == 0) found.push_back(line);
        return found;
    }

    TStrings Lines;
};

TEST_F(WaitingRequestsTest, BothLinksKeepTheirWaitingRequestsByTheSameRules) {
    for (const Link& link : kLinks) {
        SCOPED_TRACE(link.Name);
        Lines.clear();
        FakeLink fake;
        TWaitingRequests waiting(link.Tag, link.LoginCmd, [&fake](const TJson& F) { return fake.Send(F); });
        const auto request = [&](const std::string& AWord) {
            return waiting.Wait(link.RequestCmd, link.Frame(link.RequestCmd, AWord));
        };
        const auto login = [&](const std::string& AWord) {
            return waiting.Wait(link.LoginCmd, link.Frame(link.LoginCmd, AWord));
        };
        const std::string tag = link.Tag;
        const std::string loginCmd = std::to_string(link.LoginCmd);
        const std::string requestCmd = std::to_string(link.RequestCmd);

        // Identical requests are one; a login after a login takes its place, where it stood, and ends
        // nothing else; the same login twice is one.
        EXPECT_EQ(login("kim/wrong"), S::srWaiting);
        EXPECT_EQ(request("a"), S::srWaiting);
        EXPECT_EQ(request("a"), S::srWaiting);
        EXPECT_EQ(login("kim/pw"), S::srWaiting);
        EXPECT_EQ(login("kim/pw"), S::srWaiting);
        EXPECT_EQ(request("b"), S::srWaiting);
        EXPECT_EQ(waiting.Count(), 3u);
        EXPECT_EQ(NotSent(link), (TStrings{tag + "|not sent|" + loginCmd + "|a newer login"}));

        // The link goes down as the third frame goes: two went, in order; the third waits again, ahead of
        // what the owner asked for meanwhile (a request made as a frame went, one made while down).
        fake.Up = true;
        fake.FailAt = 2;
        bool asked = false;
        fake.DuringSend = [&] {
            if (asked) return;
            asked = true;
            EXPECT_EQ(request("made during the flush"), S::srWaiting);
        };
        Lines.clear();
        EXPECT_EQ(waiting.SendWaiting(), 2u);
        EXPECT_EQ(fake.Sent, (std::vector<TJson>{link.Frame(link.LoginCmd, "kim/pw"),
                                                 link.Frame(link.RequestCmd, "a")}));
        EXPECT_EQ(request("made while down"), S::srWaiting);
        EXPECT_EQ(waiting.Count(), 3u);
        fake.Up = true;
        fake.FailAt = -1;
        EXPECT_EQ(waiting.SendWaiting(), 3u);
        EXPECT_EQ(fake.Sent,
                  (std::vector<TJson>{link.Frame(link.LoginCmd, "kim/pw"), link.Frame(link.RequestCmd, "a"),
                                      link.Frame(link.RequestCmd, "b"),
                                      link.Frame(link.RequestCmd, "made during the flush"),
                                      link.Frame(link.RequestCmd, "made while down")}));
        EXPECT_EQ(waiting.Count(), 0u);
        EXPECT_TRUE(NotSent(link).empty());
        EXPECT_EQ(Lines.back(), tag + "|sent on connect|3");

        // The cap: the request past it is not kept and its caller hears so, with a line; one identical to
        // a waiting request, and a login taking a waiting login's place, still wait.
        fake.Up = false;
        EXPECT_EQ(login("kim/pw"), S::srWaiting);
        for (size_t i = waiting.Count(); i < TWaitingRequests::kMaxWaiting; ++i)
            EXPECT_EQ(request("n" + std::to_string(i)), S::srWaiting);
        Lines.clear();
        EXPECT_EQ(request("past the cap"), S::srNotSent);
        EXPECT_EQ(request("n1"), S::srWaiting);
        EXPECT_EQ(login("kim/pw2"), S::srWaiting);
        EXPECT_EQ(waiting.Count(), TWaitingRequests::kMaxWaiting);
        EXPECT_EQ(NotSent(link), (TStrings{tag + "|not sent|" + requestCmd + "|too many waiting",
                                           tag + "|not sent|" + loginCmd + "|a newer login"}));
        Lines.clear();
        waiting.Drop("session closed");
        EXPECT_EQ(NotSent(link).size(), TWaitingRequests::kMaxWaiting);
        EXPECT_EQ(waiting.Count(), 0u);

        // Ending what waits leaves a line for each request, naming it and why.
        Lines.clear();
        request("x");
        login("kim/pw");
        request("y");
        waiting.Drop("login as another user", [&](int32_t ACmd) { return ACmd != link.LoginCmd; });
        EXPECT_EQ(waiting.Count(), 1u);
        waiting.Drop("session closed");
        EXPECT_EQ(waiting.Count(), 0u);
        EXPECT_EQ(NotSent(link), (TStrings{tag + "|not sent|" + requestCmd + "|login as another user",
                                           tag + "|not sent|" + requestCmd + "|login as another user",
                                           tag + "|not sent|" + loginCmd + "|session closed"}));
        EXPECT_EQ(waiting.NotSent(link.RequestCmd, "link down"), S::srNotSent);
        EXPECT_EQ(NotSent(link).back(), tag + "|not sent|" + requestCmd + "|link down");
    }
}

}  // namespace
}  // namespace varnok
