/*
 * Answers SSDP M-SEARCH datagrams for the media server. ssdp_responder opens and binds the
 * multicast socket, then hands it to ssdp_serve. ssdp_serve receives in a loop whose receive
 * time-out brings it back to the running flag regularly. Each datagram goes through
 * ssdp_answer_for, which reads the ST header with search_target and picks one of four answers
 * built from the ANSWER template. A reply goes only to local senders, and only within the
 * SsdpRateLimit window.
 */
#include "ssdp_responder.h"

#include "lan_peer_filter.h"

#include "core/ascii_text.h"
#include "core/fill.h"
#include "core/path_parts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace vone::lan {

namespace {

// The three placeholders take, in order, the location, the search target and the USN; the empty
// EXT line and the closing blank line belong to the reply.
constexpr std::string_view ANSWER = "HTTP/1.1 200 OK\r\n"
                                    "CACHE-CONTROL: max-age=1800\r\n"
                                    "EXT:\r\n"
                                    "LOCATION: {}\r\n"
                                    "SERVER: Velmarix/1.0 UPnP/1.0 DLNADOC/1.50\r\n"
                                    "ST: {}\r\n"
                                    "USN: {}\r\n"
                                    "\r\n";

std::string_view trim(std::string_view text)
{
    // Carriage returns count as blank, so a CRLF line split at '\n' loses its '\r'.
    auto const blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The trimmed value of the ST header (its name in any case), nothing when there is none.
std::optional<std::string_view> search_target(std::string_view datagram)
{
    auto rest = datagram;
    std::optional<std::string_view> found;
    bool first = true;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        auto const line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The first line is the request line, not a header.
        if (std::exchange(first, false))
            continue;
        auto const colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        // A later ST line replaces an earlier one. For example, "M-SEARCH * HTTP/1.1\r\nst:
        // ssdp:all\r\n" gives "ssdp:all".
        if (core::ascii_lower(trim(line.substr(0, colon))) == "st")
            found = trim(line.substr(colon + 1));
    }
    return found;
}

} // namespace

std::string ssdp_location(std::string_view lan_ip, std::uint16_t port)
{
    return fill("http://{}:{}/dlna/device.xml", lan_ip, port);
}

std::string ssdp_answer(std::string_view location, std::string_view target, std::string_view usn)
{
    return fill(ANSWER, location, target, usn);
}

std::optional<std::string> ssdp_answer_for(std::string_view datagram, std::string_view location,
    std::string_view device_uuid)
{
    // Other SSDP messages, such as NOTIFY, get no answer.
    if (datagram.size() <= 7 || !datagram.starts_with("M-SEARCH"))
        return std::nullopt;
    auto const device = fill("uuid:{}", device_uuid);
    auto const target = search_target(datagram);
    // A search without an ST header is treated like ssdp:all.
    if (!target || *target == "ssdp:all" || *target == MEDIA_SERVER_TYPE)
        return ssdp_answer(location, MEDIA_SERVER_TYPE, fill("{}::{}", device, MEDIA_SERVER_TYPE));
    if (*target == "upnp:rootdevice")
        return ssdp_answer(location, "upnp:rootdevice", fill("{}::upnp:rootdevice", device));
    // The device's own target is answered with the bare "uuid:..." as both ST and USN, without a
    // "::" suffix.
    if (*target == device)
        return ssdp_answer(location, device, device);
    if (*target == CONTENT_DIRECTORY_TYPE)
        return ssdp_answer(location, CONTENT_DIRECTORY_TYPE, fill("{}::{}", device, CONTENT_DIRECTORY_TYPE));
    return std::nullopt;
}

bool SsdpRateLimit::allow(std::chrono::steady_clock::time_point now)
{
    // A window opens at the first answer or once a second has passed. With 20 per second, answers
    // at 0.0 to 0.5 s go out, a 21st at 0.6 s is refused, and one at 1.0 s opens a new window.
    if (m_sent == 0 || now - m_window_start >= std::chrono::seconds(1)) {
        m_window_start = now;
        m_sent = 0;
    }
    if (m_sent >= SSDP_ANSWERS_PER_SECOND)
        return false;
    ++m_sent;
    return true;
}

void ssdp_serve(UniqueFd socket, std::string const& location, std::string const& device_uuid, RunningFlag running)
{
    timeval timeout {};
    // 800 ms becomes 0 s and 800000 µs.
    timeout.tv_sec = SSDP_RECEIVE_TIMEOUT.count() / 1000;
    timeout.tv_usec = static_cast<suseconds_t>((SSDP_RECEIVE_TIMEOUT.count() % 1000) * 1000);
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SsdpRateLimit limit;
    // For a datagram longer than this buffer, recvfrom keeps the first SSDP_DATAGRAM_LIMIT bytes
    // and discards the rest.
    std::string buffer(SSDP_DATAGRAM_LIMIT, '\0');
    while (running->load(std::memory_order_acquire)) {
        sockaddr_storage sender {};
        socklen_t sender_length = sizeof sender;
        auto const got = ::recvfrom(socket.get(), buffer.data(), buffer.size(), 0,
            reinterpret_cast<sockaddr*>(&sender), &sender_length);
        if (got <= 0)
            continue; // a time-out or a failed receive only leads back to the flag
        // A search that arrived while the server was being stopped is not answered.
        if (!running->load(std::memory_order_acquire))
            break;
        auto const answer = ssdp_answer_for(
            std::string_view(buffer.data(), static_cast<std::size_t>(got)), location, device_uuid);
        // The rate check comes last, so only datagrams that would be answered to a local sender
        // use up the window's budget.
        if (!answer || !is_lan_sender(reinterpret_cast<sockaddr const*>(&sender))
            || !limit.allow(std::chrono::steady_clock::now()))
            continue;
        (void)::sendto(socket.get(), answer->data(), answer->size(), MSG_NOSIGNAL,
            reinterpret_cast<sockaddr const*>(&sender), sender_length);
    }
}

void ssdp_responder(std::string lan_ip, std::uint16_t port, std::string device_uuid, RunningFlag running)
{
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return;
    // Address reuse is set before bind, since it affects only binds that follow it.
    int const on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(SSDP_PORT);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return;
    ip_mreq membership {};
    ::inet_pton(AF_INET, std::string(SSDP_GROUP).c_str(), &membership.imr_multiaddr);
    // INADDR_ANY lets the system choose the interface that joins the group.
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    ::setsockopt(socket.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
    // The socket is moved in, so ssdp_serve owns it until its loop ends.
    ssdp_serve(std::move(socket), ssdp_location(lan_ip, port), device_uuid, std::move(running));
}

} // namespace vone::lan
