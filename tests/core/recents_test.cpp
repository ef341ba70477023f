/*
 * Tests the recent-files list. add_recent_file puts an entry first, drops any earlier entry with
 * the same path, keeps at most 25, and stores the list as JSON in recents.json in the data folder.
 * load_recent_files and read_recent_files read the list back, and serialize_recent_files builds
 * the reply form. rfc3339_utc formats the opening time. Tests that touch the disk use TempHome, so
 * each one gets its own data folder.
 */
#include "core/recents.h"
#include "core/store.h"
#include "test_env.h"

using namespace vone::core;
using namespace std::chrono;

class Recents : public vone::test::TempHome { };

// Trailing zeros are dropped only in groups of three, so the fraction has 0, 3, 6 or 9 digits:
// 12000000 ns gives .012, 12345000 ns gives .012345, and 100 ns needs all nine.
TEST(OpenedAt, FractionHasTheFewestDigitsThatShowTheTimeExactly)
{
    struct Case {
        long long nanos;
        char const* expected;
    };
    // 2026-12-14T09:59:05 UTC is 1797242345 seconds after the epoch.
    Case const cases[] = {
        { 0, "2026-12-14T09:59:05+00:00" },
        { 12000000, "2026-12-14T09:59:05.012+00:00" },
        { 12345000, "2026-12-14T09:59:05.012345+00:00" },
        { 12345678, "2026-12-14T09:59:05.012345678+00:00" },
        { 100, "2026-12-14T09:59:05.000000100+00:00" },
    };
    for (auto const& c : cases) {
        // The sum is cast to the system clock's duration, so the nine-digit cases rely on that
        // clock counting nanoseconds.
        SystemTime const time { duration_cast<system_clock::duration>(seconds(1797242345) + nanoseconds(c.nanos)) };
        EXPECT_EQ(rfc3339_utc(time), c.expected);
    }
}

TEST_F(Recents, NewestFirstOnePerPathAtMostTwentyFive)
{
    // Twenty-six distinct paths are added, /f/0 first. The last one pushes /f/0 out, leaving /f/25
    // down to /f/1.
    for (int i = 0; i < 26; ++i)
        add_recent_file("/f/" + std::to_string(i), std::to_string(i), 1);
    auto list = load_recent_files();
    ASSERT_EQ(list.size(), 25u);
    EXPECT_EQ(list.front().path, "/f/25");
    EXPECT_EQ(list.back().path, "/f/1"); // the oldest went

    // Adding an existing path again moves it to the front with its new name and size instead of
    // making a second row, and the list stays at 25.
    list = add_recent_file("/f/10", "ten", 99);
    ASSERT_EQ(list.size(), 25u);
    EXPECT_EQ(list.front().name, "ten");
    EXPECT_EQ(list.front().size, 99u);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto const& f) { return f.path == "/f/10"; }), 1);

    // Letter case and trailing separators make different paths.
    add_recent_file("/f/A", "A", 1);
    add_recent_file("/f/a", "a", 1);
    list = add_recent_file("/f/a/", "a", 1);
    EXPECT_EQ(list[0].path, "/f/a/");
    EXPECT_EQ(list[1].path, "/f/a");
    EXPECT_EQ(list[2].path, "/f/A");
}

TEST_F(Recents, StoredFormAndReplyForm)
{
    // Whole seconds only, so the stored time has no fraction.
    SystemTime const time { seconds(1797242345) };
    add_recent_file("/d/a.txt", "a.txt", 3, time);
    // The stored file sorts keys and indents by two. The reply below keeps the order path, name,
    // size, openedAt and has no spaces.
    EXPECT_EQ(read_file(data_dir() / "recents.json"),
        "[\n  {\n    \"name\": \"a.txt\",\n    \"openedAt\": \"2026-12-14T09:59:05+00:00\",\n    \"path\": \"/d/a.txt\",\n"
        "    \"size\": 3\n  }\n]");
    EXPECT_EQ(serialize_recent_files(load_recent_files()).dump(),
        R"([{"path":"/d/a.txt","name":"a.txt","size":3,"openedAt":"2026-12-14T09:59:05+00:00"}])");
}

// Any element that fails rejects the whole document. size must be a non-negative integer, and the
// array form needs all four values. Extra keys are ignored, and the largest 64-bit unsigned size
// still reads.
TEST(RecentsReading, OneUnreadableElementEmptiesTheList)
{
    auto const good = R"({"path":"/p","name":"p","size":1,"openedAt":"t","extra":true})";
    struct Case {
        std::string document;
        std::size_t expected;
    };
    Case const cases[] = {
        { std::string("[") + good + "," + good + "]", 2 },
        { R"([["/p","p",1,"t"]])", 1 },                                  // the array form
        { R"([["/p","p",1]])", 0 },                                      // array form with three values
        { std::string("[") + good + R"(,{"path":"/q","name":"q","size":"1","openedAt":"t"}])", 0 }, // size as text
        { R"([{"path":"/p","name":"p","size":1.5,"openedAt":"t"}])", 0 },
        { R"([{"path":"/p","name":"p","size":-1,"openedAt":"t"}])", 0 },
        { R"([{"path":"/p","name":"p","openedAt":"t"}])", 0 },
        { R"({"path":"/p"})", 0 },                                       // not an array
        { R"([{"path":"/p","name":"p","size":18446744073709551615,"openedAt":"t"}])", 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(read_recent_files(Json::parse(c.document)).size(), c.expected);
    }
}

TEST_F(Recents, AnUnreadableStoredListIsReplacedByTheNewEntry)
{
    write_file(data_dir() / "recents.json",
        R"([{"path":"/a","name":"a","size":1,"openedAt":"t"},{"path":"/b","name":"b","size":1,"openedAt":"t"},)"
        R"({"path":"/c","name":"c","size":"1","openedAt":"t"}])");
    // The third stored entry has its size as text, so the stored list reads as empty. The new
    // entry is then the only one kept, both in the reply and on disk.
    auto const list = add_recent_file("/new", "new", 5);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(load_recent_files().size(), 1u);
}
