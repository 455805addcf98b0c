/*
 * Builds a board window of treemap charts, picks and orders the entries each chart draws, and lays
 * an enlarged chart or a countdown over the grid. Each grid chart gets a static callback that
 * reads a store or theme group, sorts it and adds entries up to a stop position. A timer started
 * on show reloads the charts while the board is in sight, and a change held meanwhile is loaded on
 * return. The enlarged chart reuses the grid chart's parameters, found by title, so titles and
 * dictionary must change together. The two overlays share one dimming panel, which is lifted only
 * when neither is showing.
 */
#include "charts/TreeMapCharts.h"

#include <strings.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "datastore/DataItems.h"
#include "datastore/LogicItems.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "datastore/StockThemes.h"
#include "foundation/GlobalData.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/NotSentWords.h"
#include "itemlists/MarketFactLists.h"
#include "sessions/ScreenSession.h"
#include "uikit/ChartForms.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

constexpr const char* kBackground = "#282D34";  // $00342D28
// Stem of the object name, the settings key and the catalogue's saved name. Changing it cuts the
// board off from positions and window sets already stored.
constexpr const char* kFormName = "TreeMapChartsForm";
constexpr const char* kCountDownTag = "카운트다운";

// The table is indexed by the enum's integer value, so its order has to follow TMarketTimeType. A
// negative value turns into a huge size_t and falls through to "mtUnknown" like any other value
// past the end.
const char* MarketTimeTypeName(TMarketTimeType AType) {
    static const char* const names[] = {"mtUndefined", "mtPreOpen10", "mtPreOpen05", "mtPreDH",
                                        "mtOpen",      "mtAfterDH",   "mtClose",     "mtEtc1",
                                        "mtEtc2",      "mtEtc3",      "mtEtc4"};
    const auto index = static_cast<size_t>(AType);
    return index < std::size(names) ? names[index] : "mtUnknown";
}

// A theme chart's title: its group's name; before the themes arrive a group has none, and the id keeps
// the four titles apart, as the enlarged view finds a chart by its title.
std::string ThemeChartTitle(const std::string& AThemesId) {
    const std::string name = StockThemesCore().StockThemesName(AThemesId);
    return name.empty() ? AThemesId : name;
}

std::string DateTimeText(TDateTime AValue) {
    const TDateTimeParts p = DecodeDateTime(AValue);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
    return text;
}

// Builds one log line of fields parted by "|". A market time that fails to turn into JSON is
// written as "[]", so the failure costs the log its details but not the line, and does not reach
// the countdown code that called it.
std::string CountDownLine(const char* AHead, TMarketTimeType AType, TDateTime AServerTime,
                          const TMarketTimeData& AData) {
    std::string data;
    try {
        data = AData.ToJsonText(true);
    } catch (const std::exception&) {
        data = "[]";
    }
    return std::string(AHead) + "|TimeTypeName=" + MarketTimeTypeName(AType) +
           "|TimeType=" + std::to_string(static_cast<int>(AType)) +
           "|ServerTime=" + DateTimeText(AServerTime) + "|TimeData=" + data;
}

// The line goes out twice, once with an empty last argument and once under kCountDownTag.
void WriteCountDownLog(const std::string& ALine) {
    MyDebug().DebugOutput(ALine, false, true, "");
    MyDebug().DebugOutput(ALine, false, true, kCountDownTag);
}

// The walk of a callback: an entry that was added stops the walk when its position (counted from 0 over
// every entry visited, added or not) is AMaxCount - 1 or more.
template <class TEntry>
void WalkWithStopRule(const std::vector<TEntry>& AEntries, int AMaxCount,
                      const std::function<bool(const TEntry&)>& AAdd) {
    for (size_t i = 0; i < AEntries.size(); ++i) {
        // With AMaxCount 14 and no refusals, position 13 is the 14th entry added and ends the
        // walk. If position 3 was refused, the walk still ends at 13 with 13 added; if 13 itself
        // was refused, it goes on to the next entry that is accepted. A count of 0 or less still
        // lets one entry in. The 64-bit arithmetic keeps AMaxCount - 1 from overflowing.
        if (AAdd(AEntries[i]) && static_cast<int64_t>(i) >= static_cast<int64_t>(AMaxCount) - 1) break;
    }
}

// Codes of a store's entries.
template <class TStore>
std::vector<std::string> CodesOf(const TStore& AStore) {
    // The keys are copied out first, so sorting and stock lookups run after Iterate has returned
    // and not inside its callback.
    std::vector<std::string> codes;
    AStore.Iterate([&](const auto& AItem, bool&) { codes.push_back(AItem->Data().Key()); });
    return codes;
}

// Sort orders, named by their keys in turn: GetCR or volume from high to low, then market cap from
// low to high where Cap is named, then the stock code value from low to high.
enum class TStockOrder { CRCode, CRCapCode, VolCapCode };

