// The function library, one table of formulas per family over one small sheet, and the sheet
// command called through the command runner as a page calls it.
#include "core/command_runner.h"
#include "core/test_env.h"
#include "documents/calc_functions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>

namespace vone::docs {
namespace {

using Cells = std::map<std::string, std::string>;

// A1:A3 hold 1, 2, 3 and A4 is absent; B1:B3 hold 10, 20, 30; C1 and C2 hold ABC and abc; D1 holds 5
// and D2 the text abc; E1 holds an error; column Z and A9 are absent.
Cells const SHEET {
    { "A1", "1" }, { "A2", "2" }, { "A3", "3" }, { "B1", "10" }, { "B2", "20" }, { "B3", "30" }, { "C1", "ABC" },
    { "C2", "abc" }, { "D1", "5" }, { "D2", "abc" }, { "E1", "=1/0" },
};

// SHEET never refers to ZZ999, so the formula is computed on its own against the fixed cells.
// "(missing)" turns an absent result into a readable mismatch instead of an exception.
std::string show(std::string const& formula)
{
    Cells cells = SHEET;
    cells["ZZ999"] = formula;
    for (auto const& [key, text] : calc_evaluate_sheet(cells).values) {
        if (key == "ZZ999")
            return text;
    }
    return "(missing)";
}

struct Case {
    char const* formula;
    char const* expected;
};

// EXPECT rather than ASSERT, so every case in a table runs and each failure is reported under its
// formula.
void check(std::initializer_list<Case> cases)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(show(c.formula), c.expected);
    }
}

TEST(CalcFunctions, SumsAndAverages)
{
    // Names ignore case and have French aliases, and both comma and semicolon separate arguments.
    // SUM skips error cells (SUM(E1,1) gives 1), reads "1,5" as 1.5 but "1 000" as 0, while the +
    // operator reads "1 000" as 1000. An empty argument ends the list early, so SUM(1,,2) gives 1.
    // AVERAGE of no values divides by zero, while PRODUCT, MIN and MEDIAN of nothing give 0.
    check({
        { "=sum(1,2)", "3" }, { "=SOMME(A1:A3)", "6" }, { "=Somme(1;2)", "3" }, { "=SUM(D1:D3)", "5" },
        { "=SUM(\"1,5\",TRUE)", "2.5" }, { "=SUM(\"1 000\")", "0" }, { "=\"1 000\"+0", "1000" }, { "=SUM(\" 2 \")", "2" },
        { "=SUM()", "0" }, { "=SUM(E1,1)", "1" }, { "=SUM(A1:A3,B1:B3)", "66" }, { "=SUM(B3:A1)", "66" },
        { "=SUM(A:A)", "0" }, { "=SUM(A1:foo)", "0" },
        // argument lists that end early or run out; in =SUM(A1:A3+1) the call stops after the range and
        // the formula goes on with +1 after it
        { "=SUM(1,,2)", "1" }, { "=SUM(A1:A3+1)", "7" }, { "=SUM(", "0" }, { "=SUM(1,", "1" }, { "=SUM(1 2)", "1" },
        { "=AVERAGE(A1:A3)", "2" }, { "=AVG(1,2)", "1.5" }, { "=MOYENNE(A1:A4)", "2" }, { "=AVERAGE()", "#DIV/0!" },
        { "=AVERAGE(A9)", "#DIV/0!" },
        { "=PRODUCT()", "0" }, { "=PRODUCT(2,3)", "6" }, { "=PRODUIT(A1:A4)", "6" },
        { "=MIN(3,1,2)", "1" }, { "=MAX(A1:A3,B2)", "20" }, { "=MIN()", "0" }, { "=MIN(A9)", "0" }, { "=MAX(A9)", "0" },
        { "=MAX(\"nan\",2)", "2" }, { "=MIN(\"nan\")", "#DIV/0!" }, { "=MIN(\"-inf\",1)", "#DIV/0!" },
        { "=MEDIAN(3,1,2)", "2" }, { "=MEDIAN(4,1,3,2)", "2.5" }, { "=MEDIAN()", "0" }, { "=MEDIANE(7)", "7" },
        // a NaN sorts after every number here; the sort must simply not fail
        { "=MEDIAN(\"nan\",3,1,\"nan\",2)", "3" },
        { "=STDEV(1)", "#DIV/0!" }, { "=STDEV(2,4,4,4,5,5,7,9)", "2.13808994" }, { "=ECARTYPE(A1:A3)", "1" },
    });
}

