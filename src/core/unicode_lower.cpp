/*
 * Lower-cases a UTF-8 text with ICU's full case mapping and no locale, after invalid sequences are
 * replaced. When ICU cannot open a case map or fails, it falls back to ASCII-only lowering.
 */
#include "unicode_lower.h"

#include "ascii_text.h"

#include "c_handle.h"
#include "path_parts.h"
#include "text_encoding.h"

#include <unicode/ucasemap.h>

namespace vone::core {

namespace {

using CaseMapPtr = CHandle<UCaseMap, ucasemap_close>;

} // namespace

std::string unicode_lower(std::string_view text)
{
    std::string const source = to_lossy_utf8(text);
    UErrorCode status = U_ZERO_ERROR;
    CaseMapPtr map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status) || !map)
        return ascii_lower(source);
    // Lower-casing can lengthen a text (İ becomes two characters), so the buffer grows on demand.
    for (std::size_t capacity = source.size() + 16;; capacity *= 2) {
        std::string out(capacity, '\0');
        status = U_ZERO_ERROR;
        auto const length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
            source.data(), static_cast<int32_t>(source.size()), &status);
        // The buffer doubles until the limit of eight bytes per source byte plus 64. For a 10-byte
        // source the limit is 144, so tries use 26, 52, 104 and 208, and an overflow at 208 ends
        // in ascii_lower.
        if (status == U_BUFFER_OVERFLOW_ERROR && capacity < source.size() * 8 + 64)
            continue;
        if (U_FAILURE(status))
            return ascii_lower(source);
        // length is the byte count ICU wrote, so this cuts the unused zero-filled tail.
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
}

} // namespace vone::core
