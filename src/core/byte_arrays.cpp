#include "byte_arrays.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vone::core {

namespace {

// The binary subtype that marks received bytes; arrays of numbers read from JSON text carry none.
constexpr std::uint8_t RECEIVED_SUBTYPE = 1;

bool keeps_binary(CommandSpec const& spec, std::string const& key, Json const& value)
{
    for (auto const& arg : spec.args()) {
        if (arg.key != key)
            continue;
        if (arg.type == ArgType::Bytes)
            return true;
        auto const& binary = value.get_binary();
        return arg.type == ArgType::Base64 && binary.has_subtype() && binary.subtype() == RECEIVED_SUBTYPE;
    }
    return false;
}

// Forwards every event to nlohmann's own tree builder, but collects the elements of an array at the
// arguments' member level into a byte vector while they all are byte values. The first element that
// is not one replays what was collected to the tree builder, which then goes on as usual.
class ByteArraySax {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

    ByteArraySax(Json& result, ArgsAt where)
        : m_dom(result, false)
        , m_where(where)
    {
    }

    bool null() { return spill() && m_dom.null(); }
    bool boolean(bool value) { return spill() && m_dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return spill() && m_dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        if (m_collecting && value <= 255) {
            m_bytes.push_back(static_cast<std::uint8_t>(value));
            return true;
        }
        return spill() && m_dom.number_unsigned(value);
    }
    bool number_float(Json::number_float_t value, Json::string_t const& text)
    {
        return spill() && m_dom.number_float(value, text);
    }
    bool string(Json::string_t& value) { return spill() && m_dom.string(value); }
    bool binary(Json::binary_t& value) { return spill() && m_dom.binary(value); }

    bool start_object(std::size_t size)
    {
        if (!spill())
            return false;
        m_frames.push_back(Frame { true, {} });
        return m_dom.start_object(size);
    }
    bool key(Json::string_t& value)
    {
        if (!m_frames.empty())
            m_frames.back().key = value;
        return m_dom.key(value);
    }
    bool end_object()
    {
        m_frames.pop_back();
        return m_dom.end_object();
    }
    bool start_array(std::size_t size)
    {
        if (!spill())
            return false;
        if (at_argument_member()) {
            m_collecting = true;
            m_bytes.clear();
            m_frames.push_back(Frame { false, {} });
            return true;
        }
        m_frames.push_back(Frame { false, {} });
        return m_dom.start_array(size);
    }
    bool end_array()
    {
        m_frames.pop_back();
        if (m_collecting) {
            m_collecting = false;
            Json::binary_t bytes(std::move(m_bytes));
            m_bytes = {};
            return m_dom.binary(bytes);
        }
        return m_dom.end_array();
    }

    bool parse_error(std::size_t position, std::string const& token, nlohmann::detail::exception const& error)
    {
        return m_dom.parse_error(position, token, error);
    }

private:
    struct Frame {
        bool is_object;
        std::string key;
    };

    bool at_argument_member() const
    {
        if (m_where == ArgsAt::Root)
            return m_frames.size() == 1 && m_frames[0].is_object;
        return m_frames.size() == 2 && m_frames[0].is_object && m_frames[0].key == "args" && m_frames[1].is_object;
    }

    // Called before any event other than a byte value: an array being collected turns out not to be
    // one of bytes, so the tree builder receives it as it was written.
    bool spill()
    {
        if (!m_collecting)
            return true;
        m_collecting = false;
        if (!m_dom.start_array(m_bytes.size()))
            return false;
        for (auto const byte : m_bytes) {
            if (!m_dom.number_unsigned(byte))
                return false;
        }
        m_bytes = {};
        return true;
    }

    Dom m_dom;
    ArgsAt m_where;
    std::vector<Frame> m_frames;
    std::vector<std::uint8_t> m_bytes;
    bool m_collecting = false;
};

} // namespace

Json parse_with_byte_arrays(std::string_view text, ArgsAt where)
{
    Json result;
    ByteArraySax sax(result, where);
    if (!Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, false))
        return Json(Json::value_t::discarded);
    return result;
}

Json received_bytes(std::vector<std::uint8_t> bytes)
{
    return Json::binary(std::move(bytes), RECEIVED_SUBTYPE);
}

void restore_byte_arrays(CommandSpec const& spec, Json& args)
{
    if (!args.is_object())
        return;
    for (auto& [key, value] : args.items()) {
        if (!value.is_binary())
            continue;
        if (keeps_binary(spec, key, value))
            continue;
        Json numbers = Json::array();
        for (auto const byte : value.get_binary())
            numbers.push_back(byte);
        value = std::move(numbers);
    }
}

} // namespace vone::core
