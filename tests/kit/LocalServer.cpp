#include "kit/LocalServer.h"

#include <QElapsedTimer>

namespace varnok::testkit {

std::string SourceDir() { return VARNOK_SOURCE_DIR; }

LocalServer::~LocalServer() { Stop(); }

bool LocalServer::Start(const QString& AProgram, const QStringList& AArgs, int ATimeoutMs) {
    Stop();
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    FProcess->start(AProgram, AArgs);
    if (!FProcess->waitForStarted(ATimeoutMs)) {
        Stop();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ATimeoutMs) {
        while (FProcess->canReadLine()) {
            const QByteArray line = FProcess->readLine();
            FOutput += line.toStdString();
            if (line.startsWith("LISTENING ")) {
                FPort = line.mid(10).trimmed().toInt();
                return FPort > 0;
            }
        }
        if (FProcess->state() != QProcess::Running) break;
        FProcess->waitForReadyRead(100);
    }
    Stop();
    return false;
}

bool LocalServer::StartPython(const std::string& AScript, const QStringList& AArgs, int ATimeoutMs) {
    QStringList args;
    args << "-u" << QString::fromStdString(SourceDir() + "/localstack/" + AScript);
    args << AArgs;
    return Start("/usr/bin/python3", args, ATimeoutMs);
}

void LocalServer::Stop() {
    if (!FProcess) return;
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->terminate();
        if (!FProcess->waitForFinished(3000)) {
            FProcess->kill();
            FProcess->waitForFinished(3000);
        }
    }
    FOutput += FProcess->readAll().toStdString();
    FProcess.reset();
    FPort = 0;
}

bool LocalServer::Running() const { return FProcess && FProcess->state() == QProcess::Running; }

std::string LocalServer::Output() {
    if (FProcess) FOutput += FProcess->readAll().toStdString();
    return FOutput;
}

}  // namespace varnok::testkit
