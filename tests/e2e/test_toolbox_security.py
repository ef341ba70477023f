"""The toolbox frame and its security tools in the real program, started once for the file: the
password vault, file protection, the shredder and the file check. Dialog and confirmation answers
are scripted; the files written are checked with cmp and the coreutils digests."""
import hashlib
import json
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import conftest
from page_session import PageSession

READY = "document.documentElement.dataset.voneReady === 'true'"
TABS = ["📊 Moniteur PC", "🔐 Mots de passe", "🛡️ Protéger un fichier", "👯 Doublons", "💾 Radar Disque",
        "🔥 Broyeur Secret", "🏷️ Renommer", "🔎 Vérifier un fichier", "📋 Copier-coller", "📱 QR Code Libre",
        "🧹 Infos photo / vidéo", "🪪 Photo d’identité"]


class Session(PageSession):
    def __init__(self, app, home):
        super().__init__(app, home, ("open", "save", "confirm"))

    def tab(self, tab_id):
        self.click(f".tb-tab[data-tab='{tab_id}']")
        self.app.wait_for(f"!document.getElementById('tbPane-{tab_id}').hidden")

    def document(self, key):
        path = self.home.config / "Velmarix Suite" / f"{key}.json"
        return path.read_text(encoding="utf-8") if path.exists() else ""


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-toolbox-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    app = conftest.App(home, display)
    try:
        app.driver.set_window_size(1440, 900)
        app.wait_for(READY)
        app.js("document.querySelector(\".vone-nav-btn[data-app='toolbox']\").click()")
        app.wait_for("document.getElementById('tbPane-idphoto') !== null")
        yield Session(app, home)
    finally:
        app.close()
        shutil.rmtree(root, ignore_errors=True)


def test_the_frame_opens_on_the_monitor_and_mounts_the_id_photo_module_once(session):
    app = session.app
    tabs = app.js("return [...document.querySelectorAll('.tb-tab')].map((t) => [t.textContent, t.classList.contains('active')])")
    assert [label for label, _ in tabs] == TABS
    assert [active for _, active in tabs] == [True] + [False] * 11
    assert app.js("return [...document.querySelectorAll('.tb-pane')].filter((p) => !p.hidden).map((p) => p.id)") == ["tbPane-sysmon"]
    session.tab("idphoto")
    app.wait_for("document.querySelector('#tbPane-idphoto #idpDrop') !== null")
    session.tab("vault")
    session.tab("idphoto")
    assert app.js("return document.querySelectorAll('#tbPane-idphoto #idpDrop').length") == 1
    # Opening a protected file from the desktop opens the file tab with that file filled in.
    protected = session.home.home / "Documents" / "ancien.pdf.VONEENC"
    protected.write_bytes(b"not really protected")
    app.js("window.dispatchEvent(new CustomEvent('vone-native-drop', { detail: { paths: [arguments[0]] } }))", str(protected))
    app.wait_for("!document.getElementById('tbPane-crypto').hidden")
    assert app.js("return document.getElementById('tbCryptoFile').value") == str(protected)
    assert app.js("return document.querySelector('.tb-tab.active').dataset.tab") == "crypto"


