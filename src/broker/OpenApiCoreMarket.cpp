// The trading core's market clock, real-time registrations, the hand-over of broker data and the
// core's handlers on the broker hub.

#include <cmath>
#include <vector>

#include "broker/OpenApiCore.h"
#include "foundation/Format.h"

namespace varnok {

namespace {

// Rounds a day fraction to whole milliseconds so that boundaries compare exactly. 15:20 is 920
// minutes, a fraction with no exact binary form, but it always becomes 55,200,000 here.
int64_t MsOfDay(TDateTime ATime) {
    return std::llround(TimeOf(ATime) * kMsPerDay);
}

// 60000.0 keeps the division in floating point: 9:00 is 540 minutes, or 32,400,000 ms, which gives
// 0.375 of a day.
TDateTime TimeOfDay(int AHour, int AMinute) {
    return (AHour * 60 + AMinute) * 60000.0 / kMsPerDay;
}

std::string StatusText(TMarketStatusEx AStatus) {
    return TMarketStatusExHelper::ToString(AStatus);
}

}  // namespace

// ---- the market clock ----

TMarketTimes TOpenApiCore::DefaultMarketTimes() {
    return TMarketTimes::Create(TimeOfDay(9, 0), TimeOfDay(15, 20), TimeOfDay(15, 30), TimeOfDay(15, 40),
                                TimeOfDay(16, 0), TimeOfDay(18, 0));
}

// Finds the phase by the first boundary still ahead, so the times must rise from OpenTime to
// CloseDayTime. A boundary belongs to the phase it starts: with OpenTime at 9:00, 08:59:59.999 is
// msBeforeOpen and 09:00:00.000 is msOpen. The date part of ATime plays no role.
TMarketStatusEx TOpenApiCore::LocalMarketStatus(const TMarketTimes& ATimes, TDateTime ATime) {
    const int64_t t = MsOfDay(ATime);
    if (t < MsOfDay(ATimes.OpenTime)) return TMarketStatusEx::msBeforeOpen;
    if (t < MsOfDay(ATimes.DongsiHogaTime)) return TMarketStatusEx::msOpen;
    if (t < MsOfDay(ATimes.CloseTime)) return TMarketStatusEx::msDongsiHoga;
    if (t < MsOfDay(ATimes.Close1Time)) return TMarketStatusEx::msClose;
    if (t < MsOfDay(ATimes.Close2Time)) return TMarketStatusEx::msClose1;
    if (t < MsOfDay(ATimes.CloseDayTime)) return TMarketStatusEx::msClose2;
    return TMarketStatusEx::msCloseDay;
}

// Server reports and the local clock both end here, and neither has priority: the latest differing
// value wins. An unchanged value posts nothing, so listeners see real transitions only.
void TOpenApiCore::SetMarketStatus(TMarketStatusEx AValue) {
    if (AValue == FMarketStatus) return;
    const TMarketStatusEx previous = FMarketStatus;
    // Set before the post, so a handler that asks the core reads the new status.
    FMarketStatus = AValue;
    OpenApiEvents().Post(this, TOpenApiEventType::etUpdate, FMarketStatus);
    MyDebug().DebugOutput(">>>>>장상태변경|현재상태=%s|이전상태=%s",
                          {StatusText(AValue), StatusText(previous)}, false, true, {"장상태", ""});
}

// Sends the current status again without the change test, which SetMarketStatus would refuse to
// do.
void TOpenApiCore::PostEventMarketStatusEx() {
    OpenApiEvents().Post(this, TOpenApiEventType::etUpdate, FMarketStatus);
}

void TOpenApiCore::ProcessServerMarketStatus(TMarketStatusEx AStatus) {
    // Logged ahead of the equality test, so the log also shows server reports that change nothing.
    MyDebug().DebugOutput("장상태|서버|%s|%d", {StatusText(AStatus), Ord(AStatus)}, false, true, "장상태");
    SetMarketStatus(AStatus);
}

void TOpenApiCore::DoLocalMarketStatus(TMarketStatusEx AStatus) {
    MyDebug().DebugOutput("장상태|로컬|%s|%d", {StatusText(AStatus), Ord(AStatus)}, false, true, "장상태");
    SetMarketStatus(AStatus);
}

// Each event's callback captures this, and Event() hands out shared pointers that can outlive the
// schedules, so the events are stopped before the object goes.
TOpenApiCore::TLocalMarketStatusSchedules::~TLocalMarketStatusSchedules() {
    Stop();
}

// May be called again with new times: the old events are stopped and dropped before the new set is
// built, so no phase is announced by two events.
void TOpenApiCore::TLocalMarketStatusSchedules::Start(const TMarketTimes& AMarketTimes) {
    FMarketTimes = AMarketTimes;
    Stop();
    // Only these five changes are scheduled. msBeforeOpen and msCloseDay get no event, so they
    // have to come from LocalMarketStatus or from the server.
    const std::pair<TMarketStatusEx, TDateTime> changes[] = {
        {TMarketStatusEx::msOpen, AMarketTimes.OpenTime},
        {TMarketStatusEx::msDongsiHoga, AMarketTimes.DongsiHogaTime},
        {TMarketStatusEx::msClose, AMarketTimes.CloseTime},
        {TMarketStatusEx::msClose1, AMarketTimes.Close1Time},
        {TMarketStatusEx::msClose2, AMarketTimes.Close2Time},
    };
    for (const auto& [status, time] : changes) {
        const TDateTimeParts p = DecodeDateTime(TimeOf(time));
        // The name carries the status ordinal, which DoScheduleEvent parses back; renaming an
        // event would cut it off from its phase.
        auto event = std::make_shared<TScheduledEvent>(std::to_string(Ord(status)));
        // Second, minute and hour come first and the rest are wildcards, so 15:20 becomes "00 20
        // 15 * * * *" and repeats daily.
        event->SetSchedule(Format("%.2d %.2d %.2d * * * *", {p.Second, p.Minute, p.Hour}));
        event->SetOnScheduleEvent([this](TScheduledEvent& ASender) { DoScheduleEvent(ASender); });
        FEvents[status] = event;
        event->Run();
    }
}

void TOpenApiCore::TLocalMarketStatusSchedules::Stop() {
    for (auto& [status, event] : FEvents) event->Stop();
    FEvents.clear();
}

void TOpenApiCore::TLocalMarketStatusSchedules::Tick() {
    // A handler may call Start or Stop, which changes FEvents, so the walk uses its own list. The
    // copied pointers also keep each event alive until its Tick returns.
    std::vector<std::shared_ptr<TScheduledEvent>> events;
    for (const auto& [status, event] : FEvents) events.push_back(event);
    for (const auto& event : events) event->Tick();
}

std::shared_ptr<TScheduledEvent> TOpenApiCore::TLocalMarketStatusSchedules::Event(
    TMarketStatusEx AStatus) const {
    const auto it = FEvents.find(AStatus);
    return it == FEvents.end() ? nullptr : it->second;
}

void TOpenApiCore::TLocalMarketStatusSchedules::DoScheduleEvent(TScheduledEvent& ASender) {
    int ordinal = -1;
    try {
        size_t used = 0;
        ordinal = std::stoi(ASender.Name(), &used);
        // stoi stops at the first non-digit, so "3x" would pass as 3; comparing the characters
        // used with the length rejects it. Text without a number, or one too large, throws and
        // also ends as -1.
        if (used != ASender.Name().size()) ordinal = -1;
    } catch (...) {
        ordinal = -1;
    }
    TMarketStatusEx status = TMarketStatusEx::msNone;
    // An unusable name is dropped silently, so no handler ever receives msNone because of a failed
    // parse.
    if (ordinal < 0 || !TryEnumFromOrdinal(ordinal, status)) return;
    if (OnLocalMarketStatus) OnLocalMarketStatus(status);
}

// ---- real-time registrations ----

std::string TOpenApiCore::RealTimeItemKey(TRealTimeItemDataType AType, const std::string& AItemCode) {
    // The type is part of the key, so one item can hold a trade and a quote registration side by
    // side. With ordinal 1, item A1 becomes "1|A1".
    return std::to_string(Ord(AType)) + "|" + AItemCode;
}

void TOpenApiCore::RegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                        bool ARegWithOverTime) {
    // The over-time flag is not part of the key: for an item already registered, a second call
    // with another flag changes nothing.
    if (IsRegisteredRealTimeItemData(AType, AItemCode)) return;
    // Marked before the broker is called, so a repeated request from inside that call returns at
    // once.
    FRealTimeItemDic[RealTimeItemKey(AType, AItemCode)] = true;
    // Until the login succeeds the request is only queued with its flag, yet
    // IsRegisteredRealTimeItemData already answers true for it.
    if (!FIsHTSLoginSuccess) {
        FRegistrationsAtLogin.push_back({AType, AItemCode, ARegWithOverTime});
        return;
    }
    InternalRegisterRealTimeItem(AType, AItemCode, ARegWithOverTime);
}

