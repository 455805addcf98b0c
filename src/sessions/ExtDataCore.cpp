/*
 * Downloads data files from the content server over HTTP and loads two kinds of them into shared
 * stores: PC advertisements into PcAdItems and expert codes into ExpertsCodes. In Request the
 * answer races a timer, and the first to come settles it. A good answer is parsed by ProcessText,
 * then the caller's event runs, and last the load time goes into FDic, which IsFirstTime and
 * ElpasedSec read. A failed request leaves FDic alone, so the age of the last good load keeps
 * growing.
 */
#include "sessions/ExtDataCore.h"

#include <QObject>
#include <QTimer>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "datastore/DataItems.h"
#include "foundation/Format.h"
#include "foundation/HttpHelpers.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

constexpr const char* kDataFilesPath = "/Varnok/DataFiles/";
// ProcessText steps over it with a literal 4, its length; change both together.
constexpr const char* kBlockSeparator = "\r\n\r\n";

// Blanks and control characters off both ends.
std::string Trim(const std::string& AText) {
    size_t first = 0;
    // The loops compare as unsigned char: where char is signed, bytes from 0x80 up, as in Korean
    // text, would be negative and be cut off as blanks. Text of blanks alone ends with first equal
    // to last and gives an empty string.
    size_t last = AText.size();
    while (first < last && static_cast<unsigned char>(AText[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(AText[last - 1]) <= ' ') --last;
    return AText.substr(first, last - first);
}

// The current time as a day number, as a general float text ("45356.4166666667").
std::string NowText() {
    char buffer[40];
    // 15 significant digits leave ten decimals beside a five-digit day number, steps of about 9
    // microseconds.
    std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(Now()));
    return buffer;
}

}  // namespace

namespace extdata {

// The first matching line wins, ignoring ASCII case. Only the first '=' splits, so
// "LINK=page?id=7" gives "page?id=7". Nothing is trimmed, so "ID =5" does not match "ID"; a
// missing name and an empty value both give an empty text.
std::string Value(const std::vector<std::string>& ALines, const std::string& AName) {
    for (const auto& line : ALines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && SameTextAscii(line.substr(0, eq), AName)) return line.substr(eq + 1);
    }
    return {};
}

// CRLF, a lone CR and a lone LF each end a line, and blank lines are kept: "a\r\n\nb" gives "a",
// "" and "b". A line end at the very end of the text adds no extra empty line.
std::vector<std::string> SplitLines(const std::string& AText) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < AText.size()) {
        const char c = AText[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(AText.substr(start, i - start));
            i += (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < AText.size()) lines.push_back(AText.substr(start));
    return lines;
}

}  // namespace extdata

TExtDataCore::TExtDataCore() : FRequests(std::make_unique<QObject>()) {}

TExtDataCore::~TExtDataCore() = default;

std::string TExtDataCore::FileName(TExtDataType ADataType) {
    // There is no default label, so a compiler can warn when a new type has no file name here; a
    // value outside the list falls through to an empty name.
    switch (ADataType) {
        case TExtDataType::dtTopPicks:
            return "TopStock.ini";
        case TExtDataType::dtMainMenu:
            return "MobileMenu.ini";
        case TExtDataType::dtMobileAds:
            return "MobileAd.ini";
        case TExtDataType::dtStockScore:
            return "StockScore.ini";
        case TExtDataType::dtExtraExpertCodes:
            return "ExpertsCodes.ini";
        case TExtDataType::dtTheme1:
            return "Theme_1.ini";
        case TExtDataType::dtTheme2:
            return "Theme_2.ini";
        case TExtDataType::dtTheme3:
            return "Theme_3.ini";
        case TExtDataType::dtTheme4:
            return "Theme_4.ini";
        case TExtDataType::dtStockComp:
            return "StockComp.ini";
        case TExtDataType::dtPcAds:
            return "PcAD.ini";
    }
    return {};
}

std::string TExtDataCore::DataFileURL(TExtDataType ADataType) {
    return "http://" + MySettings().ContentServer().Text() + kDataFilesPath + FileName(ADataType);
}

