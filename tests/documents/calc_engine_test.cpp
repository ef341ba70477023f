// The formula engine through its public functions: number syntax, display texts, the grammar and its
// operators, references, ranges, cycles, and the limits that keep odd sheets from exhausting the stack.
#include "documents/calc_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace vone::docs {
namespace {

using Cells = std::map<std::string, std::string>;

std::map<std::string, std::string> shown(CalcSheetResult const& result)
{
    return { result.values.begin(), result.values.end() };
}

// The display text of a formula placed in a cell that nothing refers to, next to the given cells.
std::string show(std::string const& formula, Cells cells = {})
{
    cells["ZZ999"] = formula;
    return shown(calc_evaluate_sheet(cells)).at("ZZ999");
}

TEST(CalcNumberSyntax, AcceptsOnlyThePlainDecimalForms)
{
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        char const* text;
        std::optional<double> expected;
    };
    Case const cases[] = {
        { "5", 5 }, { "5.", 5 }, { ".5", 0.5 }, { "+1.25", 1.25 }, { "-3", -3 }, { "1e5", 1e5 }, { "1E+5", 1e5 },
        { "2.5e-3", 0.0025 }, { "007", 7 }, { "inf", inf }, { "-Infinity", -inf }, { "INF", inf },
        { "1e400", inf }, { "-1e400", -inf }, { "1e99999999999999999999", inf }, { "1e-400", 0 },
        { "0.0000001e-999999", 0 },
        { ".", std::nullopt }, { "", std::nullopt }, { "+", std::nullopt }, { "1e", std::nullopt },
        { "1e+", std::nullopt }, { " 1", std::nullopt }, { "1 ", std::nullopt }, { "1,5", std::nullopt },
        { "0x10", std::nullopt }, { "1 000", std::nullopt }, { "infinit", std::nullopt }, { "nan(1)", std::nullopt },
        { "1.2.3", std::nullopt }, { "--1", std::nullopt }, { "e5", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(calc_read_number(c.text), c.expected);
    }
    auto const nan = calc_read_number("NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(CalcDisplayText, NumbersShowAsIntegersOrWithAtMostEightDecimals)
{
    struct Case {
        double value;
        char const* expected;
    };
    Case const cases[] = {
        { 3, "3" }, { -12, "-12" }, { -0.0, "0" }, { 2.99999999999, "3" }, { 0.1 + 0.2, "0.3" }, { 1.0 / 3, "0.33333333" },
        { 2.0 / 3, "0.66666667" }, { 1e15, "1000000000000000" }, { 1e15 + 0.5, "1000000000000000.5" },
        { -1e-9, "-0" }, { 1e-9, "0" }, { 123456789.123456789, "123456789.12345679" }, { 1e20, "100000000000000000000" },
        { 0.5, "0.5" }, { -2.25, "-2.25" }, { 999999999999999.0, "999999999999999" },
        { std::numeric_limits<double>::infinity(), "#DIV/0!" }, { -std::numeric_limits<double>::infinity(), "#DIV/0!" },
        { std::numeric_limits<double>::quiet_NaN(), "#DIV/0!" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(calc_value_to_text(CalcValue::make_number(c.value)), c.expected);
    }
    EXPECT_EQ(calc_value_to_text(CalcValue::make_bool(true)), "VRAI");
    EXPECT_EQ(calc_value_to_text(CalcValue::make_bool(false)), "FAUX");
    EXPECT_EQ(calc_value_to_text(CalcValue::make_empty()), "");
}

TEST(CalcConversions, TextsReadAsNumbersAndTruths)
{
    struct Case {
        CalcValue value;
        double number;
        bool truth;
    };
    Case const cases[] = {
        { CalcValue::make_text(" 1 234,5 "), 1234.5, true },
        { CalcValue::make_text("abc"), 0, true },
        { CalcValue::make_text("0"), 0, true },
        { CalcValue::make_text("no"), 0, true },
        { CalcValue::make_text(""), 0, false },
        { CalcValue::make_text("FaLsE"), 0, false },
        { CalcValue::make_text("faux"), 0, false },
        { CalcValue::make_text(" faux"), 0, true }, // the truth of a text is not trimmed
        { CalcValue::make_text("VRAI"), 0, true },
        { CalcValue::make_bool(true), 1, true },
        { CalcValue::make_error("#DIV/0!"), 0, false },
        { CalcValue::make_empty(), 0, false },
        { CalcValue::make_number(-2), -2, true },
        { CalcValue::make_number(0), 0, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value.text);
        EXPECT_EQ(calc_value_to_number(c.value), c.number);
        EXPECT_EQ(calc_value_to_bool(c.value), c.truth);
    }
    EXPECT_TRUE(calc_value_to_bool(CalcValue::make_number(std::nan(""))));
}

TEST(CalcCellReference, ParsesColumnLettersAndRowNumbers)
{
    using Ref = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
    struct Case {
        char const* text;
        Ref expected;
    };
    Case const cases[] = {
        { "A1", Ref({ 0, 0 }) }, { "$b$3", Ref({ 2, 1 }) }, { "a01", Ref({ 0, 0 }) }, { "Z10", Ref({ 9, 25 }) },
        { "AA1", Ref({ 0, 26 }) }, { "ZZ1", Ref({ 0, 701 }) }, { "AAA1", Ref({ 0, 702 }) },
        { "A18446744073709551615", Ref({ 18446744073709551614ULL, 0 }) },
        { "A18446744073709551616", std::nullopt }, { "A0", std::nullopt }, { "A1B", std::nullopt }, { "A", std::nullopt },
        { "1A", std::nullopt }, { "AB.1", std::nullopt }, { "$", std::nullopt }, { "", std::nullopt }, { "A-1", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(calc_parse_cell_ref(c.text), c.expected);
    }
    struct Letters {
        std::uint64_t column;
        char const* letters;
    };
    for (auto const& c : { Letters { 0, "A" }, Letters { 25, "Z" }, Letters { 26, "AA" }, Letters { 701, "ZZ" },
             Letters { 702, "AAA" } }) {
        EXPECT_EQ(calc_column_letters(c.column), c.letters);
    }
}

TEST(CalcRangeExpansion, ListsRowsThenColumnsFromEitherCorner)
{
    auto const names = [](CalcRange const& range) {
        std::vector<std::string> out;
        for (std::uint64_t i = 0; i < range.size(); ++i)
            out.push_back(range.name(i));
        return out;
    };
    std::vector<std::string> const square { "A1", "B1", "A2", "B2" };
    EXPECT_EQ(names(calc_expand_range("A1", "B2")), square);
    EXPECT_EQ(names(calc_expand_range("b2", "$A$1")), square);
    EXPECT_EQ(names(calc_expand_range("B1", "A2")), square);
    EXPECT_EQ(names(calc_expand_range("Z9", "AB9")), (std::vector<std::string> { "Z9", "AA9", "AB9" }));
    EXPECT_TRUE(calc_expand_range("A", "A").empty());
    EXPECT_TRUE(calc_expand_range("A1", "foo").empty());

    CalcRange const tall = calc_expand_range("A1", "B30000");
    ASSERT_EQ(tall.size(), 50'000u);
    EXPECT_EQ(tall.name(49'999), "B25000");
    // The 50,000th cell is read, the one after it is not.
    auto const counted = shown(calc_evaluate_sheet(
        { { "B25000", "x" }, { "A25001", "y" }, { "C1", "=COUNTA(A1:B30000)" }, { "C2", "=CONCAT(B25000:A1)" } }));
    EXPECT_EQ(counted.at("C1"), "1");
    EXPECT_EQ(counted.at("C2"), "x");
    // Absurd corners keep to the limit instead of overflowing.
    CalcRange const wide = calc_expand_range("A1", "ZZZZZZZZZZZZZZ18446744073709551615");
    EXPECT_EQ(wide.size(), 50'000u);
    EXPECT_EQ(wide.name(1), "B1");
}

TEST(CalcSheet, LiteralCellsAndKeys)
{
    Cells const cells {
        { "a1", " 12,5 " }, { "A2", "1 000" }, { "a3", "1.234,5" }, { "A4", "VRAI" }, { "A5", "   " },
        { "A6", "nan" }, { "A7", "inf" }, { "A8", "Infinity" }, { "A9", " abc " }, { "A10", "=" },
        { "A11", "= " }, { "A12", "\u00a012\u00a0" }, { "A13", "-1e3" }, { "$B$1", "7" },
    };
    CalcSheetResult const result = calc_evaluate_sheet(cells);
    EXPECT_EQ(result.evaluated_count, cells.size());
    std::map<std::string, std::string> const expected_values {
        { "A1", "12.5" }, { "A2", "1000" }, { "A3", "1.234,5" }, { "A4", "VRAI" }, { "A5", "" }, { "A6", "#DIV/0!" },
        { "A7", "#DIV/0!" }, { "A8", "#DIV/0!" }, { "A9", " abc " }, { "A10", "" }, { "A11", "" }, { "A12", "12" },
        { "A13", "-1000" }, { "$B$1", "7" },
    };
    EXPECT_EQ(shown(result), expected_values);
    std::map<std::string, double> const numeric(result.numeric.begin(), result.numeric.end());
    std::map<std::string, double> const expected_numeric {
        { "A1", 12.5 }, { "A2", 1000 }, { "A12", 12 }, { "A13", -1000 }, { "$B$1", 7 },
    };
    EXPECT_EQ(numeric, expected_numeric);

    // Two keys that differ only in letter case make one cell.
    CalcSheetResult const twice = calc_evaluate_sheet({ { "a1", "1" }, { "A1", "1" } });
    EXPECT_EQ(twice.evaluated_count, 1u);
    EXPECT_EQ(shown(twice), (std::map<std::string, std::string> { { "A1", "1" } }));

    CalcSheetResult const none = calc_evaluate_sheet({});
    EXPECT_TRUE(none.values.empty());
    EXPECT_TRUE(none.numeric.empty());
    EXPECT_EQ(none.evaluated_count, 0u);
}

TEST(CalcFormula, OperatorsPrecedenceAndLeniency)
{
    Cells const cells { { "A1", "7" }, { "A2", "abc" }, { "A3", "=1/0" }, { "B1", "1 234,5" }, { "B2", "VRAI" } };
    struct Case {
        char const* formula;
        char const* expected;
    };
    Case const cases[] = {
        // precedence and associativity
        { "=1+2*3", "7" }, { "=(1+2)*3", "9" }, { "=2^3^2", "512" }, { "=-2^2", "4" }, { "=2*-3", "-6" },
        { "=1+2&3", "33" }, { "=1<2<3", "VRAI" }, { "=3>2>1", "FAUX" }, { "=10-4-3", "3" }, { "=12/3/2", "2" },
        { "=--2", "2" }, { "=-+-2", "2" }, { "=+\"5\"", "5" }, { "=2^-1", "0.5" }, { "=(-8)^(1/3)", "#DIV/0!" },
        { "=0^0", "1" }, { "=10^400", "#DIV/0!" },
        // numbers in formulas
        { "=50%", "0.5" }, { "=1e5", "1" }, { "=1.2.3", "0" }, { "=.5+1", "1.5" }, { "=5.*2", "10" },
        { "=12,5", "12" }, { "=0.1+0.2", "0.3" }, { "=123456789.123456789", "123456789.12345679" },
        // division
        { "=1/0", "#DIV/0!" }, { "=1/0+1", "1" }, { "=5/(2-2)", "#DIV/0!" }, { "=1/0*2", "0" }, { "=7/2", "3.5" },
        { "=1/-0", "#DIV/0!" },
        // comparisons
        { "=0.1+0.2=0.3", "VRAI" }, { "=1==1", "VRAI" }, { "=1<>1", "FAUX" }, { "=1!=2", "VRAI" },
        { "=\"abc\"=\"ABC\"", "VRAI" }, { "=\"abc\"<>\"ABD\"", "VRAI" }, { "=\"é\"=\"É\"", "FAUX" },
        { "=A9=0", "FAUX" }, { "=A9<1", "VRAI" }, { "=A9=\"\"", "VRAI" }, { "=2>=2", "VRAI" }, { "=2<=1", "FAUX" },
        { "=\"10\"<9", "FAUX" }, { "=TRUE=1", "FAUX" }, { "=TRUE=\"vrai\"", "VRAI" }, { "=1=\"1\"", "VRAI" },
        // text and coercions
        { "=\"a\"&\"b\"", "ab" }, { "=A2&1", "abc1" }, { "=A3&\"x\"", "#DIV/0!x" }, { "=B1+1", "1235.5" },
        { "=A2+1", "1" }, { "=B2+1", "1" }, { "=TRUE+TRUE", "2" }, { "=\"x\"\"y\"", "x" }, { "=\"open", "open" },
        { "=1&TRUE", "1VRAI" }, { "=1/3&\"\"", "0.33333333" },
        // truth words and names
        { "=vrai", "VRAI" }, { "=TRUE", "VRAI" }, { "=Faux", "FAUX" }, { "=false", "FAUX" }, { "=foo", "#NOM?(foo)" },
        { "=A1B", "#NOM?(A1B)" }, { "=TRUE()", "#NOM?(TRUE)" }, { "=a1", "7" }, { "=$a$1*2", "14" },
        // lenient syntax
        { "=", "" }, { "=(1+2", "3" }, { "=1+", "1" }, { "=*2", "" }, { "=1 2", "1" }, { "=)", "" }, { "=,", "" },
        { "=(", "" }, { "=1+(2", "3" }, { "=#", "" }, { "=1€2", "1" }, { "=A3", "#DIV/0!" }, { "=(A3)", "#DIV/0!" },
        { "= 1 +\t2 ", "3" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(show(c.formula, cells), c.expected);
    }
}

TEST(CalcSheet, ReferencesAreComputedOnceAndCyclesShowCirc)
{
    CalcSheetResult const result = calc_evaluate_sheet({
        { "A1", "=B1*2" }, { "B1", "=C1+1" }, { "C1", "4" },                 // a chain
        { "D1", "=D1" }, { "D2", "=D2+1" },                                  // self references
        { "E1", "=E2" }, { "E2", "=E1" },                                    // a two-cell cycle
        { "F1", "=SUM(F1:F3)" }, { "F2", "1" }, { "F3", "2" },               // a range that holds itself
        { "G1", "=$c$1" }, { "G2", "=Z1" }, { "G3", "=Z1&\"\"" },            // absent cells are empty
    });
    std::map<std::string, std::string> const expected {
        { "A1", "10" }, { "B1", "5" }, { "C1", "4" }, { "D1", "#CIRC!" }, { "D2", "1" }, { "E1", "#CIRC!" },
        { "E2", "#CIRC!" }, { "F1", "3" }, { "F2", "1" }, { "F3", "2" }, { "G1", "4" }, { "G2", "" }, { "G3", "" },
    };
    EXPECT_EQ(shown(result), expected);
    EXPECT_EQ(result.evaluated_count, 13u);

    // A single-value reading of a range computes its first cell only, so the later cell that refers
    // back is not met while the formula runs and no cycle appears.
    auto const values = shown(calc_evaluate_sheet({ { "X1", "=SQRT(Y1:Y2)" }, { "Y1", "16" }, { "Y2", "=X1" } }));
    EXPECT_EQ(values.at("X1"), "4");
    EXPECT_EQ(values.at("Y2"), "4");
}

TEST(CalcSheet, EachCellIsComputedOnce)
{
    // Every cell refers twice to the one before it: without the memo this is 2^40 computations.
    Cells cells { { "A1", "1" } };
    for (int i = 2; i <= 40; ++i)
        cells["A" + std::to_string(i)] = "=A" + std::to_string(i - 1) + "+A" + std::to_string(i - 1);
    EXPECT_EQ(shown(calc_evaluate_sheet(cells)).at("A40"), "549755813888");
}

TEST(CalcSheet, DollarKeysShareTheMemoOfTheirCell)
{
    // The raw text of $A$1 is found only under that key; a formula's reference to A1 sees it once the
    // key has been computed. Keys are computed in byte order here, so $A$1 comes before B1.
    auto const values = shown(calc_evaluate_sheet({ { "$A$1", "7" }, { "B1", "=A1+1" } }));
    EXPECT_EQ(values.at("$A$1"), "7");
    EXPECT_EQ(values.at("B1"), "8");
}

TEST(CalcLimits, LongChainsAndRingsOfCellsStayWithinTheStack)
{
    constexpr int LENGTH = 100'000;
    Cells chain;
    for (int i = 1; i < LENGTH; ++i)
        chain["B" + std::to_string(i)] = "=B" + std::to_string(i + 1) + "+1";
    chain["B" + std::to_string(LENGTH)] = "1";
    // Computing from B1 first reaches every other cell through one chain of references.
    CalcContext context;
    for (auto const& [key, raw] : chain)
        context.raw_cells[key] = raw;
    EXPECT_EQ(calc_value_to_text(calc_eval_cell(context, "B1")), "100000");
    EXPECT_EQ(calc_value_to_text(calc_eval_cell(context, "B50000")), "50001");
    EXPECT_EQ(context.in_progress_count, 0u);
    EXPECT_EQ(context.depth, 0u);

    // A ring of forwarding cells: whichever is computed first meets itself, and all show the cycle.
    Cells ring;
    for (int i = 1; i <= 10'000; ++i)
        ring["C" + std::to_string(i)] = "=C" + std::to_string(i % 10'000 + 1);
    for (auto const& [key, text] : shown(calc_evaluate_sheet(ring)))
        ASSERT_EQ(text, "#CIRC!") << key;

    // A ring that adds 1 at every step ends: one cell meets the cycle (counted as 0) and the rest
    // count up from it, so the values are 1 to 10,000 in some rotation.
    Cells counting;
    for (int i = 1; i <= 10'000; ++i)
        counting["D" + std::to_string(i)] = "=D" + std::to_string(i % 10'000 + 1) + "+1";
    std::set<std::string> seen;
    for (auto const& [key, text] : shown(calc_evaluate_sheet(counting)))
        seen.insert(text);
    EXPECT_EQ(seen.size(), 10'000u);
    EXPECT_TRUE(seen.contains("1"));
    EXPECT_TRUE(seen.contains("10000"));
}

TEST(CalcLimits, DeepNestingInOneFormulaShowsNum)
{
    auto const nested = [](int depth, std::string const& open, std::string const& close) {
        std::string formula = "=";
        for (int i = 0; i < depth; ++i)
            formula += open;
        formula += "1";
        for (int i = 0; i < depth; ++i)
            formula += close;
        return formula;
    };
    EXPECT_EQ(show(nested(200, "(", ")")), "1");
    EXPECT_EQ(show(nested(201, "(", ")")), "#NUM!");
    EXPECT_EQ(show(nested(200, "SUM(", ")")), "1");
    EXPECT_EQ(show(nested(201, "SUM(", ")")), "#NUM!");
    EXPECT_EQ(show(nested(1'000'000, "(", "")), "#NUM!");
    EXPECT_EQ(show("=1+" + nested(300, "ABS(", ")").substr(1)), "#NUM!");
    // Chains of operators are read in loops, so their length does not matter.
    EXPECT_EQ(show("=" + std::string(100'001, '-') + "1"), "-1");
    std::string power = "=1";
    for (int i = 0; i < 100'000; ++i)
        power += "^2";
    EXPECT_EQ(show(power), "1");
    std::string sum = "=0";
    for (int i = 0; i < 100'000; ++i)
        sum += "+1";
    EXPECT_EQ(show(sum), "100000");

    // Nesting counts per formula: a deep formula that refers to another deep formula is fine, both
    // when the second one is computed on top of the first and when it is put off and computed first.
    for (int depth : { 150, 199 }) {
        SCOPED_TRACE(depth);
        Cells cells { { "B1", nested(150, "(", ")") } };
        auto const levels = static_cast<std::size_t>(depth);
        cells["A1"] = "=" + std::string(levels, '(') + "B1+1" + std::string(levels, ')');
        EXPECT_EQ(shown(calc_evaluate_sheet(cells)).at("A1"), "2");
    }
}

} // namespace
} // namespace vone::docs
