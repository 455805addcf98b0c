// Realtime screen numbers, the code master, broker time texts and the code-lookup library.

#include <gtest/gtest.h>

#include "broker/BrokerValues.h"
#include "broker/kiwoom/KHCodes.h"
#include "kit/Kit.h"

using namespace varnok;
using namespace varnok::kiwoom;

// Pins down the lookups that need no login: which realtime screen a code lands on, how the
// broker's time texts become a TDateTime, what the code master keeps, and how loading the code
// library ends. TRTMan and TCodeItems are reached through Instance() and expected to be empty at
// the start, so codes left behind by an earlier test would break the first checks.
TEST(KHRTManTest, HundredCodesPerScreenAndOneRegistrationEach) {
    TRTMan& man = TRTMan::Instance();
    std::vector<std::pair<std::string, std::string>> fired;
    man.OnNewItemCode = [&](const std::string& C, const std::string& S) { fired.push_back({C, S}); };
    EXPECT_FALSE(man.Exists("000001"));
    EXPECT_EQ(man.ScreenNo("000001"), "");
    // 201 codes are the fewest that reach a third screen: 1 to 100 share screen 1, 101 to 200
    // screen 2, and 201 opens screen 3.
    for (int i = 1; i <= 201; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%06d", i);
        EXPECT_TRUE(man.Add(code, i != 5));
    }
    EXPECT_EQ(man.ScreenNo("000001"), "1");
    EXPECT_EQ(man.ScreenNo("000100"), "1");
    EXPECT_EQ(man.ScreenNo("000101"), "2");
    EXPECT_EQ(man.ScreenNo("000200"), "2");
    EXPECT_EQ(man.ScreenNo("000201"), "3");
    EXPECT_EQ(fired.size(), 200u);  // the fifth asked for no event
    // Code 5 fired nothing, so the hundredth event belongs to code 101, the first one on screen 2.
    EXPECT_EQ(fired[99], (std::pair<std::string, std::string>{"000101", "2"}));
    // A known code: no second registration, its screen kept.
    EXPECT_FALSE(man.Add("000101", true));
    // Code 5 was registered without an event, and asking for one now does not make up for it.
    EXPECT_FALSE(man.Add("000005", true));
    EXPECT_EQ(fired.size(), 200u);
    EXPECT_EQ(man.ScreenNo("000101"), "2");
}

TEST(KHBrokerTimeTest, TimeTextsOfTheBroker) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 14, 0, 0));
    // Midnight is the fallback here, so a rejected text such as "0930" differs from the clock's
    // 14:00.
    const TDateTime today = EncodeDateTime(2024, 3, 5);
    const TDateTime halfPastNine = EncodeDateTime(2024, 3, 5, 9, 30, 15);
    const std::vector<std::pair<std::string, TDateTime>> cases = {
        {"093015", halfPastNine},
        {"93015", halfPastNine},
        {"09:30:15", halfPastNine},
        {"153000", EncodeDateTime(2024, 3, 5, 15, 30, 0)},
        {"0930", today},
        {"", today},
        {"25:00:00", today},
        {"abcdef", today},
        {"9:30", EncodeDateTime(2024, 3, 5, 9, 30, 0)}};
    for (const auto& [text, expected] : cases)
        EXPECT_NEAR(BrokerTimeOr(text, today, "test"), expected, 1e-8) << text;
}

TEST(KHCodeItemsTest, AddKeepsTheFirstItemAndLookUpsCreateNothing) {
    TCodeItems& items = TCodeItems::Instance();
    // An empty code is dropped, which is why the count below is 1.
    items.AddItem("", "빈코드", TMarketType::mtKospi);
    items.AddItem("005930", "삼성전자", TMarketType::mtKospi);
    items.AddItem("005930", "다른이름", TMarketType::mtKosdaq);
    EXPECT_EQ(items.GetCount(), 1);
    EXPECT_EQ(items.ItemName("005930"), "삼성전자");
    EXPECT_EQ(items.Item("005930")->GetDebugText(), "종목코드=005930|종목명=삼성전자|시장=KOSPI");
    EXPECT_EQ(items.Item("000660"), nullptr);
    auto made = items.Item("000660", "SK하이닉스", true, TMarketType::mtKospi);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->FItemName, "SK하이닉스");
    EXPECT_EQ(items.GetCount(), 1) << "an item made on request is not entered";
    EXPECT_EQ(items.ItemName("000660"), "");
    int seen = 0;
    items.Iterate([&](const std::shared_ptr<TCodeItem>&) {
        ++seen;
        items.Clear();  // the walk is over a snapshot
    });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(items.GetCount(), 0);
}

TEST(KHOpCodeApiTest, AMissingLibraryIsSilent) {
    testkit::LogCapture log;
    LoadOpCodeApi();
    EXPECT_FALSE(OpCodeApiLoaded());
    // A library that is there but lacks the exports stays unbound as well.
    LoadOpCodeApi("libm.so.6");
    EXPECT_FALSE(OpCodeApiLoaded());
    EXPECT_TRUE(log.Lines().empty());
}
