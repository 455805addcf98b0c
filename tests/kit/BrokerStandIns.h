#pragma once
// The brokers' stand-ins for a test, each over its own simulated exchange in a fresh base folder: the
// exchange every stand-in reads (one user, two accounts, a manual clock from 10:00), the Kiwoom control's
// (Kiwoom/exchange.json, with a fake clock for the host's helper threads) and the Vuzizu library's
// (Vuzizu/: the built library and its companion program linked in, the library's test control entry,
// and a fresh session, queue and binding state for every test). Waits run on the main loop, bounded by
// the kit's time scale.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "broker/kiwoom/KHOpenApiLib.h"
#include "broker/vuzizu/Requests.h"
#include "broker/vuzizu/VuzizuApi.h"
#include "broker/vuzizu/VuzizuLib.h"
#include "kit/Kit.h"

namespace varnok::testkit {

// The stand-ins' one user, 홍길동: its id, password, certificate password (empty where the broker asks
// for none) and two accounts, the first (password 0000) with 50,000,000 won and ten 005930, the second
// (password 1111) with 1,000 won; each with its nickname where one is given.
inline nlohmann::json StandInUser(const std::string& AId, const std::string& APassword,
                                  const std::string& ACert, const std::string& AAccount1,
                                  const std::string& AAccount2, const std::string& ANickname1 = "",
                                  const std::string& ANickname2 = "") {
    nlohmann::json first = {{"number", AAccount1},
                            {"name", "홍길동"},
                            {"password", "0000"},
                            {"cash", 50000000},
                            {"holdings", {{"005930", 10}}}};
    nlohmann::json second = {{"number", AAccount2}, {"name", "홍길동"}, {"password", "1111"}, {"cash", 1000}};
    if (!ANickname1.empty()) first["nickname"] = ANickname1;
    if (!ANickname2.empty()) second["nickname"] = ANickname2;
    nlohmann::json user = {{"id", AId}, {"password", APassword}, {"accounts", {first, second}}};
    if (!ACert.empty()) user["cert_password"] = ACert;
    return user;
}

// The stocks every stand-in lists first: 005930 and 069500 (an ETF) on KOSPI, 091990 on KOSDAQ.
inline nlohmann::json StandInStocks() {
    return nlohmann::json::array(
        {{{"code", "005930"}, {"name", "삼성전자"}, {"market", 1}, {"price", 71000}},
         {{"code", "091990"}, {"name", "셀트리온헬스"}, {"market", 2}, {"price", 64800}},
         {{"code", "069500"}, {"name", "KODEX 200"}, {"market", 1}, {"price", 30000}, {"etf", true}}});
}

// An exchange on a manual clock from 10:00 with one user (StandInUser).
inline nlohmann::json StandInExchange(int ASeed, bool AParticipants, const nlohmann::json& AStocks,
                                      const nlohmann::json& AUser) {
    return {{"seed", ASeed},       {"clock", "manual"},
            {"start", "10:00:00"}, {"participants", {{"enabled", AParticipants}}},
            {"stocks", AStocks},   {"users", nlohmann::json::array({AUser})}};
}

}  // namespace varnok::testkit

namespace varnok::kiwoom::testkit {

using nlohmann::json;
using namespace varnok::testkit;

inline const char* kUser = "khuser";
inline const char* kPassword = "khpw";
inline const char* kCert = "khcert";
inline const char* kAccount1 = "8012345611";
inline const char* kAccount2 = "8012345612";

inline json DefaultKiwoomExchange() {
    return StandInExchange(3, true, StandInStocks(),
                           StandInUser(kUser, kPassword, kCert, kAccount1, kAccount2));
}

// The exchange file in a fresh base folder; the host's control reads it when it is made.
class KiwoomStandIn {
  public:
    explicit KiwoomStandIn(const json& AExchange = DefaultKiwoomExchange()) {
        std::filesystem::create_directories(Base.Path() + "Kiwoom");
        WriteFile(Base.Path() + "Kiwoom/exchange.json", AExchange.dump());
    }
    TempBaseDir Base;
};

// A clock for the helper threads that moves only when they sleep: twenty seconds pass in an instant.
class FakeThreadClock final : public IKHThreadClock {
  public:
    int64_t NowMs() override { return FNow; }
    bool Sleep(int AMs, const std::atomic<bool>& AStop) override {
        FNow += AMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !AStop;
    }
    std::atomic<int64_t> FNow{0};
};

inline bool WaitFor(const std::function<bool()>& APredicate, int AMaxMs = 5000) {
    return ProcessEventsUntil(APredicate, AMaxMs);
}

}  // namespace varnok::kiwoom::testkit

