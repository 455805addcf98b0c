#pragma once
// The simulated exchange behind the broker stand-ins: accounts, listed stocks, the phases of the
// trading day, one order book per stock with price-time matching, and seeded participants that quote
// and trade. It reads no clock and starts no thread: time moves only when its owner advances it, so
// one seed and the same calls give the same events.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnok::exchange {

constexpr int64_t kMsPerMinute = 60 * 1000;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;
constexpr int64_t TimeOfDay(int AHour, int AMinute, int ASecond = 0) {
    return AHour * kMsPerHour + AMinute * kMsPerMinute + ASecond * 1000;
}

// The exchange's wall clock: Korea's date and time of day (in ms) at a moment given in ms since
// 1970-01-01 UTC, whatever the machine's zone. Korea has kept +09:00 without daylight saving since 1988.
struct TKoreaWallClock {
    int Year = 1970, Month = 1, Day = 1;
    int64_t TimeOfDay = 0;
};
TKoreaWallClock KoreaWallClockAt(int64_t AUnixMs);
// The same for the system clock's current moment.
TKoreaWallClock KoreaWallClockNow();

enum class TSide { Buy, Sell };
// Limit, market, best price (a limit at the best opposite quote when the order arrives), and the
// after-hours closing-price order: no price of its own, it trades at the day's close, and only in the
// after-hours session at the close (15:40-16:00), which takes no other kind.
enum class TOrderKind { Limit, Market, BestPrice, AfterClose };
enum class TOrderCond { None, IOC, FOK };

// Closed; orders gathered for the opening auction (08:30-09:00); continuous trading (09:00-15:20);
// orders gathered for the closing auction (15:20-15:30); after-hours trading at the closing price
// (15:40-16:00); after-hours single-price auctions every ten minutes (16:00-18:00).
enum class TPhase { Closed, BeforeOpen, Continuous, ClosingAuction, AfterClose, AfterSingle };
TPhase PhaseAt(int64_t ATimeOfDay);
const char* PhaseName(TPhase APhase);

// Refusals: each has a code and the Korean reason that the broker shows.
enum class TRefusal {
    None = 0,
    Tick = 1,
    Limit = 2,
    Quantity = 3,
    Kind = 4,
    Halt = 5,
    Password = 6,
    Cash = 7,
    Shares = 8,
    Phase = 9,
    UnknownOrder = 10,
    UnknownStock = 11,
    UnknownAccount = 12,
    NoCounterQuote = 13,
};
const char* RefusalReason(TRefusal ARefusal);

struct TStock {
    std::string Code, Name;
    int Market = 1;    // 1 KOSPI, 2 KOSDAQ
    int64_t Base = 0;  // the previous close, the reference of the daily limits
    int64_t Upper = 0, Lower = 0;
    bool Etf = false;
    bool Halted = false;
    // Today's figures.
    int64_t Open = 0, High = 0, Low = 0, Last = 0, Volume = 0, Value = 0;
};

struct THolding {
    int64_t Qty = 0;
    int64_t Reserved = 0;  // held by open sell orders
};

struct TAccount {
    std::string Number, Name, Nickname, Password;
    int64_t Cash = 0;
    int64_t ReservedCash = 0;  // held by open buy orders
    std::map<std::string, THolding> Holdings;
    bool Participant = false;  // the seeded market participants: no cash or share checks
};

struct TUser {
    std::string Id, Password, CertPassword;
    std::vector<std::string> Accounts;  // account numbers
};

struct TConfig {
    uint64_t Seed = 1;
    int64_t StartTime = TimeOfDay(9, 0);  // time of day at creation
    bool Participants = true;             // quote ten levels a side
    int64_t ParticipantIntervalMs = 0;    // 0: participants act only when told
    std::vector<TStock> Stocks;
    std::vector<TAccount> Accounts;
    std::vector<TUser> Users;
};

// Reads the exchange's part of a configuration document; false with AError naming the fault.
bool ParseConfig(std::string_view AJsonText, TConfig& AConfig, std::string& AError);

