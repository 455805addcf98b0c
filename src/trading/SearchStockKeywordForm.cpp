/*
 * Runs the keyword-search windows, from opening and naming them to saving their layout. Search()
 * sends the trimmed keyword together with the window's id. The answer returns over the event bus,
 * where OnSearchStockResp compares that id and fills the result grid. A click in the history grid
 * fills the same grid straight from the clicked record, with no request. Both answer handlers are
 * gated by FDisableEvent, which is true until the constructor ends and again once the destructor
 * starts. Calls to the sessions and the chart windows go through Services(), so a replaced set
 * also reaches windows that are already open.
 */
#include "trading/SearchStockKeywordForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "datastore/StockItems.h"
#include "foundation/Events.h"
#include "foundation/Format.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/FormSizePos.h"
#include "itemlists/MarketFactLists.h"
#include "sessions/ConnectionStatus.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOProtocols.h"
#include "sessions/ScreenSession.h"
#include "trading/SearchKeywordHistoryVST.h"
#include "trading/SearchStockVST.h"
#include "uikit/ChartForms.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

// Base of every window's name and also the catalogue row's SavedName. Window names are the
// settings keys, so another text here would no longer find the layouts stored so far.
constexpr const char* kFormName = "SearchStockKeywordForm";

struct TServicesHolder {
    TSearchStockKeywordForm::TServices Services;
};

// Fills the gaps in a copy, so the live defaults never enter the holder. The holder keeps only
// what SetServices was given.
TSearchStockKeywordForm::TServices Services() {
    auto services = ContextOwned<TServicesHolder>().Services;
    if (!services.UserId) services.UserId = [] { return ScreenSession().UserId(); };
    if (!services.IsAccountServerConnected)
        services.IsAccountServerConnected = [] { return ScreenSession().IsAccountServerConnected(); };
    if (!services.IsMarketLinkConnected)
        services.IsMarketLinkConnected = [] { return ScreenSession().IsMarketLinkConnected(); };
    if (!services.SendSearchStock)
        services.SendSearchStock = [](const std::string& AUserId, const std::string& AFormId,
                                      const std::string& AText) {
            // Only srSent counts as sent. With any other state Search() shows its box and keeps
            // the keyword out of the list.
            return JOClientCore().SendSearchStock(AUserId, AFormId, AText) == TServerRequestState::srSent;
        };
    if (!services.ShowChart) services.ShowChart = [](const std::string& ACode) { ShowChartForm(ACode); };
    return services;
}

}  // namespace

// Replaces the whole set rather than merging it: a member left empty goes back to its live
// default, even when an earlier call had set it.
void TSearchStockKeywordForm::SetServices(TServices AServices) {
    ContextOwned<TServicesHolder>().Services = std::move(AServices);
}

void TSearchStockKeywordForm::PrepareContext() {
    // The lists the windows follow outlive the windows.
    SearchKeywordHistoryItems();
    StockItems();
}

// The holder may not exist before the first window is made, hence the null check.
TSearchStockKeywordForm* TSearchStockKeywordForm::NewestFormIfAny() {
    auto* holder = ContextExisting<TNumberedFormHolder<TSearchStockKeywordForm>>();
    return holder ? holder->NewestIfAny() : nullptr;
}

int TSearchStockKeywordForm::FormCount() {
    return NumberedForms<TSearchStockKeywordForm>().Count();
}

// Gives null at the limit, so callers must check the result. With four windows open a fifth is
// made; with five the box appears.
TSearchStockKeywordForm* TSearchStockKeywordForm::NewForm() {
    if (FormCount() >= kMaxFormCount) {
        if (auto* dialogs = MyMessageDlg())
            dialogs->MessageDlg("최대 생성 개수를 초과하였습니다.", "알림", 2000);
        return nullptr;
    }
    TNumberedFormHolder<TSearchStockKeywordForm>& holder = NumberedForms<TSearchStockKeywordForm>();
    // The name becomes the window's FFormId, which selects its answers and forms its settings
    // keys. Two open windows with one name would take each other's answers.
    const std::string name = holder.FreeName(kFormName);
    auto* form = new TSearchStockKeywordForm(name);
    holder.Adopt(name, form);
    return form;
}

TSearchStockKeywordForm* TSearchStockKeywordForm::ShowNewForm() {
    auto* form = NewForm();
    if (form) form->ShowForm();
    return form;
}

