#pragma once
// Price steps of the Korean exchange. The exchange stand-in is its own product and carries its own
// table: the program's broker layer never links it.

#include <cstdint>

namespace varnok::exchange {

// The price step for a price (0 below zero).
int64_t TickSize(int64_t APrice);
// The nearest valid price at or below / at or above APrice.
int64_t AlignDown(int64_t APrice);
int64_t AlignUp(int64_t APrice);
// APrice moved by whole steps; every step takes the step of the band it leaves, so a walk down from a
// band's lower edge uses the lower band's step.
int64_t MoveTicks(int64_t APrice, int ATicks);
bool IsOnTick(int64_t APrice);
// The daily limits around a base price: 30 % either side, on valid steps inside the range.
void DailyLimits(int64_t ABase, int64_t& AUpper, int64_t& ALower);

}  // namespace varnok::exchange