// Sorts in place by keys read once per code before sorting. Reading the live items inside the
// comparison could give two answers for one stock if a value moved meanwhile, and std::stable_sort
// needs a consistent order.
void SortCodes(std::vector<std::string>& ACodes, TStockOrder AOrder) {
    const TStockItems& items = StockItems();
    struct TKey {
        std::string Code;
        double First;
        uint64_t Cap;
        int CodeValue;
    };
    std::vector<TKey> keys;
    keys.reserve(ACodes.size());
    for (const auto& code : ACodes) {
        // Volume and GetCR share one double field so that a single comparison serves all three
        // orders. Whole volumes stay exact up to 2^53.
        const double first =
            AOrder == TStockOrder::VolCapCode ? static_cast<double>(items.GetVol(code)) : items.GetCR(code);
        // CRCode sets each cap to 0, so the cap comparison below ties every time and the code
        // value decides.
        const uint64_t cap = AOrder == TStockOrder::CRCode ? 0 : items.GetStockMarketCap(code);
        keys.push_back({code, first, cap, items.GetStockCodeValue(code)});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const TKey& A, const TKey& B) {
        if (A.First != B.First) return A.First > B.First;
        // Among equals the smaller company comes first: with the same GetCR and caps of 300 and
        // 900, the 300 leads. This is the reverse of the direction used for the first key.
        if (A.Cap != B.Cap) return A.Cap < B.Cap;
        return A.CodeValue < B.CodeValue;
    });
    for (size_t i = 0; i < keys.size(); ++i) ACodes[i] = keys[i].Code;
}

// Takes the codes by value because SortCodes reorders them in place. AVolume picks which kind of
// entry is added and has no effect on the order, so a caller has to pass a matching AOrder.
void AddStocks(std::vector<std::string> ACodes, TStockOrder AOrder, TTreeMapChartData& D, int N,
               const std::string& ATitle, bool AVolume) {
    SortCodes(ACodes, AOrder);
    WalkWithStopRule<std::string>(ACodes, N, [&](const std::string& ACode) {
        const auto item = StockItems().StockItem(ACode);
        // A code without a stock item gets no tile, but its position still counts towards the
        // stop, so the chart may end up with fewer than N tiles.
        if (!item) return false;
        if (AVolume)
            D.AddVolumeData(ATitle, item);
        else
            D.AddStockData(ATitle, item);
        return true;
    });
}

// Works in two walks over the same sorted entries: the first totals the caps, the second turns
// each cap into a share of that total. Equal caps are ordered by stock code value.
void AddMarketCaps(TTopMarketCapItems& AStore, TTreeMapChartData& D, int N, const std::string& ATitle) {
    struct TEntry {
        std::string Code;
        uint64_t MarketCap;
        int CodeValue;
    };
    std::vector<TEntry> entries;
    AStore.Iterate([&](const auto& AItem, bool&) {
        const TTopMarketCapData& data = AItem->Data();
        entries.push_back({data.StockCode, data.MarketCap, StockItems().GetStockCodeValue(data.StockCode)});
    });
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) {
        if (A.MarketCap != B.MarketCap) return A.MarketCap > B.MarketCap;
        return A.CodeValue < B.CodeValue;
    });
    // The shares are of the listed total of the stocks that get a tile.
    double sum = 0;
    // This walk has to skip and stop exactly as the next one does. If the two rules drifted apart,
    // the total would cover other stocks than those shown and the shares would no longer fit the
    // tiles.
    WalkWithStopRule<TEntry>(entries, N, [&](const TEntry& AEntry) {
        if (!StockItems().StockItem(AEntry.Code)) return false;
        sum += static_cast<double>(AEntry.MarketCap);
        return true;
    });
    WalkWithStopRule<TEntry>(entries, N, [&](const TEntry& AEntry) {
        const auto item = StockItems().StockItem(AEntry.Code);
        if (!item) return false;
        // Shares are in ten-thousandths, cut down to whole numbers: three equal caps get 3333
        // each, 9999 together. A total of 0 gives share 0, which avoids a division by zero whose
        // result could not be converted to an integer.
        const double share =
            sum > 0 ? std::trunc(static_cast<double>(AEntry.MarketCap) / sum * 10000.0) : 0.0;
        D.AddMarketCapData(ATitle, item, static_cast<uint64_t>(share));
        return true;
    });
}

}  // namespace

// ------------------------------------------------------------------------------------------ callbacks

void TTreeMapChartsForm::GetSPCallback(TTreeMapChartData& D, int N) {
    // CRCode leaves market cap out of the tie-break, unlike the other change-ordered lists below.
    AddStocks(CodesOf(SPLogicItems()), TStockOrder::CRCode, D, N, "수급포착", false);
}

void TTreeMapChartsForm::GetVPCallback(TTreeMapChartData& D, int N) {
    AddStocks(CodesOf(VPLogicItems()), TStockOrder::CRCapCode, D, N, "차트포착", false);
}

void TTreeMapChartsForm::GetCRRankCallback(TTreeMapChartData& D, int N) {
    AddStocks(CodesOf(CRRankLogicItems()), TStockOrder::CRCapCode, D, N, "상승률 상위", false);
}

void TTreeMapChartsForm::GetVolRankCallback(TTreeMapChartData& D, int N) {
    // The volume order goes together with the true flag, which adds the tiles through
    // AddVolumeData; AddCharts gives this chart the type ctVolume to match.
    AddStocks(CodesOf(VolRankLogicItems()), TStockOrder::VolCapCode, D, N, "거래량 상위", true);
}

void TTreeMapChartsForm::GetMarketCapKospiCallback(TTreeMapChartData& D, int N) {
    AddMarketCaps(TopMarketCapItemsKospi(), D, N, "코스피 시가총액 상위");
}

void TTreeMapChartsForm::GetMarketCapKosdaqCallback(TTreeMapChartData& D, int N) {
    AddMarketCaps(TopMarketCapItemsKosdaq(), D, N, "코스닥 시가총액 상위");
}

