"""Extra application windows, cloud windows and the startup file."""
import json
import subprocess
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest

from conftest import program_path

# The page a cloud window loads from a loopback server: it reports what the program exposes to it.
CLOUD_PAGE = b"""<!doctype html><title>Drive</title><script>
const report = (result) => fetch('/report', { method: 'POST', body: JSON.stringify(result) });
const seen = {
  ipc: typeof window.__VONE_IPC__,
  launch: typeof window.__VONE_LAUNCH__,
  handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vone),
};
fetch('vone://localhost/index.html').then(() => 'loaded', () => 'refused')
  .then((page) => report(Object.assign(seen, { page })));
</script>"""


@pytest.fixture
def cloud_site():
    """A web site on 127.0.0.1 (port chosen by the system) that records what its page reports."""
    state = {"pages": 0, "reports": []}
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            with lock:
                state["pages"] += 1
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(CLOUD_PAGE)))
            self.end_headers()
            self.wfile.write(CLOUD_PAGE)

        def do_POST(self):
            body = self.rfile.read(min(int(self.headers.get("Content-Length", 0)), 65536))
            with lock:
                state["reports"].append(json.loads(body))
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
    thread.start()
    state["url"] = f"http://127.0.0.1:{server.server_address[1]}/"
    yield state
    server.shutdown()
    thread.join(5)
    server.server_close()


def test_extra_window_gets_its_launch_record_and_the_bridge(app):
    assert app.js("return typeof window.__VONE_LAUNCH__") == "undefined"
    opened = app.invoke("win_open_app_window", {"appId": "media player!", "title": "Lecteur",
                                                "mediaPath": "/home/u/film \"1\".mkv", "startSec": 12.5,
                                                "compact": True})
    assert opened == {"ok": True, "value": True}
    assert app.invoke("win_open_app_window", {"appId": "docs", "title": "Écrire", "mediaPath": None,
                                              "startSec": None})["value"] is True
    app.wait_until(lambda: len(app.driver.window_handles) == 3, message="two new windows")
    launches = {}
    for handle in app.driver.window_handles:
        if handle == app.main_handle:
            continue
        app.driver.switch_to.window(handle)
        launch = app.wait_for("window.__VONE_LAUNCH__")
        launches[launch["app"]] = (launch, app.js("return [window.innerWidth, window.innerHeight]"),
                                   app.invoke("win_toggle_always_on_top", {"onTop": True}))
    assert launches["media player!"][0] == {"app": "media player!", "media": "/home/u/film \"1\".mkv", "t": 12.5}
    assert launches["media player!"][1] == [920, 580]
    assert launches["docs"][0] == {"app": "docs", "media": "", "t": 0}
    assert launches["docs"][1] == [1280, 820]
    # The bridge answers in win_* windows too.
    assert launches["docs"][2] == {"ok": True, "value": True}


def test_cloud_window_has_no_bridge_and_is_brought_back_for_the_same_id(app, cloud_site):
    opened = app.invoke("cloud_open_embedded", {"id": "Test Drive", "title": "Drive", "url": cloud_site["url"]})
    assert opened == {"ok": True, "value": True}
    app.wait_until(lambda: cloud_site["reports"], timeout=20, message="the cloud page's report")
    assert cloud_site["reports"][0] == {"ipc": "undefined", "launch": "undefined", "handler": "undefined",
                                        "page": "refused"}
    # The same id (blanks do not count) brings the window back; its page is not loaded again.
    again = app.invoke("cloud_open_embedded", {"id": "TestDrive", "title": "Autre", "url": "not a url"})
    assert again == {"ok": True, "value": True}
    assert cloud_site["pages"] == 1
    # Cloud windows cannot be driven: they are not the program's own pages.
    assert len(app.driver.window_handles) == 1

    assert app.invoke("cloud_open_embedded", {"id": "other", "title": "Drive", "url": "drive.example.org"}) == {
        "ok": False, "error": "URL invalide : relative URL without a base", "type": "string"}
    assert app.invoke("cloud_open_embedded", {"id": "other", "title": "Drive", "url": "file:///etc/passwd"}) == {
        "ok": False, "error": "URL invalide : seules les adresses http et https sont acceptées", "type": "string"}


def test_startup_file_from_the_command_line_is_handed_over_once(launch_app, test_home):
    notes = test_home.user_dirs["DOCUMENTS"] / "notes.txt"
    notes.write_text("abc")
    app = launch_app(["--verbose", str(notes)])
    # The page's shell may have taken it already at its start; then it is the newest recent file.
    taken = app.invoke("sys_take_startup_file")["value"]
    if taken is not None:
        assert taken == {"path": str(notes), "name": "notes.txt", "size": 3, "base64": "YWJj"}
    recents = app.invoke("fs_get_recents")["value"]
    assert recents and recents[0]["path"] == str(notes) and recents[0]["size"] == 3
    assert app.invoke("sys_take_startup_file") == {"ok": True, "value": None}


def test_no_startup_file_for_options_and_folders(launch_app, test_home):
    app = launch_app(["--open=" + str(test_home.home), str(test_home.user_dirs["MUSIC"])])
    assert app.invoke("sys_take_startup_file") == {"ok": True, "value": None}


def test_bridge_answers_only_the_programs_own_pages(app, cloud_site):
    # The main window navigated away to another site: no page global, and the handler refuses.
    app.driver.get(cloud_site["url"])
    app.wait_until(lambda: cloud_site["reports"], message="the site's report")
    assert cloud_site["reports"][0]["ipc"] == "undefined"
    refused = app.call_bridge("window.webkit.messageHandlers.vone.postMessage("
                              "{ kind: 'invoke', cmd: 'store_get', body: '{\"key\":\"settings\",\"fallback\":null}' })")
    assert refused["ok"] is False and "Accès refusé" in refused["error"]


def test_start_without_a_display_fails_with_status_101(test_home):
    env = test_home.environment(":0")
    del env["DISPLAY"]
    done = subprocess.run([program_path()], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    assert done.returncode == 101
    assert done.stderr.startswith("Erreur démarrage Velmarix One ")
