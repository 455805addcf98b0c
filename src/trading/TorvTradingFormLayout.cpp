// The order screen's widgets: the layout of both variants, the parts the other classes make placed in
// it, and the grid controllers on their trees.
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "broker/OpenApiCore.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListVST.h"
#include "listscreens/PerfLogicVST.h"
#include "listscreens/SPLogicVST.h"
#include "listscreens/StockScoreVST.h"
#include "listscreens/VPLogicVST.h"
#include "trading/BrokerConnectForm.h"
#include "trading/CheVST.h"
#include "trading/HogaVST.h"
#include "trading/JangoVST.h"
#include "trading/MicheVST.h"
#include "trading/TodayTradeVST.h"
#include "trading/TorvInfoPage.h"
#include "trading/TorvOrderEntry.h"
#include "trading/TorvQuoteView.h"
#include "trading/TorvTradingForm.h"
#include "trading/WatchStockVST.h"
#include "uikit/MainDM.h"

namespace varnok {

namespace {

// A clickable tab drawn as a panel.
class TTabPanel final : public QLabel {
  public:
    TTabPanel(const QString& ACaption, QWidget* AParent) : QLabel(ACaption, AParent) {
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::PointingHandCursor);
    }
    // Left empty, the tab ignores clicks. The handler takes no argument, so whoever sets it
    // captures the tab's type or index in the lambda.
    std::function<void()> OnClick;

  protected:
    // Acts on the press, not the release, and for whichever mouse button was pressed, so dragging
    // off the tab does not take the click back.
    void mousePressEvent(QMouseEvent* AEvent) override {
        QLabel::mousePressEvent(AEvent);
        if (OnClick) OnClick();
    }
};

QLabel* NewLabel(const char* AName, const QString& AText, QWidget* AParent) {
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(QString::fromUtf8(AName));
    return label;
}

QToolButton* NewToolButton(const char* AName, const QString& AText, QWidget* AParent) {
    auto* button = new QToolButton(AParent);
    button->setObjectName(QString::fromUtf8(AName));
    button->setText(AText);
    button->setAutoRaise(true);
    return button;
}

// Constructing the layout with AParent installs it on that widget, which then owns it. A widget
// holds one layout, so call Row or Column once per widget. The margin applies to all four sides.
QHBoxLayout* Row(QWidget* AParent, int AMargin = 0, int ASpacing = 4) {
    auto* layout = new QHBoxLayout(AParent);
    layout->setContentsMargins(AMargin, AMargin, AMargin, AMargin);
    layout->setSpacing(ASpacing);
    return layout;
}

// The same as Row but vertical, with a default spacing of 0 instead of 4. The result may be
// dropped, since AParent owns the layout.
QVBoxLayout* Column(QWidget* AParent, int AMargin = 0, int ASpacing = 0) {
    auto* layout = new QVBoxLayout(AParent);
    layout->setContentsMargins(AMargin, AMargin, AMargin, AMargin);
    layout->setSpacing(ASpacing);
    return layout;
}

}  // namespace

// Makes one of the two stock combos, in the header and above the order panels. Both get the same
// handlers, so a code chosen in either goes through ChangeStockCode. The form is only the first
// parent: the caller's addWidget moves the box into its own panel.
TStockCodeBox* TTorvTradingForm::NewStockCombo(const char* AName) {
    auto* box = new TStockCodeBox(this, 220);
    box->setObjectName(QString::fromUtf8(AName));
    // As high as the recent-stock list may grow, so a full list of 20 drops down without
    // scrolling.
    box->setMaxVisibleItems(kMaxMRUCount);
    box->setFixedSize(90, 24);
    box->LogTag = "TTorvTradingForm.StockComboBox";
    // The flag is read each time the box asks, so setting FDisableEvent takes effect at once and
    // needs no call to the box.
    box->IsHeld = [this] { return FDisableEvent; };
    // Typing and picking pass AForce as false; only Enter below passes true.
    box->OnCodeTyped = [this](const std::string& ACode) { ChangeStockCode(ACode, false); };
    box->OnStockPicked = [this](const std::shared_ptr<TStockItem>& AStock) {
        ChangeStockCode(AStock->StockCode(), false);
    };
    // Enter has three outcomes. A known code is switched to with AForce true. Text that is neither
    // a code nor resolves to one through StockCode is reported by SayNoStock. Empty text, or a
    // name that does resolve to a code, does nothing here.
    box->OnEnter = [this, box](const std::string& AText) {
        if (StockItems().Exists(AText))
            ChangeStockCode(AText, true);
        else if (!AText.empty() && StockItems().StockCode(AText).empty())
            box->SayNoStock(AText);
    };
    return box;
}

