// An installed hook: the stand-in answers until a service is installed, the installed state is the
// context's, and a hook left holding a borrowed service when its context ends is noted.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/InstalledHook.h"
#include "foundation/ProcessContext.h"

using namespace varnok;

namespace {

class IGreeter {
  public:
    virtual ~IGreeter() = default;
    virtual std::string Greet() = 0;
};

struct TStandInGreeter final : IGreeter {
    static constexpr char kHookName[] = "greeter";
    std::string Greet() override { return "stand-in"; }
};

struct TNamedGreeter final : IGreeter {
    explicit TNamedGreeter(std::string AName) : Name(std::move(AName)) {}
    std::string Greet() override { return Name; }
    std::string Name;
};

using TGreeterHook = THook<IGreeter, TStandInGreeter>;

struct TStandInCounter {
    static constexpr char kHookName[] = "counter";
    int operator()(int AValue) const { return -AValue; }
};
using TCounterHook = THook<std::function<int(int)>, TStandInCounter>;

using TSharedGreeterHook = THook<std::shared_ptr<IGreeter>, TStandInGreeter>;

}  // namespace

TEST(InstalledHookTest, TheStandInAnswersUntilAServiceIsInstalledAndAScopePutsThePreviousBack) {
    TContextScope context;
    EXPECT_EQ(TGreeterHook::Get().Greet(), "stand-in");
    EXPECT_EQ(TGreeterHook::Installed(), nullptr);
    TNamedGreeter outer("outer"), inner("inner");
    {
        TInstallScope<TGreeterHook> outerScope(outer);
        EXPECT_EQ(TGreeterHook::Get().Greet(), "outer");
        {
            // A scope takes a reference or a pointer. It puts back what it found, so nested scopes
            // must end in reverse order.
            TInstallScope<TGreeterHook> innerScope(&inner);
            EXPECT_EQ(TGreeterHook::Get().Greet(), "inner");
        }
        EXPECT_EQ(TGreeterHook::Installed(), &outer);
    }
    EXPECT_EQ(TGreeterHook::Get().Greet(), "stand-in");

    EXPECT_EQ(TCounterHook::Get()(3), -3);
    {
        TInstallScope<TCounterHook> doubled([](int AValue) { return 2 * AValue; });
        EXPECT_EQ(TCounterHook::Get()(3), 6);
    }
    EXPECT_FALSE(TCounterHook::Installed());
    EXPECT_EQ(TCounterHook::Get()(3), -3);
    EXPECT_TRUE(TakeHooksLeftInstalled().empty());
}

TEST(InstalledHookTest, EachContextHasItsOwnAndNotesWhatWasLeftInstalledWhenItEnded) {
    // Drops names noted earlier, so the list compared below holds just what the fresh context
    // leaves.
    TakeHooksLeftInstalled();
    TNamedGreeter outer("outer");
    TContextScope context;
    TGreeterHook::Install(&outer);
    {
        TContextScope fresh;
        EXPECT_EQ(TGreeterHook::Get().Greet(), "stand-in") << "a fresh context starts with nothing installed";
        TNamedGreeter forgotten("forgotten");
        // Declared after fresh, forgotten is destroyed first: the hook then holds a pointer to a
        // dead object, which may be noted but not called.
        TGreeterHook::Install(&forgotten);
        TCounterHook::Install([](int AValue) { return AValue; });
        // A shared service is the context's own: ending with it is no leak.
        TSharedGreeterHook::Install(std::make_shared<TNamedGreeter>("shared"));
        EXPECT_EQ(TSharedGreeterHook::Get()->Greet(), "shared");
    }
    std::vector<std::string> left = TakeHooksLeftInstalled();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"counter", "greeter"}));
    EXPECT_EQ(TGreeterHook::Get().Greet(), "outer") << "the previous context's service is back";
    // Install has no scope to undo it, so the borrowed service is taken out by hand before the
    // context ends.
    TGreeterHook::Install(nullptr);
}
