"""The photo view in the real program: pictures opened through the shell and the filmstrip, the
viewer's presets, the studio's crop, merge, flatten and undo rules, the filters, saves in the four
formats read back by ImageMagick, libwebp and poppler, the project file, the autosave across a
restart and the trash."""
import json
import shutil
import struct
import subprocess
import tempfile
import zlib
from pathlib import Path

import pytest

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
TOAST = "return document.getElementById('voneToast').textContent"
STATE = "return window.__PHOTO_VIEW_TEST__.state()"
# A Linux file name cannot hold "/", so the markup in it is a bold tag and an image tag.
ODD_NAME = "<b>X<img src=x>.png"


def png_bytes(width, height, colour):
    """A small opaque RGBA PNG of one colour with a white top-left pixel."""
    rows = b""
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            row += bytes((255, 255, 255, 255) if (x, y) == (0, 0) else (*colour, 255))
        rows += bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def start_photos(program):
    program.wait_for(READY)
    program.js("document.querySelector('.vone-nav-btn[data-app=photos]').click()")
    program.wait_for("window.__PHOTO_VIEW_TEST__ && document.getElementById('pvRoot')")
    # A library showing no photo hands none to the viewer, which then starts empty.
    program.wait_for("document.getElementById('lrRoot').dataset.ready === 'true'")
    program.js("""const host = window.__PHOTO_LIBRARY_TEST__;
        host.focused = ''; host.selected.clear();
        const search = document.getElementById('lrSearch');
        search.value = 'aucune photo ne porte ce nom'; search.dispatchEvent(new Event('input'));
        document.querySelector('.pv-mode[data-mode=viewer]').click();""")