void TOpenApiCore::UnregisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode) {
    // Registrations are not counted: however many callers asked for the item, one cancel ends it,
    // and further cancels do nothing.
    if (!IsRegisteredRealTimeItemData(AType, AItemCode)) return;
    FRealTimeItemDic.erase(RealTimeItemKey(AType, AItemCode));
    // Before the login the broker never heard of it.
    if (FIsHTSLoginSuccess) InternalUnregisterRealTimeItem(AType, AItemCode);
}

bool TOpenApiCore::IsRegisteredRealTimeItemData(TRealTimeItemDataType AType,
                                                const std::string& AItemCode) const {
    return FRealTimeItemDic.count(RealTimeItemKey(AType, AItemCode)) > 0;
}

void TOpenApiCore::IterateRealtimeItemData(const TOpenApiRealtimeItemDataIterator& AIter) const {
    if (!AIter) return;
    const auto registrations = FRealTimeItemDic;  // the walker may cancel registrations
    for (const auto& [key, registered] : registrations) {
        if (!registered) continue;
        // Splits at the first bar, so an item code that contains a bar itself comes back whole.
        const size_t bar = key.find('|');
        if (bar == std::string::npos) continue;
        int ordinal = 0;
        try {
            ordinal = std::stoi(key.substr(0, bar));
        } catch (...) {
            ordinal = 0;
        }
        // Only rtiHoga is told apart; any other ordinal is handed to the walker as rtiChekyeol.
        TRealTimeItemDataType type = TRealTimeItemDataType::rtiChekyeol;
        if (ordinal == Ord(TRealTimeItemDataType::rtiHoga)) type = TRealTimeItemDataType::rtiHoga;
        AIter(key.substr(bar + 1), type);
    }
}

