#include "trading/TorvOrderEntry.h"

#include <QWidget>

#include "broker/MicheItems.h"
#include "broker/TradeItems.h"

namespace varnok {

struct TTorvOrderEntry::TImpl {
    THost Host;
    QWidget* Buy = nullptr;
    QWidget* Sell = nullptr;
    QWidget* Msg = nullptr;
};

TTorvOrderEntry::TTorvOrderEntry(QWidget* AParent, THost AHost)
    : QObject(AParent), FImpl(std::make_unique<TImpl>()) {
    FImpl->Host = std::move(AHost);
    FImpl->Buy = new QWidget(AParent);
    FImpl->Sell = new QWidget(AParent);
    FImpl->Msg = new QWidget(AParent);
}

TTorvOrderEntry::~TTorvOrderEntry() = default;

QWidget* TTorvOrderEntry::BuyPanel() const {
    return FImpl->Buy;
}
QWidget* TTorvOrderEntry::SellPanel() const {
    return FImpl->Sell;
}
QWidget* TTorvOrderEntry::MessageLine() const {
    return FImpl->Msg;
}
void TTorvOrderEntry::ResetBuyPanel(bool) {}
void TTorvOrderEntry::ResetSellPanel(bool) {}
void TTorvOrderEntry::SetBuyPrice(bool, int64_t) {}
void TTorvOrderEntry::SetSellPrice(bool, int64_t) {}
void TTorvOrderEntry::SetOrderPrices(bool, int64_t) {}
void TTorvOrderEntry::SetOrderPricesFromText(const QString&) {}
void TTorvOrderEntry::SetBuyAvailable(int64_t) {}
void TTorvOrderEntry::SetSellAvailable(int64_t) {}
void TTorvOrderEntry::FillEmptyPrices(int64_t) {}
void TTorvOrderEntry::CancelOrder(const std::shared_ptr<TMicheItem>&) {}
void TTorvOrderEntry::ShowTradeMsg(const std::string&, bool) {}

}  // namespace varnok
