// The Kyobo request kinds: their input bytes and FID key parts, their replies read into the layer's
// lists and RespJO, further pages followed to the end, and the answers a caller always gets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "broker/TodayOrderItems.h"
#include "broker/kyobo/Jangos.h"
#include "broker/kyobo/Miches.h"
#include "broker/kyobo/Request.h"
#include "kit/KyoboTestKit.h"
#include "kyobo/Records.h"

namespace varnok::kyobo {
namespace {

using namespace varnok::kyobo::testkit;
using platform::kyobo::TRecordWriter;

// Holds what a request's callback saw, copied out so that assertions don't need the request object
// afterwards. ErrorCount starts at -1, so a count of 0 read from a reply can be told from one that
// was never written.
struct TOutcome {
    int Calls = 0;
    bool Failed = false;
    std::string Code;
    TJson JO;
    bool Verified = false;
    int ErrorCount = -1;
};

// Builds the callback handed to a request. It keeps a reference to AOut, so the TOutcome must
// outlive every call the request may make. Calls is incremented rather than set, which lets a test
// detect a second answer. Only the password check has Verified and ErrorCount to copy; for other
// kinds the cast gives null and both fields keep their initial values.
TCustomRequestResponseEvent Record(TOutcome& AOut) {
    return [&AOut](TCustomRequest& r) {
        ++AOut.Calls;
        AOut.Failed = r.IsFailed();
        AOut.Code = r.RespErrorCode();
        AOut.JO = r.RespJO();
        if (auto* check = dynamic_cast<TRequestTRSAAA000Q7*>(&r)) {
            AOut.Verified = check->IsPwdVerified;
            AOut.ErrorCount = check->ErrorCount;
        }
    };
}

// Pumps events until the first callback and returns the result of that wait, so callers assert on
// it before reading the other fields. It stops at the first call, so a test that rules out a
// second one has to run events for a while longer.
bool Wait(const TOutcome& AOut) {
    return ProcessEventsUntil([&] { return AOut.Calls > 0; });
}

// The requests here are built directly and never added to the request manager, so their input
// bytes and key parts can be read straight after construction. This is also why the manager's
// count is still 0 at the end.
TEST(KyoboRequestKinds, InputRecordsAndKeyParts) {
    TCustomCommAgent& host = FreshHost();
    ASSERT_TRUE(LogIn(host));
    // The expected password field is encrypted with the same agent the requests use. It is padded
    // to 32 bytes by an unsigned subtraction, so the cipher text must not be longer than that.
    const std::string pwd = host.CommAgent().Encrypt(1, kPassword);
    // Unfilled bytes are NUL, not blanks or '0' digits. The string is built by count because a
    // literal would end at its first NUL.
    auto zeros = [](size_t n) { return std::string(n, '\0'); };

    TRequestTRSAAA000Q7 check(&RequestMan(), kAccount, kPassword, true, false, nullptr);
    EXPECT_EQ(check.TRCode, "SAAA000Q7");
    EXPECT_EQ(check.InputData, "1" + std::string(kAccount) + pwd + zeros(32 - pwd.size()) + zeros(8));

    // Holdings: a first page leaves the continuation key zero, a further one carries it.
    TRequestTRSACA609Q1 first(&RequestMan(), kAccount, kPassword, "0", "0", "A005930", "00", "20260101", "5",
                              nullptr);
    // The password is passed to the constructor but does not appear in these bytes, unlike in the
    // password check and the deposit query.
    EXPECT_EQ(first.InputData, std::string(kAccount) + zeros(33));
    EXPECT_EQ(first.PrevNext, 0);
    TRequestTRSACA609Q1 next(&RequestMan(), kAccount, kPassword, "2", "0", "A005930", "00", "20260101", "5",
                             nullptr);
    // The key fills the same 33 bytes that the first page leaves zero: 1 + 12 (the seven
    // characters of A005930 and five NULs) + 2 + 8 + 1 + 9. Page position therefore never changes
    // the record length.
    EXPECT_EQ(next.InputData,
              std::string(kAccount) + "0" + "A005930" + zeros(5) + "00" + "20260101" + "5" + zeros(9));
    // A continuation flag that is not a number reads as 0, the same PrevNext value as a first
    // page.
    TRequestTRSACA609Q1 notANumber(&RequestMan(), kAccount, "", "x", "", "", "", "", "", nullptr);
    EXPECT_EQ(notANumber.PrevNext, 0);

    // Orders of the day: "%" without an order number, "7" and the number with one.
    const struct {
        // The two derived kinds supply their own Cncd and Slby, "2" and "0" for Miche, "0" and "0"
        // for TodayTrade, while the base class takes both as arguments. Holding them all by base
        // pointer lets one loop check the shared layout.
        std::unique_ptr<TRequestTRSACA073Q2> Request;
        std::string Mode, Cncd, Slby, OrderNo;
    } days[] = {
        {std::make_unique<TRequestTRSACA073Q2Miche>(&RequestMan(), kAccount, kPassword, "0", "", nullptr),
         "%", "2", "0", ""},
        {std::make_unique<TRequestTRSACA073Q2TodayTrade>(&RequestMan(), kAccount, kPassword, "", "77",
                                                         nullptr),
         "7", "0", "0", "77"},
        {std::make_unique<TRequestTRSACA073Q2>(&RequestMan(), kAccount, kPassword, "0", "1", "2", "",
                                               nullptr),
         "%", "1", "2", ""}};
    for (const auto& d : days) {
        SCOPED_TRACE(d.Request->ClassName());
        // After the account come 69 bytes: 1 + 1 + 10 + 1 + 12 + 2 + 10 + 32. For order number 77
        // the ten-byte field is "77" followed by eight NULs, so the number is left-aligned and not
        // zero-filled with digits.
        std::string expected = std::string(kAccount) + d.Mode + d.Cncd + zeros(10) + d.Slby + zeros(12) +
                               "12" + d.OrderNo + zeros(10 - d.OrderNo.size()) + zeros(32);
        EXPECT_EQ(d.Request->InputData, expected);
        EXPECT_EQ(d.Request->TRCode, "SACA073Q2");
    }

    TRequesTRSACA314Q1AccInfo deposit(&RequestMan(), kAccount, kPassword, nullptr);
    EXPECT_EQ(deposit.InputData, std::string(kAccount) + pwd + zeros(32 - pwd.size()));
    TRequestTRSACZ118Q1 profit(&RequestMan(), kAccount, kPassword, EncodeDateTime(2026, 3, 2),
                               EncodeDateTime(2026, 3, 31), "", nullptr);
    EXPECT_EQ(profit.InputData.size(), 82u);
    // From offset 43 stand the two dates as yyyymmdd and then a "1": 8 + 8 + 1 = 17 bytes. With
    // the 22 NULs that follow, this makes up the 82 bytes.
    EXPECT_EQ(profit.InputData.substr(43, 17), "20260302202603311");
    EXPECT_EQ(profit.InputData.substr(60), zeros(22));

    // FID queries: key parts in order, the field lists of the quote and the master.
    TRequestFID1000 quote(&RequestMan(), "005930", nullptr);
    EXPECT_EQ(quote.KeyPartList(),
              (std::vector<std::pair<std::string, std::string>>{{"9030", "005930"}, {"9100", "J"}}));
    EXPECT_EQ(quote.FIDListArray.size(), 88u);
    // This probe and the next are 39 apart in both position (37 to 76) and value (500 to 539), as
    // they would be in an unbroken ascending run. An entry inserted or dropped between them would
    // shift the second.
    EXPECT_EQ(quote.FIDListArray[37], "500");
    EXPECT_EQ(quote.FIDListArray[76], "539");
    TRequestFID1012Master master(&RequestMan(), nullptr);
    EXPECT_EQ(master.KeyPartList(),
              (std::vector<std::pair<std::string, std::string>>{{"9100", "J"}, {"9101", "10121"}}));
    EXPECT_EQ(master.ScreenNo, "1234");
    EXPECT_EQ(master.FIDListArray.size(), 43u);
    const auto rate = TRequestMan::NewFID1012ByChangeRate(5, false);
    EXPECT_EQ(rate->KeyPartList(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"9030", "0000"}, {"9031", "5"}, {"9003", "4"}, {"9101", "10244"}, {"9100", "J"}}));
    EXPECT_EQ(rate->FIDListArray.size(), 26u);
    // Only the third pair is compared, because that is where the flag passed to the factory shows
    // up.
    EXPECT_EQ(TRequestMan::NewFID1012UL(true)->KeyPartList()[2],
              (std::pair<std::string, std::string>{"9006", "1"}));
    EXPECT_EQ(TRequestMan::NewFID1012VI()->FIDListArray.size(), 15u);

