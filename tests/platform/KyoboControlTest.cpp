// The Kyobo control stand-in on its own: its TR replies and realtime records field by field, read here
// by byte offset with a reader of the test's own, the login and the faults of the test handle.

#include <gtest/gtest.h>

#include <map>

#include "kit/ByteRecords.h"
#include "kit/Kit.h"
#include "kyobo/KyoboControl.h"
#include "kyobo/Records.h"

namespace {

using namespace varnok::testkit;
using varnok::platform::kyobo::TFidRows;
using varnok::platform::kyobo::TKyoboCommAgent;
using varnok::platform::kyobo::TRecordWriter;

// The tests repeat these codes, prices and passwords as literals, so a change here must be
// followed there. With the participants off and the clock manual, exact figures can be expected:
// ten shares at 71000 are worth 710000, and the time stays at 10:00:00 until a test advances it.
const char* kConfig = R"({
  "seed": 3, "clock": "manual", "start": "10:00:00", "participants": {"enabled": false},
  "stocks": [
    {"code": "005930", "name": "삼성전자", "market": 1, "price": 71000},
    {"code": "091990", "name": "셀트리온헬스케어", "market": 2, "price": 64800},
    {"code": "069500", "name": "KODEX 200", "market": 1, "price": 30000, "etf": true}],
  "users": [{"id": "kbuser", "password": "kbpw", "cert_password": "kbcert", "accounts": [
    {"number": "20012345601", "name": "김교보", "nickname": "위탁", "password": "1234", "cash": 10000000,
     "holdings": {"005930": 10, "091990": 5, "069500": 7}}]}]
})";
// Eleven characters, and the same number as in the configuration. Its length sets the offsets of
// the inputs: a field after it starts at 11, or at 12 where a one-byte flag comes first.
const char* kAccount = "20012345601";

// Offset and width count bytes of the CP949 record, not characters: 삼성 takes four. The text comes
// back without its padding and in the encoding of the literals here, so it compares with them
// directly.
std::string At(const std::string& ARecord, size_t AOffset, size_t AWidth) {
    return Cp949Field(ARecord, AOffset, AWidth);
}
// A blank field reads as 0, so an expected 0 does not tell a blank from a written zero. Leading
// zeros are accepted, while text that does not start as a number makes std::stoll throw and the
// test fail.
long long Num(const std::string& ARecord, size_t AOffset, size_t AWidth) {
    const std::string t = At(ARecord, AOffset, AWidth);
    return t.empty() ? 0 : std::stoll(t);
}

// One OnReceiveTrData event. The strings are copies, so a test may look at them long after the
// callback has returned.
struct TReply {
    int Id = 0;
    std::string Tr, Data, PreNext, Code, Message;
};

// The control, logged in, its events recorded.
struct TStandIn {
    // The handlers set below capture this, so a TStandIn must stay where it was built: copying or
    // moving it would leave them writing to the old object.
    TKyoboCommAgent Control{kConfig, nullptr};
    std::vector<TReply> Replies;
    // Type and record bytes in order of arrival. A test clears the list before an action, so that
    // index 0 is the first notice of that action.
    std::vector<std::pair<int, std::string>> Reals;
    std::vector<TFidRows> Fids;
    // Both continuation values joined by a bar, one entry for each entry of Fids: "2|2" when more
    // rows follow, "0|" on the last page.
    std::vector<std::string> FidNext;
    // -1 means no answer yet. A login answers 1 or 0, so waiting for a value of at least 0 ends on
    // a refusal too.
    int Login = -1;

    TStandIn() {
        Control.OnReceiveLogInYN = [this](int AFlag) { Login = AFlag; };
        Control.OnReceiveTrData = [this](int AId, const std::string& ATr, const std::string& AData, int,
                                         const std::string& APreNext, const std::string& ACode,
                                         const std::string& AMsg, const std::string&) {
            Replies.push_back({AId, ATr, AData, APreNext, ACode, AMsg});
        };
        Control.OnReceiveRealData = [this](const std::string&, int AType, const std::string& AData) {
            Reals.emplace_back(AType, AData);
        };
        Control.OnReceiveFidData = [this](int, const std::string&, const TFidRows& ARows,
                                          const std::string& APreNext, const std::string& APreNextString,
                                          const std::string&, const std::string&) {
            Fids.push_back(ARows);
            FidNext.push_back(APreNext + "|" + APreNextString);
        };
        // Called after the handlers are in place, so that the login answer cannot be missed.
        Control.ConnectLogin();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function, which a
        // constructor does not allow. The tests that depend on the login check the flag themselves
        // or fail at their first send.
        EXPECT_TRUE(ProcessEventsUntil([this] { return Login >= 0; }));
    }

