/*
 * Draws a treemap by handing JSON to a web page inside a Qt widget. ShowForm stores the parameters
 * and starts the navigation; when the page reports that it has loaded, the callback fills the
 * chart data, the tiles are built from it and a loadData script runs in the page. Clicks come back
 * as JSON messages carrying the same keys the tiles were given. A cover hides the page until
 * shortly after a load, and a failed load is tried again on a timer. Without a page host the form
 * still exists but shows only its cover.
 */
#include "charts/TreeMapChart.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/Utils.h"
#include "listscreens/StockThemeForm.h"
#include "uikit/ChartForms.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {

constexpr const char* kBackground = "#282D34";  // $00342D28

// A whole number of a computed value; none when it is not a number or lies beyond the 64-bit range.
std::optional<int64_t> Trunc64(double AValue) {
    if (!std::isfinite(AValue)) return std::nullopt;
    const double t = std::trunc(AValue);
    // The limit sits just under 2^63, about 9.22e18; casting a double beyond that range would be
    // undefined.
    if (t >= 9.2e18 || t <= -9.2e18) return std::nullopt;
    return static_cast<int64_t>(t);
}

// A rate or value cut to 2 decimals for the page; a value too large to cut goes as it is.
double Cut2(double AValue) {
    try {
        return TruncToDigits(AValue, 2);
    } catch (const std::exception&) {
        // JSON has no number for NaN or infinity, so when the cut throws on one of these the page
        // gets 0.
        return std::isfinite(AValue) ? AValue : 0.0;
    }
}

int JsonInt(const TJson& AObject, const char* AKey, int ADefault) {
    const auto it = AObject.find(AKey);
    if (it == AObject.end()) return ADefault;
    try {
        return JsonToInt(*it);
    } catch (const std::exception&) {
        return ADefault;
    }
}

std::string JsonText(const TJson& AObject, const char* AKey) {
    const auto it = AObject.find(AKey);
    if (it == AObject.end()) return {};
    try {
        return JsonToString(*it);
    } catch (const std::exception&) {
        return {};
    }
}