TEST(CalcFunctions, CountsAndCriteria)
{
    // An absent cell counts as empty. It therefore matches "<2" and "" but not "<>" or ">=1",
    // which is why A1:A4 gives 2 for "<2". Criteria accept a comma decimal and surrounding spaces.
    // A missing criterion shows #ARGS!. SUMIF with the one-cell sum range B1 gives 10 though three
    // cells match, so a matching position outside the sum range adds nothing.
    check({
        { "=COUNT(1,\"2\",\"x\",TRUE,A9)", "3" }, { "=NB(A1:A4,C1:C2)", "3" },
        { "=COUNTA(1,\"\",\"x\",A9)", "2" }, { "=NBVAL(A1:A4,E1)", "4" },
        { "=COUNTIF(A1:A4,\"<2\")", "2" }, { "=COUNTIF(A1:A4,\">=2\")", "2" }, { "=COUNTIF(C1:C2,\"abc\")", "2" },
        { "=NB.SI(C1:C2,\"=ABC\")", "2" }, { "=COUNTIF(A1:A3,\"<>\")", "3" }, { "=COUNTIF(A1:A4,\"<>\")", "3" },
        { "=COUNTIF(A1:A4,\"\")", "1" }, { "=COUNTIF(A1:A3,\"!=2\")", "2" }, { "=COUNTIF(A1:A3,\">=2,5\")", "1" },
        { "=COUNTIF(A1:A3,\" > 1 \")", "2" }, { "=COUNTIF(A1:A3,\"<x\")", "0" }, { "=COUNTIF(A1:A3,2)", "1" },
        { "=COUNTIF(A1:A4,\">=1\")", "3" }, { "=COUNTIF(A1:A3)", "#ARGS!" }, { "=SUMIF(A1)", "#ARGS!" },
        { "=SUMIF(A1:A3,\">1\",B1:B3)", "50" }, { "=SUMIF(A1:A3,\">1\")", "5" }, { "=SUMIF(A1:A3,\">0\",B1)", "10" },
        { "=SOMME.SI(C1:C2,\"abc\",A1:A2)", "3" }, { "=SUMIF(A1:A3,\"<=2\",C1:C3)", "0" },
    });
}

TEST(CalcFunctions, LogicAndChoices)
{
    // IF with only a condition returns its truth, and a range condition or result uses its first
    // cell. The text "0" is true and "faux" false. An error condition counts as false. AND and OR
    // with no arguments both give FAUX.
    check({
        { "=IF(1)", "VRAI" }, { "=IF(0,1)", "FAUX" }, { "=IF(\"0\",1,2)", "1" }, { "=IF(\"faux\",1,2)", "2" },
        { "=IF()", "FAUX" }, { "=SI(A1:A3,\"y\",\"n\")", "y" }, { "=IF(1,A1:A3)", "1" }, { "=IF(0,1,E1)", "#DIV/0!" },
        { "=IF(E1,1,2)", "2" }, { "=IF(A1>1,\"grand\",\"petit\")", "petit" },
        { "=AND()", "FAUX" }, { "=OR()", "FAUX" }, { "=AND(TRUE,A9)", "FAUX" }, { "=ET(1,\"x\")", "VRAI" },
        { "=AND(A1:A3)", "VRAI" }, { "=AND(A1:A4)", "FAUX" }, { "=OR(0,E1)", "FAUX" }, { "=OU(0,\"0\")", "VRAI" },
    });
}

