// The account-server session against the local account server: login, user information, the hub's
// request and reply path, watch-list and partner-list replies, points, kick-out and reconnection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ExtraData.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/MarketFactRecords.h"
#include "itemlists/PickLists.h"
#include "itemlists/WatchStockLists.h"
#include "itemlists/WatchStockRecords.h"
#include "kit/AccountServerControl.h"
#include "kit/Kit.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOLoginRecords.h"

namespace varnok {
namespace {

using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

// The shell's message boxes, recorded.
class FakeDialogs : public IMessageDialogs {
  public:
    // One box as the session asked for it: text, caption and display time in milliseconds.
    struct Shown {
        std::string Msg, Caption;
        uint32_t Ms;
    };
    // Answers at once with a fixed value, so the session is not held up waiting for a user. The
    // strings are copied, because the caller's may be gone when the test reads them.
    int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) override {
        Boxes.push_back({AMsg, ACaption, AMilliseconds});
        return 1;
    }
    std::vector<Shown> Boxes;
};

// Copies of the hub events of the types it watches, in arrival order.
class HubRecorder {
  public:
    // The handlers are registered under this object's address, so they have to go before it does.
    // A recorder local to a test ends before TearDown, while the core still exists.
    ~HubRecorder() { EventBusEx().Unregister(this); }
    template <class T>
    std::vector<T>& Watch() {
        // The handler and FKeep share the list. It sits on the heap, so the returned reference
        // stays valid when more types are watched and FKeep grows.
        auto list = std::make_shared<std::vector<T>>();
        EventBusEx().RegisterSubscriber<TEventBusEx<T>, HubRecorder>(
            this, [list](const TEventBusEx<T>& AEvent) { list->push_back(AEvent.Data()); });
        FKeep.push_back(list);
        return *list;
    }

  private:
    // Holds lists of different element types; a shared_ptr<void> made from a typed one still
    // deletes it as its real type.
    std::vector<std::shared_ptr<void>> FKeep;
};

// Gives each test a new TJOClientCore against an account server that the suite shares. A test
// sends through the core or posts on the hub, then runs the event loop until a reply, a changed
// list or the server's own record of frames shows the effect. What the server keeps, such as
// points, may carry over from one test to the next.
class JOClientCoreTest : public testkit::AccountServerSuite {
  protected:
    void SetUp() override {
        // A fatal assertion inside a helper returns only from that helper; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        MySettings().JO()["Servers"]["AccountServer"] = FServer->Address();
        // These records and lists are process-wide. Left filled by an earlier test, they would
        // satisfy a wait such as "count is 2" before any reply had come.
        ExtraDataCore().UserInfoData().Clear();
        WatchStockItemsCore().Clear();
        StockCompExItems().Clear(true);
        TopPicksExItems().Clear(true);
        PushExItems().Clear(true);
        // A line is kept as tag, ">" and text, so a line without a tag begins with ">". The
        // prefixes given to LogCount rely on this.
        MyDebug().OnLog = [this](const void*, int, const std::string& AMessage, const std::string& ATag) {
            FLog.push_back(ATag + ">" + AMessage);
        };
        // A short reconnect interval brings a dropped link back well within the waits of the
        // tests. The ping interval is far longer than the waits here.
        FCore = std::make_unique<TJOClientCore>(jo::TJOWebSocketClientTimings{
            .ConnectTimeoutMs = 2000, .PingIntervalMs = 30000, .ReconnectIntervalMs = 150});
        // Records changes of the active state, not of the connection: a dropped link that comes
        // back adds nothing.
        FCore->OnActive = [this](bool AActive) { FActiveEvents.push_back(AActive); };
    }
    void TearDown() override {
        // The core goes first, while the log hook and the members its callbacks write to still
        // exist. The hook captures this fixture, so it is emptied before the fixture is destroyed.
        FCore.reset();
        MyDebug().OnLog = nullptr;
    }

    // Activating only starts the connection; the link can carry frames once IsConnected holds. If
    // the wait fails, only this helper returns and the test goes on.
    void Connect() {
        FCore->SetActive(true);
        ASSERT_TRUE(ProcessEventsUntil([this] { return FCore->IsConnected(); }));
    }

    // Posts the request on the hub and waits for the accepted user id. For a user who is already
    // logged in the condition holds at once, so this cannot prove a second login.
    void Login(const std::string& AUserId, const std::string& APwd) {
        EventBusEx().Post(nullptr, TLoginReq::Create(AUserId, APwd, false, TOpenApiType::oatNone));
        ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->UserId() == AUserId; })) << AUserId;
    }

    // Waits until the server has received a text for which APredicate holds.
    static bool ServerGot(const std::function<bool(const TJson&)>& APredicate, int AMaxMs = 3000) {
        // Frames received before the call count too. A test that means a new frame has to call
        // ClearReceived first.
        return FServer->WaitReceived(
            [&](const testkit::AccountServerControl::Received& R) {
                const TJson frame = TryParseJson(R.Text);
                // A text that is no JSON is passed over; the predicates can rely on a parsed
                // frame.
                return !frame.is_discarded() && APredicate(frame);
            },
            AMaxMs);
    }
    // Counts what has arrived so far and does not wait. A count of zero means something only after
    // the loop has run long enough for a frame to arrive.
    static size_t ServerCount(int ACmd) {
        size_t n = 0;
        for (const std::string& text : FServer->ReceivedTexts()) {
            const TJson frame = TryParseJson(text);
            if (!frame.is_discarded() && JO::I(frame, "c") == ACmd) ++n;
        }
        return n;
    }
    // Used before checks that something did not happen, where there is no event to wait for.
    static void Settle(int AMs = 200) { RunEventsFor(AMs); }
    // The prefix has to include the tag part, as in "Exception>..." or, for an untagged line,
    // ">...".
    size_t LogCount(const std::string& APrefix) const {
        size_t n = 0;
        for (const std::string& line : FLog) n += line.rfind(APrefix, 0) == 0 ? 1 : 0;
        return n;
    }

    testkit::TempBaseDir FBase;
    FakeDialogs FDialogs;
    // Has to follow FDialogs: members are destroyed in reverse order, so the hook is taken out
    // before the dialogs it refers to are gone.
    TInstallScope<TMessageDialogsHook> FDialogsInstalled{FDialogs};
    std::vector<std::string> FLog;
    std::vector<bool> FActiveEvents;
    std::unique_ptr<TJOClientCore> FCore;
};

// ---- the reply path ----

