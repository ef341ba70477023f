"""The PDF studio's tools, exports and document tools in the real program, started once for the file.
Every exported file is read back by an independent program: qpdf, poppler's tools, pypdf, openpyxl,
python-docx, xmllint and tesseract. The tests run in file order and share the program and document."""
import base64
import json
import re
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import docx
import openpyxl
import pypdf
import pytest
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
SECRET_WORDS = ("Zorglub", "velours")
# One thread per recognition: on a busy machine tesseract's own threads only slow it down.
TESSERACT_ENV = {"PATH": "/usr/bin:/bin", "OMP_THREAD_LIMIT": "1"}


class Session:
    """The one program of this file, its scratch folder and the save dialogs it is told to answer."""

    def __init__(self, app, folder: Path):
        self.app = app
        self.folder = folder
        self.answers = {"save": []}

    def js(self, script, *args):
        return self.app.js(script, *args)

    def click(self, selector):
        self.app.js("document.querySelector(arguments[0]).click()", selector)

    def set_value(self, selector, value, event="input"):
        self.app.js("""const el = document.querySelector(arguments[0]); el.value = arguments[1];
            el.dispatchEvent(new Event(arguments[2], { bubbles: true }));""", selector, value, event)

    def toast(self, text, timeout=conftest.DEFAULT_TIMEOUT):
        try:
            self.app.wait_for(f"document.getElementById('voneToast').textContent === {json.dumps(text)}", timeout)
        except AssertionError:
            seen = self.app.js("return document.getElementById('voneToast').textContent")
            raise AssertionError(f"the toast says {seen!r}, not {text!r}") from None

    def give_files(self, selector, paths):
        files = [[p.name, base64.b64encode(p.read_bytes()).decode()] for p in paths]
        self.app.js("""const transfer = new DataTransfer();
            for (const [name, data] of arguments[1]) {
              transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
            }
            const input = document.querySelector(arguments[0]);
            input.files = transfer.files;
            input.dispatchEvent(new Event('change', { bubbles: true }));""", selector, files)

    def pointer(self, steps, later=False):
        """Pointer events on the annotation canvas at normalized points: [(type, x, y), ...]. With
        `later` they run after the script returns, so a prompt they open does not block it."""
        script = """const o = document.getElementById('psOverlayCanvas'); const r = o.getBoundingClientRect();
            const run = () => { for (const [type, x, y] of arguments[0]) {
              o.dispatchEvent(new PointerEvent(type, { clientX: r.left + r.width * x, clientY: r.top + r.height * y,
                bubbles: true, pointerId: 1, button: 0, isPrimary: true })); } };
            if (arguments[1]) setTimeout(run, 0); else run();"""
        self.app.js(script, steps, later)

    def drag(self, start, end, later=False):
        self.pointer([("pointerdown", *start), ("pointermove", *end), ("pointerup", *end)], later)

    def prompt(self, answer=None, expected=None):
        alert = WebDriverWait(self.app.driver, conftest.DEFAULT_TIMEOUT).until(expected_conditions.alert_is_present())
        if expected is not None:
            assert alert.text == expected
        if answer is None:
            alert.dismiss()
        else:
            if answer:
                alert.send_keys(answer)
            alert.accept()

    def items(self, page=None):
        return self.js("""const s = window.__PDF_STUDIO_TEST__.state; const i = arguments[0] ?? s.activePageIdx;
            return JSON.parse(JSON.stringify(s.pages[i].items.map(({ img, ...rest }) => rest)));""", page)

    def export(self, fmt, name, timeout=120):
        target = self.folder / name
        target.unlink(missing_ok=True)
        self.answers["save"].append(str(target))
        self.app.set_dialog_answers(self.answers)
        self.set_value("#psExportFormat", fmt, "change")
        self.click("#psExportPdfBtn")
        try:
            self.app.wait_until(lambda: target.exists() and target.stat().st_size > 0, timeout, f"{name} written")
        except AssertionError as error:
            said = self.js("return [document.getElementById('voneToast').textContent, document.getElementById('psExportPdfBtn').textContent]")
            raise AssertionError(f"{error}; the toast says {said[0]!r}, the button {said[1]!r}") from None
        self.app.wait_for("document.getElementById('psExportPdfBtn').textContent === '⬇ Exporter'", timeout)
        if fmt == "pdf":
            # Every PDF the studio writes passes qpdf's check, warnings included.
            run("qpdf", "--check", target)
        return target

    def save_next(self, name):
        target = self.folder / name
        target.unlink(missing_ok=True)
        self.answers["save"].append(str(target))
        self.app.set_dialog_answers(self.answers)
        return target


