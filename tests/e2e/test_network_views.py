"""The cloud, TV server and Drop views in the real program, started once for the file: provider
folders in the scratch home browsed and linked, the LAN media server started from the view and read
with curl (its playlist, a busy port), and the Drop bridge with curl playing the phone (uploads, the
note, the state) and other loopback addresses playing guessing devices (a PIN storm)."""
import json
import shutil
import socket
import subprocess
import tempfile
import urllib.parse
from pathlib import Path

import pytest

import conftest
from page_session import PageSession

READY = "document.documentElement.dataset.voneReady === 'true'"


class Session(PageSession):
    def __init__(self, app, home):
        super().__init__(app, home, ("open",))

    def switch(self, app_id):
        self.app.js(f"document.querySelector(\".vone-nav-btn[data-app='{app_id}']\").click()")

    def document(self, key):
        return json.loads((self.home.config / "Velmarix Suite" / f"{key}.json").read_text())


def curl(*args, data=None):
    command = ["curl", "-sS", "--max-time", "20", *args]
    return subprocess.run(command, input=data, capture_output=True, check=True, timeout=30).stdout


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-net-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    dropbox = home.home / "Dropbox"
    (dropbox / "Photos" / "Été").mkdir(parents=True)
    (dropbox / "Photos" / "plage.jpg").write_bytes(b"\xff\xd8" * 800)
    (dropbox / "compte rendu.txt").write_text("Réunion du lundi\n")
    (dropbox / ".cache").write_text("caché")
    app = conftest.App(home, display)
    try:
        app.driver.set_window_size(1440, 900)
        app.wait_for(READY)
        yield Session(app, home)
    finally:
        for command in ("lan_media_stop", "drop_stop"):
            try:
                app.invoke(command)
            except Exception:  # the program may already be gone
                pass
        app.close()
        shutil.rmtree(root, ignore_errors=True)


def test_the_tv_server_starts_on_a_free_port_and_serves_its_playlist(session):
    app = session.app
    videos = session.home.home / "Videos"
    (videos / "film du dimanche.mp4").write_bytes(b"\0" * 2048)
    (session.home.home / "Music" / "chanson.mp3").write_bytes(b"\0" * 1024)
    session.switch("tvserver")
    app.wait_for("document.getElementById('tvStart') !== null")
    assert session.text("#tvPill") == "⚪ ARRÊTÉ"
    session.click("#tvStart")
    session.toast("Ajoutez d’abord au moins un dossier à partager !")
    # The asked port is held by another program: the server takes another one, which the view shows.
    busy = socket.socket()
    busy.bind(("0.0.0.0", 0))
    busy.listen(1)
    port = busy.getsockname()[1]
    try:
        for folder in (videos, videos, session.home.home / "Music"):
            session.answer("open", str(folder))
            session.click("#tvAddFolder")
            app.wait_for(f"document.getElementById('tvFolders').textContent.includes({json.dumps(folder.name)})")
        app.wait_for("document.getElementById('tvFolderCount').textContent === '📁 Dossiers partagés (2)'")
        session.type("#tvName", "   ")
        session.type("#tvPort", str(port))
        session.click("#tvStart")
        app.wait_for("document.getElementById('tvPill')?.textContent === '🟢 EN LIGNE SUR VOTRE WI-FI'", 30)
        web = session.text("#tvWebUrl")
        used = urllib.parse.urlsplit(web).port
        assert used and used != port
        assert session.text("#tvM3uUrl") == f"{web.rstrip('/')}/playlist.m3u"
        assert session.text("#tvCounts") == "🎬 1 vidéos🎵 1 musiques🖼️ 0 photos"
        assert app.js("return document.querySelector('#tvQr svg') !== null")
        playlist = curl(f"http://127.0.0.1:{used}/playlist.m3u").decode()
        assert "film du dimanche.mp4" in playlist or "film%20du%20dimanche" in playlist
        stored = session.document("lan_media_cfg")
        assert stored["name"] == "Velmarix Media Server" and stored["port"] == port
        assert stored["folders"] == [str(videos), str(session.home.home / "Music")]
        assert "Velmarix Media Server" in session.text("#tvGuide")
        # Removing a folder while running rescans: the music is gone.
        app.js("document.querySelectorAll('.tv-remove')[1].click()")
        app.wait_for("document.getElementById('tvCounts')?.textContent === '🎬 1 vidéos🎵 0 musiques🖼️ 0 photos'")
        session.click("#tvStop")
        session.toast("Serveur média arrêté.")
        assert session.text("#tvPill") == "⚪ ARRÊTÉ"
    finally:
        busy.close()


