"""The word processor in the real program, started once for the file with a .docx made by
python-docx as its startup file and automatic font downloads switched off. The tests run in file
order and share the program, its editor and its local storage."""
import json
import shutil
import subprocess
import tempfile
from pathlib import Path

import docx
import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
EDITOR = "document.getElementById('odEditor')"


class Session:
    """The one program of this file and the native dialogs it is told to answer."""

    def __init__(self, app, folder: Path):
        self.app = app
        self.folder = folder
        self.answers = {"open": [], "save": []}

    def answer(self, kind, value):
        # Answers are counted from the program's start: each new one goes after the earlier ones.
        self.answers[kind].append(value)
        self.app.set_dialog_answers(self.answers)

    def click(self, selector):
        self.app.js("document.querySelector(arguments[0]).click()", selector)

    def toast(self, text):
        self.app.wait_for(f"document.getElementById('voneToast').textContent === {json.dumps(text)}")

    def set_editor(self, html):
        self.app.js(f"{EDITOR}.innerHTML = arguments[0]; {EDITOR}.dispatchEvent(new Event('input', {{bubbles: true}}))", html)

    def select_text_of(self, selector):
        self.app.js(f"""const target = {EDITOR}.querySelector(arguments[0]);
            {EDITOR}.focus();
            const range = document.createRange(); range.selectNodeContents(target);
            const selection = window.getSelection(); selection.removeAllRanges(); selection.addRange(range);""", selector)

    def drop(self, path):
        self.app.js("window.dispatchEvent(new CustomEvent('vone-native-drop', { detail: { paths: [arguments[0]] } }))",
                    str(path))


def make_startup_docx(path: Path):
    document = docx.Document()
    document.add_heading("Compte rendu", level=1)
    paragraph = document.add_paragraph("Le texte du compte rendu en Calibri.")
    paragraph.runs[0].font.name = "Calibri"
    document.core_properties.title = "Compte rendu"
    document.save(str(path))


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-docs-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True, "autoDownloadFonts": False})
    startup = home.home / "Documents" / "compte-rendu.docx"
    make_startup_docx(startup)
    app = conftest.App(home, display, [str(startup)])
    try:
        app.wait_for(READY)
        yield Session(app, home.home / "Documents")
    finally:
        app.close()
        shutil.rmtree(root, ignore_errors=True)


def test_startup_docx_opens_through_the_back_end(session):
    app = session.app
    app.wait_for("window.__VONE_SHELL__.currentApp() === 'docs'")
    app.wait_for("document.getElementById('rDocPerf').textContent.startsWith('Document ouvert')")
    status = app.js("return document.getElementById('rDocPerf').textContent")
    assert status.startswith("Document ouvert • ") and "Calibri" in status
    assert app.js(f"return {EDITOR}.querySelector('h1').textContent") == "Compte rendu"
    paragraph = app.js(f"return [...{EDITOR}.querySelectorAll('p')].map(p => p.outerHTML).join('')")
    assert "Le texte du compte rendu en Calibri." in paragraph and "Calibri" in paragraph
    assert app.js("return document.getElementById('odDocTitle').value")
    # Automatic downloads are off: no font was installed for the document.
    cached = app.invoke("fonts_load_cached")
    assert cached["ok"] and not cached["value"]
    assert "installée" not in app.js("return document.getElementById('voneToast').textContent")


def test_banner_save_is_read_back_by_python_docx(session):
    app = session.app
    session.set_editor("<h1>Titre un</h1><div><h2>Sous-titre</h2><p>Un paragraphe.</p><p>   </p></div>"
                       "<ul><li>premier point</li></ul>")
    app.js("document.getElementById('odDocTitle').value = 'sauvegarde'")
    target = session.folder / "sauvegarde.docx"
    session.answer("save", str(target))
    session.click("#rDocSaveBtn")
    session.toast("Document Word (.docx) enregistré avec succès !")
    saved = docx.Document(str(target))
    # The style is read from the paragraph itself: the package need not define its styles.
    rows = [(p._p.style, p.text) for p in saved.paragraphs if p.text]
    assert rows[0] == ("Heading1", "Titre un") and rows[1] == ("Heading2", "Sous-titre")
    assert rows[2][1] == "Un paragraphe."
    assert rows[3][1] == "• premier point"
    save_dialog = [e for e in app.dialog_log() if e.get("kind") == "save"][-1]
    assert "sauvegarde.docx" in json.dumps(save_dialog)


def test_tool_bar_commands_change_the_selection(session):
    app = session.app
    session.set_editor("<p id='a'>gras</p><p id='b'>citation</p><p id='c'>grand</p>")
    session.select_text_of("#a")
    session.click(".od-toolbar [data-od-cmd=bold]")
    assert app.js(f"return {EDITOR}.querySelector('b, strong')?.textContent") == "gras"
    session.select_text_of("#b")
    app.js("const s = document.getElementById('odBlockStyle'); s.value = 'BLOCKQUOTE'; s.dispatchEvent(new Event('change'))")
    assert app.js(f"return {EDITOR}.querySelector('blockquote')?.textContent") == "citation"
    session.select_text_of("#c")
    app.js("const s = document.getElementById('odFontSize'); s.value = '6'; s.dispatchEvent(new Event('change'))")
    assert app.js(f"return {EDITOR}.querySelector('font[size=\"6\"]')?.textContent") == "grand"
    # Statistics follow the change.
    assert app.js("return document.getElementById('odWordStats').textContent").startswith("3 mots")


