/*
 * Boxes and requests to end the program become records a test can read, and control returns to the
 * caller at once. Each is recorded before the test's callback runs, so the callback finds it
 * already there.
 */
#include "kit/FakeServices.h"

namespace varnok::testkit {

// The previous dialogs are read before this one replaces them, so nested fakes must end in reverse
// order.
FakeDialogs::FakeDialogs() : FPrevious(MyMessageDlg()) {
    SetMyMessageDlg(this);
}

FakeDialogs::~FakeDialogs() {
    SetMyMessageDlg(FPrevious);
}

int FakeDialogs::MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) {
    Box box;
    box.Msg = AMsg;
    box.Caption = ACaption;
    box.Milliseconds = AMilliseconds;
    Boxes.push_back(box);
    // The callback gets the local box, which stays valid if it opens another and Boxes
    // reallocates.
    if (OnShow) OnShow(box);
    return mrOk;
}

int FakeDialogs::MessageDlg(const std::string& AMsg, TMsgDlgType ADlgType, const TMsgDlgButtons& AButtons,
                            int, TMsgDlgBtn ADefaultButton) {
    Box box;
    box.Msg = AMsg;
    box.Modal = true;
    box.DlgType = ADlgType;
    box.Buttons = AButtons;
    box.DefaultButton = ADefaultButton;
    Boxes.push_back(box);
    if (OnShow) OnShow(box);
    // Read after OnShow, so the callback can still choose this box's answer.
    return Answer;
}

void FakeDialogs::ShowNotice(const std::string& AKey, const std::string& AMsg, const std::string& ACaption) {
    // Keeps at most one notice open per key: showing a key twice leaves two entries, the first
    // closed.
    CloseNotice(AKey);
    Notices.push_back({AKey, AMsg, ACaption, true});
}

void FakeDialogs::CloseNotice(const std::string& AKey) {
    for (Notice& notice : Notices)
        if (notice.Key == AKey) notice.Open = false;
}

std::string FakeDialogs::OpenNotice(const std::string& AKey) const {
    for (const Notice& notice : Notices)
        if (notice.Key == AKey && notice.Open) return notice.Msg;
    return {};
}

std::vector<std::string> FakeDialogs::Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : Boxes) texts.push_back(box.Msg);
    return texts;
}

FakeAppExit::FakeAppExit() {
    SetAppExit(this);
}

FakeAppExit::~FakeAppExit() {
    SetAppExit(nullptr);
}

void FakeAppExit::Terminate() {
    ++Count;
    if (OnTerminate) OnTerminate();
}

}  // namespace varnok::testkit