TEST_F(JOClientCoreTest, RepliesThatAreNoJsonAreIgnoredFailuresPostedButNotKeptSuccessesKept) {
    HubRecorder hub;
    auto& responses = hub.Watch<TAddGroupResp>();
    Connect();

    // "t" that does not look like JSON: nothing posted, nothing logged
    FServer->Push({{"c", 151}, {"t", "agSuccess"}});
    FServer->Push({{"c", 151}, {"t", "  "}});
    // looks like JSON but does not parse: dropped, logged by the link
    FServer->Push({{"c", 151}, {"t", "{agSuccess}"}});
    // A well-formed reply serves as the end mark. Frames arrive in order, so when it has been
    // posted the three before it have been handled, and a count of 1 shows that they posted
    // nothing.
    FServer->Push({{"c", 151}, {"t", R"({"AddGroupResult":"agSuccess"})"}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return responses.size() == 1; }));
    // Of the three bad texts only "{agSuccess}" reaches the parser and fails there.
    EXPECT_EQ(LogCount("Exception>Error parsing JSON string"), 1u);
    responses.clear();

    TAddGroupReq req;
    req.GroupId = "g-first";
    req.GroupName = "A";
    EventBusEx().Post(nullptr, req);
    ASSERT_TRUE(ProcessEventsUntil([&] { return responses.size() == 1; }));
    EXPECT_TRUE(responses[0].IsAddGroupSuccess());
    EXPECT_EQ(FCore->AddGroupReq().GroupName, "A");
    // The kept reply carries the request it answers, so a reader needs no matching of its own. The
    // next step shows the two drift apart: AddGroupReq follows the last request, AddGroupResp the
    // last success.
    EXPECT_EQ(FCore->AddGroupResp().AddGroupRequest.GroupName, "A");

    req.GroupName = "B";  // the same group again: the server refuses it
    EventBusEx().Post(nullptr, req);
    ASSERT_TRUE(ProcessEventsUntil([&] { return responses.size() == 2; }));
    EXPECT_TRUE(responses[1].IsAddGroupAlreadyExists());  // the screens see the failure
    EXPECT_EQ(responses[1].AddGroupRequest.GroupName, "B");
    EXPECT_EQ(FCore->AddGroupReq().GroupName, "B");
    EXPECT_EQ(FCore->AddGroupResp().AddGroupRequest.GroupName, "A");  // the kept one is the last success

    // a request frame is "t" = the record's text, no "d"
    EXPECT_TRUE(ServerGot([](const TJson& F) {
        return JO::I(F, "c") == 151 &&
               JO::S(F, "t") == R"({"GroupId":"g-first","GroupName":"B","TraderID":""})" && !F.contains("d");
    }));
}

TEST_F(JOClientCoreTest, ListReplyDataIsKeptAsACopyThatOutlivesTheReply) {
    HubRecorder hub;
    auto& pushes = hub.Watch<TRecvPushListResp>();
    Connect();
    // Null until the first reply of this kind; a reader has to check before using it.
    EXPECT_EQ(FCore->RecvPushListJO(), nullptr);
    size_t rowsSeenInHandler = 0;
    // Reads the kept copy from inside the event, which shows that the core stores the list before
    // it posts the reply. Handlers may therefore use RecvPushListJO() directly.
    EventBusEx().RegisterSubscriber<TEventBusEx<TRecvPushListResp>, JOClientCoreTest>(
        this, [&](const TEventBusEx<TRecvPushListResp>&) {
            rowsSeenInHandler = JA::Count(FCore->RecvPushListJO()->at("+"));
        });
    TRecvPushListReq req;
    req.UserId = "demo";
    EventBusEx().Post(nullptr, req);
    ASSERT_TRUE(ProcessEventsUntil([&] { return pushes.size() == 1; }));
    // The handler refers to a local variable, so it is removed before that variable goes out of
    // scope.
    EventBusEx().Unregister(this);
    EXPECT_EQ(rowsSeenInHandler, 2u);
    // the frame is long gone; the copy still reads
    Settle(50);
    // Taken as a shared pointer, the list stays alive for as long as this test holds it.
    const std::shared_ptr<const TJson> kept = FCore->RecvPushListJO();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(JO::S(kept->at("+").at(0), "pti"), "장 시작 전 점검");
    EXPECT_EQ(FCore->SelectGroupListJO(), nullptr);  // other lists untouched
}

TEST_F(JOClientCoreTest, ARequestWhileDisconnectedIsDroppedAndSentAgainAfterConnecting) {
    HubRecorder hub;
    auto& responses = hub.Watch<TDataSetResp>();
    TDataSetReq req;
    req.UserId = "demo";
    req.DataKey = "k";
    req.DataValue = "v1";
    EventBusEx().Post(nullptr, req);  // inactive: nothing goes out
    Connect();
    // Time for the first post to show up if it had been kept; without this wait the zero below
    // would prove nothing.
    Settle(100);
    EXPECT_EQ(ServerCount(193), 0u);
    EXPECT_TRUE(responses.empty());
    // The test itself posts the request a second time. A request made while the session is
    // inactive is not queued, unlike one made while an active session reconnects.
    EventBusEx().Post(nullptr, req);
    ASSERT_TRUE(ProcessEventsUntil([&] { return responses.size() == 1; }));
    EXPECT_TRUE(responses[0].IsDataSetSuccess());
    EXPECT_EQ(FCore->SetDataResp().DataSetRequest.DataValue, "v1");
    EXPECT_EQ(FActiveEvents, (std::vector<bool>{true}));
}

// ---- requests made while the link is down ----

