#pragma once
// What the main bar needs of the messenger: the per-channel settings (auto pop-up, sound alarm), the
// messenger client (MessengerClient.h) and the way to the chat windows, which the chat layer adds to
// the window catalogue.

#include <functional>
#include <string>

#include "foundation/CustomProtocols.h"
#include "foundation/JsonRW.h"
#include "itemlists/ExpertRecords.h"
#include "messenger/MessengerClient.h"
#include "messenger/MessengerTypes.h"

namespace varnok {

// The messenger's part of the settings file, the "Messenger" object: "Forms" (the positions of the
// chat windows and image viewers by component name), "SoundAlarms" and "AutoPopup" (one Boolean per
// channel key "CpId|ChId|").
class TMessengerSettings {
  public:
    // ASection gives the settings' "Messenger" object (looked up on each use: the settings content
    // may move it) and gets its three child objects, made when missing; ASaveProc writes the
    // settings file.
    void Init(std::function<TJson*()> ASection, std::function<void()> ASaveProc);
    static std::string GetAlarmKey(const std::string& ACpId, const std::string& AChId);
    // True when the channel has no such flag; false before Init or without a section.
    bool IsAutoPopupEnabled(const std::string& ACpId, const std::string& AChId) const;
    bool IsSoundAlarmEnabled(const std::string& ACpId, const std::string& AChId) const;
    // Store the flag (nothing before Init); SaveSettings writes the file.
    void SetAutoPopupEnabled(const std::string& ACpId, const std::string& AChId, bool AValue);
    void SetSoundAlarmEnabled(const std::string& ACpId, const std::string& AChId, bool AValue);
    // The "Forms" object; null before Init or without a section.
    TJson* FormsJO() const { return Child(kForms); }
    // Writes the settings file; a failure is logged and goes no further.
    void SaveSettings() const;

    static constexpr const char* kForms = "Forms";
    static constexpr const char* kSoundAlarms = "SoundAlarms";
    static constexpr const char* kAutoPopup = "AutoPopup";

  private:
    TJson* Child(const char* AName) const;
    bool Flag(const char* AChild, const std::string& ACpId, const std::string& AChId) const;
    void SetFlag(const char* AChild, const std::string& ACpId, const std::string& AChId, bool AValue);

    std::function<TJson*()> FSection;
    std::function<void()> FSaveProc;
};

TMessengerSettings& GetMessengerSettings();

// The chat windows, one per company or partner channel, are the window catalogue's row
// kShowMsgFormAction, keyed by the channel key (TCPExpertData::Key, "company|expert|"). The row's
// opener takes what MsgFormArgs writes: {"AdminMode": bool, "MsgType": ordinal, "Data": the channel
// as TCPExpertData::ToJA writes it}. While no chat layer is built the catalogue has no such row: a
// request goes to the log and no chat window shows.
inline constexpr const char* kShowMsgFormAction = "acShowMsgForm";

TJson MsgFormArgs(bool AIsAdminMode, TMessengerMsgType AMessengerNodeType, const TCPExpertData& AData);
// Finds or creates the channel's chat window and shows it.
void ShowMsgForm(bool AIsAdminMode, TMessengerMsgType AMessengerNodeType, const TCPExpertData& AData);
// Whether the channel's chat window exists and shows.
bool IsMsgFormShowing(const TCPExpertData& AData);

}  // namespace varnok
