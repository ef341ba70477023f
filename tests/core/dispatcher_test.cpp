/*
 * Tests the command table's argument checker and the Dispatcher that runs bound command bodies.
 * The checker is called directly, mostly through refusal, and the exact refusal texts are pinned:
 * the key named, the expected type, the raw-bytes case and the nesting limit. Dispatcher tests
 * bind bodies into a CommandBindings, give it to a Dispatcher together with the Harness's UI
 * poster, invoke calls, and then pump the Harness until enough replies arrive. They check that
 * unbound names are refused, that some commands run one at a time in call order while others
 * overlap, and that failures and throws become rejected replies.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace vone::core;

namespace {

// Looks the command up by name and runs the checker on the parsed JSON. It returns nothing when
// the arguments are accepted and only the refusal text otherwise. An unknown name is recorded as a
// test failure with the name attached.
std::optional<std::string> refusal(std::string_view command, char const* args_json, bool raw = false)
{
    auto const index = find_command(command);
    EXPECT_TRUE(index) << command;
    // raw marks a call whose IPC payload was bytes rather than JSON, so no key can supply a value.
    auto error = check_arguments(COMMANDS[*index], Json::parse(args_json), raw);
    if (!error)
        return std::nullopt;
    return error->text;
}

} // namespace

// Every refusal has the form "invalid args `key` for command `name`: reason". The cases pin
// several rules. Integers must be JSON integers, so 5.0 is refused for a u32 even though it is
// whole. Ranges are exact: 4294967296 is one past the u32 maximum, 65536 is one past u16, and 256
// is one past u8, even inside an array. An optional key such as maxItems may be absent or null,
// but store_get's fallback must be present even when its value is null. Keys match exactly, so
// file_path does not stand for filePath. A non-object body is treated like an empty object.
TEST(ArgumentCheck, AcceptsAndRefusesEachTypeWithTheReaderWords)
{
    struct Case {
        std::string_view command;
        char const* args;
        char const* expected; // nullptr: accepted
    };
    Case const cases[] = {
        { "mail_delete", R"({"accountId":"a","folder":"f","uid":5})", nullptr },
        { "mail_delete", R"({"accountId":"a","folder":"f","uid":5.0})",
            "invalid args `uid` for command `mail_delete`: invalid type: floating point `5.0`, expected u32" },
        { "mail_delete", R"({"accountId":"a","folder":"f","uid":"5"})",
            "invalid args `uid` for command `mail_delete`: invalid type: string \"5\", expected u32" },
        { "mail_delete", R"({"accountId":"a","folder":"f","uid":-1})",
            "invalid args `uid` for command `mail_delete`: invalid value: integer `-1`, expected u32" },
        { "mail_delete", R"({"accountId":"a","folder":"f","uid":4294967296})",
            "invalid args `uid` for command `mail_delete`: invalid value: integer `4294967296`, expected u32" },
        { "mail_delete", R"({"accountId":null,"folder":"f","uid":1})",
            "invalid args `accountId` for command `mail_delete`: invalid type: null, expected a string" },
        { "mail_fetch_messages", R"({"accountId":"a","folder":"f"})",
            "invalid args `limit` for command `mail_fetch_messages`: command mail_fetch_messages missing required key limit" },
        { "drop_start", R"({"port":65536})",
            "invalid args `port` for command `drop_start`: invalid value: integer `65536`, expected u16" },
        { "photo_encode_rgba_to_file", R"({"rgbaBytes":[0,255,256],"width":1,"height":1,"outputPath":"o","format":"png"})",
            "invalid args `rgbaBytes` for command `photo_encode_rgba_to_file`: invalid value: integer `256`, expected u8" },
        { "photo_encode_rgba_to_file", R"({"rgbaBytes":[1],"width":1,"height":1,"outputPath":"o","format":"png","quality":300})",
            "invalid args `quality` for command `photo_encode_rgba_to_file`: invalid value: integer `300`, expected u8" },
        { "media_live_url", R"({"filePath":"f","startSec":12,"mode":"m"})", nullptr },
        { "media_live_url", R"({"filePath":"f","startSec":"12","mode":"m"})",
            "invalid args `startSec` for command `media_live_url`: invalid type: string \"12\", expected f64" },
        { "photo_list_dir", R"({"dirPath":"d","recursive":false,"maxItems":null})", nullptr },
        { "photo_list_dir", R"({"dirPath":"d","recursive":false})", nullptr },
        { "photo_list_dir", R"({"dirPath":"d","recursive":1})",
            "invalid args `recursive` for command `photo_list_dir`: invalid type: integer `1`, expected a boolean" },
        { "photo_list_dir", R"({"dirPath":"d","recursive":true,"maxItems":"10"})",
            "invalid args `maxItems` for command `photo_list_dir`: invalid type: string \"10\", expected u64" },
        { "store_get", R"({"key":"k","fallback":null})", nullptr },
        { "store_get", R"({"key":"k"})",
            "invalid args `fallback` for command `store_get`: command store_get missing required key fallback" },
        { "fs_read_text", R"({"file_path":"x"})",
            "invalid args `filePath` for command `fs_read_text`: command fs_read_text missing required key filePath" },
        { "sys_info", R"({"anything":[1,2]})", nullptr },
        { "sys_info", R"([1,2])", nullptr },
        { "fs_read_text", R"([])",
            "invalid args `filePath` for command `fs_read_text`: command fs_read_text missing required key filePath" },
        { "drop_set_files", R"({"paths":["a",1]})",
            "invalid args `paths` for command `drop_set_files`: invalid type: integer `1`, expected a string" },
        { "drop_set_files", R"({"paths":"a"})",
            "invalid args `paths` for command `drop_set_files`: invalid type: string \"a\", expected a sequence" },
        { "engine_calc_sheet", R"({"cells":{"A1":"1","B1":2}})",
            "invalid args `cells` for command `engine_calc_sheet`: invalid type: integer `2`, expected a string" },
        { "engine_calc_sheet", R"({"cells":[]})",
            "invalid args `cells` for command `engine_calc_sheet`: invalid type: sequence, expected a map" },
        { "vault_save", R"({"entry":true})",
            "invalid args `entry` for command `vault_save`: invalid type: boolean `true`, expected struct VaultEntryDto" },
        { "fs_execute_rename", R"({"operations":{}})",
            "invalid args `operations` for command `fs_execute_rename`: invalid type: map, expected a sequence" },
    };
    // SCOPED_TRACE attaches the command and body to any failure in this iteration.
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        auto const got = refusal(c.command, c.args);
        // value_or turns an unexpected acceptance into readable text in the failure rather than an
        // exception.
        if (c.expected)
            EXPECT_EQ(got.value_or("(accepted)"), c.expected);
        else
            EXPECT_FALSE(got) << *got;
    }
}

// With a bytes payload, only a command that has a required key is refused. sys_info has none, so
// it still passes.
TEST(ArgumentCheck, ARawBodyIsRefusedOnlyWhereValuesAreNeeded)
{
    EXPECT_EQ(refusal("fs_read_text", "{}", true).value_or(""),
        "invalid args `filePath` for command `fs_read_text`: command fs_read_text expected a value for key filePath but "
        "the IPC call used a bytes payload");
    EXPECT_FALSE(refusal("sys_info", "{}", true));
}

// Walks the whole table. Given an empty object, the refusal must name the first non-optional key
// in args() order. A command whose keys are all optional, or that has none, must be accepted.
TEST(ArgumentCheck, EveryCommandWithArgumentsNamesItsFirstArgumentWhenGivenNothing)
{
    for (auto const& command : COMMANDS) {
        auto const args = command.args();
        auto const first_required = std::find_if(args.begin(), args.end(), [](ArgSpec const& a) { return !a.optional; });
        auto const error = check_arguments(command, Json::object(), false);
        if (first_required == args.end()) {
            EXPECT_FALSE(error) << command.name;
            continue;
        }
        ASSERT_TRUE(error) << command.name;
        EXPECT_EQ(error->text, "invalid args `" + std::string(first_required->key) + "` for command `" + std::string(command.name)
                + "`: command " + std::string(command.name) + " missing required key " + std::string(first_required->key));
    }
}

namespace {

// Collects replies and runs "UI thread" work on the test's own thread.
struct Harness {
    // Guards both replies and ui_queue. Reply callbacks may run on dispatcher threads while
    // wait_for reads on the test thread.
    std::mutex mutex;
    // Notified on either kind of change, so wait_for wakes both for new UI work and for new
    // replies.
    std::condition_variable changed;
    std::vector<std::pair<std::string, Reply>> replies;
    std::deque<std::function<void()>> ui_queue;

    // Queues the work instead of running it. Anything the Dispatcher posts for the UI thread
    // therefore runs only inside wait_for, on the test's own thread.
    Dispatcher::UiPoster poster()
    {
        return [this](std::function<void()> fn) {
            std::lock_guard lock(mutex);
            ui_queue.push_back(std::move(fn));
            changed.notify_all();
        };
    }

    // Builds a call whose reply callback records the reply under tag. Tests use the tag to check
    // which call each reply belongs to and in what order they came back.
    CommandCall call(std::string name, Json args, std::string tag)
    {
        CommandCall c;
        c.name = std::move(name);
        c.args = std::move(args);
        // tag is captured by value because the callback can run after this function returns.
        c.reply = [this, tag](Reply reply) {
            std::lock_guard lock(mutex);
            replies.emplace_back(tag, std::move(reply));
            changed.notify_all();
        };
        return c;
    }

    // Runs posted UI work until n replies have arrived, for at most five seconds.
    bool wait_for(std::size_t n)
    {
        // The deadline is fixed once, so time spent running UI work counts against the same five
        // seconds.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::unique_lock lock(mutex);
        while (replies.size() < n) {
            if (!ui_queue.empty()) {
                auto fn = std::move(ui_queue.front());
                ui_queue.pop_front();
                // The lock is released while fn runs because fn may post a reply or more UI work,
                // and both take this mutex. Holding it would deadlock.
                lock.unlock();
                fn();
                lock.lock();
                // Re-checks the reply count before waiting, since fn may have delivered the reply
                // being waited for.
                continue;
            }
            // Returns false only when the deadline passes with nothing new. A notification loops
            // back to pump the queue or re-check the count.
            if (changed.wait_until(lock, deadline) == std::cv_status::timeout)
                return false;
        }
        return true;
    }
};

} // namespace

// invoke returns false both for a name missing from the table and for a listed name with no bound
// body. not_found_text inserts the name verbatim: "sys_info " with its trailing space gives two
// spaces before "not found". bind throws logic_error for a name not in the table.
TEST(Dispatch, UnknownOrUnboundNamesAreNotTaken)
{
    Harness h;
    CommandBindings bindings;
    bindings.bind("sys_info", [](Invocation&) -> CommandResult { return OrderedJson(1); });
    Dispatcher dispatcher(std::move(bindings), h.poster());
    EXPECT_FALSE(dispatcher.invoke(h.call("no_such_command", Json::object(), "")));
    EXPECT_FALSE(dispatcher.invoke(h.call("vault_list", Json::object(), ""))); // in the table, no body yet
    EXPECT_EQ(not_found_text("sys_info "), "Command sys_info  not found");
    EXPECT_THROW(CommandBindings().bind("sys_infos", {}), std::logic_error);
}

TEST(Dispatch, SyncCommandsRunOneAtATimeInCallOrder)
{
    Harness h;
    CommandBindings bindings;
    // fetch_add returns the previous count, so a nonzero value means another body was already
    // running.
    std::atomic<int> running { 0 };
    std::atomic<bool> overlapped { false };
    bindings.bind("fs_read_text", [&](Invocation& call) -> CommandResult {
        if (running.fetch_add(1) != 0)
            overlapped = true;
        // The short sleep widens the window in which an overlapping call would be caught.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        running.fetch_sub(1);
        return OrderedJson(call.text("filePath"));
    });
    // A body that needs the UI thread keeps its place among the others.
    bindings.bind("sys_copy_text", [&](Invocation& call) -> CommandResult { return OrderedJson(call.text("text")); });
    Dispatcher dispatcher(std::move(bindings), h.poster());
    for (int i = 0; i < 10; ++i) {
        // The fifth call goes to the body that needs the UI thread. Its reply must still arrive
        // fifth, between its neighbours.
        auto const name = i == 4 ? "sys_copy_text" : "fs_read_text";
        auto const key = i == 4 ? "text" : "filePath";
        ASSERT_TRUE(dispatcher.invoke(h.call(name, Json { { key, std::to_string(i) } }, std::to_string(i))));
    }
    // The sys_copy_text body only runs when wait_for pumps the UI queue, so waiting here is also
    // what lets it complete.
    ASSERT_TRUE(h.wait_for(10));
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(h.replies[i].first, std::to_string(i));
        // The payload is the serialized JSON string, hence the surrounding quotes: "3" comes back
        // as "\"3\"".
        EXPECT_EQ(h.replies[i].second.payload, "\"" + std::to_string(i) + "\"");
    }
}

// If the two fs_shred_file calls ran one after another, the first would wait the full five seconds
// and reply "timed out". Two matching payloads show they ran at once.
TEST(Dispatch, AsyncJobsDoNotWaitForEachOther)
{
    Harness h;
    CommandBindings bindings;
    std::promise<void> second_started;
    // The shared_future is copied into the body, so every invocation can wait on the same signal.
    auto started = second_started.get_future().share();
    // The first job waits until the second one has run: that only ends if both run at once.
    bindings.bind("fs_shred_file", [&, started](Invocation& call) -> CommandResult {
        auto const path = call.text("filePath");
        if (path == "first" && started.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            return vone::Error { "timed out" };
        if (path == "second")
            second_started.set_value();
        return OrderedJson(path);
    });
    Dispatcher dispatcher(std::move(bindings), h.poster());
    ASSERT_TRUE(dispatcher.invoke(h.call("fs_shred_file", Json { { "filePath", "first" } }, "first")));
    ASSERT_TRUE(dispatcher.invoke(h.call("fs_shred_file", Json { { "filePath", "second" } }, "second")));
    ASSERT_TRUE(h.wait_for(2));
    for (auto const& [tag, reply] : h.replies)
        EXPECT_EQ(reply.payload, "\"" + tag + "\""); // the first did not time out waiting for the second
}

// Each invoke is followed by wait_for, which fixes the order of the four replies so they can be
// checked by index.
TEST(Dispatch, FailuresAndThrowsBecomeRejections)
{
    Harness h;
    CommandBindings bindings;
    // A returned Error is sent as its text verbatim, with ok false.
    bindings.bind("fs_read_text", [](Invocation&) -> CommandResult { return vone::Error { "Fichier introuvable." }; });
    // A thrown std::exception becomes "task ... panicked with message" followed by its quoted
    // what() text.
    bindings.bind("fs_shred_file", [](Invocation&) -> CommandResult { throw std::runtime_error("boom"); });
    // A throw of a non-exception type gives the same "task ... panicked" text with no message.
    bindings.bind("sys_info", [](Invocation&) -> CommandResult { throw 42; });
    // The string holds a byte that is not valid UTF-8. The reply is still ok, and the byte is
    // replaced by the UTF-8 replacement character when serialized.
    bindings.bind("fs_get_recents", [](Invocation&) -> CommandResult { return OrderedJson(std::string("caf\xE9")); });
    Dispatcher dispatcher(std::move(bindings), h.poster());
    dispatcher.invoke(h.call("fs_read_text", Json { { "filePath", "x" } }, "text"));
    h.wait_for(1);
    dispatcher.invoke(h.call("fs_shred_file", Json { { "filePath", "x" } }, "throw"));
    h.wait_for(2);
    dispatcher.invoke(h.call("sys_info", Json::object(), "throw-other"));
    h.wait_for(3);
    dispatcher.invoke(h.call("fs_get_recents", Json::object(), "latin1"));
    ASSERT_TRUE(h.wait_for(4));
    EXPECT_EQ(h.replies[0].second.payload, "Fichier introuvable.");
    EXPECT_FALSE(h.replies[0].second.ok);
    EXPECT_TRUE(h.replies[1].second.payload.starts_with("task "));
    EXPECT_TRUE(h.replies[1].second.payload.ends_with(" panicked with message \"boom\"")) << h.replies[1].second.payload;
    EXPECT_TRUE(h.replies[2].second.payload.ends_with(" panicked")) << h.replies[2].second.payload;
    EXPECT_TRUE(h.replies[3].second.ok);
    EXPECT_EQ(h.replies[3].second.payload, "\"caf\xEF\xBF\xBD\"");
}

// Depths of 129 and 100,000 are refused with the same text, while exactly 128 is accepted, so the
// limit is 128 levels. nested_deeper_than counts each object and array as one level.
// {"a":[{"b":[1]}]} is object, array, object, array: four levels, so it is deeper than 3 but not
// deeper than 4.
TEST(ArgumentCheck, ValuesNestedDeeperThanTheStoreReadsAreRefusedWithoutRecursion)
{
    // Parsed without recursion; checking, and refusing, must not recurse either: copying or writing
    // a value 100,000 levels deep would exhaust the stack.
    auto const nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto const store_get = COMMANDS[*find_command("store_get")];
    for (std::size_t const depth : { std::size_t { 129 }, std::size_t { 100'000 } }) {
        SCOPED_TRACE(depth);
        auto const args = Json::parse(R"({"key":"k","fallback":)" + nested(depth) + "}");
        auto const refused = check_arguments(store_get, args, false);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->text, "invalid args `fallback` for command `store_get`: nested more than 128 levels deep");
    }
    EXPECT_FALSE(check_arguments(store_get, Json::parse(R"({"key":"k","fallback":)" + nested(128) + "}"), false));
    EXPECT_FALSE(nested_deeper_than(Json::parse(R"({"a":[{"b":[1]}],"c":2})"), 4));
    EXPECT_TRUE(nested_deeper_than(Json::parse(R"({"a":[{"b":[1]}],"c":2})"), 3));
}
