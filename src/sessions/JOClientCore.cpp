/*
 * Runs the session with the account server over one web socket. Requests posted on the hub or made
 * through the Send methods become frames, and Deliver sends such a frame, lets it wait for the
 * link or refuses it. Replies are looked up by command number in FReplyProcs and come out as hub
 * records, messages or changes to shared lists. The login records and FAnswerAwaited are shared by
 * both directions: requests and replies update them, and each connect reads them to decide what
 * has to go again before the waiting requests. Closing the session drops what is pending but keeps
 * the last successful login.
 */
#include "sessions/JOClientCore.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <utility>

#include "foundation/ExtraData.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "itemlists/ExpertNameLookup.h"
#include "itemlists/MarketFactRecords.h"
#include "itemlists/PickLists.h"
#include "itemlists/WatchStockLists.h"
#include "sessions/ConnectionStatus.h"
#include "sessions/JOLoginRecords.h"

namespace varnok {

namespace {

constexpr const char* kNoticeCaption = "알림";
constexpr uint32_t kKickOutMessageMs = 5000;
constexpr uint32_t kPointMessageMs = 2000;

// Without a dialog provider the message is dropped silently, so callers must not rely on the user
// having seen it.
void ShowMessage(const std::string& AMsg, uint32_t AMilliseconds) {
    if (IMessageDialogs* dialogs = MyMessageDlg()) dialogs->MessageDlg(AMsg, kNoticeCaption, AMilliseconds);
}

// The operating system as the platform describes it: name, version, build and edition.
std::string OperatingSystemText() {
    // The four-argument arg() fills all markers in one pass, so a percent sign followed by a digit
    // inside a platform string is not taken for another marker.
    return QString("%1 (version %2, build %3, %4)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::productVersion(), QSysInfo::kernelVersion(),
             QSysInfo::productType())
        .toStdString();
}

// Sets the batch flag of a group while the session applies one reply, and puts it back afterwards.
class TBatchScope {
  public:
    // Remembers the flag it finds instead of assuming false, so a scope opened while the group is
    // already in batch mode leaves it in batch mode. The group is held by reference and must
    // outlive the scope.
    explicit TBatchScope(TWatchStockItems& AItems) : FItems(AItems), FWasBatch(AItems.IsBatch()) {
        FItems.SetIsBatch(true);
    }
    ~TBatchScope() { FItems.SetIsBatch(FWasBatch); }
    // A copy would put the flag back a second time, possibly after other code had changed it.
    TBatchScope(const TBatchScope&) = delete;
    TBatchScope& operator=(const TBatchScope&) = delete;

