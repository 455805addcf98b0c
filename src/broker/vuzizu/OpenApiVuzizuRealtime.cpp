// The Vuzizu session's real-time side: the library's feeds of stocks and of the account, ticks, order
// books, the user's own order and execution notices, account changes and the market status.

#include "broker/vuzizu/OpenApiVuzizu.h"
#include "broker/vuzizu/OpenApiVuzizuFields.h"
#include "broker/vuzizu/Requests.h"
#include "broker/vuzizu/RequestsDSO.h"
#include "broker/vuzizu/VuzizuLib.h"

namespace varnok {

using namespace vuzizu::fields;

// ---- the library's codes ----

TVuzizuConvert::TNoticeKind TVuzizuConvert::NoticeKind(int AGubun48) {
    using openapi::TOrderType;
    switch (AGubun48) {
        case '1':
            return {TOrderType::otBuy, TOrderType::otNone, TMyCheItemType::mcRequest};
        case '2':
            return {TOrderType::otSell, TOrderType::otNone, TMyCheItemType::mcRequest};
        case '4':
            return {TOrderType::otBuy, TOrderType::otNone, TMyCheItemType::mcChekyeol};
        case '8':
            return {TOrderType::otSell, TOrderType::otNone, TMyCheItemType::mcChekyeol};
        case 'C':
            return {TOrderType::otCancel, TOrderType::otBuy, TMyCheItemType::mcRequest};
        case 'c':
            return {TOrderType::otCancel, TOrderType::otSell, TMyCheItemType::mcRequest};
        case 'M':
            return {TOrderType::otModify, TOrderType::otBuy, TMyCheItemType::mcRequest};
        case 'm':
            return {TOrderType::otModify, TOrderType::otSell, TMyCheItemType::mcRequest};
        default:
            return {};
    }
}

TCheType TVuzizuConvert::CheType(const std::string& ASign) {
    if (ASign == "S") return TCheType::ctBuy;
    if (ASign == "B") return TCheType::ctSell;
    return TCheType::ctNone;
}

TMarketStatusEx TVuzizuConvert::MarketStatus(vuzizu::TMarketStatus AStatus) {
    switch (AStatus) {
        case vuzizu::TMarketStatus::msOpened:
            return TMarketStatusEx::msOpen;
        case vuzizu::TMarketStatus::msSHogaTime:
            return TMarketStatusEx::msDongsiHoga;
        case vuzizu::TMarketStatus::msClosed:
            return TMarketStatusEx::msClose;
        default:
            return TMarketStatusEx::msNone;
    }
}

// ---- registrations ----

void TOpenApiVuzizu::InternalRegisterRealTimeData(TRealTimeDataType AType) {
    if (IsRegisteredRealTiemData(AType)) return;
    vuzizu::TVuzizuLib& lib = vuzizu::VuzizuLib();
    switch (AType) {
        case TRealTimeDataType::rtMarketStatus:
        case TRealTimeDataType::rtNews:
            // One feed carries both.
            if (!IsRegisteredRealTiemData(TRealTimeDataType::rtMarketStatus) &&
                !IsRegisteredRealTiemData(TRealTimeDataType::rtNews))
                lib.RegisterAuto78();
            SetRealTimeDataRegistered(AType, true);
            break;
        case TRealTimeDataType::rtJango:
            lib.RegisterAuto74();
            break;
        case TRealTimeDataType::rtOrder:
            lib.RegisterAuto70();
            break;
        default:
            break;
    }
}

void TOpenApiVuzizu::InternalUnregisterRealTimeData(TRealTimeDataType) {
    // The account and market feeds stay for the whole login.
}

void TOpenApiVuzizu::InternalRegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                                  bool ARegWithOverTime) {
    if (AType == TRealTimeItemDataType::rtiChekyeol) {
        // The stock's quote first, so that its ticks find its base price and limits.
        RequestSise(AItemCode, [this, AItemCode, ARegWithOverTime](const void*) {
            // Cancelled while the quote was on its way: no feed nobody wants.
            if (!IsRegisteredRealTimeItemData(TRealTimeItemDataType::rtiChekyeol, AItemCode)) return;
            vuzizu::VuzizuLib().RegisterAuto11(AItemCode);
            if (ARegWithOverTime) vuzizu::VuzizuLib().RegisterAuto31(AItemCode);
        });
        vuzizu::Requests().Request300002(AItemCode, "N", "0", nullptr);
    } else if (AType == TRealTimeItemDataType::rtiHoga) {
        // KONEX has no real-time order book this way.
        if (TradeItems()->IsKonex(AItemCode)) return;
        vuzizu::VuzizuLib().RegisterAuto12(AItemCode);
        if (ARegWithOverTime) vuzizu::VuzizuLib().RegisterAuto32(AItemCode);
    }
}

