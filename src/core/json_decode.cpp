/*
 * Turns JSON values into typed results, each failure carrying a reason that names the value given
 * and the type expected. The free decoders check a value's JSON kind and, for unsigned integers,
 * its range. RecordReader applies them to a record's fields, finding each field by key in an
 * object or by declared position in an array. describe_json_value and format_float build the value
 * part of every reason, and nested_deeper_than measures nesting without recursion.
 */
#include "json_decode.h"

#include "fill.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vone::core {

namespace {

std::string format_float(double value)
{
    // 64 bytes holds any %g rendering of up to 17 significant digits, sign and exponent included.
    char buffer[64];
    // The shortest text that reads back to the same value, with ".0" kept on whole numbers so that a
    // float never reads like an integer in a reason.
    for (int precision = 1; precision <= 17; ++precision) {
        // Tries 1, 2, … 17 significant digits and stops at the first that reads back exactly; 17
        // always suffices for a finite double. For example, 0.1 stops at precision 1 and 5.0 stops
        // at "5", while NaN never compares equal and so runs through to 17.
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    std::string text = buffer;
    // 5.0 prints as "5" and becomes "5.0", while "1e+20" keeps its form because of the 'e'; inf
    // and nan get no suffix.
    if (std::isfinite(value) && text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::string describe_json_value(Json const& value)
{
    // Each JSON kind maps to the noun used in reasons; integers and floats keep their value in
    // backticks, and strings are dumped again as quoted JSON.
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string:
        // Dumping the string as a JSON value adds quotes and escapes, replaces invalid UTF-8 bytes
        // instead of throwing, and leaves non-ASCII text as it is (ensure_ascii false).
        return "string " + Json(value.get_ref<std::string const&>()).dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
        return "sequence";
    case Json::value_t::object:
        return "map";
    case Json::value_t::binary:
        return "byte array";
    case Json::value_t::discarded:
        break;
    }
    // Reached only for discarded values, which the switch breaks out of.
    return "unit value";
}

bool nested_deeper_than(Json const& value, std::size_t max_depth)
{
    // An explicit stack of (value, depth) pairs replaces recursion; the top-level value sits at
    // depth 0, and entering an array or object counts as level depth + 1. Example with max_depth
    // 1: [[1]] pushes the inner array at depth 1, which would need level 2, so the result is true.
    std::vector<std::pair<Json const*, std::size_t>> pending { { &value, 0 } };
    while (!pending.empty()) {
        auto const [current, depth] = pending.back();
        pending.pop_back();
        // Scalars add no level, so a bare number is never too deep.
        if (!current->is_structured())
            continue;
        if (depth + 1 > max_depth)
            return true;
        for (auto const& element : *current)
            pending.emplace_back(&element, depth + 1);
    }
    return false;
}

std::string too_deep_reason() { return fill("nested more than {} levels deep", MAX_JSON_DEPTH); }

// invalid_type is for a value of the wrong JSON kind; invalid_value is for the right kind out of
// range, as decode_unsigned uses it.
Error invalid_type(Json const& value, std::string_view expected)
{
    return Error { fill("invalid type: {}, expected {}", describe_json_value(value), expected) };
}

Error invalid_value(Json const& value, std::string_view expected)
{
    return Error { fill("invalid value: {}, expected {}", describe_json_value(value), expected) };
}

Result<std::string> decode_text(Json const& value)
{
    if (!value.is_string())
        return invalid_type(value, "a string");
    return value.get<std::string>();
}

Result<bool> decode_bool(Json const& value)
{
    if (!value.is_boolean())
        return invalid_type(value, "a boolean");
    return value.get<bool>();
}

// Example with max 255 and expected "u8": 300 gives "invalid value: integer `300`, expected u8",
// -1 is also an invalid value, and 5.0 or "5" is an invalid type.
Result<std::uint64_t> decode_unsigned(Json const& value, std::uint64_t max, std::string_view expected)
{
    if (value.is_number_unsigned()) {
        auto const number = value.get<std::uint64_t>();
        if (number > max)
            return invalid_value(value, expected);
        return number;
    }
    if (value.is_number_integer()) // only negative integers are stored signed
        return invalid_value(value, expected);
    return invalid_type(value, expected);
}

Result<double> decode_number(Json const& value)
{
    // Integers are accepted too and are converted to double.
    if (!value.is_number())
        return invalid_type(value, "f64");
    return value.get<double>();
}

Result<std::vector<std::string>> decode_text_list(Json const& value)
{
    if (!value.is_array())
        return invalid_type(value, "a sequence");
    std::vector<std::string> out;
    out.reserve(value.size());
    // The first element that is not a string ends the decode with its error; no partial list is
    // returned.
    for (auto const& element : value)
        out.push_back(VONE_TRY(decode_text(element)));
    return out;
}

Result<std::vector<std::uint8_t>> decode_bytes(Json const& value)
{
    // A binary value is copied whole, while an array is read element by element, each within
    // 0..255, so [1, 256] fails on 256 with expected u8.
    if (value.is_binary())
        return static_cast<std::vector<std::uint8_t> const&>(value.get_binary());
    if (!value.is_array())
        return invalid_type(value, "a sequence");
    std::vector<std::uint8_t> out;
    out.reserve(value.size());
    for (auto const& element : value)
        out.push_back(static_cast<std::uint8_t>(VONE_TRY(decode_unsigned(element, 255, "u8"))));
    return out;
}

Result<std::map<std::string, std::string>> decode_text_map(Json const& value)
{
    if (!value.is_object())
        return invalid_type(value, "a map");
    std::map<std::string, std::string> out;
    // Object keys are already unique, so each emplace inserts; the first non-string member returns
    // its error.
    for (auto const& [key, member] : value.items())
        out.emplace(key, VONE_TRY(decode_text(member)));
    return out;
}

// m_value is kept as a reference and the record and field names as string_views, so the Json and
// the texts they view must outlive the reader.
RecordReader::RecordReader(Json const& value, std::string_view record_name, std::initializer_list<std::string_view> fields)
    : m_value(value)
    , m_record_name(record_name)
    , m_fields(fields)
{
}

// Only the shape is checked here; missing object members are reported later, by the accessor that
// asks for them. Example with fields id, name, size and required_fields 2: [1] fails with
// "expected struct … with 3 elements", [1, 2] and [1, 2, 3] pass, and [1, 2, 3, 4] fails as too
// long.
Result<void> RecordReader::check_form(std::size_t required_fields) const
{
    if (m_value.is_object())
        return {};
    if (m_value.is_array()) {
        if (m_value.size() < required_fields)
            return Error { fill("invalid length {}, expected struct {} with {} elements", m_value.size(), m_record_name,
                m_fields.size()) };
        if (m_value.size() > m_fields.size())
            return Error { fill("invalid length {}, expected fewer elements in array", m_value.size()) };
        return {};
    }
    return invalid_type(m_value, fill("struct {}", m_record_name));
}

Json const* RecordReader::find(std::string_view field) const
{
    // In object form the key must match exactly, and a null member is returned rather than treated
    // as missing.
    if (m_value.is_object()) {
        auto const it = m_value.find(field);
        return it == m_value.end() ? nullptr : &*it;
    }
    if (m_value.is_array()) {
        // In array form a field's position in the declared list is its index, and a field past the
        // end of a shorter array counts as missing, which lets trailing optional fields be left
        // out.
        for (std::size_t i = 0; i < m_fields.size() && i < m_value.size(); ++i) {
            if (m_fields[i] == field)
                return &m_value[i];
        }
    }
    return nullptr;
}

Result<Json const*> RecordReader::require(std::string_view field) const
{
    // A present null passes here, so a required field holding null fails in the decoder as an
    // invalid type rather than as missing.
    if (auto const* member = find(field))
        return member;
    return Error { fill("missing field `{}`", field) };
}

Result<std::string> RecordReader::text(std::string_view field) const { return decode_text(*VONE_TRY(require(field))); }

Result<bool> RecordReader::boolean(std::string_view field) const { return decode_bool(*VONE_TRY(require(field))); }

Result<std::uint64_t> RecordReader::unsigned_integer(std::string_view field, std::uint64_t max, std::string_view expected) const
{
    return decode_unsigned(*VONE_TRY(require(field)), max, expected);
}

Result<double> RecordReader::number(std::string_view field) const { return decode_number(*VONE_TRY(require(field))); }

namespace {

template <typename T, typename Decode>
Result<std::optional<T>> optional_member(Json const* member, Decode decode)
{
    // Missing and null both give an empty optional; any other value must decode, and its error is
    // passed through unchanged.
    if (!member || member->is_null())
        return std::optional<T> {};
    auto decoded = decode(*member);
    if (!decoded)
        return std::move(decoded).error();
    return std::optional<T> { std::move(decoded).value() };
}

} // namespace

Result<std::optional<std::string>> RecordReader::optional_text(std::string_view field) const
{
    return optional_member<std::string>(find(field), decode_text);
}

Result<std::optional<bool>> RecordReader::optional_boolean(std::string_view field) const
{
    return optional_member<bool>(find(field), decode_bool);
}

Result<std::optional<std::uint64_t>> RecordReader::optional_unsigned(std::string_view field, std::uint64_t max, std::string_view expected) const
{
    return optional_member<std::uint64_t>(find(field), [&](Json const& v) { return decode_unsigned(v, max, expected); });
}

Result<std::optional<double>> RecordReader::optional_number(std::string_view field) const
{
    return optional_member<double>(find(field), decode_number);
}

} // namespace vone::core