@pytest.fixture(scope="module")
def session(display):
    folder = Path(tempfile.mkdtemp(prefix="vone-pdf-tools-"))
    pdf_lib = conftest.REPO / "frontend" / "node_modules" / "pdf-lib"
    subprocess.run(["node", str(Path(__file__).with_name("pdf_fixtures.mjs")), str(pdf_lib), str(folder)], check=True, timeout=60)
    subprocess.run(["qpdf", "--encrypt", "sesame", "proprio", "256", "--", str(folder / "trois.pdf"), str(folder / "verrou.pdf")],
                   check=True, timeout=60)
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-"))
    app = conftest.App(conftest.TestHome(root), display)
    app.driver.set_window_size(1440, 900)
    app.wait_for(READY)
    current = Session(app, folder)
    open_studio(current)
    yield current
    app.close()
    shutil.rmtree(root, ignore_errors=True)
    shutil.rmtree(folder, ignore_errors=True)


def open_studio(session):
    app = session.app
    app.js("document.querySelector(\".vone-nav-btn[data-app='pdf']\").click()")
    app.wait_for("document.getElementById('psDrop') !== null")


def run(*argv, timeout=120, **kw):
    return subprocess.run([str(a) for a in argv], check=True, capture_output=True, timeout=timeout, **kw)


def pdf_text(path, page=None):
    args = ["pdftotext", "-layout"] + (["-f", page, "-l", page] if page else []) + [path, "-"]
    return run(*args).stdout.decode()


def holds_text(data: bytes, word: str) -> bool:
    """Whether a word is in the bytes as plain text or as a hex string, as PDF writers store it."""
    hexa = word.encode().hex()
    return word.encode() in data or hexa.encode() in data.lower()


def qdf_bytes(path: Path) -> bytes:
    expanded = path.with_suffix(".qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", str(path), str(expanded)], check=False, timeout=60)
    return expanded.read_bytes()


def ocr_words(path: Path, page: int, dpi=150) -> str:
    prefix = path.with_name(f"{path.stem}-ocr")
    run("pdftoppm", "-f", page, "-l", page, "-r", dpi, "-png", "-singlefile", path, prefix)
    return run("tesseract", f"{prefix}.png", "-", "-l", "fra", env=TESSERACT_ENV).stdout.decode()


def test_tools_bar_and_the_items_placed_with_the_pointer(session):
    session.give_files("#psInput", [session.folder / "formulaire.pdf"])
    session.toast("Studio PDF prêt (3 pages).", timeout=120)
    assert session.js("return document.querySelectorAll('#psToolsBar button').length") == 22
    assert session.js("return document.querySelectorAll('#psToolsBar button[data-mode]').length") == 18
    session.click("#psToolsBar [data-mode='blackout']")
    assert session.js("return document.getElementById('psToolHint').textContent") == \
        "Glissez un rectangle noir pour caviarder définitivement une information."
    # A drag shorter than 0.005 adds nothing; a longer one adds a blackout and stays in the tool.
    session.drag((0.5, 0.9), (0.503, 0.903))
    assert session.items() == []
    session.drag((0.6, 0.85), (0.9, 0.95))
    [black] = session.items()
    assert black["type"] == "blackout" and round(black["w"], 3) == 0.3
    assert session.js("return window.__PDF_STUDIO_TEST__.state.mode") == "blackout"
    session.js("window.__PDF_STUDIO_TEST__.doUndo()")
    assert session.items() == []

    # A link typed without a scheme gets https://; the field's name is kept as typed.
    session.click("#psToolsBar [data-mode='link']")
    session.drag((0.1, 0.3), (0.4, 0.35), later=True)
    session.prompt("exemple.fr/doc", expected="Adresse URL du lien hypertexte cliquable :")
    session.toast("Lien hypertexte cliquable ajouté au PDF !")
    session.click("#psToolsBar [data-mode='form-text']")
    session.drag((0.1, 0.5), (0.5, 0.55), later=True)
    session.prompt("nom client", expected="Nom du champ texte AcroForm :")
    session.toast("Champ texte AcroForm interactif créé !")
    session.click("#psToolsBar [data-mode='form-check']")
    session.pointer([("pointerdown", 0.7, 0.52)], later=True)
    session.prompt("", expected="Nom de la case à cocher AcroForm :")
    session.toast("Case à cocher AcroForm interactive ajoutée !")
    kinds = [(i["type"], i.get("url") or i.get("fieldName")) for i in session.items()]
    assert kinds == [("link", "https://exemple.fr/doc"), ("form-text", "nom client"), ("form-check", "case_3")]

    # A quick text box through the inline editor, then a table kept inside the page.
    session.click("#psQuickTextBoxBtn")
    session.app.wait_for("document.querySelector('.ps-inline-text')")
    session.js("document.querySelector('.ps-inline-text').value = 'Bon pour accord'")
    session.js("[...document.querySelectorAll('.ps-inline-editor button')].find((b) => b.textContent === '✓ Valider').click()")
    text = session.items()[-1]
    assert (text["type"], text["text"], text["x"], text["y"]) == ("text", "Bon pour accord", 0.12, 0.15)
    session.click("#psToolsBar [data-mode='table']")
    session.pointer([("pointerdown", 0.98, 0.98)])
    session.app.wait_for("document.getElementById('psTableModal')")
    for _ in range(20):
        session.js("document.querySelector(\"#psTableModal [data-table-op='+ Ligne']\").click()")
    session.js("""const cell = document.querySelector('#psTableModal input[data-r="1"][data-c="0"]'); cell.value = '<b>Pain</b>';""")
    session.js("[...document.querySelectorAll('#psTableModal button')].find((b) => b.textContent === '✓ Appliquer au PDF').click()")
    session.toast("Tableau mis à jour !")
    table = session.items()[-1]
    assert (table["x"], table["y"], len(table["rows"]), table["rows"][1][0]) == (0.23, 0.73, 16, "<b>Pain</b>")
    assert table["h"] == 0.75
    assert session.js("return window.__PDF_STUDIO_TEST__.state.mode") == "select"


