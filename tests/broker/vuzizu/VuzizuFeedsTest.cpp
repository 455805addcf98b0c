// The session's real-time feeds against the stand-in: registration, the retry of refused ones,
// re-login, and what each pushed record turns into (ticks, order books, own-order notices, account
// notices, market notices and news).

#include "broker/LibTypes.h"
#include "broker/vuzizu/NewsData.h"
#include "kit/BrokerStandIns.h"

namespace varnok::vuzizu {
namespace {

using namespace testkit;

// Starts each test logged in and with the stocks loaded. The loading is done for what it leaves in
// the session, so its callback is empty.
struct FeedFixture : ::testing::Test {
    VuzizuStandIn StandIn;
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a session
        // that is not logged in.
        ASSERT_TRUE(StandIn.LogIn());
        VuzizuLib().LoadStocks(
            [](const std::string&, const std::string&, const std::string&, const std::string&) {});
    }
    // The answer holds "calls", the number of registration calls the library has received, and
    // "keys", the registrations it currently has.
    json Autos() { return StandIn.Control({{"cmd", "autos"}}); }
    // Looks into the library's own list, not the session's. A key is the feed, a bar and the code,
    // such as "11|005930"; the account feeds leave the code empty, as in "70|".
    bool LibraryHas(const std::string& AKey) {
        const json autos = Autos();
        for (const json& k : autos["keys"])
            if (k == AKey) return true;
        return false;
    }
    // Pushes a record and runs the loop until the library has delivered it.
    void Push(const std::string& AFeed, const json& AData, int ACount = 1) {
        // Read before the push, because the counter runs on from earlier records: with 5 delivered
        // and ACount 1 the wait below ends at 6.
        const uint64_t before = StandIn.Control({{"cmd", "state"}})["delivered"];
        StandIn.Control({{"cmd", "push"}, {"feed", AFeed}, {"data", AData}, {"count", ACount}});
        // ASSERT leaves only Push when the wait times out; the calling test goes on and fails at
        // its own checks.
        ASSERT_TRUE(ProcessEventsUntil(
            [&] {
                return StandIn.Control({{"cmd", "state"}})["delivered"].get<uint64_t>() >= before + ACount;
            },
            20000));
    }
};

TEST_F(FeedFixture, OneLibraryCallForTwoRegistrations) {
    // The login has already made registration calls, so the test counts from here and not from 0.
    const int before = Autos()["calls"];
    EXPECT_TRUE(VuzizuLib().RegisterAuto11("005930"));
    // The repeat is answered from the session's own list: it returns true although the library
    // sees no second call.
    EXPECT_TRUE(VuzizuLib().RegisterAuto11("005930"));
    EXPECT_EQ(Autos()["calls"].get<int>(), before + 1);
    EXPECT_TRUE(LibraryHas("11|005930"));
    // The account feeds were registered by the login.
    for (const char* key : {"70|", "74|", "78|", "1b|"}) EXPECT_TRUE(LibraryHas(key)) << key;
}

// Does without the fixture because the registration has to be tried before any login.
TEST(VuzizuFeeds, RefusedBeforeLoginIsRegisteredByTheRetryAfterIt) {
    VuzizuStandIn standIn;
    EXPECT_FALSE(VuzizuLib().RegisterAuto12("005930"));
    // The refused key is kept in the pending list, in the same feed-and-code form the library
    // uses.
    EXPECT_EQ(VuzizuLib().PendingAutoKeys(), (std::vector<std::string>{"12|005930"}));
    ASSERT_TRUE(standIn.LogIn());
    // The retry runs from the event loop, so the key moves from the pending list to AutoList only
    // while events are processed.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            const auto& l = VuzizuLib().AutoList();
            return std::find(l.begin(), l.end(), "12|005930") != l.end();
        },
        1000));
    EXPECT_TRUE(VuzizuLib().PendingAutoKeys().empty());
    // A refusal while logged in waits the same way.
    standIn.Control({{"cmd", "fault"}, {"kind", "regist"}});
    EXPECT_FALSE(VuzizuLib().RegisterAuto11("091990"));
    // An empty pending list means that the retry got through, so the fault does not outlast it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return VuzizuLib().PendingAutoKeys().empty(); }, 1000));
    // Already registered by the retry, so this returns true.
    EXPECT_TRUE(VuzizuLib().RegisterAuto11("091990"));
}

