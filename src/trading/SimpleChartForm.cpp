#include "trading/SimpleChartForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QShowEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <cstdio>
#include <utility>

#include "datastore/StockItems.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/NotSentWords.h"
#include "sessions/ScreenSession.h"
#include "uikit/WindowSight.h"
#include "webview/ChartPagePush.h"
#include "webview/ChartPayloads.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {

constexpr const char* kChartUiKey = "ChartUI";

}  // namespace

TSimpleChartForm::TSimpleChartForm(QWidget* AParent, const std::string& AChartBaseURL,
                                   TFormCloseEvent AFormCloseEvent)
    : QWidget(AParent), FFormCloseEvent(std::move(AFormCloseEvent)), FChartBaseURL(AChartBaseURL) {
    if (AParent) {
        // Inside its panel the chart has no border and fills the panel.
        setWindowFlag(Qt::FramelessWindowHint);
        QLayout* panel = AParent->layout();
        if (!panel) {
            panel = new QVBoxLayout(AParent);
            panel->setContentsMargins(0, 0, 0, 0);
        }
        panel->addWidget(this);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FWebChartURL = WebChartURL(FChartBaseURL, Now(), QCoreApplication::arguments());
    try {
        FHost = MakePageHost(this);
    } catch (const std::exception& e) {
        LogException("TSimpleChartForm.CreateBrowser", e.what());
        FHost.reset();
    }
    FWebView2Enabled = FHost != nullptr;
    FWebView2RuntimeExecuted = !FWebView2Enabled;
    TStockChartFeed::THooks hooks;
    hooks.StockCode = [this] { return FStockCode; };
    hooks.StockItem = [this] { return FStockItem; };
    hooks.Showing = [this] { return isVisible(); };
    hooks.InSight = [this] { return FSight && FSight->InSight(); };
    hooks.DayCandles = [this](const std::string& ACode, const std::string& AName, const TJson& AJA) {
        if (ACode != FStockCode || !FStockItem) return;
        UpdateChartJA(ACode, AName, AJA);
    };
    hooks.UiSettings = [this] { return UiSettingsJA(); };
    // A busy stock trades many times a second; the page draws its last candle anew for each quote.
    hooks.Traded = [this] { SendQuoteSoon(); };
    hooks.CanReload = [this] { return IsValidStockCode(); };
    hooks.ReloadDelayMs = [this] { return ReloadDelayMs ? ReloadDelayMs() : 0; };
    hooks.Reload = [this] { ChangeStockCode(FStockCode, true); };
    hooks.StockItemChanged = [this](TItemChangeType AChangeType) {
        if (AChangeType == icRemove) ChangeStockCode("", false);
    };
    FFeed = std::make_unique<TStockChartFeed>(FHost.get(), std::move(hooks));
    // The chart takes no trades in while its window is covered or minimised, and the latest quote as
    // the window comes back into sight.
    FSight = std::make_unique<TWindowSight>(this, [this] {
        if (FFeed->TakeHeldTrade()) SendQuoteNow();
    });
    FQuoteTimer.setSingleShot(true);
    FQuoteTimer.setInterval(kQuoteMs);
    connect(&FQuoteTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(FQuotePending, false)) SendQuoteNow();
    });
    if (FHost) {
        layout->addWidget(FHost->Widget());
        FHost->OnWebMessage = [this](const std::string& AJson, bool AAsString) {
            WebMessageReceived(AJson, AAsString);
        };
    }
}

TSimpleChartForm::~TSimpleChartForm() {
    FQuoteTimer.stop();
    if (FHost) FHost->OnWebMessage = nullptr;
    FSight.reset();
    FFeed.reset();
}

std::string TSimpleChartForm::WebChartURL(const std::string& AChartBaseURL, TDateTime ANow,
                                          const QStringList& AArguments) {
    if (AArguments.size() >= 2 && AArguments.at(1).startsWith(QStringLiteral("http")))
        return AArguments.at(1).toStdString();
    return AChartBaseURL + "?ver=" + ChartPageVersion(ANow);
}

std::string TSimpleChartForm::DefaultChartBaseURL() {
    return "http://" + MySettings().ContentServer().Text() + kChartPagePath;
}

int TSimpleChartForm::RandomReloadDelayMs() {
    return ChartReloadDelayMs();
}

void TSimpleChartForm::ChangeStockCode(const std::string& AStockCode, bool AForce) {
    if (AStockCode == FStockCode && !AForce) return;
    const bool another = AStockCode != FStockCode;
    FStockItem = AStockCode.empty() ? nullptr : StockItems().Find(AStockCode);
    FStockCode = AStockCode;
    // The order screen names the new stock at once: the chart of the last one goes, and the page says it
    // waits until the new stock's candles come.
    if (another) {
        FStockCodeChart.clear();
        FFeed->Push().ChangeSubject();
    }
    if (FStockItem) InternalCheckRequest(AStockCode);
}

