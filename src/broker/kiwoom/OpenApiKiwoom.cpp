// The Kiwoom session: construction and binding, login, accounts and stock master, account queries
// and orders through the request queue.

#include "broker/kiwoom/OpenApiKiwoom.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "broker/BrokerValues.h"
#include "broker/kiwoom/KHCodes.h"
#include "broker/kiwoom/KHOpenApiLib.h"
#include "broker/kiwoom/KHRequests.h"
#include "broker/kiwoom/KHValues.h"
#include "foundation/Format.h"
#include "foundation/JsonUtil.h"
#include "foundation/ProcessContext.h"

namespace varnok {

using kiwoom::KHOpenApiLib;
using kiwoom::Requests;
using kiwoom::TKHOpenApiLib;
using kiwoom::TRequest;

namespace {

// Where the broker keeps its automatic-login switch: the Windows drive's "\OpenAPI\system\Autologin.dat".
struct TKiwoomSettings {
    // An empty path makes KiwoomIsAutoLoginEnabled answer false without touching the disk.
    std::string AutoLoginFile = "/OpenAPI/system/Autologin.dat";
};

TKiwoomSettings& KiwoomSettings() {
    return ContextOwned<TKiwoomSettings>();
}

using kiwoom::FidInt;
using kiwoom::FidText;

int64_t JInt(const TJson& AJO, const std::string& AKey) {
    return kiwoom::JsonInt(AJO, AKey);
}
double JFloat(const TJson& AJO, const std::string& AKey) {
    return kiwoom::JsonFloat(AJO, AKey);
}
std::string JText(const TJson& AJO, const std::string& AKey) {
    return kiwoom::JsonText(AJO, AKey);
}

// The realised profit figures of an OPT10074 reply into a today's or a period's summary.
template <class TSummary>
void ReadProfit(const TJson& AResp, TSummary& AOut) {
    AOut.PLChange = JInt(AResp, "실현손익");
    AOut.PLRate = JFloat(AResp, "수익률_계산");
    AOut.FeeAmt = JInt(AResp, "매매수수료");
    AOut.TaxAmt = JInt(AResp, "매매세금");
    // The total is derived here, not read from the reply: a fee of 150 and a tax of 230 give 380.
    AOut.TotalFeeTaxAmt = AOut.FeeAmt + AOut.TaxAmt;
}

bool Contains(const std::string& AText, const char* APart) {
    return AText.find(APart) != std::string::npos;
}

std::string Lower(std::string A) {
    // The cast to unsigned char is required: tolower is undefined for negative values, which the
    // bytes of Korean UTF-8 text are where char is signed.
    for (char& c : A) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return A;
}

// Gives the reply's array under AKey, or a shared empty array when the reply is no object, lacks
// the key or holds something else there, so callers can loop without checks. The result is a
// reference into the request's reply and must not outlive the request. An answered reply without
// rows therefore reads as an empty list, and the sweeps that follow act on it.
const TJson& Rows(const TRequest& ARequest, const char* AKey = "+") {
    static const TJson kEmpty = TJson::array();
    const TJson& resp = ARequest.RespJO();
    const auto it = resp.is_object() ? resp.find(AKey) : resp.end();
    return it != resp.end() && it->is_array() ? *it : kEmpty;
}

// The reply came and says no error.
bool Answered(const TRequest& ARequest) {
    return !ARequest.Failed() && ARequest.RespErrorCode().empty();
}

// Has two uses: ProcessOPW00018_Jango skips holdings rows that carry it, and a credit sell without
// a loan date sends it to the broker.
const char* const kLoanDateNone = "99991231";

// What a login asked of a session already freed (the user switched brokers meanwhile) says.
const char* const kFreedSessionLogin = "키움증권 연결이 해제되어 로그인 요청을 보내지 못했습니다.";

// The queue's priority of an account query asked for APriority.
kiwoom::TRequestPriority QueueRank(TAskPriority APriority) {
    // The asked priority leaves the switch by break, so it shares the final return with any value
    // outside the enumeration.
    switch (APriority) {
        case TAskPriority::apRoutine:
            return kiwoom::TRequestPriority::rpRoutine;
        case TAskPriority::apNoticed:
            return kiwoom::TRequestPriority::rpNoticed;
        case TAskPriority::apAsked:
            break;
    }
    return kiwoom::TRequestPriority::rpAsked;
}

}  // namespace

// ---- the broker's codes and texts ----

std::string TOpenApiKiwoom::HogaCode(TOrderContractType AType) {
    // The result goes unchanged into the order request. A type without a case falls to "00", the
    // same code as a limit order, so a new contract type needs its own case here or it is sent as
    // a limit order.
    switch (AType) {
        case TOrderContractType::ctLimit:
            return "00";
        case TOrderContractType::ctMarket:
            return "03";
        case TOrderContractType::ctLimit_Cond:
            return "05";
        case TOrderContractType::ctLimit_Market:
            return "06";
        case TOrderContractType::ctLimit_BestOrder:
            return "07";
        case TOrderContractType::ctIOC_Limit:
            return "10";
        case TOrderContractType::ctIOC_Market:
            return "13";
        case TOrderContractType::ctIOC_Limit_Market:
            return "16";
        case TOrderContractType::ctFOK_Limit:
            return "20";
        case TOrderContractType::ctFOK_Market:
            return "23";
        case TOrderContractType::ctFOK_Limit_Market:
            return "26";
        case TOrderContractType::ctBeforeOpened:
            return "61";
        case TOrderContractType::ctAfterClosed1:
            return "81";
        case TOrderContractType::ctAfterClosed2:
            return "62";
    }
    return "00";
}

// Reads the contract type from the broker's wording in notices and order lists. The whole trimmed
// text has to match, with ASCII letters compared ignoring case, so "시장가(ioc)" is found while "시장가
// 주문" is not. An unknown or empty text reads as a limit order.
TOrderContractType TOpenApiKiwoom::ContractTypeOf(const std::string& AText) {
    static const std::pair<const char*, TOrderContractType> texts[] = {
        {"보통", TOrderContractType::ctLimit},
        {"시장가", TOrderContractType::ctMarket},
        {"조건부지정가", TOrderContractType::ctLimit_Cond},
        {"최유리지정가", TOrderContractType::ctLimit_Market},
        {"최우선지정가", TOrderContractType::ctLimit_Market},
        {"보통(IOC)", TOrderContractType::ctIOC_Limit},
        {"시장가(IOC)", TOrderContractType::ctIOC_Market},
        {"최유리(IOC)", TOrderContractType::ctIOC_Limit_Market},
        {"보통(FOK)", TOrderContractType::ctFOK_Limit},
        {"시장가(FOK)", TOrderContractType::ctFOK_Market},
        {"최유리(FOK)", TOrderContractType::ctFOK_Limit_Market},
        {"장전시간외", TOrderContractType::ctBeforeOpened},
        {"장후시간외", TOrderContractType::ctAfterClosed1},
        {"시간외단일가", TOrderContractType::ctAfterClosed2},
    };
    const std::string text = TrimText(AText);
    for (const auto& [t, type] : texts)
        if (SameTextAscii(text, t)) return type;
    return TOrderContractType::ctLimit;
}

// The broker numbers a change by the side of the order it changes, so modify and cancel need
// AOrgOrderType as well. Modifying a buy gives 5 and a sell 6; cancelling a buy gives 3 and a sell
// 4. The result is 0 when the original side is neither buy nor sell, or when the order type is
// none of the four.
int TOpenApiKiwoom::KiwoomOrderType(openapi::TOrderType AOrderType, openapi::TOrderType AOrgOrderType) {
    using openapi::TOrderType;
    switch (AOrderType) {
        case TOrderType::otBuy:
            return 1;
        case TOrderType::otSell:
            return 2;
        case TOrderType::otModify:
            return AOrgOrderType == TOrderType::otBuy ? 5 : AOrgOrderType == TOrderType::otSell ? 6 : 0;
        case TOrderType::otCancel:
            return AOrgOrderType == TOrderType::otBuy ? 3 : AOrgOrderType == TOrderType::otSell ? 4 : 0;
        default:
            return 0;
    }
}

// The side is tested before the kind of change, so a text naming both, such as "매수정정", reads as a
// buy. ProcessOPT10075_Miche relies on this: it keeps only rows that read as buy or sell.
// OrderNoticeOf tests the change first, because it has the side from a field of its own.
openapi::TOrderType TOpenApiKiwoom::OrderKindOf(const std::string& AText) {
    using openapi::TOrderType;
    if (Contains(AText, "매수")) return TOrderType::otBuy;
    if (Contains(AText, "매도")) return TOrderType::otSell;
    if (Contains(AText, "정정")) return TOrderType::otModify;
    if (Contains(AText, "취소")) return TOrderType::otCancel;
    return TOrderType::otNone;
}

TMoneyType TOpenApiKiwoom::MoneyTypeOf(const std::string& ACode) {
    // Just "00" means cash; any other code, an empty one included, reads as credit.
    return TrimText(ACode) == "00" ? TMoneyType::mCash : TMoneyType::mCredit;
}

// Reads eight digits as year, month and day: "20240315" becomes 15 March 2024. Zero stands for no
// date, and this is the result for any other length, a non-digit or a day out of range.
// KeyForJango takes this date, so the same text has to give the same value each time.
TDateTime TOpenApiKiwoom::LoanDateOf(const std::string& AText) {
    const std::string t = TrimText(AText);
    if (t.size() != 8) return 0;
    for (char c : t)
        if (c < '0' || c > '9') return 0;
    // The digit check above has to come first: stoi throws on letters and would take a sign or a
    // blank as part of a number.
    const int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(4, 2)), d = std::stoi(t.substr(6, 2));
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    const TDateTime date = EncodeDateTime(y, m, d);
    // A day that does not exist (31 February) is no date.
    return DecodeDateTime(date).Day == d ? date : 0;
}

