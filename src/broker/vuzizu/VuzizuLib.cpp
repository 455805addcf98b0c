/*
 * Runs a brokerage library through its binding and turns the messages it sends into program
 * events. Login picks the host, gets the library initialised and asks for a login, whose outcome
 * arrives later as a message. Each initialisation makes a new TSinkState whose sink address serves
 * as the window handle; Send carries a message to the main thread, where ApiWndProc passes it to
 * the login, request, system or feed handlers. Feed handlers read fields through the checked
 * getters and raise callbacks. Registered feeds stand in FAutoList and waiting ones in
 * FAutoRegDic; unloading moves the first into the second.
 */
#include "broker/vuzizu/VuzizuLib.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "broker/vuzizu/DSOIdMan.h"
#include "broker/vuzizu/NewsData.h"
#include "foundation/AppExit.h"
#include "foundation/Core.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok::vuzizu {

// The window the library sends to. A message from the library's thread is run on the main thread while
// that thread waits; closing wakes every waiter and drops what comes later. A message that comes when
// no loop will ever run it again (the application object is gone) is dropped at once, and a waiter
// looks again now and then, so that the library's thread never waits for a loop that has ended.
struct TSinkState : std::enable_shared_from_this<TSinkState> {
    // The address of this member is what Handle gives out as the window, so it must stay in place
    // for as long as the binding may hold it.
    TYOASink Sink;
    // Guards Closed and the fields of every TPendingCall. It is not recursive, so it must not be
    // held while a message handler runs: a handler may close the sink itself.
    std::mutex Mu;
    std::condition_variable Cv;
    bool Closed = false;
    // Lib and Target are plain pointers, set by OpenSink before the library gets the handle. They
    // may be used only while the sink is open, which is why the owner closes it in its destructor.
    TVuzizuLib* Lib = nullptr;
    QObject* Target = nullptr;

    static intptr_t Send(void* AContext, uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam);
    void Close() {
        {
            std::lock_guard<std::mutex> lk(Mu);
            Closed = true;
        }
        Cv.notify_all();
    }
    // The answer may be out of date as soon as the lock is released, so Send checks Closed once
    // more under its own lock before it posts.
    bool IsClosed() {
        std::lock_guard<std::mutex> lk(Mu);
        return Closed;
    }
};

namespace {

// The answer of one posted message, shared by the waiting thread and the posted call. The waiter
// may give up first, so both hold it by shared_ptr and a late result still has somewhere to go.
struct TPendingCall {
    bool Done = false;
    intptr_t Result = 0;
};

// How often a message waiting for the main loop looks whether the loop is still there.
constexpr std::chrono::milliseconds kSinkLookAgain{50};

// Turns a clock time into a fraction of the day: 15:30 is 930 of 1440 minutes, about 0.6458.
double TimeOfDayValue(int AHour, int AMinute) {
    return (AHour * 60.0 + AMinute) / (24 * 60.0);
}

std::string Trim(const std::string& A) {
    return FromU16(TrimU16(ToU16(A)));
}

}  // namespace

intptr_t TSinkState::Send(void* AContext, uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam) {
    auto* raw = static_cast<TSinkState*>(AContext);
    if (!raw) return 0;
    // Takes a share in the state for the whole call, so that it outlives a close or a new
    // initialisation. This works only because OpenSink makes the state with make_shared.
    std::shared_ptr<TSinkState> self = raw->shared_from_this();
    if (self->IsClosed() || !QCoreApplication::instance()) return 0;
    // A message already on the main thread is handled directly. Posting it and waiting would block
    // the very loop that has to run it.
    if (QThread::currentThread() == self->Target->thread())
        return self->Lib->ApiWndProc(AMsg, AWParam, ALParam);
    auto call = std::make_shared<TPendingCall>();
    std::unique_lock<std::mutex> lk(self->Mu);
    // Posted under the lock that closing takes: once the sink is closed (its window about to go) no
    // call is posted to the window any more.
    if (self->Closed) return 0;
    // The call captures self and call by value, so both live until it has run, even if the waiter
    // has left by then. The lock is still held here; the posted call can take it only once the
    // waiter sleeps in wait_for and so releases it.
    QMetaObject::invokeMethod(
        self->Target,
        [self, call, AMsg, AWParam, ALParam] {
            intptr_t result = 0;
            // Checked again because the sink may have been closed between posting and running. The
            // handler runs without the lock, so it can take its time or close this sink.
            if (!self->IsClosed()) result = self->Lib->ApiWndProc(AMsg, AWParam, ALParam);
            {
                std::lock_guard<std::mutex> lk(self->Mu);
                call->Done = true;
                call->Result = result;
            }
            self->Cv.notify_all();
        },
        Qt::QueuedConnection);
    // Ends on a result or on closing; the time limit on each wait also lets it notice that the
    // application object is gone. Done is tested under the lock, so a result set before the first
    // wait is not missed.
    while (!call->Done && !self->Closed) {
        self->Cv.wait_for(lk, kSinkLookAgain);
        if (!QCoreApplication::instance()) break;
    }
    // A call given up before it finished reports 0, the same as a dropped message.
    return call->Done ? call->Result : 0;
}

// ---- accessor ----

namespace {
// The library is let go of on its own (FreeVuzizuLib) before its context ends.
struct TVuzizuLibSlot {
    std::unique_ptr<TVuzizuLib> Lib;
};
}  // namespace

// Makes the instance on first use. After FreeVuzizuLib the slot is empty, and the next call would
// make a new instance, so code that only wants to look should ask VuzizuLibAssigned first.
TVuzizuLib& VuzizuLib() {
    // The binding and the queue are made before the library's slot, so that the context ends them
    // after it: the library's thread is stopped and the library let go before its file is unloaded
    // (unloading a library whose thread still waits for the main loop would wait for ever).
    VuzizuApi();
    Requests();
    auto& instance = ContextOwned<TVuzizuLibSlot>().Lib;
    if (!instance) instance = std::make_unique<TVuzizuLib>();
    return *instance;
}

