/*
 * Fills and paints two grids about one stock: profit figures by period, and daily figures in four
 * investor columns. A message or data-set event for that stock runs LoadData or, for a single
 * changed element, AddOrUpdate. Both turn records into keyed rows, so a repeated period or day
 * overwrites its row instead of adding one. The tree then asks the VST methods for text, colour
 * and order, which read the row's own copy of the record. Their column numbers must match the
 * column order in the two tree factories.
 */
#include "listscreens/CorpPerfVST.h"

#include <algorithm>
#include <cmath>

#include "datastore/StockItems.h"
#include "foundation/Core.h"
#include "foundation/CustomItems.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/ColorHeader.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/ItemArrays.h"

namespace varnok {

namespace {

constexpr TColor kQuarterBack = 0x00F7EBDE;
constexpr TColor kGreyBack = 0x00F2F2F2;

// Ascending order here yields the newest rows on top, because the compare methods already return
// the later period or day as the smaller one.
TVirtualStringTree* CompanyTree(std::vector<TVSTColumn> AColumns, QWidget* AParent) {
    auto* tree = new TVirtualStringTree(std::move(AColumns), AParent);
    tree->SetSortColumn(0);
    tree->SetSortDirection(sdAscending);
    return tree;
}

// Hands back the tree, so a constructor can dress the header while passing the tree on to its base
// class.
TVirtualStringTree* RedHeader(TVirtualStringTree* AVST) {
    return UseColorHeader(AVST, kCompanyHeaderColor, clWhite, true);
}

}  // namespace

TVirtualStringTree* NewCorpPerfTree(bool AForOrderScreen, QWidget* AParent) {
    // Only the captions differ between the two screens; the column order stays the same, so one
    // grid class serves both.
    const auto caption = [AForOrderScreen](const char* AChart, const char* AOrder) {
        return QString::fromUtf8(AForOrderScreen ? AOrder : AChart);
    };
    return CompanyTree({{QStringLiteral("년도/분기"), 80, Qt::AlignCenter},
                        {caption("영업이익 (억원)", "영업이익 (억)"), 90},
                        {caption("증감률 (%)", "증감률"), 80},
                        {caption("순이익 (억원)", "순이익 (억)"), 90},
                        {caption("영업이익률 (%)", "영업 이익률"), 90}},
                       AParent);
}

TVirtualStringTree* NewStockDailySPTree(QWidget* AParent) {
    return CompanyTree({{QStringLiteral("날짜"), 60, Qt::AlignCenter},
                        {QStringLiteral("외국계"), 80},
                        {QStringLiteral("외국인"), 80},
                        {QStringLiteral("기관"), 80},
                        {QStringLiteral("개인"), 80}},
                       AParent);
}

// ---- TCorpPerfSPVST ----------------------------------------------------------------------------------

TCorpPerfSPVST::TCorpPerfSPVST(TVirtualStringTree* AVST) : TCompanyKeyedVST(RedHeader(AVST)) {
    SubscribeFrameMessages("TCorpPerfSPVST");
    // Years and quarters arrive as separate messages but share this handler, and either one
    // reloads both sets. The empty test matters while no stock is shown: an empty code would
    // otherwise equal the empty FStockCode.
    const auto received = [this](const std::string& ACode) {
        if (ACode.empty() || ACode != FStockCode) return;
        RunLogged("TCorpPerfSPVST.Received", [this] { LoadData(); });
    };
    FSubscriptions.push_back(Subscribe<TMsgCorpPerfYrItemReceived>(
        [received](const void*, const TMsgCorpPerfYrItemReceived& AMsg) { received(AMsg.Value()); }));
    FSubscriptions.push_back(Subscribe<TMsgCorpPerfQtItemReceived>(
        [received](const void*, const TMsgCorpPerfQtItemReceived& AMsg) { received(AMsg.Value()); }));
}

// The period type leads the key so that a year and a quarter with the same date text stay separate
// rows. A type of value 1 with the text "2024" gives "1|2024".
std::string TCorpPerfSPVST::KeyOf(TFinanceDataPeriodType ADataType, const std::string& ADateText) {
    return Format("%d|%s", {static_cast<int>(ADataType), ADateText});
}

void TCorpPerfSPVST::AddOrUpdate(TFinanceDataPeriodType ADataType, const TFinanceDataDetail& AData,
                                 bool AIsBatch) {
    if (FIsDestroying || !AData.IsValid()) return;
    AddOrUpdateRow(KeyOf(ADataType, AData.DateText), TCorpPerfRow{AData, ADataType}, AIsBatch);
}

// Takes the values from the front of the array, so it relies on the newest periods standing first.
// With 7 quarters the first 5 become rows; with 3 years the smaller size wins and all 3 do.
void TCorpPerfSPVST::AddOrUpdate(const TCorpPerfData& AData, bool AIsBatch) {
    const TFinanceData& data = AData.FFinanceData;
    const size_t count = data.PeriodType == TFinanceDataPeriodType::fdQurter ? 5 : 4;
    for (size_t i = 0; i < std::min(count, data.Values.size()); ++i)
        AddOrUpdate(data.PeriodType, data.Values[i], AIsBatch);
}

void TCorpPerfSPVST::Remove(TFinanceDataPeriodType ADataType, const std::string& ADateText) {
    RemoveKey(KeyOf(ADataType, ADateText));
}

void TCorpPerfSPVST::LoadData() {
    // Reload calls this only with a stock set. A set without an item for the stock adds nothing,
    // and its old rows are then swept. The order of the two sets does not affect the display,
    // since Reload sorts afterwards.
    Reload([this] {
        for (TCorpPerfItems* items : {&CorpPerfItemsYear(), &CorpPerfItemsQuarter()})
            if (const auto item = items->Item(FStockCode)) AddOrUpdate(item->Data(), true);
    });
}

void TCorpPerfSPVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    ACellText.clear();
    const TNode* row = Row(ANode);
    if (!row || FStockCode.empty()) return;
    const TFinanceDataDetail& d = row->Data.Data;
    switch (AColumn) {
        case 0:
            ACellText =
                row->Data.DataType == TFinanceDataPeriodType::fdQurter ? d.DateTextFull : d.YearTextFull;
            break;
        case 1:
            ACellText = GetCommaValueText(d.BizProfit, 1, true);
            break;
        case 2:
            // The two marker values must be caught before formatting, or 999999 would appear as a
            // percentage. VSTPaintText tests the same markers and has to stay in step.
            if (d.BizProfitCR == kTurnedToProfit)
                ACellText = "흑자전환";
            else if (d.BizProfitCR == kTurnedToLoss)
                ACellText = "적자전환";
            else
                ACellText = GetCommaValueText(d.BizProfitCR, 1, true, "%");
            break;
        case 3:
            ACellText = GetCommaValueText(d.NetProfit, 1, true);
            break;
        case 4:
            ACellText = GetCommaValueText(d.BizProfitPercnt, 1, true, "%");
            break;
        default:
            break;
    }
}

