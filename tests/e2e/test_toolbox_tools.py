"""The toolbox's utilities in the real program, started once for the file: the PC monitor ending a
process started here, the disk radar on a fixture tree, the duplicate finder and its trash, bulk
rename in a scratch folder and the clipboard history fed by xclip."""
import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import conftest
from page_session import PageSession

READY = "document.documentElement.dataset.voneReady === 'true'"


class Session(PageSession):
    def __init__(self, app, home, display):
        super().__init__(app, home, ("open", "confirm", "save"))
        self.display = display

    def confirms(self):
        return [d["text"] for d in self.app.dialog_log() if d["kind"] == "confirm"]

    def tab(self, tab_id):
        self.click(f".tb-tab[data-tab='{tab_id}']")
        self.app.wait_for(f"!document.getElementById('tbPane-{tab_id}').hidden")

    def trashed(self):
        files = self.home.data / "Trash" / "files"
        return sorted(p.name for p in files.iterdir()) if files.exists() else []


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-tools-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    app = conftest.App(home, display)
    try:
        app.driver.set_window_size(1440, 900)
        app.wait_for(READY)
        app.js("document.querySelector(\".vone-nav-btn[data-app='toolbox']\").click()")
        app.wait_for("document.getElementById('tbMonTable') !== null", 30)
        yield Session(app, home, display)
    finally:
        app.close()
        shutil.rmtree(root, ignore_errors=True)


SLEEPER = """
import time
held = bytearray(64 * 1024 * 1024)
for i in range(0, len(held), 4096):
    held[i] = 1
with open("/proc/self/comm", "w") as comm:
    comm.write("vone-dormeur")
time.sleep(300)
"""


def test_the_monitor_ends_a_process_only_after_the_confirmation(session):
    app = session.app
    # The monitor lists the 120 processes that use the most memory: the sleeper holds 64 MiB to be
    # among them, and names itself so that its row is plain to see.
    sleeper = subprocess.Popen(["/usr/bin/python3", "-c", SLEEPER])
    try:
        assert session.text("#tbMonTitle").startswith("📊 Moniteur PC & Gestionnaire des tâches (")
        session.tab("sysmon")
        # The name is set once the memory is held: from then on the monitor lists it under that name.
        comm = Path(f"/proc/{sleeper.pid}/comm")
        app.wait_until(lambda: comm.exists() and comm.read_text().strip() == "vone-dormeur", 15, "the sleeper to be ready")
        app.js("document.getElementById('tbMonSearch').focus()")
        session.type("#tbMonSearch", str(sleeper.pid))
        row = f"#tbMonTable tr[data-pid='{sleeper.pid}']"
        # An earlier refresh may have listed it under its first name: wait for the one it took.
        app.wait_for(f"document.querySelector(\"{row} td\")?.textContent === 'vone-dormeur'", 20)
        # The periodic redraw replaces the field being typed in: the focus stays in it. The second
        # redraw waited for is a periodic one (the first may still answer the typing).
        for _ in range(2):
            app.js("document.getElementById('tbMonTable').dataset.seen = '1'")
            app.wait_for("!document.getElementById('tbMonTable').dataset.seen", 20)
        assert app.js("return document.activeElement.id") == "tbMonSearch"
        session.answer("confirm", False)
        session.click(f"{row} .tb-mon-kill")
        app.wait_until(lambda: len(session.confirms()) == 1, 10, "the confirmation")
        assert session.confirms()[0] == (f"Voulez-vous vraiment arrêter « vone-dormeur » (PID {sleeper.pid}) ?\n"
                                         "Tout travail non enregistré dans ce programme sera perdu.")
        assert sleeper.poll() is None
        session.answer("confirm", True)
        session.click(f"{row} .tb-mon-kill")
        session.toast("Programme « vone-dormeur » arrêté.")
        app.wait_until(lambda: sleeper.poll() is not None, 10, "the process to end")
    finally:
        if sleeper.poll() is None:
            sleeper.kill()
        sleeper.wait(10)
    session.type("#tbMonSearch", "")


