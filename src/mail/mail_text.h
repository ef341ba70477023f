// Text shaping of the message records: the list snippet, and the two renderings between HTML and
// plain text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vone::mail {

// The words of the text (split at Unicode White_Space) joined by single spaces, cut after max_chars Unicode scalar values.
std::string collapsed_prefix(std::string_view text, std::size_t max_chars);

// The text with every block from the opening marker to the next closing marker removed. Markers are
// given in lower case and match in any letter case; a block that is never closed runs to the end.
std::string html_strip_blocks(std::string_view text, std::string_view open, std::string_view close);

// The readable text of an HTML body: style, script and head blocks and comments removed, tags dropped
// (a few block tags become line breaks), common character references resolved, blank lines removed.
std::string html_to_plain_text(std::string_view html);

// A plain-text body shown as HTML: "&", "<", ">" and the double quote escaped, each line break a <br>.
std::string plain_text_to_html(std::string_view text);

} // namespace vone::mail
