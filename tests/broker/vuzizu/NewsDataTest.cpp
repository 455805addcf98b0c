// The news store: newest first, capped per stock, titles and times as the broker sends them.

#include <gtest/gtest.h>

#include "broker/vuzizu/NewsData.h"
#include "foundation/Core.h"

namespace varnok::vuzizu {
namespace {

TEST(NewsData, CapsPerStockAndNewestFirst) {
    const struct {
        const char* Code;
        size_t Cap;
    } cases[] = {{"005930", 20}, {"000000", 1000}};
    for (const auto& c : cases) {
        TNewsData store;
        // The bound is inclusive, so Cap + 1 items go in and exactly one is over the limit: with a
        // cap of 20, titles 0 to 20 are added, 20 leads and 0 is dropped.
        for (size_t i = 0; i <= c.Cap; ++i)
            store.Add(true, "20240305", "100000", c.Code, "", "뉴스 " + std::to_string(i), "연합", 1);
        TJson out = TJson::object();
        store.GetNewsJO(c.Code, &out);
        const TJson& list = out[c.Code];
        ASSERT_EQ(list.size(), c.Cap) << c.Code;
        EXPECT_EQ(list.front()["s"], "뉴스 " + std::to_string(c.Cap));  // the newest first
        EXPECT_EQ(list.back()["s"], "뉴스 1");                          // the oldest fell out
    }
}

TEST(NewsData, TitleTimeAndDate) {
    TNewsData store;
    const TJson& a =
        store.Add(true, "20240305", "93015", "005930", "삼성전자", "  실적 발표??  ", " 연합 ", 7);
    EXPECT_EQ(a["t"], "93015");
    // The time has five digits, so the hour is the single leading 9: "93015" is 9:30:15, while "t"
    // keeps the text as sent.
    EXPECT_DOUBLE_EQ(a["z"].get<double>(), EncodeDateTime(2024, 3, 5, 9, 30, 15));
    EXPECT_EQ(a["s"], "실적 발표?");
    EXPECT_EQ(a["p"], "연합");
    EXPECT_EQ(a["#"], "005930");
    EXPECT_EQ(a["k"], 7);
    EXPECT_EQ(a["d"], "20240305");
    // This order is not alphabetical, so it holds only while the JSON object keeps its insertion
    // order.
    const std::vector<std::string> keys = {"z", "d", "t", "#", "s", "p", "k"};
    std::vector<std::string> got;
    for (auto it = a.begin(); it != a.end(); ++it) got.push_back(it.key());
    EXPECT_EQ(got, keys);
    // "2024-3-5" is eight characters long and "20241305" is all digits, so neither a length check
    // nor a digit check alone would give 0 here.
    for (const char* bad : {"2024035", "2024-3-5", "20241305", ""}) {
        const TJson& b = store.Add(false, bad, "100000", "005930", "", "제목", "", 1);
        EXPECT_EQ(b["z"], 0) << bad;  // still stored
    }
    EXPECT_EQ(store.GetNewsJson("005930").find("제목") != std::string::npos, true);
    // Clearing leaves the stock's key with an empty array instead of removing the key.
    store.Clear("005930");
    EXPECT_EQ(store.GetNewsJson("005930"), R"({"005930":[]})");
}

}  // namespace
}  // namespace varnok::vuzizu
