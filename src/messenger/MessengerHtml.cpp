/*
 * Prepares message text for the chat page (links, escaping, Base64) and fetches what link previews
 * need: Open Graph tags of web pages and the first page and title of PDFs. The network routines
 * share Send, which returns at once and reports later through a callback on the calling thread's
 * loop; when a context object was given and has since been destroyed, the callback is dropped. A
 * PDF preview runs in a chain: download to a temporary file, load, render, delete the file, then
 * report. Failures reach the callback as empty results, not as exceptions or error codes.
 */
#include "messenger/MessengerHtml.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <memory>
#include <utility>

#include "foundation/Format.h"
#include "foundation/HttpHelpers.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer by a macro, Clang through __has_feature. The two tests are
// nested because a compiler without __has_feature could not parse the call in a combined
// condition. The macro ends up as 1 or 0, so later code tests it with #if, not #ifdef.
#define VARNOK_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_HAS_LSAN 1
#endif
#endif
#ifndef VARNOK_HAS_LSAN
#define VARNOK_HAS_LSAN 0
#endif
#if VARNOK_HAS_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace varnok {

namespace {

const char kAddressPattern[] =
    R"((https?:\/\/)?(www\.)?[-a-zA-Z0-9@:%._\+~#=]{2,256}\.[a-z]{2,6}\b([-a-zA-Z0-9@:%_\+.~#?&//=]*))";
// The %s takes the property name and group 1 is the content. The dot does not match a line break,
// so the start of the tag, the property and the content must stand on one line, in that order,
// with at most one character between the property's closing quote and "content".
const char kOGTagPattern[] = R"(<meta.*property=[",']og:%s[",'].?content=[",']([^<]*)[",'].*>\s*)";
const char kUploadPath[] = "/Varnok/_imgs_/_upload_/";

QString Q(const std::string& AText) {
    return QString::fromStdString(AText);
}

std::string S(const QString& AText) {
    return AText.toStdString();
}

// An address a link may lead to: http or https, a host, no user part (which would hide the real host).
bool IsWebAddress(const QString& AAddress) {
    // Strict mode refuses an address with illegal characters instead of quietly correcting it.
    const QUrl url(AAddress, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    return url.scheme() == "http" || url.scheme() == "https";
}

// The link of an address found in a text: as written with a scheme, with "http://" without one (so
// that the page never resolves it against its own address); empty when that is no web address.
QString LinkOf(const QString& AMatch) {
    const bool hasScheme = AMatch.startsWith("http://") || AMatch.startsWith("https://");
    const QString link = hasScheme ? AMatch : "http://" + AMatch;
    return IsWebAddress(link) ? link : QString();
}

QString EscapeForHtml(const QString& AText) {
    return AText.toHtmlEscaped();
}

void AppendUtf8(std::string& AOut, uint32_t ACode) {
    // Zero, surrogates and codes past the end of Unicode have no valid use in UTF-8 text here, so
    // they become the replacement character U+FFFD.
    if (ACode == 0 || ACode > 0x10FFFF || (ACode >= 0xD800 && ACode <= 0xDFFF)) ACode = 0xFFFD;
    if (ACode < 0x80) {
        AOut += static_cast<char>(ACode);
    } else if (ACode < 0x800) {
        // Example: the middle dot 0xB7 gives 0xC0 | 2 = 0xC2, then 0x80 | 0x37 = 0xB7.
        AOut += static_cast<char>(0xC0 | (ACode >> 6));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else if (ACode < 0x10000) {
        // Example: the ellipsis 0x2026 gives the bytes E2 80 A6.
        AOut += static_cast<char>(0xE0 | (ACode >> 12));
        AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else {
        AOut += static_cast<char>(0xF0 | (ACode >> 18));
        AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
        AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    }
}

// The character references of a page's attribute value: the named ones pages use for text and the
// numeric ones; an unknown or broken reference stays as written.
std::string DecodeHtmlEntities(const std::string& AText) {
    static const std::pair<const char*, uint32_t> kNamed[] = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},     {"apos", '\''},
        {"nbsp", 0xA0},    {"middot", 0xB7},  {"hellip", 0x2026}, {"ndash", 0x2013}, {"mdash", 0x2014},
        {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"copy", 0xA9},
    };
    std::string out;
    out.reserve(AText.size());
    size_t i = 0;
    while (i < AText.size()) {
        const size_t semi = AText[i] == '&' ? AText.find(';', i + 1) : std::string::npos;
        // At most nine characters may stand between "&" and ";", just enough for "#x" and seven
        // digits. A lone ampersand far from the next semicolon is therefore copied as plain text.
        if (semi == std::string::npos || semi - i > 10) {
            out += AText[i++];
            continue;
        }
        const std::string name = AText.substr(i + 1, semi - i - 1);
        bool decoded = false;
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            uint32_t code = 0;
            // Seven digits at most keep the sum within 32 bits even in hexadecimal (0xFFFFFFF);
            // AppendUtf8 deals with values beyond Unicode. Example: "#x41" has the digits "41", so
            // 4 * 16 + 1 = 65, the letter A.
            bool ok = !digits.empty() && digits.size() <= 7;
            for (char c : digits) {
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                if (d < 0) {
                    ok = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            if (ok) {
                AppendUtf8(out, code);
                decoded = true;
            }
        } else {
            for (const auto& [entity, code] : kNamed) {
                if (name == entity) {
                    AppendUtf8(out, code);
                    decoded = true;
                    break;
                }
            }
        }
        if (decoded) {
            // Scanning goes on after the semicolon and never looks at decoded output again, so
            // "&amp;lt;" becomes the text "&lt;" and not "<".
            i = semi + 1;
        } else {
            // Only the ampersand is copied, so a reference that begins inside the broken one is
            // still found: "&x&amp;" gives "&x&".
            out += AText[i++];
        }
    }
    return out;
}

std::string Trimmed(const std::string& AText) {
    return S(Q(AText).trimmed());
}

// Missing, negative, overflowing or non-numeric text gives 0; "640px" is such a text, since the
// whole of it must be a number.
int NonNegativeInt(const std::string& AText) {
    bool ok = false;
    const int value = Q(AText).trimmed().toInt(&ok);
    return ok && value >= 0 ? value : 0;
}

// One HTTP request of the routines below, answered on the calling thread's loop.
struct TAnswer {
    bool Ok = false;  // an HTTP answer arrived
    int Status = 0;
    QByteArray ContentType;
    QByteArray Body;
};

// AMaxBytes (> 0): an answer larger than that, by its announced length or by what came so far, is read
// no further and answers as a failed transfer.
void Send(const QByteArray& AVerb, const std::string& AURL, int ATimeoutMs, bool AHtml, QObject* AContext,
          qint64 AMaxBytes, std::function<void(const TAnswer&)> ADone) {
    // The QPointer turns null when the context object is destroyed. The separate flag is needed
    // because a null pointer alone cannot tell "no context given" from "context gone".
    QPointer<QObject> context(AContext);
    const bool guarded = AContext != nullptr;
    // Each request has its own manager without a parent; the finished handler below disposes of it
    // together with the reply.
    auto* manager = new QNetworkAccessManager();
    QNetworkRequest request{QUrl(Q(AURL))};
    // Zero or a negative value sets no transfer timeout; the PDF download passes -1 for this.
    if (ATimeoutMs > 0) request.setTransferTimeout(ATimeoutMs);
    if (AHtml) request.setRawHeader("Content-Type", "text/html; charset=utf-8");
    // Always the server's answer, never a copy a proxy kept.
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Expires", "0");
    QNetworkReply* reply = AVerb == "HEAD" ? manager->head(request) : manager->get(request);
    // Shared by both handlers: the progress handler sets it before aborting, and the finished
    // handler then treats the answer as failed.
    auto tooLarge = std::make_shared<bool>(false);
    if (AMaxBytes > 0)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, tooLarge, AMaxBytes, AURL](qint64 AReceived, qint64 ATotal) {
                             // The total is -1 while the server has announced no length, so then
                             // only the received bytes decide. An answer of exactly the limit
                             // still passes, and the flag keeps the log to one entry per request.
                             if (*tooLarge || (AReceived <= AMaxBytes && ATotal <= AMaxBytes)) return;
                             *tooLarge = true;
                             MyDebug().DebugOutput("MessengerHtml|answer over %d bytes, not read|%s",
                                                   {AMaxBytes, TextExcerpt(AURL)}, true);
                             reply->abort();
                         });
    QObject::connect(
        reply, &QNetworkReply::finished, manager, [reply, manager, context, guarded, tooLarge, ADone] {
            TAnswer answer;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const auto error = reply->error();
            // Qt numbers connection and proxy errors below ContentAccessDenied, and errors about
            // the content or from the server from there on. A 404 is thus an answer with its
            // status, while a refused connection or a timeout is a failed transfer.
            const bool transferFailed =
                error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
            if (status.isValid() && !transferFailed && !*tooLarge) {
                answer.Ok = true;
                answer.Status = status.toInt();
                answer.ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
                if (answer.ContentType.isEmpty()) answer.ContentType = reply->rawHeader("Content-Type");
                answer.Body = reply->readAll();
            }
            // Both are released before the context check, so they go away even when nobody is left
            // to be told. The deletion is deferred because this code runs inside the reply's own
            // signal.
            reply->deleteLater();
            manager->deleteLater();
            if (guarded && !context) return;
            ADone(answer);
        });
}

// The PDF component (Qt 6.4) keeps a few small blocks of a document it fails to load: a cost of the
// library on damaged files, not a leak of ours, so sanitizer builds do not count it.
class TPdfLoadLeakIgnored {
  public:
#if VARNOK_HAS_LSAN
    TPdfLoadLeakIgnored() {
        __lsan_disable();
    }
    ~TPdfLoadLeakIgnored() {
        __lsan_enable();
    }
#else
    TPdfLoadLeakIgnored() = default;
    ~TPdfLoadLeakIgnored() {}  // user-provided, so a guard held only for its scope is not "unused"
#endif
    TPdfLoadLeakIgnored(const TPdfLoadLeakIgnored&) = delete;
    TPdfLoadLeakIgnored& operator=(const TPdfLoadLeakIgnored&) = delete;
};

// Loads a local PDF; logs and gives false when the component cannot read it.
bool LoadPdf(QPdfDocument& ADocument, const std::string& AFileName, const char* AOperation) {
    QPdfDocument::Error error;
    {
        // The inner scope limits the guard to the load call, so allocations made by the logging
        // below are counted again.
        const TPdfLoadLeakIgnored ignored;
        error = ADocument.load(Q(AFileName));
    }
    if (error == QPdfDocument::Error::None) return true;
    MyDebug().DebugOutput("%s|load failed=%d|%s", {AOperation, static_cast<int>(error), AFileName}, true);
    return false;
}

bool RenderFirstPage(QPdfDocument& ADocument, QImage* APng) {
    // On every failure the caller's image is left as it was.
    if (!APng || ADocument.pageCount() < 1) return false;
    // A point is 1/72 inch: at 72 dots per inch the page's size in points is its size in pixels.
    const QSize size = ADocument.pagePointSize(0).toSize();
    if (size.isEmpty()) return false;
    const QImage page = ADocument.render(0, size);
    if (page.isNull()) return false;
    // On white paper: the component leaves what the page does not paint transparent.
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, page);
    // Painting must be finished before the image is handed to the caller.
    painter.end();
    *APng = image;
    return true;
}

}  // namespace

