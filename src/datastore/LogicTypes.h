#pragma once
// The verdict that the servers' signal logics give a stock: which logics fired, which conditional exits
// apply, which exclusion reasons and white-list exemptions hold, and whether the stock is shown. The
// captions are the texts of the signal screens.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/JAForm.h"
#include "foundation/JsonRW.h"

namespace varnok {

// A set of an enumeration's values stored in 16 bits, bit k for the value of ordinal k. It travels as
// that mask; bits without a member are kept as received.
template <class E>
class TLogicSet {
  public:
    constexpr TLogicSet() = default;
    constexpr TLogicSet(std::initializer_list<E> AValues) {
        for (const E v : AValues) Include(v);
    }
    static constexpr TLogicSet FromMask(uint16_t AMask) {
        TLogicSet s;
        s.FMask = AMask;
        return s;
    }
    constexpr uint16_t Mask() const { return FMask; }
    constexpr bool Contains(E AValue) const { return (FMask >> static_cast<int>(AValue)) & 1u; }
    constexpr void Include(E AValue) { FMask = static_cast<uint16_t>(FMask | (1u << static_cast<int>(AValue))); }
    constexpr void Exclude(E AValue) {
        FMask = static_cast<uint16_t>(FMask & ~(1u << static_cast<int>(AValue)));
    }
    constexpr bool Empty() const { return FMask == 0; }
    friend constexpr bool operator==(TLogicSet A, TLogicSet B) { return A.FMask == B.FMask; }

  private:
    uint16_t FMask = 0;
};

// The signal logics that fired.
enum class TFilterType : uint8_t {
    ltNone,
    ltLogic0,
    ltLogic1,
    ltLogic2,
    ltLogic3,
    ltLogic4,
    ltLogic5_26,
    ltLogic5_52,
    ltLogic6
};
// Conditional exits.
enum class TCondExitType : uint8_t {
    ceLogic1,
    ceLogic2,
    ceLogic3,
    ceLogic4,
    ceLogic5_26,
    ceLogic5_52,
    ceLogic6,
    ceLogic7,
    ceLogic8
};
// Why a stock is excluded.
enum class TExcludeType : uint8_t {
    etNone,
    etWarn,
    etSearch,
    etPlusCandle,
    etPureBuyAmt,
    etStockAmtRank,
    etConsecutiveLoss,
    etBlackListed,
    etFKAmt,
    etMaxChangeRatePercnt,
    etMinChangeRatePercnt
};
// White-list exemptions.
enum class TWhiteListType : uint8_t {
    wlIgnoreConsecutiveLoss,
    wlReserved1,
    wlReserved2,
    wlReserved3,
    wlReserved4,
    wlReserved5,
    wlReserved6,
    wlReserved7,
    wlReserved8
};

using TFilterTypes = TLogicSet<TFilterType>;
using TCondExitTypes = TLogicSet<TCondExitType>;
using TExcludeTypes = TLogicSet<TExcludeType>;
using TWhiteListTypes = TLogicSet<TWhiteListType>;

// The captions of a set's members in ordinal order joined with "|"; a member without a caption adds
// nothing at the start and a lone "|" after a caption.
std::string FilterTypesToText(TFilterTypes ATypes);
std::string CondExitTypesToText(TCondExitTypes ATypes);
std::string ExcludeTypesToText(TExcludeTypes ATypes);
std::string WhiteListTypesToText(TWhiteListTypes ATypes);

// The verdict on one stock. JSON form: [filter mask, exclude mask, conditional-exit mask, white-list
// mask, visible 0/1].
struct TLogicResult : public TJAForm<TLogicResult> {
    TFilterTypes FFilterTypes;
    TCondExitTypes FCondExitTypes;
    bool FIsVisible = false;
    TExcludeTypes FExcludeTypes;
    TWhiteListTypes FWhiteListTypes;
    // Set by FromJA: whether the last reading changed the verdict.
    bool FIsChanged = false;

    // Fewer than five elements leave the verdict as it was.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TLogicResult>::ToJA;
    // Every part of the verdict; FIsChanged is not compared.
    bool IsSame(const TLogicResult& ALogicResult) const;
};

}  // namespace varnok