def test_paraphe_and_redaction_by_search(session):
    session.click("#psParapheAllBtn")
    session.prompt("  M.D. ", expected="Initiales / Paraphe à apposer en bas de chaque page :")
    session.toast('Paraphe "M.D." apposé sur 3 page(s) !')
    for page in range(3):
        assert session.items(page)[-1]["text"] == "M.D."
    undo_depths = session.js("return window.__PDF_STUDIO_TEST__.state.pages.map((p) => p.undoStack.length)")
    assert undo_depths[1:] == [1, 1]
    session.click("[data-itab='sec']")
    session.set_value("#psRedactQuery", "  ")
    session.click("#psRedactWordBtn")
    session.toast("Entrez un mot ou motif à biffer.")
    session.set_value("#psRedactQuery", "ZORGLUB")
    session.click("#psRedactWordBtn")
    session.toast("1 zone(s) biffée(s) sur 1 page(s) ! L’aplatissement 200 DPI détruira le texte à l’export.")
    session.click("#psRedactEmailsBtn")
    session.toast("1 zone(s) biffée(s) sur 1 page(s) ! L’aplatissement 200 DPI détruira le texte à l’export.")
    session.click("#psRedactPhonesBtn")
    session.toast("1 zone(s) biffée(s) sur 1 page(s) ! L’aplatissement 200 DPI détruira le texte à l’export.")
    session.set_value("#psRedactQuery", "introuvable")
    session.click("#psRedactWordBtn")
    session.toast('Aucune occurrence trouvée pour "introuvable".')
    # The whole run holding the address is covered, not only the address.
    email_box = [i for i in session.items(0) if i["type"] == "blackout"][-1]
    assert email_box["x"] < 0.11 and email_box["w"] > 0.3


