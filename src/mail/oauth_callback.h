// The one-time HTTP listener on 127.0.0.1 that catches the browser's return from the provider's
// sign-in page, and the two small pages it answers with.
#pragma once

#include "core/result.h"
#include "core/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::mail {

class CallbackListener {
public:
    // A listener on 127.0.0.1 at a port the system picks. Errors are worded for the user: "Impossible
    // d’ouvrir le port de retour local : {}", or the system's text alone when the port cannot be read.
    static Result<CallbackListener> open();

    std::uint16_t port() const { return m_port; }
    std::string redirect_uri() const;

    // Waits at most wait for the browser's connection. Errors: the system's text, the one of
    // ETIMEDOUT when the time ran out.
    Result<UniqueFd> accept_browser(std::chrono::milliseconds wait) const;

private:
    CallbackListener(UniqueFd socket, std::uint16_t port)
        : m_socket(std::move(socket))
        , m_port(port)
    {
    }

    UniqueFd m_socket;
    std::uint16_t m_port = 0;
};

// Receives once, at most 4096 bytes within timeout, and returns the request target of the first
// line (the second word), empty when nothing usable came. The rest of the request is not read.
std::string receive_callback_target(int connection, std::chrono::seconds timeout);

// The text after the first "code=" of the target up to the next "&", as it stands; empty when absent.
std::string authorization_code(std::string_view target);

// The value of the query parameter called name (matched whole, first occurrence), undecoded.
std::optional<std::string> query_parameter(std::string_view target, std::string_view name);

// The complete HTTP responses: the page saying that the sign-in went through, or that it was cancelled.
std::string_view success_response();
std::string_view cancel_response();

// Writes a response whole; a browser that has gone away is not an error worth reporting.
void answer_browser(int connection, std::string_view response);

} // namespace vone::mail
