// What the Kiwoom broker pushes to the session: order and balance notices, the balance realtime,
// ticks, order books, the market status, server messages and the connection state; and the
// registration of stocks for realtime data.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "broker/BrokerValues.h"
#include "broker/kiwoom/KHCodes.h"
#include "broker/kiwoom/KHOpenApiLib.h"
#include "broker/kiwoom/KHRequests.h"
#include "broker/kiwoom/KHValues.h"
#include "broker/kiwoom/OpenApiKiwoom.h"
#include "foundation/JsonUtil.h"
#include "foundation/ProcessContext.h"

namespace varnok {

using kiwoom::FidFloat;
using kiwoom::FidInt;
using kiwoom::FidText;
using kiwoom::KHOpenApiLib;
using kiwoom::TKHOpenApiLib;

namespace {

const char* const kLoanDateNone = "99991231";

}  // namespace

// ---- realtime registration ----

void TOpenApiKiwoom::InternalRegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                                  bool) {
    if (AType == TRealTimeItemDataType::rtiChekyeol) {
        // The code is registered once its quote is known.
        RequestSise(AItemCode, [AItemCode](const void*) { kiwoom::TRTMan::Instance().Add(AItemCode, true); });
        return;
    }
    kiwoom::TRTMan::Instance().Add(AItemCode, true);
}

void TOpenApiKiwoom::RegisterRealTimeItemSimple(TRealTimeItemDataType, const std::string& AItemCode, bool) {
    kiwoom::TRTMan::Instance().Add(AItemCode, true);
}

// ---- notices ----

void TOpenApiKiwoom::DoReceiveChejanData(const std::string& sGubun, const TJson& AJO) {
    const std::string acctNo = FidText(AJO, 9201);
    if (!IsUsersAccount(acctNo)) return;
    // Every account's notices take one road, whichever account a screen in use shows (the ways beside
    // TAccountFigures, broker/OpenApiCore.h). An accepted order comes into the account's unfilled orders,
    // and a fill leaves them with the balance notice that follows it, each with the account's cash, asked
    // at once (way 4); the account's round is asked all the same, for today's orders (way 3). A
    // modification's or cancellation's notice leaves the order's row to that round (way 5).
    bool listsShown = false;
    if (sGubun == "0") {
        const TRTOrderData order = OrderNoticeOf(AJO, acctNo);
        if (order.OrderStatus != TRTOrderStatus::rosConfirm) ProcessRTOrderData(order);
        if (order.OrderStatus == TRTOrderStatus::rosRequest)
            listsShown = ShowAcceptedOrder(acctNo, AJO, order);
        if (order.OrderStatus == TRTOrderStatus::rosChekeyol && order.OrderNo > 0)
            if (const auto left = ReadBrokerInt(FidText(AJO, 902)); left && *left >= 0) {
                // Shown with the balance notice that follows it.
                FHeldFills[acctNo][order.OrderNo] = {order.ItemCode, *left};
                listsShown = true;
            }
        MyDebug().DebugOutput("실시간|ReceiveChejanData|주문|%s", {JsonToText(AJO)}, false, true, "실시간");
    } else if (sGubun == "1") {
        ShowFillsOf(acctNo, AJO);
        listsShown = true;
    } else {
        return;
    }
    ScheduleAccountRefresh(acctNo, listsShown);
}