bool VuzizuLibAssigned() {
    // ContextExisting is used rather than ContextOwned, so that asking does not create the slot.
    const TVuzizuLibSlot* slot = ContextExisting<TVuzizuLibSlot>();
    return slot && slot->Lib;
}

void FreeVuzizuLib() {
    // Runs the destructor, and with it the unloading, at once. The slot itself stays, empty.
    if (TVuzizuLibSlot* slot = ContextExisting<TVuzizuLibSlot>()) slot->Lib.reset();
}

// ---- lifecycle ----

TVuzizuLib::TVuzizuLib()
    : FMarketStatusOpenTime(TimeOfDayValue(9, 0)),
      FMarketStatusCloseTime(TimeOfDayValue(15, 30)),
      FMarketStatusCHogaTime(TimeOfDayValue(15, 20)) {
    // Made first, so that they go after the session at the end.
    VuzizuApi();
    Requests();
    // The restart waits one second after it is asked for, so the message handler that starts this
    // timer can return first.
    FExitProgramTimer.setInterval(1000);
    FExitProgramTimer.setSingleShot(true);
    QObject::connect(&FExitProgramTimer, &QTimer::timeout, &FWindow, [this] {
        RunLogged("TVuzizuLib.ExitProgramTimer", [this] {
            FExitProgramTimer.stop();
            VuzizuApi().Restart();
        });
    });
    // Written straight to the field: no change event is raised and FTradeDisabled is left as it
    // is.
    FMarketStatus = GetMarketStatusByLocalTime();
    FAutoRegTimer.setInterval(500);
    QObject::connect(&FAutoRegTimer, &QTimer::timeout, &FWindow,
                     [this] { RunLogged("TVuzizuLib.AutoRegTimer", [this] { RetryAutoRegistrations(); }); });
    // Ticks every 500 ms, and RetryAutoRegistrations stops it once nothing waits. RegisterAuto and
    // a successful login start it again.
    FAutoRegTimer.start();
    // The library is let go of while the loop still runs: its thread is stopped before anything it
    // may be sending can only wait.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &FWindow,
                         [this] { RunLogged("TVuzizuLib.AboutToQuit", [this] { UnloadLib(); }); });
}

TVuzizuLib::~TVuzizuLib() {
    // Must be set first: from here ApiWndProc answers 0 and UnloadLib neither raises a disconnect
    // event nor fails requests, so no subscriber is called on a half-destroyed object.
    FIsDestroying = true;
    FExitProgramTimer.stop();
    FAutoRegTimer.stop();
    UnloadLib();
    // UnloadLib closes the sink only when the library is loaded; this covers the other case.
    // Closing twice does no harm.
    CloseSink();
    VuzizuApi().ForgetHwnd(Handle());
    // Every initialisation left an older sink behind. The binding has to drop those addresses
    // before FOldSinks frees them.
    for (const auto& old : FOldSinks) VuzizuApi().ForgetHwnd(&old->Sink);
}

void TVuzizuLib::OpenSink() {
    // A new initialisation starts a new sink: whatever the library still sends to the old one is
    // dropped, and a message thread waiting on it lets go before the library stops that thread.
    if (FSink) {
        FSink->Close();
        FOldSinks.push_back(FSink);
    }  // the binding may still hold its address
    FSink = std::make_shared<TSinkState>();
    FSink->Sink.send = &TSinkState::Send;
    // The library side gets a bare pointer, which Send turns back into a shared one. That is valid
    // because FSink, and later FOldSinks, keeps the state owned until the destructor has run.
    FSink->Sink.context = FSink.get();
    FSink->Lib = this;
    FSink->Target = &FWindow;
}

void TVuzizuLib::CloseSink() {
    if (FSink) FSink->Close();
}

HWND TVuzizuLib::Handle() const {
    // A closed sink still has a handle, which UnloadLib needs to log out after closing it. Before
    // the first OpenSink there is none and the result is null.
    return FSink ? &FSink->Sink : nullptr;
}

// ---- library ----

void TVuzizuLib::Init(const std::string& AHtsServerUrl, const std::string& ADllPath) {
    FInitInfo.HtsServerUrl = AHtsServerUrl;
    FInitInfo.DllPath = ADllPath;
    Init();
}

void TVuzizuLib::Init() {
    TVuzizuApi& api = VuzizuApi();
    api.SetDllPath(FInitInfo.DllPath);
    // Comes before Initial, because Handle must already name the new sink when it is passed to the
    // library.
    OpenSink();
    const int code = api.Initial(FInitInfo.HtsServerUrl, Handle(), FInitInfo.DllPath, kVuzizuStartMsgId, 1);
    FIsInitialized = code == kYOAOk;
    if (FIsInitialized)
        api.SetTimeout(20000);
    else
        ReportLibraryFault(code);
}

bool TVuzizuLib::CheckInit(bool AForce) {
    // An initialised library is left alone unless AForce is set, as Login does when the host has
    // changed. A failed load is reported under its own code, and the result then tells what the
    // last Init left behind.
    if (AForce || !FIsInitialized) {
        TVuzizuApi& api = VuzizuApi();
        api.SetDllPath(FInitInfo.DllPath);
        if (api.CheckLoadLib())
            Init();
        else
            ReportLibraryFault(kYOANotLoaded);
    }
    return FIsInitialized;
}

// Tells apart a library that could not be loaded, where the loader's reason is shown, from one
// that refused to initialise, where its own text is shown, or the bare code when that text is
// empty.
void TVuzizuLib::ReportLibraryFault(int ACode) {
    TVuzizuApi& api = VuzizuApi();
    std::string text;
    if (!api.IsLibLoaded()) {
        // The binding has written the "Error" line with the path and the loader's reason.
        text = "부지주증권 API 라이브러리를 불러오지 못했습니다.\n" + api.LoadError();
    } else {
        const std::string why = api.GetErrorMessage(ACode);
        MyDebug().DebugOutput("TVuzizuLib.Init|%s|%s|Code=%d|%s",
                              {FInitInfo.DllPath + kVuzizuLibFile, FInitInfo.HtsServerUrl, ACode, why}, true,
                              true, "Error");
        text = "부지주증권 API를 초기화하지 못했습니다.\n" +
               (why.empty() ? "오류 코드 " + std::to_string(ACode) : why);
    }
    if (OnErrorMessage) OnErrorMessage(ACode, text);
}

