// One mailbox (an address, or a display name followed by an address in angle brackets) read from
// the text a user typed, by the rules of RFC 5322 for mailboxes. Addresses are ASCII; a display
// name may hold any UTF-8 text.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace vone::mail {

inline constexpr std::string_view INVALID_INPUT = "Invalid input";
inline constexpr std::string_view INVALID_EMAIL_USER = "Invalid email user";
inline constexpr std::string_view INVALID_EMAIL_DOMAIN = "Invalid email domain";

struct Mailbox {
    std::string name;    // the display name, unquoted; empty when there is none
    std::string address; // local part "@" domain, as written

    // The domain part of the address.
    std::string_view domain() const;
};

// Errors: INVALID_INPUT when text is not a mailbox at all, INVALID_EMAIL_USER for a bad local part,
// INVALID_EMAIL_DOMAIN for a bad domain. Leading and trailing blanks are allowed.
Result<Mailbox> parse_mailbox(std::string_view text);

// A display name as a phrase may stand: unchanged when it is made of words and dots, else between
// double quotes with "\" and '"' escaped.
std::string quote_display_name(std::string_view name);

} // namespace vone::mail