std::string LinkifyText(const std::string& AText, std::string& AFirstLink) {
    AFirstLink.clear();
    static const QRegularExpression kAddress(kAddressPattern);
    // Anchors typed by the writer are broken up before the links are made.
    QString text = Q(AText);
    text.replace("<a ", "< a ", Qt::CaseInsensitive);

    QString result;
    // The end of the source text already written out. For "see example.com now" the match starts
    // at 4: "see " is copied, the anchor follows, this becomes 15, and " now" is added after the
    // loop.
    qsizetype copied = 0;
    bool linked = false;
    auto it = kAddress.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.capturedLength(0) == 0) continue;
        const QString link = LinkOf(match.captured(0));
        if (link.isEmpty()) continue;
        if (!linked) AFirstLink = S(link.trimmed());
        linked = true;
        result += text.mid(copied, match.capturedStart(0) - copied);
        result += "<a href=\"" + EscapeForHtml(link) +
                  "\" target=\"_blank\" class=\"text-blue-600 dark:text-blue-500 underline\">" +
                  EscapeForHtml(match.captured(0)) + "</a>";
        copied = match.capturedEnd(0);
    }
    if (!linked) return AText;
    result += text.mid(copied);
    return S(result);
}

std::string HtmlEscapeText(const std::string& AText) {
    // The text ends at the first null character; without one, find gives npos and substr takes
    // everything.
    std::string text = AText.substr(0, AText.find('\0'));
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\r':
                // A CR followed by LF is one line break, so the LF is skipped. The break tag is
                // written escaped and turns into a real tag only once the receiver decodes the
                // text: "a\r\nb" gives "a&lt;BR/&gt;b".
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "&lt;BR/&gt;";
                break;
            case '\n':
                out += "&lt;BR/&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\t':
                out += "&#09;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Base64EncodeText(const std::string& AText) {
    return QByteArray::fromStdString(AText).toBase64().toStdString();
}

