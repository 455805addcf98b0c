/*
 * Builds a window of four tabs, each a ranking tree driven by a grid object that fills it from a
 * global list. The constructor makes the trees first, wraps each in its grid, hooks the row click
 * and loads the rows, and only then arranges the status bar. The tabs, Grids() and the cases of
 * ActiveItemCount keep one order, so the current tab index picks both the grid and the list; a new
 * tab has to be added to all three. A row click on these grids ends in RowChosen of the base form.
 */
#include "listscreens/RankLogicForm.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStatusBar>
#include <cmath>

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/MarketFactLists.h"
#include "uikit/FormHolders.h"

namespace varnok {

namespace {

constexpr const char* kDumpTag = "디버그_01";

// Compares instead of subtracting, so a small difference isn't lost in a cast to int: 0.2 against
// 0.7 gives -1. A NaN on either side gives 0, as if equal.
int Cmp(double A, double B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

// Points into the row's own record and copies nothing, so the result is good only while that
// record lives. It is null for a row without a record, which the callers test before they read a
// figure.
const TFinanceDataDetail* DetailOf(TTopBizProfitsVST::PNodeData ANodeData) {
    const TTopBizProfitsData* data = TTopBizProfitsVST::NodeRecord(ANodeData);
    return data ? &data->Detail : nullptr;
}

// Tabs 1 to 3 show the name and the change rate only.
void DesignRankingColumns(TVirtualStringTree* ATree) {
    // Starts at 1, so column 0 keeps its visibility, and stops at Volume, so columns added after
    // the standard ones stay as they were. The volume tab loses its Volume column too, although
    // its grid still starts sorted by it.
    for (int c = 1; c <= stdcol::Volume; ++c)
        if (c != stdcol::ChangeRate) ATree->SetColumnVisible(c, false);
    ATree->SetColumnWidth(stdcol::Name, 90);
    ATree->SetColumnWidth(stdcol::ChangeRate, 64);
}

// The margin tab's figures: the profit in 억 with separators, the period, the margin in percent.
TTopBizProfitsVST::TVSTEvents BizProfitsEvents() {
    TTopBizProfitsVST::TVSTEvents events;
    events.Clear();
    events.GetCellTextEvent = [](TVirtualStringTree*, TVSTGetCellTextEventArgs& E, TTopBizProfitsVST*,
                                 TTopBizProfitsVST::PNodeData ANodeData) {
        const TFinanceDataDetail* d = DetailOf(ANodeData);
        // Without a record the cell text stays as it was handed in, and so it does for columns
        // that are not the margin tab's own.
        if (!d) return;
        switch (E.Column) {
            case bizcol::BizProfit:
                E.CellText = GetCommaValueText(d->BizProfit, 0, false, "억");
                break;
            case bizcol::Period:
                E.CellText = d->DateTextFull;
                break;
            case bizcol::Margin:
                E.CellText = GetCommaValueText(d->BizProfitPercnt, 1, false, "%");
                break;
            default:
                break;
        }
    };
    // AResult is written only for the three added columns and only when both rows have a record;
    // otherwise it keeps the value it came with. The results are in ascending sense.
    events.CompareEvent = [](TVirtualStringTree*, PVirtualNode, PVirtualNode, int AColumn, int& AResult,
                             TTopBizProfitsVST*, TTopBizProfitsVST::PNodeData A1,
                             TTopBizProfitsVST::PNodeData A2) {
        const TFinanceDataDetail* d1 = DetailOf(A1);
        const TFinanceDataDetail* d2 = DetailOf(A2);
        if (!d1 || !d2) return;
        switch (AColumn) {
            case bizcol::BizProfit:
                AResult = Cmp(d1->BizProfit, d2->BizProfit);
                break;
            case bizcol::Period: {
                // The periods compare as text, without regard to case. The order is character by
                // character, so "10" would come before "9"; it follows time only while the texts
                // share one layout.
                const QString t1 = QString::fromStdString(d1->DateTextFull).toUpper();
                const QString t2 = QString::fromStdString(d2->DateTextFull).toUpper();
                AResult = t1 < t2 ? -1 : (t2 < t1 ? 1 : 0);
                break;
            }
            case bizcol::Margin:
                AResult = Cmp(d1->BizProfitPercnt, d2->BizProfitPercnt);
                break;
            default:
                break;
        }
    };
    // Both figures take the colour of the profit's sign; the margin is bold.
    events.PaintText = [](TVirtualStringTree*, TCanvas& ACanvas, PVirtualNode, int AColumn,
                          TVSTTextType AType, TTopBizProfitsVST*, TTopBizProfitsVST::PNodeData ANodeData) {
        const TFinanceDataDetail* d = DetailOf(ANodeData);
        // Text of another type than ttNormal keeps the font it came with, as does a row without a
        // record.
        if (!d || AType != TVSTTextType::ttNormal) return;
        if (AColumn == bizcol::BizProfit) {
            MyPaintText(ACanvas, d->BizProfit);
        } else if (AColumn == bizcol::Margin) {
            MyPaintText(ACanvas, d->BizProfit);
            MyPaintFontBold(&ACanvas);
        }
    };
    return events;
}

}  // namespace

TRankLogicForm::TRankLogicForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "RankLogicForm",
              .GeometryKey = "RankLogicForm",
              .Caption = "TOP 100",
              .ClientSize = QSize(582, 861),
              .MaxWidth = 640,
              .CountIntervalMs = 500,
              .IntervalMax = 1800,
              .Notice = "※거래량, 하락률은 동전주 제외",
              .SendConnectedOnShow = false,
              .DumpName = "CRRankItems",
          },
          AParent) {
    // The count is kept but not shown here.
    CountLabel()->hide();
    // The caption beside the count is found by its exact text, so a caption worded differently
    // would stay visible.
    for (QLabel* label : TopPanel()->findChildren<QLabel*>())
        if (label->text() == "종목수:") label->hide();

    FPages = new QTabWidget(this);
    FPages->setObjectName("PageControl");
    FPages->setStyleSheet("QTabBar::tab { width: 100px; height: 24px; }");
    ContentLayout()->addWidget(FPages);
    // The trees are created without a parent and get one here, which makes the tab widget
    // responsible for deleting them. The order of the calls below fixes the tab indexes: 0 rises,
    // 1 volumes, 2 declines, 3 margins.
    const auto addTab = [this](TVirtualStringTree* ATree, const char* ACaption, const char* AName) {
        ATree->setParent(FPages);
        ATree->setObjectName(AName);
        FPages->addTab(ATree, ACaption);
        return ATree;
    };
    TVirtualStringTree* crTree = addTab(NewRankingTree(), "상승률", "CRLogicVST");
    TVirtualStringTree* volTree = addTab(NewRankingTree(), "거래량", "VolLogicVST");
    TVirtualStringTree* declineTree = addTab(NewRankingTree(), "하락률", "TopDeclineStockVST");
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The three extra columns are appended after the standard ones, so their order here must match
    // the indexes 36, 37 and 38 in bizcol. A column put in between would shift the cells, the
    // sorting and the painting.
    TVirtualStringTree* profitTree = addTab(
        NewRankingTree(
            {{"영업이익", 74, right, true}, {"분기", 76, right, false}, {"영업이익률", 92, right, true}}),
        "영업이익률", "TopBizProfitsVST");
    for (TVirtualStringTree* tree : {crTree, volTree, declineTree, profitTree}) DesignRankingColumns(tree);

    FCRVST = std::make_unique<TCRRankLogicVST>(crTree);
    FCRVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, const TCRRankLogicVST::TItemPtr&,
                             bool AIsManual) { RowClick(AStock, AIsManual); };
    FCRVST->LoadData(CRRankLogicItems());

    FVolVST = std::make_unique<TVolRankLogicVST>(volTree);
    FVolVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, const TVolRankLogicVST::TItemPtr&,
                              bool AIsManual) { RowClick(AStock, AIsManual); };
    FVolVST->LoadData();

    // Ascending order puts the heaviest fall on top, as a fall is a negative rate: -20 comes
    // before -5.
    FTopDeclineStockVST = std::make_unique<TCustomStockVST>(
        declineTree, 140, stdcol::ChangeRate, sdAscending, [](TCustomStockVST* AGrid) {
            TopDeclineStockItems().Iterate([AGrid](const TTopDeclineStockItems::TItemPtr& AItem, bool&) {
                AGrid->AddOrUpdate(AItem->Data().StockCode, false);
            });
        });
    FTopDeclineStockVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, bool AIsManual) {
        RowClick(AStock, AIsManual);
    };
    FTopDeclineStockVST->LoadData();

    FTopBizProfitsVST = std::make_unique<TTopBizProfitsVST>(
        profitTree, 154, bizcol::Margin, sdDescending, BizProfitsEvents(),
        [](TTopBizProfitsVST* AGrid) {
            TopBizProfitsItems().Iterate([AGrid](const TTopBizProfitsItems::TItemPtr& AItem, bool&) {
                AGrid->AddOrUpdate(AItem->Data().StockCode, AItem->Data(), false);
            });
        },
        [](TTopBizProfitsVST* AGrid, const std::string& AStockCode) {
            // The record is looked up anew by the stock code. A code that the list doesn't hold
            // still gets a row, with a default record in place of the missing one.
            const auto item = TopBizProfitsItems().Item(AStockCode);
            AGrid->AddOrUpdate(AStockCode, item ? item->Data() : TTopBizProfitsData(), true);
        });
    FTopBizProfitsVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock,
                                        TTopBizProfitsVST::PNodeData,
                                        bool AIsManual) { RowClick(AStock, AIsManual); };
    FTopBizProfitsVST->LoadData();
    // These are display places, not column indexes: column 38 goes to place 1 and column 36 to
    // place 2. The period column gets no place of its own and stays where these moves leave it.
    profitTree->SetColumnPosition(bizcol::Margin, 1);
    profitTree->SetColumnPosition(bizcol::BizProfit, 2);
    profitTree->SetColumnPosition(stdcol::ChangeRate, 3);

    // Panel 1 takes whatever room the notice leaves, so that the notice sits at the bar's right end;
    // it never holds the window wider than its content (no minimum, at most that room).
    QStatusBar* bar = StatusBar();
    // QStatusBar hides a widget when it removes it and doesn't delete it, so both labels can be
    // added again but need the show() calls below to reappear.
    bar->removeWidget(StatusLabel());
    bar->removeWidget(NoticeLabel());
    bar->addWidget(StatusLabel(), 1);
    bar->addWidget(NoticeLabel(), 0);
    StatusLabel()->show();
    NoticeLabel()->show();
    StatusLabel()->setMinimumWidth(0);
    // Both widths are starting values; the first resize of the bar replaces them with measured
    // ones in StatusBarResize.
    StatusLabel()->setMaximumWidth(380);
    NoticeLabel()->setFixedWidth(250);
    StatusBar()->installEventFilter(this);
    FPages->setCurrentIndex(0);
    FinishCreate();
}

