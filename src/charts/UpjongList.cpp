/*
 * Fills a grid with the sectors of one market, narrows it by typed text and hands the chosen
 * sector to a callback. Two windows are built on that grid: a drop-down that picks on one click,
 * and a search window that picks on a double click or its confirm button. Rows must be loaded
 * before they are filtered, because filtering only hides or shows rows that exist. A choice is
 * read from the focused row, so whatever moves the focus decides what gets picked. Each row shares
 * ownership of its sector, and a map from code to row is kept in step as rows come and go.
 */
#include "charts/UpjongList.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

struct TUpjongNode {
    TUpjongItemPtr Item;
};

// Goes through QString so that letters beyond ASCII are upper-cased as characters, not as single
// UTF-8 bytes.
std::string UpperText(const std::string& AText) {
    return QString::fromStdString(AText).toUpper().toStdString();
}

int CompareText(const std::string& A, const std::string& B) {
    return QString::compare(QString::fromStdString(A), QString::fromStdString(B), Qt::CaseInsensitive);
}

}  // namespace

// The drop-down only moves columns on screen. The column indices stay as in upjongcol, so cell
// texts and sorting work the same in both layouts.
TVirtualStringTree* NewUpjongListTree(bool ADropDown, QWidget* AParent) {
    std::vector<TVSTColumn> cols = {
        {QStringLiteral("시장"), 64, Qt::AlignLeft | Qt::AlignVCenter, false},
        {QStringLiteral("업종코드"), 100, Qt::AlignCenter, true},
        {QStringLiteral("업종명"), ADropDown ? 168 : 267, Qt::AlignLeft | Qt::AlignVCenter, true},
    };
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(35);
    tree->SetHeaderHeight(35);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font(QStringLiteral("굴림"));
    font.setBold(true);
    tree->setFont(font);
    if (ADropDown) {
        tree->SetColumnPosition(upjongcol::Name, 1);
        tree->SetColumnPosition(upjongcol::Code, 2);
    }
    return tree;
}

// --- TUpjongListVST

TUpjongListVST::TUpjongListVST(TVirtualStringTree* AVST) : TVSTBase(AVST) {
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
}

// Rows are cleared here, while virtual calls still reach this class: from the base destructor
// VSTFreeNode would no longer be this override. The map is cleared last because VSTFreeNode looks
// into it.
TUpjongListVST::~TUpjongListVST() {
    FIsDestroying = true;
    Clear();
    FDic.clear();
}

TUpjongItemPtr TUpjongListVST::NodeItem(PVirtualNode ANode) {
    const auto* data = NodeData<TUpjongNode>(ANode);
    return data ? data->Item : nullptr;
}

PVirtualNode TUpjongListVST::FindNode(const std::string& ACode) const {
    const auto it = FDic.find(ACode);
    return it == FDic.end() ? nullptr : it->second;
}

// New rows come in unfiltered even when a filter text is stored, so a caller that wants it applied
// calls Filter afterwards. For mtNone the grid ends up empty.
void TUpjongListVST::LoadData(TMarketType fMarketType) {
    const TVSTUpdateScope update(*this);
    Clear();
    FDic.clear();
    const TVSTBulkAddScope bulk(*this);
    for (const TUpjongItemPtr& item : UpjongItems().ToArray()) {
        if (!item) continue;
        const TUpjongData& d = item->Data();
        if (d.Name.empty() || d.Code.empty() || d.MarketType == TMarketType::mtNone ||
            d.MarketType != fMarketType)
            continue;
        // The first sector with a code wins; a later one with the same code gets no row, so the
        // map and the rows stay one to one.
        if (FDic.count(d.Code)) continue;
        FDic[d.Code] = AddChild(std::make_shared<TUpjongNode>(TUpjongNode{item}));
    }
}

void TUpjongListVST::Filter(const std::string& AFilterText) {
    FFilterText = UpperText(AFilterText);
    Filter();
}

// The comparison is made in upper case: after "kos", a call with "KOS" changes nothing and leaves
// the focused row where the user moved it.
void TUpjongListVST::SetFilterText(const std::string& AFilterText) {
    if (UpperText(AFilterText) == FFilterText) return;
    Filter(AFilterText);
}

