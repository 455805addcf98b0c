/*
 * Turns a choice of broker and server into the current session, and stores that choice in the
 * settings. The remembering side writes one JSON section, and the reading side falls back to a
 * default on anything absent or of the wrong kind. Obtaining a session goes through the session
 * manager and then replaces the current one; at start-up a no-broker session can take its place.
 * The login helpers keep no state: one checks the typed values, the other packs them for the
 * session's login.
 */
#include "trading/BrokerConnect.h"

#include "broker/OpenApiCoreFactory.h"
#include "broker/OpenApiEnums.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"

namespace varnok {

namespace {

constexpr char kSection[] = "BrokerConnect";

// The settings' object of the choice; a value of another kind is replaced.
TJson& Section() {
    // Indexing inserts an absent key with a null value, which is not an object either, so first
    // use and a damaged value both end as an empty object. The reference points into the settings'
    // own tree, so writes through it are what SaveToFile() stores.
    TJson& root = MySettings().JO();
    TJson& section = root[kSection];
    if (!section.is_object()) section = TJson::object();
    return section;
}

// Guards the cast from a stored integer: a number outside the choosable list must not travel on as
// a server type.
bool IsChoosable(TOpenApiServerType AServerType) {
    for (TOpenApiServerType t : ChoosableBrokerServers())
        if (t == AServerType) return true;
    return false;
}

}  // namespace

const std::vector<TOpenApiType>& ChoosableBrokers() {
    static const std::vector<TOpenApiType> brokers = {TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom,
                                                      TOpenApiType::oatKyobo};
    return brokers;
}

const std::vector<TOpenApiServerType>& ChoosableBrokerServers() {
    static const std::vector<TOpenApiServerType> servers = {TOpenApiServerType::stProd,
                                                            TOpenApiServerType::stMock};
    return servers;
}

TOpenApiServerType RememberedBrokerServerType() {
    // Reading uses find() on a const tree, so asking for the choice never adds keys to the
    // settings. A fraction or a text under "ServerType" fails the integer test and gives the mock
    // server, as does an integer that matches no choosable server.
    const TJson& root = MySettings().JO();
    const auto section = root.find(kSection);
    if (section == root.end() || !section->is_object()) return TOpenApiServerType::stMock;
    const auto value = section->find("ServerType");
    if (value == section->end() || !value->is_number_integer()) return TOpenApiServerType::stMock;
    const auto type = static_cast<TOpenApiServerType>(value->get<int>());
    return IsChoosable(type) ? type : TOpenApiServerType::stMock;
}

std::string RememberedBrokerUserId(TOpenApiType AOpenApiType) {
    const TJson& root = MySettings().JO();
    const auto section = root.find(kSection);
    if (section == root.end() || !section->is_object()) return {};
    const auto ids = section->find("UserIds");
    if (ids == section->end() || !ids->is_object()) return {};
    const auto id = ids->find(TOpenApiTypeHelper::IdText(AOpenApiType));
    return id != ids->end() && id->is_string() ? id->get<std::string>() : std::string();
}

void RememberBrokerChoice(TOpenApiType AOpenApiType, TOpenApiServerType AServerType,
                          const std::string& AUserId) {
    TMySettings& settings = MySettings();
    settings.SetOpenApiType(AOpenApiType);
    TJson& section = Section();
    section["ServerType"] = static_cast<int>(AServerType);
    TJson& ids = section["UserIds"];
    if (!ids.is_object()) ids = TJson::object();
    // Writes this broker's entry alone, so the ids remembered for the other brokers survive. The
    // save comes last, so that the file gets broker, server and id together.
    ids[TOpenApiTypeHelper::IdText(AOpenApiType)] = AUserId;
    settings.SaveToFile();
}

std::shared_ptr<TOpenApiCore> UseOpenApiCore(TOpenApiType AOpenApiType, TOpenApiServerType AServerType) {
    TOpenApiCoreMan& man = OpenApiCoreMan();
    std::shared_ptr<TOpenApiCore> core = man.OpenApiCore(AOpenApiType, AServerType);
    // Must stay ahead of the steps below: a missing session leaves the current one in place and
    // the others unfreed.
    if (!core) return nullptr;
    // A held session was made for the server chosen before; its next login goes to this one.
    core->SetOpenApiServerType(AServerType);
    SetCurrentOpenApiCore(core);
    // Freed after the switch, so that the session being replaced is no longer the current one when
    // the manager lets it go.
    man.FreeOtherApiCores(AOpenApiType);
    return core;
}

void UseStartupOpenApiCore() {
    const TOpenApiType type = MySettings().OpenApiType();
    // Declared outside the lambda so the result outlives it; it stays null when the assignment is
    // not reached.
    std::shared_ptr<TOpenApiCore> core;
    RunLogged("UseStartupOpenApiCore",
              [&] { core = OpenApiCoreMan().OpenApiCore(type, RememberedBrokerServerType()); });
    // oatNone is left out because the fallback would ask for that same type again.
    if (!core && type != TOpenApiType::oatNone) {
        MyDebug().DebugOutput("UseStartupOpenApiCore|no session for %s|the no-broker session is used",
                              {TOpenApiTypeHelper::IdText(type)}, true, true, "Error");
        core = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone);
    }
    SetCurrentOpenApiCore(core);
}

TLoginInfo BrokerLoginInfo(TOpenApiType, const std::string& AUserId, const std::string& AUserPwd,
                           const std::string& ACertPwd, TOpenApiServerType AServerType) {
    // The broker's login window is filled from the choice (each broker decides whether it does);
    // the certificate is the broker's own login's affair, not a certificate login of ours.
    return TLoginInfo::Create(AUserId, AUserPwd, ACertPwd, AServerType, true, false,
                              AServerType == TOpenApiServerType::stProd);
}

std::string BrokerLoginInputProblem(TOpenApiType AOpenApiType, TOpenApiServerType AServerType,
                                    const std::string& AUserId, const std::string& AUserPwd,
                                    const std::string& ACertPwd) {
    // The first problem found is the one returned, so the user is told of one field at a time.
    // These are tests for emptiness: a password of a single blank passes.
    if (AUserId.empty()) return "아이디를 입력하세요.";
    if (AUserPwd.empty()) return "비밀번호를 입력하세요.";
    // The real server asks for the certificate (without one a broker library may quietly take the
    // mock server instead); Kyobo's login window always does.
    const bool certNeeded =
        AServerType == TOpenApiServerType::stProd || AOpenApiType == TOpenApiType::oatKyobo;
    // For example, Kiwoom on the mock server passes without a certificate password, while Kiwoom
    // on the real server and Kyobo on either one are asked for it.
    if (certNeeded && ACertPwd.empty()) return "인증서 비밀번호를 입력하세요.";
    return {};
}

}  // namespace varnok
