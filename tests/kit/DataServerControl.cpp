/*
 * Turns a WebSocket's asynchronous traffic into blocking calls a test can write in a row. Once
 * Open has connected, each operation builds a JSON object with its "op" and passes it to Request,
 * which runs the event loop until a text arrives in FAnswers or the time is up. The helpers then
 * pick one member out of the answer.
 */
#include "kit/DataServerControl.h"

#include <QUrl>

#include "kit/Kit.h"

namespace varnok::testkit {

DataServerControl::~DataServerControl() {
    // FAnswers is declared after FSocket and so is destroyed before it; aborting here closes the
    // connection while the message handler's vector still exists.
    if (FSocket) FSocket->abort();
}

bool DataServerControl::Open(int APort, int ATimeoutMs) {
    FSocket = std::make_unique<QWebSocket>();
    QObject::connect(FSocket.get(), &QWebSocket::textMessageReceived,
                     [this](const QString& AText) { FAnswers.push_back(AText.toStdString()); });
    FSocket->open(QUrl(QString("ws://127.0.0.1:%1/control").arg(APort)));
    return ProcessEventsUntil([this] { return FSocket->state() == QAbstractSocket::ConnectedState; },
                              ATimeoutMs);
}

TJson DataServerControl::Request(const TJson& ARequest, int ATimeoutMs) {
    if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState) return nullptr;
    // Answers are not matched to requests by an id: the first text to arrive after this point is
    // taken as the answer, so texts left from before must go first.
    FAnswers.clear();
    FSocket->sendTextMessage(QString::fromStdString(JsonToText(ARequest)));
    if (!ProcessEventsUntil([this] { return !FAnswers.empty(); }, ATimeoutMs)) return nullptr;
    const TJson answer = TryParseJson(FAnswers.front());
    // Text that does not parse becomes null, the same result as a timeout.
    return answer.is_discarded() ? TJson() : answer;
}

int DataServerControl::Push(const TJson& AFrame, const std::string& AUser) {
    TJson request = {{"op", "push"}, {"frame", AFrame}};
    if (!AUser.empty()) request["user"] = AUser;
    return JO::I(Request(request), "sent");
}

int DataServerControl::PushText(const std::string& AText) {
    return JO::I(Request({{"op", "push"}, {"text", AText}}), "sent");
}

int DataServerControl::PushFile(const std::string& APath) {
    return JO::I(Request({{"op", "push"}, {"file", APath}}), "sent");
}

int DataServerControl::Drop(int ARefuseMs, bool AAbort) {
    return JO::I(Request({{"op", "drop"}, {"refuse_ms", ARefuseMs}, {"abort", AAbort}}), "dropped");
}

void DataServerControl::Freeze(bool AOn) {
    Request({{"op", "freeze"}, {"on", AOn}});
}

void DataServerControl::Clear() {
    Request({{"op", "clear"}});
}

TJson DataServerControl::State() {
    return Request({{"op", "state"}});
}

std::vector<std::string> DataServerControl::Received() {
    std::vector<std::string> texts;
    const TJson state = State();
    if (state.is_object() && state.contains("received"))
        for (const auto& r : state["received"]) texts.push_back(JO::S(r, "text"));
    return texts;
}

std::vector<std::string> DataServerControl::NewestClientChannels() {
    std::vector<std::string> channels;
    const TJson state = State();
    if (!state.is_object() || !state.contains("clients") || state["clients"].empty()) return channels;
    // The last entry counts as the newest, which relies on the server listing its clients in order
    // of connection.
    for (const auto& c : state["clients"].back()["channels"]) channels.push_back(c.get<std::string>());
    return channels;
}

int DataServerControl::ClientCount() {
    const TJson state = State();
    // Zero means either no clients or no usable answer.
    return state.is_object() && state.contains("clients") ? static_cast<int>(state["clients"].size()) : 0;
}

}  // namespace varnok::testkit