// The column is ignored, so a sort on any column gives this order. The period type decides first,
// which keeps quarters and years in separate blocks; the date text only ranks rows within a block.
// For the texts "2023" and "2024" the comparison is negative, the negation makes it positive, and
// 2024 comes first.
void TCorpPerfSPVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int, int& AResult) {
    AResult = 0;
    const TNode* r1 = Row(ANode1);
    const TNode* r2 = Row(ANode2);
    if (!r1 || !r2) return;
    const int t1 = static_cast<int>(r1->Data.DataType), t2 = static_cast<int>(r2->Data.DataType);
    if (t1 != t2) {
        AResult = t1 < t2 ? -1 : 1;  // quarters before years
        return;
    }
    // The later period first.
    AResult = -itemarrays::CompareTextAscii(r1->Data.Data.DateTextFull, r2->Data.Data.DateTextFull);
}

void TCorpPerfSPVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                  TVSTTextType ATextType) {
    // Static text gets its colour in the helper, and the value colours below must not replace it.
    if (PaintStaticText(ATargetCanvas, ATextType)) return;
    const TNode* row = Row(ANode);
    if (!row) return;
    const TFinanceDataDetail& d = row->Data.Data;
    switch (AColumn) {
        case 1:
            MyPaintText(ATargetCanvas, d.BizProfit, kUpColor, kDownColor);
            break;
        case 2:
            // Both markers are positive numbers, so colouring by sign would paint a turn to loss
            // like a gain.
            if (d.BizProfitCR == kTurnedToProfit)
                MyPaintFontColor(ATargetCanvas, kUpColor);
            else if (d.BizProfitCR == kTurnedToLoss)
                MyPaintFontColor(ATargetCanvas, kDownColor);
            else
                MyPaintText(ATargetCanvas, d.BizProfitCR, kUpColor, kDownColor);
            break;
        case 3:
            MyPaintText(ATargetCanvas, d.NetProfit, kUpColor, kDownColor);
            break;
        case 4:
            MyPaintText(ATargetCanvas, d.BizProfitPercnt, kUpColor, kDownColor);
            break;
        default:
            break;
    }
}

void TCorpPerfSPVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                        const TRect& ACellRect, TRect&) {
    const TNode* row = Row(ANode);
    // Only the period column is tinted, which sets quarter rows apart from year rows.
    if (!row || AColumn != 0) return;
    MyPaintBG(ATargetCanvas,
              row->Data.DataType == TFinanceDataPeriodType::fdQurter ? kQuarterBack : kGreyBack, ACellRect);
}