def test_the_vault_pin_entries_audit_and_deletes(session):
    app = session.app
    session.tab("vault")
    app.wait_for("document.getElementById('tbVaultPinBtn') !== null")
    assert session.text("#tbVaultPinBtn") == "Créer PIN & Ouvrir"
    session.click("#tbVaultHello")
    session.toast("Windows Hello n’est pas configuré sur cet ordinateur : utilisez le code PIN maître ci-dessous.")
    assert app.js("return document.activeElement.id") == "tbVaultPin"
    session.type("#tbVaultPin", "123")
    session.click("#tbVaultPinBtn")
    session.toast("Entrez au moins 4 caractères.")
    session.type("#tbVaultPin", "  4821  ")
    session.click("#tbVaultPinBtn")
    session.toast("🔐 Code PIN maître enregistré !")
    app.wait_for("document.getElementById('tbVaultSave') !== null")
    assert session.text("#tbVaultCount") == "Mes codes enregistrés (0)"
    assert session.text("#tbVaultRows") == "Aucun mot de passe enregistré pour l’instant."

    def add(title, password, user=""):
        count = app.js("return document.querySelectorAll('.tb-vault-row').length")
        session.type("#tbVaultTitle", title)
        session.type("#tbVaultUser", user)
        session.type("#tbVaultPassword", password)
        session.click("#tbVaultSave")
        session.toast("Mot de passe enregistré en sécurité !")
        # The vault is drawn again from the stored list: the next entry goes into the new form.
        app.wait_for(f"document.getElementById('tbVaultCount').textContent === 'Mes codes enregistrés ({count + 1})'")

    session.click("#tbVaultSave")
    session.toast("Indiquez un nom et un mot de passe.")
    add("Banque", "azertyclair", "jean@example.org")
    add("Impôts", "azertyclair")
    session.click("#tbVaultGenerate")
    generated = app.js("return document.getElementById('tbVaultPassword').value")
    assert len(generated) == 16 and app.js("return document.getElementById('tbVaultPassword').type") == "text"
    # A generated password may, rarely, miss a class: the audit is checked on a chosen one.
    strong = "Maison-Wifi-2026"
    add("Wi-Fi maison", strong)
    # Two shared passwords of 11 lower-case letters: weak and reused; score 100 − (36 + 30) ÷ 1.5 = 56.
    assert session.text("#tbVaultHealth") == "🛡️ Santé : 56 % • 1/3 forts • ⚠️ 2 réutilisé(s)"
    assert app.js("return getComputedStyle(document.getElementById('tbVaultHealth')).backgroundColor") == "rgb(217, 119, 6)"
    badges = app.js("""return [...document.querySelectorAll('.tb-vault-row')].map((row) =>
        [row.querySelector('strong').textContent, [...row.querySelectorAll('.tb-badge')].map((b) => b.textContent)])""")
    assert sorted(badges) == [["Banque", ["Faible", "Réutilisé"]], ["Impôts", ["Faible", "Réutilisé"]], ["Wi-Fi maison", []]]

    # The stored vault holds no password in clear.
    stored = session.document("vault")
    assert stored and "azertyclair" not in stored and strong not in stored

    # A copied password never enters the clipboard history; a text copied elsewhere does.
    app.js("""const row = [...document.querySelectorAll('.tb-vault-row')].find((r) => r.textContent.includes('Wi-Fi maison'));
        row.querySelector('.tb-vault-copy').click();""")
    session.toast("Mot de passe copié !")
    assert app.invoke("sys_read_clipboard") == {"ok": True, "value": strong}
    assert app.invoke("sys_copy_text", {"text": "copié ailleurs"})["ok"]
    app.wait_until(lambda: "copié ailleurs" in session.document("clipboard"), 10, "the watcher to record a copy")
    assert strong not in session.document("clipboard")

    # Show, then the deletes: refused, then accepted.
    app.js("document.querySelector('.tb-vault-row .tb-vault-show').click()")
    app.wait_for("document.querySelector('.tb-vault-secret') !== null")
    assert session.text(".tb-vault-row .tb-vault-show") == "🙈 Masquer"
    session.answer("confirm", False)
    session.click(".tb-vault-row .tb-vault-delete")
    app.wait_until(lambda: any(d["kind"] == "confirm" for d in app.dialog_log()), 10, "the confirmation")
    assert [d["text"] for d in app.dialog_log() if d["kind"] == "confirm"] == ["Supprimer définitivement cet accès ?"]
    assert app.js("return document.querySelectorAll('.tb-vault-row').length") == 3
    session.answer("confirm", True)
    session.click(".tb-vault-row .tb-vault-delete")
    app.wait_for("document.getElementById('tbVaultCount').textContent === 'Mes codes enregistrés (2)'")

    # Locking, then the stored PIN is checked.
    session.click("#tbVaultLock")
    session.toast("🔒 Coffre verrouillé.")
    app.wait_for("document.getElementById('tbVaultPinBtn')?.textContent === 'Déverrouiller'")
    session.type("#tbVaultPin", "0000")
    session.click("#tbVaultPinBtn")
    session.toast("❌ Code PIN incorrect.")
    session.type("#tbVaultPin", "4821")
    session.click("#tbVaultPinBtn")
    app.wait_for("document.getElementById('tbVaultCount')?.textContent === 'Mes codes enregistrés (2)'")