// Made while the link is down (the session active and reconnecting): each request either goes once when
// the link is back, or its sender hears that it was not sent; none vanishes, none goes twice.
TEST_F(JOClientCoreTest, EachRequestMadeWhileTheLinkIsDownGoesOnceWhenItIsBackOrIsRefusedToItsSender) {
    using S = TServerRequestState;
    Connect();
    Login("demo", "demo1234");
    // The result is the number of connections dropped; 1 confirms that the session's link was the
    // only one.
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->IsConnected(); }));
    // Removes the first connection's frames, so that the counts below begin with the reconnected
    // link.
    FServer->ClearReceived();

    const TJson row = TWatchStockData::Create(0, "035720", ntStock, 0, "", false, "").ToJA();
    TDataSetReq keyValue;
    keyValue.UserId = "demo";
    keyValue.DataKey = "k";
    keyValue.DataValue = "v";
    // Requests on the hub have no way back to their poster: they wait.
    const auto posted = [](auto ARecord) {
        // The record is copied into the closure, because the request is made later, when the table
        // runs. Post returns nothing, so the state given here is a constant; the real check for
        // these cases is the frame count after reconnecting.
        return [ARecord] {
            EventBusEx().Post(nullptr, ARecord);
            return S::srWaiting;
        };
    };
    struct Case {
        const char* Name;
        int Cmd;
        // Makes the request and returns the state its sender sees.
        std::function<S()> Make;
        // Also fixes the frame count expected after reconnecting: one for srWaiting, none for
        // srNotSent.
        S Expected;
    };
    TJOClientCore& core = *FCore;
    // The login and the questions wait for the link. Changes to the watch list or the points, and
    // the stock search, are refused at once, so their sender knows that nothing will follow.
    const std::vector<Case> cases = {
        {"login", 101, posted(TLoginReq::Create("demo", "demo1234", false, TOpenApiType::oatNone)),
         S::srWaiting},
        {"key/value on the hub", 193, posted(keyValue), S::srWaiting},
        {"user information", 125,
         [&] {
             core.RequestUserInfoData("demo");
             return S::srWaiting;
         },
         S::srWaiting},
        {"watch group", 2001, [&] { return core.SendWatchStocksItems("demo", 5100); }, S::srWaiting},
        {"point history", 222, [&] { return core.SendCmdPointHistory("demo", 0, 100); }, S::srWaiting},
        {"stock details", 204, [&] { return core.SendSelectStockDetails("demo", "F1", "035420"); },
         S::srWaiting},
        {"manager list", 210, [&] { return core.SendCmdSelectMgrListReq(); }, S::srWaiting},
        {"partner picks", 2140, [&] { return core.SendReqStockCompExItems(""); }, S::srWaiting},
        {"top picks", 2145, [&] { return core.SendReqTopPicksExItems(); }, S::srWaiting},
        {"partner pushes", 2150, [&] { return core.SendReqPushExItems(); }, S::srWaiting},
        {"stock search", 200, [&] { return core.SendSearchStock("demo", "F1", "삼성"); }, S::srNotSent},
        {"watch insert", 2002, [&] { return core.SendWatchStocksInsert("demo", 5100, row); }, S::srNotSent},
        {"watch replace", 2003, [&] { return core.SendWatchStocksReplace("demo", 5100, row); }, S::srNotSent},
        {"watch remove", 2004, [&] { return core.SendWatchStocksRemove("demo", 5100, row); }, S::srNotSent},
        {"watch move", 2005, [&] { return core.SendWatchStocksMove("demo", 5100, 1, 0); }, S::srNotSent},
        {"watch highlight", 2006,
         [&] { return core.SendWatchStocksHighlighted("demo", 5100, 0, true, "005930"); }, S::srNotSent},
        {"watch buy price", 2007,
         [&] { return core.SendWatchStocksAvgPrice("demo", 5100, 0, 1000, "005930"); }, S::srNotSent},
        {"point update", 220,
         [&] { return core.SendCmdPointUpdateReq("demo", 1, 1, "op", TPointOpType::poDeposit, ""); },
         S::srNotSent},
        {"point use", 224, [&] { return core.SendCmdPointUse("demo", TPointReqType::prtPay, 1, 1); },
         S::srNotSent},
    };
    // No events are processed from here until the check of IsConnected, so the link cannot come
    // back in the middle of the table.
    for (const Case& c : cases) EXPECT_EQ(c.Make(), c.Expected) << c.Name;
    // The same question asked again while it waits goes once.
    core.RequestUserInfoData("demo");
    // The repeated question still reports srWaiting, although it adds no second frame: its sender
    // is served by the one already waiting.
    EXPECT_EQ(core.SendWatchStocksItems("demo", 5100), S::srWaiting);
    EXPECT_FALSE(FCore->IsConnected()) << "the requests were made while the link was down";

    ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->IsConnected(); }));
    // The partner pushes are the last waiting case of the table, so their arrival marks the end of
    // the queue. The pause after it gives a duplicate time to arrive.
    ASSERT_TRUE(ServerGot([](const TJson& F) { return JO::I(F, "c") == 2150; }));
    Settle(300);
    EXPECT_EQ(core.WaitingCount(), 0u);
    // Lists the cases whose count is off, instead of stopping at the first. It reads the server's
    // record anew on each call, which lets it serve again after the second reconnect.
    const auto counts = [&] {
        std::vector<std::string> wrong;
        for (const Case& c : cases) {
            const size_t expected = c.Expected == S::srWaiting ? 1 : 0;
            if (ServerCount(c.Cmd) != expected)
                wrong.push_back(std::string(c.Name) + ": " + std::to_string(ServerCount(c.Cmd)));
        }
        return wrong;
    };
    // For the login, a count of 1 also means that the waiting login and the session's own login on
    // a new connection came out as one frame.
    EXPECT_EQ(counts(), std::vector<std::string>{});
    EXPECT_EQ(FCore->UserId(), "demo");

    // Another drop and reconnect sends none of them again: only the session's login, once.
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->IsConnected(); }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->IsConnected(); }));
    // The record was not cleared since the first reconnect, so 2 is one login for each of the two
    // connections.
    ASSERT_TRUE(ProcessEventsUntil([] { return ServerCount(101) == 2; }));
    Settle(300);
    const std::vector<std::string> again = counts();
    // The other waiting cases still stand at 1 and the refused ones at 0, so the login is the only
    // entry that differs.
    EXPECT_EQ(again, std::vector<std::string>{"login: 2"});
}

// What waited for one session never goes out for another: a login as another user ends it, and so does
// the end of the session; a newer login takes the place of a waiting one.
TEST_F(JOClientCoreTest, WaitingRequestsEndWithALoginAsAnotherUserOrTheSessionsEnd) {
    Connect();
    Login("demo", "demo1234");
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->IsConnected(); }));
    FServer->ClearReceived();
    // Two questions for demo, which must not go out once somebody else is logged in.
    FCore->RequestUserInfoData("demo");
    FCore->SendWatchStocksItems("demo", 5100);
    EventBusEx().Post(nullptr, TLoginReq::Create("guest", "wrong", false, TOpenApiType::oatNone));
    EventBusEx().Post(nullptr, TLoginReq::Create("guest", "guest1234", false, TOpenApiType::oatNone));
    // Four requests were made and one is left: the logins as guest ended demo's two questions, and
    // the second login replaced the first.
    EXPECT_EQ(FCore->WaitingCount(), 1u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->UserId() == "guest"; }));
    Settle(300);
    EXPECT_EQ(ServerCount(101), 1u);
    // The password tells the two guest logins apart: the one that went is the newer.
    EXPECT_TRUE(ServerGot([](const TJson& F) {
        return JO::I(F, "c") == 101 && JO::S(F, "t").find("guest1234") != std::string::npos;
    }));
    EXPECT_EQ(ServerCount(125) + ServerCount(2001), 0u);

    // The session ends while a request waits: it never goes, not even once the session is back.
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->IsConnected(); }));
    FServer->ClearReceived();
    FCore->RequestUserInfoData("guest");
    EXPECT_EQ(FCore->WaitingCount(), 1u);
    // Ending the session empties the queue at once, not at the next connection.
    FCore->SetActive(false);
    EXPECT_EQ(FCore->WaitingCount(), 0u);
    // The same question would wait if the session were active and reconnecting. An inactive
    // session refuses it.
    EXPECT_EQ(FCore->SendWatchStocksItems("guest", 5100), TServerRequestState::srNotSent) << "inactive";
    Connect();
    Settle(300);
    EXPECT_EQ(ServerCount(125) + ServerCount(2001), 0u);
    // The line names the command and the reason, so a request that was given up can be traced in
    // the log.
    EXPECT_EQ(LogCount(">TJOClientCore|not sent|125|session closed"), 1u);
}

