/*
 * Builds and feeds the quote side of a stock screen: price title, company line, order-book header,
 * quote grid, expected-match panel, connection labels and the execution-strength bar. The
 * constructor creates the widgets under the caller's parent, and the accessors hand the panels
 * out. After that the caller pushes data in through the Update and Clear methods, which write
 * straight into the labels. The title's price columns have two writers, the trade item when there
 * is one and otherwise the stock's candle, so the caller's AHasTradeItem flag decides who fills
 * them. The bar is driven by ticks and falls back to 0 on a timer, while clicks on price labels
 * travel out through OnPriceLabelClick.
 */
#include "trading/TorvQuoteView.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "broker/LibTypes.h"
#include "broker/TradeItems.h"
#include "datastore/StockItem.h"
#include "foundation/Core.h"
#include "foundation/Format.h"
#include "uikit/Colors.h"
#include "uikit/DisplayHelpers.h"

namespace varnok {

namespace {

// End of the bar's scale. Positions above it can occur: they paint as a full bar, but have no band
// colour.
constexpr int kCheSpectrumMax = 150;
// A tick that comes sooner than this after the last counted one leaves the bar alone, so a burst
// of ticks does not make it flicker.
constexpr int kCheSpectrumGateMs = 250;
constexpr int kCheSpectrumResetMs = 500;
// The order book's arrows: a softer red and blue than the label helpers' own.
constexpr TColor kArrowUpColor = 0x004A4AFF;
// Colours are written 0x00BBGGRR, the low byte being red: this one is blue FF, green 7C, red 18.
constexpr TColor kArrowDownColor = 0x00FF7C18;
constexpr TColor kCaptionColor = 0x00666666;
constexpr TColor kConnLostColor = 0x004A4AFF;

// Narrow UTF-8 literals, so they have to pass through Q() before a label can show them.
const char* const kDisconnectedText = "OpenApi 연결이 끊어졌습니다.";
const char* const kConnectedText = "연결되었습니다.";
const char* const kExpectedCheText = "예상 체결";

// fromStdString reads the bytes as UTF-8, which the Korean texts here depend on.
QString Q(const std::string& AText) {
    return QString::fromStdString(AText);
}

// setColor without a colour group sets the role for the active, inactive and disabled states
// alike, so a label coloured here does not turn grey when it is disabled.
void SetFontColor(QWidget* AWidget, TColor AColor) {
    QPalette p = AWidget->palette();
    p.setColor(QPalette::WindowText, ToQColor(AColor));
    AWidget->setPalette(p);
}

// Changes a copy of the widget's current font, so the family and other attributes stay as they
// were.
void SetFont(QWidget* AWidget, int APointSize, bool ABold) {
    QFont f = AWidget->font();
    f.setPointSize(APointSize);
    f.setBold(ABold);
    AWidget->setFont(f);
}

// A price or a volume: thousands separators, no decimals.
void ShowAmount(QLabel* ALabel, int AUpDownType, double AValue) {
    SetUpDownLabelValue(ALabel, AUpDownType, 0, false, true, "", false, false, AValue);
}

// A rate: two decimals, "%", a "+" before a rise.
void ShowRate(QLabel* ALabel, int AUpDownType, double AValue) {
    SetUpDownLabelValue(ALabel, AUpDownType, 2, false, true, "%", true, false, AValue);
}

// A ratio of the company line: two decimals and "%", black.
void ShowRatio(QLabel* ALabel, double AValue) {
    SetUpDownLabelValue(ALabel, kUnchanged, 2, false, true, "%", false, false, AValue);
}

// Comparing first spares the label a repaint and a new layout pass when an update brings the same
// text.
void ShowText(QLabel* ALabel, const QString& AText) {
    if (ALabel->text() != AText) ALabel->setText(AText);
}

// The price labels hand their text to the order panels when clicked with the left button.
class TPriceLabelClicks final : public QObject {
  public:
    // The callback gets the label's text exactly as displayed, thousands separators included, so
    // the receiver has to strip them before it reads a number.
    TPriceLabelClicks(QObject* AParent, std::function<void(const QString&)> AOnClick)
        : QObject(AParent), FOnClick(std::move(AOnClick)) {}

    // The label is not owned. Qt drops the filter by itself when either object is destroyed, so
    // there is no matching call to stop watching.
    void Watch(QLabel* ALabel) {
        ALabel->setCursor(Qt::PointingHandCursor);
        ALabel->installEventFilter(this);
    }

  protected:
    // Acts on the release and checks that the pointer is still inside the label, so a user can
    // press, drag off and let go without choosing a price. The cast to QMouseEvent is valid only
    // because the event type was tested first.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::MouseButtonRelease) {
            auto* label = qobject_cast<QLabel*>(AWatched);
            const auto* mouse = static_cast<QMouseEvent*>(AEvent);
            if (label && mouse->button() == Qt::LeftButton &&
                label->rect().contains(mouse->position().toPoint()))
                FOnClick(label->text());
        }
        // The base filter returns false, so the label still handles the event itself after the
        // callback has run.
        return QObject::eventFilter(AWatched, AEvent);
    }

  private:
    std::function<void(const QString&)> FOnClick;
};

