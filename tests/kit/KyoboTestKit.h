#pragma once
// The Kyobo control stand-in behind the host for a test: a fresh exchange configuration, short
// pauses for the host's workers, and helpers that wait on the main loop, bounded by the kit's scale.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "broker/kyobo/CommAgent.h"
#include "broker/kyobo/KyoboTypes.h"
#include "broker/kyobo/Request.h"
#include "kit/Kit.h"
#include "kyobo/Records.h"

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

// Three stocks, several held by the first account, and a second account that holds what the first
// may buy.
inline std::string TwoHoldersExchange() {
    return R"({
      "seed": 7, "clock": "manual", "start": "10:00:00", "participants": {"enabled": false},
      "stocks": [
        {"code": "005930", "name": "삼성전자", "market": 1, "price": 71000},
        {"code": "000660", "name": "SK하이닉스", "market": 1, "price": 120000},
        {"code": "091990", "name": "셀트리온헬스케어", "market": 2, "price": 64800}],
      "users": [{"id": "kbuser", "password": "kbpw", "cert_password": "kbcert", "accounts": [
        {"number": "20012345601", "name": "김교보", "nickname": "위탁", "password": "1234", "cash": 10000000,
         "holdings": {"005930": 10, "000660": 3, "091990": 7}},
        {"number": "20012345602", "name": "김교보", "nickname": "연금", "password": "9999", "cash": 1000,
         "holdings": {"005930": 100}}]}]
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

using TFieldValues = std::vector<std::pair<std::string, std::string>>;

// A record of type R with the named fields written as texts; the rest blank.
template <class R>
std::string BuildRecord(const TFieldValues& AValues) {
    platform::kyobo::TRecordWriter w(R::Size);
    for (const auto& [name, value] : AValues) {
        bool found = false;
        for (const auto& f : R::Fields()) {
            if (name != f.Name) continue;
            w.Text(f.Offset, f.Width, value);
            found = true;
        }
        EXPECT_TRUE(found) << name;
    }
    return w.Bytes();
}

// An S31 market notice.
inline std::string S31Record(const std::string& ACode, const std::string& ATitle) {
    return platform::kyobo::TRecordWriter(132).Text(1, 3, ACode).Text(4, 128, ATitle).Bytes();
}

// An S00 tick of the regular session.
inline std::string TickRecord(int64_t APrice, int64_t ACVolume, int64_t AVolume, int64_t AValue) {
    return BuildRecord<TMyKXS3>({{"janggb", "1"},
                                 {"price", std::to_string(APrice)},
                                 {"cvolume", std::to_string(ACVolume)},
                                 {"volume", std::to_string(AVolume)},
                                 {"value", std::to_string(AValue)},
                                 {"chetime", "100000"},
                                 {"cgubun", "2"}});
}

}  // namespace varnok::kyobo::testkit