// Builds the widget tree in a fixed order. The quote view, account line, order entry and info page
// come first, because CreateTopHeader takes its link actions from the info page and
// CreateTradeMainPanel places the panels of the other three. Moving a Create call above the part
// it uses would dereference a null pointer. The grid controllers are not made here but in
// CreateGrids, which needs these trees.
void TTorvTradingForm::CreateControls() {
    auto* root = Row(this, 0, 0);
    FMainLeftBasePanel = new QWidget(this);
    FMainLeftBasePanel->setObjectName("MainLeftBasePanel");
    // Can be made before the parts below because it uses none of them; its handlers reach them
    // only when the user acts.
    FMainRightBasePanel = CreateRightPanel();
    root->addWidget(FMainLeftBasePanel);
    // Only the right panel has a stretch factor, so it takes the width the left panel leaves.
    root->addWidget(FMainRightBasePanel, 1);

    FQuoteView = std::make_unique<TTorvQuoteView>(this);
    // A callback instead of a value, because FLastActivateTime changes during the screen's life
    // and the quote view needs the current one.
    FQuoteView->LastActivateTime = [this] { return FLastActivateTime; };
    // Before the panels, which send on the account it names.
    QLabel* conn = FQuoteView->ConnStatusLabel();
    conn->setObjectName("ConnStatusLabel");
    // The label comes from the quote view but is handed to the account line, so the quote view has
    // to exist before the account line is made.
    conn->hide();
    FAccountLine = new TAccountLine(this, conn);
    // The key is the window's object name at this moment, so the name must be set before
    // CreateControls runs; this call does not pass on a later one.
    FAccountLine->SetScreenKey(objectName().toStdString());
    // The trade item, stock code and sellable quantity are given as callbacks, so the order panels
    // read the screen's present state at each use. Account is a plain pointer copied here, which
    // is why FAccountLine must already be made. The designated initializers have to keep the order
    // in which THost declares its members.
    FOrderEntry = std::make_unique<TTorvOrderEntry>(
        this, TTorvOrderEntry::THost{
                  .TradeItem = [this] { return FTradeItem; },
                  .StockCode = [this] { return FStockCode; },
                  .ChangeStockCode = [this](const std::string& ACode) { ChangeStockCode(ACode, false); },
                  .Account = FAccountLine,
                  .SellableQty = [this] { return SellableQty(); },
              });
    // Made before CreateTopHeader, which puts this page's three link actions on its buttons.
    FInfoPage = std::make_unique<TTorvInfoPage>(this);
    FInfoPage->OnStockClick = [this](const std::string& ACode) { ChangeStockCode(ACode, false); };
    FQuoteView->OnPriceLabelClick = [this](const QString& AText) {
        FOrderEntry->SetOrderPricesFromText(AText);
    };

    auto* left = Column(FMainLeftBasePanel);
    FTopHeaderPanel = CreateTopHeader();
    left->addWidget(FTopHeaderPanel);

    FMainPageControl = new QStackedWidget(FMainLeftBasePanel);
    FMainPageControl->setObjectName("MainPageControl");
    FSiseTabSheet = new QWidget(FMainPageControl);
    FSiseTabSheet->setObjectName("SiseTabSheet");
    auto* sise = Column(FSiseTabSheet);
    FQuoteView->SiseTitlePanel()->setFixedHeight(kSiseTitleHeight);
    FQuoteView->SiseSubPanel()->setFixedHeight(kSiseSubHeight);
    sise->addWidget(FQuoteView->SiseTitlePanel());
    sise->addWidget(FQuoteView->SiseSubPanel());
    FChartMainPanel = new QWidget(FSiseTabSheet);
    FChartMainPanel->setObjectName("ChartMainPanel");
    // Leaves an empty layout on the panel, ready for the chart; the pointer is not kept because
    // the panel owns it.
    Column(FChartMainPanel);
    // The chart takes the height the fixed parts leave. With the header at 34, the title at 56,
    // the sub line at 28 and the trade panel at 534, a left side 942 high leaves 942 - 652 = 290,
    // which is kChartHeight.
    sise->addWidget(FChartMainPanel, 1);
    FInfoTabSheet = new QWidget(FMainPageControl);
    FInfoTabSheet->setObjectName("InfoTabSheet");
    Column(FInfoTabSheet)->addWidget(FInfoPage->Page());
    // The pages are added in the order of TMainTopTabType, so mtSise (0) and mtInfo (1) are also
    // their page indexes. Keep both orders the same.
    FMainPageControl->addWidget(FSiseTabSheet);
    FMainPageControl->addWidget(FInfoTabSheet);
    left->addWidget(FMainPageControl, 1);

    FTradeMainPanel = CreateTradeMainPanel();
    left->addWidget(FTradeMainPanel);
}

