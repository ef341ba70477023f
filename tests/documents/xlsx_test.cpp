/*
 * Checks the spreadsheet pieces. These are the shifting of shared formulas, the translation of
 * typed French formulas into the spelling stored in files, the sheet XML built from a cell map,
 * and read_xlsx on packages built in the test. The writer's number rule and the reader's number
 * form are tested against each other, so a cell's text survives a save followed by a read. The
 * last tests write whole workbooks and read them back.
 */
#include "documents/shared_formula.h"
#include "documents/xlsx_formula.h"
#include "documents/xlsx_reader.h"
#include "documents/xlsx_writer.h"

#include "core/test_env.h"
#include "package_builder.h"

#include <gtest/gtest.h>

namespace vone::docs {
namespace {

TEST(SharedFormula, RelativePartsMoveOthersStay)
{
    struct Case {
        std::string_view formula;
        std::int64_t rows, columns;
        std::string_view expected;
    };
    // Relative rows and columns move by the offsets, while parts marked with $ stay. Text in
    // double quotes and quoted sheet names, including a doubled apostrophe, are left alone.
    // Function names like LOG10, the four-letter ABCD1 and TRUE are not shifted. Whole columns and
    // whole rows shift only along their own axis. A reference pushed above row 1 becomes #REF!.
    Case const cases[] = {
        { "A1*2", 1, 0, "A2*2" },
        { "SUM(A1:B2)+$C$1+C$1+$C1", 2, 1, "SUM(B3:C4)+$C$1+D$1+$C3" },
        { "LOG10(A1)&\"A1\"&'Sheet A1'!A1", 1, 0, "LOG10(A2)&\"A1\"&'Sheet A1'!A2" },
        { "Sheet1!B2+ABCD1+TRUE", 0, 1, "Sheet1!C2+ABCD1+TRUE" },
        { "SUM(A:A)+SUM(1:2)+1.5E3", 3, 1, "SUM(B:B)+SUM(4:5)+1.5E3" },
        { "A2-A1", -1, 0, "A1-#REF!" },
        { "'it''s'!A1", 1, 0, "'it''s'!A2" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(shift_formula(c.formula, c.rows, c.columns), c.expected);
    }
}

TEST(XlsxWriter, FormulasTakeTheSpellingOfSpreadsheetFiles)
{
    struct Case {
        std::string_view typed;
        std::string_view written;
    };
    // French function names become the stored ones regardless of case, dotted names included, and
    // AVG becomes AVERAGE. Semicolons become commas outside strings, "==" becomes "=" and "!="
    // becomes "<>". A space before the parenthesis still counts as a call. The boolean words are
    // translated without parentheses, but not before "!". An unclosed string is copied as it is.
    Case const cases[] = {
        { "SOMME(B2:E2)", "SUM(B2:E2)" },
        { "somme.si(A1:A9; \">5\"; B1:B9)", "SUMIF(A1:A9, \">5\", B1:B9)" },
        { "Si(ET(A1>0;OU(B1;VRAI));Moyenne(C1:C3);NB.SI(D:D;\"si(\"))", "IF(AND(A1>0,OR(B1,TRUE)),AVERAGE(C1:C3),COUNTIF(D:D,\"si(\"))" },
        { "ARRONDI (AVG(A1:A2) ; 2)", "ROUND (AVERAGE(A1:A2) , 2)" },
        // Names that are not calls stay: a cell in column SI, a sheet called Somme, FAUX before "!".
        { "SI1+SOMME!A1+FAUX!B2+faux", "SI1+SOMME!A1+FAUX!B2+FALSE" },
        { "A1==B1&(A2!=\"x;y\")", "A1=B1&(A2<>\"x;y\")" },
        { "SUM(A1:A3)+'Mes ventes; 2026'!B2+PI()", "SUM(A1:A3)+'Mes ventes; 2026'!B2+PI()" },
        { "CONCATENER(\"sans fin", "CONCAT(\"sans fin" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(spreadsheet_formula(c.typed), c.written) << c.typed;
}

TEST(XlsxWriter, RowsAndCells)
{
    struct Case {
        std::string_view name;
        std::map<std::string, std::string> cells;
        std::string rows;
    };
    // Keys are uppercased. Rows and cells come out in numeric order, so row 2 precedes row 10. An
    // empty value writes no cell at all, so "C1" adds no row 1. A leading "=" makes a formula. A
    // number goes in v, with a comma read as the decimal point, and anything else becomes an
    // inline string.
    Case const cases[] = {
        { "order and kinds", { { "b2", "x" }, { "A2", "3" }, { "A10", "=SUM(A1:A3)" }, { "C1", "" } },
            R"(<row r="2"><c r="A2"><v>3</v></c><c r="B2" t="inlineStr"><is><t>x</t></is></c></row>)"
            R"(<row r="10"><c r="A10"><f>SUM(A1:A3)</f></c></row>)" },
        { "numbers", { { "A1", "1,234" }, { "B1", "42" }, { "D1", "-0" }, { "E1", "1 234" } },
            R"(<row r="1"><c r="A1"><v>1.234</v></c><c r="B1"><v>42</v></c><c r="D1"><v>-0</v></c>)"
            R"(<c r="E1" t="inlineStr"><is><t>1 234</t></is></c></row>)" },
        { "not numbers", { { "A1", "nan" }, { "B1", "-Infinity" }, { "C1", "   " }, { "D1", " =A1" }, { "E1", "=" } },
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>nan</t></is></c><c r="B1" t="inlineStr"><is><t>-Infinity</t></is></c>)"
            R"(<c r="C1" t="inlineStr"><is><t>   </t></is></c><c r="D1" t="inlineStr"><is><t> =A1</t></is></c>)"
            R"(<c r="E1"><f></f></c></row>)" },
        { "references", { { "A", "1" }, { "12", "1" }, { "A-1", "1" }, { "A1B", "1" }, { "\xc3\x89" "A1", "1" },
                            { "a+5", "5" }, { "A0", "0" }, { "A99999999999999999999", "1" } },
            R"(<row r="5"><c r="A5"><v>5</v></c></row>)" },
        { "one cell per reference", { { "A1", "first" }, { "A01", "second" }, { "a1", "third" } },
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>third</t></is></c></row>)" },
        { "escaping", { { "A1", "a<b & 'c'\x01" }, { "B1", "=\"<\"&A1" } },
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a&lt;b &amp; 'c'</t></is></c><c r="B1"><f>&quot;&lt;&quot;&amp;A1</f></c></row>)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xlsx_sheet_rows(c.cells), c.rows);
    }
}

// A text is written as a number only when the number reads back as the same text; anything a number
// would change on the next save stays text.
TEST(XlsxWriter, NumberOnlyWhenItReadsBackAsTheSameText)
{
    struct Case {
        std::string_view text;
        std::string_view number; // what v holds, or empty for an inline string
    };
    // "1234567890123456" has 16 digits: a double holds it exactly, yet it stays text because only
    // 15 significant digits are kept. Leading zeros, a trailing fractional zero, a plus sign, an
    // uppercase or short exponent and blanks would all come back different, so they stay text too.
    // "1,5" is the one accepted spelling change, written as 1.5.
    Case const cases[] = {
        { "12", "12" }, { "-3.5", "-3.5" }, { "0", "0" }, { "-0", "-0" }, { "0.001", "0.001" },
        { "1,5", "1.5" }, { "123456789012345", "123456789012345" }, { "100000000000000000000", "100000000000000000000" },
        { "6222600910054609167", "" }, // more digits than a double holds
        { "1234567890123456", "" },    // a double holds it, spreadsheet programs keep 15 digits
        { "0.1234567890123456", "" },
        { "000009", "" }, { "0135352", "" }, { "20.10", "" }, { "1,50", "" }, { "+5", "" }, { "1e3", "" },
        { " 42 ", "" }, { "1.", "" }, { ".5", "" }, { "00", "" }, { "1e-10", "" }, { "6.222600910054609E+18", "" },
        // What the reader gives for numbers that need more than 15 digits.
        { "6.222600910054609e+18", "6.222600910054609e+18" }, { "3.0000000000000004e-01", "3.0000000000000004e-01" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        std::string const rows = xlsx_sheet_rows({ { "A1", std::string(c.text) } });
        // An empty expectation means the text must be written back unchanged as an inline string.
        if (c.number.empty())
            EXPECT_EQ(rows, R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + std::string(c.text) + "</t></is></c></row>");
        else
            EXPECT_EQ(rows, R"(<row r="1"><c r="A1"><v>)" + std::string(c.number) + "</v></c></row>");
    }
}

class XlsxReader : public test::TempHome {
protected:
    // Writes the entries to a fixed path in the temporary home and reads it back. A failed read is
    // recorded as a failure and an empty result is returned, so the caller's own checks fail
    // instead of dereferencing an error.
    XlsxReadResult read(test::Entries const& entries)
    {
        auto const path = root() / "in.xlsx";
        test::write_package_file(path, entries);
        auto result = read_xlsx(path);
        EXPECT_TRUE(result) << result.error().text;
        return result ? *result : XlsxReadResult {};
    }

    static std::string sheet(std::string const& rows)
    {
        return R"(<worksheet xmlns="urn:s"><sheetData>)" + rows + "</sheetData></worksheet>";
    }
};

TEST_F(XlsxReader, CellTexts)
{
    // Shared string 0 joins its rich runs, and " 2 " still indexes entry 2, keeping the preserved
    // spaces. Index 9, a non-numeric index and the empty entry 1 give no cell. A shared formula is
    // given by its master A3 over A3:A5, and A5 takes it two rows down. B3 points to an unknown
    // group and keeps its cached value.
    auto const result = read({
        { "xl/sharedStrings.xml",
            R"(<sst><si><r><t>Bon</t></r><r><t>jour</t></r></si><si/><si><t xml:space="preserve"> deux </t></si></sst>)" },
        { "xl/worksheets/sheet1.xml",
            sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v> 2 </v></c><c r="C1" t="s"><v>9</v></c>)"
                  R"(<c r="D1" t="s"><v>x</v></c><c r="E1" t="s"><v>1</v></c></row>)"
                  R"(<row r="2"><c r="A2"><f>SUM(A1:A3)</f><v>6</v></c><c r="b2" t="b"><v>1</v></c><c r="C2"><v>3.14</v></c>)"
                  R"(<c r="D2" s="1"/><c r="E2" s="1"><v></v></c><c r="F2" t="inlineStr"><is><t>in&amp;line</t></is></c></row>)"
                  R"(<row r="3"><c r="A3"><f t="shared" ref="A3:A5" si="0">B3*2+$C$1</f><v>1</v></c>)"
                  R"(<c r="B3"><f t="shared" si="7"/><v>cached</v></c></row>)"
                  R"(<row r="5"><c r="A5"><f t="shared" si="0"/><v>4</v></c></row>)"
                  R"(<row r="6"><c r="A6"><v>1</v></c><c r="A6"><v>2</v></c></row>)") },
    });
    ASSERT_EQ(result.sheets.size(), 1u);
    // A formula cell reads as "=" plus its formula, not its cached value. A boolean reads as "1",
    // and a styled cell without a value is absent. Of the two A6 cells, the later one wins.
    std::map<std::string, std::string> const expected {
        { "A1", "Bonjour" }, { "B1", " deux " }, { "A2", "=SUM(A1:A3)" }, { "B2", "1" }, { "C2", "3.14" },
        { "F2", "in&line" }, { "A3", "=B3*2+$C$1" }, { "B3", "cached" }, { "A5", "=B5*2+$C$1" }, { "A6", "2" },
    };
    EXPECT_EQ(result.sheets[0].cells, expected);
    EXPECT_EQ(result.sheets[0].name, "Feuille 1");
    EXPECT_EQ(result.total_cells, 11u); // A6 twice
}

TEST_F(XlsxReader, SheetsFollowTheWorkbook)
{
    test::Entries entries;
    for (int i = 1; i <= 11; ++i)
        entries.push_back({ "xl/worksheets/sheet" + std::to_string(i) + ".xml",
            sheet(R"(<row r="1"><c r="A1"><v>)" + std::to_string(i) + "</v></c></row>") });
    // Eleven worksheets and one chart sheet.
    entries.push_back({ "xl/chartsheets/sheet1.xml", "<chartsheet/>" });
    // The workbook names ten of the eleven worksheets, in its own order, with a chart sheet among them.
    std::string sheets, relationships;
    // Odd targets are absolute "/xl/" paths and even ones are relative to xl/; both forms must
    // resolve to the same parts.
    for (int i = 10; i >= 1; --i) {
        auto const n = std::to_string(i);
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relationships += "<Relationship Id=\"rId" + n + "\" Target=\"" + (i % 2 ? "/xl/" : "") + "worksheets/sheet" + n + ".xml\"/>";
        if (i == 5)
            sheets += R"(<sheet name="Chart" sheetId="99" r:id="rId99"/>)";
    }
    relationships += R"(<Relationship Id="rId99" Target="chartsheets/sheet1.xml"/>)";
    entries.push_back({ "xl/workbook.xml", "<workbook xmlns:r=\"urn:r\"><sheets>" + sheets + "</sheets></workbook>" });
    entries.push_back({ "xl/_rels/workbook.xml.rels", "<Relationships>" + relationships + "</Relationships>" });

    auto const result = read(entries);
    std::vector<std::pair<std::string, std::string>> got;
    for (auto const& s : result.sheets)
        got.emplace_back(s.name, s.cells.at("A1"));
    std::vector<std::pair<std::string, std::string>> expected;
    // The sheets follow the workbook's order from S10 down to S1, with the chart sheet skipped.
    // Worksheet 11, which the workbook does not name, comes last with the default name.
    for (int i = 10; i >= 1; --i)
        expected.emplace_back("S" + std::to_string(i), std::to_string(i));
    expected.emplace_back("Feuille 11", "11");
    EXPECT_EQ(got, expected);
}

TEST_F(XlsxReader, WithoutRelationshipsNamesGoByPositionInNumericOrder)
{
    // Without a relationships part, worksheets sort by number (1, 2, 10). The workbook's names
    // apply by position, and the third sheet gets the default "Feuille 3".
    auto const result = read({
        { "xl/worksheets/sheet10.xml", sheet("") },
        { "xl/worksheets/sheet2.xml", sheet("") },
        { "xl/worksheets/sheet1.xml", sheet("") },
        { "xl/workbook.xml", R"(<workbook><sheets><sheet name="Un"/><sheet name="Deux"/></sheets></workbook>)" },
    });
    ASSERT_EQ(result.sheets.size(), 3u);
    EXPECT_EQ(result.sheets[0].name, "Un");
    EXPECT_EQ(result.sheets[1].name, "Deux");
    EXPECT_EQ(result.sheets[2].name, "Feuille 3");
}

TEST_F(XlsxReader, BrokenPartsAndEmptyPackages)
{
    // The row has no r attribute and the second cell has a broken closing tag: the cell read
    // before the error is kept.
    auto const broken = read({ { "xl/worksheets/sheet1.xml", sheet(R"(<row><c r="A1"><v>1</v></c><c r="A2"><v>2</x>)") } });
    ASSERT_EQ(broken.sheets.size(), 1u);
    EXPECT_EQ(broken.sheets[0].cells, (std::map<std::string, std::string> { { "A1", "1" } }));

    // A package with no worksheet still yields one empty sheet with the default name.
    auto const empty = read({ { "docProps/app.xml", "<x/>" } });
    ASSERT_EQ(empty.sheets.size(), 1u);
    EXPECT_EQ(empty.sheets[0].name, "Feuille 1");
    EXPECT_TRUE(empty.sheets[0].cells.empty());
    EXPECT_EQ(empty.total_cells, 0u);

    write_file(root() / "x.xlsx", "PK but not really");
    auto const not_zip = read_xlsx((root() / "x.xlsx").string());
    ASSERT_FALSE(not_zip);
    EXPECT_EQ(not_zip.error().text.rfind("Archive .xlsx invalide : ", 0), 0u);
}

TEST_F(XlsxReader, WhatTheWriterWritesReadsBack)
{
    auto const path = root() / "round.xlsx";
    // Identifier-like texts that the writer must keep as text, so they come back exactly. "12" is
    // written as a number and reads back as the same text, and the line feed survives.
    std::map<std::string, std::string> const identifiers { { "D1", "6222600910054609167" }, { "D2", "000009" },
        { "D3", "0135352" }, { "D4", "20.10" }, { "D5", "+5" }, { "D6", "12" }, { "D7", "Hello\nFoo" } };
    // "1,5" must read back as "1.5", "b2" as "B2", and the formula with its "=". A sheet name with
    // "&" and accents survives escaping.
    std::vector<SheetData> sheets { { "Données & co", { { "A1", "1,5" }, { "b2", "texte" }, { "C3", "=A1*2" } } },
        { "Vide", {} }, { "Identifiants", identifiers } };
    auto size = write_xlsx(path, sheets);
    ASSERT_TRUE(size) << size.error().text;
    auto result = read_xlsx(path);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->sheets.size(), 3u);
    EXPECT_EQ(result->sheets[0].name, "Données & co");
    EXPECT_EQ(result->sheets[0].cells,
        (std::map<std::string, std::string> { { "A1", "1.5" }, { "B2", "texte" }, { "C3", "=A1*2" } }));
    EXPECT_EQ(result->sheets[1].name, "Vide");
    EXPECT_EQ(result->sheets[2].cells, identifiers);
    EXPECT_EQ(result->title, "round");
}

TEST_F(XlsxReader, NumbersInTheirShortestFormAndLineEndsAsLineFeeds)
{
    // CRLF becomes LF in shared strings and in inline strings alike.
    auto const result = read({
        { "xl/sharedStrings.xml", "<sst><si><t>Un\r\ndeux</t></si></sst>" },
        { "xl/worksheets/sheet1.xml",
            sheet(R"(<row r="1"><c r="A1"><v>1E-10</v></c><c r="B1"><v>2.2999999999999998</v></c>)"
                  R"(<c r="C1" t="n"><v>1.0</v></c><c r="D1"><v>6222600910054609167</v></c><c r="E1" t="str"><v>1.0</v></c>)"
                  R"(<c r="F1" t="e"><v>#N/A</v></c><c r="G1"><v>-0</v></c><c r="H1"><v>0.30000000000000004</v></c></row>)"
                  "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Hello\r\nFoo</t></is></c>"
                  "<c r=\"B2\" t=\"s\"><v>0</v></c></row>") },
    });
    ASSERT_EQ(result.sheets.size(), 1u);
    // Numbers return in shortest fixed form: 1E-10 becomes 0.0000000001, 2.2999999999999998
    // becomes 2.3 and 1.0 becomes 1. A value needing more than 15 significant digits keeps the
    // exponent form, as with H1, and the writer accepts that form back as a number. Cells typed
    // str and e keep their text exactly as stored.
    std::map<std::string, std::string> const expected {
        { "A1", "0.0000000001" }, { "B1", "2.3" }, { "C1", "1" }, { "D1", "6.222600910054609e+18" }, { "E1", "1.0" },
        { "F1", "#N/A" }, { "G1", "-0" }, { "H1", "3.0000000000000004e-01" }, { "A2", "Hello\nFoo" }, { "B2", "Un\ndeux" },
    };
    EXPECT_EQ(result.sheets[0].cells, expected);
}

} // namespace
} // namespace vone::docs