void TVuzizuLib::UnloadLib() {
    TVuzizuApi& api = VuzizuApi();
    // Nothing to tell a library that is not loaded: never load it only to unload it.
    if (api.IsLibLoaded()) {
        // Closed before the library is told anything: its thread may be waiting in Send for the
        // main loop, which is busy here, and stopping that thread would then never end.
        CloseSink();
        api.Logout(Handle());
        api.Disconnect();
        api.UnInitial();
        api.UnloadLib();
    }
    FIsInitialized = false;
    FIsLoggedin = false;
    // The library forgets its registrations with it: each waits for the next login to be made again.
    for (const std::string& key : FAutoList) {
        // Splits the key that RegisterAuto built at its first bar: "11|123456" gives the feed "11"
        // and the stock code "123456". emplace leaves an entry that already waits as it is.
        const size_t bar = key.find('|');
        FAutoRegDic.emplace(key, TAutoRegInfo{key.substr(0, bar), key.substr(bar + 1)});
    }
    FAutoList.clear();
    // The library's request ids start again with the next library: nothing sent before may stay, even
    // when the link had already dropped and what was asked since went to this library.
    if (!FIsDestroying) {
        SetIsHtsConnected(false);
        Requests().FailRequests();
    }
}

// ---- login ----

bool TVuzizuLib::Login(const std::string& AUserId, const std::string& AUserPwd, const std::string& ACertiPwd,
                       bool AIsSimul, bool ACertLoginEnabled) {
    // The condition covers both tests before the question mark. A certificate login always goes to
    // the real host, a login without a certificate password always to the mock host, and AIsSimul
    // decides only when a certificate password is given.
    const bool simul = ACertLoginEnabled || ACertiPwd.empty() ? !ACertLoginEnabled : AIsSimul;
    FInitInfo.DllPath = BaseDir() + "Vuzizu/";
    const std::string host = simul ? kVuzizuMockHost : kVuzizuRealHost;
    const bool force = host != FInitInfo.HtsServerUrl;
    FInitInfo.HtsServerUrl = host;
    // A second login starts from a fresh library: unloading clears FIsInitialized, so CheckInit
    // below loads and initialises again even when the host is the same.
    if (FIsLoggedin) {
        FIsLoggedin = false;
        FUserInfo = {};
        UnloadLib();
    }
    if (!CheckInit(force) || FIsLoggedin) return false;
    FLoginResult.Clear();
    if (ACertLoginEnabled)
        FUserInfo = {"YOA_CERT_LOGIN", "    ", "        ", false, false};
    else
        FUserInfo = {AUserId, AUserPwd, ACertiPwd, simul, false};
    TVuzizuApi& api = VuzizuApi();
    api.SetConfig(510, FLibCompCode);
    // The return value tells only whether the request was accepted. Whether the user is logged in
    // is known when WMU_LOGIN reaches ProcessApiMsgLogin.
    const int code = api.Login(Handle(), FUserInfo.UserId, FUserInfo.UserPwd, FUserInfo.CertPwd);
    std::string text;
    api.GetErrorMessage(code, text, 2048);
    // Any text the library gives for the code is passed on, whether or not the call was accepted.
    if (!text.empty() && OnErrorMessage) OnErrorMessage(code, text);
    return code == kYOAOk;
}

bool TVuzizuLib::SendRequest(TRequest* ARequest, int ANextReqId, TSendErrType& ASendErrorType) {
    ASendErrorType = TSendErrType::setUnknown;
    if (!ARequest) return false;
    const int code = VuzizuApi().Request(Handle(), ARequest->DSOId(), true, ANextReqId);
    // A code above kYOAOk is the request id, stored in the request so that later messages carrying
    // that id can be matched to it.
    if (code > kYOAOk) {
        ARequest->SetReqId(code);
        return true;
    }
    // The limit on the number of requests is recognised only by the words of the last error
    // message, so a change in that wording would make it an unknown error.
    if (LastErrMsg().find("요청 카운트") != std::string::npos) ASendErrorType = TSendErrType::setLimit;
    return false;
}

// ---- messages ----

intptr_t TVuzizuLib::ApiWndProc(uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam) {
    // Drops a message that still arrives while the object is being taken down, when its members
    // may no longer be relied on.
    if (FIsDestroying) return 0;
    intptr_t result = 0;
    RunLogged("TVuzizuLib.ApiWndProc", [&] {
        switch (AMsg) {
            case WMU_RECEIVE_SYSTEM_MESSAGE:
                ProcessApiMsgSystemMessage(static_cast<int>(AWParam));
                break;
            case WMU_LOGIN:
                ProcessApiMsgLogin(AWParam, ALParam);
                break;
            case WMU_LOGOUT:
                break;
            case WMU_REQUEST_ERROR:
                ProcessApiMsgError(static_cast<int>(AWParam), static_cast<int>(ALParam));
                break;
            case WMU_REQUEST_DATA:
                Requests().ProcessResponse(static_cast<int>(AWParam));
                break;
            case WMU_REALTIME_DATA:
                ProcessRealtimeData(ALParam);
                break;
            case WMU_MY_CLOSE:
                AppExit().Terminate();
                break;
            default:
                result = 0;  // what the default window procedure gives
        }
    });
    return result;
}

