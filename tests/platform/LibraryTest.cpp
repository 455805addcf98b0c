// The broker library stand-in as the program sees it: only its exports are visible, messages leave on
// the library's own thread in order, the sink may call back into the library while it handles one, and
// the run command's seed builds a valid exchange.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "exchange/Exchange.h"
#include "kit/Kit.h"
#include "kit/TimeZoneKit.h"
#include "vuzizu/VuzizuAPI.h"

namespace {

using namespace varnok::testkit;

// Loads the library at run time for the length of a scope. Test the handle before calling Get: on
// Linux dlsym takes a null handle as the default search and would look through the whole program
// instead.
struct Library {
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_LOCAL keeps the
    // library's names out of the program's scope, so they are reached through the handle.
    void* Handle = dlopen(VARNOK_VUZIZU_DIR "/libVuzizuAPI.so", RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        // Function pointers from Get are dead after this, and the library's thread must not be
        // running any more, which is why the tests call YOA_UnInitial first.
        if (Handle) dlclose(Handle);
    }
    template <class F>
    F* Get(const char* AName) const {
        // The caller vouches for the type. The tests name it with decltype on the header's
        // declaration, which is never evaluated and so needs no linking against the library.
        return reinterpret_cast<F*>(dlsym(Handle, AName));
    }
};

// The names a program may look up. YOA_TestControl is left out because it belongs to the tests and
// is checked separately; the static_assert below fails when the list grows or shrinks.
const char* kExports[] = {"YOA_Initial",
                          "YOA_UnInitial",
                          "YOA_SetHWnd",
                          "YOA_SetConfig",
                          "YOA_IsConnect",
                          "YOA_Disconnect",
                          "YOA_Login",
                          "YOA_Logout",
                          "YOA_Request",
                          "YOA_RequestData",
                          "YOA_SetTRFieldString",
                          "YOA_SetTRFieldLong",
                          "YOA_SetTRFieldLong64",
                          "YOA_SetTRFieldDouble",
                          "YOA_SetTRFieldFloat",
                          "YOA_SetTRFieldWord",
                          "YOA_SetTRFieldByte",
                          "YOA_SetTRInfo",
                          "YOA_SetFieldString",
                          "YOA_SetFieldLong",
                          "YOA_SetFieldLong64",
                          "YOA_SetFieldDouble",
                          "YOA_SetFieldFloat",
                          "YOA_SetFieldWord",
                          "YOA_SetFieldByte",
                          "YOA_GetRowCount",
                          "YOA_GetTRFieldAttr",
                          "YOA_GetTRFieldString",
                          "YOA_GetTRFieldLong",
                          "YOA_GetTRFieldLong64",
                          "YOA_GetTRFieldDouble",
                          "YOA_GetTRFieldFloat",
                          "YOA_GetTRFieldWord",
                          "YOA_GetTRFieldByte",
                          "YOA_GetFieldAttr",
                          "YOA_GetFieldString",
                          "YOA_GetFieldLong",
                          "YOA_GetFieldLong64",
                          "YOA_GetFieldDouble",
                          "YOA_GetFieldFloat",
                          "YOA_GetFieldWord",
                          "YOA_GetFieldByte",
                          "YOA_RegistAuto",
                          "YOA_UnregistAuto",
                          "YOA_UnregistAutoWithKey",
                          "YOA_UnregistAutoWithReqID",
                          "YOA_UnregistAutoWithWindow",
                          "YOA_GetRowCountByReqID",
                          "YOA_GetFieldStringByReqID",
                          "YOA_ReleaseData",
                          "YOA_GetAccountCount",
                          "YOA_GetAccount",
                          "YOA_GetAccountInfo",
                          "YOA_GetAccountInfo2",
                          "YOA_GetServerName",
                          "YOA_GetLastError",
                          "YOA_GetErrorMessage",
                          "YOA_GetCodeCount",
                          "YOA_GetCodeInfoByIndex",
                          "YOA_GetCodeInfo",
                          "YOA_SetTimeout"};

TEST(VuzizuLibrary, ExportsTheSixtyOneFunctionsAndTheControlEntryOnly) {
    Library lib;
    ASSERT_NE(lib.Handle, nullptr) << dlerror();
    static_assert(sizeof(kExports) / sizeof(kExports[0]) == 61);
    for (const char* name : kExports) EXPECT_NE(dlsym(lib.Handle, name), nullptr) << name;
    EXPECT_NE(dlsym(lib.Handle, "YOA_TestControl"), nullptr);
    // The exchange inside stays inside.
    EXPECT_EQ(dlsym(lib.Handle, "_ZN6varnok8exchange8TickSizeEl"), nullptr);
    // dlsym needs the mangled C++ name, here ParseConfig with a string_view, a TConfig and a
    // string. If the signature changes, this text must change with it, or the check passes merely
    // because the old name exists nowhere.
    EXPECT_EQ(dlsym(lib.Handle,
                    "_ZN6varnok8exchange11ParseConfigESt17basic_string_viewIcSt11char_traitsIcEERNS0_"
                    "7TConfigERNSt7__cxx1112basic_stringIcS3_SaIcEEE"),
              nullptr);
    Library lacking;
    // A second build in its own directory has no YOA_SetTimeout but keeps the other export checked
    // here, so a caller can meet a library with one function missing.
    void* other = dlopen(VARNOK_VUZIZU_DIR "/lacking/libVuzizuAPI.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(dlsym(other, "YOA_SetTimeout"), nullptr);
    EXPECT_NE(dlsym(other, "YOA_SetConfig"), nullptr);
    dlclose(other);
}

// Written by the library's thread and read by the test's, so the vectors are touched under Mu.
// AccountCount is set before the library starts and only read afterwards, and needs no lock.
struct Recorder {
    std::mutex Mu;
    std::vector<uint32_t> Messages;
    std::vector<std::thread::id> Threads;
    int (*AccountCount)() = nullptr;
    std::vector<int> CountsSeen;

    // Static, because the sink takes a plain function pointer; the recorder comes back through the
    // context.
    static intptr_t Send(void* AContext, uint32_t AMsg, uintptr_t, intptr_t) {
        auto* r = static_cast<Recorder*>(AContext);
        // Calling back in while a message is handled: the library holds no lock here.
        const int count = r->AccountCount();
        // Taken after the call into the library has returned, so Mu is never held while library
        // code runs and the two sides cannot wait for each other's lock.
        std::lock_guard<std::mutex> lk(r->Mu);
        r->Messages.push_back(AMsg);
        r->Threads.push_back(std::this_thread::get_id());
        r->CountsSeen.push_back(count);
        return 0;
    }
};

TEST(VuzizuLibrary, MessagesLeaveOnItsOwnThreadAndTheSinkMayCallBackIn) {
    // Declared first and therefore destroyed last, after the library that was given this
    // directory.
    TempBaseDir base;
    WriteFile(
        base.File("exchange.json"),
        R"({"stocks":[{"code":"005930","name":"삼성전자","price":71000}],"participants":{"enabled":false},
                  "users":[{"id":"u","password":"p","accounts":[{"number":"1","password":"0"}]}]})");
    Library lib;
    ASSERT_NE(lib.Handle, nullptr);
    Recorder rec;
    rec.AccountCount = lib.Get<int()>("YOA_GetAccountCount");
    // The same sink goes to both YOA_Initial and YOA_Login, and it must live until YOA_UnInitial
    // has returned.
    YOA_Sink sink{&Recorder::Send, &rec};
    const std::u16string dir = QString::fromStdString(base.Path()).toStdU16String();
    auto initial = lib.Get<decltype(YOA_Initial)>("YOA_Initial");
    auto login = lib.Get<decltype(YOA_Login)>("YOA_Login");
    auto uninitial = lib.Get<decltype(YOA_UnInitial)>("YOA_UnInitial");
    // The failed start leaves nothing behind that would stop the next one: the same library then
    // starts with a known server and answers 1000.
    ASSERT_EQ(initial(u"nowhere.example", &sink, dir.c_str(), 2024, 1), 102);  // an unknown server
    ASSERT_EQ(initial(u"mockapi.vuzizu.com", &sink, dir.c_str(), 2024, 1), 1000);
    ASSERT_EQ(login(&sink, u"u", u"p", u""), 1000);
    // Waits at most 500 times 20 ms, ten seconds. The inner block releases the lock before the
    // sleep; otherwise the library's thread could not record anything meanwhile.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> lk(rec.Mu);
            if (rec.Messages.size() >= 4) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Stops the library before the results are read, and before Mu is taken: a callback still
    // waiting for that lock could otherwise hold up the shutdown.
    uninitial();
    std::lock_guard<std::mutex> lk(rec.Mu);
    // The order counts as well as the number: 2027 comes last, after the three 2026.
    EXPECT_EQ(rec.Messages, (std::vector<uint32_t>{2026, 2026, 2026, 2027}));
    for (const auto& t : rec.Threads) EXPECT_NE(t, std::this_thread::get_id());
    // By the last message the login's single account is visible to a call made from inside the
    // callback.
    EXPECT_EQ(rec.CountsSeen.back(), 1);
}

TEST(VuzizuLibrary, TheRunCommandsSeedBuildsTheExchange) {
    TempBaseDir base;
    const std::string out = base.File("Vuzizu/exchange.json");
    // The source directory is a string literal joined at compile time. The single quotes keep the
    // output path one argument for the shell, even with a space in it.
    const std::string cmd =
        "/usr/bin/python3 " VARNOK_SOURCE_DIR "/localstack/exchange_seed.py --seed 3 --out '" + out + "'";
    // Zero means that the shell ran and the script succeeded. With any other result there would be
    // no file worth parsing.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    varnok::exchange::TConfig config;
    std::string error;
    // This ParseConfig is linked into the test itself; the library does not export its own.
    ASSERT_TRUE(varnok::exchange::ParseConfig(ReadFile(out), config, error)) << error;
    EXPECT_EQ(config.Stocks.size(), 300u);
    EXPECT_EQ(config.Seed, 3u);
    ASSERT_EQ(config.Users.size(), 1u);
    EXPECT_EQ(config.Users[0].Accounts.size(), 2u);
    varnok::exchange::TExchange exchange(config);
    // Parsing alone would not show that the seed is usable. An exchange built from it must offer
    // ten sell levels for the first stock.
    EXPECT_EQ(exchange.Levels(config.Stocks[0].Code, varnok::exchange::TSide::Sell).size(), 10u);
}

}  // namespace