def test_pdf_export_keeps_vector_text_flattens_redacted_pages_and_writes_real_fields(session):
    # A second field of the same name on page 3, a typed form value, decorations, a crop and an attachment.
    session.js("window.__PDF_STUDIO_TEST__.goToPage(2)")
    session.app.wait_for("document.getElementById('psStatusPage').textContent === 'Page 3 / 3'", 60)
    session.click("#psToolsBar [data-mode='form-text']")
    session.drag((0.2, 0.4), (0.6, 0.45), later=True)
    session.prompt("nom client")
    session.toast("Champ texte AcroForm interactif créé !")
    session.click("#psToolsBar [data-mode='select']")
    session.click("[data-itab='doc']")
    session.js("""const row = [...document.querySelectorAll('#psFormsList .ps-form-row')].find((r) => r.textContent.startsWith('client'));
        const input = row.querySelector('input'); input.value = 'Valeur remplie'; input.dispatchEvent(new Event('input'));""")
    session.set_value("#psBatesPrefix", "EX-")
    session.set_value("#psPageNumbers", "br", "change")
    session.set_value("#psCropLeft", "20")
    session.set_value("#psMetaTitle", "Titre exporte")
    attachment = session.folder / "annexe.bin"
    attachment.write_bytes(bytes(range(256)) * 9)
    session.give_files("#psAttachInput", [attachment])
    session.toast("1 pièce(s) jointe(s) intégrée(s) au conteneur PDF.")
    assert session.js("return document.getElementById('psAttachList').textContent") == "📎 annexe.bin (2 Ko)✕"

    out = session.export("pdf", "formulaire-pro.pdf")
    # Page 1 holds blackouts: flattened, no text at all; page 2's redacted number is gone with its page's text.
    assert pdf_text(out, 1).strip() == ""
    assert pdf_text(out, 2).strip() == "" and "Texte public page deux" not in pdf_text(out)
    assert "Page A5 publique" in pdf_text(out, 3), "an unredacted page stays vector"
    raw = out.read_bytes()
    expanded = qdf_bytes(out)
    for word in SECRET_WORDS + ("jean.secret", "06 12 34 56 78"):
        assert not holds_text(raw, word) and not holds_text(expanded, word), word
    assert holds_text(expanded, "Page A5 publique"), "the search does find kept text"
    images = run("pdfimages", "-list", out).stdout.decode().splitlines()[2:]
    assert [line.split()[0] for line in images if line.split()[2] == "image"][:2] == ["1", "2"]

    boxes = run("pdfinfo", "-box", "-f", "1", "-l", "3", out).stdout.decode()
    crop = re.search(r"Page    3 CropBox:\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)", boxes)
    assert crop and abs(float(crop.group(1)) - 20 * 2.83464567) < 0.1 and abs(float(crop.group(3)) - 419.53) < 0.1

    reader = pypdf.PdfReader(str(out))
    fields = reader.get_fields()
    names = sorted(fields)
    assert "client" in names and "accord" in names and "nom_client" in names and "case_3" in names
    assert any(re.fullmatch(r"nom_client_[0-9a-z]{3}", n) for n in names), names
    assert fields["client"].get("/V") == "Valeur remplie"
    links = [a.get_object() for a in reader.pages[0].get("/Annots", []) if a.get_object().get("/Subtype") == "/Link"]
    assert [link["/A"]["/URI"] for link in links] == ["https://exemple.fr/doc"]
    x1, y1, x2, y2 = [float(v) for v in links[0]["/Rect"]]
    assert abs(x1 - 0.1 * 595.28) < 1 and abs(y2 - 0.7 * 841.89) < 1 and abs(x2 - 0.4 * 595.28) < 1
    meta = reader.metadata
    assert (meta.title, meta.author, meta.subject) == ("Titre exporte", "Auteur Marcel", "Sujet source")
    assert meta.producer.endswith(" Studio PDF Pro Hors-Ligne")
    detached = session.folder / "detached.bin"
    assert "annexe.bin" in run("pdfdetach", "-list", out).stdout.decode()
    run("pdfdetach", "-save", "1", "-o", detached, out)
    assert run("cmp", attachment, detached).returncode == 0

    # The flattened page shows its content with the blackouts over the redacted runs.
    first = ocr_words(out, 1, dpi=100)
    assert "Total 3 300" in first and "Zorglub" not in first and "Nom du client" not in first, first
    # Bates number and page numbering read back from the rendered page; the typed value is drawn.
    words = ocr_words(out, 3, dpi=200)
    assert "EX-000003" in words and "Valeur remplie" in words, words
    assert "Page3/3" in words.replace(" ", ""), words


def test_the_purge_leaves_no_metadata_and_typing_brings_it_back(session):
    session.click("[data-itab='sec']")
    session.click("#psSanitizeBtn")
    session.toast("Assainissement activé : toutes les métadonnées cachées seront purgées à l’export.")
    assert session.js("return ['psMetaTitle', 'psMetaAuthor', 'psMetaSubject'].map((id) => document.getElementById(id).value)") == ["", "", ""]
    out = session.export("pdf", "purge-pro.pdf")
    reader = pypdf.PdfReader(str(out))
    assert not reader.metadata, reader.metadata
    expanded = qdf_bytes(out)
    for word in ("Marcel", "Titre source", "Sujet source", "ProducteurSource", "CreateurSource", "pdf-lib", "/Producer", "/Creator", "/CreationDate", "/ModDate"):
        assert word.encode() not in out.read_bytes() and word.encode() not in expanded, word
    session.set_value("#psMetaTitle", "Revenu")
    out = session.export("pdf", "revenu-pro.pdf")
    meta = pypdf.PdfReader(str(out)).metadata
    assert meta.title == "Revenu" and meta.producer.endswith(" Studio PDF Pro Hors-Ligne")


