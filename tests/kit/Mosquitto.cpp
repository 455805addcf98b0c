/*
 * Runs a Mosquitto broker on the loopback address for a test. Start writes the password file,
 * access list and configuration into a temporary folder, launches the broker on them and probes
 * the port until a connection succeeds. Publishing goes through the command-line client as a
 * separate process, and the subscriptions are read back from the broker's own log file. The port
 * and the folder are kept over Stop, so a restarted broker comes back at the same address.
 */
#include "kit/Mosquitto.h"

#include <pwd.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <utility>

#include "kit/Kit.h"
#include "kit/LocalServer.h"

namespace varnok::testkit {

namespace {

std::string RunUser() {
    // The name behind the effective user id, for the configuration's @RUN_USER@; "root" when the
    // id has no entry in the user database.
    if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return "root";
}

std::string ReplaceAll(std::string AText, const std::string& AFrom, const std::string& ATo) {
    // The search goes on behind the inserted text, so an ATo that contains AFrom is not replaced
    // again: "a" to "aa" turns "ba" into "baa" and ends. AFrom must not be empty, since an empty
    // text is found at every position.
    for (size_t pos = 0; (pos = AText.find(AFrom, pos)) != std::string::npos; pos += ATo.size())
        AText.replace(pos, AFrom.size(), ATo);
    return AText;
}

// Tests the TCP connection alone: the socket is dropped without any MQTT exchange. The 200 ms are
// for one probe and are not scaled; Start repeats it.
bool Accepts(int APort) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(APort));
    const bool ok = socket.waitForConnected(200);
    socket.abort();
    return ok;
}

}  // namespace

int FreeTcpPort() {
    QTcpServer server;
    // Port 0 lets the system choose a free port. It is released again before the return so that
    // the broker can bind it; 0 as the result means none was found.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    const int port = server.serverPort();
    server.close();
    return port;
}

Mosquitto::~Mosquitto() {
    Stop();
}

std::string Mosquitto::HostPort() const {
    return "127.0.0.1:" + std::to_string(FPort);
}

bool Mosquitto::WriteFiles() {
    // A restart finds the folder already made and writes its files over the old ones.
    if (!FDir) {
        FDir = std::make_unique<QTemporaryDir>();
        if (!FDir->isValid()) return false;
    }
    const std::string dir = FDir->path().toStdString();
    const std::string passwd = dir + "/passwd";
    const std::pair<const char*, const char*> accounts[] = {{kUserName, kPassword},
                                                            {kFeedUserName, kFeedPassword}};
    for (const auto& [user, password] : accounts) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args = {"-b", QString::fromStdString(passwd), user, QString::fromUtf8(password)};
        // The names are bound by reference, so the addresses are equal in the first turn alone.
        // There the arguments become -b -c file user password; -c on the second account would wipe
        // out the first.
        if (&user == &accounts[0].first) args.insert(1, "-c");  // the first makes the file
        tool.start("/usr/bin/mosquitto_passwd", args);
        if (!tool.waitForFinished(ScaledMs(10000)) || tool.exitStatus() != QProcess::NormalExit ||
            tool.exitCode() != 0) {
            FOutput += tool.readAll().toStdString();
            return false;
        }
    }
    const std::string acl = ReadFile(SourceDir() + "/localstack/mosquitto/acl");
    std::string conf = ReadFile(SourceDir() + "/localstack/mosquitto/mosquitto.conf.in");
    // ReadFile gives an empty text for a missing file, so a missing template or access list ends
    // the start here.
    if (conf.empty() || acl.empty()) return false;
    WriteFile(dir + "/acl", acl);
    conf = ReplaceAll(conf, "@PORT@", std::to_string(FPort));
    conf = ReplaceAll(conf, "@PASSWORD_FILE@", passwd);
    conf = ReplaceAll(conf, "@ACL_FILE@", dir + "/acl");
    conf = ReplaceAll(conf, "@RUN_USER@", RunUser());
    // A log file of its own: the broker flushes it line by line, unlike its piped standard output.
    if (FLogSubscriptions) conf += "log_dest file " + dir + "/broker.log\nlog_type subscribe\n";
    // Added after the placeholders are filled in, so a placeholder inside the extra text stays as
    // it is.
    conf += FExtraConfig;
    WriteFile(dir + "/mosquitto.conf", conf);
    return true;
}

