/*
 * Parses cron-style plans into one table of allowed values per field and runs handlers when the
 * clock reaches a matching second. An event asks its plan for the next time, keeps it in
 * milliseconds and arms a single-shot timer; each timeout goes through Tick, which fires, waits on
 * or plans afresh, and arms the timer again. TSchedulers holds the events in a list under a lock,
 * but stops and ticks them on a copy outside it, so that handlers can change the list.
 */
#include "foundation/Schedulers.h"

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

// These indexes are also the order of the fields in the plan text and of the rows in kRanges.
constexpr int kSecond = 0, kMinute = 1, kHour = 2, kDay = 3, kMonth = 4, kWeekDay = 5, kYear = 6;
constexpr int kRanges[7][2] = {{0, 59}, {0, 59}, {0, 23}, {1, 31}, {1, 12}, {1, 7}, {1900, 3000}};
constexpr char kInvalidPlan[] = "Schedule is not in valid CRON format";
constexpr int kMinTimerMs = 5;

// Rounds down where plain division rounds toward zero: -1500 by 1000 gives -2, not -1. Times
// before the serial day 0 thus fall into the right second.
int64_t FloorDiv(int64_t A, int64_t B) {
    return A / B - ((A % B != 0) && ((A < 0) != (B < 0)));
}

int ParseNumber(const std::string& AText) {
    const char* first = AText.data();
    const char* last = first + AText.size();
    // from_chars takes a leading minus but no plus.
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Trailing characters and numbers too large for an int are refused as well.
    if (AText.empty() || ec != std::errc() || end != last)
        throw EConvertError("'" + AText + "' is not a valid integer value");
    return value;
}

int DaysInMonth(int AYear, int AMonth) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0;
    return AMonth == 2 && leap ? 29 : days[AMonth - 1];
}

// 1 = Sunday ... 7 = Saturday; the serial day 1 (1899-12-31) was a Sunday.
int DayOfWeek(int AYear, int AMonth, int ADay) {
    const auto serial = static_cast<int64_t>(std::floor(EncodeDateTime(AYear, AMonth, ADay)));
    // Serial 2 (1900-01-01) gives 2, Monday. The added 7 keeps the remainder from being negative
    // for serials below 1.
    return static_cast<int>(((serial - 1) % 7 + 7) % 7) + 1;
}

std::vector<std::string> Split(const std::string& AText, char ASeparator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(AText);
    while (std::getline(in, part, ASeparator)) parts.push_back(part);
    // getline reports no empty part after a final separator. With it, "1," yields "1" and "", and
    // the empty part then fails in ParseNumber.
    if (!AText.empty() && AText.back() == ASeparator) parts.emplace_back();
    return parts;
}

}  // namespace

TSchedulePlan::TSchedulePlan() {
    for (int f = 0; f < 7; ++f) {
        FFields[f].Min = kRanges[f][0];
        FFields[f].Allowed.assign(kRanges[f][1] - kRanges[f][0] + 1, true);
    }
}

TSchedulePlan TSchedulePlan::Parse(const std::string& APlan) {
    std::vector<std::string> texts;
    std::istringstream in(APlan);
    for (std::string t; in >> t;) texts.push_back(t);
    if (texts.size() > 7) throw ESchedulePlanError(kInvalidPlan);
    // An empty plan therefore means every second, and six "?" pass the next check because the
    // seventh field is "*".
    texts.resize(7, "*");
    if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t == "?"; }))
        throw ESchedulePlanError(kInvalidPlan);

    TSchedulePlan plan;
    for (int f = 0; f < 7; ++f) {
        const int64_t min = kRanges[f][0], max = kRanges[f][1];
        TField& field = plan.FFields[f];
        // Starts with nothing allowed; each list element only adds values, so overlaps and
        // duplicates do no harm.
        field.Allowed.assign(static_cast<size_t>(max - min + 1), false);
        for (const std::string& element : Split(texts[f], ',')) {
            const auto slash = element.find('/');
            const std::string base = element.substr(0, slash);
            int64_t step = 1;
            if (slash != std::string::npos) {
                step = ParseNumber(element.substr(slash + 1));
                if (step <= 0) throw ESchedulePlanError(kInvalidPlan);
            }
            int64_t lo, hi;
            if (base == "*" || base == "?") {
                lo = min;
                hi = max;
            } else if (const auto dash = base.find('-', 1); dash != std::string::npos) {
                // The search for the dash began at the second character, so a leading minus
                // belongs to the number: "-5-10" runs from -5 to 10.
                lo = ParseNumber(base.substr(0, dash));
                hi = ParseNumber(base.substr(dash + 1));
            } else {
                lo = ParseNumber(base);
                hi = slash != std::string::npos ? max : lo;
            }
            // Moves a start below the range up by whole steps, which keeps the rhythm: "0-10/3" as
            // month starts at 3 and allows 3, 6 and 9.
            if (lo < min) lo += (min - lo + step - 1) / step * step;
            for (int64_t v = lo; v <= std::min(hi, max); v += step)
                field.Allowed[static_cast<size_t>(v - min)] = true;
        }
    }
    return plan;
}