void TOpenApiKiwoom::ShowFillsOf(const std::string& AAcctNo, const TJson& ABalance) {
    if (!Accounts().IsAcctPwdVerified(AAcctNo)) {
        FHeldFills.erase(AAcctNo);
        return;
    }
    // The fills of the stock the notice names: another stock's wait for that stock's own notice.
    const std::string code = TKHOpenApiLib::GetSimpleItemCode(FidText(ABalance, 9001));
    std::vector<std::pair<int32_t, int64_t>> fills;
    auto& held = FHeldFills[AAcctNo];
    std::erase_if(held, [&](const auto& AHeld) {
        if (AHeld.second.ItemCode != code) return false;
        fills.emplace_back(AHeld.first, AHeld.second.Left);
        return true;
    });
    // The fill's cash is not in its notices: its change shows with the account's cash, asked now (way 4).
    ChangeHoldingsWithItsCash(AAcctNo, [this, AAcctNo, fills = std::move(fills), balance = ABalance] {
        TMicheItems& orders = MicheItems(AAcctNo);
        for (const auto& [orderNo, left] : fills) {
            const auto order = orders.Find(std::to_string(orderNo));
            // A later answer of the account's own query already knows as much, or more.
            if (!order || left >= order->MicheQty) continue;
            if (left == 0) {
                orders.Remove(order->Key());
                continue;
            }
            order->CheQty += order->MicheQty - left;
            order->MicheQty = left;
            order->IsMicheQtyChanged = true;
            orders.Updated(order);
        }
        ProcessBalanceNotice(balance, AAcctNo);
    });
}

void TOpenApiKiwoom::ChangeHoldingsWithItsCash(const std::string& AAcctNo, std::function<void()> AChange) {
    ChangeAccountWithItsCash(AAcctNo, [this, AAcctNo, change = std::move(AChange)] {
        const int holdings = JangoItems(AAcctNo).Count();
        change();
        // The list is silent while the change runs: a holding that came or went says so here, as the
        // list's own event says it otherwise.
        if (JangoItems(AAcctNo).Count() != holdings) HoldingCameOrWent(AAcctNo);
    });
}

bool TOpenApiKiwoom::ShowAcceptedOrder(const std::string& AAcctNo, const TJson& ANotice,
                                       const TRTOrderData& AOrder) {
    using openapi::TOrderType;
    if (!Accounts().IsAcctPwdVerified(AAcctNo)) return false;
    // A modification or a cancellation is a request about another order: the list shows buys and sells.
    if (AOrder.OrderNo <= 0 || AOrder.ItemCode.empty() ||
        (AOrder.OrderType != TOrderType::otBuy && AOrder.OrderType != TOrderType::otSell))
        return false;
    const auto left = ReadBrokerInt(FidText(ANotice, 902));
    if (!left || *left <= 0 || *left > AOrder.OrderQty) return false;
    TMicheItems& orders = MicheItems(AAcctNo);
    const std::string key = std::to_string(AOrder.OrderNo);
    // An answer of the account's query already has it.
    if (orders.Find(key)) return true;
    auto item = std::make_shared<TMicheItem>();
    TMicheItem& m = *item;
    m.LocalTimeStamp = PassTime();
    m.FullUserId = FullUserId();
    m.AcctNo = AAcctNo;
    m.ItemCode = AOrder.ItemCode;
    m.ItemName = TradeItemName(AOrder.ItemCode);
    m.OrderNo = AOrder.OrderNo;
    m.OrderType = AOrder.OrderType;
    m.OrderPrice = AOrder.OrderPrice;
    m.OrderQty = AOrder.OrderQty;
    m.CheQty = AOrder.OrderQty - *left;
    m.MicheQty = *left;
    m.IsMicheQtyChanged = true;
    m.OrderTime = AOrder.Time;
    m.OrderContractType = AOrder.OrderContractType;
    m.MoneyType = AOrder.MoneyType;
    FNoticedOrders[AAcctNo][AOrder.OrderNo] = kiwoom::Requests().SendCount();
    // The notice says nothing of the cash the order holds: its row shows with the account's cash, asked
    // now (way 4). An answer of the account's query that came meanwhile may have brought the row already.
    // While a screen shows today's orders, which only the account's round brings, the cash waits for that
    // round's end, and the row shows at once. A sell's row shows with the shares it holds back: the
    // broker's figure of them comes only with the account's holdings, a round later.
    const auto add = [this, AAcctNo, key, item, loan = AOrder.LoanDate] {
        TMicheItems& list = MicheItems(AAcctNo);
        if (!list.Find(key)) list.Add(item);
        if (item->OrderType == TOrderType::otSell)
            HoldBackRestingSells(AAcctNo, item->ItemCode, item->MoneyType, loan);
    };
    if (IsTrTradeHistoryEnabled())
        ChangeAccountAtOnce(AAcctNo, add);
    else
        ChangeAccountWithItsCash(AAcctNo, add);
    return true;
}