// The match may lie anywhere in the text: "01" keeps the codes "01" and "101". An empty filter
// shows every row. When nothing matches, no row has the focus and GetFocusedUpjong gives null.
void TUpjongListVST::Filter() {
    PVirtualNode first = nullptr;
    {
        const TVSTUpdateScope update(*this);
        // The focus is dropped before rows are hidden, so it can't stay on a row that the filter
        // takes away.
        SetFocusedNode(nullptr);
        for (PVirtualNode node : Nodes()) {
            bool shown = true;
            if (!FFilterText.empty()) {
                const TUpjongItemPtr item = NodeItem(node);
                shown = item && (item->Data().Code.find(FFilterText) != std::string::npos ||
                                 UpperText(item->Data().Name).find(FFilterText) != std::string::npos);
            }
            SetFiltered(node, !shown);
            if (shown && !first) first = node;
        }
    }
    // Set after the block above has ended the update scope, once all rows have their new state.
    if (first) SetFocusedNode(first);
}

TUpjongItemPtr TUpjongListVST::GetFocusedUpjong() const {
    return NodeItem(FocusedNode());
}

void TUpjongListVST::VSTFreeNode(PVirtualNode ANode) {
    auto* data = NodeData<TUpjongNode>(ANode);
    if (!data) return;
    if (data->Item) {
        const auto it = FDic.find(data->Item->Data().Code);
        // The entry goes only if it still points to this very row; an entry that leads to another
        // row with the same code is kept.
        if (it != FDic.end() && it->second == ANode) FDic.erase(it);
    }
    data->Item.reset();
}

void TUpjongListVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    const TUpjongItemPtr item = NodeItem(ANode);
    if (!item) return;
    switch (AColumn) {
        case upjongcol::Market:
            ACellText = MarketTypeToStr(item->Data().MarketType);
            break;
        case upjongcol::Code:
            ACellText = item->Data().Code;
            break;
        case upjongcol::Name:
            ACellText = item->Data().Name;
            break;
        default:
            break;
    }
}

// Rows without a sector and unknown columns compare as equal. The market column sorts by the
// enum's numeric value, not by the market text on screen.
void TUpjongListVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    AResult = 0;
    const TUpjongItemPtr a = NodeItem(ANode1);
    const TUpjongItemPtr b = NodeItem(ANode2);
    if (!a || !b) return;
    switch (AColumn) {
        case upjongcol::Market: {
            const int ma = static_cast<int>(a->Data().MarketType);
            const int mb = static_cast<int>(b->Data().MarketType);
            AResult = ma < mb ? -1 : (mb < ma ? 1 : 0);
            break;
        }
        case upjongcol::Code:
            AResult = CompareText(a->Data().Code, b->Data().Code);
            break;
        case upjongcol::Name:
            AResult = CompareText(a->Data().Name, b->Data().Name);
            break;
        default:
            break;
    }
}

void TUpjongListVST::VSTHeaderClick(int AColumn, Qt::MouseButton AButton) {
    TVSTBase::VSTHeaderClick(AColumn, AButton);
    TVirtualStringTree* tree = VST();
    if (!tree || !tree->IsValidColumn(AColumn)) return;
    // A new column sorts high to low first; then low to high; then the sort mark goes.
    CycleSortColumn(*this, AColumn, sdDescending);
}

// Reports the focused row; with no focus there is nothing to tell.
void TUpjongListVST::VSTDblClick() {
    TVSTBase::VSTDblClick();
    if (!FocusedNode() || !OnDblClick) return;
    OnDblClick(GetFocusedUpjong());
}

// The handler gets the tree, not the clicked row, so it has to read the choice from the focus, as
// the drop-down does through SelectAndClose.
void TUpjongListVST::VSTNodeClick(PVirtualNode ANode, int AColumn) {
    TVSTBase::VSTNodeClick(ANode, AColumn);
    if (FocusedNode() && OnClick) OnClick(VST());
}

// --- TUpjongListForm

TUpjongListForm::TUpjongListForm(QWidget* AOwner)
    : QWidget(AOwner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("UpjongListForm");
    // The window neither activates nor takes the focus, so keys keep going to the box and the
    // arrow moves have to arrive through MoveUp and MoveDown. Closing also deletes the form, so a
    // pointer kept to it must be dropped, which OnMyFormDestroy allows.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFocusPolicy(Qt::NoFocus);
    resize(280, 343);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont font(QStringLiteral("굴림체"));
    font.setPixelSize(12);
    setFont(font);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    FFilterPanel = new QWidget(this);
    FFilterPanel->setObjectName("FilterPanel");
    FFilterPanel->setFixedHeight(32);
    root->addWidget(FFilterPanel);
    auto* body = new QWidget(this);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(5, 5, 5, 5);
    FTree = NewUpjongListTree(true, body);
    FTree->setObjectName("VST");
    FTree->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(FTree);
    root->addWidget(body, 1);

    FUpjongListVST = std::make_unique<TUpjongListVST>(FTree);
    // One click picks the sector.
    FUpjongListVST->OnClick = [this](TVirtualStringTree*) { SelectAndClose(); };
}