// Turns the broker's clock text into a moment of today. Five characters are taken as a time
// without its leading zero, and anything beyond six is cut off. A text that is too short, holds
// other characters or names an impossible time gives the current local time, so callers get a
// usable time in each case.
TDateTime TOpenApiKiwoom::OrderTimeOf(const std::string& AText) {
    std::string t = TrimText(AText);
    if (t.size() == 5) t = "0" + t;
    if (t.size() >= 6) {
        t = t.substr(0, 6);
        bool digits = true;
        for (char c : t) digits = digits && c >= '0' && c <= '9';
        if (digits) {
            const int h = std::stoi(t.substr(0, 2)), n = std::stoi(t.substr(2, 2)),
                      s = std::stoi(t.substr(4, 2));
            // "90512" was padded to "090512", which is 9, 5 and 12: (9 * 60 + 5) * 60 + 12 = 32712
            // seconds, about 0.379 of a day added to midnight.
            if (h < 24 && n < 60 && s < 60) return Today() + ((h * 60 + n) * 60 + s) * 1000.0 / kMsPerDay;
        }
    }
    return Today() + TimeOf(Now());
}

// Builds an order notice from the broker's numbered fields. Missing numbers read 0 and missing
// texts read empty, so an incomplete notice still yields a record. The account is the caller's
// argument and is not taken from the notice.
TRTOrderData TOpenApiKiwoom::OrderNoticeOf(const TJson& AJO, const std::string& AAcctNo) {
    using openapi::TOrderType;
    TRTOrderData d;
    const std::string status = Lower(FidText(AJO, 913));
    // A status that is neither a fill nor a confirmation counts as a request, an empty one too.
    d.OrderStatus = status == "체결"   ? TRTOrderStatus::rosChekeyol
                    : status == "확인" ? TRTOrderStatus::rosConfirm
                                       : TRTOrderStatus::rosRequest;
    d.AcctNo = AAcctNo;
    d.ItemCode = TKHOpenApiLib::GetSimpleItemCode(FidText(AJO, 9001));
    d.OrderNo = static_cast<int32_t>(FidInt(AJO, 9203));
    d.OrgOrderNo = static_cast<int32_t>(FidInt(AJO, 904));
    const std::string sideText = FidText(AJO, 907);
    const TOrderType side = sideText == "1"   ? TOrderType::otSell
                            : sideText == "2" ? TOrderType::otBuy
                                              : TOrderType::otNone;
    const std::string kind = FidText(AJO, 905);
    // Cancel and modify are looked for before falling back to the side. With side "2" and a kind
    // containing "취소", OrderType is otCancel and OrgOrderType is otBuy, the pair from which
    // KiwoomOrderType gets 3.
    d.OrderType = Contains(kind, "취소")   ? TOrderType::otCancel
                  : Contains(kind, "정정") ? TOrderType::otModify
                                           : side;
    // Filled for plain orders as well, where it equals OrderType; ProcessTodayOrders instead sets
    // otNone for those.
    d.OrgOrderType = side;
    d.OrderContractType = ContractTypeOf(FidText(AJO, 906));
    d.OrderPrice = FidInt(AJO, 901);
    d.OrderQty = FidInt(AJO, 900);
    d.Time = OrderTimeOf(FidText(AJO, 908));
    d.CheNo = static_cast<int32_t>(FidInt(AJO, 909));
    d.ChePrice = FidInt(AJO, 914);
    d.CheQty = FidInt(AJO, 915);
    // The moment this program read the notice, beside the broker's own time in Time.
    d.TimeLocal = Now();
    d.MoneyType = MoneyTypeOf(FidText(AJO, 922));
    d.LoanDate = LoanDateOf(FidText(AJO, 923));
    return d;
}

// Maps the market state code after trimming and lowering it, so "A" and "a" are the same. Two
// codes, "4" and "8", give the closed state; a code that is not listed gives msNone rather than a
// guess at the nearest state.
TMarketStatusEx TOpenApiKiwoom::MarketStatusOf(const std::string& ACode) {
    const std::string c = Lower(TrimText(ACode));
    if (c == "0") return TMarketStatusEx::msBeforeOpen;
    if (c == "3") return TMarketStatusEx::msOpen;
    if (c == "2") return TMarketStatusEx::msDongsiHoga;
    if (c == "4" || c == "8") return TMarketStatusEx::msClose;
    if (c == "a") return TMarketStatusEx::msClose1;
    if (c == "c") return TMarketStatusEx::msClose2;
    if (c == "d") return TMarketStatusEx::msCloseDay;
    return TMarketStatusEx::msNone;
}

// ---- construction and binding ----

TOpenApiKiwoom::TOpenApiKiwoom(TOpenApiServerType AOpenApiServerType)
    : TOpenApiCore(TOpenApiType::oatKiwoom, AOpenApiServerType) {
    // Single shot, and started again by each new cause: starting a running QTimer restarts its
    // wait. A burst of causes thus ends in one question, kDelayedD2DepositMs after the last of
    // them.
    FDelayedD2DepositTimer.setSingleShot(true);
    FDelayedD2DepositTimer.setInterval(kDelayedD2DepositMs);
    // The default account's own cash is asked by its refresh; this is the D+2 deposit, a user value.
    QObject::connect(&FDelayedD2DepositTimer, &QTimer::timeout,
                     [this] { RunLogged("TOpenApiKiwoom.DelayedD2Deposit", [this] { AskUserValues(); }); });
    FUserValuesTimer.setSingleShot(true);
    QObject::connect(&FUserValuesTimer, &QTimer::timeout, [this] {
        RunLogged("TOpenApiKiwoom.UserValuesTimer", [this] { AskUserValuesWhenFree(); });
    });
    // A subscriber of its own: the core's holdings handler stays as it is.
    FJangoSubscription = OpenApiEvents().Subscribe<TOpenApiEvent<std::shared_ptr<TJangoItem>>>(
        &FDelayedD2DepositTimer, [this](const TOpenApiEvent<std::shared_ptr<TJangoItem>>& AEvent) {
            RunLogged("TOpenApiKiwoom.OnJangoItemEvent", [&] { OnJangoItemEvent(AEvent); });
        });
    // An account's round has shown: once the loop has turned (a round asked again meanwhile has started
    // by then), the user values may go.
    FFiguresSubscription = OpenApiEvents().Subscribe<TOpenApiEvent<TAccountFiguresChanged>>(
        &FUserValuesTimer, [this](const TOpenApiEvent<TAccountFiguresChanged>&) {
            // A timer already running is left alone, so that a pacing wait set by
            // AskUserValuesWhenFree is not cut down to zero.
            if (FUserValuesWanted && !FUserValuesTimer.isActive()) FUserValuesTimer.start(0);
        });
}