    RequestMan().AddFID1000("", nullptr);
    EXPECT_EQ(RequestMan().Count(), 0) << "an empty code asks nothing";
}

// Replies are fed straight into ProcessResponse, with no login and no event loop. The callback
// runs inside that call, so the outcome can be read on the next line.
TEST(KyoboRequestKinds, RepliesReadFromTheirBytes) {
    // The password check: "Y" and a count, "N" and a blank-padded count.
    const struct {
        std::string Data;
        bool Verified;
        int Count;
    } checks[] = {{"Y0", true, 0}, {"y         0", true, 0}, {"N 3", false, 3}, {"Nabc", false, 0}};
    // The rows cover the tolerant side of the parsing: a lower-case "y" counts as verified, blanks
    // before the count are skipped, and a count that is no number ("abc") reads as 0 instead of
    // failing the request.
    for (const auto& c : checks) {
        SCOPED_TRACE(c.Data);
        TOutcome out;
        TRequestTRSAAA000Q7 check(&RequestMan(), kAccount, kPassword, false, false, Record(out));
        check.ProcessResponse(1, "SAAA000Q7", c.Data, static_cast<int>(c.Data.size()), "0", "", "", "");
        EXPECT_EQ(out.Calls, 1);
        EXPECT_EQ(out.Verified, c.Verified);
        EXPECT_EQ(out.ErrorCount, c.Count);
    }

    // An order reply: the number from the order TR's record, else no number and no acceptance.
    const struct {
        std::string TrCode, Data, Code;
        bool HasNo;
        int No;
    } orders[] = {{"SACA002U1", "0000012345", "", true, 12345},
                  {"SACA001U1", "00000000000000000077", "", true, 77},
                  {"SACA001U1", "", "", false, 0},
                  {"SACA001U1", "abc", "", false, 0},
                  {"SACA001U1", "", "00042", false, 0}};
    // The "on" member exists only when a number could be read. Empty data and "abc" leave it out,
    // so callers must test for its presence rather than compare it with 0. Leading zeros are
    // dropped: "0000012345" gives 12345, in the message text as well. The error code is passed on
    // even when there is no number.
    for (const auto& o : orders) {
        SCOPED_TRACE(o.TrCode + "|" + o.Data);
        TOutcome out;
        TRequestOrder order(&RequestMan(), kAccount, kPassword, "005930", 3, 1, "2", 0, 1, 70000, "5",
                            TOrderTriggerType::ottNone, false, "", 0, "", Record(out));
        order.ProcessResponse(1, o.TrCode, o.Data, static_cast<int>(o.Data.size()), "0", o.Code, "정상처리",
                              "보충");
        ASSERT_EQ(out.Calls, 1);
        EXPECT_EQ(out.JO.contains("on"), o.HasNo);
        if (o.HasNo) {
            EXPECT_EQ(out.JO["on"], o.No);
            EXPECT_EQ(out.JO["OrderMsg"], "정상처리 보충 [정정] 번호: " + std::to_string(o.No));
        }
        EXPECT_EQ(out.JO["Msg"], "정상처리 보충");
        EXPECT_EQ(out.JO["ErrorCode"], o.Code);
    }
    // Another TR only completes.
    TOutcome other;
    // The data holds a readable number on purpose: it is the TR code alone that keeps it from
    // being taken as an order number.
    TRequestOrder order(&RequestMan(), kAccount, kPassword, "005930", 2, 1, "2", 0, 1, 70000, "",
                        TOrderTriggerType::ottNone, false, "", 0, "", Record(other));
    order.ProcessResponse(1, "XXXX", "0000012345", 10, "0", "", "m", "");
    EXPECT_EQ(other.Calls, 1);
    EXPECT_FALSE(other.JO.contains("on"));
}

