// The Vuzizu session's account side: the texts of the library's answers, and what the holdings,
// unfilled-order and today's-order answers make of the session's lists (fixtures of answers handed
// to the session as the request callbacks hand them over).

#include "broker/vuzizu/VuzizuSessionKit.h"

namespace varnok {
namespace {

using namespace vuzizu::testkit;
using openapi::TOrderType;

// Each table feeds one static converter, so no session or library is needed. The rows include
// empty and unknown texts, because those must fall back to a defined value instead of failing.
TEST(OpenApiVuzizuAccount, TheTextsOfTheAnswers) {
    // Holdings and orders need separate converters because they name cash differently: "현금" is
    // cash for a holding but credit for an order. An empty text is cash in both.
    EXPECT_EQ(TVuzizuConvert::HoldingMoneyType(""), TMoneyType::mCash);
    EXPECT_EQ(TVuzizuConvert::HoldingMoneyType("현금"), TMoneyType::mCash);
    EXPECT_EQ(TVuzizuConvert::HoldingMoneyType("유통융자"), TMoneyType::mCredit);
    EXPECT_EQ(TVuzizuConvert::OrderMoneyType(""), TMoneyType::mCash);
    EXPECT_EQ(TVuzizuConvert::OrderMoneyType("보통"), TMoneyType::mCash);
    EXPECT_EQ(TVuzizuConvert::OrderMoneyType("유통융자"), TMoneyType::mCredit);
    EXPECT_EQ(TVuzizuConvert::OrderMoneyType("현금"), TMoneyType::mCredit) << "an order's cash is \"보통\"";

    // A loan date counts only as exactly eight digits that form a real calendar day. Seven or nine
    // digits, letters, month 13 and the all-zero text give 0, the value a lot without a loan
    // carries.
    const struct {
        const char* Text;
        TDateTime Date;
    } loans[] = {{"20260301", EncodeDateTime(2026, 3, 1)}, {"00000000", 0}, {"", 0},         {"2026031", 0},
                 {"20261301", 0} /* no such month */,      {"2026AB01", 0}, {"202603011", 0}};
    for (const auto& l : loans) EXPECT_EQ(TVuzizuConvert::LoanDate(l.Text), l.Date) << l.Text;

    // A correction or cancel word outranks the side: "매도취소" contains the sell word and still
    // yields otCancel. The side may also follow other text, as in "현금매도".
    const struct {
        const char* Text;
        TOrderType Type;
    } miche[] = {{"매수정정", TOrderType::otModify},
                 {"매도취소", TOrderType::otCancel},
                 {"현금매도", TOrderType::otSell},
                 {"매수", TOrderType::otBuy},
                 {"", TOrderType::otNone}};
    for (const auto& m : miche) EXPECT_EQ(TVuzizuConvert::MicheOrderType(m.Text), m.Type) << m.Text;

    // The result is a pair: what the order does, and the side of the order it acts on. A plain buy
    // has no original side, so Org is otNone. "매도" with "취소" is a cancel of a sell even though the
    // first text lacks the cancel word; without a side, "취소" alone gives otNone twice.
    const struct {
        const char* Gubun;
        const char* ModCan;
        TOrderType Type, Org;
    } today[] = {{"매수", "", TOrderType::otBuy, TOrderType::otNone},
                 {"매수취소", "취소", TOrderType::otCancel, TOrderType::otBuy},
                 {"매수정정", "정정", TOrderType::otModify, TOrderType::otBuy},
                 {"매도", "", TOrderType::otSell, TOrderType::otNone},
                 {"매도", "취소", TOrderType::otCancel, TOrderType::otSell},
                 {"매도정정", "정정", TOrderType::otModify, TOrderType::otSell},
                 {"", "취소", TOrderType::otNone, TOrderType::otNone}};
    for (const auto& t : today)
        EXPECT_EQ(TVuzizuConvert::TodayOrderTypes(t.Gubun, t.ModCan), std::make_pair(t.Type, t.Org))
            << t.Gubun << "/" << t.ModCan;

    // Texts without a mapping of their own, here "IOC" and the empty one, end up as ctLimit. Two
    // different texts share ctLimit_Market, so the mapping cannot be reversed.
    const struct {
        const char* Text;
        TOrderContractType Type;
    } kinds[] = {{"보통", TOrderContractType::ctLimit},
                 {"시장가", TOrderContractType::ctMarket},
                 {"조건부지정가", TOrderContractType::ctLimit_Cond},
                 {"최유리지정가", TOrderContractType::ctLimit_Market},
                 {"최우선지정가", TOrderContractType::ctLimit_Market},
                 {"장개시전종가", TOrderContractType::ctBeforeOpened},
                 {"시간외종가", TOrderContractType::ctAfterClosed1},
                 {"시간외단일가", TOrderContractType::ctAfterClosed2},
                 {"IOC", TOrderContractType::ctLimit},
                 {"", TOrderContractType::ctLimit}};
    for (const auto& k : kinds) EXPECT_EQ(TVuzizuConvert::ContractType(k.Text), k.Type) << k.Text;

    // The count is what follows the first "}}", and a leading blank is accepted. Without the
    // prefix the answer is 0, even for a plain "15". In "{{a}}3}}4" the remainder is "3}}4", which
    // is not a number, so it gives 0 and not 3 or 4.
    const struct {
        const char* Text;
        int32_t Count;
    } counts[] = {{"{{FF000000}}15", 15}, {"{{0000FF00}} 7", 7}, {"15", 0}, {"{{FF000000}}", 0}, {"}}x", 0},
                  {"{{a}}3}}4", 0} /* the text after the first }} */};
    for (const auto& c : counts) EXPECT_EQ(TVuzizuConvert::PrefixedCount(c.Text), c.Count) << c.Text;
}

// One holdings row.
TJson Holding(const std::string& ACode, int64_t AQty, const std::string& AMoney = "현금",
              const std::string& ALoanDate = "00000000") {
    // Amounts scale with the quantity while fee, tax and rates stay fixed: 10 shares give an
    // evaluation of 710000 and a book amount of 700000, with fee and tax at 100 and 50 for any
    // quantity. The row carries no stock name, so a name seen later must come from the stock
    // master.
    return {{"#", ACode},
            {"jangbu_price", 70000.0},
            {"curju_price", 71000.0},
            {"debi", 500},
            {"debirate", 0.71},
            {"cur_qty_cnt", static_cast<double>(AQty)},
            {"medo_cnt", static_cast<double>(AQty)},
            {"cur_book_amt", 70000.0 * AQty},
            {"curprice_amt", 71000.0 * AQty},
            {"evalprofit_amt", 1000.0 * AQty},
            {"profit_rate", 1.43},
            {"m_gubun", AMoney},
            {"fee_amt", 100.0},
            {"tax_amt", 50.0},
            {"fee_rate", 0.015},
            {"loan_date", ALoanDate}};
}

TJson HoldingsAnswer(TJson ARows) {
    // The account totals do not depend on the rows passed in, so tests can change the holdings and
    // still expect the same summary. The rows travel under "+".
    return {{"dpo", 1000000.0},          {"d2_dpo", 900000.0},      {"tot_eval_amt", 2000000.0},
            {"tot_book_amt", 1900000.0}, {"tot_cdt_amt", 100000.0}, {"tot_sb_pl", 100000.0},
            {"tot_sb_rt", 5.26},         {"+", std::move(ARows)}};
}

// A session with its verified-looking default account and a recorder of the lists' events.
struct AccountFixture : ::testing::Test {
    VuzizuStandIn StandIn;
    Session S;
    // Borrowed from S.Core, which owns the session; it is null until SetUp has run.
    TOpenApiVuzizu* V = nullptr;
    varnok::testkit::OpenApiEventRecorder Lists;
    // Counts completion callbacks over all steps of one test, so later expectations include the
    // earlier calls.
    int Done = 0;