def test_drop_pairs_receives_and_shows_the_phone_note_as_text(session):
    app = session.app
    shared = session.home.home / "Documents" / "à envoyer.pdf"
    shared.write_bytes(b"%PDF-1.4 partage")
    session.switch("drop")
    app.wait_for("document.getElementById('dpStart') !== null")
    assert session.text("#dpPill") == "⚪ EN VEILLE"
    session.click("#dpStart")
    app.wait_for("document.getElementById('dpPin') !== null", 20)
    status = app.invoke("drop_status")["value"]
    pin, port = status["pin"], status["port"]
    assert session.text("#dpPill") == f"🟢 ACTIF • PIN {pin}"
    assert session.text("#dpPairUrl") == status["pairUrl"]
    assert app.js("return document.querySelector('#dpQr svg') !== null")
    base = f"http://127.0.0.1:{port}"

    session.answer("open", [str(shared), str(shared)])
    session.click("#dpChoose")
    session.toast("2 fichier(s) partagé(s) avec le téléphone !")
    assert session.text("#dpSharedCount") == "📤 Envoyer vers le téléphone (1)"

    # The phone uploads a file: it is announced at the next poll and listed.
    curl("-X", "POST", "--data-binary", "@-", f"{base}/upload?pin={pin}&name=photo-1.jpg", data=b"jpeg")
    session.toast("📲 Fichier reçu : photo-1.jpg")
    assert session.text("#dpReceivedCount") == "📥 Reçus du téléphone (1)"

    # A hostile note from the phone is shown as the text area's value, never as markup.
    hostile = '<img src=x onerror="window.__owned=1">'
    curl("-X", "POST", "--data-binary", "@-", f"{base}/api/note?pin={pin}", data=hostile.encode())
    app.wait_for(f"document.getElementById('dpNote').value === {json.dumps(hostile)}", 15)
    assert app.js("return window.__owned === undefined && document.querySelector('.dp-view img') === null")

    # The page's note reaches the phone.
    session.type("#dpNote", "https://exemple.fr/rdv")
    session.click("#dpSendNote")
    session.toast("📋 Note mise à jour sur le téléphone !")
    state = json.loads(curl(f"{base}/api/state?pin={pin}"))
    assert json.dumps(state, ensure_ascii=False).count("https://exemple.fr/rdv") == 1

    # Once the server's list of 80 is full, a new file is still announced.
    for i in range(2, 82):
        curl("-X", "POST", "--data-binary", "@-", f"{base}/upload?pin={pin}&name=lot-{i}.jpg", data=b"x")
    session.toast("📲 Fichier reçu : lot-81.jpg")
    curl("-X", "POST", "--data-binary", "@-", f"{base}/upload?pin={pin}&name=dernier.jpg", data=b"y")
    session.toast("📲 Fichier reçu : dernier.jpg")
    assert app.js("return document.querySelector('#dpReceived .dp-name').textContent") == "✅ dernier.jpg"

    session.click("#dpStop")
    session.toast("Velmarix Drop mis en veille.")
    assert session.text("#dpPill") == "⚪ EN VEILLE"


