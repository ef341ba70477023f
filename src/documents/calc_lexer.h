// Splits the text of a formula (after its "=") into tokens. Pure: no evaluation happens here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vone::docs {

struct CalcToken {
    enum class Kind { Num, Str, Ident, Op, LParen, RParen, Sep, Colon };

    Kind kind = Kind::Op;
    double number = 0; // Num
    std::string text;  // Str, Ident and Op, as UTF-8

    bool operator==(CalcToken const&) const = default;
};

// Never fails: every character of the formula ends up in a token or is skipped as white space.
std::vector<CalcToken> calc_tokenize(std::string_view formula);

} // namespace vone::docs