// The execution-strength bar: 0 to 150, filled in the colour of the band its position falls in for the
// kind of the last tick; elsewhere in the bar's own colour.
class TCheSpectrumBar final : public QWidget {
  public:
    explicit TCheSpectrumBar(QWidget* AParent) : QWidget(AParent) {
        setObjectName("CheProgressBar");
        setMinimumSize(20, 6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(10);
        // paintEvent fills the whole rectangle, so a background painted by Qt beforehand would be
        // wasted work.
        setAutoFillBackground(false);
    }

    int Position() const { return FPosition; }
    int Tag() const { return FTag; }
    // Stores the value unclamped. The paint code limits the length, while the colour lookup needs
    // to see that the position lies beyond the scale.
    void SetPosition(int APosition) {
        if (APosition == FPosition) return;
        FPosition = APosition;
        update();
    }
    // The tag is a TCheType as int, the kind of the tick that set the position. It picks the sell
    // or the buy colour of a band.
    void SetTag(int ATag) {
        if (ATag == FTag) return;
        FTag = ATag;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect r = rect();
        painter.fillRect(r, QColor(0xE6, 0xE6, 0xE6));
        painter.setPen(QColor(0xBC, 0xBC, 0xBC));
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's width and height,
        // so without the adjustment the right and bottom edges would fall outside the widget.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        const int shown = std::clamp(FPosition, 0, kCheSpectrumMax);
        if (shown == 0) return;
        // Uses the raw position, not the clamped one: 170 draws a full bar but gets no band colour
        // and falls back to the palette's highlight.
        const auto color = TTorvQuoteView::CheSpectrumColor(FPosition, FTag);
        const QColor fill = color ? ToQColor(*color) : palette().color(QPalette::Highlight);
        const QRect inner = r.adjusted(1, 1, -1, -1);
        if (inner.width() >= inner.height()) {
            // The product is taken in 64 bits before dividing. An inner width of 298 at position
            // 73 gives 298 * 73 / 150 = 145 pixels.
            const int w = static_cast<int>(static_cast<int64_t>(inner.width()) * shown / kCheSpectrumMax);
            painter.fillRect(QRect(inner.left(), inner.top(), w, inner.height()), fill);
        } else {
            // A bar that is taller than wide grows from the bottom. QRect::bottom() is the last
            // row inside the rectangle, hence the + 1 to get exactly h rows ending there.
            const int h = static_cast<int>(static_cast<int64_t>(inner.height()) * shown / kCheSpectrumMax);
            painter.fillRect(QRect(inner.left(), inner.bottom() - h + 1, inner.width(), h), fill);
        }
    }

  private:
    int FPosition = 0;
    int FTag = 0;
};

}  // namespace

// Plain pointers to widgets that belong to their Qt parents, so destroying this struct deletes no
// widget. They are null until the constructor has run the Build methods, and the other methods use
// them unchecked.
struct TTorvQuoteView::TImpl {
    QWidget* Title = nullptr;
    QWidget* Sub = nullptr;
    QWidget* HogaHeader = nullptr;
    QWidget* Grid = nullptr;
    QWidget* Dongsi = nullptr;
    TCheSpectrumBar* Bar = nullptr;
    QLabel* Conn = nullptr;
    QLabel* Conn2 = nullptr;
    QTimer* CheSpectrumTimer = nullptr;
    // When a tick with a volume of at least 1 last passed the gate. The constructor sets it to the
    // current time, so ticks in the first 250 ms after creation do not move the bar.
    TDateTime LastCheSpectrumTime = 0;

    // quote title
    QLabel *PriceLabel = nullptr, *CRLabel = nullptr, *CHLabel = nullptr, *CHMarkLabel = nullptr;
    QLabel *HPriceLabel = nullptr, *LPriceLabel = nullptr, *VolLabel = nullptr;
    // company line
    QLabel *MarketCapLabel = nullptr, *MSLabel = nullptr, *FSLabel = nullptr, *RRLabel = nullptr;
    QLabel *DRLabel = nullptr, *CBLabel = nullptr, *CapLabel = nullptr, *MTLabel = nullptr,
           *FPLabel = nullptr;
    // order-book header
    QLabel *TradePriceLabel = nullptr, *TradePriceChangeLabel = nullptr, *TradePriceChangeRateLabel = nullptr;
    // TradeVolumeLabel is created empty and both the update and the clear write an empty text to
    // it; the volume itself appears in the grid's TradeVolLabel.
    QLabel *TradePriceChangeSymboLabel = nullptr, *TradeVolumeLabel = nullptr, *HogaStockName = nullptr;
    // quote grid
    QLabel *TradeVolLabel = nullptr, *TradeVolCRLabel = nullptr, *TradeW52HLabel = nullptr,
           *TradeW52LLabel = nullptr;
    QLabel *TradeOpenLabel = nullptr, *TradeHighLabel = nullptr, *TradeLowLabel = nullptr,
           *TradeStdLabel = nullptr;
    QLabel *TradeULLabel = nullptr, *TradeDLLabel = nullptr, *TradeVIHLabel = nullptr,
           *TradeVILLabel = nullptr;
    // call-auction panel
    QLabel *VI0Label = nullptr, *VI1Label = nullptr, *VI2Label = nullptr, *VI22Label = nullptr;
    // The numbering does not follow the columns: VI1Label is the price, VI22Label the arrow in
    // front of the change in VI2Label, VI3Label the rate and VI4Label the volume.
    QLabel *VI3Label = nullptr, *VI4Label = nullptr;

    void BuildTitle(QWidget* AParent);
    void BuildSub(QWidget* AParent);
    void BuildHogaHeader(QWidget* AParent);
    void BuildGrid(QWidget* AParent);
    void BuildDongsi(QWidget* AParent);
    // Resets the title and the company line. The order-book header and the grid are reset by
    // ClearTradeItemUI instead.
    void ClearStockItemUI();
};

