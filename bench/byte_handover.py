#!/usr/bin/python3
"""Byte arguments from the page to the back end, in the real program under Xvfb (the end-to-end
harness of tests/e2e), and the JSON array form through the command runner:
- video_save_temp_blob with 20 MB (a typed array and a Blob) and with LARGE_MB (500 by default) of
  Blob, as the video editor hands over its recording: the page's wall time and the growth of the
  program's memory (velmarix-suite and its WebKit processes, resident sizes summed, sampled every
  20 ms) against `cp` of the same bytes into the same folder;
- photo_encode_rgba_to_file with a 4000 × 3000 RGBA buffer (PNG), against ImageMagick's
  `convert -size 4000x3000 -depth 8 rgba:… out.png` on the same pixels;
- a 20 MB file read whole by the page through the program's file scheme, as a Blob;
- the same hand-overs in the smallest GTK + WebKitGTK program (bench/scheme_upload_reference.c, built
  here): 20 MB and 48 MB sent in the bridge's pieces with as many on their way, and 20 MB read back
  as one scheme response: what WebKitGTK itself costs on this machine;
- 20 MB as a JSON array of numbers through `velmarix-invoke --batch` against Python's json module
  reading the same line and writing the bytes (bench/measure.py: wall, CPU, peak memory).
One run each (the runner's median of RUNS). Run by hand after building:
    VELMARIX_SUITE_BIN=build/src/desktop/velmarix-suite VONE_FRONTEND_DIST=build/frontend/dist \\
        INVOKE=build/src/runner/velmarix-invoke /usr/bin/python3 bench/byte_handover.py
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from webview_bench import Display, conftest  # noqa: E402

MB = 1000 * 1000
SMALL = 20 * MB
LARGE = int(os.environ.get("LARGE_MB", "500")) * MB
WIDTH, HEIGHT = 4000, 3000
# The bridge's piece size and how many pieces it keeps on their way (src/core/byte_uploads.h and
# src/desktop/bridge_script.js), for the reference program.
PIECE = 2 << 20
IN_FLIGHT = 3
INVOKE = os.environ.get("INVOKE", str(HERE.parent / "build" / "src" / "runner" / "velmarix-invoke"))
RUNS = os.environ.get("RUNS", "3")
CONVERT = "/usr/bin/convert"
# Building and handing over hundreds of megabytes on a loaded machine takes longer than a test's step.
SCRIPT_TIMEOUT = 900

# The page's bytes: a 20 MB pattern (byte i is (i * 7 + (i >> 13)) & 255) repeated, made the same way
# here to check the files.
PAGE_SETUP = """
window.__benchPattern = (n) => { const u = new Uint8Array(n); for (let i = 0; i < n; i++) u[i] = (i * 7 + (i >>> 13)) & 255; return u; };
window.__benchBase = window.__benchPattern(20000000);
window.__benchBytes = (n) => { const u = new Uint8Array(n);
  for (let at = 0; at < n; at += 20000000) u.set(window.__benchBase.subarray(0, Math.min(20000000, n - at)), at); return u; };
window.__benchBlob = (n) => { const parts = [];
  for (let at = 0; at < n; at += 20000000) parts.push(window.__benchBase.subarray(0, Math.min(20000000, n - at)));
  return new Blob(parts); };