    // Nobody logs in here. The account and the one stock are added by hand, which is enough
    // because the answers are passed straight to the Process methods.
    void SetUp() override {
        V = dynamic_cast<TOpenApiVuzizu*>(S.Core.get());
        ASSERT_NE(V, nullptr);
        auto account = std::make_shared<TAccount>();
        account->AcctNo = kAccount1;
        V->Accounts().Add(account);
        // The source of the name and the standard price that the item checks expect, since the
        // answer rows hold neither.
        auto stock = std::make_shared<TTradeItem>();
        stock->Code = "005930";
        stock->Name = "삼성전자";
        stock->StdPrice = 70500;
        V->TradeItems()->Add(stock);
        // Row events are recorded with the item's key, and set events with the number of items
        // left. A text such as "JangoSet|etNone|3" therefore also proves how many rows the list
        // had when the set was announced.
        Lists.WatchItems<TJangoItem>("Jango")
            .WatchItems<TMicheItem>("Miche")
            .WatchItems<TTodayOrderItem>("Today")
            .Watch<const TJangoItems*>("JangoSet",
                                       [](const TJangoItems* A) { return std::to_string(A->Count()); })
            .Watch<const TMicheItems*>("MicheSet",
                                       [](const TMicheItems* A) { return std::to_string(A->Count()); })
            .Watch<const TTodayOrderItems*>(
                "TodaySet", [](const TTodayOrderItems* A) { return std::to_string(A->Count()); });
    }
    // Lists lots as key=quantity in the order the session holds them, so a comparison checks the
    // order as well as the content.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& item : V->JangoItems(kAccount1).List())
            keys.push_back(item->Key() + "=" + std::to_string(item->TotalQty()));
        return keys;
    }
};

TEST_F(AccountFixture, HoldingsKeepCashAndCreditLotsApartAndDropWhatTheLastAnswerLeftOut) {
    V->ProcessJangoAnswer(false,
                          HoldingsAnswer({Holding("005930", 10), Holding("005930", 5, "유통융자", "20260301"),
                                          Holding("091990", 3)}),
                          kAccount1, [&](const void*) { ++Done; });
    // The key joins code, money type and loan date, so the two 005930 lots do not overwrite each
    // other. A cash lot has 0 for both latter parts, giving "005930|0|0.00".
    const std::string credit = KeyForJango("005930", TMoneyType::mCredit, EncodeDateTime(2026, 3, 1));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"005930|0|0.00=10", credit + "=5", "091990|0|0.00=3"}));
    const auto cash = V->JangoItems(kAccount1).FindCash("005930");
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->ItemName, "삼성전자");
    EXPECT_EQ(cash->StdPrice, 70500);
    EXPECT_EQ(cash->MesuPrice, 70000);
    EXPECT_EQ(cash->EvalAmt, 710000);
    // Fee 100 plus tax 50.
    EXPECT_EQ(cash->TaxAndFeeAmt, 150);
    EXPECT_EQ(cash->AcctNo, kAccount1);
    // The part before the "@" is empty because no user has logged in.
    EXPECT_EQ(cash->FullUserId, "@vuzizu");
    // Held by reference across the later answers, so the checks further down read the live
    // summary, not a copy of this state.
    const TJangoItemSummary& sum = V->JangoItems(kAccount1).Summary;
    // The asset total starts from d2_dpo, not dpo: 900000 + 2000000 - 100000 = 2800000. Using dpo
    // would give 2900000.
    EXPECT_EQ(sum.TotalAssetAmt, 900000 + 2000000 - 100000);
    // The lot's share of that total in percent, 710000 of 2800000 or about 25.36. It depends on
    // the summary, so the total has to be known before the weights are worked out.
    EXPECT_DOUBLE_EQ(cash->WTRate, 710000.0 / 2800000 * 100);
    EXPECT_EQ(Done, 1);
    EXPECT_EQ(Lists.Texts().back(), "JangoSet|etNone|3");

    // The cash lot changes, the credit lot is sold out, the other stock is gone from the answer.
    Lists.Clear();
    // A row with quantity 0 removes a lot that is held and creates none: the credit lot gets
    // etDelete, while 000660, never held, causes no event. Lots missing from the answer are
    // deleted after its rows are handled, and the set event comes last.
    V->ProcessJangoAnswer(false,
                          HoldingsAnswer({Holding("005930", 12), Holding("005930", 0, "유통융자", "20260301"),
                                          Holding("000660", 0)}),
                          kAccount1, [&](const void*) { ++Done; });
    EXPECT_EQ(Keys(), (std::vector<std::string>{"005930|0|0.00=12"}));
    EXPECT_EQ(Lists.Texts(),
              (std::vector<std::string>{"Jango|etUpdate|005930|0|0.00", "Jango|etDelete|" + credit,
                                        "Jango|etDelete|091990|0|0.00", "JangoSet|etNone|1"}));

    // A refused answer removes nothing, yet completes and announces the set.
    Lists.Clear();
    V->ProcessJangoAnswer(true, TJson::object(), kAccount1, [&](const void*) { ++Done; });
    EXPECT_EQ(Keys(), (std::vector<std::string>{"005930|0|0.00=12"}));
    EXPECT_EQ(sum.TotalAssetAmt, 2800000) << "the summary stays too";
    EXPECT_EQ(Lists.Texts(), (std::vector<std::string>{"JangoSet|etNone|1"}));
    EXPECT_EQ(Done, 3);

    // An answer without rows: nothing is held any more. Fields of the wrong kind read as 0.
    V->ProcessJangoAnswer(false, {{"dpo", "많이"}, {"+", TJson::array({1, "x"})}}, kAccount1, nullptr);
    EXPECT_TRUE(Keys().empty());
    EXPECT_EQ(sum.Dpo, 0);
}

