"""The presentation editor's own .pptx export: the package read back with the standard zip and XML
readers, then opened by LibreOffice Impress, which must turn it into one PDF page per slide."""
import re
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
P = "{http://schemas.openxmlformats.org/presentationml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PKG = "{http://schemas.openxmlformats.org/package/2006/relationships}"


@pytest.fixture(scope="module")
def folder():
    path = Path(tempfile.mkdtemp(prefix="vone-slides-export-"))
    for deck in ("default", "image-only"):
        subprocess.run(["node", str(HERE / "slides_exports.mjs"), str(path / f"{deck}.pptx"), deck], check=True, timeout=60)
    yield path
    shutil.rmtree(path, ignore_errors=True)


def relationships(package, part):
    folder, name = part.rsplit("/", 1) if "/" in part else ("", part)
    rels = ET.fromstring(package.read(f"{folder}/_rels/{name}.rels" if folder else f"_rels/{name}.rels"))
    return {rel.get("Id"): (rel.get("Type").rsplit("/", 1)[1], rel.get("Target")) for rel in rels.iter(f"{PKG}Relationship")}


def test_every_reference_of_the_package_resolves(folder):
    with zipfile.ZipFile(folder / "default.pptx") as package:
        names = set(package.namelist())
        assert package.testzip() is None
        types = ET.fromstring(package.read("[Content_Types].xml"))
        overrides = {o.get("PartName").lstrip("/") for o in types if o.tag.endswith("Override")}
        assert overrides == {n for n in names if n.endswith(".xml") and n != "[Content_Types].xml"}
        root = relationships(package, "")
        assert root == {"rId1": ("officeDocument", "ppt/presentation.xml")}
        presentation = ET.fromstring(package.read("ppt/presentation.xml"))
        rels = relationships(package, "ppt/presentation.xml")
        slide_ids = [(s.get("id"), rels[s.get(f"{R}id")]) for s in presentation.iter(f"{P}sldId")]
        assert slide_ids == [(str(255 + n), ("slide", f"slides/slide{n}.xml")) for n in range(1, 5)]
        master_ref = next(presentation.iter(f"{P}sldMasterId")).get(f"{R}id")
        assert rels[master_ref] == ("slideMaster", "slideMasters/slideMaster1.xml")
        assert ("theme", "theme/theme1.xml") in rels.values()
        size = presentation.find(f"{P}sldSz")
        assert (size.get("cx"), size.get("cy")) == ("9144000", "5143500")
        for n in range(1, 5):
            assert relationships(package, f"ppt/slides/slide{n}.xml") == {"rId1": ("slideLayout", "../slideLayouts/slideLayout1.xml")}
        title = ET.fromstring(package.read("ppt/slides/slide1.xml"))
        runs = [(r.find(f"{A}rPr").get("sz"), r.find(f"{A}t").text) for r in title.iter(f"{A}r")]
        assert runs[0] == ("3450", "Titre de votre Présentation")
        assert runs[1][0] == "1650" and runs[1][1].startswith("Sous-titre, date ou nom de l’intervenant")


@pytest.fixture(scope="module")
def converted(folder):
    """Both packages converted to PDF by one LibreOffice run, with a profile of its own."""
    soffice = shutil.which("soffice")
    if soffice is None:
        pytest.fail("LibreOffice Impress (libreoffice-impress-nogui) is needed")
    out = folder / "pdf"
    result = subprocess.run(
        [soffice, f"-env:UserInstallation=file://{folder / 'profile'}", "--headless", "--convert-to", "pdf",
         "--outdir", str(out), str(folder / "default.pptx"), str(folder / "image-only.pptx")],
        capture_output=True, text=True, timeout=240)
    assert result.returncode == 0, result.stderr
    assert "Error" not in result.stderr, result.stderr
    return out


@pytest.mark.parametrize("deck,pages", [("default", 4), ("image-only", 1)])
def test_libreoffice_impress_converts_each_slide_to_a_page(converted, deck, pages):
    pdf = converted / f"{deck}.pdf"
    assert pdf.exists(), f"LibreOffice wrote no {pdf.name}"
    info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True, timeout=30).stdout
    assert re.search(r"^Pages:\s+(\d+)", info, re.M).group(1) == str(pages)
    # 10 × 5.625 inches.
    assert re.search(r"^Page size:\s+720(\.0+)? x 405(\.0\d*)? pts", info, re.M), info


def test_libreoffice_shows_the_slide_texts(converted):
    text = subprocess.run(["pdftotext", str(converted / "default.pdf"), "-"], capture_output=True, text=True,
                          check=True, timeout=30).stdout
    for expected in ("Titre de votre Présentation", "Premier point important à présenter", "Colonne B", "100 %"):
        assert expected in text, expected
