#pragma once
// The broker sessions around the program's start-up, kept apart from the tests that include the
// foundation's item store (its list notifications and the broker lists' share a name).

#include <functional>
#include <string>

namespace varnok::testkit {

// Makes the no-broker session current and a scripted Kyobo session besides it; gives the start-up's
// step that frees the sessions other than the current one.
std::function<void()> MakeBrokerSessionsForStartup();
// The broker ids of the sessions the manager holds ("none,kyobo").
std::string BrokerSessionsLeft();
// The broker id of the current session; empty without one.
std::string CurrentBrokerSession();

}  // namespace varnok::testkit
