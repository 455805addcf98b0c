#pragma once
// The account-server session: the program's one connection to the account server.
//
// Screens post request records on the client-side event hub (EventBusEx); the session sends each as
// a command and posts the reply's response record back on the hub, keeping the last successful one.
// Direct methods send the commands that bypass the hub (stock search, points, watch list, partner
// lists). The watch-list replies change the watch groups, the partner-list replies load the lists
// 220, 222 and 224, and the user-information reply fills the logged-in user (ExtraDataCore).
//
// Everything runs on the main thread. A request made while the link is down (the session active and
// its link trying to connect) either waits or is not sent, by its kind:
//  - what only asks (a login, the user's information, a list, the partner lists, the point history)
//    waits and goes once when the link is up, by the rules every link's waiting requests keep
//    (WaitingRequests.h); a login as another user than the session's (the logged-in user's, or before
//    any login succeeded the user of the login made before) ends whatever waited for that session;
//  - an edit (of the watch list, of the points) and the stock search are not sent: the sender gives
//    srNotSent and its caller tells the user. An edit is made against the list as the user sees it, by
//    position; replayed later, after another edit or another device changed the list, it could hit
//    another row, so it is refused in words rather than kept.
// Every request on the hub waits (the hub has no way back to its poster). Nothing waits while the
// session is inactive, and a deactivation ends whatever waits; each of these leaves a log line. Once
// stopped (by its owner or by a kick-out from the server) the session stays closed until it is
// activated again.
//
// The server knows a connection's user by the login made on it, and a new connection carries none. So
// at every connect, before anything that waited goes: a login sent on the connection that was lost and
// not yet answered goes again (its answer is the one the login window waits for), and so does a
// request for the user's information; failing such a login, a session whose user has logged in logs in
// again with that user's login, without forcing out another session of the user. That login's answer
// stays inside the session (a line in the log, the kept response on success): no window hears of it,
// and nothing that follows the user's login follows it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CustomProtocols.h"
#include "foundation/Events.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "sessions/JOProtocols.h"
#include "sessions/JOProtocolsData.h"
#include "sessions/JOWebSocketClient.h"
#include "sessions/ServerRequest.h"
#include "sessions/WaitingRequests.h"

