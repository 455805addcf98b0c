// The library's order and query requests against the stand-in: the inputs each class sets (order,
// kinds, constants), the trade kind and order condition, the answers' shapes, a malformed answer, a
// refused order, and an order followed end to end through its notices to the holdings.

#include "broker/CheItems.h"
#include "broker/vuzizu/RequestsDSO.h"
#include "foundation/OpenApiEvents.h"
#include "kit/BrokerStandIns.h"

namespace varnok::vuzizu {
namespace {

using namespace testkit;

json Participating() {
    json e = DefaultExchange();
    e["participants"] = {{"enabled", true}};
    return e;
}

// One answered request: its response, error and callback count.
struct Answer {
    int Calls = 0;
    bool IsError = false;
    int ErrorCode = 0;
    std::string ErrorMsg;
    TJson Resp;
    // Set only when the answered request is a TRequest201001; for other requests it keeps its
    // false.
    bool TargetIsCredit = false;
    // The callback holds a pointer to this Answer, so the Answer has to stay where it is until the
    // request has called back. Results are kept in the fields because the tests read them after
    // the callback has returned.
    TRequestResponseEvent Event() {
        return [this](TRequest& R) {
            ++Calls;
            IsError = R.IsError();
            ErrorCode = R.ErrorCode();
            ErrorMsg = R.ErrorMsg();
            Resp = R.RespJO();
            if (auto* r = dynamic_cast<TRequest201001*>(&R)) TargetIsCredit = r->TargetIsCredit();
        };
    }
    // Returns at the first callback, or at once if it has already come, so several Answers can be
    // waited for one after another. A second callback would go unnoticed here; tests that insist
    // on exactly one run events a little longer before they check Calls.
    bool Wait() {
        return ProcessEventsUntil([&] { return Calls > 0; }, 20000);
    }
};

struct DSOFixture : ::testing::Test {
    explicit DSOFixture(const json& AExchange = DefaultExchange()) : StandIn(AExchange) {}
    // A failed login ends the test before its body runs. The stocks are loaded before the first
    // request because requests look up a stock's market code, such as 11 for 091990 or 16 for
    // 900110; the loaded entries themselves are ignored here.
    void SetUp() override {
        ASSERT_TRUE(StandIn.LogIn());
        VuzizuLib().LoadStocks(
            [](const std::string&, const std::string&, const std::string&, const std::string&) {});
    }
    // The inputs the library got for a DSO, as "block.field:kind=value" in order.
    std::vector<std::string> Inputs(const std::string& ADso) {
        std::vector<std::string> out;
        // Each log entry is an array of block, field, kind and value. For example InBlock1,
        // order_cnt, long, 3 becomes "InBlock1.order_cnt:long=3".
        for (const json& i : StandIn.Control({{"cmd", "inputlog"}, {"dso", ADso}})) {
            const json& v = i[3];
            // Values logged as text are taken as they are, others are read as 64-bit integers and
            // printed in decimal. The kind stays in the result, so a text "0" and a number 0 still
            // compare as different.
            std::string value = v.is_string() ? v.get<std::string>() : std::to_string(v.get<int64_t>());
            out.push_back(i[0].get<std::string>() + "." + i[1].get<std::string>() + ":" +
                          i[2].get<std::string>() + "=" + value);
        }
        return out;
    }
    json Control(const json& A) { return StandIn.Control(A); }
    void Advance(int AMs) { Control({{"cmd", "advance"}, {"ms", AMs}}); }