TEST_F(AccountFixture, UnfilledOrdersFollowTheLastAnswer) {
    // The quantity left is a separate argument, so one order number can be replayed with a smaller
    // remainder, as a partial fill would leave it.
    auto order = [](const char* ANo, const char* AGubun, int64_t AQty, int64_t ALeft) {
        return TJson{{"#", "005930"},        {"order_no", ANo},       {"order_gubun", AGubun},
                     {"order_price", 70000}, {"order_cnt", AQty},     {"non_contract_cnt", ALeft},
                     {"meme_gubun", "보통"}, {"credit_gubun", "보통"}};
    };
    V->ProcessMicheAnswer(
        false, {{"+", {order("101", "매수", 10, 10), order("102", "매도", 5, 5), order("", "매수", 1, 1)}}},
        kAccount1, [&](const void*) { ++Done; });
    ASSERT_EQ(V->MicheItems(kAccount1).Count(), 2) << "a row without an order number is left out";
    // This pointer is kept over the next answers. The later checks through it hold only if a
    // refresh updates the existing item in place instead of replacing it.
    const auto first = V->MicheItems(kAccount1).Find("101");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->OrderType, TOrderType::otBuy);
    EXPECT_EQ(first->ItemName, "삼성전자");
    EXPECT_EQ(first->MicheQty, 10);
    EXPECT_EQ(V->MicheItems(kAccount1).Find("102")->OrderType, TOrderType::otSell);

    Lists.Clear();
    V->ProcessMicheAnswer(false, {{"+", {order("101", "매수", 10, 4)}}}, kAccount1,
                          [&](const void*) { ++Done; });
    EXPECT_EQ(Lists.Texts(),
              (std::vector<std::string>{"Miche|etUpdate|101", "Miche|etDelete|102", "MicheSet|etNone|1"}));
    // The flag compares with the previous answer: 10 to 4 sets it, and the repeated 4 below clears
    // it again. It describes the last refresh, not the order's whole life.
    EXPECT_TRUE(first->IsMicheQtyChanged);
    EXPECT_EQ(first->MicheQty, 4);
    V->ProcessMicheAnswer(false, {{"+", {order("101", "매수", 10, 4)}}}, kAccount1, nullptr);
    EXPECT_FALSE(first->IsMicheQtyChanged);

    Lists.Clear();
    V->ProcessMicheAnswer(true, TJson::object(), kAccount1, [&](const void*) { ++Done; });
    EXPECT_EQ(V->MicheItems(kAccount1).Count(), 1);
    EXPECT_EQ(Lists.Texts(), (std::vector<std::string>{"MicheSet|etNone|1"}));
    // Two accepted answers and the refused one completed; the repeated answer was given no
    // callback.
    EXPECT_EQ(Done, 3);
}