TRankLogicForm::~TRankLogicForm() {
    // The filter goes first, so that a resize of the bar during the teardown no longer reaches
    // this half-dismantled form.
    StatusBar()->removeEventFilter(this);
    SaveBounds();
    // The grids work on trees that belong to the tab widget, and Qt deletes those only in the base
    // destructor. Dropping the grids here means that their trees still exist while they go.
    FCRVST.reset();
    FVolVST.reset();
    FTopDeclineStockVST.reset();
    FTopBizProfitsVST.reset();
}

// The resize is only observed: the event goes on to the base filter in either case, and the base's
// answer decides whether it is swallowed.
bool TRankLogicForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == StatusBar() && AEvent->type() == QEvent::Resize)
        RunLogged("TRankLogicForm.StatusBarResize", [this] { StatusBarResize(); });
    return TListScreenForm::eventFilter(AWatched, AEvent);
}

void TRankLogicForm::StatusBarResize() {
    QLabel* notice = NoticeLabel();
    if (!notice) return;
    // The notice gets its text width plus a fifth, cut to whole pixels: 203 gives 243.6 and so
    // 243. In a bar 582 wide that leaves the status label at most 339. The text is measured in the
    // bar's font, not the label's, so the two fonts should agree.
    const int noticeWidth = static_cast<int>(
        std::trunc(QFontMetrics(StatusBar()->font()).horizontalAdvance(notice->text()) * 1.2));
    // In a bar narrower than the notice the difference is negative, which is no valid maximum
    // width, so it stops at 0.
    StatusLabel()->setMaximumWidth(std::max(0, StatusBar()->width() - noticeWidth));
    notice->setFixedWidth(noticeWidth);
}

