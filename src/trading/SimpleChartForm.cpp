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
#include "sessions/ProtoClient.h"
#include "webview/ChartPayloads.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {

constexpr const char* kChartUiKey = "ChartUI";

std::string VersionText(TDateTime ANow) {
    const TDateTimeParts p = DecodeDateTime(ANow);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return text;
}

}  // namespace

TSimpleChartForm::TSimpleChartForm(QWidget* AParent, const std::string& AChartBaseURL,
                                   TFormCloseEvent AFormCloseEvent, TProtoRequests* ARequests)
    : QWidget(AParent),
      FFormCloseEvent(std::move(AFormCloseEvent)),
      FRequests(ARequests ? ARequests : &ProtoClient()),
      FChartBaseURL(AChartBaseURL) {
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
    FPush = std::make_unique<TChartPagePush>(FHost.get());
    FPush->Companions.push_back({chartpage::kCmdNewHigh, [this] { return NewHighText(); }});
    FPush->Companions.push_back({chartpage::kCmdStockInfo, [this] { return StockInfoText(); }});
    if (FHost) {
        layout->addWidget(FHost->Widget());
        FHost->OnWebMessage = [this](const std::string& AJson, bool AAsString) {
            WebMessageReceived(AJson, AAsString);
        };
    }
    Subscribe();
}

TSimpleChartForm::~TSimpleChartForm() {
    FSubscriptions.clear();
    if (FHost) FHost->OnWebMessage = nullptr;
    FPush.reset();
}

std::string TSimpleChartForm::WebChartURL(const std::string& AChartBaseURL, TDateTime ANow,
                                          const QStringList& AArguments) {
    if (AArguments.size() >= 2 && AArguments.at(1).startsWith(QStringLiteral("http")))
        return AArguments.at(1).toStdString();
    return AChartBaseURL + "?ver=" + VersionText(ANow);
}

std::string TSimpleChartForm::DefaultChartBaseURL() {
    return "http://" + MySettings().ContentServer().Text() + kChartPagePath;
}

int TSimpleChartForm::RandomReloadDelayMs() {
    return ChartReloadDelayMs();
}

void TSimpleChartForm::Subscribe() {
    FSubscriptions.push_back(
        varnok::Subscribe<TMsgDayCandles>([this](const void*, const TMsgDayCandles& AMsg) {
            if (AMsg.StockCode != FStockCode || !FStockItem) return;
            UpdateChartJA(AMsg.StockCode, AMsg.StockName, AMsg.DayCandlesJA);
        }));
    FSubscriptions.push_back(
        varnok::Subscribe<TMsgCheDataRemote>([this](const void*, const TMsgCheDataRemote& AMsg) {
            if (!isVisible() || FStockCode.empty() || AMsg.Value().SC != FStockCode) return;
            auto item = StockItems().Find(FStockCode);
            if (!item) return;
            CheckRealtimeChartJA(FStockCode, item->StockName(), item->LastDayCandle().ToChartJA());
        }));
    FSubscriptions.push_back(
        varnok::Subscribe<TMsgNewHighPriceData>([this](const void*, const TMsgNewHighPriceData& AMsg) {
            if (FStockCode.empty() || AMsg.StockCode != FStockCode) return;
            SendNewHighPriceData(AMsg.StockCode, AMsg.NewHighPriceData);
        }));
    FSubscriptions.push_back(varnok::Subscribe<TMsgExtChartItemReceived>(
        [this](const void*, const TMsgExtChartItemReceived& AMsg) {
            if (!isVisible()) return;
            ProcessExtChartItem(AMsg.Value());
        }));
    FSubscriptions.push_back(varnok::Subscribe<TMsgClearData>([this](const void*, const TMsgClearData&) {
        if (!IsValidStockCode() || !isVisible()) return;
        std::weak_ptr<const void> alive = FAlive;
        AsyncCallEx(ReloadDelayMs ? ReloadDelayMs() : 0, alive,
                    [this] { ChangeStockCode(FStockCode, true); });
    }));
    FSubscriptions.push_back(
        varnok::Subscribe<TMsgStockItemChange>([this](const void*, const TMsgStockItemChange& AMsg) {
            if (AMsg.ChangeType != icRemove || !FStockItem || AMsg.StockItem != FStockItem) return;
            ChangeStockCode("", false);
        }));
}

void TSimpleChartForm::ChangeStockCode(const std::string& AStockCode, bool AForce) {
    if (AStockCode == FStockCode && !AForce) return;
    FStockItem = AStockCode.empty() ? nullptr : StockItems().Find(AStockCode);
    FStockCode = AStockCode;
    if (FStockItem) InternalCheckRequest(AStockCode);
}

