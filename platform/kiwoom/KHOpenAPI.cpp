/*
 * Plays the broker's login, query, order and realtime control on top of an exchange that runs in
 * the same process. A request works out its result at once, but its callbacks wait in FQueue until
 * Drain runs them from the event loop. What the exchange does comes in through OnExchange, which
 * updates the order log and the holding costs and queues the notices. The getters read whatever
 * reply or field set is current, and that is set just for the length of a callback. TR requests
 * and orders need a login first, and account queries also need the passwords that
 * ShowAccountWindow stores.
 */
#include "kiwoom/KHOpenAPI.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "exchange/Ticks.h"

namespace varnok::platform::kiwoom {

using namespace varnok::exchange;
using json = nlohmann::json;

// The click handlers of the login window run on the clicking thread; they reach the control through
// this link, which the control cuts before it goes.
struct TKHOpenAPI::TLink {
    // Held from the null test of Context until the call has been posted to it. The destructor
    // takes the same lock before it clears Context, so a click can't post to an object that is
    // going away.
    std::mutex Lock;
    QObject* Context = nullptr;
    // The state of the check box while the login window is open. It reaches FMock only when a
    // login succeeds, so a cancelled or failed login leaves the server choice as it was.
    bool Mock = true;
};

namespace {

// ---- the control's number texts ----

// Zero-padded to AWidth digits, a minus sign in front of negatives.
std::string Zeros(int64_t AValue, int AWidth = 15) {
    // AWidth counts the digits alone, so a negative number comes out one character longer: -5 at
    // width 3 gives "-005". A number with more digits than AWidth is not cut.
    std::string digits = std::to_string(AValue < 0 ? -AValue : AValue);
    if (static_cast<int>(digits.size()) < AWidth) digits.insert(0, AWidth - digits.size(), '0');
    return AValue < 0 ? "-" + digits : digits;
}

// Right-aligned in a field of blanks, as the quote TRs give their values.
std::string Blanks(const std::string& AText, int AWidth = 12) {
    return static_cast<int>(AText.size()) < AWidth ? std::string(AWidth - AText.size(), ' ') + AText : AText;
}

// A price with the sign of its side of the reference: "+71100", "-70900", "71000".
std::string Signed(int64_t APrice, int64_t ARef) {
    // The sign tells the side of the reference, not the sign of the number. A price of 0 against a
    // positive reference gives "-0", so callers that want a plain "0" must test for it first.
    const std::string v = std::to_string(APrice < 0 ? -APrice : APrice);
    return APrice > ARef ? "+" + v : APrice < ARef ? "-" + v : v;
}

std::string SignedNum(int64_t AValue) {
    return AValue > 0 ? "+" + std::to_string(AValue) : std::to_string(AValue);
}

std::string Rate(double AValue) {
    char buf[32];
    // The plus depends on the value before rounding: 0.001 gives "+0.00", while an exact 0 gives
    // "0.00".
    std::snprintf(buf, sizeof buf, AValue > 0 ? "+%.2f" : "%.2f", AValue);
    return buf;
}

std::string Code6(const std::string& ACode) {
    // Lets "A005930" and "005930" find the same stock and the same registration. Nothing else
    // about the code is checked.
    return !ACode.empty() && (ACode[0] == 'A' || ACode[0] == 'a') ? ACode.substr(1) : ACode;
}

std::string Upper(std::string A) {
    // The cast matters where char is signed: the bytes of Korean text would be negative there, and
    // toupper is undefined for such values.
    for (char& c : A) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return A;
}

std::string HHMMSS(int64_t AMs) {
    // The remainder drops whole days, so a clock that has run past midnight still gives a time of
    // day. 34,200,000 ms is 34,200 s, which prints as "093000".
    const int64_t t = (AMs % kMsPerDay) / 1000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", static_cast<int>(t / 3600), static_cast<int>(t / 60 % 60),
                  static_cast<int>(t % 60));
    return buf;
}

// The sign code of a price against the previous close: 1 upper limit, 2 up, 3 unchanged, 4 lower limit,
// 5 down.
std::string SignCode(const TStock& S, int64_t APrice) {
    // The limits are tested before the plain comparison, since a price at a limit is also above or
    // below the base and would otherwise be reported as 2 or 5.
    if (APrice >= S.Upper) return "1";
    if (APrice <= S.Lower) return "4";
    return APrice > S.Base ? "2" : APrice < S.Base ? "5" : "3";
}

int64_t Last(const TStock& S) {
    // A last price of 0 counts as no trade yet, and the base price takes its place. The figures
    // computed from holdings depend on this to value shares before the first trade.
    return S.Last ? S.Last : S.Base;
}

// What a price-type code asks of the exchange.
bool HogaKind(const std::string& AHoga, TOrderKind& AKind, TOrderCond& ACond) {
    // Several codes get the same treatment: 05, 61 and 62 trade as plain limit orders, and 07
    // trades like 06. They differ just in the text HogaText gives them.
    static const std::map<std::string, std::pair<TOrderKind, TOrderCond>> kinds = {
        {"00", {TOrderKind::Limit, TOrderCond::None}},     {"03", {TOrderKind::Market, TOrderCond::None}},
        {"05", {TOrderKind::Limit, TOrderCond::None}},     {"06", {TOrderKind::BestPrice, TOrderCond::None}},
        {"07", {TOrderKind::BestPrice, TOrderCond::None}}, {"10", {TOrderKind::Limit, TOrderCond::IOC}},
        {"13", {TOrderKind::Market, TOrderCond::IOC}},     {"16", {TOrderKind::BestPrice, TOrderCond::IOC}},
        {"20", {TOrderKind::Limit, TOrderCond::FOK}},      {"23", {TOrderKind::Market, TOrderCond::FOK}},
        {"26", {TOrderKind::BestPrice, TOrderCond::FOK}},  {"61", {TOrderKind::Limit, TOrderCond::None}},
        {"62", {TOrderKind::Limit, TOrderCond::None}},     {"81", {TOrderKind::AfterClose, TOrderCond::None}},
    };
    auto it = kinds.find(AHoga);
    // An unknown code leaves both outputs untouched. Order declares them uninitialised, so it has
    // to test the result before it uses them.
    if (it == kinds.end()) return false;
    AKind = it->second.first;
    ACond = it->second.second;
    return true;
}

std::string HogaText(const std::string& AHoga) {
    static const std::map<std::string, std::string> texts = {
        {"00", "보통"},         {"03", "시장가"},      {"05", "조건부지정가"}, {"06", "최유리지정가"},
        {"07", "최우선지정가"}, {"10", "보통(IOC)"},   {"13", "시장가(IOC)"},  {"16", "최유리(IOC)"},
        {"20", "보통(FOK)"},    {"23", "시장가(FOK)"}, {"26", "최유리(FOK)"},  {"61", "장전시간외"},
        {"62", "시간외단일가"}, {"81", "장후시간외"}};
    auto it = texts.find(AHoga);
    // An unknown code shows as an ordinary limit order. This text is for display alone; refusing a
    // code is the work of HogaKind, so a code added there needs an entry here too.
    return it == texts.end() ? "보통" : it->second;
}

// The item names of the order book levels: the tenth level pair of each side is named like the
// control names it (the sixth level's odd names included).
std::string LevelName(bool ASell, int ALevel, bool APrice) {
    const std::string side = ASell ? "매도" : "매수";
    if (ALevel == 1) return side + (APrice ? "최우선호가" : "최우선잔량");
    const std::string n = std::to_string(ALevel);
    // Level 6 gives "매도6차선호가" for the sell price but "매수6우선호가" for the buy price, and both
    // quantities end in "우선잔량". Clients look the fields up by these exact texts, so the odd forms
    // must stay.
    if (ALevel == 6) return side + n + (APrice ? (ASell ? "차선호가" : "우선호가") : "우선잔량");
    return side + n + (APrice ? "차선호가" : "차선잔량");
}

}  // namespace

// ---- test handle ----

