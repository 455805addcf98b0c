// The upkeep the three server links share: the connect time-out, the heartbeat with its awaited sign
// of life, the next attempt once or every interval, and the channel registry subscribed again at every
// connect. The links' own tests run it against real servers; these pin the part itself.
#include <gtest/gtest.h>

#include <QTimer>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/Kit.h"
#include "sessions/LinkUpkeep.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// Counts what the upkeep calls back.
struct Recorder {
    TLinkUpkeepTimings Timings;
    TLinkUpkeep Upkeep;
    std::map<std::string, int> Count;

    explicit Recorder(TLinkUpkeepTimings ATimings, TReconnectMode AMode = TReconnectMode::rmOnce)
        : Timings(ATimings), Upkeep(Timings, AMode) {
        Upkeep.OnConnectTimeout = [this] { ++Count["timeout"]; };
        Upkeep.OnHeartBeat = [this] { ++Count["heartbeat"]; };
        Upkeep.OnHeartBeatTimeout = [this] { ++Count["dead"]; };
        Upkeep.OnReconnect = [this] { ++Count["reconnect"]; };
    }
};

// Runs the loop until a timer of AMs has fired: whatever was due before it has had its turn.
void RunPast(int AMs) {
    bool fired = false;
    QTimer::singleShot(AMs, [&fired] { fired = true; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return fired; }));
}

constexpr int kLong = 600000;  // never reached within a test

}  // namespace