TEST_F(AccountFixture, TodaysOrdersTouchOnlyRowsThatChanged) {
    // The filled quantity is passed as text because it may carry a "{{...}}" prefix, while the
    // unfilled one is a plain number. The constant fields, contract_cnt_hide among them, do not
    // follow the arguments.
    auto row = [](const char* ANo, const char* AGubun, const char* AModCan, int ALeft, const char* AFilled) {
        return TJson{{"#", "005930"},
                     {"org_order_no", "0"},
                     {"order_no", ANo},
                     {"jong_code", "005930/삼성전자"},
                     {"meme_gubun", "시장가"},
                     {"order_gubun", AGubun},
                     {"order_cnt", 10},
                     {"order_price", 0},
                     {"contract_cnt", AFilled},
                     {"contract_price", 71000},
                     {"sum_contract_cnt", AFilled},
                     {"mod_can_gubun", AModCan},
                     {"order_proc_gubun", "체결"},
                     {"non_contract_cnt", ALeft},
                     {"mod_can_cnt", "{{FF000000}}0"},
                     {"credit_gubun", "유통융자"},
                     {"jong_code_hide", "005930"},
                     {"contract_cnt_hide", 6},
                     {"trade_gubun", "보통"}};
    };
    V->ProcessTodayOrdersAnswer(false,
                                {{"+",
                                  {row("201", "매수", "", 4, "{{FF000000}}6"),
                                   row("202", "매도취소", "취소", 0, "0"), row("", "매수", "", 0, "0")}}},
                                kAccount1);
    // The first refresh is announced as a whole only; the rows are walked from the last to the first.
    EXPECT_EQ(Lists.Texts(), (std::vector<std::string>{"TodaySet|etNone|2"}));
    // Walking backwards, the row without an order number is met first and skipped, so 202 takes
    // index 0 and 201 follows.
    EXPECT_EQ(V->TodayOrderItems(kAccount1).GetItems(0)->order_no, 202);
    const auto t = V->TodayOrderItems(kAccount1).Find("201");
    ASSERT_NE(t, nullptr);
    // Read from "{{FF000000}}6"; order 202 below has a bare "0".
    EXPECT_EQ(t->contract_cnt, 6);
    EXPECT_EQ(t->sum_contract_cnt, 6);
    EXPECT_EQ(t->OrderType, TOrderType::otBuy);
    EXPECT_EQ(t->OrderContractType, TOrderContractType::ctMarket);
    // This follows credit_gubun: the "보통" in trade_gubun would have meant cash.
    EXPECT_EQ(t->MoneyType, TMoneyType::mCredit);
    EXPECT_EQ(t->ItemName, "삼성전자");
    const auto c = V->TodayOrderItems(kAccount1).Find("202");
    EXPECT_EQ(c->OrderType, TOrderType::otCancel);
    EXPECT_EQ(c->OrgOrderType, TOrderType::otSell);
    EXPECT_EQ(c->contract_cnt, 0);

    // Same unfilled count: untouched; another: announced.
    Lists.Clear();
    // Order 201 goes from 4 unfilled to 0 and is announced; 202 stays at 0 and is silent. After
    // the first refresh, changed rows get events of their own ahead of the set event.
    V->ProcessTodayOrdersAnswer(
        false, {{"+", {row("201", "매수", "", 0, "{{FF000000}}10"), row("202", "매도취소", "취소", 0, "0")}}},
        kAccount1);
    EXPECT_EQ(Lists.Texts(), (std::vector<std::string>{"Today|etUpdate|201", "TodaySet|etNone|2"}));
    EXPECT_EQ(t->contract_cnt, 10);
    // A refused answer changes and posts nothing.
    Lists.Clear();
    // Holdings and unfilled orders still announce their set after a refusal; today's orders do
    // not.
    V->ProcessTodayOrdersAnswer(true, TJson::object(), kAccount1);
    EXPECT_EQ(Lists.Count(), 0u);
}

}  // namespace
}  // namespace varnok