def test_the_disk_radar_drills_down_and_trashes_a_large_file(session):
    app = session.app
    radar = session.home.home / "Radar"
    (radar / "Vidéos").mkdir(parents=True)
    (radar / "Papiers").mkdir()
    (radar / "Vidéos" / "film.mp4").write_bytes(b"\0" * 3_000_000)
    (radar / "Vidéos" / "bande annonce.mkv").write_bytes(b"\0" * 1_000_000)
    (radar / "Papiers" / "facture.pdf").write_bytes(b"%PDF" * 1000)
    session.tab("disk")
    assert "Analyser un dossier" in session.text("#tbPane-disk")
    session.answer("open", str(radar))
    session.click("#tbDiskPick")
    app.wait_for("document.getElementById('tbDiskPath')?.textContent === " + json.dumps(f"📁 {radar}"), 20)
    assert session.text("#tbDiskTotal") == "3.8 Mo"
    assert app.js("return document.querySelector('#tbDiskBody .tb-muted').textContent").startswith("3 fichiers • 2 dossiers • ")
    files = app.js("return [...document.querySelectorAll('#tbDiskFiles strong')].map((s) => s.textContent)")
    assert files[0] == "film.mp4" and set(files) == {"film.mp4", "bande annonce.mkv", "facture.pdf"}
    folders = app.js("return [...document.querySelectorAll('#tbDiskFolders button')].map((b) => b.textContent)")
    assert folders[0].startswith("📂 Vidéos — 3.8 Mo (")
    # The heaviest subfolder is explored, then its largest file goes to the trash.
    session.click("#tbDiskFolders button")
    app.wait_for("document.getElementById('tbDiskPath')?.textContent === " + json.dumps(f"📁 {radar / 'Vidéos'}"), 20)
    session.answer("confirm", True)
    session.click("#tbDiskFiles .tb-disk-trash")
    session.toast("Fichier envoyé dans la Corbeille.")
    assert session.confirms()[-1] == f"Envoyer ce fichier dans la Corbeille Windows ?\n{radar / 'Vidéos' / 'film.mp4'}"
    app.wait_for("document.getElementById('tbDiskTotal')?.textContent === '976.6 Ko'", 20)
    assert "film.mp4" in session.trashed() and not (radar / "Vidéos" / "film.mp4").exists()
    session.click("#tbDiskFiles .tb-disk-show")
    app.wait_until(lambda: app.opened(), 10, "the file manager")


def test_duplicates_are_grouped_and_a_double_goes_to_the_trash(session):
    app = session.app
    folder = session.home.home / "Doublons"
    (folder / "sous-dossier").mkdir(parents=True)
    for name in ("a.jpg", "b.jpg", "sous-dossier/c.jpg"):
        (folder / name).write_bytes(b"meme photo" * 5000)
    (folder / "unique.jpg").write_bytes(b"autre photo" * 10)
    session.tab("dups")
    assert session.text("#tbDupsBody") == "Choisissez par exemple votre dossier Téléchargements ou Images."
    session.answer("open", str(folder))
    session.click("#tbDupsPick")
    app.wait_for("document.getElementById('tbDupsSummary') !== null", 20)
    assert session.text("#tbDupsSummary") == "1 groupe(s) de doublons sur 4 fichiers — Espace récupérable : 97.7 Ko"
    rows = app.js("return [...document.querySelectorAll('.tb-dups-path')].map((r) => r.textContent)")
    assert rows[0].startswith("🟢 [Original] ") and all(r.startswith("🟠 [Double] ") for r in rows[1:]) and len(rows) == 3
    double = rows[2].removeprefix("🟠 [Double] ")
    session.answer("confirm", True)
    app.js("document.querySelectorAll('.tb-dups-trash')[2].click()")
    session.toast("Fichier envoyé dans la Corbeille.")
    assert app.js("return document.querySelectorAll('.tb-dups-path').length") == 2
    assert not Path(double).exists()
    info = session.home.data / "Trash" / "info" / f"{Path(double).name}.trashinfo"
    assert info.exists() and "Path=" in info.read_text()
    # Without the subfolders, the copies left are found again without the one in the subfolder.
    session.click("#tbDupsRecursive")
    session.answer("open", str(folder))
    session.click("#tbDupsPick")
    app.wait_for("document.getElementById('tbDupsBody').textContent.includes('fichiers')", 20)


