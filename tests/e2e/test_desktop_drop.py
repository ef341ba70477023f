"""Files dropped on the webview reach the page with their native paths."""
import ctypes
import ctypes.util
import os
import subprocess
import time
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent


class Pointer:
    """The X pointer moved and pressed through the XTest extension, as a user's mouse."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            pytest.fail(f"cannot open display {display}")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XFlush(self.display)
        time.sleep(0.03)

    def button(self, pressed):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if pressed else 0, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.05)

    def drag(self, start, end, steps=30):
        self.move(*start)
        self.button(True)
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
        for _ in range(5):  # let the target see the pointer at rest, as a hand would
            self.move(end[0] + 1, end[1])
            self.move(*end)
        self.button(False)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def test_dropped_files_reach_the_page_with_their_paths(app, display, test_home):
    files = [test_home.user_dirs["DOCUMENTS"] / "rapport final.docx", test_home.user_dirs["VIDEOS"] / "film.mkv"]
    for path in files:
        path.write_bytes(b"x")
    app.js("""
        window.__drops = [];
        window.addEventListener('vone-native-drop', (e) => window.__drops.push(e.detail.paths));
        document.addEventListener('dragover', (e) => e.preventDefault());
        document.addEventListener('drop', (e) => e.preventDefault());
    """)
    env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1")
    source = subprocess.Popen(["/usr/bin/python3", str(HERE / "drag_source.py")] + [str(p) for p in files],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    pointer = Pointer(display)
    try:
        line = source.stdout.readline().split()
        assert line and line[0] == "ready", "the drag source did not start"
        start = (int(line[1]), int(line[2]))
        pointer.drag(start, (700, 450))
        drops = app.wait_for("window.__drops.length > 0 && window.__drops", timeout=30)
        assert drops == [[str(p) for p in files]]
    finally:
        pointer.close()
        source.kill()
        source.wait(5)