bool Mosquitto::Start(int APort, int ATimeoutMs) {
    Stop();
    if (APort > 0) FPort = APort;
    // A given port wins, then the one used before, then a free one: Start(0) that picked 40001
    // takes 40001 again after a Stop.
    if (FPort <= 0) FPort = FreeTcpPort();
    if (FPort <= 0 || !WriteFiles()) return false;

    FProcess = StartProcess("/usr/sbin/mosquitto", {"-c", FDir->path() + "/mosquitto.conf"}, ATimeoutMs);
    if (!FProcess) return false;
    const int bound = ScaledMs(ATimeoutMs);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < bound) {
        if (Accepts(FPort)) return true;
        if (FProcess->state() != QProcess::Running) break;  // port taken, bad config ...
        QThread::msleep(20);
    }
    // Stopping also moves the broker's last output into FOutput, where Output still gives it after
    // a failed start.
    Stop();
    return false;
}

void Mosquitto::Stop() {
    StopProcess(FProcess, FOutput);
}

bool Mosquitto::Running() const {
    return FProcess && FProcess->state() == QProcess::Running;
}

std::string Mosquitto::Output() {
    if (FProcess) FOutput += FProcess->readAll().toStdString();
    return FOutput;
}

// A subscription line reads "<time>: <client id> <qos> <topic>".
std::vector<std::string> Mosquitto::Subscriptions(const std::string& AClientId) {
    std::vector<std::string> topics;
    const std::string output = FDir ? ReadFile(FDir->path().toStdString() + "/broker.log") : std::string();
    // The blank at the end keeps client "c1" from matching the lines of "c10".
    const std::string marker = ": " + AClientId + " ";
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        const std::string rest = line.substr(at + marker.size());
        const size_t blank = rest.find(' ');
        // The text up to the first blank must be digits, the qos: "1 TC" gives the topic "TC",
        // while "closed its connection" is skipped because its first non-digit stands at 0 and its
        // blank at 6.
        if (blank == std::string::npos || rest.find_first_not_of("0123456789") != blank) continue;
        topics.push_back(rest.substr(blank + 1));
    }
    return topics;
}

bool Mosquitto::Publish(const std::string& ATopic, const std::string& APayload, const std::string& AUser,
                        const std::string& APassword) const {
    // One argument holds at most 128 KB: a longer payload goes through the standard input.
    const bool viaInput = APayload.size() > 64 * 1024;
    QStringList args = {"-h", "127.0.0.1",
                        "-p", QString::number(FPort),
                        "-V", "mqttv5",
                        "-q", "0",
                        "-u", QString::fromStdString(AUser),
                        "-P", QString::fromStdString(APassword),
                        "-t", QString::fromStdString(ATopic)};
    // A payload of exactly 65536 bytes still goes as an argument; from 65537 on, -s makes the
    // client send its whole standard input as one message.
    if (viaInput)
        args << "-s";
    else
        args << "-m" << QString::fromStdString(APayload);
    QProcess pub;
    pub.start("/usr/bin/mosquitto_pub", args);
    if (viaInput) {
        if (!pub.waitForStarted(ScaledMs(10000))) return false;
        pub.write(APayload.data(), static_cast<qint64>(APayload.size()));
        // Closing the input marks the message's end; without it the client would go on reading and
        // the wait below would run out.
        pub.closeWriteChannel();
    }
    // True means that the client ended with code 0. At qos 0 the broker acknowledges nothing, so a
    // test that needs the delivery must wait for it at the receiver.
    return pub.waitForFinished(ScaledMs(10000)) && pub.exitStatus() == QProcess::NormalExit &&
           pub.exitCode() == 0;
}

// Publishes with the feed account. The client reads the file itself and sends it as one message,
// so the argument size limit does not matter here.
bool Mosquitto::PublishFile(const std::string& ATopic, const std::string& APath) const {
    QProcess pub;
    pub.start(
        "/usr/bin/mosquitto_pub",
        {"-h", "127.0.0.1", "-p", QString::number(FPort), "-V", "mqttv5", "-q", "0", "-u", kFeedUserName,
         "-P", kFeedPassword, "-t", QString::fromStdString(ATopic), "-f", QString::fromStdString(APath)});
    return pub.waitForFinished(ScaledMs(10000)) && pub.exitStatus() == QProcess::NormalExit &&
           pub.exitCode() == 0;
}

}  // namespace varnok::testkit
