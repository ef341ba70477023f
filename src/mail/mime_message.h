// The MIME parser's reading of one Internet message, as plain data. This component is the only one
// that touches the parser library; the rest of the mail engine works on the records below.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

// One mailbox of an address field. Empty texts mean "none": a display name written as "" is no name.
struct MimeAddress {
    std::string name;
    std::string email;
};

// A date-time in the field's own zone; the offset is east of Greenwich in minutes (negative west).
struct MimeDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offset_minutes = 0;
};

// A leaf that the message shows as an attachment, or a whole attached message.
struct MimeAttachmentPart {
    bool has_content_type = false; // the part's own header, not the parser's text/plain default
    std::string media_type;        // as the parser read it, e.g. "image"
    std::string media_subtype;     // e.g. "png"; empty when there is none
    std::optional<std::string> content_id; // the last Content-ID header as written; absent without one
    std::optional<std::string> filename;   // decoded; absent when the part names none
    std::string contents;          // decoded bytes; an attached message as it is written out whole
};

struct MimeMessage {
    // Address fields: empty when the field is missing or cannot be read. Group members come in place
    // of their group, so the list is every mailbox in the order written.
    std::vector<MimeAddress> from;
    std::vector<MimeAddress> to;
    std::vector<MimeAddress> cc;
    std::optional<std::string> subject; // decoded; absent when the message has none
    std::optional<MimeDate> date;       // absent when missing or unreadable
    std::optional<std::string> text_body; // the first text/plain body, decoded to UTF-8
    std::optional<std::string> html_body; // the first text/html body, decoded to UTF-8
    std::vector<MimeAttachmentPart> attachments; // in document order
};

// The message, or nothing when the parser refuses the bytes as a message.
std::optional<MimeMessage> parse_mime_message(std::string_view bytes);

} // namespace vone::mail