TOpenApiKiwoom::~TOpenApiKiwoom() {
    // The host's handlers and the queued completions hold this pointer, so they have to be let go
    // before the object is gone.
    RunLogged("TOpenApiKiwoom.Destroy", [this] { Detach(); });
}

// Binds the session to the shared control host by filling its handler slots with lambdas that
// carry this session. Each slot holds one handler, so a session loaded later takes the slots over
// from the one before. Detach has to clear each slot set here; a handler added here needs its line
// there too.
void TOpenApiKiwoom::LoadLib() {
    try {
        TKHOpenApiLib& host = KHOpenApiLib();
        host.OnLoginSuccess = [this](TKHOpenApiLib*) { DoLoginSuccess(); };
        host.OnLoginFail = [this](int ACode, const std::string& AText) { DoLoginFail(ACode, AText); };
        host.OnReceiveChejanData = [this](TKHOpenApiLib*, const std::string& sGubun, int, const std::string&,
                                          const TJson& AJO) { DoReceiveChejanData(sGubun, AJO); };
        host.OnReceiveRealData = [this](TKHOpenApiLib*, const std::string& sRealKey,
                                        const std::string& sRealType,
                                        const std::string&) { DoReceiveRealData(sRealKey, sRealType); };
        host.OnReceiveMsg = [this](TKHOpenApiLib*, const std::string& sScrNo, const std::string& sRQName,
                                   const std::string&,
                                   const std::string& sMsg) { DoReceiveMsg(sScrNo, sRQName, sMsg); };
        host.OnRealtimeChekyeol = [this](const std::string& ACode) { DoRealtimeChekyeol(ACode); };
        host.OnRealtimeHoga = [this](const std::string& ACode) { DoRealtimeHoga(ACode); };
        host.OnRealtimeMarketStatusText = [this](const std::string& AKey, const std::string&) {
            DoRealtimeMarketStatusText(AKey);
        };
        host.OnIncorrectPassword = [this](const std::string& AMsg) { ProcessIncorrectPassword(AMsg); };
        host.OnConnected = [this](TKHOpenApiLib*) { DoConnected(); };
        host.OnDisconnected = [this](TKHOpenApiLib*) { DoDisconnected(); };
        // Captures no session: it looks the host up at each call and registers the new item with
        // the screen number it is given.
        kiwoom::TRTMan::Instance().OnNewItemCode = [](const std::string& ACode,
                                                      const std::string& AScreenNo) {
            KHOpenApiLib().SetRealRegItemCode(ACode, AScreenNo, kRealFidList);
        };
        // Set last, once the handlers are in place. If anything before it throws, the session
        // stays marked as not loaded, and the request methods then answer their callers without
        // sending.
        SetIsLibLoaded(true);
    } catch (...) {
        LogCaughtException("TOpenApiKiwoom.LoadLib", TCaughtForm::Plain);
    }
}

// Cuts the ties between this session and the shared objects. Timers and subscriptions are released
// before the loaded check, so this also happens for a session that was not loaded. A second call,
// such as the destructor's after UnloadLib, finds the flag cleared and leaves the host alone,
// which by then may serve another session.
void TOpenApiKiwoom::Detach() {
    FDelayedD2DepositTimer.stop();
    FUserValuesTimer.stop();
    FUserValuesWanted = false;
    FJangoSubscription.Reset();
    FFiguresSubscription.Reset();
    if (!IsLibLoaded()) return;
    // Cleared before the handlers and the queue are touched, so that whatever checks IsLibLoaded
    // from here on sends nothing more.
    SetIsLibLoaded(false);
    // Only what still exists: while the program ends, the host may already be gone.
    if (TKHOpenApiLib* host = ContextExisting<TKHOpenApiLib>()) {
        host->OnLoginSuccess = nullptr;
        host->OnLoginFail = nullptr;
        host->OnReceiveChejanData = nullptr;
        host->OnReceiveRealData = nullptr;
        host->OnReceiveMsg = nullptr;
        host->OnRealtimeChekyeol = nullptr;
        host->OnRealtimeHoga = nullptr;
        host->OnRealtimeMarketStatusText = nullptr;
        host->OnIncorrectPassword = nullptr;
        host->OnConnected = nullptr;
        host->OnDisconnected = nullptr;
    }
    if (kiwoom::TRTMan* rtman = ContextExisting<kiwoom::TRTMan>()) rtman->OnNewItemCode = nullptr;
    // The queued requests carry callbacks into this session.
    if (kiwoom::TRequests* requests = ContextExisting<kiwoom::TRequests>()) requests->ClearRequests();
}

void TOpenApiKiwoom::UnloadLib() {
    Detach();
}

size_t TOpenApiKiwoom::InternalWaitingOrderCount() const {
    const kiwoom::TRequests* requests = ContextExisting<kiwoom::TRequests>();
    // No queue means no waiting orders; the count is taken without needing a queue to exist.
    return requests ? requests->WaitingOrderCount() : 0;
}

void TOpenApiKiwoom::InitSupports() {
    TOpenApiCoreSupports& supports = TOpenApiCoreSupports::Instance();
    supports.SetVerifyAcctPwdSupported(false);
    supports.SetDepositCashQuerySupported(true);
}

void TOpenApiKiwoom::InternalClearRequests() {
    Requests().ClearRequests();
}

// ---- login ----

std::string TOpenApiKiwoom::AutoLoginFilePath() {
    return KiwoomSettings().AutoLoginFile;
}

void TOpenApiKiwoom::SetAutoLoginFilePath(const std::string& APath) {
    KiwoomSettings().AutoLoginFile = APath;
}

// Reads the broker's settings file line by line as an INI file. The first AutoGB line inside
// [Login] decides: "AutoGB = 1" gives true, any other value false. A missing or unreadable file,
// or one without that line, gives false too, and InternalRequestLogin may then have the login
// typed in.
bool TOpenApiKiwoom::KiwoomIsAutoLoginEnabled() const {
    const std::string path = AutoLoginFilePath();
    std::error_code ec;
    // The form with an error code does not throw for a path that cannot be examined; it simply
    // counts as no regular file.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    std::string text;
    try {
        text = ReadWholeFile(path);
    } catch (...) {
        LogCaughtException("TOpenApiKiwoom.KiwoomIsAutoLoginEnabled");
        return false;
    }
    // A byte order mark would stick to the first line, and a "[Login]" standing there would not
    // start with a bracket.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // The value of AutoGB in the section [Login] (names compared ignoring case).
    bool inLogin = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a line feed; the end of the text then closes it, and the next
        // start lies past the size and ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimText(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            // The closing bracket is tested first. It proves that the line has at least two
            // characters, so size() - 2 cannot wrap round for a lone "[".
            inLogin = line.back() == ']' && SameTextAscii(TrimText(line.substr(1, line.size() - 2)), "Login");
            continue;
        }
        const size_t eq = line.find('=');
        // A key of the same name in another section, or before the first one, is passed over.
        if (!inLogin || eq == std::string::npos || !SameTextAscii(TrimText(line.substr(0, eq)), "AutoGB"))
            continue;
        return TrimText(line.substr(eq + 1)) == "1";
    }
    return false;
}

