#pragma once
// The one reader of a server address "host:port" ("[v6 address]:port" for IPv6), used by the
// settings and by every link, so that one text means one endpoint everywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnok {

// One server address of the "Servers" object.
struct TServerEndpoint {
    std::string Host;  // an IPv6 address without its brackets
    uint16_t Port = 0;
    // The host as a URL or "host:port" text needs it (IPv6 in brackets).
    std::string UrlHost() const;
    std::string Text() const { return UrlHost() + ":" + std::to_string(Port); }
    bool operator==(const TServerEndpoint&) const = default;
};

// The endpoint AText names, or nothing: the host must not be empty, the port is 1 to 65535 in
// decimal digits only, and a host holding ':' must be bracketed.
std::optional<TServerEndpoint> ReadHostPort(std::string_view AText);

// The built-in endpoint of the server named as in "Servers" ("DataServer", "MessageBroker", ...);
// an unknown name gives an empty endpoint.
TServerEndpoint DefaultServerEndpoint(const std::string& AServerName);

// The endpoint AText names; when it names none, one line under "Error" and the server's default.
TServerEndpoint ServerEndpointOrDefault(const std::string& AServerName, std::string_view AText);

}  // namespace varnok
