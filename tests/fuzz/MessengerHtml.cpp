// Any bytes, as the messenger meets them from outside: a third party's page read for its link preview
// (only web addresses may come out as the preview's link and picture), a typed text made into a
// message body (the escaped body holds no markup character of its own), a Base64 text from the chat
// page, and a downloaded PDF document (drawn and titled, or refused, never a crash).
#include "messenger/MessengerHtml.h"

#include <QFile>
#include <QImage>
#include <QUrl>

#include "FuzzKit.h"

using namespace varnok;

namespace {

bool EmptyOrWebAddress(const std::string& AText) {
    if (AText.empty()) return true;
    const QUrl url(QString::fromStdString(AText), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == "http" || url.scheme() == "https");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = fuzz::Text(AData, ASize);

    const TMessengerMsgOGTagData tag = ReadOGTags(text);
    fuzz::Require(EmptyOrWebAddress(tag.URL), "the preview's link is no web address: " + tag.URL);
    fuzz::Require(EmptyOrWebAddress(tag.Image), "the preview's picture is no web address: " + tag.Image);
    fuzz::Require(tag.ImageWidth >= 0 && tag.ImageHeight >= 0, "a negative picture size");

    std::string first;
    const std::string body = HtmlEscapeText(LinkifyText(text, first));
    fuzz::Require(body.find_first_of("<>\"'") == std::string::npos, "the escaped body holds markup");
    fuzz::Require(EmptyOrWebAddress(first), "the first link is no web address: " + first);

    const std::string decoded = Base64DecodeText(text);
    fuzz::Require(Base64DecodeText(Base64EncodeText(decoded)) == decoded, "Base64 does not read back");

    if (text.rfind("%PDF-", 0) == 0) {
        const std::string name = fuzz::BaseFolder() + "input.pdf";
        QFile file(QString::fromStdString(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(text.data(), static_cast<qint64>(text.size()));
            file.close();
            QImage png;
            std::string title;
            RenderPdfFirstPage(name, &png);
            GetPdfThumbnailAndTitle(name, &png, title);
        }
    }
    return 0;
}
