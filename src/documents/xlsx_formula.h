// Formulas as the sheets view accepts them (French or English function names, ";" or "," between
// arguments, VRAI and FAUX) turned into the spelling that spreadsheet files carry, so that other
// programs compute a saved workbook instead of showing #NAME?.
#pragma once

#include <string>
#include <string_view>

namespace vone::docs {

// The formula without its leading "=": function names in their English upper-case form, ";" as ",",
// VRAI and FAUX as TRUE and FALSE, "==" as "=" and "!=" as "<>". Text between double quotes and names
// that are not functions (cell references, sheet names) stay as typed.
std::string spreadsheet_formula(std::string_view typed);

} // namespace vone::docs
