/*
 * decode_mail_account_input and decode_mail_account_stored turn JSON into account records, failing
 * with a fixed-wording text that names the first fault. A stored account decodes from an object or
 * from a positional array, and absent later fields take defaults. An account converts to
 * OrderedJson for replies in declared field order, while stored_account_to_store_json produces the
 * store form with its keys sorted. Each rejection case starts from full_input and changes one
 * part, so only the change under test can fail.
 */
#include "mail/mail_records.h"

#include <functional>
#include <gtest/gtest.h>

namespace vone::mail {
namespace {

using core::Json;

// A complete input; each case below changes one part of it.
Json full_input()
{
    return Json::parse(R"({"id":"","name":"Ann","email":"ann@example.org","provider":"gmail","authType":"password",
        "imapHost":"imap.example.org","imapPort":993,"imapSecure":true,"smtpHost":"smtp.example.org",
        "smtpPort":465,"smtpSecure":true,"signature":"","signatureHtml":"","replyTo":"","password":"pw"})");
}

// Fields are checked in declared order: with imapHost and smtpSecure both gone, only imapHost is
// named. Ports must be whole numbers from 0 to 65535, flags booleans and strings non-null, and the
// text says whether the type or the value was wrong.
TEST(MailAccountInputDecode, RejectionsNameTheFirstFault)
{
    struct Case {
        char const* name;
        std::function<void(Json&)> change;
        std::string expected;
    };
    Case const cases[] = {
        { "missing imapHost before smtpSecure", [](Json& j) { j.erase("imapHost"); j.erase("smtpSecure"); },
            "missing field `imapHost`" },
        { "missing email", [](Json& j) { j.erase("email"); }, "missing field `email`" },
        { "port too large", [](Json& j) { j["imapPort"] = 70000; },
            "invalid value: integer `70000`, expected u16" },
        { "negative port", [](Json& j) { j["smtpPort"] = -1; }, "invalid value: integer `-1`, expected u16" },
        { "fractional port", [](Json& j) { j["imapPort"] = 993.5; },
            "invalid type: floating point `993.5`, expected u16" },
        { "port as text", [](Json& j) { j["imapPort"] = "993"; }, "invalid type: string \"993\", expected u16" },
        { "flag as number", [](Json& j) { j["imapSecure"] = 1; }, "invalid type: integer `1`, expected a boolean" },
        { "null signature", [](Json& j) { j["signature"] = nullptr; }, "invalid type: null, expected a string" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = full_input();
        c.change(input);
        auto const decoded = decode_mail_account_input(input);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().text, c.expected);
    }
}

TEST(MailAccountStoredDecode, DefaultsUnknownKeysAndArrayForm)
{
    // The unknown key is ignored, and authType, signature, password_enc and created_at, absent
    // from both forms, take the defaults "password" and empty strings.
    auto const object = Json::parse(R"({"unknown":[1,2],"id":"acc_1","name":"Ann","email":"a@b.c","provider":"custom",
        "imapHost":"h","imapPort":993,"imapSecure":true,"smtpHost":"s","smtpPort":587,"smtpSecure":false})");
    // Eleven values, up to smtpSecure, are enough for the array form.
    auto const array = Json::parse(R"(["acc_1","Ann","a@b.c","custom","password","h",993,true,"s",587,false])");
    for (auto const& value : { object, array }) {
        auto const decoded = decode_mail_account_stored(value);
        ASSERT_TRUE(decoded) << decoded.error().text;
        EXPECT_EQ(decoded->id, "acc_1");
        EXPECT_EQ(decoded->auth_type, "password");
        EXPECT_EQ(decoded->smtp_port, 587);
        EXPECT_FALSE(decoded->smtp_secure);
        EXPECT_EQ(decoded->signature, "");
        EXPECT_EQ(decoded->password_enc, "");
        EXPECT_EQ(decoded->created_at, "");
    }

    // Unlike an input, a stored account must name its provider.
    auto without_provider = object;
    without_provider.erase("provider");
    auto const stored = decode_mail_account_stored(without_provider);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().text, "missing field `provider`");
    auto input = full_input();
    input.erase("provider");
    auto const decoded_input = decode_mail_account_input(input);
    ASSERT_TRUE(decoded_input) << decoded_input.error().text;
    // An input without a provider decodes it as the empty string.
    EXPECT_EQ(decoded_input->provider, "");
}

TEST(MailAccountStoredWrite, ReplyKeepsDeclaredOrderStoreSortsKeys)
{
    // Sixteen positional values fill every field, through created_at.
    auto const account = decode_mail_account_stored(Json::parse(
        R"(["acc_1","Ann","a@b.c","custom","password","h",993,true,"s",587,false,"sig","<b>sig</b>","r@b.c","aes256:x","t"])"));
    ASSERT_TRUE(account) << account.error().text;
    core::OrderedJson const reply = account.value();
    EXPECT_EQ(reply.dump(),
        R"({"id":"acc_1","name":"Ann","email":"a@b.c","provider":"custom","authType":"password","imapHost":"h",)"
        R"("imapPort":993,"imapSecure":true,"smtpHost":"s","smtpPort":587,"smtpSecure":false,"signature":"sig",)"
        R"("signatureHtml":"<b>sig</b>","replyTo":"r@b.c","password_enc":"aes256:x","created_at":"t"})");
    // The store form sorts keys alphabetically, so authType and created_at come first.
    EXPECT_EQ(stored_account_to_store_json(account.value()).dump(),
        R"({"authType":"password","created_at":"t","email":"a@b.c","id":"acc_1","imapHost":"h","imapPort":993,)"
        R"("imapSecure":true,"name":"Ann","password_enc":"aes256:x","provider":"custom","replyTo":"r@b.c",)"
        R"("signature":"sig","signatureHtml":"<b>sig</b>","smtpHost":"s","smtpPort":587,"smtpSecure":false})");
}

} // namespace
} // namespace vone::mail
