"""The shell in the real program: the rail and its 18 views, lazy building, the mini player, the top
bar's window buttons and the security policy while every app is visited."""
import pytest

READY = "document.documentElement.dataset.voneReady === 'true'"

# app id, rail label, top-bar title (French)
APPS = [
    ("home", "Accueil", "Accueil"),
    ("mail", "Messagerie", "Messagerie"),
    ("calendar", "Calendrier", "Calendrier"),
    ("contacts", "Contacts", "Contacts"),
    ("notes", "Notes & Tâches", "Notes & Tâches"),
    ("docs", "Écrire", "Écrire — Documents"),
    ("sheets", "Tableur", "Tableur"),
    ("slides", "Diaporama", "Diaporama"),
    ("pdf", "PDF", "Éditeur PDF"),
    ("photos", "Photos", None),  # depends on the language tables, see below
    ("media", "Vidéo", "Lecteur Vidéo"),
    ("videoeditor", "Montage Vidéo", "Montage Vidéo Multipiste"),
    ("music", "Musique Hi-Fi", "Musique Hi-Fi Puriste"),
    ("cloud", "Mes Clouds", "Mes Clouds (OneDrive, Google Drive…)"),
    ("tvserver", "Serveur TV", "Serveur TV & Maison (DLNA / Web)"),
    ("drop", "Velmarix Drop", "Velmarix Drop — Pont PC ↔ Téléphone"),
    ("toolbox", "Boîte à outils", "Boîte à outils"),
    ("settings", "Paramètres", "Paramètres"),
]

# A stand-in for the PDF studio module: the shell builds the pdf view by calling this global. It
# counts its builds, keeps the helpers it got and records what reaches its file input.
PDF_STUDIO_PROBE = """
window.__probe = { builds: 0, roots: [], helperKeys: null, changes: [] };
window.renderPdfStudioPro = (root, helpers) => {
  window.__probe.builds += 1;
  window.__probe.roots.push(root.id);
  window.__probe.helperKeys = Object.keys(helpers);
  const input = document.createElement('input');
  input.type = 'file';
  input.id = 'psInput';
  input.multiple = true;
  input.addEventListener('change', () => window.__probe.changes.push(
    [...input.files].map((f) => [f.name, f.type, f.size])));
  root.append(input);
};
"""


def click_app(app, app_id):
    app.js("document.querySelector(`.vone-nav-btn[data-app='${arguments[0]}']`).click()", app_id)


def shell(app, expression):
    return app.js(f"return window.__VONE_SHELL__.{expression};")


@pytest.fixture
def ready_app(app):
    app.wait_for(READY)
    return app


def test_rail_buttons_switch_views_with_their_labels_and_titles(ready_app):
    app = ready_app
    assert app.js("return document.getElementById('voneAppTitle').textContent") == "Accueil"
    assert app.js("return document.querySelector('.vone-view.active').id") == "view-home"
    labels = app.js("return [...document.querySelectorAll('.vone-nav-btn')].map((b) =>"
                    " [b.dataset.app, b.querySelector('.vone-nav-label').textContent])")
    assert labels == [[app_id, label] for app_id, label, _ in APPS]
    # With the interface language tables installed, French names photos by its studio title.
    photos_title = "Studio Photo & Calques" if app.js("return !!window.voneI18n") else "Visionneuse & Retouche Photo"
    for app_id, _, title in APPS:
        click_app(app, app_id)
        state = app.js("""return {
            title: document.getElementById('voneAppTitle').textContent,
            views: [...document.querySelectorAll('.vone-view.active')].map((s) => s.id),
            rail: [...document.querySelectorAll('.vone-nav-btn.active')].map((b) => b.dataset.app),
            current: window.__VONE_SHELL__.currentApp() }""")
        assert state == {"title": title or photos_title, "views": [f"view-{app_id}"], "rail": [app_id],
                         "current": app_id}
    app.js("document.getElementById('voneBrandHome').click()")
    assert shell(app, "currentApp()") == "home"
    app.js("document.getElementById('topDefaultAppsBtn').click()")
    assert shell(app, "currentApp()") == "settings"


def test_a_view_is_built_once_with_helpers_for_its_section(ready_app):
    app = ready_app
    app.js(PDF_STUDIO_PROBE)
    for app_id in ("pdf", "home", "docs", "pdf", "pdf"):
        click_app(app, app_id)
    # The views are compiled when first opened: the clicks have been answered once both are built.
    app.wait_for("['pdf', 'docs'].every((id) => window.__VONE_SHELL__.builtViews().includes(id))")
    probe = app.js("return window.__probe")
    assert probe["builds"] == 1
    assert probe["roots"] == ["view-pdf"]
    assert probe["helperKeys"] == ["$", "$$", "showToast", "downloadBlob", "incrementProcessed", "bindDropzone",
                                   "loadLibrary"]
    assert app.js("return document.querySelectorAll('#view-pdf #psInput').length") == 1
    assert shell(app, "builtViews()").count("pdf") == 1


