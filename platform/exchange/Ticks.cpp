/*
 * Prices move in bands, and TickSize picks the step of a band by its first matching upper edge.
 * The other functions round or walk a price with that step.
 */
#include "exchange/Ticks.h"

namespace varnok::exchange {

int64_t TickSize(int64_t APrice) {
    if (APrice < 0) return 0;
    if (APrice < 2000) return 1;
    if (APrice < 5000) return 5;
    if (APrice < 20000) return 10;
    if (APrice < 50000) return 50;
    if (APrice < 200000) return 100;
    if (APrice < 500000) return 500;
    return 1000;
}

int64_t AlignDown(int64_t APrice) {
    const int64_t t = TickSize(APrice);
    return t ? APrice - APrice % t : APrice;
}

int64_t AlignUp(int64_t APrice) {
    const int64_t t = TickSize(APrice);
    if (!t || APrice % t == 0) return APrice;
    const int64_t up = APrice - APrice % t + t;
    return IsOnTick(up) ? up : AlignUp(up);
}

int64_t MoveTicks(int64_t APrice, int ATicks) {
    for (int i = 0; i < (ATicks < 0 ? -ATicks : ATicks); ++i)
        APrice += ATicks > 0 ? TickSize(APrice) : -TickSize(APrice - 1);
    return APrice;
}

bool IsOnTick(int64_t APrice) {
    const int64_t t = TickSize(APrice);
    return t > 0 && APrice % t == 0;
}

void DailyLimits(int64_t ABase, int64_t& AUpper, int64_t& ALower) {
    AUpper = AlignDown(ABase * 13 / 10);
    // The + 9 rounds up: base 1001 gives 7016 / 10 = 701, not 700.
    ALower = AlignUp((ABase * 7 + 9) / 10);
}

}  // namespace varnok::exchange