// The same user pressing login again before the first login went: the same login waits once, a login with
// other words takes the waiting one's place, and nothing else that waits ends. One line says what became
// of the login that was replaced.
TEST_F(JOClientCoreTest, ALoginPressedAgainBySameUserTakesTheWaitingLoginsPlaceAndEndsNothingElse) {
    Connect();
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->IsConnected(); }));
    FServer->ClearReceived();
    FLog.clear();
    // The first of three logins. The next is identical and merges with it; the last has another
    // password and replaces it.
    EventBusEx().Post(nullptr, TLoginReq::Create("demo", "wrong", false, TOpenApiType::oatNone));
    EXPECT_EQ(FCore->SendCmdSelectMgrListReq(), TServerRequestState::srWaiting);
    EventBusEx().Post(nullptr, TLoginReq::Create("demo", "wrong", false, TOpenApiType::oatNone));
    EventBusEx().Post(nullptr, TLoginReq::Create("demo", "demo1234", false, TOpenApiType::oatNone));
    // One login and the manager list: the same user's newer login ends no other waiting request.
    EXPECT_EQ(FCore->WaitingCount(), 2u);
    EXPECT_FALSE(FCore->IsConnected()) << "the requests were made while the link was down";
    std::vector<std::string> notSent;
    for (const std::string& line : FLog)
        if (line.find("TJOClientCore|not sent|") != std::string::npos) notSent.push_back(line);
    // Only the replacement is logged. The identical repeat leaves no line, since nothing was lost
    // by it.
    EXPECT_EQ(notSent, std::vector<std::string>{">TJOClientCore|not sent|101|a newer login"});

    ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->UserId() == "demo"; }));
    ASSERT_TRUE(ServerGot([](const TJson& F) { return JO::I(F, "c") == 210; }));
    Settle(300);
    std::vector<int> cmds;
    for (const std::string& text : FServer->ReceivedTexts()) cmds.push_back(JO::I(TryParseJson(text), "c"));
    // The login goes first although its final version was posted after the manager list was asked
    // for.
    EXPECT_EQ(cmds, (std::vector<int>{101, 210}));
    EXPECT_EQ(FCore->WaitingCount(), 0u);
}

// The account server knows a connection's user by its login: a new connection logs in again before what
// waited for the link goes. That login's answer stays in the session: the hub hears no second login.
TEST_F(JOClientCoreTest, AReconnectedLinkLogsInAgainBeforeItsWaitingRequests) {
    HubRecorder hub;
    auto& logins = hub.Watch<TLoginResp>();
    Connect();
    Login("demo", "demo1234");
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->IsConnected(); }));
    FServer->ClearReceived();
    FLog.clear();
    // Asked in the order 2001, 125, which is the order they must keep behind the login.
    EXPECT_EQ(FCore->SendWatchStocksItems("demo", 5100), TServerRequestState::srWaiting);
    FCore->RequestUserInfoData("demo");
    ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->IsConnected(); }));
    ASSERT_TRUE(ServerGot([](const TJson& F) { return JO::I(F, "c") == 125; }));
    Settle(300);

    std::vector<int> cmds;
    for (const std::string& text : FServer->ReceivedTexts()) cmds.push_back(JO::I(TryParseJson(text), "c"));
    // Nobody posted the 101 at the front: the session sends it from the login it keeps, and the
    // waiting requests follow in the order they were made.
    EXPECT_EQ(cmds, (std::vector<int>{101, 2001, 125}));
    EXPECT_TRUE(ServerGot([](const TJson& F) {
        return JO::I(F, "c") == 101 &&
               JO::S(F, "t") ==
                   R"({"UserId":"demo","UserPwd":"demo1234","ForceLogin":false,"OpenApiType":"oatNone"})";
    }));
    // The server's own view: the one open connection belongs to demo again, which only a login on
    // that connection can bring about.
    const TJson clients = FServer->Clients();
    ASSERT_EQ(JA::Count(clients), 1u);
    EXPECT_EQ(JO::S(clients[0], "user"), "demo");
    // The one event comes from the first login. A second would make a login window react to
    // something the user did not do.
    EXPECT_EQ(logins.size(), 1u) << "the login again is no login of the window's";
    EXPECT_EQ(FCore->UserId(), "demo");
    EXPECT_EQ(LogCount(">TJOClientCore|logged in again|AccountServer|demo"), 1u);
    // Both answers have come, so neither command is left marked as awaited.
    EXPECT_FALSE(FCore->IsAnswerAwaited(101));
    EXPECT_FALSE(FCore->IsAnswerAwaited(125));
}

// A slow server: the login went and its answer had not come when the connection was lost. It goes again
// on the next connection, whose answer is the one the window waits for; a session with no user logs in
// as nobody.
TEST_F(JOClientCoreTest, ALoginLostUnansweredWithItsConnectionGoesAgainOnTheNext) {
    HubRecorder hub;
    auto& logins = hub.Watch<TLoginResp>();
    Connect();
    // Makes the server keep back its answers to logins, so the connection can be dropped between
    // request and answer.
    FServer->Call({{"op", "hold"}, {"cmd", 101}, {"on", true}});
    EventBusEx().Post(nullptr, TLoginReq::Create("demo", "demo1234", false, TOpenApiType::oatNone));
    ASSERT_TRUE(ServerGot([](const TJson& F) { return JO::I(F, "c") == 101; }));
    EXPECT_TRUE(FCore->IsAnswerAwaited(101));
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->IsConnected(); }));
    EXPECT_TRUE(FCore->IsAnswerAwaited(101)) << "lost with the connection, it still awaits its answer";
    // Released only after the link is down, so the answer can come only over the new connection.
    FServer->Call({{"op", "hold"}, {"cmd", 101}, {"on", false}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->UserId() == "demo"; }));
    Settle(300);
    // The record was not cleared, so the login sent over the lost connection is counted too.
    EXPECT_EQ(ServerCount(101), 2u) << "the lost one, and the one answered";
    // Unlike the silent login of a known user, this one is posted on the hub, because its poster
    // has had no answer yet.
    EXPECT_EQ(logins.size(), 1u);
    EXPECT_FALSE(FCore->IsAnswerAwaited(101));
}

// ---- login and user information ----