    // A TR query and its reply.
    TReply Ask(const std::string& ATr, const std::string& AInput, int APrevNext = 0) {
        // The wait compares with this count, so replies left from earlier queries do not end it.
        const size_t before = Replies.size();
        const int id =
            Control.CommRqData(ATr, AInput, static_cast<int>(AInput.size()), 0, 0, APrevNext, "1", "");
        EXPECT_GT(id, 0);
        EXPECT_TRUE(ProcessEventsUntil([&] { return Replies.size() > before; }));
        // After a timeout with nothing recorded, back() on the empty vector would be undefined,
        // hence the blank reply.
        return Replies.empty() ? TReply{} : Replies.back();
    }
    // Builds a query record filled with NUL bytes and lays each text over it at its offset. The
    // length stays ALength as long as the texts fit: with 44 bytes and the account at 0, bytes 11
    // to 43 remain NUL. A text running past the end would lengthen the record, and an offset
    // beyond the end throws.
    std::string Input(size_t ALength, std::initializer_list<std::pair<size_t, std::string>> AFields) {
        std::string in(ALength, '\0');
        for (const auto& [at, text] : AFields) in.replace(at, text.size(), text);
        return in;
    }
    // The query records carry the password as Encrypt returns it, whereas SendOrder is given the
    // plain text in these tests.
    std::string Pwd(const std::string& APassword) { return Control.Encrypt(1, APassword); }
};

TEST(KyoboStandIn, RecordWriterCutsHangulWholeAndPadsNumbers) {
    TRecordWriter r(20);
    // The four fields fill the 20 bytes without gaps: 0-4, 5-10, 11-14 and 15-19. The third
    // syllable would need bytes 4 and 5, but the field ends at 4, so that byte is padding. Int
    // puts the sign before the zeros; Num writes two decimals and pads with spaces.
    r.Text(0, 5, "삼성전자").Int(5, 6, -1500).Int(11, 4, 42).Num(15, 5, 1.5);
    EXPECT_EQ(At(r.Bytes(), 0, 5), "삼성") << "a double-byte character is never split";
    EXPECT_EQ(r.Bytes().substr(5, 6), "-01500");
    EXPECT_EQ(r.Bytes().substr(11, 4), "0042");
    EXPECT_EQ(r.Bytes().substr(15, 5), " 1.50");
}

