/*
 * Checks schedule plans and the events that run them. A plan text is parsed into a TSchedulePlan,
 * which answers what the next matching time after a given one is, and TSchedulers holds named
 * events that call a handler when such a time has come. Most event tests replace the time with a
 * fake clock, advance it and then call Tick, which runs due handlers directly. One test lets the
 * real event loop do the checking instead. The fake clock must exist before events are added,
 * since planned times are counted from Now().
 */
#include <gtest/gtest.h>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/Schedulers.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// Drops the milliseconds, so 00:00:00.020 reads as "00:00:00". The midnight test relies on this.
std::string Text(TDateTime AValue) {
    const TDateTimeParts p = DecodeDateTime(AValue);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return buf;
}

// The next AHowMany planned times after AFrom ("none" once the plan has no more).
std::vector<std::string> NextTimes(const std::string& APlan, TDateTime AFrom, int AHowMany) {
    const TSchedulePlan plan = TSchedulePlan::Parse(APlan);
    std::vector<std::string> times;
    TDateTime at = AFrom;
    for (int i = 0; i < AHowMany; ++i) {
        TDateTime next;
        // False means that the plan has no later time. The list then ends with "none" and may be
        // shorter than AHowMany.
        if (!plan.NextAfter(at, next)) {
            times.push_back("none");
            break;
        }
        times.push_back(Text(next));
        // Each result is the next starting point. This needs NextAfter to be strictly later than
        // its argument, otherwise the same time would repeat.
        at = next;
    }
    return times;
}

}  // namespace