struct TOrderRequest {
    std::string Account, Password, Code;
    TSide Side = TSide::Buy;
    TOrderKind Kind = TOrderKind::Limit;
    TOrderCond Cond = TOrderCond::None;
    int64_t Price = 0;
    int64_t Qty = 0;
};

struct TOrderResult {
    TRefusal Refusal = TRefusal::None;
    int64_t OrderNo = 0;
    bool Ok() const { return Refusal == TRefusal::None; }
    int Code() const { return static_cast<int>(Refusal); }
    std::string Reason() const { return RefusalReason(Refusal); }
};

struct TOrder {
    int64_t No = 0, OrigNo = 0;
    std::string Account, Code;
    TSide Side = TSide::Buy;
    TOrderKind Kind = TOrderKind::Limit;
    TOrderCond Cond = TOrderCond::None;
    int64_t Price = 0;  // its place in the book (a market order waits at the daily limit)
    int64_t Qty = 0;    // ordered
    int64_t Remaining = 0;
    int64_t Time = 0;
};

enum class TEventKind {
    Accepted,   // an order entered (OrderNo)
    Filled,     // one side of a trade (OrderNo, Price, Qty, Remaining)
    Cancelled,  // rest of an order gone (by request, IOC/FOK, market remainder, end of session)
    Modified,   // OrderNo replaces OrigNo for Qty at Price
    Trade,      // a trade of a stock (Price, Qty)
    Book,       // the order book of a stock changed
    Phase,      // the phase of the day changed
};

struct TEvent {
    TEventKind Kind = TEventKind::Book;
    int64_t Time = 0;
    std::string Code, Account;
    int64_t OrderNo = 0, OrigNo = 0;
    TSide Side = TSide::Buy;
    int64_t Price = 0, Qty = 0, Remaining = 0;
    TPhase Phase = TPhase::Closed;
    std::string Reason;
};
using TListener = std::function<void(const TEvent&)>;

struct TLevel {
    int64_t Price = 0, Qty = 0;
    int Orders = 0;
};

// One request of an account as the exchange received it, refused or not: a new order, a modification
// or a cancellation. The exchange's own record of what reached it, so that whoever drives a broker can
// tell whether an order arrived once, twice or never, however the broker answered.
enum class TRequestKind { Place, Modify, Cancel };
struct TReceived {
    TRequestKind Kind = TRequestKind::Place;
    int64_t Time = 0;
    std::string Account, Code;
    TSide Side = TSide::Buy;
    TOrderKind OrderKind = TOrderKind::Limit;
    int64_t Price = 0, Qty = 0;
    int64_t OrigNo = 0;   // the order modified or cancelled
    int64_t OrderNo = 0;  // the number the exchange gave (0 when refused)
    TRefusal Refusal = TRefusal::None;
};

class TExchange {
  public:
    explicit TExchange(TConfig AConfig);
    TExchange(const TExchange&) = delete;
    TExchange& operator=(const TExchange&) = delete;

    void SetListener(TListener AListener) { FListener = std::move(AListener); }

    // Time: milliseconds since midnight of the first day; never moves back.
    int64_t Now() const { return FNow; }
    int64_t TimeOfDayNow() const { return FNow % kMsPerDay; }
    TPhase Phase() const { return FPhase; }
    // Moves time forward, running every phase change, auction and participant turn on its way.
    void AdvanceTo(int64_t AMs);
    void Advance(int64_t AMs) { AdvanceTo(FNow + AMs); }

    TOrderResult Place(const TOrderRequest& ARequest);
    // AQty 0 or above the rest: the whole rest.
    TOrderResult Modify(const std::string& AAccount, const std::string& APassword, int64_t AOrigNo,
                        int64_t APrice, int64_t AQty);
    TOrderResult Cancel(const std::string& AAccount, const std::string& APassword, int64_t AOrigNo,
                        int64_t AQty = 0);