TSearchStockKeywordForm::TSearchStockKeywordForm(const std::string& AFormId)
    : QWidget(nullptr, Qt::Window), FFormId(AFormId) {
    setObjectName(QString::fromStdString(AFormId));
    // Closing deletes the window, so a pointer to it must not be used after a close, and the
    // layout has to be saved in the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("종목 키워드 검색");
    setMaximumWidth(840);
    resize(720, 520);
    RegisterForm(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout();
    FSearchComboBox = new QComboBox(this);
    FSearchComboBox->setObjectName("SearchComboBox");
    FSearchComboBox->setEditable(true);
    // Keeps Qt from adding typed text by itself. KeepSearchText alone fills the list, and only
    // after a search was sent.
    FSearchComboBox->setInsertPolicy(QComboBox::NoInsert);
    FSearchComboBox->setMinimumWidth(220);
    FSearchComboBox->lineEdit()->setPlaceholderText("테마, 섹터, 종목 등 키워드");
    FSearchComboBox->setToolTip("띄어쓰기를 하면 \"AND\" 조건 검색 가능\nex) 원통형 배터리");
    FSearchButton = new QPushButton("검색", this);
    FSearchButton->setObjectName("SearchButton");
    auto* newFormButton = new QPushButton("새창", this);
    newFormButton->setObjectName("acNewForm");
    FPlayButton = new QPushButton("▶", this);
    FPlayButton->setObjectName("PlayButton");
    FPlayButton->setToolTip("차트 자동 넘기기");
    FStopButton = new QPushButton("■", this);
    FStopButton->setObjectName("StopButton");
    FStopButton->setEnabled(false);
    FIntervalBox = new QSpinBox(this);
    FIntervalBox->setObjectName("IntervalBox");
    // The lower bound matters: an interval of 0 would make the chart timer fire on every pass of
    // the event loop.
    FIntervalBox->setRange(1, 1800);
    FIntervalBox->setValue(3);
    FIntervalBox->setSuffix("초");
    FVisibleNodeCountLabel = new QLabel("0", this);
    FVisibleNodeCountLabel->setObjectName("VisibleNodeCountLabel");
    header->addWidget(FSearchComboBox, 1);
    header->addWidget(FSearchButton);
    header->addWidget(newFormButton);
    header->addWidget(FPlayButton);
    header->addWidget(FStopButton);
    header->addWidget(FIntervalBox);
    header->addWidget(new QLabel("종목수:", this));
    header->addWidget(FVisibleNodeCountLabel);
    layout->addLayout(header);

    FMainSplitter = new QSplitter(Qt::Horizontal, this);
    FMainSplitter->setObjectName("MainSplitter");
    auto* tree = NewSearchStockTree(FMainSplitter);
    tree->setObjectName("VST");
    FMainSplitter->addWidget(tree);
    auto* historyPanel = FHistoryPanel = new QWidget(FMainSplitter);
    historyPanel->setObjectName("HistoryPanel");
    auto* historyLayout = new QVBoxLayout(historyPanel);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(2);
    auto* historyTitle = new QLabel("실시간 검색 키워드", historyPanel);
    historyTitle->setAlignment(Qt::AlignCenter);
    historyLayout->addWidget(historyTitle);
    auto* historyTree = NewSearchKeywordHistoryTree(historyPanel);
    historyLayout->addWidget(historyTree, 1);
    FMainSplitter->addWidget(historyPanel);
    // The grid takes what the window gains or loses; the history panel keeps its width.
    FMainSplitter->setStretchFactor(0, 1);
    FMainSplitter->setStretchFactor(1, 0);
    // 480 + 240 matches the initial window width of 720; a stored width replaces this split in
    // RestoreLayout.
    FMainSplitter->setSizes({480, 240});
    layout->addWidget(FMainSplitter, 1);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName("StatusBar");
    FStatusBar->setSizeGripEnabled(false);
    layout->addWidget(FStatusBar);

    FVST = std::make_unique<TSearchStockVST>(tree);
    // The flag for a manual click is ignored, so a call that does not come from the user's click
    // shows the chart too. A row without a stock shows nothing.
    FVST->SetOnClick([this](const std::shared_ptr<TStockItem>& AItem, bool) {
        if (AItem) Services().ShowChart(AItem->StockCode());
    });
    FSearchKeywordHistoryVST = std::make_unique<TSearchKeywordHistoryVST>(historyTree);
    FSearchKeywordHistoryVST->SetOnClick(
        [this](const TSearchKeywordHistoryData& AData) { OnHistoryClick(AData); });
    // A click or Enter/Space in the result grid stops the stepping.
    tree->viewport()->installEventFilter(this);
    // In a Qt scroll area mouse presses reach the viewport while keys reach the focused tree, so
    // the filter is needed on both.
    tree->installEventFilter(this);

    // The count is polled, not pushed, so the label can trail the grid by up to half a second.
    FVisibleNodeCountDisplayTimer = new QTimer(this);
    FVisibleNodeCountDisplayTimer->setInterval(500);
    QObject::connect(FVisibleNodeCountDisplayTimer, &QTimer::timeout, this, [this] {
        FVisibleNodeCountLabel->setText(QString::fromStdString(FormatThousands(FVST->NormalVisibleCount())));
    });
    FVisibleNodeCountDisplayTimer->start();
    FChartTimer = new QTimer(this);
    QObject::connect(FChartTimer, &QTimer::timeout, this, [this] { StepChart(); });

    QObject::connect(FSearchButton, &QPushButton::clicked, this, [this] { Search(); });
    // Enter in the box: the box may report one press more than once, so the search runs once, queued.
    QObject::connect(FSearchComboBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (FSearchQueued) return;
        FSearchQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the search runs, so an Enter pressed from here on queues a new one.
            // With this as the timer's context, the call is dropped if the window is destroyed
            // first.
            FSearchQueued = false;
            Search();
        });
    });
    QObject::connect(newFormButton, &QPushButton::clicked, this, [] { ShowNewForm(); });
    QObject::connect(FPlayButton, &QPushButton::clicked, this, [this] { StartChartStepping(); });
    QObject::connect(FStopButton, &QPushButton::clicked, this, [this] { StopChartStepping(); });
    // Picking from the list searches when it names another keyword (after the list has closed).
    QObject::connect(FSearchComboBox, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        QTimer::singleShot(0, this, [this] {
            // Compares with the last keyword sent: after a search for "배터리", picking "배터리" again
            // sends nothing, while picking "반도체" searches.
            if (FSearchComboBox->currentText().trimmed().toStdString() != FLastSearchText) Search();
        });
    });

    FToggleVSTHeaderAction = new QAction("acToggleVSTHeader", this);
    FToggleVSTHeaderAction->setObjectName("acToggleVSTHeader");
    FToggleVSTHeaderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
    FToggleVSTHeaderAction->setShortcutContext(Qt::WindowShortcut);
    // QWIDGETSIZE_MAX is Qt's value for no limit. The action only lifts the 840 limit; pressing it
    // again does not bring it back.
    QObject::connect(FToggleVSTHeaderAction, &QAction::triggered, this,
                     [this] { setMaximumWidth(QWIDGETSIZE_MAX); });
    addAction(FToggleVSTHeaderAction);
    FToggleUserIdColumnAction = new QAction("acToogleUserIdColumn", this);
    FToggleUserIdColumnAction->setObjectName("acToogleUserIdColumn");
    FToggleUserIdColumnAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    FToggleUserIdColumnAction->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(FToggleUserIdColumnAction, &QAction::triggered, this,
                     [this] { FSearchKeywordHistoryVST->ToggleUserIdColumn(); });
    addAction(FToggleUserIdColumnAction);

    // Needs the splitter and the history panel in place, since the stored width is looked up by
    // the panel's object name and applied to the splitter.
    RestoreLayout();
    QObject::connect(FMainSplitter, &QSplitter::splitterMoved, this, [this] { QueueSaveLayout(); });

    // The subscriptions below report only later changes, so the present state is shown once here.
    UpdateStatus();
    FConnectedSubscription = Subscribe<TMsgAccountServerConnected>(
        [this](const void*, const TMsgAccountServerConnected&) { UpdateStatus(); });
    FMarketLinkSubscription = Subscribe<TMsgWebSocketConnected>(
        [this](const void*, const TMsgWebSocketConnected&) { UpdateStatus(); });
    FRespSubscription = EventBusEx().Subscribe<TEventBusEx<TSearchStockResp>, TSearchStockKeywordForm>(
        this, [this](const TEventBusEx<TSearchStockResp>& AEvent) { OnSearchStockResp(AEvent.Data()); });
    FDetailsSubscription =
        EventBusEx().Subscribe<TEventBusEx<TSelectStockDetailsResp>, TSearchStockKeywordForm>(
            this, [this](const TEventBusEx<TSelectStockDetailsResp>& AEvent) {
                OnSelectStockDetailsResp(AEvent.Data());
            });
    // Last step: from here on the answer handlers touch the grids, which must be complete by then.
    FDisableEvent = false;
}

