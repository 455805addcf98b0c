#pragma once
// The one owner of the process-wide stores, item lists and sessions. Each object is made on its
// first use through its accessor and lives until its context ends; a context ends its objects the
// newest first, so an object never outlives one it was built on. The program has one context, ended
// before the log stops; a test installs a fresh one around each case.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnok {

// A type that declares `static constexpr bool kHiddenWhileEnding = true;` is out of reach (Find and
// ContextExisting give null) from the moment its context starts ending it: a thread of its own that
// asks for it while its destructor runs gets nothing rather than a half-destroyed object.
template <class T, class = void>
struct TContextHidesWhileEnding : std::false_type {};
template <class T>
struct TContextHidesWhileEnding<T, std::void_t<decltype(T::kHiddenWhileEnding)>>
    : std::bool_constant<T::kHiddenWhileEnding> {};

class TProcessContext {
  public:
    TProcessContext() = default;
    ~TProcessContext();
    TProcessContext(const TProcessContext&) = delete;
    TProcessContext& operator=(const TProcessContext&) = delete;

    // The object of type T under AKey (several objects of one type take several keys), made from
    // AArgs on the first call.
    template <class T, auto AKey = 0, class... A>
    T& Get(A&&... AArgs) {
        const size_t slot = SlotOf<T, AKey>();
        if (void* p = FSlots[slot].load(std::memory_order_acquire)) return *static_cast<T*>(p);
        std::lock_guard<std::recursive_mutex> g(FLock);
        if (void* p = FSlots[slot].load(std::memory_order_acquire)) return *static_cast<T*>(p);
        auto made = std::make_unique<T>(std::forward<A>(AArgs)...);
        T& ref = *made;
        Adopt(
            slot, made.release(), [](void* AObject) { delete static_cast<T*>(AObject); },
            TContextHidesWhileEnding<T>::value);
        return ref;
    }

    // The object of type T under AKey when it has been made, else null (nothing is made).
    template <class T, auto AKey = 0>
    T* Find() const {
        return static_cast<T*>(FSlots[SlotOf<T, AKey>()].load(std::memory_order_acquire));
    }

    // Ends every object, the newest first. An object that a destructor asks for again is made
    // again and ended in its turn.
    void Clear();

    // How many objects the context holds.
    size_t Count() const;

  private:
    using TDestroy = void (*)(void*);
    static constexpr size_t kMaxSlots = 512;

    template <class T, auto AKey>
    static size_t SlotOf() {
        static const size_t slot = NewSlot();
        return slot;
    }
    static size_t NewSlot();
    void Adopt(size_t ASlot, void* AObject, TDestroy ADestroy, bool AHiddenWhileEnding);

    struct TOwned {
        size_t Slot;
        void* Object;
        TDestroy Destroy;
        bool HiddenWhileEnding;
    };

    std::array<std::atomic<void*>, kMaxSlots> FSlots{};
    mutable std::recursive_mutex FLock;
    std::vector<TOwned> FOwned;  // in the order made
};

// The context the accessors forward to: the installed one, else the program's own (made on first use).
TProcessContext& CurrentContext();

// Ends the program's own context (its objects the newest first). The program calls it before the log
// stops and while the application object still exists; later uses make a new one.
void EndProcessContext();

// Installs a fresh context while it lives; its objects end before the previous context returns.
class TContextScope {
  public:
    TContextScope();
    ~TContextScope();
    TContextScope(const TContextScope&) = delete;
    TContextScope& operator=(const TContextScope&) = delete;
    TProcessContext& Context() { return *FContext; }

  private:
    std::unique_ptr<TProcessContext> FContext;
    TProcessContext* FPrevious;
};

// What an accessor returns: the current context's object of type T (under AKey).
template <class T, auto AKey = 0, class... A>
T& ContextOwned(A&&... AArgs) {
    return CurrentContext().Get<T, AKey>(std::forward<A>(AArgs)...);
}

// The current context's object of type T when it exists, else null: for a component that lets go of
// another while the context ends and must not make it again.
template <class T, auto AKey = 0>
T* ContextExisting() {
    return CurrentContext().Find<T, AKey>();
}

}  // namespace varnok
