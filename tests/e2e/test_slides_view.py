"""The slides view in the real program, started once for the file (automatic font downloads off):
the default deck, editing and a theme change kept across a restart, the three exports read back by
unzip, xmllint, LibreOffice, pdfinfo and ImageMagick, a .pptx opened from a presentation
LibreOffice made, and the presenter's keys. The tests run in file order and share the program."""
import base64
import json
import re
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
DECK = "JSON.parse(localStorage.getItem('velmarix_office_slides_v1'))"


class Session:
    """The one program of this file, its folder of files and the native dialogs it is told to answer."""

    def __init__(self, app, folder: Path, conversion: subprocess.Popen):
        self.app = app
        self.folder = folder
        self.conversion = conversion
        self.answers = {"open": [], "save": []}

    def converted_pptx(self):
        """The .pptx LibreOffice made from the fixture, once its conversion (started with the file) ends."""
        _, errors = self.conversion.communicate(timeout=240)
        assert self.conversion.returncode == 0, errors
        path = self.folder / "bilan.pptx"
        assert path.exists(), errors
        return path

    def answer(self, kind, value):
        # Answers are counted from the program's start: each new one goes after the earlier ones.
        self.answers[kind].append(value)
        self.app.set_dialog_answers(self.answers)

    def restart(self):
        self.answers = {"open": [], "save": []}
        self.app.set_dialog_answers(self.answers)
        self.app.restart()
        self.app.wait_for(READY)

    def click(self, selector):
        self.app.js("document.querySelector(arguments[0]).click()", selector)

    def text(self, selector):
        return self.app.js("return document.querySelector(arguments[0])?.textContent ?? null", selector)

    def toast(self, text, timeout=conftest.DEFAULT_TIMEOUT):
        try:
            self.app.wait_for(f"document.getElementById('voneToast').textContent === {json.dumps(text)}", timeout)
        except AssertionError:
            raise AssertionError(f"the toast says {self.text('#voneToast')!r}, not {text!r}") from None

    def deck(self):
        return self.app.js(f"return {DECK}")

    def open_slides(self):
        self.app.js("document.querySelector(\".vone-nav-btn[data-app='slides']\").click()")
        self.app.wait_for("document.querySelectorAll('#oslThumbs canvas').length > 0")

    def saved(self, name, timeout=60):
        path = self.folder / name
        self.app.wait_until(lambda: path.exists() and path.stat().st_size > 0, timeout, f"{name} to be written")
        return path


