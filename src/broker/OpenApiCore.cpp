// The trading core's structure and lifecycle: construction, start and stop, login and the account
// password check.

#include "broker/OpenApiCore.h"

#include "foundation/JsonRW.h"
#include "foundation/JsonUtil.h"
#include "foundation/ProcessContext.h"
#include "foundation/Utils.h"

namespace varnok {

namespace {
const char* const kCertLoginUserUnknown = "인증서 로그인 사용자의 정보를 확인할 수 없습니다.";
}  // namespace

// Gives the current core as its full type, sharing ownership. The result is null when there is no
// core or when it is of another class, so callers must check it.
std::shared_ptr<TOpenApiCore> CurrentCore() {
    return std::dynamic_pointer_cast<TOpenApiCore>(CurrentOpenApiCore());
}

TOpenApiCoreIntervals& OpenApiCoreIntervals() {
    // A session copies them when it is made; a test changes them for the sessions it makes.
    return ContextOwned<TOpenApiCoreIntervals>();
}

// The shutdown has to run before delete, while the object is still whole: once the base destructor
// runs, virtual calls no longer reach a broker's overrides. After an explicit Shutdown the first
// step does nothing and only the delete remains.
void TOpenApiCoreDeleter::operator()(TOpenApiCore* ACore) const {
    if (!ACore) return;
    RunLogged("TOpenApiCore.Destroy", [ACore] { ACore->BeforeDestruction(); });
    delete ACore;
}

void TOpenApiCore::LogDroppedAnswer(const std::string& AOperation, const std::string& AReason) {
    MyDebug().DebugOutput("TOpenApiCore.%s|broker answer dropped|%s", {AOperation, AReason}, false, true,
                          "Error");
}

// ---- construction ----

TOpenApiCore::TOpenApiCore(TOpenApiType AOpenApiType, TOpenApiServerType AOpenApiServerType)
    : FOpenApiType(AOpenApiType), FOpenApiServerType(AOpenApiServerType), FIntervals(OpenApiCoreIntervals()) {
    FStartTime = Now();
    FStaleRequestsInterval = 20000;
    FMarketTimes = DefaultMarketTimes();

    FAccounts = std::make_unique<TAccounts>(false);
    FTradeItems = std::make_unique<TTradeItems>(true);
    FTodaySummaryItem = std::make_shared<TTodaySummaryItem>();
    FUserValues = TUserValues{};

    // Needs FIntervals, which the initializer list has already copied. The timers are only set up
    // here, none is started.
    InitTimers();

    FPLRateSummaryItem = std::make_shared<TPLRateSummaryItem>();
    FPLRateDayItems = std::make_unique<TPLRateDayItems>(false);
    FLocalMarketStatusSchedules = std::make_unique<TLocalMarketStatusSchedules>();
}

// Second half of the construction, run on the finished object, so that the steps a broker supplies
// can work. The two options are set after DoInitSupports and so win over values it may have given
// them.
void TOpenApiCore::AfterConstruction() {
    DoInitSupports();
    FOptions.IncludeFee = true;
    FOptions.BlockDealHogaEnabled = false;
    LoadLib();

    // The first status is worked out from the clock at once, so the core has one before the
    // schedule reports anything.
    SetMarketStatus(LocalMarketStatus(FMarketTimes, Now()));
    // The handler is in place before Start, so a status reported as soon as the schedule runs is
    // not lost.
    FLocalMarketStatusSchedules->OnLocalMarketStatus = [this](TMarketStatusEx AStatus) {
        DoLocalMarketStatus(AStatus);
    };
    FLocalMarketStatusSchedules->Start(FMarketTimes);

    FReqTRTypes = {TReqTRType::trJango, TReqTRType::trMiche, TReqTRType::trDeposit, TReqTRType::trHistory};
    SubscribeHub();
}

void TOpenApiCore::InitTimers() {
    // Brokers without an interval of their own keep this default. The values come from the core's
    // own copy, so a later change of the shared intervals does not reach a core already made.
    int shortMs = FIntervals.JangoMicheCreateMs;
    if (FOpenApiType == TOpenApiType::oatVuzizu)
        shortMs = FIntervals.JangoMicheVuzizuMs;
    else if (FOpenApiType == TOpenApiType::oatKiwoom || FOpenApiType == TOpenApiType::oatKyobo)
        shortMs = FIntervals.JangoMicheKiwoomKyoboMs;
    // A precise timer never fires early, so a burst of notices inside the interval gives one refresh.
    FJangoMicheTimer.setTimerType(Qt::PreciseTimer);
    FJangoMicheTimer.setInterval(shortMs);
    FJangoMicheTimerLong.setInterval(FIntervals.JangoMicheLongMs);
    FBuyingAmtClearTimer.setTimerType(Qt::PreciseTimer);
    FBuyingAmtClearTimer.setInterval(FIntervals.BuyingAmtClearMs);
    FCloseCheItemsTimer.setInterval(FIntervals.CloseCheItemsMs);

    // The connections name no receiver object. They end with the timers, which are members of the
    // core, so a callback cannot outlive the object it captures.
    QObject::connect(&FJangoMicheTimer, &QTimer::timeout, [this] {
        RunLogged("TOpenApiCore.DoJangoMicheTimer", [this] { DoJangoMicheTimer(); });
    });
    QObject::connect(&FJangoMicheTimerLong, &QTimer::timeout, [this] {
        RunLogged("TOpenApiCore.DoJangoMicheTimerLong", [this] { DoJangoMicheTimerLong(); });
    });
    QObject::connect(&FBuyingAmtClearTimer, &QTimer::timeout, [this] {
        RunLogged("TOpenApiCore.DoBuyingAmtClearTimer", [this] { DoBuyingAmtClearTimer(); });
    });
    QObject::connect(&FCloseCheItemsTimer, &QTimer::timeout, [this] {
        RunLogged("TOpenApiCore.DoCloseCheItemsTimer", [this] { DoCloseCheItemsTimer(); });
    });
    // A single shot of 0 ms fires when the event loop next gets control. Several starts within one
    // handler therefore lead to one call.
    FCashAskTimer.setSingleShot(true);
    FCashAskTimer.setInterval(0);
    QObject::connect(&FCashAskTimer, &QTimer::timeout,
                     [this] { RunLogged("TOpenApiCore.DoCashAskTimer", [this] { DoCashAskTimer(); }); });
    // No interval is set here: the delay has to come with the start, since Qt's default of 0 would
    // fire at the next turn of the event loop.
    FNoticeCashTimer.setSingleShot(true);
    QObject::connect(&FNoticeCashTimer, &QTimer::timeout, [this] {
        RunLogged("TOpenApiCore.DoNoticeCashTimer", [this] { DoNoticeCashTimer(); });
    });
}

// ---- destruction ----

void TOpenApiCore::Shutdown() {
    BeforeDestruction();
}

void TOpenApiCore::BeforeDestruction() {
    if (FShutDown) return;
    // Set before anything else, so a callback that asks for shutdown again returns at once and
    // CheckTryToLoadLibs no longer loads the library.
    FShutDown = true;
    // While the core still answers: nobody may be left waiting for an order, and none may read as
    // never sent when it may be live at the exchange.
    RunLogged("TOpenApiCore.AnswerOrdersInFlight", [this] { AnswerOrdersInFlight(); });
    // Follows the orders' answers and precedes the stop: from here the timers and hub events can
    // no longer start new work while the core is being switched off and unbound.
    DisconnectFromCore();
    RunLogged("TOpenApiCore.Stop", [this] { SetActive(false); });
    // A broker binds the core to components that outlive it (the control's host, the library, the
    // shared queues): without this, whatever they raise later would reach a freed core.
    RunLogged("TOpenApiCore.UnloadLib", [this] { UnloadLib(); });
}

void TOpenApiCore::DisconnectFromCore() {
    // Reached from both BeforeDestruction and the destructor; the flag makes the second call do
    // nothing.
    if (FDisconnected) return;
    FDisconnected = true;
    MyDebug().DebugOutput("OpenApiCore destroying...", true);
    // From here on every answer still on its way to this core is dropped.
    FAlive.reset();
    FHubSubscriptions.clear();
    FJangoMicheTimer.stop();
    FJangoMicheTimerLong.stop();
    FBuyingAmtClearTimer.stop();
    FCloseCheItemsTimer.stop();
    FNoticeCashTimer.stop();
    FCashAskTimer.stop();
    if (FLocalMarketStatusSchedules) FLocalMarketStatusSchedules->Stop();
}

TOpenApiCore::~TOpenApiCore() {
    // A core freed without its deleter cannot stop through the broker any more: it only lets go.
    DisconnectFromCore();
    // Written directly rather than through SetActive, so no event is posted and no broker step
    // runs from a half-destroyed object.
    FActive = false;
}

// ---- lifecycle ----

std::string TOpenApiCore::FormatTradeDate(TDateTime ADate) const {
    return DateToText(ADate, false);
}

// A request, not a guarantee: CanStart or CanStop may refuse, and then FActive keeps its value. A
// caller that depends on the outcome has to read the state afterwards.
void TOpenApiCore::SetActive(bool AValue) {
    if (AValue == FActive) return;
    if (AValue)
        Start();
    else
        Stop();
}

void TOpenApiCore::Start() {
    if (FActive || !CanStart()) return;
    Switch(true, "시작");
}

void TOpenApiCore::Stop() {
    if (!FActive || !CanStop()) return;
    Switch(false, "중지");
}

// Both directions reset the same state: the holdings count as not loaded and the buying amount
// starts from 0. This happens before event 1 is posted, so its listeners find the new state.
void TOpenApiCore::Switch(bool AActive, const char* AWord) {
    FActive = AActive;
    FIsJangoLoaded = false;
    FBuyingAmt = 0;
    PostSimpleEvent(1, FActive);
    MyDebug().DebugOutput("자동매매|%s|UID=%s|시간=%s|---------------------------",
                          {AWord, FullUserId(), DateTimeToText(Now(), false)}, true);
}

void TOpenApiCore::SetStaleRequestsIntervalValue(int AValue) {
    if (AValue == FStaleRequestsInterval) return;
    // Stored before the call, so code run by SetStaleRequestsInterval already reads the new value.
    // An unchanged value never gets this far.
    FStaleRequestsInterval = AValue;
    SetStaleRequestsInterval(AValue);
}

void TOpenApiCore::SetIsLibLoaded(bool AValue) {
    // An equal value is not filtered out: a second true also makes a new token, and answers tied
    // to the previous one expire.
    FIsLibLoaded = AValue;
    // A new binding is a new token: answers made under an earlier one stay dropped.
    FBoundToken = AValue ? std::make_shared<const int>(0) : nullptr;
}

void TOpenApiCore::AnswerOrdersInFlight() {
    if (FOrdersInFlight.empty()) return;
    FLettingGo = true;
    // The orders are copied out and the table emptied before any callback runs, because a Done
    // handler may reach the table and would disturb the loop. The shared pointers keep each order
    // alive until it is answered.
    std::vector<std::shared_ptr<TOrderInFlight>> orders;
    for (auto& [seq, order] : FOrdersInFlight) orders.push_back(order);
    FOrdersInFlight.clear();
    // Stays 0 when no count is obtained, so every order is then reported as unknown, which is the
    // cautious answer.
    size_t waiting = 0;
    RunLogged("TOpenApiCore.InternalWaitingOrderCount", [&] { waiting = InternalWaitingOrderCount(); });
    // Keeps the unsigned subtraction below from wrapping when the broker counts more waiting
    // orders than are in flight.
    waiting = std::min(waiting, orders.size());
    for (size_t i = 0; i < orders.size(); ++i) {
        // The waiting orders are taken to be the last ones. With 5 in flight and 2 waiting,
        // indexes 0 to 2 are answered as unknown and 3 and 4 as not sent.
        const bool notSent = i >= orders.size() - waiting;
        TRequestOrderRespParams answer;
        answer.IsSuccess = false;
        answer.Outcome = notSent ? TOrderOutcome::ooNotSent : TOrderOutcome::ooUnknown;
        answer.Msg = notSent ? kOrderNotSentMsg : kOrderOutcomeUnknownMsg;
        if (orders[i]->Done) orders[i]->Done(this, answer);
    }
}

void TOpenApiCore::CheckTryToLoadLibs() {
    if (!FIsLibLoaded && !FShutDown) LoadLib();
}

TDepositInfo TOpenApiCore::DepositInfo() const {
    return OpenApiLibData().DepositInfo();
}

TOpenApiLibData& TOpenApiCore::LibData() const {
    return OpenApiLibData();
}

// ---- login ----

void TOpenApiCore::RequestLogin(const TLoginInfo& ALoginInfo, TOpenApiSimpleEvent ADoneEvent) {
    // Kept because the completion reads it later, for the certificate check and for the request
    // echoed in the login events.
    FLoginInfo = ALoginInfo;
    // Stored before the broker is asked, so the handler is ready even if the answer comes during
    // that call.
    FLoginResultEvent = Completion<const void*, const openapi::TLoginResult&, const THTSLoginInfo&>(
        "RequestLogin",
        [this, done = std::move(ADoneEvent)](const void* ASender, const openapi::TLoginResult& AResult,
                                             const THTSLoginInfo& AInfo) {
            openapi::TLoginResult result = AResult;
            // A certificate login may succeed without naming its user. With an empty user id it is
            // turned into a failure here, before anything is stored or posted, so the rest of the
            // core never sees it as a success.
            if (result.IsSuccess && FLoginInfo.CertLoginEnabled && AInfo.UserId.empty()) {
                result.IsSuccess = false;
                result.ErrorMsg = kCertLoginUserUnknown;
            }
            FLoginResult = result;
            if (result.IsSuccess)
                ProcessLoginSuccess(AInfo);
            else
                ProcessLoginFail(result.ErrorCode, result.ErrorMsg);
            // Listeners hear in a fixed order: first the TLoginRespHTS posted by the success or
            // failure step, then this result, and last the caller's own callback.
            OpenApiEvents().Post(this, result);
            if (done) done(ASender);
        });
    InternalRequestLogin(FLoginInfo);
}

void TOpenApiCore::ProcessLoginSuccess(const THTSLoginInfo& AInfo) {
    // User and flag are set before the event is posted, so a listener that asks the core finds it
    // logged in.
    FHTSLoginInfo = AInfo;
    FIsHTSLoginSuccess = true;
    TLoginRespHTS resp;
    resp.LoginReq = TLoginReqHTS{FLoginInfo.UserId, FLoginInfo.UserPwd, FLoginInfo.CertPwd, FOpenApiType};
    resp.IsSuccess = true;
    OpenApiEvents().Post(this, resp);
    LoadAccounts(nullptr);
    // A quote or a registration means something once the stocks are known.
    LoadTradeItems([this](const void*) { AskWhatWaitedForLogin(); });
}

void TOpenApiCore::AskWhatWaitedForLogin() {
    // Both lists are emptied before the first request goes out. Whatever is put on hold again
    // meanwhile lands in a fresh list instead of the one being walked.
    const auto registrations = std::exchange(FRegistrationsAtLogin, {});
    const auto quotes = std::exchange(FQuotesAtLogin, {});
    // A registration withdrawn while the login was pending is no longer on record, so it is
    // skipped.
    for (const THeldRegistration& r : registrations)
        if (IsRegisteredRealTimeItemData(r.Type, r.ItemCode))
            InternalRegisterRealTimeItem(r.Type, r.ItemCode, r.RegWithOverTime);
    for (const auto& [code, done] : quotes) RequestSise(code, done);
}

void TOpenApiCore::ProcessLoginFail(int AErrorCode, const std::string& AErrorText) {
    TLoginRespHTS resp;
    resp.LoginReq = TLoginReqHTS{FLoginInfo.UserId, FLoginInfo.UserPwd, FLoginInfo.CertPwd, FOpenApiType};
    resp.IsSuccess = false;
    resp.ErrorCode = AErrorCode;
    resp.FailText = AErrorText;
    OpenApiEvents().Post(this, resp);
}

// An id that already holds an @ is returned as it is, so applying this twice does no harm: user1
// gets one suffix, and the result then stays the same.
std::string TOpenApiCore::GetFullUserIdEx(const std::string& AUserId, TOpenApiType AOpenApiType) {
    if (AUserId.find('@') != std::string::npos) return AUserId;
    return AUserId + "@" + TOpenApiTypeHelper::IdText(AOpenApiType);
}

bool TOpenApiCore::IsSuperAdminId(const std::string& AUserId) {
    static const std::string suffix = "@system";
    // The length test comes first because the subtraction is unsigned and would wrap for an id
    // shorter than the suffix.
    return AUserId.size() >= suffix.size() &&
           AUserId.compare(AUserId.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---- account password ----

void TOpenApiCore::VerifyAcctPwd(const TAcctPwdInParams& AParamsIn) {
    // Names the account under check until its answer arrives; PostDisplayMainLog files its lines
    // under it meanwhile.
    FPwdCheckAcctNo = AParamsIn.AcctNo;
    InternalVerifyAcctPwd(AParamsIn,
                          Completion<const void*, const TAcctPwdOutParams&>(
                              "VerifyAcctPwd", [this](const void* ASender, const TAcctPwdOutParams& AOut) {
                                  ProcessAcctPwdVerified(ASender, AOut);
                              }));
}

void TOpenApiCore::ProcessAcctPwdVerified(const void*, const TAcctPwdOutParams& AOut) {
    const std::string& acctNo = AOut.InParams.AcctNo;
    // Cleared only if it still names this account. When A and then B are being checked, A's answer
    // leaves B's mark in place.
    if (acctNo == FPwdCheckAcctNo) FPwdCheckAcctNo.clear();
    // Another password refused for an account whose own has passed says nothing of the one passed: the
    // account stays verified with it, its figures and its orders as they were.
    if (!AOut.IsVerified && FAccounts->IsAcctPwdVerified(acctNo) &&
        FAccounts->GetAcctPwd(acctNo) != AOut.InParams.AcctPwd) {
        MyDebug().DebugOutput("계좌확인|다른 비밀번호 불일치|계좌번호=%s", {acctNo}, true);
        // The refusal is still posted, so whoever asked gets an answer although nothing stored has
        // changed.
        OpenApiEvents().Post(this, AOut);
        return;
    }
    // The password is recorded before RequestAccountTrs runs below, so those requests find the
    // account verified.
    FAccounts->UpdateAcctPwd(acctNo, AOut.InParams.AcctPwd, AOut.IsVerified);
    if (!AOut.IsVerified) DropAccountFigures(acctNo);
    // A wrong password typed for one account leaves a verified default as it was: the screen showing
    // that account keeps its lists, and a password never moves to another account.
    if (AOut.IsVerified || !FAccounts->IsDefaultAcctPwdVerified()) FAccounts->SetDefaultAcctNo(acctNo);
    // With A as verified default, a correct password for B makes B the default and requests its
    // figures, while a wrong one leaves A and requests nothing.
    if (AOut.IsVerified) {
        RequestAccountTrs(acctNo);
        FUserValues.FullUserId = FullUserId();
        FUserValues.AcctNo = FAccounts->DefaultAcctNo();
    }
    MyDebug().DebugOutput("계좌확인|아이디=%s|계좌번호=%s", {FullUserId(), FAccounts->DefaultAcctNo()}, true);
    OpenApiEvents().Post(this, AOut);
}

void TOpenApiCore::ProcessIncorrectPassword(const std::string& AMsg) {
    ProcessIncorrectPassword(AMsg, FAccounts->DefaultAcctNo());
}

void TOpenApiCore::ProcessIncorrectPassword(const std::string& AMsg, const std::string& AAcctNo) {
    // The stored password is blanked and the account's figures dropped before trading is asked to
    // stop. Event 70 goes out last, so its listeners find all of this done.
    FAccounts->UpdateAcctPwd(AAcctNo, "", false);
    DropAccountFigures(AAcctNo);
    SetActive(false);
    OpenApiEvents().PostSimpleJOEvent(this, 70, std::make_shared<TJson>(TJson{{"msg", AMsg}}));
}

// ---- simple posts ----

void TOpenApiCore::PostSimpleEvent(int AEventId, bool AValue) {
    OpenApiEvents().PostSimpleDataEvent(this, AEventId, AValue, 0);
}

void TOpenApiCore::PostDisplayMainLog(const std::string& AText, bool AIsError,
                                      const std::string& AErrorText) {
    // While a password check is pending the line belongs to the account being checked, otherwise
    // to the default account.
    PostDisplayMainLog(AText, AIsError, AErrorText,
                       FPwdCheckAcctNo.empty() ? FAccounts->DefaultAcctNo() : FPwdCheckAcctNo);
}

void TOpenApiCore::PostDisplayMainLog(const std::string& AText, bool AIsError, const std::string& AErrorText,
                                      const std::string& AAcctNo) {
    TDisplayLog log = TDisplayLog::Create(AText, AIsError, AErrorText);
    log.AcctNo = AAcctNo;
    OpenApiEvents().Post(this, std::move(log));
}

// The answer here is no for any code, without a lookup.
bool TOpenApiCore::IsETF(const std::string&) const {
    return false;
}

std::string TOpenApiCore::KiwoomKOAFunctions(const std::string&, const std::string&) {
    return {};
}

}  // namespace varnok
