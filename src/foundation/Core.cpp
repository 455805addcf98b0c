#include "foundation/Core.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDateTime>
#include <QTimeZone>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace varnok {

namespace {

// Days from 1970-01-01 for a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Korea's offsets from UTC, in seconds. The market's hours, the date change and every time the program
// shows or stores are Korea's whatever the machine's zone, so the zone is Asia/Seoul's from the zone
// database, never the process's TZ. Without a zone database the offset is Korea's standard one: the
// country has kept +09:00 without daylight saving since 1988.
constexpr int64_t kKoreaStandardOffset = 9 * 3600;

std::mutex gKoreaZoneMutex;  // a zone object is not meant to be shared between threads unguarded

const QTimeZone& KoreaZone() {
    static const QTimeZone zone(QByteArrayLiteral("Asia/Seoul"));
    return zone;
}

// At a moment counted in seconds since 1970-01-01 UTC.
int64_t KoreaOffsetAtUtc(int64_t AUtcSeconds) {
    const std::lock_guard lock(gKoreaZoneMutex);
    const QTimeZone& zone = KoreaZone();
    if (!zone.isValid()) return kKoreaStandardOffset;
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(AUtcSeconds, Qt::UTC));
}

// At a wall-clock moment in Korea, counted in seconds since 1970-01-01 as though it were UTC. A moment
// that the clocks skipped takes the offset that held just before the skip.
int64_t KoreaOffsetAtLocal(int64_t ALocalSeconds) {
    const int64_t first = KoreaOffsetAtUtc(ALocalSeconds - kKoreaStandardOffset);
    const int64_t second = KoreaOffsetAtUtc(ALocalSeconds - first);
    if (first == second) return first;
    // Two readings disagree only next to a change of offset: keep the one that maps back onto itself.
    if (KoreaOffsetAtUtc(ALocalSeconds - second) == second) return second;
    return first;
}

class TSystemClock final : public IClock {
  public:
    TDateTime Now() const override {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        const int64_t local = static_cast<int64_t>(tv.tv_sec) + OffsetAt(tv.tv_sec);
        int64_t days = local / 86400, secondOfDay = local % 86400;
        if (secondOfDay < 0) {
            secondOfDay += 86400;
            --days;
        }
        const int64_t ms = secondOfDay * 1000 + static_cast<int64_t>(tv.tv_usec / 1000);
        return static_cast<double>(days + 25569) + static_cast<double>(ms) / kMsPerDay;
    }

  private:
    // Korea's offset from UTC at ASeconds. An offset changes only on a whole second, so the zone is
    // asked once per second of wall clock and the answer is shared by every caller (and thread) within
    // that second: the stores of a list stamp every change, thousands a second at market rate.
    int64_t OffsetAt(time_t ASeconds) const {
        const uint64_t cached = FCache.load(std::memory_order_relaxed);
        if (cached != 0 && static_cast<int64_t>(cached >> kOffsetBits) == static_cast<int64_t>(ASeconds))
            return static_cast<int64_t>(cached & kOffsetMask) - kOffsetBias;
        const int64_t offset = KoreaOffsetAtUtc(ASeconds);
        if (offset > -kOffsetBias && offset < kOffsetBias && ASeconds > 0)
            FCache.store((static_cast<uint64_t>(ASeconds) << kOffsetBits) |
                             static_cast<uint64_t>(offset + kOffsetBias),
                         std::memory_order_relaxed);
        return offset;
    }

    // The second and its offset in one word, so that a reader never pairs a second with another's offset.
    static constexpr int kOffsetBits = 20;
    static constexpr int64_t kOffsetBias = int64_t{1} << (kOffsetBits - 1);
    static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
    mutable std::atomic<uint64_t> FCache{0};
};

TSystemClock gSystemClock;
std::atomic<const IClock*> gClock{nullptr};
std::mutex gModuleMutex;
std::string gModuleName;

}  // namespace

int64_t DateTimeToMs(TDateTime AValue) {
    return static_cast<int64_t>(std::llround(AValue * kMsPerDay));
}

TDateTime MsToDateTime(int64_t AMs) {
    return static_cast<double>(AMs) / kMsPerDay;
}

TDateTime EncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond,
                         int AMilliSecond) {
    const int64_t days =
        DaysFromCivil(AYear, static_cast<unsigned>(AMonth), static_cast<unsigned>(ADay)) + 25569;
    const int64_t ms = ((static_cast<int64_t>(AHour) * 60 + AMinute) * 60 + ASecond) * 1000 + AMilliSecond;
    return static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay;
}

TDateTimeParts DecodeDateTime(TDateTime AValue) {
    TDateTimeParts p;
    const int64_t total = DateTimeToMs(AValue);
    int64_t days = total / 86400000;
    int64_t ms = total % 86400000;
    if (ms < 0) {
        ms += 86400000;
        --days;
    }
    CivilFromDays(days - 25569, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(ms / 3600000);
    p.Minute = static_cast<int>(ms / 60000 % 60);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.MilliSecond = static_cast<int>(ms % 1000);
    return p;
}

TDateTime DateOf(TDateTime AValue) {
    const TDateTimeParts p = DecodeDateTime(AValue);
    return EncodeDateTime(p.Year, p.Month, p.Day);
}

TDateTime TimeOf(TDateTime AValue) {
    return AValue - DateOf(AValue);
}

namespace {

// The zone database gives dates before 1970 the local mean time of that era (Seoul +08:27:52), while
// the peers that write our times apply today's rules to every date. Times of day (on 1899-12-30) and
// other old dates therefore take the offset that the same calendar moment has in a modern year.
TDateTimeParts ModernParts(TDateTimeParts p) {
    if (p.Year >= 1970) return p;
    p.Year = 2001;  // not a leap year
    if (p.Month == 2 && p.Day == 29) p.Day = 28;
    return p;
}

// Seconds since 1970-01-01 of a calendar moment, counted without a zone.
int64_t SecondsOf(const TDateTimeParts& AParts) {
    const TDateTimeParts p = ModernParts(AParts);
    const int64_t days = DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day));
    return days * 86400 + (static_cast<int64_t>(p.Hour) * 60 + p.Minute) * 60 + p.Second;
}