void TExtDataCore::Request(TExtDataType ADataType, TExtDataDoneEvent ADoneEvent) {
    // The time in the query makes the URL differ from one request to the next, so an HTTP cache on
    // the way does not answer with an old copy.
    const std::string url = DataFileURL(ADataType) + "?" + NowText();
    // One context per request: the answer is dropped once the request has timed out or the loader
    // has gone; whichever of answer and time-out comes first settles it.
    auto* context = new QObject(FRequests.get());
    // Needed besides the context, because deleteLater only deletes once control is back in the
    // event loop; until then the other callback could still run. Both lambdas share the one flag.
    auto settled = std::make_shared<bool>(false);
    const int timeoutMs = TimeoutMs;
    QTimer::singleShot(timeoutMs, context, [context, settled, url, timeoutMs] {
        if (*settled) return;
        *settled = true;
        LogException("TExtDataCore.Request|" + url, Format("time-out after %d ms", {timeoutMs}));
        context->deleteLater();
    });
    HttpGetTextAsync(url, kEncodingAnsi, "", timeoutMs, context,
                     [this, context, settled, url, ADataType, ADoneEvent](const std::string& AText,
                                                                          const std::string& AError) {
                         if (*settled) return;
                         *settled = true;
                         context->deleteLater();
                         if (!AError.empty()) {
                             // On an error, as on a time-out, the done event is not called; the
                             // log line is the only trace.
                             LogException("TExtDataCore.Request|" + url, AError);
                             return;
                         }
                         ProcessText(ADataType, AText);
                         if (ADoneEvent) ADoneEvent(ADataType);
                         // Set after the event, so during the first load's event IsFirstTime still
                         // gives true, and later ElpasedSec still counts from the previous load.
                         FDic[ADataType] = Now();
                     });
}

bool TExtDataCore::IsFirstTime(TExtDataType ADataType) const {
    const auto it = FDic.find(ADataType);
    return it == FDic.end() || it->second == 0;
}

int64_t TExtDataCore::ElpasedSec(TExtDataType ADataType) const {
    const auto it = FDic.find(ADataType);
    // A file never loaded counts as extremely old, so a test for "older than n seconds" asks for
    // it.
    if (it == FDic.end()) return std::numeric_limits<int32_t>::max();
    // Day numbers near 45356 are stored in steps of about 0.6 microseconds, so 5 whole seconds may
    // come out as 4.9999995, which floor would turn into 4; the added microsecond makes up for
    // that. A clock set back gives a negative result.
    return static_cast<int64_t>(std::floor((Now() - it->second) * 86400.0 + 1e-6));
}

void TExtDataCore::ProcessText(TExtDataType ADataType, const std::string& AText) {
    switch (ADataType) {
        case TExtDataType::dtTopPicks:
        case TExtDataType::dtMainMenu:
        case TExtDataType::dtMobileAds:
        case TExtDataType::dtPcAds: {
            int index = 0;
            size_t start = 0;
            while (true) {
                const size_t sep = AText.find(kBlockSeparator, start);
                const std::string block =
                    Trim(AText.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
                // Empty blocks are skipped but still counted: in "A", two separators and "B", the
                // blocks have index 0 and 2.
                if (!block.empty()) ProcessBlock(ADataType, index, extdata::SplitLines(block));
                ++index;
                // Tested after the block is handled, so the last one needs no separator behind it.
                if (sep == std::string::npos) break;
                start = sep + 4;
            }
            break;
        }
        case TExtDataType::dtExtraExpertCodes:
            ProcessExpertsCodes(AText);
            break;
        default:
            // The other files are fetched but not read.
            break;
    }
}

void TExtDataCore::ProcessBlock(TExtDataType ADataType, int, const std::vector<std::string>& ALines) {
    if (ADataType == TExtDataType::dtPcAds) ProcessPcAdBlock(ALines);
}

// Advertisements are only added or updated: one that leaves the file stays in the list.
void TExtDataCore::ProcessPcAdBlock(const std::vector<std::string>& ALines) {
    TPcAdData data;
    // A key missing from the block leaves its field empty; the entry is stored all the same.
    data.Id = extdata::Value(ALines, "ID");
    data.ImageURL = extdata::Value(ALines, "IMAGE");
    data.Link = extdata::Value(ALines, "LINK");
    PcAdItems().AddOrUpdate(data);
}

void TExtDataCore::ProcessExpertsCodes(const std::string& AText) {
    const std::string codes = extdata::Value(extdata::SplitLines(AText), "ExpertsCodes");
    size_t start = 0;
    // With <= a list ending in a comma makes one last pass at start == size, where substr still
    // gives a valid empty piece.
    while (start <= codes.size()) {
        const size_t comma = codes.find(',', start);
        const std::string code =
            codes.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // "101,,205" stores 101 and 205. Pieces are not trimmed, a code already present has its
        // text set back to empty, and codes that have left the file stay in the store.
        if (!code.empty()) ExpertsCodes()[code] = "";
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

TExtDataCore& ExtDataCore() {
    return ContextOwned<TExtDataCore>();
}

}  // namespace varnok
