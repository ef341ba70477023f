"""The office commands through velmarix-invoke, their packages checked by other programs' readers:
python-docx and openpyxl open what we write, Python's zipfile checks the archive's layout, and
xmllint checks that every part is well-formed."""

import json
import os
import shutil
import stat
import subprocess
import tempfile
import zipfile
from pathlib import Path

import docx
import openpyxl
import pytest

INVOKE = os.environ["VELMARIX_INVOKE"]
FIXTURES = Path(__file__).parent / "fixtures"


@pytest.fixture()
def home(tmp_path):
    (tmp_path / "config").mkdir()
    return tmp_path


def invoke(home, name, args, extra_env=None):
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"))
    env.update(extra_env or {})
    run = subprocess.run([INVOKE, name, json.dumps(args)], capture_output=True, text=True, env=env, timeout=60)
    return json.loads(run.stdout)


def recents(home):
    return invoke(home, "fs_get_recents", {})["value"]


def check_archive(path, expected_names):
    """Entry order, Deflate, the 1980-01-01 date, mode 0100644, no extra field; every part well-formed."""
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        assert [i.filename for i in infos] == expected_names
        for info in infos:
            assert info.compress_type == zipfile.ZIP_DEFLATED
            assert info.date_time == (1980, 1, 1, 0, 0, 0)
            assert info.external_attr >> 16 == 0o100644
            assert info.extra == b""
            data = archive.read(info)
            lint = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
            assert lint.returncode == 0, (info.filename, lint.stderr)
        return {i.filename: archive.read(i) for i in infos}


DOCX_ENTRIES = ["[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/styles.xml",
                "word/document.xml"]


def test_docx_written_is_read_by_python_docx(home):
    path = home / "lettre.docx"
    blocks = [
        ["h1", "Titre"],
        {"kind": "h2", "text": "Sous-titre", "font": " Georgia "},
        {"kind": "li", "text": "a < b & \"c\" l'été"},
        {"kind": "p", "text": "ligne\u0001 avec\tun contrôle", "font": "   "},
        {"kind": "H1", "text": "pas un titre", "unknown": 1},
    ]
    reply = invoke(home, "engine_write_docx", {"filePath": str(path), "blocks": blocks})
    assert reply["ok"], reply
    assert reply["value"] == path.stat().st_size
    parts = check_archive(path, DOCX_ENTRIES)
    assert [len(parts[n]) for n in DOCX_ENTRIES[:4]] == [570, 302, 287, 608]

    document = docx.Document(str(path))
    paragraphs = [(p.style.name if p.style else None, p.text, [r.font.name for r in p.runs])
                  for p in document.paragraphs]
    assert paragraphs == [
        ("Heading 1", "Titre", [None]),
        ("Heading 2", "Sous-titre", ["Georgia"]),
        (None, "\u2022 a < b & \"c\" l'été", [None]),
        (None, "ligne avec\tun contrôle", [None]),
        (None, "pas un titre", [None]),
    ]
    section = document.sections[0]
    assert (round(section.page_width.mm), round(section.page_height.mm)) == (210, 297)

    head = recents(home)[0]
    assert (head["path"], head["name"], head["size"]) == (str(path), "lettre.docx", reply["value"])

    read = invoke(home, "engine_read_docx", {"filePath": str(path)})["value"]
    assert list(read) == ["title", "html", "fonts", "paragraph_count", "word_count", "elapsed_ms"]
    assert read["html"] == ("<h1>Titre</h1>\n"
                            "<h2 style=\"font-family:'Georgia', sans-serif;\">Sous-titre</h2>\n"
                            "<p>\u2022 a &lt; b &amp; &quot;c&quot; l'été</p>\n"
                            "<p>ligne avec\tun contrôle</p>\n"
                            "<p>pas un titre</p>\n")
    assert (read["title"], read["fonts"], read["paragraph_count"]) == ("lettre", ["Georgia"], 5)


