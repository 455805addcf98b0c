/*
 * Asks a server whether this client version is current and, when it is not, downloads an installer
 * and starts it. Execute first wants a numeric time stamp, then posts name and version; each
 * request waits in a local event loop. A needed update passes address and size to the update
 * window, where a timer starts the transfer inside the modal run and blocks go to a file as they
 * arrive. Cancel, stall and write errors abort the reply, so they all end in the finished handler,
 * which knows a cancel or a stall by a property set before the abort.
 */
#include "shell/UpdateClient.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/Utils.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

bool StartDetached(const std::string& AFile, const QStringList& AArgs, const std::string& AWorkDir) {
    return QProcess::startDetached(QString::fromStdString(AFile), AArgs, QString::fromStdString(AWorkDir));
}

std::string ErrorText(const QNetworkReply* AReply) {
    return AReply->errorString().toStdString();
}

}  // namespace

// ---- names ----

std::string SafeInstallerFileName(const std::string& ADownUrl) {
    // The path alone: the query and the fragment are no part of a file name.
    QString path = QString::fromStdString(ADownUrl);
    // For "/dl/My%20Setup.exe?v=2" the cut falls at the "?", the last segment is "My%20Setup.exe"
    // and the result is "My Setup.exe".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) path.truncate(cut);
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole text; an address that ends
    // in a slash leaves an empty name and so the default.
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = QUrl::fromPercentEncoding(path.mid(slash + 1).toUtf8());
    // The tests run on the decoded name, because decoding can bring separators in: "a%2Fb.exe" has
    // no slash until it becomes "a/b.exe", which is refused here.
    bool safe = !name.isEmpty() && !name.contains(QStringLiteral("..")) && !name.contains('\\') &&
                !name.contains('/') && !name.contains(':') && name != QStringLiteral(".");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) safe = false;
    return safe ? name.toStdString() : kDefaultInstallerName;
}

