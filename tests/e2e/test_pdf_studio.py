"""The PDF studio in the real program, started once for the file: the painter on real canvases,
documents opened together, text and image imports, templates, page operations, zoom, search, undo
and printing. Test documents are made with pdf-lib in node and ImageMagick; the tests run in file
order and share the program."""
import base64
import json
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
CORE = "window.__PDF_STUDIO_CORE__"


@pytest.fixture(scope="module")
def fixtures():
    folder = Path(tempfile.mkdtemp(prefix="vone-pdf-"))
    pdf_lib = conftest.REPO / "frontend" / "node_modules" / "pdf-lib"
    subprocess.run(["node", str(Path(__file__).with_name("pdf_fixtures.mjs")), str(pdf_lib), str(folder)],
                   check=True, timeout=60)
    for name, size in (("large.png", "1200x900"), ("small.png", "400x300")):
        subprocess.run(["convert", "-size", size, "xc:#3366cc", str(folder / name)], check=True, timeout=60)
    (folder / "notes.txt").write_text("\n".join(f"ligne {i}" for i in range(45)), encoding="utf-8")
    (folder / "archive.zip").write_bytes(b"PK\x05\x06" + bytes(18))
    subprocess.run(["qpdf", "--encrypt", "sesame", "proprio", "256", "--", str(folder / "trois.pdf"), str(folder / "verrou.pdf")],
                   check=True, timeout=60)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture(scope="module")
