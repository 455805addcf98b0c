/*
 * Shows message boxes and reports the chosen button as an mr result. The modal calls fill a TBox
 * and block in its Run: those taking flag bits go through TypedBox, which decodes buttons, icon
 * and default button, while the one taking a dialog type and a button set also lowers the other
 * stay-on-top windows meanwhile. Notices are separate: non-modal boxes kept by key, so a repeated
 * key updates the box still open. Without a QApplication no box is made, and the modal calls
 * return mrNone.
 */
#include "uikit/MessageDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "foundation/MyDebug.h"
#include "uikit/MainBar.h"

namespace varnok {

namespace {

// Ties a button to its caption, its Qt role and the result returned for it. Result is what callers
// see; Role only tells Qt how to arrange and treat the button.
struct TButtonInfo {
    TMsgDlgBtn Button;
    const char* Caption;
    QMessageBox::ButtonRole Role;
    int Result;
};

// The buttons of the standard dialog in the order it shows them.
constexpr TButtonInfo kButtons[] = {
    {TMsgDlgBtn::mbYes, "예", QMessageBox::YesRole, mrYes},
    {TMsgDlgBtn::mbNo, "아니오", QMessageBox::NoRole, mrNo},
    {TMsgDlgBtn::mbOK, "확인", QMessageBox::AcceptRole, mrOk},
    {TMsgDlgBtn::mbCancel, "취소", QMessageBox::RejectRole, mrCancel},
    {TMsgDlgBtn::mbAbort, "취소", QMessageBox::RejectRole, mrAbort},
    {TMsgDlgBtn::mbRetry, "재시도", QMessageBox::AcceptRole, mrRetry},
    {TMsgDlgBtn::mbIgnore, "무시", QMessageBox::AcceptRole, mrIgnore},
    {TMsgDlgBtn::mbAll, "전체", QMessageBox::YesRole, mrAll},
    {TMsgDlgBtn::mbNoToAll, "모두 취소", QMessageBox::NoRole, mrNoToAll},
    {TMsgDlgBtn::mbYesToAll, "모두 선책", QMessageBox::YesRole, mrYesToAll},
    {TMsgDlgBtn::mbHelp, "도움말", QMessageBox::HelpRole, mrHelp},
    {TMsgDlgBtn::mbClose, "닫기", QMessageBox::RejectRole, mrClose},
};

// A button missing from the table is treated as the OK entry, which is found by position: index 2
// must remain mbOK when rows are added or moved.
const TButtonInfo& InfoOf(TMsgDlgBtn AButton) {
    for (const TButtonInfo& info : kButtons)
        if (info.Button == AButton) return info;
    return kButtons[2];
}

// Creating a QWidget without a QApplication aborts the program, so the entry points that build
// boxes ask this first. A plain QCoreApplication, or no application object at all, gives false.
bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// One box on the screen: its buttons and their results, the self-closing timer, and the run.
class TBox {
  public:
    explicit TBox(QWidget* AOwner) : FBox(AOwner) {}

    QMessageBox& Box() { return FBox; }

    // Call before Run, once for each button. The order of the calls is also the order in which Run
    // compares the clicked button.
    void AddButton(TMsgDlgBtn AButton, bool AIsDefault) {
        const TButtonInfo& info = InfoOf(AButton);
        QPushButton* b = FBox.addButton(QString::fromUtf8(info.Caption), info.Role);
        FButtons.emplace_back(b, info.Result);
        if (AIsDefault) FBox.setDefaultButton(b);
        // Esc and the title bar's close then count as a click on this button. Should a box hold
        // both Cancel and Close, the one added later wins.
        if (info.Result == mrCancel || info.Result == mrClose) FBox.setEscapeButton(b);
    }

    // Shows the box modally; the result of the button chosen, mrTimedOut when the time ran out, and
    // when the box was closed otherwise the result of its escape button (mrCancel without one).
    int Run(uint32_t AMilliseconds, bool AToFront) {
        bool timedOut = false;
        QTimer timer;
        timer.setSingleShot(true);
        // Zero and kNoTimeOut both mean that the box waits without limit.
        if (AMilliseconds != kNoTimeOut && AMilliseconds > 0) {
            QObject::connect(&timer, &QTimer::timeout, &FBox, [&] {
                // The flag is set before done ends exec, since a box ended this way has no clicked
                // button and would otherwise look like one the user dismissed.
                timedOut = true;
                FBox.done(0);
            });
            timer.start(static_cast<int>(AMilliseconds));
        }
        // The zero timer fires only once exec has started its event loop, when the box is already
        // on its way to the screen; raising it here directly would act on a hidden window.
        if (AToFront)
            QTimer::singleShot(0, &FBox, [this] {
                FBox.raise();
                FBox.activateWindow();
            });
        FBox.exec();
        if (timedOut) return mrTimedOut;
        const QAbstractButton* clicked = FBox.clickedButton();
        for (const auto& [button, result] : FButtons)
            if (button == clicked) return result;
        // No added button was clicked. A sole button leaves no other answer, so dismissing an OK
        // box gives mrOk; with several buttons the result is mrCancel, even when none of them is
        // Cancel.
        if (FButtons.size() == 1) return FButtons.front().second;
        return mrCancel;
    }