TEST_F(FeedFixture, ReloginRegistersAgainAndUnregisteringDropsThePendingRetry) {
    ASSERT_TRUE(VuzizuLib().RegisterAuto11("005930"));
    ASSERT_TRUE(VuzizuLib().RegisterAuto12("091990"));
    ASSERT_TRUE(StandIn.LogIn());  // unloads the library, which forgets every registration
    // The keys can come back only from the session's own list, as the reloaded library starts with
    // none of them. This happens in the event loop after the login, hence the wait.
    ASSERT_TRUE(ProcessEventsUntil([&] { return LibraryHas("11|005930") && LibraryHas("12|091990"); }, 2000));
    EXPECT_TRUE(LibraryHas("70|"));
    // Unregistered while waiting: the retry does not bring it back.
    VuzizuLib().UnloadLib();
    // With the library unloaded there is nothing to unregister there; what has to go is the
    // session's own note to register the key again.
    VuzizuLib().UnRegisterAuto("11", "005930");
    ASSERT_TRUE(StandIn.LogIn());
    // The other key serves as a marker: once it is back, the retry has been at work.
    ASSERT_TRUE(ProcessEventsUntil([&] { return LibraryHas("12|091990"); }, 2000));
    // An absence cannot be waited for, so the loop runs on for a while to give a wrongly kept key
    // time to return.
    RunEventsFor(600);
    EXPECT_FALSE(LibraryHas("11|005930"));
}

TEST_F(FeedFixture, TickRecordBecomesTheTickObject) {
    std::string code;
    TJson tick;
    int calls = 0;
    // Copies what it receives into locals, so the checks can run after the push has finished.
    VuzizuLib().OnRealtimeChekyeol = [&](const std::string& ACode, const TJson& AJO) {
        ++calls;
        code = ACode;
        tick = AJO;
    };
    Push("31", {{"OutBlock1",
                 {{{"jongcode", "005930"},
                   {"curjuka", {{"v", 71100}, {"a", 2}}},
                   {"nowvol", {{"v", 15}, {"a", 'S'}}},
                   {"debirate", 0.14},
                   {"chegyulrate", 120.5},
                   {"time2", "093015"},
                   {"jang", "1"}}}}});
    // Fatal, because without exactly one event the checks below would read an empty or repeated
    // tick.
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(code, "005930");
    // The code comes twice: as the handler's first argument and inside the object under "#".
    EXPECT_EQ(tick["#"], "005930");
    EXPECT_EQ(tick["curjuka"], 71100);
    // A field with a value and an attribute becomes two entries: "v" under the field's name and
    // "a" under the name with "_sign" added.
    EXPECT_EQ(tick["curjuka_sign"], 2);
    EXPECT_EQ(tick["nowvol"], 15);
    // The JSON type stores the pushed char 'S' as its number, 83; the tick shows it as one-letter
    // text again, while the attribute 2 of curjuka stays a number.
    EXPECT_EQ(tick["nowvol_sign"], "S");
    EXPECT_DOUBLE_EQ(tick["debirate"].get<double>(), 0.14);
    EXPECT_NEAR(tick["chegyulrate"].get<double>(), 120.5, 1e-4);
    // The record's field is called time2, but the tick carries it as "time".
    EXPECT_EQ(tick["time"], "093015");
    EXPECT_EQ(tick["jang"], "1");
    // None of these was pushed. The tick still has the keys, so a reader finds the same fields
    // whatever the record filled in.
    for (const char* key : {"startjuka", "befmindebi", "lowjuka_sign", "hightime", "updownflag"})
        EXPECT_TRUE(tick.contains(key)) << key;
}