    VuzizuStandIn StandIn;
};

// For tests that need other parties in the market, such as those that expect a trade's tick, its
// notices or the resulting holding.
struct MarketFixture : DSOFixture {
    MarketFixture() : DSOFixture(Participating()) {}
};

TEST(VuzizuRequestKinds, TradeKindAndOrderCondition) {
    const struct {
        const char* Given;
        const char* Sent;
        const char* Cond;
    } cases[] = {{"01", "01", "00"}, {"I1", "01", "01"}, {"f1", "01", "02"}, {"05", "05", "00"},
                 {"i2", "05", "01"}, {"F2", "05", "02"}, {"12", "12", "00"}, {"I3", "12", "01"},
                 {"F3", "12", "02"}, {"03", "03", "00"}, {"I", "I", "00"},   {"F9", "F9", "02"},
                 {"", "", "00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(MapMemeGubun(c.Given), c.Sent) << c.Given;
        EXPECT_EQ(JumunConditionOf(c.Given), c.Cond) << c.Given;
    }
}

// Side and money type choose the DSO: cash buy 100001, cash sell 100002, credit buy 101001, credit
// sell 101002. The lists are compared whole, so a missing, extra, reordered or differently typed
// input fails.
TEST_F(DSOFixture, EveryOrderClassSetsItsInputsInOrder) {
    const std::string acc = kAccount1;
    const struct {
        std::function<void(TRequestResponseEvent)> Send;
        const char* Dso;
        // The kind matters as much as the value: the market code goes as a string in new orders,
        // as a long in modification and cancel, and as a byte in 215001.
        std::vector<std::string> Inputs;
    } cases[] = {
        {[&](auto e) {
             // The call takes price before count, the inputs have count before price: 0, 3 here
             // must arrive as order_cnt=3 and order_price=0. "i2" is split into kind 05 and
             // condition 01.
             Requests().RequestOrder(acc, "0000", "005930", "i2", TOrderReqType::ortMesu, 0, 3,
                                     TMoneyType::mCash, "", e);
         },
         "100001",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.gds_acnt_tp:string=A01010001",
          "InBlock1.passwd:string=0000", "InBlock1.meme_gubun:string=05", "InBlock1.jong_code:string=005930",
          "InBlock1.jang_gubun:string=0", "InBlock1.order_cnt:long=3", "InBlock1.order_price:long=0",
          "InBlock1.jumun_condition:string=01"}},
        {[&](auto e) {
             // The cash sale has the same inputs as the cash buy and differs only in its DSO; "F3"
             // is split into kind 12 and condition 02.
             Requests().RequestOrder(acc, "0000", "005930", "F3", TOrderReqType::ortMedo, 71000, 1,
                                     TMoneyType::mCash, "", e);
         },
         "100002",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.gds_acnt_tp:string=A01010001",
          "InBlock1.passwd:string=0000", "InBlock1.meme_gubun:string=12", "InBlock1.jong_code:string=005930",
          "InBlock1.jang_gubun:string=0", "InBlock1.order_cnt:long=1", "InBlock1.order_price:long=71000",
          "InBlock1.jumun_condition:string=02"}},
        {[&](auto e) {
             // A credit buy leaves out gds_acnt_tp and adds credit_gubun 01. No loan date is sent.
             Requests().RequestOrder(acc, "0000", "005930", "01", TOrderReqType::ortMesu, 70000, 2,
                                     TMoneyType::mCredit, "", e);
         },
         "101001",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.passwd:string=0000", "InBlock1.meme_gubun:string=01",
          "InBlock1.credit_gubun:string=01", "InBlock1.jong_code:string=005930",
          "InBlock1.jang_gubun:string=0", "InBlock1.order_cnt:long=2", "InBlock1.order_price:long=70000",
          "InBlock1.jumun_condition:string=00"}},
        {[&](auto e) {
             // A credit sale sends credit_gubun 11 and, just before the condition, the loan date
             // it was given and onoff_gubun.
             Requests().RequestOrder(acc, "0000", "005930", "I1", TOrderReqType::ortMedo, 70000, 2,
                                     TMoneyType::mCredit, "20240301", e);
         },
         "101002",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.passwd:string=0000", "InBlock1.meme_gubun:string=01",
          "InBlock1.credit_gubun:string=11", "InBlock1.jong_code:string=005930",
          "InBlock1.jang_gubun:string=0", "InBlock1.order_cnt:long=2", "InBlock1.order_price:long=70000",
          "InBlock1.loan_date:string=20240301", "InBlock1.onoff_gubun:byte=0",
          "InBlock1.jumun_condition:string=01"}},
        // The modification sends the trade kind as given; the market code comes from the stock.
        {[&](auto e) { Requests().RequestModifyOrder(acc, "0000", "091990", "I1", 77, 64900, 4, e); },
         "100003",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.gds_acnt_tp:string=A01010001",
          "InBlock1.passwd:string=0000", "InBlock1.meme_gubun:string=I1", "InBlock1.org_order_no:string=77",
          "InBlock1.order_cnt:long=4", "InBlock1.order_price:long=64900", "InBlock1.time_gubun:string=1",
          "InBlock1.mod_can_gubun:string=2", "InBlock1.jong_code:string=091990",
          "InBlock1.jang_gubun:long=11", "InBlock1.jumun_condition:string=01"}},
        {[&](auto e) { Requests().RequestCancelOrder(acc, "0000", "900110", 78, e); },
         "100004",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.gds_acnt_tp:string=A01010001",
          "InBlock1.passwd:string=0000", "InBlock1.org_order_no:string=78", "InBlock1.time_gubun:string=1",
          "InBlock1.mod_can_gubun:string=4", "InBlock1.jong_code:string=900110",
          "InBlock1.jang_gubun:long=16"}},
        {[&](auto e) { Requests().Request215001(acc, "0000", true, "091990", e); },
         "215001",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.passwd:string=0000",
          "InBlock1.jong_code:string=091990", "InBlock1.cdt_tp:string=01", "InBlock1.jang_gubun:byte=11",
          "InBlock1.sawon_gubun:byte=0"}},
    };
    // The outcome of the order is not checked, only that there was one callback and which inputs
    // went out; the modification, for instance, names order 77 whether or not there is such an
    // order. Waiting inside the loop also keeps each Answer alive until its callback has come.
    for (const auto& c : cases) {
        Answer a;
        c.Send(a.Event());
        ASSERT_TRUE(a.Wait()) << c.Dso;
        EXPECT_EQ(a.Calls, 1);
        EXPECT_EQ(Inputs(c.Dso), c.Inputs) << c.Dso;
    }
}

