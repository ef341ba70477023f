"""The main window, the page's policy and the bridge: commands, dialogs, alert/confirm and the opener."""
import subprocess
from pathlib import Path


def test_main_window_size_and_minimum(app):
    assert app.js("return [window.innerWidth, window.innerHeight]") == [1440, 900]
    assert app.js("return document.title") == "Velmarix Suite — Bureautique, Messagerie & Multimédia"
    app.driver.set_window_size(600, 400)
    width, height = app.wait_for("window.innerWidth < 1440 && [window.innerWidth, window.innerHeight]")
    assert (width, height) == (1024, 680)


def test_policy_header_and_inline_script_blocked(app):
    policy = app.call_bridge("fetch('/index.html').then((r) => r.headers.get('Content-Security-Policy'))")["value"]
    assert policy.startswith("default-src 'self' vone-asset:; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval' blob: 'sha256-")
    assert "frame-ancestors 'none'" in policy and "'unsafe-eval'" not in policy
    assert policy.count("'sha256-") >= 7  # one per embedded script, the libraries at least
    # Not a page: no policy header.
    assert app.call_bridge("fetch('/vendor/pdf.min.js').then((r) => r.headers.get('Content-Security-Policy'))")["value"] is None
    app.js("""
        window.__violations = [];
        document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective));
        const s = document.createElement('script');
        s.textContent = 'window.__inlineRan = true;';
        document.body.appendChild(s);
        const b = document.createElement('button');
        b.setAttribute('onclick', 'window.__handlerRan = true');
        document.body.appendChild(b);
        b.click();
    """)
    app.wait_for("window.__violations.length >= 2")
    assert app.js("return [window.__inlineRan === undefined, window.__handlerRan === undefined]") == [True, True]
    assert app.call_bridge("new Promise((ok) => { try { eval('1'); ok('ran'); } catch (e) { ok(e.name); } })")["value"] == "EvalError"


def test_commands_resolve_and_unknown_names_reject(app):
    assert app.js("return Object.isFrozen(window.__VONE_IPC__) && Object.isFrozen(window.__VONE_IPC__.dialog)")
    saved = app.invoke("store_set", {"key": "e2e", "value": {"a": [1, "é"]}})
    assert saved == {"ok": True, "value": True}
    assert app.invoke("store_get", {"key": "e2e", "fallback": None}) == {"ok": True, "value": {"a": [1, "é"]}}
    assert app.invoke("sys_no_such_command") == {"ok": False, "error": "Command sys_no_such_command not found",
                                                 "type": "string"}
    refused = app.invoke("store_get", {"fallback": None})
    assert refused["ok"] is False and refused["type"] == "string"
    assert refused["error"].startswith("invalid args `key` for command `store_get`")
    # Typed arrays given to an argument that is not a bytes argument travel as arrays of byte values.
    assert app.call_bridge("window.__VONE_IPC__.invoke('store_set', {key: 'bytes', value: new Uint8Array([1, 2, 255])})")["ok"]
    assert app.invoke("store_get", {"key": "bytes", "fallback": None})["value"] == [1, 2, 255]
    check_byte_path(app)


# The page's bytes for each case: (i * 7 + (i >> 10)) & 255, or every byte value in turn.
BYTE_CASES = [("empty", 0), ("one byte", 1), ("every byte value", 256), ("1 MiB", 1 << 20),
              ("odd length over several pieces and Blob slices", (9 << 20) + 3)]


def expected_bytes(name, size):
    if name == "every byte value":
        return bytes(range(256))
    return bytes(((i * 7 + (i >> 10)) & 255) for i in range(size))


