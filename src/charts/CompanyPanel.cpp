/*
 * Builds the chart window's two side panels and keeps both on one stock. SetStockCode is the entry
 * to each; in the company panel it blanks the page, passes the code to the grid controllers and
 * starts a delay, after which LoadStockInfoWeb asks the loader and ApplyProfile puts up text and
 * picture together. The panel's current code decides whether an arriving result still counts. The
 * page index, the detail panel's open switch and its height are kept in the settings, so the order
 * of connecting and restoring matters.
 */
#include "charts/CompanyPanel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/NotSentWords.h"
#include "gridkit/VirtualStringTree.h"
#include "listscreens/CorpPerfVST.h"
#include "listscreens/ExecutivesVST.h"
#include "listscreens/SPDetailVST.h"
#include "sessions/ScreenSession.h"
#include "uikit/MainDM.h"

namespace varnok {

namespace {

// Ties a tab's caption to the page it opens. The tag is the page's index in FPages, not the tab's
// own position: the third tab carries 3, since page 2 has no tab.
struct TTabDef {
    const char* Caption;
    int Tag;
};
constexpr TTabDef kTabs[4] = {{"기업정보", TCompanyPanel::pgProfile},
                              {"기업실적", TCompanyPanel::pgCorpPerf},
                              {"주주현황", TCompanyPanel::pgHolders},
                              {"경영진", TCompanyPanel::pgExecutives}};

QString TabStyle(bool ASelected) {
    const QColor font = ToQColor(ASelected ? TCompanyPanel::kTabSelectedFont : TCompanyPanel::kTabFont);
    const QColor frame = ToQColor(ASelected ? TCompanyPanel::kTabSelectedFrame : TCompanyPanel::kTabFrame);
    return QStringLiteral(
               "QPushButton { color: %1; border: 1px solid %2; background: white; padding: 5px; %3 }")
        .arg(font.name(), frame.name(), ASelected ? QStringLiteral("font-weight: bold;") : QString());
}

// The fixed picture shown when the company has none.
QPixmap FixedPicture() {
    QPixmap pixmap(180, 100);
    pixmap.fill(QColor(0xF4, 0xF4, 0xF4));
    return pixmap;
}

QWidget* GridPage(QWidget* ATree, QWidget* AParent) {
    auto* page = new QWidget(AParent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    ATree->setParent(page);
    layout->addWidget(ATree);
    return page;
}

}  // namespace

TCompanyPanel::TCompanyPanel(QWidget* AParent) : QWidget(AParent) {
    setObjectName("StockInfoSplitView");
    setFixedWidth(kOpenedWidth);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);

    auto* menu = new QWidget(this);
    menu->setObjectName("MenuPanel");
    auto* tabs = new QHBoxLayout(menu);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(2);
    for (size_t i = 0; i < 4; ++i) {
        auto* tab = new QPushButton(QString::fromUtf8(kTabs[i].Caption), menu);
        tab->setObjectName(QStringLiteral("MenuTab%1").arg(i + 1));
        tab->setFlat(true);
        tab->setProperty("tag", kTabs[i].Tag);
        tab->setStyleSheet(TabStyle(false));
        connect(tab, &QPushButton::clicked, this, [this, tag = kTabs[i].Tag] { SelectMenuTab(tag); });
        FTabs[i] = tab;
        tabs->addWidget(tab);
    }
    root->addWidget(menu);

