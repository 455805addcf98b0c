/*
 * Draws one stock's figures into two label groups and turns the star's click into watch-list
 * requests. The constructor builds the labels once and keeps them in two arrays, and the update
 * methods then write to them by fixed index, so the order of the caption tables and those indexes
 * must change together. Figures and scores are refreshed separately: blanking the figures also
 * clears the score texts, so a score update has to follow to bring them back. The star is drawn
 * from the shared watch list, while a click sends requests to the server and leaves the picture
 * alone.
 */
#include "charts/ChartHeader.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/Utils.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/WatchStockLists.h"
#include "sessions/ScreenSession.h"
#include "uikit/DisplayHelpers.h"
#include "uikit/MainDM.h"

namespace varnok {

namespace {

// The position here fixes the label number and the index UpdateFigures and UpdateScores write to:
// entry 0 is V1Label, entry 11 the first score. Moving a caption without moving its write puts a
// figure under the wrong name.
constexpr const char* kCaptions[TChartHeader::kFigureCount] = {
    "현재가", "대비",     "거래량", "외국계",   "당일외인", "당일기관", "시가총액",
    "유보율", "부채비율", "자본금", "시장구분", "종합점수", "수급점수", "차트점수"};
constexpr const char* kValuationCaptions[4] = {"PBR(배):", "PER(배):", "ROE(%):", "공매도(%):"};
constexpr const char* kValuationNames[4] = {"PBRLabel", "V20Label", "V21Label", "V22Label"};

// Writes the text when it differs from the shown one, so a refresh with the same figure asks for
// no new layout or paint.
void SetText(QLabel* ALabel, const std::string& AText) {
    const QString text = QString::fromStdString(AText);
    if (ALabel->text() != text) ALabel->setText(text);
}

// A black figure with ADecimals decimals and ASuffix, blank at zero.
void SetPlain(QLabel* ALabel, double AValue, int ADecimals, const std::string& ASuffix, bool AHideZero) {
    SetUpDownLabelValue(ALabel, kUnchanged, ADecimals, false, true, ASuffix, false, AHideZero, AValue);
}

// A whole figure coloured by its own sign, blank at zero.
void SetSigned(QLabel* ALabel, double AValue) {
    SetUpDownLabelValue(ALabel, GetUpDownType(AValue), 0, false, true, "", false, true, AValue);
}

// A figure reads whole or not at all: the label never takes less room than its text (nor than its
// least width), so the layout, and with it the window's least width, makes room for the whole figure
// instead of cutting off its left end.
class TFigureLabel final : public QLabel {
  public:
    TFigureLabel(int ALeastWidth, QWidget* AParent) : QLabel(AParent), FLeastWidth(ALeastWidth) {}
    // Both hints are raised: a layout takes the minimum hint as its floor and the size hint as its
    // wish.
    QSize minimumSizeHint() const override { return AtLeast(QLabel::minimumSizeHint()); }
    QSize sizeHint() const override { return AtLeast(QLabel::sizeHint()); }

  private:
    // Raises the width and leaves the height. With a least width of 84, a text needing 60 gives 84
    // and one needing 110 gives 110.
    QSize AtLeast(QSize ASize) const {
        ASize.setWidth(std::max(ASize.width(), FLeastWidth));
        return ASize;
    }
    int FLeastWidth;
};

}  // namespace

// The two panels have different parents, and Qt frees each with its own parent; this object goes
// with ATopInfoParent. Both arrays must be full before the update calls at the end, which write to
// every label.
TChartHeader::TChartHeader(QWidget* ATopInfoParent, QWidget* AValuationParent) : QObject(ATopInfoParent) {
    FTopInfoPanel = new QWidget(ATopInfoParent);
    FTopInfoPanel->setObjectName("TopInfoPanel");
    auto* grid = new QGridLayout(FTopInfoPanel);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    constexpr int kPerRow = 7;
    for (int i = 0; i < kFigureCount; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(kCaptions[i]), FTopInfoPanel);
        caption->setStyleSheet(QStringLiteral("color: #737373;"));
        auto* value = new TFigureLabel(i >= kScoreFirst ? 52 : 84, FTopInfoPanel);
        value->setObjectName(QStringLiteral("V%1Label").arg(i + 1));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont font = value->font();
        font.setBold(true);
        value->setFont(font);
        if (i >= kScoreFirst) {
            value->setAlignment(Qt::AlignCenter);
            // A label does not paint its palette's Window colour by itself; SetScoreLook relies on
            // this for the coloured box.
            value->setAutoFillBackground(true);
        }
        FValues[static_cast<size_t>(i)] = value;
        // Each figure takes two columns, caption then value. Figure 8 goes to row 1 (8 / 7) and
        // column 2 (8 % 7 * 2), with its value in column 3.
        const int row = i / kPerRow, col = (i % kPerRow) * 2;
        grid->addWidget(caption, row, col);
        grid->addWidget(value, row, col + 1);
    }
    for (int i = 0; i < kScoreFirst; ++i) grid->setColumnStretch(i, 0);
    // Columns 0 to 13 hold the figures; the empty column 14 takes the spare width, so the figures
    // stay together at the left.
    grid->setColumnStretch(kPerRow * 2, 1);

