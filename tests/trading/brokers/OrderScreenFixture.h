#pragma once
// An order screen under test over the current broker session: the buy and sell panels, the message
// line and the three account grids (unfilled orders, holdings, today's orders), reached the way a user
// reaches them: the panels' widgets by their names, the grids' cells by their place on the screen.
// The end-to-end cases and the order benchmark drive it through IOrderScreen; MakeOrderScreen() decides
// which screen they get (today a small host that places the order panels beside the real grids and
// wires them as the order screen does).

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>

#include "broker/OpenApiCore.h"
#include "broker/TradeItems.h"
#include "foundation/MessageDialogs.h"
#include "trading/JangoVST.h"
#include "trading/MicheVST.h"
#include "trading/TodayTradeVST.h"
#include "trading/TorvOrderEntry.h"

namespace varnok::orderscreen {

// The trade-info tabs below the panels: the session runs the account queries of the one shown.
enum class TInfoTab { Miche, Jango, TodayTrade };

class IOrderScreen {
  public:
    virtual ~IOrderScreen() = default;
    // The window that holds the panels' widgets.
    virtual QWidget* Window() = 0;
    // The stock the panels order (the screen's stock combo).
    virtual void ShowStock(const std::string& ACode) = 0;
    // The account the screen orders for, once its password is verified (the account combo).
    virtual void SelectAccount(const std::string& AAcctNo) = 0;
    virtual void ShowInfoTab(TInfoTab ATab) = 0;
    virtual TCustomMicheVST& Miche() = 0;
    virtual TCustomJangoVST& Jango() = 0;
    virtual TCustomTodayTradeVST& TodayTrade() = 0;
};

// The order panels of TTorvOrderEntry with the three account grids, on the current session: the
// screen's part of the panels' host (the shown stock's trade item, the selected account's verified
// state, a switch of stock), the cancel cell of the unfilled grid leading to the panels' cancel, and
// the tabs' account queries.
class TOrderEntryHost final : public QWidget, public IOrderScreen, public IOrderAccount {
  public:
    TOrderEntryHost() {
        setWindowTitle(QStringLiteral("주문"));
        FEntry = new TTorvOrderEntry(this, TTorvOrderEntry::THost{
                                               [this] { return TradeItem(); },
                                               [this] { return FCode; },
                                               [this](const std::string& ACode) { ShowStock(ACode); },
                                               this,
                                               [this] { return SellableQty(); },
                                           });
        FMicheTree = new TVirtualStringTree(TCustomMicheVST::Columns());
        FJangoTree = new TVirtualStringTree(TCustomJangoVST::Columns());
        FTodayTradeTree = new TVirtualStringTree(TCustomTodayTradeVST::Columns());
        FMiche = std::make_unique<TCustomMicheVST>(FMicheTree);
        TCustomMicheVST::ApplyColumnPositions(FMicheTree);
        FJango = std::make_unique<TCustomJangoVST>(FJangoTree);
        TCustomJangoVST::ApplyColumnPositions(FJangoTree);
        FTodayTrade = std::make_unique<TCustomTodayTradeVST>(FTodayTradeTree);
        if (const auto core = CurrentCore()) FTodayTrade->ApplyiColumns(core->OpenApiType());
        TTorvOrderEntry* entry = FEntry;
        FMiche->OnCancelClick = [entry](const std::shared_ptr<TMicheItem>& AItem) {
            entry->CancelOrder(AItem);
        };
        // The account's figures changed at once (a round's end, an order's notice): the grids read them,
        // as the order screen's do.
        FFiguresEvents = OpenApiEvents().Subscribe<TOpenApiEvent<TAccountFiguresChanged>>(
            this, [this](const TOpenApiEvent<TAccountFiguresChanged>& AEvent) {
                const auto core = CurrentCore();
                if (!core || AEvent.Data().AcctNo != core->Accounts().DefaultAcctNo()) return;
                FMiche->LoadData();
                FJango->LoadData();
                FTodayTrade->LoadData();
            });

        auto* panels = new QHBoxLayout();
        panels->addWidget(FEntry->BuyPanel());
        panels->addWidget(FEntry->SellPanel());
        panels->addStretch(1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(panels);
        layout->addWidget(FEntry->MessageLine());
        layout->addWidget(FMicheTree, 1);
        layout->addWidget(FJangoTree, 1);
        layout->addWidget(FTodayTradeTree, 1);
        resize(1400, 900);
        show();
    }
    ~TOrderEntryHost() override {
        FFiguresEvents.Reset();
        // The controllers go before the trees they drive, the panels before the widgets they own.
        FTodayTrade.reset();
        FJango.reset();
        FMiche.reset();
        delete FEntry;
    }

    QWidget* Window() override { return this; }
    void ShowStock(const std::string& ACode) override {
        FCode = ACode;
        if (const auto core = CurrentCore()) {
            core->RequestSise(ACode, nullptr);
            core->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, ACode, false);
            core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, ACode, false);
        }
        FEntry->ResetBuyPanel(true);
        FEntry->ResetSellPanel(true);
    }
    void SelectAccount(const std::string& AAcctNo) override {
        const auto core = CurrentCore();
        if (!core || !core->Accounts().IsAcctPwdVerified(AAcctNo)) return;
        core->Accounts().SetDefaultAcctNo(AAcctNo);
        core->RequestAccountTrs(AAcctNo);
    }
    void ShowInfoTab(TInfoTab ATab) override {
        const auto core = CurrentCore();
        if (!core) return;
        core->SetIsTrMicheEnabled(ATab == TInfoTab::Miche);
        core->SetIsTrTradeHistoryEnabled(ATab == TInfoTab::TodayTrade);
    }
    TCustomMicheVST& Miche() override { return *FMiche; }
    TCustomJangoVST& Jango() override { return *FJango; }
    TCustomTodayTradeVST& TodayTrade() override { return *FTodayTrade; }
    TTorvOrderEntry& Entry() { return *FEntry; }