// Events are cut off first so that no handler meets a half-destroyed window. The layout is saved
// while the child widgets still exist, and the grid objects go before QWidget's destructor deletes
// the trees they were built on.
TSearchStockKeywordForm::~TSearchStockKeywordForm() {
    FDisableEvent = true;
    FRespSubscription.Reset();
    FDetailsSubscription.Reset();
    FConnectedSubscription = TMessageSubscription();
    FMarketLinkSubscription = TMessageSubscription();
    FChartTimer->stop();
    if (FShown) RunLogged("TSearchStockKeywordForm.FormDestroy", [this] { SaveLayout(); });
    FVST.reset();
    FSearchKeywordHistoryVST.reset();
}

void TSearchStockKeywordForm::ShowForm() {
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
}

void TSearchStockKeywordForm::showEvent(QShowEvent* AEvent) {
    // Stays true once set, so a window hidden before it is destroyed still saves its layout.
    FShown = true;
    QWidget::showEvent(AEvent);
}

// A window named "SearchStockKeywordForm" gives "SearchStockKeywordForm_HistoryPanel_width".
// SaveLayout has to store the width under this same key, so renaming the panel loses the stored
// widths.
std::string TSearchStockKeywordForm::HistoryWidthKey() const {
    return FFormId + "_" + FHistoryPanel->objectName().toStdString() + "_width";
}