namespace varnok {

// The commands of the account server that travel through the hub:
// X(command, operation of the record names (T<op>Req, T<op>Resp), name of the kept copies).
#define VARNOK_JO_HUB_COMMANDS(X)                    \
    X(119, SelectUserList, SelectUserList)           \
    X(121, IDCheck, IDCheck)                         \
    X(122, Signup, Signup)                           \
    X(123, AlterUser, AlterUser)                     \
    X(124, DeleteUser, DeleteUser)                   \
    X(125, SelectUserInfo, SelectUserInfo)           \
    X(126, SearchID, SearchID)                       \
    X(127, SearchIDCheck, SearchIDCheck)             \
    X(128, SearchPW, SearchPW)                       \
    X(129, SearchPWCheck, SearchPWCheck)             \
    X(130, SelectThemeList, SelectThemeList)         \
    X(131, AddTheme, AddTheme)                       \
    X(132, AlterTheme, AlterTheme)                   \
    X(133, DeleteTheme, DeleteTheme)                 \
    X(135, SelectThemeItemList, SelectThemeItemList) \
    X(136, AddThemeItem, AddThemeItem)               \
    X(137, DeleteThemeItem, DeleteThemeItem)         \
    X(140, SelectTraderList, SelectTraderList)       \
    X(141, SelectTopStockList, SelectTopStockList)   \
    X(142, AddTopStock, AddTopStock)                 \
    X(143, AlterTopStock, AlterTopStock)             \
    X(144, DeleteTopStock, DeleteTopStock)           \
    X(150, SelectGroupList, SelectGroupList)         \
    X(151, AddGroup, AddGroup)                       \
    X(152, AlterGroup, AlterGroup)                   \
    X(153, DeleteGroup, DeleteGroup)                 \
    X(154, SelectGroupUser, SelectGroupUser)         \
    X(155, AddGroupUser, AddGroupUser)               \
    X(156, DeleteGroupUser, DeleteGroupUser)         \
    X(157, SelectAllUser, SelectAllUser)             \
    X(159, RecvPushList, RecvPushList)               \
    X(160, SendPush, SendPush)                       \
    X(161, SelectPushList, SelectPushList)           \
    X(193, DataSet, SetData)                         \
    X(194, DataGet, GetData)                         \
    X(195, DataDelete, DeleteData)

// The list commands whose reply data ("d") is kept: X(command, name of the kept copy).
#define VARNOK_JO_KEPT_DATA(X)       \
    X(119, SelectUserListJO)         \
    X(125, SelectUserInfoJO)         \
    X(130, SelectThemeListJO)        \
    X(135, SelectThemeItemListJO)    \
    X(140, SelectTraderListJO)       \
    X(141, SelectTopStockItemListJO) \
    X(150, SelectGroupListJO)        \
    X(154, SelectGroupUserListJO)    \
    X(157, SelectGroupAllUserListJO) \
    X(159, RecvPushListJO)           \
    X(161, SelectPushListJO)         \
    X(194, SelectGetDataJO)

class TJOClientCore {
  public:
    // Command numbers of the session's own traffic.
    static constexpr int kCmdLogin = 101;
    static constexpr int kCmdKickOut = 102;
    static constexpr int kCmdLoginInfoSave = 103;
    static constexpr int kCmdSelectUserInfo = 125;
    static constexpr int kCmdSearchStock = 200;
    static constexpr int kCmdSearchStockResp = 202;
    static constexpr int kCmdSelectStockDetails = 204;
    static constexpr int kCmdSelectStockDetailsResp = 206;
    static constexpr int kCmdSelectMgrList = 210;
    static constexpr int kCmdSelectMgrListResp = 211;
    static constexpr int kCmdPointUpdate = 220;
    static constexpr int kCmdPointUpdateResp = 221;
    static constexpr int kCmdPointHistory = 222;
    static constexpr int kCmdPointHistoryResp = 223;
    static constexpr int kCmdPointUse = 224;
    static constexpr int kCmdPointUseResp = 225;
    static constexpr int kCmdWatchStocksItems = 2001;
    static constexpr int kCmdWatchStocksInsert = 2002;
    static constexpr int kCmdWatchStocksReplace = 2003;
    static constexpr int kCmdWatchStocksRemove = 2004;
    static constexpr int kCmdWatchStocksMove = 2005;
    static constexpr int kCmdWatchStocksHighlighted = 2006;
    static constexpr int kCmdWatchStocksAvgPrice = 2007;
    static constexpr int kCmdStockCompExItems = 2140;
    static constexpr int kCmdStockCompExItemsResp = 2141;
    static constexpr int kCmdTopPicksExItems = 2145;
    static constexpr int kCmdTopPicksExItemsResp = 2146;
    static constexpr int kCmdPushExItems = 2150;
    static constexpr int kCmdPushExItemsResp = 2151;

    // The texts of the login-information record.
    static constexpr const char* kLoginInfoVersion = "1.14.6.0";

    using TJOClientCoreActiveEvent = std::function<void(bool AActive)>;

    // Creates the link to the account server of the settings ("Servers"."AccountServer"), inactive.
    explicit TJOClientCore(jo::TJOWebSocketClientTimings ATimings = {});
    ~TJOClientCore();
    TJOClientCore(const TJOClientCore&) = delete;
    TJOClientCore& operator=(const TJOClientCore&) = delete;

    bool Active() const { return FActive; }
    // True connects (and keeps reconnecting); false closes the link for good.
    void SetActive(bool AValue);
    bool IsConnected() const;
    // The account-server link itself (its address, its state).
    jo::TJOWebSocketClient& WebSocketClient() { return *FWebSocketClient; }
    // Requests waiting for the link (each goes once when it is up).
    size_t WaitingCount() const { return FWaiting.Count(); }
    // A login (ACmd 101) or the user's information (125) whose answer is still to come: it waits for
    // the link, or went and is unanswered (it goes again should the connection be lost first).
    bool IsAnswerAwaited(int ACmd) const;

    // Fired after every activation and deactivation with the new state.
    TJOClientCoreActiveEvent OnActive;

