/*
 * Sends HTTP requests through Qt in a blocking and an asynchronous form that share everything but
 * the waiting. A small builder prepares the request, Start sends it, and ReadReply turns the
 * finished reply into a plain response that no longer depends on it. The blocking form runs a
 * local event loop and raises on a transfer error; the asynchronous form hands the error text to
 * the callback. An HTTP status other than 200 is not an error in either: the caller gets an empty
 * or false result.
 */
#include "foundation/HttpHelpers.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "foundation/Core.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"

namespace varnok {

namespace {

// PreError lets a builder report a failure without raising, so that it reaches the caller by the
// same route as a failed transfer.
struct TRequest {
    QByteArray Verb;  // "GET", "HEAD" or "POST"
    std::string Url;
    THttpHeaders Headers;
    QByteArray Body;
    int TimeoutMs = kHttpDefaultTimeoutMs;
    std::string PreError;  // a failure found before anything was sent
    qint64 MaxAnswer = 0;  // the largest body taken (bytes); 0: no bound
};

// With an empty Error, Status holds what the server sent, so a 404 arrives here as an answer and
// not as a failure.
struct TResponse {
    std::string Error;  // a transfer error: no answer (or no whole answer) arrived
    int Status = 0;
    QByteArray Body;
    QByteArray ContentDisposition;
};

using TDone = std::function<void(const TResponse&)>;

// The error of an answer that went over the request's bound.
std::string TooLarge(const TRequest& ARequest) {
    return Format("the answer is larger than %d bytes: %s", {ARequest.MaxAnswer, ARequest.Url});
}

TResponse ReadReply(QNetworkReply* AReply, const TRequest& ARequest, bool ATooLarge) {
    TResponse r;
    // Must be tested first: the bound is enforced by aborting the reply, and an aborted reply
    // would otherwise be reported below as a time-out.
    if (ATooLarge) {
        r.Error = TooLarge(ARequest);
        return r;
    }
    const QVariant status = AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = AReply->error();
    // Codes below 200 are failures of the connection itself; from 200 on an HTTP answer arrived.
    const bool transferFailed = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    // A 404 sets a Qt error too, but one from the content range, so it passes this test and keeps
    // its status. A refused connection has no status and ends here.
    if (!status.isValid() || transferFailed) {
        // Qt ends a reply whose transfer time-out has run out by aborting it, so a cancelled
        // operation is worded as a time-out.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            r.Error = Format("time-out after %d ms: %s", {ARequest.TimeoutMs, ARequest.Url});
        else
            r.Error = AReply->errorString().toStdString();
        if (r.Error.empty()) r.Error = "no answer from " + ARequest.Url;
        return r;
    }
    r.Status = status.toInt();
    r.Body = AReply->readAll();
    r.ContentDisposition = AReply->rawHeader("Content-Disposition");
    return r;
}

// Starts the request on AManager; ADone runs on AManager's thread when it ends.
void Start(QNetworkAccessManager& AManager, const TRequest& ARequest, TDone ADone) {
    if (!ARequest.PreError.empty()) {
        TResponse failed;
        failed.Error = ARequest.PreError;
        // Delivered through the event loop, so the callback never runs before Start has returned,
        // just as with a real request.
        QTimer::singleShot(0, &AManager, [failed, ADone] { ADone(failed); });
        return;
    }
    QNetworkRequest request(QUrl(QString::fromStdString(ARequest.Url)));
    request.setTransferTimeout(ARequest.TimeoutMs);
    for (const auto& [name, value] : ARequest.Headers)
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    QNetworkReply* reply;
    if (ARequest.Verb == "HEAD")
        reply = AManager.head(request);
    else if (ARequest.Verb == "GET")
        reply = AManager.get(request);
    else  // a custom request, so that no content type is added to the raw body
        reply = AManager.sendCustomRequest(request, ARequest.Verb, ARequest.Body);
    // Shared by the two handlers below, which both outlive this call.
    auto tooLarge = std::make_shared<bool>(false);
    if (ARequest.MaxAnswer > 0) {
        // Ends the transfer as soon as the length given ahead, or what came so far, is over the bound.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, tooLarge, max = ARequest.MaxAnswer](qint64 AReceived, qint64 ATotal) {
                             // ATotal is -1 while the length is unknown, so then only the bytes
                             // received decide. The flag also stops a second abort, as aborting
                             // can bring further signals.
                             if (*tooLarge || (AReceived <= max && ATotal <= max)) return;
                             *tooLarge = true;
                             // The flag has to be set before this call, because abort emits
                             // finished at once and that handler reads it.
                             reply->abort();
                         });
    }
    // The request is captured by value since the caller's object may be gone by then. With the
    // manager as context, the handler is dropped if the manager is destroyed first.
    QObject::connect(reply, &QNetworkReply::finished, &AManager, [reply, ARequest, ADone, tooLarge] {
        const TResponse response = ReadReply(reply, ARequest, *tooLarge);
        // Deleted later because this code runs inside a signal of the reply itself.
        reply->deleteLater();
        ADone(response);
    });
}