// The position in this vector is the tab index. An entry is null until the constructor has made
// that grid, so callers test each pointer.
std::vector<TStockListVST*> TRankLogicForm::Grids() const {
    return {FCRVST.get(), FVolVST.get(), FTopDeclineStockVST.get(), FTopBizProfitsVST.get()};
}

TStockListVST* TRankLogicForm::ActiveGrid() const {
    const auto grids = Grids();
    const int tab = FPages ? FPages->currentIndex() : 0;
    // QTabWidget reports -1 when it has no page, which gives null here instead of an index out of
    // range.
    return tab >= 0 && tab < static_cast<int>(grids.size()) ? grids[static_cast<size_t>(tab)] : nullptr;
}

// Counts the elements of the list behind the tab, not the rows. On the first two tabs an item
// whose stock has no master entry gets no row but is still counted.
int TRankLogicForm::ActiveItemCount() const {
    switch (FPages ? FPages->currentIndex() : 0) {
        case 0:
            return FCRVST ? CRRankLogicItems().Count() : 0;
        case 1:
            return FVolVST ? VolRankLogicItems().Count() : 0;
        case 2:
            return FTopDeclineStockVST ? TopDeclineStockItems().Count() : 0;
        case 3:
            return FTopBizProfitsVST ? TopBizProfitsItems().Count() : 0;
        default:
            return 0;
    }
}

