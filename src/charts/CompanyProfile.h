#pragma once
// The company profile page: an HTML file per stock in the data-file server's stock-info folder, with
// the company's picture beside it in the same folder. One reader serves every window that shows it
// (the chart window's company panel, the order screen's information tab): it fetches the page without
// blocking and with a time-out, decodes it (the server writes CP949; UTF-8 is taken when the bytes are
// not CP949), prepares the text for display, fetches the picture, and hands text and picture over
// together. The addresses of the data-file server and of the outside finance portal are settings.

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace varnok {

// The two layouts that show a profile. The chart panel takes the picture from the last line holding
// "<img " after its first character and drops every such line; the order screen takes the first
// "<img " tag anywhere and drops only that tag.
enum class TProfileVariant { ChartPanel, OrderScreen };

struct TProfilePage {
    std::string Html;         // what the page view loads
    std::string PictureName;  // relative to the stock-info folder; empty: the fixed picture
};

// The settings object "CompanyInfo": "DataFileServer" (an http(s) address without a trailing slash;
// empty: the content server), "PortalAddress" (the finance portal; empty disables its links),
// "ProfileEncoding" (default "CP949"), "TimeoutMs" (default 10000).
struct TCompanyInfoConfig {
    std::string DataFileServer;
    std::string PortalAddress;
    std::string Encoding = "CP949";
    int TimeoutMs = 10000;

    static TCompanyInfoConfig FromSettings();
};

namespace companyprofile {

inline constexpr const char* kStockInfoPath = "/TORV/DataFiles/StockInfo";
// Smaller answers are no picture.
inline constexpr int kMinPictureBytes = 1024;

// "<server>/TORV/DataFiles/StockInfo/<code>.html?<tick>".
std::string ProfileAddress(const std::string& AServer, const std::string& AStockCode, uint64_t ATick);
std::string StockInfoFolder(const std::string& AServer);
// The profile text made ready for display (base element, rules for "&nbsp;" runs, picture taken out).
TProfilePage ProcessProfile(const std::string& AText, const std::string& AStockInfoFolder,
                            TProfileVariant AVariant);
// The body as text: AEncoding when the bytes are valid in it, else UTF-8 when valid, else empty.
std::string DecodeProfile(const QByteArray& ABody, const std::string& AEncoding);

// The portal pages of a stock.
enum class TPortalPage { Disclosure, News, Board };
// "<portal>/item/dart.naver?code=<code>" and its siblings; empty when the portal address is empty or
// not http/https, or without a code.
std::string PortalPageAddress(const std::string& APortal, TPortalPage APage, const std::string& AStockCode);
// Opens the portal page through the program's shell opener; false when nothing was opened.
bool OpenPortalPage(const std::string& APortal, TPortalPage APage, const std::string& AStockCode);

}  // namespace companyprofile

// What a finished load hands over.
struct TProfileResult {
    std::string StockCode;
    bool Ok = false;     // the page came; false: keep what the view shows
    std::string Html;    // the prepared page text
    QByteArray Picture;  // the picture's bytes; empty: the fixed picture
};

// Loads one stock's profile at a time; a newer Load or Cancel drops an older one's answer.
class TCompanyProfileLoader : public QObject {
  public:
    using TDone = std::function<void(const TProfileResult& AResult)>;
    TCompanyProfileLoader(TProfileVariant AVariant, QObject* AParent = nullptr);

    // Fetches the stock's page (and its picture) and calls ADone once, unless a later Load or Cancel
    // comes first or the loader ends.
    void Load(const std::string& AStockCode, TDone ADone);
    void Cancel();
    bool Busy() const { return FRequest != nullptr; }
    // The settings used; tests set their own.
    TCompanyInfoConfig Config = TCompanyInfoConfig::FromSettings();

  private:
    struct TState;
    void PageArrived(const std::shared_ptr<TState>& AState, bool AOk, const QByteArray& ABody);
    void PictureArrived(const std::shared_ptr<TState>& AState, bool AOk, const QByteArray& ABody);
    void Finish(const std::shared_ptr<TState>& AState);

    TProfileVariant FVariant;
    // The running request's context: ending it drops the answers still to come.
    QObject* FRequest = nullptr;
};

}  // namespace varnok