  private:
    TWatchStockItems& FItems;
    bool FWasBatch;
};

}  // namespace

// ---- life ----

TJOClientCore::TJOClientCore(jo::TJOWebSocketClientTimings ATimings)
    : FWebSocketClient(std::make_unique<jo::TJOWebSocketClient>(ATimings)),
      FWaiting("TJOClientCore", kCmdLogin, [this](const TJson& AFrame) {
          // SendCmd takes a frame it may change, while the waiting queue hands over a const one,
          // hence the copy.
          TJson frame = AFrame;
          if (!FWebSocketClient->SendCmd(frame)) return false;
          const int cmd = JO::I(frame, "c");
          // A login or user information request that leaves the queue is recorded just as Deliver
          // records one sent at once, so LogInOnConnect can repeat it if the link falls before the
          // answer.
          if (cmd == kCmdLogin || cmd == kCmdSelectUserInfo) FAnswerAwaited[cmd] = std::move(frame);
          return true;
      }) {
    FWebSocketClient->SetServerAddress(MySettings().AccountServer().Text());
    FWebSocketClient->SetURLParameterText(jo::kAccountServerURLParameterText);
    InstallCmdHandler();
    // The order matters: the login goes first, then the requests that waited, and listeners hear
    // of the connection last, so what they send in response follows both.
    FWebSocketClient->OnConnect = [this] {
        LogInOnConnect();
        FWaiting.SendWaiting();
        AnnounceConnection();
    };
    // A lost link drops nothing here. Waiting requests and unanswered logins stay for the next
    // connect; SetActive(false) is what discards them.
    FWebSocketClient->OnDisconnect = [this](int) { AnnounceConnection(); };

    // The partner lists come whole, also unasked; a reply without "+" empties its list.
    FWebSocketClient->AddCmdJAProc(kCmdStockCompExItemsResp, [](TJson&, TJson& AJA, int, const auto&) {
        StockCompExItems().FromJA(AJA);
    });
    FWebSocketClient->AddCmdJAProc(
        kCmdTopPicksExItemsResp, [](TJson&, TJson& AJA, int, const auto&) { TopPicksExItems().FromJA(AJA); });
    FWebSocketClient->AddCmdJAProc(kCmdPushExItemsResp,
                                   [](TJson&, TJson& AJA, int, const auto&) { PushExItems().FromJA(AJA); });

    // The replies of the hub commands; the user information has its own handling.
#define VARNOK_JO_REPLY_PROC(Cmd, Op, Name)                                \
    FReplyProcs[Cmd] = [this](const jo::TMyWebSocketProtocol& AProtocol) { \
        ProcessReply<T##Op##Resp>(AProtocol);                              \
    };
    // The macro makes one entry per hub command, each decoding the reply text into that command's
    // own response record. The table is filled by assignment, so an entry set further down
    // replaces one made here for the same command.
    VARNOK_JO_HUB_COMMANDS(VARNOK_JO_REPLY_PROC)
#undef VARNOK_JO_REPLY_PROC
    FReplyProcs[kCmdSelectUserInfo] = [this](const jo::TMyWebSocketProtocol& P) { ProcessSelectUserInfo(P); };
    FReplyProcs[kCmdLogin] = [this](const jo::TMyWebSocketProtocol& P) { ProcessLoginResp(P); };
    FReplyProcs[kCmdKickOut] = [this](const jo::TMyWebSocketProtocol&) { ProcessKickOut(); };
    FReplyProcs[kCmdSearchStockResp] = [this](const jo::TMyWebSocketProtocol& P) { ProcessSearchStock(P); };
    FReplyProcs[kCmdSelectStockDetailsResp] = [this](const jo::TMyWebSocketProtocol& P) {
        ProcessSelectStockDetails(P);
    };
    FReplyProcs[kCmdSelectMgrListResp] = [this](const jo::TMyWebSocketProtocol& P) {
        ProcessSelectMgrList(P);
    };
    FReplyProcs[kCmdPointUpdateResp] = [this](const jo::TMyWebSocketProtocol& P) {
        ProcessPointUpdateResp(P);
    };
    FReplyProcs[kCmdPointHistoryResp] = [this](const jo::TMyWebSocketProtocol& P) {
        ProcessPointHistoryResp(P);
    };
    FReplyProcs[kCmdPointUseResp] = [this](const jo::TMyWebSocketProtocol& P) { ProcessPointUseResp(P); };
    // Relies on the watch-list commands being numbered in one unbroken run from
    // kCmdWatchStocksItems to kCmdWatchStocksAvgPrice. A new command outside that run needs its
    // own entry, and one inside it also needs a case in ProcessCmdWatchStocks, whose default does
    // nothing.
    for (int cmd = kCmdWatchStocksItems; cmd <= kCmdWatchStocksAvgPrice; ++cmd)
        FReplyProcs[cmd] = [this](const jo::TMyWebSocketProtocol& P) { ProcessCmdWatchStocks(P); };

    // The hub: one request and one response subscriber per record.
    TEventBusExHub& hub = EventBusEx();
    FHubSubscriptions.push_back(hub.Subscribe<TEventBusEx<TLoginReq>, TJOClientCore>(
        this, [this](const TEventBusEx<TLoginReq>& AEvent) {
            RunLogged("TJOClientCore.OnLoginReqEvent", [&] {
                // Copied before FLoginReq is overwritten, because EndWaitingOfAnotherUser needs
                // the old and the new user to tell whether the session changes hands.
                const std::string previousLogin = FLoginReq.UserId;
                FLoginReq = AEvent.Data();
                EndWaitingOfAnotherUser(previousLogin);
                // A login waiting already gives its place to this one.
                SendRequestText(kCmdLogin, LoginRecordToJson(FLoginReq), true);
            });
        }));
    FHubSubscriptions.push_back(hub.Subscribe<TEventBusEx<TLoginResp>, TJOClientCore>(
        this, [this](const TEventBusEx<TLoginResp>& AEvent) {
            const TLoginResp& resp = AEvent.Data();
            // A refused login leaves the stored session untouched, so a user who is still logged
            // in keeps the data a reconnect needs.
            if (resp.LoginResult != TLoginResult::lrSuccess) return;
            FLoginResp = resp;
            // This is the request LogInOnConnect repeats. The one echoed in the response is taken
            // if it names the user who was logged in. If the echo names someone else or nobody,
            // the last request made here stands in for it.
            FSessionLoginReq = resp.LoginRequest.UserId == resp.UserId ? resp.LoginRequest : FLoginReq;
            MySettings().SetUserLevel(static_cast<int>(resp.UserLevel));
        }));
    SubscribeRequest(kCmdLoginInfoSave, FLoginInfoSave, "TJOClientCore.OnLoginInfoSaveEvent");
// Names are pasted together from the command table, so each row needs members called F...Req and
// F...Resp and a success test on its response type. Only successful responses reach the member; a
// failed one leaves the last good value in place.
#define VARNOK_JO_SUBSCRIBE(Cmd, Op, Name)                                    \
    SubscribeRequest(Cmd, F##Name##Req, "TJOClientCore.On" #Name "ReqEvent"); \
    SubscribeResponse(F##Name##Resp, [](const T##Op##Resp& AResp) { return AResp.Is##Op##Success(); });
    VARNOK_JO_HUB_COMMANDS(VARNOK_JO_SUBSCRIBE)
#undef VARNOK_JO_SUBSCRIBE

    FRequestUserinfoSubscription =
        Subscribe<TMsgJORequestUserinfo>([this](const void*, const TMsgJORequestUserinfo&) {
            RunLogged("TJOClientCore.OnRequestUserinfo", [this] { RequestUserInfoData(UserId()); });
        });

    // The user record names its experts from the expert list that this session's data fills.
    InstallExpertNameLookup();
}

// Subscriptions and callbacks go first because they capture this; otherwise closing the link could
// call back into an object half taken apart. FActive is set directly, not through SetActive, so
// OnActive does not fire during destruction.
TJOClientCore::~TJOClientCore() {
    FHubSubscriptions.clear();
    FRequestUserinfoSubscription.Reset();
    FWebSocketClient->OnCmd = nullptr;
    FWebSocketClient->OnConnect = nullptr;
    FWebSocketClient->OnDisconnect = nullptr;
    FActive = false;
    FWebSocketClient->SetActive(false);
    FWebSocketClient.reset();
}

// Called by the constructor and again on activation, because SetActive(false) takes the handler
// away.
void TJOClientCore::InstallCmdHandler() {
    FWebSocketClient->OnCmd = [this](TJson&, const jo::TMyWebSocketProtocol& AProtocol) {
        ProcessCmd(AProtocol);
    };
}

void TJOClientCore::SetActive(bool AValue) {
    // A repeated value returns early, so OnActive reports real changes only. FActive is set before
    // anything else happens, which also makes a nested call with the same value harmless.
    if (AValue == FActive) return;
    FActive = AValue;
    if (AValue) {
        InstallCmdHandler();
        FWebSocketClient->SetActive(true);
    } else {
        // Also from inside the handler (a kick-out): the handler does nothing after it returns.
        FWebSocketClient->OnCmd = nullptr;
        FWebSocketClient->SetActive(false);
        FWaiting.Drop("session closed");
        // Requests still unanswered belong to the closed session and must not be repeated on a
        // later connect. FLoginResp and FSessionLoginReq are kept, so activating again after a
        // successful login makes LogInOnConnect log that user in without a new request.
        FAnswerAwaited.clear();
        FLoginAgainOut = false;
    }
    if (OnActive) OnActive(AValue);
}

void TJOClientCore::AnnounceConnection() {
    // Sends the state read at this moment, which lets connect and disconnect share one method.
    TMessageManager::DefaultManager().SendMessage(this, TMsgAccountServerConnected(IsConnected()));
}

bool TJOClientCore::IsConnected() const {
    return FWebSocketClient && FWebSocketClient->IsConnnected();
}

// ---- the hub ----

template <class TReq>
void TJOClientCore::SubscribeRequest(int ACmd, TReq& AField, const char* AOperation) {
    // Every request of this kind takes the same path: the posted record is stored in the member,
    // then sent as JSON text, and may wait for the link. The member is captured by reference, so
    // the subscription must end before the object does; the destructor clears the subscriptions
    // first.
    FHubSubscriptions.push_back(EventBusEx().Subscribe<TEventBusEx<TReq>, TJOClientCore>(
        this, [this, ACmd, &AField, AOperation](const TEventBusEx<TReq>& AEvent) {
            RunLogged(AOperation, [&] {
                AField = AEvent.Data();
                SendRequestText(ACmd, JORecordToJson(AField), true);
            });
        }));
}

// AIsSuccess decides whether a response replaces the stored one. ProcessReply posts failures as
// well, so other subscribers still see them although the member does not change.
template <class TResp, class TIsSuccess>
void TJOClientCore::SubscribeResponse(TResp& AField, TIsSuccess AIsSuccess) {
    FHubSubscriptions.push_back(EventBusEx().Subscribe<TEventBusEx<TResp>, TJOClientCore>(
        this, [&AField, AIsSuccess](const TEventBusEx<TResp>& AEvent) {
            if (AIsSuccess(AEvent.Data())) AField = AEvent.Data();
        }));
}

// The record travels as the frame's text parameter and no data object goes with it, unlike the
// point and watch-list requests, which build a data object.
TServerRequestState TJOClientCore::SendRequestText(int ACmd, const std::string& AText, bool AWaits) {
    return Deliver(jo::TMyProtocols::NewCmdJO(ACmd, 0, 0, 0, AText, nullptr), AWaits);
}

// ---- requests while the link is down ----

TServerRequestState TJOClientCore::Deliver(TJson AFrame, bool AWaits) {
    // Read first, because the frame may be moved away below. There are three outcomes: sent at
    // once; refused, when the session is closed or the caller does not want to wait; or queued for
    // the next connect. With the link down in an active session, a point update is refused while a
    // point history request waits.
    const int cmd = JO::I(AFrame, "c");
    if (FWebSocketClient->SendCmd(AFrame)) {
        // Kept until the reply handler erases it. If the link falls in between, LogInOnConnect
        // sends it again.
        if (cmd == kCmdLogin || cmd == kCmdSelectUserInfo) FAnswerAwaited[cmd] = std::move(AFrame);
        return TServerRequestState::srSent;
    }
    // Tested before AWaits: in a closed session even a request that is allowed to wait is refused,
    // since SetActive(false) has just emptied the queue.
    if (!FActive) return FWaiting.NotSent(cmd, "session closed");
    if (!AWaits) return FWaiting.NotSent(cmd, "link down");
    return FWaiting.Wait(cmd, std::move(AFrame));
}

bool TJOClientCore::IsAnswerAwaited(int ACmd) const {
    // True from the time the request is queued or sent until its reply arrives. FAnswerAwaited
    // holds entries for the login and the user information only; any other command counts while it
    // waits, but no longer once it is sent.
    return FAnswerAwaited.count(ACmd) > 0 || FWaiting.Waits(ACmd);
}

// Runs before the waiting requests go, so that the server knows the user when they reach it.
void TJOClientCore::LogInOnConnect() {
    const auto resend = [this](int ACmd) {
        const auto awaited = FAnswerAwaited.find(ACmd);
        // One that waits already goes with the others.
        if (awaited == FAnswerAwaited.end() || FWaiting.Waits(ACmd)) return;
        // A copy goes out and the stored frame stays, so the request can be repeated once more if
        // this link falls too before the answer comes.
        TJson frame = awaited->second;
        MyDebug().DebugOutput("TJOClientCore|sent again on connect|%d", {ACmd}, true);
        FWebSocketClient->SendCmd(frame);
    };
    // Three cases: a login still unanswered or waiting takes precedence; otherwise a session that
    // had logged in is restored from FSessionLoginReq; and if nobody has logged in, nothing is
    // sent. Sending a stored login beside the user's new one would put two logins on the same
    // link.
    if (FAnswerAwaited.count(kCmdLogin) > 0 || FWaiting.Waits(kCmdLogin)) {
        // The user's own login is on its way: it serves.
        resend(kCmdLogin);
    } else if (!FLoginResp.UserId.empty() && !FSessionLoginReq.UserId.empty()) {
        // Never forced: another session of the user, opened meanwhile, is not pushed out by this one.
        TLoginReq again = FSessionLoginReq;
        again.ForceLogin = false;
        TJson frame = jo::TMyProtocols::NewCmdJO(kCmdLogin, 0, 0, 0, LoginRecordToJson(again), nullptr);
        // Set only if the frame really went out. ProcessLoginResp uses the flag to tell this
        // answer from the answer to a login the user made.
        FLoginAgainOut = FWebSocketClient->SendCmd(frame);
        MyDebug().DebugOutput("TJOClientCore|logs in again|%s|%s",
                              {FWebSocketClient->LinkName(), TextExcerpt(again.UserId)}, true);
    }
    // User information asked for on the old link and never answered is asked for again here; as it
    // had already been sent, it is not among the waiting requests.
    resend(kCmdSelectUserInfo);
}

void TJOClientCore::ProcessLoginAgainResp(const TLoginResp& AResp) {
    // Only the stored response and the user level are refreshed. Nothing is posted on the hub, so
    // subscribers do not take a reconnect for a new login.
    if (AResp.IsLoginSuccess()) {
        FLoginResp = AResp;
        MySettings().SetUserLevel(static_cast<int>(AResp.UserLevel));
        MyDebug().DebugOutput("TJOClientCore|logged in again|%s|%s",
                              {FWebSocketClient->LinkName(), TextExcerpt(AResp.UserId)}, true);
        return;
    }
    // A refusal is only logged, and the earlier login data stays. A result beyond the list of
    // names is written as its number instead of indexing past the end.
    const auto& names = JsonEnumNames(AResp.LoginResult).Names;
    const auto result = static_cast<size_t>(AResp.LoginResult);
    MyDebug().DebugOutput("TJOClientCore|login again refused|%s|%s|%s",
                          {FWebSocketClient->LinkName(), TextExcerpt(FSessionLoginReq.UserId),
                           result < names.size() ? std::string(names[result]) : std::to_string(result)},
                          true);
}

// What waits was asked for the session of the user logged in, or, before any login succeeded, of the
// user whose login was made before this one. The very first login replaces no session.
void TJOClientCore::EndWaitingOfAnotherUser(const std::string& APreviousLogin) {
    const std::string& sessionUser = FLoginResp.UserId.empty() ? APreviousLogin : FLoginResp.UserId;
    // With user A logged in, a login as B drops A's waiting requests, so they are not sent under
    // B's session; another login as A keeps them.
    if (sessionUser.empty() || sessionUser == FLoginReq.UserId) return;
    // The filter spares the login command: a login that already waits is replaced by the new one,
    // which the caller sends right after this.
    FWaiting.Drop("login as another user", [](int32_t ACmd) { return ACmd != kCmdLogin; });
}

void TJOClientCore::RequestUserInfoData(const std::string& AUserId) {
    // Posted on the hub instead of sent directly, so any other subscriber to this record sees the
    // request too.
    FSelectUserInfoReq.UserId = AUserId;
    EventBusEx().Post(this, FSelectUserInfoReq);
}

void TJOClientCore::RequestExpertList() {
    // The record is a member that outlives the call, so a level left in it by an earlier request
    // has to be cleared first.
    FSelectTraderListReq.UserLevel.clear();
    EventBusEx().Post(this, FSelectTraderListReq);
}

void TJOClientCore::RequestPrimaryData(const std::string& AUserId) {
    // The expert list is asked for first because the user record takes its expert names from it.
    RequestExpertList();
    RequestUserInfoData(AUserId);
}

void TJOClientCore::SendLoginInfoSavePC() {
    TLoginInfoSave info;
    // Taken from the last successful login, so call this after one; before that there is no user
    // id to save.
    info.UserId = FLoginResp.UserId;
    info.UserStatus = "1";
    info.ServerIp = FWebSocketClient->ServerHost();
    info.UserSystem = OperatingSystemText();
    info.LoginDevice = "PC";
    info.Version = kLoginInfoVersion;
    EventBusEx().Post(this, std::move(info));
}

void TJOClientCore::RequestPartnerLists() {
    // The lists are requested only for a user who has an expert id. That is read from the user
    // record, so the call makes sense only after ProcessSelectUserInfo has filled it.
    if (!ExtraDataCore().UserInfoData().ExistsExpId()) return;
    SendReqStockCompExItems("");
    SendReqTopPicksExItems();
    SendReqPushExItems();
}

// ---- replies ----

void TJOClientCore::ProcessCmd(const jo::TMyWebSocketProtocol& AProtocol) {
    // A command without an entry is ignored without a log line.
    const auto proc = FReplyProcs.find(AProtocol.MainCmd);
    if (proc != FReplyProcs.end()) proc->second(AProtocol);
}

void TJOClientCore::KeepDataJO(const jo::TMyWebSocketProtocol& AProtocol) {
    // The macro expands to one case label per command whose data is kept, all sharing the
    // assignment below. Only the latest reply of each command is held.
    switch (AProtocol.MainCmd) {
#define VARNOK_JO_KEEP_CASE(Cmd, Name) case Cmd:
        VARNOK_JO_KEPT_DATA(VARNOK_JO_KEEP_CASE)
#undef VARNOK_JO_KEEP_CASE
        // Shared with the frame, which nothing changes once it has been read: it stays after the reply
        // has been handled, and a wide list is not copied.
        FKeptDataJO[AProtocol.MainCmd] = AProtocol.DataJO;
        break;
        default:
            break;
    }
}

std::shared_ptr<const TJson> TJOClientCore::KeptDataJO(int ACmd) const {
    // Null when no reply of this command has been kept. A caller that holds the pointer keeps its
    // data even after a newer reply has taken the place in the map.
    const auto it = FKeptDataJO.find(ACmd);
    return it == FKeptDataJO.end() ? nullptr : it->second;
}

template <class TResp>
void TJOClientCore::ProcessReply(const jo::TMyWebSocketProtocol& AProtocol) {
    // Text that is not JSON ends here with nothing posted. The data is kept before the record is
    // posted, so a subscriber can fetch the matching data through KeptDataJO while it handles the
    // event.
    if (!jo::TJsonUtil::IsJson(AProtocol.CmdParamText)) return;
    KeepDataJO(AProtocol);
    EventBusEx().Post(this, JORecordFromJson<TResp>(AProtocol.CmdParamText));
}

void TJOClientCore::ProcessLoginResp(const jo::TMyWebSocketProtocol& AProtocol) {
    // Answers come in the order the logins went: the session's own login again went before any login
    // made after it.
    const bool again = std::exchange(FLoginAgainOut, false);
    // Erased before the text is checked, so an unreadable answer also ends the waiting and the
    // login is not repeated on the next connect.
    if (!again) FAnswerAwaited.erase(kCmdLogin);
    if (!jo::TJsonUtil::IsJson(AProtocol.CmdParamText)) return;
    const auto resp = LoginRecordFromJson<TLoginResp>(AProtocol.CmdParamText);
    if (again)
        ProcessLoginAgainResp(resp);
    else
        EventBusEx().Post(this, resp);
}

void TJOClientCore::ProcessKickOut() {
    // The same user logged in elsewhere: this link closes for good, the program goes on.
    SetActive(false);
    ShowMessage("다른 장치에서 로그인하였습니다.", kKickOutMessageMs);
}

void TJOClientCore::ProcessSelectUserInfo(const jo::TMyWebSocketProtocol& AProtocol) {
    // Any answer ends the waiting, even one that turns out below to be unreadable or empty.
    FAnswerAwaited.erase(kCmdSelectUserInfo);
    if (!jo::TJsonUtil::IsJson(AProtocol.CmdParamText)) return;
    KeepDataJO(AProtocol);
    const TJson* rows = JO::Find(AProtocol.Data(), "+");
    if (!rows || JA::Count(*rows) == 0) return;
    // Only the first row is used; one request concerns one user.
    const TJson& userJO = (*rows)[0];
    if (!userJO.is_object()) {
        LogException("TJOClientCore.ProcessSelectUserInfo",
                     "User information is no object|" + JsonExcerpt(userJO));
        return;
    }
    TUserInfoData& user = ExtraDataCore().UserInfoData();
    // The shared user record is filled before anything is announced, so listeners to the messages
    // and the hub record below can read the new values from it.
    user.FromJO(userJO);
    auto& manager = TMessageManager::DefaultManager();
    manager.SendMessage(this, TMsgUserInfoData());
    EventBusEx().Post(this, JORecordFromJson<TSelectUserInfoResp>(AProtocol.CmdParamText));
    // Sent once: the flag stops later refreshes of the same user from announcing a first load
    // again. A record of some other user, which RequestUserInfoData can ask for, does not count.
    if (!UserId().empty() && user.UserId == UserId() && !FIsUserInfoDataLoaded) {
        FIsUserInfoDataLoaded = true;
        manager.SendMessage(this, TMsgUserInfoDataLoaded());
    }
    // The record carries the user's password ("up"); it stays out of the log files.
    TJson logged = userJO;
    if (logged.contains("up")) logged["up"] = "***";
    MyDebug().DebugOutput("ProcessSelectUserInfo|UserInfoData|%s", {JsonExcerpt(logged)}, true);
}

void TJOClientCore::ProcessSearchStock(const jo::TMyWebSocketProtocol& AProtocol) {
    if (!jo::TJsonUtil::IsJson(AProtocol.CmdParamText)) return;
    const auto resp = JORecordFromJson<TSearchStockResp>(AProtocol.CmdParamText);
    // Posted even when nothing was found, so the searching form learns of the empty result. The
    // history below takes only searches with at least one hit.
    EventBusEx().Post(this, resp);
    if (resp.StockCodes.empty()) return;
    // The search goes into the search-keyword history that the market-data session forwards.
    TSearchKeywordHistoryData history;
    history.TimeStamp = Now();
    history.Keyword = resp.Req.SearchText;
    history.ResultCount = static_cast<int32_t>(resp.StockCodes.size());
    history.UserId = resp.Req.UserId;
    history.ResultArrays = resp.StockCodes;
    TMessageManager::DefaultManager().SendMessage(this, TMsgLocalSearchKeywordHistoryDataReceived(history));
}

void TJOClientCore::ProcessSelectStockDetails(const jo::TMyWebSocketProtocol& AProtocol) {
    if (!jo::TJsonUtil::IsJson(AProtocol.CmdParamText)) return;
    EventBusEx().Post(this, JORecordFromJson<TSelectStockDetailsResp>(AProtocol.CmdParamText));
}

void TJOClientCore::ProcessSelectMgrList(const jo::TMyWebSocketProtocol& AProtocol) {
    TJson list = ParseRecordJson(AProtocol.CmdParamText);
    // The list is passed on whole, so its shape is checked here: an array or a plain value throws
    // and names the type received.
    if (!list.is_object())
        throw EJsonConversion(
            std::string("Invalid JSON value. Object expected for TSelectMgrListResp, got ") +
            list.type_name());
    // Subscribers share one read-only list; copying the event does not copy the list.
    EventBusEx().Post(this, TSelectMgrListResp{std::make_shared<const TJson>(std::move(list))});
}

void TJOClientCore::ProcessPointUpdateResp(const jo::TMyWebSocketProtocol& AProtocol) {
    TPointUpdateRespData resp;
    resp.FromJO(AProtocol.Data());
    // The flag comes from the request echoed in the reply. SendCmdPointUpdateReq sets it to false,
    // so a message appears only for a reply whose echo says otherwise.
    if (resp.Req.ShowMsg)
        ShowMessage(resp.Result ? "포인트 변경이 성공하였습니다." : "포인트 변경이 실패하였습니다.",
                    kPointMessageMs);
    EventBusEx().Post(this, resp);
    MyDebug().DebugOutput("PointUpdateResp|%s", {TextExcerpt(AProtocol.DataJsonText())}, false, true,
                          "포인트");
}

void TJOClientCore::ProcessPointHistoryResp(const jo::TMyWebSocketProtocol& AProtocol) {
    TPointHistoryRespData resp;
    resp.FromJO(AProtocol.Data());
    EventBusEx().Post(this, std::move(resp));
    MyDebug().DebugOutput("ProcessPointHistoryResp|%s", {TextExcerpt(AProtocol.DataJsonText())}, false, true,
                          "포인트_내역");
}

void TJOClientCore::ProcessPointUseResp(const jo::TMyWebSocketProtocol& AProtocol) {
    TPointUseRespData resp;
    resp.FromJO(AProtocol.Data());
    EventBusEx().Post(this, std::move(resp));
    MyDebug().DebugOutput("ProcessPointUseResp|%s", {TextExcerpt(AProtocol.DataJsonText())}, false, true,
                          "포인트");
}

// A watch-list reply changes its group whoever sent the request, so another device of the same user
// reaches this list the same way.
void TJOClientCore::ProcessCmdWatchStocks(const jo::TMyWebSocketProtocol& AProtocol) {
    const TJson& data = AProtocol.Data();
    const bool result = JO::B(data, "result");
    const TJson* echoFound = JO::Find(data, ">>");
    // The echo is the request as the server received it, and it tells which group and row the
    // reply is about. A missing or malformed echo becomes an empty object so that the lookups
    // below still have an object to read.
    const TJson echo = echoFound && echoFound->is_object() ? *echoFound : TJson::object();
    const int32_t dataId = JO::I(echo, "did");
    TWatchStockItems* items = WatchStockItemsCore().Items(static_cast<int>(dataId));
    // A reply for a data id with no group here is ignored.
    if (!items) return;

    switch (AProtocol.MainCmd) {
        case kCmdWatchStocksItems: {
            // The whole-group reply is applied without looking at the result flag. Missing or null
            // rows become an empty array, which empties the group.
            const TJson* rows = JO::Find(data, "+");
            items->FromJA(rows && !rows->is_null() ? *rows : TJson::array());
            return;
        }
        case kCmdWatchStocksInsert:
        case kCmdWatchStocksReplace:
        case kCmdWatchStocksRemove: {
            // A refused edit changes nothing here; the local list follows the server's
            // confirmation and not the request.
            if (!result) return;
            // The row is read from the echoed request, not from the top level of the reply.
            const TJson* rowJA = JO::Find(echo, "+");
            if (!rowJA || JA::Count(*rowJA) == 0) return;
            TWatchStockData row;
            if (!row.FromJA(*rowJA)) {
                // A short row would be applied as an empty row at position 0 and overwrite the user's row.
                LogException(
                    "TJOClientCore.ProcessCmdWatchStocks",
                    "Short watch row|" + std::to_string(AProtocol.MainCmd) + "|" + JsonExcerpt(*rowJA));
                return;
            }
            // Lasts to the end of this block, so the insert message below is also sent while the
            // group is still in batch mode.
            TBatchScope batch(*items);
            if (AProtocol.MainCmd == kCmdWatchStocksInsert) {
                items->InsertEx(row);
                TMessageManager::DefaultManager().SendMessage(this,
                                                              TMsgWatchStockAfterInsert(dataId, row.Idx));
            } else if (AProtocol.MainCmd == kCmdWatchStocksReplace) {
                items->ReplaceEx(row);
            } else {
                items->RemoveEx(row);
            }
            return;
        }
        case kCmdWatchStocksMove:
            // Both positions come from the echo, under the same keys that SendWatchStocksMove
            // writes.
            if (result) items->MoveEx(JO::I(echo, "sc_idx"), JO::I(echo, "tg_idx"));
            return;
        case kCmdWatchStocksHighlighted: {
            if (!result) return;
            TBatchScope batch(*items);
            const auto item = items->Item(TWatchStockItems::Key(JO::I(echo, "idx")));
            if (!item) return;
            const bool highlighted = JO::I(echo, "hl") != 0;
            // The lock covers the write alone. Updated is called after Unlock, so whatever it
            // triggers does not run with the lock held.
            items->Lock();
            item->Data().IsHighlighted = highlighted;
            items->Unlock();
            items->Updated(item);
            return;
        }
        case kCmdWatchStocksAvgPrice: {
            if (!result) return;
            const auto item = items->Item(TWatchStockItems::Key(JO::I(echo, "idx")));
            if (!item) return;
            const int32_t avgPrice = JO::I(echo, "ap");
            items->Lock();
            // The position may hold another stock by the time the answer arrives. If the price was
            // sent for row 3 and a different stock has since moved there, the codes differ and the
            // price is not written to it.
            const bool sameStock = item->Data().StockCode == JO::S(echo, "sc");
            if (sameStock) item->Data().AvgPrice = avgPrice;
            items->Unlock();
            if (sameStock) items->Updated(item);
            return;
        }
        default:
            return;
    }
}

// ---- direct commands ----

TServerRequestState TJOClientCore::SendSearchStock(const std::string& AUserId, const std::string& AFormId,
                                                   const std::string& ASearcgText) {
    // An empty search is refused before a frame is built. A search does not wait for the link
    // either, so with the link down the caller gets the refusal at once.
    if (ASearcgText.empty()) return TServerRequestState::srNotSent;
    TSearchStockReq req;
    req.UserId = AUserId;
    req.FormId = AFormId;
    req.SearchText = ASearcgText;
    return SendRequestText(kCmdSearchStock, JORecordToJson(req), false);
}

TServerRequestState TJOClientCore::SendSelectStockDetails(const std::string& AUserId,
                                                          const std::string& AFormId,
                                                          const std::string& AStockCode) {
    // Empty codes are refused as in SendSearchStock, but a details request may wait for the link.
    if (AStockCode.empty()) return TServerRequestState::srNotSent;
    TSelectStockDetailsReq req;
    req.UserId = AUserId;
    req.FormId = AFormId;
    req.StockCode = AStockCode;
    return SendRequestText(kCmdSelectStockDetails, JORecordToJson(req), true);
}

TServerRequestState TJOClientCore::SendCmdSelectMgrListReq() {
    return Deliver(jo::TMyProtocols::NewCmdJO(kCmdSelectMgrList, 0, nullptr), true);
}

TServerRequestState TJOClientCore::SendCmdPointUpdateReq(const std::string& AUserId, int64_t ANewPoint,
                                                         int64_t ADeltaPoint, const std::string& AOpId,
                                                         TPointOpType AOpType, const std::string& AOpDesc) {
    TPointUpdateReqData req;
    req.UserId = AUserId;
    req.NewPoint = ANewPoint;
    req.ReqPoint = 0;
    req.DeltaPoint = ADeltaPoint;
    req.OpId = AOpId;
    req.OpType = AOpType;
    req.OpDesc = AOpDesc;
    req.ShowMsg = false;
    // The fields travel as an array under "+", in the order ToJA gives them. The false in the next
    // line means a point change is never queued: with the link down the caller is told at once,
    // and nothing is booked later unnoticed.
    const TJson data = {{"+", req.ToJA()}};
    return Deliver(jo::TMyProtocols::NewCmdJO(kCmdPointUpdate, 0, &data), false);
}

TServerRequestState TJOClientCore::SendCmdPointHistory(const std::string& AUserId, int32_t AOffset,
                                                       int32_t ACount) {
    TPointHistoryReqData req;
    req.UserId = AUserId;
    req.Offset = AOffset;
    req.Count = ACount;
    const TJson data = {{"+", req.ToJA()}};
    // Reading the history changes nothing, so it may wait for the link, unlike the two requests
    // that change points.
    return Deliver(jo::TMyProtocols::NewCmdJO(kCmdPointHistory, 0, &data), true);
}

TServerRequestState TJOClientCore::SendCmdPointUse(const std::string& AUserId, TPointReqType AReqType,
                                                   int64_t AReqPoint, int64_t ATotalPoint) {
    TPointUseReqData req;
    req.UserId = AUserId;
    req.ReqType = AReqType;
    req.ReqPoint = AReqPoint;
    req.TotalPoint = ATotalPoint;
    const TJson data = {{"+", req.ToJA()}};
    // Not queued, for the same reason as a point update: spending points late could surprise a
    // caller that has already given up.
    return Deliver(jo::TMyProtocols::NewCmdJO(kCmdPointUse, 0, &data), false);
}

TServerRequestState TJOClientCore::SendReqStockCompExItems(const std::string& AExpId) {
    // The expert id is sent as the bare text parameter, not wrapped in JSON.
    return SendRequestText(kCmdStockCompExItems, AExpId, true);
}

TServerRequestState TJOClientCore::SendReqTopPicksExItems() {
    return Deliver(jo::TMyProtocols::NewCmdJO(kCmdTopPicksExItems, 0, nullptr), true);
}

TServerRequestState TJOClientCore::SendReqPushExItems() {
    return Deliver(jo::TMyProtocols::NewCmdJO(kCmdPushExItems, 0, nullptr), true);
}

// Every watch-list request names the user and the group's data id; all but the whole-group request
// also name the group by "gid" = 5100 - data id (0, -1, -2). The whole group waits for the link; an
// edit does not (see the header).
TServerRequestState TJOClientCore::SendWatchStocks(int ACmd, const std::string& AUserId, int32_t ADataId,
                                                   TJson AExtra) {
    TJson data = TJson::object();
    data["uid"] = AUserId;
    data["did"] = ADataId;
    // With data id 5102 the group is 5100 - 5102 = -2; with 5100 it is 0.
    if (ACmd != kCmdWatchStocksItems) data["gid"] = 5100 - ADataId;
    // Extra fields are merged last, so one named "uid", "did" or "gid" would replace the value set
    // above. AExtra is this method's own copy, which is why its values can be moved out.
    if (AExtra.is_object())
        for (auto& [key, value] : AExtra.items()) data[key] = std::move(value);
    return Deliver(jo::TMyProtocols::NewCmdJO(ACmd, 0, &data), ACmd == kCmdWatchStocksItems);
}

TServerRequestState TJOClientCore::SendWatchStocksItems(const std::string& AUserId, int32_t ADataId) {
    return SendWatchStocks(kCmdWatchStocksItems, AUserId, ADataId, TJson::object());
}

TServerRequestState TJOClientCore::SendWatchStocksInsert(const std::string& AUserId, int32_t ADataId,
                                                         const TJson& ADataJA) {
    return SendWatchStocks(kCmdWatchStocksInsert, AUserId, ADataId, {{"+", ADataJA}});
}

TServerRequestState TJOClientCore::SendWatchStocksReplace(const std::string& AUserId, int32_t ADataId,
                                                          const TJson& ADataJA) {
    return SendWatchStocks(kCmdWatchStocksReplace, AUserId, ADataId, {{"+", ADataJA}});
}

TServerRequestState TJOClientCore::SendWatchStocksRemove(const std::string& AUserId, int32_t ADataId,
                                                         const TJson& ADataJA) {
    return SendWatchStocks(kCmdWatchStocksRemove, AUserId, ADataId, {{"+", ADataJA}});
}

TServerRequestState TJOClientCore::SendWatchStocksMove(const std::string& AUserId, int32_t ADataId,
                                                       int32_t ASourceIdx, int32_t ATargetIdx) {
    // ProcessCmdWatchStocks reads these keys back from the echo to make the same move locally, so
    // a key renamed here must be renamed there too.
    return SendWatchStocks(kCmdWatchStocksMove, AUserId, ADataId,
                           {{"sc_idx", ASourceIdx}, {"tg_idx", ATargetIdx}});
}

TServerRequestState TJOClientCore::SendWatchStocksHighlighted(const std::string& AUserId, int32_t ADataId,
                                                              int32_t AIdx, bool AIsHighlighted,
                                                              const std::string& AStockCode) {
    // The flag goes as 1 or 0, and the reply handler takes any non-zero number as highlighted.
    return SendWatchStocks(kCmdWatchStocksHighlighted, AUserId, ADataId,
                           {{"idx", AIdx}, {"hl", AIsHighlighted ? 1 : 0}, {"sc", AStockCode}});
}

TServerRequestState TJOClientCore::SendWatchStocksAvgPrice(const std::string& AUserId, int32_t ADataId,
                                                           int32_t AIdx, int32_t AAvgPrice,
                                                           const std::string& AStockCode) {
    // The stock code is needed here: the reply handler compares it with the row at this position
    // before it stores the price.
    return SendWatchStocks(kCmdWatchStocksAvgPrice, AUserId, ADataId,
                           {{"idx", AIdx}, {"ap", AAvgPrice}, {"sc", AStockCode}});
}

TJOClientCore& JOClientCore() {
    return ContextOwned<TJOClientCore>();
}

}  // namespace varnok