// Not every argument becomes an input. The password given to 202021 is absent from its list, and
// so is the order number 5 given to 201001, which serves to find a row in the answer.
TEST_F(DSOFixture, EveryQueryClassSetsItsInputsInOrder) {
    const std::string acc = kAccount1;
    const TDateTime day = EncodeDateTime(2024, 3, 5);
    // 201001 is given no date and sends today's, so the expected text has to be worked out at run
    // time.
    const std::string today = DateText(Today());
    const struct {
        std::function<void(TRequestResponseEvent)> Send;
        const char* Dso;
        // For 202021 the flag swaps two fee inputs: true gives entry_fee 0 and eval_fee 1, false
        // the reverse. For 401001 the code is padded with zeros to twelve characters, and for
        // 205020 day + 1 is the next day because a TDateTime counts in days.
        std::vector<std::string> Inputs;
    } cases[] = {
        {[&](auto e) { Requests().Request202021(acc, "0000", true, e); },
         "202021",
         {"InBlock1.kyejwa:string=" + acc, "InBlock1.acnt_aid:string=" + acc, "InBlock1.gubun:byte=0",
          "InBlock1.sise_tp:byte=0", "InBlock1.entry_fee:byte=0", "InBlock1.eval_fee:byte=1",
          "InBlock1.add_loan:byte=0", "InBlock1.unlist_tp:byte=0", "InBlock1.tot_qty_tp:byte=1"}},
        {[&](auto e) { Requests().Request202021(acc, "0000", false, e); },
         "202021",
         {"InBlock1.kyejwa:string=" + acc, "InBlock1.acnt_aid:string=" + acc, "InBlock1.gubun:byte=0",
          "InBlock1.sise_tp:byte=0", "InBlock1.entry_fee:byte=1", "InBlock1.eval_fee:byte=0",
          "InBlock1.add_loan:byte=0", "InBlock1.unlist_tp:byte=0", "InBlock1.tot_qty_tp:byte=1"}},
        {[&](auto e) { Requests().Request201001(acc, "0000", "005930", 5, e); },
         "201001",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.passwd:string=0000", "InBlock1.order_gubun:byte=0",
          "InBlock1.search_gubun:byte=0", "InBlock1.jong_code:string=005930",
          "InBlock1.date:string=" + today}},
        {[&](auto e) {
             // The stock code is given only as "ic" in this object, which ends when Send returns,
             // before the answer is waited for. The request therefore has to take the code out
             // during the call.
             const TJson jo = {{"ic", "091990"}};
             Requests().Request210016(acc, "0000", day, &jo, e);
         },
         "210016",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.passwd:string=0000", "InBlock1.order_gubun:byte=0",
          "InBlock1.search_gubun:byte=0", "InBlock1.jong_code:string=091990",
          "InBlock1.date:string=20240305"}},
        {[&](auto e) { Requests().Request210006(acc, "0000", e); },
         "210006",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.passwd:string=0000", "InBlock1.order_gubun:string=1"}},
        {[&](auto e) { Requests().Request201007(acc, day, "1", "005930", e); },
         "201007",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.date:string=20240305", "InBlock1.qry_tp:string=1",
          "InBlock1.jong_code:string=005930"}},
        {[&](auto e) { Requests().Request205020(acc, "0000", day, day + 1, e); },
         "205020",
         {"InBlock1.acnt_aid:string=" + acc, "InBlock1.passwd:string=0000",
          "InBlock1.start_date:string=20240305", "InBlock1.end_date:string=20240306"}},
        // 16 is asked for as 11 in the quote requests' "jang", and kept in the chart's "janggubun".
        {[&](auto e) { Requests().Request300002("900110", "Y", "N", e); },
         "300002",
         {"InBlock1.jang:byte=11", "InBlock1.jongcode:string=900110", "InBlock1.outflag:string=Y",
          "InBlock1.tsflag:string=N"}},
        {[&](auto e) { Requests().Request300008("091990", true, e); },
         "300008",
         {"InBlock1.jang:byte=11", "InBlock1.jongcode:string=091990", "InBlock1.outflag:string=N"}},
        {[&](auto e) { Requests().Request309002("005930;091990", e); },
         "309002",
         {"InBlock1.jongcodelist:string=005930;091990"}},
        {[&](auto e) { Requests().Request401001("900110", day, 30, e); },
         "401001",
         {"InBlock1.janggubun:long=16", "InBlock1.jongcode:string=000000900110", "InBlock1.linkgb:long=0",
          "InBlock1.startdate:long=0", "InBlock1.enddate:string=20240305", "InBlock1.readcount:long=30"}},
        {[&](auto e) { Requests().Request308005(3, "005930", e); },
         "308005",
         {"InBlock1.dummy:long=3", "InBlock1.shtcode:string=005930"}},
    };
    // Unlike the orders above, each query must also succeed. 202021 is sent twice and each case
    // expects a single request's inputs, so the log read here must not add up over requests.
    for (const auto& c : cases) {
        Answer a;
        c.Send(a.Event());
        ASSERT_TRUE(a.Wait()) << c.Dso;
        EXPECT_FALSE(a.IsError) << c.Dso << a.ErrorMsg;
        EXPECT_EQ(Inputs(c.Dso), c.Inputs) << c.Dso;
    }
}

