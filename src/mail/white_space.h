// Unicode White_Space in UTF-8 text: trimming and splitting as the mail texts need them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vone::mail {

// The length of the UTF-8 sequence at the start of text when it encodes a White_Space character,
// else 0.
std::size_t white_space_length(std::string_view text);

// text without leading and trailing White_Space characters.
std::string trim_white_space(std::string_view text);

} // namespace vone::mail