    // The session facts: empty until a login succeeded.
    const std::string& UserId() const { return FLoginResp.UserId; }
    const std::string& MyCpId() const { return FLoginResp.CpId; }
    const TLoginReq& LoginReq() const { return FLoginReq; }
    // The last login response whose result was lrSuccess.
    const TLoginResp& LoginResp() const { return FLoginResp; }
    const TLoginInfoSave& LoginInfoSave() const { return FLoginInfoSave; }
    bool IsUserInfoDataLoaded() const { return FIsUserInfoDataLoaded; }

    // The last request of each kind posted on the hub and the last response that reported success.
#define VARNOK_JO_KEPT_ACCESSORS(Cmd, Op, Name) \
    const T##Op##Req& Name##Req() const {       \
        return F##Name##Req;                    \
    }                                           \
    const T##Op##Resp& Name##Resp() const {     \
        return F##Name##Resp;                   \
    }
    VARNOK_JO_HUB_COMMANDS(VARNOK_JO_KEPT_ACCESSORS)
#undef VARNOK_JO_KEPT_ACCESSORS

    // The data object of the latest reply to a list command (null before the first), kept (not copied):
    // it stays valid after the reply, so a screen may read it also outside its response handler.
#define VARNOK_JO_KEPT_DATA_ACCESSOR(Cmd, Name) \
    std::shared_ptr<const TJson> Name() const { \
        return KeptDataJO(Cmd);                 \
    }
    VARNOK_JO_KEPT_DATA(VARNOK_JO_KEPT_DATA_ACCESSOR)
