#pragma once
// The Kyobo control stand-in behind the host for a test: a fresh exchange configuration, short
// pauses for the host's workers, and helpers that wait on the main loop, bounded by the kit's scale.

#include <gtest/gtest.h>

#include <string>

#include "broker/kyobo/CommAgent.h"
#include "broker/kyobo/Request.h"
#include "kit/Kit.h"

namespace varnok::kyobo::testkit {

using namespace varnok::testkit;

inline const char* kUser = "kbuser";
inline const char* kAccount = "20012345601";
inline const char* kPassword = "1234";

inline std::string DefaultExchange() {
    return R"({
      "seed": 7, "clock": "manual", "start": "10:00:00", "participants": {"enabled": false},
      "stocks": [
        {"code": "005930", "name": "삼성전자", "market": 1, "price": 71000},
        {"code": "091990", "name": "셀트리온헬스케어", "market": 2, "price": 64800}],
      "users": [{"id": "kbuser", "password": "kbpw", "cert_password": "kbcert", "accounts": [
        {"number": "20012345601", "name": "김교보", "nickname": "위탁", "password": "1234", "cash": 10000000,
         "holdings": {"005930": 10}},
        {"number": "20012345602", "name": "김교보", "nickname": "연금", "password": "9999", "cash": 1000}]}]
    })";
}

// The host on a fresh stand-in: its workers pause a hundredth of the time.
inline TCustomCommAgent& FreshHost(const std::string& AConfig = DefaultExchange()) {
    TCustomCommAgent& host = CustomCommAgent();
    host.SetSleep([](int AMs) { std::this_thread::sleep_for(std::chrono::milliseconds(AMs / 100 + 1)); });
    host.SetConfigText(AConfig);
    host.CommAgent();
    return host;
}

// Logs in through the host and waits for the login event.
inline bool LogIn(TCustomCommAgent& AHost) {
    AHost.Login();
    return ProcessEventsUntil([&] { return AHost.IsLoggedIn(); });
}

}  // namespace varnok::kyobo::testkit
