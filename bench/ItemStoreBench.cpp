// Figures of the item store: a whole refresh of a 2,000-element list and one changed single update.
#include <benchmark/benchmark.h>

#include "foundation/CustomItems.h"

using namespace varnok;

namespace {

struct TBenchRec {
    std::string Code;
    int64_t Price = 0;
    double Rate = 0;
    std::string Name;
};

class TBenchItems : public TCustomItemsWithMsg<TBenchRec> {
  public:
    TBenchItems()
        : TCustomItemsWithMsg<TBenchRec>(
              900, "bench", [](const TBenchRec& r) { return r.Code; },
              [](const TBenchRec& r, TJson& a) {
                  a.push_back(r.Code);
                  a.push_back(r.Price);
                  a.push_back(r.Rate);
                  a.push_back(r.Name);
              },
              [](const TJson& a) {
                  return TBenchRec{JA::S(a, 0), JA::I64(a, 1), JA::D(a, 2), JA::S(a, 3)};
              },
              {},
              [](const TBenchRec& x, const TBenchRec& y) {
                  return x.Code == y.Code && x.Price == y.Price && x.Rate == y.Rate && x.Name == y.Name;
              }) {}
    ~TBenchItems() override { ClearOnDestroy(); }
};

TJson MakeList(int ACount, int64_t APriceBase) {
    TJson list = TJson::array();
    for (int i = 0; i < ACount; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%06d", i);
        list.push_back(TJson::array({code, APriceBase + i, 1.5 * i, "종목" + std::to_string(i)}));
    }
    return list;
}

// The same list again: every element is compared, nothing is reported.
void BM_RefreshUnchanged2000(benchmark::State& AState) {
    TBenchItems store;
    const TJson list = MakeList(2000, 1000);
    store.FromJA(list);
    for (auto _ : AState) store.FromJA(list);
    AState.SetItemsProcessed(AState.iterations() * 2000);
}
BENCHMARK(BM_RefreshUnchanged2000);

// Refreshes that alternate between two lists of 2,000 items.
void RefreshAlternating(benchmark::State& AState, const TJson& AFirst, const TJson& ASecond) {
    TBenchItems store;
    size_t n = 0;
    for (auto _ : AState) store.FromJA(n++ % 2 ? ASecond : AFirst);
    AState.SetItemsProcessed(AState.iterations() * 2000);
}

// Every price differs from the previous refresh: 2,000 update reports per run.
void BM_RefreshAllChanged2000(benchmark::State& AState) {
    RefreshAlternating(AState, MakeList(2000, 1000), MakeList(2000, 2000));
}
BENCHMARK(BM_RefreshAllChanged2000);

// Half of the list replaced: 1,000 removals and 1,000 additions per run.
void BM_RefreshHalfReplaced2000(benchmark::State& AState) {
    TJson shifted = MakeList(3000, 1000);
    shifted.erase(shifted.begin(), shifted.begin() + 1000);
    RefreshAlternating(AState, MakeList(2000, 1000), shifted);
}
BENCHMARK(BM_RefreshHalfReplaced2000);

// One changed record in a store of 2,000.
void BM_AddOrUpdateChanged(benchmark::State& AState) {
    TBenchItems store;
    store.FromJA(MakeList(2000, 1000));
    TBenchRec rec{"001000", 0, 1.0, "종목1000"};
    for (auto _ : AState) {
        ++rec.Price;
        benchmark::DoNotOptimize(store.AddOrUpdate(rec));
    }
}
BENCHMARK(BM_AddOrUpdateChanged);

}  // namespace

BENCHMARK_MAIN();