// The handler is moved out before the call, so it runs once at most and stays alive even if it
// clears the member. The grid logic is released here, while its tree still exists: QWidget's
// destructor deletes the child widgets later.
TUpjongListForm::~TUpjongListForm() {
    if (OnMyFormDestroy) {
        auto told = std::move(OnMyFormDestroy);
        told();
    }
    FUpjongListVST.reset();
}

void TUpjongListForm::ShowForm(TMarketType fMarketType, const std::string& AFilterText, const QPoint& APos,
                               bool AShowFilterUI) {
    // A showing list keeps its market and place; new text reaches it through Filter.
    if (isVisible()) return;
    FUpjongListVST->LoadData(fMarketType);
    FUpjongListVST->Filter(AFilterText);
    FFilterPanel->setVisible(AShowFilterUI);
    // A tool window is placed in screen coordinates, so the owner's client position is mapped
    // first. Without an owner APos is taken as a screen position already.
    const QPoint at = parentWidget() ? parentWidget()->mapToGlobal(APos) : APos;
    move(at);
    show();
    raise();
}

void TUpjongListForm::Filter(const std::string& AFilterText) {
    if (isVisible()) FUpjongListVST->Filter(AFilterText);
}

void TUpjongListForm::MoveUp() {
    FUpjongListVST->MoveUp();
}

void TUpjongListForm::MoveDown() {
    FUpjongListVST->MoveDown();
}

// When the filter leaves no row, the callback gets null, which the sector-code box ignores, and
// the list closes all the same.
void TUpjongListForm::SelectAndClose() {
    const QPointer<TUpjongListForm> self(this);
    if (OnUpjongSelect) OnUpjongSelect(FUpjongListVST->GetFocusedUpjong());
    // The owner's answer may have freed the window the list belongs to, and the list with it.
    if (self) close();
}

// --- TSearchUpjongForm

