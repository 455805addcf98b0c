/*
 * Shows a popup list of stocks that narrows by text, together with the grid controller behind it.
 * The controller loads the stocks into rows, finds them again through a map from code to node, and
 * filters by hiding rows and focusing the first one left. The form passes text and up and down
 * moves to the controller; a row click comes back through OnClick to SelectAndClose, which gives
 * the focused stock to the host and closes. The first filter text goes in through ShowForm, and
 * later texts count while the popup shows.
 */
#include "gridkit/StockListForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/ListFeed.h"
#include "gridkit/ListScreenForm.h"
#include "gridkit/VSTPaint.h"
#include "uikit/Fonts.h"

namespace varnok {

namespace stockpicker {

namespace {
// These are positions in the column list of NewStockPickerTree, so a column moved there has to
// move here as well.
enum { ColName = 0, ColCode = 1, ColRate = 2 };

template <class T>
int Cmp(const T& A, const T& B) {
    // With 3 and 5 the first test gives -1, with 5 and 3 the second gives 1; values of which
    // neither is smaller come out equal.
    return A < B ? -1 : (B < A ? 1 : 0);
}
}  // namespace

TVirtualStringTree* NewStockPickerTree(QWidget* AParent) {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    auto* tree = new TVirtualStringTree(
        {{"종목명", 144, left}, {"종목코드", 64, left}, {"등락률", 64, right}}, AParent);
    tree->SetSortColumn(ColName);
    tree->SetSortDirection(sdAscending);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return tree;
}

TStockPickerVST::TStockPickerVST(TVirtualStringTree* AVST) : TVSTBase(AVST) {
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    LoadData();
    // A stock that stops being normal leaves; new stocks come with the next picker.
    TFeedReactions<std::shared_ptr<TStockItem>> stocks;
    stocks.Changed = [this](const std::shared_ptr<TStockItem>& AStock) {
        if (!AStock->IsNormalStockEx()) RemoveRow(AStock->StockCode());
    };
    stocks.Removed = [this](const std::shared_ptr<TStockItem>& AStock) { RemoveRow(AStock->StockCode()); };
    // The feed starts after LoadData has filled the map its reactions search. FStocks is the last
    // member declared, so it is destroyed before the map.
    FStocks = std::make_unique<TListFeed>();
    FStocks->FollowStocks("TStockPickerVST", std::move(stocks));
}

// Defined here because the header only forward-declares TListFeed, and unique_ptr needs the whole
// type to delete it.
TStockPickerVST::~TStockPickerVST() = default;

std::string TStockPickerVST::UpperText(const std::string& AText) {
    // QString upper-cases letters beyond ASCII too, and Hangul passes unchanged. Names and filter
    // texts both come through here, so a plain find ignores case: "ab" finds "Abc" as "AB" in
    // "ABC".
    return QString::fromStdString(AText).toUpper().toStdString();
}

bool TStockPickerVST::IsListed(const TStockItem& AStockItem) {
    const TStockData data = AStockItem.StockData();
    return !data.N.empty() && data.SP > 0 && !data.IP && !AStockItem.IsETP() && !data.IE && !data.IC;
}

void TStockPickerVST::AddRow(const std::shared_ptr<TStockItem>& AStockItem) {
    const std::string code = AStockItem->StockCode();
    if (TPickerRow* row = Row(NodeOfCode(code))) {
        row->StockItem = AStockItem;
        row->UpperName = UpperText(AStockItem->StockName());
        return;
    }
    auto row = std::make_shared<TPickerRow>();
    row->StockItem = AStockItem;
    row->StockCode = code;
    row->UpperName = UpperText(AStockItem->StockName());
    if (PVirtualNode node = AddChild(row)) FDic[code] = node;
}

void TStockPickerVST::RemoveRow(const std::string& AStockCode) {
    const auto it = FDic.find(AStockCode);
    if (it == FDic.end()) return;
    PVirtualNode node = it->second;
    // The entry goes first: if deleting the node runs VSTFreeNode, that finds no entry left and
    // erases nothing a second time.
    FDic.erase(it);
    DeleteNode(node);
}

void TStockPickerVST::LoadData() {
    const TVSTUpdateScope update(*this);
    // The map is emptied before the nodes go, so no entry leads to a freed node.
    FDic.clear();
    Clear();
    StockItems().Iterate([this](const std::shared_ptr<TStockItem>& AStockItem) {
        if (AStockItem && IsListed(*AStockItem)) AddRow(AStockItem);
    });
    SortVST(true);
}

PVirtualNode TStockPickerVST::NodeOfCode(const std::string& AStockCode) const {
    const auto it = FDic.find(AStockCode);
    return it == FDic.end() ? nullptr : it->second;
}

void TStockPickerVST::SetFilterText(const std::string& AValue) {
    // The stored text is upper-cased, so "ab" given twice filters twice, while "AB" given twice
    // filters once.
    if (AValue != FFilterText) Filter(AValue);
}

void TStockPickerVST::Filter(const std::string& AFilterText) {
    FFilterText = UpperText(AFilterText);
    Filter();
}

void TStockPickerVST::Filter() {
    const TVSTUpdateScope update(*this);
    // The focus is dropped before rows are hidden, so that a row filtered out can't stay the one
    // FocusedStock reports.
    SetFocusedNode(nullptr);
    PVirtualNode first = nullptr;
    for (PVirtualNode node : Nodes()) {
        const TPickerRow* row = Row(node);
        bool show = FFilterText.empty();
        if (!show && row)
            show = row->StockCode.find(FFilterText) != std::string::npos ||
                   row->UpperName.find(FFilterText) != std::string::npos;
        SetFiltered(node, !show);
        if (show && !first) first = node;
    }
    // Null when nothing matched, and SelectAndClose then reports a null stock.
    SetFocusedNode(first);
}

std::shared_ptr<TStockItem> TStockPickerVST::FocusedStock() const {
    const TPickerRow* row = Row(FocusedNode());
    // The caller gets its own share of the stock, which lives on if the host frees the picker.
    return row ? row->StockItem : nullptr;
}

void TStockPickerVST::VSTFreeNode(PVirtualNode ANode) {
    TPickerRow* row = Row(ANode);
    if (!row) return;
    const auto it = FDic.find(row->StockCode);
    // The code may lead to another node by now, and that entry has to stay.
    if (it != FDic.end() && it->second == ANode) FDic.erase(it);
    row->StockItem.reset();
}

// The reverse of the list screens: a new column starts descending, then ascending, then unsorted.
void TStockPickerVST::VSTHeaderClick(int AColumn, Qt::MouseButton AButton) {
    TVSTBase::VSTHeaderClick(AColumn, AButton);
    CycleSortColumn(*this, AColumn, sdDescending);
}

void TStockPickerVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    AResult = 0;
    const TPickerRow* r1 = Row(ANode1);
    const TPickerRow* r2 = Row(ANode2);
    if (!r1 || !r2 || !r1->StockItem || !r2->StockItem) return;
    switch (AColumn) {
        case ColName:
            AResult = Cmp(r1->UpperName, r2->UpperName);
            break;
        case ColCode:
            AResult = Cmp(r1->StockCode, r2->StockCode);
            break;
        case ColRate:
            AResult = Cmp(r1->StockItem->StockData().ChangeRate(), r2->StockItem->StockData().ChangeRate());
            break;
        default:
            break;
    }
}

void TStockPickerVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    const TPickerRow* row = Row(ANode);
    if (!row || !row->StockItem) return;
    switch (AColumn) {
        case ColName:
            ACellText = row->StockItem->StockName();
            break;
        case ColCode:
            ACellText = row->StockCode;
            break;
        case ColRate:
            ACellText = GetCommaValueText(row->StockItem->StockData().ChangeRate(), 2, false, "", true);
            break;
        default:
            break;
    }
}

void TStockPickerVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                         const TRect& ACellRect, TRect&) {
    const TPickerRow* row = Row(ANode);
    if (!row || !row->StockItem || AColumn != ColRate) return;
    // VSTPaintText writes the rate in white under the same condition; if the two drift apart,
    // white text lands on an unfilled cell.
    if (row->StockItem->StockData().IsULPrice()) MyPaintBG(ATargetCanvas, kUpColor, ACellRect);
}

void TStockPickerVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                   TVSTTextType ATextType) {
    const TPickerRow* row = Row(ANode);
    if (!row || !row->StockItem || ATextType != TVSTTextType::ttNormal) return;
    const TStockItem& s = *row->StockItem;
    const TStockData data = s.StockData();
    if (AColumn == ColName) {
        TColor color = data.MT == TMarketType::mtKOSDAQ ? 0x00800080 : 0x00323232;
        // The market colour set above gives way to these tests in turn: a suspended KOSDAQ stock
        // whose state is not ssNone either ends up with 0x00A05000.
        if (s.IsManaged() || s.IsSuspended() || data.IH || data.IM)
            color = 0x00A05000;
        else if (s.StockState() != TStockState::ssNone)
            color = 0x00999999;
        ATargetCanvas.FontColor = color;
        MyPaintFontBold(&ATargetCanvas);
    } else if (AColumn == ColRate) {
        if (data.IsULPrice())
            ATargetCanvas.FontColor = clWhite;
        else
            MyPaintText(ATargetCanvas, data.ChangeRate());
        MyPaintFontBold(&ATargetCanvas);
    }
}