bool TSchedulePlan::Matches(TDateTime AAt) const {
    const TDateTimeParts p = DecodeDateTime(MsToDateTime(FloorDiv(DateTimeToMs(AAt), 1000) * 1000));
    return FFields[kYear].Has(p.Year) && FFields[kMonth].Has(p.Month) && FFields[kDay].Has(p.Day) &&
           FFields[kWeekDay].Has(DayOfWeek(p.Year, p.Month, p.Day)) && FFields[kHour].Has(p.Hour) &&
           FFields[kMinute].Has(p.Minute) && FFields[kSecond].Has(p.Second);
}

// Walks days forward from the second after AAfter and searches the time of day only on days that
// match. ANext is written only on success.
bool TSchedulePlan::NextAfter(TDateTime AAfter, TDateTime& ANext) const {
    // A field without any value never matches; without this the walk below would go on to the year 3000.
    for (const TField& f : FFields)
        if (std::none_of(f.Allowed.begin(), f.Allowed.end(), [](bool b) { return b; })) return false;

    // The +1 makes the result strictly later, so an event planned from its own firing time does
    // not get the same second again.
    const int64_t startSecond = FloorDiv(DateTimeToMs(AAfter), 1000) + 1;
    const TDateTimeParts s = DecodeDateTime(MsToDateTime(startSecond * 1000));
    int y = s.Year, mo = s.Month, d = s.Day;
    int h0 = s.Hour, mi0 = s.Minute, s0 = s.Second;  // the earliest time of day on the first day only
    const int lastYear = kRanges[kYear][1];
    // Every move to a later day, month or year must also clear the earliest time of day, or early
    // times there would be skipped.
    auto nextMonth = [&] {
        d = 1;
        h0 = mi0 = s0 = 0;
        if (++mo > 12) {
            mo = 1;
            ++y;
        }
    };
    while (y <= lastYear) {
        if (!FFields[kYear].Has(y)) {
            ++y;
            mo = d = 1;
            h0 = mi0 = s0 = 0;
            continue;
        }
        // The day counter runs past the month's end and is caught here, which also carries
        // December into the next year.
        if (!FFields[kMonth].Has(mo) || d > DaysInMonth(y, mo)) {
            nextMonth();
            continue;
        }
        if (FFields[kDay].Has(d) && FFields[kWeekDay].Has(DayOfWeek(y, mo, d))) {
            for (int h = h0; h < 24; ++h) {
                if (!FFields[kHour].Has(h)) continue;
                // The starting minute counts only in the starting hour. From 10:30:15 with hour 12
                // planned, the search at 12 begins at minute 0 and can find 12:00:00.
                for (int mi = h == h0 ? mi0 : 0; mi < 60; ++mi) {
                    if (!FFields[kMinute].Has(mi)) continue;
                    for (int sec = h == h0 && mi == mi0 ? s0 : 0; sec < 60; ++sec) {
                        if (!FFields[kSecond].Has(sec)) continue;
                        ANext = EncodeDateTime(y, mo, d, h, mi, sec);
                        return true;
                    }
                }
            }
        }
        ++d;
        h0 = mi0 = s0 = 0;
    }
    return false;
}

TScheduledEvent::TScheduledEvent(std::string AName) : FName(std::move(AName)) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
}

TScheduledEvent::~TScheduledEvent() {
    Stop();
}

void TScheduledEvent::SetSchedule(const std::string& APlan) {
    // Parsed before anything is assigned, so a plan that raises leaves plan, text and timer as
    // they were.
    FPlan = TSchedulePlan::Parse(APlan);
    FSchedule = APlan;
    if (FRunning) PlanNext(Now());
}

void TScheduledEvent::Run(bool ARunAtOnce) {
    FRunning = true;
    const TDateTime now = Now();
    FLastMs = DateTimeToMs(now);
    PlanNext(now);
    if (ARunAtOnce) {
        std::weak_ptr<TScheduledEvent> weak = weak_from_this();
        // FTimer as context drops the queued call if the event is destroyed first; the locked
        // pointer keeps the event alive while its handler runs. A Stop in between cancels the run.
        QTimer::singleShot(0, &FTimer, [this, weak] {
            const auto self = weak.lock();
            if (FRunning) Fire();
        });
    }
}

