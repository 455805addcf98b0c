/*
 * Runs a simulated stock market whose time is a number that its caller advances. A request is
 * checked by DoPlace, DoModify or DoCancel, an accepted order goes on to Enter, which reserves
 * cash or shares, matches and then rests or cancels what is left, and Receive logs the outcome.
 * AdvanceTo steps from one boundary or participant turn to the next, and RunBoundary holds the
 * auctions, expires orders and changes the phase. FOrders owns the open orders while the books
 * hold only their numbers by price, so an order must leave both in the same step. Events reach the
 * listener synchronously, in the middle of these steps.
 */
#include "exchange/Exchange.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "exchange/Ticks.h"

namespace varnok::exchange {

namespace {

// Phase boundaries of a day, in order (after-hours auctions every ten minutes up to 18:00).
const std::vector<int64_t>& Boundaries() {
    // Built once on first use. The list must stay in ascending order because NextBoundary takes
    // the first entry later than the present time. Midnight is not in it; NextBoundary falls back
    // to that when no entry is left.
    static const std::vector<int64_t> list = [] {
        std::vector<int64_t> v = {TimeOfDay(8, 30),  TimeOfDay(9, 0),   TimeOfDay(15, 20),
                                  TimeOfDay(15, 30), TimeOfDay(15, 40), TimeOfDay(16, 0)};
        for (int64_t t = TimeOfDay(16, 10); t <= TimeOfDay(18, 0); t += 10 * kMsPerMinute) v.push_back(t);
        return v;
    }();
    return list;
}

// In these phases Enter skips matching, so bids and asks may rest at crossing prices until Auction
// settles them.
bool IsAuctionPhase(TPhase APhase) {
    return APhase == TPhase::BeforeOpen || APhase == TPhase::ClosingAuction || APhase == TPhase::AfterSingle;
}

}  // namespace

TKoreaWallClock KoreaWallClockAt(int64_t AUnixMs) {
    // Shifting by nine hours first makes the division below split days at Korean midnight instead
    // of UTC midnight.
    const int64_t local = AUnixMs + 9 * kMsPerHour;
    int64_t days = local / kMsPerDay;
    int64_t ms = local % kMsPerDay;
    // Division truncates toward zero, so moments before 1970 in Korea need a correction: local =
    // -1 gives day 0 and -1 ms, which becomes day -1 and 86,399,999 ms.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    // The civil date of a day count from 1970-01-01 (Howard Hinnant's algorithm).
    days += 719468;
    // Days now count from a 1 March, which puts a leap day at the end of its year. Subtracting
    // 146096 from a negative count makes the truncating division round down.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Traced for 1970-01-01: days is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which
    // gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    TKoreaWallClock c;
    c.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February are the last months of a year that starts in March, so they belong to
    // the next calendar year.
    c.Year = static_cast<int>(yoe + era * 400 + (c.Month <= 2));
    c.TimeOfDay = ms;
    return c;
}

TKoreaWallClock KoreaWallClockNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return KoreaWallClockAt(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TPhase PhaseAt(int64_t ATimeOfDay) {
    // Brings any value into one day, negative ones included: -1 becomes the last millisecond
    // before midnight.
    const int64_t t = ((ATimeOfDay % kMsPerDay) + kMsPerDay) % kMsPerDay;
    // Each range includes its start and excludes its end, so 09:00 exactly is already Continuous
    // and 15:30 exactly is Closed. RunBoundary relies on this when it asks for the phase at the
    // boundary itself.
    if (t < TimeOfDay(8, 30)) return TPhase::Closed;
    if (t < TimeOfDay(9, 0)) return TPhase::BeforeOpen;
    if (t < TimeOfDay(15, 20)) return TPhase::Continuous;
    if (t < TimeOfDay(15, 30)) return TPhase::ClosingAuction;
    if (t < TimeOfDay(15, 40)) return TPhase::Closed;
    if (t < TimeOfDay(16, 0)) return TPhase::AfterClose;
    if (t < TimeOfDay(18, 0)) return TPhase::AfterSingle;
    return TPhase::Closed;
}

const char* PhaseName(TPhase APhase) {
    switch (APhase) {
        case TPhase::Closed:
            return "closed";
        case TPhase::BeforeOpen:
            return "before-open";
        case TPhase::Continuous:
            return "continuous";
        case TPhase::ClosingAuction:
            return "closing-auction";
        case TPhase::AfterClose:
            return "after-close";
        case TPhase::AfterSingle:
            return "after-single";
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new phase has no name here.
    return "";
}

const char* RefusalReason(TRefusal ARefusal) {
    switch (ARefusal) {
        case TRefusal::None:
            return "";
        case TRefusal::Tick:
            return "호가단위에 맞지 않는 주문가격입니다.";
        case TRefusal::Limit:
            return "가격제한폭을 벗어난 주문가격입니다.";
        case TRefusal::Quantity:
            return "주문수량이 올바르지 않습니다.";
        case TRefusal::Kind:
            return "지금은 낼 수 없는 주문유형입니다.";
        case TRefusal::Halt:
            return "거래정지 종목입니다.";
        case TRefusal::Password:
            return "계좌 비밀번호가 일치하지 않습니다.";
        case TRefusal::Cash:
            return "주문가능금액이 부족합니다.";
        case TRefusal::Shares:
            return "매도가능수량이 부족합니다.";
        case TRefusal::Phase:
            return "주문 가능한 시간이 아닙니다.";
        case TRefusal::UnknownOrder:
            return "원주문이 없거나 이미 체결 또는 취소되었습니다.";
        case TRefusal::UnknownStock:
            return "종목코드가 올바르지 않습니다.";
        case TRefusal::UnknownAccount:
            return "계좌번호가 올바르지 않습니다.";
        case TRefusal::NoCounterQuote:
            return "상대호가가 없어 최유리지정가 주문을 낼 수 없습니다.";
    }
    return "";
}

// Sets up the market at StartTime, in the phase of that moment. No listener can be attached yet,
// so the first quotes are entered unheard, though they do use up the first order numbers. FStocks
// must not grow afterwards: lookups hand out pointers into it.
TExchange::TExchange(TConfig AConfig)
    : FStocks(std::move(AConfig.Stocks)),
      FUsers(std::move(AConfig.Users)),
      FNow(AConfig.StartTime),
      FRandom(AConfig.Seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B9E5ull),
      FParticipants(AConfig.Participants),
      FParticipantInterval(AConfig.ParticipantIntervalMs) {
    for (size_t i = 0; i < FStocks.size(); ++i) {
        TStock& s = FStocks[i];
        // Limits given in the configuration are kept; if either is missing, both are computed from
        // the base price.
        if (s.Upper <= 0 || s.Lower <= 0) DailyLimits(s.Base, s.Upper, s.Lower);
        // With no trade yet, the base price serves as the last price, so quoting and the price
        // bands have a reference.
        s.Last = s.Base;
        // emplace keeps the first entry, so if a code is listed twice, look-ups find the first
        // stock.
        FStockIndex.emplace(s.Code, i);
        // Creates the empty book now, because Crossable reads it with at, which throws on a
        // missing key.
        FBooks[s.Code];
    }
    // Of two accounts with the same number the later one wins.
    for (TAccount& a : AConfig.Accounts) FAccounts[a.Number] = std::move(a);
    // Done after the configured accounts are stored, so that none of them can overwrite the
    // participants' account and its flag.
    TAccount& market = FAccounts[FParticipantAccount];
    market.Number = FParticipantAccount;
    market.Participant = true;
    FPhase = PhaseAt(FNow);
    // The first turn falls one whole interval after the start. With an interval of 0 the value is
    // not used, since AdvanceTo then ignores turns.
    FNextParticipantTurn = FNow + FParticipantInterval;
    if (FParticipants && Accepting())
        for (TStock& s : FStocks) Quote(s);
}

// ---- look-ups ----

TStock* TExchange::Stock(const std::string& ACode) {
    auto it = FStockIndex.find(ACode);
    return it == FStockIndex.end() ? nullptr : &FStocks[it->second];
}

const TStock* TExchange::FindStock(const std::string& ACode) const {
    auto it = FStockIndex.find(ACode);
    return it == FStockIndex.end() ? nullptr : &FStocks[it->second];
}

TAccount* TExchange::Account(const std::string& ANumber) {
    auto it = FAccounts.find(ANumber);
    return it == FAccounts.end() ? nullptr : &it->second;
}

const TAccount* TExchange::FindAccount(const std::string& ANumber) const {
    auto it = FAccounts.find(ANumber);
    // The participants' account is hidden here, so CheckPassword, OrderableCash and OrderableQty
    // treat it as unknown. The private Account does return it.
    return it == FAccounts.end() || it->second.Participant ? nullptr : &it->second;
}

const TUser* TExchange::FindUser(const std::string& AId) const {
    for (const TUser& u : FUsers)
        if (u.Id == AId) return &u;
    return nullptr;
}

// The pointer goes stale once the order is filled, cancelled or wholly moved by a modification,
// because FOrders keeps open orders only.
const TOrder* TExchange::FindOrder(int64_t ANo) const {
    auto it = FOrders.find(ANo);
    return it == FOrders.end() ? nullptr : &it->second;
}

// FOrders is sorted by number and numbers only rise, which yields the oldest first. A modified
// order has a new number and so appears at its new place.
std::vector<TOrder> TExchange::OpenOrders(const std::string& AAccount) const {
    std::vector<TOrder> out;
    for (const auto& [no, o] : FOrders)
        if (o.Account == AAccount) out.push_back(o);
    return out;
}

bool TExchange::CheckPassword(const std::string& AAccount, const std::string& APassword) const {
    const TAccount* a = FindAccount(AAccount);
    return a && a->Password == APassword;
}

// Open buy orders lower this before any money moves: with 1,000,000 in cash and an open buy of 10
// at 50,000, 500,000 is left. An unknown account gives 0.
int64_t TExchange::OrderableCash(const std::string& AAccount) const {
    const TAccount* a = FindAccount(AAccount);
    return a ? a->Cash - a->ReservedCash : 0;
}

int64_t TExchange::OrderableQty(const std::string& AAccount, const std::string& ACode) const {
    const TAccount* a = FindAccount(AAccount);
    if (!a) return 0;
    auto it = a->Holdings.find(ACode);
    return it == a->Holdings.end() ? 0 : it->second.Qty - it->second.Reserved;
}

std::vector<TLevel> TExchange::Levels(const std::string& ACode, TSide ASide, int ADepth) const {
    std::vector<TLevel> out;
    auto bit = FBooks.find(ACode);
    if (bit == FBooks.end()) return out;
    // Generic because bids and asks are maps of different types. Both iterate from their best
    // price, so one loop serves either side.
    auto add = [&](const auto& ALevels) {
        for (const auto& [price, ids] : ALevels) {
            if (static_cast<int>(out.size()) >= ADepth) break;
            TLevel l{price, 0, static_cast<int>(ids.size())};
            // The queues hold numbers only, so the quantity comes from FOrders; at throws if a
            // number has stayed in the book after its order was erased.
            for (int64_t id : ids) l.Qty += FOrders.at(id).Remaining;
            out.push_back(l);
        }
    };
    if (ASide == TSide::Buy)
        add(bit->second.Bids);
    else
        add(bit->second.Asks);
    return out;
}

// ---- events ----

void TExchange::Emit(TEvent AEvent) {
    // The time is stamped here for every event, so callers leave it unset.
    AEvent.Time = FNow;
    if (FListener) FListener(AEvent);
}

// The event carries no levels, only the code and the phase; a listener that wants the quotes reads
// them through Levels.
void TExchange::EmitBook(const std::string& ACode) {
    TEvent e;
    e.Kind = TEventKind::Book;
    e.Code = ACode;
    e.Phase = FPhase;
    Emit(std::move(e));
}

// ---- orders ----

TRefusal TExchange::CheckPrice(const TStock& AStock, int64_t APrice) const {
    // The tick is tested before the limits, so a price that breaks both rules is refused as Tick.
    if (APrice <= 0 || !IsOnTick(APrice)) return TRefusal::Tick;
    if (APrice > AStock.Upper || APrice < AStock.Lower) return TRefusal::Limit;
    return TRefusal::None;
}

// True in AfterClose as well, so DoModify and Quote, which must not act then, test for that phase
// themselves.
bool TExchange::Accepting() const {
    return FPhase != TPhase::Closed;
}

// Requests under an unknown account number are logged too; only those of participants are dropped.
// The log is kept as long as the exchange lives.
void TExchange::Receive(TReceived AReceived, const TOrderResult& AResult) {
    if (const auto it = FAccounts.find(AReceived.Account); it != FAccounts.end() && it->second.Participant)
        return;
    AReceived.Time = FNow;
    AReceived.OrderNo = AResult.OrderNo;
    AReceived.Refusal = AResult.Refusal;
    FReceived.push_back(std::move(AReceived));
}

std::vector<TReceived> TExchange::Received(const std::string& AAccount) const {
    std::vector<TReceived> list;
    for (const TReceived& r : FReceived)
        if (r.Account == AAccount) list.push_back(r);
    return list;
}

// The record holds the request as it was sent, not the order as booked: a market order sent with
// price 0 is logged with 0, although it is booked at a daily limit.
TOrderResult TExchange::Place(const TOrderRequest& R) {
    const TOrderResult result = DoPlace(R);
    TReceived r;
    r.Kind = TRequestKind::Place;
    r.Account = R.Account;
    r.Code = R.Code;
    r.Side = R.Side;
    r.OrderKind = R.Kind;
    r.Price = R.Price;
    r.Qty = R.Qty;
    Receive(std::move(r), result);
    return result;
}

TOrderResult TExchange::Modify(const std::string& AAccount, const std::string& APassword, int64_t AOrigNo,
                               int64_t APrice, int64_t AQty) {
    // The order's stock and side as they were before the modification moved it.
    const TOrder* orig = FindOrder(AOrigNo);
    TReceived r;
    r.Kind = TRequestKind::Modify;
    r.Account = AAccount;
    // Copied before DoModify runs, since that may erase the order behind this pointer. An unknown
    // number leaves the code empty and the side at its default, Buy.
    if (orig) {
        r.Code = orig->Code;
        r.Side = orig->Side;
    }
    r.Price = APrice;
    r.Qty = AQty;
    r.OrigNo = AOrigNo;
    const TOrderResult result = DoModify(AAccount, APassword, AOrigNo, APrice, AQty);
    Receive(std::move(r), result);
    return result;
}

TOrderResult TExchange::Cancel(const std::string& AAccount, const std::string& APassword, int64_t AOrigNo,
                               int64_t AQty) {
    const TOrder* orig = FindOrder(AOrigNo);
    TReceived r;
    r.Kind = TRequestKind::Cancel;
    r.Account = AAccount;
    if (orig) {
        r.Code = orig->Code;
        r.Side = orig->Side;
        // A cancellation names no price of its own, so the record takes the order's, again before
        // DoCancel can erase it.
        r.Price = orig->Price;
    }
    r.Qty = AQty;
    r.OrigNo = AOrigNo;
    const TOrderResult result = DoCancel(AAccount, APassword, AOrigNo, AQty);
    Receive(std::move(r), result);
    return result;
}

// The first failing check decides the refusal, so a wrong password with a quantity of 0 is
// reported as Password. Nothing changes before Enter, which means a refused request leaves
// accounts and books as they were.
TOrderResult TExchange::DoPlace(const TOrderRequest& R) {
    TAccount* acc = Account(R.Account);
    if (!acc) return {TRefusal::UnknownAccount};
    if (!acc->Participant && acc->Password != R.Password) return {TRefusal::Password};
    TStock* s = Stock(R.Code);
    if (!s) return {TRefusal::UnknownStock};
    if (R.Qty <= 0) return {TRefusal::Quantity};
    if (!Accepting()) return {TRefusal::Phase};
    if (s->Halted) return {TRefusal::Halt};
    // The session at the close takes closing-price orders only, and they have no other session: a
    // limit there would trade at a price its owner never named.
    if (R.Kind == TOrderKind::AfterClose && FPhase != TPhase::AfterClose) return {TRefusal::Phase};
    if (FPhase == TPhase::AfterClose && (R.Kind != TOrderKind::AfterClose || R.Cond != TOrderCond::None))
        return {TRefusal::Kind};
    // Auctions gather plain orders only; the after-hours auctions take limit orders only.
    if (IsAuctionPhase(FPhase) && (R.Cond != TOrderCond::None || R.Kind == TOrderKind::BestPrice))
        return {TRefusal::Kind};
    if (FPhase == TPhase::AfterSingle && R.Kind != TOrderKind::Limit) return {TRefusal::Kind};

    TOrder o;
    o.Account = R.Account;
    o.Code = R.Code;
    o.Side = R.Side;
    o.Kind = R.Kind;
    o.Cond = R.Cond;
    o.Qty = o.Remaining = R.Qty;
    // The checks above let only closing-price orders get here in this phase, and R.Price is not
    // read.
    if (FPhase == TPhase::AfterClose) {
        o.Price = s->Last > 0 ? s->Last : s->Base;  // after-hours trades at the closing price only
    } else if (R.Kind == TOrderKind::Limit) {
        if (TRefusal r = CheckPrice(*s, R.Price); r != TRefusal::None) return {r};
        // Multiplying both sides avoids rounding and keeps the ends of the band valid: with a last
        // price of 10,000, both 9,000 and 11,000 pass and 11,010 is refused.
        if (FPhase == TPhase::AfterSingle && (R.Price * 10 > s->Last * 11 || R.Price * 10 < s->Last * 9))
            return {TRefusal::Limit};  // after-hours single price stays within 10 % of the close
        o.Price = R.Price;
    } else if (R.Kind == TOrderKind::Market) {
        // At the daily limit the order crosses every opposite quote inside the limits, and a
        // buyer's cash is reserved for the worst price. Trade frees the difference on each fill.
        o.Price = R.Side == TSide::Buy ? s->Upper : s->Lower;
    } else {
        // The price is fixed at the best opposite quote of this moment. With the best ask at
        // 50,100, a buy takes only what is offered up to 50,100, and any remainder can rest there
        // as a bid.
        const TBook& book = FBooks[R.Code];
        if (R.Side == TSide::Buy ? book.Asks.empty() : book.Bids.empty()) return {TRefusal::NoCounterQuote};
        o.Price = R.Side == TSide::Buy ? book.Asks.begin()->first : book.Bids.begin()->first;
    }
    if (!acc->Participant) {
        // Only unreserved cash counts, and the test uses the booked price, the same amount that
        // Enter will reserve.
        if (R.Side == TSide::Buy && acc->Cash - acc->ReservedCash < o.Price * o.Qty) return {TRefusal::Cash};
        if (R.Side == TSide::Sell && OrderableQty(R.Account, R.Code) < o.Qty) return {TRefusal::Shares};
    }
    return Enter(std::move(o), *acc);
}

// The common entry for checked requests, modifications and the participants' own orders; it checks
// nothing itself. The result is None with a number even if the order is cancelled at once, so
// acceptance does not mean a fill.
TOrderResult TExchange::Enter(TOrder AOrder, const TAccount& AAccount) {
    AOrder.No = FNextOrderNo++;
    AOrder.Time = FNow;
    // Reserved before matching, because Trade takes each fill out of the reservation.
    if (!AAccount.Participant) {
        TAccount& acc = FAccounts[AAccount.Number];
        if (AOrder.Side == TSide::Buy)
            acc.ReservedCash += AOrder.Price * AOrder.Remaining;
        else
            acc.Holdings[AOrder.Code].Reserved += AOrder.Remaining;
    }
    TOrder& o = FOrders[AOrder.No] = std::move(AOrder);
    // The number and code are copied because Match or CancelRest may erase the order, after which
    // o must not be touched.
    const int64_t no = o.No;
    const std::string code = o.Code;
    TEvent e;
    // Only DoModify sets OrigNo, so a nonzero value marks a replacement.
    e.Kind = o.OrigNo ? TEventKind::Modified : TEventKind::Accepted;
    e.Code = code;
    e.Account = o.Account;
    e.OrderNo = no;
    e.OrigNo = o.OrigNo;
    e.Side = o.Side;
    e.Price = o.Price;
    e.Qty = o.Qty;
    e.Remaining = o.Remaining;
    Emit(e);

    // Tested before any trade, since a fill could not be undone. The order never reached the book,
    // so no Book event follows.
    if (o.Cond == TOrderCond::FOK && Crossable(o) < o.Remaining) {
        CancelRest(o, "전량 체결할 수 없어 취소되었습니다.");
        return {TRefusal::None, no};
    }
    if (FPhase == TPhase::Continuous || FPhase == TPhase::AfterClose) Match(o);
    // Looked up again because Match erases an order that it fills completely.
    auto it = FOrders.find(no);
    if (it != FOrders.end()) {
        TOrder& rest = it->second;
        // IOC remainders and market remainders end here. During an auction phase a market order
        // rests instead, at the daily limit, which is the front price of its side.
        if (rest.Cond != TOrderCond::None || (rest.Kind == TOrderKind::Market && !IsAuctionPhase(FPhase)))
            CancelRest(rest, "체결되지 않은 잔량이 취소되었습니다.");
        else
            Rest(rest);
    }
    EmitBook(code);
    return {TRefusal::None, no};
}

TOrderResult TExchange::DoModify(const std::string& AAccount, const std::string& APassword, int64_t AOrigNo,
                                 int64_t APrice, int64_t AQty) {
    TAccount* acc = Account(AAccount);
    if (!acc) return {TRefusal::UnknownAccount};
    if (!acc->Participant && acc->Password != APassword) return {TRefusal::Password};
    auto it = FOrders.find(AOrigNo);
    if (it == FOrders.end() || it->second.Account != AAccount) return {TRefusal::UnknownOrder};
    // In AfterClose the price is fixed, so there is nothing a modification could name.
    if (!Accepting() || FPhase == TPhase::AfterClose) return {TRefusal::Phase};
    TOrder& orig = it->second;
    TStock* s = Stock(orig.Code);
    if (s->Halted) return {TRefusal::Halt};
    if (TRefusal r = CheckPrice(*s, APrice); r != TRefusal::None) return {r};
    // With 30 remaining, a request for 0 or 50 moves all 30, while 10 moves 10 and leaves 20 in
    // the original order.
    const int64_t qty = AQty <= 0 || AQty > orig.Remaining ? orig.Remaining : AQty;
    // The moved part's own reservation counts as available: with 100,000 free, moving 10 from
    // 50,000 to 55,000 passes, as 600,000 covers 550,000. A sell needs no test, since it keeps the
    // same number of shares reserved.
    if (!acc->Participant && orig.Side == TSide::Buy &&
        acc->Cash - acc->ReservedCash + orig.Price * qty < APrice * qty)
        return {TRefusal::Cash};

    // Copied before the original can be erased below.
    TOrder next = orig;
    next.OrigNo = orig.No;
    // The replacement is a plain limit order whatever the original was, so its remainder can rest
    // in any phase that allows modifying.
    next.Kind = TOrderKind::Limit;
    next.Cond = TOrderCond::None;
    next.Price = APrice;
    next.Qty = next.Remaining = qty;
    // The moved part leaves the original order; the new order queues behind its new level.
    Release(orig, qty);
    // The reservation was released before Enter makes the new one, so the moved part is not
    // reserved twice.
    orig.Remaining -= qty;
    // After a partial move the original keeps its place in the queue. When nothing is left, it
    // must leave the book before FOrders, as Unrest still reads it.
    if (orig.Remaining == 0) {
        Unrest(orig);
        FOrders.erase(it);
    }
    // The new price may cross, so a modification can trade at once during continuous trading.
    return Enter(std::move(next), *acc);
}

// Unlike DoModify, this also works in AfterClose and while the stock is halted.
TOrderResult TExchange::DoCancel(const std::string& AAccount, const std::string& APassword, int64_t AOrigNo,
                                 int64_t AQty) {
    TAccount* acc = Account(AAccount);
    if (!acc) return {TRefusal::UnknownAccount};
    if (!acc->Participant && acc->Password != APassword) return {TRefusal::Password};
    auto it = FOrders.find(AOrigNo);
    if (it == FOrders.end() || it->second.Account != AAccount) return {TRefusal::UnknownOrder};
    if (!Accepting()) return {TRefusal::Phase};
    TOrder& orig = it->second;
    // Needed for the Book event at the end, when CancelRest may already have erased the order.
    const std::string code = orig.Code;
    // A cancellation takes a number from the same sequence as orders. The caller gets this number,
    // while the Cancelled event carries the number of the order cancelled.
    const int64_t no = FNextOrderNo++;
    if (AQty <= 0 || AQty >= orig.Remaining) {
        CancelRest(orig, "취소되었습니다.");
    } else {
        // The order keeps its place in the queue, because the book stores only its number and the
        // quantity is read from FOrders.
        Release(orig, AQty);
        orig.Remaining -= AQty;
        TEvent e;
        e.Kind = TEventKind::Cancelled;
        e.Code = code;
        e.Account = AAccount;
        e.OrderNo = AOrigNo;
        e.Side = orig.Side;
        e.Price = orig.Price;
        e.Qty = AQty;
        e.Remaining = orig.Remaining;
        e.Reason = "취소되었습니다.";
        Emit(std::move(e));
    }
    EmitBook(code);
    return {TRefusal::None, no};
}

// Undoes part of what Enter reserved, at the order's own price. That price must therefore stay
// unchanged while the order is open, or the reservation would not return to zero.
void TExchange::Release(const TOrder& AOrder, int64_t AQty) {
    TAccount* acc = Account(AOrder.Account);
    if (!acc || acc->Participant) return;
    if (AOrder.Side == TSide::Buy)
        acc->ReservedCash -= AOrder.Price * AQty;
    else
        acc->Holdings[AOrder.Code].Reserved -= AQty;
}

// Also serves orders that never rested, for which Unrest finds nothing to remove. The event is
// filled before the erase and sent after it, so a listener no longer finds the order.
void TExchange::CancelRest(TOrder& AOrder, const std::string& AReason) {
    Release(AOrder, AOrder.Remaining);
    Unrest(AOrder);
    TEvent e;
    e.Kind = TEventKind::Cancelled;
    e.Code = AOrder.Code;
    e.Account = AOrder.Account;
    e.OrderNo = AOrder.No;
    e.Side = AOrder.Side;
    e.Price = AOrder.Price;
    e.Qty = AOrder.Remaining;
    e.Remaining = 0;
    e.Reason = AReason;
    FOrders.erase(AOrder.No);  // AOrder is gone from here on
    Emit(std::move(e));
}

// Appending to the back of the level gives time priority, as matching takes from the front.
void TExchange::Rest(TOrder& AOrder) {
    TBook& book = FBooks[AOrder.Code];
    if (AOrder.Side == TSide::Buy)
        book.Bids[AOrder.Price].push_back(AOrder.No);
    else
        book.Asks[AOrder.Price].push_back(AOrder.No);
}

void TExchange::Unrest(const TOrder& AOrder) {
    TBook& book = FBooks[AOrder.Code];
    auto drop = [&](auto& ALevels) {
        auto lit = ALevels.find(AOrder.Price);
        if (lit == ALevels.end()) return;
        auto& ids = lit->second;
        ids.erase(std::remove(ids.begin(), ids.end(), AOrder.No), ids.end());
        // An empty level must not remain: matching, auctions and quoting take the first key as the
        // best price, and matching reads the front of its queue.
        if (ids.empty()) ALevels.erase(lit);
    };
    if (AOrder.Side == TSide::Buy)
        drop(book.Bids);
    else
        drop(book.Asks);
}

// Settles one fill between two orders: accounts, remaining quantities, the stock's figures and the
// events. It leaves the book and FOrders alone, so the caller must remove an order whose Remaining
// reaches 0.
void TExchange::Trade(TOrder& ABuy, TOrder& ASell, int64_t APrice, int64_t AQty) {
    if (TAccount* b = Account(ABuy.Account); b && !b->Participant) {
        // The reservation falls by the buyer's own price but the cash by the trade price. For 10
        // bid at 50,100 and traded at 50,000, 501,000 is released and 500,000 paid, so 1,000
        // becomes orderable again.
        b->ReservedCash -= ABuy.Price * AQty;
        b->Cash -= APrice * AQty;
        b->Holdings[ABuy.Code].Qty += AQty;
    }
    if (TAccount* s = Account(ASell.Account); s && !s->Participant) {
        THolding& h = s->Holdings[ASell.Code];
        // Both fall together, so the shares free for other sell orders do not change.
        h.Qty -= AQty;
        h.Reserved -= AQty;
        s->Cash += APrice * AQty;
    }
    ABuy.Remaining -= AQty;
    ASell.Remaining -= AQty;
    TStock* st = Stock(ABuy.Code);
    // Zero volume marks the first trade of the day, so this must run before the volume is added
    // below.
    if (st->Volume == 0) st->Open = st->High = st->Low = APrice;
    st->High = std::max(st->High, APrice);
    st->Low = std::min(st->Low, APrice);
    st->Last = APrice;
    st->Volume += AQty;
    st->Value += APrice * AQty;
    // The buyer's Filled event comes first, then the seller's, then the single Trade event;
    // Remaining already counts this fill.
    for (const TOrder* o : {&ABuy, &ASell}) {
        TEvent e;
        e.Kind = TEventKind::Filled;
        e.Code = o->Code;
        e.Account = o->Account;
        e.OrderNo = o->No;
        e.Side = o->Side;
        e.Price = APrice;
        e.Qty = AQty;
        e.Remaining = o->Remaining;
        Emit(std::move(e));
    }
    TEvent t;
    t.Kind = TEventKind::Trade;
    t.Code = ABuy.Code;
    t.Price = APrice;
    t.Qty = AQty;
    Emit(std::move(t));
}

// Uses the same price tests as Match but changes nothing. Levels are sorted from the best price,
// so the first one that does not cross ends the sum.
int64_t TExchange::Crossable(const TOrder& AOrder) const {
    const TBook& book = FBooks.at(AOrder.Code);
    int64_t qty = 0;
    auto sum = [&](const auto& ALevels, auto ACrosses) {
        for (const auto& [price, ids] : ALevels) {
            if (!ACrosses(price)) break;
            for (int64_t id : ids) qty += FOrders.at(id).Remaining;
        }
    };
    if (AOrder.Side == TSide::Buy)
        sum(book.Asks, [&](int64_t p) { return p <= AOrder.Price; });
    else
        sum(book.Bids, [&](int64_t p) { return p >= AOrder.Price; });
    return qty;
}

// Fills an arriving order, which must not be in the book yet, against the best opposite orders at
// their prices. A buy of 30 at 50,200 against asks of 20 at 50,000 and 40 at 50,100 trades 20 and
// then 10, leaving 30 on the second level. The order is erased if filled, so the caller's
// reference may be dead on return.
int64_t TExchange::Match(TOrder& AOrder) {
    TBook& book = FBooks[AOrder.Code];
    int64_t traded = 0;
    auto walk = [&](auto& ALevels, auto ACrosses) {
        while (AOrder.Remaining > 0 && !ALevels.empty() && ACrosses(ALevels.begin()->first)) {
            // Taken anew on each pass, since the previous one may have erased the best level.
            auto lit = ALevels.begin();
            const int64_t price = lit->first;
            auto& ids = lit->second;
            TOrder& resting = FOrders.at(ids.front());
            const int64_t q = std::min(AOrder.Remaining, resting.Remaining);
            if (AOrder.Side == TSide::Buy)
                Trade(AOrder, resting, price, q);
            else
                Trade(resting, AOrder, price, q);
            traded += q;
            // The order is erased while the queue still holds its number, then the number is
            // dropped, then the level if it is empty.
            if (resting.Remaining == 0) {
                FOrders.erase(ids.front());
                ids.pop_front();
                if (ids.empty()) ALevels.erase(lit);
            }
        }
    };
    if (AOrder.Side == TSide::Buy)
        walk(book.Asks, [&](int64_t p) { return p <= AOrder.Price; });
    else
        walk(book.Bids, [&](int64_t p) { return p >= AOrder.Price; });
    if (AOrder.Remaining == 0) FOrders.erase(AOrder.No);
    return traded;
}

// The single price: the most volume; then the smallest surplus; then the nearest to the reference.
void TExchange::Auction(TStock& AStock, int64_t ARef) {
    TBook& book = FBooks[AStock.Code];
    // Without a crossing pair nothing can trade; the orders stay and no event is sent.
    if (book.Bids.empty() || book.Asks.empty() || book.Bids.begin()->first < book.Asks.begin()->first) return;
    // Only prices present in the book are tried. One that occurs on both sides is tried twice,
    // which changes nothing because an equal result is not better.
    std::vector<int64_t> prices;
    for (const auto& [p, ids] : book.Bids) prices.push_back(p);
    for (const auto& [p, ids] : book.Asks) prices.push_back(p);
    int64_t bestPrice = 0, bestExec = 0, bestSurplus = 0, bestDist = 0;
    for (int64_t p : prices) {
        // With bids of 30 at 10,100 and 20 at 10,000 against an ask of 40 at 10,000, the price
        // 10,100 executes 30 and 10,000 executes 40 with a surplus of 10, so 10,000 wins.
        int64_t buy = 0, sell = 0;
        for (const auto& [bp, ids] : book.Bids)
            if (bp >= p)
                for (int64_t id : ids) buy += FOrders.at(id).Remaining;
        for (const auto& [ap, ids] : book.Asks)
            if (ap <= p)
                for (int64_t id : ids) sell += FOrders.at(id).Remaining;
        const int64_t exec = std::min(buy, sell), surplus = std::max(buy, sell) - exec;
        const int64_t dist = p > ARef ? p - ARef : ARef - p;
        // A last tie goes to the lower price: around a reference of 10,000, 9,990 beats 10,010 if
        // all else is equal. Starting from zero, the first price with any volume wins.
        const bool better =
            exec > bestExec ||
            (exec == bestExec && exec > 0 &&
             (surplus < bestSurplus ||
              (surplus == bestSurplus && (dist < bestDist || (dist == bestDist && p < bestPrice)))));
        if (better) bestPrice = p, bestExec = exec, bestSurplus = surplus, bestDist = dist;
    }
    // Both sides hold at least this quantity at the chosen price or better, so neither runs out
    // before the loop ends. Each fill uses the one price, whatever the orders' own prices are.
    int64_t left = bestExec;
    while (left > 0) {
        auto bit = book.Bids.begin();
        auto ait = book.Asks.begin();
        TOrder& buy = FOrders.at(bit->second.front());
        TOrder& sell = FOrders.at(ait->second.front());
        const int64_t q = std::min({left, buy.Remaining, sell.Remaining});
        Trade(buy, sell, bestPrice, q);
        left -= q;
        if (buy.Remaining == 0) {
            FOrders.erase(bit->second.front());
            bit->second.pop_front();
            if (bit->second.empty()) book.Bids.erase(bit);
        }
        if (sell.Remaining == 0) {
            FOrders.erase(ait->second.front());
            ait->second.pop_front();
            if (ait->second.empty()) book.Asks.erase(ait);
        }
    }
    EmitBook(AStock.Code);
}

void TExchange::ExpireAll(const std::string& AReason) {
    // The numbers are collected first because CancelRest erases from FOrders, which would break a
    // loop running over it.
    std::vector<int64_t> nos;
    for (const auto& [no, o] : FOrders) nos.push_back(no);
    std::vector<std::string> codes;
    for (int64_t no : nos) {
        auto it = FOrders.find(no);
        // A listener called during an earlier cancellation may already have removed this order.
        if (it == FOrders.end()) continue;
        // Noted before CancelRest destroys the order; each stock then gets one Book event after
        // all cancellations.
        if (std::find(codes.begin(), codes.end(), it->second.Code) == codes.end())
            codes.push_back(it->second.Code);
        CancelRest(it->second, AReason);
    }
    for (const std::string& c : codes) EmitBook(c);
}

// An unknown code is ignored. Orders already resting stay in the book.
void TExchange::HaltStock(const std::string& ACode, bool AHalted) {
    if (TStock* s = Stock(ACode)) s->Halted = AHalted;
}

// ---- time ----

int64_t TExchange::NextBoundary() const {
    const int64_t tod = FNow % kMsPerDay, day = FNow - tod;
    // Strictly later than now, so a boundary that has just run is not returned again. After 18:00
    // the next one is midnight.
    for (int64_t b : Boundaries())
        if (b > tod) return day + b;
    return day + kMsPerDay;
}

// Jumps from event to event, so one long advance runs the same steps as many short ones, including
// those due exactly at AMs. FNow is set before each step, which stamps its events with the moment
// they were due.
void TExchange::AdvanceTo(int64_t AMs) {
    while (true) {
        const int64_t boundary = NextBoundary();
        const int64_t turn = FParticipantInterval > 0 ? FNextParticipantTurn : INT64_MAX;
        const int64_t next = std::min(boundary, turn);
        if (next > AMs) break;
        FNow = next;
        // When both fall on the same moment the boundary runs first, so the participants act in
        // the new phase.
        if (next == boundary) RunBoundary(boundary);
        if (next == turn) {
            if (FParticipants) ParticipantTurn();
            // Moved on even when the participants are switched off; otherwise the loop would meet
            // the same turn forever.
            FNextParticipantTurn += FParticipantInterval;
        }
    }
    FNow = std::max(FNow, AMs);
}

// Auctions and expiries run while FPhase is still the old phase, and the Phase event comes after
// them.
void TExchange::RunBoundary(int64_t AAt) {
    const int64_t tod = AAt % kMsPerDay;
    if (tod == 0) NewDay();
    // Nothing expires at 09:00, so orders the opening auction leaves unfilled carry on into
    // continuous trading.
    if (tod == TimeOfDay(9, 0))
        for (TStock& s : FStocks) Auction(s, s.Base);
    if (tod == TimeOfDay(15, 30)) {
        // The auction must come before the expiry, which would empty the book it needs.
        for (TStock& s : FStocks) Auction(s, s.Last);
        ExpireAll("정규장이 종료되어 주문이 만료되었습니다.");
    }
    if (tod == TimeOfDay(16, 0)) ExpireAll("시간외 종가 매매가 종료되어 주문이 만료되었습니다.");
    // 16:00 itself only opens the session; the auctions run from 16:10 to 18:00, the last one just
    // before the expiry below.
    if (tod > TimeOfDay(16, 0) && tod <= TimeOfDay(18, 0) &&
        (tod - TimeOfDay(16, 0)) % (10 * kMsPerMinute) == 0)
        for (TStock& s : FStocks) Auction(s, s.Last);
    if (tod == TimeOfDay(18, 0)) ExpireAll("시간외 단일가 매매가 종료되어 주문이 만료되었습니다.");
    const TPhase phase = PhaseAt(tod);
    // The auction times between 16:10 and 17:50 leave the phase as it is and send no Phase event.
    if (phase != FPhase) {
        FPhase = phase;
        TEvent e;
        e.Kind = TEventKind::Phase;
        e.Phase = phase;
        Emit(std::move(e));
        // Quotes are placed after FPhase is set, because Quote does nothing in a closed market.
        if (FParticipants && (phase == TPhase::BeforeOpen || phase == TPhase::Continuous))
            for (TStock& s : FStocks) Quote(s);
    }
}

void TExchange::NewDay() {
    for (TStock& s : FStocks) {
        // The last price of the old day becomes the new reference, so this must precede the
        // computing of limits and the reset of Last.
        s.Base = s.Last > 0 ? s.Last : s.Base;
        DailyLimits(s.Base, s.Upper, s.Lower);
        // Zero volume also tells Trade that the next fill opens the day.
        s.Open = s.High = s.Low = s.Volume = s.Value = 0;
        s.Last = s.Base;
    }
}

// ---- participants ----

uint64_t TExchange::Random() {
    // splitmix64: the same numbers on every platform and library.
    uint64_t z = (FRandom += 0x9E3779B97F4A7C15ull);
    // Each call moves FRandom on, so adding or dropping a single draw anywhere changes all later
    // ones for the same seed.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Fills empty price levels up to ten ticks either side of the last price. A level that holds
// anyone's order is left as it is, not topped up.
void TExchange::Quote(TStock& AStock) {
    if (AStock.Halted || !Accepting() || FPhase == TPhase::AfterClose) return;
    const TAccount& market = FAccounts[FParticipantAccount];
    const int64_t ref = AStock.Last > 0 ? AStock.Last : AStock.Base;
    for (int k = 1; k <= 10; ++k) {
        const TBook& book = FBooks[AStock.Code];
        const int64_t bestBid = book.Bids.empty() ? 0 : book.Bids.begin()->first;
        const int64_t bestAsk = book.Asks.empty() ? INT64_MAX : book.Asks.begin()->first;
        const int64_t ask = MoveTicks(ref, k), bid = MoveTicks(ref, -k);
        // Levels are refilled only where they cannot trade at once, so quoting never moves the price.
        for (TSide side : {TSide::Sell, TSide::Buy}) {
            const int64_t price = side == TSide::Sell ? ask : bid;
            const bool room = side == TSide::Sell ? price <= AStock.Upper && price > bestBid
                                                  : price >= AStock.Lower && price > 0 && price < bestAsk;
            const bool held = side == TSide::Sell ? book.Asks.count(price) > 0 : book.Bids.count(price) > 0;
            if (!room || held) continue;
            // The same band as in DoPlace, repeated because Enter does not check prices.
            if (FPhase == TPhase::AfterSingle &&
                (price * 10 > AStock.Last * 11 || price * 10 < AStock.Last * 9))
                continue;
            TOrder o;
            o.Account = FParticipantAccount;
            o.Code = AStock.Code;
            o.Side = side;
            o.Price = price;
            // Between 10 and 500 shares, in tens.
            o.Qty = o.Remaining = (1 + RandomBelow(50)) * 10;
            Enter(std::move(o), market);
        }
    }
}

// Makes one random participant order and then refills the quotes it used up. Some turns place no
// such order, for example when the chosen stock is halted.
void TExchange::ParticipantTurn() {
    if (FStocks.empty() || !Accepting()) return;
    TStock& s = FStocks[static_cast<size_t>(RandomBelow(static_cast<int64_t>(FStocks.size())))];
    if (s.Halted) return;
    const TSide side = RandomBelow(2) ? TSide::Buy : TSide::Sell;
    const int64_t qty = (1 + RandomBelow(20)) * 10;
    const TBook& book = FBooks[s.Code];
    TOrder o;
    o.Account = FParticipantAccount;
    o.Code = s.Code;
    o.Side = side;
    o.Qty = o.Remaining = qty;
    if (FPhase == TPhase::AfterClose) {
        o.Price = s.Last;
    } else if (IsAuctionPhase(FPhase)) {
        // From two ticks below the last price to two above, so auction orders from both sides tend
        // to overlap.
        o.Price = MoveTicks(s.Last, static_cast<int>(RandomBelow(5)) - 2);
    } else {
        const bool opposite = side == TSide::Buy ? book.Asks.empty() : book.Bids.empty();
        // With nothing to trade against, the turn restores the quotes instead.
        if (opposite) {
            Quote(s);
            return;
        }
        // Priced at the best opposite quote, so it trades at once; whatever exceeds that level
        // rests at this price.
        o.Price = side == TSide::Buy ? book.Asks.begin()->first : book.Bids.begin()->first;
    }
    // Near a daily limit the tick moves above could leave the permitted range, and Enter would not
    // refuse that.
    o.Price = std::clamp(o.Price, s.Lower, s.Upper);
    Enter(std::move(o), FAccounts[FParticipantAccount]);
    Quote(s);
}

// Acts at the present time without advancing it, and also when the participants are switched off
// in the configuration.
void TExchange::ParticipantsAct(int ACount) {
    for (int i = 0; i < ACount; ++i) ParticipantTurn();
}

}  // namespace varnok::exchange
