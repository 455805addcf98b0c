#include "trading/TorvOrderEntry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <optional>

#include "broker/HogaHelper.h"
#include "broker/MicheItems.h"
#include "broker/OpenApiCore.h"
#include "broker/TradeItems.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/OpenApiEvents.h"
#include "uikit/Colors.h"

namespace varnok {

namespace {

constexpr TColor kErrorColor = 0x004A4AFF;
constexpr TColor kNormalColor = 0x00444444;
constexpr TColor kBuyColor = 0x004A4AFF;
constexpr TColor kSellColor = 0x00FF7C18;
// More digits than any price, quantity or cash amount of the market; keeps every product in range.
constexpr int kMaxDigits = 13;
constexpr int kPercents[5] = {10, 25, 50, 75, 100};
constexpr const char* kQtyCheckMsg = "주문 수량을 확인하십시오.";
// The message line's words for a press that sends nothing.
constexpr const char* kNoQtyMsg = "주문 수량이 없어 주문이 전송되지 않았습니다. 주문 수량을 확인하십시오.";
constexpr const char* kNoTradeItemMsg = "증권사에서 종목 정보를 받지 못해 주문이 전송되지 않았습니다.";
constexpr const char* kNoSessionMsg = "연결된 증권사가 없어 주문이 전송되지 않았습니다.";
// The boxes take no minus sign.
constexpr const char* kNegativeQtyMsg = "주문 수량은 1주 이상이어야 합니다.";
// A press with a minus sign in the quantity box: the box holds a quantity, a wrong one.
constexpr const char* kNegativeQtyNotSentMsg =
    "주문 수량은 1주 이상이어야 합니다. 주문이 전송되지 않았습니다.";
constexpr const char* kNegativePriceMsg = "주문 가격은 0원보다 커야 합니다.";
// When no session tells its stale-request interval.
constexpr int kDefaultStaleMs = 20000;

QString Thousands(QString ADigits) {
    for (int i = static_cast<int>(ADigits.size()) - 3; i > 0; i -= 3) ADigits.insert(i, QLatin1Char(','));
    return ADigits;
}

// p % of AValue, the fraction dropped, without the product leaving the range.
int64_t PercentOf(int64_t AValue, int APercent) {
    if (AValue <= 0) return 0;
    return AValue / 100 * APercent + AValue % 100 * APercent / 100;
}

// A number box of the panels: digits only, shown with thousands separators, read back without them.
// The caret keeps its place among the digits when separators come or go.
class TOrderNumEdit final : public QLineEdit {
  public:
    explicit TOrderNumEdit(QWidget* AParent) : QLineEdit(AParent) {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setText(QStringLiteral("0"));
        connect(this, &QLineEdit::textEdited, this, [this](const QString& AText) { Edited(AText); });
    }

    // 0 while the box holds a refused text: a press never sends a number the user did not type.
    int64_t Value() const {
        if (FRefused) return 0;
        int64_t v = 0;
        for (QChar c : text())
            if (c.isDigit()) v = v * 10 + c.digitValue();
        return v;
    }
    void SetValue(int64_t AValue) { SetDigits(QString::number(std::max<int64_t>(AValue, 0))); }
    // A value beyond 64 bits (a total) as its digits.
    void SetDigits(const QString& ADigits) {
        const QString shown = Thousands(ADigits);
        if (shown == text() && !FRefused) return;
        SetRefused(false);
        setText(shown);
        if (OnChange) OnChange();
    }
    // Whether the box holds a text it refused (shown as typed, in the error colour).
    bool IsRefused() const { return FRefused; }

    std::function<void()> OnChange;
    // A minus sign typed or pasted: the box keeps the text as typed, marked, and holds no number; the
    // user must be told why.
    std::function<void()> OnMinusRefused;

