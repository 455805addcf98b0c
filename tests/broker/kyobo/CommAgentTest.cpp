// The Kyobo control host on the stand-in: the connection poll, the login relay, the pass-through
// look-ups, the workers on the broker program's windows, and a login, a TR and realtime records end
// to end.

#include <gtest/gtest.h>

#include "foundation/ProcessContext.h"
#include "kit/ByteRecords.h"
#include "kit/FakeServices.h"
#include "kit/KyoboTestKit.h"

namespace varnok::kyobo {
namespace {

using namespace varnok::kyobo::testkit;
using platform::kyobo::kUpdateText;

// A field of a CP949 record as UTF-8, trimmed: the test's own reader.
std::string At(const std::string& ARecord, size_t AOffset, size_t AWidth) {
    // AOffset and AWidth are passed on as they stand, so the offsets used further down count from
    // the start of the raw record, not from the converted text. Because the padding is trimmed, a
    // field 12 wide that holds a stock code can be compared with plain "A005930".
    return Cp949Field(ARecord, AOffset, AWidth);
}

// The events follow a change of state, not the state itself. The login brings the count of
// connects to one and the two polls after it add nothing; after the drop, two polls give one
// disconnect. A host that raised its event on each poll would fail here, which is why the polls
// come in pairs.
TEST(KyoboHost, PollRaisesConnectAndDisconnectOnlyOnAChange) {
    TCustomCommAgent& host = FreshHost();
    int connects = 0, disconnects = 0;
    host.OnConnect = [&](const void*) { ++connects; };
    host.OnDisconnect = [&](const void*) { ++disconnects; };
    host.PollConnection();
    EXPECT_EQ(connects + disconnects, 0) << "not connected before the login, as the host assumed";
    ASSERT_TRUE(LogIn(host));
    host.PollConnection();
    host.PollConnection();
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(host.IsConnected());
    host.CommAgent().Test().DropConnection();
    host.PollConnection();
    host.PollConnection();
    EXPECT_EQ(disconnects, 1);
    // No poll by hand follows, so the second connect has to come from the host's own timer. The
    // 3000 ms limit leaves room for more than one of its rounds.
    host.CommAgent().Test().RestoreConnection();
    // The timer polls by itself once a second.
    EXPECT_TRUE(ProcessEventsUntil([&] { return connects == 2; }, 3000));
    EXPECT_EQ(disconnects, 1);
}

// Flag is what the control is told to report, LoggedIn what the host should make of it. Flag 2 is
// among the cases so that a check for non-zero, in place of equal to one, would be noticed.
struct TLoginCase {
    int Flag;
    bool LoggedIn;
};

TEST(KyoboHost, TheLoginRelayStoresIdAndNameWhateverTheFlagAndOnlyFlagOneIsALogin) {
    for (const TLoginCase c : {TLoginCase{1, true}, TLoginCase{0, false}, TLoginCase{2, false}}) {
        SCOPED_TRACE(c.Flag);
        // The scope is opened inside the loop so that the login state and the worker count of one
        // case do not carry over into the next.
        TContextScope fresh;
        TCustomCommAgent& host = FreshHost();
        host.CommAgent().Test().SetLoginFlag(c.Flag);
        std::vector<std::string> seen;
        host.OnReceiveLogInYN = [&](const void* ASender, int AFlag) {
            EXPECT_EQ(ASender, &host);
            // Id and name are read from the host inside the callback, so this passes only if they
            // were stored before the event was raised. Read after the wait, they would not show
            // that order.
            seen.push_back(std::to_string(AFlag) + "|" + host.UserId() + "|" + host.UserName());
        };
        EXPECT_EQ(host.RunningWorkers(), 1) << "the update watcher runs from the start";
        host.Login();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !seen.empty(); }));
        EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(c.Flag) + "|kbuser|김교보"}));
        EXPECT_EQ(host.IsLoggedIn(), c.LoggedIn);
        // The registrations are taken after the event has arrived and compared as a set, so the
        // order in which the host makes them is free, but an extra or a lost one fails.
        const auto registered = host.CommAgent().Test().Registrations();
        if (c.LoggedIn) {
            EXPECT_EQ(registered,
                      (std::set<std::pair<std::string, int>>{
                          {"kbuser", 160}, {"kbuser", 162}, {"kbuser", 163}, {"3", 151}, {"0", 44}}));
            EXPECT_EQ(host.RunningWorkers(), 0) << "a login stops the update watcher";
        } else {
            EXPECT_TRUE(registered.empty());
            // A refused login leaves the watcher running, so an update prompt can still be caught
            // while the user tries again.
            EXPECT_EQ(host.RunningWorkers(), 1);
        }
    }
}

