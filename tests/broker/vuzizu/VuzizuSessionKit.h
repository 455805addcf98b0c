#pragma once
// A Vuzizu session made by the session manager over the library stand-in, with the broker hub's
// events recorded, and the keys the session tests compare.

#include "broker/OpenApiCoreFactory.h"
#include "broker/vuzizu/OpenApiVuzizu.h"
#include "kit/BrokerStandIns.h"
#include "kit/OpenApiEventRecorder.h"

namespace varnok::vuzizu::testkit {

inline std::string SimpleKey(const openapi::TSimpleEventData& AData) {
    return std::to_string(AData.EventID) + "=" + (AData.Value ? "1" : "0");
}

inline std::string LoginKey(const openapi::TLoginResult& A) {
    return std::to_string(A.IsSuccess) + "|" + std::to_string(A.ErrorCode) + "|" + A.ErrorMsg;
}

inline TLoginInfo Login(const std::string& AUser, const std::string& APassword, bool ACertLogin = false) {
    return TLoginInfo::Create(AUser, APassword, "", TOpenApiServerType::stMock, false, ACertLogin, false);
}

// The session of the manager with the broker hub's events of a session recorded.
struct Session {
    std::shared_ptr<TOpenApiCore> Core;
    testkit::OpenApiEventRecorder Events;
    int Done = 0;

    explicit Session(TOpenApiServerType AServerType = TOpenApiServerType::stMock) {
        Core = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatVuzizu, AServerType);
        Events.Watch<openapi::TSimpleEventData>("Simple", SimpleKey)
            .Watch<openapi::TLoginResult>("Login", LoginKey)
            .Watch<TDisplayLog>("Display",
                                [](const TDisplayLog& A) { return (A.IsError ? "!" : "") + A.FinalMsg(); })
            .Watch<TConnOpenApiStatus>(
                "Conn", [](const TConnOpenApiStatus& A) { return TConnOpenApiStatusHelper::ToString(A); });
    }
    // The manager frees the session while the library stand-in still exists.
    ~Session() {
        Core.reset();
        OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone);
    }
    // Asks for the login and waits for its end; the login's result.
    std::string LogIn(const TLoginInfo& AInfo) {
        const int before = Done;
        Core->RequestLogin(AInfo, [this](const void*) { ++Done; });
        testkit::ProcessEventsUntil([&] { return Done > before; }, 20000);
        std::string result;
        for (const auto& e : Events.Entries())
            if (e.Class == "Login") result = e.Key;
        return result;
    }
    std::vector<std::string> Of(const std::string& AClass) const {
        std::vector<std::string> keys;
        for (const auto& e : Events.Entries())
            if (e.Class == AClass) keys.push_back(e.Key);
        return keys;
    }
};

}  // namespace varnok::vuzizu::testkit
