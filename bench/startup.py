"""Start-up of the main window against the smallest GTK + WebKitGTK program showing an equal static page.

The home view of the real program is first captured as a static page (its markup with the scripts
removed, its style sheets inlined with their fonts and pictures as data URLs). Then both programs are
started alternately on a private Xvfb whose screen is a memory-mapped file, which is sampled every few
milliseconds from the launch on:
  - "window": the first sample that differs from the empty screen (the window is mapped and painted);
  - "content": the first sample of which at least 95 % of the rows equal the settled picture (the page
    drawn as the user finally sees it; the settled picture is taken once the screen has not changed for
    2 s, a ticking clock's few rows aside).
"first start" runs each launch in a fresh home (ours shows its language chooser over the home), "next
start" in a home one earlier launch has filled, with the language chosen.
Usage: python3 bench/startup.py <scratch> <reference-binary>. Figures are printed; nothing is asserted.
CPUS=6,7 runs Xvfb and both programs on those processors only (the sampler runs outside them);
SHOTS=folder keeps each program's settled screen there (XWD)."""
import mmap
import os
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import conftest  # noqa: E402

RUNS = int(os.environ.get("RUNS", "7"))
CPUS = os.environ.get("CPUS", "")
SHOTS = os.environ.get("SHOTS", "")  # a folder where the settled screens are kept
WIDTH, HEIGHT = 1440, 900
SAMPLE_PAUSE = 0.004
SETTLED_AFTER = 2.0
GIVE_UP_AFTER = 30.0
CONTENT_SHARE = 0.95
DRAWN_ROWS = 20

scratch = Path(sys.argv[1])
reference_binary = sys.argv[2]

# Past the first start the language has been chosen; the first start shows the chooser over the home.
LANGUAGE_CHOSEN = {"lang": "fr", "langChosen": True}

CAPTURE_SCRIPT = r"""
const done = arguments[arguments.length - 1];
(async () => {
  const asDataUrl = async (url) => {
    const blob = await (await fetch(url)).blob();
    return await new Promise((resolve) => { const r = new FileReader(); r.onload = () => resolve(r.result); r.readAsDataURL(blob); });
  };
  const parts = [];
  for (const sheet of document.styleSheets) {
    let text = '';
    try { text = Array.from(sheet.cssRules, (rule) => rule.cssText).join('\n'); } catch (e) { continue; }
    const base = sheet.href || document.baseURI;
    const urls = new Set(Array.from(text.matchAll(/url\(\s*(['"]?)([^'")]+)\1\s*\)/g), (m) => m[2]));
    for (const url of urls) {
      if (url.startsWith('data:')) continue;
      try { text = text.split(url).join(await asDataUrl(new URL(url, base))); } catch (e) { /* left as it is */ }
    }
    parts.push(text);
  }
  const clone = document.documentElement.cloneNode(true);
  clone.querySelectorAll('script, link[rel="stylesheet"], link[rel="modulepreload"], style').forEach((n) => n.remove());
  for (const img of clone.querySelectorAll('img[src]')) {
    try { img.setAttribute('src', await asDataUrl(new URL(img.getAttribute('src'), document.baseURI))); } catch (e) { /* kept */ }
  }
  const style = document.createElement('style');
  style.textContent = parts.join('\n');
  clone.querySelector('head').appendChild(style);
  done('<!DOCTYPE html>\n' + clone.outerHTML);
})().catch((error) => done('ERROR ' + error));
"""


def pinned(argv):
    return ["taskset", "-c", CPUS, *argv] if CPUS else list(argv)


class Screen:
    """A private Xvfb whose framebuffer is a file we map and read."""

    def __init__(self, folder):
        folder.mkdir(parents=True, exist_ok=True)
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            pinned(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-fbdir", str(folder),
                    "-nolisten", "tcp", "-noreset"]),
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb", buffering=0) as reader:
            self.display = ":" + reader.readline().decode().strip()
        self.file = open(folder / "Xvfb_screen0", "rb")
        self.map = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
        self.row_bytes = WIDTH * 4
        self.offset = len(self.map) - self.row_bytes * HEIGHT  # the XWD header and colour map come first

    def rows(self):
        data = self.map[self.offset:]
        step = self.row_bytes
        return tuple(hash(data[i:i + step]) for i in range(0, step * HEIGHT, step))

    def close(self):
        self.map.close()
        self.file.close()
        self.server.terminate()
        self.server.wait(10)


