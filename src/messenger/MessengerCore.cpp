#include "messenger/MessengerCore.h"

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "itemlists/ExpertLists.h"

namespace varnok {

// ---- TMessengerSettings ------------------------------------------------------------------------------

void TMessengerSettings::Init(std::function<TJson*()> ASection, std::function<void()> ASaveProc) {
    FSection = std::move(ASection);
    FSaveProc = std::move(ASaveProc);
}

bool TMessengerSettings::Flag(const std::string& ACpId, const std::string& AChId, const char* AName) const {
    const TJson* section = FSection ? FSection() : nullptr;
    if (!section || !section->is_object()) return false;
    const auto channel = section->find(MessengerChannelKey(ACpId, AChId));
    if (channel == section->end() || !channel->is_object()) return true;
    const auto flag = channel->find(AName);
    if (flag == channel->end()) return true;
    return flag->is_boolean() ? flag->get<bool>() : true;
}

void TMessengerSettings::SetFlag(const std::string& ACpId, const std::string& AChId, const char* AName,
                                 bool AValue) {
    TJson* section = FSection ? FSection() : nullptr;
    if (!section) return;
    if (!section->is_object()) *section = TJson::object();
    TJson& channel = (*section)[MessengerChannelKey(ACpId, AChId)];
    if (!channel.is_object()) channel = TJson::object();
    channel[AName] = AValue;
    if (FSaveProc) FSaveProc();
}

bool TMessengerSettings::IsAutoPopupEnabled(const std::string& ACpId, const std::string& AChId) const {
    return Flag(ACpId, AChId, "AutoPopup");
}

bool TMessengerSettings::IsSoundAlarmEnabled(const std::string& ACpId, const std::string& AChId) const {
    return Flag(ACpId, AChId, "SoundAlarm");
}

void TMessengerSettings::SetAutoPopupEnabled(const std::string& ACpId, const std::string& AChId,
                                             bool AValue) {
    SetFlag(ACpId, AChId, "AutoPopup", AValue);
}

void TMessengerSettings::SetSoundAlarmEnabled(const std::string& ACpId, const std::string& AChId,
                                              bool AValue) {
    SetFlag(ACpId, AChId, "SoundAlarm", AValue);
}

TMessengerSettings& GetMessengerSettings() {
    return ContextOwned<TMessengerSettings>();
}

// ---- TMessengerClient --------------------------------------------------------------------------------

namespace {
void NotServed(const std::string& AOperation) {
    MyDebug().DebugOutput("TMessengerClient.%s|not served yet", {AOperation}, true);
}
}  // namespace

void TMessengerClient::SetActive(bool AValue) {
    if (FActive == AValue) return;
    FActive = AValue;
    if (AValue) NotServed("SetActive");
}

void TMessengerClient::SendLogin(const TLoginReq&) {
    NotServed("SendLogin");
}

void TMessengerClient::SendReqCompanyList() {
    NotServed("SendReqCompanyList");
}

void TMessengerClient::SendReqExpertList() {
    NotServed("SendReqExpertList");
}

TCPExpertData TMessengerClient::GetCPExperData(const std::string& ACpId, const std::string& AChId,
                                               TMessengerMsgType AMsgType) const {
    TCPExpertData data;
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

TMessengerClient& GetMessengerClient() {
    return ContextOwned<TMessengerClient>();
}

// ---- chat window registry ----------------------------------------------------------------------------

void TLoggingMsgFormCore::ShowForm(bool, TMessengerMsgType AType, const TCPExpertData& AData) {
    MyDebug().DebugOutput("MsgFormCore.ShowForm|%s|%s|%s",
                          {MessengerMsgTypeText(AType), AData.CpId, AData.ExpId}, true);
}

IMsgFormCore& GetMsgFormCore() {
    return TMsgFormCoreHook::Get();
}

void InstallMsgFormCore(IMsgFormCore* AMsgFormCore) {
    TMsgFormCoreHook::Install(AMsgFormCore);
}

}  // namespace varnok
