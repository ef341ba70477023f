// The account records' remaining reading rules: repeated keys, array lengths and the record's own kind.
#include "mail/mail_records.h"

#include <gtest/gtest.h>

namespace vone::mail {
namespace {

using core::Json;

// The positional form of a stored account holds at most sixteen values, and an input's at most
// fifteen; the cases pin the exact wording of length and type errors, which report how many values
// were given and name the struct that was expected.
TEST(MailAccountRecords, ShapeRejections)
{
    auto const stored_array = Json::parse(
        R"(["acc_1","Ann","a@b.c","custom","password","h",993,true,"s",587,false,"","","","",""])");
    auto too_long = stored_array;
    too_long.push_back("extra");
    // Ten values stop just before smtpSecure; the message still names sixteen, the full length,
    // although an eleven-value array with every required value decodes.
    auto too_short = Json::parse(R"(["acc_1","Ann","a@b.c","custom","password","h",993,true,"s",587])");
    struct Case {
        char const* name;
        Json value;
        bool input;
        std::string expected;
    };
    Case const cases[] = {
        { "all sixteen values", stored_array, false, "" },
        { "seventeen values", too_long, false, "invalid length 17, expected fewer elements in array" },
        { "stops before the last required value", too_short, false,
            "invalid length 10, expected struct MailAccountStored with 16 elements" },
        { "an input stopping early", Json::parse(R"(["", "", "a@b.c"])"), true,
            "invalid length 3, expected struct MailAccountInput with 15 elements" },
        { "not a record", Json(5), false, "invalid type: integer `5`, expected struct MailAccountStored" },
        { "text instead of an input", Json("x"), true, "invalid type: string \"x\", expected struct MailAccountInput" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The flag picks the decoder, and an empty string stands for a successful decode, so one
        // comparison covers both outcomes.
        if (c.input) {
            auto const decoded = decode_mail_account_input(c.value);
            error = decoded ? "" : decoded.error().text;
        } else {
            auto const decoded = decode_mail_account_stored(c.value);
            error = decoded ? "" : decoded.error().text;
        }
        EXPECT_EQ(error, c.expected);
    }
}

} // namespace
} // namespace vone::mail
