#pragma once
// Connection messages of the market-data broker link, sent on the default message manager.

#include "foundation/MessageManager.h"

namespace varnok {

// The broker accepted the connection (and every registered topic has been subscribed again).
class TMsgPubSubClientConnected : public TMessageBase {};

// The broker connection went down (or was stopped).
class TMsgPubSubClientDisconnected : public TMessageBase {};

}  // namespace varnok
