/*
 * Fetches a stock's profile page from the content server, prepares its HTML for display and
 * fetches the picture the page names. A load runs from Load through PageArrived and, when a
 * picture is named, PictureArrived; its ends, the time limit included, meet in Finish, which hands
 * the result to the callback. Cancel ends a load without a report. FRequest marks the current load
 * and owns its timer. The companyprofile functions keep no state and also build the outside
 * portal's addresses.
 */
#include "charts/CompanyProfile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "foundation/HttpHelpers.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {

std::string Trim(const std::string& AText) {
    const auto begin = AText.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = AText.find_last_not_of(" \t\r\n");
    return AText.substr(begin, end - begin + 1);
}

// The search resumes behind the inserted text, so a replacement containing the searched text does
// not loop. An empty search text would match without end, hence the early return.
void ReplaceAll(std::string& AText, const std::string& AWhat, const std::string& AWith) {
    if (AWhat.empty()) return;
    for (size_t pos = AText.find(AWhat); pos != std::string::npos;
         pos = AText.find(AWhat, pos + AWith.size()))
        AText.replace(pos, AWhat.size(), AWith);
}

bool IsHttpAddress(const std::string& AAddress) {
    const QUrl url(QString::fromStdString(AAddress));
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// A run of five or more "&nbsp;" (each with the white space after it) becomes a rule wherever the same
// run occurs.
void ReplaceSpaceRuns(std::string& AText) {
    static const QRegularExpression kRun(
        QStringLiteral("(&nbsp;[\\s]*){5,}"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = kRun.match(QString::fromStdString(AText));
    if (!match.hasMatch()) return;
    // Only the first run is looked for, and its exact text, trailing white space included, is what
    // gets replaced. If that is five unbroken "&nbsp;", a later unbroken run of seven becomes a
    // rule followed by two "&nbsp;".
    ReplaceAll(AText, match.captured(0).toStdString(), "<hr/>");
}

// Empties the lines that have their first picture tag anywhere but at the very start, along with
// other markup on them. The name comes from the last such line whose src value is closed by a
// quote and an angle bracket.
void TakeLinePictures(std::string& AText, std::string& APictureName) {
    std::vector<std::string> imageLines;
    size_t start = 0;
    while (start <= AText.size()) {
        size_t end = AText.find('\n', start);
        if (end == std::string::npos) end = AText.size();
        const std::string line = AText.substr(start, end - start);
        const size_t img = line.find("<img ");
        if (img != std::string::npos && img > 0) {
            imageLines.push_back(Trim(line));
            const size_t src = line.find("src=\"", img);
            if (src != std::string::npos) {
                const size_t from = src + 5;
                const size_t close = line.find("\">", from);
                if (close != std::string::npos) APictureName = Trim(line.substr(from, close - from));
            }
        }
        start = end + 1;
    }
    // Every picture line goes, also where they do not follow each other.
    for (const std::string& line : imageLines) ReplaceAll(AText, line, "");
}

// Unlike the line variant, this cuts only the first tag and keeps the text around it: x<img
// src="a.jpg">y leaves xy and the name a.jpg. Where src or the closing is not found, text and name
// stay as they were.
void TakeFirstPicture(std::string& AText, std::string& APictureName) {
    const size_t img = AText.find("<img ");
    if (img == std::string::npos) return;
    const size_t src = AText.find("src=\"", img);
    if (src == std::string::npos) return;
    const size_t from = src + 5;
    const size_t close = AText.find("\">", from);
    if (close == std::string::npos) return;
    APictureName = Trim(AText.substr(from, close - from));
    AText.erase(img, close + 2 - img);
}

bool TryDecode(const QByteArray& ABody, const char* AEncoding, std::string& AText) {
    QStringDecoder decoder(AEncoding);
    if (!decoder.isValid()) return false;
    // The decoding happens on the conversion to QString, so the type has to be written out: with
    // auto, hasError would be asked before any byte was decoded.
    const QString text = decoder.decode(ABody);
    if (decoder.hasError()) return false;
    AText = text.toStdString();
    return true;
}

uint64_t TickCount() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

TCompanyInfoConfig TCompanyInfoConfig::FromSettings() {
    TCompanyInfoConfig config;
    config.DataFileServer = "http://" + MySettings().ContentServer().Text();
    config.PortalAddress = "https://finance.naver.com";
    const TJson& root = MySettings().JO();
    const auto it = root.find("CompanyInfo");
    if (it == root.end() || !it->is_object()) return config;
    auto text = [&](const char* AKey, std::string& AValue) {
        const auto v = it->find(AKey);
        if (v != it->end() && v->is_string()) AValue = v->get<std::string>();
    };
    std::string server;
    text("DataFileServer", server);
    // An empty server keeps the default, while an empty PortalAddress replaces it;
    // PortalPageAddress then yields nothing and the panel's links are disabled.
    if (!server.empty()) config.DataFileServer = server;
    text("PortalAddress", config.PortalAddress);
    text("ProfileEncoding", config.Encoding);
    // Zero, negative or non-integer values keep the default. The cap is applied in 64 bits before
    // the cast, so a large number cannot overflow int: 900000 becomes 600000.
    const auto timeout = it->find("TimeoutMs");
    if (timeout != it->end() && timeout->is_number_integer() && timeout->get<int64_t>() > 0)
        config.TimeoutMs = static_cast<int>(std::min<int64_t>(timeout->get<int64_t>(), 600000));
    while (!config.DataFileServer.empty() && config.DataFileServer.back() == '/')
        config.DataFileServer.pop_back();
    return config;
}

namespace companyprofile {

std::string StockInfoFolder(const std::string& AServer) {
    return AServer + kStockInfoPath;
}

// The tick makes the address differ between loads, so a cache that goes by address does not answer
// with an older page. Code 123456 at tick 5000 gives "/123456.html?5000" after the folder.
std::string ProfileAddress(const std::string& AServer, const std::string& AStockCode, uint64_t ATick) {
    return StockInfoFolder(AServer) + "/" + AStockCode + ".html?" + std::to_string(ATick);
}

TProfilePage ProcessProfile(const std::string& AText, const std::string& AStockInfoFolder,
                            TProfileVariant AVariant) {
    TProfilePage page;
    page.Html = AText;
    // Comes before the picture search because a run takes the line breaks after it along, which
    // can join lines and change what the line-based search finds.
    ReplaceSpaceRuns(page.Html);
    // The picture is looked for in the page's own lines: the base element in front of the first one
    // would make a picture tag at its start count and take the base away with the line.
    if (AVariant == TProfileVariant::ChartPanel)
        TakeLinePictures(page.Html, page.PictureName);
    else
        TakeFirstPicture(page.Html, page.PictureName);
    page.Html = "<base href=\"" + AStockInfoFolder + "/\"/>" + page.Html;
    return page;
}

// Tries UTF-8 for a body that starts with its byte order mark, then the configured encoding or
// CP949, then plain UTF-8; the first without an error wins. A body valid in both of the last two
// is read in the earlier one. PageArrived treats an empty result as failure.
std::string DecodeProfile(const QByteArray& ABody, const std::string& AEncoding) {
    std::string text;
    if (ABody.startsWith("\xEF\xBB\xBF") && TryDecode(ABody.mid(3), "UTF-8", text)) return text;
    if (TryDecode(ABody, AEncoding.empty() ? "CP949" : AEncoding.c_str(), text)) return text;
    if (TryDecode(ABody, "UTF-8", text)) return text;
    return {};
}

std::string PortalPageAddress(const std::string& APortal, TPortalPage APage, const std::string& AStockCode) {
    if (AStockCode.empty() || !IsHttpAddress(APortal)) return {};
    std::string base = APortal;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const char* path = APage == TPortalPage::Disclosure ? "/item/dart.naver?code="
                       : APage == TPortalPage::News     ? "/item/news.naver?code="
                                                        : "/item/board.naver?code=";
    // Encoded so that a special character stays part of the code: A&B becomes A%26B.
    const QString code = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(AStockCode)));
    return base + path + code.toStdString();
}

bool OpenPortalPage(const std::string& APortal, TPortalPage APage, const std::string& AStockCode) {
    const std::string address = PortalPageAddress(APortal, APage, AStockCode);
    if (address.empty()) return false;
    ShellOpener().Open(address);
    return true;
}

}  // namespace companyprofile

// Shared by the timer and HTTP callbacks, so it lives as long as one of them holds it. Context is
// compared with FRequest to tell the current load from a dropped one.
struct TCompanyProfileLoader::TState {
    QObject* Context = nullptr;
    TDone Done;
    std::string Folder;
    std::string PageAddress;
    TProfileResult Result;
};

TCompanyProfileLoader::TCompanyProfileLoader(TProfileVariant AVariant, QObject* AParent)
    : QObject(AParent), FVariant(AVariant) {}

// Deletes the context and, as its child, the timer. The dropped load's callback is not called, so
// a caller must not wait for it.
void TCompanyProfileLoader::Cancel() {
    delete FRequest;
    FRequest = nullptr;
}

void TCompanyProfileLoader::Load(const std::string& AStockCode, TDone ADone) {
    Cancel();
    auto state = std::make_shared<TState>();
    state->Context = FRequest = new QObject(this);
    state->Done = std::move(ADone);
    state->Result.StockCode = AStockCode;
    state->Folder = companyprofile::StockInfoFolder(Config.DataFileServer);
    state->PageAddress = companyprofile::ProfileAddress(Config.DataFileServer, AStockCode, TickCount());
    // One bound for the page and its picture: a host that hangs costs the panel its content, never
    // the program its loop. A picture that runs late leaves the fixed one.
    auto* timer = new QTimer(state->Context);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, state] {
        MyDebug().DebugOutput("CompanyProfile|time-out|%s", {state->PageAddress}, true);
        Finish(state);
    });
    timer->start(Config.TimeoutMs);
    HttpGetStreamAsync(
        state->PageAddress, "", state->Context,
        [this, state](bool AOk, const QByteArray& ABody, const std::string& AError) {
            if (!AError.empty())
                MyDebug().DebugOutput("CompanyProfile|%s|%s", {state->PageAddress, AError}, true);
            PageArrived(state, AOk, ABody);
        });
}

