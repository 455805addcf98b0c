/*
 * Builds the two company report trees and fills them with one row per detail of the shown stock's
 * list item. The template holds the common path: SetStockCode stores the code and empties the
 * grid, then a feed event for that code runs LoadData, which looks the item up by code and appends
 * its details. The two concrete grids add just their list, their name and the mapping from column
 * number to field. That mapping depends on the column order given when the trees are made, so the
 * two have to change together.
 */
#include "listscreens/ExecutivesVST.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>

#include "foundation/CustomItems.h"
#include "foundation/MyDebug.h"
#include "gridkit/ColorHeader.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

namespace {

// The room the painter leaves beside a cell's text, and the header cell's frame.
constexpr int kTextMargins = 8 + 4;

TVirtualStringTree* ReportTree(std::vector<TVSTColumn> AColumns, QWidget* AParent) {
    auto* tree = new TVirtualStringTree(std::move(AColumns), AParent);
    return UseColorHeader(tree, kCompanyHeaderColor, clWhite, true);
}

// The count goes through double, which holds whole numbers exactly up to 2^53, about nine
// quadrillion.
std::string CountText(int64_t AValue) {
    return GetCommaValueText(static_cast<double>(AValue), 0, true);
}

std::string RatioText(double AValue) {
    return GetCommaValueText(AValue, 2, true, "%");
}

}  // namespace

TVirtualStringTree* NewExecutivesTree(QWidget* AParent) {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // The position in this list is the column number VSTGetCellText switches on, and kCareerColumn
    // (3) has to stay the index of the last entry.
    return ReportTree({{QStringLiteral("직위"), 80, left},
                       {QStringLiteral("성명"), 70, left},
                       {QStringLiteral("주식수"), 80},
                       {QStringLiteral("경력"), 200, left}},
                      AParent);
}

TVirtualStringTree* NewMajorStockHolderTree(QWidget* AParent) {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Hidden columns still take a number, so the common share ratio is column 4 even while columns
    // 2 and 3 are not shown.
    return ReportTree({{QStringLiteral("주요주주"), 120, left},
                       {QStringLiteral("관계"), 80, left},
                       {QStringLiteral("주주구분"), 80, left, false},
                       {QStringLiteral("보통주식수"), 90, Qt::AlignRight | Qt::AlignVCenter, false},
                       {QStringLiteral("보통주비율"), 80},
                       {QStringLiteral("우선주식수"), 90, Qt::AlignRight | Qt::AlignVCenter, false},
                       {QStringLiteral("우선주비율"), 80, Qt::AlignRight | Qt::AlignVCenter, false}},
                      AParent);
}

// ---- the shared pattern

template <class TData, class TDetail>
TCompanyReportVST<TData, TDetail>::TCompanyReportVST(TVirtualStringTree* AVST, TRecordItems<TData>& AItems,
                                                     const std::string& AName)
    : TCompanyVST(AVST), FItems(AItems), FName(AName) {
    // Whatever the change of the shown company's element: a removal leaves the grid empty.
    TFeedReactions<std::string> reactions;
    // The feed reports the keys of the whole list, so the code is compared with the grid's own.
    // The empty check keeps a grid without a stock from reacting to an empty key.
    reactions.Changed = [this](const std::string& AStockCode) {
        if (!FIsDestroying && !FStockCode.empty() && AStockCode == FStockCode) LoadData();
    };
    // Removal can share the reaction because LoadData clears the rows first and then finds no item
    // to add.
    reactions.Removed = reactions.Changed;
    FFeed.FollowDataIdKeys(FItems.DataId(), FName, std::move(reactions));
}

template <class TData, class TDetail>
void TCompanyReportVST<TData, TDetail>::SetStockCode(const std::string& AValue) {
    // Writing the same code again keeps the rows on screen. A different code clears them before it
    // is stored, so rows of the old stock never stand under the new code.
    if (AValue == FStockCode) return;
    ClearRows();
    FStockCode = AValue;
}

template <class TData, class TDetail>
void TCompanyReportVST<TData, TDetail>::LoadData() {
    // Lives to the end of the method, so the clearing, filling, fitting and sorting all fall
    // within one update.
    const TVSTUpdateScope update(*this);
    ClearRows();
    if (!FStockCode.empty())
        if (const auto item = FItems.Item(FStockCode)) AddOrUpdate(item->Data(), true);
    // Has to follow the filling, since the executives' override measures the rows that are in the
    // tree at this moment.
    AfterLoad();
    SortVST(true);
    RefreshTreeview();
}