namespace {

// The object name lets a label be found with findChild or addressed by a style sheet, so renaming
// one can break code that looks it up.
QLabel* ValueLabel(QWidget* AParent, const char* AName, const QString& AText = QStringLiteral("0")) {
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* CaptionLabel(QWidget* AParent, const QString& AText, const char* AName) {
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetFontColor(label, kCaptionColor);
    return label;
}

// A plain child widget lets its parent's background show through, so the white Window colour has
// an effect only together with setAutoFillBackground.
QWidget* Panel(QWidget* AParent, const char* AName) {
    auto* panel = new QWidget(AParent);
    panel->setObjectName(AName);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    panel->setPalette(p);
    return panel;
}

}  // namespace

// The fixed-size headline on the left and a small two-row grid for high, low and volume beside it.
// The closing stretch keeps both at the left edge when the screen is wide.
void TTorvQuoteView::TImpl::BuildTitle(QWidget* AParent) {
    Title = Panel(AParent, "SiseTitlePanel");
    Title->setFixedHeight(56);
    auto* row = new QHBoxLayout(Title);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);

    PriceLabel = ValueLabel(Title, "PriceLabel");
    SetFont(PriceLabel, 20, true);
    auto* unit = CaptionLabel(Title, QStringLiteral("원"), "PriceUnitLabel");
    CHMarkLabel = ValueLabel(Title, "CHMarkLabel", QString());
    CHLabel = ValueLabel(Title, "CHLabel");
    CRLabel = ValueLabel(Title, "CRLabel", QStringLiteral("0.00%"));
    for (auto* label : {CHMarkLabel, CHLabel, CRLabel}) SetFont(label, 12, true);
    row->addWidget(PriceLabel);
    row->addWidget(unit);
    row->addSpacing(8);
    row->addWidget(CHMarkLabel);
    row->addWidget(CHLabel);
    row->addSpacing(4);
    row->addWidget(CRLabel);
    row->addSpacing(24);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    HPriceLabel = ValueLabel(Title, "HPriceLabel");
    LPriceLabel = ValueLabel(Title, "LPriceLabel");
    VolLabel = ValueLabel(Title, "VolLabel");
    grid->addWidget(CaptionLabel(Title, QStringLiteral("고가"), "HPriceCaptionLabel"), 0, 0);
    grid->addWidget(HPriceLabel, 0, 1);
    grid->addWidget(CaptionLabel(Title, QStringLiteral("저가"), "LPriceCaptionLabel"), 1, 0);
    grid->addWidget(LPriceLabel, 1, 1);
    grid->addWidget(CaptionLabel(Title, QStringLiteral("거래량"), "VolCaptionLabel"), 0, 2);
    grid->addWidget(VolLabel, 0, 3);
    // Minimum widths keep the grid from shrinking and shifting its neighbours when the numbers are
    // short.
    grid->setColumnMinimumWidth(1, 70);
    grid->setColumnMinimumWidth(3, 90);
    row->addLayout(grid);
    row->addStretch(1);
}

void TTorvQuoteView::TImpl::BuildSub(QWidget* AParent) {
    Sub = Panel(AParent, "SiseSubPanel");
    Sub->setFixedHeight(28);
    auto* row = new QHBoxLayout(Sub);
    row->setContentsMargins(10, 2, 10, 2);
    row->setSpacing(4);
    // Appends one caption and its value label to the row and returns the value label. The order of
    // the calls below is therefore the order on screen.
    const auto pair = [this, row](const QString& ACaption, const char* ACaptionName, const char* AName,
                                  const QString& AText = QStringLiteral("0")) {
        row->addWidget(CaptionLabel(Sub, ACaption, ACaptionName));
        auto* label = ValueLabel(Sub, AName, AText);
        row->addWidget(label);
        row->addSpacing(12);
        return label;
    };
    MarketCapLabel = pair(QStringLiteral("시가총액"), "MarketCapCaptionLabel", "MarketCapLabel");
    MSLabel = pair(QStringLiteral("외국계"), "MSCaptionLabel", "MSLabel");
    FSLabel = pair(QStringLiteral("당일외인"), "FSCaptionLabel", "FSLabel");
    RRLabel = pair(QStringLiteral("유보율"), "RRCaptionLabel", "RRLabel", QStringLiteral("0.00%"));
    DRLabel = pair(QStringLiteral("부채비율"), "DRCaptionLabel", "DRLabel", QStringLiteral("0.00%"));
    CBLabel = pair(QStringLiteral("신용잔고"), "CBCaptionLabel", "CBLabel", QStringLiteral("0.00%"));
    CapLabel = pair(QStringLiteral("자본금"), "CapCaptionLabel", "CapLabel", QStringLiteral("0억"));
    MTLabel = pair(QStringLiteral("시장구분"), "MTCaptionLabel", "MTLabel", QString());
    FPLabel = pair(QStringLiteral("액면가"), "FPCaptionLabel", "FPLabel");
    row->addStretch(1);
}

