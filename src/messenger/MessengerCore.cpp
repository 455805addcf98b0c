/*
 * Keeps the per-channel chat flags directly in the JSON object that the section callback returns,
 * and passes requests for chat windows on to the window catalogue. Every flag read or write goes
 * through Child, which looks the section up afresh and repairs it when needed. A changed flag
 * stays in that JSON content until SaveSettings runs the save callback. The window functions keep
 * no state of their own: the channel key alone ties opening a window to asking whether it shows.
 */
#include "messenger/MessengerCore.h"

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "uikit/FormCatalogue.h"

namespace varnok {

// ---- TMessengerSettings ------------------------------------------------------------------------------

void TMessengerSettings::Init(std::function<TJson*()> ASection, std::function<void()> ASaveProc) {
    FSection = std::move(ASection);
    FSaveProc = std::move(ASaveProc);
    // Called for the side effect: Child makes each missing object. FSection has to be set by then,
    // or nothing would be created.
    for (const char* name : {kForms, kSoundAlarms, kAutoPopup}) Child(name);
}

std::string TMessengerSettings::GetAlarmKey(const std::string& ACpId, const std::string& AChId) {
    return MessengerChannelKey(ACpId, AChId);
}

TJson* TMessengerSettings::Child(const char* AName) const {
    TJson* section = FSection ? FSection() : nullptr;
    if (!section) return nullptr;
    // A section or child of another kind (a damaged file) is started afresh rather than refused.
    if (!section->is_object()) *section = TJson::object();
    // For a missing name operator[] adds a null, which the next line turns into an object. The
    // pointer given back leads into the section's own content, so use it at once and do not keep
    // it.
    TJson& child = (*section)[AName];
    if (!child.is_object()) child = TJson::object();
    return &child;
}

bool TMessengerSettings::Flag(const char* AChild, const std::string& ACpId, const std::string& AChId) const {
    const TJson* flags = Child(AChild);
    if (!flags) return false;
    const auto flag = flags->find(GetAlarmKey(ACpId, AChId));
    // A channel without an entry counts as switched on, and so does an entry that is not a
    // Boolean.
    if (flag == flags->end()) return true;
    return flag->is_boolean() ? flag->get<bool>() : true;
}

void TMessengerSettings::SetFlag(const char* AChild, const std::string& ACpId, const std::string& AChId,
                                 bool AValue) {
    if (TJson* flags = Child(AChild)) (*flags)[GetAlarmKey(ACpId, AChId)] = AValue;
}

bool TMessengerSettings::IsAutoPopupEnabled(const std::string& ACpId, const std::string& AChId) const {
    return Flag(kAutoPopup, ACpId, AChId);
}

bool TMessengerSettings::IsSoundAlarmEnabled(const std::string& ACpId, const std::string& AChId) const {
    return Flag(kSoundAlarms, ACpId, AChId);
}

void TMessengerSettings::SetAutoPopupEnabled(const std::string& ACpId, const std::string& AChId,
                                             bool AValue) {
    SetFlag(kAutoPopup, ACpId, AChId, AValue);
}

void TMessengerSettings::SetSoundAlarmEnabled(const std::string& ACpId, const std::string& AChId,
                                              bool AValue) {
    SetFlag(kSoundAlarms, ACpId, AChId, AValue);
}

void TMessengerSettings::SaveSettings() const {
    if (!FSaveProc) return;
    try {
        FSaveProc();
    } catch (...) {
        // Callers have already changed the flag in memory, so that change remains even when
        // writing fails.
        LogCaughtException("TMessengerSettings.SaveSettings");
    }
}

TMessengerSettings& GetMessengerSettings() {
    return ContextOwned<TMessengerSettings>();
}

// ---- chat windows -------------------------------------------------------------------------------------

TJson MsgFormArgs(bool AIsAdminMode, TMessengerMsgType AMessengerNodeType, const TCPExpertData& AData) {
    return TJson{{"AdminMode", AIsAdminMode},
                 {"MsgType", static_cast<int>(AMessengerNodeType)},
                 {"Data", AData.ToJA()}};
}

void ShowMsgForm(bool AIsAdminMode, TMessengerMsgType AMessengerNodeType, const TCPExpertData& AData) {
    if (FormCatalogue().Row(kShowMsgFormAction)) {
        // The same key must be used here and in IsMsgFormShowing, or an open window would not be
        // found again.
        OpenCatalogueForm(kShowMsgFormAction, AData.Key(),
                          MsgFormArgs(AIsAdminMode, AMessengerNodeType, AData));
        return;
    }
    MyDebug().DebugOutput("MsgFormCore.ShowForm|%s|%s|%s",
                          {MessengerMsgTypeText(AMessengerNodeType), AData.CpId, AData.ExpId}, true);
}

bool IsMsgFormShowing(const TCPExpertData& AData) {
    const QWidget* form = CatalogueFormIfAny(kShowMsgFormAction, AData.Key());
    // A window that exists but is hidden counts as not showing.
    return form && form->isVisible();
}

}  // namespace varnok
