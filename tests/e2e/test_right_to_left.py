"""Right-to-left pages in the real program, started once for the file in Arabic: the values and
French texts of the views keep their own left-to-right order inside the mirrored layout. What a
field shows is compared, pixel by pixel, with the same field shown in French, and a PDF page drawn
where the studio shows it with the same page drawn left to right. The tests run in file order and
share the program."""
import base64
import json
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"

# Decodes two window screenshots in the page and returns the share of pixels that differ clearly
# between one rectangle of each.
COMPARE = """
const [first, second, a, b] = arguments;
const done = arguments[arguments.length - 1];
const load = (data) => new Promise((resolve, reject) => {
  const image = new Image();
  image.onload = () => resolve(image);
  image.onerror = reject;
  image.src = 'data:image/png;base64,' + data;
});
const pixels = (image, r) => {
  const canvas = document.createElement('canvas');
  canvas.width = r.width; canvas.height = r.height;
  const g = canvas.getContext('2d');
  g.drawImage(image, -r.x, -r.y);
  return g.getImageData(0, 0, r.width, r.height).data;
};
Promise.all([load(first), load(second)]).then(([one, two]) => {
  if (a.width !== b.width || a.height !== b.height) return done(1);
  const p = pixels(one, a), q = pixels(two, b);
  let differ = 0;
  for (let i = 0; i < p.length; i += 4) {
    if (Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]) > 96) differ += 1;
  }
  done(differ / (p.length / 4));
}, () => done(-1));
"""


@pytest.fixture(scope="module")
def app(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-rtl-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True, "lang": "ar"})
    program = conftest.App(home, display)
    try:
        program.wait_for(READY)
        program.driver.set_window_size(1024, 680)
        program.wait_for("window.innerWidth === 1024 && window.innerHeight === 680")
        program.wait_for("document.documentElement.dir === 'rtl'")
        yield program
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


@pytest.fixture(scope="module")
def pdf_folder():
    folder = Path(tempfile.mkdtemp(prefix="vone-rtl-pdf-"))
    pdf_lib = conftest.REPO / "frontend" / "node_modules" / "pdf-lib"
    subprocess.run(["node", str(Path(__file__).with_name("pdf_fixtures.mjs")), str(pdf_lib), str(folder)],
                   check=True, timeout=60)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def switch(app, app_id):
    app.js("document.querySelector(`.vone-nav-btn[data-app=${arguments[0]}]`).click()", app_id)
    app.wait_for(f"window.__VONE_SHELL__.currentApp() === {json.dumps(app_id)}")


def set_language(app, code):
    switch(app, "settings")
    app.wait_for("document.getElementById('sLangSel')")
    app.js("const s = document.getElementById('sLangSel'); s.value = arguments[0]; s.dispatchEvent(new Event('change'))", code)
    app.wait_for(f"document.documentElement.lang === {json.dumps(code)}")


def shown(app, selector):
    """A screenshot of the window and the rectangle of one element in it."""
    box = app.js("""const element = document.querySelector(arguments[0]);
        element.scrollIntoView({ block: 'center', inline: 'center' });
        const r = element.getBoundingClientRect();
        return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };""",
                 selector)
    assert box["width"] > 0 and box["height"] > 0, f"{selector} is not shown"
    # The view switched to has been painted once two frames have begun since.
    app.driver.execute_async_script("const done = arguments[0];"
                                    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)))")
    return app.driver.get_screenshot_as_base64(), box


def share_differing(app, first, second):
    share = app.driver.execute_async_script(COMPARE, first[0], second[0], first[1], second[1])
    assert share >= 0, "a screenshot could not be decoded"
    return share


def show_fields(app):
    """The calendar's time field and the QR code tool's phone field, as each language shows them."""
    switch(app, "calendar")
    app.wait_for("document.getElementById('calTime')")
    time_field = shown(app, "#calTime")
    switch(app, "toolbox")
    app.wait_for("document.querySelector(\".tb-tab[data-tab='qrcode']\")")
    app.js("document.querySelector(\".tb-tab[data-tab='qrcode']\").click()")
    app.wait_for("document.querySelector(\".tb-qr-mode[data-mode='vcard']\")")
    app.js("document.querySelector(\".tb-qr-mode[data-mode='vcard']\").click()")
    app.wait_for("document.getElementById('tbQrPhone').getBoundingClientRect().width > 0")
    phone = shown(app, "#tbQrPhone")
    return time_field, phone


def test_time_field_and_phone_placeholder_read_as_in_french(app):
    assert app.js("return document.getElementById('calTime')?.value ?? '10:00'") == "10:00"
    arabic = show_fields(app)
    set_language(app, "fr")
    try:
        french = show_fields(app)
    finally:
        set_language(app, "ar")
    assert app.js("return document.getElementById('tbQrPhone').placeholder") == "Ex : 06 12 34 56 78"
    # "10:00" and "06 12 34 56 78" are drawn exactly as in French, not as "00:10" or "78 56 34 12 06".
    assert share_differing(app, arabic[0], french[0]) < 0.01
    assert share_differing(app, arabic[1], french[1]) < 0.01


