"""The ID photo studio in the real program, started once for the file. Until the toolbox hosts it,
the module is mounted through its global into an element of the test, with the page's own helpers,
so its exports go through the real save dialog. Portraits are drawn by ImageMagick; the exports are
read back by identify, convert and pdfinfo."""
import base64
import json
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
WALL = "#c8d2dc"


class Session:
    def __init__(self, app, folder: Path):
        self.app = app
        self.folder = folder
        self.answers = {"save": []}

    def answer_save(self, name):
        self.answers["save"].append(str(self.folder / name))
        self.app.set_dialog_answers(self.answers)

    def click(self, selector):
        self.app.js("document.querySelector(arguments[0]).click()", selector)

    def text(self, selector):
        return self.app.js("return document.querySelector(arguments[0])?.textContent ?? null", selector)

    def toast(self, text):
        try:
            self.app.wait_for(f"document.getElementById('voneToast').textContent === {json.dumps(text)}")
        except AssertionError:
            raise AssertionError(f"the toast says {self.text('#voneToast')!r}, not {text!r}") from None
        # Clear it, so that the next wait sees only the next toast.
        self.app.js("document.getElementById('voneToast').textContent = ''")

    def give_file(self, path: Path, mime):
        data = base64.b64encode(path.read_bytes()).decode()
        self.app.js("""const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], arguments[1], { type: arguments[2] }));
            const input = document.getElementById('idpInput');
            input.files = transfer.files;
            input.dispatchEvent(new Event('change', { bubbles: true }));""", data, path.name, mime)

    def set_control(self, selector, value):
        self.app.js("""const input = document.querySelector(arguments[0]);
            input.value = arguments[1];
            input.dispatchEvent(new Event(input.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));""",
                    selector, str(value))

    def export(self, button, name):
        self.answer_save(name)
        self.click(button)
        path = self.folder / name
        self.app.wait_until(lambda: path.exists() and path.stat().st_size > 0, 60, f"{name} to be written")
        return path


def magick(*args):
    subprocess.run(["convert", *map(str, args)], check=True, timeout=60)


def pixel(path, x, y):
    out = subprocess.run(["convert", str(path), "-crop", f"1x1+{x}+{y}", "+repage", "txt:"], capture_output=True,
                         text=True, check=True, timeout=30).stdout
    return re.search(r"#([0-9A-F]{6})", out.upper()).group(0)


