#pragma once
// Starts a stand-in server of localstack/ (or any program) for one test and stops it afterwards.
// The program must print a line "LISTENING <port>" on standard output once it accepts connections;
// given port 0 it picks a free loopback port itself.

#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>

#include "foundation/JsonRW.h"

namespace varnok::testkit {

class LocalServer {
  public:
    LocalServer() = default;
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Starts AProgram with AArgs and waits (up to ATimeoutMs) for its "LISTENING <port>" line.
    // Gives false (and stops the program) when it does not come.
    bool Start(const QString& AProgram, const QStringList& AArgs, int ATimeoutMs = 15000);
    // A script of localstack/, run with /usr/bin/python3.
    bool StartPython(const std::string& AScript, const QStringList& AArgs, int ATimeoutMs = 15000);
    void Stop();

    int Port() const { return FPort; }
    bool Running() const;
    // Everything the program printed so far (standard output and error).
    std::string Output();
    // One request of the content server's control interface (POST /_control_), and its answer (null
    // when none came).
    TJson Control(const TJson& ARequest);

  private:
    std::unique_ptr<QProcess> FProcess;
    int FPort = 0;
    std::string FOutput;
};

// The folder of the project's sources (for localstack/ scripts and fixtures).
std::string SourceDir();

// Empty when the content pages' libraries are installed in localstack/web/node_modules; else a line
// that names the first one missing and scripts/install-web.sh, which installs them. A page without
// its library never reports a drawn chart, so whatever waits for one asks this first.
std::string WebLibrariesMissing();

// Starts a program with standard output and error merged; empty when it does not start in time.
std::unique_ptr<QProcess> StartProcess(const QString& AProgram, const QStringList& AArgs, int ATimeoutMs);
// Ends a program started for a test (terminate, then kill), adds what it printed last to AOutput
// and frees it. Nothing when AProcess is empty.
void StopProcess(std::unique_ptr<QProcess>& AProcess, std::string& AOutput);

}  // namespace varnok::testkit
