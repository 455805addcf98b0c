#pragma once
// What every window shows as "the server connection": the one source of the status bars' "서버 접속
// 정상" / "서버 접속 끊김". The text follows the link of the server the window's requests go to: for
// most windows the data-server link alone (the WebSocket client), never the market-data broker, so a
// window asked while only the broker is down says the same as any other; for the watch list and the
// stock search the account server's link (TMsgAccountServerConnected tells them).
// The session core tells the windows with TMsgWebSocketConnected whenever either link comes or goes;
// a window reads the state here on that message instead of taking the message's value, so that every
// open window agrees whatever carried the message.

#include <string>

#include "foundation/ProtocolMessages.h"

namespace varnok {

// The account-server link came or went; the value is its state then. The windows whose requests go to
// the account server (the watch list, the stock search) show that link's state, read here on the
// message as the others read the data server's.
using TMsgAccountServerConnected = TTaggedMessage<struct TMsgAccountServerConnectedTag, bool>;

// Which server's link a window's status bar shows: the server its own requests go to.
enum class TStatusServer { ssDataServer, ssAccountServer };

class TConnectionStatus {
  public:
    // The data-server link is up (its socket connected), as the windows' session face says.
    bool IsConnected() const;
    // The account-server link is up, as the face says.
    bool IsAccountServerConnected() const;
    bool IsConnected(TStatusServer AServer) const {
        return AServer == TStatusServer::ssAccountServer ? IsAccountServerConnected() : IsConnected();
    }
    // The status bars' text for the current state.
    std::string StatusText() const { return Text(IsConnected()); }
    std::string StatusText(TStatusServer AServer) const { return Text(IsConnected(AServer)); }
    static std::string Text(bool AConnected) { return AConnected ? "서버 접속 정상" : "서버 접속 끊김"; }
    // Tells every window the current state (TMsgWebSocketConnected carrying it), with ASender as sender.
    void Announce(const void* ASender) const;
};

// The context's connection face, made on first use.
TConnectionStatus& ConnectionStatus();

}  // namespace varnok
