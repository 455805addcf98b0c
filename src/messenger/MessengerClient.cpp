/*
 * Speaks the messenger server's commands over one WebSocket client and turns the answers into
 * program state and messages. A connection runs OnConnect, which normally sends the login; a
 * successful login answer then leads to the requests for companies and experts. Their rows fill
 * the shared lists, chat messages go into the message cache, and listeners learn of each result
 * through the default message manager. The icon functions build image links and remember per link
 * whether the image could be fetched. The handlers must be wired before the client is switched on,
 * or the first connection passes without a login.
 */
#include "messenger/MessengerClient.h"

#include <QObject>
#include <utility>

#include "foundation/AppExit.h"
#include "foundation/Core.h"
#include "foundation/HttpHelpers.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "itemlists/ExpertLists.h"
#include "sessions/JOLoginRecords.h"
#include "sessions/JOWebSocketClient.h"

namespace varnok {

namespace {

constexpr const char* kNoticeCaption = "알림";
constexpr const char* kDuplicateLoginText = "다른 장치에서 로그인하였습니다.";
constexpr const char* kIconsPath = "/Varnok/msg/icons/";

template <class M>
void Announce(const void* ASender, const M& AMessage) {
    TMessageManager::DefaultManager().SendMessage(ASender, AMessage);
}

// Reads the content server setting at each call, so links built after a change point to the new
// server while those already stored in records keep the old one.
std::string IconsFolder() {
    return "http://" + MySettings().ContentServer().Text() + kIconsPath;
}

// The answer object of a list reply's "t"; null when the text is no JSON object.
TJson ParseAnswerObject(const std::string& AText, const char* AOperation) {
    // Text that is no JSON at all is dropped without a log entry; JSON of another kind, such as an
    // array, is logged below. The caller sees null in both cases.
    if (!jo::TJsonUtil::IsJson(AText)) return TJson();
    TJson jo = TryParseJson(AText);
    if (!jo.is_object()) {
        LogException(AOperation, "The answer is no JSON object|" + AText.substr(0, 200));
        return TJson();
    }
    return jo;
}

// "result" true: the answer's rows are to be read. Anything but the Boolean true reads as false.
bool ResultOk(const TJson& AParentJO) {
    const TJson* result = JO::Find(AParentJO, "result");
    return result && result->is_boolean() && result->get<bool>();
}

// The answer's rows that are objects; other rows are logged and skipped.
template <class F>
void ForEachRow(const TJson& AParentJO, const char* AOperation, F AProc) {
    const TJson* rows = JO::Find(AParentJO, "+");
    // A missing or malformed "+" counts as no rows. Inside a successful LoadAnswer that means an
    // empty list, not an unchanged one.
    if (!rows || !rows->is_array()) return;
    for (const TJson& row : *rows) {
        if (row.is_object())
            AProc(row);
        else
            LogException(AOperation, "A row is no object|" + JsonToText(row).substr(0, 200));
    }
}

}  // namespace

// ---- life ----

TMessengerClientBase::TMessengerClientBase(TMessengerClientTimings ATimings)
    : FWebSocketClient(std::make_unique<jo::TJOWebSocketClient>(jo::TJOWebSocketClientTimings{
          ATimings.ConnectTimeoutMs, ATimings.PingIntervalMs, ATimings.ReconnectIntervalMs})) {
    FWebSocketClient->SetLinkName("MessengerServer");
    FWebSocketClient->OnConnect = [this] { DoConnect(); };
    FWebSocketClient->OnDisconnect = [this](int) { DoDisconnect(); };
    FWebSocketClient->OnCmd = [this](TJson&, const jo::TMyWebSocketProtocol& AProtocol) {
        ProcessCmd(AProtocol);
    };
}

// The socket client is a member and outlives this body, so its handlers are cleared here; an event
// raised during its own destruction would otherwise call into a client that is already being torn
// down.
TMessengerClientBase::~TMessengerClientBase() {
    *FAlive = false;
    FWebSocketClient->OnConnect = nullptr;
    FWebSocketClient->OnDisconnect = nullptr;
    FWebSocketClient->OnCmd = nullptr;
}

// Setting the same value again does nothing. A host, port or parameter changed while the client is
// active therefore reaches the socket only after it is switched off and on again.
void TMessengerClientBase::SetActive(bool AValue) {
    if (FActive == AValue) return;
    if (AValue)
        Start();
    else
        Stop();
}

// The socket's real state. FActive only says that a connection is wanted, so a client can be
// active and not connected, for instance while it waits to reconnect.
bool TMessengerClientBase::IsConnected() const {
    return FWebSocketClient->IsConnnected();
}

// The address is handed over before the socket is activated, because activation is what starts the
// connection attempt.
void TMessengerClientBase::Start() {
    FActive = true;
    FWebSocketClient->SetServerHost(FServerHost);
    FWebSocketClient->SetServerPort(FServerPort);
    FWebSocketClient->SetURLParameterText(FWebSocketParameter);
    FWebSocketClient->SetActive(true);
}

void TMessengerClientBase::Stop() {
    FActive = false;
    FWebSocketClient->SetActive(false);
}

// Gives the level id for experts, admins and masters and 0 for everyone else, so callers can treat
// 0 as no special rights. It rests on the last login answer.
int TMessengerClientBase::UserLevel() const {
    switch (FLoginResp.UserLevel) {
        case TUserLevel::ulExpert:
        case TUserLevel::ulAdmin:
        case TUserLevel::ulMaster:
            return TUserLevelHelper::ToUserLevelId(FLoginResp.UserLevel);
        default:
            return 0;
    }
}

// ---- connection events ----

void TMessengerClientBase::DoConnect() {
    // The handler runs before the announcement, so with WireMessengerLogin the login request has
    // already been handed to the socket when listeners hear of the connection.
    RunLogged("TMessengerClientBase.OnConnect", [this] {
        if (OnConnect) OnConnect(*this);
    });
    // The message carries the old value: the first connection announces false, later ones true,
    // which lets listeners tell a reconnect from a first connect. Neither Stop nor DoDisconnect
    // resets the flag.
    const bool wasConnected = FWasConnected;
    FWasConnected = true;
    Announce(this, TMsgMessengerConnected(wasConnected));
}

void TMessengerClientBase::DoDisconnect() {
    RunLogged("TMessengerClientBase.OnDisconnect", [this] {
        if (OnDisconnect) OnDisconnect(*this);
    });
    Announce(this, TMsgMessengerDisconnected());
}

// ---- commands sent ----

void TMessengerClientBase::SendLogin(const TLoginReq& AReq) {
    // Kept as sent until ProcessLogin replaces it with the request that the server repeats in its
    // answer.
    FLoginReq = AReq;
    DoSendLogin(AReq);
}

void TMessengerClientBase::DoSendLogin(const TLoginReq& AReq) {
    FWebSocketClient->SendCmd(kCmdLogin, 0, 0, 0, LoginRecordToJson(AReq), nullptr);
}

void TMessengerClientBase::SendReqExpertList(const std::string& ACpId) {
    FWebSocketClient->SendCmd(kCmdExpertList, 0, 0, 0, ACpId, nullptr);
}

void TMessengerClientBase::SendReqCompanyList() {
    FWebSocketClient->SendCmd(kCmdCompanyList, 0, 0, 0, std::string(), nullptr);
}

void TMessengerClientBase::SendReqMsgList(const std::string& ACpId, const std::string& AChId) {
    TMessengerMsgListReq req;
    req.CpId = ACpId;
    req.ChId = AChId;
    // Date values count in days, so the hours are divided by 24: a span of 36 hours would go back
    // 1.5 days from Today(). The divisor must stay a floating-point number, or integer hours would
    // be cut to whole days.
    req.LastDate = Today() - kMsgListHours / 24.0;
    SendReqMsgList(req);
}

void TMessengerClientBase::SendReqMsgList(const TMessengerMsgListReq& AReq) {
    SendDataJA(kCmdMsgList, AReq.ToJA());
}

void TMessengerClientBase::SendReqMsgDelete(const std::string& ACpId, const std::string& AChId,
                                            int64_t AMsgId) {
    TMessengerMsgDeleteReq req;
    req.CpId = ACpId;
    req.ChId = AChId;
    req.MsgId = AMsgId;
    SendDataJA(kCmdMsgDelete, req.ToJA());
}

void TMessengerClientBase::SendMsg(const TJson& ADataJA) {
    SendDataJA(kCmdSendMsg, ADataJA);
}

void TMessengerClientBase::SendMsgObject(const TJson& ADataJO) {
    // Unlike SendMsg, the object goes out as the data itself, without the "+" wrapper. Anything
    // that is no object is left out, and the command is sent without data.
    FWebSocketClient->SendCmd(kCmdSendMsg, 0, 0, 0, std::string(), ADataJO.is_object() ? &ADataJO : nullptr);
}

void TMessengerClientBase::SendReqClearBrowserCache() {
    FWebSocketClient->SendCmd(kCmdClearBrowserCache, 0, 0, 0, std::string(), nullptr);
}

void TMessengerClientBase::SendDataJA(int ACmd, const TJson& ADataJA) {
    // The protocol's data is an object, so the array travels under the key "+", the same key under
    // which the list answers carry their rows.
    const TJson data = {{"+", ADataJA}};
    FWebSocketClient->SendCmd(ACmd, 0, 0, 0, std::string(), &data);
}

void TMessengerClientBase::AddCmdProc(int ACmd, TCmdProc AProc) {
    FWebSocketClient->AddCmdProc(ACmd, std::move(AProc));
}

void TMessengerClientBase::AddCmdJAProc(int ACmd, TCmdJAProc AProc) {
    FWebSocketClient->AddCmdJAProc(ACmd, std::move(AProc));
}

void TMessengerClientBase::ProcessFrameText(const std::string& AText) {
    FWebSocketClient->ProcessFrameText(AText);
}

// ---- commands received ----

void TMessengerClientBase::ProcessCmd(const jo::TMyWebSocketProtocol& AProtocol) {
    // These are the commands the client handles itself; others fall through without effect here.
    // Further handlers are registered on the socket client with AddCmdProc and AddCmdJAProc.
    switch (AProtocol.MainCmd) {
        case kCmdLogin:
            ProcessLogin(AProtocol);
            break;
        case kCmdDuplicateLogin:
            ProcessDuplicateLogin(AProtocol);
            break;
        case kCmdExpertListResp:
            ProcessExpertListResp(AProtocol);
            break;
        case kCmdCompanyListResp:
            ProcessCompanyListResp(AProtocol);
            break;
        case kCmdMsgListResp:
            ProcessMsgList(AProtocol);
            break;
        default:
            break;
    }
}

// Runs for refused logins as well as successful ones, so listeners and OnLogin have to check the
// answer's success themselves. Text that is no JSON changes nothing and announces nothing.
void TMessengerClientBase::ProcessLogin(const jo::TMyWebSocketProtocol& AProtocol) {
    if (!jo::TJsonUtil::IsJson(AProtocol.CmdParamText)) return;
    const TLoginResp resp = LoginRecordFromJson<TLoginResp>(AProtocol.CmdParamText);
    // Both records are stored before the announcement, so a listener that asks the client for its
    // user level already gets the new one.
    FLoginReq = resp.LoginRequest;
    FLoginResp = resp;
    Announce(this, TMsgLogin(FLoginReq, FLoginResp));
    DoLogin();
    // The answer repeats the request and with it the user's password, which stays out of the log.
    TLoginResp logged = resp;
    logged.LoginRequest.UserPwd.clear();
    MyDebug().DebugOutput("TMessengerClientBase.ProcessLogin|" + LoginRecordToJson(logged), false, true,
                          "DEBUG");
}

void TMessengerClientBase::DoLogin() {
    if (OnLogin) OnLogin(FLoginReq, FLoginResp);
}

// The connection is switched off first, so that the client does not reconnect and compete with the
// other device while the message is on screen. OnAppTerminate then gets its turn before the
// program is told to end. Without a dialog service the program ends with no message.
void TMessengerClientBase::ProcessDuplicateLogin(const jo::TMyWebSocketProtocol&) {
    SetActive(false);
    if (IMessageDialogs* dialogs = MyMessageDlg())
        dialogs->MessageDlg(kDuplicateLoginText, kNoticeCaption, kDuplicateLoginMessageMs);
    DoAppTerminate();
    AppExit().Terminate();
}

void TMessengerClientBase::DoAppTerminate() {
    if (OnAppTerminate) OnAppTerminate();
}

void TMessengerClientBase::ProcessExpertListResp(const jo::TMyWebSocketProtocol& AProtocol) {
    const TJson answer =
        ParseAnswerObject(AProtocol.CmdParamText, "TMessengerClientBase.ProcessExpertListResp");
    if (answer.is_object()) ProcessExpertList(answer);
}

void TMessengerClientBase::ProcessCompanyListResp(const jo::TMyWebSocketProtocol& AProtocol) {
    const TJson answer =
        ParseAnswerObject(AProtocol.CmdParamText, "TMessengerClientBase.ProcessCompanyListResp");
    if (answer.is_object()) ProcessCompanyList(answer);
}

namespace {

// One answer into a list: with "result" true the rows replace the list's content (the batch removes
// what the answer no longer names); an answer without "result" true leaves the list as it was, since
// a refused or failed answer says nothing about the partners. Either way the list is announced loaded.
template <class TList, class F>
void LoadAnswer(TList& AList, bool AOk, F AFill, const std::function<void()>& ABeforeLoaded = nullptr) {
    if (!AOk) {
        // The hook comes before the loaded message on both paths, so state it sets is in place
        // when listeners react.
        if (ABeforeLoaded) ABeforeLoaded();
        AList.SendMsgItemsLoaded();
        return;
    }
    AList.BeginUpadate();
    try {
        AFill();
        if (ABeforeLoaded) ABeforeLoaded();
        AList.SendMsgItemsLoaded();
    } catch (...) {
        // Closes the batch before the exception travels on; the list would otherwise stay in its
        // updating state.
        AList.EndUpdate();
        throw;
    }
    AList.EndUpdate();
}

}  // namespace

// Reads the partner companies into their list. The answer carries only id and name, and the icon
// link is derived from the id.
void TMessengerClientBase::ProcessCompanyList(const TJson& AParentJO) {
    TCompanyItems& companies = CompanyItems();
    LoadAnswer(companies, ResultOk(AParentJO), [&] {
        ForEachRow(AParentJO, "TMessengerClientBase.ProcessCompanyList", [&](const TJson& ARow) {
            const std::string id = JO::S(ARow, "ID");
            companies.AddOrUpdate(TCompanyData::Create(id, JO::S(ARow, "NAME"), GetCpIconLink(id)));
        });
    });
    MyDebug().DebugOutput("ProcessCompanyList|" + companies.ToJson(true), false, true, "DEBUG");
}

// Reads the same rows twice, once into the list of partner and expert pairs and once into the list
// of experts. Both passes use the one result flag, so a refused answer leaves both lists as they
// were.
void TMessengerClientBase::ProcessExpertList(const TJson& AParentJO) {
    const bool ok = ResultOk(AParentJO);
    const char* operation = "TMessengerClientBase.ProcessExpertList";
    TCPExpertItems& cpExperts = CPExpertItems();
    LoadAnswer(cpExperts, ok, [&] {
        ForEachRow(AParentJO, operation, [&](const TJson& ARow) {
            const std::string cpId = JO::S(ARow, "CP_ID");
            const std::string expId = JO::S(ARow, "EXP_ID");
            cpExperts.AddOrUpdate(TCPExpertData::Create(
                cpId, expId, JO::S(ARow, "EXP_NM"), JO::S(ARow, "CP_NM"), GetExpertIconLink(cpId, expId)));
        });
    });
    MyDebug().DebugOutput("ProcessExpertList|CPExpertItems=" + cpExperts.ToJson(true), false, true, "DEBUG");

    TExpertExItems& experts = ExpertExItems();
    LoadAnswer(
        experts, ok,
        [&] {
            ForEachRow(AParentJO, operation, [&](const TJson& ARow) {
                const std::string expId = JO::S(ARow, "EXP_ID");
                experts.AddOrUpdate(TExpertExData::Create(expId, JO::S(ARow, "EXP_NM"),
                                                          GetExpertIconLink(expId), JO::S(ARow, "CP_ID"),
                                                          JO::S(ARow, "CP_NM")));
            });
        },
        [&] {
            // Runs before the expert list announces itself: the pair list is announced a second
            // time, now that the expert list is filled, and the loaded flag is set so that
            // listeners find it true. A refused answer takes this path too, so the flag means that
            // an answer came, not that there are experts.
            cpExperts.SendMsgItemsLoaded();
            experts.SetIsLoaded(true);
        });
    MyDebug().DebugOutput("ProcessExpertList|ExpertExItems=" + experts.ToJson(true), false, true, "DEBUG");
}

// Files a channel's message history in the cache. Rows are added or updated and nothing is
// removed, so messages cached earlier stay even when the answer does not name them.
void TMessengerClientBase::ProcessMsgList(const jo::TMyWebSocketProtocol& AProtocol) {
    const TJson& data = AProtocol.Data();
    // Without data there is no channel to name, so nothing is announced.
    if (!data.is_object() || data.empty()) return;
    const std::string cpId = JO::S(data, "cp_id");
    const std::string chId = JO::S(data, "ch_id");
    if (const TJson* rows = JO::Find(data, "+"); rows && rows->is_array()) {
        TMessengerMsgItemsCore& cache = GetMessengerMsgItemsCore();
        for (const TJson& row : *rows) {
            // Too short to name its message, it would stand in the cache as an empty message.
            if (JA::Count(row) < TMessengerMsg::MinCount) {
                LogException("TMessengerClientBase.ProcessMsgList",
                             "A message array is too short|" + JsonToText(row).substr(0, 200));
                continue;
            }
            TMessengerMsg msg;
            msg.FromJA(row);
            cache.AddOrUpdate(msg);
        }
    }
    // Sent once per answer, after the cache holds the rows, and also when there were none, so a
    // view waiting for the channel learns that the request is finished.
    Announce(this, TMsgMessengerMsgListReceived(cpId, chId));
}

// ---- channel records and icons ----

TCPExpertData TMessengerClientBase::GetCPExperData(const std::string& ACpId, const std::string& AChId,
                                                   TMessengerMsgType AMsgType) const {
    TCPExpertData data;
    // The message type decides which id counts: market conditions are looked up by company id,
    // expert messages by channel id, which is the expert's id there. Other types and unknown ids
    // give an empty record, so callers must cope with blank names and links.
    if (AMsgType == TMessengerMsgType::mtMarketConditions) {
        if (const auto company = CompanyItems().Item(ACpId)) {
            data.CpId = company->Data().Id;
            data.CpName = company->Data().Name;
            data.IconLink = company->Data().IconLink;
        }
    } else if (AMsgType == TMessengerMsgType::mtExpert) {
        if (const auto expert = ExpertExItems().Item(AChId)) {
            data.ExpId = expert->Data().ExpId;
            data.ExpName = expert->Data().ExpName;
            data.IconLink = expert->Data().IconLink;
        }
    }
    return data;
}

// An id of 7 gives a link ending in "cp-7.png"; the version without an id gives the general
// "cp.png". Neither checks that the image exists, which is the work of GetCpIconLinkFinal.
std::string TMessengerClientBase::GetCpIconLink(const std::string& ACpId) {
    return IconsFolder() + "cp-" + ACpId + ".png";
}

std::string TMessengerClientBase::GetCpIconLink() {
    return IconsFolder() + "cp.png";
}

std::string TMessengerClientBase::GetExpertIconLink(const std::string& AExpId) {
    return IconsFolder() + "xp-" + AExpId + ".png";
}

// The partner id is ignored: an expert has the same icon under each partner.
std::string TMessengerClientBase::GetExpertIconLink(const std::string&, const std::string& AExpId) {
    return GetExpertIconLink(AExpId);
}

std::string TMessengerClientBase::GetExpertIconLink() {
    return IconsFolder() + "xp.png";
}

std::string TMessengerClientBase::GetMarketConditionsIconLink() {
    return IconsFolder() + "mc.png";
}

// Answers at once and checks in the background. The first call for a link stores an empty entry,
// starts the request and returns the link unchecked; calls made meanwhile return the same. Once
// the result is in, later calls get the link if the image answered and ADefault if not. A failure
// is remembered as well and is not tried again, so an icon uploaded later does not show until a
// new client is made.
std::string TMessengerClientBase::NormalizedIconLink(std::map<std::string, std::string>& ADic,
                                                     const std::string& ALink, const std::string& ADefault) {
    if (ALink.empty()) return ADefault;
    if (const auto known = ADic.find(ALink); known != ADic.end())
        return known->second.empty() ? ALink : known->second;
    // Asked once: an empty entry marks a check under way.
    ADic[ALink] = std::string();
    std::weak_ptr<bool> alive = FAlive;
    HttpHeadOkAsync(ALink, nullptr, [alive, &ADic, ALink, ADefault](bool AOk, const std::string&) {
        // ADic is a map inside the client, held here by reference. When the client is gone the map
        // is gone too, so this test must come before any access to it.
        if (alive.expired()) return;
        ADic[ALink] = AOk ? ALink : ADefault;
    });
    return ALink;
}

// An empty company id is passed on as an empty link, which gives the general icon at once and
// starts no request.
std::string TMessengerClientBase::GetCpIconLinkFinal(const std::string& ACpId) {
    return NormalizedIconLink(FCpLinkDic, ACpId.empty() ? std::string() : GetCpIconLink(ACpId),
                              GetCpIconLink());
}

std::string TMessengerClientBase::GetExpertIconLinkFinal(const std::string& AExpId) {
    return NormalizedIconLink(FIconLinkDic, GetExpertIconLink(AExpId), GetExpertIconLink());
}

// Shares its map with the version without a partner id. Both build the same link, so an expert's
// icon is checked once, whichever of the two is asked first.
std::string TMessengerClientBase::GetExpertIconLinkFinal(const std::string& ACpId,
                                                         const std::string& AExpId) {
    return NormalizedIconLink(FIconLinkDic, GetExpertIconLink(ACpId, AExpId), GetExpertIconLink());
}

// ---- the program's client ----

TMessengerClient::TMessengerClient(TMessengerClientTimings ATimings) : TMessengerClientBase(ATimings) {
    // The server address is read once, when the client is made; a later change of the setting does
    // not reach an existing client by itself.
    const TServerEndpoint server = MySettings().MessengerServer();
    SetServerHost(server.Host);
    SetServerPort(server.Port);
    SetServerWebSocketParameter(jo::kAccountServerURLParameterText);
}

TMessengerClient& GetMessengerClient() {
    return ContextOwned<TMessengerClient>();
}

// Connects the login sequence to a client: log in at each connection, then ask for the lists.
// ALoginReq is called at that moment, so a reconnect uses the login data of that time. Without a
// function an empty request is sent. Handlers set earlier on OnConnect and OnLogin are replaced.
void WireMessengerLogin(TMessengerClientBase& AClient, std::function<TLoginReq()> ALoginReq) {
    AClient.OnConnect = [ALoginReq = std::move(ALoginReq)](TMessengerClientBase& AConnected) {
        AConnected.SendLogin(ALoginReq ? ALoginReq() : TLoginReq());
    };
    // The reference may be captured because the handler is stored in the client it refers to and
    // so does not outlast it.
    AClient.OnLogin = [&AClient](const TLoginReq&, const TLoginResp& AResp) {
        // OnLogin also fires for refused logins; those must not go on to request the lists.
        if (!AResp.IsLoginSuccess()) return;
        AClient.SendReqCompanyList();
        AClient.SendReqExpertList();
    };
}

}  // namespace varnok