TEST_F(DSOFixture, CreditModificationCallsBackOnceWithAnErrorAndSendsNothing) {
    Answer a;
    Requests().RequestOrder(kAccount1, "0000", "005930", "01", TOrderReqType::ortModify, 70000, 1,
                            TMoneyType::mCredit, "", a.Event());
    EXPECT_EQ(a.Calls, 0);  // after the call has returned, as an answer would come
    ASSERT_TRUE(a.Wait());
    // Gives a second callback the chance to arrive, so that the count of one below means
    // something.
    RunEventsFor(100);
    EXPECT_EQ(a.Calls, 1);
    EXPECT_TRUE(a.IsError);
    EXPECT_EQ(a.ErrorCode, kReqErrFailed);
    // 100003 is the DSO a cash modification uses; its empty log shows that the credit one was not
    // sent as cash.
    EXPECT_TRUE(Control({{"cmd", "inputlog"}, {"dso", "100003"}}).empty());
}

// Both orders are sent before either is waited for, so each reply must also find its own callback.
TEST_F(DSOFixture, OrderNumberFromTheReplyButNoneForCredit) {
    Answer cash, credit;
    Requests().RequestOrder(kAccount1, "0000", "005930", "01", TOrderReqType::ortMesu, 70000, 1,
                            TMoneyType::mCash, "", cash.Event());
    Requests().RequestOrder(kAccount1, "0000", "005930", "01", TOrderReqType::ortMesu, 69900, 1,
                            TMoneyType::mCredit, "", credit.Event());
    ASSERT_TRUE(cash.Wait() && credit.Wait());
    ASSERT_FALSE(cash.IsError) << cash.ErrorMsg;
    const std::string msg = cash.Resp["msg"];
    EXPECT_GT(cash.Resp["on"].get<int>(), 0);
    // The number is what follows the last colon of the message: a text ending in ": 12345" leaves
    // " 12345", hence the space in the comparison.
    EXPECT_EQ(msg.substr(msg.rfind(':') + 1), " " + std::to_string(cash.Resp["on"].get<int>()));
    EXPECT_FALSE(credit.Resp.contains("on"));
    // The credit answer keeps its rows as an array under "OutBlock1", with the message as text in
    // the row, instead of a number under "on".
    ASSERT_TRUE(credit.Resp["OutBlock1"].is_array());
    EXPECT_EQ(credit.Resp["OutBlock1"].size(), 1u);
    EXPECT_TRUE(credit.Resp["OutBlock1"][0].contains("msg"));
}