void TOpenApiVuzizu::InternalUnregisterRealTimeItem(TRealTimeItemDataType AType,
                                                    const std::string& AItemCode) {
    vuzizu::TVuzizuLib& lib = vuzizu::VuzizuLib();
    if (AType == TRealTimeItemDataType::rtiChekyeol) {
        lib.UnRegisterAuto11(AItemCode);
    } else if (AType == TRealTimeItemDataType::rtiHoga) {
        lib.UnRegisterAuto12(AItemCode);
        lib.UnRegisterAuto("32", AItemCode);
    }
}

void TOpenApiVuzizu::RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                                bool ARegWithOverTime) {
    vuzizu::TVuzizuLib& lib = vuzizu::VuzizuLib();
    if (AType == TRealTimeItemDataType::rtiChekyeol) {
        lib.RegisterAuto11(AItemCode);
        if (ARegWithOverTime) lib.RegisterAuto31(AItemCode);
    } else if (AType == TRealTimeItemDataType::rtiHoga) {
        lib.RegisterAuto12(AItemCode);
        if (ARegWithOverTime) lib.RegisterAuto32(AItemCode);
    }
}

// ---- today's orders of one order ----

void TOpenApiVuzizu::QueueTodayOrders(const std::string& AAcctNo, const std::string& AItemCode, int AOrderNo,
                                      std::function<void(vuzizu::TRequest&)> AProc) {
    auto request = std::make_unique<vuzizu::TRequest210016>(
        AAcctNo, Accounts().GetAcctPwd(AAcctNo), 0, 0, AItemCode, Today(), AOrderNo, nullptr,
        Completion<vuzizu::TRequest&>("RequestTodayOrders", std::move(AProc)));
    // Each notice waits for its own answer: a later look-up must not replace this one.
    request->UpdateReqJO("seq", ++FNextUniqueSeq);
    vuzizu::Requests().Request(std::move(request));
}

void TOpenApiVuzizu::Request210016(const std::string& AAcctNo, int AOrderNo, const std::string& AItemCode,
                                   TAnswerEvent ADoneEvent) {
    QueueTodayOrders(AAcctNo, AItemCode, AOrderNo, [this, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
        if (done) done(this, R.RespJO());
    });
}

// ---- the library's feeds ----

void TOpenApiVuzizu::DoRealtimeChekyeol(const std::string& AItemCode, const TJson& AData) {
    const auto item = TradeItems()->Find(AItemCode);
    if (!item) return;
    TCheItem c;
    c.ItemCode = AItemCode;
    c.ItemName = item->Name;
    c.CurrPrice = Int64Of(AData, "curjuka");
    c.Change = Int64Of(AData, "debi");
    c.StdPrice = item->StdPrice != 0 ? item->StdPrice : c.CurrPrice - c.Change;
    c.CheTime = TCheItem::StrToCheTime(TextOf(AData, "time"), item->CheItem().CheTime);
    c.ChangeRate = DoubleOf(AData, "debirate");
    c.OpenPrice = Int64Of(AData, "startjuka");
    c.HighPrice = Int64Of(AData, "highjuka");
    c.LowPrice = Int64Of(AData, "lowjuka");
    c.ULPrice = Int64Of(AData, "upjuka");
    c.DLPrice = Int64Of(AData, "downjuka");
    c.CVolume = Int64Of(AData, "nowvol");
    c.CVolAmt = Int64Of(AData, "nowmoney");
    c.Volume = Int64Of(AData, "volume");
    c.TradeAmt = Int64Of(AData, "money");
    c.CPRate = DoubleOf(AData, "chegyulrate");
    c.CheType = TVuzizuConvert::CheType(TextOf(AData, "nowvol_sign"));
    c.SetMarketStatus(MarketStatus());
    c.DayClosePrice = item->CloseCheItem.CurrPrice;
    c.LocalTimeStamp = Now();
    ProcessCheItem(c);
}

void TOpenApiVuzizu::DoHogaLinesChange(const std::shared_ptr<THogaLines>& AHogaLines) {
    ProcessHogaLines(AHogaLines);
}

