// The test kit's fresh context: its leak check fails a case that leaves a hub subscriber or an
// installed hook behind, and passes one that cleans up after itself.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "foundation/InstalledHook.h"
#include "foundation/MessageManager.h"
#include "foundation/ProcessContext.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

class IProbe {
  public:
    virtual ~IProbe() = default;
};
struct TStandInProbe final : IProbe {
    static constexpr char kHookName[] = "leak probe";
};
using TProbeHook = THook<IProbe, TStandInProbe>;

using TMsgPing = TMessage<int>;

struct TLeaks {
    bool Subscriber = false;
    bool Hook = false;
};

// What outlives the case's context: a subscriber kept by something the context does not own.
std::optional<TMessageSubscription> gLeakedSubscription;
TStandInProbe gProbe;

// One case of the kit: a fresh context, what the case leaves, the listener's check.
bool RunCase(TLeaks ALeaks) {
    testkit::TLeakCheck check;
    {
        TContextScope context;
        // A subscriber and a hook that end with the case are no leak.
        TMessageSubscription local = Subscribe<TMsgPing>([](const void*, const TMsgPing&) {});
        std::optional<TInstallScope<TProbeHook>> scoped;
        if (ALeaks.Hook)
            TProbeHook::Install(&gProbe);
        else
            scoped.emplace(gProbe);
        if (ALeaks.Subscriber) gLeakedSubscription = Subscribe<TMsgPing>([](const void*, const TMsgPing&) {});
    }
    const bool left = check.AfterContextEnded();
    gLeakedSubscription.reset();
    return left;
}

}  // namespace

TEST(FreshContextTest, TheListenerFailsALeakyCase) {
    EXPECT_NONFATAL_FAILURE(RunCase({.Subscriber = true}), "1 hub subscriptions");
    EXPECT_NONFATAL_FAILURE(RunCase({.Hook = true}), "installed hooks (leak probe)");
    EXPECT_NONFATAL_FAILURE(RunCase({.Subscriber = true, .Hook = true}), "left behind");
}

TEST(FreshContextTest, ACaseThatCleansUpPasses) {
    EXPECT_FALSE(RunCase({}));
}

TEST(FreshContextTest, ASubscriptionOutlivingItsHubEndsSafely) {
    std::optional<TMessageSubscription> late;
    int calls = 0;
    {
        TContextScope context;
        late = Subscribe<TMsgPing>([&](const void*, const TMsgPing&) { ++calls; });
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgPing(1));
    }
    // The hub ended first; the subscription still lets go of its entry (no use after free under the
    // sanitizer), and a new hub does not reach it.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgPing(2));
    EXPECT_EQ(calls, 1);
    const int64_t before = TMessageManager::LiveSubscriptions();
    late.reset();
    EXPECT_EQ(TMessageManager::LiveSubscriptions(), before - 1);
}
