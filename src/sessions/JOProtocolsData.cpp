/*
 * Looks up user captions for the point enumerations in tables indexed by ordinal, and tells real
 * point requests from the none value.
 */
#include "sessions/JOProtocolsData.h"

#include <array>

namespace varnok {

namespace {

template <size_t N>
std::string Caption(const std::array<const char*, N>& ACaptions, int AOrdinal) {
    if (AOrdinal < 0 || static_cast<size_t>(AOrdinal) >= N) return {};
    return ACaptions[static_cast<size_t>(AOrdinal)];
}

}  // namespace

std::string ToString(TPointOpType AValue) {
    // Entries follow the declaration order of TPointOpType: poPay has ordinal 4 and so takes the
    // fifth entry.
    static constexpr std::array<const char*, 6> kCaptions = {"",     "결제 요청", "출금 요청",
                                                             "적립", "결제",      "출금"};
    return Caption(kCaptions, static_cast<int>(AValue));
}

std::string ToString(TPointReqType AValue) {
    static constexpr std::array<const char*, 3> kCaptions = {"", "결제", "출금"};
    return Caption(kCaptions, static_cast<int>(AValue));
}

bool IsValid(TPointReqType AValue) {
    return AValue == TPointReqType::prtPay || AValue == TPointReqType::prtWithdraw;
}

}  // namespace varnok