void TSearchStockKeywordForm::RestoreLayout() {
    // The bounds come first because the width limit below is worked out from the window's restored
    // width.
    TFormSizePos::LoadFormSizePos(this, BoundsKey(), &MySettings().FormsJO(), false, false);
    const TJson& controls = MySettings().ControlsJO();
    if (!controls.is_object()) return;
    const auto it = controls.find(HistoryWidthKey());
    // A missing or non-numeric entry leaves the 480/240 split.
    if (it == controls.end() || !it->is_number()) return;
    // A stored width the window cannot hold leaves the grid a sensible share.
    const int width = std::clamp(it->get<int>(), 60, std::max(60, this->width() - 120));
    // In a window 720 wide the panel may take 60 to 600: a stored 900 becomes 600 and the grid
    // keeps 120. In one 150 wide the upper limit would be 30, so the inner max lifts it to 60, as
    // std::clamp needs a high bound not below the low one.
    FMainSplitter->setSizes({std::max(1, this->width() - width), width});
}

// Dragging the splitter reports many moves. The flag folds those that arrive before the queued
// call into one write of the settings file.
void TSearchStockKeywordForm::QueueSaveLayout() {
    if (FSaveQueued) return;
    FSaveQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before saving, so a save that fails does not block later ones.
        FSaveQueued = false;
        RunLogged("TSearchStockKeywordForm.MainSplitterMoved", [this] { SaveLayout(); });
    });
}

void TSearchStockKeywordForm::SaveLayout() {
    TFormSizePos::SaveFormSizePos(this, BoundsKey(), &MySettings().FormsJO());
    TFormSizePos::SaveControlWidth(this, FHistoryPanel, &MySettings().ControlsJO());
    // Comes last so that the file receives both the bounds and the panel width set above.
    MySettings().SaveToFile();
}

// Only writes the answer to the debug output; nothing in the window changes.
void TSearchStockKeywordForm::OnSelectStockDetailsResp(const TSelectStockDetailsResp& AResp) {
    if (FDisableEvent || AResp.Req.FormId != FFormId) return;
    MyDebug().DebugOutput("StockCode=%s|Html=%s|Text=%s", {AResp.Req.StockCode, AResp.Html, AResp.Text},
                          false, true, "종목상세조회");
}

void TSearchStockKeywordForm::UpdateStatus() {
    // The found stocks' change rates are live: the market link's loss is said beside the server's.
    FStatusBar->showMessage(QString::fromStdString(
        TConnectionStatus::Text(Services().IsAccountServerConnected(), Services().IsMarketLinkConnected())));
}