def check_byte_path(app):
    """Byte arguments reach the back end as bytes: exact through each form the page may hand over,
    refused beyond their bound without a file, and only for the page that holds the bridge's token."""
    tmp = app.home / ".config" / "Velmarix Suite" / "media-cache" / "tmp"
    app.js("""window.__pattern = (name, n) => { const u = new Uint8Array(n + 5);
        for (let i = 0; i < n; i++) u[i + 5] = name === 'every byte value' ? i : (i * 7 + (i >>> 10)) & 255;
        return u.subarray(5); };""")  # a view that does not start at its buffer's start
    forms = {"typed array": "bytes", "ArrayBuffer": "bytes.slice().buffer", "Blob": "new Blob([bytes.subarray(0, 7), bytes.subarray(7)])"}
    for name, size in BYTE_CASES:
        expected = expected_bytes(name, size)
        for form, expression in forms.items():
            sent = app.call_bridge(f"""(() => {{ const bytes = window.__pattern(arguments[0], arguments[1]);
                return window.__VONE_IPC__.invoke('video_save_temp_blob', {{ bytes: {expression}, ext: 'bin' }}); }})()""",
                                   name, size)
            assert sent["ok"], (name, form, sent)
            path = Path(sent["value"])
            assert path.read_bytes() == expected, (name, form)
            path.unlink()
    # The JSON array form still works from the page.
    sent = app.call_bridge("window.__VONE_IPC__.invoke('video_save_temp_blob', { bytes: [0, 1, 255], ext: 'bin' })")
    assert Path(sent["value"]).read_bytes() == b"\x00\x01\xff"
    Path(sent["value"]).unlink()

    # Beyond the bound: refused with its text before anything is read, and nothing is written.
    before = sorted(tmp.iterdir())
    refused = app.call_bridge("""(() => { class Huge extends Blob { get size() { return 2 ** 31 + 1; } }
        return window.__VONE_IPC__.invoke('video_save_temp_blob', { bytes: new Huge([new Uint8Array(4)]), ext: 'bin' }); })()""")
    assert refused == {"ok": False, "type": "string", "error": "invalid args `bytes` for command `video_save_temp_blob`: "
                       "2147483649 bytes, more than the 2147483648 bytes allowed"}
    assert sorted(tmp.iterdir()) == before

    # A file the page saves goes as bytes too when it is given as bytes; Base64 text still works.
    documents = app.test_home.user_dirs["DOCUMENTS"]
    name, size = BYTE_CASES[-1]
    saved = documents / "enregistre.bin"
    for data in ("new Blob([bytes])", "bytes", "'AAH/'"):
        written = app.call_bridge(f"""(() => {{ const bytes = window.__pattern(arguments[0], arguments[1]);
            return window.__VONE_IPC__.invoke('fs_write_base64', {{ filePath: arguments[2], base64Data: {data} }}); }})()""",
                                  name, size, str(saved))
        assert written == {"ok": True, "value": None}, (data, written)
        assert saved.read_bytes() == (b"\x00\x01\xff" if data.startswith("'") else expected_bytes(name, size)), data
    refused = app.call_bridge("""(() => { class Huge extends Blob { get size() { return 2 ** 31 + 1; } }
        return window.__VONE_IPC__.invoke('fs_write_base64', { filePath: arguments[0], base64Data: new Huge([new Uint8Array(4)]) }); })()""",
                              str(documents / "trop.bin"))
    assert refused == {"ok": False, "type": "string", "error": "invalid args `base64Data` for command `fs_write_base64`: "
                       "2147483649 bytes, more than the 2147483648 bytes allowed"}
    assert not (documents / "trop.bin").exists() and saved.read_bytes() == b"\x00\x01\xff"

    # Pixels handed over as the views hold them (an ImageData's clamped array) are encoded exactly.
    target = app.test_home.user_dirs["PICTURES"] / "pixels.png"
    encoded = app.call_bridge("""(() => { const data = new ImageData(2, 2).data;
        data.set([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 128]);
        return window.__VONE_IPC__.invoke('photo_encode_rgba_to_file', { rgbaBytes: data, width: 2, height: 2,
          outputPath: arguments[0], format: 'png', quality: 92 }); })()""", str(target))
    assert encoded["ok"], encoded
    pixels = subprocess.run(["convert", str(target), "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    assert pixels == bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 128])

    # Without the token, or with another one, the byte path answers nothing but the refusal.
    for headers in ("{}", "{ 'X-Vone-Token': '0123456789abcdef0123456789abcdef' }"):
        answer = app.call_bridge(f"""fetch('vone://localhost/ipc/bytes?cmd=video_save_temp_blob&key=bytes&size=3',
            {{ method: 'POST', headers: {headers} }}).then(async (r) => [r.status, await r.text()])""")["value"]
        assert answer == [403, '{"ok":false,"error":"Accès refusé"}']
        answer = app.call_bridge(f"""fetch('vone://localhost/ipc/bytes?id=1-1', {{ method: 'POST',
            headers: {headers}, body: new Uint8Array([1, 2, 3]) }}).then(async (r) => [r.status, await r.text()])""")["value"]
        assert answer == [403, '{"ok":false,"error":"Accès refusé"}']
    assert sorted(tmp.iterdir()) == before

    # Whole files come through the file scheme as Blobs, within its scope only.
    picture = app.test_home.user_dirs["PICTURES"] / "whole.bin"
    picture.write_bytes(bytes(range(256)) * 3)
    read = app.call_bridge("""fetch(window.__VONE_IPC__.convertFileSrc(arguments[0])).then((r) => r.arrayBuffer())
        .then((b) => Array.from(new Uint8Array(b)))""", str(picture))
    assert read == {"ok": True, "value": list(bytes(range(256)) * 3)}
    store = app.home / ".config" / "Velmarix Suite" / "settings.json"
    outside = app.call_bridge("fetch(window.__VONE_IPC__.convertFileSrc(arguments[0])).then((r) => r.status)", str(store))
    assert outside["ok"] is False


def test_alert_returns_at_once_and_confirm_takes_the_scripted_answers(app):
    app.set_dialog_answers({"confirm": [True, False]})
    assert app.js("const t = performance.now(); const r = window.alert('Bonjour'); return r === undefined;")
    app.wait_until(lambda: any(d["kind"] == "alert" for d in app.dialog_log()), message="the alert box")
    alert = [d for d in app.dialog_log() if d["kind"] == "alert"][0]
    assert alert["text"] == "Bonjour" and alert["label"] == "main"
    assert app.call_bridge("window.confirm('Supprimer ?')") == {"ok": True, "value": True}
    assert app.call_bridge("window.confirm('Supprimer ?')") == {"ok": True, "value": False}
    # Past the scripted answers a box counts as cancelled.
    assert app.call_bridge("window.confirm('Encore ?')") == {"ok": True, "value": False}


def test_dialogs_answer_with_paths_and_booleans(app):
    docs = app.home / "Documents"
    app.set_dialog_answers({"open": [str(docs / "a.pdf"), [str(docs / "a.pdf"), str(docs / "b.pdf")], None],
                            "save": [str(docs / "out.docx")], "ask": [True]})
    ipc = "window.__VONE_IPC__.dialog"
    opened = app.call_bridge(f"{ipc}.open({{title: 'Ouvrir un fichier', multiple: false, "
                             "filters: [{name: 'PDF', extensions: ['pdf']}], defaultPath: arguments[0]})", str(docs))
    assert opened == {"ok": True, "value": str(docs / "a.pdf")}
    assert app.call_bridge(f"{ipc}.open({{multiple: true}})")["value"] == [str(docs / "a.pdf"), str(docs / "b.pdf")]
    assert app.call_bridge(f"{ipc}.open({{directory: true}})")["value"] is None
    assert app.call_bridge(f"{ipc}.save({{title: 'Enregistrer sous'}})")["value"] == str(docs / "out.docx")
    assert app.call_bridge(f"{ipc}.ask('Continuer ?', {{title: 'Question', kind: 'warning'}})")["value"] is True
    assert app.call_bridge(f"{ipc}.message('Terminé', {{title: 'Info'}})") == {"ok": True, "value": None}
    log = app.dialog_log()
    assert [d["kind"] for d in log] == ["open", "open", "open", "save", "ask", "message"]
    assert log[0]["options"]["filters"] == [{"name": "PDF", "extensions": ["pdf"]}]
    assert log[4]["title"] == "Question" and log[4]["text"] == "Continuer ?"


def test_links_for_a_new_window_reach_the_opener_and_file_urls_are_refused(test_home, launch_app):
    # The language was chosen already, so no first-run chooser covers the links.
    test_home.write_document("settings", {"langChosen": True})
    app = launch_app()
    refused = app.call_bridge("window.__VONE_IPC__.openUrl('file:///etc/passwd')")
    assert refused == {"ok": False, "error": "URL non autorisée : file:///etc/passwd", "type": "string"}
    assert app.call_bridge("window.__VONE_IPC__.openUrl('mailto:contact@velmarix.fr')") == {"ok": True, "value": None}
    app.wait_until(lambda: app.opened() == [["mailto:contact@velmarix.fr"]], message="the mail link")

    app.js("""
        for (const [id, href, target] of [['file', 'file:///etc/passwd', '_blank'],
                                          ['web', 'https://www.velmarix.example/aide', '_blank']]) {
            const a = document.createElement('a');
            a.id = id; a.href = href; a.target = target; a.textContent = id;
            a.style.display = 'block'; a.style.padding = '10px';
            document.body.appendChild(a);
        }
    """)
    app.driver.find_element("id", "file").click()
    app.driver.find_element("id", "web").click()
    app.wait_until(lambda: len(app.opened()) == 2, message="the web link")
    assert app.opened()[1] == ["https://www.velmarix.example/aide"]
    assert app.js("return location.href") == "vone://localhost/index.html"
    assert len(app.driver.window_handles) == 1


def test_always_on_top_replies_its_argument(app):
    assert app.invoke("win_toggle_always_on_top", {"onTop": True}) == {"ok": True, "value": True}
    assert app.invoke("win_toggle_always_on_top", {"onTop": False}) == {"ok": True, "value": False}
