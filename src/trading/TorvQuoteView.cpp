#include "trading/TorvQuoteView.h"

#include <QLabel>
#include <QWidget>

#include "broker/LibTypes.h"
#include "broker/TradeItems.h"
#include "datastore/StockItem.h"

namespace varnok {

struct TTorvQuoteView::TImpl {
    QWidget* Title = nullptr;
    QWidget* Sub = nullptr;
    QWidget* HogaHeader = nullptr;
    QWidget* Grid = nullptr;
    QWidget* Dongsi = nullptr;
    QWidget* Bar = nullptr;
    QLabel* Conn = nullptr;
};

TTorvQuoteView::TTorvQuoteView(QWidget* AParent) : QObject(AParent), FImpl(std::make_unique<TImpl>()) {
    FImpl->Title = new QWidget(AParent);
    FImpl->Sub = new QWidget(AParent);
    FImpl->HogaHeader = new QWidget(AParent);
    FImpl->Grid = new QWidget(AParent);
    FImpl->Dongsi = new QWidget(AParent);
    FImpl->Bar = new QWidget(AParent);
    FImpl->Conn = new QLabel(AParent);
}

TTorvQuoteView::~TTorvQuoteView() = default;

QWidget* TTorvQuoteView::SiseTitlePanel() const {
    return FImpl->Title;
}
QWidget* TTorvQuoteView::SiseSubPanel() const {
    return FImpl->Sub;
}
QWidget* TTorvQuoteView::HogaHeaderPanel() const {
    return FImpl->HogaHeader;
}
QWidget* TTorvQuoteView::QuoteGridPanel() const {
    return FImpl->Grid;
}
QWidget* TTorvQuoteView::DongsiHogaPanel() const {
    return FImpl->Dongsi;
}
QWidget* TTorvQuoteView::CheProgressBar() const {
    return FImpl->Bar;
}
QLabel* TTorvQuoteView::ConnStatusLabel() const {
    return FImpl->Conn;
}
void TTorvQuoteView::UpdateTradeItemUI(const TTradeItem*, const TStockItem*, const TCheItem&) {}
void TTorvQuoteView::ClearTradeItemUI() {}
void TTorvQuoteView::UpdateStockItemUI(const TStockItem*, bool) {}
void TTorvQuoteView::UpdateCheSpectrum(int64_t, TCheType) {}
void TTorvQuoteView::UpdateDongsiHoga(const THogaLines&, const TTradeItem*) {}
void TTorvQuoteView::UpdateConnStatus(TConnOpenApiStatus) {}
std::string TTorvQuoteView::MarketCapText(int64_t) {
    return {};
}
int TTorvQuoteView::CheSpectrumPosition(int64_t, TCheType) {
    return -1;
}

}  // namespace varnok