void TTorvQuoteView::TImpl::BuildHogaHeader(QWidget* AParent) {
    HogaHeader = Panel(AParent, "HogaHeaderPanel");
    HogaHeader->setFixedHeight(28);
    auto* row = new QHBoxLayout(HogaHeader);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    TradePriceLabel = ValueLabel(HogaHeader, "TradePriceLabel");
    TradePriceLabel->setToolTip(QStringLiteral("현재가"));
    SetFont(TradePriceLabel, 12, true);
    TradePriceChangeSymboLabel = ValueLabel(HogaHeader, "TradePriceChangeSymboLabel", QString());
    TradePriceChangeLabel = ValueLabel(HogaHeader, "TradePriceChangeLabel");
    TradePriceChangeLabel->setToolTip(QStringLiteral("전일대비"));
    TradePriceChangeRateLabel = ValueLabel(HogaHeader, "TradePriceChangeRateLabel", QStringLiteral("0.00%"));
    TradePriceChangeRateLabel->setToolTip(QStringLiteral("등락률"));
    TradeVolumeLabel = ValueLabel(HogaHeader, "TradeVolumeLabel", QString());
    TradeVolumeLabel->setToolTip(QStringLiteral("거래량"));
    HogaStockName = new QLabel(HogaHeader);
    HogaStockName->setObjectName("HogaStockName");
    SetFont(HogaStockName, 10, true);
    Conn2 = new QLabel(HogaHeader);
    Conn2->setObjectName("ConnStatusLabel2");
    SetFontColor(Conn2, kConnLostColor);
    // Starts hidden, as Conn does; UpdateConnStatus shows both when the connection is lost.
    Conn2->hide();
    row->addWidget(TradePriceLabel);
    row->addSpacing(6);
    row->addWidget(TradePriceChangeSymboLabel);
    row->addWidget(TradePriceChangeLabel);
    row->addSpacing(4);
    row->addWidget(TradePriceChangeRateLabel);
    row->addSpacing(4);
    row->addWidget(TradeVolumeLabel);
    // The stretch pushes the connection notice and the stock name to the right edge, away from the
    // prices.
    row->addStretch(1);
    row->addWidget(Conn2);
    row->addSpacing(6);
    row->addWidget(HogaStockName);
}

void TTorvQuoteView::TImpl::BuildGrid(QWidget* AParent) {
    Grid = Panel(AParent, "GridPanel3");
    auto* grid = new QGridLayout(Grid);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int rowIndex = 0;
    // Adds one caption and value row and advances rowIndex, which is captured by reference. The
    // order of the calls below decides the rows, so a new line can be inserted without renumbering
    // the rest.
    const auto row = [this, grid, &rowIndex](const QString& ACaption, const char* ACaptionName,
                                             const char* AName, const QString& AText = QStringLiteral("0")) {
        grid->addWidget(CaptionLabel(Grid, ACaption, ACaptionName), rowIndex, 0);
        auto* label = ValueLabel(Grid, AName, AText);
        grid->addWidget(label, rowIndex, 1);
        ++rowIndex;
        return label;
    };
    TradeVolLabel = row(QStringLiteral("거래량"), "TradeVolCaptionLabel", "TradeVolLabel");
    TradeVolCRLabel =
        row(QStringLiteral("어제보다"), "TradeVolCRCaptionLabel", "TradeVolCRLabel", QStringLiteral("0.00%"));
    TradeW52HLabel = row(QStringLiteral("52주 최고"), "TradeW52HCaptionLabel", "TradeW52HLabel");
    TradeW52LLabel = row(QStringLiteral("52주 최저"), "TradeW52LCaptionLabel", "TradeW52LLabel");
    TradeOpenLabel = row(QStringLiteral("시가"), "TradeOpenCaptionLabel", "TradeOpenLabel");
    TradeHighLabel = row(QStringLiteral("고가"), "TradeHighCaptionLabel", "TradeHighLabel");
    TradeLowLabel = row(QStringLiteral("저가"), "TradeLowCaptionLabel", "TradeLowLabel");
    TradeStdLabel = row(QStringLiteral("기준"), "TradeStdCaptionLabel", "TradeStdLabel");
    TradeULLabel = row(QStringLiteral("상한가"), "TradeULCaptionLabel", "TradeULLabel");
    TradeDLLabel = row(QStringLiteral("하한가"), "TradeDLCaptionLabel", "TradeDLLabel");
    TradeVIHLabel = row(QStringLiteral("상승VI"), "TradeVIHCaptionLabel", "TradeVIHLabel");
    TradeVILLabel = row(QStringLiteral("하락VI"), "TradeVILCaptionLabel", "TradeVILLabel");
    // Not fed by any source: shown, never filled.
    for (auto* label : {TradeVolCRLabel, TradeVIHLabel, TradeVILLabel}) label->setEnabled(false);
    grid->setColumnStretch(1, 1);
    // After twelve rows rowIndex is 12, an empty row below the last one. Giving it the stretch
    // packs the real rows at the top instead of spreading them over the panel's height.
    grid->setRowStretch(rowIndex, 1);
}

void TTorvQuoteView::TImpl::BuildDongsi(QWidget* AParent) {
    Dongsi = Panel(AParent, "DongsiHogaPanel");
    auto* grid = new QGridLayout(Dongsi);
    grid->setContentsMargins(6, 3, 6, 3);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    VI0Label = new QLabel(Q(kExpectedCheText), Dongsi);
    VI0Label->setObjectName("VI0Label");
    SetFont(VI0Label, 9, true);
    // The heading spans the four value columns below it.
    grid->addWidget(VI0Label, 0, 0, 1, 4);
    const char* const titles[][2] = {{"예상가", "VIPriceTitleLabel"},
                                     {"대비", "VIChangeTitleLabel"},
                                     {"(%)", "VIRateTitleLabel"},
                                     {"수량", "VIVolTitleLabel"}};
    for (int i = 0; i < 4; ++i) {
        auto* title = CaptionLabel(Dongsi, QString::fromUtf8(titles[i][0]), titles[i][1]);
        // Overrides the left alignment of CaptionLabel, so that each title stands over its
        // right-aligned number.
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(title, 1, i);
        grid->setColumnStretch(i, 1);
    }
    VI1Label = ValueLabel(Dongsi, "VI1Label");
    VI22Label = ValueLabel(Dongsi, "VI22Label", QString());
    VI2Label = ValueLabel(Dongsi, "VI2Label");
    VI3Label = ValueLabel(Dongsi, "VI3Label", QStringLiteral("0.00%"));
    VI4Label = ValueLabel(Dongsi, "VI4Label");
    // the change with its arrow right before it, in one column
    auto* change = new QHBoxLayout();
    change->setSpacing(2);
    change->addStretch(1);
    change->addWidget(VI22Label);
    change->addWidget(VI2Label);
    grid->addWidget(VI1Label, 2, 0);
    grid->addLayout(change, 2, 1);
    grid->addWidget(VI3Label, 2, 2);
    grid->addWidget(VI4Label, 2, 3);
    // Hidden until UpdateDongsiHoga receives an order book that calls for the panel.
    Dongsi->hide();
}

