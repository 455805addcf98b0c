#pragma once
// What every window shows as "the server connection": the one source of the status bars' "서버 접속
// 정상" / "서버 접속 끊김". The text follows the link of the server the window's requests go to: for
// most windows the data-server link (the WebSocket client); for the watch list and the stock search the
// account server's link (TMsgAccountServerConnected tells them). A window that shows live prices also
// says while the market-data broker's link is down that its prices are not live ("실시간 시세 끊김"),
// whatever server its requests go to: its prices stand still until that link is back.
// The session core tells the windows with TMsgWebSocketConnected whenever the data-server link or the
// market link comes or goes; a window reads the state here on that message instead of taking the
// message's value, so that every open window agrees whatever carried the message.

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
    // The market-data broker's link is up: the prices the windows show are live.
    bool IsMarketLive() const;
    // The status bars' text for the current state; AShowsLivePrices: the window shows live prices, and
    // says when they are not.
    std::string StatusText() const { return Text(IsConnected()); }
    std::string StatusText(TStatusServer AServer, bool AShowsLivePrices) const {
        return Text(IsConnected(AServer), !AShowsLivePrices || IsMarketLive());
    }
    static std::string Text(bool AConnected) { return AConnected ? "서버 접속 정상" : "서버 접속 끊김"; }
    static std::string Text(bool AConnected, bool APricesLive) {
        return APricesLive ? Text(AConnected) : Text(AConnected) + " · " + kPricesNotLiveText;
    }
    // What a window that shows live prices says while they are not.
    static constexpr const char* kPricesNotLiveText = "실시간 시세 끊김";
    // Tells every window the current state (TMsgWebSocketConnected carrying it), with ASender as sender.
    void Announce(const void* ASender) const;
};

// The context's connection face, made on first use.
TConnectionStatus& ConnectionStatus();

}  // namespace varnok
