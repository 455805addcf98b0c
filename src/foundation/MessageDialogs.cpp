/*
 * Gives the window-less behaviour of the dialog service, which writes a box's words to the debug
 * log, and passes the two accessors through to the installed hook.
 */
#include "foundation/MessageDialogs.h"

#include "foundation/MyDebug.h"

namespace varnok {

void IMessageDialogs::ShowNotice(const std::string& AKey, const std::string& AMsg,
                                 const std::string& ACaption) {
    // The caption goes before the text, as in MessageDlg below.
    MyDebug().DebugOutput("Notice|%s|%s|%s", {AKey, ACaption, AMsg}, true);
}

int TLoggingMessageDialogs::MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t) {
    MyDebug().DebugOutput("MessageDlg|%s|%s", {ACaption, AMsg}, true);
    return mrNone;
}

IMessageDialogs* MyMessageDlg() {
    return TMessageDialogsHook::Installed();
}

void SetMyMessageDlg(IMessageDialogs* ADialogs) {
    TMessageDialogsHook::Install(ADialogs);
}

}  // namespace varnok
