#pragma once
// Which broker the program trades through: the session of the chosen broker, obtained from the
// session manager and made current, and what the settings remember of the choice. The broker user id
// and the server are remembered; the passwords never leave the login they are typed for.
//
// The settings' "OpenApiType" names the broker (0: no broker); the object "BrokerConnect" keeps the
// server ("ServerType") and each broker's user id ("UserIds", by the broker's identifier text).

#include <memory>
#include <string>
#include <vector>

#include "broker/OpenApiCore.h"

namespace varnok {

// The brokers a user can choose, in the order the choice lists them.
const std::vector<TOpenApiType>& ChoosableBrokers();
// The servers a user can choose, in the order the choice lists them.
const std::vector<TOpenApiServerType>& ChoosableBrokerServers();

// The server last chosen; the mock-trading server before any choice.
TOpenApiServerType RememberedBrokerServerType();
// The user id last used with the broker; empty before any.
std::string RememberedBrokerUserId(TOpenApiType AOpenApiType);
// Keeps the choice in the settings and writes the file.
void RememberBrokerChoice(TOpenApiType AOpenApiType, TOpenApiServerType AServerType,
                          const std::string& AUserId);

// The session of the broker from the session manager (a held one takes the server type), made current,
// the sessions of the other brokers freed. nullptr, with nothing changed, when the broker has no session.
std::shared_ptr<TOpenApiCore> UseOpenApiCore(TOpenApiType AOpenApiType, TOpenApiServerType AServerType);

// The start-up's session: the one of the broker the settings name, made current (the start-up frees
// the others afterwards). When that session cannot be made the no-broker session stands in, so that a
// session is current whatever happens.
void UseStartupOpenApiCore();

// What the broker's login gets from the choice: the broker's own login window is filled in from it.
TLoginInfo BrokerLoginInfo(TOpenApiType AOpenApiType, const std::string& AUserId, const std::string& AUserPwd,
                           const std::string& ACertPwd, TOpenApiServerType AServerType);

// Why the typed values cannot log in to the broker (a text for the user); empty when they can.
std::string BrokerLoginInputProblem(TOpenApiType AOpenApiType, TOpenApiServerType AServerType,
                                    const std::string& AUserId, const std::string& AUserPwd,
                                    const std::string& ACertPwd);

}  // namespace varnok
