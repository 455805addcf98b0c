/*
 * Builds the order screen's information tab and keeps it in step with one stock code. SetStockCode
 * passes a new code to the three lists at once, blanks the profile and starts a short timer; when
 * that runs out, LoadStockInfoPage asks the loader, whose answer comes back through ApplyProfile.
 * The code held in TImpl ties these steps together, because an answer is shown only if it still
 * matches that code. Row clicks in the lists go out through OnStockClick, and three actions open
 * portal pages for the same stock.
 */
#include "trading/TorvInfoPage.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "charts/ChartCore.h"
#include "charts/CompanyProfile.h"
#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "gridkit/VirtualStringTree.h"
#include "listscreens/CorpPerfVST.h"
#include "listscreens/ExecutivesVST.h"

// The fixed company picture lives in this static library: registered once, outside any namespace.
static void InitInfoResources() {
    // Qt does not register resources by itself when they sit in a static library, so without this
    // call the ":/info/" paths would find nothing.
    Q_INIT_RESOURCE(info);
}

namespace varnok {

namespace {

// The profile view: rich text only. No script runs, and nothing the page names is fetched (pictures,
// style sheets, local files); links stay where they are.
class TProfileView : public QTextBrowser {
  public:
    explicit TProfileView(QWidget* AParent) : QTextBrowser(AParent) {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setContextMenuPolicy(Qt::NoContextMenu);
    }
    // QTextBrowser asks here for what a page refers to, and its own version would read local
    // files. The profile text is not affected, because setHtml receives it directly.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The company picture, scaled into its box with its proportions kept, centred.
class TScaledImage : public QLabel {
  public:
    explicit TScaledImage(QWidget* AParent) : QLabel(AParent) {
        setAlignment(Qt::AlignCenter);
        setMinimumSize(1, 1);
        // With its size ignored, the pixmap has no say in the layout. Otherwise each rescaled
        // picture would become the label's new size hint and hinder the box from shrinking again.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    void SetPicture(const QPixmap& APicture) {
        // The unscaled picture is kept so that each resize starts from full detail; scaling the
        // last result again would blur it more each time.
        FPicture = APicture;
        Rescale();
    }
    void ClearPicture() {
        // The stored picture goes too, not just the label's content, or the next resize would
        // bring the old company's picture back.
        FPicture = QPixmap();
        clear();
    }

  protected:
    void resizeEvent(QResizeEvent* AEvent) override {
        QLabel::resizeEvent(AEvent);
        Rescale();
    }

  private:
    void Rescale() {
        if (FPicture.isNull()) return;
        // Bounding by the picture's own size means it is shrunk but never enlarged. A 400x200
        // picture in a 300x300 box gives a bound of 300x200 and is drawn at 300x150; a 50x40
        // picture in the same box stays 50x40.
        const QSize box = contentsRect().size().boundedTo(FPicture.size());
        setPixmap(FPicture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    QPixmap FPicture;
};

// The right-hand panel asks for the width the screen was designed with; it gives way when the page is
// narrower, and its grid lays itself out again at every size.
class TInfoRootPanel : public QWidget {
  public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {791, QWidget::sizeHint().height()}; }
};

// A company list that tells its host about row clicks (the row's stock is the grid's stock).
template <class TBase>
class TClickableVST : public TBase {
  public:
    TClickableVST(TVirtualStringTree* AVST, std::function<void(const std::string&)> AOnClick)
        : TBase(AVST), FOnClick(std::move(AOnClick)) {}
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override {
        // The list handles the click itself first, then the host hears of it. A click that hits no
        // node, or comes while the list has no stock, is not reported.
        TBase::VSTNodeClick(ANode, AColumn);
        if (ANode && FOnClick && !this->StockCode().empty()) FOnClick(this->StockCode());
    }