TEST_F(FeedFixture, OrderBookLevelsAndAnEmptyCode) {
    std::vector<std::shared_ptr<THogaLines>> seen;
    // Keeps each shared pointer, null or not, so that the size checked below counts events and not
    // just books.
    VuzizuLib().OnHogaLinesChange = [&](const std::shared_ptr<THogaLines>& L) { seen.push_back(L); };
    // One level whose sell side has price 0 but still a volume and a change, next to an ordinary
    // buy side.
    const json rows = json::array({{{"medohoka", {{"v", 0}, {"a", 3}}},
                                    {"medovol", 500},
                                    {"medodebi", 7},
                                    {"mesuhoka", {{"v", 70900}, {"a", 5}}},
                                    {"mesuvol", 300},
                                    {"mesudebi", -20}}});
    Push("12",
         {{"OutBlock1", {{{"jongcode", "005930"}, {"vigubun", 2}}}},
          {"OutBlock2", rows},
          {"OutBlock3", {{{"time", "101500"}, {"medotot", 1000}, {"mesutot", 2000}, {"dongsigubun", 1}}}}});
    // The second record has an empty code. Push waits for its delivery, so the single event
    // counted below is not just a matter of timing.
    Push("32", {{"OutBlock1", {{{"jongcode", ""}}}}, {"OutBlock2", rows}});
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]);
    const THogaLines& book = *seen[0];
    // A level without a price is cleared as a whole: the pushed volume 500 and change 7 are
    // dropped too.
    EXPECT_EQ(book.SellHogaLine(0)->Data().Price, 0);
    EXPECT_EQ(book.SellHogaLine(0)->Data().Vol, 0);
    EXPECT_EQ(book.SellHogaLine(0)->Data().VolChange, 0);
    EXPECT_EQ(book.BuyHogaLine(0)->Data().Price, 70900);
    // The price's attribute, 5, ends up in PriceChange; the volume's change comes from its own
    // field, mesudebi.
    EXPECT_EQ(book.BuyHogaLine(0)->Data().PriceChange, 5);
    EXPECT_EQ(book.BuyHogaLine(0)->Data().Vol, 300);
    EXPECT_EQ(book.BuyHogaLine(0)->Data().VolChange, -20);
    // The total is taken from OutBlock3 and not added up from the levels, whose one buy volume is
    // 300.
    EXPECT_EQ(book.Data.TotalVolBuy, 2000);
    // vigubun 2 from the first block gives vtDynamic, and dongsigubun 1 from the third gives
    // dtDonsi.
    EXPECT_EQ(book.Data.VIType, TVIType::vtDynamic);
    EXPECT_EQ(book.Data.DongsiType, TDongsiType::dtDonsi);
    // Times are fractions of a day: 10:15:00 is 36900 seconds, and 36900 / 86400 is about 0.4271.
    EXPECT_NEAR(book.Data.Time, (10 * 3600 + 15 * 60) / 86400.0, 1e-9);
    // No book for the empty code, and no event with a missing one.
    EXPECT_EQ(HogaMan().HogaLines(""), nullptr);
}