def test_text_exports_leave_out_redacted_runs(session):
    txt = session.export("txt", "formulaire.txt").read_text(encoding="utf-8")
    assert txt.startswith("--- Page 1 ---\nTexte public page un")
    assert "Bon pour accord" in txt and "Page A5 publique" in txt and "Texte public page deux" in txt
    for word in SECRET_WORDS + ("jean.secret", "06 12"):
        assert word not in txt
    csv = session.export("csv", "formulaire.csv").read_bytes()
    assert csv.startswith(b'\xef\xbb\xbf"--- Page 1 ---"\r\n"Texte public page un"\r\n')
    assert b"Zorglub" not in csv
    book = openpyxl.load_workbook(session.export("xlsx", "formulaire.xlsx"))
    assert book.sheetnames == ["Page 1", "Page 2", "Page 3"]
    assert book["Page 1"]["A1"].value == "Texte public page un"
    document = docx.Document(str(session.export("docx", "formulaire.docx")))
    texts = [p.text for p in document.paragraphs]
    assert "Texte public page un" in texts and not any("Zorglub" in t for t in texts)
    with zipfile.ZipFile(session.folder / "formulaire.docx") as package:
        xml = session.folder / "document.xml"
        xml.write_bytes(package.read("word/document.xml"))
    run("xmllint", "--noout", xml)
    rtf = session.export("rtf", "formulaire.rtf").read_text(encoding="ascii")
    assert rtf.startswith("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs22\n{\\b Page 1}\\par\n") and rtf.endswith("}")
    html = session.export("html", "formulaire.html").read_text(encoding="utf-8")
    assert "<title>formulaire</title>" in html and "<p style=\"margin:4px 0\">Texte public page un</p>" in html


def test_picture_exports(session):
    with zipfile.ZipFile(session.export("zip-png", "pages.zip")) as package:
        assert package.namelist() == [f"formulaire-page-00{n}.png" for n in (1, 2, 3)]
        (session.folder / "zip-page.png").write_bytes(package.read("formulaire-page-003.png"))
    assert "Page A5 publique" in run("tesseract", session.folder / "zip-page.png", "-", "-l", "fra", env=TESSERACT_ENV).stdout.decode()
    pptx = session.export("pptx", "formulaire.pptx")
    with zipfile.ZipFile(pptx) as package:
        names = package.namelist()
        assert {"ppt/media/slide3.jpg", "ppt/slideMasters/slideMaster1.xml", "ppt/theme/theme1.xml"} <= set(names)
    converted = session.folder / "converted"
    run("soffice", "--headless", f"-env:UserInstallation=file://{session.folder}/lo", "--convert-to", "pdf", "--outdir", converted, pptx, timeout=180)
    assert re.search(r"Pages:\s+3\n", run("pdfinfo", converted / "formulaire.pdf").stdout.decode())
    # The active page as pictures: PNG and JPEG from the engine, WebP as real WebP bytes.
    for fmt, magic in (("png", b"\x89PNG"), ("jpg", b"\xff\xd8\xff")):
        target = session.save_next(f"formulaire-page-3.{fmt}")
        session.set_value("#psExportFormat", fmt, "change")
        session.click("#psExportPdfBtn")
        session.app.wait_until(lambda t=target: t.exists() and t.stat().st_size > 0, 60, target.name)
        assert target.read_bytes().startswith(magic)
        mean = float(run("convert", target, "-flatten", "-format", "%[fx:mean]", "info:").stdout.decode())
        assert mean > 0.8, f"{target.name} is a white page with its text, not a dark one ({mean})"
    target = session.save_next("formulaire-page-3.webp")
    session.set_value("#psExportFormat", "webp", "change")
    session.click("#psExportPdfBtn")
    session.app.wait_until(lambda: target.exists() and target.stat().st_size > 12, 60, target.name)
    data = target.read_bytes()
    assert data[:4] == b"RIFF" and data[8:12] == b"WEBP"
    session.toast("Page 3 exportée en WebP.")


def test_embedded_images_are_extracted(session):
    picture = session.folder / "photo.png"
    run("convert", "-size", "64x48", "gradient:red-blue", picture)
    scan = session.folder / "scan.pdf"
    # One page holding the picture at 1 pt per pixel, written with pdf-lib.
    script = """const { PDFDocument } = require(process.argv[1]); const fs = require('fs');
        (async () => { const doc = await PDFDocument.create(); const png = await doc.embedPng(fs.readFileSync(process.argv[2]));
          doc.addPage([64, 48]).drawImage(png, { x: 0, y: 0, width: 64, height: 48 });
          fs.writeFileSync(process.argv[3], await doc.save()); })();"""
    run("node", "-e", script, conftest.REPO / "frontend" / "node_modules" / "pdf-lib", picture, scan)
    session.give_files("#psAppendPdfInput", [scan])
    session.toast("1 page(s) ajoutée(s) au document.", timeout=60)
    with zipfile.ZipFile(session.export("extract-images", "images.zip")) as package:
        assert package.namelist() == ["image-001-p4.png"]
        extracted = session.folder / "extracted.png"
        extracted.write_bytes(package.read("image-001-p4.png"))
    assert run("identify", "-format", "%wx%h", extracted).stdout.decode() == "64x48"