// Requires FInfoPage, whose actions it reads. The stock name, state label and watch icon here have
// twins in CreateTradeMainPanel, so whatever updates one set has to update the other.
QWidget* TTorvTradingForm::CreateTopHeader() {
    auto* panel = new QWidget(this);
    panel->setObjectName("TopHeaderPanel");
    panel->setFixedHeight(kHeaderHeight);
    auto* row = Row(panel, 4, 4);
    FStockComboBox = NewStockCombo("StockComboBox");
    FSearchStockCodeButton = NewToolButton("SearchStockCodeButton", QStringLiteral("검색"), panel);
    connect(FSearchStockCodeButton, &QToolButton::clicked, this, [this] {
        RunLogged("TTorvTradingForm.SearchStockCodeButtonClick",
                  [this] { SearchStockCodeButtonClick(FStockComboBox); });
    });
    FStockNameLabel = NewLabel("StockNameLabel", QString(), panel);
    FStockNameLabel->setMinimumWidth(140);
    QFont bold = FStockNameLabel->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    FStockNameLabel->setFont(bold);
    FStockStateLabel = NewLabel("StockStateLabel", QString(), panel);
    FStockStateLabel->setStyleSheet("QLabel { color: white; background: #c84a31; padding: 1px 4px; }");
    // The style's background and padding would paint even without text, so the label starts
    // hidden.
    FStockStateLabel->hide();
    FWatchStockItemImage = NewToolButton("WatchStockItemImage", QString(), panel);
    FWatchStockItemImage->setToolTip(QStringLiteral("관심종목 추가/삭제"));
    FWatchStockItemImage->setIconSize(QSize(20, 20));
    connect(FWatchStockItemImage, &QToolButton::clicked, this, [this] {
        RunLogged("TTorvTradingForm.WatchStockItemImageClick", [this] { ProcessWatchStockItemImageClick(); });
    });
    // Held in a local of the derived type because the member is a plain QLabel pointer, through
    // which OnClick could not be set.
    auto* siseTab = new TTabPanel(QStringLiteral("시세"), panel);
    siseTab->setObjectName("SiseTabPanel");
    siseTab->setFixedSize(70, 26);
    siseTab->OnClick = [this] { ChangeMainTopTabs(TMainTopTabType::mtSise); };
    FSiseTabPanel = siseTab;
    auto* infoTab = new TTabPanel(QStringLiteral("정보"), panel);
    infoTab->setObjectName("InfoTabPanel");
    infoTab->setFixedSize(70, 26);
    infoTab->OnClick = [this] { ChangeMainTopTabs(TMainTopTabType::mtInfo); };
    FInfoTabPanel = infoTab;

    row->addWidget(FStockComboBox);
    row->addWidget(FSearchStockCodeButton);
    row->addWidget(FStockNameLabel);
    row->addWidget(FStockStateLabel);
    row->addWidget(FWatchStockItemImage);
    row->addSpacing(12);
    row->addWidget(FSiseTabPanel);
    row->addWidget(FInfoTabPanel);
    row->addStretch(1);
    const struct {
        const char* Name;
        QAction* Action;
    } links[] = {{"NaverDARTButton", FInfoPage->OpenDisclosureAction()},
                 {"NaverDebateButton", FInfoPage->OpenDebateAction()},
                 {"NaverNewsButton", FInfoPage->OpenNewsAction()}};
    // setDefaultAction gives the button the action's text, icon, tooltip and enabled state and
    // triggers the action on a click. That is why the button is made without text and no clicked
    // handler is connected.
    for (const auto& link : links) {
        auto* button = NewToolButton(link.Name, QString(), panel);
        button->setDefaultAction(link.Action);
        row->addWidget(button);
    }
    FShowChartButton = NewToolButton("ShowChartButton", QStringLiteral("차트보기"), panel);
    FShowChartButton->hide();
    connect(FShowChartButton, &QToolButton::clicked, this, [this] {
        RunLogged("TTorvTradingForm.acShowChart", [this] {
            if (FStockCode.empty()) return;
            // The chart announces its stock; the simple screen does not answer with one of its own.
            const bool previous = FDisableStockCodeMsg;
            // The flag covers only what is delivered while ShowChart runs; a message arriving
            // after the call returns finds the earlier value again.
            FDisableStockCodeMsg = true;
            TTorvInfoPage::ShowChart(FStockCode);
            // Puts back the saved value instead of false, so that an outer step that had set the
            // flag still finds it set.
            FDisableStockCodeMsg = previous;
        });
    });
    row->addWidget(FShowChartButton);
    FTopMiddleButton = NewToolButton("TopMiddleButton", QString(), panel);
    FTopMiddleButton->setToolTip(QStringLiteral("차트 영역 접기/펴기"));
    connect(FTopMiddleButton, &QToolButton::clicked, this, [this] {
        RunLogged("TTorvTradingForm.TopMiddleButtonClick", [this] { TopMiddleButtonClick(); });
    });
    FTopRightButton = NewToolButton("TopRightButton", QString(), panel);
    FTopRightButton->setToolTip(QStringLiteral("오른쪽 목록 접기/펴기"));
    connect(FTopRightButton, &QToolButton::clicked, this,
            [this] { RunLogged("TTorvTradingForm.TopRightButtonClick", [this] { TopRightButtonClick(); }); });
    row->addWidget(FTopMiddleButton);
    row->addWidget(FTopRightButton);
    return panel;
}