  private:
    void SetRefused(bool ARefused) {
        if (FRefused == ARefused) return;
        FRefused = ARefused;
        setProperty("Refused", ARefused);
        QPalette pal = palette();
        pal.setColor(QPalette::Text, ARefused ? ToQColor(kErrorColor) : QPalette().color(QPalette::Text));
        setPalette(pal);
    }
    void Edited(const QString& AText) {
        // Dropping the sign would turn "-5" into an order of 5 shares that nobody typed.
        if (AText.contains(QLatin1Char('-')) || AText.contains(QChar(0x2212))) {
            SetRefused(true);
            if (OnMinusRefused) OnMinusRefused();
            if (OnChange) OnChange();
            return;
        }
        SetRefused(false);
        int digitsBefore = 0;
        for (int i = 0; i < cursorPosition() && i < AText.size(); ++i)
            if (AText[i].isDigit()) ++digitsBefore;
        QString digits;
        for (QChar c : AText)
            if (c.isDigit() && c.unicode() < 128) digits += c;
        // No leading zeros: typing into "0" replaces it.
        int lead = 0;
        while (lead < digits.size() - 1 && digits[lead] == QLatin1Char('0')) ++lead;
        digitsBefore = std::max(0, digitsBefore - lead);
        digits = digits.mid(lead).left(kMaxDigits);
        digitsBefore = std::min<int>(digitsBefore, static_cast<int>(digits.size()));
        const QString shown = Thousands(digits);
        setText(shown);
        int pos = 0, seen = 0;
        while (pos < shown.size() && seen < digitsBefore) {
            if (shown[pos].isDigit()) ++seen;
            ++pos;
        }
        setCursorPosition(pos);
        if (OnChange) OnChange();
    }

    bool FRefused = false;
};

// The digits of APrice × AQty (both non-negative and below 10^13), exact beyond 64 bits.
QString ProductDigits(int64_t APrice, int64_t AQty) {
    unsigned __int128 p = static_cast<unsigned __int128>(std::max<int64_t>(APrice, 0)) *
                          static_cast<unsigned __int128>(std::max<int64_t>(AQty, 0));
    if (p == 0) return QStringLiteral("0");
    QString digits;
    while (p > 0) {
        digits.prepend(QChar('0' + static_cast<int>(p % 10)));
        p /= 10;
    }
    return digits;
}

// A box the user reads but does not type into looks like the panel behind it.
void MarkReadOnly(QLineEdit* AEdit) {
    QPalette pal = AEdit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    AEdit->setPalette(pal);
}

QString Q(const char* AText) {
    return QString::fromUtf8(AText);
}

}  // namespace

struct TTorvOrderEntry::TImpl {
    // One panel: its controls and whether its order waits for the session's answer.
    struct TSide {
        bool IsBuy = true;
        QWidget* Panel = nullptr;
        QPushButton* InitButton = nullptr;
        QPushButton* OrderButton = nullptr;
        QRadioButton* LimitRadio = nullptr;
        QRadioButton* AfterClose1Radio = nullptr;
        QRadioButton* MarketRadio = nullptr;
        TOrderNumEdit* AvailEdit = nullptr;
        TOrderNumEdit* PriceEdit = nullptr;
        TOrderNumEdit* QtyEdit = nullptr;
        TOrderNumEdit* TotalEdit = nullptr;
        QPushButton* PriceMinus = nullptr;
        QPushButton* PricePlus = nullptr;
        QPushButton* QtyMinus = nullptr;
        QPushButton* QtyPlus = nullptr;
        std::array<QPushButton*, 5> Percent{};
        // The order waiting for its answer (0: none) and the time-out that gives the button back.
        uint64_t PendingSeq = 0;
        QTimer* PendingTimer = nullptr;
    };

    TTorvOrderEntry* Owner = nullptr;
    THost Host;
    TSide Buy;
    TSide Sell;
    QWidget* Msg = nullptr;
    QLabel* MsgLabel = nullptr;
    QPushButton* ClearLogButton = nullptr;
    // The account the screen showed when the line's words were said.
    std::string LineAcctNo;
    int AnswerTimeoutMs = 0;
    uint64_t OrderSeq = 0;
    TEventSubscription DisplayLogEvents;
    // Completions hold it weakly: an answer that comes after the panels are gone is dropped.
    std::shared_ptr<int> Alive = std::make_shared<int>(0);

    std::shared_ptr<TTradeItem> TradeItem() const { return Host.TradeItem ? Host.TradeItem() : nullptr; }
    // The account the screen names; empty: the session's default.
    std::string AcctNo() const { return Host.Account ? Host.Account->SelectedAcctNo() : std::string(); }

    void Build(QWidget* AParent, TSide& ASide, bool AIsBuy);
    void BuildMessageLine(QWidget* AParent);