// Writes the same neutral look a fresh screen has, so that no figure of the previous stock stays
// behind when the new one has no usable data.
void TTorvQuoteView::TImpl::ClearStockItemUI() {
    for (auto* label :
         {PriceLabel, CHLabel, HPriceLabel, LPriceLabel, VolLabel, MarketCapLabel, MSLabel, FSLabel, FPLabel})
        ShowAmount(label, kUnchanged, 0);
    for (auto* label : {CRLabel, RRLabel, DRLabel, CBLabel}) ShowRatio(label, 0);
    SetUpDownLabelText(CHMarkLabel, kUnchanged, "", false, true, false);
    SetUpDownLabelValue(CapLabel, kUnchanged, 0, false, true, "억", false, false, 0);
    ShowText(MTLabel, QString());
}

// The widgets become children of AParent, not of this object, while the click filter and the timer
// are children of this object and go with it. The Build calls must come first: the watch list
// below and the timer's handler use the pointers they fill.
TTorvQuoteView::TTorvQuoteView(QWidget* AParent) : QObject(AParent), FImpl(std::make_unique<TImpl>()) {
    TImpl& d = *FImpl;
    d.BuildTitle(AParent);
    d.BuildSub(AParent);
    d.BuildHogaHeader(AParent);
    d.BuildGrid(AParent);
    d.BuildDongsi(AParent);
    d.Bar = new TCheSpectrumBar(AParent);
    d.Conn = new QLabel(AParent);
    d.Conn->setObjectName("ConnStatusLabel");
    SetFontColor(d.Conn, kConnLostColor);
    d.Conn->hide();

    // OnPriceLabelClick is looked up at the moment of the click, so it may be set or replaced
    // after construction, and a click does nothing while it is empty.
    auto* clicks = new TPriceLabelClicks(this, [this](const QString& AText) {
        if (OnPriceLabelClick) OnPriceLabelClick(AText);
    });
    for (auto* label : {d.TradePriceLabel, d.TradeW52HLabel, d.TradeW52LLabel, d.TradeULLabel, d.TradeDLLabel,
                        d.TradeOpenLabel, d.TradeHighLabel, d.TradeLowLabel, d.TradeStdLabel, d.VI1Label})
        clicks->Watch(label);

    // Each tick of the strength timer lets the bar fall back to 0; the timer keeps running.
    d.CheSpectrumTimer = new QTimer(this);
    d.CheSpectrumTimer->setInterval(kCheSpectrumResetMs);
    connect(d.CheSpectrumTimer, &QTimer::timeout, this, [this] { FImpl->Bar->SetPosition(0); });
    d.LastCheSpectrumTime = varnok::Now();
    // The member Now hides the function of the same name, hence the qualified call. Being a
    // replaceable callback, it lets the strength bar run on another clock.
    Now = [] { return varnok::Now(); };
}

TTorvQuoteView::~TTorvQuoteView() = default;

// Like the accessors after it, this returns a widget owned by the parent given to the constructor;
// the caller places it in a layout but must not delete it.
QWidget* TTorvQuoteView::SiseTitlePanel() const {
    return FImpl->Title;
}
QWidget* TTorvQuoteView::SiseSubPanel() const {
    return FImpl->Sub;
}
QWidget* TTorvQuoteView::HogaHeaderPanel() const {
    return FImpl->HogaHeader;
}
QWidget* TTorvQuoteView::QuoteGridPanel() const {
    return FImpl->Grid;
}
QWidget* TTorvQuoteView::DongsiHogaPanel() const {
    return FImpl->Dongsi;
}
QWidget* TTorvQuoteView::CheProgressBar() const {
    return FImpl->Bar;
}
QLabel* TTorvQuoteView::ConnStatusLabel() const {
    return FImpl->Conn;
}
QLabel* TTorvQuoteView::HogaStockNameLabel() const {
    return FImpl->HogaStockName;
}
int TTorvQuoteView::CheSpectrumBarPosition() const {
    return FImpl->Bar->Position();
}
int TTorvQuoteView::CheSpectrumBarTag() const {
    return FImpl->Bar->Tag();
}