# Draws page 1 of the given PDF with the studio's PDF library twice: on a canvas placed where the
# studio shows its page, and on a canvas outside the page, which draws left to right in any language.
DRAW_TWICE = """(async (data) => {
  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  const pdf = await window.pdfjsLib.getDocument({ data: bytes }).promise;
  const page = await pdf.getPage(1);
  const viewport = page.getViewport({ scale: 1.3 });
  const draw = async (canvas) => {
    canvas.width = Math.round(viewport.width);
    canvas.height = Math.round(viewport.height);
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({ canvasContext: ctx, viewport }).promise;
    return ctx.getImageData(0, 0, canvas.width, canvas.height).data;
  };
  const placed = document.createElement('canvas');
  document.getElementById('psCanvasWrap').append(placed);
  let onPage;
  try { onPage = await draw(placed); } finally { placed.remove(); }
  const alone = await draw(document.createElement('canvas'));
  let ink = 0, differ = 0;
  for (let i = 0; i < alone.length; i += 4) {
    if (alone[i] < 128) ink += 1;
    if (Math.abs(alone[i] - onPage[i]) > 64) differ += 1;
  }
  await pdf.destroy();
  return { ink, differ };
})(arguments[0])"""


def test_pdf_page_text_is_drawn_as_in_french(app, pdf_folder):
    switch(app, "pdf")
    app.wait_for("document.getElementById('psInput')")
    data = base64.b64encode((pdf_folder / "trois.pdf").read_bytes()).decode()
    app.js("""const transfer = new DataTransfer();
        const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
        transfer.items.add(new File([bytes], 'trois.pdf', { type: 'application/pdf' }));
        const input = document.getElementById('psInput');
        input.files = transfer.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));""", data)
    app.wait_for("window.pdfjsLib && document.getElementById('psBaseCanvas').width > 300", timeout=30)
    drawn = app.call_bridge(DRAW_TWICE, data)
    assert drawn["ok"], drawn
    # The words of the page ("Page un", "Le mot velours est ici") keep their letters and spaces where
    # a left-to-right page has them: the same pixels.
    assert drawn["value"]["ink"] > 200
    assert drawn["value"]["differ"] == 0, drawn


def test_timeline_opens_at_zero_seconds_with_time_running_rightwards(app):
    switch(app, "videoeditor")
    app.wait_for("document.querySelectorAll('#view-videoeditor .ve-tick').length > 2")
    ticks = app.js("""
        const scroller = document.querySelector('#view-videoeditor .ve-tl-scroll').getBoundingClientRect();
        const ticks = [...document.querySelectorAll('#view-videoeditor .ve-tick')].slice(0, 3);
        return { scroller: [scroller.left, scroller.right],
                 ticks: ticks.map((t) => [t.textContent, t.getBoundingClientRect().left]) };
    """)
    (zero, zero_left), (_, next_left), _ = ticks["ticks"]
    assert zero == "0s"
    # 0 s is in view when the timeline opens, and later times lie to its right.
    assert ticks["scroller"][0] <= zero_left < ticks["scroller"][1]
    assert next_left > zero_left


def test_a_cut_label_keeps_its_beginning(app):
    switch(app, "calendar")
    app.wait_for("document.getElementById('calTitle')")
    title = "Réunion de lancement du projet annuel avec toute l’équipe"
    app.js("""const input = document.getElementById('calTitle');
        input.value = arguments[0];
        input.dispatchEvent(new Event('input', { bubbles: true }));
        document.getElementById('calAdd').click();""", title)
    app.wait_for("[...document.querySelectorAll('#view-calendar .vc-pill')].some((p) => p.textContent.includes('Réunion'))")
    kept = app.js("""
        const pill = [...document.querySelectorAll('#view-calendar .vc-pill')].find((p) => p.textContent.includes('Réunion'));
        const title = pill.querySelector('.vc-pill-title');
        const text = title.firstChild;
        const range = document.createRange();
        range.setStart(text, 0); range.setEnd(text, 1);
        const first = range.getBoundingClientRect();
        const box = title.getBoundingClientRect();
        return { cut: title.scrollWidth > title.clientWidth, text: text.textContent, pill: pill.textContent,
                 firstInside: first.left >= box.left - 0.5 && first.right <= box.right + 0.5,
                 firstAtStart: first.left - box.left < box.right - first.right };
    """)
    # The title is longer than its pill: its beginning ("Réu…") shows at the left edge of its box,
    # after the time, and the ellipsis takes its end.
    assert kept["cut"], kept
    assert kept["pill"].startswith("10:00 Réunion"), kept
    assert kept["text"].startswith("Réunion"), kept
    assert kept["firstInside"] and kept["firstAtStart"], kept
