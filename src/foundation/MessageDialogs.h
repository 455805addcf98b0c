#pragma once
// The message boxes of the program. The sessions show boxes (a kick-out, a point change, a failed
// login) but the boxes themselves belong to the shell, which installs its service here; without one
// nothing is shown.

#include <cstdint>
#include <string>
#include <vector>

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
};

// The installed service, or null. Main thread only.
IMessageDialogs* MyMessageDlg();
// Installs the service (null removes it); the caller keeps it alive while installed.
void SetMyMessageDlg(IMessageDialogs* ADialogs);

}  // namespace varnok