// Strict parsing refuses malformed text instead of repairing it, and an address without a host
// fails even when its scheme fits. Execute asks this before it opens the window, and StartDownload
// asks again because ShowForm takes any address.
bool IsWebDownloadUrl(const std::string& ADownUrl) {
    const QUrl url(QString::fromStdString(ADownUrl), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// AFolder must end with a separator, since the name is simply appended. The result is only a free
// name at this moment; the caller creates the file.
std::string FreeInstallerPath(const std::string& AFolder, const std::string& AFileName) {
    const QString folder = QString::fromStdString(AFolder);
    QString path = folder + QString::fromStdString(AFileName);
    if (QFileInfo::exists(path)) QFile::remove(path);
    // The second existence test is what notices a failed delete, for example of a file that is
    // still in use.
    if (!QFileInfo::exists(path)) return path.toStdString();
    const QFileInfo info(path);
    // The complete base name keeps inner dots: "Setup.1.2.exe" splits into "Setup.1.2" and ".exe",
    // so the first candidate is "Setup.1.2_1.exe".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = folder + base + "_" + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate)) return candidate.toStdString();
    }
}

// ---- the update window ----

TUpdateForm::TUpdateForm() : QDialog(nullptr) {
    setObjectName(QStringLiteral("UpdateForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(464, 107);
    FLabel = new QLabel(QStringLiteral("다운로드 진행:"), this);
    FProgress = new QProgressBar(this);
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FCancelButton = new QPushButton(QStringLiteral("취소"), this);
    FRunButton = new QPushButton(QStringLiteral("업데이트 실행"), this);
    FRunButton->setDefault(true);
    FRunButton->setEnabled(false);
    // The button stays hidden: OnFinished calls RunInstaller itself after a good download and
    // merely enables the button to match.
    FRunButton->setVisible(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(FRunButton);
    buttons->addWidget(FCancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FLabel);
    layout->addWidget(FProgress);
    layout->addLayout(buttons);
    connect(FCancelButton, &QPushButton::clicked, this,
            [this] { RunLogged("TUpdateForm.Cancel", [this] { reject(); }); });
    connect(FRunButton, &QPushButton::clicked, this,
            [this] { RunLogged("TUpdateForm.RunInstaller", [this] { RunInstaller(); }); });
    FStartTimer.setSingleShot(true);
    // The short delay lets ShowForm enter exec() first, so that a failure found at once in
    // StartDownload has a running modal loop to end.
    FStartTimer.setInterval(1);
    connect(&FStartTimer, &QTimer::timeout, this,
            [this] { RunLogged("TUpdateForm.StartDownload", [this] { StartDownload(); }); });
    FStallTimer.setSingleShot(true);
    connect(&FStallTimer, &QTimer::timeout, this, [this] {
        RunLogged("TUpdateForm.Stalled", [this] {
            if (!FReply) return;
            // The mark must be set before abort(), because abort() emits finished synchronously
            // and OnFinished reads it to log "no progress" instead of the network error text.
            FReply->setProperty("stalled", true);
            FReply->abort();
        });
    });
    FLauncher = StartDetached;
    RegisterForm(this);
}

TUpdateForm::~TUpdateForm() {
    // An abort here runs OnFinished while the members still exist; the "cancelled" mark keeps it
    // from opening a message box.
    AbortDownload();
}

void TUpdateForm::ShowForm(const std::string& AProductName, const std::string& ADownURL,
                           const std::string& ANoticeURL, int64_t AUpdateFileSize) {
    FDownURL = ADownURL;
    FNoticeURL = ANoticeURL;
    FUpdateFileSize = AUpdateFileSize;
    setWindowTitle(QString::fromStdString(Format("%s 업데이트", {AProductName})));
    // With an empty address no download starts and the window just waits for the user to close it.
    if (!FDownURL.empty()) FStartTimer.start();
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // Blocks until the download has led to the installer, failed or been cancelled; the caller
    // reads the outcome from Success().
    exec();
}

// Runs once per start of the timer. Checks address, folder and file in that order before any
// network traffic, so a local failure never leaves a transfer behind.
void TUpdateForm::StartDownload() {
    if (!IsWebDownloadUrl(FDownURL)) {
        Fail("not an http or https address");
        return;
    }
    // The trailing slash is needed by FreeInstallerPath, which joins folder and name as they are.
    const std::string folder = BaseDir() + "_update_/";
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        MyDebug().DebugOutput("TUpdateForm|cannot create the folder|%s", {folder}, true, true, "Error");
        return;  // the user can only cancel
    }
    FFileName = FreeInstallerPath(folder, SafeInstallerFileName(FDownURL));
    FFile.setFileName(QString::fromStdString(FFileName));
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail("cannot write " + FFileName);
        return;
    }
    // The manager is a member because it has to outlive the asynchronous reply, which is still
    // running when this method returns.
    if (!FNetwork) FNetwork = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(QUrl(QString::fromStdString(FDownURL)));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Varnok Update"));
    request.setRawHeader("Accept", "*/*");
    FReply = FNetwork->get(request);
    connect(FReply, &QNetworkReply::readyRead, this,
            [this] { RunLogged("TUpdateForm.ReadyRead", [this] { OnReadyRead(); }); });
    connect(FReply, &QNetworkReply::downloadProgress, this, [this](qint64 AReceived, qint64 ATotal) {
        // Each progress signal restarts the countdown, so a slow download may take any total time
        // as long as bytes keep coming.
        FStallTimer.start(FStallTimeoutMs);
        // Without a known length Qt reports a total of -1 and the bar stays at 0. For 5242880
        // bytes the maximum is 5120, and half of it received shows 2560. The lower limit of 1
        // avoids a maximum of 0, which would turn the bar into a busy indicator.
        if (ATotal > 0) {
            // The bar counts in kilobytes so that a large installer stays within its int range.
            FProgress->setMaximum(static_cast<int>(std::max<qint64>(1, ATotal / 1024)));
            FProgress->setValue(static_cast<int>(std::min<qint64>(AReceived, ATotal) / 1024));
        }
    });
    connect(FReply, &QNetworkReply::finished, this,
            [this] { RunLogged("TUpdateForm.Finished", [this] { OnFinished(); }); });
    // Started here as well, so that a server which accepts the request and sends nothing is also
    // caught, before any progress signal.
    FStallTimer.start(FStallTimeoutMs);
    MyDebug().DebugOutput("TUpdateForm|download|%s|%s", {TextExcerpt(FDownURL), TextExcerpt(FFileName)}, true,
                          true, "");
}

// Takes whatever has arrived and appends it to the file. OnFinished calls it once more for the
// rest.
void TUpdateForm::OnReadyRead() {
    if (!FReply) return;
    const QByteArray block = FReply->readAll();
    // A short write, as on a full disk, aborts the transfer; the abort reaches OnFinished as a
    // network error and ends in Fail.
    if (FFile.isOpen() && FFile.write(block) != block.size()) {
        FReply->setProperty("writeFailed", true);
        FReply->abort();
    }
}

// The one place where a transfer ends, whether complete, broken or aborted. Only a reply that
// passes every check below reaches RunInstaller.
void TUpdateForm::OnFinished() {
    QNetworkReply* reply = FReply;
    if (!reply) return;
    FStallTimer.stop();
    // Bytes can still be buffered when finished arrives; without this last read the file could be
    // short.
    if (reply->error() == QNetworkReply::NoError) OnReadyRead();
    // Cleared before the checks, because Fail can open a message box whose loop handles further
    // events; from here on Downloading() is false. The local pointer stays usable, as deleteLater
    // waits for the event loop.
    FReply = nullptr;
    reply->deleteLater();
    // Closing flushes the buffered data, which the size read from disk below depends on.
    FFile.close();
    // After a cancel or in the destructor the outcome is already settled, so there is no failure
    // box.
    if (reply->property("cancelled").toBool()) return;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const int64_t size = QFileInfo(QString::fromStdString(FFileName)).size();
    // A broken transfer, an error status or a body shorter than its announced length is a failed
    // download: the window never waits for an answer that cannot come.
    if (reply->error() != QNetworkReply::NoError) {
        Fail(reply->property("stalled").toBool() ? "no progress" : ErrorText(reply));
        return;
    }
    if (status != 200) {
        Fail(Format("status %d", {status}));
        return;
    }
    if (announced.isValid() && announced.toLongLong() != size) {
        Fail(Format("%d of %d bytes", {size, announced.toLongLong()}));
        return;
    }
    // With an announced size the file must match it to the byte. Without one, 2097152 bytes still
    // fail and 2097153 pass, which sorts out small error pages sent with status 200.
    FSuccess = FUpdateFileSize > 0 ? size == FUpdateFileSize : size > kMinUnannouncedInstallerSize;
    FRunButton->setEnabled(FSuccess);
    if (!FSuccess) {
        Fail(Format("size %d, announced %d", {size, FUpdateFileSize}));
        return;
    }
    RunInstaller();
}

// Ends the modal run as rejected. It calls the base class's reject, not the override, since no
// transfer is running at any of its call sites and there is nothing to abort.
void TUpdateForm::Fail(const std::string& AReason) {
    MyDebug().DebugOutput("TUpdateForm|download failed|%s|%s", {TextExcerpt(FDownURL), TextExcerpt(AReason)},
                          true, true, "Error");
    FSuccess = false;
    // Without a dialog service the box is skipped; the log line and the rejection still happen.
    if (IMessageDialogs* dialogs = MyMessageDlg()) dialogs->ShowMessage(kUpdateFailedBoxText, this, "알림");
    QDialog::reject();
}

void TUpdateForm::RunInstaller() {
    // accept() only marks the modal loop to end; exec() returns after this handler does, so the
    // launch below comes before ShowForm's caller goes on.
    accept();
    // Guards a call without a finished download: the window then closes with OK but nothing is
    // started.
    if (!FSuccess || !QFileInfo::exists(QString::fromStdString(FFileName))) return;
    const std::string folder = QFileInfo(QString::fromStdString(FFileName)).absolutePath().toStdString();
    // Split at the blanks, the constant gives three separate arguments; a switch containing a
    // blank would break apart here.
    const QStringList args = QString::fromUtf8(kInstallerSwitches).split(' ');
    const bool started = FLauncher && FLauncher(FFileName, args, folder);
    MyDebug().DebugOutput("TUpdateForm|installer|%s|%s", {FFileName, started ? "started" : "did not start"},
                          true, true, started ? "" : "Error");
}

// Stops the start timer too, so that a cancel within the first millisecond does not begin a
// download afterwards. abort() runs OnFinished before it returns, which closes the file and clears
// FReply.
void TUpdateForm::AbortDownload() {
    FStartTimer.stop();
    FStallTimer.stop();
    if (FReply) {
        FReply->setProperty("cancelled", true);
        FReply->abort();
    }
}

// QDialog sends the close box and Escape through reject() as well, so overriding it covers every
// way the user can leave.
void TUpdateForm::reject() {
    // Cancel and the close box: the download stops and reports no success.
    AbortDownload();
    FSuccess = false;
    QDialog::reject();
}

TUpdateForm* UpdateForm() {
    return OneForm<TUpdateForm>();
}

// ---- the check ----

TUpdateClient& TUpdateClient::Instance() {
    return ContextOwned<TUpdateClient>();
}

std::string TUpdateClient::BaseUrl() const {
    return "http://" + FServerHost + ":" + std::to_string(FServerPort) + "/" + FModelRootName;
}

// Sends a POST when APostBody is given, else a GET, and returns only when the reply has finished
// or the deadline has aborted it. Failures come back in the answer rather than as exceptions.
TUpdateClient::TAnswer TUpdateClient::Request(const std::string& APath, const QByteArray* APostBody) {
    TAnswer answer;
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromStdString(BaseUrl() + "/" + APath)));
    // This limit concerns a transfer that stands still; the deadline timer below also bounds the
    // total time of one that trickles.
    request.setTransferTimeout(FTimeoutMs);
    QNetworkReply* reply = nullptr;
    if (APostBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/json; charset=UTF-8"));
        reply = network.post(request, *APostBody);
    } else {
        reply = network.get(request);
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(FTimeoutMs);
    // A reply that has already finished will not emit finished again, and waiting for it would
    // never end. User input is held back during the wait, while network events and timers go on.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Without any HTTP response the attribute is empty and the status becomes 0.
    answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is closed, and reading a closed device only produces a warning.
    if (reply->isOpen()) answer.Body = reply->readAll();
    answer.Ok = reply->error() == QNetworkReply::NoError && answer.Status == 200;
    if (!answer.Ok)
        answer.Error = deadline.isActive() ? ErrorText(reply) + Format(" (status %d)", {answer.Status})
                                           : "no answer in time";
    delete reply;
    return answer;
}

// Only the form of the body counts, not its value: "1700000000" with a line break passes, while an
// empty body or an HTML page fails.
bool TUpdateClient::CheckHttpClient() {
    try {
        // The service's time stamp: the first sign that it is there at all.
        const TAnswer stamp = Request("timestamp", nullptr);
        bool number = false;
        QString::fromUtf8(stamp.Body).trimmed().toLongLong(&number);
        if (!stamp.Ok || !number)
            throw std::runtime_error("timestamp: " + (stamp.Ok ? "not a number" : stamp.Error));
        return true;
    } catch (...) {
        MyDebug().DebugOutput("CheckHttpClient|Exception|%s",
                              {TextExcerpt(CaughtExceptionText(), kExceptionExcerptChars)}, true, true, "");
        return false;
    }
}

// False means that no usable answer came; later trouble with the window or the log line does not
// change a true result.
bool TUpdateClient::Execute(const std::string& AServerHost, int AServerPort,
                            const std::string& AModelRootName, const std::string& AProjectTitle,
                            const std::string& AClientName, const std::string& AClientVersion,
                            const std::string& AServiceContract) {
    FServerHost = AServerHost;
    FServerPort = AServerPort;
    FProjectTitle = AProjectTitle;
    FModelRootName = AModelRootName;
    FServiceContract = AServiceContract;
    // Reset before the first request, so that an earlier check's answer does not survive a failed
    // one.
    FUpdateNeeded = false;
    if (!CheckHttpClient()) return false;

    bool result = false;
    try {
        // Taken before the request, and t2 after the reply, so the two logged differences show how
        // much the round trip adds.
        const TDateTime t1 = Now();
        FDownUrl.clear();
        FNoticeUrl.clear();
        const QByteArray body =
            QByteArray::fromStdString(JsonToText(TJson::array({AClientName, AClientVersion})));
        const TAnswer answer = Request("UpdateHttpService.CheckUpdate2", &body);
        if (!answer.Ok) throw std::runtime_error("CheckUpdate2: " + answer.Error);
        const TJson reply = ParseJson(answer.Body.toStdString());
        // at() throws when "result" is absent, which lands in the handler below like the other
        // malformed answers.
        const TJson& out = reply.at("result");
        if (!out.is_array() || out.size() < 4) throw std::runtime_error("CheckUpdate2: no result array");
        FUpdateNeeded = JsonToBool(out.at(0));
        FDownUrl = JsonToString(out.at(1));
        FNoticeUrl = JsonToString(out.at(2));
        // The fourth element is a string that itself holds JSON, hence the second ParseJson below.
        const std::string outJson = JsonToString(out.at(3));
        // The installer comes over the web only: any other address Qt would fetch (a local file, a
        // data URL, a resource) could fill the disk or run a file that was never downloaded.
        if (FUpdateNeeded && !IsWebDownloadUrl(FDownUrl))
            throw std::runtime_error("CheckUpdate2: not an http or https address: " + FDownUrl);
        // Set before the extra values are parsed: the service has answered, and a bad value there
        // is logged without making the check fail.
        result = true;
        const TDateTime t2 = Now();

        const TJson values = ParseJson(outJson);
        if (FUpdateNeeded) {
            // A missing size becomes 0, which makes the window apply its minimum size instead of
            // an exact match.
            const int64_t size =
                values.contains("UpdateFileSize") ? JsonToInt64(values["UpdateFileSize"]) : 0;
            UpdateForm()->ShowForm(FProjectTitle, FDownUrl, FNoticeUrl, size);
        } else {
            const TDateTime server = JsonToDateTime(values.at("ServerTime"));
            // The difference of two times is in days; milliseconds per day divided by 1000 turns
            // it into seconds, and fabs drops which clock is ahead.
            const double diff1 = std::fabs(server - t1) * kMsPerDay / 1000.0;
            const double diff2 = std::fabs(server - t2) * kMsPerDay / 1000.0;
            MyDebug().DebugOutput("로컬시간=%s|로컬시간2=%s|서버시간=%s|차이1(초)=%.1n|차이2(초)=%.1n",
                                  {DateTimeToText(t1, false), DateTimeToText(t2, false),
                                   DateTimeToText(server, false), diff1, diff2},
                                  true, true, "");
        }
    } catch (...) {
        MyDebug().DebugOutput("TUpdateClient.Execute|Exception|%s",
                              {TextExcerpt(CaughtExceptionText(), kExceptionExcerptChars)}, true, true,
                              "Error");
    }
    return result;
}

}  // namespace varnok