TEST_F(FeedFixture, OwnOrderNoticeKindTexts) {
    const struct {
        char Kind;
        const char* Text;
    } cases[] = {{'4', "매수"},           {'5', "매도(차입체결)"}, {'8', "매도"},
                 {'9', "매도(대여체결)"}, {'1', "비체결통보"},     {'C', "비체결통보"}};
    for (const auto& c : cases) {
        // Declared inside the loop and captured by reference, so both handlers have to be set
        // again in each round; the old ones would point at a list that is gone.
        std::vector<std::string> got;
        // Both handlers write into one list, which checks their order as well: the account notice
        // comes before the own-order event.
        VuzizuLib().OnRealtimeAcctCheChanged = [&](int ANo, int AKind, const std::string& AText,
                                                   const TJson& AJO) {
            got.push_back(std::to_string(ANo) + ":" + std::to_string(AKind) + ":" + AText + ":" +
                          JO::S(AJO, "custseq"));
        };
        VuzizuLib().OnRealtimeMyChekyeol = [&](const std::string& ACode, const TJson&) {
            got.push_back(ACode);
        };
        LogCapture capture;
        Push("70", {{"OutBlock1",
                     {{{"ordno", 42},
                       {"gubun48", static_cast<int>(c.Kind)},
                       {"stkcode", "091990/셀트리온헬스"},
                       {"custseq", kAccount1}}}}});
        // The own-order event gets just 091990, the part of stkcode before the slash.
        EXPECT_EQ(got, (std::vector<std::string>{
                           "42:" + std::to_string(static_cast<int>(c.Kind)) + ":" + c.Text + ":" + kAccount1,
                           "091990"}))
            << c.Kind;
        // The capture is new in each round, so exactly one line is expected for each notice, also
        // for the kinds that are not fills.
        EXPECT_EQ(capture.Count(std::string("[주문번호: 42] ") + c.Text + " 체결통보가 수신되었습니다."), 1);
    }
}

TEST_F(FeedFixture, MarketNoticesSwitchTheStatusOnce) {
    // Starts from a status none of the notices stands for, so that the first one is a real change.
    VuzizuLib().SetMarketStatus(TMarketStatus::msNone);
    const struct {
        const char* Msg;
        TMarketStatus Status;
    } cases[] = {{"정규장 장시작", TMarketStatus::msOpened},
                 {"장마감 단일가격 호가접수 시작", TMarketStatus::msSHogaTime},
                 {"정규장 장종료", TMarketStatus::msClosed},
                 {"시간외 종가매매 시작", TMarketStatus::msClosed}};
    // The four notices differ in msg alone, so the status is read from its words. The last one,
    // the start of after-hours trading, leaves the market closed.
    for (const auto& c : cases) {
        Push(
            "78",
            {{"OutBlock1",
              {{{"id", 6}, {"type", "100000000000"}, {"msg", c.Msg}, {"date", 20240305}, {"time", 90000}}}}});
        EXPECT_EQ(VuzizuLib().MarketStatus(), c.Status) << c.Msg;
    }
    EXPECT_TRUE(VuzizuLib().MarketStatusFromServerReceived());
    // The same notice again: logged, not applied.
    int changes = 0;
    // Set after the loop, so the changes made there are not counted.
    VuzizuLib().OnMarketStatusChanged = [&](TMarketStatus, TMarketStatus) { ++changes; };
    LogCapture capture;
    Push("78", {{"OutBlock1", {{{"id", 6}, {"type", "200000000000"}, {"msg", "정규장 장종료"}}}}});
    EXPECT_EQ(changes, 0);
    // The repeated notice still writes its general log line, but not the one that reports a
    // change.
    EXPECT_EQ(capture.Count("장상태>부지주|장운영상태|Date:"), 1);
    EXPECT_EQ(capture.Count("서버수신후변경"), 0);
}