// "AB(C)" becomes "AB<br>(C)", while "AB(C" comes back unchanged. Only the presence of both
// brackets is checked, not their order, and a name that begins with "(" begins with a line break.
std::string TTreeMapChartsForm::ThemeNameForDisp(const std::string& AThemeId) {
    if (AThemeId.find('(') == std::string::npos || AThemeId.find(')') == std::string::npos) return AThemeId;
    std::string name;
    for (char c : AThemeId) {
        if (c == '(') name += "<br>";
        name += c;
    }
    return name;
}

// Fills D with the themes of one group, highest change rate first. An unknown group id leaves D
// untouched, so the chart simply has no entries until the group exists.
void TTreeMapChartsForm::GetThemeCallback(const std::string& AThemesId, TTreeMapChartData& D, int N) {
    const auto group = StockThemesCore().Item(AThemesId);
    if (!group) return;
    std::vector<std::shared_ptr<TStockTheme>> themes;
    group->Iterate([&](const std::shared_ptr<TStockTheme>& ATheme) {
        if (ATheme && !ATheme->IsRemoved()) themes.push_back(ATheme);
    });
    struct TEntry {
        std::shared_ptr<TStockTheme> Theme;
        double Rate;
    };
    std::vector<TEntry> entries;
    // The rate is read once per theme, so the sort and the value given to the chart agree even if
    // the theme changes afterwards.
    for (auto& theme : themes) entries.push_back({theme, theme->ChangeRatePercnt()});
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) {
        if (A.Rate != B.Rate) return A.Rate > B.Rate;
        // Equal rates are ordered by id without regard to ASCII case. Ids that differ only in case
        // compare equal and keep the group's order, because the sort is stable.
        return strcasecmp(A.Theme->Id().c_str(), B.Theme->Id().c_str()) < 0;
    });
    WalkWithStopRule<TEntry>(entries, N, [&](const TEntry& AEntry) {
        const auto& theme = AEntry.Theme;
        // Two rates are handed over: the one sorted by and the theme's separate treemap value.
        // They come from different methods, so one must not be put in the other's place. Each
        // theme is accepted, so N = 7 gives the first seven.
        D.AddThemeData(theme->ThemesId(), theme->Id(), ThemeNameForDisp(theme->Id()), AEntry.Rate,
                       theme->ChangeRatePercntForTreemap(), theme->Rank());
        return true;
    });
}

// ------------------------------------------------------------------------------------------ the board

TTreeMapChartsForm::TTreeMapChartsForm(QWidget* AOwner, const std::string& AKey)
    : TTreeMapChartsForm(AOwner, AKey == "B" ? TTreeMapChartsType::tmTypeB : TTreeMapChartsType::tmTypeA) {}

TTreeMapChartsForm::TTreeMapChartsForm(QWidget* AOwner, TTreeMapChartsType ATreeMapChartsType)
    : QWidget(AOwner, Qt::Window), FTreeMapChartsType(ATreeMapChartsType) {
    FDisableEvents = true;
    setObjectName(QString::fromStdString(std::string(kFormName) + "_" + TypeSuffix()));
    setProperty("TreeMapChartsTypeSuffix", QString::fromStdString(TypeSuffix()));
    // Closing the window destroys the form, which is why its size, position and settings are saved
    // in the destructor.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(kBackground));
    setPalette(pal);
    // The default size is set before the stored one is loaded, so that the load can replace it and
    // not the other way round.
    resize(1249, 836);
    BuildLayout();
    CreateActions();
    RegisterForm(this);
    TFormSizePos::LoadFormSizePos(this, FormName(), &MySettings().FormsJO(), false, false);
    setWindowTitle(QString::fromStdString("증시전광판" + TypeSuffix() + "-Varnok "));

    FAutoChartDataLoadTimer.setInterval(kAutoChartDataLoadMs);
    // FSight is created only further down, but this handler cannot run before then: the timer is
    // first started in showEvent.
    connect(&FAutoChartDataLoadTimer, &QTimer::timeout, this, [this] {
        if (FSight->InSight()) {
            LoadAllCharts();
            return;
        }
        // Out of sight only a change waits: a chart whose page has not shown its data yet (its list came
        // after the page's load) takes its tree, so that the board opened behind other windows is drawn
        // by the time it is seen.
        FChartsHeld = true;
        for (TTreeMapChartForm* chart : FFormList)
            if (!chart->ShowsData()) chart->LoadChartData();
    });
    // The held flag is cleared before loading, so one return to sight causes one reload however
    // many ticks were missed.
    FSight = std::make_unique<TWindowSight>(this, [this] {
        if (std::exchange(FChartsHeld, false)) LoadAllCharts();
    });
    FCountDownTimer.setInterval(kCountDownMs);
    connect(&FCountDownTimer, &QTimer::timeout, this, [this] { DisplayCountDown(); });

    // The panels have to exist by now, since charts are added to the grid panel. The two calls
    // after it bring the overlays to their hidden state, and HideCountDown writes a log line even
    // here.
    AddCharts();
    ClosePopupChart();
    HideCountDown();
    // These handlers capture the bare this pointer, so the subscriptions must not outlive the
    // form; the destructor drops them first.
    FSubscriptions.push_back(Subscribe<TMsgCheDataRemote>(
        [this](const void*, const TMsgCheDataRemote&) { FLastCheTimeStamp = Now(); }));
    FSubscriptions.push_back(Subscribe<TMsgMarketTimeType>(
        [this](const void*, const TMsgMarketTimeType& AMessage) { MarketTimeTypeReceived(AMessage); }));
    FSubscriptions.push_back(Subscribe<TMsgStockThemesLoaded>(
        [this](const void*, const TMsgStockThemesLoaded&) { RetitleThemeCharts(); }));
    FDisableEvents = false;
}

