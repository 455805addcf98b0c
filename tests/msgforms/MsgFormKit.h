#pragma once
// What the chat window cases share: a page host factory that keeps the fake hosts it made, an opener
// that records the addresses handed to the user's browser, a link to the messenger that records what
// the window sends, messages for the cache, and the content server's control.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "foundation/JsonUtil.h"
#include "kit/FakePageHost.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "messenger/MessengerTypes.h"
#include "msgforms/MsgForm.h"
#include "webview/PageHosts.h"

namespace varnok::testkit {

class RecordingOpener final : public IShellOpener {
  public:
    void Open(const std::string& AUrl) override { Opened.push_back(AUrl); }
    std::vector<std::string> Opened;
};

struct FakeHosts : test::TFakePageHosts {
    std::vector<test::TFakePageHost*>& Made = Hosts;
};

struct RecordingLink {
    bool Connected = true;
    std::vector<std::pair<std::string, std::string>> ListRequests;
    std::vector<int64_t> Deletes;
    std::vector<TJson> Sent;
    TMsgFormLink Link() {
        TMsgFormLink link;
        link.IsConnected = [this] { return Connected; };
        link.SendReqMsgList = [this](const std::string& ACpId, const std::string& AChId) {
            ListRequests.emplace_back(ACpId, AChId);
        };
        link.SendReqMsgDelete = [this](const std::string&, const std::string&, int64_t AMsgId) {
            Deletes.push_back(AMsgId);
        };
        link.SendMsg = [this](const TJson& AJA) { Sent.push_back(AJA); };
        return link;
    }
};

inline TMessengerMsg CachedMsg(const std::string& ACpId, const std::string& AChId, int64_t AMsgId,
                               const std::string& ABody,
                               TMessengerMsgType AType = TMessengerMsgType::mtExpert) {
    TMessengerMsg msg;
    msg.InfoData.MsgId = AMsgId;
    msg.InfoData.TimeStamp = Now() - 0.01 * static_cast<double>(100 - AMsgId % 100);
    msg.InfoData.CpId = ACpId;
    msg.InfoData.ChId = AChId;
    msg.InfoData.MsgType = AType;
    msg.MsgData.Title = ABody.substr(0, 20);
    msg.MsgData.Date = msg.InfoData.TimeStamp;
    msg.MsgData.Body = ABody;
    return msg;
}

// A POST of a JSON object to the content server's control; the answer object (null on failure).
inline TJson ContentControl(int APort, const TJson& ARequest) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1/_control_").arg(APort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager.post(request, QByteArray::fromStdString(JsonToText(ARequest)));
    ProcessEventsUntil([&] { return reply->isFinished(); }, 10000);
    const TJson answer = TJson::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    return answer;
}

// The upload port the content server printed.
inline int UploadPort(LocalServer& AContent) {
    const std::string out = AContent.Output();
    const auto at = out.find("LISTENING_UPLOAD ");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 17);
}

}  // namespace varnok::testkit
