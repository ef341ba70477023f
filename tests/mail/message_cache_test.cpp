/*
 * Tests the per-folder JSON cache of message records. It checks how an account and folder become a
 * file name under data_dir(), the exact indented text and file mode that writing produces, which
 * damaged inputs reading rejects and with what error text, and how missing optional keys are
 * filled. Each case writes through the path that message_cache_path returns and reads back from
 * the same path. The TempHome fixture supplies data_dir() and the read_file/write_file helpers.
 */
#include "mail/message_cache.h"

#include "core/test_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vone::mail {
namespace {

// Adds nothing to TempHome. It only gives the cases below its data_dir() and file helpers under
// the MessageCache suite name.
class MessageCache : public test::TempHome { };

// The uid is the u32 maximum (4294967295) and the subject is non-ASCII, so the round trip covers
// both the widest uid and UTF-8 text. cc, html, text and attachments stay defaulted and must
// appear as empty values in the written JSON.
MailMessageDto sample_record()
{
    MailMessageDto m;
    m.uid = 4294967295u;
    m.folder = "Archives/2024";
    m.seen = false;
    m.flagged = true;
    m.from = "Anne <anne@example.org>";
    m.to = "bob@example.org";
    m.subject = "Été";
    m.date = "2024-03-05T14:22:10+01:00";
    m.snippet = "Bonjour";
    m.has_attachments = true;
    return m;
}

TEST_F(MessageCache, FileNamesStayInsideTheCacheFolder)
{
    struct Case {
        char const* account;
        char const* folder;
        char const* file;
    };
    // Each character other than an ASCII letter, digit or underscore becomes one underscore; a
    // two-byte é counts once. Account and folder are joined by an underscore. So ../../etc/x gives
    // six underscores, and "a.b/é" with ".." gives a_b plus five underscores, keeping every file
    // inside mail-cache.
    Case const cases[] = {
        { "acc_1700000000000", "INBOX", "acc_1700000000000_INBOX.json" },
        { "acc_1", "Archives/2024", "acc_1_Archives_2024.json" },
        { "acc_1", "Éléments envoyés", "acc_1__l_ments_envoy_s.json" },
        { "acc_1", "A B", "acc_1_A_B.json" },
        { "../../etc/x", "INBOX", "______etc_x_INBOX.json" },
        { "a.b/é", "..", "a_b_____.json" },
    };
    // Paths are compared as strings, so the separator and the trailing slash must match exactly
    // what message_cache_path builds.
    auto const folder = (data_dir() / "mail-cache").string() + "/";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(message_cache_path(c.account, c.folder), folder + c.file);
    }
}

TEST_F(MessageCache, WrittenTextIsIndentedInDeclaredOrder)
{
    auto const path = message_cache_path("acc_1", "Archives/2024");
    write_message_cache(path, { sample_record() });
    // Keys follow the record's field order with two-space indentation. Defaulted fields are
    // written as empty strings or an empty list, and non-ASCII text is written as raw UTF-8 rather
    // than as escapes.
    EXPECT_EQ(read_file(path), R"([
  {
    "uid": 4294967295,
    "folder": "Archives/2024",
    "seen": false,
    "flagged": true,
    "from": "Anne <anne@example.org>",
    "to": "bob@example.org",
    "cc": "",
    "subject": "Été",
    "date": "2024-03-05T14:22:10+01:00",
    "snippet": "Bonjour",
    "html": "",
    "text": "",
    "hasAttachments": true,
    "attachments": []
  }
])");
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the cache file; every group and other permission bit must
    // be clear.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto const read = read_message_cache(path);
    ASSERT_TRUE(read) << read.error().text;
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->front().uid, 4294967295u);
    EXPECT_EQ(read->front().subject, "Été");
    EXPECT_TRUE(read->front().flagged);

    // An empty list is written as a bare [] with no inner lines, and it replaces the earlier
    // contents.
    write_message_cache(path, {});
    EXPECT_EQ(read_file(path), "[]");
}

TEST_F(MessageCache, DamagedFilesAreUnusable)
{
    // record holds every required key exactly once, and each case appends to it, so each case
    // differs from a valid file by one defect.
    std::string const record = R"("uid":1,"folder":"INBOX","seen":true,"flagged":false,"from":"a","to":"b",)"
                               R"("subject":"s","date":"d")";
    struct Case {
        char const* name;
        std::string text;
        std::string error;
    };
    // A duplicate key is rejected even inside an attachment object, and contentBase64 is required
    // there. uid must fit in u32, so 4294967296 is one past the limit. Bytes after the closing
    // bracket make the whole text invalid JSON, and a top-level object is a type error.
    Case const cases[] = {
        { "repeated key", "[{" + record + R"(,"seen":false}])", "duplicate field `seen`" },
        { "repeated key in an attachment",
            "[{" + record + R"(,"attachments":[{"idx":0,"idx":1,"filename":"f","contentType":"t","size":0,"contentBase64":""}]}])",
            "duplicate field `idx`" },
        { "missing date", R"([{"uid":1,"folder":"INBOX","seen":true,"flagged":false,"from":"a","to":"b","subject":"s"}])",
            "missing field `date`" },
        { "attachment without contents",
            "[{" + record + R"(,"attachments":[{"idx":0,"filename":"f","contentType":"t","size":0}]}])",
            "missing field `contentBase64`" },
        { "uid beyond 32 bits", R"([{"uid":4294967296,"folder":"INBOX","seen":true,"flagged":false,"from":"a",)"
                                R"("to":"b","subject":"s","date":"d"}])",
            "invalid value: integer `4294967296`, expected u32" },
        { "text after the list", "[{" + record + "}] x", "invalid JSON" },
        { "not a list", "{" + record + "}", "invalid type: map, expected a sequence" },
    };
    auto const path = message_cache_path("acc_1", "INBOX");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.text);
        auto const read = read_message_cache(path);
        // A damaged file yields an error, never a partial list.
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text, c.error);
    }
    std::filesystem::remove(path);
    // A file that does not exist also reads as a failure.
    EXPECT_FALSE(read_message_cache(path));
}

TEST_F(MessageCache, OptionalKeysTakeTheirDefaults)
{
    auto const path = message_cache_path("acc_1", "INBOX");
    // The unknown key is ignored even though its value is nested. The second record is a
    // positional array in field order (uid, folder, seen, flagged, from, to, cc, subject, date),
    // so "c" lands in cc and true lands in flagged.
    write_file(path, R"([{"uid":1,"folder":"INBOX","seen":true,"flagged":false,"from":"a","to":"b","subject":"s",)"
                     R"("date":"d","unknown":{"x":[1]}}, [2,"INBOX",false,true,"a","b","c","s","d"]])");
    auto const read = read_message_cache(path);
    ASSERT_TRUE(read) << read.error().text;
    ASSERT_EQ(read->size(), 2u);
    auto const& first = (*read)[0];
    EXPECT_EQ(first.cc, "");
    EXPECT_EQ(first.snippet, "");
    EXPECT_FALSE(first.has_attachments);
    EXPECT_TRUE(first.attachments.empty());
    EXPECT_EQ((*read)[1].uid, 2u);
    EXPECT_EQ((*read)[1].cc, "c");
    EXPECT_TRUE((*read)[1].flagged);
}

} // namespace
} // namespace vone::mail