TEST(LinkUpkeepTest, AnAttemptHasItsTimeUnlessAnsweredConnectedOrEnded) {
    struct Case {
        const char* Name;
        void (TLinkUpkeep::*After)();  // nullptr: the attempt is left alone
        int TimeOuts;
    };
    const Case cases[] = {
        {"left alone", nullptr, 1},
        {"answered", &TLinkUpkeep::AttemptAnswered, 0},
        {"connected", &TLinkUpkeep::Connected, 0},
        {"ended", &TLinkUpkeep::AttemptEnded, 0},
        {"stopped", &TLinkUpkeep::StopAll, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Recorder r({.ConnectTimeoutMs = 20,
                    .HeartBeatIntervalMs = 0,
                    .HeartBeatTimeoutMs = 0,
                    .ReconnectIntervalMs = kLong});
        r.Upkeep.AttemptStarted();
        if (c.After) (r.Upkeep.*c.After)();
        RunPast(200);
        EXPECT_EQ(r.Count["timeout"], c.TimeOuts);
        EXPECT_EQ(r.Count["heartbeat"], 0);
    }
}

// At the time-out, a handshake under way gets the reconnect interval more, once an attempt; an attempt
// that got nowhere gets none, and the next attempt may have its own.
TEST(LinkUpkeepTest, AHandshakeUnderWayGetsOneGraceAnAttempt) {
    Recorder r({.ConnectTimeoutMs = 20,
                .HeartBeatIntervalMs = 0,
                .HeartBeatTimeoutMs = 0,
                .ReconnectIntervalMs = 50});
    const auto timeOuts = [&](int AWanted) {
        return ProcessEventsUntil([&] { return r.Count["timeout"] >= AWanted; }) &&
               r.Count["timeout"] == AWanted;
    };
    r.Upkeep.AttemptStarted();
    ASSERT_TRUE(timeOuts(1));
    EXPECT_FALSE(r.Upkeep.GraceForHandshake(false)) << "got nowhere";
    EXPECT_TRUE(r.Upkeep.GraceForHandshake(true));
    ASSERT_TRUE(timeOuts(2)) << "the grace runs out in its turn";
    EXPECT_FALSE(r.Upkeep.GraceForHandshake(true)) << "once an attempt";

    r.Upkeep.AttemptStarted();
    ASSERT_TRUE(timeOuts(3));
    EXPECT_TRUE(r.Upkeep.GraceForHandshake(true));
    r.Upkeep.AttemptEnded();
    RunPast(200);
    EXPECT_EQ(r.Count["timeout"], 3) << "an attempt that ended in its grace has no time-out";
}

TEST(LinkUpkeepTest, AHeartBeatWithoutASignOfLifeTakesTheLinkForDead) {
    Recorder r({.ConnectTimeoutMs = kLong,
                .HeartBeatIntervalMs = 20,
                .HeartBeatTimeoutMs = 60,
                .ReconnectIntervalMs = kLong});
    // Every heartbeat goes out, but nothing comes back: the answer awaited since the first is not put
    // off by the later ones.
    r.Upkeep.OnHeartBeat = [&] {
        ++r.Count["heartbeat"];
        r.Upkeep.HeartBeatSent();
    };
    r.Upkeep.OnHeartBeatTimeout = [&] {
        ++r.Count["dead"];
        r.Upkeep.AttemptEnded();
    };
    r.Upkeep.Connected();
    ASSERT_TRUE(ProcessEventsUntil([&] { return r.Count["dead"] > 0; }));
    EXPECT_GE(r.Count["heartbeat"], 2);
    const int beats = r.Count["heartbeat"];
    RunPast(200);
    EXPECT_EQ(r.Count["heartbeat"], beats) << "the ended connection beats no more";
    EXPECT_EQ(r.Count["dead"], 1);
}

TEST(LinkUpkeepTest, ASignOfLifeKeepsTheLinkAliveAndNoIntervalMeansNoHeartBeat) {
    Recorder answered({.ConnectTimeoutMs = kLong,
                       .HeartBeatIntervalMs = 10,
                       .HeartBeatTimeoutMs = 30,
                       .ReconnectIntervalMs = kLong});
    answered.Upkeep.OnHeartBeat = [&] {
        ++answered.Count["heartbeat"];
        answered.Upkeep.HeartBeatSent();
        answered.Upkeep.SignOfLife();
    };
    answered.Upkeep.Connected();
    ASSERT_TRUE(ProcessEventsUntil([&] { return answered.Count["heartbeat"] >= 8; }));
    EXPECT_EQ(answered.Count["dead"], 0);

    // A link whose library keeps the connection alive: no heartbeat, nothing awaited.
    Recorder none({.ConnectTimeoutMs = kLong,
                   .HeartBeatIntervalMs = 0,
                   .HeartBeatTimeoutMs = 0,
                   .ReconnectIntervalMs = kLong});
    none.Upkeep.Connected();
    none.Upkeep.HeartBeatSent();
    RunPast(100);
    EXPECT_EQ(none.Count["heartbeat"], 0);
    EXPECT_EQ(none.Count["dead"], 0);
}

TEST(LinkUpkeepTest, TheNextAttemptComesOnceOrEveryIntervalUntilCancelled) {
    const TLinkUpkeepTimings timings{.ConnectTimeoutMs = kLong,
                                     .HeartBeatIntervalMs = 0,
                                     .HeartBeatTimeoutMs = 0,
                                     .ReconnectIntervalMs = 10};
    Recorder once(timings, TReconnectMode::rmOnce);
    once.Upkeep.ScheduleReconnect();
    once.Upkeep.ScheduleReconnect();  // already scheduled: still one attempt
    EXPECT_TRUE(once.Upkeep.ReconnectScheduled());
    RunPast(200);
    EXPECT_EQ(once.Count["reconnect"], 1);
    EXPECT_FALSE(once.Upkeep.ReconnectScheduled());

    Recorder watchdog(timings, TReconnectMode::rmRepeat);
    watchdog.Upkeep.ScheduleReconnect();
    ASSERT_TRUE(ProcessEventsUntil([&] { return watchdog.Count["reconnect"] >= 3; }));
    EXPECT_TRUE(watchdog.Upkeep.ReconnectScheduled());
    // Ending a connection or attempt leaves the watchdog running; cancelling stops it.
    watchdog.Upkeep.AttemptEnded();
    EXPECT_TRUE(watchdog.Upkeep.ReconnectScheduled());
    watchdog.Upkeep.CancelReconnect();
    const int attempts = watchdog.Count["reconnect"];
    RunPast(100);
    EXPECT_EQ(watchdog.Count["reconnect"], attempts);
}

TEST(LinkUpkeepTest, ANewIntervalRestartsOnlyAScheduledAttempt) {
    Recorder r({.ConnectTimeoutMs = kLong,
                .HeartBeatIntervalMs = 0,
                .HeartBeatTimeoutMs = 0,
                .ReconnectIntervalMs = kLong},
               TReconnectMode::rmRepeat);
    r.Timings.ReconnectIntervalMs = 10;
    r.Upkeep.ReconnectIntervalChanged();
    EXPECT_FALSE(r.Upkeep.ReconnectScheduled());

    r.Timings.ReconnectIntervalMs = kLong;
    r.Upkeep.ScheduleReconnect();
    r.Timings.ReconnectIntervalMs = 10;
    r.Upkeep.ReconnectIntervalChanged();
    EXPECT_TRUE(ProcessEventsUntil([&] { return r.Count["reconnect"] > 0; }));
}

TEST(LinkUpkeepTest, TheRegistryAnnouncesChangesAndWalksFromTheNewestId) {
    TClientChannel channels;
    std::vector<std::string> changes;
    channels.OnChange = [&](const std::string& AId, TClientChannelChangeAction AAction) {
        changes.push_back((AAction == TClientChannelChangeAction::caAdd ? "+" : "-") + AId);
    };
    for (const char* id : {"A", "B", "C", "B"}) channels.Add(id);
    channels.Remove("X");
    EXPECT_EQ(changes, (std::vector<std::string>{"+A", "+B", "+C"}));
    EXPECT_EQ(channels.List(), (std::vector<std::string>{"A", "B", "C"}));

    // A subscription that raises takes its id out of the registry; the walk goes on.
    std::vector<std::string> walked;
    channels.Iterate([&](const std::string& AId, bool&) {
        walked.push_back(AId);
        if (AId == "B") throw std::runtime_error("cannot subscribe");
    });
    EXPECT_EQ(walked, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(channels.List(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(changes.back(), "-B");

    walked.clear();
    channels.Iterate([&](const std::string& AId, bool& AStop) {
        walked.push_back(AId);
        AStop = true;
    });
    EXPECT_EQ(walked, (std::vector<std::string>{"C"}));

    changes.clear();
    channels.Clear();
    EXPECT_EQ(changes, (std::vector<std::string>{"-C", "-A"}));
    EXPECT_EQ(channels.Count(), 0u);
    EXPECT_FALSE(channels.Exists("A"));
}