namespace varnok::vuzizu::testkit {

using nlohmann::json;
using namespace varnok::testkit;

inline const char* kUser = "vzuser";
inline const char* kPassword = "vzpw";
inline const char* kAccount1 = "55501234501";
inline const char* kAccount2 = "55501234502";

inline json DefaultExchange() {
    json stocks = StandInStocks();
    stocks.push_back({{"code", "900110"}, {"name", "코넥스종목"}, {"market", 3}, {"price", 1000}});
    stocks.push_back({{"code", "530001"}, {"name", "워런트"}, {"market", 4}, {"price", 500}});
    return StandInExchange(1, false, stocks,
                           StandInUser(kUser, kPassword, "", kAccount1, kAccount2, "주식", "연금"));
}

class VuzizuStandIn {
  public:
    // AVariant: "" the library, "lacking" the one without an export, "none" no library at all.
    explicit VuzizuStandIn(const json& AExchange = DefaultExchange(), const std::string& AVariant = "") {
        FreeVuzizuLib();
        Requests().Clear();
        Requests().OnStaleRequests = nullptr;
        Requests().SetStaleIntervalSec(20000);
        VuzizuApi().UnloadLib();
        Dir = Base.Path() + "Vuzizu/";
        std::filesystem::create_directories(Dir);
        const std::string built = VARNOK_VUZIZU_DIR;
        if (AVariant != "none") {
            const std::string lib = built + (AVariant == "lacking" ? "/lacking/" : "/") + kVuzizuLibFile;
            std::filesystem::create_symlink(lib, Dir + kVuzizuLibFile);
        }
        std::filesystem::create_symlink(built + "/" + kVuzizuSyncFile, Dir + kVuzizuSyncFile);
        WriteFile(Dir + "exchange.json", AExchange.dump());
    }
    ~VuzizuStandIn() {
        FreeVuzizuLib();
        Requests().Clear();
        Requests().OnStaleRequests = nullptr;
        VuzizuApi().UnloadLib();
        VuzizuApi().SetDllPath("");
    }

    // One command to the library's test control entry; its JSON answer.
    json Control(const json& ACommand) const {
        void* handle = dlopen((Dir + kVuzizuLibFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return json();
        using TControl = int (*)(const char*, char*, int);
        auto control = reinterpret_cast<TControl>(dlsym(handle, "YOA_TestControl"));
        std::string out(64 * 1024, '\0');
        const int n =
            control ? control(ACommand.dump().c_str(), out.data(), static_cast<int>(out.size())) : -1;
        dlclose(handle);
        if (n < 0) return json();
        return json::parse(out.substr(0, static_cast<size_t>(n)), nullptr, false);
    }

    // Logs the session in on the mock server and waits for the answer.
    bool LogIn(const std::string& AUser = kUser, const std::string& APassword = kPassword) {
        bool answered = false, ok = false;
        auto previous = VuzizuLib().OnLogin;
        VuzizuLib().OnLogin = [&](bool ASuccess, bool, const std::string&) {
            answered = true;
            ok = ASuccess;
        };
        if (!VuzizuLib().Login(AUser, APassword, "", true, false)) return false;
        ProcessEventsUntil([&] { return answered; }, 20000);
        VuzizuLib().OnLogin = previous;
        return ok;
    }

    TempBaseDir Base;
    std::string Dir;
};

}  // namespace varnok::vuzizu::testkit