void TSimpleChartForm::InternalCheckRequest(const std::string& AItemId) {
    if (AItemId.empty()) return;
    FRequests->SendReqDayCandles(AItemId);
    static constexpr int kRequests[][2] = {{16, 20}, {39, 4},  {40, 5}, {100, 0},
                                           {102, 0}, {142, 0}, {144, 0}};
    for (const auto& request : kRequests) FRequests->SendReqDataItem(request[0], AItemId, request[1]);
}

const TJson* TSimpleChartForm::UiSettingsJA() const {
    static const TJson kNone = TJson::array();
    const TJson& settings = MySettings().JO();
    auto it = settings.find(kChartUiKey);
    if (it == settings.end() || it->is_null()) return &kNone;
    // Anything else than an array is handed on so that the builder logs it and leaves "UI" out.
    return &*it;
}

void TSimpleChartForm::UpdateChartJA(const std::string& AStockCode, const std::string& AStockName,
                                     const TJson& AJA) {
    if (AStockCode != FStockCode) return;
    FStockCodeChart = AStockCode;
    ShowForm();
    if (AJA.is_null()) return;
    auto item = StockItems().Find(AStockCode);
    const TNewHighPriceData newHigh = item ? item->NewHighPriceData() : TNewHighPriceData();
    const TJson jo =
        chartpage::StockChartJO(AStockCode, AStockName, AJA, item ? &newHigh : nullptr, UiSettingsJA());
    FPush->SetChart(JsonToText(jo));
}

void TSimpleChartForm::CheckRealtimeChartJA(const std::string& AStockCode, const std::string&,
                                            const TJson& ADayCandleJA) {
    auto jo = chartpage::LiveCandleJO(AStockCode, ADayCandleJA);
    if (!jo || !FWebView2Enabled || !FPush->PageLoaded()) return;
    App2Web(chartpage::kCmdLiveCandle, *jo);
}

void TSimpleChartForm::SendNewHighPriceData(const std::string& AStockCode,
                                            const TNewHighPriceData& ANewHighPriceData) {
    auto jo = chartpage::NewHighJO(AStockCode, &ANewHighPriceData);
    if (!jo || !FPush->PageLoaded()) return;
    App2Web(chartpage::kCmdNewHigh, *jo);
}

void TSimpleChartForm::SendNewHighPriceData(const std::string& AStockCode) {
    const std::string text = NewHighText();
    if (AStockCode != FStockCode || text.empty() || !FPush->PageLoaded()) return;
    App2Web(chartpage::kCmdNewHigh, text);
}

std::string TSimpleChartForm::NewHighText() const {
    auto item = FStockCode.empty() ? nullptr : StockItems().Find(FStockCode);
    if (!item) return {};
    const TNewHighPriceData data = item->NewHighPriceData();
    auto jo = chartpage::NewHighJO(FStockCode, &data);
    return jo ? JsonToText(*jo) : std::string();
}

std::string TSimpleChartForm::StockInfoText() const {
    return JsonToText(chartpage::StockInfoJO(FStockCode, FStockItem.get()));
}

void TSimpleChartForm::UpdateExtChart(const std::string& AStockCode,
                                      const std::vector<TExtChartValue>& AArrays) {
    if (AStockCode.empty() || AStockCode != FStockCode) return;
    const std::string name = StockItems().StockName(AStockCode);
    const TJson jo = chartpage::ExtChartJO(AStockCode, name, AArrays);
    const std::string text = JsonToText(jo);
    MyDebug().DebugOutput(
        Format("차트|기타차트|%s|%s|Count=%d|%s",
               {AStockCode, name, static_cast<int>(AArrays.size()), JsonExcerpt(jo["+"], 255)}),
        false, true, "기타차트");
    FPush->SetExtChart(text);
}

void TSimpleChartForm::ProcessExtChartItem(const TExtChartValues& AData) {
    UpdateExtChart(AData.StockCode, AData.Arrays);
}

void TSimpleChartForm::LoadChart() {
    FPush->Push();
}

void TSimpleChartForm::LoadWebPageWebView2() {
    FPush->Navigate(FWebChartURL);
}

void TSimpleChartForm::App2Web(int ACmd, const std::string& AJsonText) {
    if (!FWebView2Enabled) return;
    FPush->Send(ACmd, AJsonText);
}

void TSimpleChartForm::App2Web(int ACmd, const TJson& AJO) {
    App2Web(ACmd, JsonToText(AJO));
}

void TSimpleChartForm::Clear() {
    FStockCode.clear();
    FStockItem.reset();
    FStockCodeChart.clear();
    FPush->ClearKept();
}

void TSimpleChartForm::ShowForm() {
    if (!isVisible()) show();
}

bool TSimpleChartForm::IsValidStockCode() const {
    return !FStockCode.empty() && !StockItems().StockName(FStockCode).empty();
}

bool TSimpleChartForm::IsRealtimeDataVisible(const std::string& AStockCode) const {
    return isVisible() && AStockCode == FStockCode && !FPush->ChartText().empty();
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