namespace {

TEST(VuzizuLibrary, TheSystemClockMovesTheExchangeOnItsOwn) {
    TempBaseDir base;
    WriteFile(base.File("exchange.json"),
              R"({"clock":"system","stocks":[{"code":"005930","name":"삼성전자","price":71000}],
                  "participants":{"enabled":true,"interval_ms":50}})");
    Library lib;
    ASSERT_NE(lib.Handle, nullptr);
    auto initial = lib.Get<decltype(YOA_Initial)>("YOA_Initial");
    auto uninitial = lib.Get<decltype(YOA_UnInitial)>("YOA_UnInitial");
    auto control = lib.Get<decltype(YOA_TestControl)>("YOA_TestControl");
    const std::u16string dir = QString::fromStdString(base.Path()).toStdU16String();
    // No sink is passed: the test reads the state through the control entry and needs no messages.
    ASSERT_EQ(initial(u"openapi.vuzizu.com", nullptr, dir.c_str(), 2024, 1), 1000);
    // Asks for the state as JSON and takes its time in milliseconds. The buffer starts zeroed, so
    // it reads as a terminated string; a reply that is not JSON throws and fails the test.
    auto now = [&] {
        char out[512] = {};
        control(R"({"cmd":"state"})", out, sizeof out);
        return nlohmann::json::parse(out)["time"].get<int64_t>();
    };
    const int64_t first = now();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Half of the 600 ms slept is enough, which leaves room for a clock that moves in steps. There
    // is no upper bound, because a busy machine may sleep longer.
    EXPECT_GE(now() - first, 300);
    uninitial();
}