// A tile without a numeric size counts as zero, and an empty array gives true.
bool AllSizesZero(const TJson& ATiles) {
    for (const TJson& tile : ATiles) {
        const auto it = tile.find("size");
        if (it != tile.end() && it->is_number() && it->get<double>() != 0.0) return false;
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------------------------------------ chart data

void TTreeMapChartData::Clear() {
    FDic.clear();
    // The bounds start crossed, so a first value of 5 becomes both the minimum and the maximum. If
    // nothing is measured they stay crossed and their sum is 0, which sends StockSize to its
    // fallback.
    FMinValue = 2147483647.0;
    FMaxValue = -2147483647.0;
}

std::vector<TTreeMapChartItemData>& TTreeMapChartData::Group(const std::string& AGroupTitle) {
    // The first use of a title creates its group. The map sorts by title, so groups reach the page
    // in that order and not in the order the callback added them.
    return FDic[AGroupTitle];
}

void TTreeMapChartData::Widen(double AValue) {
    if (AValue < FMinValue) FMinValue = AValue;
    if (AValue > FMaxValue) FMaxValue = AValue;
}

void TTreeMapChartData::AddStockData(const std::string& AGroupTitle,
                                     const std::shared_ptr<TStockItem>& AStockItem) {
    TTreeMapChartItemData item;
    item.ChartType = TTreeMapChartType::ctStocks;
    item.Id = AGroupTitle;
    item.Name = AGroupTitle;
    item.StockItem = AStockItem;
    // These bounds are the scale StockSize later applies to every stock tile of the chart, across
    // all groups. A tile without a stock is kept but leaves them alone.
    if (AStockItem) Widen(AStockItem->ChangeRatePercnt());
    Group(AGroupTitle).push_back(std::move(item));
}

void TTreeMapChartData::AddVolumeData(const std::string& AGroupTitle,
                                      const std::shared_ptr<TStockItem>& AStockItem) {
    TTreeMapChartItemData item;
    item.ChartType = TTreeMapChartType::ctVolume;
    item.Id = AGroupTitle;
    item.Name = AGroupTitle;
    item.StockItem = AStockItem;
    // The bounds hold volumes here, not rates. TileObject does not use them for this type; it
    // takes the tile's size straight from the candle.
    if (AStockItem) Widen(static_cast<double>(AStockItem->Candle().V));
    Group(AGroupTitle).push_back(std::move(item));
}

void TTreeMapChartData::AddMarketCapData(const std::string& AGroupTitle,
                                         const std::shared_ptr<TStockItem>& AStockItem, uint64_t ASize) {
    TTreeMapChartItemData item;
    item.ChartType = TTreeMapChartType::ctMarketCap;
    item.Id = AGroupTitle;
    item.Name = AGroupTitle;
    item.StockItem = AStockItem;
    item.Value = AStockItem ? AStockItem->ChangeRatePercnt() : 0.0;
    item.Size = ASize;
    Widen(static_cast<double>(ASize));
    Group(AGroupTitle).push_back(std::move(item));
}

void TTreeMapChartData::AddThemeData(const std::string& AThemeId, const std::string& AThemeItemId,
                                     const std::string& AThemeNameForDisp, double AValue, uint64_t ASize,
                                     int ARank) {
    TTreeMapChartItemData item;
    item.ChartType = TTreeMapChartType::ctTheme;
    item.Id = AThemeId;
    // The cut counts bytes, and an id of 127 bytes or fewer passes whole. The group key below is
    // AThemeId, so entries with the same theme id share one group.
    item.ThemeItemId = AThemeItemId.substr(0, TTreeMapChartItemData::kMaxThemeItemIdLength);
    item.Name = AThemeNameForDisp;
    item.Value = AValue;
    item.Size = ASize;
    item.Rank = ARank;
    Widen(static_cast<double>(ASize));
    Group(AThemeId).push_back(std::move(item));
}

void TTreeMapChartData::Iterate(const TIter& AIter) const {
    const auto snapshot = FDic;
    for (const auto& [title, items] : snapshot) AIter(title, items);
}

// ------------------------------------------------------------------------------------------ the tree

uint64_t TTreeMapChartForm::StockSize(double AMinValue, double AMaxValue, double AChangeRate) {
    // The fallback shifts the rate so that a fall of 30 % still gets a size of 1: -30 gives 0 + 1,
    // and 5 gives 3500 + 1 = 3501. A rate that is not a number gives size 0.
    const std::optional<int64_t> fallback = Trunc64((AChangeRate + 30.0) * 100.0);
    if (!fallback) return 0;
    const int64_t f = *fallback + 1;
    // A size below zero (a fall beyond 30 %) would make the page's layout fail: such a tile gets none.
    const uint64_t fallbackSize = f > 0 ? static_cast<uint64_t>(f) : 0;
    // With bounds -10 and 20, d is 3000. A rate of 5 makes n 2500 and the size 83; the lowest
    // rate, -10, gives 33 and the highest, 20, gives 133, so even the weakest stock keeps a
    // visible area.
    const std::optional<int64_t> d = Trunc64((std::fabs(AMinValue) + AMaxValue) * 100.0);
    const std::optional<int64_t> n = Trunc64((2.0 * std::fabs(AMinValue) + AChangeRate) * 100.0);
    if (!d || !n) return fallbackSize;
    // When the bounds are equal and not positive, d is 0 and the ratio cannot be formed: a lone
    // stock at -5 has d = (5 - 5) * 100 and takes the fallback size 2501.
    if (*d > 0 && *n > 0) {
        const std::optional<int64_t> size =
            Trunc64(static_cast<double>(*n) / static_cast<double>(*d) * 100.0);
        return size && *size > 0 ? static_cast<uint64_t>(*size) : 0;
    }
    return fallbackSize;
}

TJson TTreeMapChartForm::TileObject(const TTreeMapChartItemData& AItem, const TTreeMapChartData& AData) {
    TJson tile = TJson::object();
    // The nt value tells the levels apart: 0 for the root, 1 for a group, 2 for a tile.
    // TileClicked accepts only 2, and reads ct, id, tid and sc under the names set here, so a
    // renamed key must change in both places.
    tile["nt"] = 2;
    if (AItem.ChartType == TTreeMapChartType::ctTheme) {
        tile["ct"] = static_cast<int>(AItem.ChartType);
        tile["name"] = AItem.Name;
        tile["n"] = AItem.Name;
        tile["tid"] = AItem.ThemeItemId;
        tile["id"] = AItem.Id;
        tile["value"] = Cut2(AItem.Value);
        tile["size"] = static_cast<double>(AItem.Size);
        tile["rank"] = AItem.Rank;
        return tile;
    }
    // Without a stock the tile holds nothing but nt. Having no size, it counts as zero in
    // AllSizesZero.
    if (!AItem.StockItem) return tile;
    // Change and rate come from one copy of the record, so the arrow and the percentage of a tile
    // belong to the same state of the stock.
    const TStockData data = AItem.StockItem->StockData();
    const TCandle candle = AItem.StockItem->Candle();
    const int32_t change = data.Change();
    const double rate = data.ChangeRate();
    const std::string name = AItem.StockItem->StockName();
    tile["ct"] = static_cast<int>(AItem.ChartType);
    tile["name"] = name;
    tile["n"] = name;
    tile["sc"] = AItem.StockItem->StockCode();
    tile["c"] = candle.C;
    tile["ch"] = change;
    tile["chs"] = change > 0 ? "▲" : change < 0 ? "▼" : "";
    tile["cr"] = Cut2(rate);
    tile["value"] = Cut2(rate);
    double size = 0;
    switch (AItem.ChartType) {
        case TTreeMapChartType::ctVolume:
            size = static_cast<double>(candle.V);
            break;
        case TTreeMapChartType::ctMarketCap:
            size = static_cast<double>(AItem.Size);
            break;
        // Only ctStocks is meant to arrive here with a size of its own still to be worked out;
        // theme tiles returned above.
        default:
            size = static_cast<double>(StockSize(AData.MinValue(), AData.MaxValue(), rate));
            break;
    }
    tile["size"] = size;
    tile["v"] = static_cast<double>(candle.V);
    return tile;
}

// A single chart puts all tiles directly under the root and drops the group titles. A multi chart
// adds a level: root, then one named group per title, then its tiles.
TJson TTreeMapChartForm::BuildChartTree(const TTreeMapChartParams& AParams, TTreeMapChartData& AData) {
    const bool single = AParams.ChartGroupType == TTreeMapChartGroupType::gtSingle;
    TJson root = TJson::object();
    root["id"] = AParams.ChartId;
    root["name"] = AParams.ChartTitle;
    root["nt"] = 0;
    if (single) root["ct"] = static_cast<int>(AParams.ChartType);
    // Clearing first keeps the previous load's tiles and bounds out of this one.
    AData.Clear();
    // MaxCount is only passed on; the number of tiles is up to the callback, as nothing here trims
    // them.
    if (AParams.Callback) AParams.Callback(AData, AParams.MaxCount);
    TJson children = TJson::array();
    // Tiles are built only after the callback has returned, because a stock's size depends on the
    // final bounds of the whole chart.
    AData.Iterate([&](const std::string& ATitle, const std::vector<TTreeMapChartItemData>& AItems) {
        TJson tiles = TJson::array();
        for (const auto& item : AItems) tiles.push_back(TileObject(item, AData));
        if (single) {
            for (auto& tile : tiles) children.push_back(std::move(tile));
            return;
        }
        // A group with nothing to size keeps its name but loses its tiles, so the page has no zero
        // total to divide into areas.
        if (AllSizesZero(tiles)) tiles = TJson::array();
        TJson group = TJson::object();
        group["name"] = ATitle;
        group["nt"] = 1;
        group["children"] = std::move(tiles);
        children.push_back(std::move(group));
    });
    // For a single chart the test runs once over all groups together, so one sized tile is enough
    // to keep the zero-sized ones too.
    if (single && AllSizesZero(children)) children = TJson::array();
    root["children"] = std::move(children);
    return TJson::array({std::move(root)});
}

std::string TTreeMapChartForm::LoadDataScript(const std::string& ATreeText, const std::string& AOptionsText) {
    // Each text goes as a string literal of its own, escaped: a name with a quote or a backslash
    // must neither end the string nor change it.
    return "loadData(" + JsonToText(TJson(ATreeText)) + ", " + JsonToText(TJson(AOptionsText)) + ");";
}

std::string TTreeMapChartForm::PageURL(const std::string& AChartId, TDateTime ANow) {
    const TDateTimeParts p = DecodeDateTime(ANow);
    // The stamp runs down to the millisecond, so a later navigation gets a different address and a
    // cached copy under the old one is not reused.
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.MilliSecond);
    // Encoding keeps a character such as & or # in the id from ending the chart parameter early.
    const QByteArray id = QUrl::toPercentEncoding(QString::fromStdString(AChartId));
    return "http://" + MySettings().ContentServer().Text() + kTreeMapPagePath + "?chart=" + id.toStdString() +
           "&ts=" + stamp;
}

std::optional<TTreeMapPageMessage> TTreeMapChartForm::ParsePageMessage(const std::string& AText) {
    const TJson jo = TryParseJson(AText);
    if (jo.is_discarded() || !jo.is_object()) return std::nullopt;
    TTreeMapPageMessage message;
    // A missing or unreadable kind becomes 0, which WebMessageReceived ignores.
    message.Kind = JsonInt(jo, "c", 0);
    const auto d = jo.find("d");
    if (d != jo.end() && d->is_object()) message.D = *d;
    return message;
}

// ------------------------------------------------------------------------------------------ the form

TTreeMapChartForm::TTreeMapChartForm(QWidget* AParent) : QWidget(AParent) {
    setObjectName("TreeMapChartForm");
    resize(836, 525);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("TTreeMapChartForm { background: %1; }").arg(kBackground));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A host that cannot be made is logged and does not stop the window: FHost stays null, and
    // Navigate and LoadChartData return early on that.
    try {
        FHost = MakePageHost(this);
    } catch (const std::exception& e) {
        LogException("TTreeMapChartForm.CreateBrowser", e.what());
        FHost.reset();
    }
    FWebView2Enabled = FHost != nullptr;
    if (FHost) {
        layout->addWidget(FHost->Widget());
        // Both handlers capture this, so the destructor has to clear them before the host goes.
        FHost->OnLoaded = [this](bool AOk) { PageLoaded(AOk); };
        FHost->OnWebMessage = [this](const std::string& AJson, bool) { WebMessageReceived(AJson); };
    }

    FCoverPanel = new QWidget(this);
    FCoverPanel->setObjectName("CoverPanel");
    FCoverPanel->setAttribute(Qt::WA_StyledBackground, true);
    FCoverPanel->setStyleSheet(QStringLiteral("#CoverPanel { background: %1; }").arg(kBackground));
    // A still sign, not an animation: eight charts animating at once keep a board's window repainting,
    // and where the window is composited in software that starves the pages that are loading.
    FActivityIndicator = new QLabel(QStringLiteral("불러오는 중…"), FCoverPanel);
    FActivityIndicator->setObjectName("ActivityIndicator");
    FActivityIndicator->setAlignment(Qt::AlignCenter);
    FActivityIndicator->setStyleSheet("color: #adb5bd; font-size: 13px;");
    FActivityIndicator->setFixedSize(160, 24);

    FPopupClosePanel = new QWidget(this);
    FPopupClosePanel->setObjectName("PopupClosePanel");
    FPopupClosePanel->setFixedSize(20, 20);
    FPopupCloseButton = new QPushButton(QStringLiteral("×"), FPopupClosePanel);
    FPopupCloseButton->setObjectName("PopupCloseButton");
    FPopupCloseButton->setGeometry(0, 0, 20, 20);
    FPopupClosePanel->hide();
    // Reports the chart's title through the same event as a click on the page's header; hiding or
    // closing anything is left to the owner's handler.
    connect(FPopupCloseButton, &QPushButton::clicked, this, [this] {
        if (FOnTitleClick) FOnTitleClick(FParams.ChartTitle);
    });

    FHideCoverTimer.setSingleShot(true);
    FHideCoverTimer.setInterval(kHideCoverMs);
    connect(&FHideCoverTimer, &QTimer::timeout, this, [this] { FCoverPanel->hide(); });
    // One shot per failed load: PageLoaded starts it again after each failure, so a navigation is
    // never issued while the last one is still waiting for its result.
    FLoadPageTimer.setSingleShot(true);
    FLoadPageTimer.setInterval(kLoadPageMs);
    connect(&FLoadPageTimer, &QTimer::timeout, this, [this] { Navigate(); });
    PlaceCover();
}

