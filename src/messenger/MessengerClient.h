#pragma once
// The messenger's command channel: a second connection of its own to the account server (the
// JSON-object WebSocket protocol), apart from the account-server session of the program. Through it
// the messenger logs in, loads the company list (168) and the partner list (172, with 166), asks for
// a channel's recent messages, sends messages and asks for deletions. New and deleted messages come
// back on the messenger's broker connection (MessengerMQ), not here.
//
// Everything runs on the main thread: the connection delivers its events there. Nothing is sent
// while the connection is down. A duplicate login (the server's 102) ends the program once its
// notice box has closed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/CustomProtocols.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "itemlists/ExpertRecords.h"
#include "messenger/MessengerTypes.h"

namespace varnok {

namespace jo {
class TJOWebSocketClient;
struct TMyWebSocketProtocol;
}  // namespace jo

// The messenger login's request and answer (command 101).
class TMsgLogin : public TMessage<TLoginReq, TLoginResp> {
  public:
    using TMessage::TMessage;
};
// The connection is up; the value is true when it had been up before (a reconnection).
class TMsgMessengerConnected : public TMessage<bool> {
  public:
    using TMessage::TMessage;
};
class TMsgMessengerDisconnected : public TMessageBase {};
// A channel's message list has been filed in the message cache: CpId, ChId.
class TMsgMessengerMsgListReceived : public TMessage<std::string, std::string> {
  public:
    using TMessage::TMessage;
};
// Asks the settings store to write the settings file (nobody sends it in this program).
class TMsgMessengerSaveSettings : public TMessageBase {};

// The connection's intervals; tests shorten them.
struct TMessengerClientTimings {
    int ConnectTimeoutMs = 2000;
    int PingIntervalMs = 30000;
    int ReconnectIntervalMs = 5000;
};

class TMessengerClientBase {
  public:
    // Commands of the messenger channel.
    static constexpr int kCmdLogin = 101;
    static constexpr int kCmdDuplicateLogin = 102;
    static constexpr int kCmdExpertList = 212;
    static constexpr int kCmdExpertListResp = 213;
    static constexpr int kCmdCompanyList = 216;
    static constexpr int kCmdCompanyListResp = 217;
    static constexpr int kCmdSendMsg = 2100;
    static constexpr int kCmdMsgList = 2102;
    static constexpr int kCmdMsgListResp = 2104;
    static constexpr int kCmdMsgDelete = 2110;
    static constexpr int kCmdClearBrowserCache = 2114;
    // The first day of a channel's list: today 00:00 minus this many hours.
    static constexpr int kMsgListHours = 120;
    static constexpr uint32_t kDuplicateLoginMessageMs = 5000;

    using TMessengerClientLogin = std::function<void(const TLoginReq& AReq, const TLoginResp& AResp)>;
    using TMessengerClientConnect = std::function<void(TMessengerClientBase& AClient)>;
    using TMessengerClientDisconnect = std::function<void(TMessengerClientBase& AClient)>;
    // An extra handler of a main command: the whole frame and its command fields.
    using TCmdProc = std::function<void(TJson& AJO, const jo::TMyWebSocketProtocol& AProtocol)>;
    // An extra handler given the frame's array "+" of "d" (created empty when missing).
    using TCmdJAProc =
        std::function<void(TJson& AJO, TJson& AJA, int ACmd, const jo::TMyWebSocketProtocol& AProtocol)>;

    explicit TMessengerClientBase(TMessengerClientTimings ATimings = {});
    virtual ~TMessengerClientBase();
    TMessengerClientBase(const TMessengerClientBase&) = delete;
    TMessengerClientBase& operator=(const TMessengerClientBase&) = delete;

    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    bool IsConnected() const;

    uint16_t ServerPort() const { return FServerPort; }
    void SetServerPort(uint16_t AValue) { FServerPort = AValue; }
    const std::string& ServerHost() const { return FServerHost; }
    void SetServerHost(const std::string& AValue) { FServerHost = AValue; }
    // The text sent as URL parameter when connecting.
    const std::string& ServerWebSocketParameter() const { return FWebSocketParameter; }
    void SetServerWebSocketParameter(const std::string& AValue) { FWebSocketParameter = AValue; }

    TMessengerClientLogin OnLogin;
    std::function<void()> OnAppTerminate;
    TMessengerClientConnect OnConnect;
    TMessengerClientDisconnect OnDisconnect;

    // The last login request sent with SendLogin (or held in the last answer) and the last answer.
    const TLoginReq& LoginReq() const { return FLoginReq; }
    const TLoginResp& LoginResp() const { return FLoginResp; }
    const std::string& UserId() const { return FLoginResp.UserId; }
    const std::string& MyId() const { return FLoginResp.UserId; }
    // The server's level number: expert 2, admin 3, master 7, else 0.
    int UserLevel() const;
    TUserLevel MyLevel() const { return FLoginResp.UserLevel; }
    const std::string& MyCpId() const { return FLoginResp.CpId; }
    // Empty for a master, who belongs to no one company.
    std::string MyCpIdEx() const { return IsMaster() ? std::string() : FLoginResp.CpId; }
    const std::string& MyCpName() const { return FLoginResp.CpName; }
    bool IsAdmin() const { return FLoginResp.UserLevel == TUserLevel::ulAdmin; }
    bool IsMaster() const { return FLoginResp.UserLevel == TUserLevel::ulMaster; }
    bool IsAdminGroup() const { return IsAdmin() || IsMaster(); }