def test_docx_empty_list_and_rejections(home):
    path = home / "vide.docx"
    assert invoke(home, "engine_write_docx", {"filePath": str(path), "blocks": []})["ok"]
    assert docx.Document(str(path)).paragraphs == []
    cases = [
        ({"kind": "p", "text": "x", "font": None}, "invalid type: null, expected a string"),
        (["p"], "invalid length 1, expected struct DocxBlock with 3 elements"),
        (["p", "x", "", "extra"], "invalid length 4, expected fewer elements in array"),
        ("p", "invalid type: string \"p\", expected struct DocxBlock"),
    ]
    for block, reason in cases:
        target = home / "rejected.docx"
        reply = invoke(home, "engine_write_docx", {"filePath": str(target), "blocks": [["p", "ok"], block]})
        assert reply == {"ok": False, "error": f"invalid args `blocks` for command `engine_write_docx`: {reason}"}
        assert not target.exists()
    assert [r["name"] for r in recents(home)] == ["vide.docx"]


def test_failed_write_keeps_file_and_recents(home):
    target = home / "garde.docx"
    target.write_bytes(b"old contents")
    target.chmod(0o640)
    link = home / "lien.docx"
    link.symlink_to(target.name)
    assert invoke(home, "engine_write_docx", {"filePath": str(link), "blocks": [["p", "x"]]})["ok"]
    assert link.is_symlink() and zipfile.is_zipfile(target)
    assert stat.S_IMODE(target.stat().st_mode) == 0o640
    assert sorted(p.name for p in home.iterdir()) == ["config", "garde.docx", "lien.docx"]

    before = recents(home)
    reply = invoke(home, "engine_write_docx", {"filePath": "/dev/full", "blocks": [["p", "x"]]})
    assert reply == {"ok": False, "error": "No space left on device (os error 28)"}
    assert recents(home) == before


def test_read_of_missing_file_still_enters_recents(home):
    missing = home / "absent" / "notes.docx"
    reply = invoke(home, "engine_read_docx", {"filePath": str(missing) + "/"})
    assert reply == {"ok": False, "error": "Ouverture .docx impossible : No such file or directory (os error 2)"}
    head = recents(home)[0]
    assert (head["path"], head["name"], head["size"]) == (str(missing) + "/", "notes.docx", 0)


def test_xlsx_written_is_read_by_openpyxl(home):
    path = home / "budget.xlsx"
    sheets = [
        {"name": "Recettes & dépenses", "cells": {"A1": "Libellé", "B1": "1,5", "b2": "=SUM(B1:B1)*2", "A2": "l'été <3",
                                                 "C3": "nan", "a+4": "4", "A0": "zéro", "A01": "x", "A1 ": "bad"}},
        ["Vide", {}],
    ]
    reply = invoke(home, "engine_write_xlsx", {"filePath": str(path), "sheets": sheets})
    assert reply["ok"], reply
    assert reply["value"] == path.stat().st_size
    parts = check_archive(path, ["xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "[Content_Types].xml",
                                 "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels"])
    assert len(parts["_rels/.rels"]) == 300
    assert b'</sheets><calcPr fullCalcOnLoad="1"/></workbook>' in parts["xl/workbook.xml"]

    book = openpyxl.load_workbook(str(path))
    assert book.sheetnames == ["Recettes & dépenses", "Vide"]
    sheet = book["Recettes & dépenses"]
    values = {c.coordinate: c.value for row in sheet.iter_rows() for c in row if c.value is not None}
    assert values == {"A1": "Libellé", "B1": 1.5, "A2": "l'été <3", "B2": "=SUM(B1:B1)*2", "C3": "nan", "A4": 4}
    assert book["Vide"].max_row == 1 and book["Vide"]["A1"].value is None

    read = invoke(home, "engine_read_xlsx", {"filePath": str(path)})["value"]
    assert list(read) == ["title", "sheets", "total_cells", "elapsed_ms"]
    assert read["title"] == "budget"
    assert [list(s) for s in read["sheets"]] == [["name", "cells"], ["name", "cells"]]
    assert read["sheets"][0]["cells"] == {"A1": "Libellé", "B1": "1.5", "A2": "l'été <3", "B2": "=SUM(B1:B1)*2", "C3": "nan",
                                          "A4": "4"}
    assert read["total_cells"] == 6


