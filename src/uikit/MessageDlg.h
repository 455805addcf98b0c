#pragma once
// The program's message boxes: self-closing boxes, plain boxes by type flags and the standard dialog,
// all with Korean captions and without accelerator characters. While a box shows, the program's
// windows that stay on top are lowered so that the box is seen; they are raised again afterwards, also
// when the box fails. The start-up installs one TMyMessageDlg as the IMessageDialogs of the program.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "foundation/MessageDialogs.h"

class QMessageBox;

namespace varnok {

// The Korean caption of a button of the standard dialog.
QString DialogButtonCaption(TMsgDlgBtn AButton);
// The title of the standard dialog of a type ("경고", "오류", "알림", "확인"; the program's name for
// mtCustom).
QString DialogTitle(TMsgDlgType ADlgType);

// Lowers the visible windows that stay on top while it lives (AExcept stays as it is) and raises the
// ones that still exist when it ends.
class TTopMostLowered {
  public:
    explicit TTopMostLowered(const QWidget* AExcept = nullptr);
    ~TTopMostLowered();
    TTopMostLowered(const TTopMostLowered&) = delete;
    TTopMostLowered& operator=(const TTopMostLowered&) = delete;
    int Count() const { return static_cast<int>(FLowered.size()); }

  private:
    std::vector<QPointer<QWidget>> FLowered;
};

class TMyMessageDlg final : public IMessageDialogs {
  public:
    TMyMessageDlg() = default;
    ~TMyMessageDlg() override;
    TMyMessageDlg(const TMyMessageDlg&) = delete;
    TMyMessageDlg& operator=(const TMyMessageDlg&) = delete;

    // The window that owns boxes without an owner of their own (the main bar once it exists).
    void SetMainWindow(QWidget* AMainWindow) { FMainWindow = AMainWindow; }
    QWidget* MainWindow() const { return FMainWindow.data(); }

    int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) override;
    int MessageDlg(const std::string& AMsg, TMsgDlgType ADlgType, const TMsgDlgButtons& AButtons,
                   int AHelpCtx, TMsgDlgBtn ADefaultButton) override;
    int MessageBox(const std::string& AText, const std::string& ACaption, uint32_t AType) override;
    int MessageDlg(QWidget* AOwner, const std::string& AMsg, const std::string& ACaption,
                   uint32_t AMilliseconds) override;
    int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AType,
                   uint32_t AMilliseconds) override;
    void ShowMessage(const std::string& AMsg, QWidget* AOwner = nullptr,
                     const std::string& ATitle = "") override;
    // A box with a warning icon and "확인", owned by the main window when there is one, in front of the
    // windows that stay on top, shown without taking the activation.
    void ShowNotice(const std::string& AKey, const std::string& AMsg, const std::string& ACaption) override;
    void CloseNotice(const std::string& AKey) override;
    // The box of the notice open under AKey, or null.
    QMessageBox* Notice(const std::string& AKey) const;

  private:
    // A box by type flags that closes itself after AMilliseconds (kNoTimeOut: never).
    int TypedBox(QWidget* AOwner, const std::string& AText, const std::string& ACaption, uint32_t AType,
                 uint32_t AMilliseconds);

    QPointer<QWidget> FMainWindow;
    std::map<std::string, QPointer<QMessageBox>> FNotices;
};

}  // namespace varnok
