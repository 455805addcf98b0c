/*
 * Draws one stock's live order book as a ladder of level rows and a totals row. BuildNodes fills
 * the grid with rows that carry a side and an index, and the text, look and paint handlers resolve
 * them through LineOf into the shared book, FHogaLines. Changing the code or the level count
 * rebuilds the rows, as does the arrival of a stock that was awaited, while book and tick events
 * merely raise a flag. Price colours, rates and tags come from FTradeItem, so a ladder gets rows
 * only when both the book and the stock are present.
 */
#include "trading/HogaVST.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <algorithm>

#include "broker/MicheItems.h"
#include "broker/OpenApiCore.h"
#include "foundation/MyDebug.h"
#include "gridkit/VSTPaint.h"
#include "trading/AccountVST.h"

namespace varnok {

namespace {

// Logical column indexes, in the order of the list Columns() returns. The handlers and their
// lookup tables use these numbers, not the screen positions ApplyColumnPositions assigns, so a new
// column has to be added in all of those places.
constexpr int kColChangeSell = 0, kColVolSell = 1, kColPrice = 2, kColVolBuy = 3, kColChangeBuy = 4,
              kColRate = 5, kColOwnSell = 6, kColOwnBuy = 7;

// The label over an empty ladder, a child of the tree's viewport.
QLabel* EmptyLabel(TVirtualStringTree* AVST) {
    if (!AVST) return nullptr;
    // Finds the label by its object name among the viewport's own children; the result is nullptr
    // until ShowEmptyMessage has created it.
    return AVST->viewport()->findChild<QLabel*>(QStringLiteral("hogaEmptyMessage"),
                                                Qt::FindDirectChildrenOnly);
}

void ShowEmptyMessage(TVirtualStringTree* AVST, const std::string& AText, bool AEmpty) {
    if (!AVST) return;
    QLabel* label = EmptyLabel(AVST);
    // Created on first use and found again by name later, so repeated calls reuse one label. The
    // viewport is its parent and deletes it.
    if (!label) {
        label = new QLabel(AVST->viewport());
        label->setObjectName(QStringLiteral("hogaEmptyMessage"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #808080;"));
    }
    label->setText(QString::fromStdString(AText));
    // The size is taken from the viewport at the time of the call, 8 pixels in on each side: a
    // viewport of 300 by 200 gives a label of 284 by 184.
    label->setGeometry(AVST->viewport()->rect().adjusted(8, 8, -8, -8));
    // An empty ladder without a text, such as one waiting for an unknown stock, keeps the label
    // hidden.
    label->setVisible(AEmpty && !AText.empty());
}

// Null and the totals row are neither sell nor buy, so callers need no check of their own before
// asking.
bool IsSellRow(const THogaVST::TRow* ARow) {
    return ARow && ARow->Kind == THogaVST::TRowKind::rkLevel && ARow->Side == THogaLineType::htSell;
}
bool IsBuyRow(const THogaVST::TRow* ARow) {
    return ARow && ARow->Kind == THogaVST::TRowKind::rkLevel && ARow->Side == THogaLineType::htBuy;
}

void Line(TCanvas& ACanvas, int X1, int Y1, int X2, int Y2) {
    DrawCellLine(ACanvas, {X1, Y1}, {X2, Y2}, THogaVST::kLineColor, Qt::SolidLine, 1);
}

}  // namespace

std::vector<TVSTColumn> THogaVST::Columns() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {{"매도 잔량 증감", 58, right, true, false}, {"매도잔량", 80, right, true, false},
            {"호가", 80, right, true, false},           {"매수잔량", 80, right, true, false},
            {"매수 잔량 증감", 58, right, true, false}, {"등락률", 52, right, true, false},
            {"매도 미체결", 56, right, true, true},     {"매수 미체결", 56, right, true, true}};
}

void THogaVST::ApplyColumnPositions(TVirtualStringTree* AVST) {
    if (!AVST) return;
    // Display positions, from the left: own sells, sell change, sell volume, price, rate, buy volume,
    // buy change, own buys.
    const int order[] = {kColOwnSell, kColChangeSell, kColVolSell,   kColPrice,
                         kColRate,    kColVolBuy,     kColChangeBuy, kColOwnBuy};
    // The array index is the screen position and the value the logical column: order[4] is
    // kColRate, so column 5 appears fifth, just right of the price.
    for (int pos = 0; pos < 8; ++pos) AVST->SetColumnPosition(order[pos], pos);
    AVST->header()->setVisible(false);
}

THogaVST::THogaVST(TVirtualStringTree* AVST, int AMaxHogaLines)
    : TVSTBase(AVST), FMaxHogaLines(AMaxHogaLines) {
    // No row of the ladder is ever focused or selected.
    if (AVST) AVST->setSelectionMode(QAbstractItemView::NoSelection);
    // The order of the rows carries meaning, from the farthest ask down to the totals, so the grid
    // must not sort them.
    SetAutoSortEnabled(false);
    SetAutoRefreshInterval(50);
    // What counts as changed is judged from the cell text and from what VSTCellLook adds, so
    // anything painted that the text does not show has to be reported there.
    SetRepaintChangedOnly(true);
    SetAutoRefreshEnabled(true);
    Clear();
    // The event's book is ignored, since the handlers read the shared one; the event only says
    // that something moved.
    FBookEvents = OpenApiEvents().Subscribe<TOpenApiEvent<std::shared_ptr<THogaLines>>>(
        this, [this](const TOpenApiEvent<std::shared_ptr<THogaLines>>&) { OnBookOrTick(); });
    FTickEvents = OpenApiEvents().Subscribe<TOpenApiEvent<TCheItem>>(
        this, [this](const TOpenApiEvent<TCheItem>&) { OnBookOrTick(); });
    FStockEvents = OpenApiEvents().Subscribe<TOpenApiEvent<std::shared_ptr<TTradeItem>>>(
        this, [this](const TOpenApiEvent<std::shared_ptr<TTradeItem>>& AEvent) {
            RunLogged("THogaVST.OnTradeItemEvent", [&] { OnTradeItemEvent(AEvent.Data()); });
        });
}

// The handlers capture this, so the subscriptions are dropped before the fields they touch are
// destroyed.
THogaVST::~THogaVST() {
    FBookEvents.Reset();
    FTickEvents.Reset();
    FStockEvents.Reset();
}

// Runs for the events of every stock and therefore only raises a flag; nothing is looked up or
// painted here.
void THogaVST::OnBookOrTick() {
    if (!FAutoRefreshDisabled) FHogaUpdated = true;
}

void THogaVST::SetItemCode(const std::string& AValue) {
    // The same code again rebuilds nothing - unless the ladder is still waiting for the stock to
    // become known, which a new look-up may settle.
    if (AValue == FItemCode && FTradeItem) return;
    const auto core = CurrentTradingCore();
    const bool changed = AValue != FItemCode;
    FItemCode = AValue;
    // Stays nullptr without a session, without a stock list or for a code the list does not know;
    // OnTradeItemEvent can fill it in later.
    FTradeItem = core && core->TradeItems() ? core->TradeItems()->Find(AValue) : nullptr;
    // A found stock implies that core is set, which is why it is used here without another check.
    FStockName = FTradeItem ? core->TradeItemName(AValue) : std::string();
    // The same code looked up again without success leaves the ladder as it is. A new code that is
    // unknown goes on to BuildNodes, which must remove the rows of the previous stock.
    if (!FTradeItem && !changed) return;
    BuildNodes();
}

// Completes what SetItemCode could not: it acts only while a code is set and its stock is still
// missing, so later events for a stock already shown do not rebuild the ladder.
void THogaVST::OnTradeItemEvent(const std::shared_ptr<TTradeItem>& AItem) {
    // A stock the ladder waits for has arrived in the master.
    if (!AItem || FTradeItem || FItemCode.empty() || AItem->Code != FItemCode) return;
    const auto core = CurrentTradingCore();
    // The item must be the very object the session's list holds for the code, because the ladder
    // keeps it and reads its later prices from it.
    if (!core || !core->TradeItems() || core->TradeItems()->Find(FItemCode) != AItem) return;
    FTradeItem = AItem;
    FStockName = AItem->Name;
    BuildNodes();
}

void THogaVST::SetMaxHogaLines(int AValue) {
    if (AValue == FMaxHogaLines) return;
    FMaxHogaLines = AValue;
    BuildNodes();
}

// The rows stay as they are, since the change cells read the flag whenever their text is asked
// for. The callback fires only on a real change, so a listener may set the same value back without
// a loop.
void THogaVST::SetShowChangeRate(bool AValue) {
    if (AValue == FShowChangeRate) return;
    FShowChangeRate = AValue;
    if (OnShowChangeRateChange) OnShowChangeRateChange();
}

void THogaVST::BuildNodes() {
    {
        // The inner block ends this scope before RefreshTreeview runs, so the refresh sees the
        // finished set of rows.
        const TVSTUpdateScope update(*this);
        // Reset ahead of Clear so that it does not keep pointing at a removed row when no new
        // totals row follows.
        FFooterNode1 = nullptr;
        FHogaLines = FItemCode.empty() ? nullptr : HogaMan().HogaLines(FItemCode);
        Clear();
        const bool konex = FTradeItem && FTradeItem->IsKonex();
        if (FHogaLines && FTradeItem && !konex) {
            // The ladder is never deeper than the book: 10 lines wanted from a book of 5 give 5
            // levels a side.
            const int levels = std::min(FMaxHogaLines, FHogaLines->MaxHogaLines());
            // Sells count down and buys count up, so the two best prices meet in the middle. Three
            // levels give sell 2, 1, 0, then buy 0, 1, 2, then the totals, seven rows in all.
            for (int i = levels - 1; i >= 0; --i)
                AddChild(std::make_shared<TRow>(TRow{TRowKind::rkLevel, THogaLineType::htSell, i}));
            for (int i = 0; i < levels; ++i)
                AddChild(std::make_shared<TRow>(TRow{TRowKind::rkLevel, THogaLineType::htBuy, i}));
            FFooterNode1 =
                AddChild(std::make_shared<TRow>(TRow{TRowKind::rkTotals, THogaLineType::htNone, 0}));
        }
        FEmptyListMessage = konex ? kKonexMessage : "";
        // Has to follow the adding of rows, as the label's visibility depends on the final node
        // count.
        ShowEmptyMessage(VST(), FEmptyListMessage, NodeCount() == 0);
    }
    RefreshTreeview();
}

// Looks the level up anew on each call, so a row follows the book as it changes. Callers take
// nullptr as a row without a level and draw no price, volume or bar for it.
const THogaLine* THogaVST::LineOf(PVirtualNode ANode) const {
    const TRow* row = NodeData<TRow>(ANode);
    if (!row || row->Kind != TRowKind::rkLevel || !FHogaLines) return nullptr;
    return FHogaLines->HogaLine(row->Side, row->Index);
}

// Counts orders, not shares: two orders at the price with 10 and 300 still unfilled give 2. Orders
// with nothing left to fill are skipped, and an unquoted level with price 0 gives 0.
int THogaVST::OwnOrderCount(int64_t APrice) const {
    if (APrice <= 0 || FItemCode.empty()) return 0;
    const auto core = CurrentTradingCore();
    if (!core) return 0;
    int count = 0;
    if (AcctNoOf) {
        // The orders of the account the screen names, never of another the session's list holds.
        for (const auto& order : core->AccountMiche(AcctNoOf()))
            if (order && order->ItemCode == FItemCode && order->OrderPrice == APrice && order->MicheQty > 0)
                ++count;
        return count;
    }
    // ItemsOfCode has already narrowed the list to the shown stock, so only price and remaining
    // quantity are compared here.
    for (const auto& order : core->MicheItems(core->Accounts().DefaultAcctNo()).ItemsOfCode(FItemCode))
        if (order->OrderPrice == APrice && order->MicheQty > 0) ++count;
    return count;
}

std::string THogaVST::TotalsTimeText() const {
    if (!FTradeItem || FTradeItem->CheTime <= 0) return {};
    const TDateTimeParts p = DecodeDateTime(FTradeItem->CheTime);
    char buf[16];
    // Each part is padded to two digits, so 9:05:03 becomes 09:05:03; the eight characters and the
    // terminator fit the buffer.
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", p.Hour, p.Minute, p.Second);
    return buf;
}

// Percent distance from the stock's StdPrice: with 50,000 as the base, 51,000 gives 2.0 and 49,250
// gives -1.5. Without a base the result is 0, which also avoids a division by zero.
double THogaVST::RateOf(int64_t APrice) const {
    if (!FTradeItem || FTradeItem->StdPrice <= 0) return 0;
    return static_cast<double>(APrice - FTradeItem->StdPrice) / static_cast<double>(FTradeItem->StdPrice) *
           100.0;
}

// The first match wins, so a price that is both the high and the open is tagged as the high. The
// outputs are left untouched on false. Prices of 0 are refused because they would match a high,
// open or low that is still 0.
bool THogaVST::PriceTag(int64_t APrice, QString& ATag, TColor& AColor) const {
    if (!FTradeItem || APrice <= 0) return false;
    if (APrice == FTradeItem->HighPrice) {
        ATag = QStringLiteral("고");
        AColor = kHighTag;
    } else if (APrice == FTradeItem->OpenPrice) {
        ATag = QStringLiteral("시");
        AColor = kOpenTag;
    } else if (APrice == FTradeItem->LowPrice) {
        ATag = QStringLiteral("저");
        AColor = kLowTag;
    } else {
        return false;
    }
    return true;
}

void THogaVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    ACellText.clear();
    const TRow* row = NodeData<TRow>(ANode);
    if (!row || !FHogaLines || !FTradeItem) return;
    if (row->Kind == TRowKind::rkTotals) {
        const THogaLinesData& d = FHogaLines->Data;
        switch (AColumn) {
            case kColChangeSell:
                // The last argument blanks a zero, here and for the volumes and order counts
                // below, so empty figures leave empty cells.
                ACellText = GetCommaValueText(static_cast<double>(d.TotalVolChangeSell), 0, true);
                break;
            case kColVolSell:
                ACellText = GetCommaValueText(static_cast<double>(d.TotalVolSell), 0, true);
                break;
            case kColVolBuy:
                ACellText = GetCommaValueText(static_cast<double>(d.TotalVolBuy), 0, true);
                break;
            case kColChangeBuy:
                ACellText = GetCommaValueText(static_cast<double>(d.TotalVolChangeBuy), 0, true);
                break;
            case kColOwnSell:
            case kColOwnBuy:
                ACellText = "미체결";
                break;
            default:
                break;  // the time cell is drawn centred by the after-paint handler
        }
        return;
    }
    const THogaLine* line = LineOf(ANode);
    // A level the book has no price for stays blank in all columns.
    if (!line || line->Data().Price <= 0) return;
    const THogaLineData& d = line->Data();
    const bool sell = row->Side == THogaLineType::htSell;
    // The two change columns show either the volume change or the percent rate. A zero volume
    // change is blank, but a zero rate is written out, since it means the price equals the base.
    auto change = [&] {
        return FShowChangeRate ? GetCommaValueText(RateOf(d.Price), 2, false, "%")
                               : GetCommaValueText(static_cast<double>(d.VolChange), 0, true);
    };
    switch (AColumn) {
        case kColChangeSell:
            if (sell) ACellText = change();
            break;
        case kColVolSell:
            if (sell) ACellText = GetCommaValueText(static_cast<double>(d.Vol), 0, true);
            break;
        case kColPrice:
            ACellText = GetCommaValueText(static_cast<double>(d.Price), 0, true);
            break;
        case kColVolBuy:
            if (!sell) ACellText = GetCommaValueText(static_cast<double>(d.Vol), 0, true);
            break;
        case kColChangeBuy:
            if (!sell) ACellText = change();
            break;
        case kColRate:
            ACellText = GetCommaValueText(RateOf(d.Price), 2, false);
            break;
        case kColOwnSell:
            if (sell) ACellText = GetCommaValueText(OwnOrderCount(d.Price), 0, true);
            break;
        case kColOwnBuy:
            if (!sell) ACellText = GetCommaValueText(OwnOrderCount(d.Price), 0, true);
            break;
        default:
            break;
    }
}

// Adds to the cell's look whatever is painted but absent from its text. A paint input left out
// here would change without its row being repainted.
void THogaVST::VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) {
    const TRow* row = NodeData<TRow>(ANode);
    if (!row) return;
    // The space keeps neighbouring numbers apart: 1 and 23 must not read the same as 12 and 3.
    const auto add = [&ALook](int64_t AValue) {
        ALook += std::to_string(AValue);
        ALook += ' ';
    };
    if (row->Kind == TRowKind::rkTotals) {
        // This cell's text is empty because the time is drawn after painting, so the time itself
        // has to go into the look.
        if (AColumn == kColPrice) ALook += TotalsTimeText();
        return;
    }
    const THogaLine* line = LineOf(ANode);
    if (!line || !FTradeItem || !FHogaLines) return;
    const int64_t price = line->Data().Price;
    const bool sell = row->Side == THogaLineType::htSell;
    if (AColumn == kColPrice) {
        // The colour of the price, its tag and the current-price frame.
        add(FTradeItem->StdPrice);
        QString tag;
        TColor tagColor = clWhite;
        if (PriceTag(price, tag, tagColor)) ALook += tag.toStdString();
        // When the current price moves from one level to another, this flips on both rows, so the
        // old frame is removed as the new one is drawn.
        add(FTradeItem->CurrPrice > 0 && FTradeItem->CurrPrice == price ? 1 : 0);
    } else if ((sell && AColumn == kColVolSell) || (!sell && AColumn == kColVolBuy)) {
        // The volume bar.
        add(FHogaCellGraphEnabled ? 1 : 0);
        ALook += std::to_string(FHogaCellGraphRatio) + ' ';
        add(line->Data().Vol);
        // The bar is relative to the side's total, so it can change while the level does not. At
        // ratio 5, a volume of 100 fills half the cell with a total of 1,000 but a quarter with
        // 2,000.
        add(sell ? FHogaLines->Data.TotalVolSell : FHogaLines->Data.TotalVolBuy);
    }
}

