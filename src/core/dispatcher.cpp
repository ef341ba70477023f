/*
 * Checks and runs the commands of the command table. invoke looks a name up, wraps the call in a
 * shared pointer and, by the command's mode, queues run on the serial command thread, on the job
 * pool or on the UI thread. run restores byte arrays, checks every argument with check_arguments
 * and check_value, builds an Invocation over the call's arguments, and turns the body's result or
 * exception into the call's single Reply. The Invocation accessors then read arguments the check
 * has already vouched for, and some of them move their value out rather than copy it.
 */
#include "dispatcher.h"

#include "base64.h"
#include "byte_arrays.h"
#include "fill.h"

#include <future>
#include <limits>
#include <stdexcept>

namespace vone::core {

namespace {

// The largest value of each fixed-width unsigned type; any other type gets the 64-bit maximum,
// which only U64 reaches, since check_value calls this only for the four unsigned types.
std::uint64_t max_of(ArgType type)
{
    switch (type) {
    case ArgType::U8:
        return 255;
    case ArgType::U16:
        return 65535;
    case ArgType::U32:
        return 4294967295ULL;
    default:
        return std::numeric_limits<std::uint64_t>::max();
    }
}

// The type name shown in a range rejection, falling back to u64 just as max_of falls back to the
// 64-bit maximum.
std::string_view unsigned_name(ArgType type)
{
    switch (type) {
    case ArgType::U8:
        return "u8";
    case ArgType::U16:
        return "u16";
    case ArgType::U32:
        return "u32";
    default:
        return "u64";
    }
}

// Checks only the shape of one argument: decoded values are dropped by discard and read again
// later through the Invocation accessors. The returned error text is what check_arguments wraps
// into the rejection.
Result<void> check_value(ArgSpec const& arg, Json const& value)
{
    auto const discard = [](auto&& result) -> Result<void> {
        if (!result)
            return std::move(result).error();
        return {};
    };
    switch (arg.type) {
    case ArgType::Text:
        if (!value.is_string())
            return invalid_type(value, "a string");
        return {};
    case ArgType::Bool:
        if (!value.is_boolean())
            return invalid_type(value, "a boolean");
        return {};
    case ArgType::U8:
    case ArgType::U16:
    case ArgType::U32:
    case ArgType::U64:
        return discard(decode_unsigned(value, max_of(arg.type), unsigned_name(arg.type)));
    case ArgType::Number:
        return discard(decode_number(value));
    case ArgType::TextList:
        if (!value.is_array())
            return invalid_type(value, "a sequence");
        for (auto const& element : value) {
            if (!element.is_string())
                return invalid_type(element, "a string");
        }
        return {};
    case ArgType::Bytes:
        if (value.is_binary()) // read from the text as bytes, or received as bytes
            return {};
        if (!value.is_array())
            return invalid_type(value, "a sequence");
        // Each element must be an integer from 0 to 255: [1, 256] is rejected at its second
        // element with the u8 range text.
        for (auto const& element : value)
            VONE_TRY_VOID(discard(decode_unsigned(element, 255, "u8")));
        return {};
    case ArgType::Base64:
        if (!value.is_string() && !value.is_binary()) // text, or the bytes it would carry received as bytes
            return invalid_type(value, "a string");
        return {};
    case ArgType::Json:
        return {};
    case ArgType::TextMap:
        if (!value.is_object())
            return invalid_type(value, "a map");
        for (auto const& member : value) {
            if (!member.is_string())
                return invalid_type(member, "a string");
        }
        return {};
    case ArgType::Record:
        // A record may arrive as an object or as an array; its fields are not looked at here.
        if (!value.is_object() && !value.is_array())
            return invalid_type(value, fill("struct {}", arg.record));
        return {};
    case ArgType::RecordList:
        if (!value.is_array())
            return invalid_type(value, "a sequence");
        // The elements of a record list are not looked at here.
        return {};
    }
    return {};
}

Error rejection(CommandSpec const& spec, std::string_view key, std::string_view reason)
{
    return argument_rejection(spec.name, key, reason);
}

std::string reply_text(OrderedJson const& value)
{
    // Paths and names from the system may hold bytes that are not UTF-8; they go out as U+FFFD.
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

} // namespace

std::string not_found_text(std::string_view name) { return fill("Command {} not found", name); }

Error argument_rejection(std::string_view command, std::string_view key, std::string_view reason)
{
    return Error { fill("invalid args `{}` for command `{}`: {}", key, command, reason) };
}

std::optional<Error> check_arguments(CommandSpec const& spec, Json const& args, bool raw_body)
{
    for (auto const& arg : spec.args()) {
        // A bytes payload is refused at the first declared argument, so only a command that
        // declares no arguments accepts one.
        if (raw_body)
            return rejection(spec, arg.key,
                fill("command {} expected a value for key {} but the IPC call used a bytes payload", spec.name, arg.key));
        Json const* value = nullptr;
        if (args.is_object()) {
            auto const it = args.find(arg.key);
            if (it != args.end())
                value = &*it;
        }
        // An explicit null counts as absent only for an optional argument; a required key set to
        // null goes on to check_value, where every type but Json refuses it.
        if (!value || (arg.optional && value->is_null())) {
            if (arg.optional)
                continue;
            return rejection(spec, arg.key, fill("command {} missing required key {}", spec.name, arg.key));
        }
        // Nothing below may copy, convert or write a value nested without bound: those steps recurse
        // once per level, and the store could not read such a value back.
        if (nested_deeper_than(*value, MAX_JSON_DEPTH))
            return rejection(spec, arg.key, too_deep_reason());
        if (auto checked = check_value(arg, *value); !checked)
            return rejection(spec, arg.key, checked.error().text);
    }
    return std::nullopt;
}

// Holds references only: the spec, the arguments and the context must outlive the Invocation, as
// they do in run, where the shared pointer keeps the call alive.
Invocation::Invocation(CommandSpec const& spec, Json& args, CallContext const& context)
    : m_spec(spec)
    , m_args(args)
    , m_context(context)
{
}

Json const* Invocation::find(std::string_view key) const
{
    if (!m_args.is_object())
        return nullptr;
    auto const it = m_args.find(key);
    // An explicit null is treated as absent, matching check_arguments, which skips optional nulls;
    // the optional accessors then return nothing for it.
    if (it == m_args.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The const lookup is reused; the element is reachable as non-const anyway, since m_args is a
// non-const reference.
Json* Invocation::find(std::string_view key) { return const_cast<Json*>(std::as_const(*this).find(key)); }

// Moves the string out of the arguments, so a second read of the same key no longer yields it.
std::string Invocation::text(std::string_view key) { return std::move(find(key)->get_ref<std::string&>()); }

std::optional<std::string> Invocation::optional_text(std::string_view key)
{
    if (auto* value = find(key))
        return std::move(value->get_ref<std::string&>());
    return std::nullopt;
}

bool Invocation::boolean(std::string_view key) const { return find(key)->get<bool>(); }

std::optional<bool> Invocation::optional_boolean(std::string_view key) const
{
    if (auto const* value = find(key))
        return value->get<bool>();
    return std::nullopt;
}

std::uint64_t Invocation::unsigned_integer(std::string_view key) const { return find(key)->get<std::uint64_t>(); }

std::optional<std::uint64_t> Invocation::optional_unsigned(std::string_view key) const
{
    if (auto const* value = find(key))
        return value->get<std::uint64_t>();
    return std::nullopt;
}

double Invocation::number(std::string_view key) const { return find(key)->get<double>(); }

std::optional<double> Invocation::optional_number(std::string_view key) const
{
    if (auto const* value = find(key))
        return value->get<double>();
    return std::nullopt;
}

// value() cannot fail here: every element was checked as a string before the body ran.
std::vector<std::string> Invocation::text_list(std::string_view key) const { return decode_text_list(*find(key)).value(); }

std::vector<std::uint8_t> Invocation::bytes(std::string_view key)
{
    auto* value = find(key);
    // A payload received as bytes is moved out, not copied: it may be as large as a whole recording.
    if (value->is_binary())
        return std::move(static_cast<std::vector<std::uint8_t>&>(value->get_binary()));
    // The array form: every element was already range-checked as a byte by check_value.
    return decode_bytes(*value).value();
}

Result<std::vector<std::uint8_t>> Invocation::base64_bytes(std::string_view key)
{
    auto* value = find(key);
    if (value->is_binary())
        return std::move(static_cast<std::vector<std::uint8_t>&>(value->get_binary()));
    // Text that is not valid Base64 fails only here, inside the body, since check_value accepts
    // any string.
    auto decoded = VONE_TRY(base64_decode(value->get_ref<std::string const&>()));
    return std::vector<std::uint8_t>(decoded.begin(), decoded.end());
}

std::map<std::string, std::string> Invocation::text_map(std::string_view key) const
{
    return decode_text_map(*find(key)).value();
}

// Uses at rather than find, so an explicit null reaches the body as null instead of being treated
// as absent.
Json Invocation::take_json(std::string_view key) { return std::move(m_args.at(std::string(key))); }

// at throws when the key is missing, and run then reports the call as panicked.
Json const& Invocation::member(std::string_view key) const { return m_args.at(std::string(key)); }

Error Invocation::reject(std::string_view key, Error const& reason) const
{
    return rejection(m_spec, key, reason.text);
}

void CommandBindings::bind(std::string_view name, Body body)
{
    auto const index = find_command(name);
    if (!index)
        throw std::logic_error(fill("no command named {} in the table", name));
    // Binding the same name again replaces the earlier body.
    m_bodies[*index] = std::move(body);
}

Body const* CommandBindings::body(std::size_t index) const
{
    // An index past the table and a name never bound both give nullptr, which invoke treats as an
    // unknown command.
    if (index >= m_bodies.size() || !m_bodies[index])
        return nullptr;
    return &m_bodies[index];
}

std::vector<std::string_view> CommandBindings::bound_names() const
{
    std::vector<std::string_view> names;
    // The names come out in table order.
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i) {
        if (m_bodies[i])
            names.push_back(COMMANDS[i].name);
    }
    return names;
}

Dispatcher::Dispatcher(CommandBindings bindings, UiPoster post_to_ui)
    : m_bindings(std::move(bindings))
    , m_post_to_ui(std::move(post_to_ui))
    , m_pool(std::make_unique<JobPool>())
    , m_command_thread(std::make_unique<SerialQueue>())
{
}

Dispatcher::~Dispatcher()
{
    // The command thread ends first, then the pool, while the bindings and the UI poster that
    // their jobs reach through this still exist.
    m_command_thread.reset();
    m_pool.reset();
}

void Dispatcher::run(std::size_t index, CommandCall& call, std::uint64_t task)
{
    auto const& spec = COMMANDS[index];
    // Done before the check, so the check and the body see the same arguments.
    restore_byte_arrays(spec, call.args);
    // A refused call replies here once and never reaches the body.
    if (auto refused = check_arguments(spec, call.args, call.raw_body)) {
        call.reply(Reply { false, std::move(refused->text) });
        return;
    }
    Reply reply;
    // Every outcome, whether a value, an error or an exception, becomes the one reply sent at the
    // end; a throw with message x in task 7 reads: task 7 panicked with message "x".
    try {
        Invocation invocation(spec, call.args, call.context);
        auto result = (*m_bindings.body(index))(invocation);
        if (result)
            reply = Reply { true, reply_text(result.value()) };
        else
            reply = Reply { false, std::move(result).error().text };
    } catch (std::exception const& failure) {
        reply = Reply { false, fill("task {} panicked with message \"{}\"", task, failure.what()) };
    } catch (...) {
        reply = Reply { false, fill("task {} panicked", task) };
    }
    call.reply(std::move(reply));
}

bool Dispatcher::invoke(CommandCall call)
{
    auto const index = find_command(call.name);
    // Unknown or unbound: nothing is replied here, and the caller answers instead.
    if (!index || !m_bindings.body(*index))
        return false;
    // fetch_add returns the value before the increment, so the first call is task 1; the number
    // only names the task in panic texts.
    auto const task = m_next_task.fetch_add(1);
    // The call is shared by the closures below: std::function needs copyable callables.
    auto shared = std::make_shared<CommandCall>(std::move(call));
    auto const i = *index;
    // Sync calls run one after another in arrival order; Async calls run on the pool with no order
    // among them; Window calls go straight to the UI thread, so they are not ordered with Sync or
    // SyncUi calls.
    switch (COMMANDS[i].mode) {
    case Mode::Sync:
        m_command_thread->submit([this, i, shared, task] { run(i, *shared, task); });
        break;
    case Mode::SyncUi:
        // Keeps its place in the call order: the command thread waits while the UI thread runs it.
        m_command_thread->submit([this, i, shared, task] {
            // The promise lives on the command thread's stack and is captured by reference;
            // waiting on its future keeps it alive until the UI closure has set it.
            std::promise<void> done;
            auto finished = done.get_future();
            m_post_to_ui([this, i, shared, task, &done] {
                run(i, *shared, task);
                done.set_value();
            });
            finished.wait();
        });
        break;
    case Mode::Async:
        m_pool->submit([this, i, shared, task] { run(i, *shared, task); });
        break;
    case Mode::Window:
        m_post_to_ui([this, i, shared, task] { run(i, *shared, task); });
        break;
    }
    return true;
}

} // namespace vone::core
