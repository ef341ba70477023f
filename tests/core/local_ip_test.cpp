#include "core/local_ip.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace {

using vone::core::probe_local_ip;
using vone::core::probe_local_ip_towards;

bool is_dotted_ipv4(std::string const& text)
{
    in_addr parsed {};
    return ::inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// The IPv4 addresses of this machine's interfaces, loopback left out.
std::vector<std::string> own_addresses()
{
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        auto const* v4 = reinterpret_cast<sockaddr_in const*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) && !std::string_view(text).starts_with("127."))
            found.emplace_back(text);
    }
    ::freeifaddrs(list);
    return found;
}

TEST(LocalIp, ProbesTheSourceAddressOfTheRoute)
{
    EXPECT_EQ(probe_local_ip_towards("127.0.0.1", 80), "127.0.0.1");
    // Towards one of its own addresses the system sends from that very address, which shows the
    // probe reads the route's source and not a fixed text.
    for (auto const& own : own_addresses())
        EXPECT_EQ(probe_local_ip_towards(own, 80), own);
}

TEST(LocalIp, FallsBackToLoopbackWhenNoAddressCanBeFound)
{
    // Texts that are not a numeric IPv4 address, and a target no route leads to.
    for (char const* target : { "", "localhost", "::1", "300.1.1.1", "1.2.3" })
        EXPECT_EQ(probe_local_ip_towards(target, 80), "127.0.0.1") << target;
    EXPECT_EQ(probe_local_ip_towards("0.0.0.0", 0), "127.0.0.1");
}

TEST(LocalIp, ThePublicProbeAlwaysGivesAnAddress)
{
    // Whether or not this machine has a network, the answer is a dotted IPv4 address.
    EXPECT_TRUE(is_dotted_ipv4(probe_local_ip()));
}

} // namespace