// The order matters: timers and handlers are silenced before the host is destroyed, so nothing
// raised during its teardown calls into this form. The host also goes before QWidget's destructor
// deletes the remaining child widgets.
TTreeMapChartForm::~TTreeMapChartForm() {
    FHideCoverTimer.stop();
    FLoadPageTimer.stop();
    if (FHost) {
        FHost->OnLoaded = nullptr;
        FHost->OnWebMessage = nullptr;
    }
    FHost.reset();
}

void TTreeMapChartForm::ShowForm(const TTreeMapChartParams& AParams,
                                 TTreeMapChartTitleClickEvent ATitleClickEvent,
                                 TTreeMapChartStockClickEvent AStockClickEvent) {
    // Stored before the visibility check, so a chart already showing takes the new parameters too;
    // its page is not reloaded and sees them with the next LoadChartData.
    FParams = AParams;
    if (isVisible()) {
        raise();
        return;
    }
    FOnTitleClick = std::move(ATitleClickEvent);
    FOnStockClick = std::move(AStockClickEvent);
    setWindowTitle(QString::fromStdString(FParams.ChartId));
    // Navigates on the first call only. Hiding the form and showing it again keeps the page, and
    // the address keeps the chart id it was built with. FParams must be set by now, since PageURL
    // reads it.
    if (!FWebView2Init) {
        FWebView2Init = true;
        Navigate();
    }
    show();
}