TEST(CalcFunctions, ArithmeticAndRounding)
{
    // MOD keeps the sign of the dividend (-7,3 gives -1). ROUND takes halves away from zero and
    // truncates the digits argument (1.9 acts as 1). ROUND(1.005,2) gives 1 because the double
    // stored for 1.005 lies just below it. Scales beyond a double's range end as a non-number,
    // shown as #DIV/0!.
    check({
        { "=PI()", "3.14159265" }, { "=PI()*2", "6.28318531" },
        { "=ABS(-2.5)", "2.5" }, { "=ABS()", "0" }, { "=ABS(\"-3\")", "3" },
        { "=INT(-2.5)", "-3" }, { "=ENT(2.9)", "2" }, { "=INT()", "0" },
        { "=MOD(-7,3)", "-1" }, { "=MOD(7,-3)", "1" }, { "=MOD(5.5)", "0.5" }, { "=MOD(5,0)", "#DIV/0!" }, { "=MOD()", "0" },
        { "=SQRT(-1)", "#NUM!" }, { "=SQRT(16)", "4" }, { "=SQRT()", "0" }, { "=RACINE(2)", "1.41421356" },
        { "=ROUND(2.5)", "3" }, { "=ROUND(-2.5)", "-3" }, { "=ROUND(3.14159,2)", "3.14" }, { "=ROUND(1234.5678,-2)", "1200" },
        { "=ARRONDI(2.567,1.9)", "2.6" }, { "=ROUND(1.005,2)", "1" },
        // scales past the range of a double: no endless loop, and the result is not a number
        { "=ROUND(1,400)", "#DIV/0!" }, { "=ROUND(5,-400)", "#DIV/0!" }, { "=ROUND(2.5,10000000000)", "#DIV/0!" },
        { "=ROUND(2.5,-99999999999)", "#DIV/0!" },
        { "=POWER(2)", "2" }, { "=POWER(2,10)", "1024" }, { "=PUISSANCE()", "0" }, { "=POWER(\"nan\",0)", "1" },
        { "=POWER(-8,1/3)", "#DIV/0!" },
    });
}

TEST(CalcFunctions, TextsAndNames)
{
    // LEN counts characters, not bytes, and measures a number's display text: 1/3 shows as
    // "0.33333333", which is 10 long. A range is read row by row, so A1:B2 joins 1, 10, 2, 20 into
    // "110220". Unknown names are reported in upper case.
    check({
        { "=LEN(12.5)", "4" }, { "=LEN()", "0" }, { "=NBCAR(\"été\")", "3" }, { "=LEN(TRUE)", "4" }, { "=LEN(1/3)", "10" },
        { "=UPPER(\"straße\")", "STRASSE" }, { "=MAJUSCULE(\"été\")", "ÉTÉ" }, { "=UPPER()", "" }, { "=UPPER(TRUE)", "VRAI" },
        { "=LOWER(\"ΟΔΟΣ\")", "οδος" }, { "=MINUSCULE(\"ÀB\")", "àb" }, { "=LOWER(1/3)", "0.33333333" },
        { "=CONCAT(1,\"a\",TRUE,A9)", "1aVRAI" }, { "=CONCATENER(A1:A3,E1)", "123#DIV/0!" }, { "=CONCAT()", "" },
        { "=CONCAT(A1:B2)", "110220" },
        { "=foo(1)", "#NOM?(FOO)" }, { "=Sum.x(1)", "#NOM?(SUM.X)" }, { "=A1(2)", "#NOM?(A1)" },
        { "=sUm(1)&Moyenne(3)", "13" },
    });
    // The final sigma above is U+03C2, not the ordinary small sigma U+03C3.
    EXPECT_EQ(show("=LOWER(\"ΟΔΟΣ\")"), "\u03bf\u03b4\u03bf\u03c2");
}

