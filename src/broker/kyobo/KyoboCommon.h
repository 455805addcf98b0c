#pragma once
// The Kyobo library layer's own vocabulary. It lives apart from the broker-neutral names (namespace
// varnok::kyobo) because the layer numbers some of them differently and the session translates.
// Every enumeration is numbered from 0 in the order written; the wire decoders depend on it.

#include <array>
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

}  // namespace varnok::kyobo