def wrong_pin_from(port, source, guess):
    """One wrong PIN as a guessing device sends it, from the loopback address source; its status."""
    with socket.create_connection(("127.0.0.1", port), timeout=15, source_address=(source, 0)) as s:
        s.sendall(f"GET /?pin={guess} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        answer = b""
        while chunk := s.recv(65536):
            answer += chunk
    return int(answer.split(b" ", 2)[1])


def test_a_pin_storm_shows_the_new_pin_in_the_drop_view_and_the_paired_phone_goes_on(session):
    app = session.app
    session.switch("drop")
    app.wait_for("document.getElementById('dpStart') !== null")
    session.click("#dpStart")
    app.wait_for("document.getElementById('dpPin') !== null", 20)
    status = app.invoke("drop_status")["value"]
    pin, port = status["pin"], status["port"]
    base = f"http://127.0.0.1:{port}"
    assert json.loads(curl(f"{base}/api/state?pin={pin}"))["receivedCount"] >= 0  # the phone pairs

    # Fifty other devices guess until each is locked out; the budget of the six-digit PIN is spent.
    codes = {wrong_pin_from(port, f"127.0.5.{i % 50 + 1}", 100000 + i) for i in range(250)}
    assert codes <= {403, 429}
    new_pin = app.invoke("drop_status")["value"]["pin"]
    assert len(new_pin) == 10 and new_pin != pin
    session.toast(f"🔐 Trop de codes PIN erronés reçus : nouveau code PIN {new_pin}")
    app.wait_for(f"document.getElementById('dpPin')?.textContent === 'PIN : {new_pin}'", 15)
    assert session.text("#dpPill") == f"🟢 ACTIF • PIN {new_pin}"
    assert session.text("#dpPairUrl").endswith(f":{port}/?pin={new_pin}")
    assert app.js("return document.querySelector('#dpQr svg') !== null")

    # The person at the computer reads the new PIN and pairs another phone at once; the first phone,
    # whose page holds the old PIN, goes on.
    new_phone = ["--interface", "127.0.6.1"]
    assert b"const PIN" in curl(*new_phone, f"{base}/?pin={new_pin}")
    assert subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "20", *new_phone,
                           f"{base}/?pin={pin}"], capture_output=True, timeout=30).stdout == b"403"
    curl("-X", "POST", "--data-binary", "@-", f"{base}/api/note?pin={pin}", data=b"toujours la")
    app.wait_for("document.getElementById('dpNote').value === 'toujours la'", 15)

    session.click("#dpStop")
    session.toast("Velmarix Drop mis en veille.")


def test_the_cloud_view_browses_a_provider_folder_and_links_another(session):
    app = session.app
    dropbox = session.home.home / "Dropbox"
    session.switch("cloud")
    # The connected drive is browsed at once; the others are offered as web sites.
    app.wait_for("document.getElementById('clPath')?.textContent === " + json.dumps(str(dropbox)), 20)
    assert session.text("#clRootName") == "Dropbox"
    assert app.js("return document.querySelector('.cl-box.current .cl-box-name').textContent").endswith("Dropbox")
    assert app.js("return document.querySelector(\".cl-box[data-id='onedrive'] .cl-state\").textContent") == "Web"
    rows = app.js("return [...document.querySelectorAll('.cl-row')].map((r) => [...r.children].slice(0, 3).map((c) => c.textContent))")
    assert rows == [["📁", "Photos", "—"], ["📝", "compte rendu.txt", "18 o"]]
    assert app.js("return document.getElementById('clUp')") is None
    # Down into a folder, the filter, then up again.
    session.click(".cl-row[data-path$='Photos']")
    app.wait_for("document.getElementById('clPath').textContent.endsWith('/Photos')")
    assert app.js("return document.querySelectorAll('.cl-row').length") == 2
    app.js("document.getElementById('clFilter').focus()")
    session.type("#clFilter", "PLA")
    assert app.js("return [...document.querySelectorAll('.cl-row .cl-name')].map((n) => n.textContent)") == ["plage.jpg"]
    assert app.js("return document.activeElement.id") == "clFilter"
    session.click("#clUp")
    app.wait_for("document.getElementById('clPath').textContent === " + json.dumps(str(dropbox)))
    assert app.js("return document.getElementById('clUp')") is None
    session.type("#clFilter", "")
    # A file opens in the application's own screen.
    session.click(".cl-row[data-path$='compte rendu.txt']")
    app.wait_for("window.__VONE_SHELL__.currentApp() === 'docs'", 20)
    session.toast("Document importé localement !")
    session.switch("cloud")
    # Linking a folder browses it and keeps it; removing it keeps the listing.
    shared = session.home.home / "Partage réseau"
    shared.mkdir()
    session.answer("open", str(shared))
    session.click("#clLink")
    session.toast("Dossier « Partage réseau » lié à Mes Clouds !")
    app.wait_for("document.getElementById('clPath').textContent === " + json.dumps(str(shared)))
    assert session.text("#clRows") == "Ce dossier est vide."
    stored = session.document("cloud_custom_folders")
    assert [(f["name"], f["path"]) for f in stored] == [("Partage réseau", str(shared))] and stored[0]["id"].startswith("cf_")
    session.click(".cl-unlink")
    app.wait_for("document.querySelector('.cl-linked') === null")
    assert session.document("cloud_custom_folders") == []
    assert session.text("#clPath") == str(shared)
