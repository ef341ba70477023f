// The functions a formula can call (SUM, SOMME, IF, SI, COUNTIF, NB.SI …), with their readings of
// the argument list. No function fails: bad input gives a default or an error value.
#pragma once

#include "calc_engine.h"

#include <string_view>
#include <vector>

namespace vone::docs {

// Calls the function named as written (any letter case) with its arguments in written order;
// an unknown name gives "#NOM?(NAME)" with the name upper-cased.
CalcValue calc_call_function(CalcContext& context, std::string_view name, std::vector<CalcArg> const& args);

// Whether a value meets a COUNTIF/SUMIF criterion such as ">=2", "<>", "abc".
bool calc_criterion_match(CalcValue const& value, std::string_view criterion);

} // namespace vone::docs
