/*
 * Turns "host:port" text into an endpoint and supplies a built-in one when the text is unusable.
 * The text is split into host and rest, the rest must be ":" plus a valid port, and any doubt
 * gives no endpoint instead of a partial one. The built-in addresses pass through the same reader.
 */
#include "foundation/HostPort.h"

#include "foundation/MyDebug.h"

namespace varnok {

namespace {

struct TServerDefault {
    const char* Name;
    const char* HostPort;
};

// Every address here must satisfy ReadHostPort, because DefaultServerEndpoint dereferences its
// result without a check.
constexpr TServerDefault kServerDefaults[] = {
    {"DataServer", "127.0.0.1:19011"}, {"MessageBroker", "127.0.0.1:19013"},
    {"AccountServer", "127.0.0.1:80"}, {"MessengerServer", "127.0.0.1:80"},
    {"ContentServer", "127.0.0.1:80"}, {"UploadServer", "127.0.0.1:19015"},
    {"UpdateService", "127.0.0.1:80"},
};

std::optional<uint16_t> ReadPort(std::string_view AText) {
    // At most five digits keeps the value at or below 99999, so the int cannot overflow before the
    // range check. Leading zeros pass: "00080" is 80.
    if (AText.empty() || AText.size() > 5) return std::nullopt;
    int value = 0;
    for (const char c : AText) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

}  // namespace

std::string TServerEndpoint::UrlHost() const {
    return Host.find(':') == std::string::npos ? Host : "[" + Host + "]";
}

std::optional<TServerEndpoint> ReadHostPort(std::string_view AText) {
    std::string_view host;
    std::string_view rest;
    // "[::1]:80" gives the host "::1" and the rest ":80"; the rest keeps its colon so that both
    // forms meet the same check below.
    if (!AText.empty() && AText.front() == '[') {
        const auto close = AText.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = AText.substr(1, close - 1);
        rest = AText.substr(close + 1);
    } else {
        const auto colon = AText.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host = AText.substr(0, colon);
        rest = AText.substr(colon);
        if (rest.find(':', 1) != std::string_view::npos) return std::nullopt;  // a bare IPv6 address
    }
    if (host.empty() || rest.empty() || rest.front() != ':') return std::nullopt;
    // Refuses leftovers of a URL, such as "host/path:80", as well as blanks and stray brackets.
    if (host.find_first_of(" \t\r\n/[]") != std::string_view::npos) return std::nullopt;
    const auto port = ReadPort(rest.substr(1));
    if (!port) return std::nullopt;
    return TServerEndpoint{std::string(host), *port};
}

TServerEndpoint DefaultServerEndpoint(const std::string& AServerName) {
    for (const auto& d : kServerDefaults)
        if (AServerName == d.Name) return *ReadHostPort(d.HostPort);
    return {};
}

TServerEndpoint ServerEndpointOrDefault(const std::string& AServerName, std::string_view AText) {
    if (auto endpoint = ReadHostPort(AText)) return *endpoint;
    const TServerEndpoint fallback = DefaultServerEndpoint(AServerName);
    MyDebug().DebugOutput("Servers.%s=%s|malformed, %s taken",
                          {AServerName, std::string(AText), fallback.Text()}, false, true, "Error");
    return fallback;
}

}  // namespace varnok
