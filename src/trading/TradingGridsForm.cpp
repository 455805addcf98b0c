/*
 * Builds a window of five trees, each driven by its own controller, and points the order book and
 * the ticks at one stock. The constructor makes the trees, then the controllers on them, then the
 * layout that takes the trees in as child widgets. SetItemCode hands a code to the two stock
 * controllers first and only then asks the session for data, which needs a current session and a
 * code.
 */
#include "trading/TradingGridsForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "broker/OpenApiCore.h"
#include "trading/AccountVST.h"

namespace varnok {

namespace {
// The box has no parent until the caller adds it to a layout. Stretch 1 gives the grid the spare
// height, so the caption keeps its own.
QWidget* Captioned(const QString& ACaption, QWidget* AWidget) {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(ACaption));
    layout->addWidget(AWidget, 1);
    return box;
}
}  // namespace

TTradingGridsForm::TTradingGridsForm(QWidget* AParent) : QWidget(AParent) {
    setWindowTitle(QStringLiteral("주문 그리드"));
    FHogaTree = new TVirtualStringTree(THogaVST::Columns());
    FCheTree = new TVirtualStringTree(TCheVST::Columns());
    FMicheTree = new TVirtualStringTree(TCustomMicheVST::Columns());
    FJangoTree = new TVirtualStringTree(TCustomJangoVST::Columns());
    FTodayTradeTree = new TVirtualStringTree(TCustomTodayTradeVST::Columns());
    FJangoTree->SetDefaultNodeHeight(22);

    FHoga = std::make_unique<THogaVST>(FHogaTree, kHogaLevels);
    THogaVST::ApplyColumnPositions(FHogaTree);
    FChe = std::make_unique<TCheVST>(FCheTree, kTickRows);
    TCheVST::ApplyColumnPositions(FCheTree);
    // The tick time needs more room than the order screen's spacer column gives it.
    FCheTree->SetColumnWidth(2, 60);
    FMiche = std::make_unique<TCustomMicheVST>(FMicheTree);
    TCustomMicheVST::ApplyColumnPositions(FMicheTree);
    FJango = std::make_unique<TCustomJangoVST>(FJangoTree);
    TCustomJangoVST::ApplyColumnPositions(FJangoTree);
    FTodayTrade = std::make_unique<TCustomTodayTradeVST>(FTodayTradeTree);
    // These columns depend on the broker's API type, so without a session this step is skipped and
    // the tree keeps the columns it was made with.
    if (const auto core = CurrentTradingCore()) FTodayTrade->ApplyiColumns(core->OpenApiType());

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    const int ladderWidth = 58 * 2 + 80 * 3 + 52 + 56 * 2 + 4;
    FHogaTree->setMinimumWidth(ladderWidth);
    // With 10 levels this is 24 * 21 + 4 = 508 pixels: both sides of the book and one row more.
    FHogaTree->setMinimumHeight(24 * (2 * kHogaLevels + 1) + 4);
    FCheTree->setMinimumWidth(105 + 52 + 60 + 4);
    layout->addWidget(Captioned(QStringLiteral("호가"), FHogaTree), 0, 0, 3, 1);
    layout->addWidget(Captioned(QStringLiteral("체결"), FCheTree), 0, 1, 3, 1);
    layout->addWidget(Captioned(QStringLiteral("미체결"), FMicheTree), 0, 2);
    layout->addWidget(Captioned(QStringLiteral("잔고"), FJangoTree), 1, 2);
    layout->addWidget(Captioned(QStringLiteral("당일매매"), FTodayTradeTree), 2, 2);
    layout->setColumnStretch(2, 1);
    resize(1500, 560);
}

TTradingGridsForm::~TTradingGridsForm() {
    // The controllers go before the trees they drive.
    FTodayTrade.reset();
    // The trees are child widgets, deleted by QWidget's destructor after this body, so they still
    // exist while the controllers go.
    FJango.reset();
    FMiche.reset();
    FChe.reset();
    FHoga.reset();
}

void TTradingGridsForm::SetItemCode(const std::string& AItemCode) {
    FItemCode = AItemCode;
    FHoga->SetItemCode(AItemCode);
    FChe->SetItemCode(AItemCode);
    // The title reads the name from FHoga, so the controller must have the new code by now.
    setWindowTitle(QString::fromStdString("주문 그리드 " + AItemCode + " " + FHoga->StockName()));
    const auto core = CurrentTradingCore();
    if (!core || AItemCode.empty()) return;
    core->RequestSise(AItemCode, nullptr);
    core->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, AItemCode, false);
    core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, AItemCode, false);
}

}  // namespace varnok