TEST_F(DSOFixture, RefusedOrderReachesItsCallbackWithTheExchangesReason) {
    Answer a;
    // Not on a price step.
    Requests().RequestOrder(kAccount1, "0000", "005930", "01", TOrderReqType::ortMesu, 70050, 1,
                            TMoneyType::mCash, "", a.Event());
    ASSERT_TRUE(a.Wait());
    RunEventsFor(100);
    EXPECT_EQ(a.Calls, 1);
    EXPECT_TRUE(a.IsError);
    EXPECT_EQ(a.ErrorCode, kReqErrFailed);
    // Compared whole, so the exchange's text must arrive with nothing put before or after it.
    EXPECT_EQ(a.ErrorMsg, "호가단위에 맞지 않는 주문가격입니다.");
}

TEST_F(DSOFixture, MalformedRowGivesZerosOneLogLineAndOneCallback) {
    // Has to be set before the query goes out. The value is a word where the field needs a number.
    Control({{"cmd", "corrupt"},
             {"dso", "202021"},
             {"block", "OutBlock2"},
             {"field", "cur_qty_cnt"},
             {"value", "열"}});
    // Started just before the query, so the counts below cover this request's lines and not those
    // of the login.
    LogCapture capture;
    Answer a;
    Requests().Request202021(kAccount1, "0000", false, a.Event());
    ASSERT_TRUE(a.Wait());
    RunEventsFor(100);
    EXPECT_EQ(a.Calls, 1);
    EXPECT_FALSE(a.IsError);
    ASSERT_EQ(a.Resp["+"].size(), 1u);
    // Only the unreadable field falls back to zero; the row stays and its other fields, such as
    // the code, are still filled.
    EXPECT_EQ(a.Resp["+"][0]["cur_qty_cnt"], 0.0);
    EXPECT_EQ(a.Resp["+"][0]["#"], "005930");
    // Three parts of the message are counted, each expected once: the failure prefix, the DSO, and
    // the place of the bad value. Rows are numbered from 0.
    EXPECT_EQ(capture.Count("부지주_DSO_FAIL>"), 1);
    EXPECT_EQ(capture.Count("DSOId=202021|"), 1);
    EXPECT_EQ(capture.Count("|Block=OutBlock2|Field=cur_qty_cnt|Row=0|"), 1);
}

TEST_F(DSOFixture, HoldingsComeFromParallelBlocks) {
    Answer a;
    Requests().Request202021(kAccount1, "0000", false, a.Event());
    ASSERT_TRUE(a.Wait());
    ASSERT_EQ(a.Resp["+"].size(), 1u);
    const TJson& row = a.Resp["+"][0];
    EXPECT_EQ(row["#"], "005930");
    // The library gives code and name in one text. The row keeps that text and also has its two
    // halves, the code under "#" and the name under "@".
    EXPECT_EQ(row["stk_name"], "005930/삼성전자");
    EXPECT_EQ(row["@"], "삼성전자");
    // Quantities and prices become numbers, while loan_date stays text, so its eight zeros are not
    // lost.
    EXPECT_EQ(row["cur_qty_cnt"], 10.0);
    EXPECT_EQ(row["jangbu_price"], 71000.0);
    EXPECT_EQ(row["m_gubun"], "현금");
    EXPECT_EQ(row["loan_date"], "00000000");
    EXPECT_TRUE(row["signal"].is_object());
    // This amount belongs to the account, so it stands beside the list of rows and not in one of
    // them.
    EXPECT_EQ(a.Resp["dpo"], 50000000.0);
}

