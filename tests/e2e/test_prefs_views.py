"""Interface language, themes, the command palette, and the home and settings views in the real program."""
import json

READY = "document.documentElement.dataset.voneReady === 'true'"


def stored_settings(app):
    path = app.test_home.config / "Velmarix Suite" / "settings.json"
    return json.loads(path.read_text()) if path.exists() else {}


def test_arabic_turns_the_page_right_to_left_and_stores_the_language(app):
    app.wait_for(READY)
    app.wait_for("document.getElementById('firstLangSel')")
    assert app.js("return document.querySelectorAll('#firstLangSel option').length") == 31
    app.js("const s = document.getElementById('firstLangSel'); s.value = 'ar'; s.dispatchEvent(new Event('change'))")
    app.wait_for("document.documentElement.dir === 'rtl'")
    assert app.js("return [localStorage.getItem('quorvane_lang'), localStorage.getItem('velmarix_lang')]") == ["ar", "ar"]
    app.js("document.getElementById('firstLangOk').click()")
    app.wait_until(lambda: stored_settings(app).get("lang") == "ar", message="the language in the settings")
    assert stored_settings(app)["langChosen"] is True
    assert stored_settings(app)["hkcuRegistered"] is True  # the back end's flag is kept


def test_theme_button_cycles_three_themes_and_stores_each(test_home, launch_app):
    test_home.write_document("settings", {"langChosen": True})
    app = launch_app()
    app.wait_for(READY)
    seen = []
    for _ in range(3):
        app.js("document.getElementById('topThemeBtn').click()")
        app.wait_until(lambda: stored_settings(app).get("theme") not in (None, *seen[-1:]), message="the stored theme")
        seen.append(stored_settings(app)["theme"])
    assert sorted(seen) == ["dark", "girly", "light"]
    assert seen[-1] == "light"
    assert "dark" not in app.js("return document.body.className") and "girly" not in app.js("return document.body.className")


def test_palette_finds_an_app_and_opens_it(test_home, launch_app):
    test_home.write_document("settings", {"langChosen": True})
    test_home.write_document("contacts", [{"id": "ct_1", "name": "<img src=x onerror=alert(1)>Zoé", "email": "",
                                           "phone": "", "company": "", "notes": ""}])
    app = launch_app()
    app.wait_for(READY)
    app.js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'k', ctrlKey: true, bubbles: true}))")
    app.wait_for("document.getElementById('cmdInp')")
    app.js("const i = document.getElementById('cmdInp'); i.value = 'zoé'; i.dispatchEvent(new Event('input'))")
    app.wait_for("document.querySelector('#cmdList .vone-palette-item')")
    # A contact's name is shown as text, never as markup.
    assert app.js("return document.querySelectorAll('#cmdList img').length") == 0
    assert "<img src=x" in app.js("return document.getElementById('cmdList').textContent")
    app.js("const i = document.getElementById('cmdInp'); i.value = 'tableur'; i.dispatchEvent(new Event('input'))")
    app.js("document.getElementById('cmdInp').dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))")
    app.wait_for("window.__VONE_SHELL__.currentApp() === 'sheets'")
    assert app.js("return document.getElementById('voneAppTitle').textContent") == "Tableur"


def test_home_lists_a_file_after_it_was_opened(test_home, launch_app, tmp_path):
    test_home.write_document("settings", {"langChosen": True})
    app = launch_app()
    app.wait_for(READY)
    document = tmp_path / "rapport <b>annuel<i>.txt"
    document.write_text("bonjour")
    assert app.invoke("fs_read_direct", {"filePath": str(document)})["ok"]
    app.js("document.querySelector('.vone-nav-btn[data-app=settings]').click()")
    app.js("document.querySelector('.vone-nav-btn[data-app=home]').click()")
    app.wait_for("document.querySelector('.vh-recent-name')")
    assert app.js("return document.querySelector('.vh-recent-name').textContent") == "rapport <b>annuel<i>.txt"
    assert app.js("return document.querySelectorAll('#view-home .vh-recent-name b').length") == 0


def test_settings_export_then_import_restores_the_documents(test_home, launch_app, tmp_path):
    test_home.write_document("settings", {"langChosen": True, "theme": "light"})
    test_home.write_document("contacts", [{"id": "ct_1", "name": "Avant", "email": "", "phone": "", "company": "",
                                           "notes": ""}])
    app = launch_app()
    app.wait_for(READY)
    app.js("document.querySelector('.vone-nav-btn[data-app=settings]').click()")
    app.wait_for("document.getElementById('sBkpExp')")

    backup = tmp_path / "sauvegarde.json"
    app.set_dialog_answers({"save": [str(backup)], "open": [str(backup)]})
    app.js("document.getElementById('sBkpExp').click()")
    app.wait_until(backup.exists, message="the backup file")
    data = json.loads(backup.read_text())
    assert data["app"] == "Velmarix Suite"
    assert data["contacts"][0]["name"] == "Avant"

    data["contacts"][0]["name"] = "Restauré"
    data["settings"]["theme"] = "dark"
    backup.write_text(json.dumps(data))
    app.js("document.getElementById('sBkpImp').click()")
    app.wait_for("document.getElementById('voneToast').textContent === 'Sauvegarde restaurée !'")
    # The page took the restored documents: its own copies changed, and so did the theme on screen.
    app.wait_for("window.__VONE_SHELL__.state().contacts[0]?.name === 'Restauré'")
    app.wait_for("document.body.classList.contains('theme-dark')")
    stored = json.loads((test_home.config / "Velmarix Suite" / "contacts.json").read_text())
    assert stored[0]["name"] == "Restauré"