// Fills the title's price columns, the order-book header and the grid from the trade item, with
// the stock item adding the candle and the 52-week range. ATick feeds only the strength bar. If
// either item is null nothing is touched, so the old figures stay until a Clear method is called.
void TTorvQuoteView::UpdateTradeItemUI(const TTradeItem* ATradeItem, const TStockItem* AStockItem,
                                       const TCheItem& ATick) {
    if (!ATradeItem || !AStockItem) return;
    TImpl& d = *FImpl;
    const TTradeItem& t = *ATradeItem;
    // Local copies, so every label written in this pass works from the same stock data and candle.
    const TStockData stockData = AStockItem->StockData();
    const TCandle candle = AStockItem->Candle();
    const double stdPrice = static_cast<double>(t.StdPrice);

    // the trade-item column of the quote title
    const int changeType = GetUpDownType(static_cast<double>(t.Change));
    ShowAmount(d.PriceLabel, changeType, static_cast<double>(t.CurrPrice));
    ShowRate(d.CRLabel, changeType, t.ChangeRate);
    ShowAmount(d.CHLabel, changeType, static_cast<double>(t.Change));
    SetUpDownLabelText(d.CHMarkLabel, GetUpDownType(stockData.Change()), GetIntUpDownArrow(t.Change), false,
                       true, false);
    ShowAmount(d.HPriceLabel, CompareUpDown(candle.H, stockData.SP), static_cast<double>(t.HighPrice));
    ShowAmount(d.LPriceLabel, CompareUpDown(static_cast<double>(t.LowPrice), stdPrice),
               static_cast<double>(t.LowPrice));
    ShowAmount(d.VolLabel, kUnchanged, static_cast<double>(t.TradeVol));

    // the order book's header
    ShowAmount(d.TradePriceLabel, CompareUpDown(static_cast<double>(t.CurrPrice), stdPrice),
               static_cast<double>(t.CurrPrice));
    ShowAmount(d.TradePriceChangeLabel, changeType, static_cast<double>(t.Change));
    ShowRate(d.TradePriceChangeRateLabel, changeType, t.ChangeRate);
    SetChangeLabel(d.TradePriceChangeSymboLabel, t.Change, kArrowUpColor, kArrowDownColor);
    ShowText(d.TradeVolumeLabel, QString());

    // the quote grid
    const TCheItem& last = t.CheItem();
    // The volume comes from the trade item's own last tick, not from ATick. When that tick is
    // marked IsFromTR, the candle's volume is shown in its place.
    const double volume = last.IsFromTR ? static_cast<double>(candle.V) : static_cast<double>(last.Volume);
    ShowAmount(d.TradeVolLabel, kUnchanged, volume);
    const TNewHighPriceData highs = AStockItem->NewHighPriceData();
    // Colours a price by its relation to the standard price, not to the current one: with a
    // standard price of 10,000 a high of 10,500 is compared as a rise.
    const auto vsStd = [stdPrice](QLabel* ALabel, double AValue) {
        ShowAmount(ALabel, CompareUpDown(AValue, stdPrice), AValue);
    };
    vsStd(d.TradeW52HLabel, highs.W52);
    vsStd(d.TradeW52LLabel, highs.W52Low);
    vsStd(d.TradeOpenLabel, static_cast<double>(t.OpenPrice));
    vsStd(d.TradeHighLabel, static_cast<double>(t.HighPrice));
    vsStd(d.TradeLowLabel, static_cast<double>(t.LowPrice));
    ShowAmount(d.TradeStdLabel, kUnchanged, stdPrice);
    vsStd(d.TradeULLabel, static_cast<double>(t.ULPrice));
    vsStd(d.TradeDLLabel, static_cast<double>(t.DLPrice));

    UpdateCheSpectrum(ATick.CVolume, ATick.CheType);
}

// Resets the order-book header and the grid only. The title's price columns are left to
// UpdateStockItemUI, which refills them from the candle when it is told that there is no trade
// item.
void TTorvQuoteView::ClearTradeItemUI() {
    TImpl& d = *FImpl;
    for (auto* label : {d.TradePriceLabel, d.TradePriceChangeLabel, d.TradeVolLabel, d.TradeW52HLabel,
                        d.TradeW52LLabel, d.TradeOpenLabel, d.TradeHighLabel, d.TradeLowLabel,
                        d.TradeStdLabel, d.TradeULLabel, d.TradeDLLabel})
        ShowAmount(label, kUnchanged, 0);
    ShowRate(d.TradePriceChangeRateLabel, kUnchanged, 0);
    // The labels without a source keep their disabled look: text only.
    for (auto* label : {d.TradeVIHLabel, d.TradeVILLabel})
        SetUpDownLabelValue(label, kUnchanged, 0, false, false, "", false, false, 0);
    SetUpDownLabelValue(d.TradeVolCRLabel, kUnchanged, 2, false, false, "%", true, false, 0);
    ShowText(d.TradeVolumeLabel, QString());
    SetChangeLabel(d.TradePriceChangeSymboLabel, 0, kArrowUpColor, kArrowDownColor);
}

