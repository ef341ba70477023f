"""The word processor's own .docx export, read back by python3-docx, checked by xmllint and
converted to PDF by LibreOffice."""
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import docx
import pytest
from docx.shared import Pt, RGBColor

HERE = Path(__file__).resolve().parent
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

EDITOR = (
    "<h1>Rapport annuel</h1>"
    "<h2>Synthèse</h2>"
    '<p style="text-align: justify">Texte <b>gras</b> et <span style="color: rgb(220, 38, 38)">rouge</span>'
    " &amp; &lt;balises&gt; \u000cfin</p>"
    '<p style="text-align: center">centré<br>deuxième ligne</p>'
    "<ol><li>premier</li><li>second</li></ol>"
    "<ul><li>puce</li></ul>"
    "<table><tbody><tr><th>Indicateur</th><th>Valeur</th><th></th></tr>"
    "<tr><td>Ventes</td><td>42</td><td></td></tr></tbody></table>"
    "<hr><p><img src=\"data:image/png;base64,AAAA\"></p>"
)


@pytest.fixture(scope="module")
def package():
    node = shutil.which("node")
    if node is None:
        pytest.fail("node is needed to run the front end's export")
    folder = Path(tempfile.mkdtemp(prefix="vone-docs-export-"))
    path = folder / "rapport.docx"
    subprocess.run([node, str(HERE / "docs_exports.mjs"), str(path)], input=EDITOR.encode(), check=True, timeout=60)
    yield path
    shutil.rmtree(folder, ignore_errors=True)


def test_python_docx_reads_texts_formats_and_tables(package):
    document = docx.Document(str(package))
    texts = [p.text for p in document.paragraphs]
    assert texts[:6] == ["Rapport annuel", "Synthèse", "Texte gras et rouge & <balises> fin",
                         "centré\ndeuxième ligne", "1. premier", "2. second"]
    assert texts[6] == "• puce"
    heading = document.paragraphs[1].runs[0]
    assert heading.bold and heading.font.size == Pt(15)
    body = document.paragraphs[2]
    assert body.alignment == 3 and document.paragraphs[3].alignment == 1  # both, center
    assert [r.text for r in body.runs if r.bold] == ["gras"]
    assert [r.font.color.rgb for r in body.runs if r.text == "rouge"] == [RGBColor(0xDC, 0x26, 0x26)]
    table = document.tables[0]
    assert [[c.text for c in row.cells] for row in table.rows] == [["Indicateur", "Valeur", ""], ["Ventes", "42", ""]]
    header = table.rows[0].cells[0]
    assert header._tc.tcPr.find(f"{W}shd").get(f"{W}fill") == "1D4ED8"
    run = header.paragraphs[0].runs[0]
    assert run.bold and run.font.size == Pt(11) and run.font.color.rgb == RGBColor(0xFF, 0xFF, 0xFF)
    # The image-only paragraph keeps one empty run.
    assert document.paragraphs[-1].text == ""


def test_every_part_is_well_formed_and_libreoffice_converts_it(package, tmp_path):
    with zipfile.ZipFile(package) as archive:
        for name in archive.namelist():
            if name.endswith("/"):
                continue
            part = tmp_path / name.replace("/", "_")
            part.write_bytes(archive.read(name))
            subprocess.run(["xmllint", "--noout", str(part)], check=True, timeout=30)
    profile = tmp_path / "profile"
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                    "--outdir", str(tmp_path), str(package)], check=True, timeout=120, capture_output=True)
    pdf = tmp_path / "rapport.pdf"
    assert pdf.exists()
    text = subprocess.run(["pdftotext", str(pdf), "-"], check=True, timeout=30, capture_output=True).stdout.decode()
    assert "Rapport annuel" in text and "Indicateur" in text and "2. second" in text