    TOrderContractType ContractType(const TSide& ASide) const {
        if (ASide.LimitRadio->isChecked()) return TOrderContractType::ctLimit;
        if (ASide.MarketRadio->isChecked()) return TOrderContractType::ctMarket;
        if (ASide.AfterClose1Radio->isChecked()) return TOrderContractType::ctAfterClosed1;
        return TOrderContractType::ctLimit;
    }
    void SetContractType(TSide& ASide, TOrderContractType AValue) {
        QRadioButton* radio = nullptr;
        if (AValue == TOrderContractType::ctLimit)
            radio = ASide.LimitRadio;
        else if (AValue == TOrderContractType::ctMarket)
            radio = ASide.MarketRadio;
        else if (AValue == TOrderContractType::ctAfterClosed1)
            radio = ASide.AfterClose1Radio;
        if (!radio) return;
        radio->setChecked(true);
        ApplyCTUI(ASide);
    }
    // The price row is for the contract types that carry a price; the others send no price.
    void ApplyCTUI(TSide& ASide) {
        const bool hasPrice = TOrderContractTypeHelper::HasPrice(ContractType(ASide));
        ASide.PriceEdit->setEnabled(hasPrice);
        ASide.PriceMinus->setEnabled(hasPrice);
        ASide.PricePlus->setEnabled(hasPrice);
        if (!hasPrice) ASide.PriceEdit->SetValue(0);
    }
    void SetPrice(TSide& ASide, bool AForce, int64_t APrice) {
        if (AForce || TOrderContractTypeHelper::HasPrice(ContractType(ASide)))
            ASide.PriceEdit->SetValue(std::max<int64_t>(APrice, 0));
    }
    void UpdateTotals() {
        for (TSide* side : {&Buy, &Sell})
            side->TotalEdit->SetDigits(ProductDigits(side->PriceEdit->Value(), side->QtyEdit->Value()));
    }
    void ResetSide(TSide& ASide, bool AWithPrice) {
        const auto item = TradeItem();
        ASide.PriceEdit->SetValue(AWithPrice && item ? item->CurrPrice : 0);
        ASide.QtyEdit->SetValue(0);
        SetContractType(ASide, TOrderContractType::ctLimit);
    }

    void PriceStep(TSide& ASide, int AOffset) {
        const auto item = TradeItem();
        if (!item) return;
        SetPrice(ASide, false,
                 THogaHelper::GetPriceByHogaOffset(item.get(), ASide.PriceEdit->Value(), AOffset));
    }
    // The price one share costs for the buy side's sums: the order price, or for a type without one the
    // upper limit (the most a market order can pay).
    int64_t BuyUnitPrice() const {
        const auto item = TradeItem();
        if (!item) return 0;
        return TOrderContractTypeHelper::HasPrice(ContractType(Buy)) ? Buy.PriceEdit->Value() : item->ULPrice;
    }
    // The shares ACash buys at the buy side's unit price; nullopt without a unit price.
    std::optional<int64_t> BuyableQty(int64_t ACash) const {
        const int64_t price = BuyUnitPrice();
        if (price <= 0) return std::nullopt;
        return std::max<int64_t>(ACash, 0) / price;
    }
    void QtyStep(TSide& ASide, int AStep) {
        const int64_t qty = ASide.QtyEdit->Value();
        if (AStep < 0) {
            ASide.QtyEdit->SetValue(std::max<int64_t>(qty - 1, 0));
            return;
        }
        if (!ASide.IsBuy) {
            ASide.QtyEdit->SetValue(std::min<int64_t>(qty + 1, ASide.AvailEdit->Value()));
            return;
        }
        // Up to the shares the available cash buys (as "100%" computes them); a quantity already
        // above that stays. Without a price to divide by there is no bound.
        const auto most = BuyableQty(ASide.AvailEdit->Value());
        if (!most) {
            ASide.QtyEdit->SetValue(qty + 1);
            return;
        }
        ASide.QtyEdit->SetValue(std::max(qty, std::min(qty + 1, *most)));
    }
    void Percent(TSide& ASide, int APercent) {
        if (ASide.IsBuy) {
            if (!TradeItem()) {
                ASide.QtyEdit->SetValue(0);
                return;
            }
            ASide.QtyEdit->SetValue(BuyableQty(PercentOf(ASide.AvailEdit->Value(), APercent)).value_or(0));
            return;
        }
        ASide.QtyEdit->SetValue(PercentOf(ASide.AvailEdit->Value(), APercent));
    }