TEST(KyoboStandIn, AccountTrsAnswerInTheirByteLayouts) {
    TStandIn s;
    ASSERT_EQ(s.Login, 1);
    // The account holds three stocks, so two rows a page give one full page and one with a single
    // row.
    s.Control.Test().SetPageRows(2);

    // Password check: a wrong one counts its errors, the right one resets them.
    TReply pwd = s.Ask("SAAA000Q7", s.Input(52, {{0, "1"}, {1, kAccount}, {12, s.Pwd("0000")}}));
    // The first byte is the verdict, and the ten after it hold the number of wrong tries.
    EXPECT_EQ(At(pwd.Data, 0, 1), "N");
    EXPECT_EQ(At(pwd.Data, 1, 10), "1");
    pwd = s.Ask("SAAA000Q7", s.Input(52, {{0, "1"}, {1, kAccount}, {12, s.Pwd("1234")}}));
    EXPECT_EQ(At(pwd.Data, 0, 1), "Y");
    EXPECT_EQ(At(pwd.Data, 1, 10), "0");

    // Holdings, two rows a page: the first page announces the next through its continuation record.
    TReply page = s.Ask("SACA609Q1", s.Input(44, {{0, kAccount}}));
    // A head of 53 bytes, two rows of 618 and a continuation record of 33 make 1322. The slices
    // taken below rely on this length, so a mismatch ends the test here.
    ASSERT_EQ(page.Data.size(), 53u + 2 * 618 + 33);
    EXPECT_EQ(page.PreNext, "2");
    EXPECT_EQ(At(page.Data, 0, 11), kAccount);
    EXPECT_EQ(Num(page.Data, 48, 5), 2);
    const std::string row = page.Data.substr(53, 618);
    // The record puts an A before the stock code, although the configuration and the orders use
    // the bare six digits.
    EXPECT_EQ(At(row, 32, 12), "A005930");
    EXPECT_EQ(At(row, 44, 100), "삼성전자");
    EXPECT_EQ(Num(row, 181, 18), 10);
    // Ten shares at the configured 71000, which no trade has moved, so the field at 451 holds the
    // same 710000.
    EXPECT_EQ(Num(row, 199, 18), 710000);
    EXPECT_EQ(Num(row, 217, 18), 71000);
    EXPECT_EQ(Num(row, 451, 18), 710000);
    EXPECT_EQ(At(row, 487, 15), "0.00");
    EXPECT_EQ(Num(row, 585, 15), 10);
    const std::string next = page.Data.substr(53 + 2 * 618, 33);
    EXPECT_FALSE(At(next, 13, 2).empty());
    EXPECT_FALSE(At(next, 15, 8).empty());
    std::string follow = s.Input(44, {{0, kAccount}});
    // The key goes back unchanged, right after the account: 11 + 33 fills the 44 bytes exactly.
    // The 2 passed with the query is the value PreNext announced.
    follow.replace(11, 33, next);
    page = s.Ask("SACA609Q1", follow, 2);
    EXPECT_EQ(Num(page.Data, 48, 5), 1);
    // The configuration lists this stock before 069500, yet it is the one left for the second
    // page, as an order by code would have it.
    EXPECT_EQ(At(page.Data.substr(53, 618), 44, 100), "셀트리온헬스케어");
    EXPECT_EQ(page.PreNext, "0");
    EXPECT_EQ(At(page.Data.substr(53 + 618), 0, 33), "") << "the last page's continuation key is blank";

    // Deposit: the password is checked, a wrong one answers without data.
    TReply deposit = s.Ask("SACA314Q1", s.Input(43, {{0, kAccount}, {11, s.Pwd("1234")}}));
    ASSERT_EQ(deposit.Data.size(), 880u);
    // No order has been placed, so both amounts are still the configured cash.
    EXPECT_EQ(Num(deposit.Data, 196, 18), 10000000);
    EXPECT_EQ(Num(deposit.Data, 412, 18), 10000000);
    deposit = s.Ask("SACA314Q1", s.Input(43, {{0, kAccount}, {11, s.Pwd("9")}}));
    EXPECT_TRUE(deposit.Data.empty());
    EXPECT_FALSE(deposit.Code.empty());
    EXPECT_FALSE(deposit.Message.empty());
}