def soffice(*args, profile: Path, timeout=240):
    result = subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", *map(str, args)],
                            capture_output=True, text=True, timeout=timeout)
    assert result.returncode == 0, result.stderr
    return result


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-slides-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True, "autoDownloadFonts": False})
    folder = home.home / "Documents"
    # The presentation to open: LibreOffice turns the flat OpenDocument fixture into a .pptx while
    # the first tests run.
    conversion = subprocess.Popen(
        ["soffice", f"-env:UserInstallation=file://{root / 'lo-profile'}", "--headless", "--convert-to", "pptx",
         "--outdir", str(folder), str(Path(__file__).with_name("fixtures") / "bilan.fodp")],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    app = None
    try:
        app = conftest.App(home, display)
        app.driver.set_window_size(1440, 900)
        app.wait_for(READY)
        yield Session(app, folder, conversion)
    finally:
        if app is not None:
            app.close()
        if conversion.poll() is None:
            conversion.kill()
        conversion.communicate()
        shutil.rmtree(root, ignore_errors=True)


def test_first_start_shows_the_default_deck(session):
    app = session.app
    assert app.js(f"return {DECK}") is None
    session.open_slides()
    assert session.text("#oslCount") == "Slides (4)"
    assert session.text("#oslStatusSlide") == "Diapositive 1 / 4"
    assert app.js("return document.getElementById('oslTitle').value") == "presentation-2026"
    assert app.js("return [...document.querySelectorAll('#oslThumbs canvas')].map((c) => [c.width, c.height])") == [[240, 135]] * 4
    texts = app.js("return [...document.querySelectorAll('#oslStage .osl-text')].map((e) => e.innerText)")
    assert texts == ["Titre de votre Présentation",
                     "Sous-titre, date ou nom de l’intervenant — 100 % créé hors-ligne sur Velmarix"]
    deck = session.deck()
    assert deck["theme"] == "dark" and len(deck["slides"]) == 4
    # A size-24 text on a 1600-pixel canvas is drawn 40 px high in the engine's own font.
    assert app.js("""const c = document.createElement('canvas'); c.width = 1600; c.height = 900;
        window.__SLIDES_CORE__.renderSlideToCanvas(c, {items: [{type: 'text', x: 0, y: 0, w: 1, h: 1, text: 'A', size: 24}]}, 'dark');
        return c.getContext('2d').font""").startswith("500 40px")


def test_editing_items_and_the_theme_are_kept_across_a_restart(session):
    app = session.app
    session.click("#oslAddTextBtn")
    assert app.js("return document.querySelectorAll('#oslStage .osl-item.selected .osl-handle').length") == 1
    session.click("#oslSizePlus")
    session.click("#oslBoldBtn")
    session.click("[data-osl-al='center']")
    # Drag the new text box far to the right: it stops at the slide's edge.
    rect = app.js("const r = document.getElementById('oslStage').getBoundingClientRect(); return [r.left, r.top, r.width, r.height]")
    app.js("""const stage = document.getElementById('oslStage');
        const item = stage.querySelector('.osl-item.selected');
        const r = item.getBoundingClientRect();
        const at = (type, x, y) => new PointerEvent(type, {bubbles: true, clientX: x, clientY: y, button: 0, pointerId: 1});
        item.dispatchEvent(at('pointerdown', r.left + 5, r.top + 5));
        stage.dispatchEvent(at('pointermove', r.left + 5 + arguments[0], r.top + 5));
        stage.dispatchEvent(at('pointerup', r.left + 5 + arguments[0], r.top + 5));""", rect[2])
    added = session.deck()["slides"][0]["items"][-1]
    assert added["text"] == "Nouvelle zone de texte (double-clic)"
    assert (added["size"], added["bold"], added["align"]) == (28, True, "center")
    assert abs(added["x"] - (1 - added["w"])) < 1e-9
    # Double-click, type, leave: the text is read back as plain text.
    app.js("""const item = document.querySelector('#oslStage .osl-item.selected');
        item.dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));""")
    app.wait_for("document.activeElement?.classList.contains('editing')")
    app.js("""document.execCommand('insertText', false, 'Bilan <b>2026</b>');
        document.activeElement.blur();""")
    app.wait_for(f"{DECK}.slides[0].items.at(-1).text === 'Bilan <b>2026</b>'")
    assert app.js("return document.querySelector('#oslStage .osl-item:last-child b')") is None
    # Deleting the last slide is refused: remove three of four, then try the fourth.
    for _ in range(3):
        app.js("document.querySelectorAll('#oslThumbs [data-thumb-act=delete]')[1].click()")
    app.js("document.querySelector('#oslThumbs [data-thumb-act=delete]').click()")
    assert session.text("#oslCount") == "Slides (1)"
    # Duplicate the slide, then switch the theme from dark to blue.
    app.js("document.querySelector('#oslThumbs [data-thumb-act=copy]').click()")
    assert session.text("#oslStatusSlide") == "Diapositive 2 / 2"
    app.js("""const select = document.getElementById('oslThemeSel');
        select.value = 'blue'; select.dispatchEvent(new Event('change', {bubbles: true}));""")
    deck = session.deck()
    assert deck["theme"] == "blue"
    first, copy = deck["slides"]
    assert first["id"] != copy["id"] and [i["id"] for i in first["items"]] != [i["id"] for i in copy["items"]]
    assert [i.get("color") or i.get("bg") for i in copy["items"]] == ["#2563eb", "#0f172a", "#475569", "#0f172a"]
    app.js("const t = document.getElementById('oslTitle'); t.value = 'Bilan: T1/T2'; t.dispatchEvent(new Event('input'));")

    session.restart()
    session.open_slides()
    assert session.text("#oslCount") == "Slides (2)"
    assert app.js("return document.getElementById('oslTitle').value") == "Bilan: T1/T2"
    assert app.js("return document.getElementById('oslThemeSel').value") == "blue"
    assert app.js("return [...document.querySelectorAll('#oslStage .osl-text')].map((e) => e.innerText).at(-1)") == "Bilan <b>2026</b>"


def test_the_three_exports_open_in_other_programs(session):
    app = session.app
    base = "Bilan_ T1_T2"
    session.answer("save", str(session.folder / f"{base}.pptx"))
    session.click("#oslExportPptxBtn")
    pptx = session.saved(f"{base}.pptx")
    session.answer("save", str(session.folder / f"{base}.pdf"))
    session.click("#oslExportPdfBtn")
    pdf = session.saved(f"{base}.pdf")
    session.answer("save", str(session.folder / f"{base}-slides.zip"))
    app.js("document.querySelector(\"[data-osl-exp='zip']\").click()")
    archive = session.saved(f"{base}-slides.zip")
    # The save dialogs proposed the names made from the deck's title.
    asked = [json.dumps(entry, ensure_ascii=False) for entry in app.dialog_log() if entry["kind"] == "save"][-3:]
    for entry, name in zip(asked, (f"{base}.pptx", f"{base}.pdf", f"{base}-slides.zip")):
        assert name in entry, entry

    assert subprocess.run(["unzip", "-tq", str(pptx)], capture_output=True, timeout=30).returncode == 0
    work = Path(tempfile.mkdtemp(prefix="vone-slides-out-"))
    try:
        with zipfile.ZipFile(pptx) as package:
            package.extractall(work / "pptx")
            assert "ppt/slides/slide2.xml" in package.namelist()
        parts = sorted(p for p in (work / "pptx").rglob("*") if p.is_file())
        lint = subprocess.run(["xmllint", "--noout", *map(str, parts)], capture_output=True, text=True, timeout=30)
        assert lint.returncode == 0, lint.stderr
        slide = (work / "pptx" / "ppt" / "slides" / "slide1.xml").read_text()
        assert 'sz="2100" b="1" i="0"' in slide and "Bilan &lt;b&gt;2026&lt;/b&gt;" in slide

        soffice("--convert-to", "pdf", "--outdir", work / "lo", pptx, profile=work / "lo-profile")
        converted = subprocess.run(["pdfinfo", str(work / "lo" / f"{base}.pdf")], capture_output=True, text=True,
                                   check=True, timeout=30).stdout
        assert re.search(r"^Pages:\s+2$", converted, re.M), converted

        info = subprocess.run(["pdfinfo", "-f", "1", "-l", "2", str(pdf)], capture_output=True, text=True,
                              check=True, timeout=30).stdout
        assert re.search(r"^Pages:\s+2$", info, re.M), info
        assert len(re.findall(r"^Page\s+\d+ size:\s+960 x 540 pts", info, re.M)) == 2, info

        with zipfile.ZipFile(archive) as images:
            assert sorted(images.namelist()) == ["slide-1.png", "slide-2.png"]
            images.extractall(work / "png")
        for name in ("slide-1.png", "slide-2.png"):
            size = subprocess.run(["identify", "-format", "%m %w %h", str(work / "png" / name)], capture_output=True,
                                  text=True, check=True, timeout=30).stdout
            assert size == "PNG 1600 900"
        # The blue theme's gradient starts white at the top-left corner.
        corner = subprocess.run(["convert", str(work / "png" / "slide-1.png"), "-crop", "1x1+0+0", "txt:"],
                                capture_output=True, text=True, check=True, timeout=30).stdout
        assert "#FFFFFF" in corner.upper(), corner
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_templates_pictures_and_notes(session):
    app = session.app
    app.js("document.querySelectorAll('.osl-menu-title')[1].click()")
    assert app.js("return document.querySelector('.osl-menu.open [data-osl-deck=pitch]') !== null")
    session.click("[data-osl-deck='pitch']")
    session.toast("Modèle de présentation chargé !")
    assert app.js("return document.querySelectorAll('.osl-menu.open').length") == 0
    assert [session.text("#oslCount"), session.text("#oslStatusSlide")] == ["Slides (3)", "Diapositive 1 / 3"]
    assert app.js("return [document.getElementById('oslTitle').value, document.getElementById('oslThemeSel').value]") == [
        "pitch-projet-startup", "cyber"]
    # A picture enters as a data URL, is drawn on the thumbnail once decoded, and is kept by the deck.
    red = subprocess.run(["convert", "-size", "40x30", "xc:#ff0000", "png:-"], capture_output=True, check=True,
                         timeout=30).stdout
    app.js("""const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], 'rouge.png', { type: 'image/png' }));
        const input = document.getElementById('oslImgInput');
        input.files = transfer.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));""", base64.b64encode(red).decode())
    app.wait_for(f"{DECK}.slides[0].items.some((item) => item.type === 'image')")
    image = session.deck()["slides"][0]["items"][-1]
    assert image["src"].startswith("data:image/png;base64,")
    assert (image["x"], image["y"], image["w"], image["h"]) == (0.28, 0.22, 0.44, 0.52)
    app.wait_for("""(() => { const c = document.querySelector('#oslThumbs canvas');
        return [...c.getContext('2d').getImageData(120, 64, 1, 1).data].join() === '255,0,0,255'; })()""")
    app.js("const n = document.getElementById('oslNotes'); n.value = 'Parler du budget'; n.dispatchEvent(new Event('input'));")
    assert session.deck()["slides"][0]["notes"] == "Parler du budget"


def test_a_pptx_made_by_libreoffice_opens_as_a_new_deck(session):
    app = session.app
    session.answer("open", str(session.converted_pptx()))
    session.click("#rPptOpen")
    session.toast("Diaporama « bilan » ouvert (2 pages) !")
    app.wait_for("document.getElementById('oslCount')?.textContent === 'Slides (2)'")
    assert app.js("return document.getElementById('oslTitle').value") == "bilan"
    deck = session.deck()
    assert deck["theme"] == "blue"
    assert [[i["text"] for i in s["items"]] for s in deck["slides"]] == [
        ["Bilan trimestriel", "Chiffre d’affaires en hausse\nÉquipe & objectifs <2027>"], ["Questions"]]
    texts = app.js("return [...document.querySelectorAll('#oslStage .osl-text')].map((e) => e.innerText)")
    assert texts == ["Bilan trimestriel", "Chiffre d’affaires en hausse\nÉquipe & objectifs <2027>"]
    # The file went through the shell's chooser with the presentation filter.
    opened = [entry for entry in app.dialog_log() if entry["kind"] == "open"][-1]
    assert "pptx" in json.dumps(opened, ensure_ascii=False)
    # The shell's own path for a file by its type (here a file dropped on the window) does the same.
    app.js("document.querySelector('#oslThumbs [data-thumb-act=delete]').click()")
    assert session.text("#oslCount") == "Slides (1)"
    app.js("window.dispatchEvent(new CustomEvent('vone-native-drop', { detail: { paths: [arguments[0]] } }))",
           str(session.folder / "bilan.pptx"))
    app.wait_for("document.getElementById('oslCount')?.textContent === 'Slides (2)'")
    # A file that is not a presentation is refused with the back end's reason.
    (session.folder / "faux.pptx").write_bytes(b"pas un zip")
    session.answer("open", str(session.folder / "faux.pptx"))
    session.click("#rPptOpen")
    app.wait_for("document.getElementById('voneToast').textContent.startsWith('Impossible d’ouvrir cette présentation : ')")
    assert session.text("#oslCount") == "Slides (2)"


def test_presenter_keys_stop_at_both_ends(session):
    app = session.app
    session.click("#oslPresentBtn")
    app.wait_for("document.getElementById('oslPresenter') !== null")
    assert app.js("const c = document.querySelector('#oslPresenter canvas'); return [c.width, c.height]") == [1920, 1080]
    count = "document.getElementById('oslPresCount').textContent"
    assert app.js(f"return {count}") == "1 / 2"
    keys = ActionChains(app.driver)
    keys.send_keys(Keys.ARROW_LEFT).perform()
    assert app.js(f"return {count}") == "1 / 2"
    ActionChains(app.driver).send_keys(Keys.SPACE).perform()
    app.wait_for(f"{count} === '2 / 2'")
    ActionChains(app.driver).send_keys(Keys.ENTER).perform()
    ActionChains(app.driver).send_keys(Keys.ARROW_RIGHT).perform()
    assert app.js(f"return {count}") == "2 / 2"
    ActionChains(app.driver).send_keys(Keys.ARROW_LEFT).perform()
    app.wait_for(f"{count} === '1 / 2'")
    ActionChains(app.driver).send_keys(Keys.ESCAPE).perform()
    app.wait_for("document.getElementById('oslPresenter') === null")
