"""The shell, home and settings as a user finds them, in the real program started once for the file:
the top bar at every app and window size, text sizes, the update line when the update host cannot
be reached, per-view scrolling, the context menu at the window's corner, colour emoji, and
right-to-left pages. The tests run in file order and share the program."""
import json
import os
import shutil
import socket
import tempfile
from pathlib import Path

import pytest

import conftest
from page_contrast import contrast

READY = "document.documentElement.dataset.voneReady === 'true'"
SIZES = [(1024, 680), (1440, 900)]


def closed_loopback_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture(scope="module")
def app(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-layout-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    # Every service host is a closed port on loopback: the update check cannot reach its server.
    overrides = {"VONE_TEST_HOST_OVERRIDE": "127.0.0.1", "VONE_TEST_HTTPS_PORT": str(closed_loopback_port())}
    saved = {key: os.environ.get(key) for key in overrides}
    os.environ.update(overrides)
    try:
        program = conftest.App(home, display)
    finally:
        for key, value in saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
    try:
        program.wait_for(READY)
        yield program
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


def resize(app, width, height):
    app.driver.set_window_size(width, height)
    app.wait_for(f"window.innerWidth === {width} && window.innerHeight === {height}",
                 message=f"a {width}x{height} viewport")


def switch(app, app_id):
    app.js("document.querySelector(`.vone-nav-btn[data-app=${arguments[0]}]`).click()", app_id)
    app.wait_for(f"window.__VONE_SHELL__.currentApp() === {json.dumps(app_id)}")


def test_update_line_never_reads_up_to_date_when_the_server_was_not_reached(app):
    app.wait_for("window.__VONE_SHELL__.state().update.info !== null", timeout=20)
    assert app.js("return window.__VONE_SHELL__.state().update.info.online") is False
    switch(app, "settings")
    app.wait_for("document.getElementById('sUpdMsg')")
    line = app.js("return document.getElementById('sUpdMsg').textContent")
    assert line == "Serveur injoignable (vérifiez votre connexion Internet)."
    app.js("document.getElementById('sCheckUpd').click()")
    app.wait_for("document.getElementById('sUpdMsg').textContent.startsWith('Serveur injoignable')")


TOP_BAR_BOXES = """
const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
const boxes = [...document.querySelectorAll('.vone-topbar button')].map((b) => [b.id, b.getBoundingClientRect()]);
const heading = document.getElementById('voneAppTitle');
const title = heading.getBoundingClientRect();
const search = document.getElementById('topCmdBtn').getBoundingClientRect();
return {
  outside: boxes.filter(([, r]) => !inside(r)).map(([id]) => id),
  overlap: title.left < search.right && search.left < title.right,
  cut: heading.scrollWidth > heading.clientWidth || heading.scrollHeight > heading.clientHeight,
  wide: document.documentElement.scrollWidth > innerWidth || document.querySelector('.vone-main').scrollWidth > innerWidth,
};
"""


def top_bar_faults(app):
    """Switches to each of the 18 apps; the apps whose top bar does not fit, with what is wrong."""
    apps = app.js("return [...document.querySelectorAll('.vone-nav-btn[data-app]')].map((b) => b.dataset.app)")
    assert len(apps) == 18
    faults = {}
    for app_id in apps:
        switch(app, app_id)
        boxes = app.js(TOP_BAR_BOXES)
        if boxes["outside"] or boxes["overlap"] or boxes["wide"] or boxes["cut"]:
            faults[app_id] = dict(boxes, title=app.js("return document.getElementById('voneAppTitle').textContent"))
        # The active rail button says so to assistive technology, and only it.
        assert app.js("return [...document.querySelectorAll('[aria-current=page]')].map((b) => b.dataset.app)") == [app_id]
    return faults


def set_theme(app, theme):
    switch(app, "settings")
    app.wait_for("document.getElementById('sThmLight')")
    app.js("document.getElementById(arguments[0]).click()",
           {"light": "sThmLight", "dark": "sThmDark", "girly": "sThmGirly"}[theme])
    app.wait_for(f"window.__VONE_SHELL__.state().settings.theme === {json.dumps(theme)}")


@pytest.mark.parametrize("theme", ["girly", "dark", "light"])
@pytest.mark.parametrize("width,height", SIZES)
def test_top_bar_stays_inside_the_window_for_every_app(app, width, height, theme):
    resize(app, width, height)
    set_theme(app, theme)
    assert top_bar_faults(app) == {}
    # Rail group headers are readable on the rail: a contrast of at least 4.5:1.
    assert contrast(app, ".vone-nav-group") >= 4.5
    # The rail's subtitle (the third theme's is the longest) is not cut.
    assert app.js("const s = document.getElementById('voneBrandSub'); return s.scrollWidth <= s.clientWidth"
                  " && s.getBoundingClientRect().height < 2 * parseFloat(getComputedStyle(s).fontSize) * 1.45")
    # A shortened title keeps its whole text as tooltip.
    title = app.js("const t = document.getElementById('voneAppTitle'); return [t.textContent, t.title]")
    assert title[0] == title[1] != ""
    if width < 1240:
        # Buttons reduced to their icon keep a tooltip and an accessible name.
        for button in ("topCmdBtn", "topFocusBtn", "topDefaultAppsBtn", "topThemeBtn"):
            named = app.js("const b = document.getElementById(arguments[0]);"
                           "const l = b.querySelector('.vone-btn-label');"
                           "return [b.title, getComputedStyle(l).display, l.textContent.trim(), l.getBoundingClientRect().width]",
                           button)
            assert named[0] and named[1] != "none" and named[2] and named[3] <= 1, (button, named)
        assert small_text_faults(app, theme) == {}


def small_text_faults(app, theme):
    """Small texts of the views built by the tour of the apps, with their contrast when under 4.5:1."""
    app.wait_for("[...document.querySelectorAll('#view-photos .lr-hint')].some((h) => h.textContent === 'Aucun sous-dossier')")
    app.wait_for("!!document.querySelector('#view-home .vh-girly') === document.body.classList.contains('vone-girly')")
    app.wait_for("document.getElementById('tvPill') && document.getElementById('dpPill')")
    elements = {
        "days of other months": "#view-calendar .vc-cell.dim .vc-num",
        "empty folder list": app.js("return [...document.querySelectorAll('#view-photos .lr-hint')]"
                                    ".find((h) => h.textContent === 'Aucun sous-dossier')"),
        "stopped TV server": "#tvPill",
        "stopped Drop": "#dpPill",
    }
    if theme != "girly":
        elements["quick-create header"] = "#view-home .vh-quick-label"
    faults = {name: ratio for name, element in elements.items() if (ratio := contrast(app, element)) is None or ratio < 4.5}
    # A stopped server's state is not drawn in the running state's green.
    stopped = app.js("""
        const probe = document.createElement('span');
        probe.className = 'vone-local-pill';
        document.body.append(probe);
        const running = getComputedStyle(probe).backgroundColor;
        probe.remove();
        return ['tvPill', 'dpPill'].filter((id) => getComputedStyle(document.getElementById(id)).backgroundColor === running);
    """)
    if stopped:
        faults["green stopped state"] = stopped
    return faults


def test_each_view_keeps_its_own_scroll_position(app):
    resize(app, 1024, 680)
    switch(app, "settings")
    app.wait_for("document.getElementById('sBkpExp')")
    app.js("document.getElementById('view-settings').scrollTop = 10000")
    assert app.js("return document.getElementById('view-settings').scrollTop") > 0
    switch(app, "home")
    assert app.js("return document.getElementById('view-home').scrollTop") == 0
    heading = app.js("return document.querySelector('#view-home h1, #view-home h2').getBoundingClientRect().top")
    assert heading >= app.js("return document.querySelector('.vone-stage').getBoundingClientRect().top")


def test_every_text_follows_the_text_size_setting(app):
    resize(app, 1024, 680)
    switch(app, "settings")
    app.wait_for("document.getElementById('sTextSz')")
    sizes = []
    for value in ("normal", "large", "xlarge"):
        app.js("const s = document.getElementById('sTextSz'); s.value = arguments[0]; s.dispatchEvent(new Event('change'))", value)
        sizes.append(app.js("""
            const size = (selector) => parseFloat(getComputedStyle(document.querySelector(selector)).fontSize);
            return [size('.vone-nav-label'), size('#voneAppTitle'), size('#view-settings .vs-text'), size('.vone-nav-group')];
        """))
        # The rail's group headers stay inside their box.
        assert app.js("return [...document.querySelectorAll('.vone-nav-group')]"
                      ".every((g) => g.scrollWidth <= g.clientWidth)"), value
    for smaller, larger in zip(sizes, sizes[1:]):
        assert all(b > a for a, b in zip(smaller, larger)), sizes
    app.js("const s = document.getElementById('sTextSz'); s.value = 'normal'; s.dispatchEvent(new Event('change'))")


@pytest.mark.parametrize("width,height", SIZES)
def test_context_menu_at_the_corner_lies_inside_the_window_with_whole_labels(app, width, height):
    resize(app, width, height)
    app.js("const b = document.querySelector('.vone-nav-btn[data-app=toolbox]');"
           "b.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,"
           " clientX: innerWidth - 1, clientY: innerHeight - 1}))")
    app.wait_for("!document.getElementById('voneCtxMenu').hidden")
    menu = app.js("""
        const m = document.getElementById('voneCtxMenu');
        const r = m.getBoundingClientRect();
        return {inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
                cut: [...m.children].filter((i) => i.scrollWidth > i.clientWidth).map((i) => i.textContent),
                labels: [...m.children].map((i) => i.textContent)};
    """)
    app.js("document.body.click()")
    assert menu["labels"][0] == "🗗 Ouvrir dans une nouvelle fenêtre"
    assert menu["inside"] and menu["cut"] == []


def test_settings_card_emoji_is_drawn_in_colour(app):
    switch(app, "settings")
    app.wait_for("document.querySelector('#view-settings .vone-card-title')")
    coloured = app.js("""
        const title = document.querySelector('#view-settings .vone-card-title');
        const canvas = document.createElement('canvas');
        canvas.width = 64; canvas.height = 64;
        const g = canvas.getContext('2d');
        g.fillStyle = '#000';
        g.font = `40px ${getComputedStyle(title).fontFamily}`;
        g.textBaseline = 'top';
        g.fillText('⚙️', 4, 4);
        const data = g.getImageData(0, 0, 64, 64).data;
        let count = 0;
        for (let i = 0; i < data.length; i += 4) {
          const [r, gr, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
          if (a > 200 && Math.max(r, gr, b) - Math.min(r, gr, b) > 40) count += 1;
        }
        return count;
    """)
    assert coloured > 20


def test_right_to_left_keeps_french_texts_in_their_order(app):
    resize(app, 1024, 680)
    switch(app, "settings")
    app.wait_for("document.getElementById('sLangSel')")
    app.js("const s = document.getElementById('sLangSel'); s.value = 'ar'; s.dispatchEvent(new Event('change'))")
    app.wait_for("document.documentElement.dir === 'rtl' && document.getElementById('sLangSel')")
    # A file-type chip ".pdf" shows its dot first: the dot is drawn left of the "p".
    order = app.js("""
        const chip = [...document.querySelectorAll('#view-settings .vs-chip')].find((c) => c.textContent === '.pdf');
        const text = chip.firstChild;
        const box = (i) => { const r = document.createRange(); r.setStart(text, i); r.setEnd(text, i + 1); return r.getBoundingClientRect(); };
        return [box(0).left, box(1).left];
    """)
    assert order[0] < order[1]
    # The layout itself is mirrored: the rail is on the right; the top bar still fits.
    assert app.js("return document.querySelector('.vone-rail').getBoundingClientRect().left > innerWidth / 2")
    assert top_bar_faults(app) == {}
    # A number and its unit keep their order on home ("6 %": the figure left of the sign).
    switch(app, "home")
    app.wait_for("[...document.querySelectorAll('#view-home .vh-row-value')].some((v) => / %$/.test(v.textContent))",
                 timeout=20)
    percent = app.js("""
        const value = [...document.querySelectorAll('#view-home .vh-row-value')].find((v) => / %$/.test(v.textContent));
        if (!value) return null;
        const text = value.firstChild;
        const box = (i) => { const r = document.createRange(); r.setStart(text, i); r.setEnd(text, i + 1); return r.getBoundingClientRect(); };
        return [box(0).left, box(text.length - 1).left];
    """)
    assert percent is not None and percent[0] < percent[1]