// Holdings of two accounts and of the first again, all waiting behind the query at the library: the two
// accounts' are two queries, each answered with its own account's holdings, and the first account's asked
// again rides on its waiting query and hears the same answer.
TEST_F(DSOFixture, TheSameQueryIsTheSameInputsTheAccountAmongThem) {
    Answer busy, first, second, again;
    // Goes out at once and leaves the next three waiting. Its flag is false, which gives it other
    // fee inputs than the first account's waiting query, so that one cannot ride on it.
    Requests().Request202021(kAccount1, "0000", false, busy.Event());
    Requests().Request202021(kAccount1, "0000", true, first.Event());
    Requests().Request202021(kAccount2, "1111", true, second.Event());
    Requests().Request202021(kAccount1, "0000", true, again.Event());
    EXPECT_EQ(Requests().WaitingList().Count(), 2u) << "the third rides on the first";
    // Four callbacks are awaited though only three queries go out, since the one that rides along
    // has a callback of its own.
    ASSERT_TRUE(ProcessEventsUntil([&] { return busy.Calls + first.Calls + second.Calls + again.Calls == 4; },
                                   20000));
    EXPECT_EQ(first.Resp["+"].size(), 1u);
    EXPECT_EQ(first.Resp, again.Resp);
    EXPECT_TRUE(second.Resp["+"].empty()) << "the second account holds nothing";
    // The two accounts hold different amounts, 1000 and 50000000, so an answer handed to the wrong
    // account would show.
    EXPECT_EQ(second.Resp["dpo"], 1000.0);
    EXPECT_EQ(first.Resp["dpo"], 50000000.0);
}

TEST_F(MarketFixture, TodaysOrdersStopAtTheTargetAndCopyOnlyTheSameStock) {
    // Order numbers in the order placed: index 1 is the single order for 091990, between two for
    // 005930.
    std::vector<int> numbers;
    for (const char* code : {"005930", "091990", "005930"}) {
        Answer a;
        // Low enough for the buys to stay open, which the contract count of 0 at the end of the
        // test confirms.
        const int price = std::string(code) == "005930" ? 69000 : 60000;
        Requests().RequestOrder(kAccount1, "0000", code, "01", TOrderReqType::ortMesu, price, 1,
                                TMoneyType::mCash, "", a.Event());
        ASSERT_TRUE(a.Wait());
        ASSERT_FALSE(a.IsError) << a.ErrorMsg;
        numbers.push_back(a.Resp["on"]);
    }
    // 201001 stops at the target row.
    Answer stop;
    Requests().Request201001(kAccount1, "0000", "", numbers[1], stop.Event());
    ASSERT_TRUE(stop.Wait());
    // An empty code asks for all stocks. The target was placed second, so it is the last row kept
    // and the third order is missing from the list.
    ASSERT_EQ(stop.Resp["+"].size(), 2u);
    EXPECT_EQ(stop.Resp["+"][1]["ord_no"], std::to_string(numbers[1]));
    EXPECT_FALSE(stop.TargetIsCredit);
    // 210016 copies the target under "<<" only when it is of the request's stock.
    for (const auto& [code, expected] :
         std::vector<std::pair<std::string, bool>>{{"091990", true}, {"005930", false}}) {
        // The target is the 091990 order both times. Asking for 091990 yields the copy, asking for
        // 005930 must not, although the order number is the same.
        Answer a;
        Requests().Request210016(kAccount1, "0000", 0, 0, code, Today(), numbers[1], nullptr, a.Event());
        ASSERT_TRUE(a.Wait());
        EXPECT_EQ(a.Resp.contains("<<"), expected) << code;
        if (expected) {
            EXPECT_EQ(a.Resp["<<"]["#"], "091990");
            EXPECT_EQ(a.Resp["<<"]["order_no"], std::to_string(numbers[1]));
        }
    }
    Answer all;
    // Target 0 names no order, so the list runs to its end with all three rows and nothing is
    // copied.
    Requests().Request210016(kAccount1, "0000", 0, 0, "", Today(), 0, nullptr, all.Event());
    ASSERT_TRUE(all.Wait());
    EXPECT_EQ(all.Resp["+"].size(), 3u);
    EXPECT_FALSE(all.Resp.contains("<<"));
    EXPECT_EQ(all.Resp["+"][0]["jong_code"], "005930/삼성전자");
    // The count stays text and keeps the marker in front of its 0, so it cannot be read as a plain
    // number.
    EXPECT_EQ(all.Resp["+"][0]["contract_cnt"], "{{FF000000}}0");
}