    int TimeoutMs() const {
        if (AnswerTimeoutMs > 0) return AnswerTimeoutMs;
        const auto core = CurrentCore();
        const int stale =
            core && core->StaleRequestsInterval() > 0 ? core->StaleRequestsInterval() : kDefaultStaleMs;
        return 2 * stale;
    }
    void SetPending(TSide& ASide, uint64_t ASeq) {
        ASide.PendingSeq = ASeq;
        ASide.OrderButton->setEnabled(ASeq == 0);
        if (ASeq == 0)
            ASide.PendingTimer->stop();
        else
            ASide.PendingTimer->start(TimeoutMs());
    }
    void Send(TSide& ASide);
    void Answered(TSide& ASide, uint64_t ASeq, const TRequestOrderRespParams& AResp,
                  const std::string& AAcctNo);
    void Cancel(const std::shared_ptr<TMicheItem>& AMicheItem);
};

void TTorvOrderEntry::TImpl::Build(QWidget* AParent, TSide& S, bool AIsBuy) {
    const QString side = AIsBuy ? QStringLiteral("Buy") : QStringLiteral("Sell");
    auto named = [&](QWidget* AWidget, const QString& AName) {
        AWidget->setObjectName(side + AName);
        return AWidget;
    };
    S.IsBuy = AIsBuy;
    S.Panel = new QWidget(AParent);
    S.Panel->setObjectName(side + QStringLiteral("OrderPanel"));
    auto* grid = new QGridLayout(S.Panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    const TColor sideColor = AIsBuy ? kBuyColor : kSellColor;

    // buttons
    S.InitButton = new QPushButton(Q("초기화"), S.Panel);
    named(S.InitButton, QStringLiteral("InitButton"));
    S.OrderButton = new QPushButton(AIsBuy ? Q("매수") : Q("매도"), S.Panel);
    named(S.OrderButton, QStringLiteral("OrderButton"));
    S.OrderButton->setMinimumHeight(28);
    {
        QPalette pal = S.OrderButton->palette();
        pal.setColor(QPalette::Button, ToQColor(sideColor));
        pal.setColor(QPalette::ButtonText, Qt::white);
        S.OrderButton->setPalette(pal);
        S.OrderButton->setAutoFillBackground(true);
        QFont f = S.OrderButton->font();
        f.setBold(true);
        S.OrderButton->setFont(f);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(S.InitButton, 1);
    buttons->addWidget(S.OrderButton, 2);
    grid->addLayout(buttons, 0, 0, 1, 4);

    // contract type
    grid->addWidget(new QLabel(Q("주문구분"), S.Panel), 1, 0);
    S.LimitRadio = new QRadioButton(Q("지정가"), S.Panel);
    named(S.LimitRadio, QStringLiteral("LimitRadioButton"));
    S.AfterClose1Radio = new QRadioButton(Q("시간외종가"), S.Panel);
    named(S.AfterClose1Radio, QStringLiteral("AfterClose1RadioButton"));
    S.MarketRadio = new QRadioButton(Q("시장가"), S.Panel);
    named(S.MarketRadio, QStringLiteral("MarketRadioButton"));
    S.LimitRadio->setChecked(true);
    auto* radios = new QHBoxLayout;
    radios->addWidget(S.LimitRadio);
    radios->addWidget(S.AfterClose1Radio);
    radios->addWidget(S.MarketRadio);
    radios->addStretch(1);
    grid->addLayout(radios, 1, 1, 1, 3);

    // available
    grid->addWidget(new QLabel(Q("주문가능"), S.Panel), 2, 0);
    S.AvailEdit = new TOrderNumEdit(S.Panel);
    named(S.AvailEdit, QStringLiteral("AvailEdit"));
    S.AvailEdit->setReadOnly(true);
    MarkReadOnly(S.AvailEdit);
    grid->addWidget(S.AvailEdit, 2, 1);
    grid->addWidget(new QLabel(AIsBuy ? Q("(원)") : Q("(주)"), S.Panel), 2, 2, 1, 2);

    // price and quantity: a box with its "-" and "+"
    auto stepRow = [&](int ARow, const QString& ACaption, const QString& AName, TOrderNumEdit*& AEdit,
                       QPushButton*& AMinus, QPushButton*& APlus) {
        grid->addWidget(new QLabel(ACaption, S.Panel), ARow, 0);
        AEdit = new TOrderNumEdit(S.Panel);
        named(AEdit, AName + QStringLiteral("Edit"));
        grid->addWidget(AEdit, ARow, 1);
        AMinus = new QPushButton(QStringLiteral("-"), S.Panel);
        named(AMinus, AName + QStringLiteral("MinusButton"));
        APlus = new QPushButton(QStringLiteral("+"), S.Panel);
        named(APlus, AName + QStringLiteral("PlusButton"));
        for (QPushButton* b : {AMinus, APlus}) b->setFixedWidth(26);
        grid->addWidget(AMinus, ARow, 2);
        grid->addWidget(APlus, ARow, 3);
    };
    stepRow(3, AIsBuy ? Q("매수가격(원)") : Q("매도가격(원)"), QStringLiteral("Price"), S.PriceEdit,
            S.PriceMinus, S.PricePlus);
    stepRow(4, Q("주문수량"), QStringLiteral("Qty"), S.QtyEdit, S.QtyMinus, S.QtyPlus);
    S.PriceEdit->OnMinusRefused = [this] { Owner->ShowTradeMsg(kNegativePriceMsg, true); };
    S.QtyEdit->OnMinusRefused = [this] { Owner->ShowTradeMsg(kNegativeQtyMsg, true); };

    // percentages
    auto* percents = new QHBoxLayout;
    percents->setSpacing(2);
    for (size_t i = 0; i < S.Percent.size(); ++i) {
        const QString p = QString::number(kPercents[i]);
        S.Percent[i] = new QPushButton(p + QStringLiteral("%"), S.Panel);
        named(S.Percent[i], QStringLiteral("Percent") + p + QStringLiteral("Button"));
        percents->addWidget(S.Percent[i]);
    }
    grid->addLayout(percents, 5, 0, 1, 4);

    // total
    grid->addWidget(new QLabel(Q("주문총액(원)"), S.Panel), 6, 0);
    S.TotalEdit = new TOrderNumEdit(S.Panel);
    named(S.TotalEdit, QStringLiteral("TotalEdit"));
    S.TotalEdit->setReadOnly(true);
    MarkReadOnly(S.TotalEdit);
    grid->addWidget(S.TotalEdit, 6, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(7, 1);

    S.PendingTimer = new QTimer(S.Panel);
    S.PendingTimer->setSingleShot(true);

    // wiring
    TSide* s = &S;
    QObject::connect(S.OrderButton, &QPushButton::clicked, Owner,
                     [this, s] { RunLogged("TTorvOrderEntry.OrderExecute", [&] { Send(*s); }); });
    QObject::connect(S.InitButton, &QPushButton::clicked, Owner, [this, s] {
        if (s->IsBuy)
            Owner->BuyInitExecute();
        else
            Owner->SellInitExecute();
    });
    for (QRadioButton* r : {S.LimitRadio, S.AfterClose1Radio, S.MarketRadio})
        QObject::connect(r, &QRadioButton::clicked, Owner, [this, s] {
            // After the radio has settled its state.
            QTimer::singleShot(0, Owner, [this, s] { ApplyCTUI(*s); });
        });
    QObject::connect(S.PriceMinus, &QPushButton::clicked, Owner, [this, s] { PriceStep(*s, -1); });
    QObject::connect(S.PricePlus, &QPushButton::clicked, Owner, [this, s] { PriceStep(*s, +1); });
    QObject::connect(S.QtyMinus, &QPushButton::clicked, Owner, [this, s] { QtyStep(*s, -1); });
    QObject::connect(S.QtyPlus, &QPushButton::clicked, Owner, [this, s] { QtyStep(*s, +1); });
    for (size_t i = 0; i < S.Percent.size(); ++i) {
        const int p = kPercents[i];
        QObject::connect(S.Percent[i], &QPushButton::clicked, Owner, [this, s, p] { Percent(*s, p); });
    }
    S.PriceEdit->OnChange = [this] { UpdateTotals(); };
    S.QtyEdit->OnChange = [this] { UpdateTotals(); };
    // Enter in the price or the quantity box sends, as the button does (and like it, not twice).
    for (TOrderNumEdit* e : {S.PriceEdit, S.QtyEdit})
        QObject::connect(e, &QLineEdit::returnPressed, Owner,
                         [this, s] { RunLogged("TTorvOrderEntry.OrderExecute", [&] { Send(*s); }); });
    QObject::connect(S.PendingTimer, &QTimer::timeout, Owner, [this, s] {
        // No answer in time: the order may be live; the user decides after looking at the list.
        SetPending(*s, 0);
        Owner->ShowTradeMsg(kOrderOutcomeUnknownMsg, true);
    });
}

void TTorvOrderEntry::TImpl::BuildMessageLine(QWidget* AParent) {
    Msg = new QWidget(AParent);
    Msg->setObjectName(QStringLiteral("TradeMsgPanel"));
    auto* row = new QHBoxLayout(Msg);
    row->setContentsMargins(4, 2, 4, 2);
    MsgLabel = new QLabel(Msg);
    MsgLabel->setObjectName(QStringLiteral("TradeMsgLabel"));
    // A long answer must not widen the screen.
    MsgLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    MsgLabel->setTextFormat(Qt::PlainText);
    ClearLogButton = new QPushButton(Q("지우기"), Msg);
    ClearLogButton->setObjectName(QStringLiteral("ClearLogButton"));
    row->addWidget(MsgLabel, 1);
    row->addWidget(ClearLogButton);
    QObject::connect(ClearLogButton, &QPushButton::clicked, Owner, [this] { MsgLabel->clear(); });
}

void TTorvOrderEntry::TImpl::Send(TSide& S) {
    if (S.PendingSeq != 0) return;  // the last order still waits for its answer
    // Without a logged-in session the order has nowhere to go; the box keeps its quantity. The session
    // object of the chosen broker exists before its login, when it has no stock master yet either: the
    // user must read that no broker is connected, not that a stock's data is missing.
    const auto core = CurrentCore();
    if (!core || core->OpenApiType() == TOpenApiType::oatNone || !core->IsHTSLoginSuccess()) {
        Owner->ShowTradeMsg(kNoSessionMsg, true);
        return;
    }
    const auto item = TradeItem();
    if (!item) {
        Owner->ShowTradeMsg(kNoTradeItemMsg, true);
        return;
    }
    if (!Host.Account || !Host.Account->CheckAcctPwdVerified(true)) {
        Owner->ShowTradeMsg(kOrderAcctNotVerifiedMsg, true);
        return;
    }
    // Every contract type: an order of no shares is never meant (a market sell of 0 once left after the
    // box had been emptied by the order before).
    if (S.QtyEdit->Value() <= 0) {
        if (auto* dialogs = MyMessageDlg())
            dialogs->MessageDlg(kQtyCheckMsg, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0,
                                TMsgDlgBtn::mbOK);
        Owner->ShowTradeMsg(S.QtyEdit->IsRefused() ? kNegativeQtyNotSentMsg : kNoQtyMsg, true);
        return;
    }
    TOrderParams params;
    params.ItemCode = item->Code;
    params.ItemName = item->Name;
    params.OrderType = S.IsBuy ? openapi::TOrderType::otBuy : openapi::TOrderType::otSell;
    params.OrderContractType = ContractType(S);
    params.OrderPrice = S.PriceEdit->Value();
    params.OrderQty = S.QtyEdit->Value();
    params.AcctNo = AcctNo();
    S.QtyEdit->SetValue(0);

    const uint64_t seq = ++OrderSeq;
    SetPending(S, seq);
    std::weak_ptr<int> alive = Alive;
    TSide* s = &S;
    core->RequestOrder(params, [this, alive, s, seq, qty = params.OrderQty, acctNo = params.AcctNo](
                                   const void*, const TRequestOrderRespParams& AResp) {
        if (alive.expired()) return;
        // Nothing was placed: the user corrects what was typed and presses again.
        const bool placedNothing =
            AResp.Outcome == TOrderOutcome::ooNotSent || AResp.Outcome == TOrderOutcome::ooRefused;
        if (placedNothing && s->QtyEdit->Value() == 0) s->QtyEdit->SetValue(qty);
        Answered(*s, seq, AResp, acctNo);
    });
}

void TTorvOrderEntry::TImpl::Answered(TSide& S, uint64_t ASeq, const TRequestOrderRespParams& AResp,
                                      const std::string& AAcctNo) {
    if (S.PendingSeq == ASeq) SetPending(S, 0);
    // A screen switched to another account since the press says nothing of the order: the broker's
    // answer reaches the line of a screen showing the order's account.
    if (AAcctNo != AcctNo()) return;
    if (AResp.IsSuccess) {
        Owner->ShowTradeMsg(AResp.FinalMsg(), false);
        return;
    }
    std::string text = AResp.FinalMsg();
    // Whatever the broker's words, the user must read that the order may be live.
    if (AResp.Outcome == TOrderOutcome::ooUnknown && text.find(kOrderOutcomeUnknownMsg) == std::string::npos)
        text = TrimText(text + " " + kOrderOutcomeUnknownMsg);
    Owner->ShowTradeMsg(text, true);
}

void TTorvOrderEntry::TImpl::Cancel(const std::shared_ptr<TMicheItem>& AMicheItem) {
    if (!AMicheItem) return;
    // A second click on the cell while the cancellation is on its way sends nothing.
    if (AMicheItem->IsCanceling) return;
    AMicheItem->IsCanceling = true;
    if (Host.ChangeStockCode) Host.ChangeStockCode(AMicheItem->ItemCode);
    const auto core = CurrentCore();
    if (!core) {
        AMicheItem->IsCanceling = false;
        return;
    }
    std::weak_ptr<TMicheItem> order = AMicheItem;
    core->RequestCancelOrder(AMicheItem, [order](const void*, const TRequestOrderRespParams& AResp) {
        MyDebug().DebugOutput("취소주문|성공여부=%d|주문번호=%d|메시지=%s",
                              {AResp.IsSuccess ? 1 : 0, AResp.OrderNo, AResp.FinalMsg()}, false);
        // Refused or never sent: the order is as it was and may be cancelled again. Accepted or of
        // unknown outcome: the unfilled-order list tells what became of it.
        if (AResp.Outcome == TOrderOutcome::ooRefused || AResp.Outcome == TOrderOutcome::ooNotSent)
            if (const auto o = order.lock()) o->IsCanceling = false;
    });
}

TTorvOrderEntry::TTorvOrderEntry(QWidget* AParent, THost AHost)
    : QObject(AParent), FImpl(std::make_unique<TImpl>()) {
    FImpl->Owner = this;
    FImpl->Host = std::move(AHost);
    FImpl->Build(AParent, FImpl->Buy, true);
    FImpl->Build(AParent, FImpl->Sell, false);
    FImpl->BuildMessageLine(AParent);
    FImpl->DisplayLogEvents = OpenApiEvents().Subscribe<TOpenApiEvent<TDisplayLog>, TTorvOrderEntry>(
        this, [this](const TOpenApiEvent<TDisplayLog>& AEvent) {
            // The line speaks of this screen's account only (a screen without one hears every word).
            const std::string& acctNo = AEvent.Data().AcctNo;
            const std::string own = FImpl->AcctNo();
            if (!acctNo.empty() && !own.empty() && acctNo != own) return;
            RunLogged("TTorvOrderEntry.OnDisplayLog",
                      [&] { ShowTradeMsg(AEvent.Data().FinalMsg(), AEvent.Data().IsError); });
        });
}

TTorvOrderEntry::~TTorvOrderEntry() {
    FImpl->DisplayLogEvents.Reset();
}

QWidget* TTorvOrderEntry::BuyPanel() const {
    return FImpl->Buy.Panel;
}
QWidget* TTorvOrderEntry::SellPanel() const {
    return FImpl->Sell.Panel;
}
QWidget* TTorvOrderEntry::MessageLine() const {
    return FImpl->Msg;
}
QLabel* TTorvOrderEntry::TradeMsgLabel() const {
    return FImpl->MsgLabel;
}

void TTorvOrderEntry::ResetBuyPanel(bool AWithPrice) {
    FImpl->ResetSide(FImpl->Buy, AWithPrice);
}
void TTorvOrderEntry::ResetSellPanel(bool AWithPrice) {
    FImpl->ResetSide(FImpl->Sell, AWithPrice);
    // The screen's own reading: the box never shows another quantity than its figures' step does.
    SetSellAvailable(FImpl->Host.SellableQty ? FImpl->Host.SellableQty() : 0);
}
void TTorvOrderEntry::SetBuyPrice(bool AForce, int64_t APrice) {
    FImpl->SetPrice(FImpl->Buy, AForce, APrice);
}
void TTorvOrderEntry::SetSellPrice(bool AForce, int64_t APrice) {
    FImpl->SetPrice(FImpl->Sell, AForce, APrice);
}
void TTorvOrderEntry::SetOrderPrices(bool AForce, int64_t APrice) {
    SetBuyPrice(AForce, APrice);
    SetSellPrice(AForce, APrice);
}
void TTorvOrderEntry::SetOrderPricesFromText(const QString& AText) {
    QString digits = AText;
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const qlonglong value = digits.trimmed().toLongLong(&ok);
    SetOrderPrices(false, ok && value > 0 ? value : 0);
}
void TTorvOrderEntry::SetBuyAvailable(int64_t ACashAmt) {
    FImpl->Buy.AvailEdit->SetValue(ACashAmt);
}
void TTorvOrderEntry::SetSellAvailable(int64_t AQty) {
    FImpl->Sell.AvailEdit->SetValue(AQty);
}
void TTorvOrderEntry::FillEmptyPrices(int64_t ACurrPrice) {
    for (TImpl::TSide* side : {&FImpl->Buy, &FImpl->Sell})
        if (side->PriceEdit->isEnabled() && side->PriceEdit->Value() == 0 && !side->PriceEdit->IsRefused())
            side->PriceEdit->SetValue(ACurrPrice);
}
void TTorvOrderEntry::CancelOrder(const std::shared_ptr<TMicheItem>& AMicheItem) {
    FImpl->Cancel(AMicheItem);
}

void TTorvOrderEntry::ShowTradeMsg(const std::string& AText, bool AIsError) {
    if (AText.empty()) return;
    // Query confirmations are noise on the order line.
    if (AText.find("조회가 완료") != std::string::npos || AText.find("조회완료") != std::string::npos) return;
    std::string line;
    line.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        if (c == '\r') {
            if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
            line += ' ';
        } else if (c == '\n') {
            line += ' ';
        } else {
            line += c;
        }
    }
    QLabel* label = FImpl->MsgLabel;
    FImpl->LineAcctNo = FImpl->AcctNo();
    label->setText(QString::fromStdString(line));
    label->setToolTip(label->text());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ToQColor(AIsError ? kErrorColor : kNormalColor));
    label->setPalette(pal);
}

void TTorvOrderEntry::AccountShown() {
    const std::string acctNo = FImpl->AcctNo();
    if (FImpl->LineAcctNo.empty() || FImpl->LineAcctNo == acctNo) return;
    FImpl->MsgLabel->clear();
    FImpl->MsgLabel->setToolTip({});
    FImpl->LineAcctNo = acctNo;
}

void TTorvOrderEntry::BuyOrderExecute() {
    FImpl->Send(FImpl->Buy);
}
void TTorvOrderEntry::SellOrderExecute() {
    FImpl->Send(FImpl->Sell);
}
TOrderContractType TTorvOrderEntry::GetBuyContractType() const {
    return FImpl->ContractType(FImpl->Buy);
}
TOrderContractType TTorvOrderEntry::GetSellContractType() const {
    return FImpl->ContractType(FImpl->Sell);
}
void TTorvOrderEntry::SetBuyContractType(TOrderContractType AValue) {
    FImpl->SetContractType(FImpl->Buy, AValue);
}
void TTorvOrderEntry::SetSellContractType(TOrderContractType AValue) {
    FImpl->SetContractType(FImpl->Sell, AValue);
}
bool TTorvOrderEntry::IsBuyOrderPending() const {
    return FImpl->Buy.PendingSeq != 0;
}
bool TTorvOrderEntry::IsSellOrderPending() const {
    return FImpl->Sell.PendingSeq != 0;
}
void TTorvOrderEntry::SetOrderAnswerTimeoutMs(int AMs) {
    FImpl->AnswerTimeoutMs = std::max(AMs, 0);
}

}  // namespace varnok