bool TOpenApiCore::IsRegisteredRealTiemData(TRealTimeDataType AType) const {
    // A type that was never set counts as not registered, the same as one set to false.
    const auto it = FRealTimeDic.find(AType);
    return it != FRealTimeDic.end() && it->second;
}

void TOpenApiCore::SetRealTimeDataRegistered(TRealTimeDataType AType, bool AValue) {
    FRealTimeDic[AType] = AValue;
}

// ---- handing broker data over ----

void TOpenApiCore::ProcessCheItem(const TCheItem& ACheItem) {
    // Works on a copy, so the caller's item keeps its own status and close price; the copy then
    // moves into the event.
    TCheItem cheItem = ACheItem;
    cheItem.SetMarketStatus(FMarketStatus);
    cheItem.CheckUpdateDayClosePrice();
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, std::move(cheItem));
}

void TOpenApiCore::ProcessHogaLines(const std::shared_ptr<THogaLines>& AHogaLines) {
    if (!AHogaLines) return;
    // Unlike ProcessCheItem this writes into the shared object itself, so everyone holding these
    // lines sees the stamped status and close price.
    AHogaLines->Data.MarketStatus = Ord(FMarketStatus);
    // For an item not in FTradeItems, ClosePrice stays as the broker data delivered it.
    if (const auto item = FTradeItems->Find(AHogaLines->ItemCode()))
        AHogaLines->Data.ClosePrice = item->CloseCheItem.CurrPrice;
    OpenApiEvents().Post(this, TOpenApiEventType::etUpdate, AHogaLines);
}

void TOpenApiCore::ProcessRTOrderData(const TRTOrderData& AOrderData) {
    // Order data in any other state ends here and never reaches the hub by this path.
    if (AOrderData.OrderStatus != TRTOrderStatus::rosChekeyol) return;
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, AOrderData);
}

// ---- handlers on the broker hub ----