void TOpenApiKiwoom::InternalRequestLogin(const TLoginInfo& ALoginInfo) {
    if (!IsLibLoaded()) {
        LogFreedSession("RequestLogin");
        // The caller waits for a result, so a freed session reports failure at once, with empty
        // login data since the host is not asked.
        if (const auto& report = LoginResultEvent())
            report(this, openapi::TLoginResult{false, 0, kFreedSessionLogin}, THTSLoginInfo{});
        return;
    }
    FLoginInfo = ALoginInfo;
    // Set before Login is called, because ReportLogin drops a result when nothing is pending, and
    // one could arrive while Login is still running.
    FLoginPending = true;
    TKHOpenApiLib& host = KHOpenApiLib();
    // The login is typed in only when the caller wants it, both id and password are given, and the
    // broker's own automatic login is off, since that one logs in by itself. The certificate
    // password may be empty.
    if (ALoginInfo.IsAutoLoginByUI && !ALoginInfo.UserId.empty() && !ALoginInfo.UserPwd.empty() &&
        !KiwoomIsAutoLoginEnabled())
        host.AutoLoginByUI(ALoginInfo.UserId, ALoginInfo.UserPwd, ALoginInfo.CertPwd, false, false);
    host.Login();
}

// Passes on one result for each login request. A result that comes with no login pending, such as
// a second one, is dropped. The flag is cleared before the event runs, so a handler that starts a
// new login keeps the new request's flag.
void TOpenApiKiwoom::ReportLogin(const openapi::TLoginResult& AResult) {
    if (!FLoginPending) return;
    FLoginPending = false;
    FHTSLoginInfo = GetHTSLoginInfo();
    if (const auto& report = LoginResultEvent()) report(this, AResult, FHTSLoginInfo);
}

void TOpenApiKiwoom::DoLoginSuccess() {
    ReportLogin(openapi::TLoginResult{true, 0, ""});
}

void TOpenApiKiwoom::DoLoginFail(int AErrCode, const std::string& AErrText) {
    MyDebug().DebugOutput("키움|연결실패|ErrCode=%d|ErrMsg=%s", {AErrCode, AErrText}, true);
    ReportLogin(openapi::TLoginResult{false, AErrCode, AErrText});
}

THTSLoginInfo TOpenApiKiwoom::GetHTSLoginInfo() {
    const kiwoom::TKHLoginInfo& info = KHOpenApiLib().LoginInfo();
    return THTSLoginInfo{info.UserId, info.UserName};
}

void TOpenApiKiwoom::UpdateServerType() {
    SetOpenApiServerType(IsMockServer() ? TOpenApiServerType::stMock : TOpenApiServerType::stProd);
}

bool TOpenApiKiwoom::IsMockServer() const {
    return KHOpenApiLib().IsMockServer();
}

void TOpenApiKiwoom::ProcessLoginSuccess(const THTSLoginInfo& AInfo) {
    TOpenApiCore::ProcessLoginSuccess(AInfo);
    // The server type is settled before the log line below, which names the server.
    UpdateServerType();
    MyDebug().DebugOutput("키움|로그인|성공|접속서버=%s",
                          {TOpenApiServerTypeHelper::ToString(OpenApiServerType())}, true);
}

void TOpenApiKiwoom::ProcessLoginFail(int AErrorCode, const std::string& AErrorText) {
    TOpenApiCore::ProcessLoginFail(AErrorCode, AErrorText);
    UpdateServerType();
    MyDebug().DebugOutput("키움|로그인|실패|접속서버=%s|ErrCode=%d|ErrMsg=%s",
                          {TOpenApiServerTypeHelper::ToString(OpenApiServerType()), AErrorCode, AErrorText},
                          true);
}

// ---- accounts, stock master, small operations ----

std::string TOpenApiKiwoom::GetAcctNoForDisp(const std::string& AAcctNo) const {
    // Up to nine characters stay as they are; longer numbers are split after the fourth and
    // eighth: "1234567890" becomes "1234-5678-90".
    if (AAcctNo.size() <= 9) return AAcctNo;
    // Every digit stays: the screens read the account back from this text without its dashes, and
    // a longer number cut to ten digits would name another account, or none.
    return AAcctNo.substr(0, 4) + "-" + AAcctNo.substr(4, 4) + "-" + AAcctNo.substr(8);
}

// Rebuilds the account list from the control in one go and calls ADoneEvent before returning. The
// list is cleared first, so accounts from an earlier login do not remain. The filling stands
// between BeginUpdate and EndUpdate, which have to stay paired.
void TOpenApiKiwoom::InternalLoadAccounts(TOpenApiSimpleEvent ADoneEvent) {
    TAccounts& accounts = Accounts();
    accounts.Clear();
    accounts.BeginUpdate();
    RunLogged("TOpenApiKiwoom.InternalLoadAccounts", [&] {
        TKHOpenApiLib& host = KHOpenApiLib();
        // Comes before the name is read, as the same user name is put on each account of the
        // login.
        host.LoadLoginInfo();
        const std::string userName = host.LoginInfo().UserName;
        host.LoadAccounts([&](const std::string& AAcctNo, const std::string&, const std::string&) {
            auto account = std::make_shared<TAccount>();
            account->AcctNo = AAcctNo;
            account->AcctName = userName;
            account->AcctNoForDisp = GetAcctNoForDisp(AAcctNo);
            accounts.Add(account);
        });
    });
    accounts.EndUpdate();
    if (ADoneEvent) ADoneEvent(this);
}

// Rebuilds the stock master, the source of the names TradeItemName gives. The holdings pass skips
// rows whose code has no name, so this has to be loaded before holdings can show.
void TOpenApiKiwoom::InternalLoadTradeItems(TOpenApiSimpleEvent ADoneEvent) {
    TTradeItems& items = *TradeItems();
    items.Clear();
    items.BeginUpdate();
    RunLogged("TOpenApiKiwoom.InternalLoadTradeItems", [&] {
        KHOpenApiLib().LoadStocks([&](const std::string& ACode, const std::string& AName, const std::string&,
                                      const std::string& AMarket) {
            auto item = std::make_shared<TTradeItem>();
            item->Code = ACode;
            item->Name = AName;
            // Market "0" is KOSPI and "10" is KOSDAQ; a stock of another market is still added,
            // marked mtNone.
            item->MarketType = AMarket == "0"    ? openapi::TMarketType::mtKospi
                               : AMarket == "10" ? openapi::TMarketType::mtKosdaq
                                                 : openapi::TMarketType::mtNone;
            items.Add(item);
        });
    });
    items.EndUpdate();
    if (ADoneEvent) ADoneEvent(this);
}

void TOpenApiKiwoom::KiwoomShowAccountWindow() {
    KHOpenApiLib().KOAFunctions("ShowAccountWindow", "");
}

std::string TOpenApiKiwoom::KiwoomKOAFunctions(const std::string& AFunctionName, const std::string& AParam) {
    return KHOpenApiLib().KOAFunctions(AFunctionName, AParam);
}

void TOpenApiKiwoom::KiwoomCheckHiddenForm() {
    KHOpenApiLib().CheckHiddenForm();
}

void TOpenApiKiwoom::InternalRegisterRealTimeData(TRealTimeDataType AType) {
    // Sends nothing to the broker; it only notes the kind of data as registered, and leaves one
    // already noted alone.
    if (!IsRegisteredRealTiemData(AType)) SetRealTimeDataRegistered(AType, true);
}

void TOpenApiKiwoom::InternalRequestCloseCheItem(int) {
    PostSimpleEvent(74, false);
}

