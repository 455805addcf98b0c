/*
 * Sets up the session manager with a scripted Kyobo session beside a current no-broker one, and
 * reports the held and current sessions as id text, to compare before and after the returned step
 * runs.
 */
#include "app/StartupBrokerSessions.h"

#include "broker/OpenApiCoreFactory.h"
#include "kit/FakeOpenApiCore.h"

namespace varnok::testkit {

namespace {
// The no-broker session gets a word of its own, since empty text stands for no session at all.
std::string IdOf(TOpenApiType AType) {
    return AType == TOpenApiType::oatNone ? "none" : TOpenApiTypeHelper::IdText(AType);
}
}  // namespace

std::function<void()> MakeBrokerSessionsForStartup() {
    TOpenApiCoreFactory::SetMaker(TOpenApiType::oatKyobo, [](TOpenApiServerType AServerType) {
        return NewFakeCore(std::make_shared<FakeBroker>(), TOpenApiType::oatKyobo, AServerType);
    });
    // Comes after SetMaker, so that the scripted maker is in place when the Kyobo session is
    // requested.
    OpenApiCoreMan().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock);
    SetCurrentOpenApiCore(OpenApiCoreMan().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone));
    // Handed back uncalled: both sessions stay until the caller runs it.
    return FreeOtherOpenApiCoresAtStartup;
}

std::string BrokerSessionsLeft() {
    std::string ids;
    // The bound is inclusive, so the last type is looked up too.
    for (int i = 0; i <= kOpenApiTypeLast; ++i)
        if (OpenApiCoreMan().Find(static_cast<TOpenApiType>(i)))
            ids += (ids.empty() ? "" : ",") + IdOf(static_cast<TOpenApiType>(i));
    return ids;
}

std::string CurrentBrokerSession() {
    const auto core = CurrentCore();
    return core ? IdOf(core->OpenApiType()) : std::string();
}

}  // namespace varnok::testkit