    // Pages are added in the order of TPage, because SelectPage and the tab tags use the enum's
    // values as stack indexes. A page inserted in the middle would also change the meaning of
    // index values already saved.
    FPages = new QStackedWidget(this);
    FPages->setObjectName("StockInfoPageControl");
    FProfileView = new QTextBrowser(FPages);
    FProfileView->setObjectName("EmbeddedWB");
    // A rich-text view: no script runs, nothing is fetched, links stay where they are.
    FProfileView->setOpenLinks(false);
    FProfileView->setOpenExternalLinks(false);
    FProfileView->setHtml(QStringLiteral("<html></html>"));
    FPages->addWidget(FProfileView);
    auto* corpPerf = NewCorpPerfTree(false);
    FPages->addWidget(GridPage(corpPerf, FPages));
    auto* dailySP = NewStockDailySPTree();
    FPages->addWidget(GridPage(dailySP, FPages));
    auto* holders = NewMajorStockHolderTree();
    FPages->addWidget(GridPage(holders, FPages));
    auto* executives = NewExecutivesTree();
    FPages->addWidget(GridPage(executives, FPages));
    // The first two trees start empty before their controllers take them.
    FCorpPerfVST = std::make_unique<TCorpPerfSPVST>(corpPerf);
    FStockDailySPVST = std::make_unique<TStockDailySPVST>(dailySP);
    FMajorStockHolderVST = std::make_unique<TMajorStockHolderVST>(holders);
    FExecutivesVST = std::make_unique<TExecutivesVST>(executives);
    // Touch gestures on the pages are not theirs to take.
    FPages->setAttribute(Qt::WA_AcceptTouchEvents, false);
    FPages->installEventFilter(this);
    // Connected only after the pages are in: the first page added to an empty stack becomes
    // current and emits currentChanged(0), which would overwrite the saved index before the
    // constructor's last line reads it.
    connect(FPages, &QStackedWidget::currentChanged, this,
            [](int AIndex) { MySettings().SetStockInfoTabIdx(AIndex); });
    root->addWidget(FPages, 1);

    auto* picturePanel = new QWidget(this);
    picturePanel->setObjectName("PicturePanel");
    auto* pictureRow = new QVBoxLayout(picturePanel);
    pictureRow->setContentsMargins(0, 0, 0, 0);
    FATImage = new QLabel(picturePanel);
    FATImage->setObjectName("ATImage");
    FATImage->setAlignment(Qt::AlignCenter);
    FATImage->setPixmap(FixedPicture());
    FWebImage = new QLabel(picturePanel);
    FWebImage->setObjectName("SInfoWebImage");
    FWebImage->setAlignment(Qt::AlignCenter);
    FWebImage->setFixedHeight(120);
    FATImage->setFixedHeight(120);
    pictureRow->addWidget(FATImage);
    pictureRow->addWidget(FWebImage);
    auto* links = new QHBoxLayout();
    FDisclosure = new QAction(QStringLiteral("전자공시"), this);
    FDisclosure->setObjectName("acOpenPortalDisclosure");
    FNews = new QAction(QStringLiteral("종목뉴스"), this);
    FNews->setObjectName("acOpenPortalNews");
    FBoard = new QAction(QStringLiteral("종목토론"), this);
    FBoard->setObjectName("acOpenPortalBoard");
    connect(FDisclosure, &QAction::triggered, this,
            [this] { OpenPortal(companyprofile::TPortalPage::Disclosure); });
    connect(FNews, &QAction::triggered, this, [this] { OpenPortal(companyprofile::TPortalPage::News); });
    connect(FBoard, &QAction::triggered, this, [this] { OpenPortal(companyprofile::TPortalPage::Board); });
    for (QAction* action : {FDisclosure, FNews, FBoard}) {
        auto* button = new QToolButton(picturePanel);
        button->setDefaultAction(action);
        button->setObjectName(action->objectName() + "Button");
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        links->addWidget(button);
    }
    pictureRow->addLayout(links);
    root->addWidget(picturePanel);
    ShowDefaultPicture();

    // UpdatePortalActions reads the loader's Config, so the loader has to exist before that call.
    FLoader = new TCompanyProfileLoader(TProfileVariant::ChartPanel, this);
    UpdatePortalActions();
    FLoadTimer.setSingleShot(true);
    FLoadTimer.setInterval(kLoadDelayMs);
    connect(&FLoadTimer, &QTimer::timeout, this, [this] { LoadStockInfoWeb(); });

