#pragma once
// An installed interface with a logging stand-in. A lower layer asks for a service that a higher one
// (the shell, a screen layer, a test) installs; until one is installed, a stand-in answers (it logs
// what it was asked, or does the plain thing). The installed state belongs to the process context, so
// a fresh context starts with nothing installed, and the test kit can tell a test that leaves a
// service installed behind.
//
// A hook is one line beside its interface:
//
//     class TLoggingMessageDialogs final : public IMessageDialogs {
//       public:
//         static constexpr char kHookName[] = "message dialogs";   // how the test kit names it
//         int MessageDlg(...) override;                            // logs the box's text
//     };
//     using TMessageDialogsHook = THook<IMessageDialogs, TLoggingMessageDialogs>;
//
//     TMessageDialogsHook::Get().MessageDlg(...);          // the shell's boxes, else the stand-in
//     TMessageDialogsHook::Install(&dialogs);              // the caller keeps it alive; null removes it
//     TInstallScope<TMessageDialogsHook> scope(recorder);  // a test's: installed while the scope lives
//
// A hook may also hold a function instead of an interface (THook<std::function<void(int)>, TStandIn>,
// the stand-in then being callable with the same arguments; Get() gives the installed function, else
// one that calls the stand-in), or a service it keeps alive (THook<std::shared_ptr<I>, TStandIn>).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/ProcessContext.h"

namespace varnok {

// Notes that the hook AName still held a borrowed service when its context ended: whoever installed
// it did not take it back (a shared service is the context's own and is never noted).
void NoteHookLeftInstalled(const char* AName);
// The hooks noted since the last call, taken (the test kit fails a case that left one).
std::vector<std::string> TakeHooksLeftInstalled();

template <class TValue, class TStandIn>
class THook;

// A hook holding an interface pointer.
template <class I, class TStandIn>
class THook {
    static_assert(std::is_base_of_v<I, TStandIn>, "the stand-in implements the interface");

  public:
    using TValue = I*;

    // The installed service, else the stand-in. Any thread.
    static I& Get() {
        TSlot& slot = ContextOwned<TSlot>();
        I* installed = slot.Installed.load(std::memory_order_acquire);
        return installed ? *installed : slot.StandIn;
    }
    // The installed service, or null (the stand-in is not made).
    static I* Installed() {
        const TSlot* slot = ContextExisting<TSlot>();
        return slot ? slot->Installed.load(std::memory_order_acquire) : nullptr;
    }
    // Installs AService (null removes it) and gives the one installed before. The caller keeps the
    // service alive while it is installed.
    static I* Install(I* AService) {
        return ContextOwned<TSlot>().Installed.exchange(AService, std::memory_order_acq_rel);
    }

  private:
    struct TSlot {
        ~TSlot() {
            if (Installed.load()) NoteHookLeftInstalled(TStandIn::kHookName);
        }
        std::atomic<I*> Installed{nullptr};
        TStandIn StandIn;
    };
};

// A hook holding a function.
template <class R, class... A, class TStandIn>
class THook<std::function<R(A...)>, TStandIn> {
  public:
    using TValue = std::function<R(A...)>;

    // The installed function, else one that calls the stand-in. Any thread.
    static TValue Get() {
        if (TValue installed = Installed()) return installed;
        return [](A... AArgs) -> R { return TStandIn{}(std::forward<A>(AArgs)...); };
    }
    // The installed function, or an empty one.
    static TValue Installed() {
        const TSlot* slot = ContextExisting<TSlot>();
        if (!slot) return {};
        std::lock_guard<std::mutex> g(slot->Lock);
        return slot->Installed;
    }
    // Installs AFunction (an empty one removes it) and gives the one installed before.
    static TValue Install(TValue AFunction) {
        TSlot& slot = ContextOwned<TSlot>();
        std::lock_guard<std::mutex> g(slot.Lock);
        std::swap(slot.Installed, AFunction);
        return AFunction;
    }

  private:
    struct TSlot {
        ~TSlot() {
            if (Installed) NoteHookLeftInstalled(TStandIn::kHookName);
        }
        mutable std::mutex Lock;
        TValue Installed;
    };
};

// A hook holding a shared service: the context keeps the installed one alive.
template <class I, class TStandIn>
class THook<std::shared_ptr<I>, TStandIn> {
    static_assert(std::is_base_of_v<I, TStandIn>, "the stand-in implements the interface");

  public:
    using TValue = std::shared_ptr<I>;

    // The installed service, else the stand-in. Any thread.
    static TValue Get() {
        TSlot& slot = ContextOwned<TSlot>();
        std::lock_guard<std::mutex> g(slot.Lock);
        if (slot.Installed) return slot.Installed;
        if (!slot.StandIn) slot.StandIn = std::make_shared<TStandIn>();
        return slot.StandIn;
    }
    // The installed service, or null.
    static TValue Installed() {
        TSlot* slot = ContextExisting<TSlot>();
        if (!slot) return nullptr;
        std::lock_guard<std::mutex> g(slot->Lock);
        return slot->Installed;
    }
    // Installs AService (null removes it) and gives the one installed before.
    static TValue Install(TValue AService) {
        TSlot& slot = ContextOwned<TSlot>();
        std::lock_guard<std::mutex> g(slot.Lock);
        std::swap(slot.Installed, AService);
        return AService;
    }

  private:
    struct TSlot {
        std::mutex Lock;
        TValue Installed;
        TValue StandIn;
    };
};

// Installs a service while it lives and puts back the one installed before.
template <class THookType>
class TInstallScope {
  public:
    template <class V>
    explicit TInstallScope(V&& AService) : FPrevious(THookType::Install(Value(std::forward<V>(AService)))) {}
    ~TInstallScope() { THookType::Install(std::move(FPrevious)); }
    TInstallScope(const TInstallScope&) = delete;
    TInstallScope& operator=(const TInstallScope&) = delete;

  private:
    using TValue = typename THookType::TValue;
    template <class V>
    static TValue Value(V&& AService) {
        // An interface hook takes the service by reference or by pointer.
        if constexpr (std::is_pointer_v<TValue> && !std::is_pointer_v<std::decay_t<V>> &&
                      !std::is_null_pointer_v<std::decay_t<V>>)
            return &AService;
        else
            return TValue(std::forward<V>(AService));
    }
    TValue FPrevious;
};

}  // namespace varnok
