#pragma once
// The update check and the installer download. The check asks the maker's update service (an
// interface-based HTTP service: GET "<root>/timestamp", then POST "<root>/UpdateHttpService.CheckUpdate2"
// with [client name, client version], answered by {"result": [needed, download address, notice
// address, JSON text of "UpdateFileSize" and "ServerTime"]}) whether this version is current. When it
// is not, the update window downloads the installer into "_update_/" beside the program and starts it
// with switches that close the running program and install silently.
//
// Both use the asynchronous network API with a time-out; the check waits in a local loop before any
// window exists, the download runs while the update window is modal. Main thread only.

#include <QDialog>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

namespace varnok {

inline constexpr char kUpdateFailedBoxText[] =
    "업데이트 파일을 정상적으로 다운로드하지 못하였습니다.\r\n잠시 후 프로그램을 재실행해주시기 바랍니다.";
inline constexpr char kInstallerSwitches[] = "/CLOSEAPPLICATIONS /FORCECLOSEAPPLICATIONS /VERYSILENT";
// Without an announced size a download must be larger than this to count.
inline constexpr int64_t kMinUnannouncedInstallerSize = 2097152;
// The installer's name when the address gives no safe one.
inline constexpr char kDefaultInstallerName[] = "VarnokSetup.exe";

// The installer's file name from its address: the last path segment, without query and fragment,
// percent-decoded; a name that is empty, ".", "..", holds a separator, ".." or a control character
// gives kDefaultInstallerName. Never a path.
std::string SafeInstallerFileName(const std::string& ADownUrl);
// Whether an installer may be downloaded from ADownUrl: an http or https address with a host.
bool IsWebDownloadUrl(const std::string& ADownUrl);
// AFolder + AFileName when no such file is left after trying to delete it; else the first free
// "<base>_<n><.ext>" counting n from 1.
std::string FreeInstallerPath(const std::string& AFolder, const std::string& AFileName);

// Starts the installer detached in AWorkDir; gives whether it started. Tests put a recorder here.
using TInstallerLauncher =
    std::function<bool(const std::string& AFile, const QStringList& AArgs, const std::string& AWorkDir)>;

class TUpdateForm final : public QDialog {
  public:
    TUpdateForm();
    ~TUpdateForm() override;

    // Caption "%s 업데이트" with AProductName; starts the download 1 ms after showing when there is an
    // address; runs modally (or comes to the front when already showing).
    void ShowForm(const std::string& AProductName, const std::string& ADownURL, const std::string& ANoticeURL,
                  int64_t AUpdateFileSize);

    void SetLauncher(TInstallerLauncher ALauncher) { FLauncher = std::move(ALauncher); }
    // A transfer that makes no progress for this long fails.
    void SetStallTimeoutMs(int AMs) { FStallTimeoutMs = AMs; }

    bool Success() const { return FSuccess; }
    const std::string& FileName() const { return FFileName; }
    const std::string& NoticeURL() const { return FNoticeURL; }
    QPushButton* CancelButton() const { return FCancelButton; }
    QPushButton* RunButton() const { return FRunButton; }
    QProgressBar* Progress() const { return FProgress; }
    bool Downloading() const { return FReply != nullptr; }

    // The hidden button's action: ends the modal run with OK and starts the installer when the
    // download succeeded.
    void RunInstaller();

  protected:
    void reject() override;

  private:
    void StartDownload();
    void OnReadyRead();
    void OnFinished();
    void Fail(const std::string& AReason);
    void AbortDownload();

    std::string FFileName;
    std::string FDownURL;
    std::string FNoticeURL;
    int64_t FUpdateFileSize = 0;
    bool FSuccess = false;
    int FStallTimeoutMs = 60000;
    TInstallerLauncher FLauncher;

    QLabel* FLabel = nullptr;
    QProgressBar* FProgress = nullptr;
    QPushButton* FCancelButton = nullptr;
    QPushButton* FRunButton = nullptr;
    QTimer FStartTimer;
    QTimer FStallTimer;
    std::unique_ptr<QNetworkAccessManager> FNetwork;
    QPointer<QNetworkReply> FReply;
    QFile FFile;
};

// The window of the current context, made on first use.
TUpdateForm* UpdateForm();

class TUpdateClient {
  public:
    static TUpdateClient& Instance();

    // True when the service answered; UpdateNeeded() then tells whether an update was needed (and the
    // update window has run). With no update, one line with both local times, the server time and
    // the two differences goes to the general log.
    bool Execute(const std::string& AServerHost, int AServerPort, const std::string& AModelRootName,
                 const std::string& AProjectTitle, const std::string& AClientName,
                 const std::string& AClientVersion, const std::string& AServiceContract);

    bool UpdateNeeded() const { return FUpdateNeeded; }
    const std::string& DownUrl() const { return FDownUrl; }
    const std::string& NoticeUrl() const { return FNoticeUrl; }
    // Each request's time-out.
    void SetTimeoutMs(int AMs) { FTimeoutMs = AMs; }

  private:
    struct TAnswer {
        bool Ok = false;
        int Status = 0;
        QByteArray Body;
        std::string Error;
    };
    TAnswer Request(const std::string& APath, const QByteArray* APostBody);
    bool CheckHttpClient();
    std::string BaseUrl() const;

    std::string FServerHost;
    int FServerPort = 80;
    std::string FModelRootName;
    std::string FProjectTitle;
    std::string FServiceContract = "*";
    bool FUpdateNeeded = false;
    std::string FDownUrl;
    std::string FNoticeUrl;
    int FTimeoutMs = 15000;
};

}  // namespace varnok
