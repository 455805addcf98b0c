#pragma once
// The message boxes of the program. The sessions show boxes (a kick-out, a point change, a failed
// login) but the boxes themselves belong to the shell, which installs its service here; without one
// nothing is shown.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/InstalledHook.h"

class QWidget;

namespace varnok {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;

// The results of a modal box (the button the user chose; mrNone when no box was shown).
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;
constexpr int mrHelp = 9;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;
// What a self-closing box gives when its time ran out.
constexpr int mrTimedOut = 32000;
// A self-closing box with this time stays until the user closes it.
constexpr uint32_t kNoTimeOut = 2147483647;

// The type flags of the plain and the typed boxes: a button set, an icon and a default button.
constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                   MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000, MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;

class IMessageDialogs {
  public:
    virtual ~IMessageDialogs() = default;
    // An information box with a caption, in front of every window, that closes itself after
    // AMilliseconds or when the user closes it. Gives the box's result.
    virtual int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) = 0;
    // A modal box of the given kind and buttons, the other topmost windows lowered while it is open;
    // returns when the user closes it, with the button chosen (mrYes, mrNo, mrOk ...). A service that
    // has no modal boxes shows nothing and gives mrNone.
    virtual int MessageDlg(const std::string& AMsg, TMsgDlgType ADlgType, const TMsgDlgButtons& AButtons,
                           int AHelpCtx, TMsgDlgBtn ADefaultButton) {
        (void)AMsg, (void)ADlgType, (void)AButtons, (void)AHelpCtx, (void)ADefaultButton;
        return mrNone;
    }
    // A plain box with the type flags AType (MB_*), owned by the program's main window when there is
    // one; gives the button chosen (mrOk, mrYes ...). A service without such boxes gives mrNone.
    virtual int MessageBox(const std::string& AText, const std::string& ACaption, uint32_t AType) {
        (void)AText, (void)ACaption, (void)AType;
        return mrNone;
    }
    // The self-closing information box owned by the window AOwner.
    virtual int MessageDlg(QWidget* AOwner, const std::string& AMsg, const std::string& ACaption,
                           uint32_t AMilliseconds) {
        (void)AOwner;
        return MessageDlg(AMsg, ACaption, AMilliseconds);
    }
    // A self-closing box with the type flags AType (MB_*).
    virtual int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AType,
                           uint32_t AMilliseconds) {
        (void)AType;
        return MessageDlg(AMsg, ACaption, AMilliseconds);
    }
    // An information box in front of every window, owned by AOwner (the main window when null), that
    // stays until the user closes it.
    virtual void ShowMessage(const std::string& AMsg, QWidget* AOwner = nullptr,
                             const std::string& ATitle = "") {
        (void)AOwner;
        MessageDlg(AMsg, ATitle, kNoTimeOut);
    }
    // Words that stay on the screen without holding anything up (no modal run, the focus left where it
    // is) until CloseNotice with the same key or the user's close; a notice shown again under its key
    // takes the new words. A service without windows writes the words to the log.
    virtual void ShowNotice(const std::string& AKey, const std::string& AMsg, const std::string& ACaption);
    virtual void CloseNotice(const std::string& AKey) { (void)AKey; }
};

// Without the shell's boxes a box's text goes to the log and no button is chosen.
class TLoggingMessageDialogs final : public IMessageDialogs {
  public:
    static constexpr char kHookName[] = "message dialogs";
    using IMessageDialogs::MessageDlg;
    int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) override;
};
using TMessageDialogsHook = THook<IMessageDialogs, TLoggingMessageDialogs>;

// The service installed in the current context, or null. Main thread only.
IMessageDialogs* MyMessageDlg();
// Installs the service (null removes it); the caller keeps it alive while installed.
void SetMyMessageDlg(IMessageDialogs* ADialogs);

}  // namespace varnok