TEST(KyoboHost, LookUpsPassThroughTheControl) {
    struct TCode {
        const char* Full;
        const char* Short;
    };
    // The cases show that the length decides, not the prefix. Twelve characters lose the first
    // three and keep the next six, and seven lose the first one whatever it is, so "KR70059" gives
    // "R70059" just as "A005930" gives "005930". Six characters and the empty text come back
    // unchanged.
    for (const TCode c : {TCode{"KR7005930003", "005930"}, TCode{"A005930", "005930"},
                          TCode{"005930", "005930"}, TCode{"KR70059", "R70059"}, TCode{"", ""}})
        EXPECT_EQ(TCustomCommAgent::GetShortCode(c.Full), c.Short) << c.Full;

    TCustomCommAgent& host = FreshHost();
    // The list starts with an entry so that the call must clear it; one that merely appended would
    // leave "stale" behind.
    std::vector<std::string> accounts{"stale"};
    EXPECT_EQ(host.GetAccountList(&accounts), 0);
    EXPECT_TRUE(accounts.empty()) << "no accounts before a login";
    EXPECT_EQ(host.GetAccountList(nullptr), 0);
    ASSERT_TRUE(LogIn(host));
    host.GetAccountList(&accounts);
    EXPECT_EQ(accounts, (std::vector<std::string>{"20012345601", "20012345602"}));
    EXPECT_EQ(host.GetAcctName("20012345602"), "김교보");
    EXPECT_EQ(host.GetLoginUserId(), "kbuser");
    EXPECT_EQ(host.GetMarketGB("005930"), "J");
    EXPECT_EQ(host.GetMarketGB("999999"), "");
    std::string query;
    EXPECT_EQ(host.RequestFID(query, "", {"1"}), 0) << "a query the control cannot build sends nothing";
    // A login and several look-ups have run by now, so a count of zero also shows that these are
    // not counted as sends.
    EXPECT_EQ(host.CommAgent().Test().SentCount(), 0);
}

TEST(KyoboHost, TheLoginFillerTypesTheThreeValuesIntoTheBrokersDialog) {
    TCustomCommAgent& host = FreshHost();
    host.CommAgent().Test().SetLoginByWindow(true);
    // The filler is started before Login opens the dialog, so it has to wait for the window to
    // appear rather than expect it at its first look.
    host.AutoLoginByUI("kbuser", "kbpw", "kbcert");
    host.Login();
    ASSERT_TRUE(ProcessEventsUntil([&] { return host.IsLoggedIn(); }, 10000));
    EXPECT_TRUE(host.Desktop().TopLevels("ProvestK").empty()) << "the dialog closes when confirmed";
    // Both workers have to end for the count to reach zero: the update watcher, which a login
    // stops, and the filler once its work is done.
    EXPECT_TRUE(ProcessEventsUntil([&] { return host.RunningWorkers() == 0; }));

    // Wrong passwords: the broker refuses the login.
    TContextScope fresh;
    TCustomCommAgent& other = FreshHost();
    other.CommAgent().Test().SetLoginByWindow(true);
    // A refused login reports 0, so the start value is -1; otherwise the wait below would end
    // before any event had come.
    int flag = -1;
    other.OnReceiveLogInYN = [&](const void*, int AFlag) { flag = AFlag; };
    other.AutoLoginByUI("kbuser", "wrong", "kbcert");
    other.Login();
    ASSERT_TRUE(ProcessEventsUntil([&] { return flag >= 0; }, 10000));
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(other.IsLoggedIn());
}