def test_a_protected_file_round_trip(session):
    app = session.app
    docs = session.home.home / "Documents"
    original = docs / "impots 2026.pdf"
    original.write_bytes(bytes(range(256)) * 300 + "é€".encode())
    session.tab("crypto")
    session.answer("open", str(original))
    session.click("#tbCryptoPick")
    app.wait_for("document.getElementById('tbCryptoFile').value !== '' && !document.getElementById('tbCryptoFile').value.endsWith('VONEENC')")
    session.type("#tbCryptoPassword", "abc")
    session.click("#tbCryptoLock")
    session.toast("Choisissez un fichier et un mot de passe d’au moins 4 caractères.")
    session.type("#tbCryptoPassword", "mot de passe sûr")
    locked = docs / "coffre" / "impots 2026.pdf.voneenc"
    locked.parent.mkdir()
    session.answer("save", str(locked))
    session.click("#tbCryptoLock")
    session.toast("Fichier protégé avec succès !")
    assert session.text("#tbCryptoStatus") == f"✅ Fichier verrouillé et enregistré ({size_text(locked.stat().st_size)})."
    saves = [d for d in app.dialog_log() if d["kind"] == "save"]
    assert json.dumps(saves[-1]).count("impots 2026.pdf.voneenc") >= 1
    # Unlocking the protected copy proposes its name without the ending.
    session.answer("open", str(locked))
    session.click("#tbCryptoPick")
    app.wait_for("document.getElementById('tbCryptoFile').value.endsWith('.voneenc')")
    session.type("#tbCryptoPassword", "mauvais")
    restored = docs / "restauré.pdf"
    session.answer("save", str(restored))
    session.click("#tbCryptoUnlock")
    app.wait_for("document.getElementById('tbCryptoStatus').textContent.startsWith('❌ ')")
    assert not restored.exists()
    session.type("#tbCryptoPassword", "mot de passe sûr")
    session.answer("save", str(restored))
    session.click("#tbCryptoUnlock")
    session.toast("Fichier restauré avec succès !")
    subprocess.run(["cmp", str(original), str(restored)], check=True, timeout=30)


def size_text(size):
    value, units = float(size), ["o", "Ko", "Mo", "Go", "To"]
    unit = 0
    while value >= 1024 and unit < len(units) - 1:
        value /= 1024
        unit += 1
    return f"{value:.0f} o" if unit == 0 else f"{value:.1f} {units[unit]}"


def test_the_shredder_gate_and_the_file_destroyed_outside_the_trash(session):
    app = session.app
    victim = session.home.home / "Documents" / "secret.txt"
    victim.write_text("données sensibles\n" * 200)
    session.tab("shred")
    assert app.js("return document.getElementById('tbShredGo').disabled") is True
    session.click("#tbShredAgree")
    assert app.js("return document.getElementById('tbShredGo').disabled") is True, "no file yet"
    session.click("#tbShredAgree")
    session.answer("open", str(victim))
    session.click("#tbShredPick")
    app.wait_for("document.getElementById('tbShredFile').value !== ''")
    assert app.js("return document.getElementById('tbShredGo').disabled") is True, "box not ticked"
    session.click("#tbShredAgree")
    assert app.js("return document.getElementById('tbShredGo').disabled") is False
    confirms = len([d for d in app.dialog_log() if d["kind"] == "confirm"])
    session.answer("confirm", False)
    session.click("#tbShredGo")
    app.wait_until(lambda: len([d for d in app.dialog_log() if d["kind"] == "confirm"]) > confirms, 10, "the confirmation")
    assert [d for d in app.dialog_log() if d["kind"] == "confirm"][-1]["text"] == f"DERNIÈRE CONFIRMATION : détruire irréversiblement « {victim} » ?"
    assert victim.exists()
    session.answer("confirm", True)
    session.click("#tbShredGo")
    session.toast("🔥 Fichier détruit définitivement !")
    assert session.text("#tbShredStatus") == "✅ Fichier broyé et détruit irréversiblement (3 passes)."
    assert not victim.exists()
    trash = session.home.data / "Trash" / "files"
    assert not trash.exists() or list(trash.iterdir()) == []
    assert app.js("return [document.getElementById('tbShredFile').value, document.getElementById('tbShredAgree').checked, document.getElementById('tbShredGo').disabled]") == ["", False, True]


def test_the_file_check_matches_the_coreutils_digests(session):
    app = session.app
    target = session.home.home / "Downloads" / "installeur.bin"
    target.write_bytes(b"velmarix" * 5000)
    session.tab("hash")
    assert session.text("#tbHashResult") == "Aucun fichier vérifié."
    session.answer("open", str(target))
    session.click("#tbHashPick")
    app.wait_for("document.querySelectorAll('.tb-hash-row').length === 4")
    shown = app.js("return Object.fromEntries([...document.querySelectorAll('.tb-hash-row')].map((r) => [r.querySelector('.tb-hash-name').textContent, r.querySelector('.tb-hash-digest').textContent]))")
    expected = {}
    for name in ("md5", "sha1", "sha256", "sha512"):
        out = subprocess.run([f"{name}sum", str(target)], capture_output=True, text=True, check=True, timeout=30).stdout
        expected[name.upper()] = out.split()[0]
    assert shown == expected
    session.type("#tbHashExpected", f"  {expected['SHA256'].upper()} ")
    assert session.text("#tbHashVerdict") == "✅ FICHIER AUTHENTIQUE (SHA256)"
    session.type("#tbHashExpected", "0123")
    assert session.text("#tbHashVerdict") == "❌ CODE DIFFÉRENT"
