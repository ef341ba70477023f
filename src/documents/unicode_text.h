// Unicode helpers for names typed by people: white space as Unicode defines it, and code points.
#pragma once

#include <string>
#include <string_view>

namespace vone::docs {

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// The code points of a UTF-8 text; every invalid sequence counts as one U+FFFD.
std::u32string utf8_code_points(std::string_view text);

// The text without its leading and trailing white space (White_Space property). Invalid UTF-8
// sequences are replaced by U+FFFD first, so the result is always valid UTF-8.
std::string trim_white_space(std::string_view text);

} // namespace vone::docs
