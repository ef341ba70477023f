"""Views that open large work, in the real program under Xvfb (driven through WebKitWebDriver, as the
end-to-end tests drive it), each at two sizes ten times apart:
  - the PDF studio opening a LibreOffice-made PDF of 50 and of 500 pages;
  - the photo library listing a folder of 150 and of 1,500 JPEGs, until every card has its thumbnail;
  - the music view's first "Ajouter un dossier" on a folder of 10 and of 100 WAV files;
  - the sheets view opened, then a CSV of 25 and of 250 rows of 16 fields opened through the shell.
For each case, one fresh program: the time from the action until the view is usable, until it has
settled (thumbnails, the first track set up to play), the worst gap between two animation frames from the
action until 3 s after it settled, and the web process's peak resident memory (VmHWM) before the
action and at the end. Figures are printed; nothing is asserted.
The graphics driver keeps the shader programs it compiled in the user's cache, so only a program's very
first start compiles them: the cases share one such cache, and each view is first opened once at its
smaller size, unmeasured, to fill it (SHADERS=cold measures without the cache, as a first start).
Usage: python3 bench/view_frames.py <scratch folder> [pdf] [photos] [music] [sheets]
(every view when none is named; WINDOW=1024x680 sets the window, 1440x900 by default)."""
import base64
import os
import shutil
import struct
import subprocess
import sys
import time
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from webview_bench import Display, conftest, libreoffice_pdf, peak_kib, web_process_pids  # noqa: E402

READY = "document.documentElement.dataset.voneReady === 'true'"
SETTLE_MS = 3000
LIMIT_MS = 120_000
WARM_SHADERS = os.environ.get("SHADERS", "warm") != "cold"
# The animation frames are counted from the action until SETTLE_MS after the view settled; the usable
# and settled conditions are polled in the page, so their times are those the page could show.
MEASURE = """const done = arguments[arguments.length - 1];
const input = arguments[0];
const frames = { worst: 0, last: performance.now() };
let running = true;
const tick = (now) => {
  frames.worst = Math.max(frames.worst, now - frames.last);
  frames.last = now;
  if (running) requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
const start = performance.now();
let usableAt = null, settledAt = null;
const poll = () => {
  const now = performance.now();
  if (usableAt === null && (%(usable)s)) usableAt = now - start;
  if (usableAt !== null && settledAt === null && (%(settled)s)) settledAt = now - start;
  if ((settledAt !== null && now - start >= settledAt + %(settle)d) || now - start > %(limit)d) {
    running = false;
    done({ usable: usableAt, settled: settledAt, worst: Math.max(frames.worst, now - frames.last) });
    return;
  }
  setTimeout(poll, 4);
};
%(action)s;
poll();"""


def measure(app, action, usable, settled="true", value=None):
    script = MEASURE % {"action": action, "usable": usable, "settled": settled, "settle": SETTLE_MS, "limit": LIMIT_MS}
    return app.driver.execute_async_script(script, value)


class Case:
    """One fresh program on its own home, with the window at the size asked for."""

    def __init__(self, scratch, display, name, prepare=None):
        self.root = scratch / "homes" / name
        shutil.rmtree(self.root, ignore_errors=True)
        self.home = conftest.TestHome(self.root)
        self.home.write_document("settings", {"langChosen": True})
        if prepare:
            prepare(self.home)
        if WARM_SHADERS:
            # The end-to-end harness switches the driver's shader cache off; a user's program has it.
            harness_environment = self.home.environment

            def environment(display_name):
                env = harness_environment(display_name)
                env.update({"MESA_SHADER_CACHE_DISABLE": "false", "MESA_SHADER_CACHE_DIR": str(scratch / "shader-cache")})
                return env
            self.home.environment = environment
        self.name = name
        self.app = conftest.App(self.home, display.name)
        width, height = (int(v) for v in os.environ.get("WINDOW", "1440x900").split("x"))
        self.app.driver.set_window_size(width, height)
        self.app.driver.set_script_timeout(LIMIT_MS / 1000 + 60)
        self.app.wait_for(READY, 120)
        self.web = web_process_pids(self.app)
        # The page left alone for SETTLE_MS once the end of its start has passed (the first frames after
        # the page is ready still draw the home): the gaps that the machine's load alone makes.
        time.sleep(SETTLE_MS / 1000)
        print(f"{name:<28} idle worst frame gap {measure(self.app, '0', 'true')['worst'] / 1000:.2f} s", flush=True)

    def peak_mib(self):
        return max((peak_kib(pid) for pid in self.web), default=0) // 1024

    def answer(self, answers):
        self.app.set_dialog_answers(answers)

    def switch(self, view, ready):
        self.app.js(f"document.querySelector('.vone-nav-btn[data-app={view}]').click()")
        self.app.wait_for(ready, 120)

    def report(self, label, figures, before_mib):
        usable = "—" if figures["usable"] is None else f"{figures['usable'] / 1000:.2f} s"
        settled = "—" if figures["settled"] is None else f"{figures['settled'] / 1000:.2f} s"
        print(f"{label:<28} usable {usable:>8}  settled {settled:>8}  worst frame gap {figures['worst'] / 1000:.2f} s  "
              f"web process peak {before_mib} → {self.peak_mib()} MiB", flush=True)

    def close(self):
        self.app.close()