// A SACA073Q2 reply of orders (number, code, name, side, quantity, price, filled, unfilled).
std::string OrdersReply(const std::vector<std::tuple<int, std::string, int, int, int>>& ARows) {
    std::string data = TRecordWriter(5).Int(0, 5, static_cast<int64_t>(ARows.size())).Bytes();
    for (const auto& [no, code, side, qty, unfilled] : ARows) {
        TRecordWriter r(544);
        r.Int(9, 10, no)
            .Int(19, 10, 0)
            .Text(29, 12, "A" + code)
            .Text(41, 100, "이름" + code)
            .Int(141, 1, side);
        // The filled quantity is computed so that filled and unfilled add up to the ordered
        // quantity: 3 ordered with 1 unfilled gives 2 filled.
        r.Text(142, 1, "2").Int(143, 18, qty).Int(161, 18, 70000).Int(179, 18, qty - unfilled);
        r.Int(233, 18, unfilled).Text(304, 40, "접수").Text(479, 40, "지정가");
        data += r.Bytes();
    }
    return data + TRecordWriter(42).Bytes();
}

TEST(KyoboRequestKinds, TodaysOrdersFollowEachReplyInTheAskingSet) {
    TTodayOrderItems set(true);
    int posted = 0;
    const void* sender = nullptr;
    // Only the address matters: it is the sender identity that the posted event must carry back.
    const int me = 0;
    // The address of posted is the subscriber key, used again below to unregister.
    OpenApiEvents().RegisterSubscriber<TOpenApiEvent<const TTodayOrderItems*>>(
        &posted, [&](const TOpenApiEvent<const TTodayOrderItems*>& e) {
            ++posted;
            sender = e.Sender();
            EXPECT_EQ(e.Data(), &set);
        });
    // Each call makes a fresh request, so whatever carries over between replies lives in the set
    // alone. The downcast is valid because this callback is given to no other request type.
    auto reply = [&](const std::string& AData) {
        TRequestTRSACA073Q2TodayTrade today(
            &RequestMan(), kAccount, kPassword, "", "", [&](TCustomRequest& r) {
                static_cast<TRequestTRSACA073Q2TodayTrade&>(r).FillTodayOrders(set, &me);
            });
        today.ProcessResponse(1, "SACA073Q2", AData, static_cast<int>(AData.size()), "0", "", "", "");
    };
    reply(OrdersReply({{11, "005930", 2, 5, 5}, {12, "000660", 1, 3, 1}}));
    ASSERT_EQ(set.Count(), 2);
    // Kept across the second reply, so that the later comparison shows the same object was updated
    // in place and not replaced by an equal one.
    const auto kept = set.Find("12");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->jong_code, "000660");
    EXPECT_EQ(kept->OrderType, openapi::TOrderType::otSell);
    EXPECT_EQ(kept->non_contract_cnt, 1);
    // Order 11 is missing, 12 is now fully filled and 13 is new, so one reply exercises removal,
    // update and insertion while the count stays at 2.
    reply(OrdersReply({{12, "000660", 1, 3, 0}, {13, "091990", 2, 1, 1}}));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Find("11"), nullptr) << "an order no longer reported leaves";
    EXPECT_EQ(set.Find("12"), kept) << "a reported order keeps its object";
    EXPECT_EQ(kept->non_contract_cnt, 0);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(sender, &me) << "posted for the session that asked";
    // The subscriber holds references to locals of this test, so it must not outlive them.
    OpenApiEvents().Unregister(&posted);
}

