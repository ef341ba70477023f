/*
 * Decides whether a connecting IPv4 peer is on the local network. A sender passes when it falls in
 * a fixed list of loopback, private and link-local ranges, or else in the network of any current
 * interface read through getifaddrs. The interface list is fetched only when the fixed ranges
 * fail. is_lan_peer applies the same test to the remote end of an open socket.
 */
#include "lan_peer_filter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vone::lan {

namespace {

struct Range {
    std::uint32_t base;
    int prefix;
};

// Loopback, the three private ranges and link-local addresses.
constexpr Range PRIVATE_RANGES[] = {
    { 0x7F000000, 8 },
    { 0x0A000000, 8 },
    { 0xAC100000, 12 },
    { 0xC0A80000, 16 },
    { 0xA9FE0000, 16 },
};

bool in_range(std::uint32_t address, Range range)
{
    // Prefix 16 gives mask 0xFFFF0000. Prefix 0 is handled separately because shifting a 32-bit
    // value by 32 is undefined.
    auto const mask = range.prefix == 0 ? 0u : ~std::uint32_t { 0 } << (32 - range.prefix);
    return (address & mask) == (range.base & mask);
}

} // namespace

std::vector<InterfaceNetwork> local_ipv4_networks()
{
    std::vector<InterfaceNetwork> networks;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return networks;
    for (auto const* entry = list; entry; entry = entry->ifa_next) {
        // Interfaces without an IPv4 address or a netmask are skipped.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        auto const* address = reinterpret_cast<sockaddr_in const*>(entry->ifa_addr);
        auto const* mask = reinterpret_cast<sockaddr_in const*>(entry->ifa_netmask);
        // Both values are converted to host byte order to match the sender address they are
        // compared with.
        networks.push_back({ ntohl(address->sin_addr.s_addr), ntohl(mask->sin_addr.s_addr) });
    }
    ::freeifaddrs(list);
    return networks;
}

bool is_lan_sender(std::uint32_t address, std::span<InterfaceNetwork const> networks)
{
    for (auto const range : PRIVATE_RANGES) {
        if (in_range(address, range))
            return true;
    }
    for (auto const& network : networks) {
        // A mask of 0 would admit the whole internet: such an entry says nothing about the LAN.
        if (network.netmask != 0 && (address & network.netmask) == (network.address & network.netmask))
            return true;
    }
    return false;
}

bool is_lan_sender(sockaddr const* address)
{
    if (!address || address->sa_family != AF_INET)
        return false;
    auto const ip = ntohl(reinterpret_cast<sockaddr_in const*>(address)->sin_addr.s_addr);
    // Most senders lie in a private range: the interfaces are listed only for the others.
    if (is_lan_sender(ip, {}))
        return true;
    return is_lan_sender(ip, local_ipv4_networks());
}

bool is_lan_peer(int socket)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    // A peer that cannot be read, for example on a socket that is no longer connected, is refused.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    return is_lan_sender(reinterpret_cast<sockaddr const*>(&peer));
}

} // namespace vone::lan
