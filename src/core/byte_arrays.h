// Reading command arguments whose byte arguments are long JSON arrays of numbers without building one
// JSON node per byte: such an array becomes one binary value, a byte per element.
#pragma once

#include "command_table.h"
#include "json_decode.h"

#include <string_view>

namespace vone::core {

// Where the arguments object sits in the text: the whole text (a page's call), or the member "args"
// of the whole text (a line of the command runner).
enum class ArgsAt { Root, ArgsMember };

// Parses JSON text as Json::parse does, except that an array holding only integers 0..255 that is a
// direct member of the arguments object is kept as one binary value. Any other array, even one that
// starts with byte values, is parsed as usual, so a bad element is reported as before. Returns a
// discarded value when the text is not JSON.
Json parse_with_byte_arrays(std::string_view text, ArgsAt where);

// Gives the command the arguments in the form its table declares: members kept as binary that are
// not bytes arguments of that command become arrays of numbers again.
void restore_byte_arrays(CommandSpec const& spec, Json& args);

} // namespace vone::core