  private:
    // The default account's, on which the panels send.
    int64_t SellableQty() const {
        const auto core = CurrentCore();
        return core && !FCode.empty() ? core->AccountJangoAvailQty(core->Accounts().DefaultAcctNo(), FCode)
                                      : 0;
    }
    std::shared_ptr<TTradeItem> TradeItem() const {
        const auto core = CurrentCore();
        return core && core->TradeItems() ? core->TradeItems()->Find(FCode) : nullptr;
    }
    // The session's default account is the one the panels send on.
    std::string SelectedAcctNo() const override { return {}; }
    bool CheckAcctPwdVerified(bool AShowMsg) override {
        const auto core = CurrentCore();
        const bool verified = core && core->IsDefaultAcctPwdVerified();
        if (!verified && AShowMsg)
            if (IMessageDialogs* dialogs = MyMessageDlg())
                dialogs->MessageDlg("계좌 비밀번호를 입력하십시오.", TMsgDlgType::mtInformation,
                                    TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0, TMsgDlgBtn::mbOK);
        return verified;
    }

    std::string FCode;
    TTorvOrderEntry* FEntry = nullptr;
    TVirtualStringTree* FMicheTree = nullptr;
    TVirtualStringTree* FJangoTree = nullptr;
    TVirtualStringTree* FTodayTradeTree = nullptr;
    std::unique_ptr<TCustomMicheVST> FMiche;
    std::unique_ptr<TCustomJangoVST> FJango;
    std::unique_ptr<TCustomTodayTradeVST> FTodayTrade;
    TEventSubscription FFiguresEvents;
};

inline std::unique_ptr<IOrderScreen> MakeOrderScreen() {
    return std::make_unique<TOrderEntryHost>();
}

// ---- what a user does on the panels ----