@pytest.fixture(scope="module")
def app(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-photo-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    pictures = home.user_dirs["PICTURES"]
    (pictures / "a.png").write_bytes(png_bytes(40, 30, (200, 30, 30)))
    (pictures / "b.png").write_bytes(png_bytes(24, 16, (30, 160, 40)))
    (pictures / ODD_NAME).write_bytes(png_bytes(20, 20, (20, 40, 220)))
    program = conftest.App(home, display)
    program.answers = {"open": [], "save": [], "confirm": []}
    try:
        start_photos(program)
        yield program
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


def answer_next(app, kind, value):
    """Scripts the next dialog of a kind; the program counts the answers it used, so lists only grow."""
    app.answers[kind].append(value)
    app.set_dialog_answers(app.answers)


def state(app):
    return app.js(STATE)


def click(app, selector):
    app.js("document.querySelector(arguments[0]).click()", selector)


def toast_after(app, action, expected, timeout=15):
    app.js("document.getElementById('voneToast').textContent = ''")
    action()
    app.wait_until(lambda: expected in (app.js(TOAST) or ""), timeout=timeout, message=f"the toast {expected!r} (last {app.js(TOAST)!r}, {app.dialog_log()[-1:]!r})")


def open_through_shell(app, path, wait=True):
    answer_next(app, "open", [str(path)])
    before = state(app)["opened"]
    click(app, "#topOpenFileBtn")
    if wait:
        app.wait_until(lambda: state(app)["opened"] > before, message=f"{path.name} opened")
        assert state(app)["name"] == path.name


def test_start_beside_the_library_host_and_the_canvas_filter_self_test(app):
    assert app.js("return Object.isFrozen(window.__PHOTO_OPS__) && Object.isFrozen(window.__PHOTO_DOC__)") is True
    assert state(app)["mode"] == "viewer"
    assert app.js("return [...document.querySelectorAll('.pv-mode:disabled')].map((b) => b.dataset.mode)") == []
    # The view's start-up result matches what the canvas does with the same red pixel.
    measured = app.js("""
        const s = document.createElement('canvas'); s.width = s.height = 1;
        const sc = s.getContext('2d'); sc.fillStyle = '#ff0000'; sc.fillRect(0, 0, 1, 1);
        const t = document.createElement('canvas'); t.width = t.height = 1;
        const tc = t.getContext('2d'); tc.filter = 'grayscale(100%)'; tc.drawImage(s, 0, 0);
        const [r, g, b] = tc.getImageData(0, 0, 1, 1).data; return Math.abs(r - g) < 8 && Math.abs(g - b) < 8 && r < 200;""")
    assert app.js("return document.getElementById('pvRoot').dataset.canvasFilters") == ("on" if measured else "off")
    assert state(app)["filtersWork"] is measured


def test_png_opened_through_the_shell_fills_the_filmstrip_and_names_stay_text(app):
    pictures = app.test_home.user_dirs["PICTURES"]
    open_through_shell(app, pictures / "a.png")
    current = state(app)
    assert (current["width"], current["height"]) == (40, 30)
    assert current["layers"][0]["name"] == "Photo d’origine" and current["layers"][0]["id"] == "l_bg"
    assert "40 × 30 px" in app.js("return document.getElementById('pvMeta').textContent")
    app.wait_until(lambda: len(state(app)["siblings"]) == 3, message="the filmstrip")
    assert state(app)["siblings"] == [ODD_NAME, "a.png", "b.png"]
    assert app.js("return document.getElementById('pvFilm').querySelectorAll('b').length") == 0
    click(app, "#pvArrowPrev")
    app.wait_until(lambda: state(app)["name"] == ODD_NAME, message="the previous sibling")
    assert app.js("return document.getElementById('pvDocTitle').textContent") == ODD_NAME
    assert app.js("return document.querySelectorAll('#pvRoot b, #pvRoot img').length") == 0
    click(app, "#pvArrowNext")
    app.wait_until(lambda: state(app)["name"] == "a.png", message="back to a.png")
    assert app.js("return window.__PHOTO_VIEW_TEST__.pixel(5, 5)") == [200, 30, 30, 255]


def test_viewer_presets_set_the_global_adjustments(app):
    click(app, ".pv-preset[data-pp=cinema]")
    adjustments = state(app)["adjustments"]
    assert adjustments == {"brightness": 96, "contrast": 122, "saturate": 92, "sepia": 12, "grayscale": 0, "hue": -6,
                           "invert": 0, "vignette": 34, "blurPx": 0}
    assert app.js("return window.__PHOTO_VIEW_TEST__.pixel(20, 15)") != [200, 30, 30, 255]
    click(app, ".pv-preset[data-pp=bw]")
    r, g, b, _ = app.js("return window.__PHOTO_VIEW_TEST__.pixel(20, 15)")
    assert abs(r - g) <= 2 and abs(g - b) <= 2, "black and white"
    click(app, ".pv-preset[data-pp=orig]")
    assert app.js("return window.__PHOTO_VIEW_TEST__.pixel(20, 15)") == [200, 30, 30, 255]


def test_studio_crop_refusal_merge_flatten_and_undo_depth(app):
    click(app, "#pvToStudio")
    click(app, "#pvNew")
    current = state(app)
    assert current["mode"] == "studio" and (current["width"], current["height"]) == (1280, 720)
    assert [(l["id"], l["name"]) for l in current["layers"]] == [("l_bg", "Arrière-plan"), ("l_2", "Calque 1")]
    app.js("window.__PHOTO_VIEW_TEST__.chooseTool('crop')")
    app.js("window.__PHOTO_VIEW_TEST__.setCrop({x: 10, y: 10, w: 11, h: 300})")
    toast_after(app, lambda: click(app, "#pvCropApply"), "Tracez d’abord un rectangle.")
    assert state(app)["width"] == 1280
    app.js("window.__PHOTO_VIEW_TEST__.setCrop({x: 600, y: 400, w: -400, h: -300})")
    toast_after(app, lambda: click(app, "#pvCropApply"), "Image recadrée à 400 × 300 px")
    assert (state(app)["width"], state(app)["height"], state(app)["tool"]) == (400, 300, "move")

    click(app, ".pv-tab[data-tab=layers]")
    click(app, ".pv-layer[data-layer=l_bg]")
    toast_after(app, lambda: click(app, "#pvLayerMerge"), "Aucun calque en dessous.")
    click(app, "#pvLayerAdd")
    assert [l["id"] for l in state(app)["layers"]] == ["l_bg", "l_2", "l_3"]
    click(app, "#pvLayerMerge")
    assert [l["id"] for l in state(app)["layers"]] == ["l_bg", "l_2"]
    click(app, "#pvFlatten")
    assert [(l["id"], l["name"]) for l in state(app)["layers"]] == [("l_flat", "Image aplatie")]
    depth = state(app)["undo"]
    click(app, "#pvFlatten")
    assert state(app)["undo"] == depth, "flattening one layer does nothing"

    for _ in range(26):
        click(app, "#pvLayerAdd")
    assert state(app)["undo"] == 25
    app.js("document.getElementById('pvUndo').click()")
    app.wait_until(lambda: state(app)["redo"] == 1, message="one undo")
    assert state(app)["undo"] == 24
    click(app, "#pvLayerAdd")
    assert state(app)["redo"] == 0


def test_filters_apply_to_the_active_layer_with_their_toasts(app):
    pictures = app.test_home.user_dirs["PICTURES"]
    open_through_shell(app, pictures / "a.png")
    app.js("document.querySelector('.pv-mode[data-mode=studio]').click()")
    toast_after(app, lambda: click(app, "[data-filter=invert]"), "Appliqué : Inverser")
    assert app.js("return window.__PHOTO_VIEW_TEST__.layerPixel(0, 5, 5)") == [55, 225, 225, 255]
    toast_after(app, lambda: click(app, "[data-filter=blur]"), "Appliqué : Flou Gaussien")
    toast_after(app, lambda: click(app, "[data-filter=motion]"), "Appliqué : Flou directionnel")
    toast_after(app, lambda: click(app, "[data-filter=cutout]"), "Appliqué : Détourage automatique")
    click(app, "#pvUndo")
    app.wait_until(lambda: state(app)["redo"] == 1, message="the undo")


def save_as(app, mime, answer):
    app.js("const s = document.getElementById('pvExpFormat'); s.value = arguments[0]; s.dispatchEvent(new Event('change'))", mime)
    answer_next(app, "save", str(answer))
    toast_after(app, lambda: click(app, "#pvSave"), "💾 Enregistré", timeout=30)


def identify(path):
    return subprocess.run(["identify", "-format", "%m %w %h", str(path)], capture_output=True, text=True,
                          timeout=60, check=True).stdout.strip()


def test_saves_in_four_formats_read_back_by_independent_tools(app):
    pictures = app.test_home.user_dirs["PICTURES"]
    out = app.test_home.user_dirs["DOCUMENTS"]
    open_through_shell(app, pictures / "b.png")
    save_as(app, "image/png", out / "sortie")
    assert identify(out / "sortie.png") == "PNG 24 16"
    dialog = [e for e in app.dialog_log() if e.get("kind") == "save"][-1]
    assert dialog["options"]["defaultPath"].endswith("b-retouche.png")
    assert [f["name"] for f in dialog["options"]["filters"]][:2] == ["PNG Sans perte (.png)", "JPEG Compressé (.jpg)"]
    save_as(app, "image/jpeg", out / "photo")
    assert identify(out / "photo.jpg") == "JPEG 24 16"
    save_as(app, "image/jpeg", out / "force.png")
    assert identify(out / "force.png") == "PNG 24 16", "the written format follows the final extension"
    app.js("document.getElementById('pvExpW').value = '48'; document.getElementById('pvExpW').dispatchEvent(new Event('input'))")
    save_as(app, "image/webp", out / "leger.webp")
    info = subprocess.run(["webpinfo", str(out / "leger.webp")], capture_output=True, text=True, timeout=60)
    assert info.returncode == 0 and "Width: 48" in info.stdout and "Height: 16" in info.stdout
    assert (out / "leger.webp").read_bytes()[8:12] == b"WEBP"
    save_as(app, "application/pdf", out / "page.pdf")
    pdf = subprocess.run(["pdfinfo", str(out / "page.pdf")], capture_output=True, text=True, timeout=60, check=True).stdout
    assert "Pages:           1" in pdf and "48 x 16 pts" in pdf
    app.js("document.getElementById('pvExpW').value = ''; document.getElementById('pvExpW').dispatchEvent(new Event('input'))")


def test_project_saved_and_reopened(app):
    out = app.test_home.user_dirs["DOCUMENTS"]
    click(app, "#pvNew")
    click(app, ".pv-tab[data-tab=layers]")
    click(app, "#pvLayerAdd")
    click(app, "#pvLayerDup")
    names = [l["name"] for l in state(app)["layers"]]
    answer_next(app, "save", str(out / "montage.velmarix-img"))
    toast_after(app, lambda: click(app, "#pvSaveProject"), "Enregistré")
    text = (out / "montage.velmarix-img").read_text(encoding="utf-8")
    data = json.loads(text)
    assert text.startswith('{\n  "format": "velmarix-img",\n  "version": 1,')
    assert list(data) == ["format", "version", "id", "name", "width", "height", "savedAt", "activeLayerId",
                          "globalAdjustments", "layers"]
    assert [l["name"] for l in data["layers"]] == names
    click(app, "#pvNew")
    toast_after(app, lambda: open_through_shell(app, out / "montage.velmarix-img", wait=False), "Projet « montage.velmarix-img » chargé !")
    reopened = state(app)
    assert [l["name"] for l in reopened["layers"]] == names and reopened["mode"] == "studio"
    assert reopened["counter"] >= 4, "new layer ids stay above the loaded ones"
    click(app, "#pvLayerAdd")
    ids = [l["id"] for l in state(app)["layers"]]
    assert len(ids) == len(set(ids))


POINTER = """
const canvas = document.getElementById('pvCanvas');
const rect = canvas.getBoundingClientRect();
const state = window.__PHOTO_VIEW_TEST__.state();
const at = (p) => ({ clientX: rect.left + (p[0] + 0.5) * rect.width / state.width,
                     clientY: rect.top + (p[1] + 0.5) * rect.height / state.height, bubbles: true, button: 0,
                     pointerId: 1, altKey: arguments[1] === true });
const [first, ...rest] = arguments[0];
canvas.dispatchEvent(new PointerEvent('pointerdown', at(first)));
for (const p of rest) window.dispatchEvent(new PointerEvent('pointermove', at(p)));
window.dispatchEvent(new PointerEvent('pointerup', at(rest.length ? rest[rest.length - 1] : first)));
"""


def drag(app, points, alt=False):
    app.js(POINTER, points, alt)


def test_painting_stays_inside_the_selection_and_the_clone_needs_a_source(app):
    click(app, "#pvNew")
    app.js("window.__PHOTO_VIEW_TEST__.chooseTool('selRect')")
    drag(app, [[100, 100], [300, 300]])
    assert state(app)["selection"] == {"x": 100, "y": 100, "w": 201, "h": 201}
    drag(app, [[100, 100], [102, 300]])
    assert state(app)["selection"] is None, "a drag of 3 px or less clears the selection"
    drag(app, [[100, 100], [300, 300]])
    app.js("window.__PHOTO_VIEW_TEST__.chooseTool('brush')")
    before = state(app)["undo"]
    drag(app, [[40, 200], [200, 200], [400, 200]])
    assert state(app)["undo"] == before + 1
    inside = app.js("return window.__PHOTO_VIEW_TEST__.layerPixel(1, 200, 200)")
    assert inside[3] > 0 and inside[0] > inside[1]
    for x, y in ((60, 200), (99, 200), (350, 200), (200, 80)):
        assert app.js("return window.__PHOTO_VIEW_TEST__.layerPixel(1, arguments[0], arguments[1])", x, y) == [0, 0, 0, 0]
    app.js("window.__PHOTO_VIEW_TEST__.chooseTool('clone')")
    toast_after(app, lambda: drag(app, [[500, 500], [520, 500]]), "Alt+Clic d’abord sur la zone source !")
    assert state(app)["undo"] == before + 1, "nothing painted"
    toast_after(app, lambda: drag(app, [[600, 600]], alt=True), "Point source défini !")


def test_live_adjustment_returned_to_neutral_restores_the_layer(app):
    pictures = app.test_home.user_dirs["PICTURES"]
    open_through_shell(app, pictures / "b.png")
    app.js("document.querySelector('.pv-mode[data-mode=studio]').click()")
    click(app, ".pv-tab[data-tab=studio]")
    original = app.js("return window.__PHOTO_VIEW_TEST__.layerPixel(0, 5, 5)")
    move = "const s = document.getElementById(arguments[0]); s.value = arguments[1]; s.dispatchEvent(new Event('input'))"
    app.js(move, "pvLBlack", "60")
    app.wait_until(lambda: app.js("return window.__PHOTO_VIEW_TEST__.layerPixel(0, 5, 5)") != original, message="the live levels")
    assert state(app)["live"] is True and state(app)["undo"] == 1
    app.js(move, "pvLTemp", "40")
    app.js(move, "pvLBlack", "0")
    app.js(move, "pvLTemp", "0")
    app.wait_until(lambda: app.js("return window.__PHOTO_VIEW_TEST__.layerPixel(0, 5, 5)") == original, message="the base back")
    assert state(app)["undo"] == 1, "one snapshot for the whole adjustment"


def test_trash_with_cancel_keeps_the_file_and_ok_moves_it_to_the_trash(app):
    pictures = app.test_home.user_dirs["PICTURES"]
    app.js("document.querySelector('.pv-mode[data-mode=viewer]').click()")
    open_through_shell(app, pictures / "a.png")
    app.wait_until(lambda: len(state(app)["siblings"]) == 3, message="the filmstrip")
    answer_next(app, "confirm", False)
    click(app, "#pvTrash")
    app.wait_until(lambda: [e for e in app.dialog_log() if e.get("kind") == "confirm"], message="the question")
    assert [e for e in app.dialog_log() if e.get("kind") == "confirm"][-1]["text"] == "Mettre « a.png » à la corbeille ?"
    assert (pictures / "a.png").exists() and state(app)["name"] == "a.png"
    answer_next(app, "confirm", True)
    toast_after(app, lambda: click(app, "#pvTrash"), "Photo envoyée à la corbeille.")
    assert not (pictures / "a.png").exists()
    assert (app.test_home.data / "Trash" / "files" / "a.png").exists()
    app.wait_until(lambda: state(app)["name"] == "b.png", message="the next sibling")
    assert state(app)["siblings"] == [ODD_NAME, "b.png"]
    # The last of the folder: the one before takes its place; with none left the view is empty.
    answer_next(app, "confirm", True)
    toast_after(app, lambda: click(app, "#pvTrash"), "Photo envoyée à la corbeille.")
    app.wait_until(lambda: state(app)["name"] == ODD_NAME, message="the remaining sibling")
    answer_next(app, "confirm", True)
    toast_after(app, lambda: click(app, "#pvTrash"), "Photo envoyée à la corbeille.")
    app.wait_for("!document.getElementById('pvEmpty').hidden")
    assert state(app)["width"] == 0 and state(app)["layers"] == []


def test_autosave_is_offered_and_restored_after_a_restart(app):
    click(app, "#pvNew")
    click(app, ".pv-tab[data-tab=layers]")
    click(app, "#pvLayerAdd")
    names = [l["name"] for l in state(app)["layers"]]

    def stored_names():
        text = app.invoke("store_get", {"key": "autosave_photo_v1", "fallback": ""}).get("value") or ""
        return [layer["name"] for layer in json.loads(text)["layers"]] if '"velmarix-img"' in text else None

    # Earlier tests left an autosave of their own: wait for the one of this document.
    app.wait_until(lambda: stored_names() == names, timeout=20, message="the autosave")
    app.restart()
    app.answers = {"open": [], "save": [], "confirm": []}
    start_photos(app)
    app.wait_for("!document.getElementById('pvRecover').hidden")
    toast_after(app, lambda: click(app, "#pvRecover"), "Session récupérée !")
    restored = state(app)
    assert [l["name"] for l in restored["layers"]] == names and restored["mode"] == "studio"
