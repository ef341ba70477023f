// UTF-8 checks and conversions for text that comes from files, paths and the system.
#pragma once

#include <string>
#include <string_view>

namespace vone::core {

bool is_valid_utf8(std::string_view bytes);

// Appends one code point (at most U+10FFFF, the caller's check) as its UTF-8 bytes.
void append_utf8(std::string& out, char32_t code_point);

// Every invalid UTF-8 sequence becomes U+FFFD.
std::string to_lossy_utf8(std::string_view bytes);

// Valid UTF-8 is kept, without the byte-order marks at its very start; anything else is read as
// ISO 8859-1, one character per byte.
std::string decode_text_file(std::string_view bytes);

} // namespace vone::core