TEST(KyoboHost, TheLoginFillerGivesUpWhenNoDialogShows) {
    TCustomCommAgent& host = FreshHost();
    // The update watcher is stopped first so that the one worker counted below is the filler.
    // Login is not called, so no dialog appears and the filler has to end by itself.
    host.FreeCheckOpenApiUpdateThread();
    host.AutoLoginByUI("kbuser", "kbpw", "kbcert");
    EXPECT_EQ(host.RunningWorkers(), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return host.RunningWorkers() == 0; }, 10000));
}

TEST(KyoboHost, TheNoticeCloserClosesTheBrokersNoticeWindow) {
    TCustomCommAgent& host = FreshHost();
    // The closer is started before the notice exists and must find it when it shows up. The count
    // at the end demands a single close request, so asking again while the window is going away
    // would fail.
    host.CloseOpenApiNoticeWindow();
    const platform::TWindowHandle notice = host.CommAgent().Test().ShowNotice();
    EXPECT_TRUE(ProcessEventsUntil([&] { return !host.Desktop().Exists(notice); }));
    EXPECT_EQ(host.Desktop().CloseRequestCount(), 1);
}

TEST(KyoboHost, TheExactUpdatePromptEndsTheProgramANearMissDoesNot) {
    // The fake counts exits instead of ending the test program. It is declared outside the inner
    // block so that its count of one is still there for the second half.
    FakeAppExit exit;
    {
        TCustomCommAgent& host = FreshHost();
        // The match has to be exact: one near miss is a text of its own, one has a single line
        // break too many at the end, and one lacks its first byte, as substr counts bytes and not
        // characters.
        for (const std::string& near :
             {std::string(
                  "현재 열려있는 사용자 프로그램을 종료하신 후\r\n확인버튼을 누르셔서 이후 버전처리를\r\n"
                  "진행하여 주시기 바랍니다.\r\n"),
              std::string(kUpdateText) + "\n", std::string(kUpdateText).substr(1)}) {
            const platform::TWindowHandle prompt = host.CommAgent().Test().ShowUpdatePrompt(near);
            // There is no event to wait for when nothing should happen, so the prompt stays up for
            // a fixed time in which the watcher can look at it. It is then closed, which leaves
            // one prompt at a time on the desktop.
            RunEventsFor(ScaledMs(100));
            host.Desktop().Close(prompt);
        }
        EXPECT_EQ(exit.Count, 0);
        // The watcher must still be running after the near misses, or the count of zero above
        // would prove nothing and the exact prompt below would go unseen.
        EXPECT_EQ(host.RunningWorkers(), 1);
        host.CommAgent().Test().ShowUpdatePrompt();
        EXPECT_TRUE(ProcessEventsUntil([&] { return exit.Count == 1; }));
    }
    // The first host has already asked for the exit, so the case after a login starts on a new one
    // in its own context.
    TContextScope fresh;
    TCustomCommAgent& host = FreshHost();
    ASSERT_TRUE(LogIn(host));
    host.CommAgent().Test().ShowUpdatePrompt();
    RunEventsFor(ScaledMs(200));
    EXPECT_EQ(exit.Count, 1) << "after a login the prompt is no longer watched for";
}

TEST(KyoboHost, RepliesAndRecordsReachTheManagersBeforeTheSessionsHooks) {
    // Log has no start value, so it must be set before the receiver is given to the host, which
    // may call ProcessResponse from then on.
    struct TReceiver : IKyoboRealDataReceiver {
        std::vector<std::string>* Log;
        void ProcessResponse(const std::string& ACode, int AType, const std::string&) override {
            Log->push_back("manager " + ACode + " " + std::to_string(AType));
        }
    };
    TCustomCommAgent& host = FreshHost();
    std::vector<std::string> log;
    TReceiver receiver;
    receiver.Log = &log;
    host.SetRealDataReceiver(&receiver);
    host.OnReceiveRealData = [&](const void*, const std::string& ACode, int AType, const std::string&) {
        log.push_back("hook " + ACode + " " + std::to_string(AType));
    };
    host.OnReceiveTrData = [&](const void*, int, const std::string& ATr, const std::string&, int,
                               const std::string&, const std::string&, const std::string&,
                               const std::string&) { log.push_back("hook " + ATr); };
    ASSERT_TRUE(LogIn(host));
    // The record is blank but has the 242 bytes of a tick. Its content does not matter here, since
    // manager and hook both log just the code and the type.
    host.CommAgent().Test().PushReal("005930", kRealS00, std::string(242, ' '));
    auto request = std::make_unique<TCustomTRRequest>(&RequestMan(), "SACA609Q1", "1", "",
                                                      [&](TCustomRequest&) { log.push_back("request"); });
    request->NewInput(44);
    request->SetInputText(0, 11, kAccount);
    // Ownership goes to the manager, so the request must be complete, with its input sized before
    // it is filled, when it is handed over. Its callback writes to the same log as the hooks,
    // which is what makes the order visible.
    RequestMan().AddIdleList(std::move(request));
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log,
              (std::vector<std::string>{"manager 005930 20", "hook 005930 20", "request", "hook SACA609Q1"}));
    // The host is held by reference and does not end with this function, while the receiver does.
    // Without this line the host would keep a pointer to a dead local.
    host.SetRealDataReceiver(nullptr);
}

