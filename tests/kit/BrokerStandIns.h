#pragma once
// A base folder with the broker library stand-in in its Vuzizu/ folder (the built library and its
// companion program linked in, a fresh exchange.json), the library's test control entry, and a fresh
// session, queue and binding state for every test.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "broker/vuzizu/Requests.h"
#include "broker/vuzizu/VuzizuApi.h"
#include "broker/vuzizu/VuzizuLib.h"
#include "kit/Kit.h"

namespace varnok::vuzizu::testkit {

using nlohmann::json;
using namespace varnok::testkit;

inline const char* kUser = "vzuser";
inline const char* kPassword = "vzpw";
inline const char* kAccount1 = "55501234501";
inline const char* kAccount2 = "55501234502";

inline json DefaultExchange() {
    return json::parse(R"({
      "seed": 1, "clock": "manual", "start": "10:00:00", "participants": {"enabled": false},
      "stocks": [
        {"code": "005930", "name": "삼성전자", "market": 1, "price": 71000},
        {"code": "091990", "name": "셀트리온헬스", "market": 2, "price": 64800},
        {"code": "069500", "name": "KODEX 200", "market": 1, "price": 30000, "etf": true},
        {"code": "900110", "name": "코넥스종목", "market": 3, "price": 1000},
        {"code": "530001", "name": "워런트", "market": 4, "price": 500}],
      "users": [{"id": "vzuser", "password": "vzpw", "accounts": [
        {"number": "55501234501", "name": "홍길동", "nickname": "주식", "password": "0000", "cash": 50000000,
         "holdings": {"005930": 10}},
        {"number": "55501234502", "name": "홍길동", "nickname": "연금", "password": "1111", "cash": 1000}]}]
    })");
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
