#pragma once
// How every chart window feeds its page. The window builds each payload as its data arrives; the
// full chart (232) and the extra series (236) are kept, because the page may not be there yet and
// forgets everything when it loads again. Nothing reaches the page before its load has succeeded;
// until then a 100 ms retry repeats the push. Every successful (re)load of the page gets the full
// push: 232, the payloads that go with it (the stock windows' 228 and 260), then 236.
//
// Without a browser (the host factory answered none) the payloads are still built and kept, nothing is
// sent and the retry never starts.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "webview/PageHost.h"

namespace varnok {

class TChartPagePush : public QObject {
  public:
    static constexpr int kRetryMs = 100;

    // AHost may be null; otherwise it outlives this object, which takes its OnLoaded hook.
    explicit TChartPagePush(IPageHost* AHost, QObject* AParent = nullptr);
    ~TChartPagePush() override;
    TChartPagePush(const TChartPagePush&) = delete;
    TChartPagePush& operator=(const TChartPagePush&) = delete;

    bool HasBrowser() const { return FHost != nullptr; }
    bool PageLoaded() const { return FPageLoaded; }
    bool RetryActive() const { return FRetryTimer.isActive(); }

    // Loads the page; until its load succeeds nothing is sent.
    void Navigate(const std::string& AUrl);

    // Keeps the full chart text and pushes everything when the page is ready, else retries.
    void SetChart(std::string AJsonText);
    // Keeps the extra-series text and sends it when the page is ready.
    void SetExtChart(std::string AJsonText);
    const std::string& ChartText() const { return FChartJsonText; }
    const std::string& ExtChartText() const { return FExtChartJsonText; }
    // Forgets both kept texts (the window shows nothing any more).
    void ClearKept();
    // Forgets the kept texts and empties the page, so a window shown again never shows its last stock:
    // a page that can reset itself stays loaded, emptied, and the next Navigate finds it ready; any
    // other goes to the empty document and loads anew then. Nothing is sent until that Navigate.
    void ClearPage();
    // The window names another subject (another stock or sector) whose chart has not come: the kept
    // texts go, and a page that was sent anything since its load, and so may show the last subject, is
    // emptied and taken again at its own address, where it says that it waits for the chart. What the
    // next subject brings is pushed once that page is ready, as after any load.
    void ChangeSubject();

    // The full push: with the page ready 232, the companions (only with a kept 232), then 236, in one
    // script (one line a call), so that the page draws them in one paint; else the retry starts (with a
    // browser).
    void Push();

    // Runs processApp2Web(ACmd, AJsonText) when the page is ready; false when nothing was sent. A failing
    // call is logged and the retry restarts, so the full push comes again. A live candle (234) the same
    // as the last one sent since the page's last full chart is not sent again (true: the page has it).
    bool Send(int ACmd, const std::string& AJsonText);

    // The payloads sent right after a kept 232, in this order, built at the push; an empty text sends
    // nothing.
    struct TCompanion {
        int Cmd = 0;
        std::function<std::string()> Build;
    };
    std::vector<TCompanion> Companions;
    // Told after the host reported a load of the page (before the push that follows a good one).
    std::function<void(bool AOk)> OnPageLoaded;

  private:
    void PageLoadedChanged(bool AOk);
    // Runs AScript in the page; a failure is logged as the call of ACmd with AJsonText and restarts the
    // retry, so the full push comes again.
    bool Run(const std::string& AScript, int ACmd, const std::string& AJsonText);

    IPageHost* FHost;
    bool FPageLoaded = false;
    // Something went to the page since its last load (or reset): it may show a subject.
    bool FSentSinceLoad = false;
    std::string FChartJsonText;
    std::string FExtChartJsonText;
    // The last live candle the page got since its last full chart and load; empty when none.
    std::string FLiveCandleSent;
    QTimer FRetryTimer;
};

// The delay before a chart asks for its stock's data again after the server cleared it: random within
// five seconds, so that many open charts do not ask at once.
int ChartReloadDelayMs();

// The "ver" value of a chart page's address, the time as yyyymmddhhnnss, so that a page opened
// again is fetched anew rather than from a cache.
std::string ChartPageVersion(TDateTime ANow);
// The address a chart window opens: the program's second argument when it is an http address (a page
// tried by hand), else ABaseURL with its "ver" value.
std::string ChartPageURL(const std::string& ABaseURL, TDateTime ANow, const QStringList& AArguments);

}  // namespace varnok
