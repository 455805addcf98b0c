/*
 * Bridges a page and the program in both directions. Commands for the page, called directly or
 * arriving on the shared channel, become a script run through the host; calls from the page are
 * parsed and broadcast to subscribers. Commands pass only after the document counts as ready,
 * which the target address's load end, the timer or the page's own word can bring about.
 */
#include "webview/BrowserHelper.h"

#include <QString>
#include <exception>
#include <memory>
#include <utility>

#include "foundation/BrowserMessages.h"
#include "foundation/Format.h"
#include "foundation/JsonRW.h"
#include "foundation/MyDebug.h"
#include "foundation/PubSub.h"

namespace varnok {

namespace {

std::string Trimmed(const std::string& AText) {
    return QString::fromStdString(AText).trimmed().toStdString();
}

}  // namespace

TBrowserHelper::TBrowserHelper(IPageHost& AHost, QObject* AParent) : QObject(AParent), FHost(AHost) {
    auto previous = std::move(FHost.OnLoaded);
    // FTargetURL is empty until LoadURL, so a load started without it does not make the document
    // ready.
    FHost.OnLoaded = [this, previous = std::move(previous)](bool AOk) {
        // The host tells only loads of its own address; it is the target when it is the one given here.
        if (AOk && !FTargetURL.empty() &&
            QString::fromStdString(FHost.Url())
                    .compare(QString::fromStdString(FTargetURL), Qt::CaseInsensitive) == 0)
            FDocumentReady = true;
        // Told after the flag is set, so this handler can already send commands.
        if (previous) previous(AOk);
    };
    FDocumentReadyTimer.setInterval(1000);
    connect(&FDocumentReadyTimer, &QTimer::timeout, this, [this] {
        // QTimer repeats by default; stopping it here makes it fire once per start.
        FDocumentReadyTimer.stop();
        FDocumentReady = true;
    });
    TMessageManagerEx& channel = PubSubMsgManEx().App2Web();
    FApp2WebSub = TMessageSubscription(
        channel, channel.SubscribeToMessage<TMsgApp2Web>([this](const void*, const TMsgApp2Web& AMsg) {
            // Without the "{}" an empty parameter would give "processApp2Web(5, )", which is no
            // valid script.
            App2Web(AMsg.Cmd, AMsg.ParamText.empty() ? "{}" : AMsg.ParamText);
        }));
}

TBrowserHelper::~TBrowserHelper() {
    // The handler captures this, so the host must not keep it past the helper's life.
    FHost.OnLoaded = nullptr;
}

void TBrowserHelper::Diagnose(const std::string& ALine) {
    FLastDiagnostic = ALine;
    MyDebug().DebugOutput(ALine, false);
}

std::string TBrowserHelper::App2Web(int ACmd, const std::string& AParam) {
    // Commands that come too early are dropped, not queued.
    if (!FDocumentReady) return {};
    try {
        FHost.RunScript(Format("processApp2Web(%d, %s)", {ACmd, AParam}));
    } catch (const std::exception& E) {
        Diagnose(Format("앱명령|커맨드=%d|파라미터=%s|Exception=%s", {ACmd, AParam, std::string(E.what())}));
    }
    return {};
}

std::string TBrowserHelper::Web2App(unsigned ACmd, const std::string& AParam) {
    try {
        const std::string text = Trimmed(AParam);
        TJson param;  // null: no object
        if (!text.empty()) {
            TJson read = TryParseJson(text);
            // What is not a JSON object gives no object rather than a half-read one.
            if (!read.is_discarded() && read.is_object()) param = std::move(read);
        }
        PubSubMsgManEx().Web2App().SendMessage(this, TMsgWeb2App(static_cast<int>(ACmd), std::move(param)));
        return "{}";
    } catch (const std::exception& E) {
        Diagnose(Format("웹명령|에러=%s", {std::string(E.what())}));
        return {};
    }
}

void TBrowserHelper::LoadURL(const std::string& AURL, bool) {
    // Set before navigating, so that a load end told during the call already finds its target.
    FTargetURL = Trimmed(AURL);
    FHost.Navigate(FTargetURL);
}

void TBrowserHelper::EnableDocumentReady() {
    FDocumentReadyTimer.start();
}

void TBrowserHelper::SetIsDebugMode(bool AValue) {
    if (AValue == FIsDebugMode) return;
    FIsDebugMode = AValue;
    // Follows only a real change: repeating the current value leaves a RefreshEnabled set by hand
    // alone.
    RefreshEnabled = AValue;
}

}  // namespace varnok