void TVuzizuLib::ProcessApiMsgSystemMessage(int ACode) {
    static const std::map<int, const char*> texts = {
        {26, "모듈 변경에 따른 재시작 필요"},
        {27, "로그인을 시작합니다."},
        {28, "사용자 정보를 요청합니다."},
        {29, "사용자 정보를 수신했습니다."},
        {30, "파일 다운로드를 시작합니다."},
        {31, "파일 다운로드가 완료되었습니다."},
        {34, "소켓 종료 감지, 재연결 시도중입니다."},
        {35, "재연결되었습니다."},
    };
    auto it = texts.find(ACode);
    // A code missing from the table is ignored altogether, so a code that needs handling below
    // must have its text here too.
    if (it == texts.end()) return;
    if (ACode == 26) {
        FIsRestarting = true;
        FExitProgramTimer.start();
    }
    // Must be worked out before SetIsHtsConnected clears the flag. A second 34 in a row therefore
    // does not fail the requests again.
    const bool dropped = ACode == 34 && FIsHtsConnected;
    if (ACode == 34) {
        // The second argument holds back the failing of requests, which is done at the end of this
        // method.
        SetIsHtsConnected(false, false);
    } else if (ACode == 35) {
        SetIsHtsConnected(true);
    }
    MyDebug().DebugOutput(std::string("[ProcessApiMsgSystemMessage] ") + it->second, true, true, "부지주");
    if (OnSystemMessage) OnSystemMessage(it->second);
    // The requests the dropped link left unanswered end after the library's own words, so that what
    // became of an order on its way is the last thing the user reads.
    if (dropped) Requests().FailRequests();
}

void TVuzizuLib::ProcessApiMsgLogin(uintptr_t AWParam, intptr_t ALParam) {
    // AWParam is 2 for success, and 1 comes with an error code in ALParam, the only case where a
    // text is looked up. ALParam 104 marks a timeout.
    const bool success = AWParam == 2;
    const bool timeout = ALParam == 104;
    const std::string text =
        AWParam == 1 ? VuzizuApi().GetErrorMessage(static_cast<int>(ALParam)) : std::string();
    FIsLoggedin = success;
    FLoginResult.Update(success, timeout, text);
    if (success) ProcessLoggedIn();
    if (OnLogin) OnLogin(success, timeout, text);
    // Comes last, so OnLogin subscribers have run before the connected event is raised. A failed
    // login on a live link ends the open requests here; with an unchanged state nothing happens.
    SetIsHtsConnected(success);
}

void TVuzizuLib::ProcessLoggedIn() {
    FUserIdByHTS.clear();
    // The timer stops itself when nothing waits, so it is started again for the feeds that an
    // earlier unload put back in FAutoRegDic.
    FAutoRegTimer.start();
    RegisterAuto70();
    RegisterAuto74();
    RegisterAuto78();
    RegisterAuto1B();
    UpdateHtsUserId();
}

void TVuzizuLib::UpdateHtsUserId() {
    TVuzizuApi& api = VuzizuApi();
    const int count = api.GetAccountCount();
    for (int i = 0; i < count; ++i) {
        std::string account, info;
        // Takes the user id from the first account for which all three calls succeed. An account
        // that fails one of them is passed over, and with no usable account the id stays empty, as
        // ProcessLoggedIn left it.
        if (api.GetAccount(i, account, 64) != kYOAOk) continue;
        if (api.GetAccountInfo(1, account, info, 1024) != kYOAOk) continue;
        if (api.GetAccountInfo(4, account, info, 256) == kYOAOk) {
            FUserIdByHTS = Trim(info);
            break;
        }
    }
}

void TVuzizuLib::ProcessApiMsgError(int AReqId, int AErrorKind) {
    // The request may no longer be in the active list, and then the id and sequence number fall
    // back to empty and 0. The values are copied out, so nothing after ProcessError relies on the
    // pointer.
    const TRequest* r = Requests().ActiveList().Find(AReqId);
    const std::string dso = r ? r->DSOId() : std::string();
    const int seq = r ? r->Seq() : 0;
    const std::string desc = DSOIdMan().Desc(dso);
    const std::string label = dso.empty() ? std::string() : "[" + dso + "] " + desc;
    const std::string error = VuzizuApi().GetErrorMessage(AReqId);
    // Other kinds are neither logged nor passed to the request queue.
    if (AErrorKind != kReqErrTimeout && AErrorKind != kReqErrFailed) return;
    const bool timeout = AErrorKind == kReqErrTimeout;
    const std::string msg = timeout ? "\"" + label + "\" 요청에 대한 응답이 없습니다.(Timeout)"
                                    : "\"" + label + "\" 요청이 실패하였습니다.";
    MyDebug().DebugOutput(std::string("=============> ") + (timeout ? "타임아웃" : "요청실패") +
                              "|Seq=%d|ReqId=%d|DSOId=%s|DSODesc=%s|Msg=%s|ErrorMsg=%s",
                          {seq, AReqId, dso, desc, msg, error}, true, true, "부지주_DSO_FAIL");
    Requests().ProcessError(AReqId, AErrorKind, error);
    Requests().UpdateStaledState();
}

// ---- connection and market status ----

void TVuzizuLib::SetIsHtsConnected(bool AValue, bool AEndRequests) {
    if (AValue == FIsHtsConnected) return;
    // Set before the callbacks, so a subscriber that reads the state sees the new one and a nested
    // call with the same value returns at once.
    FIsHtsConnected = AValue;
    if (AValue) {
        if (OnConnnected) OnConnnected();
    } else {
        if (OnDisconnected) OnDisconnected();
        if (AEndRequests) Requests().FailRequests();
    }
}

TMarketStatus TVuzizuLib::GetMarketStatusByLocalTime() const {
    const TDateTime now = Now();
    // Whole milliseconds of the day, so that 09:00:00 is not taken for a hair before it.
    const double t = std::llround(TimeOf(now) * kMsPerDay) / kMsPerDay;
    // The limits are rounded the same way as the time, so equal times compare equal. A limit
    // belongs to the phase it starts: 15:20:00 is already msSHogaTime and 15:30:00 is msClosed.
    auto at = [](double AValue) { return std::llround(AValue * kMsPerDay) / kMsPerDay; };
    if (t < at(FMarketStatusOpenTime)) return TMarketStatus::msNone;
    if (t < at(FMarketStatusCHogaTime)) return TMarketStatus::msOpened;
    if (t < at(FMarketStatusCloseTime)) return TMarketStatus::msSHogaTime;
    return TMarketStatus::msClosed;
}