// Waits in a local loop of the calling thread.
TResponse SendAndWait(const TRequest& ARequest) {
    QNetworkAccessManager manager;
    QEventLoop loop;
    TResponse result;
    bool done = false;
    Start(manager, ARequest, [&](const TResponse& AResponse) {
        result = AResponse;
        done = true;
        loop.quit();
    });
    // Entering the loop after the answer has come would wait for a quit that is already past,
    // hence the test. User input is held back so that a click cannot start something else during
    // the wait, but timers and other network events still run.
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

// Raises for a failed transfer only; the caller has to look at the status itself.
TResponse SendOrRaise(const TRequest& ARequest) {
    TResponse response = SendAndWait(ARequest);
    if (!response.Error.empty()) throw EHttpError(response.Error);
    return response;
}

// The manager lives until the answer has been handed over.
void SendAsync(const TRequest& ARequest, QObject* AContext, TDone ADone) {
    // The manager has no parent, so the completion handler is what frees it. The calling thread
    // needs a running event loop for the answer to arrive.
    auto* manager = new QNetworkAccessManager();
    QPointer<QObject> context(AContext);
    // A QPointer is null both when no context was given and when the context has been destroyed.
    // This flag tells them apart: without a context the callback runs, with a destroyed one it is
    // dropped.
    const bool hasContext = AContext != nullptr;
    Start(*manager, ARequest,
          [manager, context, hasContext, ADone, url = ARequest.Url](const TResponse& AResponse) {
              manager->deleteLater();
              if (hasContext && !context) return;
              // An exception from the callback must not travel through Qt's event loop, so it ends
              // here in the log.
              try {
                  ADone(AResponse);
              } catch (...) {
                  LogCaughtException("Http|" + url);
              }
          });
}

// Leaves AText untouched on failure, whether the encoding is unknown or the bytes do not fit it.
// The decoding itself runs on conversion to QString, so the error state is read after that.
bool TryDecode(const QByteArray& ABody, const std::string& AEncoding, std::string& AText) {
    QStringDecoder decoder(AEncoding.c_str());
    if (!decoder.isValid()) return false;
    const QString text = decoder.decode(ABody);
    if (decoder.hasError()) return false;
    AText = text.toStdString();
    return true;
}

// Tries the named encoding, then the ANSI one, and gives an empty text when neither fits; a partly
// decoded text is never returned.
std::string DecodeText(const QByteArray& ABody, const std::string& AEncoding) {
    std::string text;
    if (TryDecode(ABody, AEncoding, text)) return text;
    if (TryDecode(ABody, kEncodingAnsi, text)) return text;
    return {};
}

TRequest PostFileRequest(const std::string& AUrl, const THttpHeaders& AHeaders,
                         const std::string& ASourceFile, const std::string& AUserName,
                         const std::string& APassword) {
    TRequest r{"POST", AUrl, AHeaders, {}};
    // Of the request builders here, this is the one that sets a bound on the answer.
    r.MaxAnswer = kHttpMaxPostAnswer;
    // Sent with the first request, not after a challenge.
    const QByteArray credential = QByteArray::fromStdString(AUserName + ":" + APassword).toBase64();
    r.Headers.emplace_back("Authorization", "Basic " + credential.toStdString());
    QFile file(QString::fromStdString(ASourceFile));
    if (!file.open(QIODevice::ReadOnly)) {
        r.PreError = "cannot open " + ASourceFile + ": " + file.errorString().toStdString();
    } else {
        // The whole file is held in memory as the request body. After a read error the part
        // already read stays in Body, but it is not sent, because Start looks at PreError first.
        r.Body = file.readAll();
        if (file.error() != QFileDevice::NoError)
            r.PreError = "cannot read " + ASourceFile + ": " + file.errorString().toStdString();
    }
    return r;
}

// Stricter than DecodeText: an answer that is not UTF-8 gives an empty text with no second
// encoding tried. The caller cannot tell that from a status other than 200 or an empty answer.
std::string PostResult(const TResponse& AResponse) {
    std::string text;
    if (AResponse.Status != 200 || !TryDecode(AResponse.Body, kEncodingUtf8, text)) return {};
    return text;
}

TRequest GetTextRequest(const std::string& AUrl, const std::string& AReferer, int ATimeoutMs) {
    TRequest r{"GET", AUrl, {{"Content-Type", "text/html; charset=utf-8"}}};
    if (!AReferer.empty()) r.Headers.emplace_back("Referer", AReferer);
    r.Headers.emplace_back("Pragma", "no-cache");
    r.Headers.emplace_back("Expires", "0");
    // -1 stands for "not given" and keeps the default time-out.
    if (ATimeoutMs != -1) r.TimeoutMs = ATimeoutMs;
    return r;
}

TRequest GetRequest(const std::string& AUrl, const std::string& AReferer) {
    TRequest r{"GET", AUrl, {}};
    if (!AReferer.empty()) r.Headers.emplace_back("Referer", AReferer);
    return r;
}

// Writes an answer's body into a stream: with 200 at the start, otherwise the stream is emptied.
bool FillStream(QIODevice* AStream, const TResponse& AResponse) {
    // Emptying depends on the concrete type, as QIODevice has no common call for it; the callers
    // here pass a QBuffer or a QFile. It happens on failure too, so that old content is not
    // mistaken for the answer.
    if (!AStream->isOpen()) AStream->open(QIODevice::ReadWrite);
    const bool ok = AResponse.Error.empty() && AResponse.Status == 200;
    if (auto* buffer = qobject_cast<QBuffer*>(AStream)) {
        buffer->buffer().clear();
    } else if (auto* file = qobject_cast<QFile*>(AStream)) {
        file->resize(0);
    }
    AStream->seek(0);
    if (ok) {
        AStream->write(AResponse.Body);
        // Back to the start, so that the caller can read the body without seeking.
        AStream->seek(0);
    }
    return ok;
}

// The argument is unsigned so that the bytes of a UTF-8 name, 0x80 and above, are kept; as
// negative chars they would fall below 0x20.
bool IsUnsafeChar(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string DecodeHttpText(const QByteArray& ABody, const std::string& AEncoding) {
    return DecodeText(ABody, AEncoding);
}

// Reduces the header's file name to one plain path component. With attachment; filename="a/b.csv";
// size=3 the quoted part is a/b.csv and the result is b.csv. A header without the marker, or with
// it twice, gives an empty name. The marker is matched with exact letter case.
std::string SafeDownloadFileName(const std::string& AContentDisposition) {
    static const std::string kMarker = "filename=";
    const auto first = AContentDisposition.find(kMarker);
    if (first == std::string::npos) return {};
    if (AContentDisposition.find(kMarker, first + 1) != std::string::npos) return {};
    std::string value = AContentDisposition.substr(first + kMarker.size());
    value.erase(0, value.find_first_not_of(" \t"));
    std::string name;
    if (!value.empty() && value.front() == '"') {
        const auto close = value.find('"', 1);
        // A missing closing quote takes the rest of the header as the name.
        name = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        name = value.substr(0, value.find(';'));
    }
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    // Both kinds of slash count as separators, whatever the platform, so no folder part of the
    // server's name survives.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) { return IsUnsafeChar(static_cast<unsigned char>(c)); }),
               name.end());
    const auto begin = name.find_first_not_of(' ');
    const auto end = name.find_last_not_of(' ');
    name = begin == std::string::npos ? std::string() : name.substr(begin, end - begin + 1);
    // Checked after trimming, so that " .. " is caught as well. The replacement is built from the
    // local time down to the millisecond; its usual 28 characters fit the buffer.
    if (name.empty() || name == "." || name == "..") {
        const TDateTimeParts p = DecodeDateTime(Now());
        char generated[48];
        std::snprintf(generated, sizeof generated, "download_%04d%02d%02d_%02d%02d%02d_%03d", p.Year, p.Month,
                      p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond);
        name = generated;
    }
    return name;
}

// Blocks until the answer is there, and raises EHttpError also when the source file cannot be
// opened or read.
std::string HttpPostFile(const std::string& AUrl, const THttpHeaders& AHeaders,
                         const std::string& ASourceFile, const std::string& AUserName,
                         const std::string& APassword) {
    return PostResult(SendOrRaise(PostFileRequest(AUrl, AHeaders, ASourceFile, AUserName, APassword)));
}

bool HttpHeadOk(const std::string& AUrl) {
    return SendOrRaise(TRequest{"HEAD", AUrl, {}}).Status == 200;
}

std::string HttpGetText(const std::string& AUrl, const std::string& AEncoding, const std::string& AReferer,
                        int ATimeoutMs) {
    const TResponse response = SendOrRaise(GetTextRequest(AUrl, AReferer, ATimeoutMs));
    return response.Status == 200 ? DecodeText(response.Body, AEncoding) : std::string();
}

void HttpGetStream(const std::string& AUrl, QBuffer* AStream, const std::string& AReferer) {
    if (!AStream) return;
    const TResponse response = SendAndWait(GetRequest(AUrl, AReferer));
    // The stream is emptied before the error is raised, which is why this does not go through
    // SendOrRaise. A status other than 200 raises nothing and leaves an empty stream.
    FillStream(AStream, response);
    if (!response.Error.empty()) throw EHttpError(response.Error);
}

void HttpGetFile(const std::string& AUrl, QFile* AStream, std::string& AFileName,
                 const std::string& AReferer) {
    // Cleared before anything else, so an empty name is what the caller sees after a null stream,
    // a failure or a status other than 200.
    AFileName.clear();
    if (!AStream) return;
    const TResponse response = SendAndWait(GetRequest(AUrl, AReferer));
    if (FillStream(AStream, response))
        AFileName = SafeDownloadFileName(response.ContentDisposition.toStdString());
    if (!response.Error.empty()) throw EHttpError(response.Error);
}

// The file is read before this returns, so a later change to it does not affect the upload. An
// empty text with an empty error means that an answer came but held no usable text.
void HttpPostFileAsync(const std::string& AUrl, const THttpHeaders& AHeaders, const std::string& ASourceFile,
                       const std::string& AUserName, const std::string& APassword, QObject* AContext,
                       std::function<void(const std::string&, const std::string&)> ADone) {
    SendAsync(
        PostFileRequest(AUrl, AHeaders, ASourceFile, AUserName, APassword), AContext,
        [ADone](const TResponse& r) { ADone(r.Error.empty() ? PostResult(r) : std::string(), r.Error); });
}

// False with an empty error text means that the server answered with a status other than 200; with
// an error text, no answer arrived.
void HttpHeadOkAsync(const std::string& AUrl, QObject* AContext,
                     std::function<void(bool, const std::string&)> ADone) {
    SendAsync(TRequest{"HEAD", AUrl, {}}, AContext,
              [ADone](const TResponse& r) { ADone(r.Error.empty() && r.Status == 200, r.Error); });
}

void HttpGetTextAsync(const std::string& AUrl, const std::string& AEncoding, const std::string& AReferer,
                      int ATimeoutMs, QObject* AContext,
                      std::function<void(const std::string&, const std::string&)> ADone) {
    SendAsync(GetTextRequest(AUrl, AReferer, ATimeoutMs), AContext, [ADone, AEncoding](const TResponse& r) {
        ADone(r.Error.empty() && r.Status == 200 ? DecodeText(r.Body, AEncoding) : std::string(), r.Error);
    });
}

// Hands over the bytes instead of filling a stream, so the caller need not keep one alive until
// the answer comes.
void HttpGetStreamAsync(const std::string& AUrl, const std::string& AReferer, QObject* AContext,
                        std::function<void(bool, const QByteArray&, const std::string&)> ADone) {
    SendAsync(GetRequest(AUrl, AReferer), AContext, [ADone](const TResponse& r) {
        const bool ok = r.Error.empty() && r.Status == 200;
        ADone(ok, ok ? r.Body : QByteArray(), r.Error);
    });
}

void HttpGetFileAsync(
    const std::string& AUrl, const std::string& AReferer, QObject* AContext,
    std::function<void(bool, const QByteArray&, const std::string&, const std::string&)> ADone) {
    SendAsync(GetRequest(AUrl, AReferer), AContext, [ADone](const TResponse& r) {
        const bool ok = r.Error.empty() && r.Status == 200;
        ADone(ok, ok ? r.Body : QByteArray(),
              ok ? SafeDownloadFileName(r.ContentDisposition.toStdString()) : std::string(), r.Error);
    });
}

}  // namespace varnok
