"""The PDF studio's office exports, written by the front end's own writers in node, read back by
python3-openpyxl and python3-docx, checked by xmllint and converted to PDF by LibreOffice."""
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import docx
import openpyxl
import pytest

HERE = Path(__file__).resolve().parent


@pytest.fixture(scope="module")
def folder():
    node = shutil.which("node")
    if node is None:
        pytest.fail("node is needed to run the front end's writers")
    out = Path(tempfile.mkdtemp(prefix="vone-pdf-writers-"))
    subprocess.run([node, str(HERE / "pdf_writers.mjs"), str(out)], check=True, timeout=60)
    yield out
    shutil.rmtree(out, ignore_errors=True)


def test_openpyxl_reads_numbers_texts_and_empty_pages(folder):
    book = openpyxl.load_workbook(folder / "studio.xlsx")
    assert book.sheetnames == ["Page 1", "Page 2", "Page 3"]
    rows = [[c.value for c in row] for row in book["Page 1"].iter_rows()]
    assert rows[2] == ["Pain & <beurre>", 1234.5, "12a"]
    assert rows[3] == ["Total", -3, 1000]
    assert rows[4][0] == "Texte avec un caractère de contrôle, des accents éèà, € et 語"
    assert book["Page 2"]["A1"].value == "Seconde page"
    assert book["Page 3"]["A1"].value == "(Page sans texte détecté — essayez l’OCR local)"


def test_python_docx_reads_headings_tables_and_paragraphs(folder):
    document = docx.Document(str(folder / "studio.docx"))
    paragraphs = [(p.text, any(r.bold for r in p.runs)) for p in document.paragraphs if p.text.strip()]
    assert paragraphs == [("ARTICLE 1 : Objet", True), ("Texte avec un caractère de contrôle, des accents éèà, € et 語", False),
                          ("2) Durée", True), ("Note ajoutée", False), ("Seconde page", False)]
    table = document.tables[0]
    assert [[c.text for c in row.cells] for row in table.rows] == [
        ["Désignation", "Quantité", "Montant"], ["Pain & <beurre>", "1 234,50", "12a"], ["Total", "-3", "1\u202f000"]]
    section = document.sections[0]
    assert (section.page_width, section.page_height, section.left_margin) == (11906 * 635, 16838 * 635, 1134 * 635)


@pytest.mark.parametrize("name", ["studio.xlsx", "studio.docx", "studio.pptx"])
def test_every_xml_part_is_well_formed(folder, name):
    with zipfile.ZipFile(folder / name) as package:
        for part in package.namelist():
            if part.endswith(".xml") or part.endswith(".rels"):
                path = folder / "parts" / name / part
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(package.read(part))
                subprocess.run(["xmllint", "--noout", str(path)], check=True, timeout=30)


@pytest.mark.parametrize("name, pages, words", [
    ("studio.docx", None, ["ARTICLE 1 : Objet", "Pain & <beurre>", "\x0cSeconde page"]),
    ("studio.xlsx", None, ["1234.5", "12a", "Seconde page"]),
    ("studio.pptx", 2, []),
    ("studio.rtf", None, ["\x0cPage 2", "Désignation Quantité Montant", "€", "語"]),
])
def test_libreoffice_converts_each_export(folder, name, pages, words):
    outdir = folder / f"converted-{name}"
    subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{folder}/lo", "--convert-to", "pdf",
                    "--outdir", str(outdir), str(folder / name)], check=True, capture_output=True, timeout=180)
    pdf = outdir / "studio.pdf"
    info = subprocess.run(["pdfinfo", str(pdf)], check=True, capture_output=True, timeout=30).stdout.decode()
    if pages is not None:
        assert f"Pages:           {pages}" in info
    text = subprocess.run(["pdftotext", str(pdf), "-"], check=True, capture_output=True, timeout=30).stdout.decode()
    for word in words:
        assert word in text, (word, text)


def test_csv_and_html_bytes(folder):
    csv = (folder / "studio.csv").read_bytes()
    assert csv.startswith(b'\xef\xbb\xbf"--- Page 1 ---"\r\n"ARTICLE 1 : Objet"\r\n"D\xc3\xa9signation";"Quantit\xc3\xa9";"Montant"\r\n')
    assert csv.endswith(b'"Note ajout\xc3\xa9e"\r\n\r\n"--- Page 2 ---"\r\n"Seconde page"\r\n\r\n"--- Page 3 ---"\r\n')
    html = (folder / "studio.html").read_text(encoding="utf-8")
    assert "<title>studio &lt;test&gt;</title>" in html and "Pain &amp; &lt;beurre&gt; 1 234,50 12a" in html
    subprocess.run(["xmllint", "--html", "--noout", str(folder / "studio.html")], check=True, timeout=30)
