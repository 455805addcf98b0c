// The Kyobo realtime manager: ticks, order books, market status and the user's order notices, read from
// their records and handed on through its events; and the same through the host from the stand-in.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "broker/kyobo/KyoboTypes.h"
#include "broker/kyobo/RealDataMan.h"
#include "kit/KyoboTestKit.h"
#include "kyobo/Records.h"

namespace varnok::kyobo {
namespace {

using namespace varnok::kyobo::testkit;
using platform::kyobo::TRecordWriter;

using TValues = TFieldValues;

// The parameter has a fixed type so that a case can pass a braced list of field names and texts;
// the record layout R is named explicitly at the call.
template <class R>
std::string Build(const TValues& AValues) {
    return BuildRecord<R>(AValues);
}

std::string S31(const std::string& ACode, const std::string& ATitle) {
    return S31Record(ACode, ATitle);
}

// Takes over the manager's five event handlers and keeps what they deliver. The handlers capture
// this, so a recorder has to stay in place while records are being processed.
struct Recorder {
    std::vector<std::pair<int, TJson>> Events;
    // Both kinds of callback write into this one list, which is what makes their relative order
    // visible.
    std::vector<std::string> Order;  // "event <id>" / "request <acct>|<code>"
    std::vector<TMarketStatusEx> Statuses;
    std::vector<std::tuple<std::string, TChekyeolType, int64_t, int64_t, TChekyeolGb>> Ticks;
    int Books = 0;
    // Kept for comparing addresses alone. The objects belong to the manager's call, so these
    // pointers are not to be followed after the callback returns.
    const TJson* LastEventObject = nullptr;
    const TJson* LastRequestObject = nullptr;