std::string Base64DecodeText(const std::string& AText) {
    // Characters outside the Base64 alphabet, such as line breaks in wrapped text, are dropped
    // before decoding: "QU", a line break and "I=" decode to "AB".
    QByteArray clean;
    clean.reserve(static_cast<qsizetype>(AText.size()));
    for (char c : AText) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
            c == '/' || c == '=')
            clean += c;
    }
    return QByteArray::fromBase64(clean).toStdString();
}

std::string RegExFirstGroup(const std::string& APattern, const std::string& AText) {
    const QRegularExpression re(Q(APattern));
    // A pattern that does not compile, or one without a group, gives an empty text.
    if (!re.isValid() || re.captureCount() < 1) return {};
    auto it = re.globalMatch(Q(AText));
    while (it.hasNext()) {
        const auto match = it.next();
        // The first match that is not empty decides, even if its group 1 is empty.
        if (match.capturedLength(0) == 0) continue;
        return S(match.captured(1));
    }
    return {};
}

std::string GetOGTagContent(const std::string& AProperty, const std::string& AHtml) {
    // The property becomes part of the expression unescaped, so special characters in it would act
    // as such. The names ReadOGTags passes hold only letters and colons.
    return RegExFirstGroup(Format(kOGTagPattern, {AProperty}), AHtml);
}