"""


BASE = bytes(((i * 7 + (i >> 13)) & 255) for i in range(20 * MB))


def payload(size):
    return (BASE * (size // len(BASE) + 1))[:size]


def expected_digest(size):
    digest = hashlib.sha256()
    for at in range(0, size, len(BASE)):
        digest.update(BASE[:min(len(BASE), size - at)])
    return digest.hexdigest()


def program_rss(root_pid):
    """Resident bytes of every process under the driver (the program and its WebKit processes)."""
    total = 0
    for pid in conftest._descendants(root_pid):
        try:
            for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


class PeakSampler:
    def __init__(self, root_pid):
        self.root_pid = root_pid
        self.base = program_rss(root_pid)
        self.peak = self.base
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            self.peak = max(self.peak, program_rss(self.root_pid))
            time.sleep(0.02)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.peak - self.base


def hand_over(app, expression, size):
    """Builds the payload in the page, then times the call alone; returns (seconds, growth, path)."""
    app.js(f"window.__benchPayload = {expression}({size});")
    sampler = PeakSampler(app.service.process.pid)
    outcome = app.call_bridge("""(async () => { const t0 = performance.now();
        const path = await window.__VONE_IPC__.invoke('video_save_temp_blob', { bytes: window.__benchPayload, ext: 'webm' });
        return { path, ms: performance.now() - t0 }; })()""")
    growth = sampler.stop()
    app.js("window.__benchPayload = null;")
    if not outcome.get("ok"):
        raise SystemExit(f"video_save_temp_blob failed: {outcome}")
    return outcome["value"]["ms"] / 1000, growth, Path(outcome["value"]["path"])


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def timed_cp(source, target):
    start = time.monotonic()
    subprocess.run(["cp", str(source), str(target)], check=True)
    return time.monotonic() - start


def page_benchmarks(root, display):
    home = conftest.TestHome(root / "run")
    home.write_document("settings", {"langChosen": True})
    app = conftest.App(home, display)
    figures = []
    try:
        app.wait_for("document.documentElement.dataset.voneReady === 'true'")
        app.driver.set_script_timeout(SCRIPT_TIMEOUT)
        app.js(PAGE_SETUP)
        for label, expression, size in (("20 MB typed array", "window.__benchBytes", SMALL),
                                         ("20 MB Blob", "window.__benchBlob", SMALL),
                                         (f"{LARGE // MB} MB Blob", "window.__benchBlob", LARGE)):
            seconds, growth, path = hand_over(app, expression, size)
            if path.stat().st_size != size or file_digest(path) != expected_digest(size):
                raise SystemExit(f"{label}: the written file differs from the page's bytes")
            copy = timed_cp(path, path.with_suffix(".copy"))
            path.with_suffix(".copy").unlink()
            path.unlink()
            figures.append(f"  video_save_temp_blob, {label}: {seconds:.2f} s, memory growth "
                           f"{growth / MB:.0f} MB ({growth / size:.2f}× the payload); cp of the file: {copy:.2f} s")

        rgba = root / "pixels.rgba"
        app.js(f"window.__benchPixels = window.__benchBytes({WIDTH * HEIGHT * 4});")
        target = home.user_dirs["PICTURES"] / "encoded.png"
        outcome = app.call_bridge(f"""(async () => {{ const t0 = performance.now();
            const reply = await window.__VONE_IPC__.invoke('photo_encode_rgba_to_file', {{ rgbaBytes: window.__benchPixels,
              width: {WIDTH}, height: {HEIGHT}, outputPath: {json.dumps(str(target))}, format: 'png', quality: 92 }});
            return {{ reply, ms: performance.now() - t0 }}; }})()""")
        if not outcome.get("ok"):
            raise SystemExit(f"photo_encode_rgba_to_file failed: {outcome}")
        rgba.write_bytes(payload(WIDTH * HEIGHT * 4))
        start = time.monotonic()
        subprocess.run([CONVERT, "-size", f"{WIDTH}x{HEIGHT}", "-depth", "8", f"rgba:{rgba}", str(root / "magick.png")], check=True)
        magick = time.monotonic() - start
        same = subprocess.run(["compare", "-metric", "AE", str(target), str(root / "magick.png"), "null:"],
                              capture_output=True, text=True).stderr.strip()
        figures.append(f"  photo_encode_rgba_to_file, {WIDTH} × {HEIGHT} RGBA to PNG: {outcome['value']['ms'] / 1000:.2f} s "
                       f"(hand-over and encode); convert rgba: → png: {magick:.2f} s; differing pixels: {same}")

        whole = home.user_dirs["PICTURES"] / "whole.bin"
        whole.write_bytes(payload(SMALL))
        read = app.call_bridge("""(async () => { const t0 = performance.now();
            const blob = await fetch(window.__VONE_IPC__.convertFileSrc(arguments[0])).then((r) => r.blob());
            return { size: blob.size, ms: performance.now() - t0 }; })()""", str(whole))
        if not read.get("ok") or read["value"]["size"] != SMALL:
            raise SystemExit(f"the file scheme's read failed: {read}")
        figures.append(f"  20 MB file read by the page through the file scheme as a Blob: {read['value']['ms'] / 1000:.2f} s")
    finally:
        app.close()
    return figures


def reference_benchmarks(root, display):
    """The smallest WebKitGTK program handing over the same sizes the same way."""
    program = root / "scheme-upload-reference"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["gcc", "-O2", f"-DREAD_STEP_MIB={PIECE >> 20}", "-o", str(program),
                    str(HERE / "scheme_upload_reference.c"), *flags], check=True)
    env = dict(os.environ, DISPLAY=display)
    if os.geteuid() == 0:
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    rows = []
    for size in (SMALL, WIDTH * HEIGHT * 4):
        lines = subprocess.run([str(program), str(size), str(PIECE), str(IN_FLIGHT)], capture_output=True, text=True,
                               env=env, timeout=SCRIPT_TIMEOUT, check=True).stdout.strip().splitlines()
        rows += [f"  reference, {size / MB:.0f} MB, {line}" for line in lines]
    return rows


def runner_benchmark(root):
    whole = payload(SMALL)
    line = root / "line.json"
    with open(line, "w") as f:
        f.write('{"id":1,"cmd":"video_save_temp_blob","args":{"ext":"webm","bytes":[')
        f.write(",".join(map(str, whole)))
        f.write("]}}\n")
    home = root / "runner-home"
    home.mkdir()
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"))
    os.environ.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"))
    python = ("import json,sys; d=json.load(sys.stdin); open(" + repr(str(root / "python.bin"))
              + ",'wb').write(bytes(d['args']['bytes']))")
    result = subprocess.run([sys.executable, str(HERE / "measure.py"), "--runs", RUNS,
                             "runner=" + json.dumps({"argv": [INVOKE, "--batch"], "stdin": str(line)}),
                             "python-json=" + json.dumps({"argv": [sys.executable, "-c", python], "stdin": str(line)})],
                            capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise SystemExit(result.stderr)
    written = list((home / ".config").rglob("render_*.webm"))
    if not written or written[0].read_bytes() != whole:
        raise SystemExit("the runner's file differs from the array's bytes")
    return ["  20 MB as a JSON array through the runner (line of " f"{line.stat().st_size / MB:.0f} MB):"] + \
        ["    " + row for row in result.stdout.strip().splitlines()]


def main():
    root = Path(tempfile.mkdtemp(prefix="vone-bench-bytes-"))
    display = Display(":95")
    try:
        load = os.getloadavg()[0]
        rows = page_benchmarks(root, display.name) + reference_benchmarks(root, display.name) + runner_benchmark(root)
        print("Byte hand-over")
        print("\n".join(rows))
        print(f"  load average at the start: {load:.1f}, at the end: {os.getloadavg()[0]:.1f}")
    finally:
        display.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
