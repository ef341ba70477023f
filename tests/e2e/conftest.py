"""End-to-end harness: the real velmarix-suite under Xvfb, driven through WebKitWebDriver.

See README.md next to this file. Every test gets a fresh HOME with its XDG folders, a fake
xdg-open first on PATH, scripted answers for the native dialogs and a bounded wait helper.
"""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest
from selenium.webdriver.remote.webdriver import WebDriver as RemoteWebDriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.webkitgtk.service import Service

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
WEBDRIVER = "/usr/bin/WebKitWebDriver"
DEFAULT_TIMEOUT = 15.0
STARTUP_TIMEOUT = 90.0
# A session normally starts within seconds; a program that lost its inspector port never answers.
SESSION_TIMEOUT = 120.0
INSPECTOR_CLASH = "Failed to start remote inspector server"


def program_path():
    path = os.environ.get("VELMARIX_SUITE_BIN") or str(REPO / "build" / "src" / "desktop" / "velmarix-suite")
    if not os.access(path, os.X_OK):
        pytest.fail(f"velmarix-suite not found at {path}: build it, or set VELMARIX_SUITE_BIN")
    return path


def frontend_dist():
    """The built front end that the program embeds (set by ctest as VONE_FRONTEND_DIST)."""
    path = os.environ.get("VONE_FRONTEND_DIST") or str(REPO / "build" / "frontend" / "dist")
    return Path(path)


@pytest.fixture(scope="session")
def display():
    """An X display: the one given in VONE_TEST_DISPLAY, else an Xvfb of our own for the session."""
    given = os.environ.get("VONE_TEST_DISPLAY")
    if given:
        yield given
        return
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    with os.fdopen(read_end, "rb", buffering=0) as reader:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = reader.read(16)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        server.kill()
        pytest.fail("Xvfb did not start")
    yield ":" + number.decode().strip()
    server.terminate()
    try:
        server.wait(10)
    except subprocess.TimeoutExpired:
        server.kill()


class TestHome:
    """A fresh home: XDG folders, user directories, a fake opener, dialog answers and logs."""

    def __init__(self, root: Path):
        self.root = root
        self.home = root / "home"
        self.config = self.home / ".config"
        self.data = self.home / ".local" / "share"
        self.cache = self.home / ".cache"
        self.runtime = root / "runtime"
        self.bin = root / "bin"
        self.opener_log = root / "xdg-open.log"
        self.dialog_answers = root / "dialog-answers.json"
        self.dialog_log = root / "dialogs.log"
        for folder in (self.config, self.data, self.cache, self.bin):
            folder.mkdir(parents=True, exist_ok=True)
        self.runtime.mkdir(mode=0o700)
        self.user_dirs = {}
        lines = []
        for key, name in (("DESKTOP", "Desktop"), ("DOCUMENTS", "Documents"), ("DOWNLOAD", "Downloads"),
                          ("PICTURES", "Pictures"), ("VIDEOS", "Videos"), ("MUSIC", "Music")):
            (self.home / name).mkdir()
            self.user_dirs[key] = self.home / name
            lines.append(f'XDG_{key}_DIR="$HOME/{name}"')
        (self.config / "user-dirs.dirs").write_text("\n".join(lines) + "\n")
        opener = self.bin / "xdg-open"
        opener.write_text("#!/usr/bin/python3\nimport json, sys\n"
                          f"with open({str(self.opener_log)!r}, 'a') as log:\n"
                          "    log.write(json.dumps(sys.argv[1:]) + '\\n')\n")
        opener.chmod(0o755)

    def write_document(self, key, value):
        """Writes a store document of the program before it starts."""
        folder = self.config / "Velmarix Suite"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"{key}.json").write_text(json.dumps(value, ensure_ascii=False, indent=2))

    def environment(self, display):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "DBUS_", "WAYLAND_", "VELMARIX_", "WEBKIT_"))}
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.data),
            "XDG_CACHE_HOME": str(self.cache),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "PATH": f"{self.bin}:{env.get('PATH', '/usr/bin:/bin')}",
            "DISPLAY": display,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
            # WebKit's processes may still be ending when the home is removed; nothing needs the cache.
            "MESA_SHADER_CACHE_DISABLE": "true",
            "VELMARIX_TEST_AUTOMATION": "1",
            "VELMARIX_TEST_DIALOG_ANSWERS": str(self.dialog_answers),
            "VELMARIX_TEST_DIALOG_LOG": str(self.dialog_log),
        })
        # WebKit refuses its sandbox to root; CI runs as root. Tests only, never the shipped program.
        if os.geteuid() == 0:
            env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
        return env


def _read_text(path):
    try:
        return Path(path).read_text(errors="replace")
    except OSError:
        return ""