TExchange* TKHTestHandle::Exchange() {
    // The control keeps ownership. The result is null when the configuration could not be loaded.
    return FControl.FExchange.get();
}
void TKHTestHandle::Advance(int64_t AMs) {
    if (FControl.FExchange) FControl.FExchange->Advance(AMs);
}
void TKHTestHandle::SetLoginCode(int ACode) {
    // A code other than 0 makes CommConnect report it without a login window, even while
    // connected. Setting 0 brings the normal login back.
    FControl.FLoginCode = ACode;
}
void TKHTestHandle::SetAutoLogin(bool AValue) {
    FControl.FAutoLogin = AValue;
}
void TKHTestHandle::SetAccounts(std::vector<std::string> AAccounts) {
    // A login replaces this list with the user's own accounts, so a list set before the login is
    // lost.
    FControl.FAccounts = std::move(AAccounts);
}
void TKHTestHandle::SetMockServer(bool AValue) {
    FControl.FMock = AValue;
}
void TKHTestHandle::SetAccountWindowPassword(const std::string& AAccount, const std::string& APassword) {
    // Nothing is stored yet: the password takes effect when ShowAccountWindow next runs and the
    // account is among the user's.
    FControl.FAccountWindowInput[AAccount] = APassword;
}
std::string TKHTestHandle::StoredPassword(const std::string& AAccount) const {
    auto it = FControl.FStoredPasswords.find(AAccount);
    return it == FControl.FStoredPasswords.end() ? std::string() : it->second;
}
void TKHTestHandle::FailNextSends(int ACode, int ACount) {
    // CommRqData and both order calls draw on the same count through CheckSend, whichever comes
    // first.
    FControl.FFailCode = ACode;
    FControl.FFailCount = ACount;
}
void TKHTestHandle::HoldReplies(bool AValue) {
    // Holds back what ReplyStep makes, and nothing else: messages and exchange notices still go
    // out. Turning it off does not send what is already held; ReleaseHeld does that.
    FControl.FHold = AValue;
}
void TKHTestHandle::ReleaseHeld() {
    // The list is taken over before anything is posted. The steps join the end of the queue in the
    // order they were held, behind whatever is waiting there.
    auto held = std::move(FControl.FHeld);
    FControl.FHeld.clear();
    for (auto& step : held) FControl.Post(std::move(step));
}
void TKHTestHandle::LoseNextReplies(int ACount) {
    // A lost reply loses just its OnReceiveTrData. The message and the order's notices still
    // arrive, so a client can see an order live whose reply it never got.
    FControl.FLose = ACount;
}
void TKHTestHandle::DoubleNextReplies(int ACount) {
    FControl.FTwice = ACount;
}
void TKHTestHandle::GarbleNextOrderNo(const std::string& AText) {
    // Used up by the next order the exchange accepts, even if that reply is then lost or held. A
    // refused order leaves it in place.
    FControl.FGarbledOrderNo = AText;
}
void TKHTestHandle::ServerMessage(const std::string& AText) {
    FControl.Post([c = &FControl, AText] {
        if (c->OnReceiveMsg) c->OnReceiveMsg("", "", "", AText);
    });
}
void TKHTestHandle::Drop() {
    // The state falls at once, so a send made before the callback arrives already fails with
    // OP_ERR_SOCKET_CLOSED.
    FControl.FConnected = false;
    FControl.Post([c = &FControl] {
        if (c->OnEventConnect) c->OnEventConnect(OP_ERR_SOCKET_CLOSED);
    });
}
void TKHTestHandle::Restore() {
    // Without an earlier login there is no user to come back as. The callback is posted directly
    // and not through Connected, so the phase of the day is not announced again.
    if (FControl.FUserId.empty()) return;
    FControl.FConnected = true;
    FControl.Post([c = &FControl] {
        if (c->OnEventConnect) c->OnEventConnect(OP_ERR_NONE);
    });
}
void TKHTestHandle::TradeAt(const std::string& ACode, int64_t APrice, int64_t AQty) {
    // The sell goes in first, to give the buy of equal price and quantity something to meet.
    CounterOrder(ACode, true, APrice, AQty);
    CounterOrder(ACode, false, APrice, AQty);
}
void TKHTestHandle::CounterOrder(const std::string& ACode, bool ASell, int64_t APrice, int64_t AQty) {
    if (!FControl.FExchange) return;
    TOrderRequest r;
    // This account sends nothing through Order, so its orders are missing from FOrders and
    // OnExchange raises no order or balance notice for them. The other side of a trade still gets
    // its own notices, and registered clients still see the trade.
    r.Account = "__market__";
    r.Code = ACode;
    r.Side = ASell ? TSide::Sell : TSide::Buy;
    r.Price = APrice;
    r.Qty = AQty;
    FControl.FExchange->Place(r);
}
void TKHTestHandle::Chejan(const std::string& AGubun, const std::map<int, std::string>& AFids) {
    // Shared, because the posted step outlives this call and FCurrentChejan is a bare pointer into
    // the fields. The copy held by the step keeps them alive until the callback is over.
    auto fields = std::make_shared<TKHOpenAPI::TFields>();
    std::string list;
    for (const auto& [fid, text] : AFids) {
        (*fields)[std::to_string(fid)] = text;
        list += std::to_string(fid) + ";";
    }
    FControl.Post([c = &FControl, AGubun, fields, list, n = static_cast<int>(AFids.size())] {
        c->FCurrentChejan = fields.get();
        if (c->OnReceiveChejanData) c->OnReceiveChejanData(AGubun, n, list);
        c->FCurrentChejan = nullptr;
    });
}
void TKHTestHandle::Real(const std::string& ACode, const std::string& AType,
                         const std::map<int, std::string>& AFids) {
    auto fields = std::make_shared<TKHOpenAPI::TFields>();
    for (const auto& [fid, text] : AFids) (*fields)[std::to_string(fid)] = text;
    FControl.Post([c = &FControl, ACode, AType, fields] {
        c->FCurrentReal = fields.get();
        // Stored without the leading "A", because GetCommRealData strips the code it is asked for
        // before comparing. The fields are also set as the current chejan, so both getters can
        // read them, and registrations are not looked at.
        c->FCurrentRealCode = Code6(ACode);
        c->FCurrentChejan = fields.get();
        if (c->OnReceiveRealData) c->OnReceiveRealData(ACode, AType, "");
        c->FCurrentReal = nullptr;
        c->FCurrentRealCode.clear();
        c->FCurrentChejan = nullptr;
    });
}
std::map<std::string, std::string> TKHTestHandle::LastInputs(const std::string& ATrCode) const {
    auto it = FControl.FLastInputs.find(Upper(ATrCode));
    return it == FControl.FLastInputs.end() ? std::map<std::string, std::string>() : it->second;
}
int TKHTestHandle::SendCount() const {
    return FControl.FSendCount;
}
void TKHTestHandle::ScriptReply(const std::string& ATrCode, std::map<std::string, std::string> ASingle,
                                std::vector<std::map<std::string, std::string>> ARows,
                                const std::string& AErrorCode, const std::string& AMessage) {
    auto reply = std::make_shared<TKHOpenAPI::TReply>();
    reply->Single = std::move(ASingle);
    reply->Rows = std::move(ARows);
    // Replies queue up per TR code, and each request of that code takes one before Answer is
    // tried. A scripted reply skips the account and password checks, but the send must still pass
    // CheckSend.
    FControl.FScripted[Upper(ATrCode)].push_back({reply, AErrorCode, AMessage});
}
const std::vector<TKHSendCall>& TKHTestHandle::Calls() const {
    return FControl.FCalls;
}
std::map<std::string, std::set<std::string>> TKHTestHandle::Registrations() const {
    return FControl.FRealReg;
}
size_t TKHTestHandle::Pending() const {
    // Held replies count as pending too, so this does not reach 0 while any are held.
    return FControl.FQueue.size() + FControl.FHeld.size();
}

// ---- lifecycle ----

TKHOpenAPI::TKHOpenAPI(std::shared_ptr<TWindowSet> ADesktop)
    : FDesktop(ADesktop ? std::move(ADesktop) : std::make_shared<TWindowSet>()),
      FLink(std::make_shared<TLink>()),
      FContext(std::make_unique<QObject>()),
      FTest(*this) {
    // Must come before any login window opens, since the click handlers take a null Context to
    // mean that the control is gone. Load comes before the timers because it decides whether the
    // clock timer starts.
    FLink->Context = FContext.get();
    Load();
    FClockTimer.setInterval(200);
    QObject::connect(&FClockTimer, &QTimer::timeout, FContext.get(), [this] { TickSystemClock(); });
    if (FSystemClock) FClockTimer.start();
    FConfirmTimer.setInterval(500);
    QObject::connect(&FConfirmTimer, &QTimer::timeout, FContext.get(), [this] { ConfirmTypedLogin(); });
}

TKHOpenAPI::~TKHOpenAPI() {
    {
        // Waits for a click handler that is just posting its call. Calls already posted to
        // FContext but not yet run are dropped by Qt when that object is destroyed.
        std::lock_guard g(FLink->Lock);
        FLink->Context = nullptr;
    }
    FClockTimer.stop();
    FConfirmTimer.stop();
    if (FLoginWindow) FDesktop->Close(FLoginWindow);
    // The listener holds a bare pointer to this control, so it is taken away before the members
    // go.
    if (FExchange) FExchange->SetListener(nullptr);
}

std::string TKHOpenAPI::ConfigPath() {
    const char* base = std::getenv("VARNOK_BASE_DIR");
    // An empty variable counts as unset. "/opt/x" gives "/opt/x/Kiwoom/exchange.json", with or
    // without a slash at its end.
    std::string dir = base && *base ? base : QCoreApplication::applicationDirPath().toStdString();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "Kiwoom/exchange.json";
}