def stop(process):
    descendants = conftest._descendants(process.pid)
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(5)
    for pid in descendants:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    time.sleep(0.3)


def drawn(rows):
    """A page is drawn once the screen holds more than a plain window: rows that differ."""
    return len(set(rows)) > DRAWN_ROWS


def measure(screen, argv, env):
    """Seconds from the launch to the window and to the settled content."""
    empty = screen.rows()
    samples = []
    start = time.perf_counter()
    process = subprocess.Popen(pinned(argv), env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        last_change = start
        while True:
            now = time.perf_counter()
            rows = screen.rows()
            if not samples or rows != samples[-1][1]:
                samples.append((now - start, rows))
                last_change = now
            elif drawn(samples[-1][1]) and now - last_change >= SETTLED_AFTER:
                break
            if now - start > GIVE_UP_AFTER:
                raise RuntimeError(f"the screen did not settle: {argv[0]}")
            time.sleep(SAMPLE_PAUSE)
        if SHOTS:
            name = Path(argv[0]).name
            (Path(SHOTS) / f"{name}.xwd").write_bytes(screen.map[:])
    finally:
        stop(process)
    settled = samples[-1][1]
    window = next(t for t, rows in samples if rows != empty)
    content = next(t for t, rows in samples
                   if sum(a == b for a, b in zip(rows, settled)) >= CONTENT_SHARE * HEIGHT)
    return window, content


def capture_home(display):
    """The home view as the program draws it, as a static page of its own."""
    home = conftest.TestHome(scratch / "capture")
    home.write_document("settings", LANGUAGE_CHOSEN)
    app = conftest.App(home, display)
    try:
        app.wait_for("window.__VONE_SHELL__ && window.__VONE_SHELL__.currentApp() === 'home'")
        time.sleep(2)
        html = app.driver.execute_async_script(CAPTURE_SCRIPT)
    finally:
        app.close()
    if html.startswith("ERROR"):
        raise RuntimeError(html)
    page = scratch / "home.html"
    page.write_text(html, encoding="utf-8")
    print(f"static page: {page.stat().st_size // 1024} KiB")
    return page


def main():
    scratch.mkdir(parents=True, exist_ok=True)
    screen = Screen(scratch / "fb")
    try:
        page = capture_home(screen.display)
        ours_argv = [conftest.program_path()]
        reference_argv = [reference_binary, str(page), str(WIDTH), str(HEIGHT)]

        def environment(home):
            env = home.environment(screen.display)
            env.pop("VELMARIX_TEST_AUTOMATION", None)
            return env

        figures = {}
        for mode in ("first start", "next start"):
            warm = {}
            if mode == "next start":
                for name, argv in (("ours", ours_argv), ("reference", reference_argv)):
                    warm[name] = conftest.TestHome(scratch / f"warm-{name}")
                    warm[name].write_document("settings", LANGUAGE_CHOSEN)
                    measure(screen, argv, environment(warm[name]))
            for run in range(RUNS):
                for name, argv in (("ours", ours_argv), ("reference", reference_argv)):
                    home = warm.get(name) or conftest.TestHome(scratch / f"{name}-{mode[0]}-{run}")
                    figures.setdefault((mode, name), []).append(measure(screen, argv, environment(home)))
        print(f"{RUNS} runs each, alternating, median seconds from the launch ({'CPUs ' + CPUS if CPUS else 'all CPUs'})")
        for mode in ("first start", "next start"):
            ours = figures[(mode, "ours")]
            reference = figures[(mode, "reference")]
            for index, label in ((0, "window"), (1, "content")):
                a = statistics.median(f[index] for f in ours)
                b = statistics.median(f[index] for f in reference)
                print(f"{mode:11} {label:8} ours {a:6.3f}  reference {b:6.3f}  ratio {a / b:5.2f}")
    finally:
        screen.close()


if __name__ == "__main__":
    main()