void TTreeMapChartForm::ShowForm(TTreeMapChartType AChartType, const std::string& AChartId,
                                 const std::string& AChartTitle, TTreeMapChartGroupType AChartGroupType,
                                 int AMaxCount, TTreeMapChartCallback ACallback,
                                 TTreeMapChartTitleClickEvent ATitleClickEvent,
                                 TTreeMapChartStockClickEvent AStockClickEvent) {
    TTreeMapChartParams params;
    params.ChartType = AChartType;
    params.ChartId = AChartId;
    params.ChartTitle = AChartTitle;
    params.ChartGroupType = AChartGroupType;
    params.MaxCount = AMaxCount;
    params.Callback = std::move(ACallback);
    params.IsPopupMode = false;
    ShowForm(params, std::move(ATitleClickEvent), std::move(AStockClickEvent));
}

void TTreeMapChartForm::Navigate() {
    // Without a browser nothing can load: the cover stays up and nothing is sent.
    if (!FHost) return;
    FPageAddress = PageURL(FParams.ChartId, Now());
    FHost->Navigate(FPageAddress);
}

void TTreeMapChartForm::PageLoaded(bool AOk) {
    MyLogEx().Info("TreeMapChart|page " + std::string(AOk ? "loaded|" : "load failed|") + FPageAddress, "");
    // Set before LoadChartData, which does nothing while this is false. FShowsData drops back
    // because a freshly loaded page holds no tiles yet.
    FWebView2PageLoaded = AOk;
    FShowsData = false;
    if (!AOk) {
        // Navigates again after kLoadPageMs and repeats for as long as loads fail, each time with
        // a new address. The cover's hide timer is not started on this path.
        FLoadPageTimer.start();
        return;
    }
    LoadChartData();
    // Gives the page kHideCoverMs to draw the data before the cover goes.
    FHideCoverTimer.start();
}

