// The context owns the process-wide objects: made on first use, one per type and key, ended the
// newest first, and a fresh context sees none of the previous one's objects.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/ProcessContext.h"

using namespace varnok;

namespace {

std::vector<std::string> gEnded;

struct Older {
    ~Older() { gEnded.push_back("older"); }
    int Value = 0;
};

// Built on Older, so Older is made first and must end last.
struct Newer {
    Newer() { ContextOwned<Older>().Value = 7; }
    ~Newer() { gEnded.push_back("newer:" + std::to_string(ContextOwned<Older>().Value)); }
};

struct Named {
    explicit Named(std::string AName) : Name(std::move(AName)) {}
    ~Named() { gEnded.push_back(Name); }
    std::string Name;
};

}  // namespace

TEST(ProcessContextTest, MakesOnFirstUseAndEndsNewestFirst) {
    gEnded.clear();
    {
        TContextScope scope;
        Newer& newer = ContextOwned<Newer>();
        EXPECT_EQ(&newer, &ContextOwned<Newer>());
        EXPECT_EQ(ContextOwned<Older>().Value, 7);
        ContextOwned<Named, 1>("first");
        ContextOwned<Named, 2>("second");
        EXPECT_EQ((ContextOwned<Named, 1>("ignored").Name), "first");
        EXPECT_EQ(scope.Context().Count(), 4u);
    }
    // Newer still reads Older while it ends.
    EXPECT_EQ(gEnded, (std::vector<std::string>{"second", "first", "newer:7", "older"}));
}

TEST(ProcessContextTest, AFreshContextHidesThePreviousOnesObjects) {
    gEnded.clear();
    TContextScope outer;
    ContextOwned<Older>().Value = 1;
    {
        TContextScope inner;
        EXPECT_EQ(ContextOwned<Older>().Value, 0);
        ContextOwned<Older>().Value = 2;
    }
    EXPECT_EQ(gEnded, std::vector<std::string>{"older"});
    EXPECT_EQ(ContextOwned<Older>().Value, 1);
}

namespace {

// A session whose own thread asks the context for it, as the broker host's threads do: the
// destructor lets the thread ask once more and waits for its answer.
struct Session {
    static constexpr bool kHiddenWhileEnding = true;
    ~Session() {
        std::thread asker([this] { SeenWhileEnding = ContextExisting<Session>(); });
        asker.join();
        gSeenWhileEnding = SeenWhileEnding;
        gSelfSeen = ContextExisting<Session>();
    }
    Session* SeenWhileEnding = reinterpret_cast<Session*>(1);
    static inline Session* gSeenWhileEnding = nullptr;
    static inline Session* gSelfSeen = nullptr;
};

// A plain object stays reachable while it ends (a destructor may still read its own store).
struct Plain {
    ~Plain() { gSeen = ContextExisting<Plain>(); }
    static inline Plain* gSeen = nullptr;
};

}  // namespace

TEST(ProcessContextTest, AnObjectHiddenWhileEndingIsOutOfReachOfItsThreads) {
    Session::gSeenWhileEnding = reinterpret_cast<Session*>(1);
    Session::gSelfSeen = reinterpret_cast<Session*>(1);
    Plain* plain = nullptr;
    {
        TContextScope scope;
        plain = &ContextOwned<Plain>();
        Session& session = ContextOwned<Session>();
        // Found from any thread while it lives.
        Session* fromThread = nullptr;
        std::thread([&] { fromThread = ContextExisting<Session>(); }).join();
        EXPECT_EQ(fromThread, &session);
    }
    EXPECT_EQ(Session::gSeenWhileEnding, nullptr) << "a thread asking during destruction gets null";
    EXPECT_EQ(Session::gSelfSeen, nullptr);
    EXPECT_EQ(Plain::gSeen, plain);
}
