#pragma once
// The Kyobo library layer's own vocabulary. It lives apart from the broker-neutral names (namespace
// varnok::kyobo) because the layer numbers some of them differently and the session translates.
// Every enumeration is numbered from 0 in the order written; the wire decoders depend on it.

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace varnok::kyobo {

enum class TOrderType : uint8_t { otNone, otSell, otBuy, otModify, otCancel };

enum class TValueSignType : uint8_t { vsNone, vsDown, vsUp };

enum class TOrderPriceType : uint8_t {
    opLimit,
    opMarket,
    opLimitCond,
    opLimitBB,
    opLimitBO,
    opLimitIOC,
    opMarketIOC,
    opBBIOC,
    opLimitFOK,
    opMarketFOK,
    opBBFOK,
    opBeforOpen,
    opAfterClose,
    opAtferClosedFixedPrice
};

// What started an order; the layer only stores and copies it.
enum class TOrderTriggerType : uint8_t {
    ottNone,
    ottManual,
    ottMaxPriceBuy,
    ottVIBuy,
    ottMaxPriceBreakSell,
    ottSimulBO,
    ottOpenPrice1,
    ottOpenPrice2,
    ottOpenPrice3
};

inline constexpr std::array<std::string_view, 5> kOrderTypeNames{"", "매도", "매수", "정정", "취소"};

inline std::string_view OrderTypeName(TOrderType AType) {
    return kOrderTypeNames[static_cast<size_t>(AType)];
}

// A changing value: the value as an integer and as a real number, whether the last update changed
// it, the sign marker that came with it and the values before the last update.
struct TValueEx {
    int64_t ValueI = 0;
    double ValueD = 0;
    bool IsChanged = false;
    TValueSignType SignType = TValueSignType::vsNone;
    double OldValueD = 0;
    int64_t OldValueI = 0;

    void Update(TValueSignType ASignType, int64_t AValue) {
        SignType = ASignType;
        OldValueI = ValueI;
        OldValueD = ValueD;
        IsChanged = AValue != ValueI;
        if (!IsChanged) return;
        ValueI = AValue;
        ValueD = static_cast<double>(AValue);
    }
    void Update(TValueSignType ASignType, int AValue) { Update(ASignType, static_cast<int64_t>(AValue)); }
    // A value that is not a number counts as changed; the integer is the value truncated toward zero,
    // held to the range of 64 bits.
    void Update(TValueSignType ASignType, double AValue) {
        SignType = ASignType;
        OldValueI = ValueI;
        OldValueD = ValueD;
        IsChanged = std::isnan(AValue) || AValue != ValueD;
        if (!IsChanged) return;
        ValueD = AValue;
        ValueI = TruncToInt64(AValue);
    }

    static int64_t TruncToInt64(double AValue) {
        if (std::isnan(AValue)) return 0;
        if (AValue >= 9223372036854775807.0) return INT64_MAX;
        if (AValue <= -9223372036854775808.0) return INT64_MIN;
        return static_cast<int64_t>(AValue);
    }

    bool operator==(const TValueEx&) const = default;
};

}  // namespace varnok::kyobo