// Whatever can call back into the form is cut off first: messages, the reload timer, the sight
// watcher, then the event filters. HideCountDown needs the child panels, which still exist here
// because QWidget's own destructor deletes them later.
TTreeMapChartsForm::~TTreeMapChartsForm() {
    FSubscriptions.clear();
    FAutoChartDataLoadTimer.stop();
    FSight.reset();
    qApp->removeEventFilter(this);
    FChartFormGridPanel->removeEventFilter(this);
    FDimPanel->removeEventFilter(this);
    HideCountDown();
    // An exception leaving a destructor would end the program, so a failed save is logged and the
    // form still goes away.
    try {
        TFormSizePos::SaveFormSizePos(this, FormName(), &MySettings().FormsJO());
        MySettings().SaveToFile();
    } catch (const std::exception& e) {
        LogException("TTreeMapChartsForm.Destroy", e.what());
    }
}

std::string TTreeMapChartsForm::TypeSuffix() const {
    return FTreeMapChartsType == TTreeMapChartsType::tmTypeB ? "B" : "A";
}

// This key has no underscore, "TreeMapChartsFormA", unlike the object name "TreeMapChartsForm_A".
// Loading and saving the position both use it and have to stay the same.
std::string TTreeMapChartsForm::FormName() const {
    return kFormName + TypeSuffix();
}