void TVuzizuLib::SetMarketStatus(TMarketStatus AValue) {
    if (AValue == FMarketStatus) return;
    const TMarketStatus old = FMarketStatus;
    FMarketStatus = AValue;
    if (OnMarketStatusChanged) OnMarketStatusChanged(AValue, old);
    // msSHogaTime keeps whatever went before: after msOpened trading stays enabled, after msNone
    // it stays disabled. The flag changes after the event, so a subscriber still sees the old one.
    if (AValue != TMarketStatus::msSHogaTime) FTradeDisabled = AValue != TMarketStatus::msOpened;
}

void TVuzizuLib::CheckUpdateMarketStatusByLocalTime() {
    // Once a change announced by the server has been taken over, the local clock no longer
    // decides.
    if (!FMarketStatusFromServerReceived) SetMarketStatus(GetMarketStatusByLocalTime());
}

// ---- getters ----

void TVuzizuLib::ReportFieldFault(const std::string& D, const std::string& B, const std::string& F, int I,
                                  int ACode) {
    MyDebug().DebugOutput("필드 읽기 실패|DSOId=%s|DSODesc=%s|Block=%s|Field=%s|Row=%d|Code=%d",
                          {D, DSOIdMan().Desc(D), B, F, I, ACode}, false, true, "부지주_DSO_FAIL");
}

namespace {

// A value the library cannot give reads as zero.
template <class V, class G>
V CheckedField(const std::string& D, const std::string& B, const std::string& F, int I, G AGet,
               void (*AReport)(const std::string&, const std::string&, const std::string&, int, int)) {
    V v{};
    const int code = AGet(v);
    if (code != kYOAOk) {
        // Reset because the getter may have written part of a value before it failed.
        v = V{};
        AReport(D, B, F, I, code);
    }
    return v;
}

}  // namespace

// Makes one public getter for each type from the binding's raw one. The caller cannot tell a real
// zero from a failed read; only the log line of ReportFieldFault shows the difference.
#define VARNOK_CHECKED_GETTER(Name, V, Raw)                                                                 \
    V TVuzizuLib::Name(const std::string& D, const std::string& B, const std::string& F, int I) {           \
        return CheckedField<V>(                                                                             \
            D, B, F, I, [&](V& AValue) { return VuzizuApi().Raw(D, B, F, AValue, I); }, &ReportFieldFault); \
    }
VARNOK_CHECKED_GETTER(GetTRFieldLongEx, int32_t, GetTRFieldLong)
VARNOK_CHECKED_GETTER(GetTRFieldLong64Ex, int64_t, GetTRFieldLong64)
VARNOK_CHECKED_GETTER(GetTRFieldDoubleEx, double, GetTRFieldDouble)
VARNOK_CHECKED_GETTER(GetTRFieldFloatEx, float, GetTRFieldFloat)
VARNOK_CHECKED_GETTER(GetTRFieldWordEx, uint16_t, GetTRFieldWord)
VARNOK_CHECKED_GETTER(GetTRFieldByteEx, uint8_t, GetTRFieldByte)
VARNOK_CHECKED_GETTER(GetTRFieldAttrEx, uint8_t, GetTRFieldAttr)
#undef VARNOK_CHECKED_GETTER

std::string TVuzizuLib::GetTRFieldStringEx2(const std::string& D, const std::string& B, const std::string& F,
                                            int I) {
    // Reads with a fixed size of 1024, for fields whose length the caller does not care about.
    return GetTRFieldStringEx(D, B, F, 1024, I);
}
std::string TVuzizuLib::GetTRFieldStringEx(const std::string& D, const std::string& B, const std::string& F,
                                           int ASize, int I) {
    return CheckedField<std::string>(
        D, B, F, I,
        [&](std::string& AValue) { return VuzizuApi().GetTRFieldString(D, B, F, AValue, ASize, I); },
        &ReportFieldFault);
}

// ---- master data ----

void TVuzizuLib::LoadStocks(const TVuzizuLibIterateStocks& AIter) {
    // Without a callback nothing is read, so the name and market lookups below stay empty too.
    if (!AIter) return;
    TVuzizuApi& api = VuzizuApi();
    for (int market : {0, 107}) {
        const int count = api.GetCodeCount(market);
        for (int i = 0; i < count; ++i) {
            std::string code, name, jang, std;
            api.GetCodeInfoByIndex(market, 0, i, code, 64);
            api.GetCodeInfoByIndex(market, 2, i, name, 64);
            api.GetCodeInfoByIndex(market, 4, i, jang, 64);
            // Only these three values go further, so the last arm of the mapping below can mean
            // nothing but "16": "1" becomes 1, "11" becomes 2 and "16" becomes 11.
            if (jang != "1" && jang != "11" && jang != "16") continue;
            api.GetCodeInfoByIndex(market, 1, i, std, 64);
            // The lookups are filled before the callback, so it can already ask GetStockName or
            // GetJang for this code. A code met twice keeps the later values.
            FStockNameDic[code] = name;
            FJangGubunDic[code] = jang;
            FJangGubunCodeDic[code] = jang == "1" ? 1 : jang == "11" ? 2 : 11;
            AIter(code, name, jang, std);
        }
    }
}

void TVuzizuLib::LoadAccounts(const TVuzizuLibIterateAccounts& AIter) {
    if (!AIter) return;
    TVuzizuApi& api = VuzizuApi();
    const int count = api.GetAccountCount();
    for (int i = 0; i < count; ++i) {
        std::string account, name, nickname;
        if (api.GetAccount(i, account, 64) != kYOAOk) continue;
        if (api.GetAccountInfo(1, account, name, 1024) != kYOAOk) continue;
        // The result is not checked: an account whose nickname cannot be read is still delivered.
        api.GetAccountInfo(2, account, nickname, 1024);
        AIter(Trim(account), Trim(name), Trim(nickname));
    }
}