TEST(KyoboStandIn, OrdersAreAnsweredAsTheOrderTrsAndListedInTheDaysOrders) {
    TStandIn s;
    // Order notices are registered under the user's id, and before the first order, so that its
    // notice is among those recorded.
    for (const char* code : {"160", "162", "163"}) s.Control.CommSetBroad("kbuser", std::stoi(code), 0);
    s.Control.CommSetBroad("3", 151, 0);
    // A buy (2) of five shares at 70000, below the price of 71000, so it rests in the book and can
    // be cancelled next.
    const int buy =
        s.Control.SendOrder("", kAccount, "1234", 2, "005930", 5, 70000, 1, "2", 0, "", 0, "", 0, "");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !s.Replies.empty(); }));
    TReply reply = s.Replies.back();
    EXPECT_EQ(reply.Id, buy);
    EXPECT_EQ(reply.Tr, "SACA001U1");
    ASSERT_EQ(reply.Data.size(), 146u);
    const long long buyNo = Num(reply.Data, 0, 20);
    EXPECT_GT(buyNo, 0);
    EXPECT_EQ(reply.Code, "");
    // The buy's own notice has to be in before the list is cleared. Arriving later, it would take
    // index 0 and shift the cancellation's notices.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !s.Reals.empty(); }));

    // A cancellation answers with the shorter record and its own number; the exchange confirms it.
    s.Reals.clear();
    // Kind 4 cancels the order named by its number. Quantity and price are 0, and the confirmation
    // still reports all five shares that were open.
    s.Control.SendOrder("", kAccount, "1234", 4, "005930", 0, 0, 1, "2", 0, std::to_string(buyNo), 0, "", 0,
                        "");
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.Reals.size() >= 2; }));
    reply = s.Replies.back();
    EXPECT_EQ(reply.Tr, "SACA002U1");
    ASSERT_EQ(reply.Data.size(), 136u);
    const long long cancelNo = Num(reply.Data, 0, 10);
    EXPECT_GT(cancelNo, buyNo);
    // Two notices in a fixed order: 160 names the cancellation at 36 and the buy it refers to at
    // 46, then 163 confirms with the cancelled quantity at 82.
    ASSERT_EQ(s.Reals[0].first, 160);
    EXPECT_EQ(At(s.Reals[0].second, 11, 11), "TCHODR10003");
    EXPECT_EQ(Num(s.Reals[0].second, 36, 10), cancelNo);
    EXPECT_EQ(Num(s.Reals[0].second, 46, 10), buyNo);
    EXPECT_EQ(At(s.Reals[0].second, 69, 1), "3");
    ASSERT_EQ(s.Reals[1].first, 163);
    ASSERT_EQ(s.Reals[1].second.size(), 327u);
    EXPECT_EQ(At(s.Reals[1].second, 69, 1), "3");
    EXPECT_EQ(Num(s.Reals[1].second, 82, 10), 5);

    // A refusal: no data, the exchange's reason, no notice.
    s.Reals.clear();
    // One won above the price accepted earlier, which puts it between two price steps.
    s.Control.SendOrder("", kAccount, "1234", 2, "005930", 1, 70001, 1, "2", 0, "", 0, "", 0, "");
    // The last reply so far is the cancellation's SACA002U1, and the first buy's SACA001U1 had
    // data, so neither can end this wait.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return s.Replies.back().Tr == "SACA001U1" && s.Replies.back().Data.empty(); }));
    EXPECT_FALSE(s.Replies.back().Code.empty());
    EXPECT_FALSE(s.Replies.back().Message.empty());
    // Events must run for a while before the absence of a notice means anything.
    RunEventsFor(20);
    EXPECT_TRUE(s.Reals.empty());

    // The day's orders and the unfilled ones (none is left open).
    TReply all = s.Ask("SACA073Q2",
                       s.Input(80, {{0, kAccount}, {11, "%"}, {12, "0"}, {23, "0"}, {36, "1"}, {37, "2"}}));
    // The buy and its cancellation are listed, the refused order is not. The length below follows
    // from the count: 5 + 2 * 544 + 42 = 1135.
    ASSERT_EQ(Num(all.Data, 0, 5), 2);
    ASSERT_EQ(all.Data.size(), 5u + 2 * 544 + 42);
    const std::string first = all.Data.substr(5, 544);
    EXPECT_EQ(Num(first, 9, 10), buyNo);
    EXPECT_EQ(At(first, 29, 12), "A005930");
    EXPECT_EQ(At(first, 41, 100), "삼성전자");
    EXPECT_EQ(At(first, 141, 1), "2");
    EXPECT_EQ(Num(first, 143, 18), 5);
    EXPECT_EQ(Num(first, 161, 18), 70000);
    EXPECT_EQ(Num(first, 233, 18), 0);
    EXPECT_EQ(At(first, 519, 11), kAccount);
    const std::string second = all.Data.substr(5 + 544, 544);
    // The cancellation has a row of its own, with its kind at 141 and the number of the buy at 19.
    EXPECT_EQ(At(second, 141, 1), "4");
    EXPECT_EQ(Num(second, 19, 10), buyNo);
    TReply open = s.Ask("SACA073Q2",
                        s.Input(80, {{0, kAccount}, {11, "%"}, {12, "2"}, {23, "0"}, {36, "1"}, {37, "2"}}));
    EXPECT_EQ(Num(open.Data, 0, 5), 0);

    // The phases of the day as S31 records.
    s.Reals.clear();
    // From 10:00 this leads to 15:31, passing both the notice ten minutes before the close and the
    // close itself in one step. The value of TimeOfDay serves as a duration here.
    s.Control.Test().Advance(varnok::exchange::TimeOfDay(5, 31));
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.Reals.size() >= 2; }));
    EXPECT_EQ(s.Reals[0].first, 151);
    EXPECT_EQ(s.Reals[0].second.substr(1, 3), "P25");
    EXPECT_EQ(At(s.Reals[0].second, 4, 128), "장마감 10분 전입니다.");
    EXPECT_EQ(s.Reals[1].second.substr(1, 3), "P00");
}