def test_xlsx_made_by_openpyxl_reads_back(home):
    path = home / "openpyxl.xlsx"
    book = openpyxl.Workbook()
    first = book.active
    first.title = "Un"
    first["A1"] = "texte"
    first["A2"] = 2.5
    first["A3"] = "=A2*2"
    first["B1"] = True
    for name in ["Deux", "Trois", "Quatre", "Cinq", "Six", "Sept", "Huit", "Neuf", "Dix", "Onze"]:
        book.create_sheet(name)["A1"] = name
    book.save(str(path))
    read = invoke(home, "engine_read_xlsx", {"filePath": str(path)})["value"]
    assert [s["name"] for s in read["sheets"]] == ["Un", "Deux", "Trois", "Quatre", "Cinq", "Six", "Sept", "Huit",
                                                  "Neuf", "Dix", "Onze"]
    assert read["sheets"][0]["cells"] == {"A1": "texte", "A2": "2.5", "A3": "=A2*2", "B1": "1"}
    assert read["sheets"][10]["cells"] == {"A1": "Onze"}


def test_xlsx_identifiers_survive_open_and_save(home):
    source = home / "identifiants.xlsx"
    book = openpyxl.Workbook()
    sheet = book.active
    identifiers = ["6222600910054609167", "000009", "0135352", "20.10", "+33612345678", "1234567890123456", "1e3"]
    for row, text in enumerate(identifiers, start=1):
        sheet.cell(row=row, column=1, value=text)
    for row, number in enumerate([12, -3.5, 0.1 + 0.2, 1e-10, 6222600910054609167], start=1):
        sheet.cell(row=row, column=2, value=number)
    book.save(str(source))

    read = invoke(home, "engine_read_xlsx", {"filePath": str(source)})["value"]
    saved = home / "enregistre.xlsx"
    assert invoke(home, "engine_write_xlsx", {"filePath": str(saved), "sheets": read["sheets"]})["ok"]

    def values(path):
        return {c.coordinate: c.value for row in openpyxl.load_workbook(str(path)).active.iter_rows() for c in row
                if c.value is not None}
    assert {k: v for k, v in values(saved).items() if k.startswith("A")} == {
        f"A{row}": text for row, text in enumerate(identifiers, start=1)}
    # Numbers stay numbers of the same value, whatever spelling openpyxl gave them.
    assert {k: v for k, v in values(saved).items() if k.startswith("B")} == {
        k: v for k, v in values(source).items() if k.startswith("B")}


def test_xlsx_empty_list_and_rejections(home):
    path = home / "vide.xlsx"
    assert invoke(home, "engine_write_xlsx", {"filePath": str(path), "sheets": []})["ok"]
    book = openpyxl.load_workbook(str(path))
    assert book.sheetnames == ["Feuille 1"]
    for sheet, reason in [({"name": "a", "cells": {"A1": 5}}, "invalid type: integer `5`, expected a string"),
                          (["a"], "invalid length 1, expected struct SheetData with 2 elements")]:
        reply = invoke(home, "engine_write_xlsx", {"filePath": str(home / "r.xlsx"), "sheets": [sheet]})
        assert reply == {"ok": False, "error": f"invalid args `sheets` for command `engine_write_xlsx`: {reason}"}
    assert [r["name"] for r in recents(home)] == ["vide.xlsx"]


def test_pptx_written_and_read(home):
    path = home / "expose.pptx"
    slides = [{"title": "Bonjour & l'équipe", "body": "un\r\ndeux\n\ntrois\n"}] + [[f"Titre {i}", ""] for i in range(2, 11)]
    reply = invoke(home, "engine_write_pptx", {"filePath": str(path), "slides": slides})
    assert reply["ok"], reply
    names = [f"ppt/slides/slide{i}.xml" for i in range(1, 11)]
    parts = check_archive(path, names + ["[Content_Types].xml", "_rels/.rels", "ppt/presentation.xml",
                                         "ppt/_rels/presentation.xml.rels"])
    assert len(parts["_rels/.rels"]) == 305
    presentation = parts["ppt/presentation.xml"].decode()
    assert '<p:sldId id="256" r:id="rId1"/>' in presentation and '<p:sldId id="265" r:id="rId10"/>' in presentation
    assert "<a:t>Bonjour &amp; l'équipe</a:t>" in parts["ppt/slides/slide1.xml"].decode()

    read = invoke(home, "engine_read_pptx", {"filePath": str(path)})["value"]
    assert list(read) == ["title", "slides", "fonts", "elapsed_ms"]
    assert read["slides"][0] == {"title": "Bonjour & l'équipe", "body": "un\ndeux\ntrois"}
    assert [s["title"] for s in read["slides"]][1:] == [f"Titre {i}" for i in range(2, 11)]

    empty = home / "vide.pptx"
    assert invoke(home, "engine_write_pptx", {"filePath": str(empty), "slides": []})["ok"]
    with zipfile.ZipFile(empty) as archive:
        assert "<a:p/>" in archive.read("ppt/slides/slide1.xml").decode()
    assert invoke(home, "engine_read_pptx", {"filePath": str(empty)})["value"]["slides"] == [
        {"title": "Nouvelle présentation", "body": ""}]


