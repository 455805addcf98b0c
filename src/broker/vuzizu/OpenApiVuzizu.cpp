// The Vuzizu session: construction, the library's events, login, accounts, the account password, the
// stock master and the connection notices.

#include "broker/vuzizu/OpenApiVuzizu.h"

#include <functional>

#include "broker/vuzizu/Requests.h"
#include "broker/vuzizu/VuzizuLib.h"

namespace varnok {

namespace {
const char* const kUserIdUnknown = "로그인 사용자의 아이디를 확인할 수 없습니다.";
const char* const kUserIdMismatch = "로그인 사용자의 아이디가 일치하지 않습니다.";
const char* const kLoginNotSent = "부지주증권 로그인 요청을 보내지 못했습니다.";
const char* const kConnected = "HTS 연결이 되었습니다.";
const char* const kDisconnected = "HTS 연결이 끊어졌습니다.";

// Fills a list anew from the library's local data, as one update of the list.
template <class TList>
void Refill(TList& AList, const std::string& AOperation, const std::function<void()>& AFill) {
    // The old entries go before the update starts, so a fill that brings nothing leaves the list
    // empty rather than stale.
    AList.Clear();
    AList.BeginUpdate();
    RunLogged(AOperation, AFill);
    AList.EndUpdate();
}
}  // namespace

// ---- construction and the library's events ----

TOpenApiVuzizu::TOpenApiVuzizu(TOpenApiServerType AOpenApiServerType)
    : TOpenApiCore(TOpenApiType::oatVuzizu, AOpenApiServerType) {
    vuzizu::Requests().SetStaleIntervalSec(StaleRequestsInterval());
    // Inside a constructor the call reaches this class's own override, which hands the company
    // code to the base and then to the library, well before any login.
    InitForVuzizu(kLibCompCode);
    // The run number is read when the timer fires, not when it is connected, so the time-out ends
    // the run that is current then. The timer is a member, and the connection goes with it.
    QObject::connect(&FCloseRunTimer, &QTimer::timeout, [this] {
        RunLogged("TOpenApiVuzizu.CloseRunTimer", [this] { EndCloseCheItems(FCloseRun, "응답 없음"); });
    });
}

// Unlike UnloadLib this neither clears the queue nor unloads the library. After UnloadLib has run,
// Detach finds the loaded flag down and returns at once.
TOpenApiVuzizu::~TOpenApiVuzizu() {
    // Freed without its deleter: at least nothing of the library calls into it any more.
    RunLogged("TOpenApiVuzizu.Destroy", [this] { Detach(); });
}

void TOpenApiVuzizu::LoadLib() {
    // The library file itself loads at login.
    vuzizu::TVuzizuLib& lib = vuzizu::VuzizuLib();
    // Most handlers from here on capture this session, so each one bound here needs its
    // counterpart in Detach; one forgotten there would call into a freed object.
    lib.OnLogin = [this](bool AIsSuccess, bool AIsTimedOut, const std::string& AMsg) {
        DoLogin(AIsSuccess, AIsTimedOut, AMsg);
    };
    lib.OnSystemMessage = [this](const std::string& AText) { DoSystemMessage(AText); };
    lib.OnErrorMessage = [this](int ACode, const std::string& AText) { DoErrorMessage(ACode, AText); };
    lib.OnConnnected = [this] { DoConnected(); };
    lib.OnDisconnected = [this] { DoDisconnected(); };
    lib.OnStaleRequests = [this](bool AIsStale) { DoStaleRequest(AIsStale); };
    lib.OnRestart = [this] { DoRestart(); };
    lib.OnMarketStatusChanged = [this](vuzizu::TMarketStatus AStatus, vuzizu::TMarketStatus) {
        DoMarketStatusChanged(AStatus);
    };
    lib.OnRealtimeChekyeol = [this](const std::string& ACode, const TJson& AJO) {
        DoRealtimeChekyeol(ACode, AJO);
    };
    lib.OnHogaLinesChange = [this](const std::shared_ptr<THogaLines>& ALines) { DoHogaLinesChange(ALines); };
    lib.OnRealtimeMyChekyeol = [this](const std::string& ACode, const TJson& AJO) {
        DoRealtimeMyChekyeol(ACode, AJO);
    };
    lib.OnRealtimeAcctChanged = [this](const std::string& AAcctNo, const std::string& AText) {
        DoRealtimeAcctChanged(AAcctNo, AText);
    };
    lib.OnRealtimeAcctCheChanged = [this](int, int, const std::string&, const TJson& ANotice) {
        DoRealtimeAcctCheChanged(ANotice);
    };
    // Bound, even though the session shows no news: the library keeps the news it hands on.
    lib.OnNewsEvent = [](const std::string&, const TJson&) {};
    lib.OnNewsAll = [](const std::string&, const TJson&) {};
    vuzizu::Requests().OnStaleRequests = [this](bool AIsStale) { DoStaleRequest(AIsStale); };
    // Raised after the handlers are bound. Detach does nothing while this flag is down, so without
    // it the handlers would stay bound.
    SetIsLibLoaded(true);
}

size_t TOpenApiVuzizu::InternalWaitingOrderCount() const {
    // Counts the orders among the waiting requests; queries in the same list are passed over.
    vuzizu::TRequestList& waiting = vuzizu::Requests().WaitingList();
    size_t n = 0;
    for (size_t i = 0; i < waiting.Count(); ++i)
        if (waiting.Items(i)->IsOrder()) ++n;
    return n;
}

void TOpenApiVuzizu::Detach() {
    // Makes a second call harmless: UnloadLib and the destructor both come here, and the first one
    // through lowers the flag.
    if (!IsLibLoaded()) return;
    // Stopped with the events, so that no closing-price time-out fires into a session that has let
    // go of the library.
    FCloseRunTimer.stop();
    SetIsLibLoaded(false);
    if (vuzizu::VuzizuLibAssigned()) {
        vuzizu::TVuzizuLib& lib = vuzizu::VuzizuLib();
        lib.OnLogin = nullptr;
        lib.OnSystemMessage = nullptr;
        lib.OnErrorMessage = nullptr;
        lib.OnConnnected = nullptr;
        lib.OnDisconnected = nullptr;
        lib.OnStaleRequests = nullptr;
        lib.OnRestart = nullptr;
        lib.OnMarketStatusChanged = nullptr;
        lib.OnRealtimeChekyeol = nullptr;
        lib.OnHogaLinesChange = nullptr;
        lib.OnRealtimeMyChekyeol = nullptr;
        lib.OnRealtimeAcctChanged = nullptr;
        lib.OnRealtimeAcctCheChanged = nullptr;
        lib.OnNewsEvent = nullptr;
        lib.OnNewsAll = nullptr;
    }
    // The queue is separate from the library object, so its handler is cleared even when no
    // library is assigned.
    vuzizu::Requests().OnStaleRequests = nullptr;
}

void TOpenApiVuzizu::UnloadLib() {
    RunLogged("TOpenApiVuzizu.UnloadLib", [this] {
        // Detaching comes first so that whatever the clearing and the unloading raise no longer
        // reaches this session.
        Detach();
        // The queue's requests carry completions that point at this session.
        vuzizu::Requests().Clear();
        if (vuzizu::VuzizuLibAssigned()) vuzizu::VuzizuLib().UnloadLib();
    });
}

void TOpenApiVuzizu::InitSupports() {
    TOpenApiCoreSupports& supports = TOpenApiCoreSupports::Instance();
    supports.SetVerifyAcctPwdSupported(true);
    supports.SetDepositCashQuerySupported(true);
}

void TOpenApiVuzizu::InitForVuzizu(int ACompCode) {
    // The base takes the code first, then the library layer, so both work with the same one.
    TOpenApiCore::InitForVuzizu(ACompCode);
    vuzizu::VuzizuLib().InitLibCompCode(ACompCode);
}

void TOpenApiVuzizu::SetStaleRequestsInterval(int AMs) {
    vuzizu::Requests().SetStaleIntervalSec(AMs);
}

void TOpenApiVuzizu::InternalClearRequests() {
    vuzizu::Requests().Clear();
}

// ---- login ----

openapi::TLoginResult TOpenApiVuzizu::LoginOutcome(bool AIsSuccess, bool AIsTimedOut, const std::string& AMsg,
                                                   bool ACertLogin, const std::string& ATypedUserId,
                                                   const std::string& ALibUserId) {
    // The code is 1 for a time-out and 0 otherwise, also when a user check below turns the login
    // into a failure. A caller therefore has to test IsSuccess and not the code.
    openapi::TLoginResult result{AIsSuccess, AIsTimedOut ? 1 : 0, AMsg};
    // A refusal says why in the library's words; the user checks below would only hide them.
    if (!AIsSuccess) return result;
    if (ACertLogin) {
        // A certificate login is not compared with the typed id; it only needs the library to name
        // some user.
        if (ALibUserId.empty()) {
            result.IsSuccess = false;
            result.ErrorMsg = kUserIdUnknown;
        }
    } else if (!ALibUserId.empty() && ALibUserId != ATypedUserId) {
        // An id login fails only on a different name. With "abc" typed, a library answer of "abd"
        // fails, while an empty answer passes. The comparison is exact, so upper and lower case
        // differ.
        result.IsSuccess = false;
        result.ErrorMsg = kUserIdMismatch;
    }
    return result;
}

void TOpenApiVuzizu::InternalRequestLogin(const TLoginInfo& ALoginInfo) {
    // Stored before the call because DoLogin and GetHTSLoginInfo read the login kind and the typed
    // id from here.
    FLoginInfo = ALoginInfo;
    // While this flag is up, DoErrorMessage also records what the library reports. Code and text
    // are reset with it, so an error from an earlier attempt cannot be given as the reason for
    // this one.
    FInLoginCall = true;
    FLoginCallErrorCode = 0;
    FLoginCallErrorText.clear();
    // Starts as refused, so a call that ends before it gives an answer is treated as a refusal.
    bool accepted = false;
    RunLogged("TOpenApiVuzizu.InternalRequestLogin", [&] {
        accepted = vuzizu::VuzizuLib().Login(ALoginInfo.UserId, ALoginInfo.UserPwd, ALoginInfo.CertPwd,
                                             ALoginInfo.ServerType == TOpenApiServerType::stMock,
                                             ALoginInfo.CertLoginEnabled);
    });
    // Lowered before anything is reported, so that later library errors are not taken for the
    // reason of this login.
    FInLoginCall = false;
    if (accepted) return;
    // No login event follows a call the library refused: the login ends here.
    std::string text = FLoginCallErrorText;
    // The reason is chosen in three steps: the error caught during the call, then the library's
    // last error message, then a fixed text. The report therefore has a text even when the library
    // gave none.
    if (text.empty() && vuzizu::VuzizuLibAssigned()) text = vuzizu::VuzizuLib().LastErrMsg();
    if (text.empty()) text = kLoginNotSent;
    MyDebug().DebugOutput("TOpenApiVuzizu.InternalRequestLogin|refused|%d|%s", {FLoginCallErrorCode, text},
                          true);
    FHTSLoginInfo = GetHTSLoginInfo();
    // The code reported is the one caught during the call, which stays 0 when the text came from
    // one of the two fallbacks.
    if (const auto& report = LoginResultEvent())
        report(this, openapi::TLoginResult{false, FLoginCallErrorCode, text}, FHTSLoginInfo);
}

void TOpenApiVuzizu::DoLogin(bool AIsSuccess, bool AIsTimedOut, const std::string& AMsg) {
    RunLogged("TOpenApiVuzizu.DoLogin", [&] {
        const std::string libUserId = vuzizu::VuzizuLib().UserIdByHTS();
        const openapi::TLoginResult result = LoginOutcome(
            AIsSuccess, AIsTimedOut, AMsg, FLoginInfo.CertLoginEnabled, FLoginInfo.UserId, libUserId);
        // The id that came with a certificate login is dropped when the library cannot confirm a
        // user. LoginOutcome has by then already made this login a failure.
        if (AIsSuccess && FLoginInfo.CertLoginEnabled && libUserId.empty()) FLoginInfo.UserId.clear();
        // Refreshed before the report, which hands it to the listener together with the result.
        FHTSLoginInfo = GetHTSLoginInfo();
        if (const auto& report = LoginResultEvent()) report(this, result, FHTSLoginInfo);
    });
}

THTSLoginInfo TOpenApiVuzizu::GetHTSLoginInfo() {
    THTSLoginInfo info;
    // For a certificate login the name comes from the library, and is empty while no library is
    // assigned. An id login uses the typed id.
    if (FLoginInfo.CertLoginEnabled)
        info.UserId = vuzizu::VuzizuLibAssigned() ? vuzizu::VuzizuLib().UserIdByHTS() : std::string();
    else
        info.UserId = FLoginInfo.UserId;
    return info;
}

void TOpenApiVuzizu::ProcessLoginSuccess(const THTSLoginInfo& AInfo) {
    TOpenApiCore::ProcessLoginSuccess(AInfo);
    // The market status and the news share the feed "78": whichever is asked for first registers it,
    // the other only records it, so its notices are acted on once.
    InternalRegisterRealTimeData(TRealTimeDataType::rtMarketStatus);
    InternalRegisterRealTimeData(TRealTimeDataType::rtNews);
    MyDebug().DebugOutput("TOpenApiVuzizu.ProcessLoginSuccess", true);
}

void TOpenApiVuzizu::ProcessLoginFail(int AErrorCode, const std::string& AErrorText) {
    TOpenApiCore::ProcessLoginFail(AErrorCode, AErrorText);
    MyDebug().DebugOutput("TOpenApiVuzizu.ProcessLoginFail|%d|%s", {AErrorCode, AErrorText}, true);
}

// ---- accounts, password, stock master ----

std::string TOpenApiVuzizu::GetAcctNoForDisp(const std::string& AAcctNo) const {
    // The length check keeps the cuts below inside the text. Characters after the twelfth are not
    // shown: "12345678901234" gives "1234-5678-9012".
    if (AAcctNo.size() < 12) return AAcctNo;
    return AAcctNo.substr(0, 4) + "-" + AAcctNo.substr(4, 4) + "-" + AAcctNo.substr(8, 4);
}

void TOpenApiVuzizu::InternalLoadAccounts(TOpenApiSimpleEvent ADoneEvent) {
    TAccounts& accounts = Accounts();
    Refill(accounts, "TOpenApiVuzizu.InternalLoadAccounts", [&] {
        vuzizu::VuzizuLib().LoadAccounts(
            [&](const std::string& AAcctNo, const std::string& AName, const std::string& ANickname) {
                auto account = std::make_shared<TAccount>();
                account->AcctNo = AAcctNo;
                account->AcctName = AName;
                account->AcctNickName = ANickname;
                account->AcctNoForDisp = GetAcctNoForDisp(AAcctNo);
                accounts.Add(account);
            });
    });
    // Says only that the fill has ended; an empty list raises it as well.
    if (ADoneEvent) ADoneEvent(this);
}

void TOpenApiVuzizu::InternalVerifyAcctPwd(const TAcctPwdInParams& AParamsIn,
                                           TOpenApiAcctPwdEvent ADoneEvent) {
    // The library answers within the call, so the event is raised before this method returns. A
    // check that does not complete counts as a refused password.
    bool verified = false;
    RunLogged("TOpenApiVuzizu.InternalVerifyAcctPwd",
              [&] { verified = vuzizu::VuzizuLib().IsValidAccount(AParamsIn.AcctNo, AParamsIn.AcctPwd); });
    // The core files the answer (a refused second password leaves the one that passed).
    TAcctPwdOutParams out;
    out.InParams = AParamsIn;
    out.IsVerified = verified;
    if (ADoneEvent) ADoneEvent(this, out);
}

openapi::TMarketType TOpenApiVuzizu::MarketTypeOf(const std::string& AMarketText) {
    // Whole texts are compared, so "1" does not also catch "11" or "16".
    if (AMarketText == "1") return openapi::TMarketType::mtKospi;
    if (AMarketText == "11") return openapi::TMarketType::mtKosdaq;
    if (AMarketText == "16") return openapi::TMarketType::mtKonex;
    return openapi::TMarketType::mtNone;
}

void TOpenApiVuzizu::InternalLoadTradeItems(TOpenApiSimpleEvent ADoneEvent) {
    TTradeItems& items = *TradeItems();
    Refill(items, "TOpenApiVuzizu.InternalLoadTradeItems", [&] {
        vuzizu::VuzizuLib().LoadStocks([&](const std::string& ACode, const std::string& AName,
                                           const std::string& AMarketText, const std::string& AStdCode) {
            auto item = std::make_shared<TTradeItem>();
            item->Code = ACode;
            item->Name = AName;
            item->CodeStd = AStdCode;
            item->MarketType = MarketTypeOf(AMarketText);
            items.Add(item);
        });
    });
    // As with the accounts, the event carries no success mark; the list itself shows what was
    // loaded.
    if (ADoneEvent) ADoneEvent(this);
}

bool TOpenApiVuzizu::IsETF(const std::string& AItemCode) const {
    // A lookup that does not complete leaves the item reported as no ETF.
    bool etf = false;
    RunLogged("TOpenApiVuzizu.IsETF", [&] { etf = vuzizu::VuzizuLib().IsETF(AItemCode); });
    return etf;
}

// ---- notices ----

void TOpenApiVuzizu::DoSystemMessage(const std::string& AText) {
    PostDisplayMainLog(AText, false, "");
}

void TOpenApiVuzizu::DoErrorMessage(int ACode, const std::string& AText) {
    // During a login call each new error replaces the one before, so the last one becomes the
    // reason InternalRequestLogin reports. The error goes to the main log either way.
    if (FInLoginCall) {
        FLoginCallErrorCode = ACode;
        FLoginCallErrorText = AText;
    }
    PostDisplayMainLog("", true, AText);
}

// Shared by both connection notices, so each gives the log text, the numbered event and the
// connection status in the same order.
void TOpenApiVuzizu::PostConnection(const std::string& AText, int AEventId, TConnOpenApiStatus AStatus) {
    MyDebug().DebugOutput(AText, true);
    PostDisplayMainLog(AText, false, "");
    PostSimpleEvent(AEventId, false);
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, AStatus);
}

void TOpenApiVuzizu::DoConnected() {
    PostConnection(kConnected, 82, TConnOpenApiStatus::oasConnected);
}

void TOpenApiVuzizu::DoDisconnected() {
    PostConnection(kDisconnected, 84, TConnOpenApiStatus::oasDisconnected);
}

void TOpenApiVuzizu::DoStaleRequest(bool AIsStale) {
    // Both the library and the request queue report here, and each report is posted as it comes,
    // without comparing it with the one before.
    OpenApiEvents().Post(this, TOpenApiEventType::etNone,
                         AIsStale ? TConnStaleRequestStatus::srStale : TConnStaleRequestStatus::srNone);
}

void TOpenApiVuzizu::DoRestart() {
    PostSimpleEvent(92, true);
}

}  // namespace varnok
