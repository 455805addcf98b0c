/*
 * Pins down the small types shared by the broker code: enum numbers and texts, order and execution
 * records, log messages and option defaults. Most tests are tables of input beside expected
 * result, walked by one loop whose failure message names the row. The ordinal test is the base for
 * the text tests, which cast a loop index to the enum and so depend on the numbering it fixes. One
 * test also goes through the event hub: a recorder subscribes first, log records are posted, and
 * the recorded lines are compared in order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "broker/CustomTypes.h"
#include "broker/LibTypes.h"
#include "broker/OpenApiCoreTypes.h"
#include "broker/OpenApiEnums.h"
#include "kit/OpenApiEventRecorder.h"

using namespace varnok;
using openapi::TOrderType;

namespace {

// Turns values of different enum types into plain ints, so that one vector can hold them all and a
// failed check can print a number; a scoped enum has no stream output of its own.
template <class E>
int O(E AValue) {
    return static_cast<int>(AValue);
}

}  // namespace

TEST(BrokerEnums, OneByteEachAndOrdinalsInTheirFixedOrder) {
    // Checked while compiling: an enum that grows beyond one byte stops the build instead of
    // failing at run time.
    static_assert(sizeof(openapi::TMarketType) == 1 && sizeof(TOrderContractType) == 1 &&
                  sizeof(TMarketStatusEx) == 1 && sizeof(TRTOrderStatus) == 1);
    // Each pair is the actual ordinal first and the expected number second. A value inserted in
    // the middle of an enum shifts those after it, and the rows that lie behind it fail.
    const std::vector<std::pair<int, int>> ordinals = {
        {O(openapi::TMarketType::mtKonex), 4},
        {O(openapi::TMarketType::mtETF), 3},
        {O(TOrderType::otCancel), 4},
        {O(TOrderType::otBuy), 2},
        {O(TOpenApiServerType::stDev), 3},
        {O(TMoneyType::mCredit), 1},
        {O(TConnOpenApiStatus::oasConnected), 1},
        {O(TReqTRType::trHistory), 3},
        {O(TUserType::utTrader), 2},
        {O(TExtraLevel::elSuperAdmin), 1},
        {O(TRealTimeDataType::rtNews), 4},
        {O(TRealTimeItemDataType::rtiHoga), 1},
        {O(TRTOrderStatus::rosChekeyol), 2},
        {O(TConnStaleRequestStatus::srStale), 1},
        {O(TMyCheItemType::mcChekyeol), 3},
        {O(TOrderContractType::ctLimit_BestOrder), 4},
        {O(TOrderContractType::ctAfterClosed2), 13},
        {O(TMarketStatusEx::msClose2), 6},
        {O(TMarketStatusEx::msCloseDay), 7},
    };
    // Both sides are bare ints, so the row index is what leads back to the enum value: index 0 is
    // mtKonex, index 4 is stDev.
    for (size_t i = 0; i < ordinals.size(); ++i) EXPECT_EQ(ordinals[i].first, ordinals[i].second) << i;
}

TEST(BrokerEnums, DisplayTextsOfEveryValue) {
    EXPECT_EQ(TOpenApiTypeHelper::ToString(TOpenApiType::oatNone), "");
    EXPECT_EQ(TOpenApiTypeHelper::ToString(TOpenApiType::oatVuzizu), "부지주");
    EXPECT_EQ(TOpenApiTypeHelper::ToString(TOpenApiType::oatKiwoom), "키움");
    EXPECT_EQ(TOpenApiTypeHelper::ToString(TOpenApiType::oatKyobo), "교보");
    // Display text and id text part ways for oatNone: it shows as an empty string but has the id
    // "system", so an id is present even without a broker.
    EXPECT_EQ(TOpenApiTypeHelper::IdText(TOpenApiType::oatNone), "system");
    EXPECT_EQ(TOpenApiTypeHelper::IdText(TOpenApiType::oatVuzizu), "vuzizu");
    EXPECT_EQ(TOpenApiTypeHelper::IdText(TOpenApiType::oatKiwoom), "kiwoom");
    EXPECT_EQ(TOpenApiTypeHelper::IdText(TOpenApiType::oatKyobo), "kyobo");

    // The position in the list is the ordinal: servers[3] is the text of stDev, whose value 3 is
    // fixed in the ordinal test. A new server type needs a new entry here and a higher loop limit.
    const std::vector<std::string> servers = {"", "운영서버", "모의투자", "개발서버"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TOpenApiServerTypeHelper::ToString(static_cast<TOpenApiServerType>(i)), servers[i]);
    // Same scheme as the servers: index 2 is otBuy and index 4 is otCancel, with an empty text for
    // the value 0.
    const std::vector<std::string> sides = {"", "매도", "매수", "정정", "취소"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TOrderTypeHelper::ToString(static_cast<TOrderType>(i)), sides[i]);
    EXPECT_EQ(TMoneyTypeHelper::ToString(TMoneyType::mCash), "현금");
    EXPECT_EQ(TMoneyTypeHelper::ToString(TMoneyType::mCredit), "신용");
    EXPECT_EQ(TConnOpenApiStatusHelper::ToString(TConnOpenApiStatus::oasDisconnected), "끊김");
    EXPECT_EQ(TConnOpenApiStatusHelper::ToString(TConnOpenApiStatus::oasConnected), "연결");

    // Eight texts for the ordinals 0 to 7. Index 6 is msClose2 and index 7 is msCloseDay, so the
    // last two texts must not be swapped even though both describe the time after the close.
    const std::vector<std::string> status = {"미정",    "장 개장 전",      "장중",          "장후 동시호가",
                                             "장 마감", "시간외 종가매매", "시간외 단일가", "장종료"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TMarketStatusExHelper::ToString(static_cast<TMarketStatusEx>(i)), status[i]);
    EXPECT_TRUE(TMarketStatusExHelper::IsOpen(TMarketStatusEx::msOpen));
    // The closing auction does not count as open, although it comes directly after msOpen.
    EXPECT_FALSE(TMarketStatusExHelper::IsOpen(TMarketStatusEx::msDongsiHoga));

    // a value from outside the type has no text rather than another value's
    EXPECT_EQ(TOrderTypeHelper::ToString(static_cast<TOrderType>(9)), "");
}

// Ties each contract type to its text and to whether an order of that type carries a price of its
// own.
TEST(BrokerEnums, ContractTypesTextAndWhetherTheyCarryThePrice) {
    struct Row {
        TOrderContractType Type;
        const char* Text;
        bool HasPrice;
    };
    using C = TOrderContractType;
    // Five of the fourteen rows carry a price: ctLimit, ctLimit_Cond, ctLimit_BestOrder,
    // ctIOC_Limit and ctFOK_Limit. The word Limit in a name is no guide, since ctLimit_Market,
    // ctIOC_Limit_Market and ctFOK_Limit_Market have none.
    const Row rows[] = {
        {C::ctLimit, "지정가", true},
        {C::ctMarket, "시장가", false},
        {C::ctLimit_Cond, "조건부지정가", true},
        {C::ctLimit_Market, "최유리지정가", false},
        {C::ctLimit_BestOrder, "최우선지정가", true},
        {C::ctIOC_Limit, "지정가(IOC)", true},
        {C::ctIOC_Market, "시장가(IOC)", false},
        {C::ctIOC_Limit_Market, "최유리(IOC)", false},
        {C::ctFOK_Limit, "지정가(FOK)", true},
        {C::ctFOK_Market, "시장가(FOK)", false},
        {C::ctFOK_Limit_Market, "최유리(FOK)", false},
        {C::ctBeforeOpened, "장전시간외", false},
        {C::ctAfterClosed1, "장후시간외", false},
        {C::ctAfterClosed2, "시간외단일가", false},
    };
    for (const Row& r : rows) {
        // The text is what is being tested here, so a failure is labelled with the ordinal; the
        // price check below can use the text as its label.
        EXPECT_EQ(TOrderContractTypeHelper::ToString(r.Type), r.Text) << O(r.Type);
        EXPECT_EQ(TOrderContractTypeHelper::HasPrice(r.Type), r.HasPrice) << r.Text;
    }
}

TEST(BrokerRecords, OrderParamsFillEveryFieldAndWriteTheLoanDate) {
    // The arguments are positional and two of them are TOrderType, so exchanging them would still
    // compile. Different values, otModify for the order and otSell for the order it modifies, make
    // such a mix-up visible; price 71000, quantity 3 and order number 4711 do the same for the
    // numbers.
    const TOrderParams p = TOrderParams::Create(
        "005930", "삼성전자", TOrderType::otModify, TOrderContractType::ctLimit, 71000, 3, TOrderType::otSell,
        4711, TMoneyType::mCredit, EncodeDateTime(2024, 3, 5, 13, 30), "{}", true);
    EXPECT_EQ(p.ItemCode, "005930");
    EXPECT_EQ(p.ItemName, "삼성전자");
    EXPECT_EQ(p.OrderType, TOrderType::otModify);
    EXPECT_EQ(p.OrderPrice, 71000);
    EXPECT_EQ(p.OrderQty, 3);
    EXPECT_EQ(p.OrgOrderType, TOrderType::otSell);
    EXPECT_EQ(p.ModCancelOrderNo, 4711);
    EXPECT_EQ(p.MoneyType, TMoneyType::mCredit);
    EXPECT_EQ(p.ExtraJsonText, "{}");
    EXPECT_TRUE(p.ModCancelIsPartQty);

    struct Case {
        TDateTime LoanDate;
        const char* Text;
    };
    // Zero and negative dates mean that there is no loan date and give an empty text. The time of
    // day is cut off, not rounded: 23:59:59 on 5 March still gives 20240305 and not 20240306.
    const Case cases[] = {{0, ""},
                          {-1, ""},
                          {EncodeDateTime(2024, 3, 5), "20240305"},
                          {EncodeDateTime(2024, 3, 5, 23, 59, 59), "20240305"},
                          {EncodeDateTime(1999, 12, 31), "19991231"}};
    for (const Case& c : cases) {
        TOrderParams q;
        q.LoanDate = c.LoanDate;
        EXPECT_EQ(q.LoanDateText(), c.Text) << c.LoanDate;
    }
}

TEST(BrokerRecords, ExecutionsCountAsBuyOrSellBySideOrModifiedSide) {
    struct Case {
        TOrderType Type, Org;
        int64_t BuyPrice, BuyQty, SellPrice, SellQty;
    };
    // A modification counts on the side of the order it modifies, so otModify with otBuy gives
    // 5000 and 7 on the buy side and zeros on the sell side. A cancellation or otNone counts on
    // neither side, even when the original side is filled in.
    const Case cases[] = {
        {TOrderType::otBuy, TOrderType::otNone, 5000, 7, 0, 0},
        {TOrderType::otSell, TOrderType::otNone, 0, 0, 5000, 7},
        {TOrderType::otModify, TOrderType::otBuy, 5000, 7, 0, 0},
        {TOrderType::otModify, TOrderType::otSell, 0, 0, 5000, 7},
        {TOrderType::otCancel, TOrderType::otBuy, 0, 0, 0, 0},
        {TOrderType::otCancel, TOrderType::otSell, 0, 0, 0, 0},
        {TOrderType::otNone, TOrderType::otBuy, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TRTOrderData d;
        d.OrderType = c.Type;
        d.OrgOrderType = c.Org;
        // Price and quantity are the same in every row, so the expected numbers depend on the two
        // order types alone. The price getters return the price itself, 5000, and not the amount
        // of 35000.
        d.ChePrice = 5000;
        d.CheQty = 7;
        EXPECT_EQ(d.BuyChePrice(), c.BuyPrice) << O(c.Type) << "/" << O(c.Org);
        EXPECT_EQ(d.BuyCheQty(), c.BuyQty) << O(c.Type) << "/" << O(c.Org);
        EXPECT_EQ(d.SellChePrice(), c.SellPrice) << O(c.Type) << "/" << O(c.Org);
        EXPECT_EQ(d.SellCheQty(), c.SellQty) << O(c.Type) << "/" << O(c.Org);
    }
}

TEST(BrokerRecords, FinalMessagesJoinByBlanksWithoutTrailingBlank) {
    struct Case {
        // Filled by position in the rows below, so the order of the record's fields matters to
        // this table.
        TRequestOrderRespParams Resp;
        const char* Final;
    };
    // On success the message is trimmed and the error texts are ignored. On failure the non-empty
    // texts are joined by one blank, without the numeric code or "E100". A text that was already
    // said is dropped even when it is not adjacent: "주문실패", "잔고부족", "주문실패" gives "주문실패 잔고부족".
    const Case resp[] = {
        {{true, TOrderOutcome::ooAccepted, 12, " 주문완료 ", 0, "", "무시", "무시"}, "주문완료"},
        {{false, TOrderOutcome::ooRefused, 0, "주문실패", 100, "E100", "잔고부족", "재시도"},
         "주문실패 잔고부족 재시도"},
        {{false, TOrderOutcome::ooRefused, 0, "주문실패", 100, "E100", "잔고부족", ""}, "주문실패 잔고부족"},
        {{false, TOrderOutcome::ooRefused, 0, "", 0, "", "", "오류"}, "오류"},
        {{false, TOrderOutcome::ooRefused, 0, "", 0, "", "", ""}, ""},
        // A broker that repeats its message as the error text (Kyobo): said once.
        {{false, TOrderOutcome::ooRefused, 0, "주문가능수량 부족", 1, "1", " 주문가능수량 부족",
          "주문가능수량 부족"},
         "주문가능수량 부족"},
        {{false, TOrderOutcome::ooRefused, 0, "주문실패", 1, "1", "잔고부족", "주문실패"},
         "주문실패 잔고부족"},
    };
    for (const Case& c : resp) EXPECT_EQ(c.Resp.FinalMsg(), c.Final);

    EXPECT_EQ(TDisplayLog::Create("매수주문", true, "거부").FinalMsg(), "매수주문 거부");
    EXPECT_EQ(TDisplayLog::Create("매수주문").FinalMsg(), "매수주문");
    EXPECT_EQ(TDisplayLog::Create("", true, "거부").FinalMsg(), "거부");
    // The same rule against repeating holds for a log entry, here with the error flag off.
    EXPECT_EQ(TDisplayLog::Create("정상처리 되었습니다.", false, "정상처리 되었습니다.").FinalMsg(),
              "정상처리 되었습니다.");
}

TEST(BrokerRecords, DisplayLogIsPublishedOnTheBrokerHub) {
    testkit::OpenApiEventRecorder rec;
    std::vector<TDisplayLog> got;
    // The string returned by the handler becomes the last part of the recorded line, after the
    // type and event names. The record itself is copied into got because its error flag does not
    // appear in that text.
    rec.Watch<TDisplayLog>("TDisplayLog", [&](const TDisplayLog& l) {
        got.push_back(l);
        return l.FinalMsg();
    });
    TDisplayLog::Post("주문전송");
    // Covers both ways to post: the static call with just a message, and a record built first and
    // then posted. Both arrive with the event type etNone.
    TDisplayLog::Create("주문실패", true, "잔고부족").Post();
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"TDisplayLog|etNone|주문전송",
                                                     "TDisplayLog|etNone|주문실패 잔고부족"}));
    // Has to stop the test on a wrong count, since the next lines index into the vector.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[1].IsError);
    EXPECT_FALSE(got[0].IsError);
}

TEST(BrokerRecords, SmallRecordsKeepTheirArgumentOrder) {
    // Six different numbers, so any two exchanged times change the compared list.
    const TMarketTimes t = TMarketTimes::Create(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(std::vector<double>(
                  {t.OpenTime, t.DongsiHogaTime, t.CloseTime, t.Close1Time, t.Close2Time, t.CloseDayTime}),
              std::vector<double>({1, 2, 3, 4, 5, 6}));
    const TLoginInfo l =
        TLoginInfo::Create("id", "pw", "cert", TOpenApiServerType::stMock, true, false, true);
    EXPECT_EQ(l.CertPwd, "cert");
    EXPECT_EQ(l.ServerType, TOpenApiServerType::stMock);
    EXPECT_TRUE(l.IsAutoLoginByUI);
    EXPECT_FALSE(l.CertLoginEnabled);
    EXPECT_TRUE(l.ForceRealServer);
    // Default construction alone decides these two: fees are included, and the block deal quotes
    // are off until asked for.
    const TOpenApiOptions o;
    EXPECT_TRUE(o.IncludeFee);
    EXPECT_FALSE(o.BlockDealHogaEnabled);
    const TUserPLRateReq r = TUserPLRateReq::Create("kiwoom|u1", 10, 20);
    EXPECT_EQ(r.FullUserId, "kiwoom|u1");
    EXPECT_EQ(r.BeginDate, 10);
    EXPECT_EQ(r.EndDate, 20);
    TReqTRTypes set{TReqTRType::trJango, TReqTRType::trDeposit};
    EXPECT_TRUE(set.Contains(TReqTRType::trDeposit));
    EXPECT_FALSE(set.Contains(TReqTRType::trMiche));
    // Removing both members must leave the set empty; trMiche was never put in, so the check above
    // shows that membership is tested per value.
    set.Exclude(TReqTRType::trJango);
    set.Exclude(TReqTRType::trDeposit);
    EXPECT_TRUE(set.IsEmpty());
}