TEST(CalcFunctions, TodayAndNowAreLocalDateTexts)
{
    // The patterns only fix the shape of the text, two digits, two digits and four, not which part
    // is the day or the month.
    EXPECT_TRUE(std::regex_match(show("=TODAY()"), std::regex(R"(\d\d/\d\d/\d{4})")));
    EXPECT_TRUE(std::regex_match(show("=AUJOURDHUI()"), std::regex(R"(\d\d/\d\d/\d{4})")));
    EXPECT_TRUE(std::regex_match(show("=NOW()"), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d)")));
    EXPECT_TRUE(std::regex_match(show("=MAINTENANT()"), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d)")));
    EXPECT_EQ(show("=TODAY()+1"), "1"); // a text that is no number counts as 0
}

TEST(CalcCriterion, MatchesNumbersAndTexts)
{
    struct Row {
        CalcValue value;
        char const* criterion;
        bool expected;
    };
    // An empty value compares as 0 for operators and matches only the empty criterion for
    // equality. NaN fails every comparison. With an operator, "5,0" is read as a number, but a
    // bare "2.0" does not match the number 2 while "2" does.
    Row const rows[] = {
        { CalcValue::make_empty(), "<5", true }, { CalcValue::make_empty(), ">=1", false },
        { CalcValue::make_empty(), "", true }, { CalcValue::make_number(1), "", false },
        { CalcValue::make_number(5), "  >= 5 ", true }, { CalcValue::make_number(5), ">=5,0", true },
        { CalcValue::make_number(5), ">=5 0", false }, { CalcValue::make_number(5), "<=", false },
        { CalcValue::make_number(std::nan("")), ">=1", false }, { CalcValue::make_number(std::nan("")), "<1", false },
        { CalcValue::make_text("abc"), "ABC", true }, { CalcValue::make_text("x"), "=x", true },
        { CalcValue::make_text("x"), "= x ", true }, { CalcValue::make_text("x"), "<>X", false },
        { CalcValue::make_text("5"), ">4", true }, { CalcValue::make_bool(true), "VRAI", true },
        { CalcValue::make_bool(true), ">0", true }, { CalcValue::make_error("#DIV/0!"), "#div/0!", true },
        { CalcValue::make_number(2), "2", true }, { CalcValue::make_number(2), "2.0", false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.criterion);
        EXPECT_EQ(calc_criterion_match(row.value, row.criterion), row.expected);
    }
}

class CalcSheetCommand : public test::TempHome { };

TEST_F(CalcSheetCommand, RepliesWithTheSheetThroughTheRunner)
{
    // The cell keys "a1" and "e1" come back as A1 and E1, and E1 refers to itself, so it shows
    // #CIRC!.
    std::string const out = test::run_runner({ "engine_calc_sheet",
        R"({"cells":{"a1":"2","B1":"=A1*3+0.5","C1":"=1/0","D1":"=B1&\" €\"","e1":"=E1"}})" }).output;

    // ordered_json keeps the reply's key order, so the dump below also checks the order of the
    // fields.
    auto const reply = nlohmann::ordered_json::parse(out);
    ASSERT_TRUE(reply.at("ok").get<bool>()) << out;
    auto value = reply.at("value");
    EXPECT_GE(value.at("elapsed_us").get<double>(), 0);
    value["elapsed_us"] = 0; // the only part that changes from run to run
    // numeric lists only cells whose result is a number. D1 joins B1's display text, 6.5, with the
    // euro suffix.
    EXPECT_EQ(value.dump(),
        R"({"values":{"A1":"2","B1":"6.5","C1":"#DIV/0!","D1":"6.5 €","E1":"#CIRC!"},)"
        R"("numeric":{"A1":2.0,"B1":6.5},"evaluated_count":5,"elapsed_us":0})");
}

} // namespace
} // namespace vone::docs