TEST(SchedulePlan, NextTimesTable) {
    // 2024-03-05 is a Tuesday.
    const TDateTime from = EncodeDateTime(2024, 3, 5, 10, 0, 5, 300);
    struct Case {
        const char* Plan;
        std::vector<std::string> Expected;
    };
    // The fields are second, minute, hour, day, month, weekday and year. The start is
    // 10:00:05.300, so second 5 is already past: "5/20" means 5, 25 and 45 and begins with
    // 10:00:25. "8-18/5" gives the hours 8, 13 and 18. When day and weekday are both set, both
    // must match, which is why the 13th combined with weekday 6 first falls in September.
    const Case cases[] = {
        {"*/10 * * * * * *", {"2024-03-05 10:00:10", "2024-03-05 10:00:20", "2024-03-05 10:00:30"}},
        {"*/2 * * * * * *", {"2024-03-05 10:00:06", "2024-03-05 10:00:08", "2024-03-05 10:00:10"}},
        {"0 30 8 * * * *", {"2024-03-06 08:30:00", "2024-03-07 08:30:00"}},
        {"0 0 0 * * * *", {"2024-03-06 00:00:00", "2024-03-07 00:00:00"}},
        {"0 0 0", {"2024-03-06 00:00:00", "2024-03-07 00:00:00"}},  // completed with "*"
        {"15,45 * * * * * *", {"2024-03-05 10:00:15", "2024-03-05 10:00:45", "2024-03-05 10:01:15"}},
        {"5/20 * * * * * *", {"2024-03-05 10:00:25", "2024-03-05 10:00:45", "2024-03-05 10:01:05"}},
        {"0 0 9-10 * * * *", {"2024-03-06 09:00:00", "2024-03-06 10:00:00", "2024-03-07 09:00:00"}},
        {"0 0 8-18/5 * * * *", {"2024-03-05 13:00:00", "2024-03-05 18:00:00", "2024-03-06 08:00:00"}},
        {"0 0 12 * * 2 *", {"2024-03-11 12:00:00", "2024-03-18 12:00:00"}},   // Mondays (Sunday = 1)
        {"0 0 12 13 * 6 *", {"2024-09-13 12:00:00", "2024-12-13 12:00:00"}},  // Friday the 13th
        {"0 0 0 29 2 * *", {"2028-02-29 00:00:00", "2032-02-29 00:00:00"}},
        {"0 0 0 1 1 * 2025", {"2025-01-01 00:00:00", "none"}},
        {"? * * * * * *", {"2024-03-05 10:00:06", "2024-03-05 10:00:07"}},
        {"", {"2024-03-05 10:00:06", "2024-03-05 10:00:07"}},
        {"0  30   8", {"2024-03-06 08:30:00"}},  // runs of blanks
        {"0 75 * * * * *", {"none"}},            // out of range: accepted, never fires
        {"0 0 0 31 2 * *", {"none"}},
        {"0 0 0 1 1 * 1999", {"none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Plan);
        EXPECT_EQ(NextTimes(c.Plan, from, static_cast<int>(c.Expected.size())), c.Expected);
    }
}

TEST(SchedulePlan, RejectedPlans) {
    struct Case {
        const char* Plan;
        bool Conversion;  // EConvertError, else ESchedulePlanError
    };
    // Parts that are not whole numbers, including the empty item in "1,,2", raise EConvertError.
    // Plans made of readable parts but wrong as a whole raise ESchedulePlanError: a step of zero,
    // eight fields, or nothing but question marks.
    const Case cases[] = {
        {"a * * * * * *", true}, {"*/x * * * * * *", true},  {"1-b * * * * * *", true},
        {"1,,2 * * *", true},    {"0 0 8.5", true},          {"? ? ? ? ? ? ?", false},
        {"*/0 * * *", false},    {"0 0 0 * * * * *", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Plan);
        if (c.Conversion) {
            EXPECT_THROW(TSchedulePlan::Parse(c.Plan), EConvertError);
        } else {
            try {
                TSchedulePlan::Parse(c.Plan);
                // Reached only when Parse returns, as a missing exception would otherwise pass
                // unnoticed.
                ADD_FAILURE() << "accepted";
            } catch (const ESchedulePlanError& e) {
                EXPECT_STREQ(e.what(), "Schedule is not in valid CRON format");
            }
        }
    }
    TSchedulers owner;
    EXPECT_THROW(owner.AddScheduler(
                     "bad", "x y z", [](TScheduledEvent&) {}, true),
                 EConvertError);
    EXPECT_EQ(owner.Count(), 0u) << "a rejected plan is not appended";
}

TEST(Schedulers, FiresAtPlannedSecondsOfAFakeClock) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    TSchedulers owner;
    std::vector<int> seconds;
    TScheduledEvent* sender = nullptr;
    // The last argument starts the event at once; with false it stays idle until Run is called.
    const auto ev = owner.AddScheduler(
        "날짜 확인", "*/10 * * * * * *",
        [&](TScheduledEvent& e) {
            sender = &e;
            seconds.push_back(DecodeDateTime(Now()).Second);
        },
        true);
    // The 61 steps cover 10:00:01 to 10:01:01, so the plan is due at 10, 20, 30, 40 and 50 and at
    // second 0 of the next minute.
    for (int i = 0; i < 61; ++i) {
        clock.AdvanceMs(1000);
        owner.Tick();
    }
    EXPECT_EQ(seconds, (std::vector<int>{10, 20, 30, 40, 50, 0}));
    EXPECT_EQ(sender, ev.get());
    EXPECT_EQ(ev->Name(), "날짜 확인");
    EXPECT_EQ(ev->SignalType(), TSignalType::stQueue);

    // a jump over many planned times runs once; a clock going back runs nothing
    seconds.clear();
    // The hour from 10:01:01 to 11:01:01 holds 360 planned times, yet only one run follows. The
    // second Tick at the same time finds nothing more to do.
    clock.AdvanceMs(3600 * 1000);
    owner.Tick();
    owner.Tick();
    EXPECT_EQ(seconds.size(), 1u);
    clock.AdvanceMs(-30 * 1000);
    owner.Tick();
    EXPECT_EQ(seconds.size(), 1u);
}

TEST(Schedulers, MidnightOnceADay) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 23, 59, 58));
    TSchedulers owner;
    std::vector<std::string> runs;
    owner.AddScheduler(
        "앱 종료", "0 0 0 * * * *", [&](TScheduledEvent&) { runs.push_back(Text(Now())); }, true);
    // The first step is 100 ms short of midnight and must not fire. The second is 20 ms past it
    // and fires, the next two fall on the same day and must not repeat it, and the last shows that
    // the exact planned moment counts as due.
    const TDateTime steps[] = {
        EncodeDateTime(2024, 3, 5, 23, 59, 59, 900), EncodeDateTime(2024, 3, 6, 0, 0, 0, 20),
        EncodeDateTime(2024, 3, 6, 0, 0, 1),         EncodeDateTime(2024, 3, 6, 12, 0, 0),
        EncodeDateTime(2024, 3, 7, 0, 0, 0),
    };
    for (const TDateTime at : steps) {
        clock.Set(at);
        owner.Tick();
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"2024-03-06 00:00:00", "2024-03-07 00:00:00"}));
}

