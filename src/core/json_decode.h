// Typed reading of JSON values with the rejection reasons the pages receive
// ("invalid type: string \"5\", expected u32", "missing field `id`" ...).
#pragma once

#include "result.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::core {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// How a reason names a value it was given: "string \"5\"", "integer `-1`", "floating point `5.0`",
// "boolean `true`", "null", "map", "sequence".
std::string describe_json_value(Json const& value);

// How deep the store and the command arguments may nest arrays and objects: the store reads no deeper
// document back, and values within this depth can be copied and written without exhausting the stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 128;

// Whether arrays and objects nest in the value more than max_depth levels deep ([] is one level, a
// scalar none). Counted without recursion, so any value parsed from text can be checked.
bool nested_deeper_than(Json const& value, std::size_t max_depth);

// "nested more than 128 levels deep"
std::string too_deep_reason();

Error invalid_type(Json const& value, std::string_view expected);
Error invalid_value(Json const& value, std::string_view expected);

Result<std::string> decode_text(Json const& value);
Result<bool> decode_bool(Json const& value);
// max is the type's range (255, 65535, ...); expected names the type ("u8", "u32" ...).
Result<std::uint64_t> decode_unsigned(Json const& value, std::uint64_t max, std::string_view expected);
Result<double> decode_number(Json const& value);
Result<std::vector<std::string>> decode_text_list(Json const& value);
Result<std::vector<std::uint8_t>> decode_bytes(Json const& value);
Result<std::map<std::string, std::string>> decode_text_map(Json const& value);

// Reads one record given as an object (keys matched exactly, unknown keys skipped) or as an array of
// its fields in declared order. Each accessor returns the field's value or the reason it cannot be had.
class RecordReader {
public:
    // fields: every field of the record in declared order (for the array form).
    RecordReader(Json const& value, std::string_view record_name, std::initializer_list<std::string_view> fields);

    // The form check: an object, or an array with at least as many elements as required fields.
    Result<void> check_form(std::size_t required_fields) const;

    Result<std::string> text(std::string_view field) const;
    Result<bool> boolean(std::string_view field) const;
    Result<std::uint64_t> unsigned_integer(std::string_view field, std::uint64_t max, std::string_view expected) const;
    Result<double> number(std::string_view field) const;

    // Optional fields: missing or null is std::nullopt; a present value of the wrong type is an error.
    Result<std::optional<std::string>> optional_text(std::string_view field) const;
    Result<std::optional<bool>> optional_boolean(std::string_view field) const;
    Result<std::optional<std::uint64_t>> optional_unsigned(std::string_view field, std::uint64_t max, std::string_view expected) const;
    Result<std::optional<double>> optional_number(std::string_view field) const;

    // The raw member, or nullptr when it is missing (null is returned as a null value).
    Json const* find(std::string_view field) const;
    Result<Json const*> require(std::string_view field) const;

private:
    Json const& m_value;
    std::string_view m_record_name;
    std::vector<std::string_view> m_fields;
};

} // namespace vone::core