void TOpenApiKiwoom::HoldBackRestingSells(const std::string& AAcctNo, const std::string& AItemCode,
                                          TMoneyType AMoneyType, TDateTime ALoanDate) {
    TJangoItems& holdings = JangoItems(AAcctNo);
    std::shared_ptr<TJangoItem> lot;
    for (const auto& item : holdings.ItemsOfCode(AItemCode)) {
        if (item->MoneyType != AMoneyType) continue;
        // The unfilled rows name no loan: of several credit lots, which one a sell holds back is the
        // broker's to say.
        if (lot) return;
        lot = item;
    }
    if (!lot || (ALoanDate > 0 && lot->LoanDate != ALoanDate)) return;
    int64_t resting = 0;
    for (const auto& order : MicheItems(AAcctNo).ItemsOfCode(AItemCode))
        if (order->OrderType == openapi::TOrderType::otSell && order->MoneyType == AMoneyType)
            resting += order->MicheQty;
    // A bound, not a subtraction: a holdings answer or a balance notice that already knew of the sell
    // has counted it, and its figure is not lowered again.
    const int64_t sellable = std::max<int64_t>(lot->TotalQty() - resting, 0);
    if (sellable >= lot->MedoQty()) return;
    lot->SetMedoQty(sellable);
    holdings.Updated(lot);
}

void TOpenApiKiwoom::FillBalance(TJangoItem& J, int64_t AMesuPrice, int64_t ACurrPrice, int64_t ATotalQty,
                                 int64_t AMedoQty, int64_t AMesuAmt, double APLRate) {
    J.MesuPrice = AMesuPrice;
    J.CurrPrice = std::abs(ACurrPrice);
    J.SetTotalQty(ATotalQty);
    J.SetMedoQty(AMedoQty);
    J.MesuAmt = AMesuAmt;
    J.EvalAmt = J.CurrPrice * J.TotalQty();
    J.PLChange = J.EvalAmt - J.MesuAmt;
    J.PLRate =
        J.MesuAmt > 0 ? static_cast<double>(J.PLChange) / static_cast<double>(J.MesuAmt) * 100 : APLRate;
}

void TOpenApiKiwoom::ProcessBalanceNotice(const TJson& AJO, const std::string& AAcctNo) {
    MyDebug().DebugOutput("실시간|ReceiveChejanData|잔고|수신|%s", {JsonToText(AJO)}, false, true, "실시간");
    const std::string code = TKHOpenApiLib::GetSimpleItemCode(FidText(AJO, 9001));
    const TMoneyType money = MoneyTypeOf(FidText(AJO, 917));
    const std::string loanText = FidText(AJO, 916);
    if (loanText == kLoanDateNone || code.empty()) return;
    const TDateTime loan = LoanDateOf(loanText);
    TJangoItems& items = JangoItems(AAcctNo);
    const auto readQty = ReadBrokerInt(FidText(AJO, 930));
    if (!readQty) {
        // Read as zero it would remove the holding until the next refresh.
        MyDebug().DebugOutput("실시간|잔고|읽을 수 없는 수량|%s", {JsonToText(AJO)}, false, true, "실시간");
        return;
    }
    const int64_t qty = *readQty;
    if (qty <= 0) {
        items.Remove(KeyForJango(code, money, loan));
        return;
    }
    const auto trade = TradeItems()->Find(code);
    if (!trade) return;
    auto item = items.FindEx(code, money, loan);
    const bool isNew = !item;
    if (isNew) {
        item = std::make_shared<TJangoItem>();
        item->ItemCode = code;
        item->Change = trade->Change;
        item->ChangeRate = trade->ChangeRate;
        item->MoneyType = money;
        item->LoanDate = loan;
    }
    TJangoItem& j = *item;
    j.FullUserId = FullUserId();
    j.AcctNo = AAcctNo;
    j.ItemName = TradeItemName(code);
    j.StdPrice = trade->StdPrice;
    FillBalance(j, FidInt(AJO, 931), FidInt(AJO, 10), qty, FidInt(AJO, 933), FidInt(AJO, 932),
                FidFloat(AJO, 8019));
    if (isNew) {
        items.Add(item);
        return;
    }
    const int64_t total = items.Summary.TotalAssetAmt;
    j.WTRate = total > 0 ? static_cast<double>(j.EvalAmt) / static_cast<double>(total) * 100 : 0;
    UpdateCheItemOfJangoItem(item);
    items.Updated(item);
}

