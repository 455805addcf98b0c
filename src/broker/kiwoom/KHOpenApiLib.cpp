#include "broker/kiwoom/KHOpenApiLib.h"

#include <QMetaObject>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "broker/BrokerValues.h"
#include "broker/OpenApiCoreTypes.h"
#include "foundation/AppExit.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok::kiwoom {

namespace {

const char* kTag = "키움";

// A whole text as a number, a leading "+" allowed; 0 when it is not one. The control pads its
// numbers with blanks, so every numeric read trims first.
template <class T>
T ToInt(const std::string& AText) {
    std::string t = TrimText(AText);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    T v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size() && !t.empty() ? v : 0;
}

double ToFloat(const std::string& AText) {
    const std::string t = TrimText(AText);
    if (t.empty()) return 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() ? v : 0;
}

// A notice value kept under its FID's decimal text.
template <class T>
T Stored(TJson& AJO, int AFID, T AValue) {
    AJO[std::to_string(AFID)] = AValue;
    return AValue;
}

std::vector<std::string> SplitText(const std::string& AText, char ASep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= AText.size(); ++i)
        if (i == AText.size() || AText[i] == ASep) {
            out.push_back(AText.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// The FIDs of each notice kind and how they are read: S text, I integer, L 64-bit integer, F float,
// Q a quantity (a whole number when the text is one, else the text, so that a reader can tell an
// unreadable quantity from zero).
struct TFidRead {
    char Kind;
    int Fid;
};
const std::vector<TFidRead> kOrderFids = {
    {'S', 9201}, {'S', 9203}, {'S', 9001}, {'S', 912}, {'S', 913}, {'S', 302}, {'I', 900}, {'I', 901},
    {'I', 902},  {'L', 903},  {'S', 904},  {'S', 905}, {'S', 906}, {'S', 907}, {'S', 908}, {'S', 909},
    {'I', 910},  {'I', 911},  {'I', 10},   {'I', 27},  {'I', 28},  {'I', 914}, {'I', 915}, {'L', 938},
    {'L', 939},  {'S', 919},  {'S', 920},  {'S', 921}, {'S', 922}, {'S', 923}};
const std::vector<TFidRead> kBalanceFids = {
    {'S', 9201}, {'S', 9001}, {'S', 917}, {'S', 916}, {'S', 302}, {'I', 10},  {'Q', 930}, {'I', 931},
    {'L', 932},  {'I', 933},  {'I', 945}, {'S', 946}, {'L', 950}, {'I', 951}, {'I', 27},  {'I', 28},
    {'I', 307},  {'F', 8019}, {'L', 957}, {'L', 958}, {'S', 918}, {'L', 990}, {'F', 991}, {'L', 992},
    {'F', 993},  {'L', 959},  {'S', 924}, {'S', 917}, {'S', 916}};

}  // namespace

TJson TKHLoginInfo::ToJson() const {
    TJson j = TJson::object();
    j["AccountCnt"] = AccountCnt;
    j["AccNoList"] = AccNoList;
    j["UserId"] = UserId;
    j["UserName"] = UserName;
    j["KeyBSecGB"] = KeyBSecGB;
    j["FireWSecGB"] = FireWSecGB;
    return j;
}

// ---- lifecycle ----

TKHOpenApiLib& TKHOpenApiLib::Instance() {
    return ContextOwned<TKHOpenApiLib>();
}

TKHOpenApiLib::TKHOpenApiLib()
    : FContext(std::make_unique<QObject>()),
      FDesktop(std::make_shared<platform::TWindowSet>()),
      FThreadClock(RealThreadClock()) {
    LoadOpCodeApi();
    CreateCheckOpenApiUpdateThread();
}

TKHOpenApiLib::~TKHOpenApiLib() {
    FreeCheckOpenApiUpdateThread();
    if (FAutoFillThread) FStoppedFillThreads.push_back(std::move(FAutoFillThread));
    FStoppedFillThreads.clear();  // each asks its thread to stop and waits for it
    FKHOpenApi.reset();
    if (FreeRequestQueue) {
        try {
            FreeRequestQueue();
        } catch (...) {
            // The queue goes with the host whatever it reports.
        }
    }
}

void TKHOpenApiLib::SetThreadClock(std::shared_ptr<IKHThreadClock> AClock) {
    FThreadClock = AClock ? std::move(AClock) : RealThreadClock();
}

TKHOpenAPI& TKHOpenApiLib::GetKHOpenApi() {
    if (FKHOpenApi) return *FKHOpenApi;
    FKHOpenApi = std::make_unique<TKHOpenAPI>(FDesktop);
    TKHOpenAPI& c = *FKHOpenApi;
    c.OnReceiveTrData = [this](const std::string& a, const std::string& b, const std::string& d,
                               const std::string& e, const std::string& f, int n, const std::string& g,
                               const std::string& h, const std::string& i) {
        RunLogged("TKHOpenApiLib.DoReceiveTrData", [&] { DoReceiveTrData(a, b, d, e, f, n, g, h, i); });
    };
    c.OnReceiveRealData = [this](const std::string& a, const std::string& b, const std::string& d) {
        RunLogged("TKHOpenApiLib.DoReceiveRealData", [&] { DoReceiveRealData(a, b, d); });
    };
    c.OnReceiveMsg = [this](const std::string& a, const std::string& b, const std::string& d,
                            const std::string& e) {
        RunLogged("TKHOpenApiLib.DoReceiveMsg", [&] { DoReceiveMsg(a, b, d, e); });
    };
    c.OnReceiveChejanData = [this](const std::string& a, int n, const std::string& b) {
        RunLogged("TKHOpenApiLib.DoReceiveChejanData", [&] { DoReceiveChejanData(a, n, b); });
    };
    c.OnEventConnect = [this](int n) {
        RunLogged("TKHOpenApiLib.DoEventConnect", [&] { DoEventConnect(n); });
    };
    c.OnReceiveInvestRealData = [this](const std::string& a) {
        RunLogged("TKHOpenApiLib.DoReceiveInvestRealData", [&] { DoReceiveInvestRealData(a); });
    };
    c.OnReceiveRealCondition = [this](const std::string& a, const std::string& b, const std::string& d,
                                      const std::string& e) {
        RunLogged("TKHOpenApiLib.DoReceiveRealCondition", [&] { DoReceiveRealCondition(a, b, d, e); });
    };
    c.OnReceiveTrCondition = [this](const std::string& a, const std::string& b, const std::string& d, int n,
                                    int m) {
        RunLogged("TKHOpenApiLib.DoReceiveTrCondition", [&] { DoReceiveTrCondition(a, b, d, n, m); });
    };
    c.OnReceiveConditionVer = [this](int n, const std::string& a) {
        RunLogged("TKHOpenApiLib.DoReceiveConditionVer", [&] { DoReceiveConditionVer(n, a); });
    };
    return c;
}

// ---- the control's events ----

void TKHOpenApiLib::DoReceiveTrData(const std::string& sScrNo, const std::string& sRQName,
                                    const std::string& sTrCode, const std::string& sRecordName,
                                    const std::string& sPrevNext, int nDataLength,
                                    const std::string& sErrorCode, const std::string& sMessage,
                                    const std::string& sSplmMsg) {
    if (RequestQueueResponse)
        RequestQueueResponse(sScrNo, sRQName, sTrCode, sRecordName, sPrevNext, nDataLength, sErrorCode,
                             sMessage, sSplmMsg);
    RaiseReceiveTrData(sScrNo, sRQName, sTrCode, sRecordName, sPrevNext, nDataLength, sErrorCode, sMessage,
                       sSplmMsg);
}

void TKHOpenApiLib::DoReceiveRealData(const std::string& sRealKey, const std::string& sRealType,
                                      const std::string& sRealData) {
    if (SameTextAscii(sRealType, "주식체결"))
        RaiseRealtimeChekyeol(sRealKey);
    else if (SameTextAscii(sRealType, "주식호가잔량"))
        RaiseRealtimeHoga(sRealKey);
    else if (SameTextAscii(sRealType, "장시작시간"))
        RaiseRealtimeMarketStatusText(sRealKey, sRealData);
    else
        RaiseReceiveRealData(sRealKey, sRealType, sRealData);
}

void TKHOpenApiLib::DoReceiveMsg(const std::string& sScrNo, const std::string& sRQName,
                                 const std::string& sTrCode, const std::string& sMsg) {
    MyDebug().DebugOutput("DoReceiveMsg|sScrNo=%s|sRQName=%s|sTrCode=%s|sMsg=%s",
                          {sScrNo, sRQName, sTrCode, sMsg}, true);
    RaiseReceiveMsg(sScrNo, sRQName, sTrCode, sMsg);
}

void TKHOpenApiLib::DoReceiveChejanData(const std::string& sGubun, int nItemCnt,
                                        const std::string& sFIdList) {
    TJson jo = TJson::object();
    auto read = [&](const std::vector<TFidRead>& AFids) {
        for (const TFidRead& f : AFids) switch (f.Kind) {
                case 'S':
                    SetChejanData(jo, f.Fid);
                    break;
                case 'I':
                    SetChejanDataI(jo, f.Fid);
                    break;
                case 'L':
                    SetChejanDataL(jo, f.Fid);
                    break;
                case 'Q':
                    SetChejanDataQ(jo, f.Fid);
                    break;
                default:
                    SetChejanDataF(jo, f.Fid);
                    break;
            }
    };
    if (sGubun == "0") {
        jo["gb"] = sGubun;
        read(kOrderFids);
    } else if (sGubun == "1") {
        read(kBalanceFids);
    }
    SetChejanData(jo, 305);
    SetChejanData(jo, 306);
    MyDebug().DebugOutput("DoReceiveChejanData|sGubun=%s|%s", {sGubun, JsonToText(jo)}, false, true, kTag);
    RaiseReceiveChejanData(sGubun, nItemCnt, sFIdList, jo);
}

void TKHOpenApiLib::DoEventConnect(int nErrCode) {
    MyDebug().DebugOutput("DoEventConnect|nErrCode=%d", {nErrCode}, true);
    if (nErrCode == 0) {
        FreeCheckOpenApiUpdateThread();
        ProcessConnected();
        RaiseLoginSuccess();
        if (OnConnected) OnConnected(this);
        return;
    }
    ProcessConnectFailed();
    RaiseLoginFail(nErrCode, GetErrorText(nErrCode));
    if ((nErrCode == -106 || nErrCode == -101) && OnDisconnected) OnDisconnected(this);
}

void TKHOpenApiLib::DoReceiveInvestRealData(const std::string& sRealKey) {
    MyDebug().DebugOutput("DoReceiveInvestRealData|sRealKey=%s", {sRealKey}, true);
    if (OnReceiveInvestRealData) OnReceiveInvestRealData(this, sRealKey);
}

void TKHOpenApiLib::DoReceiveRealCondition(const std::string& sTrCode, const std::string& strType,
                                           const std::string& strConditionName,
                                           const std::string& strConditionIndex) {
    if (OnReceiveRealCondition)
        OnReceiveRealCondition(this, sTrCode, strType, strConditionName, strConditionIndex);
}

void TKHOpenApiLib::DoReceiveTrCondition(const std::string& sScrNo, const std::string& strCodeList,
                                         const std::string& strConditionName, int nIndex, int nNext) {
    if (OnReceiveTrCondition)
        OnReceiveTrCondition(this, sScrNo, strCodeList, strConditionName, nIndex, nNext);
}

void TKHOpenApiLib::DoReceiveConditionVer(int lRet, const std::string& sMsg) {
    MyDebug().DebugOutput("DoReceiveConditionVer|lRet=%d|sMsg=%s", {lRet, sMsg}, true);
    if (OnReceiveConditionVer) OnReceiveConditionVer(this, lRet, sMsg);
}

void TKHOpenApiLib::ProcessConnected() {
    StopAutoFillThread();
    LoadCodeMaster();
    LoadLoginInfo();
}

void TKHOpenApiLib::StopAutoFillThread() {
    if (!FAutoFillThread) return;
    FAutoFillThread->Terminate();
    FStoppedFillThreads.push_back(std::move(FAutoFillThread));
}

std::vector<std::string> TKHOpenApiLib::MarketCodes(const std::string& AMarket) {
    std::vector<std::string> out;
    for (const std::string& part : SplitText(GetKHOpenApi().GetCodeListByMarket(AMarket), ';'))
        if (!TrimText(part).empty()) out.push_back(part);
    return out;
}

void TKHOpenApiLib::LoadCodeMaster() {
    TCodeItems& codes = TCodeItems::Instance();
    codes.Clear();
    for (const auto& [market, type] :
         {std::pair{"0", TMarketType::mtKospi}, std::pair{"10", TMarketType::mtKosdaq}})
        for (const std::string& code : MarketCodes(market)) codes.AddItem(code, GetItemName(code), type);
}

// ---- raisers ----

void TKHOpenApiLib::RaiseReceiveTrData(const std::string& sScrNo, const std::string& sRQName,
                                       const std::string& sTrCode, const std::string& sRecordName,
                                       const std::string& sPrevNext, int nDataLength,
                                       const std::string& sErrorCode, const std::string& sMessage,
                                       const std::string& sSplmMsg) {
    if (OnReceiveTrData)
        OnReceiveTrData(this, sScrNo, sRQName, sTrCode, sRecordName, sPrevNext, nDataLength, sErrorCode,
                        sMessage, sSplmMsg);
}
void TKHOpenApiLib::RaiseReceiveRealData(const std::string& sRealKey, const std::string& sRealType,
                                         const std::string& sRealData) {
    if (OnReceiveRealData) OnReceiveRealData(this, sRealKey, sRealType, sRealData);
}
void TKHOpenApiLib::RaiseReceiveMsg(const std::string& sScrNo, const std::string& sRQName,
                                    const std::string& sTrCode, const std::string& sMsg) {
    if (OnReceiveMsg) OnReceiveMsg(this, sScrNo, sRQName, sTrCode, sMsg);
}
void TKHOpenApiLib::RaiseReceiveChejanData(const std::string& sGubun, int nItemCnt,
                                           const std::string& sFIdList, const TJson& AJO) {
    if (OnReceiveChejanData) OnReceiveChejanData(this, sGubun, nItemCnt, sFIdList, AJO);
}
void TKHOpenApiLib::RaiseLoginSuccess() {
    if (OnLoginSuccess) OnLoginSuccess(this);
}
void TKHOpenApiLib::RaiseLoginFail(int AErrCode, const std::string& AErrText) {
    if (OnLoginFail) OnLoginFail(AErrCode, AErrText);
}
void TKHOpenApiLib::RaiseRealtimeChekyeol(const std::string& AItemCode) {
    if (OnRealtimeChekyeol) OnRealtimeChekyeol(AItemCode);
}
void TKHOpenApiLib::RaiseRealtimeHoga(const std::string& AItemCode) {
    if (OnRealtimeHoga) OnRealtimeHoga(AItemCode);
}
void TKHOpenApiLib::RaiseRealtimeMarketStatusText(const std::string& ARealKey, const std::string& ARealData) {
    if (OnRealtimeMarketStatusText) OnRealtimeMarketStatusText(ARealKey, ARealData);
}
void TKHOpenApiLib::RaiseIncorrectPassword(const std::string& AMsg) {
    if (OnIncorrectPassword) OnIncorrectPassword(AMsg);
}

// ---- calls to the control ----

void TKHOpenApiLib::Login() {
    GetKHOpenApi().CommConnect();
}

int TKHOpenApiLib::CommRqData(const std::string& ARQName, const std::string& ATRCode, int APrevNext,
                              const std::string& AScreenNo) {
    return GetKHOpenApi().CommRqData(ARQName, ATRCode, APrevNext, AScreenNo);
}

void TKHOpenApiLib::SetInputValue(const std::string& AID, const std::string& AValue) {
    GetKHOpenApi().SetInputValue(AID, AValue);
}

std::string TKHOpenApiLib::GetCommData(const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                                       const std::string& AItemName) {
    return TrimText(GetKHOpenApi().GetCommData(ATRCode, ARecordName, AIndex, AItemName));
}

int32_t TKHOpenApiLib::GetCommDataI(const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                                    const std::string& AItemName) {
    return ToInt<int32_t>(GetKHOpenApi().GetCommData(ATRCode, ARecordName, AIndex, AItemName));
}

int64_t TKHOpenApiLib::GetCommDataL(const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                                    const std::string& AItemName) {
    return ToInt<int64_t>(GetKHOpenApi().GetCommData(ATRCode, ARecordName, AIndex, AItemName));
}

double TKHOpenApiLib::GetCommDataF(const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                                   const std::string& AItemName) {
    return ToFloat(GetKHOpenApi().GetCommData(ATRCode, ARecordName, AIndex, AItemName));
}

int TKHOpenApiLib::GetRepeatCnt(const std::string& ATRCode, const std::string& ARecordName) {
    return GetKHOpenApi().GetRepeatCnt(ATRCode, ARecordName);
}

std::string TKHOpenApiLib::GetCommRealData(const std::string& AItemCode, int AFID) {
    return TrimText(GetKHOpenApi().GetCommRealData(AItemCode, AFID));
}

int64_t TKHOpenApiLib::GetCommRealDataI(const std::string& AItemCode, int AFID) {
    return ToInt<int64_t>(GetKHOpenApi().GetCommRealData(AItemCode, AFID));
}

double TKHOpenApiLib::GetCommRealDataF(const std::string& AItemCode, int AFID) {
    return ToFloat(GetKHOpenApi().GetCommRealData(AItemCode, AFID));
}

std::string TKHOpenApiLib::GetChejanData(int AFID) {
    return TrimText(GetKHOpenApi().GetChejanData(AFID));
}

int32_t TKHOpenApiLib::GetChejanDataI(int AFID) {
    return ToInt<int32_t>(GetKHOpenApi().GetChejanData(AFID));
}

int64_t TKHOpenApiLib::GetChejanDataL(int AFID) {
    return ToInt<int64_t>(GetKHOpenApi().GetChejanData(AFID));
}

double TKHOpenApiLib::GetChejanDataF(int AFID) {
    return ToFloat(GetKHOpenApi().GetChejanData(AFID));
}

std::string TKHOpenApiLib::SetChejanData(TJson& AJO, int AFID) {
    return Stored(AJO, AFID, GetChejanData(AFID));
}

int32_t TKHOpenApiLib::SetChejanDataI(TJson& AJO, int AFID) {
    return Stored(AJO, AFID, GetChejanDataI(AFID));
}

int64_t TKHOpenApiLib::SetChejanDataL(TJson& AJO, int AFID) {
    return Stored(AJO, AFID, GetChejanDataL(AFID));
}

void TKHOpenApiLib::SetChejanDataQ(TJson& AJO, int AFID) {
    const std::string text = GetChejanData(AFID);
    if (const auto value = ReadBrokerInt(text))
        AJO[std::to_string(AFID)] = *value;
    else
        AJO[std::to_string(AFID)] = text;
}

double TKHOpenApiLib::SetChejanDataF(TJson& AJO, int AFID) {
    return Stored(AJO, AFID, GetChejanDataF(AFID));
}

int TKHOpenApiLib::SendOrder(const std::string& sRQName, const std::string& sScreenNo,
                             const std::string& sAccNo, int nOrderType, const std::string& sCode, int nQty,
                             int nPrice, const std::string& sHogaGB, const std::string& sOrgOrderNo) {
    return GetKHOpenApi().SendOrder(sRQName, sScreenNo, sAccNo, nOrderType, sCode, nQty, nPrice, sHogaGB,
                                    sOrgOrderNo);
}

int TKHOpenApiLib::SendOrderCredit(const std::string& sRQName, const std::string& sScreenNo,
                                   const std::string& sAccNo, int nOrderType, const std::string& sCode,
                                   int nQty, int nPrice, const std::string& sHogaGB,
                                   const std::string& sCreditGB, const std::string& sLoanDate,
                                   const std::string& sOrgOrderNo) {
    return GetKHOpenApi().SendOrderCredit(sRQName, sScreenNo, sAccNo, nOrderType, sCode, nQty, nPrice,
                                          sHogaGB, sCreditGB, sLoanDate, sOrgOrderNo);
}

void TKHOpenApiLib::SetRealRegItemCode(const std::string& AItemCodeListText, const std::string& AScreenNo,
                                       const std::string& AFIDListText) {
    GetKHOpenApi().SetRealReg(AScreenNo, AItemCodeListText, AFIDListText, "1");
}

std::string TKHOpenApiLib::KOAFunctions(const std::string& AFuncName, const std::string& AParam) {
    return GetKHOpenApi().KOA_Functions(AFuncName, AParam);
}

bool TKHOpenApiLib::IsMockServer() {
    return KOAFunctions("GetServerGubun", "") == "1";
}

bool TKHOpenApiLib::GetIsConnected() {
    return GetKHOpenApi().GetConnectState() == 1;
}

std::string TKHOpenApiLib::GetItemName(const std::string& AItemCode) {
    return GetKHOpenApi().GetMasterCodeName(AItemCode);
}

int32_t TKHOpenApiLib::GetMasterLastPrice(const std::string& AItemCode) {
    return ToInt<int32_t>(GetKHOpenApi().GetMasterLastPrice(AItemCode));
}

TMarketType TKHOpenApiLib::GetMarketType(const std::string& AItemCode) {
    switch (GetKHOpenApi().GetMarketType(AItemCode)) {
        case 0:
            return TMarketType::mtKospi;
        case 10:
            return TMarketType::mtKosdaq;
        case 8:
            return TMarketType::mtETF;
        case 3:
            return TMarketType::mtELW;
        default:
            return TMarketType::mtNone;
    }
}

std::string TKHOpenApiLib::GetSimpleItemCode(const std::string& AItemCode) {
    return !AItemCode.empty() && (AItemCode[0] == 'A' || AItemCode[0] == 'a') ? AItemCode.substr(1)
                                                                              : AItemCode;
}

std::string TKHOpenApiLib::GetErrorText(int AErrCode) {
    switch (AErrCode) {
        case 0:
            return "정상처리";
        case -10:
            return "실패";
        case -100:
            return "사용자정보교환실패";
        case -101:
            return "서버접속실패";
        case -102:
            return "버전처리실패";
        case -103:
            return "개인방화벽실패";
        case -104:
            return "메모리보호실패";
        case -105:
            return "함수입력값오류";
        case -106:
            return "통신연결종료";
        case -200:
            return "시세조회과부하";
        case -201:
            return "전문작성초기화실패";
        case -202:
            return "전문작성입력값오류";
        case -203:
            return "데이터없음.";
        case -204:
            return "조회가능한종목수초과";
        case -205:
            return "데이터수신실패";
        case -206:
            return "조회가능한FID수초과";
        case -207:
            return "실시간해제오류";
        case -300:
            return "입력값오류";
        case -301:
            return "계좌비밀번호없음";
        case -302:
            return "타인계좌사용오류";
        case -303:
            return "주문가격이20억원을초과";
        case -304:
            return "주문가격이50억원을초과";
        case -305:
            return "주문수량이총발행주수의1%초과오류";
        case -306:
            return "주문수량은총발행주수의3%초과오류";
        case -307:
            return "주문전송실패";
        case -308:
            return "주문전송과부하";
        case -309:
            return "주문수량300계약초과";
        case -310:
            return "주문수량500계약초과";
        case -340:
            return "계좌정보없음";
        case -500:
            return "종목코드없음";
        default:
            return "";
    }
}

void TKHOpenApiLib::LoadLoginInfo() {
    TKHOpenAPI& c = GetKHOpenApi();
    MyDebug().DebugOutput("ACCLIST=%s", {c.GetLoginInfo("ACCLIST")}, true);
    FLoginInfo.AccountCnt = ToInt<int32_t>(c.GetLoginInfo("ACCOUNT_CNT"));
    FLoginInfo.AccNoList = c.GetLoginInfo("ACCNO");
    FLoginInfo.UserId = c.GetLoginInfo("USER_ID");
    FLoginInfo.UserName = c.GetLoginInfo("USER_NAME");
    FLoginInfo.KeyBSecGB = ToInt<int32_t>(c.GetLoginInfo("KEY_BSECGB"));
    FLoginInfo.FireWSecGB = ToInt<int32_t>(c.GetLoginInfo("FIREW_SECGB"));
    MyDebug().DebugOutput("로그인정보|%s", {JsonToText(FLoginInfo.ToJson())}, true);
}

void TKHOpenApiLib::LoadAccounts(const TKHOpenApiLibAccounts& AIter) {
    if (!AIter) return;
    TKHOpenAPI& c = GetKHOpenApi();
    const std::string userName = c.GetLoginInfo("USER_NAME");
    for (const std::string& part : SplitText(c.GetLoginInfo("ACCNO"), ';'))
        if (!TrimText(part).empty()) AIter(TrimText(part), userName, "");
}

void TKHOpenApiLib::LoadStocks(const TKHOpenApiLibStocks& AIter) {
    if (!AIter) return;
    for (const char* market : {"0", "10"})
        for (const std::string& code : MarketCodes(market)) AIter(code, GetItemName(code), "", market);
}

void TKHOpenApiLib::LoadFOBasisAssetList() {
    for (const std::string& entry : SplitText(GetKHOpenApi().GetSFutureList(""), '|')) {
        std::vector<std::string> f = SplitText(entry, '^');
        if (f.size() != 3) continue;
        for (std::string& x : f) x = TrimText(x);
        if (f[2].find(" SP ") == std::string::npos) continue;
        MyDebug().DebugOutput("주식선옵 기초자산코드/종목명|종목코드=%s|종목명=%s|기초자산명=%s",
                              {f[0], f[1], f[2]}, false, true, "선물");
    }
}

// ---- the broker's windows ----

void TKHOpenApiLib::AutoLoginByUI(const std::string& AUserId, const std::string& AUserPwd,
                                  const std::string& ACertPwd, bool AAutoLogin, bool AForceRealServer) {
    StopAutoFillThread();
    QObject* context = FContext.get();
    FAutoFillThread = std::make_unique<TKHAutoFillThread>(
        FDesktop, FThreadClock, TKHAutoFillParams{AUserId, AUserPwd, ACertPwd, AAutoLogin, AForceRealServer},
        [this, context] {
            // A thread that has ended is forgotten, on the main thread.
            QMetaObject::invokeMethod(
                context,
                [this] {
                    if (FAutoFillThread && FAutoFillThread->Finished())
                        FStoppedFillThreads.push_back(std::move(FAutoFillThread));
                    std::erase_if(FStoppedFillThreads, [](const auto& t) { return t->Finished(); });
                },
                Qt::QueuedConnection);
        });
}

void TKHOpenApiLib::CreateCheckOpenApiUpdateThread() {
    if (FCheckOpenApiUpdateThread) return;
    QObject* context = FContext.get();
    FCheckOpenApiUpdateThread = std::make_unique<TKHCheckUpdateThread>(FDesktop, FThreadClock, [context] {
        QMetaObject::invokeMethod(
            context,
            [] {
                MyDebug().DebugOutput("OpenApi 업데이트 창 감지 후 프로그램 종료", true);
                AppExit().Terminate();
            },
            Qt::QueuedConnection);
    });
}

bool TKHOpenApiLib::CheckOpenApiUpdate() {
    return kiwoom::CheckOpenApiUpdate(*FDesktop);
}

void TKHOpenApiLib::FreeCheckOpenApiUpdateThread() {
    FCheckOpenApiUpdateThread.reset();
}

}  // namespace varnok::kiwoom