TEST_F(JOClientCoreTest, ASuccessfulLoginIsKeptAndAFailedOneLeavesIt) {
    HubRecorder hub;
    auto& logins = hub.Watch<TLoginResp>();
    Connect();
    EXPECT_EQ(FCore->UserId(), "");
    Login("demo", "demo1234");
    EXPECT_EQ(FCore->MyCpId(), "cp01");
    EXPECT_EQ(FCore->LoginResp().ExpId, "exp01,exp02");
    EXPECT_EQ(FCore->LoginReq().UserPwd, "demo1234");
    EXPECT_EQ(MySettings().UserLevel(), static_cast<int>(TUserLevel::ulNone));
    EXPECT_TRUE(ServerGot([](const TJson& F) {
        return JO::I(F, "c") == 101 &&
               JO::S(F, "t") ==
                   R"({"UserId":"demo","UserPwd":"demo1234","ForceLogin":false,"OpenApiType":"oatNone"})";
    }));

    EventBusEx().Post(nullptr, TLoginReq::Create("demo", "wrong", false, TOpenApiType::oatNone));
    // The first entry is the successful login made by Login above.
    ASSERT_TRUE(ProcessEventsUntil([&] { return logins.size() == 2; }));
    EXPECT_EQ(logins[1].LoginResult, TLoginResult::lrInvalidUserPw);  // the login window sees it
    EXPECT_EQ(FCore->UserId(), "demo");
    EXPECT_EQ(FCore->MyCpId(), "cp01");
    // LoginReq holds the last login tried, even a refused one, while the user id and partner id
    // come from the last success. The two need not belong together.
    EXPECT_EQ(FCore->LoginReq().UserPwd, "wrong");
}

TEST_F(JOClientCoreTest, UserInformationFillsTheUserAndIsAnnouncedLoadedOnceForTheLoggedInUser) {
    HubRecorder hub;
    auto& infos = hub.Watch<TSelectUserInfoResp>();
    testkit::MessageRecorder messages;
    // Both messages go into one recorder, so that their order can be checked as well as their
    // number.
    messages.Watch<TMsgUserInfoData>([](const TMsgUserInfoData&) { return std::string("data"); })
        .Watch<TMsgUserInfoDataLoaded>([](const TMsgUserInfoDataLoaded&) { return std::string("loaded"); });
    Connect();
    Login("demo", "demo1234");

    FCore->RequestUserInfoData("demo");
    ASSERT_TRUE(ProcessEventsUntil([&] { return infos.size() == 1; }));
    const TUserInfoData& user = ExtraDataCore().UserInfoData();
    EXPECT_EQ(user.UserId, "demo");
    EXPECT_EQ(user.UserName, "김데모");
    EXPECT_EQ(user.ExpId, "exp01,exp02");
    // The suite's server is shared: a case that moved the points before this one changed them there.
    EXPECT_EQ(user.Point, JO::I(FServer->Call(TJson{{"op", "state"}, {"user", "demo"}}), "point"));
    EXPECT_EQ(DateOf(user.RegDate), EncodeDateTime(2023, 1, 15));
    EXPECT_TRUE(FCore->IsUserInfoDataLoaded());
    EXPECT_EQ(FCore->SelectUserInfoResp().SelectUserInfoRequest.UserId, "demo");
    // "data" comes before "loaded", so a listener to the second finds the user record already
    // filled.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"data", "loaded"}));
    EXPECT_EQ(
        LogCount(">ProcessSelectUserInfo|UserInfoData|{\"um\":\"김데모\",\"ui\":\"demo\",\"up\":\"***\""),
        1u);
    EXPECT_EQ(user.UserPwd, "demo1234");  // the record keeps it; only the log line hides it
    // Checks the whole log, not just the line above: the password must not appear in the lines
    // about the login either.
    for (const std::string& line : FLog) EXPECT_EQ(line.find("demo1234"), std::string::npos) << line;

    // asked again, here through the message that screens send: new data, no second "loaded"
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgJORequestUserinfo());
    ASSERT_TRUE(ProcessEventsUntil([&] { return infos.size() == 2; }));
    // The loaded state is announced once for the session; a later refresh sends only the data
    // message.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"data", "loaded", "data"}));

    // another user's information fills the record but is never "loaded"
    FCore->RequestUserInfoData("guest");
    ASSERT_TRUE(ProcessEventsUntil([&] { return infos.size() == 3; }));
    EXPECT_EQ(ExtraDataCore().UserInfoData().UserId, "guest");
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"data", "loaded", "data", "data"}));

    // an unknown user: the reply's "+" is empty, nothing is posted and the user stays
    FCore->RequestUserInfoData("nobody");
    ASSERT_TRUE(ServerGot([](const TJson& F) { return JO::S(F, "t").find("nobody") != std::string::npos; }));
    Settle(200);
    EXPECT_EQ(infos.size(), 3u);
    EXPECT_EQ(messages.Count(), 4u);
    EXPECT_EQ(ExtraDataCore().UserInfoData().UserId, "guest");
    // The raw reply is kept even though it has no rows, while the user record keeps its old
    // content. After a failed lookup the two describe different users.
    ASSERT_NE(FCore->SelectUserInfoJO(), nullptr);
    EXPECT_TRUE(FCore->SelectUserInfoJO()->at("+").empty());
}

TEST_F(JOClientCoreTest, UserInformationBeforeAnyLoginIsNeverTheLoggedInUsers) {
    testkit::MessageRecorder messages;
    messages.Watch<TMsgUserInfoDataLoaded>();
    Connect();
    // the user record of the reply carries an empty id, as the core's own before a login
    FServer->Push({{"c", 125},
                   {"t", R"({"SelectUserInfoResult":"suiSuccess"})"},
                   {"d", {{"+", TJson::array({{{"ui", ""}, {"um", "x"}}})}}}});
    // The name "x" shows that the reply has been handled, so the zero below does not come from
    // checking too early.
    ASSERT_TRUE(ProcessEventsUntil([] { return ExtraDataCore().UserInfoData().UserName == "x"; }));
    // Both ids are empty and therefore equal; equality alone must not pass for the logged-in user.
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_FALSE(FCore->IsUserInfoDataLoaded());
}

TEST_F(JOClientCoreTest, PrimaryDataAndLoginInformation) {
    HubRecorder hub;
    auto& traders = hub.Watch<TSelectTraderListResp>();
    auto& infos = hub.Watch<TSelectUserInfoResp>();
    Connect();
    Login("demo", "demo1234");
    FCore->SendLoginInfoSavePC();
    // One call sends two requests, the trader list (140) and then the user information (125).
    FCore->RequestPrimaryData("demo");
    ASSERT_TRUE(ProcessEventsUntil([&] { return traders.size() == 1 && infos.size() == 1; }));
    ASSERT_NE(FCore->SelectTraderListJO(), nullptr);
    EXPECT_EQ(JA::Count(FCore->SelectTraderListJO()->at("+")), 2u);

    std::vector<int> order;
    TJson info;
    for (const std::string& text : FServer->ReceivedTexts()) {
        const TJson frame = TryParseJson(text);
        const int cmd = JO::I(frame, "c");
        // The field "t" is itself a JSON text inside the frame, so it has to be parsed a second
        // time.
        if (cmd == 103) info = ParseJson(JO::S(frame, "t"));
        // The login (101) is left out, so the order compared is that of the three requests made
        // after it.
        if (cmd == 103 || cmd == 140 || cmd == 125) order.push_back(cmd);
    }
    EXPECT_EQ(order, (std::vector<int>{103, 140, 125}));
    EXPECT_EQ(JO::S(info, "UserId"), "demo");
    EXPECT_EQ(JO::S(info, "UserStatus"), "1");
    EXPECT_EQ(JO::S(info, "ServerIp"), "127.0.0.1");
    EXPECT_EQ(JO::S(info, "LoginDevice"), "PC");
    EXPECT_EQ(JO::S(info, "Version"), "1.14.6.0");
    EXPECT_FALSE(JO::S(info, "UserSystem").empty());
    EXPECT_EQ(FCore->LoginInfoSave().UserId, "demo");
    EXPECT_EQ(FCore->SelectTraderListReq().UserLevel, "");
}