def next_prompt(driver):
    """The prompt the page opens next: a second prompt only appears once the first one is answered."""
    return WebDriverWait(driver, conftest.DEFAULT_TIMEOUT).until(expected_conditions.alert_is_present())


def test_table_and_link_prompts(session):
    app = session.app
    driver = app.driver
    session.set_editor("<p id='p'>lien</p>")
    session.select_text_of("#p")
    driver.find_element(By.CSS_SELECTOR, ".od-toolbar [data-od-act=table]").click()
    for answer in ("50", "1"):
        prompt = next_prompt(driver)
        prompt.send_keys(answer)
        prompt.accept()
    app.wait_for(f"{EDITOR}.querySelector('table')")
    assert app.js(f"return {EDITOR}.querySelectorAll('table tr').length") == 20
    assert app.js(f"return [...{EDITOR}.querySelectorAll('table th')].map(c => c.textContent)") == ["Colonne 1", "Colonne 2"]

    session.set_editor("<p id='p'>lien</p>")
    session.select_text_of("#p")
    driver.find_element(By.CSS_SELECTOR, ".od-toolbar [data-od-act=link]").click()
    alert = next_prompt(driver)
    assert alert.text == "URL du lien :"
    alert.send_keys("exemple.fr")
    alert.accept()
    app.wait_for(f"{EDITOR}.querySelector('a')")
    assert app.js(f"return {EDITOR}.querySelector('a').getAttribute('href')") == "https://exemple.fr"


@pytest.mark.parametrize("name, content, check", [
    ("notes.txt", "ligne un\r\nligne deux\r\n\r\nsuite", "return [...document.querySelectorAll('#odEditor p')].length === 1"),
    ("lisez-moi.md", "# Titre\n\npremier\n\nsecond", "return document.querySelectorAll('#odEditor p').length === 3"),
    ("page.html", "<h2>Page</h2><script>window.bad=1</script><form><p>champ</p></form><p onclick='x'>texte</p>",
     "return document.querySelector('#odEditor h2')?.textContent === 'Page' && !document.querySelector('#odEditor script, #odEditor form, #odEditor [onclick]')"),
    ("lettre.rtf", "{\\rtf1\\ansi Bonjour}", "return document.getElementById('odEditor').textContent.includes('{\\\\rtf1')"),
])
def test_text_files_are_imported_by_the_module(session, name, content, check):
    app = session.app
    path = session.folder / name
    path.write_bytes(content.encode("utf-8"))
    session.drop(path)
    title = name.rsplit(".", 1)[0]
    app.wait_for(f"document.getElementById('odDocTitle').value === {json.dumps(title)}")
    app.wait_for(check[len("return "):])
    session.toast("Document importé localement !")


@pytest.mark.parametrize("entry, name, message", [
    ("docx", "export-test.docx", "Document Word (.docx) téléchargé !"),
    ("html", "export-test.html", "Page HTML téléchargée !"),
    ("md", "export-test.md", "Fichier Markdown (.md) téléchargé !"),
    ("txt", "export-test.txt", "Fichier Texte (.txt) téléchargé !"),
])
def test_exports_write_their_files(session, entry, name, message):
    app = session.app
    session.set_editor("<h1>Export</h1><p>Texte <b>gras</b></p><ol><li>un</li><li>deux</li></ol>")
    app.js("document.getElementById('odDocTitle').value = 'export: test'")
    target = session.folder / name
    session.answer("save", str(target))
    session.click(f".od-menu-list [data-od-export={entry}]")
    app.wait_until(lambda: target.exists() and target.stat().st_size > 0, message=f"the {entry} file")
    data = target.read_bytes()
    if entry == "docx":
        document = docx.Document(str(target))
        assert [p.text for p in document.paragraphs] == ["Export", "Texte gras", "1. un", "2. deux"]
        out = session.folder / "pdf-out"
        profile = session.folder / "lo-profile"
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                        "--outdir", str(out), str(target)], check=True, timeout=120, capture_output=True)
        assert (out / "export-test.pdf").exists()
    elif entry == "md":
        assert data.decode() == "# Export\n\nTexte **gras**\n\n- un\n- deux"
    elif entry == "html":
        assert b'<html lang="fr">' in data and b"<title>export_ test</title>" in data
    else:
        assert "Texte gras" in data.decode()


def test_autosave_survives_a_restart(session):
    app = session.app
    session.set_editor("<h2>Persistant</h2><p>Gardé après redémarrage.</p>")
    app.js("const t = document.getElementById('odDocTitle'); t.value = 'memoire'; t.dispatchEvent(new Event('input'))")
    app.restart(args=[])
    app.wait_for(READY)
    app.js("document.querySelector('.vone-nav-btn[data-app=docs]').click()")
    app.wait_for(f"{EDITOR} && {EDITOR}.querySelector('h2')")
    assert app.js(f"return {EDITOR}.querySelector('h2').textContent") == "Persistant"
    assert app.js("return document.getElementById('odDocTitle').value") == "memoire"
    assert app.js("return document.getElementById('odOutlineList').textContent") == "Persistant"