TEST(KyoboStandIn, FidQueriesAnswerTheAskedFieldsInOrderAndPageLongLists) {
    TStandIn s;
    std::string query;
    const std::string one =
        s.Control.FidQueryKeyPartMake("9030", "005930") + s.Control.FidQueryKeyPartMake("GID", "1000");
    // The values come back in the order the fields were asked, not by field number: 2 is the name
    // and comes first. 92300 is 71000 raised by thirty percent.
    ASSERT_GT(s.Control.FidSimpleQueryMake(query, one, {"2", "1", "6776", "26", "999"}), 0);
    s.Control.CommFidData(query, static_cast<int>(query.size()), "");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !s.Fids.empty(); }));
    ASSERT_EQ(s.Fids[0].size(), 1u);
    EXPECT_EQ(s.Fids[0][0], (std::vector<std::string>{"삼성전자", "005930", "거래소", "92300", ""}));

    const std::string all = s.Control.FidQueryKeyPartMake("9100", "J") +
                            s.Control.FidQueryKeyPartMake("9101", "10121") +
                            s.Control.FidQueryKeyPartMake("GID", "1012");
    // A page of two rows out of three stocks. The continuation values of its reply go into the
    // next query, which then starts at the third stock.
    ASSERT_GT(s.Control.FidArrayQueryMake(query, all, {"1", "7499"}, "", 0, 2), 0);
    s.Control.CommFidData(query, static_cast<int>(query.size()), "1234");
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.Fids.size() == 2; }));
    // The rows follow the configuration's order, unlike the holdings. Field 7499 is 1 for the
    // stock configured as an ETF and 0 for the others.
    EXPECT_EQ(s.Fids[1], (TFidRows{{"005930", "0"}, {"091990", "0"}}));
    EXPECT_EQ(s.FidNext[1], "2|2");
    ASSERT_GT(s.Control.FidArrayQueryMake(query, all, {"1", "7499"}, "2", 2, 2), 0);
    s.Control.CommFidData(query, static_cast<int>(query.size()), "1234");
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.Fids.size() == 3; }));
    EXPECT_EQ(s.Fids[2], (TFidRows{{"069500", "1"}}));
    EXPECT_EQ(s.FidNext[2], "0|");
}

TEST(KyoboStandIn, AModificationAndAnIocRestAreConfirmedAsTheNoticesWordThem) {
    TStandIn s;
    for (int type : {160, 162, 163}) s.Control.CommSetBroad("kbuser", type, 0);
    // A sell (1) of three of the ten shares held. Exactly one notice means it was accepted but not
    // filled, so it can still be modified.
    s.Control.SendOrder("", kAccount, "1234", 1, "005930", 3, 71000, 1, "2", 0, "", 0, "", 0, "");
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.Reals.size() == 1; }));
    const long long sellNo = Num(s.Replies.back().Data, 0, 20);
    s.Reals.clear();
    // Kind 3 with a new price and quantity 0. The reply uses the same transaction as a
    // cancellation, so the notices are what tell the two apart: 10002 and 2 here, 10003 and 3
    // there.
    s.Control.SendOrder("", kAccount, "1234", 3, "005930", 0, 72000, 1, "2", 0, std::to_string(sellNo), 0, "",
                        0, "");
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.Reals.size() == 2; }));
    EXPECT_EQ(s.Replies.back().Tr, "SACA002U1");
    const long long modNo = Num(s.Replies.back().Data, 0, 10);
    EXPECT_GT(modNo, sellNo);
    EXPECT_EQ(At(s.Reals[0].second, 11, 11), "TCHODR10002");
    EXPECT_EQ(Num(s.Reals[0].second, 36, 10), modNo);
    EXPECT_EQ(Num(s.Reals[0].second, 46, 10), sellNo);
    // The side of the original sell, although the request was sent as kind 3.
    EXPECT_EQ(At(s.Reals[0].second, 68, 1), "1");
    EXPECT_EQ(Num(s.Reals[0].second, 92, 11), 72000);
    EXPECT_EQ(s.Reals[1].first, 163);
    EXPECT_EQ(At(s.Reals[1].second, 69, 1), "2");

    // An IOC buy below the ask: its rest is cancelled by the exchange, noticed as the IOC cancel.
    s.Reals.clear();
    // The 1 after "2" makes this order IOC; the earlier ones pass 0 there. No cancellation is
    // sent, so the second notice comes from the exchange alone.
    s.Control.SendOrder("", kAccount, "1234", 2, "005930", 1, 70000, 1, "2", 1, "", 0, "", 0, "");
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.Reals.size() == 2; }));
    EXPECT_EQ(At(s.Reals[0].second, 104, 1), "3");
    EXPECT_EQ(s.Reals[1].first, 163);
    EXPECT_EQ(At(s.Reals[1].second, 11, 11), "TTRODP11303");
    EXPECT_EQ(At(s.Reals[1].second, 69, 1), "3");
}

