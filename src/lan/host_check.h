// Whether a request was meant for this server: its Host header and the Origin of the page that sent
// it, against the addresses and the name by which devices on the network reach the server. A web
// page elsewhere that has its own name resolved to this machine (DNS rebinding) sends its own name as
// Host and is turned away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::lan {

struct ServerNames {
    std::string address;  // the local address the connection arrived at, as text
    std::uint16_t port = 0;
    std::string lan_name; // this machine's host name; empty when unknown
};

// The names of the server that a connection arrived at: the connection's local address and port, and
// the machine's host name. The address is empty when the system cannot tell it.
ServerNames server_names_of(int socket);

// Whether a Host value (trimmed, as the request parsers give it) names the server: its address, or
// its LAN name alone or under ".local" (in any case, with or without a final dot), or "localhost" when
// the connection arrived on a loopback address; each alone or followed by ":" and the server's port.
// A request without Host is let through: every browser sends one, so its absence is no rebinding,
// and some televisions leave it out.
bool names_this_server(std::optional<std::string_view> host, ServerNames const& names);

// Whether an Origin value is the server's own: "http://" and a host that names_this_server accepts,
// where a host without a port stands for port 80.
bool is_own_origin(std::string_view origin, ServerNames const& names);

} // namespace vone::lan