TEST(KyoboRequestKinds, ListsAreReadThroughEveryPageAndTheCallerHearsOnce) {
    TCustomCommAgent& host = FreshHost(TwoHoldersExchange());
    ASSERT_TRUE(LogIn(host));
    auto& test = host.CommAgent().Test();
    // One row per page turns each list of three into three round trips, which forces the
    // continuation path.
    test.SetPageRows(1);

    TOutcome jango;
    RequestMan().AddTRSACA609Q1Jango(kAccount, kPassword, "0", "", "", "", "", "", Record(jango));
    ASSERT_TRUE(Wait(jango));
    // The wait ends at the first callback. These extra events give a stray second one, for
    // instance one per page, time to arrive before Calls is compared with 1.
    RunEventsFor(20);
    EXPECT_EQ(jango.Calls, 1);
    EXPECT_FALSE(jango.Failed);
    ASSERT_EQ(Jangos().Count(), 3) << "three pages of one holding each";
    // Once the last page is in, the rows are found in Jangos() and nothing may remain in
    // NewJangos(). The unfilled orders below follow the same rule with Miches() and NewMiches().
    EXPECT_EQ(NewJangos().Count(), 0);
    const auto samsung = Jangos().Find("005930", "00", "");
    ASSERT_NE(samsung, nullptr);
    EXPECT_EQ(samsung->TotalQty, 10);
    EXPECT_EQ(samsung->StockName, "삼성전자");
    EXPECT_EQ(samsung->CurrPrice, samsung->EvalAmt / 10);

    // Three resting orders, read one page at a time into the unfilled list.
    for (int price : {69000, 69100, 69200}) {
        TOutcome order;
        RequestMan().AddOrder(kAccount, kPassword, "005930", 2, 1, "2", 0, 1, price, "", "", false, "", 0, "",
                              Record(order));
        ASSERT_TRUE(Wait(order));
        ASSERT_TRUE(order.JO.contains("on")) << order.JO.dump();
    }
    TOutcome miche;
    RequestMan().AddTRSACA073Q2Miche(kAccount, kPassword, "0", "", Record(miche));
    ASSERT_TRUE(Wait(miche));
    RunEventsFor(20);
    EXPECT_EQ(miche.Calls, 1);
    ASSERT_EQ(Miches().Count(), 3);
    EXPECT_EQ(Miches()[0]->OrderType, TOrderType::otBuy);
    EXPECT_EQ(Miches()[2]->OrdUPrice, 69200);
    EXPECT_EQ(NewMiches().Count(), 0);

    // The deposit and the realized profit of the day.
    TOutcome deposit, profit;
    RequestMan().AddTRSACA314Q1AccInfo(kAccount, kPassword, Record(deposit));
    RequestMan().AddTRSACZ118Q1(kAccount, kPassword, Today(), Today(), Record(profit));
    // Both requests are queued before the wait, so the condition needs both answers; waiting for
    // one would leave the other outcome possibly unset.
    ASSERT_TRUE(ProcessEventsUntil([&] { return deposit.Calls && profit.Calls; }));
    EXPECT_EQ(deposit.JO["dprv"], 10000000);
    EXPECT_LT(deposit.JO["oder_able_cash_amt"].get<int64_t>(), 10000000) << "less the resting buys";
    for (const char* key : {"shcn_cncd_amt", "rlzt_prls_tamt", "slby_earn", "xpen_tamt", "slby_bnrt"})
        EXPECT_TRUE(profit.JO.contains(key)) << key;

    // The stock master, keyed by code.
    TOutcome master;
    RequestMan().AddFID1012(Record(master));
    ASSERT_TRUE(Wait(master));
    // Each stock's member is itself an object, and its "2" entry holds the name.
    EXPECT_EQ(master.JO["091990"]["2"], "셀트리온헬스케어");
    EXPECT_EQ(master.JO.size(), 3u) << "one member per stock";
}

