// The company profile page as the data-file server sends it: any bytes decode to valid text or to
// nothing, and both layouts prepare any text into a page that starts with its base element, never
// grows beyond it, and names a trimmed picture without the tag's closing characters.
#include "charts/CompanyProfile.h"

#include <QByteArray>
#include <QString>

#include "FuzzKit.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const QByteArray bytes(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    for (const char* encoding : {"CP949", "UTF-8"}) {
        const std::string text = companyprofile::DecodeProfile(bytes, encoding);
        fuzz::Require(QString::fromStdString(text).toStdString() == text, "decoded text is valid UTF-8");
    }
    const std::string folder = "http://files.example/TORV/DataFiles/StockInfo";
    const std::string base = "<base href=\"" + folder + "/\"/>";
    const std::string text = fuzz::Text(AData, ASize);
    for (const TProfileVariant variant : {TProfileVariant::ChartPanel, TProfileVariant::OrderScreen}) {
        const TProfilePage page = companyprofile::ProcessProfile(text, folder, variant);
        fuzz::Require(page.Html.rfind(base, 0) == 0, "the base element leads");
        fuzz::Require(page.Html.size() <= base.size() + text.size(), "the page never grows");
        fuzz::Require(page.PictureName.find("\">") == std::string::npos,
                      "a picture name ends before the tag");
        if (!page.PictureName.empty()) {
            const std::string blanks = " \t\r\n";
            fuzz::Require(blanks.find(page.PictureName.front()) == std::string::npos &&
                              blanks.find(page.PictureName.back()) == std::string::npos,
                          "a picture name is trimmed");
        }
        fuzz::Require(companyprofile::ProcessProfile(text, folder, variant).Html == page.Html,
                      "same text, same page");
    }
    return 0;
}