    // The participants place ACount orders (each crossing the spread or refilling a level).
    void ParticipantsAct(int ACount);
    void HaltStock(const std::string& ACode, bool AHalted);

    const TStock* FindStock(const std::string& ACode) const;
    const std::vector<TStock>& Stocks() const { return FStocks; }
    const TAccount* FindAccount(const std::string& ANumber) const;
    const TUser* FindUser(const std::string& AId) const;
    const std::vector<TUser>& Users() const { return FUsers; }
    const TOrder* FindOrder(int64_t ANo) const;
    // Open orders of an account, oldest first.
    std::vector<TOrder> OpenOrders(const std::string& AAccount) const;
    bool CheckPassword(const std::string& AAccount, const std::string& APassword) const;
    // Cash that a new buy order may use, and shares that a new sell order may use.
    int64_t OrderableCash(const std::string& AAccount) const;
    int64_t OrderableQty(const std::string& AAccount, const std::string& ACode) const;
    // Up to ADepth levels, best first.
    std::vector<TLevel> Levels(const std::string& ACode, TSide ASide, int ADepth = 10) const;
    // What the account's users asked of the exchange, oldest first (the seeded participants' own
    // orders are not kept).
    std::vector<TReceived> Received(const std::string& AAccount) const;

  private:
    struct TBook {
        std::map<int64_t, std::deque<int64_t>, std::greater<int64_t>> Bids;
        std::map<int64_t, std::deque<int64_t>> Asks;
    };

    TStock* Stock(const std::string& ACode);
    TAccount* Account(const std::string& ANumber);
    TRefusal CheckPrice(const TStock& AStock, int64_t APrice) const;
    void Emit(TEvent AEvent);
    void EmitBook(const std::string& ACode);
    void Rest(TOrder& AOrder);
    void Unrest(const TOrder& AOrder);
    void Release(const TOrder& AOrder, int64_t AQty);
    void Trade(TOrder& ABuy, TOrder& ASell, int64_t APrice, int64_t AQty);
    // Continuous matching of an arriving order; returns the quantity traded.
    int64_t Match(TOrder& AOrder);
    int64_t Crossable(const TOrder& AOrder) const;
    void Auction(TStock& AStock, int64_t ARef);
    void ExpireAll(const std::string& AReason);
    void CancelRest(TOrder& AOrder, const std::string& AReason);
    void RunBoundary(int64_t AAt);
    void NewDay();
    int64_t NextBoundary() const;
    bool Accepting() const;
    uint64_t Random();
    int64_t RandomBelow(int64_t AN) {
        return AN > 0 ? static_cast<int64_t>(Random() % static_cast<uint64_t>(AN)) : 0;
    }
    void Quote(TStock& AStock);
    void ParticipantTurn();
    TOrderResult Enter(TOrder AOrder, const TAccount& AAccount);
    TOrderResult DoPlace(const TOrderRequest& ARequest);
    TOrderResult DoModify(const std::string& AAccount, const std::string& APassword, int64_t AOrigNo,
                          int64_t APrice, int64_t AQty);
    TOrderResult DoCancel(const std::string& AAccount, const std::string& APassword, int64_t AOrigNo,
                          int64_t AQty);
    void Receive(TReceived AReceived, const TOrderResult& AResult);

    TListener FListener;
    std::vector<TReceived> FReceived;
    std::vector<TStock> FStocks;
    std::unordered_map<std::string, size_t> FStockIndex;
    std::map<std::string, TAccount> FAccounts;
    std::vector<TUser> FUsers;
    std::map<int64_t, TOrder> FOrders;  // open orders by number
    std::map<std::string, TBook> FBooks;
    int64_t FNow = 0;
    int64_t FNextOrderNo = 1;
    TPhase FPhase = TPhase::Closed;
    uint64_t FRandom = 0;
    bool FParticipants = true;
    int64_t FParticipantInterval = 0;
    int64_t FNextParticipantTurn = 0;
    std::string FParticipantAccount = "__market__";
};

}  // namespace varnok::exchange