// Fills the company line, and the title's price columns too when no trade item exists to supply
// them. Passing AHasTradeItem as true keeps candle figures from overwriting the live ones that
// UpdateTradeItemUI wrote.
void TTorvQuoteView::UpdateStockItemUI(const TStockItem* AStockItem, bool AHasTradeItem) {
    TImpl& d = *FImpl;
    const TStockData stockData = AStockItem ? AStockItem->StockData() : TStockData();
    // A null item yields an empty TStockData. Without a positive SP there is no base to compare
    // prices with, so everything this method covers is reset, the title included, even when
    // AHasTradeItem is true.
    if (!AStockItem || stockData.SP <= 0) {
        d.ClearStockItemUI();
        return;
    }
    if (!AHasTradeItem) {
        const TCandle candle = AStockItem->Candle();
        const int changeType = GetUpDownType(stockData.Change());
        ShowAmount(d.PriceLabel, changeType, candle.C);
        ShowRate(d.CRLabel, changeType, stockData.ChangeRate());
        ShowAmount(d.CHLabel, changeType, stockData.Change());
        SetUpDownLabelText(d.CHMarkLabel, changeType, GetIntUpDownArrow(stockData.Change()), false, true,
                           false);
        ShowAmount(d.HPriceLabel, CompareUpDown(candle.H, stockData.SP), candle.H);
        ShowAmount(d.LPriceLabel, CompareUpDown(candle.L, stockData.SP), candle.L);
        ShowAmount(d.VolLabel, kUnchanged, static_cast<double>(candle.V));
    }

    // The market cap is unsigned 64-bit. Limiting it to INT64_MAX before the cast keeps a huge
    // value from turning negative, which MarketCapText would show as empty.
    ShowText(d.MarketCapLabel,
             Q(MarketCapText(static_cast<int64_t>(std::min<uint64_t>(AStockItem->MarketCap(), INT64_MAX)))));
    const TSPData sp = AStockItem->SPData();
    ShowAmount(d.MSLabel, GetUpDownType(sp.M), sp.M);
    ShowAmount(d.FSLabel, GetUpDownType(sp.F), sp.F);
    const TStockFinanceData finance = AStockItem->StockFinanceData();
    ShowRatio(d.RRLabel, finance.SPLS);
    ShowRatio(d.DRLabel, finance.DEBT);
    const TStockExtra extra = AStockItem->StockExtra();
    ShowRatio(d.CBLabel, extra.CDS);
    SetUpDownLabelValue(d.CapLabel, kUnchanged, 0, false, true, "억", false, false,
                        static_cast<double>(extra.CP));
    ShowText(d.MTLabel, stockData.MT == TMarketType::mtKOSPI    ? QStringLiteral("코스피")
                        : stockData.MT == TMarketType::mtKOSDAQ ? QStringLiteral("코스닥")
                                                                : QString());
    ShowAmount(d.FPLabel, kUnchanged, extra.FP);
}

// Moves the strength bar for one tick, provided the screen was activated today and the gate time
// has passed. The timer started here later drops the bar to 0.
void TTorvQuoteView::UpdateCheSpectrum(int64_t AVolume, TCheType AKind) {
    TImpl& d = *FImpl;
    const TDateTime now = Now ? Now() : varnok::Now();
    // Without a callback the activation time is 0, whose date is not today's, so the bar stays
    // still until LastActivateTime is supplied.
    const TDateTime activated = LastActivateTime ? LastActivateTime() : 0;
    if (DateOf(activated) != DateOf(now)) return;
    // TDateTime counts days as a floating-point number, so the difference is scaled to
    // milliseconds and rounded; truncating could turn 250 ms into 249 and fail the gate.
    const int64_t sinceLast = std::llround((now - d.LastCheSpectrumTime) * kMsPerDay);
    // A clock set back counts as the gate passed, so that the bar does not freeze until it catches up.
    if (sinceLast >= 0 && sinceLast < kCheSpectrumGateMs) return;
    // Set even if the bar ends up not moving below. A tick without volume does not restart the
    // gate, so it cannot hold back the next real one.
    if (AVolume >= 1) d.LastCheSpectrumTime = now;
    const int position = CheSpectrumPosition(AVolume, AKind);
    // An unchanged position ends here, before the timer is touched.
    if (position < 0 || position == d.Bar->Position()) return;
    d.Bar->SetPosition(position);
    d.Bar->SetTag(static_cast<int>(AKind));
    // The timer is not restarted while it runs, so a fill lasts until the next 500 ms beat, not
    // for a full 500 ms: a tick 400 ms after a beat is cleared about 100 ms later.
    if (!d.CheSpectrumTimer->isActive()) d.CheSpectrumTimer->start();
}

// Shows the expected-match panel while the book is in a call auction and hides it otherwise.
void TTorvQuoteView::UpdateDongsiHoga(const THogaLines& AHogaLines, const TTradeItem* ATradeItem) {
    TImpl& d = *FImpl;
    if (!AHogaLines.IsDongsiHoga()) {
        // isHidden() reports the panel's own hidden flag. isVisible() would also be false while
        // the surrounding screen is not shown, and the panel's state would then be misjudged.
        if (!d.Dongsi->isHidden()) d.Dongsi->hide();
        return;
    }
    const THogaLinesData& book = AHogaLines.Data;
    // The trade item is required because the expected price is coloured against its standard
    // price. Expected figures are taken only from the two book types named here.
    if (ATradeItem &&
        (book.DongsiType == TDongsiType::dtDonsi || book.DongsiType == TDongsiType::dtDongsiExt)) {
        const int changeType = GetUpDownType(static_cast<double>(book.ExpectChange));
        ShowAmount(d.VI1Label, CompareUpDown(static_cast<double>(book.ExpectPrice), ATradeItem->StdPrice),
                   static_cast<double>(book.ExpectPrice));
        ShowAmount(d.VI2Label, changeType, static_cast<double>(book.ExpectChange));
        SetChangeLabel(d.VI22Label, book.ExpectChange, kArrowUpColor, kArrowDownColor);
        ShowRate(d.VI3Label, changeType, book.ExpectRate);
        ShowAmount(d.VI4Label, kUnchanged, static_cast<double>(book.ExpectVol));
    } else {
        // The panel still appears without usable figures, so the values are zeroed to keep those
        // of an earlier auction or another stock from staying on show.
        for (auto* label : {d.VI1Label, d.VI2Label, d.VI4Label}) ShowAmount(label, kUnchanged, 0);
        SetChangeLabel(d.VI22Label, 0, kArrowUpColor, kArrowDownColor);
        ShowRate(d.VI3Label, kUnchanged, 0);
    }
    // The heading names the kind of VI when the book reports one, and otherwise returns to the
    // general caption, so an old VI name does not linger.
    ShowText(d.VI0Label, AHogaLines.IsVI()
                             ? Q(Format("VI(%s)", {TVITypeHelper::ToString(AHogaLines.VIType())}))
                             : Q(kExpectedCheText));
    // Shown last, once the labels hold the new values, so the panel does not come up with old
    // ones.
    if (d.Dongsi->isHidden()) d.Dongsi->show();
}