// Only the grid panel is in the root layout. The dim, popup and countdown panels are plain
// children that PlacePanels positions by hand, which lets them lie over the grid instead of taking
// space from it.
void TTreeMapChartsForm::BuildLayout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    FChartFormGridPanel = new QWidget(this);
    FChartFormGridPanel->setObjectName("ChartFormGridPanel");
    auto* grid = new QGridLayout(FChartFormGridPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // Equal stretch keeps all eight cells the same share of the board whatever the charts
    // themselves ask for.
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
    for (int r = 0; r < 2; ++r) grid->setRowStretch(r, 1);
    FChartFormGridPanel->installEventFilter(this);
    root->addWidget(FChartFormGridPanel);

    // Dims the board while the enlarged chart or the countdown is over it.
    FDimPanel = new QWidget(this);
    FDimPanel->setObjectName("DimPanel");
    FDimPanel->setAttribute(Qt::WA_StyledBackground, true);
    FDimPanel->setStyleSheet("#DimPanel { background: rgba(20, 22, 26, 200); }");
    FDimPanel->installEventFilter(this);
    FDimPanel->hide();

    FPopupBasePanel = new QWidget(this);
    FPopupBasePanel->setObjectName("PopupBasePanel");
    FPopupBasePanel->setAttribute(Qt::WA_StyledBackground, true);
    FPopupBasePanel->setStyleSheet(
        QStringLiteral("#PopupBasePanel { background: %1; border: 1px solid #5c636e; }").arg(kBackground));
    auto* popupLayout = new QVBoxLayout(FPopupBasePanel);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    // Sits outside the popup's layout so that it can float over the enlarged chart's corner.
    FPopupClosePanel = new QWidget(FPopupBasePanel);
    FPopupClosePanel->setObjectName("PopupClosePanel");
    FPopupClosePanel->setFixedSize(20, 20);
    FPopupCloseButton = new QPushButton(QStringLiteral("×"), FPopupClosePanel);
    FPopupCloseButton->setObjectName("PopupCloseButton");
    FPopupCloseButton->setGeometry(0, 0, 20, 20);
    connect(FPopupCloseButton, &QPushButton::clicked, this, [this] { ClosePopupChart(); });
    FPopupBasePanel->hide();

    FCountDownPanel = new QWidget(this);
    FCountDownPanel->setObjectName("CountDownPanel");
    FCountDownPanel->setAttribute(Qt::WA_StyledBackground, true);
    FCountDownPanel->setStyleSheet(
        "#CountDownPanel { background: #1f2329; border: 2px solid #5c636e; border-radius: 8px; }"
        "QLabel { color: #f1f3f5; }"
        "#HourLabel, #MinuteLabel, #SecondLabel, .colon { font-size: 96px; font-weight: bold; }"
        "#MessageLabel { font-size: 30px; font-weight: bold; color: #ffd43b; }"
        "#DateLabel { font-size: 18px; color: #ced4da; }"
        ".unit { font-size: 14px; color: #868e96; }");
    // The size is set once; PlacePanels only moves this panel and never resizes it.
    FCountDownPanel->resize(649, 436);
    auto* cd = new QVBoxLayout(FCountDownPanel);
    cd->setContentsMargins(24, 16, 16, 24);
    auto* top = new QHBoxLayout();
    FDateLabel = new QLabel(QStringLiteral("날짜"), FCountDownPanel);
    FDateLabel->setObjectName("DateLabel");
    FCountDownCloseButton = new QPushButton(QStringLiteral("×"), FCountDownPanel);
    FCountDownCloseButton->setObjectName("CountDownCloseButton");
    FCountDownCloseButton->setFixedSize(28, 28);
    connect(FCountDownCloseButton, &QPushButton::clicked, this, [this] { HideCountDown(); });
    top->addWidget(FDateLabel, 1);
    top->addWidget(FCountDownCloseButton);
    cd->addLayout(top);
    FMessageLabel = new QLabel(QStringLiteral("장시작"), FCountDownPanel);
    FMessageLabel->setObjectName("MessageLabel");
    FMessageLabel->setAlignment(Qt::AlignCenter);
    cd->addWidget(FMessageLabel);
    auto* digits = new QGridLayout();
    // The object names given here are what the "#HourLabel" style rules above match, so a rename
    // has to be made in both places.
    const auto bigLabel = [&](const char* AName) {
        auto* label = new QLabel(QStringLiteral("00"), FCountDownPanel);
        label->setObjectName(AName);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    const auto colon = [&] {
        auto* label = new QLabel(QStringLiteral(":"), FCountDownPanel);
        // The ".colon" and ".unit" style rules match this dynamic "class" property, not a C++
        // class.
        label->setProperty("class", "colon");
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    const auto unit = [&](const char* AText) {
        auto* label = new QLabel(QString::fromUtf8(AText), FCountDownPanel);
        label->setProperty("class", "unit");
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    FHourLabel = bigLabel("HourLabel");
    FMinuteLabel = bigLabel("MinuteLabel");
    FSecondLabel = bigLabel("SecondLabel");
    digits->addWidget(FHourLabel, 0, 0);
    digits->addWidget(colon(), 0, 1);
    digits->addWidget(FMinuteLabel, 0, 2);
    digits->addWidget(colon(), 0, 3);
    digits->addWidget(FSecondLabel, 0, 4);
    digits->addWidget(unit("HOURS"), 1, 0);
    digits->addWidget(unit("MINUTES"), 1, 2);
    digits->addWidget(unit("SECONDS"), 1, 4);
    cd->addLayout(digits, 1);
    FCountDownPanel->hide();
}

// The actions appear in no menu here; addAction on the window is what makes their shortcuts work,
// and only while this window is active.
void TTreeMapChartsForm::CreateActions() {
    const auto add = [this](const char* AName, const char* ACaption, QKeySequence AKey,
                            std::function<void()> AHandler) {
        auto* action = new QAction(QString::fromUtf8(ACaption), this);
        action->setObjectName(AName);
        action->setShortcut(AKey);
        action->setShortcutContext(Qt::WindowShortcut);
        // An action with a null handler is left unconnected, because calling an empty
        // std::function would throw std::bad_function_call.
        if (AHandler) connect(action, &QAction::triggered, this, [AHandler] { AHandler(); });
        addAction(action);
        return action;
    };
    FToggleFullScreenAction =
        add("acToggleFullScreen", "풀스크린", QKeySequence(Qt::Key_F11), [this] { ToggleFullScreen(); });
    add("acForceNormalScreen", "보통 화면으로 전환", QKeySequence(Qt::Key_F12),
        [this] { ForceNormalScreen(); });
    // Starts at 300 seconds, shown as 00:05:00, and takes the local clock for the date line. The
    // next action does the same with 600 seconds.
    add("acShowCountDown20", "", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11),
        [this] { ShowCountDown("장 시작 준비", 300, Now()); });
    add("acShowCountDown60", "acShowCountDown60", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12),
        [this] { ShowCountDown("개장 전입니다.", 600, Now()); });
    add("acHideCountDown", "", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10), nullptr);
}

// The cell follows from the number of charts already added, so call order is board order: the
// sixth chart has index 5 and lands in row 1, column 1.
void TTreeMapChartsForm::AddChartForm(TTreeMapChartType AChartType, const std::string& AChartId,
                                      const std::string& AChartTitle, int AMaxCount,
                                      TTreeMapChartCallback ACallback) {
    auto* chart = new TTreeMapChartForm(FChartFormGridPanel);
    const int index = static_cast<int>(FFormList.size());
    static_cast<QGridLayout*>(FChartFormGridPanel->layout())->addWidget(chart, index / 4, index % 4);
    chart->ShowForm(
        AChartType, AChartId, AChartTitle, TTreeMapChartGroupType::gtSingle, AMaxCount, std::move(ACallback),
        [this](const std::string& ATitle) { ShowPopupChart(ATitle); }, nullptr);
    FFormList.push_back(chart);
    // Stored after ShowForm, because the chart's own parameters are copied. The title is the key,
    // so two charts with one title would share an entry and a header click could enlarge only the
    // later one.
    FChartTitleParamDic[chart->Params().ChartTitle] = chart->Params();
}

