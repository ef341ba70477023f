/*
 * Rewrites a typed formula into the spelling that files use, in a single left-to-right pass.
 * Quoted runs are copied as they stand. Each name is read whole and looked at together with the
 * character after it, to decide whether it is a call, a sheet prefix or a plain word. Argument
 * separators and two comparison operators are replaced. FUNCTION_NAMES is searched linearly after
 * the name has been upper-cased.
 */
#include "xlsx_formula.h"

#include "core/ascii_text.h"

#include <array>
#include <utility>

namespace vone::docs {

namespace {

using core::ascii_upper;

// The engine's French names (and AVG, its own) with the name the file formats know.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> FUNCTION_NAMES { {
    { "ARRONDI", "ROUND" },
    { "AUJOURDHUI", "TODAY" },
    { "AVG", "AVERAGE" },
    { "CONCATENER", "CONCAT" },
    { "ECARTYPE", "STDEV" },
    { "ENT", "INT" },
    { "ET", "AND" },
    { "MAINTENANT", "NOW" },
    { "MAJUSCULE", "UPPER" },
    { "MEDIANE", "MEDIAN" },
    { "MINUSCULE", "LOWER" },
    { "MOYENNE", "AVERAGE" },
    { "NB", "COUNT" },
    { "NB.SI", "COUNTIF" },
    { "NBCAR", "LEN" },
    { "NBVAL", "COUNTA" },
    { "OU", "OR" },
    { "PRODUIT", "PRODUCT" },
    { "PUISSANCE", "POWER" },
    { "RACINE", "SQRT" },
    { "SI", "IF" },
    { "SOMME", "SUM" },
    { "SOMME.SI", "SUMIF" },
} };

// "$" counts as a name start, so "$A$1" is read as a single name and copied unchanged.
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$' || c == '_'; }
// "." counts as part of a name, so "NB.SI" and "SOMME.SI" are each looked up as a whole.
bool is_name_part(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '.'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view english_function(std::string const& upper)
{
    for (auto const& [french, english] : FUNCTION_NAMES)
        if (french == upper)
            return english;
    return {};
}

} // namespace

std::string spreadsheet_formula(std::string_view typed)
{
    std::string out;
    out.reserve(typed.size());
    std::size_t i = 0;
    while (i < typed.size()) {
        char const c = typed[i];
        if (c == '"' || c == '\'') {
            // Text, or a quoted sheet name: copied as it stands up to its closing quote.
            auto const end = typed.find(c, i + 1);
            auto const stop = end == std::string_view::npos ? typed.size() : end + 1;
            out.append(typed.substr(i, stop - i));
            i = stop;
        } else if (is_name_start(c)) {
            std::size_t end = i;
            while (end < typed.size() && is_name_part(typed[end]))
                ++end;
            auto const name = typed.substr(i, end - i);
            std::size_t next = end;
            // Spaces between a name and "(" still make it a call: "SOMME (A1)" becomes "SUM (A1)",
            // and the space is copied later.
            while (next < typed.size() && is_space(typed[next]))
                ++next;
            bool const call = next < typed.size() && typed[next] == '(';
            // A name counts as a sheet prefix only when "!" follows it directly.
            bool const sheet = end < typed.size() && typed[end] == '!';
            auto const upper = ascii_upper(name);
            // A name is translated only when it is called, so "SI" on its own stays "SI"; "VRAI"
            // becomes "TRUE" only if it is neither called nor a sheet prefix, so "VRAI!A1" keeps
            // the sheet name.
            if (call && !english_function(upper).empty())
                out.append(english_function(upper));
            else if (!call && !sheet && upper == "VRAI")
                out.append("TRUE");
            else if (!call && !sheet && upper == "FAUX")
                out.append("FALSE");
            else
                out.append(name);
            i = end;
        } else if (c == ';') {
            // A "," that was typed passes through the final branch unchanged, so both separators
            // end up as ",".
            out += ',';
            ++i;
        } else if ((c == '=' || c == '!') && i + 1 < typed.size() && typed[i + 1] == '=') {
            out.append(c == '=' ? "=" : "<>");
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace vone::docs