def test_extraction_comparison_and_preflight(session):
    session.click("[data-itab='pro']")
    session.set_value("#psSplitRange", "0")
    session.click("#psSplitBtn")
    session.toast("Plage invalide (1 à 4). Ex: 1-3, 5")
    target = session.save_next("formulaire-extrait.pdf")
    session.set_value("#psSplitRange", "3-1, 3, 99")
    session.click("#psSplitBtn")
    session.toast("3 page(s) extraite(s) dans formulaire-extrait.pdf !")
    run("qpdf", "--check", target)
    assert re.search(r"Pages:\s+3\n", run("pdfinfo", target).stdout.decode())
    assert "Zorglub" in pdf_text(target, 1), "extraction copies pages as they are"

    session.give_files("#psComparePdfInput", [session.folder / "deux.pdf"])
    session.app.wait_for("document.getElementById('psCompareOut').textContent.includes('Page 3 modifiée')", 60)
    lines = session.js("return [...document.querySelectorAll('#psCompareOut div')].map((d) => [d.textContent, d.className])")
    assert lines[0] == ["v1 (4 p.) vs deux.pdf (2 p.)", ""]
    assert ["Page 1 modifiée", ""] in lines and any(t.startswith("+ ") and c == "ps-diff-add" for t, c in lines)

    session.click("#psPreflightBtn")
    session.app.wait_for("document.querySelectorAll('#psPreflightOut div').length === 9")
    report = session.js("return [...document.querySelectorAll('#psPreflightOut div')].map((d) => d.textContent)")
    assert report[0].startswith("📄 Pages : 4 (")
    assert report[1] == "📐 Formats : 210×297 mm, 148×210 mm, 23×17 mm"
    assert report[2] == "⚠ Formats hétérogènes (utilisez A4 dans le ruban pour uniformiser)"
    assert report[3].endswith(" • ⚠ 1 page(s) scannée(s) sans texte (lancez OCR)")
    assert report[4] == "⌨ Formulaires AcroForm : 2 détecté(s) + 3 créé(s)"
    assert report[6] == "■ Biffures : 3 (✓ Aplatissement 200 DPI actif)"


def test_annotation_list_and_summary(session):
    rows = session.js("return [...document.querySelectorAll('#psCommentsList .ps-comment-row')].map((r) => r.textContent)")
    assert rows[:5] == ["🔗 P.1: https://exemple.fr/doc", '⌨ P.1: Champ "nom client"', '☑ P.1: Case "case_3"', "■ P.1: Zone biffée", "■ P.1: Zone biffée"]
    target = session.save_next("formulaire-commentaires.txt")
    session.click("#psExportCommentsBtn")
    session.app.wait_until(lambda: target.exists(), 30, target.name)
    lines = target.read_text(encoding="utf-8").split("\n")
    assert lines[0] == "=== RÉCAPITULATIF DES ANNOTATIONS — formulaire ==="
    assert lines[1].startswith("Exporté le ") and lines[2] == ""
    assert lines[3:8] == ["[Page 1] LIEN : https://exemple.fr/doc", "[Page 1] CHAMP TEXTE ACROFORM : nom client",
                          "[Page 1] CASE À COCHER ACROFORM : case_3", "[Page 1] BIFFURE PERMANENTE", "[Page 1] BIFFURE PERMANENTE"]


def test_local_ocr_feeds_the_exports_but_never_a_redacted_page(session):
    session.js("window.__PDF_STUDIO_TEST__.goToPage(2)")
    session.app.wait_for("document.getElementById('psStatusPage').textContent === 'Page 3 / 4'")
    session.click("[data-itab='pro']")
    session.click("#psOcrPageBtn")
    assert session.js("return document.getElementById('psOcrPageBtn').textContent") == "⏳ OCR en cours (local)…"
    session.toast("OCR terminé ! Une couche texte invisible sera aussi intégrée à l’export PDF.", timeout=240)
    assert "publique" in session.js("return document.getElementById('psOcrOut').value")
    assert session.js("return document.getElementById('psOcrPageBtn').textContent") == "🔍 Lancer OCR sur cette page"
    # The recognition ran with the program's own worker, core and language data, whatever the caller asked.
    assert session.js("return window.Tesseract.__voneOffline") is True
    origins = session.js("""return [...new Set(performance.getEntriesByType('resource').map((e) => new URL(e.name).origin))]""")
    assert set(origins) <= {session.js("return location.origin")}, origins
    # The redacted first page recognised too: its words reach neither the PDF nor the text exports.
    session.js("window.__PDF_STUDIO_TEST__.goToPage(0)")
    session.app.wait_for("document.getElementById('psStatusPage').textContent === 'Page 1 / 4'")
    session.js("document.getElementById('voneToast').textContent = ''")
    session.click("#psOcrPageBtn")
    session.toast("OCR terminé ! Une couche texte invisible sera aussi intégrée à l’export PDF.", timeout=240)
    assert "Zorglub" in session.js("return document.getElementById('psOcrOut').value")
    out = session.export("pdf", "ocr-pro.pdf")
    assert pdf_text(out, 1).strip() == ""
    assert not holds_text(qdf_bytes(out), "Zorglub")
    assert pdf_text(out, 3).count("Page A5 publique") == 2, "the page's own text and its invisible OCR line"
    assert "Zorglub" not in session.export("txt", "ocr.txt").read_text(encoding="utf-8")


