#pragma once
// The chat window: one company's or partner's channel drawn by the chat page of the content server.
// Readers see the messages arrive and go; writers (a mode the main bar never opens) also send text,
// pictures and PDF files and delete messages. One window per channel, held by the window catalogue.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "itemlists/ExpertRecords.h"
#include "messenger/MessengerTypes.h"
#include "webview/PageHost.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace varnok {

class TToastForm;
class TFormCatalogue;

// What the window asks of the messenger's connection; the program's client unless a test gives its own.
struct TMsgFormLink {
    std::function<bool()> IsConnected;
    std::function<void(const std::string& ACpId, const std::string& AChId)> SendReqMsgList;
    std::function<void(const std::string& ACpId, const std::string& AChId, int64_t AMsgId)> SendReqMsgDelete;
    std::function<void(const TJson& ADataJA)> SendMsg;
};
TMsgFormLink ProgramMsgFormLink();

class TMsgForm final : public QWidget {
    // The saved window set names a chat window by its class, its channel type and, for a partner's
    // channel, the partner ("MsgForm_0", "MsgForm_1_exp01").
    Q_OBJECT
    Q_PROPERTY(int MsgType READ MsgTypeOrdinal)
    Q_PROPERTY(QString PartnerId READ PartnerId)

  public:
    TMsgForm(QWidget* AParent, const std::string& AKey);
    ~TMsgForm() override;

    // The catalogue's opener: the arguments MsgFormArgs wrote.
    void ShowForKey(const std::string& AKey, const TJson& AArgs);
    // Brings a showing window to the front (its mode, type and channel stay); else takes the three and
    // shows itself.
    void ShowForm(bool AIsAdminMode, TMessengerMsgType AMsgType, const TCPExpertData& AData);

    // The actions.
    void SendMemoText();
    void Refresh();
    void DeleteLastMsg();
    void PreviewAndSendFile(const std::string& AFileName);
    void PasteClipboardImage();
    void ClearBrowserCache();
    void ToggleSoundAlarm();
    void ToggleAutoPopup();

    // Sends a message of this channel (writer mode only; nothing without text, picture or PDF).
    void SendMsg(const std::string& AText, const std::string& AImageURL = {},
                 const std::string& APDFLocalFile = {}, const std::string& APDFTitle = {},
                 const std::string& APDFFileName = {}, const std::string& APDFURL = {});
    void ProcessImageFile(const std::string& AFileName, const std::string& ADesc);
    void ProcessPDFFile(const std::string& AFileName, const std::string& ADesc);
    // What the page posted, in its JSON form.
    void ProcessWebMessages(const std::string& AJson);

    IPageHost* PageHost() const { return FHost.get(); }
    bool WebPageLoaded() const { return FWebPageLoaded; }
    bool IsAdminMode() const { return FIsAdminMode; }
    TMessengerMsgType MsgType() const { return FMsgType; }
    int MsgTypeOrdinal() const { return static_cast<int>(FMsgType); }
    // The partner of a partner's channel; empty for any other.
    QString PartnerId() const {
        return FMsgType == TMessengerMsgType::mtExpert ? QString::fromStdString(FData.ExpId) : QString();
    }
    const TCPExpertData& Data() const { return FData; }
    // The channel's name in the saved window set and for its place in the "Forms" object: the class,
    // the channel type and, for a partner's channel, the partner ("MsgForm_1_exp01").
    std::string SavedName() const;
    const std::string& TargetURL() const { return FTargetURL; }
    QPlainTextEdit* Memo() const { return FMemo; }
    QWidget* InputBasePanel() const { return FInputBasePanel; }
    QTabWidget* PageControl() const { return FPageControl; }
    TToastForm* Toast() const;
    bool LoadMsgsTimerActive() const { return FLoadMsgsTimer.isActive(); }
    void SetLink(TMsgFormLink ALink) { FLink = std::move(ALink); }
    QAction* Action(const std::string& AName) const;
    // Transfers of a send that are still on their way (link preview, PDF probe, upload).
    int PendingSends() const { return FPendingSends; }

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    // Asks the server to delete the message AMsgId; with the connection down says that it was not.
    void SendDelete(int64_t AMsgId);
    // Uploads the file and, once the content server took it, sends the message ASend makes; a failed
    // upload tells the user.
    void UploadThenSend(const std::string& AFileName,
                        std::function<void(const TMessengerMsgFileUploadResp& AResp)> ASend);
    void Build();
    void Subscribe();
    void InitForm();
    // The window's place from the settings, at its first showing, once its channel is known.
    void RestorePlace();
    void UpdateCaption();
    void ApplyAdminMode();
    void UpdateFlagPictures();
    void RunScript(const std::string& AScript);
    void LoadMsgs();
    void ShowConnectedToast();
    void ShowDisconnectedToast();
    void ShowToast(const std::string& AMsg, int AAutoCloseMS);
    void ShowError(const std::string& AMsg);
    std::string IconLinkOf(const TMessengerMsg& AMsg);
    bool IsMyChannel(const std::string& ACpId, const std::string& AChId) const;
    void OpenPdf(const std::string& AUrl, bool AIsIntLink);
    void SendBuilt(TMessengerMsg AMsg, const std::string& APDFLocalFile);
    void SendNow(const TMessengerMsg& AMsg);

    bool FWebPageLoaded = false;
    bool FMsgsHanded = false;  // the channel's messages went to the page once
    bool FIsAdminMode = false;
    bool FShownOnce = false;
    TMessengerMsgType FMsgType = TMessengerMsgType::mtNone;
    TCPExpertData FData;
    bool FDisableEvent = false;
    std::string FTargetURL;
    QPointer<QWidget> FToastForm;
    std::unique_ptr<IPageHost> FHost;
    QTimer FLoadMsgsTimer;
    TMsgFormLink FLink = ProgramMsgFormLink();
    int FPendingSends = 0;

    QWidget* FTitleBar = nullptr;
    QToolButton* FSoundAlarmImage = nullptr;
    QToolButton* FAutoPopupImage = nullptr;
    QTabWidget* FPageControl = nullptr;
    QWidget* FMessengerTabSheet = nullptr;
    QWidget* FMessengerRootPanel = nullptr;
    QWidget* FInputBasePanel = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    QVBoxLayout* FMainLayout = nullptr;
    std::vector<QWidget*> FExpertTabs;
    std::vector<QAction*> FActions;
    std::vector<TMessageSubscription> FSubscriptions;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// "/Varnok/msg/msg.html?v=<YYYYMMDDHHNNSS>" of the content server.
std::string MsgPageUrl();
// Adds the chat windows' row to the window catalogue.
void AddMsgFormRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