enum class TSide { Buy, Sell };
enum class TKind { Limit, AfterClose, Market };

// The screen's widget of that name; null when there is none.
template <class T>
T* Widget(IOrderScreen& AScreen, const std::string& AName) {
    return AScreen.Window()->findChild<T*>(QString::fromStdString(AName));
}

inline std::string SideName(TSide ASide) {
    return ASide == TSide::Buy ? "Buy" : "Sell";
}

inline QPushButton* OrderButton(IOrderScreen& AScreen, TSide ASide) {
    return Widget<QPushButton>(AScreen, SideName(ASide) + "OrderButton");
}

inline QLabel* MessageLabel(IOrderScreen& AScreen) {
    return Widget<QLabel>(AScreen, "TradeMsgLabel");
}

inline std::string MessageText(IOrderScreen& AScreen) {
    QLabel* label = MessageLabel(AScreen);
    return label ? label->text().toStdString() : std::string();
}

// Types a number into a box as a user does: everything selected, the digits typed over it.
inline void TypeNumber(QLineEdit* AEdit, int64_t AValue) {
    if (!AEdit) return;
    AEdit->setFocus();
    AEdit->selectAll();
    QTest::keyClick(AEdit, Qt::Key_Backspace);
    QTest::keyClicks(AEdit, QString::number(AValue));
}

// The number a box shows, its thousands separators left out; -1 when it shows none.
inline int64_t BoxNumber(QLineEdit* AEdit) {
    if (!AEdit) return -1;
    QString text = AEdit->text();
    text.remove(QLatin1Char(','));
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? v : (text.isEmpty() ? 0 : -1);
}

// Picks the contract type, types price (unless the type has none) and quantity; the loop runs once so
// that the queued enabling of the price row has happened. False when a widget is missing.
inline bool FillPanel(IOrderScreen& AScreen, TSide ASide, TKind AKind, int64_t APrice, int64_t AQty) {
    const std::string side = SideName(ASide);
    const char* kind = AKind == TKind::Limit    ? "LimitRadioButton"
                       : AKind == TKind::Market ? "MarketRadioButton"
                                                : "AfterClose1RadioButton";
    auto* radio = Widget<QRadioButton>(AScreen, side + kind);
    auto* price = Widget<QLineEdit>(AScreen, side + "PriceEdit");
    auto* qty = Widget<QLineEdit>(AScreen, side + "QtyEdit");
    if (!radio || !price || !qty) return false;
    QTest::mouseClick(radio, Qt::LeftButton);
    QApplication::processEvents();
    if (AKind == TKind::Limit) TypeNumber(price, APrice);
    TypeNumber(qty, AQty);
    return true;
}

// Fills the panel and clicks its order button.
inline bool PlaceThroughPanel(IOrderScreen& AScreen, TSide ASide, TKind AKind, int64_t APrice, int64_t AQty) {
    QPushButton* button = OrderButton(AScreen, ASide);
    if (!button || !FillPanel(AScreen, ASide, AKind, APrice, AQty)) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Clicks the cancel cell of the unfilled order's row (scrolled into view first).
inline bool ClickCancelCell(IOrderScreen& AScreen, const std::string& AOrderNo) {
    TCustomMicheVST& grid = AScreen.Miche();
    PVirtualNode node = grid.FindNode(AOrderNo);
    if (!node) return false;
    grid.MakeTopNode(node);
    QRect cell = grid.CellRect(node, TCustomMicheVST::kColCancel);
    if (cell.isEmpty()) return false;
    QWidget* viewport = grid.VST()->viewport();
    if (!viewport->rect().contains(cell.center())) {
        grid.VST()->horizontalScrollBar()->setValue(grid.VST()->horizontalScrollBar()->value() + cell.left());
        cell = grid.CellRect(node, TCustomMicheVST::kColCancel);
    }
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    return true;
}

}  // namespace varnok::orderscreen