void TOpenApiKiwoom::DoReceiveRealData(const std::string&, const std::string& sRealType) {
    if (sRealType != "잔고") return;
    MyDebug().DebugOutput("실시간|ReceiveRealData|잔고|수신", false, true, "키움");
    TKHOpenApiLib& host = KHOpenApiLib();
    // The holding of the account the balance names, as its balance notice left it: one that names no
    // account of the user's, or an account whose password has not passed, is nobody's here.
    const std::string acctNo = host.GetChejanData(9201);
    if (!IsUsersAccount(acctNo) || !Accounts().IsAcctPwdVerified(acctNo)) {
        MyDebug().DebugOutput("실시간|잔고|다른 계좌|%s", {acctNo}, false, true, "실시간");
        return;
    }
    const auto readQty = ReadBrokerInt(host.GetChejanData(930));
    if (!readQty) {
        // Read as zero it would remove the holding until the next refresh.
        MyDebug().DebugOutput("실시간|잔고|읽을 수 없는 수량|%s", {host.GetChejanData(930)}, false, true,
                              "실시간");
        return;
    }
    const int64_t qty = *readQty;
    const std::string code = TKHOpenApiLib::GetSimpleItemCode(host.GetChejanData(9001));
    const TMoneyType money = MoneyTypeOf(host.GetChejanData(917));
    const std::string loanText = host.GetChejanData(916);
    if (loanText == kLoanDateNone) return;
    const auto trade = TradeItems()->Find(code);
    if (code.empty() || !trade) return;
    const TDateTime loan = LoanDateOf(loanText);
    // Read now: the control's reads speak of this call only.
    const int64_t mesuPrice = host.GetChejanDataI(931), currPrice = host.GetChejanDataI(10),
                  medoQty = host.GetChejanDataI(933), mesuAmt = host.GetChejanDataL(932);
    const double plRate = host.GetChejanDataI(8019);
    const int64_t stdPrice = trade->StdPrice;
    // The balance of a fill, as its notice: it shows with the fill's cash (way 4).
    ChangeHoldingsWithItsCash(acctNo, [=, this] {
        TJangoItems& items = JangoItems(acctNo);
        if (qty <= 0) {
            items.Remove(KeyForJango(code, money, loan));
            return;
        }
        // The holding of this very lot: a credit lot never stands in for the cash holding.
        auto item = items.FindEx(code, money, loan);
        const bool isNew = !item;
        if (isNew) {
            item = std::make_shared<TJangoItem>();
            item->ItemCode = code;
            item->FullUserId = FullUserId();
            item->AcctNo = acctNo;
            item->ItemName = TradeItemName(code);
            item->StdPrice = stdPrice;
        }
        FillBalance(*item, mesuPrice, currPrice, qty, medoQty, mesuAmt, plRate);
        item->MoneyType = money;
        item->LoanDate = loan;
        if (isNew) {
            items.Add(item);
            return;
        }
        UpdateCheItemOfJangoItem(item);
        items.Updated(item);
    });
}

// ---- ticks, books, market status ----

