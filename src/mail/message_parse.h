// Turns the raw bytes of one Internet message into the record the pages show.
#pragma once

#include "mail_records.h"
#include "mime_message.h"

#include "core/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::mail {

// List: the record of a folder listing, without bodies or attachment contents.
// Full: one whole message, with its bodies, inline pictures embedded and attachments in Base64.
enum class ParseMode { List, Full };

// Never fails: bytes the parser refuses give a placeholder record ("(Message illisible)"). The record
// says seen and not flagged; callers set the flags they know. now stands in for a missing date.
MailMessageDto mail_parse_message(std::string_view bytes, std::string_view folder, std::uint32_t uid, ParseMode mode,
    core::SystemTime now);

// "2024-03-05T14:22:10+01:00" in the field's own zone ("Z" for a zero offset); the current UTC time
// as RFC 3339 text when the message has no readable date.
std::string message_date_text(std::optional<MimeDate> const& date, core::SystemTime now);

// The first 140 characters of a body, its white space collapsed to single spaces.
std::string message_snippet(std::string_view text);

} // namespace vone::mail