SOFFICE = shutil.which("soffice")


@pytest.mark.skipif(not SOFFICE, reason="LibreOffice is not installed")
def test_libreoffice_renders_our_packages(home):
    docx_path = home / "lettre.docx"
    pptx_path = home / "expose.pptx"
    assert invoke(home, "engine_write_docx", {"filePath": str(docx_path), "blocks": [["h1", "Titre"], ["p", "Texte"]]})["ok"]
    assert invoke(home, "engine_write_pptx", {"filePath": str(pptx_path), "slides": [["Titre", "Corps"]]})["ok"]
    profile = home / "lo-profile"
    for source in (docx_path, pptx_path):
        subprocess.run([SOFFICE, f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                        "--outdir", str(home), str(source)], check=True, capture_output=True, timeout=180)
    sizes = {}
    for name in ("lettre.pdf", "expose.pdf"):
        info = subprocess.run(["pdfinfo", str(home / name)], capture_output=True, text=True, check=True).stdout
        sizes[name] = next(line.split(":", 1)[1].split("pts")[0].strip() for line in info.splitlines()
                           if line.startswith("Page size"))
    width, height = (float(v) for v in sizes["lettre.pdf"].split(" x "))
    assert (round(width), round(height)) == (595, 842)  # A4
    width, height = (float(v) for v in sizes["expose.pdf"].split(" x "))
    assert (round(width), round(height)) == (960, 540)


@pytest.fixture(scope="module")
def french_locale(tmp_path_factory):
    """LC_ALL=fr_FR.UTF-8, compiled into a private LOCPATH when the system does not have it."""
    installed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    if "fr_fr.utf8" in installed:
        return {"LC_ALL": "fr_FR.UTF-8"}
    locpath = tmp_path_factory.mktemp("locales")
    made = subprocess.run(["localedef", "-i", "fr_FR", "-f", "UTF-8", str(locpath / "fr_FR.UTF-8")],
                          capture_output=True, timeout=120)
    if not (locpath / "fr_FR.UTF-8").exists():
        pytest.skip(f"the French locale cannot be made here: {made.stderr!r}")
    return {"LC_ALL": "fr_FR.UTF-8", "LOCPATH": str(locpath)}


def test_same_texts_and_numbers_under_french_locale(home, french_locale):
    # The locale really is French for the process: its own decimal separator is a comma.
    probe = subprocess.run(["/usr/bin/python3", "-c", "import locale; locale.setlocale(locale.LC_ALL, ''); "
                            "print(locale.localeconv()['decimal_point'])"],
                           capture_output=True, text=True, env=dict(os.environ, **french_locale))
    assert probe.stdout.strip() == ","

    path = home / "nombres.xlsx"
    cells = {"A1": "1,5", "A2": "0.1", "A3": "1e3", "A4": "-0"}
    assert invoke(home, "engine_write_xlsx", {"filePath": str(path), "sheets": [["F", cells]]}, french_locale)["ok"]
    with zipfile.ZipFile(path) as archive:
        sheet = archive.read("xl/worksheets/sheet1.xml").decode()
    for value in ("<v>1.5</v>", "<v>0.1</v>", "<t>1e3</t>", "<v>-0</v>"):
        assert value in sheet
    assert invoke(home, "engine_read_xlsx", {"filePath": str(path)}, french_locale)["value"]["sheets"][0]["cells"] == {
        "A1": "1.5", "A2": "0.1", "A3": "1e3", "A4": "-0"}

    missing = invoke(home, "engine_read_docx", {"filePath": str(home / "absent.docx")}, french_locale)
    assert missing == {"ok": False, "error": "Ouverture .docx impossible : No such file or directory (os error 2)"}
    not_zip = home / "texte.pptx"
    not_zip.write_text("bonjour")
    assert invoke(home, "engine_read_pptx", {"filePath": str(not_zip)}, french_locale) == {
        "ok": False, "error": "Archive .pptx invalide : Not a zip archive"}
