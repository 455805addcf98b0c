#include "trading/TorvInfoPage.h"

#include <QAction>
#include <QWidget>

namespace varnok {

struct TTorvInfoPage::TImpl {
    QWidget* Page = nullptr;
    QAction* Disclosure = nullptr;
    QAction* Debate = nullptr;
    QAction* News = nullptr;
};

TTorvInfoPage::TTorvInfoPage(QWidget* AParent) : QObject(AParent), FImpl(std::make_unique<TImpl>()) {
    FImpl->Page = new QWidget(AParent);
    FImpl->Disclosure = new QAction(QStringLiteral("전자공시"), this);
    FImpl->Debate = new QAction(QStringLiteral("종목토론"), this);
    FImpl->News = new QAction(QStringLiteral("종목뉴스"), this);
}

TTorvInfoPage::~TTorvInfoPage() = default;

QWidget* TTorvInfoPage::Page() const {
    return FImpl->Page;
}
void TTorvInfoPage::SetStockCode(const std::string&) {}
void TTorvInfoPage::Filter(const std::string&) {}
QAction* TTorvInfoPage::OpenDisclosureAction() const {
    return FImpl->Disclosure;
}
QAction* TTorvInfoPage::OpenDebateAction() const {
    return FImpl->Debate;
}
QAction* TTorvInfoPage::OpenNewsAction() const {
    return FImpl->News;
}
void TTorvInfoPage::ShowChart(const std::string&) {}

}  // namespace varnok
