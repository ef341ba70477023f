// Sending one message from a stored account, and testing an account's servers before it is saved.
#pragma once

#include "mail_records.h"

#include "core/json_decode.h"
#include "core/result.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

struct SendMailPayload {
    std::string to;
    std::string cc;
    std::string bcc;
    std::string reply_to;
    std::string from_override;
    std::string priority;
    bool request_read_receipt = false;
    std::string subject;
    std::string text;
    std::string html;
    std::vector<std::string> attachment_paths;
};

// The record rules: an object, or an array of nine to eleven values in declared order.
Result<SendMailPayload> decode_send_mail_payload(core::Json const& value);

// Builds the message and submits it through the account's outgoing server. Result: "sent".
Result<std::string> mail_send_message(std::string_view account_id, SendMailPayload const& payload,
    std::chrono::system_clock::time_point now);

// Logs in to the entered IMAP server and out, then opens and closes one SMTP session. Errors: the
// IMAP error text, or "Réception OK, mais serveur d’envoi refusé : {}".
Result<void> mail_test_account(MailAccountInput const& input);

// The sender text of an account: its address alone, or its name (quoted when it holds specials)
// with the address in angle brackets.
std::string account_sender_text(MailAccountStored const& account);

} // namespace vone::mail
