#include "broker/vuzizu/VuzizuLib.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "broker/vuzizu/DSOIdMan.h"
#include "foundation/AppExit.h"
#include "foundation/Core.h"
#include "foundation/MyDebug.h"

namespace varnok::vuzizu {

// The window the library sends to. A message from the library's thread is run on the main thread while
// that thread waits; closing wakes every waiter and drops what comes later.
struct TSinkState : std::enable_shared_from_this<TSinkState> {
    TYOASink Sink;
    std::mutex Mu;
    std::condition_variable Cv;
    bool Closed = false;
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
    bool IsClosed() {
        std::lock_guard<std::mutex> lk(Mu);
        return Closed;
    }
};

namespace {

struct TPendingCall {
    bool Done = false;
    intptr_t Result = 0;
};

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
    std::shared_ptr<TSinkState> self = raw->shared_from_this();
    if (self->IsClosed()) return 0;
    if (QThread::currentThread() == self->Target->thread())
        return self->Lib->ApiWndProc(AMsg, AWParam, ALParam);
    auto call = std::make_shared<TPendingCall>();
    QMetaObject::invokeMethod(
        self->Target,
        [self, call, AMsg, AWParam, ALParam] {
            intptr_t result = 0;
            if (!self->IsClosed()) result = self->Lib->ApiWndProc(AMsg, AWParam, ALParam);
            {
                std::lock_guard<std::mutex> lk(self->Mu);
                call->Done = true;
                call->Result = result;
            }
            self->Cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lk(self->Mu);
    self->Cv.wait(lk, [&] { return call->Done || self->Closed; });
    return call->Done ? call->Result : 0;
}

// ---- accessor ----

namespace {
std::unique_ptr<TVuzizuLib>& Instance() {
    static std::unique_ptr<TVuzizuLib> instance;
    return instance;
}
}  // namespace

TVuzizuLib& VuzizuLib() {
    auto& instance = Instance();
    if (!instance) {
        instance = std::make_unique<TVuzizuLib>();
        if (QCoreApplication::instance()) qAddPostRoutine([] { Instance().reset(); });
    }
    return *instance;
}

bool VuzizuLibAssigned() {
    return Instance() != nullptr;
}

void FreeVuzizuLib() {
    Instance().reset();
}

// ---- lifecycle ----

TVuzizuLib::TVuzizuLib()
    : FMarketStatusOpenTime(TimeOfDayValue(9, 0)),
      FMarketStatusCloseTime(TimeOfDayValue(15, 30)),
      FMarketStatusCHogaTime(TimeOfDayValue(15, 20)) {
    // Made first, so that they go after the session at the end.
    VuzizuApi();
    Requests();
    FExitProgramTimer.setInterval(1000);
    FExitProgramTimer.setSingleShot(true);
    QObject::connect(&FExitProgramTimer, &QTimer::timeout, &FWindow, [this] {
        RunLogged("TVuzizuLib.ExitProgramTimer", [this] {
            FExitProgramTimer.stop();
            VuzizuApi().Restart();
        });
    });
    FMarketStatus = GetMarketStatusByLocalTime();
    FAutoRegTimer.setInterval(500);
    QObject::connect(&FAutoRegTimer, &QTimer::timeout, &FWindow,
                     [this] { RunLogged("TVuzizuLib.AutoRegTimer", [this] { RetryAutoRegistrations(); }); });
    FAutoRegTimer.start();
}

TVuzizuLib::~TVuzizuLib() {
    FIsDestroying = true;
    FExitProgramTimer.stop();
    FAutoRegTimer.stop();
    UnloadLib();
    CloseSink();
    VuzizuApi().ForgetHwnd(Handle());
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
    FSink->Sink.context = FSink.get();
    FSink->Lib = this;
    FSink->Target = &FWindow;
}

void TVuzizuLib::CloseSink() {
    if (FSink) FSink->Close();
}

HWND TVuzizuLib::Handle() const {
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
    OpenSink();
    const int code = api.Initial(FInitInfo.HtsServerUrl, Handle(), FInitInfo.DllPath, kVuzizuStartMsgId, 1);
    FIsInitialized = code == kYOAOk;
    if (FIsInitialized)
        api.SetTimeout(20000);
    else
        ReportLibraryFault(code);
}

bool TVuzizuLib::CheckInit(bool AForce) {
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
        CloseSink();
        api.Logout(Handle());
        api.Disconnect();
        api.UnInitial();
        api.UnloadLib();
    }
    FIsInitialized = false;
    FIsLoggedin = false;
    // The library's request ids start again with the next library: nothing sent before may stay.
    if (!FIsDestroying) SetIsHtsConnected(false);
}

// ---- login ----

bool TVuzizuLib::Login(const std::string& AUserId, const std::string& AUserPwd, const std::string& ACertiPwd,
                       bool AIsSimul, bool ACertLoginEnabled) {
    const bool simul = ACertLoginEnabled || ACertiPwd.empty() ? !ACertLoginEnabled : AIsSimul;
    FInitInfo.DllPath = BaseDir() + "Vuzizu/";
    const std::string host = simul ? kVuzizuMockHost : kVuzizuRealHost;
    const bool force = host != FInitInfo.HtsServerUrl;
    FInitInfo.HtsServerUrl = host;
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
    const int code = api.Login(Handle(), FUserInfo.UserId, FUserInfo.UserPwd, FUserInfo.CertPwd);
    std::string text;
    api.GetErrorMessage(code, text, 2048);
    if (!text.empty() && OnErrorMessage) OnErrorMessage(code, text);
    return code == kYOAOk;
}

bool TVuzizuLib::SendRequest(TRequest* ARequest, int ANextReqId, TSendErrType& ASendErrorType) {
    ASendErrorType = TSendErrType::setUnknown;
    if (!ARequest) return false;
    const int code = VuzizuApi().Request(Handle(), ARequest->DSOId(), true, ANextReqId);
    if (code > kYOAOk) {
        ARequest->SetReqId(code);
        return true;
    }
    if (LastErrMsg().find("요청 카운트") != std::string::npos) ASendErrorType = TSendErrType::setLimit;
    return false;
}

// ---- messages ----

intptr_t TVuzizuLib::ApiWndProc(uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam) {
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
                break;  // the real-time feeds' handlers read the record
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
    if (it == texts.end()) return;
    if (ACode == 26) {
        FIsRestarting = true;
        FExitProgramTimer.start();
    } else if (ACode == 34) {
        SetIsHtsConnected(false);
    } else if (ACode == 35) {
        SetIsHtsConnected(true);
    }
    MyDebug().DebugOutput(std::string("[ProcessApiMsgSystemMessage] ") + it->second, true, true, "부지주");
    if (OnSystemMessage) OnSystemMessage(it->second);
}

void TVuzizuLib::ProcessApiMsgLogin(uintptr_t AWParam, intptr_t ALParam) {
    const bool success = AWParam == 2;
    const bool timeout = ALParam == 104;
    const std::string text =
        AWParam == 1 ? VuzizuApi().GetErrorMessage(static_cast<int>(ALParam)) : std::string();
    FIsLoggedin = success;
    FLoginResult.Update(success, timeout, text);
    if (success) ProcessLoggedIn();
    if (OnLogin) OnLogin(success, timeout, text);
    SetIsHtsConnected(success);
}

void TVuzizuLib::ProcessLoggedIn() {
    FUserIdByHTS.clear();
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
        if (api.GetAccount(i, account, 64) != kYOAOk) continue;
        if (api.GetAccountInfo(1, account, info, 1024) != kYOAOk) continue;
        if (api.GetAccountInfo(4, account, info, 256) == kYOAOk) {
            FUserIdByHTS = Trim(info);
            break;
        }
    }
}

void TVuzizuLib::ProcessApiMsgError(int AReqId, int AErrorKind) {
    const TRequest* r = Requests().ActiveList().Find(AReqId);
    const std::string dso = r ? r->DSOId() : std::string();
    const int seq = r ? r->Seq() : 0;
    const std::string desc = DSOIdMan().Desc(dso);
    const std::string label = dso.empty() ? std::string() : "[" + dso + "] " + desc;
    const std::string error = VuzizuApi().GetErrorMessage(AReqId);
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

void TVuzizuLib::SetIsHtsConnected(bool AValue) {
    if (AValue == FIsHtsConnected) return;
    FIsHtsConnected = AValue;
    if (AValue) {
        if (OnConnnected) OnConnnected();
    } else {
        if (OnDisconnected) OnDisconnected();
        Requests().Clear();
    }
}

TMarketStatus TVuzizuLib::GetMarketStatusByLocalTime() const {
    const TDateTime now = Now();
    // Whole milliseconds of the day, so that 09:00:00 is not taken for a hair before it.
    const double t = std::llround(TimeOf(now) * kMsPerDay) / kMsPerDay;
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
    if (AValue != TMarketStatus::msSHogaTime) FTradeDisabled = AValue != TMarketStatus::msOpened;
}

void TVuzizuLib::CheckUpdateMarketStatusByLocalTime() {
    if (!FMarketStatusFromServerReceived) SetMarketStatus(GetMarketStatusByLocalTime());
}

// ---- getters ----

int32_t TVuzizuLib::GetTRFieldLongEx(const std::string& D, const std::string& B, const std::string& F,
                                     int I) {
    return VuzizuApi().GetTRFieldLongEx(D, B, F, I);
}
int64_t TVuzizuLib::GetTRFieldLong64Ex(const std::string& D, const std::string& B, const std::string& F,
                                       int I) {
    return VuzizuApi().GetTRFieldLong64Ex(D, B, F, I);
}
double TVuzizuLib::GetTRFieldDoubleEx(const std::string& D, const std::string& B, const std::string& F,
                                      int I) {
    return VuzizuApi().GetTRFieldDoubleEx(D, B, F, I);
}
float TVuzizuLib::GetTRFieldFloatEx(const std::string& D, const std::string& B, const std::string& F, int I) {
    return VuzizuApi().GetTRFieldFloatEx(D, B, F, I);
}
uint16_t TVuzizuLib::GetTRFieldWordEx(const std::string& D, const std::string& B, const std::string& F,
                                      int I) {
    return VuzizuApi().GetTRFieldWordEx(D, B, F, I);
}
uint8_t TVuzizuLib::GetTRFieldByteEx(const std::string& D, const std::string& B, const std::string& F,
                                     int I) {
    return VuzizuApi().GetTRFieldByteEx(D, B, F, I);
}
uint8_t TVuzizuLib::GetTRFieldAttrEx(const std::string& D, const std::string& B, const std::string& F,
                                     int I) {
    uint8_t v = 0;
    VuzizuApi().GetTRFieldAttr(D, B, F, v, I);
    return v;
}
std::string TVuzizuLib::GetTRFieldStringEx2(const std::string& D, const std::string& B, const std::string& F,
                                            int I) {
    return VuzizuApi().GetTRFieldStringEx(D, B, F, 1024, I);
}
std::string TVuzizuLib::GetTRFieldStringEx(const std::string& D, const std::string& B, const std::string& F,
                                           int ASize, int I) {
    return VuzizuApi().GetTRFieldStringEx(D, B, F, ASize, I);
}

// ---- master data ----

void TVuzizuLib::LoadStocks(const TVuzizuLibIterateStocks& AIter) {
    if (!AIter) return;
    TVuzizuApi& api = VuzizuApi();
    for (int market : {0, 107}) {
        const int count = api.GetCodeCount(market);
        for (int i = 0; i < count; ++i) {
            std::string code, name, jang, std;
            api.GetCodeInfoByIndex(market, 0, i, code, 64);
            api.GetCodeInfoByIndex(market, 2, i, name, 64);
            api.GetCodeInfoByIndex(market, 4, i, jang, 64);
            if (jang != "1" && jang != "11" && jang != "16") continue;
            api.GetCodeInfoByIndex(market, 1, i, std, 64);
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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("421", 0) != 0) continue;
        line.resize(120, '\0');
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
    const std::string key = AAutoId + "|" + AStockCode;
    if (std::find(FAutoList.begin(), FAutoList.end(), key) == FAutoList.end()) {
        TVuzizuApi& api = VuzizuApi();
        if (api.IsLibLoaded()) {
            api.SetTRFieldString(AAutoId, "InBlock1", "jongcode", AStockCode, 0);
            if (api.RegistAuto(Handle(), AAutoId) > kYOAOk) FAutoList.push_back(key);
        }
        if (std::find(FAutoList.begin(), FAutoList.end(), key) == FAutoList.end() && !FAutoRegDic.count(key))
            FAutoRegDic[key] = {AAutoId, AStockCode};
    }
    if (!FAutoRegDic.empty() && !FAutoRegTimer.isActive()) FAutoRegTimer.start();
    return std::find(FAutoList.begin(), FAutoList.end(), key) != FAutoList.end();
}

void TVuzizuLib::UnRegisterAuto(const std::string& AAutoId, const std::string& AStockCode) {
    const std::string key = AAutoId + "|" + AStockCode;
    FAutoList.erase(std::remove(FAutoList.begin(), FAutoList.end(), key), FAutoList.end());
    if (VuzizuApi().IsLibLoaded()) VuzizuApi().UnregistAutoWithKey(Handle(), AAutoId, AStockCode);
}

void TVuzizuLib::RetryAutoRegistrations() {
    if (FAutoRegDic.empty()) {
        FAutoRegTimer.stop();
        return;
    }
    const auto pending = FAutoRegDic;
    for (const auto& [key, info] : pending)
        if (RegisterAuto(info.AutoID, info.StockCode)) FAutoRegDic.erase(key);
}

}  // namespace varnok::vuzizu