void TVuzizuLib::LoadFutures(const TVuzizuLibIterateFutures& AIter) {
    if (!AIter) return;
    std::string folder = VuzizuApi().DllPath();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::ifstream in(folder + "table/master.tbl", std::ios::binary);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a Windows line end is still
        // there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("421", 0) != 0) continue;
        // Brings each row to exactly 120 bytes. Without it a short row would make substr throw as
        // soon as a field began past its end.
        line.resize(120, '\0');
        // Columns count from 1 and include both ends: field(15, 26) takes 12 bytes from offset 14.
        auto field = [&](size_t AFrom, size_t ATo) { return Trim(line.substr(AFrom - 1, ATo - AFrom + 1)); };
        AIter(field(1, 14), field(27, 80), field(15, 26), field(81, 120));
    }
}

std::string TVuzizuLib::GetStockName(const std::string& AStockCode) const {
    auto it = FStockNameDic.find(AStockCode);
    return it == FStockNameDic.end() ? std::string() : it->second;
}

std::string TVuzizuLib::GetJang(const std::string& AStockCode) const {
    auto it = FJangGubunDic.find(AStockCode);
    return it == FJangGubunDic.end() ? std::string() : it->second;
}

uint8_t TVuzizuLib::GetJangCode(const std::string& AStockCode) const {
    auto it = FJangGubunCodeDic.find(AStockCode);
    // A code that LoadStocks has not delivered gets 1, the same value as market "1".
    return it == FJangGubunCodeDic.end() ? 1 : it->second;
}

bool TVuzizuLib::IsETF(const std::string& AItemCode) {
    return VuzizuApi().GetCodeInfo(3, 5, AItemCode) == "1";
}

bool TVuzizuLib::IsValidAccount(const std::string& AAccId, const std::string& AAccPwd) {
    std::string info;
    return VuzizuApi().GetAccountInfo2(0, AAccId, AAccPwd, info, 1024) == kYOAOk;
}

TVIType TVuzizuLib::GetVIType(int AValue) {
    // Maps by hand instead of casting, so an unexpected number from the feed becomes vtNone and
    // not a value outside the enum.
    switch (AValue) {
        case 1:
            return TVIType::vtStatic;
        case 2:
            return TVIType::vtDynamic;
        case 3:
            return TVIType::vtBoth;
    }
    return TVIType::vtNone;
}

TDongsiType TVuzizuLib::GetDongsiType(int AValue) {
    switch (AValue) {
        case 1:
            return TDongsiType::dtDonsi;
        case 2:
            return TDongsiType::dtDongsiExt;
    }
    return TDongsiType::dtNone;
}

// ---- feeds ----

bool TVuzizuLib::RegisterAuto(const std::string& AAutoId, const std::string& AStockCode) {
    // Returns true when the feed is registered, including when it already was. Otherwise the key
    // waits in FAutoRegDic and the timer tries again, so a caller may ask before the library is
    // loaded.
    const std::string key = AAutoId + "|" + AStockCode;
    if (std::find(FAutoList.begin(), FAutoList.end(), key) == FAutoList.end()) {
        TVuzizuApi& api = VuzizuApi();
        if (api.IsLibLoaded()) {
            // The stock code has to be in the input block before RegistAuto is called, since that
            // call names only the feed.
            api.SetTRFieldString(AAutoId, "InBlock1", "jongcode", AStockCode, 0);
            if (api.RegistAuto(Handle(), AAutoId) > kYOAOk) {
                FAutoList.push_back(key);
                FAutoRegDic.erase(key);
            }
        }
        if (std::find(FAutoList.begin(), FAutoList.end(), key) == FAutoList.end() && !FAutoRegDic.count(key))
            FAutoRegDic[key] = {AAutoId, AStockCode};
    }
    if (!FAutoRegDic.empty() && !FAutoRegTimer.isActive()) FAutoRegTimer.start();
    return std::find(FAutoList.begin(), FAutoList.end(), key) != FAutoList.end();
}

void TVuzizuLib::UnRegisterAuto(const std::string& AAutoId, const std::string& AStockCode) {
    // Must be built exactly as in RegisterAuto, or the entry is not found.
    const std::string key = AAutoId + "|" + AStockCode;
    FAutoList.erase(std::remove(FAutoList.begin(), FAutoList.end(), key), FAutoList.end());
    // A retry that succeeded later would bring back a feed nobody wants.
    FAutoRegDic.erase(key);
    if (VuzizuApi().IsLibLoaded()) VuzizuApi().UnregistAutoWithKey(Handle(), AAutoId, AStockCode);
}

void TVuzizuLib::RetryAutoRegistrations() {
    if (FAutoRegDic.empty()) {
        FAutoRegTimer.stop();
        return;
    }
    // Works on a copy, because RegisterAuto erases from FAutoRegDic and would invalidate the
    // iterator of a loop over the map itself.
    const auto pending = FAutoRegDic;
    for (const auto& [key, info] : pending)
        if (RegisterAuto(info.AutoID, info.StockCode)) FAutoRegDic.erase(key);
}

std::vector<std::string> TVuzizuLib::PendingAutoKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, info] : FAutoRegDic) keys.push_back(key);
    return keys;
}

// Reads "09:00:05" or "090005" as 32405 of 86400 seconds, about 0.37506. Digits after the sixth
// are ignored. Any other character, too few digits or an impossible time gives 0, which is also
// midnight.
TDateTime TVuzizuLib::TimeOfDayText(const std::string& AText) {
    std::string digits;
    for (char c : AText) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != ':' && c != ' ')
            return 0;
    }
    // Ensures that the three substr calls below each yield two digits, so stoi cannot throw.
    if (digits.size() < 6) return 0;
    const int h = std::stoi(digits.substr(0, 2)), m = std::stoi(digits.substr(2, 2)),
              sec = std::stoi(digits.substr(4, 2));
    if (h > 23 || m > 59 || sec > 59) return 0;
    return (h * 3600.0 + m * 60.0 + sec) / 86400.0;
}

// ---- pushed records ----