void TTreeMapChartForm::LoadChartData() {
    // An owner may call this at any time; before the page has loaded the call is simply dropped,
    // and PageLoaded makes its own.
    if (!FHost || !FWebView2PageLoaded || !FParams.Callback) return;
    try {
        const TJson tree = BuildChartTree(FParams, FChartData);
        const TJson options = TJson{{"ct", static_cast<int>(FParams.ChartType)}};
        FLastScript = LoadDataScript(JsonToText(tree), JsonToText(options));
        FHost->RunScript(FLastScript);
        // Once true it stays true until the next page load, even if a later tree is empty. It is
        // set after RunScript, so an exception on the way leaves it unchanged.
        FShowsData = FShowsData || FChartData.GroupCount() > 0;
    } catch (const std::exception& e) {
        LogException("TTreeMapChartForm.LoadChartData", e.what());
    }
}

bool TTreeMapChartForm::CoverVisible() const {
    // Tells whether the cover is up within the form, even while the form itself is hidden;
    // isVisible would then be false.
    return FCoverPanel->isVisibleTo(this);
}

void TTreeMapChartForm::WebMessageReceived(const std::string& AText) {
    try {
        const std::optional<TTreeMapPageMessage> message = ParsePageMessage(AText);
        if (!message) return;
        // Kind 1 is a tile click and kind 2 a header click; other kinds are ignored. Exceptions
        // from the handlers end in the log below and do not reach the host.
        if (message->Kind == 1) {
            TileClicked(message->D);
        } else if (message->Kind == 2) {
            const std::string name = JsonText(message->D, "name");
            MyDebug().DebugOutput("HeaderClick!|%s", {name}, false);
            if (FOnTitleClick) FOnTitleClick(name);
        }
    } catch (const std::exception& e) {
        LogException("TTreeMapChartForm.WebMessageReceived", e.what());
    }
}