  private:
    std::function<void(const std::string&)> FOnClick;
};

QLabel* CaptionLabel(const QString& AText, QWidget* AParent) {
    auto* label = new QLabel(AText, AParent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(4, 2, 4, 2);
    return label;
}

// A titled box of the grid panel.
QWidget* GridBox(const QString& ATitle, const char* AName, QWidget* AContent, QWidget* AParent) {
    auto* box = new QWidget(AParent);
    box->setObjectName(AName);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(CaptionLabel(ATitle, box));
    // From here the content belongs to the box and is deleted with it.
    AContent->setParent(box);
    layout->addWidget(AContent, 1);
    return box;
}

bool KnownStock(const std::string& AStockCode) {
    return !AStockCode.empty() && StockItems().Find(AStockCode) != nullptr;
}

}  // namespace

// The raw widget pointers belong to their Qt parents, while the three list objects are owned here
// and work on tree widgets that sit in the page. The list objects must therefore be released
// before those trees.
struct TTorvInfoPage::TImpl {
    QWidget* Page = nullptr;
    QAction* Disclosure = nullptr;
    QAction* Debate = nullptr;
    QAction* News = nullptr;
    TProfileView* ProfileView = nullptr;
    TScaledImage* StockImage = nullptr;
    QLabel* ATImage = nullptr;
    TCompanyProfileLoader* Loader = nullptr;
    QTimer LoadTimer;
    std::string StockCode;
    std::string ProfileHtml;
    std::unique_ptr<TCorpPerfSPVST> CorpPerfVST;
    std::unique_ptr<TMajorStockHolderVST> MajorStockHoldersVST;
    std::unique_ptr<TExecutivesVST> ExecutivesVST;