TEST_F(FeedFixture, NewsOnlyWithFill1SixZerosAndASubscriber) {
    std::vector<std::string> news, all;
    // The type is six zeros followed by the six-digit code: "000000005930" stands for 005930.
    const json record = {{"OutBlock1",
                          {{{"fill1", 1},
                            {"id", 3},
                            {"type", "000000005930"},
                            {"msg", "  삼성전자, 신제품 발표?  "},
                            {"date", 20240305},
                            {"time", 93015},
                            {"fill2", "연합"}}}}};
    Push("78", record);  // no subscriber: not stored
    EXPECT_EQ(NewsData().GetNewsJson("005930"), R"({"005930":[]})");
    VuzizuLib().OnNewsEvent = [&](const std::string& ACode, const TJson& AJO) {
        news.push_back(ACode + ":" + JO::S(AJO, "s"));
    };
    VuzizuLib().OnNewsAll = [&](const std::string& ACode, const TJson&) { all.push_back(ACode); };
    Push("78", record);
    // Each variant breaks one condition: first fill1 is 0, then, from a fresh copy, the type does
    // not start with six zeros.
    json other = record;
    other["OutBlock1"][0]["fill1"] = 0;
    Push("78", other);
    other = record;
    other["OutBlock1"][0]["type"] = "KR9999999999";
    Push("78", other);
    other["OutBlock1"][0]["type"] = "100000005930";  // id 3: neither a market notice nor news
    Push("78", other);
    // Just one of the four pushes since subscribing got through. Its title lost the outer blanks
    // and the question mark but kept the comma.
    EXPECT_EQ(news, (std::vector<std::string>{"005930:삼성전자, 신제품 발표"}));
    // Having a handler is not enough for OnNewsAll; it stays silent until the switch below is
    // turned on.
    EXPECT_TRUE(all.empty());
    VuzizuLib().SetIsNewsAllEnabled(true);
    Push("78", record);
    EXPECT_EQ(all, (std::vector<std::string>{"005930"}));
    TJson stored = TJson::object();
    NewsData().GetNewsJO("005930", &stored);
    // Two entries: the push right after subscribing and the one after the switch. The push made
    // before there was a subscriber is missing.
    ASSERT_EQ(stored["005930"].size(), 2u);
    // The stored entry takes "p" from fill2 and "k" from id.
    EXPECT_EQ(stored["005930"][0]["p"], "연합");
    EXPECT_EQ(stored["005930"][0]["k"], 3);
    // The time arrives as a number and is stored as its plain digits, without a leading zero:
    // 93015, not 093015.
    EXPECT_EQ(stored["005930"][0]["t"], "93015");
}

TEST_F(FeedFixture, IgnoredRecords) {
    int calls = 0;
    VuzizuLib().OnRealtimeChekyeol = [&](const std::string&, const TJson&) { ++calls; };
    VuzizuLib().OnRealtimeAcctChanged = [&](const std::string&, const std::string&) { ++calls; };
    LogCapture capture;
    // Subscribing to ticks and account notices shows that records of these feeds reach neither
    // handler.
    for (const char* feed : {"1b", "1B", "99"})
        Push(feed, {{"OutBlock1", {{{"jongcode", "005930"}, {"custseq", "1"}}}}});
    const uint64_t before = StandIn.Control({{"cmd", "state"}})["delivered"];
    // Sent directly because Push always attaches data, and this record has to arrive without any.
    StandIn.Control({{"cmd", "push"}, {"feed", "11"}, {"null", true}});
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return StandIn.Control({{"cmd", "state"}})["delivered"].get<uint64_t>() > before;
        },
        20000));
    EXPECT_EQ(calls, 0);
    // The records are dropped without a failure line in the log.
    EXPECT_EQ(capture.Count("부지주_DSO_FAIL>"), 0);
    // The account notice.
    std::string account;
    // Replaces the counting handler from above, so this notice is checked by its account and not
    // by the counter.
    VuzizuLib().OnRealtimeAcctChanged = [&](const std::string& A, const std::string&) { account = A; };
    Push("74", {{"OutBlock1", {{{"custseq", kAccount2}, {"gubun", "1"}}}}});
    EXPECT_EQ(account, kAccount2);
    EXPECT_EQ(capture.Count(std::string("부지주>[계좌번호:") + kAccount2 + "] 실시간계좌를 수신하였습니다."),
              1);
}

