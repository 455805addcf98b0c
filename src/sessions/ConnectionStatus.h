#pragma once
// What every window shows as "the server connection": the one source of the status bars' "서버 접속
// 정상" / "서버 접속 끊김". The text follows the data-server link alone (the WebSocket client), never
// the market-data broker: a window asked while only the broker is down says the same as any other.
// The session core tells the windows with TMsgWebSocketConnected whenever either link comes or goes;
// a window reads the state here on that message instead of taking the message's value, so that every
// open window agrees whatever carried the message.

#include <string>

namespace varnok {

class TConnectionStatus {
  public:
    // The data-server link is up (its socket connected), as the windows' session face says.
    bool IsConnected() const;
    // The status bars' text for the current state.
    std::string StatusText() const { return Text(IsConnected()); }
    static std::string Text(bool AConnected) { return AConnected ? "서버 접속 정상" : "서버 접속 끊김"; }
    // Tells every window the current state (TMsgWebSocketConnected carrying it), with ASender as sender.
    void Announce(const void* ASender) const;
};

// The context's connection face, made on first use.
TConnectionStatus& ConnectionStatus();

}  // namespace varnok