TEST(KyoboStandIn, TheTestHandleRefusesHoldsAndDropsReplies) {
    TStandIn s;
    const std::string in = s.Input(44, {{0, kAccount}});
    // One send is refused and its return value is the given code; the next send is accepted again.
    s.Control.Test().RefuseSends(1, -5);
    EXPECT_EQ(s.Control.CommRqData("SACA609Q1", in, 44, 0, 0, 0, "1", ""), -5);
    s.Control.Test().HoldReplies(true);
    const int held = s.Control.CommRqData("SACA609Q1", in, 44, 0, 0, 0, "1", "");
    RunEventsFor(20);
    EXPECT_TRUE(s.Replies.empty());
    s.Control.Test().ReleaseHeld();
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.Replies.size() == 1; }));
    EXPECT_EQ(s.Replies[0].Id, held);
    // Holding is switched off first, so that the missing reply below can only be a dropped one.
    s.Control.Test().HoldReplies(false);
    s.Control.Test().DropReplies(1);
    s.Control.CommRqData("SACA609Q1", in, 44, 0, 0, 0, "1", "");
    RunEventsFor(20);
    // Still the one reply released earlier: the send was accepted, but its answer never came.
    EXPECT_EQ(s.Replies.size(), 1u);
    s.Control.Test().DropConnection();
    EXPECT_EQ(s.Control.CommGetConnectState(), 0);
    EXPECT_LE(s.Control.CommRqData("SACA609Q1", in, 44, 0, 0, 0, "1", ""), 0);
    s.Control.Test().RestoreConnection();
    // Sending works again without another ConnectLogin.
    EXPECT_GT(s.Control.CommRqData("SACA609Q1", in, 44, 0, 0, 0, "1", ""), 0);
    // The input is kept byte for byte, NUL bytes included, since std::string compares its full
    // length.
    EXPECT_EQ(s.Control.Test().LastInput("SACA609Q1"), in);
}

}  // namespace

namespace {

// Building the control with such a text does not throw; the fault shows at the login, which
// answers 0. The texts include one that is not JSON and one that is JSON but gives a number where
// the stocks belong.
TEST(KyoboStandIn, AFaultyConfigurationFailsEveryLoginAndSendsNothing) {
    for (const char* config : {"{not json", R"({"stocks": 5})", ""}) {
        TKyoboCommAgent control(config, nullptr);
        int flag = -1;
        control.OnReceiveLogInYN = [&](int AFlag) { flag = AFlag; };
        control.ConnectLogin();
        ASSERT_TRUE(ProcessEventsUntil([&] { return flag >= 0; }));
        EXPECT_EQ(flag, 0) << config;
        EXPECT_EQ(control.GetAccountCount(), 0);
        EXPECT_EQ(control.CommGetConnectState(), 0);
        EXPECT_LE(control.CommRqData("SACA609Q1", std::string(44, '\0'), 44, 0, 0, 0, "1", ""), 0);
    }
}

}  // namespace
