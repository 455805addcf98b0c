#pragma once
// Small helpers shared by the record units; not part of their public interface.

#include <cstdint>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"

namespace varnok::recordutil {

// AValue cut toward zero to ADigits decimals. A value whose scaled form lies beyond 64-bit integers
// has no fraction left to cut and comes back unchanged, as do NaN and infinities.
double TruncToDigits(double AValue, int ADigits);

// The calendar date of a date-time at 00:00; a value that is no valid date comes back unchanged.
TDateTime SafeDateOf(TDateTime AValue);

// Unix seconds (no zone shift) of a date-time, rounded to the nearest second.
double UnixSeconds(TDateTime AValue);

// Prepares an array to be appended to: a null value becomes an empty array. False when AJA is
// something else than an array, in which case nothing is appended.
bool CanAppend(TJson& AJA);

// |a - b| <= max(min(|a|, |b|) * 1e-12, 1e-12).
bool SameValue(double A, double B);

}  // namespace varnok::recordutil
