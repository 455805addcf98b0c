/*
 * Shows the stocks caught by the signal families, with a check mark per family and a coloured
 * score box. Feed messages and whole loads both end in AddOrUpdate, which gives each row its own
 * copy of the record. Columns before the marks are left to the base class. The rest is drawn in
 * stages: a box before the score text, the text in white bold over it, and the check picture after
 * the cell. Without a sort column the rows follow CompareUnsorted.
 */
#include "listscreens/TotalPickupsVST.h"

#include "datastore/StockItems.h"

// The list screens' pictures live in this static library: registered once, outside any namespace.
static void InitCaptureResources() {
    Q_INIT_RESOURCE(capture);
}

namespace varnok {

namespace {

constexpr int kTotalPickUpDataId = 226;

template <class T>
int Cmp(const T& A, const T& B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

double TotalScoreOf(const TStockItem& AStock) {
    return AStock.StockScoreData().TotalScore();
}

bool Flag(const TTotalPickUpData& AData, int AColumn) {
    switch (AColumn) {
        case pickupcol::IsSP:
            return AData.IsSP;
        case pickupcol::IsChart:
            return AData.IsChart;
        case pickupcol::IsPerf:
            return AData.IsPerf;
        default:
            return false;
    }
}

// The order without a sort column, "first" as less: more families, higher score, larger foreign and
// institutional buying, larger volume.
int CompareUnsorted(const TTotalPickUpData& A1, const TStockItem& S1, const TTotalPickUpData& A2,
                    const TStockItem& S2) {
    // The arguments are swapped so that the larger value comes first: with 3 matches against 2,
    // Cmp(2, 3) gives -1 and the first stock leads. Each later key counts only when all earlier
    // ones are equal, as a non-zero result returns at once.
    if (int r = Cmp(A2.MatchCount(), A1.MatchCount())) return r;
    if (int r = Cmp(TotalScoreOf(S2), TotalScoreOf(S1))) return r;
    const TSPData sp1 = S1.SPData(), sp2 = S2.SPData();
    if (int r = Cmp(sp2.F, sp1.F)) return r;
    if (int r = Cmp(sp2.K, sp1.K)) return r;
    return Cmp(S2.Candle().V, S1.Candle().V);
}

}  // namespace

TVirtualStringTree* NewTotalPickUpTree(QWidget* AParent) {
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlStandard);
    // Cuts the standard layout after the volume column, so the three marks and the score take the
    // four indexes right after it. The pickupcol constants must match these places, since sorting,
    // text and painting all go by them.
    cols.resize(stdcol::Volume + 1);
    for (const char* mark : {"수급", "차트", "실적"}) cols.push_back({mark, 40, Qt::AlignCenter, true});
    cols.push_back({"점수", 52, Qt::AlignCenter, true});
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    // No sort column, which makes VSTCompareNodes use the order of CompareUnsorted.
    tree->SetSortColumn(-1);
    return tree;
}

QPixmap TotalPickUpCheckImage() {
    // The static initialiser runs once, at the first call, and before the picture is opened. If
    // the resource were not registered by then, the path would not be found and the pixmap would
    // be null.
    static const bool registered = [] {
        InitCaptureResources();
        return true;
    }();
    (void)registered;
    return QPixmap(QStringLiteral(":/capture/check.png"));
}

TTotalPickUpVST::TTotalPickUpVST(TVirtualStringTree* AVST)
    : TStockListVST(AVST, TStockRowLayout::srlStandard) {
    // The base hides the standard layout's diagnostic columns, which here are the marks and the score.
    if (VST())
        for (int c = pickupcol::IsSP; c <= pickupcol::Score; ++c) ChangeColumnVisible(c, true);
    TFeedReactions<std::shared_ptr<TCustomItem<TTotalPickUpData>>> reactions;
    reactions.Loaded = [this] { LoadData(); };
    reactions.Changed = [this](const std::shared_ptr<TCustomItem<TTotalPickUpData>>& AItem) {
        // A record without a stock code cannot be tied to a row, so it is logged with its list key
        // and dropped.
        if (AItem->Data().StockCode.empty()) {
            MyDebug().DebugOutput("TTotalPickUpVST.ItemChange|short item array|%s",
                                  {TotalPickUpItems().ItemKey(AItem)}, false, true, "Error");
            return;
        }
        AddOrUpdate(AItem->Data(), true);
        // A pushed record is filtered at once.
        Filter();
    };
    reactions.Removed = [this](const std::shared_ptr<TCustomItem<TTotalPickUpData>>& AItem) {
        Remove(AItem);
    };
    reactions.BeginUpdate = [this] { BeginUpdate(); };
    reactions.EndUpdate = [this] { EndUpdate(); };
    FFeed.FollowDataId<TTotalPickUpData>(kTotalPickUpDataId, "TTotalPickUpVST", std::move(reactions));
    SubscribeStockMessages(false);
    StartRefreshing();
}

const TTotalPickUpData* TTotalPickUpVST::RowData(const TStockRow* ARow) {
    // Unchecked cast that holds because AddOrUpdate, the one place here that fills Item, stores
    // this type. The result is null for a null row or an empty Item.
    return ARow ? static_cast<const TTotalPickUpData*>(ARow->Item.get()) : nullptr;
}

void TTotalPickUpVST::AddOrUpdate(const std::shared_ptr<TCustomItem<TTotalPickUpData>>& AItem,
                                  bool AUpdateHighlightTimeStamp) {
    if (AItem) AddOrUpdate(AItem->Data(), AUpdateHighlightTimeStamp);
}

void TTotalPickUpVST::AddOrUpdate(const TTotalPickUpData& AData, bool AUpdateHighlightTimeStamp) {
    // The row gets a copy, so later changes to the list's record reach it only through another
    // call.
    AddOrUpdateKnownStockRow(AData.StockCode, std::make_shared<TTotalPickUpData>(AData),
                             AUpdateHighlightTimeStamp);
}

void TTotalPickUpVST::Remove(const std::shared_ptr<TCustomItem<TTotalPickUpData>>& AItem) {
    if (AItem) Remove(AItem->Data().StockCode);
}

void TTotalPickUpVST::LoadData() {
    LoadData(TotalPickUpItems());
}

void TTotalPickUpVST::LoadData(const TTotalPickUpItems& ATotalPickUps) {
    ReloadRows([&] {
        ATotalPickUps.Iterate(
            [this](const TTotalPickUpItems::TItemPtr& AItem, bool&) { AddOrUpdate(AItem, false); });
    });
}

TTotalPickUpData TTotalPickUpVST::FocusedData() const {
    const TTotalPickUpData* data = RowData(Row(FocusedNode()));
    // Returned by value, so the caller can keep it after the row is gone. With no focused row it
    // is a default record.
    return data ? *data : TTotalPickUpData();
}

void TTotalPickUpVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    const TStockRow* row = Row(ANode);
    const TTotalPickUpData* data = RowData(row);
    if (OnClick && row && data) OnClick(row->StockItem, *data, AIsManual);
}