TDateTime TOpenApiKiwoom::PassTime() {
    // The holdings and unfilled-order passes stamp their rows with this and then remove what
    // carries an older stamp, so each value has to be later than the ones before.
    return FPasses.Next();
}

// ---- quote and order book ----

void TOpenApiKiwoom::InternalRequestSise(const std::string& AItemCode, TOpenApiSimpleEvent ADoneEvent) {
    if (AnsweredFreed("RequestSise", ADoneEvent)) return;
    // Works in two steps: the quote first, then the order book from inside the quote's completion.
    // The caller is answered after the quote, so ADoneEvent does not mean that the order book has
    // come.
    Requests().RequestOPT10001(
        "A" + AItemCode,
        Completion<TRequest&>("RequestSise", [this, AItemCode, done = std::move(ADoneEvent)](TRequest& R) {
            if (!R.Failed()) {
                const auto code = kiwoom::TCodeItems::Instance().Item(AItemCode);
                const auto trade = TradeItems()->Find(AItemCode);
                // The figures are copied from the control's item record to the program's stock, so
                // both must exist; if either is missing nothing changes, and the caller is still
                // answered.
                if (code && trade) {
                    trade->StdPrice = code->FSP;
                    trade->PrevClosePrice = KHOpenApiLib().GetMasterLastPrice(AItemCode);
                    // The price can carry a sign, which is dropped here: -71500 becomes 71500.
                    trade->CurrPrice = std::abs(code->FPR);
                    trade->HighPrice = code->FHP;
                    trade->LowPrice = code->FLP;
                    trade->ULPrice = code->FUL;
                    trade->DLPrice = code->FLL;
                    trade->OpenPrice = code->FOP;
                    trade->ChangeRate = code->FCR;
                    trade->Change = code->FCH;
                    trade->TradeVol = code->FTV;
                    trade->IsCheFromTR = true;
                    trade->UpdateCheItem();
                    TradeItems()->Updated(trade);
                }
            }
            if (done) done(this);
            // A failed quote asks for no order book. The caller has been answered by this point.
            if (R.Failed()) return;
            Requests().RequestOPT10004(AItemCode,
                                       Completion<TRequest&>("RequestSiseHoga", [this, AItemCode](TRequest&) {
                                           // The reply is not read here: the lines come from
                                           // HogaMan's store and are processed only if it has a
                                           // book for the item.
                                           if (const auto book = HogaMan().HogaLines(AItemCode))
                                               ProcessHogaLines(book);
                                       }));
        }));
}

// ---- holdings ----

void TOpenApiKiwoom::InternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                          TAskPriority APriority) {
    // Checked before the event is moved away, since a freed session has to call it.
    if (AnsweredFreed("RequestJango", ADoneEvent)) return;
    ProcessInternalRequestJango(AAcctNo, std::move(ADoneEvent), nullptr, APriority);
}

// The account query behind both the holdings request and the password check. AAfter receives the
// request itself, which the check needs to judge the outcome; ADoneEvent receives just the
// session. Either may be empty.
void TOpenApiKiwoom::ProcessInternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                                 std::function<void(TRequest&)> AAfter,
                                                 TAskPriority APriority) {
    const std::string acctNo = AAcctNo;
    Requests().RequestOPW00018(acctNo, "2",
                               Completion<TRequest&>("RequestJango",
                                                     [this, acctNo, done = std::move(ADoneEvent),
                                                      after = std::move(AAfter)](TRequest& R) {
                                                         // The list is brought up to date first, so that both
                                                         // callbacks and the loaded notice find the new
                                                         // holdings. All of them run after a failed query
                                                         // too, with the list unchanged.
                                                         ProcessOPW00018_Jango(R, acctNo);
                                                         if (after) after(R);
                                                         if (done) done(this);
                                                         PostListLoaded(acctNo, TAccountList::alJango);
                                                     }),
                               QueueRank(APriority));
}

// Merges a holdings reply into the account's list instead of rebuilding it, so that items already
// known keep their objects. Each row taken is stamped with this pass, and what has an older stamp
// at the end is removed. A failed reply returns before anything is touched and leaves the last
// known holdings standing.
void TOpenApiKiwoom::ProcessOPW00018_Jango(const TRequest& R, const std::string& AAcctNo) {
    if (!Answered(R)) return;
    const TJson& resp = R.RespJO();
    const TDateTime pass = PassTime();
    TJangoItems& items = JangoItems(AAcctNo);
    TJangoItemSummary& sum = items.Summary;
    sum.AcctNo = AAcctNo;
    sum.Dpo_D2 = JInt(resp, "D+2추정예수금");
    sum.TotalEvalAmt = JInt(resp, "총평가금액");
    sum.TotalMesuAmt = JInt(resp, "총매입금액");
    sum.TotalAssetAmt = JInt(resp, "추정예탁자산");
    sum.TotalCreditAmt = JInt(resp, "총융자금액");
    sum.PLChange = JInt(resp, "총평가손익금액");
    sum.PLRate = JFloat(resp, "총수익률(%)");
    MyDebug().DebugOutput("잔고종합|%s", {JsonToText(sum.ToJson())}, false, true, "계좌");

    const TJson& rows = Rows(R);
    for (size_t i = 0; i < rows.size(); ++i) {
        const TJson& row = rows[i];
        const std::string code = TKHOpenApiLib::GetSimpleItemCode(JText(row, "종목코드"));
        const std::string name = TradeItemName(code);
        // A row skipped here or below gets no stamp, so a holding kept under its key from an
        // earlier pass is removed by the sweep at the end.
        if (code.empty() || name.empty()) continue;
        const std::string creditCode = JText(row, "신용구분");
        MyDebug().DebugOutput("GetMoneyTypeJango|%s", {creditCode}, false);
        const TMoneyType money = MoneyTypeOf(creditCode);
        const std::string loanText = JText(row, "대출일");
        // Compared as text, because LoanDateOf would accept it as a real day.
        if (loanText == kLoanDateNone) continue;
        const TDateTime loan = LoanDateOf(loanText);
        // One stock can be several holdings: bought for cash and on two loan dates it makes three
        // keys, and each is kept apart.
        const std::string key = KeyForJango(code, money, loan);
        auto item = items.Find(key);
        const bool isNew = !item;
        if (isNew) item = std::make_shared<TJangoItem>();
        // A copy taken before the fields are overwritten; the comparison further down needs the
        // old values.
        const TJangoItem before = *item;
        TJangoItem& j = *item;
        j.FullUserId = FullUserId();
        j.AcctNo = AAcctNo;
        j.ItemCode = code;
        j.ItemName = JText(row, "종목명");
        j.MesuPrice = JInt(row, "매입가");
        j.CurrPrice = std::abs(JInt(row, "현재가"));
        j.SetTotalQty(JInt(row, "보유수량"));
        j.SetMedoQty(JInt(row, "매매가능수량"));
        j.MesuAmt = JInt(row, "매입금액");
        j.EvalAmt = JInt(row, "평가금액");
        // Profit comes from the row's own price, quantity and cost, without fees and taxes: 10
        // shares at 52000 bought for 500000 give 20000, and a rate of 4 percent. With no cost the
        // division is avoided and the broker's rate is taken.
        j.PLChange = j.CurrPrice * j.TotalQty() - j.MesuAmt;
        j.PLRate = j.MesuAmt > 0 ? static_cast<double>(j.PLChange) / static_cast<double>(j.MesuAmt) * 100
                                 : JFloat(row, "수익률(%)");
        j.WTRate = JFloat(row, "보유비중(%)");
        j.FeeAmt = JInt(row, "수수료합");
        j.TaxAmt = JInt(row, "세금");
        j.TaxAndFeeAmt = j.FeeAmt + j.TaxAmt;
        j.MoneyType = money;
        j.LoanDate = loan;
        j.LocalTimeStamp = pass;
        j.SeqNo = static_cast<int32_t>(i);
        // A row without quantity is no holding: a known one is taken out, and a new one is not
        // added.
        if (j.TotalQty() <= 0) {
            items.Remove(key);
        } else if (isNew) {
            items.Add(item);
        } else {
            KeepShownUntilTheRoundShows(AAcctNo, items, item, before, item->SameHolding(before));
            UpdateCheItemOfJangoItem(item);
            items.Updated(item);
        }
    }
    // What this pass did not stamp was absent from the reply or skipped, so the account no longer
    // holds it.
    for (const auto& item : items.List())
        if (item->LocalTimeStamp < pass) items.Remove(item->Key());
}

