/*
 * Reads IMAP replies from a byte source through one string buffer. ImapReader keeps its unread
 * bytes from m_position to the end of m_buffer: fill() moves them to the front and appends up to
 * IMAP_BUFFER_SIZE more, and read_line and read_exact consume from that position. read_imap_reply
 * reads lines until one starts with the tag and a space. Each untagged line becomes an item; when
 * it ends with a literal marker, the literal's octets are read exactly and the following line is
 * appended to the item's text, repeating while markers follow.
 */
#include "imap_reply.h"

#include "ascii_text.h"
#include "texts.h"

#include "core/text_encoding.h"

#include <algorithm>
#include <cstdio>

namespace vone::mail {

namespace {

Error text_error(std::string_view text) { return Error { std::string(text) }; }

} // namespace

// Consumed bytes are dropped before each read, so the buffer grows only by unread data. It returns
// false when the source gives 0 bytes. On a source error the buffer is cut back, so no unwritten
// bytes stay after the unread ones.
Result<bool> ImapReader::fill()
{
    if (m_position > 0) {
        m_buffer.erase(0, m_position);
        m_position = 0;
    }
    auto const old_size = m_buffer.size();
    m_buffer.resize(old_size + IMAP_BUFFER_SIZE);
    auto count = m_source(m_buffer.data() + old_size, IMAP_BUFFER_SIZE);
    if (!count) {
        m_buffer.resize(old_size);
        return std::move(count).error();
    }
    m_buffer.resize(old_size + *count);
    return *count > 0;
}

Result<std::optional<std::string>> ImapReader::read_line()
{
    // searched skips bytes already known to hold no LF, so each fill scans only the new bytes.
    std::size_t searched = m_position;
    for (;;) {
        auto const lf = m_buffer.find('\n', searched);
        if (lf != std::string::npos) {
            std::string line = m_buffer.substr(m_position, lf + 1 - m_position);
            m_position = lf + 1;
            return std::optional<std::string>(std::move(line));
        }
        // The check comes before each fill, so the unread part can reach up to one buffer beyond
        // IMAP_MAX_LINE before the reply is refused.
        if (m_buffer.size() - m_position > IMAP_MAX_LINE)
            return text_error(texts::REPLY_TOO_LONG);
        searched = m_buffer.size() - m_position; // fill() moves the unread bytes to the front
        bool const more = VONE_TRY(fill());
        // At the end of the stream, leftover bytes without an LF are returned as a last line; only
        // an empty remainder gives nothing.
        if (!more) {
            if (m_buffer.size() == m_position)
                return std::optional<std::string>();
            std::string line = m_buffer.substr(m_position);
            m_position = m_buffer.size();
            return std::optional<std::string>(std::move(line));
        }
    }
}

// Buffered bytes are taken first. For count 20000 with 3000 buffered, the 3000 are copied; the
// remaining 17000 are at least IMAP_BUFFER_SIZE, so the source writes straight into bytes. A read
// of 5000 leaves 12000 and the loop reads again. A zero-byte read on either path is FILL_FAILED.
Result<std::string> ImapReader::read_exact(std::size_t count)
{
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        if (m_position == m_buffer.size()) {
            m_buffer.clear();
            m_position = 0;
            // Large literals go straight into their own buffer instead of through the line buffer.
            if (count - bytes.size() >= IMAP_BUFFER_SIZE) {
                auto const old_size = bytes.size();
                bytes.resize(count);
                auto got = m_source(bytes.data() + old_size, count - old_size);
                if (!got)
                    return std::move(got).error();
                // The result is shrunk to what actually arrived, so bytes.size() keeps counting
                // received octets.
                bytes.resize(old_size + *got);
                if (*got == 0)
                    return text_error(texts::FILL_FAILED);
                continue;
            }
            bool const more = VONE_TRY(fill());
            if (!more)
                return text_error(texts::FILL_FAILED);
        }
        auto const take = std::min(count - bytes.size(), m_buffer.size() - m_position);
        bytes.append(m_buffer, m_position, take);
        m_position += take;
    }
    return bytes;
}

