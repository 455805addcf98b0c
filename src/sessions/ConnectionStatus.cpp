/*
 * Answers the windows' questions about the three links by asking ScreenSession() afresh each time;
 * no state is kept here, so there is none to go stale.
 */
#include "sessions/ConnectionStatus.h"

#include "foundation/MessageManager.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "sessions/ScreenSession.h"

namespace varnok {

bool TConnectionStatus::IsConnected() const {
    return ScreenSession().IsDataServerConnected();
}

bool TConnectionStatus::IsAccountServerConnected() const {
    return ScreenSession().IsAccountServerConnected();
}

bool TConnectionStatus::IsMarketLive() const {
    return ScreenSession().IsMarketLinkConnected();
}

void TConnectionStatus::Announce(const void* ASender) const {
    // The message's value covers the data-server link only, even when another link changed.
    TMessageManager::DefaultManager().SendMessage(ASender, TMsgWebSocketConnected(IsConnected()));
}

TConnectionStatus& ConnectionStatus() {
    return ContextOwned<TConnectionStatus>();
}

}  // namespace varnok