    // The first tab looks selected; the saved page shows (the daily page without a tab of its own).
    FTabs[0]->setStyleSheet(TabStyle(true));
    SelectPage(MySettings().StockInfoTabIdx());
}

// Stops the timer and the running load first, since their callbacks use this panel. The
// controllers then go while the trees they were given still exist; those are child widgets, which
// the QWidget base destructor deletes later.
TCompanyPanel::~TCompanyPanel() {
    FLoadTimer.stop();
    FLoader->Cancel();
    FCorpPerfVST.reset();
    FStockDailySPVST.reset();
    FMajorStockHolderVST.reset();
    FExecutivesVST.reset();
}

void TCompanyPanel::UpdatePortalActions() {
    const bool enabled = !companyprofile::PortalPageAddress(FLoader->Config.PortalAddress,
                                                            companyprofile::TPortalPage::News, "0")
                              .empty();
    for (QAction* action : {FDisclosure, FNews, FBoard}) action->setEnabled(enabled);
}

void TCompanyPanel::OpenPortal(companyprofile::TPortalPage APage) {
    if (FStockCode.empty()) return;
    companyprofile::OpenPortalPage(FLoader->Config.PortalAddress, APage, FStockCode);
}

// The old load and delay are dropped before the page is blanked, so neither can fill it again.
// Codes A, B and C set within 500 ms restart the delay twice and load only C. Setting the same
// code again keeps the picture but blanks and reloads the page. An unknown stock's page stays
// blank, though the grids still get its code.
void TCompanyPanel::SetStockCode(const std::string& AStockCode, bool AKnownStock) {
    // Another company's picture never stays beside this stock's blank page: both wait for its own.
    if (AStockCode != FStockCode) ShowDefaultPicture();
    FStockCode = AStockCode;
    FLoader->Cancel();
    FLoadTimer.stop();
    FProfileView->setHtml(QStringLiteral("<html></html>"));
    FCorpPerfVST->SetStockCode(AStockCode);
    FStockDailySPVST->SetStockCode(AStockCode);
    FMajorStockHolderVST->SetStockCode(AStockCode);
    FExecutivesVST->SetStockCode(AStockCode);
    if (AKnownStock && !AStockCode.empty()) FLoadTimer.start();
}

// May be called before the delay has ended, so it stops the timer; otherwise a second load would
// follow. The callback can hold this because the loader is the panel's child and is cancelled in
// the destructor.
void TCompanyPanel::LoadStockInfoWeb() {
    FLoadTimer.stop();
    if (FStockCode.empty()) return;
    FLoader->Load(FStockCode, [this](const TProfileResult& AResult) { ApplyProfile(AResult); });
}

void TCompanyPanel::ApplyProfile(const TProfileResult& AResult) {
    if (AResult.StockCode != FStockCode) return;
    // A failed load resets only the picture; the page keeps what it had, which after SetStockCode
    // is blank.
    if (!AResult.Ok) {
        ShowDefaultPicture();
        return;
    }
    // Text and picture together, so the panel never shows one stock's page with another's picture.
    QPixmap picture;
    if (!AResult.Picture.isEmpty() && picture.loadFromData(AResult.Picture)) {
        // Scaled to the picture area the panel gives it, whatever the label's size before its first show.
        const QSize area(kOpenedWidth - 16, FWebImage->maximumHeight());
        // The area is 380 by 120, from 396 - 16 and the label's fixed height. The tighter side
        // decides: a 200 by 300 picture becomes 80 by 120, and a smaller 100 by 50 one grows to
        // 240 by 120.
        FWebImage->setPixmap(picture.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        FATImage->hide();
        FWebImage->show();
    } else {
        ShowDefaultPicture();
    }
    FProfileView->setHtml(QString::fromStdString(AResult.Html));
}

void TCompanyPanel::ShowDefaultPicture() {
    FWebImage->hide();
    FWebImage->clear();
    FATImage->show();
}

// Restyles the tabs by comparing tags, not positions. A tag without a tab, such as pgDailySP,
// leaves them all unselected.
void TCompanyPanel::SelectMenuTab(int ATag) {
    for (QPushButton* tab : FTabs) tab->setStyleSheet(TabStyle(tab->property("tag").toInt() == ATag));
    SelectPage(ATag);
}

void TCompanyPanel::SelectPage(int AIndex) {
    // A saved index outside the stack, say 9 with five pages, falls back to the profile page.
    if (AIndex < 0 || AIndex >= FPages->count()) AIndex = pgProfile;
    FPages->setCurrentIndex(AIndex);
    // Stored here as well as through currentChanged, because that signal stays silent when the
    // page does not change: a saved 9 corrected to 0 while page 0 already shows would otherwise
    // stay 9.
    MySettings().SetStockInfoTabIdx(AIndex);
}

int TCompanyPanel::PageIndex() const {
    return FPages->currentIndex();
}

bool TCompanyPanel::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FPages && (AEvent->type() == QEvent::Gesture || AEvent->type() == QEvent::TouchBegin))
        return true;
    return QWidget::eventFilter(AWatched, AEvent);
}

// ---- detail panel

