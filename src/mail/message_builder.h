// Writes an outgoing message as the bytes an SMTP server receives: headers in a fixed order, text
// and HTML bodies in UTF-8, attachments, CR LF line ends and 7-bit transfer encodings. This
// component is the only one that builds messages with the MIME library.
#pragma once

#include "mailbox.h"

#include "core/result.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vone::mail {

struct OutgoingAttachment {
    std::string file_name; // UTF-8
    std::string contents;
};

struct OutgoingMessage {
    Mailbox from;
    std::optional<Mailbox> sender;
    std::vector<Mailbox> to;
    std::vector<Mailbox> cc;
    std::vector<Mailbox> bcc; // envelope only: never written into the message
    std::optional<Mailbox> reply_to;
    std::string subject;
    std::vector<std::pair<std::string, std::string>> extra_headers; // written after Reply-To, in order
    std::string text;
    std::string html; // empty: no HTML alternative
    bool mixed = false; // attachments were asked for, whether or not any could be read
    std::vector<OutgoingAttachment> attachments;
};

struct Envelope {
    std::string sender;                  // the Sender's address, else the From address
    std::vector<std::string> recipients; // every To, Cc and Bcc address
};

struct BuiltMessage {
    Envelope envelope;
    std::string bytes; // lines end with CR LF
};

// message_id_left is the part before "@" of the Message-ID (the domain is the envelope sender's).
Result<BuiltMessage> build_message(OutgoingMessage const& message, std::chrono::system_clock::time_point now,
    std::string const& message_id_left);

// A mailbox as a header value: "name <address>" (the name encoded as MIME words when needed) or the
// address alone.
std::string mailbox_header_value(Mailbox const& mailbox);

// 128 random bits as 32 lower-case hexadecimal digits.
std::string random_message_id_left();

} // namespace vone::mail
