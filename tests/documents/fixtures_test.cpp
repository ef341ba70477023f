// Packages made by other programs and hand-made faulty ones (tests/documents/fixtures/make_fixtures.py).
#include "documents/docx_reader.h"
#include "documents/pptx_reader.h"
#include "documents/xlsx_reader.h"

#include "package_builder.h"

#include <gtest/gtest.h>

namespace vone::docs {
namespace {

using Cells = std::map<std::string, std::string>;

// Each package comes from a fixture file and is pinned by exact or partial expectations.
TEST(OfficeFixtures, WordPackagesOfOtherPrograms)
{
    auto const made_by_python_docx = read_docx(test::fixture_path("python-docx.docx"));
    ASSERT_TRUE(made_by_python_docx) << made_by_python_docx.error().text;
    // The template's styles name Courier first; the run that names Arial keeps it.
    EXPECT_EQ(made_by_python_docx->html,
        "<h1 style=\"font-family:'Courier', sans-serif;\">Titre du document</h1>\n"
        "<p style=\"font-family:'Arial', sans-serif;\">Début en Arial et fin.</p>\n"
        "<p style=\"font-family:'Courier', sans-serif;\">Élément de liste</p>\n"
        "<p style=\"font-family:'Courier', sans-serif;\">Cellule A</p>\n"
        "<p style=\"font-family:'Courier', sans-serif;\">Cellule B</p>\n");
    // Each family is listed once, in order of first appearance: Courier from the styles, then
    // Arial from a run.
    EXPECT_EQ(made_by_python_docx->fonts, (std::vector<std::string> { "Courier", "Arial" }));
    EXPECT_EQ(made_by_python_docx->word_count, 15u);

    auto const made_by_libreoffice = read_docx(test::fixture_path("libreoffice.docx"));
    ASSERT_TRUE(made_by_libreoffice) << made_by_libreoffice.error().text;
    // Only fragments are checked here, so the surrounding output may change without failing this
    // test.
    EXPECT_NE(made_by_libreoffice->html.find(
                  "<p style=\"font-family:'Georgia', sans-serif;\">Un texte riche en styles &amp; &lt;signes&gt;</p>\n"),
        std::string::npos);
    // A line break inside a paragraph becomes <br>, and the tab adds no text, so "Tabulation" is
    // the whole paragraph.
    EXPECT_NE(made_by_libreoffice->html.find(">Première ligne<br>seconde ligne</p>\n"), std::string::npos);
    EXPECT_NE(made_by_libreoffice->html.find(">Tabulation</p>\n"), std::string::npos);
    EXPECT_EQ(made_by_libreoffice->paragraph_count, 5u);
}

TEST(OfficeFixtures, SpreadsheetPackagesOfOtherPrograms)
{
    auto const made_by_openpyxl = read_xlsx(test::fixture_path("openpyxl.xlsx"));
    ASSERT_TRUE(made_by_openpyxl) << made_by_openpyxl.error().text;
    ASSERT_EQ(made_by_openpyxl->sheets.size(), 2u);
    EXPECT_EQ(made_by_openpyxl->sheets[0].name, "Données");
    // Cells are keyed by reference. A formula is kept as "=" plus its text rather than its cached
    // value, and the boolean reads as "1".
    EXPECT_EQ(made_by_openpyxl->sheets[0].cells, (Cells { { "A1", "Nom" }, { "A2", "pi" }, { "A3", "vrai" },
                                                     { "B1", "Valeur" }, { "B2", "3.14159" }, { "B3", "1" }, { "B4", "=SUM(B2:B3)" } }));
    // The empty sheet is still listed, with its name, in workbook order.
    EXPECT_EQ(made_by_openpyxl->sheets[1].name, "Vide");

    // Shared strings, cached values and two sheets, one of them named with an ampersand.
    auto const made_by_libreoffice = read_xlsx(test::fixture_path("libreoffice.xlsx"));
    ASSERT_TRUE(made_by_libreoffice) << made_by_libreoffice.error().text;
    ASSERT_EQ(made_by_libreoffice->sheets.size(), 2u);
    EXPECT_EQ(made_by_libreoffice->sheets[0].name, "Ventes");
    EXPECT_EQ(made_by_libreoffice->sheets[0].cells,
        (Cells { { "A1", "Produit" }, { "A2", "Pomme" }, { "A3", "Pomme" }, { "A4", "Total" }, { "B1", "Prix" },
            { "B2", "1.5" }, { "B3", "2.25" }, { "B4", "=SUM(B2:B3)" } }));
    EXPECT_EQ(made_by_libreoffice->sheets[1].name, "R&D");
    EXPECT_EQ(made_by_libreoffice->sheets[1].cells, (Cells { { "A1", "1" }, { "B1", "=Ventes!B4*2" } }));
    // total_cells adds up the cells of both sheets: 8 plus 2 gives 10.
    EXPECT_EQ(made_by_libreoffice->total_cells, 10u);
}

TEST(OfficeFixtures, PresentationOfLibreOffice)
{
    auto const deck = read_pptx(test::fixture_path("libreoffice.pptx"));
    ASSERT_TRUE(deck) << deck.error().text;
    ASSERT_EQ(deck->slides.size(), 2u);
    EXPECT_EQ(deck->slides[0].title, "Premier titre");
    // The body joins its paragraphs with "\n", and the escaped ampersand is read as "&".
    EXPECT_EQ(deck->slides[0].body, "Point A\nPoint B & C");
    EXPECT_EQ(deck->slides[1].title, "Second");
    // Only the presence of Georgia is checked, not the order or length of the font list.
    EXPECT_NE(std::find(deck->fonts.begin(), deck->fonts.end(), "Georgia"), deck->fonts.end());
}

// Each faulty package fails the whole read with the text of the layer that refused it: the archive
// checksum, the UTF-8 decoding, or the size limit naming the part.
TEST(OfficeFixtures, ArchiveFaults)
{
    struct Case {
        std::string_view fixture;
        std::string_view error;
    };
    Case const cases[] = {
        { "crc-mismatch.docx", "Invalid checksum" },
        { "latin1-document.docx", "stream did not contain valid UTF-8" },
        { "huge-document.docx", "Entrée trop volumineuse : word/document.xml (plus de 256 Mio)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto const result = read_docx(test::fixture_path(c.fixture));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text, c.error);
    }

    // A styles part that is not UTF-8 reads as empty; the document reads normally.
    auto const latin1_styles = read_docx(test::fixture_path("latin1-styles.docx"));
    ASSERT_TRUE(latin1_styles) << latin1_styles.error().text;
    EXPECT_EQ(latin1_styles->html, "<p>café ok</p>\n");
    // Because the styles read as empty, no font is listed and the paragraph carries no
    // font-family.
    EXPECT_TRUE(latin1_styles->fonts.empty());
}

TEST(OfficeFixtures, RefusedAndOversizedSpreadsheetParts)
{
    // The encrypted entry and the one in an unknown method are left out.
    auto const refused = read_xlsx(test::fixture_path("refused-entries.xlsx"));
    ASSERT_TRUE(refused) << refused.error().text;
    ASSERT_EQ(refused->sheets.size(), 1u);
    // Only the one readable sheet remains, and its cells still read normally.
    EXPECT_EQ(refused->sheets[0].cells, (Cells { { "A1", "1" } }));

    // A worksheet past 256 MiB is scanned as far as the limit.
    auto const huge = read_xlsx(test::fixture_path("huge-sheet.xlsx"));
    ASSERT_TRUE(huge) << huge.error().text;
    // The huge sheet still yields A1, which lies before the limit.
    EXPECT_EQ(huge->sheets[0].cells, (Cells { { "A1", "42" } }));
}

} // namespace
} // namespace vone::docs