void TOpenApiCore::SubscribeHub() {
    // Each call appends a full set of handlers without looking for an earlier one, so a session
    // should subscribe once. The handlers capture this, so their subscriptions must not outlast
    // the session.
    TOpenApiEvents& hub = OpenApiEvents();
    FHubSubscriptions.push_back(hub.Subscribe<TOpenApiEvent<std::shared_ptr<TJangoItem>>>(
        this, [this](const TOpenApiEvent<std::shared_ptr<TJangoItem>>& AEvent) {
            RunLogged("TOpenApiCore.OnJangoItem", [&] {
                const auto& item = AEvent.Data();
                if (!item) return;
                // A new holding starts its own trade feed. If the item is already registered, the
                // call falls through harmlessly in RegisterRealTimeItem.
                if (AEvent.EventType() == TOpenApiEventType::etAdd) {
                    RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, item->ItemCode, true);
                } else if (AEvent.EventType() == TOpenApiEventType::etUpdate) {
                    // Its weight in the total of the account it is held on.
                    const int64_t total = JangoItems(item->AcctNo).Summary.TotalAssetAmt;
                    // A total of zero or less keeps the previous weight and avoids the division.
                    // The casts keep the fraction: 250,000 out of 1,000,000 gives 25, where
                    // integer division would give 0.
                    if (total > 0)
                        item->WTRate = static_cast<double>(item->EvalAmt) / static_cast<double>(total) * 100;
                }
            });
        }));
    FHubSubscriptions.push_back(hub.Subscribe<TOpenApiEvent<std::shared_ptr<TMicheItem>>>(
        this, [this](const TOpenApiEvent<std::shared_ptr<TMicheItem>>& AEvent) {
            RunLogged("TOpenApiCore.OnMicheItem", [&] {
                const auto& item = AEvent.Data();
                // Uses the same key as a holding, so an item that is both held and on order is
                // registered with the broker once.
                if (item && AEvent.EventType() == TOpenApiEventType::etAdd)
                    RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, item->ItemCode, true);
            });
        }));
    using TRegEvent = TOpenApiEvent<TLocalEvent<TCoreApiRegRealtimeItemCode>>;
    FHubSubscriptions.push_back(hub.Subscribe<TRegEvent>(this, [this](const TRegEvent& AEvent) {
        RunLogged("TOpenApiCore.OnRegRealtimeItemCode", [&] {
            const TCoreApiRegRealtimeItemCode& reg = AEvent.Data().Data;
            // Trades and quotes are switched together. Because nothing is counted, a cancel here
            // also ends a trade feed that a holding or an open order started.
            if (reg.IsRegister) {
                RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, reg.ItemCode, true);
                RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, reg.ItemCode, true);
            } else {
                UnregisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, reg.ItemCode);
                UnregisterRealTimeItem(TRealTimeItemDataType::rtiHoga, reg.ItemCode);
            }
        });
    }));
    // Only writes the amounts to the log and keeps nothing in the core, hence no capture of this.
    FHubSubscriptions.push_back(
        hub.Subscribe<TOpenApiEvent<TDepositInfo>>(this, [](const TOpenApiEvent<TDepositInfo>& AEvent) {
            RunLogged("TOpenApiCore.OnDepositInfo", [&] {
                MyDebug().DebugOutput("주문가능|주문현금=%.0n|최대주문가능=%.0n",
                                      {static_cast<double>(AEvent.Data().CashAmt),
                                       static_cast<double>(AEvent.Data().MaxCashAmt)},
                                      false, true, "주문");
            });
        }));
    FHubSubscriptions.push_back(hub.Subscribe<TOpenApiEvent<TConnOpenApiStatus>>(
        this, [this](const TOpenApiEvent<TConnOpenApiStatus>& AEvent) {
            RunLogged("TOpenApiCore.OnConnStatus", [&] {
                FConnStatus = AEvent.Data();
                // Any status other than oasConnected counts as down, so the two flags are exact
                // opposites after this event.
                FIsHtsConnected = FConnStatus == TConnOpenApiStatus::oasConnected;
                FIsLinkKnownDown = !FIsHtsConnected;
                MyDebug().DebugOutput("%s|연결상태|OpenApi|%s",
                                      {ClassName(), TConnOpenApiStatusHelper::ToString(FConnStatus)}, false,
                                      true, "연결상태");
            });
        }));
    FHubSubscriptions.push_back(hub.Subscribe<TOpenApiEvent<openapi::TSimpleEventData>>(
        this, [this](const TOpenApiEvent<openapi::TSimpleEventData>& AEvent) {
            RunLogged("TOpenApiCore.OnSimpleEvent", [&] {
                const openapi::TSimpleEventData& e = AEvent.Data();
                // IDs 82 and 84 change FIsHtsConnected alone; FConnStatus and FIsLinkKnownDown
                // keep what the last connection status event gave them, so the flags can differ
                // until the next one.
                switch (e.EventID) {
                    case 74:
                        FCloseCheItemsTimer.stop();
                        break;
                    case 82:
                        FIsHtsConnected = true;
                        break;
                    case 84:
                        FIsHtsConnected = false;
                        break;
                    case 86:
                        // The same ID raises and clears the flag, depending on the value it
                        // carries.
                        FIsHTSTRAHang = e.Value;
                        break;
                    default:
                        break;
                }
            });
        }));
}

}  // namespace varnok
