#include "webview/ChartPagePush.h"

#include <cstdio>
#include <exception>
#include <random>
#include <utility>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "webview/ChartPayloads.h"

namespace varnok {

TChartPagePush::TChartPagePush(IPageHost* AHost, QObject* AParent) : QObject(AParent), FHost(AHost) {
    FRetryTimer.setInterval(kRetryMs);
    connect(&FRetryTimer, &QTimer::timeout, this, [this] { Push(); });
    if (FHost) FHost->OnLoaded = [this](bool AOk) { PageLoadedChanged(AOk); };
}

TChartPagePush::~TChartPagePush() {
    if (FHost) FHost->OnLoaded = nullptr;
}

void TChartPagePush::Navigate(const std::string& AUrl) {
    if (!FHost) return;
    FPageLoaded = false;
    FSentSinceLoad = false;
    FLiveCandleSent.clear();
    try {
        FHost->Navigate(AUrl);
    } catch (const std::exception& e) {
        LogException("TChartPagePush.Navigate", e.what());
    }
}

void TChartPagePush::SetChart(std::string AJsonText) {
    FChartJsonText = std::move(AJsonText);
    if (FHost) Push();
}

void TChartPagePush::SetExtChart(std::string AJsonText) {
    FExtChartJsonText = std::move(AJsonText);
    if (!FExtChartJsonText.empty()) Send(chartpage::kCmdExtChart, FExtChartJsonText);
}

void TChartPagePush::ClearKept() {
    FChartJsonText.clear();
    FExtChartJsonText.clear();
}

void TChartPagePush::ClearPage() {
    ClearKept();
    FRetryTimer.stop();
    if (!FHost) return;
    // Nothing goes to the page until the next Navigate's load (or the reset page's answer to it).
    FPageLoaded = false;
    FSentSinceLoad = false;
    FLiveCandleSent.clear();
    try {
        FHost->EmptyPage();
    } catch (const std::exception& e) {
        LogException("TChartPagePush.ClearPage", e.what());
    }
}

void TChartPagePush::ChangeSubject() {
    ClearKept();
    // A page that was sent nothing shows nothing of anyone: it stays as it is (loaded or on its way).
    if (!FHost || !FSentSinceLoad) return;
    // The page keeps drawing the last subject's chart until it is sent the next, which may be long in
    // coming (its server down): it returns to the state it loads in, which says it waits, or loads anew.
    const std::string url = FHost->Url();
    ClearPage();
    Navigate(url);
}

void TChartPagePush::Push() {
    if (!FHost) return;
    if (!FPageLoaded) {
        if (!FRetryTimer.isActive()) FRetryTimer.start();
        return;
    }
    FRetryTimer.stop();
    // One script, so one task of the page: a frame drawn between two calls would show the chart
    // without its companions (the index chart without its institutions' pane) and then with them.
    std::string script;
    const auto add = [&script](int ACmd, const std::string& AJsonText) {
        if (!script.empty()) script += '\n';
        script += chartpage::App2WebScript(ACmd, AJsonText);
    };
    // Today's candle as the page has it after this push (a full chart forgets the last one).
    std::string live = FLiveCandleSent;
    if (!FChartJsonText.empty()) {
        add(chartpage::kCmdChart, FChartJsonText);
        live.clear();
        for (const auto& companion : Companions) {
            std::string text = companion.Build ? companion.Build() : std::string();
            if (text.empty()) continue;
            add(companion.Cmd, text);
            if (companion.Cmd == chartpage::kCmdLiveCandle) live = std::move(text);
        }
    }
    if (!FExtChartJsonText.empty()) add(chartpage::kCmdExtChart, FExtChartJsonText);
    if (script.empty()) return;
    // A failure is told with the call the script starts with: the kept chart, else the extra series.
    const bool chart = !FChartJsonText.empty();
    if (Run(script, chart ? chartpage::kCmdChart : chartpage::kCmdExtChart,
            chart ? FChartJsonText : FExtChartJsonText))
        FLiveCandleSent = std::move(live);
}

bool TChartPagePush::Run(const std::string& AScript, int ACmd, const std::string& AJsonText) {
    try {
        FHost->RunScript(AScript);
        FSentSinceLoad = true;
        return true;
    } catch (const std::exception& e) {
        MyDebug().DebugOutput(
            Format("앱명령|커맨드=%d|파라미터=%s|Exception=%s", {ACmd, AJsonText, e.what()}), false);
        if (!FRetryTimer.isActive()) FRetryTimer.start();
        return false;
    }
}

bool TChartPagePush::Send(int ACmd, const std::string& AJsonText) {
    if (!FHost || !FPageLoaded) return false;
    // Today's candle comes with every trade and again with the quote's refresh: the same candle twice
    // would cost the page a call for nothing.
    const bool live = ACmd == chartpage::kCmdLiveCandle;
    if (live && AJsonText == FLiveCandleSent) return true;
    if (!Run(chartpage::App2WebScript(ACmd, AJsonText), ACmd, AJsonText)) return false;
    if (live)
        FLiveCandleSent = AJsonText;
    else if (ACmd == chartpage::kCmdChart)
        FLiveCandleSent.clear();
    return true;
}

void TChartPagePush::PageLoadedChanged(bool AOk) {
    FPageLoaded = AOk;
    FSentSinceLoad = false;
    FLiveCandleSent.clear();
    if (OnPageLoaded) OnPageLoaded(AOk);
    if (AOk) Push();
}

int ChartReloadDelayMs() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 4999)(engine);
}

std::string ChartPageVersion(TDateTime ANow) {
    const TDateTimeParts p = DecodeDateTime(ANow);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return text;
}

std::string ChartPageURL(const std::string& ABaseURL, TDateTime ANow, const QStringList& AArguments) {
    if (AArguments.size() >= 2 && AArguments.at(1).startsWith(QStringLiteral("http")))
        return AArguments.at(1).toStdString();
    return ABaseURL + "?ver=" + ChartPageVersion(ANow);
}

}  // namespace varnok
