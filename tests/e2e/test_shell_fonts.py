"""Fonts named by documents in the real program: the faces of the font cache loaded at start-up,
the rules written once per name, and the font selector of the office views. The program is
started once for the file, with Carlito's regular and bold faces in a fresh font cache."""
import base64
import json
import shutil
import tempfile
from pathlib import Path

import pytest

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
CARLITO = Path("/usr/share/fonts/truetype/crosextra")
STYLE_TEXT = "document.getElementById('vone-dynamic-fonts')?.textContent ?? ''"


@pytest.fixture(scope="module")
def app(display):
    if not (CARLITO / "Carlito-Regular.ttf").exists():
        pytest.fail("fonts-crosextra-carlito is missing: run scripts/install-deps.sh --test")
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-fonts-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    cache = home.config / "Velmarix Suite" / "fonts"
    cache.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(CARLITO / "Carlito-Regular.ttf", cache / "carlito_400.ttf")
    shutil.copyfile(CARLITO / "Carlito-Bold.ttf", cache / "carlito_700.ttf")
    program = conftest.App(home, display)
    try:
        program.wait_for(READY)
        yield program
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


def rule_families(app):
    return app.js(f"return [...({STYLE_TEXT}).matchAll(/font-family:'((?:[^'\\\\]|\\\\.)*)';font-weight:(\\d+)/g)]"
                  ".map((m) => m[1] + '|' + m[2])")


def test_start_up_loads_the_cached_faces(app):
    app.wait_for(f"({STYLE_TEXT}).includes(\"font-family:'Carlito'\")")
    assert sorted(rule_families(app)) == ["Carlito|400", "Carlito|700"]
    # The faces are the page's own, loaded from their data, and the family is usable.
    app.call_bridge("document.fonts.load('12px \"Carlito\"')")
    assert app.js("return document.fonts.check('12px \"Carlito\"')") is True
    assert app.js("return [...document.fonts].filter((f) => f.family.replace(/\"/g, '') === 'Carlito'"
                  " && f.status === 'loaded').length") >= 1


def test_faces_are_written_once_per_name_and_names_stay_in_their_string(app):
    data = base64.b64encode((CARLITO / "Carlito-Italic.ttf").read_bytes()).decode()
    faces = [
        {"family": "Carlito", "requestedFamily": "Calibri", "weight": "400", "style": "italic",
         "format": "truetype", "data_base64": data},
        # Names a document could bring: they must not end the string nor add rules to the page.
        {"family": "Evil\\", "requestedFamily": "x'}body{background:rgb(1, 2, 3)}</style>",
         "weight": "400", "style": "normal", "format": "truetype", "data_base64": data},
    ]
    before = app.js(f"return ({STYLE_TEXT}).length")
    for _ in range(2):
        app.js("window.__VONE_SHELL__.fonts.injectFontFaces(arguments[0])", faces)
    added = app.js(f"return ({STYLE_TEXT}).slice(arguments[0])", before)
    assert added.count("@font-face{") == 4
    assert app.js("return document.getElementById('vone-dynamic-fonts').sheet.cssRules.length") == 6
    families = app.js("return [...document.getElementById('vone-dynamic-fonts').sheet.cssRules]"
                      ".map((r) => r.style.getPropertyValue('font-family'))")
    assert len(families) == 6 and any("Evil" in f for f in families)
    assert app.js("return getComputedStyle(document.body).backgroundColor") != "rgb(1, 2, 3)"
    assert app.js("return document.querySelectorAll('head style').length") >= 1
    assert app.js("return document.getElementById('vone-dynamic-fonts').children.length") == 0


def test_font_select_shows_the_groups_and_hands_over_a_usable_family(app):
    app.js("const s = document.createElement('select'); s.id = 'testFontSel'; document.body.append(s);"
           "window.__testFontReady = [];"
           "window.__VONE_SHELL__.fonts.fillFontSelect(s, (family) => window.__testFontReady.push(family));")
    app.wait_for("document.querySelectorAll('#testFontSel optgroup').length > 1")
    groups = app.js("return [...document.querySelectorAll('#testFontSel optgroup')].map((g) => g.label)")
    assert groups[0] == "Polices classiques"
    assert all(label.startswith("Polices libres — ") for label in groups[1:])
    assert app.js("return [...document.querySelectorAll('#testFontSel optgroup')[0].children].map((o) => o.value)") == [
        "Segoe UI", "Arial", "Georgia", "Times New Roman", "Verdana", "Courier New"]
    carlito = app.js("const o = document.querySelector('#testFontSel option[value=Carlito]');"
                     "return [o.textContent, o.title]")
    assert carlito[0] == "Carlito ✓" and carlito[1]
    assert app.js("return [...document.querySelectorAll('#testFontSel option')]"
                  ".filter((o) => o.textContent.endsWith(' ✓')).length") == 1
    app.js("const s = document.getElementById('testFontSel'); s.value = 'Carlito';"
           "s.dispatchEvent(new Event('change'))")
    app.wait_for("window.__testFontReady.length === 1")
    assert app.js("return window.__testFontReady") == ["Carlito"]


def test_settings_view_counts_and_marks_the_cached_family(app):
    app.js("document.querySelector('.vone-nav-btn[data-app=settings]').click()")
    app.wait_for("document.getElementById('sDlAllFonts')")
    title = app.js("return document.querySelector('#view-settings .vs-fonts').closest('section')"
                   ".querySelector('h3').textContent")
    assert title.startswith("🔤 Polices d’écriture libres (1 / ")
    chips = app.js("return [...document.querySelectorAll('#view-settings .vs-fonts .vs-chip')].map((c) => c.textContent)")
    assert "Carlito ✓" in chips