namespace {

// The feed id of a pushed record: the 8-bit text at bytes 12 to 37, ending at its first zero byte.
std::string FeedIdOf(intptr_t ALParam) {
    const char* p = reinterpret_cast<const char*>(ALParam) + 12;
    // The count stops at 26 because a field filled to its end has no zero byte to stop at.
    size_t n = 0;
    while (n < 26 && p[n]) ++n;
    return Trim(std::string(p, n));
}

// AKind is the character code of a digit, not the digit's value: '4' is 52. Any other code is
// named as a notice that is not a fill.
const char* OwnOrderKindText(int AKind) {
    switch (AKind) {
        case '4':
            return "매수";
        case '5':
            return "매도(차입체결)";
        case '8':
            return "매도";
        case '9':
            return "매도(대여체결)";
    }
    return "비체결통보";
}

bool Contains(const std::string& AText, const char* AWord) {
    return AText.find(AWord) != std::string::npos;
}

}  // namespace

void TVuzizuLib::ProcessRealtimeData(intptr_t ALParam) {
    if (!ALParam) return;
    // The record is used only for its feed id. The handlers fetch the fields from the binding
    // under that id, during this call.
    const std::string id = FeedIdOf(ALParam);
    if (id == "11" || id == "31")
        ProcessAutoChekyeol(id);
    else if (id == "12" || id == "32")
        ProcessAutoHoga(id);
    else if (id == "70")
        ProcessAuto70();
    else if (id == "74")
        ProcessAuto74();
    else if (id == "78")
        ProcessAuto78();
    // "1b" and every other feed: nothing.
}

void TVuzizuLib::ProcessAutoChekyeol(const std::string& AAutoId) {
    const std::string code = GetTRFieldStringEx(AAutoId, "OutBlock1", "jongcode", 10, 0);
    TJson jo = TJson::object();
    jo["#"] = code;
    // Every key listed is set even when its field cannot be read, because the getter then gives
    // zero.
    for (const char* f : {"curjuka", "startjuka", "highjuka", "lowjuka", "medohoka", "mesuhoka", "debi",
                          "nowvol", "nowmoney", "mesusumvolume", "medosumvolume", "upjuka", "downjuka",
                          "volume", "money", "siserate", "befminvol", "befmindebi"})
        jo[f] = GetTRFieldLongEx(AAutoId, "OutBlock1", f, 0);
    for (const char* f :
         {"curjuka", "startjuka", "highjuka", "lowjuka", "medohoka", "mesuhoka", "upjuka", "downjuka"})
        jo[std::string(f) + "_sign"] = GetTRFieldAttrEx(AAutoId, "OutBlock1", f, 0);
    // Stored as a one-character text, unlike the other signs, which hold the byte's value: for '2'
    // this is "2" while they have 50.
    jo["nowvol_sign"] =
        std::string(1, static_cast<char>(GetTRFieldAttrEx(AAutoId, "OutBlock1", "nowvol", 0)));
    for (const char* f : {"debirate", "startdebirate", "highdebirate", "lowdebirate"})
        jo[f] = GetTRFieldDoubleEx(AAutoId, "OutBlock1", f, 0);
    jo["chegyulrate"] = GetTRFieldFloatEx(AAutoId, "OutBlock1", "chegyulrate", 0);
    jo["time"] = GetTRFieldStringEx2(AAutoId, "OutBlock1", "time2", 0);
    for (const char* f : {"hightime", "lowtime", "jang", "sisegubun", "updowngubun", "sisesec", "updownflag"})
        jo[f] = GetTRFieldStringEx2(AAutoId, "OutBlock1", f, 0);
    if (OnRealtimeChekyeol) OnRealtimeChekyeol(code, jo);
}

void TVuzizuLib::ProcessAutoHoga(const std::string& AAutoId) {
    const std::string code = GetTRFieldStringEx(AAutoId, "OutBlock1", "jongcode", 10, 0);
    const std::string timeText = GetTRFieldStringEx(AAutoId, "OutBlock3", "time", 10, 0);
    // An empty code has no book: nothing to update and no event with a missing book.
    std::shared_ptr<THogaLines> lines = code.empty() ? nullptr : HogaMan().HogaLines(code);
    if (!lines) return;
    {
        auto get = [&](const char* AField) { return GetTRFieldLongEx(AAutoId, "OutBlock3", AField, 0); };
        THogaLinesData& d = lines->Data;
        d.ItemCode = code;
        // TimeStamp is the local clock at arrival and Time is the time the feed itself carries.
        d.TimeStamp = Now();
        d.Time = TimeOfDayText(timeText);
        // Read directly because this field is in OutBlock1, while the helper above is bound to
        // OutBlock3.
        d.VIType = GetVIType(GetTRFieldLongEx(AAutoId, "OutBlock1", "vigubun", 0));
        d.TotalVolSell = get("medotot");
        d.TotalVolBuy = get("mesutot");
        d.OvertimeTotalVolSell = get("medototto");
        d.OvertimeTotalVolBuy = get("mesutotto");
        d.DiffBuySell = get("diffmesumedo");
        d.TotalVolChangeSell = get("medodebitot");
        d.TotalVolChangeBuy = get("mesudebitot");
        d.DongsiType = GetDongsiType(get("dongsigubun"));
        d.ExpectPrice = get("expectjuka");
        d.ExpectVol = get("expectvol");
        d.ExpectChange = get("expectdebi");
        d.ExpectRate = GetTRFieldFloatEx(AAutoId, "OutBlock3", "expectrate", 0);
    }
    // A negative count, such as an error code, is taken as no rows.
    const int rows = std::max(0, VuzizuApi().GetRowCount(AAutoId, "OutBlock2"));
    for (int i = 0; i < rows; ++i) {
        for (THogaLineType side : {THogaLineType::htSell, THogaLineType::htBuy}) {
            const bool sell = side == THogaLineType::htSell;
            const char* priceField = sell ? "medohoka" : "mesuhoka";
            const uint8_t attr = GetTRFieldAttrEx(AAutoId, "OutBlock2", priceField, i);
            const int32_t price = GetTRFieldLongEx(AAutoId, "OutBlock2", priceField, i);
            int32_t change = 0, vol = 0;
            // A price of 0 marks an empty level. Its volume and change are left at 0 and Update is
            // still called, so the old content of that level does not stay in the book.
            if (price != 0) {
                change = GetTRFieldLongEx(AAutoId, "OutBlock2", sell ? "medodebi" : "mesudebi", i);
                vol = GetTRFieldLongEx(AAutoId, "OutBlock2", sell ? "medovol" : "mesuvol", i);
            }
            lines->Update(side, i, price, attr, vol, change);
        }
    }
    // Raised once, after the totals and all rows are in, so subscribers do not see a half-updated
    // book.
    ExecHogaLinesChange(lines);
}