// ---- partner lists ----

TEST_F(JOClientCoreTest, PartnerListsAreRequestedOnlyForAUserWithExpertIds) {
    Connect();
    Login("guest", "guest1234");
    FCore->RequestUserInfoData("guest");
    ASSERT_TRUE(ProcessEventsUntil([] { return ExtraDataCore().UserInfoData().UserId == "guest"; }));
    // The user information has to be loaded first, because the decision rests on the expert ids in
    // that record; guest has none.
    FCore->RequestPartnerLists();
    Settle(300);
    EXPECT_EQ(ServerCount(2140) + ServerCount(2145) + ServerCount(2150), 0u);

    ExtraDataCore().UserInfoData().Clear();
    FCore->RequestUserInfoData("demo");
    ASSERT_TRUE(ProcessEventsUntil([] { return ExtraDataCore().UserInfoData().UserId == "demo"; }));
    FCore->RequestPartnerLists();
    // Three independent replies fill three lists, so the wait covers all of them before the frames
    // are counted.
    ASSERT_TRUE(ProcessEventsUntil([] {
        return StockCompExItems().GetCount() == 3 && TopPicksExItems().GetCount() == 2 &&
               PushExItems().GetCount() == 2;
    }));
    EXPECT_TRUE(ServerGot([](const TJson& F) { return JO::I(F, "c") == 2140 && JO::S(F, "t").empty(); }));
    EXPECT_EQ(ServerCount(2145), 1u);
    EXPECT_EQ(ServerCount(2150), 1u);
}

TEST_F(JOClientCoreTest, PartnerListsPushedUnaskedReplaceTheListAndWithoutRowsEmptyIt) {
    Connect();
    // A row is a plain array whose fields are known by position alone. It is pushed without any
    // request, and the list takes it all the same.
    FServer->Push(
        {{"c", 2141},
         {"d", {{"+", TJson::array({TJson::array({"exp09", 45356.0, "005930", "삼성전자", 7})})}}}});
    ASSERT_TRUE(ProcessEventsUntil([] { return StockCompExItems().GetCount() == 1; }));
    // No "+" at all, which counts as a list without rows and not as a broken reply.
    FServer->Push({{"c", 2141}, {"d", TJson::object()}});
    ASSERT_TRUE(ProcessEventsUntil([] { return StockCompExItems().GetCount() == 0; }));
    // Loaded and empty is a state of its own, different from a list that has had no reply yet.
    EXPECT_TRUE(StockCompExItems().IsLoaded());
}

TEST_F(JOClientCoreTest, FollowedExpertsAreSortedByTheNamesOfTheExpertList) {
    ExpertExItems().Clear(true);
    ExpertExItems().AddOrUpdate(TExpertExData::Create("exp01", "최분석", "", "", ""));
    ExpertExItems().AddOrUpdate(TExpertExData::Create("exp02", "Alpha", "", "", ""));
    TUserInfoData user;
    // exp03 is missing from the expert list, so it has no name to sort by and is left out of the
    // result. Of the other two, "Alpha" sorts before "최분석", which puts exp02 ahead of exp01.
    user.ExpId = "exp01,exp03,exp02";
    EXPECT_EQ(user.ExpIdArraySortedByExpName(), (std::vector<std::string>{"exp02", "exp01"}));
    ExpertExItems().Clear(true);
}

// ---- watch list ----

TEST_F(JOClientCoreTest, WatchListRepliesChangeTheGroups) {
    testkit::MessageRecorder messages;
    messages.Watch<TMsgWatchStockAfterInsert>([](const TMsgWatchStockAfterInsert& M) {
        // Written as group and row, so "5100/1" below means row 1 of group 5100.
        return std::to_string(M.DataId) + "/" + std::to_string(M.Idx);
    });
    Connect();
    Login("demo", "demo1234");
    TWatchStockItems* group = WatchStockItemsCore().Items(5100);
    ASSERT_NE(group, nullptr);
    FCore->SendWatchStocksItems("demo", 5100);
    ASSERT_TRUE(ProcessEventsUntil([&] { return group->GetCount() == 4; }));
    EXPECT_EQ(group->Item("1")->Data().StockCode, "000660");

    // insert at position 1: the rows behind move down
    const TWatchStockData newRow = TWatchStockData::Create(1, "035720", ntStock, 0, "", false, "");
    FCore->SendWatchStocksInsert("demo", 5100, newRow.ToJA());
    // Row 1 was 000660. The new 035720 takes its place, 000660 becomes row 2 and the count goes
    // from 4 to 5.
    ASSERT_TRUE(ProcessEventsUntil([&] { return group->GetCount() == 5; }));
    EXPECT_EQ(group->Item("1")->Data().StockCode, "035720");
    EXPECT_EQ(group->Item("2")->Data().StockCode, "000660");
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"5100/1"}));
    // Handling the reply must leave the group out of batch mode.
    EXPECT_FALSE(group->IsBatch());

    FCore->SendWatchStocksHighlighted("demo", 5100, 0, true, "005930");
    ASSERT_TRUE(ProcessEventsUntil([&] { return group->Item("0")->Data().IsHighlighted; }));

    // a failed result changes nothing: the stock code does not match the row
    FCore->SendWatchStocksAvgPrice("demo", 5100, 0, 99000, "000660");
    ASSERT_TRUE(ServerGot([](const TJson& F) { return JO::I(F, "c") == 2007; }));
    Settle(200);
    // Row 0 is 005930, but the request named 000660. The code guards against a price landing on
    // the wrong row after the rows have moved.
    EXPECT_EQ(group->Item("0")->Data().AvgPrice, 71000);
    FCore->SendWatchStocksAvgPrice("demo", 5100, 0, 72000, "005930");
    ASSERT_TRUE(ProcessEventsUntil([&] { return group->Item("0")->Data().AvgPrice == 72000; }));

    // moved from 4 to 0 (queued by the group, then run on the loop)
    ASSERT_EQ(group->Item("4")->Data().StockCode, "035420");
    // 035420 leaves row 4 for row 0, and 005930 slides from 0 to 1. Row indexes held from before a
    // move are no longer valid.
    FCore->SendWatchStocksMove("demo", 5100, 4, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return group->Item("0")->Data().StockCode == "035420"; }));
    EXPECT_EQ(group->Item("1")->Data().StockCode, "005930");

    // Row 0 is now the stock just moved there. Taking it out brings 005930 back to the front.
    FCore->SendWatchStocksRemove("demo", 5100, group->Item("0")->Data().ToJA());
    ASSERT_TRUE(ProcessEventsUntil([&] { return group->GetCount() == 4; }));
    EXPECT_EQ(group->Item("0")->Data().StockCode, "005930");
}

