#pragma once
// The market's state of the day as the servers report it: the market-time phase, the server time of
// that report and the day's trading hours, with the time-of-day rules for requests on the program's
// clock.

#include "foundation/Core.h"
#include "foundation/DataTypes.h"

namespace varnok {

class TGlobalData {
  public:
    const TMarketStatusData& MarketStatusData() const { return FMarketStatusData; }
    void SetMarketStatusData(const TMarketStatusData& AValue) { FMarketStatusData = AValue; }
    TMarketTimeType MarketTimeType() const { return FMarketTimeType; }
    void SetMarketTimeType(TMarketTimeType AValue) { FMarketTimeType = AValue; }
    TDateTime MarketTimeServerTime() const { return FMarketTimeServerTime; }
    void SetMarketTimeServerTime(TDateTime AValue) { FMarketTimeServerTime = AValue; }
    const TMarketTimeData& MarketTimeData() const { return FMarketTimeData; }
    void SetMarketTimeData(const TMarketTimeData& AValue) { FMarketTimeData = AValue; }

    // Before 09:00:00 local time.
    bool IsBeforeMarketOpen() const;
    // False from 05:00:00 through 06:59:59, while the servers rebuild their day.
    bool CanRequestTRByLocalTime() const;
    bool CanRequestDailyTR() const;
    // False from 15:19:00 through 15:35:00, while the day's supply/demand figures are being closed.
    bool CanRequestSPTR() const;

  private:
    TMarketStatusData FMarketStatusData;
    TMarketTimeType FMarketTimeType = TMarketTimeType::mtUndefined;
    TDateTime FMarketTimeServerTime = 0;
    TMarketTimeData FMarketTimeData;
};

// The process-wide market state, created on the first call; main thread only.
TGlobalData& GlobalData();

}  // namespace varnok