void THogaVST::VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, TVSTTextType ATextType) {
    if (ATextType != TVSTTextType::ttNormal) return;
    const TRow* row = NodeData<TRow>(ANode);
    const THogaLine* line = LineOf(ANode);
    if (!row || !line || line->Data().Price <= 0 || !FTradeItem) return;
    const THogaLineData& d = line->Data();
    const bool sell = row->Side == THogaLineType::htSell;
    switch (AColumn) {
        case kColChangeSell:
        case kColChangeBuy:
            // True only when the column belongs to the row's side: a sell row with the sell
            // column, or a buy row with the buy column. The other pairs have no text to colour.
            if (sell == (AColumn == kColChangeSell))
                MyPaintText(ACanvas, FShowChangeRate ? RateOf(d.Price) : static_cast<double>(d.VolChange));
            break;
        case kColPrice:
            // Coloured by the distance from the base price, not by the price itself, which is
            // positive on every row that gets here.
            MyPaintText(ACanvas, static_cast<double>(d.Price - FTradeItem->StdPrice));
            break;
        case kColRate:
            MyPaintText(ACanvas, RateOf(d.Price));
            break;
        case kColOwnSell:
            MyPaintFontBold(&ACanvas);
            MyPaintTextColor(ACanvas, kDownColor);
            break;
        case kColOwnBuy:
            MyPaintFontBold(&ACanvas);
            MyPaintTextColor(ACanvas, kUpColor);
            break;
        default:
            break;
    }
}

