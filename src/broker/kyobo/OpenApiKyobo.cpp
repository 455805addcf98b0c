// The Kyobo session: binding to the host and the realtime manager, login, accounts, the account
// password, the stock master and quotes, account queries, orders, realtime data and order notices.

#include "broker/kyobo/OpenApiKyobo.h"

#include <cmath>

#include "broker/BrokerValues.h"
#include "broker/OpenApiCommon.h"
#include "broker/kyobo/CommAgent.h"
#include "broker/kyobo/Jangos.h"
#include "broker/kyobo/KyoboUtils.h"
#include "broker/kyobo/Miches.h"
#include "broker/kyobo/RealDataMan.h"
#include "broker/kyobo/Request.h"
#include "foundation/Format.h"
#include "foundation/ProcessContext.h"

namespace varnok {

using kyobo::CustomCommAgent;
using kyobo::RequestMan;
using kyobo::TCustomRequest;

namespace {

// Given to the order screen as the answer when a modification or cancellation is asked for while
// orders go by the DMA route.
const char* const kDmaNotServed = "직접주문(DMA) 경로로는 정정/취소 주문을 보낼 수 없습니다.";

// A missing key and a value that is not a string both read as empty text, so the numeric readers
// below need no check of their own.
std::string Fid(const TJson& AFids, const char* AKey) {
    const auto it = AFids.find(AKey);
    return it != AFids.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t FidI(const TJson& AFids, const char* AKey) {
    return kyobo::ReadInteger(kyobo::TrimBytes(Fid(AFids, AKey)));
}

double FidD(const TJson& AFids, const char* AKey) {
    return kyobo::ReadNumber(kyobo::TrimBytes(Fid(AFids, AKey)));
}

// Takes a number or a numeric text, as the replies may carry either. A fraction is cut toward
// zero, so 12.9 gives 12. A missing key or another type gives 0, which a caller cannot tell from a
// real zero.
int64_t JsonI(const TJson& AJO, const char* AKey) {
    const auto it = AJO.find(AKey);
    if (it == AJO.end()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number()) return static_cast<int64_t>(it->get<double>());
    if (it->is_string()) return kyobo::ReadInteger(kyobo::TrimBytes(it->get<std::string>()));
    return 0;
}

// The same rules as JsonI, with the fraction kept; is_number covers integers too, so one branch is
// enough for both.
double JsonD(const TJson& AJO, const char* AKey) {
    const auto it = AJO.find(AKey);
    if (it == AJO.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return kyobo::ReadNumber(kyobo::TrimBytes(it->get<std::string>()));
    return 0;
}

// An integer comes back as its digits, so 123 and "123" read alike. A fraction, a boolean or a
// null gives empty text, the same as a missing key.
std::string JsonS(const TJson& AJO, const char* AKey) {
    const auto it = AJO.find(AKey);
    if (it == AJO.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return {};
}

// A non-empty piece of a "|"-separated list.
bool IsPieceOf(const std::string& AText, const std::string& AList) {
    // The lists used here end in a bar, as "1|2|" does, which leaves an empty piece at the end. An
    // empty text must be refused, or it would count as listed.
    if (AText.empty()) return false;
    size_t start = 0;
    while (start <= AList.size()) {
        const size_t end = AList.find('|', start);
        const std::string piece =
            AList.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Whole pieces are compared, not parts of them: "1" is found in "1|2|" but would not be
        // found in "10|2|".
        if (!piece.empty() && piece == AText) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// A value out of range stops at the limit instead of wrapping: 3000000000 becomes 2147483647 and
// not a negative number.
int32_t ClampToInt32(int64_t AValue) {
    return static_cast<int32_t>(std::clamp<int64_t>(AValue, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- construction and binding ----

TOpenApiKyobo::TOpenApiKyobo(TOpenApiServerType AOpenApiServerType)
    : TOpenApiCore(TOpenApiType::oatKyobo, AOpenApiServerType) {}

TOpenApiKyobo::~TOpenApiKyobo() {
    // Freed without its deleter: at least nothing of the host calls into it any more.
    RunLogged("TOpenApiKyobo.Destroy", [this] { Detach(); });
}

void TOpenApiKyobo::LoadLib() {
    try {
        kyobo::TCustomCommAgent& host = CustomCommAgent();
        // This handler and the others set here hold a bare pointer to the session, so Detach has
        // to clear them before the session is gone.
        host.OnReceiveLogInYN = [this](const void*, int ALogInYN) { DoLogin(ALogInYN); };
        // The request and realtime managers take replies and records straight from the host.
        host.OnReceiveFidData = nullptr;
        // Set to null explicitly, so that a handler set here earlier does not get the same replies
        // a second time beside the managers.
        host.OnReceiveTrData = nullptr;
        host.OnReceiveRealData = nullptr;
        host.OnConnect = [this](const void*) { DoConnected(); };
        host.OnDisconnect = [this](const void*) { DoDisconnected(); };
        host.CommAgent();
        kyobo::TRealDataMan& real = kyobo::RealDataMan();
        real.OnRealDataEvent = [this](int AId, const TJson& AData) { DoRealData(AId, AData); };
        real.OnRealDataChekyeol = [this](const std::string& ACode, const kyobo::TChekyeol& ATick) {
            DoRealDataChekyeol(ACode, ATick);
        };
        real.OnHogaLinesChange = [this](const std::shared_ptr<THogaLines>& ABook) {
            // Posted as the broker delivered it: the dispatcher stamps no market status.
            OpenApiEvents().Post(this, TOpenApiEventType::etUpdate, ABook);
        };
        real.OnMarketStatusChanged = [this](TMarketStatusEx AStatus) { ProcessServerMarketStatus(AStatus); };
        real.OnRealDataOrderRequest = [this](const std::string& AAcct, const std::string& ACode,
                                             const TJson& AData) {
            DoRealDataOrderRequest(AAcct, ACode, AData);
        };
        // Reached only when nothing above threw. An exception is logged and goes no further, so a
        // caller learns of the failure from the flag and not from a throw.
        SetIsLibLoaded(true);
    } catch (const std::exception& e) {
        MyDebug().DebugOutput("교보증권|LoadLib|%s", {std::string(e.what())}, false, true,
                              {"교보", "Exception"});
    } catch (...) {
        MyDebug().DebugOutput("교보증권|LoadLib|%s", {std::string("unknown")}, false, true,
                              {"교보", "Exception"});
    }
}

// Looks for an existing request manager and does not ask for a new one; without a manager there
// can be no waiting order, hence zero.
size_t TOpenApiKyobo::InternalWaitingOrderCount() const {
    const auto* requests = ContextExisting<kyobo::TRequestMan>();
    return requests ? static_cast<size_t>(requests->WaitingOrderCount()) : 0;
}

void TOpenApiKyobo::Detach() {
    if (!IsLibLoaded()) return;
    // Lowered before the clean-up, so a second call, such as the destructor's after UnloadLib,
    // returns at the check above.
    SetIsLibLoaded(false);
    // Only what still exists: while the program ends, the host and the managers may be gone already.
    if (auto* host = ContextExisting<kyobo::TCustomCommAgent>()) {
        // These three are the host handlers that LoadLib bound to this session; the others it had
        // already set to null.
        host->OnReceiveLogInYN = nullptr;
        host->OnConnect = nullptr;
        host->OnDisconnect = nullptr;
    }
    if (auto* real = ContextExisting<kyobo::TRealDataMan>()) real->ClearHandlers();
    // The queued requests carry completions of this session.
    if (auto* requests = ContextExisting<kyobo::TRequestMan>()) requests->Clear();
}

void TOpenApiKyobo::UnloadLib() {
    RunLogged("TOpenApiKyobo.UnloadLib", [this] { Detach(); });
}

void TOpenApiKyobo::InitSupports() {
    TOpenApiCoreSupports& supports = TOpenApiCoreSupports::Instance();
    supports.SetVerifyAcctPwdSupported(true);
    supports.SetDepositCashQuerySupported(true);
}

void TOpenApiKyobo::InternalClearRequests() {
    RequestMan().Clear();
}

bool TOpenApiKyobo::ReportFailure(const char* AOperation, const TCustomRequest& ARequest,
                                  const std::string& AAcctNo) {
    // Returns true exactly when the request failed, after logging it and telling the user, so
    // callers use the call itself as the condition of their failure branch. A query that belongs
    // to no account passes an empty account number.
    if (!ARequest.IsFailed()) return false;
    MyDebug().DebugOutput("TOpenApiKyobo.%s|실패|%s|%s|%s",
                          {AOperation, AAcctNo, ARequest.RespErrorCode(), ARequest.RespMessage()}, false,
                          true, "교보");
    // Never the default account's words by default: a refresh of the account of the screen not in use
    // would fail on the screen in use.
    PostDisplayMainLog("", true, "[" + ARequest.RespErrorCode() + "] " + ARequest.RespMessage(), AAcctNo);
    return true;
}

// ---- login and connection ----

void TOpenApiKyobo::InternalRequestLogin(const TLoginInfo& ALoginInfo) {
    // Kept as a copy, since the parameter is the caller's and need not live until the broker's
    // login answer comes.
    FLoginInfo = ALoginInfo;
    kyobo::TCustomCommAgent& host = CustomCommAgent();
    host.CloseOpenApiNoticeWindow();
    // The login window is filled in automatically only when the option is set and all three texts
    // are present; otherwise Login below is the whole of it. A half-filled window would leave the
    // user to find out what is missing.
    if (ALoginInfo.IsAutoLoginByUI && !ALoginInfo.UserId.empty() && !ALoginInfo.UserPwd.empty() &&
        !ALoginInfo.CertPwd.empty())
        host.AutoLoginByUI(ALoginInfo.UserId, ALoginInfo.UserPwd, ALoginInfo.CertPwd);
    host.Login();
}

void TOpenApiKyobo::DoLogin(int ALogInYN) {
    RunLogged("TOpenApiKyobo.DoLogin", [&] {
        // The layer's one login rule: the flag 1 is a login, anything else is not.
        const openapi::TLoginResult result{ALogInYN == 1, 0, ""};
        // Read before the report goes out, so the handler gets the identity that belongs to this
        // answer. This happens for a refused login too, as the result carries the outcome
        // separately.
        FHTSLoginInfo = GetHTSLoginInfo();
        if (const auto& report = LoginResultEvent()) report(this, result, FHTSLoginInfo);
    });
}

THTSLoginInfo TOpenApiKyobo::GetHTSLoginInfo() {
    THTSLoginInfo info;
    // Without a host the texts stay empty; asking for the login information must not bring a host
    // into being.
    if (auto* host = ContextExisting<kyobo::TCustomCommAgent>()) {
        info.UserId = host->UserId();
        info.UserName = host->UserName();
    }
    return info;
}

void TOpenApiKyobo::DoConnected() {
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, TConnOpenApiStatus::oasConnected);
}

void TOpenApiKyobo::DoDisconnected() {
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, TConnOpenApiStatus::oasDisconnected);
}

// ---- accounts and the account password ----

std::string TOpenApiKyobo::GetAcctNoForDisp(const std::string& AAcctNo) const {
    // The display form is cut in groups of 4, 5 and 2: "12345678901" becomes "1234-56789-01". A
    // shorter text comes back unchanged, and characters after the eleventh are not shown.
    if (AAcctNo.size() < 11) return AAcctNo;
    return AAcctNo.substr(0, 4) + "-" + AAcctNo.substr(4, 5) + "-" + AAcctNo.substr(9, 2);
}

void TOpenApiKyobo::InternalLoadAccounts(TOpenApiSimpleEvent ADoneEvent) {
    TAccounts& accounts = Accounts();
    accounts.BeginUpdate();
    RunLogged("TOpenApiKyobo.InternalLoadAccounts", [&] {
        accounts.Clear();
        std::vector<std::string> numbers;
        // The numbers are collected first and the name of each is asked for in the loop, so an
        // account is added only when its number, name and display form are all set.
        CustomCommAgent().GetAccountList(&numbers);
        for (const std::string& number : numbers) {
            auto account = std::make_shared<TAccount>();
            account->AcctNo = number;
            account->AcctName = CustomCommAgent().GetAcctName(number);
            account->AcctNoForDisp = GetAcctNoForDisp(number);
            accounts.Add(account);
        }
    });
    // Stays outside the logged block: inside it, an exception from the loading would jump over it
    // and leave the update begun above open.
    accounts.EndUpdate();
    if (ADoneEvent) ADoneEvent(this);
}

void TOpenApiKyobo::InternalVerifyAcctPwd(const TAcctPwdInParams& AParamsIn,
                                          TOpenApiAcctPwdEvent ADoneEvent) {
    RequestMan().AddTRSAAAA000Q7_VerifyPwd(
        AParamsIn.AcctNo, AParamsIn.AcctPwd, AParamsIn.ShowCorrectPwdDialog, AParamsIn.ShowIncorrectPwdDialog,
        Completion<TCustomRequest&>(
            "VerifyAcctPwd",
            [this, acctNo = AParamsIn.AcctNo, done = std::move(ADoneEvent)](TCustomRequest& ARequest) {
                TAcctPwdOutParams out;
                // The parameters are echoed from the request itself. Should the request be of
                // another kind, the cast gives null and the answer keeps its defaults.
                if (auto* check = dynamic_cast<kyobo::TRequestTRSAAA000Q7*>(&ARequest)) {
                    out.InParams.AcctNo = check->AcctNo;
                    out.InParams.AcctPwd = check->AcctPwd;
                    out.InParams.ShowCorrectPwdDialog = check->ShowCorrectDialog;
                    out.InParams.ShowIncorrectPwdDialog = check->ShowIncorrectDiallog;
                    // Both conditions are needed: the broker's yes counts only on a request that
                    // did not fail.
                    out.IsVerified = check->IsPwdVerified && !check->IsFailed();
                    out.ErrCount = check->ErrorCount;
                }
                // A check without an answer is no verification; the user learns why.
                if (ReportFailure("VerifyAcctPwd", ARequest, acctNo))
                    out.ErrCode =
                        static_cast<int32_t>(kyobo::ReadInteger(kyobo::TrimBytes(ARequest.RespErrorCode())));
                // Called last and on both paths, so that the error code set on a failure is
                // already in the answer.
                if (done) done(this, out);
            }));
}

// ---- the stock master and quotes ----

openapi::TMarketType TOpenApiKyobo::MarketTypeOf(const TJson& AFids) {
    // The market text is looked at first, and field 7499 only when that text names neither market.
    // An ETF whose text says "거래소" is therefore filed under KOSPI and not under ETF.
    const std::string market = Fid(AFids, "6776");
    if (market == "거래소") return openapi::TMarketType::mtKospi;
    if (market == "코스닥") return openapi::TMarketType::mtKosdaq;
    if (IsPieceOf(Fid(AFids, "7499"), "1|2|")) return openapi::TMarketType::mtETF;
    return openapi::TMarketType::mtNone;
}

// Used for the master load and for single quotes alike. Each price listed here is overwritten, so
// a field missing from the reply does not keep its earlier value but takes what the reader gives
// for empty text.
void TOpenApiKyobo::FillPrices(TTradeItem& AItem, const TJson& AFids) {
    AItem.StdPrice = FidI(AFids, "24");
    AItem.OpenPrice = FidI(AFids, "17");
    AItem.PrevClosePrice = FidI(AFids, "13");
    AItem.CurrPrice = FidI(AFids, "4");
    AItem.ChRate = FidD(AFids, "6164");
    AItem.MedoHoga = FidI(AFids, "66");
    AItem.MesuHoga = FidI(AFids, "65");
    AItem.ULPrice = FidI(AFids, "26");
    AItem.DLPrice = FidI(AFids, "27");
    AItem.ChangeRate = FidD(AFids, "7");
    AItem.Change = FidI(AFids, "5");
    AItem.TradeVol = FidI(AFids, "14");
    AItem.TradeAmt = FidI(AFids, "16");
}

// Sets the name, the market and the flags besides the prices. A quote goes through here only for a
// stock new to the master; a known stock gets its prices alone and keeps its name and flags.
void TOpenApiKyobo::FillTradeItem(TTradeItem& AItem, const TJson& AFids) {
    AItem.Name = Fid(AFids, "2");
    AItem.MarketType = MarketTypeOf(AFids);
    FillPrices(AItem, AFids);
    AItem.IsPreferredStock = IsPieceOf(Fid(AFids, "7498"), "1|2|");
    const std::string admin = Fid(AFids, "806"), suspended = Fid(AFids, "804");
    // An empty text, "N" and "1" are the normal cases here, and any other value raises the flag.
    AItem.IsIssuesForAdminstration = !admin.empty() && !IsPieceOf(admin, "N|1|");
    // The normal values differ from the line above: "0" is normal here, while "1" means suspended.
    // The two lists must not be merged.
    AItem.IsSuspended = !suspended.empty() && !IsPieceOf(suspended, "N|0|");
}

void TOpenApiKyobo::InternalLoadTradeItems(TOpenApiSimpleEvent ADoneEvent) {
    RequestMan().AddFID1012(Completion<TCustomRequest&>(
        "LoadTradeItems", [this, done = std::move(ADoneEvent)](TCustomRequest& ARequest) {
            // Without an answer the master stays as it was.
            if (ReportFailure("LoadTradeItems", ARequest, "")) return;
            // The master is rebuilt before the done event, so whoever asked finds the new items
            // when called.
            ApplyTradeItems(ARequest.RespJO());
            if (done) done(this);
        }));
}

void TOpenApiKyobo::ApplyTradeItems(const TJson& AMaster) {
    TTradeItems& items = *TradeItems();
    items.BeginUpdate();
    RunLogged("TOpenApiKyobo.ApplyTradeItems", [&] {
        // The master is replaced, not merged: the stocks get new objects, and a pointer kept from
        // before goes on showing the old values.
        items.Clear();
        for (const auto& [code, fids] : AMaster.items()) {
            // Only a member that holds an object describes a stock; anything else in the reply is
            // passed over and does not end the load.
            if (!fids.is_object()) continue;
            auto item = std::make_shared<TTradeItem>();
            item->Code = code;
            FillTradeItem(*item, fids);
            items.Add(item);
        }
    });
    // Outside the logged block for the same reason as in InternalLoadAccounts: an exception while
    // filling must not jump over it.
    items.EndUpdate();
    MyDebug().DebugOutput("%s", {JsonToText(AMaster)}, false, true, "종목");
}

// A failed quote goes neither to the log nor to the user's main log from here, unlike the account
// queries, which pass through ReportFailure.
void TOpenApiKyobo::InternalRequestSise(const std::string& AItemCode, TOpenApiSimpleEvent ADoneEvent) {
    RequestMan().AddFID1000(
        AItemCode,
        Completion<TCustomRequest&>(
            "RequestSise", [this, code = AItemCode, done = std::move(ADoneEvent)](TCustomRequest& ARequest) {
                // A stock the broker does not answer for leaves the master as it was; its caller still
                // hears back, as a registration of its ticks waits on this answer.
                if (!ARequest.IsFailed()) ApplyQuote(code, ARequest.RespJO());
                if (done) done(this);
            }));
}

// Puts the broker's time of day on today's date. "90512" is padded to "090512" and read as
// 9:05:12, which is 32712 / 86400 of a day. A text that is no valid time gives the present moment,
// so callers never get an empty time.
TDateTime TOpenApiKyobo::BrokerTime(const std::string& AText) {
    std::string text = AText;
    if (text.size() == 5) text = "0" + text;
    double time = 0;
    if (!kyobo::TUtils::TryTimeOfDay(text, time)) time = TimeOf(Now());
    return Today() + time;
}

void TOpenApiKyobo::ApplyQuote(const std::string& AItemCode, const TJson& AFids) {
    TTradeItems& items = *TradeItems();
    // The search uses the code that was asked for. Only when it is unknown does the code in the
    // reply's field 1 count, and a reply without one adds nothing to the master.
    std::shared_ptr<TTradeItem> item = items.Find(AItemCode);
    if (!item) {
        const std::string code = Fid(AFids, "1");
        if (code.empty()) return;
        item = std::make_shared<TTradeItem>();
        item->Code = code;
        FillTradeItem(*item, AFids);
        // Added with its name already filled in, since the two name checks below pass that name on
        // to the holdings and the unfilled orders.
        items.Add(item);
        // Holdings and unfilled orders that came before the name was known get it now.
        kyobo::Jangos().CheckStockName(item->Code, item->Name);
        kyobo::Miches().CheckStockName(item->Code, item->Name);
    }
    // For a stock just added this repeats the prices FillTradeItem has set; for a known stock it
    // is the place where they change.
    FillPrices(*item, AFids);
    item->HighPrice = FidI(AFids, "18");
    item->LowPrice = FidI(AFids, "19");
    item->CheTime = BrokerTime(Fid(AFids, "12"));
    // Marks these trade values as taken from a query reply, in contrast to those of a realtime
    // tick.
    item->IsCheFromTR = true;
    // Comes after the last price field and before Updated, so that what is announced is the
    // complete quote and not a mixture of old and new values.
    item->UpdateCheItem();
    items.Updated(item);

    const std::shared_ptr<THogaLines> book = HogaMan().HogaLines(item->Code);
    // A stock without an order book has its prices updated by now; only the book part below is
    // skipped.
    if (!book) return;
    book->Data.ItemCode = item->Code;
    book->Data.TimeStamp = Now();
    book->Data.TotalVolSell = FidI(AFids, "560");
    book->Data.TotalVolChangeSell = FidI(AFids, "562");
    book->Data.TotalVolBuy = FidI(AFids, "561");
    book->Data.TotalVolChangeBuy = FidI(AFids, "563");
    book->Data.Time = BrokerTime(Fid(AFids, "12"));
    // Four blocks of ten fields hold the book: sell prices from 500, buy prices from 510, sell
    // volumes from 520 and buy volumes from 530. Level 3 reads 503, 513, 523 and 533. The limit of
    // 10 matters even for a longer book, as an eleventh sell price would read 510, which is the
    // first buy price.
    for (int i = 0; i < book->MaxHogaLines() && i < 10; ++i) {
        const std::string sellPrice = std::to_string(500 + i), sellVol = std::to_string(520 + i);
        const std::string buyPrice = std::to_string(510 + i), buyVol = std::to_string(530 + i);
        book->Update(THogaLineType::htSell, i, FidI(AFids, sellPrice.c_str()), 0,
                     FidI(AFids, sellVol.c_str()), 0);
        book->Update(THogaLineType::htBuy, i, FidI(AFids, buyPrice.c_str()), 0, FidI(AFids, buyVol.c_str()),
                     0);
    }
    // Set before the book is passed on, so that whoever handles it sees where it came from.
    book->SetIsFromTR(true);
    ProcessHogaLines(book);
}

// ---- account queries ----

TMoneyType TOpenApiKyobo::MicheMoneyType(const std::string& AText) {
    // Unfilled orders and holdings use different code lists, so this method and JangoMoneyType are
    // not interchangeable: "03" is credit here and cash there, while "22" is cash here and credit
    // there.
    for (const char* code : {"01", "11", "03", "09", "33", "99"})
        if (SameTextAscii(AText, code)) return TMoneyType::mCredit;
    return TMoneyType::mCash;
}

TMoneyType TOpenApiKyobo::JangoMoneyType(const std::string& AText) {
    // Any other code, an empty one included, counts as cash. The result is part of the key a
    // holding is found by in ApplyJangos, so a change here changes which rows match.
    return AText == "01" || AText == "22" ? TMoneyType::mCredit : TMoneyType::mCash;
}

TDateTime TOpenApiKyobo::LoanDateOf(const std::string& AText) {
    // Zero stands for "no loan date" and is the answer for any text that is not eight digits. The
    // digits are checked before the conversion, as std::stoi throws on a text without a number.
    if (AText.size() != 8) return 0;
    for (char c : AText)
        if (c < '0' || c > '9') return 0;
    const int y = std::stoi(AText.substr(0, 4)), m = std::stoi(AText.substr(4, 2)),
              d = std::stoi(AText.substr(6, 2));
    // Catches filler such as "00000000", whose month is 0. "20240315" passes as year 2024, month 3
    // and day 15.
    if (m < 1 || m > 12 || d < 1 || d > 31) return 0;
    return EncodeDateTime(y, m, d);
}

void TOpenApiKyobo::InternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                         TAskPriority) {
    // Copied because the replies come after this method has returned. The password is read once
    // and used for both queries, so the two go out with the same one.
    const std::string acct = AAcctNo, pwd = Accounts().GetAcctPwd(AAcctNo);
    RequestMan().AddTRSACA314Q1AccInfo(
        acct, pwd,
        Completion<TCustomRequest&>("RequestJango.AccInfo", [this, acct, pwd, done = std::move(ADoneEvent)](
                                                                TCustomRequest& ARequest) mutable {
            // The holdings are asked for only after the deposit: a failure leaves them as they were,
            // and whoever asked still hears back, as after a failed holdings query.
            if (ReportFailure("RequestJango", ARequest, acct)) {
                AnswerJango(acct, done);
                return;
            }
            const TJson& jo = ARequest.RespJO();
            // The deposit figures are stored before the holdings are asked for, because
            // ApplyJangos adds Dpo_D2 into the total assets.
            JangoItems(acct).Summary.Dpo = JsonI(jo, "dprv");
            JangoItems(acct).Summary.Dpo_D2 = JsonI(jo, "n2dy_dprv");
            const int64_t cash = JsonI(jo, "oder_able_cash_amt");
            // The second figure is twice the orderable cash: 1000000 is passed on as 1000000 and
            // 2000000.
            SetAccountDeposit(acct, TDepositInfo::Create(cash, 2 * cash));
            // The done event is moved into this inner completion only now, after the failure
            // branch, which still needs it. The outer lambda is mutable to allow that move.
            RequestMan().AddTRSACA609Q1Jango(
                acct, pwd, "0", "", "", "", "", "",
                Completion<TCustomRequest&>("RequestJango",
                                            [this, acct, done = std::move(done)](TCustomRequest& AJango) {
                                                if (!ReportFailure("RequestJango", AJango, acct))
                                                    ApplyJangos(acct);
                                                AnswerJango(acct, done);
                                            }));
        }));
}

// A failed query leaves the holdings as they were; its caller hears back either way (a screen's busy
// flag, a refresh chained on the answer).
void TOpenApiKyobo::AnswerJango(const std::string& AAcctNo, const TOpenApiSimpleEvent& ADoneEvent) {
    // The caller's event runs before the list-loaded notice is posted; the unfilled orders keep
    // the same order of steps.
    if (ADoneEvent) ADoneEvent(this);
    PostListLoaded(AAcctNo, TAccountList::alJango);
}

void TOpenApiKyobo::ApplyJangos(const std::string& AAcctNo) {
    TJangoItems& set = JangoItems(AAcctNo);
    // Rows found in this pass get this stamp, and rows with an earlier one are removed at the end.
    // That works because a later pass gets a later stamp.
    const TDateTime stamp = FPasses.Next();
    const std::string& acct = AAcctNo;
    int i = -1;
    for (const auto& jango : kyobo::Jangos().List()) {
        // Counted before the row can be skipped, so SeqNo is the row's place in the broker's list
        // and may have gaps.
        ++i;
        if (jango->StockCode.empty()) continue;
        const TMoneyType money = JangoMoneyType(jango->MoneyTypeText);
        const TDateTime loanDate = LoanDateOf(jango->LoanDateText);
        // The key joins stock, money type and loan date, so the same stock held in cash and on
        // credit makes two rows, and so do two loans of different dates.
        std::shared_ptr<TJangoItem> item = set.Find(KeyForJango(jango->StockCode, money, loanDate));
        const bool isNew = !item;
        if (isNew) item = std::make_shared<TJangoItem>();
        // Taken before the first field is overwritten. The item is changed in place, so without
        // this copy there would be nothing left to compare the new values with.
        const TJangoItem before = *item;
        const std::shared_ptr<TTradeItem> stock = TradeItems()->Find(jango->StockCode);
        item->FullUserId = FullUserId();
        item->AcctNo = acct;
        item->ItemCode = jango->StockCode;
        // The master's name goes first; the name in the broker's row serves a stock the master
        // does not know yet.
        item->ItemName = stock ? stock->Name : jango->StockName;
        item->StdPrice = stock ? stock->StdPrice : 0;
        item->MesuPrice = jango->BuyUPrice;
        item->CurrPrice = jango->CurrPrice;
        item->SetTotalQty(jango->TotalQty);
        item->SetMedoQty(jango->AvailQty);
        item->MesuAmt = jango->TotalBuyPriceByChekyeol;
        item->EvalAmt = jango->EvalAmt;
        item->PLChange = jango->PLChange;
        item->PLRate = jango->PLRate;
        // The summary is recomputed only after the loop, so the weight is based on the total it
        // holds on entry.
        const int64_t total = set.Summary.TotalAssetAmt;
        // The holding's share in percent: 250000 out of 1000000 gives 25. A zero total gives 0, as
        // the division would have no meaning.
        item->WTRate = total != 0 ? static_cast<double>(item->EvalAmt) / static_cast<double>(total) * 100 : 0;
        item->FeeAmt = jango->FeeAmt;
        item->TaxAmt = jango->TaxAmt;
        item->TaxAndFeeAmt = jango->TaxtAndFeeAmt;
        item->MoneyType = money;
        item->LoanDate = loanDate;
        // For a stock missing from the master, an existing row keeps the change figures it had.
        if (stock) {
            item->Change = stock->Change;
            item->ChangeRate = stock->ChangeRate;
        }
        item->LocalTimeStamp = stamp;
        item->SeqNo = i;
        // A quantity of zero means nothing is held any more: a known row is taken out, and a new
        // one is never added.
        if (item->TotalQty() == 0) {
            if (!isNew) set.Remove(item);
        } else if (isNew) {
            set.Add(item);
            // The quote puts the stock into the master, where its name and base price can be found
            // on the next pass. Nobody waits for this answer, hence the empty event.
            if (!stock || stock->Name.empty()) RequestSise(item->ItemCode, nullptr);
        } else {
            // Runs on the row after its new values are set and before Updated announces it;
            // SameHolding compares those values with the copy made before the overwrite.
            KeepShownUntilTheRoundShows(AAcctNo, set, item, before, item->SameHolding(before));
            UpdateCheItemOfJangoItem(item);
            set.Updated(item);
        }
    }
    // A row that did not get this pass's stamp was not in the broker's list, so it is no longer
    // held.
    for (const auto& item : set.List())
        if (item->LocalTimeStamp < stamp) set.Remove(item);
    MyDebug().DebugOutput("잔고|%s", {set.ToJson()}, false, true, "교보");
    // The totals are taken after the additions and removals, so they cover exactly the rows that
    // remain.
    set.Summary.TotalMesuAmt = set.TotalBuyAmtCalc();
    set.Summary.TotalEvalAmt = set.TotalEvalAmtCalc();
    set.Summary.TotalCreditAmt = set.TotalCreditBuyAmtCalc();
    // Uses the two totals just computed and the deposit stored by the earlier query: 1000000 +
    // 500000 - 200000 gives 1300000. It has to stay below them.
    set.Summary.TotalAssetAmt = set.Summary.Dpo_D2 + set.Summary.TotalEvalAmt - set.Summary.TotalCreditAmt;
    // The summary is of the account asked about, as its holdings are.
    set.Summary.AcctNo = acct;
    MyDebug().DebugOutput("잔고|요약|%s",
                          {JsonToText(TJson{{"AcctNo", set.Summary.AcctNo},
                                            {"Dpo", set.Summary.Dpo},
                                            {"Dpo_D2", set.Summary.Dpo_D2},
                                            {"TotalEvalAmt", set.Summary.TotalEvalAmt},
                                            {"TotalMesuAmt", set.Summary.TotalMesuAmt},
                                            {"TotalAssetAmt", set.Summary.TotalAssetAmt},
                                            {"TotalCreditAmt", set.Summary.TotalCreditAmt}})},
                          false, true, "잔고_요약");
}

void TOpenApiKyobo::InternalRequestMiche(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                         TAskPriority) {
    // Captured by the completion, so that the reply is applied to the account asked about even if
    // another one is shown by then.
    const std::string acct = AAcctNo;
    RequestMan().AddTRSACA073Q2Miche(
        acct, Accounts().GetAcctPwd(acct), "0", "",
        Completion<TCustomRequest&>("RequestMiche",
                                    [this, acct, done = std::move(ADoneEvent)](TCustomRequest& ARequest) {
                                        // A failure leaves the list as it was; the caller hears back.
                                        if (!ReportFailure("RequestMiche", ARequest, acct)) ApplyMiches(acct);
                                        if (done) done(this);
                                        // Posted on success and failure alike, so that a screen
                                        // waiting for the list does not wait forever.
                                        PostListLoaded(acct, TAccountList::alMiche);
                                    }));
}

TOrderContractType TOpenApiKyobo::ContractTypeOf(int AJangTimeGb, const std::string& ABidPriceCode,
                                                 int ACondType) {
    return kyobo::OrderContractTypeOf(AJangTimeGb, ABidPriceCode, ACondType);
}

void TOpenApiKyobo::ApplyMiches(const std::string& AAcctNo) {
    TMicheItems& set = MicheItems(AAcctNo);
    // The same stamp scheme as in ApplyJangos: what is found now is marked, and the rest goes at
    // the end.
    const TDateTime stamp = FPasses.Next();
    const std::string& acct = AAcctNo;
    int i = -1;
    for (const auto& miche : kyobo::Miches().List()) {
        ++i;
        int64_t orderNo = 0;
        // The item holds its number as a 32-bit integer, so a text that is no number, a zero or
        // anything above INT32_MAX cannot be stored. Such a row is skipped without an error and
        // the loop goes on.
        if (!kyobo::TryReadInteger(kyobo::TrimBytes(miche->OrderNo), orderNo) || orderNo <= 0 ||
            orderNo > INT32_MAX)
            continue;
        // The key is rebuilt from the number and not taken from the broker's text, so the way that
        // text is padded does not matter.
        std::shared_ptr<TMicheItem> item = set.Find(std::to_string(orderNo));
        const bool isNew = !item;
        if (isNew) item = std::make_shared<TMicheItem>();
        const TMicheItem before = *item;
        item->FullUserId = FullUserId();
        item->AcctNo = acct;
        item->ItemCode = miche->StockCode;
        item->ItemName = TradeItemName(miche->StockCode);
        // A plain cast between two enums: it holds only as long as both give the order kinds the
        // same numbers.
        item->OrderType = static_cast<openapi::TOrderType>(miche->OrderType);
        item->OrderNo = static_cast<int32_t>(orderNo);
        item->OrderQty = miche->OrdQty;
        item->OrderPrice = miche->OrdUPrice;
        item->CheQty = miche->CheQty;
        item->ChePrice = miche->CheUPrice;
        // Must stay above the next line: once the new quantity is stored, the comparison would
        // find no difference. For a new item the old value is the default one.
        item->IsMicheQtyChanged = miche->MicheQty != item->MicheQty;
        item->MicheQty = miche->MicheQty;
        // A new order has no original one: the broker's zeros say so, and the grid shows nothing then.
        int64_t orgOrderNo = 0;
        item->OrgOrderNo =
            kyobo::TryReadInteger(kyobo::TrimBytes(miche->OrgOrderNo), orgOrderNo) && orgOrderNo > 0
                ? std::to_string(orgOrderNo)
                : std::string();
        item->OrderTime = BrokerTime(miche->OrdTimeText);
        item->OrderContractType = ContractTypeOf(miche->JangTimeGB, miche->BidPriceCode, miche->CondType);
        item->MoneyType = MicheMoneyType(miche->MoneyTypeText);
        item->LocalTimeStamp = stamp;
        item->SeqNo = i;
        if (isNew) {
            set.Add(item);
            // The master has no name for this stock, so a quote is asked for to bring the stock
            // in; the row itself is already in the list.
            if (item->ItemName.empty()) RequestSise(item->ItemCode, nullptr);
        } else {
            // The known item is kept and changed in place, so pointers to it stay good; SameOrder
            // gets the copy from before the change.
            KeepShownUntilTheRoundShows(AAcctNo, set, item, before, item->SameOrder(before));
            set.Updated(item);
        }
    }
    // An order without this pass's stamp is not among the broker's unfilled orders any more, so
    // its row goes.
    for (const auto& item : set.List())
        if (item->LocalTimeStamp < stamp) set.Remove(item);
    MyDebug().DebugOutput("미체결|%s", {set.ToJson()}, false, true, "교보");
}

void TOpenApiKyobo::InternalRequestTodaySummary(TOpenApiSimpleEvent ADoneEvent) {
    // Fixed at the moment of asking. If the default account changes before the reply comes, the
    // figures still go to the account they belong to.
    const std::string acct = Accounts().DefaultAcctNo();
    // The query takes a first and a last day; passing today for both makes it a period of one day.
    RequestMan().AddTRSACZ118Q1(
        acct, Accounts().GetAcctPwd(acct), Today(), Today(),
        Completion<TCustomRequest&>("RequestTodaySummary",
                                    [this, acct, done = std::move(ADoneEvent)](TCustomRequest& ARequest) {
                                        // A failure leaves the figures as they were; whoever asked
                                        // still hears back.
                                        if (ReportFailure("RequestTodaySummary", ARequest, acct)) {
                                            if (done) done(this);
                                            return;
                                        }
                                        const TJson& jo = ARequest.RespJO();
                                        // The holdings summary of the account it asked about.
                                        JangoItems(acct).Summary.PLChange = JsonI(jo, "slby_earn");
                                        JangoItems(acct).Summary.PLRate = JsonD(jo, "slby_bnrt");
                                        TTodaySummaryItem& today = *TodaySummaryItem();
                                        today.TradeDate = Today();
                                        today.TradeSummary.PLChange = JsonI(jo, "rlzt_prls_tamt");
                                        today.TradeSummary.PLRate = JsonD(jo, "slby_bnrt");
                                        // Fee and tax are not read separately from this reply:
                                        // both are set to zero, and their sum goes into
                                        // TotalFeeTaxAmt.
                                        today.TradeSummary.FeeAmt = 0;
                                        today.TradeSummary.TaxAmt = 0;
                                        today.TradeSummary.TotalFeeTaxAmt = JsonI(jo, "xpen_tamt");
                                        if (done) done(this);
                                    }));
}

void TOpenApiKyobo::InternalRequestUserPLRate(const TUserPLRateReq& AReq, TOpenApiSimpleEvent ADoneEvent) {
    // The same query as for today's summary, with the period taken from the request. The account
    // is fixed here for the reply, as it is there.
    const std::string acct = Accounts().DefaultAcctNo();
    RequestMan().AddTRSACZ118Q1(
        acct, Accounts().DefaultAcctPwd(), AReq.BeginDate, AReq.EndDate,
        Completion<TCustomRequest&>(
            "RequestUserPLRate", [this, AReq, acct, done = std::move(ADoneEvent)](TCustomRequest& ARequest) {
                if (ReportFailure("RequestUserPLRate", ARequest, acct)) {
                    // The event runs although nothing was stored, so the caller finds the earlier
                    // figures unchanged.
                    if (done) done(this);
                    return;
                }
                const TJson& jo = ARequest.RespJO();
                // A reference to the stored summary picked by the request and the account, so the
                // assignments below change it directly.
                TPLRateSummaryItem& summary = PLRateSummaryOf(AReq, acct);
                summary.PLChange = JsonI(jo, "rlzt_prls_tamt");
                summary.PLRate = JsonD(jo, "slby_bnrt");
                summary.FeeAmt = 0;
                summary.TaxAmt = 0;
                summary.TotalFeeTaxAmt = JsonI(jo, "xpen_tamt");
                if (done) done(this);
            }));
}

void TOpenApiKyobo::InternalRequestTodayOrderItems(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                                   TAskPriority) {
    RequestMan().AddTRSACA073Q2TodayTrade(
        AAcctNo, Accounts().GetAcctPwd(AAcctNo), "", "",
        Completion<TCustomRequest&>("RequestTodayOrderItems", [this, AAcctNo, done = std::move(ADoneEvent)](
                                                                  TCustomRequest& ARequest) {
            // A failed query is not an empty day: the set keeps its rows.
            if (ReportFailure("RequestTodayOrderItems", ARequest, AAcctNo)) {
                // Here a null sender marks the failure, where the other account queries pass the
                // session either way. A caller must not use the sender without a check.
                if (done) done(nullptr);
                return;
            }
            // The request fills the day's orders into the account's set itself. One of another
            // kind would leave the set alone, and the event below would still run.
            if (auto* today = dynamic_cast<kyobo::TRequestTRSACA073Q2TodayTrade*>(&ARequest))
                today->FillTodayOrders(TodayOrderItems(AAcctNo), this);
            if (done) done(this);
        }));
}

// ---- orders ----

TOpenApiKyobo::TOrderElements TOpenApiKyobo::OrderElements(TOrderContractType AType) {
    return kyobo::OrderElementsOf(AType);
}

void TOpenApiKyobo::InternalRequestOrder(const TOrderParams& AOrderParams,
                                         TOpenApiRequestOrderEvent ADoneEvent) {
    using openapi::TOrderType;
    const TOrderElements e = OrderElements(AOrderParams.OrderContractType);
    const int kind = static_cast<int>(AOrderParams.OrderType);
    const std::string& acct = AOrderParams.AcctNo;
    const std::string pwd = Accounts().GetAcctPwd(acct);
    // Zero means that no earlier order is referred to, and it must reach the broker as empty text
    // and not as "0".
    const std::string target =
        AOrderParams.ModCancelOrderNo ? std::to_string(AOrderParams.ModCancelOrderNo) : "";

    // With the DMA route on, this branch handles the whole order and returns at its end, so the
    // ordinary route below cannot send it a second time.
    if (TOpenApiCommon::Instance().IsDMASupported()) {
        // The event is copied and not moved, because the branch without a DMA request still has to
        // call the original.
        auto answer = Completion<TCustomRequest&>(
            "RequestOrder.DMA", [this, done = ADoneEvent](TCustomRequest& ARequest) {
                TRequestOrderRespParams resp;
                // Both tests are needed: a request that did not fail may still carry an error
                // code, and that is no success. The outcome is set to accepted only together with
                // this flag.
                resp.IsSuccess = ARequest.RespErrorCode().empty() && !ARequest.IsFailed();
                if (resp.IsSuccess) resp.Outcome = TOrderOutcome::ooAccepted;
                resp.Msg = ARequest.RespMessage();
                resp.ErrorMsg = ARequest.RespMessage();
                resp.ErrorCodeText = ARequest.RespErrorCode();
                resp.ErrorCode =
                    static_cast<int32_t>(kyobo::ReadInteger(kyobo::TrimBytes(resp.ErrorCodeText)));
                resp.ErrorMsg2 = ARequest.RespSplMsg();
                if (done) done(this, resp);
            });
        if (AOrderParams.OrderType == TOrderType::otSell) {
            RequestMan().AddTRTSTW00001(std::move(answer));
        } else if (AOrderParams.OrderType == TOrderType::otBuy) {
            RequestMan().AddTRTSTW00002(std::move(answer));
        } else {
            // The route has no modification or cancellation: the order screen still gets an answer.
            TRequestOrderRespParams resp;
            resp.ErrorCode = -1;
            resp.ErrorMsg = kDmaNotServed;
            resp.Msg = kDmaNotServed;
            if (ADoneEvent) ADoneEvent(this, resp);
        }
        // Leaves on each of the three branches, whether a request was queued or the refusal was
        // answered directly.
        return;
    }

    const bool credit = AOrderParams.MoneyType == TMoneyType::mCredit;
    // A credit sale gets "33" and a credit purchase "03", while a modification or cancellation
    // gets no type. The values are worked out for cash orders too; the credit flag goes along with
    // them to tell the two apart.
    const std::string creditType = AOrderParams.OrderType == TOrderType::otSell  ? "33"
                                   : AOrderParams.OrderType == TOrderType::otBuy ? "03"
                                                                                 : "";
    const int creditCode = AOrderParams.OrderType == TOrderType::otSell ? 2 : 0;
    // A loan date of zero means there is none and becomes empty text, as formatting it would
    // produce a date that nobody entered.
    const std::string loanDate = AOrderParams.LoanDate > 0 ? FormatTradeDate(AOrderParams.LoanDate) : "";
    RequestMan().AddOrder(
        acct, pwd, AOrderParams.ItemCode, kind, e.JangTimeGb, e.BidPriceCode, e.CondType,
        ClampToInt32(AOrderParams.OrderQty), ClampToInt32(AOrderParams.OrderPrice), target,
        AOrderParams.ExtraJsonText, credit, creditType, creditCode, loanDate,
        Completion<TCustomRequest&>("RequestOrder", [this,
                                                     done = std::move(ADoneEvent)](TCustomRequest& ARequest) {
            const TJson& jo = ARequest.RespJO();
            TRequestOrderRespParams resp;
            // The message comes from the reply's own text, while ErrorMsg below comes from the
            // request, so the two can differ or one of them can be empty.
            resp.Msg = JsonS(jo, "Msg");
            resp.ErrorCodeText = ARequest.RespErrorCode();
            resp.ErrorCode = static_cast<int32_t>(kyobo::ReadInteger(kyobo::TrimBytes(resp.ErrorCodeText)));
            resp.ErrorMsg = ARequest.RespMessage();
            resp.ErrorMsg2 = ARequest.RespSplMsg();
            // Null when the request is no order request; the two checks on the sending are then
            // skipped and the reply alone decides.
            const auto* order = dynamic_cast<const kyobo::TCustomOrderRequest*>(&ARequest);
            // Zero stands for "no number given", which the acceptance check below refuses.
            const int64_t orderNo = jo.contains("on") ? JsonI(jo, "on") : 0;
            // Tested first, since a lost answer also looks like a failure. Reported as a refusal,
            // it could lead the user to send an order again that is already live.
            if (order && order->OutcomeUnknown()) {
                // Sent, and its answer lost with the connection or never come.
                SetOrderOutcomeUnknown(resp);
            } else if (order && order->NotSent()) {
                // The order never left, so unlike the case above it cannot be live at the broker.
                SetOrderNotSent(resp);
            } else if (!ARequest.IsFailed() && JsonS(jo, "ErrorCode").empty()) {
                // The broker took it without an error: accepted with a readable number, else it may be
                // live under a number nobody read (a truncated or garbled reply).
                if (orderNo > 0 && orderNo <= INT32_MAX)
                    SetOrderAccepted(resp, static_cast<int32_t>(orderNo));
                else
                    SetOrderOutcomeUnknown(resp);
            }
            // Gives the user some text when the request has no message of its own. It comes after
            // the outcome is settled, because it depends on IsSuccess.
            if (!resp.IsSuccess && resp.ErrorMsg.empty()) resp.ErrorMsg = resp.Msg;
            if (done) done(this, resp);
        }));
}

// ---- realtime data ----

void TOpenApiKyobo::InternalRegisterRealTimeData(TRealTimeDataType AType) {
    // A type already registered is left alone, so repeated calls do not register the same records
    // with the host again.
    if (IsRegisteredRealTiemData(AType)) return;
    kyobo::TCustomCommAgent& host = CustomCommAgent();
    if (AType == TRealTimeDataType::rtMarketStatus) {
        host.RegisterS31(true);
    } else if (AType == TRealTimeDataType::rtOrder) {
        // Orders need three registrations with the host, but they are kept under one type, which
        // the check at the top tests as a whole.
        host.RegisterS40(true);
        host.RegisterS42(true);
        host.RegisterS43(true);
    }
    SetRealTimeDataRegistered(AType, true);
}

void TOpenApiKyobo::InternalRegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                                 bool) {
    // The order book is registered at once. Ticks have to wait for the quote, because
    // DoRealDataChekyeol drops a tick whose stock is not in the master. The quote answers after a
    // failure too, so the registration below is not lost with it.
    if (AType == TRealTimeItemDataType::rtiHoga) {
        CustomCommAgent().RegisterStockS01_Hoga(AItemCode);
        return;
    }
    // The ticks follow the quote, so that the stock is in the master when they come.
    RequestSise(AItemCode,
                [code = AItemCode](const void*) { CustomCommAgent().RegisterStockS00_Chekyeol(code); });
}

void TOpenApiKyobo::RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                               bool) {
    // Registers without asking for a quote first, so ticks get through only if the stock is in the
    // master already.
    if (AType == TRealTimeItemDataType::rtiHoga)
        CustomCommAgent().RegisterStockS01_Hoga(AItemCode);
    else
        CustomCommAgent().RegisterStockS00_Chekyeol(AItemCode);
}

void TOpenApiKyobo::InternalRequestCloseCheItem(int) {
    // No query goes to the broker from here; posting the event is the whole answer.
    PostSimpleEvent(74, false);
}

void TOpenApiKyobo::DoRealDataChekyeol(const std::string& AItemCode, const kyobo::TChekyeol& AChekyeol) {
    RunLogged("TOpenApiKyobo.DoRealDataChekyeol", [&] {
        const std::shared_ptr<TTradeItem> stock = TradeItems()->Find(AItemCode);
        // The tick lacks the name, the base price and the price limits that are taken from the
        // master below, so without the stock no complete item can be built.
        if (!stock) return;
        const auto price = BrokerPrice(AChekyeol.Price.ValueI);
        const auto volume = BrokerVolume(AChekyeol.CVolume.ValueI);
        // Checked although both are in range: a broken field must never show as a wrapped amount.
        const auto amount =
            price && volume ? CheckedAmount(AChekyeol.CVolume.ValueI, AChekyeol.Price.ValueI) : std::nullopt;
        // One unreadable value drops the whole tick, so no part of it reaches ProcessCheItem. With
        // a price of 70000 and a volume of 10 the amount is 700000 and the tick goes on.
        if (!price || !volume || !amount) {
            MyDebug().DebugOutput("교보|체결|읽을 수 없는 값|%s", {AItemCode}, false, true, "증권사");
            return;
        }
        TCheItem che;
        che.ItemCode = AItemCode;
        che.ItemName = stock->Name;
        che.CurrPrice = AChekyeol.Price.ValueI;
        che.StdPrice = stock->StdPrice;
        che.CheTime = AChekyeol.CheDateTime();
        che.Change = AChekyeol.Change.ValueI;
        che.ChangeRate = AChekyeol.Drate.ValueD;
        che.OpenPrice = AChekyeol.Open.ValueI;
        che.HighPrice = AChekyeol.High.ValueI;
        che.LowPrice = AChekyeol.Low.ValueI;
        che.ULPrice = stock->ULPrice;
        che.DLPrice = stock->DLPrice;
        che.CVolume = AChekyeol.CVolume.ValueI;
        // The amount of this execution, not the day's.
        che.CVolAmt = *amount;
        che.CPRate = AChekyeol.CPower.ValueD;
        // A side that is neither buy nor sell is kept as none; the tick still counts with its
        // price and volume.
        che.CheType = AChekyeol.CGubun == kyobo::TChekyeolGb::cgBuy    ? TCheType::ctBuy
                      : AChekyeol.CGubun == kyobo::TChekyeolGb::cgSell ? TCheType::ctSell
                                                                       : TCheType::ctNone;
        che.Volume = AChekyeol.Volume;
        che.TradeAmt = AChekyeol.Value;
        // The closing price comes from the stock's separate closing item, not from the tick, so it
        // stays the same while ticks come in.
        che.DayClosePrice = stock->CloseCheItem.CurrPrice;
        che.LocalTimeStamp = Now();
        ProcessCheItem(che);
    });
}

void TOpenApiKyobo::DoRealData(int AEventId, const TJson& AData) {
    RunLogged("TOpenApiKyobo.DoRealData", [&] {
        MyDebug().DebugOutput("DoRealData|EventId=%d|%s", {AEventId, JsonToText(AData)}, true);
        switch (AEventId) {
            case 10:
            case 12:
            case 14:
            case 16:
            case 18:
                // Three cases: a user's account refreshes that account, an empty text still asks
                // for a refresh without naming one, and no value at all means the notice belongs
                // to somebody else and is ignored.
                if (const auto account = NoticeAccount(AData)) ScheduleAccountRefresh(*account);
                break;
            default:
                break;
        }
    });
}

std::optional<std::string> TOpenApiKyobo::NoticeAccount(const TJson& AData) {
    // The notices carry the account as the broker writes it, which may lead with more than the number:
    // the user's account it ends with. A notice that names none is of no account in particular (empty);
    // one of an account not the user's is nobody's here.
    const std::string text = AData.is_object() ? TrimText(JsonS(AData, "an")) : std::string();
    // Comes before the search: UsersAccountOf also gives empty text for "not found", and the two
    // cases must have different results.
    if (text.empty()) return std::string();
    if (std::string account = UsersAccountOf(text); !account.empty()) return account;
    MyDebug().DebugOutput("DoRealData|다른 계좌|%s", {text}, false, true, "교보");
    return std::nullopt;
}

std::string TOpenApiKyobo::UsersAccountOf(const std::string& AAcctText) {
    for (const auto& account : Accounts().List()) {
        // The length test also protects the subtraction below, which is unsigned and would wrap to
        // a huge position if the text were shorter than the account number.
        if (!account || account->AcctNo.empty() || AAcctText.size() < account->AcctNo.size()) continue;
        // Compares the end of the text: "00112345678901" belongs to account "12345678901". The
        // first match in the list's order wins.
        if (AAcctText.compare(AAcctText.size() - account->AcctNo.size(), account->AcctNo.size(),
                              account->AcctNo) == 0)
            return account->AcctNo;
    }
    return {};
}

// Reads the letter of the order itself and that of its original order. An empty or unknown letter
// gives none and does not reject the notice.
openapi::TOrderType TOpenApiKyobo::OrderTypeOfLetter(const std::string& ALetter) {
    if (SameTextAscii(ALetter, "s")) return openapi::TOrderType::otSell;
    if (SameTextAscii(ALetter, "b")) return openapi::TOrderType::otBuy;
    if (SameTextAscii(ALetter, "c")) return openapi::TOrderType::otCancel;
    if (SameTextAscii(ALetter, "m")) return openapi::TOrderType::otModify;
    return openapi::TOrderType::otNone;
}

TOrderContractType TOpenApiKyobo::NoticeContractType(const std::string& ABid, const std::string& AAtc,
                                                     const std::string& AOcd) {
    if (SameTextAscii(ABid, "G3")) return TOrderContractType::ctAfterClosed1;
    if (SameTextAscii(ABid, "G4")) return TOrderContractType::ctAfterClosed2;
    // G3 and G4 settle the type by themselves. Only G1 goes on to the other two codes, and any
    // other value counts as a limit order.
    if (!SameTextAscii(ABid, "G1")) return TOrderContractType::ctLimit;
    using C = TOrderContractType;
    // "0" is a plain order, "3" is IOC and "4" is FOK. Anything else becomes -1, which pick turns
    // into a limit order. With G1, price code "1" and condition "3", the result is ctIOC_Market.
    const int cond = AOcd == "0" ? 0 : AOcd == "3" ? 1 : AOcd == "4" ? 2 : -1;
    auto pick = [&](C APlain, C AIoc, C AFok) {
        return cond == 0 ? APlain : cond == 1 ? AIoc : cond == 2 ? AFok : C::ctLimit;
    };
    if (AAtc == "1") return pick(C::ctMarket, C::ctIOC_Market, C::ctFOK_Market);
    if (AAtc == "2") return pick(C::ctLimit, C::ctIOC_Limit, C::ctFOK_Limit);
    if (SameTextAscii(AAtc, "X"))
        return pick(C::ctLimit_Market, C::ctIOC_Limit_Market, C::ctFOK_Limit_Market);
    // This code and the next have a type for plain orders only; with a condition they fall through
    // to the limit order at the end.
    if (SameTextAscii(AAtc, "I") && cond == 0) return C::ctLimit_Cond;
    if (SameTextAscii(AAtc, "Y") && cond == 0) return C::ctLimit_BestOrder;
    return C::ctLimit;
}

void TOpenApiKyobo::DoRealDataOrderRequest(const std::string& AAcctText, const std::string& AItemCode,
                                           const TJson& AData) {
    RunLogged("TOpenApiKyobo.DoRealDataOrderRequest", [&] {
        // A notice of any of the user's accounts is of that account, whichever a screen in use shows.
        const std::string acct = UsersAccountOf(AAcctText);
        // A notice is dropped while the session is not active, when it is not an object, or when
        // it ends with none of the user's account numbers.
        if (!Active() || !AData.is_object() || acct.empty()) return;
        TRTOrderData order;
        order.AcctNo = acct;
        order.ItemCode = AItemCode;
        order.ItemName = TradeItemName(AItemCode);
        order.OrderStatus = TRTOrderStatus::rosRequest;
        // A missing number reads as 0, and one too large for 32 bits stops at the limit instead of
        // wrapping into some other order's number.
        order.OrderNo = ClampToInt32(JsonI(AData, "on"));
        order.OrgOrderNo = ClampToInt32(JsonI(AData, "oon"));
        order.OrderType = OrderTypeOfLetter(JsonS(AData, "ot"));
        order.OrderContractType =
            NoticeContractType(JsonS(AData, "bid"), JsonS(AData, "atc"), JsonS(AData, "ocd"));
        order.OrgOrderType = OrderTypeOfLetter(JsonS(AData, "oot"));
        order.OrderPrice = JsonI(AData, "op");
        order.OrderQty = JsonI(AData, "oq");
        // A missing or unreadable time becomes the present moment through BrokerTime, while
        // TimeLocal below records the arrival here in any case.
        order.Time = BrokerTime(JsonS(AData, "st"));
        order.TimeLocal = Now();
        // Read with the holdings' code list and not with that of the unfilled orders, so "03"
        // would count as cash here.
        order.MoneyType = JangoMoneyType(JsonS(AData, "cd"));
        // Only executions go further: these request records end here.
        ProcessRTOrderData(order);
    });
}

}  // namespace varnok
