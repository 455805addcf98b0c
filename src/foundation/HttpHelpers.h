#pragma once
// Small HTTP helpers: an upload with basic authentication, a HEAD probe and three kinds of GET.
// Each call uses a client of its own and keeps nothing (no connection, no cookies) afterwards.
//
// The plain forms are synchronous: they wait for the answer in a local event loop of the calling
// thread, so they may be called from any thread. Screens must not call them on the main thread (the
// nested loop would run the whole program re-entrantly while the network is waited for); they use
// the ...Async forms, which answer on the main loop through a callback. Transfer errors (host not
// found, refused connection, time-out, a file that cannot be read for an upload) raise EHttpError in
// the plain forms and arrive as a non-empty error text in the asynchronous ones.

#include <QByteArray>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class QBuffer;
class QFile;
class QObject;

namespace varnok {

class EHttpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Time-out of a transfer that makes no progress, when the caller gives none (-1).
constexpr int kHttpDefaultTimeoutMs = 60000;

// Encoding names for HttpGetText: any name the text codecs know ("UTF-8", "CP949", "EUC-KR", ...).
constexpr char kEncodingUtf8[] = "UTF-8";
// The Windows "ANSI" code page of the content server's texts.
constexpr char kEncodingAnsi[] = "CP949";

// A text body decoded with AEncoding, else with the ANSI code page, else the empty text: how every
// GET of a text page reads what the server sent.
std::string DecodeHttpText(const QByteArray& ABody, const std::string& AEncoding);

// The largest answer to a POST of a file (bytes): the upload service answers with a few hundred.
constexpr qint64 kHttpMaxPostAnswer = 64 * 1024;

// POST of the file's bytes as they are (no multipart, no content type of our own) with AHeaders and
// HTTP basic authentication on the first request. The body of a 200 answer as UTF-8; the empty text
// for any other status or a body that is not UTF-8. An answer larger than kHttpMaxPostAnswer is a
// transfer error, read no further than that.
std::string HttpPostFile(const std::string& AUrl, const THttpHeaders& AHeaders,
                         const std::string& ASourceFile, const std::string& AUserName,
                         const std::string& APassword);
// True when a HEAD request is answered with 200.
bool HttpHeadOk(const std::string& AUrl);
// GET of a text page: the body of a 200 answer decoded with AEncoding, else with the ANSI code page,
// else the empty text; the empty text for any other status. ATimeoutMs -1 keeps the default time-out.
std::string HttpGetText(const std::string& AUrl, const std::string& AEncoding, const std::string& AReferer,
                        int ATimeoutMs = -1);
// GET into AStream (opened when closed): with 200 the body is written and the position set to 0;
// otherwise the stream is emptied. Nothing happens without a stream.
void HttpGetStream(const std::string& AUrl, QBuffer* AStream, const std::string& AReferer);
// GET into an open file: as HttpGetStream, and AFileName receives the name that the answer's
// "Content-Disposition" gives after "filename=", reduced to a safe base name (SafeDownloadFileName);
// empty without such a header.
void HttpGetFile(const std::string& AUrl, QFile* AStream, std::string& AFileName,
                 const std::string& AReferer);

// The file name of a "Content-Disposition" value: empty unless the value holds "filename=" exactly
// once; otherwise the name after it without quotes and parameters, reduced to a base name with no
// path separators or control characters. "", "." or ".." give a generated name ("download_<time>").
std::string SafeDownloadFileName(const std::string& AContentDisposition);

// Asynchronous forms: the same results, handed to ADone on the calling thread's loop. When AContext
// is given and destroyed before the answer, ADone is not called. AError is empty on success.
void HttpPostFileAsync(const std::string& AUrl, const THttpHeaders& AHeaders, const std::string& ASourceFile,
                       const std::string& AUserName, const std::string& APassword, QObject* AContext,
                       std::function<void(const std::string& AResult, const std::string& AError)> ADone);
void HttpHeadOkAsync(const std::string& AUrl, QObject* AContext,
                     std::function<void(bool AOk, const std::string& AError)> ADone);
void HttpGetTextAsync(const std::string& AUrl, const std::string& AEncoding, const std::string& AReferer,
                      int ATimeoutMs, QObject* AContext,
                      std::function<void(const std::string& AText, const std::string& AError)> ADone);
// AOk: the answer was 200 and ABody is its body (empty otherwise).
void HttpGetStreamAsync(
    const std::string& AUrl, const std::string& AReferer, QObject* AContext,
    std::function<void(bool AOk, const QByteArray& ABody, const std::string& AError)> ADone);
void HttpGetFileAsync(const std::string& AUrl, const std::string& AReferer, QObject* AContext,
                      std::function<void(bool AOk, const QByteArray& ABody, const std::string& AFileName,
                                         const std::string& AError)>
                          ADone);

}  // namespace varnok