// ---- unfilled orders ----

void TOpenApiKiwoom::InternalRequestMiche(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                          TAskPriority APriority) {
    if (AnsweredFreed("RequestMiche", ADoneEvent)) return;
    const std::string acctNo = AAcctNo;
    // The account number is copied into the completion, which runs after this method has returned.
    Requests().RequestOPT10075_Miche(
        acctNo,
        Completion<TRequest&>("RequestMiche",
                              [this, acctNo, done = std::move(ADoneEvent)](TRequest& R) {
                                  ProcessOPT10075_Miche(R, acctNo);
                                  if (done) done(this);
                                  PostListLoaded(acctNo, TAccountList::alMiche);
                              }),
        QueueRank(APriority));
}

// Merges the unfilled orders by the same stamp and sweep as the holdings, with one exception:
// orders noticed since the query was sent survive the sweep. A failed reply changes neither the
// list nor the record of notices.
void TOpenApiKiwoom::ProcessOPT10075_Miche(const TRequest& R, const std::string& AAcctNo) {
    if (!Answered(R)) return;
    const TDateTime pass = PassTime();
    TMicheItems& items = MicheItems(AAcctNo);
    const TJson& rows = Rows(R);
    for (size_t i = 0; i < rows.size(); ++i) {
        const TJson& row = rows[i];
        const int64_t orderNo = JInt(row, "주문번호");
        const std::string kindText = JText(row, "주문구분");
        const openapi::TOrderType kind = OrderKindOf(kindText);
        // Rows without a usable order number, or whose text names neither buy nor sell, are passed
        // over.
        if (orderNo <= 0 || (kind != openapi::TOrderType::otSell && kind != openapi::TOrderType::otBuy))
            continue;
        // Made from the number and not from the text, so leading zeros drop out: "0000123" is
        // filed as "123".
        const std::string key = std::to_string(orderNo);
        auto item = items.Find(key);
        const bool isNew = !item;
        if (isNew) item = std::make_shared<TMicheItem>();
        const TMicheItem before = *item;
        TMicheItem& m = *item;
        m.SeqNo = static_cast<int32_t>(i);
        m.LocalTimeStamp = pass;
        m.FullUserId = FullUserId();
        m.AcctNo = AAcctNo;
        m.ItemCode = TKHOpenApiLib::GetSimpleItemCode(JText(row, "종목코드"));
        m.ItemName = TradeItemName(m.ItemCode);
        m.OrderNo = static_cast<int32_t>(orderNo);
        m.OrderType = kind;
        m.OrderPrice = JInt(row, "주문가격");
        m.OrderQty = JInt(row, "주문수량");
        m.ChePrice = JInt(row, "체결가");
        m.CheQty = JInt(row, "체결량");
        const int64_t micheQty = JInt(row, "미체결수량");
        // Compared before the new quantity is stored: 10 held and 7 in the reply set the flag. A
        // new item compares with its initial value.
        m.IsMicheQtyChanged = micheQty != m.MicheQty;
        m.MicheQty = micheQty;
        m.OrderTime = OrderTimeOf(JText(row, "시간"));
        m.OrderContractType = ContractTypeOf(JText(row, "매매구분"));
        // The credit mark is read from the same text as the side, so OrderKindOf and this line
        // look at different parts of it.
        m.MoneyType = Contains(kindText, "신용") ? TMoneyType::mCredit : TMoneyType::mCash;
        if (isNew) {
            items.Add(item);
        } else {
            KeepShownUntilTheRoundShows(AAcctNo, items, item, before, item->SameOrder(before));
            items.Updated(item);
        }
    }
    // An order whose notice came after the query went out may be missing from its answer: it stays.
    auto& noticed = FNoticedOrders[AAcctNo];
    for (const auto& item : items.List()) {
        const auto it = noticed.find(item->OrderNo);
        // Notice and query are ordered by number. With a query numbered 12, an order noticed at 12
        // or 13 stays although the reply lacks it, while one noticed at 11 can go.
        const bool noticedSince = it != noticed.end() && it->second >= R.SendNo();
        if (item->LocalTimeStamp < pass && !noticedSince) items.Remove(item->Key());
    }
    // Runs after the sweep, which still needs the entries. Those older than this query are
    // dropped, which keeps the record small; equal or newer ones stay.
    std::erase_if(noticed, [&](const auto& ANoticed) { return ANoticed.second < R.SendNo(); });
}

// ---- today's summary, profit, deposit ----

void TOpenApiKiwoom::InternalRequestTodaySummary(TOpenApiSimpleEvent ADoneEvent) {
    if (AnsweredFreed("RequestTodaySummary", ADoneEvent)) return;
    Requests().RequesttOPT10074(
        Accounts().DefaultAcctNo(), Today(), Today(),
        Completion<TRequest&>("RequestTodaySummary", [this, done = std::move(ADoneEvent)](TRequest& R) {
            // After a failed reply the previous figures stay, and the caller is answered all the
            // same.
            if (Answered(R)) {
                const TJson& resp = R.RespJO();
                TTodaySummaryItem& item = *TodaySummaryItem();
                item.TradeDate = Today();
                ReadProfit(resp, item.TradeSummary);
            }
            if (done) done(this);
        }));
    // Does not wait for the reply: the D+2 deposit is asked after the delay, whether or not the
    // summary succeeds.
    FDelayedD2DepositTimer.start();
}

void TOpenApiKiwoom::InternalRequestUserPLRate(const TUserPLRateReq& AReq, TOpenApiSimpleEvent ADoneEvent) {
    if (AnsweredFreed("RequestUserPLRate", ADoneEvent)) return;
    // Fixed when the request is made and used again in the completion, so the figures land on the
    // account they were asked for even if the default account changes meanwhile.
    const std::string acctNo = Accounts().DefaultAcctNo();
    Requests().RequesttOPT10074(
        acctNo, AReq.BeginDate, AReq.EndDate,
        Completion<TRequest&>("RequestUserPLRate",
                              [this, AReq, acctNo, done = std::move(ADoneEvent)](TRequest& R) {
                                  if (Answered(R)) {
                                      const TJson& resp = R.RespJO();
                                      ReadProfit(resp, PLRateSummaryOf(AReq, acctNo));
                                  }
                                  if (done) done(this);
                              }));
    FDelayedD2DepositTimer.start();
}

void TOpenApiKiwoom::InternalRequestDepositInfo(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                                TAskPriority APriority) {
    RequestOrderableCash(AAcctNo, std::move(ADoneEvent), APriority);
}

void TOpenApiKiwoom::RequestOrderableCash(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                          TAskPriority APriority) {
    if (AnsweredFreed("RequestDepositInfo", ADoneEvent)) return;
    // D+2 counts only what has filled; the broker also holds back what the account's waiting buys
    // need, and sizes an order by what is left: its own orderable figure, which the account's screen
    // shows. It goes first and answers the caller; the D+2 deposit, a user value of the default account,
    // comes after it.
    const std::string acctNo = AAcctNo;
    Requests().RequestOPW00001(
        acctNo,
        Completion<TRequest&>("RequestDepositInfo",
                              [this, acctNo, done = std::move(ADoneEvent)](TRequest& R) {
                                  // A failed query keeps the deposit last known rather than zero, and asks
                                  // nothing more.
                                  if (!Answered(R)) {
                                      if (done) done(this);
                                      return;
                                  }
                                  const int64_t orderable = JInt(R.RespJO(), "주문가능금액");
                                  // The one orderable amount fills both values of the deposit
                                  // record.
                                  SetAccountDeposit(acctNo, TDepositInfo::Create(orderable, orderable));
                                  if (done) done(this);
                                  // The default account is looked up when the answer comes, not
                                  // when the query was sent.
                                  if (acctNo == Accounts().DefaultAcctNo()) AskUserValues();
                              }),
        QueueRank(APriority));
}