// Goes to all four grids, not just the visible one, so the tabs stay alike as long as they started
// alike. The same holds for the filtered rows below.
void TRankLogicForm::ToggleDebugHeaderAction() {
    for (TStockListVST* grid : Grids())
        if (grid) grid->ToggleDebugHeaderVisible();
}

void TRankLogicForm::ToggleFilteredNodesAction() {
    for (TStockListVST* grid : Grids())
        if (grid) grid->ToggleShowFilteredNodes();
}

void TRankLogicForm::RowClick(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual) {
    if (AStockItem) RowChosen(AStockItem, AIsManual);
}

namespace {
// The ranking as numbered lines, then, numbered on, the items whose stock has no row in the grid.
template <class TItems>
void DumpRanking(const TItems& AItems, const TStockListVST& AGrid) {
    // One counter runs through both passes. With three items the first pass prints 000 to 002; if
    // only the second item has no row, the second pass prints it as 004.
    int n = 0;
    AItems.Iterate([&](const typename TItems::TItemPtr& AItem, bool&) {
        const std::string& code = AItem->Data().FStockCode;
        MyDebug().DebugOutput("%.3d|%s|%s|%s",
                              {n++, StockItems().StockName(code), code, AItems.ItemToJson(AItem->Data())},
                              false, true, kDumpTag);
    });
    AItems.Iterate([&](const typename TItems::TItemPtr& AItem, bool&) {
        // Taken before the row test, so items that do have a row use up a number too and the
        // printed numbers can have gaps.
        const int number = n++;
        const std::string& code = AItem->Data().FStockCode;
        if (AGrid.Exists(code)) return;
        MyDebug().DebugOutput("-----> %.3d|%s|%s|%s",
                              {number, StockItems().StockName(code), code, AItems.ItemToJson(AItem->Data())},
                              false, true, kDumpTag);
    });
}
}  // namespace

void TRankLogicForm::SaveDebug() {
    MyDebug().DebugOutput("=======> CRRankItems Data 시작", false, true, kDumpTag);
    // Falls back to -1 rather than 0, so without a tab widget no ranking is dumped. The decline
    // and margin tabs leave the heading line alone.
    const int tab = FPages ? FPages->currentIndex() : -1;
    if (tab == 0 && FCRVST)
        DumpRanking(CRRankLogicItems(), *FCRVST);
    else if (tab == 1 && FVolVST)
        DumpRanking(VolRankLogicItems(), *FVolVST);
}

TRankLogicForm* RankLogicForm() {
    return OneForm<TRankLogicForm>();
}

TRankLogicForm* RankLogicFormIfAny() {
    return OneFormIfAny<TRankLogicForm>();
}

void FreeRankLogicForm() {
    FreeOneForm<TRankLogicForm>();
}

}  // namespace varnok
