// Raw clients of the local servers in tests: connections from chosen loopback addresses (all of 127/8
// is loopback, so each address is a distinct client) and bounded reads of what the server sends.
#pragma once

#include "core/http_socket.h"
#include "core/tcp_connect.h"
#include "core/unique_fd.h"

#include <arpa/inet.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace vone::test {

// A connection to 127.0.0.1:port from the loopback address source.
inline UniqueFd open_from(std::string const& source, std::uint16_t port)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << source;
    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&server), sizeof server), 0) << source;
    return fd;
}

// Everything the server sends until it closes, or until nothing has come for 20 s.
inline std::string answer_of(int fd)
{
    std::string all;
    char buffer[4096];
    for (int rounds = 0; rounds < 100000; ++rounds) {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll(&entry, 1, 20'000) <= 0)
            break;
        auto const got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
}

// A connected pair over loopback TCP: a listener, a client and the server's accepted end.
struct Loopback {
    UniqueFd listener;
    UniqueFd client;
    UniqueFd server;

    Loopback()
    {
        using namespace std::chrono_literals;
        auto bound = core::listen_tcp("127.0.0.1", 0);
        EXPECT_TRUE(bound) << bound.error().text;
        listener = std::move(bound).value();
        auto const port = core::local_port(listener.get());
        EXPECT_TRUE(port);
        auto connected = core::tcp_connect("127.0.0.1", *port, 2s);
        EXPECT_TRUE(connected);
        client = std::move(connected).value();
        auto accepted = core::accept_connection(listener.get());
        EXPECT_TRUE(accepted);
        server = std::move(accepted).value();
    }
};

// Connections of one hostile kind: per_address of them from each of `addresses` addresses of network
// ("127.0.3." gives 127.0.3.1, 127.0.3.2 …), each sending `sent` and then keeping still.
struct HostileClients {
    std::string name;
    std::string network;
    int addresses = 1;
    int per_address = 1;
    std::string sent;
};

inline std::vector<UniqueFd> open_hostile(HostileClients const& kind, std::uint16_t port)
{
    std::vector<UniqueFd> opened;
    for (int a = 1; a <= kind.addresses; ++a) {
        for (int i = 0; i < kind.per_address; ++i) {
            opened.push_back(open_from(kind.network + std::to_string(a), port));
            if (!kind.sent.empty()) {
                EXPECT_TRUE(core::send_all(opened.back().get(), kind.sent)) << kind.name;
            }
        }
    }
    return opened;
}

} // namespace vone::test
