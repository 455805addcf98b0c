// The Vuzizu Securities library stand-in: the exports of VuzizuAPI.h over one simulated exchange built
// from "exchange.json" in the library's folder. Messages go out on the library's own thread, one at a
// time, after the call that caused them has returned; the thread never holds the library's lock while
// the program handles a message, so the program may call back in (getters, new requests).

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VuzizuAPI.h"
#include "exchange/Exchange.h"

namespace {

using json = nlohmann::json;
using namespace varnok::exchange;
using Clock = std::chrono::steady_clock;

// Result codes of the library.
constexpr int kOk = 1000;
constexpr int kNotInitialized = 100;
constexpr int kNotLoggedIn = 101;
constexpr int kUnknownHost = 102;
constexpr int kBadConfig = 103;
constexpr int kTimeout = 104;
constexpr int kBadLogin = 105;
constexpr int kUnknownDso = 106;
constexpr int kNoField = 107;
constexpr int kNoStock = 108;
constexpr int kBadArgument = 109;
constexpr int kFailed = 201;
constexpr int kAccountPassword = 202;
constexpr int kUnknownAccount = 203;
constexpr int kCountLimit = 301;
constexpr int kSendFailed = 302;

// Message offsets from the start id the program gives (2024: 2026 system ... 2031 real-time).
constexpr int kSystemMsg = 2, kLoginMsg = 3, kErrorMsg = 5, kDataMsg = 6, kAutoMsg = 7;

const char* kDefaultRealHost = "openapi.vuzizu.com";
const char* kDefaultMockHost = "mockapi.vuzizu.com";

// ---- texts ----

std::string ToUtf8(const char16_t* AText) {
    std::string out;
    if (!AText) return out;
    for (const char16_t* p = AText; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string ToUtf16(const std::string& AText) {
    std::u16string out;
    for (size_t i = 0; i < AText.size();) {
        const unsigned char b = static_cast<unsigned char>(AText[i]);
        uint32_t c = b;
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (extra) c = b & (0x3F >> extra);
        ++i;
        for (; extra > 0 && i < AText.size(); --extra, ++i)
            c = (c << 6) | (static_cast<unsigned char>(AText[i]) & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Writes a text into a program buffer of ACapacity characters, always zero-terminated.
int PutText(const std::string& AText, char16_t* ABuf, int ACapacity) {
    if (!ABuf || ACapacity <= 0) return kBadArgument;
    const std::u16string t = ToUtf16(AText);
    const size_t n = std::min(t.size(), static_cast<size_t>(ACapacity - 1));
    std::memcpy(ABuf, t.data(), n * sizeof(char16_t));
    ABuf[n] = 0;
    return kOk;
}

// ---- data of requests and answers ----

struct TValue {
    bool IsText = true;
    std::string Text;
    double Number = 0;
    uint8_t Attr = 0;

    static TValue OfText(std::string A) { return {true, std::move(A), 0, 0}; }
    static TValue OfNumber(double A) { return {false, "", A, 0}; }
    std::string AsText() const {
        if (IsText) return Text;
        std::ostringstream s;
        s.precision(15);
        s << Number;
        return s.str();
    }
    double AsNumber() const {
        if (!IsText) return Number;
        try {
            return std::stod(Text);
        } catch (...) {
            return 0;
        }
    }
};
using TRow = std::map<std::string, TValue>;
using TBlocks = std::map<std::string, std::vector<TRow>>;

json BlocksToJson(const TBlocks& ABlocks) {
    json out = json::object();
    for (const auto& [block, rows] : ABlocks) {
        json arr = json::array();
        for (const TRow& row : rows) {
            json o = json::object();
            for (const auto& [k, v] : row) o[k] = v.IsText ? json(v.Text) : json(v.Number);
            arr.push_back(o);
        }
        out[block] = arr;
    }
    return out;
}

struct TMessage {
    uint32_t Offset = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    Clock::time_point Due;
    int ReqId = 0;  // an answer: the request it belongs to
    std::string Dso;
    bool IsAuto = false;
    YOA_AutoRecord Record{};
    TBlocks FeedData;
};

struct TFault {
    std::string Kind;  // refuse, error, late, drop, login
    int Code = 0;
    int Ms = 0;
    std::string Text;  // the error text of an injected error
};

struct TAnswer {
    std::string Dso;
    TBlocks Data;
};

class TLibrary {
  public:
    std::mutex Mu;
    std::condition_variable Cv;
    std::thread Worker;
    bool Stop = false;
    std::multimap<std::pair<Clock::time_point, uint64_t>, TMessage> Queue;
    std::vector<TMessage> Held;  // posted inside a call; released when the call returns
    uint64_t MsgSeq = 0;

    YOA_HWND Sink = nullptr;
    int StartId = 2024;
    bool Initialized = false;
    bool LoggedIn = false;
    std::string Host, Folder, RealHost = kDefaultRealHost, MockHost = kDefaultMockHost;
    bool SystemClock = false;
    std::unique_ptr<TExchange> Exchange;
    std::string UserId;
    std::vector<std::string> Accounts;
    int LastError = kOk;
    std::map<int, std::string> ErrorTexts;  // by request id, and the texts of codes with details
    std::map<std::string, TBlocks> Inputs;  // per DSO, for the next request
    std::map<std::string, json> LastInputs;
    std::string InfoDso;
    std::map<int, TAnswer> Answers;
    std::map<std::string, int> CurrentByDso;
    std::map<std::string, TBlocks> CurrentFeed;
    int LastDelivered = 0;
    int NextReqId = 1001;
    std::map<std::string, int> Autos;
    std::deque<TFault> Faults;
    std::map<int, int> Config;
    int Timeout = 0;
    int Inits = 0;  // initialisations since the library was loaded
    std::vector<std::pair<std::string, int>> Sizes;

    ~TLibrary() { StopWorker(); }

    void StartWorker() {
        Stop = false;
        Worker = std::thread([this] { Run(); });
    }

    void StopWorker() {
        {
            std::lock_guard<std::mutex> lk(Mu);
            Stop = true;
        }
        Cv.notify_all();
        if (Worker.joinable() && Worker.get_id() != std::this_thread::get_id()) Worker.join();
    }

    void Post(TMessage AMsg, int ADelayMs = 0) {
        AMsg.Due = Clock::now() + std::chrono::milliseconds(ADelayMs);
        Held.push_back(std::move(AMsg));
    }

    // Called when the outermost export returns.
    void Release() {
        if (Held.empty()) return;
        for (TMessage& m : Held) {
            const auto due = m.Due;
            Queue.emplace(std::make_pair(due, ++MsgSeq), std::move(m));
        }
        Held.clear();
        Cv.notify_all();
    }

    void NoteSize(const char* AExport, int ASize) {
        if (Sizes.size() >= 64) Sizes.erase(Sizes.begin());
        Sizes.emplace_back(AExport, ASize);
    }

    int64_t WallTimeOfDay() const {
        const auto now = std::chrono::system_clock::now();
        const time_t t = std::chrono::system_clock::to_time_t(now);
        tm local{};
        localtime_r(&t, &local);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        return TimeOfDay(local.tm_hour, local.tm_min, local.tm_sec) + ms;
    }

    void Run() {
        std::unique_lock<std::mutex> lk(Mu);
        int64_t dayBase = 0, lastTod = SystemClock && Exchange ? Exchange->TimeOfDayNow() : 0;
        while (!Stop) {
            if (SystemClock && Exchange) {
                const int64_t tod = WallTimeOfDay();
                if (tod < lastTod) dayBase += kMsPerDay;
                lastTod = tod;
                if (dayBase + tod > Exchange->Now()) Exchange->AdvanceTo(dayBase + tod);
            }
            const auto wake = Clock::now() + std::chrono::milliseconds(SystemClock ? 200 : 1000);
            if (Queue.empty()) {
                Cv.wait_until(lk, wake);
                continue;
            }
            auto it = Queue.begin();
            if (it->first.first > Clock::now()) {
                Cv.wait_until(lk, std::min(wake, it->first.first));
                continue;
            }
            TMessage m = std::move(it->second);
            Queue.erase(it);
            YOA_HWND sink = Sink;
            if (!sink || !sink->send) continue;
            if (m.ReqId) {
                CurrentByDso[m.Dso] = m.ReqId;
                LastDelivered = m.ReqId;
            }
            intptr_t lparam = m.LParam;
            if (m.IsAuto) {
                CurrentFeed[m.Record.szAutoID] = m.FeedData;
                lparam = reinterpret_cast<intptr_t>(&m.Record);
            }
            const uint32_t id = static_cast<uint32_t>(StartId) + m.Offset;
            lk.unlock();
            sink->send(sink->context, id, m.WParam, lparam);
            lk.lock();
        }
    }

    // ---- answers ----

    const TBlocks* DataOf(const std::string& ADsoOrFeed) const {
        if (auto f = CurrentFeed.find(ADsoOrFeed); f != CurrentFeed.end()) return &f->second;
        auto c = CurrentByDso.find(ADsoOrFeed);
        if (c == CurrentByDso.end()) return nullptr;
        auto a = Answers.find(c->second);
        return a == Answers.end() ? nullptr : &a->second.Data;
    }

    static const TValue* Find(const TBlocks* AData, const std::string& ABlock, const std::string& AField,
                              int ARow) {
        if (!AData) return nullptr;
        auto b = AData->find(ABlock);
        if (b == AData->end() || ARow < 0 || ARow >= static_cast<int>(b->second.size())) return nullptr;
        auto f = b->second[static_cast<size_t>(ARow)].find(AField);
        return f == b->second[static_cast<size_t>(ARow)].end() ? nullptr : &f->second;
    }

    // Any block of the last answer delivered.
    const TValue* FindLoose(const std::string& AField, int ARow) const {
        auto a = Answers.find(LastDelivered);
        if (a == Answers.end()) return nullptr;
        for (const auto& [block, rows] : a->second.Data)
            if (const TValue* v = Find(&a->second.Data, block, AField, ARow)) return v;
        return nullptr;
    }

    std::string Input(const TBlocks& AIn, const char* AField) const {
        const TValue* v = Find(&AIn, "InBlock1", AField, 0);
        return v ? v->AsText() : std::string();
    }

    // The answer of a request, or the refusal's code with its text.
    int Answer(const std::string& ADso, const TBlocks& AIn, TBlocks& AOut, std::string& AError) {
        if (ADso == "215001") {
            const std::string acc = Input(AIn, "acnt_aid");
            if (!Exchange->FindAccount(acc) ||
                std::find(Accounts.begin(), Accounts.end(), acc) == Accounts.end()) {
                AError = "계좌번호가 올바르지 않습니다.";
                return kUnknownAccount;
            }
            if (!Exchange->CheckPassword(acc, Input(AIn, "passwd"))) {
                AError = "계좌 비밀번호가 일치하지 않습니다.";
                return kAccountPassword;
            }
            const double cash = static_cast<double>(Exchange->OrderableCash(acc));
            const bool credit = Input(AIn, "cdt_tp") == "01";
            AOut["OutBlock1"] = {TRow{{"margin_amt", TValue::OfNumber(cash)},
                                      {"max_amt", TValue::OfNumber(credit ? cash * 2.5 : cash)}}};
            return kOk;
        }
        if (ADso == "100001" || ADso == "100002" || ADso == "100003" || ADso == "100004" ||
            ADso == "101001" || ADso == "101002")
            return Order(ADso, AIn, AOut, AError);
        AError = "지원하지 않는 서비스입니다: " + ADso;
        return kUnknownDso;
    }

    // Orders: buy and sell (cash and credit alike), modification and cancellation. The trade kind
    // "01" is a limit order, "05" a market order, "12" a best-price order; the condition "01" is IOC
    // and "02" FOK.
    int Order(const std::string& ADso, const TBlocks& AIn, TBlocks& AOut, std::string& AError) {
        const std::string acc = Input(AIn, "acnt_aid"), pwd = Input(AIn, "passwd");
        if (std::find(Accounts.begin(), Accounts.end(), acc) == Accounts.end()) {
            AError = "계좌번호가 올바르지 않습니다.";
            return kUnknownAccount;
        }
        auto number = [&](const char* AField) {
            const TValue* v = Find(&AIn, "InBlock1", AField, 0);
            return v ? static_cast<int64_t>(v->AsNumber()) : 0;
        };
        TOrderResult result;
        if (ADso == "100004") {
            result = Exchange->Cancel(acc, pwd, number("org_order_no"));
        } else if (ADso == "100003") {
            result = Exchange->Modify(acc, pwd, number("org_order_no"), number("order_price"),
                                      number("order_cnt"));
        } else {
            TOrderRequest r;
            r.Account = acc;
            r.Password = pwd;
            r.Code = Input(AIn, "jong_code");
            r.Side = ADso == "100001" || ADso == "101001" ? TSide::Buy : TSide::Sell;
            const std::string kind = Input(AIn, "meme_gubun"), cond = Input(AIn, "jumun_condition");
            r.Kind = kind == "05"   ? TOrderKind::Market
                     : kind == "12" ? TOrderKind::BestPrice
                                    : TOrderKind::Limit;
            r.Cond = cond == "01" ? TOrderCond::IOC : cond == "02" ? TOrderCond::FOK : TOrderCond::None;
            r.Price = number("order_price");
            r.Qty = number("order_cnt");
            result = Exchange->Place(r);
        }
        if (!result.Ok()) {
            AError = result.Reason();
            return kFailed;
        }
        AOut["OutBlock1"] = {TRow{
            {"msg", TValue::OfText("주문이 접수되었습니다. 주문번호: " + std::to_string(result.OrderNo))}}};
        return kOk;
    }

    std::string ErrorText(int ACode) const {
        if (auto it = ErrorTexts.find(ACode); it != ErrorTexts.end()) return it->second;
        switch (ACode) {
            case kOk:
                return "";
            case kNotInitialized:
                return "초기화되지 않았습니다.";
            case kNotLoggedIn:
                return "로그인되지 않았습니다.";
            case kUnknownHost:
                return "알 수 없는 서버입니다.";
            case kBadConfig:
                return "설정 파일을 읽을 수 없습니다.";
            case kTimeout:
                return "응답 시간이 초과되었습니다.";
            case kBadLogin:
                return "아이디 또는 비밀번호가 맞지 않습니다.";
            case kUnknownDso:
                return "지원하지 않는 서비스입니다.";
            case kNoField:
                return "필드가 없습니다.";
            case kNoStock:
                return "종목이 없습니다.";
            case kBadArgument:
                return "인자가 올바르지 않습니다.";
            case kFailed:
                return "요청이 실패하였습니다.";
            case kAccountPassword:
                return "계좌 비밀번호가 일치하지 않습니다.";
            case kUnknownAccount:
                return "계좌번호가 올바르지 않습니다.";
            case kCountLimit:
                return "요청 카운트 제한을 초과하였습니다. 잠시 후 다시 요청하십시오.";
            case kSendFailed:
                return "요청을 전송하지 못했습니다.";
        }
        return "알 수 없는 오류입니다.(" + std::to_string(ACode) + ")";
    }

    int Fail(int ACode) {
        LastError = ACode;
        return ACode;
    }

    TFault TakeFault(const char* AKind) {
        for (auto it = Faults.begin(); it != Faults.end(); ++it)
            if (it->Kind == AKind || (std::strcmp(AKind, "request") == 0 && it->Kind != "login")) {
                TFault f = *it;
                Faults.erase(it);
                return f;
            }
        return {};
    }

    // ---- stocks ----

    static std::string MarketText(int AMarket) {
        switch (AMarket) {
            case 1:
                return "1";
            case 2:
                return "11";
            case 3:
                return "16";
            default:
                return "3";
        }
    }
    std::vector<const TStock*> Listed(int AMarketType) const {
        std::vector<const TStock*> out;
        if (!Exchange) return out;
        for (const TStock& s : Exchange->Stocks())
            if ((AMarketType == 0 && s.Market <= 2) || (AMarketType == 107 && s.Market > 2))
                out.push_back(&s);
        return out;
    }
    static std::string CodeInfo(const TStock& S, int AInfo) {
        switch (AInfo) {
            case 0:
                return S.Code;
            case 1:
                return "KR7" + S.Code + "00" + std::to_string(S.Code.size() % 10);
            case 2:
                return S.Name;
            case 3:
                return std::to_string(S.Base);
            case 4:
                return MarketText(S.Market);
            case 5:
                return S.Etf ? "1" : "0";
        }
        return "";
    }

    const TAccount* OwnAccount(const std::string& ANumber) const {
        if (!Exchange || std::find(Accounts.begin(), Accounts.end(), ANumber) == Accounts.end())
            return nullptr;
        return Exchange->FindAccount(ANumber);
    }

    // ---- configuration ----

    bool Load(const std::string& AFolder, std::string& AError) {
        const std::string path = AFolder + "exchange.json";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            AError = path + ": 파일이 없습니다.";
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        TConfig config;
        std::string why;
        if (!ParseConfig(text, config, why)) {
            AError = path + ": " + why;
            return false;
        }
        const json doc = json::parse(text, nullptr, false);
        SystemClock = doc.value("clock", std::string("manual")) == "system";
        if (auto h = doc.find("hosts"); h != doc.end() && h->is_object()) {
            RealHost = h->value("real", std::string(kDefaultRealHost));
            MockHost = h->value("mock", std::string(kDefaultMockHost));
        }
        if (SystemClock) config.StartTime = WallTimeOfDay();
        Exchange = std::make_unique<TExchange>(std::move(config));
        return true;
    }
};

TLibrary& Lib() {
    static TLibrary lib;
    return lib;
}

// Every export runs inside one of these: messages posted during the call leave when the outermost call
// returns.
thread_local int tDepth = 0;
struct TCall {
    std::unique_lock<std::mutex> Lock;
    TCall() : Lock(Lib().Mu) { ++tDepth; }
    ~TCall() {
        if (!Lock.owns_lock()) Lock.lock();
        if (--tDepth == 0) Lib().Release();
    }
    TLibrary& L() { return Lib(); }
};

std::string Key(const char16_t* A) {
    return ToUtf8(A);
}

template <class T>
int SetTR(const char16_t* ADso, const char16_t* ABlock, const char16_t* AField, T AValue, int ARow) {
    TCall c;
    if (!ADso || !ABlock || !AField || ARow < 0 || ARow > 10000) return c.L().Fail(kBadArgument);
    auto& rows = c.L().Inputs[Key(ADso)][Key(ABlock)];
    if (rows.size() <= static_cast<size_t>(ARow)) rows.resize(static_cast<size_t>(ARow) + 1);
    if constexpr (std::is_same_v<T, const char16_t*>)
        rows[static_cast<size_t>(ARow)][Key(AField)] = TValue::OfText(ToUtf8(AValue));
    else
        rows[static_cast<size_t>(ARow)][Key(AField)] = TValue::OfNumber(static_cast<double>(AValue));
    return kOk;
}

template <class T>
int SetLoose(const char16_t* AField, T AValue, int ARow) {
    std::string dso;
    {
        TCall c;
        dso = c.L().InfoDso;
    }
    const std::u16string d = ToUtf16(dso), block = u"InBlock1";
    return SetTR(d.c_str(), block.c_str(), AField, AValue, ARow);
}

template <class T>
int GetTR(const char16_t* ADso, const char16_t* ABlock, const char16_t* AField, T* AOut, int ARow) {
    TCall c;
    if (!AOut) return c.L().Fail(kBadArgument);
    const TValue* v = TLibrary::Find(c.L().DataOf(Key(ADso)), Key(ABlock), Key(AField), ARow);
    if (!v) return c.L().Fail(kNoField);
    *AOut = static_cast<T>(v->AsNumber());
    return kOk;
}

template <class T>
int GetLoose(const char16_t* AField, T* AOut, int ARow) {
    TCall c;
    if (!AOut) return c.L().Fail(kBadArgument);
    const TValue* v = c.L().FindLoose(Key(AField), ARow);
    if (!v) return c.L().Fail(kNoField);
    *AOut = static_cast<T>(v->AsNumber());
    return kOk;
}

}  // namespace

extern "C" {

int YOA_Initial(const char16_t* szURL, YOA_HWND hWnd, const char16_t* szPath, int nStartMsgID, int bUnicode) {
    (void)bUnicode;
    TLibrary& l = Lib();
    if (l.Initialized) YOA_UnInitial();
    TCall c;
    const std::string host = Key(szURL);
    std::string folder = Key(szPath);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string error;
    if (!l.Load(folder, error)) {
        l.ErrorTexts[kBadConfig] = "설정 파일을 읽을 수 없습니다: " + error;
        return l.Fail(kBadConfig);
    }
    if (host != l.RealHost && host != l.MockHost) {
        l.ErrorTexts[kUnknownHost] = "알 수 없는 서버입니다: " + host;
        l.Exchange.reset();
        return l.Fail(kUnknownHost);
    }
    l.Host = host;
    l.Folder = folder;
    l.Sink = hWnd;
    l.StartId = nStartMsgID;
    l.Initialized = true;
    ++l.Inits;
    l.LastError = kOk;
    c.Lock.unlock();
    l.StartWorker();
    return kOk;
}

int YOA_UnInitial(void) {
    TLibrary& l = Lib();
    l.StopWorker();
    TCall c;
    l.Queue.clear();
    l.Held.clear();
    l.Initialized = l.LoggedIn = false;
    l.Sink = nullptr;
    l.Exchange.reset();
    l.Accounts.clear();
    l.Answers.clear();
    l.CurrentByDso.clear();
    l.CurrentFeed.clear();
    l.Autos.clear();
    l.Inputs.clear();
    return kOk;
}

int YOA_SetHWnd(YOA_HWND hWnd) {
    TCall c;
    c.L().Sink = hWnd;
    return kOk;
}

int YOA_SetConfig(int nKey, int nValue) {
    TCall c;
    c.L().Config[nKey] = nValue;
    return kOk;
}

int YOA_IsConnect(void) {
    TCall c;
    return c.L().Initialized && c.L().LoggedIn ? 1 : 0;
}

int YOA_Disconnect(void) {
    TCall c;
    const bool was = c.L().LoggedIn;
    c.L().LoggedIn = false;
    return was ? 1 : 0;
}

int YOA_Login(YOA_HWND hWnd, const char16_t* pszUserID, const char16_t* pszUserPW,
              const char16_t* pszCertPW) {
    TCall c;
    TLibrary& l = c.L();
    (void)pszCertPW;
    if (!l.Initialized) return l.Fail(kNotInitialized);
    if (hWnd) l.Sink = hWnd;
    const std::string id = Key(pszUserID), pw = Key(pszUserPW);
    if (id.empty()) return l.Fail(kBadArgument);
    for (int code : {27, 28, 29}) l.Post({kSystemMsg, static_cast<uintptr_t>(code)});
    const TFault fault = l.TakeFault("login");
    // A certificate login takes the first user of the configuration.
    const bool cert = id == "YOA_CERT_LOGIN";
    const auto& users = l.Exchange->Users();
    const TUser* user = cert ? (users.empty() ? nullptr : &users.front()) : l.Exchange->FindUser(id);
    int result = kOk;
    if (fault.Kind == "login")
        result = fault.Code ? fault.Code : kBadLogin;
    else if (!user || (!cert && user->Password != pw))
        result = kBadLogin;
    if (fault.Kind == "login" && fault.Ms < 0) return kOk;  // the answer never comes
    if (result == kOk) {
        l.LoggedIn = true;
        l.UserId = user->Id;
        l.Accounts = user->Accounts;
        l.Post({kLoginMsg, 2, 0});
    } else {
        l.LoggedIn = false;
        l.Post({kLoginMsg, 1, result});
    }
    return kOk;
}

int YOA_Logout(YOA_HWND hWnd) {
    (void)hWnd;
    TCall c;
    c.L().LoggedIn = false;
    c.L().Accounts.clear();
    return kOk;
}

int YOA_Request(YOA_HWND hWnd, const char16_t* pszDSOID, int bReleaseData, int nNextReqID) {
    (void)bReleaseData, (void)nNextReqID;
    TCall c;
    TLibrary& l = c.L();
    if (!l.Initialized) return l.Fail(kNotInitialized);
    if (!l.LoggedIn) return l.Fail(kNotLoggedIn);
    if (hWnd) l.Sink = hWnd;
    const std::string dso = Key(pszDSOID);
    TBlocks in = std::move(l.Inputs[dso]);
    l.Inputs.erase(dso);
    l.LastInputs[dso] = BlocksToJson(in);
    const TFault fault = l.TakeFault("request");
    if (fault.Kind == "refuse") {
        if (!fault.Text.empty()) l.ErrorTexts[fault.Code ? fault.Code : kSendFailed] = fault.Text;
        return l.Fail(fault.Code ? fault.Code : kSendFailed);
    }
    TBlocks out;
    std::string error;
    const int code = l.Answer(dso, in, out, error);
    if (code == kUnknownDso) {
        l.ErrorTexts[kUnknownDso] = error;
        return l.Fail(kUnknownDso);
    }
    const int id = l.NextReqId++;
    l.LastError = kOk;
    if (fault.Kind == "drop") return id;
    const int delay = fault.Kind == "late" ? fault.Ms : 0;
    if (fault.Kind == "error" || code != kOk) {
        const int kind = fault.Kind == "error" && fault.Code == kTimeout ? kTimeout : kFailed;
        l.ErrorTexts[id] = code != kOk ? error : !fault.Text.empty() ? fault.Text : l.ErrorText(kind);
        l.Post({kErrorMsg, static_cast<uintptr_t>(id), kind}, delay);
        return id;
    }
    l.Answers[id] = {dso, std::move(out)};
    TMessage m{kDataMsg, static_cast<uintptr_t>(id), 0};
    m.ReqId = id;
    m.Dso = dso;
    l.Post(std::move(m), delay);
    return id;
}

int YOA_RequestData(YOA_HWND hWnd, const char16_t* pszDSOID, const void* lpData, int nDataSize,
                    int bRreleaseData, int nNextReqID) {
    (void)lpData, (void)nDataSize;
    return YOA_Request(hWnd, pszDSOID, bRreleaseData, nNextReqID);
}

int YOA_SetTRFieldString(const char16_t* d, const char16_t* b, const char16_t* f, const char16_t* v, int i) {
    return SetTR(d, b, f, v, i);
}
int YOA_SetTRFieldLong(const char16_t* d, const char16_t* b, const char16_t* f, int32_t v, int i) {
    return SetTR(d, b, f, v, i);
}
int YOA_SetTRFieldLong64(const char16_t* d, const char16_t* b, const char16_t* f, int64_t v, int i) {
    return SetTR(d, b, f, v, i);
}
int YOA_SetTRFieldDouble(const char16_t* d, const char16_t* b, const char16_t* f, double v, int i) {
    return SetTR(d, b, f, v, i);
}
int YOA_SetTRFieldFloat(const char16_t* d, const char16_t* b, const char16_t* f, float v, int i) {
    return SetTR(d, b, f, v, i);
}
int YOA_SetTRFieldWord(const char16_t* d, const char16_t* b, const char16_t* f, uint16_t v, int i) {
    return SetTR(d, b, f, v, i);
}
int YOA_SetTRFieldByte(const char16_t* d, const char16_t* b, const char16_t* f, uint8_t v, int i) {
    return SetTR(d, b, f, v, i);
}
int YOA_SetTRInfo(const char16_t* pszDSOID, const char16_t* pszBlockName) {
    (void)pszBlockName;
    TCall c;
    c.L().InfoDso = Key(pszDSOID);
    return kOk;
}

int YOA_SetFieldString(const char16_t* f, const char16_t* v, int i) {
    return SetLoose(f, v, i);
}
int YOA_SetFieldLong(const char16_t* f, int32_t v, int i) {
    return SetLoose(f, v, i);
}
int YOA_SetFieldLong64(const char16_t* f, int64_t v, int i) {
    return SetLoose(f, v, i);
}
int YOA_SetFieldDouble(const char16_t* f, double v, int i) {
    return SetLoose(f, v, i);
}
int YOA_SetFieldFloat(const char16_t* f, float v, int i) {
    return SetLoose(f, v, i);
}
int YOA_SetFieldWord(const char16_t* f, uint16_t v, int i) {
    return SetLoose(f, v, i);
}
int YOA_SetFieldByte(const char16_t* f, uint8_t v, int i) {
    return SetLoose(f, v, i);
}

int YOA_GetRowCount(const char16_t* pszDSOID, const char16_t* pszBlockName) {
    TCall c;
    const TBlocks* data = c.L().DataOf(Key(pszDSOID));
    if (!data) return 0;
    auto b = data->find(Key(pszBlockName));
    return b == data->end() ? 0 : static_cast<int>(b->second.size());
}

int YOA_GetTRFieldAttr(const char16_t* d, const char16_t* b, const char16_t* f, uint8_t* v, int i) {
    TCall c;
    if (!v) return c.L().Fail(kBadArgument);
    const TValue* val = TLibrary::Find(c.L().DataOf(Key(d)), Key(b), Key(f), i);
    if (!val) return c.L().Fail(kNoField);
    *v = val->Attr;
    return kOk;
}

int YOA_GetTRFieldString(const char16_t* d, const char16_t* b, const char16_t* f, char16_t* buf, int size,
                         int i) {
    TCall c;
    c.L().NoteSize("YOA_GetTRFieldString", size);
    const TValue* val = TLibrary::Find(c.L().DataOf(Key(d)), Key(b), Key(f), i);
    if (!val) return c.L().Fail(kNoField);
    return PutText(val->AsText(), buf, size / 2);
}

int YOA_GetTRFieldLong(const char16_t* d, const char16_t* b, const char16_t* f, int32_t* v, int i) {
    return GetTR(d, b, f, v, i);
}
int YOA_GetTRFieldLong64(const char16_t* d, const char16_t* b, const char16_t* f, int64_t* v, int i) {
    return GetTR(d, b, f, v, i);
}
int YOA_GetTRFieldDouble(const char16_t* d, const char16_t* b, const char16_t* f, double* v, int i) {
    return GetTR(d, b, f, v, i);
}
int YOA_GetTRFieldFloat(const char16_t* d, const char16_t* b, const char16_t* f, float* v, int i) {
    return GetTR(d, b, f, v, i);
}
int YOA_GetTRFieldWord(const char16_t* d, const char16_t* b, const char16_t* f, uint16_t* v, int i) {
    return GetTR(d, b, f, v, i);
}
int YOA_GetTRFieldByte(const char16_t* d, const char16_t* b, const char16_t* f, uint8_t* v, int i) {
    return GetTR(d, b, f, v, i);
}

int YOA_GetFieldAttr(const char16_t* f, uint8_t* v, int i) {
    TCall c;
    if (!v) return c.L().Fail(kBadArgument);
    const TValue* val = c.L().FindLoose(Key(f), i);
    if (!val) return c.L().Fail(kNoField);
    *v = val->Attr;
    return kOk;
}

int YOA_GetFieldString(const char16_t* f, char16_t* buf, int size, int i) {
    TCall c;
    c.L().NoteSize("YOA_GetFieldString", size);
    const TValue* val = c.L().FindLoose(Key(f), i);
    if (!val) return c.L().Fail(kNoField);
    return PutText(val->AsText(), buf, size / 2);
}

int YOA_GetFieldLong(const char16_t* f, int32_t* v, int i) {
    return GetLoose(f, v, i);
}
int YOA_GetFieldLong64(const char16_t* f, int64_t* v, int i) {
    return GetLoose(f, v, i);
}
int YOA_GetFieldDouble(const char16_t* f, double* v, int i) {
    return GetLoose(f, v, i);
}
int YOA_GetFieldFloat(const char16_t* f, float* v, int i) {
    return GetLoose(f, v, i);
}
int YOA_GetFieldWord(const char16_t* f, uint16_t* v, int i) {
    return GetLoose(f, v, i);
}
int YOA_GetFieldByte(const char16_t* f, uint8_t* v, int i) {
    return GetLoose(f, v, i);
}

int YOA_RegistAuto(YOA_HWND hWnd, const char16_t* pszAutoID) {
    (void)hWnd;
    TCall c;
    TLibrary& l = c.L();
    if (!l.Initialized) return l.Fail(kNotInitialized);
    if (!l.LoggedIn) return l.Fail(kNotLoggedIn);
    const std::string feed = Key(pszAutoID);
    TBlocks in = std::move(l.Inputs[feed]);
    l.Inputs.erase(feed);
    const int id = l.NextReqId++;
    l.Autos[feed + "|" + l.Input(in, "jongcode")] = id;
    return id;
}

int YOA_UnregistAuto(YOA_HWND hWnd, const char16_t* pszAutoID) {
    (void)hWnd;
    TCall c;
    const std::string prefix = Key(pszAutoID) + "|";
    for (auto it = c.L().Autos.begin(); it != c.L().Autos.end();)
        it = it->first.rfind(prefix, 0) == 0 ? c.L().Autos.erase(it) : std::next(it);
    return kOk;
}

int YOA_UnregistAutoWithKey(YOA_HWND hWnd, const char16_t* pszAutoID, const char16_t* pszKeys) {
    (void)hWnd;
    TCall c;
    c.L().Autos.erase(Key(pszAutoID) + "|" + Key(pszKeys));
    return kOk;
}

int YOA_UnregistAutoWithReqID(int nReqID) {
    TCall c;
    for (auto it = c.L().Autos.begin(); it != c.L().Autos.end();)
        it = it->second == nReqID ? c.L().Autos.erase(it) : std::next(it);
    return kOk;
}

int YOA_UnregistAutoWithWindow(YOA_HWND hWnd) {
    (void)hWnd;
    TCall c;
    c.L().Autos.clear();
    return kOk;
}

int YOA_GetRowCountByReqID(int nReqID, const char16_t* pszBlockName) {
    TCall c;
    auto a = c.L().Answers.find(nReqID);
    if (a == c.L().Answers.end()) return 0;
    auto b = a->second.Data.find(Key(pszBlockName));
    return b == a->second.Data.end() ? 0 : static_cast<int>(b->second.size());
}

int YOA_GetFieldStringByReqID(int nReqID, const char16_t* pszBlockName, const char16_t* pszFieldName,
                              char16_t* pszValueBuf, int nValueBufSize, int nOccursIndex) {
    TCall c;
    c.L().NoteSize("YOA_GetFieldStringByReqID", nValueBufSize);
    auto a = c.L().Answers.find(nReqID);
    const TValue* v = a == c.L().Answers.end() ? nullptr
                                               : TLibrary::Find(&a->second.Data, Key(pszBlockName),
                                                                Key(pszFieldName), nOccursIndex);
    if (!v) return c.L().Fail(kNoField);
    return PutText(v->AsText(), pszValueBuf, nValueBufSize / 2);
}

int YOA_ReleaseData(int nRequestID) {
    TCall c;
    c.L().Answers.erase(nRequestID);
    c.L().ErrorTexts.erase(nRequestID);
    return kOk;
}

int YOA_GetAccountCount(void) {
    TCall c;
    return c.L().LoggedIn ? static_cast<int>(c.L().Accounts.size()) : 0;
}

int YOA_GetAccount(int nIndex, char16_t* pszAcc, int nAccSize) {
    TCall c;
    TLibrary& l = c.L();
    l.NoteSize("YOA_GetAccount", nAccSize);
    if (!l.LoggedIn) return l.Fail(kNotLoggedIn);
    if (nIndex < 0 || nIndex >= static_cast<int>(l.Accounts.size())) return l.Fail(kUnknownAccount);
    return PutText(l.Accounts[static_cast<size_t>(nIndex)], pszAcc, nAccSize / 2);
}

int YOA_GetAccountInfo(int nInfoType, const char16_t* pszAccount, char16_t* pszAccountInfoBuf,
                       int nAccountInfoBufSize) {
    TCall c;
    TLibrary& l = c.L();
    l.NoteSize("YOA_GetAccountInfo", nAccountInfoBufSize);
    const TAccount* a = l.OwnAccount(Key(pszAccount));
    if (!a) return l.Fail(kUnknownAccount);
    const std::string text = nInfoType == 0   ? a->Number
                             : nInfoType == 1 ? a->Name
                             : nInfoType == 2 ? a->Nickname
                             : nInfoType == 4 ? l.UserId
                                              : std::string();
    return PutText(text, pszAccountInfoBuf, nAccountInfoBufSize / 2);
}

int YOA_GetAccountInfo2(int nInfoType, const char16_t* pszAccount, const char16_t* pszPwd,
                        char16_t* pszAccountInfoBuf, int nAccountInfoBufSize) {
    {
        TCall c;
        TLibrary& l = c.L();
        const TAccount* a = l.OwnAccount(Key(pszAccount));
        if (!a) return l.Fail(kUnknownAccount);
        if (a->Password != Key(pszPwd)) return l.Fail(kAccountPassword);
    }
    return YOA_GetAccountInfo(nInfoType, pszAccount, pszAccountInfoBuf, nAccountInfoBufSize);
}

int YOA_GetServerName(char* pszServerNameBuf, int nServerNameBufSize) {
    TCall c;
    c.L().NoteSize("YOA_GetServerName", nServerNameBufSize);
    if (!pszServerNameBuf || nServerNameBufSize <= 0) return c.L().Fail(kBadArgument);
    const std::string& host = c.L().Host;
    const size_t n = std::min(host.size(), static_cast<size_t>(nServerNameBufSize - 1));
    std::memcpy(pszServerNameBuf, host.data(), n);
    pszServerNameBuf[n] = 0;
    return kOk;
}

int YOA_GetLastError(void) {
    TCall c;
    return c.L().LastError;
}

int YOA_GetErrorMessage(int nErrorCode, char16_t* pszErrorMessageBuf, int nErrorMessageBufSize) {
    TCall c;
    c.L().NoteSize("YOA_GetErrorMessage", nErrorMessageBufSize);
    return PutText(c.L().ErrorText(nErrorCode), pszErrorMessageBuf, nErrorMessageBufSize / 2);
}

int YOA_GetCodeCount(int nMerketType) {
    TCall c;
    return static_cast<int>(c.L().Listed(nMerketType).size());
}

int YOA_GetCodeInfoByIndex(int nMerketType, int nInfoType, int nIndex, char16_t* pszCodeInfoBuf,
                           int nCodeInfoBufSize) {
    TCall c;
    c.L().NoteSize("YOA_GetCodeInfoByIndex", nCodeInfoBufSize);
    const auto listed = c.L().Listed(nMerketType);
    if (nIndex < 0 || nIndex >= static_cast<int>(listed.size())) return c.L().Fail(kNoStock);
    return PutText(TLibrary::CodeInfo(*listed[static_cast<size_t>(nIndex)], nInfoType), pszCodeInfoBuf,
                   nCodeInfoBufSize);
}

int YOA_GetCodeInfo(int nMerketType, int nInfoType, const char16_t* pszCode, char16_t* pszCodeInfoBuf,
                    int nCodeInfoBufSize) {
    (void)nMerketType;
    TCall c;
    c.L().NoteSize("YOA_GetCodeInfo", nCodeInfoBufSize);
    const TStock* s = c.L().Exchange ? c.L().Exchange->FindStock(Key(pszCode)) : nullptr;
    if (!s) return c.L().Fail(kNoStock);
    return PutText(TLibrary::CodeInfo(*s, nInfoType), pszCodeInfoBuf, nCodeInfoBufSize);
}

#ifndef VARNOK_VUZIZU_WITHOUT_SETTIMEOUT
int YOA_SetTimeout(int nInterval) {
    TCall c;
    c.L().Timeout = nInterval;
    return kOk;
}
#endif

int YOA_TestControl(const char* pszCommand, char* pszOut, int nOutSize) {
    TCall c;
    TLibrary& l = c.L();
    const json cmd = json::parse(pszCommand ? pszCommand : "", nullptr, false);
    if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) return -1;
    const std::string what = cmd["cmd"].get<std::string>();
    json out = json::object();
    if (what == "advance" && l.Exchange) {
        l.Exchange->Advance(cmd.value("ms", 0));
        out["time"] = l.Exchange->Now();
    } else if (what == "participants" && l.Exchange) {
        l.Exchange->ParticipantsAct(cmd.value("count", 1));
    } else if (what == "fault") {
        l.Faults.push_back({cmd.value("kind", std::string()), cmd.value("code", 0), cmd.value("ms", 0),
                            cmd.value("text", std::string())});
    } else if (what == "system") {
        l.Post({kSystemMsg, static_cast<uintptr_t>(cmd.value("code", 0))});
    } else if (what == "inputs") {
        auto it = l.LastInputs.find(cmd.value("dso", std::string()));
        out = it == l.LastInputs.end() ? json::object() : it->second;
    } else if (what == "sizes") {
        out["answers"] = l.Answers.size();
        json buffers = json::array();
        for (const auto& [name, size] : l.Sizes) buffers.push_back({{"export", name}, {"size", size}});
        out["buffers"] = buffers;
        l.Sizes.clear();
    } else if (what == "state") {
        out["initialized"] = l.Initialized;
        out["logged_in"] = l.LoggedIn;
        out["host"] = l.Host;
        out["timeout"] = l.Timeout;
        out["inits"] = l.Inits;
        out["user"] = l.UserId;
        json config = json::object();
        for (const auto& [k, v] : l.Config) config[std::to_string(k)] = v;
        out["config"] = config;
        out["queued"] = l.Queue.size() + l.Held.size();
        out["time"] = l.Exchange ? l.Exchange->Now() : 0;
    } else {
        return -1;
    }
    const std::string text = out.dump();
    if (!pszOut || nOutSize <= static_cast<int>(text.size())) return static_cast<int>(text.size());
    std::memcpy(pszOut, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

}  // extern "C"