    // ---- commands ----
    void SendLogin(const TLoginReq& AReq);
    virtual void DoSendLogin(const TLoginReq& AReq);
    void SendReqExpertList(const std::string& ACpId = {});
    void SendReqCompanyList();
    // From today 00:00 minus five days.
    void SendReqMsgList(const std::string& ACpId, const std::string& AChId);
    void SendReqMsgList(const TMessengerMsgListReq& AReq);
    void SendReqMsgDelete(const std::string& ACpId, const std::string& AChId, int64_t AMsgId);
    // ADataJA: a message's array (TMessengerMsg::ToJA).
    void SendMsg(const TJson& ADataJA);
    // ADataJO: sent as the frame's data object as it is.
    void SendMsgObject(const TJson& ADataJO);
    void SendReqClearBrowserCache();

    void AddCmdProc(int ACmd, TCmdProc AProc);
    void AddCmdJAProc(int ACmd, TCmdJAProc AProc);

    // Handles one received text as the connection would: the way replay and fuzzing feed frames.
    void ProcessFrameText(const std::string& AText);

    // The channel's record for a chat window: the company of the company list (market conditions)
    // or the partner of the partner list (a partner channel); empty when the list lacks it.
    TCPExpertData GetCPExperData(const std::string& ACpId, const std::string& AChId,
                                 TMessengerMsgType AMsgType) const;

    // Icon links on the content server ("/Varnok/msg/icons/").
    static std::string GetCpIconLink(const std::string& ACpId);
    static std::string GetCpIconLink();
    static std::string GetExpertIconLink(const std::string& AExpId);
    static std::string GetExpertIconLink(const std::string& ACpId, const std::string& AExpId);
    static std::string GetExpertIconLink();
    static std::string GetMarketConditionsIconLink();
    // The link once the content server has confirmed it (HEAD answered 200), the default icon once
    // it has refused it. The check runs in the background once per link; until it answers, the
    // link itself is given.
    std::string GetCpIconLinkFinal(const std::string& ACpId);
    std::string GetExpertIconLinkFinal(const std::string& AExpId);
    std::string GetExpertIconLinkFinal(const std::string& ACpId, const std::string& AExpId);

    // The connection itself (tests look at its state).
    jo::TJOWebSocketClient& WebSocketClient() { return *FWebSocketClient; }

  protected:
    virtual void Start();
    virtual void Stop();
    virtual void DoLogin();
    virtual void DoAppTerminate();
    virtual void ProcessExpertList(const TJson& AParentJO);
    virtual void ProcessCompanyList(const TJson& AParentJO);
    virtual void ProcessLogin(const jo::TMyWebSocketProtocol& AProtocol);
    virtual void ProcessDuplicateLogin(const jo::TMyWebSocketProtocol& AProtocol);
    virtual void ProcessExpertListResp(const jo::TMyWebSocketProtocol& AProtocol);
    virtual void ProcessCompanyListResp(const jo::TMyWebSocketProtocol& AProtocol);
    virtual void ProcessMsgList(const jo::TMyWebSocketProtocol& AProtocol);

  private:
    void DoConnect();
    void DoDisconnect();
    void ProcessCmd(const jo::TMyWebSocketProtocol& AProtocol);
    void SendDataJA(int ACmd, const TJson& ADataJA);
    std::string NormalizedIconLink(std::map<std::string, std::string>& ADic, const std::string& ALink,
                                   const std::string& ADefault);

    bool FActive = false;
    uint16_t FServerPort = 80;
    std::string FServerHost = "127.0.0.1";
    std::string FWebSocketParameter;
    TLoginResp FLoginResp;
    TLoginReq FLoginReq;
    bool FWasConnected = false;
    std::map<std::string, std::string> FIconLinkDic;
    std::map<std::string, std::string> FCpLinkDic;
    std::unique_ptr<jo::TJOWebSocketClient> FWebSocketClient;
    // Answers of the icon checks must not reach a client that has gone.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The program's messenger client: the "MessengerServer" endpoint of the settings (the account
// server's address unless set apart) and the URL parameter "_VarnokAdmin_".
class TMessengerClient : public TMessengerClientBase {
  public:
    explicit TMessengerClient(TMessengerClientTimings ATimings = {});
};

// The process-wide client, created on the first call.
TMessengerClient& GetMessengerClient();

// How the program drives the client: on every connect it logs in with the request ALoginReq gives
// (the program's own login); once a login succeeds it asks for the company list, then the partner
// list of every company.
void WireMessengerLogin(TMessengerClientBase& AClient, std::function<TLoginReq()> ALoginReq);

}  // namespace varnok
