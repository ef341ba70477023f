// The full Unicode lower-case form of names, the key by which folder listings sort them.
#pragma once

#include <string>
#include <string_view>

namespace vone::core {

// The full Unicode lower-case form of a UTF-8 text (final sigma included), compared byte by byte
// when listings sort names. Invalid sequences are replaced by U+FFFD first.
std::string unicode_lower(std::string_view text);

} // namespace vone::core