def test_pages_of_a_protected_source_are_exported_as_pictures(session):
    session.give_files("#psInput", [session.folder / "verrou.pdf"])
    session.prompt("sesame")
    session.toast("Studio PDF prêt (3 pages).", timeout=60)
    out = session.export("pdf", "verrou-pro.pdf")
    images = [line.split() for line in run("pdfimages", "-list", out).stdout.decode().splitlines()[2:]]
    assert [row[0] for row in images] == ["1", "2", "3"]
    assert "velours" in ocr_words(out, 1), "the page is drawn, not left blank"


def test_the_signature_is_drawn_validated_and_kept_after_a_restart(session):
    session.click("#psToolsBar [data-mode='sig']")
    assert not session.js("return document.getElementById('psSigDrawer').hidden")
    session.click("#psSigApply")
    session.toast("Créez ou importez une signature d’abord.")
    session.js("""const pad = document.getElementById('psSigPad'); const r = pad.getBoundingClientRect();
        const at = (type, x, y) => pad.dispatchEvent(new PointerEvent(type, { clientX: r.left + r.width * x, clientY: r.top + r.height * y, bubbles: true }));
        at('pointerdown', 0.2, 0.5); at('pointermove', 0.4, 0.3); at('pointermove', 0.6, 0.7); at('pointerup', 0.6, 0.7);""")
    session.click("#psSigApply")
    session.toast("Signature enregistrée ! Cliquez sur la page PDF pour la poser.")
    saved = session.js("return localStorage.getItem('quorvane_saved_signature_v1')")
    assert saved.startswith("data:image/png;base64,")
    # Cropped to the stroke grown by 10 px: about 0.4 × 0.4 of the 920 × 280 pad.
    size = session.app.call_bridge("""new Promise((resolve) => { const img = new Image();
        img.onload = () => resolve([img.naturalWidth, img.naturalHeight]); img.src = arguments[0]; })""", saved)["value"]
    assert 300 < size[0] < 420 and 100 < size[1] < 150, size
    session.pointer([("pointerdown", 0.5, 0.6)])
    assert session.items()[-1]["type"] == "sig"
    assert session.js("return window.__PDF_STUDIO_TEST__.state.mode") == "select"

    session.app.restart()
    # The scripted answers are counted from the program's start.
    session.answers = {"save": []}
    session.app.set_dialog_answers(session.answers)
    session.app.wait_for(READY)
    open_studio(session)
    session.click("#psCreateBlankBtn")
    session.toast("Studio PDF prêt (1 page).")
    session.app.wait_for("Boolean(window.__PDF_STUDIO_TEST__)")
    session.click("#psToolsBar [data-mode='sig']")
    session.pointer([("pointerdown", 0.5, 0.5)])
    [sig] = session.items()
    assert sig["type"] == "sig" and session.js("return window.__PDF_STUDIO_TEST__.state.pages[0].items[0].img") == saved


def test_turned_pages_keep_their_rotation(session):
    # The blank page of the restarted program, then a US Letter page turned by its own rotation.
    session.give_files("#psAppendPdfInput", [session.folder / "lettre.pdf"])
    session.toast("1 page(s) ajoutée(s) au document.", timeout=60)
    kept = session.export("pdf", "nouveau-document-pro.pdf")
    boxes = run("pdfinfo", "-box", "-f", "1", "-l", "2", kept).stdout.decode()
    assert re.search(r"Page    2 size:\s+612 x 792 pts", boxes) and re.search(r"Page    2 rot:\s+90", boxes), boxes


def annotation_rects(path: Path, page: int):
    """The link's and the widgets' rectangles of one page, keyed by URI or field name; a widget's
    key carries the turn of its appearance (/MK /R), as "name@90"."""
    rects = {}
    for ref in pypdf.PdfReader(str(path)).pages[page].get("/Annots", []):
        annot = ref.get_object()
        if annot.get("/Subtype") == "/Link":
            key = annot["/A"]["/URI"]
        else:
            name = annot["/T"] if "/T" in annot else annot["/Parent"].get_object()["/T"]
            key = f"{name}@{annot.get('/MK', {}).get('/R', 0)}"
        rects[str(key)] = [float(v) for v in annot["/Rect"]]
    return rects