// The first four charts fill the top row and the four theme charts the bottom one. Only the first
// two depend on the board type.
void TTreeMapChartsForm::AddCharts() {
    if (FTreeMapChartsType == TTreeMapChartsType::tmTypeA) {
        AddChartForm(TTreeMapChartType::ctStocks, "수급포착", "수급포착", 14, &GetSPCallback);
        AddChartForm(TTreeMapChartType::ctStocks, "차트포착", "차트포착", 14, &GetVPCallback);
    } else {
        AddChartForm(TTreeMapChartType::ctStocks, "코스피 시가총액 상위", "코스피 시가총액 상위", 14,
                     &GetMarketCapKospiCallback);
        AddChartForm(TTreeMapChartType::ctStocks, "코스닥 시가총액 상위", "코스닥 시가총액 상위", 14,
                     &GetMarketCapKosdaqCallback);
    }
    AddChartForm(TTreeMapChartType::ctStocks, "상승률 상위", "상승률 상위", 14, &GetCRRankCallback);
    AddChartForm(TTreeMapChartType::ctVolume, "거래량 상위", "거래량 상위", 14, &GetVolRankCallback);
    for (int i = 1; i <= 4; ++i) {
        // The callback captures the id by value, since this string is gone at the end of each pass
        // while the chart goes on calling.
        const std::string id = "theme" + std::to_string(i);
        AddChartForm(TTreeMapChartType::ctTheme, id, ThemeChartTitle(id), 7,
                     [id](TTreeMapChartData& D, int N) { GetThemeCallback(id, D, N); });
    }
}

void TTreeMapChartsForm::RetitleThemeCharts() {
    for (TTreeMapChartForm* chart : FFormList) {
        if (chart->Params().ChartType != TTreeMapChartType::ctTheme) continue;
        const std::string title = ThemeChartTitle(chart->Params().ChartId);
        // A copy is needed, not a reference: SetChartTitle changes the title, and the old one is
        // the key to erase. Left behind, that key would still open the chart under a name no
        // header shows.
        const std::string old = chart->Params().ChartTitle;
        if (title == old) continue;
        FChartTitleParamDic.erase(old);
        chart->SetChartTitle(title);
        FChartTitleParamDic[title] = chart->Params();
        // The enlarged chart is matched by id because its title is the very thing that changed. It
        // has to follow, or the next header click would not be recognised as the same chart and
        // would not close it.
        if (FPopupChartForm && FPopupChartForm->Params().ChartId == chart->Params().ChartId)
            FPopupChartForm->SetChartTitle(title);
    }
}

void TTreeMapChartsForm::ShowForm() {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
}

void TTreeMapChartsForm::LoadAllCharts() {
    for (TTreeMapChartForm* chart : FFormList) chart->LoadChartData();
    // A failure in the enlarged chart is logged and goes no further, so it does not break out of
    // the timer tick. It is loaded last, after the grid charts have their data.
    if (FPopupChartForm) {
        try {
            FPopupChartForm->LoadChartData();
        } catch (const std::exception& e) {
            LogException("TTreeMapChartsForm.PopupChart", e.what());
        }
    }
}

// isVisibleTo asks whether the panel would show if the board did. isVisible would answer false
// while the board itself is hidden, and the dimming decisions would then be wrong.
bool TTreeMapChartsForm::PopupVisible() const {
    return FPopupBasePanel->isVisibleTo(this);
}

bool TTreeMapChartsForm::CountDownVisible() const {
    return FCountDownPanel->isVisibleTo(this);
}

// Disabling the grid keeps its charts from taking input under an overlay. The dim panel is raised
// above all its siblings, so a caller has to raise its own panel afterwards or it would be dimmed
// too.
void TTreeMapChartsForm::SetGridTranslucent(bool AOn) {
    FGridTranslucent = AOn;
    FChartFormGridPanel->setEnabled(!AOn);
    FDimPanel->setVisible(AOn);
    if (AOn) FDimPanel->raise();
}

void TTreeMapChartsForm::ShowPopupChart(const std::string& ATitle) {
    MyDebug().DebugOutput("트리맵차트|헤더클릭|ID=%s", {ATitle}, false);
    const auto it = FChartTitleParamDic.find(ATitle);
    // A title the dictionary does not hold opens nothing; this is what happens if a title changes
    // without its key.
    if (it == FChartTitleParamDic.end()) return;
    FPopupChartForm.Get([this] {
        auto* popup = new TTreeMapChartForm(FPopupBasePanel);
        FPopupBasePanel->layout()->addWidget(popup);
        return popup;
    });
    // The same title closes the view only if it is really showing. A different title goes on below
    // and reuses the open panel for the other chart.
    if (PopupVisible() && FPopupChartForm->isVisibleTo(FPopupBasePanel) &&
        FPopupChartForm->Params().ChartTitle == ATitle) {
        ClosePopupChart();
        return;
    }
    // Works on a copy, so the larger count and the popup flag do not reach the entry the grid
    // chart is found by. Stocks go from 14 to 30 entries and themes from 7 to 14.
    TTreeMapChartParams params = it->second;
    params.MaxCount = params.ChartType == TTreeMapChartType::ctTheme ? kPopupThemeCount : kPopupStockCount;
    params.IsPopupMode = true;
    FPopupChartForm->ShowForm(
        params, [this](const std::string& AClicked) { ShowPopupChart(AClicked); },
        [](const std::string& AStockCode) { ShowChartForm(AStockCode); });
    SetGridTranslucent(true);
    FPopupBasePanel->show();
    FPopupBasePanel->raise();
    // The close button's panel was created before the chart, so without this raise the chart would
    // cover it.
    FPopupClosePanel->raise();
    FPopupChartForm->LoadChartData();
    // Watching the whole application is how presses outside the popup are noticed. Qt moves a
    // filter that is already installed instead of adding it twice, so switching from chart to
    // chart does not stack filters.
    qApp->installEventFilter(this);
}

