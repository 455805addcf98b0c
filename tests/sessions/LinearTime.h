#pragma once
// Whether a link's reading of a frame costs time linear in the frame's size, told by the process's CPU time
// for a wide frame against that for one AFactor times narrower, both read in the same run. CPU time and
// not the wall clock: on a loaded machine the wall clock also counts the time the process waited for a
// core, which no bound foresees (a 6 MB frame took 5 s of wall clock under the sanitizers on a quiet
// machine and 30 s at a load of 40). A ratio and not a bound in milliseconds: the sanitizers, the build and
// the machine slow both frames alike. A reading quadratic in the width costs AFactor² times as much.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <sstream>

namespace varnok::testkit {

// The CPU time the process has used so far, all its threads', in ms.
inline double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How far past AFactor the ratio may go for the machine's noise (a core shared with a busy neighbour, the
// caches, the allocator's first pages): a reading quadratic in the width passes AFactor by AFactor times.
inline constexpr double kLinearSlack = 2.5;

// The CPU time of a wide frame (AWideMs) against that of one AFactor times narrower, read before and after
// it (ANarrowBeforeMs, ANarrowAfterMs; the larger counts, so that a quiet moment for the narrow frame alone
// does not fail the wide one).
inline ::testing::AssertionResult GrowsLinearly(double ANarrowBeforeMs, double AWideMs, double ANarrowAfterMs,
                                                double AFactor) {
    const double narrow = std::max({ANarrowBeforeMs, ANarrowAfterMs, 0.1});
    const double ratio = AWideMs / narrow;
    std::ostringstream words;
    words << "a frame " << AFactor << " times as wide took " << AWideMs << " ms of CPU against " << narrow
          << " ms (" << ANarrowBeforeMs << " before, " << ANarrowAfterMs << " after): " << ratio
          << " times, at most " << kLinearSlack * AFactor;
    if (ratio <= kLinearSlack * AFactor) return ::testing::AssertionSuccess() << words.str();
    return ::testing::AssertionFailure() << words.str();
}

}  // namespace varnok::testkit