void TSimpleChartForm::InternalCheckRequest(const std::string& AItemId) {
    if (AItemId.empty()) return;
    // Through the windows' face: asked while the data server's link is down, the stock's data waits for
    // the link and comes once it is back, as every window's does; one that cannot wait is said.
    IScreenSession& session = ScreenSession();
    TServerRequestState state = session.RequestDayCandles(AItemId);
    static constexpr int kRequests[][2] = {{16, 20}, {39, 4},  {40, 5}, {100, 0},
                                           {102, 0}, {142, 0}, {144, 0}};
    for (const auto& request : kRequests)
        state = Worse(state, session.RequestDataItem(request[0], AItemId, request[1]));
    SayWhenNotSent(this, state);
}

std::optional<TJson> TSimpleChartForm::UiSettingsJA() const {
    const TJson& settings = MySettings().JO();
    auto it = settings.find(kChartUiKey);
    if (it == settings.end() || it->is_null()) return TJson::array();
    // Anything else than an array is handed on so that the builder logs it and leaves "UI" out.
    return *it;
}

void TSimpleChartForm::UpdateChartJA(const std::string& AStockCode, const std::string& AStockName,
                                     const TJson& AJA) {
    if (AStockCode != FStockCode) return;
    FStockCodeChart = AStockCode;
    ShowForm();
    if (AJA.is_null()) return;
    FFeed->SetChart(AStockCode, AStockName, AJA);
}

void TSimpleChartForm::CheckRealtimeChartJA(const std::string& AStockCode, const std::string&,
                                            const TJson& ADayCandleJA) {
    FFeed->SendLiveCandle(AStockCode, ADayCandleJA);
}

void TSimpleChartForm::SendNewHighPriceData(const std::string& AStockCode,
                                            const TNewHighPriceData& ANewHighPriceData) {
    FFeed->SendNewHighPriceData(AStockCode, ANewHighPriceData);
}

void TSimpleChartForm::SendNewHighPriceData(const std::string& AStockCode) {
    FFeed->SendNewHighPriceData(AStockCode);
}

void TSimpleChartForm::UpdateExtChart(const std::string& AStockCode,
                                      const std::vector<TExtChartValue>& AArrays) {
    FFeed->UpdateExtChart(AStockCode, AArrays);
}

void TSimpleChartForm::ProcessExtChartItem(const TExtChartValues& AData) {
    UpdateExtChart(AData.StockCode, AData.Arrays);
}

void TSimpleChartForm::LoadChart() {
    FFeed->Push().Push();
}

void TSimpleChartForm::LoadWebPageWebView2() {
    FFeed->Push().Navigate(FWebChartURL);
}

void TSimpleChartForm::App2Web(int ACmd, const std::string& AJsonText) {
    if (!FWebView2Enabled) return;
    FFeed->Push().Send(ACmd, AJsonText);
}

void TSimpleChartForm::App2Web(int ACmd, const TJson& AJO) {
    App2Web(ACmd, JsonToText(AJO));
}

void TSimpleChartForm::Clear() {
    FStockCode.clear();
    FStockItem.reset();
    FStockCodeChart.clear();
    FFeed->Push().ClearKept();
}

void TSimpleChartForm::ShowForm() {
    if (!isVisible()) show();
}

bool TSimpleChartForm::IsValidStockCode() const {
    return !FStockCode.empty() && !StockItems().StockName(FStockCode).empty();
}

bool TSimpleChartForm::IsRealtimeDataVisible(const std::string& AStockCode) const {
    return isVisible() && AStockCode == FStockCode && !FFeed->Push().ChartText().empty();
}

void TSimpleChartForm::SendQuoteSoon() {
    // A throttle, not a debounce: a stock that never pauses still reaches the page every kQuoteMs.
    if (FQuoteTimer.isActive()) {
        FQuotePending = true;
        return;
    }
    SendQuoteNow();
}

void TSimpleChartForm::SendQuoteNow() {
    FQuotePending = false;
    FFeed->SendQuote();
    FQuoteTimer.start();
}

void TSimpleChartForm::WebMessageReceived(const std::string& AJson, bool AAsString) {
    // A posted string is a JSON string, never an object, even when its text reads as one.
    if (AAsString) return;
    auto jo = chartpage::WebMessageObject(AJson);
    if (!jo) return;
    auto ui = chartpage::WebMessageArray(*jo, "UI");
    if (!ui) return;
    MySettings().ChartUIJA() = std::move(*ui);
}

void TSimpleChartForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    if (!AEvent->spontaneous()) LoadWebPageWebView2();
}

void TSimpleChartForm::closeEvent(QCloseEvent* AEvent) {
    // Closing hides the chart; it lives as long as its owner.
    AEvent->accept();
    hide();
}

}  // namespace varnok