  private:
    QMessageBox FBox;
    // The buttons belong to FBox, which deletes them; the pointers here serve only for comparison.
    std::vector<std::pair<QAbstractButton*, int>> FButtons;
};

QMessageBox::Icon IconOfFlags(uint32_t AType) {
    // The icon is a value within these four bits, not a set of independent flags, so it is masked
    // out and compared whole.
    switch (AType & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

TMsgDlgButtons ButtonsOfFlags(uint32_t AType) {
    using B = TMsgDlgBtn;
    // The lowest four bits hold the button set as one value. An unlisted value falls back to a
    // single OK, so a box always has a button to leave it by.
    switch (AType & 0x0F) {
        case MB_OKCANCEL:
            return {B::mbOK, B::mbCancel};
        case MB_ABORTRETRYIGNORE:
            return {B::mbAbort, B::mbRetry, B::mbIgnore};
        case MB_YESNOCANCEL:
            return {B::mbYes, B::mbNo, B::mbCancel};
        case MB_YESNO:
            return {B::mbYes, B::mbNo};
        case MB_RETRYCANCEL:
            return {B::mbRetry, B::mbCancel};
        default:
            return {B::mbOK};
    }
}

}  // namespace

QString DialogButtonCaption(TMsgDlgBtn AButton) {
    return QString::fromUtf8(InfoOf(AButton).Caption);
}

QString DialogTitle(TMsgDlgType ADlgType) {
    switch (ADlgType) {
        case TMsgDlgType::mtWarning:
            return QStringLiteral("경고");
        case TMsgDlgType::mtError:
            return QStringLiteral("오류");
        case TMsgDlgType::mtInformation:
            return QStringLiteral("알림");
        case TMsgDlgType::mtConfirmation:
            return QStringLiteral("확인");
        // Other dialog types have no heading of their own and show the application's name.
        default:
            return QCoreApplication::applicationName();
    }
}

// ---- TTopMostLowered

TTopMostLowered::TTopMostLowered(const QWidget* AExcept) {
    // With no widgets there is nothing to lower; FLowered stays empty and the destructor does
    // nothing.
    if (!HasWidgets()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only visible windows are taken, because the show that follows the flag change would
        // bring up hidden ones.
        if (w == AExcept || !w->isVisible() || !(w->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
        FLowered.emplace_back(w);
    }
    for (const QPointer<QWidget>& w : FLowered) {
        // Changing the flags hides the window: show it again where it was.
        w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        w->show();
    }
}

TTopMostLowered::~TTopMostLowered() {
    for (const QPointer<QWidget>& w : FLowered) {
        // The dialog ran an event loop in between, so a lowered window may have been destroyed by
        // now.
        if (!w) continue;
        try {
            w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            w->show();
        } catch (const std::exception& e) {
            // An exception leaving a destructor would end the program. Logging it inside the loop
            // also lets the remaining windows get their flag back.
            LogException("TTopMostLowered.Restore", e.what());
        }
    }
}

// ---- TMyMessageDlg

int TMyMessageDlg::TypedBox(QWidget* AOwner, const std::string& AText, const std::string& ACaption,
                            uint32_t AType, uint32_t AMilliseconds) {
    if (!HasWidgets()) {
        MyDebug().DebugOutput("TMyMessageDlg|no windows|%s|%s", {ACaption, AText}, true);
        return mrNone;
    }
    TBox box(AOwner);
    QMessageBox& b = box.Box();
    b.setWindowTitle(QString::fromStdString(ACaption));
    b.setText(QString::fromStdString(AText));
    b.setIcon(IconOfFlags(AType));
    const TMsgDlgButtons buttons = ButtonsOfFlags(AType);
    // Bits 8 to 11 hold the zero-based position of the default button: 0x0100 with MB_YESNOCANCEL
    // gives 1, which is No. A position past the last button marks none.
    const size_t defaultIndex = (AType >> 8) & 0x0F;
    for (size_t i = 0; i < buttons.size(); ++i) box.AddButton(buttons[i], i == defaultIndex);
    // Window modality blocks only the owner's windows, so a box without an owner has to block the
    // whole application, as a system-modal one does.
    b.setWindowModality((AType & MB_SYSTEMMODAL) || !AOwner ? Qt::ApplicationModal : Qt::WindowModal);
    if (AType & (MB_TOPMOST | MB_SYSTEMMODAL)) b.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.Run(AMilliseconds, (AType & MB_SETFOREGROUND) != 0);
}

int TMyMessageDlg::MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) {
    // MB_SYSTEMMODAL makes the box application modal and keeps it on top; MB_SETFOREGROUND has Run
    // raise and activate it.
    return TypedBox(nullptr, AMsg, ACaption, MB_ICONINFORMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND,
                    AMilliseconds);
}

int TMyMessageDlg::MessageDlg(QWidget* AOwner, const std::string& AMsg, const std::string& ACaption,
                              uint32_t AMilliseconds) {
    return TypedBox(AOwner, AMsg, ACaption, MB_ICONINFORMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND,
                    AMilliseconds);
}

int TMyMessageDlg::MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AType,
                              uint32_t AMilliseconds) {
    // The caller's AType chooses icon, buttons and default button; the modal and foreground bits
    // are added whatever it holds.
    return TypedBox(nullptr, AMsg, ACaption, AType | MB_SYSTEMMODAL | MB_SETFOREGROUND, AMilliseconds);
}

int TMyMessageDlg::MessageBox(const std::string& AText, const std::string& ACaption, uint32_t AType) {
    return TypedBox(FMainWindow.data(), AText, ACaption, AType, kNoTimeOut);
}

void TMyMessageDlg::ShowMessage(const std::string& AMsg, QWidget* AOwner, const std::string& ATitle) {
    TypedBox(AOwner ? AOwner : FMainWindow.data(), AMsg, ATitle, MB_ICONINFORMATION | MB_TOPMOST, kNoTimeOut);
}

TMyMessageDlg::~TMyMessageDlg() {
    // An entry whose box is already gone holds null, and deleting null does nothing.
    for (auto& [key, box] : FNotices) delete box.data();
}

void TMyMessageDlg::ShowNotice(const std::string& AKey, const std::string& AMsg,
                               const std::string& ACaption) {
    if (!HasWidgets()) {
        IMessageDialogs::ShowNotice(AKey, AMsg, ACaption);
        return;
    }
    // Indexing creates an empty entry for a new key. An entry left behind by a box since destroyed
    // is null as well, so both cases build a new box below.
    QPointer<QMessageBox>& box = FNotices[AKey];
    if (!box) {
        box = new QMessageBox(FMainWindow.data());
        box->setObjectName(QStringLiteral("Notice"));
        // The box frees itself when closed, and the QPointer in FNotices then turns null without
        // any further bookkeeping.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Whatever the user is typing keeps the keys.
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->setModal(false);
        box->setWindowModality(Qt::NonModal);
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box->setIcon(QMessageBox::Warning);
        box->addButton(DialogButtonCaption(TMsgDlgBtn::mbOK), QMessageBox::AcceptRole);
    }
    box->setWindowTitle(QString::fromStdString(ACaption));
    box->setText(QString::fromStdString(AMsg));
    // Owned by the bar, it would open over the bar's middle, under its buttons: a new one opens clear
    // of it; one that shows already stays where it is (the user may have moved it).
    if (!box->isVisible()) PlaceClearOfMainBar(box);
    box->show();
}

void TMyMessageDlg::CloseNotice(const std::string& AKey) {
    const auto it = FNotices.find(AKey);
    if (it == FNotices.end()) return;
    // The user may have closed the box earlier, leaving only the entry to remove.
    if (it->second) it->second->close();
    FNotices.erase(it);
}

QMessageBox* TMyMessageDlg::Notice(const std::string& AKey) const {
    const auto it = FNotices.find(AKey);
    // Null means either an unknown key or a notice whose box has been destroyed.
    return it == FNotices.end() ? nullptr : it->second.data();
}

int TMyMessageDlg::MessageDlg(const std::string& AMsg, TMsgDlgType ADlgType, const TMsgDlgButtons& AButtons,
                              int AHelpCtx, TMsgDlgBtn ADefaultButton) {
    (void)AHelpCtx;  // no help file
    if (!HasWidgets()) {
        MyDebug().DebugOutput("TMyMessageDlg|no windows|%s", {AMsg}, true);
        return mrNone;
    }
    TBox box(nullptr);
    QMessageBox& b = box.Box();
    b.setWindowTitle(DialogTitle(ADlgType));
    b.setText(QString::fromStdString(AMsg));
    switch (ADlgType) {
        case TMsgDlgType::mtWarning:
            b.setIcon(QMessageBox::Warning);
            break;
        case TMsgDlgType::mtError:
            b.setIcon(QMessageBox::Critical);
            break;
        case TMsgDlgType::mtInformation:
            b.setIcon(QMessageBox::Information);
            break;
        case TMsgDlgType::mtConfirmation:
            b.setIcon(QMessageBox::Question);
            break;
        default:
            b.setIcon(QMessageBox::NoIcon);
            break;
    }
    // Walking the table instead of AButtons fixes the order whatever the caller's: Cancel and Yes
    // are added as Yes, then Cancel. A button listed twice is added once, and one absent from the
    // table is left out.
    for (const TButtonInfo& info : kButtons) {
        if (std::find(AButtons.begin(), AButtons.end(), info.Button) == AButtons.end()) continue;
        box.AddButton(info.Button, info.Button == ADefaultButton);
    }
    b.setWindowModality(Qt::ApplicationModal);
    // Windows that stay on top would hide the dialog: lowered while it shows, raised again after it,
    // also when it fails.
    TTopMostLowered lowered(&b);
    // The result is computed before the locals are destroyed, and they go in reverse order: first
    // lowered restores the other windows, then the box is freed.
    return box.Run(kNoTimeOut, true);
}

}  // namespace varnok