void THogaVST::VSTBeforeCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                                  TRect&) {
    const TRow* row = NodeData<TRow>(ANode);
    if (!row) return;
    if (row->Kind == TRowKind::rkTotals) {
        MyPaintBG(ACanvas, kTotalsBG, ACellRect);
        return;
    }
    const bool sell = row->Side == THogaLineType::htSell;
    // Indexed by logical column. Price and rate are filled on both sides, while the volume, change
    // and own-order columns are filled only on their own side, which leaves the opposite quarters
    // of the ladder plain.
    static constexpr bool kSellFilled[8] = {true, true, true, false, false, true, true, false};
    static constexpr bool kBuyFilled[8] = {false, false, true, true, true, true, false, true};
    if (AColumn >= 0 && AColumn < 8 && (sell ? kSellFilled[AColumn] : kBuyFilled[AColumn]))
        MyPaintBG(ACanvas, sell ? kSellBG : kBuyBG, ACellRect);
    const THogaLine* line = LineOf(ANode);
    if (!FHogaCellGraphEnabled || !line || !FHogaLines) return;
    // The ratio stretches the bar. At 5 with a side total of 1,000, a volume of 150 becomes 750
    // and fills three quarters; a volume of 300 becomes 1,500 and is cut to 1,000 below.
    const double value = static_cast<double>(line->Data().Vol) * FHogaCellGraphRatio;
    // A level above a fifth of its side fills the cell and no more.
    if (sell && AColumn == kColVolSell) {
        const double max = static_cast<double>(FHogaLines->Data.TotalVolSell);
        DrawCellGraph(ACanvas, ACellRect, std::min(value, max), max, kSellBar, false, 0, 2, -1);
    } else if (!sell && AColumn == kColVolBuy) {
        const double max = static_cast<double>(FHogaLines->Data.TotalVolBuy);
        DrawCellGraph(ACanvas, ACellRect, std::min(value, max), max, kBuyBar, true, 0, 2, -1);
    }
}

