// The Vuzizu Securities library stand-in: the exports of VuzizuAPI.h over one simulated exchange built
// from "exchange.json" in the library's folder. Messages go out on the library's own thread, one at a
// time, after the call that caused them has returned; the thread never holds the library's lock while
// the program handles a message, so the program may call back in (getters, new requests).

#include <time.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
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
constexpr int kBadValue = 110;
// The general code for a refusal. YOA_Request sends it in the error message even when Answer
// returned a more exact code such as kAccountPassword; what went wrong is then told by the text
// stored under the request id.
constexpr int kFailed = 201;
constexpr int kAccountPassword = 202;
constexpr int kUnknownAccount = 203;
constexpr int kCountLimit = 301;
constexpr int kSendFailed = 302;

// Message offsets from the start id the program gives (2024: 2026 system ... 2031 real-time).
constexpr int kSystemMsg = 2, kLoginMsg = 3, kErrorMsg = 5, kDataMsg = 6, kAutoMsg = 7;

// The two hosts YOA_Initial accepts until the "hosts" object of the configuration names others.
const char* kDefaultRealHost = "openapi.vuzizu.com";
const char* kDefaultMockHost = "mockapi.vuzizu.com";

// ---- texts ----

std::string ToUtf8(const char16_t* AText) {
    // A null text gives an empty string, so Key turns a null argument of an export into an empty
    // key.
    std::string out;
    if (!AText) return out;
    for (const char16_t* p = AText; *p; ++p) {
        uint32_t c = *p;
        // Reading p[1] is within the text because *p is not the terminator. The pair D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step skips the second
        // half. A surrogate without its partner stays as it is and is written by the three-byte
        // branch.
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
            // Four, six and six bits: 0xAC00 becomes EA B0 80.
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
        // Strips the length marker from the lead byte: the mask is 0x1F for a two-byte sequence,
        // 0x0F for three bytes and 0x07 for four.
        if (extra) c = b & (0x3F >> extra);
        ++i;
        // The check against the text's size ends a sequence that is cut off at the end of the text
        // instead of reading past it.
        for (; extra > 0 && i < AText.size(); --extra, ++i)
            c = (c << 6) | (static_cast<unsigned char>(AText[i]) & 0x3F);
        if (c >= 0x10000) {
            // The reverse of the pairing in ToUtf8: 0x1F600 less 0x10000 is 0xF600, which splits
            // into D800 + 0x3D and DC00 + 0x200.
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
    // The capacity counts char16_t units, not bytes, so an export whose size argument is in bytes
    // halves it before calling.
    if (!ABuf || ACapacity <= 0) return kBadArgument;
    const std::u16string t = ToUtf16(AText);
    // One unit is kept for the terminator: a capacity of 4 holds three characters. A longer text
    // is cut and the call still returns kOk, so the program gets no sign of the cut.
    const size_t n = std::min(t.size(), static_cast<size_t>(ACapacity - 1));
    std::memcpy(ABuf, t.data(), n * sizeof(char16_t));
    ABuf[n] = 0;
    return kOk;
}

// ---- data of requests and answers ----

struct TValue {
    // One field of a request or an answer, held as the text or the number it was set with. The
    // getters convert between the two on demand, so a field written as a number can be read as
    // text and the other way round.
    bool IsText = true;
    std::string Text;
    double Number = 0;
    // A byte the attribute getters return beside the value. Prices carry the result of SignOf
    // here, and the quantity of a trade carries its 'S' or 'B'.
    uint8_t Attr = 0;

    static TValue OfText(std::string A) { return {true, std::move(A), 0, 0}; }
    static TValue OfNumber(double A) { return {false, "", A, 0}; }
    std::string AsText() const {
        if (IsText) return Text;
        std::ostringstream s;
        // The stream's default of six digits would print 1234567 as 1.23457e+06; with 15 digits,
        // whole amounts of that length come out in full.
        s.precision(15);
        s << Number;
        return s.str();
    }
    double AsNumber() const {
        // For callers that do not tell a bad text from zero, such as the order fields. Convert
        // uses ToNumber itself because it has to report the difference.
        double v = 0;
        return ToNumber(v) ? v : 0;
    }
    // The value as a number; false for a text that is not one (an empty text is 0).
    bool ToNumber(double& AOut) const {
        if (!IsText) {
            AOut = Number;
            return std::isfinite(Number);
        }
        // Blanks around the number are allowed, other characters are not. A text of blanks alone
        // counts as empty and is therefore 0.
        size_t b = Text.find_first_not_of(' '), e = Text.find_last_not_of(' ');
        if (b == std::string::npos) {
            AOut = 0;
            return true;
        }
        const std::string t = Text.substr(b, e - b + 1);
        try {
            // stod stops at the first character it cannot use, so the count of used characters has
            // to cover the whole text: "12abc" uses 2 of 5 and is refused. When there is no number
            // at all, or it is out of range, stod throws and the catch returns false.
            size_t used = 0;
            AOut = std::stod(t, &used);
            return used == t.size() && std::isfinite(AOut);
        } catch (...) {
            return false;
        }
    }
};
using TRow = std::map<std::string, TValue>;
using TBlocks = std::map<std::string, std::vector<TRow>>;

// Keeps texts as JSON strings and numbers as JSON numbers, so a test can see which kind of setter
// the program used. Attributes are left out, and a block without rows stays as an empty array.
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

// One message on its way to the program. Post fills in Due, Release moves it into the queue, and
// Run hands it over. ReqId is 0 unless the message carries an answer, and Record and FeedData are
// used only when IsAuto is set.
struct TMessage {
    uint32_t Offset = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    Clock::time_point Due;
    int ReqId = 0;  // an answer: the request it belongs to
    std::string Dso;
    bool IsAuto = false;
    YOA_AutoRecord Record{};
    // Shared and constant, so one set of data can serve many messages and can stay readable
    // through CurrentFeed after its message is gone.
    std::shared_ptr<const TBlocks> FeedData;
};

// A fault a test has ordered. It waits in Faults until TakeFault hands it to a matching call,
// which uses it up. Besides the kinds listed below, "regist" makes the next registration of a feed
// fail.
struct TFault {
    std::string Kind;  // refuse, error, late, drop, twice (the answer comes twice), login
    // Zero leaves the choice to the call that meets the fault: kBadLogin for a login, kSendFailed
    // for a refused request, kFailed for a registration.
    int Code = 0;
    int Ms = 0;        // how late a late answer, or an error, comes
    std::string Text;  // the error text of an injected error
};

// An answer is stored under its request id before its message goes out, and it stays until
// YOA_ReleaseData or YOA_UnInitial removes it.
struct TAnswer {
    std::string Dso;
    TBlocks Data;
};

// The whole state of the library, guarded by Mu. An export locks it through TCall, changes the
// state and posts messages into Held; when the call ends, Release moves them into Queue, and the
// worker in Run delivers them to Sink. Requests go through Answer to Order or Query, while changes
// at the exchange come back through OnExchange, which keeps the journal and posts the feeds. The
// methods take no lock of their own apart from StopWorker and Run, so their callers must hold it.
class TLibrary {
  public:
    std::mutex Mu;
    std::condition_variable Cv;
    std::thread Worker;
    bool Stop = false;
    // Ordered by the time a message is due, then by MsgSeq. The sequence number keeps messages due
    // at the same moment in the order they were posted, so the first entry is the next to deliver.
    std::multimap<std::pair<Clock::time_point, uint64_t>, TMessage> Queue;
    std::vector<TMessage> Held;            // posted inside a call; released when the call returns
    std::map<std::thread::id, int> Depth;  // the exports each thread is inside of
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
    // Codes end at 1000 and request ids start at 1001, so both can share one map without meeting.
    std::map<int, std::string> ErrorTexts;  // by request id, and the texts of codes with details
    std::map<std::string, TBlocks> Inputs;  // per DSO, for the next request
    std::map<std::string, json> LastInputs;
    // Unlike Inputs, which keeps the last value of a field, the log keeps repeated settings and
    // the name of the setter's type.
    std::map<std::string, json> InputLog, LastInputLog;  // per DSO: [block, field, kind, value] in order
    std::string InfoDso;
    // Answers by request id. CurrentByDso and CurrentFeed tell which data the getters see, and Run
    // sets them just before it delivers a message, not when the data is made.
    std::map<int, TAnswer> Answers;
    std::map<std::string, int> CurrentByDso;
    std::map<std::string, std::shared_ptr<const TBlocks>> CurrentFeed;
    int LastDelivered = 0;
    int NextReqId = 1001;
    // Registered feeds, the key being feed, "|" and stock code, the value the id given out for it.
    // A feed that belongs to no stock has nothing after the bar, as in "70|".
    std::map<std::string, int> Autos;
    int RegistCalls = 0;
    uint64_t Delivered = 0;  // real-time records the program has handled
    std::deque<TFault> Faults;
    std::map<int, int> Config;
    int Timeout = 0;
    int Inits = 0;  // initialisations since the library was loaded
    std::vector<std::pair<std::string, int>> Sizes;

    // A std::thread that is still joinable when destroyed ends the process, so the worker has to
    // be stopped first.
    ~TLibrary() { StopWorker(); }

    void StartWorker() {
        // Stop is still true from the last StopWorker and would end the new thread at once.
        Stop = false;
        Worker = std::thread([this] { Run(); });
    }

    void StopWorker() {
        {
            // The caller must not hold Mu, both because it is locked here and because Run needs it
            // to wake up and leave, which the join below waits for. Setting the flag under the
            // lock keeps it from falling between Run's check of Stop and its wait.
            std::lock_guard<std::mutex> lk(Mu);
            Stop = true;
        }
        Cv.notify_all();
        // A thread cannot join itself, which is what a message handler that calls in on the
        // worker's own thread would ask for.
        if (Worker.joinable() && Worker.get_id() != std::this_thread::get_id()) Worker.join();
    }

    void Post(TMessage AMsg, int ADelayMs = 0) {
        // The delay counts from the posting, not from the end of the call. The message goes to
        // Held rather than straight to Queue, which leaves AnswerFirst free to reorder it before
        // the worker can see it.
        AMsg.Due = Clock::now() + std::chrono::milliseconds(ADelayMs);
        Held.push_back(std::move(AMsg));
    }

    // The answer just posted goes before what the request set off (an order's notices come after its
    // reply, as from the broker).
    void AnswerFirst(size_t AMark) {
        // AMark is the size of Held before the request was worked on. With at most one message
        // after it, there is nothing but the answer. With mark 0 and Held holding notice, notice,
        // answer, the answer moves to the front and the notices keep their order behind it.
        if (Held.size() <= AMark + 1) return;
        TMessage answer = std::move(Held.back());
        Held.pop_back();
        // The queue sorts by due time first, so notices must not be due before a late answer. If
        // the answer comes 500 ms late, they are put off to the same moment and follow it by
        // sequence number.
        for (size_t i = AMark; i < Held.size(); ++i) Held[i].Due = std::max(Held[i].Due, answer.Due);
        Held.insert(Held.begin() + static_cast<std::ptrdiff_t>(AMark), std::move(answer));
    }

    // Called when the outermost export returns.
    void Release() {
        if (Held.empty()) return;
        for (TMessage& m : Held) {
            const auto due = m.Due;
            // Numbers are given in the order of Held, which is what preserves the order
            // AnswerFirst has set up.
            Queue.emplace(std::make_pair(due, ++MsgSeq), std::move(m));
        }
        Held.clear();
        Cv.notify_all();
    }

    void NoteSize(const char* AExport, int ASize) {
        // Keeps the latest 64 entries, so a program that runs long without a test asking for
        // "sizes" does not make the list grow.
        if (Sizes.size() >= 64) Sizes.erase(Sizes.begin());
        Sizes.emplace_back(AExport, ASize);
    }

    // The exchange keeps Korea's hours whatever the machine's zone.
    int64_t WallTimeOfDay() const { return KoreaWallClockNow().TimeOfDay; }

    void Run() {
        // The lock is held for the whole loop except during the waits and while the program
        // handles a message.
        std::unique_lock<std::mutex> lk(Mu);
        int64_t dayBase = 0, lastTod = SystemClock && Exchange ? Exchange->TimeOfDayNow() : 0;
        while (!Stop) {
            if (SystemClock && Exchange) {
                const int64_t tod = WallTimeOfDay();
                // The wall clock gives only a time of day, which falls back at midnight, while the
                // exchange's time keeps growing. A reading below the last one is taken as a new
                // day: after 86,399,900 comes 100, and the sum with dayBase becomes 86,400,100.
                if (tod < lastTod) dayBase += kMsPerDay;
                lastTod = tod;
                // The exchange is moved forward only; when a test has already advanced it past the
                // wall clock, it waits for the clock to catch up.
                if (dayBase + tod > Exchange->Now()) {
                    Exchange->AdvanceTo(dayBase + tod);
                    AfterAdvance();
                }
            }
            // The longest sleep. With the system clock the loop has to come round every 200 ms to
            // move the exchange even when there are no messages; otherwise new messages wake it
            // through Cv.
            const auto wake = Clock::now() + std::chrono::milliseconds(SystemClock ? 200 : 1000);
            if (Queue.empty()) {
                Cv.wait_until(lk, wake);
                continue;
            }
            auto it = Queue.begin();
            if (it->first.first > Clock::now()) {
                // Sleeps until the message is due or the clock needs another look, whichever is
                // earlier, then starts over, since an earlier message may have arrived in the
                // meantime.
                Cv.wait_until(lk, std::min(wake, it->first.first));
                continue;
            }
            // Taken out of the queue before the lock is released below, because other threads may
            // change or clear the queue while the program handles the message.
            TMessage m = std::move(it->second);
            Queue.erase(it);
            YOA_HWND sink = Sink;
            // Without a receiver the message is dropped, not kept for a later one.
            if (!sink || !sink->send) continue;
            // Makes this answer the current one at the moment of its delivery. If two requests to
            // one DSO are answered in turn, the handler of the first reads the first answer even
            // though the second is already stored.
            if (m.ReqId) {
                CurrentByDso[m.Dso] = m.ReqId;
                LastDelivered = m.ReqId;
            }
            intptr_t lparam = m.LParam;
            if (m.IsAuto) {
                CurrentFeed[m.Record.szAutoID] = m.FeedData;
                // The program gets the address of the record inside the local message, so the
                // pointer is good only until the handler returns.
                lparam = reinterpret_cast<intptr_t>(&m.Record);
            }
            const uint32_t id = static_cast<uint32_t>(StartId) + m.Offset;
            // The handler may call exports, and they lock Mu, which is not recursive. What the
            // delivery needs has been copied into locals, as another thread may change Sink or
            // StartId from here on.
            lk.unlock();
            sink->send(sink->context, id, m.WParam, lparam);
            lk.lock();
            // Counted once the handler is back, so a test that sees the number rise knows the
            // program has finished with the record. The offset is tested rather than IsAuto, which
            // also counts pushed records without an address.
            if (m.Offset == kAutoMsg) ++Delivered;
        }
    }

    // ---- answers ----

    const TBlocks* DataOf(const std::string& ADsoOrFeed) const {
        // Feeds and DSOs are looked up by the same getters, with a feed's last record taking
        // precedence. The pointer leads into stored data, so it may be used only while the caller
        // holds the lock.
        if (auto f = CurrentFeed.find(ADsoOrFeed); f != CurrentFeed.end()) return f->second.get();
        auto c = CurrentByDso.find(ADsoOrFeed);
        if (c == CurrentByDso.end()) return nullptr;
        auto a = Answers.find(c->second);
        return a == Answers.end() ? nullptr : &a->second.Data;
    }

    static const TValue* Find(const TBlocks* AData, const std::string& ABlock, const std::string& AField,
                              int ARow) {
        // Missing data, block, row or field all give null, which the getters report as kNoField.
        if (!AData) return nullptr;
        auto b = AData->find(ABlock);
        if (b == AData->end() || ARow < 0 || ARow >= static_cast<int>(b->second.size())) return nullptr;
        auto f = b->second[static_cast<size_t>(ARow)].find(AField);
        return f == b->second[static_cast<size_t>(ARow)].end() ? nullptr : &f->second;
    }

    // Any block of the last answer delivered.
    const TValue* FindLoose(const std::string& AField, int ARow) const {
        // Looks at the answer delivered last, whatever its DSO, and not at feed records. The
        // blocks are tried in the order of their names, so a field present in both OutBlock1 and
        // OutBlock2 is taken from OutBlock1 as long as that block has the row.
        auto a = Answers.find(LastDelivered);
        if (a == Answers.end()) return nullptr;
        for (const auto& [block, rows] : a->second.Data)
            if (const TValue* v = Find(&a->second.Data, block, AField, ARow)) return v;
        return nullptr;
    }

    std::string Input(const TBlocks& AIn, const char* AField) const {
        // Reads row 0 of InBlock1 as text whichever setter wrote it. A field that was not set is
        // empty. Codes with leading zeros have to be set as text, because a number 1 reads as "1"
        // and does not match "01".
        const TValue* v = Find(&AIn, "InBlock1", AField, 0);
        return v ? v->AsText() : std::string();
    }

    // The answer of a request, or the refusal's code with its text.
    int Answer(const std::string& ADso, const TBlocks& AIn, TBlocks& AOut, std::string& AError) {
        // Sorts a request by its DSO: the orderable amount is answered here, orders go to Order
        // and the rest to Query. The return value is kOk with the blocks in AOut, or a code with
        // the text in AError. Messages caused by the request are posted meanwhile, before
        // YOA_Request posts the answer.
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
            // Buying on credit raises the limit to two and a half times the cash: 1,000,000 gives
            // a max_amt of 2,500,000, while margin_amt stays at the cash itself.
            const bool credit = Input(AIn, "cdt_tp") == "01";
            AOut["OutBlock1"] = {TRow{{"margin_amt", TValue::OfNumber(cash)},
                                      {"max_amt", TValue::OfNumber(credit ? cash * 2.5 : cash)}}};
            return kOk;
        }
        if (ADso == "100001" || ADso == "100002" || ADso == "100003" || ADso == "100004" ||
            ADso == "101001" || ADso == "101002")
            return Order(ADso, AIn, AOut, AError);
        return Query(ADso, AIn, AOut, AError);
    }

    // Orders: buy and sell (cash and credit alike), modification and cancellation. The trade kind
    // "01" is a limit order, "05" a market order, "12" a best-price order; the condition "01" is IOC
    // and "02" FOK.
    int Order(const std::string& ADso, const TBlocks& AIn, TBlocks& AOut, std::string& AError) {
        // Checks the account against the logged-in user, passes the order to the exchange and
        // turns its result into the reply. The password goes along to the exchange. The journal
        // entries of new and modified orders are written by OnExchange from the exchange's events;
        // only a cancellation's own entry is written here.
        const std::string acc = Input(AIn, "acnt_aid"), pwd = Input(AIn, "passwd");
        if (std::find(Accounts.begin(), Accounts.end(), acc) == Accounts.end()) {
            AError = "계좌번호가 올바르지 않습니다.";
            return kUnknownAccount;
        }
        // Fractions are cut off, and a missing or unreadable field is 0, which is then left to the
        // exchange to judge.
        auto number = [&](const char* AField) {
            const TValue* v = Find(&AIn, "InBlock1", AField, 0);
            return v ? static_cast<int64_t>(v->AsNumber()) : 0;
        };
        // Has to be set before the exchange is called, because OnExchange copies it into the
        // journal entry of a new order.
        Meta = {Input(AIn, "meme_gubun"), ADso == "101001" || ADso == "101002",
                Input(AIn, "jumun_condition")};
        TOrderResult result;
        if (ADso == "100004") {
            const int64_t orig = number("org_order_no");
            const TJournal* before = JournalOf(orig);
            // Read before Cancel, since the event of the cancellation overwrites Remaining in the
            // same entry. For an order of 10 with 4 filled this keeps the 6 that are being
            // cancelled.
            const int64_t left = before ? before->Remaining : 0;
            result = Exchange->Cancel(acc, pwd, orig);
            if (result.Ok() && before) {
                // The cancellation becomes an entry of its own, a copy of the order with its own
                // number. Its fill figures are cleared so that TodayOrders does not add the
                // original's fills a second time. The pointer stays good across insertions because
                // a std::map does not move its entries.
                TJournal j = *before;
                j.No = result.OrderNo;
                j.OrigNo = orig;
                j.ModCan = "취소";
                j.Qty = left;
                j.Filled = j.FilledValue = j.Remaining = 0;
                j.Cancelled = true;
                j.Time = Exchange->Now();
                Journal[j.No] = j;
            }
        } else if (ADso == "100003") {
            result = Exchange->Modify(acc, pwd, number("org_order_no"), number("order_price"),
                                      number("order_cnt"));
        } else {
            TOrderRequest r;
            r.Account = acc;
            r.Password = pwd;
            r.Code = Input(AIn, "jong_code");
            // The DSOs left for this branch are 100001 and 101001 for buying, 100002 and 101002
            // for selling.
            r.Side = ADso == "100001" || ADso == "101001" ? TSide::Buy : TSide::Sell;
            const std::string kind = Input(AIn, "meme_gubun"), cond = Input(AIn, "jumun_condition");
            // A trade kind not named here is treated as a limit order, an empty one included.
            r.Kind = kind == "05"   ? TOrderKind::Market
                     : kind == "12" ? TOrderKind::BestPrice
                     : kind == "71" ? TOrderKind::AfterClose
                                    : TOrderKind::Limit;
            r.Cond = cond == "01" ? TOrderCond::IOC : cond == "02" ? TOrderCond::FOK : TOrderCond::None;
            r.Price = number("order_price");
            r.Qty = number("order_cnt");
            // Set for the length of Place only. It must be cleared before other orders reach
            // OnExchange, or their entries would show this order's price.
            PlacingPrice = r.Price;
            result = Exchange->Place(r);
            PlacingPrice.reset();
        }
        if (!result.Ok()) {
            // Whatever the exchange's reason, the code is the general one, and the program learns
            // the cause from the text.
            AError = result.Reason();
            return kFailed;
        }
        AOut["OutBlock1"] = {TRow{
            {"msg", TValue::OfText("주문이 접수되었습니다. 주문번호: " + std::to_string(result.OrderNo))}}};
        return kOk;
    }

    // ---- the market as the library reports it: order journal, holdings' cost, ticks, feeds ----

    struct TMeta {
        std::string MemeGubun;  // "01" limit, "05" market, "12" best price
        bool Credit = false;
        std::string Cond;
    };
    struct TJournal {
        // An order as it is listed to the program. Modifications and cancellations have entries of
        // their own, tied by OrigNo to the order they change. FilledValue sums price times
        // quantity over the fills, so dividing it by Filled gives the average price. Remaining is
        // what is still open.
        int64_t No = 0, OrigNo = 0;
        std::string Account, Code;
        TSide Side = TSide::Buy;
        TMeta Meta;
        std::string ModCan;  // "", "정정", "취소"
        int64_t Price = 0, Qty = 0, Filled = 0, FilledValue = 0, Remaining = 0;
        bool Cancelled = false;
        int64_t Time = 0;
    };
    struct TFill {
        // One execution of an own order with its costs, the basis of the trade history and of the
        // day's profit.
        std::string Account, Code;
        TSide Side = TSide::Buy;
        int64_t Price = 0, Qty = 0, Fee = 0, Tax = 0;
        bool Credit = false;
    };
    struct TTick {
        // One trade of a stock. The sign is 'S' when the buy order was the newer of the two and
        // 'B' when the sell order was.
        int64_t Time = 0, Price = 0, Qty = 0;
        char Sign = 'S';
    };
    struct TCodeStats {
        // The latest trades with the newest in front, at most 20 of them.
        std::deque<TTick> Ticks;
        // Volumes since the exchange was loaded, split by the side that made the trade: 'S' trades
        // count as bought and 'B' trades as sold.
        int64_t BuyVol = 0, SellVol = 0;
        // The quantity at each book level as BookRows last reported it, from which it works out
        // the changes.
        std::vector<int64_t> PrevSell, PrevBuy;
    };
    struct TSeedNews {
        // At is compared with the exchange's time, and Sent keeps an item from going out twice.
        int64_t At = 0;
        std::string Code, Title, Press;
        int Kind = 1;
        bool Sent = false;
    };

    TMeta Meta;
    // The price a new order named while the exchange takes it: the journal keeps what was ordered (0
    // for a market order), not the price the exchange works it at.
    std::optional<int64_t> PlacingPrice;
    std::map<int64_t, TJournal> Journal;
    std::vector<TFill> Fills;
    std::map<std::string, double> BookCost;  // account|code -> cost of the shares held
    std::map<std::string, double> Realized;  // account -> profit of today's sells
    std::map<std::string, TCodeStats> Stats;
    std::vector<TSeedNews> SeedNews;
    // The order number of the latest fill on each side, whoever's order it was. TradeFeed compares
    // the two to tell which side made a trade, so the fills of a trade have to be reported before
    // the trade itself.
    int64_t LastBuyFill = 0, LastSellFill = 0;
    struct TCorrupt {
        // A change a test makes to the next answer of a DSO: one field of one row gets Value, or
        // is removed when Value is null.
        std::string Dso, Block, Field;
        int Row = 0;
        json Value;
    };
    std::deque<TCorrupt> Corrupts;

    // Short forms for the many tables below: N makes a number with its attribute, T a text.
    static TValue N(double A, uint8_t AAttr = 0) {
        TValue v = TValue::OfNumber(A);
        v.Attr = AAttr;
        return v;
    }
    static TValue T(const std::string& A) { return TValue::OfText(A); }

    // True for an account the exchange knows, whether or not its user is logged in. OwnAccount is
    // the stricter test, which also asks for the account to belong to the current login.
    bool OwnAccountNo(const std::string& A) const { return Exchange && Exchange->FindAccount(A) != nullptr; }

    std::string StockText(const std::string& ACode) const {
        const TStock* s = Exchange ? Exchange->FindStock(ACode) : nullptr;
        return ACode + "/" + (s ? s->Name : std::string());
    }
    static std::string Hms(int64_t AMs) {
        // Brings a time into one day even when it is negative or days ahead: 34,200,000 is 34,200
        // seconds and prints as 093000, and a day later it prints the same. -1,000 becomes 235959.
        const int64_t t = ((AMs % kMsPerDay) + kMsPerDay) % kMsPerDay / 1000;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", static_cast<int>(t / 3600),
                      static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
        return buf;
    }
    static std::string WallDate() {
        const TKoreaWallClock c = KoreaWallClockNow();
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", c.Year, c.Month, c.Day);
        return buf;
    }
    // 1 upper limit, 2 up, 3 unchanged, 4 lower limit, 5 down.
    static uint8_t SignOf(const TStock& S, int64_t APrice) {
        // No price counts as unchanged. The limits are tested before the comparison with the base,
        // because a price at the upper limit is also above the base. With base 10,000 and limits
        // 13,000 and 7,000, a price of 13,000 gives 1, 10,100 gives 2 and 7,000 gives 4.
        if (APrice <= 0) return 3;
        if (APrice >= S.Upper) return 1;
        if (APrice <= S.Lower) return 4;
        return APrice > S.Base ? 2 : APrice < S.Base ? 5 : 3;
    }
    static double Rate(int64_t AChange, int64_t ABase) {
        // A percentage rounded to two places: a change of 150 on 9,900 is 151.5 hundredths of a
        // percent, rounded to 152 and returned as 1.52. A base of 0 gives 0 instead of a division
        // by zero.
        return ABase ? std::round(AChange * 10000.0 / static_cast<double>(ABase)) / 100.0 : 0;
    }
    // 0.015 percent with the fraction of a won cut off: 1,000,000 costs 150.
    static int64_t Fee(int64_t AValue) { return AValue * 15 / 100000; }
    // 0.18 percent, on sells alone: 1,000,000 costs 1,800.
    static int64_t Tax(TSide ASide, int64_t AValue) { return ASide == TSide::Sell ? AValue * 18 / 10000 : 0; }

    static const char* KindWord(const std::string& AMeme) {
        if (AMeme == "05") return "시장가";
        if (AMeme == "12") return "최유리지정가";
        return "보통";
    }
    static const char* SideWord(TSide A) { return A == TSide::Buy ? "매수" : "매도"; }
    static std::string Colored(TSide A, int64_t AValue) {
        // The number follows a marker in double braces that depends on the side, so the program
        // has to strip the marker before reading the quantity. The plain number is in
        // contract_cnt_hide.
        return std::string(A == TSide::Buy ? "{{FF000000}}" : "{{0000FF00}}") + std::to_string(AValue);
    }

    double& Cost(const std::string& AAccount, const std::string& ACode, int64_t AQtyBefore) {
        // The cost of all shares of a stock in an account, returned by reference so that OwnFill
        // can change it. AQtyBefore matters at the first use only, and must be the quantity before
        // the fill being booked: 10 shares with a base price of 5,000 start at 50,000.
        const std::string key = AAccount + "|" + ACode;
        auto it = BookCost.find(key);
        if (it == BookCost.end()) {
            // Shares held from before: at the day's base price.
            const TStock* s = Exchange->FindStock(ACode);
            it = BookCost.emplace(key, static_cast<double>(AQtyBefore) * (s ? s->Base : 0)).first;
        }
        return it->second;
    }

    bool Registered(const std::string& AFeed, const std::string& ACode) const {
        // The key has to be built exactly as YOA_RegistAuto builds it; a feed without a stock is
        // asked for with an empty code.
        return Autos.count(AFeed + "|" + ACode) > 0;
    }

    void PostFeed(const std::string& AFeed, TBlocks AData) {
        TMessage m{kAutoMsg, 0, 0};
        m.IsAuto = true;
        // snprintf cuts an overlong feed id to the record's field and still terminates it.
        std::snprintf(m.Record.szAutoID, sizeof m.Record.szAutoID, "%s", AFeed.c_str());
        m.FeedData = std::make_shared<const TBlocks>(std::move(AData));
        Post(std::move(m));
    }

    // Every change the exchange reports, as the library's feeds and journal see it.
    void OnExchange(const TEvent& E) {
        // Orders on accounts the exchange does not know still move the book and the trades, but
        // leave nothing in the journal and send no order notices.
        const bool own = !E.Account.empty() && OwnAccountNo(E.Account);
        switch (E.Kind) {
            case TEventKind::Accepted:
            case TEventKind::Modified:
                if (own) {
                    // Creates the entry under the order's number, so it exists before the first
                    // fill looks for it.
                    TJournal& j = Journal[E.OrderNo];
                    j.No = E.OrderNo;
                    j.OrigNo = E.OrigNo;
                    j.Account = E.Account;
                    j.Code = E.Code;
                    j.Side = E.Side;
                    // A modification keeps the kind of money of the order it changes.
                    auto orig = E.OrigNo ? Journal.find(E.OrigNo) : Journal.end();
                    j.Meta = orig != Journal.end() ? orig->second.Meta : Meta;
                    j.ModCan = E.OrigNo ? "정정" : "";
                    // PlacingPrice holds during Order's call of Place. Modifications, and orders
                    // entered through the test control, take the price from the event.
                    j.Price = !E.OrigNo && PlacingPrice ? *PlacingPrice : E.Price;
                    j.Qty = E.Qty;
                    j.Remaining = E.Remaining;
                    j.Time = E.Time;
                    // The modified quantity moves to the new order: of 10 open shares, a
                    // modification of 4 leaves 6 with the original. It does not fall below zero.
                    if (E.OrigNo)
                        if (auto o = Journal.find(E.OrigNo); o != Journal.end())
                            o->second.Remaining = std::max<int64_t>(0, o->second.Remaining - E.Qty);
                    // The notice's kind is 'M' or 'm' for a modified buy or sell and '1' or '2'
                    // for a new one. Fill price and quantity are 0, as nothing has been traded or
                    // withdrawn.
                    OwnOrderFeed(
                        j, E.OrigNo ? (E.Side == TSide::Buy ? 'M' : 'm') : (E.Side == TSide::Buy ? '1' : '2'),
                        0, 0);
                }
                break;
            case TEventKind::Filled:
                (E.Side == TSide::Buy ? LastBuyFill : LastSellFill) = E.OrderNo;
                if (own) OwnFill(E);
                break;
            case TEventKind::Cancelled:
                if (own) {
                    auto it = Journal.find(E.OrderNo);
                    if (it != Journal.end()) {
                        // An order counts as cancelled once nothing of it is left open; a part
                        // that was cancelled lowers Remaining and no more.
                        it->second.Remaining = E.Remaining;
                        if (E.Remaining == 0) it->second.Cancelled = true;
                        OwnOrderFeed(it->second, E.Side == TSide::Buy ? 'C' : 'c', 0, E.Qty);
                    }
                    // A cancellation can free reserved cash or shares, so the account feed is told
                    // as well, even if the order had no journal entry.
                    AccountFeed(E.Account);
                }
                break;
            case TEventKind::Trade:
                TradeFeed(E);
                break;
            case TEventKind::Book:
                BookFeed(E.Code);
                break;
            case TEventKind::Phase:
                PhaseFeed(E.Phase);
                break;
        }
    }

    void OwnFill(const TEvent& E) {
        // Books a fill in four places: the order's journal entry, the cost of the shares, the
        // realized profit after a sell, and the list of fills. The order notice and the account
        // notice follow, once the figures they stand for are up to date.
        auto it = Journal.find(E.OrderNo);
        if (it == Journal.end()) return;
        TJournal& j = it->second;
        const int64_t value = E.Price * E.Qty;
        j.Filled += E.Qty;
        j.FilledValue += value;
        j.Remaining = E.Remaining;
        // The holdings as the exchange has them after the fill, which is why the quantity before
        // it is found by taking E.Qty off for a buy and adding it for a sell. A position that is
        // gone after selling out counts as 0.
        const int64_t held = Exchange->FindAccount(E.Account)->Holdings.count(E.Code)
                                 ? Exchange->FindAccount(E.Account)->Holdings.at(E.Code).Qty
                                 : 0;
        TFill f{E.Account, E.Code, E.Side, E.Price, E.Qty, Fee(value), Tax(E.Side, value), j.Meta.Credit};
        if (E.Side == TSide::Buy) {
            // With 10 shares costing 50,000, buying 5 at 5,200 leaves 15 held; the quantity before
            // was 10, and the cost rises to 76,000. The fee is not part of the cost.
            Cost(E.Account, E.Code, held - E.Qty) += static_cast<double>(value);
        } else {
            double& cost = Cost(E.Account, E.Code, held + E.Qty);
            // Shares leave at the average cost. Selling 3 of those 15 at 5,300 brings 15,900 and
            // takes 15,200 off the cost, leaving 60,800. After a fee of 2 and a tax of 28, the
            // realized profit is 670.
            const double avg = held + E.Qty > 0 ? cost / static_cast<double>(held + E.Qty) : 0;
            cost -= avg * static_cast<double>(E.Qty);
            Realized[E.Account] += static_cast<double>(value) - avg * static_cast<double>(E.Qty) -
                                   static_cast<double>(f.Fee + f.Tax);
        }
        // Added before the notice is built, because the notice uses the length of this list as the
        // number of the fill.
        Fills.push_back(f);
        OwnOrderFeed(j, E.Side == TSide::Buy ? '4' : '8', E.Price, E.Qty);
        AccountFeed(E.Account);
    }

    void OwnOrderFeed(const TJournal& J, char AKind, int64_t AFillPrice, int64_t AQty) {
        // The order feed is registered for the whole login, so its key has no stock code.
        if (!Registered("70", "")) return;
        const TStock* s = Exchange->FindStock(J.Code);
        // A fill price other than 0 makes this a fill notice: the quantity then goes into cheqty,
        // otherwise into corqty. AKind travels as the number of its character, so '4' arrives as
        // 52. The time appears as text and again as a number, where 093000 becomes 93000.
        TRow r{{"jijumno", T("001")},
               {"market", T(s && s->Market == 2 ? "2" : "1")},
               {"jang", T("1")},
               {"op_id", T(UserId)},
               {"custseq", T(J.Account)},
               {"stkcode", T(StockText(J.Code))},
               {"stkname", T(s ? s->Name : "")},
               {"bpip", T("")},
               {"trtime2", T(Hms(Exchange->Now()))},
               {"price", T(std::to_string(J.Price))},
               {"ordno", N(static_cast<double>(J.No))},
               {"cheno", N(AFillPrice ? static_cast<double>(Fills.size()) : 0)},
               {"origno", N(static_cast<double>(J.OrigNo))},
               {"jumunuv", N(static_cast<double>(J.Price))},
               {"jumunqty", N(static_cast<double>(J.Qty))},
               {"corqty", N(static_cast<double>(AFillPrice ? 0 : AQty))},
               {"cheuv", N(static_cast<double>(AFillPrice))},
               {"cheqty", N(static_cast<double>(AFillPrice ? AQty : 0))},
               {"chesum", N(static_cast<double>(J.Filled))},
               {"trtime", N(std::stod(Hms(Exchange->Now())))},
               {"gubun48", N(static_cast<double>(static_cast<unsigned char>(AKind)))}};
        PostFeed("70", {{"OutBlock1", {r}}});
    }

    void AccountFeed(const std::string& AAccount) {
        // Says only that something in the account changed; the record has no figures, so the
        // program has to query for them.
        if (!Registered("74", "")) return;
        PostFeed("74", {{"OutBlock1", {TRow{{"custseq", T(AAccount)}, {"gubun", T("1")}}}}});
    }

    bool AfterHours() const {
        // Decides between the regular feeds 11 and 12 and their after-hours counterparts 31 and
        // 32.
        const TPhase p = Exchange->Phase();
        return p == TPhase::AfterClose || p == TPhase::AfterSingle;
    }

    void TradeFeed(const TEvent& E) {
        const TStock* s = Exchange->FindStock(E.Code);
        if (!s) return;
        // The newer of the two orders met the older one: it made the trade.
        const char sign = LastBuyFill > LastSellFill ? 'S' : 'B';
        TCodeStats& st = Stats[E.Code];
        // Ticks and volumes are noted before the check for a registration, because PriceTable and
        // BookWithTicks show them even when nobody listens to the feed.
        st.Ticks.push_front({E.Time, E.Price, E.Qty, sign});
        if (st.Ticks.size() > 20) st.Ticks.pop_back();
        (sign == 'S' ? st.BuyVol : st.SellVol) += E.Qty;
        const std::string feed = AfterHours() ? "31" : "11";
        if (!Registered(feed, E.Code)) return;
        // One level a side is the best price; an empty side is sent as 0.
        const auto bid = Exchange->Levels(E.Code, TSide::Buy, 1),
                   ask = Exchange->Levels(E.Code, TSide::Sell, 1);
        const int64_t change = s->Last - s->Base;
        // The attribute of a price is its SignOf, and that of nowvol is the side that made the
        // trade. The field money is in whole millions, so 123,456,789 is sent as 123. The strength
        // chegyulrate is bought against sold volume in percent, 300 to 200 giving 150, and stays 0
        // until something has been sold.
        TRow r{{"jongcode", T(E.Code)},
               {"curjuka", N(static_cast<double>(s->Last), SignOf(*s, s->Last))},
               {"startjuka", N(static_cast<double>(s->Open), SignOf(*s, s->Open))},
               {"highjuka", N(static_cast<double>(s->High), SignOf(*s, s->High))},
               {"lowjuka", N(static_cast<double>(s->Low), SignOf(*s, s->Low))},
               {"medohoka", N(ask.empty() ? 0 : static_cast<double>(ask[0].Price))},
               {"mesuhoka", N(bid.empty() ? 0 : static_cast<double>(bid[0].Price))},
               {"debi", N(static_cast<double>(change))},
               {"nowvol", N(static_cast<double>(E.Qty), static_cast<uint8_t>(sign))},
               {"nowmoney", N(static_cast<double>(E.Price * E.Qty))},
               {"mesusumvolume", N(static_cast<double>(st.BuyVol))},
               {"medosumvolume", N(static_cast<double>(st.SellVol))},
               {"upjuka", N(static_cast<double>(s->Upper), 1)},
               {"downjuka", N(static_cast<double>(s->Lower), 4)},
               {"volume", N(static_cast<double>(s->Volume))},
               {"money", N(static_cast<double>(s->Value / 1000000))},
               {"siserate", N(0)},
               {"befminvol", N(0)},
               {"befmindebi", N(0)},
               {"debirate", N(Rate(change, s->Base))},
               {"startdebirate", N(Rate(s->Open - s->Base, s->Base))},
               {"highdebirate", N(Rate(s->High - s->Base, s->Base))},
               {"lowdebirate", N(Rate(s->Low - s->Base, s->Base))},
               {"chegyulrate", N(st.SellVol ? std::round(st.BuyVol * 10000.0 / st.SellVol) / 100.0 : 0)},
               {"time2", T(Hms(E.Time))},
               {"hightime", T("")},
               {"lowtime", T("")},
               {"jang", T(MarketText(s->Market))},
               {"sisegubun", T("0")},
               {"updowngubun", T(std::to_string(SignOf(*s, s->Last)))},
               {"sisesec", T("")},
               {"updownflag", T("")}};
        PostFeed(feed, {{"OutBlock1", {r}}});
    }

    // Ten levels a side in the library's rows.
    std::vector<TRow> BookRows(const std::string& ACode, bool AWithChange) {
        const TStock* s = Exchange->FindStock(ACode);
        const auto sells = Exchange->Levels(ACode, TSide::Sell, 10),
                   buys = Exchange->Levels(ACode, TSide::Buy, 10);
        TCodeStats& st = Stats[ACode];
        // A stock seen for the first time gets ten zeros a side; later calls leave the stored
        // quantities as they are.
        st.PrevSell.resize(10);
        st.PrevBuy.resize(10);
        std::vector<TRow> rows;
        for (size_t i = 0; i < 10; ++i) {
            // A level the book does not have is sent with price and quantity 0, so the program
            // gets ten rows in either case.
            const TLevel sl = i < sells.size() ? sells[i] : TLevel{};
            const TLevel bl = i < buys.size() ? buys[i] : TLevel{};
            TRow r{{"medohoka", N(static_cast<double>(sl.Price), s ? SignOf(*s, sl.Price) : 0)},
                   {"medovol", N(static_cast<double>(sl.Qty))},
                   {"mesuhoka", N(static_cast<double>(bl.Price), s ? SignOf(*s, bl.Price) : 0)},
                   {"mesuvol", N(static_cast<double>(bl.Qty))}};
            // The query's book is the base of the first real-time changes, so that they are not the
            // whole quantities.
            if (AWithChange) {
                // The change is by position in the book, not by price: 150 shares at the first
                // level after 120 give 30, even if the best price has moved in between.
                r["medodebi"] = N(static_cast<double>(sl.Qty - st.PrevSell[i]));
                r["mesudebi"] = N(static_cast<double>(bl.Qty - st.PrevBuy[i]));
            }
            // Stored by queries and feeds alike, so the next change is measured from what the
            // program was last shown.
            st.PrevSell[i] = sl.Qty;
            st.PrevBuy[i] = bl.Qty;
            rows.push_back(std::move(r));
        }
        return rows;
    }

    std::pair<int64_t, int64_t> Totals(const std::string& ACode) const {
        int64_t sell = 0, buy = 0;
        // Sums the same ten levels a side that BookRows lists, so the totals agree with the rows.
        for (const TLevel& l : Exchange->Levels(ACode, TSide::Sell, 10)) sell += l.Qty;
        for (const TLevel& l : Exchange->Levels(ACode, TSide::Buy, 10)) buy += l.Qty;
        return {sell, buy};
    }

    int DongsiOf() const {
        const TPhase p = Exchange->Phase();
        // 1 in the phases where orders are gathered for a single price, 0 otherwise.
        return p == TPhase::BeforeOpen || p == TPhase::ClosingAuction || p == TPhase::AfterSingle ? 1 : 0;
    }

    void BookFeed(const std::string& ACode) {
        const std::string feed = AfterHours() ? "32" : "12";
        // Returning here also leaves the stored quantities untouched, so the first change after a
        // registration covers everything since the book was last reported.
        if (!Registered(feed, ACode)) return;
        const auto [sell, buy] = Totals(ACode);
        // The totals go out in a block of their own beside the ten levels, the difference being
        // buy less sell. Totals of the after-hours book and expected prices are sent as 0.
        TRow head{{"time", T(Hms(Exchange->Now()))},
                  {"medotot", N(static_cast<double>(sell))},
                  {"mesutot", N(static_cast<double>(buy))},
                  {"medototto", N(0)},
                  {"mesutotto", N(0)},
                  {"diffmesumedo", N(static_cast<double>(buy - sell))},
                  {"medodebitot", N(0)},
                  {"mesudebitot", N(0)},
                  {"dongsigubun", N(DongsiOf())},
                  {"expectjuka", N(0)},
                  {"expectvol", N(0)},
                  {"expectdebi", N(0)},
                  {"expectrate", N(0)}};
        PostFeed(feed, {{"OutBlock1", {TRow{{"jongcode", T(ACode)}, {"vigubun", N(0)}}}},
                        {"OutBlock2", BookRows(ACode, true)},
                        {"OutBlock3", {head}}});
    }

    void NoticeFeed(int AId, const std::string& AType, const std::string& AMsg, const std::string& AFill2,
                    int AFill1) {
        // Market phases and news share this feed, told apart by the id and type fields. Date and
        // time are sent as numbers, so leading zeros are lost.
        if (!Registered("78", "")) return;
        TRow r{{"fill1", N(AFill1)},
               {"id", N(AId)},
               {"type", T(AType)},
               {"msg", T(AMsg)},
               {"date", N(std::stod(WallDate()))},
               {"time", N(std::stod(Hms(Exchange->Now())))},
               {"fill2", T(AFill2)}};
        PostFeed("78", {{"OutBlock1", {r}}});
    }

    void PhaseFeed(TPhase APhase) {
        const char* text = "";
        switch (APhase) {
            case TPhase::BeforeOpen:
                text = "장개시전 호가접수 시작";
                break;
            case TPhase::Continuous:
                text = "정규장 장시작";
                break;
            case TPhase::ClosingAuction:
                text = "장마감 단일가격 호가접수 시작";
                break;
            case TPhase::Closed:
                // The exchange reports Closed more than once a day. Before 15:40 it means the end
                // of the regular session, later the end of after-hours trading.
                text = Exchange->TimeOfDayNow() < TimeOfDay(15, 40) ? "정규장 장종료" : "시간외 매매 종료";
                break;
            case TPhase::AfterClose:
                text = "시간외 종가매매 시작";
                break;
            case TPhase::AfterSingle:
                text = "시간외 단일가매매 시작";
                break;
        }
        NoticeFeed(6, "100000000000", text, "", 0);
    }

    // Seeded news whose time has come.
    void SendDueNews() {
        if (!Exchange) return;
        for (TSeedNews& n : SeedNews) {
            // An item that comes due is marked as sent before the feed checks for a registration,
            // so news due while the program is not registered is not sent later.
            if (n.Sent || n.At > Exchange->Now()) continue;
            n.Sent = true;
            // The type is six zeros and the stock code, the same form Query accepts for the daily
            // chart.
            NoticeFeed(n.Kind, "000000" + n.Code, n.Title, n.Press, 1);
        }
    }

    void AfterAdvance() {
        // For the worker, which moves the clock outside an export. The messages caused by that sit
        // in Held and would stay there until the next export returned, so they are released here.
        SendDueNews();
        Release();
    }

    void ApplyCorruption(const std::string& ADso, TBlocks& AOut) {
        for (auto it = Corrupts.begin(); it != Corrupts.end(); ++it) {
            if (it->Dso != ADso) continue;
            // A block, row or field the answer lacks is created, so a test can add data as well as
            // spoil it.
            auto& rows = AOut[it->Block];
            if (rows.size() <= static_cast<size_t>(it->Row)) rows.resize(static_cast<size_t>(it->Row) + 1);
            TRow& row = rows[static_cast<size_t>(it->Row)];
            if (it->Value.is_null())
                row.erase(it->Field);
            else
                row[it->Field] = ValueOf(it->Value);
            // Each entry serves one answer. Returning right after the erase leaves further entries
            // for the same DSO to later answers, and the iterator is no longer usable anyway.
            Corrupts.erase(it);
            return;
        }
    }

    // A value from a test's JSON: a text, a number, or {"v": value, "a": attribute}.
    static TValue ValueOf(const json& J) {
        if (J.is_object()) {
            // The inner value is read by the same rules, then gets the attribute: {"v": 100, "a":
            // 2} becomes the number 100 with attribute 2.
            TValue v = ValueOf(J.value("v", json()));
            v.Attr = static_cast<uint8_t>(J.value("a", 0));
            return v;
        }
        if (J.is_string()) return T(J.get<std::string>());
        if (J.is_number()) return N(J.get<double>());
        // Null, true, false and arrays end up as an empty text.
        return T("");
    }
    static TBlocks BlocksOf(const json& J) {
        TBlocks out;
        if (!J.is_object()) return out;
        for (auto b = J.begin(); b != J.end(); ++b) {
            // The block is created before its content is checked, so a block that is not an array
            // still exists, with no rows.
            auto& rows = out[b.key()];
            if (!b->is_array()) continue;
            for (const json& r : *b) {
                TRow row;
                if (r.is_object())
                    for (auto f = r.begin(); f != r.end(); ++f) row[f.key()] = ValueOf(*f);
                rows.push_back(std::move(row));
            }
        }
        return out;
    }

    // ---- queries ----

    int CheckAccount(const TBlocks& AIn, bool APassword, std::string& AError) const {
        // Tests the account before the password, so a wrong account is reported as such whatever
        // password came with it.
        const std::string acc = Input(AIn, "acnt_aid");
        if (!OwnAccount(acc)) {
            AError = "계좌번호가 올바르지 않습니다.";
            return kUnknownAccount;
        }
        if (APassword && !Exchange->CheckPassword(acc, Input(AIn, "passwd"))) {
            AError = "계좌 비밀번호가 일치하지 않습니다.";
            return kAccountPassword;
        }
        return kOk;
    }

    int Query(const std::string& ADso, const TBlocks& AIn, TBlocks& AOut, std::string& AError) {
        // Services that are known but have nothing to tell. They succeed with no blocks, so the
        // program gets a normal answer whose row counts are 0, unlike an unknown DSO, which is
        // refused.
        static const std::vector<std::string> empty = {"301004", "313001", "306107", "311003", "701001",
                                                       "325001", "308005", "336200", "336203"};
        if (std::find(empty.begin(), empty.end(), ADso) != empty.end()) return kOk;
        const std::string acc = Input(AIn, "acnt_aid");
        if (ADso == "202021" || ADso == "210006" || ADso == "210016" || ADso == "201001" ||
            ADso == "205020" || ADso == "201007") {
            // The holdings and the trade history are asked for without the password.
            const bool password = ADso != "201007" && ADso != "202021";
            // The account queries below rely on this check: they use the account without testing
            // for null.
            if (const int code = CheckAccount(AIn, password, AError); code != kOk) return code;
        }
        if (ADso == "202021") return Holdings(acc, AOut);
        if (ADso == "210006") return Unfilled(acc, AOut);
        if (ADso == "210016" || ADso == "201001")
            return TodayOrders(ADso, acc, Input(AIn, "jong_code"), AOut);
        if (ADso == "201007") return TradeHistory(acc, Input(AIn, "jong_code"), AOut);
        if (ADso == "205020") return Profit(acc, AOut);
        if (ADso == "300001" || ADso == "300002" || ADso == "300008") {
            const TStock* s = Exchange->FindStock(Input(AIn, "jongcode"));
            if (!s) {
                AError = "종목코드가 올바르지 않습니다.";
                return kNoStock;
            }
            return ADso == "300008"   ? PriceTable(*s, AOut)
                   : ADso == "300002" ? BookWithTicks(*s, AOut)
                                      : Price(*s, AOut);
        }
        if (ADso == "309002") return Quotes(Input(AIn, "jongcodelist"), AOut);
        if (ADso == "401001") {
            std::string code = Input(AIn, "jongcode");
            // Takes off the six zeros in front of a code as news carries it: "000000123456"
            // becomes "123456", while a plain six-character code is left alone.
            if (code.size() > 6 && code.rfind("000000", 0) == 0) code = code.substr(6);
            const TStock* s = Exchange->FindStock(code);
            if (!s) {
                AError = "종목코드가 올바르지 않습니다.";
                return kNoStock;
            }
            // Without a readcount the count is 0 and the chart comes back with no candles.
            const TValue* count = Find(&AIn, "InBlock1", "readcount", 0);
            return DailyChart(*s, Input(AIn, "enddate"), count ? static_cast<int>(count->AsNumber()) : 0,
                              AOut);
        }
        AError = "지원하지 않는 서비스입니다: " + ADso;
        // Makes YOA_Request fail at once, without a request id and without a message.
        return kUnknownDso;
    }

    int Holdings(const std::string& AAcc, TBlocks& AOut) {
        const TAccount* a = Exchange->FindAccount(AAcc);
        double book = 0, eval = 0;
        std::vector<TRow> rows, names;
        for (const auto& [code, h] : a->Holdings) {
            // Positions that are empty, and stocks the exchange does not list, appear neither in
            // the rows nor in the totals.
            if (h.Qty <= 0) continue;
            const TStock* s = Exchange->FindStock(code);
            if (!s) continue;
            // Cost starts a position the library has not seen traded at the day's base price, so
            // its profit at first equals the day's change.
            const double cost = Cost(AAcc, code, h.Qty), value = static_cast<double>(s->Last * h.Qty);
            const double avg = cost / static_cast<double>(h.Qty), pl = value - cost;
            book += cost;
            eval += value;
            const int64_t change = s->Last - s->Base;
            // The quantity that can be sold leaves out the shares reserved by the exchange. As an
            // example of the rate, 15 shares costing 76,000 at a last price of 5,200 are worth
            // 78,000; the gain of 2,000 is 263.2 hundredths of a percent, shown as 2.63.
            rows.push_back({{"jangbu_price", N(std::round(avg))},
                            {"curju_price", N(static_cast<double>(s->Last))},
                            {"debi", N(static_cast<double>(change))},
                            {"debirate", N(Rate(change, s->Base))},
                            {"cur_qty_cnt", N(static_cast<double>(h.Qty))},
                            {"medo_cnt", N(static_cast<double>(h.Qty - h.Reserved))},
                            {"cur_book_amt", N(std::round(cost))},
                            {"curprice_amt", N(value)},
                            {"evalprofit_amt", N(std::round(pl))},
                            {"profit_rate", N(cost > 0 ? std::round(pl * 10000 / cost) / 100 : 0)},
                            {"m_gubun", T("현금")},
                            {"fee_amt", N(0)},
                            {"tax_amt", N(0)},
                            {"jgo_ratio", N(0)},
                            {"fee_rate", N(0.015)},
                            {"tax_rate1", N(0.18)},
                            {"tax_rate2", N(0)},
                            {"loan_date", T("00000000")}});
            // Code and name travel in OutBlock4, and its rows must stay in step with those of
            // OutBlock2, because the index is the only link between them.
            names.push_back({{"stk_code", T(code)}, {"stk_name", T(StockText(code))}});
        }
        const double dpo = static_cast<double>(a->Cash), pl = eval - book;
        // The totals are summed from unrounded costs and rounded here, so they can differ by a won
        // or so from the sum of the rounded rows. The cash is shown the same for today and the two
        // days after.
        AOut["OutBlock1"] = {TRow{{"d1_dt", T(WallDate())},
                                  {"d2_dt", T(WallDate())},
                                  {"dpo", N(dpo)},
                                  {"d1_dpo", N(dpo)},
                                  {"d2_dpo", N(dpo)},
                                  {"dfr_amt", N(0)},
                                  {"tot_book_amt", N(std::round(book))},
                                  {"tot_eval_amt", N(eval)},
                                  {"ops_amt", N(static_cast<double>(Exchange->OrderableCash(AAcc)))},
                                  {"tot_eval_sb_pl", N(std::round(pl))},
                                  {"tot_cdt_amt", N(0)},
                                  {"tot_sb_pl", N(std::round(pl))},
                                  {"tot_sb_rt", N(book > 0 ? std::round(pl * 10000 / book) / 100 : 0)}}};
        AOut["OutBlock2"] = std::move(rows);
        AOut["OutBlock4"] = std::move(names);
        return kOk;
    }

    const TJournal* JournalOf(int64_t ANo) const {
        // Null for a number without an entry. Callers either test for that or fall back to an
        // ordinary limit order.
        auto it = Journal.find(ANo);
        return it == Journal.end() ? nullptr : &it->second;
    }

    int Unfilled(const std::string& AAcc, TBlocks& AOut) {
        std::vector<TRow> rows;
        // The open orders come from the exchange, which knows what is still open; the journal only
        // adds the trade kind and whether the order is on credit.
        for (const TOrder& o : Exchange->OpenOrders(AAcc)) {
            const TJournal* j = JournalOf(o.No);
            const TStock* s = Exchange->FindStock(o.Code);
            rows.push_back({{"order_no", T(std::to_string(o.No))},
                            {"jong_code", T(StockText(o.Code))},
                            {"order_gubun", T(SideWord(o.Side))},
                            {"order_price", N(static_cast<double>(o.Price))},
                            {"order_cnt", N(static_cast<double>(o.Qty))},
                            {"non_contract_cnt", N(static_cast<double>(o.Remaining))},
                            {"jong_code_hide", T(o.Code)},
                            {"jang_gubun", N(s ? s->Market : 1)},
                            {"trade_gubun", T("보통")},
                            {"credit_gubun", T(j && j->Meta.Credit ? "유통융자" : "보통")},
                            {"meme_gubun", T(KindWord(j ? j->Meta.MemeGubun : "01"))}});
        }
        AOut["OutBlock2"] = std::move(rows);
        return kOk;
    }

    int TodayOrders(const std::string& ADso, const std::string& AAcc, const std::string& ACode,
                    TBlocks& AOut) {
        std::vector<TRow> rows;
        double buy = 0, sell = 0;
        int64_t buyQty = 0, sellQty = 0;
        for (const auto& [no, j] : Journal) {
            // An empty code asks for all stocks of the account.
            if (j.Account != AAcc || (!ACode.empty() && j.Code != ACode)) continue;
            (j.Side == TSide::Buy ? buy : sell) += static_cast<double>(j.FilledValue);
            (j.Side == TSide::Buy ? buyQty : sellQty) += j.Filled;
            // The average price with its fraction cut off: fills worth 15,500 over 3 shares show
            // 5,166.
            const int64_t avg = j.Filled ? j.FilledValue / j.Filled : 0;
            // Cancellation is tested first, so an order that was partly filled and then cancelled
            // is shown as confirmed rather than as filled.
            const std::string proc = j.Cancelled ? "확인" : j.Filled ? "체결" : "접수";
            const std::string credit = j.Meta.Credit ? "유통융자" : "보통";
            if (ADso == "210016") {
                // The two DSOs list the same entries under different field names. Here quantities
                // are numbers or marked texts, while 201001 sends most of them as plain text. A
                // cancelled entry shows in mod_can_cnt what it left unfilled, the others show 0.
                rows.push_back({{"org_order_no", T(std::to_string(j.OrigNo))},
                                {"order_no", T(std::to_string(j.No))},
                                {"jong_code", T(StockText(j.Code))},
                                {"meme_gubun", T(KindWord(j.Meta.MemeGubun))},
                                {"order_gubun", T(std::string(SideWord(j.Side)) + j.ModCan)},
                                {"order_cnt", N(static_cast<double>(j.Qty))},
                                {"order_price", N(static_cast<double>(j.Price))},
                                {"contract_cnt", T(Colored(j.Side, j.Filled))},
                                {"contract_price", N(static_cast<double>(avg))},
                                {"sum_contract_cnt", T(Colored(j.Side, j.Filled))},
                                {"mod_can_gubun", T(j.ModCan)},
                                {"order_proc_gubun", T(proc)},
                                {"non_contract_cnt", N(static_cast<double>(j.Remaining))},
                                {"mod_can_cnt", T(Colored(j.Side, j.Cancelled ? j.Qty - j.Filled : 0))},
                                {"credit_gubun", T(credit)},
                                {"jong_code_hide", T(j.Code)},
                                {"contract_cnt_hide", N(static_cast<double>(j.Filled))},
                                {"trade_gubun", T("보통")}});
            } else {
                const std::string kind = std::string(j.Meta.Credit ? "유통융자" : "현금") + SideWord(j.Side);
                rows.push_back({{"ord_no", T(std::to_string(j.No))},
                                {"stk_code", T(j.Code)},
                                {"trde_tp_gubun", T(SideWord(j.Side))},
                                {"ord_qty_cnt", T(std::to_string(j.Qty))},
                                {"cntr_qty_cnt", T(std::to_string(j.Filled))},
                                {"cntr_qsum_cnt", T(std::to_string(j.Filled))},
                                {"mdfy_qtyt_cnt", T("0")},
                                {"mdfy_tp_gubun", T(kind)},
                                {"proc_yn_gubun", T(proc)},
                                {"mdm_tp", T("OPENAPI")},
                                {"ord_v_no", T(std::to_string(j.No))},
                                {"stk_v_code", T(j.Code)},
                                {"non_deal_qty_cnt", N(static_cast<double>(j.Remaining))}});
            }
        }
        TRow head{{"mesu_yakjeong_amt", N(buy)}, {"medo_yakjeong_amt", N(sell)}};
        // Only 201001 has the quantity totals in its head; the amounts are in both.
        if (ADso == "201001") {
            head["buy_qty_cnt"] = N(static_cast<double>(buyQty));
            head["sell_qty_cnt"] = N(static_cast<double>(sellQty));
        }
        AOut["OutBlock1"] = {head};
        AOut["OutBlock2"] = std::move(rows);
        return kOk;
    }

    int TradeHistory(const std::string& AAcc, const std::string& ACode, TBlocks& AOut) {
        std::vector<TRow> rows, extra;
        for (const TFill& f : Fills) {
            if (f.Account != AAcc || (!ACode.empty() && f.Code != ACode)) continue;
            const int64_t value = f.Price * f.Qty;
            // What moves on the account: a buy pays the fee on top and a sell has fee and tax
            // taken off. A value of 1,000,000 settles at 1,000,150 for a buy and at 998,050 for a
            // sell.
            const int64_t settle = f.Side == TSide::Buy ? value + f.Fee : value - f.Fee - f.Tax;
            rows.push_back({{"stk_name", T(StockText(f.Code))},
                            {"trde_tp_gubun", T(SideWord(f.Side))},
                            {"cntr_qty_cnt", N(static_cast<double>(f.Qty))},
                            {"cntr_uv_price", N(static_cast<double>(f.Price))},
                            {"contract_amt", N(static_cast<double>(value))},
                            {"deal_fee_amt", N(static_cast<double>(f.Fee))},
                            {"tax", N(static_cast<double>(f.Tax))},
                            {"settle_amt", N(static_cast<double>(settle))},
                            {"crd_tp_gubun", T(f.Credit ? "유통융자" : "보통")},
                            {"date", N(std::stod(WallDate()))},
                            {"date1", T(WallDate())}});
            // One row for each row of OutBlock2, so both blocks can be read with the same index.
            extra.push_back({{"eja_amt", T("0")}});
        }
        AOut["OutBlock2"] = std::move(rows);
        AOut["OutBlock3"] = std::move(extra);
        return kOk;
    }

    int Profit(const std::string& AAcc, TBlocks& AOut) {
        double value = 0, fee = 0, tax = 0;
        for (const TFill& f : Fills) {
            // Buys are skipped: profit arises when shares are sold, and the sums cover the sells
            // alone.
            if (f.Account != AAcc || f.Side != TSide::Sell) continue;
            value += static_cast<double>(f.Price * f.Qty);
            fee += static_cast<double>(f.Fee);
            tax += static_cast<double>(f.Tax);
        }
        const double profit = Realized.count(AAcc) ? Realized.at(AAcc) : 0;
        // Works back to what the sold shares had cost, as Realized already has the costs taken
        // off. With the sell of 15,900, profit 670, fee 2 and tax 28, this gives 15,200.
        const double book = value - profit - fee - tax;
        AOut["OutBlock1"] = {TRow{{"totdaegeum", N(value)},
                                  {"totsusu", N(fee)},
                                  {"tottax", N(tax)},
                                  {"totsusu_tax", N(fee + tax)},
                                  {"totprofit", N(std::round(profit))},
                                  {"totbookamt", N(std::round(book))},
                                  {"totpf_rate", N(book > 0 ? std::round(profit * 10000 / book) / 100 : 0)}}};
        return kOk;
    }

    TRow PriceHead(const TStock& S) const {
        // The price fields shared by Price and PriceTable. The upper and lower limit carry the
        // fixed attributes 1 and 4, the same values SignOf gives for them.
        const int64_t change = S.Last - S.Base;
        return {{"curjuka", N(static_cast<double>(S.Last), SignOf(S, S.Last))},
                {"startjuka", N(static_cast<double>(S.Open), SignOf(S, S.Open))},
                {"highjuka", N(static_cast<double>(S.High), SignOf(S, S.High))},
                {"lowjuka", N(static_cast<double>(S.Low), SignOf(S, S.Low))},
                {"debi", N(static_cast<double>(change))},
                {"debirate", N(Rate(change, S.Base))},
                {"upjuka", N(static_cast<double>(S.Upper), 1)},
                {"downjuka", N(static_cast<double>(S.Lower), 4)},
                {"standardjuka", N(static_cast<double>(S.Base))},
                {"volume", N(static_cast<double>(S.Volume))},
                {"money", N(static_cast<double>(S.Value / 1000000))},
                {"monrate", N(0)},
                {"kwunbae", T("")}};
    }

    TRow BestQuotes(const TStock& S) const {
        const auto bid = Exchange->Levels(S.Code, TSide::Buy, 1),
                   ask = Exchange->Levels(S.Code, TSide::Sell, 1);
        // An empty side of the book gives price 0, which SignOf marks as unchanged.
        const int64_t a = ask.empty() ? 0 : ask[0].Price, b = bid.empty() ? 0 : bid[0].Price;
        return {{"medohoka", N(static_cast<double>(a), SignOf(S, a))},
                {"mesuhoka", N(static_cast<double>(b), SignOf(S, b))}};
    }

    int Price(const TStock& S, TBlocks& AOut) {
        TRow head = PriceHead(S);
        // Puts the best quotes into the same row, as this DSO has them in OutBlock1, while
        // PriceTable sends them as a block of their own.
        for (auto& [k, v] : BestQuotes(S)) head[k] = v;
        AOut["OutBlock1"] = {head};
        return kOk;
    }

    int PriceTable(const TStock& S, TBlocks& AOut) {
        TCodeStats& st = Stats[S.Code];
        // Before the first trade there is no tick: the quantity is 0 and the time shown is the
        // exchange's current one.
        const TTick last = st.Ticks.empty() ? TTick{} : st.Ticks.front();
        AOut["OutBlock1"] = {PriceHead(S)};
        AOut["OutBlock4"] = {
            TRow{{"time", T(Hms(last.Time ? last.Time : Exchange->Now()))},
                 {"nowvol", N(static_cast<double>(last.Qty), static_cast<uint8_t>(last.Sign))}}};
        AOut["OutBlock5"] = {BestQuotes(S)};
        AOut["OutBlock6"] = {
            TRow{{"chegyulrate", N(st.SellVol ? std::round(st.BuyVol * 10000.0 / st.SellVol) / 100.0 : 0)},
                 {"mesusumvolume", N(static_cast<double>(st.BuyVol))},
                 {"medosumvolume", N(static_cast<double>(st.SellVol))},
                 {"prevlastjuka", N(static_cast<double>(S.Base))},
                 {"vigubun", T("0")},
                 {"vihigh", N(0)},
                 {"vilow", N(0)},
                 {"viprice", N(0)},
                 {"vitime", T("")},
                 {"viauto", T("")}}};
        return kOk;
    }

    int BookWithTicks(const TStock& S, TBlocks& AOut) {
        // Asks for the rows without changes, which still stores their quantities, and so sets the
        // base for the book feed.
        AOut["OutBlock1"] = BookRows(S.Code, false);
        std::vector<TRow> ticks;
        // Newest trade first, as the list is kept. The change is each trade's price against the
        // base, not against the trade before it.
        for (const TTick& t : Stats[S.Code].Ticks)
            ticks.push_back({{"time", T(Hms(t.Time))},
                             {"curjuka", N(static_cast<double>(t.Price), SignOf(S, t.Price))},
                             {"debi", N(static_cast<double>(t.Price - S.Base))},
                             {"nowvol", N(static_cast<double>(t.Qty), static_cast<uint8_t>(t.Sign))}});
        AOut["OutBlock5"] = std::move(ticks);
        const auto [sell, buy] = Totals(S.Code);
        AOut["OutBlock6"] = {TRow{{"hokatime", T(Hms(Exchange->Now()))},
                                  {"medotot", N(static_cast<double>(sell))},
                                  {"mesutot", N(static_cast<double>(buy))},
                                  {"medototto", N(0)},
                                  {"mesutotto", N(0)},
                                  {"dongsi", N(DongsiOf())},
                                  {"expectjuka", N(0)},
                                  {"expectvol", N(0)}}};
        return kOk;
    }

    int Quotes(const std::string& AList, TBlocks& AOut) {
        std::vector<TRow> rows;
        std::stringstream in(AList);
        std::string code;
        while (std::getline(in, code, ';')) {
            const TStock* s = Exchange->FindStock(code);
            // Unknown codes, empty ones included, are left out, so there can be fewer rows than
            // codes asked for and the program has to match them by jongcode. "A;;B" with both
            // stocks known gives two rows.
            if (!s) continue;
            const int64_t change = s->Last - s->Base;
            TRow r{{"jongcode", T(s->Code)},
                   {"jongname", T(s->Name)},
                   {"curjuka", N(static_cast<double>(s->Last))},
                   {"debi", N(static_cast<double>(change))},
                   {"debirate", N(Rate(change, s->Base))},
                   {"volume", N(static_cast<double>(s->Volume))}};
            const auto sells = Exchange->Levels(s->Code, TSide::Sell, 10),
                       buys = Exchange->Levels(s->Code, TSide::Buy, 10);
            // The levels are spread over numbered fields of one row, medohoka1 to medohoka10 and
            // so on, with 0 where the book has fewer.
            for (size_t i = 0; i < 10; ++i) {
                const std::string n = std::to_string(i + 1);
                r["medohoka" + n] = N(i < sells.size() ? static_cast<double>(sells[i].Price) : 0);
                r["mesuhoka" + n] = N(i < buys.size() ? static_cast<double>(buys[i].Price) : 0);
                r["medovol" + n] = N(i < sells.size() ? static_cast<double>(sells[i].Qty) : 0);
                r["mesuvol" + n] = N(i < buys.size() ? static_cast<double>(buys[i].Qty) : 0);
            }
            rows.push_back(std::move(r));
        }
        AOut["OutBlock1"] = std::move(rows);
        return kOk;
    }

    // A seeded history: the same stock, seed and dates give the same candles, ending at the base price.
    int DailyChart(const TStock& S, const std::string& AEndDate, int ACount, TBlocks& AOut) {
        tm day{};
        // A date that is not of the form YYYYMMDD gives a successful answer without a block.
        if (AEndDate.size() != 8 ||
            std::sscanf(AEndDate.c_str(), "%4d%2d%2d", &day.tm_year, &day.tm_mon, &day.tm_mday) != 3)
            return kOk;
        // struct tm counts years from 1900 and months from 0.
        day.tm_year -= 1900;
        day.tm_mon -= 1;
        // Noon keeps a change to or from summer time in the machine's zone from shifting the date.
        day.tm_hour = 12;
        // The stock's code goes into the seed, so stocks differ from each other while one stock
        // repeats its own history.
        uint64_t rnd = std::hash<std::string>()(S.Code) ^ HistorySeed;
        auto next = [&] {
            // One step of the SplitMix64 generator. The candles depend on how many numbers are
            // drawn and in what order, so an added or moved draw changes every chart that has
            // candles.
            uint64_t z = (rnd += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        };
        std::vector<TRow> rows;
        int64_t close = S.Base;
        // Walks back from the end date. The counter rises on weekdays only, so it counts candles
        // rather than days, and 2000 is the most one request gets.
        for (int n = 0; n < std::min(ACount, 2000);) {
            // Fills in the weekday tested below and also puts the date right after the subtraction
            // at the end of the loop, where day 0 of March becomes the last day of February.
            mktime(&day);
            if (day.tm_wday != 0 && day.tm_wday != 6) {
                // The open lies within 2 percent of the close. The subtraction is done unsigned
                // and the cast brings back the sign: a draw of 5 gives -15, so a close of 10,000
                // has its open at 9,850. It is kept at 1 or above.
                const int64_t open =
                    std::max<int64_t>(1, close + close * static_cast<int64_t>(next() % 41 - 20) / 1000);
                // Measured from the higher and the lower of open and close, so both always lie
                // between low and high.
                const int64_t high = std::max(open, close) + close * static_cast<int64_t>(next() % 15) / 1000;
                const int64_t low = std::max<int64_t>(
                    1, std::min(open, close) - close * static_cast<int64_t>(next() % 15) / 1000);
                const int64_t vol = 10000 + static_cast<int64_t>(next() % 990000);
                char date[40];
                std::snprintf(date, sizeof date, "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1,
                              day.tm_mday);
                rows.push_back({{"basedate", T(date)},
                                {"startjuka", N(static_cast<double>(open))},
                                {"highjuka", N(static_cast<double>(high))},
                                {"lowjuka", N(static_cast<double>(low))},
                                {"lastjuka", N(static_cast<double>(close))},
                                {"volume", N(static_cast<double>(vol))},
                                {"money", N(static_cast<double>(vol * close / 1000000))},
                                {"mgubun", T("0")},
                                {"rateprice", T("0")},
                                {"ratevol", T("0")}});
                // The next candle is one trading day older, and it closes where this one opened,
                // which joins the candles without gaps.
                close = open;
                ++n;
            }
            day.tm_mday -= 1;
        }
        AOut["OutBlock1"] = std::move(rows);
        return kOk;
    }
    uint64_t HistorySeed = 1;

    std::string ErrorText(int ACode) const {
        // Stored texts come first: the text of a request's error, or the details last recorded for
        // a code. The fixed texts serve the codes without such an entry.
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
        // Keeps the code for YOA_GetLastError and hands it back, so an export can fail in a single
        // statement.
        LastError = ACode;
        return ACode;
    }

    TFault TakeFault(const char* AKind) {
        // Takes the oldest fault that fits and removes it. "request" accepts each kind except
        // "login" and "regist", which have calls of their own. If nothing fits, the result has an
        // empty Kind, and the callers test for that.
        for (auto it = Faults.begin(); it != Faults.end(); ++it)
            if (it->Kind == AKind ||
                (std::strcmp(AKind, "request") == 0 && it->Kind != "login" && it->Kind != "regist")) {
                TFault f = *it;
                Faults.erase(it);
                return f;
            }
        return {};
    }

    // ---- stocks ----

    static std::string MarketText(int AMarket) {
        // The market as the library's code for it, used by the feeds and by CodeInfo.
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
        // Type 0 lists markets 1 and 2, type 107 those above 2, and other types nothing. The
        // pointers lead into the exchange, so they must not outlive the call that holds the lock.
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
                // A code of the usual six characters gives twelve in all: "123456" becomes
                // "KR7123456006". The last digit comes from the length of the code and is not a
                // check digit.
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
        // Both conditions count: the account must be on the list of the current login, which a
        // logout empties, and the exchange must know it.
        if (!Exchange || std::find(Accounts.begin(), Accounts.end(), ANumber) == Accounts.end())
            return nullptr;
        return Exchange->FindAccount(ANumber);
    }

    // ---- configuration ----

    bool Load(const std::string& AFolder, std::string& AError) {
        // The folder must already end in a slash, which YOA_Initial sees to.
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
        // The text is read a second time for the keys the library keeps for itself: "clock",
        // "hosts" and "news". ParseConfig has accepted it by now.
        const json doc = json::parse(text, nullptr, false);
        SystemClock = doc.value("clock", std::string("manual")) == "system";
        if (auto h = doc.find("hosts"); h != doc.end() && h->is_object()) {
            RealHost = h->value("real", std::string(kDefaultRealHost));
            MockHost = h->value("mock", std::string(kDefaultMockHost));
        }
        // Has to happen before the exchange is built from the configuration, so that it starts at
        // the present time of day.
        if (SystemClock) config.StartTime = WallTimeOfDay();
        HistorySeed = config.Seed;
        Exchange = std::make_unique<TExchange>(std::move(config));
        Exchange->SetListener([this](const TEvent& E) { OnExchange(E); });
        // The journal and the figures derived from it belong to one exchange, so a new exchange
        // starts without them.
        Journal.clear();
        Fills.clear();
        BookCost.clear();
        Realized.clear();
        Stats.clear();
        SeedNews.clear();
        if (auto n = doc.find("news"); n != doc.end() && n->is_array()) {
            for (const json& item : *n) {
                if (!item.is_object()) continue;
                TSeedNews news;
                int h = 0, m = 0, sec = 0;
                const std::string at = item.value("at", std::string());
                // Items without a time of the form h:m:s are left out; the others get defaults for
                // whatever fields they lack.
                if (std::sscanf(at.c_str(), "%d:%d:%d", &h, &m, &sec) != 3) continue;
                news.At = TimeOfDay(h, m, sec);
                news.Code = item.value("code", std::string("000000"));
                news.Title = item.value("title", std::string());
                news.Press = item.value("press", std::string());
                news.Kind = item.value("kind", 1);
                SeedNews.push_back(std::move(news));
            }
        }
        return true;
    }
};

TLibrary& Lib() {
    // Built at the first use. Its destructor stops the worker when the library goes away.
    static TLibrary lib;
    return lib;
}

// Every export runs inside one of these: messages posted during the call leave when the outermost call
// returns. The depth per thread is kept under the library's lock rather than in thread-local storage:
// a library loaded at run time gets its thread-local block from the loader, and the leak checker of the
// sanitizer builds misreads such a block now and then and crashes at exit.
struct TCall {
    // Held for the whole export. The mutex is not recursive, so an export must not call another
    // one while its own TCall has the lock; SetLoose and YOA_GetAccountInfo2 close theirs in an
    // inner block first.
    std::unique_lock<std::mutex> Lock;
    TCall() : Lock(Lib().Mu) { ++Lib().Depth[std::this_thread::get_id()]; }
    ~TCall() {
        // YOA_Initial gives the lock up early, and the depth and the held messages may only be
        // touched under it.
        if (!Lock.owns_lock()) Lock.lock();
        auto& depth = Lib().Depth;
        const auto it = depth.find(std::this_thread::get_id());
        // Still inside an outer export of this thread: its messages wait for that one to return.
        if (it != depth.end() && --it->second > 0) return;
        // Entries at zero are removed, so the map does not grow with each thread that ever called
        // in.
        if (it != depth.end()) depth.erase(it);
        Lib().Release();
    }
    TLibrary& L() { return Lib(); }
};

std::string Key(const char16_t* A) {
    return ToUtf8(A);
}

template <class T>
int SetTR(const char16_t* ADso, const char16_t* ABlock, const char16_t* AField, T AValue, int ARow) {
    TCall c;
    // The rows are enlarged up to the given index below, so the limit keeps one wrong index from
    // taking a huge amount of memory.
    if (!ADso || !ABlock || !AField || ARow < 0 || ARow > 10000) return c.L().Fail(kBadArgument);
    auto& rows = c.L().Inputs[Key(ADso)][Key(ABlock)];
    // Setting row 3 first creates rows 0 to 2 without fields. They stay part of the request.
    if (rows.size() <= static_cast<size_t>(ARow)) rows.resize(static_cast<size_t>(ARow) + 1);
    json& log = c.L().InputLog[Key(ADso)];
    if (!log.is_array()) log = json::array();
    if constexpr (std::is_same_v<T, const char16_t*>) {
        rows[static_cast<size_t>(ARow)][Key(AField)] = TValue::OfText(ToUtf8(AValue));
        log.push_back({Key(ABlock), Key(AField), "string", ToUtf8(AValue)});
    } else {
        rows[static_cast<size_t>(ARow)][Key(AField)] = TValue::OfNumber(static_cast<double>(AValue));
        // The setter's type is logged by name, since the value itself is stored as a double and no
        // longer shows it.
        const char* kind = std::is_same_v<T, int32_t>    ? "long"
                           : std::is_same_v<T, int64_t>  ? "long64"
                           : std::is_same_v<T, double>   ? "double"
                           : std::is_same_v<T, float>    ? "float"
                           : std::is_same_v<T, uint16_t> ? "word"
                                                         : "byte";
        log.push_back({Key(ABlock), Key(AField), kind, static_cast<double>(AValue)});
    }
    return kOk;
}

template <class T>
int SetLoose(const char16_t* AField, T AValue, int ARow) {
    std::string dso;
    {
        // The inner block ends this call before SetTR opens its own, because both lock the same
        // mutex.
        TCall c;
        dso = c.L().InfoDso;
    }
    // The fields go into InBlock1 of the DSO that YOA_SetTRInfo named last.
    const std::u16string d = ToUtf16(dso), block = u"InBlock1";
    return SetTR(d.c_str(), block.c_str(), AField, AValue, ARow);
}

// A value of the asked kind: zero and a code other than 1000 for a missing value, a text that is no
// number, or a number the kind cannot hold (never a wrapped one).
template <class T>
int Convert(TLibrary& L, const TValue* AValue, T* AOut) {
    *AOut = T{};
    // The result has been set to zero by now, so a program that ignores the return code does not
    // read an old value.
    if (!AValue) return L.Fail(kNoField);
    double n = 0;
    if (!AValue->ToNumber(n)) return L.Fail(kBadValue);
    if constexpr (std::is_integral_v<T>) {
        // The fraction is cut before the range check: 255.9 fits a byte as 255, while 300 gives
        // kBadValue.
        n = std::trunc(n);
        if (n < static_cast<double>(std::numeric_limits<T>::min()) ||
            n > static_cast<double>(std::numeric_limits<T>::max()))
            return L.Fail(kBadValue);
    } else if constexpr (std::is_same_v<T, float>) {
        if (std::fabs(n) > FLT_MAX) return L.Fail(kBadValue);
    }
    *AOut = static_cast<T>(n);
    return kOk;
}

template <class T>
int GetTR(const char16_t* ADso, const char16_t* ABlock, const char16_t* AField, T* AOut, int ARow) {
    TCall c;
    // Tested here because Convert writes its zero before it looks at the value.
    if (!AOut) return c.L().Fail(kBadArgument);
    return Convert(c.L(), TLibrary::Find(c.L().DataOf(Key(ADso)), Key(ABlock), Key(AField), ARow), AOut);
}

template <class T>
int GetLoose(const char16_t* AField, T* AOut, int ARow) {
    TCall c;
    if (!AOut) return c.L().Fail(kBadArgument);
    return Convert(c.L(), c.L().FindLoose(Key(AField), ARow), AOut);
}

}  // namespace

// Exported from SetTimeout.cpp, which the variant without this export leaves out.
int VuzizuSetTimeout(int nInterval) {
    TCall c;
    // Only recorded, and shown by the test control's "state"; answers are not timed by it.
    c.L().Timeout = nInterval;
    return kOk;
}

extern "C" {

int YOA_Initial(const char16_t* szURL, YOA_HWND hWnd, const char16_t* szPath, int nStartMsgID, int bUnicode) {
    (void)bUnicode;
    TLibrary& l = Lib();
    // Must come before this call takes the lock, as YOA_UnInitial locks for itself and waits for
    // the worker, which needs the lock to end.
    if (l.Initialized) YOA_UnInitial();
    TCall c;
    const std::string host = Key(szURL);
    std::string folder = Key(szPath);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string error;
    if (!l.Load(folder, error)) {
        // Stored under the code, so YOA_GetErrorMessage for this code gives the details instead of
        // the fixed text.
        l.ErrorTexts[kBadConfig] = "설정 파일을 읽을 수 없습니다: " + error;
        return l.Fail(kBadConfig);
    }
    // Compared after loading, because the configuration can replace both host names. The
    // comparison is exact.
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
    // The state is complete at this point, so the new thread can take the lock straight away. The
    // end of the call locks again to release messages.
    c.Lock.unlock();
    l.StartWorker();
    return kOk;
}

int YOA_UnInitial(void) {
    TLibrary& l = Lib();
    // Before the lock is taken, since the worker needs it to finish. Once it has ended, no message
    // is delivered while the state below is cleared.
    l.StopWorker();
    TCall c;
    // Messages not yet delivered are dropped. The journal and the fills are left, and the next
    // loading clears them.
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
    // The accounts stay on the list, unlike after YOA_Logout. The result tells whether there was a
    // login to end.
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
    // These system messages precede the result of the login and are sent for a failed one too.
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
    // A negative delay in a login fault means silence: the system messages above still go out, but
    // no result follows and the login state stays as it was.
    if (fault.Kind == "login" && fault.Ms < 0) return kOk;  // the answer never comes
    if (result == kOk) {
        l.LoggedIn = true;
        l.UserId = user->Id;
        l.Accounts = user->Accounts;
        // The result comes as a message, with 2 for success and 1 for failure plus the code, while
        // the export returns kOk in both cases.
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
    // The inputs are used up by the request, even if a fault refuses it below, so the next one
    // starts with no fields. A request turned away above for lack of a login leaves them in place.
    TBlocks in = std::move(l.Inputs[dso]);
    l.Inputs.erase(dso);
    l.LastInputs[dso] = BlocksToJson(in);
    l.LastInputLog[dso] = std::move(l.InputLog[dso]);
    l.InputLog.erase(dso);
    const TFault fault = l.TakeFault("request");
    // Refused before Answer runs, so an order in such a request does not reach the exchange.
    if (fault.Kind == "refuse") {
        if (!fault.Text.empty()) l.ErrorTexts[fault.Code ? fault.Code : kSendFailed] = fault.Text;
        return l.Fail(fault.Code ? fault.Code : kSendFailed);
    }
    TBlocks out;
    std::string error;
    // Remembers where this request's messages begin, for AnswerFirst.
    const size_t mark = l.Held.size();
    const int code = l.Answer(dso, in, out, error);
    if (code == kUnknownDso) {
        l.ErrorTexts[kUnknownDso] = error;
        return l.Fail(kUnknownDso);
    }
    const int id = l.NextReqId++;
    l.LastError = kOk;
    // The request has been carried out and only its answer is missing: an order stays at the
    // exchange and its notices still come. The other injected errors below work the same way.
    if (fault.Kind == "drop") return id;
    // A late answer, or an error that comes late.
    const int delay = fault.Kind == "late" || fault.Kind == "error" ? fault.Ms : 0;
    if (fault.Kind == "error" || code != kOk) {
        // The message distinguishes only a timeout from other failures.
        const int kind = fault.Kind == "error" && fault.Code == kTimeout ? kTimeout : kFailed;
        // A real refusal explains itself with its own text, even if an error was injected as well;
        // then comes the text of the fault, then the fixed text of the code.
        l.ErrorTexts[id] = code != kOk ? error : !fault.Text.empty() ? fault.Text : l.ErrorText(kind);
        l.Post({kErrorMsg, static_cast<uintptr_t>(id), kind}, delay);
        l.AnswerFirst(mark);
        return id;
    }
    l.ApplyCorruption(dso, out);
    // Stored now but not yet current: the getters by DSO see it once Run delivers the message. The
    // getters by request id can read it as soon as the program has the id.
    l.Answers[id] = {dso, std::move(out)};
    TMessage m{kDataMsg, static_cast<uintptr_t>(id), 0};
    m.ReqId = id;
    m.Dso = dso;
    if (fault.Kind == "twice") l.Post(m, delay);
    l.Post(std::move(m), delay);
    // The notices of an order were posted while Answer ran, so the answer has to be moved in front
    // of them.
    l.AnswerFirst(mark);
    return id;
}

int YOA_RequestData(YOA_HWND hWnd, const char16_t* pszDSOID, const void* lpData, int nDataSize,
                    int bRreleaseData, int nNextReqID) {
    (void)lpData, (void)nDataSize;
    // The raw data is ignored; the request uses the fields set through the setters.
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
    // No delivered data or no such block counts as 0 rows, without setting the last error.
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
    // The size is in bytes and PutText counts characters of two bytes: 20 bytes hold nine
    // characters and the terminator.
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
    // Without a DSO the field is looked for in the answer delivered last, so these getters belong
    // in the handler of that message.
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
    // Counts failed attempts too, which lets a test see how often the program tried.
    ++l.RegistCalls;
    // The stock comes from the field jongcode, set under the feed's id the way a request's fields
    // are. Without it the registration is for the feed as a whole.
    TBlocks in = std::move(l.Inputs[feed]);
    l.Inputs.erase(feed);
    l.InputLog.erase(feed);
    if (const TFault fault = l.TakeFault("regist"); fault.Kind == "regist")
        return l.Fail(fault.Code ? fault.Code : kFailed);
    const int id = l.NextReqId++;
    // Registering the same feed and stock again replaces the id, so the old one no longer removes
    // anything.
    l.Autos[feed + "|" + l.Input(in, "jongcode")] = id;
    return id;
}

int YOA_UnregistAuto(YOA_HWND hWnd, const char16_t* pszAutoID) {
    (void)hWnd;
    TCall c;
    // The bar belongs to the prefix: it keeps feed "1" from also removing the registrations of
    // feed "11".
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
    // The window is not recorded with a registration, so this removes them all.
    c.L().Autos.clear();
    return kOk;
}

int YOA_GetRowCountByReqID(int nReqID, const char16_t* pszBlockName) {
    TCall c;
    // Reads the stored answer directly, so it does not depend on which answer was delivered last.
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
    // After this the getters by DSO find nothing for that DSO until its next answer is delivered.
    // A program that does not release its answers keeps them in memory until YOA_UnInitial.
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
    // An info type not listed here gives an empty text and still succeeds.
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
        // The inner block frees the lock before YOA_GetAccountInfo takes it again.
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
    // This text is in single bytes, so the size is used as it is, less one byte for the
    // terminator.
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
    // Takes a result code or the request id from an error message, as ErrorText looks both up in
    // the same map.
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
    // The index counts within the list of this market type, the same list YOA_GetCodeCount
    // measures.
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

int YOA_TestControl(const char* pszCommand, char* pszOut, int nOutSize) {
    TCall c;
    TLibrary& l = c.L();
    // Parsing without exceptions turns bad or missing text into a value that is no object, which
    // the next line answers with -1.
    const json cmd = json::parse(pszCommand ? pszCommand : "", nullptr, false);
    if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) return -1;
    const std::string what = cmd["cmd"].get<std::string>();
    json out = json::object();
    if (what == "advance" && l.Exchange) {
        // The messages this causes are held like those of other exports and leave when the call
        // returns, so no release is needed here.
        l.Exchange->Advance(cmd.value("ms", 0));
        l.SendDueNews();
        out["time"] = l.Exchange->Now();
    } else if (what == "push") {
        // A record of a feed as the library would push it, "count" times.
        auto data = std::make_shared<const TBlocks>(TLibrary::BlocksOf(cmd.value("data", json::object())));
        const std::string feed = cmd.value("feed", std::string());
        for (int i = 0, n = std::max(1, cmd.value("count", 1)); i < n; ++i) {
            TMessage m{kAutoMsg, 0, 0};
            m.IsAuto = true;
            std::snprintf(m.Record.szAutoID, sizeof m.Record.szAutoID, "%s", feed.c_str());
            m.FeedData = data;
            // The parameter then stays 0 and the current record of the feed is not replaced, which
            // shows how the program copes with a record it cannot read.
            if (cmd.value("null", false)) m.IsAuto = false;  // a record without its address
            l.Post(std::move(m));
        }
    } else if (what == "corrupt") {
        l.Corrupts.push_back({cmd.value("dso", std::string()), cmd.value("block", std::string()),
                              cmd.value("field", std::string()), cmd.value("row", 0),
                              cmd.value("value", json())});
    } else if (what == "inputlog") {
        auto it = l.LastInputLog.find(cmd.value("dso", std::string()));
        out = it == l.LastInputLog.end() ? json::array() : it->second;
    } else if (what == "autos") {
        json keys = json::array();
        for (const auto& [key, id] : l.Autos) keys.push_back(key);
        out["keys"] = keys;
        out["calls"] = l.RegistCalls;
    } else if (what == "orders" && l.Exchange) {
        // The open orders of an account at the exchange.
        json orders = json::array();
        for (const TOrder& o : l.Exchange->OpenOrders(cmd.value("account", std::string())))
            orders.push_back({{"no", o.No},
                              {"code", o.Code},
                              {"sell", o.Side == TSide::Sell},
                              {"price", o.Price},
                              {"qty", o.Qty},
                              {"remaining", o.Remaining}});
        out["orders"] = orders;
    } else if (what == "received" && l.Exchange) {
        // Every order, modification and cancellation of an account that reached the exchange, from the
        // "from"th on, at most 300 a call (the answer's buffer is the caller's).
        static const char* const kKinds[] = {"place", "modify", "cancel"};
        const std::vector<TReceived> all = l.Exchange->Received(cmd.value("account", std::string()));
        // A start beyond the end gives an empty list. The count below is of the whole list, so a
        // caller adds 300 to "from" until it reaches the count.
        const size_t from = std::min(all.size(), cmd.value("from", size_t{0}));
        json list = json::array();
        for (size_t i = from; i < all.size() && i < from + 300; ++i) {
            const TReceived& r = all[i];
            list.push_back({{"kind", kKinds[static_cast<int>(r.Kind)]},
                            {"code", r.Code},
                            {"sell", r.Side == TSide::Sell},
                            {"order_kind", static_cast<int>(r.OrderKind)},
                            {"price", r.Price},
                            {"qty", r.Qty},
                            {"orig", r.OrigNo},
                            {"no", r.OrderNo},
                            {"refusal", static_cast<int>(r.Refusal)}});
        }
        out["received"] = list;
        out["count"] = all.size();
    } else if (what == "place" && l.Exchange) {
        // A limit order entered at the exchange directly, as another program of the user would.
        const TOrderResult r = l.Exchange->Place(
            {cmd.value("account", std::string()), cmd.value("password", std::string()),
             cmd.value("code", std::string()), cmd.value("sell", false) ? TSide::Sell : TSide::Buy,
             TOrderKind::Limit, TOrderCond::None, cmd.value("price", int64_t{0}),
             cmd.value("qty", int64_t{0})});
        out["no"] = r.OrderNo;
        out["code"] = r.Code();
    } else if (what == "participants" && l.Exchange) {
        l.Exchange->ParticipantsAct(cmd.value("count", 1));
    } else if (what == "fault") {
        // Faults line up, and each one is used by one matching call.
        l.Faults.push_back({cmd.value("kind", std::string()), cmd.value("code", 0), cmd.value("ms", 0),
                            cmd.value("text", std::string())});
    } else if (what == "system") {
        l.Post({kSystemMsg, static_cast<uintptr_t>(cmd.value("code", 0))});
    } else if (what == "release") {
        // Every message still on its way comes now, late answers included, in the order it was posted.
        const auto now = Clock::now();
        decltype(l.Queue) due;
        // Gives the messages one common due time but keeps their sequence numbers, which then
        // alone decide the order: an answer posted first and delayed by five seconds comes before
        // one posted after it without delay.
        for (auto& [key, m] : l.Queue) due.emplace(std::make_pair(now, key.second), std::move(m));
        l.Queue.swap(due);
        l.Cv.notify_all();
    } else if (what == "inputs") {
        auto it = l.LastInputs.find(cmd.value("dso", std::string()));
        out = it == l.LastInputs.end() ? json::object() : it->second;
    } else if (what == "sizes") {
        out["answers"] = l.Answers.size();
        // The error texts held for requests (their ids are above every code's).
        out["error_texts"] = std::count_if(l.ErrorTexts.begin(), l.ErrorTexts.end(),
                                           [](const auto& AEntry) { return AEntry.first > kOk; });
        json buffers = json::array();
        for (const auto& [name, size] : l.Sizes) buffers.push_back({{"export", name}, {"size", size}});
        out["buffers"] = buffers;
        // Reading the list empties it, so the next "sizes" shows what was asked for since.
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
        // Messages in both stages count, those waiting for a call to end and those waiting for the
        // worker.
        out["queued"] = l.Queue.size() + l.Held.size();
        out["delivered"] = l.Delivered;
        out["time"] = l.Exchange ? l.Exchange->Now() : 0;
    } else {
        return -1;
    }
    const std::string text = out.dump();
    // The length is returned without the text when there is no buffer or no room for the
    // terminator: a text of 10 bytes needs a buffer of 11. The command has been carried out by
    // then, so repeating it with a larger buffer carries it out again.
    if (!pszOut || nOutSize <= static_cast<int>(text.size())) return static_cast<int>(text.size());
    std::memcpy(pszOut, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

}  // extern "C"