TEST_F(JOClientCoreTest, WatchListRepliesForUnknownGroupsFailedResultsAndShortRowsChangeNothing) {
    Connect();
    TWatchStockItems* group = WatchStockItemsCore().Items(5101);
    ASSERT_NE(group, nullptr);
    // a whole-group reply loads even with a failed result
    FServer->Push({{"c", 2001},
                   {"d",
                    {{"result", false},
                     {">>", {{"uid", "demo"}, {"did", 5101}}},
                     {"+", TJson::array({TJson::array({0, "005930", 0, "", 0, 0, ""}),
                                         TJson::array({1, "000660", 0, "", 0, 0, ""})})}}}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return group->GetCount() == 2; }));

    // Builds a full row of seven fields; only the index and the stock code matter to these cases.
    const auto row = [](int AIdx, const char* ACode) { return TJson::array({AIdx, ACode, 0, "", 0, 0, ""}); };
    // Each frame fails for one reason of its own and would visibly change the group if it were
    // applied. The group starts with 005930 and 000660 and must end with the same two rows.
    const std::vector<TJson> ignored = {
        // failed result
        {{"c", 2003}, {"d", {{"result", false}, {">>", {{"did", 5101}, {"+", row(0, "035420")}}}}}},
        {{"c", 2004}, {"d", {{">>", {{"did", 5101}, {"+", row(0, "005930")}}}}}},  // no result: false
        // unknown group, and no echo at all (data id 0)
        {{"c", 2003}, {"d", {{"result", true}, {">>", {{"did", 5200}, {"+", row(0, "035420")}}}}}},
        {{"c", 2006}, {"d", {{"result", true}, {">>", {{"did", 5300}, {"idx", 0}, {"hl", 1}}}}}},
        {{"c", 2002}, {"d", {{"result", true}}}},
        // no row, an empty row, a short row (it would have become an empty row 0)
        {{"c", 2003}, {"d", {{"result", true}, {">>", {{"did", 5101}}}}}},
        {{"c", 2003}, {"d", {{"result", true}, {">>", {{"did", 5101}, {"+", TJson::array()}}}}}},
        {{"c", 2003}, {"d", {{"result", true}, {">>", {{"did", 5101}, {"+", TJson::array({0, "035420"})}}}}}},
        // a highlight for a row that does not exist; a price for another stock
        {{"c", 2006}, {"d", {{"result", true}, {">>", {{"did", 5101}, {"idx", 9}, {"hl", 1}}}}}},
        {{"c", 2007},
         {"d", {{"result", true}, {">>", {{"did", 5101}, {"idx", 0}, {"ap", 5}, {"sc", "000660"}}}}}},
    };
    for (const TJson& frame : ignored) FServer->Push(frame);
    // A valid change to row 1 as the end mark: once its price is 5, the frames before it have been
    // handled, and row 0 can be checked for changes.
    FServer->Push(
        {{"c", 2007},
         {"d", {{"result", true}, {">>", {{"did", 5101}, {"idx", 1}, {"ap", 5}, {"sc", "000660"}}}}}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return group->Item("1")->Data().AvgPrice == 5; }));
    EXPECT_EQ(group->GetCount(), 2);
    EXPECT_EQ(group->Item("0")->Data().StockCode, "005930");
    EXPECT_EQ(group->Item("0")->Data().AvgPrice, 0);
    EXPECT_FALSE(group->Item("0")->Data().IsHighlighted);
    // Of the frames without a full row just one is reported; the others are passed over without
    // this line.
    EXPECT_EQ(LogCount("Exception>TJOClientCore.ProcessCmdWatchStocks|Exception=Short watch row|2003|"), 1u);
}

TEST_F(JOClientCoreTest, WatchListRequestsNameTheGroupByDataIdAndGroupId) {
    Connect();
    FCore->SendWatchStocksMove("demo", 5101, 3, 0);
    FCore->SendWatchStocksHighlighted("demo", 5102, 4, true, "005930");
    FCore->SendWatchStocksItems("demo", 5100);
    // Compares the whole text of "d", so a field too many or another order of the fields fails as
    // well.
    const auto sent = [](const std::string& AData, int ACmd) {
        return ServerGot(
            [&](const TJson& F) { return JO::I(F, "c") == ACmd && JsonToText(F["d"]) == AData; });
    };
    // In both change requests gid is 5100 less did, so 5101 gives -1 and 5102 gives -2. The
    // request for the items has no gid.
    EXPECT_TRUE(sent(R"({"uid":"demo","did":5101,"gid":-1,"sc_idx":3,"tg_idx":0})", 2005));
    // The highlight goes over the wire as 1, not as true.
    EXPECT_TRUE(sent(R"({"uid":"demo","did":5102,"gid":-2,"idx":4,"hl":1,"sc":"005930"})", 2006));
    EXPECT_TRUE(sent(R"({"uid":"demo","did":5100})", 2001));
}

// ---- points, search, manager list ----

TEST_F(JOClientCoreTest, PointRepliesArePostedLoggedAndShownWhenAsked) {
    HubRecorder hub;
    auto& updates = hub.Watch<TPointUpdateRespData>();
    auto& histories = hub.Watch<TPointHistoryRespData>();
    auto& uses = hub.Watch<TPointUseRespData>();
    Connect();
    FCore->SendCmdPointUpdateReq("demo", 16000, 1000, "op1", TPointOpType::poDeposit, "적립");
    ASSERT_TRUE(ProcessEventsUntil([&] { return updates.size() == 1; }));
    EXPECT_TRUE(updates[0].Result);
    EXPECT_EQ(updates[0].Req.NewPoint, 16000);
    EXPECT_TRUE(FDialogs.Boxes.empty());  // the request asked for no message
    EXPECT_EQ(LogCount("포인트>PointUpdateResp|{\"+\":[[\"demo\",16000,0,1000,"), 1u);

    // A refused change pushed by the server. The true at the end of the row asks for a message,
    // and the false after the row is the result, so a box about the failure has to appear.
    FServer->Push(
        {{"c", 221},
         {"d", {{"+", TJson::array({TJson::array({"demo", 1, 0, 1, "", 3, "", true}), false, "x"})}}}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return updates.size() == 2; }));
    // Fatal, because the lines after it read the first box.
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Msg, "포인트 변경이 실패하였습니다.");
    EXPECT_EQ(FDialogs.Boxes[0].Caption, "알림");
    EXPECT_EQ(FDialogs.Boxes[0].Ms, 2000u);

    FCore->SendCmdPointHistory("demo", 0, 100);
    FCore->SendCmdPointUse("demo", TPointReqType::prtPay, 500, 16000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return histories.size() == 1 && uses.size() == 1; }));
    // The balance set by the update above, so the history reflects a change made earlier on the
    // same connection.
    EXPECT_EQ(histories[0].Items.PointData.Point, 16000);
    // The server is shared by the suite, so its history may hold entries from other tests; only a
    // minimum can be checked.
    EXPECT_GE(histories[0].Items.Count(), 1u);
    EXPECT_TRUE(uses[0].ExecResult);
    EXPECT_EQ(LogCount("포인트_내역>ProcessPointHistoryResp|"), 1u);
    EXPECT_EQ(LogCount("포인트>ProcessPointUseResp|"), 1u);
}

