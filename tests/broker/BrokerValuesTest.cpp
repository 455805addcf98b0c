/*
 * Checks how raw broker text and numbers are turned into usable values. Time text goes through a
 * small helper that turns the day fraction into seconds, so a table can pair it with whole
 * numbers. A second test covers the fallback to an earlier time and its log entry, and the last
 * one walks the limits of price, volume and amount, where a refused value comes back as nullopt.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "broker/BrokerValues.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

constexpr double kSecond = 1.0 / 86400.0;

// Dividing the day fraction by one second gives seconds since midnight: "93015" yields 34215. A
// refused text stays nullopt.
std::optional<double> Seconds(std::string_view AText) {
    const auto t = ReadBrokerTimeOfDay(AText);
    if (!t) return std::nullopt;
    return *t / kSecond;
}

}  // namespace

TEST(BrokerTimeTest, ReadsTheBrokersFormsAndNothingElse) {
    const std::optional<double> none;
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"093015", 9 * 3600 + 30 * 60 + 15},
        {"93015", 9 * 3600 + 30 * 60 + 15},
        {"09:30:15", 9 * 3600 + 30 * 60 + 15},
        {"9:30", 9 * 3600 + 30 * 60},
        {"235959", 23 * 3600 + 59 * 60 + 59},
        {"000000", 0},
        {"", none},
        {"0930", none},
        {"246000", none},
        {"096100", none},
        {"093060", none},
        {"장마감", none},
        {"09-30-15", none},
        {"1234567", none},
        {":30:15", none},
        {"09::15", none},
        {"09:30:", none},
        // A fourth part, and parts too long for two digits (the last once overflowed an int).
        {"09:30:15:7", none},
        {"09:30:15:77:88:99", none},
        {"009:30:15", none},
        {"9999999999:30", none},
        {"09:30:99999999999999999999", none},
    };
    for (const auto& [text, expected] : cases) {
        const auto got = Seconds(text);
        // Must end the test on a mismatch, because the comparison below dereferences both
        // optionals.
        ASSERT_EQ(got.has_value(), expected.has_value()) << text;
        if (got) {
            EXPECT_NEAR(*got, *expected, 1e-3) << text;
        }
    }
}

TEST(BrokerTimeTest, AnUnreadableTimeIsLoggedAndThePreviousTimeKept) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 14, 0, 0));
    testkit::LogCapture log;
    const TDateTime previous = EncodeDateTime(2024, 3, 5, 9, 1, 2);
    // The tolerance is in days: 1e-8 is just under a millisecond.
    EXPECT_NEAR(BrokerTimeOr("093015", previous, "체결시간"), EncodeDateTime(2024, 3, 5, 9, 30, 15), 1e-8);
    EXPECT_EQ(log.Count("체결시간"), 0);
    EXPECT_EQ(BrokerTimeOr("09:30:15:7", previous, "체결시간"), previous);
    EXPECT_EQ(log.Count("09:30:15:7"), 1);
}

TEST(BrokerValuesTest, PricesAndVolumesOutOfRangeAreRefusedAndAmountsChecked) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(BrokerPrice(-71000), 71000);
    EXPECT_EQ(BrokerPrice(kMaxBrokerPrice), kMaxBrokerPrice);
    EXPECT_EQ(BrokerPrice(-kMaxBrokerPrice), kMaxBrokerPrice);
    EXPECT_EQ(BrokerPrice(kMaxBrokerPrice + 1), std::nullopt);
    // The lowest int64 has no positive counterpart, so dropping its sign would overflow.
    EXPECT_EQ(BrokerPrice(kMin), std::nullopt);
    EXPECT_EQ(BrokerPrice(kMax), std::nullopt);
    EXPECT_EQ(BrokerVolume(-1200), 1200);
    EXPECT_EQ(BrokerVolume(kMin), std::nullopt);
    EXPECT_EQ(BrokerVolume(kMaxBrokerVolume + 1), std::nullopt);

    EXPECT_EQ(CheckedAmount(71000, 1200), 85'200'000);
    EXPECT_EQ(CheckedAmount(kMaxBrokerPrice, kMaxBrokerVolume), std::nullopt);
    EXPECT_EQ(CheckedAmount(kMax, 2), std::nullopt);
    // The true product is 2^63, one more than kMax.
    EXPECT_EQ(CheckedAmount(kMin, -1), std::nullopt);
}
