#include "foundation/ProcessContext.h"

#include <QCoreApplication>
#include <cstdlib>

namespace varnok {

namespace {

std::atomic<TProcessContext*> gInstalled{nullptr};
std::mutex gProcessLock;
std::unique_ptr<TProcessContext> gProcess;
// gProcess once made, for the accessors' way without the lock: every frame of a market stream goes
// through several accessors, and the lock was a good part of their cost.
std::atomic<TProcessContext*> gProcessMade{nullptr};
bool gPostRoutineAdded = false;

}  // namespace

size_t TProcessContext::NewSlot() {
    static std::atomic<size_t> next{0};
    const size_t slot = next.fetch_add(1);
    // A fixed table keeps lookups free of locks; every accessor takes one slot for the program's life.
    if (slot >= kMaxSlots) std::abort();
    return slot;
}

TProcessContext::~TProcessContext() {
    Clear();
}

void TProcessContext::Adopt(size_t ASlot, void* AObject, TDestroy ADestroy, bool AHiddenWhileEnding) {
    FOwned.push_back(TOwned{ASlot, AObject, ADestroy, AHiddenWhileEnding});
    FSlots[ASlot].store(AObject, std::memory_order_release);
}

void TProcessContext::Clear() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    while (!FOwned.empty()) {
        const TOwned last = FOwned.back();
        FOwned.pop_back();
        // The object stays reachable while its destructor runs, as a static would, unless its type
        // asks to be out of reach first.
        if (last.HiddenWhileEnding) FSlots[last.Slot].store(nullptr, std::memory_order_release);
        last.Destroy(last.Object);
        // Unless a destructor made the type again: that one ends in its turn.
        void* expected = last.Object;
        FSlots[last.Slot].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
}

size_t TProcessContext::Count() const {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return FOwned.size();
}

TProcessContext& CurrentContext() {
    if (TProcessContext* installed = gInstalled.load(std::memory_order_acquire)) return *installed;
    if (TProcessContext* made = gProcessMade.load(std::memory_order_acquire)) return *made;
    std::lock_guard<std::mutex> g(gProcessLock);
    if (!gProcess) {
        gProcess = std::make_unique<TProcessContext>();
        // Objects with sockets and timers must end before the application object does, should the
        // program not have ended them itself.
        if (QCoreApplication::instance() && !gPostRoutineAdded) {
            gPostRoutineAdded = true;
            qAddPostRoutine(EndProcessContext);
        }
        gProcessMade.store(gProcess.get(), std::memory_order_release);
    }
    return *gProcess;
}

void EndProcessContext() {
    std::unique_ptr<TProcessContext> ending;
    {
        std::lock_guard<std::mutex> g(gProcessLock);
        if (!gProcess) return;
        gProcessMade.store(nullptr, std::memory_order_release);
        ending = std::move(gProcess);
        // Destructors that ask for an object reach the ending context, not a new one.
        gProcess.reset(nullptr);
    }
    TProcessContext* previous = gInstalled.exchange(ending.get());
    ending->Clear();
    gInstalled.store(previous == ending.get() ? nullptr : previous);
    ending.reset();
}

TContextScope::TContextScope()
    : FContext(std::make_unique<TProcessContext>()), FPrevious(gInstalled.exchange(FContext.get())) {}

TContextScope::~TContextScope() {
    FContext->Clear();
    gInstalled.store(FPrevious);
}

}  // namespace varnok