void ImapReader::discard_buffer()
{
    m_buffer.clear();
    m_position = 0;
}

std::string_view strip_line_end(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

std::optional<LiteralMarker> find_literal_marker(std::string_view piece)
{
    piece = strip_line_end(piece);
    if (piece.empty() || piece.back() != '}')
        return std::nullopt;
    auto const open = piece.rfind('{');
    if (open == std::string_view::npos)
        return std::nullopt;
    // The text between the braces; a trailing "+" (non-synchronizing literal) is dropped before
    // the digits are read.
    auto digits = piece.substr(open + 1, piece.size() - open - 2);
    if (!digits.empty() && digits.back() == '+')
        digits.remove_suffix(1);
    if (digits.empty())
        return std::nullopt;
    std::uint64_t count = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto const digit = static_cast<std::uint64_t>(c - '0');
        // The bound is tested before multiplying, so a long run of digits gives nothing instead of
        // wrapping.
        if (count > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        count = count * 10 + digit;
    }
    if (count > IMAP_MAX_LITERAL)
        return std::nullopt;
    auto before = piece.substr(0, open);
    while (!before.empty() && is_ascii_space(before.back()))
        before.remove_suffix(1);
    // The key is the last space-separated word before "{": "* 1 FETCH (UID 5 BODY[] {42}" gives
    // count 42 and key "BODY[]".
    std::size_t word_start = before.size();
    while (word_start > 0 && !is_ascii_space(before[word_start - 1]))
        --word_start;
    return LiteralMarker { count, ascii_upper(before.substr(word_start)) };
}

Result<ImapReply> read_imap_reply(ImapReader& reader, std::string_view tag,
    std::function<Result<void>()> const& answer_continuation)
{
    // The space keeps tag "A0001" from matching a line tagged "A00010".
    std::string const prefix = std::string(tag) + " ";
    ImapReply reply;
    for (;;) {
        auto line = VONE_TRY(reader.read_line());
        if (!line)
            return text_error(texts::CONNECTION_INTERRUPTED);
        if (line->starts_with(prefix)) {
            auto const status = trim_ascii(std::string_view(*line).substr(prefix.size()));
            auto trimmed = core::to_lossy_utf8(trim_ascii(*line));
            // Only the first two letters are checked, in any case; the error carries the whole
            // tagged line, made valid UTF-8.
            bool const ok = status.size() >= 2 && (status[0] == 'O' || status[0] == 'o')
                && (status[1] == 'K' || status[1] == 'k');
            if (!ok)
                return Error { std::move(trimmed) };
            reply.status_line = std::move(trimmed);
            return reply;
        }
        ImapReplyItem item;
        std::string_view piece = strip_line_end(*line);
        item.text = core::to_lossy_utf8(piece);
        // Taken from the first line, before literal continuation lines replace it.
        bool const is_continuation = !piece.empty() && piece.front() == '+';
        while (auto const marker = find_literal_marker(piece)) {
            auto bytes = VONE_TRY(reader.read_exact(static_cast<std::size_t>(marker->count)));
            item.literals.push_back({ marker->key, std::move(bytes) });
            auto next = VONE_TRY(reader.read_line());
            if (!next)
                return text_error(texts::INTERRUPTED_IN_MESSAGE);
            *line = std::move(*next);
            piece = strip_line_end(*line);
            item.text += core::to_lossy_utf8(piece);
            if (piece.empty())
                break;
        }
        reply.items.push_back(std::move(item));
        // The answer is sent only after the item is stored; without one, a server waiting on the
        // continuation would hold the read until the time-out.
        if (is_continuation && answer_continuation)
            VONE_TRY_VOID(answer_continuation());
    }
}

std::string imap_tag(std::uint32_t counter)
{
    char text[16];
    // Counters above 9999 just grow the tag: 12345 gives "A12345"; 16 bytes hold "A", ten digits
    // and the NUL.
    std::snprintf(text, sizeof text, "A%04u", counter);
    return text;
}

} // namespace vone::mail
