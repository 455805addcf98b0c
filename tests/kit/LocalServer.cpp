/*
 * Runs a child program for a test and keeps what it prints. Start launches it and reads its merged
 * output line by line until the port line comes; Control then posts JSON to that port, so it needs
 * a successful Start first. The output gathers in one text that outlives the process, so a test
 * can still read it after Stop.
 */
#include "kit/LocalServer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "kit/Kit.h"

namespace varnok::testkit {

std::string SourceDir() {
    return VARNOK_SOURCE_DIR;
}

std::string WebLibrariesMissing() {
    // The files scripts/install-web.sh checks for.
    static const char* const kLibraries[] = {
        "lightweight-charts/dist/lightweight-charts.standalone.production.js",
        "dompurify/dist/purify.min.js",
        "d3-hierarchy/dist/d3-hierarchy.min.js",
    };
    const std::string folder = "localstack/web/node_modules/";
    for (const char* library : kLibraries) {
        if (QFileInfo::exists(QString::fromStdString(SourceDir() + "/" + folder + library))) continue;
        return "the content pages' libraries are not installed (" + folder + library +
               " is missing): run scripts/install-web.sh";
    }
    return {};
}

LocalServer::~LocalServer() {
    Stop();
}

bool LocalServer::Start(const QString& AProgram, const QStringList& AArgs, int ATimeoutMs) {
    Stop();
    FProcess = StartProcess(AProgram, AArgs, ATimeoutMs);
    if (!FProcess) return false;
    const int bound = ScaledMs(ATimeoutMs);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < bound) {
        while (FProcess->canReadLine()) {
            const QByteArray line = FProcess->readLine();
            FOutput += line.toStdString();
            if (line.startsWith("LISTENING ")) {
                // The prefix is 10 characters long: "LISTENING 8080" and its line end leave "8080"
                // after mid and trimmed. A text that is no number gives 0, which counts as a
                // failure.
                FPort = line.mid(10).trimmed().toInt();
                return FPort > 0;
            }
        }
        // Checked after the lines are drained, so that the last words of a program that exits
        // early still reach FOutput.
        if (FProcess->state() != QProcess::Running) break;
        FProcess->waitForReadyRead(100);
    }
    Stop();
    return false;
}

bool LocalServer::StartPython(const std::string& AScript, const QStringList& AArgs, int ATimeoutMs) {
    QStringList args;
    // -u turns off Python's output buffering: into a pipe, the port line could otherwise stay in
    // the buffer until Start runs out of time.
    args << "-u" << QString::fromStdString(SourceDir() + "/localstack/" + AScript);
    args << AArgs;
    return Start("/usr/bin/python3", args, ATimeoutMs);
}

std::unique_ptr<QProcess> StartProcess(const QString& AProgram, const QStringList& AArgs, int ATimeoutMs) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(AProgram, AArgs);
    if (!process->waitForStarted(ScaledMs(ATimeoutMs))) return nullptr;
    return process;
}

void StopProcess(std::unique_ptr<QProcess>& AProcess, std::string& AOutput) {
    if (!AProcess) return;
    if (AProcess->state() != QProcess::NotRunning) {
        // A polite end first; the kill follows after 3000 ms scaled, 12 s at the default scale of
        // 4.
        AProcess->terminate();
        if (!AProcess->waitForFinished(ScaledMs(3000))) {
            AProcess->kill();
            AProcess->waitForFinished(ScaledMs(3000));
        }
    }
    // Must come before the reset, which frees the process's buffer with it.
    AOutput += AProcess->readAll().toStdString();
    AProcess.reset();
}

void LocalServer::Stop() {
    if (!FProcess) return;
    StopProcess(FProcess, FOutput);
    FPort = 0;
}

bool LocalServer::Running() const {
    return FProcess && FProcess->state() == QProcess::Running;
}

TJson LocalServer::Control(const TJson& ARequest) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1/_control_").arg(FPort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager.post(request, QByteArray::fromStdString(JsonToText(ARequest)));
    // The reply advances while the main loop runs; the wait ends after the default 5000 ms,
    // scaled, even without an answer.
    ProcessEventsUntil([reply] { return reply->isFinished(); });
    const TJson answer = TryParseJson(reply->readAll().toStdString());
    delete reply;
    return answer;
}

std::string LocalServer::Output() {
    if (FProcess) FOutput += FProcess->readAll().toStdString();
    return FOutput;
}

}  // namespace varnok::testkit
