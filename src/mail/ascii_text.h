// The ASCII helpers the mail code uses unqualified, for the protocol words of IMAP (which compare
// letters A to Z without regard to case and leave every other byte as it is).
#pragma once

#include "core/ascii_text.h"

#include <string_view>

namespace vone::mail {

using core::ascii_lower;
using core::ascii_upper;
using core::is_ascii_space;
using core::trim_ascii;

inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace vone::mail
