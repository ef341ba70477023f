"""The sheets view in the real program: the grid computed by the back end, models, sheets, CSV and
.xlsx files through the scripted dialogs, the chart and the office-sheets module."""
import base64
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
CARLITO = Path("/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf")
TOAST = "return document.getElementById('voneToast').textContent"


@pytest.fixture(scope="module")
def app(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-sheets-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    # One family in the font cache, for the font selector.
    cache = home.config / "Velmarix Suite" / "fonts"
    cache.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(CARLITO, cache / "carlito_400.ttf")
    program = conftest.App(home, display)
    program.answers = {"open": [], "save": []}
    try:
        program.wait_for(READY)
        program.js("document.querySelector('.vone-nav-btn[data-app=sheets]').click()")
        program.wait_for("document.querySelector('#view-sheets td[data-ref=F2]')")
        yield program
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def files():
    folder = Path(tempfile.mkdtemp(prefix="vone-sheets-files-"))
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def answer_next(app, kind, value):
    """Scripts the next dialog of a kind; the program counts the answers it used, so lists only grow."""
    app.answers[kind].append(value)
    app.set_dialog_answers(app.answers)


def cell(app, ref):
    return app.js("const c = document.querySelector(`#view-sheets td[data-ref=${arguments[0]}]`);"
                  "return c && {text: c.textContent, title: c.title, cls: c.className}", ref)


def click_cell(app, ref):
    app.js("document.querySelector(`#view-sheets td[data-ref=${arguments[0]}]`).click()", ref)


def type_enter(app, text):
    """Types into the formula input and presses Enter; waits for the move to the next row."""
    before = app.js("return document.querySelector('#view-sheets .vs-ref').textContent")
    app.js("const i = document.querySelector('#view-sheets .vs-formula'); i.focus(); i.value = arguments[0];"
           "i.dispatchEvent(new Event('input'));"
           "i.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))", text)
    app.wait_until(lambda: app.js("return document.querySelector('#view-sheets .vs-ref').textContent") != before,
                   message="the selection one row down")


def load_model(app, key):
    app.js("const s = document.querySelector('#view-sheets .vs-model'); s.value = arguments[0];"
           "s.dispatchEvent(new Event('change'))", key)
    app.wait_until(lambda: "chargé" in app.js(TOAST), message="the model's toast")


def row_count(app):
    return app.js("return document.querySelectorAll('#view-sheets tbody tr').length")


def test_first_visit_shows_the_budget_computed(app):
    assert app.js("return document.querySelector('#view-sheets .vs-title').value") == "budget-mensuel"
    assert cell(app, "F2")["text"] == "1625"
    assert "vs-num" in cell(app, "F2")["cls"] and cell(app, "F2")["title"] == "=SOMME(B2:E2)"
    assert cell(app, "G3")["text"] == "Normal"
    assert cell(app, "F7")["text"] == "5390"
    assert "vs-head" in cell(app, "A1")["cls"] and cell(app, "A2")["text"] == "Courses & Alimentation"
    expected = app.js("const f = new Intl.NumberFormat('fr-FR', {maximumFractionDigits: 2});"
                      "return `Nombres : 26  •  Somme : ${f.format(22907.5)}  •  Moyenne : ${f.format(22907.5 / 26)}`")
    assert app.js("return document.querySelector('#view-sheets .vs-stats').textContent") == expected
    assert app.js("return [...document.querySelectorAll('#view-sheets .vs-tab')].map((t) => t.textContent)") == [
        "Budget", "+ Nouvelle feuille"]


def test_the_models_compute_without_errors(app):
    models = app.js("return window.__SHEETS_CORE__.models.map((m) => ({key: m.key, cells: m.cells}))")
    assert len(models) == 5
    for model in models:
        reply = app.invoke("engine_calc_sheet", {"cells": model["cells"]})
        assert reply["ok"], reply
        errors = {ref: text for ref, text in reply["value"]["values"].items() if str(text).startswith("#")}
        assert errors == {}, model["key"]
    assert app.js("return Object.isFrozen(window.__SHEETS_CORE__)")


def test_enter_commits_moves_down_and_grows_the_grid_and_errors_are_red(app):
    app.js("document.querySelector('#view-sheets .vs-add-sheet').click()")
    app.wait_for("document.querySelector('#view-sheets .vs-tab.active')?.textContent === 'Feuille 2'")
    assert row_count(app) == 40
    click_cell(app, "A40")
    type_enter(app, "dernière ligne")
    app.wait_until(lambda: row_count(app) == 45, message="the grid grown to 45 rows")
    assert app.js("return document.querySelector('#view-sheets .vs-ref').textContent") == "A41"
    click_cell(app, "B1")
    type_enter(app, "=1/0")
    type_enter(app, "#note")
    type_enter(app, "  texte gardé  ")
    assert "vs-error" in cell(app, "B1")["cls"] and cell(app, "B1")["text"].startswith("#")
    assert "vs-error" in cell(app, "B2")["cls"] and cell(app, "B2")["text"] == "#note"
    assert cell(app, "B3")["title"] == "  texte gardé  "
    click_cell(app, "B3")
    type_enter(app, "")
    assert cell(app, "B3")["title"] == "" and cell(app, "B3")["text"] == ""
    app.js("document.querySelector('#view-sheets .vs-add-sheet').click()")
    app.wait_for("document.querySelector('#view-sheets .vs-tab.active')?.textContent === 'Feuille 3'")
    load_model(app, "facture")
    assert app.js(TOAST) == "Modèle « Facture » chargé !"
    assert app.js("return [...document.querySelectorAll('#view-sheets .vs-tab')].map((t) => t.textContent)") == [
        "Facture", "+ Nouvelle feuille"]
    assert app.js("return document.querySelector('#view-sheets .vs-model').value") == ""
    app.wait_until(lambda: cell(app, "F6")["text"] == "1908", message="the invoice's total")


def open_through_shell(app, path):
    answer_next(app, "open", [str(path)])
    app.js("document.getElementById('topOpenFileBtn').click()")


def test_csv_and_tsv_files_open_through_the_shell(app, files):
    csv = files / "ventes.2025.csv"
    csv.write_bytes('Produit;Montant\r\n\r\n"Pommes; rouges";12\r\nPoires,vertes;8\r\n'.encode())
    open_through_shell(app, csv)
    app.wait_for("document.querySelector('#view-sheets .vs-title').value === 'ventes.2025'")
    app.wait_until(lambda: cell(app, "B3")["text"] == "8", message="the imported cells")
    # The quoted separator still splits; each half loses only its outer quote.
    assert [cell(app, ref)["text"] for ref in ("A1", "B1", "A2", "B2", "C2", "A3")] == [
        "Produit", "Montant", "Pommes", "rouges", "12", "Poires,vertes"]
    assert app.js("return document.querySelector('#view-sheets .vs-tab').textContent") == "Tableau importé"
    tsv = files / "liste.tsv"
    tsv.write_text("Nom\tNote\nLéa\t15,5\n")
    open_through_shell(app, tsv)
    app.wait_for("document.querySelector('#view-sheets .vs-title').value === 'liste'")
    app.wait_until(lambda: cell(app, "A2")["text"] == "Léa", message="the tab-separated cells")
    assert [cell(app, ref)["title"] for ref in ("A1", "B1", "B2")] == ["Nom", "Note", "15,5"]


def test_a_long_csv_is_drawn_whole_and_an_edit_far_down_keeps_the_scrolling(app, files):
    csv = files / "grand.csv"
    csv.write_text("\n".join(";".join(str(r * 16 + c) for c in range(16)) for r in range(250)))
    open_through_shell(app, csv)
    app.wait_until(lambda: (cell(app, "P250") or {}).get("text") == str(249 * 16 + 15), message="the last row drawn")
    assert row_count(app) == 250
    assert app.js("return document.querySelectorAll('#view-sheets td[data-ref]').length") == 250 * 16
    # Scrolled to the bottom, an edit redraws the grid without sending the view back up.
    box = "document.querySelector('#view-sheets .vs-grid-box')"
    app.js(f"{box}.scrollTop = {box}.scrollHeight")
    app.wait_until(lambda: app.js(f"return {box}.scrollTop") > 0, message="the grid scrolled")
    scrolled = app.js(f"return {box}.scrollTop")
    click_cell(app, "B240")
    type_enter(app, "=A240*2")
    assert app.js("return document.querySelector('#view-sheets .vs-ref').textContent") == "B241"
    assert cell(app, "B240")["text"] == str(239 * 32)
    assert "vs-selected" in cell(app, "B241")["cls"]
    assert abs(app.js(f"return {box}.scrollTop") - scrolled) <= 1


def test_csv_export_writes_the_display_values(app, files):
    load_model(app, "budget")
    # The grid grows five rows past the last one used: walk down to row 60.
    for row in (40, 45, 50, 55):
        click_cell(app, f"P{row}")
        type_enter(app, "x")
    click_cell(app, "A60")
    type_enter(app, 'Fin "ligne" 60')
    for row in (40, 45, 50, 55):
        click_cell(app, f"P{row}")
        type_enter(app, "")
    target = files / "export.csv"
    answer_next(app, "save", str(target))
    app.js("document.querySelector('#view-sheets .vs-csv').click()")
    app.wait_until(lambda: app.js(TOAST) == "Tableau exporté en CSV !", message="the export toast")
    data = target.read_bytes()
    assert not data.startswith(b"\xef\xbb\xbf") and not data.endswith(b"\r\n")
    rows = data.decode("utf-8").split("\r\n")
    assert len(rows) == 7  # rows 1 to 5, 7 and 60
    assert rows[0].startswith('"Catégorie";"Janvier"') and rows[0].count(";") == 15
    assert rows[1].startswith('"Courses & Alimentation";"420";"390";"410";"405";"1625";"Normal";""')
    assert rows[6].startswith('"Fin ""ligne"" 60";""')
    assert not app.js("return document.querySelector('#view-sheets .vs-csv').disabled")


def test_xlsx_saved_read_by_openpyxl_and_libreoffice_then_opened_again(app, files):
    openpyxl = pytest.importorskip("openpyxl")
    load_model(app, "budget")
    app.js("document.querySelector('#view-sheets .vs-add-sheet').click()")
    app.wait_for("document.querySelector('#view-sheets .vs-tab.active')?.textContent === 'Feuille 2'")
    click_cell(app, "A1")
    type_enter(app, "=Budget!F7*2")
    target = files / "mon classeur.xlsx"
    answer_next(app, "save", str(target))
    app.js("document.querySelector('#view-sheets .vs-title').value = '  mon classeur  '")
    app.js("document.querySelector('#view-sheets .vs-save').click()")
    app.wait_until(lambda: app.js(TOAST) == "Classeur Excel enregistré avec succès !", message="the save toast")
    saves = [entry for entry in app.dialog_log() if entry.get("kind") == "save"]
    assert saves[-1]["options"]["defaultPath"].endswith("mon classeur.xlsx")
    book = openpyxl.load_workbook(target)
    assert book.sheetnames == ["Budget", "Feuille 2"]
    sheet = book["Budget"]
    assert sheet["A2"].value == "Courses & Alimentation"
    assert sheet["B2"].value == 420 and isinstance(sheet["B2"].value, (int, float))
    assert sheet["F2"].data_type == "f" and book["Feuille 2"]["A1"].data_type == "f"
    if shutil.which("soffice"):
        out = files / "converted"
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{files}/lo-profile", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                        "--outdir", str(out), str(target)], check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        lines = (out / "mon classeur.csv").read_text().splitlines()
        # The totals are the model's French formulas, computed by the other program.
        assert lines[1].split(",")[:6] == ["Courses & Alimentation", "420", "390", "410", "405", "1625"]
    load_model(app, "notes")
    answer_next(app, "open", str(target))
    app.js("document.querySelector('#view-sheets .vs-open').click()")
    app.wait_until(lambda: app.js(TOAST) == "Classeur « mon classeur » ouvert !", message="the open toast")
    app.wait_until(lambda: cell(app, "F7")["text"] == "5390", message="the reopened values")
    assert app.js("return [...document.querySelectorAll('#view-sheets .vs-tab')].map((t) => t.textContent)") == [
        "Budget", "Feuille 2", "+ Nouvelle feuille"]


def test_corrupt_xlsx_keeps_the_workbook(app, files):
    load_model(app, "epargne")
    broken = files / "abîmé.xlsx"
    broken.write_bytes(b"PK\x03\x04 this is not a workbook")
    answer_next(app, "open", str(broken))
    app.js("document.querySelector('#view-sheets .vs-open').click()")
    app.wait_until(lambda: app.js(TOAST).startswith("Impossible d’ouvrir ce fichier Excel : "), message="the failure")
    assert len(app.js(TOAST)) > len("Impossible d’ouvrir ce fichier Excel : ")
    assert app.js("return document.querySelector('#view-sheets .vs-title').value") == "objectif-epargne"
    assert cell(app, "A6")["text"] == "TOTAL ÉPARGNÉ"
    assert not app.js("return document.querySelector('#view-sheets .vs-open').disabled")


def test_chart_bars_are_drawn_from_the_rows(app):
    load_model(app, "budget")
    app.js("document.querySelector('#view-sheets .vs-chart-btn').click()")
    pixel = ("const c = document.querySelector('#view-sheets .vs-canvas').getContext('2d');"
             "return Array.from(c.getImageData(arguments[0], arguments[1], 1, 1).data)")
    # Four rows (TOTAL left out): bars 72 px wide from x 60 every 96 px; the logement bar is the
    # tallest (180 px), the others in proportion.
    assert app.js(pixel, 96, 224) == [0x25, 0x63, 0xeb, 255]
    assert app.js(pixel, 192, 50) == [0x4f, 0x46, 0xe5, 255]
    assert app.js(pixel, 288, 224) == [0x05, 0x96, 0x69, 255]
    assert app.js(pixel, 288, 150) == [255, 255, 255, 255]  # 220 / 3080 × 180 = 13 px tall
    assert app.js(pixel, 384, 224) == [0xd9, 0x77, 0x06, 255]
    assert app.js(pixel, 480, 224) == [255, 255, 255, 255]  # no fifth bar
    app.js("document.querySelector('#view-sheets .vs-chart-close').click()")
    assert app.js("return document.querySelector('#view-sheets .vs-chart').hidden")


def test_office_sheets_module_mounts_a_working_editor(app):
    app.call_bridge("new Promise((resolve, reject) => { const s = document.createElement('script');"
                    "s.src = './modules/office-sheets.js'; s.onload = resolve; s.onerror = reject;"
                    "document.head.append(s); })")
    app.wait_for("typeof window.renderOfficeSheetsTool === 'function'")
    app.js("const box = document.createElement('div'); box.id = 'sheetsProbe'; document.body.append(box);"
           "window.__probeToasts = [];"
           "window.__probeHandle = window.renderOfficeSheetsTool(box, {showToast: (t) => window.__probeToasts.push(t)});")
    app.wait_for("document.querySelector('#sheetsProbe td[data-ref=F7]')?.textContent === '5390'")
    app.js("window.__probeHandle.openCsvText('a.csv', 'x;=A2*3\\n7')")
    app.wait_for("document.querySelector('#sheetsProbe td[data-ref=B1]')?.textContent === '21'")
    app.js("document.getElementById('sheetsProbe').remove()")


def test_font_selector_sets_the_grid_font(app):
    app.wait_for("document.querySelector('#view-sheets .vs-font option[value=Carlito]')")
    app.js("const s = document.querySelector('#view-sheets .vs-font'); s.value = 'Carlito';"
           "s.dispatchEvent(new Event('change'))")
    app.wait_for("document.querySelector('#view-sheets table').style.fontFamily.includes('Carlito')")
    app.call_bridge("document.fonts.load('12px \"Carlito\"')")
    family = app.js("return getComputedStyle(document.querySelector('#view-sheets td[data-ref=A2]')).fontFamily")
    assert family.replace('"', "").startswith("Carlito,"), family
    assert app.js("return document.fonts.check('12px \"Carlito\"')") is True
