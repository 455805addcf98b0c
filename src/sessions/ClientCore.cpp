#include "sessions/ClientCore.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <random>
#include <utility>

#include "datastore/DailySPItems.h"
#include "datastore/DataItems.h"
#include "datastore/LogicItems.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "datastore/StockThemesTimer.h"
#include "foundation/AppExit.h"
#include "foundation/CustomItems.h"
#include "foundation/ExtraData.h"
#include "foundation/Format.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MqttMessages.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Schedulers.h"
#include "foundation/Utils.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/KWFilterLists.h"
#include "itemlists/MarketFactLists.h"
#include "sessions/DataDispatch.h"
#include "sessions/ExtDataCore.h"
#include "sessions/JOClientCore.h"
#include "sessions/MQTTClient.h"
#include "sessions/ProtoClient.h"
#include "sessions/Protocols.h"
#include "sessions/RealtimeCore.h"

namespace varnok {

namespace {

constexpr const char* kDataServerResource = "$Varnok$";
constexpr const char* kNoticeCaption = "알림";
// The notice of a data server out of reach, and its words: when the program ends unless the server
// comes back.
constexpr const char* kDataServerLostNotice = "DataServerLost";
constexpr const char* kDataServerLostText =
    "데이터 서버에 연결할 수 없습니다.\r\n%s까지 연결되지 않으면 프로그램을 종료합니다.";
constexpr int32_t kDataIdExpertEx = 172;
constexpr int32_t kDataIdKWFilter = 240;
constexpr size_t kKeywordTopCount = 10;

// The low byte of an element of the login answer, as the record reads it; 0 when the answer is too
// short to be read at all.
int LoginOrdinal(const TJson& ADataJA, size_t AIndex) {
    if (JA::Count(ADataJA) < 4) return 0;
    return JA::I(ADataJA, AIndex) & 0xFF;
}

template <class M>
void SendMsg(const void* ASender, const M& AMessage) {
    TMessageManager::DefaultManager().SendMessage(ASender, AMessage);
}

}  // namespace

TClientCore::TClientCore(const TClientCoreTimings& ATimings) : FTimings(ATimings) {
    FCreateTime = Now();
    FClientGuid = NewGuidText();
    FLoginReq.Clear();
    FLoginResp.Clear();
    ConfigureDataServerLink();
    ConfigureMainMQ();
    ConnectDataDispatch();
    InstallStores();
    CreateTimers();
    AddSchedules();
    SubscribeMessages();
}

TClientCore::~TClientCore() {
    *FAlive = false;
    FSubscriptions.clear();
    TDataDispatch& dispatch = DataDispatch();
    if (dispatch.Sender() == this) {
        dispatch.Hooks = {};
        dispatch.SetSender(nullptr);
    }
    // Nothing of the links may call into the core once it has gone.
    TMQTTClient& mq = MQTTClient();
    mq.OnProcessCmd = nullptr;
    mq.OnProcessChannelPublish = nullptr;
    mq.OnConnect = nullptr;
    mq.OnDisconnect = nullptr;
    mq.OnGetUserId = nullptr;
    mq.SetActive(false);
    TWSClient& ws = ProtoClient().WSClient();
    ws.OnConnect = nullptr;
    ws.OnDisconnect = nullptr;
    ws.OnError = nullptr;
    ws.OnException = nullptr;
    ws.OnCmd = nullptr;
    ws.OnCmdChannel = nullptr;
    ws.OnCmdChannelPublish = nullptr;
    ProtoClient().SetActive(false);
    FCalcStockThemesTimer.reset();
    FTerminateTimer.stop();
    FLoadStockItemsTimer.stop();
    FReqSequenceTimer.stop();
    FLoadPcAdTimer.stop();
    for (const auto& event : FSchedules) Schedulers().Remove(event.get());
    FSchedules.clear();
}

// ---- set-up ----

void TClientCore::ConfigureDataServerLink() {
    TWSClient& ws = ProtoClient().WSClient();
    ws.SetServerAddress(MySettings().DataServer().Text());
    ws.FURLParameterText = kDataServerResource;
    ws.Timings = FTimings.WebSocket;
    ws.OnConnect = [this] { DoClientConnnect(); };
    ws.OnDisconnect = [this](int) { DoClientDisconnect(); };
    // Frames go straight to the data command dispatch; the server's confirmations of subscribe and
    // unsubscribe need nothing.
    TDataDispatch& dispatch = DataDispatch();
    ws.OnCmd = std::bind_front(&TDataDispatch::ProcessCmd, &dispatch);
    ws.OnCmdChannelPublish = std::bind_front(&TDataDispatch::ProcessChannelPublish, &dispatch);
}

void TClientCore::ConfigureMainMQ() {
    TMQTTClient& mq = MQTTClient();
    mq.SetName("MainMQ");
    mq.SetServer(MySettings().MessageBroker().Text());
    mq.SetUserName(kMessageBrokerUserName);
    mq.SetPassword(kMessageBrokerPassword);
    mq.SetWatchDogInterval(FTimings.MQTTWatchDogMs);
    mq.OnConnect = [this](TMQTTClientBase& ASender) { DoMQTTConnect(ASender); };
    mq.OnDisconnect = [this](TMQTTClientBase& ASender) { DoMQTTDisconnect(ASender); };
    TDataDispatch& dispatch = DataDispatch();
    mq.OnProcessCmd = std::bind_front(&TDataDispatch::ProcessCmd, &dispatch);
    mq.OnProcessChannelPublish = std::bind_front(&TDataDispatch::ProcessChannelPublish, &dispatch);
    // The user's own channel is part of the topics the connection subscribes at every connect.
    mq.OnGetUserId = [] { return ExtraDataCore().UserInfoData().UserId; };
}

// The data command dispatch: both links hand it every frame, and it hands back to the core what is the
// core's (the login answer, the kick-out, the request sequence after a stock list, the server's end of
// the program).
void TClientCore::ConnectDataDispatch() {
    TDataDispatch& dispatch = DataDispatch();
    dispatch.SetSender(this);
    dispatch.Hooks.OnStockListReceived = [this] { StartReqSequence(); };
    dispatch.Hooks.OnLoginResp = [this](const TJson& ADataJA) { ProcessLoginResp(ADataJA); };
    dispatch.Hooks.OnKickout = [this] { ProcessKickout(); };
    dispatch.Hooks.OnShowMessage = [](const std::string& AText, const std::string& ACaption,
                                      int AMilliseconds) {
        if (IMessageDialogs* dialogs = MyMessageDlg())
            dialogs->MessageDlg(AText, ACaption, static_cast<uint32_t>(std::max(0, AMilliseconds)));
    };
    dispatch.Hooks.OnTerminate = [] { AppExit().Terminate(); };
}

// What the request senders read of the stores of their own accord.
void TClientCore::InstallStores() {
    TProtoStores& stores = ProtoClient().Stores();
    stores.StockInfo = [](const std::string& AStockCode) -> std::optional<TStockRequestInfo> {
        const auto item = StockItems().StockItem(AStockCode);
        if (!item) return std::nullopt;
        return TStockRequestInfo{item->StockData().SP, item->Candle().T};
    };
    stores.StockCodes = [] {
        std::vector<std::string> codes;
        for (const auto& item : StockItems().ToArray()) codes.push_back(item->StockCode());
        return codes;
    };
    stores.DailySPItemsJA = [] { return DailySPItems().ToJA(); };
    stores.SPLogicItemsJA = [] { return SPLogicItems().ToJA(); };
    stores.VPLogicItemsJA = [] { return VPLogicItems().ToJA(); };
    stores.CRRankLogicItemsJA = [] { return CRRankLogicItems().ToJA(); };
    stores.VolRankLogicItemsJA = [] { return VolRankLogicItems().ToJA(); };
    stores.FastChannel = [] { return FastChannel(); };
}

void TClientCore::CreateTimers() {
    // Every ten seconds from now on; a failing calculation is logged and the next one runs all the same.
    FCalcStockThemesTimer = std::make_unique<TStockThemesCalcTimer>();

    // The end comes at the moment the notice names, not a second off it (a coarse timer's slack).
    FTerminateTimer.setTimerType(Qt::PreciseTimer);
    FTerminateTimer.setInterval(FTimings.TerminateMs);
    QObject::connect(&FTerminateTimer, &QTimer::timeout,
                     [this] { RunLogged("TClientCore.DoTerminateTimer", [this] { DoTerminateTimer(); }); });

    // Every running program reloads the stock list at its own moment after 08:30.
    std::mt19937 random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const int r = std::uniform_int_distribution<int>(0, std::max(0, FTimings.LoadStockItemsMaxR))(random);
    FLoadStockItemsTimer.setInterval(FTimings.LoadStockItemsUnitMs * r);
    QObject::connect(&FLoadStockItemsTimer, &QTimer::timeout, [this] { DoLoadStockItemsTimer(); });

    FLoadPcAdTimer.setInterval(FTimings.LoadPcAdFirstMs);
    QObject::connect(&FLoadPcAdTimer, &QTimer::timeout,
                     [this] { RunLogged("TClientCore.DoLoadPcAdTimer", [this] { DoLoadPcAdTimer(); }); });
    FLoadPcAdTimer.start();

    FReqSequence = 0;
    FReqSequenceTimer.setInterval(FTimings.ReqSequenceMs);
    QObject::connect(&FReqSequenceTimer, &QTimer::timeout, [this] {
        RunLogged("TClientCore.ProcessReqSequence", [this] { ProcessReqSequence(); });
    });
}

void TClientCore::AddSchedules() {
    const auto add = [this](const std::string& AName, const std::string& APlan, const char* AOperation,
                            void (TClientCore::*AEvent)()) {
        FSchedules.push_back(Schedulers().AddScheduler(
            AName, APlan, TSignalType::stQueue,
            [this, AOperation, AEvent](TScheduledEvent&) {
                RunLogged(std::string("TClientCore.") + AOperation, [this, AEvent] { (this->*AEvent)(); });
            },
            true));
    };
    add("", "0 30 8 * * * *", "DoLoadStockItemsScheduledEvent", &TClientCore::DoLoadStockItemsScheduledEvent);
    add("앱 종료", "0 0 0 * * * *", "DoTerminateAppScheduledEvent",
        &TClientCore::DoTerminateAppScheduledEvent);
    add("날짜 확인", "*/10 * * * * * *", "DoCheckDateScheduledEvent",
        &TClientCore::DoCheckDateScheduledEvent);
    add("종목검색계산", "*/2 * * * * * *", "DoCalcSearchKeywordHistoryItemsScheduledEvent",
        &TClientCore::DoCalcSearchKeywordHistoryItemsScheduledEvent);
}

void TClientCore::SubscribeMessages() {
    FSubscriptions.push_back(Subscribe<TMsgStockItemsReceived>(
        [this](const void*, const TMsgStockItemsReceived&) { FIsStockItemsReceived = true; }));
    FSubscriptions.push_back(Subscribe<TMsgLocalSearchKeywordHistoryDataReceived>(
        [](const void*, const TMsgLocalSearchKeywordHistoryDataReceived& AMsg) {
            RunLogged("TClientCore.DoMsgLocalSearchKeywordHistoryDataReceived", [&AMsg] {
                auto& items = SearchKeywordHistoryItems();
                const TJson itemJA = items.ItemToJA(AMsg.Value());
                // A search the user made: its history waits for the link like the user's other requests.
                ProtoClient().SendOrWait([&](TProtoRequests& R) {
                    R.SendDataItemChange(items.DataId(), "", TItemChangeType::icAdd, itemJA);
                });
            });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgUserInfoDataLoaded>([](const void*, const TMsgUserInfoDataLoaded&) {
            RunLogged("TClientCore.DoMsgUserInfoDataLoaded", [] {
                if (ExtraDataCore().UserInfoData().ExistsExpId()) JOClientCore().RequestPartnerLists();
            });
        }));
    for (int dataId : {kDataIdExpertEx, kDataIdKWFilter})
        FSubscriptions.push_back(
            Subscribe<TMsgCustomItemsLoaded>(dataId, [this](const void*, const TMsgCustomItemsLoaded&) {
                RunLogged("TClientCore.DoMsgCustomItemsLoaded", [this] {
                    RequestKWFilterStockItems();
                    SubscribeKWFilterStocks();
                });
            }));
}

// ---- activation ----

void TClientCore::SetActive(bool AValue) {
    if (AValue == FActive) return;
    if (AValue)
        Start();
    else
        Stop();
}

void TClientCore::Start() {
    if (FActive) return;
    FActive = true;
    ProtoClient().SetActive(true);
}

void TClientCore::Stop() {
    if (!FActive) return;
    FActive = false;
    ProtoClient().SetActive(false);
    FLoginAwaited.reset();
    FLoggingInAgain = false;
    TMQTTClient& mq = MQTTClient();
    mq.SetActive(false);
    mq.OnConnect = nullptr;
    mq.OnDisconnect = nullptr;
}

// ---- requests ----

void TClientCore::SendLoginReq(const std::string& ALoginId, const std::string& ALoginPwd, bool AForceLogin) {
    SendLoginReq(
        TLoginReqWS::Create(ALoginId, ALoginPwd, AForceLogin, FClientGuid, kClientVer, kDeviceTypePC));
}

// The user pressed for it: a login made while the link is down goes once when it is up.
void TClientCore::SendLoginReq(const TLoginReqWS& ALoginReq) {
    const TServerRequestState state =
        ProtoClient().SendOrWait([&](TProtoRequests& R) { R.SendLoginReq(ALoginReq); });
    if (state == TServerRequestState::srNotSent) {
        FLoginAwaited.reset();
        return;
    }
    FLoginAwaited = ALoginReq;
    FLoginOnLink = state == TServerRequestState::srSent;
}

bool TClientCore::LoginAnswerAwaited() const {
    return FLoginAwaited.has_value() && ProtoClient().Active();
}

// Runs in the connect handler, before the link sends what waited for it.
void TClientCore::LogInOnConnect() {
    if (FLoginAwaited) {
        // The user's login serves: one lost with the connection goes again, one that waits goes now.
        if (FLoginOnLink) {
            MyDebug().DebugOutput("TClientCore|login sent again on connect|%s|%s",
                                  {ProtoClient().WSClient().LinkName(), TextExcerpt(FLoginAwaited->LoginId)},
                                  true);
            const TLoginReqWS login = *FLoginAwaited;
            ProtoClient().SendOrWait([&](TProtoRequests& R) { R.SendLoginReq(login); });
        }
        FLoginOnLink = true;
        return;
    }
    if (!FWasLoggedIn || FLoginResp.LoginId.empty()) return;
    FLoggingInAgain = true;
    MyDebug().DebugOutput("TClientCore|logs in again|%s|%s",
                          {ProtoClient().WSClient().LinkName(), TextExcerpt(FLoginResp.LoginId)}, true);
    ProtoClient().SendOrWait([this](TProtoRequests& R) {
        R.SendLoginReq(TLoginReqWS::Create(FLoginResp.LoginId, FLoginResp.LoginPwd, false, FClientGuid,
                                           kClientVer, kDeviceTypePC));
    });
}

void TClientCore::SendForceLoginReq() {
    FLoginReq.ForceLogin = true;
    FLoginReq.ClientGuid = FClientGuid;
    FLoginReq.ClientVer = kClientVer;
    FLoginReq.DeviceType = kDeviceTypePC;
    SendLoginReq(FLoginReq);
}

void TClientCore::SendReLoginReq() {
    FLoginReq.ForceLogin = true;
    FLoginReq.ClientGuid = FClientGuid;
    FLoginReq.ClientVer = kClientVer;
    SendLoginReq(FLoginReq);
}

void TClientCore::SendReqTime(TDateTime ALocalDT) {
    ProtoClient().SendReqTime(ALocalDT);
}

void TClientCore::SendCmd(int32_t AMainCmd, const TJson& ADataJA) {
    try {
        ProtoClient().SendProtocol(JsonToText(TMyProtocols::NewCmdJA(AMainCmd, ADataJA, "")));
    } catch (...) {
        // a request that cannot be built or sent is dropped
    }
}

void TClientCore::LoadStockItems() {
    ProtoClient().SendReqStockItemsSimple();
}

void TClientCore::ReconnectMQTTClient(int ADelayMS) {
    MQTTClient().Reconnect(ADelayMS);
}

void TClientCore::StartSession() {
    if (!FLoginResp.IsLoginSuccess()) return;
    LoadStockItems();
    MQTTClient().SetActive(true);
    JOClientCore().RequestPrimaryData(FLoginReq.LoginId);
}

void TClientCore::StartReqSequence() {
    FReqSequence = 0;
    FReqSequenceTimer.start();
}

void TClientCore::StopReqSequence() {
    FReqSequenceTimer.stop();
    FReqSequence = 0;
}

// Spread over five ticks so that the answers do not all arrive at once.
void TClientCore::ProcessReqSequence() {
    TProtoClient& proto = ProtoClient();
    switch (FReqSequence) {
        case 0:
            proto.SendReqSPLogicItems();
            proto.SendReqVPLogicItems();
            break;
        case 1:
            proto.SendReqStockThemes();
            proto.SendReqCRRankLogicItems();
            proto.SendReqVolRankLogicItems();
            break;
        case 2:
            proto.SendReqDataItems(90, 0);
            proto.SendReqDataItems(80, 400);
            proto.SendReqDataItems(82, 400);
            break;
        case 3:
            for (int32_t id :
                 {22, 24, 26, 28, 60, 106, 108, 136, 140, 150, 152, 154, 156, 160, 162, 164, 200, 202, 204})
                proto.SendReqDataItems(id, 0);
            break;
        case 4:
            for (int32_t id : {30, 32, 34, 226, 228, 230, 232, 234, 240}) proto.SendReqDataItems(id, 0);
            break;
        default:
            StopReqSequence();
            return;
    }
    ++FReqSequence;
}

// ---- what the dispatch hands back ----

void TClientCore::ProcessLoginResp(const TJson& ADataJA) {
    if (ADataJA.is_null()) return;
    TLoginRespWS resp;
    resp.FromJA(ADataJA);
    FLoginAwaited.reset();
    // The session's login made again: a refusal is told as any, but its success asks for nothing more.
    const bool again = std::exchange(FLoggingInAgain, false);

    // The request a forced or repeated login sends again.
    FLoginReq.Clear();
    FLoginReq.LoginId = resp.LoginId;
    FLoginReq.LoginPwd = resp.LoginPwd;
    FLoginReq.ForceLogin = true;
    FLoginReq.ClientGuid = FClientGuid;

    // The ordinals as the server sent them: a result or failure this client does not know is
    // answered with nothing rather than taken for another.
    switch (LoginOrdinal(ADataJA, 2)) {
        case static_cast<int>(TLoginResultWSType::lrFail):
            if (again)
                MyDebug().DebugOutput("TClientCore|login again refused|%s|%s|FailType=%d",
                                      {ProtoClient().WSClient().LinkName(), TextExcerpt(resp.LoginId),
                                       LoginOrdinal(ADataJA, 3)},
                                      true);
            switch (LoginOrdinal(ADataJA, 3)) {
                case static_cast<int>(TLoginResultWSFailType::lfNone):
                    ShowInformation("로그인 과정에 문제가 발생하였습니다.");
                    break;
                case static_cast<int>(TLoginResultWSFailType::lfInvaild):
                    ShowInformation("로그인 계정에 문제가 있습니다.");
                    break;
                case static_cast<int>(TLoginResultWSFailType::lfAlreadExists): {
                    IMessageDialogs* dialogs = MyMessageDlg();
                    if (dialogs && dialogs->MessageDlg(
                                       "이미 접속중입니다. 기존 접속을 끊고 다시 접속하시겠습니까?",
                                       TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                                       TMsgDlgBtn::mbYes) == mrYes) {
                        FLoggingInAgain = again;
                        SendForceLoginReq();
                    }
                    break;
                }
                case static_cast<int>(TLoginResultWSFailType::lfVersionInvalid):
                    ShowInformation("버전이 맞지 않습니다.");
                    break;
                default:
                    break;
            }
            break;
        case static_cast<int>(TLoginResultWSType::lrSuccess):
            FWasLoggedIn = true;
            FLoginResp = resp;
            if (again)
                MyDebug().DebugOutput("TClientCore|logged in again|%s|%s",
                                      {ProtoClient().WSClient().LinkName(), TextExcerpt(resp.LoginId)}, true);
            else
                JOClientCore().RequestUserInfoData(FLoginReq.LoginId);
            break;
        default:
            break;
    }
    MyDebug().DebugOutput("LoginResp|ExtraJson=%s|ExtraJsonText=%s",
                          {TextExcerpt(resp.ExtraJson), TextExcerpt(resp.ExtraJsonText())}, false, true,
                          "DEBUG2");
}

// The broker passwords leave the settings file before the user sees the box, so that they are gone
// however the program ends.
void TClientCore::ProcessKickout() {
    TMySettings& settings = MySettings();
    settings.SetVuzizuUserPwd("");
    settings.SetVuzizuCertPwd("");
    settings.SetAutoSaveUserInfo(true);
    settings.SaveToFile();
    SetActive(false);
    ShowInformation("다른 디바이스에서 로그인하였습니다.");
    SendMsg(this, TMsgTerminateApp());
}

// ---- link events ----

// The link's own line tells the connection, its loss and each failed attempt, naming the link and the
// cause (the failures and the losses an error caused under "Error" too): the core adds none.
void TClientCore::DoClientConnnect() {
    FTerminateTimer.stop();
    if (IMessageDialogs* dialogs = MyMessageDlg()) dialogs->CloseNotice(kDataServerLostNotice);
    LogInOnConnect();
    // After the connect handler has returned: the time request of the first connect of the process.
    QTimer::singleShot(0, &FReqSequenceTimer, [this] {
        RunLogged("TClientCore.DoClientConnnect", [this] {
            if (!FIsStockItemsRequeted) {
                FIsStockItemsRequeted = true;
                ProtoClient().SendReqTime(Now());
            }
            FWasConnected = true;
        });
    });
    SendConnectionState();
}

void TClientCore::DoClientDisconnect() {
    // A second disconnect does not give the data server more time.
    if (!FTerminateTimer.isActive()) {
        // The notice names a whole second: the time runs on to its start, so that the program never
        // stands past the second it named.
        const int64_t nowMs = DateTimeToMs(Now());
        const int64_t endMs = (nowMs + FTimings.TerminateMs + 999) / 1000 * 1000;
        FTerminateTimer.start(static_cast<int>(endMs - nowMs));
        const TDateTimeParts end = DecodeDateTime(MsToDateTime(endMs));
        MyDebug().DebugOutput(
            "TerminateTimer|the program ends at %.4d-%.2d-%.2d %.2d:%.2d:%.2d unless the data "
            "server is back",
            {end.Year, end.Month, end.Day, end.Hour, end.Minute, end.Second}, true);
        // The user reads, while the time runs, that the program will end and when; a link the program
        // stopped itself (it is ending) says nothing.
        IMessageDialogs* dialogs = MyMessageDlg();
        if (dialogs && ProtoClient().Active())
            dialogs->ShowNotice(
                kDataServerLostNotice,
                Format(kDataServerLostText, {Format("%.2d:%.2d:%.2d", {end.Hour, end.Minute, end.Second})}),
                kNoticeCaption);
    }
    SendConnectionState();
}

void TClientCore::DoMQTTConnect(TMQTTClientBase& ASender) {
    MyDebug().DebugOutput("========>%s|연결|서버=%s|포트=%d",
                          {ASender.Name(), ASender.ServerHost(), static_cast<int>(ASender.ServerPort())},
                          false, true, "MQ_EX");
    // The connection has already subscribed its data topics (the user's channel, the fixed topics,
    // the index channels and the aggregated realtime topics); a reconnect asks for the stock list
    // again, since pushes may have been missed meanwhile.
    if (FMQTTWasConnected) LoadStockItems();
    FMQTTWasConnected = true;
    SendConnectionState();
    FIsKWFilterStockSubscribed = false;
    SubscribeKWFilterStocks();
}

void TClientCore::DoMQTTDisconnect(TMQTTClientBase& ASender) {
    RealtimeCore().Clear();
    SendConnectionState();
    SendMsg(this, TMsgPubSubClientDisconnected());
    MyDebug().DebugOutput("========>%s|연결끊김|서버=%s|포트=%d",
                          {ASender.Name(), ASender.ServerHost(), static_cast<int>(ASender.ServerPort())},
                          false, true, "MQ_EX");
}

void TClientCore::SendConnectionState() {
    SendMsg(this, TMsgWebSocketConnected(ProtoClient().IsConnected() && MQTTClient().IsConnected()));
}

// ---- keyword filters ----

bool TClientCore::KWFilterListsLoaded() const {
    return ExpertExItems().IsLoaded() && KWFilterItems().IsLoaded();
}

void TClientCore::RequestKWFilterStockItems() {
    if (FIsKWFilterStockItemsRequested || !KWFilterListsLoaded() || !ProtoClient().IsConnected()) return;
    FIsKWFilterStockItemsRequested = true;
    ProtoClient().SendCmdKWFilterStockItemsReq(ExtraDataCore().UserInfoData().ExpIdArray());
}

void TClientCore::SubscribeKWFilterStocks() {
    TMQTTClient& mq = MQTTClient();
    if (FIsKWFilterStockSubscribed || !KWFilterListsLoaded() || !mq.IsConnected()) return;
    FIsKWFilterStockSubscribed = true;
    for (const auto& expId : ExtraDataCore().UserInfoData().ExpIdArray())
        mq.SendChannelSubscribe(RURITopicFilter(expId));
}

// ---- timers and schedules ----

void TClientCore::DoTerminateTimer() {
    FTerminateTimer.stop();
    // The notice has said when; the program ends as a close ends it, and the log keeps why.
    MyDebug().DebugOutput("TerminateTimer|the data server has been unreachable for %d ms: the program ends",
                          {FTimings.TerminateMs}, true);
    AppExit().Terminate();
}

void TClientCore::DoLoadStockItemsTimer() {
    FLoadStockItemsTimer.stop();
    try {
        LoadStockItems();
    } catch (...) {
        // the next morning asks again
    }
}

void TClientCore::DoLoadPcAdTimer() {
    FLoadPcAdTimer.setInterval(FTimings.LoadPcAdMs);
    RequestPcAdData();
}

void TClientCore::RequestPcAdData() {
    std::weak_ptr<bool> alive = FAlive;
    ExtDataCore().Request(TExtDataType::dtPcAds, [this, alive](TExtDataType) {
        if (const auto a = alive.lock(); a && *a) SendMsg(this, TMsgPcAdItemsLoaded());
    });
}

void TClientCore::DoLoadStockItemsScheduledEvent() {
    FLoadStockItemsTimer.start();
}

void TClientCore::DoTerminateAppScheduledEvent() {
    AppExit().Terminate();
}

void TClientCore::DoCheckDateScheduledEvent() {
    if (DateOf(Now()) == DateOf(FCreateTime)) return;
    if (IMessageDialogs* dialogs = MyMessageDlg())
        dialogs->MessageDlg("날짜가 변경되어 종료합니다.\r\n잠시 후 프로그램을 다시 실행하십시오.",
                            kNoticeCaption, FTimings.DateChangedBoxMs);
    AppExit().Terminate();
}

// The average change rate of the ten best-rising stocks each keyword search found.
void TClientCore::DoCalcSearchKeywordHistoryItemsScheduledEvent() {
    SearchKeywordHistoryItems().Iterate([](const auto& AItem, bool&) {
        std::vector<std::shared_ptr<TStockItem>> stocks;
        for (const auto& code : AItem->Data().ResultArrays)
            if (auto stock = StockItems().StockItem(code)) stocks.push_back(std::move(stock));
        std::vector<std::pair<double, double>> rates;  // change rate, change rate in percent
        rates.reserve(stocks.size());
        for (const auto& stock : stocks)
            rates.emplace_back(stock->StockData().ChangeRate(), stock->ChangeRatePercnt());
        std::stable_sort(rates.begin(), rates.end(),
                         [](const auto& A, const auto& B) { return A.first > B.first; });
        const size_t count = std::min(rates.size(), kKeywordTopCount);
        double sum = 0;
        for (size_t i = 0; i < count; ++i) sum += rates[i].second;
        AItem->Data().SetTopAvg(count > 0 ? sum / static_cast<double>(count) : 0);
    });
}

// ---- helpers ----

void TClientCore::ShowInformation(const std::string& AMsg) {
    if (IMessageDialogs* dialogs = MyMessageDlg())
        dialogs->MessageDlg(AMsg, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, TMsgDlgBtn::mbOK);
}

TClientCore& ClientCore() {
    return ContextOwned<TClientCore>();
}

}  // namespace varnok