void THogaVST::VSTAfterCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect) {
    const TRow* row = NodeData<TRow>(ANode);
    if (!row) return;
    // Right and Bottom lie just outside the cell, so the last pixels inside are one less: a Right
    // of 80 puts the line at 79.
    const int right = ACellRect.Right - 1, bottom = ACellRect.Bottom - 1;
    const bool totals = row->Kind == TRowKind::rkTotals, sell = IsSellRow(row), buy = IsBuyRow(row);
    // The lists passed in are logical column numbers. They name the cells of each side that get
    // lines, so the unfilled cells opposite stay mostly open.
    auto in = [AColumn](std::initializer_list<int> AColumns) {
        for (int c : AColumns)
            if (c == AColumn) return true;
        return false;
    };
    // Vertical lines.
    if (totals || (sell && in({0, 1, 2, 5, 6})) || (buy && in({1, 2, 3, 4, 5, 7})))
        Line(ACanvas, right, ACellRect.Top, right, ACellRect.Bottom);
    // Horizontal lines: under the best ask, the halves of each side at 10 levels or more, the last bid and
    // the totals.
    const int half = FMaxHogaLines / 2;
    bool under = totals || (sell && row->Index == 0) || (buy && row->Index == FMaxHogaLines - 1);
    if (FMaxHogaLines >= 10) {
        // With 10 levels half is 5: the line goes under sell index 5 here and under buy index 4
        // below, which leaves the five best levels of each side between the two lines.
        if (sell && row->Index == half && in({0, 1, 2, 5, 6})) under = true;
        if (buy && row->Index + 1 == half && in({2, 3, 4, 5, 6, 7})) under = true;
    }
    if (under) Line(ACanvas, ACellRect.Left, bottom, ACellRect.Right, bottom);

    if (totals && AColumn == kColPrice) {
        ACanvas.FontColor = clBlack;
        ACanvas.TextRect(ACellRect, QString::fromStdString(TotalsTimeText()), Qt::AlignCenter);
        return;
    }
    const THogaLine* line = LineOf(ANode);
    // From here on only price cells are drawn on: first the tag, then the frame around the current
    // price.
    if (AColumn != kColPrice || !line || !FTradeItem) return;
    const int64_t price = line->Data().Price;
    QString tag;
    TColor tagColor = clWhite;
    if (PriceTag(price, tag, tagColor)) {
        QFont font(QStringLiteral("맑은 고딕"));
        font.setPointSize(8);
        const QFontMetrics metrics(font);
        const int w = metrics.horizontalAdvance(tag) + 2, h = metrics.height();
        // Centres the tag vertically: a cell 20 high and a font 12 high leave 4 pixels above it.
        const int top = ACellRect.Top + (ACellRect.Height() - h) / 2;
        const TRect tagRect{ACellRect.Left + 4, top, ACellRect.Left + 4 + w, top + h};
        MyPaintBG(ACanvas, tagColor, tagRect);
        ACanvas.Font = font;
        ACanvas.FontColor = clWhite;
        ACanvas.TextRect(tagRect, tag, Qt::AlignCenter);
    }
    if (FTradeItem->CurrPrice > 0 && FTradeItem->CurrPrice == price) {
        ACanvas.PenColor = kFrameColor;
        ACanvas.PenWidth = 1;
        ACanvas.PenStyle = Qt::SolidLine;
        // Insets the frame so that it stays clear of the grid line on the cell's right and bottom
        // edges. A one-pixel outline in Qt covers one pixel more than the width given, hence the
        // further -1 in drawRect.
        const TRect frame{ACellRect.Left + 1, ACellRect.Top + 1, ACellRect.Right - 1, ACellRect.Bottom - 1};
        QPainter* p = ACanvas.Painter();
        // Saved and restored so that the red pen and the empty brush do not carry over to cells
        // painted later.
        p->save();
        p->setPen(QPen(ToQColor(kFrameColor), 1));
        p->setBrush(Qt::NoBrush);
        p->drawRect(frame.Left, frame.Top, frame.Width() - 1, frame.Height() - 1);
        p->restore();
    }
}

void THogaVST::VSTNodeClick(PVirtualNode ANode, int AColumn) {
    // The totals row also has a price column, showing the time; LineOf returns nullptr for it, so
    // a click there reports nothing.
    if (AColumn == kColPrice && OnHogaClick)
        if (const THogaLine* line = LineOf(ANode)) OnHogaClick(*line);
}

void THogaVST::VSTClick() {
    if (OnClick) OnClick();
}

// Refuses every move of the focus. The selection mode set in the constructor does not cover this,
// as Qt can still move the current cell when selection is off.
void THogaVST::VSTFocusChanging(PVirtualNode, PVirtualNode, bool& AAllowed) {
    AAllowed = false;
}

}  // namespace varnok
