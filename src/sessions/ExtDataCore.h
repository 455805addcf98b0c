#pragma once
// The small data files that the content web server publishes under "/Varnok/DataFiles/": blocks of
// NAME=value lines in the ANSI code page (CP949). The program asks for one of them, the advertisement
// file "PcAD.ini", whose blocks fill the advertisement list (PcAdItems, data id 106).
//
// A request never waits on the main loop: the file is fetched asynchronously and given up after
// TimeoutMs. A transfer failure (refused, unreachable, timed out) is logged under "Exception" and
// records nothing: no record, no done event, no request time. Any other answer than 200 counts as
// an empty file: nothing is added, the done event runs and the request time is recorded.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Core.h"

class QObject;

namespace varnok {

enum class TExtDataType : uint8_t {
    dtTopPicks,
    dtMainMenu,
    dtMobileAds,
    dtStockScore,
    dtExtraExpertCodes,
    dtTheme1,
    dtTheme2,
    dtTheme3,
    dtTheme4,
    dtStockComp,
    dtPcAds
};

using TExtDataDoneEvent = std::function<void(TExtDataType ADataType)>;

// A time-out of the advertisement fetch that a slow or absent content server never exceeds.
constexpr int kExtDataTimeoutMs = 10000;

class TExtDataCore {
  public:
    TExtDataCore();
    ~TExtDataCore();
    TExtDataCore(const TExtDataCore&) = delete;
    TExtDataCore& operator=(const TExtDataCore&) = delete;

    // The file name of a type ("PcAD.ini" ...), and its address on the content server of the
    // settings: "http://" + host:port + "/Varnok/DataFiles/" + file name.
    static std::string FileName(TExtDataType ADataType);
    static std::string DataFileURL(TExtDataType ADataType);

    // Fetches the file of ADataType (its address with "?" and the current time as a day number, so
    // that no cache answers) and applies it; ADoneEvent, when given, runs afterwards with the type.
    // Returns at once.
    void Request(TExtDataType ADataType, TExtDataDoneEvent ADoneEvent = nullptr);
    // No request of the type has finished yet.
    bool IsFirstTime(TExtDataType ADataType) const;
    // Whole seconds since the type's last request finished; 2147483647 when none has.
    int64_t ElpasedSec(TExtDataType ADataType) const;

    // Applies the text of a file by its type.
    void ProcessText(TExtDataType ADataType, const std::string& AText);

    int TimeoutMs = kExtDataTimeoutMs;

  private:
    void ProcessBlock(TExtDataType ADataType, int ABlockIndex, const std::vector<std::string>& ALines);
    void ProcessPcAdBlock(const std::vector<std::string>& ALines);
    void ProcessExpertsCodes(const std::string& AText);

    std::map<TExtDataType, TDateTime> FDic;
    // The parent of the requests in flight: freeing the loader drops their answers.
    std::unique_ptr<QObject> FRequests;
};

// The process-wide loader, created on the first call and freed before the application object goes.
TExtDataCore& ExtDataCore();

// Helpers of the data files' text form, shared with their tests.
namespace extdata {
// The value of the first line NAME=value whose name (the text before the first "=", as it stands)
// equals AName without regard to letter case; "" when there is none.
std::string Value(const std::vector<std::string>& ALines, const std::string& AName);
// The text split at every line break (CR LF, LF or CR).
std::vector<std::string> SplitLines(const std::string& AText);
}  // namespace extdata

}  // namespace varnok