def pdf_cases(scratch, display, sizes=(50, 500)):
    for pages in sizes:
        pdf = libreoffice_pdf(scratch, pages, f"pages-{pages}")
        case = Case(scratch, display, f"pdf-{pages}")
        try:
            case.switch("pdf", "document.getElementById('psDrop') !== null")
            before = case.peak_mib()
            action = """const bytes = Uint8Array.from(atob(input[0]), (c) => c.charCodeAt(0));
                const transfer = new DataTransfer(); transfer.items.add(new File([bytes], input[1]));
                const toast = document.getElementById('voneToast'); toast.textContent = '';
                const file = document.getElementById('psInput'); file.files = transfer.files;
                file.dispatchEvent(new Event('change', { bubbles: true }))"""
            usable = "document.getElementById('voneToast').textContent.startsWith('Studio PDF prêt')"
            figures = measure(case.app, action, usable, value=[base64.b64encode(pdf.read_bytes()).decode(), pdf.name])
            case.report(f"PDF studio, {pages} pages", figures, before)
        finally:
            case.close()


def photo_folder(scratch, count):
    folder = scratch / f"photos-{count}"
    if not folder.exists():
        folder.mkdir(parents=True)
        first = folder / "p00000.jpg"
        subprocess.run(["convert", "-size", "1600x1200", "plasma:fractal", "-seed", "7", "-quality", "88", first],
                       check=True, timeout=120)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-Make=NIKON", "-Model=NIKON D750", "-ISO=400",
                        "-FNumber=5.6", "-ExposureTime=0.01", "-FocalLength=35", first], check=True, timeout=60)
        for i in range(1, count):
            shutil.copyfile(first, folder / f"p{i:05d}.jpg")
    return folder


def photo_cases(scratch, display, sizes=(150, 1500)):
    for count in sizes:
        folder = photo_folder(scratch, count)

        def prepare(home, folder=folder):
            home.write_document("photo_lightroom_catalog_v1", {"version": 1, "records": {}, "lastFolder": str(folder)})

        case = Case(scratch, display, f"photos-{count}", prepare)
        try:
            before = case.peak_mib()
            action = "document.querySelector('.vone-nav-btn[data-app=photos]').click()"
            usable = f"document.querySelectorAll('.lr-photo').length === {count}"
            settled = f"document.querySelectorAll('.lr-photo .lr-thumb img').length === {count}"
            case.report(f"photo library, {count} JPEGs", measure(case.app, action, usable, settled), before)
        finally:
            case.close()


def music_folder(scratch, count):
    folder = scratch / f"music-{count}"
    if not folder.exists():
        folder.mkdir(parents=True)
        rate = 44100
        # One second of a 440 Hz tone, written once and copied.
        samples = b"".join(struct.pack("<hh", v, v) for v in
                           (int(8000 * ((i * 440 * 2 // rate) % 2 * 2 - 1)) for i in range(rate)))
        with wave.open(str(folder / "piste-0000.wav"), "wb") as out:
            out.setnchannels(2)
            out.setsampwidth(2)
            out.setframerate(rate)
            out.writeframes(samples)
        for i in range(1, count):
            shutil.copyfile(folder / "piste-0000.wav", folder / f"piste-{i:04d}.wav")
    return folder


def music_cases(scratch, display, sizes=(10, 100)):
    # The media framework's plugin registry is kept in the user's cache once made: the cases share one,
    # made by a first unmeasured start, as a user's later starts would.
    registry = scratch / "media-registry.bin"
    os.environ["GST_REGISTRY"] = str(registry)
    warm = registry.exists()
    for count in ([sizes[0]] if not warm else []) + list(sizes):
        folder = music_folder(scratch, count)
        case = Case(scratch, display, f"music-{count}")
        try:
            case.switch("music", "document.getElementById('muAddFolderBtn') !== null")
            case.answer({"open": [str(folder)]})
            before = case.peak_mib()
            action = "document.getElementById('muAddFolderBtn').click()"
            usable = f"document.querySelectorAll('#muTrackList .mu-track').length === {count}"
            settled = "document.getElementById('muPlayBtn').textContent.includes('Pause')"
            label = f"music, folder of {count}" if warm else "music, first start (registry made)"
            case.report(label, measure(case.app, action, usable, settled), before)
        finally:
            case.close()
        warm = True


def sheets_cases(scratch, display, sizes=(25, 250)):
    for rows in sizes:
        csv = scratch / f"tableau-{rows}.csv"
        csv.write_text("\n".join(";".join(f"{r * 16 + c}" if r else f"Col {c}" for c in range(16)) for r in range(rows)))
        case = Case(scratch, display, f"sheets-{rows}")
        try:
            before = case.peak_mib()
            action = "document.querySelector('.vone-nav-btn[data-app=sheets]').click()"
            figures = measure(case.app, action, "document.querySelector('#view-sheets td[data-ref=F2]')")
            case.report("sheets, view opened", figures, before)
            case.answer({"open": [[str(csv)]]})
            last = f"A{rows}"
            usable = (f"document.querySelector('#view-sheets td[data-ref={last}]')?.textContent === '{(rows - 1) * 16}'")
            figures = measure(case.app, "document.getElementById('topOpenFileBtn').click()", usable)
            case.report(f"sheets, CSV of {rows} rows", figures, before)
        finally:
            case.close()


CASES = {"pdf": pdf_cases, "photos": photo_cases, "music": music_cases, "sheets": sheets_cases}


def main():
    scratch = Path(sys.argv[1]).resolve()
    scratch.mkdir(parents=True, exist_ok=True)
    chosen = sys.argv[2:] or list(CASES)
    display = Display(":96")
    try:
        print(f"window {os.environ.get('WINDOW', '1440x900')}, load average {os.getloadavg()[0]:.1f}", flush=True)
        if WARM_SHADERS:
            print("warm-up, unmeasured figures:", flush=True)
            for name in chosen:
                first = CASES[name].__defaults__[0][:1]
                CASES[name](scratch, display, first)
            print("measured:", flush=True)
        for name in chosen:
            CASES[name](scratch, display)
    finally:
        display.close()


main()