void TKHOpenAPI::Load() {
    const std::string path = ConfigPath();
    std::ifstream in(path, std::ios::binary);
    // Each failure leaves FExchange null and puts the reason in FConfigError. The control can
    // still be used: CommConnect then reports OP_ERR_CONNECT and the code master answers with
    // empty texts.
    if (!in) {
        FConfigError = path + ": 파일이 없습니다.";
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    TConfig config;
    std::string why;
    if (!ParseConfig(ss.str(), config, why)) {
        FConfigError = path + ": " + why;
        return;
    }
    // The text is parsed a second time for the keys that steer the control itself; ParseConfig has
    // already accepted it at this point.
    const json doc = json::parse(ss.str(), nullptr, false);
    FSystemClock = doc.value("clock", std::string("manual")) == "system";
    FAutoLogin = doc.value("auto_login", false);
    const auto confirm = doc.find("user_confirms_login");
    // A key that is absent or holds something other than a boolean reads as false.
    FUserConfirmsLogin = confirm != doc.end() && confirm->is_boolean() && confirm->get<bool>();
    const auto types = doc.find("user_types_account_passwords");
    FUserTypesAccountPasswords = types != doc.end() && types->is_boolean() && types->get<bool>();
    FMock = doc.value("server", std::string("mock")) != "real";
    if (FSystemClock) {
        const int64_t tod = KoreaWallClockNow().TimeOfDay;
        // Cut to a whole second: 34,200,750 becomes 34,200,000. It has to be set before the
        // configuration is moved into the exchange below.
        config.StartTime = tod - tod % 1000;
    }
    FExchange = std::make_unique<TExchange>(std::move(config));
    FExchange->SetListener([this](const TEvent& AEvent) { OnExchange(AEvent); });
    // The phase the day starts in, announced to every client once connected.
    FLastPhaseCode.clear();
}

void TKHOpenAPI::TickSystemClock() {
    if (!FExchange) return;
    const int64_t tod = KoreaWallClockNow().TimeOfDay;
    // Where the exchange's current day began on its own running clock. If that clock stands at
    // 86,395,000 and the wall clock reads 5,000, the target 5,000 lies behind it, so a day is
    // added and the exchange goes on to 86,405,000.
    const int64_t day = FExchange->Now() - FExchange->TimeOfDayNow();
    int64_t target = day + tod;
    if (target < FExchange->Now()) target += kMsPerDay;  // past midnight
    FExchange->AdvanceTo(target);
}

// ---- events ----

void TKHOpenAPI::Post(std::function<void()> AEvent) {
    // Nothing locks the queue, so this belongs on the control's thread. FDrainPosted keeps a
    // single Drain on its way however many events are posted, and the queued call means that no
    // client handler runs inside the call that caused it.
    FQueue.push_back(std::move(AEvent));
    if (FDrainPosted) return;
    FDrainPosted = true;
    QMetaObject::invokeMethod(
        FContext.get(), [this] { Drain(); }, Qt::QueuedConnection);
}

void TKHOpenAPI::Drain() {
    // Cleared before the steps run, so that an event posted by one of them can ask for a pass of
    // its own.
    FDrainPosted = false;
    // Only what was waiting when the loop came here: events posted by a handler wait for the next pass.
    size_t n = FQueue.size();
    // A handler may run an event loop of its own, and a nested Drain can then empty the queue.
    // That is why the count alone is not enough.
    while (n-- > 0 && !FQueue.empty()) {
        auto step = std::move(FQueue.front());
        // Taken out before it runs: the step may add to the queue or cause a nested Drain, which
        // would otherwise run the same step again.
        FQueue.pop_front();
        step();
    }
    if (!FQueue.empty() && !FDrainPosted) {
        FDrainPosted = true;
        QMetaObject::invokeMethod(
            FContext.get(), [this] { Drain(); }, Qt::QueuedConnection);
    }
}

// ---- login ----

int TKHOpenAPI::CommConnect() {
    // The return value is OP_ERR_NONE in every case; the outcome comes through OnEventConnect. A
    // second call while the login window is open changes nothing, and the one login answers both.
    if (FLoggingIn) return OP_ERR_NONE;
    if (FLoginCode != 0 || !FExchange || FExchange->Users().empty()) {
        // A code set for the test wins over the missing exchange or users.
        const int code = FLoginCode != 0 ? FLoginCode : OP_ERR_CONNECT;
        Post([this, code] { Connected(code); });
        return OP_ERR_NONE;
    }
    if (FConnected || FAutoLogin) {
        // An automatic login takes the first configured user without asking for a password. When
        // already connected, the present user and accounts stay and just the callback is repeated.
        if (!FConnected) {
            FUserId = FExchange->Users().front().Id;
            FAccounts = FExchange->Users().front().Accounts;
        }
        FConnected = true;
        Post([this] { Connected(OP_ERR_NONE); });
        return OP_ERR_NONE;
    }
    ShowLoginWindow();
    return OP_ERR_NONE;
}

void TKHOpenAPI::Connected(int ACode) {
    if (OnEventConnect) OnEventConnect(ACode);
    // A new client hears the phase of the day at once.
    if (ACode == OP_ERR_NONE && FExchange) {
        // OnExchange drops a phase code equal to the last one, so the memory is cleared to let the
        // current phase through. It is queued and therefore reaches the client after
        // OnEventConnect.
        FLastPhaseCode.clear();
        OnExchange(TEvent{TEventKind::Phase, FExchange->Now(), "", "", 0, 0, TSide::Buy, 0, 0, 0,
                          FExchange->Phase(), ""});
    }
}

void TKHOpenAPI::ShowLoginWindow() {
    FLoggingIn = true;
    TWindowSet& d = *FDesktop;
    FLoginWindow = d.AddTopLevel("#32770", kLoginCaption);
    const TWindowHandle id = d.AddChild(FLoginWindow, "Edit");
    const TWindowHandle pw = d.AddChild(FLoginWindow, "Edit");
    // The certificate field starts enabled just for the real server, and the check box handler
    // below keeps it in step.
    const TWindowHandle cert = d.AddChild(FLoginWindow, "Edit", "", !FMock);
    const TWindowHandle login = d.AddChild(FLoginWindow, "Button", "로그인");
    const TWindowHandle quit = d.AddChild(FLoginWindow, "Button", "종료");
    FLoginId = id;
    FLoginPw = pw;
    FLoginCert = cert;
    // Texts left from an earlier window must not count as the first of the two equal readings that
    // ConfirmTypedLogin waits for.
    FLastTyped.clear();
    if (FUserConfirmsLogin) FConfirmTimer.start();
    d.AddChild(FLoginWindow, "Button", "아이디 저장");
    d.AddChild(FLoginWindow, "Button", "아이디 찾기");
    d.AddChild(FLoginWindow, "Button", "인증서 찾기");
    const TWindowHandle mock = d.AddChild(FLoginWindow, "Button", "모의투자 접속");
    {
        std::lock_guard g(FLink->Lock);
        FLink->Mock = FMock;
    }
    // The handlers stay with the desktop's window, so a shared pointer to the desktop in them
    // would keep it alive through itself. Weak ones let a late click find the desktop or the
    // control gone and do nothing.
    std::weak_ptr<TWindowSet> desk = FDesktop;
    std::weak_ptr<TLink> link = FLink;
    // The check box switches between the servers; the certificate is asked only for the real one.
    d.SetOnClick(mock, [desk, link, cert](TWindowHandle) {
        auto l = link.lock();
        auto dk = desk.lock();
        if (!l || !dk) return;
        bool mockNow;
        {
            // The lock covers the switch alone. The desktop is called after it is released, so the
            // two are not held together.
            std::lock_guard g(l->Lock);
            mockNow = l->Mock = !l->Mock;
        }
        dk->SetEnabled(cert, !mockNow);
    });
    d.SetOnClick(login, [this, desk, link, id, pw, cert](TWindowHandle) {
        auto l = link.lock();
        auto dk = desk.lock();
        if (!l || !dk) return;
        // Read before the lock is taken, for the same reason. The values are copied into the
        // posted call, since the window is closed before the login is checked.
        const std::string user = dk->Text(id), pass = dk->Text(pw), certPw = dk->Text(cert);
        std::lock_guard g(l->Lock);
        if (!l->Context) return;
        const bool mockNow = l->Mock;
        // Moves the login from the clicking thread to the control's. The members behind this are
        // touched only there, and the call is dropped if the context object dies first.
        QMetaObject::invokeMethod(
            l->Context, [this, user, pass, certPw, mockNow] { LoginClicked(user, pass, certPw, mockNow); },
            Qt::QueuedConnection);
    });
    d.SetOnClick(quit, [this, link](TWindowHandle) {
        auto l = link.lock();
        if (!l) return;
        std::lock_guard g(l->Lock);
        if (!l->Context) return;
        QMetaObject::invokeMethod(
            l->Context,
            [this] {
                // Quitting ends as a failed login, so the client gets its answer. The confirm
                // timer may still be running here; ConfirmTypedLogin sees the cleared state at its
                // next tick and stops it.
                if (FLoginWindow) FDesktop->Close(FLoginWindow);
                FLoginWindow = 0;
                FLoggingIn = false;
                Connected(OP_ERR_LOGIN);
            },
            Qt::QueuedConnection);
    });
}

void TKHOpenAPI::ConfirmTypedLogin() {
    // Covers a window that was closed by the quit button or from outside: the timer ends itself.
    if (!FLoggingIn || !FLoginWindow || !FDesktop->Exists(FLoginWindow)) {
        FConfirmTimer.stop();
        return;
    }
    bool mock;
    {
        // The check box may be clicked on another thread at this moment.
        std::lock_guard g(FLink->Lock);
        mock = FLink->Mock;
    }
    const std::string user = FDesktop->Text(FLoginId), pass = FDesktop->Text(FLoginPw);
    const std::string cert = FDesktop->Text(FLoginCert);
    const bool typed = !user.empty() && !pass.empty() && (mock || !cert.empty());
    // The same texts as half a second ago: the typing has ended.
    const std::string now = user + '\n' + pass + '\n' + cert;
    const bool settled = typed && now == FLastTyped;
    // An incomplete entry clears the memory, so the two equal readings must follow each other
    // directly. With a tick every 500 ms, the login starts between half a second and a second
    // after the last key.
    FLastTyped = typed ? now : std::string();
    if (settled) LoginClicked(user, pass, cert, mock);
}

void TKHOpenAPI::LoginClicked(const std::string& AUser, const std::string& APassword,
                              const std::string& ACert, bool AMock) {
    // The button and the confirm timer can both ask for the same login, as can two quick clicks.
    // The first call clears the flag and the later ones end here.
    if (!FLoggingIn) return;
    FLoggingIn = false;
    FConfirmTimer.stop();
    FLastTyped.clear();
    if (FLoginWindow) FDesktop->Close(FLoginWindow);
    FLoginWindow = 0;
    const TUser* u = FExchange ? FExchange->FindUser(AUser) : nullptr;
    // The certificate password is compared for the real server alone. An unknown user and a wrong
    // password give the same result.
    const bool ok = u && u->Password == APassword && (AMock || u->CertPassword == ACert);
    if (!ok) {
        // The window is already closed here, so after a failure the client has to call CommConnect
        // again for another try.
        Connected(OP_ERR_LOGIN);
        return;
    }
    // Server, user, accounts and state are set before Connected runs, because the client may call
    // GetLoginInfo or send requests from inside its callback.
    FMock = AMock;
    FUserId = u->Id;
    FAccounts = u->Accounts;
    FConnected = true;
    Connected(OP_ERR_NONE);
}

void TKHOpenAPI::CommTerminate() {
    // Nothing but the state changes, and no callback follows. User and accounts stay, so
    // GetLoginInfo still answers. Orders live on at the exchange, and OnExchange goes on booking
    // their fills without sending notices.
    FConnected = false;
}

int TKHOpenAPI::GetConnectState() const {
    return FConnected ? 1 : 0;
}

std::string TKHOpenAPI::UserName() const {
    // The name comes from the first account that has one. The user id stands in when no account
    // does.
    for (const std::string& a : FAccounts)
        if (const TAccount* acc = FExchange ? FExchange->FindAccount(a) : nullptr; acc && !acc->Name.empty())
            return acc->Name;
    return FUserId;
}

std::string TKHOpenAPI::GetLoginInfo(const std::string& ATag) const {
    if (FUserId.empty()) return "";
    const std::string tag = Upper(ATag);
    if (tag == "ACCOUNT_CNT") return std::to_string(FAccounts.size());
    if (tag == "ACCNO" || tag == "ACCLIST") {
        std::string out;
        // Each account is followed by a semicolon, the last one too, so a client that splits the
        // list gets an empty piece at its end.
        for (const std::string& a : FAccounts) out += a + ";";
        return out;
    }
    if (tag == "USER_ID") return FUserId;
    if (tag == "USER_NAME") return UserName();
    if (tag == "KEY_BSECGB" || tag == "FIREW_SECGB") return "0";
    if (tag == "GETSERVERGUBUN") return FMock ? "1" : "";
    return "";
}

std::string TKHOpenAPI::KOA_Functions(const std::string& sFunctionName, const std::string& sParam) {
    (void)sParam;
    // The function name must match in upper and lower case, unlike the tags of GetLoginInfo.
    // Unknown names give an empty text, which is also the answer for the real server.
    if (sFunctionName == "GetServerGubun") return FMock ? "1" : "";
    if (sFunctionName == "ShowAccountWindow") {
        ShowAccountWindow();
        return "";
    }
    return "";
}

// The broker's own account window: the user types the account passwords and closes it; the control keeps
// them for its account queries and orders.
void TKHOpenAPI::ShowAccountWindow() {
    // The window opens and closes within this call, so the passwords are in place when it returns.
    // A password set through the test handle goes before the account's own, and an account with
    // neither keeps what was stored earlier.
    const TWindowHandle w = FDesktop->AddTopLevel("#32770", kAccountCaption);
    for (const std::string& a : FAccounts) {
        auto it = FAccountWindowInput.find(a);
        if (it != FAccountWindowInput.end()) {
            FStoredPasswords[a] = it->second;
        } else if (FUserTypesAccountPasswords && FExchange) {
            // The run's user, played by the stand-in as at the login, types each account's own password.
            if (const TAccount* account = FExchange->FindAccount(a)) FStoredPasswords[a] = account->Password;
        }
    }
    FDesktop->Close(w);
}

// ---- code master ----

std::string TKHOpenAPI::GetCodeListByMarket(const std::string& sMarket) const {
    if (!FExchange) return "";
    std::string out;
    for (const TStock& s : FExchange->Stocks()) {
        // An ETF in market 1 is listed under "0" as well as under "8".
        const bool in = (sMarket == "0" && s.Market == 1) || (sMarket == "10" && s.Market == 2) ||
                        (sMarket == "8" && s.Etf);
        if (in) out += s.Code + ";";
    }
    return out;
}

std::string TKHOpenAPI::GetMasterCodeName(const std::string& sTrCode) const {
    const TStock* s = FExchange ? FExchange->FindStock(Code6(sTrCode)) : nullptr;
    return s ? s->Name : "";
}

std::string TKHOpenAPI::GetMasterLastPrice(const std::string& sTrCode) const {
    const TStock* s = FExchange ? FExchange->FindStock(Code6(sTrCode)) : nullptr;
    // This is the base price and not the last trade: 71000 gives "00071000".
    return s ? Zeros(s->Base, 8) : "";
}

int TKHOpenAPI::GetMarketType(const std::string& sTrCode) const {
    const TStock* s = FExchange ? FExchange->FindStock(Code6(sTrCode)) : nullptr;
    if (!s) return -1;
    // Tested before the market, so an ETF reports 8 whichever market it belongs to.
    if (s->Etf) return 8;
    return s->Market == 2 ? 10 : 0;
}

std::string TKHOpenAPI::GetSFutureList(const std::string& strBaseAssetCode) const {
    (void)strBaseAssetCode;
    return "";
}

// ---- requests ----

int TKHOpenAPI::CheckSend() {
    // A forced failure comes before the connection test and uses up one of its count even while
    // disconnected.
    if (FFailCount > 0) {
        --FFailCount;
        return FFailCode;
    }
    if (!FConnected) return OP_ERR_SOCKET_CLOSED;
    return OP_ERR_NONE;
}

bool TKHOpenAPI::OwnAccount(const std::string& AAccount) const {
    return std::find(FAccounts.begin(), FAccounts.end(), AAccount) != FAccounts.end();
}

void TKHOpenAPI::SetInputValue(const std::string& sID, const std::string& sValue) {
    // Values gather here until the next CommRqData takes them all. Setting the same name twice
    // keeps the later value.
    FInputs[sID] = sValue;
}

int TKHOpenAPI::CommRqData(const std::string& sRQName, const std::string& sTrCode, int nPrevNext,
                           const std::string& sScreenNo) {
    (void)nPrevNext;
    const std::string tr = Upper(sTrCode);
    // The inputs are used up even when the send then fails, so a retry has to set them again. The
    // clear is needed because a moved-from map need not be empty.
    TFields inputs = std::move(FInputs);
    FInputs.clear();
    TKHSendCall call;
    call.Method = "CommRqData";
    call.RQName = sRQName;
    call.ScreenNo = sScreenNo;
    call.TrCode = tr;
    if (const auto account = inputs.find("계좌번호"); account != inputs.end()) call.AccNo = account->second;
    // Recorded before the checks, so refused requests show up in the list too, with their return
    // code. FSendCount, in contrast, rises only for those that pass CheckSend.
    FCalls.push_back(call);
    if (const int code = CheckSend(); code != OP_ERR_NONE) return FCalls.back().Result = code;
    ++FSendCount;
    FLastInputs[tr] = inputs;
    if (auto scripted = FScripted.find(tr); scripted != FScripted.end() && !scripted->second.empty()) {
        const TScripted next = scripted->second.front();
        scripted->second.pop_front();
        if (!next.Message.empty())
            Post([this, sScreenNo, sRQName, tr, message = next.Message] {
                if (OnReceiveMsg) OnReceiveMsg(sScreenNo, sRQName, tr, message);
            });
        // ReplyStep gives null when the reply was lost or is being held, and then there is nothing
        // to post.
        if (auto step = ReplyStep(sScreenNo, sRQName, tr, next.Reply, next.ErrorCode, next.Message))
            Post(std::move(step));
        return OP_ERR_NONE;
    }
    std::string error;
    std::shared_ptr<TReply> reply = Answer(tr, inputs, error);
    // No reply and no error text means a TR that is not answered here. This fails through the
    // return value and no callback follows.
    if (!reply && error.empty()) return FCalls.back().Result = OP_ERR_RQ_STRING_FAIL;
    if (!error.empty()) {
        Post([this, sScreenNo, sRQName, tr, error] {
            if (OnReceiveMsg) OnReceiveMsg(sScreenNo, sRQName, tr, error);
        });
        // A refused query still ends in OnReceiveTrData, with an error code and no fields. The
        // client hears the message first, since that was posted above.
        reply = std::make_shared<TReply>();
    }
    if (auto step = ReplyStep(sScreenNo, sRQName, tr, reply, error.empty() ? "" : "800033", error))
        Post(std::move(step));
    return OP_ERR_NONE;
}

std::function<void()> TKHOpenAPI::ReplyStep(const std::string& AScrNo, const std::string& ARQName,
                                            const std::string& ATrCode, std::shared_ptr<TReply> AReply,
                                            const std::string& AErrorCode, const std::string& AMessage) {
    // The settings apply in a fixed order: lose, double, hold. A lost reply therefore does not use
    // up the count of doubled ones.
    if (FLose > 0) {
        --FLose;
        return nullptr;
    }
    std::function<void()> step = [this, AScrNo, ARQName, ATrCode, AReply, AErrorCode, AMessage] {
        // Puts the reply where GetCommData and GetRepeatCnt find it, for this callback alone. A
        // client must copy what it needs before it returns.
        FCurrentReply = AReply;
        if (OnReceiveTrData) OnReceiveTrData(AScrNo, ARQName, ATrCode, "", "0", 0, AErrorCode, AMessage, "");
        FCurrentReply.reset();
    };
    if (FTwice > 0) {
        --FTwice;
        // The second copy goes behind whatever the first one causes.
        step = [this, once = std::move(step)] {
            once();
            Post(once);
        };
    }
    if (!FHold) return step;
    FHeld.push_back(std::move(step));
    return nullptr;
}

std::string TKHOpenAPI::GetCommData(const std::string& strTrCode, const std::string& strRecordName,
                                    int nIndex, const std::string& strItemName) const {
    (void)strTrCode;
    (void)strRecordName;
    if (!FCurrentReply) return "";
    // Single fields are looked up first and whatever the index is, so a row field with the same
    // name as a single one could not be read. Keep the names in a reply apart.
    if (auto it = FCurrentReply->Single.find(strItemName); it != FCurrentReply->Single.end())
        return it->second;
    // An index outside the rows and an unknown field name both give an empty text, as does a call
    // made outside a callback.
    if (nIndex < 0 || nIndex >= static_cast<int>(FCurrentReply->Rows.size())) return "";
    const TFields& row = FCurrentReply->Rows[static_cast<size_t>(nIndex)];
    auto it = row.find(strItemName);
    return it == row.end() ? "" : it->second;
}

int TKHOpenAPI::GetRepeatCnt(const std::string& sTrCode, const std::string& sRecordName) const {
    (void)sTrCode;
    (void)sRecordName;
    return FCurrentReply ? static_cast<int>(FCurrentReply->Rows.size()) : 0;
}

std::string TKHOpenAPI::TimeText() const {
    return FExchange ? HHMMSS(FExchange->Now()) : "000000";
}

int64_t TKHOpenAPI::HoldingCost(const std::string& AAccount, const std::string& ACode) const {
    // The map holds the cost of the whole position and not of one share, under "account|code". An
    // entry appears with the first fill of the day.
    auto it = FCosts.find(AAccount + "|" + ACode);
    if (it != FCosts.end()) return it->second;
    // Shares held from before the day count at the previous close.
    const TAccount* acc = FExchange ? FExchange->FindAccount(AAccount) : nullptr;
    const TStock* s = FExchange ? FExchange->FindStock(ACode) : nullptr;
    if (!acc || !s) return 0;
    auto h = acc->Holdings.find(ACode);
    // 10 shares at a base price of 70,000 count as 700,000.
    return h == acc->Holdings.end() ? 0 : h->second.Qty * s->Base;
}

void TKHOpenAPI::TrackFill(const std::string& AAccount, const std::string& ACode, bool ASell, int64_t APrice,
                           int64_t AQty) {
    const std::string key = AAccount + "|" + ACode;
    const TAccount* acc = FExchange->FindAccount(AAccount);
    const TStock* s = FExchange->FindStock(ACode);
    int64_t heldAfter = 0;
    if (acc)
        if (auto h = acc->Holdings.find(ACode); h != acc->Holdings.end()) heldAfter = h->second.Qty;
    // The exchange has already booked the fill, so the holding found is the one after it. Taking
    // the fill back out gives the one before: 6 left after selling 4 means 10 before.
    const int64_t heldBefore = heldAfter + (ASell ? AQty : -AQty);
    auto known = FCosts.find(key);
    int64_t cost = known != FCosts.end() ? known->second : heldBefore * (s ? s->Base : 0);
    TFill f{AAccount, ASell, APrice * AQty, 0};
    if (ASell) {
        // A sale takes its share of the cost along. With 10 shares at a cost of 700,000, selling 4
        // at 71,000 takes 280,000 of cost for 284,000 of money: a profit of 4,000, with 420,000
        // left as cost. The division rounds down, and the rest stays with the remaining shares.
        const int64_t part = heldBefore > 0 ? cost * AQty / heldBefore : 0;
        f.Profit = APrice * AQty - part;
        cost -= part;
    } else {
        cost += APrice * AQty;
    }
    // Once nothing is held the cost goes to 0, so a rounding rest can't leak into the next
    // position. The entry itself stays, which stops HoldingCost from falling back to the base
    // price.
    FCosts[key] = heldAfter > 0 ? cost : 0;
    FFills.push_back(f);
}

std::shared_ptr<TKHOpenAPI::TReply> TKHOpenAPI::Answer(const std::string& ATrCode, const TFields& AInputs,
                                                       std::string& AError) {
    auto in = [&](const char* AName) {
        auto it = AInputs.find(AName);
        return it == AInputs.end() ? std::string() : it->second;
    };
    auto reply = std::make_shared<TReply>();
    TFields& S = reply->Single;
    if (!FExchange) return nullptr;

    if (ATrCode == "OPT10001") {
        const TStock* s = FExchange->FindStock(Code6(in("종목코드")));
        if (!s) {
            // An unknown stock is not an error here: the request succeeds and the client has to
            // notice the empty code.
            S["종목코드"] = "";
            return reply;
        }
        const int64_t last = Last(*s);
        S["종목코드"] = s->Code;
        S["종목명"] = s->Name + "  ";
        S["시가"] = Blanks(Signed(s->Open, s->Base));
        S["고가"] = Blanks(Signed(s->High, s->Base));
        S["저가"] = Blanks(Signed(s->Low, s->Base));
        S["상한가"] = Blanks(Signed(s->Upper, s->Base));
        S["하한가"] = Blanks(Signed(s->Lower, s->Base));
        S["기준가"] = Blanks(std::to_string(s->Base));
        S["현재가"] = Blanks(Signed(last, s->Base));
        S["대비기호"] = SignCode(*s, last);
        S["전일대비"] = Blanks(SignedNum(last - s->Base));
        // A last price of 71,400 on a base of 70,000 gives "+2.00". A base of 0 gives a rate of 0
        // instead of a division by zero.
        S["등락율"] = Blanks(Rate(s->Base ? (last - s->Base) * 100.0 / static_cast<double>(s->Base) : 0));
        S["거래량"] = Blanks(std::to_string(s->Volume));
        return reply;
    }
    if (ATrCode == "OPT10004") {
        const std::string code = Code6(in("종목코드"));
        const TStock* s = FExchange->FindStock(code);
        if (!s) return reply;
        S["호가잔량기준시간"] = TimeText();
        int64_t totals[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const bool sell = side == 0;
            const auto levels = FExchange->Levels(code, sell ? TSide::Sell : TSide::Buy, 10);
            // All ten levels are filled in on both sides, with zeros where the book is shorter, so
            // a client finds each name. The totals add up these ten levels and nothing deeper.
            for (int i = 1; i <= 10; ++i) {
                const TLevel lv = i <= static_cast<int>(levels.size()) ? levels[i - 1] : TLevel{};
                S[LevelName(sell, i, true)] = Blanks(lv.Price ? Signed(lv.Price, s->Base) : "0");
                S[LevelName(sell, i, false)] = Blanks(std::to_string(lv.Qty));
                totals[side] += lv.Qty;
            }
        }
        S["총매도잔량"] = Blanks(std::to_string(totals[0]));
        S["총매수잔량"] = Blanks(std::to_string(totals[1]));
        S["총매도잔량직전대비"] = S["총매수잔량직전대비"] = Blanks("0");
        S["시간외매도잔량"] = S["시간외매수잔량"] = Blanks("0");
        return reply;
    }

    // Account queries: the account must be the user's and its password kept in the account window.
    const std::string account = in("계좌번호");
    const TAccount* acc = OwnAccount(account) ? FExchange->FindAccount(account) : nullptr;
    static const std::set<std::string> accountTrs = {"OPT10074", "OPT10075", "OPW00001",
                                                     "OPW00003", "OPW00004", "OPW00005",
                                                     "OPW00007", "OPW00017", "OPW00018"};
    // Tested before the account, so an unknown TR fails at once through the return value instead
    // of coming back as an account error.
    if (!accountTrs.count(ATrCode)) return nullptr;
    if (!acc) {
        AError = "[800030] 계좌번호를 확인하십시오.";
        return nullptr;
    }
    auto stored = FStoredPasswords.find(account);
    // The password is compared at each query. One that was never entered and one that is wrong
    // give the same error.
    if (stored == FStoredPasswords.end() || stored->second != acc->Password) {
        AError = "[800033] 모의투자 증권계좌 비밀번호 오류입니다. 계좌비밀번호 입력창에서 다시 등록하십시오.";
        return nullptr;
    }

    // The account's figures.
    int64_t buyAmt = 0, evalAmt = 0;
    struct THeld {
        const TStock* Stock;
        int64_t Qty, Sellable, Cost;
    };
    std::vector<THeld> held;
    for (const auto& [code, h] : acc->Holdings) {
        const TStock* s = FExchange->FindStock(code);
        if (!s || h.Qty <= 0) continue;
        const int64_t cost = HoldingCost(account, code);
        // Shares reserved by the exchange stay in the quantity and in the value, but are taken off
        // what can be sold.
        held.push_back({s, h.Qty, h.Qty - h.Reserved, cost});
        buyAmt += cost;
        evalAmt += Last(*s) * h.Qty;
    }
    const int64_t cash = acc->Cash;
    const int64_t orderable = FExchange->OrderableCash(account);
    const int64_t asset = cash + evalAmt;
    int64_t sold = 0, bought = 0, profit = 0;
    for (const TFill& f : FFills) {
        if (f.Account != account) continue;
        (f.Sell ? sold : bought) += f.Amount;
        profit += f.Profit;
    }
    // The fee is 0.015 % of both sides and the tax 0.18 % of the sales. Multiplying first keeps
    // the whole-number division from giving 0: 1,000,000 sold and 500,000 bought make a fee of 225
    // and a tax of 1,800.
    const int64_t fee = (sold + bought) * 15 / 100000, tax = sold * 18 / 10000;

    if (ATrCode == "OPT10074") {
        S["총매수금액"] = Zeros(bought);
        S["총매도금액"] = Zeros(sold);
        // Before fee and tax, which are reported beside it.
        S["실현손익"] = Zeros(profit);
        S["매매수수료"] = Zeros(fee);
        S["매매세금"] = Zeros(tax);
    } else if (ATrCode == "OPT10075") {
        // The exchange says which orders are open, while FOrders adds the price type and the money
        // filled so far. An order the log does not know gets a plain type and an amount of 0.
        for (const TOrder& o : FExchange->OpenOrders(account)) {
            auto log = FOrders.find(o.No);
            const TStock* s = FExchange->FindStock(o.Code);
            TFields r;
            r["계좌번호"] = account;
            r["주문번호"] = Zeros(o.No, 7);
            r["종목코드"] = o.Code;
            r["주문상태"] = "접수";
            r["종목명"] = s ? s->Name : "";
            r["주문수량"] = std::to_string(o.Qty);
            r["주문가격"] = std::to_string(o.Price);
            r["미체결수량"] = std::to_string(o.Remaining);
            r["체결누계금액"] = std::to_string(log != FOrders.end() ? log->second.FilledAmount : 0);
            r["원주문번호"] = Zeros(o.OrigNo, 7);
            r["주문구분"] = o.Side == TSide::Sell ? "-매도" : "+매수";
            r["매매구분"] = log != FOrders.end() ? HogaText(log->second.Hoga) : "보통";
            r["시간"] = HHMMSS(o.Time);
            r["체결번호"] = "";
            r["체결가"] = "";
            r["체결량"] = "";
            r["현재가"] = s ? Signed(Last(*s), s->Base) : "0";
            r["매도호가"] = r["매수호가"] = "0";
            r["단위체결가"] = r["단위체결량"] = "";
            r["당일매매수수료"] = r["당일매매세금"] = "0";
            r["개인투자자"] = "";
            reply->Rows.push_back(std::move(r));
        }
    } else if (ATrCode == "OPW00001" || ATrCode == "OPW00005" || ATrCode == "OPW00017") {
        // Today's cash and that of the next two days are the same figure. What can be ordered or
        // withdrawn comes from OrderableCash instead.
        for (const char* k :
             {"예수금", "d+1추정예수금", "d+2추정예수금", "D+2추정예수금", "예수금D+1", "예수금D+2"})
            S[k] = Zeros(cash);
        for (const char* k :
             {"주문가능금액", "출금가능금액", "주문가능현금", "100%종목주문가능금액", "d+2출금가능금액"})
            S[k] = Zeros(orderable);
        S["주식매수총액"] = Zeros(buyAmt);
        S["평가금액합계"] = Zeros(evalAmt);
        S["총손익합계"] = Zeros(evalAmt - buyAmt);
        S["매수금액"] = Zeros(bought);
        S["매도금액"] = Zeros(sold);
        S["출력건수"] = S["조회건수"] = Zeros(0, 4);
    } else if (ATrCode == "OPW00003") {
        S["추정예탁자산"] = Zeros(asset);
    } else if (ATrCode == "OPW00004") {
        S["계좌명"] = acc->Name;
        S["지점명"] = "본점";
        S["예수금"] = Zeros(cash);
        S["D+2추정예수금"] = Zeros(cash);
        S["유가잔고평가액"] = Zeros(evalAmt);
        S["예탁자산평가액"] = Zeros(asset);
        S["총매입금액"] = Zeros(buyAmt);
        S["추정예탁자산"] = Zeros(asset);
        S["당일투자손익"] = S["당월투자손익"] = S["누적투자손익"] = Zeros(profit);
        // Must agree with the number of rows added below, since both come from the same list.
        S["출력건수"] = Zeros(static_cast<int64_t>(held.size()), 4);
        for (const THeld& h : held) {
            const int64_t last = Last(*h.Stock);
            TFields r;
            r["종목코드"] = "A" + h.Stock->Code;
            r["종목명"] = h.Stock->Name;
            r["보유수량"] = Zeros(h.Qty);
            // Rounded down: a cost of 1,000,000 over 3 shares gives 333,333. Quantity times this
            // price can therefore fall short of the purchase amount.
            r["평균단가"] = Zeros(h.Qty ? h.Cost / h.Qty : 0);
            r["현재가"] = Zeros(last);
            r["평가금액"] = Zeros(last * h.Qty);
            r["손익금액"] = Zeros(last * h.Qty - h.Cost);
            r["매입금액"] = Zeros(h.Cost);
            r["결제잔고"] = Zeros(h.Qty);
            reply->Rows.push_back(std::move(r));
        }
    } else if (ATrCode == "OPW00007") {
        // FOrders is sorted by order number, so walking it backwards puts the highest number
        // first. Cancels and changes have rows of their own, which is where the confirmed quantity
        // is filled in.
        for (auto it = FOrders.rbegin(); it != FOrders.rend(); ++it) {
            const TOrderLog& o = it->second;
            if (o.Account != account) continue;
            const TStock* s = FExchange->FindStock(o.Code);
            TFields r;
            r["주문번호"] = Zeros(o.No, 7);
            r["종목번호"] = "A" + o.Code;
            r["매매구분"] = HogaText(o.Hoga);
            r["신용구분"] = "보통매매";
            r["주문수량"] = Zeros(o.Qty);
            r["주문단가"] = Zeros(o.Price);
            r["확인수량"] = Zeros(o.Kind.empty() ? 0 : o.Qty);
            r["접수구분"] = "접수";
            r["반대여부"] = "";
            r["주문시간"] = HHMMSS(o.Time);
            r["원주문"] = Zeros(o.OrigNo, 7);
            r["종목명"] = s ? s->Name : "";
            r["주문구분"] = std::string("현금") + (o.Sell ? "매도" : "매수");
            r["대출일"] = "";
            r["체결수량"] = Zeros(o.Filled);
            r["체결단가"] = Zeros(o.Filled ? o.FilledAmount / o.Filled : 0);
            r["주문잔량"] = Zeros(o.Remaining);
            r["통신구분"] = "오픈API";
            r["정정취소"] = o.Kind.empty() ? "일반" : o.Kind;
            r["확인시간"] = HHMMSS(o.Time);
            reply->Rows.push_back(std::move(r));
        }
    } else if (ATrCode == "OPW00018") {
        S["총매입금액"] = Zeros(buyAmt);
        S["총평가금액"] = Zeros(evalAmt);
        S["총평가손익금액"] = Zeros(evalAmt - buyAmt);
        // The total rate is a text with a decimal point, unlike the row rates below: 2 % is
        // "+2.00" here and "000000000000200" in a row.
        S["총수익률(%)"] = Rate(buyAmt ? (evalAmt - buyAmt) * 100.0 / static_cast<double>(buyAmt) : 0);
        S["추정예탁자산"] = Zeros(asset);
        S["총대출금"] = S["총융자금액"] = S["총대주금액"] = Zeros(0);
        S["조회건수"] = Zeros(static_cast<int64_t>(held.size()), 4);
        for (const THeld& h : held) {
            const int64_t last = Last(*h.Stock), value = last * h.Qty;
            TFields r;
            r["종목번호"] = "A" + h.Stock->Code;
            r["종목명"] = h.Stock->Name;
            r["평가손익"] = Zeros(value - h.Cost);
            // Rates in hundredths, without a decimal point.
            r["수익률(%)"] = Zeros(h.Cost ? (value - h.Cost) * 10000 / h.Cost : 0);
            r["매입가"] = Zeros(h.Qty ? h.Cost / h.Qty : 0);
            r["전일종가"] = Zeros(h.Stock->Base);
            r["보유수량"] = Zeros(h.Qty);
            r["매매가능수량"] = Zeros(h.Sellable);
            r["현재가"] = Zeros(last);
            for (const char* k : {"전일매수수량", "전일매도수량", "금일매수수량", "금일매도수량"})
                r[k] = Zeros(0);
            r["매입금액"] = Zeros(h.Cost);
            r["매입수수료"] = Zeros(h.Cost * 15 / 100000);
            r["평가금액"] = Zeros(value);
            r["평가수수료"] = Zeros(value * 15 / 100000);
            r["세금"] = Zeros(value * 18 / 10000);
            r["수수료합"] = Zeros(h.Cost * 15 / 100000 + value * 15 / 100000);
            // The share of the account's whole value, cash included, in hundredths of a percent:
            // 250,000 out of 1,000,000 gives 2500.
            r["보유비중(%)"] = Zeros(asset ? value * 10000 / asset : 0);
            r["신용구분"] = "00";
            r["신용구분명"] = "";
            r["대출일"] = "";
            reply->Rows.push_back(std::move(r));
        }
    }
    return reply;
}

// ---- orders ----

int TKHOpenAPI::SendOrder(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
                          int nOrderType, const std::string& sCode, int nQty, int nPrice,
                          const std::string& sHogaGb, const std::string& sOrgOrderNo) {
    // Recorded before the order is tried, so a refused one is listed as well. Order adds nothing
    // to FCalls, so the last entry is still this one when the result is written.
    FCalls.push_back(TKHSendCall{"SendOrder", sRQName, sScreenNo, "", sAccNo, nOrderType, sCode, nQty, nPrice,
                                 sHogaGb, "", "", sOrgOrderNo, 0});
    return FCalls.back().Result =
               Order(sRQName, sScreenNo, sAccNo, nOrderType, sCode, nQty, nPrice, sHogaGb, sOrgOrderNo, "");
}

int TKHOpenAPI::SendOrderCredit(const std::string& sRQName, const std::string& sScreenNo,
                                const std::string& sAccNo, int nOrderType, const std::string& sCode, int nQty,
                                int nPrice, const std::string& sHogaGb, const std::string& sCreditGb,
                                const std::string& sLoanDate, const std::string& sOrgOrderNo) {
    FCalls.push_back(TKHSendCall{"SendOrderCredit", sRQName, sScreenNo, "", sAccNo, nOrderType, sCode, nQty,
                                 nPrice, sHogaGb, sCreditGb, sLoanDate, sOrgOrderNo, 0});
    // The stand-in lends nothing: a credit order trades like a cash order.
    return FCalls.back().Result = Order(sRQName, sScreenNo, sAccNo, nOrderType, sCode, nQty, nPrice, sHogaGb,
                                        sOrgOrderNo, sCreditGb.empty() ? "" : "KOA_CREDIT");
}

int TKHOpenAPI::Order(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
                      int nOrderType, const std::string& sCode, int nQty, int nPrice,
                      const std::string& sHogaGb, const std::string& sOrgOrderNo,
                      const std::string& ATrName) {
    // Refusals up to the FSendCount line come back as the return value, without a callback. From
    // there on the answer is OP_ERR_NONE, and a refusal by the exchange arrives as a message and a
    // reply with an error code.
    if (const int code = CheckSend(); code != OP_ERR_NONE) return code;
    if (!OwnAccount(sAccNo)) return OP_ERR_OTHER_ACC_USE;
    TOrderKind kind;
    TOrderCond cond;
    // 1 and 2 are a new buy and sell, 3 and 4 cancel, 5 and 6 change an order. The price type is
    // checked for all six, so a cancel needs a known code too.
    if (nOrderType < 1 || nOrderType > 6 || !HogaKind(sHogaGb, kind, cond)) return OP_ERR_ORD_WRONG_INPUT;
    // A quantity of 0 is refused for new orders alone; with a cancel or a change it is passed on
    // to the exchange.
    if (nOrderType <= 2 && nQty <= 0) return OP_ERR_ORD_WRONG_INPUT;
    ++FSendCount;
    const bool sell = nOrderType == 2 || nOrderType == 4 || nOrderType == 6;
    const bool cancel = nOrderType == 3 || nOrderType == 4;
    const std::string code = Code6(sCode);
    auto pw = FStoredPasswords.find(sAccNo);
    const std::string password = pw == FStoredPasswords.end() ? std::string() : pw->second;
    // Indexed by the order type, which was checked to lie in 1 to 6 above; the empty first entry
    // fills the unused 0.
    const char* trNames[] = {"",
                             "KOA_NORMAL_BUY_KP_ORD",
                             "KOA_NORMAL_SELL_KP_ORD",
                             "KOA_NORMAL_KP_CANCEL",
                             "KOA_NORMAL_KP_CANCEL",
                             "KOA_NORMAL_KP_MODIFY",
                             "KOA_NORMAL_KP_MODIFY"};
    const std::string tr = ATrName.empty() ? trNames[nOrderType] : ATrName;
    // Zero padding does no harm: "0000012" gives 12. A text without a number gives 0.
    const int64_t orig = std::atoll(sOrgOrderNo.c_str());

    // The order as the control remembers it; its number comes from the exchange.
    TOrderLog log;
    log.OrigNo = nOrderType > 2 ? orig : 0;
    log.Account = sAccNo;
    log.Code = code;
    log.Sell = sell;
    log.Hoga = sHogaGb;
    // Left empty for a new order. The notices and the order list test for that to tell new orders
    // from cancels and changes, so keep it so.
    log.Kind = nOrderType <= 2 ? ""
               : cancel        ? std::string(sell ? "매도취소" : "매수취소")
                               : std::string(sell ? "매도정정" : "매수정정");
    log.Qty = nQty;
    log.Price = nPrice;
    log.Remaining = cancel ? 0 : nQty;
    log.Time = FExchange->Now();
    // The exchange reports while the call below is still running, before the order number has come
    // back. OnExchange copies this entry and files it under the number of the event.
    FPending = log;
    // The exchange's notices of this order go out after its reply and message.
    const size_t mark = FQueue.size();
    TOrderResult result;
    if (nOrderType <= 2) {
        TOrderRequest r;
        r.Account = sAccNo;
        r.Password = password;
        r.Code = code;
        r.Side = sell ? TSide::Sell : TSide::Buy;
        r.Kind = kind;
        r.Cond = cond;
        r.Price = nPrice;
        r.Qty = nQty;
        result = FExchange->Place(r);
    } else if (cancel) {
        result = FExchange->Cancel(sAccNo, password, orig, nQty);
    } else {
        result = FExchange->Modify(sAccNo, password, orig, nPrice, nQty);
    }
    // Cleared as soon as the call is over, so a later event can't be taken for this order.
    FPending.reset();

    std::vector<std::function<void()>> first;
    auto reply = std::make_shared<TReply>();
    std::string message;
    if (result.Ok()) {
        // OnExchange may have filed the order during the call and already booked fills to it.
        // Writing the fresh log over that entry would lose them.
        if (!FOrders.count(result.OrderNo)) {
            log.No = result.OrderNo;
            FOrders[result.OrderNo] = log;
        }
        reply->Single["주문번호"] = FGarbledOrderNo ? *FGarbledOrderNo : Zeros(result.OrderNo, 7);
        FGarbledOrderNo.reset();
        message =
            std::string("[00Z112] 모의투자 ") + (nOrderType <= 2 ? (sell ? "매도주문완료" : "매수주문완료")
                                                 : cancel ? "취소주문완료"
                                                          : "정정주문완료");
        if (auto step = ReplyStep(sScreenNo, sRQName, tr, reply, "", "")) first.push_back(std::move(step));
    } else {
        message = result.Reason();
        reply->Single["주문번호"] = "";
        if (auto step = ReplyStep(sScreenNo, sRQName, tr, reply, std::to_string(result.Code()), message))
            first.push_back(std::move(step));
    }
    first.push_back([this, sScreenNo, sRQName, tr, message] {
        if (OnReceiveMsg) OnReceiveMsg(sScreenNo, sRQName, tr, message);
    });
    // An accepted order gives the reply and then the message. When the reply is lost or held there
    // is just the message, and turning round a single entry changes nothing.
    if (!result.Ok()) std::reverse(first.begin(), first.end());  // a refusal: the reason first
    // Put in at the point where the queue ended before the call. With 2 steps waiting and 3
    // notices added by the exchange, the reply and the message take places 2 and 3, counted from
    // 0, and the notices move behind them.
    FQueue.insert(FQueue.begin() + static_cast<std::ptrdiff_t>(std::min(mark, FQueue.size())),
                  std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
    // The steps went into the queue without Post, so the pass has to be asked for here. If the
    // exchange queued nothing, as can happen with a refusal, no one else would do it.
    if (!FDrainPosted) {
        FDrainPosted = true;
        QMetaObject::invokeMethod(
            FContext.get(), [this] { Drain(); }, Qt::QueuedConnection);
    }
    return OP_ERR_NONE;
}

// ---- what the exchange reports ----

void TKHOpenAPI::OnExchange(const TEvent& AEvent) {
    switch (AEvent.Kind) {
        case TEventKind::Accepted:
        case TEventKind::Modified: {
            auto it = FOrders.find(AEvent.OrderNo);
            // The account must match, so an order of another account can't take over the pending
            // entry.
            if (it == FOrders.end() && FPending && FPending->Account == AEvent.Account) {
                TOrderLog log = *FPending;
                log.No = AEvent.OrderNo;
                it = FOrders.emplace(log.No, std::move(log)).first;
            }
            // The entry is filed before this test, so an order stays known even when no notice
            // goes out.
            if (it == FOrders.end() || !FConnected) return;
            PostOrderNotice(it->second, "접수", 0, 0);
            if (AEvent.Kind == TEventKind::Modified)
                if (auto o = FOrders.find(AEvent.OrigNo); o != FOrders.end()) {
                    // A change creates a new order under its own number. The one it replaces has
                    // nothing left open and gets a confirmation of its own, after the notice of
                    // the new order.
                    o->second.Remaining = 0;
                    PostOrderNotice(o->second, "확인", 0, 0);
                }
            return;
        }
        case TEventKind::Filled: {
            auto it = FOrders.find(AEvent.OrderNo);
            // Fills of orders that did not come through this control, such as counter orders from
            // the test handle, end here.
            if (it == FOrders.end()) return;
            TOrderLog& o = it->second;
            o.Filled += AEvent.Qty;
            o.FilledAmount += AEvent.Price * AEvent.Qty;
            o.Remaining = AEvent.Remaining;
            // Done before the connection test, so quantities and costs stay right while
            // disconnected. It also has to come before the balance notice, which reads the new
            // cost.
            TrackFill(o.Account, o.Code, o.Sell, AEvent.Price, AEvent.Qty);
            if (!FConnected) return;
            PostOrderNotice(o, "체결", AEvent.Price, AEvent.Qty);
            PostBalanceNotice(o.Account, o.Code);
            return;
        }
        case TEventKind::Cancelled: {
            auto it = FOrders.find(AEvent.OrderNo);
            if (it == FOrders.end()) return;
            it->second.Remaining = 0;
            if (FConnected) PostOrderNotice(it->second, "확인", 0, 0);
            return;
        }
        case TEventKind::Trade: {
            const TStock* s = FExchange->FindStock(AEvent.Code);
            const bool sell = s && AEvent.Price < s->Last;
            PostReal(AEvent.Code, "주식체결", TickFields(AEvent.Code, AEvent.Price, AEvent.Qty, sell), false);
            return;
        }
        case TEventKind::Book:
            PostReal(AEvent.Code, "주식호가잔량", BookFields(AEvent.Code), false);
            return;
        case TEventKind::Phase: {
            const int64_t tod = AEvent.Time % kMsPerDay;
            std::string code;
            switch (AEvent.Phase) {
                case TPhase::BeforeOpen:
                    code = "0";
                    break;
                case TPhase::Continuous:
                    code = "3";
                    break;
                case TPhase::ClosingAuction:
                    code = "2";
                    break;
                case TPhase::AfterClose:
                    code = "a";
                    break;
                case TPhase::AfterSingle:
                    code = "c";
                    break;
                case TPhase::Closed:
                    // One exchange phase stands for several moments: from 18:00 it is "d", from
                    // 15:30 "4", and earlier in the day it has no code, so nothing is sent.
                    code = tod >= TimeOfDay(18, 0) ? "d" : tod >= TimeOfDay(15, 30) ? "4" : "";
                    break;
            }
            // A phase with the same code as the last one is dropped. The code is remembered even
            // while disconnected, which is harmless because Connected clears it.
            if (code.empty() || code == FLastPhaseCode) return;
            FLastPhaseCode = code;
            // Goes to the client whether or not anything is registered, under an empty stock code.
            PostReal("", "장시작시간", {{"215", code}, {"20", HHMMSS(AEvent.Time)}, {"214", "000000"}}, true);
            return;
        }
    }
}

void TKHOpenAPI::PostOrderNotice(const TOrderLog& O, const std::string& AStatus, int64_t AFillPrice,
                                 int64_t AFillQty) {
    const TStock* s = FExchange->FindStock(O.Code);
    TFields f;
    f["9201"] = O.Account;
    f["9203"] = Zeros(O.No, 7);
    f["9205"] = "";
    f["9001"] = "A" + O.Code;
    f["912"] = "JJ";
    f["913"] = AStatus;
    f["302"] = s ? s->Name : "";
    f["900"] = std::to_string(O.Qty);
    f["901"] = std::to_string(O.Price);
    f["902"] = std::to_string(O.Remaining);
    f["903"] = std::to_string(O.FilledAmount);
    f["904"] = Zeros(O.OrigNo, 7);
    f["905"] = O.Kind.empty() ? (O.Sell ? "-매도" : "+매수") : O.Kind;
    f["906"] = HogaText(O.Hoga);
    f["907"] = O.Sell ? "1" : "2";
    f["908"] = TimeText();
    // The fill number rises by one with each fill notice, over all accounts and stocks. Notices
    // without a fill leave it alone and send the fill fields empty.
    f["909"] = AFillQty ? std::to_string(++FCheNo) : "";
    f["910"] = AFillQty ? std::to_string(AFillPrice) : "";
    // The quantity filled so far, while 915 is this fill alone: after fills of 3 and then 2, this
    // says 5 and 915 says 2.
    f["911"] = AFillQty ? std::to_string(O.Filled) : "";
    f["10"] = s ? Signed(Last(*s), s->Base) : "0";
    const auto asks = FExchange->Levels(O.Code, TSide::Sell, 1),
               bids = FExchange->Levels(O.Code, TSide::Buy, 1);
    f["27"] = asks.empty() ? "0" : "+" + std::to_string(asks[0].Price);
    f["28"] = bids.empty() ? "0" : "+" + std::to_string(bids[0].Price);
    f["914"] = AFillQty ? std::to_string(AFillPrice) : "";
    f["915"] = AFillQty ? std::to_string(AFillQty) : "";
    // For this fill alone and rounded down: 10 shares at 71,000 give 106. The tax below applies to
    // sales and would be 1,278.
    f["938"] = std::to_string(AFillPrice * AFillQty * 15 / 100000);
    f["939"] = std::to_string(O.Sell ? AFillPrice * AFillQty * 18 / 10000 : 0);
    f["919"] = "0";
    f["920"] = "";
    f["921"] = "";
    f["922"] = "00";
    f["923"] = "00000000";
    f["305"] = s ? "+" + std::to_string(s->Upper) : "0";
    f["306"] = s ? "-" + std::to_string(s->Lower) : "0";
    // The values are fixed now and not when the callback runs, so several notices in the queue
    // each show the state of their own moment.
    auto fields = std::make_shared<TFields>(std::move(f));
    std::string list;
    // The keys are texts and sort as such, so "900" comes before "9001" and "901". A client has to
    // look fields up by number, not by place.
    for (const auto& [k, v] : *fields) list += k + ";";
    Post([this, fields, list] {
        FCurrentChejan = fields.get();
        if (OnReceiveChejanData) OnReceiveChejanData("0", static_cast<int>(fields->size()), list);
        FCurrentChejan = nullptr;
    });
}

void TKHOpenAPI::PostBalanceNotice(const std::string& AAccount, const std::string& ACode) {
    const TAccount* acc = FExchange->FindAccount(AAccount);
    const TStock* s = FExchange->FindStock(ACode);
    if (!acc || !s) return;
    auto h = acc->Holdings.find(ACode);
    // A position sold out completely still gets a notice, with a quantity of 0, from which the
    // client can tell that it is gone.
    const int64_t qty = h == acc->Holdings.end() ? 0 : h->second.Qty;
    const int64_t sellable = h == acc->Holdings.end() ? 0 : h->second.Qty - h->second.Reserved;
    const int64_t cost = qty > 0 ? HoldingCost(AAccount, ACode) : 0;
    const int64_t last = Last(*s);
    TFields f;
    f["9201"] = AAccount;
    f["9001"] = "A" + ACode;
    f["917"] = "00";
    f["916"] = "00000000";
    f["302"] = s->Name;
    f["10"] = Signed(last, s->Base);
    f["930"] = std::to_string(qty);
    f["931"] = std::to_string(qty ? cost / qty : 0);
    f["932"] = std::to_string(cost);
    f["933"] = std::to_string(sellable);
    f["945"] = std::to_string(qty);
    f["946"] = "2";
    f["950"] = "0";
    f["951"] = std::to_string(acc->Cash);
    f["27"] = f["28"] = "0";
    f["307"] = std::to_string(s->Base);
    f["8019"] = Rate(cost ? (last * qty - cost) * 100.0 / static_cast<double>(cost) : 0);
    for (const char* k : {"957", "958", "918", "990", "991", "992", "993", "959", "924"}) f[k] = "0";
    f["305"] = "+" + std::to_string(s->Upper);
    f["306"] = "-" + std::to_string(s->Lower);
    auto fields = std::make_shared<TFields>(std::move(f));
    std::string list;
    for (const auto& [k, v] : *fields) list += k + ";";
    Post([this, fields, list] {
        FCurrentChejan = fields.get();
        if (OnReceiveChejanData) OnReceiveChejanData("1", static_cast<int>(fields->size()), list);
        FCurrentChejan = nullptr;
    });
    // The balance also goes out as realtime data of the type "잔고", read with the chejan reads.
    Post([this, fields, ACode] {
        FCurrentChejan = fields.get();
        // The realtime pointer is put back to what it was, while both pointers are set during the
        // callback so that either getter works. This step does not pass through PostReal, so the
        // stock need not be registered.
        const TFields* before = FCurrentReal;
        FCurrentReal = fields.get();
        FCurrentRealCode = ACode;
        if (OnReceiveRealData) OnReceiveRealData(ACode, "잔고", "");
        FCurrentReal = before;
        FCurrentChejan = nullptr;
    });
}

TKHOpenAPI::TFields TKHOpenAPI::TickFields(const std::string& ACode, int64_t APrice, int64_t AQty,
                                           bool ASell) const {
    const TStock* s = FExchange->FindStock(ACode);
    TFields f;
    // No fields for an unknown stock; PostReal drops an empty set, so no callback follows.
    if (!s) return f;
    const auto asks = FExchange->Levels(ACode, TSide::Sell, 1),
               bids = FExchange->Levels(ACode, TSide::Buy, 1);
    f["20"] = TimeText();
    f["10"] = Signed(APrice, s->Base);
    f["11"] = SignedNum(APrice - s->Base);
    f["12"] = Rate(s->Base ? (APrice - s->Base) * 100.0 / static_cast<double>(s->Base) : 0);
    f["27"] = asks.empty() ? "0" : Signed(asks[0].Price, s->Base);
    f["28"] = bids.empty() ? "0" : Signed(bids[0].Price, s->Base);
    // The sign carries the side of the trade, so a client that wants the quantity has to drop it.
    f["15"] = (ASell ? "-" : "+") + std::to_string(AQty);
    f["13"] = std::to_string(s->Volume);
    // In whole millions, rounded down: 1,234,567,890 gives 1234.
    f["14"] = std::to_string(s->Value / 1000000);
    f["16"] = Signed(s->Open, s->Base);
    f["17"] = Signed(s->High, s->Base);
    f["18"] = Signed(s->Low, s->Base);
    f["25"] = SignCode(*s, APrice);
    f["26"] = "0";
    f["29"] = "0";
    f["30"] = "0";
    f["31"] = "0";
    f["32"] = "0";
    f["228"] = "100.00";
    f["311"] = "0";
    f["290"] = "2";
    f["691"] = "0";
    f["567"] = f["568"] = "0";
    return f;
}

TKHOpenAPI::TFields TKHOpenAPI::BookFields(const std::string& ACode) const {
    const TStock* s = FExchange->FindStock(ACode);
    TFields f;
    if (!s) return f;
    f["21"] = TimeText();
    int64_t totals[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        const bool sell = side == 0;
        const auto levels = FExchange->Levels(ACode, sell ? TSide::Sell : TSide::Buy, 10);
        for (int i = 0; i < 10; ++i) {
            const TLevel lv = i < static_cast<int>(levels.size()) ? levels[i] : TLevel{};
            // Each side has its own run of numbers, best price first. The third buy level, i = 2,
            // has its price in 53, its quantity in 73 and its change in 93.
            f[std::to_string((sell ? 41 : 51) + i)] = lv.Price ? Signed(lv.Price, s->Base) : "0";
            f[std::to_string((sell ? 61 : 71) + i)] = std::to_string(lv.Qty);
            f[std::to_string((sell ? 81 : 91) + i)] = "0";
            totals[side] += lv.Qty;
        }
    }
    f["121"] = std::to_string(totals[0]);
    f["122"] = "0";
    f["125"] = std::to_string(totals[1]);
    f["126"] = "0";
    return f;
}

void TKHOpenAPI::PostReal(const std::string& ACode, const std::string& AType, TFields AFields,
                          bool AEveryone) {
    if (!FConnected || AFields.empty()) return;
    if (!AEveryone) {
        bool registered = false;
        // One screen with the stock is enough, and several screens still lead to a single
        // callback.
        for (const auto& [screen, codes] : FRealReg) registered = registered || codes.count(ACode);
        if (!registered) return;
    }
    auto fields = std::make_shared<TFields>(std::move(AFields));
    std::string data;
    // The values alone, joined by tabs in the text order of their numbers. Which value is which
    // can be told through GetCommRealData.
    for (const auto& [k, v] : *fields) data += (data.empty() ? "" : "\t") + v;
    Post([this, ACode, AType, fields, data] {
        FCurrentReal = fields.get();
        FCurrentRealCode = ACode;
        if (OnReceiveRealData) OnReceiveRealData(ACode, AType, data);
        FCurrentReal = nullptr;
        FCurrentRealCode.clear();
    });
}

std::string TKHOpenAPI::GetCommRealData(const std::string& sCode, int nFid) const {
    // The code is compared when both sides have one. The phase notice carries none, so its fields
    // can be read with whatever code the client passes.
    if (!FCurrentReal || (!sCode.empty() && Code6(sCode) != FCurrentRealCode && !FCurrentRealCode.empty()))
        return "";
    auto it = FCurrentReal->find(std::to_string(nFid));
    return it == FCurrentReal->end() ? "" : it->second;
}

std::string TKHOpenAPI::GetChejanData(int nFid) const {
    // Set during order and balance notices and during the realtime copy of the balance; at other
    // times the answer is an empty text.
    if (!FCurrentChejan) return "";
    auto it = FCurrentChejan->find(std::to_string(nFid));
    return it == FCurrentChejan->end() ? "" : it->second;
}

// ---- realtime registration ----

int TKHOpenAPI::SetRealReg(const std::string& strScreenNo, const std::string& strCodeList,
                           const std::string& strFidList, const std::string& strOptType) {
    (void)strFidList;
    if (strScreenNo.empty()) return OP_ERR_INPUT;
    std::set<std::string>& codes = FRealReg[strScreenNo];
    // "1" adds to the screen's stocks and any other value replaces them. The field list is not
    // used: a registered stock delivers all its fields.
    if (strOptType != "1") codes.clear();
    std::stringstream ss(strCodeList);
    std::string code;
    while (std::getline(ss, code, ';'))
        if (!code.empty()) codes.insert(Code6(code));
    return OP_ERR_NONE;
}

void TKHOpenAPI::SetRealRemove(const std::string& strScrNo, const std::string& strDelCode) {
    for (auto& [screen, codes] : FRealReg) {
        // "ALL" works for the screen and for the stock separately: "ALL" with a code takes that
        // stock off each screen. The screens themselves stay, with an empty set if need be.
        if (strScrNo != "ALL" && screen != strScrNo) continue;
        if (strDelCode == "ALL")
            codes.clear();
        else
            codes.erase(Code6(strDelCode));
    }
}

void TKHOpenAPI::DisconnectRealData(const std::string& sScnNo) {
    // Stops what would be posted from now on. Realtime steps already in the queue still reach the
    // client.
    FRealReg.erase(sScnNo);
}

}  // namespace varnok::platform::kiwoom
