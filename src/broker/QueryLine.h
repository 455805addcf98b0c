#pragma once
// The line of the queries a session asks by itself, at a broker that answers its requests in the order
// they came (Vuzizu's library, Kyobo's control): an order handed over behind a whole round of queries
// would wait for every answer of it. The queries go one at a time, the next as the last is answered, so
// that an order pressed meanwhile waits for one answer at most; orders never wait in this line. A query
// whose answer is late may have lost it: past kHoldsLineMs it no longer holds back the next one (it still
// waits for its answer).

#include <cmath>

#include "foundation/Core.h"

namespace varnok {

class TQueryLine {
  public:
    // How many of the session's own queries the broker holds at once, and how long one unanswered holds
    // the line before the next goes beside it.
    static constexpr int kQueriesAtOnce = 1;
    static constexpr int kHoldsLineMs = 1000;

    // A request the broker holds, sent at ASentAt, as seen at ANow.
    void Count(bool AIsOrder, TDateTime ASentAt, TDateTime ANow) {
        if (!AIsOrder && std::llround((ANow - ASentAt) * kMsPerDay) < kHoldsLineMs) ++FHolding;
    }
    // A query went out: it holds the line.
    void Took() { ++FHolding; }
    // Whether another query may go.
    bool Free() const { return FHolding < kQueriesAtOnce; }

  private:
    int FHolding = 0;
};

}  // namespace varnok