// Moves a repeated keyword to the top instead of listing it twice: A, B, C becomes B, A, C after a
// search for B. The match is on the whole text and case-sensitive, so "LG" and "lg" are separate
// entries.
void TSearchStockKeywordForm::KeepSearchText(const QString& AText) {
    const int at = FSearchComboBox->findText(AText, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at >= 0) FSearchComboBox->removeItem(at);
    FSearchComboBox->insertItem(0, AText);
    // Puts the keyword back into the edit field, which removing the current entry can change.
    // Setting the index in code does not emit activated, so no second search starts.
    FSearchComboBox->setCurrentIndex(0);
}

void TSearchStockKeywordForm::Search() {
    const QString text = FSearchComboBox->currentText().trimmed();
    if (text.isEmpty()) return;
    // QString counts UTF-16 units, so a Hangul syllable is one: "차" is refused and "전지" passes.
    if (text.size() < 2) {
        if (auto* dialogs = MyMessageDlg()) dialogs->MessageDlg("검색어가 너무 짧습니다.", "알림", 2000);
        return;
    }
    auto services = Services();
    // On failure FLastSearchText and the list stay as they were, so the same keyword can be tried
    // again by Enter or by picking it.
    if (!services.SendSearchStock(services.UserId(), FFormId, text.toStdString())) {
        if (auto* dialogs = MyMessageDlg())
            dialogs->MessageDlg(this, "서버와 연결이 끊어져 검색하지 못했습니다.", "알림", 2000);
        return;
    }
    FLastSearchText = text.toStdString();
    KeepSearchText(text);
}

void TSearchStockKeywordForm::OnSearchStockResp(const TSearchStockResp& AResp) {
    if (FDisableEvent || AResp.Req.FormId != FFormId) return;
    FVST->LoadData(AResp.StockCodes);
}

// Setting the edit text emits neither returnPressed nor activated, so no request goes out. The
// keyword does not enter the list and FLastSearchText stays; pressing the search button then asks
// the server for a new result.
void TSearchStockKeywordForm::OnHistoryClick(const TSearchKeywordHistoryData& AData) {
    FSearchComboBox->setEditText(QString::fromStdString(AData.Keyword));
    FVST->LoadData(AData.ResultArrays);
}

// The false that StepFocus gives at the last row is not used: the timer runs on until stopped, and
// rows that appear below later are still reached.
void TSearchStockKeywordForm::StepChart() {
    FVST->StepFocus();
}

void TSearchStockKeywordForm::StartChartStepping() {
    // The box is read only here, so a changed interval counts from the next start. 3 becomes 3000
    // ms.
    FChartTimer->setInterval(FIntervalBox->value() * 1000);
    FChartTimer->start();
    FPlayButton->setEnabled(false);
    FStopButton->setEnabled(true);
    // A QTimer first fires after a full interval, so the first step is made at once.
    StepChart();
}

// May be called while nothing is stepping, as eventFilter does on each click: stopping an idle
// timer has no effect.
void TSearchStockKeywordForm::StopChartStepping() {
    FChartTimer->stop();
    FPlayButton->setEnabled(true);
    FStopButton->setEnabled(false);
}

bool TSearchStockKeywordForm::IsChartStepping() const {
    return FChartTimer->isActive();
}

// Stops the stepping without consuming the event, so the click or key still reaches the grid.
bool TSearchStockKeywordForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::MouseButtonPress) {
        StopChartStepping();
    } else if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) StopChartStepping();
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void AddSearchStockRows(TFormCatalogue& ACatalogue) {
    TFormRow row{.Action = "acShowSearchStock",
                 .Caption = "종목 키워드 검색",
                 .Shortcut = QKeySequence(Qt::SHIFT | Qt::Key_F10),
                 .SavedName = kFormName};
    // Every use of the action opens one more window (up to five).
    row.Open = [](const std::string&, const TJson&) -> QWidget* {
        // Null at the window limit, after NewForm has shown its box.
        return TSearchStockKeywordForm::ShowNewForm();
    };
    row.FormIfAny = [](const std::string&) -> QWidget* { return TSearchStockKeywordForm::NewestFormIfAny(); };
    row.Holds = [](const QWidget* AForm) {
        auto* holder = ContextExisting<TNumberedFormHolder<TSearchStockKeywordForm>>();
        return holder && holder->Holds(AForm);
    };
    ACatalogue.Add(std::move(row));
}

}  // namespace varnok
