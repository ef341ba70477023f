// Base64 with the standard alphabet and "=" padding (RFC 4648), decoded strictly.
#pragma once

#include "result.h"

#include <string>
#include <string_view>

namespace vone::core {

std::string base64_encode(std::string_view bytes);

// Refuses anything but canonical Base64, with the decoder's English messages: "Invalid symbol {}, offset {}.",
// "Invalid input length: {}", "Invalid last symbol {}, offset {}." or "Invalid padding".
Result<std::string> base64_decode(std::string_view text);

} // namespace vone::core