template <class TData, class TDetail>
void TCompanyReportVST<TData, TDetail>::AddOrUpdate(const TData& AData, bool AIsBatch) {
    // Overload resolution picks the single-detail version here, because the element is a TDetail
    // and not a TData.
    for (const TDetail& detail : AData.details) AddOrUpdate(detail, AIsBatch);
}

template <class TData, class TDetail>
void TCompanyReportVST<TData, TDetail>::AddOrUpdate(const TDetail& ADetail, bool AIsBatch) {
    if (FIsDestroying) return;
    auto row = std::make_shared<TNode>();
    // Taken before AddChild, so the keys count from 0 in the order of the answer: the third detail
    // gets key 2 after a clear.
    row->Key = NodeCount();
    row->Data = ADetail;
    // Rows of a batch carry the load time as their highlight stamp, while a row added singly gets
    // 0.
    row->HighlightTimeStamp = AIsBatch ? Now() : 0;
    PVirtualNode node = AddChild(row);
    if (!node) return;
    // A batch skips the sort here because LoadData sorts once after its last row.
    if (!AIsBatch) SortVST(false);
    row->TimeStamp = Now();
}

template <class TData, class TDetail>
void TCompanyReportVST<TData, TDetail>::VSTCompareNodes(PVirtualNode, PVirtualNode, int, int& AResult) {
    // The result is set explicitly because it is an output parameter; 0 means no column can order
    // two rows.
    AResult = 0;
}

// The template's bodies are in this source file, so other files can link only against the
// instantiations listed here. A further report grid needs its own line.
template class TCompanyReportVST<TExecutivesData, TExecutivesDetail>;
template class TCompanyReportVST<TMajorStockHolderData, TMajorStockHolderDetail>;

// ---- executives

TExecutivesVST::TExecutivesVST(TVirtualStringTree* AVST)
    : TCompanyReportVST(AVST, ExecutivesItems(), "TExecutivesVST") {}

void TExecutivesVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    ACellText.clear();
    const TNode* row = Row(ANode);
    if (!row) return;
    const TExecutivesDetail& d = row->Data;
    switch (AColumn) {
        case 0:
            ACellText = d.title_nm;
            break;
        case 1:
            ACellText = d.nm;
            break;
        case 2:
            ACellText = CountText(d.stk_cnt);
            break;
        case kCareerColumn:
            ACellText = d.carr;
            break;
        default:
            break;
    }
}

void TExecutivesVST::FitCareerColumn() {
    TVirtualStringTree* vst = VST();
    if (!vst || !vst->IsValidColumn(kCareerColumn)) return;
    // The header text sets the minimum, measured in the header's own font since it may differ from
    // the cells' font. With no rows the column therefore still fits its caption.
    int width = QFontMetrics(vst->header()->font()).horizontalAdvance(vst->Column(kCareerColumn).Text);
    const QFontMetrics cells(vst->font());
    for (PVirtualNode node : Nodes()) {
        std::string text, staticText;
        // Asks for the text the same way the display does, so the measured width follows any
        // change in how the cell is formatted.
        VSTGetCellText(node, kCareerColumn, text, staticText);
        width = std::max(width, cells.horizontalAdvance(QString::fromStdString(text)));
    }
    // The margins add 12 to the widest text: a text 180 wide gives a column of 192.
    vst->SetColumnWidth(kCareerColumn, width + kTextMargins);
}

// ---- major stockholders

TMajorStockHolderVST::TMajorStockHolderVST(TVirtualStringTree* AVST)
    : TCompanyReportVST(AVST, MajorStockHolderItems(), "TMajorStockHolderVST") {}

void TMajorStockHolderVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                          std::string&) {
    ACellText.clear();
    const TNode* row = Row(ANode);
    if (!row) return;
    const TMajorStockHolderDetail& d = row->Data;
    switch (AColumn) {
        case 0:
            ACellText = d.kor_nm;
            break;
        case 1:
            ACellText = d.rel;
            break;
        case 2:
            ACellText = d.stkhldr_tp;
            break;
        case 3:
            ACellText = CountText(d.noml_stk_cnt);
            break;
        case 4:
            ACellText = RatioText(d.noml_stk_rt);
            break;
        case 5:
            ACellText = CountText(d.prio_stk_cnt);
            break;
        case 6:
            ACellText = RatioText(d.prio_stk_rt);
            break;
        default:
            break;
    }
}

}  // namespace varnok