// Stacks the header, the order-book ladder and the lower panel, then hangs three overlays on the
// ladder. The overlays belong to no layout; they get their places from PlaceHogaOverlays.
QWidget* TTorvTradingForm::CreateHogaPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("HogaPanel");
    panel->setFixedWidth(kHogaPanelWidth);
    auto* column = Column(panel, 0, 2);
    column->addWidget(FQuoteView->HogaHeaderPanel());
    FHogaTree = new TVirtualStringTree(THogaVST::Columns(), panel);
    FHogaTree->setObjectName("HogaVST");
    // Room for both sides' levels and one more row: with rows 20 high, 20 * (2 * 10 + 1) + 2 =
    // 422. PlaceHogaOverlays counts on the same kHogaLevels.
    FHogaTree->setMinimumHeight(FHogaTree->DefaultNodeHeight() * (2 * kHogaLevels + 1) + 2);
    column->addWidget(FHogaTree, 1);
    column->addWidget(FQuoteView->DongsiHogaPanel());
    // The ticks sit over the empty left half of the buy levels, the quote grid over the empty right
    // half of the sell levels.
    FCheTree = new TVirtualStringTree(TCheVST::Columns(), FHogaTree);
    FCheTree->setObjectName("MiniCheVST");
    // Its three columns fit the half of the ladder it covers.
    FCheTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The ladder tree becomes the Qt parent of the bar and of the quote grid below, so they move,
    // are clipped and are destroyed with it.
    FQuoteView->CheProgressBar()->setParent(FHogaTree);
    FQuoteView->CheProgressBar()->setObjectName("CheProgressBar");
    FQuoteView->QuoteGridPanel()->setParent(FHogaTree);
    // No layout moves the overlays when the ladder changes size, so the form watches the tree's
    // events through eventFilter.
    FHogaTree->installEventFilter(this);
    return panel;
}

