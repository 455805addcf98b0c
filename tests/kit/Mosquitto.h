#pragma once
// A real Eclipse Mosquitto broker for one test: generated config (localstack/mosquitto/mosquitto.conf.in)
// with the local stack's access list (localstack/mosquitto/acl) and a password file holding its two
// accounts, anonymous log-in refused, listening on 127.0.0.1.

#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testkit {

// A loopback TCP port that was free a moment ago (bound to port 0, then closed).
int FreeTcpPort();

class Mosquitto {
  public:
    // The clients' account, the program's own: it reads every topic and writes only where the program
    // publishes.
    static constexpr const char* kUserName = "varnok";
    static constexpr const char* kPassword = "#!qelbrd!#";
    // The servers' account, the market publisher's: it reads and writes every topic.
    static constexpr const char* kFeedUserName = "varnok-feed";
    static constexpr const char* kFeedPassword = "#!feedvarnok!#";

    Mosquitto() = default;
    ~Mosquitto();
    Mosquitto(const Mosquitto&) = delete;
    Mosquitto& operator=(const Mosquitto&) = delete;

    // Starts the broker on APort (0: a free port; after a Stop, 0 reuses the previous port) and
    // waits until it accepts connections. False (and stopped) when it does not within ATimeoutMs.
    bool Start(int APort = 0, int ATimeoutMs = 10000);
    void Stop();
    bool Running() const;

    int Port() const { return FPort; }
    // "127.0.0.1:<port>", the form the clients take.
    std::string HostPort() const;
    // Everything the broker printed so far.
    std::string Output();

    // Before Start: the broker logs every SUBSCRIBE it accepts.
    void SetLogSubscriptions(bool AOn) { FLogSubscriptions = AOn; }
    // The topics AClientId subscribed so far, in the order the broker accepted them (only with
    // SetLogSubscriptions).
    std::vector<std::string> Subscriptions(const std::string& AClientId);
    // Before Start: lines appended to the generated configuration (limits, queueing).
    void AddConfig(const std::string& ALines) { FExtraConfig += ALines + "\n"; }

    // Publishes one message with mosquitto_pub (QoS 0), as the servers do unless another account is named,
    // and waits for it to finish.
    bool Publish(const std::string& ATopic, const std::string& APayload,
                 const std::string& AUser = kFeedUserName,
                 const std::string& APassword = kFeedPassword) const;
    // The same with the text of the file at APath, which this process need not hold.
    bool PublishFile(const std::string& ATopic, const std::string& APath) const;

  private:
    bool WriteFiles();

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QProcess> FProcess;
    int FPort = 0;
    std::string FOutput;
    bool FLogSubscriptions = false;
    std::string FExtraConfig;
};

}  // namespace varnok::testkit
