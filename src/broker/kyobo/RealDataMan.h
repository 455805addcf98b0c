#pragma once
// The receiver of every Kyobo realtime record: it reads the record of its realtime type and hands the
// result to the session through its events: ticks as tick objects, order books written into the
// shared book, market-status changes, and the user's order notices as small JSON objects with an
// event id (10 accepted, 14 executed, 16 modification and 18 cancellation confirmed, 0 any other
// confirmation). Made on first use, it hooks itself into the control's host and lets go when it ends.
// Main thread only; a handler must not keep a tick or a notice object beyond its call.

#include <functional>
#include <memory>
#include <string>

#include "broker/LibTypes.h"
#include "broker/kyobo/Chekyeols.h"
#include "broker/kyobo/CommAgent.h"
#include "foundation/JsonRW.h"

namespace varnok::kyobo {

using TRealDataEvent = std::function<void(int AEventID, const TJson& ADataJO)>;
using TRealDataChekyeolEvent = std::function<void(const std::string& AItemCode, const TChekyeol& AChekyeol)>;
using THogaLinesChangeEvent = std::function<void(const std::shared_ptr<THogaLines>& AHogaLines)>;
using TRealDataMarketStatusEvent = std::function<void(TMarketStatusEx AMarketStatus)>;
using TRealDataOrderRequest =
    std::function<void(const std::string& AAcctNo, const std::string& AItemCode, const TJson& AJO)>;

// The notices' event ids.
inline constexpr int kRealEventAccepted = 10, kRealEventExecuted = 14, kRealEventModified = 16,
                     kRealEventCanceled = 18;

class TRealDataMan final : public IKyoboRealDataReceiver {
  public:
    TRealDataMan();
    ~TRealDataMan() override;
    TRealDataMan(const TRealDataMan&) = delete;
    TRealDataMan& operator=(const TRealDataMan&) = delete;

    // The registrations every login makes (through the host).
    void StartDefaultRealCodes();
    void ProcessResponse(const std::string& AStockCode, int ARealType, const std::string& ARealData) override;

    // The market status of an S31 notice's code and title; msNone for any other.
    static TMarketStatusEx MarketStatusOf(const std::string& ACode, const std::string& ATitle);

    TMarketStatusEx MarketStatus() const { return FMarketStatus; }
    // Lets go of every handler (a session that ends).
    void ClearHandlers();

    TRealDataEvent OnRealDataEvent;
    TRealDataChekyeolEvent OnRealDataChekyeol;
    THogaLinesChangeEvent OnHogaLinesChange;
    TRealDataMarketStatusEvent OnMarketStatusChanged;
    TRealDataOrderRequest OnRealDataOrderRequest;

  private:
    void ProcessTick(const std::string& AStockCode, const std::string& AData);
    void ProcessHoga(const std::string& AStockCode, const std::string& AData);
    void ProcessMarketStatus(const std::string& AData);
    void ProcessAccepted(const std::string& AData);
    void ProcessExecuted(const std::string& AData);
    void ProcessConfirmed(const std::string& AData);

    bool FIsDestroying = false;
    TMarketStatusEx FMarketStatus = TMarketStatusEx::msNone;
};

TRealDataMan& RealDataMan();

}  // namespace varnok::kyobo