void TVuzizuLib::ProcessAuto70() {
    const std::string d = "70";
    TJson jo = TJson::object();
    for (const char* f :
         {"jijumno", "market", "jang", "op_id", "custseq", "stkcode", "stkname", "bpip", "trtime2", "price"})
        jo[f] = GetTRFieldStringEx2(d, "OutBlock1", f, 0);
    for (const char* f : {"ordno", "cheno", "origno", "jumunuv", "jumunqty", "corqty", "cheuv", "cheqty",
                          "chesum", "trtime", "gubun48"})
        jo[f] = GetTRFieldLongEx(d, "OutBlock1", f, 0);
    const int orderNo = GetTRFieldLongEx(d, "OutBlock1", "ordno", 0);
    // Read as a byte for OwnOrderKindText, although the same field is also in the JSON as a
    // number.
    const int kind = GetTRFieldByteEx(d, "OutBlock1", "gubun48", 0);
    const std::string kindText = OwnOrderKindText(kind);
    const std::string code = GetStockCode(JO::S(jo, "stkcode"));
    MyDebug().DebugOutput("[주문번호: %d] %s 체결통보가 수신되었습니다.|%s",
                          {orderNo, kindText, JsonToText(jo)}, false, true, "부지주");
    // Notices that are not fills are passed on too; the subscriber has to look at kind. The first
    // event goes by order number, the second by stock code.
    if (OnRealtimeAcctCheChanged) OnRealtimeAcctCheChanged(orderNo, kind, kindText, jo);
    if (OnRealtimeMyChekyeol) OnRealtimeMyChekyeol(code, jo);
}

void TVuzizuLib::ProcessAuto74() {
    const std::string account = GetTRFieldStringEx("74", "OutBlock1", "custseq", 1024, 0);
    const std::string gubun = GetTRFieldStringEx("74", "OutBlock1", "gubun", 1024, 0);
    MyDebug().DebugOutput("[계좌번호:%s] 실시간계좌를 수신하였습니다.", {account}, false, true, "부지주");
    // Passes on only the account and the gubun text, so a subscriber that needs balances has to
    // get them elsewhere.
    if (OnRealtimeAcctChanged) OnRealtimeAcctChanged(account, gubun);
}

void TVuzizuLib::ProcessAuto78() {
    const std::string d = "78";
    const int fill1 = GetTRFieldLongEx(d, "OutBlock1", "fill1", 0);
    const int id = GetTRFieldWordEx(d, "OutBlock1", "id", 0);
    const std::string type = GetTRFieldStringEx2(d, "OutBlock1", "type", 0);
    const std::string message = Trim(GetTRFieldStringEx2(d, "OutBlock1", "msg", 0));
    const std::string date = std::to_string(GetTRFieldLongEx(d, "OutBlock1", "date", 0));
    // Going through a number loses leading zeros: 090005 becomes "90005".
    const std::string time = std::to_string(GetTRFieldLongEx(d, "OutBlock1", "time", 0));
    const std::string fill2 = GetTRFieldStringEx2(d, "OutBlock1", "fill2", 0);
    // One feed carries both market notices and news. A notice ends in this branch, whatever its
    // text, and so never reaches the news store.
    if (id == 6 && (type == "100000000000" || type == "200000000000")) {
        // The numbers are cast to TMarketStatus below, so they must match the values of that enum.
        // 0 means that no known phrase was found, and the notice is then only logged.
        int status = 0;
        if (Contains(message, "정규장") && Contains(message, "장시작"))
            status = 1;
        else if (Contains(message, "단일가격 호가접수") && Contains(message, "시작"))
            status = 2;
        else if (Contains(message, "정규장") && Contains(message, "장종료"))
            status = 3;
        MyDebug().DebugOutput("부지주|장운영상태|Date:%s, Time:%s, Id:%d, Type:%s, Msg:%s",
                              {date, time, id, type, message}, false, true, "장상태");
        const int current = static_cast<int>(FMarketStatus);
        if (status != 0 && status != current) {
            MyDebug().DebugOutput(
                "부지주|장운영상태|서버수신후변경|신규상태=%d|이전상태=%d Date:%s, Time:%s, Id:%d, Type:%s, "
                "Msg:%s",
                {status, current, date, time, id, type, message}, false, true, "장상태");
            // Set only when the status really changes; a notice that repeats the current one
            // leaves both the status and this flag alone.
            FMarketStatusFromServerReceived = true;
            SetMarketStatus(static_cast<TMarketStatus>(status));
        }
        return;
    }
    // Without an OnNewsEvent subscriber news is not even stored, and OnNewsAll gets nothing
    // either.
    if (!OnNewsEvent || fill1 != 1 || type.rfind("000000", 0) != 0) return;
    // The rest after the six zeros is the stock code: "000000123456" gives "123456".
    const std::string code = type.substr(6);
    const TJson& news =
        NewsData().Add(true, date, time, code, GetStockName(code), message, fill2, static_cast<uint16_t>(id));
    // The subscribers get the stored object; a copy keeps it valid if one of them adds news.
    const TJson copy = news;
    OnNewsEvent(code, copy);
    if (FIsNewsAllEnabled && OnNewsAll) OnNewsAll(code, copy);
}

}  // namespace varnok::vuzizu
