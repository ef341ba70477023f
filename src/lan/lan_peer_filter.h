// Who the servers that other devices reach will talk to: peers on this machine's own networks and
// in the address ranges of private networks, never the open internet.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct sockaddr;

namespace vone::lan {

// One IPv4 network of a local interface, address and mask in host byte order.
struct InterfaceNetwork {
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
};

// The IPv4 networks of this machine's interfaces, as the system lists them now.
std::vector<InterfaceNetwork> local_ipv4_networks();

// Whether an IPv4 sender (host byte order) may be answered: it lies in the network of one of the
// given interfaces, in 127.0.0.0/8, in the private ranges 10.0.0.0/8, 172.16.0.0/12 and 192.168.0.0/16,
// or in the link-local range 169.254.0.0/16.
bool is_lan_sender(std::uint32_t address, std::span<InterfaceNetwork const> networks);

// The same test for a sender's socket address, against the interfaces of the moment. Anything but
// IPv4 is refused (the servers listen on IPv4 only).
bool is_lan_sender(sockaddr const* address);

// The peer of a connected socket, by the same test; false when it cannot be read.
bool is_lan_peer(int socket);

} // namespace vone::lan