void TOpenApiVuzizu::DoRealtimeMyChekyeol(const std::string& AItemCode, const TJson& AData) {
    if (AItemCode.empty() || !AData.is_object()) return;
    // The feed carries every account of the login (and may carry a stranger's): only the user's own
    // accounts are this session's; which of them a notice shows is the screens' business.
    const std::string account = TextOf(AData, "custseq");
    if (!IsUsersAccount(account)) {
        MyDebug().DebugOutput("체결통보|다른 계좌|%s", {account}, false, true, "디버그");
        return;
    }
    const TVuzizuConvert::TNoticeKind kind = TVuzizuConvert::NoticeKind(IntOf(AData, "gubun48"));
    if (IsCreditOrderEnabled()) {
        // Whether the order was a credit one only today's orders tell.
        Request210016(account, IntOf(AData, "ordno"), AItemCode,
                      [this, notice = AData, kind](const void*, const TJson& AResp) {
                          const TJson* row = AResp.is_object() ? JO::Find(AResp, "<<") : nullptr;
                          const bool credit =
                              row && TextOf(*row, "credit_gubun").find("융자") != std::string::npos;
                          if (kind.Kind == TMyCheItemType::mcChekyeol)
                              InternalProcessRTOrderData(notice, kind.OrderType,
                                                         credit ? TMoneyType::mCredit : TMoneyType::mCash,
                                                         kind.Kind, kind.OrgOrderType);
                      });
        return;
    }
    if (kind.Kind == TMyCheItemType::mcChekyeol)
        InternalProcessRTOrderData(AData, kind.OrderType, TMoneyType::mCash, kind.Kind, kind.OrgOrderType);
}

void TOpenApiVuzizu::InternalProcessRTOrderData(const TJson& ANotice, openapi::TOrderType AOrderType,
                                                TMoneyType AMoneyType, TMyCheItemType,
                                                openapi::TOrderType AOrgOrderType) {
    TRTOrderData r;
    r.AcctNo = TextOf(ANotice, "custseq");
    // The notice names the stock, not its code.
    r.ItemCode = vuzizu::VuzizuLib().GetStockCode(TextOf(ANotice, "stkcode"));
    r.ItemName = TradeItemName(r.ItemCode);
    r.OrderStatus = TRTOrderStatus::rosChekeyol;
    r.OrderNo = IntOf(ANotice, "ordno");
    r.OrgOrderNo = IntOf(ANotice, "origno");
    r.OrderType = AOrderType;
    r.OrgOrderType = AOrgOrderType;
    r.OrderPrice = Int64Of(ANotice, "jumunuv");
    r.OrderContractType = AOrderType != openapi::TOrderType::otCancel && r.OrderPrice <= 0
                              ? TOrderContractType::ctMarket
                              : TOrderContractType::ctLimit;
    r.OrderQty = Int64Of(ANotice, "jumunqty");
    // A notice has no time of its own before: an unreadable one takes the moment it arrived.
    r.Time = TCheItem::StrToCheTime(TextOf(ANotice, "trtime2"), Now());
    r.CheNo = IntOf(ANotice, "cheno");
    r.ChePrice = Int64Of(ANotice, "cheuv");
    r.CheQty = Int64Of(ANotice, "cheqty");
    r.TimeLocal = Now();
    r.MoneyType = AMoneyType;
    r.LoanDate = 0;
    if (MarketStatus() == TMarketStatusEx::msOpen) {
        ProcessRTOrderData(r);
        return;
    }
    // Outside regular hours the kind of price comes from today's orders.
    QueueTodayOrders(r.AcctNo, "", 0, [this, r](vuzizu::TRequest& R) mutable {
        for (const TJson* row : RowsOf(R.RespJO(), "+")) {
            if (IntText(TextOf(*row, "order_no")) != r.OrderNo) continue;
            const std::string meme = TextOf(*row, "meme_gubun");
            r.OrderContractType = TVuzizuConvert::ContractType(meme);
            MyDebug().DebugOutput("주문번호=%s|매매구분=%s", {TOrderTypeHelper::ToString(r.OrderType), meme},
                                  false, true, "디버그");
            ProcessRTOrderData(r);
            return;
        }
        MyDebug().DebugOutput("체결통보|주문내역에 없음|주문번호=%d", {r.OrderNo}, false, true, "디버그");
    });
}

void TOpenApiVuzizu::DoRealtimeAcctChanged(const std::string& AAcctNo, const std::string& AText) {
    MyDebug().DebugOutput("실시간 잔고 갱신|전체|%s|%s", {AAcctNo, AText}, false, true, "부지주_실시간계좌");
    // Every account's figures are asked again for the screen showing it, whichever screen is in use.
    ScheduleAccountRefresh(AAcctNo);
    if (AAcctNo != Accounts().DefaultAcctNo()) return;
    PostSimpleEvent(104, false);
    MyDebug().DebugOutput("---> 실시간 잔고 갱신|선택|%s|%s", {AAcctNo, AText}, false, true,
                          "부지주_실시간계좌");
}

void TOpenApiVuzizu::DoRealtimeAcctCheChanged(const TJson& ANotice) {
    // An order's notice of its account, a request as well as a fill: the new order shows in its screen's
    // unfilled orders with its cash held back. A notice of another user's account changes nothing here.
    ScheduleAccountRefresh(ANotice.is_object() ? TextOf(ANotice, "custseq") : std::string());
}

void TOpenApiVuzizu::DoMarketStatusChanged(vuzizu::TMarketStatus AStatus) {
    ProcessServerMarketStatus(TVuzizuConvert::MarketStatus(AStatus));
}

}  // namespace varnok
