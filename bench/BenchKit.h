#pragma once
// What every benchmark shares: percentiles and means of its samples, its "--name value" arguments, the
// process's CPU time, and the one row a broker that the broker benchmarks print. A header, so that
// each benchmark stays one file and one program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "foundation/OpenApiTypes.h"

namespace varnok::bench {

// The sample at fraction AP (0.5, 0.99, 1 for the largest) of the sorted samples, nearest rank; 0
// when there is none.
inline double Percentile(std::vector<double> AValues, double AP) {
    if (AValues.empty()) return 0;
    std::sort(AValues.begin(), AValues.end());
    const size_t i = std::min(AValues.size() - 1, static_cast<size_t>(AP * (AValues.size() - 1) + 0.5));
    return AValues[i];
}

inline double Mean(const std::vector<double>& AValues) {
    double sum = 0;
    for (double v : AValues) sum += v;
    return AValues.empty() ? 0 : sum / static_cast<double>(AValues.size());
}

// The number after the argument AName ("--orders 200"), ADefault when it is not given.
inline long long ArgValue(int argc, char** argv, const char* AName, long long ADefault) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], AName) == 0) return std::atoll(argv[i + 1]);
    return ADefault;
}

// The process's CPU time (user and system, every thread) in seconds.
inline double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One row a broker, Kiwoom, Kyobo and Vuzizu in turn: ARun measures one, APrint prints its figures
// (without the line's end), then the row names the failure its figures carry, if any. 2 when a broker
// failed, else 0.
template <class TFigures>
int PrintBrokerRows(const std::function<TFigures(TOpenApiType)>& ARun,
                    const std::function<void(const TFigures&)>& APrint) {
    int rc = 0;
    for (TOpenApiType type : {TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo, TOpenApiType::oatVuzizu}) {
        const TFigures f = ARun(type);
        APrint(f);
        if (!f.Failure.empty()) {
            std::printf("  (%s)", f.Failure.c_str());
            rc = 2;
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return rc;
}

}  // namespace varnok::bench
