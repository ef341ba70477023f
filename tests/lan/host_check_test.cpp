// Which Host and Origin values name the server: its address, its LAN name, with or without its port.
#include "lan/host_check.h"

#include <gtest/gtest.h>

namespace {

using namespace vone::lan;

// A missing Host is accepted. So are the bare address, the address with the exact port, and the
// LAN name in any case, with or without ".local" and a trailing dot. Text around an own name,
// another port, an empty or signed port, a neighbouring address, an IPv6 literal or an empty value
// is refused. "localhost" counts only for a loopback server, and an empty LAN name adds no name
// match.
TEST(HostCheck, HostValues)
{
    ServerNames const lan { "192.168.1.20", 8098, "Salon-PC" };
    ServerNames const loopback { "127.0.0.1", 8096, "" };
    struct Case {
        // A reference is enough because the ServerNames objects outlive the loop.
        ServerNames const& names;
        std::optional<std::string_view> host;
        bool own;
    } const cases[] = {
        { lan, std::nullopt, true }, // no Host at all: no browser, so no rebinding
        { lan, "192.168.1.20", true },
        { lan, "192.168.1.20:8098", true },
        { lan, "salon-pc", true },
        { lan, "SALON-PC.local:8098", true },
        { lan, "salon-pc.local.", true },
        { lan, "attacker.example", false },
        { lan, "attacker.example:8098", false },
        { lan, "192.168.1.20.attacker.example", false },
        { lan, "salon-pc.attacker.example", false },
        { lan, "192.168.1.20:8099", false },
        { lan, "192.168.1.20:", false },
        { lan, "192.168.1.20:+8098", false },
        { lan, "192.168.1.21", false },
        { lan, "localhost:8098", false }, // not reached on a loopback address
        { lan, "", false },
        { lan, "[::1]:8098", false },
        { loopback, "localhost:8096", true },
        { loopback, "127.0.0.1", true },
        { loopback, ".local", false }, // no LAN name known: nothing but the addresses
    };
    for (auto const& c : cases)
        EXPECT_EQ(names_this_server(c.host, c.names), c.own) << c.host.value_or("(none)") << " at " << c.names.address;
}

// is_own_origin wants the http scheme in any case, an own host, and the port written unless it is
// 80. A trailing "/", another scheme, an empty host or "null" fails. A server on 80 matches with
// and without ":80".
TEST(HostCheck, OriginValues)
{
    ServerNames const lan { "192.168.1.20", 8098, "Salon-PC" };
    ServerNames const on_80 { "192.168.1.20", 80, "" };
    struct Case {
        ServerNames const& names;
        std::string_view origin;
        bool own;
    } const cases[] = {
        { lan, "http://192.168.1.20:8098", true },
        { lan, "HTTP://salon-pc.local:8098", true },
        { lan, "http://192.168.1.20", false }, // port 80
        { lan, "https://192.168.1.20:8098", false },
        { lan, "http://attacker.example:8098", false },
        { lan, "null", false },
        { lan, "http://", false },
        { lan, "http://192.168.1.20:8098/", false },
        { on_80, "http://192.168.1.20", true },
        { on_80, "http://192.168.1.20:80", true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_own_origin(c.origin, c.names), c.own) << c.origin;
}

} // namespace