// Drives the two notices together. Any status other than oasDisconnected hides them, although
// their text is still switched to the connected wording.
void TTorvQuoteView::UpdateConnStatus(TConnOpenApiStatus AStatus) {
    TImpl& d = *FImpl;
    const bool lost = AStatus == TConnOpenApiStatus::oasDisconnected;
    for (auto* label : {d.Conn, d.Conn2}) {
        ShowText(label, Q(lost ? kDisconnectedText : kConnectedText));
        label->setVisible(lost);
    }
}

void TTorvQuoteView::ClearConnStatus() {
    for (auto* label : {FImpl->Conn, FImpl->Conn2}) {
        label->clear();
        label->hide();
    }
}

// Splits the amount into groups of four digits, lowest first, and puts each non-zero group with
// its unit in front of the text. 12345678 gives 5678, then 1234, so the result is "1,234조 5,678억".
// Zero and negative amounts give an empty string.
std::string TTorvQuoteView::MarketCapText(int64_t AEok) {
    static const char* const kUnits[] = {"억", "조", "경", "해"};
    constexpr int kLastGroup = 3;
    std::string text;
    int64_t rest = std::max<int64_t>(AEok, 0);
    for (int group = 0; rest > 0; ++group) {
        // the last unit takes whatever is left above it
        const int64_t value = group == kLastGroup ? rest : rest % 10000;
        if (value > 0) text = FormatThousands(value) + kUnits[group] + text;
        // Setting rest to 0 at the last unit ends the loop, which keeps the index inside kUnits
        // however large the amount is.
        rest = group == kLastGroup ? 0 : rest / 10000;
        text = " " + text;
    }
    // Each pass puts a blank in front, and a zero group at the low end leaves one behind: 10000
    // builds " 1조 " inside its blanks and comes out as "1조".
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Maps a tick's volume to a bar position: the volume picks a band, and its share of the band's
// upper limit is taken of the band's span and added to the base. Volume 500 falls in the band up
// to 999: 500 / 999 * 40 is cut to 20, plus base 20 gives 40. Volumes below 1 and kinds other than
// sell or buy give 0.
int TTorvQuoteView::CheSpectrumPosition(int64_t AVolume, TCheType AKind) {
    if (AVolume < 1) return 0;
    if (AKind != TCheType::ctSell && AKind != TCheType::ctBuy) return 0;
    struct TBand {
        int64_t Upto;  // the band's last volume; the fraction is taken of it
        int Base;
        int Span;
    };
    // Each base is the position where the band before it ends: 99 gives 20, 999 gives 60, 2999
    // gives 100. CheSpectrumColor splits its colours at the same positions, so a change here has
    // to be made there too.
    static constexpr TBand kBands[] = {
        {99, 0, 20}, {999, 20, 40}, {2999, 60, 40}, {4999, 100, 30}, {9999, 130, 20}};
    // Volumes above 9999 match no band and keep the last one, where the fraction exceeds 1: 20000
    // gives 130 + 40 = 170, past the end of the scale.
    const TBand* band = &kBands[std::size(kBands) - 1];
    for (const TBand& b : kBands)
        if (AVolume <= b.Upto) {
            band = &b;
            break;
        }
    const double u = static_cast<double>(band->Upto);
    const double f = 1.0 - (u - static_cast<double>(AVolume)) / u;
    // A huge volume only needs to stay beyond the bar's end.
    const double step = std::min(std::trunc(f * band->Span), 1.0e6);
    // The limit in the step above is applied while the value is still a double, because converting
    // one that does not fit into int is undefined.
    return band->Base + static_cast<int>(step);
}

// Gives the colour for a position and tick kind, or nothing when the position is outside 1 to 150
// or the kind is neither sell nor buy; the bar then uses its own colour.
std::optional<uint32_t> TTorvQuoteView::CheSpectrumColor(int APosition, int ATag) {
    struct TBand {
        int Upto;
        TColor Sell;
        TColor Buy;
    };
    static constexpr TBand kBands[] = {{20, 0x00EED99A, 0x00DAD4FF},
                                       {60, 0x00F7B24C, 0x0076AEF7},
                                       {100, 0x00D08327, 0x00337DDD},
                                       {130, 0x009E641E, 0x00043F8B},
                                       {150, 0x003C322A, 0x00000040}};
    if (APosition < 1 || APosition > kCheSpectrumMax) return std::nullopt;
    if (ATag != static_cast<int>(TCheType::ctSell) && ATag != static_cast<int>(TCheType::ctBuy))
        return std::nullopt;
    // Upper limits are inclusive and the first match wins: position 20 still has the first band's
    // colour, 21 the second's.
    for (const TBand& b : kBands)
        if (APosition <= b.Upto) return ATag == static_cast<int>(TCheType::ctSell) ? b.Sell : b.Buy;
    // Reached only if the table's last limit is ever set below kCheSpectrumMax; today both are
    // 150.
    return std::nullopt;
}

}  // namespace varnok