// Computes the overlays' rectangles in the ladder tree's own coordinates and may be called again
// at any time. With rows 20 high a half is 200: the quote grid covers 0 to 200 below the
// viewport's top, the ticks 200 to 390, and the bar the last 10 up to 400. The rows are taken to
// start at the viewport's top, that is, unscrolled.
void TTorvTradingForm::PlaceHogaOverlays() {
    if (!FHogaTree) return;
    QHeaderView* header = FHogaTree->header();
    // The overlays are children of the tree, not of its viewport, so the viewport's offset, which
    // includes the header's height, has to be added to each position.
    const QPoint origin = FHogaTree->viewport()->geometry().topLeft();
    const int rowH = FHogaTree->DefaultNodeHeight();
    // The ticks end where section 2 begins and the quote grid starts at section 3, so section 2
    // stays uncovered. The positions come from the live header and follow its present column
    // widths.
    const int priceX = origin.x() + header->sectionViewportPosition(2);
    const int buyX = origin.x() + header->sectionViewportPosition(3);
    const int right = origin.x() + FHogaTree->viewport()->width();
    const int half = rowH * kHogaLevels;
    // A viewport narrower than the columns would give a negative width; it becomes 0 here and for
    // the other overlays.
    FQuoteView->QuoteGridPanel()->setGeometry(buyX, origin.y(), std::max(0, right - buyX), half);
    FCheTree->setGeometry(origin.x(), origin.y() + half, std::max(0, priceX - origin.x()),
                          half - kStrengthBarHeight);
    // The tick's time needs more than the grid's own narrow column once the ticks share the ladder's
    // width: price, time and volume split what the half offers.
    const int tickWidth = std::max(0, priceX - origin.x() - 2);
    QHeaderView* tickHeader = FCheTree->header();
    tickHeader->resizeSection(0, tickWidth * 36 / 100);
    tickHeader->resizeSection(2, tickWidth * 36 / 100);
    // The middle column takes what the other two leave, so rounding loses no pixel: a width of 200
    // gives 72, 56 and 72, and 101 gives 36, 29 and 36.
    tickHeader->resizeSection(1, tickWidth - 2 * (tickWidth * 36 / 100));
    FQuoteView->CheProgressBar()->setGeometry(origin.x(), origin.y() + 2 * half - kStrengthBarHeight,
                                              std::max(0, priceX - origin.x()), kStrengthBarHeight);
    // The overlays share their parent with the tree's viewport and header, so they must stand
    // above these to be seen and clicked.
    FQuoteView->QuoteGridPanel()->raise();
    FCheTree->raise();
    FQuoteView->CheProgressBar()->raise();
}

// Makes no widget, in spite of its siblings' pattern: the account line already exists from
// CreateControls. This connects its two callbacks to the form and returns it for the layout.
QWidget* TTorvTradingForm::CreateAccountLine() {
    FAccountLine->OnVerifyAsked = [this] { VerifyAcctPwdFromUI(); };
    FAccountLine->OnAccountShown = [this] { ShowAccountState(); };
    return FAccountLine;
}

QWidget* TTorvTradingForm::CreateTradeInfoPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("TradeInfoPanel");
    auto* column = Column(panel, 0, 2);
    auto* tabs = new QWidget(panel);
    tabs->setObjectName("TradeInfoTabsPanel");
    tabs->setFixedHeight(26);
    auto* tabRow = Row(tabs, 0, 0);
    const struct {
        TTradeInfoTabType Type;
        const char* Name;
        const char* Caption;
    } defs[] = {{TTradeInfoTabType::tiJango, "JangoTabPanel", "보유잔고"},
                {TTradeInfoTabType::tiMiche, "MicheTabPanel", "미체결"},
                {TTradeInfoTabType::tiTodayTrade, "TodayTradeTabPanel", "거래내역"}};
    // Sized beforehand so that each tab can be stored under its type's number, whatever the order
    // of defs.
    FTradeInfoTabPanels.assign(3, nullptr);
    for (const auto& def : defs) {
        auto* tab = new TTabPanel(QString::fromUtf8(def.Caption), tabs);
        tab->setObjectName(QString::fromUtf8(def.Name));
        // Copied because the click handler outlives defs, which is gone when this function
        // returns.
        const TTradeInfoTabType type = def.Type;
        tab->OnClick = [this, type] {
            RunLogged("TTorvTradingForm.TradeInfoTabClick", [this, type] { ChangeTradeInfoTabs(type); });
        };
        // Each tab one third of the strip.
        tabRow->addWidget(tab, 1);
        FTradeInfoTabPanels[static_cast<size_t>(type)] = tab;
    }
    column->addWidget(tabs);
    FTradeInfoPageControl = new QStackedWidget(panel);
    FTradeInfoPageControl->setObjectName("TradeInfoPageControl");
    FMicheTree = new TVirtualStringTree(TCustomMicheVST::Columns(), FTradeInfoPageControl);
    FMicheTree->setObjectName("MicheVST");
    FJangoTree = new TVirtualStringTree(TCustomJangoVST::Columns(), FTradeInfoPageControl);
    FJangoTree->setObjectName("JangoVST");
    FJangoTree->SetDefaultNodeHeight(22);
    FTodayTradeTree = new TVirtualStringTree(TCustomTodayTradeVST::Columns(), FTradeInfoPageControl);
    FTodayTradeTree->setObjectName("TodayTradeVST");
    // Pages: unfilled orders 0, holdings 1, today's trades 2.
    FTradeInfoPageControl->addWidget(FMicheTree);
    FTradeInfoPageControl->addWidget(FJangoTree);
    FTradeInfoPageControl->addWidget(FTodayTradeTree);
    column->addWidget(FTradeInfoPageControl, 1);
    return panel;
}