def test_bulk_rename_renames_only_the_changed_names(session):
    app = session.app
    folder = session.home.home / "Renommer"
    folder.mkdir()
    for name in ("photo.JPG", ".cache", "été à la plage.png"):
        (folder / name).write_text(name)
    session.tab("rename")
    assert session.text("#tbRenPreview") == "Choisissez un dossier pour voir l’aperçu avant renommage."
    session.answer("open", str(folder))
    session.click("#tbRenPick")
    app.wait_for("document.getElementById('tbRenFolder').textContent === " + json.dumps(f"Dossier choisi : {folder}"))
    app.wait_for("document.querySelectorAll('#tbRenPreview tbody tr').length === 3")
    session.type("#tbRenFind", "à la")
    session.type("#tbRenReplace", "au bord de la")
    preview = app.js("return [...document.querySelectorAll('#tbRenPreview tbody tr')].map((r) => [...r.cells].map((c) => c.textContent))")
    assert ["été à la plage.png", "été au bord de la plage.png"] in preview and [".cache", ".cache"] in preview
    session.click("#tbRenNumber")
    session.type("#tbRenPrefix", "A_")
    preview = app.js("return [...document.querySelectorAll('#tbRenPreview tbody tr')].map((r) => [...r.cells].map((c) => c.textContent))")
    expected = {old: new for old, new in preview}
    order = [old for old, _ in preview]
    assert expected["photo.JPG"] == f"A_{order.index('photo.JPG') + 1:03d}_photo.JPG"
    session.answer("confirm", True)
    session.click("#tbRenApply")
    session.toast("3 fichier(s) renommé(s) !")
    assert session.confirms()[-1] == "Renommer 3 fichier(s) ?"
    assert sorted(p.name for p in folder.iterdir()) == sorted(expected.values())
    app.wait_for("document.getElementById('tbRenPrefix').value === '' && document.querySelectorAll('#tbRenPreview tbody tr').length === 3")


def xclip(session, text):
    """Puts a text in the clipboard and keeps serving it until stopped."""
    env = {**os.environ, "DISPLAY": session.display}
    process = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    process.stdin.write(text.encode())
    process.stdin.close()
    return process


def test_the_clipboard_history_records_pins_and_cuts(session):
    app = session.app
    session.tab("clip")
    stored = lambda: json.loads((session.home.config / "Velmarix Suite" / "clipboard.json").read_text() or "[]")
    servers = []
    try:
        # A blank text is never recorded: the list below holds only the three others.
        for text in ("12 rue des Lilas", "   ", "x" * 20000, "Bien cordialement,\nJeanne"):
            servers.append(xclip(session, text))
            if text.strip():
                app.wait_until(lambda: (session.home.config / "Velmarix Suite" / "clipboard.json").exists()
                               and stored() and stored()[0]["text"] == text[:12000], 15, f"{text[:20]!r} to be recorded")
            servers[-1].terminate()
        texts = [e["text"] for e in stored()]
        assert texts == ["Bien cordialement,\nJeanne", "x" * 12000, "12 rue des Lilas"]
        app.wait_for("document.querySelectorAll('.tb-clip-item').length === 3")
        assert app.js("return document.querySelector('#tbPane-clip .vone-card-title').textContent") == "📋 Historique des textes copiés (3)"
        # Pin the address, then copy it again: it stays pinned and first.
        app.js("document.querySelector('.tb-clip-item:nth-child(3) .tb-clip-pin').click()")
        app.wait_for("document.querySelector('.tb-clip-item.pinned .tb-clip-text')?.textContent === '12 rue des Lilas'")
        servers.append(xclip(session, "un autre texte"))
        app.wait_until(lambda: stored()[1]["text"] == "un autre texte", 15, "the new text")
        servers[-1].terminate()
        assert stored()[0] == {**stored()[0], "text": "12 rue des Lilas", "pinned": True}
        # "Recopier" puts the text back without recording it again.
        app.js("document.querySelector('.tb-clip-item.pinned .tb-clip-copy').click()")
        session.toast("Texte recopié !")
        assert app.invoke("sys_read_clipboard") == {"ok": True, "value": "12 rue des Lilas"}
        before = stored()
        servers.append(xclip(session, "dernier"))
        app.wait_until(lambda: stored()[1]["text"] == "dernier", 15, "the last text")
        servers[-1].terminate()
        assert len(stored()) == len(before) + 1
        session.click("#tbClipClean")
        app.wait_for("document.querySelectorAll('.tb-clip-item').length === 1")
        assert [e["text"] for e in stored()] == ["12 rue des Lilas"]
    finally:
        for server in servers:
            server.kill()
            server.wait(10)


