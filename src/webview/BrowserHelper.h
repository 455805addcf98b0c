#pragma once
// What a chart window's page needs on the embedded-browser path: commands to the page once its document
// is ready, page calls broadcast on the "Web2App" channel, and requests on the "App2Web" channel run in
// every helper's page.

#include <QObject>
#include <QTimer>
#include <string>

#include "foundation/MessageManager.h"
#include "webview/PageHost.h"

namespace varnok {

class TBrowserHelper : public QObject {
    Q_OBJECT
  public:
    // AHost is not owned and must outlive the helper; the helper takes its load-end event (a handler
    // already set there is still told).
    explicit TBrowserHelper(IPageHost& AHost, QObject* AParent = nullptr);
    ~TBrowserHelper() override;

    // Runs "processApp2Web(ACmd, AParam)" in the page once the document is ready; before that does
    // nothing. Always answers an empty text.
    std::string App2Web(int ACmd, const std::string& AParam);
    // Broadcasts a page call as TMsgWeb2App on "Web2App": a blank AParam gives no object. Answers "{}",
    // or an empty text when the broadcast failed.
    std::string Web2App(unsigned ACmd, const std::string& AParam);
    // Loads AURL (trimmed), which becomes the address whose load end makes the document ready.
    void LoadURL(const std::string& AURL, bool AIsLocalFile);
    // The document counts as ready one second from now, whatever the page does.
    void EnableDocumentReady();

    bool DocumentReady() const { return FDocumentReady; }
    // The page said it is ready (command 50). Never reset.
    void SetDocumentReady() { FDocumentReady = true; }
    const std::string& TargetURL() const { return FTargetURL; }

    bool RefreshEnabled = false;
    bool IsDebugMode() const { return FIsDebugMode; }
    void SetIsDebugMode(bool AValue);
    bool ScrollbarEnabled = false;

    // The last diagnostic line a failed command or page call formed (kept for the debugger only).
    const std::string& LastDiagnostic() const { return FLastDiagnostic; }

  private:
    void Diagnose(const std::string& ALine);

    IPageHost& FHost;
    bool FDocumentReady = false;
    QTimer FDocumentReadyTimer;
    bool FIsDebugMode = false;
    std::string FTargetURL;
    std::string FLastDiagnostic;
    TMessageSubscription FApp2WebSub;
};

}  // namespace varnok