// Needs the quote view, order entry and account line, whose panels it places. The ladder has a
// fixed width and the right side takes the rest: at the designed left width of 1253 that is 1253 -
// 525 - 4 = 724.
QWidget* TTorvTradingForm::CreateTradeMainPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("TradeMainPanel");
    panel->setFixedHeight(kTradeMainHeight);
    auto* row = Row(panel, 0, 4);
    FHogaPanel = CreateHogaPanel();
    row->addWidget(FHogaPanel);

    auto* right = new QWidget(panel);
    right->setObjectName("TradeRightPanel");
    auto* column = Column(right, 2, 3);
    auto* stockLine = new QWidget(right);
    stockLine->setObjectName("TradeStockPanel");
    auto* stockRow = Row(stockLine, 0, 4);
    FTradeStockComboBox = NewStockCombo("TradeStockComboBox");
    FTradeSearchStockCodeButton =
        NewToolButton("TradeSearchStockCodeButton", QStringLiteral("검색"), stockLine);
    connect(FTradeSearchStockCodeButton, &QToolButton::clicked, this, [this] {
        RunLogged("TTorvTradingForm.SearchStockCodeButtonClick",
                  [this] { SearchStockCodeButtonClick(FTradeStockComboBox); });
    });
    FTradeStockNameLabel = NewLabel("TradeStockNameLabel", QString(), stockLine);
    QFont bold = FTradeStockNameLabel->font();
    bold.setBold(true);
    FTradeStockNameLabel->setFont(bold);
    FTradeStockStateLabel = NewLabel("TradeStockStateLabel", QString(), stockLine);
    FTradeStockStateLabel->setStyleSheet("QLabel { color: white; background: #c84a31; padding: 1px 4px; }");
    FTradeStockStateLabel->hide();
    FTradeWatchStockItemImage = NewToolButton("TradeWatchStockItemImage", QString(), stockLine);
    FTradeWatchStockItemImage->setToolTip(QStringLiteral("관심종목 추가/삭제"));
    FTradeWatchStockItemImage->setIconSize(QSize(18, 18));
    connect(FTradeWatchStockItemImage, &QToolButton::clicked, this, [this] {
        RunLogged("TTorvTradingForm.WatchStockItemImageClick", [this] { ProcessWatchStockItemImageClick(); });
    });
    FTradeStockStateLabel->setParent(stockLine);
    stockRow->addWidget(FTradeStockComboBox);
    stockRow->addWidget(FTradeSearchStockCodeButton);
    stockRow->addWidget(FTradeStockNameLabel);
    stockRow->addWidget(FTradeStockStateLabel);
    stockRow->addWidget(FTradeWatchStockItemImage);
    stockRow->addStretch(1);
    column->addWidget(stockLine);
    column->addWidget(CreateAccountLine());

    auto* orders = new QWidget(right);
    orders->setObjectName("OrderPanels");
    auto* orderRow = Row(orders, 0, 4);
    orderRow->addWidget(FOrderEntry->BuyPanel(), 1);
    orderRow->addWidget(FOrderEntry->SellPanel(), 1);
    column->addWidget(orders, 3);
    column->addWidget(CreateTradeInfoPanel(), 2);
    column->addWidget(FOrderEntry->MessageLine());
    row->addWidget(right, 1);
    return panel;
}