void TTreeMapChartForm::TileClicked(const TJson& ATile) {
    // The default -1 matches no level, so a message without nt is dropped; ct below works the same
    // way.
    if (JsonInt(ATile, "nt", -1) != 2) return;
    const int ct = JsonInt(ATile, "ct", -1);
    if (ct == static_cast<int>(TTreeMapChartType::ctTheme)) {
        const std::string id = JsonText(ATile, "id");
        if (id.empty()) return;
        StockThemeFormCore().ShowForm(id, JsonText(ATile, "tid"));
        return;
    }
    // These are ctStocks, ctVolume and ctMarketCap, the types whose tiles carry a stock code in
    // sc.
    if (ct != 0 && ct != 2 && ct != 3) return;
    const std::string code = JsonText(ATile, "sc");
    // The code comes from the page, so it must name a stock known here before any handler sees it.
    if (code.empty() || !StockItems().StockItem(code)) return;
    // An owner's handler replaces the default chart window; it does not run in addition to it.
    if (FOnStockClick)
        FOnStockClick(code);
    else
        ShowChartForm(code);
}

void TTreeMapChartForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    FCoverPanel->show();
    FCoverPanel->raise();
    PlaceCover();
    // Each showing puts the cover back up. With the page already loaded no further PageLoaded is
    // due, so the timer must start here or the cover would stay.
    if (FWebView2PageLoaded) FHideCoverTimer.start();
}

void TTreeMapChartForm::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    PlaceCover();
}

void TTreeMapChartForm::PlaceCover() {
    // At 836 by 525 the 160 by 24 label lands at 338, 250, and the 20 wide close panel at x 816.
    FCoverPanel->setGeometry(rect());
    FActivityIndicator->move((FCoverPanel->width() - FActivityIndicator->width()) / 2,
                             (FCoverPanel->height() - FActivityIndicator->height()) / 2);
    FPopupClosePanel->move(width() - FPopupClosePanel->width(), 0);
    // Raised last, since showEvent lifts the cover to the top just before this runs and would bury
    // the panel.
    FPopupClosePanel->raise();
}

}  // namespace varnok
