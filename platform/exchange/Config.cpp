// The exchange's part of a configuration document. The document comes from a file that anyone may
// edit, so every member is checked for its kind and range; a fault names the member.

#include <cstdio>
#include <nlohmann/json.hpp>

#include "exchange/Exchange.h"
#include "exchange/Ticks.h"

namespace varnok::exchange {

namespace {

using json = nlohmann::json;

// Turns the text of a JSON configuration document into a TConfig, refusing it at the first member
// that is missing, of the wrong kind or out of range. ParseConfig walks the document from the top
// and passes each stock to ReadStock and each account to ReadAccount. They read most members
// through one TReader, which holds a reference to the caller's error text, so the first fault is
// written straight there and false travels back up. An absent optional member leaves its target as
// it was, so the defaults are whatever the targets held before the read.
struct TReader {
    std::string& Error;

    // Returns false in every case, so a caller can record the fault and leave in one return
    // statement.
    bool Fail(const std::string& AWhere, const std::string& AWhat) {
        Error = AWhere + ": " + AWhat;
        return false;
    }
    bool Text(const json& AObj, const char* AKey, std::string& AOut, const std::string& AWhere,
              bool ARequired) {
        auto it = AObj.find(AKey);
        if (it == AObj.end()) return ARequired ? Fail(AWhere + "." + AKey, "missing") : true;
        if (!it->is_string()) return Fail(AWhere + "." + AKey, "not a text");
        AOut = it->get<std::string>();
        // The length is counted in bytes, not characters, and is checked after the assignment, so
        // AOut already holds the long text when this fails.
        if (AOut.size() > 256) return Fail(AWhere + "." + AKey, "too long");
        return true;
    }
    bool Number(const json& AObj, const char* AKey, int64_t& AOut, const std::string& AWhere, int64_t AMin,
                int64_t AMax) {
        auto it = AObj.find(AKey);
        // The range applies only to a member that is present; a caller that needs the member must
        // start from a value it can recognise afterwards, as ReadStock does with a price of 0.
        if (it == AObj.end()) return true;
        if (!it->is_number_integer()) return Fail(AWhere + "." + AKey, "not an integer");
        // An integer above INT64_MAX also passes the kind check and turns negative here; the
        // minimum of 0 or 1 that the callers give then refuses it.
        const int64_t v = it->get<int64_t>();
        if (v < AMin || v > AMax) return Fail(AWhere + "." + AKey, "out of range");
        AOut = v;
        return true;
    }
    bool Flag(const json& AObj, const char* AKey, bool& AOut, const std::string& AWhere) {
        auto it = AObj.find(AKey);
        if (it == AObj.end()) return true;
        if (!it->is_boolean()) return Fail(AWhere + "." + AKey, "not true or false");
        AOut = it->get<bool>();
        return true;
    }
};

constexpr int64_t kMaxPrice = 100'000'000;
// Caps both an account's cash and the share count of a holding.
constexpr int64_t kMaxMoney = 1'000'000'000'000'000;

// A stock as an object, or as the local stack's stock array
// [code, name, candle, market, standard price, previous close, upper, lower, managed, halted, preferred, etf,
// spac].
bool ReadStock(TReader& R, const json& J, const std::string& AWhere, TStock& S) {
    if (J.is_array()) {
        // The size test must come first: it makes the indexes up to 12 valid for the tests after
        // it and for the reads below.
        if (J.size() < 13 || !J[0].is_string() || !J[1].is_string() || !J[3].is_number_integer() ||
            !J[5].is_number_integer() || !J[6].is_number_integer() || !J[7].is_number_integer())
            return R.Fail(AWhere, "not a stock array");
        S.Code = J[0].get<std::string>();
        S.Name = J[1].get<std::string>();
        S.Market = J[3].get<int>();
        // The base is the previous close at index 5; the standard price at index 4 is not read.
        S.Base = J[5].get<int64_t>();
        S.Upper = J[6].get<int64_t>();
        S.Lower = J[7].get<int64_t>();
        // A flag here is a number other than 0; an element of another kind, even true, counts as
        // not set.
        S.Halted = J[9].is_number() && J[9].get<double>() != 0;
        S.Etf = J[11].is_number() && J[11].get<double>() != 0;
    } else if (J.is_object()) {
        int64_t market = 1, price = 0, upper = 0, lower = 0;
        if (!R.Text(J, "code", S.Code, AWhere, true) || !R.Text(J, "name", S.Name, AWhere, true) ||
            !R.Number(J, "market", market, AWhere, 1, 4) ||
            !R.Number(J, "price", price, AWhere, 1, kMaxPrice) ||
            !R.Number(J, "upper", upper, AWhere, 0, kMaxPrice) ||
            !R.Number(J, "lower", lower, AWhere, 0, kMaxPrice) || !R.Flag(J, "etf", S.Etf, AWhere) ||
            !R.Flag(J, "halted", S.Halted, AWhere))
            return false;
        S.Market = static_cast<int>(market);
        S.Base = price;
        S.Upper = upper;
        S.Lower = lower;
    } else {
        return R.Fail(AWhere, "not a stock");
    }
    if (S.Code.empty() || S.Code.size() > 12) return R.Fail(AWhere + ".code", "empty or too long");
    // Serves both forms: it bounds the array's price, which was only checked for its kind, and
    // catches an object without a price, still at its initial 0.
    if (S.Base <= 0 || S.Base > kMaxPrice) return R.Fail(AWhere + ".price", "missing or out of range");
    // An upper limit of 0 means not given, so it is not compared with the lower one: 0 and 500
    // pass here and go on to DailyLimits, while 400 and 500 are refused.
    if (S.Upper < 0 || S.Lower < 0 || S.Upper > kMaxPrice || (S.Upper && S.Upper < S.Lower))
        return R.Fail(AWhere + ".upper", "limits out of range");
    if (!S.Upper || !S.Lower) DailyLimits(S.Base, S.Upper, S.Lower);
    return true;
}

bool ReadAccount(TReader& R, const json& J, const std::string& AWhere, TAccount& A) {
    if (!J.is_object()) return R.Fail(AWhere, "not an object");
    if (!R.Text(J, "number", A.Number, AWhere, true) || !R.Text(J, "name", A.Name, AWhere, false) ||
        !R.Text(J, "nickname", A.Nickname, AWhere, false) ||
        !R.Text(J, "password", A.Password, AWhere, false) ||
        !R.Number(J, "cash", A.Cash, AWhere, 0, kMaxMoney))
        return false;
    if (A.Number.empty()) return R.Fail(AWhere + ".number", "empty");
    auto h = J.find("holdings");
    if (h != J.end()) {
        if (!h->is_object()) return R.Fail(AWhere + ".holdings", "not an object");
        for (auto it = h->begin(); it != h->end(); ++it) {
            if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > kMaxMoney)
                return R.Fail(AWhere + ".holdings." + it.key(), "not a share count");
            // The member's key becomes the key of the holding, and only its quantity is set from
            // the document.
            A.Holdings[it.key()].Qty = it->get<int64_t>();
        }
    }
    return true;
}

bool ParseTime(const std::string& AText, int64_t& AMs) {
    int h = 0, m = 0, s = 0;
    char tail = 0;
    // The fourth conversion exists to catch trailing text: "09:00:00" yields 3 and passes,
    // "09:00:00x" yields 4 and "09:00" yields 2, and both are refused.
    if (std::sscanf(AText.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3) return false;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
    AMs = TimeOfDay(h, m, s);
    return true;
}

}  // namespace

// C is filled as the reading goes, so after a false return it may hold part of the document.
// Stocks, accounts and users are appended to what C already has.
bool ParseConfig(std::string_view AJsonText, TConfig& C, std::string& AError) {
    TReader R{AError};
    // With exceptions switched off, malformed text gives a discarded value, which the next line
    // reports as an ordinary fault.
    const json doc = json::parse(AJsonText.begin(), AJsonText.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return R.Fail("document", "not a JSON object");
    int64_t seed = 1;
    if (!R.Number(doc, "seed", seed, "document", 0, INT64_MAX)) return false;
    C.Seed = static_cast<uint64_t>(seed);
    if (auto it = doc.find("start"); it != doc.end()) {
        if (!it->is_string() || !ParseTime(it->get<std::string>(), C.StartTime))
            return R.Fail("document.start", "not a time of day HH:MM:SS");
    }
    if (auto it = doc.find("participants"); it != doc.end()) {
        if (!it->is_object()) return R.Fail("document.participants", "not an object");
        if (!R.Flag(*it, "enabled", C.Participants, "participants") ||
            !R.Number(*it, "interval_ms", C.ParticipantIntervalMs, "participants", 0, kMsPerDay))
            return false;
    }
    auto stocks = doc.find("stocks");
    // The stock list is the one required member at this level, though an empty array is accepted.
    if (stocks == doc.end() || !stocks->is_array())
        return R.Fail("document.stocks", "missing or not an array");
    for (size_t i = 0; i < stocks->size(); ++i) {
        TStock s;
        if (!ReadStock(R, (*stocks)[i], "stocks[" + std::to_string(i) + "]", s)) return false;
        for (const TStock& other : C.Stocks)
            if (other.Code == s.Code) return R.Fail("stocks[" + std::to_string(i) + "].code", "listed twice");
        C.Stocks.push_back(std::move(s));
    }
    if (auto users = doc.find("users"); users != doc.end()) {
        if (!users->is_array()) return R.Fail("document.users", "not an array");
        for (size_t i = 0; i < users->size(); ++i) {
            const json& u = (*users)[i];
            const std::string where = "users[" + std::to_string(i) + "]";
            if (!u.is_object()) return R.Fail(where, "not an object");
            TUser user;
            if (!R.Text(u, "id", user.Id, where, true) ||
                !R.Text(u, "password", user.Password, where, false) ||
                !R.Text(u, "cert_password", user.CertPassword, where, false))
                return false;
            if (auto accs = u.find("accounts"); accs != u.end()) {
                if (!accs->is_array()) return R.Fail(where + ".accounts", "not an array");
                for (size_t k = 0; k < accs->size(); ++k) {
                    TAccount a;
                    if (!ReadAccount(R, (*accs)[k], where + ".accounts[" + std::to_string(k) + "]", a))
                        return false;
                    // The user keeps only the account's number, while the account itself goes to
                    // the shared list. The number must be copied before the next line moves the
                    // account away.
                    user.Accounts.push_back(a.Number);
                    C.Accounts.push_back(std::move(a));
                }
            }
            C.Users.push_back(std::move(user));
        }
    }
    return true;
}

}  // namespace varnok::exchange
