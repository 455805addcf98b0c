#pragma once
// The broker layer's vocabulary, the same whatever broker is behind it: broker, server, board, order
// side, contract type, money type, connection state and the kinds of real-time data. Every
// enumeration is one byte, numbered from 0 in the order written; tables and stored values depend on
// those numbers. Texts are the ones the screens and logs show.
//
// Two names also exist elsewhere with other values (the market type of the server-fed records, the
// order side of the Vuzizu library), so the broker layer's own live in namespace openapi.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/EnumOrdinal.h"
#include "foundation/OpenApiTypes.h"

namespace varnok {

namespace openapi {

enum class TMarketType : uint8_t { mtNone, mtKospi, mtKosdaq, mtETF, mtKonex };

enum class TOrderType : uint8_t { otNone, otSell, otBuy, otModify, otCancel };

}  // namespace openapi

enum class TOpenApiServerType : uint8_t { stNone, stProd, stMock, stDev };

enum class TOrderContractType : uint8_t {
    ctLimit,
    ctMarket,
    ctLimit_Cond,
    ctLimit_Market,
    ctLimit_BestOrder,
    ctIOC_Limit,
    ctIOC_Market,
    ctIOC_Limit_Market,
    ctFOK_Limit,
    ctFOK_Market,
    ctFOK_Limit_Market,
    ctBeforeOpened,
    ctAfterClosed1,
    ctAfterClosed2
};

enum class TMoneyType : uint8_t { mCash, mCredit };

enum class TConnOpenApiStatus : uint8_t { oasDisconnected, oasConnected };

// Holdings, unfilled orders, deposit, trade history.
enum class TReqTRType : uint8_t { trJango, trMiche, trDeposit, trHistory };

enum class TUserType : uint8_t { utNone, utFollower, utTrader };

enum class TExtraLevel : uint8_t { elNone, elSuperAdmin };

// Account-wide real-time feeds.
enum class TRealTimeDataType : uint8_t { rtNone, rtMarketStatus, rtJango, rtOrder, rtNews };

// Per-stock real-time feeds: ticks and the order book.
enum class TRealTimeItemDataType : uint8_t { rtiChekyeol, rtiHoga };

// Order accepted, confirmed, executed.
enum class TRTOrderStatus : uint8_t { rosRequest, rosConfirm, rosChekeyol };

enum class TConnStaleRequestStatus : uint8_t { srNone, srStale };

// A set of TReqTRType, one bit per value.
class TReqTRTypes {
  public:
    constexpr TReqTRTypes() = default;
    constexpr TReqTRTypes(std::initializer_list<TReqTRType> AValues) {
        for (TReqTRType v : AValues) Include(v);
    }
    constexpr void Include(TReqTRType AValue) { FBits |= Bit(AValue); }
    constexpr void Exclude(TReqTRType AValue) { FBits &= static_cast<uint8_t>(~Bit(AValue)); }
    constexpr bool Contains(TReqTRType AValue) const { return (FBits & Bit(AValue)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr bool operator==(const TReqTRTypes&) const = default;

  private:
    static constexpr uint8_t Bit(TReqTRType AValue) { return static_cast<uint8_t>(1u << Ord(AValue)); }
    uint8_t FBits = 0;
};

// --- texts ---

struct TOpenApiTypeHelper {
    // "", "부지주", "키움", "교보".
    static std::string ToString(TOpenApiType AValue);
    // "system", "vuzizu", "kiwoom", "kyobo": the broker's part of a full user id.
    static std::string IdText(TOpenApiType AValue);
};

struct TOpenApiServerTypeHelper {
    // "", "운영서버", "모의투자", "개발서버".
    static std::string ToString(TOpenApiServerType AValue);
};

struct TOrderTypeHelper {
    // "", "매도", "매수", "정정", "취소".
    static std::string ToString(openapi::TOrderType AValue);
};

struct TOrderContractTypeHelper {
    // "지정가", "시장가", ... "시간외단일가".
    static std::string ToString(TOrderContractType AValue);
    // The contract type is priced by the price the user enters.
    static bool HasPrice(TOrderContractType AValue);
};

struct TMoneyTypeHelper {
    // "현금", "신용".
    static std::string ToString(TMoneyType AValue);
};

struct TConnOpenApiStatusHelper {
    // "끊김", "연결".
    static std::string ToString(TConnOpenApiStatus AValue);
};

// --- ordinal ranges (values that come from outside map to the first value when out of range) ---

template <>
struct TEnumRange<openapi::TMarketType> {
    static constexpr auto None = openapi::TMarketType::mtNone, Last = openapi::TMarketType::mtKonex;
};
template <>
struct TEnumRange<openapi::TOrderType> {
    static constexpr auto None = openapi::TOrderType::otNone, Last = openapi::TOrderType::otCancel;
};
template <>
struct TEnumRange<TOpenApiServerType> {
    static constexpr auto None = TOpenApiServerType::stNone, Last = TOpenApiServerType::stDev;
};
template <>
struct TEnumRange<TOrderContractType> {
    static constexpr auto None = TOrderContractType::ctLimit, Last = TOrderContractType::ctAfterClosed2;
};
template <>
struct TEnumRange<TMoneyType> {
    static constexpr auto None = TMoneyType::mCash, Last = TMoneyType::mCredit;
};
template <>
struct TEnumRange<TConnOpenApiStatus> {
    static constexpr auto None = TConnOpenApiStatus::oasDisconnected, Last = TConnOpenApiStatus::oasConnected;
};
template <>
struct TEnumRange<TUserType> {
    static constexpr auto None = TUserType::utNone, Last = TUserType::utTrader;
};
template <>
struct TEnumRange<TRTOrderStatus> {
    static constexpr auto None = TRTOrderStatus::rosRequest, Last = TRTOrderStatus::rosChekeyol;
};

}  // namespace varnok