TEST_F(MarketFixture, BookAndTicksFromTheQueryThenTheEventsThenTheCallback) {
    // A trade, so that there is a tick.
    Answer buy;
    Requests().RequestOrder(kAccount1, "0000", "005930", "05", TOrderReqType::ortMesu, 0, 2,
                            TMoneyType::mCash, "", buy.Event());
    ASSERT_TRUE(buy.Wait());
    ASSERT_FALSE(buy.IsError) << buy.ErrorMsg;
    // Written to by the event subscriber, the book handler and the request's callback, so it
    // records the order in which the three ran.
    std::vector<std::string> order;
    std::vector<TCheItem> ticks;
    auto sub = OpenApiEvents().Subscribe<TOpenApiEvent<TCheItemsData>>(
        this, [&](const TOpenApiEvent<TCheItemsData>& E) {
            order.push_back("ticks");
            ticks = E.Data().Arrays;
        });
    std::shared_ptr<THogaLines> book;
    VuzizuLib().OnHogaLinesChange = [&](const std::shared_ptr<THogaLines>& L) {
        order.push_back("book");
        book = L;
    };
    Answer a;
    // The callback notes its turn and then passes the request to the Answer, which Wait() depends
    // on.
    Requests().Request300002("005930", "Y", "Y", [&](TRequest& R) {
        order.push_back("callback");
        a.Event()(R);
    });
    ASSERT_TRUE(a.Wait());
    // By the time the callback runs, both the ticks and the book have been delivered, so a caller
    // may rely on them there.
    EXPECT_EQ(order, (std::vector<std::string>{"ticks", "book", "callback"}));
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->IsFromTR());
    EXPECT_EQ(book->Data.ItemCode, "005930");
    EXPECT_GT(book->SellHogaLine(0)->Data().Price, 71000);
    EXPECT_GT(book->BuyHogaLine(0)->Data().Vol, 0);
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(ticks[0].IsFromTR);
    // The first tick is the trade made above: its volume is the 2 shares bought.
    EXPECT_EQ(ticks[0].CVolume, 2);
    EXPECT_GT(ticks[0].CurrPrice, 71000);
    // The data travels through the two events; the response itself stays empty.
    EXPECT_TRUE(a.Resp.empty());
    // The handler refers to locals of this test, while the library object lives on, so it is taken
    // off before they go.
    VuzizuLib().OnHogaLinesChange = nullptr;
}

TEST_F(DSOFixture, QuotesChartAndPriceTable) {
    Answer quotes, chart, table;
    // 999999 is no known stock. It gets no row, not even an empty one, so 091990 moves up to index
    // 1.
    Requests().Request309002("005930;999999;091990", quotes.Event());
    Requests().Request401001("005930", EncodeDateTime(2024, 3, 8), 5, chart.Event());
    Requests().Request300008("005930", true, table.Event());
    ASSERT_TRUE(quotes.Wait() && chart.Wait() && table.Wait());
    ASSERT_EQ(quotes.Resp["OutBlock1"].size(), 2u);
    EXPECT_EQ(quotes.Resp["OutBlock1"][1]["jongcode"], "091990");
    EXPECT_TRUE(quotes.Resp["OutBlock1"][0].contains("mesuvol10"));
    EXPECT_EQ(chart.Resp["#"], "005930");
    ASSERT_EQ(chart.Resp["+"].size(), 5u);
    // Rows run from the newest day back, starting at the end date that was asked for.
    EXPECT_EQ(chart.Resp["+"][0]["basedate"], "20240308");
    EXPECT_EQ(chart.Resp["+"][1]["basedate"], "20240307");
    // The chart gives prices as text, whereas the price table below gives them as numbers.
    EXPECT_EQ(chart.Resp["+"][0]["lastjuka"], "71000");
    EXPECT_EQ(table.Resp["#"], "005930");
    EXPECT_EQ(table.Resp["curjuka"], 71000);
    // The current price equals the standard price of 71000 and gets sign 3; the upper price gets
    // 1.
    EXPECT_EQ(table.Resp["curjuka_sign"], 3);
    EXPECT_EQ(table.Resp["upjuka_sign"], 1);
    EXPECT_EQ(table.Resp["standardjuka"], 71000);
}

