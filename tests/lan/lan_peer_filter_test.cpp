// Which senders the LAN servers answer.
#include "lan/lan_peer_filter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace {

using vone::lan::InterfaceNetwork;
using vone::lan::is_lan_sender;

// Turns dotted text into a host-order number so the networks and senders compare as plain
// integers. A text that does not parse records a test failure.
std::uint32_t ip(char const* text)
{
    in_addr address {};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return ntohl(address.s_addr);
}

// Answered senders are loopback 127/8, 10/8, 172.16/12, 192.168/16, link-local 169.254/16, and any
// network the machine sits on. The address one past each range's edge is refused. An interface
// with a zero mask adds nothing, as its refused neighbour shows. The all-zero and broadcast
// addresses are refused.
TEST(LanPeerFilter, AnswersLocalNetworksAndPrivateRangesOnly)
{
    // This machine: a public address on one interface (a /24), and a broken entry with mask 0.
    std::vector<InterfaceNetwork> const networks { { ip("198.51.100.7"), ip("255.255.255.0") },
        { ip("203.0.113.9"), 0 } };
    struct Case {
        char const* sender;
        bool answered;
    } const cases[] = {
        { "127.0.0.1", true }, { "127.255.0.9", true },
        { "10.0.0.1", true }, { "10.255.255.255", true },
        { "172.16.0.1", true }, { "172.31.255.254", true }, { "172.15.255.255", false }, { "172.32.0.1", false },
        { "192.168.1.20", true }, { "192.169.0.1", false },
        { "169.254.3.4", true }, { "169.253.0.1", false },
        { "198.51.100.200", true }, { "198.51.101.1", false },
        { "8.8.4.4", false }, { "203.0.113.10", false }, { "0.0.0.0", false }, { "255.255.255.255", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_lan_sender(ip(c.sender), networks), c.answered) << c.sender;
}

// The socket-address overload answers only AF_INET. IPv6 loopback and a null pointer are both
// refused, while IPv4 loopback is accepted.
TEST(LanPeerFilter, RefusesWhatIsNotIPv4)
{
    sockaddr_in6 v6 {};
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    EXPECT_FALSE(is_lan_sender(reinterpret_cast<sockaddr const*>(&v6)));
    EXPECT_FALSE(is_lan_sender(static_cast<sockaddr const*>(nullptr)));
    sockaddr_in v4 {};
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_TRUE(is_lan_sender(reinterpret_cast<sockaddr const*>(&v4)));
}

} // namespace