// The stand-in is a server in Korea: on a machine in another zone its market keeps Korea's hours.
TEST(VuzizuLibrary, TheSystemClockKeepsKoreasHoursWhateverTheMachinesZone) {
    TempBaseDir base;
    WriteFile(base.File("exchange.json"),
              R"({"clock":"system","stocks":[{"code":"005930","name":"삼성전자","price":71000}]})");
    for (const char* zoneName : {"UTC", "America/New_York"}) {
        SCOPED_TRACE(zoneName);
        // Set before the library is loaded and, being declared first, undone after it is unloaded,
        // so each round runs entirely in its zone.
        ScopedTimeZone zone(zoneName);
        Library lib;
        ASSERT_NE(lib.Handle, nullptr);
        auto initial = lib.Get<decltype(YOA_Initial)>("YOA_Initial");
        auto uninitial = lib.Get<decltype(YOA_UnInitial)>("YOA_UnInitial");
        auto control = lib.Get<decltype(YOA_TestControl)>("YOA_TestControl");
        const std::u16string dir = QString::fromStdString(base.Path()).toStdU16String();
        // Read before the start and again after the state, so the library's time must lie between
        // the two, give or take a second.
        const int64_t before = varnok::exchange::KoreaWallClockNow().TimeOfDay;
        ASSERT_EQ(initial(u"openapi.vuzizu.com", nullptr, dir.c_str(), 2024, 1), 1000);
        char out[512] = {};
        control(R"({"cmd":"state"})", out, sizeof out);
        const int64_t after = varnok::exchange::KoreaWallClockNow().TimeOfDay;
        // The remainder drops whole days and leaves the time of day, the form KoreaWallClockNow
        // gives: 09:00 is 32400000 on whichever day.
        const int64_t time = nlohmann::json::parse(out)["time"].get<int64_t>() % varnok::exchange::kMsPerDay;
        if (before <= after) {  // not across Korea's midnight
            EXPECT_GE(time, before - 1000);
            EXPECT_LE(time, after + 1000);
        }
        uninitial();
    }
}

}  // namespace