void TTreeMapChartsForm::ClosePopupChart() {
    qApp->removeEventFilter(this);
    // The countdown uses the same dimming, so it stays on while the countdown is up; HideCountDown
    // makes the mirror check.
    if (!CountDownVisible()) SetGridTranslucent(false);
    FPopupBasePanel->hide();
    // The close may come from the enlarged chart's own page message: it goes once that returns.
    FPopupChartForm.FreeLater();
}

// The window state changes only once control is back in the event loop, as showEvent calls this
// while the window is still being shown. Visibility is checked again then, because showFullScreen
// and showNormal would bring a hidden board back up.
void TTreeMapChartsForm::ApplyFullScreen(bool AOn) {
    QPointer<TTreeMapChartsForm> self(this);
    if (AOn) {
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible()) self->showFullScreen();
        });
    } else {
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible()) self->showNormal();
        });
    }
}

void TTreeMapChartsForm::ToggleFullScreen() {
    const TDateTime now = Now();
    // TDateTime counts days, so 86400000 turns the difference into milliseconds; half a second
    // gives 500 and is ignored. An ignored press does not move the stored time, so holding F11
    // down toggles about once a second. Zero means no toggle yet.
    if (FLastFullScreenTime != 0 && (now - FLastFullScreenTime) * 86400000.0 < kFullScreenToggleMs) return;
    FLastFullScreenTime = now;
    TMySettings& settings = MySettings();
    // Flips the stored setting, not the window's present state. The setting has no board letter in
    // it, so both boards read the same one when shown.
    settings.SetIsTreemapChartFormFulllscreen(!settings.IsTreemapChartFormFulllscreen());
    settings.SaveToFile();
    ApplyFullScreen(settings.IsTreemapChartFormFulllscreen());
}

void TTreeMapChartsForm::ForceNormalScreen() {
    MySettings().SetIsTreemapChartFormFulllscreen(false);
    MySettings().SaveToFile();
    ApplyFullScreen(false);
}

// Starts a countdown for the two pre-open types and hides it for any other. The count comes from
// the server's time and not the local clock, and a repeated message restarts it at the fresh
// value, which corrects any drift of the timer.
void TTreeMapChartsForm::MarketTimeTypeReceived(const TMsgMarketTimeType& AMessage) {
    const auto secondsToOpen = [&]() -> int64_t {
        // Dropping the whole days leaves the time of day, so the two times compare even if their
        // dates differ. Opening 09:00:00 and server 08:50:30 give 570 seconds. The small amount
        // added before rounding down keeps 600 from becoming 599 through floating-point error.
        const double open = AMessage.MarketTimeData.OpenTime - std::floor(AMessage.MarketTimeData.OpenTime);
        const double server = AMessage.ServerTime - std::floor(AMessage.ServerTime);
        // Whole seconds; a server time past the opening gives a negative count and no countdown.
        return static_cast<int64_t>(std::floor((open - server) * 86400.0 + 1e-6));
    };
    const char* message = nullptr;
    // The limits are ten and five minutes plus one second of slack.
    int64_t limit = 0;
    if (AMessage.MarketTimeType == TMarketTimeType::mtPreOpen10) {
        message = "개장 전입니다.";
        limit = 601;
    } else if (AMessage.MarketTimeType == TMarketTimeType::mtPreOpen05) {
        message = "장 시작 준비";
        limit = 301;
    } else {
        HideCountDown();
        return;
    }
    const int64_t seconds = secondsToOpen();
    // Out of range leaves everything as it is: a countdown already running goes on. The check for
    // a negative value also has to come before the cast to unsigned, which would turn -1 into a
    // huge count.
    if (seconds < 0 || seconds > limit) return;
    ShowCountDown(message, static_cast<unsigned>(seconds), AMessage.ServerTime);
    WriteCountDownLog(
        CountDownLine("카운트다운", AMessage.MarketTimeType, AMessage.ServerTime, AMessage.MarketTimeData));
}

void TTreeMapChartsForm::ShowCountDown(const std::string& AMessage, unsigned ASeconds, TDateTime ADate) {
    const TDateTimeParts p = DecodeDateTime(ADate);
    FDateLabel->setText(QStringLiteral("%1년 %2월 %3일").arg(p.Year).arg(p.Month).arg(p.Day));
    FMessageLabel->setText(QString::fromStdString(AMessage));
    FCountdownSecs = ASeconds;
    // start() also restarts a running timer, so the first tick comes a full second after the value
    // DisplayCountDown shows at the end of this method.
    FCountDownTimer.start();
    SetGridTranslucent(true);
    FCountDownPanel->show();
    FCountDownPanel->raise();
    PlacePanels();
    DisplayCountDown();
}

void TTreeMapChartsForm::DisplayCountDown() {
    // Reaching 0 hides the panel, so 00:00:01 is the last value seen and 00:00:00 is not
    // displayed. A countdown started with 0 seconds closes at once. The test also keeps the
    // unsigned decrement below from wrapping round.
    if (FCountdownSecs == 0) {
        HideCountDown();
        return;
    }
    const auto two = [](unsigned AValue) {
        return QStringLiteral("%1").arg(AValue, 2, 10, QLatin1Char('0'));
    };
    // 570 seconds show as 00, 09 and 30. Numbers are padded to two digits but not cut, so 100
    // hours or more would show in full.
    FHourLabel->setText(two(FCountdownSecs / 3600));
    FMinuteLabel->setText(two(FCountdownSecs / 60 % 60));
    FSecondLabel->setText(two(FCountdownSecs % 60));
    // Counts down after drawing, so FCountdownSecs holds the value for the next tick, one less
    // than the labels show.
    --FCountdownSecs;
}