// Offset of Korea's time from UTC, in days, for a date-time in Korea.
double LocalOffsetDays(const TDateTimeParts& ALocal) {
    return static_cast<double>(KoreaOffsetAtLocal(SecondsOf(ALocal))) / 86400.0;
}

// Offset of Korea's time from UTC, in days, for a UTC date-time.
double UtcOffsetDays(const TDateTimeParts& AUtc) {
    return static_cast<double>(KoreaOffsetAtUtc(SecondsOf(AUtc))) / 86400.0;
}

TDateTime RoundToMs(TDateTime v) {
    return static_cast<double>(DateTimeToMs(v)) / kMsPerDay;
}

}  // namespace

TDateTime LocalToUtc(TDateTime ALocal) {
    return RoundToMs(ALocal - LocalOffsetDays(DecodeDateTime(ALocal)));
}

TDateTime UtcToLocal(TDateTime AUtc) {
    return RoundToMs(AUtc + UtcOffsetDays(DecodeDateTime(AUtc)));
}

std::string DateTimeToISO8601UTC(TDateTime ALocal) {
    const TDateTimeParts p = DecodeDateTime(LocalToUtc(ALocal));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.MilliSecond);
    return buf;
}

bool TryISO8601ToDateTime(const std::string& AText, TDateTime& AResult) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    double frac = 0;
    const char* c = AText.c_str();
    int n = 0;
    if (std::sscanf(c, "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3) return false;
    c += n;
    if (*c == 'T' || *c == 't' || *c == ' ') {
        ++c;
        if (std::sscanf(c, "%2d:%2d%n", &h, &mi, &n) != 2) return false;
        c += n;
        if (*c == ':') {
            ++c;
            if (std::sscanf(c, "%2d%n", &s, &n) != 1) return false;
            c += n;
            if (*c == '.' || *c == ',') {
                const char* start = c + 1;
                char* end = nullptr;
                std::string digits;
                for (const char* q = start; *q >= '0' && *q <= '9'; ++q) digits += *q;
                if (digits.empty()) return false;
                frac = std::strtod(("0." + digits).c_str(), &end);
                c = start + digits.size();
            }
        }
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
    const int ms = static_cast<int>(std::lround(frac * 1000.0));
    TDateTime value = EncodeDateTime(y, mo, d, h, mi, s) + ms / kMsPerDay;
    if (*c == 'Z' || *c == 'z') {
        AResult = UtcToLocal(value);
        return c[1] == '\0';
    }
    if (*c == '+' || *c == '-') {
        const int sign = *c == '-' ? -1 : 1;
        int oh = 0, om = 0;
        if (std::sscanf(c + 1, "%2d:%2d", &oh, &om) < 1 && std::sscanf(c + 1, "%2d%2d", &oh, &om) < 1)
            return false;
        value -= sign * (oh * 60 + om) / 1440.0;
        AResult = UtcToLocal(value);
        return true;
    }
    if (*c != '\0') return false;
    AResult = value;
    return true;
}

const IClock& Clock() {
    const IClock* c = gClock.load();
    return c ? *c : gSystemClock;
}

void SetClock(const IClock* AClock) {
    gClock.store(AClock);
}

TDateTime Now() {
    return Clock().Now();
}

TDateTime Today() {
    return DateOf(Now());
}

std::string BaseDir() {
    std::string dir;
    if (const char* env = std::getenv("VARNOK_BASE_DIR"); env && *env) {
        dir = env;
    } else {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) {
            buf[n] = '\0';
            dir = buf;
            dir = dir.substr(0, dir.find_last_of('/') + 1);
        } else {
            dir = "./";
        }
    }
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string ModuleName() {
    std::lock_guard<std::mutex> g(gModuleMutex);
    if (gModuleName.empty()) {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        std::string path = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("varnok");
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
        gModuleName = name;
    }
    return gModuleName;
}

std::string ReadWholeFile(const std::string& APath) {
    // Not blocking: a pipe in the file's place must not hold the reader until a writer comes.
    const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw std::runtime_error("cannot open " + APath + ": " + std::strerror(errno));
    const struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw std::runtime_error("cannot read " + APath + ": " + std::strerror(errno));
    // A folder opens like a file and reads as nothing, which a reader would take for an empty file.
    if (S_ISDIR(st.st_mode)) throw std::runtime_error("cannot read " + APath + ": a folder, not a file");
    if (!S_ISREG(st.st_mode)) throw std::runtime_error("cannot read " + APath + ": not a regular file");
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot read " + APath + ": " + std::strerror(errno));
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

void SetModuleName(const std::string& AName) {
    std::lock_guard<std::mutex> g(gModuleMutex);
    gModuleName = AName;
}

}  // namespace varnok