// A marketable buy on a manual clock: its number, then its notices, the account notice, and the
// holding in the next query.
TEST_F(MarketFixture, MarketableBuyEndToEnd) {
    // Both registrations come before the order, so that its notices have somewhere to go.
    VuzizuLib().RegisterAuto70();
    VuzizuLib().RegisterAuto74();
    std::vector<std::string> events;
    // The kind arrives as a character code and is turned back into its character, so an entry
    // reads like "70:5:1:" followed by the text, for an order numbered 5.
    VuzizuLib().OnRealtimeAcctCheChanged = [&](int ANo, int AKind, const std::string& AText, const TJson&) {
        events.push_back("70:" + std::to_string(ANo) + ":" + std::string(1, static_cast<char>(AKind)) + ":" +
                         AText);
    };
    std::string code;
    VuzizuLib().OnRealtimeMyChekyeol = [&](const std::string& ACode, const TJson&) { code = ACode; };
    VuzizuLib().OnRealtimeAcctChanged = [&](const std::string& AAcc, const std::string&) {
        events.push_back("74:" + AAcc);
    };
    Answer buy;
    // The limit of 70000 is above the going price, so the buy trades at once; the holding's price
    // checked at the end is only required to exceed 64800.
    Requests().RequestOrder(kAccount1, "0000", "091990", "01", TOrderReqType::ortMesu, 70000, 3,
                            TMoneyType::mCash, "", [&](TRequest& R) {
                                // Recorded in the same list as the notices, which lets the test
                                // show that the reply with the order number comes before them.
                                events.push_back("reply");
                                buy.Event()(R);
                            });
    // Waits for the reply, two order notices and one account notice. The expected texts can be
    // built only after this, because they contain the number from the reply.
    ASSERT_TRUE(ProcessEventsUntil([&] { return events.size() >= 4; }, 20000));
    ASSERT_FALSE(buy.IsError) << buy.ErrorMsg;
    const std::string no = std::to_string(buy.Resp["on"].get<int>());
    EXPECT_EQ(events, (std::vector<std::string>{"reply", "70:" + no + ":1:비체결통보", "70:" + no + ":4:매수",
                                                "74:" + std::string(kAccount1)}));
    EXPECT_EQ(code, "091990");
    Answer holdings;
    Requests().Request202021(kAccount1, "0000", false, holdings.Event());
    ASSERT_TRUE(holdings.Wait());
    // Looked up by code, since the account already holds 005930 and the order of the rows is not
    // relied on.
    bool found = false;
    for (const TJson& r : holdings.Resp["+"])
        if (r["#"] == "091990") {
            found = true;
            EXPECT_EQ(r["cur_qty_cnt"], 3.0);
            EXPECT_GT(r["jangbu_price"].get<double>(), 64800.0);
        }
    EXPECT_TRUE(found);
}

// The index queries key their rows by the index code; an answer with rows once threw before its
// caller heard of it.
TEST_F(DSOFixture, IndexQueriesWithRowsAnswerTheirCallerOnce) {
    struct Case {
        const char* Dso;
        const char* KeyField;
        // Builds the request around a given callback, so that each pass of the loop can attach its
        // own Answer before handing the request to the queue.
        std::function<std::unique_ptr<TRequest>(TRequestResponseEvent)> Make;
    };
    const Case cases[] = {
        {"311003", "upcode",
         [](TRequestResponseEvent E) {
             return std::make_unique<TRequest311003>(TStockMarketType::smKospi, std::move(E));
         }},
        {"701001", "jisucode",
         [](TRequestResponseEvent E) { return std::make_unique<TRequest701001>(std::move(E)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dso);
        // Writing a key into row 1 gives the block two rows: row 0 with no fields set and row 1
        // with the key "002".
        Control({{"cmd", "corrupt"},
                 {"dso", c.Dso},
                 {"block", "OutBlock1"},
                 {"row", 1},
                 {"field", c.KeyField},
                 {"value", "002"}});
        Answer a;
        Requests().Request(c.Make(a.Event()));
        ASSERT_TRUE(a.Wait());
        RunEventsFor(100);
        EXPECT_EQ(a.Calls, 1);
        EXPECT_FALSE(a.IsError) << a.ErrorMsg;
        // The rows form an object keyed by index code, not an array as in the holdings query. The
        // blank row is therefore kept under an empty key, beside "002".
        ASSERT_TRUE(a.Resp["+"].is_object());
        // Two rows: the first without its fields (read as blanks), the second with its key.
        EXPECT_EQ(a.Resp["+"].size(), 2u);
        EXPECT_EQ(a.Resp["+"]["002"][c.KeyField], "002");
        EXPECT_TRUE(a.Resp["+"].contains(""));
    }
}

}  // namespace
}  // namespace varnok::vuzizu
