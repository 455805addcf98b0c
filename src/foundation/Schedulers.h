#pragma once
// Timed jobs: each job is a scheduled event with a name, a cron-style plan and a handler, run on the
// main loop at every time its plan matches. TSchedulers owns the program's events.
//
// Plan: up to seven fields separated by blanks, in the order second (0-59), minute (0-59),
// hour (0-23), day of month (1-31), month (1-12), day of week (1-7, Sunday = 1) and year
// (1900-3000); missing fields at the end are "*". A field is "*" or "?" (every value), a number,
// a range "a-b", any of these with a step ("*/10": 0, 10, 20 ...; "5/20": 5, 25, 45), or a list of
// them joined by ",". Day of month and day of week must both match. A number outside its range is
// accepted but never matches. Text that is no number raises EConvertError; a plan of seven "?", more
// than seven fields or a step of 0 raises ESchedulePlanError.

#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Core.h"

namespace varnok {

class ESchedulePlanError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TSchedulePlan {
  public:
    TSchedulePlan();  // every second
    static TSchedulePlan Parse(const std::string& APlan);

    // Whether the whole second holding AAt matches.
    bool Matches(TDateTime AAt) const;
    // The first whole second after the one holding AAfter that matches; false when there is none up to
    // the end of the year range.
    bool NextAfter(TDateTime AAfter, TDateTime& ANext) const;

  private:
    struct TField {
        int Min = 0;
        std::vector<bool> Allowed;
        bool Has(int AValue) const {
            return AValue >= Min && AValue - Min < static_cast<int>(Allowed.size()) && Allowed[AValue - Min];
        }
    };
    std::array<TField, 7> FFields;
};

// Where a handler runs. The program has one loop, so every type runs the handler on the main loop;
// the types are kept so that callers name what they mean.
enum class TSignalType { stThreaded, stSynchronize, stMessage, stQueue };

class TScheduledEvent;
using TSchNotifyEvent = std::function<void(TScheduledEvent& ASender)>;

class TScheduledEvent : public std::enable_shared_from_this<TScheduledEvent> {
  public:
    explicit TScheduledEvent(std::string AName);
    ~TScheduledEvent();
    TScheduledEvent(const TScheduledEvent&) = delete;
    TScheduledEvent& operator=(const TScheduledEvent&) = delete;

    const std::string& Name() const { return FName; }
    const std::string& Schedule() const { return FSchedule; }
    // Raises for a plan that cannot be read; the previous plan stays then.
    void SetSchedule(const std::string& APlan);
    TSignalType SignalType() const { return FSignalType; }
    void SetSignalType(TSignalType AValue) { FSignalType = AValue; }
    void SetOnScheduleEvent(TSchNotifyEvent AHandler) { FOnScheduleEvent = std::move(AHandler); }

    // Starts: from now on the handler runs at each planned time. ARunAtOnce: once more right away
    // (queued to the loop).
    void Run(bool ARunAtOnce = false);
    void Stop();
    bool Running() const { return FRunning; }

    // Looks at the clock now: runs the handler when a planned time has come since the last look.
    // Planned times that passed unseen (the clock jumped) give one run, not one per time; a clock that
    // went back gives none. The timer calls it; tests call it after moving a fake clock.
    void Tick();
    // The longest the timer waits between two looks (1000 ms unless set).
    void SetMaxCheckIntervalMs(int AMs) { FMaxCheckIntervalMs = AMs; }

  private:
    void Fire();
    void PlanNext(TDateTime AFrom);
    void ArmTimer();

    std::string FName;
    std::string FSchedule;
    TSchedulePlan FPlan;
    TSignalType FSignalType = TSignalType::stQueue;
    TSchNotifyEvent FOnScheduleEvent;
    bool FRunning = false;
    bool FHasNext = false;
    int64_t FNextMs = 0;  // the next planned time, in milliseconds of the clock
    int64_t FLastMs = 0;  // the last look
    int FMaxCheckIntervalMs = 1000;
    QTimer FTimer;
};

class TSchedulers {
  public:
    using TEventPtr = std::shared_ptr<TScheduledEvent>;

    TSchedulers() = default;
    ~TSchedulers();
    TSchedulers(const TSchedulers&) = delete;
    TSchedulers& operator=(const TSchedulers&) = delete;

    // Creates an event, appends it and, with ARun, starts it. A plan that cannot be read raises and
    // nothing is appended. The event stays owned by the list.
    TEventPtr AddScheduler(const std::string& AName, const std::string& AEventPlan, TSignalType ASignalType,
                           TSchNotifyEvent AEvent, bool ARun);
    TEventPtr AddScheduler(const std::string& AName, const std::string& AEventPlan, TSchNotifyEvent AEvent,
                           bool ARun);
    // Stops the event and drops it from the list; an event not in the list is ignored.
    void Remove(const TScheduledEvent* AEvent);
    // Stops every event, in list order, then empties the list.
    void Clear();
    size_t Count() const;
    // Looks at the clock for every running event now.
    void Tick();

  private:
    mutable std::recursive_mutex FLock;
    std::vector<TEventPtr> FList;
};

// The process-wide owner of timed jobs (main thread), freed with the application object.
TSchedulers& Schedulers();

}  // namespace varnok
