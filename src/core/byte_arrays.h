// Reading command arguments whose byte arguments are long JSON arrays of numbers without building one
// JSON node per byte: such an array becomes one binary value, a byte per element.
#pragma once

#include "command_table.h"
#include "json_decode.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vone::core {

// Where the arguments object sits in the text: the whole text (a page's call), or the member "args"
// of the whole text (a line of the command runner).
enum class ArgsAt { Root, ArgsMember };

// Parses JSON text as Json::parse does, except that an array holding only integers 0..255 that is a
// direct member of the arguments object is kept as one binary value. Any other array, even one that
// starts with byte values, is parsed as usual, so a bad element is reported as before. Returns a
// discarded value when the text is not JSON.
Json parse_with_byte_arrays(std::string_view text, ArgsAt where);

// Bytes that reached the program as bytes (a body of the page's byte path), not as an array of numbers:
// such a value may also stand for a Base64 argument, whose text would only have carried these bytes.
Json received_bytes(std::vector<std::uint8_t> bytes);

// Gives the command the arguments in the form its table declares: members kept as binary that are
// not bytes arguments of that command become arrays of numbers again, except received bytes given
// for a Base64 argument.
void restore_byte_arrays(CommandSpec const& spec, Json& args);

} // namespace vone::core