TEST(KyoboRequestKinds, EveryCallerHearsBackAlsoWhenNothingCanGoOut) {
    TCustomCommAgent& host = FreshHost();
    ASSERT_TRUE(LogIn(host));
    auto& test = host.CommAgent().Test();
    // Taken after the login, so that the login's own traffic is not counted against the requests
    // below.
    const int sent = test.SentCount();

    // The direct-market-access routes and an order without a stock never go out.
    TOutcome dma1, dma4, noStock;
    RequestMan().AddTRTSTW00001(Record(dma1));
    RequestMan().AddTRTSTW00004(Record(dma4));
    RequestMan().AddOrder(kAccount, kPassword, "", 2, 1, "2", 0, 1, 70000, "", "", false, "", 0, "",
                          Record(noStock));
    // The sent count is compared only after all three have answered, since an earlier look could
    // miss something still about to go out.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dma1.Calls && dma4.Calls && noStock.Calls; }));
    for (const TOutcome* o : {&dma1, &dma4, &noStock}) {
        EXPECT_TRUE(o->Failed);
        EXPECT_EQ(o->Code, kErrInvalid);
    }
    EXPECT_EQ(test.SentCount(), sent);

    // A wrong password: verified false with the broker's error count.
    TOutcome wrong, right;
    // The wrong password goes first: it raises the count to 1, and the correct one afterwards must
    // report 0 again.
    RequestMan().AddTRSAAAA000Q7_VerifyPwd(kAccount, "0000", true, true, Record(wrong));
    ASSERT_TRUE(Wait(wrong));
    EXPECT_FALSE(wrong.Verified);
    EXPECT_EQ(wrong.ErrorCount, 1);
    RequestMan().AddTRSAAAA000Q7_VerifyPwd(kAccount, kPassword, true, true, Record(right));
    ASSERT_TRUE(Wait(right));
    EXPECT_TRUE(right.Verified);
    EXPECT_EQ(right.ErrorCount, 0);

    // A check answered without data is no verification; holdings answered without data keep the list.
    TOutcome empty, emptyJango;
    // One entry is put in beforehand so that a list left alone (count 1) differs from one cleared
    // by the empty reply (count 0).
    Jangos().Add(Jangos().New());
    // Covers exactly the two requests that follow, and is set only now so that the login and the
    // password checks above get real replies.
    test.EmptyReplies(2);
    RequestMan().AddTRSAAAA000Q7_VerifyPwd(kAccount, kPassword, false, false, Record(empty));
    RequestMan().AddTRSACA609Q1Jango(kAccount, kPassword, "0", "", "", "", "", "", Record(emptyJango));
    ASSERT_TRUE(ProcessEventsUntil([&] { return empty.Calls && emptyJango.Calls; }));
    EXPECT_TRUE(empty.Failed);
    EXPECT_FALSE(empty.Verified);
    EXPECT_TRUE(emptyJango.Failed);
    EXPECT_EQ(Jangos().Count(), 1);

    // An unreadable row count is a failure too, and the lists stay.
    TOutcome unreadable;
    TRequestTRSACA073Q2Miche miche(&RequestMan(), kAccount, kPassword, "0", "", Record(unreadable));
    // Two letters are both shorter than the 5-byte row count and not a number. The request then
    // reports the no-data code rather than an empty but successful list.
    miche.ProcessResponse(1, "SACA073Q2", "ab", 2, "0", "", "", "");
    EXPECT_TRUE(unreadable.Failed);
    EXPECT_EQ(unreadable.Code, kErrNoData);
}

}  // namespace
}  // namespace varnok::kyobo