void TOpenApiKiwoom::DoRealtimeChekyeol(const std::string& AItemCode) {
    const std::string code = TKHOpenApiLib::GetSimpleItemCode(AItemCode);
    const auto trade = TradeItems()->Find(code);
    if (!trade) return;
    TKHOpenApiLib& host = KHOpenApiLib();
    const int64_t volume = host.GetCommRealDataI(AItemCode, 15);
    const auto price = BrokerPrice(host.GetCommRealDataI(AItemCode, 10));
    const auto open = BrokerPrice(host.GetCommRealDataI(AItemCode, 16));
    const auto high = BrokerPrice(host.GetCommRealDataI(AItemCode, 17));
    const auto low = BrokerPrice(host.GetCommRealDataI(AItemCode, 18));
    const auto cvolume = BrokerVolume(volume);
    const auto dayVolume = BrokerVolume(host.GetCommRealDataI(AItemCode, 13));
    const auto dayAmount = BrokerVolume(host.GetCommRealDataI(AItemCode, 14));
    const auto amount = price && cvolume ? CheckedAmount(*cvolume, *price) : std::nullopt;
    if (!price || !open || !high || !low || !cvolume || !dayVolume || !dayAmount || !amount) {
        // A broken field would put a wrapped or made-up figure in front of the user: the tick goes.
        MyDebug().DebugOutput("키움|체결|읽을 수 없는 값|%s", {code}, false, true, "증권사");
        return;
    }
    TCheItem c;
    c.ItemCode = code;
    c.ItemName = TradeItemName(code);
    c.CurrPrice = *price;
    c.StdPrice = trade->StdPrice;
    c.CheTime = BrokerTimeOr(host.GetCommRealData(AItemCode, 20), trade->CheItem().CheTime, "키움|체결시간");
    c.Change = host.GetCommRealDataI(AItemCode, 11);
    c.ChangeRate = host.GetCommRealDataF(AItemCode, 12);
    c.OpenPrice = *open;
    c.HighPrice = *high;
    c.LowPrice = *low;
    c.ULPrice = trade->ULPrice;
    c.DLPrice = trade->DLPrice;
    c.CVolume = *cvolume;
    c.CVolAmt = *amount;
    c.CPRate = host.GetCommRealDataF(AItemCode, 228);
    c.CheType = volume > 0 ? TCheType::ctBuy : volume < 0 ? TCheType::ctSell : TCheType::ctNone;
    c.Volume = *dayVolume;
    c.TradeAmt = *dayAmount;
    c.DayClosePrice = trade->CloseCheItem.CurrPrice;
    c.LocalTimeStamp = Now();
    c.IsFromTR = false;
    ProcessCheItem(c);
}

void TOpenApiKiwoom::DoRealtimeHoga(const std::string& AItemCode) {
    const std::string code = TKHOpenApiLib::GetSimpleItemCode(AItemCode);
    const auto book = HogaMan().HogaLines(code);
    if (!book) return;
    TKHOpenApiLib& host = KHOpenApiLib();
    // Every price is read before the book changes: a broken one leaves the book as it was.
    const int lines = book->MaxHogaLines();
    std::vector<int64_t> sells(static_cast<size_t>(std::max(lines, 0)));
    std::vector<int64_t> buys(sells.size());
    for (int i = 0; i < lines; ++i) {
        const auto sell = BrokerPrice(host.GetCommRealDataI(AItemCode, 41 + i));
        const auto buy = BrokerPrice(host.GetCommRealDataI(AItemCode, 51 + i));
        if (!sell || !buy) {
            MyDebug().DebugOutput("키움|호가|읽을 수 없는 가격|%s", {code}, false, true, "증권사");
            return;
        }
        sells[static_cast<size_t>(i)] = *sell;
        buys[static_cast<size_t>(i)] = *buy;
    }
    book->Data.ItemCode = code;
    book->Data.TimeStamp = Now();
    book->Data.TotalVolSell = host.GetCommRealDataI(AItemCode, 121);
    book->Data.TotalVolChangeSell = host.GetCommRealDataI(AItemCode, 122);
    book->Data.TotalVolBuy = host.GetCommRealDataI(AItemCode, 125);
    book->Data.TotalVolChangeBuy = host.GetCommRealDataI(AItemCode, 126);
    book->Data.Time = BrokerTimeOr(host.GetCommRealData(AItemCode, 21), book->Data.Time, "키움|호가시간");
    for (int i = 0; i < lines; ++i) {
        book->Update(THogaLineType::htSell, i, sells[static_cast<size_t>(i)], 0,
                     host.GetCommRealDataI(AItemCode, 61 + i), host.GetCommRealDataI(AItemCode, 81 + i));
        book->Update(THogaLineType::htBuy, i, buys[static_cast<size_t>(i)], 0,
                     host.GetCommRealDataI(AItemCode, 71 + i), host.GetCommRealDataI(AItemCode, 91 + i));
    }
    ProcessHogaLines(book);
}