void TStockPickerVST::VSTNodeClick(PVirtualNode, int) {
    // The focused row is what SelectAndClose reports, so it is tested here rather than the node
    // clicked.
    if (FocusedNode() && OnClick && !FIsDestroying) OnClick();
}

}  // namespace stockpicker

// ---- TStockListForm

TStockListForm::TStockListForm(QWidget* AParent) : QWidget(AParent) {
    InstallFontSubstitutions();
    setObjectName("StockListForm");
    // A closed form is deleted, so each showing needs a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    // Together with the window flags and the tree's own NoFocus this leaves the keyboard with the
    // host's box while a row is clicked.
    setFocusPolicy(Qt::NoFocus);
    SetFormLook(this, QStringLiteral("굴림체"));
    resize(280, 343);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    FFilterPanel = new QWidget(this);
    FFilterPanel->setFixedHeight(32);
    auto* panel = new QHBoxLayout(FFilterPanel);
    panel->setContentsMargins(4, 4, 4, 4);
    FFilterEdit = new QLineEdit(FFilterPanel);
    FFilterEdit->setPlaceholderText("종목 검색");
    panel->addWidget(FFilterEdit);
    root->addWidget(FFilterPanel);
    FTree = stockpicker::NewStockPickerTree(this);
    FTree->setObjectName("StockListVST");
    FTree->setFocusPolicy(Qt::NoFocus);
    root->addWidget(FTree, 1);

    FStockListVST = std::make_unique<stockpicker::TStockPickerVST>(FTree);
    FStockListVST->OnClick = [this] { SelectAndClose(); };
    QObject::connect(FFilterEdit, &QLineEdit::textChanged, this,
                     [this](const QString& AText) { Filter(AText.toStdString()); });
}

TStockListForm::~TStockListForm() {
    RunLogged("TStockListForm.FormDestroy", [this] {
        if (OnMyFormDestroy) OnMyFormDestroy();
    });
    // The host's callback above still finds the controller alive; the tree, a child widget, goes
    // later with the QWidget base.
    FStockListVST.reset();
}

void TStockListForm::ShowForm(const std::string& AFilterText, const QPoint& APos, bool AShowFilterUI) {
    if (FIsShowing) return;
    FStockListVST->SetFilterText(AFilterText);
    move(APos);
    FFilterPanel->setVisible(AShowFilterUI);
    // Noted before show(), which may change the active window; event() gives the activation back
    // to this one.
    FHostWindow = QApplication::activeWindow();
    show();
    FIsShowing = true;
}

void TStockListForm::Filter(const std::string& AFilterText) {
    if (FIsShowing) FStockListVST->Filter(AFilterText);
}

void TStockListForm::MoveUp() {
    FStockListVST->MoveUp();
}

void TStockListForm::MoveDown() {
    FStockListVST->MoveDown();
}

void TStockListForm::SelectAndClose() {
    const std::shared_ptr<TStockItem> stock = FStockListVST ? FStockListVST->FocusedStock() : nullptr;
    const QPointer<TStockListForm> self(this);
    RunLogged("TStockListForm.SelectAndClose", [&] {
        if (OnStockSelect) OnStockSelect(stock);
    });
    // The host's answer may have freed the window the picker belongs to, and the picker with it.
    if (self) close();
}

void TStockListForm::CheckFormClose() {
    // rect() starts at 0,0, so the screen position is mapped first: for a popup at 100,200 a
    // cursor at 150,260 becomes 50,60, which lies inside 280 by 343.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) close();
}

bool TStockListForm::event(QEvent* AEvent) {
    if (AEvent->type() == kStockListFormCloseEvent) {
        close();
        return true;
    }
    // Where a platform activates the popup all the same, the activation goes back to the host's window.
    if (AEvent->type() == QEvent::WindowActivate && FHostWindow && FHostWindow != this)
        FHostWindow->activateWindow();
    return QWidget::event(AEvent);
}

void TStockListForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    raise();
}

void TStockListForm::closeEvent(QCloseEvent* AEvent) {
    // The form can outlive its closing until the event loop deletes it; with the flag down, Filter
    // calls in between do nothing.
    FIsShowing = false;
    QWidget::closeEvent(AEvent);
}

}  // namespace varnok
