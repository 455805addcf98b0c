#pragma once
// Loopback servers the links' tests connect to when the real servers would answer too well: one that
// takes connections and never answers a handshake, one that answers it late, as a busy machine does.

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testkit {

// Takes connections on a loopback port and never answers; keeps what it took.
struct SilentServer {
    QTcpServer Server;
    std::vector<std::unique_ptr<QTcpSocket>> Accepted;
    bool Listen() {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = Server.nextPendingConnection()) Accepted.emplace_back(s);
        });
        return Server.listen(QHostAddress::LocalHost);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(Server.serverPort()); }
};

// A WebSocket server that answers each handshake DelayMs after its request came, and nothing after.
struct SlowHandshakeServer {
    QTcpServer Server;
    std::vector<std::unique_ptr<QTcpSocket>> Accepted;
    bool Listen(int ADelayMs) {
        QObject::connect(&Server, &QTcpServer::newConnection, [this, ADelayMs] {
            while (QTcpSocket* s = Server.nextPendingConnection()) {
                Accepted.emplace_back(s);
                AnswerLate(s, ADelayMs);
            }
        });
        return Server.listen(QHostAddress::LocalHost);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(Server.serverPort()); }

  private:
    static void AnswerLate(QTcpSocket* ASocket, int ADelayMs) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(ASocket, &QTcpSocket::readyRead, ASocket, [ASocket, request, ADelayMs] {
            const bool complete = request->contains("\r\n\r\n");
            request->append(ASocket->readAll());
            if (complete || !request->contains("\r\n\r\n")) return;
            QByteArray key;
            for (const QByteArray& line : request->split('\n'))
                if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
            const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            QTimer::singleShot(ADelayMs, ASocket, [ASocket, accept] {
                ASocket->write(
                    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: " +
                    accept + "\r\n\r\n");
            });
        });
    }
};

}  // namespace varnok::testkit
