#pragma once
// What the chat window and the picture viewer say to their pages and read from them: the message
// object the chat page draws, the script texts of its calls, the reading of what a page posts back,
// the checks an address passes before it is opened or handed to a page, and the shrinking and the
// upload of a file before it is sent. No window is needed for any of it.

#include <QSize>
#include <functional>
#include <string>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "messenger/MessengerTypes.h"

class QObject;

namespace varnok {

// The date of a message as the page shows it: the time alone when it is of ANow's day, else
// "YYYY-MM-DD" and the time ("오후 2:05" style, the locale's short time).
std::string MsgPageDateText(TDateTime ADate, TDateTime ANow);
// The object the page's addMsg takes: "info", "msg", and "og", "img", "pdf" when the message has them.
TJson MsgPageJson(const TMessengerMsg& AMsg, const std::string& AIconLink, TDateTime ANow);
// "torvMsg.addMsg('<Base64 of the object>', 1|0)".
std::string AddMsgScript(const TJson& APageJson, bool AReload);
// torvMsg.delMsg("<Base64 of {cpId, chId, msgId}>");
std::string DelMsgScript(const std::string& ACpId, const std::string& AChId, int64_t AMsgId);
// imageViewer.showImage(<the address as a JSON string>); empty for anything but an http/https address.
std::string ShowImageScript(const std::string& AUrl);

// An http or https address with a host.
bool IsWebUrl(const std::string& AUrl);
// An http address whose host and port are those of the configured content server.
bool IsContentServerUrl(const std::string& AUrl);

// What a page's post asks for.
struct TPageMsgAction {
    enum TKind { None, Image, Pdf, Delete };
    TKind Kind = None;
    std::string Url;         // Image, Pdf
    bool IsIntLink = false;  // Pdf: the page says it was uploaded with the message
    int64_t MsgId = 0;       // Delete
};
// Reads a chat page's post, given in its JSON form (a posted string is a JSON string literal): the
// Base64 text of a JSON object, quotes and other characters outside the alphabet skipped. Anything
// else (no object, no known content, a negative or missing id) is None; never raises.
TPageMsgAction ReadPageMessage(const std::string& AJson);

// The size a picture of ASize gets so that neither side exceeds AMaxSide (the longer side becomes
// AMaxSide, the other is cut down in proportion); unchanged when both sides fit.
QSize ResampleSize(QSize ASize, int AMaxSide);
// Writes ASourceFile to ADestFile, shrunk to ResampleSize (Lanczos-like smooth scaling) in the format
// the destination's extension names, or copied unchanged when it fits. False, with the reason in
// AError, when the source is missing or no picture, or the destination cannot be written.
bool ResizeImageFile(const std::string& ASourceFile, const std::string& ADestFile, int AMaxSide,
                     std::string* AError = nullptr);

// The upload of a file that goes with a message: copied into "_temp/" of the program's folder
// (".png", ".jpg", ".jpeg" shrunk to at most 4096 pixels a side), then posted raw to GetUploadUrl with
// the header "req_data" and Basic authentication. ADone gets the answer, or an error text for the
// user when the copy or the transfer failed or the answer is no upload answer with an address.
constexpr int kUploadMaxSide = 4096;
std::string MsgUploadFolder();
void UploadMsgFile(
    const std::string& AFileName, const std::string& ACpId, const std::string& AChId, QObject* AContext,
    std::function<void(const TMessengerMsgFileUploadResp& AResp, const std::string& AError)> ADone);

}  // namespace varnok