def test_mini_player_follows_now_playing_and_sends_commands(ready_app):
    app = ready_app
    app.js("""window.__commands = [];
        window.addEventListener('vone-miniplayer-cmd', (e) => window.__commands.push(e.detail));
        window.dispatchEvent(new CustomEvent('vone-nowplaying', { detail: { source: 'music', active: true,
            title: 'Clair de lune', cover: '', playing: true, cur: 61, dur: 244 } }));""")
    player = """return (() => { const p = document.getElementById('voneMiniPlayer');
        return { display: getComputedStyle(p).display,
                 title: document.getElementById('voneMpTitle').textContent,
                 time: document.getElementById('voneMpTime').textContent,
                 icon: document.getElementById('voneMpIcon').textContent,
                 play: document.getElementById('voneMpPlay').textContent,
                 bar: document.getElementById('voneMpBar').style.width }; })()"""
    assert app.js(player) == {"display": "flex", "title": "Clair de lune", "time": "01:01 / 04:04", "icon": "🎵",
                              "play": "⏸", "bar": "25%"}
    click_app(app, "music")
    assert app.js(player)["display"] == "none"
    click_app(app, "notes")
    assert app.js(player)["display"] == "flex"

    app.js("document.getElementById('voneMpPlay').click()")
    assert app.js(player)["play"] == "▶"
    app.js("document.getElementById('voneMpOpen').click()")
    assert shell(app, "currentApp()") == "music"
    click_app(app, "home")
    app.js("document.getElementById('voneMpStop').click()")
    assert app.js(player)["display"] == "none"
    assert app.js("return window.__commands") == [{"source": "music", "cmd": "toggle"},
                                                   {"source": "music", "cmd": "stop"}]
    # An inactive state hides the player wherever the user is.
    app.js("""window.dispatchEvent(new CustomEvent('vone-nowplaying', { detail: { source: 'media',
        active: false, title: 'x', cover: '', playing: false, cur: 0, dur: 0 } }));""")
    assert app.js(player)["display"] == "none"


def test_no_policy_violation_while_visiting_every_app(ready_app):
    app = ready_app
    app.js("""window.__violations = [];
        document.addEventListener('securitypolicyviolation',
            (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));""")
    for app_id, _, _ in APPS:
        click_app(app, app_id)
    app.js("document.getElementById('topPinWinBtn').click()")
    app.wait_until(lambda: app.js("return document.getElementById('voneToast').textContent"), message="toast")
    assert app.js("return window.__violations") == []
    # The listener does see what the policy blocks: an inline script is refused and reported.
    app.js("const s = document.createElement('script'); s.textContent = 'window.__ran = true;';"
           " document.body.append(s);")
    app.wait_for("window.__violations.length > 0")
    assert app.js("return window.__ran === undefined")


def test_pin_button_toggles_always_on_top(ready_app):
    app = ready_app
    state = """return (() => { const b = document.getElementById('topPinWinBtn');
        return [b.classList.contains('is-active'), b.title,
                document.getElementById('voneToast').textContent]; })()"""
    app.js("document.getElementById('topPinWinBtn').click()")
    assert app.js(state) == [True, "Fenêtre épinglée au premier plan (cliquer pour libérer)",
                             "Fenêtre épinglée au premier plan !"]
    app.js("document.getElementById('topPinWinBtn').click()")
    assert app.js(state) == [False, "Garder cette fenêtre toujours au premier plan", "Fenêtre désépinglée."]


def test_new_window_opens_the_current_app(ready_app):
    app = ready_app
    click_app(app, "notes")
    app.js("document.getElementById('topNewWinBtn').click()")
    app.wait_until(lambda: len(app.driver.window_handles) == 2, message="a second window")
    other = next(h for h in app.driver.window_handles if h != app.main_handle)
    app.driver.switch_to.window(other)
    app.wait_for(READY)
    assert app.js("return window.__VONE_LAUNCH__.app") == "notes"
    assert shell(app, "currentApp()") == "notes"
    assert app.js("return document.getElementById('voneAppTitle').textContent") == "Notes & Tâches"
    # The rail's context menu asks for a window of another app through the window event.
    app.driver.switch_to.window(app.main_handle)
    app.js("window.dispatchEvent(new CustomEvent('vone-open-newwin', { detail: { appId: 'sheets' } }))")
    app.wait_until(lambda: len(app.driver.window_handles) == 3, message="a third window")
    third = next(h for h in app.driver.window_handles if h not in (app.main_handle, other))
    app.driver.switch_to.window(third)
    app.wait_for(READY)
    assert shell(app, "currentApp()") == "sheets"
