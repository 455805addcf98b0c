/*
 * Converts a stock's verdict between its five-number JSON array and typed bit sets, and turns
 * those sets into caption text for the screens. The caption functions share one template that
 * walks the mask bit by bit, with the bit number as index into a table. Reading also records
 * whether the new verdict differs from the one held before.
 */
#include "datastore/LogicTypes.h"

#include "foundation/RecordUtil.h"

namespace varnok {

namespace {

// The position in each caption table is the ordinal of the enumeration value, so a value added or
// moved in LogicTypes.h needs the same change here.
const char* const kFilterCaptions[] = {"",        "급소0",    "급소1",    "급소2", "급소3",
                                       "급소4",   "급소5_26", "급소5_52", "급소6"};
const char* const kCondExitCaptions[] = {"급소1",    "급소2", "급소3", "급소4", "급소5_26",
                                         "급소5_52", "급소6", "급소7", "급소8"};
const char* const kExcludeCaptions[] = {"",         "상태",       "검색",     "양봉",     "순매수",  "시총",
                                        "연속적자", "블랙리스트", "외기수급", "등락률<10", "등락률>0"};
const char* const kWhiteListCaptions[] = {"연속적자", "", "", "", "", "", "", "", ""};

// The filter mask 6 has bits 1 and 2 set and gives "급소0|급소1"; the white-list mask 3 gives "연속적자|",
// as its second caption is empty. Bits at or above N have no caption and are skipped, though they
// stay in the mask.
template <size_t N>
std::string SetToText(uint16_t AMask, const char* const (&ACaptions)[N]) {
    std::string result;
    for (size_t k = 0; k < N; ++k) {
        if (!((AMask >> k) & 1u)) continue;
        if (result.empty())
            result = ACaptions[k];
        else
            result += std::string("|") + ACaptions[k];
    }
    return result;
}

}  // namespace

std::string FilterTypesToText(TFilterTypes ATypes) {
    return SetToText(ATypes.Mask(), kFilterCaptions);
}

std::string CondExitTypesToText(TCondExitTypes ATypes) {
    return SetToText(ATypes.Mask(), kCondExitCaptions);
}

std::string ExcludeTypesToText(TExcludeTypes ATypes) {
    return SetToText(ATypes.Mask(), kExcludeCaptions);
}

std::string WhiteListTypesToText(TWhiteListTypes ATypes) {
    return SetToText(ATypes.Mask(), kWhiteListCaptions);
}

void TLogicResult::FromJA(const TJson& AJA) {
    // FIsChanged also keeps its value here, so after a short array it still describes the reading
    // before.
    if (JA::Count(AJA) < 5) return;
    const auto filter = TFilterTypes::FromMask(static_cast<uint16_t>(JA::I(AJA, 0)));
    const auto exclude = TExcludeTypes::FromMask(static_cast<uint16_t>(JA::I(AJA, 1)));
    const auto condExit = TCondExitTypes::FromMask(static_cast<uint16_t>(JA::I(AJA, 2)));
    const auto whiteList = TWhiteListTypes::FromMask(static_cast<uint16_t>(JA::I(AJA, 3)));
    const bool visible = static_cast<uint8_t>(JA::I(AJA, 4)) != 0;
    // The comparison has to come before the assignments below, which overwrite the old verdict.
    FIsChanged = !(filter == FFilterTypes && exclude == FExcludeTypes && condExit == FCondExitTypes &&
                   whiteList == FWhiteListTypes && visible == FIsVisible);
    FFilterTypes = filter;
    FExcludeTypes = exclude;
    FCondExitTypes = condExit;
    FWhiteListTypes = whiteList;
    FIsVisible = visible;
}

void TLogicResult::ToJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    AJA.push_back(FFilterTypes.Mask());
    AJA.push_back(FExcludeTypes.Mask());
    AJA.push_back(FCondExitTypes.Mask());
    AJA.push_back(FWhiteListTypes.Mask());
    AJA.push_back(FIsVisible ? 1 : 0);
}

bool TLogicResult::IsSame(const TLogicResult& ALogicResult) const {
    return FIsVisible == ALogicResult.FIsVisible && FFilterTypes == ALogicResult.FFilterTypes &&
           FExcludeTypes == ALogicResult.FExcludeTypes && FWhiteListTypes == ALogicResult.FWhiteListTypes &&
           FCondExitTypes == ALogicResult.FCondExitTypes;
}

}  // namespace varnok