TEST(Schedulers, TheTimerRunsHandlersOnTheLoop) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    TSchedulers owner;
    int runs = 0;
    const auto ev = owner.AddScheduler(
        "종목검색계산", "*/2 * * * * * *", [&](TScheduledEvent&) { ++runs; }, false);
    // The loop waits in real time while the clock is fake. A short limit between checks lets the
    // event notice an advanced clock well within the 2000 ms allowed below.
    ev->SetMaxCheckIntervalMs(20);
    ev->Run(true);  // once right away, queued
    // Still zero, because the queued run needs the event loop, which has not been processed yet.
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return runs == 1; }, 2000));
    clock.AdvanceMs(2000);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return runs == 2; }, 2000));
    ev->Stop();
    clock.AdvanceMs(2000);
    testkit::RunEventsFor(100);
    EXPECT_EQ(runs, 2);
}

TEST(Schedulers, RemoveClearAndAThrowingHandler) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    TSchedulers owner;
    int a = 0, b = 0, thrown = 0;
    const auto evA = owner.AddScheduler(
        "a", "* * * * * * *", [&](TScheduledEvent&) { ++a; }, true);
    owner.AddScheduler(
        "b", "* * * * * * *", [&](TScheduledEvent&) { ++b; }, false);  // idle
    owner.AddScheduler(
        "지수수급등록", "* * * * * * *",
        [&](TScheduledEvent&) {
            ++thrown;
            throw std::runtime_error("계산 실패");
        },
        true);
    std::vector<std::string> logged;
    // The hook belongs to the shared debug object and writes into a local, so it has to be cleared
    // again before this test returns. Only entries of type "Exception" are kept.
    MyDebug().OnLog = [&](const void*, int, const std::string& m, const std::string& t) {
        if (t == "Exception") logged.push_back(m);
    };
    clock.AdvanceMs(1000);
    // The exception must not leave Tick; it is logged under the event's name, and the other events
    // still run.
    owner.Tick();
    clock.AdvanceMs(1000);
    owner.Tick();
    MyDebug().OnLog = nullptr;
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(thrown, 2) << "the schedule keeps running after a failure";
    // Stops the test here if the count is wrong, as logged[0] below must exist.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "TScheduledEvent.OnScheduleEvent|지수수급등록|Exception=계산 실패");

    // evA still holds the event after its removal from the list, which is why it can be asked for
    // Running and ticked directly below.
    owner.Remove(evA.get());
    owner.Remove(evA.get());  // no longer in the list: ignored
    EXPECT_EQ(owner.Count(), 2u);
    EXPECT_FALSE(evA->Running());
    clock.AdvanceMs(1000);
    owner.Tick();
    // Even a direct Tick on the removed event must not call the handler, so the count stays at 2.
    evA->Tick();
    EXPECT_EQ(a, 2);

    // a handler that removes its own event
    TSchedulers::TEventPtr self;
    int selfRuns = 0;
    self = owner.AddScheduler(
        "self", "* * * * * * *",
        [&](TScheduledEvent& e) {
            ++selfRuns;
            owner.Remove(&e);
            // The handler gives up the list's reference and then the test's own while it is still
            // running. Tick therefore has to keep the event alive until the handler returns, and
            // must cope with the list shrinking during its pass.
            self.reset();
        },
        true);
    clock.AdvanceMs(1000);
    owner.Tick();
    EXPECT_EQ(selfRuns, 1);

    // The throwing event was not removed and ran in each of the four owner ticks so far, so the
    // check compares with the count at this point and not with the earlier 2.
    const int thrownBeforeClear = thrown;
    owner.Clear();
    EXPECT_EQ(owner.Count(), 0u);
    int fresh = 0;
    // The list stays usable after Clear: a new event is accepted and fires on the next tick.
    owner.AddScheduler(
        "new", "* * * * * * *", [&](TScheduledEvent&) { ++fresh; }, true);
    EXPECT_EQ(owner.Count(), 1u);
    clock.AdvanceMs(1000);
    owner.Tick();
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(thrown, thrownBeforeClear) << "cleared events stay quiet";
}
