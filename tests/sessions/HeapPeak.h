#pragma once
// The most the process's heap grew while a meter lived: bytes allocated less bytes freed, at their
// highest, counted by the sanitizer allocator's hooks. Without AddressSanitizer there is nothing to count
// with, and Counted() says so.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_HEAP_PEAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_HEAP_PEAK_ASAN 1
#endif

#ifdef VARNOK_HEAP_PEAK_ASAN
// The allocator's interface, declared here: GCC ships no header of it, though its runtime has it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*AMalloc)(const volatile void*, size_t),
                                                         void (*AFree)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* APtr);
#endif

namespace varnok::testkit {

class HeapPeakMeter {
  public:
    HeapPeakMeter() {
#ifdef VARNOK_HEAP_PEAK_ASAN
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&Allocated, &Freed) != 0;
        FCounted = installed;
#endif
        Live() = 0;
        Peak() = 0;
        On() = true;
    }
    ~HeapPeakMeter() {
        On() = false;
    }
    HeapPeakMeter(const HeapPeakMeter&) = delete;
    HeapPeakMeter& operator=(const HeapPeakMeter&) = delete;

    bool Counted() const {
        return FCounted;
    }
    // The highest growth so far, in bytes.
    size_t PeakBytes() const {
        return static_cast<size_t>(std::max<int64_t>(0, Peak()));
    }

  private:
    static std::atomic<bool>& On() {
        static std::atomic<bool> on{false};
        return on;
    }
    static std::atomic<int64_t>& Live() {
        static std::atomic<int64_t> live{0};
        return live;
    }
    static std::atomic<int64_t>& Peak() {
        static std::atomic<int64_t> peak{0};
        return peak;
    }
#ifdef VARNOK_HEAP_PEAK_ASAN
    static void Allocated(const volatile void*, size_t ASize) {
        if (!On().load(std::memory_order_relaxed)) return;
        const int64_t live = Live().fetch_add(static_cast<int64_t>(ASize), std::memory_order_relaxed) +
                             static_cast<int64_t>(ASize);
        int64_t peak = Peak().load(std::memory_order_relaxed);
        while (live > peak && !Peak().compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
    static void Freed(const volatile void* APtr) {
        if (!On().load(std::memory_order_relaxed) || !APtr) return;
        Live().fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(APtr)),
                         std::memory_order_relaxed);
    }
#endif

    bool FCounted = false;
};

}  // namespace varnok::testkit