TSPDetailPanel::TSPDetailPanel(QWidget* AParent) : QWidget(AParent) {
    setObjectName("SPDetailBasePanel");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName("SPDetailTitlePanel");
    bar->setStyleSheet(QStringLiteral("QWidget#SPDetailTitlePanel { background: #F4F4F4; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    FTitle = new QLabel(QStringLiteral("일별 순매수 상세"), bar);
    FTitle->setObjectName("SPDetailTitleLabel");
    QFont font = FTitle->font();
    font.setBold(true);
    FTitle->setFont(font);
    FTitle->setCursor(Qt::PointingHandCursor);
    FTitle->installEventFilter(this);
    row->addWidget(FTitle);
    row->addStretch(1);
    FRefresh = new QAction(QStringLiteral("새로고침"), this);
    FRefresh->setObjectName("acRefreshSPDetail");
    connect(FRefresh, &QAction::triggered, this, [this] { RefreshData(); });
    auto* refresh = new QToolButton(bar);
    refresh->setDefaultAction(FRefresh);
    refresh->setAutoRaise(true);
    row->addWidget(refresh);
    FButton = new QToolButton(bar);
    FButton->setObjectName("SPDetailButton");
    FButton->setAutoRaise(true);
    connect(FButton, &QToolButton::clicked, this, [this] { ToggleOpened(); });
    row->addWidget(FButton);
    root->addWidget(bar);
    auto* tree = NewSPDetailTree(this);
    root->addWidget(tree, 1);
    FGrid = std::make_unique<TSPDetailVST>(tree);
}

TSPDetailPanel::~TSPDetailPanel() {
    FGrid.reset();
}

// Taken from the bar's size hint, so it can be used before the first layout and does not depend on
// the panel's present height.
int TSPDetailPanel::TitleHeight() const {
    return FTitle->parentWidget()->sizeHint().height();
}

// Whether a saved height was applied is read from the height before and after. Without a change,
// or with a height no larger than the title bar, FOpenedHeight keeps its value, 220 at first.
void TSPDetailPanel::RestoreHeight() {
    const int before = height();
    TFormSizePos::LoadControlHeight(window(), this, &MySettings().ControlsJO());
    if (height() > TitleHeight() && height() != before) FOpenedHeight = height();
}

void TSPDetailPanel::SetStockCode(const std::string& AStockCode) {
    FStockCode = AStockCode;
    FGrid->SetStockCode(AStockCode);
}

// Sets the flag before asking for a height: the owner may resize the panel at once, and
// resizeEvent must already see the new state. The settings' open switch is not written here;
// ToggleOpened does that.
void TSPDetailPanel::SetOpened(bool AOpened) {
    FOpened = AOpened;
    FButton->setIcon(MainDM().Icon(TMainDMList::OpenCloseImageList, AOpened ? 3 : 2));
    FButton->setToolTip(AOpened ? QStringLiteral("일별 순매수 상세 닫기")
                                : QStringLiteral("일별 순매수 상세 펼치기"));
    FGrid->VST()->setVisible(AOpened);
    if (OnWantHeight) OnWantHeight(AOpened ? FOpenedHeight : TitleHeight());
}

void TSPDetailPanel::ToggleOpened() {
    // Taken while the panel is still open, so the next opening asks for the same height.
    if (FOpened && height() > TitleHeight()) FOpenedHeight = height();
    MySettings().SetSPDetailPanelOpened(!FOpened);
    SetOpened(!FOpened);
}

void TSPDetailPanel::RefreshData() {
    if (FStockCode.empty()) return;
    SayWhenNotSent(this, ScreenSession().RequestDataItem(100, FStockCode, 0));
}

void TSPDetailPanel::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    // Only an opened height is kept and saved. Dragged to 300, the panel remembers 300; the shrink
    // to the title bar on closing changes nothing, as FOpened is already false by then.
    if (FOpened && height() > TitleHeight()) {
        FOpenedHeight = height();
        TFormSizePos::SaveControlHeight(window(), this, &MySettings().ControlsJO());
    }
    FGrid->ExecSpringColumnsFull();
}

bool TSPDetailPanel::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // A release on the title runs the same column pass as a resize. The event still goes on to the
    // label.
    if (AWatched == FTitle && AEvent->type() == QEvent::MouseButtonRelease) FGrid->ExecSpringColumnsFull();
    return QWidget::eventFilter(AWatched, AEvent);
}

}  // namespace varnok