// Notes the wish and tries at once. If the queue is busy the wish stays noted until it can go, so
// several calls in that time lead to one query.
void TOpenApiKiwoom::AskUserValues() {
    FUserValuesWanted = true;
    AskUserValuesWhenFree();
}

// Sends the wanted D+2 query or tries again later. It is called directly and by FUserValuesTimer,
// and does nothing when no wish is open or the session has been freed.
void TOpenApiKiwoom::AskUserValuesWhenFree() {
    if (!FUserValuesWanted || !IsLibLoaded()) return;
    // The broker paces every account query alike: the D+2 deposit sent while a noticed account's
    // refresh is due or under way, or behind other queries, would take a slot ahead of that account's
    // figures, which its screen waits for. It goes once nothing of the kind waits; sent then, its slot has
    // passed before a notice that comes meanwhile has its refresh.
    const kiwoom::TRequests& queue = Requests();
    // Waiting orders do not hold it back, only other queries do: 3 waiting with 3 of them orders
    // lets it go, 4 waiting with 3 orders means one query is ahead, and the timer tries again
    // after kPacingMs.
    if (AccountRefreshesDue() || queue.WaitCount() > queue.WaitingOrderCount()) {
        if (!FUserValuesTimer.isActive()) FUserValuesTimer.start(kiwoom::TRequests::kPacingMs);
        return;
    }
    // Cleared before sending, so that a wish that arises while this query is under way is kept and
    // leads to another one.
    FUserValuesWanted = false;
    RequestOPW00004(Accounts().DefaultAcctNo());
}

void TOpenApiKiwoom::RequestOPW00004(const std::string& AAcctNo) {
    if (!IsLibLoaded()) return;  // a freed session sends nothing; nobody waits for this one
    const std::string acctNo = AAcctNo;
    // The program's own: whatever else waits goes first.
    Requests().RequestOPW00004(acctNo,
                               Completion<TRequest&>("RequestDepositInfo.D2",
                                                     [this, acctNo](TRequest& R) {
                                                         if (!Answered(R)) return;
                                                         // The user values are the default account's.
                                                         if (acctNo != Accounts().DefaultAcctNo()) return;
                                                         // Stored before the event is posted and the user
                                                         // values are updated, so that their receivers find
                                                         // the new amount. A failed reply leaves the old one.
                                                         MutableUserValues().DpoD2 =
                                                             JInt(R.RespJO(), "D+2추정예수금");
                                                         PostSimpleEvent(24, false);
                                                         UpdateUserValues();
                                                     }),
                               kiwoom::TRequestPriority::rpRoutine);
}

void TOpenApiKiwoom::OnJangoItemEvent(const TOpenApiEvent<std::shared_ptr<TJangoItem>>& AEvent) {
    const auto& item = AEvent.Data();
    // Only a holding added or deleted counts; an update of an existing one, or an event without an
    // item, asks for nothing.
    if (item &&
        (AEvent.EventType() == TOpenApiEventType::etAdd || AEvent.EventType() == TOpenApiEventType::etDelete))
        HoldingCameOrWent(item->AcctNo);
}

void TOpenApiKiwoom::HoldingCameOrWent(const std::string& AAcctNo) {
    // The D+2 deposit is the default account's: another account's holdings leave it as it is.
    if (AAcctNo == Accounts().DefaultAcctNo()) FDelayedD2DepositTimer.start();
}

// The guard at the head of the requests that take a simple event. On a freed session it logs the
// operation, calls the event with a null session as the sign that nothing was sent, and returns
// true; the caller must then return at once. On a loaded session it returns false and leaves the
// event untouched for the request to use.
bool TOpenApiKiwoom::AnsweredFreed(const char* AOperation, const TOpenApiSimpleEvent& ADoneEvent) {
    if (IsLibLoaded()) return false;
    LogFreedSession(AOperation);
    if (ADoneEvent) ADoneEvent(nullptr);
    return true;
}

void TOpenApiKiwoom::LogFreedSession(const char* AOperation) {
    MyDebug().DebugOutput("키움|해제된 세션|보내지 않음|%s", {std::string(AOperation)}, false, true,
                          "증권사");
}

// ---- password check ----

void TOpenApiKiwoom::InternalVerifyAcctPwd(const TAcctPwdInParams& AParamsIn,
                                           TOpenApiAcctPwdEvent ADoneEvent) {
    // Has its own freed-session branch because AnsweredFreed only handles simple events; the input
    // is handed back so the caller can tell which check was answered.
    if (!IsLibLoaded()) {
        LogFreedSession("VerifyAcctPwd");
        TAcctPwdOutParams out;
        out.InParams = AParamsIn;
        if (ADoneEvent) ADoneEvent(this, out);
        return;
    }
    // The password itself never travels: the broker checks the one kept in its own account window and
    // says so, for this request, in a message before the reply.
    // The check is a holdings query of the account.
    ProcessInternalRequestJango(AParamsIn.AcctNo, nullptr,
                                [this, AParamsIn, done = std::move(ADoneEvent)](TRequest& R) {
                                    TAcctPwdOutParams out;
                                    out.InParams = AParamsIn;
                                    // Verified means that the reply came without an error and no
                                    // wrong-password message was noted for the request.
                                    out.IsVerified = Answered(R) && !R.IncorrectPwd();
                                    // Filled only for a failed request. A wrong password on a
                                    // reply that did come gives IsVerified false with code 0, so
                                    // callers have to go by IsVerified and not by the code.
                                    out.ErrCode = R.Failed() ? std::atoi(R.RespErrorCode().c_str()) : 0;
                                    if (done) done(this, out);
                                });
}

// ---- orders ----

