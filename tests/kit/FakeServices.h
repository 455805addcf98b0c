#pragma once
// Stand-ins of the shell's services for tests: message boxes that answer at once and record what
// they showed, and an end of the program that only counts. Each installs itself while it lives.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/AppExit.h"
#include "foundation/MessageDialogs.h"

namespace varnok::testkit {

class FakeDialogs final : public IMessageDialogs {
  public:
    struct Box {
        std::string Msg;
        bool Modal = false;
        // The self-closing box.
        std::string Caption;
        uint32_t Milliseconds = 0;
        // The modal box.
        TMsgDlgType DlgType = TMsgDlgType::mtCustom;
        TMsgDlgButtons Buttons;
        TMsgDlgBtn DefaultButton = TMsgDlgBtn::mbOK;
    };

    FakeDialogs();
    ~FakeDialogs() override;
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) override;
    int MessageDlg(const std::string& AMsg, TMsgDlgType ADlgType, const TMsgDlgButtons& AButtons,
                   int AHelpCtx, TMsgDlgBtn ADefaultButton) override;
    void ShowNotice(const std::string& AKey, const std::string& AMsg, const std::string& ACaption) override;
    void CloseNotice(const std::string& AKey) override;

    // Every notice shown, in order, and whether it is still on the "screen".
    struct Notice {
        std::string Key;
        std::string Msg;
        std::string Caption;
        bool Open = true;
    };
    std::vector<Notice> Notices;
    // The words of the notice open under AKey; empty when none is.
    std::string OpenNotice(const std::string& AKey) const;

    // What a modal box answers (mrOk unless set).
    int Answer = mrOk;
    // Runs while a box is "open", before it answers.
    std::function<void(const Box&)> OnShow;
    std::vector<Box> Boxes;
    std::vector<std::string> Texts() const;

  private:
    IMessageDialogs* FPrevious;
};

class FakeAppExit final : public IAppExit {
  public:
    FakeAppExit();
    ~FakeAppExit() override;
    FakeAppExit(const FakeAppExit&) = delete;
    FakeAppExit& operator=(const FakeAppExit&) = delete;

    void Terminate() override;

    int Count = 0;
    std::function<void()> OnTerminate;
};

}  // namespace varnok::testkit
