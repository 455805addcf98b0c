#pragma once
// A base folder holding the Kiwoom control stand-in's exchange (Kiwoom/exchange.json), a fake clock for
// the host's helper threads, and waits on the main loop bounded by the kit's time scale.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "broker/kiwoom/KHOpenApiLib.h"
#include "kit/Kit.h"

namespace varnok::kiwoom::testkit {

using nlohmann::json;
using namespace varnok::testkit;

inline const char* kUser = "khuser";
inline const char* kPassword = "khpw";
inline const char* kCert = "khcert";
inline const char* kAccount1 = "8012345611";
inline const char* kAccount2 = "8012345612";

inline json DefaultKiwoomExchange() {
    return json::parse(R"({
      "seed": 3, "clock": "manual", "start": "10:00:00", "participants": {"enabled": true},
      "stocks": [
        {"code": "005930", "name": "삼성전자", "market": 1, "price": 71000},
        {"code": "091990", "name": "셀트리온헬스", "market": 2, "price": 64800},
        {"code": "069500", "name": "KODEX 200", "market": 1, "price": 30000, "etf": true}],
      "users": [{"id": "khuser", "password": "khpw", "cert_password": "khcert", "accounts": [
        {"number": "8012345611", "name": "홍길동", "password": "0000", "cash": 50000000,
         "holdings": {"005930": 10}},
        {"number": "8012345612", "name": "홍길동", "password": "1111", "cash": 1000}]}]
    })");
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