// End to end through the host: a login, a TR and its reply, an order with its reply and notices, and
// ticks, each delivered after the call that caused it has returned.
TEST(KyoboHost, EventsArriveThroughTheHostAfterTheCausingCallReturns) {
    std::string config = DefaultExchange();
    // The closing brace is part of the search so that a longer amount such as 10000000 does not
    // match; the text replaced is 13 characters long. The buy below costs 2 x 71000 = 142000,
    // which 1000 would not cover. If the text were not found, replace would throw.
    config.replace(config.find("\"cash\": 1000}"), 13, "\"cash\": 90000000}");
    TCustomCommAgent& host = FreshHost(config);
    std::vector<std::string> order;  // what arrived, in order
    std::vector<std::pair<int, std::string>> reals;
    std::string trData;
    host.OnReceiveTrData = [&](const void*, int AId, const std::string& ATr, const std::string& AData,
                               int ALen, const std::string&, const std::string& ACode, const std::string&,
                               const std::string&) {
        // The entry ends with a space and the code, so a reply without a code leaves a trailing
        // space, as in the expected texts below.
        order.push_back("TR " + ATr + " " + std::to_string(AId) + " " + ACode);
        EXPECT_EQ(static_cast<size_t>(ALen), AData.size());
        trData = AData;
    };
    host.OnReceiveRealData = [&](const void*, const std::string& ACode, int AType, const std::string& AData) {
        order.push_back("REAL " + ACode + " " + std::to_string(AType));
        reals.emplace_back(AType, AData);
    };
    ASSERT_TRUE(LogIn(host));
    // The ticks and the book have to be registered by hand before the orders go out. The order
    // notices need no such call, as the login registers the user's own types.
    host.RegisterStockS00_Chekyeol("005930");
    host.RegisterStockS01_Hoga("005930");

    // A deposit query.
    TCustomTRRequest deposit(&RequestMan(), "SACA314Q1", "1", "", nullptr);
    deposit.NewInput(43);
    deposit.SetInputText(0, 11, kAccount);
    deposit.SetInputPassword(11, kPassword);
    const int id = host.CommRqData("SACA314Q1", deposit.InputData, deposit.InputDataLen, 0, 0, 0, "1", "");
    ASSERT_GT(id, 0);
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !order.empty(); }));
    // The id returned by the call comes back in the reply, and that is what ties the two together.
    EXPECT_EQ(order.front(), "TR SACA314Q1 " + std::to_string(id) + " ");
    ASSERT_EQ(trData.size(), 880u);
    EXPECT_EQ(At(trData, 196, 18), "000000000010000000");
    EXPECT_EQ(At(trData, 412, 18), "000000000010000000");

    // A sell that rests, and a buy of another account that meets it.
    order.clear();
    auto& control = host.CommAgent();
    const int sell =
        control.SendOrder("", kAccount, kPassword, 1, "005930", 3, 71000, 1, "2", 0, "", 0, "", 0, "");
    // The buy takes 2 of the 3 shares on offer at the same price, so it fills completely and one
    // share stays on the book.
    const int buy =
        control.SendOrder("", "20012345602", "9999", 2, "005930", 2, 71000, 1, "2", 1, "", 0, "", 0, "");
    ASSERT_GT(sell, 0);
    ASSERT_GT(buy, sell);
    EXPECT_TRUE(order.empty()) << "nothing is delivered inside the call";
    ASSERT_TRUE(ProcessEventsUntil([&] { return order.size() >= 9; }));
    // The wait above ends at nine entries; this short run gives a surplus tenth the chance to
    // arrive and break the comparison.
    RunEventsFor(20);
    EXPECT_EQ(order, (std::vector<std::string>{
                         "TR SACA001U1 " + std::to_string(sell) + " ",
                         "REAL kbuser 160",  // the sell accepted
                         "REAL 005930 21",   // the book with the sell
                         "TR SACA001U1 " + std::to_string(buy) + " ",
                         "REAL kbuser 160",  // the buy accepted
                         "REAL kbuser 162",  // the buy filled
                         "REAL kbuser 162",  // the sell filled
                         "REAL 005930 20",   // the tick
                         "REAL 005930 21",   // the book after the trade
                     }));
    // The buy's acceptance: an IOC order is noticed with the condition 3.
    const std::string& accepted = reals[2].second;
    ASSERT_EQ(accepted.size(), 303u);
    EXPECT_EQ(At(accepted, 11, 11), "TCHODR10001");
    EXPECT_EQ(At(accepted, 24, 2), "G1");
    // Going through stoll compares the value, so the padding of the number does not matter, unlike
    // the deposit fields above, which are compared with their zeros.
    EXPECT_EQ(std::stoll(At(accepted, 36, 10)), 2);
    EXPECT_EQ(At(accepted, 56, 12), "A005930");
    EXPECT_EQ(At(accepted, 68, 1), "2");
    EXPECT_EQ(At(accepted, 69, 1), "1");
    EXPECT_EQ(At(accepted, 70, 12), "20012345602");
    EXPECT_EQ(std::stoll(At(accepted, 82, 10)), 2);
    EXPECT_EQ(std::stoll(At(accepted, 92, 11)), 71000);
    EXPECT_EQ(At(accepted, 103, 1), "2");
    // SendOrder was given 1 for this order, so the notice does not simply repeat the number that
    // was sent.
    EXPECT_EQ(At(accepted, 104, 1), "3");
    // The fill of the buy.
    const std::string& filled = reals[3].second;
    ASSERT_EQ(filled.size(), 282u);
    EXPECT_EQ(std::stoll(At(filled, 36, 10)), 2);
    EXPECT_EQ(std::stoll(At(filled, 79, 11)), 71000);
    EXPECT_EQ(std::stoll(At(filled, 90, 10)), 2);
    EXPECT_EQ(At(filled, 141, 1), "2");
    // The tick: price, this trade's volume, the day's volume and amount.
    const std::string& tick = reals[5].second;
    ASSERT_EQ(tick.size(), 242u);
    EXPECT_EQ(At(tick, 0, 9), "A005930");
    EXPECT_EQ(At(tick, 10, 1), "1");
    EXPECT_EQ(std::stoll(At(tick, 12, 10)), 71000);
    EXPECT_EQ(std::stoll(At(tick, 107, 12)), 2);
    EXPECT_EQ(std::stoll(At(tick, 119, 12)), 2);
    // It is the first trade of the day, so the day's volume equals the trade's 2 shares and the
    // amount is 2 x 71000 = 142000.
    EXPECT_EQ(std::stoll(At(tick, 131, 18)), 142000);
    // The book: one share left at 71000 on the sell side.
    const std::string& book = reals[6].second;
    ASSERT_EQ(book.size(), 1090u);
    EXPECT_EQ(std::stoll(At(book, 16 + 1, 10)), 71000);
    // Three shares offered less two bought leave 1, and the total at 976 agrees because no other
    // order rests on the book.
    EXPECT_EQ(std::stoll(At(book, 16 + 11, 12)), 1);
    EXPECT_EQ(std::stoll(At(book, 976, 12)), 1);
    EXPECT_EQ(std::stoll(At(book, 16 + 49, 10)), 0);
}

}  // namespace
}  // namespace varnok::kyobo