void TOpenApiKiwoom::DoRealtimeMarketStatusText(const std::string& ARealKey) {
    std::string code = KHOpenApiLib().GetCommRealData(ARealKey, 215);
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    MyDebug().DebugOutput("키움|구분|%s", {code}, false, true, "장운영시간");
    const TMarketStatusEx status = MarketStatusOf(code);
    if (status != TMarketStatusEx::msNone && status != MarketStatus()) ProcessServerMarketStatus(status);
    MyDebug().DebugOutput("키움|장운영시간|구분=%s|장상태=%s(%d)",
                          {code, TMarketStatusExHelper::ToString(status), static_cast<int>(status)}, false,
                          true, "장상태");
}

// ---- server messages and the connection ----

void TOpenApiKiwoom::DoReceiveMsg(const std::string& sScrNo, const std::string& sRQName,
                                  const std::string& sMsg) {
    // The message is of the account its request named (an order's, a query's), not the default's.
    std::shared_ptr<kiwoom::TRequest> request;
    if (kiwoom::TRequests* requests = ContextExisting<kiwoom::TRequests>())
        request = requests->FindActive(sRQName, sScrNo);
    std::string requestAcctNo;
    if (request) {
        if (const auto it = request->ReqJO().find("an"); it != request->ReqJO().end() && it->is_string())
            requestAcctNo = it->get<std::string>();
    } else if (!sRQName.empty()) {
        for (auto it = FAnsweredOrderAccts.rbegin(); it != FAnsweredOrderAccts.rend(); ++it)
            if (it->first == TrimText(sRQName)) {
                requestAcctNo = it->second;
                break;
            }
    }
    if (requestAcctNo.empty())
        PostDisplayMainLog(sMsg, false, "");
    else
        PostDisplayMainLog(sMsg, false, "", requestAcctNo);
    if (sMsg.find("증권계좌 비밀번호") != std::string::npos && sMsg.find("오류") != std::string::npos) {
        FIsIncorrectPwd = true;
        FIncorrectPwdMsg = sMsg;
        // The request the message is about fails its password check, whatever its reply says; the
        // password forgotten is that of the account it asked about.
        if (request) request->SetIncorrectPwd(true);
        ProcessIncorrectPassword(sMsg, requestAcctNo.empty() ? Accounts().DefaultAcctNo() : requestAcctNo);
        return;
    }
    FIsIncorrectPwd = false;
    FIncorrectPwdMsg.clear();
}

void TOpenApiKiwoom::DoConnected() {
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, TConnOpenApiStatus::oasConnected);
}

void TOpenApiKiwoom::DoDisconnected() {
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, TConnOpenApiStatus::oasDisconnected);
    // Nothing sent will be answered any more: each waiting or unanswered request ends as failed, once.
    // An order's outcome is then unknown; the refresh after reconnecting shows it.
    kiwoom::Requests().FailRequests(-106);
}

}  // namespace varnok
