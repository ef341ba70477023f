// The query parameters of a request target, decoded the way browsers and players encode them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vone::core {

// The bytes a percent-encoded text stands for, read left to right: "%" and two hexadecimal digits
// (either case) is that byte, any other "%" stays as it is; with plus_is_blank, "+" is a blank, as in a
// query.
std::string percent_decode(std::string_view text, bool plus_is_blank = false);

// Decodes one query component left to right: "+" is a blank, "%" and two hexadecimal digits (either
// case) is that byte, any other "%" stays as it is. The bytes become text with invalid UTF-8 replaced
// by U+FFFD.
std::string decode_query_component(std::string_view component);

// The decoded value of the first parameter whose raw key equals key byte for byte, in the query after
// the target's first "?". Pieces without "=" are skipped. Nothing when no piece matches.
std::optional<std::string> query_param(std::string_view target, std::string_view key);

} // namespace vone::core