void TScheduledEvent::Stop() {
    FRunning = false;
    FHasNext = false;
    FTimer.stop();
}

void TScheduledEvent::PlanNext(TDateTime AFrom) {
    TDateTime next = 0;
    // When no time is left, FHasNext turns false and ArmTimer stops the timer, though the event
    // still counts as running.
    FHasNext = FPlan.NextAfter(AFrom, next);
    FNextMs = FHasNext ? DateTimeToMs(next) : 0;
    ArmTimer();
}

void TScheduledEvent::ArmTimer() {
    if (!FRunning || !FHasNext) {
        FTimer.stop();
        return;
    }
    // The cap makes the timer look at the clock regularly, so a changed clock is noticed: with the
    // default, an hour's wait is cut to 1000 ms, while 200 ms becomes 201. std::clamp needs
    // FMaxCheckIntervalMs to be at least kMinTimerMs.
    const int64_t wait =
        std::clamp<int64_t>(FNextMs - DateTimeToMs(Now()) + 1, kMinTimerMs, FMaxCheckIntervalMs);
    FTimer.start(static_cast<int>(wait));
}

void TScheduledEvent::Tick() {
    if (!FRunning) return;
    // The handler may remove this event from its owner; it stays alive until the look is over.
    const auto self = weak_from_this().lock();
    const TDateTime now = Now();
    const int64_t nowMs = DateTimeToMs(now);
    if (nowMs < FLastMs) {  // the clock went back: plan afresh from the new time
        FLastMs = nowMs;
        PlanNext(now);
        return;
    }
    FLastMs = nowMs;
    if (FHasNext && nowMs >= FNextMs) {
        // Planned before the handler runs, so a Stop or SetSchedule inside the handler has the
        // last word. Planning from now, not from FNextMs, skips missed times: a look five seconds
        // late on an every-second plan fires once.
        PlanNext(now);
        Fire();
    } else {
        ArmTimer();
    }
}

void TScheduledEvent::Fire() {
    if (!FOnScheduleEvent) return;
    // An exception must not travel into Qt's event loop, and the next time is already planned.
    try {
        FOnScheduleEvent(*this);
    } catch (...) {
        LogCaughtException("TScheduledEvent.OnScheduleEvent|" + FName);
    }
}

TSchedulers::~TSchedulers() {
    Clear();
}

TSchedulers::TEventPtr TSchedulers::AddScheduler(const std::string& AName, const std::string& AEventPlan,
                                                 TSignalType ASignalType, TSchNotifyEvent AEvent, bool ARun) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    auto event = std::make_shared<TScheduledEvent>(AName);
    // Comes before the append, so a plan that raises leaves the list untouched.
    event->SetSchedule(AEventPlan);
    event->SetSignalType(ASignalType);
    event->SetOnScheduleEvent(std::move(AEvent));
    FList.push_back(event);
    if (ARun) event->Run(false);
    return event;
}

TSchedulers::TEventPtr TSchedulers::AddScheduler(const std::string& AName, const std::string& AEventPlan,
                                                 TSchNotifyEvent AEvent, bool ARun) {
    return AddScheduler(AName, AEventPlan, TSignalType::stQueue, std::move(AEvent), ARun);
}

void TSchedulers::Remove(const TScheduledEvent* AEvent) {
    TEventPtr removed;
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        const auto it =
            std::find_if(FList.begin(), FList.end(), [&](const TEventPtr& e) { return e.get() == AEvent; });
        if (it == FList.end()) return;
        // Keeps the event alive past the erase, so that Stop works on a living object after the
        // lock is released.
        removed = *it;
        FList.erase(it);
    }
    removed->Stop();
}

void TSchedulers::Clear() {
    std::vector<TEventPtr> events;
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        events.swap(FList);
    }
    for (const auto& e : events) e->Stop();
}

size_t TSchedulers::Count() const {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return FList.size();
}

void TSchedulers::Tick() {
    std::vector<TEventPtr> events;
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        // A handler may add or remove events during the loop. The copy keeps removed ones alive,
        // and their Tick returns at once because Remove has stopped them.
        events = FList;
    }
    for (const auto& e : events) e->Tick();
}

TSchedulers& Schedulers() {
    return ContextOwned<TSchedulers>();
}

}  // namespace varnok
