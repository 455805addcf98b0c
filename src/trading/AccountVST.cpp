/*
 * Helpers the trading grids share, independent of each other and without state: finding the
 * session, widening a column to its texts, comparing text for sorting and drawing a tick box.
 */
#include "trading/AccountVST.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <algorithm>

#include "broker/CurrentCore.h"

namespace varnok {

std::shared_ptr<TOpenApiCore> CurrentTradingCore() {
    return std::dynamic_pointer_cast<TOpenApiCore>(CurrentOpenApiCore());
}

void FitContractTypeColumn(TVirtualStringTree* AVST, int AColumn) {
    if (!AVST) return;
    // The cell's text keeps 4 pixels to each side.
    constexpr int kMargins = 8;
    const QFontMetrics metrics(AVST->font());
    int widest = 0;
    // Measures the values from 0 through ctAfterClosed2; a type added after that one would not be
    // counted.
    for (int t = 0; t <= static_cast<int>(TOrderContractType::ctAfterClosed2); ++t)
        widest =
            std::max(widest, metrics.horizontalAdvance(QString::fromStdString(
                                 TOrderContractTypeHelper::ToString(static_cast<TOrderContractType>(t)))));
    // Widens but does not narrow: a widest text of 60 needs 68, and a column of 80 stays.
    if (AVST->ColumnWidth(AColumn) < widest + kMargins) AVST->SetColumnWidth(AColumn, widest + kMargins);
}

int CompareTextNoCase(const std::string& A, const std::string& B) {
    const int r = QString::compare(QString::fromStdString(A), QString::fromStdString(B), Qt::CaseInsensitive);
    // Reduces the result to -1, 0 or 1, as CompareValues gives.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void PaintCheckBox(TCanvas& ACanvas, bool AChecked, const TRect& ABox) {
    QPainter* p = ACanvas.Painter();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QColor(0x80, 0x80, 0x80));
    p->setBrush(Qt::white);
    // A one-pixel outline reaches one pixel past the given size, so 12 fills a box of 13.
    p->drawRect(ABox.Left, ABox.Top, ABox.Width() - 1, ABox.Height() - 1);
    if (AChecked) {
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
        const int l = ABox.Left, t = ABox.Top, w = ABox.Width(), h = ABox.Height();
        // In a 13-pixel box the tick runs from (3,6) through (5,9) to (10,3).
        p->drawPolyline(
            QPolygon({QPoint(l + 3, t + h / 2), QPoint(l + w / 2 - 1, t + h - 4), QPoint(l + w - 3, t + 3)}));
    }
    p->restore();
}

}  // namespace varnok