def studio(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-"))
    app = conftest.App(conftest.TestHome(root), display)
    app.driver.set_window_size(1440, 900)
    app.wait_for(READY)
    app.js("document.querySelector(\".vone-nav-btn[data-app='pdf']\").click()")
    app.wait_for("document.getElementById('psDrop') !== null")
    yield app
    app.close()
    shutil.rmtree(root, ignore_errors=True)


def text_of(app, selector):
    return app.js("return document.querySelector(arguments[0]).textContent", selector)


def click(app, selector):
    app.js("document.querySelector(arguments[0]).click()", selector)


def give_files(app, selector, folder, names):
    """Hands files to a file input in one change event, as the shell hands over opened PDFs."""
    files = [[name, base64.b64encode((folder / name).read_bytes()).decode()] for name in names]
    app.js("""const transfer = new DataTransfer();
        for (const [name, data] of arguments[1]) {
          const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
          transfer.items.add(new File([bytes], name));
        }
        const input = document.querySelector(arguments[0]);
        input.files = transfer.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));""", selector, files)


def wait_toast(app, text, timeout=conftest.DEFAULT_TIMEOUT):
    expression = f"document.getElementById('voneToast').textContent === {json.dumps(text)}"
    try:
        app.wait_for(expression, timeout)
    except AssertionError:
        seen = app.js("return document.getElementById('voneToast').textContent")
        raise AssertionError(f"the toast says {seen!r}, not {text!r}") from None


def pixels(app, items, options, at):
    """Paints items on a fresh 200 × 200 canvas with the studio's painter; RGBA at each point."""
    return app.js(f"""const canvas = document.createElement('canvas');
        canvas.width = 200; canvas.height = 200;
        const ctx = canvas.getContext('2d');
        {CORE}.drawAnnotations(ctx, arguments[0], 200, 200, arguments[1]);
        return arguments[2].map(([x, y]) => [...ctx.getImageData(x, y, 1, 1).data]);""", items, options, at)


def test_painter_export_mode_on_a_real_canvas(studio):
    link = {"id": "l", "type": "link", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "url": "https://exemple.fr"}
    field = {"id": "f", "type": "form-text", "x": 0.5, "y": 0, "w": 0.5, "h": 0.5}
    check = {"id": "c", "type": "form-check", "x": 0, "y": 0.5, "w": 0.5, "h": 0.5}
    points = [[20, 20], [150, 20], [20, 150], [60, 60]]
    screen = pixels(studio, [link, field, check], {"showGrid": True}, points)
    assert all(p[3] > 0 for p in screen[:3]), screen
    exported = pixels(studio, [link, field, check], {"showGrid": True, "forExport": True}, points)
    assert exported == [[0, 0, 0, 0]] * 4, "links, fields and the grid never reach an export"

    white = {"id": "w", "type": "whiteout", "x": 0, "y": 0, "w": 0.5, "h": 1}
    black = {"id": "b", "type": "blackout", "x": 0.5, "y": 0, "w": 0.5, "h": 1}
    assert pixels(studio, [white, black], {"forExport": True}, [[50, 100], [150, 100]]) == [
        [255, 255, 255, 255], [5, 8, 12, 255]]

    table = {"id": "t", "type": "table", "x": 0, "y": 0, "w": 1, "h": 1, "color": "#dc2626", "rows": []}
    header, body = pixels(studio, [table], {"forExport": True}, [[195, 5], [195, 150]])
    assert header == [220, 38, 38, 255], "the default header in the item's colour"
    assert body == [255, 255, 255, 255]


def test_three_pdfs_together_make_one_document(studio, fixtures):
    give_files(studio, "#psInput", fixtures, ["trois.pdf", "lettre.pdf", "deux.pdf"])
    # The turned page's first rendering takes several seconds in this engine.
    wait_toast(studio, "2 page(s) ajoutée(s) au document.", timeout=60)
    assert text_of(studio, "#psPagesCount") == "Pages (6)"
    assert studio.js("return document.getElementById('psDocNameInput').value") == "trois"
    assert text_of(studio, "#psStatusPage") == "Page 1 / 6"
    assert text_of(studio, "#psStatusDims") == "210 × 297 mm"
    # pdf.js renders in its own worker: the in-page fallback would have defined this global.
    assert studio.js("return typeof window.pdfjsWorker") == "undefined"
    assert studio.js("return pdfjsLib.GlobalWorkerOptions.workerSrc") == "/vendor/pdf.worker.min.js"
    # The US Letter page turned by its own rotation shows landscape.
    studio.js("document.querySelectorAll('#psThumbsList .ps-thumb')[3].click()")
    studio.wait_for("document.getElementById('psStatusDims').textContent === '279 × 216 mm'", timeout=60)
    assert studio.js("const c = document.getElementById('psBaseCanvas'); return [c.width, c.height]") == [780, 603]
    base, layer = studio.js("""return ['psBaseCanvas', 'psOverlayCanvas'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })""")
    assert all(abs(a - b) <= 1 for a, b in zip(base, layer)), (base, layer)


def test_search_counts_runs_and_jumps_to_the_first_page(studio):
    studio.js("document.getElementById('psSearchInput').value = 'encore'")
    click(studio, "#psSearchBtn")
    studio.wait_for("document.getElementById('psSearchCount').textContent === '1 trouvé(s)'")
    studio.wait_for("document.getElementById('psStatusPage').textContent === 'Page 3 / 6'")
    studio.js("document.getElementById('psSearchInput').value = '  VELOURS '")
    click(studio, "#psSearchBtn")
    studio.wait_for("document.getElementById('psSearchCount').textContent === '4 trouvé(s)'")
    studio.wait_for("document.getElementById('psStatusPage').textContent === 'Page 1 / 6'")
    studio.js("document.getElementById('psSearchInput').value = 'absent'")
    click(studio, "#psSearchBtn")
    studio.wait_for("document.getElementById('psSearchCount').textContent === '0 résultat'")


def test_zoom_stops_at_its_limits(studio):
    for _ in range(12):
        click(studio, "#psZoomIn")
    assert text_of(studio, "#psZoomLabel") == "220%"
    studio.wait_for("document.getElementById('psBaseCanvas').width === 1716")
    for _ in range(14):
        click(studio, "#psZoomOut")
    assert text_of(studio, "#psZoomLabel") == "55%"
    click(studio, "[data-menu-act='zoom-100']")
    assert text_of(studio, "#psZoomLabel") == "100%"
    click(studio, "#psZoomFitBtn")
    fit = float(text_of(studio, "#psZoomLabel").rstrip("%")) / 100
    assert 0.55 <= fit <= 1.85


def test_miniatures_are_drawn_as_the_page_list_reaches_them(studio, fixtures):
    give_files(studio, "#psInput", fixtures, ["long.pdf"])
    wait_toast(studio, "Studio PDF prêt (60 pages).", timeout=60)
    card = "document.querySelectorAll('#psThumbsList .ps-thumb canvas')"
    drawn = f"(i) => !{card}[i].dataset.pending && {card}[i].width === 115 && {card}[i].height === 163"
    studio.wait_for(f"({drawn})(0)")
    assert studio.js(f"return {card}[59].dataset.pending") == "true", "a card far below the list's view waits"
    studio.js("document.getElementById('psThumbsList').parentElement.scrollTop = 1e6")
    studio.wait_for(f"({drawn})(59)")
    ink = studio.js(f"""const c = {card}[59]; const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let dark = 0; for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && data[i] < 128) dark += 1; return dark;""")
    assert ink > 0, "the miniature shows the page's text"
    # Choosing a page redraws the list; miniatures already drawn come back at once.
    studio.js(f"{card}[59].closest('.ps-thumb').click()")
    assert studio.js(f"return ({drawn})(59)")
    studio.wait_for("document.getElementById('psStatusPage').textContent === 'Page 60 / 60'")


def test_a_page_drawn_again_before_its_last_drawing_ended(studio):
    # The second drawing starts while the first still holds the canvas (its first slice waits for
    # a task); it must win, with its text runs read, rather than be refused and leave the page as
    # the first one left it.
    studio.js("""const api = window.__PDF_STUDIO_TEST__;
        api.renderActivePage(); setTimeout(() => api.renderActivePage(), 0);""")
    studio.wait_for("""(window.__PDF_STUDIO_TEST__.state.currentPageTextBoxes[0] || {}).str === 'Page 60 sur 60'""")


def test_pages_are_drawn_while_animation_frames_are_held_back(studio, fixtures):
    # A compositor on a software renderer may take seconds per frame: the page and its miniatures
    # must not wait for frames to be drawn.
    studio.js("""window.__realFrame = window.requestAnimationFrame; window.__framesAsked = 0;
        window.requestAnimationFrame = () => { window.__framesAsked += 1; return 0; };""")
    try:
        give_files(studio, "#psInput", fixtures, ["deux.pdf"])
        wait_toast(studio, "Studio PDF prêt (2 pages).")
        ink = studio.js("""const c = document.getElementById('psBaseCanvas');
            const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let dark = 0; for (let i = 0; i < data.length; i += 4) if (data[i] < 128) dark += 1; return dark;""")
        assert ink > 0, "the page shows its text"
        studio.wait_for("!document.querySelector('#psThumbsList .ps-thumb canvas').dataset.pending")
    finally:
        studio.js("window.requestAnimationFrame = window.__realFrame")


def test_names_metadata_and_fields_from_a_file_stay_text(studio, fixtures):
    name = '<img src="x" onerror="window.__fromFile = 1">nom.pdf'
    data = base64.b64encode((fixtures / "balise.pdf").read_bytes()).decode()
    studio.js("""const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))], arguments[1]));
        const input = document.getElementById('psInput'); input.files = transfer.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));""", data, name)
    wait_toast(studio, "Studio PDF prêt (1 page).", timeout=60)
    assert studio.js("return document.getElementById('psDocNameInput').value") == name[:-4]
    assert studio.js("return ['psMetaTitle', 'psMetaAuthor'].map((id) => document.getElementById(id).value)") == [
        '<img src="x" onerror="window.__fromFile = 1">Titre', "<b>Auteur</b>"]
    rows = studio.js("""return [...document.querySelectorAll('#psFormsList .ps-form-row')].map((row) =>
        [row.querySelector('span').textContent, row.querySelector('input').type, row.querySelector('input').value])""")
    assert sorted(rows) == [["<b>champ</b>", "text", "<i>valeur</i>"], ["<u>case</u>", "checkbox", "on"]]
    assert studio.js("return document.querySelectorAll('#psFormsList b, #psFormsList i, #psFormsList u, img[src=\"x\"]').length") == 0
    assert studio.js("return window.__fromFile === undefined")


def test_text_and_image_imports(studio, fixtures):
    give_files(studio, "#psInput", fixtures, ["notes.txt"])
    wait_toast(studio, "Studio PDF prêt (2 pages).", timeout=60)
    assert studio.js("return document.getElementById('psDocNameInput').value") == "notes"
    assert text_of(studio, "#psStatusDims") == "210 × 297 mm"
    give_files(studio, "#psAppendPdfInput", fixtures, ["large.png", "small.png", "archive.zip"])
    wait_toast(studio, "Format non supporté pour l’aperçu : archive.zip", timeout=60)
    assert text_of(studio, "#psPagesCount") == "Pages (4)"
    studio.js("document.querySelectorAll('#psThumbsList .ps-thumb')[2].click()")
    studio.wait_for("document.getElementById('psStatusDims').textContent === '210 × 158 mm'")
    studio.js("document.querySelectorAll('#psThumbsList .ps-thumb')[3].click()")
    studio.wait_for("document.getElementById('psStatusDims').textContent === '141 × 106 mm'")


def test_page_operations_and_the_last_page_refusal(studio):
    click(studio, "#psCreateBlankBtn")
    wait_toast(studio, "Studio PDF prêt (1 page).")
    studio.js("document.querySelector('#psThumbsList .ps-thumb button[title=Dupliquer]').click()")
    wait_toast(studio, "Page dupliquée.")
    assert text_of(studio, "#psPagesCount") == "Pages (2)"
    studio.js("document.getElementById('psNewPageStyle').value = 'lined'")
    click(studio, "#psAddBlankPage")
    wait_toast(studio, "Nouvelle page A4 ajoutée.")
    assert text_of(studio, "#psStatusPage") == "Page 3 / 3"
    for _ in range(2):
        studio.js("document.querySelector('#psThumbsList .ps-thumb button[title=Supprimer]').click()")
    assert text_of(studio, "#psPagesCount") == "Pages (1)"
    studio.js("document.querySelector('#psThumbsList .ps-thumb button[title=Supprimer]').click()")
    wait_toast(studio, "Impossible de supprimer la dernière page.")
    assert text_of(studio, "#psPagesCount") == "Pages (1)"
    studio.js("document.querySelector('#psThumbsList .ps-thumb button[title=Pivoter]').click()")
    studio.wait_for("document.getElementById('psStatusDims').textContent === '297 × 210 mm'")


def test_templates_and_undo_depth(studio):
    for key, name, items in (("letter", "lettre-officielle", 5), ("notes", "compte-rendu", 2), ("table", "tableau-budget", 3)):
        click(studio, "#psOpenNewBtn")
        click(studio, f"[data-gdoc-tpl='{key}']")
        studio.wait_for(f"document.getElementById('psDocNameInput').value === '{name}'")
        studio.wait_for(f"document.getElementById('psStatusItems').textContent === '{items} élément(s)'")
        assert text_of(studio, "#psPagesCount") == "Pages (1)"
        # The minutes are written on a lined page: its red margin line runs at 13 % of the width.
        redness = studio.js("""const c = document.getElementById('psBaseCanvas');
            const d = c.getContext('2d').getImageData(Math.floor(c.width * 0.13) - 1, Math.round(c.height * 0.95), 3, 1).data;
            return Math.max(d[0] - d[1], d[4] - d[5], d[8] - d[9]);""")
        assert (redness > 20) == (key == "notes"), (key, redness)
    studio.js("document.querySelector(\"#psOpenNewBtn\").click()")
    click(studio, "[data-gdoc-tpl='contract']")
    studio.wait_for("document.getElementById('psStatusItems').textContent === '7 élément(s)'")
    assert studio.js("return document.getElementById('psDocNameInput').value") == "contrat-accord"
    # Select the title, then move it 36 times with the keyboard: 35 undo steps are kept.
    studio.js("""const o = document.getElementById('psOverlayCanvas'); const r = o.getBoundingClientRect();
        o.dispatchEvent(new PointerEvent('pointerdown', { clientX: r.left + r.width * 0.3, clientY: r.top + r.height * 0.07, bubbles: true }));""")
    for _ in range(36):
        studio.js("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight' }))")
    undone = studio.js("""let n = 0; const b = document.getElementById('psUndoBtn');
        while (!b.disabled && n < 100) { b.click(); n += 1; } return n;""")
    assert undone == 35
    assert not studio.js("return document.getElementById('psRedoBtn').disabled")


def test_printing_gives_one_full_page_picture_per_page(studio):
    target = studio.test_home.root / "impression.pdf"
    studio.set_dialog_answers({"print": [str(target)]})
    click(studio, "[data-menu-act='add-page-grid']")
    studio.wait_for("document.getElementById('psStatusPage').textContent.endsWith(' / 2')")
    click(studio, "#psPrintBtn")
    ended = lambda: [e for e in studio.dialog_log() if e["kind"] in ("print-finished", "print-failed")]
    studio.wait_until(ended, 120, "the end of the print")
    log = studio.dialog_log()
    assert ended()[0]["kind"] == "print-finished", log
    assert [e["title"] for e in log if e["kind"] == "print"] == ["contrat-accord"]
    info = subprocess.run(["pdfinfo", str(target)], capture_output=True, text=True, check=True, timeout=60).stdout
    fields = dict(line.split(":", 1) for line in info.splitlines() if ":" in line)
    assert fields["Pages"].strip() == "2"
    page_w, page_h = (float(v) for v in fields["Page size"].split("pts")[0].split("x"))
    listing = subprocess.run(["pdfimages", "-list", str(target)], capture_output=True, text=True, check=True, timeout=60).stdout
    images = [line.split() for line in listing.splitlines()[2:]]
    assert [int(row[0]) for row in images] == [1, 2], listing
    assert len({row[10] for row in images}) == 2, "two pictures, not one spread over two sheets"
    for row in images:
        width, height, x_ppi, y_ppi = int(row[3]), int(row[4]), float(row[12]), float(row[13])
        assert (width, height) == (1190, 1684), listing
        # Whole on its sheet and as large as the printer's margins allow (a point is 1/72 in).
        shown_w, shown_h = width / x_ppi * 72, height / y_ppi * 72
        assert shown_w <= page_w + 1 and shown_h <= page_h + 1, (listing, fields["Page size"])
        assert max(shown_w / page_w, shown_h / page_h) >= 0.9, (listing, fields["Page size"])
    text = subprocess.run(["pdftotext", str(target), "-"], capture_output=True, text=True, check=True, timeout=60).stdout
    assert text.strip() == "", "nothing of the application's page is printed"


def answer_password(app, answer):
    prompt = WebDriverWait(app.driver, conftest.DEFAULT_TIMEOUT).until(expected_conditions.alert_is_present())
    assert prompt.text == "Ce PDF est protégé par mot de passe. Entrez le mot de passe pour l’ouvrir :"
    if answer is None:
        prompt.dismiss()
    else:
        prompt.send_keys(answer)
        prompt.accept()


def test_the_password_prompt_answered_wrong_cancelled_and_right(studio, fixtures):
    studio.js("document.getElementById('voneToast').textContent = ''")
    give_files(studio, "#psInput", fixtures, ["verrou.pdf"])
    answer_password(studio, "mauvais")
    wait_toast(studio, "Impossible d’importer verrou.pdf.")
    pages_before = text_of(studio, "#psPagesCount")
    studio.js("document.getElementById('voneToast').textContent = ''")
    give_files(studio, "#psInput", fixtures, ["verrou.pdf"])
    answer_password(studio, None)
    # A cancelled prompt ends the load silently: no message, the document unchanged.
    assert studio.js("return document.getElementById('voneToast').textContent") == ""
    assert text_of(studio, "#psPagesCount") == pages_before
    give_files(studio, "#psInput", fixtures, ["verrou.pdf"])
    answer_password(studio, "sesame")
    wait_toast(studio, "Studio PDF prêt (3 pages).", timeout=60)
    assert studio.js("return document.getElementById('psDocNameInput').value") == "verrou"
    studio.js("document.getElementById('psSearchInput').value = 'velours'")
    click(studio, "#psSearchBtn")
    studio.wait_for("document.getElementById('psSearchCount').textContent === '2 trouvé(s)'")
