#pragma once
// What the main bar needs of the messenger until the chat windows and the messenger's own command
// connection exist: the per-channel settings (auto pop-up, sound alarm), the messenger client as the
// bar drives it (switched on at start, logs in when connected, then asks for the company and partner
// lists) and the registry of chat windows, which the chat layer installs.
//
// The client's own connection is not built yet: switching it on writes one log line, and its
// requests write one line each. The channel data it hands out comes from the company list (168) and
// the partner list (172) that the account server already keeps in this program.

#include <functional>
#include <string>

#include "foundation/CustomProtocols.h"
#include "foundation/InstalledHook.h"
#include "foundation/JsonRW.h"
#include "itemlists/ExpertRecords.h"
#include "messenger/MessengerTypes.h"

namespace varnok {

// The messenger's settings section: one object per channel, under "CpId|ChId|", holding the
// Booleans "AutoPopup" and "SoundAlarm".
class TMessengerSettings {
  public:
    // ASection gives the settings' "Messenger" object (looked up on each use: the settings content
    // may move it); ASaveProc writes the settings file.
    void Init(std::function<TJson*()> ASection, std::function<void()> ASaveProc);
    // True when the channel has no such flag; false before Init or without a section.
    bool IsAutoPopupEnabled(const std::string& ACpId, const std::string& AChId) const;
    bool IsSoundAlarmEnabled(const std::string& ACpId, const std::string& AChId) const;
    // Stores the flag and saves the settings file.
    void SetAutoPopupEnabled(const std::string& ACpId, const std::string& AChId, bool AValue);
    void SetSoundAlarmEnabled(const std::string& ACpId, const std::string& AChId, bool AValue);

  private:
    bool Flag(const std::string& ACpId, const std::string& AChId, const char* AName) const;
    void SetFlag(const std::string& ACpId, const std::string& AChId, const char* AName, bool AValue);

    std::function<TJson*()> FSection;
    std::function<void()> FSaveProc;
};

TMessengerSettings& GetMessengerSettings();

class TMessengerClient {
  public:
    bool Active() const { return FActive; }
    void SetActive(bool AValue);

    // Called when the connection is up, and with the messenger login's answer.
    std::function<void()> OnConnect;
    std::function<void(const TLoginResp& AResp)> OnLogin;

    void SendLogin(const TLoginReq& AReq);
    void SendReqCompanyList();
    void SendReqExpertList();

    // The channel's data: for market conditions the company (CpId) of the company list, for a
    // partner the partner (AChId) of the partner list; an empty record when the list lacks it.
    TCPExpertData GetCPExperData(const std::string& ACpId, const std::string& AChId,
                                 TMessengerMsgType AMsgType) const;

  private:
    bool FActive = false;
};

TMessengerClient& GetMessengerClient();

// The chat windows, one per company or partner channel. Until the chat layer installs its registry,
// a stand-in writes each request to the log and reports no window.
class IMsgFormCore {
  public:
    virtual ~IMsgFormCore() = default;
    // Finds or creates the channel's chat window and shows it.
    virtual void ShowForm(bool AIsAdminMode, TMessengerMsgType AMessengerNodeType,
                          const TCPExpertData& AData) = 0;
    // Whether that chat window exists and shows.
    virtual bool IsFormShowing(bool AIsAdminMode, TMessengerMsgType AMessengerNodeType,
                               const TCPExpertData& AData) = 0;
};

class TLoggingMsgFormCore final : public IMsgFormCore {
  public:
    static constexpr char kHookName[] = "chat window registry";
    void ShowForm(bool AIsAdminMode, TMessengerMsgType AType, const TCPExpertData& AData) override;
    bool IsFormShowing(bool, TMessengerMsgType, const TCPExpertData&) override { return false; }
};
using TMsgFormCoreHook = THook<IMsgFormCore, TLoggingMsgFormCore>;

IMsgFormCore& GetMsgFormCore();
// Installs a registry (nullptr puts the stand-in back); the caller keeps it alive while installed.
void InstallMsgFormCore(IMsgFormCore* AMsgFormCore);

}  // namespace varnok