def _descendants(pid):
    """Every live process below pid, children first found through /proc."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name may hold spaces and brackets: the fields after its closing bracket are fixed.
        fields = stat[stat.rfind(")") + 2:].split()
        parents.setdefault(int(fields[1]), []).append(int(entry.name))
    found, pending = [], [pid]
    while pending:
        for child in parents.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


class App:
    """One running velmarix-suite driven through WebDriver."""

    def __init__(self, test_home: TestHome, display: str, args=()):
        self.test_home = test_home
        self.home = test_home.home
        self.display = display
        self.args = list(args)
        self.driver = None
        self._start()

    # -- life cycle -----------------------------------------------------------------------------
    def _start(self):
        # The program names itself "velmarix-suite" to the automation session; the driver passes only
        # the arguments given here, so test automation is asked for explicitly.
        capabilities = {
            "browserName": "velmarix-suite",
            "pageLoadStrategy": "normal",
            "webkitgtk:browserOptions": {"binary": program_path(), "args": ["--automation"] + [str(arg) for arg in self.args]},
        }
        env = self.test_home.environment(self.display)
        log_path = self.test_home.root / "webdriver.log"
        last_error = None
        # Both the driver's port and the program's inspector port are picked free and bound a moment
        # later, so another test's process can take one in between. A clash either fails the request
        # or leaves the driver waiting for a program that will never answer: both are retried.
        for _ in range(3):
            # Each driver truncates the log, so a clash reported there belongs to this attempt.
            self.service = Service(executable_path=WEBDRIVER, env=env, log_path=str(log_path))
            try:
                self.service.start()
                self.driver = self._open_session(capabilities, log_path)
            except WebDriverException as error:
                last_error = error
            if self.driver is not None:
                break
            last_error = last_error or "the session did not start"
            self._stop_service()
            time.sleep(0.5)
        if self.driver is None:
            pytest.fail(f"WebKitWebDriver could not start the program: {last_error}")
        self.driver.set_script_timeout(DEFAULT_TIMEOUT)
        self.main_handle = self.driver.current_window_handle
        # A start competes with the other test files' programs for the processors: it gets longer
        # than a step inside the page.
        self.wait_for("document.readyState === 'complete'", timeout=STARTUP_TIMEOUT)

    def _open_session(self, capabilities, log_path):
        """Asks the driver for a session; None when the program cannot be reached in time."""
        outcome = {}

        def open_session():
            try:
                outcome["driver"] = RemoteWebDriver(command_executor=self.service.service_url,
                                                    desired_capabilities=capabilities)
            except Exception as error:  # reported through the outcome, the thread only carries it
                outcome["error"] = error

        opener = threading.Thread(target=open_session, daemon=True)
        opener.start()
        deadline = time.monotonic() + SESSION_TIMEOUT
        while opener.is_alive() and time.monotonic() < deadline:
            if INSPECTOR_CLASH in _read_text(log_path):
                break
            opener.join(0.25)
        if opener.is_alive():
            return None  # stopping the driver ends the request the thread still waits on
        if "error" in outcome:
            raise outcome["error"]
        return outcome["driver"]

    def _stop_service(self):
        """Stops the driver and every process it started, even a program that never answered."""
        process = getattr(self.service, "process", None)
        descendants = _descendants(process.pid) if process is not None else []
        self.service.stop()
        for pid in descendants:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def close(self):
        """Closes every window the way a user would, then ends the driver session."""
        if self.driver is None:
            return
        try:
            for handle in list(self.driver.window_handles):
                self.driver.switch_to.window(handle)
                self.driver.close()
        except WebDriverException:
            pass
        try:
            self.driver.quit()
        except WebDriverException:
            pass
        self.service.stop()
        self.driver = None

    def restart(self, args=None):
        """Closes the program and starts it again with the same home."""
        self.close()
        if args is not None:
            self.args = list(args)
        self._start()

    # -- page helpers ---------------------------------------------------------------------------
    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, expression, timeout=DEFAULT_TIMEOUT, message=None):
        """Polls a JavaScript expression until it is truthy; returns its value. Bounded by timeout."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            try:
                last = self.driver.execute_script(f"return ({expression});")
            except WebDriverException as error:
                last = error
            else:
                if last:
                    return last
            time.sleep(0.1)
        raise AssertionError(message or f"timed out after {timeout}s waiting for {expression!r} (last: {last!r})")

    def invoke(self, command, args=None):
        """Calls a back-end command through the page's bridge: {'ok': True, 'value': …} or
        {'ok': False, 'error': '…'}."""
        return self.call_bridge("window.__VONE_IPC__.invoke(arguments[0], arguments[1])", command,
                                {} if args is None else args)

    def call_bridge(self, expression, *args):
        """Evaluates a promise-valued expression (arguments[0…] are the args) and settles it."""
        script = ("const done = arguments[arguments.length - 1];"
                  f"Promise.resolve().then(() => {expression})"
                  ".then((value) => done({ ok: true, value: value === undefined ? null : value }),"
                  "      (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error),"
                  "                        type: typeof error }));")
        return self.driver.execute_async_script(script, *args)

    # -- what the program did outside the page --------------------------------------------------
    def set_dialog_answers(self, answers):
        """Scripts the next native dialogs; see scripted_dialogs.h for the format."""
        self.test_home.dialog_answers.write_text(json.dumps(answers))

    def dialog_log(self):
        path = self.test_home.dialog_log
        return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []

    def opened(self):
        """The argument lists the fake xdg-open was started with, in order."""
        path = self.test_home.opener_log
        return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, message="condition"):
        """Polls a Python predicate until it returns a truthy value; bounded by timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError(f"timed out after {timeout}s waiting for {message}")


@pytest.fixture
def test_home():
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-"))
    yield TestHome(root)
    # The program's helper processes can write for a moment after it has gone: retry, bounded.
    for _ in range(10):
        shutil.rmtree(root, ignore_errors=True)
        if not root.exists():
            break
        time.sleep(0.3)


@pytest.fixture
def launch_app(display, test_home):
    """Factory: launch_app(args=[...]) starts the program (once per test) with extra arguments."""
    started = []

    def launch(args=()):
        app = App(test_home, display, args)
        started.append(app)
        return app

    yield launch
    for app in started:
        app.close()


@pytest.fixture
def app(launch_app):
    """The program started without arguments, its main window ready."""
    return launch_app()