// Builds the five list tabs and their trees only; the trees stay without controllers until
// CreateGrids. The captions, FTabPanels and the pages all run in the same order, and that index is
// what ChangeRightTopTabs receives.
QWidget* TTorvTradingForm::CreateRightPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("MainRightBasePanel");
    panel->setMinimumWidth(0);
    auto* column = Column(panel, 2, 2);
    auto* top = new QWidget(panel);
    top->setObjectName("RightTopPanel");
    top->setFixedHeight(kHeaderHeight);
    auto* topRow = Row(top, 4, 4);
    topRow->addWidget(new QLabel(QStringLiteral("종목검색"), top));
    FFilterStockEdit = new QLineEdit(top);
    FFilterStockEdit->setObjectName("FilterStockEdit");
    // textChanged also fires when code sets the text, so clearing the box from code filters again
    // too. Enter repeats the filter on unchanged text.
    connect(FFilterStockEdit, &QLineEdit::textChanged, this,
            [this] { RunLogged("TTorvTradingForm.FilterStockEditChange", [this] { ApplyFilter(); }); });
    connect(FFilterStockEdit, &QLineEdit::returnPressed, this,
            [this] { RunLogged("TTorvTradingForm.FilterStockEditEnter", [this] { ApplyFilter(); }); });
    topRow->addWidget(FFilterStockEdit, 1);
    column->addWidget(top);

    auto* tabs = new QWidget(panel);
    tabs->setObjectName("RightTopTabsPanel");
    tabs->setFixedHeight(26);
    auto* tabRow = Row(tabs, 0, 0);
    const char* captions[] = {"관심종목", "수급포착", "차트포착", "실적포착", "종목점수"};
    for (int i = 0; i < 5; ++i) {
        auto* tab = new TTabPanel(QString::fromUtf8(captions[i]), tabs);
        tab->setObjectName(QStringLiteral("RightTabPanel%1").arg(i));
        tab->OnClick = [this, i] {
            RunLogged("TTorvTradingForm.RightTabClick", [this, i] { ChangeRightTopTabs(i); });
        };
        tabRow->addWidget(tab, 1);
        FTabPanels.push_back(tab);
    }
    column->addWidget(tabs);

    FRightPageControl = new QStackedWidget(panel);
    FRightPageControl->setObjectName("RightPageControl");
    FRightPageControl->setStyleSheet("QStackedWidget { background: white; }");
    FWatchTree = NewWatchStockTree(FRightPageControl);
    FWatchTree->setObjectName("WatchStockVST");
    FSPTree = NewStockRowTree(TStockRowLayout::srlSignal, FRightPageControl);
    FSPTree->setObjectName("SPLogicVST");
    FVPTree = NewStockRowTree(TStockRowLayout::srlStandard, FRightPageControl);
    FVPTree->setObjectName("VPLogicVST");
    FPFTree = NewPerfLogicTree(FRightPageControl);
    FPFTree->setObjectName("PFVST");
    // CreateGrids gives TStockScoreVST the same ssTotal; change the two together.
    FScoreTree = NewStockScoreTree(TStockScoreType::ssTotal, FRightPageControl);
    FScoreTree->setObjectName("StockSocreTotalVST");
    // This order sets the page indexes and must match the captions above: the watch list is 0, the
    // score list 4.
    for (QWidget* tree : std::initializer_list<QWidget*>{FWatchTree, FSPTree, FVPTree, FPFTree, FScoreTree})
        FRightPageControl->addWidget(tree);
    column->addWidget(FRightPageControl, 1);
    return panel;
}

