/*
 * Turns chat messages into scripts for the chat page, reads what the page posts back, and prepares
 * and uploads files for sending. A message goes through MsgPageJson into AddMsgScript, while a
 * post from the page comes out of ReadPageMessage as an action for the caller to carry out. An
 * upload first puts a copy into the upload folder, shrinking large PNG and JPEG pictures on the
 * way, then posts that copy and reports through a callback. The functions keep no state between
 * calls; uploads share only the folder on disk.
 */
#include "msgforms/MsgPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QTime>
#include <QUrl>
#include <cmath>

#include "foundation/HostPort.h"
#include "foundation/HttpHelpers.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "messenger/MessengerHtml.h"

namespace varnok {

namespace {

constexpr char kUploadUser[] = "varnok";
constexpr char kUploadPassword[] = "$qezdub$";

// Written to the log file under the messenger's debugging tag.
void Log(const std::string& AText) {
    MyDebug().DebugOutput(AText, false, true, "DEBUG2");
}

// Takes only the last suffix, without its dot: "Photo.JPG" gives "jpg", a name without a dot gives
// an empty string.
std::string LowerExt(const std::string& AFileName) {
    return QFileInfo(QString::fromStdString(AFileName)).suffix().toLower().toStdString();
}

}  // namespace

// A message from the same day as ANow shows only its time, an older one the day too, as
// "2024-03-05 " and then the time. The space that ends the day's format separates the two. The
// Korean locale is fixed, so the system's language does not change the text.
std::string MsgPageDateText(TDateTime ADate, TDateTime ANow) {
    const TDateTimeParts p = DecodeDateTime(ADate);
    const QString time = QLocale(QLocale::Korean, QLocale::SouthKorea)
                             .toString(QTime(p.Hour, p.Minute, p.Second), QLocale::ShortFormat);
    if (DateOf(ADate) == DateOf(ANow)) return time.toStdString();
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d ", p.Year, p.Month, p.Day);
    return day + time.toStdString();
}

TJson MsgPageJson(const TMessengerMsg& AMsg, const std::string& AIconLink, TDateTime ANow) {
    const auto& info = AMsg.InfoData;
    const auto& data = AMsg.MsgData;
    TJson jo = TJson::object();
    jo["info"] = {{"cpId", info.CpId},
                  {"chId", info.ChId},
                  {"msgId", static_cast<int32_t>(info.MsgId)},
                  {"msgType", static_cast<int>(info.MsgType)}};
    jo["msg"] = {{"msgTitle", data.Title},
                 {"msgBody", data.Body},
                 {"msgIcon", AIconLink},
                 {"msgDate", MsgPageDateText(data.Date, ANow)}};
    const auto& og = AMsg.OGTagData;
    // The link, picture and PDF parts are each left out when their address is empty; "info" and
    // "msg" are always present.
    if (!og.URL.empty())
        jo["og"] = {{"ogImage", og.Image},
                    {"ogTitle", og.Title},
                    {"ogDescription", og.Description},
                    {"ogArticleAuthor", og.ArticleAuthor},
                    {"ogURL", og.URL}};
    if (!AMsg.ImageData.ImageUrl.empty()) jo["img"] = {{"imgURL", AMsg.ImageData.ImageUrl}};
    const auto& pdf = AMsg.PDFData;
    if (!pdf.URL.empty())
        jo["pdf"] = {{"pdfURL", pdf.URL},
                     {"pdfTitle", pdf.Title},
                     {"pdfDesc", pdf.Title.empty() ? pdf.URL : pdf.Title},
                     {"pdfFileName", pdf.FileName},
                     {"pdfIsIntLink", pdf.IsIntLink},
                     {"pdfImgURL", pdf.ImgURL}};
    return jo;
}

// Base64 has no quotes or backslashes, so nothing in a message's text can end the quoted script
// string.
std::string AddMsgScript(const TJson& APageJson, bool AReload) {
    return "torvMsg.addMsg('" + Base64EncodeText(JsonToText(APageJson)) + "', " + (AReload ? "1" : "0") + ")";
}

std::string DelMsgScript(const std::string& ACpId, const std::string& AChId, int64_t AMsgId) {
    const TJson jo = {{"cpId", ACpId}, {"chId", AChId}, {"msgId", static_cast<int32_t>(AMsgId)}};
    return "torvMsg.delMsg(\"" + Base64EncodeText(JsonToText(jo)) + "\");";
}

// Gives an empty script for any address that IsWebUrl refuses, so the caller must expect to have
// nothing to run.
std::string ShowImageScript(const std::string& AUrl) {
    if (!IsWebUrl(AUrl)) return {};
    // A JSON string is a valid script string; the address cannot end it or add script of its own.
    return "imageViewer.showImage(" + TJson(AUrl).dump(-1, ' ', true, TJson::error_handler_t::replace) + ");";
}

bool IsWebUrl(const std::string& AUrl) {
    const QUrl url(QString::fromStdString(AUrl).trimmed());
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Compares scheme, host and port as written and resolves no names, so the server's numeric address
// does not match its configured name. An address without a port counts as port 80; https never
// matches.
bool IsContentServerUrl(const std::string& AUrl) {
    if (!IsWebUrl(AUrl)) return false;
    const QUrl url(QString::fromStdString(AUrl).trimmed());
    const TServerEndpoint content = MySettings().ContentServer();
    return url.scheme() == QLatin1String("http") &&
           url.host().compare(QString::fromStdString(content.Host), Qt::CaseInsensitive) == 0 &&
           url.port(80) == content.Port;
}

// The post is decoded from Base64 before it is parsed. Whatever is not recognised returns the
// action as it was constructed. Without "cmd" the post asks to open a picture or a PDF, and the
// picture wins if both are there.
TPageMsgAction ReadPageMessage(const std::string& AJson) {
    TPageMsgAction action;
    const std::string text = Base64DecodeText(QString::fromStdString(AJson).trimmed().toStdString());
    // The page shows what others sent and may post anything: its posts are read as any text from outside.
    const TJson jo = TryParseJson(text);
    if (!jo.is_object()) return action;
    // A missing key or a value that is not a string reads as empty; get would throw on another
    // type.
    const auto textOf = [](const TJson& AParent, const char* AKey) -> std::string {
        const auto it = AParent.find(AKey);
        return it != AParent.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (!jo.contains("cmd")) {
        const auto img = jo.find("img");
        if (img != jo.end() && img->is_object() && !textOf(*img, "imgURL").empty()) {
            action.Kind = TPageMsgAction::Image;
            action.Url = textOf(*img, "imgURL");
            return action;
        }
        const auto pdf = jo.find("pdf");
        if (pdf != jo.end() && pdf->is_object() && !textOf(*pdf, "pdfURL").empty()) {
            action.Kind = TPageMsgAction::Pdf;
            action.Url = textOf(*pdf, "pdfURL");
            const auto intLink = pdf->find("pdfIsIntLink");
            action.IsIntLink = intLink != pdf->end() && intLink->is_boolean() && intLink->get<bool>();
        }
        return action;
    }
    // The key must exist here, since jo is const and operator[] cannot add it; the branch above
    // has already returned for posts without it.
    const TJson& cmd = jo["cmd"];
    const auto msgId = jo.find("msgId");
    // {"cmd":2,"msgId":41} becomes a Delete of message 41. A "cmd" or id given as a string, or an
    // id of 0 or less, leaves the action untouched.
    if (cmd.is_number_integer() && cmd.get<int64_t>() == 2 && msgId != jo.end() &&
        msgId->is_number_integer() && msgId->get<int64_t>() > 0) {
        action.Kind = TPageMsgAction::Delete;
        action.MsgId = msgId->get<int64_t>();
    }
    return action;
}

// Brings the longer side down to AMaxSide and the other in proportion, rounded down: 4000x3000
// with 1000 gives 1000 * 3000 / 4000 = 750, so 1000x750. A picture that already fits keeps its
// size. The 64-bit values keep the product from overflowing.
QSize ResampleSize(QSize ASize, int AMaxSide) {
    const int64_t w = ASize.width(), h = ASize.height(), m = AMaxSide;
    if (h < w && w > m) return QSize(static_cast<int>(m), static_cast<int>(m * h / w));
    if (h >= w && h > m) return QSize(static_cast<int>(m * w / h), static_cast<int>(m));
    return ASize;
}

bool ResizeImageFile(const std::string& ASourceFile, const std::string& ADestFile, int AMaxSide,
                     std::string* AError) {
    const auto fail = [&](const std::string& AWhy) {
        Log("ResizeImageFile|" + ASourceFile + "|" + AWhy);
        if (AError) *AError = AWhy;
        return false;
    };
    const QString source = QString::fromStdString(ASourceFile);
    const QString dest = QString::fromStdString(ADestFile);
    if (!QFileInfo::exists(source)) return fail("no such file");
    if (!QDir().mkpath(QFileInfo(dest).absolutePath())) return fail("the folder cannot be made");
    QImageReader reader(source);
    // size() reports the stored dimensions, before any rotation noted in the file. Reading with
    // that rotation applied would squeeze a turned picture into a target of the wrong shape.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() && !reader.canRead())
        return fail("not a picture: " + reader.errorString().toStdString());
    // Some formats do not tell their size without being decoded, so the picture is loaded once
    // just to measure it. Since size stays invalid then, such a picture is always written anew,
    // even if it fits.
    const QSize target = ResampleSize(size.isValid() ? size : QImage(source).size(), AMaxSide);
    if (target == size) {
        // Must come before the removal below, which would otherwise delete the source itself.
        if (QFileInfo(source).canonicalFilePath() == QFileInfo(dest).canonicalFilePath()) return true;
        // QFile::copy does not overwrite, so an earlier copy of that name has to go first.
        QFile::remove(dest);
        if (!QFile::copy(source, dest)) return fail("the copy failed");
        return true;
    }
    const QImage image = reader.read();
    if (image.isNull()) return fail("not a picture: " + reader.errorString().toStdString());
    // The target already has the right proportions; ignoring the ratio makes the result exactly
    // that size.
    const QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImageWriter writer(dest);  // the format by the extension
    if (!writer.write(scaled)) return fail("cannot write: " + writer.errorString().toStdString());
    return true;
}

std::string MsgUploadFolder() {
    return BaseDir() + "_temp/";
}

// ADone gets either an answer with a URL and an empty error, or an empty answer and a text for the
// user; the technical reason goes to the log.
void UploadMsgFile(
    const std::string& AFileName, const std::string& ACpId, const std::string& AChId, QObject* AContext,
    std::function<void(const TMessengerMsgFileUploadResp& AResp, const std::string& AError)> ADone) {
    const QFileInfo info(QString::fromStdString(AFileName));
    const std::string copy = MsgUploadFolder() + info.fileName().toStdString();
    const std::string ext = LowerExt(AFileName);
    std::string error;
    bool copied = false;
    // The extension alone decides: these pictures are shrunk to kUploadMaxSide if larger, any
    // other file is copied unchanged.
    if (ext == "png" || ext == "jpg" || ext == "jpeg") {
        copied = ResizeImageFile(AFileName, copy, kUploadMaxSide, &error);
    } else if (!info.exists()) {
        error = "no such file";
    } else if (!QDir().mkpath(QString::fromStdString(MsgUploadFolder()))) {
        error = "the folder cannot be made";
    } else if (info.absoluteFilePath() == QFileInfo(QString::fromStdString(copy)).absoluteFilePath()) {
        // The file already lies in the upload folder, and the removal in the next branch would
        // destroy it.
        copied = true;
    } else {
        QFile::remove(QString::fromStdString(copy));
        copied = QFile::copy(info.absoluteFilePath(), QString::fromStdString(copy));
        if (!copied) error = "the copy failed";
    }
    if (!copied) {
        Log("UploadFile|" + AFileName + "|" + error);
        // Here ADone runs before UploadMsgFile returns; after a started transfer it is called from
        // the answer's handler.
        ADone({}, "파일을 준비하지 못했습니다: " + info.fileName().toStdString());
        return;
    }
    TMessengerMsgFileUploadReq req;
    req.CpId = ACpId;
    req.ChId = AChId;
    req.TimeStamp = Now();
    req.FileName = info.fileName().toStdString();
    const std::string reqText = JsonToText(req.ToJA());
    HttpPostFileAsync(GetUploadUrl(), {{"req_data", reqText}}, copy, kUploadUser, kUploadPassword, AContext,
                      [ADone, name = req.FileName](const std::string& AResult, const std::string& AError) {
                          TMessengerMsgFileUploadResp resp;
                          const TJson ja = TryParseJson(AResult);
                          if (AError.empty() && ja.is_array()) {
                              try {
                                  resp.FromJA(ja);
                              } catch (const std::exception& e) {
                                  Log(std::string("UploadFile|answer|") + e.what());
                                  // FromJA may have filled some fields before it threw; clearing
                                  // them makes the URL test below see a failure.
                                  resp.Clear();
                              }
                          }
                          // One test covers a failed transfer, an unreadable answer and an answer
                          // without an address.
                          if (resp.URL.empty()) {
                              Log("UploadFile|" + name + "|failed|" + AError + "|" + AResult.substr(0, 200));
                              ADone({}, "파일을 올리지 못했습니다: " + name);
                              return;
                          }
                          ADone(resp, {});
                      });
}

}  // namespace varnok
