// The door between the pages and the back end: finds a command by name, checks its arguments
// against the command table, runs its body on the right thread and sends exactly one reply.
#pragma once

#include "command_table.h"
#include "job_pool.h"
#include "json_decode.h"
#include "result.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::core {

// What a page receives: on success the reply value as JSON text, on failure the error text itself.
struct Reply {
    bool ok = false;
    std::string payload;
};

using ReplyFn = std::function<void(Reply)>;

// Where a call came from. The desktop layer fills it; the command runner leaves it empty.
struct CallContext {
    std::string window_label;
};

struct CommandCall {
    std::string name;
    Json args = Json::object();
    bool raw_body = false; // the page sent bytes instead of a JSON object
    CallContext context;
    ReplyFn reply;         // called exactly once, from any thread
};

using CommandResult = Result<OrderedJson>;

// A component's outcome as a command's reply: its value written as JSON, or its error text as it is.
template <typename T>
CommandResult reply(Result<T> result)
{
    if (!result)
        return std::move(result).error();
    return OrderedJson(std::move(result).value());
}

// An action with no value of its own answers true once it has succeeded.
inline CommandResult reply(Result<void> result)
{
    if (!result)
        return std::move(result).error();
    return OrderedJson(true);
}

// The decoded arguments of one call, handed to a command body. Scalar arguments were checked by the
// dispatcher before the body runs, so their accessors cannot fail; records are decoded by their owner
// with a RecordReader, and a failure there is turned into the call's rejection with reject().
class Invocation {
public:
    Invocation(CommandSpec const& spec, Json& args, CallContext const& context);

    std::string_view command() const { return m_spec.name; }
    CallContext const& context() const { return m_context; }

    std::string text(std::string_view key);
    std::optional<std::string> optional_text(std::string_view key);
    bool boolean(std::string_view key) const;
    std::optional<bool> optional_boolean(std::string_view key) const;
    std::uint64_t unsigned_integer(std::string_view key) const;
    std::optional<std::uint64_t> optional_unsigned(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<double> optional_number(std::string_view key) const;
    std::vector<std::string> text_list(std::string_view key) const;
    std::vector<std::uint8_t> bytes(std::string_view key);
    // A Base64 argument's bytes: its text decoded, or the bytes themselves when they arrived as bytes.
    Result<std::vector<std::uint8_t>> base64_bytes(std::string_view key);
    std::map<std::string, std::string> text_map(std::string_view key) const;
    Json take_json(std::string_view key);
    Json const& member(std::string_view key) const; // a record or list of records, undecoded

    // "invalid args `{key}` for command `{command}`: {reason}"
    Error reject(std::string_view key, Error const& reason) const;

private:
    Json const* find(std::string_view key) const;
    Json* find(std::string_view key);

    CommandSpec const& m_spec;
    Json& m_args;
    CallContext const& m_context;
};

using Body = std::function<CommandResult(Invocation&)>;

// The bodies that exist so far, by command. A command without a body answers like an unknown name.
class CommandBindings {
public:
    // Binding a name that is not in the table is a programming error and throws std::logic_error.
    void bind(std::string_view name, Body body);
    Body const* body(std::size_t index) const;
    std::vector<std::string_view> bound_names() const;

private:
    std::array<Body, COMMAND_COUNT> m_bodies {};
};

// Checks every argument of a call in table order, the way the table declares them. Returns the first
// rejection text, or nothing when the body may run.
std::optional<Error> check_arguments(CommandSpec const& spec, Json const& args, bool raw_body);

class Dispatcher {
public:
    using UiPoster = std::function<void(std::function<void()>)>;

    // post_to_ui runs a function later on the UI thread (the toolkit's main loop).
    Dispatcher(CommandBindings bindings, UiPoster post_to_ui);
    Dispatcher(Dispatcher const&) = delete;
    Dispatcher& operator=(Dispatcher const&) = delete;
    ~Dispatcher();

    // Takes the call. Returns false, without replying, when no command of that name has a body: the
    // bridge then rejects the call with "Command {name} not found".
    bool invoke(CommandCall call);

    CommandBindings const& bindings() const { return m_bindings; }

private:
    void run(std::size_t index, CommandCall& call, std::uint64_t task);

    CommandBindings m_bindings;
    UiPoster m_post_to_ui;
    std::atomic<std::uint64_t> m_next_task { 1 };
    // Declared last so that both are stopped and joined before the bindings go.
    std::unique_ptr<JobPool> m_pool;
    std::unique_ptr<SerialQueue> m_command_thread;
};

std::string not_found_text(std::string_view name); // "Command {name} not found"

// "invalid args `{key}` for command `{command}`: {reason}"
Error argument_rejection(std::string_view command, std::string_view key, std::string_view reason);

} // namespace vone::core
