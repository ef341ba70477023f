/*
 * Finds the local IPv4 address by asking the system which source address it would use on the route
 * to a target, through a UDP socket that connects but never sends. Every failing step, from
 * creating the socket to converting the address to text, returns the loopback text instead of an
 * error.
 */
#include "local_ip.h"

#include "endpoints.h"
#include "unique_fd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vone::core {

std::string probe_local_ip()
{
    return probe_local_ip_towards(std::string(ROUTE_PROBE_ADDRESS), ROUTE_PROBE_PORT);
}

std::string probe_local_ip_towards(std::string const& address, std::uint16_t port)
{
    std::string const fallback(LOOPBACK_IP);
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return fallback;
    sockaddr_in any {};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // The socket is first bound to any address with an ephemeral port; connect then settles the
    // concrete source address that getsockname reads back.
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
        return fallback;
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1)
        return fallback;
    // A connected UDP socket sends nothing: the system only picks the route and the source address.
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
        return fallback;
    sockaddr_in local {};
    socklen_t length = sizeof local;
    if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0
        || local.sin_family != AF_INET)
        return fallback;
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text))
        return fallback;
    return text;
}

} // namespace vone::core
