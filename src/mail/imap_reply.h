// The reading side of IMAP: lines and literals through one buffer, and a command's whole reply up
// to its tagged status line. No sockets here: bytes come from a source function.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

struct ImapLiteral {
    std::string key;   // the word before "{", ASCII upper-cased ("BODY[HEADER]"), or empty
    std::string bytes; // the octets as received
};

// One untagged line of a reply, with the continuation lines that follow its literals.
struct ImapReplyItem {
    std::string text;
    std::vector<ImapLiteral> literals;
};

struct ImapReply {
    std::vector<ImapReplyItem> items;
    std::string status_line; // the tagged line, trimmed: "A0003 OK [CAPABILITY …] Logged in"
};

inline constexpr std::size_t IMAP_BUFFER_SIZE = 8192;
// Larger counts are not literals: the line stays a line.
inline constexpr std::uint64_t IMAP_MAX_LITERAL = 52'428'800;
// A line that grows beyond this without its LF ends the read: a hostile server could otherwise
// exhaust memory.
inline constexpr std::size_t IMAP_MAX_LINE = 8 * 1024 * 1024;

// Reads up to size bytes into buffer; 0 at the end of the stream.
using ImapByteSource = std::function<Result<std::size_t>(char* buffer, std::size_t size)>;

class ImapReader {
public:
    explicit ImapReader(ImapByteSource source)
        : m_source(std::move(source))
    {
    }

    // A line with its LF (or what came before the end of the stream); nothing at the end of the
    // stream. Errors: the source's, "Réponse du serveur trop longue.".
    Result<std::optional<std::string>> read_line();
    // Exactly count octets. Errors: the source's, "failed to fill whole buffer".
    Result<std::string> read_exact(std::size_t count);
    // Drops whatever is buffered (at an upgrade to TLS, where a new stream begins).
    void discard_buffer();

private:
    Result<bool> fill();

    ImapByteSource m_source;
    std::string m_buffer;
    std::size_t m_position = 0;
};

struct LiteralMarker {
    std::uint64_t count = 0;
    std::string key;
};

// The literal that a piece of line announces at its end ("… BODY[] {42}" or "{42+}"), after its
// trailing CR and LF; nothing when there is none, the count overflows or exceeds IMAP_MAX_LITERAL.
std::optional<LiteralMarker> find_literal_marker(std::string_view piece);

// The line without all its trailing CR and LF characters.
std::string_view strip_line_end(std::string_view line);

// Reads the reply of the command tagged tag: items until the tagged line. Success when the tagged
// status begins with "OK" (any case); otherwise the error is the tagged line, trimmed. Errors
// besides: "Connexion interrompue par le serveur.", "Connexion interrompue pendant la lecture
// d’un message.", the reader's. answer_continuation is called for each continuation request when
// the answer is EmptyLine.
Result<ImapReply> read_imap_reply(ImapReader& reader, std::string_view tag,
    std::function<Result<void>()> const& answer_continuation = {});

// "A0001": "A" and the counter, at least four digits.
std::string imap_tag(std::uint32_t counter);

} // namespace vone::mail
