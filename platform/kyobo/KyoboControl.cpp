/*
 * Simulates a broker's control on top of an exchange object. Each request is answered from the
 * exchange's state at the moment of the call, but the answer goes into a queue that hands the main
 * loop one event per turn, so a caller gets its request id before the reply. Queries, orders and
 * logins all need the exchange, and most look-ups depend on the account list that a successful
 * login fills. Orders also produce exchange events, which become notices and feed two logs,
 * FOrders and FPositions, that later queries read back. The test handle changes the same counters
 * and flags that the posting code consults, and so makes replies late, lost, doubled, empty or
 * cut.
 */
#include "kyobo/KyoboControl.h"

#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "kyobo/Records.h"

namespace varnok::platform::kyobo {

using namespace varnok::exchange;

namespace {

// Error code of a reply that EmptyReplies has emptied; PostTr and AnswerFid both use it.
constexpr char kNoDataCode[] = "99999";
// The two separators nest: AnswerFid splits a query by kQuerySep first and then its key part by
// kFidSep. There is no escaping, so neither character may occur in a value.
constexpr char kFidSep = '\x1f';    // between key parts
constexpr char kQuerySep = '\x1d';  // between the parts of a query

// The set of blanks is built with an explicit length of 5 because it contains a zero byte; without
// the length the string would end before it and zero padding would stay.
std::string Trim(const std::string& AText) {
    const size_t b = AText.find_first_not_of(std::string(" \t\r\n\0", 5));
    if (b == std::string::npos) return {};
    const size_t e = AText.find_last_not_of(std::string(" \t\r\n\0", 5));
    return AText.substr(b, e - b + 1);
}

// The bytes of a field of an input record, without its zero or blank padding.
std::string Field(const std::string& AInput, size_t AOffset, size_t AWidth) {
    // A record shorter than its layout gives empty fields; without this check substr would throw
    // for an offset beyond the end.
    if (AOffset >= AInput.size()) return {};
    return Trim(AInput.substr(AOffset, std::min(AWidth, AInput.size() - AOffset)));
}

// Gives 0 for anything that is not wholly a number: stoll throws on blank or overflowing text, and
// the used count catches a tail. "007" gives 7, "12a" gives 0. Callers therefore cannot tell a bad
// field from a real zero.
int64_t ToInt(const std::string& AText) {
    try {
        size_t used = 0;
        const std::string t = Trim(AText);
        const long long v = std::stoll(t, &used);
        return used == t.size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

// AFormat must take exactly one double. The result is cut at 63 characters.
std::string Fmt(const char* AFormat, double AValue) {
    char buf[64];
    std::snprintf(buf, sizeof buf, AFormat, AValue);
    return buf;
}

// Callers pass a difference to the base price, not the price itself; no difference gives a blank.
char SignMark(int64_t AValue) {
    return AValue > 0 ? '+' : AValue < 0 ? '-' : ' ';
}

// The change marker of a price against the previous close: limit up 1, up 2, same 3, limit down 4, down 5.
std::string SignCode(const TStock& AStock, int64_t APrice) {
    // The limits come before the plain comparison, since a price at the limit is also above or
    // below the base. With base 10000 and upper limit 13000, 13000 gives "1" and 12990 gives "2".
    // A limit of 0 is ignored, or every price would count as limit up.
    if (APrice >= AStock.Upper && AStock.Upper > 0) return "1";
    if (APrice <= AStock.Lower && AStock.Lower > 0) return "4";
    return APrice > AStock.Base ? "2" : APrice < AStock.Base ? "5" : "3";
}

// While there is no last price the base price stands in, so changes come out as 0 and holdings
// keep a value.
int64_t LastOf(const TStock& AStock) {
    return AStock.Last > 0 ? AStock.Last : AStock.Base;
}

// The board of an order's trading session.
std::string Board(int AJangTimeGb) {
    // Any session number other than 2, 3 or 4 falls to the first board.
    return AJangTimeGb == 2 ? "G2" : AJangTimeGb == 3 ? "G3" : AJangTimeGb == 4 ? "G4" : "G1";
}

}  // namespace

// ---- the test handle ----

TExchange* TKyoboTestControl::Exchange() {
    // Null when the configuration text could not be parsed.
    return FOwner.FExchange.get();
}
void TKyoboTestControl::Advance(int64_t AMs) {
    if (FOwner.FExchange) FOwner.FExchange->Advance(AMs);
}
void TKyoboTestControl::SetLoginFlag(int AFlag) {
    FOwner.FLoginFlag = AFlag;
}
void TKyoboTestControl::SetLoginUser(const std::string& AUserId) {
    FOwner.FLoginUser = AUserId;
}
void TKyoboTestControl::SetLoginByWindow(bool AOn) {
    FOwner.FLoginByWindow = AOn;
}
// Each code is used up by one send, whichever of CommFidData, CommRqData or SendOrder comes next.
// A code above 0 is used up too but lets that send through, because the senders refuse on 0 or
// less.
void TKyoboTestControl::RefuseSends(int ACount, int ACode) {
    for (int i = 0; i < ACount; ++i) FOwner.FRefusals.push_back(ACode);
}
void TKyoboTestControl::HoldReplies(bool AHold) {
    FOwner.FHold = AHold;
    if (!AHold) ReleaseHeld();
}
// Released replies line up behind the events already waiting and keep their own order. The hold
// flag is left alone, so when this is called directly, replies made afterwards are still held.
void TKyoboTestControl::ReleaseHeld() {
    while (!FOwner.FHeld.empty()) {
        FOwner.FQueue.push_back(std::move(FOwner.FHeld.front()));
        FOwner.FHeld.pop_front();
    }
    // A call without an event just books a drain for what was moved.
    FOwner.Post(nullptr, false);
}
// This and the counters below add up over several calls and are worked off one reply at a time.
void TKyoboTestControl::DropReplies(int ACount) {
    FOwner.FDrop += ACount;
}
void TKyoboTestControl::EmptyReplies(int ACount) {
    FOwner.FEmpty += ACount;
}
void TKyoboTestControl::DoubleReplies(int ACount) {
    FOwner.FTwice += ACount;
}
void TKyoboTestControl::TruncateReplies(int ACount) {
    FOwner.FTruncate += ACount;
}
// Waits for the next accepted order; a refused or overloaded one leaves it in place.
void TKyoboTestControl::GarbleNextOrderReply(const std::string& ABytes) {
    FOwner.FGarbledOrderReply = ABytes;
}
void TKyoboTestControl::RefuseForOverload(int ACount) {
    FOwner.FOverloaded += ACount;
}
// Replies under way are lost, while realtime data and login answers stay queued because they are
// not marked as replies. The login itself, the accounts and the registrations remain, so
// RestoreConnection can resume without a new login.
void TKyoboTestControl::DropConnection() {
    FOwner.FConnected = false;
    auto lost = [](std::deque<TKyoboCommAgent::TEvent>& AQueue) {
        AQueue.erase(std::remove_if(AQueue.begin(), AQueue.end(), [](const auto& e) { return e.IsReply; }),
                     AQueue.end());
    };
    lost(FOwner.FQueue);
    lost(FOwner.FHeld);
}
void TKyoboTestControl::RestoreConnection() {
    FOwner.FConnected = FOwner.FLoggedIn;
}
// At least one row per page: with zero rows a continued query would never advance, and the order
// list would ask an empty list for its last entry.
void TKyoboTestControl::SetPageRows(int ARows) {
    FOwner.FPageRows = std::max(1, ARows);
}
TWindowHandle TKyoboTestControl::ShowNotice() {
    return FOwner.FDesktop->AddTopLevel(kDialogClass, kNoticeCaption);
}
TWindowHandle TKyoboTestControl::ShowUpdatePrompt(const std::string& AText) {
    const TWindowHandle w = FOwner.FDesktop->AddTopLevel(kDialogClass, kUpdateCaption);
    FOwner.FDesktop->AddChild(w, "Static", AText);
    FOwner.FDesktop->AddChild(w, "Button", "확인");
    return w;
}
// Holds the input as cut to the length the caller gave. Sends turned away by TakeRefusal or for
// lack of a connection are not recorded.
std::string TKyoboTestControl::LastInput(const std::string& ATrCode) const {
    auto it = FOwner.FLastInputs.find(ATrCode);
    return it == FOwner.FLastInputs.end() ? std::string() : it->second;
}
// Counts sends that got a request id, including orders that the exchange or the overload switch
// then refuses.
int TKyoboTestControl::SentCount() const {
    return FOwner.FSent;
}
std::set<std::pair<std::string, int>> TKyoboTestControl::Registrations() const {
    return FOwner.FBroad;
}
// Goes out without looking at the registrations, unlike the data that the exchange's own events
// cause.
void TKyoboTestControl::PushReal(const std::string& ACode, int ARealType, const std::string& ABytes) {
    FOwner.PostReal(ACode, ARealType, ABytes);
}

// ---- the control ----

TKyoboCommAgent::TKyoboCommAgent(const std::string& AConfigText, std::shared_ptr<TWindowSet> ADesktop)
    : FDesktop(ADesktop ? std::move(ADesktop) : std::make_shared<TWindowSet>()) {
    // If the text does not parse, FExchange stays null. The object is still usable: logins then
    // fail and sends return -1 since nobody can be logged in.
    TConfig config;
    std::string error;
    if (ParseConfig(AConfigText, config, error)) {
        // Parsed with exceptions off, so bad text yields a discarded value that fails the
        // is_object test instead of throwing out of the constructor.
        const nlohmann::json doc = nlohmann::json::parse(AConfigText, nullptr, false);
        // The file is anyone's to edit: a member of the wrong kind counts as absent.
        if (doc.is_object()) {
            const auto clock = doc.find("clock");
            FSystemClock = clock != doc.end() && clock->is_string() && clock->get<std::string>() == "system";
            const auto window = doc.find("login_window");
            FLoginByWindow = window != doc.end() && window->is_boolean() && window->get<bool>();
        }
        // Must be taken before the configuration is moved into the exchange. A seed of 100 gives
        // 100 % 61 = 39, so the key is 64 + 39 = 103 (0x67).
        FKey = static_cast<uint8_t>(0x40 + config.Seed % 61);
        // The start time has to be set before the exchange is built from the configuration; the
        // timer below then only moves it onward.
        if (FSystemClock) {
            config.StartTime = exchange::KoreaWallClockNow().TimeOfDay;
        }
        FExchange = std::make_unique<TExchange>(std::move(config));
        // Set before the listener is attached, so the first phase event already has a correct
        // predecessor to compare with.
        FLastPhase = FExchange->Phase();
        FExchange->SetListener([this](const exchange::TEvent& e) { OnExchange(e); });
        if (FSystemClock) {
            FClockTimer.setInterval(200);
            connect(&FClockTimer, &QTimer::timeout, this, [this] {
                const int64_t tod = exchange::KoreaWallClockNow().TimeOfDay;
                // The wall clock gives only a time of day, so midnight is recognised by a jump
                // back of more than half a day. With Now at 86399900 and a new reading of 100, 100
                // + 43200000 is below Now, the base grows by a day, and the exchange advances to
                // 86400100. A small step back of the system clock passes neither test, and the
                // exchange just waits.
                if (FDayBase + tod + kMsPerDay / 2 < FExchange->Now()) FDayBase += kMsPerDay;
                if (FDayBase + tod > FExchange->Now()) FExchange->AdvanceTo(FDayBase + tod);
            });
            FClockTimer.start();
        }
    }
}

// The listener holds a pointer to this object, so it is detached first. The desktop is shared and
// may live on, so the login window, whose click handler also points here, must not stay on it.
TKyoboCommAgent::~TKyoboCommAgent() {
    if (FExchange) FExchange->SetListener(nullptr);
    if (FLoginWindow) FDesktop->Close(FLoginWindow);
}

// Single entry to the queue. Dropping, holding and doubling touch replies only. A drop is tested
// first, so a lost reply does not use up a doubling; a doubled reply that is held is held twice.
// With an empty AFire the call merely books a drain if something waits.
void TKyoboCommAgent::Post(std::function<void()> AFire, bool AIsReply) {
    if (AFire) {
        if (AIsReply && FDrop > 0) {
            --FDrop;
            return;
        }
        auto& queue = AIsReply && FHold ? FHeld : FQueue;
        if (AIsReply && FTwice > 0) {
            --FTwice;
            queue.push_back({AIsReply, AFire});
        }
        queue.push_back({AIsReply, std::move(AFire)});
    }
    // At most one drain is booked at a time; Drain books the next one itself. The queued
    // connection lets the calling method return before any handler runs, and with this as context
    // Qt discards the call if the control is destroyed first.
    if (FDrainPosted || FQueue.empty()) return;
    FDrainPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { Drain(); }, Qt::QueuedConnection);
}

// One event per turn of the loop, so that an event's handler runs to its end before the next.
void TKyoboCommAgent::Drain() {
    // Cleared before anything else, or the Post below would take a drain as still booked and the
    // queue would stop.
    FDrainPosted = false;
    if (FQueue.empty()) return;
    TEvent e = std::move(FQueue.front());
    FQueue.pop_front();
    // The next turn is booked before the handler runs. A handler that sends new requests then
    // finds the flag set, or books the drain itself if the queue had run empty.
    Post(nullptr, false);
    if (e.Fire) e.Fire();
}

void TKyoboCommAgent::PostTr(int AId, const std::string& ATrCode, const std::string& AData,
                             const std::string& AErrorCode, const std::string& AMessage,
                             const std::string& APreNext) {
    // The test's changes are applied to copies when the reply is made, not when it is delivered,
    // so calling EmptyReplies does not alter replies already queued or held.
    std::string data = AData, code = AErrorCode, message = AMessage;
    if (FEmpty > 0) {
        --FEmpty;
        data.clear();
        code = kNoDataCode;
        message = "조회할 자료가 없습니다.";
    }
    // Runs after the emptying, so one reply can use up both counters. An 880-byte record is cut to
    // 440 bytes and keeps its error code and message.
    if (FTruncate > 0) {
        --FTruncate;
        data.resize(data.size() / 2);
    }
    Post(
        [this, AId, ATrCode, data, code, message, APreNext] {
            // The handler is looked up at delivery, so one set after the request still gets the
            // reply. The length handed over is that of the cut data.
            if (OnReceiveTrData)
                OnReceiveTrData(AId, ATrCode, data, static_cast<int>(data.size()), APreNext, code, message,
                                "");
        },
        true);
}

// Not marked as a reply, so holding, dropping or doubling does not apply. While replies are held,
// notices can therefore arrive before the reply of the order that caused them.
void TKyoboCommAgent::PostReal(const std::string& ACode, int AType, const std::string& ABytes) {
    Post(
        [this, ACode, AType, ABytes] {
            if (OnReceiveRealData) OnReceiveRealData(ACode, AType, ABytes);
        },
        false);
}

// Returns 1 when nothing is planned. Callers ask only after the connection check, so a send
// without a connection does not use up a planned refusal.
int TKyoboCommAgent::TakeRefusal() {
    if (FRefusals.empty()) return 1;
    const int code = FRefusals.front();
    FRefusals.pop_front();
    return code;
}

// ---- login and look-ups ----

int TKyoboCommAgent::ConnectLogin() {
    FDesktop->AddTopLevel(kDialogClass, kNoticeCaption);
    // Without an exchange the login still gets its answer, with flag 0. The return value 0 says
    // nothing about success; that comes through OnReceiveLogInYN.
    if (!FExchange) {
        Post([this] { FinishLogin("", 0); }, false);
        return 0;
    }
    if (FLoginByWindow) {
        ShowLoginWindow();
        return 0;
    }
    std::string user = FLoginUser;
    // With no user set by the test, the first configured one logs in.
    if (user.empty() && !FExchange->Users().empty()) user = FExchange->Users().front().Id;
    // Copied now, so a later SetLoginFlag does not change a login already under way. The window's
    // path reads the flag when the click is handled instead.
    const int flag = FLoginFlag;
    Post([this, user, flag] { FinishLogin(user, flag); }, false);
    return 0;
}

// The broker program's login window: "ID로그인" shows the edits of the id and both passwords; the first
// button confirms them.
void TKyoboCommAgent::ShowLoginWindow() {
    // A handle alone proves nothing, since others can close windows on the shared desktop; Exists
    // decides whether a new one is needed.
    if (FLoginWindow && FDesktop->Exists(FLoginWindow)) return;
    FLoginWindow = FDesktop->AddTopLevel(kDialogClass, kLoginCaption);
    const TWindowHandle ok = FDesktop->AddChild(FLoginWindow, "Button", "로그인");
    FDesktop->AddChild(FLoginWindow, "Button", "ID로그인");
    const TWindowHandle id = FDesktop->AddChild(FLoginWindow, "Edit");
    const TWindowHandle pw = FDesktop->AddChild(FLoginWindow, "Edit");
    const TWindowHandle cert = FDesktop->AddChild(FLoginWindow, "Edit");
    // Clicked on the filler's thread: the answer goes to the main loop.
    FDesktop->SetOnClick(ok, [this, id, pw, cert](TWindowHandle) {
        // The edits are read at once, while the window still stands. The control's own members are
        // touched only in the queued part below, which runs on the main loop.
        const std::string user = FDesktop->Text(id), password = FDesktop->Text(pw),
                          certPassword = FDesktop->Text(cert);
        QMetaObject::invokeMethod(
            this,
            [this, user, password, certPassword] {
                // The window goes away whether the entries were right or wrong. After a failed
                // attempt ConnectLogin has to be called again to show a new one.
                if (FLoginWindow) FDesktop->Close(FLoginWindow);
                FLoginWindow = 0;
                const TUser* u = FExchange ? FExchange->FindUser(user) : nullptr;
                // Id, password and certificate password must all match exactly; any mismatch ends
                // as a login with flag 0.
                const bool ok = u && u->Password == password && u->CertPassword == certPassword;
                FinishLogin(ok ? user : "", ok ? FLoginFlag : 0);
            },
            Qt::QueuedConnection);
    });
}

// Rebuilds the whole login state and fires the event last, so a handler can already read the
// accounts. For a known user with a flag other than 1, the id and name are filled in but the
// account list stays empty and no connection is made.
void TKyoboCommAgent::FinishLogin(const std::string& AUserId, int AFlag) {
    const TUser* user = FExchange ? FExchange->FindUser(AUserId) : nullptr;
    FLoggedIn = user && AFlag == 1;
    FConnected = FLoggedIn;
    FUserId = user ? user->Id : std::string();
    FUserName.clear();
    FAccounts.clear();
    if (user) {
        for (const std::string& number : user->Accounts) {
            const exchange::TAccount* a = FExchange->FindAccount(number);
            // Accounts unknown to the exchange are left out. Other methods rely on this: after
            // OwnAccount they use FindAccount's result without a null check.
            if (!a) continue;
            if (FUserName.empty()) FUserName = a->Name;
            if (FLoggedIn) FAccounts.push_back(number);
        }
        // Each login of a known user changes the key, so texts encrypted before it no longer
        // decrypt. From 103 it goes to 65 + (110 % 59) = 116 (0x74).
        FKey = static_cast<uint8_t>(0x41 + (FKey + 7) % 59);
    }
    // An unknown user is refused whatever the test asked for.
    if (OnReceiveLogInYN) OnReceiveLogInYN(user ? AFlag : 0);
}

std::string TKyoboCommAgent::GetLoginInfo(const std::string& strTag) const {
    if (strTag == "USER_ID") return FUserId;
    if (strTag == "USER_NAME") return FUserName;
    return {};
}

int TKyoboCommAgent::GetAccountCount() const {
    return static_cast<int>(FAccounts.size());
}

// An index outside the list gives an empty text.
std::string TKyoboCommAgent::GetAccountNo(int nAccountIndex) const {
    if (nAccountIndex < 0 || nAccountIndex >= GetAccountCount()) return {};
    return FAccounts[static_cast<size_t>(nAccountIndex)];
}

// The list is empty until a login succeeds, so a true result also means that the exchange exists
// and knows the account.
bool TKyoboCommAgent::OwnAccount(const std::string& AAccNo) const {
    return std::find(FAccounts.begin(), FAccounts.end(), AAccNo) != FAccounts.end();
}

std::string TKyoboCommAgent::GetAccInfo(const std::string& strAccNo, int nInfoType) const {
    if (!OwnAccount(strAccNo)) return {};
    const exchange::TAccount* a = FExchange->FindAccount(strAccNo);
    if (nInfoType == 2) return a->Name;
    if (nInfoType == 1) return a->Nickname;
    // Any other info type is answered with the account number.
    return a->Number;
}

// Takes full and short codes alike; an empty answer means the exchange has no such stock.
std::string TKyoboCommAgent::GetMarketGb(const std::string& sCode) const {
    return FExchange && FExchange->FindStock(GetShortCode(sCode)) ? "J" : "";
}

std::string TKyoboCommAgent::GetShortCode(const std::string& sFullCode) const {
    // Has to come before the length test below. "KR7005930003" gives "005930" from position 3; the
    // other branch would cut "R70059" out of it. "A005930" loses its first letter there, and six
    // characters or fewer pass unchanged.
    if (sFullCode.size() >= 9 && sFullCode.rfind("KR", 0) == 0) return sFullCode.substr(3, 6);
    if (sFullCode.size() >= 7) return sFullCode.substr(1, 6);
    return sFullCode;
}

int TKyoboCommAgent::CommGetConnectState() const {
    return FConnected ? 1 : 0;
}

int TKyoboCommAgent::CommSetBroad(const std::string& sJongmokCode, int nRealType, int64_t hWnd) {
    (void)hWnd;
    // Needs a login but not a live connection. The pair is stored as given, so registering twice
    // changes nothing and still returns 1, and removal needs the same text. Not every key is a
    // stock code: order notices are registered under the user id and market phases under "3".
    if (!FLoggedIn || sJongmokCode.empty()) return 0;
    FBroad.insert({sJongmokCode, nRealType});
    return 1;
}

int TKyoboCommAgent::CommRemoveBroad(const std::string& sJongmokCode, int nRealType, int64_t hWnd) {
    (void)hWnd;
    // Returns 0 when the pair was not registered.
    return FBroad.erase({sJongmokCode, nRealType}) ? 1 : 0;
}

// Both passwords forms are hexadecimal: each byte turned by the login's key, at most 16 bytes.
std::string TKyoboCommAgent::Encrypt(int bEncrypt, const std::string& sIn) const {
    if (!bEncrypt) return sIn;
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The limit of 16 bytes makes at most 32 hex digits, which is the width of the password field
    // in the query inputs. The key grows by one per byte: with key 0x67, "12" becomes 0x31 ^ 0x67
    // = 56 and 0x32 ^ 0x68 = 5A, so "565A".
    for (size_t i = 0; i < sIn.size() && i < 16; ++i) {
        const auto b = static_cast<uint8_t>(static_cast<uint8_t>(sIn[i]) ^ static_cast<uint8_t>(FKey + i));
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Reverses Encrypt under the current login's key. Empty, odd-length or non-hex text, lower-case
// digits included, gives a single control character, so that a malformed field does not reach the
// password check as an empty password.
std::string TKyoboCommAgent::Decrypt(const std::string& AText) const {
    auto nibble = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (AText.empty() || AText.size() % 2) return "\x01";
    std::string out;
    for (size_t i = 0; i + 1 < AText.size(); i += 2) {
        const int hi = nibble(AText[i]), lo = nibble(AText[i + 1]);
        if (hi < 0 || lo < 0) return "\x01";
        out += static_cast<char>(static_cast<uint8_t>((hi << 4) | lo) ^ static_cast<uint8_t>(FKey + i / 2));
    }
    return out;
}

// ---- FID queries ----

std::string TKyoboCommAgent::FidQueryKeyPartMake(const std::string& sFidNum,
                                                 const std::string& sValue) const {
    // The separator closes each part, so parts can be strung together as they are. The empty piece
    // this leaves at the end has no "=" and AnswerFid skips it.
    return sFidNum + "=" + sValue + kFidSep;
}

namespace {
std::string Join(const std::vector<std::string>& AList) {
    std::string out;
    for (const std::string& s : AList) out += (out.empty() ? "" : ",") + s;
    return out;
}
// Keeps empty parts, also at the end: "a,,b" gives three and an empty text gives one. AnswerFid
// picks parts by position and relies on this when the continuation text is empty.
std::vector<std::string> Split(const std::string& AText, char ASep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= AText.size()) {
        const size_t end = AText.find(ASep, start);
        out.push_back(AText.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}
}  // namespace

int TKyoboCommAgent::FidSimpleQueryMake(std::string& varQuery, const std::string& sKeyString,
                                        const std::vector<std::string>& varFidList) const {
    // On refusal varQuery is left as it was.
    if (sKeyString.empty() || varFidList.empty()) return 0;
    varQuery = std::string("S") + kQuerySep + sKeyString + kQuerySep + Join(varFidList);
    return 1;
}

int TKyoboCommAgent::FidArrayQueryMake(std::string& varQuery, const std::string& sKeyString,
                                       const std::vector<std::string>& varFidList,
                                       const std::string& sPreNextString, int nPreNext,
                                       int nRequestCount) const {
    if (sKeyString.empty() || varFidList.empty() || nRequestCount <= 0) return 0;
    // Six parts in fixed order: kind, keys, FIDs, continuation text, direction, row count.
    // AnswerFid reads the continuation from part 3 and the count from part 5, so a new part can
    // only go at the end.
    varQuery = std::string("A") + kQuerySep + sKeyString + kQuerySep + Join(varFidList) + kQuerySep +
               sPreNextString + kQuerySep + std::to_string(nPreNext) + kQuerySep +
               std::to_string(nRequestCount);
    return 1;
}

int TKyoboCommAgent::CommFidData(const std::string& sInputData, int nLength, const std::string& sScreenNo) {
    (void)sScreenNo;
    if (!LoggedInAndConnected()) return -1;
    if (const int refusal = TakeRefusal(); refusal <= 0) return refusal;
    const int id = FNextId++;
    ++FSent;
    // A length beyond the text is harmless, as substr stops at the end; a negative one counts as 0
    // and leads to an answer without rows.
    AnswerFid(id, sInputData.substr(0, static_cast<size_t>(std::max(0, nLength))));
    return id;
}

std::string TKyoboCommAgent::FidValue(const TStock& AStock, const std::string& AFid) const {
    // A FID that is not a number becomes 0 and ends in the default case with an empty text, so a
    // row still has one cell per requested FID.
    const int fid = static_cast<int>(ToInt(AFid));
    const int64_t last = LastOf(AStock);
    auto level = [&](TSide ASide, int AIndex, bool APrice) -> std::string {
        const auto levels = FExchange->Levels(AStock.Code, ASide, 10);
        // Levels can return fewer than the ten asked for; the missing ones read as "0".
        if (AIndex >= static_cast<int>(levels.size())) return "0";
        const TLevel& l = levels[static_cast<size_t>(AIndex)];
        return std::to_string(APrice ? l.Price : l.Qty);
    };
    auto total = [&](TSide ASide) {
        int64_t sum = 0;
        for (const TLevel& l : FExchange->Levels(AStock.Code, ASide, 10)) sum += l.Qty;
        return std::to_string(sum);
    };
    // Four blocks of ten: sell prices, buy prices, sell quantities, buy quantities. FID 503 is the
    // fourth sell price, and 523 is its quantity.
    if (fid >= 500 && fid < 510) return level(TSide::Sell, fid - 500, true);
    if (fid >= 510 && fid < 520) return level(TSide::Buy, fid - 510, true);
    if (fid >= 520 && fid < 530) return level(TSide::Sell, fid - 520, false);
    if (fid >= 530 && fid < 540) return level(TSide::Buy, fid - 530, false);
    switch (fid) {
        case 1:
            return AStock.Code;
        case 2:
            return AStock.Name;
        case 4:
            return std::to_string(last);
        case 5:
            return std::to_string(last - AStock.Base);
        case 6:
            return SignCode(AStock, last);
        case 7:
            // With base 10000 and last 10250 this gives "2.50". A base of 0 gives 0.00 instead of
            // a division by zero.
            return Fmt("%.2f",
                       AStock.Base ? (last - AStock.Base) * 100.0 / static_cast<double>(AStock.Base) : 0);
        case 12:
            return ClockText();
        case 13:
        case 24:
            return std::to_string(AStock.Base);
        case 14:
            return std::to_string(AStock.Volume);
        case 16:
            return std::to_string(AStock.Value);
        case 17:
            return std::to_string(AStock.Open);
        case 18:
            return std::to_string(AStock.High);
        case 19:
            return std::to_string(AStock.Low);
        case 26:
            return std::to_string(AStock.Upper);
        case 27:
            return std::to_string(AStock.Lower);
        // The best bid and ask, the same values as FIDs 510 and 500.
        case 65:
            return level(TSide::Buy, 0, true);
        case 66:
            return level(TSide::Sell, 0, true);
        case 560:
            // Sums the ten best levels, not the whole book.
            return total(TSide::Sell);
        case 561:
            return total(TSide::Buy);
        case 562:
        case 563:
        case 6164:
            return "0";
        case 6776:
            return AStock.Market == 2 ? "코스닥" : AStock.Etf ? "" : "거래소";
        case 7498:
            return "0";
        case 7499:
            return AStock.Etf ? "1" : "0";
        case 804:
            return AStock.Halted ? "Y" : "N";
        case 806:
            return "N";
        default:
            return "";
    }
}

void TKyoboCommAgent::AnswerFid(int AId, const std::string& AQuery) {
    const std::vector<std::string> parts = Split(AQuery, kQuerySep);
    std::map<std::string, std::string> key;
    std::vector<std::string> fids;
    // A query with fewer than three parts leaves keys and FIDs empty; no stock is chosen and the
    // reply has no rows.
    if (parts.size() >= 3) {
        for (const std::string& part : Split(parts[1], kFidSep)) {
            const size_t eq = part.find('=');
            if (eq != std::string::npos) key[part.substr(0, eq)] = part.substr(eq + 1);
        }
        fids = Split(parts[2], ',');
    }
    // An array query that is too short is answered like a simple one, with one row at most.
    const bool array = !parts.empty() && parts[0] == "A" && parts.size() >= 6;
    const std::string gid = key["GID"];
    const std::string trCode = gid;
    TFidRows rows;
    std::string preNext = "0", preNextString;
    std::vector<const TStock*> stocks;
    // Group 1000 looks up a single stock, and 1012 with 9101 set to 10121 lists all stocks. Any
    // other group selects nothing. The pointers serve only within this call; the queued reply
    // carries copied texts.
    if (gid == "1000") {
        if (const TStock* s = FExchange->FindStock(GetShortCode(key["9030"]))) stocks.push_back(s);
    } else if (gid == "1012" && key["9101"] == "10121") {
        for (const TStock& s : FExchange->Stocks()) stocks.push_back(&s);
    }
    // The continuation text is the index of the first row wanted. With five stocks and two rows
    // per request, the replies return "2", then "4", and the third holds the last row with preNext
    // "0". Unreadable or negative text starts at the beginning.
    size_t start = array ? static_cast<size_t>(std::max<int64_t>(0, ToInt(parts[3]))) : 0;
    const size_t count = array ? static_cast<size_t>(std::max<int64_t>(1, ToInt(parts[5]))) : 1;
    for (size_t i = start; i < stocks.size() && rows.size() < count; ++i) {
        std::vector<std::string> row;
        for (const std::string& f : fids) row.push_back(FidValue(*stocks[i], f));
        rows.push_back(std::move(row));
    }
    if (array && start + rows.size() < stocks.size()) {
        preNext = "2";
        preNextString = std::to_string(start + rows.size());
    }
    std::string code, message = rows.empty() ? "조회할 자료가 없습니다." : "조회가 완료되었습니다.";
    if (FEmpty > 0) {
        --FEmpty;
        rows.clear();
        code = kNoDataCode;
    }
    // Marked as a reply, so dropping, holding and doubling work as for the other queries; cutting
    // applies only to PostTr's data.
    Post(
        [this, AId, trCode, rows, preNext, preNextString, code, message] {
            if (OnReceiveFidData) OnReceiveFidData(AId, trCode, rows, preNext, preNextString, code, message);
        },
        true);
}

// ---- TR queries ----

int TKyoboCommAgent::CommRqData(const std::string& sTrCode, const std::string& sInputData, int nLength,
                                int bEncrypt, int bPublic, int nPrevNext, const std::string& sDestination,
                                const std::string& sScreenNo) {
    (void)bEncrypt, (void)bPublic, (void)sDestination, (void)sScreenNo;
    if (!LoggedInAndConnected()) return -1;
    if (const int refusal = TakeRefusal(); refusal <= 0) return refusal;
    const std::string input = sInputData.substr(0, static_cast<size_t>(std::max(0, nLength)));
    FLastInputs[sTrCode] = input;
    const int id = FNextId++;
    ++FSent;
    // The answer is computed here, before the id is returned. A reply that is held for long
    // therefore shows the exchange as it was at the request.
    AnswerTr(id, sTrCode, input, nPrevNext);
    return id;
}

std::string TKyoboCommAgent::ClockText() const {
    const int64_t t = FExchange ? FExchange->TimeOfDayNow() : 0;
    char buf[16];
    // Milliseconds since midnight become HHMMSS: 32705000 gives "090505". Without an exchange it
    // is "000000".
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", static_cast<int>(t / kMsPerHour),
                  static_cast<int>(t / kMsPerMinute % 60), static_cast<int>(t / 1000 % 60));
    return buf;
}

// The date comes from the system's Korean calendar even when the exchange runs on its own clock,
// so advancing the exchange past midnight does not change it.
std::string TKyoboCommAgent::DateText() const {
    const TKoreaWallClock c = KoreaWallClockNow();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", c.Year, c.Month, c.Day);
    return buf;
}

// Every path posts exactly one reply, either through refuse or with a filled record. Positions in
// the records are byte offsets and widths that the receiver counts on, so a field must not be
// moved or widened.
void TKyoboCommAgent::AnswerTr(int AId, const std::string& ATrCode, const std::string& AInput,
                               int APrevNext) {
    const std::string account = Field(AInput, 0, 11);
    auto refuse = [&](const std::string& ACode, const std::string& AMessage) {
        PostTr(AId, ATrCode, "", ACode, AMessage);
    };
    // Posts the refusal itself; a caller that gets false must return without posting again. The
    // password field has to be in Encrypt's form here, whereas SendOrder also takes clear text.
    auto checkPassword = [&](size_t AOffset) {
        if (!OwnAccount(account)) {
            refuse("00012", RefusalReason(TRefusal::UnknownAccount));
            return false;
        }
        if (!FExchange->CheckPassword(account, Decrypt(Field(AInput, AOffset, 32)))) {
            refuse("00006", RefusalReason(TRefusal::Password));
            return false;
        }
        return true;
    };

    // In this input the account begins at byte 1, so the account read above does not apply.
    if (ATrCode == "SAAA000Q7") {
        const std::string acc = Field(AInput, 1, 11);
        if (!OwnAccount(acc)) return refuse("00012", RefusalReason(TRefusal::UnknownAccount));
        const bool ok = FExchange->CheckPassword(acc, Decrypt(Field(AInput, 12, 32)));
        int& errors = FPwdErrors[acc];
        // Counts wrong passwords in a row per account: wrong, wrong, right gives 1, 2, 0. A wrong
        // password is not an error reply here; it comes as "N" with the count and an empty error
        // code.
        errors = ok ? 0 : errors + 1;
        TRecordWriter r(11);
        r.Text(0, 1, ok ? "Y" : "N").IntBlank(1, 10, errors);
        return PostTr(AId, ATrCode, r.Bytes(), "",
                      ok ? "정상처리 되었습니다." : RefusalReason(TRefusal::Password));
    }

    if (ATrCode == "SACA314Q1") {
        if (!checkPassword(11)) return;
        const exchange::TAccount* a = FExchange->FindAccount(account);
        int64_t evaluation = 0;
        // Holdings are valued at the last price, or the base price before a trade. One whose stock
        // the exchange does not know adds nothing.
        for (const auto& [code, h] : a->Holdings)
            if (const TStock* s = FExchange->FindStock(code)) evaluation += h.Qty * LastOf(*s);
        const int64_t orderable = FExchange->OrderableCash(account);
        TRecordWriter r(880);
        r.Text(0, 8, DateText()).Int(8, 18, a->Cash).Int(26, 18, a->Cash).Text(98, 8, DateText());
        r.Int(106, 18, a->Cash).Int(124, 18, a->Cash).Int(196, 18, a->Cash).Int(214, 18, evaluation);
        r.Int(304, 18, 0).Int(394, 18, orderable).Int(412, 18, orderable).Int(574, 18, 0);
        return PostTr(AId, ATrCode, r.Bytes(), "", "조회가 완료되었습니다.");
    }

    if (ATrCode == "SACA609Q1") {
        if (!OwnAccount(account)) return refuse("00012", RefusalReason(TRefusal::UnknownAccount));
        const exchange::TAccount* a = FExchange->FindAccount(account);
        std::vector<std::pair<std::string, int64_t>> held;
        for (const auto& [code, h] : a->Holdings)
            if (h.Qty > 0) held.emplace_back(code, h.Qty);
        // The start index is at byte 34 because the caller sends the continuation record back
        // right after the 11-byte account, and that record has the index at byte 23. It is read
        // only when APrevNext is set.
        const size_t start =
            APrevNext ? static_cast<size_t>(std::max<int64_t>(0, ToInt(Field(AInput, 34, 10)))) : 0;
        const size_t end = std::min(held.size(), start + static_cast<size_t>(FPageRows));
        // A start beyond the list gives 0 rows; the unsigned subtraction would otherwise wrap to a
        // huge count.
        const size_t rows = end > start ? end - start : 0;
        std::string data = TRecordWriter(53)
                               .Text(0, 11, account)
                               .Int(11, 19, 0)
                               .Int(30, 18, 0)
                               .Int(48, 5, static_cast<int64_t>(rows))
                               .Bytes();
        for (size_t i = start; i < end; ++i) {
            const auto& [code, qty] = held[i];
            const TStock* s = FExchange->FindStock(code);
            // Looking up creates an empty position for shares the control saw no fill of. Its
            // average price of 0 makes the next lines take the stock's base price as cost.
            const TPosition& p = FPositions[account + "|" + code];
            const int64_t last = s ? LastOf(*s) : 0;
            const int64_t avg = p.AvgPrice ? p.AvgPrice : s ? s->Base : 0;
            const int64_t cost = avg * qty, eval = last * qty;
            TRecordWriter r(618);
            r.Text(0, 11, account).Text(11, 1, "0").Text(12, 20, "현금").Text(32, 12, "A" + code);
            r.Text(44, 100, s ? s->Name : "").Num(145, 18, static_cast<double>(qty), 0).Int(163, 18, cost);
            r.Int(181, 18, qty).Int(199, 18, cost).Int(217, 18, avg).Int(235, 18, avg);
            r.Int(415, 18, s ? s->Base : 0).Int(433, 18, s ? s->Base : 0).Int(451, 18, eval);
            // Ten shares at an average of 10000 and a last price of 10500 cost 100000, are worth
            // 105000 and show 5 percent. A cost of 0 gives a rate of 0.
            r.Int(469, 18, eval - cost)
                .Num(487, 15, cost ? (eval - cost) * 100.0 / static_cast<double>(cost) : 0);
            r.Int(502, 18, 0).Num(520, 18, 0, 0).Text(556, 2, "00");
            r.Int(585, 15, FExchange->OrderableQty(account, code)).Int(600, 18, p.Realized);
            data += r.Bytes();
        }
        const bool more = end < held.size();
        // The 33-byte continuation record closes each page, unfilled on the last one. A page of
        // two rows is thus 53 + 2 * 618 + 33 = 1322 bytes long.
        TRecordWriter next(33);
        if (more)
            next.Text(0, 1, "0")
                .Text(1, 12, "A" + held[end - 1].first)
                .Text(13, 2, "00")
                .Text(15, 8, DateText())
                .Int(23, 10, static_cast<int64_t>(end));
        return PostTr(AId, ATrCode, data + next.Bytes(), "", "조회가 완료되었습니다.", more ? "2" : "0");
    }

    if (ATrCode == "SACA073Q2") {
        if (!OwnAccount(account)) return refuse("00012", RefusalReason(TRefusal::UnknownAccount));
        const bool unfilledOnly = Field(AInput, 12, 1) == "2";
        // "7" asks for the following page; the last order number already received then stands at
        // byte 38. Otherwise the listing starts from the first order.
        const int64_t after = Field(AInput, 11, 1) == "7" ? ToInt(Field(AInput, 38, 10)) : 0;
        std::vector<const TOrderLog*> list;
        for (const auto& [no, o] : FOrders) {
            // Resuming after a number works because the log is walked in ascending order, which
            // makes the last entry of a page its highest.
            if (o.Account != account || no <= after) continue;
            if (unfilledOnly) {
                const TOrder* open = FExchange->FindOrder(no);
                // Open means that the exchange still has a remainder for it; entries for
                // cancellations themselves are left out.
                if (!open || open->Remaining <= 0 || o.Kind == 4) continue;
            }
            list.push_back(&o);
        }
        // Whether more follows must be settled before the list is cut to one page.
        const bool more = list.size() > static_cast<size_t>(FPageRows);
        if (more) list.resize(static_cast<size_t>(FPageRows));
        std::string data = TRecordWriter(5).Int(0, 5, static_cast<int64_t>(list.size())).Bytes();
        for (const TOrderLog* o : list) {
            const TOrder* open = FExchange->FindOrder(o->No);
            const int64_t remaining = open ? open->Remaining : 0;
            TRecordWriter r(544);
            r.Text(0, 8, DateText()).Text(8, 1, "1").Int(9, 10, o->No).Int(19, 10, o->OrigNo);
            r.Text(29, 12, "A" + o->Code).Text(41, 100, o->Name).Int(141, 1, o->Kind).Text(142, 1, o->HogaGb);
            r.Int(143, 18, o->Qty).Int(161, 18, o->Price).Int(179, 18, o->Filled);
            // Average fill price, rounded down: two at 10000 and one at 10010 give 30010 / 3 =
            // 10003. An order without fills shows 0.
            r.Int(197, 18, o->Filled ? o->FillAmount / o->Filled : 0).Int(215, 18, o->Filled);
            r.Int(233, 18, remaining).Int(251, 1, o->Kind == 3 ? 2 : o->Kind == 4 ? 3 : 1);
            r.Text(260, 12, FUserId).Text(292, 2, "00").Text(294, 9, o->Time).Text(303, 1, "1");
            r.Text(304, 40, o->Status).Int(466, 1, o->JangTimeGb);
            r.Text(479, 40,
                   o->HogaGb == "1"                       ? "시장가"
                   : o->HogaGb == "X" || o->HogaGb == "Y" ? "최유리지정가"
                                                          : "지정가");
            r.Text(519, 11, o->Account);
            data += r.Bytes();
        }
        TRecordWriter next(42);
        // The number that the next request hands back, which makes the listing continue after this
        // order.
        if (more) next.Int(0, 10, list.back()->No);
        return PostTr(AId, ATrCode, data + next.Bytes(), "", "조회가 완료되었습니다.", more ? "2" : "0");
    }

    if (ATrCode == "SACZ118Q1") {
        if (!checkPassword(11)) return;
        int64_t buy = 0, sell = 0, realized = 0, unrealized = 0;
        for (const auto& [key, p] : FPositions) {
            // The bar belongs to the prefix; without it account "123" would also match the
            // positions of "1234".
            if (key.rfind(account + "|", 0) != 0) continue;
            buy += p.BuyAmount;
            sell += p.SellAmount;
            realized += p.Realized;
        }
        const exchange::TAccount* a = FExchange->FindAccount(account);
        // A second pass over the holdings is needed because shares without any fill may have no
        // position yet. The lookup can add one, which must not happen while the loop above walks
        // the positions.
        for (const auto& [code, h] : a->Holdings) {
            const TStock* s = FExchange->FindStock(code);
            if (!s || h.Qty <= 0) continue;
            const TPosition& p = FPositions[account + "|" + code];
            unrealized += (LastOf(*s) - (p.AvgPrice ? p.AvgPrice : s->Base)) * h.Qty;
        }
        // Proceeds minus profit is what the sold shares had cost. Sales of 105000 with a profit of
        // 5000 give 100000 and so a return of 5 percent; without sales the rate is 0.
        const int64_t soldCost = sell - realized;
        TRecordWriter r(163);
        r.Num(0, 18, static_cast<double>(buy), 0).Num(18, 18, static_cast<double>(buy), 0);
        r.Num(36, 18, static_cast<double>(sell), 0).Num(54, 18, static_cast<double>(sell), 0);
        r.Num(72, 18, static_cast<double>(realized), 0).Num(90, 18, static_cast<double>(unrealized), 0);
        r.Num(108, 18, static_cast<double>(realized), 0);
        r.Num(126, 14, soldCost > 0 ? realized * 100.0 / static_cast<double>(soldCost) : 0);
        r.Num(140, 18, 0, 0).Int(158, 5, 0);
        return PostTr(AId, ATrCode, r.Bytes(), "", "조회가 완료되었습니다.");
    }

    // An unknown query still gets a reply, so the caller does not wait in vain.
    refuse("00404", "지원하지 않는 조회입니다: " + ATrCode);
}

// ---- orders ----

int TKyoboCommAgent::SendOrder(const std::string& sScreenNo, const std::string& sAccNo,
                               const std::string& sPw, int nOrderType, const std::string& sCode, int nQty,
                               int nPrice, int nJangTimeGb, const std::string& sHogaGb, int nCondType,
                               const std::string& sOrgOrderNo, int bCredit, const std::string& sCreditType,
                               int nCreditOrderCode, const std::string& sLoanDate) {
    (void)sScreenNo, (void)bCredit, (void)sCreditType, (void)nCreditOrderCode, (void)sLoanDate;
    // From here on the return value tells only whether the order was taken for sending. Past the
    // refusals an id comes back even if the exchange says no; that answer arrives in the reply.
    if (!LoggedInAndConnected()) return -1;
    if (const int refusal = TakeRefusal(); refusal <= 0) return refusal;
    const int id = FNextId++;
    ++FSent;
    const std::string trCode = nOrderType == 3 || nOrderType == 4 ? "SACA002U1" : "SACA001U1";
    // New orders and changes differ in their reply: 146 bytes with a 20-byte order number against
    // 136 bytes with a 10-byte one. Types 3 (modify) and 4 (cancel) get the shorter form.
    const size_t width = trCode == "SACA001U1" ? 146 : 136, noWidth = trCode == "SACA001U1" ? 20 : 10;

    // The password in clear or as the control encrypts it.
    std::string password = sPw;
    // The decrypted form is used only if the text fails as it stands and the decrypted one fits.
    // When neither fits, the text goes on unchanged and the exchange gives its own refusal.
    if (OwnAccount(sAccNo) && !FExchange->CheckPassword(sAccNo, password) &&
        FExchange->CheckPassword(sAccNo, Decrypt(sPw)))
        password = Decrypt(sPw);

    // The order gets an id and a refusing reply but does not reach the exchange, so no notices
    // follow.
    if (FOverloaded > 0) {
        --FOverloaded;
        PostTr(id, trCode, "", kOverloadCode, kOverloadReason);
        return id;
    }

    // Keeps what the exchange's events do not carry, such as the price type and session, for
    // Notice to write into the order log. It has to stay filled until the collected events have
    // been worked off at the end.
    FSending = {};
    FSending.Kind = nOrderType;
    FSending.JangTimeGb = nJangTimeGb;
    FSending.HogaGb = sHogaGb;
    FSending.CondType = nCondType;
    // While this is set, OnExchange only collects. Otherwise the notices of an order filled at
    // once would be queued ahead of its reply.
    FInOrder = true;
    FOrderEvents.clear();
    TOrderResult result;
    if (!OwnAccount(sAccNo)) {
        result.Refusal = TRefusal::UnknownAccount;
    } else if (nOrderType == 3) {
        result = FExchange->Modify(sAccNo, password, ToInt(sOrgOrderNo), nPrice, nQty);
    } else if (nOrderType == 4) {
        FSending.CancelNo = 0;
        result = FExchange->Cancel(sAccNo, password, ToInt(sOrgOrderNo), nQty);
    } else if (nOrderType == 1 || nOrderType == 2) {
        TOrderRequest r;
        r.Account = sAccNo;
        r.Password = password;
        r.Code = GetShortCode(sCode);
        r.Side = nOrderType == 1 ? TSide::Sell : TSide::Buy;
        // Session 3 decides the kind before the price type is looked at.
        r.Kind = nJangTimeGb == 3                   ? TOrderKind::AfterClose
                 : sHogaGb == "1"                   ? TOrderKind::Market
                 : sHogaGb == "X" || sHogaGb == "Y" ? TOrderKind::BestPrice
                                                    : TOrderKind::Limit;
        r.Cond = nCondType == 1 || nCondType == 3   ? TOrderCond::IOC
                 : nCondType == 2 || nCondType == 4 ? TOrderCond::FOK
                                                    : TOrderCond::None;
        r.Price = nPrice;
        r.Qty = nQty;
        result = FExchange->Place(r);
    } else {
        // An unknown order type is refused here without calling the exchange.
        result.Refusal = TRefusal::Kind;
    }
    FInOrder = false;

    if (!result.Ok()) {
        char code[16];
        // Refusal codes go out with five digits, so 6 becomes "00006".
        std::snprintf(code, sizeof code, "%05d", result.Code());
        PostTr(id, trCode, "", code, result.Reason());
    } else {
        TRecordWriter r(width);
        // The fixed fields follow the order number at the same distance in both forms: the flag at
        // byte 40 or 30, the text right after it.
        r.Int(0, noWidth, result.OrderNo).Text(noWidth + 20, 1, "0");
        r.Text(noWidth + 21, 35, "주문이 접수되었습니다.");
        // A garbled reply changes only these bytes. The order stands in the exchange, and its
        // notices carry the real number.
        PostTr(id, trCode, FGarbledOrderReply ? *FGarbledOrderReply : r.Bytes(), "", "정상처리 되었습니다.");
        FGarbledOrderReply.reset();
    }
    // The cancellation's own number, then what the exchange did, after the reply.
    if (result.Ok() && nOrderType == 4) FSending.CancelNo = result.OrderNo;
    std::vector<exchange::TEvent> events;
    // Swapped into a local list, with collecting already switched off, so that OnExchange now
    // handles each event and FOrderEvents is empty for the next order.
    events.swap(FOrderEvents);
    for (const exchange::TEvent& e : events) OnExchange(e);
    // From now on events count as not belonging to a send, and Notice uses its defaults for them.
    FSending = {};
    return id;
}

// ---- the exchange's events ----

void TKyoboCommAgent::OnExchange(const exchange::TEvent& AEvent) {
    if (FInOrder) {
        FOrderEvents.push_back(AEvent);
        return;
    }
    switch (AEvent.Kind) {
        case TEventKind::Accepted:
        case TEventKind::Modified:
        case TEventKind::Filled:
        case TEventKind::Cancelled:
            Notice(AEvent);
            break;
        case TEventKind::Trade:
            // Registrations are asked first, so records are built only for data somebody wants.
            if (Registered(AEvent.Code, kRealTick))
                if (const TStock* s = FExchange->FindStock(AEvent.Code))
                    PostReal(AEvent.Code, kRealTick, TickRecord(*s, AEvent.Qty, AEvent.Price >= LastOf(*s)));
            break;
        case TEventKind::Book:
            if (Registered(AEvent.Code, kRealBook)) PostReal(AEvent.Code, kRealBook, BookRecord(AEvent.Code));
            break;
        case TEventKind::Phase: {
            const TPhase previous = FLastPhase;
            // Updated even when nobody is registered, because Closed has two meanings: after the
            // closing auction it ends the main session, after AfterSingle the single-price
            // session. Phases without a code here send nothing.
            FLastPhase = AEvent.Phase;
            std::string code, title;
            if (AEvent.Phase == TPhase::Continuous) {
                code = "A00", title = "장시작 되었습니다.";
            } else if (AEvent.Phase == TPhase::ClosingAuction) {
                code = "P25", title = "장마감 10분 전입니다.";
            } else if (AEvent.Phase == TPhase::Closed && previous == TPhase::ClosingAuction) {
                code = "P00", title = "장마감 되었습니다.";
            } else if (AEvent.Phase == TPhase::AfterSingle) {
                code = "A51", title = "시간외단일가매매가 개시되었습니다.";
            } else if (AEvent.Phase == TPhase::Closed && previous == TPhase::AfterSingle) {
                code = "A52", title = "시간외단일가매매가 종료되었습니다.";
            }
            if (!code.empty() && Registered("3", kRealMarket))
                PostReal("3", kRealMarket,
                         TRecordWriter(132).Text(0, 1, "1").Text(1, 3, code).Text(4, 128, title).Bytes());
            break;
        }
    }
}

void TKyoboCommAgent::Notice(const exchange::TEvent& AEvent) {
    // Orders of other participants end here. Since the account list is empty before a login,
    // events from that time leave no trace in the logs either.
    if (!OwnAccount(AEvent.Account)) return;
    const TStock* stock = FExchange->FindStock(AEvent.Code);
    const std::string time = ClockText() + "000";
    auto newLog = [&](int64_t ANo, int64_t AOrigNo, int AKind, int64_t AQty, int64_t APrice) -> TOrderLog& {
        TOrderLog& o = FOrders[ANo];
        o.No = ANo;
        o.OrigNo = AOrigNo;
        o.Account = AEvent.Account;
        o.Code = AEvent.Code;
        o.Name = stock ? stock->Name : "";
        o.Kind = AKind;
        o.Sell = AEvent.Side == TSide::Sell;
        o.Qty = AQty;
        o.Price = APrice;
        o.Time = time;
        // An order that did not come through SendOrder, such as one placed directly at the
        // exchange, has no sending data and is logged as price type "2" in session 1.
        o.HogaGb = FSending.Kind ? FSending.HogaGb : "2";
        o.JangTimeGb = FSending.Kind ? FSending.JangTimeGb : 1;
        o.CondType = FSending.Kind ? FSending.CondType : 0;
        return o;
    };
    switch (AEvent.Kind) {
        case TEventKind::Accepted: {
            // A market order is logged with price 0, whatever price came with the event.
            TOrderLog& o = newLog(AEvent.OrderNo, 0, AEvent.Side == TSide::Sell ? 1 : 2, AEvent.Qty,
                                  FSending.HogaGb == "1" ? 0 : AEvent.Price);
            o.Status = "접수";
            NoticeAccepted(o, "TCHODR10001", '1');
            break;
        }
        case TEventKind::Modified: {
            // A modification makes a new order with its own number that points back to the old
            // one; the old entry stays in the log with a changed status. Two notices follow,
            // acceptance first and then confirmation.
            if (auto it = FOrders.find(AEvent.OrigNo); it != FOrders.end()) it->second.Status = "정정확인";
            TOrderLog& o = newLog(AEvent.OrderNo, AEvent.OrigNo, 3, AEvent.Qty, AEvent.Price);
            o.Status = "정정확인";
            NoticeAccepted(o, "TCHODR10002", '2');
            NoticeConfirmed(o, "TTRODP11302", '2', AEvent.Qty);
            break;
        }
        case TEventKind::Cancelled: {
            auto it = FOrders.find(AEvent.OrderNo);
            // Both conditions are needed: a send of type 4 and a number from the exchange. The
            // cancellation then gets its own log entry that refers to the cancelled order.
            if (FSending.Kind == 4 && FSending.CancelNo) {
                TOrderLog& o = newLog(FSending.CancelNo, AEvent.OrderNo, 4, AEvent.Qty, AEvent.Price);
                o.Status = "취소확인";
                // The cancelled order's price type and session replace those of the cancel
                // request. The iterator is used after newLog has inserted an entry, so the log
                // must be a container whose iterators survive that.
                if (it != FOrders.end()) o.HogaGb = it->second.HogaGb, o.JangTimeGb = it->second.JangTimeGb;
                NoticeAccepted(o, "TCHODR10003", '3');
                NoticeConfirmed(o, "TTRODP11302", '3', AEvent.Qty);
            } else if (it != FOrders.end()) {
                // The exchange ended the rest itself: an IOC or FOK order, a market order's rest, the
                // session's end.
                it->second.Status = "취소확인";
                NoticeConfirmed(it->second, "TTRODP11303", '3', AEvent.Qty);
            }
            break;
        }
        case TEventKind::Filled: {
            auto it = FOrders.find(AEvent.OrderNo);
            // Fills of orders missing from the log, for example from before the login, change
            // neither the log nor the position.
            if (it == FOrders.end()) break;
            TOrderLog& o = it->second;
            o.Filled += AEvent.Qty;
            o.FillAmount += AEvent.Price * AEvent.Qty;
            o.Status = "체결";
            TPosition& p = FPositions[AEvent.Account + "|" + AEvent.Code];
            const exchange::TAccount* a = FExchange->FindAccount(AEvent.Account);
            int64_t qtyNow = 0;
            if (a)
                if (auto h = a->Holdings.find(AEvent.Code); h != a->Holdings.end()) qtyNow = h->second.Qty;
            // Cost before this fill: the known average, else the stock's base price, else the fill
            // price itself.
            const int64_t avg = p.AvgPrice ? p.AvgPrice : stock ? stock->Base : AEvent.Price;
            if (AEvent.Side == TSide::Buy) {
                const int64_t before = std::max<int64_t>(0, qtyNow - AEvent.Qty);
                // Weighted average, rounded down. Ten shares at 10000 and five bought at 10300
                // give (100000 + 51500) / 15 = 10100. The lower bound of 1 keeps the divisor from
                // being zero.
                p.AvgPrice =
                    (avg * before + AEvent.Price * AEvent.Qty) / std::max<int64_t>(1, before + AEvent.Qty);
                p.BuyAmount += AEvent.Price * AEvent.Qty;
            } else {
                // A sale does not change the average, but storing it fixes a fallback price as the
                // cost for later sales. Three shares sold at 10400 against an average of 10100 add
                // 900 to the realized profit.
                p.AvgPrice = avg;
                p.SellAmount += AEvent.Price * AEvent.Qty;
                p.Realized += (AEvent.Price - avg) * AEvent.Qty;
            }
            NoticeExecuted(o, AEvent.Price, AEvent.Qty);
            break;
        }
        default:
            break;
    }
}

void TKyoboCommAgent::NoticeAccepted(const TOrderLog& AOrder, const std::string& ATrCode, char AKind) {
    // Order notices are registered under the user id, not under a stock code; the same holds for
    // the two methods below.
    if (!Registered(FUserId, kRealAccepted)) return;
    TRecordWriter r(303);
    r.Int(0, 11, FNextId).Text(11, 11, ATrCode).Text(24, 2, Board(AOrder.JangTimeGb)).Int(36, 10, AOrder.No);
    r.Int(46, 10, AOrder.OrigNo).Text(56, 12, "A" + AOrder.Code).Text(68, 1, AOrder.Sell ? "1" : "2");
    r.Text(69, 1, std::string(1, AKind)).Text(70, 12, AOrder.Account).Int(82, 10, AOrder.Qty);
    r.Int(92, 11, AOrder.Price).Text(103, 1, AOrder.HogaGb);
    // The notices word an IOC or FOK condition as 3 or 4.
    r.Text(104, 1,
           AOrder.CondType == 1 || AOrder.CondType == 3   ? "3"
           : AOrder.CondType == 2 || AOrder.CondType == 4 ? "4"
                                                          : "0");
    r.Text(124, 2, "00").Text(185, 8, DateText()).Text(193, 9, AOrder.Time).Text(204, 12, FUserId);
    PostReal(FUserId, kRealAccepted, r.Bytes());
}

void TKyoboCommAgent::NoticeConfirmed(const TOrderLog& AOrder, const std::string& ATrCode, char AKind,
                                      int64_t AQty) {
    if (!Registered(FUserId, kRealConfirmed)) return;
    TRecordWriter r(327);
    r.Int(0, 11, FNextId).Text(11, 11, ATrCode).Text(24, 2, Board(AOrder.JangTimeGb)).Int(36, 10, AOrder.No);
    // The stock code stands here without the leading "A" that the acceptance record has, so a
    // receiver has to cope with both; GetShortCode does.
    r.Int(46, 10, AOrder.OrigNo).Text(56, 12, AOrder.Code).Text(68, 1, AOrder.Sell ? "1" : "2");
    r.Text(69, 1, std::string(1, AKind)).Text(70, 12, AOrder.Account).Int(82, 10, AQty);
    r.Int(92, 11, AOrder.Price).Text(103, 1, AOrder.HogaGb).Text(104, 1, "0").Text(124, 2, "00");
    r.Text(185, 8, DateText()).Text(193, 9, AOrder.Time).Text(204, 12, FUserId);
    // Time and quantity of the confirmation itself; the time at byte 193 is still that of the
    // order's entry.
    r.Text(262, 9, ClockText() + "000").Int(271, 10, AQty);
    PostReal(FUserId, kRealConfirmed, r.Bytes());
}

void TKyoboCommAgent::NoticeExecuted(const TOrderLog& AOrder, int64_t APrice, int64_t AQty) {
    if (!Registered(FUserId, kRealExecuted)) return;
    TRecordWriter r(282);
    r.Int(0, 11, FNextId)
        .Text(11, 11, "TTRODP11201")
        .Text(24, 2, Board(AOrder.JangTimeGb))
        .Int(36, 10, AOrder.No);
    // Byte 68 holds the sum filled so far, bytes 79 and 90 the price and quantity of this fill. An
    // order of ten filled with 4 and then 6 reports 4 and then 10, so receivers must not add up
    // the first field.
    r.Int(46, 10, AOrder.OrigNo).Text(56, 12, AOrder.Code).Int(68, 11, AOrder.Filled).Int(79, 11, APrice);
    r.Int(90, 10, AQty).Text(102, 8, DateText()).Text(110, 9, ClockText() + "000");
    r.Text(141, 1, AOrder.Sell ? "1" : "2").Text(142, 12, AOrder.Account).Text(184, 12, FUserId);
    PostReal(FUserId, kRealExecuted, r.Bytes());
}

std::string TKyoboCommAgent::TickRecord(const TStock& AStock, int64_t AQty, bool ABuy) const {
    const int64_t price = LastOf(AStock), change = price - AStock.Base;
    // Only the best level of each side is needed; an empty side goes out with price and quantity
    // 0.
    const auto asks = FExchange->Levels(AStock.Code, TSide::Sell, 1);
    const auto bids = FExchange->Levels(AStock.Code, TSide::Buy, 1);
    const int64_t ask = asks.empty() ? 0 : asks[0].Price, bid = bids.empty() ? 0 : bids[0].Price;
    const TPhase phase = FExchange->Phase();
    const char* jang = phase == TPhase::Continuous                                   ? "1"
                       : phase == TPhase::AfterClose || phase == TPhase::AfterSingle ? "2"
                                                                                     : "0";
    // Marks compare a price with the base price, not with the previous trade.
    auto mark = [&](int64_t AValue) { return std::string(1, SignMark(AValue - AStock.Base)); };
    const double rate = AStock.Base ? change * 100.0 / static_cast<double>(AStock.Base) : 0;
    TRecordWriter r(242);
    r.Text(0, 9, "A" + AStock.Code)
        .Text(9, 1, "0")
        .Text(10, 1, jang)
        .Text(11, 1, mark(price))
        .Int(12, 10, price);
    r.Text(22, 6, ClockText()).Text(28, 1, SignCode(AStock, price)).Text(29, 1, mark(price));
    // Change and rate go out without a sign, which stands in the byte before each. A base of 10000
    // and a price of 9800 give "-" with 200 and "-" with 2.
    r.Int(30, 10, change < 0 ? -change : change)
        .Text(40, 1, mark(price))
        .Num(41, 10, rate < 0 ? -rate : rate);
    r.Text(51, 1, mark(ask)).Int(52, 10, ask).Text(62, 1, mark(bid)).Int(63, 10, bid);
    r.Text(73, 1, mark(AStock.Open))
        .Int(74, 10, AStock.Open)
        .Text(84, 1, mark(AStock.High))
        .Int(85, 10, AStock.High);
    r.Text(95, 1, mark(AStock.Low)).Int(96, 10, AStock.Low).Text(106, 1, ABuy ? "+" : "-").Int(107, 12, AQty);
    r.Int(119, 12, AStock.Volume).Int(131, 18, AStock.Value);
    // Average price of the day, traded value over traded volume; before the first trade the
    // current price takes its place to avoid dividing by zero.
    const int64_t avg = AStock.Volume ? AStock.Value / AStock.Volume : price;
    r.Text(149, 1, mark(avg)).Num(150, 10, static_cast<double>(avg)).Text(160, 1, ABuy ? "2" : "5");
    r.Text(185, 1, " ").Num(186, 10, 100.0);
    r.Int(196, 12, asks.empty() ? 0 : asks[0].Qty).Int(208, 12, bids.empty() ? 0 : bids[0].Qty);
    r.Text(220, 1, " ").Num(221, 10, 0).Text(231, 1, " ").Num(232, 10, 0);
    return r.Bytes();
}

std::string TKyoboCommAgent::BookRecord(const std::string& ACode) const {
    const auto asks = FExchange->Levels(ACode, TSide::Sell, 10);
    const auto bids = FExchange->Levels(ACode, TSide::Buy, 10);
    TRecordWriter r(1090);
    r.Text(0, 9, "A" + ACode).Text(9, 6, ClockText()).Text(15, 1, "0");
    int64_t totalAsk = 0, totalBid = 0;
    for (size_t i = 0; i < 10; ++i) {
        // Ten blocks of 96 bytes start at byte 16, the third at 208. They end at 16 + 960 = 976,
        // exactly where the totals begin, so the block size and those offsets have to change
        // together.
        const size_t at = 16 + 96 * i;
        // A missing level is written as an empty one, which keeps the record at its full length
        // however thin the book is.
        const TLevel ask = i < asks.size() ? asks[i] : TLevel{};
        const TLevel bid = i < bids.size() ? bids[i] : TLevel{};
        totalAsk += ask.Qty;
        totalBid += bid.Qty;
        r.Int(at + 1, 10, ask.Price).Int(at + 11, 12, ask.Qty).Int(at + 24, 12, 0).Int(at + 36, 12, 0);
        r.Int(at + 49, 10, bid.Price).Int(at + 59, 12, bid.Qty).Int(at + 72, 12, 0).Int(at + 84, 12, 0);
    }
    const TStock* s = FExchange->FindStock(ACode);
    // The totals cover the ten levels written above, not the orders beyond them.
    r.Int(976, 12, totalAsk).Int(988, 12, totalBid).Int(1001, 12, 0).Int(1014, 12, 0);
    r.Int(1026, 12, 0).Int(1038, 12, 0).Int(1051, 12, 0).Int(1064, 12, 0).Int(1076, 12, s ? s->Volume : 0);
    r.Text(1088, 2, "00");
    return r.Bytes();
}

}  // namespace varnok::platform::kyobo
