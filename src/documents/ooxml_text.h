// Text helpers shared by the office package readers and writers: escaping, the characters XML 1.0
// refuses, and words.
#pragma once

#include "core/ascii_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::docs {

// Replaces "&", "<", ">" and the double quote by their entities, in that order; the apostrophe stays.
// The DOCX reader uses it for its HTML and the writers for their XML, so both names mean one function.
std::string ooxml_escape_xml(std::string_view text);
inline std::string html_escape_text(std::string_view text) { return ooxml_escape_xml(text); }

// The text without the characters XML 1.0 does not allow (U+0000 to U+0008, U+000B, U+000C,
// U+000E to U+001F, U+FFFE, U+FFFF). Invalid UTF-8 sequences become U+FFFD first.
std::string drop_forbidden_xml_chars(std::string_view text);

// What the writers put into XML: the allowed characters, escaped.
std::string xml_text(std::string_view text);

// A font name made safe inside a single-quoted CSS string: "'" becomes "\27 " and "\" becomes "\5c ".
std::string css_string_escape(std::string_view text);

// The number of maximal runs of characters that are not Unicode white space.
std::uint64_t count_words(std::string_view text);

// The readers and writers compare and write ASCII case through core's helpers.
using core::ascii_lower;
using core::ascii_upper;

} // namespace vone::docs
