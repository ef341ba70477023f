// The folder listing without a server: LIST lines, modified UTF-7, roles, labels and order.
#include "mail/mail_folders.h"

#include <gtest/gtest.h>

namespace vone::mail {
namespace {

// Wraps one reply line with no literals attached.
ImapReplyItem line(std::string text) { return { std::move(text), {} }; }

// One "path|name|special_use" line per folder, so a single comparison checks the order and all
// three fields.
std::string describe(std::vector<MailFolderDto> const& folders)
{
    std::string out;
    for (auto const& f : folders)
        out += f.path + "|" + f.name + "|" + f.special_use + "\n";
    return out;
}

// parse_list_line accepts LIST and LSUB in any case, needs the attribute parentheses, upper-cases
// attributes and unescapes quoted names; when literals came with the line, the name is taken from
// the last one. The path keeps modified UTF-7 as sent, an unclosed quote runs to the end, and an
// empty name gives nothing.
TEST(ParseListLine, NamesAndAttributes)
{
    struct Case {
        char const* name;
        ImapReplyItem item;
        char const* path; // nullptr: skipped
        char const* attributes;
    };
    Case const cases[] = {
        { "quoted delimiter, atom name", line(R"(* LIST (\HasNoChildren \Sent) "/" Sent)"), "Sent",
            R"(\HASNOCHILDREN \SENT)" },
        { "NIL delimiter, quoted name with escapes", line(R"(* list () NIL "Dossier \"A\" \\ B")"),
            R"(Dossier "A" \ B)", "" },
        { "LSUB and an escaped quote as delimiter", line(R"(* LSUB () "\"" "x")"), "x", "" },
        { "name from the last literal", { R"(* LIST () "/" {9})", { { "\"/\"", "Été 2024" } } }, "Été 2024", "" },
        { "encoded name kept as sent", line(R"(* LIST () "." INBOX.Ind&AOk-sirables)"), "INBOX.Ind&AOk-sirables", "" },
        { "unclosed quoted name runs to the end", line(R"(* LIST () "/" "Open)"), "Open", "" },
        { "trailing CR LF removed", line("* LIST () \"/\" Work\r\n"), "Work", "" },
        { "not a LIST line", line("* 3 EXISTS"), nullptr, nullptr },
        { "no parentheses", line("* LIST \"/\" Work"), nullptr, nullptr },
        { "empty name", line(R"(* LIST () "/" "")"), nullptr, nullptr },
        { "empty line", line(""), nullptr, nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const parsed = parse_list_line(c.item);
        if (!c.path) {
            EXPECT_FALSE(parsed);
            continue;
        }
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->path, c.path);
        EXPECT_EQ(parsed->attributes, c.attributes);
    }
    // imap_unescape drops each backslash and keeps the character after it, so "\d" gives "d"; a
    // lone backslash at the end disappears.
    EXPECT_EQ(imap_unescape(R"(a\\b\"c\d\)"), R"(a\b"cd)");
}

// Decoding leaves a whole "&...-" run as written when it lacks the closing "-", holds a non-Base64
// character, has nonzero leftover bits or ends on an unpaired high surrogate; "&-" alone stands
// for "&".
TEST(ModifiedUtf7, DecodesStrictlyAndEncodesBack)
{
    struct Case {
        char const* encoded;
        char const* decoded;
    };
    Case const decoding[] = {
        { "Ind&AOk-sirables", "Indésirables" },
        { "&-", "&" },
        { "A&-B&-", "A&B&" },
        { "&AMkA6Q-t&AOk-", "Éété" },
        { "&2D3eAA-", "\U0001F600" },         // a surrogate pair
        { "&2D0-", "&2D0-" },                 // an unpaired high surrogate
        { "Tom & Jerry", "Tom & Jerry" },     // no closing "-"
        { "&AOk", "&AOk" },                   // no closing "-" at the end
        { "&A!k-x", "&A!k-x" },               // not Base64
        { "&AOl-", "&AOl-" },                 // unused bits not zero
        { "a,b/c", "a,b/c" },                 // outside a run, "," and "/" are plain
        { "&AOkA6QDp-", "ééé" },
    };
    for (auto const& c : decoding)
        EXPECT_EQ(decode_modified_utf7(c.encoded), c.decoded) << c.encoded;

    // Encoding writes "&" as "&-" and each run of non-ASCII as Base64 of UTF-16BE with "," in
    // place of "/", and every result must decode back to its input.
    Case const encoding[] = {
        { "Ind&AOk-sirables", "Indésirables" },
        { "Tom &- Jerry", "Tom & Jerry" },
        { "&AMk-t&AOk-", "Été" },
        { "&2D3eAA-!", "\U0001F600!" },
        { "&ZeVnLIqe-", "日本語" },
        { "&AP8A,wD,-", "ÿÿÿ" }, // "/" of Base64 becomes ","
        { "plain/Name", "plain/Name" },
    };
    for (auto const& c : encoding) {
        auto const encoded = encode_modified_utf7(c.decoded);
        ASSERT_TRUE(encoded) << c.decoded;
        EXPECT_EQ(*encoded, c.encoded);
        EXPECT_EQ(decode_modified_utf7(*encoded), c.decoded);
    }
    // A byte that is not valid UTF-8 makes encoding fail instead of yielding a name.
    EXPECT_FALSE(encode_modified_utf7("bad \xFF"));
    // Units are read as big-endian byte pairs: 0x00 0xE9 gives 0x00E9, and the odd trailing 0x01
    // is dropped.
    EXPECT_EQ(utf16be_units(std::string("\x00\xE9\x01", 3)), std::vector<std::uint16_t> { 0x00E9 });
}

// Roles come from special-use attributes or from known English, French and INBOX-prefixed names,
// and role folders get a French label, while others show their last path segment, decoded.
// \Noselect and \NonExistent entries are left out, yet INBOX is kept and comes first. The
// remaining folders sort by lower-cased label: "" < "2024" < "archives" < "work" < "zeta" <
// "éléments" < "été". Folders sharing a role and label keep list order. Neither INBOX.Archives nor
// "Éléments supprimés" gets a role.
TEST(FoldersFromList, RolesLabelsAndOrder)
{
    std::vector<ImapReplyItem> const items = {
        line(R"(* LIST (\HasNoChildren) "/" Work)"),
        line(R"(* LIST (\HasNoChildren) "/" Trash)"),
        line(R"(* LIST (\HasNoChildren) "/" Archive)"),
        line(R"(* LIST (\HasNoChildren) "/" Junk)"),
        line(R"(* LIST (\HasNoChildren) "/" Drafts)"),
        line(R"(* LIST (\HasNoChildren) "/" Sent)"),
        line(R"(* LIST (\Noselect \HasChildren) "/" Projets)"),
        line(R"(* LIST (\HasNoChildren) "/" Projets/2024)"),
        line(R"(* LIST (\Noselect) "/" INBOX)"),
        line(R"(* LIST (\NonExistent) "/" Gone)"),
        line(R"(* LIST () "." INBOX.Sent)"),
        line(R"(* LIST () "." INBOX.Archives)"),
        line(R"(* LIST (\Archive) "." INBOX.Old)"),
        line(R"(* LIST () "/" Ind&AOk-sirables)"),
        line(R"(* LIST () "/" &AMk-l&AOk-ments supprim&AOk-s)"),
        line(R"(* LIST () "/" Messages envoy&AOk-s)"),
        line(R"(* LIST () "/" zeta)"),
        line(R"(* LIST () "/" &AMk-t&AOk-)"),
        line(R"(* LIST () "/" Ending/)"),
        line("* OK done"),
    };
    EXPECT_EQ(describe(folders_from_list(items)),
        "INBOX|Boîte de réception|\\Inbox\n"
        "Drafts|Brouillons|\\Drafts\n"
        "Sent|Messages envoyés|\\Sent\n"
        "INBOX.Sent|Messages envoyés|\\Sent\n"
        "Messages envoy&AOk-s|Messages envoyés|\\Sent\n"
        "Junk|Indésirables|\\Junk\n"
        "Ind&AOk-sirables|Indésirables|\\Junk\n"
        "Archive|Archives|\\Archive\n"
        "INBOX.Old|Archives|\\Archive\n"
        "Trash|Corbeille|\\Trash\n"
        "Ending/||\n"
        "Projets/2024|2024|\n"
        "INBOX.Archives|Archives|\n"
        "Work|Work|\n"
        "zeta|zeta|\n"
        "&AMk-l&AOk-ments supprim&AOk-s|Éléments supprimés|\n"
        "&AMk-t&AOk-|Été|\n");
}

// Even with nothing selectable listed, INBOX is still supplied.
TEST(FoldersFromList, NothingListedGivesInbox)
{
    EXPECT_EQ(describe(folders_from_list({ line("* OK nothing"), line(R"(* LIST (\Noselect) "/" Parent)") })),
        "INBOX|Boîte de réception|\\Inbox\n");
}

// mail_folder_order compares role rank first, higher rank earlier, then the labels after full
// Unicode lower-casing, byte by byte; folder_role_rank ignores letter case.
TEST(MailFolderOrder, RankThenUnicodeLowerCaseBytes)
{
    auto folder = [](std::string name, std::string role = "") { return MailFolderDto { name, name, role }; };
    EXPECT_TRUE(mail_folder_order(folder("zz", "\\Trash"), folder("aa")));
    EXPECT_TRUE(mail_folder_order(folder("Work"), folder("été")));  // "w" < "é" byte-wise
    EXPECT_TRUE(mail_folder_order(folder("ÉCOLE"), folder("étang")));  // full lower-casing: "école" < "étang"
    EXPECT_TRUE(mail_folder_order(folder("ab"), folder("ABC")));    // a prefix comes first
    EXPECT_FALSE(mail_folder_order(folder("Ab"), folder("aB")));    // equal: the stable sort keeps the order
    EXPECT_EQ(folder_role_rank("\\inbox"), 6);
    EXPECT_EQ(folder_role_rank("\\Archive"), 4);
}

} // namespace
} // namespace vone::mail