void TOpenApiKiwoom::InternalRequestOrder(const TOrderParams& AOrderParams,
                                          TOpenApiRequestOrderEvent ADoneEvent) {
    // The order is reported as not sent, which is certain here, in contrast to the unknown outcome
    // used further down.
    if (!IsLibLoaded()) {
        LogFreedSession("RequestOrder");
        TRequestOrderRespParams resp;
        SetOrderNotSent(resp);
        if (ADoneEvent) ADoneEvent(this, resp);
        return;
    }
    using openapi::TOrderType;
    // The order's terms are translated to broker codes first, then one completion is built that
    // serves both ways of sending: the plain order and the credit order. It is moved into
    // whichever request is made, so only one of the two may run.
    const std::string hoga = HogaCode(AOrderParams.OrderContractType);
    const int orderType = KiwoomOrderType(AOrderParams.OrderType, AOrderParams.OrgOrderType);
    const std::string orgOrderNo = std::to_string(AOrderParams.ModCancelOrderNo);
    // The request takes plain int, so price and quantity have to fit its range of about 2.1
    // billion.
    const int price = static_cast<int>(AOrderParams.OrderPrice);
    const int qty = static_cast<int>(AOrderParams.OrderQty);
    // The broker's account window holds each account's password: the number alone picks it.
    const std::string& acctNo = AOrderParams.AcctNo;
    auto answer =
        Completion<TRequest&>("RequestOrder", [this, acctNo, done = std::move(ADoneEvent)](TRequest& R) {
            // Remembers which account an answered order belonged to, by request name. The list is
            // held to 32 entries, the oldest going first.
            FAnsweredOrderAccts.emplace_back(R.RQName(), acctNo);
            if (FAnsweredOrderAccts.size() > 32) FAnsweredOrderAccts.erase(FAnsweredOrderAccts.begin());
            TRequestOrderRespParams resp;
            // Either part may be empty; trimming removes the blank that joins them.
            resp.Msg = TrimText(R.RespMessage() + " " + R.RespSplmMsg());
            resp.ErrorCodeText = R.RespErrorCode();
            resp.ErrorCode = std::atoi(R.RespErrorCode().c_str());
            const auto* order = dynamic_cast<const kiwoom::TRequestOrder*>(&R);
            // Zero stands for no readable number, which the chain below treats as an unknown
            // outcome when the broker did accept the order.
            const int32_t orderNo = order ? order->OrderNo() : 0;
            // The order of the tests matters. What was not sent is certain, what got no answer may
            // still be live, and only an error-free reply with a number counts as accepted. A
            // refusal matches no branch and is told by the error code and message set above.
            if (R.End() == kiwoom::TRequestEnd::reNotSent)
                SetOrderNotSent(resp);
            else if (R.End() == kiwoom::TRequestEnd::reUnanswered)
                SetOrderOutcomeUnknown(resp);
            else if (Answered(R) && orderNo > 0)
                SetOrderAccepted(resp, orderNo);
            else if (Answered(R))
                // Taken by the broker, but by a number nobody can read: it may be live.
                SetOrderOutcomeUnknown(resp);
            if (done) done(this, resp);
        });
    const bool change =
        AOrderParams.OrderType == TOrderType::otModify || AOrderParams.OrderType == TOrderType::otCancel;
    // Modify and cancel take the plain way even for a credit order: the original order number
    // already names what is changed.
    if (AOrderParams.MoneyType == TMoneyType::mCash || change) {
        Requests().RequestOrder(acctNo, orderType, AOrderParams.ItemCode, qty, price, hoga, orgOrderNo,
                                std::move(answer));
        return;
    }
    const bool sell = AOrderParams.OrderType == TOrderType::otSell;
    const std::string creditGB = sell ? "99" : AOrderParams.OrderType == TOrderType::otBuy ? "03" : "";
    // The lot being sold is named by its loan date; a sell without one names none.
    std::string loanDate;
    // A buy leaves the loan date empty, as no lot exists yet.
    if (sell) loanDate = AOrderParams.LoanDate > 0 ? AOrderParams.LoanDateText() : kLoanDateNone;
    Requests().RequestOrderCredit(acctNo, orderType, AOrderParams.ItemCode, qty, price, hoga, creditGB,
                                  loanDate, orgOrderNo, std::move(answer));
}

// ---- today's orders ----

void TOpenApiKiwoom::InternalRequestTodayOrderItems(const std::string& AAcctNo,
                                                    TOpenApiSimpleEvent ADoneEvent, TAskPriority APriority) {
    if (AnsweredFreed("RequestTodayOrderItems", ADoneEvent)) return;
    Requests().RequestOPW00007(
        AAcctNo,
        Completion<TRequest&>("RequestTodayOrderItems",
                              [this, AAcctNo, done = std::move(ADoneEvent)](TRequest& R) {
                                  const bool answered = ProcessTodayOrders(R, AAcctNo);
                                  // A null session tells the caller that the day's orders could
                                  // not be read. The holdings and unfilled-order requests differ:
                                  // they pass the session even after a failed reply.
                                  if (done) done(answered ? this : nullptr);
                              }),
        QueueRank(APriority));
}

// Brings the day's order list in line with the reply and returns whether the reply could be used.
// Known orders keep their objects and are rewritten only if their remaining quantity changed; new
// ones are added. An error reply, or one without a row list, returns false and leaves the orders
// as they are.
bool TOpenApiKiwoom::ProcessTodayOrders(const TRequest& R, const std::string& AAcctNo) {
    using openapi::TOrderType;
    if (!Answered(R)) return false;
    TTodayOrderItems& items = TodayOrderItems(AAcctNo);
    const TJson& resp = R.RespJO();
    if (!resp.is_object() || !resp.contains("+") || !resp["+"].is_array()) {
        items.SetDisableEvent(false);
        return false;
    }
    // An answer is the account's whole day: whatever it lacks (an order of the account asked before)
    // is not this account's.
    items.ClearTimeStamps();
    // Held at 1 or more, so that a stamped order stays distinct from one with a zero stamp.
    const TDateTime stamp = std::max<TDateTime>(Now(), 1);
    const TJson& rows = resp["+"];
    // Goes from the last row to the first. The index is unsigned, so it is tested before it is
    // lowered: three rows give 2, 1, 0, and an empty list gives none.
    for (size_t n = rows.size(); n-- > 0;) {
        const TJson& row = rows[n];
        const std::string orderNoText = JText(row, "주문번호");
        if (orderNoText.empty()) continue;
        const std::string key = std::to_string(JInt(row, "주문번호"));
        auto item = items.Find(key);
        const bool isNew = !item;
        const int32_t remaining = static_cast<int32_t>(JInt(row, "주문잔량"));
        // Stamped before the skip on the next line; otherwise an unchanged order would look as if
        // the reply lacked it.
        if (!isNew) item->TimeStamp = stamp;
        // The remaining quantity serves as the sign of change: when it is equal, the other fields
        // are not rewritten and no update is raised.
        if (!isNew && item->non_contract_cnt == remaining) continue;
        if (isNew) item = std::make_shared<TTodayOrderItem>();
        TTodayOrderItem& o = *item;
        o.TimeStamp = stamp;
        const std::string code = JText(row, "종목번호");
        o.ItemCode = TKHOpenApiLib::GetSimpleItemCode(code);
        o.ItemName = JText(row, "종목명");
        o.org_order_no = static_cast<int32_t>(JInt(row, "원주문"));
        o.order_no = static_cast<int32_t>(JInt(row, "주문번호"));
        o.jong_code = code;
        o.meme_gubun = JText(row, "매매구분");
        o.order_gubun = JText(row, "주문구분");
        o.order_cnt = static_cast<int32_t>(JInt(row, "주문수량"));
        o.order_price = static_cast<int32_t>(JInt(row, "주문단가"));
        o.contract_cnt = static_cast<int32_t>(JInt(row, "체결수량"));
        o.contract_price = static_cast<int32_t>(JInt(row, "체결단가"));
        o.mod_can_gubun = JText(row, "정정취소");
        o.order_proc_gubun = JText(row, "접수구분");
        o.non_contract_cnt = remaining;
        o.credit_gubun = JText(row, "신용구분");
        o.jong_code_hide = code;
        const std::string modCan = o.mod_can_gubun;
        // For a plain order the side is the order type and there is no original. For a change, the
        // change text gives the type and the side moves to OrgOrderType: "취소" with a sell side
        // gives otCancel and otSell.
        if (modCan.empty() || Contains(modCan, "일반")) {
            o.OrderType = OrderKindOf(o.order_gubun);
            o.OrgOrderType = TOrderType::otNone;
        } else {
            o.OrderType = Contains(modCan, "취소")   ? TOrderType::otCancel
                          : Contains(modCan, "정정") ? TOrderType::otModify
                                                     : TOrderType::otNone;
            o.OrgOrderType = OrderKindOf(o.order_gubun);
        }
        o.OrderContractType = ContractTypeOf(o.meme_gubun);
        // Cash needs the words "보통매매" in the credit field; any other text, an empty one included,
        // reads as credit.
        o.MoneyType = Contains(o.credit_gubun, "보통매매") ? TMoneyType::mCash : TMoneyType::mCredit;
        if (isNew)
            items.Add(item);
        else
            items.Updated(item);
    }
    // Closes the replacement begun with ClearTimeStamps, so it has to come after the last row has
    // been stamped.
    EndTodayOrdersReplacement(items);
    return true;
}

}  // namespace varnok