TSearchUpjongForm::TSearchUpjongForm() : QWidget(nullptr, Qt::Window) {
    setObjectName("SearchUpjongForm");
    setWindowTitle(QStringLiteral("업종검색"));
    // Replaces all window flags, leaving no minimize or maximize button. It comes before the first
    // show because Qt hides a visible window when its flags change.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedWidth(395);
    setMinimumHeight(200);
    resize(395, 574);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* top = new QWidget(this);
    top->setObjectName("Panel1");
    top->setFixedHeight(31);
    top->setStyleSheet(QStringLiteral("QWidget#Panel1 { background: #F5F6FA; }"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(6, 2, 6, 2);
    auto* caption = new QLabel(QStringLiteral("업종"), top);
    caption->setObjectName("FlatPanel2");
    topRow->addWidget(caption);
    topRow->addStretch(1);
    root->addWidget(top);

    auto* body = new QWidget(this);
    body->setObjectName("Panel3");
    body->setStyleSheet(QStringLiteral("QWidget#Panel3 { background: white; }"));
    auto* bodyLay = new QVBoxLayout(body);
    bodyLay->setContentsMargins(0, 0, 0, 0);
    FTree = NewUpjongListTree(false, body);
    FTree->setObjectName("UpjongListVST");
    bodyLay->addWidget(FTree);
    root->addWidget(body, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("Panel2");
    bottom->setFixedHeight(35);
    bottom->setStyleSheet(QStringLiteral("QWidget#Panel2 { background: #F0F0F0; }"));
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(6, 4, 6, 4);
    FKeepFormCheckBox = new QCheckBox(QStringLiteral("화면유지"), bottom);
    FKeepFormCheckBox->setObjectName("KeepFormCheckBox");
    row->addWidget(FKeepFormCheckBox);
    row->addStretch(1);
    auto* apply = new QPushButton(QStringLiteral("확인"), bottom);
    apply->setObjectName("ApplyButton");
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    row->addWidget(apply);
    auto* cancel = new QPushButton(QStringLiteral("취소"), bottom);
    cancel->setObjectName("CancleButton");
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    row->addWidget(cancel);
    root->addWidget(bottom);
    // The action belongs to the window, so Escape works whichever child has the focus.
    auto* esc = new QAction(this);
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(esc, &QAction::triggered, this, [this] { Cancel(); });
    addAction(esc);

    // A single click only moves the focus here, since OnClick stays unset; the double click
    // chooses.
    FUpjongListVST = std::make_unique<TUpjongListVST>(FTree);
    FUpjongListVST->OnDblClick = [this](const TUpjongItemPtr& AItem) {
        if (AItem) ChooseUpjong(AItem);
    };
}

TSearchUpjongForm::~TSearchUpjongForm() {
    ReleaseTarget();
    FUpjongListVST.reset();
}

// The old connection must be cut before a new target is set. Its handler clears whatever callback
// is stored at that moment, so the end of a former window would otherwise silence the current one.
void TSearchUpjongForm::ReleaseTarget() {
    if (FTargetGone) disconnect(FTargetGone);
    FTargetGone = {};
    FOnUpjongSelect = nullptr;
    FTarget.clear();
}

void TSearchUpjongForm::ShowForm(TMarketType AMarketType, TUpjongListFormUpjongSelect ASelectEvent,
                                 QWidget* AParentsForm) {
    // The window that asks now is the one told, also when this window is already showing: the one
    // that asked before may be gone.
    ReleaseTarget();
    FOnUpjongSelect = std::move(ASelectEvent);
    FTarget = AParentsForm;
    // When the target is destroyed its callback is dropped too, as it may refer to that window.
    // Without a target the callback is not kept, so a choice is told to nobody.
    if (AParentsForm)
        FTargetGone = connect(AParentsForm, &QObject::destroyed, this, [this] {
            FOnUpjongSelect = nullptr;
            FTarget.clear();
        });
    else
        FOnUpjongSelect = nullptr;

    // A window already showing keeps its place, title and market. AMarketType is not read in that
    // case, which fits because OpenSearchUpjongForm keeps one window per market.
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        FMarketType = AMarketType;
        setWindowTitle(QString::fromStdString(MarketTypeToKorName(FMarketType) + " 업종검색"));
        if (AParentsForm) {
            const QRect p = AParentsForm->frameGeometry();
            // Centres on the target with integer halves: a target at left 100 and 1000 wide puts
            // this 395 wide window at 100 + 500 - 197 = 403.
            move(p.left() + p.width() / 2 - width() / 2, p.top() + p.height() / 2 - height() / 2);
        }
        FModalOk = false;
        show();
    }
    // Reloads on every call, also when already showing, so the rows follow the current sector
    // items.
    if (FMarketType != TMarketType::mtNone) FUpjongListVST->LoadData(FMarketType);
}

void TSearchUpjongForm::ChooseUpjong(const TUpjongItemPtr& AItem) {
    if (!AItem) return;
    if (FOnUpjongSelect && !FTarget.isNull()) {
        // Calls a copy, because the answer may open this window for another target or destroy the
        // present one, and both replace the stored callback while it would be running.
        auto told = FOnUpjongSelect;
        told(AItem);
    }
    // With the box checked the window stays for further choices and FModalOk is left as it was.
    if (!FKeepFormCheckBox->isChecked()) {
        FModalOk = true;
        close();
    }
}

void TSearchUpjongForm::Apply() {
    if (const TUpjongItemPtr item = FUpjongListVST->GetFocusedUpjong()) ChooseUpjong(item);
}

void TSearchUpjongForm::Cancel() {
    FModalOk = false;
    close();
}

// --- the search windows by market

void TSearchUpjongForm::PrepareContext() {
    TMessageManager::DefaultManager();
    UpjongItems();
}

TKeyedFormHolder<TSearchUpjongForm>& SearchUpjongForms() {
    return KeyedForms<TSearchUpjongForm>();
}

TSearchUpjongForm* OpenSearchUpjongForm(TMarketType AMarketType, TUpjongListFormUpjongSelect ASelectEvent,
                                        QWidget* AParentsForm) {
    TSearchUpjongForm* form = SearchUpjongForms().Get(std::to_string(static_cast<int>(AMarketType)));
    form->ShowForm(AMarketType, std::move(ASelectEvent), AParentsForm);
    return form;
}

// A mere question: with no holder yet the answer is null, and no window is opened.
TSearchUpjongForm* SearchUpjongFormIfAny(TMarketType AMarketType) {
    auto* holder = ContextExisting<TKeyedFormHolder<TSearchUpjongForm>>();
    return holder ? holder->FormIfAny(std::to_string(static_cast<int>(AMarketType))) : nullptr;
}

}  // namespace varnok