def identify(path, fmt="%m %w %h"):
    return subprocess.run(["identify", "-format", fmt, str(path)], capture_output=True, text=True, check=True,
                          timeout=30).stdout


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-idphoto-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    folder = home.home / "Pictures"
    # A portrait on a plain wall: a face with a wall-coloured patch in its middle, and shoulders.
    magick("-size", "600x800", f"xc:{WALL}", "-fill", "#e0b090", "-draw", "ellipse 300 380 130 170 0 360",
           "-fill", WALL, "-draw", "rectangle 280 340 320 400", "-fill", "#334466", "-draw", "rectangle 120 620 480 800",
           folder / "portrait.png")
    magick(folder / "portrait.png", "-quality", "90", folder / "portrait.jpg")
    whole = (folder / "portrait.jpg").read_bytes()
    (folder / "tronquee.jpg").write_bytes(whole[: len(whole) // 3])
    (folder / "notes.txt").write_text("pas une image", encoding="utf-8")
    app = conftest.App(home, display)
    try:
        app.driver.set_window_size(1440, 900)
        app.wait_for(READY)
        # The toolbox fills its section once its view is loaded: the host is added after that.
        app.js("document.querySelector(\".vone-nav-btn[data-app='toolbox']\").click()")
        app.wait_for("window.__VONE_SHELL__.builtViews().includes('toolbox') && document.getElementById('tbTabs')")
        app.js("""const host = document.createElement('div');
            host.id = 'idpTestHost';
            document.getElementById('view-toolbox').append(host);
            const helpers = window.__VONE_SHELL__.helpersFor(host);
            helpers.loadLibrary('id-photo-studio').then((render) => { window.__idpHandle = render(host, helpers); });""")
        app.wait_for("document.getElementById('idpDrop') !== null")
        yield Session(app, folder)
    finally:
        app.close()
        shutil.rmtree(root, ignore_errors=True)


def test_files_that_are_not_readable_photos_are_refused(session):
    app = session.app
    assert session.text("#idpDrop h2") == "Importez un selfie ou une photo portrait"
    session.give_file(session.folder / "notes.txt", "text/plain")
    session.toast("Sélectionnez une photo portrait.")
    session.give_file(session.folder / "tronquee.jpg", "image/jpeg")
    session.toast("Impossible de lire cette image.")
    assert app.js("return document.getElementById('idpWorkspace').hidden") is True
    # Exports do nothing while no photo is loaded.
    session.click("#idpDlSinglePng")
    assert app.dialog_log() == []


def test_a_portrait_loads_and_the_previews_follow_the_controls(session):
    app = session.app
    session.give_file(session.folder / "portrait.jpg", "image/jpeg")
    session.toast("Photo chargée ! Alignez les yeux sur le repère vert.")
    assert app.js("return [document.getElementById('idpWorkspace').hidden, document.getElementById('idpDrop').hidden]") == [False, True]
    size = "[document.getElementById('idpPreview').width, document.getElementById('idpPreview').height]"
    assert app.js(f"return {size}") == [360, 463]
    assert app.js("const c = document.getElementById('idpSheetPreview'); return [c.width, c.height]") == [450, 300]
    assert session.text("#idpSheetInfo") == "10×15 cm (300 DPI) • 6 × (35×45 mm)"
    # The tolerance is shown only with a background colour.
    tolerance = "document.getElementById('idpBgTolRow').hidden"
    assert app.js(f"return {tolerance}") is True
    session.set_control("#idpBgMode", "gray")
    assert app.js(f"return {tolerance}") is False
    session.set_control("#idpBgMode", "none")
    # A new format changes the preview and the sheet at once and keeps the zoom.
    session.set_control("#idpZoom", 150)
    session.set_control("#idpStd", "jp_cv")
    assert app.js(f"return {size}") == [360, 480]
    assert session.text("#idpSheetInfo") == "10×15 cm (300 DPI) • 8 × (30×40 mm)"
    assert session.text("#idpZoomVal") == "150%" and app.js("return document.getElementById('idpZoom').value") == "150"
    # Dragging on the preview moves the photo; "↺ Centrer" brings it back with zoom and rotation.
    before = app.js("return document.getElementById('idpPreview').toDataURL()")
    app.js("""const preview = document.getElementById('idpPreview');
        const r = preview.getBoundingClientRect();
        const at = (type, x) => new PointerEvent(type, { bubbles: true, clientX: x, clientY: r.top + 50, pointerId: 1 });
        preview.dispatchEvent(at('pointerdown', r.left + 100));
        preview.dispatchEvent(at('pointermove', r.left + 160));
        preview.dispatchEvent(at('pointerup', r.left + 160));""")
    assert app.js("return document.getElementById('idpPreview').toDataURL()") != before
    session.set_control("#idpRot", -4.5)
    assert session.text("#idpRotVal") == "-4.5°"
    session.click("#idpResetBtn")
    assert [session.text("#idpZoomVal"), session.text("#idpRotVal")] == ["100%", "0°"]
    assert app.js("return document.getElementById('idpStd').value") == "jp_cv"


def test_the_three_exports(session):
    app = session.app
    # The Japanese CV format: 8 photos on the sheet, and the number in the PDF's name.
    pdf = session.export("#idpDlSheetPdf", "planche-identite-8-photos.pdf")
    # The studio's own message is held back while the save runs; the shell reports the save.
    app.wait_for("document.getElementById('voneToast').textContent.startsWith('💾 Enregistré : planche-identite-8-photos.pdf')")
    assert app.js("return document.getElementById('idpDlSheetPdf').disabled") is False
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "2", str(pdf)], capture_output=True, text=True, check=True,
                          timeout=30).stdout
    assert re.search(r"^Title:\s+ID Photo Sheet 10x15 \(30x40 mm\)$", info, re.M), info
    assert re.search(r"^Producer:\s+www\.velmarix\.example$", info, re.M), info
    assert re.search(r"^Pages:\s+2$", info, re.M), info
    assert re.search(r"^Page\s+1 size:\s+425\.(19|20)\d* x 283\.46\d* pts", info, re.M), info
    assert re.search(r"^Page\s+2 size:\s+595\.28 x 841\.89 pts", info, re.M), info
    assert "planche-identite-8-photos.pdf" in json.dumps([e for e in app.dialog_log() if e["kind"] == "save"][-1])

    sheet = session.export("#idpDlSheetJpg", "planche-10x15-8-photos-300dpi.jpg")
    assert identify(sheet) == "JPEG 1772 1181"
    assert identify(sheet, "%x %y %U") == "300 300 PixelsPerInch"  # printed at 10 × 15 cm
    assert identify(sheet, "%Q") == "96"
    assert pixel(sheet, 2, 2) == "#FFFFFF"

    session.set_control("#idpStd", "fr_eu")
    session.set_control("#idpBgMode", "white")
    photo = session.export("#idpDlSinglePng", "photo-identite-35x45mm-300dpi.png")
    assert identify(photo) == "PNG 413 531"
    # 300 dpi, as PNG stores it: 11,811 pixels per metre.
    density = subprocess.run(["exiftool", "-s3", "-n", "-PixelsPerUnitX", "-PixelsPerUnitY", "-PixelUnits", str(photo)],
                             capture_output=True, text=True, check=True, timeout=30).stdout.split()
    assert density == ["11811", "11811", "1"]
    # The wall turns white; the wall-coloured patch inside the face oval keeps its colour.
    assert pixel(photo, 3, 3) == "#FFFFFF"
    assert pixel(photo, 206, 240) == WALL.upper()

    # At 60 % the photo no longer covers the canvas: white borders, even without a background colour.
    session.set_control("#idpBgMode", "none")
    session.set_control("#idpZoom", 60)
    small = session.export("#idpDlSinglePng", "zoom-60.png")
    assert pixel(small, 3, 3) == "#FFFFFF" and pixel(small, 206, 120) == WALL.upper()
