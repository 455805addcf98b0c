/*
 * Answers a login request with success at once, whatever the credentials, and ignores login
 * failures and real-time registrations.
 */
#include "broker/OpenApiDummy.h"

namespace varnok {

TOpenApiDummy::TOpenApiDummy(TOpenApiServerType AOpenApiServerType)
    : TOpenApiCore(TOpenApiType::oatNone, AOpenApiServerType) {}

void TOpenApiDummy::ProcessLoginFail(int, const std::string&) {}

void TOpenApiDummy::RegisterRealTimeItemSimple(TRealTimeItemDataType, const std::string&, bool) {}

void TOpenApiDummy::InternalRequestLogin(const TLoginInfo& ALoginInfo) {
    FLoginInfo = ALoginInfo;
    FHTSLoginInfo = GetHTSLoginInfo();
    // The handler, if one is set, runs inside this call, so both login fields are filled before
    // it.
    if (const auto& report = LoginResultEvent())
        report(this, openapi::TLoginResult{true, 0, ""}, FHTSLoginInfo);
}

void TOpenApiDummy::InternalRequestCloseCheItem(int) {
    // There are no closing prices to ask for: the run ends here.
    PostSimpleEvent(74, false);
}

}  // namespace varnok
