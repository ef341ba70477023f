#!/usr/bin/python3
"""The photo library's page-side batch in the real program under Xvfb (the end-to-end harness of
tests/e2e): 32 twelve-megapixel JPEGs (4000 × 3000) exported to WebP at a maximum edge of 2048 px,
quality 90, each photo decoded, rendered and encoded in the page, against ImageMagick's
`convert -resize 2048x2048 -quality 90` over the same files with `xargs -P` (every core, then one
process, the page handling one photo at a time). One run each; prints the wall times and the ratios
ours / reference (below 1 is faster). Run by hand after building:
    VELMARIX_SUITE_BIN=build/src/desktop/velmarix-suite VONE_FRONTEND_DIST=build/frontend/dist \\
        /usr/bin/python3 bench/photo_library_batch.py
PHOTOS=n runs with fewer pictures (a quick check of the script).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
import conftest  # noqa: E402

COUNT = int(os.environ.get("PHOTOS", "32"))
EDGE = 2048
QUALITY = 90
# The system's ImageMagick, whatever else comes first on PATH.
CONVERT = "/usr/bin/convert"
BATCH_TIMEOUT = 1800


def make_sources(folder):
    """One 4000 × 3000 picture with detail everywhere, its copies shifted in hue so each file differs."""
    base = folder / "photo_00.jpg"
    subprocess.run([CONVERT, "-size", "1000x750", "-seed", "7", "plasma:fractal", "-resize", "4000x3000!",
                    "-attenuate", "0.4", "+noise", "Gaussian", "-quality", "92", str(base)], check=True)
    jobs = [[CONVERT, str(base), "-modulate", f"100,100,{100 + 2 * i}", "-quality", "92", str(folder / f"photo_{i:02d}.jpg")]
            for i in range(1, COUNT)]
    running = [subprocess.Popen(job) for job in jobs]
    for process in running:
        if process.wait() != 0:
            raise SystemExit("ImageMagick could not make the sources")


def reference(sources, target, processes):
    target.mkdir()
    script = f'{CONVERT} "$1" -resize {EDGE}x{EDGE} -quality {QUALITY} "{target}/$(basename "$1" .jpg).webp"'
    names = "\n".join(str(p) for p in sources).encode()
    start = time.monotonic()
    subprocess.run(["xargs", "-P", str(processes), "-I", "{}", "sh", "-c", script, "sh", "{}"], input=names, check=True)
    return time.monotonic() - start


def in_program(home, display, folder, target):
    app = conftest.App(home, display)
    try:
        app.wait_for("document.documentElement.dataset.voneReady === 'true'")
        app.js("document.querySelector('.vone-nav-btn[data-app=photos]').click()")
        app.wait_for(f"document.querySelectorAll('.lr-photo').length === {COUNT}", timeout=120)
        app.js("document.querySelector('.pv-mode[data-mode=batch]').click()")
        app.js("""const set = (id, v) => { const e = document.getElementById(id);
              if (e.type === 'checkbox') e.checked = v; else e.value = v;
              e.dispatchEvent(new Event('input', {bubbles: true})); e.dispatchEvent(new Event('change', {bubbles: true})); };
            set('lrSource', 'filtered'); set('lrFormatOut', 'webp'); set('lrQuality', arguments[1]); set('lrResize', 'maxEdge');
            set('lrMaxEdge', arguments[2]); set('lrTemplate', '{name}'); set('lrWatermark', ''); set('lrOverwrite', true);
            document.getElementById('lrDest').value = arguments[0];
            document.getElementById('voneToast').textContent = '';""", str(target), str(QUALITY), str(EDGE))
        start = time.monotonic()
        app.js("document.getElementById('lrRun').click()")
        app.wait_until(lambda: "Lot terminé" in (app.js("return document.getElementById('voneToast').textContent") or ""),
                       timeout=BATCH_TIMEOUT, message="the end of the batch")
        elapsed = time.monotonic() - start
        summary = app.js("return document.getElementById('lrSummary').textContent")
        label = app.js("return document.getElementById('lrProgressLabel').textContent")
        return elapsed, summary, label
    finally:
        app.close()


def check_outputs(target):
    outputs = sorted(target.glob("*.webp"))
    if len(outputs) != COUNT:
        raise SystemExit(f"{target}: {len(outputs)} WebP files instead of {COUNT}")
    size = subprocess.run(["identify", "-format", "%w %h", str(outputs[0])], capture_output=True, text=True, check=True).stdout
    if size != f"{EDGE} {EDGE * 3 // 4}":
        raise SystemExit(f"{outputs[0]}: {size} instead of {EDGE} {EDGE * 3 // 4}")
    for output in outputs:
        info = subprocess.run(["webpinfo", "-quiet", str(output)], capture_output=True, text=True)
        if info.returncode != 0:
            raise SystemExit(f"{output}: not a valid WebP file\n{info.stdout}")
    return sum(p.stat().st_size for p in outputs)


def main():
    root = Path(tempfile.mkdtemp(prefix="vone-bench-library-"))
    display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        number = display.stdout.readline().decode().strip()
        home = conftest.TestHome(root / "run")
        home.write_document("settings", {"langChosen": True})
        folder = home.user_dirs["PICTURES"] / "Lot"
        folder.mkdir()
        make_sources(folder)
        home.write_document("photo_lightroom_catalog_v1", {"version": 1, "records": {}, "lastFolder": str(folder)})
        sources = sorted(folder.glob("*.jpg"))
        cores = os.cpu_count() or 1
        load = os.getloadavg()[0]
        ours, summary, label = in_program(home, ":" + number, folder, root / "program")
        ours_bytes = check_outputs(root / "program")
        magick_all = reference(sources, root / "magick-all", cores)
        magick_bytes = check_outputs(root / "magick-all")
        magick_one = reference(sources, root / "magick-one", 1)
        print(f"{COUNT} JPEGs 4000 × 3000 → WebP {EDGE} px, quality {QUALITY}")
        print(f"  program, page path ({label}): {ours:.1f} s, {ours_bytes / 1e6:.1f} MB written; {summary}")
        print(f"  xargs -P{cores} convert -resize: {magick_all:.1f} s, {magick_bytes / 1e6:.1f} MB written")
        print(f"  xargs -P1 convert -resize: {magick_one:.1f} s")
        print(f"  ratio ours / ImageMagick -P{cores}: {ours / magick_all:.2f}; ours / ImageMagick -P1: {ours / magick_one:.2f}")
        print(f"  load average at the start: {load:.1f}, at the end: {os.getloadavg()[0]:.1f}")
    finally:
        display.terminate()
        display.wait(10)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
