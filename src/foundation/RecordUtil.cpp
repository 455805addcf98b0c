/*
 * Numeric, date and JSON helpers that give back unusable input unchanged or report it, without
 * raising.
 */
#include "foundation/RecordUtil.h"

#include <algorithm>
#include <cmath>

namespace varnok::recordutil {

double TruncToDigits(double AValue, int ADigits) {
    const double p = std::pow(10.0, ADigits);
    const double scaled = AValue * p;
    // Tested before the cast, which is undefined for such values. Otherwise -1.239 at 2 digits
    // becomes -123.9, then -123, then -1.23.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18) return AValue;
    return static_cast<double>(static_cast<int64_t>(scaled)) / p;
}

TDateTime SafeDateOf(TDateTime AValue) {
    // 0001-01-01 .. 9999-12-31
    if (!std::isfinite(AValue) || AValue < -693593.0 || AValue >= 2958466.0) return AValue;
    return DateOf(AValue);
}

double UnixSeconds(TDateTime AValue) {
    return (AValue - kUnixEpochSerial) * 86400.0;
}

bool CanAppend(TJson& AJA) {
    if (AJA.is_null()) AJA = TJson::array();
    return AJA.is_array();
}

bool SameValue(double A, double B) {
    // Relative for large values, with a floor near zero: around 1000000 the tolerance is 0.000001.
    const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
    return std::fabs(A - B) <= tolerance;
}

}  // namespace varnok::recordutil