TMessengerMsgOGTagData ReadOGTags(const std::string& AHtml) {
    // The tag pattern backtracks over whole lines: on a large page written as one line (a minified
    // page) every property would cost time in proportion to the line times its meta tags.
    constexpr size_t kMaxHead = 256 * 1024;
    std::string head = AHtml.substr(0, kMaxHead);
    // Lowering the case changes ASCII letters only and keeps the length, so the position found
    // also fits the unchanged text. Without a closing head tag the size limit alone ends the
    // search.
    const auto end = QByteArray::fromStdString(head).toLower().indexOf("</head>");
    if (end >= 0) head.resize(static_cast<size_t>(end));
    TMessengerMsgOGTagData tag;
    // The references are decoded only after the match, so an escaped "<" or quote in the content
    // cannot end it early. Example: "A &amp; B" is returned as "A & B".
    auto text = [&](const char* AProperty) {
        return Trimmed(DecodeHtmlEntities(GetOGTagContent(AProperty, head)));
    };
    // Third parties' pages: only web addresses go on to the chat page as a picture or a link.
    auto address = [&](const char* AProperty) {
        // The check is made on the decoded value, the one that is passed on. A relative address
        // such as "/pic.png" has no scheme or host and gives an empty text.
        const std::string value = text(AProperty);
        return IsWebAddress(Q(value)) ? value : std::string();
    };
    tag.Image = address("image");
    tag.Title = text("title");
    tag.Description = text("description");
    tag.URL = address("url");
    tag.ArticleAuthor = text("article:author");
    tag.RegDateText = text("regDate");
    tag.ImageWidth = NonNegativeInt(text("image:width"));
    tag.ImageHeight = NonNegativeInt(text("image:height"));
    return tag;
}

void FetchOGTags(const std::string& AURL, int ATimeoutMS, QObject* AContext,
                 std::function<void(const TMessengerMsgOGTagData& AOGTag)> ADone) {
    Send("GET", AURL, ATimeoutMS, true, AContext, kMaxPreviewPageBytes,
         [ADone = std::move(ADone)](const TAnswer& AAnswer) {
             // A failed transfer and any status but 200 still call back, with empty tag data, so
             // the caller need not wait for an answer that will not come.
             if (!AAnswer.Ok || AAnswer.Status != 200) {
                 ADone(TMessengerMsgOGTagData());
                 return;
             }
             ADone(ReadOGTags(DecodeHttpText(AAnswer.Body, kEncodingUtf8)));
         });
}