    // Both picture labels share one layout, and a hidden widget takes no room there, so showing
    // one and hiding the other gives the visible one the whole box.
    void ShowFixedPicture() {
        StockImage->hide();
        StockImage->ClearPicture();
        ATImage->show();
    }
    void BlankProfile() {
        ProfileHtml.clear();
        ProfileView->setHtml(QStringLiteral("<html></html>"));
        ShowFixedPicture();
    }
    void ApplyProfile(const TProfileResult& AResult) {
        // A late answer for a stock the page no longer shows, or none at all: the page stays.
        if (AResult.StockCode != StockCode || !AResult.Ok) return;
        QPixmap picture;
        // Three cases: readable bytes show the company picture, no bytes fall back quietly to the
        // fixed one, and bytes that do not decode fall back too but leave a log entry. The profile
        // text is shown in all three.
        if (!AResult.Picture.isEmpty() && picture.loadFromData(AResult.Picture)) {
            StockImage->SetPicture(picture);
            ATImage->hide();
            StockImage->show();
        } else {
            if (!AResult.Picture.isEmpty())
                MyDebug().DebugOutput("TorvInfoPage|picture not readable|%s", {StockCode}, true);
            ShowFixedPicture();
        }
        ProfileHtml = AResult.Html;
        ProfileView->setHtml(QString::fromStdString(ProfileHtml));
    }
    void OpenPortal(companyprofile::TPortalPage APage) const {
        // The actions are enabled by the portal address alone, so a press can come while no known
        // stock is shown; it then does nothing.
        if (!KnownStock(StockCode)) return;
        companyprofile::OpenPortalPage(Loader->Config.PortalAddress, APage, StockCode);
    }
};

TTorvInfoPage::TTorvInfoPage(QWidget* AParent) : QObject(AParent), FImpl(std::make_unique<TImpl>()) {
    // Has to run before the fixed picture is read from the resources further down.
    InitInfoResources();
    TImpl& d = *FImpl;
    d.Page = new QWidget(AParent);
    d.Page->setObjectName("InfoTabSheet");
    auto* root = new QHBoxLayout(d.Page);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(6);

    // Left: the profile page.
    auto* left = new QWidget(d.Page);
    left->setObjectName("RzPanel15");
    left->setMinimumWidth(200);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(CaptionLabel(QStringLiteral("기업정보"), left));
    d.ProfileView = new TProfileView(left);
    d.ProfileView->setObjectName("EmbeddedWB");
    d.ProfileView->setHtml(QStringLiteral("<html></html>"));
    leftLayout->addWidget(d.ProfileView, 1);
    root->addWidget(left, 1);

    // Right: picture and the three lists, two by two.
    auto* right = new TInfoRootPanel(d.Page);
    right->setObjectName("InfoMainRootPanel");
    right->setMinimumWidth(360);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QWidget(right);
    grid->setObjectName("InfoMainGridPanel");
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(6);

    auto* picture = new QWidget(grid);
    auto* pictureLayout = new QVBoxLayout(picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    d.StockImage = new TScaledImage(picture);
    d.StockImage->setObjectName("StockImage");
    d.ATImage = new QLabel(picture);
    d.ATImage->setObjectName("ATImage");
    d.ATImage->setAlignment(Qt::AlignCenter);
    d.ATImage->setPixmap(QPixmap(QStringLiteral(":/info/atimage.png")));
    d.ATImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pictureLayout->addWidget(d.StockImage, 1);
    pictureLayout->addWidget(d.ATImage, 1);

    auto* corpPerf = NewCorpPerfTree(true);
    corpPerf->setObjectName("CorpPerfVST");
    auto* holders = NewMajorStockHolderTree();
    holders->setObjectName("MajorStockHoldersVST");
    auto* executives = NewExecutivesTree();
    executives->setObjectName("ExecutivesVST");
    gridLayout->addWidget(GridBox(QStringLiteral("기업이미지"), "StockImagePanel", picture, grid), 0, 0);
    gridLayout->addWidget(GridBox(QStringLiteral("기업실적"), "CorpPerfPanel", corpPerf, grid), 0, 1);
    gridLayout->addWidget(GridBox(QStringLiteral("주주현황"), "MajorStockHoldersPanel", holders, grid), 1, 0);
    gridLayout->addWidget(GridBox(QStringLiteral("경영진"), "ExecutivesPanel", executives, grid), 1, 1);
    for (int i = 0; i < 2; ++i) {
        gridLayout->setRowStretch(i, 1);
        gridLayout->setColumnStretch(i, 1);
    }
    rightLayout->addWidget(grid, 1);
    // With stretch 0 the right panel stays at its hint and the profile takes the rest. On a page
    // 1200 wide, margins and spacing use 14, the panel gets 791 and the profile 395.
    root->addWidget(right, 0);

    // OnStockClick is looked up at the moment of the click, so the host may set or replace it
    // after the page is built.
    const auto clicked = [this](const std::string& AStockCode) {
        if (OnStockClick) OnStockClick(AStockCode);
    };
    d.CorpPerfVST = std::make_unique<TClickableVST<TCorpPerfSPVST>>(corpPerf, clicked);
    d.MajorStockHoldersVST = std::make_unique<TClickableVST<TMajorStockHolderVST>>(holders, clicked);
    d.ExecutivesVST = std::make_unique<TClickableVST<TExecutivesVST>>(executives, clicked);

    d.Disclosure = new QAction(QStringLiteral("전자공시"), this);
    d.Disclosure->setObjectName("acOpenPortalDisclosure");
    d.Debate = new QAction(QStringLiteral("종목토론"), this);
    d.Debate->setObjectName("acOpenPortalBoard");
    d.News = new QAction(QStringLiteral("종목뉴스"), this);
    d.News->setObjectName("acOpenPortalNews");
    connect(d.Disclosure, &QAction::triggered, this,
            [this] { FImpl->OpenPortal(companyprofile::TPortalPage::Disclosure); });
    connect(d.Debate, &QAction::triggered, this,
            [this] { FImpl->OpenPortal(companyprofile::TPortalPage::Board); });
    connect(d.News, &QAction::triggered, this,
            [this] { FImpl->OpenPortal(companyprofile::TPortalPage::News); });

    d.Loader = new TCompanyProfileLoader(TProfileVariant::OrderScreen, this);
    // Reads the loader's settings and touches all three actions, so it can run only once these
    // exist.
    UpdatePortalActions();
    d.LoadTimer.setSingleShot(true);
    d.LoadTimer.setInterval(kLoadDelayMs);
    connect(&d.LoadTimer, &QTimer::timeout, this, [this] { LoadStockInfoPage(); });
    d.ShowFixedPicture();
}

TTorvInfoPage::~TTorvInfoPage() {
    // The timer and the load are ended first, while everything their handlers use is still there.
    // The page widget is not deleted here, since it is a child of the constructor's AParent.
    FImpl->LoadTimer.stop();
    FImpl->Loader->Cancel();
    FImpl->CorpPerfVST.reset();
    FImpl->MajorStockHoldersVST.reset();
    FImpl->ExecutivesVST.reset();
}

QWidget* TTorvInfoPage::Page() const {
    return FImpl->Page;
}

// Setting the same code again keeps the shown profile in place but still restarts the wait, so it
// works as a refresh.
void TTorvInfoPage::SetStockCode(const std::string& AStockCode) {
    TImpl& d = *FImpl;
    // Another company's profile never stays under this stock: the page blanks until its own arrives.
    if (AStockCode != d.StockCode) {
        d.Loader->Cancel();
        d.BlankProfile();
    }
    d.StockCode = AStockCode;
    d.CorpPerfVST->SetStockCode(AStockCode);
    d.MajorStockHoldersVST->SetStockCode(AStockCode);
    d.ExecutivesVST->SetStockCode(AStockCode);
    // One load per burst of changes, for the stock shown when the wait ends.
    d.LoadTimer.stop();
    // Changes at 0, 40 and 80 ms lead to a single load at about 180 ms, for the last code. For an
    // empty or unknown code the timer stays stopped and no load follows.
    if (KnownStock(AStockCode)) d.LoadTimer.start();
}

void TTorvInfoPage::LoadStockInfoPage() {
    TImpl& d = *FImpl;
    // A direct call may come during the wait; stopping the timer keeps the same stock from being
    // loaded a second time.
    d.LoadTimer.stop();
    if (!KnownStock(d.StockCode)) return;
    d.Loader->Load(d.StockCode, [this](const TProfileResult& AResult) { FImpl->ApplyProfile(AResult); });
}

bool TTorvInfoPage::LoadPending() const {
    // True only during the wait before a load; a load already under way does not count.
    return FImpl->LoadTimer.isActive();
}

void TTorvInfoPage::Filter(const std::string& AText) {
    FImpl->CorpPerfVST->Filter(AText);
    FImpl->MajorStockHoldersVST->Filter(AText);
    FImpl->ExecutivesVST->Filter(AText);
}

QAction* TTorvInfoPage::OpenDisclosureAction() const {
    return FImpl->Disclosure;
}
QAction* TTorvInfoPage::OpenDebateAction() const {
    return FImpl->Debate;
}
QAction* TTorvInfoPage::OpenNewsAction() const {
    return FImpl->News;
}

void TTorvInfoPage::UpdatePortalActions() {
    // Only whether an address comes back matters here, so the page kind and the code "0" are mere
    // placeholders. Nothing watches the settings: call this again after the loader's portal
    // address changes.
    const bool enabled = !companyprofile::PortalPageAddress(FImpl->Loader->Config.PortalAddress,
                                                            companyprofile::TPortalPage::News, "0")
                              .empty();
    for (QAction* action : {FImpl->Disclosure, FImpl->Debate, FImpl->News}) action->setEnabled(enabled);
}

void TTorvInfoPage::ShowChart(const std::string& AStockCode) {
    // Only an empty code is turned away here; the code is not looked up in the stock list first.
    if (AStockCode.empty()) return;
    TChartCore& core = ChartCore();
    // The first request of the run must not wait for the windows the main loop makes later.
    core.EnsureForms();
    core.ShowForm(AStockCode);
}

const std::string& TTorvInfoPage::StockCode() const {
    return FImpl->StockCode;
}
TCompanyProfileLoader& TTorvInfoPage::Loader() const {
    return *FImpl->Loader;
}
QTextBrowser* TTorvInfoPage::ProfileView() const {
    return FImpl->ProfileView;
}
const std::string& TTorvInfoPage::ProfileHtml() const {
    // The reference follows the page: the next stock change or profile answer alters the text
    // behind it, so copy it to keep it.
    return FImpl->ProfileHtml;
}
QLabel* TTorvInfoPage::StockImage() const {
    return FImpl->StockImage;
}
QLabel* TTorvInfoPage::FixedImage() const {
    return FImpl->ATImage;
}
TCorpPerfSPVST* TTorvInfoPage::CorpPerfVST() const {
    // The page keeps ownership of this list and the two below; the pointers end with the page
    // object.
    return FImpl->CorpPerfVST.get();
}
TMajorStockHolderVST* TTorvInfoPage::MajorStockHoldersVST() const {
    return FImpl->MajorStockHoldersVST.get();
}
TExecutivesVST* TTorvInfoPage::ExecutivesVST() const {
    return FImpl->ExecutivesVST.get();
}

}  // namespace varnok