    FValuationPanel = new QWidget(AValuationParent);
    FValuationPanel->setObjectName("ValuationPanel");
    auto* row = new QHBoxLayout(FValuationPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    FWatchStar = new QToolButton(FValuationPanel);
    FWatchStar->setObjectName("WatchStockItemImage");
    FWatchStar->setToolTip(QStringLiteral("관심종목 추가/삭제"));
    FWatchStar->setAutoRaise(true);
    FWatchStar->setIconSize(QSize(20, 20));
    FWatchStar->setIcon(MainDM().Icon(TMainDMList::WatchStockPngImageList, 0));
    row->addWidget(FWatchStar);
    for (int i = 0; i < 4; ++i) {
        row->addWidget(new QLabel(QString::fromUtf8(kValuationCaptions[i]), FValuationPanel));
        auto* value = new TFigureLabel(44, FValuationPanel);
        value->setObjectName(kValuationNames[i]);
        FValuation[static_cast<size_t>(i)] = value;
        row->addWidget(value);
    }
    // Starts in the look of a window without a stock.
    UpdateFigures(nullptr);
    UpdateScores(nullptr, true);
}

void TChartHeader::UpdateFigures(const std::shared_ptr<TStockItem>& AItem) {
    // Works from one local value, so price, change and market all come from the same reading.
    const TStockData data = AItem ? AItem->StockData() : TStockData();
    if (!AItem || data.SP <= 0) {
        // This loop covers the score labels as well, but only their text; the background stays
        // until UpdateScores runs.
        for (QLabel* label : FValues) SetText(label, "");
        for (QLabel* label : FValuation) SetText(label, "");
        return;
    }
    const int change = data.Change();
    // The price takes its colour from the day's change, as the change figure does, and not from
    // its own sign.
    const int changeType = GetUpDownType(change);
    const TCandle candle = data.Candle();
    const TSPData sp = AItem->SPData();
    const TStockFinanceData finance = AItem->StockFinanceData();
    const TStockExtra extra = AItem->StockExtra();

    SetUpDownLabelValue(FValues[0], changeType, 0, false, true, "", false, false, candle.C);
    // The change and its rate share one label: a rate of 1.5 ends the text with "(1.50%)".
    SetUpDownLabelText(
        FValues[1], changeType,
        GetSignedValueText(0, false, true, "", change) + Format("(%.2n%%)", {data.ChangeRate()}), false, true,
        false);
    SetPlain(FValues[2], static_cast<double>(candle.V), 0, "", true);
    SetSigned(FValues[3], sp.M);
    SetSigned(FValues[4], sp.F);
    SetSigned(FValues[5], sp.K);
    SetText(FValues[6], FormatKorUnitNumber(AItem->MarketCapFull(), 2, ""));
    SetPlain(FValues[7], finance.SPLS, 2, "%", true);
    SetPlain(FValues[8], finance.DEBT, 2, "%", true);
    SetPlain(FValues[9], static_cast<double>(extra.CP), 0, "억", true);
    SetUpDownLabelText(FValues[10], kUnchanged, MarketTypeToStr(data.MT), false, true, false);

    // Unlike the ratios above, these show a zero as a figure instead of a blank.
    SetPlain(FValuation[0], finance.PBR, 2, "", false);
    SetPlain(FValuation[1], finance.PER, 2, "", false);
    SetPlain(FValuation[2], finance.ROE, 2, "", false);
    SetPlain(FValuation[3], extra.PSP, 2, "", false);
}

// Colour and text are set together: the empty look is a plain background with no text, otherwise
// the score picks the background and is shown with one decimal.
void TChartHeader::SetScoreLook(QLabel* ALabel, bool AEmpty, double AScore) {
    const TColor back = AEmpty ? kEmptyScoreColor : GetScoreColor(80, AScore);
    QPalette p = ALabel->palette();
    p.setColor(QPalette::Window, ToQColor(back));
    p.setColor(QPalette::WindowText, ToQColor(clWhite));
    ALabel->setPalette(p);
    SetText(ALabel, AEmpty ? std::string() : Format("%.1n", {AScore}));
}

void TChartHeader::UpdateScores(const std::shared_ptr<TStockItem>& AItem, bool AReset) {
    // A reset wins over a stock that has scores, so the values read below do not show in that
    // case.
    const bool empty = !AItem || AReset;
    const TStockScoreData score = AItem ? AItem->StockScoreData() : TStockScoreData();
    SetScoreLook(FValues[11], empty, score.TotalScore());
    SetScoreLook(FValues[12], empty, score.SPScore);
    SetScoreLook(FValues[13], empty, score.ChartScore);
}

void TChartHeader::RefreshWatchStar(const std::string& AStockCode) {
    // Both pictures are needed, index 0 for unwatched and 1 for watched. With fewer, the picture
    // and FWatchStarOn stay as they were.
    if (MainDM().Count(TMainDMList::WatchStockPngImageList) <= 1) return;
    bool exists = false;
    WatchStockItemsCore().Items(kWatchStockDataId, [&](TWatchStockItems* AItems) {
        // No list or no stock code counts as not watched.
        exists = AItems && !AStockCode.empty() && AItems->ExistsStockCode(AStockCode);
    });
    FWatchStarOn = exists;
    FWatchStar->setIcon(MainDM().Icon(TMainDMList::WatchStockPngImageList, exists ? 1 : 0));
    FWatchStar->update();
}

// Works in two steps: copy the group's rows inside the list callback, then send the requests from
// the copy once the callback has ended.
void TChartHeader::ToggleWatchStock(const std::string& AStockCode) {
    if (AStockCode.empty()) return;
    std::vector<TWatchStockData> rows;
    int count = 0;
    WatchStockItemsCore().Items(kWatchStockDataId, [&](TWatchStockItems* AItems) {
        if (!AItems) return;
        count = AItems->Count();
        AItems->Iterate(
            [&](const TWatchStockItems::TItemPtr& AItem, bool&) { rows.push_back(AItem->Data()); });
    });
    // Sorted by Idx so the reverse walk below removes from the end. With the stock at 2 and 5, row
    // 5 goes first and row 2 keeps its place for the second request.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TWatchStockData& A, const TWatchStockData& B) { return A.Idx < B.Idx; });
    IScreenSession& session = ScreenSession();
    bool matched = false;
    TServerRequestState state = TServerRequestState::srSent;
    // Stops at the first request that was not sent; the rows above it are then left in the group.
    for (auto it = rows.rbegin(); it != rows.rend() && state == TServerRequestState::srSent; ++it) {
        // Rows of another node type are passed over even if their code is the same.
        if (it->NodeType != ntStock || it->StockCode != AStockCode) continue;
        matched = true;
        state = session.RequestWatchGroupRemove(kWatchStockDataId, it->ToJA());
    }
    // Tests for a matching row, not for a successful removal, so a removal that could not be sent
    // does not turn into an insert.
    if (!matched) {
        const TWatchStockData row = TWatchStockData::Create(count, AStockCode, ntStock, 0, "", false, "");
        state = session.RequestWatchGroupInsert(kWatchStockDataId, row.ToJA());
    }
    // The star shows the list as the server holds it: an edit not sent leaves it, and says so.
    if (state != TServerRequestState::srSent) SayWatchEditNotMade(QApplication::activeWindow());
}

}  // namespace varnok