// May be called with no countdown up, and logs a line each time. The logged market time comes from
// GlobalData, as there is no message at hand here.
void TTreeMapChartsForm::HideCountDown() {
    if (!PopupVisible()) SetGridTranslucent(false);
    FCountDownPanel->hide();
    FCountDownTimer.stop();
    const TGlobalData& global = GlobalData();
    WriteCountDownLog(CountDownLine("카운트다운|감추기", global.MarketTimeType(),
                                    global.MarketTimeServerTime(), global.MarketTimeData()));
}

void TTreeMapChartsForm::PlacePanels() {
    const QRect r = rect();
    FDimPanel->setGeometry(r);
    // At 1249 x 836 the margin is 836 / 20 = 41, the popup is 1167 x 754, the close panel sits at
    // x 1145, and the countdown's top left corner is at 300, 200.
    const int margin = std::min(r.width(), r.height()) / 20;
    FPopupBasePanel->setGeometry(r.adjusted(margin, margin, -margin, -margin));
    // Uses the popup's new width, so it has to follow the setGeometry above.
    FPopupClosePanel->move(FPopupBasePanel->width() - FPopupClosePanel->width() - 2, 2);
    FCountDownPanel->move((r.width() - FCountDownPanel->width()) / 2,
                          (r.height() - FCountDownPanel->height()) / 2);
}

void TTreeMapChartsForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    PlacePanels();
    FAutoChartDataLoadTimer.start();
    if (MySettings().IsTreemapChartFormFulllscreen()) ApplyFullScreen(true);
    // Asked on each show, so a board opened shortly before the opening need not wait for the next
    // change of market time type to start its countdown.
    SayWhenNotSent(this, ScreenSession().RequestMarketTimeType());
}

void TTreeMapChartsForm::closeEvent(QCloseEvent* AEvent) {
    // Qt deletes a closed window later from the event loop; stopping the timer here prevents
    // another reload in between.
    FAutoChartDataLoadTimer.stop();
    QWidget::closeEvent(AEvent);
}

void TTreeMapChartsForm::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    PlacePanels();
}

void TTreeMapChartsForm::keyPressEvent(QKeyEvent* AEvent) {
    // Escape can close both overlays in one press: closing the popup keeps the dimming for the
    // countdown, and HideCountDown then finds no popup and lifts it. The key is consumed even when
    // neither is open.
    if (AEvent->key() == Qt::Key_Escape) {
        if (PopupVisible()) ClosePopupChart();
        if (CountDownVisible()) HideCountDown();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

bool TTreeMapChartsForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (!FPopupBasePanel) return QWidget::eventFilter(AWatched, AEvent);  // still being built
    // A press on the dimmed area closes the popup and is consumed, so it does nothing else.
    if ((AWatched == FChartFormGridPanel || AWatched == FDimPanel) &&
        AEvent->type() == QEvent::MouseButtonPress && PopupVisible()) {
        ClosePopupChart();
        return true;
    }
    // The grid and dim panels keep their filters all the time, so this ends the work for their
    // events while no popup is open.
    if (!PopupVisible()) return QWidget::eventFilter(AWatched, AEvent);
    const QPoint global = QCursor::pos();
    // Both the popup's rectangle and the points tested against it are in screen coordinates, since
    // the watched object may be any widget or window of the application.
    const QRect popup(FPopupBasePanel->mapToGlobal(QPoint(0, 0)), FPopupBasePanel->size());
    if (AEvent->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(AEvent);
        const QPoint at = mouse->globalPosition().toPoint();
        if (mouse->button() == Qt::LeftButton && !popup.contains(at)) {
            // The close is queued, not done here, so that the press still reaches its target
            // before the popup is taken down. The QPointer covers a board destroyed before the
            // queue runs.
            QTimer::singleShot(0, this, [self = QPointer<TTreeMapChartsForm>(this)] {
                if (self) self->ClosePopupChart();
            });
        }
    } else if (AEvent->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape && !popup.contains(global)) {
        QTimer::singleShot(0, this, [self = QPointer<TTreeMapChartsForm>(this)] {
            if (self) self->ClosePopupChart();
        });
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// ------------------------------------------------------------------------------------------ catalogue

void AddTreeMapChartsRows(TFormCatalogue& ACatalogue) {
    // One row per board: the bar opens each on its own and the saved window set names each in full
    // ("TreeMapChartsForm_A"); both boards live in one holder under their type's letter.
    for (const char* letter : {"A", "B"}) {
        // The row's lambdas copy this string, as they are called after the loop has ended. The
        // saved name built from it has to equal the object name set in the form's constructor.
        const std::string key = letter;
        ACatalogue.Add(KeyFormRow<TTreeMapChartsForm>(
            TFormRow{.Action = "acShowTreeMapChart" + key,
                     .Caption = "증시전광판" + key,
                     .SavedName = std::string(kFormName) + "_" + key},
            key,
            [key] {
                return KeyedForm<TTreeMapChartsForm>(key,
                                                     [key] { return new TTreeMapChartsForm(nullptr, key); });
            },
            [](TTreeMapChartsForm* AForm) { AForm->ShowForm(); }));
    }
}

}  // namespace varnok