def zbar(path):
    """The bytes of the code as UTF-8: zbar left to itself may take short texts for Shift JIS."""
    out = subprocess.run(["zbarimg", "-q", "--raw", "-Sbinary", str(path)], capture_output=True, timeout=30)
    assert out.returncode == 0, out.stderr
    return out.stdout.decode("utf-8").rstrip("\n")


def test_qr_codes_exported_as_png_and_svg_decode_to_their_contents(session):
    app = session.app
    folder = session.home.home / "Pictures"
    session.tab("qrcode")
    assert app.js("return document.getElementById('tbQrText').value") == "https://www.velmarix.example/"
    assert app.js("return document.getElementById('tbQrSize').value") == "512"
    accented = "Café « crème » à 3 € — ça marche ✓"
    session.type("#tbQrText", accented)
    assert session.text("#tbQrNote") == accented
    session.answer("save", str(folder / "texte.png"))
    session.click("#tbQrPng")
    png = folder / "texte.png"
    app.wait_until(lambda: png.exists() and png.stat().st_size > 0, 20, "the PNG")
    assert [d for d in app.dialog_log() if d["kind"] == "save"][-1]["options"]["defaultPath"].endswith("qrcode-velmarix-512px.png")
    assert subprocess.run(["identify", "-format", "%w %h", str(png)], capture_output=True, text=True, check=True,
                          timeout=30).stdout == "512 512"
    assert zbar(png) == accented

    app.js("document.querySelector(\".tb-qr-mode[data-mode='wifi']\").click()")
    session.type("#tbQrSsid", 'Box;Invités "salon"')
    session.type("#tbQrWifiPassword", "mot:de,passe")
    expected = 'WIFI:T:WPA;S:Box\\;Invités \\"salon\\";P:mot\\:de\\,passe;;'
    assert session.text("#tbQrNote") == expected
    app.js("const s = document.getElementById('tbQrSize'); s.value = '256'; s.dispatchEvent(new Event('change'))")
    session.answer("save", str(folder / "wifi.svg"))
    session.click("#tbQrSvg")
    svg = folder / "wifi.svg"
    app.wait_until(lambda: svg.exists() and svg.stat().st_size > 0, 20, "the SVG")
    text = svg.read_text()
    assert text.startswith('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 ')
    rendered = folder / "wifi-rendered.png"
    subprocess.run(["rsvg-convert", "-w", "400", "-h", "400", "-o", str(rendered), str(svg)], check=True, timeout=30)
    assert zbar(rendered) == expected

    app.js("document.querySelector(\".tb-qr-mode[data-mode='vcard']\").click()")
    session.type("#tbQrName", " Jeanne Dupont ")
    session.type("#tbQrPhone", "06 12 34 56 78")
    session.click("#tbQrCopy")
    session.toast("Contenu du QR code copié !")
    assert app.invoke("sys_read_clipboard")["value"] == "BEGIN:VCARD\nVERSION:3.0\nFN:Jeanne Dupont\nTEL:06 12 34 56 78\nEMAIL:\nEND:VCARD"