#undef VARNOK_JO_KEPT_DATA_ACCESSOR

    // ---- requests through the hub ----
    // User information of AUserId (125).
    void RequestUserInfoData(const std::string& AUserId);
    // The trader list (140) of every level.
    void RequestExpertList();
    // The trader list, then the user information of AUserId.
    void RequestPrimaryData(const std::string& AUserId);
    // Stores the login information of this PC (103) for the logged-in user.
    void SendLoginInfoSavePC();
    // The partner lists 220, 222 and 224 of the logged-in user (2140 for every expert, 2145, 2150),
    // only when the user follows experts. The market-data session calls it once the user's
    // information has been loaded.
    void RequestPartnerLists();

    // ---- direct commands ----
    // Each gives what became of its request (see above): the searches and the reads wait, the edits do
    // not. Nothing is sent for an empty search text (srNotSent).
    TServerRequestState SendSearchStock(const std::string& AUserId, const std::string& AFormId,
                                        const std::string& ASearcgText);
    // Nothing is sent for an empty stock code.
    TServerRequestState SendSelectStockDetails(const std::string& AUserId, const std::string& AFormId,
                                               const std::string& AStockCode);
    TServerRequestState SendCmdSelectMgrListReq();
    TServerRequestState SendCmdPointUpdateReq(const std::string& AUserId, int64_t ANewPoint,
                                              int64_t ADeltaPoint, const std::string& AOpId,
                                              TPointOpType AOpType, const std::string& AOpDesc);
    TServerRequestState SendCmdPointHistory(const std::string& AUserId, int32_t AOffset, int32_t ACount);
    TServerRequestState SendCmdPointUse(const std::string& AUserId, TPointReqType AReqType, int64_t AReqPoint,
                                        int64_t ATotalPoint);
    // The partner lists; an empty expert id asks for the rows of every expert.
    TServerRequestState SendReqStockCompExItems(const std::string& AExpId);
    TServerRequestState SendReqTopPicksExItems();
    TServerRequestState SendReqPushExItems();
    // The watch groups (data ids 5100 to 5102). The groups change only by the server's replies.
    TServerRequestState SendWatchStocksItems(const std::string& AUserId, int32_t ADataId);
    // ADataJA: one row as TWatchStockData::ToJA writes it.
    TServerRequestState SendWatchStocksInsert(const std::string& AUserId, int32_t ADataId,
                                              const TJson& ADataJA);
    TServerRequestState SendWatchStocksReplace(const std::string& AUserId, int32_t ADataId,
                                               const TJson& ADataJA);
    TServerRequestState SendWatchStocksRemove(const std::string& AUserId, int32_t ADataId,
                                              const TJson& ADataJA);
    TServerRequestState SendWatchStocksMove(const std::string& AUserId, int32_t ADataId, int32_t ASourceIdx,
                                            int32_t ATargetIdx);
    TServerRequestState SendWatchStocksHighlighted(const std::string& AUserId, int32_t ADataId, int32_t AIdx,
                                                   bool AIsHighlighted, const std::string& AStockCode);
    TServerRequestState SendWatchStocksAvgPrice(const std::string& AUserId, int32_t ADataId, int32_t AIdx,
                                                int32_t AAvgPrice, const std::string& AStockCode);

  private:
    using TReplyProc = std::function<void(const jo::TMyWebSocketProtocol& AProtocol)>;

    void InstallCmdHandler();
    // The command handler of the link: every reply that has no handler of its own.
    void ProcessCmd(const jo::TMyWebSocketProtocol& AProtocol);
    template <class TReq>
    void SubscribeRequest(int ACmd, TReq& AField, const char* AOperation);
    template <class TResp, class TIsSuccess>
    void SubscribeResponse(TResp& AField, TIsSuccess AIsSuccess);
    template <class TResp>
    void ProcessReply(const jo::TMyWebSocketProtocol& AProtocol);
    // Sends the frame, or lets it wait or refuses it while the link is down (AWaits: its kind waits).
    TServerRequestState Deliver(TJson AFrame, bool AWaits);
    TServerRequestState SendRequestText(int ACmd, const std::string& AText, bool AWaits);
    TServerRequestState SendWatchStocks(int ACmd, const std::string& AUserId, int32_t ADataId, TJson AExtra);
    // A login is made: what waited for the session of another user ends (APreviousLogin: the user of
    // the login made before it).
    void EndWaitingOfAnotherUser(const std::string& APreviousLogin);
    void AnnounceConnection();
    // The connection is up: what the server must know of the user before anything waiting goes.
    void LogInOnConnect();
    void ProcessLoginAgainResp(const TLoginResp& AResp);

    void KeepDataJO(const jo::TMyWebSocketProtocol& AProtocol);
    std::shared_ptr<const TJson> KeptDataJO(int ACmd) const;

    void ProcessLoginResp(const jo::TMyWebSocketProtocol& AProtocol);
    void ProcessKickOut();
    void ProcessSelectUserInfo(const jo::TMyWebSocketProtocol& AProtocol);
    void ProcessSearchStock(const jo::TMyWebSocketProtocol& AProtocol);
    void ProcessSelectStockDetails(const jo::TMyWebSocketProtocol& AProtocol);
    void ProcessSelectMgrList(const jo::TMyWebSocketProtocol& AProtocol);
    void ProcessPointUpdateResp(const jo::TMyWebSocketProtocol& AProtocol);
    void ProcessPointHistoryResp(const jo::TMyWebSocketProtocol& AProtocol);
    void ProcessPointUseResp(const jo::TMyWebSocketProtocol& AProtocol);
    void ProcessCmdWatchStocks(const jo::TMyWebSocketProtocol& AProtocol);

    bool FActive = false;
    std::unique_ptr<jo::TJOWebSocketClient> FWebSocketClient;
    TLoginReq FLoginReq;
    TLoginResp FLoginResp;
    TLoginInfoSave FLoginInfoSave;
#define VARNOK_JO_KEPT_FIELDS(Cmd, Op, Name) \
    T##Op##Req F##Name##Req;                 \
    T##Op##Resp F##Name##Resp;
    VARNOK_JO_HUB_COMMANDS(VARNOK_JO_KEPT_FIELDS)
#undef VARNOK_JO_KEPT_FIELDS
    bool FIsUserInfoDataLoaded = false;
    // The frames of the login and of the user's information that went on the connection and await
    // their answers, by command.
    std::map<int, TJson> FAnswerAwaited;
    // The login that the session's user logged in with, and whether its repetition on a new connection
    // awaits its answer.
    TLoginReq FSessionLoginReq;
    bool FLoginAgainOut = false;
    std::map<int, std::shared_ptr<const TJson>> FKeptDataJO;
    std::map<int, TReplyProc> FReplyProcs;
    TWaitingRequests FWaiting;
    TMessageSubscription FRequestUserinfoSubscription;
    std::vector<TEventSubscription> FHubSubscriptions;
};

// The process-wide account-server session, created (inactive) on the first call and freed when the
// application ends. Main thread only.
TJOClientCore& JOClientCore();

}  // namespace varnok