std::string TTotalPickUpVST::RowItemJson(const TStockRow& ARow) const {
    const TTotalPickUpData* data = RowData(&ARow);
    return data ? TotalPickUpItems().ItemToJson(*data) : std::string();
}

void TTotalPickUpVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    // The lower bound matters: -1 stands for no sort column and must reach the switch below, not
    // the base class.
    if (AColumn >= 0 && AColumn < pickupcol::IsSP) {
        TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
        return;
    }
    AResult = 0;
    const TStockRow* r1 = Row(ANode1);
    const TStockRow* r2 = Row(ANode2);
    const TTotalPickUpData* d1 = RowData(r1);
    const TTotalPickUpData* d2 = RowData(r2);
    // The cases below dereference the records and stocks without further checks; a pair that lacks
    // one counts as equal.
    if (!d1 || !d2 || !r1->StockItem || !r2->StockItem) return;
    switch (AColumn) {
        case -1:
            AResult = CompareUnsorted(*d1, *r1->StockItem, *d2, *r2->StockItem);
            break;
        case pickupcol::IsSP:
        case pickupcol::IsChart:
        case pickupcol::IsPerf:
            // false sorts before true, so ascending order puts the unmarked stocks first.
            AResult = Cmp(Flag(*d1, AColumn), Flag(*d2, AColumn));
            break;
        case pickupcol::Score:
            // The cells show the total score; the column orders by the standard score.
            AResult = Cmp(r1->StockItem->StockScoreData().StdScore, r2->StockItem->StockScoreData().StdScore);
            break;
        default:
            break;
    }
}

void TTotalPickUpVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                     std::string& AStaticText) {
    // Unlike in the comparison, -1 goes to the base class here.
    if (AColumn < pickupcol::IsSP) {
        TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
        return;
    }
    const TStockRow* row = Row(ANode);
    // Mark columns get no text, as their picture is drawn in VSTAfterCellPaint.
    if (AColumn == pickupcol::Score && row && row->StockItem)
        ACellText = GetCommaValueText(TotalScoreOf(*row->StockItem), 1);
}

void TTotalPickUpVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                   TVSTTextType ATextType) {
    if (AColumn < pickupcol::IsSP) {
        TStockListVST::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
        return;
    }
    if (AColumn == pickupcol::Score && ATextType == TVSTTextType::ttNormal) {
        // White and bold to stand out on the coloured box that VSTBeforeCellPaint has put behind
        // the score.
        ATargetCanvas.FontColor = clWhite;
        MyPaintFontBold(&ATargetCanvas);
    }
}

void TTotalPickUpVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                         const TRect& ACellRect, TRect& AContentRect) {
    // The base paints first, so that the score box lies on top of its background.
    TStockListVST::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
    if (AColumn != pickupcol::Score) return;
    const TStockRow* row = Row(ANode);
    // The stock is dereferenced below without a check of its own, so this relies on RowPaintable
    // to turn away rows that have none.
    if (!row || !RowPaintable(*row)) return;
    // The box is drawn 2 pixels inside the cell on each side: a cell of 52 by 24 gets one of 48 by
    // 20.
    MyPaintBG(ATargetCanvas, GetScoreColor(100, TotalScoreOf(*row->StockItem)),
              GetInflatedRect(ACellRect, -2, -2), 80, true, clNone, 1);
}

void TTotalPickUpVST::VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                        const TRect& ACellRect) {
    if (AColumn < pickupcol::IsSP) {
        TStockListVST::VSTAfterCellPaint(ATargetCanvas, ANode, AColumn, ACellRect);
        return;
    }
    const TTotalPickUpData* data = RowData(Row(ANode));
    // Flag is false for the score column, so no picture covers the score. The check for an empty
    // image list must come before front(), which needs at least one element.
    if (!data || !Flag(*data, AColumn) || !VST() || VST()->Images().empty()) return;
    const QPixmap& image = VST()->Images().front();
    // Centres the picture, with an odd pixel left over on the right: in a cell 40 wide, a picture
    // 17 wide starts 11 pixels in and leaves 12 after it. A picture larger than the cell would
    // start outside it.
    const int left = ACellRect.Left + (ACellRect.Width() - image.width()) / 2;
    const int top = ACellRect.Top + (ACellRect.Height() - image.height()) / 2;
    ATargetCanvas.Painter()->drawPixmap(left, top, image);
}

}  // namespace varnok
