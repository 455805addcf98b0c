/*
 * Drives a Python account server process from a test through a WebSocket control channel. Requests
 * go out as JSON text, and replies land in a queue that Call empties before sending and then polls
 * while running the event loop, so callers see a plain blocking call. The other operations wrap
 * Call with an "op" field and pick one value out of the reply. Start must succeed before they are
 * of use.
 */
#include "kit/AccountServerControl.h"

#include "kit/Kit.h"

namespace varnok::testkit {

AccountServerControl::~AccountServerControl() {
    Stop();
}

bool AccountServerControl::Start(const QStringList& AExtraArgs) {
    if (!FServer.StartPython("accountserver.py", QStringList{"--port", "0"} + AExtraArgs)) return false;
    // Connected before the socket opens, so no message can arrive unheard.
    QObject::connect(&FControl, &QWebSocket::textMessageReceived, &FControl,
                     [this](const QString& AText) { FReplies.push_back(AText.toStdString()); });
    FControl.open(QUrl(QString::fromStdString("ws://" + Address() + "/_control_")));
    return ProcessEventsUntil([this] { return FControl.state() == QAbstractSocket::ConnectedState; });
}

void AccountServerControl::Stop() {
    // Removes the handler Start added; otherwise a later Start would add a second one and queue
    // each reply twice.
    QObject::disconnect(&FControl, nullptr, nullptr, nullptr);
    FControl.abort();
    FServer.Stop();
}

std::string AccountServerControl::Address() const {
    return "127.0.0.1:" + std::to_string(Port());
}

TJson AccountServerControl::Call(const TJson& ARequest, int ATimeoutMs) {
    // Replies carry no id to match, so leftovers from a call that timed out must go before the
    // next request.
    FReplies.clear();
    FControl.sendTextMessage(QString::fromStdString(JsonToText(ARequest)));
    if (!ProcessEventsUntil([this] { return !FReplies.empty(); }, ATimeoutMs))
        return TJson(TJson::value_t::discarded);
    const TJson reply = TryParseJson(FReplies.front());
    FReplies.pop_front();
    return reply;
}

int AccountServerControl::Push(const TJson& AFrame) {
    return JO::I(Call(TJson{{"op", "push"}, {"frame", AFrame}}), "sent");
}

int AccountServerControl::PushText(const std::string& AText) {
    return JO::I(Call(TJson{{"op", "push"}, {"text", AText}}), "sent");
}

int AccountServerControl::PushFile(const std::string& APath) {
    return JO::I(Call(TJson{{"op", "push"}, {"file", APath}}), "sent");
}

int AccountServerControl::Drop(bool AAbrupt) {
    return JO::I(Call(TJson{{"op", "drop"}, {"abrupt", AAbrupt}}), "dropped");
}

std::vector<AccountServerControl::Received> AccountServerControl::ReceivedFrames() {
    std::vector<Received> result;
    const TJson reply = Call(TJson{{"op", "received"}});
    if (const TJson* frames = JO::Find(reply, "frames"); frames && frames->is_array())
        for (const TJson& f : *frames)
            result.push_back({JO::I(f, "conn"), JO::S(f, "path"), JO::S(f, "text")});
    return result;
}

std::vector<std::string> AccountServerControl::ReceivedTexts() {
    std::vector<std::string> texts;
    for (const Received& r : ReceivedFrames()) texts.push_back(r.Text);
    return texts;
}

void AccountServerControl::ClearReceived() {
    Call(TJson{{"op", "clear"}});
}

// Each round fetches the whole list again, so frames received before this call count too; use
// ClearReceived first to wait for new ones. A timeout of 0 returns false without asking the
// server.
bool AccountServerControl::WaitReceived(const std::function<bool(const Received&)>& APredicate,
                                        int ATimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ATimeoutMs) {
        for (const Received& r : ReceivedFrames())
            if (APredicate(r)) return true;
        RunEventsFor(20);
    }
    return false;
}

TJson AccountServerControl::Clients() {
    const TJson reply = Call(TJson{{"op", "clients"}});
    const TJson* clients = JO::Find(reply, "clients");
    // A reply without "clients" looks the same as no client connected.
    return clients ? *clients : TJson::array();
}

}  // namespace varnok::testkit
