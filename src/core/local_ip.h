// The machine's address on the local network, as the servers that other devices reach announce it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::core {

inline constexpr std::string_view LOOPBACK_IP = "127.0.0.1";

// The local IPv4 address the system would send from towards a public internet address, in dotted
// decimal; "127.0.0.1" when there is none (no network, no route). It never fails and sends nothing.
std::string probe_local_ip();

// The same probe towards a given numeric IPv4 address and port; "127.0.0.1" when the address does not
// parse or no route leads there.
std::string probe_local_ip_towards(std::string const& address, std::uint16_t port);

} // namespace vone::core