TEST_F(JOClientCoreTest, StockSearchPostsTheResultAndRecordsFoundKeywords) {
    HubRecorder hub;
    auto& results = hub.Watch<TSearchStockResp>();
    auto& details = hub.Watch<TSelectStockDetailsResp>();
    auto& managers = hub.Watch<TSelectMgrListResp>();
    // Holds the time still, so the time stamp of the recorded keyword can be compared exactly.
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 30, 0));
    std::vector<TSearchKeywordHistoryData> history;
    auto sub = Subscribe<TMsgLocalSearchKeywordHistoryDataReceived>(
        [&](const void*, const TMsgLocalSearchKeywordHistoryDataReceived& M) {
            history.push_back(M.Value());
        });
    Connect();
    FCore->SendSearchStock("demo", "F1", "");  // nothing goes out
    FCore->SendSearchStock("demo", "F1", "zzz");
    FCore->SendSearchStock("demo", "F1", "삼성");
    // An empty stock code is dropped like the empty keyword above, which is why one 204 is counted
    // for two calls.
    FCore->SendSelectStockDetails("demo", "F1", "");
    FCore->SendSelectStockDetails("demo", "F1", "035420");
    FCore->SendCmdSelectMgrListReq();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return results.size() == 2 && details.size() == 1 && managers.size() == 1; }));
    Settle(100);
    // Three searches were asked for and two went: the one with the empty keyword stays behind.
    EXPECT_EQ(ServerCount(200), 2u);
    EXPECT_EQ(ServerCount(204), 1u);
    // The replies come in the order of the searches, so the first belongs to "zzz". A search
    // without a match is still posted, with no codes.
    EXPECT_TRUE(results[0].StockCodes.empty());
    EXPECT_EQ(results[1].StockCodes, (std::vector<std::string>{"005930", "005935"}));
    ASSERT_EQ(history.size(), 1u);  // only the search that found something
    EXPECT_EQ(history[0].Keyword, "삼성");
    EXPECT_EQ(history[0].UserId, "demo");
    EXPECT_EQ(history[0].ResultCount, 2);
    EXPECT_EQ(history[0].TimeStamp, clock.Now());
    EXPECT_EQ(details[0].Text, "NAVER");
    ASSERT_NE(managers[0].DataJO, nullptr);
    EXPECT_EQ(JO::S(managers[0].DataJO->at("+").at(0), "MGR_ID"), "mgr01");
}

// ---- kick-out, reconnection, stop ----

TEST_F(JOClientCoreTest, AKickOutClosesTheLinkForGoodAndShowsItsMessage) {
    Connect();
    Login("demo", "demo1234");
    // The server reports how many connections it told; 1 is this session's.
    ASSERT_EQ(JO::I(FServer->Call({{"op", "kick"}, {"user", "demo"}}), "sent"), 1);
    // Waits for the session to become inactive, not merely disconnected: a link that was only lost
    // would be reconnected.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->Active(); }));
    EXPECT_FALSE(FCore->IsConnected());
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Msg, "다른 장치에서 로그인하였습니다.");
    EXPECT_EQ(FDialogs.Boxes[0].Caption, "알림");
    EXPECT_EQ(FDialogs.Boxes[0].Ms, 5000u);
    EXPECT_EQ(FActiveEvents, (std::vector<bool>{true, false}));
    EXPECT_EQ(FCore->UserId(), "demo");  // the session facts stay

    // 700 ms is more than four reconnect intervals of 150 ms, enough for an attempt to show.
    Settle(700);  // several reconnect intervals
    EXPECT_TRUE(FServer->Clients().empty());
    FServer->ClearReceived();
    FCore->RequestUserInfoData("demo");
    FCore->SendWatchStocksItems("demo", 5100);
    Settle(100);
    // An inactive session neither sends these requests nor keeps them for later.
    EXPECT_TRUE(FServer->ReceivedTexts().empty());
}

TEST_F(JOClientCoreTest, ADroppedLinkIsReconnectedAndAStoppedOneIsNot) {
    HubRecorder hub;
    auto& infos = hub.Watch<TSelectUserInfoResp>();
    Connect();
    ASSERT_EQ(FServer->Drop(true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FCore->IsConnected(); }));
    // Nothing is called between the two waits; the session comes back by itself.
    ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->IsConnected(); }));
    EXPECT_EQ(FServer->Clients().size(), 1u);
    FCore->RequestUserInfoData("demo");  // the link works again
    ASSERT_TRUE(ProcessEventsUntil([&] { return infos.size() == 1; }));

    // dropped again, then stopped while it waits to reconnect
    ASSERT_EQ(FServer->Drop(true), 1);
    // Waits for the pause between two attempts, so that the stop hits a reconnect already
    // scheduled and has to cancel it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return FCore->WebSocketClient().Reconnecting(); }));
    FCore->SetActive(false);
    Settle(700);
    EXPECT_TRUE(FServer->Clients().empty());
    EXPECT_FALSE(FCore->IsConnected());
    // Two drops and one recovery add no entry: one true for the start and one false for the stop.
    EXPECT_EQ(FActiveEvents, (std::vector<bool>{true, false}));

    // and a connected session that is stopped stays closed
    Connect();
    FCore->SetActive(false);
    Settle(500);
    EXPECT_TRUE(FServer->Clients().empty());
}

TEST_F(JOClientCoreTest, CommandsOutsideTheCatalogueAreIgnored) {
    HubRecorder hub;
    auto& responses = hub.Watch<TAddGroupResp>();
    Connect();
    // The text is a valid success reply for command 151, so the command number alone keeps these
    // frames from being posted.
    for (int cmd : {103, 120, 134, 138, 158, 9999})
        FServer->Push(
            {{"c", cmd}, {"t", R"({"AddGroupResult":"agSuccess"})"}, {"d", {{"+", TJson::array()}}}});
    // The same text under a known number. Its arrival shows that the frames before it were
    // handled, and a count of 1 that they posted nothing.
    FServer->Push({{"c", 151}, {"t", R"({"AddGroupResult":"agSuccess"})"}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return responses.size() == 1; }));
    // Unknown commands do not end the session or its link.
    EXPECT_TRUE(FCore->Active());
    EXPECT_TRUE(FCore->IsConnected());
}

}  // namespace
}  // namespace varnok