    explicit Recorder(TRealDataMan& AMan) {
        AMan.OnRealDataEvent = [this](int AId, const TJson& AJO) {
            // The JSON is copied here because the tests read it after the call has ended.
            Events.emplace_back(AId, AJO);
            Order.push_back("event " + std::to_string(AId));
            LastEventObject = &AJO;
        };
        AMan.OnRealDataOrderRequest = [this](const std::string& AAcct, const std::string& ACode,
                                             const TJson& AJO) {
            Order.push_back("request " + AAcct + "|" + ACode);
            LastRequestObject = &AJO;
        };
        AMan.OnMarketStatusChanged = [this](TMarketStatusEx AStatus) { Statuses.push_back(AStatus); };
        // Copies the tick's few checked fields out during the call instead of holding on to the
        // tick itself.
        AMan.OnRealDataChekyeol = [this](const std::string& ACode, const TChekyeol& ATick) {
            Ticks.emplace_back(ACode, ATick.ChekyeolType, ATick.Price.ValueI, ATick.Volume, ATick.CGubun);
        };
        AMan.OnHogaLinesChange = [this](const std::shared_ptr<THogaLines>&) { ++Books; };
    }
};

TEST(KyoboRealData, MarketStatusFromCodeAndTitleOnlyOnChange) {
    const struct {
        std::string Code, Title;
        TMarketStatusEx Status;
    } table[] = {{"A00", "장시작 되었습니다.", TMarketStatusEx::msOpen},
                 {"P25", "장마감 10분 전입니다. 동시호가", TMarketStatusEx::msDongsiHoga},
                 {"P00", "장마감 되었습니다.", TMarketStatusEx::msClose},
                 {"A51", "시간외단일가매매가 개시되었습니다.", TMarketStatusEx::msClose2},
                 {"A52", "시간외단일가매매가 종료되었습니다.", TMarketStatusEx::msCloseDay},
                 {"A00", "장마감 되었습니다.", TMarketStatusEx::msNone},
                 {"Z99", "장시작 되었습니다.", TMarketStatusEx::msNone}};
    // Code and title must agree for a status: A00 opens with the opening title but gives msNone
    // with the closing one, and the opening title does not help the unknown code Z99.
    for (const auto& row : table)
        EXPECT_EQ(TRealDataMan::MarketStatusOf(row.Code, row.Title), row.Status) << row.Code << row.Title;

    // The manager is shared by the tests of this process and remembers its status, so the first
    // opening notice counts as a change only if the status was not msOpen before.
    TRealDataMan& man = RealDataMan();
    Recorder rec(man);
    man.ProcessResponse("3", kRealS31, S31("A00", "장시작 되었습니다."));
    man.ProcessResponse("3", kRealS31, S31("A00", "장시작 되었습니다."));  // the same status again
    man.ProcessResponse("3", kRealS31, S31("Q11", "다른 공지"));           // unknown: no change
    // Carries the code of the closing notice but no title, so it would show up as msClose if a cut
    // record were acted on.
    man.ProcessResponse("3", kRealS31, "\x20P00");                         // shorter than a record
    man.ProcessResponse("3", kRealS31, "");                                // nothing to read
    EXPECT_EQ(rec.Statuses, (std::vector<TMarketStatusEx>{TMarketStatusEx::msOpen}));
    EXPECT_EQ(man.MarketStatus(), TMarketStatusEx::msOpen);
    // A real change after the ignored records still comes through, so the manager was not left
    // stuck by them.
    man.ProcessResponse("3", kRealS31, S31("P00", "장마감 되었습니다."));
    EXPECT_EQ(rec.Statuses.back(), TMarketStatusEx::msClose);
}

TEST(KyoboRealData, TicksAndBooks) {
    TRealDataMan& man = RealDataMan();
    Recorder rec(man);
    const struct {
        std::string JangGb;
        TChekyeolType Type;
    } kinds[] = {{"0", TChekyeolType::ctPredictGeneral},
                 {"1", TChekyeolType::ctReal},
                 {"2", TChekyeolType::ctExtChekyeol},
                 {"7", TChekyeolType::ctNone}};
    // The janggb field picks the tick's type. The unknown value 7 still delivers a tick, with
    // ctNone, so listeners must be ready for that type.
    for (const auto& k : kinds) {
        man.ProcessResponse("005930", kRealTypeS00,
                            Build<TMyKXS3>({{"janggb", k.JangGb},
                                            {"price", "71000"},
                                            {"priceclr", "+"},
                                            {"chetime", "093015"},
                                            {"volume", "5000000000"},
                                            {"cgubun", "2"}}));
        ASSERT_FALSE(rec.Ticks.empty());
        EXPECT_EQ(std::get<1>(rec.Ticks.back()), k.Type) << k.JangGb;
    }
    // These read the last tick, the one of unknown type: its price and volume are filled like the
    // others'.
    EXPECT_EQ(std::get<2>(rec.Ticks.back()), 71000);
    EXPECT_EQ(std::get<3>(rec.Ticks.back()), 5'000'000'000) << "the day's volume stays 64-bit";
    EXPECT_EQ(std::get<4>(rec.Ticks.back()), TChekyeolGb::cgBuy);

    // A book: totals, time and ten levels into the shared book.
    TValues values{{"time", "093015"}, {"totofferrem", "1500"}, {"totbidrem", "2500"}};
    std::string bytes = Build<TMyKXH1>(values);
    for (int i = 0; i < 10; ++i) {
        TRecordWriter level(TMyHogaInfo::Size);
        // Each level is written through the layout's own field table, so the offsets are not
        // repeated here; fields not named keep the writer's fill.
        for (const auto& f : TMyHogaInfo::Fields()) {
            const std::string name = f.Name;
            // Sell prices climb from 71100 to 72000 and buy prices fall from 71000 to 70100, so a
            // swapped side or a shifted level shows as a wrong number.
            if (name == "offerho") level.Text(f.Offset, f.Width, std::to_string(71100 + 100 * i));
            if (name == "bidho") level.Text(f.Offset, f.Width, std::to_string(71000 - 100 * i));
            if (name == "offerrem") level.Text(f.Offset, f.Width, std::to_string(10 + i));
            if (name == "bidrem") level.Text(f.Offset, f.Width, std::to_string(20 + i));
        }
        // Level i takes the 96 bytes from 16 + 96 * i, so level 9 covers 880 to 975. The
        // replacement has the same length, which keeps the totals behind the block at their
        // offsets.
        bytes.replace(16 + static_cast<size_t>(i) * 96, 96, level.Bytes());
    }
    man.ProcessResponse("005930", kRealTypeS01, bytes);
    EXPECT_EQ(rec.Books, 1);
    // The book is fetched from the shared book manager by its code, not from the event, to show
    // that the record landed there.
    const auto book = HogaMan().HogaLines("005930");
    EXPECT_EQ(book->Data.TotalVolSell, 1500);
    EXPECT_EQ(book->Data.TotalVolBuy, 2500);
    // The time is a fraction of a day: 09:30:15 is 34215 seconds, about 0.396. The tolerance of
    // 1e-9 day is under a tenth of a millisecond.
    EXPECT_NEAR(book->Data.Time, (9 * 3600 + 30 * 60 + 15) / 86400.0, 1e-9);
    // Level 9 on the sell side is 71100 + 900, and level 3 on the buy side has a volume of 20 + 3.
    EXPECT_EQ(book->SellHogaLine(9)->Data().Price, 72000);
    EXPECT_EQ(book->BuyHogaLine(0)->Data().Price, 71000);
    EXPECT_EQ(book->BuyHogaLine(3)->Data().Vol, 23);
}

TEST(KyoboRealData, OrderNotices) {
    TRealDataMan& man = RealDataMan();
    Recorder rec(man);

    // S40: the kind letters, and the event before the request, with the same object.
    const struct {
        // The TR code's last digit sets the kind: 1 is a new order, 2 a modification, 3 a
        // cancellation. For the last two, ot holds m or c and the side moves to oot. With no TR
        // code, crct_cncl_dtcd 1 still gives the plain side, and with neither both letters stay
        // empty.
        std::string TrCode, CrctCncl, Side, Ot, Oot;
    } accepted[] = {{"TCHODR10001", "", "2", "b", ""},
                    {"TCHODR10003", "", "2", "c", "b"},
                    {"TCHODR10002", "", "1", "m", "s"},
                    {"", "1", "1", "s", ""},
                    {"", "", "1", "", ""}};
    for (const auto& a : accepted) {
        SCOPED_TRACE(a.TrCode + "|" + a.CrctCncl);
        // Cleared for each case so that the exact comparison below sees this notice alone; Events
        // keeps growing, hence the use of back().
        rec.Order.clear();
        man.ProcessResponse("kbuser", kRealTypeS40,
                            Build<TMyNoneExecuted>({{"TR_CODE", a.TrCode},
                                                    {"crct_cncl_dtcd", a.CrctCncl},
                                                    {"SLNG_BYNG_DTCD", a.Side},
                                                    {"itms_code", "KR7005930003"},
                                                    {"acno", "20012345601"},
                                                    {"ODER_ID", "0000000042"},
                                                    {"OROR_ID", "41"},
                                                    {"ASPR_QNTY", "3"},
                                                    {"ASPR_PRC", "71000"},
                                                    {"BORD_ID_CODE", "G1"},
                                                    {"aspr_ptcd", "X"},
                                                    {"ASPR_CNDT_CODE", "3"}}));
        // One notice gives the event first and then the request, whose key uses the short code cut
        // from KR7005930003. ASSERT stops here on a mismatch, before back() could be called on an
        // empty list.
        ASSERT_EQ(rec.Order, (std::vector<std::string>{"event 10", "request 20012345601|005930"}));
        // Equal addresses mean that the request handler gets the very object the event handler
        // saw, not a copy.
        EXPECT_EQ(rec.LastEventObject, rec.LastRequestObject);
        const TJson& jo = rec.Events.back().second;
        EXPECT_EQ(jo["ot"], a.Ot);
        EXPECT_EQ(jo["oot"], a.Oot);
        EXPECT_EQ(jo["_E"], 10);
        // The order number stays text with its zeros, while the original order's number, the price
        // and the quantity become numbers.
        EXPECT_EQ(jo["on"], "0000000042");
        EXPECT_EQ(jo["oon"], 41);
        EXPECT_EQ(jo["op"], 71000);
        EXPECT_EQ(jo["oq"], 3);
        EXPECT_EQ(jo["#"], "005930");
        EXPECT_EQ(jo["bid"], "G1");
        EXPECT_EQ(jo["ocd"], "3");
    }

    // S42: an execution with its message lines.
    man.ProcessResponse("kbuser", kRealTypeS42,
                        Build<TMyEXECUTED>({{"SLNG_BYNG_DTCD", "2"},
                                            {"itms_code", "A005930"},
                                            {"ODER_ID", "42"},
                                            {"cncd_qnty", "3"},
                                            {"CNCD_PRC", "71000"}}));
    {
        const auto& [id, jo] = rec.Events.back();
        EXPECT_EQ(id, 14);
        // Here the order number is a number, unlike the text "0000000042" of the S40 notice;
        // readers of "on" must cope with both.
        EXPECT_EQ(jo["on"], 42);
        EXPECT_EQ(jo["oc"], 3);
        EXPECT_EQ(jo["op"], 71000);
        // rfind with position 0 is a test for a prefix: the message has to begin with these words,
        // and what follows is left open.
        EXPECT_EQ(jo["ms"].get<std::string>().rfind("[실시간 확인창] -> 매수 주문이 체결 되었습니다.\r\n", 0),
                  0u);
    }

    // S43: the event id from the modify/cancel code; one TR code is skipped entirely.
    const struct {
        // The codes 1, 2 and 3 give the ids 0, 16 and 18. The message is put together from lines,
        // so the last case has an IOC line followed by the cancellation line.
        std::string TrCode, CrctCncl;
        int Id;
        std::string Ms;
    } confirmed[] = {
        {"TTRODP11321", "1", 0, "[실시간 확인창] -> 거부확인.\r\n"},
        {"TTRODP11302", "2", 16, "-> 정정 주문이 확인 되었습니다.\r\n"},
        {"TTRODP11303", "3", 18,
         "[실시간 확인창] -> IOC 주문이 취소되었습니다.\r\n-> 취소 주문이 확인 되었습니다.\r\n"}};
    for (const auto& c : confirmed) {
        man.ProcessResponse(
            "kbuser", kRealTypeS43,
            Build<TMyHogaProc>({{"TR_CODE", c.TrCode}, {"crct_cncl_dtcd", c.CrctCncl}, {"ODER_ID", "42"}}));
        EXPECT_EQ(rec.Events.back().first, c.Id) << c.TrCode;
        EXPECT_EQ(rec.Events.back().second["ms"], c.Ms) << c.TrCode;
        // In this notice the order number is text again.
        EXPECT_EQ(rec.Events.back().second["on"], "42");
    }
    const size_t before = rec.Events.size();
    // Code 2 would give event 16 with another TR code, so the unchanged count shows that the TR
    // code is checked first. The unknown record type 999 is dropped as quietly.
    man.ProcessResponse("kbuser", kRealTypeS43,
                        Build<TMyHogaProc>({{"TR_CODE", "TTRODP11301"}, {"crct_cncl_dtcd", "2"}}));
    man.ProcessResponse("kbuser", 999, "anything");
    EXPECT_EQ(rec.Events.size(), before);
}

TEST(KyoboRealData, TheStandInsRecordsReachTheManagerThroughTheHost) {
    TCustomCommAgent& host = FreshHost();
    TRealDataMan& man = RealDataMan();
    // The recorder is in place before the login, so nothing that arrives from then on is missed.
    Recorder rec(man);
    ASSERT_TRUE(LogIn(host));
    auto& test = host.CommAgent().Test();
    // Logging in is enough to register the user's order notices and the market status; the test
    // asks for neither itself.
    EXPECT_TRUE(test.Registrations().count({kUser, kRealS40}));
    EXPECT_TRUE(test.Registrations().count({"3", kRealS31}));

    // A resting buy: its acceptance comes as S40 for the user's account.
    bool answered = false;
    RequestMan().AddOrder(kAccount, kPassword, "005930", 2, 1, "2", 0, 1, 69000, "", "", false, "", 0, "",
                          [&](TCustomRequest&) { answered = true; });
    // The answer to the request and the realtime notice come separately, so the wait covers both
    // and assumes no order between them.
    ASSERT_TRUE(ProcessEventsUntil([&] { return answered && !rec.Events.empty(); }));
    EXPECT_EQ(rec.Events.front().first, 10);
    EXPECT_EQ(rec.Events.front().second["#"], "005930");
    EXPECT_EQ(rec.Events.front().second["ot"], "b");
    EXPECT_EQ(rec.Order.back(), "request " + std::string(kAccount) + "|005930");

    // Ticks and books of a registered stock.
    host.RegisterStockS00_Chekyeol("005930");
    host.RegisterStockS01_Hoga("005930");
    // A sell of one share at 69000 meets the resting buy at the same price. The trade makes the
    // tick and changes the book, which is why the tick's price below is 69000.
    test.Exchange()->Place({"20012345601", "1234", "005930", exchange::TSide::Sell,
                            exchange::TOrderKind::Limit, exchange::TOrderCond::None, 69000, 1});
    ASSERT_TRUE(ProcessEventsUntil([&] { return !rec.Ticks.empty() && rec.Books > 0; }));
    EXPECT_EQ(std::get<0>(rec.Ticks.front()), "005930");
    EXPECT_EQ(std::get<2>(rec.Ticks.front()), 69000);
}

}  // namespace
}  // namespace varnok::kyobo