void TCompanyProfileLoader::PageArrived(const std::shared_ptr<TState>& AState, bool AOk,
                                        const QByteArray& ABody) {
    const std::string text = AOk ? companyprofile::DecodeProfile(ABody, Config.Encoding) : std::string();
    if (text.empty()) {
        Finish(AState);
        return;
    }
    const TProfilePage page = companyprofile::ProcessProfile(text, AState->Folder, FVariant);
    // Filled in before the picture is asked for, so a time-out during that wait still delivers the
    // text.
    AState->Result.Ok = true;
    AState->Result.Html = page.Html;
    if (page.PictureName.empty()) {
        Finish(AState);
        return;
    }
    HttpGetStreamAsync(AState->Folder + "/" + page.PictureName, AState->PageAddress, AState->Context,
                       [this, AState](bool AOk, const QByteArray& ABody, const std::string&) {
                           PictureArrived(AState, AOk, ABody);
                       });
}

void TCompanyProfileLoader::PictureArrived(const std::shared_ptr<TState>& AState, bool AOk,
                                           const QByteArray& ABody) {
    if (AOk && ABody.size() >= companyprofile::kMinPictureBytes) AState->Result.Picture = ABody;
    Finish(AState);
}

void TCompanyProfileLoader::Finish(const std::shared_ptr<TState>& AState) {
    // Lets through only the first end of the current load: afterwards FRequest is null, or points
    // to a newer load's context.
    if (AState->Context != FRequest || !FRequest) return;
    // The context goes after this call: no answer of this load arrives any more.
    FRequest->deleteLater();
    // Cleared before the callback runs, because that may call Load again: its Cancel would
    // otherwise delete at once the context whose timer may still be emitting the signal that led
    // here.
    FRequest = nullptr;
    const TDone done = std::move(AState->Done);
    const TProfileResult result = std::move(AState->Result);
    if (done) done(result);
}

}  // namespace varnok