void IsPdfLink(const std::string& AURL, QObject* AContext, std::function<void(bool AIsPdf)> ADone) {
    if (AURL.empty()) {
        QPointer<QObject> context(AContext);
        const bool guarded = AContext != nullptr;
        // Queued, so that the callback does not run before this function has returned; the caller
        // sees the same order as with a real request.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, guarded, ADone = std::move(ADone)] {
                if (!guarded || context) ADone(false);
            },
            Qt::QueuedConnection);
        return;
    }
    // A HEAD request brings only the headers, so no size limit is set (0).
    Send("HEAD", AURL, kPdfProbeTimeoutMs, false, AContext, 0,
         [ADone = std::move(ADone)](const TAnswer& AAnswer) {
             // The type is searched, not compared, since parameters may follow it, as in
             // "application/pdf; charset=binary".
             ADone(AAnswer.Ok && AAnswer.Status == 200 && AAnswer.ContentType.toLower().contains("/pdf"));
         });
}

bool RenderPdfFirstPage(const std::string& AFileName, QImage* APng) {
    // A missing file returns false without a log entry; only a file that exists but does not load
    // is logged.
    if (!QFileInfo::exists(Q(AFileName))) return false;
    QPdfDocument document;
    if (!LoadPdf(document, AFileName, "RenderPdfFirstPage")) return false;
    return RenderFirstPage(document, APng);
}

bool GetPdfThumbnailAndTitle(const std::string& AFileName, QImage* APng, std::string& ATitle) {
    ATitle.clear();
    if (!QFileInfo::exists(Q(AFileName))) return false;
    QPdfDocument document;
    if (!LoadPdf(document, AFileName, "GetPdfThumbnailAndTitle")) return false;
    // The result is ignored on purpose of the return value's meaning: true says that the document
    // loaded. If its first page cannot be rendered, the image stays untouched and the title is
    // still read.
    RenderFirstPage(document, APng);
    ATitle = S(document.metaData(QPdfDocument::MetaDataField::Title).toString().trimmed());
    return true;
}

std::string MessengerPdfFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    folder += "/pdf";
    // Made on every call, so a folder deleted while the program runs comes back. The permissions
    // are set afterwards because mkpath uses the defaults.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return S(folder);
}

void DownloadPdfToTempFile(const std::string& AURL, QObject* AContext,
                           std::function<void(const std::string& AFileName)> ADone) {
    if (AURL.empty()) {
        QPointer<QObject> context(AContext);
        const bool guarded = AContext != nullptr;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, guarded, ADone = std::move(ADone)] {
                if (!guarded || context) ADone(std::string());
            },
            Qt::QueuedConnection);
        return;
    }
    // No timeout is set here, so a large document may take its time; kMaxPdfBytes still limits the
    // size.
    Send("GET", AURL, -1, false, AContext, kMaxPdfBytes,
         [AURL, ADone = std::move(ADone)](const TAnswer& AAnswer) {
             if (!AAnswer.Ok || AAnswer.Status != 200) {
                 ADone(std::string());
                 return;
             }
             // A name nobody else can take or foresee, in a folder of the user's own.
             QTemporaryFile file(Q(MessengerPdfFolder()) + "/tmpXXXXXX.pdf");
             // The file must outlive this object. Once ADone has its name, whoever received it has
             // to delete it.
             file.setAutoRemove(false);
             // A short write counts as a failure too, and the flush brings out errors that
             // buffering would hide until later.
             if (!file.open() || file.write(AAnswer.Body) != AAnswer.Body.size() || !file.flush()) {
                 MyDebug().DebugOutput("DownloadPdfToTempFile|cannot write|%s", {AURL}, true);
                 // With automatic removal switched off, a partly written file has to be deleted by
                 // hand.
                 file.remove();
                 ADone(std::string());
                 return;
             }
             const std::string name = S(file.fileName());
             // Closed before the callback, so that the receiver opens a complete file that is no
             // longer in use here.
             file.close();
             ADone(name);
         });
}

void GetPdfLinkThumbnail(const std::string& AURL, QObject* AContext,
                         std::function<void(const QImage& APng, const std::string& ATitle)> ADone) {
    // After a failed download the callback gets a null image and an empty title.
    DownloadPdfToTempFile(AURL, AContext, [ADone = std::move(ADone)](const std::string& AFileName) {
        QImage png;
        std::string title;
        if (!AFileName.empty()) {
            GetPdfThumbnailAndTitle(AFileName, &png, title);
            // The file can go before the callback runs, because the picture and the title are
            // already in memory.
            QFile::remove(Q(AFileName));
        }
        ADone(png, title);
    });
}

std::string GetUploadUrl() {
    // The path brings its own leading slash and ends with one, so a file name can be added
    // directly.
    return "http://" + MySettings().UploadServer().Text() + kUploadPath;
}

}  // namespace varnok