void TCorpPerfSPVST::VSTHeaderClick(int AColumn, Qt::MouseButton) {
    CycleSortColumn(*this, AColumn);
}

// ---- TStockDailySPVST --------------------------------------------------------------------------------

TStockDailySPVST::TStockDailySPVST(TVirtualStringTree* AVST) : TCompanyKeyedVST(RedHeader(AVST)) {
    SubscribeFrameMessages("TStockDailySPVST");
    FSubscriptions.push_back(
        Subscribe<TMsgStockDailySPReceived>([this](const void*, const TMsgStockDailySPReceived& AMsg) {
            if (AMsg.Value().empty() || AMsg.Value() != FStockCode) return;
            RunLogged("TStockDailySPVST.Received", [this] { LoadData(); });
        }));
    // A change to the shown stock updates single days, sorting new rows in at once and without
    // highlight. A load of the whole set goes through LoadData, which also sweeps days that are
    // gone.
    SubscribeStockItemChange(
        DailySPItems().DataId(), "TStockDailySPVST",
        [this] { AddOrUpdate(DailySPItems().Item(FStockCode), false); }, [this] { LoadData(); });
}

void TStockDailySPVST::AddOrUpdate(const TSPSimple& ASPSimple, bool AIsBatch) {
    // Written as a negation so that a NaN date is refused along with zero and negative ones.
    if (FIsDestroying || !(ASPSimple.T > 0)) return;
    // One row per calendar day: today's figures come with the time of their last change.
    AddOrUpdateRow(std::floor(ASPSimple.T), ASPSimple, AIsBatch);
}

// An item the data set does not have arrives as null and adds no rows; during a reload this leaves
// the grid empty.
void TStockDailySPVST::AddOrUpdate(const TDailySPItems::TItemPtr& AItem, bool AIsBatch) {
    if (!AItem) return;
    for (const TSPSimple& day : AItem->Data().FSPArray) AddOrUpdate(day, AIsBatch);
}

void TStockDailySPVST::Remove(TDate ADate) {
    // Rounds down as AddOrUpdate does, so a date with a time still finds its row: 45500.75 removes
    // the row with key 45500.
    RemoveKey(std::floor(ADate));
}

void TStockDailySPVST::LoadData() {
    Reload([this] { AddOrUpdate(DailySPItems().Item(FStockCode), true); });
}

void TStockDailySPVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    ACellText.clear();
    const TNode* row = Row(ANode);
    if (!row || FStockCode.empty()) return;
    const TSPSimple& d = row->Data;
    switch (AColumn) {
        case 0: {
            // T keeps its time of day in the record, but only month and day are shown, each padded
            // to two digits: 7 March reads "03.07.".
            const auto dt = DecodeDateTime(d.T);
            ACellText = Format("%.2d.%.2d.", {dt.Month, dt.Day});
            break;
        }
        case 1:
            ACellText = GetCommaValueText(d.M, 0, true);
            break;
        case 2:
            ACellText = GetCommaValueText(d.F, 0, true);
            break;
        case 3:
            ACellText = GetCommaValueText(d.K, 0, true);
            break;
        case 4:
            ACellText = GetCommaValueText(d.R, 0, true);
            break;
        default:
            break;
    }
}

// The order depends on the date alone, whichever column is sorted. Comparing the full T is enough,
// as the whole-day key allows one row per day.
void TStockDailySPVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int, int& AResult) {
    AResult = 0;
    const TNode* r1 = Row(ANode1);
    const TNode* r2 = Row(ANode2);
    if (!r1 || !r2) return;
    // The newest day first.
    AResult = r1->Data.T > r2->Data.T ? -1 : (r1->Data.T < r2->Data.T ? 1 : 0);
}

void TStockDailySPVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                    TVSTTextType ATextType) {
    if (PaintStaticText(ATargetCanvas, ATextType)) return;
    const TNode* row = Row(ANode);
    if (!row) return;
    // The leading 0 stands in for the date column, so AColumn can index the array directly. The
    // range check below keeps other columns from reading outside it.
    const double values[] = {0, row->Data.M, row->Data.F, row->Data.K, row->Data.R};
    if (AColumn >= 1 && AColumn <= 4) MyPaintText(ATargetCanvas, values[AColumn], kUpColor, kDownColor);
}

void TStockDailySPVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                          const TRect& ACellRect, TRect&) {
    if (Row(ANode) && AColumn == 0) MyPaintBG(ATargetCanvas, kGreyBack, ACellRect);
}

void TStockDailySPVST::VSTHeaderClick(int AColumn, Qt::MouseButton) {
    CycleSortColumn(*this, AColumn);
}

}  // namespace varnok
