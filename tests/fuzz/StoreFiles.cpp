// The stores' files in the data folder: the stock list and the item caches. The first byte picks the
// store, the rest is its file. What the store reads must survive a save and a second reading: the
// same elements, in the same form.
#include <functional>
#include <string>
#include <vector>

#include "FuzzKit.h"
#include "datastore/DailySPItems.h"
#include "datastore/DataItems.h"
#include "datastore/LogicItems.h"
#include "datastore/SPItems.h"
#include "datastore/StockItems.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// One store's operations behind a common shape, so that the target runs the same steps whatever
// the store's class and argument lists are.
struct TStoreFile {
    const char* Name;
    std::function<std::string()> FileName;
    std::function<void()> Clear;
    std::function<void()> Load;
    std::function<void()> Save;
    std::function<TJson()> Snapshot;
};

// Keeps the accessor's pointer, not a store: building the entry calls nothing, and each lambda
// fetches the store when it runs.
template <class S>
TStoreFile CacheOf(const char* AName, S& (*AStore)()) {
    return {AName,
            [AStore] { return AStore().FileName(); },
            [AStore] { AStore().Clear(true); },
            [AStore] { AStore().Load(); },
            [AStore] { AStore().Save(true); },
            [AStore] { return AStore().ToJA(); }};
}

// The order is part of the input format, since the first byte modulo the table's size picks the
// entry: with nine entries, byte 20 gives 2, "DailySP". Adding or moving an entry sends saved
// inputs to other stores. The first two are written out because their calls differ from those
// CacheOf makes.
const std::vector<TStoreFile>& Stores() {
    static const std::vector<TStoreFile> stores = {
        {"stocks", [] { return StockItems().FileName(); }, [] { StockItems().Clear(); },
         [] { StockItems().Load(); }, [] { StockItems().Save(); }, [] { return StockItems().ToJA(); }},
        {"sp", [] { return SPItems().FileName(); }, [] { SPItems().Clear(); }, [] { SPItems().Load(); },
         [] { SPItems().CheckSave(true); },
         [] {
             TJson ja;
             SPItems().ToJA(ja);
             return ja;
         }},
        CacheOf("DailySP", &DailySPItems),
        CacheOf("DailyJisuSP", &DailyJisuSPItems),
        CacheOf("VPLogic", &VPLogicItems),
        CacheOf("SPLogic", &SPLogicItems),
        CacheOf("CRRankLogic", &CRRankLogicItems),
        CacheOf("StockScoreTotal", &StockScoreTotalItems),
        CacheOf("PcAd", &PcAdItems),
    };
    return stores;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] { Stores(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    // Without a first byte there is no store to pick, and ASize - 1 would wrap around.
    if (ASize == 0) return 0;
    const TStoreFile& store = Stores()[AData[0] % Stores().size()];
    // The stores outlive a single input, so elements left from an earlier one must go before the
    // file is loaded.
    store.Clear();
    testkit::WriteFile(store.FileName(), fuzz::Text(AData + 1, ASize - 1));
    store.Load();
    const TJson first = store.Snapshot();
    store.Save();
    // Emptied between the save and the second load, so that the elements compared come from the
    // saved file and not from what was still in memory.
    store.Clear();
    store.Load();
    fuzz::Require(store.Snapshot() == first,
                  std::string(store.Name) + ": a save and a reading changed the elements");
    store.Clear();
    fuzz::ProcessEvents();
    return 0;
}