def border(rect):
    """A widget's rectangle holds its 1 pt border: half a point more on every side."""
    return [rect[0] - 0.5, rect[1] - 0.5, rect[2] + 0.5, rect[3] + 0.5]


def near(rects, expected):
    """Whether the rectangles are the expected ones within a tenth of a point."""
    assert sorted(rects) == sorted(expected), rects
    assert all(abs(a - b) < 0.1 for key in expected for a, b in zip(rects[key], expected[key])), rects
    return True


def pixel(path: Path, page: int, x: int, y: int):
    """The RGB colour of one pixel of a page rendered at 72 DPI (poppler applies the page's rotation)."""
    prefix = path.with_name(f"{path.stem}-px")
    run("pdftoppm", "-f", page, "-l", page, "-r", 72, "-png", "-singlefile", path, prefix)
    text = run("convert", f"{prefix}.png", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout.decode()
    return tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", text).groups())


def test_items_fields_and_links_follow_the_page_onto_a_chosen_paper(session):
    # The US Letter page shown turned (792 x 612 on screen): a link, a field and a red mark on it.
    session.js("""const page = window.__PDF_STUDIO_TEST__.state.pages[1];
        page.items.push({ id: 'p-link', type: 'link', x: 0.1, y: 0.2, w: 0.3, h: 0.1, url: 'https://exemple.fr/tourne', opacity: 1 },
          { id: 'p-field', type: 'form-text', x: 0.5, y: 0.6, w: 0.3, h: 0.1, fieldName: 'tourne', opacity: 1 },
          { id: 'p-mark', type: 'highlight', x: 0.05, y: 0.8, w: 0.2, h: 0.15, hlColor: '#ff0000', opacity: 1 });""")
    session.click("[data-itab='doc']")
    session.set_value("#psCropLeft", "20")
    red = lambda rgb: rgb[0] > 200 and rgb[1] < 80 and rgb[2] < 80  # noqa: E731

    # Its own size: the page keeps its rotation and the rectangles turn with it (x = down, y = right);
    # the field's appearance turns too, so that its value reads upright.
    kept = session.export("pdf", "nouveau-document-pro.pdf")
    boxes = run("pdfinfo", "-box", "-f", "2", "-l", "2", kept).stdout.decode()
    assert re.search(r"Page    2 MediaBox:\s+0\.00\s+0\.00\s+612\.00\s+792\.00", boxes) and re.search(r"Page    2 rot:\s+90", boxes), boxes
    assert re.search(r"Page    2 CropBox:\s+56\.69\s+0\.00\s+612\.00\s+792\.00", boxes), boxes
    assert near(annotation_rects(kept, 1), {"https://exemple.fr/tourne": [122.4, 79.2, 183.6, 316.8], "tourne@90": border([367.2, 396, 428.4, 633.6])})
    assert red(pixel(kept, 2, 119, 535)), "the mark is drawn where it sits on the turned page"

    # A4 portrait: the turned page is scaled by 595.28 / 792 and centred, 190.95 pt above and below.
    session.set_value("#psPageFormat", "a4", "change")
    try:
        sheet = session.export("pdf", "nouveau-document-a4.pdf")
    finally:
        session.set_value("#psPageFormat", "orig", "change")
    boxes = run("pdfinfo", "-box", "-f", "1", "-l", "2", sheet).stdout.decode()
    # The new document's page holds no content stream at all: it comes out as an empty sheet.
    assert re.search(r"Page    1 MediaBox:\s+0\.00\s+0\.00\s+595\.28\s+841\.89", boxes), boxes
    assert re.search(r"Page    2 MediaBox:\s+0\.00\s+0\.00\s+595\.28\s+841\.89", boxes) and re.search(r"Page    2 rot:\s+0", boxes), boxes
    assert re.search(r"Page    2 CropBox:\s+56\.69\s+0\.00\s+595\.28\s+841\.89", boxes), boxes
    assert near(annotation_rects(sheet, 1), {"https://exemple.fr/tourne": [59.53, 512.94, 238.11, 558.94], "tourne@0": border([297.64, 328.95, 476.22, 374.95])})
    assert red(pixel(sheet, 2, 89, 593)), "the mark sits on the scaled page"
    assert pixel(sheet, 2, 89, 100) == (255, 255, 255), "the margin above the scaled page stays white"
    # The source's own text, turned and scaled: "Lettre" starts at 0.899 x 0.098 of the shown page.
    bbox = run("pdftotext", "-bbox", "-f", "2", "-l", "2", sheet, "-").stdout.decode()
    word = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>Lettre</word>', bbox)
    assert word and 525 < float(word.group(1)) < 550 and 225 < float(word.group(2)) < 250, bbox