// The exchange's own events reach the feeds: a trade gives "11" with the initiator's sign, the book "12".
TEST(VuzizuFeeds, ExchangeTradesAndBooksReachTheFeeds) {
    json exchange = DefaultExchange();
    exchange["participants"] = {{"enabled", true}};
    VuzizuStandIn standIn(exchange);
    ASSERT_TRUE(standIn.LogIn());
    ASSERT_TRUE(VuzizuLib().RegisterAuto11("005930"));
    ASSERT_TRUE(VuzizuLib().RegisterAuto12("005930"));
    std::vector<TJson> ticks;
    VuzizuLib().OnRealtimeChekyeol = [&](const std::string&, const TJson& AJO) { ticks.push_back(AJO); };
    int books = 0;
    VuzizuLib().OnHogaLinesChange = [&](const std::shared_ptr<THogaLines>& L) { books += L ? 1 : 0; };
    bool answered = false;
    // An order for one share, to make the exchange trade; the tick's nowvol of 1 below is that
    // quantity.
    Requests().RequestOrder(kAccount1, "0000", "005930", "05", TOrderReqType::ortMesu, 0, 1,
                            TMoneyType::mCash, "", [&](TRequest&) { answered = true; });
    // The answer, the tick and the book can arrive in any order, so the loop runs until all three
    // are there.
    ASSERT_TRUE(ProcessEventsUntil([&] { return answered && !ticks.empty() && books > 0; }, 20000));
    EXPECT_EQ(ticks[0]["nowvol"], 1);
    EXPECT_EQ(ticks[0]["nowvol_sign"], "S");  // bought at the ask
    EXPECT_EQ(ticks[0]["#"], "005930");
}

// On the manual clock: seeded news when its time comes, and the phase change to the closing auction.
TEST(VuzizuFeeds, SeededNewsAndPhaseNoticesFollowTheExchangeClock) {
    json exchange = DefaultExchange();
    // Ten seconds before the closing auction at 15:20:00 and five before the news, so small steps
    // of the clock cross one border at a time.
    exchange["start"] = "15:19:50";
    exchange["news"] = {{{"at", "15:19:55"},
                         {"code", "091990"},
                         {"title", "셀트리온헬스 공시"},
                         {"press", "공시"},
                         {"kind", 2}}};
    VuzizuStandIn standIn(exchange);
    ASSERT_TRUE(standIn.LogIn());
    // Sets the phase that fits the start time, so the later switch to msSHogaTime is a real
    // change.
    VuzizuLib().SetMarketStatus(TMarketStatus::msOpened);
    std::vector<std::string> news;
    // Subscribed before the clock moves, because news without a subscriber is dropped.
    VuzizuLib().OnNewsEvent = [&](const std::string& ACode, const TJson& AJO) {
        news.push_back(ACode + ":" + JO::S(AJO, "s") + ":" + JO::S(AJO, "t"));
    };
    // 15:19:50 plus 4 seconds is 15:19:54, one second too early for the news. The short run of the
    // loop gives a premature delivery the chance to show.
    standIn.Control({{"cmd", "advance"}, {"ms", 4000}});
    RunEventsFor(200);
    EXPECT_TRUE(news.empty());
    standIn.Control({{"cmd", "advance"}, {"ms", 2000}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return !news.empty(); }, 20000));
    // The time is the clock after the step, 15:19:54 plus 2 seconds, and not the planned 15:19:55.
    EXPECT_EQ(news, (std::vector<std::string>{"091990:셀트리온헬스 공시:151956"}));
    // Moves the clock to 15:20:01, just past the start of the closing auction.
    standIn.Control({{"cmd", "advance"}, {"ms", 5000}});
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return VuzizuLib().MarketStatus() == TMarketStatus::msSHogaTime; }, 20000));
    EXPECT_TRUE(VuzizuLib().MarketStatusFromServerReceived());
}

}  // namespace
}  // namespace varnok::vuzizu
