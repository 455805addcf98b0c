#pragma once
// A small loopback HTTP server for the tests of what fetches files from the content server: it answers
// GETs, and POSTs once their body is in, by path (the query left out); a path without an answer gets
// 404, one marked as hanging gets nothing at all. It records the paths asked for, in order. A request is
// kept only while its connection waits for its answer: a later connection may get the address of a
// closed one's socket.

#include <QBuffer>
#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace varnok::testkit {

class TinyHttpServer : public QObject {
  public:
    TinyHttpServer() {
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    FPending.erase(socket);
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port()); }
    std::map<std::string, QByteArray> Bodies;
    std::vector<std::string> Hanging;
    std::vector<std::string> Asked;
    // Connections whose request has begun to arrive but not ended yet.
    size_t HeldRequests() const { return FPending.size(); }

  private:
    void Answer(QTcpSocket* ASocket) {
        FPending[ASocket] += ASocket->readAll();
        const QByteArray request = FPending[ASocket];
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QByteArray head = request.left(headEnd).toLower();
        const qsizetype length = head.indexOf("\r\ncontent-length:");
        if (length >= 0 &&
            request.size() - headEnd - 4 < head.mid(length + 17).split('\r').value(0).trimmed().toLongLong())
            return;
        std::string path = request.split(' ').value(1).toStdString();
        path = path.substr(0, path.find('?'));
        Asked.push_back(path);
        FPending.erase(ASocket);
        if (std::find(Hanging.begin(), Hanging.end(), path) != Hanging.end()) return;
        const auto it = Bodies.find(path);
        QByteArray answer =
            it == Bodies.end()
                ? QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n")
                : "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(it->second.size()) + "\r\n";
        answer += "Connection: close\r\n\r\n";
        if (it != Bodies.end()) answer += it->second;
        ASocket->write(answer);
        ASocket->disconnectFromHost();
    }
    QTcpServer FServer;
    std::map<QTcpSocket*, QByteArray> FPending;
};

// A real picture of at least 1,024 bytes (noise does not compress).
inline QByteArray NoisePng(int ASize = 64) {
    QImage image(ASize, ASize, QImage::Format_RGB32);
    for (int y = 0; y < ASize; ++y)
        for (int x = 0; x < ASize; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace varnok::testkit
