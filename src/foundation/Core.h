#pragma once
// Time, clock and base-folder services shared by every layer.

#include <cstdint>
#include <memory>
#include <string>

namespace varnok {

// Days since 1899-12-30 with the time of day as the fraction, in Korea's time (Asia/Seoul).
using TDateTime = double;

constexpr double kUnixEpochSerial = 25569.0;  // 1970-01-01 as a TDateTime
constexpr double kMsPerDay = 86400000.0;

struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// Exact calendar conversion (proleptic Gregorian), independent of the time zone.
TDateTime EncodeDateTime(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0,
                         int AMilliSecond = 0);
TDateTimeParts DecodeDateTime(TDateTime AValue);
TDateTime DateOf(TDateTime AValue);
TDateTime TimeOf(TDateTime AValue);
// Milliseconds since 1899-12-30 00:00, rounded to the nearest millisecond, and back.
int64_t DateTimeToMs(TDateTime AValue);
TDateTime MsToDateTime(int64_t AMs);

// Between Korea's time (Asia/Seoul, whatever the machine's zone) and UTC.
TDateTime LocalToUtc(TDateTime ALocal);
TDateTime UtcToLocal(TDateTime AUtc);

// ISO 8601 in UTC with three millisecond digits, "2024-03-05T05:07:03.045Z".
std::string DateTimeToISO8601UTC(TDateTime ALocal);
// Parses ISO 8601 (with "Z", an offset, or none meaning Korea's time) into Korea's time; false when
// malformed.
bool TryISO8601ToDateTime(const std::string& AText, TDateTime& AResult);

// The one clock of the program; tests replace it.
class IClock {
  public:
    virtual ~IClock() = default;
    virtual TDateTime Now() const = 0;  // Korea's time
};

const IClock& Clock();
// Installs a clock (nullptr restores the system clock). The caller keeps it alive while installed.
void SetClock(const IClock* AClock);
TDateTime Now();
TDateTime Today();

// The folder that holds logs/, data/, res/ ...: $VARNOK_BASE_DIR or the executable's folder, with a trailing
// "/".
std::string BaseDir();
// The program file's name without extension ("varnok").
std::string ModuleName();
void SetModuleName(const std::string& AName);

// The bytes of a whole file, as stored (a parser of JSON skips a UTF-8 byte-order mark itself);
// raises std::runtime_error when it cannot be opened or read.
std::string ReadWholeFile(const std::string& APath);

}  // namespace varnok
