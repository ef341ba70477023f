/*
 * Decides whether the Host and Origin values of a request name the server that the connection
 * reached. server_names_of reads the connection's local address and port and the machine's host
 * name. split_host breaks a value into a host and an optional port, and names_host compares the
 * lower-cased host with those names. is_own_origin differs from names_this_server only in
 * requiring the http scheme and treating a missing port as 80.
 */
#include "host_check.h"

#include "core/ascii_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vone::lan {

namespace {

struct HostAndPort {
    std::string_view host;
    std::optional<std::string_view> port;
};

// Splits "name", "name:port", "[v6]" and "[v6]:port"; nothing for anything else.
std::optional<HostAndPort> split_host(std::string_view text)
{
    HostAndPort out;
    // Bracketed IPv6: "[::1]:8098" gives host "::1" and port "8098". Any text after "]" other than
    // ":port" is refused.
    if (text.starts_with('[')) {
        auto const close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        out.host = text.substr(1, close - 1);
        text.remove_prefix(close + 1);
        if (text.empty())
            return out;
        if (!text.starts_with(':'))
            return std::nullopt;
        out.port = text.substr(1);
        return out;
    }
    // Unbracketed text splits at the first colon, so a bare IPv6 address such as "::1" yields an
    // empty host, which names_host refuses.
    auto const colon = text.find(':');
    out.host = text.substr(0, colon);
    if (colon != std::string_view::npos)
        out.port = text.substr(colon + 1);
    return out;
}

bool is_loopback(std::string const& address)
{
    in_addr v4 {};
    // Only IPv4 127.x.x.x and the exact text "::1" count as loopback.
    return address == "::1" || (::inet_pton(AF_INET, address.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127);
}

bool names_host(std::string_view host, ServerNames const& names)
{
    auto name = core::ascii_lower(host);
    // One trailing dot is dropped, so "name." matches "name".
    if (name.ends_with('.'))
        name.pop_back();
    if (name.empty())
        return false;
    if (name == names.address)
        return true;
    // localhost is accepted only when the connection reached a loopback address.
    if (name == "localhost")
        return is_loopback(names.address);
    auto const lan_name = core::ascii_lower(names.lan_name);
    return !lan_name.empty() && (name == lan_name || name == lan_name + ".local");
}

// Compares against the decimal text of port, so "08098" or "+8098" does not match 8098.
bool is_port(std::string_view text, std::uint16_t port) { return text == std::to_string(port); }

} // namespace

ServerNames server_names_of(int socket)
{
    ServerNames names;
    sockaddr_storage local {};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        char text[INET6_ADDRSTRLEN] = {};
        if (local.ss_family == AF_INET) {
            auto const& v4 = reinterpret_cast<sockaddr_in const&>(local);
            if (::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text))
                names.address = text;
            names.port = ntohs(v4.sin_port);
        } else if (local.ss_family == AF_INET6) {
            auto const& v6 = reinterpret_cast<sockaddr_in6 const&>(local);
            if (::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text))
                names.address = text;
            names.port = ntohs(v6.sin6_port);
        }
    }
    char host[256] = {};
    // One byte is held back so that host stays null-terminated even when the name is truncated.
    if (::gethostname(host, sizeof host - 1) == 0)
        names.lan_name = host;
    return names;
}

bool names_this_server(std::optional<std::string_view> host, ServerNames const& names)
{
    // An absent Host passes. An empty one fails later because its host part is empty.
    if (!host)
        return true;
    auto const parts = split_host(*host);
    if (!parts || (parts->port && !is_port(*parts->port, names.port)))
        return false;
    return names_host(parts->host, names);
}

bool is_own_origin(std::string_view origin, ServerNames const& names)
{
    constexpr std::string_view scheme = "http://";
    // The scheme is compared without regard to case and must be followed by at least one byte, so
    // https never matches.
    if (origin.size() <= scheme.size() || core::ascii_lower(origin.substr(0, scheme.size())) != scheme)
        return false;
    auto const parts = split_host(origin.substr(scheme.size()));
    if (!parts)
        return false;
    // An Origin without a port stands for 80, so it matches only a server listening on port 80.
    if (!is_port(parts->port.value_or("80"), names.port))
        return false;
    return names_host(parts->host, names);
}

} // namespace vone::lan