// Attaches a controller to each tree and connects its clicks, so it must run after CreateControls.
// List rows change the stock, ladder and tick rows fill the order price, and account rows change
// the stock or cancel an order.
void TTorvTradingForm::CreateGrids() {
    // Only a row the user chose changes the stock; a selection reported with AIsManual false, or
    // without a stock, is ignored.
    const auto rowClick = [this](const std::shared_ptr<TStockItem>& AStock, bool AIsManual) {
        if (AStock && AIsManual) ChangeStockCode(AStock->StockCode(), false);
    };
    FWatchStockVST = std::make_unique<TWatchStockVST>(FWatchTree, kWatchStockDataId);
    // Makes the watch tree both a drag source and a drop target; the other lists do not get this
    // here.
    FWatchTree->setDragDropMode(QAbstractItemView::DragDrop);
    // This callback also carries the list's own item, which rowClick has no use for. The wrapper
    // drops it; the last two lists pass no such item and take rowClick directly.
    FWatchStockVST->OnClick = [rowClick](const std::shared_ptr<TStockItem>& AStock, const TWatchStockItemPtr&,
                                         bool AIsManual) { rowClick(AStock, AIsManual); };
    FWatchStockVST->LoadData();
    FSPVST = std::make_unique<TSPLogicVST>(FSPTree);
    FSPVST->OnClick = [rowClick](const std::shared_ptr<TStockItem>& AStock,
                                 const std::shared_ptr<TSPLogicItem>&,
                                 bool AIsManual) { rowClick(AStock, AIsManual); };
    FSPVST->LoadData();
    FVPVST = std::make_unique<TVPLogicVST>(FVPTree);
    FVPVST->OnClick = [rowClick](const std::shared_ptr<TStockItem>& AStock,
                                 const std::shared_ptr<TVPLogicItem>&,
                                 bool AIsManual) { rowClick(AStock, AIsManual); };
    FVPVST->LoadData();
    FPerfGoldVST = std::make_unique<TPerfGoldLogicVST>(FPFTree);
    FPerfGoldVST->OnClick = rowClick;
    FPerfGoldVST->LoadData();
    FStockScoreVST = std::make_unique<TStockScoreVST>(FScoreTree, TStockScoreType::ssTotal);
    FStockScoreVST->OnClick = rowClick;
    FStockScoreVST->LoadData();

    FHogaVST = std::make_unique<THogaVST>(FHogaTree, kHogaLevels);
    // Has to come before PlaceHogaOverlays, which reads where the ladder's sections lie.
    THogaVST::ApplyColumnPositions(FHogaTree);
    FHogaVST->AcctNoOf = [this] { return SelectedAcctNo(); };
    FHogaVST->OnHogaClick = [this](const THogaLine& ALine) {
        // A level without a price holds 0, and clicking it must not overwrite the order price
        // already entered.
        if (ALine.Data().Price > 0) FOrderEntry->SetOrderPrices(false, ALine.Data().Price);
    };
    FCheVST = std::make_unique<TCheVST>(FCheTree, kTickRows);
    TCheVST::ApplyColumnPositions(FCheTree);
    FCheVST->OnCheItemClick = [this](const TCheItem& ATick) {
        if (ATick.CurrPrice > 0) FOrderEntry->SetOrderPrices(false, ATick.CurrPrice);
    };
    FJangoVST = std::make_unique<TCustomJangoVST>(FJangoTree);
    TCustomJangoVST::ApplyColumnPositions(FJangoTree);
    FJangoVST->OnItemClick = [this](const std::shared_ptr<TJangoItem>& AItem) {
        if (AItem) ChangeStockCode(AItem->ItemCode, false);
    };
    FMicheVST = std::make_unique<TCustomMicheVST>(FMicheTree);
    TCustomMicheVST::ApplyColumnPositions(FMicheTree);
    FMicheVST->SetCancelPngImage(MainDM().Picture(TMainDMList::TradingImageList, 1));
    FMicheVST->OnItemClick = [this](const std::shared_ptr<TMicheItem>& AItem) {
        if (AItem) ChangeStockCode(AItem->ItemCode, false);
    };
    FMicheVST->OnCancelClick = [this](const std::shared_ptr<TMicheItem>& AItem) {
        if (AItem) FOrderEntry->CancelOrder(AItem);
    };
    FTodayTradeVST = std::make_unique<TCustomTodayTradeVST>(FTodayTradeTree);
    // Without a current session the call is skipped and the columns stay as the controller made
    // them. This sets them for the session present at creation only.
    if (const auto core = CurrentCore()) FTodayTradeVST->ApplyiColumns(core->OpenApiType());
    FTodayTradeVST->OnItemClick = [this](const std::shared_ptr<TTodayOrderItem>& AItem) {
        if (AItem) ChangeStockCode(AItem->ItemCode, false);
    };
    // The grids show the account this screen names, whichever the other screen names; a reload of its
    // lists shows with its cash and sellable quantity.
    const auto acctNo = [this] { return SelectedAcctNo(); };
    const auto reload = [this] { ScheduleAccountFigures(); };
    FJangoVST->FollowAccount(acctNo, reload);
    FMicheVST->FollowAccount(acctNo, reload);
    FTodayTradeVST->FollowAccount(acctNo, reload);
    // The loads follow FollowAccount, so each grid already has its account source when it first
    // loads.
    FJangoVST->LoadData();
    FMicheVST->LoadData();
    FTodayTradeVST->LoadData();
    // Comes last, once the columns stand in their places; the overlays have no geometry of their
    // own before this.
    PlaceHogaOverlays();
}

}  // namespace varnok
